// KelPrimitive and KelElementPrimitive: append-only vertex containers with a
// capacity test per call, filled as reset, append, draw.
//
// A KelPrimitive's arrays come from array new; an element primitive keeps
// every vertex array in one game allocation of memory-list type 8, beside its
// index lists. Single appends fill up to the capacity; the shape writers
// (two triangles of a rectangle or quadrilateral, or one triangle) write a
// whole shape only when it ends below the capacity.
//
// Release frees only the blocks that exist (a constructed element primitive
// holds none, and Init releases first).
#include "game/engine/scene/primitive.h"

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_types.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

KelPrimitive* prim(uint64_t self) { return guest_ptr<KelPrimitive>(self); }
KelElementPrimitive* elem(uint64_t self) { return guest_ptr<KelElementPrimitive>(self); }

// Appends n floats as entry `count` of an array of entries of n floats, when
// the array exists and count is below the capacity.
bool append(uint64_t array, int32_t& count, int32_t capacity, const float* v, int n) {
  // Tests the count before writing, so a refused append changes neither the array nor the count.
  // An array that is missing because its flag was not asked for is address 0 and is refused the
  // same way. With capacity 3, counts 0, 1 and 2 are accepted and count 3 is not.
  if (array == 0 || count >= capacity) return false;
  // Entries are packed without gaps: for n = 3, entry 2 starts 4 * 3 * 2 = 24 bytes into the
  // array.
  const uint64_t at = array + 4ull * static_cast<uint64_t>(n) * static_cast<uint64_t>(count);
  for (int k = 0; k < n; ++k) guest_write<float>(at + 4ull * static_cast<uint64_t>(k), v[k]);
  // count is a reference to the container's own field, so each array advances by its own counter
  // and the arrays stay in step only if the caller appends to them equally.
  count += 1;
  return true;
}

// Bytes of an array new of `count` entries of `size` bytes: a negative count
// asks for more than any heap holds.
uint64_t array_bytes(int32_t count, uint64_t size) {
  return count < 0 ? ~uint64_t{0} : static_cast<uint64_t>(count) * size;
}

// Takes the pointer field by reference and clears it, so that a repeated Release finds 0 and skips
// the call, and later appends see the array as missing.
void delete_array(GuestFrame& frame, GuestContext* ctx, uint64_t& p) {
  if (p != 0) call_delete_array(frame, ctx, p);
  p = 0;
}

// Takes the address by value, unlike delete_array, so the caller must clear the field or table
// slot it came from.
void free_block(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  if (p == 0) return;
  guest_set_pointer(ctx, 0, p);
  frame.call(FREE_CTRL_);
}

// The vertex number `vertex` appended to index list `list`.
void append_index(uint64_t self, int32_t list, int32_t vertex) {
  // The list number is not tested here: it must lie in 0 to list_count - 1, because it selects
  // both the counter and the table slot.
  const KelElementPrimitive* e = elem(self);
  const uint64_t count_at = e->index_counts + 4ull * static_cast<uint64_t>(static_cast<int64_t>(list));
  const int32_t n = guest_read<int32_t>(count_at);
  const uint64_t indices =
      guest_read<uint64_t>(e->index_lists + 8ull * static_cast<uint64_t>(static_cast<int64_t>(list)));
  // Indices are 16 bits wide, as glDrawElements reads them from uint16 lists, so vertex numbers
  // have to stay within 0 to 65535.
  guest_write<uint16_t>(indices + 2ull * static_cast<uint64_t>(static_cast<int64_t>(n)), static_cast<uint16_t>(vertex));
  guest_write<int32_t>(count_at, arm::add(n, 1));
}

