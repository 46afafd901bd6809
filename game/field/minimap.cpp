// The minimap: the image of layer 0 (one texel a cell, texture 110), the
// window of up to 60 x 60 cells that follows the look chara, its floor cut
// into up to four pieces where it runs over a map edge, and the markers of
// events, followers and the player in a 120 x 120 box.
//
// Map cells, chip records and the system data buffer are the player's data:
// a chip without a record is kind 0, a floor colour index past the colour
// count is colour 0, and a marker whose colour lies past the buffer is not
// drawn.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_model.h"
#include "game/field/minimap.guest.h"
#include "game/field/view_modes.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Builds the minimap's texture, follows a chara with a window of map cells, and paints the box,
// floor and markers from that window. LoadMiniMap stores the texture slot in minimap_texture, and
// MoveMiniMap writes minimap_window, which the floor pieces, range test and markers read, so both
// belong before a draw. DrawMiniMap paints the floor first, then events and followers, then the
// player, so later marks cover earlier ones. GetMiniMapFloorPositions refills the field's
// minimap_floor record from the window on each floor draw. A cell is two pixels wide and high,
// counted from origin_x and origin_y.
constexpr uint64_t kSideWord = 0x45cb58;  // image word: the address of the side int
constexpr int32_t kTexture = 110;
constexpr int32_t kCells = 60;  // window cells at most, each way
constexpr int32_t kBox = 120;   // pixels of the box
// OpenGL's GL_REPEAT and GL_CLAMP_TO_EDGE, handed to KelTexture_SetWrapMode for each axis.
constexpr int32_t kRepeat = 0x2901, kClamp = 0x812F;
constexpr uint32_t kMarkedPlayer = 0x800;
constexpr int32_t kPlayerMarker = 1;
constexpr int32_t kFollowers = 5;
// Bytes of the system data buffer.
constexpr int32_t kFollowerVariable = 48;
// Colours are three bytes each, red first: floor colour 2 is bytes 178 to 180 and marker kind 1 is
// bytes 194 to 196. The kind bytes from 184 hold colour indices, not colours.
constexpr int32_t kFloorColourCount = 171, kFloorColours = 172, kKindColour = 184, kMarkerColours = 191;
// The shown and kind entries are runs of one byte per follower, 296 to 300 and 301 to 305. The
// flag and ID entries are single bytes holding a base number to which the follower's index is
// added.
constexpr int32_t kHideFlag = 293, kFollowerFlag = 294, kFollowerId = 295, kFollowerShown = 296, kFollowerKind = 301;
// Event header bytes.
constexpr int32_t kEventWidth = 4, kEventHeight = 5, kEventKind = 7, kEventMarker = 47;

// The order is the index into minimap_floor and into the pointer list, so it must stay in step
// with the loops that run from 0 to 3.
enum Piece { kLT, kRT, kLB, kRB };

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// Map cells with r and b exclusive. The layout must stay four ints in this order, because windows
// are read straight from the int pointers that callers pass. On a map of 60 cells or more, or a
// looping one, l and t can be negative and r and b can pass the map size.
struct Window {
  int32_t l, t, r, b;
};
Window window_at(uint64_t w) { return guest_read<Window>(w); }
uint64_t own_window(uint64_t self) { return guest_addr(field_of(self)->minimap_window); }

// A missing layer 0 counts as not looping, so offsets are plain differences and floor pieces past
// the edge are dropped.
bool loops_x(const FieldClass* f) {
  const FieldMapLayer* l = field_map::layer_of(f, 0);
  return l != nullptr && l->loop_x != 0;
}
bool loops_y(const FieldClass* f) {
  const FieldMapLayer* l = field_map::layer_of(f, 0);
  return l != nullptr && l->loop_y != 0;
}

// The window column of map column x (rows alike): on a looping layer x - lo
// brought into 0 .. size - 1, a column just before the window negative.
int32_t offset_of(int32_t x, int32_t lo, int32_t hi, int32_t size, bool loop) {
  // The plain difference can be negative or past the window; in_range tests it and point clips it.
  if (!loop) return arm::sub(x, lo);
  // Adding size before each remainder keeps a window start just left of the map positive. With
  // size 100 and a window of -10 to 50, lo becomes 90, and column 95 gives (195 - 90) % 100 = 5.
  const int32_t c = arm::rem(arm::sub(arm::add(x, size), arm::rem(arm::add(lo, size), size)), size);
  // In the same window column 89 gives 99, which is past the width of 60 and so becomes -1. This
  // lets a wide event that starts left of the window still reach into it. A result equal to the
  // width stays as it is and fails the range test.
  return c > arm::sub(hi, lo) ? arm::sub(c, size) : c;
}
int32_t offset_x(const FieldClass* f, const Window& w, int32_t x) {
  return offset_of(x, w.l, w.r, f->map_width, loops_x(f));
}
int32_t offset_y(const FieldClass* f, const Window& w, int32_t y) {
  return offset_of(y, w.t, w.b, f->map_height, loops_y(f));
}

