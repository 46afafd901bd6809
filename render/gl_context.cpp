/*
 * Keeps one global record of fixed-function GL state that the gl_ctx_ calls edit in place; no
 * graphics API is called here. Matrix calls act on the top entry of the stack that the stored
 * matrix mode selects, so the mode has to be set before them. A clear is the one operation that
 * adds to the frame: it turns into six vertices, a uniform record and a draw. Texture names come
 * from a counter beside the record and are checked against the texture table, where a name gains
 * its entry on being bound.
 */
#include "render/gl_context.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "render/frame_lists.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/texture_table.h"
#include "runtime/log.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GlClientArray initial_array() {
  GlClientArray a{};
  a.size = 4;
  a.type = gl::FLOAT;
  a.stride = 0;
  a.pointer = 0;
  a.enabled = 0;
  return a;
}

GlContext make_initial() {
  GlContext c;
  // Covers every field not set below: the capability flags, viewport, scissor, clear colour, fog
  // colour and the matrix entries above 0 all start as zero.
  std::memset(&c, 0, sizeof c);
  // The normal array starts with size 4 like the others; gl_ctx_normal_pointer later stores 3.
  c.vertex_array = c.color_array = c.texcoord_array = c.normal_array = initial_array();
  for (float& f : c.color) f = 1.0f;
  c.matrix_mode = gl::MODELVIEW;
  for (GlMatrixStack* s : {&c.modelview, &c.projection, &c.texture}) {
    std::memcpy(s->entry[0], kIdentity, sizeof kIdentity);
    s->depth = 0;
  }
  c.blend_src = gl::ONE;
  c.blend_dst = gl::ZERO;
  c.alpha_func = gl::ALWAYS;
  c.alpha_ref = 0.0f;
  c.depth_func = gl::LESS;
  c.depth_mask = 1;
  c.fog_mode = static_cast<int32_t>(gl::EXP);
  c.fog_density = 1.0f;
  c.fog_start = 0.0f;
  c.fog_end = 1.0f;
  c.tex_env_mode = gl::MODULATE;
  c.bound_texture = 0;
  return c;
}

const GlContext g_initial = make_initial();

// Start-up of the renderer's static state: the test-only switches that a
// build without test hooks does not have.
struct RendererStartup {
  // Runs during static initialisation, before main. An undefined TRX_TEST_HOOKS counts as 0 in the
  // #if, so such a build makes these calls too.
  RendererStartup() {
#if !TRX_TEST_HOOKS
    log_test_hook_ignored("TRX_NO_MAPCELL");
    log_test_hook_ignored("TRX_NO_MAPLAYER");
    log_test_hook_ignored("TRX_UPSCALE_FORCE");
#endif
  }
} g_renderer_startup;

}  // namespace

GlContext gl_context = make_initial();
uint32_t gl_next_texture_name = 1;

const GlContext& gl_context_initial() { return g_initial; }

GlMatrixStack& gl_ctx_current_stack() {
  switch (gl_context.matrix_mode) {
    case gl::PROJECTION:
      return gl_context.projection;
    case gl::TEXTURE:
      return gl_context.texture;
    // Takes MODELVIEW and also any unknown mode, because gl_ctx_matrix_mode stores its argument
    // unchecked. A stack is therefore selected in every case.
    default:
      return gl_context.modelview;
  }
}

// The pointer leads into the live record. After a push or pop it still addresses the old entry, so
// fetch it again.
float* gl_ctx_top(GlMatrixStack& stack) { return stack.entry[stack.depth]; }

void gl_ctx_set_capability(uint32_t cap, int on) {
  int32_t v = on ? 1 : 0;
  switch (cap) {
    case gl::CULL_FACE:
      gl_context.cull_face = v;
      break;
    case gl::FOG:
      gl_context.fog = v;
      break;
    case gl::DEPTH_TEST:
      gl_context.depth_test = v;
      break;
    case gl::ALPHA_TEST:
      gl_context.alpha_test = v;
      break;
    case gl::BLEND:
      gl_context.blend = v;
      break;
    case gl::SCISSOR_TEST:
      gl_context.scissor_test = v;
      break;
    case gl::TEXTURE_2D:
      gl_context.texture_2d = v;
      break;
    default:
      break;
  }
}

