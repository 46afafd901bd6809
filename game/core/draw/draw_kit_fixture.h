// The drawing kit's tests: a game object that g_App leads to, the drawing
// fixture's graphics object as its `graphics`, a texture manager whose entries 1, 2 and 3 hold
// images of one flat colour each, an interface image set whose UV cells the
// test writes, and the window primitive with its two index lists. The game
// allocator runs as during the game, memory control on, so that the
// frame-temporary copies the drawing makes sit on their lists, which the
// engine fixture frees at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "runtime/game_object.h"
#include "runtime/guest_hooks.h"
#include "support/drawing_fixture.h"

class DrawKitTest : public DrawingTest {
 protected:
  static constexpr int kCells = 200;
  // Entry n's texel colour (r, g, b) and the GL names of the entries.
  static constexpr std::array<std::array<uint8_t, 3>, 4> kEntryColour = {
      {{0, 0, 0}, {200, 40, 40}, {40, 200, 40}, {40, 40, 200}}};

  void SetUp() override {
    DrawingTest::SetUp();
    // Memory control on and the lists set up (which initMemoryList leaves
    // to the first allocation), as the game has them when it draws.
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(FREE_, {call(MALLOC_, {1})});
    game_.assign(sizeof(GameClass), 0);
    gc()->graphics = self();
    // g_App leads to the game object, as the game's code reaches it.
    app_ = {};
    app_.game = game();
    gc()->app = guest_addr(&app_);
    image().write(kGameClassPointer, guest_addr(&app_));
    textures_.resize(4);
    make_textures();
    gc()->texture_manager.textures = guest_addr(textures_.data());
    gc()->texture_manager.texture_count = 4;
    parts_.assign(10 * kCells, 0);
    anm_ = {};
    anm_.part_table = guest_addr(parts_.data());
    anm_.part_count = kCells;
    anm_.texture_count = 2;
    list_ = {guest_addr(&textures_[1]), guest_addr(&textures_[2])};
    ctrl_ = {};
    ctrl_.image_list = guest_addr(list_.data());
    ctrl_.image_count = 2;
    gc()->ui_anm_data = guest_addr(&anm_);
    gc()->ui_anm_ctrl = guest_addr(&ctrl_);
    call(KelElementPrimitive_Init, {prim(), 2, 4, 1, 48});
    guest_hooks_reset_for_tests();
  }
  void TearDown() override {
    call(KelElementPrimitive_Release, {prim()});
    guest_hooks_reset_for_tests();
    image().write(kGameClassPointer, uint64_t{0});
    DrawingTest::TearDown();
  }

  // Positions and colours of every vertex drawn by `draw`.
  static std::vector<std::array<float, 6>> vertices(const std::function<void()>& draw) {
    gl_frame_clear_lists();
    draw();
    std::vector<std::array<float, 6>> out;
    for (const FrameVertex& v : gl_frame.vertices)
      out.push_back({v.pos[0], v.pos[1], v.col[0], v.col[1], v.col[2], v.col[3]});
    return out;
  }

  // Entries 1, 2 and 3: 64 x 64 images of one colour each, on the current GPU.
  void make_textures() {
    for (int n = 1; n < 4; ++n) {
      const std::array<uint8_t, 3> c = kEntryColour[n];
      textures_[n] = texture(64, 64, 64, 64, [c](int, int) { return std::array<uint8_t, 4>{c[0], c[1], c[2], 255}; });
    }
  }
  GameClass* gc() { return reinterpret_cast<GameClass*>(game_.data()); }
  uint64_t game() { return guest_addr(game_.data()); }
  uint64_t prim() { return guest_addr(&gc()->window_primitive); }
  uint32_t name(int entry) const { return textures_[entry].texture_name; }
  // UV cell n: texture number, u, v, width, height.
  void cell(int n, int16_t t, int16_t u, int16_t v, int16_t w, int16_t h) {
    const int16_t c[5] = {t, u, v, w, h};
    std::memcpy(parts_.data() + 10 * n, c, sizeof c);
  }
  // The rectangle (x, y, w, h) that `count` vertices of the frame list from
  // `first` span, rounded to whole units.
  static std::array<int, 4> bounds(uint32_t first, uint32_t count) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (uint32_t k = 0; k < count; ++k) {
      const FrameVertex& v = gl_frame.vertices[first + k];
      x0 = std::min(x0, v.pos[0]), y0 = std::min(y0, v.pos[1]);
      x1 = std::max(x1, v.pos[0]), y1 = std::max(y1, v.pos[1]);
    }
    return {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
            static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
  }

  App app_{};
  std::vector<uint8_t> game_;
  std::vector<KelTexture> textures_;
  std::vector<uint8_t> parts_;
  KelAnmData anm_{};
  std::array<uint64_t, 2> list_{};
  KelAnmCtrl ctrl_{};
};
