// KelAnmData: an animation data blob's timed frames of textured cells,
// looped by its loop records, drawn through the drawing object; and its
// parts drawn one by one as a sheet of texture rectangles.
//
// Safe form: a blob that is the data of a live tracked game allocation is
// checked against that block's extent when it is bound. Every header offset,
// every table record an animation reaches and every frame, loop and cell
// range must lie inside it, else the binding is empty (nothing drawn, a zero
// rectangle). A blob outside the memory lists is trusted as the game trusts
// it, past the part and texture tests of each cell.
#include "game/engine/scene/anm_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_helpers.guest.h"
#include "game/math/math_types.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace anm_blob;

namespace {

KelAnmData* anm(uint64_t self) { return guest_ptr<KelAnmData>(self); }

// The blob's values, all little-endian.
int16_t le16(uint64_t at) { return guest_read<int16_t>(at); }
int32_t le32(uint64_t at) { return guest_read<int32_t>(at); }
uint32_t le32u(uint64_t at) { return guest_read<uint32_t>(at); }

// Entry `index` of a table of `size`-byte records.
uint64_t record(uint64_t table, int64_t index, uint64_t size) { return table + static_cast<uint64_t>(index) * size; }

struct Anime {
  int32_t frame_count, first_frame, loop_count, first_loop;
};
Anime anime_record(const KelAnmData* d, int32_t anime) {
  const uint64_t at = record(d->anime_table, anime, kAnimeSize);
  return {static_cast<int32_t>(le32u(at)), le32(at + 4), le32(at + 8), le32(at + 12)};
}

struct Part {
  int16_t texture, u, v, w, h;
};
Part part_record(const KelAnmData* d, int32_t part) {
  const uint64_t at = record(d->part_table, part, kPartSize);
  return {le16(at), le16(at + 2), le16(at + 4), le16(at + 6), le16(at + 8)};
}

struct Cell {
  int16_t part, x, y, transform;
  uint32_t color;
  float rotation;
};
Cell cell_record(const KelAnmData* d, int64_t cell) {
  const uint64_t at = record(d->cell_table, cell, kCellSize);
  return {le16(at), le16(at + 2), le16(at + 4), le16(at + 10), le32u(at + 12), guest_read<float>(at + 16)};
}

// The part and texture tests of a cell.
bool drawable(const KelAnmData* d, const Cell& c, Part* p) {
  if (c.part < 0 || c.part >= d->part_count) return false;
  *p = part_record(d, c.part);
  return p->texture >= 0 && p->texture < d->texture_count;
}

int32_t loop_time(const KelAnmData* d, int32_t anime, int32_t t) {
  const Anime a = anime_record(d, anime);
  for (int32_t k = 0; k < a.loop_count; ++k) {
    const uint64_t at = record(d->loop_table, static_cast<int64_t>(a.first_loop) + k, kLoopSize);
    const int32_t start = le16(at), end = le16(at + 2), limit = le16(at + 4);
    if (start > t) break;
    if (end <= start) continue;
    if (limit <= 0 || t <= limit) t = arm::add(start, arm::rem(arm::sub(t, start), arm::sub(end, start)));
  }
  return t;
}

int32_t frame_index(const KelAnmData* d, int32_t anime, int32_t t) {
  const Anime a = anime_record(d, anime);
  if (a.frame_count < 2) return 0;
  if (t < 0) return 0;
  for (int32_t f = 0; f < a.frame_count - 1; ++f) {
    t = arm::sub(
        t, static_cast<int32_t>(le16(record(d->frame_table, static_cast<int64_t>(a.first_frame) + f, kFrameSize))));
    if (t < 0) return f;
  }
  return a.frame_count - 1;
}

// ---- The bind-time check ----

// The end of the tracked game allocation whose data `buffer` is, or 0.
uint64_t tracked_end(uint64_t buffer) {
  if (buffer < kMemoryBlockHeaderSize) return 0;
  const uint64_t header = buffer - kMemoryBlockHeaderSize;
  if (!guest_memory_readable(header, kMemoryBlockHeaderSize)) return 0;
  const MemoryBlockHeader h = guest_read<MemoryBlockHeader>(header);
  if (h.data != buffer || h.size < 0) return 0;
  return buffer + static_cast<uint64_t>(h.size);
}

// Whether `count` records of `size` bytes from record `first` of the table at
// `table` lie inside [begin, end).
bool inside(uint64_t begin, uint64_t end, uint64_t table, int64_t first, int64_t count, uint64_t size) {
  if (count <= 0) return true;
  if (first < 0 || table < begin || table > end) return false;
  const uint64_t room = (end - table) / size;
  return static_cast<uint64_t>(first) <= room && static_cast<uint64_t>(count) <= room - static_cast<uint64_t>(first);
}

// The table offsets of a blob at `data`, checked against [begin, end).
bool blob_fits(const KelAnmData& d, uint64_t begin, uint64_t end) {
  const int64_t parts = std::max(d.part_count, 0), textures = std::max(d.texture_count, 0);
  const int64_t animes = std::max(d.anime_count, 0);
  if (!inside(begin, end, d.texture_table, 0, textures, kTextureRefSize) ||
      !inside(begin, end, d.part_table, 0, parts, kPartSize) ||
      !inside(begin, end, d.anime_table, 0, animes, kAnimeSize))
    return false;
  for (int32_t n = 0; n < animes; ++n) {
    const Anime a = anime_record(&d, n);
    // The frame lookup reads frame 0 of an animation without frames.
    const int64_t frames = std::max(a.frame_count, 1);
    if (!inside(begin, end, d.frame_table, a.first_frame, frames, kFrameSize) ||
        !inside(begin, end, d.loop_table, a.first_loop, a.loop_count, kLoopSize))
      return false;
    for (int64_t f = 0; f < frames; ++f) {
      const uint64_t at = record(d.frame_table, a.first_frame + f, kFrameSize);
      if (!inside(begin, end, d.cell_table, le32(at + 4), le16(at + 2), kCellSize)) return false;
    }
  }
  return true;
}

// Whether the header, the info record and the tables of the blob at
// `data` lie inside [begin, end); fills the binding's counts and tables.
bool bind_checked(KelAnmData& d, uint64_t data, uint64_t begin, uint64_t end) {
  if (data < begin || data > end || end - data < kHeaderSize) return false;
  uint64_t table[6];
  for (int k = 0; k < 6; ++k) {
    const int64_t off = le32(data + 4ull * static_cast<uint64_t>(k));
    table[k] = data + static_cast<uint64_t>(off);
    if (off < 0 || static_cast<uint64_t>(off) > end - data) return false;
  }
  if (end - table[kInfo] < kInfoSize) return false;
  d.anime_count = static_cast<int32_t>(le32u(table[kInfo]));
  d.part_count = le16(table[kInfo] + 4);
  d.texture_count = le16(table[kInfo] + 6);
  d.texture_table = table[kInfo] + kInfoSize;
  d.part_table = table[kParts];
  d.anime_table = table[kAnimes];
  d.loop_table = table[kLoops];
  d.frame_table = table[kFrames];
  d.cell_table = table[kCells];
  return blob_fits(d, begin, end);
}

void bind_trusted(KelAnmData& d, uint64_t data) {
  const uint64_t info = data + static_cast<uint64_t>(static_cast<int64_t>(le32(data)));
  d.anime_count = static_cast<int32_t>(le32u(info));
  d.part_count = le16(info + 4);
  d.texture_count = le16(info + 6);
  d.texture_table = info + kInfoSize;
  auto table = [data](int k) { return data + static_cast<uint64_t>(static_cast<int64_t>(le32(data + 4ull * k))); };
  d.part_table = table(kParts);
  d.anime_table = table(kAnimes);
  d.loop_table = table(kLoops);
  d.frame_table = table(kFrames);
  d.cell_table = table(kCells);
}

// ---- Drawing ----

void push(GuestFrame& frame, GuestContext* ctx, uint64_t g) { call_args(frame, ctx, KelGraphics3D_PushMatrix, {g}); }
void pop(GuestFrame& frame, GuestContext* ctx, uint64_t g) { call_args(frame, ctx, KelGraphics3D_PopMatrix, {g}); }
void translate(GuestFrame& frame, GuestContext* ctx, uint64_t g, float x, float y, float z) {
  call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {x, y, z});
}

