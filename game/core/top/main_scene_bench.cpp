// The cost of one host frame through the game bridge: the render entry on a
// 1280 x 720 surface with the main scene made and the game object held idle
// in the boot past its last step (a white frame with the side art bars, and
// an update every second frame under the fixed clock), in seconds per frame
// (per_frame: 1u is 1 us). The frame lists are emptied after every frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/main_scene.guest.h"
#include "game/core/top/main_scene.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/platform_state.h"
#include "game/engine/resource/texture.guest.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

class BridgeFrames {
 public:
  BridgeFrames() {
    gl_ctx_reset_for_tests();
    gl_frame_discard();
    gpu_presentation.drawable_w = gpu_presentation.target_w = 1280;
    gpu_presentation.drawable_h = gpu_presentation.target_h = 720;
    jni_reset_for_tests();
    jni_env_build();
    memory_lists_reset_for_tests();
    platform_state_reset_for_tests();
    graphics_state_reset_for_tests();
    char pattern[] = "/tmp/trx-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(root_ / "saves");
    java_paths_set((root_ / "saves").c_str(), root_.c_str(), root_.c_str());
    libc_fixed_clock_enable();
    GameBridge b{};
    b.main_context = ctx;
    b.env = jni_env();
    b.activity = guest_addr(jni_activity());
    b.init = guest_named_address(MainActivity_init);
    b.size_change = guest_named_address(MainActivity_sizeChange);
    b.touch = guest_named_address(MainActivity_touch);
    b.render = image.addr(0x41b50c);
    guest_bridge_set_for_tests(b);
    guest_init();
    guest_size_change(1280, 720);
    // The scene as render makes it, the game held in the boot past its steps
    // in the battle scene (whose back-button rule reads battle fields only).
    const uint64_t scene = call(operator_new, {sizeof(MainScene)});
    guest_ptr<MainScene>(scene)->vtable = top_vtable(TopVtable::kMainScene);
    guest_ptr<MainScene>(scene)->next_update_time = 0;
    guest_write<uint64_t>(top_role(TopRole::kMainScene), scene);
    call(MainScene_Initialize, {scene});
    game()->boot_step = 100;
    game()->scene = 4;
    guest_frame();
    for (uint64_t n = 7; n <= 10; ++n) call(KelTexture_CreateTexture_size, {call(GetTexture, {n}), 64, 256});
  }
  ~BridgeFrames() {
    game()->scene = 2;
    call(MainActivity_finalize, {jni_env(), 0});
    guest_bridge_set_for_tests(GameBridge{});
    g_fixed_clock.on.store(0);
    engine_jni_globals_set(0, 0);
    jni_reset_for_tests();
    memory_lists_reset_for_tests();
    gl_frame_discard();
    std::filesystem::remove_all(root_);
  }
  BridgeFrames(const BridgeFrames&) = delete;
  BridgeFrames& operator=(const BridgeFrames&) = delete;

  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx->x[n++] = a;
    fn(ctx, 0);
    return ctx->x[0];
  }
  GameClass* game() { return guest_ptr<GameClass>(app_object()->game); }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  std::filesystem::path root_;
};

void BM_RenderIdleSceneThroughTheBridge(benchmark::State& state) {
  BridgeFrames f;
  for (auto _ : state) {
    guest_frame();
    gl_frame_discard();
  }
  benchmark::DoNotOptimize(f.game()->boot_step);
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderIdleSceneThroughTheBridge);

}  // namespace
