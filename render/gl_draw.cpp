/*
 * Turns each draw call into vertices transformed on the CPU, expanded to plain point, line or
 * triangle lists, with a draw record that refers to them. The array and element entry points both
 * lead to gl_draw, which reads the current state from gl_context, runs VertexStage over the client
 * arrays, assembles primitives, fills in the fragment state and clip rectangle, and hands the
 * record to the frame lists or the map path. The scratch vectors, the picture shift, the last
 * mapping and the temporarily changed viewport are shared globals, so one draw must finish before
 * the next starts.
 */
#include "render/gl_draw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "render/frame_lists.h"
#include "render/gl_enums.h"
#include "render/layout.h"
#include "render/map_layers.h"
#include "render/presentation.h"
#include "render/texture_table.h"

// Overwritten by each draw that gets past the early exits of gl_draw, including one that is later
// dropped for an empty clip.
GlDrawMapping gl_last_mapping{};
bool gl_frame_traced = false;

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The picture shift in force while the clip rectangle of a draw is computed.
int32_t g_picture_shift = 0;

// The draw's vertices and their extra entries before primitive assembly
// (reused between draws).
std::vector<FrameVertex> g_temp;
// A resize keeps old entries, so they hold the previous draw's values until VertexStage::build
// writes over them.
std::vector<FrameVertexExtra> g_temp_extras;

// out = a x b, column-major: element (row r, column c) is at c * 4 + r. out must not overlap a or
// b, because it is written while both are still being read.
void mat_mul(const float* a, const float* b, float* out) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      // The products are summed strictly in column order; float addition is not associative, so
      // regrouping them can change the last bits of a position.
      float v = a[0 * 4 + r] * b[c * 4 + 0];
      v = v + a[1 * 4 + r] * b[c * 4 + 1];
      v = v + a[2 * 4 + r] * b[c * 4 + 2];
      v = v + a[3 * 4 + r] * b[c * 4 + 3];
      out[c * 4 + r] = v;
    }
}

// Row r of a column-major matrix times p: r = 3 uses m[3], m[7], m[11] and m[15].
inline float row_dot(const float* m, int r, const float p[4]) {
  float v = m[0 + r] * p[0];
  v = v + m[4 + r] * p[1];
  v = v + m[8 + r] * p[2];
  v = v + m[12 + r] * p[3];
  return v;
}

// GL compare function - 0x200; a value that is no compare function reads as
// "always" so that it never reaches the GPU as an invalid compare code.
uint8_t compare_code(uint32_t func) {
  // The subtraction is unsigned, so values below 0x200 wrap to huge numbers and one comparison
  // rejects both sides: 0x203 gives 3, 0x1FF gives 0xFFFFFFFF and so 7.
  uint32_t code = func - 0x200;
  return code <= 7 ? static_cast<uint8_t>(code) : 7;
}

uint32_t env_code(uint32_t mode) {
  switch (mode) {
    case gl::REPLACE:
      return kEnvReplace;
    case gl::DECAL:
      return kEnvDecal;
    case gl::BLEND:
      return kEnvBlend;
    case gl::ADD:
      return kEnvAdd;
    default:
      // Modulate itself arrives here, as does any mode not listed.
      return kEnvModulate;
  }
}

