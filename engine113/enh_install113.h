// The installer of the 1.1.3 enhancement hooks: the rule and text-fit
// installers, then the rows of the handler files in one fixed order (the
// language pack, save info, AddItem and the layout scopes first; then the
// switches are read and the widescreen setting parsed; then the field rows
// and the battle, menu and world-map rows). Main thread, once at game start.
#pragma once

#include <span>

#include "engine113/wide113.h"

// Called by the game start after the chip hook and before motion
// smoothing's, the save-load and the controller UI's installers.
void enh_install_hooks();

// The row lists the installer takes, in its order of the blocks.
struct EnhRowLists113 {
  std::span<const EnhHookRow113> langpack, additem, field, battle;
};
// The handler files' lists (in test builds, those a test set in their place).
EnhRowLists113 enh_row_lists_113();

#if TRX_TEST_HOOKS
// Test builds: the lists the installer takes in place of the handler files'
// (null: theirs again).
void enh_row_lists_set_for_tests_113(const EnhRowLists113* lists);
#endif
