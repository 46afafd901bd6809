// The controller look's title menu, list rows per page and scroll arrows:
// the sites of the controller-look hook that reshape the title's choices,
// rebuild the menu lists at a smaller pitch, run the help and shop row
// loops over the rebuilt page and draw the page arrows. Main thread.
#pragma once

#include <cstdint>

#include "enhance/ui11_rules.h"
#include "runtime/guest.h"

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
