// The map's files: the map info stream of a map pack entry read into the
// map fields (layers with their cells, chip images, backgrounds, rules,
// start position, encounter zones), the chip images loaded into textures
// 108 and 109, and the chip attribute file's rows.
//
// Safe forms (map entries and the attribute file are the player's): an
// entry is checked whole against its size before LoadMap reads it
// (map_entry_fits); an attribute block whose offset, rows (their count
// clamped to 0-256) or trailer lie outside the file leaves the slot's table
// zero and its header untouched; a slot argument other than 0 or 1 loads
// nothing.
#include "game/field/map_files.h"

#include <algorithm>

#include "game/battle/battle_text.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/field/far_background.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/map_files.guest.h"
#include "game/field/map_model.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr int32_t kChipTexture = 108;  // chip image slot k is texture 108 + k
// Passed for both filter arguments, so texels are not blended when a texture is scaled.
constexpr uint32_t kNearest = 0x2600;  // GL_NEAREST
// Two bytes of group, one of ratio, then left, top, width and height at one byte each.
constexpr int32_t kZoneBytes = 7;
// One skipped byte, the name flag, four shorts, four colour bytes, seven parameters and the layer
// count: 1 + 1 + 8 + 4 + 7 + 1 = 22.
constexpr int32_t kInfoFixed = 22;  // the map info's bytes before the layer headers
constexpr int32_t kLayerHeader = 7;
// The bytes of an event ahead of its big-endian line count.
constexpr int32_t kEventHeader = 63;
constexpr int64_t kMaxRows = kChipRows;

// The game object's read cursor, called from a reader's frame.
struct Cursor {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t game;
  // The game pointer is set again before each call because the previous call left its result in
  // the same register.
  uint32_t call(GuestFn fn) {
    guest_set_pointer(ctx, 0, game);
    frame.call(fn);
    return guest_uint(ctx, 0);
  }
  // Only the low byte of the result register counts; the AArch64 calling convention leaves the
  // bits above a narrow return value unspecified, hence the masks and narrowing casts in these
  // readers.
  int32_t ubyte() { return static_cast<int32_t>(call(GameClass_RomReadUByte) & 0xFF); }
  // Sign-extended: a stored 0xFF comes back as -1, which the chip image ids use for "no image".
  int32_t sbyte() { return static_cast<int8_t>(call(GameClass_RomReadByte)); }
  // Any nonzero byte becomes exactly 1, so the flags can be stored and compared as 0 or 1.
  uint8_t boolean() { return (call(GameClass_RomReadBoolean) & 0xFF) != 0 ? 1 : 0; }
  int32_t short_big() { return static_cast<int16_t>(call(GameClass_RomReadShortBig)); }
  uint32_t int_big() { return call(GameClass_RomReadIntBig); }
  int32_t point() { return static_cast<int32_t>(call(GameClass_GetRomPoint)); }
  void skip(int32_t n) {
    guest_set_pointer(ctx, 0, game);
    guest_set_word(ctx, 1, static_cast<uint32_t>(n));
    frame.call(GameClass_RomReadSkip);
  }
  // n bytes of the stream into a new zero-filled block.
  uint64_t block(int32_t n) {
    // The new block's address is copied out of the result register before the arguments of the
    // read overwrite it.
    const uint64_t p = call_game_malloc(frame, ctx, n);
    guest_set_pointer(ctx, 0, game);
    guest_set_pointer(ctx, 1, p);
    guest_set_word(ctx, 2, static_cast<uint32_t>(n));
    guest_set_word(ctx, 3, static_cast<uint32_t>(n));
    frame.call(GameClass_RomRead);
    return p;
  }
};

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// The upper bound is applied last, so the result is at most limit - 1: with limit 30, 250 gives 29
// and -1 gives 0.
int32_t clamp_to(int32_t v, int32_t limit) { return std::min(std::max(v, 0), arm::sub(limit, 1)); }

