// The controller look's title menu, list rows per page and scroll arrows:
// the sites of the controller-look hook that reshape the title's choices,
// rebuild the menu lists at a smaller pitch, run the help and shop row
// loops over the rebuilt page and draw the page arrows. Main thread.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

struct Ui11State {
  // The title: the item count laid out (0: the game's own layout), its top,
  // the cursor fields saved while the title draws, the look state last seen.
  int32_t title_count = 0, title_top = 0;
  bool title_saved = false;
  int32_t title_cursor[2] = {};
  int32_t title_look = -1;
  // The rows-per-page word while it is replaced, and the menu replacing it.
  bool word_replaced = false;
  int32_t word_saved = 0;
  uint64_t word_menu = 0;
  // The menu whose ResetWidget entry was seen, and the rows it had then.
  uint64_t reset_menu = 0;
  int32_t reset_rows = 0;
  // The rebuilt list: its menu (0: none), rows and pitch; the look state it
  // was built for (-1: no list rebuilt).
  uint64_t list_menu = 0;
  int32_t list_rows = 0, list_pitch = 0;
  int32_t rebuild_state = -1;
  // The row counter of the help and shop loops.
  int32_t counter = 0;
  int32_t mode_logged = -1;
  int32_t arrow_logs = 0;
  int32_t env_rows = -2;  // -2 until TRX_UI11_G is read, -1 when unset
  int32_t log = -1;       // TRX_UI11_LOG, -1 until read
};

extern Ui11State g_ui11;

// Game call `index` (0 GameClass::DrawMoveCursor, 1
// JobsMenuListControl::SetViewEnableItemID, 2 SoundCtrlClass::ReserveSE, 3
// GameClass::drawString, 4 KelGraphics3D::GetFontSize, 5
// GameClass::DrawWindow, 6 MenuClass::ResetWidget, 7
// GameClass::SetTitleSceneSelectMode, 8 MenuClass::DrawScrollCursor, 9
// GameClass::DrawLayoutCursor) with up to 8 integer arguments, the caller's
// registers given back; returns x0 (0 for an unknown index).
uint64_t ui11_call(int index, int argc, const uint64_t* args);
// The rows of a list page for the menu's mode (TRX_UI11_G when set).
int ui11_page_rows(uint64_t menu);
// True for a site it handles (also where its condition did not hold).
bool ui11_hook(GuestContext* ctx, uint64_t pc);

void ui11_reset_for_tests();
