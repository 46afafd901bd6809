// Byte-for-byte checks of the frame lists that print both records, field by
// field, wherever they differ.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "render/frame_lists.h"

// Compares the recorded global frame, gl_frame, with the lists a test expects. expect_frame passes
// each of the four lists to expect_list, which compares sizes, then raw bytes, and calls the show
// overload for the record type only to build a failure message. expected_draw makes the draw
// records for the expected side.
inline std::string show(const FrameVertex& v) {
  std::ostringstream s;
  s << "pos(" << v.pos[0] << " " << v.pos[1] << " " << v.pos[2] << " " << v.pos[3] << ") col(" << v.col[0] << " "
    << v.col[1] << " " << v.col[2] << " " << v.col[3] << ") uv(" << v.uv[0] << " " << v.uv[1] << ")";
  return s.str();
}
inline std::string show(const FrameVertexExtra& x) {
  std::ostringstream s;
  s << "fog " << x.fog << " mc(" << x.mc[0] << " " << x.mc[1] << " " << x.mc[2] << " " << x.mc[3] << ")";
  return s.str();
}
inline std::string show(const UniformRecord& u) {
  std::ostringstream s;
  s << "envc(" << u.env_color[0] << " " << u.env_color[1] << " " << u.env_color[2] << " " << u.env_color[3] << ") fogc("
    << u.fog_color[0] << " " << u.fog_color[1] << " " << u.fog_color[2] << " " << u.fog_color[3] << ") tex_on "
    << u.tex_on << " env " << u.env_mode << " alpha " << u.alpha_func << " flags " << u.flags << " ref " << u.alpha_ref
    << " tex " << u.tex_w << "x" << u.tex_h << " pad " << u.pad;
  return s.str();
}
inline std::string show(const DrawRecord& d) {
  std::ostringstream s;
  // Unary plus promotes narrow integers to int, so a byte-sized field prints as a number, not a
  // character. std::hex is sticky, hence the std::dec before the decimal fields.
  s << "blend " << +d.blend << " topo " << +d.topology << " depth " << +d.depth_compare << "/" << +d.depth_write
    << " cw " << +d.color_write << " extras " << +d.extras << " src " << std::hex << d.blend_src << " dst "
    << d.blend_dst << std::dec << " cells " << +d.map_cells << " pad " << +d.pad1 << " tex " << d.texture << " u "
    << d.uniform << " first " << d.first << " n " << d.count << " clip " << d.clip_x << "," << d.clip_y << " "
    << d.clip_w << "x" << d.clip_h << " target " << d.target << " " << d.target_w << "x" << d.target_h << " extra "
    << d.extra_first;
  return s.str();
}

// B has a default so that a braced list can be passed as want, from which no allocator is deduced.
template <typename T, typename A, typename B = std::allocator<T>>
void expect_list(const char* what, const std::vector<T, A>& got, const std::vector<T, B>& want) {
  EXPECT_EQ(got.size(), want.size()) << what;
  // Stops at the shorter list: with 3 got and 5 wanted, the size check fails and records 0 to 2
  // are still compared. The bytes decide, so 0.0 and -0.0 differ, and floats differing beyond the
  // printed digits fail with identical text.
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(T)), 0)
        << what << " " << i << "\n  got  " << show(got[i]) << "\n  want " << show(want[i]);
}

// An expected draw of vertices first .. first + count - 1 with a uniform and
// a clip rectangle (x, y, w, h): triangles, depth compare 7 (always), colour
// written, no texture, no blend; `f` sets what else the case draws with.
inline DrawRecord expected_draw(uint32_t first, uint32_t count, uint32_t uniform, std::array<int32_t, 4> clip,
                                const std::function<void(DrawRecord&)>& f = nullptr) {
  // The braces matter because expect_list compares whole records, so members not assigned below,
  // such as pad1, count too.
  DrawRecord d{};
  d.topology = kTopologyTriangles;
  d.depth_compare = 7;
  d.color_write = 1;
  d.texture = -1;
  d.uniform = uniform;
  d.first = first;
  d.count = count;
  d.clip_x = clip[0];
  d.clip_y = clip[1];
  d.clip_w = clip[2];
  d.clip_h = clip[3];
  // Runs last, so f can override any default above; a null f is skipped.
  if (f) f(d);
  return d;
}

inline void expect_frame(const FrameLists& want) {
  expect_list("vertex", gl_frame.vertices, want.vertices);
  expect_list("uniform", gl_frame.uniforms, want.uniforms);
  expect_list("draw", gl_frame.draws, want.draws);
  expect_list("extra", gl_frame.extras, want.extras);
}
