// The skill information over the lower band while a command's list is
// shown: the strip with the battler's name and MP (and a magic's cost), and
// the help window with the name and help text of the entry under the cursor
// in the magic list, the item list or the equipment change.
//
// Safe forms: a list without a selected entry, an id past its table and a
// battler without a member record draw no name and no help text; a slot of
// a member that is missing shows nothing.
#include "game/battle/battle_class.h"
#include "game/battle/battle_draw_calls.h"
#include "game/battle/battle_provider.h"
#include "game/battle/command_menu.h"
#include "game/battle/skill_info_window.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_strings.guest.h"
#include "runtime/guest_hooks.h"

using namespace command_menu;
using engine::call_args;

namespace {

constexpr int32_t kLeftMiddle = 17, kRightMiddle = 20, kLeftTop = 9;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kStripY = 287;
constexpr int32_t kMpLabel = 21, kCostLabel = 139, kSecondCostLabel = 140, kHeaderHelp = 487;
constexpr uint8_t kSecondCostKind = 2;
constexpr int32_t kMagicMode = 2, kItemMode = 3, kEquipMode = 4, kSecondEquipMode = 5;
constexpr int32_t kNamedSlots = 3;  // equipment slots whose item the equipment list names
constexpr uint64_t kHelpWindowSite = 0x387ec0, kNameSite = 0x387ef8, kHelpTextSite = 0x387f30;

BTLACT* battler_at(uint64_t p) { return guest_ptr<BTLACT>(p); }

// x19 the battle, x20 g; the entry's name in x21 and its help text in x22,
// 0 for none.
struct InfoPainter {
  GuestFrame& frame;
  GuestContext* ctx;

  void colour(uint32_t c) { call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[20], c}); }
  void window(int32_t y, int32_t h, uint64_t site) {
    window_registers(ctx, ctx->x[20], 0, y, 640, h, 160);
    if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
    frame.call(GameClass_DrawWindow);
  }
  void text(uint64_t s, int32_t x, int32_t y, int32_t anchor, uint64_t site) {
    string_registers(ctx, ctx->x[20], s, x, y, anchor);
    if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
    frame.call(GameClass_DrawString);
  }
  uint64_t message(int32_t n) { return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), w32(n)}); }
  uint64_t number(int32_t v) {
    return call_args(frame, ctx, GameClass_sprintf,
                     {game_address(), battle_role(BattleRole::kSkillInfoNumberFormat), w32(v)});
  }

  // The battler entering a command: the member's name, the MP label and MP.
  void strip() {
    const uint64_t a = battle(ctx->x[19])->menu_battler;
    if (a == 0) return;
    const uint64_t member = battler_at(a)->member;
    if (member != 0) text(member + offsetof(MEMBER_STATUS, name), 28, kStripY, kLeftMiddle, 0);
    text(message(kMpLabel), 226, kStripY, kLeftMiddle, 0);
    text(number(battler_at(battle(ctx->x[19])->menu_battler)->mp), 298, kStripY, kRightMiddle, 0);
  }

  // The selected entry's id of a list; false when none is selected.
  static bool selected_id(uint64_t list, int32_t* id) {
    const int32_t i = selected_entry(list);
    if (i < 0) return false;
    *id = entry_id(list, i);
    return true;
  }

  // A magic of the list: its texts, and its cost with the label of its kind
  // in the strip.
  void magic(uint64_t list) {
    int32_t id = 0;
    if (!selected_id(list, &id) || id <= 0) return;
    const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), w32(id)});
    if (m == 0) return;
    ctx->x[21] = guest_ptr<MGC_DATA>(m)->name;
    ctx->x[22] = guest_ptr<MGC_DATA>(m)->help;
    const bool second = guest_ptr<MGC_DATA>(m)->param2 == kSecondCostKind;
    text(message(second ? kSecondCostLabel : kCostLabel), 372, kStripY, kLeftMiddle, 0);
    text(number(guest_ptr<MGC_DATA>(m)->mp_cost), 486, kStripY, kRightMiddle, 0);
  }

  void item(int32_t id) {
    if (id <= 0) return;
    const uint64_t r = call_args(frame, ctx, GameClass_GetItemData, {game_address(), w32(id)});
    if (r == 0) return;
    ctx->x[21] = guest_ptr<ITEM_DATA>(r)->name;
    ctx->x[22] = guest_ptr<ITEM_DATA>(r)->help;
  }

  // An item list: the equipment row's help, or the selected item.
  void item_list(uint64_t list) {
    int32_t id = 0;
    if (!selected_id(list, &id)) return;
    const JobsMenuListControl* l = ui::list(list);
    if (l->header_row != 0 && id == l->pull_value) {
      ctx->x[22] = message(kHeaderHelp);
      return;
    }
    item(id);
  }

  // The equipment change: the bag's list, or the item in the shown slot.
  void equipment() {
    const uint64_t self = ctx->x[19];
    const uint64_t chosen = ui::widget(widget_at(self, kEquipMenu))->selected_item;
    if (chosen == 0) return;
    const int32_t id = ui::item(chosen)->id;
    if (id == kSubListId) return item_list(list_at(self, kEquipMenu));
    if (id != kEquipItemId) return;
    const int32_t slot = ui::equip_list(chosen)->selected_part;
    const uint64_t a = battle(self)->menu_battler;
    if (slot < 0 || slot >= kNamedSlots || a == 0 || battler_at(a)->member == 0) return;
    item(guest_ptr<MEMBER_STATUS>(battler_at(a)->member)->equip[slot]);
  }
};

}  // namespace

// x19 the battle, x20 g, x21 the entry's name, x22 its help text.
GUEST_NAMED(BattleClass_DrawSkillInfoWindow, "BattleClass::DrawSkillInfoWindow(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = 0;
  ctx->x[22] = 0;
  InfoPainter p{frame, ctx};
  p.window(275, 25, 0);
  p.colour(kWhite);
  p.strip();
  const int32_t mode = battle(ctx->x[19])->menu_state;
  if (mode == kMagicMode)
    p.magic(list_at(ctx->x[19], entry_index(ctx->x[19]) + 1));
  else if (mode == kItemMode)
    p.item_list(list_at(ctx->x[19], entry_index(ctx->x[19]) + 1));
  else if (mode == kEquipMode || mode == kSecondEquipMode)
    p.equipment();

  p.window(300, 84, kHelpWindowSite);
  p.colour(kWhite);
  if (ctx->x[21] != 0) p.text(ctx->x[21], 28, 308, kLeftTop, kNameSite);
  if (ctx->x[22] == 0) return;
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_pointer(ctx, 2, ctx->x[22]);
  guest_set_word(ctx, 3, 28);
  guest_set_word(ctx, 4, 336);
  guest_set_word(ctx, 5, kLeftTop);
  guest_set_word(ctx, 6, w32(-1));
  HOOK_OBSERVE(ctx, ctrlui_hook, kHelpTextSite);
  frame.call(GameClass_DrawStringMultiLine);
}
