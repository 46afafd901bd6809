// The settings menu's state: which rows exist, opening and closing, the pad
// actions with their timing, the remap page with its capture, and the mouse.
#include "host/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "runtime/input_bindings.h"
#include "support/menu_fakes.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Drives the menu through its public calls and then reads back the shared g_menu, g_settings and
// the fakes' record of callbacks. A typical test installs a set of callbacks, opens the menu, and
// feeds it pad actions, ticks or captures. Times are plain arguments in milliseconds, so no test
// has to wait for a timeout or a repeat. The action numbers double as rows of the remap page: 4 is
// A in both, and the remap tests use this to name a binding.
enum Pad { kUp, kDown, kLeft, kRight, kA, kB, kX, kL, kR, kStart, kY };

constexpr int kMenu = 11;  // the Menu action
// A gamepad button code for menu_capture_pad_button, not an action. It has the same value as kA,
// so the compiler will not notice if the two are mixed up.
constexpr int kBack = 4;   // the gamepad's Back button
constexpr int kF1 = 58;

class MenuTest : public MenuTestBase {
 protected:
  // Sends press and release at the same time, so nothing stays held and a later menu_tick has
  // nothing to repeat. Tests about holding call menu_pad_button themselves.
  void press(int action, uint64_t now = 0) {
    menu_pad_button(action, true, now);
    menu_pad_button(action, false, now);
  }
  // A data folder of its own (datadir_init with TRX_DEFAULT_DIR).
  void make_data_folder() {
    setenv("TRX_DEFAULT_DIR", (dir_ / "data").c_str(), 1);
    ::testing::internal::CaptureStderr();
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(datadir_init(), 0);
    ::testing::internal::GetCapturedStderr();
  }
  // Asks about each row number, so a row wrongly shown and a row wrongly hidden both change the
  // set.
  std::set<int> hidden_rows() {
    std::set<int> hidden;
    for (int r = 0; r < kMenuRowCount; ++r)
      if (!menu_row_visible(r)) hidden.insert(r);
    return hidden;
  }
};

// Joins the numbers with spaces, {0, 29, 30} giving "0 29 30", so a failed comparison prints a
// readable list. The set is sorted, so equal sets give equal text.
std::string text_of(const std::set<int>& rows) {
  std::string s;
  for (int r : rows) s += (s.empty() ? "" : " ") + std::to_string(r);
  return s;
}

