// The drawing object's tests (shapes, images, text): a constructed
// KelGraphics3D over the font fixture (a constructed KelFont on the real Java
// side, not yet created) with identity matrices and a viewport
// of the whole 640 x 384 drawable, so that the renderer's frame lists hold
// every vertex's x and y as the drawing code gave them; the game's sine table
// and colour unpacking in the synthetic image; textures with GL names and
// pixels; and the vertices of a draw recovered from the renderer's triangles,
// lines or points.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/resource/texture.h"
#include "game/math/table_sine.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "support/font_fixture.h"

class DrawingTest : public FontTest {
 protected:
  // Where color4f::FromRGBA reads its two shift counts (right by 16, by 8).
  static constexpr uint64_t kUnpackShifts = 0x6f798;

  void SetUp() override {
    FontTest::SetUp();
    write_sine_table([](int k) { return k == 720 ? 1.0f : static_cast<float>(std::sin(k * M_PI / 1440.0)); });
    image().write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    g_ = std::make_unique<KelGraphics3D>();
    std::memset(static_cast<void*>(g_.get()), 0xa5, sizeof *g_);
    call(KelGraphics3D_ctor, {self()});
    call(KelGraphics3D_SetViewPort, {self(), 0, 0, 640, 384});
    gl_frame_clear_lists();
  }
  void TearDown() override {
    for (uint32_t name : names_) gl("glDeleteTextures", {1, a(&name)});
    FontTest::TearDown();
  }

  // Entry k of the game's quarter-wave sine table.
  void write_sine_table(const std::function<float(int)>& entry) {
    for (int k = 0; k < gmath::kSineTableEntries; ++k) image().write<float>(gmath::kSineTableOffset + 4 * k, entry(k));
  }

  uint64_t self() const { return guest_addr(g_.get()); }
  KelGraphics3D& g() { return *g_; }

  using Texel = std::function<std::array<uint8_t, 4>(int x, int y)>;
  // A texture record with a GL name and texels (by default (x, y, 0x80,
  // 0xff)), of image size w x h in a power-of-two texture tw x th, sampled
  // nearest.
  KelTexture texture(int32_t w, int32_t h, int32_t tw, int32_t th, const Texel& texel = nullptr) {
    uint32_t name = 0;
    gl("glGenTextures", {1, a(&name)});
    names_.push_back(name);
    std::vector<uint8_t> texels;
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        const std::array<uint8_t, 4> c =
            texel ? texel(x, y) : std::array<uint8_t, 4>{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x80, 0xff};
        texels.insert(texels.end(), c.begin(), c.end());
      }
    gl("glBindTexture", {gl::TEXTURE_2D, name});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, gl::NEAREST});
    gl("glTexParameteri", {gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::NEAREST});
    gl("glTexImage2D",
       {gl::TEXTURE_2D, 0, gl::RGBA, static_cast<uint32_t>(tw), static_cast<uint32_t>(th), 0, gl::RGBA,
        gl::UNSIGNED_BYTE},
       {}, {a(texels.data())});
    gl("glBindTexture", {gl::TEXTURE_2D, 0});
    KelTexture t{};
    t.texture_name = name;
    t.env_mode = static_cast<int32_t>(gl::MODULATE);
    t.color = {1, 1, 1, 1};
    t.image_width = w;
    t.image_height = h;
    t.texture_width = tw;
    t.texture_height = th;
    return t;
  }

  // The vertices of the draw `d` as they were submitted with `mode`, from
  // the renderer's assembled lists (fans and strips as triangles, loops as
  // line pairs). The shared vertices of the assembly must agree.
  static std::vector<FrameVertex> submitted(const DrawRecord& d, uint32_t mode) {
    const FrameVertex* t = gl_frame.vertices.data() + d.first;
    const uint32_t n = d.count;
    std::vector<FrameVertex> out;
    switch (mode) {
      case gl::TRIANGLE_FAN:
      case gl::TRIANGLE_STRIP:
        out = {t[0], t[1]};
        for (uint32_t k = 0; 3 * k + 2 < n; ++k) out.push_back(t[3 * k + 2]);
        break;
      case gl::LINE_LOOP:
        for (uint32_t k = 0; 2 * k < n; ++k) out.push_back(t[2 * k]);
        break;
      default:
        out.assign(t, t + n);
        break;
    }
    // Assembled again, the lists must be what the renderer recorded.
    std::vector<FrameVertex> again;
    const size_t c = out.size();
    for (size_t i = 0; mode == gl::TRIANGLE_FAN && i + 2 < c; ++i)
      again.insert(again.end(), {out[0], out[i + 1], out[i + 2]});
    for (size_t i = 0; mode == gl::TRIANGLE_STRIP && i + 2 < c; ++i)
      again.insert(again.end(), i % 2 == 0 ? std::initializer_list<FrameVertex>{out[i], out[i + 1], out[i + 2]}
                                           : std::initializer_list<FrameVertex>{out[i + 1], out[i], out[i + 2]});
    for (size_t i = 0; mode == gl::LINE_LOOP && i < c; ++i) again.insert(again.end(), {out[i], out[(i + 1) % c]});
    if (mode == gl::TRIANGLE_FAN || mode == gl::TRIANGLE_STRIP || mode == gl::LINE_LOOP) {
      EXPECT_EQ(again.size(), n);
      for (size_t i = 0; i < std::min<size_t>(again.size(), n); ++i)
        EXPECT_EQ(std::memcmp(&again[i], &t[i], sizeof(FrameVertex)), 0) << "assembled vertex " << i;
    }
    return out;
  }
  // Their x and y.
  static std::vector<std::array<float, 2>> positions(const std::vector<FrameVertex>& v) {
    std::vector<std::array<float, 2>> out;
    for (const FrameVertex& f : v) out.push_back({f.pos[0], f.pos[1]});
    return out;
  }

  std::unique_ptr<KelGraphics3D> g_;
  std::vector<uint32_t> names_;
};