// A vertex and its number in list `list`.
void element_vertex(uint64_t self, int32_t list, float x, float y, float z) {
  KelElementPrimitive* e = elem(self);
  // The count before the append is the new vertex's number, and append raises the field, so it has
  // to be saved first.
  const int32_t n = e->vertex_count;
  const float v[3] = {x, y, z};
  // A dropped vertex gets no index, so no list refers to a vertex that was not written. It also
  // bounds the lists: each accepted vertex adds one index, at most capacity of them between two
  // resets, so a list of capacity entries has room even if it takes them all.
  if (!append(e->vertices, e->vertex_count, e->capacity, v, 3)) return;
  append_index(self, list, n);
}

// A whole shape of k (x, y) corners at one z, with their vertex numbers in
// list `list`; nothing unless it ends below the capacity.
void shape_vertices(uint64_t self, int32_t list, const float (*corners)[2], int k, float z) {
  KelElementPrimitive* e = elem(self);
  // The comparison is strict, so a shape that would exactly fill the arrays is refused: at count 6
  // with capacity 12, a rectangle gives 6 + 6 < 12, which is false. Two rectangles therefore need
  // a capacity of at least 13.
  if (e->vertices == 0 || !(e->vertex_count + k < e->capacity)) return;
  // After the test above, the capacity test inside element_vertex passes for each corner, so a
  // shape is written whole or not at all.
  for (int i = 0; i < k; ++i) element_vertex(self, list, corners[i][0], corners[i][1], z);
}
void shape_tex_coords(uint64_t self, const float (*corners)[2], int k) {
  KelElementPrimitive* e = elem(self);
  // The same strict test on the texture coordinates' own counter. When each shape's vertices and
  // coordinates are written in pairs, both are refused at the same count and stay matched.
  if (e->tex_coords == 0 || !(e->tex_coord_count + k < e->capacity)) return;
  for (int i = 0; i < k; ++i) append(e->tex_coords, e->tex_coord_count, e->capacity, corners[i], 2);
}

// Rectangle a-b as two triangles; triangle a, b, c; quadrilateral a, b, c, d
// (in order along its outline) as a-b-d and b-c-d.
struct Corners {
  // Room for the larger case, two triangles. A triangle fills three rows and leaves the others
  // zero.
  float c[6][2];
  // How many rows of c are in use, 3 or 6; the writers take their loop count and capacity test
  // from it.
  int k;
};
Corners rect_corners(float xa, float ya, float xb, float yb) {
  // The other two corners are made from the given pair. For a (1, 2) and b (3, 4) the triangles
  // are (1, 2), (3, 2), (1, 4) and (3, 2), (3, 4), (1, 4), which share the diagonal between the
  // two derived corners. The corners on that diagonal are stored twice, so a rectangle costs six
  // vertices.
  return {{{xa, ya}, {xb, ya}, {xa, yb}, {xb, ya}, {xb, yb}, {xa, yb}}, 6};
}
Corners triangle_corners(const float* f) { return {{{f[0], f[1]}, {f[2], f[3]}, {f[4], f[5]}}, 3}; }
Corners quad_corners(const float* f) {
  // Pairs 0, 2, 4 and 6 of f are a, b, c and d. The cut runs from b to d, the same split as in
  // rect_corners, so an upright quadrilateral listed in that order yields the same six corners.
  return {{{f[0], f[1]}, {f[2], f[3]}, {f[6], f[7]}, {f[2], f[3]}, {f[4], f[5]}, {f[6], f[7]}}, 6};
}

// Floats are numbered apart from pointers and integers: float 0 is the first float argument even
// when the object and a list number come before it.
float arg_float(GuestContext* ctx, int n) { return guest_float(ctx, n); }

}  // namespace

// ---- KelPrimitive ------------------------------------------------------------------------------

GUEST_NAMED(KelPrimitive_ctor, "KelPrimitive::KelPrimitive()") { *prim(guest_pointer(ctx, 0)) = KelPrimitive{}; }

