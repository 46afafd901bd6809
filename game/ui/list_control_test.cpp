// The grid list's record and life cycle (defaults, entries made and freed,
// the virtual table), an entry's caption, the scroll range, the operations
// that place the scroll, and the mapping of a point to an entry.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "game/engine/platform/memory_lists.h"
#include "game/ui/list_fixture.h"

namespace {

// Wraps the calls that take a point by guest address or answer in float registers, so that the
// tests can work with plain values. The lists come from new_list, whose arguments are entries,
// rows, columns, cell width, cell height, x, y, view width and view height.
class ListControlTest : public ListTest {
 protected:
  vector2 scroll_min(uint64_t l) {
    call(JobsMenuListControl_CalcScrollMin, {l});
    // The pair comes back in float registers 0 and 1, so it has to be read before another guest
    // call overwrites them.
    return {guest_float(ctx(), 0), guest_float(ctx(), 1)};
  }
  void set_scroll(uint64_t l, float x, float y) {
    // The callee receives the guest address of this local, which therefore has to live until the
    // call returns.
    vector2 p{x, y};
    call(JobsMenuListControl_SetScrollOffset, {l, guest_addr(&p)});
  }
  std::pair<int32_t, bool> touch_index(uint64_t l, float x, float y) {
    vector2 p{x, y};
    // Neither true nor false: if the callee left the flag unwritten, 0xcc (204) would fail the
    // check for at most 1 below.
    uint8_t inside = 0xcc;
    // The cast to 32 bits is what makes the "no cell" answer readable as -1.
    const int32_t i =
        static_cast<int32_t>(call(JobsMenuListControl_CalcTouchIndex, {l, guest_addr(&p), guest_addr(&inside)}));
    EXPECT_LE(inside, 1);
    return {i, inside != 0};
  }
  static vector2 offset(uint64_t l) { return item(l)->scroll_offset; }
};

// ---- Record and life cycle -------------------------------------------------------------------

TEST_F(ListControlTest, InitializeDefaultsAndTheVirtualTable) {
  // Set before the list is made, because Initialize copies the counter into step_count at that
  // moment.
  gc()->main_func_count = 1234;
  const uint64_t l = new_list(2, 1, 1, 0, 0, 0, 0, 0, 0);
  // References into the guest object, not copies: the checks after Initialize, SetSize and Enter
  // see the state those calls left.
  const JobsMenuListControl& c = *list(l);
  const MenuItem& m = *item(l);
  EXPECT_EQ(
      (std::array<int32_t, 6>{c.row_count, c.column_count, c.frame_type, c.text_size, c.pull_value, c.text_align}),
      (std::array<int32_t, 6>{1, 1, 1, -1, -1, 18}));
  EXPECT_EQ(
      (std::array<int, 10>{c.show_scroll_arrows, c.show_cursor, c.header_row, c.tracking, c.confirm_armed,
                           c.drag_started, c.multi_line_text, c.highlight_selected, c.pull_enabled, c.touch_in_cell}),
      (std::array<int, 10>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ((std::array<int32_t, 4>{c.selected_index, c.touch_index, c.touch_down_index, c.decided_index}),
            (std::array<int32_t, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(c.owner_value, -1);
  EXPECT_EQ(c.step_count, 1234) << "the logic-step counter at Initialize";
  EXPECT_EQ(c.update_count, 0);
  EXPECT_EQ(c.auto_scrolling, 0);
  EXPECT_EQ(m.select_mode, 0);
  EXPECT_EQ(c.item_count, 2);
  // Initialize leaves the base's own settings (id, flags) alone.
  item(l)->id = 77;
  item(l)->scroll_offset = {-5, -6};
  // Initialize writes 0 over the array pointer without freeing the array, so the address is kept
  // here and the test frees it itself after the checks. No captions were set on the two entries,
  // so the array is all there is to free.
  const uint64_t entries = c.items;
  guest_call_slot(l, kSlotInitialize);
  EXPECT_EQ(m.id, 77);
  EXPECT_EQ(m.enabled, 1);
  EXPECT_EQ(m.scroll_offset.x, 0.0f);
  EXPECT_EQ(c.items, 0u) << "forgotten, not freed";
  call(operator_delete_array, {entries});
  // The slots: the pad UI knows the class by the touch-down slot's address.
  struct Slot {
    int slot;
    GuestFn fn;
  };
  // Checked at the end against the list's virtual table. Leave and delete are the MenuItem
  // functions; the other slots hold the list's own.
  const Slot slots[] = {
      {kSlotInitialize, JobsMenuListControl_Initialize},
      {kSlotFinalize, JobsMenuListControl_Finalize},
      {kSlotEnter, JobsMenuListControl_Enter},
      {kSlotLeave, MenuItem_Leave},
      {kSlotTouchMove, JobsMenuListControl_TouchMove},
      {kSlotTouchUp, JobsMenuListControl_TouchUp},
      {kSlotUpdate, JobsMenuListControl_Update},
      {kSlotSetScrollOffset, JobsMenuListControl_SetScrollOffset},
      {kSlotDelete, MenuItem_delete},
  };
  // SetSize, and Enter's reset of the touch state.
  call(JobsMenuListControl_SetSize, {l, word(-3), 4, 500, 60});
  // SetSize takes integers and the record holds floats, so -3 must arrive with its sign and be
  // stored as -3.0.
  EXPECT_EQ((std::array<float, 4>{m.x, m.y, m.w, m.h}), (std::array<float, 4>{-3, 4, 500, 60}));
  // Every field that Enter resets gets a value it would not have afterwards, so a skipped reset
  // shows. selected_index gets 6 as well, to show that it is kept.
  list(l)->tracking = list(l)->confirm_armed = list(l)->drag_started = list(l)->touch_in_cell = 1;
  list(l)->touch_index = list(l)->touch_down_index = list(l)->decided_index = 6;
  list(l)->selected_index = 6;
  item(l)->scroll_velocity = {1, 2};
  item(l)->start_point = item(l)->cur_point = {3, 4};
  guest_call_slot(l, kSlotEnter);
  EXPECT_EQ((std::array<int, 4>{c.tracking, c.confirm_armed, c.drag_started, c.touch_in_cell}),
            (std::array<int, 4>{0, 0, 0, 0}));
  // Enter does not return to the state after Initialize: touch_index and touch_down_index become 0
  // here, where Initialize gives -1. Only decided_index goes back to -1, and the selection
  // survives.
  EXPECT_EQ((std::array<int32_t, 4>{c.touch_index, c.touch_down_index, c.decided_index, c.selected_index}),
            (std::array<int32_t, 4>{0, 0, -1, 6}));
  EXPECT_EQ((std::array<float, 6>{m.scroll_velocity.x, m.scroll_velocity.y, m.start_point.x, m.start_point.y,
                                  m.cur_point.x, m.cur_point.y}),
            (std::array<float, 6>{0, 0, 0, 0, 0, 0}));
  for (const Slot& s : slots) EXPECT_EQ(ui::slot_address(l, s.slot), EngineSlot(s.fn).address()) << "slot " << s.slot;
  // These two slots are held to fixed addresses in the guest image instead of an engine function's
  // address. The draw slot's 0x3f4980 is also the first hook site that the drawing tests record.
  EXPECT_EQ(ui::slot_address(l, kSlotTouchDown), guest_image_addr(0x3f4278));
  EXPECT_EQ(ui::slot_address(l, kSlotDraw), guest_image_addr(0x3f4980));
}

// Create: the old entries' captions freed, fresh entries with their
// construction values; 0 entries still give an array, a negative count an
// empty list. Release empties and resets; nothing leaks.
TEST_F(ListControlTest, CreateAndReleaseEntries) {
  const uint64_t l = new_list(3, 1, 1, 10, 10, 0, 0, 100, 100);
  // A fresh entry is disabled, and -1 stands for no icon and no count; a count of 0 would be a
  // value of its own, although the drawing shows no number for it either.
  for (int32_t i = 0; i < 3; ++i) {
    const JobsMenuListItem& e = *entry(l, i);
    EXPECT_EQ((std::array<int32_t, 4>{e.enabled, e.icon_id, e.user_value, e.count}),
              (std::array<int32_t, 4>{0, -1, -1, -1}));
    EXPECT_EQ(e.message, 0u);
  }
  // Entries 0 and 2 get captions and entry 1 keeps none, so the next Create has to free two
  // captions and pass over a null one between them.
  set_entry(l, 0, true, 3, "first", 2);
  set_entry(l, 2, true, -1, "third");
  list(l)->column_count = 4;
  struct Case {
    int32_t n, count;
  };
  // The order matters: the first case replaces the three entries made above, the next two start
  // from an empty list, and the last leaves the four entries that the checks after the loop use.
  for (const Case c : {Case{0, 0}, Case{-5, 0}, Case{-1, 0}, Case{4, 4}}) {
    SCOPED_TRACE(c.n);
    // The guard is needed because after Create(0) or a negative count there is no entry 0 to write
    // to.
    if (list(l)->item_count > 0) set_entry(l, 0, true, -1, "again");  // freed by the next Create
    list(l)->column_count = 4;
    call(JobsMenuListControl_Create, {l, word(c.n)});
    // The array pointer is set even when the count is 0, so item_count, not items, tells whether
    // there are entries.
    EXPECT_NE(list(l)->items, 0u);
    EXPECT_EQ(list(l)->item_count, c.count);
    EXPECT_EQ(list(l)->column_count, 1) << "Create resets the configuration";
  }
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(message(l, i), "(none)");
  set_entry(l, 3, true, -1, "last");
  list(l)->text_size = 30;
  // Unlike Create(0), Release leaves a null array pointer. The text size of 30 set just before
  // shows that the configuration goes back to its defaults too.
  call(JobsMenuListControl_Release, {l});
  EXPECT_EQ(list(l)->items, 0u);
  EXPECT_EQ(list(l)->item_count, 0);
  EXPECT_EQ(list(l)->text_size, -1);
  // Release of an empty list, and Create after it.
  call(JobsMenuListControl_Release, {l});
  call(JobsMenuListControl_Create, {l, 1});
  EXPECT_EQ(list(l)->item_count, 1);
}

// The caption: a copy under memory-list type 1 with the caller's type
// restored; a new one frees the old; null clears.
TEST_F(ListControlTest, EntryMessageIsACopyOnListTypeOne) {
  const uint64_t l = new_list(1, 1, 1, 10, 10, 0, 0, 100, 100);
  // Any type other than 1 would do: SetMessage switches to type 1 for its copy, and a different
  // type here shows whether it switches back.
  call(setMemoryListType, {5});
  // Taken once the list and its entry exist, so a caption adds exactly 1 and a cleared caption
  // brings the count back to this value. The sums hold because the strings made by text() are not
  // part of this count.
  const int32_t blocks = memory_lists().block_count;
  const std::string source = "Potion";
  const uint64_t s = text(source);
  call(JobsMenuListItem_SetMessage, {guest_addr(entry(l, 0)), s});
  const uint64_t copy = entry(l, 0)->message;
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, s);
  EXPECT_EQ(message(l, 0), "Potion");
  EXPECT_TRUE(memory_block_tracked(copy));
  // The block's header lies directly before the address handed out, hence the subtraction.
  EXPECT_EQ(guest_ptr<MemoryBlockHeader>(copy - kMemoryBlockHeaderSize)->type, 1);
  EXPECT_EQ(memory_lists().current, 5) << "the caller's type back";
  call(JobsMenuListItem_SetMessage, {guest_addr(entry(l, 0)), text("Ether")});
  EXPECT_EQ(message(l, 0), "Ether");
  EXPECT_EQ(memory_lists().block_count, blocks + 1) << "the old caption freed";
  call(JobsMenuListItem_SetMessage, {guest_addr(entry(l, 0)), 0});
  EXPECT_EQ(entry(l, 0)->message, 0u);
  EXPECT_EQ(memory_lists().block_count, blocks);
  // An empty string is a caption of its own: message() gives "" for it, while an entry with a null
  // pointer gives "(none)".
  call(JobsMenuListItem_SetMessage, {guest_addr(entry(l, 0)), text("")});
  EXPECT_EQ(message(l, 0), "");
  // Type 5 from the start of the test is still current here, since SetMessage restored it after
  // each copy.
  call(resetMemoryListType);
}

// ---- Scroll range and placement -------------------------------------------------------------

TEST_F(ListControlTest, ScrollRange) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // -2147483648 is a power of two and so exact as a float, which lets the saturated results be
  // compared for equality.
  constexpr float kIntMin = static_cast<float>(std::numeric_limits<int32_t>::min());
  struct Case {
    const char* name;
    int32_t rows, columns;
    float cw, ch, w, h;
    float min_x, min_y;
  };
  // Across, the minimum is view width minus columns times cell width; down, 4 more units are taken
  // off. Both are cut toward zero and are at most 0. For the fractional cells: 90 - 3 * 33.3 =
  // -9.9 gives -9, and 50.5 - 10 * 20.7 - 4 = -160.5 gives -160. The empty view with empty cells
  // is apart: the same sum would give -4 down, but the range is 0.
  const Case cases[] = {
      {"fits, 4 units to spare", 3, 2, 50, 20, 100, 64, 0, 0},
      {"fits with 5 to spare", 3, 2, 50, 20, 120, 65, 0, 0},
      {"as tall as the view: 4 to scroll", 3, 2, 50, 20, 100, 60, 0, -4},
      {"taller", 10, 1, 50, 20, 50, 60, 0, -144},
      {"wider", 1, 5, 30, 20, 100, 24, -50, 0},
      {"fractional cells truncate", 10, 3, 33.3f, 20.7f, 90, 50.5f, -9, -160},
      {"cell width 0", 3, 2, 0, 20, 100, 60, 0, -4},
      {"cell height 0", 3, 2, 50, 0, 100, 60, 0, 0},
      {"both 0 in an empty view", 3, 2, 0, 0, 0, 0, 0, 0},
      {"infinite cells: -inf saturates", 3, 2, kInf, kInf, 100, 60, kIntMin, kIntMin},
      {"many rows saturate", 0x7fffffff, 1, 50, 1e6f, 50, 60, 0, kIntMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made with 0 entries: the range depends on the rows and columns, not on how many entries
    // exist.
    const uint64_t l = new_list(0, c.rows, c.columns, c.cw, c.ch, 0, 0, c.w, c.h);
    const vector2 v = scroll_min(l);
    EXPECT_EQ(v.x, c.min_x);
    EXPECT_EQ(v.y, c.min_y);
    // The single-axis variants both answer in float register 0, the Y one included, and must agree
    // with the pair.
    call(JobsMenuListControl_CalcScrollMinX, {l});
    EXPECT_EQ(guest_float(ctx(), 0), c.min_x);
    call(JobsMenuListControl_CalcScrollMinY, {l});
    EXPECT_EQ(guest_float(ctx(), 0), c.min_y);
    delete_list(l);
  }
}

// SetScrollOffset: truncated, kept in range, and the animated scroll stops.
TEST_F(ListControlTest, SetScrollOffsetClampsToWholeUnits) {
  const uint64_t l = new_list(0, 10, 4, 40, 20, 0, 0, 100, 60);  // range (-60, -144)
  struct Case {
    float x, y, want_x, want_y;
  };
  // Truncation goes toward zero, not down: -143.99 becomes -143 and -0.5 becomes 0. Values far
  // outside the integer range still end at the nearer limit, and NaN becomes 0 on both axes.
  const Case cases[] = {{-10.9f, -20.9f, -10, -20}, {5, 7, 0, 0},     {-61, -145, -60, -144},
                        {-1e30f, 1e30f, -60, 0},    {NAN, NAN, 0, 0}, {-0.5f, -143.99f, 0, -143}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // Set again for each case, so that each call has an animation to stop, even one whose offset
    // is already in range.
    list(l)->auto_scrolling = 1;
    set_scroll(l, c.x, c.y);
    EXPECT_EQ(offset(l).x, c.want_x);
    EXPECT_EQ(offset(l).y, c.want_y);
    EXPECT_EQ(list(l)->auto_scrolling, 0);
  }
}

// SetFirstSelectID: the entry to the top-left corner at once, as far as the
// range allows, selected; an animated scroll stops; ids outside the entries
// change nothing.
TEST_F(ListControlTest, SetFirstSelectID) {
  struct Case {
    const char* name;
    int32_t id;
    float w;
    float want_x, want_y;
    int32_t selected;
  };
  // 30 entries, 10 rows of 3 columns of 40 x 20 in a view 120 x 60: range (0, -144).
  const Case cases[] = {
      {"row 2, column 1", 7, 120, 0, -40, 7},
      {"second row", 3, 120, 0, -20, 3},
      {"last row stops at the range", 29, 120, 0, -144, 29},
      {"two visible columns: column 1, row 4", 9, 80, -40, -80, 9},
      {"view narrower than a cell: the id is the column", 4, 30, -90, -100, 4},
      {"below 0", -1, 120, -7, -9, 5},
      {"past the entries", 30, 120, -7, -9, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(30, 10, 3, 40, 20, 0, 0, c.w, 60);
    // The offset (-7, -9) and the selection 5 mark an untouched list: a rejected id must leave
    // exactly these values.
    item(l)->scroll_offset = {-7, -9};
    list(l)->selected_index = 5;
    list(l)->auto_scrolling = 1;
    // The id is split by the columns that fit the view, not by the grid's 3 columns. With width
    // 80, 80 / 40 = 2 columns fit, so id 9 is row 4, column 1 and goes to (-40, -80); the grid
    // itself has it at row 3, column 0. With width 120 both agree: id 7 is row 2, column 1, and
    // its x of -40 is then clamped to 0.
    call(JobsMenuListControl_SetFirstSelectID, {l, word(c.id)});
    EXPECT_EQ(offset(l).x, c.want_x);
    EXPECT_EQ(offset(l).y, c.want_y);
    EXPECT_EQ(list(l)->selected_index, c.selected);
    // A selection still at 5 is taken to mean that the id was rejected, so a new case must not
    // select entry 5 itself.
    EXPECT_EQ(list(l)->auto_scrolling, c.selected == 5 ? 1 : 0) << "a placement stops the animation";
    delete_list(l);
  }
}

// SetViewEnableItemID: the animated scroll's target brings the entry into
// view (its far edge 4 units inside); the offset itself does not move, the
// velocity stops; ids outside the entries change nothing.
TEST_F(ListControlTest, SetViewEnableItemIDTarget) {
  struct Case {
    const char* name;
    int32_t id;
    float start_x, start_y;
    bool starts;
    float target_x, target_y;
  };
  // 60 entries, 20 rows of 3 columns of 50 x 16 in a view 100 x 52: range (-50, -272).
  const Case cases[] = {
      {"visible: no scroll", 3, 0, 0, true, 0, 0},
      {"bottom at 50, between h - 4 and h: no scroll", 9, 0, -14, true, 0, -14},
      {"bottom below h: 4 units above the bottom", 9, 0, 0, true, 0, -16},
      {"far below", 45, 0, 0, true, 0, -208},
      {"above: to the top", 3, 0, -100, true, 0, -16},
      {"right of the view: 4 units inside", 1, 0, 0, true, -4, 0},
      {"left of the view: to the left edge", 0, -50, 0, true, 0, 0},
      {"beyond the range: clamped", 59, 0, 0, true, -50, -272},
      {"below 0", -1, -3, -5, false, 0, 0},
      {"past the entries", 60, -3, -5, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(60, 20, 3, 50, 16, 0, 0, 100, 52);
    item(l)->scroll_offset = {c.start_x, c.start_y};
    item(l)->scroll_velocity = {3, 4};
    // Entry 9 is in row 3, from 48 to 64. At offset 0 its bottom lies below the view's 52, so the
    // target is 52 - 4 - 64 = -16; at offset -14 the bottom is at 50 and the target stays -14.
    // Entry 59 would need 100 - 4 - 150 = -54 across and is clamped to -50, while its 52 - 4 - 320
    // = -272 is just the end of the range.
    call(JobsMenuListControl_SetViewEnableItemID, {l, word(c.id)});
    // The flag is set for every valid id, even when the entry is already visible; the target then
    // equals the present offset.
    EXPECT_EQ(list(l)->auto_scrolling, c.starts ? 1 : 0);
    EXPECT_EQ(offset(l).x, c.start_x);
    EXPECT_EQ(offset(l).y, c.start_y);
    if (c.starts) {
      EXPECT_EQ(list(l)->auto_scroll_target.x, c.target_x);
      EXPECT_EQ(list(l)->auto_scroll_target.y, c.target_y);
      EXPECT_EQ(item(l)->scroll_velocity.x, 0.0f);
      EXPECT_EQ(item(l)->scroll_velocity.y, 0.0f);
    } else {
      // A rejected id must not stop a scroll in progress, so the velocity set above remains.
      EXPECT_EQ(item(l)->scroll_velocity.x, 3.0f);
    }
    delete_list(l);
  }
}

// ---- Point to entry ------------------------------------------------------------------------

TEST_F(ListControlTest, TouchIndexAndInnerArea) {
  struct Case {
    const char* name;
    bool header;
    float scroll_y, x, y;
    int32_t index;
    bool inside;
  };
  // 3 columns of 48 x 32 (margins 2 and 2), 4 rows; 10 entries.
  const Case cases[] = {
      {"cell (0, 0) inside", false, 0, 20, 16, 0, true},
      {"row 1, column 2", false, 0, 120, 40, 5, true},
      {"left margin, 1 unit in", false, 0, 3, 16, 0, false},
      {"left inner edge, 4 units in", false, 0, 4, 16, 0, true},
      {"next cell, 1 unit in", false, 0, 49, 16, 1, false},
      {"next cell, 4 units in", false, 0, 52, 16, 1, true},
      {"top margin of row 0", false, 0, 20, 3, 0, false},
      {"top margin of row 1", false, 0, 20, 33.5f, 3, false},
      {"partial last row past the entries", false, 0, 120, 100, 11, true},
      {"below the rows", false, 0, 20, 129, -1, false},
      {"right of the columns", false, 0, 145, 16, -1, false},
      {"less than a cell left of the content", false, 0, -10, 16, 0, false},
      {"a full cell left", false, 0, -50, 16, -1, false},
      {"scrolled by a row", false, -32, 20, 16, 3, true},
      {"header: the first row is entry 0", true, 0, 120, 16, 0, true},
      {"header: the left margin of the whole row", true, 0, 3, 16, 0, false},
      {"header: the second row as usual", true, 0, 120, 40, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(10, 4, 3, 48, 32, 0, 0, 144, 100);
    list(l)->header_row = c.header ? 1 : 0;
    item(l)->scroll_offset.y = c.scroll_y;
    // The scroll is subtracted and the result divided by the cell size, cut toward zero. (120, 40)
    // gives column 2 and row 1, so 1 * 3 + 2 = 5. The cut makes x = -10 column 0 (-0.2), though
    // not inside, while -50 (-1.04) is outside. The index is limited by rows and columns only:
    // (120, 100) gives 11 in a list of 10 entries, so a caller has to compare it with item_count.
    const auto [i, in] = touch_index(l, c.x, c.y);
    EXPECT_EQ(i, c.index);
    EXPECT_EQ(in, c.inside);
    delete_list(l);
  }
}

// A cell of width or height 0: the divisions give infinities and NaN, the
// remainders by 0 the dividend; the mapping stays defined.
TEST_F(ListControlTest, TouchIndexWithEmptyCells) {
  struct Case {
    const char* name;
    float cw, ch, x, y;
    int32_t index;
  };
  const Case cases[] = {
      {"width 0: column saturates past the columns", 0, 20, 10, 10, -1},
      {"width 0 at x 0: NaN column 0", 0, 20, 0, 10, 0},
      {"height 0 at y 0", 40, 0, 10, 0, 0},
      {"height 0 below", 40, 0, 10, 5, -1},
      {"both 0 at the origin", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t l = new_list(4, 2, 2, c.cw, c.ch, 0, 0, 80, 40);
    // 10 / 0 is infinity, which saturates to a column past the last and gives -1; 0 / 0 is NaN,
    // which converts to 0 and gives the first cell. An index of 0 is therefore possible here, but
    // the inside flag stays false in all the cases.
    const auto [i, in] = touch_index(l, c.x, c.y);
    EXPECT_EQ(i, c.index);
    EXPECT_FALSE(in) << "no inner area in an empty cell";
    delete_list(l);
  }
}

}  // namespace
