// Map-cell ranges and map layers of the field's map sheets.
#include "render/map_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/presentation.h"
#include "render/texture_table.h"
#include "runtime/arith.h"
#include "runtime/log.h"

namespace {

constexpr int kLogFirst = 12;  // "maplayer:" lines of the first draws and merges of a run

std::vector<MapLayer> g_layers;
MapLayerCurrent g_current{};
uint32_t g_counter = 0;

// The draw in progress: its vertices taken out of the frame list, and their
// map pixels (reused between draws).
std::vector<FrameVertex> g_kept;
std::vector<double> g_u, g_v;

// TRX_MAPSEAM_LOG and the test switches, read once (-1: not yet).
int g_seam_log = -1;
int g_no_mapcell = -1;
int g_no_maplayer = -1;
std::unordered_set<uint32_t> g_mismatch_logged, g_classified_logged;
int g_layer_lines = 0, g_merge_lines = 0;

bool env_flag(int& cached, const char* name) {
  if (cached < 0) cached = std::getenv(name) != nullptr ? 1 : 0;
  return cached == 1;
}
bool seam_log() { return env_flag(g_seam_log, "TRX_MAPSEAM_LOG"); }

// Test-only: without test hooks the start-up has told that they are ignored.
bool no_mapcell() {
#if TRX_TEST_HOOKS
  return env_flag(g_no_mapcell, "TRX_NO_MAPCELL");
#else
  return false;
#endif
}
bool no_maplayer() {
#if TRX_TEST_HOOKS
  return env_flag(g_no_maplayer, "TRX_NO_MAPLAYER");
#else
  return false;
#endif
}

// True the first time for a name.
bool first_for(std::unordered_set<uint32_t>& seen, uint32_t name) { return seen.insert(name).second; }

// A tile coordinate of a sheet: within 0.001 texel of a texel centre next to
// a cell edge (0.5 or 31.5 in its 32-texel cell).
bool at_cell_inset(float t) {
  const double m = std::fmod(static_cast<double>(t) * 512.0, 32.0);
  return std::fabs(m - 0.5) <= 0.001 || std::fabs(m - 31.5) <= 0.001;
}

bool sheet_pattern(const TextureRecord& r, const FrameVertex* vs, int32_t count) {
  if (r.host_texture || r.width != 512 || r.height != 512 || r.format != gl::RGBA || r.wrap_s != gl::CLAMP_TO_EDGE ||
      r.wrap_t != gl::CLAMP_TO_EDGE || count % 6 != 0)
    return false;
  for (int32_t i = 0; i < count; ++i)
    if (!at_cell_inset(vs[i].uv[0]) || !at_cell_inset(vs[i].uv[1])) return false;
  return true;
}

// The inset coordinate pushed out to its cell's edge.
float snap_to_cell(float x) {
  const double t = static_cast<double>(x) * 512.0;
  const double m = std::fmod(t, 32.0);
  return static_cast<float>((m < 1.0 ? t - 0.5 : t + 0.5) / 512.0);
}

bool finite(double v) { return std::isfinite(v); }

// A record holding a draw's first 16 bytes (blend .. texture), the rest zero;
// it reads no extra entries (its vertices have fog 1 and no cell range).
DrawRecord head_of(const DrawRecord& d) {
  DrawRecord r{};
  std::memcpy(&r, &d, 16);
  r.extras = 0;
  r.map_cells = 0;
  return r;
}

// Takes a draw's vertices and extra entries, the last of their lists, out.
void drop_vertices(const DrawRecord& d) {
  gl_frame_truncate_vertices(d.first);
  if (d.extras != 0) gl_frame_truncate_extras(d.extra_first);
}

void set_blend(DrawRecord& r, bool on, uint32_t src, uint32_t dst) {
  r.blend = on ? 1 : 0;
  r.blend_src = on ? static_cast<uint16_t>(src) : 0;
  r.blend_dst = on ? static_cast<uint16_t>(dst) : 0;
}

// A draw of the map draw's tiles into the colour half of layer p, or into
// its mask half: the draw's first 16 bytes with the given blending, no
// depth, clipped to that half.
void record_into_layer(const MapLayerDraw& md, const MapLayer& p, bool mask_half, const UniformRecord& u, bool blend,
                       uint32_t src, uint32_t dst) {
  DrawRecord r = head_of(md.draw);
  set_blend(r, blend, src, dst);
  r.depth_compare = 7;
  r.depth_write = 0;
  r.uniform = gl_frame_uniform_index(u);
  r.first = static_cast<uint32_t>(gl_frame.vertices.size());
  r.count = md.n;
  gl_layer_draw_vertices(p.x0, p.y0, p.w, p.h, md, mask_half);
  r.clip_x = 0;
  r.clip_y = mask_half ? p.target_h : 0;
  r.clip_w = p.target_w;
  r.clip_h = p.target_h;
  r.target = p.id;
  r.target_w = p.target_w;
  r.target_h = 2 * p.target_h;
  gl_frame_push_draw(r);
}

// The layer draw: the map draw's tiles 1:1 into the colour half of layer p,
// premultiplied; blended over what the layer holds when merging.
void record_layer_draw(const MapLayerDraw& md, const MapLayer& p, bool blend) {
  UniformRecord u = md.uniform;
  u.flags = (u.flags & ~kUniformSharpBilinear) | kUniformPremultiplied;
  u.tex_w = u.tex_h = 0.0f;  // only with the sharp-bilinear flag
  record_into_layer(md, p, false, u, blend, gl::ONE, gl::ONE_MINUS_SRC_ALPHA);
}

// The composite of a new layer: one quad over the covered rectangle (map
// pixels cx0..cx1, cy0..cy1), placed as the map draw was, sampling the
// layer's colour half inside that rectangle only.
void record_composite(const MapLayerDraw& md, const MapLayer& layer, double sign, double cx0, double cy0, double cx1,
                      double cy1) {
  const GlDrawMapping& m = gl_last_mapping;
  const double xs[2] = {cx0, cx1}, ys[2] = {cy0, cy1};
  const int corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
  auto layer_u = [&](double x) { return static_cast<float>((x - layer.x0) / layer.w); };
  auto layer_v = [&](double y) { return static_cast<float>((y - layer.y0) / layer.h * 0.5); };
  DrawRecord r = md.draw;
  set_blend(r, true, gl::ONE, gl::ONE_MINUS_SRC_ALPHA);
  r.texture = layer.id;
  r.first = static_cast<uint32_t>(gl_frame.vertices.size());
  r.count = 6;
  r.extras = 1;
  r.extra_first = static_cast<uint32_t>(gl_frame.extras.size());
  r.target = 0;
  r.target_w = r.target_h = 0;
  for (const auto& c : corners) {
    const double x = xs[c[0]], y = ys[c[1]];
    FrameVertex v{};
    v.pos[0] = static_cast<float>(((x + layer.off_x) * m.c00 + m.c03) * m.sx + m.ox);
    v.pos[1] = static_cast<float>(((y + layer.off_y) * sign * m.c11 + m.c13) * m.sy + m.oy);
    v.pos[2] = 0.5f;
    v.pos[3] = 1.0f;
    v.col[0] = v.col[1] = v.col[2] = v.col[3] = 1.0f;
    v.uv[0] = layer_u(x);
    v.uv[1] = layer_v(y);
    gl_frame_push_vertex(v);
    gl_frame_push_extra(FrameVertexExtra{1.0f, {layer_u(cx0), layer_v(cy0), layer_u(cx1), layer_v(cy1)}});
  }
  r.map_cells = gl_extras_have_map_cells(gl_frame.extras.data() + r.extra_first, r.count) ? 1 : 0;
  UniformRecord u{};
  u.tex_on = 1;
  u.alpha_func = 7;
  u.flags = kUniformLayerComposite;
  if (gpu_presentation.filter == 1) {
    u.flags |= kUniformSharpBilinear;
    u.tex_w = static_cast<float>(layer.target_w);
    u.tex_h = static_cast<float>(2 * layer.target_h);
  }
  r.uniform = gl_frame_uniform_index(u);
  gl_frame_push_draw(r);
}

// Step 13 for a map draw: true when the draw went into a layer or was
// dropped; false when it stays a plain draw.
bool draw_into_layer(const DrawRecord& d, const UniformRecord& uniform, const float C[16]) {
  if (no_maplayer()) return false;
  const GlContext& c = gl_context;
  const GpuPresentation& p = gpu_presentation;
  const GlDrawMapping& m = gl_last_mapping;

  // 1. Preconditions: a linearly filtered, flat, axis-aligned 2D draw of
  // whole tile quads, blended as the game blends its map.
  const TextureRecord* rec = texture_find(static_cast<uint32_t>(d.texture));
  if (rec == nullptr || gl_drawing_overlay() || p.target_w <= 0 || rec->mag_filter != gl::LINEAR) return false;
  const float* P = c.projection.entry[c.projection.depth];
  if (P[3] != 0.0f || P[7] != 0.0f || P[11] != 0.0f || P[15] != 1.0f) return false;
  // Column-major: Crc = C[4 c + r].
  if (C[4] != 0.0f || C[8] != 0.0f || C[1] != 0.0f || C[9] != 0.0f || C[2] != 0.0f || C[6] != 0.0f || C[3] != 0.0f ||
      C[7] != 0.0f || C[11] != 0.0f)
    return false;
  if (!(C[0] > 0.0f) || !(C[5] != 0.0f) || C[15] != 1.0f) return false;
  if (!c.blend || c.blend_src != gl::SRC_ALPHA || c.blend_dst != gl::ONE_MINUS_SRC_ALPHA || c.fog || c.depth_test ||
      c.tex_env_mode != gl::MODULATE)
    return false;
  const uint32_t n = d.count;
  if (n == 0 || n % 6 != 0) return false;

  // 2.
  const double sign = m.c11 < 0.0f ? 1.0 : -1.0;
  const int32_t k = std::max(rec->gpu_scale, 1);

  // 3. The map pixel of each vertex (in single precision, as the mapping).
  // A non-finite mapping term or position shows here as a non-finite u or v.
  g_u.resize(n);
  g_v.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const FrameVertex& v = gl_frame.vertices[d.first + i];
    if (v.pos[3] != 1.0f) return false;
    const float u = ((v.pos[0] - m.ox) / m.sx - m.c03) / m.c00;
    const float w = ((v.pos[1] - m.oy) / m.sy - m.c13) / m.c11;
    g_u[i] = u;
    g_v[i] = static_cast<double>(w) * sign;
    if (!finite(g_u[i]) || !finite(g_v[i])) return false;
  }

