// The font's text operations on cached glyphs: DrawString of a 40-character
// line (the shadow pass and the text pass into the renderer's frame lists),
// and GetStringSizeR of a 200-byte message wrapped at 400 units, with the
// line count. Given per call (per_call, in seconds: 5u is 5 us). The Java side
// is a stand-in rasteriser (DejaVu-like advances of 6 to 12 pixels): the
// glyphs are rendered once, before the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/overlay.h"
#include "render/texture_table.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"
#include "support/bench_font.h"
#include "support/guest_context.h"
#include "support/stand_in_rasteriser.h"
#include "support/synthetic_image.h"

namespace {

int stand_in_draw(const char* text, int64_t length, float size, int limit, uint32_t* out, int64_t out_count) {
  const uint32_t advance = length > 0 ? 6 + static_cast<uint8_t>(text[0]) % 7 : 0;
  return stand_in_font_cell(advance, size, limit, out, out_count,
                            [](int64_t i) { return (i % 3 == 0 ? 0xffu : 0x40u) << 24; });
}
const JavaFontRasteriser kStandIn{stand_in_font_height, stand_in_draw};

class Fonts {
 public:
  Fonts() {
    gl_ctx_reset_for_tests();
    gl_frame_discard();
    font =
        bench_font_create([this](GuestFn fn, std::initializer_list<uint64_t> a) { return call(fn, a); }, &kStandIn, 1);
  }
  ~Fonts() {
    bench_font_release([this](GuestFn fn, std::initializer_list<uint64_t> a) { return call(fn, a); }, font);
    gl_frame_discard();
    texture_table_clear();
  }
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx->x[n++] = a;
    fn(ctx, 0);
    return ctx->x[0];
  }
  // Every glyph of the text rendered and uploaded.
  void cache(const std::string& text) {
    call(KelFont_CheckStringGlyphEnable, {font, addr(text), static_cast<uint32_t>(text.size()), 1});
    call(KelFont_Sync, {font, 1});
  }
  static uint64_t addr(const std::string& s) { return guest_addr(s.c_str()); }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  uint64_t font = 0;
};

void per_call(benchmark::State& state) {
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawStringCachedLine(benchmark::State& state) {
  Fonts fonts;
  const std::string line = "The quick brown fox jumps over a lazy do";  // 40 characters
  fonts.cache(line);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fonts.call(KelFont_DrawString_draw, {fonts.font, Fonts::addr(line), 10, 20, 0xffffffffu}));
    gl_frame_clear_lists();
  }
  per_call(state);
}
BENCHMARK(BM_DrawStringCachedLine);

void BM_GetStringSizeRMessage(benchmark::State& state) {
  Fonts fonts;
  std::string message =
      "Far beyond the northern pass the old road ends at a gate of grey stone. Travellers who reach it speak "
      "of a voice that asks each of them one question, and of the long silence that follows their answers.";
  message.resize(200, '.');
  fonts.cache(message);
  int32_t width = 0, height = 0, lines = 0;
  for (auto _ : state) {
    fonts.call(KelFont_GetStringSizeR,
               {fonts.font, Fonts::addr(message), guest_addr(&width), guest_addr(&height), 400, guest_addr(&lines), 0});
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = lines;
  per_call(state);
}
BENCHMARK(BM_GetStringSizeRMessage);

}  // namespace
