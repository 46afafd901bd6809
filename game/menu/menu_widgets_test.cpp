// The menu's widget table on a closed menu (as the save scene uses it):
// building it from the layout table, the touch handling step by step on the
// real touch panel, the list scroll (against the AArch64 reference for its
// float arithmetic), the drawing at the frame lists against the drawing
// kit's own calls, and the hook sites that rewrite registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/core/draw/layout.guest.h"
#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "support/aarch64_reference.h"
#include "support/menu_fixture.h"

#ifndef TRX_MENU_SCROLL_REF
// The build may define this beforehand; otherwise nullptr is what
// ScrollArithmeticMatchesTheReference passes to its Aarch64Reference.
#define TRX_MENU_SCROLL_REF nullptr
#endif

namespace {

using gamedata::LayoutEntry;

// NaN and infinity serve as stored speeds and as finger positions, where clamps and float-to-int
// conversions differ most between implementations.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Layout entries: two overlapping captions (10 odd in height), two buttons,
// the list window 20 (list area top 102, height 196), the back and page
// buttons; the system messages they name.
constexpr int kTitle = 10, kOverlap = 11, kList = 20, kOk = 30, kCancel = 31;
// The three stops of the pressed highlight: the upper half blends kA to kB, the lower half kB to
// kC, so the halves meet in the same colour. Red is in the top byte, the packing that fills()
// reproduces.
constexpr uint32_t kA = 0x768bccff, kB = 0x7fa8e1ff, kC = 0x6b8ae3ff;

// Fixture for the tests below, directly or through MoveWidgetTest and DrawWidgetTest. It fixes the
// layout entries, messages and list geometry that the expected numbers are worked out from, so
// changing a rectangle here means recomputing them.
class MenuWidgetsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Exactly 400 entries: 399 is the last valid id and 400 is the first one out of range, which
    // the AddWidget test relies on.
    std::vector<LayoutEntry> entries(400);
    entries[kTitle] = {1, 3, 100, 50, 0, 0, 120, 21, 0};
    entries[kOverlap] = {1, 3, 160, 60, 0, 0, 100, 30, 0};
    entries[kList] = {2, 0, 40, 100, 0, 0, 400, 200, 0};
    entries[kOk] = {1, 4, 300, 20, 0, 0, 80, 30, 0};
    entries[kCancel] = {1, 4, 300, 60, 0, 0, 80, 30, 0};
    entries[390] = {1, 1, 500, 330, 0, 0, 120, 40, 0};
    entries[322] = {1, 2, 20, 330, 0, 0, 100, 40, 0};
    entries[323] = {1, 2, 140, 330, 0, 0, 100, 41, 0};
    entries[399] = {1, 99, 0, 0, 0, 0, 0, 0, 0};  // a message past the table
    use_layout(entries);
    // The second column of a layout entry indexes this list: entry 390 names 1, "Back", and kTitle
    // names 3, "Title". Index 0 is the empty text, and the 99 of entry 399 lies beyond the five
    // messages.
    use_messages({"", "Back", "Page", "Title", "OK"});
    prepare("BackPageTitleOK");
    // Starts each test with an empty table and cleared touch and scroll state; hover_id is not
    // part of that reset.
    init_widgets(true);
  }

  // A list in window 20: rows of 44, `rows` rows, row widgets 20000 + k over
  // the area from its top.
  void list(int32_t rows, int32_t flags = 0, int32_t widgets = 6) {
    // Window 20 is 40, 100, 400 x 200. The list area lies 2 units inside it on each side, which
    // gives the top 102, the height 196 and the row widgets' x 42 and width 396.
    set_scroll(kList, 44, 1, flags);
    // The row count sets the scroll range, while `widgets` sets how many table entries exist. Ten
    // rows are 440 high, so the largest offset is 440 - 196 = 244 even with no row widget added.
    menu().scroll_rows = rows;
    // Rows are stored at their unscrolled places. The offset is applied later, by hit testing and
    // drawing, so the stored rectangles need no update when the list moves.
    for (int k = 0; k < widgets; ++k) add(20000 + k, 42, 102 + 44 * k, 396, 44, kWidgetListRow);
  }
  // The widget table has to work without the menu being opened, so tests end by checking that
  // nothing set is_open on the way.
  void expect_closed() { EXPECT_EQ(menu().is_open, 0); }
};

// ---- Building the table ---------------------------------------------------------------

TEST_F(MenuWidgetsTest, InitWidgetClearsTheTableAndWithTheFlagTheTouchAndScrollState) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    std::vector<uint8_t> before(sizeof(MenuClass));
    // Neighbouring bytes differ by 7 and the pattern runs through all 256 values. Zero turns up
    // once in 256 bytes, first at index 73 (73 x 7 + 1 = 512), so nearly every byte cleared by
    // mistake is noticed.
    for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memcpy(&menu(), before.data(), before.size());
    std::vector<uint8_t> want = before;
    // Clears the half-open byte range from..to of the expected image. The ranges are given by the
    // offsets of neighbouring members, so reordering or inserting members of MenuClass changes
    // what this test demands.
    auto clear = [&](size_t from, size_t to) { std::fill(want.begin() + from, want.begin() + to, 0); };
    clear(offsetof(MenuClass, widget), offsetof(MenuClass, touch_id));
    // Without the flag only the widget table is cleared. With it the touch results go too, but
    // hover_id and saved_scroll survive, which is why those two bound the ranges instead of being
    // inside them.
    if (reset) {
      clear(offsetof(MenuClass, touch_id), offsetof(MenuClass, hover_id));
      clear(offsetof(MenuClass, touching), offsetof(MenuClass, touching) + 1);
      clear(offsetof(MenuClass, scroll_layout_id), offsetof(MenuClass, saved_scroll));
      clear(offsetof(MenuClass, scroll_speed), offsetof(MenuClass, scroll_speed) + 4);
    }
    init_widgets(reset);
    std::vector<uint8_t> got(sizeof(MenuClass));
    std::memcpy(got.data(), &menu(), got.size());
    // The whole object is compared, not just the cleared members, so a stray write elsewhere in
    // MenuClass fails too. ASSERT stops at the first differing byte instead of reporting
    // thousands.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "byte " << i;
  }
}