  // 4. The grid set by the first vertex; every vertex on it.
  const double off_x = g_u[0] - std::round(g_u[0]);
  const double off_y = g_v[0] - std::round(g_v[0]);
  double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
  for (uint32_t i = 0; i < n; ++i) {
    const double u = g_u[i] - off_x, v = g_v[i] - off_y;
    if (std::fabs(u - std::round(u)) > 0.02 || std::fabs(v - std::round(v)) > 0.02) {
      if (seam_log())
        log_printf("maplayer: off-grid vertex %u: u %.4f v %.4f (off %.4f %.4f)\n", i, u, v, off_x, off_y);
      return false;
    }
    g_u[i] = std::round(u);
    g_v[i] = std::round(v);
    umin = std::min(umin, g_u[i]);
    umax = std::max(umax, g_u[i]);
    vmin = std::min(vmin, g_v[i]);
    vmax = std::max(vmax, g_v[i]);
  }

  // 5. The layer rectangle: the clip rectangle in map pixels, widened to
  // whole map pixels.
  const double TW = p.target_w;
  auto map_x = [&](double col) { return ((2.0 * col / TW - 1.0 - m.ox) / m.sx - m.c03) / m.c00 - off_x; };
  auto map_y = [&](double row) { return gl_map_row_to_y(row) * sign - off_y; };
  const double xa = map_x(d.clip_x), xb = map_x(static_cast<double>(d.clip_x) + d.clip_w);
  const double ya = map_y(d.clip_y), yb = map_y(static_cast<double>(d.clip_y) + d.clip_h);
  const double x0 = std::floor(std::min(xa, xb)), x1 = std::ceil(std::max(xa, xb));
  const double y0 = std::floor(std::min(ya, yb)), y1 = std::ceil(std::max(ya, yb));
  const double W = x1 - x0, H = y1 - y0;

