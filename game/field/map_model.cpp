// The map model's queries: screen and cell arithmetic with wrapping and
// clamping, the layer flags, the chips of cells with their animation, the
// attribute rows and the floor attributes, and the 3D view's per-step moves.
//
// Safe forms: a chip whose slot has no attribute table (no chip image in
// the slot, or a slot byte above 1) answers the plain chip and floor 0, and
// its row is a zero row; chip animations with 0 frames (mode 0) or fewer
// than 2 (mode 1) show frame 0; a speed index outside the system record
// reads speed 0.
#include "game/field/map_model.h"

#include <algorithm>

#include "game/core/data/rom_reader.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/map_model.guest.h"
#include "game/field/minimap.guest.h"
#include "game/field/view_modes.guest.h"
#include "game/math/math_types.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using field_map::field_at;
using field_map::layer_of;

namespace {

// Cell size in pixels. offset_cell and the PixelToCell functions use a shift by 5 for the same
// size, so the two must change together.
constexpr int32_t kCell = 32;
constexpr int32_t kAnimeSpeedBase = 145;  // system record byte of chip animation speed index 0
// Answer of update_chip for a cell off the map when no outside chip applies.
constexpr int32_t kOutside = -2;

// A zero row for chips whose slot has no table.
int32_t g_zero_row[kChipInts] = {};

// For callers that need a row to read and cannot take null. The zero row is one shared static
// whose address is also handed to guest code; a write through it would change the answer for all
// chips without a row.
int32_t* row_or_zero(const FieldClass* f, int32_t chip) {
  int32_t* r = field_map::row_of_chip(f, chip);
  return r != nullptr ? r : g_zero_row;
}

// A layer that layer_of does not know counts as not looping, so the arithmetic below then uses its
// plain form.
bool loops_x(const FieldClass* f, int32_t layer) {
  const FieldMapLayer* l = layer_of(f, layer);
  return l != nullptr && l->loop_x != 0;
}
bool loops_y(const FieldClass* f, int32_t layer) {
  const FieldMapLayer* l = layer_of(f, layer);
  return l != nullptr && l->loop_y != 0;
}

// Neither the layer nor the table address is checked, so the caller must give a layer that has a
// scroll record. The int64_t step keeps the sign of the layer when the address is computed.
int32_t scroll_of(const FieldClass* f, int32_t layer, bool y) {
  const uint64_t at = f->scroll_infos + sizeof(FieldScrollInfo) * static_cast<uint64_t>(static_cast<int64_t>(layer));
  const FieldScrollInfo s = guest_read<FieldScrollInfo>(at);
  return y ? s.y : s.x;
}

// On a looping axis the distance from the scroll is wrapped into the map before the offset comes
// off. With size 320, value 10 and scroll 300: 10 - 300 + 320 = 30, so the point shows 30 pixels
// in instead of 290 to the left. One size is added, which covers distances down to -size.
int32_t to_screen(int32_t value, int32_t scroll, int32_t offset, int32_t size, bool loop) {
  if (!loop) return arm::sub(value, arm::add(offset, scroll));
  return arm::sub(arm::rem(arm::add(arm::sub(value, scroll), size), size), offset);
}

// On a looping axis of 6 cells, 0 - 1 gives (-1 + 6) % 6 = 5. Without looping the result may lie
// off the map, which callers have to expect; 5 + 1 gives 6.
int32_t move_cell(int32_t v, int32_t d, int32_t size, bool loop) {
  if (loop) return arm::rem(arm::add(arm::add(v, d), size), size);
  return arm::add(v, d);
}
// Like move_cell, but without looping the result stops at the edge: 5 + 1 on 6 cells gives 5. The
// upper limit is applied last, so a size of 0 gives -1 and not 0.
int32_t move_cell_clamp(int32_t v, int32_t d, int32_t size, bool loop) {
  if (loop) return arm::rem(arm::add(arm::add(v, d), size), size);
  return std::min(std::max(arm::add(v, d), 0), arm::sub(size, 1));
}
// Without looping the point stays half a cell inside the map, so that it can reach the middle of
// the edge cells but no further: 6 cells are 192 pixels and the range is 16 to 176. With looping,
// 190 + 5 wraps to 3.
int32_t move_pixel(int32_t p, int32_t d, int32_t size, bool loop) {
  const int32_t v = arm::add(p, d);
  const int32_t pixels = arm::mul(size, kCell);
  if (loop) return arm::rem(arm::add(v, pixels), pixels);
  return std::min(std::max(v, kCell / 2), arm::sub(pixels, kCell / 2));
}
int32_t offset_cell(int32_t c, int32_t pixel_offset, int32_t size, bool loop) {
  // The shift rounds down, so an offset of -1 pixel is already the cell before (-1 >> 5 = -1). A
  // division would round to 0 and make the cells on both sides of the origin look like one.
  const int32_t v = arm::add(c, pixel_offset >> 5);
  return loop ? arm::rem(arm::add(v, size), size) : v;
}

// The value must be exactly 1; other non-zero values count as off.
void return_row_flag(GuestContext* ctx, const int32_t* row, int which) { guest_return_bool(ctx, row[which] == 1); }

// The chip to draw for a cell: its current frame if the row marks it as animated, otherwise the
// chip itself.
int32_t update_chip(const FieldClass* f, int32_t layer, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= f->map_width || y >= f->map_height) {
    // Only layer 0 is filled beyond the map's edge, and an outside_chip of 0 means there is none.
    // Other layers answer -2 there.
    if (layer != 0 || f->outside_chip == 0) return kOutside;
    const int32_t* row = field_map::row_of_chip(f, f->outside_chip);
    if (row != nullptr && row[kChipAnimated] == 1) return field_map::frame_chip(f, row);
    return f->outside_chip;
  }
  const int32_t chip = field_map::chip_of_cell(f, layer, x, y);
  const int32_t* row = field_map::row_of_chip(f, chip);
  if (row != nullptr && row[kChipAnimated] == 1) return field_map::frame_chip(f, row);
  return chip;
}