// Reads the layer headers and the layer data (x19 the field, x21 the game).
void read_layers(GuestFrame& frame, GuestContext* ctx, Cursor& in, int32_t count) {
  FieldClass* f = field_of(ctx->x[19]);
  if (count == 0) {
    f->layers = 0;
    return;
  }
  f->layers = call_game_malloc(frame, ctx, arm::mul(count, static_cast<int32_t>(sizeof(FieldMapLayer))));
  // Two passes, because the stream holds the headers of all layers first and only then their data.
  // The array pointers stay null after this pass.
  for (int32_t i = 0; i < count; ++i) {
    FieldMapLayer l{};
    l.has_cells = in.boolean();
    l.has_attributes = in.boolean();
    l.has_byte_map = in.boolean();
    l.rate_x = in.ubyte();
    l.rate_y = in.ubyte();
    l.loop_x = in.boolean();
    l.loop_y = in.boolean();
    guest_write<FieldMapLayer>(field_of(ctx->x[19])->layers + sizeof(FieldMapLayer) * static_cast<uint64_t>(i), l);
  }
  for (int32_t i = 0; i < count; ++i) {
    const FieldClass* g = field_of(ctx->x[19]);
    const uint64_t at = g->layers + sizeof(FieldMapLayer) * static_cast<uint64_t>(i);
    // The size comes from the field, so the map width and height must be stored before the layers
    // are read.
    const int32_t cells = arm::mul(g->map_width, g->map_height);
    FieldMapLayer l = guest_read<FieldMapLayer>(at);
    // A layer without cells has no data in the stream whatever its other flags say. Clearing them
    // keeps a set flag from standing beside a null array, and map_entry_fits skips such a layer in
    // the same way.
    if (l.has_cells == 0) {
      l.has_byte_map = 0;
      l.has_attributes = 0;
      guest_write<FieldMapLayer>(at, l);
      continue;
    }
    // Two bytes per cell, copied as stored, then one byte per cell for each optional array. The
    // byte map precedes the floors here although its flag follows theirs in the header; swapping
    // the two reads would exchange their contents.
    l.cells = in.block(arm::mul(cells, 2));
    if (l.has_byte_map != 0) l.byte_map = in.block(cells);
    if (l.has_attributes != 0) l.floors = in.block(cells);
    // The layer was edited in a local copy, so the new pointers reach the field only with this
    // write.
    guest_write<FieldMapLayer>(at, l);
  }
}

void load_chip_image(GuestFrame& frame, GuestContext* ctx, int32_t slot, int32_t id, int32_t variant) {
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(slot));
  guest_set_word(ctx, 2, static_cast<uint32_t>(id));
  guest_set_word(ctx, 3, static_cast<uint32_t>(variant));
  frame.call(FieldClass_LoadChipImage);
}

}  // namespace

// Sets the nearest filter on the texture itself, then hands the same texture to the game's own
// filter call, which therefore runs second.
void field_nearest_filter(GuestFrame& frame, GuestContext* ctx, uint64_t texture) {
  guest_set_pointer(ctx, 0, texture);
  guest_set_word(ctx, 1, kNearest);
  guest_set_word(ctx, 2, kNearest);
  frame.call(KelTexture_SetInterpolateFilter);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, texture);
  frame.call(GameClass_SetDbgTextureFilter);
}