// DrawImageEx(texture, destination, source, transform, colour, anchor).
void draw_image(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t texture, const float (&dst)[4],
                const float (&src)[4], int32_t transform, uint32_t color, int32_t anchor) {
  call_args_float(frame, ctx, KelGraphics3D_DrawImageEx,
                  {g, texture, static_cast<uint32_t>(transform), color, static_cast<uint32_t>(anchor)},
                  {dst[0], dst[1], dst[2], dst[3], src[0], src[1], src[2], src[3]});
}

// A cell's colour tinted by `color` through color4b::Mul, unless it is
// 0xFFFFFFFF.
uint32_t tint(GuestFrame& frame, GuestContext* ctx, uint64_t scratch, uint32_t cell, uint32_t color) {
  if (color == 0xFFFFFFFFu) return cell;
  auto unpack = [](uint32_t v) {
    return color4b{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                   static_cast<uint8_t>(v)};
  };
  guest_write<color4b>(scratch, unpack(cell));
  guest_write<color4b>(scratch + 4, unpack(color));
  call_args(frame, ctx, color4b_Mul, {scratch, scratch + 4});
  return static_cast<uint32_t>(call_args(frame, ctx, color4b_ToRGBA, {scratch}));
}

constexpr int32_t kCellAnchor = 9;  // top left, no offset