// The current frame chip of a chip id: the plain chip without a row.
int32_t current_anime(const FieldClass* f, int32_t chip) {
  // Unlike update_chip, this does not look at the animated flag: a chip with a row goes through
  // frame_chip in any case.
  const int32_t* row = field_map::row_of_chip(f, chip);
  return row != nullptr ? field_map::frame_chip(f, row) : chip;
}

// Three kinds of answer: 1 for an unknown layer or a cell off the map, 0 for a layer without
// attributes, and otherwise the table value for the cell's byte. GetFloorAttributeOfChara takes 0
// as "ask the chip", so the 1 keeps it from looking up a chip off the map.
int32_t layer_floor(const FieldClass* f, int32_t layer, int32_t x, int32_t y) {
  const FieldMapLayer* l = layer_of(f, layer);
  if (l == nullptr || x < 0 || y < 0 || x >= f->map_width || y >= f->map_height) return 1;
  if (l->has_attributes == 0 || l->floors == 0) return 0;
  // One byte per cell, row by row: cell (4, 3) on a map 6 wide is byte 3 * 6 + 4 = 22. The product
  // is taken in 64 bits so that it cannot overflow.
  const uint8_t a = guest_read<uint8_t>(l->floors + static_cast<uint64_t>(int64_t{y} * f->map_width + x));
  // The byte is an index into a table of 4-byte values, not the floor attribute itself.
  return guest_read<int32_t>(field_role(FieldRole::kCharaFloorTable) + 4 * static_cast<uint64_t>(a));
}

}  // namespace

namespace field_map {

// How many steps a frame lasts, read from the system record: index 3 is byte 148. The answer can
// be 0, which frame_chip passes to arm::div as the divisor; a plain C++ division by it would be
// undefined.
int32_t chip_speed(const FieldClass* f, int32_t index) {
  if (f->system_data == 0 || index < 0) return 0;
  const uint64_t at = f->system_data + static_cast<uint64_t>(kAnimeSpeedBase + index);
  uint64_t begin = 0, end = 0;
  // The end is checked only when the extent of the record is known; otherwise the byte is read as
  // it is.
  if (data_extent_of(f->system_data, &begin, &end) && at >= end) return 0;
  return guest_read<uint8_t>(at);
}

// Turns the running step count into a frame number and adds it to the first frame's chip, so the
// frames of an animation must be consecutive chip ids. No time is stored per chip: chips with the
// same settings stay in step. The animated flag is left to the caller.
int32_t frame_chip(const FieldClass* f, const int32_t* row) {
  const int32_t n = row[kChipFrames], mode = row[kChipMode];
  const int32_t t = arm::div(f->main_steps, chip_speed(f, row[kChipSpeed]));
  int32_t frame = 0;
  // Mode 0 runs round: with 4 frames it shows 0, 1, 2, 3, 0. The test for n > 0 keeps the
  // remainder from having a zero divisor.
  if (mode == 0 && n > 0) {
    frame = arm::rem(t, n);
  } else if (mode == 1 && n >= 2) {
    // Mode 1 runs back and forth without showing the end frames twice. With 4 frames k is 3 and
    // the period p is 6, so m = 0 to 5 gives frames 0, 1, 2, 3, 2, 1. One frame would make p zero,
    // hence the limit of 2.
    const int32_t k = n - 1, p = 2 * k;
    const int32_t m = arm::rem(t, p);
    frame = k - std::abs(m - k);
  }
  if (frame < 0) frame = 0;  // a negative step count
  return arm::add(row[kChipBase], frame);
}

}  // namespace field_map

