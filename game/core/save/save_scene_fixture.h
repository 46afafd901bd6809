// The save scene's tests: the save state fixture (a real save.bin, the
// member rules and the field's flag store) with the data set's save-scene
// layout and system messages, the game's view and touch panel fed step by
// step, and a logic step that runs the modal dialog while it is open and
// the save scene otherwise, as the game's step does. Each step notes the
// sound effect the game's sound control was asked for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/save/save_fixture.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/system_block.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "support/game_data_builder.h"

class SaveSceneTest : public SaveStateTest {
 protected:
  void SetUp() override {
    SaveStateTest::SetUp();
    make_view_graphics(640, 384);
    call(KelTouchPanel_Initialize, {panel_addr()});
    layout_ = gamedata::layout_file(gamedata::save_scene_layout());
    data_extent_note(guest_addr(layout_.data()), static_cast<int64_t>(layout_.size()));
    game().layout_table = guest_addr(layout_.data());
    std::vector<std::vector<std::string>> entries;
    for (const std::string& t : gamedata::save_scene_messages()) entries.push_back({t});
    messages_ = gamedata::message_section(entries);
    data_extent_note(guest_addr(messages_.data()), static_cast<int64_t>(messages_.size()));
    ctx()->x[8] = guest_addr(&game().system_messages);
    call(GameClass_LoadMessageData_UTF8, {game_addr(), guest_addr(messages_.data()), 0, 0, 1, 6});
    call(setMemoryListType, {0});
    game().field.player_chara = at(game().field.charas[0]);  // as the field's start leaves it
  }
  // A state the scene asked for, taken on at the next step.
  void settle() { step(); }
  void TearDown() override {
    if (game().save_scene_open != 0) method(GameClass_EndSaveScene);
    if (game().dialog_widget != 0) method(GameClass_CloseDialog);
    data_extent_forget(guest_addr(layout_.data()));
    data_extent_forget(guest_addr(messages_.data()));
    SaveStateTest::TearDown();
  }

  // A save.bin of these used slots (play time 100 + slot) with byte 13 set,
  // and the summaries read from it.
  void use_save(std::initializer_list<int> slots, uint8_t last = 0) {
    SaveBuilder save;
    for (int s : slots) save.used(s, 100 + static_cast<uint32_t>(s));
    save.last_slot(last);
    write_save(save);
    method(GameClass_InitSystemSaveBuffer);
    guest_write<uint8_t>(game().system_save + 13, last);  // the block is read from the file once
    method(GameClass_LoadSaveInfo);
  }
  void open(int mode, int param = 0) {
    method(GameClass_StartSaveScene_param, {static_cast<uint32_t>(mode), static_cast<uint32_t>(param)});
  }

  // ---- One logic step ----

  uint64_t panel_addr() { return guest_addr(&view_->touch_panel); }
  void touch(int32_t action, float x = 0, float y = 0) {
    call(KelTouchPanel_SetData, {panel_addr(), static_cast<uint32_t>(action), 0}, {x, y});
  }
  // The dialog while it is open, else the save scene; the keys of the step
  // then cleared. The sound requested in the step, 0 for none.
  int step(uint32_t trigger = 0, uint32_t repeat = 0) {
    call(KelTouchPanel_Update, {panel_addr()});
    game().key_trigger = trigger;
    game().key_repeat = repeat;
    game().sound_ctrl.request[1] = 0;
    game().sound_ctrl.id[1] = 0;
    if (game().dialog_open != 0)
      method(GameClass_DialogExec);
    else if (game().save_scene_open != 0)
      method(GameClass_SaveSceneExec);
    game().key_trigger = game().key_repeat = 0;
    const int heard = game().sound_ctrl.request[1] != 0 ? game().sound_ctrl.id[1] : 0;
    sounds_.push_back(heard);
    return heard;
  }
  // A tap on the menu widget with this id (a list row by its slot's id):
  // finger down, up, one step each; the sound of the release step.
  int tap(int32_t id) {
    const MenuWidgetEntry* e = widget(id);
    EXPECT_NE(e, nullptr) << "no widget " << id;
    if (e == nullptr) return -1;
    const float x = static_cast<float>(e->x + e->w / 2);
    const float y = static_cast<float>(e->y + e->h / 2 - row_shift(*e));
    touch(kTouchDown, x, y);
    step();
    touch(kTouchUp, x, y);
    return step();
  }
  // The entry of the table whose touch id is `id` now.
  const MenuWidgetEntry* widget(int32_t id) {
    const MenuClass& m = game().menu;
    const int32_t first = m.scroll_row_height > 0 ? m.scroll_pos / m.scroll_row_height : 0;
    for (const MenuWidgetEntry& e : m.widget) {
      if (e.id == 0) continue;
      const bool row = (e.param & kWidgetListRow) != 0;
      if ((row ? e.id + first : e.id) == id) return &e;
    }
    return nullptr;
  }
  int32_t row_shift(const MenuWidgetEntry& e) {
    const MenuClass& m = game().menu;
    if ((e.param & kWidgetListRow) == 0 || m.scroll_row_height <= 0) return 0;
    return m.scroll_pos % m.scroll_row_height;
  }
  // The open dialog answered: yes by its yes button, no by the back key,
  // a message by the decide key; then steps until it has closed.
  void answer(bool yes) {
    ASSERT_EQ(game().dialog_open, 1);
    step();  // the opening step
    if (game().dialog_widget != 0 && yes) {
      touch(kTouchDown, 212, 224);
      step();
      touch(kTouchUp, 212, 224);
      step();
    } else {
      step(game().dialog_widget != 0 ? 0x400000u : 0x20u);
    }
    for (int i = 0; i < 4 && game().dialog_open != 0; ++i) step();
    ASSERT_EQ(game().dialog_open, 0);
  }
  std::string dialog_text() { return game().dialog_message != 0 ? guest_ptr<const char>(game().dialog_message) : ""; }

  std::vector<uint8_t> layout_, messages_;
  std::vector<int> sounds_;
};