// An overlap test, not containment: a range 3 cells wide at offset -2 still covers column 0, since
// -2 + 3 = 1, while at -3 it is out. A width or height of 0 at offset 0 fails.
bool in_range(const FieldClass* f, int32_t x, int32_t y, int32_t w, int32_t h) {
  const Window win = guest_read<Window>(guest_addr(f->minimap_window));
  const int32_t dx = offset_x(f, win, x), dy = offset_y(f, win, y);
  return arm::add(dx, w) >= 1 && dx < arm::sub(win.r, win.l) && arm::add(dy, h) >= 1 && dy < arm::sub(win.b, win.t);
}

// The side word: the box at the right when the game global is nonzero.
bool right_side() {
  // Two reads: the image word gives the address of the int, and the int gives the side. A zero
  // address means the left side.
  const uint64_t at = guest_read<uint64_t>(guest_image_addr(kSideWord));
  return at != 0 && guest_read<int32_t>(at) != 0;
}
int32_t origin_x(const FieldClass* f) {
  // The clamp to 0 keeps maps of 60 or more columns at the box's corner. A 40-column map on the
  // left side starts at 6 + 10 = 16.
  return arm::add(right_side() ? 514 : 6, arm::shr(std::max(arm::sub(kCells, f->map_width), 0), 1));
}
int32_t origin_y(const FieldClass* f) {
  return arm::add(right_side() ? 52 : 6, arm::shr(std::max(arm::sub(kCells, f->map_height), 0), 1));
}
// The floor image is drawn with this alpha too, so a change here affects more than the markers.
int32_t marker_alpha(const FieldClass* f) { return view_modes::marker_alpha(f->minimap_opacity); }

// The floor-piece quantities of a window.
struct Split {
  int32_t a, b;   // the sizes before and after the map edge
  int32_t first;  // the first source cell
};
// Cuts one axis of the window at the map edge. Both sizes count cells, and a piece after the edge
// takes its source from cell 0, which is why only one first cell is kept.
Split split(int32_t lo, int32_t hi, int32_t size) {
  Split s{};
  // Window -10 to 50 on a map of 100: 10 cells before the edge, 50 after it, and the source starts
  // at cell 90. This case must be tested first, since hi < size usually holds here as well and
  // would give one uncut piece.
  if (lo < 0) {
    s.a = arm::neg(lo);
    s.b = hi;
  } else if (hi < size) {
    s.a = arm::sub(hi, lo);
    s.b = 0;
  } else {
    // Window 70 to 130 on a map of 100: the edge is 100, leaving 30 cells on each side of it. When
    // hi equals size the second part is 0, so nothing is drawn past the edge.
    const int32_t edge = arm::mul(size, arm::div(hi, size));
    s.a = arm::sub(edge, lo);
    s.b = arm::sub(hi, edge);
  }
  s.first = lo < 0 ? arm::add(lo, size) : lo;
  return s;
}
Split split_x(const FieldClass* f, uint64_t w) {
  const Window win = window_at(w);
  return split(win.l, win.r, f->map_width);
}
Split split_y(const FieldClass* f, uint64_t w) {
  const Window win = window_at(w);
  return split(win.t, win.b, f->map_height);
}

// Whether piece p runs over a map edge in a direction layer 0 does not loop.
bool out_of_range(const FieldClass* f, const Window& w, Piece p) {
  // Each piece touches one horizontal and one vertical side, and running over either of them
  // without a loop is enough to drop it. On a map that loops only in x, a window past the top
  // loses both top pieces but keeps those below.
  const bool left = p == kLT || p == kLB, top = p == kLT || p == kRT;
  const bool wraps_x = left ? w.l < 0 : w.r >= f->map_width;
  const bool wraps_y = top ? w.t < 0 : w.b >= f->map_height;
  return (wraps_x && !loops_x(f)) || (wraps_y && !loops_y(f));
}
// Zero sizes are the mark for an unused piece: DrawMiniMapOfFloor skips it when either is 0.
// Offsets and source cells keep their old values.
void clear_piece(uint64_t piece) {
  MiniMapFloorPosition* p = guest_ptr<MiniMapFloorPosition>(piece);
  p->w = 0;
  p->h = 0;
}
// Arguments are field, window and piece record. The record is written only to clear it, so the
// caller must have filled it beforehand.
void out_range_face(GuestContext* ctx, Piece p) {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  if (out_of_range(f, window_at(guest_pointer(ctx, 1)), p)) clear_piece(guest_pointer(ctx, 2));
}

// A floor-piece value routine: (field, window) to one quantity.
enum Quantity { kZero, kWidthA, kHeightA, kWidthB, kHeightB, kFirstU, kFirstV };
void quantity(GuestContext* ctx, Quantity q) {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const uint64_t w = guest_pointer(ctx, 1);
  const Split sx = split_x(f, w), sy = split_y(f, w);
  // Indexed by Quantity, so the entries must follow the enum's order exactly.
  const int32_t values[] = {0, sx.a, sy.a, sx.b, sy.b, sx.first, sy.first};
  guest_return_int(ctx, values[q]);
}