bool map_entry_fits(const uint8_t* entry, int64_t size, MapEntryPlaces* places) {
  // The first four bytes are the event section's offset, so anything shorter cannot even be
  // measured.
  if (entry == nullptr || size < 4) return false;
  // Signed, as the loader's short reads are: a height of 0xFFFF is -1 and fails the size test
  // below instead of passing as 65535.
  auto be16 = [&](int64_t at) { return static_cast<int16_t>(entry[at] << 8 | entry[at + 1]); };
  // Big-endian and counted from the start of the entry, not from the map info after it. The 64-bit
  // type keeps a large offset positive, so the comparison with the size rejects it.
  const int64_t events = int64_t{entry[0]} << 24 | entry[1] << 16 | entry[2] << 8 | entry[3];
  int64_t at = 4;  // the map info
  // The layer count is the last of the 22 fixed bytes, at offset 21; this test must come before
  // the reads of width, height and count.
  if (at + kInfoFixed + 1 > size) return false;
  const int64_t width = be16(at + 4), height = be16(at + 6);
  const int32_t layers = entry[at + 21];
  if (layers > 0 && (width < 1 || height < 1)) return false;
  // Computed in 64 bits, so the largest map, 32767 by 32767, cannot overflow here or when doubled
  // below.
  const int64_t cells = width > 0 && height > 0 ? width * height : 0;
  const int64_t headers = at + kInfoFixed;
  at = headers + int64_t{kLayerHeader} * layers;
  // All headers must lie inside the entry before the loop looks at their flags.
  if (at > size) return false;
  for (int32_t i = 0; i < layers; ++i) {
    const uint8_t* h = entry + headers + int64_t{kLayerHeader} * i;
    // Flags as GameClass::RomReadBoolean reads them: any nonzero byte.
    if (h[0] == 0) continue;
    // Two bytes per cell plus one for each optional array: a 3 by 2 layer with both takes 12 + 6 +
    // 6 = 24 bytes.
    at += 2 * cells + (h[2] != 0 ? cells : 0) + (h[1] != 0 ? cells : 0);
    if (at > size) return false;
  }
  // The start position is a layer byte, two shorts and a direction byte; the two chip images take
  // an id and a variant byte each.
  at += 6 + 4;  // start, chip images
  // The far background is a flag and two bytes, so the layer animation's flag comes three bytes
  // after it.
  const int64_t far = at, bg_anime = at + 3;
  at += 3 + 7 + 4;  // far background, layer animation, rules
  // These pieces have a fixed size and nothing in them is read here, so one test covers them all,
  // together with the zone count byte read next.
  if (at + 1 > size) return false;
  at += 1 + int64_t{kZoneBytes} * entry[at];
  if (at > size) return false;
  // The event section.
  if (events + 5 > size) return false;
  at = events + 5;
  for (int32_t i = 0; i < entry[events + 4]; ++i) {
    if (at + kEventHeader + 2 > size) return false;
    const int32_t lines = be16(at + kEventHeader);
    // A negative count would skip the line loop and let a broken event pass.
    if (lines < 0) return false;
    at += kEventHeader + 2;
    for (int32_t j = 0; j < lines; ++j) {
      if (at + 1 > size) return false;
      // A line is a length byte and that many bytes, so an empty line still takes one. The test
      // above covers the length byte, the one below the text.
      at += 1 + entry[at];
      if (at > size) return false;
    }
  }
  // Written only on success; after a false answer the caller's places are as they were.
  if (places != nullptr) *places = MapEntryPlaces{far, bg_anime};
  return true;
}

bool chip_block_fits(const uint8_t* file, int64_t size, int32_t id, int64_t* block, int32_t* rows) {
  // The offset table starts after four bytes, one 4-byte offset per id: id 3 has its offset at 16.
  // A negative id falls below 4 and is refused.
  const int64_t entry = 4 + 4 * int64_t{id};
  if (file == nullptr || entry < 4 || entry + 4 > size) return false;
  // The block offset is little-endian, while the row count it leads to is big-endian.
  const int64_t o =
      int64_t{file[entry]} | file[entry + 1] << 8 | file[entry + 2] << 16 | int64_t{file[entry + 3]} << 24;
  if (o + 2 > size) return false;
  // The count is clamped before the bounds test, so a block that states 300 rows needs room for
  // 256 rows and a trailer, not for 300.
  const int64_t n = std::min<int64_t>(std::max<int64_t>(static_cast<int16_t>(file[o] << 8 | file[o + 1]), 0), kMaxRows);
  // Row count, seven bytes per row and a two-byte trailer: two rows need 2 + 14 + 2 = 18 bytes
  // from the block's offset.
  if (o + 2 + 7 * n + 2 > size) return false;
  *block = o;
  *rows = static_cast<int32_t>(n);
  return true;
}