// Works on its arguments alone, with no field or layer looked up. The loop flag is argument 6,
// after five ints, and only its low byte is valid.
GUEST_NAMED(FieldClass_ToScreen, "FieldClass::ToScreen(int, int, int, int, int, bool)") {
  guest_return_int(ctx, to_screen(guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
                                  (guest_uint(ctx, 6) & 0xFF) != 0));
}

// Float arguments are numbered apart from the integer ones, so the offset is float 0 although it
// is declared last. The size for the wrap is the map's width in pixels, width * 32.
GUEST_NAMED(FieldClass_ToScreenX, "FieldClass::ToScreenX(int, int, float)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  const int32_t layer = guest_int(ctx, 1);
  const bool loop = loops_x(f, layer);
  guest_return_int(ctx, to_screen(guest_int(ctx, 2), scroll_of(f, layer, false), arm::f2i(guest_float(ctx, 0)),
                                  arm::mul(f->map_width, kCell), loop));
}

// The same with the scroll's y, the height and the layer's vertical loop flag; a layer can loop on
// one axis and not on the other.
GUEST_NAMED(FieldClass_ToScreenY, "FieldClass::ToScreenY(int, int, float)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  const int32_t layer = guest_int(ctx, 1);
  const bool loop = loops_y(f, layer);
  guest_return_int(ctx, to_screen(guest_int(ctx, 2), scroll_of(f, layer, true), arm::f2i(guest_float(ctx, 0)),
                                  arm::mul(f->map_height, kCell), loop));
}

// Arguments are layer, cell and distance in cells. The layer serves only to tell whether the axis
// loops; the size is the whole map's.
GUEST_NAMED(FieldClass_ToMoveCellX, "FieldClass::ToMoveCellX(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx, move_cell(guest_int(ctx, 2), guest_int(ctx, 3), f->map_width, loops_x(f, guest_int(ctx, 1))));
}
GUEST_NAMED(FieldClass_ToMoveCellY, "FieldClass::ToMoveCellY(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx, move_cell(guest_int(ctx, 2), guest_int(ctx, 3), f->map_height, loops_y(f, guest_int(ctx, 1))));
}
// For callers that need a cell on the map on both looping and plain layers, as far as the distance
// is not below -width.
GUEST_NAMED(FieldClass_ToMoveCellClampX, "FieldClass::ToMoveCellClampX(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx,
                   move_cell_clamp(guest_int(ctx, 2), guest_int(ctx, 3), f->map_width, loops_x(f, guest_int(ctx, 1))));
}
GUEST_NAMED(FieldClass_ToMoveCellClampY, "FieldClass::ToMoveCellClampY(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx,
                   move_cell_clamp(guest_int(ctx, 2), guest_int(ctx, 3), f->map_height, loops_y(f, guest_int(ctx, 1))));
}
// Takes and gives pixels, while map_width is in cells; move_pixel does the conversion.
GUEST_NAMED(FieldClass_ToMovePixelX, "FieldClass::ToMovePixelX(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx, move_pixel(guest_int(ctx, 2), guest_int(ctx, 3), f->map_width, loops_x(f, guest_int(ctx, 1))));
}
GUEST_NAMED(FieldClass_ToMovePixelY, "FieldClass::ToMovePixelY(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx, move_pixel(guest_int(ctx, 2), guest_int(ctx, 3), f->map_height, loops_y(f, guest_int(ctx, 1))));
}
// The pixel offset comes before the cell here, so arguments 3 and 2 are passed on in swapped
// order. GetUpdateChipIDOfOffset has them the other way round.
GUEST_NAMED(FieldClass_ToOffsetCellX, "FieldClass::ToOffsetCellX(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx, offset_cell(guest_int(ctx, 3), guest_int(ctx, 2), f->map_width, loops_x(f, guest_int(ctx, 1))));
}
GUEST_NAMED(FieldClass_ToOffsetCellY, "FieldClass::ToOffsetCellY(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(ctx,
                   offset_cell(guest_int(ctx, 3), guest_int(ctx, 2), f->map_height, loops_y(f, guest_int(ctx, 1))));
}