// in: the draw's vertices before assembly.
void trace_draw(uint32_t mode, int32_t count, const DrawRecord& d, size_t base, const FrameVertex* in) {
  const GlContext& c = gl_context;
  uint32_t tw = 0, th = 0, tf = 0;
  // -1 means texturing was off; a texture name without a record is logged with size 0x0.
  if (d.texture != -1)
    if (const TextureRecord* r = texture_find(static_cast<uint32_t>(d.texture))) {
      tw = static_cast<uint32_t>(r->width);
      th = static_cast<uint32_t>(r->height);
      tf = r->format;
    }
  // Needs at least one assembled vertex at base, which gl_draw ensures by returning earlier when
  // nothing was appended.
  const FrameVertex& v = gl_frame.vertices[base];
  // The record is not pushed yet, so the number printed is the count of draws ahead of it.
  gl_log(
      "draw %zu: mode %u n %d tex %d(%ux%u fmt %#x) env %#x envc %.3f %.3f %.3f %.3f blend %d "
      "%#x/%#x depth %d/%d sc %d,%d %dx%d v0 pos %.3f %.3f %.3f %.3f uv %.3f %.3f col %.2f %.2f "
      "%.2f %.2f\n",
      gl_frame.draws.size(), mode, count, d.texture, tw, th, tf, c.tex_env_mode, c.tex_env_color[0], c.tex_env_color[1],
      c.tex_env_color[2], c.tex_env_color[3], d.blend, d.blend_src, d.blend_dst, d.depth_compare, d.depth_write,
      d.clip_x, d.clip_y, d.clip_w, d.clip_h, v.pos[0], v.pos[1], v.pos[2], v.pos[3], v.uv[0], v.uv[1], v.col[0],
      v.col[1], v.col[2], v.col[3]);
  // At most 24 input vertices are considered; the loop starts at 1 because the line above already
  // shows the first assembled vertex.
  int32_t n = count < 24 ? count : 24;
  for (int32_t i = 1; i < n; ++i) {
    const FrameVertex& t = in[i];
    gl_log("    in%d pos %.3f %.3f %.3f %.3f uv %.3f %.3f col %.2f %.2f %.2f %.2f\n", i, t.pos[0], t.pos[1], t.pos[2],
           t.pos[3], t.uv[0], t.uv[1], t.col[0], t.col[1], t.col[2], t.col[3]);
  }
}

}  // namespace

namespace {

// Client arrays and index data hold host addresses (any alignment).
template <typename T>
inline T read_at(uint64_t address) {
  T value;
  // A copy rather than a dereference, since a misaligned typed load is undefined behaviour.
  std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
  return value;
}

template <typename T, typename F>
inline void read_components(uint64_t at, int n, float out[4], F convert) {
  // Every component passes through float, so a 32-bit integer above 2^24 is rounded before convert
  // sees it.
  for (int k = 0; k < n; ++k) out[k] = convert(static_cast<float>(read_at<T>(at + sizeof(T) * k)));
}

// One client array read per element, its stride and form fixed once per
// draw; float arrays are read in place, other types through gl_fetch_attrib.
struct AttribReader {
  // Held by reference: the reader must not outlive the array description, nor may that change
  // during the draw.
  const GlClientArray& a;
  const bool normalise;
  // Stays 0 for a size of zero or less; read then goes to gl_fetch_attrib, which leaves the
  // caller's defaults untouched.
  int n = 0;
  uint64_t stride = 0;
  bool floats = false;
  AttribReader(const GlClientArray& array, bool norm) : a(array), normalise(norm) {
    if (a.size <= 0) return;
    n = a.size < 4 ? a.size : 4;
    // A signed stride is sign-extended before becoming unsigned, so the modulo 2^64 address sum
    // also walks backwards: stride -16 at element 2 lands 32 bytes before the pointer. Stride 0
    // means tightly packed, using the full size rather than the clamped n. gl_fetch_attrib repeats
    // this rule and the two must agree.
    stride = a.stride != 0 ? static_cast<uint64_t>(static_cast<int64_t>(a.stride))
                           : static_cast<uint64_t>(a.size) * gl::type_bytes(a.type);
    floats = a.type == gl::FLOAT;
  }
  inline void read(uint32_t element, float out[4]) const {
    if (!floats) {
      gl_fetch_attrib(a, element, out, normalise);
      return;
    }
    const uint64_t at = a.pointer + static_cast<uint64_t>(element) * stride;
    // Fixed-size copies, so that none becomes a call.
    switch (n) {
      case 4:
        std::memcpy(out, reinterpret_cast<const void*>(at), 4 * sizeof(float));
        break;
      case 3:
        std::memcpy(out, reinterpret_cast<const void*>(at), 3 * sizeof(float));
        break;
      case 2:
        std::memcpy(out, reinterpret_cast<const void*>(at), 2 * sizeof(float));
        break;
      case 1:
        std::memcpy(out, reinterpret_cast<const void*>(at), sizeof(float));
        break;
      default:
        break;
    }
  }
};

// Everything the vertex stage of one draw reads, fixed before its loop.
struct VertexStage {
  const float* C;   // P x MV
  const float* MV;  // for the fog distance
  const float* T;   // texture matrix, when not the identity
  // Scale and offset that place the viewport within the whole drawable, in normalised device
  // coordinates.
  float sx, ox, sy, oy;
  GlTextScale text;
  AttribReader positions, colors, coords;
  bool has_colors, has_coords, tex_matrix, fog;
  float color[4];  // the current colour
  int32_t fog_mode;
  float fog_density, fog_start, fog_end;

