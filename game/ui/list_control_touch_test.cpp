// The grid list under the finger, through MenuWidget::Update on the real
// touch panel: the selection modes and their sounds at the game's sound
// control, the drag limit, the inner margins, disabled entries, the fling
// after a release, the animated scroll and the pull gesture.
#include <gtest/gtest.h>

#include <vector>

#include "game/ui/list_fixture.h"

namespace {

// 10 entries in 4 rows of 3 columns of 48 x 32, the view at (100, 50).
constexpr float kX = 100, kY = 50;

class ListTouchTest : public ListTest {
 protected:
  // A widget holding one list of n entries (all enabled) in `rows` rows.
  uint64_t widget_with_list(int32_t n, int32_t rows, int32_t mode, float h = 100) {
    w_ = new_widget();
    l_ = new_list(n, rows, 3, 48, 32, kX, kY, 144, h);
    item(l_)->id = 31;
    item(l_)->select_mode = mode;
    enable_all(l_);
    add_list(w_, l_);
    return l_;
  }
  // The screen point of local (x, y), and of entry e's centre.
  static std::pair<float, float> at(float x, float y) { return {kX + x, kY + y}; }
  static std::pair<float, float> centre(int32_t e) {
    return at(static_cast<float>(e % 3) * 48 + 24, static_cast<float>(e / 3) * 32 + 16);
  }
  int32_t press(std::pair<float, float> p) { return press_at(p.first, p.second); }
  int32_t drag_to(std::pair<float, float> p) { return move_to(p.first, p.second); }
  int32_t release() { return lift(); }
  void idle() { step(w_); }
  MenuWidget& result() { return *widget(w_); }
  float offset_y() { return item(l_)->scroll_offset.y; }

