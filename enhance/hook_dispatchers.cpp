/*
 * Fills the runtime's hook slots with the dispatchers and binds the rule limits by address, so
 * later changes to those g_tweak fields need no new bind.
 */
#include "enhance/hook_dispatchers.h"

#include "enhance/tweak_state.h"
#include "runtime/rule_limits.h"

void enh_hook_dispatchers_install() {
  guest_hook_install(GuestHook::kEnhLayout, enh_layout_hook);
  // enh_text_hook, ctrlui_hook, ctrlui_draw_hook and enh_title_hook also have weak definitions
  // that return 0.
  guest_hook_install(GuestHook::kEnhText, enh_text_hook);
  guest_hook_install(GuestHook::kCtrlUi, ctrlui_hook);
  guest_hook_install(GuestHook::kCtrlUiDraw, ctrlui_draw_hook);
  guest_hook_install(GuestHook::kInterp, interp_hook);
  guest_hook_install(GuestHook::kPadUiSlidePad, padui_slidepad_hook);
  guest_hook_install(GuestHook::kTweakLevel, tweak_level_hook);
  guest_hook_install(GuestHook::kSaveInfo, saveinfo_hook);
  guest_hook_install(GuestHook::kPadUiMenuWidgetUpdate, padui_menuwidget_update_hook);
  guest_hook_install(GuestHook::kEnhTitle, enh_title_hook);
  // The game's rules read the level-cap setting's limits on every call.
  rule_limits_bind({&g_tweak.highest_level_index, &g_tweak.hp_limit, &g_tweak.mp_limit});
}