// The shift rounds down, so pixel -1 is cell -1, off the map, and not cell 0.
GUEST_NAMED(FieldClass_PixelToCellX, "FieldClass::PixelToCellX(int)") { guest_return_int(ctx, guest_int(ctx, 1) >> 5); }
GUEST_NAMED(FieldClass_PixelToCellY, "FieldClass::PixelToCellY(int)") { guest_return_int(ctx, guest_int(ctx, 1) >> 5); }

// An unknown layer answers false, the same as a layer without cells.
GUEST_NAMED(FieldClass_IsLayerEnable, "FieldClass::IsLayerEnable(int)") {
  const FieldMapLayer* l = layer_of(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1));
  guest_return_bool(ctx, l != nullptr && l->has_cells != 0);
}
GUEST_NAMED(FieldClass_IsLayerAttributeEnable, "FieldClass::IsLayerAttributeEnable(int)") {
  const FieldMapLayer* l = layer_of(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1));
  guest_return_bool(ctx, l != nullptr && l->has_attributes != 0);
}
GUEST_NAMED(FieldClass_IsLayerLoopXEnable, "FieldClass::IsLayerLoopXEnable(int)") {
  guest_return_bool(ctx, loops_x(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1)));
}
GUEST_NAMED(FieldClass_IsLayerLoopYEnable, "FieldClass::IsLayerLoopYEnable(int)") {
  guest_return_bool(ctx, loops_y(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1)));
}

// The layer has to exist but need not have cells; a true answer therefore does not promise a chip
// at that place.
GUEST_NAMED(FieldClass_IsValidMapRange, "FieldClass::IsValidMapRange(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  guest_return_bool(
      ctx, layer_of(f, guest_int(ctx, 1)) != nullptr && x >= 0 && x < f->map_width && y >= 0 && y < f->map_height);
}

// True if at least one of the asked bits is set, not all of them; a mask of 0 gives false.
GUEST_NAMED(FieldClass_IsMapFlags, "FieldClass::IsMapFlags(int)") {
  guest_return_bool(ctx, (field_at(guest_pointer(ctx, 0))->map_flags & guest_uint(ctx, 1)) != 0);
}

// The chip as stored in the map, without the animation frame that GetUpdateChipIDOfPosition works
// out.
GUEST_NAMED(FieldClass_GetChipIDOfPosition, "FieldClass::GetChipIDOfPosition(int, int, int)") {
  guest_return_int(ctx, field_map::chip_of_cell(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2),
                                                guest_int(ctx, 3)));
}

GUEST_NAMED(FieldClass_GetUpdateChipIDOfPosition, "FieldClass::GetUpdateChipIDOfPosition(int, int, int)") {
  guest_return_int(
      ctx, update_chip(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)));
}

GUEST_NAMED(FieldClass_GetUpdateChipIDOfOffset, "FieldClass::GetUpdateChipIDOfOffset(int, int, int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  const int32_t layer = guest_int(ctx, 1);
  // Cell plus pixel offset, wrapped where the layer loops. With 6 columns, cell 5 and offset 40,
  // 40 >> 5 = 1 leads to column 0 on a looping layer and to column 6 on others, where update_chip
  // then gives its outside answer.
  const int32_t x = offset_cell(guest_int(ctx, 2), guest_int(ctx, 4), f->map_width, loops_x(f, layer));
  const int32_t y = offset_cell(guest_int(ctx, 3), guest_int(ctx, 5), f->map_height, loops_y(f, layer));
  guest_return_int(ctx, update_chip(f, layer, x, y));
}

GUEST_NAMED(FieldClass_GetUpdateChipIDOfOutside, "FieldClass::GetUpdateChipIDOfOutside()") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  // Cell (-1, -1) is off any map, so this always takes the outside branch for layer 0: the outside
  // chip's current frame, the chip itself, or -2 if there is none.
  guest_return_int(ctx, update_chip(f, 0, -1, -1));
}