  // 6. What the draw covers of the layer; nothing: the draw is dropped.
  const double cx0 = std::max(umin, x0), cx1 = std::min(umax, x1);
  const double cy0 = std::max(vmin, y0), cy1 = std::min(vmax, y1);
  if (cx0 >= cx1 || cy0 >= cy1) {
    drop_vertices(d);
    return true;
  }

  // 7.
  if (seam_log() && g_layer_lines < kLogFirst) {
    ++g_layer_lines;
    log_printf("maplayer: k %d layer tex %u rect x %g..%g y %g..%g off %.3f %.3f scissor %d,%d %dx%d\n", k,
               static_cast<uint32_t>(d.texture), cx0, cx1, cy0, cy1, off_x, off_y, d.clip_x, d.clip_y, d.clip_w,
               d.clip_h);
  }

  // 8. The target must fit the device: compared in doubles, before any
  // conversion, so that no product wraps (and a NaN size fails too).
  const double max_size = p.max_texture_size;
  if (!(W * k <= max_size) || !(2.0 * H * k <= max_size)) return false;

  // 9.
  g_kept.assign(gl_frame.vertices.begin() + d.first, gl_frame.vertices.begin() + d.first + n);
  drop_vertices(d);
  const int32_t target_w = arm::d2i(W * k), target_h = arm::d2i(H * k);
  const MapLayerDraw md{d, uniform, g_kept.data(), g_u.data(), g_v.data(), n, k, off_x, off_y};

