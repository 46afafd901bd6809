// The controller look's decisions on the 1.1.3 game: its dispatcher at the
// mid-function sites (1.2.0 site address as key, registers through the site
// maps), its draw hook at the draw sites, and the band, window and list
// rules on the 1.1.3 offsets and state. The rules are the shared ones
// (enhance/ctrlui_band.h, ctrlui_hook.h, ctrlui_draw.h) on the 1.1.3
// bindings. Main thread.
#pragma once

#include <cstdint>

#include "engine113/jit.h"
#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_hook.h"

// The 1.1.3 field offsets of the band's and the dispatcher's rules.
extern const CtrlUiOffsets kCtrlUiOffsets113;
extern const CtrlUiHookOffsets kCtrlUiHookOffsets113;
// The 1.1.3 state: the band's, the dispatcher's and the word shared with
// the 1.1.3 layout hooks (1: leave fills and battle windows unwidened).
extern CtrlUiBandState g_ctrlui_band_113;
extern CtrlUiHookState g_ctrlui_hook_113;
extern int32_t ctrlui_no_widen_113;

const CtrlUiBinding& ctrlui_binding_113();
const CtrlUiHookBinding& ctrlui_hook_binding_113();
// The 1.1.3 registers of a site: argument slots through cui_arg_read /
// cui_arg_write, registers 8..30 through cui_reg_read / cui_reg_write.
CtrlUiRegs ctrlui_regs_113(GuestContext113* ctx);

void ctrlui_hook_113(GuestContext113* ctx, uint64_t site_120);
// Nonzero: the draw site's function is drawn or hidden (return to lr).
int ctrlui_draw_hook_113(GuestContext113* ctx, uint64_t address_120);
// 1 when the controller look keeps a battle item hidden (a touch-only button
// or one moved off screen); its forwarder for the pad UI's port.
int ctrlui_battle_button_hidden_113(uint64_t item);
int ctrlui_battle_button_hidden_thunk_113(uint64_t item);
// The top row of the active battler's sprite picture; 1 with *row set.
int enh_battler_sprite_top_113(int* row);
// 1 when the look is active in battle and x is one of the band's target columns.
int ctrlui_band_target_x_113(float x);
uint64_t ctrlui_target_pick_113(uint64_t list, int row);
int ctrlui_is_band_window_113(uint64_t record);
void ctrlui_window_place_113(uint64_t record);
void ctrlui_window_restore_113(uint64_t record);
void ctrlui_window_icons_113(uint64_t record, int set);
void ctrlui_flip_lists_113(GuestContext113* ctx);
void ctrlui_party_shift_apply_113();
void ctrlui_band_mp_draw_113(GuestContext113* ctx, uint64_t battle, uint64_t graphics);
void ctrlui_band_text_x_113(GuestContext113* ctx, int column, int base, uint64_t value);
int ctrlui_band_place_113(uint64_t list, int x, int width);
void ctrlui_title_prompt_113(GuestContext113* ctx);

#if TRX_TEST_HOOKS
// Back to the program-start state.
void ctrlui_reset_113_for_tests();
// Test builds: each entry of the two hooks with what the maps give.
struct CtrlUiHookCall113 {
  uint64_t site;  // 1.2.0 site or function address
  int draw;       // 1 the draw hook
  uint32_t r[16];
  uint32_t reg[32];  // cui_reg_read 0..31
  uint32_t arg[9];   // cui_arg_read 0..8
};
const CtrlUiHookCall113* ctrlui_hook_calls_113(int* count);
void ctrlui_hook_calls_clear_113();
// Overrides for the site-table tests: the dispatcher only hides (argument
// slot 2 = -2000) at this 1.2.0 site; the draw hook only answers this at
// its address. 0 ends the override.
void ctrlui_hook_hide_at_113(uint64_t site_120);
void ctrlui_draw_hook_answer_113(uint64_t address_120, int answer);
#endif
