// The game object of the drawing benchmarks: g_App leading to a zeroed
// GameClass over the benchmarks' drawing object, the game allocator with
// memory control on, and a font (bench_font.h) on a stand-in rasteriser
// whose letters, digits and space are rendered and cached.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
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
  // The frame's temporary memory list and the frame lists emptied.
  void end_frame() {
    call(releaseMemoryList, {0});
    gl_frame_clear_lists();
  }

  uint64_t font = 0;
  App app;
  std::unique_ptr<GameClass> game = std::make_unique<GameClass>();
};