// An entry with id 0 counts as free. Both forms of adding, from a layout id and from an explicit
// rectangle, search from the start of the table, so a freed slot is reused before the end grows.
TEST_F(MenuWidgetsTest, AddWidgetTakesTheFirstFreeEntryAndDropsA33rd) {
  add(kTitle, 1);
  add(77, 8, 9, 10, 11, 12);
  add(399, 3);  // an entry whose rectangle is zero
  add(400, 5);  // no such entry: every column -1
  auto entry = [&](int n) {
    const MenuWidgetEntry& e = menu().widget[n];
    return std::vector<int32_t>{e.id, e.x, e.y, e.w, e.h, e.param};
  };
  EXPECT_EQ(entry(0), (std::vector<int32_t>{kTitle, 100, 50, 120, 21, 1}));
  EXPECT_EQ(entry(1), (std::vector<int32_t>{77, 8, 9, 10, 11, 12}));
  EXPECT_EQ(entry(2), (std::vector<int32_t>{399, 0, 0, 0, 0, 3}));
  EXPECT_EQ(entry(3), (std::vector<int32_t>{400, -1, -1, -1, -1, 5}));
  menu().widget[1].id = 0;  // freed: the next widget goes there
  add(kOk, 2);
  EXPECT_EQ(entry(1), (std::vector<int32_t>{kOk, 300, 20, 80, 30, 2}));
  // Slots 0 to 3 are taken by now, so filling from 4 up to kMenuWidgets leaves no free entry. The
  // snapshot taken next must then survive one attempt with each form of add.
  for (int n = 4; n < kMenuWidgets; ++n) add(1000 + n, n, 0, 1, 1, 0);
  std::vector<uint8_t> full(sizeof menu().widget);
  std::memcpy(full.data(), menu().widget, full.size());
  add(kCancel, 2);
  add(55, 1, 2, 3, 4, 5);
  EXPECT_EQ(std::memcmp(full.data(), menu().widget, full.size()), 0) << "a 33rd widget was stored";
  EXPECT_TRUE(hooks().empty()) << "the enhancement switch is off";
  expect_closed();
}

TEST_F(MenuWidgetsTest, ScrollSetUpAndTheLeastMoveToARow) {
  set_scroll(kList, 44, 2, kScrollBar);
  EXPECT_EQ(menu().scroll_layout_id, kList);
  EXPECT_EQ(menu().scroll_top, 102);
  EXPECT_EQ(menu().scroll_row_height, 44);
  EXPECT_EQ(menu().scroll_height, 196);
  EXPECT_EQ(menu().scroll_id_step, 2);
  EXPECT_EQ(menu().scroll_flags, kScrollBar);
  struct Case {
    int32_t pos, row, want;
  };
  // The visible part is 196 high and row r covers 44r to 44r + 44. From offset 0, row 5 ends at
  // 264, so the list moves to 264 - 196 = 68. From 100, row 1 starts above the view, so the offset
  // becomes 44. Row 3 (132..176) already lies within 60..256, so 60 stays.
  for (const Case& c : {Case{100, 1, 44}, Case{0, 5, 68}, Case{60, 3, 60}, Case{300, 0, 0}, Case{-50, 4, 24}}) {
    menu().scroll_pos = c.pos;
    on_menu(MenuClass_ScrollTo, {w(c.row)});
    EXPECT_EQ(menu().scroll_pos, c.want) << c.pos << " to row " << c.row;
  }
  // SetScrollPos clamps to the largest offset first, then to 0.
  struct Pos {
    int32_t rows, v, want;
    bool stops;
  };
  // Ten rows allow up to 244. Two rows give 88 - 196 = -108, so 50 is first cut to -108 and then
  // raised to 0; clamping in the other order would leave -108. A clamp that changes the value also
  // stops the speed, whereas landing exactly on 244 keeps it.
  for (const Pos& c : {Pos{10, 100, 100, false}, Pos{10, 300, 244, true}, Pos{10, -5, 0, true}, Pos{2, 50, 0, true},
                       Pos{2, -200, 0, true}, Pos{10, 244, 244, false}}) {
    menu().scroll_rows = c.rows;
    menu().scroll_speed = 3.5f;
    on_menu(MenuClass_SetScrollPos, {w(c.v)});
    EXPECT_EQ(menu().scroll_pos, c.want) << c.rows << " rows, " << c.v;
    EXPECT_EQ(menu().scroll_speed, c.stops ? 0.0f : 3.5f) << c.rows << " rows, " << c.v;
  }
  int32_t rect[4] = {9, 9, 9, 9};
  // This yields the window's own rectangle, not the list area inset by 2 that set_scroll derives
  // from it. An id of -1 fills all four values with -1, as a missing layout entry does in
  // AddWidget.
  on_menu(MenuClass_set_windowListData, {guest_addr(rect), w(kList)});
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{40, 100, 400, 200}));
  on_menu(MenuClass_set_windowListData, {guest_addr(rect), w(-1)});
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{-1, -1, -1, -1}));
}