// Draw with a texture list: x0 this, x1 g, x2 list, w3 anime, w4 time, x5
// position, w6 flip, w7 colour. A list shorter than textureCount
// (`list_size` entries) holds only the textures below that.
void draw_anime(GuestContext* ctx, GuestCaller caller, int32_t list_size) {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), list = guest_pointer(ctx, 2);
  const int32_t anime = guest_int(ctx, 3), time = guest_int(ctx, 4), flip = guest_int(ctx, 6);
  const uint64_t position = guest_pointer(ctx, 5);
  const uint32_t color = guest_uint(ctx, 7);
  const KelAnmData* d = anm(self);
  if (anime < 0 || anime >= d->anime_count) return;
  GuestFrame frame(ctx, caller, 16 + 16);
  const uint64_t scratch = frame.local(0);
  const int32_t t = loop_time(d, anime, time);
  const int32_t f = frame_index(d, anime, t);
  const Anime a = anime_record(d, anime);
  const uint64_t fr = record(d->frame_table, static_cast<int64_t>(a.first_frame) + f, kFrameSize);
  const int32_t cells = le16(fr + 2), first = le32(fr + 4);
  const vector3 p = guest_read<vector3>(position);
  push(frame, ctx, g);
  translate(frame, ctx, g, p.x, p.y, p.z);
  call_args(frame, ctx, KelGraphics3D_Flip, {g, static_cast<uint32_t>(flip)});
  for (int32_t k = 0; k < cells; ++k) {
    const Cell c = cell_record(d, static_cast<int64_t>(first) + k);
    Part part;
    if (!drawable(d, c, &part) || part.texture >= list_size) continue;
    const uint64_t texture = guest_read<uint64_t>(list + 8ull * static_cast<uint64_t>(part.texture));
    if (texture == 0) continue;
    const uint32_t rgba = tint(frame, ctx, scratch, c.color, color);
    push(frame, ctx, g);
    translate(frame, ctx, g, c.x, c.y, 0);
    call_args_float(frame, ctx, KelGraphics3D_RotateRad, {g, scene_role(SceneRole::kRotationAxis)},
                    {c.rotation * gmath::deg_to_rad()});
    const float w = part.w, h = part.h;
    const float dst[4] = {0, 0, w, h};
    if (d->texel_inset) {
      const float src[4] = {part.u + 0.5f, part.v + 0.5f, w - 1, h - 1};
      draw_image(frame, ctx, g, texture, dst, src, c.transform, rgba, kCellAnchor);
    } else {
      const float src[4] = {static_cast<float>(part.u), static_cast<float>(part.v), w, h};
      draw_image(frame, ctx, g, texture, dst, src, c.transform, rgba, kCellAnchor);
    }
    pop(frame, ctx, g);
  }
  pop(frame, ctx, g);
}

