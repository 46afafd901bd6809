// The member screens' member machinery: the slide machine under real
// touches, member changes by keys, swipes, icon taps and arrow taps, the
// icon strip and the arrows as drawn, and the hook points.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/menu/member_select_fixture.h"
#include "game/menu/menu_widgets.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/aarch64_reference.h"

#ifndef TRX_MEMBER_TOUCH_REF
// The reference handed to Aarch64Reference by the touch arithmetic comparison at the end of this
// file. The build may define it beforehand; otherwise it is null.
#define TRX_MEMBER_TOUCH_REF nullptr
#endif

namespace {

// One touch event (-1: none) and the slide state and offset after the step.
struct SlideStep {
  // kNone steps the machine without a new event, so a touch that is already down stays down.
  int32_t action;
  float x, y;
  // The states the cases pass through: 0 idle, 1 touched but undecided, 2 dragged sideways, 3
  // sliding out, 4 the step of the change, 5 coming back in, 6 a vertical move that is ignored
  // until the release.
  int32_t state, offset;
};
// A whole gesture, replayed step by step from the idle state. State and offset are compared after
// each step, the direction once at the end.
struct SlideCase {
  const char* name;
  std::vector<SlideStep> steps;
  // 1 for a slide to the right, -1 to the left. 0 means no slide-out began, since the loop clears
  // the field before each case.
  int32_t dir;  // after the last step
};

// Negative, so the fixture's helpers send no event but still update the panel and run the step.
constexpr int32_t kNone = -1;

// The step that sees the move just decides the direction; the offset follows from the next step
// on, or in the release step itself. A release beyond 80 units slides out by 160 a step: 81, 241,
// 401, 561, 721. Having reached 640 or more, the next step is state 4 with the offset set to 640,
// then the other side at -640 and back by 160 a step to 0. The left drag mirrors this. A direction
// needs 8 whole units on an axis, and a tie counts as horizontal.
TEST_F(MemberSelectTest, SlideMachineFollowsTouchZero) {
  const std::vector<SlideCase> cases = {
      {"drag of 81 to the right slides out, changes at 4 and comes back in",
       {{kTouchDown, 100, 100, 1, 0},
        {kTouchMove, 181, 100, 2, 0},
        {kNone, 0, 0, 2, 81},
        {kTouchUp, 0, 0, 3, 81},
        {kNone, 0, 0, 3, 241},
        {kNone, 0, 0, 3, 401},
        {kNone, 0, 0, 3, 561},
        {kNone, 0, 0, 3, 721},
        {kNone, 0, 0, 4, 640},
        {kNone, 0, 0, 5, -640},
        {kNone, 0, 0, 5, -480},
        {kNone, 0, 0, 5, -320},
        {kNone, 0, 0, 5, -160},
        {kNone, 0, 0, 0, 0}},
       1},
      {"drag of 81 to the left, released at once",
       {{kTouchDown, 300, 100, 1, 0},
        {kTouchMove, 219, 100, 2, 0},
        {kTouchUp, 0, 0, 3, -81},
        {kNone, 0, 0, 3, -241},
        {kNone, 0, 0, 3, -401},
        {kNone, 0, 0, 3, -561},
        {kNone, 0, 0, 3, -721},
        {kNone, 0, 0, 4, -640},
        {kNone, 0, 0, 5, 640},
        {kNone, 0, 0, 5, 480},
        {kNone, 0, 0, 5, 320},
        {kNone, 0, 0, 5, 160},
        {kNone, 0, 0, 0, 0}},
       -1},
      {"drag of 80 snaps back in the release step",
       {{kTouchDown, 100, 100, 1, 0}, {kTouchMove, 180, 100, 2, 0}, {kNone, 0, 0, 2, 80}, {kTouchUp, 0, 0, 0, 0}},
       0},
      {"80.9 truncates to 80 and snaps back",
       {{kTouchDown, 100, 100, 1, 0}, {kTouchMove, 180.9f, 100, 2, 0}, {kTouchUp, 0, 0, 0, 0}},
       0},
      {"exactly 640 out ends the slide-out at once",
       {{kTouchDown, 0, 100, 1, 0}, {kTouchMove, 640, 100, 2, 0}, {kTouchUp, 0, 0, 3, 640}, {kNone, 0, 0, 4, 640}},
       1},
      {"8 right and 8 down is horizontal",
       {{kTouchDown, 100, 100, 1, 0}, {kTouchMove, 108, 108, 2, 0}, {kNone, 0, 0, 2, 8}},
       0},
      {"7 and 7 is undecided, then vertical, idle after the release",
       {{kTouchDown, 100, 100, 1, 0},
        {kTouchMove, 107, 107, 1, 0},
        {kTouchMove, 107.9f, 107.9f, 1, 0},
        {kTouchMove, 109, 120, 6, 0},
        {kTouchMove, 400, 120, 6, 0},
        {kTouchUp, 0, 0, 0, 0}},
       0},
      {"up 9 is vertical", {{kTouchDown, 100, 100, 1, 0}, {kTouchMove, 100, 91, 6, 0}, {kTouchUp, 0, 0, 0, 0}}, 0},
      {"a release before a decision ends the touch",
       {{kTouchDown, 100, 100, 1, 0}, {kTouchUp, 0, 0, 0, 0}, {kNone, 0, 0, 0, 0}},
       0},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The "8 right and 8 down" case ends in state 2 with the touch still down, so state, offset
    // and direction are cleared rather than carried into the next case.
    menu().slide_state = menu().slide_offset = menu().slide_dir = 0;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const SlideStep& s = c.steps[k];
      slide(s.action, s.x, s.y);
      EXPECT_EQ(menu().slide_state, s.state) << "step " << k;
      EXPECT_EQ(menu().slide_offset, s.offset) << "step " << k;
    }
    EXPECT_EQ(menu().slide_dir, c.dir);
  }
}

