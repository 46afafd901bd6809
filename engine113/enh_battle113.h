// The widescreen handlers of the 1.1.3 game's battle, menus and world map:
// the battle background at the game's own image draw, the routines whose
// depth tells the item and widget handlers where an item is made, the
// battle windows and positions, the battle drawer's downward shift, the
// touch rectangles (which also carry the controller look's point), the
// enemy base shift, added widgets and menu items, the menu slide, the
// layout coordinate and the world map. enh_install_hooks registers them
// from enh_battle_rows_113 and enh_additem_rows_113 (engine113/wide113.h).
// Main thread.
#pragma once

#include <cstdint>

// What the handlers keep between their hooks.
struct EnhBattle113 {
  // The battle drawer's translation (0: none) and the graphics object it
  // was pushed on.
  int32_t translation = 0;
  uint32_t translation_graphics = 0;
  // The translation taken off around a widget's draw, and its object.
  int32_t widget_translation = 0;
  uint32_t widget_graphics = 0;
  // The frame's widening held at 16:9 for the rest of the battle drawer.
  bool limited_widening = false;
  // The world map's matrix pushed for its draw, and the no-widen flags set
  // around its panel.
  bool world_map_matrix = false;
  bool world_map_no_widen = false;
  // One re-entry flag per whole-function routine.
  bool reentry[8] = {};
};

const EnhBattle113& enh_battle_state_113();

#if TRX_TEST_HOOKS
void enh_battle_reset_for_tests_113();
#endif