// A part at a translation, destination (0, 0, w, h).
void draw_part(GuestContext* ctx, GuestCaller caller, uint64_t self, uint64_t g, uint64_t list, int32_t n, float x,
               float y, float z, float w, float h, int32_t anchor, int32_t transform, uint32_t color, bool own_size) {
  const KelAnmData* d = anm(self);
  if (n < 0 || n >= d->part_count) return;
  const Part part = part_record(d, n);
  // The texture index of the player's data, tested as a cell's is: the
  // list holds textureCount entries.
  if (part.texture < 0 || part.texture >= d->texture_count) return;
  const uint64_t texture = guest_read<uint64_t>(list + 8ull * static_cast<uint64_t>(part.texture));
  if (texture == 0) return;
  GuestFrame frame(ctx, caller, 16);
  push(frame, ctx, g);
  translate(frame, ctx, g, x, y, z);
  const float pw = part.w, ph = part.h;
  const float dst[4] = {0, 0, own_size ? pw : w, own_size ? ph : h};
  const float src[4] = {static_cast<float>(part.u), static_cast<float>(part.v), pw, ph};
  draw_image(frame, ctx, g, texture, dst, src, transform, color, anchor);
  pop(frame, ctx, g);
}

}  // namespace

GUEST_NAMED(KelAnmData_SetData, "KelAnmData::SetData(char*, int)") {
  const uint64_t self = guest_pointer(ctx, 0), buffer = guest_pointer(ctx, 1);
  const uint64_t data = buffer + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  KelAnmData& d = *anm(self);
  const bool inset = d.texel_inset;
  const uint64_t end = tracked_end(buffer);
  if (end != 0) {
    KelAnmData checked{};
    if (bind_checked(checked, data, buffer, end)) {
      checked.data = data;
      d = checked;
    } else {
      d = KelAnmData{};
    }
  } else {
    d.data = data;
    bind_trusted(d, data);
  }
  d.texel_inset = inset;
}

GUEST_NAMED(KelAnmData_CopyData, "KelAnmData::CopyData(KelAnmData const&)") {
  KelAnmData& d = *anm(guest_pointer(ctx, 0));
  const bool inset = d.texel_inset;
  d = *anm(guest_pointer(ctx, 1));
  d.texel_inset = inset;
}

