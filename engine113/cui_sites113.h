// The controller look's hook points on the 1.1.3 game: the site table (each
// 1.2.0 mid-function point with its 1.1.3 point, register and argument maps,
// conditions and predicate), the draw-site table (function entries) and
// their hook handlers. Main thread.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

struct CtrlUiSitePair {
  int8_t number;    // 1.2.0 register or argument slot; negative: empty
  int8_t location;  // its 1.1.3 location code
};

struct CtrlUiSiteRow {
  uint32_t site_120;
  uint32_t site_113;
  CtrlUiSitePair regs[4];
  CtrlUiSitePair args[4];
  uint32_t require_r1;
  uint8_t skip_if_hidden;
  int (*predicate)(GuestContext113* ctx);
  uint32_t require_r6;
};

struct CtrlUiDrawSite {
  uint32_t address_120;
  uint32_t site_113;
  const char* name;
};

constexpr int kCtrlUiSiteRows = 140;
constexpr int kCtrlUiDrawSites = 12;
const CtrlUiSiteRow* ctrlui_site_rows_113();
const CtrlUiDrawSite* ctrlui_draw_sites_113();
// The draw site of a 1.2.0 function address; null none.
const CtrlUiDrawSite* ctrlui_draw_site_113(uint64_t address120);

// The predicates of rows 24 and 25, 49 and 91.
int cui_pred_text_table(GuestContext113* ctx);
int cui_pred_span(GuestContext113* ctx);
int cui_pred_r1_matches(GuestContext113* ctx);

// The handlers: a mid-function point (user value: its library offset), the
// same run by a hook that owns the point, and a draw-site entry (user value:
// the 1.2.0 function address).
int ctrlui_site_handler_113(GuestContext113* ctx, uint32_t address, uint64_t site_113);
int ctrlui_site_run_113(GuestContext113* ctx, uint32_t site_113);
int ctrlui_draw_site_handler_113(GuestContext113* ctx, uint32_t address, uint64_t address_120);

// Whether the installer found a 32-bit BL or BLX at a point (a skip row may
// skip only such a call); set by the installer.
void ctrlui_site_call_mark_113(uint32_t site_113, bool is_call);
bool ctrlui_site_is_call_113(uint32_t site_113);
// Whether a Thumb instruction at a guest address is a 32-bit BL or BLX.
bool cui_thumb_call_at(uint32_t address);

// The controller-look hooks' on flag (controller_ui != 0 as last applied).
bool ctrlui_hooks_on_113();
void ctrlui_hooks_on_set_113(bool on);