// The known states are 0 to 6, so 7 and -1 lie just outside on both sides. Neither a touch nor a
// drag of 190 may move such a state back into the machine.
TEST_F(MemberSelectTest, SlideStateOutsideTheTableDoesNothing) {
  for (int32_t state : {7, -1}) {
    menu().slide_state = state;
    // A value other than 0, so that a step that cleared the offset would be noticed.
    menu().slide_offset = 33;
    slide(kTouchDown, 10, 10);
    slide(kTouchMove, 200, 10);
    EXPECT_EQ(menu().slide_state, state);
    EXPECT_EQ(menu().slide_offset, 33);
    // Ends the touch, so that the second state also begins with a fresh press.
    slide(kTouchUp);
  }
}

// A hook that returns 1 at the entry site takes the place of the whole step. The same hook stays
// installed in both halves and just the switch changes, which shows that the switch alone decides
// whether it is consulted.
TEST_F(MemberSelectTest, SlideEntryHookReplacesTheStep) {
  // Answers 1 for the entry of the slide step and 0 for other sites, so that nothing else is
  // replaced.
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) { return site == 0x403140 ? 1 : 0; });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  slide(kTouchDown, 10, 10);
  EXPECT_EQ(menu().slide_state, 0) << "skipped while the hooks are on";
  guest_hook_switch_set(kHookSwitchEnhance, false);
  // No new event is sent here. The touch from the skipped step is still held, and the idle state
  // starts from a held touch, so the machine reaches state 1 one step late.
  slide(kNone);
  EXPECT_EQ(menu().slide_state, 1) << "run while they are off";
  // Takes this test's hook out again; turning the switch off leaves it installed.
  guest_hook_install(GuestHook::kEnhLayout, nullptr);
}

