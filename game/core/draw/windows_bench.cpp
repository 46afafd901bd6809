// The drawing kit's cost per frame of a busy menu screen: 20 standard
// windows and 4 scroll bars drawn through the game code into the renderer's
// frame lists, under the game's 2-D matrices (per_frame, in seconds: 1u is
// 1 us). The frame lists are emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/primitive.guest.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

// Times the window and scroll bar drawing on a hand-built game state. Screen owns the image, the
// guest context, the graphics and game objects, the textures and the cell table, and links them by
// guest address. The benchmark then draws through call and call_stack and empties the frame lists,
// so one iteration is one frame.
constexpr uint64_t kUnpackShifts = 0x6f798;  // color4f::FromRGBA's shift counts

// The game object holds raw addresses of other members, so a Screen has to stay where it was
// built, and parts must not be resized once its address is taken.
class Screen {
 public:
  Screen() {
    gl_ctx_reset_for_tests();
    // The library may run the benchmark function several times, so draws left from an earlier run
    // are dropped first.
    gl_frame_discard();
    gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
    gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
    // DrawWindowFrame converts its colour through FromRGBA, so the counts must be in place before
    // the first window.
    image.write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    call(KelGraphics3D_ctor, {guest_addr(&g)});
    call(KelGraphics3D_SetViewPort, {guest_addr(&g), 0, 0, 640, 384});
    // The size travels in float registers, which call cannot fill, so this function is set up and
    // invoked by hand.
    ctx->x[0] = guest_addr(&g);
    guest_set_float(ctx, 0, 640);
    guest_set_float(ctx, 1, 384);
    KelGraphics3D_Set2DModeMatrix(ctx);
    game = std::make_unique<GameClass>();
    std::memset(static_cast<void*>(game.get()), 0, sizeof(GameClass));
    game->graphics = guest_addr(&g);
    // Frames look up entries 1 and 2, and cells whose entry is missing would be skipped and cost
    // nothing, so all three entries are filled.
    for (KelTexture& t : textures) {
      uint32_t name = 0;
      gl_ctx_gen_textures(1, &name);
      t.texture_name = name;
      t.env_mode = static_cast<int32_t>(gl::MODULATE);
      t.color = {1, 1, 1, 1};
      t.texture_width = t.texture_height = t.image_width = t.image_height = 64;
    }
    game->texture_manager.textures = guest_addr(textures.data());
    game->texture_manager.texture_count = static_cast<int32_t>(textures.size());
    // Style 20's corners of texture number 0, its edges of 1; the bar's cells.
    parts.assign(10 * 40, 0);
    // A record is five 16-bit values, t, u, v, w and h, matching the 10-byte stride read_cell
    // uses; cell 20 starts at byte 200.
    auto cell = [&](int n, int16_t t, int16_t w, int16_t h) {
      const int16_t c[5] = {t, 0, 0, w, h};
      std::memcpy(parts.data() + 10 * n, c, sizeof c);
    };
    for (int k = 0; k < 4; ++k) cell(20 + k, 0, 8, 8);
    for (int k = 4; k < 8; ++k) cell(20 + k, 1, 4, 4);
    for (int n = 12; n <= 15; ++n) cell(n, 0, 10, 10);
    cell(16, 1, 10, 10);
    for (int n = 17; n <= 19; ++n) cell(n, 0, 6, 4);
    anm.part_table = guest_addr(parts.data());
    anm.part_count = 40;
    anm.texture_count = 2;
    game->ui_anm_data = guest_addr(&anm);
    call(KelElementPrimitive_Init, {guest_addr(&game->window_primitive), 2, 4, 1, 48});
  }
  ~Screen() { gl_frame_discard(); }
  // Arguments go to x0 upwards, so at most eight fit. The result is whatever x0 holds afterwards.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx->x[n++] = a;
    fn(ctx, 0);
    return ctx->x[0];
  }
  uint64_t call_stack(GuestFn fn, std::initializer_list<uint64_t> args, uint64_t stack) {
    ctx->sp -= 16;
    guest_write<uint64_t>(ctx->sp, stack);
    const uint64_t r = call(fn, args);
    ctx->sp += 16;
    return r;
  }
  uint64_t gc() const { return guest_addr(game.get()); }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  KelGraphics3D g;
  std::unique_ptr<GameClass> game;
  std::array<KelTexture, 3> textures{};
  std::vector<uint8_t> parts;
  KelAnmData anm{};
};

void BM_WindowsAndScrollBars(benchmark::State& state) {
  // Built before the timed loop, so the setup is not measured.
  Screen s;
  const uint64_t g = guest_addr(&s.g);
  for (auto _ : state) {
    // Five columns by four rows: k = 7 lands at x = 70, y = 100. Neighbours in a row overlap,
    // being 200 wide and 30 apart.
    for (int k = 0; k < 20; ++k)
      s.call(GameClass_DrawWindow, {s.gc(), g, static_cast<uint32_t>(10 + 30 * (k % 5)),
                                    static_cast<uint32_t>(10 + 90 * (k / 5)), 200, 80, 255});
    for (int k = 0; k < 4; ++k)
      s.call_stack(GameClass_DrawScrollBar,
                   {s.gc(), g, static_cast<uint32_t>(k * 7), 40, 10, static_cast<uint32_t>(600 - 20 * k), 20, 300}, 0);
    // Without this the lists would grow with every iteration. Its cost counts as part of the
    // frame.
    gl_frame_clear_lists();
  }
  benchmark::DoNotOptimize(gl_frame.draws.size());
  // Rate and invert together give time divided by iterations: 1000 iterations in 0.05 s show as
  // 50u.
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WindowsAndScrollBars)->Unit(benchmark::kMicrosecond);

}  // namespace