void gl_ctx_client_state(uint32_t array, int on) {
  uint8_t v = on != 0 ? 1 : 0;
  switch (array) {
    case gl::VERTEX_ARRAY:
      gl_context.vertex_array.enabled = v;
      break;
    case gl::NORMAL_ARRAY:
      gl_context.normal_array.enabled = v;
      break;
    case gl::COLOR_ARRAY:
      gl_context.color_array.enabled = v;
      break;
    case gl::TEXTURE_COORD_ARRAY:
      gl_context.texcoord_array.enabled = v;
      break;
    default:
      break;
  }
}

// Leaves enabled alone, so a pointer can be set before or after its array is switched on.
static void set_pointer(GlClientArray& a, int32_t size, uint32_t type, int32_t stride, uint64_t pointer) {
  a.size = size;
  a.type = type;
  a.stride = stride;
  a.pointer = pointer;
}

void gl_ctx_vertex_pointer(int32_t size, uint32_t type, int32_t stride, uint64_t pointer) {
  set_pointer(gl_context.vertex_array, size, type, stride, pointer);
}
void gl_ctx_color_pointer(int32_t size, uint32_t type, int32_t stride, uint64_t pointer) {
  set_pointer(gl_context.color_array, size, type, stride, pointer);
}
void gl_ctx_texcoord_pointer(int32_t size, uint32_t type, int32_t stride, uint64_t pointer) {
  set_pointer(gl_context.texcoord_array, size, type, stride, pointer);
}
void gl_ctx_normal_pointer(uint32_t type, int32_t stride, uint64_t pointer) {
  set_pointer(gl_context.normal_array, 3, type, stride, pointer);
}

void gl_ctx_color(float r, float g, float b, float a) {
  gl_context.color[0] = r;
  gl_context.color[1] = g;
  gl_context.color[2] = b;
  gl_context.color[3] = a;
}

void gl_ctx_matrix_mode(uint32_t mode) { gl_context.matrix_mode = mode; }

void gl_ctx_load_identity() { std::memcpy(gl_ctx_top(gl_ctx_current_stack()), kIdentity, sizeof kIdentity); }

void gl_ctx_load_matrix(const float m[16]) { std::memcpy(gl_ctx_top(gl_ctx_current_stack()), m, 16 * sizeof(float)); }

// Multiplies the top entry by a translation on its right, which changes only the fourth column.
// With m[0] = 2, m[12] = 1 and a move of (5, 0, 0), m[12] becomes 2 * 5 + 1 = 11. The terms are
// added in a fixed order, since float sums can differ in the last bits when regrouped.
void gl_ctx_translate(float x, float y, float z) {
  float* m = gl_ctx_top(gl_ctx_current_stack());
  for (int r = 0; r < 4; ++r) {
    float v = m[0 + r] * x;
    v = v + m[4 + r] * y;
    v = v + m[8 + r] * z;
    m[12 + r] = v + m[12 + r];
  }
}

void gl_ctx_push_matrix() {
  GlMatrixStack& s = gl_ctx_current_stack();
  // The last push that takes effect goes from depth 30 to 31, the highest index. A push at 31 is
  // dropped silently, yet a later pop still counts, so pairs nested deeper than that no longer
  // match.
  if (s.depth <= kGlMatrixStackDepth - 2) {
    std::memcpy(s.entry[s.depth + 1], s.entry[s.depth], sizeof s.entry[0]);
    s.depth += 1;
  }
}

void gl_ctx_pop_matrix() {
  GlMatrixStack& s = gl_ctx_current_stack();
  // Entry 0 always remains. The popped entry keeps its contents until the next push overwrites it.
  if (s.depth > 0) s.depth -= 1;
}