// Leaves texture and color as they were and clears the rest. With the array addresses at 0 and the
// capacity at 0, appends to a released primitive do nothing.
GUEST_NAMED(KelPrimitive_Release, "KelPrimitive::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  KelPrimitive* p = prim(self);
  p->capacity = 0;
  p->vertex_count = p->tex_coord_count = p->color_count = p->normal_count = 0;
  p->mode = p->user_value = p->flags = 0;
  delete_array(frame, ctx, prim(self)->vertices);
  delete_array(frame, ctx, prim(self)->normals);
  delete_array(frame, ctx, prim(self)->tex_coords);
  delete_array(frame, ctx, prim(self)->colors);
}

// Released first; the new arrays are not cleared.
GUEST_FUNCTION(KelPrimitive_Init, 0x377714, "KelPrimitive::Init(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Read before the first call, since a call's own arguments go through the same ctx slots.
  const int32_t mode = guest_int(ctx, 1), flags = guest_int(ctx, 2), capacity = guest_int(ctx, 3);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelPrimitive_Release);
  KelPrimitive* p = prim(self);
  p->mode = mode;
  p->flags = flags;
  p->capacity = capacity;
  // The constructor leaves this colour at zero and Release does not touch it, so it becomes opaque
  // white only here.
  p->color[0] = p->color[1] = p->color[2] = p->color[3] = 1.0f;
  // Three floats per vertex, 12 bytes: a capacity of 3276 asks for 39312 bytes.
  const uint64_t vertices = call_new_array(frame, ctx, array_bytes(capacity, 12));
  prim(self)->vertices = vertices;
  // Release has set each array field to 0, so an array whose flag is missing stays 0 and its
  // appends are dropped without any test of the flags.
  if ((flags & kPrimitiveNormals) != 0) {
    const uint64_t normals = call_new_array(frame, ctx, array_bytes(capacity, 12));
    prim(self)->normals = normals;
  }
  if ((flags & kPrimitiveTexCoords) != 0) {
    const uint64_t tex_coords = call_new_array(frame, ctx, array_bytes(capacity, 8));
    prim(self)->tex_coords = tex_coords;
  }
  if ((flags & kPrimitiveColors) != 0) {
    // Four bytes per colour, one for each channel; the element primitive stores four floats
    // instead.
    const uint64_t colors = call_new_array(frame, ctx, array_bytes(capacity, 4));
    prim(self)->colors = colors;
  }
}

// Starts a refill: the arrays, capacity, mode and colour stay, and the next appends overwrite the
// old entries from the start.
GUEST_NAMED(KelPrimitive_InitPrimitiveCount, "KelPrimitive::InitPrimitiveCount()") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  p->vertex_count = p->tex_coord_count = p->color_count = p->normal_count = 0;
}

GUEST_NAMED(KelPrimitive_Vertex3f, "KelPrimitive::Vertex3f(float, float, float)") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  const float v[3] = {arg_float(ctx, 0), arg_float(ctx, 1), arg_float(ctx, 2)};
  append(p->vertices, p->vertex_count, p->capacity, v, 3);
}

GUEST_NAMED(KelPrimitive_Vertex3fv, "KelPrimitive::Vertex3fv(vector3 const&)") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  // The vector is copied out of guest memory first, so the array holds its values and keeps no
  // reference to the caller's vector.
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 1));
  const float v[3] = {a.x, a.y, a.z};
  append(p->vertices, p->vertex_count, p->capacity, v, 3);
}

GUEST_NAMED(KelPrimitive_TexCoord2f, "KelPrimitive::TexCoord2f(float, float)") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  const float v[2] = {arg_float(ctx, 0), arg_float(ctx, 1)};
  append(p->tex_coords, p->tex_coord_count, p->capacity, v, 2);
}

