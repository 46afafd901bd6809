/*
 * Drives the pad UI one frame at a time over fake game memory and checks what reaches the game. A
 * test writes game fields by offset, builds widgets, hands a screen to frame, then presses buttons
 * and runs later frames with again. The outcome is read from the focused target, the recorded taps
 * and game calls, the key bits in trigger, or the game's own fields. A field must be written
 * before the frame that should see it. Taps and calls pile up until cleared, so an expected count
 * includes the releases of earlier taps.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/padui_fixture.h"

namespace padui_test {
namespace {

constexpr uint64_t kTitleScene = 0x3daaf0, kSelectTarget = 0x393434, kMessageSelect = 0x3c5834;
// The modal handler receives these same numbers, counted from kUp = 0, so the order must stay in
// step with the pad UI's own action numbers.
enum { kUp, kDown, kLeft, kRight, kA, kB, kX, kL, kR, kStart, kY };

using ActTest = PadUiFixture;

// A title screen with a 1 x 4 list control (mode 1) and a button below it.
struct ListScreen {
  // Addresses in the fake game memory; screen is the parent that holds the other two.
  uint64_t list, button, screen;
};

class ListTest : public ActTest {
 protected:
  // Cells are 200 x 40, so cell n starts at y 40 + 40 n and the four of them fill the 160 high
  // list. One frame has already run on return, so a test that set mode 2 beforehand finds the
  // focus on cell 0.
  ListScreen make(int mode = 1) {
    gset<int32_t>(0x175f8, 1);
    ListScreen s;
    s.list = list(100, 40, 200, 160, 1, 4, 200, 40, mode);
    s.button = widget(kButtonClass, 150, 300, 100, 40, 9);
    s.screen = screen({s.list, s.button});
    frame({{s.screen, kTitleScene}});
    return s;
  }
};

TEST_F(ListTest, HoldingDownRepeatsOnThe15thFrameThenEvery5) {
  g_ctrlui.mode = 2;
  const ListScreen s = make();
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->cell, 0);
  // The list is long enough to see each move: 12 cells in one column.
  put<int32_t>(s.list + 0xc0, 12);
  // 12 cells x 40 high: with the whole list in view, no move depends on scrolling.
  put<float>(s.list + 0x34, 480.0f);
  again();
  press(kDown);
  std::vector<int> moves;
  // The four moves end on cell 4 of 12, so the end of the list can't hide a repeat. Frame 26 stops
  // short of the next one, due at 30.
  for (int f = 1; f <= 26; ++f) {
    const int before = focused()->cell;
    again();
    if (focused()->cell != before) moves.push_back(f);
  }
  EXPECT_EQ(moves, (std::vector<int>{1, 15, 20, 25}));
  // A screen change stops the repeat until down is pressed again.
  const uint64_t extra = widget(kButtonClass, 400, 300, 40, 40, 11);
  // One more button makes this a different screen while down is still held.
  const uint64_t s2 = screen({s.list, s.button, extra});
  frame({{s2, kTitleScene}});
  const int cell = focused() != nullptr ? focused()->cell : -1;
  // 20 frames is longer than the first delay of 15, so a repeat that merely started over would
  // show as a moved cell.
  again(20);
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->cell, cell);
}

TEST_F(ListTest, ACellOutsideTheListScrollsFirstThenTaps) {
  g_ctrlui.mode = 2;
  const ListScreen s = make();
  put<float>(s.list + 0x34, 80.0f);  // cells 2 and 3 hidden
  again();
  tapk(kDown);
  again();
  ASSERT_EQ(focused()->cell, 1);
  // Drops the calls made by the move to cell 1, so the two expected below belong to the move to
  // cell 2 alone.
  calls().clear();
  tapk(kDown);
  again();
  ASSERT_EQ(focused()->cell, 2);
  ASSERT_FALSE(focused()->visible);
  // The move selected the cell in the game (sound, then scroll into view).
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].offset, 0x41a888u);
  EXPECT_EQ(calls()[0].x0, g(0xb0));
  EXPECT_EQ(calls()[0].x1, 1u);
  EXPECT_EQ(calls()[1].offset, 0x3f5344u);
  EXPECT_EQ(calls()[1].x0, s.list);
  EXPECT_EQ(calls()[1].x1, 2u);
  // The list's own selected cell has to agree with the pad focus, or the game would act on another
  // row.
  EXPECT_EQ(get<int32_t>(s.list + 0xf8), 2);
  calls().clear();
  tapk(kA);
  again();
  EXPECT_TRUE(taps().empty()) << "not visible: scrolled, not tapped";
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].offset, 0x3f5344u);
  // The game scrolled it into view; A now taps its centre.
  put<float>(s.list + 0x54, -80.0f);
  again();
  tapk(kA);
  again();
  ASSERT_EQ(taps().size(), 1u);
  float px, py;
  // The middle of the cell: x 100 + 200 / 2 = 200, and y 40 + 40 / 2 = 60 once the scroll offset
  // is applied.
  padui_game_to_window(200, 60, &px, &py);  // cell 2 at y 40 + 80 - 80
  EXPECT_EQ(taps()[0].action, 0);
  EXPECT_FLOAT_EQ(taps()[0].x, px);
  EXPECT_FLOAT_EQ(taps()[0].y, py);
}

TEST_F(ListTest, GameCallsLeaveTheContextAsItWas) {
  g_ctrlui.mode = 2;
  const ListScreen s = make();
  // Non-zero marks in the registers, so that a context that was cleared rather than restored also
  // fails the comparison.
  ctx_->x[19] = 0x1919;
  ctx_->x[30] = 0x3030;
  ctx_->v[8].d[0] = 0x0808;
  // The copy is taken after the marks and right before the call; memcmp then covers the whole
  // context, not just the marked registers.
  const GuestContext before = *ctx_;
  calls().clear();
  padui_select_cell(1);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(std::memcmp(&before, static_cast<GuestContext*>(ctx_), sizeof before), 0);
  (void)s;
}

TEST_F(ListTest, UpFromTheTopRowGoesToTheNearestTargetAbove) {
  g_ctrlui.mode = 2;
  gset<int32_t>(0x175f8, 1);
  // Three columns of 100 x 40 cells in two rows, so cells 0 to 2 form the top row.
  const uint64_t l = list(100, 200, 300, 80, 3, 6, 100, 40);
  const uint64_t above_far = widget(kButtonClass, 500, 100, 60, 30, 1);
  const uint64_t above_near = widget(kButtonClass, 120, 120, 60, 30, 2);
  const uint64_t s = screen({l, above_far, above_near});
  frame({{s, kTitleScene}});
  // Kind 1 is a list cell, and kind 0, expected after the move up, is a plain widget.
  ASSERT_EQ(focused()->kind, 1);
  tapk(kRight);
  again();
  EXPECT_EQ(focused()->cell, 1);
  // Cell 1 is centred on x 250. The near button is centred on x 150, 100 away, and the far one on
  // x 530, 280 away, so the near one wins although both lie above the list.
  tapk(kUp);
  again();
  ASSERT_EQ(focused()->kind, 0);
  EXPECT_EQ(focused()->widget, above_near);
}

TEST_F(ActTest, ATapIsReleasedTwoPadFramesLaterEvenAcrossScreens) {
  gset<int32_t>(0x175f8, 1);
  const uint64_t b = widget(kButtonClass, 100, 100, 40, 40, 1);
  const uint64_t s = screen({b});
  frame({{s, kTitleScene}});
  tapk(kA);
  again();
  ASSERT_EQ(taps().size(), 1u);
  // The release is timed from the frame number stored with the press, not from when the test
  // looks.
  const uint32_t down = taps()[0].frame;
  // No screen is passed, so the tapped widget is gone; the pending tap must survive that or the
  // game would see a finger that never lifts.
  frame();  // another screen
  EXPECT_EQ(taps().size(), 1u);
  tapk(kA);  // no tap starts while one is pending
  frame();
  ASSERT_EQ(taps().size(), 2u);
  EXPECT_EQ(taps()[1].action, 2);
  // Only the release was added: the second A left no press of its own, and the release below
  // reuses the x of the press.
  EXPECT_EQ(taps()[1].frame, down + 2);
  EXPECT_EQ(taps()[1].x, taps()[0].x);
}

TEST_F(ActTest, GameUnitsToWindowPixels) {
  // The game's 640 x 384 units are fitted and centred. At 1280 x 720 the scale is min(2, 1.875) =
  // 1.875, so the picture is 1200 wide with 40 left on each side. With pixel set, 1920 x 1080
  // rounds 2.8125 down to 2 and leaves (1920 - 1280) / 2 = 320 and (1080 - 768) / 2 = 156. At 1000
  // x 600 the expected 0, 0 means the full 1.5625 is kept instead of a whole scale of 1, which
  // would leave margins of 180 and 108.
  struct Case {
    int w, h, pixel;
    float x, y, px, py;
  } cases[] = {
      {1280, 720, 0, 0, 0, 40, 0},         {1280, 720, 0, 640, 384, 1240, 720}, {1920, 1080, 1, 0, 0, 320, 156},
      {1920, 1080, 1, 320, 192, 960, 540}, {1000, 600, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    padui_window_size_set(c.w, c.h);
    gl_set_scaling(c.pixel);
    float px, py;
    padui_game_to_window(c.x, c.y, &px, &py);
    EXPECT_FLOAT_EQ(px, c.px) << c.w << " " << c.pixel;
    EXPECT_FLOAT_EQ(py, c.py) << c.w << " " << c.pixel;
  }
  gl_set_scaling(0);
}

TEST_F(ActTest, KeypadAndFieldKeyBits) {
  // A mode of -1 means no menu is open. Source 0 is the keyboard and 1 the gamepad. trigger is
  // expected in the frame of the press and trigger_next in the one after; held is the separate
  // word for keys that are down.
  struct Case {
    const char* what;
    int scene, mode, action, source;
    bool look;
    uint32_t trigger, trigger_next, held;
  } cases[] = {
      {"top menu up, no look", 3, 0, kUp, 1, false, 0x20000, 0x20000, 0},
      {"top menu up, look", 3, 0, kUp, 1, true, 0x20000, 0, 0},
      {"field A", 3, -1, kA, 1, false, 0x100020, 0, 0x100020},
      {"field B keyboard", 3, -1, kB, 0, false, 0x400000, 0, 0},
      {"field B gamepad", 3, -1, kB, 1, false, 0, 0, 0},
      {"keypad L", 1, -1, kL, 1, false, 0x82, 0, 0},
      {"battle B", 4, -1, kB, 1, false, 0x400000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the model is reset here and the input state at the end of
    // the loop; otherwise one case's screen or keys would reach the next.
    padui_model_reset();
    g_ctrlui.mode = c.look ? 2 : 0;
    gset<int32_t>(0x175f8, c.scene);
    gset<uint8_t>(0x34460, c.mode >= 0 ? 1 : 0);
    gset<int32_t>(0x34470, c.mode >= 0 ? c.mode : 0);
    frame();
    clear_keys();
    tapk(c.action, c.source);
    again();
    EXPECT_EQ(trigger(), c.trigger);
    EXPECT_EQ(held_word(), c.held);
    // With the keys cleared, bits in the next frame can only come from the pad UI itself, as the
    // top menu without the look expects.
    clear_keys();
    again();
    EXPECT_EQ(trigger(), c.trigger_next);
    input_state_reset_for_tests();
  }
}

TEST_F(ActTest, BattleChordAndReadyQueue) {
  g_ctrlui.mode = 2;
  gset<int32_t>(0x175f8, 4);
  gset<int32_t>(0x4bb68, 2);
  const uint64_t ui = alloc(0xc0), buttons = alloc(8 * 4);
  const uint64_t autob = alloc(0x20), escape = alloc(0x20);
  // The battle screen holds an array of button pointers: slot 1 is Auto and slot 3 is Escape. Byte
  // 0x12 of a button is its on flag.
  put<uint64_t>(ui + 0xb0, buttons);
  put<uint64_t>(buttons + 8, autob);
  put<uint64_t>(buttons + 24, escape);
  gset<uint64_t>(0x4bbc0, ui);
  frame();
  ASSERT_EQ(padui_screen_class(), kPadUiBattle);
  // L pressed and released within 3 frames fires L on the release.
  clear_keys();
  press(kL);
  again();
  EXPECT_EQ(trigger(), 0u);
  release(kL);
  again();
  EXPECT_EQ(trigger(), 0x82u);
  // L and R together: never L or R; held for 9 frames, escape on.
  clear_keys();
  press(kL);
  press(kR);
  // The eighth frame must still be off and the ninth on, which pins the threshold from both sides.
  again(8);
  EXPECT_EQ(get<uint8_t>(escape + 0x12), 0);
  again();
  EXPECT_EQ(get<uint8_t>(escape + 0x12), 1);
  EXPECT_TRUE(padui_battle_escape_on());
  release(kR);
  again();
  EXPECT_EQ(get<uint8_t>(escape + 0x12), 0);
  release(kL);
  // L was held alone after R went up; these frames show that its release doesn't fire a late L
  // once the chord was used.
  again(4);
  EXPECT_EQ(trigger(), 0u);
  // Y toggles Auto; Start pauses.
  tapk(kY);
  again();
  EXPECT_EQ(get<uint8_t>(autob + 0x12), 1);
  tapk(kStart);
  again();
  EXPECT_EQ(trigger() & 1u, 1u);
  // R with 3 waiting: the last moves before the head.
  gset<uint8_t>(0x4bbb4, 1);
  gset<int32_t>(0x4bb98, 1);
  // The queue is a ring of 13 slots, with the head at 0x4cd68 and the slot after the last entry at
  // 0x4cd6c. Head 12 and end 2 mean slots 12, 0 and 1 are waiting. The last, 0x1001 in slot 1,
  // moves to slot 11, so the head becomes 11 and the end 1.
  gset<int32_t>(0x4cd68, 12);
  gset<int32_t>(0x4cd6c, 2);
  for (int i = 0; i < 13; ++i) gset<uint64_t>(0x4cd70 + 8 * i, 0x1000 + i);
  tapk(kR);
  again(2);
  EXPECT_EQ(gget<int32_t>(0x4cd68), 11);
  EXPECT_EQ(gget<int32_t>(0x4cd6c), 1);
  EXPECT_EQ(gget<uint64_t>(0x4cd70 + 8 * 11), 0x1001u);
  // A head outside 0..12 is left alone.
  gset<int32_t>(0x4cd68, 40);
  tapk(kR);
  again(2);
  EXPECT_EQ(gget<int32_t>(0x4cd68), 40);
  EXPECT_EQ(gget<int32_t>(0x4cd6c), 1);
}

TEST_F(ActTest, MessageSelectBackChoosesTheLastRowExceptKnownLayouts) {
  g_ctrlui.mode = 2;
  gset<int32_t>(0x175f8, 3);
  // Offset of the selection state within the game data; the fields below are relative to it.
  const uint64_t sel = 0x350d0;
  const uint64_t b0 = widget(kButtonClass, 100, 100, 80, 30, 1), b1 = widget(kButtonClass, 100, 140, 80, 30, 2);
  const uint64_t s = screen({b0, b1});
  // Both cases use the same layout values and differ only in the message number, so the number
  // alone decides whether back picks a row. -1 means nothing is chosen; 1 is the last of the two
  // rows.
  struct Case {
    uint32_t message;
    int expected;
  } cases[] = {{399, -1}, {400, 1}};
  for (const Case& c : cases) {
    padui_model_reset();
    gset<uint32_t>(0x19fe0, 7);
    gset<int32_t>(sel + 0x39c, 2);
    gset<uint64_t>(sel + 0xfc00, 1);
    gset<int32_t>(sel + 0x390, 1);
    gset<uint32_t>(sel + 0xdc10, c.message);
    gset<int32_t>(sel + 0x3ac, 118);
    gset<int32_t>(sel + 0x3b4, 125);
    frame({{s, kMessageSelect}});
    tapk(kB);
    again();
    const uint64_t record = alloc(0x50);
    // B only stores the choice; it reaches the game when this fills in the result record. With no
    // choice the record keeps its zeros.
    padui_select_result_write(record);
    SCOPED_TRACE(c.message);
    if (c.expected < 0) {
      EXPECT_EQ(get<uint64_t>(record + 0x40), 0u);
    } else {
      // Two 32-bit ones side by side, read as a single 64-bit value; the row number follows at
      // 0x48.
      EXPECT_EQ(get<uint64_t>(record + 0x40), 0x100000001u);
      EXPECT_EQ(get<int32_t>(record + 0x48), c.expected);
    }
  }
}

TEST_F(ActTest, WorldMapZoomStopsAtItsLimits) {
  g_ctrlui.mode = 2;
  menu(16);
  frame();
  // A step is 0.5, cut off at 1 and 3.5: 3.25 would reach 3.75 and stops at 3.5.
  struct Case {
    float from;
    int step;
    float to;
  } cases[] = {{3.25f, +1, 3.5f}, {3.5f, +1, 3.5f}, {1.0f, -1, 1.0f}, {2.0f, -1, 1.5f}};
  for (const Case& c : cases) {
    gset<float>(0x350c0, c.from);
    gset<float>(0x350c4, c.from);
    gset<float>(0x350c8, 0.0f);
    padui_world_map_zoom(c.step);
    EXPECT_EQ(gget<float>(0x350c0), c.to) << c.from;
    EXPECT_EQ(gget<float>(0x350c4), c.to);
    // The offset moves so that the map point at 192 stays put. From 2 to 1.5 it becomes 192 - 192
    // x 0.75 = 48, and (192 - 0) / 2 = (192 - 48) / 1.5 = 96. At a limit the ratio is 1 and the
    // offset stays 0.
    EXPECT_FLOAT_EQ(gget<float>(0x350c8), 192.0f - 192.0f * c.to / c.from);
  }
}

TEST_F(ActTest, SliderStepsAndAnEmptySliderStays) {
  g_ctrlui.mode = 2;
  menu(8);
  const uint64_t slider = widget(kSliderClass, 100, 100, 200, 30, 5);
  const uint64_t s = screen({slider});
  // Right takes 50 of 100 to 60. Left from 5 stops at 0 rather than -5, and a value already at its
  // maximum stays. A maximum of zero or less leaves the value alone, whichever way is pressed.
  struct Case {
    int32_t max, value, action, expected;
  } cases[] = {{100, 50, kRight, 60}, {100, 5, kLeft, 0}, {5, 5, kRight, 5}, {0, 0, kRight, 0}, {-3, 0, kLeft, 0}};
  for (const Case& c : cases) {
    put<int32_t>(slider + 0xa4, c.max);
    put<int32_t>(slider + 0xa8, c.value);
    frame({{s, 0x4013d0}});
    tapk(c.action);
    again();
    EXPECT_EQ(get<int32_t>(slider + 0xa8), c.expected) << c.max << " " << c.value;
    again(3);
  }
}

TEST_F(ActTest, DiscardSteps) {
  g_ctrlui.mode = 2;
  menu(3);
  zone(0, 147, 400, 300, 60, 30);
  zone(1, 149, 500, 300, 60, 30);
  // This field is the game's own step number. One press of X starts a sequence that waits on it
  // over many frames, so the test plays the game's part by changing it.
  gset<int32_t>(0x3471c, 0);
  frame();
  tapk(kX);
  again();
  ASSERT_EQ(taps().size(), 1u);  // zone 149: Discard mode
  float px, py;
  padui_game_to_window(530, 315, &px, &py);
  EXPECT_FLOAT_EQ(taps()[0].x, px);
  again(2);  // released
  gset<int32_t>(0x3471c, 2);
  // X is cleared first, so the OK bits must come from the running sequence and not from a key.
  clear_keys();
  again();
  EXPECT_EQ(trigger() & 0x100020u, 0x100020u) << "OK on the item";
  gset<int32_t>(0x3471c, 5);
  gset<uint8_t>(0x4def0, 1);  // the game's dialog: no select list
  again();
  gset<uint8_t>(0x4def0, 0);
  gset<int32_t>(0x3471c, 2);
  again(2);
  // The press and release on zone 149, then a new press on zone 147, whose centre is 400 + 30, 300
  // + 15.
  ASSERT_EQ(taps().size(), 3u);
  padui_game_to_window(430, 315, &px, &py);
  EXPECT_EQ(taps()[2].action, 0);
  EXPECT_FLOAT_EQ(taps()[2].x, px) << "zone 147: back to Use";
}

TEST_F(ActTest, PressesGoToTheModalHandlerOnly) {
  // Static, so that the lambda can reach it without a capture; it outlives the test body, hence
  // the clear before use.
  static std::vector<int> got;
  got.clear();
  pad_modal_handler = [](int action) { got.push_back(action); };
  gset<int32_t>(0x175f8, 3);
  frame();
  tapk(kA);
  tapk(kDown);
  again();
  // A was tapped first but down arrives first: the handler doesn't get the presses of one frame in
  // the order they were made.
  EXPECT_EQ(got, (std::vector<int>{kDown, kA}));
  EXPECT_EQ(trigger(), 0u);
  // A held d-pad button repeats into the handler as well.
  got.clear();
  press(kLeft);
  again(15);
  // One call for the press in frame 1 and one for the repeat in frame 15.
  EXPECT_EQ(got, (std::vector<int>{kLeft, kLeft}));
  release(kLeft);
  // The handler is global and takes every press, so leaving it set would starve later tests of
  // their input.
  pad_modal_handler = nullptr;
}

TEST_F(ActTest, HelpScreenScrollsByRowsWithinItsPage) {
  g_ctrlui.mode = 2;
  menu(11);
  gset<int32_t>(0x35054, 20);   // row height
  gset<int32_t>(0x35058, 100);  // view height
  const uint64_t rows = alloc(16);
  put<int32_t>(rows + 4, 9);  // page 1: 9 rows -> at most 20 x 8 - 100 = 60
  gset<uint64_t>(0x7bfd8, rows);
  gset<int32_t>(0x34cf0, 1);
  // 2 is the open page, where up and down scroll its text; 0, set further down, is the page list.
  gset<int32_t>(0x34cec, 2);
  frame();
  struct Step {
    int action;
    int32_t scroll;
  } steps[] = {{kDown, 20}, {kDown, 40}, {kDown, 60}, {kDown, 60}, {kUp, 40}};
  for (const Step& st : steps) {
    clear_keys();
    tapk(st.action);
    again();
    EXPECT_EQ(gget<int32_t>(0x35044), st.scroll);
    EXPECT_EQ(trigger(), 0u) << "consumed";
  }
  // In the page list a page change brings the page's row into view.
  gset<int32_t>(0x34cec, 0);
  gset<int32_t>(0x35044, 0);
  // A frame on the old page first, so that the model sees the switch to page 7 as a change.
  again();
  gset<int32_t>(0x34cf0, 7);
  again();
  // Row 7 spans 140 to 160, so a view of 100 has to start at 60 to show its lower edge.
  EXPECT_EQ(gget<int32_t>(0x35044), 7 * 20 + 20 - 100);
}

TEST_F(ActTest, WorldMapPanFollowsTheRightStickWithinTheZoom) {
  g_ctrlui.mode = 2;
  menu(16);
  gset<float>(0x350c0, 2.0f);
  input_right_stick_set(1.0f, 0.0f);
  frame();
  EXPECT_FLOAT_EQ(gget<float>(0x350c8), -12.0f) << "full tilt: 12 units a frame";
  EXPECT_EQ(gget<float>(0x350cc), 0.0f);
  // 41 frames x 12 = 492 units would overshoot, so this run must end on the limit of -384 for zoom
  // 2.
  for (int i = 0; i < 40; ++i) again();
  EXPECT_EQ(gget<float>(0x350c8), -384.0f) << "384 - 384 x zoom";
  input_right_stick_set(-1.0f, 0.0f);
  again();
  EXPECT_FLOAT_EQ(gget<float>(0x350c8), -372.0f);
  input_right_stick_set(0.0f, 0.0f);
  again();
  EXPECT_FLOAT_EQ(gget<float>(0x350c8), -372.0f) << "inside the dead zone";
}

TEST_F(ActTest, HandCursorBesideTheFocusKeepsTheContext) {
  g_ctrlui.mode = 2;
  menu(15, 1);
  zone(0, 355, 400, 240, 128, 40);
  // With the top bit set, a sign-extended colour would arrive in x3 as 64 ones instead of
  // 0xffffffff.
  gset<uint32_t>(0x17540, 0xffffffffu);
  frame();
  frame();
  ASSERT_NE(focused(), nullptr);
  ctx_->x[5] = 55;
  const GuestContext before = *ctx_;
  calls().clear();
  padui_draw_hand(ctx_);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].offset, 0x3e918cu);
  EXPECT_EQ(calls()[0].x0, g(0));
  // The zone laid out at x 344 (width 128): a = x + w / 2 - 60 = 348, c = 16.
  EXPECT_EQ(calls()[0].x1, 332u);
  EXPECT_EQ(calls()[0].x2, 244u);
  EXPECT_EQ(calls()[0].x3, 0xffffffffu) << "zero-extended";
  EXPECT_EQ(std::memcmp(&before, static_cast<GuestContext*>(ctx_), sizeof before), 0);
  EXPECT_TRUE(padui_frame_hidden());
}

TEST_F(ActTest, TargetPillsOnTheBattleTargetScreen) {
  g_ctrlui.mode = 2;
  gset<int32_t>(0x175f8, 4);
  // The pills are told apart by widget id. There is none with id -3 here, so right finds nothing
  // to tap.
  const uint64_t side = widget(kButtonClass, 500, 240, 60, 30, -5);
  const uint64_t all = widget(kButtonClass, 420, 240, 60, 30, -2);
  const uint64_t s = screen({side, all});
  frame({{s, kSelectTarget}});
  ASSERT_EQ(padui_screen_class(), kPadUiTouch);
  EXPECT_GE(padui_find_side_pill(), 0);
  tapk(kRight);  // the side in use is 2 (left) without flag bit 2: right wants -3
  again();
  EXPECT_TRUE(taps().empty());
  tapk(kLeft);
  again();
  ASSERT_EQ(taps().size(), 1u);
  // Lets the release go out, since a new tap can't start while the last is pending.
  again(2);
  tapk(kX);
  again();
  ASSERT_EQ(taps().size(), 3u) << "release, then the all-targets pill";
  float px, py;
  padui_game_to_window(450, 255, &px, &py);
  EXPECT_FLOAT_EQ(taps()[2].x, px);
}

TEST_F(ActTest, TheTitleMenuFocusAndTheGamesIndexFollowEachOther) {
  g_ctrlui.mode = 2;
  gset<int32_t>(0x175f8, 1);
  gset<int32_t>(0x17634, 3);
  uint64_t item[3];
  for (int i = 0; i < 3; ++i) item[i] = widget(kButtonClass, 200, 100.0f + 50 * i, 240, 40, i);
  const uint64_t title = screen({item[0], item[1], item[2]});
  // The game's title menu points at this same screen, which ties its cursor index to these three
  // items.
  gset<uint64_t>(0x169e8, title);
  frame({{title, kTitleScene}});
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->widget, item[0]);
  // The game moved its cursor: the focus follows, the frame is hidden.
  gset<int32_t>(0x16a0c, 2);
  // Cleared beforehand, so the hidden frame checked below must be the work of the next update.
  padui_frame_hidden_clear();
  again();
  EXPECT_EQ(focused()->widget, item[2]);
  EXPECT_TRUE(padui_frame_hidden());
  // The pad moved the focus: the game's index follows.
  tapk(kUp);
  again();
  EXPECT_EQ(focused()->widget, item[1]);
  // Both directions are needed: if a stale game index won over a pad move, the focus would jump
  // straight back.
  EXPECT_EQ(gget<int32_t>(0x16a0c), 1);
  // A sets the index before it taps.
  gset<int32_t>(0x16a0c, 1);
  tapk(kA);
  again();
  ASSERT_EQ(taps().size(), 1u);
  EXPECT_EQ(gget<int32_t>(0x16a0c), 1);
}

}  // namespace
}  // namespace padui_test