void gl_ctx_viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  gl_context.viewport[0] = x;
  gl_context.viewport[1] = y;
  gl_context.viewport[2] = w;
  gl_context.viewport[3] = h;
}

void gl_ctx_scissor(int32_t x, int32_t y, int32_t w, int32_t h) {
  gl_context.scissor[0] = x;
  gl_context.scissor[1] = y;
  gl_context.scissor[2] = w;
  gl_context.scissor[3] = h;
}

void gl_ctx_clear_color(float r, float g, float b, float a) {
  gl_context.clear_color[0] = r;
  gl_context.clear_color[1] = g;
  gl_context.clear_color[2] = b;
  gl_context.clear_color[3] = a;
}

void gl_ctx_clear(uint32_t mask) {
  bool color = (mask & gl::COLOR_BUFFER_BIT) != 0;
  bool depth = (mask & gl::DEPTH_BUFFER_BIT) != 0;
  if (!color && !depth) return;
  // Remembers where the six vertices begin, both for the draw's first index and for taking them
  // back if nothing is drawn.
  size_t n = gl_frame.vertices.size();
  // Two triangles sharing the diagonal from (-1, -1) to (1, 1) cover the whole square. The matrix
  // stacks play no part.
  static constexpr float kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : kCorners) {
    FrameVertex v{};
    v.pos[0] = c[0];
    v.pos[1] = c[1];
    v.pos[2] = 1.0f;
    v.pos[3] = 1.0f;
    // The colour is copied now, so a later gl_ctx_clear_color does not alter a clear already
    // recorded.
    std::memcpy(v.col, gl_context.clear_color, sizeof v.col);
    gl_frame_push_vertex(v);
  }
  UniformRecord u{};
  u.alpha_func = 7;
  uint32_t uniform = gl_frame_push_uniform(u);

  DrawRecord d{};
  d.blend = 0;
  d.topology = kTopologyTriangles;
  d.depth_compare = 7;
  // A depth-only clear leaves colour unwritten, and a colour-only clear leaves depth unwritten.
  d.depth_write = depth ? 1 : 0;
  d.color_write = color ? 1 : 0;
  d.texture = -1;
  d.uniform = uniform;
  d.first = static_cast<uint32_t>(n);
  d.count = 6;
  GlRect r = gl_clip_rect(false);
  if (r.w > 0 && r.h > 0) {
    d.clip_x = r.x;
    d.clip_y = r.y;
    d.clip_w = r.w;
    d.clip_h = r.h;
    gl_frame_push_draw(d);
  } else {
    // An empty clip area gives no draw, so the vertex list returns to its former length: with 12
    // vertices before, it grows to 18 and is cut back to 12.
    gl_frame_truncate_vertices(n);
  }
}

void gl_ctx_line_width(float) {}

void gl_ctx_blend_func(uint32_t src, uint32_t dst) {
  gl_context.blend_src = src;
  gl_context.blend_dst = dst;
}

void gl_ctx_alpha_func(uint32_t func, float ref) {
  gl_context.alpha_func = func;
  // NaN compares false both ways and is stored as 0.
  gl_context.alpha_ref = ref > 1.0f ? 1.0f : (ref >= 0.0f ? ref : 0.0f);
}

void gl_ctx_depth_func(uint32_t func) { gl_context.depth_func = func; }
void gl_ctx_depth_mask(uint32_t flag) { gl_context.depth_mask = flag != 0 ? 1 : 0; }

// Float to int truncating toward zero, saturating, NaN to 0 (the game's processor).
static int32_t trunc_to_int(float v) {
  // Only NaN differs from itself.
  if (!(v == v)) return 0;
  // The bound is 2^31, as a float cannot hold INT32_MAX exactly. Casting a value outside the
  // int32_t range would be undefined behaviour, so both ends are caught first.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void gl_ctx_fogf(uint32_t pname, float value) {
  switch (pname) {
    case gl::FOG_DENSITY:
      gl_context.fog_density = value;
      break;
    case gl::FOG_START:
      gl_context.fog_start = value;
      break;
    case gl::FOG_END:
      gl_context.fog_end = value;
      break;
    case gl::FOG_MODE:
      gl_context.fog_mode = trunc_to_int(value);
      break;
    default:
      break;
  }
}