  // 10. Merge into the current layer when nothing was drawn since its last
  // draw, it lies on the same grid and clip, and the draw stays inside what
  // the layer's composite shows.
  // The layer this draw would start (with the next id), or whose placement
  // it shares when it merges.
  const MapLayer layer{static_cast<int32_t>(kMapLayerIdBase + g_counter),
                       k,
                       d.clip_x,
                       d.clip_y,
                       d.clip_w,
                       d.clip_h,
                       target_w,
                       target_h,
                       x0,
                       y0,
                       W,
                       H,
                       off_x,
                       off_y};
  const MapLayerCurrent& cur = g_current;
  const bool merge = cur.id != 0 && gl_frame.draws.size() == cur.draws_length && cur.k == k && cur.off_x == off_x &&
                     cur.off_y == off_y && cur.clip_x == d.clip_x && cur.clip_y == d.clip_y && cur.clip_w == d.clip_w &&
                     cur.clip_h == d.clip_h && cur.x0 == x0 && cur.y0 == y0 && cur.w == W && cur.h == H &&
                     cx0 >= cur.cover_x && cx1 <= cur.cover_x + cur.cover_w && cy0 >= cur.cover_y &&
                     cy1 <= cur.cover_y + cur.cover_h;
  if (merge) {
    // 11.
    MapLayer into = layer;  // the same placement as the current layer
    into.id = cur.id;
    record_layer_draw(md, into, true);
    gl_layer_erase(md, cur.id);
    g_current.draws_length = gl_frame.draws.size();
    if (seam_log() && g_merge_lines < kLogFirst) {
      ++g_merge_lines;
      log_printf("maplayer: merged tex %u into layer %#x\n", static_cast<uint32_t>(d.texture),
                 static_cast<uint32_t>(cur.id));
    }
    return true;
  }

  // 12. A new layer.
  g_counter += 1;
  record_layer_draw(md, layer, false);
  gl_layer_erase(md, layer.id);
  gl_map_layer_append(layer);
  record_composite(md, layer, sign, cx0, cy0, cx1, cy1);
  g_current = MapLayerCurrent{layer.id, gl_frame.draws.size(),
                              k,        off_x,
                              off_y,    d.clip_x,
                              d.clip_y, d.clip_w,
                              d.clip_h, x0,
                              y0,       W,
                              H,        cx0,
                              cy0,      cx1 - cx0,
                              cy1 - cy0};
  return true;
}

}  // namespace

bool gl_map_classify(FrameVertex* vs, int32_t count, uint32_t mode, DrawRecord& draw) {
  if (mode != gl::TRIANGLES || draw.texture == -1 || count <= 0) return false;
  const uint32_t name = static_cast<uint32_t>(draw.texture);
  const TextureRecord* r = texture_find(name);
  if (r == nullptr || r->gpu_texture == nullptr) return false;

  // 1-2. The tile pattern, and where it disagrees with the sheet's tag.
  const bool pattern = sheet_pattern(*r, vs, count);
  if (seam_log() && (r->map_sheet != 0) != pattern && first_for(g_mismatch_logged, name))
    log_printf("mapseam: tag %d pattern %d only: tex %u %ux%u fmt %#x wrap %#x/%#x n %d uv0 %.5f %.5f\n", r->map_sheet,
               pattern ? 1 : 0, name, static_cast<uint32_t>(r->width), static_cast<uint32_t>(r->height), r->format,
               r->wrap_s, r->wrap_t, count, vs[0].uv[0], vs[0].uv[1]);
  if (!pattern || r->map_sheet != 1) return false;

  // 3. Frame-target pixels per map pixel, vertically.
  const GpuPresentation& p = gpu_presentation;
  const double s = gl_drawing_overlay() || p.drawable_h == 0 ? 1.0 : static_cast<double>(p.target_h) / p.drawable_h;
  const double ppu = s * gl_context.viewport[3] / 384.0;
  if (seam_log() && first_for(g_classified_logged, name))
    log_printf("mapseam: map draw classified: tex %u n %d ppu %.3f filter mag %#x\n", name, count, ppu, r->mag_filter);

  // 4. Scaled up: each tile quad's uv out to its whole cell, the cell's
  // range in every vertex of the quad.
  if (!(ppu > 1.001) || no_mapcell()) return false;
  FrameVertexExtra* x = gl_frame_extras_of(draw, static_cast<size_t>(count));
  for (int32_t q = 0; q + 6 <= count; q += 6) {
    float mc[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int32_t i = q; i < q + 6; ++i) {
      FrameVertex& v = vs[i];
      v.uv[0] = snap_to_cell(v.uv[0]);
      v.uv[1] = snap_to_cell(v.uv[1]);
      mc[0] = std::min(mc[0], v.uv[0]);
      mc[1] = std::min(mc[1], v.uv[1]);
      mc[2] = std::max(mc[2], v.uv[0]);
      mc[3] = std::max(mc[3], v.uv[1]);
    }
    for (int32_t i = q; i < q + 6; ++i) std::memcpy(x[i].mc, mc, sizeof mc);
  }
  draw.map_cells = gl_extras_have_map_cells(x, static_cast<size_t>(count)) ? 1 : 0;
  return true;
}