// A swipe runs through SelectMember as a whole. The member must change in the one step that
// reaches state 4, when the old page is fully out, and at no step before or after it.
TEST_F(MemberSelectTest, SwipeChangesTheMemberInTheStepOfStateFour) {
  struct Case {
    const char* name;
    int32_t from, dx, to;
  };
  const std::vector<Case> cases = {
      {"right: the previous slot", 2, 90, 1},
      {"left: the next slot", 2, -90, 3},
      {"right from slot 0 wraps to 3", 0, 120, 3},
      {"left past the empty slots wraps to 0", 3, -85, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu().current_member = c.from;
    menu().slide_state = 0;
    // Gives the target a maximum HP of its own, for example 501 for slot 1, so that stats left
    // from another member can't pass for the right ones.
    gc()->members[c.to].max_hp = 500 + c.to;
    // 1234 and 777 below are marks: a widget set or a stat that was not rewritten keeps them and
    // fails the comparison.
    for (MenuWidgetEntry& e : menu().widget) e = {1234, 0, 0, 0, 0, 0};
    for (auto& row : menu().compare_values)
      for (int32_t& v : row) v = 777;
    select(kTouchDown, 300, 100);
    select(kTouchMove, 300.0f + static_cast<float>(c.dx), 100);
    select(kTouchUp);
    int steps = 0;
    // A drag of 90 gives 90 at the release, then 250, 410, 570, 730 and state 4, which is five
    // steps. The limit of 10 ends the loop if the state is not reached.
    while (menu().slide_state != 4 && steps < 10) {
      // Checked before each step of the slide-out, so a change or a sound that comes too early is
      // caught.
      EXPECT_EQ(menu().current_member, c.from);
      EXPECT_EQ(sound(), 0);
      select();
      ++steps;
    }
    // Stops here if the loop ran out, because the checks below describe the step of state 4.
    ASSERT_EQ(menu().slide_state, 4);
    EXPECT_EQ(menu().current_member, c.to);
    EXPECT_EQ(sound(), 1);
    EXPECT_EQ(menu().widget[0].id, 400) << "the status set rebuilt";
    // Both rows must hold the new member's values. With the "before" row equal to the current one,
    // a change of member shows no difference in stats. Value 7 is the displayed attack, not the
    // one stored in the record.
    const std::vector<int32_t> want = shown(c.to);
    for (int k = 0; k < 13; ++k) {
      EXPECT_EQ(menu().compare_values[1][k], want[k]) << k;
      EXPECT_EQ(menu().compare_values[0][k], want[k]) << k;
    }
    // The way back takes exactly five steps: -640, -480, -320, -160 and 0, the last of them idle.
    for (int n = 0; n < 5; ++n) select();
    EXPECT_EQ(menu().slide_state, 0);
    EXPECT_EQ(menu().current_member, c.to) << "no second change";
  }
}

// Members change through the repeating keys, not the trigger. The search walks the slots in the
// key's direction, wraps at the ends and passes over the empty ones, reserve slots included.
TEST_F(MemberSelectTest, KeysChangeTheMember) {
  struct Case {
    const char* name;
    std::vector<int32_t> party;
    int32_t from;
    uint32_t repeat;
    int32_t to;
  };
  // `from` and `to` are slots, not member ids. With {0, -1, -1, 3} the next slot after 0 is 3,
  // because slots 1 and 2 are empty. In the last case the search finds nobody but the member it
  // started from, so nothing changes and no sound is asked for.
  const std::vector<Case> cases = {
      {"previous", {0, 1, 2, 3}, 2, kPrevious, 1},
      {"previous wraps", {0, 1, 2, 3}, 0, kPrevious, 3},
      {"next skips empty slots", {0, -1, -1, 3}, 0, kNext, 3},
      {"next wraps", {0, 1, 2, 3}, 3, kNext, 0},
      {"next over a reserve slot", {0, 1, 2, 3, -1, -1, 6}, 3, kNext, 6},
      {"previous wins over next", {0, 1, 2, 3}, 1, kPrevious | kNext, 0},
      {"alone: no change", {-1, -1, 2}, 2, kNext, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    party(c.party);
    menu().current_member = c.from;
    // The result reports a confirmation, so it stays false even when the member changes.
    EXPECT_FALSE(select(kNone, 0, 0, 0, c.repeat));
    EXPECT_EQ(menu().current_member, c.to);
    EXPECT_EQ(sound(), c.to != c.from ? 1 : 0);
  }
  // The last case left a single member, with whom no change could happen anyway. The full party
  // makes enable 0 the one reason why the slot stays.
  party({0, 1, 2, 3});
  menu().current_member = 1;
  EXPECT_FALSE(select(kNone, 0, 0, 0, kNext, 0));
  EXPECT_EQ(menu().current_member, 1) << "enable 0: no change";
  EXPECT_EQ(sound(), 0);
}

// The drag of 200 to the right would put the machine in state 2 if there were a second member.
// With one occupied slot the state has to stay 0.
TEST_F(MemberSelectTest, SingleMemberRunsNoSlide) {
  party({-1, 5});
  menu().current_member = 1;
  select(kTouchDown, 100, 100);
  select(kTouchMove, 300, 100);
  EXPECT_EQ(menu().slide_state, 0);
  select(kTouchUp);
}

// Confirm is tested before cancel, whether cancel comes from the key or from the back button. A
// confirmation returns true and leaves sound and mode alone; a cancel returns false, asks for
// sound 1 and sets the next mode to 0.
TEST_F(MemberSelectTest, ConfirmAndCancel) {
  struct Case {
    const char* name;
    uint32_t trigger;
    int32_t release;
    bool result;
    int32_t sound, next_mode;
  };
  // 390 is the id of the back button. The third case uses 0x20 alone, since one bit of the confirm
  // mask is enough.
  const std::vector<Case> cases = {
      {"confirm", kConfirm, 0, true, 0, -1},
      {"confirm with cancel in one step", kConfirm | kCancel, 0, true, 0, -1},
      {"confirm with back released", 0x20, 390, true, 0, -1},
      {"cancel", kCancel, 0, false, 1, 0},
      {"back released", 0, 390, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -1 is not a mode a cancel would set, so a request for mode 0 can be told from none.
    menu().next_mode = -1;
    menu().current_member = 1;
    menu().release_id = c.release;
    // The next key is held in each case. From slot 1 it would lead to slot 2, so a slot that stays
    // 1 shows that confirm and cancel end the step before the member keys are looked at.
    EXPECT_EQ(select(kNone, 0, 0, c.trigger, kNext), c.result);
    EXPECT_EQ(sound(), c.sound);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(menu().current_member, 1) << "no member change in that step";
  }
}

// The hook on the cancel path finds the menu in x19 and may write the next sub state itself.
TEST_F(MemberSelectTest, CancelHookSeesTheMenuAndMayChooseTheSubState) {
  hook_action() = [](GuestContext* c, uint64_t site) {
    if (site == 0x402c58) guest_ptr<MenuClass>(c->x[19])->next_sub_state = 5;
  };
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  // Neither the hook's 5 nor a likely default, so the value found at the end must come from the
  // hook.
  menu().next_sub_state = -1;
  select(kNone, 0, 0, kCancel);
  // Cleared before the checks, so that a failed assertion can't leave the action behind.
  hook_action() = nullptr;
  ASSERT_FALSE(hooks().empty());
  bool seen = false;
  for (const MenuHookSeen& s : hooks())
    if (s.site == 0x402c58) {
      seen = true;
      EXPECT_EQ(s.x[19], menu_addr());
    }
  EXPECT_TRUE(seen);
  // The 5 survives the rest of the step: the cancel code does not write the sub state after the
  // hook has run, while it still requests mode 0.
  EXPECT_EQ(menu().next_sub_state, 5);
  EXPECT_EQ(menu().next_mode, 0);
}

// Icons with the active party of 4: slot i at x = 464 + 44 i, 24 high.
TEST_F(MemberSelectTest, IconTapChoosesItsSlot) {
  struct Case {
    const char* name;
    float x, y, dx, dy;
    int32_t to, sound;
  };
  // The slot is (x - 464) / 44: 560 gives slot 2, 596 is the first unit of slot 3, and 463 lies
  // before the strip. A move of (3, 3.9) is about 4.92 long and still a tap, while (3, 4) is
  // exactly 5 and is not. Neither reaches the 8 units that start a slide.
  const std::vector<Case> cases = {
      {"tap on slot 2", 560, 10, 0, 0, 2, 1},           {"a move of 4.9 is still a tap", 500, 12, 3, 3.9f, 0, 1},
      {"a move of 5.0 is a drag", 560, 10, 3, 4, 1, 0}, {"tap on the current icon", 510, 10, 0, 0, 1, 0},
      {"left edge of slot 3", 596, 0, 0, 0, 3, 1},      {"below the strip", 560, 24.5f, 0, 0, 1, 0},
      {"left of the strip", 463, 10, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu().current_member = 1;
    menu().slide_state = 0;
    for (MenuWidgetEntry& e : menu().widget) e = {1234, 0, 0, 0, 0, 0};
    int32_t got_sound = 0;
    tap(
        [&](int32_t a, float x, float y) {
          // Each call of `select` clears the sound request first, so the sound is picked up in the
          // step of the release, where the tap takes effect.
          select(a, x, y);
          if (a == kTouchUp) got_sound = sound();
        },
        c.x, c.y, c.dx, c.dy);
    EXPECT_EQ(menu().current_member, c.to);
    EXPECT_EQ(got_sound, c.sound);
    EXPECT_EQ(menu().widget[0].id, c.sound != 0 ? 400 : 1234) << "rebuilt only on a change";
  }
}

// Active party 4 and a member in reserve slot 6: seven windows from x 332,
// slots 4 and 5 empty and without touch rectangles.
TEST_F(MemberSelectTest, ReserveMemberWidensTheStrip) {
  // The strip is right-aligned at 640 and reaches to the last occupied reserve slot: 640 - 7 * 44
  // = 332.
  party({0, 1, 2, 3, -1, -1, 6});
  struct Case {
    float x;
    int32_t slot;
  };
  // With windows from 332 on, 470 falls in slot 3 (464 to 508). 520 and 560 fall in the empty
  // slots 4 and 5, and 600 in slot 6. The result is the slot number, so the gap doesn't shift it
  // although just five rectangles exist.
  const std::vector<Case> cases = {{340, 0}, {470, 3}, {520, -1}, {560, -1}, {600, 6}, {639, 6}, {331, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // -2 is not a result of the call (no hit is -1), so it would show that the call did not run.
    int32_t got = -2;
    tap(
        [&](int32_t a, float x, float y) {
          touch_event(a, x, y);
          call(KelTouchPanel_Update, {panel_addr()});
          got = static_cast<int32_t>(on_menu(MenuClass_CalcPlayerIconTapIndex));
        },
        c.x, 10);
    EXPECT_EQ(got, c.slot);
    EXPECT_EQ(panel().rect_count, 5) << "the occupied slots only";
  }
  // Not released in this step: no tap, the rectangles untouched.
  panel().rect_count = 9;
  touch_event(kTouchDown, 600, 10);
  // The press alone must neither report a slot nor build rectangles. The count of 9 set before it
  // would be overwritten if it did.
  call(KelTouchPanel_Update, {panel_addr()});
  EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_CalcPlayerIconTapIndex)), -1);
  EXPECT_EQ(panel().rect_count, 9);
  touch_event(kTouchUp);
}

// The hook runs once per rectangle, with its x in s0, and may move it before the hit test.
TEST_F(MemberSelectTest, IconRectangleHookMovesTheRectangle) {
  hook_action() = [](GuestContext* c, uint64_t site) {
    // Slot i now starts at 364 + 44 i. The tap at 470 is 106 units in and hits slot 2; without the
    // hook it would hit slot 0.
    if (site == 0x403408) guest_set_float(c, 0, guest_float(c, 0) - 100.0f);
  };
  guest_hook_switch_set(kHookSwitchEnhance, true);
  std::vector<float> xs;
  int32_t got = -2;
  tap(
      [&](int32_t a, float x, float y) {
        touch_event(a, x, y);
        call(KelTouchPanel_Update, {panel_addr()});
        got = static_cast<int32_t>(on_menu(MenuClass_CalcPlayerIconTapIndex));
      },
      470, 10);
  hook_action() = nullptr;
  for (const MenuHookSeen& s : hooks())
    if (s.site == 0x403408) xs.push_back(s.s0);
  // The recorded values are those from before the action. Four entries for a press and a release
  // also show that the press step builds no rectangles.
  EXPECT_EQ(xs, (std::vector<float>{464, 508, 552, 596}));
  EXPECT_EQ(got, 2) << "the hit test sees the moved rectangles";
}

TEST_F(MemberSelectTest, ArrowTapsAtStrictEdges) {
  // Window 208 at (100, 200), 300 x 40: the band 208 < y < 232, the left
  // arrow 102 < x < 126, the right one 374 < x < 398.
  struct Case {
    float x, y;
    int32_t d;
  };
  // Points on an edge miss and points half a unit inside hit: 102 gives 0, 102.5 gives -1. The
  // last point, at y 240, is inside the arrow's columns but below its band.
  const std::vector<Case> cases = {
      {103, 220, -1}, {102, 220, 0},     {125.5f, 220, -1}, {126, 220, 0}, {102.5f, 220, -1},
      {375, 220, 1},  {374, 220, 0},     {397.9f, 220, 1},  {398, 220, 0}, {250, 220, 0},
      {110, 208, 0},  {110, 208.5f, -1}, {110, 231.9f, -1}, {110, 232, 0}, {380, 240, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    // 9 can't be a result of the call, which gives -1, 0 or 1.
    int32_t got = 9;
    tap(
        [&](int32_t a, float x, float y) {
          touch_event(a, x, y);
          call(KelTouchPanel_Update, {panel_addr()});
          got = static_cast<int32_t>(on_menu(MenuClass_ChangeCurrentMember, {w(kWindowId)}));
        },
        c.x, c.y);
    EXPECT_EQ(got, c.d);
  }
  party({-1, -1, 2});
  int32_t alone = 9;
  tap(
      [&](int32_t a, float x, float y) {
        touch_event(a, x, y);
        call(KelTouchPanel_Update, {panel_addr()});
        alone = static_cast<int32_t>(on_menu(MenuClass_ChangeCurrentMember, {w(kWindowId)}));
      },
      110, 220);
  // The point (110, 220) hits the left arrow while there are more members, so the 0 comes from the
  // party and not from the position.
  EXPECT_EQ(alone, 0) << "a single member has no arrows";
}

// The same arrows through the full step of SelectMember, where the direction becomes a change of
// slot with the same wrapping as the keys.
TEST_F(MemberSelectTest, ArrowTapChangesTheMember) {
  struct Case {
    const char* name;
    float x;
    int32_t from, to;
  };
  const std::vector<Case> cases = {
      {"left: previous", 110, 2, 1}, {"right: next", 390, 2, 3}, {"right wraps", 390, 3, 0}, {"left wraps", 110, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu().current_member = c.from;
    tap([&](int32_t a, float x, float y) { select(a, x, y); }, c.x, 220);
    EXPECT_EQ(menu().current_member, c.to);
  }
}

TEST_F(MemberSelectTest, IconStripDrawsEverySlot) {
  struct Case {
    const char* name;
    int32_t active;
    std::vector<int32_t> party;
    int32_t current;
    std::vector<int32_t> slots;  // the ids drawn, slot by slot
  };
  // The number of windows is the active party's size, or more when a reserve slot is occupied.
  // Empty slots keep a window without a picture, so with an active size of 9 and eight members the
  // ninth window is empty and the strip starts at 640 - 9 * 44 = 244.
  const std::vector<Case> cases = {
      {"four members", 4, {0, 1, 2, 3}, 2, {0, 1, 2, 3}},
      {"member 11 draws animation 19", 4, {11, 1, 2, 3}, 1, {11, 1, 2, 3}},
      {"reserve slot 6: seven windows", 4, {0, 1, 2, 3, -1, -1, 6}, 6, {0, 1, 2, 3, -1, -1, 6}},
      {"an empty active slot", 4, {0, -1, 2, 3}, 0, {0, -1, 2, 3}},
      {"active 3", 3, {4, 5, 6}, 0, {4, 5, 6}},
      {"active 9: slot 8 empty", 9, {0, 1, 2, 3, 4, 5, 6, 7}, 7, {0, 1, 2, 3, 4, 5, 6, 7, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library_ints(0, c.active);
    party(c.party);
    menu().current_member = c.current;
    const Frame got = drawn([&] { on_menu(MenuClass_DrawPlayerIconList, {self()}); });
    const int32_t n = static_cast<int32_t>(c.slots.size());
    expect_same(got, strip_reference(c.slots, c.current, 640 - 44 * n));
  }
  // Proves that animations 18 and 19 look different. If they were alike, the case with member 11
  // above would pass with either of them.
  library_ints(0, 4);
  party({11, 1, 2, 3});
  const Frame eleven = drawn([&] { on_menu(MenuClass_DrawPlayerIconList, {self()}); });
  party({10, 1, 2, 3});
  const Frame ten = drawn([&] { on_menu(MenuClass_DrawPlayerIconList, {self()}); });
  EXPECT_FALSE(identical(eleven, ten)) << "animations 18 and 19 differ";
  // With an active size of 0 and no reserve member there is not even an empty window.
  library_ints(0, 0);
  party({-1});
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawPlayerIconList, {self()}); }).draws.empty()) << "no slots";
}

// Two kinds of hook: one inside the strip's code that shifts its start, and the entry hooks that
// suppress the strip and the arrows altogether.
TEST_F(MemberSelectTest, IconStripHooks) {
  // The loop's hook moves the first x.
  hook_action() = [](GuestContext* c, uint64_t site) {
    // The register holds a 32-bit signed x. The casts keep the upper half clear and let the result
    // go below 0.
    if (site == 0x40fda8) c->x[26] = static_cast<uint32_t>(static_cast<int32_t>(c->x[26]) - 30);
  };
  guest_hook_switch_set(kHookSwitchEnhance, true);
  menu().current_member = 0;
  const Frame moved = drawn([&] { on_menu(MenuClass_DrawPlayerIconList, {self()}); });
  hook_action() = nullptr;
  bool seen = false;
  for (const MenuHookSeen& s : hooks())
    if (s.site == 0x40fda8) {
      seen = true;
      // At the site w26 is the first x, w21 the slot index, still 0, and w22 the number of slots.
      EXPECT_EQ(static_cast<int32_t>(s.x[26]), 464);
      EXPECT_EQ(static_cast<int32_t>(s.x[21]), 0);
      EXPECT_EQ(static_cast<int32_t>(s.x[22]), 4);
    }
  EXPECT_TRUE(seen);
  // 464 - 30 = 434; the later windows and pictures follow, since their x is counted from the
  // first.
  expect_same(moved, strip_reference({0, 1, 2, 3}, 0, 434));
  guest_hook_switch_set(kHookSwitchEnhance, false);
  // The entry hooks of the controller look skip the strip and the arrows.
  guest_hook_install(GuestHook::kCtrlUiDraw,
                     [](GuestContext*, uint64_t site) { return site == 0x40fcc0 || site == 0x40f06c ? 1 : 0; });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawPlayerIconList, {self()}); }).draws.empty());
  // The second argument asks for the arrows regardless of the party, so an empty frame can come
  // from the entry hook alone.
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawLR, {w(kWindowId), 1}); }).draws.empty());
  guest_hook_install(GuestHook::kCtrlUiDraw, nullptr);
}

