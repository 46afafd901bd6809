// The save scene's drawing tests: the menus' drawing kit with the data set's
// save-scene layout and system messages, the glyphs of their texts ready,
// every slot place empty and the list scrolled to its top in state 1.
#pragma once

#include "support/menu_fixture.h"

class SaveSceneDrawKit : public MenuTest {
 protected:
  void use_save_scene_data() {
    use_layout(gamedata::save_scene_layout());
    use_messages(gamedata::save_scene_messages());
    prepare("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ?'.:/-");
    for (auto& slot : gc()->member_blocks)
      for (MEMBER_STATUS& m : slot) m.id = -1;
    MenuClass& m = menu();
    m.scroll_top = 26;
    m.scroll_height = 352;
    m.scroll_row_height = 88;
    m.scroll_rows = 15;
    gc()->save_scene_state = 1;
    gc()->save_scene_phase = 1;
  }
};
