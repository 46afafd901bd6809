// A frame of 200 managed animation controls of 4 cells each:
// KelAnmManager::Exec, then KelAnmManager::Draw through the drawing object
// into the renderer's frame lists, under the game's 2-D matrices. Given per
// frame (per_frame, in seconds: 1u is 1 us). The frame lists are emptied
// after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "support/anm_blob.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint64_t kUnpackShifts = 0x6f798;  // color4f::FromRGBA's shift counts
constexpr int kControls = 200;

// Places the integer and pointer arguments in x0 upwards in list order and returns x0. Float
// arguments do not pass through here, so a function that takes them needs its registers set with
// guest_set_float before it is called.
uint64_t call(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) ctx->x[n++] = a;
  fn(ctx, 0);
  return ctx->x[0];
}

void BM_AnmFrame(benchmark::State& state) {
  gl_ctx_reset_for_tests();
  gl_frame_discard();
  gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
  gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
  SyntheticImage image;
  image.write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  KelGraphics3D g;
  // Zeroing the object before the constructor runs gives a known value to any field the
  // constructor leaves alone.
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  call(ctx, KelGraphics3D_ctor, {guest_addr(&g)});
  call(ctx, KelGraphics3D_SetViewPort, {guest_addr(&g), 0, 0, 640, 384});
  // Set2DModeMatrix takes its width and height as floats, which call cannot pass, so the registers
  // are filled by hand.
  ctx->x[0] = guest_addr(&g);
  guest_set_float(ctx, 0, 640);
  guest_set_float(ctx, 1, 384);
  KelGraphics3D_Set2DModeMatrix(ctx);
  uint32_t name = 0;
  gl_ctx_gen_textures(1, &name);
  KelTexture texture{};
  texture.texture_name = name;
  texture.env_mode = static_cast<int32_t>(gl::MODULATE);
  texture.color = {1, 1, 1, 1};
  texture.texture_width = texture.texture_height = 256;

  // Four frames of four cells, one of them rotated, looping.
  anm_test::Anime a;
  for (int f = 0; f < 4; ++f)
    a.frames.push_back({4,
                        {anm_test::Cell{0, 0, 0}, anm_test::Cell{1, 16, 0, 1}, anm_test::Cell{0, 0, 16, 0, 0x80FFFFFFu},
                         anm_test::Cell{1, 16, 16, 0, 0xFFFFFFFFu, 30.0f}}});
  // The range spans the four durations of 4 exactly, and limit 0 folds without end: time 17
  // becomes 1. Without this record the frame lookup would stay on the last frame from time 12 on,
  // and the other three would drop out of the measurement.
  a.loops.push_back({0, 16, 0});
  const anm_test::Blob blob = anm_test::build({0}, {{0, 0, 0, 16, 16}, {0, 16, 0, 16, 16}}, {a});
  // SetData reads the bytes in front of the buffer as a block header. Zeros there cannot match the
  // buffer's address, so the blob binds as memory outside the lists.
  std::vector<uint8_t> bytes(64, 0);
  bytes.insert(bytes.end(), blob.bytes.begin(), blob.bytes.end());

  KelObjectAllocater pool{};
  call(ctx, KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&pool), kControls});
  for (int k = 0; k < kControls; ++k) {
    const uint64_t c = call(ctx, KelObjectAllocater_KelAnmCtrl_Alloc, {guest_addr(&pool)});
    call(ctx, KelAnmCtrl_SetAnimeData, {c, guest_addr(bytes.data()) + 64, 0});
    call(ctx, KelAnmCtrl_SetImageList, {c, 0, guest_addr(&texture)});
    // A grid of 20 columns and 10 rows: control 199 stands at (570, 324), inside the 640 x 384
    // view.
    guest_ptr<KelAnmCtrl>(c)->position = {static_cast<float>(k % 20) * 30, static_cast<float>(k / 20) * 36, 0};
    // Starting times 0 to 15 spread the controls over all four frames, so each iteration draws a
    // similar mix.
    guest_ptr<KelAnmCtrl>(c)->time = static_cast<float>(k % 16);
  }
  for (auto _ : state) {
    call(ctx, KelAnmManager_Exec, {guest_addr(&pool)});
    call(ctx, KelAnmManager_Draw, {guest_addr(&pool), guest_addr(&g)});
    benchmark::DoNotOptimize(gl_frame.draws.size());
    // This runs inside the timed loop, so its cost is part of the result; without it the lists
    // would grow with every iteration.
    gl_frame_clear_lists();
  }
  // A rate divides the iterations by the elapsed time and the inversion turns that into seconds
  // per iteration: 1000 iterations in 0.5 s give 0.0005, printed as 500u.
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  call(ctx, KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&pool)});
  gl_frame_discard();
}
BENCHMARK(BM_AnmFrame);

}  // namespace