// Each channel's low 8 bits.
GUEST_NAMED(KelPrimitive_Color4ub, "KelPrimitive::Color4ub(int, int, int, int)") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  // The test of append, repeated here because the entries are bytes and not floats.
  if (p->colors == 0 || p->color_count >= p->capacity) return;
  const uint64_t at = p->colors + 4ull * static_cast<uint64_t>(p->color_count);
  // Integer argument 0 is the object, so the channels are arguments 1 to 4. The cast keeps the low
  // byte without clamping: 0x1ff becomes 255 and 0x100 becomes 0.
  for (int k = 0; k < 4; ++k)
    guest_write<uint8_t>(at + static_cast<uint64_t>(k), static_cast<uint8_t>(guest_uint(ctx, 1 + k)));
  p->color_count += 1;
}

GUEST_NAMED(KelPrimitive_Normal3f, "KelPrimitive::Normal3f(float, float, float)") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  const float v[3] = {arg_float(ctx, 0), arg_float(ctx, 1), arg_float(ctx, 2)};
  append(p->normals, p->normal_count, p->capacity, v, 3);
}

GUEST_NAMED(KelPrimitive_Normal3fv, "KelPrimitive::Normal3fv(vector3 const&)") {
  KelPrimitive* p = prim(guest_pointer(ctx, 0));
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 1));
  const float v[3] = {a.x, a.y, a.z};
  append(p->normals, p->normal_count, p->capacity, v, 3);
}

// ---- KelElementPrimitive -------------------------------------------------------------------------

GUEST_NAMED(KelElementPrimitive_ctor, "KelElementPrimitive::KelElementPrimitive()") {
  // The old contents are overwritten without being read or freed, so this must not run on an
  // object that still owns blocks.
  KelElementPrimitive* e = elem(guest_pointer(ctx, 0));
  *e = KelElementPrimitive{};
  e->color[0] = e->color[1] = e->color[2] = e->color[3] = 1.0f;
}

GUEST_NAMED(KelElementPrimitive_Release, "KelElementPrimitive::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Each block is freed on its own, and its field is cleared afterwards so that a second Release
  // passes 0 to free_block, which returns at once.
  free_block(frame, ctx, elem(self)->index_counts);
  elem(self)->index_counts = 0;
  if (elem(self)->index_lists != 0) {
    // list_count must still hold its old value here, which is why it is cleared only after the
    // loop; otherwise the index lists would be lost with the table.
    for (int32_t i = 0; i < elem(self)->list_count; ++i) {
      const uint64_t slot = elem(self)->index_lists + 8ull * static_cast<uint64_t>(i);
      free_block(frame, ctx, guest_read<uint64_t>(slot));
      guest_write<uint64_t>(slot, 0);
    }
  }
  // The table goes after the lists, because it holds their addresses.
  free_block(frame, ctx, elem(self)->index_lists);
  KelElementPrimitive* e = elem(self);
  e->index_lists = 0;
  e->list_count = e->capacity = e->mode = e->flags = 0;
  e->vertex_count = e->tex_coord_count = e->color_count = e->normal_count = 0;
  // One free covers the vertices, normals, texture coordinates and colours, which all lie in this
  // block. Their fields are only cleared below, never freed.
  free_block(frame, ctx, elem(self)->buffer);
  e = elem(self);
  e->buffer = 0;
  e->buffer_floats = 0;
  e->vertices = e->normals = e->tex_coords = e->colors = 0;
}

