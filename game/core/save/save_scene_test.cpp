// The save scene's logic over a real save.bin: opening with and without the
// fade, scripted runs of keys, taps and dialog answers through the list, the
// slot page, deleting, dragging, loading, resuming and the chapter prompt,
// the cursor from the system block, closing, and the controller hook's
// sites at the list rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/save/save_record.guest.h"
#include "game/core/save/save_scene_fixture.h"
#include "game/core/save/suspend_record.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

// Confirm and back are fed to step() as triggered keys, up and down as repeating keys.
constexpr uint32_t kConfirm = 0x20, kBack = 0x400000, kUp = 0x4, kDown = 0x100;
// Lies outside the states, cursors, focus values and sounds that the scripts expect, so it cannot
// hide a real check.
constexpr int kAny = -100;

// One scripted input and what the scene holds after it: the requested state,
// the cursor, the focus and the sound of the step (kAny: not checked).
struct Act {
  // value is a key mask for kKey and kMove and a widget id for kTap; the other kinds ignore it.
  // kNo and kOk run the same code, as answer() picks the back or the decide key by whether the
  // dialog has buttons.
  enum Kind { kKey, kMove, kTap, kYes, kNo, kOk, kStep } kind;
  uint32_t value;
  // state is compared with save_scene_next_state, the state asked for, which the scene takes on at
  // the following step. In the scripts sound 1 goes with moves and page changes, 2 with a
  // completed save or load and 3 with a refusal.
  int state, cursor, focus, sound;
};

class SaveSceneScriptTest : public SaveSceneTest {
 protected:
  void run(const std::vector<Act>& script) {
    for (size_t i = 0; i < script.size(); ++i) {
      const Act& a = script[i];
      int sound = 0;
      switch (a.kind) {
        case Act::kKey:
          sound = step(a.value);
          break;
        case Act::kMove:
          sound = step(0, a.value);
          break;
        case Act::kTap:
          sound = tap(static_cast<int32_t>(a.value));
          break;
        case Act::kYes:
        case Act::kNo:
        case Act::kOk:
          // While the dialog is open step() runs only the dialog, so the scene has not yet seen
          // the answer when answer() returns. The extra step lets it react, and that step's sound
          // is the one checked.
          answer(a.kind == Act::kYes);
          sound = step();
          break;
        case Act::kStep:
          sound = step();
          break;
      }
      const GameClass& g = game();
      if (a.state != kAny) {
        // These checks do not stop the script, so one wrong act may cause failures in later ones;
        // the lowest act number is the place to look first.
        EXPECT_EQ(g.save_scene_next_state, a.state) << "act " << i;
      }
      if (a.cursor != kAny) {
        EXPECT_EQ(g.save_scene_cursor, a.cursor) << "act " << i;
      }
      if (a.focus != kAny) {
        EXPECT_EQ(g.save_scene_focus, a.focus) << "act " << i;
      }
      if (a.sound != kAny) {
        EXPECT_EQ(sound, a.sound) << "act " << i;
      }
    }
  }
  // A slot saved from the game's own state, so that it loads again.
  void saved_slots(std::initializer_list<int> slots, uint8_t last) {
    // Starts from a file without used slots and lets the game write each record itself. The
    // summaries are read last so that they include the new records, and byte 13 is set before the
    // scene opens because its cursor starts from it.
    write_save(SaveBuilder());
    method(GameClass_InitSystemSaveBuffer);
    for (int s : slots) ASSERT_EQ(method(GameClass_SaveGameData, {static_cast<uint32_t>(s)}) & 0xff, 1u);
    guest_write<uint8_t>(game().system_save + 13, last);
    method(GameClass_LoadSaveInfo);
  }
  uint32_t play_time(int slot) {
    const std::string r = saved_record(slot);
    // The time is stored high byte first in bytes 3 to 6, so 0, 0, 0, 103 reads as 103. The casts
    // to uint8_t keep bytes above 127 from turning negative, and the top byte is widened before
    // the shift by 24 so that it cannot reach an int's sign bit.
    return static_cast<uint32_t>(static_cast<uint8_t>(r[3])) << 24 | static_cast<uint8_t>(r[4]) << 16 |
           static_cast<uint8_t>(r[5]) << 8 | static_cast<uint8_t>(r[6]);
  }
};