// The registers the game keeps across a call come back as they were, the
// ones each function holds its values in included.
TEST_F(MenuWidgetsTest, PreservedRegistersComeBack) {
  // These calls give the functions something to hold in registers: list rows, a captioned button,
  // a pressed row and a scrolled offset.
  list(10, kScrollBar, 2);
  add(390, kWidgetCaption | kWidgetButton);
  menu().touch_id = 20001;
  menu().scroll_pos = 50;
  // The hooks see the registers the functions hold (x19-x24, x26).
  guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, true);
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  // The cases share one menu and run in order. InitWidget(false) empties the table but keeps the
  // scroll set-up, so the later cases work on the title alone beside a scrolled list.
  const Case cases[] = {
      {"InitWidget", [&] { init_widgets(false); }},
      {"AddWidget", [&] { add(kTitle, 1); }},
      {"MoveWidget", [&] { step_down(100, 150); }},
      {"DrawWidget", [&] { draw_widgets(); }},
      {"DrawScrollCursor", [&] { on_menu(MenuClass_DrawScrollCursor, {self()}); }},
      {"DrawLayoutFrame",
       [&] {
         on_menu(MenuClass_DrawLayoutFrame, {w(kList), 1u});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // x19 to x28 are the general registers a callee must preserve under the AArch64 calling
    // convention. Each gets its own value, so two registers restored in the wrong order are caught
    // as well as a lost one.
    for (int r = 19; r <= 28; ++r) ctx()->x[r] = 0x1900 + r;
    c.run();
    for (int r = 19; r <= 28; ++r) EXPECT_EQ(ctx()->x[r], 0x1900u + r) << "x" << r;
  }
}

// ---- Touches --------------------------------------------------------------------------

// One step of a timeline: the touch event ('d' down, 'm' move, 'u' up, '-'
// none) at (x, y), then the results MoveWidget leaves.
struct Step {
  // x and y are used by 'd' and 'm' only; for 'u' and '-' they are placeholders.
  char op;
  float x, y;
  // The expected ids after the step, 0 meaning none. press and release are set for a single step,
  // touch lasts while the tap is still possible, and count is the number of steps it has been
  // held.
  int32_t touch, release, press, hold, count, hover;
};

// Drives the real touch panel and MoveWidget one logic step at a time and compares six result
// members after each step, so a result that appears a step early or late fails.
class MoveWidgetTest : public MenuWidgetsTest {
 protected:
  // State carries over from step to step and from one run() to the next; the caller resets the
  // menu when a timeline must start fresh.
  void run(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      if (s.op == 'd') step_down(s.x, s.y);
      if (s.op == 'm') step_move(s.x, s.y);
      if (s.op == 'u') step_up();
      if (s.op == '-') step();
      EXPECT_EQ(menu().touch_id, s.touch);
      EXPECT_EQ(menu().release_id, s.release);
      EXPECT_EQ(menu().press_id, s.press);
      EXPECT_EQ(menu().hold_id, s.hold);
      EXPECT_EQ(menu().hold_count, s.count);
      EXPECT_EQ(menu().hover_id, s.hover);
    }
    expect_closed();
  }
};

// kTitle 100..220 x 50..71, kOverlap 160..260 x 60..90 under it where they overlap.
TEST_F(MoveWidgetTest, TapsSlidesAndHolds) {
  struct Timeline {
    const char* what;
    std::vector<Step> steps;
  };
  // hold_id is reported on the touch-down step, stays 0 for counts 2 to 10, then is reported on
  // every step from 11 on, like a key repeat without a gap. Releasing after a long hold still
  // counts as a tap: release_id is kTitle.
  std::vector<Step> hold = {{'d', 110, 55, kTitle, 0, kTitle, kTitle, 1, 0}};
  for (int k = 2; k <= 10; ++k) hold.push_back({'-', 0, 0, kTitle, 0, 0, 0, k, kTitle});
  for (int k = 11; k <= 13; ++k) hold.push_back({'-', 0, 0, kTitle, 0, 0, kTitle, k, kTitle});
  hold.push_back({'u', 0, 0, 0, kTitle, 0, 0, 0, kTitle});
  const Timeline timelines[] = {
      {"overlap: the first stored wins; a tap releases for one step",
       {{'d', 170, 65, kTitle, 0, kTitle, kTitle, 1, 0},
        {'m', 171, 66, kTitle, 0, 0, 0, 2, kTitle},
        {'u', 0, 0, 0, kTitle, 0, 0, 0, kTitle},
        {'-', 0, 0, 0, 0, 0, 0, 0, kTitle}}},
      {"outside the first: the second",
       {{'d', 250, 85, kOverlap, 0, kOverlap, kOverlap, 1, 0}, {'u', 0, 0, 0, kOverlap, 0, 0, 0, 0}}},
      {"slide off and back: no tap",
       {{'d', 110, 55, kTitle, 0, kTitle, kTitle, 1, 0},
        {'m', 300, 200, 0, 0, 0, 0, 0, 0},
        {'m', 110, 55, 0, 0, 0, 0, 0, kTitle},
        {'u', 0, 0, 0, 0, 0, 0, 0, kTitle}}},
      {"on nothing",
       {{'d', 5, 5, 0, 0, 0, 0, 1, 0}, {'m', 110, 55, 0, 0, 0, 0, 0, kTitle}, {'u', 0, 0, 0, 0, 0, 0, 0, kTitle}}},
      {"hold: the touch-down step, then from the 11th", hold},
  };
  for (const Timeline& t : timelines) {
    SCOPED_TRACE(t.what);
    init_widgets(true);
    // init_widgets(true) leaves hover_id alone, so without this line the value from the previous
    // timeline would fail the next one's first step.
    menu().hover_id = 0;
    add(kTitle, 1);
    add(kOverlap, 2);
    run(t.steps);
  }
}

// A widget stored after a free entry is never hit; the one before it is.
TEST_F(MoveWidgetTest, TheHitTestStopsAtTheFirstFreeEntry) {
  add(kTitle, 1);
  add(77, 0, 0, 10, 10, 0);
  add(kOverlap, 1);
  // Freeing the middle entry after all three are stored leaves kOverlap behind a gap. The touch at
  // (250, 85) is inside kOverlap alone and finds nothing, yet hold_count still becomes 1, since a
  // touch did go down.
  menu().widget[1].id = 0;
  run({{'d', 250, 85, 0, 0, 0, 0, 1, 0},
       {'u', 0, 0, 0, 0, 0, 0, 0, 0},
       {'d', 110, 55, kTitle, 0, kTitle, kTitle, 1, 0}});
}

