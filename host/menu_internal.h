// Helpers shared by the settings menu's state, rows and drawing.
#pragma once

// Every two-step confirmation disarmed.
void menu_disarm_all();
// Every pad action's held flag cleared.
void menu_clear_held();
// Selects a row, disarming every confirmation when it is another one.
void menu_select_row(int row);
// The remap page: message cleared, no capture, row 0, column 0.
void menu_remap_open();