GUEST_NAMED(FieldClass_GetCurrentChipAnimeOfPosition, "FieldClass::GetCurrentChipAnimeOfPosition(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  guest_return_int(
      ctx, current_anime(f, field_map::chip_of_cell(f, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3))));
}
GUEST_NAMED(FieldClass_GetCurrentChipAnime, "FieldClass::GetCurrentChipAnime(int)") {
  guest_return_int(ctx, current_anime(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1)));
}
// The row is read without a check, so it must not be null. The zero row works: 0 frames and base 0
// give chip 0.
GUEST_NAMED(FieldClass_GetCurrentChipAnime_row, "FieldClass::GetCurrentChipAnime(int*)") {
  guest_return_int(ctx,
                   field_map::frame_chip(field_at(guest_pointer(ctx, 0)), guest_ptr<int32_t>(guest_pointer(ctx, 1))));
}

// A chip without a row reads the zero row and so answers false.
GUEST_NAMED(FieldClass_IsChipAnime, "FieldClass::IsChipAnime(int)") {
  return_row_flag(ctx, row_or_zero(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1)), kChipAnimated);
}
GUEST_NAMED(FieldClass_IsChipAnime_row, "FieldClass::IsChipAnime(int*)") {
  return_row_flag(ctx, guest_ptr<int32_t>(guest_pointer(ctx, 1)), kChipAnimated);
}
// Looks up the stored chip first; the flag belongs to that chip's row, not to the frame now shown.
GUEST_NAMED(FieldClass_IsChipAnimeOfPosition, "FieldClass::IsChipAnimeOfPosition(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  return_row_flag(ctx,
                  row_or_zero(f, field_map::chip_of_cell(f, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3))),
                  kChipAnimated);
}
GUEST_NAMED(FieldClass_IsChipFlag, "FieldClass::IsChipFlag(int)") {
  return_row_flag(ctx, row_or_zero(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1)), kChipFlag);
}
GUEST_NAMED(FieldClass_IsChipFlag_row, "FieldClass::IsChipFlag(int*)") {
  return_row_flag(ctx, guest_ptr<int32_t>(guest_pointer(ctx, 1)), kChipFlag);
}
GUEST_NAMED(FieldClass_IsChipFlagOfPosition, "FieldClass::IsChipFlagOfPosition(int, int, int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  return_row_flag(ctx,
                  row_or_zero(f, field_map::chip_of_cell(f, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3))),
                  kChipFlag);
}

// The slot's row pointers; null for a slot without a table.
GUEST_NAMED(FieldClass_GetChipAttributeTable, "FieldClass::GetChipAttributeTable(int)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  const int32_t slot = guest_int(ctx, 1);
  // There are two slots, and the table pointer is 0 until chip tables exist; both cases answer
  // null instead of reading.
  const bool ok = slot >= 0 && slot < 2 && f->chip_table != 0;
  guest_return_pointer(ctx, ok ? guest_read<uint64_t>(f->chip_table + 8 * static_cast<uint64_t>(slot)) : 0);
}
GUEST_NAMED(FieldClass_GetChipAttributeHeader, "FieldClass::GetChipAttributeHeader(int)") {
  FieldClass* f = field_at(guest_pointer(ctx, 0));
  const int32_t slot = guest_int(ctx, 1);
  // The address of a header inside the field object itself, so it is not null for slots 0 and 1
  // even when the slot has no table.
  guest_return_pointer(ctx, slot >= 0 && slot < 2 ? guest_addr(&f->chip_attr_headers[slot]) : 0);
}
GUEST_NAMED(FieldClass_GetChipAttributeInfo_slot, "FieldClass::GetChipAttributeInfo(int, int)") {
  const int32_t slot = guest_int(ctx, 1), index = guest_int(ctx, 2);
  // The index is checked before it is joined with the slot, since one above 255 would spill into
  // the slot bits. Slot 1 and index 5 make chip 0x105. Bad values get the zero row, so the result
  // can be read without a null check.
  const bool ok = slot >= 0 && slot < 2 && index >= 0 && index < kChipRows;
  guest_return_pointer(ctx,
                       guest_addr(ok ? row_or_zero(field_at(guest_pointer(ctx, 0)), slot << 8 | index) : g_zero_row));
}
GUEST_NAMED(FieldClass_GetChipAttributeInfo, "FieldClass::GetChipAttributeInfo(int)") {
  guest_return_pointer(ctx, guest_addr(row_or_zero(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1))));
}
GUEST_NAMED(FieldClass_GetChipImageIndex, "FieldClass::GetChipImageIndex(int)") {
  // A chip id holds its image slot above bit 8 and its index in the low byte: 0x105 is slot 1,
  // index 5. The shift keeps the sign, so a negative id gives a negative slot.
  guest_return_int(ctx, guest_int(ctx, 1) >> 8);
}
GUEST_NAMED(FieldClass_GetChipIndex, "FieldClass::GetChipIndex(int)") {
  guest_return_int(ctx, guest_int(ctx, 1) & 0xFF);
}