TEST_F(SaveSceneScriptTest, OpeningFadesInUnlessTheMenuIsOpenAndTheCursorComesFromTheLastSlotByte) {
  // 14 is the last list slot and is accepted. 15, the cursor value used for the suspend record,
  // and 200 are outside the list, so the cursor falls back to 0.
  const struct {
    bool menu_open;
    uint8_t last;
    int phase, cursor;
  } cases[] = {{true, 4, 1, 4}, {false, 14, 0, 14}, {false, 15, 0, 0}, {false, 200, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    use_save({2}, c.last);
    game().menu.is_open = c.menu_open ? 1 : 0;
    open(0);
    EXPECT_EQ(game().save_scene_open, 1);
    EXPECT_EQ(game().save_scene_phase, c.phase);
    EXPECT_EQ(game().save_scene_cursor, c.cursor);
    EXPECT_EQ(game().save_scene_state, 0);
    // Seven steps cover the whole fade-in. With the menu open the scene is in phase 1 from the
    // start, and the same steps only bring it from state 0 to state 1.
    for (int i = 0; i < 7; ++i) step();
    EXPECT_EQ(game().save_scene_phase, 1) << "shown after the fade-in";
    EXPECT_EQ(game().save_scene_state, 1);
    EXPECT_NE(widget(20000 + c.cursor), nullptr) << "the list scrolled to the cursor's row";
    // Closed by hand because the next case opens the scene again in the same fixture; both of its
    // widgets must be gone by then.
    method(GameClass_EndSaveScene);
    EXPECT_EQ(game().save_scene_open, 0);
    EXPECT_EQ(game().save_scene_widget[0], 0u);
    EXPECT_EQ(game().save_scene_widget[1], 0u);
  }
}

TEST_F(SaveSceneScriptTest, ClosingReturnsToTheOpenMenuAtOnceAndOtherwiseFadesOutIgnoringInput) {
  for (bool menu_open : {true, false}) {
    SCOPED_TRACE(menu_open);
    use_save({0}, 0);
    game().menu.is_open = menu_open ? 1 : 0;
    open(0);
    // Eight steps, one more than the fade-in takes, so that the back key meets a fully shown list
    // in both cases.
    for (int i = 0; i < 8; ++i) step();
    EXPECT_EQ(step(kBack), 1);
    EXPECT_EQ(game().save_scene_result_code, 1) << "backing out of the list";
    if (menu_open) {
      EXPECT_EQ(game().save_scene_open, 0);
      continue;
    }
    EXPECT_EQ(game().save_scene_phase, 2);
    for (int i = 0; i < 7; ++i) {
      // Both keys would have an effect on a live list, so silence and an unmoved cursor show that
      // the input was dropped. The scene stays open for seven such steps and ends on the next.
      EXPECT_EQ(step(kConfirm, kDown), 0) << "input ignored while fading out";
      EXPECT_EQ(game().save_scene_open, 1);
      EXPECT_EQ(game().save_scene_cursor, 0);
    }
    step();
    EXPECT_EQ(game().save_scene_open, 0) << "ended on the eighth step";
    // The result code outlives the scene, so a caller can still ask for it after the close.
    EXPECT_EQ(method(GameClass_GetSaveSceneResultCode), 1u);
  }
}

// The list has slots 0 to 14, so up from 0 lands on 14 and down from 14 on 0. The masks 0x20000
// and 0x80000 act like up and down. A tap on another row only moves the cursor, and a second tap
// on the same row acts on it.
TEST_F(SaveSceneScriptTest, MovesWrapAndATapSelectsBeforeItActs) {
  use_save({2}, 0);
  open(0);
  settle();
  run({{Act::kStep, 0, 1, 0, kAny, 0},
       {Act::kMove, kUp, 1, 14, kAny, 1},
       {Act::kMove, kDown, 1, 0, kAny, 1},
       {Act::kMove, 0x20000, 1, 14, kAny, 1},
       {Act::kMove, 0x80000, 1, 0, kAny, 1},
       {Act::kTap, 20002, 1, 2, kAny, 1},
       {Act::kTap, 20001, 1, 1, kAny, 1},
       {Act::kTap, 20001, 21, 1, kAny, 2}});
  EXPECT_EQ(dialog_text(), "Saved");
  EXPECT_EQ(game().dialog_remain, 1);
  // A used slot's record begins with 3 and an empty one's with 0, so this byte shows whether the
  // file was really written.
  EXPECT_EQ(saved_byte(SaveBuilder::record_at(1)), 3) << "saved into the empty slot at once";
  run({{Act::kOk, 0, 21, kAny, kAny, kAny}});
  EXPECT_EQ(game().save_scene_phase, 2) << "closing after the message";
  EXPECT_EQ(game().dialog_remain, 0);
}

// Focus 1 is cancel, so a second confirm by habit backs out and does not overwrite the slot. The
// focus returns to 1 each time the page opens, even after it was moved to 0. Widget 323 cancels
// and 322 saves; a save from this page uses state 20, one straight from the list state 21.
TEST_F(SaveSceneScriptTest, SavingIntoAUsedSlotGoesThroughItsPageWithCancelFocused) {
  use_save({3}, 3);
  open(0);
  settle();
  run({{Act::kStep, 0, 1, 3, kAny, kAny},
       {Act::kKey, kConfirm, 10, 3, 1, 1},
       {Act::kKey, kConfirm, 1, 3, 1, 1},  // confirm on cancel
       {Act::kKey, kConfirm, 10, 3, 1, 1},
       {Act::kStep, 0, 10, 3, 1, 0},
       {Act::kMove, kDown, 10, 3, 0, 1},
       {Act::kTap, 323, 1, 3, 0, 1},
       {Act::kStep, 0, 1, 3, 0, 0},
       {Act::kTap, 20003, 10, 3, 1, 1},
       {Act::kStep, 0, 10, 3, 1, 0},
       {Act::kTap, 322, 20, 3, 1, 2}});
  EXPECT_EQ(dialog_text(), "Saved");
  EXPECT_EQ(game().save_scene_last_result, 1);
  run({{Act::kOk, 0, 20, kAny, kAny, kAny}});
  EXPECT_EQ(game().save_scene_phase, 2);
}

TEST_F(SaveSceneScriptTest, LoadingConfirmsAndQueuesTheFieldWithTheWipe) {
  // The records have to pass a real load, so they are written by the game and not put together by
  // SaveBuilder.
  saved_slots({6}, 6);
  open(1);
  // The load page opens with focus 0, so confirming twice loads, unlike the save page, where
  // cancel has the focus. On the empty slot 7 the scene keeps state 1 and gives only the refusal
  // sound.
  run({{Act::kStep, 0, 1, 6, kAny, kAny},
       {Act::kMove, kDown, 1, 7, kAny, 1},
       {Act::kKey, kConfirm, 1, 7, kAny, 3},  // an empty slot does not load
       {Act::kMove, kUp, 1, 6, kAny, 1},
       {Act::kKey, kConfirm, 10, 6, 0, 1},
       {Act::kStep, 0, 10, 6, 0, 0},
       {Act::kKey, kConfirm, 30, 6, 0, 2}});
  EXPECT_EQ(dialog_text(), "Loaded");
  EXPECT_EQ(game().save_scene_last_result, 1);
  EXPECT_EQ(game().wipe_active, 0) << "not before the message is closed";
  run({{Act::kOk, 0, 30, kAny, kAny, kAny}});
  EXPECT_EQ(game().save_scene_state, 30);
  // The low part tells a load from a resume: 0x10001 here with the resume flag at 0, and 0x10002
  // with the flag at 1 for the suspend record.
  EXPECT_EQ(game().field.next_mode, 0x10001u) << "the field starts at the loaded map";
  EXPECT_EQ(game().field.map_change.resume, 0);
  EXPECT_EQ(game().wipe_active, 1);
  EXPECT_EQ(game().wipe_scene, kSceneField);
  EXPECT_EQ(game().wipe_kind[0], 0);
  EXPECT_EQ(game().wipe_kind[1], 0);
  EXPECT_EQ(game().reserve_soft[0], 0);
  EXPECT_EQ(game().reserve_soft[1], 0);
  EXPECT_EQ(game().sound_ctrl.request[0], 1) << "the music stopped";
}

TEST_F(SaveSceneScriptTest, AFailedLoadStaysOnTheSlotPage) {
  SaveBuilder save;
  save.damaged(4, 60).last_slot(4);
  write_save(save);
  method(GameClass_InitSystemSaveBuffer);
  method(GameClass_LoadSaveInfo);
  // Set after the summaries are read, since that fills the same entry. A slot without the flag is
  // refused in the list, and the load would never be tried.
  game().save_slot_summary[4].used = 1;  // shown as used, but its check byte is wrong
  open(1);
  // The failed load asks for state 10 again, so after the message the player is back on the slot
  // page, and no wipe to the field may begin.
  run({{Act::kStep, 0, 1, 4, kAny, kAny},
       {Act::kKey, kConfirm, 10, 4, 0, 1},
       {Act::kStep, 0, 10, 4, 0, 0},
       {Act::kKey, kConfirm, 10, 4, 0, 3}});
  EXPECT_EQ(dialog_text(), "Load failed");
  EXPECT_EQ(game().save_scene_last_result, 0);
  run({{Act::kOk, 0, 10, kAny, kAny, kAny}});
  EXPECT_EQ(game().wipe_active, 0);
}

// Mode 3 skips the list and starts in state 10 with cursor 15, one past the last list slot. Focus
// 1 is the starting choice here too, so the script moves to 0 before it taps 322.
TEST_F(SaveSceneScriptTest, TheSuspendRecordOpensOnItsPageAndResumes) {
  write_save(SaveBuilder());
  method(GameClass_InitSystemSaveBuffer);
  ASSERT_EQ(method(GameClass_SaveSuspendData) & 0xff, 1u);
  method(GameClass_LoadSaveInfo);
  open(3);
  EXPECT_EQ(game().save_scene_state, 10);
  EXPECT_EQ(game().save_scene_cursor, 15);
  run({{Act::kStep, 0, 10, 15, 1, 0}, {Act::kMove, kUp, 10, 15, 0, 1}, {Act::kTap, 322, 30, 15, 0, 2}});
  EXPECT_EQ(dialog_text(), "Loaded");
  run({{Act::kOk, 0, 30, kAny, kAny, kAny}});
  EXPECT_EQ(game().field.next_mode, 0x10002u) << "resumed";
  EXPECT_EQ(game().field.map_change.resume, 1);
  EXPECT_EQ(game().wipe_active, 1);
}

TEST_F(SaveSceneScriptTest, TheSuspendRecordsBackButtonClosesTheScene) {
  write_save(SaveBuilder());
  method(GameClass_InitSystemSaveBuffer);
  open(3);
  // Leaving by widget 390 asks for no new state; it stays 10 while the phase goes to 2. That is
  // why the close is checked through the phase.
  run({{Act::kStep, 0, 10, 15, 1, 0}, {Act::kTap, 390, 10, 15, 1, 1}});
  EXPECT_EQ(game().save_scene_phase, 2);
  EXPECT_EQ(game().save_scene_result_code, 0) << "only the list's back sets it";
}

// Deleting goes through states 2 (the slot's page), 3 (the question) and 4 (the deletion), then
// back to 1. Back in state 2 or no in state 3 returns to 1 with the file untouched. Both confirm
// and a tap on 322 lead to the question.
TEST_F(SaveSceneScriptTest, DeletingAskedAndDoneClearsTheSlotInTheFile) {
  use_save({2, 5}, 2);
  open(0);
  settle();
  run({{Act::kStep, 0, 1, 2, kAny, kAny},
       {Act::kTap, 401, 2, 2, kAny, 1},
       {Act::kStep, 0, 2, 2, kAny, 0},
       {Act::kKey, kBack, 1, 2, kAny, 1},
       {Act::kStep, 0, 1, 2, kAny, 0},
       {Act::kTap, 401, 2, 2, kAny, 1},
       {Act::kStep, 0, 2, 2, kAny, 0},
       {Act::kKey, kConfirm, 3, 2, kAny, 1}});
  EXPECT_EQ(dialog_text(), "Delete?");
  run({{Act::kNo, 0, 1, 2, kAny, kAny}});
  EXPECT_EQ(saved_byte(SaveBuilder::record_at(2)), 3) << "kept after no";
  // Yes only asks for state 4; the step after it carries out the deletion, asks for state 1 and
  // shows the message. The file is therefore checked after that extra step.
  run({{Act::kStep, 0, 1, kAny, kAny, kAny},
       {Act::kTap, 401, 2, 2, kAny, 1},
       {Act::kStep, 0, 2, 2, kAny, 0},
       {Act::kTap, 322, 3, 2, kAny, 1},
       {Act::kYes, 0, 4, 2, kAny, kAny},
       {Act::kStep, 0, 1, 2, kAny, kAny}});
  EXPECT_EQ(dialog_text(), "Deleted");
  EXPECT_EQ(game().dialog_remain, 0);
  EXPECT_EQ(saved_byte(SaveBuilder::record_at(2)), 0);
  EXPECT_EQ(game().save_slot_summary[2].used, 0);
  EXPECT_EQ(game().save_slot_summary[5].used, 1);
  // The slot is empty now, so widget 401 keeps state 1 and gives the refusal sound.
  run({{Act::kOk, 0, 1, 2, kAny, kAny}, {Act::kTap, 401, 1, 2, kAny, 3}});  // nothing to delete
}

TEST_F(SaveSceneScriptTest, AThirtyStepPressDragsASlotOntoAnother) {
  use_save({1, 3}, 1);
  open(0);
  for (int i = 0; i < 8; ++i) step();
  const MenuWidgetEntry* from = widget(20001);
  ASSERT_NE(from, nullptr);
  // The point lies well inside the row, 40 down of its 88, so moving by 176, which is two row
  // heights, lands at the same place in slot 3's row.
  const float x = static_cast<float>(from->x + 100), y = static_cast<float>(from->y + 40);
  touch(kTouchDown, x, y);
  int drag_sound = 0;
  // Stops as soon as state 5 is asked for, so drag_sound keeps the sound of that very step and is
  // not overwritten by a later silent one.
  for (int i = 0; i < 30 && game().save_scene_next_state != 5; ++i) drag_sound = step();
  EXPECT_EQ(game().save_scene_next_state, 5) << "held for 30 steps";
  EXPECT_EQ(drag_sound, 1);
  EXPECT_EQ(game().save_scene_swap_from, 1);
  touch(kTouchMove, x, y + 176);
  // State 5 has only been asked for so far. Two steps let the scene take it on and follow the
  // moved finger before the cursor is checked.
  step();
  step();
  EXPECT_EQ(game().save_scene_state, 5);
  EXPECT_EQ(game().save_scene_cursor, 3) << "the row under the finger";
  EXPECT_EQ(game().menu.scroll_flags & 0x20000, 0x20000) << "edge scrolling while dragging";
  touch(kTouchUp, x, y + 176);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(game().save_scene_next_state, 1);
  // use_save gives each slot a play time of 100 + slot, so 103 in slot 1 and 101 in slot 3 prove
  // that whole records changed places.
  EXPECT_EQ(play_time(1), 103u) << "the two slots swapped in the file";
  EXPECT_EQ(play_time(3), 101u);
}

TEST_F(SaveSceneScriptTest, AnEmptySlotCannotBeDraggedAndADropOnItselfWritesNothing) {
  use_save({1}, 1);
  open(0);
  for (int i = 0; i < 8; ++i) step();
  const std::string before = saved();
  // Row 2 is empty and row 1 is used. Each is held for 34 steps, past the 30 a drag needs, and
  // released where it was pressed. Comparing the whole file would also reveal a swap of a slot
  // with itself that rewrote anything.
  for (int32_t row : {20002, 20001}) {
    const MenuWidgetEntry* e = widget(row);
    ASSERT_NE(e, nullptr);
    touch(kTouchDown, static_cast<float>(e->x + 100), static_cast<float>(e->y + 40));
    for (int i = 0; i < 34; ++i) step();
    touch(kTouchUp, static_cast<float>(e->x + 100), static_cast<float>(e->y + 40));
    step();
    step();
  }
  EXPECT_EQ(game().save_scene_state, 1);
  EXPECT_EQ(saved(), before);
}

TEST_F(SaveSceneScriptTest, TheChapterPromptAsksAgainOnTwoNosAndGoesToTheTitleWithoutSaving) {
  use_save({}, 0);
  std::vector<uint64_t> titles{0, 0};
  std::string chapter = "Chapter Two";
  // story_no 1 selects this entry, and its text is put into the question. The string and the table
  // are locals of the test because the game keeps only their addresses.
  titles[1] = guest_addr(chapter.data());
  game().story_count = 2;
  game().story_text1 = guest_addr(titles.data());
  game().story_no = 1;
  open(5);
  EXPECT_EQ(dialog_text(), "Save after Chapter Two?");
  EXPECT_EQ(game().save_scene_state, 50);
  run({{Act::kNo, 0, 52, kAny, kAny, kAny}});
  EXPECT_EQ(dialog_text(), "Really not save?");
  // The second no first asks for state 0, and the next step moves on to 50 and opens the first
  // question again. Yes to the second question is the way out: it leaves the state at 52 and
  // starts the wipe to the title.
  run({{Act::kNo, 0, 0, kAny, kAny, kAny}, {Act::kStep, 0, 50, kAny, kAny, kAny}});
  EXPECT_EQ(dialog_text(), "Save after Chapter Two?") << "asked again";
  run({{Act::kNo, 0, 52, kAny, kAny, kAny}, {Act::kYes, 0, 52, kAny, kAny, kAny}});
  EXPECT_EQ(game().wipe_active, 1);
  EXPECT_EQ(game().wipe_scene, kSceneTitle);
  EXPECT_EQ(game().scene_force, 1);
  EXPECT_EQ(saved_byte(SaveBuilder::record_at(0)), 0) << "nothing saved";
}

TEST_F(SaveSceneScriptTest, TheChapterPromptsYesShowsTheListAndItsBackAsksAgain) {
  use_save({}, 0);
  open(5);
  // In this mode back from the list does not close the scene but leads to state 52, so the player
  // cannot slip past the second question. The result code is still set to 1, as for any back from
  // the list.
  run({{Act::kYes, 0, 1, 0, kAny, kAny}, {Act::kStep, 0, 1, 0, kAny, kAny}, {Act::kKey, kBack, 52, 0, kAny, 1}});
  EXPECT_EQ(dialog_text(), "Really not save?");
  EXPECT_EQ(game().save_scene_result_code, 1);
}

// The controller hook sees each row's arguments before it is added and the
// scroll's row height, and what it leaves is what the menu gets.
TEST_F(SaveSceneScriptTest, TheControllerHookRewritesTheListRows) {
  static std::vector<std::pair<uint64_t, std::array<uint64_t, 7>>> seen;
  seen.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    std::array<uint64_t, 7> x{};
    // The registers are copied before the changes below, so seen holds what the game passed in,
    // while the menu's table later shows what the hook left.
    for (int n = 0; n < 7; ++n) x[n] = c->x[n];
    seen.emplace_back(site, x);
    // This site adds row 1. Its y goes from 26 + 88 = 114 to 70, directly below row 0 once that is
    // 44 high. Rows 2 and 3 are left as they were.
    if (site == 0x3ecdb8) c->x[3] -= 44;
    if (site == 0x3ecd50 || site == 0x3ecdb8) c->x[5] = 44;
    if (site == 0x3ecec0) c->x[2] = 44;
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  use_save({}, 0);
  open(0);
  step();
  step();
  // The hook is switched off and removed before the first check, because a failed ASSERT leaves
  // the test at once and would otherwise carry the hook into later tests.
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  guest_hooks_reset_for_tests();
  std::vector<uint64_t> sites;
  for (const auto& [site, x] : seen) sites.push_back(site);
  const std::vector<uint64_t> want{0x3ecd50, 0x3ecdb8, 0x3ece20, 0x3ece88, 0x3ece8c, 0x3ecec0};
  // Has to stop the test on a mismatch, since the checks below index seen by position: 0 to 3 are
  // the rows, at y 26, 114, 202 and 290, and 5 is the scroll.
  ASSERT_EQ(sites, want);
  for (int k = 0; k < 4; ++k) {
    const auto& x = seen[static_cast<size_t>(k)].second;
    EXPECT_EQ(x[0], at(game().menu)) << "the menu in x0";
    EXPECT_EQ(x[1], 20000u + k);
    EXPECT_EQ(x[2], 18u) << "x";
    EXPECT_EQ(x[3], 26u + 88u * k) << "y";
    EXPECT_EQ(x[5], 88u) << "height";
  }
  EXPECT_EQ(seen[5].second[2], 88u) << "the scroll's row height";
  const MenuWidgetEntry* row1 = nullptr;
  for (const MenuWidgetEntry& e : game().menu.widget)
    if (e.id == 20001) row1 = &e;
  ASSERT_NE(row1, nullptr);
  EXPECT_EQ(row1->y, 26 + 44);
  EXPECT_EQ(row1->h, 44);
  EXPECT_EQ(game().menu.scroll_row_height, 44);
}

}  // namespace
