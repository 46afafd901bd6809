// Helpers the pad UI's rule files share over the bound layout and port.
#pragma once

#include <cstdint>

#include "enhance/padui_layout.h"
#include "enhance/padui_model.h"

namespace padui_internal {

const PadUiLayout& L();
PadUiMem M();
bool bound();
uint64_t game();
uint64_t menu();  // the MenuClass object inside GameClass
int32_t gi32(uint32_t off);
uint8_t gu8(uint32_t off);
float gf32(uint32_t off);
uint64_t gptr(uint32_t off);
// The image offset of a widget's touch-down method, 0 when it has none.
uint64_t touch_down(uint64_t widget);
void rect(uint64_t widget, float* x, float* y, float* w, float* h);
bool menu_open();
bool dialog_open();
bool save_open();
int32_t menu_mode();
// Menu open in that mode, no dialog, no save scene.
bool plain_menu(int mode);
bool chain_holds(uint64_t first, uint64_t widget);
// The first zone of the menu with that id and a positive size, 0 none.
uint64_t zone_at(uint64_t menu, int id);

}  // namespace padui_internal

// The reading steps 3 to 14 of a frame.
void padui_read_screen(const PadUiRecord* records, int count);