  // x: the vertex's extra entry, written only when the draw is fogged.
  inline void build(uint32_t e, FrameVertex& v, FrameVertexExtra* x) const {
    // Components the array does not supply keep these defaults, so a 2D position gets z = 0 and w
    // = 1.
    float p[4] = {0, 0, 0, 1};
    positions.read(e, p);
    if (text.on) {
      // Scales about the anchor, which itself stays put: anchor 100, scale 2 moves 110 to 120.
      // This happens before the matrix, so the fog distance uses the scaled position too.
      p[0] = (p[0] - text.anchor_x) * text.scale_x + text.anchor_x;
      p[1] = (p[1] - text.anchor_y) * text.scale_y + text.anchor_y;
    }
    float clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = row_dot(C, r, p);
    // The offset is multiplied by w so that it survives the perspective divide: (x * sx + w * ox)
    // / w = (x / w) * sx + ox.
    v.pos[0] = clip[0] * sx + clip[3] * ox;
    v.pos[1] = clip[1] * sy + clip[3] * oy;
    // Moves depth from GL's -w..w to 0..w: z = -w becomes 0 and z = w stays w.
    v.pos[2] = (clip[2] + clip[3]) / 2.0f;
    v.pos[3] = clip[3];
    if (has_colors) {
      // A three-component colour array leaves alpha at 1.
      float col[4] = {0, 0, 0, 1};
      colors.read(e, col);
      std::memcpy(v.col, col, sizeof col);
    } else {
      std::memcpy(v.col, color, sizeof v.col);
    }
    if (has_coords) {
      float q[4] = {0, 0, 0, 1};
      coords.read(e, q);
      if (tex_matrix) {
        float w = row_dot(T, 3, q);
        // A zero w would turn the coordinates into infinities or NaN, so the division is by 1
        // instead.
        if (w == 0.0f) w = 1.0f;
        v.uv[0] = row_dot(T, 0, q) / w;
        v.uv[1] = row_dot(T, 1, q) / w;
      } else {
        v.uv[0] = q[0];
        v.uv[1] = q[1];
      }
    } else {
      v.uv[0] = v.uv[1] = 0.0f;
    }
    // x must be non-null whenever fog is set; build_all passes null only without fog.
    if (fog) {
      x->fog = fog_factor(p);
      // Cleared explicitly, because a scratch entry may still hold an earlier draw's values.
      x->mc[0] = x->mc[1] = x->mc[2] = x->mc[3] = 0.0f;
    }
  }

  // Uses the absolute eye-space z, from row 2 of MV, as the distance. Linear fog from 10 to 50 at
  // distance 20 gives 30 / 40 = 0.75. When start equals end, nearer points divide to +infinity and
  // clamp to 1, farther ones to -infinity and clamp to 0.
  float fog_factor(const float p[4]) const {
    const float d = std::fabs(row_dot(MV, 2, p));
    float f;
    if (fog_mode == static_cast<int32_t>(gl::EXP))
      f = std::exp(-(fog_density * d));
    else if (fog_mode == static_cast<int32_t>(gl::LINEAR))
      f = (fog_end - d) / (fog_end - fog_start);
    else {
      // Squared exponential, used for every mode other than EXP and LINEAR: density 0.1 at
      // distance 10 gives exp(-1), about 0.37.
      const float e2 = fog_density * d;
      f = std::exp(-(e2 * e2));
    }
    // fmin/fmax also turn a NaN (fog start = end) into 1.
    return std::fmax(0.0f, std::fmin(1.0f, f));
  }