#if TRX_TEST_HOOKS
// Each case starts from the full set of callbacks and takes something away. Rows 29 and 30 are
// hidden in all of them. Row 0 needs the switch, the count and two ready versions; row 38 needs
// these and the removal callback. Rows 40 and 41 need both their own callback and the data folder.
TEST_F(MenuTest, RowsExistAsTheCallbacksTheFolderAndTheControllerLookAllow) {
  using Edit = std::function<void(MenuCallbacks&)>;
  const struct {
    const char* name;
    Edit edit;
    int ready;
    int controller_ui;
    bool data_folder;
    std::set<int> hidden;
  } kCases[] = {
      {"every slot, two versions", [](MenuCallbacks&) {}, 2, 1, true, {29, 30}},
      {"one version ready", [](MenuCallbacks&) {}, 1, 1, true, {0, 29, 30, 38}},
      {"no version switch", [](MenuCallbacks& c) { c.version_switch = nullptr; }, 2, 1, true, {0, 29, 30, 38}},
      {"no ready count", [](MenuCallbacks& c) { c.versions_ready = nullptr; }, 2, 1, true, {0, 29, 30, 38}},
      {"no removal", [](MenuCallbacks& c) { c.version_removal = nullptr; }, 2, 1, true, {29, 30, 38}},
      {"controller look off", [](MenuCallbacks&) {}, 2, 0, true, {29, 30, 33, 34, 35, 45}},
      {"controller look on", [](MenuCallbacks&) {}, 2, 2, true, {29, 30}},
      {"no game import", [](MenuCallbacks& c) { c.game_import = nullptr; }, 2, 1, true, {29, 30, 36}},
      {"no save import", [](MenuCallbacks& c) { c.save_import = nullptr; }, 2, 1, true, {29, 30, 40}},
      {"no save export", [](MenuCallbacks& c) { c.save_export = nullptr; }, 2, 1, true, {29, 30, 41}},
      {"no cheats", [](MenuCallbacks& c) { c.cheat = nullptr; }, 2, 1, true, {29, 30, 42, 43}},
      {"no data folder", [](MenuCallbacks&) {}, 2, 1, false, {29, 30, 37, 39, 40, 41}},
      {"developer run",
       [](MenuCallbacks& c) {
         c.version_switch = nullptr;
         c.versions_ready = nullptr;
         c.game_import = nullptr;
         c.version_removal = nullptr;
         c.save_import = c.save_export = nullptr;
       },
       2,
       1,
       false,
       {0, 29, 30, 36, 37, 38, 39, 40, 41}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The data folder is process-wide state, so it and its variable are cleared first; otherwise a
    // case without a folder would still see the one made by the case before.
    datadir_test_reset();
    unsetenv("TRX_DEFAULT_DIR");
    if (c.data_folder) make_data_folder();
    MenuCallbacks cb = MenuFakes::all();
    c.edit(cb);
    install(cb);
    MenuFakes::get().versions_ready = c.ready;
    g_settings.controller_ui = c.controller_ui;
    EXPECT_EQ(text_of(hidden_rows()), text_of(c.hidden));
    // Every tab lists its visible rows in order, then Back and Quit.
    for (int t = 0; t < kMenuTabCount; ++t) {
      // Sets the tab directly, so this check does not depend on the tab buttons working.
      g_menu.tab = t;
      int rows[kMenuRowCount];
      const int n = menu_visible_rows(rows);
      std::vector<int> want;
      // A negative entry ends a tab's row list. The expected list is built from the case's hidden
      // set, not from menu_row_visible, so it checks the menu independently.
      for (const int* r = kMenuTabs[t].rows; *r >= 0; ++r)
        if (!c.hidden.count(*r)) want.push_back(*r);
      want.push_back(kRowBack);
      want.push_back(kRowQuit);
      EXPECT_EQ(std::vector<int>(rows, rows + n), want) << "tab " << t;
    }
  }
}
#endif

// The colour rows follow the turn marker, so with the look off Down must pass over all of them to
// Back, and Up must return the same way. Turning the look on while the menu is open takes effect
// at the next press.
TEST_F(MenuTest, UpAndDownSkipTheColourRowsWithTheControllerLookOff) {
  install(MenuFakes::all());
  g_settings.controller_ui = 0;
  open();
  select(kRowTurnMarker);
  press(kDown);
  EXPECT_EQ(g_menu.selected, kRowBack);
  press(kUp);
  EXPECT_EQ(g_menu.selected, kRowTurnMarker);
  g_settings.controller_ui = 1;
  press(kDown);
  EXPECT_EQ(g_menu.selected, kRowColourRed);
}

// The tab survives closing, but the selected row, the armed flags, the cheat results and the mouse
// position do not. The test dirties each of these before closing: it moves one row down from
// kRowDisplay, and the reopened menu is back on kRowDisplay.
TEST_F(MenuTest, OpeningStartsOnTheFirstRowOfTheTabChosenLast) {
  install(MenuFakes::all());
  open();
  EXPECT_TRUE(menu_is_open());
  EXPECT_NE(log_.find("settings: menu open\n"), std::string::npos) << log_;
  EXPECT_EQ(g_menu.tab, 0);
  EXPECT_EQ(g_menu.selected, kRowGameVersion);
  press(kR);
  press(kR);
  EXPECT_EQ(g_menu.tab, 2);
  EXPECT_EQ(g_menu.selected, kRowDisplay);
  press(kDown);
  g_menu.quit_armed = true;
  g_menu.cheat_armed[1] = true;
  g_menu.cheat_result[0] = 1;
  g_menu.mouse_x = 5;
  menu_close();
  open();
  EXPECT_EQ(g_menu.tab, 2);
  EXPECT_EQ(g_menu.selected, kRowDisplay);
  EXPECT_FALSE(g_menu.quit_armed);
  EXPECT_FALSE(g_menu.cheat_armed[1]);
  // 2 is the value a cheat result has after opening; the 1 set above must not survive.
  EXPECT_EQ(g_menu.cheat_result[0], 2);
  EXPECT_EQ(g_menu.mouse_x, -1.0f);
  // Opening twice changes nothing.
  press(kDown);
  open();
  EXPECT_EQ(g_menu.selected, kRowWindowSize);
  // The second open logs nothing, which shows it returned without starting the menu again.
  EXPECT_EQ(log_, "");
}

// There are six tabs, 0 to 5: L from 0 lands on 5, R from 5 lands on 0, and four more presses
// reach 4. Each change also selects the new tab's first row.
TEST_F(MenuTest, TabsWrapBothWays) {
  install(MenuFakes::all());
  open();
  press(kL);
  EXPECT_EQ(g_menu.tab, 5);
  EXPECT_EQ(g_menu.selected, kRowVolume);
  press(kR);
  EXPECT_EQ(g_menu.tab, 0);
  for (int i = 0; i < 4; ++i) press(kR);
  EXPECT_EQ(g_menu.tab, 4);
  EXPECT_EQ(g_menu.selected, kRowControllerLook);
}

// Back and Quit end each tab's list, in that order, and the list is a ring. Up from the first row
// therefore gives Quit, then Back, and two presses of Down lead past Quit to the first row.
TEST_F(MenuTest, UpFromATabsFirstRowReachesQuitAndDownWrapsBack) {
  install(MenuFakes::all());
  open();
  press(kR);  // Gameplay
  EXPECT_EQ(g_menu.selected, kRowExpRate);
  press(kUp);
  EXPECT_EQ(g_menu.selected, kRowQuit);
  press(kUp);
  EXPECT_EQ(g_menu.selected, kRowBack);
  press(kDown);
  press(kDown);
  EXPECT_EQ(g_menu.selected, kRowExpRate);
}

// Quitting takes two presses of A on the same row. Leaving the row clears the first one, so after
// coming back the next A only arms again and the one after it quits.
TEST_F(MenuTest, MovingToAnotherRowDisarms) {
  install(MenuFakes::all());
  open();
  select(kRowQuit);
  press(kA);
  EXPECT_TRUE(g_menu.quit_armed);
  EXPECT_EQ(label(kRowQuit), "Quit the game? Press again to quit");
  press(kUp);
  EXPECT_FALSE(g_menu.quit_armed);
  press(kDown);
  EXPECT_EQ(label(kRowQuit), "Quit the game");
  press(kA);
  press(kA);
  EXPECT_FALSE(menu_is_open());
  EXPECT_EQ(MenuFakes::get().joined(), "quit");
}

TEST_F(MenuTest, BAndStartCloseAndSave) {
  for (int action : {kB, kStart}) {
    install(MenuFakes::all());
    open();
    // B gives 40 and Start gives 44. The values differ, so the file left by the first pass cannot
    // satisfy the check in the second.
    g_settings.volume = 35 + action;
    ::testing::internal::CaptureStderr();
    press(action);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(menu_is_open());
    EXPECT_NE(log.find("settings: menu closed, saved\n"), std::string::npos) << log;
    EXPECT_NE(read_file(dir_ / "settings.ini").find("volume=" + std::to_string(35 + action) + "\n"), std::string::npos);
    EXPECT_EQ(MenuFakes::get().joined(), "");  // no quit
  }
  // Closed: nothing more happens.
  ::testing::internal::CaptureStderr();
  menu_close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(MenuTest, AFailedSaveIsNotReportedAsSaved) {
  install(MenuFakes::all());
  open();
  // The parent folders do not exist, so the write must fail. The menu still closes; only the log
  // line differs.
  settings_set_path((dir_ / "no-such-folder" / "x" / "settings.ini").c_str());
  ::testing::internal::CaptureStderr();
  menu_close();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(menu_is_open());
  EXPECT_EQ(log.find("menu closed, saved"), std::string::npos) << log;
  EXPECT_NE(log.find("settings: cannot write"), std::string::npos) << log;
  EXPECT_NE(log.find("settings: menu closed; the settings could not be saved\n"), std::string::npos) << log;
}

// Down held in the Gameplay tab: the times at which the selection moved.
TEST_F(MenuTest, HeldDirectionRepeatsAfter400ThenEvery90AndWaitsAgainAfterAHitch) {
  struct Event {
    uint64_t t;
    char kind;  // 'P' press, 'R' release, 'T' tick
  };
  // Ticks every 10 ms, both ends included.
  auto ticks = [](uint64_t from, uint64_t to, std::vector<Event>* out) {
    for (uint64_t t = from; t <= to; t += 10) out->push_back({t, 'T'});
  };
  const struct {
    const char* name;
    std::function<std::vector<Event>()> events;
    std::vector<uint64_t> moves;
  } kCases[] = {
      {"held for one second",
       [&] {
         std::vector<Event> e{{0, 'P'}};
         ticks(10, 1000, &e);
         return e;
       },
       {0, 400, 490, 580, 670, 760, 850, 940}},
      {"a 300 ms hitch",
       [&] {
         std::vector<Event> e{{0, 'P'}};
         ticks(10, 480, &e);
         ticks(790, 1300, &e);  // the repeat due at 490 comes 300 ms late
         return e;
       },
       {0, 400, 1190, 1280}},
      {"exactly 250 ms late still repeats",
       [&] {
         // The repeat due at 490 comes at 740, exactly 250 ms late, and still counts. The next is
         // due 90 ms after that tick, not after 490, so 829 does nothing and 830 moves.
         std::vector<Event> e{{0, 'P'}, {400, 'T'}, {740, 'T'}, {829, 'T'}, {830, 'T'}};
         return e;
       },
       {0, 400, 740, 830}},
      {"released before the first repeat",
       [&] {
         std::vector<Event> e{{0, 'P'}};
         ticks(10, 390, &e);
         // The release at 395 comes before the first repeat is due, so the ticks from 400 on find
         // nothing held.
         e.push_back({395, 'R'});
         ticks(400, 1000, &e);
         return e;
       },
       {0}},
      {"a second press while held",
       [&] {
         // A second press without a release between them must not move again. The ticks stop at
         // 390, before any repeat could blur the result.
         std::vector<Event> e{{0, 'P'}, {100, 'P'}};
         ticks(110, 390, &e);
         return e;
       },
       {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    install(MenuFakes::all());
    open();
    select(kRowExpRate);
    std::vector<uint64_t> moves;
    for (const Event& e : c.events()) {
      // A move is seen as a change of the selected row, and is recorded with the time of the event
      // that caused it.
      const int before = g_menu.selected;
      if (e.kind == 'T')
        menu_tick(e.t);
      else
        menu_pad_button(kDown, e.kind == 'P', e.t);
      if (g_menu.selected != before) moves.push_back(e.t);
    }
    EXPECT_EQ(moves, c.moves);
    // Opening an open menu changes nothing, so each case closes it to let the next one start
    // afresh.
    menu_close();
  }
}

// A steps the volume by 5 at each press, even with no release between: 50 to 60 after two. It
// never repeats by itself. Right is a direction, so it steps at 1000 and again at 1400, giving 70.
TEST_F(MenuTest, OnlyDirectionsAreHeld) {
  install(MenuFakes::all());
  open();
  select(kRowVolume);
  g_settings.volume = 50;
  menu_pad_button(kA, true, 0);  // A on a value row steps +1, every press
  menu_pad_button(kA, true, 10);
  EXPECT_EQ(g_settings.volume, 60);
  for (int t = 20; t < 1000; t += 10) menu_tick(t);
  EXPECT_EQ(g_settings.volume, 60);  // no repeat
  menu_pad_button(kRight, true, 1000);
  for (int t = 1010; t <= 1400; t += 10) menu_tick(t);
  EXPECT_EQ(g_settings.volume, 70);  // once at once, once after 400 ms
  // Held flags are indexed by action, so numbers outside the range must be turned away before they
  // reach the array.
  menu_pad_button(99, true, 1500);   // not a pad action
  menu_pad_button(-1, true, 1500);
  EXPECT_TRUE(menu_is_open());
}

class RemapTest : public MenuTest {
 protected:
  // Opens the remap page through its row and A, as a player would. An ASSERT that fails in SetUp
  // keeps the test body from running.
  void SetUp() override {
    MenuTest::SetUp();
    install(MenuFakes::all());
    open();
    select(kRowRemap);
    press(kA);
    ASSERT_TRUE(g_menu.remap_open);
  }
  // Waits for a capture on a row and column, at tick 1000.
  void wait_on(int row, int column) {
    g_menu.remap_row = row;
    g_menu.remap_column = column;
    menu_tick(1000);
    press(kA, 1000);
    ASSERT_TRUE(g_menu.capture_waiting);
  }
};

// Rows wrap from 0 to 15, while columns stop at 0 and 2: four presses of Right end on 2. B and
// Start leave only this page and keep the menu open, and reopening the page starts at column 0
// again.
TEST_F(RemapTest, NavigationWrapsRowsAndKeepsColumns) {
  EXPECT_EQ(g_menu.remap_row, 0);
  EXPECT_EQ(g_menu.remap_column, 0);
  press(kUp);
  EXPECT_EQ(g_menu.remap_row, 15);
  press(kDown);
  EXPECT_EQ(g_menu.remap_row, 0);
  press(kLeft);
  EXPECT_EQ(g_menu.remap_column, 0);
  for (int i = 0; i < 4; ++i) press(kRight);
  EXPECT_EQ(g_menu.remap_column, 2);
  for (int action : {kX, kL, kR, kY}) press(action);
  EXPECT_TRUE(g_menu.remap_open);
  EXPECT_EQ(g_menu.remap_row, 0);
  EXPECT_EQ(g_menu.remap_column, 2);
  for (int action : {kB, kStart}) {
    press(action);
    EXPECT_FALSE(g_menu.remap_open);
    EXPECT_TRUE(menu_is_open());
    EXPECT_EQ(g_menu.selected, kRowRemap);
    press(kA);
    EXPECT_TRUE(g_menu.remap_open);
    EXPECT_EQ(g_menu.remap_column, 0);
  }
  g_menu.remap_row = 15;  // Back
  press(kA);
  EXPECT_FALSE(g_menu.remap_open);
}

TEST_F(RemapTest, ResetPutsEveryBindingBack) {
  input_bind_pad_button(4, 3);
  input_bind_key(0, 0, 30);
  // Row 14 is the reset row. It acts at the first A, with no arming, and leaves the page open.
  g_menu.remap_row = 14;
  press(kA);
  EXPECT_EQ(input_binding_button(4), 0);
  EXPECT_EQ(input_binding_key(0, 0), 82);
  EXPECT_STREQ(g_menu.remap_message, "Buttons and keys reset to the defaults.");
  char help[256];
  EXPECT_STREQ(menu_remap_help(help, sizeof help), "Buttons and keys reset to the defaults.");
  EXPECT_TRUE(g_menu.remap_open);
}

// Column 0 takes a gamepad button, columns 1 and 2 take the row's two keys. Back and F1 cancel a
// wait, except in the Menu row in a column of their own kind, where they are bound. A refused
// press also ends the wait, with a message instead of a binding.
TEST_F(RemapTest, CapturesBindOrExplainWhy) {
  const struct {
    const char* name;
    int row, column;
    bool key;  // a key press, else a gamepad button
    int code;
    const char* message;
    int want_button;  // the row's button afterwards (-2: unchanged)
    int want_key;     // the row's key in the column afterwards (-2: unchanged)
  } kCases[] = {
      {"Back in the Menu row binds", kMenu, 0, false, kBack, "Menu (F1): back", kBack, -2},
      {"Back elsewhere cancels", 0, 0, false, kBack, "Cancelled.", -2, -2},
      {"Back in a key column cancels", kMenu, 1, false, kBack, "Cancelled.", -2, -2},
      {"F1 in the Menu row binds", kMenu, 2, true, kF1, "Menu (F1): F1", -2, kF1},
      {"F1 elsewhere cancels", 0, 1, true, kF1, "Cancelled.", -2, -2},
      {"F1 in the Gamepad column cancels", kMenu, 0, true, kF1, "Cancelled.", -2, -2},
      {"a key while the Gamepad column waits", 0, 0, true, 4, "That column takes a gamepad button.", -2, -2},
      {"a button while a key column waits", 0, 1, false, 0, "That column takes a key: press a key on the keyboard.", -2,
       -2},
      {"a button without a name", 4, 0, false, 5, "That button cannot be used.", -2, -2},
      {"a named button binds", 4, 0, false, 2, "A (OK): west", 2, -2},
      {"a key binds in key 2", 0, 2, true, 27, "Up: X", -2, 27},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Needed for each case, since a binding from the case before may also have changed another
    // action.
    input_bindings_reset();
    input_bind_pad_button(kMenu, 3);  // Menu on north: Back is free to bind again
    input_bind_key(kMenu, 0, 59);     // and F1 too
    const int button = input_binding_button(c.row);
    // Key slots count from 0 and columns from 1, so column 2 is slot 1. Column 0 has no key and
    // must not be looked up as slot -1.
    const int key = c.column > 0 ? input_binding_key(c.row, c.column - 1) : 0;
    wait_on(c.row, c.column);
    // Set by hand to tell the outcomes apart: the four binding cases must clear it, the cancelled
    // and refused ones must leave it.
    g_menu.held[kDown] = true;
    // True in all cases, refused ones included: the press is used up by the capture and must not
    // act elsewhere.
    EXPECT_TRUE(c.key ? menu_capture_key(c.code) : menu_capture_pad_button(c.code));
    EXPECT_FALSE(g_menu.capture_waiting);
    EXPECT_STREQ(g_menu.remap_message, c.message);
    EXPECT_EQ(input_binding_button(c.row), c.want_button == -2 ? button : c.want_button);
    if (c.column > 0) {
      EXPECT_EQ(input_binding_key(c.row, c.column - 1), c.want_key == -2 ? key : c.want_key);
    }
    const bool bound = c.want_button != -2 || c.want_key != -2;
    EXPECT_EQ(g_menu.held[kDown], !bound) << "a binding clears the held flags";
    // No capture waits now: nothing is taken.
    EXPECT_FALSE(menu_capture_key(c.code));
    EXPECT_FALSE(menu_capture_pad_button(c.code));
  }
}

// A had button 0 and X had 2. After the capture A has 2 and X has 0, so neither action is left
// without a button.
TEST_F(RemapTest, ABoundButtonSwapsWithTheActionThatHadIt) {
  wait_on(4, 0);                            // A (OK), south
  EXPECT_TRUE(menu_capture_pad_button(2));  // west, X's
  EXPECT_EQ(input_binding_button(4), 2);
  EXPECT_EQ(input_binding_button(6), 0);
}

TEST_F(RemapTest, ACaptureGivesUpAfterFiveSeconds) {
  wait_on(0, 0);
  char help[256];
  EXPECT_STREQ(menu_remap_help(help, sizeof help), "Waiting 5 s. F1 or the gamepad's Back button cancel.");
  press(kDown, 1500);  // pad actions wait too
  EXPECT_EQ(g_menu.remap_row, 0);
  // The wait began at 1000. At 6000 exactly five seconds have passed and it still holds; it ends
  // only after that, at 6001.
  menu_tick(6000);
  EXPECT_TRUE(g_menu.capture_waiting);
  menu_tick(6001);
  EXPECT_FALSE(g_menu.capture_waiting);
  EXPECT_STREQ(g_menu.remap_message, "No button pressed: unchanged.");
  EXPECT_EQ(input_binding_button(0), 11);
  EXPECT_STREQ(menu_remap_help(help, sizeof help), "No button pressed: unchanged.");
  press(kA, 6002);  // a new capture clears the message
  EXPECT_TRUE(g_menu.capture_waiting);
  EXPECT_STREQ(g_menu.remap_message, "");
}

TEST_F(RemapTest, ALongKeyNameIsCutAtACharacterStart) {
  input_key_name_callbacks_set(
      [](int) -> const char* {
        // Static, because the returned pointer must stay valid after the lambda returns.
        static std::string name = std::string(150, 'k') + "\xe3\x81\x82\xe3\x81\x82";  // two 3-byte characters
        return name.c_str();
      },
      menu_test_key_code);
  wait_on(0, 1);
  EXPECT_TRUE(menu_capture_key(30));
  // "Up: " is 4 bytes and the name 156, together 160. Cutting at 159 would keep two of the last
  // character's three bytes, so the whole character goes and 157 remain.
  const std::string message = g_menu.remap_message;
  // "Up: " + 150 + 6 bytes does not fit 159: the cut drops the cut character.
  EXPECT_EQ(message, "Up: " + std::string(150, 'k') + "\xe3\x81\x82");
  // Puts the fake names back, so the long one does not reach later tests.
  input_key_name_callbacks_set(menu_test_key_name, menu_test_key_code);
}

// False tells the caller that the menu did not take the key, so it can go on to its normal use.
TEST_F(MenuTest, CapturesOnlyWhileTheRemapPageWaits) {
  install(MenuFakes::all());
  EXPECT_FALSE(menu_capture_key(4));  // closed
  open();
  EXPECT_FALSE(menu_capture_key(4));
  EXPECT_FALSE(menu_capture_pad_button(0));
}

// The size counts the terminator: size 4 leaves room for 3 bytes. With size 6 the second
// three-byte character would get only 2 of the 5 bytes, so it is dropped whole.
TEST_F(MenuTest, TextsAreCutAtCharacterStarts) {
  const struct {
    std::string text;
    size_t size;
    std::string want;
  } kCases[] = {
      {"abc", 10, "abc"},
      {"abcdef", 4, "abc"},
      {"ab\xc3\xa9", 4, "ab"},  // é would need 5 bytes
      {"ab\xc3\xa9", 5, "ab\xc3\xa9"},
      {"\xe6\x97\xa5\xe6\x9c\xac", 6, "\xe6\x97\xa5"},
      {"x\xf0\x9f\x98\x80y", 5, "x"},
      {"", 1, ""},
  };
  for (const auto& c : kCases) {
    char out[16];
    EXPECT_EQ(std::string(menu_copy_cut(out, c.size, c.text.c_str())), c.want) << c.text;
  }
  const struct {
    std::string text;
    std::string want;
  } kTrims[] = {
      {"ok", "ok"},
      {"ab\xc3", "ab"},
      {"ab\xe3\x81", "ab"},
      {"ab\xe3\x81\x82", "ab\xe3\x81\x82"},
      {"a\xf0\x9f\x98", "a"},
      {"a\xf0\x9f\x98\x80", "a\xf0\x9f\x98\x80"},
      {"\x80\x80", "\x80\x80"},  // no lead: left alone
  };
  for (const auto& c : kTrims) {
    // Zero-filled because the memcpy below copies no terminator.
    char buf[16] = {};
    std::memcpy(buf, c.text.data(), c.text.size());
    menu_trim_to_char(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.want);
  }
  // A message that filled its buffer to the end is ended inside it.
  char full[8];
  // None of the 8 bytes is zero, so the trim has to write the terminator itself, in the last byte,
  // which leaves 7.
  std::memset(full, 'z', sizeof full);
  menu_trim_to_char(full, sizeof full);
  EXPECT_EQ(std::string(full), "zzzzzzz");
}

}  // namespace