// One marker: the cells dx - 1 .. dx + w - 1 and dy - 1 .. dy + h - 1 cut to
// the window, in marker kind `kind`'s colour.
void point(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, int32_t kind, int32_t x, int32_t y,
           int32_t w, int32_t h) {
  const FieldClass* f = field_of(self);
  // Computed in 64 bits so that a large kind from a caller cannot wrap around before the bounds
  // check. All three colour bytes must fit, or the marker is skipped before anything is drawn.
  const int64_t at = int64_t{kMarkerColours} + int64_t{3} * kind;
  if (!view_modes::system_bytes_fit(f, at, 3)) return;
  const Window win = window_at(own_window(self));
  const int32_t dx = offset_x(f, win, x), dy = offset_y(f, win, y);
  // The clip uses the map's size when it is under 60 cells, so a marker does not spill into the
  // part of the box that a small map leaves empty.
  const int32_t cw = std::min(kCells, f->map_width), ch = std::min(kCells, f->map_height);
  // The marker begins one cell before its position, so a single cell at offset 10 covers 9 to 11
  // and becomes 4 pixels wide. At offset 0 the extra cell is cut and 2 pixels remain.
  const int32_t l = std::min(std::max(arm::sub(dx, 1), 0), cw), r = std::min(std::max(arm::add(dx, w), 0), cw);
  const int32_t t = std::min(std::max(arm::sub(dy, 1), 0), ch), b = std::min(std::max(arm::add(dy, h), 0), ch);
  const uint32_t red = static_cast<uint32_t>(view_modes::system_byte(f, at));
  const uint32_t green = static_cast<uint32_t>(view_modes::system_byte(f, at + 1));
  const uint32_t blue = static_cast<uint32_t>(view_modes::system_byte(f, at + 2));
  const uint32_t alpha = static_cast<uint32_t>(marker_alpha(f));
  const int32_t x0 = origin_x(f), y0 = origin_y(f);
  const uint64_t game = game_address();
  // The colour is an int result, so the upper half of the returned register is masked off before
  // it is passed on as an argument.
  const uint64_t colour = call_args(frame, ctx, GameClass_GetColor, {game, red, green, blue, alpha}) & 0xffffffffu;
  call_args(frame, ctx, GameClass_SetColor, {game, g, colour});
  call_args(
      frame, ctx, GameClass_FillRect,
      {game, static_cast<uint32_t>(arm::add(x0, arm::mul(2, l))), static_cast<uint32_t>(arm::add(y0, arm::mul(2, t))),
       static_cast<uint32_t>(arm::mul(2, arm::sub(r, l))), static_cast<uint32_t>(arm::mul(2, arm::sub(b, t)))});
}

