/*
 * Wires the shared motion smoothing to three guest addresses with pre-hooks, so the game's own
 * instructions still run. Two handlers just pass the event on, while the scene handler turns the
 * object in r0 into host pointers for interp_blend; the restore functions forward to the shared
 * code.
 */
#include "engine113/interp113.h"

#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "enhance/interp.h"
#include "enhance/tweak_clock.h"

namespace {

constexpr uint32_t kAppRun = 0x1009F292;         // App::run
constexpr uint32_t kLoadMapSecond = 0x100A1F66;  // FieldClass::LoadMap's second instruction
constexpr uint32_t kSceneDraw = 0x100A10B0;      // FieldClass::SceneDraw
constexpr uint32_t kCharacters = 0xBC4, kCharacterBytes = 64 * 200, kMapObject = 0xBEA0;

void step_timer(GuestContext113*, uint32_t, uint64_t) { interp_step_timer(); }
void history_reset(GuestContext113*, uint32_t, uint64_t) { interp_history_reset(); }

void scene_draw(GuestContext113* ctx, uint32_t, uint64_t) {
  // The hook sits at the function's start, so r0 still holds the object it was called on.
  const uint32_t field = ctx->r[0];
  if (field == 0) return;
  auto* characters = static_cast<int32_t*>(guest_span_113(field + kCharacters, kCharacterBytes, "interp"));
  const uint32_t map = guest_load_113<uint32_t>(field + kMapObject, "interp");
  // Without a map the layers go in as null, while the characters are still passed.
  int32_t* layers =
      map != 0 ? static_cast<int32_t*>(guest_span_113(map, kInterpLayers * kInterpLayerSize, "interp")) : nullptr;
  interp_blend(guest_span_113(field, 4, "interp"), characters, layers);
}

}  // namespace

void interp_install_hooks() {
  interp_clock_set(tweak_clock_ns);
  interp_env_init();
  jit_hook_pre(kAppRun, step_timer, 0, "App::run(interp)");
  jit_hook_pre(kLoadMapSecond, history_reset, 0, "FieldClass::LoadMap+2(interp)");
  jit_hook_pre(kSceneDraw, scene_draw, 0, "FieldClass::SceneDraw(interp)");
}

void interp_restore_step_113() { interp_restore_step(); }
void interp_restore_113() { interp_restore(); }