// A row answers only inside the list area, top included and bottom excluded: y 102 to 297. The id
// reported is the stored id plus the number of rows scrolled past, so it names the logical row and
// not the table entry.
TEST_F(MoveWidgetTest, ListRows) {
  struct Timeline {
    const char* what;
    int32_t pos, flags;
    float speed;
    std::vector<Step> steps;
    int32_t pos_after;
  };
  // All timelines use 10 rows, so no offset here comes near the end at 244. A drag moves the
  // offset against the finger, and on release the last move, times 0.9, is applied once more with
  // the fraction dropped: 15 + 4.5 gives 19.
  const Timeline timelines[] = {
      // Offset 10: row 0 spans 92..136, row 4 268..312, both beyond the area.
      {"above the area", 10, 0, 0, {{'d', 100, 101, 0, 0, 0, 0, 1, 0}}, 10},
      {"at the area's bottom", 10, 0, 0, {{'d', 100, 298, 0, 0, 0, 0, 1, 0}}, 10},
      {"just inside", 10, 0, 0, {{'d', 100, 297, 20004, 0, 20004, 20004, 1, 0}}, 10},
      // Offset 50: the first row 1, rows shifted up by 6 and their ids by 1.
      {"shifted ids", 50, 0, 0, {{'d', 100, 120, 20001, 0, 20001, 20001, 1, 0}}, 50},
      {"a coasting list only stops",
       10,
       0,
       5.0f,
       {{'d', 100, 150, 0, 0, 0, 0, 1, 0}, {'u', 0, 0, 0, 0, 0, 0, 0, 0}},
       10},
      {"a speed of -0 is zero: the row is hit", 10, 0, -0.0f, {{'d', 100, 150, 20001, 0, 20001, 20001, 1, 0}}, 10},
      {"a 4-unit drag keeps the row",
       10,
       0,
       0,
       {{'d', 100, 150, 20001, 0, 20001, 20001, 1, 0},
        {'m', 100, 154, 20001, 0, 0, 0, 2, 20001},
        {'u', 0, 0, 0, 20001, 0, 0, 0, 20001}},
       2},  // 10 - 4, then 3.6 coasting after the release
      {"a 5-unit drag cancels it",
       10,
       0,
       0,
       {{'d', 100, 150, 20001, 0, 20001, 20001, 1, 0},
        {'m', 100, 145, 0, 0, 0, 0, 0, 0},
        {'u', 0, 0, 0, 0, 0, 0, 0, 0}},
       19},  // 10 + 5, then 4.5
      {"with edge scrolling a drag keeps it",
       10,
       kScrollEdge,
       0,
       {{'d', 100, 150, 20001, 0, 20001, 20001, 1, 0},
        {'m', 100, 160, 20001, 0, 0, 0, 2, 20001},
        {'u', 0, 0, 0, 20001, 0, 0, 0, 20001}},
       10},
  };
  for (const Timeline& t : timelines) {
    SCOPED_TRACE(t.what);
    init_widgets(true);
    menu().hover_id = 0;
    list(10, t.flags);
    menu().scroll_pos = t.pos;
    // Has to come after init_widgets(true), which clears the speed.
    menu().scroll_speed = t.speed;
    run(t.steps);
    EXPECT_EQ(menu().scroll_pos, t.pos_after);
  }
}

TEST_F(MoveWidgetTest, TheListCoastsAndIsClamped) {
  list(20);  // the largest offset 880 - 196
  menu().scroll_pos = 200;
  menu().scroll_speed = 10.0f;
  // The speed is multiplied by 0.9 before it is subtracted, and the offset is cut to an integer
  // each step: 200 - 9 = 191, then 191 - 8.1 = 182.9 is stored as 182, then 182 - 7.29 gives 174.
  // The lost fractions are not carried along.
  const float speeds[] = {9.0f, 8.1f, 7.29f, 6.561f};
  const int32_t offsets[] = {191, 182, 174, 167};
  for (int k = 0; k < 4; ++k) {
    step();
    EXPECT_FLOAT_EQ(menu().scroll_speed, speeds[k]) << "step " << k + 1;
    EXPECT_EQ(menu().scroll_pos, offsets[k]) << "step " << k + 1;
  }
  // 10 x 0.9^21 is about 1.09 and still coasts; one more step gives about 0.98, which is below 1
  // and becomes exactly 0.
  for (int k = 5; k <= 21; ++k) step();
  EXPECT_GT(menu().scroll_speed, 1.0f);  // 10 x 0.9^21
  step();
  EXPECT_EQ(menu().scroll_speed, 0.0f);
  const int32_t stopped = menu().scroll_pos;
  step();
  EXPECT_EQ(menu().scroll_pos, stopped);

  // 1 itself is kept; below it the list stops.
  menu().scroll_speed = 1.1111112f;
  step();
  EXPECT_EQ(menu().scroll_speed, 1.0f);
  step();
  EXPECT_EQ(menu().scroll_speed, 0.0f);

  // Negative speeds decay the same way; the offset stops at the end.
  menu().scroll_pos = 680;
  // A negative speed raises the offset: 680 + 27 would be 707, but 20 rows end at 684. Reaching
  // past the end also zeroes the speed, so the list does not keep pushing against it.
  menu().scroll_speed = -30.0f;
  step();
  EXPECT_EQ(menu().scroll_pos, 684);
  EXPECT_EQ(menu().scroll_speed, 0.0f);

  // A list shorter than its window stays at 0 while dragged.
  init_widgets(true);
  // Two rows are 88 high in an area of 196, so the range is empty in both directions. The speed
  // must be 0 after the drag as well, or the release would start a coast.
  list(2);
  step_down(100, 150);
  step_move(100, 100);
  EXPECT_EQ(menu().scroll_pos, 0);
  EXPECT_EQ(menu().scroll_speed, 0.0f);
  step_move(100, 190);
  EXPECT_EQ(menu().scroll_pos, 0);
  step_up();
  EXPECT_EQ(menu().scroll_pos, 0);
  expect_closed();
}

// Edge scrolling follows the last recorded position, touch or no touch.
TEST_F(MoveWidgetTest, EdgeScrollingWithNoTouchDown) {
  list(10, kScrollEdge);
  menu().scroll_pos = 20;
  // The position is written directly because no touch takes place. y 101 is just above the area's
  // top at 102, which moves the offset by -8 per step: 20, 12, 4, then -4 clamped to 0.
  menu().touch_prev = {100, 101};
  for (int32_t want : {12, 4, 0, 0}) {
    step();
    EXPECT_EQ(menu().scroll_pos, want);
  }
  // 298 is the first y below the area (102 + 196) and moves the list by +8 per step; 297, used
  // further down, is the last one inside.
  menu().touch_prev = {100, 298};
  for (int32_t want : {8, 16}) {
    step();
    EXPECT_EQ(menu().scroll_pos, want);
  }
  menu().scroll_pos = 240;
  step();
  EXPECT_EQ(menu().scroll_pos, 244);
  menu().touch_prev = {100, 297};  // inside: no move
  step();
  EXPECT_EQ(menu().scroll_pos, 244);
  // The finger's own move does not scroll the list.
  step_down(100, 200);
  step_move(100, 150);
  EXPECT_EQ(menu().scroll_pos, 244);
}