  uint64_t l_ = 0;
};

// Each mode's taps: the sound at press and release, the result and the
// selection after the release.
TEST_F(ListTouchTest, SelectionModes) {
  struct Tap {
    int32_t entry;
    int32_t press_sound, release_sound;
    int32_t decided;  // the result's value; -1: no result
    int32_t selected;
  };
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      {"mode 0: a tap decides", 0, {{4, 1, 0, 4, 4}, {7, 1, 0, 7, 7}}},
      {"mode 1: select, then decide", 1, {{4, 1, 0, -1, 4}, {4, 1, 0, 4, 4}, {7, 1, 0, -1, 7}, {4, 1, 0, -1, 4}}},
      {"mode 2: selected at the release, decided by a second tap",
       2,
       {{4, 0, 1, -1, 4}, {4, 0, 1, 4, 4}, {7, 0, 1, -1, 7}, {7, 0, 1, 7, 7}}},
      {"other mode: selects, never decides", 5, {{4, 1, 0, -1, 4}, {4, 1, 0, -1, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_with_list(10, 4, c.mode);
    for (const Tap& t : c.taps) {
      SCOPED_TRACE(testing::Message() << "entry " << t.entry);
      EXPECT_EQ(press(centre(t.entry)), t.press_sound);
      EXPECT_EQ(list(l_)->touch_down_index, t.entry);
      EXPECT_EQ(release(), t.release_sound);
      EXPECT_EQ(result().result_kind, t.decided >= 0 ? 1 : 0);
      EXPECT_EQ(result().result_id, t.decided >= 0 ? 31 : 0);
      EXPECT_EQ(result().result_value, t.decided >= 0 ? t.decided : 0);
      EXPECT_EQ(list(l_)->selected_index, t.selected);
      EXPECT_EQ(list(l_)->decided_index, t.decided) << "-1 from the press on, without a decision";
      EXPECT_EQ(list(l_)->tracking, 0);
    }
    destroy_widget(w_);
  }
}

// A release after 10 units decides; after 18 the touch is a drag: the first
// move past the limit does not scroll, and nothing is decided.
TEST_F(ListTouchTest, DragLimit) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> moves;  // local points
    bool decides;
    float offset;
  };
  const Case cases[] = {
      {"10 units", {{72, 58}}, true, 0},
      {"17.9 units and back", {{72, 65.9f}, {72, 48}}, true, 0},
      {"18 units: a drag, not yet scrolled", {{72, 66}}, false, 0},
      {"a drag by the whole distance, flung once at the release", {{72, 28}, {72, 20}}, false, -56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_with_list(30, 10, 0);
    press(centre(4));
    for (auto [x, y] : c.moves) drag_to(at(x, y));
    release();
    EXPECT_EQ(result().result_kind, c.decides ? 1 : 0);
    EXPECT_EQ(list(l_)->decided_index, c.decides ? 4 : -1);
    EXPECT_EQ(offset_y(), c.offset);
    destroy_widget(w_);
  }
}

// A decision needs the press inside the cell's inner area: within 1 or 2
// units of the border the tap only selects.
TEST_F(ListTouchTest, InnerMarginsSelectButNeverDecide) {
  struct Case {
    float x, y;  // local, on entry 4 (column 1, row 1)
    bool decides;
  };
  const Case cases[] = {{72, 48, true},  {49, 48, false}, {50, 48, false}, {51, 48, false}, {52, 48, true},
                        {72, 33, false}, {72, 34, false}, {72, 35, false}, {72, 36, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    widget_with_list(10, 4, 0);
    EXPECT_EQ(press(at(c.x, c.y)), 1);
    EXPECT_EQ(list(l_)->selected_index, 4);
    EXPECT_EQ(list(l_)->touch_in_cell, c.decides ? 1 : 0);
    release();
    EXPECT_EQ(result().result_kind, c.decides ? 1 : 0);
    destroy_widget(w_);
  }
}

// A disabled entry, and an empty cell of the partial last row: selected
// with the sound, never decided.
TEST_F(ListTouchTest, DisabledEntriesAndEmptyCellsAreNeverDecided) {
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    widget_with_list(10, 4, mode, 130);
    entry(l_, 4)->enabled = 0;
    for (int32_t e : {4, 4, 11, 11}) {
      EXPECT_EQ(press(centre(e)), 1);
      EXPECT_EQ(list(l_)->selected_index, e);
      release();
      EXPECT_EQ(result().result_kind, 0);
      EXPECT_EQ(list(l_)->decided_index, -1);
    }
    destroy_widget(w_);
  }
}

// The fling: the release keeps the last move's delta, which then moves the
// offset every step: 10.5 becomes 9 at once, then 1 less a step until 0.
TEST_F(ListTouchTest, FlingAfterTheRelease) {
  widget_with_list(60, 20, 0);  // range -544
  press(at(72, 80));
  drag_to(at(72, 60));  // the drag starts
  drag_to(at(72, 40));  // -40 from the press
  drag_to(at(72, 29.5f));
  EXPECT_EQ(offset_y(), -50.0f);
  EXPECT_EQ(item(l_)->scroll_velocity.y, -10.5f);
  release();  // the release step's Update flings once
  const float want[] = {-60, -69, -77, -84, -90, -95, -99, -102, -104, -105, -105, -105};
  const float velocity[] = {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 0, 0};
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(offset_y(), want[k]);
    EXPECT_EQ(item(l_)->scroll_velocity.y, velocity[k]);
    idle();
  }
  EXPECT_EQ(result().result_kind, 0) << "a drag decides nothing";
}

// A fling never leaves minimum..0; the velocity decays all the same.
TEST_F(ListTouchTest, FlingStaysInRange) {
  struct Case {
    const char* name;
    float start, velocity;
    std::vector<float> offsets, velocities;
  };
  const Case cases[] = {
      {"up into 0", -20, 12.5f, {-7, 0, 0}, {11, 10, 9}},
      {"down into the minimum", -530, -10.9f, {-540, -544, -544}, {-10, -9, -8}},
      {"a fractional velocity below 0.8 stops", -100, 0.7f, {-99, -99}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget_with_list(60, 20, 0);
    item(l_)->scroll_offset.y = c.start;
    item(l_)->scroll_velocity.y = c.velocity;
    for (size_t k = 0; k < c.offsets.size(); ++k) {
      idle();
      EXPECT_EQ(offset_y(), c.offsets[k]) << k;
      EXPECT_EQ(item(l_)->scroll_velocity.y, c.velocities[k]) << k;
    }
    destroy_widget(w_);
  }
}

// SetViewEnableItemID on a far entry: 48 units a step while more than 192
// remain, then a quarter of the rest (at least 8), landing exactly; a press
// anywhere on the list stops it.
TEST_F(ListTouchTest, AnimatedScroll) {
  widget_with_list(180, 60, 0);
  call(JobsMenuListControl_SetViewEnableItemID, {l_, 120});  // row 40: target 96 - 1312
  ASSERT_EQ(list(l_)->auto_scroll_target.y, -1216.0f);
  std::vector<float> moves;
  float last = offset_y();
  for (int k = 0; k < 40 && list(l_)->auto_scrolling != 0; ++k) {
    idle();
    moves.push_back(last - offset_y());
    last = offset_y();
  }
  // From 160 left: a quarter each step; the fling step before it truncates
  // the fraction a quarter left (toward 0), so the moves seen are 16.5 after
  // 22.5 (-1148.5 -> -1148 -> -1165), and so on; the last lands.
  std::vector<float> want(22, 48.0f);
  for (float m : {40.0f, 30.0f, 22.5f, 16.5f, 12.75f, 9.0f, 7.25f, 8.0f, 8.0f, 6.0f}) want.push_back(m);
  EXPECT_EQ(moves, want);
  EXPECT_EQ(offset_y(), -1216.0f);
  EXPECT_EQ(list(l_)->auto_scrolling, 0);
  // A press stops a running scroll, also one outside the inset view.
  for (auto p : {centre(0), at(1, 1)}) {
    call(JobsMenuListControl_SetViewEnableItemID, {l_, 0});
    idle();
    ASSERT_EQ(list(l_)->auto_scrolling, 1);
    const float held = offset_y();
    press(p);
    release();
    idle();
    EXPECT_EQ(list(l_)->auto_scrolling, 0);
    EXPECT_EQ(offset_y(), held);
  }
  // Outside the inset view the press tracks nothing.
  press(at(1, 1));
  EXPECT_EQ(list(l_)->tracking, 0);
  EXPECT_EQ(item(l_)->touch_inside, 1) << "MenuItem::TouchDown all the same";
  release();
}

// The pull gesture: a drag down by one row reports the pull value once,
// with the sound, and ends the touch; later moves are ignored.
TEST_F(ListTouchTest, PullGestureReportsOnce) {
  widget_with_list(30, 10, 0);
  list(l_)->pull_enabled = 1;
  list(l_)->pull_value = 99;
  press(at(72, 20));
  EXPECT_EQ(drag_to(at(72, 45)), 0) << "the move that starts the drag";
  EXPECT_EQ(result().result_kind, 0);
  EXPECT_EQ(drag_to(at(72, 51.9f)), 0) << "less than a row";
  EXPECT_EQ(result().result_kind, 0);
  EXPECT_EQ(drag_to(at(72, 52)), 1);
  EXPECT_EQ((std::array<int32_t, 3>{result().result_kind, result().result_id, result().result_value}),
            (std::array<int32_t, 3>{1, 31, 99}));
  EXPECT_EQ(list(l_)->tracking, 0);
  EXPECT_EQ(list(l_)->pull_enabled, 0);
  const float held = offset_y();
  EXPECT_EQ(drag_to(at(72, 200)), 0);
  EXPECT_EQ(result().result_kind, 0);
  EXPECT_EQ(offset_y(), held);
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(result().result_kind, 0);
  // Without the flag the same drag only scrolls.
  press(at(72, 20));
  drag_to(at(72, 45));
  drag_to(at(72, 52));
  EXPECT_EQ(result().result_kind, 0);
  release();
}

}  // namespace