// Reads the map info stream at data + pos; true.
GUEST_FUNCTION(FieldClass_LoadMapInfo, 0x3bb03c, "FieldClass::LoadMapInfo(char*, int)") {
  // The hook comes ahead of the frame and the first read: when it answers, the function returns
  // with the hook's x0 and the field is left as it was.
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  // The field, the data and the game stay in x19 to x21 for the whole read; read_layers and
  // load_chip_image take the field from x19 rather than as a parameter.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = game_address();
  Cursor in{frame, ctx, ctx->x[21]};
  guest_set_pointer(ctx, 0, ctx->x[21]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  // No frame call has run since entry, so argument 2 still holds the caller's position.
  guest_set_word(ctx, 2, guest_uint(ctx, 2));
  frame.call(GameClass_SetRomRead);
  in.skip(1);
  field_of(ctx->x[19])->map_name_default = in.boolean();
  field_of(ctx->x[19])->map_no = in.short_big();
  // Width and height are stored at once because the layer arrays are sized by them and the
  // encounter zones are clamped to them later in this read.
  field_of(ctx->x[19])->map_width = in.short_big();
  field_of(ctx->x[19])->map_height = in.short_big();
  field_of(ctx->x[19])->outside_chip = in.short_big();
  // The stored colour has alpha in its top byte, while GetColor takes red, green, blue and then
  // alpha: 0x80102030 is passed as 0x10, 0x20, 0x30, 0x80.
  const uint32_t argb = in.int_big();
  guest_set_pointer(ctx, 0, ctx->x[21]);
  guest_set_word(ctx, 1, argb >> 16 & 0xFF);
  guest_set_word(ctx, 2, argb >> 8 & 0xFF);
  guest_set_word(ctx, 3, argb & 0xFF);
  guest_set_word(ctx, 4, argb >> 24);
  frame.call(GameClass_GetColor);
  field_of(ctx->x[19])->map_colour = guest_uint(ctx, 0);
  int32_t params[7];
  for (int32_t& p : params) p = in.ubyte();
  FieldClass* f = field_of(ctx->x[19]);
  f->map_param1[1] = params[0];
  f->map_param2[1] = params[1];
  f->map_param3 = params[2];
  f->map_param4 = params[3];
  f->map_param5 = params[4];
  f->map_param6 = params[5];
  f->map_param7[1] = params[6];
  f->map_flags = 0;
  const int32_t layers = in.ubyte();
  field_of(ctx->x[19])->layer_count = layers;
  read_layers(frame, ctx, in, layers);
  const int32_t start_layer = in.ubyte();
  // One declaration per read keeps the reads in stream order; as arguments of a single call their
  // order would be unspecified.
  const int32_t start_x = in.short_big();
  const int32_t start_y = in.short_big();
  const int32_t start_dir = in.ubyte();
  f = field_of(ctx->x[19]);
  f->default_start[0] = start_layer;
  f->default_start[1] = start_x;
  f->default_start[2] = start_y;
  f->default_start[3] = start_dir;
  for (int32_t slot = 0; slot < 2; ++slot) {
    // The id is signed so that -1 can mean no image; the variant is unsigned.
    const int32_t id = in.sbyte();
    const int32_t variant = in.ubyte();
    load_chip_image(frame, ctx, slot, id, variant);
  }
  const uint8_t far = in.boolean();
  // Both numbers are read even when the flag is clear, since their bytes are in the stream either
  // way and what follows would otherwise shift.
  const int32_t far_a = in.ubyte(), far_b = in.ubyte();
  field_of(ctx->x[19])->far_present = far;
  if (far != 0) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(far_a));
    guest_set_word(ctx, 2, static_cast<uint32_t>(far_b));
    frame.call(FieldClass_LoadFar);
  }
  const uint8_t bg = in.boolean();
  const int32_t p = in.ubyte(), q = in.ubyte(), r = in.short_big(), s = in.short_big();
  f = field_of(ctx->x[19]);
  // The layer animation's numbers are stored before the load and also when the flag is clear; only
  // the load depends on the flag.
  f->bg_present = bg;
  f->bg_anime_no = p;
  f->bg_variant = q;
  f->bg_drift_x = r;
  f->bg_drift_y = s;
  if (bg != 0) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(p));
    guest_set_word(ctx, 2, static_cast<uint32_t>(q));
    frame.call(FieldClass_LoadBGLayerAnime);
  }
  const int32_t split = in.ubyte();
  const uint8_t teleport = in.boolean(), save_forbidden = in.boolean(), clamp = in.boolean();
  f = field_of(ctx->x[19]);
  f->layer_split = split;
  f->teleport_allowed = teleport;
  // The stream's save-forbidden flag is kept in item_block; save_menu_enabled is not read from the
  // file but reset to 1 for each map.
  f->item_block = save_forbidden;
  f->scroll_clamp = clamp;
  f->minimap_flag = 0;
  f->look_offset = 0;
  f->event_start_hold = 0;
  f->save_menu_enabled = 1;
  const int32_t zones = in.ubyte();
  // Taken right after the zone count byte, so this is the position of the first zone, as an offset
  // from the data pointer.
  const int32_t at = in.point();
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, static_cast<uint32_t>(at));
  guest_set_word(ctx, 3, static_cast<uint32_t>(zones));
  frame.call(FieldClass_LoadEncountData);
  // LoadEncountData reads through the data pointer and not through the cursor, which still stands
  // before the zones and is moved past them here.
  in.skip(arm::mul(zones, kZoneBytes));
  in.call(GameClass_CloseRomRead);
  guest_return_bool(ctx, true);
}