TEST_F(MoveWidgetTest, SlidesIgnoreTouches) {
  add(kTitle, 1);
  list(10);
  // While slide_state is 2 to 5 a coasting list is stopped at once, without a last move, and
  // touches are not taken in.
  for (int32_t slide : {2, 3, 4, 5}) {
    SCOPED_TRACE(slide);
    menu().slide_state = slide;
    menu().scroll_pos = 30;
    menu().scroll_speed = 7.0f;
    step_down(110, 55);
    EXPECT_EQ(menu().touch_id, 0);
    EXPECT_EQ(menu().press_id, 0);
    // touching stays 0 although the panel has a finger down. That is what lets the first step
    // after the slide treat the same finger as a new touch-down.
    EXPECT_EQ(menu().touching, 0);
    EXPECT_EQ(menu().scroll_speed, 0.0f);
    EXPECT_EQ(menu().scroll_pos, 30);
    // The slide over, the finger still down: a new touch-down.
    menu().slide_state = slide == 5 ? 0 : 6;
    step();
    EXPECT_EQ(menu().press_id, kTitle);
    EXPECT_EQ(menu().hold_count, 1);
    step_up();
    EXPECT_EQ(menu().release_id, kTitle);
  }
}

// Without the game's view there is no touch panel: no touch is down.
TEST_F(MoveWidgetTest, WithoutAViewNoTouchIsDown) {
  add(kTitle, 1);
  step_down(110, 55);
  // The view goes away with a finger still down. The next step sees no touch and so reports a
  // normal release of kTitle, and the step after that reports nothing.
  graphics_state().view = 0;
  run({{'-', 0, 0, 0, kTitle, 0, 0, 0, 0}, {'-', 0, 0, 0, 0, 0, 0, 0, 0}});
}

TEST_F(MoveWidgetTest, TheScrollBarStripSetsTheOffset) {
  list(10, kScrollBar);
  struct Case {
    float x, y;
    int32_t want;
  };
  // The strip is x 392..439 of window 20; (y - 100 - 24) x 440 / 152 - 98.
  for (const Case& c : {Case{400, 200, 122}, Case{439, 150, 0}, Case{400, 290, 244}, Case{391, 200, 0}}) {
    SCOPED_TRACE(c.x);
    menu().scroll_pos = 0;
    step_down(c.x, c.y);
    EXPECT_EQ(menu().scroll_pos, c.want);
    step_up();
  }
}

// The scroll step's float arithmetic bit for bit against AArch64: the decay
// and the coast (NaN and infinite speeds, offsets at the int limits), and the
// drag and the scroll bar (NaN and infinite touch points, a window 48 high).
TEST_F(MoveWidgetTest, ScrollArithmeticMatchesTheReference) {
  Aarch64Reference ref(TRX_MENU_SCROLL_REF);
  // Floats are compared as bit patterns: NaN never equals itself, and -0 and 0 compare equal, so a
  // plain float comparison would miss or misreport both.
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  auto result = [&] { return Aarch64Reference::Result{{u(menu().scroll_pos), f(menu().scroll_speed)}, {true, false}}; };
  step_up();
  // 1.1111112 and 1.11111104 are the two floats on either side of 10/9, the speed that decays to
  // the stopping limit of 1.
  for (float speed : {10.0f, -10.0f, 1.1f, -1.1f, 1.0f, 0.99f, 1.1111112f, -1.1111112f, 1.11111104f, -0.0f, 1e30f,
                      -3.4e38f, kNaN, kInf, -kInf, 7.29f}) {
    for (int32_t pos : {0, 100, 684, INT_MAX, INT_MIN}) {
      // 20 rows give the usual end at 684, 0 rows a negative one, and 100000000 rows of 44 are 4.4
      // billion units, more than an int32_t holds.
      for (int32_t rows : {20, 0, 100000000}) {
        init_widgets(true);
        set_scroll(kList, 44, 1, 0);
        menu().scroll_rows = rows;
        menu().scroll_pos = pos;
        menu().scroll_speed = speed;
        menu().touching = 0;
        move_widgets();
        // The capture runs result() now, while the menu still holds this case's outcome. Calling
        // it inside the lambda body would read whatever a later case had left.
        ref.add(Aarch64Reference::line("coast", {u(pos), f(speed), u(rows), 44, 196}), [r = result()] { return r; });
      }
    }
  }
  // Puts a finger on the panel for all the cases below; each of them then only moves it.
  step_down(400, 150);
  for (float y : {200.0f, 150.5f, 124.0f, 100.0f, 310.0f, kNaN, kInf, -kInf, 1e20f}) {
    for (float prev : {150.0f, 199.25f}) {
      // The scroll bar divides by the window height less 48: 152 for a window 200 high, 0 for 48
      // and -1 for 47. The last two check the division by zero and the negative track.
      for (int32_t lh : {200, 48, 47}) {
        // A touch that began at x 400 is in the scroll bar's strip and sets the offset from y; one
        // that began at 380 is left of it and drags the list.
        for (float start_x : {400.0f, 380.0f}) {
          init_widgets(true);
          std::vector<LayoutEntry> entries(400);
          entries[kList] = {2, 0, 40, 100, 0, 0, 400, static_cast<int16_t>(lh), 0};
          use_layout(entries);
          set_scroll(kList, 44, 1, kScrollBar);
          menu().scroll_rows = 10;
          menu().scroll_pos = 50;
          // Together with touch_start and touch_prev this puts the menu in the middle of a touch,
          // so that the next step counts as a move. With 0 here it would be taken for a new
          // touch-down.
          menu().touching = 1;
          menu().touch_start = {start_x, 120.0f};
          menu().touch_prev = {400.0f, prev};
          step_move(400.0f, y);
          const int32_t height = lh - 4;
          ref.add(Aarch64Reference::line(
                      "drag", {50, f(prev), f(y), 10, 44, u(height), 40, 100, 400, u(lh), f(start_x), f(120.0f)}),
                  [r = result()] { return r; });
        }
      }
    }
  }
  // Skipping comes only after all cases have run, so the menu code is exercised over the extreme
  // inputs even when there is nothing to compare with.
  if (ref.missing()) GTEST_SKIP() << ref.missing();
  ref.check();
}