GUEST_NAMED(KelAnmData_GetLoopTime, "KelAnmData::GetLoopTime(int, int)") {
  guest_return_int(ctx, loop_time(anm(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}

GUEST_NAMED(KelAnmData_GetFrameIndex, "KelAnmData::GetFrameIndex(int, int)") {
  guest_return_int(ctx, frame_index(anm(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}

GUEST_NAMED(KelAnmData_Draw, "KelAnmData::Draw(KelGraphics3D&, KelTexture**, int, int, vector3&, int, int)") {
  draw_anime(ctx, kPlace, std::numeric_limits<int32_t>::max());
}

// A one-entry texture list on the stack: the cells of texture 0 are drawn,
// those of any other texture (which the list does not hold) skipped.
GUEST_NAMED(KelAnmData_Draw_texture, "KelAnmData::Draw(KelGraphics3D&, KelTexture&, int, int, vector3&, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t list = frame.local(0);
  guest_write<uint64_t>(list, guest_pointer(ctx, 2));
  guest_set_pointer(ctx, 2, list);
  draw_anime(ctx, kPlace, 1);
}

// Rectf by value in s0..s3.
GUEST_NAMED(KelAnmData_GetAnimeRect, "KelAnmData::GetAnimeRect(int)") {
  const KelAnmData* d = anm(guest_pointer(ctx, 0));
  const int32_t anime = guest_int(ctx, 1);
  if (anime < 0 || anime >= d->anime_count) {
    guest_return_vector(ctx, 0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  GuestFrame frame(ctx, kPlace, 16);
  const float big = gmath::from_bits(0x7F7FFFEEu);
  float min_x = big, min_y = big, max_x = gmath::neg(big), max_y = gmath::neg(big);
  auto pick = [&](GuestFn fn, float a, float b) {
    call_args_float(frame, ctx, fn, {}, {a, b});
    return guest_float(ctx, 0);
  };
  const Anime a = anime_record(d, anime);
  for (int32_t f = 0; f < a.frame_count; ++f) {
    const uint64_t fr = record(d->frame_table, static_cast<int64_t>(a.first_frame) + f, kFrameSize);
    const int32_t cells = le16(fr + 2), first = le32(fr + 4);
    for (int32_t k = 0; k < cells; ++k) {
      const Cell c = cell_record(d, static_cast<int64_t>(first) + k);
      Part p;
      if (!drawable(d, c, &p)) continue;
      min_x = pick(MATH_MINF, min_x, static_cast<float>(c.x));
      min_y = pick(MATH_MINF, min_y, static_cast<float>(c.y));
      max_x = pick(MATH_MAXF, max_x, static_cast<float>(c.x + p.w));
      max_y = pick(MATH_MAXF, max_y, static_cast<float>(c.y + p.h));
    }
  }
  guest_return_vector(ctx, min_x, min_y, max_x - min_x, max_y - min_y);
}

GUEST_NAMED(KelAnmData_GetUVDataSize, "KelAnmData::GetUVDataSize(int, int&, int&, int&, int&)") {
  const KelAnmData* d = anm(guest_pointer(ctx, 0));
  const int32_t n = guest_int(ctx, 1);
  if (n < 0 || n >= d->part_count) {
    guest_return_bool(ctx, false);
    return;
  }
  const Part p = part_record(d, n);
  guest_write<int32_t>(guest_pointer(ctx, 2), p.u);
  guest_write<int32_t>(guest_pointer(ctx, 3), p.v);
  guest_write<int32_t>(guest_pointer(ctx, 4), p.w);
  guest_write<int32_t>(guest_pointer(ctx, 5), p.h);
  guest_return_bool(ctx, true);
}

// x0 this, x1 g, x2 list, w3 part, x4 position, w5 anchor, w6 transform, w7
// colour.
GUEST_NAMED(KelAnmData_DrawUVData,
            "KelAnmData::DrawUVData(KelGraphics3D&, KelTexture**, int, vector3&, int, int, int)") {
  const vector3 p = guest_read<vector3>(guest_pointer(ctx, 4));
  draw_part(ctx, kPlace, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_pointer(ctx, 2), guest_int(ctx, 3), p.x,
            p.y, p.z, 0, 0, guest_int(ctx, 5), guest_int(ctx, 6), guest_uint(ctx, 7), true);
}

// The list of one entry holds only texture 0: a part of another texture
// draws nothing.
GUEST_NAMED(KelAnmData_DrawUVData_texture,
            "KelAnmData::DrawUVData(KelGraphics3D&, KelTexture&, int, vector3&, int, int, int)") {
  const KelAnmData* d = anm(guest_pointer(ctx, 0));
  const int32_t n = guest_int(ctx, 3);
  if (n >= 0 && n < d->part_count && part_record(d, n).texture != 0) return;
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t list = frame.local(0);
  guest_write<uint64_t>(list, guest_pointer(ctx, 2));
  guest_set_pointer(ctx, 2, list);
  frame.call(KelAnmData_DrawUVData);
}

// x0 this, x1 g, x2 list, w3 part, w4 x, w5 y, w6 width, w7 height; anchor,
// transform and colour in the stack slots.
GUEST_NAMED(KelAnmData_DrawUVDataEx,
            "KelAnmData::DrawUVDataEx(KelGraphics3D&, KelTexture**, int, int, int, int, int, int, int, int)") {
  const uint64_t sp = ctx->sp;
  const int32_t anchor = guest_read<int32_t>(sp), transform = guest_read<int32_t>(sp + 8);
  const uint32_t color = guest_read<uint32_t>(sp + 16);
  draw_part(ctx, kPlace, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_pointer(ctx, 2), guest_int(ctx, 3),
            static_cast<float>(guest_int(ctx, 4)), static_cast<float>(guest_int(ctx, 5)), 0,
            static_cast<float>(guest_int(ctx, 6)), static_cast<float>(guest_int(ctx, 7)), anchor, transform, color,
            false);
}