  // Vertices 0 .. count - 1 of the draw into out (their fog into extras
  // when fogged), element i read from index[i] (or first + i without
  // indices).
  template <typename Index>
  void build_all(FrameVertex* out, FrameVertexExtra* extras, int32_t count, const Index* index, int32_t first) const {
    if (index != nullptr)
      for (int32_t i = 0; i < count; ++i) build(index[i], out[i], fog ? extras + i : nullptr);
    else
      for (int32_t i = 0; i < count; ++i)
        build(static_cast<uint32_t>(first) + static_cast<uint32_t>(i), out[i], fog ? extras + i : nullptr);
  }
};

}  // namespace

void gl_fetch_attrib(const GlClientArray& a, uint32_t element, float out[4], bool normalise) {
  // Leaves out entirely as the caller set it.
  if (a.size <= 0) return;
  const int n = a.size < 4 ? a.size : 4;
  const uint64_t stride = a.stride != 0 ? static_cast<uint64_t>(static_cast<int64_t>(a.stride))
                                        : static_cast<uint64_t>(a.size) * gl::type_bytes(a.type);
  const uint64_t at = a.pointer + static_cast<uint64_t>(element) * stride;
  auto same = [](float v) { return v; };
  switch (a.type) {
    case gl::FLOAT:
      for (int k = 0; k < n; ++k) out[k] = read_at<float>(at + 4 * k);
      break;
    case gl::UNSIGNED_BYTE:
      if (normalise)
        read_components<uint8_t>(at, n, out, [](float v) { return v / 255.0f; });
      else
        read_components<uint8_t>(at, n, out, same);
      break;
    case gl::BYTE:
      // The signed range is lopsided: -128 / 127 is about -1.008, so the result is clamped to -1.
      // SHORT does the same for -32768.
      if (normalise)
        read_components<int8_t>(at, n, out, [](float v) { return std::fmax(-1.0f, v / 127.0f); });
      else
        read_components<int8_t>(at, n, out, same);
      break;
    case gl::SHORT:
      if (normalise)
        read_components<int16_t>(at, n, out, [](float v) { return std::fmax(-1.0f, v / 32767.0f); });
      else
        read_components<int16_t>(at, n, out, same);
      break;
    case gl::UNSIGNED_SHORT:
      if (normalise)
        read_components<uint16_t>(at, n, out, [](float v) { return v / 65535.0f; });
      else
        read_components<uint16_t>(at, n, out, same);
      break;
    case gl::FIXED:
      // 16.16 fixed point is scaled whether or not normalise is set: 98304 becomes 1.5.
      read_components<int32_t>(at, n, out, [](float v) { return v / 65536.0f; });
      break;
    default:
      // An unknown type overwrites the caller's defaults with zeros for the components the array
      // claims to have.
      for (int k = 0; k < n; ++k) out[k] = 0.0f;
      break;
  }
}