// A guest bool is defined only in the low byte of the result register, so the other bits are
// dropped before the test.
bool ask(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

// Asks through the guest function rather than calling in_range directly. The casts to uint32_t put
// negative cells in the low half of the register with zeros above, and they avoid a narrowing
// conversion that the braced list would reject.
bool valid_range(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t x, int32_t y, int32_t w, int32_t h) {
  return ask(
      frame, ctx, FieldClass_IsValidMiniMapRange,
      {self, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
}

// Reaches point through DrawMiniMapOfPoint, with the same casts for negative values as
// valid_range.
void draw_point(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, int32_t kind, int32_t x, int32_t y,
                int32_t w, int32_t h) {
  call_args(frame, ctx, FieldClass_DrawMiniMapOfPoint,
            {self, g, static_cast<uint32_t>(kind), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
             static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
}

// The player's marker, when the player chara is marked and in the window.
void player_marker(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  // The null test comes before both the flag call and the copy of the chara, which reads from this
  // address.
  const uint64_t player = field_of(self)->player_chara;
  if (player == 0 || !ask(frame, ctx, FieldClass_IsCharaFlags, {self, player, kMarkedPlayer})) return;
  const FieldChara c = guest_read<FieldChara>(player);
  if (valid_range(frame, ctx, self, c.cell_x, c.cell_y, 1, 1))
    draw_point(frame, ctx, self, g, kPlayerMarker, c.cell_x, c.cell_y, 1, 1);
}

// The colour table: max(n, 1) entries of (r, g, b, a), colour 0 transparent.
uint64_t colour_table(GuestFrame& frame, GuestContext* ctx, const FieldClass* f, int32_t n) {
  // The caller owns the block and must free it; 0 means the allocation failed.
  const uint64_t table = call_game_malloc(frame, ctx, arm::mul(std::max(n, 1), 4));
  if (table == 0) return 0;
  uint8_t* t = guest_ptr<uint8_t>(table);
  // Clears entry 0 so that it is defined even when n is 0 and the loop does not run. Cells that
  // fall back to colour 0 then come out transparent.
  std::memset(t, 0, 4);
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = int64_t{kFloorColours} + int64_t{3} * i;
    t[4 * i] = static_cast<uint8_t>(view_modes::system_byte(f, at));
    t[4 * i + 1] = static_cast<uint8_t>(view_modes::system_byte(f, at + 1));
    t[4 * i + 2] = static_cast<uint8_t>(view_modes::system_byte(f, at + 2));
    // Entry 0 takes its red, green and blue from the buffer but keeps alpha 0, so the backdrop
    // shows through those cells.
    t[4 * i + 3] = i == 0 ? 0 : 255;
  }
  return table;
}

// The chip's floor colour index; 0 for a chip without a record.
int32_t colour_index(const FieldClass* f, int32_t chip, int32_t count) {
  // The lookup has two steps: the chip's record gives a kind, and the system byte at 184 plus that
  // kind gives the colour index.
  const int32_t* row = field_map::row_of_chip(f, chip);
  const int32_t kind = row != nullptr ? row[kChipMinimap] : 0;
  const int32_t i = view_modes::system_byte(f, int64_t{kKindColour} + kind);
  // Keeps the index inside the table. The caller passes a count of at least 1, so the fallback 0
  // has an entry even when the system data lists no colours.
  return i < count ? i : 0;
}

// Layer 0 repeated over tw x th texels; each chip number's colour looked up
// once.
void fill_pixels(const FieldClass* f, uint8_t* pixels, const uint8_t* table, int32_t count, int32_t tw, int32_t th) {
  // Needs a map width and height above 0, since both are divisors below; CreateMiniMapImage
  // refuses other sizes. The count must match the number of entries in the table.
  const FieldMapLayer* layer = field_map::layer_of(f, 0);
  const int32_t w = f->map_width, h = f->map_height;
  const bool cells = layer != nullptr && layer->has_cells != 0 && layer->cells != 0;
  const uint16_t* chips = cells ? guest_ptr<const uint16_t>(layer->cells) : nullptr;
  // One slot for each 16-bit chip number, with -1 for not yet looked up. Without cells a single
  // slot is enough, because every texel then uses chip 0.
  std::vector<int16_t> colour_of(cells ? 65536 : 1, -1);
  auto colour = [&](uint16_t chip) {
    int16_t& c = colour_of[chips != nullptr ? chip : 0];
    if (c < 0) c = static_cast<int16_t>(colour_index(f, chip, count));
    return c;
  };
  for (int32_t y = 0; y < th; ++y) {
    // The remainder repeats the map when the texture is larger: with 100 rows, texel row 110
    // copies map row 10. The row start is kept in 64 bits so that the product cannot overflow.
    const int64_t row = int64_t{arm::rem(y, h)} * w;
    uint8_t* out = pixels + int64_t{y} * tw * 4;
    for (int32_t x = 0; x < tw; ++x, out += 4)
      std::memcpy(out, table + 4 * colour(chips != nullptr ? chips[row + arm::rem(x, w)] : 0), 4);
  }
}

}  // namespace

GUEST_NAMED(FieldClass_LoadMiniMap, "FieldClass::LoadMiniMap()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  // The AArch64 calling convention has callees preserve x19 to x28, so values held there survive
  // the guest calls. The frame saves these registers for this function's own caller, which is why
  // each one used must be named in GuestSaves.
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t slot = static_cast<int32_t>(call_args(frame, ctx, FieldClass_CreateMiniMapImage, {ctx->x[19]}));
  // A failed build stores 0 here, and DrawMiniMapOfFloor later looks up whatever slot is stored.
  field_of(ctx->x[19])->minimap_texture = slot;
}

// The image and its slot word are kept.
GUEST_NAMED(FieldClass_ReleaseMiniMap, "FieldClass::ReleaseMiniMap()") {}

// 110 once built; 0 (nothing built) without texture 110, for an empty map or
// a pixel buffer past the allocator's int size or that it cannot give.
GUEST_NAMED(FieldClass_CreateMiniMapImage, "FieldClass::CreateMiniMapImage()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t width = field_of(ctx->x[19])->map_width, height = field_of(ctx->x[19])->map_height;
  ctx->x[20] = call_args(frame, ctx, GetTexture, {kTexture});
  // These checks come before KelTexture_Release, so refusing here leaves the existing texture as
  // it was. The product is taken in 64 bits because width * height * 4 can pass the int range
  // before it is compared.
  if (ctx->x[20] == 0 || width <= 0 || height <= 0 || int64_t{width} * height * 4 > INT32_MAX)
    return guest_return_int(ctx, 0);
  const int32_t count = view_modes::system_byte(field_of(ctx->x[19]), kFloorColourCount);
  // The old image is released before the object is initialized again and given its new size;
  // initializing first could lose track of what it held.
  call_args(frame, ctx, KelTexture_Release, {ctx->x[20]});
  call_args(frame, ctx, KelTexture_Initialize, {ctx->x[20]});
  call_args(frame, ctx, KelTexture_CreateTexture_size,
            {ctx->x[20], static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
  const bool lx = loops_x(field_of(ctx->x[19])), ly = loops_y(field_of(ctx->x[19]));
  // Each axis repeats only where layer 0 loops; the other axes clamp to the edge texel.
  call_args(frame, ctx, KelTexture_SetWrapMode,
            {ctx->x[20], static_cast<uint32_t>(lx ? kRepeat : kClamp), static_cast<uint32_t>(ly ? kRepeat : kClamp)});
  const KelTexture* t = guest_ptr<KelTexture>(ctx->x[20]);
  // Read after the texture is created, since its dimensions can be larger than the size asked for.
  // The pixel buffer has to cover the whole texture, not just the map.
  const int32_t tw = std::max(width, t->texture_width), th = std::max(height, t->texture_height);
  const int64_t bytes = int64_t{tw} * th * 4;
  // Repeats the size check with the texture's dimensions, which can exceed the map's. It stands
  // before the first allocation, so there is nothing to free.
  if (bytes > INT32_MAX) return guest_return_int(ctx, 0);
  ctx->x[21] = colour_table(frame, ctx, field_of(ctx->x[19]), count);
  if (ctx->x[21] == 0) return guest_return_int(ctx, 0);
  ctx->x[22] = call_game_malloc(frame, ctx, static_cast<int32_t>(bytes));
  if (ctx->x[22] == 0) {
    // The colour table is already allocated, so this exit has to free it.
    call_game_free(frame, ctx, ctx->x[21]);
    return guest_return_int(ctx, 0);
  }
  // The count is raised to 1 to match the single entry that colour_table makes when the system
  // data lists no colours.
  fill_pixels(field_of(ctx->x[19]), guest_ptr<uint8_t>(ctx->x[22]), guest_ptr<const uint8_t>(ctx->x[21]),
              std::max(count, 1), tw, th);
  const uint32_t w32 = static_cast<uint32_t>(tw), h32 = static_cast<uint32_t>(th);
  // Ten integer arguments: AArch64 passes the first eight in registers and the last two on the
  // stack, hence the separate list.
  call_args_stack(frame, ctx, KelTexture_SetImage2D, {ctx->x[20], ctx->x[22], 0, 0, w32, h32, 0, 0}, {w32, h32});
  // Both buffers are needed only until the upload returns, and every path that allocated them
  // frees them.
  call_game_free(frame, ctx, ctx->x[21]);
  call_game_free(frame, ctx, ctx->x[22]);
  guest_return_int(ctx, kTexture);
}

GUEST_NAMED(FieldClass_MoveMiniMap, "FieldClass::MoveMiniMap()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t look = call_args(frame, ctx, FieldClass_GetCharaOfLook, {ctx->x[19]});
  const FieldChara c = guest_read<FieldChara>(look);
  FieldClass* f = field_of(ctx->x[19]);
  // Under 60 cells the window shrinks to the map, so a small looping map is not shown more than
  // once around.
  const int32_t w = std::min(kCells, f->map_width), h = std::min(kCells, f->map_height);
  // Centred on the chara where the layer loops or the map is wide enough,
  // else from the map's first cell.
  const auto span = [](int32_t centre, int32_t n, bool follows) {
    // The window is not held inside the map: with n 60, a chara at cell 5 gives -25 to 35. split
    // and out_of_range deal with the part outside the map. The fixed window 0 to n is for small
    // maps that do not loop.
    return follows ? std::pair{arm::sub(centre, arm::shr(n, 1)), arm::add(centre, arm::shr(n, 1))} : std::pair{0, n};
  };
  const auto [l, r] = span(c.cell_x, w, loops_x(f) || f->map_width >= kCells);
  const auto [t, b] = span(c.cell_y, h, loops_y(f) || f->map_height >= kCells);
  const Window win{l, t, r, b};
  guest_write(own_window(ctx->x[19]), win);
}

GUEST_NAMED(FieldClass_IsValidMiniMapRange, "FieldClass::IsValidMiniMapRange(int, int, int, int)") {
  // Tests against the field's own window, so the answer is as recent as the last MoveMiniMap.
  guest_return_bool(ctx, in_range(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2),
                                  guest_int(ctx, 3), guest_int(ctx, 4)));
}

GUEST_FUNCTION(FieldClass_DrawMiniMap, 0x3caf38, "FieldClass::DrawMiniMap(KelGraphics3D*)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // The setting is checked here and not in the drawing functions below, so a direct call to one of
  // those draws even when the minimap is off.
  if (!ask(frame, ctx, FieldClass_IsMiniMapEnable, {ctx->x[19]})) return;
  call_args(frame, ctx, FieldClass_DrawMiniMapOfFloor, {ctx->x[19], ctx->x[20]});
  call_args(frame, ctx, FieldClass_DrawMiniMapOfEvent, {ctx->x[19], ctx->x[20]});
  player_marker(frame, ctx, ctx->x[19], ctx->x[20]);
}

GUEST_NAMED(FieldClass_DrawMiniMapOfFloor, "FieldClass::DrawMiniMapOfFloor(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const FieldClass* f = field_of(ctx->x[19]);
  const int32_t a = marker_alpha(f);
  const uint64_t game = game_address();
  // The backdrop has its own alpha, derived from the same opacity setting as the floor and the
  // markers.
  const uint32_t backdrop = static_cast<uint32_t>(
      call_args(frame, ctx, GameClass_GetColor,
                {game, 0, 0, 0, static_cast<uint32_t>(view_modes::backdrop_alpha(f->minimap_opacity))}));
  call_args(frame, ctx, GameClass_SetColor, {game, ctx->x[20], backdrop});
  const bool side = right_side();
  // The backdrop fills the full 120 x 120 box from its corner, while the floor pieces start at
  // origin_x and origin_y, which are shifted for small maps.
  call_args(frame, ctx, GameClass_FillRect, {game, side ? 514u : 6u, side ? 52u : 6u, kBox, kBox});
  ctx->x[21] = call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(field_of(ctx->x[19])->minimap_texture)});
  // Without a texture the backdrop stays on screen, and DrawMiniMap still goes on to the markers.
  if (ctx->x[21] == 0) return;
  ctx->x[22] = call_args(frame, ctx, FieldClass_GetMiniMapFloorPositions, {ctx->x[19]});
  for (int k = 0; k < 4; ++k) {
    const MiniMapFloorPosition p = guest_read<MiniMapFloorPosition>(guest_read<uint64_t>(ctx->x[22] + 8u * k));
    // Covers both an axis with no cut, where the second size is 0, and a piece cleared for lying
    // outside the map.
    if (p.w == 0 || p.h == 0) continue;
    const FieldClass* now = field_of(ctx->x[19]);
    const float x = static_cast<float>(arm::add(origin_x(now), arm::mul(2, p.dx)));
    const float y = static_cast<float>(arm::add(origin_y(now), arm::mul(2, p.dy)));
    // The target is doubled and the source is not, since a cell is one texel: a piece of 30 x 60
    // cells at dx 30 is drawn 60 x 120 pixels, 60 pixels right of the origin.
    call_args_float(
        frame, ctx, KelGraphics3D_DrawImage, {ctx->x[20], ctx->x[21], 0, static_cast<uint32_t>(a)},
        {x, y, static_cast<float>(arm::mul(2, p.w)), static_cast<float>(arm::mul(2, p.h)), static_cast<float>(p.u),
         static_cast<float>(p.v), static_cast<float>(p.w), static_cast<float>(p.h)});
  }
}

GUEST_NAMED(FieldClass_DrawMiniMapOfEvent, "FieldClass::DrawMiniMapOfEvent(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // The index lives in x21, so it survives the guest calls in the body, and the event count is
  // read from the field again on each pass.
  for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < field_of(ctx->x[19])->event_count; ++ctx->x[21]) {
    ctx->x[22] = guest_read<uint64_t>(field_of(ctx->x[19])->event_headers + 8 * ctx->x[21]);
    if (!ask(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], ctx->x[22]})) continue;
    const int32_t kind = guest_read<uint8_t>(ctx->x[22] + kEventMarker);
    // Marker byte 0 means the event has no marker, so colour kind 0 is never drawn from here.
    if (kind == 0) continue;
    const uint32_t p =
        static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetEventPosition, {ctx->x[19], ctx->x[22]}));
    // The position comes packed, x in the low byte and y in the next: 0x0A05 is column 5, row 10.
    const int32_t x = static_cast<int32_t>(p & 255), y = static_cast<int32_t>(p >> 8 & 255);
    // Events with a nonzero kind byte cover their header's width and height; the rest are one
    // cell, whatever those two bytes say.
    const bool area = guest_read<uint8_t>(ctx->x[22] + kEventKind) != 0;
    const int32_t w = area ? guest_read<uint8_t>(ctx->x[22] + kEventWidth) : 1;
    const int32_t h = area ? guest_read<uint8_t>(ctx->x[22] + kEventHeight) : 1;
    if (valid_range(frame, ctx, ctx->x[19], x, y, w, h))
      draw_point(frame, ctx, ctx->x[19], ctx->x[20], kind, x, y, w, h);
  }
  // Followers show for 24 frames and hide for 8.
  if (arm::rem(arm::div(field_of(ctx->x[19])->mode_steps, 8), 4) == 3) return;
  auto byte = [&](int64_t at) { return view_modes::system_byte(field_of(ctx->x[19]), at); };
  // The variable's number comes from system byte 48. Its value is compared with the followers'
  // event IDs further down, to leave one of them out.
  const int32_t hidden = static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_GetVariable, {ctx->x[19], 0, static_cast<uint32_t>(byte(kFollowerVariable))}));
  for (int32_t i = 0; i < kFollowers; ++i) {
    // A follower must pass every test in this loop: its shown byte, its own flag, an existing and
    // visible chara, the player's 0x800 mark, and the window range.
    if (byte(kFollowerShown + i) == 0) continue;
    if (!ask(frame, ctx, FieldClass_IsFlagEnabled,
             {ctx->x[19], 0, static_cast<uint32_t>(arm::add(byte(kFollowerFlag), i))}))
      continue;
    const uint64_t chara = call_args(frame, ctx, FieldClass_GetCharaOfEventID,
                                     {ctx->x[19], static_cast<uint32_t>(arm::add(byte(kFollowerId), i))});
    if (chara == 0 || !ask(frame, ctx, FieldClass_IsCharaShow, {ctx->x[19], chara})) continue;
    const uint64_t player = field_of(ctx->x[19])->player_chara;
    if (player == 0 || !ask(frame, ctx, FieldClass_IsCharaFlags, {ctx->x[19], player, kMarkedPlayer})) continue;
    const FieldChara c = guest_read<FieldChara>(chara);
    if (!valid_range(frame, ctx, ctx->x[19], c.cell_x, c.cell_y, 1, 1)) continue;
    // With a base ID of 10 and a variable of 12, follower 2 is skipped while the hide flag is on.
    // With the flag off, or a value outside the five IDs, no follower is left out.
    if (arm::sub(hidden, byte(kFollowerId)) == i &&
        ask(frame, ctx, FieldClass_IsFlagEnabled, {ctx->x[19], 0, static_cast<uint32_t>(byte(kHideFlag))}))
      continue;
    draw_point(frame, ctx, ctx->x[19], ctx->x[20], byte(kFollowerKind + i), c.cell_x, c.cell_y, 1, 1);
  }
}