// ---- Drawing --------------------------------------------------------------------------

class DrawWidgetTest : public MenuWidgetsTest {
 protected:
  void button(int32_t x, int32_t y, int32_t wd, int32_t h, bool pressed, uint32_t colour) {
    // Eight arguments fill x0 to x7, so the colour, the ninth, goes on the stack through the
    // second list. fill() does the same with its last corner colour.
    call_stack(GameClass_DrawButton, {game(), self(), w(x), w(y), w(wd), w(h), 255, pressed ? 1u : 0u}, {colour});
  }
  void fill(int32_t x, int32_t y, int32_t wd, int32_t h, uint32_t top, uint32_t bottom) {
    call_stack(KelGraphics3D_FillRect_colours, {self(), w(x), w(y), w(wd), w(h), top, top, bottom}, {bottom});
  }
  void caption(const std::string& s, int32_t x, int32_t y, uint32_t colour) {
    // DrawString takes no colour argument; it has to be set on the game beforehand, in this order.
    call(GameClass_SetColor_int, {game(), colour});
    call(GameClass_DrawString, {game(), self(), text(s), w(x), w(y), 18});
  }
  void icon(int32_t n, float x, float y, uint32_t colour) {
    // The position is passed as floats, which the calling convention numbers separately from the
    // integer registers, hence the second list.
    call(GameClass_DrawIcon, {game(), self(), w(n), 17, 0, 255, colour}, {x, y});
  }
  // The two corner colours of each fill of a frame, top and bottom, and its rectangle.
  static std::vector<std::vector<uint32_t>> fills(const Frame& fr) {
    std::vector<std::vector<uint32_t>> out;
    for (const DrawRecord& d : fr.draws) {
      // Fills carry no texture; textured draws such as glyphs are passed over.
      if (d.texture >= 0) continue;
      // As a triangle strip the four corners come as top left, top right, bottom left, bottom
      // right, so v[3] - v[0] is the size. The casts to unsigned need positions that are not
      // negative.
      const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLE_STRIP);
      auto colour = [&](int k) {
        uint32_t c = 0;
        // Rounding is needed because a byte divided by 255 and multiplied again may land just
        // below the whole number, and truncation would then lose one.
        for (int i = 0; i < 4; ++i) c = c << 8 | static_cast<uint32_t>(std::lround(v[k].col[i] * 255.0f));
        return c;
      };
      out.push_back({static_cast<uint32_t>(v[0].pos[0]), static_cast<uint32_t>(v[0].pos[1]),
                     static_cast<uint32_t>(v[3].pos[0] - v[0].pos[0]), static_cast<uint32_t>(v[3].pos[1] - v[0].pos[1]),
                     colour(0), colour(1), colour(2), colour(3)});
    }
    return out;
  }
};

TEST_F(DrawWidgetTest, PressedAndDisabledButtons) {
  add(kOk, 2);
  add(kCancel, 2 | kWidgetDisabled);
  struct Case {
    int32_t touch;
    bool ok_pressed;
  };
  // Touching the disabled kCancel must not draw it pressed: its expected call is the same grey
  // button in all three cases.
  for (const Case& c : {Case{0, false}, Case{kOk, true}, Case{kCancel, false}}) {
    SCOPED_TRACE(c.touch);
    menu().touch_id = c.touch;
    expect_same(drawn([&] { draw_widgets(); }), drawn([&] {
                  button(300, 20, 80, 30, c.ok_pressed, 0xffffff00);
                  button(300, 60, 80, 30, false, 0x80808000);
                }));
  }
  // Pressed and not pressed differ at the frame lists.
  menu().touch_id = kOk;
  const Frame pressed = drawn([&] { draw_widgets(); });
  menu().touch_id = 0;
  const Frame plain = drawn([&] { draw_widgets(); });
  // Guards the comparison above: if the pressed argument had no effect on the frame, a wrong one
  // would go unnoticed there.
  EXPECT_FALSE(identical(pressed, plain));
  expect_closed();
}

TEST_F(DrawWidgetTest, HighlightHalvesOfAnOddHeight) {
  add(kTitle, 0);  // 100, 50, 120 x 21
  menu().touch_id = kTitle;
  const Frame fr = drawn([&] { draw_widgets(); });
  // The upper half is 21 / 2 = 10 high and the lower half takes the remaining 11, starting at 60.
  // No line is left uncovered or drawn twice.
  EXPECT_EQ(fills(fr), (std::vector<std::vector<uint32_t>>{{100, 50, 120, 10, kA, kA, kB, kB},
                                                           {100, 60, 120, 11, kB, kB, kC, kC}}));
  menu().touch_id = kOverlap;
  // With the touch on an id that is not in the table, the widget with parameter 0 draws nothing at
  // all.
  EXPECT_TRUE(drawn([&] { draw_widgets(); }).draws.empty());
}

TEST_F(DrawWidgetTest, AListRowsHighlightIsShiftedAndClipped) {
  list(10, 0, 2);
  menu().scroll_pos = 50;  // first row 1, rows 6 higher
  menu().touch_id = 20001;
  const Frame fr = drawn([&] { draw_widgets(); });
  // The row is stored at y 102 and drawn at 96 because of the 6 units of partial scroll; its two
  // halves are 22 high. The scissor spans the full width but only the list's height, so the 6
  // units above 102 are cut off, and it must be reset for what is drawn next.
  expect_same(fr, drawn([&] {
                call(KelGraphics3D_SetScissor, {self(), 0, 102, 640, 196});
                fill(42, 96, 396, 22, kA, kB);
                fill(42, 118, 396, 22, kB, kC);
                call(KelGraphics3D_ResetScissor, {self()});
              }));
  ASSERT_EQ(fr.draws.size(), 2u);
  // Proves that the clip reaches the draw record. If it did not, the comparison above would pass
  // whether or not DrawWidget sets the scissor.
  const Frame unclipped = drawn([&] {
    fill(42, 96, 396, 22, kA, kB);
    fill(42, 118, 396, 22, kB, kC);
  });
  EXPECT_NE(std::memcmp(&fr.draws[0], &unclipped.draws[0], sizeof(DrawRecord)), 0) << "not clipped";
  // The row's own id is not the pressed one once the list has scrolled.
  menu().touch_id = 20000;
  // At offset 50 the two stored rows stand for 20001 and 20002, so 20000 matches neither and no
  // highlight appears.
  EXPECT_TRUE(drawn([&] { draw_widgets(); }).draws.empty());
}