// Every block in memory-list type 8; the vertex arrays in one block, in the
// order vertices, normals, texture coordinates, colours.
GUEST_NAMED(KelElementPrimitive_Init, "KelElementPrimitive::Init(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t lists = guest_int(ctx, 1), mode = guest_int(ctx, 2), flags = guest_int(ctx, 3),
                capacity = guest_int(ctx, 4);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelElementPrimitive_Release);
  // Set after Release and before the first allocation, and in force until the reset at the end.
  // Any return added in between would leave the type switched for later allocations.
  call_set_memory_type(frame, ctx, kElementPrimitiveMemoryType);
  elem(self)->list_count = lists;
  const uint64_t counts = call_game_malloc(frame, ctx, arm::mul(lists, 4));
  elem(self)->index_counts = counts;
  const uint64_t list_table = call_game_malloc(frame, ctx, arm::mul(lists, 8));
  elem(self)->index_lists = list_table;
  for (int32_t i = 0; i < elem(self)->list_count; ++i) {
    // The counts serve append_index as write positions, so they must start at zero.
    guest_write<int32_t>(elem(self)->index_counts + 4ull * static_cast<uint64_t>(i), 0);
    // Each list gets the full capacity, because all vertices may be put into a single list.
    const uint64_t indices = call_game_malloc(frame, ctx, arm::mul(capacity, 2));
    guest_write<uint64_t>(elem(self)->index_lists + 8ull * static_cast<uint64_t>(i), indices);
  }
  KelElementPrimitive* e = elem(self);
  e->mode = mode;
  e->flags = flags;
  e->capacity = capacity;
  // Floats per vertex over all arrays: flags 7 give 3 + 3 + 2 + 4 = 12, flags 1 give 3 + 2 = 5.
  // These widths must match those passed to next below, or the arrays would run past the block.
  const int32_t per_vertex = 3 + ((flags & kPrimitiveNormals) != 0 ? 3 : 0) +
                             ((flags & kPrimitiveTexCoords) != 0 ? 2 : 0) + ((flags & kPrimitiveColors) != 0 ? 4 : 0);
  // A capacity of 10 with flags 7 gives 120 floats, allocated below as 480 bytes.
  e->buffer_floats = arm::mul(capacity, per_vertex);
  e->color[0] = e->color[1] = e->color[2] = e->color[3] = 1.0f;
  const uint64_t buffer = call_game_malloc(frame, ctx, arm::mul(e->buffer_floats, 4));
  e = elem(self);
  e->buffer = buffer;
  e->vertices = buffer;
  // Each array starts after the ones before it.
  int64_t at = static_cast<int64_t>(capacity) * 3;
  // Returns the address at the running float offset, then moves the offset past the array. With
  // capacity 10 and flags 7, normals start at float 30, texture coordinates at 60 and colours at
  // 80, ending at 120.
  auto next = [&](int32_t floats) {
    const uint64_t p = buffer + static_cast<uint64_t>(at * 4);
    at += static_cast<int64_t>(capacity) * floats;
    return p;
  };
  // The order of these three lines sets the layout. A missing flag takes no space, so with flags 1
  // the texture coordinates start at float 30, and the skipped fields keep the 0 that Release gave
  // them.
  if ((flags & kPrimitiveNormals) != 0) e->normals = next(3);
  if ((flags & kPrimitiveTexCoords) != 0) e->tex_coords = next(2);
  if ((flags & kPrimitiveColors) != 0) e->colors = next(4);
  call_reset_memory_type(frame, ctx);
}

// Init with the current mode and flags, read before it releases.
GUEST_NAMED(KelElementPrimitive_ReInit, "KelElementPrimitive::ReInit(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t lists = guest_int(ctx, 1), capacity = guest_int(ctx, 2);
  // Init would see zeros if it took these from the object, as its Release clears them. The
  // contents are not carried over: counts restart at zero and the blocks are new.
  const int32_t mode = elem(self)->mode, flags = elem(self)->flags;
  call_args(frame, ctx, KelElementPrimitive_Init,
            {self, static_cast<uint32_t>(lists), static_cast<uint32_t>(mode), static_cast<uint32_t>(flags),
             static_cast<uint32_t>(capacity)});
}

GUEST_NAMED(KelElementPrimitive_InitPrimitiveCount, "KelElementPrimitive::InitPrimitiveCount()") {
  KelElementPrimitive* e = elem(guest_pointer(ctx, 0));
  // The index counts have to be reset together with the vertex count. Left as they were, the lists
  // would keep indices of the old vertices and could grow beyond their capacity entries.
  for (int32_t i = 0; i < e->list_count; ++i)
    guest_write<int32_t>(e->index_counts + 4ull * static_cast<uint64_t>(i), 0);
  e->vertex_count = e->tex_coord_count = e->color_count = e->normal_count = 0;
}

