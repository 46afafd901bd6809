// Motion smoothing's six sites in the 1.2.0 game.
#include "enhance/interp_hook.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "enhance/hook_dispatchers.h"
#include "enhance/interp.h"
#include "game/engine/scene/tracked_block.h"
#include "game/field/field_class.h"
#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/log.h"

namespace {

constexpr uint64_t kRender = 0x41b50c;            // the game's JNI render entry
constexpr uint64_t kAppRun = 0x3adc20;            // App::run
constexpr uint64_t kLoadMap = 0x3b1bd4;           // FieldClass::LoadMap
constexpr uint64_t kMoveCharaControl = 0x3b780c;  // FieldClass::MoveCharaControl
constexpr uint64_t kSceneDraw = 0x3b0328;         // FieldClass::SceneDraw
constexpr uint64_t kMainSceneDraw = 0x3f69bc;     // MainScene::Draw

// The field and character of the last MoveCharaControl, for the log.
uint64_t g_field = 0, g_chara = 0;

int32_t word(uint64_t at) { return guest_read<int32_t>(at); }

// The field's scroll layers, when their allocation holds all four smoothed
// (a game allocation with fewer gives none). A field without map layers has
// none: its pointer is left over from a released map, whose block may be
// gone.
uint64_t layer_array(uint64_t field) {
  if (field == 0 || guest_read<int32_t>(field + offsetof(FieldClass, layer_count)) <= 0) return 0;
  const uint64_t array = guest_read<uint64_t>(field + offsetof(FieldClass, scroll_infos));
  const uint64_t end = array != 0 ? tracked_block_end(array) : 0;
  if (end != 0 && end < array + static_cast<uint64_t>(kInterpLayers) * kInterpLayerSize) return 0;
  return array;
}

void blend(uint64_t field) {
  if (field == 0) return;
  const uint64_t layers = layer_array(field);
  interp_blend(guest_ptr<const void>(field), guest_ptr<int32_t>(field + offsetof(FieldClass, charas)),
               layers != 0 ? guest_ptr<int32_t>(layers) : nullptr);
}

void log_chara() {
  const InterpState& s = interp_state();
  if (!s.log || g_chara == 0) return;
  std::string layers;
  const uint64_t array = layer_array(g_field);
  for (int l = 0; array != 0 && l < kInterpLayers; ++l) {
    const uint64_t at = array + static_cast<uint64_t>(l) * kInterpLayerSize;
    char one[96];
    std::snprintf(one, sizeof one, " L%d(%d,%d s %d,%d)", l, word(at + kInterpLayerOffsets[0]),
                  word(at + kInterpLayerOffsets[1]), word(at + kInterpLayerOffsets[2]),
                  word(at + kInterpLayerOffsets[3]));
    layers += one;
  }
  log_printf("interp: r%d f%d steps %d chara %#llx +34 %d +54 %d +58 %d [3] %d [4] %d layers%s\n",
             static_cast<int>(s.restores), guest_frame_count, static_cast<int>(s.steps),
             static_cast<unsigned long long>(g_chara - g_field), word(g_chara + 0x34), word(g_chara + 0x54),
             word(g_chara + 0x58), word(g_chara + 0xc), word(g_chara + 0x10), layers.c_str());
}

}  // namespace

int interp_hook(GuestContext* ctx, uint64_t site) {
  switch (site) {
    case kRender:
      interp_restore_step();
      break;
    case kAppRun:
      interp_step_timer();
      break;
    case kLoadMap:
      interp_history_reset();
      break;
    case kMoveCharaControl:
      g_field = guest_pointer(ctx, 0);
      g_chara = guest_pointer(ctx, 1);
      break;
    case kSceneDraw:
      blend(guest_pointer(ctx, 0));
      break;
    case kMainSceneDraw:
      log_chara();
      break;
    default:
      break;
  }
  return 0;
}

void interp_hook_reset_for_tests() {
  g_field = 0;
  g_chara = 0;
}