// The cases fix a cycle of 16 steps: counts 0 to 3 and 16 to 19 show the icons 9 and 11, counts 4
// to 15 the icons 8 and 10. The two looks therefore last 4 and 12 steps, not equally long.
TEST_F(MemberSelectTest, ArrowsAlternateEveryFourSteps) {
  // If both looks drew the same, the comparisons below could not tell them apart.
  ASSERT_FALSE(identical(arrows_reference(0), arrows_reference(1)));
  struct Case {
    int32_t count, b;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {3, 1}, {4, 0}, {7, 0}, {8, 0}, {12, 0}, {15, 0}, {16, 1}, {19, 1}}) {
    SCOPED_TRACE(c.count);
    menu().mode_count = c.count;
    expect_same(drawn([&] { on_menu(MenuClass_DrawLR, {w(kWindowId), 0}); }), arrows_reference(c.b));
  }
  menu().mode_count = 0;
  party({-1, -1, 2});
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawLR, {w(kWindowId), 0}); }).draws.empty()) << "one member";
  // With 1 as the second argument a lone member gets the arrows too. Count 0 is in the first four
  // steps of the cycle, hence look 1.
  expect_same(drawn([&] { on_menu(MenuClass_DrawLR, {w(kWindowId), 1}); }), arrows_reference(1));
}