void gl_ctx_fogfv(uint32_t pname, const float* params) {
  if (params == nullptr) return;
  if (pname == gl::FOG_COLOR) {
    std::memcpy(gl_context.fog_color, params, 4 * sizeof(float));
    return;
  }
  // Scalar names read just the first float, so the caller may pass a single value; only the fog
  // colour needs four.
  gl_ctx_fogf(pname, params[0]);
}

void gl_ctx_tex_envi(uint32_t target, uint32_t pname, int32_t value) {
  if (target == gl::TEXTURE_ENV && pname == gl::TEXTURE_ENV_MODE)
    gl_context.tex_env_mode = static_cast<uint32_t>(value);
}

void gl_ctx_tex_envfv(uint32_t target, uint32_t pname, const float* params) {
  if (target != gl::TEXTURE_ENV || params == nullptr) return;
  if (pname == gl::TEXTURE_ENV_COLOR)
    std::memcpy(gl_context.tex_env_color, params, 4 * sizeof(float));
  else if (pname == gl::TEXTURE_ENV_MODE)
    gl_context.tex_env_mode = static_cast<uint32_t>(trunc_to_int(params[0]));
}

void gl_ctx_gen_textures(int32_t n, uint32_t* names_out) {
  if (names_out == nullptr) return;
  for (int32_t i = 0; i < n; ++i) {
    // Skips names that already have a table entry, such as one bound without being generated.
    // Advancing the counter for each name keeps those within one call distinct, though no entry is
    // made for them. A zero or negative n writes nothing.
    uint32_t name = gl_next_texture_name;
    while (texture_find(name) != nullptr) ++name;
    names_out[i] = name;
    gl_next_texture_name = name + 1;
  }
}

void gl_ctx_delete_textures(int32_t n, const uint32_t* names) {
  if (names == nullptr) return;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t name = names[i];
    if (name == 0) continue;
    texture_delete(name);
    // Compared whether or not the table had an entry, so a bound name is unbound in both cases.
    if (name == gl_context.bound_texture) gl_context.bound_texture = 0;
  }
}

// A generated name counts as a texture only once it has a table entry. Name 0 is refused even
// though binding it creates one.
bool gl_ctx_is_texture(uint32_t name) { return name != 0 && texture_find(name) != nullptr; }

void gl_ctx_bind_texture(uint32_t, uint32_t name) {
  gl_context.bound_texture = name;
  texture_record_for(name);
}

// The three stacks lie together, so that the fields around them are two
// plain copies.
static_assert(offsetof(GlContext, projection) == offsetof(GlContext, modelview) + sizeof(GlMatrixStack));
static_assert(offsetof(GlContext, texture) == offsetof(GlContext, projection) + sizeof(GlMatrixStack));

void gl_ctx_install_initial() {
  // head ends where the first stack begins and tail starts just past the last one, so the copies
  // skip all the matrix entries. Leaving old entries above 0 does no harm, because a push writes
  // an entry before it becomes the top. The name counter and texture table are not touched.
  constexpr size_t head = offsetof(GlContext, modelview);
  constexpr size_t tail = offsetof(GlContext, texture) + sizeof(GlMatrixStack);
  auto* to = reinterpret_cast<unsigned char*>(&gl_context);
  const auto* from = reinterpret_cast<const unsigned char*>(&g_initial);
  std::memcpy(to, from, head);
  std::memcpy(to + tail, from + tail, sizeof(GlContext) - tail);
  for (GlMatrixStack* s : {&gl_context.modelview, &gl_context.projection, &gl_context.texture}) {
    std::memcpy(s->entry[0], kIdentity, sizeof kIdentity);
    s->depth = 0;
  }
}

void gl_ctx_reset_for_tests() {
  gl_context = g_initial;
  gl_next_texture_name = 1;
  texture_table_clear();
}
