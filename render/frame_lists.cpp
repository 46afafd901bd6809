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

uint32_t gl_frame_uniform_index(const UniformRecord& u) {
  if (!gl_frame.uniforms.empty() && std::memcmp(&gl_frame.uniforms.back(), &u, sizeof(UniformRecord)) == 0)
    return static_cast<uint32_t>(gl_frame.uniforms.size() - 1);
  return gl_frame_push_uniform(u);
}

void gl_frame_clear_lists() {
  gl_frame.vertices.clear();
  gl_frame.uniforms.clear();
  gl_frame.draws.clear();
}