GUEST_NAMED(FieldClass_DrawMiniMapOfPoint, "FieldClass::DrawMiniMapOfPoint(KelGraphics3D*, int, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Only unpacks the arguments; the clipping and the colour check are done in point.
  point(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
        guest_int(ctx, 4), guest_int(ctx, 5), guest_int(ctx, 6));
}

// The four pieces in the field's record, listed in a new 32-byte block of
// the current memory list.
GUEST_NAMED(FieldClass_GetMiniMapFloorPositions, "FieldClass::GetMiniMapFloorPositions()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Allocated first, but tested only at the end, so the field's record is filled even when the
  // list cannot be made.
  ctx->x[20] = call_game_malloc(frame, ctx, 32);
  FieldClass* f = field_of(ctx->x[19]);
  const uint64_t w = own_window(ctx->x[19]);
  const Split sx = split_x(f, w), sy = split_y(f, w);
  MiniMapFloorPosition* p = f->minimap_floor;
  // Fields are dx, dy, w, h, u, v. With a window of -10 to 50 both ways on a looping 100 x 100
  // map, LT is 10 x 10 from source (90, 90), RT is 50 x 10 at dx 10 from (0, 90), and RB is 50 x
  // 50 at (10, 10) from (0, 0).
  p[kLT] = {0, 0, sx.a, sy.a, sx.first, sy.first};
  p[kRT] = {sx.a, 0, sx.b, sy.a, 0, sy.first};
  p[kLB] = {0, sy.a, sx.a, sy.b, sx.first, 0};
  p[kRB] = {sx.a, sy.a, sx.b, sy.b, 0, 0};
  const Window win = window_at(w);
  // The clearing must follow the four assignments, which would otherwise restore the sizes. LT and
  // RT are tested here directly; LB and RB go through their guest functions, which apply the same
  // test.
  for (Piece k : {kLT, kRT})
    if (out_of_range(f, win, k)) clear_piece(guest_addr(&p[k]));
  call_args(frame, ctx, FieldClass_SetMiniMapFloorPositionOutRangeFaceLB, {ctx->x[19], w, guest_addr(&p[kLB])});
  call_args(frame, ctx, FieldClass_SetMiniMapFloorPositionOutRangeFaceRB,
            {ctx->x[19], w, guest_addr(&field_of(ctx->x[19])->minimap_floor[kRB])});
  if (ctx->x[20] == 0) return guest_return_pointer(ctx, 0);
  for (int k = 0; k < 4; ++k)
    guest_write<uint64_t>(ctx->x[20] + 8u * k, guest_addr(&field_of(ctx->x[19])->minimap_floor[k]));
  // The list holds pointers into the field's record, not copies, so the next call changes what an
  // earlier list shows.
  guest_return_pointer(ctx, ctx->x[20]);
}