GUEST_NAMED(FieldClass_GetLayerAttributeOfPosition, "FieldClass::GetLayerAttributeOfPosition(int, int, int)") {
  guest_return_int(
      ctx, layer_floor(field_at(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)));
}

// The layer's own attribute comes first and the chip's floor value is used only when that is 0.
// For a chara off the map layer_floor answers 1, so the chip is not asked.
GUEST_NAMED(FieldClass_GetFloorAttributeOfChara, "FieldClass::GetFloorAttributeOfChara(int*)") {
  const FieldClass* f = field_at(guest_pointer(ctx, 0));
  const FieldChara c = guest_read<FieldChara>(guest_pointer(ctx, 1));
  const int32_t a = layer_floor(f, c.layer, c.cell_x, c.cell_y);
  if (a != 0) return guest_return_int(ctx, a);
  const int32_t* row = field_map::row_of_chip(f, field_map::chip_of_cell(f, c.layer, c.cell_x, c.cell_y));
  guest_return_int(ctx, row != nullptr ? row[kChipFloor] : 0);
}

// The followed height is set before the three steps run, so they see this step's value. Without a
// valid look index, 0 to 63, the last height stays.
GUEST_NAMED(FieldClass_MoveView, "FieldClass::MoveView()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  // Kept in x19, which calls preserve, because argument register 0 may be overwritten by each
  // step; the loop sets it again every time. GuestSaves puts the caller's x19 back.
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldClass* f = field_at(ctx->x[19]);
  const int32_t look = f->look_index;
  if (look >= 0 && look < 64) f->follow_height = f->charas[look].pixel_z;
  for (GuestFn step : {FieldClass_MoveOblique, FieldClass_MoveMapZoom, FieldClass_MoveMiniMap}) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    frame.call(step);
  }
}

// Fills three matrices of the field and then inverts them: the viewport in entry 0, the graphics
// matrix 1 in entry 1 and the graphics matrix 0 in entry 2.
GUEST_NAMED(FieldClass_SetInverseViewMatrix, "FieldClass::SetInverseViewMatrix(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  FieldClass* f = field_at(ctx->x[19]);
  guest_set_pointer(ctx, 0, guest_addr(&f->projection_views[0]));
  // The rectangle from (0, 0) to the view's width and height, in float registers 0 to 3, next to
  // the target matrix in pointer register 0.
  guest_set_float(ctx, 0, 0.0f);
  guest_set_float(ctx, 1, 0.0f);
  guest_set_float(ctx, 2, f->view_width);
  guest_set_float(ctx, 3, f->view_height);
  frame.call(matrix44_ViewPort);
  // Selector 1 goes to entry 1 and selector 0 to entry 2, so selector and entry number are not the
  // same thing.
  for (int which : {1, 0}) {
    guest_set_pointer(ctx, 0, ctx->x[20]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(which));
    frame.call(KelGraphics3D_GetMatrix);
    FieldClass* g = field_at(ctx->x[19]);
    uint64_t dst = guest_addr(which == 1 ? &g->projection_views[1] : &g->projection_views[2]);
    // The call leaves the address of its matrix in register 0. It is copied out at once, before
    // the next call reuses the register, so that the inversion below works on the field's copy and
    // not on the graphics object's matrix.
    guest_write<matrix44>(dst, guest_read<matrix44>(guest_pointer(ctx, 0)));
  }
  FieldClass* g = field_at(ctx->x[19]);
  // The inversion is done in place and comes last, when all three entries are filled. Running it a
  // second time without filling them again would undo it.
  for (uint64_t m : {guest_addr(&g->projection_views[0]), guest_addr(&g->projection_views[1]),
                     guest_addr(&g->projection_views[2])}) {
    guest_set_pointer(ctx, 0, m);
    frame.call(matrix44_Invert);
  }
}