TEST_F(DrawWidgetTest, CaptionsWithTheirIcons) {
  add(390, kWidgetCaption | kWidgetButton);
  add(323, kWidgetCaption);
  add(322, kWidgetCaption | kWidgetDisabled);
  add(kTitle, kWidgetCaption | kWidgetDisabled);
  add(399, kWidgetCaption);  // message 99: past the table, the empty text
  list(10, 0, 0);
  menu().scroll_pos = 50;  // captions do not scroll
  // Text is centred on the widget with halves rounded down: the title is at 100 + 60 and 50 + 10.
  // The three widgets with an icon have it 16 in from the left and their text 8 right of the
  // centre, so 390 has its text at 568. Disabled ones turn grey, icon included. Widgets are drawn
  // in table order, a button before its own icon and text.
  expect_same(drawn([&] { draw_widgets(); }), drawn([&] {
                button(500, 330, 120, 40, false, 0xffffff00);
                icon(1, 516, 350, 0xffffff00);
                caption("Back", 500 + 8 + 60, 350, 0xffffffff);
                icon(3, 156, 350, 0xffffff00);
                caption("Page", 140 + 8 + 50, 350, 0xffffffff);
                icon(2, 36, 350, 0x80808000);
                caption("Page", 20 + 8 + 50, 350, 0x808080ff);
                caption("Title", 160, 60, 0x808080ff);
                caption("", 0, 0, 0xffffffff);
              }));
  // Without glyphs the two frames compared above could agree simply by both lacking text.
  ASSERT_FALSE(drawn([&] { caption("Title", 160, 60, 0xffffffff); }).vertices.empty()) << "captions leave glyphs";
  // A widget after a free entry is still drawn.
  init_widgets(true);
  add(kOk, 2);
  add(kTitle, 1);
  // Drawing skips a free entry and goes on, unlike the hit test, which ends at the first one.
  menu().widget[0].id = 0;
  expect_same(drawn([&] { draw_widgets(); }), drawn([&] { caption("Title", 160, 60, 0xffffffff); }));
}