GUEST_NAMED(FieldClass_SetMiniMapFloorPositionOutRangeFaceLB,
            "FieldClass::SetMiniMapFloorPositionOutRangeFaceLB(int*, int*)") {
  out_range_face(ctx, kLB);
}
GUEST_NAMED(FieldClass_SetMiniMapFloorPositionOutRangeFaceRB,
            "FieldClass::SetMiniMapFloorPositionOutRangeFaceRB(int*, int*)") {
  out_range_face(ctx, kRB);
}

GUEST_FUNCTION(FieldClass_GetMiniMapOriginX, 0x3caabc, "FieldClass::GetMiniMapOriginX()") {
  guest_return_int(ctx, origin_x(field_of(guest_pointer(ctx, 0))));
}
GUEST_FUNCTION(FieldClass_GetMiniMapOriginY, 0x3cab20, "FieldClass::GetMiniMapOriginY()") {
  guest_return_int(ctx, origin_y(field_of(guest_pointer(ctx, 0))));
}
// Counted in cells, not pixels; the drawn width is twice this.
GUEST_FUNCTION(FieldClass_GetMiniMapWidth, 0x3cab70, "FieldClass::GetMiniMapWidth()") {
  guest_return_int(ctx, std::min(kCells, field_of(guest_pointer(ctx, 0))->map_width));
}
GUEST_FUNCTION(FieldClass_GetMiniMapHeight, 0x3cab80, "FieldClass::GetMiniMapHeight()") {
  guest_return_int(ctx, std::min(kCells, field_of(guest_pointer(ctx, 0))->map_height));
}
// Uses the window passed by the caller, which need not be the field's own, and does not check the
// result against the window's bounds.
GUEST_FUNCTION(FieldClass_GetMiniMapOffsetX, 0x3caddc, "FieldClass::GetMiniMapOffsetX(int*, int)") {
  guest_return_int(ctx, offset_x(field_of(guest_pointer(ctx, 0)), window_at(guest_pointer(ctx, 1)), guest_int(ctx, 2)));
}
GUEST_FUNCTION(FieldClass_GetMiniMapOffsetY, 0x3cae6c, "FieldClass::GetMiniMapOffsetY(int*, int)") {
  guest_return_int(ctx, offset_y(field_of(guest_pointer(ctx, 0)), window_at(guest_pointer(ctx, 1)), guest_int(ctx, 2)));
}
// Both switches must be on: the flag in the field and the setting in the game object.
GUEST_FUNCTION(FieldClass_IsMiniMapEnable, 0x3caefc, "FieldClass::IsMiniMapEnable()") {
  guest_return_bool(ctx, field_of(guest_pointer(ctx, 0))->minimap_flag != 0 && game_object()->minimap_setting != 0);
}
// Draws the same marker as DrawMiniMap's last step, but without asking IsMiniMapEnable.
GUEST_FUNCTION(FieldClass_DrawMiniMapOfPlayer, 0x3cb4ac, "FieldClass::DrawMiniMapOfPlayer(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  player_marker(frame, ctx, ctx->x[19], ctx->x[20]);
}

