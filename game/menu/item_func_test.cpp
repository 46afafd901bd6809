// The item screen's step: the list length, the cursor, dragging under real
// touches, the sort orders, using and discarding items, the detail window
// and the target panel, on the builder's items, the real widget sets,
// item rules, bag sort, dialog and sound control.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/top/dialog.guest.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/item_screen_fixture.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

constexpr uint32_t kLeft = 0x10010, kRight = 0x40040, kDetail = 0x200000;
constexpr int32_t kSortTab = 148, kDiscardTab = 149, kUseTab = 147;

class ItemFuncTest : public ItemScreenFixture {
 protected:
  void TearDown() override {
    call(GameClass_CloseDialog, {game()});
    ItemScreenFixture::TearDown();
  }
  // The bag's first n slots.
  std::vector<int32_t> slots(int n) {
    std::vector<int32_t> out;
    for (int s = 0; s < n; ++s) out.push_back(bag_slot(s));
    return out;
  }
  // The dialog answered r, closed.
  void answer(int32_t r) {
    call(GameClass_CloseDialog, {game()});
    gc()->dialog_result = r;
  }
};

// One rule: the last filled slot + 1, even, at least 2; the cursor kept
// inside; an id without a record counts as an empty slot.
TEST_F(ItemFuncTest, ListLength) {
  const struct {
    const char* what;
    std::vector<int32_t> bag;
    int32_t cursor;
    int32_t length, rows, cursor_after;
  } cases[] = {
      {"an empty bag", {}, 0, 2, 1, 0},
      {"slot 0", {kPotion}, 1, 2, 1, 1},
      {"slots 0 and 4: the empty slots between are cells", {kPotion, 0, 0, 0, kSword}, 0, 6, 3, 0},
      {"the cursor past the end", {kPotion, kSword, kKept}, 9, 4, 2, 3},
      {"slot id 700 past slot 0", {kPotion, 0, 0, 700}, 0, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bag(c.bag);
    menu().item_cursor = c.cursor;
    on_menu(MenuClass_CalcItemListSelectCount);
    EXPECT_EQ(menu().item_list_length, c.length);
    EXPECT_EQ(menu().scroll_rows, c.rows);
    EXPECT_EQ(menu().item_cursor, c.cursor_after);
  }
  bag(std::vector<int32_t>(640, kPotion));
  on_menu(MenuClass_CalcItemListSelectCount);
  EXPECT_EQ(menu().item_list_length, 640) << "a full bag";
}

// Keys step by a cell or a row, a tap goes to its cell; nothing (and no
// sound) off either end; the view follows the cursor's row.
TEST_F(ItemFuncTest, TheCursor) {
  bag({kPotion, kSword, kKept, kPlain, kShield, kWholeParty, kEventKept, kEventUsed});
  enter_items();
  ASSERT_EQ(menu().item_list_length, 8);
  const struct {
    const char* what;
    int32_t from;
    uint32_t repeat;
    int32_t release;
    int32_t to, sound;
  } cases[] = {
      {"up on cell 1: cell -1 is before the list", 1, kUp, 0, 1, 0},
      {"down on cell 6 of 8", 6, kDown, 0, 6, 0},
      {"down on cell 7 of 8", 7, kDown, 0, 7, 0},
      {"left", 2, kLeft, 0, 1, 1},
      {"right", 2, kRight, 0, 3, 1},
      {"up", 2, kUp, 0, 0, 1},
      {"down", 2, kDown, 0, 4, 1},
      {"left on cell 0", 0, kLeft, 0, 0, 0},
      {"a key before a tap", 2, kRight, 20005, 3, 1},
      {"a tap on cell 5", 2, 0, 20005, 5, 1},
      {"a tap past the list", 2, 0, 20009, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    menu().item_cursor = c.from;
    EXPECT_EQ(item_step(0, c.repeat, c.release), c.sound);
    EXPECT_EQ(menu().item_cursor, c.to);
    EXPECT_EQ(menu().sub_state, 0);
  }
  bag(std::vector<int32_t>(30, kPotion));
  on_menu(MenuClass_CalcItemListSelectCount);
  const int32_t rh = menu().scroll_row_height, view = menu().scroll_height;
  ASSERT_GT(rh, 0);
  menu().item_cursor = 20;
  menu().scroll_pos = 0;
  item_step(0, kDown);
  EXPECT_EQ(menu().scroll_pos, rh * 12 - view) << "row 11 brought up to the bottom";
  menu().item_cursor = 2;
  item_step(0, kUp);
  EXPECT_EQ(menu().scroll_pos, 0) << "row 0 brought down to the top";
}

// A touch held on a cell: 29 steps do not start a drag, the 30th does; the
// slot under the finger at the release takes the dragged slot's id and
// gives it its own; a release outside the list, or on a cell past the
// list's length, leaves the bag as it was.
TEST_F(ItemFuncTest, DraggingUnderRealTouches) {
  const struct {
    const char* what;
    std::vector<int32_t> bag;
    float x, y;  // where the finger is let go
    std::vector<int32_t> after;
    int32_t length;
  } cases[] = {
      {"onto the empty cell 5",
       {kPotion, kSword, kKept, kPlain, kShield},
       cell_x(5),
       cell_y(5),
       {kPotion, kSword, kKept, 0, kShield, kPlain},
       6},
      {"onto cell 0", {kPotion, kSword, kKept, kPlain}, cell_x(0), cell_y(0), {kPlain, kSword, kKept, kPotion}, 4},
      {"outside the list", {kPotion, kSword, kKept, kPlain}, 300, 10, {kPotion, kSword, kKept, kPlain}, 4},
      {"onto cell 5 past the length 4",
       {kPotion, kSword, kKept, kPlain},
       cell_x(5),
       cell_y(5),
       {kPotion, kSword, kKept, kPlain, 0, 0},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bag(c.bag);
    enter_items();
    menu_touch(kTouchDown, cell_x(3), cell_y(3));
    int32_t held = 0;  // the hold's steps at the last step without a drag
    for (int n = 0; n < 40 && menu().sub_state == 0; ++n) {
      held = menu().hold_count;
      menu_step();
    }
    ASSERT_EQ(menu().sub_state, 1);
    EXPECT_EQ(held, 29) << "29 steps held: no drag; the 30th starts it";
    EXPECT_EQ(sound_requested(), 1);
    EXPECT_EQ(menu().item_drag_from, 3);
    EXPECT_EQ(menu().item_cursor, 3);
    menu_touch(kTouchMove, c.x, c.y);
    menu_step();
    EXPECT_EQ(menu().sub_state, 1) << "nothing while the finger is down";
    menu_touch(kTouchUp, c.x, c.y);
    menu_step();
    EXPECT_EQ(menu().sub_state, 0);
    EXPECT_EQ(slots(static_cast<int>(c.after.size())), c.after);
    EXPECT_EQ(menu().item_list_length, c.length);
  }
}

// Sort taps rotate through orders 0, 1, 2 and 0 from the visit's start, the
// cursor, drag origin, target slot and scroll put back to 0; the state
// after a sort turns into the shown state while the mode is still 3.
TEST_F(ItemFuncTest, TheSortOrders) {
  bag({kShield, kPotion, kSword});
  gc()->bag_sort_order = 2;
  enter_items();
  EXPECT_EQ(gc()->bag_sort_order, 0) << "each visit starts at order 0";
  menu().item_cursor = 2;
  menu().item_drag_from = 1;
  menu().target_slot = 1;
  menu().scroll_pos = 40;
  EXPECT_EQ(item_step(0, 0, kSortTab), 1);
  EXPECT_EQ(menu().sub_state, 12);
  EXPECT_EQ(slots(3), (std::vector<int32_t>{kPotion, kSword, kShield})) << "order 0: other kinds first";
  EXPECT_EQ(menu().item_sort_shown, 0);
  EXPECT_EQ(gc()->bag_sort_order, 1);
  EXPECT_EQ(menu().item_cursor, 0);
  EXPECT_EQ(menu().item_drag_from, 0);
  EXPECT_EQ(menu().target_slot, 0);
  EXPECT_EQ(menu().scroll_pos, 0);
  EXPECT_EQ(item_step(), 0);
  EXPECT_EQ(menu().sub_state, 2);
  const struct {
    int32_t shown;
    std::vector<int32_t> order;
  } rounds[] = {
      {1, {kSword, kShield, kPotion}},
      {2, {kShield, kPotion, kSword}},
      {0, {kPotion, kSword, kShield}},
  };
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.shown);
    menu().item_cursor = 1;
    EXPECT_EQ(item_step(0, 0, kSortTab), 1);
    EXPECT_EQ(menu().sub_state, 2);
    EXPECT_EQ(menu().item_sort_shown, r.shown);
    EXPECT_EQ(slots(3), r.order);
    EXPECT_EQ(menu().item_cursor, 0);
  }
  EXPECT_EQ(item_step(kRight), 0) << "a key of the closing set, without a sound";
  EXPECT_EQ(menu().sub_state, 0);

  // The step after a sort: tabs move, confirm on the sort tab sorts again,
  // cancel leaves the mode and keeps the state.
  menu().sub_state = 12;
  menu().item_tab = 0;
  EXPECT_EQ(item_step(0, kLeft), 1);
  EXPECT_EQ(menu().item_tab, 2);
  EXPECT_EQ(menu().sub_state, 2);
  menu().sub_state = 12;
  EXPECT_EQ(item_step(0, kRight), 1);
  EXPECT_EQ(menu().item_tab, 0);
  menu().sub_state = 12;
  menu().item_tab = 1;
  const int32_t order = gc()->bag_sort_order;
  EXPECT_EQ(item_step(kConfirm), 1);
  EXPECT_EQ(menu().item_sort_shown, order);
  EXPECT_EQ(menu().sub_state, 2);
  menu().sub_state = 12;
  menu().item_tab = 2;
  menu().item_cursor = 1;
  item_step(kConfirm);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(menu().item_cursor, 0);
  menu().sub_state = 12;
  EXPECT_EQ(item_step(kCancel), 1);
  EXPECT_EQ(menu().next_mode, kMenuMain);
  EXPECT_EQ(menu().sub_state, 12) << "no longer mode 3: the state stays";
}

// Use confirmed on items of each kind: the event items close the menu
// (kept or used up), equipment opens its detail window, a refused item
// sounds 3, a memory item opens the memory screen, a member item the
// target panel.
TEST_F(ItemFuncTest, UsingAnItem) {
  party({0, 1, 2});
  const struct {
    const char* what;
    int32_t id;
    uint64_t result;
    int32_t sound, state, count_after;
    int32_t event;  // the item event flag set, -1 none
  } cases[] = {
      {"an event item with 0x20, kept", kEventKept, 1, 1, 0, 1, 2},
      {"an event item with 0x20 and 0x10, used", kEventUsed, 1, 1, 0, 0, 4},
      {"equipment", kSword, 0, 1, 4, 1, -1},
      {"an item the rules refuse", kPlain, 0, 3, 0, 1, -1},
      {"a member item", kPotion, 0, 1, 5, 1, -1},
      {"a whole-party item", kWholeParty, 0, 1, 5, 1, -1},
      {"a memory item", kMemory, 0, 1, 6, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bag({kPlain, c.id});
    enter_items();
    for (uint32_t& f : gc()->field.flags_f1) f = 0;
    menu().item_cursor = 1;
    EXPECT_EQ(item_step(kConfirm), c.sound);
    EXPECT_EQ(last_result(), c.result);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(count(c.id), c.count_after);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(item_event_flag(n), n == c.event) << n;
    EXPECT_EQ(menu().item_target_all, c.id == kWholeParty ? 1 : 0);
    if (c.state == 5) {
      EXPECT_EQ(menu().target_slot, 0);
    }
    menu().sub_state = 0;
  }
}

// Equipment under the cursor sets soft buttons 12 and takes the detail key;
// the detail window ends on any key; other items ignore the detail key.
TEST_F(ItemFuncTest, EquipmentDetail) {
  bag({kPotion, kSword});
  enter_items();
  menu().item_cursor = 1;
  EXPECT_EQ(item_step(), 0);
  EXPECT_EQ(gc()->reserve_soft[0], 12);
  EXPECT_EQ(gc()->reserve_soft[1], 1);
  EXPECT_EQ(item_step(kDetail), 1);
  EXPECT_EQ(menu().sub_state, 4);
  EXPECT_EQ(item_step(), 0) << "state 4 waits";
  EXPECT_EQ(menu().sub_state, 4);
  EXPECT_EQ(item_step(kLeft), 1);
  EXPECT_EQ(menu().sub_state, 0);
  menu().item_cursor = 0;
  EXPECT_EQ(item_step(kDetail), 0);
  EXPECT_EQ(gc()->reserve_soft[0], 0);
  EXPECT_EQ(menu().sub_state, 0);
  menu().item_cursor = 1;
  menu().item_tab = 0;
  EXPECT_EQ(item_step(0, 0, 20001), 1) << "a tap on the cursor's cell confirms";
  EXPECT_EQ(menu().sub_state, 4);
}

// A released touch ends the sort's name (without a sound) and the detail
// window (with one); a touch still down does not.
TEST_F(ItemFuncTest, AReleasedTouchEndsTheShownStates) {
  bag({kSword});
  enter_items();
  for (const auto& [state, sound] : {std::pair{2, 0}, std::pair{4, 1}}) {
    SCOPED_TRACE(state);
    menu().sub_state = state;
    touch_event(kTouchDown, 600, 370);
    call(KelTouchPanel_Update, {panel_addr()});
    EXPECT_EQ(item_step(), 0);
    EXPECT_EQ(menu().sub_state, state) << "down";
    touch_event(kTouchUp, 600, 370);
    call(KelTouchPanel_Update, {panel_addr()});
    EXPECT_EQ(item_step(), sound);
    EXPECT_EQ(menu().sub_state, 0) << "released";
    call(KelTouchPanel_Update, {panel_addr()});
  }
}

// The tabs; discard through its dialog: yes takes one (a slot then empty
// shortens the list), no and 103 keep it, other answers wait; an item that
// may not be discarded is refused at the tab and at the answer.
TEST_F(ItemFuncTest, Discarding) {
  EXPECT_EQ(item_step(0, 0, kDiscardTab), 1);
  EXPECT_EQ(menu().item_tab, 2);
  const struct {
    const char* what;
    int32_t answer;
    int32_t in_slot;  // the slot's item when the answer comes
    int32_t state, sound, potions, length;
  } cases[] = {
      {"yes", 100, kPotion, 0, 0, 0, 2},
      {"no", 101, kPotion, 0, 0, 1, 4},
      {"103", 103, kPotion, 0, 0, 1, 4},
      {"still open", 102, kPotion, 3, 0, 1, 4},
      {"yes on a kept item", 100, kKept, 0, 3, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bag({kSword, 0, 0, kPotion});
    enter_items();
    menu().item_tab = 2;
    menu().item_cursor = 3;
    EXPECT_EQ(item_step(kConfirm), 1);
    ASSERT_EQ(menu().sub_state, 3);
    EXPECT_NE(gc()->dialog_open, 0);
    answer(c.answer);
    bag_slot(3) = c.in_slot;
    gc()->item_count[0][kKept] = 1;
    EXPECT_EQ(item_step(), c.sound);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(count(kPotion), c.potions);
    EXPECT_EQ(menu().item_list_length, c.length);
  }
  bag({kKept});
  enter_items();
  menu().item_tab = 2;
  item_step(kConfirm);
  EXPECT_EQ(menu().sub_state, 0) << "refused at the tab";
  EXPECT_EQ(gc()->dialog_open, 0);
  EXPECT_EQ(item_step(0, 0, kUseTab), 1);
  EXPECT_EQ(menu().item_tab, 0);
  EXPECT_EQ(item_step(kCancel), 1);
  EXPECT_EQ(menu().next_mode, kMenuMain);
}

// A slot id past the item table is an empty slot: not used, not discarded,
// no detail, not a cell that ends a drag on it with an item of its own.
TEST_F(ItemFuncTest, SlotIdPastTheItemTable) {
  bag({kSword, 700});
  enter_items();
  menu().item_cursor = 1;
  EXPECT_EQ(item_step(kConfirm), 3) << "use";
  EXPECT_EQ(menu().sub_state, 0);
  menu().item_tab = 2;
  EXPECT_EQ(item_step(kConfirm), 3) << "discard";
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(gc()->dialog_open, 0);
  EXPECT_EQ(item_step(kDetail), 0) << "detail";
  EXPECT_EQ(gc()->reserve_soft[0], 0);
  EXPECT_EQ(menu().sub_state, 0);
}

// The target panel under real taps: the first tap on a member's row marks
// it, a second uses the item; a tap on an empty slot's row does nothing;
// the keys move the target, and a whole-party item's keys do nothing.
TEST_F(ItemFuncTest, TheTargetPanel) {
  std::vector<gamedata::LayoutEntry> entries = item_layout();
  entries[144] = layout_entry(144, {0, 0, 640, 420});  // the list at (144, 2), rows 50 high
  use_layout(entries);
  party({0, -1, 2});
  stats(2, {10, 100, 0, 50});
  bag({kPotion}, 3);
  enter_items();
  EXPECT_EQ(item_step(kConfirm), 1);
  ASSERT_EQ(menu().sub_state, 5);
  const uint64_t rows = call(MenuWidget_GetItem, {menu().target_list, 0});
  ASSERT_NE(rows, 0u);
  const auto row = [&](int k) { return guest_read<uint64_t>(ui::item_list(rows)->items + 8ull * k); };
  const auto tap = [&](int k) { tap_target_row(k, [&] { item_step(); }); };
  tap(1);
  EXPECT_EQ(guest_read<uint64_t>(rows + 224), row(0)) << "an empty slot's row: nothing";
  tap(2);
  EXPECT_EQ(guest_read<uint64_t>(rows + 224), row(2)) << "the first tap marks";
  EXPECT_EQ(member(2).hp, 10);
  tap(2);
  EXPECT_EQ(member(2).hp, 40) << "the second uses";
  EXPECT_EQ(count(kPotion), 2);
  EXPECT_EQ(menu().target_slot, 2);
  EXPECT_EQ(menu().sub_state, 5);
  EXPECT_EQ(item_step(0, kUp), 1);
  EXPECT_EQ(menu().target_slot, 0);
  EXPECT_EQ(item_step(0, kUp), 1) << "from slot 0 round to the last member";
  EXPECT_EQ(menu().target_slot, 2);
  EXPECT_EQ(item_step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, 0);

  bag({kWholeParty});
  enter_items();
  item_step(kConfirm);
  ASSERT_EQ(menu().sub_state, 5);
  ASSERT_EQ(menu().item_target_all, 1);
  for (const uint32_t k : {kUp, kDown}) {
    EXPECT_EQ(item_step(0, k), 0);
    EXPECT_EQ(menu().target_slot, 0);
  }
}

// The last piece used: the panel stays six more steps, then the list.
TEST_F(ItemFuncTest, TheLastPiece) {
  party({0, 1});
  stats(1, {10, 100, 0, 50});
  bag({kPotion});
  enter_items();
  item_step(kConfirm);
  ASSERT_EQ(menu().sub_state, 5);
  EXPECT_EQ(item_step(kConfirm, kDown), 2) << "used on slot 1";
  EXPECT_EQ(member(1).hp, 40);
  EXPECT_EQ(count(kPotion), 0);
  EXPECT_EQ(menu().sub_state, 10);
  EXPECT_EQ(menu().item_wait, 6);
  for (int n = 0; n < 5; ++n) {
    item_step(kConfirm);
    EXPECT_EQ(menu().sub_state, 10) << n;
  }
  item_step();
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(menu().item_target_all, 0);
}

}  // namespace
