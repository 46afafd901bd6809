// The game object of the drawing benchmarks: g_App leading to a zeroed
// GameClass over the benchmarks' drawing object, the game allocator with
// memory control on, and a font (bench_font.h) on a stand-in rasteriser
// whose letters, digits and space are rendered and cached.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/text/font.guest.h"
#include "runtime/game_object.h"
#include "support/bench_font.h"
#include "support/drawing_bench.h"
#include "support/stand_in_rasteriser.h"

// Glyph cells of one coverage, each 6 to 12 units wide by its first byte.
inline int bench_stand_in_draw(const char* text, int64_t length, float size, int limit, uint32_t* out,
                               int64_t out_count) {
  const uint32_t advance = length > 0 ? 6 + static_cast<uint8_t>(text[0]) % 7 : 0;
  return stand_in_font_cell(advance, size, limit, out, out_count, [](int64_t) { return 0xffu << 24; });
}
inline const JavaFontRasteriser kBenchStandIn{stand_in_font_height, bench_stand_in_draw};

class BenchGameScreen : public BenchDrawing {
 public:
  BenchGameScreen() {
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    std::memset(static_cast<void*>(game.get()), 0, sizeof(GameClass));
    app.game = guest_addr(game.get());
    image.write<uint64_t>(kGameClassPointer, guest_addr(&app));
    call(startMemoryCtrlUse, {});
    call(initMemoryList, {});
    game->graphics = graphics();
    font = bench_font_create([this](GuestFn fn, std::initializer_list<uint64_t> a) { return call(fn, a); },
                             &kBenchStandIn, 0);
    static const char kGlyphs[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    call(KelFont_CheckStringGlyphEnable, {font, guest_addr(kGlyphs), sizeof kGlyphs - 1, 1});
    call(KelFont_Sync, {font, 1});
    g.font = font;
  }
  ~BenchGameScreen() {
    g.font = 0;
    bench_font_release([this](GuestFn fn, std::initializer_list<uint64_t> a) { return call(fn, a); }, font);
    java_font_rasteriser_set(nullptr);
    image.write<uint64_t>(kGameClassPointer, 0);
  }
  uint64_t gc() const { return guest_addr(game.get()); }
  // The interface image set: texture 1 of a two-entry texture manager with
  // 200 UV cells of cell x cell units, 16 to a row.
  void install_ui_images(int16_t cell) {
    ui.textures[1] = texture(256, 256);
    game->texture_manager.textures = guest_addr(ui.textures.data());
    game->texture_manager.texture_count = static_cast<int32_t>(ui.textures.size());
    ui.list = {guest_addr(&ui.textures[1])};
    ui.parts.assign(10 * 200, 0);
    for (int c = 0; c < 200; ++c) {
      const int16_t uv[5] = {0, static_cast<int16_t>(c % 16 * 16), static_cast<int16_t>(c / 16 * 16), cell, cell};
      std::memcpy(ui.parts.data() + 10 * c, uv, sizeof uv);
    }
    ui.anm.part_table = guest_addr(ui.parts.data());
    ui.anm.part_count = 200;
    game->ui_anm_data = guest_addr(&ui.anm);
    ui.ctrl.image_list = guest_addr(ui.list.data());
    game->ui_anm_ctrl = guest_addr(&ui.ctrl);
  }
  // The timed loop of `frame` then end_frame, with the per_frame counter
  // (seconds: 1u is 1 us) and the draws of the first frame.
  template <typename Frame>
  void time_frames(benchmark::State& state, size_t draws, Frame frame) {
    for (auto _ : state) {
      frame();
      benchmark::DoNotOptimize(gl_frame.draws.size());
      end_frame();
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["draws"] = static_cast<double>(draws);
  }
  // The frame's temporary memory list and the frame lists emptied.
  void end_frame() {
    call(releaseMemoryList, {0});
    gl_frame_clear_lists();
  }

  uint64_t font = 0;
  App app;
  struct {
    std::array<KelTexture, 2> textures{};
    std::array<uint64_t, 1> list{};
    std::vector<uint8_t> parts;
    KelAnmData anm{};
    KelAnmCtrl ctrl{};
  } ui;
  std::unique_ptr<GameClass> game = std::make_unique<GameClass>();
};