// Intersects drawable, viewport and scissor in GL's bottom-left coordinates, then flips to
// top-left and scales to the frame target when a game draw needs it.
GlRect gl_clip_rect(bool use_viewport) {
  const GlContext& c = gl_context;
  const int32_t DW = gpu_presentation.drawable_w, DH = gpu_presentation.drawable_h;
  const bool game = !gl_drawing_overlay();
  int64_t x0 = 0, y0 = 0, x1 = DW, y1 = DH;
  if (use_viewport) {
    // 64-bit, so that origin plus size cannot overflow for extreme viewport or scissor values.
    int64_t vx = c.viewport[0], vy = c.viewport[1], vw = c.viewport[2], vh = c.viewport[3];
    x0 = vx > 0 ? vx : 0;
    y0 = vy > 0 ? vy : 0;
    x1 = vx + vw < DW ? vx + vw : DW;
    y1 = vy + vh < DH ? vy + vh : DH;
  }
  if (c.scissor_test) {
    int64_t sx = c.scissor[0], sy = c.scissor[1], sw = c.scissor[2], sh = c.scissor[3];
    if (game && gl_layout_pixel_scaling() && DW > 0 && DH > 0) {
      // Remaps a scissor from the fractional fit of a 640x384 picture to the centred whole-number
      // scale k. For a 1600x960 drawable, fit is 2.5, k is 2 and E is 0.8: x = 250 becomes 250 *
      // 0.8 + 160 = 360, and a width of 500 becomes 400. Below k = 2 the scissor is left alone.
      int64_t kx = DW / 640, ky = DH / 384;
      int64_t k = kx < ky ? kx : ky;
      if (k >= 2) {
        double fit = std::fmin(DW / 640.0, DH / 384.0);
        double E = static_cast<double>(k) / fit;
        sx = std::lround((sx - (DW - 640 * fit) / 2) * E + (DW - 640.0 * k) / 2);
        sy = std::lround((sy - (DH - 384 * fit) / 2) * E + (DH - 384.0 * k) / 2);
        sw = std::lround(sw * E);
        sh = std::lround(sh * E);
      }
    }
    // Still bottom-left origin here, so a positive shift moves the scissor down the screen. It is
    // zero except while gl_draw computes its clip.
    sy -= g_picture_shift;
    if (sx > x0) x0 = sx;
    if (sy > y0) y0 = sy;
    if (sx + sw < x1) x1 = sx + sw;
    if (sy + sh < y1) y1 = sy + sh;
  }
  // Rectangles that do not meet collapse to zero size instead of a negative one, which gl_draw
  // treats as an empty clip.
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  // Flip to top-left: with DH = 480, rows 100 to 300 become y = 180, h = 200.
  int64_t x = x0, y = DH - y1, w = x1 - x0, h = y1 - y0;
  const int32_t TW = gpu_presentation.target_w, TH = gpu_presentation.target_h;
  if (game && (TW != DW || TH != DH) && DW > 0 && DH > 0) {
    // x TW / DW in that order: the product is exact, so only the division rounds.
    auto scale = [](int64_t v, int32_t to, int32_t from) { return std::lround(static_cast<double>(v) * to / from); };
    // Edges are scaled, not sizes, so rectangles that touch still touch after rounding. At half
    // scale, 3..6 becomes 2..3 and a neighbour starting at 6 starts at 3.
    int64_t xp = scale(x, TW, DW), yp = scale(y, TH, DH);
    int64_t right = scale(x + w, TW, DW), bottom = scale(y + h, TH, DH);
    x = xp < TW ? xp : TW;
    y = yp < TH ? yp : TH;
    w = (right < TW ? right : TW) - x;
    h = (bottom < TH ? bottom : TH) - y;
  }
  return GlRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

void gl_ctx_draw_arrays(uint32_t mode, int32_t first, int32_t count) {
  gl_draw(mode, count, nullptr, nullptr, nullptr, first);
}

void gl_ctx_draw_elements(uint32_t mode, int32_t count, uint32_t type, uint64_t indices) {
  // A null index pointer would look to gl_draw like a draw without indices and produce elements 0
  // .. count - 1, so it is stopped here.
  if (indices == 0) return;
  // The type decides which of the three index pointers is non-null; any other type draws nothing.
  switch (type) {
    case gl::UNSIGNED_BYTE:
      gl_draw(mode, count, nullptr, nullptr, reinterpret_cast<const uint8_t*>(indices), 0);
      break;
    case gl::UNSIGNED_SHORT:
      gl_draw(mode, count, nullptr, reinterpret_cast<const uint16_t*>(indices), nullptr, 0);
      break;
    case gl::UNSIGNED_INT:
      gl_draw(mode, count, reinterpret_cast<const uint32_t*>(indices), nullptr, nullptr, 0);
      break;
    default:
      break;
  }
}

void gl_draw(uint32_t mode, int32_t count, const uint32_t* idx32, const uint16_t* idx16, const uint8_t* idx8,
             int32_t first) {
  GlContext& c = gl_context;
  // 1. Nothing to draw.
  if (count <= 0 || !c.vertex_array.enabled || c.vertex_array.pointer == 0) return;
  const bool game = !gl_drawing_overlay();
  if (game && gl_skip_game_draws()) return;

  // 2. The layout may move the viewport; it is restored on return.
  int32_t saved_viewport[4];
  std::memcpy(saved_viewport, c.viewport, sizeof saved_viewport);
  const GlDrawLayout layout = gl_layout_adjust_view(c.viewport, game);
  // The destructor puts the viewport back on every return path. It runs after the final hand-over,
  // so gl_map_draw and gl_frame_push_draw still see the adjusted viewport.
  struct Restore {
    int32_t* vp;
    const int32_t* saved;
    ~Restore() { std::memcpy(vp, saved, 4 * sizeof(int32_t)); }
  } restore{c.viewport, saved_viewport};

  // 3. Transform and viewport mapping.
  const float* P = c.projection.entry[c.projection.depth];
  const float* MV = c.modelview.entry[c.modelview.depth];
  const float* T = c.texture.entry[c.texture.depth];
  float C[16];
  mat_mul(P, MV, C);
  const float DW = static_cast<float>(gpu_presentation.drawable_w);
  const float DH = static_cast<float>(gpu_presentation.drawable_h);
  const float vx = static_cast<float>(c.viewport[0]), vy = static_cast<float>(c.viewport[1]);
  const float vw = static_cast<float>(c.viewport[2]), vh = static_cast<float>(c.viewport[3]);
  // Example: DW = 800, vx = 200, vw = 400 give sx = 0.5 and ox = 0, so the right edge at 1 maps to
  // 0.5, which is pixel 600 = vx + vw.
  const float sx = vw / DW, ox = (2.0f * vx + vw) / DW - 1.0f;
  const float sy = vh / DH, oy = (2.0f * vy + vh) / DH - 1.0f;
  // Column-major: C[12] and C[13] are the translation terms of rows 0 and 1.
  gl_last_mapping = GlDrawMapping{C[0], C[12], C[5], C[13], sx, ox, sy, oy};
  // A bytewise test: a -0.0 entry counts as a difference and merely selects the matrix path.
  const bool tex_matrix = std::memcmp(T, kIdentity, sizeof kIdentity) != 0;

  // 4. Text scaling anchor.
  const GlTextScale text = gl_layout_text_scale(mode, count, idx32, idx16, idx8, first);

  // 5. Vertices. Points, lines and triangles keep them in order: those are
  // built in place at the end of the frame list (the surplus of an
  // incomplete primitive cut after the trace), the other modes in a
  // temporary array that the assembly reads.
  VertexStage stage{C,
                    MV,
                    T,
                    sx,
                    ox,
                    sy,
                    oy,
                    text,
                    AttribReader(c.vertex_array, false),
                    AttribReader(c.color_array, true),
                    AttribReader(c.texcoord_array, false),
                    c.color_array.enabled && c.color_array.pointer != 0,
                    c.texcoord_array.enabled && c.texcoord_array.pointer != 0,
                    tex_matrix,
                    c.fog != 0,
                    {c.color[0], c.color[1], c.color[2], c.color[3]},
                    c.fog_mode,
                    c.fog_density,
                    c.fog_start,
                    c.fog_end};
  FrameVertexList& out = gl_frame.vertices;
  FrameExtraList& out_extras = gl_frame.extras;
  const size_t base = out.size();
  const size_t extra_base = out_extras.size();
  const size_t n = static_cast<size_t>(count);
  const bool in_order = mode == gl::POINTS || mode == gl::LINES || mode == gl::TRIANGLES;
  FrameVertex* t;
  // Non-null from here on means that the draw is fogged and has extra entries.
  FrameVertexExtra* tx = nullptr;
  if (in_order) {
    out.resize(base + n);
    // Taken after the resize, which may move the storage. For in-order modes t points into the
    // frame list itself, so the list must not grow before the last read of t.
    t = out.data() + base;
    if (stage.fog) {
      out_extras.resize(extra_base + n);
      tx = out_extras.data() + extra_base;
    }
  } else {
    g_temp.resize(n);
    t = g_temp.data();
    if (stage.fog) {
      g_temp_extras.resize(n);
      tx = g_temp_extras.data();
    }
  }
  if (idx32 != nullptr)
    stage.build_all(t, tx, count, idx32, 0);
  else if (idx16 != nullptr)
    stage.build_all(t, tx, count, idx16, 0);
  else if (idx8 != nullptr)
    stage.build_all(t, tx, count, idx8, 0);
  else
    stage.build_all(t, tx, count, static_cast<const uint8_t*>(nullptr), first);

  // 8. The draw record (its fields are fixed before the map classification
  // reads it; first and count follow the assembly).
  DrawRecord d{};
  d.blend = c.blend ? 1 : 0;
  switch (mode) {
    case gl::POINTS:
      d.topology = kTopologyPoints;
      break;
    case gl::LINES:
    case gl::LINE_LOOP:
    case gl::LINE_STRIP:
      d.topology = kTopologyLines;
      break;
    default:
      d.topology = kTopologyTriangles;
      break;
  }
  // With the depth test off the draw passes always and writes no depth, as GL specifies, whatever
  // the depth mask says.
  d.depth_compare = c.depth_test ? compare_code(c.depth_func) : 7;
  d.depth_write = c.depth_test ? c.depth_mask : 0;
  d.color_write = 1;
  d.blend_src = c.blend ? static_cast<uint16_t>(c.blend_src) : 0;
  d.blend_dst = c.blend ? static_cast<uint16_t>(c.blend_dst) : 0;
  // The bound name is recorded even when it has no usable texture; u.tex_on below carries that
  // distinction.
  d.texture = c.texture_2d ? static_cast<int32_t>(c.bound_texture) : -1;
  if (tx != nullptr) {
    d.extras = 1;
    d.extra_first = static_cast<uint32_t>(extra_base);
  }

  // 6. Map-seam classification (a triangle list: built in place, so that
  // the extra entries it may append are the draw's).
  const bool map_draw = gl_map_classify(t, count, mode, d);
  // Returns both lists to their length before this draw, including extras appended since. In-order
  // pointers into them are dead afterwards.
  const auto truncate = [&] {
    out.resize(base);
    gl_frame_truncate_extras(extra_base);
  };

  // 7. Primitive assembly.
  size_t appended = 0;
  // Output vertex counts, which must match the put calls below exactly because those write through
  // a raw pointer. Five LINES vertices give 4, seven TRIANGLES vertices give 6, and a five-vertex
  // triangle strip or fan gives 9. An unknown mode gives 0 and is dropped.
  switch (mode) {
    case gl::POINTS:
      appended = n;
      break;
    case gl::LINES:
      appended = n / 2 * 2;
      break;
    case gl::LINE_LOOP:
    case gl::LINE_STRIP:
      // Four vertices give 6 as a strip and 8 as a loop. A two-vertex loop gets no closing
      // segment, which would only repeat its single line.
      appended = n >= 2 ? 2 * (n - 1) + (mode == gl::LINE_LOOP && n >= 3 ? 2 : 0) : 0;
      break;
    case gl::TRIANGLES:
      appended = n / 3 * 3;
      break;
    case gl::TRIANGLE_STRIP:
    case gl::TRIANGLE_FAN:
      appended = n >= 3 ? 3 * (n - 2) : 0;
      break;
    default:
      break;
  }
  if (appended == 0) {
    // The other modes have added no vertices to the frame list yet.
    if (in_order) truncate();
    return;
  }
  if (!in_order) {
    out.resize(base + appended);
    FrameVertex* dst = out.data() + base;
    FrameVertexExtra* dst_extra = nullptr;
    if (tx != nullptr) {
      out_extras.resize(extra_base + appended);
      dst_extra = out_extras.data() + extra_base;
    }
    // Copies a vertex together with its extra entry, so both lists stay in step index by index.
    auto put = [&](int32_t i) {
      *dst++ = t[i];
      if (dst_extra != nullptr) *dst_extra++ = tx[i];
    };
    switch (mode) {
      case gl::LINE_LOOP:
      case gl::LINE_STRIP:
        for (int32_t i = 0; i + 1 < count; ++i) put(i), put(i + 1);
        if (mode == gl::LINE_LOOP && count >= 3) put(count - 1), put(0);
        break;
      case gl::TRIANGLE_STRIP:
        // Odd triangles swap their first two vertices to keep one winding: vertices 0 to 4 give
        // (0,1,2), (2,1,3), (2,3,4).
        for (int32_t i = 0; i + 2 < count; ++i) {
          if (i % 2 == 0)
            put(i), put(i + 1), put(i + 2);
          else
            put(i + 1), put(i), put(i + 2);
        }
        break;
      case gl::TRIANGLE_FAN:
        for (int32_t i = 1; i + 1 < count; ++i) put(0), put(i), put(i + 1);
        break;
      default:
        break;
    }
  }

  d.first = static_cast<uint32_t>(base);
  d.count = static_cast<uint32_t>(appended);

  // 9. Fragment state.
  UniformRecord u{};
  std::memcpy(u.env_color, c.tex_env_color, sizeof u.env_color);
  std::memcpy(u.fog_color, c.fog_color, sizeof u.fog_color);
  const TextureRecord* rec = nullptr;
  if (c.texture_2d) {
    rec = texture_find(c.bound_texture);
    // A record with no GPU texture is treated like no texture at all, so the flags below are not
    // taken from it.
    if (rec != nullptr && rec->gpu_texture == nullptr) rec = nullptr;
  }
  u.tex_on = rec != nullptr ? 1 : 0;
  u.env_mode = env_code(c.tex_env_mode);
  // 7 is the "always" code: with the alpha test off, nothing is rejected.
  u.alpha_func = c.alpha_test ? compare_code(c.alpha_func) : 7;
  u.alpha_ref = c.alpha_ref;
  // Follows the same state as stage.fog, so the flag is set only when extra entries were built.
  u.flags = c.fog ? kUniformFog : 0;
  if (rec != nullptr) {
    if (rec->format == gl::ALPHA) u.flags |= kUniformAlphaTexture;
    if (rec->format == gl::RGB || rec->format == gl::LUMINANCE) u.flags |= kUniformOpaqueTexture;
    // The texture size is filled in only for this filter and stays 0 otherwise; it is the GPU
    // size, not the record's width and height.
    if (gpu_presentation.filter == 1 && !rec->host_texture && rec->mag_filter != gl::NEAREST) {
      u.flags |= kUniformSharpBilinear;
      u.tex_w = static_cast<float>(rec->gpu_width);
      u.tex_h = static_cast<float>(rec->gpu_height);
    }
  }
  // u must be complete by now, as later changes to it would not reach the index stored here.
  d.uniform = gl_frame_uniform_index(u);

  // 10-11. Clip rectangle, with the layout's clip widening and picture shift.
  g_picture_shift = gl_layout_adjust_clip(c.viewport, layout);
  GlRect r = gl_clip_rect(true);
  g_picture_shift = 0;
  d.clip_x = r.x;
  d.clip_y = r.y;
  d.clip_w = r.w;
  d.clip_h = r.h;

  // 12. Draw trace.
  if (gl_frame_traced) trace_draw(mode, count, d, base, t);
  // The trace reads up to count in-order vertices straight from the list, so the cut has to follow
  // it: seven TRIANGLES vertices are traced, then the list shrinks to six.
  if (in_order) {
    out.resize(base + appended);
    if (d.extras != 0) out_extras.resize(extra_base + appended);
  }

  // 13. Record, or drop an empty clip.
  if (d.clip_w <= 0 || d.clip_h <= 0) {
    // The vertices are already in the frame list and would be left there without a draw that
    // refers to them.
    truncate();
    return;
  }
  // The record is final at this point. A map draw also passes its uniform values and the combined
  // matrix, and recording it is left to gl_map_draw.
  if (map_draw)
    gl_map_draw(d, u, C);
  else
    gl_frame_push_draw(d);
}