TEST_F(MemberSelectTest, LayoutEdgeFramesTheEntry) {
  const MenuLayoutRect r = menu_distinct_rect(77);
  expect_same(drawn([&] { on_menu(MenuClass_DrawLayoutEdge, {77}); }), drawn([&] {
                on_menu(MenuClass_DrawEdge, {w(r.x), w(r.y), w(r.w), w(r.h), 0});
              }));
  // Two empty frames would also compare equal, so the edge has to draw something.
  EXPECT_FALSE(drawn([&] { on_menu(MenuClass_DrawLayoutEdge, {77}); }).draws.empty());
}

// The slide step and the arrow test bit for bit against AArch64: the point
// differences converted to int (fractions, the int limits, NaN and infinite
// points) and the strict comparisons at and next to each edge.
TEST_F(MemberSelectTest, TouchArithmeticMatchesTheReference) {
  Aarch64Reference ref(TRX_MEMBER_TOUCH_REF);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  // The second start has fractions on both axes, so the differences are truncated from values that
  // are not whole.
  const std::vector<std::pair<float, float>> starts = {{100, 100}, {0.5f, -3.25f}};
  const std::vector<std::pair<float, float>> points = {{181, 100},       {180.9f, 100}, {19.1f, 100}, {108, 108},
                                                       {107.9f, 107.9f}, {100, 91},     {-1e10f, 5},  {3e9f, 1e10f},
                                                       {nan, 100},       {100, nan},    {inf, 0},     {-inf, -inf}};
  // States -1 and 7 are outside the machine. The offsets surround the limits 80 and 640 and
  // include the smallest int, where a further step to the left would overflow.
  for (int32_t state = -1; state <= 7; ++state)
    for (int32_t offset : {0, 80, -81, 639, 640, -641, 800, INT_MIN})
      for (int32_t dir : {1, -1})
        for (const auto& [sx, sy] : starts)
          for (const auto& [x, y] : points)
            for (uint32_t held : {0u, 1u}) {
              menu().slide_state = state;
              menu().slide_offset = offset;
              menu().slide_dir = dir;
              menu().slide_start_pos = {sx, sy};
              // The panel is written directly instead of through touch events, so that NaN and
              // infinite positions reach the step unchanged.
              panel().held[0] = held != 0;
              panel().position[0] = {x, y};
              on_menu(MenuClass_MoveSlide);
              const MenuClass& m = menu();
              // Inputs go in as bit patterns, which keeps NaN and the sign of zero exact. The
              // result is captured now, because the next round overwrites the menu that it is read
              // from.
              ref.add(Aarch64Reference::line("slide", {u(state), u(offset), u(dir), f(sx), f(sy), f(x), f(y), held}),
                      [r = Aarch64Reference::Result{{u(m.slide_state), u(m.slide_offset), u(m.slide_dir),
                                                     f(m.slide_start_pos.x), f(m.slide_start_pos.y)},
                                                    {true, true, true, false, false}}] { return r; });
            }
  // The odd rectangles have negative or tiny sizes. With a width of 30 the left arrow covers x + 2
  // to x + 26 and the right one x + 4 to x + 28, so they overlap and the order of the two tests
  // shows in the result.
  for (const MenuLayoutRect& r :
       {kWindow, MenuLayoutRect{0, -50, 1, 41}, MenuLayoutRect{65000, 32767, 30, -7}, MenuLayoutRect{7, 3, 61, 33}}) {
    std::vector<gamedata::LayoutEntry> entries(480);
    entries[kWindowId] = layout_entry(kWindowId, r);
    use_layout(entries);
    // The layout's columns read signed: x 65000 is -536.
    const int32_t x = static_cast<int16_t>(r.x), w = static_cast<int16_t>(r.w);
    const int32_t y = static_cast<int16_t>(r.y), h = static_cast<int16_t>(r.h);
    // The division truncates toward zero: a height of -7 gives -3, so the middle of y 32767 is
    // 32764.
    const int32_t cy = y + h / 2;
    std::vector<float> xs, ys = {static_cast<float>(cy), nan};
    for (int32_t edge : {x + 2, x + 26, x + w - 26, x + w - 2}) {
      const float e = static_cast<float>(edge);
      // Each edge is taken exactly and one float to either side, the closest points at which a
      // strict comparison can change its answer.
      for (float v : {e, std::nextafter(e, inf), std::nextafter(e, -inf)}) xs.push_back(v);
    }
    xs.push_back(nan);
    for (int32_t edge : {cy - 12, cy + 12}) {
      const float e = static_cast<float>(edge);
      for (float v : {e, std::nextafter(e, inf), std::nextafter(e, -inf)}) ys.push_back(v);
    }
    for (float sx : xs)
      for (float sy : ys) {
        // Set again for each point. Start and position are equal, so the distance is 0 and the
        // touch counts as a tap.
        panel().release[0] = true;
        panel().start[0] = panel().position[0] = {sx, sy};
        // The local `w` is the rectangle's width and hides the fixture's helper of that name,
        // hence the qualified call.
        const int32_t d = static_cast<int32_t>(on_menu(MenuClass_ChangeCurrentMember, {MenuTest::w(kWindowId)}));
        ref.add(Aarch64Reference::line("arrow", {u(x), u(w), u(y), u(h), f(sx), f(sy)}), [d, u] {
          return Aarch64Reference::Result{{u(d)}, {true}};
        });
      }
  }
  // Without a reference the calls above have still run, but nothing is compared, so the test
  // reports itself as skipped.
  if (ref.missing()) GTEST_SKIP() << ref.missing();
  ref.check();
}

}  // namespace