// count zones of 7 bytes at data + pos, clamped into the map read so far.
GUEST_NAMED(FieldClass_LoadEncountData, "FieldClass::LoadEncountData(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const int32_t count = static_cast<int32_t>(ctx->x[22]);
  field_of(ctx->x[19])->encounter_count = count;
  // Allocated also for a count of 0, so the pointer does not tell whether there are zones;
  // encounter_count does.
  const uint64_t zones = call_game_malloc(frame, ctx, arm::mul(count, static_cast<int32_t>(sizeof(FieldEncountZone))));
  field_of(ctx->x[19])->encounter_zones = zones;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t pos = arm::add(static_cast<int32_t>(ctx->x[21]), arm::mul(i, kZoneBytes));
    guest_set_pointer(ctx, 0, ctx->x[20]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(pos));
    frame.call(GetBuffToWord);
    // The group is a signed 16-bit value, taken from the result register before the next zone's
    // arguments replace it.
    const int32_t group = guest_int(ctx, 0);
    const uint64_t at = ctx->x[20] + static_cast<uint64_t>(static_cast<int64_t>(pos));
    const FieldClass* f = field_of(ctx->x[19]);
    FieldEncountZone z{};
    z.group = group;
    z.ratio = guest_read<uint8_t>(at + 2);
    z.left = clamp_to(guest_read<uint8_t>(at + 3), f->map_width);
    z.top = clamp_to(guest_read<uint8_t>(at + 4), f->map_height);
    // Right and bottom are inclusive and measured from the clamped left and top. On a map 30 wide,
    // left 250 becomes 29, and width 20 then gives 48, clamped to 29. A width of 0 at left 0 gives
    // -1, clamped to 0.
    z.right = clamp_to(z.left + guest_read<uint8_t>(at + 5) - 1, f->map_width);
    z.bottom = clamp_to(z.top + guest_read<uint8_t>(at + 6) - 1, f->map_height);
    guest_write<FieldEncountZone>(f->encounter_zones + sizeof(FieldEncountZone) * static_cast<uint64_t>(i), z);
  }
}