// The floor-piece value routines, (field, window) to one quantity.
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLTX, 0x3cbba4, "FieldClass::GetMiniMapFloorPositionLTX(int*)") {
  quantity(ctx, kZero);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLTY, 0x3cbbac, "FieldClass::GetMiniMapFloorPositionLTY(int*)") {
  quantity(ctx, kZero);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLTW, 0x3cbbb4, "FieldClass::GetMiniMapFloorPositionLTW(int*)") {
  quantity(ctx, kWidthA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLTH, 0x3cbbec, "FieldClass::GetMiniMapFloorPositionLTH(int*)") {
  quantity(ctx, kHeightA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLTU, 0x3cbc24, "FieldClass::GetMiniMapFloorPositionLTU(int*)") {
  quantity(ctx, kFirstU);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLTV, 0x3cbc3c, "FieldClass::GetMiniMapFloorPositionLTV(int*)") {
  quantity(ctx, kFirstV);
}
// The right and bottom pieces begin where the first ones end, so their offset is the first piece's
// size. The later RTX and LBY follow the same rule.
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRBX, 0x3cbc54, "FieldClass::GetMiniMapFloorPositionRBX(int*)") {
  quantity(ctx, kWidthA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRBY, 0x3cbc8c, "FieldClass::GetMiniMapFloorPositionRBY(int*)") {
  quantity(ctx, kHeightA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRBW, 0x3cbcc4, "FieldClass::GetMiniMapFloorPositionRBW(int*)") {
  quantity(ctx, kWidthB);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRBH, 0x3cbd04, "FieldClass::GetMiniMapFloorPositionRBH(int*)") {
  quantity(ctx, kHeightB);
}
// Past the map edge the source starts over at cell 0, so the second pieces have a fixed source
// start.
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRBU, 0x3cbd44, "FieldClass::GetMiniMapFloorPositionRBU(int*)") {
  quantity(ctx, kZero);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRBV, 0x3cbd4c, "FieldClass::GetMiniMapFloorPositionRBV(int*)") {
  quantity(ctx, kZero);
}
// Same test and clearing that GetMiniMapFloorPositions applies to this piece, here for a window
// and record chosen by the caller.
GUEST_FUNCTION(FieldClass_SetMiniMapFloorPositionOutRangeFaceLT, 0x3cbd54,
               "FieldClass::SetMiniMapFloorPositionOutRangeFaceLT(int*, int*)") {
  out_range_face(ctx, kLT);
}
GUEST_FUNCTION(FieldClass_SetMiniMapFloorPositionOutRangeFaceRT, 0x3cbdbc,
               "FieldClass::SetMiniMapFloorPositionOutRangeFaceRT(int*, int*)") {
  out_range_face(ctx, kRT);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRTX, 0x3cbf80, "FieldClass::GetMiniMapFloorPositionRTX(int*)") {
  quantity(ctx, kWidthA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLBY, 0x3cbfb8, "FieldClass::GetMiniMapFloorPositionLBY(int*)") {
  quantity(ctx, kHeightA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLBW, 0x3cbff0, "FieldClass::GetMiniMapFloorPositionLBW(int*)") {
  quantity(ctx, kWidthA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRTH, 0x3cc028, "FieldClass::GetMiniMapFloorPositionRTH(int*)") {
  quantity(ctx, kHeightA);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionRTW, 0x3cc060, "FieldClass::GetMiniMapFloorPositionRTW(int*)") {
  quantity(ctx, kWidthB);
}
GUEST_FUNCTION(FieldClass_GetMiniMapFloorPositionLBH, 0x3cc0a0, "FieldClass::GetMiniMapFloorPositionLBH(int*)") {
  quantity(ctx, kHeightB);
}
GUEST_FUNCTION(FieldClass_ClearMiniMapFloorPosition, 0x3cc0e0, "FieldClass::ClearMiniMapFloorPosition(int*)") {
  // The record is argument 1; argument 0, the field, is not used.
  clear_piece(guest_pointer(ctx, 1));
}
