/*
 * Collects one frame's vertices, uniforms, draws and extra entries in the global gl_frame until
 * gl_frame_clear_lists empties them. Draws refer to the other lists by index, so growth that moves
 * an array leaves them valid. The truncate functions can shorten a list but not lengthen it.
 */
#include "render/frame_lists.h"

#include <cstring>

FrameLists gl_frame;
int64_t gl_overlay_start = -1;

void gl_frame_push_vertex(const FrameVertex& v) { gl_frame.vertices.push_back(v); }

uint32_t gl_frame_push_uniform(const UniformRecord& u) {
  gl_frame.uniforms.push_back(u);
  return static_cast<uint32_t>(gl_frame.uniforms.size() - 1);
}

void gl_frame_push_draw(const DrawRecord& d) { gl_frame.draws.push_back(d); }

void gl_frame_truncate_vertices(size_t length) {
  if (length < gl_frame.vertices.size()) gl_frame.vertices.resize(length);
}

void gl_frame_push_extra(const FrameVertexExtra& x) { gl_frame.extras.push_back(x); }

void gl_frame_truncate_extras(size_t length) {
  if (length < gl_frame.extras.size()) gl_frame.extras.resize(length);
}

FrameVertexExtra* gl_frame_extras_of(DrawRecord& d, size_t count) {
  FrameExtraList& x = gl_frame.extras;
  if (d.extras == 0) {
    d.extras = 1;
    d.extra_first = static_cast<uint32_t>(x.size());
    x.resize(x.size() + count);
    // resize() leaves these entries unwritten under the list's allocator, so this loop must set
    // them all.
    for (size_t i = d.extra_first; i < x.size(); ++i) x[i] = FrameVertexExtra{1.0f, {0, 0, 0, 0}};
  }
  // The pointer holds until the extras list next grows.
  return x.data() + d.extra_first;
}

uint32_t gl_frame_uniform_index(const UniformRecord& u) {
  // Compares with the last record only: states A, B, A give three records.
  if (!gl_frame.uniforms.empty() && std::memcmp(&gl_frame.uniforms.back(), &u, sizeof(UniformRecord)) == 0)
    return static_cast<uint32_t>(gl_frame.uniforms.size() - 1);
  return gl_frame_push_uniform(u);
}

void gl_frame_clear_lists() {
  gl_frame.vertices.clear();
  gl_frame.uniforms.clear();
  gl_frame.draws.clear();
  gl_frame.extras.clear();
}

bool gl_extras_have_map_cells(const FrameVertexExtra* x, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (x[i].mc[2] > x[i].mc[0]) return true;
  return false;
}
