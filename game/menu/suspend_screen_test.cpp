// The suspend screen stepped through the mode machine and the shared
// dialog on the menus' fixture, with the real save layer on a save.bin in
// the test's save folder: the question, the answers, the record written
// (or the write refused), the messages and the way to the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/save/save_slot_summary.h"
#include "game/core/top/dialog.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "game/menu/menu_modes.guest.h"
#include "host/save_file.h"
#include "support/save_builder.h"
#include "support/test_files.h"

namespace {

class SuspendScreenTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    call(SetSaveDirectory);
    party({0, 1});
    SaveBuilder save;
    save.used(0, 100);
    write_file(save_path("save.bin"), save.str());
    before_ = read_file(save_path("save.bin"));
  }
  void TearDown() override {
    if (gc()->dialog_open != 0 || gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    MainMenuTest::TearDown();
  }
  std::string message() const { return guest_ptr<const char>(gc_message()); }
  uint64_t gc_message() const { return const_cast<SuspendScreenTest*>(this)->gc()->dialog_message; }
  // The main menu asks for the suspend screen; its first step asks.
  void ask() {
    open_active(kMenuMain);
    menu().next_mode = kMenuSuspend;
    menu_step();
    ASSERT_EQ(menu().mode, kMenuSuspend);
    ASSERT_EQ(gc()->dialog_open, 1);
  }
  // The open dialog stepped with the key held in each step until it has
  // closed (it waits one step, takes the key, closes in the next).
  void close_dialog_with(uint32_t key) {
    for (int n = 0; n < 4 && gc()->dialog_open != 0; ++n) menu_step(key);
    ASSERT_EQ(gc()->dialog_open, 0);
  }
  std::string suspend_record() const {
    return read_file(save_path("save.bin")).substr(kSaveSuspendAt, kSaveSuspendSize);
  }

  std::string before_;
};

// The question: two buttons, message 39 as stored, kept open, the button
// sound 0; the screen waits in sub-state 1.
TEST_F(SuspendScreenTest, TheQuestion) {
  ask();
  EXPECT_EQ(gc()->dialog_type, 1);
  EXPECT_EQ(message(), "m39");
  EXPECT_EQ(gc()->dialog_remain, 1);
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(gc()->reserve_soft[0], 9);
  EXPECT_EQ(sound_requested(), 0);
}

// Yes with a good write: sound 2 and message 40; once it is closed, music
// 0, the slots read again and the wipe to the title. The record is in
// save.bin with its check byte.
TEST_F(SuspendScreenTest, YesWithAGoodWrite) {
  ask();
  gc()->dialog_open = 0;
  gc()->dialog_result = 100;
  menu_step();
  EXPECT_EQ(sound_requested(), 2);
  EXPECT_EQ(gc()->dialog_open, 1);
  EXPECT_EQ(gc()->dialog_type, 0);
  EXPECT_EQ(message(), "m40");
  EXPECT_EQ(gc()->dialog_remain, 1);
  EXPECT_EQ(menu().sub_state, 2);
  const std::string record = suspend_record();
  ASSERT_EQ(record.size(), kSaveSuspendSize);
  EXPECT_NE(record, before_.substr(kSaveSuspendAt, kSaveSuspendSize));
  EXPECT_EQ(static_cast<uint8_t>(record[kSaveSuspendCheckByte]),
            save_suspend_check_byte(reinterpret_cast<const uint8_t*>(record.data())));
  EXPECT_EQ(read_file(save_path("save.bin")).substr(0, kSaveSuspendAt), before_.substr(0, kSaveSuspendAt))
      << "the slots untouched";
  gc()->save_slot_summary[0].used = 0;
  close_dialog_with(kConfirm);
  EXPECT_EQ(gc()->wipe_active, 0);
  gc()->sound_ctrl = SoundCtrlClass{};
  gc()->sound_ctrl.current_bgm = 5;  // music 0 is asked for only over other music
  call(GameClass_MainFunc, {game()});
  EXPECT_EQ(gc()->sound_ctrl.request[0], 1);
  EXPECT_EQ(gc()->sound_ctrl.id[0], 0);
  EXPECT_EQ(gc()->wipe_active, 1);
  EXPECT_EQ(gc()->wipe_scene, 1);
  EXPECT_NE(gc()->save_slot_summary[0].used, 0) << "the slot summaries read again";
}

// Yes with a failing write (save.bin cannot be written): sound 3, message
// 41 over the main menu; nothing written.
TEST_F(SuspendScreenTest, YesWithAFailingWrite) {
  std::filesystem::remove(save_path("save.bin"));
  std::filesystem::create_directory(save_path("save.bin"));
  ask();
  gc()->dialog_open = 0;
  gc()->dialog_result = 100;
  menu_step();
  EXPECT_EQ(sound_requested(), 3);
  EXPECT_EQ(gc()->dialog_open, 1);
  EXPECT_EQ(gc()->dialog_type, 0);
  EXPECT_EQ(message(), "m41");
  EXPECT_EQ(menu().next_mode, kMenuMain);
  EXPECT_TRUE(std::filesystem::is_directory(save_path("save.bin")));
  close_dialog_with(kConfirm);
  menu_step();
  EXPECT_EQ(menu().mode, kMenuMain);
  EXPECT_EQ(gc()->wipe_active, 0);
}

// No (the cancel key) or a dialog closed otherwise: the main menu, nothing
// written and no sound from the screen.
TEST_F(SuspendScreenTest, NoReturnsToTheMainMenu) {
  for (const int32_t answer : {101, 103}) {
    SCOPED_TRACE(answer);
    ask();
    gc()->dialog_open = 0;
    gc()->dialog_result = answer;
    menu_step();
    EXPECT_EQ(sound_requested(), 0);
    EXPECT_EQ(menu().next_mode, kMenuMain);
    EXPECT_EQ(gc()->dialog_remain, 0);
    EXPECT_EQ(read_file(save_path("save.bin")), before_);
    call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
  ask();
  close_dialog_with(kCancel);
  EXPECT_EQ(gc()->dialog_result, 101);
  menu_step();
  EXPECT_EQ(sound_requested(), 0);
  EXPECT_EQ(menu().next_mode, kMenuMain);
  EXPECT_EQ(read_file(save_path("save.bin")), before_);
}

}  // namespace
