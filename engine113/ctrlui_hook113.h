// The controller look's decisions on the 1.1.3 game: its dispatcher at the
// mid-function sites (1.2.0 site address as key, registers through the site
// maps), its draw hook at the draw sites and the battle-button test the pad
// UI asks. Main thread.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

void ctrlui_hook_113(GuestContext113* ctx, uint64_t site_120);
// Nonzero: the draw site's function is drawn or hidden (return to lr).
int ctrlui_draw_hook_113(GuestContext113* ctx, uint64_t address_120);
// 1 when the controller look keeps a battle item hidden (a touch-only button
// or one moved off screen); its forwarder for the pad UI's port.
int ctrlui_battle_button_hidden_113(uint64_t item);
int ctrlui_battle_button_hidden_thunk_113(uint64_t item);

#if TRX_TEST_HOOKS
// Test builds: each call of the two stand-ins above with what the maps give.
struct CtrlUiHookCall113 {
  uint64_t site;  // 1.2.0 site or function address
  int draw;       // 1 the draw hook
  uint32_t r[16];
  uint32_t reg[32];  // cui_reg_read 0..31
  uint32_t arg[9];   // cui_arg_read 0..8
};
const CtrlUiHookCall113* ctrlui_hook_calls_113(int* count);
void ctrlui_hook_calls_clear_113();
// The dispatcher's stand-in hides (argument slot 2 = -2000) at this 1.2.0
// site; the draw hook's answers this (0 none) at its address.
void ctrlui_hook_hide_at_113(uint64_t site_120);
void ctrlui_draw_hook_answer_113(uint64_t address_120, int answer);
#endif
