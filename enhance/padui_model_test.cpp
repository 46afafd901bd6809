/*
 * Feeds hand-built guest widgets, menu zones and game fields through the pad UI's frame step and
 * checks the targets, screen names, default focus, queries and log lines that come out. Cases
 * write raw field offsets such as 0x175f8 (the scene) with gset and put, so they are tied to one
 * release's layout. The model is a single global that keeps state across frames, which is why
 * several loops reset it before a case. Reading happens in a frame: a changed field shows in the
 * targets after the next frame, while some queries look at the game directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "enhance/ctrlui_band.h"
#include "support/padui_fixture.h"

namespace padui_test {
namespace {

// The end is entry plus code length, 0x3daaf0 + 0xab0 = 0x3db5a0, and is the first offset that no
// longer belongs to the function.
constexpr uint64_t kTitleScene = 0x3daaf0, kTitleSceneEnd = 0x3daaf0 + 0xab0;
constexpr uint64_t kConfigFunc = 0x4013d0, kBattleMain = 0x384164, kMoveMainProcess = 0x3b43c4;

using ModelTest = PadUiFixture;

// Shows the caller range to be half-open: the entry and entry + 0xaaf name the screen, while entry
// + 0xab0 matches nothing and leaves a keypad screen with an empty name.
TEST_F(ModelTest, CallerRangesStartAtTheirEntriesAndEndBeforeTheirLength) {
  gset<int32_t>(0x175f8, 1);
  const uint64_t button = widget(kButtonClass, 100, 100, 80, 30, 3);
  const uint64_t s = screen({button});
  struct Case {
    uint64_t caller;
    bool screen;
  } cases[] = {{kTitleScene, true}, {kTitleSceneEnd - 1, true}, {kTitleSceneEnd, false}};
  for (const Case& c : cases) {
    // Without the reset, the screen name and focus kept from the previous caller would carry over
    // into this one.
    padui_model_reset();
    frame({{s, c.caller}});
    frame({{s, c.caller}});
    SCOPED_TRACE(c.caller);
    EXPECT_EQ(padui_screen_class(), c.screen ? kPadUiTouch : kPadUiKeypad);
    EXPECT_STREQ(padui_screen_name(), c.screen ? "TitleScene" : "");
  }
}

// The touch is reported between frames and is looked for in the model after the next frame step.
// The third frame brings no new touch, so it proves that the mark is held and not recomputed.
TEST_F(ModelTest, TouchInputMakesTouchTheLastInputUntilAPadPress) {
  padui_model().touched = 0;
  frame();
  EXPECT_EQ(padui_model().touched, 0);
  padui_on_touch();
  frame();
  EXPECT_EQ(padui_model().touched, 1) << "the touch reaches the pad UI's own flag";
  frame();
  EXPECT_EQ(padui_model().touched, 1) << "and stays until a pad press";
}

// A widget the game frees between the frame's reading and its drawing: the
// targets made from it (as their item or their owner) are no longer visible
// and keep no pointer to it; the others stay as they were.
TEST_F(ModelTest, AFreedBlockLeavesTheFramesTargets) {
  PadUiModel& m = padui_model();
  // The test writes made-up addresses straight into the global model; the copy put back at the end
  // keeps later frames from following them.
  const PadUiModel saved = m;
  m.count = 3;
  // Positional order is kind, cell, id, visible, mode, reserved, widget, x, y, w, h, owner. The
  // block 0x5000 is thus the widget of target 0 and of the save target, but the owner of target 1.
  m.targets[0] = PadUiTarget{0, 0, 1, 1, 0, 0, 0x5000, 0, 0, 10, 10, 0x9000};
  m.targets[1] = PadUiTarget{0, 0, 2, 1, 0, 0, 0x6000, 0, 0, 10, 10, 0x5000};
  m.targets[2] = PadUiTarget{0, 0, 3, 1, 0, 0, 0x7000, 0, 0, 10, 10, 0x9000};
  m.save_target = PadUiTarget{0, 0, 4, 1, 0, 0, 0x5000, 0, 0, 10, 10, 0};
  padui_targets_forget(0x5000);
  EXPECT_EQ(
      (std::array<int32_t, 4>{m.targets[0].visible, m.targets[1].visible, m.targets[2].visible, m.save_target.visible}),
      (std::array<int32_t, 4>{0, 0, 1, 0}));
  EXPECT_EQ(m.targets[0].widget, 0u);
  // Just the pointer that matched the freed block is cleared: target 0 loses its widget and keeps
  // its owner, target 1 the other way round.
  EXPECT_EQ(m.targets[0].owner, 0x9000u);
  EXPECT_EQ(m.targets[1].widget, 0x6000u);
  EXPECT_EQ(m.targets[1].owner, 0u);
  EXPECT_EQ(m.targets[2].widget, 0x7000u);
  EXPECT_EQ(m.save_target.widget, 0u);
  m = saved;
}

TEST_F(ModelTest, TheHookRecordsEachWidgetOnceAndAtMost64) {
  PadUiRecord buffer[kPadUiMaxRecords];
  int count = 0;
  // Multiples of 16 give 65 distinct, nonzero widgets, so the refusal of the last one comes from
  // the capacity and not from the duplicate check.
  for (uint64_t w = 1; w <= 65; ++w) padui_record(buffer, &count, w * 16, 0x100);
  EXPECT_EQ(count, 64) << "the 65th different widget is not recorded";
  EXPECT_EQ(buffer[63].widget, 64u * 16);
  count = 0;
  padui_record(buffer, &count, 0x10, 0x100);
  padui_record(buffer, &count, 0x10, 0x200);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buffer[0].caller, 0x100u) << "the first caller is kept";
  // Through the hook: recorded into the half the flip started.
  padui_frame_flip();
  // By the AArch64 calling convention x0 carries the first argument and x30 the return address, so
  // the hook learns the widget and its caller from these two registers.
  ctx_->x[0] = 0x1234;
  ctx_->x[30] = 0x5678;
  padui_menuwidget_update_hook(ctx_, 0x4134a4);
  padui_menuwidget_update_hook(ctx_, 0x4134a4);
  const PadUiFrameState& st = padui_frame_state();
  // The second call with the same widget adds nothing, so duplicates are dropped on the hook's
  // path too. The index is the half being written after the flip.
  ASSERT_EQ(st.count[st.half], 1);
  EXPECT_EQ(st.records[st.half][0].widget, 0x1234u);
  EXPECT_EQ(st.records[st.half][0].caller, 0x5678u);
}

TEST_F(ModelTest, ConfigMenuZonesBecomeTargetsAfterTheConfigScreensName) {
  menu(8);
  // The zones run from x 10 to 450 in steps of 40 and are 30 wide, so none overlaps or encloses
  // another. Zone 5 alone carries flag 8, which leaves 11 of 12.
  for (int i = 0; i < 12; ++i) zone(i, 100 + i, 10 + 40 * i, 100, 30, 20, i == 5 ? 8u : 0u);
  const uint64_t s = screen({});
  frame({{s, kConfigFunc}});
  frame({{s, kConfigFunc}});
  EXPECT_EQ(padui_target_count(), 11);
  // The name joins the caller's function with the menu mode by a plus sign; either part can be
  // missing, as the later frames show.
  EXPECT_STREQ(padui_screen_name(), "ConfigFunc+MenuClass mode 8");
  for (const PadUiTarget& t : targets()) {
    EXPECT_EQ(t.kind, 2);
    EXPECT_NE(t.id, 105) << "flag bit 3: not a target";
  }
  // Without the config function's widget the menu-mode text stands alone.
  frame();
  frame();
  EXPECT_STREQ(padui_screen_name(), "MenuClass mode 8");
}

// The area limit is exclusive: 600 x 360 = 216,000 gives no target, 599 x 360 = 215,640 does. A
// zone at x 638 keeps 2 units inside the 640-wide screen, so it stays a target but is marked not
// visible.
TEST_F(ModelTest, ZoneSizeLimitAndVisibility) {
  menu(7);
  struct Case {
    int32_t x, y, w, h;
    bool target;
    int visible;
  } cases[] = {
      {0, 0, 600, 360, false, 0},   // 216,000 units
      {0, 0, 599, 360, true, 1},    //
      {638, 100, 20, 20, true, 0},  // 2 units on screen
      {10, 10, 0, 20, false, 0},    // no width
  };
  for (const Case& c : cases) {
    padui_model_reset();
    zone(0, 50, c.x, c.y, c.w, c.h);
    frame();
    SCOPED_TRACE(c.w);
    ASSERT_EQ(padui_target_count(), c.target ? 1 : 0);
    if (c.target) {
      EXPECT_EQ(padui_targets()[0].visible, c.visible);
    }
  }
}

// Seven cells in three columns, the first one as wide as the row. Cell 0 uses up indices 0 to 2,
// so numbering goes on at 3: cells 3 to 5 lie at y 50 + 40 = 90 and cell 6 at y 130.
TEST_F(ModelTest, WideFirstRowListGivesOneWideCellThenTheRest) {
  gset<int32_t>(0x175f8, 1);
  const uint64_t l = list(100, 50, 300, 200, 3, 7, 100, 40);
  put<uint8_t>(l + 0xb8, 1);
  const uint64_t s = screen({l});
  frame({{s, kTitleScene}});
  const auto t = targets();
  ASSERT_EQ(t.size(), 5u);
  const int cells[] = {0, 3, 4, 5, 6};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].kind, 1);
    EXPECT_EQ(t[i].cell, cells[i]);
    EXPECT_EQ(t[i].mode, 1);
    EXPECT_EQ(t[i].widget, l);
  }
  EXPECT_EQ(t[0].w, 300.0f) << "cell 0 spans the row";
  EXPECT_EQ(t[1].x, 100.0f);
  EXPECT_EQ(t[1].y, 90.0f);
  EXPECT_EQ(t[4].y, 130.0f);
  // Cells outside the list's rectangle are not visible; more than 200 give none.
  put<float>(l + 0x34, 80.0f);
  frame({{s, kTitleScene}});
  EXPECT_EQ(targets()[1].visible, 1);
  EXPECT_EQ(targets()[4].visible, 0);
  // A cell count over 200 is taken as no list at all, not cut down to 200.
  put<int32_t>(l + 0xc0, 201);
  frame({{s, kTitleScene}});
  EXPECT_EQ(padui_target_count(), 0);
}

// The zone at 110,110 lies wholly inside the first button (100 to 200 by 100 to 140), so the
// button goes and the zone stays. The second button encloses nothing and survives, listed after
// the zone.
TEST_F(ModelTest, AnItemEnclosingASmallerVisibleTargetIsDropped) {
  menu(7);
  zone(0, 60, 110, 110, 20, 20);
  const uint64_t big = widget(kButtonClass, 100, 100, 100, 40, 9);
  const uint64_t other = widget(kButtonClass, 300, 100, 50, 40, 10);
  const uint64_t s = screen({big, other});
  frame({{s, 0x3fa684}});  // MenuFunc in a zone menu: a screen
  const auto t = targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].kind, 2);
  EXPECT_EQ(t[0].id, 60);
  EXPECT_EQ(t[1].id, 10);
  EXPECT_STREQ(padui_screen_name(), "MenuFunc+MenuClass mode 7");
}

// With no widgets the class follows from the scene and the blocking byte: scene 3 is the field
// until something blocks it, which turns it into keypad; scene 4 is battle; scene 1 falls through
// to keypad.
TEST_F(ModelTest, ClassesWithoutTargets) {
  struct Case {
    int scene;
    uint8_t blocking;
    int expected;
  } cases[] = {{3, 0, kPadUiField}, {3, 1, kPadUiKeypad}, {4, 0, kPadUiBattle}, {1, 0, kPadUiKeypad}};
  for (const Case& c : cases) {
    gset<int32_t>(0x175f8, c.scene);
    gset<uint8_t>(0x4d968, c.blocking);
    frame();
    EXPECT_EQ(padui_screen_class(), c.expected) << c.scene << " " << int(c.blocking);
  }
  // A zero application pointer stands for a game that is not up; the frame step and the queries
  // must then give neutral answers instead of following it.
  image_.write<uint64_t>(kApp, 0);
  frame();
  EXPECT_EQ(padui_screen_class(), kPadUiKeypad) << "no game object";
  EXPECT_EQ(padui_game_text(1), nullptr);
  EXPECT_FALSE(padui_top_menu());
}

// Clipping moves the left edge from -10 to 0 and takes the same 10 units off the width, 30 to 20.
// Rectangles holding a NaN or an infinity are dropped whole, and so is a widget whose touch-down
// method is one of the never class.
TEST_F(ModelTest, RectanglesAreClippedAndBrokenOnesGiveNoTarget) {
  gset<int32_t>(0x175f8, 1);
  const uint64_t a = widget(kButtonClass, -10, 20, 30, 30, 1);
  const uint64_t b = widget(kButtonClass, std::numeric_limits<float>::quiet_NaN(), 20, 30, 30, 2);
  const uint64_t c = widget(kButtonClass, 600, 370, std::numeric_limits<float>::infinity(), 30, 3);
  const uint64_t never = widget(kNeverClass, 200, 200, 30, 30, 4);
  const uint64_t s = screen({a, b, c, never});
  frame({{s, kTitleScene}});
  const auto t = targets();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].x, 0.0f);
  EXPECT_EQ(t[0].w, 20.0f);
  EXPECT_EQ(t[0].widget, a);
}

// The rules are checked from weakest to strongest: position, then the list cursor, then zone 355.
TEST_F(ModelTest, DefaultFocusRules) {
  gset<int32_t>(0x175f8, 1);
  // Top-left, targets within 4 units of height counting as one row.
  const uint64_t right = widget(kButtonClass, 300, 103, 40, 20, 1);
  // The left button is 3 units lower than the right one, within the 4 units of one row, so the
  // smaller x decides. The low button has the smallest x of the three but loses by its row.
  const uint64_t left = widget(kButtonClass, 100, 106, 40, 20, 2);
  const uint64_t low = widget(kButtonClass, 50, 200, 40, 20, 3);
  const uint64_t s = screen({right, left, low});
  frame({{s, kTitleScene}});
  ASSERT_GE(padui_default_focus(), 0);
  EXPECT_EQ(padui_targets()[padui_default_focus()].widget, left);
  // A list cell at the list's cursor row wins over items.
  const uint64_t l = list(100, 250, 200, 80, 2, 4, 100, 40);
  // The list has 2 columns and 4 cells, so the value 3 could not be a row number; it is matched
  // against the cell index.
  put<int32_t>(l + 0xf8, 3);
  const uint64_t s2 = screen({right, left, l});
  frame({{s2, kTitleScene}});
  const PadUiTarget& d = padui_targets()[padui_default_focus()];
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.cell, 3);
  // Zone 355 first of all.
  menu(15, 1);
  // Zone 354 lies at the same height and further left, so by position it would win; the id decides
  // here.
  zone(0, 355, 400, 300, 100, 40);
  zone(1, 354, 100, 300, 100, 40);
  frame();
  EXPECT_EQ(padui_targets()[padui_default_focus()].id, 355);
}

// The confirm position is taken from the resource when that holds at least 353 records; with 352,
// or no resource, the target falls back to 444,56.
TEST_F(ModelTest, NameInputConfirmTargetFromTheLayoutResource) {
  menu(15, 0);
  struct Case {
    int records;  // 0: no resource
    float x, y;
  } cases[] = {{0, 444, 56}, {352, 444, 56}, {353, 196, 77}};
  for (const Case& c : cases) {
    padui_model_reset();
    uint64_t res = 0;
    if (c.records > 0) {
      res = alloc(0x1400);
      // The record count is big-endian in the first two bytes: 353 is stored as 1 and 97, since 1
      // x 256 + 97 = 353.
      put<uint8_t>(res, uint8_t(c.records >> 8));
      put<uint8_t>(res + 1, uint8_t(c.records));
      // Big-endian x 200 and y 77. The expected target is at 196,77, so its left edge lies 4 units
      // before the stored x.
      put<uint8_t>(res + 0x1345, 0);
      put<uint8_t>(res + 0x1346, 200);
      put<uint8_t>(res + 0x1347, 0);
      put<uint8_t>(res + 0x1348, 77);
    }
    gset<uint64_t>(0x4de60, res);
    frame();
    SCOPED_TRACE(c.records);
    ASSERT_EQ(padui_target_count(), 1);
    const PadUiTarget& t = padui_targets()[0];
    EXPECT_EQ(t.id, 0x10000);
    EXPECT_EQ(t.x, c.x);
    EXPECT_EQ(t.y, c.y);
    EXPECT_EQ(t.w, 136.0f);
    EXPECT_EQ(t.h, 28.0f);
  }
}

TEST_F(ModelTest, ItemListChildrenAndGroups) {
  gset<int32_t>(0x175f8, 1);
  const uint64_t il = widget(kItemListClass, 100, 100, 200, 100);
  const uint64_t kids = alloc(8 * 3);
  uint64_t child[3];
  for (int k = 0; k < 3; ++k) {
    // Children carry positions relative to the list, and their own id 77 must not show: the
    // targets get the child's index as id instead.
    child[k] = widget(kButtonClass, 0, 50.0f * k, 200, 50, 77);
    put<uint64_t>(kids + 8 * k, child[k]);
  }
  put<int32_t>(il + 0xac, 3);
  put<uint64_t>(il + 0xb0, kids);
  // Selects child 1, so that the default focus can be told apart from the top-left choice, which
  // would be child 0.
  put<int32_t>(il + 0xec, 1);
  const uint64_t group = widget(kGroupClass, 400, 100, 200, 100);
  const uint64_t sub = widget(kButtonClass, 10, 10, 50, 30, 42);
  // A group holds its members as a linked chain, unlike the item list's pointer array, yet its
  // members are offset by the group's position in the same way: 400 + 10 = 410.
  chain(group + 0xa8, {sub});
  const uint64_t s = screen({il, group});
  frame({{s, kTitleScene}});
  const auto t = targets();
  ASSERT_EQ(t.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t[k].id, k);
    EXPECT_EQ(t[k].mode, 3);
    EXPECT_EQ(t[k].owner, il);
    EXPECT_EQ(t[k].y, 100.0f + 50 * k);
  }
  EXPECT_EQ(t[0].visible, 1);
  // Child 2 starts at 100 + 100 = 200, which is exactly where the list ends.
  EXPECT_EQ(t[2].visible, 0) << "below the list's bottom";
  EXPECT_EQ(t[3].id, 42);
  EXPECT_EQ(t[3].x, 410.0f);
  EXPECT_EQ(padui_targets()[padui_default_focus()].id, 1) << "the selected child";
  EXPECT_TRUE(padui_is_item_list(il));
  EXPECT_FALSE(padui_is_item_list(group));
}

TEST_F(ModelTest, BattleTargetsAndSecondListOrder) {
  gset<int32_t>(0x175f8, 4);
  const uint64_t cmd = widget(kButtonClass, 10, 300, 80, 40, 7);
  const uint64_t band = widget(kButtonClass, 100, 300, 80, 40, 8);
  const uint64_t first = screen({cmd});
  const uint64_t second = screen({band});
  // The kind-2 widget is handed in first on purpose, so the expected order must come from the
  // caller's kind and not from the order of updating. The name also comes from the kind-1 caller.
  frame({{second, kBattleMain + 4}, {first, 0x39410c + 8}});
  const auto t = targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].widget, cmd) << "kind-1 widgets before kind-2";
  EXPECT_STREQ(padui_screen_name(), "BattleMenuMain");
  // Ignored callers and the field's own widget make no targets.
  frame({{first, kMoveMainProcess}});
  EXPECT_EQ(padui_target_count(), 0);
}

// Most checks call the queries right after a field is written, with no frame between, so they show
// that these answers come from the game's present state.
TEST_F(ModelTest, QueriesOfTheScreen) {
  g_ctrlui.mode = 2;
  menu(0);
  EXPECT_TRUE(padui_top_menu());
  zone(0, 390, 0, 0, 40, 40);
  frame();
  EXPECT_TRUE(padui_zone_replaced(390));
  EXPECT_TRUE(padui_zone_replaced(391));
  EXPECT_FALSE(padui_zone_replaced(148));
  menu(3);
  EXPECT_TRUE(padui_zone_replaced(148));
  // Row 1 is the answer while zone 147 is absent; once the zone exists the row is read from the
  // game's word at 0x3471c.
  EXPECT_EQ(padui_select_list_row(), 1) << "no zone 147";
  zone(1, 147, 0, 50, 40, 40);
  gset<int32_t>(0x3471c, 2);
  EXPECT_EQ(padui_select_list_row(), 2);
  menu(5, 1);
  zone(2, 168, 0, 100, 40, 40, 4);
  zone(3, 169, 0, 150, 40, 40);
  EXPECT_FALSE(padui_zone_tappable(168)) << "flag bit 2";
  EXPECT_TRUE(padui_zone_tappable(169));
  // Game texts 1..595 from the table.
  const uint64_t table = alloc(8 * 600);
  const uint64_t text = alloc(8);
  // Guest addresses can be used as host pointers in this test, so the text is written straight
  // through the address.
  std::memcpy(reinterpret_cast<void*>(text), "OK", 3);
  put<uint64_t>(table + 8 * 441, text);
  // 595 is the last valid number. Its text starts with a zero byte and is reported as null, just
  // as a number beyond the table is.
  put<uint64_t>(table + 8 * 595, alloc(8));
  gset<uint64_t>(0x4de00, table);
  EXPECT_STREQ(padui_game_text(441), "OK");
  EXPECT_EQ(padui_game_text(595), nullptr) << "empty";
  EXPECT_EQ(padui_game_text(596), nullptr);
  // The name input's one-shot.
  menu(15);
  frame();
  EXPECT_TRUE(padui_name_input_once());
  EXPECT_FALSE(padui_name_input_once());
  menu(3);
  // This frame, read outside mode 15, arms the one-shot again; the return to mode 15 then needs no
  // frame of its own before the query.
  frame();
  menu(15);
  EXPECT_TRUE(padui_name_input_once());
}

}  // namespace
}  // namespace padui_test

namespace padui_test {
namespace {

// The 136 x 40 size and the off-screen position hide a button with or without the look, id -3
// needs the look, and kind 163 needs targeting. Outside battle none of these apply. A height of 41
// shows that the size must match exactly.
TEST_F(ModelTest, BattleButtonsTheControllerLookHides) {
  struct Case {
    const char* what;
    int scene;
    bool look;
    uint8_t targeting;
    float x, y, w, h;
    int32_t id, kind, hidden;
  } cases[] = {
      {"touch pad button", 4, false, 0, 100, 8, 136, 40, 1, 0, 1},
      {"other size", 4, false, 0, 100, 8, 136, 41, 1, 0, 0},
      {"moved off screen", 4, false, 0, -2000, 100, 50, 50, 1, 0, 1},
      {"pill with the look", 4, true, 0, 100, 233, 60, 30, -3, 0, 1},
      {"pill without the look", 4, false, 0, 100, 233, 60, 30, -3, 0, 0},
      {"targeting kind 163", 4, false, 1, 100, 233, 60, 30, 1, 163, 1},
      {"not targeting", 4, false, 0, 100, 233, 60, 30, 1, 163, 0},
      {"outside battle", 3, true, 0, 100, 8, 136, 40, -3, 0, 0},
  };
  for (const Case& c : cases) {
    g_ctrlui.mode = c.look ? 2 : 0;
    gset<int32_t>(0x175f8, c.scene);
    gset<uint8_t>(0x4c9cc, c.targeting);
    const uint64_t b = widget(kButtonClass, c.x, c.y, c.w, c.h, c.id);
    put<int32_t>(b + 0xa8, c.kind);
    EXPECT_EQ(ctrlui_battle_button_hidden(b), c.hidden) << c.what;
    // The thunk is a second way to the same answer and must agree with the direct call in each
    // case.
    EXPECT_EQ(ctrlui_battle_button_hidden_thunk(b), c.hidden) << c.what;
  }
  // The pad UI skips a hidden item in its navigation.
  g_ctrlui.mode = 2;
  gset<int32_t>(0x175f8, 4);
  frame();
  PadUiTarget t{};
  // Just the widget is filled in: the exclusion has to come from the widget's own rectangle, not
  // from the target's fields.
  t.widget = widget(kButtonClass, -2000, 100, 50, 50, 1);
  EXPECT_TRUE(padui_target_excluded(t));
}

}  // namespace
}  // namespace padui_test

namespace padui_test {
namespace {

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after the last match, so overlapping matches would count as
  // well.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Levels add up: target dumps from 1, widget callers from 2, zone lines from 3. Screen changes and
// unknown callers are logged even at 0. The repeated frames must add no lines.
TEST_F(ModelTest, LogLinesComeByLevelAndOnlyWhenChanged) {
  struct Case {
    const char* level;
    size_t callers, zones, dump_lines;
  } cases[] = {{"0", 0, 0, 0}, {"1", 0, 0, 2}, {"2", 1, 0, 2}, {"3", 1, 2, 2}};  // two screens, two menu states
  for (const Case& c : cases) {
    // The variable has to be set before the reset, because the reset marks the level as unread and
    // the next frame reads it once.
    setenv("TRX_PADUI_LOG", c.level, 1);
    padui_model_reset();
    menu(7);
    zone(0, 50, 100, 100, 40, 40);
    const uint64_t s = screen({});
    testing::internal::CaptureStderr();
    frame({{s, 0x3fa684}});
    again(3);
    // The same unlisted caller appears twice: with the zone menu open it is named MenuClass, and
    // once the menu byte is cleared it is reported as unknown.
    frame({{s, 0x500000}});  // a caller in no range: MenuClass in a zone menu
    gset<uint8_t>(0x34460, 0);
    frame({{s, 0x500000}});  // no menu: an unknown caller, logged once
    again(2);
    const std::string text = testing::internal::GetCapturedStderr();
    SCOPED_TRACE(c.level);
    EXPECT_EQ(count_of(text, "padui: screen = touch-only (focus frame)"), 2u) << text;
    EXPECT_EQ(count_of(text, "padui: screen = keypad"), 1u) << text;
    EXPECT_EQ(count_of(text, "padui: widgets from 0x3fa684 (scene 0 menu 1/7"), c.callers) << text;
    EXPECT_EQ(count_of(text, "zones: 0x32(0)@100,100,40x40, frame"), c.zones) << text;
    EXPECT_EQ(count_of(text, "padui:   zone item 0 id 50 cell 0 mode 0 vis 1 rect 100,100 40x40"), c.dump_lines)
        << text;
    EXPECT_EQ(count_of(text, "padui: MenuWidget::Update from unknown caller 0x500000\n"), 1u) << text;
    EXPECT_NE(text.find("padui: 1 targets [MenuFunc+MenuClass mode 7]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("padui: 1 targets [MenuClass+MenuClass mode 7]\n"), std::string::npos) << text;
  }
  unsetenv("TRX_PADUI_LOG");
}

// In a fresh process the model is as a reset leaves it: the program's first
// pad-UI frame releases no touch and reads the log level.
TEST(PadUiStartDeathTest, TheFirstFrameReleasesNoTouchAndReadsTheLogLevel) {
  // The threadsafe style runs the test program anew for the child, so the model there has not been
  // touched by earlier tests; a plain fork would copy their state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports on stderr because that is the stream the matcher sees; any tap made by the
  // first update would leave a "tap " line and fail the match.
  EXPECT_EXIT(
      {
        setenv("TRX_PADUI_LOG", "2", 1);
        padui_tap_set([](int action, float x, float y) { std::fprintf(stderr, "tap %d %g %g\n", action, x, y); });
        padui_update();
        std::fprintf(stderr, "log level %d\n", padui_model().log_level);
        _exit(0);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(testing::HasSubstr("log level 2\n"), testing::Not(testing::HasSubstr("tap "))));
  // The flag is global to the test program, so it is set back for the tests that follow.
  GTEST_FLAG_SET(death_test_style, "fast");
}

}  // namespace
}  // namespace padui_test