TEST_F(DrawWidgetTest, TheScrollBarAndTheMarkers) {
  struct Case {
    int32_t rows, pos, flags;
    bool upper, lower;
  };
  // The upper marker needs an offset above 0 and the lower one an offset below the largest. 30 of
  // 244 shows both, 0 only the lower, 244 only the upper, and two rows that fit show neither.
  for (const Case& c : {Case{10, 30, kScrollBar, true, true}, Case{2, 0, kScrollBar, false, false},
                        Case{10, 0, 0, false, true}, Case{10, 244, 0, true, false}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows at " + std::to_string(c.pos));
    init_widgets(true);
    list(c.rows, c.flags, 0);
    menu().scroll_pos = c.pos;
    const int32_t most = std::max(c.rows * 44 - 196, 0);
    // DrawWidget adds the bar but not the markers; those come from DrawScrollCursor, called
    // separately below. With no flags and no widgets the expected frame is empty.
    expect_same(drawn([&] { draw_widgets(); }), drawn([&] {
                  if (c.flags != 0)
                    call_stack(GameClass_DrawScrollBar, {game(), self(), w(c.pos), w(most), 196, 400, 108, 184}, {255});
                }));
    // The bar's strip takes 48 units from the right of the window, so the centre of what remains,
    // and the markers with it, moves 24 to the left.
    const int32_t cx = c.flags != 0 ? 200 : 224;
    expect_same(drawn([&] { on_menu(MenuClass_DrawScrollCursor, {self()}); }), drawn([&] {
                  if (c.upper) call(GameClass_DrawLayoutCursor, {game(), self(), 1, w(cx), 104});
                  if (c.lower) call(GameClass_DrawLayoutCursor, {game(), self(), 2, w(cx), 288});
                }));
  }
}

TEST_F(DrawWidgetTest, EdgesAndFrames) {
  for (bool lit : {false, true}) {
    SCOPED_TRACE(lit);
    expect_same(drawn([&] {
                  on_menu(MenuClass_DrawEdge, {10, 20, 200, 80, lit ? 1u : 0u});
                }),
                drawn([&] {
                  call_stack(GameClass_DrawBorderWindow, {game(), self(), 10, 20, 200, 80, 255, 0}, {lit ? 1u : 0u, 0});
                }));
    // The last argument only selects the frame, 153 when set and 28 otherwise. DrawLayoutFrame has
    // to make the same call with the rectangle looked up from the layout, 40, 100, 400 x 200 for
    // kList.
    const Frame frame = drawn([&] { on_menu(MenuClass_DrawFrame, {10, 20, 200, 80, lit ? 1u : 0u}); });
    expect_same(
        frame, drawn([&] {
          call_stack(GameClass_DrawWindowFrame, {game(), self(), lit ? 153u : 28u, 10, 20, 200, 80, 255}, {0xffffff00});
        }));
    expect_same(drawn([&] {
                  on_menu(MenuClass_DrawLayoutFrame, {w(kList), lit ? 1u : 0u});
                }),
                drawn([&] {
                  call_stack(GameClass_DrawWindowFrame, {game(), self(), lit ? 153u : 28u, 40, 100, 400, 200, 255},
                             {0xffffff00});
                }));
  }
}

// ---- Hook sites -----------------------------------------------------------------------

TEST_F(DrawWidgetTest, TheLayoutWidgetHookMovesWhatIsStoredAndDrawn) {
  guest_hook_switch_set(kHookSwitchEnhance, true);
  hook_action() = [](GuestContext* c, uint64_t site) {
    // The action runs at every enabled hook site, so it has to pick out the one whose registers it
    // understands.
    if (site != 0x406624) return;
    // x22 and x23 hold the widget's x and y on their way into the table. The cast to 32 bits
    // leaves the upper half of the register zero, as a write to a w register does.
    c->x[22] = static_cast<uint32_t>(guest_int(c, 22) - 22);
    c->x[23] = static_cast<uint32_t>(guest_int(c, 23) + 12);
  };
  add(kTitle, 0);
  add(kOverlap, 1);
  add(88, 1, 2, 3, 4, 0);  // the explicit form has no hook
  ASSERT_EQ(sites(), (std::vector<uint64_t>{0x406624, 0x406624}));
  // The second call, for kOverlap in slot 1. The log holds the registers as they were before the
  // action changed them, so x22 is still 160 here while the table ends up with 160 - 22 = 138.
  const MenuHookSeen& seen = hooks()[1];
  // x8 is a base address 0x8a8 bytes below the entry's x member; a hook that finds the entry
  // through x8 depends on this distance.
  EXPECT_EQ(seen.x[8] + 0x8a8, guest_addr(&menu().widget[1].x));
  EXPECT_EQ(static_cast<int32_t>(seen.x[19]), 1);
  EXPECT_EQ(static_cast<int32_t>(seen.x[20]), kOverlap);
  EXPECT_EQ(static_cast<int32_t>(seen.x[22]), 160);
  EXPECT_EQ(static_cast<int32_t>(seen.x[23]), 60);
  EXPECT_EQ(static_cast<int32_t>(seen.x[24]), 100);
  EXPECT_EQ(static_cast<int32_t>(seen.x[0]), 30);
  EXPECT_EQ(menu().widget[1].id, kOverlap);
  EXPECT_EQ(menu().widget[1].x, 138);
  EXPECT_EQ(menu().widget[1].y, 72);
  EXPECT_EQ(menu().widget[1].w, 100);
  EXPECT_EQ(menu().widget[1].h, 30);
  EXPECT_EQ(menu().widget[0].x, 78);
  EXPECT_EQ(menu().widget[2].x, 1);
  // Only the moved kOverlap draws; the two widgets with parameter 0 show nothing. Its caption is
  // centred on the moved rectangle, so the hook's shift carries through to drawing.
  expect_same(drawn([&] { draw_widgets(); }), drawn([&] { caption("Title", 138 + 50, 72 + 15, 0xffffffff); }));
  // Switched off: no call, the layout's rectangle.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  // The log keeps growing across calls, so it is emptied before checking that nothing is added
  // with the switch off.
  hooks().clear();
  init_widgets(true);
  add(kOverlap, 1);
  EXPECT_TRUE(hooks().empty());
  EXPECT_EQ(menu().widget[0].x, 160);
  EXPECT_EQ(menu().widget[0].y, 60);
}

TEST_F(DrawWidgetTest, TheDrawingHooksSeeAndChangeTheNextCallsArguments) {
  add(390, kWidgetCaption | kWidgetButton);
  add(kTitle, 0);
  list(10, kScrollBar, 0);
  menu().touch_id = kTitle;
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  hook_action() = [](GuestContext* c, uint64_t site) {
    // At this site x2 is the button's x, the third argument of DrawButton. Only that call is
    // affected: icon and caption work out their places from the stored widget and stay where they
    // were.
    if (site == 0x40619c) c->x[2] = static_cast<uint32_t>(-2000);
  };
  const Frame hidden = drawn([&] { draw_widgets(); });
  // The widget drawing's own sites (the kit's functions have theirs).
  std::vector<MenuHookSeen> seen;
  for (const MenuHookSeen& h : hooks())
    if (h.site >= 0x405f7c && h.site <= 0x4062a8) seen.push_back(h);
  std::vector<uint64_t> order;
  for (const MenuHookSeen& h : seen) order.push_back(h.site);
  // The order in which the sites run, not their address order: button, icon and caption of the
  // first widget, the upper and lower highlight of the second, then the scroll bar.
  ASSERT_EQ(order, (std::vector<uint64_t>{0x40619c, 0x405f7c, 0x406000, 0x406100, 0x406134, 0x4062a8}));
  EXPECT_EQ(seen[0].x[26], guest_addr(&menu().widget[0]));
  EXPECT_EQ(static_cast<int32_t>(seen[0].x[5]), 40);  // the button's height
  EXPECT_EQ(seen[1].s0, 516.0f);                      // the icon's x
  // The caption is the table's own text, as stored.
  EXPECT_EQ(seen[2].x[2], guest_read<uint64_t>(gc()->system_messages.entries + 8 * 1));
  EXPECT_EQ(std::string(guest_ptr<const char>(seen[2].x[2])), "Back");
  EXPECT_EQ(static_cast<int32_t>(seen[2].x[3]), 568);
  EXPECT_EQ(seen[3].x[26], guest_addr(&menu().widget[1]));
  // x5 is the upper fill's top colour and, one line down, x7 the lower fill's bottom colour: the
  // two ends of the gradient, each in its argument register.
  EXPECT_EQ(static_cast<uint32_t>(seen[3].x[5]), kA);
  EXPECT_EQ(static_cast<uint32_t>(seen[4].x[7]), kC);
  EXPECT_EQ(static_cast<int32_t>(seen[5].x[5]), 400);
  EXPECT_EQ(static_cast<int32_t>(seen[5].x[6]), 108);
  EXPECT_EQ(static_cast<int32_t>(seen[5].x[7]), 184);
  expect_same(hidden, drawn([&] {
                button(-2000, 330, 120, 40, false, 0xffffff00);
                icon(1, 516, 350, 0xffffff00);
                caption("Back", 568, 350, 0xffffffff);
                fill(100, 50, 120, 10, kA, kB);
                fill(100, 60, 120, 11, kB, kC);
                call_stack(GameClass_DrawScrollBar, {game(), self(), 0, 244, 196, 400, 108, 184}, {255});
              }));
  // Switched off: no call, the button where it is.
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  hooks().clear();
  // Drawn again without rebuilding the table. The button is back at 500, so the hook changed the
  // call's argument and not the stored widget.
  const Frame shown = drawn([&] { draw_widgets(); });
  EXPECT_TRUE(hooks().empty());
  expect_same(shown, drawn([&] {
                button(500, 330, 120, 40, false, 0xffffff00);
                icon(1, 516, 350, 0xffffff00);
                caption("Back", 568, 350, 0xffffffff);
                fill(100, 50, 120, 10, kA, kB);
                fill(100, 60, 120, 11, kB, kC);
                call_stack(GameClass_DrawScrollBar, {game(), self(), 0, 244, 196, 400, 108, 184}, {255});
              }));
}

}  // namespace
