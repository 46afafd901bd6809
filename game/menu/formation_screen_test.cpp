// The formation screen's step on the menus' fixture: the member list's
// reports (taps and flicks, set on container 0 as its list sets them), the
// keys and the back button; swaps through the field's party.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/menu/formation_screen.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "game/menu/menu_modes.guest.h"

namespace {

// Checks the formation step mostly through one table: each case sets the menu's choice state,
// feeds in one report, key or touch, runs a single step and compares the sound, the choice state,
// the slots, the rows and the pictures. The other two tests cover the marks on the list rows and a
// swap made by real touches through the whole menu. Reports in the table are written straight into
// the container's result fields, so the list's own touch handling takes part only in the last
// test.
constexpr uint32_t kBackRow = 0x40040, kFrontRow = 0x10010;
// Marks a flick in the table's result column; the loop replaces it with the list's own
// drag_decide_value.
constexpr int32_t kFlick = -100;

class FormationScreenTest : public MainMenuTest {
 protected:
  // Slots 0-2 hold members 0-2 (rows 0, 1, 0), slot 3 member 5 (row 1);
  // the rest are empty. Picture indexes 10 + slot.
  void start(int32_t sub, int32_t first, int32_t cursor) {
    // Member 5 sits in slot 3, so there a slot number mistaken for a member number shows up.
    party({0, 1, 2, 5});
    member(0).battle_mark = 0;
    member(1).battle_mark = 1;
    member(2).battle_mark = 0;
    member(5).battle_mark = 1;
    open_active(kMenuFormation);
    // These fields are set after the mode has opened, so that whatever opening leaves in them does
    // not reach the step.
    for (int s = 0; s < 8; ++s) menu().member_anm_index[s] = 10 + s;
    menu().sub_state = sub;
    menu().first_choice = first;
    menu().cursor_index = cursor;
  }
  void report(int32_t value, int32_t index = 0) {
    MenuWidget* w = ui::widget(menu().party_lists);
    // Kind 1 is the one the step hands to its row handling; with another kind it goes on to the
    // keys.
    w->result_kind = 1;
    w->result_value = value;
    w->result_index = index;
  }
  void travel(float dx, float dy) {
    MenuItem* l = ui::item(party_list(0));
    // The flick is measured between these two points: travel(-30, 10) runs from (100, 100) to (70,
    // 110).
    l->start_point = {100, 100};
    l->cur_point = {100 + dx, 100 + dy};
  }
  std::array<int32_t, 8> slots() {
    std::array<int32_t, 8> out{};
    // An empty slot reads as -1.
    for (int k = 0; k < 8; ++k) out[k] = gc()->party_ids[0][k];
    return out;
  }
  std::array<int32_t, 4> member_rows() {
    // Listed by member and not by slot, so a swap that keeps the rows leaves this array unchanged.
    return {member(0).battle_mark, member(1).battle_mark, member(2).battle_mark, member(5).battle_mark};
  }
};

TEST_F(FormationScreenTest, TheStep) {
  struct Case {
    const char* what;
    int32_t sub, first, cursor;
    int32_t result;  // a row tapped, kFlick for a flick, -1 none
    // The slot under the flick, passed on as result_index; it has no effect without kFlick.
    int32_t flicked;
    float dx, dy;
    // Cancel and the row keys belong in trigger, up and down in repeat, because the step asks for
    // them through KeyTrigger and KeyRepeat.
    uint32_t trigger, repeat;
    // Widget ids: a press of 20005 is row 5, a release of 390 the back button.
    int32_t press, release;
    // After the step.
    int32_t sound, sub_after, first_after, cursor_after, next_mode;
    std::array<int32_t, 8> slots;
    std::array<int32_t, 4> rows;      // of members 0, 1, 2, 5
    // Only a swap that involves slot 0 or 4 shows here: slots 4 and 0 turn 10, 14 into 14, 10,
    // while slots 1 and 2 leave the pair as it was.
    std::array<int32_t, 2> pictures;  // indexes of slots 0 and 4
  };
  const std::array<int32_t, 8> kept = {0, 1, 2, 5, -1, -1, -1, -1};
  const std::array<int32_t, 4> rows = {0, 1, 0, 1};
  const std::array<int32_t, 2> pictures = {10, 14};
  // In the case of the empty slot, first is 4 and row 0 is tapped: member 0 moves to slot 4 with
  // its row 0, and slot 0 is left at -1, since the party is not closed up. A next_mode of 7 means
  // that the screen stays, 0 that the main menu was asked for.
  const Case cases[] = {
      {"a first tap chooses", 0, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 7, kept, rows, pictures},
      {"slot 2 twice switches its row", 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 2, 7, kept, {0, 1, 1, 1}, pictures},
      {"slot 1 twice switches back", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 1, 7, kept, {0, 0, 0, 1}, pictures},
      {"an empty slot then an occupied one", 1,    4,       6, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0, 7,
       {-1, 1, 2, 5, 0, -1, -1, -1},         rows, {14, 10}},
      {"two members swap, keeping their rows", 1,    1,       0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 2, 7,
       {0, 2, 1, 5, -1, -1, -1, -1},           rows, pictures},
      {"two empty slots are refused", 1, 4, 0, 6, 0, 0, 0, 0, 0, 0, 0, 3, 1, 4, 6, 7, kept, rows, pictures},
      {"a flick left on row 1", 0, -1, 0, kFlick, 1, -30, 10, 0, 0, 0, 0, 1, 0, -1, 0, 7, kept, {0, 0, 0, 1}, pictures},
      {"a flick left on row 0", 0, -1, 0, kFlick, 0, -30, 10, 0, 0, 0, 0, 0, 0, -1, 0, 7, kept, rows, pictures},
      {"a flick right on row 0", 1, 3, 0, kFlick, 2, 30, -10, 0, 0, 0, 0, 1, 1, 3, 0, 7, kept, {0, 1, 1, 1}, pictures},
      {"a steep flick", 0, -1, 0, kFlick, 1, -30, 30, 0, 0, 0, 0, 0, 0, -1, 0, 7, kept, rows, pictures},
      {"a short flick", 0, -1, 0, kFlick, 1, -24, 0, 0, 0, 0, 0, 0, 0, -1, 0, 7, kept, rows, pictures},
      {"a flick on an empty slot", 0, -1, 0, kFlick, 5, 30, 0, 0, 0, 0, 0, 0, 0, -1, 0, 7, kept, rows, pictures},
      {"a report outside the slots", 0, -1, 3, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 3, 7, kept, rows, pictures},
      {"up from 0 to 7", 0, -1, 0, -1, 0, 0, 0, 0, kUp, 0, 0, 1, 0, -1, 7, 7, kept, rows, pictures},
      {"down from 7 to 0", 1, 2, 7, -1, 0, 0, 0, 0, kDown, 0, 0, 1, 1, 2, 0, 7, kept, rows, pictures},
      {"the back row key", 0, -1, 0, -1, 0, 0, 0, kBackRow, 0, 0, 0, 1, 0, -1, 0, 7, kept, {1, 1, 0, 1}, pictures},
      {"the front row key", 0, -1, 3, -1, 0, 0, 0, kFrontRow, 0, 0, 0, 1, 0, -1, 3, 7, kept, {0, 1, 0, 0}, pictures},
      {"the back row key on row 1", 0, -1, 1, -1, 0, 0, 0, kBackRow, 0, 0, 0, 0, 0, -1, 1, 7, kept, rows, pictures},
      {"row keys dead while choosing the second",
       1,
       2,
       0,
       -1,
       0,
       0,
       0,
       kBackRow,
       0,
       0,
       0,
       0,
       1,
       2,
       0,
       7,
       kept,
       rows,
       pictures},
      {"a row key on an empty slot", 0, -1, 5, -1, 0, 0, 0, kBackRow, 0, 0, 0, 0, 0, -1, 5, 7, kept, rows, pictures},
      {"cancel the second choice", 1, 2, 0, -1, 0, 0, 0, kCancel, 0, 0, 0, 1, 0, -1, 0, 7, kept, rows, pictures},
      {"cancel returns to the main menu",
       0,
       -1,
       0,
       -1,
       0,
       0,
       0,
       kCancel,
       0,
       0,
       0,
       1,
       0,
       -1,
       0,
       0,
       kept,
       rows,
       pictures},
      {"back released", 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 390, 1, 0, -1, 0, 0, kept, rows, pictures},
      {"a press moves the cursor", 0, -1, 0, -1, 0, 0, 0, 0, 0, 20005, 0, 0, 0, -1, 5, 7, kept, rows, pictures},
      {"a press past the slots", 0, -1, 0, -1, 0, 0, 0, 0, 0, 20008, 0, 0, 0, -1, 0, 7, kept, rows, pictures},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each case and closed by MenuEnd below, so the members, rows and choice of
    // one case do not carry over.
    start(c.sub, c.first, c.cursor);
    if (c.result == kFlick) {
      // Read from the open list, so this has to follow start.
      report(ui::item_list(party_list(0))->drag_decide_value, c.flicked);
      travel(c.dx, c.dy);
    } else if (c.result >= 0) {
      // Row 0 is a valid tap, hence the comparison with 0 included; -1 leaves the container
      // without a report.
      report(c.result);
    }
    EXPECT_EQ(direct(MenuClass_FormationFunc, c.trigger, c.repeat, c.press, c.release), c.sound);
    EXPECT_EQ(menu().sub_state, c.sub_after);
    EXPECT_EQ(menu().first_choice, c.first_after);
    EXPECT_EQ(menu().cursor_index, c.cursor_after);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(slots(), c.slots);
    EXPECT_EQ(member_rows(), c.rows);
    EXPECT_EQ((std::array<int32_t, 2>{menu().member_anm_index[0], menu().member_anm_index[4]}), c.pictures);
    const bool swapped = c.slots != kept;
    // The step reserves 0, 1 at its start and a swap reserves 0, 0 over it, so the second value
    // tells whether the swap branch ran.
    EXPECT_EQ(gc()->reserve_soft[1], swapped ? 0 : 1) << "the soft buttons before a swap";
    on_menu(MenuClass_MenuEnd);
  }
}

// Every step marks the member rows: the highlight follows the row's active
// byte, the first-choice mark the slot chosen first while the second is
// chosen. Another sub-state does nothing at all.
TEST_F(FormationScreenTest, TheRowMarks) {
  for (const int32_t sub : {0, 1}) {
    SCOPED_TRACE(sub);
    // first_choice is 2 in both passes, so sub-state 0 shows that a leftover first choice is not
    // marked.
    start(sub, 2, 0);
    const uint64_t list = party_list(0);
    // Slot 5 is empty, and its row is highlighted all the same: the mark copies the active byte
    // without looking for a member.
    ui::item(list_row(list, 5))->active = 1;
    direct(MenuClass_FormationFunc);
    for (int k = 0; k < 8; ++k) {
      const JobsMenuMemberInfoItem* r = guest_ptr<JobsMenuMemberInfoItem>(list_row(list, k));
      EXPECT_EQ(r->show_hand, k == 5 ? 1 : 0) << k;
      EXPECT_EQ(r->show_blink_hand, sub == 1 && k == 2 ? 1 : 0) << k;
    }
    on_menu(MenuClass_MenuEnd);
  }
  start(2, 2, 0);
  // The step would reserve 0 and 1, so a 7 that survives shows that it returned before reaching
  // ReserveSoft.
  gc()->reserve_soft[0] = gc()->reserve_soft[1] = 7;
  EXPECT_EQ(direct(MenuClass_FormationFunc, kCancel), 0);
  EXPECT_EQ(menu().next_mode, kMenuFormation);
  EXPECT_EQ(gc()->reserve_soft[0], 7);
  EXPECT_EQ(guest_ptr<JobsMenuMemberInfoItem>(list_row(party_list(0), 2))->show_blink_hand, 0);
}

// A swap through the mode machine: taps on two rows of the member list (as
// the list reports them) swap the members, and the next frame draws each
// row with its own member.
TEST_F(FormationScreenTest, ASwapByTapsFollowsInTheRows) {
  start(0, -1, 0);
  const uint64_t list = party_list(0);
  const auto tap_row = [&](int k) {
    const MenuItem* r = ui::item(list_row(list, k));
    const MenuItem* l = ui::item(list);
    // A row's position is relative to its list, so the two are added; the tap lands 20 inside the
    // row's left edge and halfway down.
    const float x = l->x + r->x + 20, y = l->y + r->y + r->h / 2;
    menu_touch(kTouchDown, x, y);
    menu_touch(kTouchUp);
  };
  tap_row(0);
  EXPECT_EQ(menu().sub_state, 1);
  EXPECT_EQ(menu().first_choice, 0);
  tap_row(1);
  EXPECT_EQ(sound_requested(), 1);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(slots()[0], 1);
  EXPECT_EQ(slots()[1], 0);
  // The taps have changed the party; the rows' member pointers are compared only after one more
  // frame.
  menu_frame();
  // Asked for again after the frame, so the checks do not depend on the list address from before
  // it.
  const uint64_t rows_list = party_list(0);
  EXPECT_EQ(guest_ptr<JobsMenuMemberInfoItem>(list_row(rows_list, 0))->member, guest_addr(&member(1)));
  EXPECT_EQ(guest_ptr<JobsMenuMemberInfoItem>(list_row(rows_list, 1))->member, guest_addr(&member(0)));
}

}  // namespace
