// The controller look's battle-button test on the 1.1.3 game.
#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/wide_state.h"

namespace {

constexpr uint32_t kScene = 0x166dc, kTargetSelection = 0x47718;
constexpr uint32_t kItemId = 0x04, kItemX = 0x1c, kItemY = 0x20, kItemW = 0x24, kItemH = 0x28, kItemKind = 0x98;

}  // namespace

// Tests run in order and the first match wins. With no GameClass, a zero item or a scene word
// other than 4, the answer is 0, so the item stays visible.
int ctrlui_battle_button_hidden_113(uint64_t item) {
  const uint32_t game = cui_game_class_113();
  if (game == 0 || item == 0 || cui_load<int32_t>(uint64_t{game} + kScene) != 4) return 0;
  const float y = cui_load<float>(item + kItemY);
  // Takes the widescreen margin off items below the top row, so the fixed rows still match: with a
  // margin of 20, y 253 gives 233.
  const float yy = y > 8.0f ? y - float(enh_wide_margin_y()) : y;
  const float x = cui_load<float>(item + kItemX), w = cui_load<float>(item + kItemW),
              h = cui_load<float>(item + kItemH);
  if (yy == 8.0f && w == 136.0f && h == 40.0f) return 1;
  if (x < -1000.0f) return 1;
  const int32_t id = cui_load<int32_t>(item + kItemId);
  // Ids -5 to -2 on row 233 are hidden just while the look is active.
  if (ctrlui_active() != 0 && yy == 233.0f && id >= -5 && id <= -2) return 1;
  if (cui_load<uint8_t>(uint64_t{game} + kTargetSelection) != 0)
    return yy == 233.0f && cui_load<int32_t>(item + kItemKind) == 163 ? 1 : 0;
  return 0;
}

int ctrlui_battle_button_hidden_thunk_113(uint64_t item) { return ctrlui_battle_button_hidden_113(item); }
