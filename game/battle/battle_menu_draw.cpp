// The command menu's page of the current menu mode, picked through the
// library's page table: the command buttons, a skill or item list in its
// window, the equipment change's two windows; target selection instead
// while it runs.
//
// Safe forms: a page table entry that names no page draws nothing.
#include "game/battle/battle_class.h"
#include "game/battle/battle_draw_calls.h"
#include "game/battle/battle_menu_draw.guest.h"
#include "game/battle/command_menu.h"
#include "game/battle/target_cursors.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_hooks.h"

using namespace command_menu;
using engine::call_args;

namespace {

// One byte per menu mode 1-5: the page, in units of 4 bytes from the
// switch's base.
constexpr uint64_t kPageTable = 0x318102;
constexpr int32_t kFirstMode = 1, kLastMode = 5;
// Compared with the raw table bytes, so these are not plain indices: 23 stands for a page 92 bytes
// past the base.
constexpr uint8_t kCommandPage = 0, kListPage = 23, kAbilityListPage = 30, kEquipPage = 34;
constexpr uint64_t kListWindowSite = 0x38886c;

// Draws a window across the full 640 width from x 0. A site of 0 means the window has no hook.
void window(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t y, int32_t h, uint64_t site) {
  window_registers(ctx, g, 0, y, 640, h, 160);
  // Runs after the registers are loaded and before the call, so a hook can still change the
  // window: adding 10 to y turns 56 into 66.
  if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(GameClass_DrawWindow);
}

void widget(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t k, uint64_t g) {
  call_args(frame, ctx, MenuWidget_Draw, {widget_at(self, k), g});
}

}  // namespace

// x19 the battle, x20 g.
GUEST_NAMED(BattleClass_DrawCommandMenuPage, "BattleClass::DrawCommandMenuPage(KelGraphics3D*)") {
  const uint64_t self = guest_pointer(ctx, 0);
  // The buttons stay hidden while the delay is above 0; StartBattleMenu sets it to 4.
  if (battle(self)->menu_delay > 0) return;
  GuestFrame frame(ctx, kPlace, 16);
  widget(frame, ctx, self, kCommandMenu, guest_pointer(ctx, 1));
}

GUEST_NAMED(BattleClass_DrawListMenuPage, "BattleClass::DrawListMenuPage(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  window(frame, ctx, ctx->x[20], 56, 216, kListWindowSite);
  // Widget 0 holds the command buttons, so the lists start at 1: the first command being entered
  // draws widget 1, the second widget 2.
  widget(frame, ctx, ctx->x[19], entry_index(ctx->x[19]) + 1, ctx->x[20]);
}

GUEST_NAMED(BattleClass_DrawAbilityListMenuPage, "BattleClass::DrawAbilityListMenuPage(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), w32(battle(ctx->x[19])->menu_index)});
  // The drawing is shared, so a change to the list page's window or widget choice shows here too.
  call_args(frame, ctx, BattleClass_DrawListMenuPage, {ctx->x[19], ctx->x[20]});
}

GUEST_NAMED(BattleClass_DrawEquipMenuPage, "BattleClass::DrawEquipMenuPage(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  window(frame, ctx, ctx->x[20], 56, 41, 0);
  // Starts at 95 while the window above ends at 56 + 41 = 97, so the two overlap by two rows.
  window(frame, ctx, ctx->x[20], 95, 173, 0);
  widget(frame, ctx, ctx->x[19], kEquipMenu, ctx->x[20]);
}

GUEST_NAMED(BattleClass_BattleMenuDraw, "BattleClass::BattleMenuDraw(KelGraphics3D*)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  // Tested before the mode, so target selection is drawn whatever the mode is.
  if (battle(self)->target_select != 0) {
    call_args(frame, ctx, BattleClass_SelectTargetDraw, {self, g});
    return;
  }
  const int32_t mode = battle(self)->menu_state;
  // Keeps the table read inside its five bytes; modes such as 0, 6 or -1 draw nothing.
  if (mode < kFirstMode || mode > kLastMode) return;
  const uint64_t site = kPageTable + static_cast<uint64_t>(mode - kFirstMode);
  const uint8_t page = guest_read<uint8_t>(guest_image_addr(site));
  // The byte decides, not the mode: with 34 in the first entry, mode 1 draws the equipment page.
  GuestFn fn = page == kCommandPage       ? BattleClass_DrawCommandMenuPage
               : page == kListPage        ? BattleClass_DrawListMenuPage
               : page == kAbilityListPage ? BattleClass_DrawAbilityListMenuPage
               : page == kEquipPage       ? BattleClass_DrawEquipMenuPage
                                          : nullptr;
  // A byte matching no page, such as 7, ends the program here, so the call below has a page to
  // run.
  if (fn == nullptr) guest_fatal_jump_table(ctx, site, page);
  call_args(frame, ctx, fn, {self, g});
}