GUEST_NAMED(KelElementPrimitive_Vertex3f, "KelElementPrimitive::Vertex3f(int, float, float, float)") {
  element_vertex(guest_pointer(ctx, 0), guest_int(ctx, 1), arg_float(ctx, 0), arg_float(ctx, 1), arg_float(ctx, 2));
}

GUEST_NAMED(KelElementPrimitive_Vertex3fv, "KelElementPrimitive::Vertex3fv(int, vector3 const&)") {
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 2));
  element_vertex(guest_pointer(ctx, 0), guest_int(ctx, 1), a.x, a.y, a.z);
}

GUEST_NAMED(KelElementPrimitive_TexCoord2f, "KelElementPrimitive::TexCoord2f(float, float)") {
  KelElementPrimitive* e = elem(guest_pointer(ctx, 0));
  const float v[2] = {arg_float(ctx, 0), arg_float(ctx, 1)};
  append(e->tex_coords, e->tex_coord_count, e->capacity, v, 2);
}

// Each channel as a signed int over 255.
GUEST_NAMED(KelElementPrimitive_Color4ub, "KelElementPrimitive::Color4ub(int, int, int, int)") {
  KelElementPrimitive* e = elem(guest_pointer(ctx, 0));
  // Nothing is masked or clamped, so values may leave 0 to 1: 510 is stored as 2.0 and -1 as
  // -1/255.
  const float v[4] = {static_cast<float>(guest_int(ctx, 1)) / 255.0f, static_cast<float>(guest_int(ctx, 2)) / 255.0f,
                      static_cast<float>(guest_int(ctx, 3)) / 255.0f, static_cast<float>(guest_int(ctx, 4)) / 255.0f};
  append(e->colors, e->color_count, e->capacity, v, 4);
}

GUEST_NAMED(KelElementPrimitive_Normal3f, "KelElementPrimitive::Normal3f(float, float, float)") {
  KelElementPrimitive* e = elem(guest_pointer(ctx, 0));
  const float v[3] = {arg_float(ctx, 0), arg_float(ctx, 1), arg_float(ctx, 2)};
  append(e->normals, e->normal_count, e->capacity, v, 3);
}

GUEST_NAMED(KelElementPrimitive_Normal3fv, "KelElementPrimitive::Normal3fv(vector3 const&)") {
  KelElementPrimitive* e = elem(guest_pointer(ctx, 0));
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 1));
  const float v[3] = {a.x, a.y, a.z};
  append(e->normals, e->normal_count, e->capacity, v, 3);
}

// ---- Shape writers -------------------------------------------------------------------------------

GUEST_NAMED(KelElementPrimitive_SetRectVertex,
            "KelElementPrimitive::SetRectVertex(int, float, float, float, float, float)") {
  // Floats 0 to 3 are the two opposite corners and float 4 is the z shared by all six vertices.
  const Corners c = rect_corners(arg_float(ctx, 0), arg_float(ctx, 1), arg_float(ctx, 2), arg_float(ctx, 3));
  shape_vertices(guest_pointer(ctx, 0), guest_int(ctx, 1), c.c, c.k, arg_float(ctx, 4));
}

GUEST_NAMED(KelElementPrimitive_SetRectTexCoord, "KelElementPrimitive::SetRectTexCoord(float, float, float, float)") {
  // Uses the same corner order as SetRectVertex, so coordinate i belongs to vertex i when both are
  // called in the same sequence. No list number is needed, because coordinates follow the vertex
  // number and not the index list.
  const Corners c = rect_corners(arg_float(ctx, 0), arg_float(ctx, 1), arg_float(ctx, 2), arg_float(ctx, 3));
  shape_tex_coords(guest_pointer(ctx, 0), c.c, c.k);
}