void gl_map_draw(const DrawRecord& draw, const UniformRecord& uniform, const float C[16]) {
  if (!draw_into_layer(draw, uniform, C)) gl_frame_push_draw(draw);
}

double gl_map_row_to_y(double row) {
  const GlDrawMapping& m = gl_last_mapping;
  const double TH = gpu_presentation.target_h;
  return ((1.0 - 2.0 * row / TH - m.oy) / m.sy - m.c13) / m.c11;
}

void gl_layer_draw_vertices(double x0, double y0, double w, double h, const MapLayerDraw& md, bool mask_half) {
  // y runs from 1 at the layer's top row down to 0 over its height in the
  // colour half, and on from 0 to -1 in the mask half below it.
  const double y_top = mask_half ? 0.0 : 1.0;
  for (uint32_t i = 0; i < md.n; ++i) {
    FrameVertex v = md.vertices[i];
    v.pos[0] = static_cast<float>((md.u[i] - x0) / w * 2.0 - 1.0);
    v.pos[1] = static_cast<float>(y_top - (md.v[i] - y0) / h);
    v.pos[2] = 0.5f;
    v.pos[3] = 1.0f;
    gl_frame_push_vertex(v);
  }
}

void gl_layer_erase(const MapLayerDraw& md, int32_t current_id) {
  const DrawRecord& d = md.draw;
  UniformRecord base = md.uniform;
  base.alpha_func = 6;  // greater or equal: only opaque texels erase
  base.alpha_ref = 0.99f;
  base.tex_w = base.tex_h = 0.0f;
  base.flags = (md.uniform.flags & ~(kUniformSharpBilinear | kUniformErase)) | kUniformErase;
  UniformRecord mask = base;
  mask.flags |= kUniformEraseMask;
  for (const MapLayer& p : g_layers) {
    if (p.id == current_id || p.k != md.k || std::fabs(p.off_x - md.off_x) > 0.001 ||
        std::fabs(p.off_y - md.off_y) > 0.001 || p.clip_x != d.clip_x || p.clip_y != d.clip_y || p.clip_w != d.clip_w ||
        p.clip_h != d.clip_h)
      continue;
    // Colour half: multiplied by 1 - a. Mask half: red gains a.
    record_into_layer(md, p, false, base, true, gl::ZERO, gl::ONE_MINUS_SRC_ALPHA);
    record_into_layer(md, p, true, mask, true, gl::ONE, gl::ONE);
  }
}

void gl_map_layer_append(const MapLayer& layer) { g_layers.push_back(layer); }

void gl_map_layers_reset_frame() {
  g_layers.clear();
  g_current = MapLayerCurrent{};
  g_counter = 0;
}

const std::vector<MapLayer>& gl_map_layers() { return g_layers; }
const MapLayerCurrent& gl_map_layer_current() { return g_current; }
uint32_t gl_map_layer_counter() { return g_counter; }

void gl_map_layers_reset_for_tests() {
  gl_map_layers_reset_frame();
  g_seam_log = g_no_mapcell = g_no_maplayer = -1;
  g_mismatch_logged.clear();
  g_classified_logged.clear();
  g_layer_lines = g_merge_lines = 0;
}