// Its calls run in its own frame: the renderer marks the upload of a chip
// sheet by a return address inside this function.
GUEST_FUNCTION(FieldClass_LoadChipImage, 0x3bb5e0, "FieldClass::LoadChipImage(int, int, int)") {
  constexpr uint64_t kName = 0;
  constexpr int32_t kNameSize = 64;
  GuestFrame frame(ctx, kOffset, 64 + kNameSize, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (slot < 0 || slot >= 2) return;
  const int32_t id = static_cast<int32_t>(ctx->x[21]), variant = static_cast<int32_t>(ctx->x[22]);
  FieldChipImage& r = field_of(ctx->x[19])->chip_images[slot];
  // The same image and variant are already recorded for this slot, so moving between maps that
  // share a chip sheet does not load it again.
  if (r.image == id && r.words[0] == variant) return;
  // No image: only the record changes, and texture 108 + slot keeps what it holds.
  if (id == -1) {
    r.image = -1;
    return;
  }
  // Recorded before the load, and nothing below takes it back, so the next request for the same
  // pair returns early.
  r.image = id;
  r.words[0] = variant;
  const uint64_t name = frame.local(kName);
  guest_set_pointer(ctx, 0, name);
  guest_set_word(ctx, 1, kNameSize);
  guest_set_pointer(ctx, 2, field_role(FieldRole::kChipImageName));
  guest_set_word(ctx, 3, ctx->x[21]);
  guest_set_word(ctx, 4, ctx->x[22]);
  frame.call(FormatName64);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, name);
  frame.call(GameClass_isFileExist);
  // The name built from id and variant is tried first; if no such file exists, the same buffer is
  // rewritten with the name built from the id alone.
  if ((guest_uint(ctx, 0) & 0xFF) == 0) {
    guest_set_pointer(ctx, 0, name);
    guest_set_word(ctx, 1, kNameSize);
    guest_set_pointer(ctx, 2, field_role(FieldRole::kChipImageNameById));
    guest_set_word(ctx, 3, ctx->x[21]);
    frame.call(FormatName64);
  }
  guest_set_word(ctx, 0, static_cast<uint32_t>(kChipTexture + static_cast<int32_t>(ctx->x[20])));
  frame.call(GetTexture);
  ctx->x[23] = guest_pointer(ctx, 0);
  frame.call(GetFileManager);
  // The file manager arrives in x0 and must move to x2 before x0 is overwritten with the texture.
  guest_set_pointer(ctx, 2, guest_pointer(ctx, 0));
  guest_set_pointer(ctx, 0, ctx->x[23]);
  guest_set_pointer(ctx, 1, frame.local(kName));
  frame.call(KelTexture_LoadTextureFromICPFile);
  field_nearest_filter(frame, ctx, ctx->x[23]);
}