GUEST_NAMED(KelElementPrimitive_SetTriangleVertex,
            "KelElementPrimitive::SetTriangleVertex(int, float, float, float, float, float, float, float)") {
  float f[6];
  // Three (x, y) pairs in the order a, b, c; the seventh float is the z.
  for (int k = 0; k < 6; ++k) f[k] = arg_float(ctx, k);
  const Corners c = triangle_corners(f);
  shape_vertices(guest_pointer(ctx, 0), guest_int(ctx, 1), c.c, c.k, arg_float(ctx, 6));
}

GUEST_NAMED(KelElementPrimitive_SetTriangleTexCoord,
            "KelElementPrimitive::SetTriangleTexCoord(float, float, float, float, float, float)") {
  float f[6];
  for (int k = 0; k < 6; ++k) f[k] = arg_float(ctx, k);
  const Corners c = triangle_corners(f);
  shape_tex_coords(guest_pointer(ctx, 0), c.c, c.k);
}

// The ninth float (z) is the first stack argument.
GUEST_NAMED(KelElementPrimitive_SetQuadVertex,
            "KelElementPrimitive::SetQuadVertex(int, float, float, float, float, float, float, float, float, float)") {
  float f[8];
  // Registers carry only these eight floats, the four corners.
  for (int k = 0; k < 8; ++k) f[k] = arg_float(ctx, k);
  const float z = guest_read<float>(ctx->sp);
  const Corners c = quad_corners(f);
  shape_vertices(guest_pointer(ctx, 0), guest_int(ctx, 1), c.c, c.k, z);
}

GUEST_NAMED(KelElementPrimitive_SetQuadTexCoord,
            "KelElementPrimitive::SetQuadTexCoord(float, float, float, float, float, float, float, float)") {
  float f[8];
  for (int k = 0; k < 8; ++k) f[k] = arg_float(ctx, k);
  const Corners c = quad_corners(f);
  shape_tex_coords(guest_pointer(ctx, 0), c.c, c.k);
}

// ---- Client arrays -------------------------------------------------------------------------------

// No buffer objects: the client arrays point at the block itself.
GUEST_NAMED(KelElementPrimitive_SetBufferData, "KelElementPrimitive::SetBufferData()") {}
GUEST_NAMED(KelElementPrimitive_ResetBindBuffer, "KelElementPrimitive::ResetBindBuffer()") {}

GUEST_NAMED(KelElementPrimitive_BindBuffer, "KelElementPrimitive::BindBuffer()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
  // Stride 0 tells OpenGL ES that the entries are tightly packed. The address is that of the
  // present block, so BindBuffer has to run again after Init or ReInit has replaced it.
  call_args(frame, ctx, glVertexPointer, {3, gl::FLOAT, 0, elem(self)->vertices});
  if ((elem(self)->flags & kPrimitiveColors) != 0) {
    call_args(frame, ctx, glEnableClientState, {gl::COLOR_ARRAY});
    call_args(frame, ctx, glColorPointer, {4, gl::FLOAT, 0, elem(self)->colors});
  } else {
    // Client state outlasts a draw. Without the disable, an array left on by an earlier primitive
    // would still be read, through that primitive's pointer.
    call_args(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  }
  if ((elem(self)->flags & kPrimitiveTexCoords) != 0) {
    call_args(frame, ctx, glEnableClientState, {gl::TEXTURE_COORD_ARRAY});
    call_args(frame, ctx, glTexCoordPointer, {2, gl::FLOAT, 0, elem(self)->tex_coords});
  } else {
    call_args(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  }
  if ((elem(self)->flags & kPrimitiveNormals) != 0) {
    call_args(frame, ctx, glEnableClientState, {gl::NORMAL_ARRAY});
    // There is no size argument as in the other pointer calls, since a normal in OpenGL ES has
    // three components.
    call_args(frame, ctx, glNormalPointer, {gl::FLOAT, 0, elem(self)->normals});
  } else {
    call_args(frame, ctx, glDisableClientState, {gl::NORMAL_ARRAY});
  }
}