// Rows of chip image `id`'s block into the slot's table, then its header.
GUEST_NAMED(FieldClass_LoadChipAttribute, "FieldClass::LoadChipAttribute(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t slot = static_cast<int32_t>(ctx->x[21]);
  const int32_t id = guest_int(ctx, 3);
  const FieldClass* f = field_of(ctx->x[19]);
  // chip_table points to one pointer per slot, and each of those to an array of row pointers;
  // either level may be null, and then nothing is loaded.
  if (slot < 0 || slot >= 2 || f->chip_table == 0) return;
  ctx->x[22] = guest_read<uint64_t>(f->chip_table + 8 * static_cast<uint64_t>(slot));
  if (ctx->x[22] == 0 || ctx->x[20] == 0) return;
  uint64_t begin = 0, end = 0;
  // Stays at the maximum when no extent is known for the data, which is what the branch below
  // tests.
  int64_t size = INT64_MAX;
  if (data_extent_of(ctx->x[20], &begin, &end)) size = static_cast<int64_t>(end - ctx->x[20]);
  int64_t block = 0;
  int32_t n = 0;
  if (size == INT64_MAX) {
    // An unknown extent: the file is trusted.
    const uint8_t* file = guest_ptr<const uint8_t>(ctx->x[20]);
    block =
        int64_t{file[4 + 4 * id]} | file[5 + 4 * id] << 8 | file[6 + 4 * id] << 16 | int64_t{file[7 + 4 * id]} << 24;
    n = std::min<int32_t>(std::max<int32_t>(static_cast<int16_t>(file[block] << 8 | file[block + 1]), 0), kChipRows);
  } else if (!chip_block_fits(guest_ptr<const uint8_t>(ctx->x[20]), size, id, &block, &n)) {
    return;
  }
  const int32_t* shifts = guest_ptr<const int32_t>(field_role(FieldRole::kChipAttributeShifts));
  const uint32_t* masks = guest_ptr<const uint32_t>(field_role(FieldRole::kChipAttributeMasks));
  // Starts past the two-byte row count; each row is a 4-byte word followed by a 3-byte value.
  int32_t p = static_cast<int32_t>(block) + 2;
  for (int32_t i = 0; i < n; ++i, p += 7) {
    guest_set_pointer(ctx, 0, ctx->x[20]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(p));
    frame.call(GetBuffToLong);
    const uint32_t w = guest_uint(ctx, 0);
    guest_set_pointer(ctx, 0, game_address() + offsetof(GameClass, battle));
    guest_set_pointer(ctx, 1, ctx->x[20]);
    guest_set_word(ctx, 2, static_cast<uint32_t>(p + 4));
    frame.call(BattleClass_GetBuffToInt3);
    const uint32_t fl = guest_uint(ctx, 0);
    int32_t* row = guest_ptr<int32_t>(guest_read<uint64_t>(ctx->x[22] + 8 * static_cast<uint64_t>(i)));
    // Rows are numbered across both slots: row 0 of slot 1 has base 256.
    row[kChipBase] = slot * kChipRows + i;
    row[kChipPass] = static_cast<int32_t>(w & 0xFF);
    // The 3-byte value holds the floor in its low 23 bits and a flag in bit 23: 0x9A5A5A gives
    // floor 0x1A5A5A and flag 1.
    row[kChipFloor] = static_cast<int32_t>(fl & 0x7FFFFF);
    row[kChipMinimap] = static_cast<int32_t>(w >> 28);
    row[kChipFlag] = static_cast<int32_t>(fl >> 23 & 1);
    for (int k = 0; k < kChipAttributeFields; ++k) {
      const int32_t s = shifts[k];
      // A negative shift moves right and any other left; the mask then keeps the field's bits.
      // Masking the amount with 31 keeps the C++ shift defined.
      const uint32_t v = s < 0 ? w >> (static_cast<uint32_t>(-s) & 31) : w << (static_cast<uint32_t>(s) & 31);
      row[kChipAnimated + k] = static_cast<int32_t>(v & masks[k]);
    }
  }
  // After the loop p stands just past the last loaded row, which is where the trailer is read.
  const uint8_t t0 = guest_read<uint8_t>(ctx->x[20] + static_cast<uint64_t>(p));
  const uint8_t t1 = guest_read<uint8_t>(ctx->x[20] + static_cast<uint64_t>(p) + 1);
  FieldChipAttributeHeader& h = field_of(ctx->x[19])->chip_attr_headers[slot];
  h.trailer0 = t0;
  // The second trailer byte holds five bits and then two, with the top bit dropped: 0xE5 gives 5
  // and 3.
  h.trailer1_low = t1 & 31;
  h.trailer1_high = t1 >> 5 & 3;
  h.rows = n;
}
