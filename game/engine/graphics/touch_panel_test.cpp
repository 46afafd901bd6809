/*
 * Calls the touch panel's functions through the emulated registers, as a guest caller would, and
 * compares the panel's fields or the returned registers with worked values. Events change only the
 * raw slot state, an Update turns that into flags and positions, and the getters and slot hit
 * tests then read those positions, so most tests send an event and update before they look. Areas
 * are registered separately and stay until the next StartTouchRectCheck. The hook tests install
 * lambdas that log the registers and rewrite them, which shows when the panel reads its arguments
 * and results.
 */
#include "game/engine/graphics/touch_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/graphics/touch_panel.guest.h"
#include "runtime/guest_hooks.h"
#include "support/engine_fixture.h"

namespace {

// Ordered comparisons with NaN are false, so neither the rectangle test nor the circle test can
// accept such a point.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class TouchPanelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    panel_ = std::make_unique<KelTouchPanel>();
    // Overwrites the zeros from make_unique, so a field that Initialize fails to set shows up as a
    // wrong value. Fields it leaves alone, such as the points, keep this fill.
    std::memset(static_cast<void*>(panel_.get()), 0x5a, sizeof *panel_);
    call(KelTouchPanel_Initialize, {self()});
    // Initialize does not touch rect_count. Without this call the fill would leave a count far
    // above the capacity: append would drop every area and a hit test would start reading far past
    // the array.
    call(KelTouchPanel_StartTouchRectCheck, {self()});
  }
  void TearDown() override {
    // The log is static and outlives the fixture, so its entries would otherwise be seen by the
    // next test.
    hook_calls_.clear();
    EngineTest::TearDown();
  }

  uint64_t self() const { return guest_addr(panel_.get()); }
  KelTouchPanel& p() { return *panel_; }

  // A negative id becomes a large unsigned value, which SetData rejects with its id > 1 check.
  void event(int32_t action, int32_t id, float x = 0, float y = 0) {
    call(KelTouchPanel_SetData, {self(), static_cast<uint32_t>(action), static_cast<uint32_t>(id)}, {x, y});
  }
  void update() { call(KelTouchPanel_Update, {self()}); }
  // The id is the second integer argument although the signature lists it last, because the
  // AArch64 calling convention numbers integer and float registers separately.
  void rect(float x, float y, float w, float h, int32_t id) {
    call(KelTouchPanel_SetTouchRect, {self(), static_cast<uint32_t>(id)}, {x, y, w, h});
  }
  void circle(float x, float y, float r, int32_t id) {
    call(KelTouchPanel_SetTouchCircle, {self(), static_cast<uint32_t>(id)}, {x, y, r});
  }
  // Tests the point exactly as given. Unlike hit_slot, it applies no offset or output scale and
  // reaches no hook.
  int32_t hit(float x, float y) {
    call(KelTouchPanel_GetHitRectID, {self()}, {x, y});
    return w0();
  }
  int32_t hit_slot(GuestFn fn, int32_t n) {
    call(fn, {self(), static_cast<uint32_t>(n)});
    return w0();
  }
  // A vector2 comes back as two floats in s0 and s1, so both are read straight after the call.
  vector2 point(GuestFn fn, int32_t n) {
    call(fn, {self(), static_cast<uint32_t>(n)});
    return {guest_float(ctx(), 0), guest_float(ctx(), 1)};
  }

  // What a test hook saw: site, x0, x10, s0, s1.
  struct HookCall {
    uint64_t site, x0, x10;
    float s0, s1;
  };
  // Static because the lambdas installed as hooks capture nothing and can only reach static
  // storage.
  static inline std::vector<HookCall> hook_calls_;
  static void record(GuestContext* c, uint64_t site) {
    hook_calls_.push_back({site, c->x[0], c->x[10], guest_float(c, 0), guest_float(c, 1)});
  }

  std::unique_ptr<KelTouchPanel> panel_;
};

// One slot's per-frame state after an Update.
struct SlotState {
  // The cases fill these by position. latched_frames comes before hold_frames, the reverse of
  // their order in the panel.
  bool trigger, held, release, latched;
  int32_t latched_frames, hold_frames;
};

// An event ('d' down, 'm' move, 'u' up), the game clearing latched ('c') or
// setting userFlag ('f'), or an Update ('U') after which `want` holds for
// `slot`.
struct Step {
  char op;
  int32_t slot;
  // Stands before the point, so a step that gives coordinates must first write an empty state, as
  // the 'm' step does.
  SlotState want = {};
  float x = 0, y = 0;
};

TEST_F(TouchPanelTest, EventsAndUpdatesMakeThePerFrameState) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Every 'U' advances both slots, so looking at the other slot costs a frame. In the
  // second-finger case touch_count goes 1 to 2 and hold_frames restarts, giving slot 0 a 1; the
  // next 'U' looks at slot 1 and finds 2. Lifting that finger changes the count again, so slot 0
  // is back at 1, while its latched_frames runs on to 4. A repeated down also raises the count
  // from 1 to 2, which is why hold_frames is 1 there.
  const Case cases[] = {
      {"a down and an up between two Updates: no trigger, no release",
       {{'U', 0, {}}, {'d', 0}, {'u', 0}, {'U', 0, {false, false, false, false, 0, 0}}, {'U', 0, {}}}},
      {"a press: trigger for one frame, latched until cleared, latchedFrames counting",
       {{'d', 0},
        {'U', 0, {true, true, false, true, 0, 1}},
        {'U', 0, {false, true, false, true, 1, 2}},
        {'U', 0, {false, true, false, true, 2, 3}},
        {'u', 0},
        {'U', 0, {false, false, true, true, 3, 0}},
        {'U', 0, {false, false, false, true, 4, 0}},
        {'c', 0},
        {'U', 0, {false, false, false, false, 4, 0}}}},
      {"a press consumed while held stops counting",
       {{'d', 1},
        {'U', 1, {true, true, false, true, 0, 1}},
        {'c', 1},
        {'U', 1, {false, true, false, false, 0, 2}},
        {'U', 1, {false, true, false, false, 0, 3}}}},
      {"a second finger restarts holdFrames of the first",
       {{'d', 0},
        {'U', 0, {true, true, false, true, 0, 1}},
        {'U', 0, {false, true, false, true, 1, 2}},
        {'d', 1},
        {'U', 0, {false, true, false, true, 2, 1}},
        {'U', 1, {false, true, false, true, 1, 2}},
        {'u', 1},
        {'U', 0, {false, true, false, true, 4, 1}}}},
      {"a move while up sets no flags", {{'m', 0, {}, 5, 6}, {'U', 0, {false, false, false, false, 0, 0}}}},
      {"a second down while down does not trigger again",
       {{'d', 0},
        {'U', 0, {true, true, false, true, 0, 1}},
        {'d', 0},
        {'U', 0, {false, true, false, true, 1, 1}},
        {'U', 0, {false, true, false, true, 2, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets flags and counters between cases. Points survive, but no case checks them.
    call(KelTouchPanel_Clear, {self()});
    int n = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(n++) + " " + s.op);
      switch (s.op) {
        case 'd':
          event(kTouchDown, s.slot, s.x, s.y);
          break;
        case 'm':
          event(kTouchMove, s.slot, s.x, s.y);
          break;
        case 'u':
          event(kTouchUp, s.slot);
          break;
        case 'c':
          // Written directly, in place of the game's code, since Update sets latched but never
          // clears it.
          p().latched[s.slot] = false;
          break;
        case 'U': {
          update();
          const int i = s.slot;
          EXPECT_EQ(p().trigger[i], s.want.trigger);
          EXPECT_EQ(p().held[i], s.want.held);
          EXPECT_EQ(p().release[i], s.want.release);
          EXPECT_EQ(p().latched[i], s.want.latched);
          EXPECT_EQ(p().latched_frames[i], s.want.latched_frames);
          EXPECT_EQ(p().hold_frames[i], s.want.hold_frames);
          // Update drops the down event whether the slot is down or up, so a tap that ended
          // between two Updates cannot trigger later.
          EXPECT_FALSE(p().down_event[i]);
          break;
        }
      }
    }
  }
}

TEST_F(TouchPanelTest, UserFlagIsClearedWhileTheSlotIsUp) {
  event(kTouchDown, 0);
  update();
  p().user_flag[0] = true;
  // While the slot is down Update leaves the flag alone; only the branch for a slot that is up
  // clears it.
  update();
  EXPECT_TRUE(p().user_flag[0]);
  event(kTouchUp, 0);
  update();
  EXPECT_FALSE(p().user_flag[0]);
}

TEST_F(TouchPanelTest, EventsCountSlotsAndIgnoreOtherIds) {
  event(kTouchUp, 0);
  EXPECT_EQ(p().touch_count, 0) << "an up with no slot down stays at 0";
  event(kTouchDown, 0, 1, 2);
  event(kTouchDown, 1, 3, 4);
  event(kTouchDown, 0, 5, 6);
  EXPECT_EQ(p().touch_count, 2) << "at most two";

  // The struct has no implicit padding, as pad0 fills its one gap, so comparing bytes is exact and
  // catches a write to any field.
  const KelTouchPanel before = p();
  // 2 is the first id out of range, -1 turns into the largest unsigned value, and 0x10000 would
  // pass as 0 if the id were cut to 16 bits.
  for (int32_t id : {2, -1, 0x10000}) {
    SCOPED_TRACE(id);
    for (int32_t action : {kTouchDown, kTouchMove, kTouchUp}) {
      event(action, id, 99, 99);
      EXPECT_EQ(std::memcmp(&before, panel_.get(), sizeof before), 0) << "action " << action;
    }
  }

  // A point times the input scale; the start point only at a down.
  p().input_scale = {2, 0.5f};
  // The move gives (10 x 2, 10 x 0.5). start keeps the 3 stored by the earlier down, when the
  // scale was still 1.
  event(kTouchMove, 1, 10, 10);
  EXPECT_FLOAT_EQ(p().raw[1].x, 20);
  EXPECT_FLOAT_EQ(p().raw[1].y, 5);
  EXPECT_FLOAT_EQ(p().start[1].x, 3);
  event(kTouchDown, 1, 7, 8);
  EXPECT_FLOAT_EQ(p().start[1].x, 14);
  EXPECT_FLOAT_EQ(p().start[1].y, 4);
  // An up returns before the point is stored, so raw keeps 7 x 2 = 14. The count was capped at 2
  // through the repeated downs, so one up leaves 1.
  event(kTouchUp, 1, 50, 50);
  EXPECT_FLOAT_EQ(p().raw[1].x, 14) << "an up stores no point";
  EXPECT_EQ(p().touch_count, 1);
}

TEST_F(TouchPanelTest, InitializeAndClear) {
  EXPECT_EQ(p().input_scale.x, 1);
  EXPECT_EQ(p().output_scale.y, 1);
  EXPECT_EQ(p().offset.x, 0);
  EXPECT_EQ(p().touch_count, 0);
  EXPECT_FALSE(p().latched[1]);

  event(kTouchDown, 0, 4, 5);
  update();
  rect(0, 0, 10, 10, 3);
  p().input_scale = {3, 3};
  // Clears in the middle of a press. held and is_down go together, so the next Update would report
  // no release.
  call(KelTouchPanel_Clear, {self()});
  EXPECT_EQ(p().touch_count, 0);
  EXPECT_EQ(p().last_count, 0);
  EXPECT_FALSE(p().held[0]);
  EXPECT_FALSE(p().latched[0]);
  EXPECT_FALSE(p().is_down[0]);
  EXPECT_EQ(p().hold_frames[0], 0);
  // Points, areas and scales stay.
  EXPECT_FLOAT_EQ(p().position[0].x, 4);
  EXPECT_EQ(p().rect_count, 1);
  EXPECT_EQ(p().input_scale.x, 3);
}

TEST_F(TouchPanelTest, PointsAreReadInGameUnits) {
  {
    SCOPED_TRACE("a move while up: the point at the next Update, no flags");
    // Update copies the raw point for both slots, down or not, so a move alone is enough to change
    // the position.
    event(kTouchMove, 0, 7, 9);
    update();
    const vector2 at = point(KelTouchPanel_GetPosition, 0);
    EXPECT_EQ(at.x, 7);
    EXPECT_EQ(at.y, 9);
    EXPECT_FALSE(p().held[0]);
    EXPECT_FALSE(p().trigger[0]);
  }
  event(kTouchDown, 1, 10, 20);
  update();
  event(kTouchMove, 1, 13, 24);
  update();
  {
    SCOPED_TRACE("offset (0, 0) and scale (1, 1): the event point");
    const vector2 at = point(KelTouchPanel_GetPosition, 1);
    EXPECT_EQ(at.x, 13);
    EXPECT_EQ(at.y, 24);
  }
  // Set after the Updates on purpose: stored points stay unconverted, and the getters apply offset
  // and scale at each read.
  p().offset = {1, 2};
  p().output_scale = {2, 0.5f};
  struct Case {
    GuestFn fn;
    float x, y;
  };
  const Case cases[] = {
      {KelTouchPanel_GetPosition, 24, 11},       // (13 - 1) x 2, (24 - 2) x 0.5
      {KelTouchPanel_GetStartPosition, 18, 9},   // (10 - 1) x 2, (20 - 2) x 0.5
      {KelTouchPanel_GetBeforePosition, 18, 9},  // the Update before
      {KelTouchPanel_CalcMovePosition, 6, 2},    // 24 - 18, 11 - 9
  };
  for (const Case& c : cases) {
    const vector2 v = point(c.fn, 1);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
  }
  p().output_scale = {2, 2};
  // The offset cancels out in a difference: (13 - 10) x 2 = 6 and (24 - 20) x 2 = 8, so the length
  // is 10.
  call(KelTouchPanel_CalcMoveLength, {self(), 1});
  EXPECT_EQ(s0(), 10.0f);  // (6, 8)
}

TEST_F(TouchPanelTest, HitTestsFindTheTopmostArea) {
  EXPECT_EQ(hit(5, 5), -1) << "no areas";
  rect(200, 0, 100, 100, 10);
  rect(250, 50, 100, 100, 11);
  circle(0, 0, 10, 12);
  rect(400, 200, 10, 10, 13);
  p().rects[3].kind = 3;  // a kind that never hits
  struct Case {
    const char* what;
    float x, y;
    int32_t id;
  };
  // Rectangle edges count as inside on all four sides, and so does the circle's rim, where the
  // squared distance equals r x r = 100. nextafter gives the adjacent float, the smallest step
  // outside. The fused sum adds dx x dx unrounded, so replacing fmaf with plain arithmetic would
  // flip the two points near the rim.
  const Case cases[] = {
      {"inside the first only", 225, 25, 10},
      {"where both overlap: the later one", 275, 75, 11},
      {"the first's right edge", 300, 10, 10},
      {"the first's bottom edge", 210, 100, 10},
      {"the second's bottom-right corner", 350, 150, 11},
      {"the top-left corner", 200, 0, 10},
      {"just past the right edge", std::nextafter(300.0f, 400.0f), 10, -1},
      {"left of the first", 199.5f, 10, -1},
      {"the circle's centre", 0, 0, 12},
      {"on the circle at distance r", 10, 0, 12},
      {"on the circle, left", -10, 0, 12},
      {"on the circle, below", 0, 10, 12},
      {"just outside the circle", std::nextafter(10.0f, 20.0f), 0, -1},
      // Points where the fused form and separately rounded squares disagree.
      {"inside by the fused sum only", 0x1.226636p+3f, 0x1.0cd628p+2f, 12},
      {"outside by the fused sum only", 0x1.d47e3ep+2f, 0x1.b40558p+2f, -1},
      {"an area of another kind", 405, 205, -1},
      {"NaN x", kNaN, 25, -1},
      {"NaN y", 225, kNaN, -1},
      {"NaN at the circle", kNaN, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.id) << c.what;
}

TEST_F(TouchPanelTest, TheSixtyFifthAreaIsDropped) {
  for (int32_t i = 0; i < 64; ++i) rect(static_cast<float>(10 * i), 0, 5, 5, i);
  EXPECT_EQ(p().rect_count, 64);
  // Both extra areas contain (2, 102), the point tested below, so a miss there proves that neither
  // was stored. input_scale follows the array directly, and a 65th entry would overwrite it.
  rect(0, 100, 5, 5, 64);
  circle(0, 100, 5, 65);
  EXPECT_EQ(p().rect_count, 64);
  EXPECT_EQ(hit(2, 102), -1);
  // Area 63 spans 630 to 635, so the last entry of the array is in use.
  EXPECT_EQ(hit(632, 2), 63);
  call(KelTouchPanel_StartTouchRectCheck, {self()});
  EXPECT_EQ(p().rect_count, 0);
  // The old entries are still in the array, but the scan starts from rect_count - 1 and so visits
  // none.
  EXPECT_EQ(hit(2, 2), -1);
}

TEST_F(TouchPanelTest, SlotHitTestsUseThePositionAndTheStartInGameUnits) {
  p().offset = {10, 20};
  p().output_scale = {2, 2};
  event(kTouchDown, 0, 15, 25);  // start (10, 10) in game units
  update();
  event(kTouchMove, 0, 30, 40);  // position (40, 40)
  update();
  // Spans 35 to 45 on both axes, so it holds the position (40, 40) but not the unconverted point
  // (30, 40).
  rect(35, 35, 10, 10, 7);
  rect(5, 5, 10, 10, 8);
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitTouchRectID, 0), 7);
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitStartTouchRectID, 0), 8);
  // Slot 1 had no event, so its point is still the fill from SetUp, a huge float outside both
  // areas.
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitTouchRectID, 1), -1);
}

TEST_F(TouchPanelTest, HitSitesReadTheIdFromTheRegistersTheHookLeaves) {
  rect(0, 0, 100, 100, 20);
  rect(200, 0, 100, 100, 21);
  rect(400, 0, 100, 100, 22);
  // The start lies in the area at index 1 and the later position in the one at index 2, so the
  // logged x10 tells the two hit tests apart.
  event(kTouchDown, 0, 250, 50);
  update();
  event(kTouchMove, 0, 450, 60);
  update();

  // Switched off: no hook, the hit's own id.
  guest_hook_install(GuestHook::kEnhText, [](GuestContext* c, uint64_t site) {
    record(c, site);
    c->x[10] = 0;
    return 1;  // the result is not used
  });
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitTouchRectID, 0), 22);
  EXPECT_TRUE(hook_calls_.empty());

  guest_hook_switch_set(kHookSwitchEnhance, true);
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitTouchRectID, 0), 20) << "the area of the index in x10";
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitStartTouchRectID, 0), 20);
  ASSERT_EQ(hook_calls_.size(), 2u);
  // Entry plus kHitSite: 0x37faac + 0xd8 = 0x37fb84. The start variant likewise gives 0x37fbbc +
  // 0xd8 = 0x37fc94.
  EXPECT_EQ(hook_calls_[0].site, 0x37fb84u);
  EXPECT_EQ(hook_calls_[0].x0, self());
  EXPECT_EQ(hook_calls_[0].x10, 2u);
  EXPECT_EQ(hook_calls_[0].s0, 450);
  EXPECT_EQ(hook_calls_[0].s1, 60);
  EXPECT_EQ(hook_calls_[1].site, 0x37fc94u);
  EXPECT_EQ(hook_calls_[1].x10, 1u);
  EXPECT_EQ(hook_calls_[1].s0, 250);

  // No hit: no hook.
  hook_calls_.clear();
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitTouchRectID, 1), -1);
  EXPECT_TRUE(hook_calls_.empty());

  // The panel in x0 as the hook leaves it.
  static KelTouchPanel other;
  // Only this entry gets an id; the rest of the static panel is zero. An answer of 99 therefore
  // needs both the x0 and the x10 that the hook leaves.
  other.rects[1].id = 99;
  static uint64_t other_address;
  other_address = guest_addr(&other);
  guest_hook_install(GuestHook::kEnhText, [](GuestContext* c, uint64_t) {
    c->x[0] = other_address;
    c->x[10] = 1;
    return 0;
  });
  EXPECT_EQ(hit_slot(KelTouchPanel_GetHitStartTouchRectID, 0), 99);
}

TEST_F(TouchPanelTest, SetTouchRectHooks) {
  // The controller look's hook rewrites the rectangle and the id.
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    // Logged before the rewrite, so the entry shows the caller's arguments.
    record(c, site);
    guest_set_float(c, 0, -3000);
    guest_set_float(c, 1, 11);
    guest_set_float(c, 2, 142);
    guest_set_float(c, 3, 110);
    c->x[1] = 77;
    return 1;  // not used
  });
  rect(1, 2, 3, 4, 5);
  EXPECT_EQ(p().rects[0].x, 1) << "switched off";
  EXPECT_TRUE(hook_calls_.empty());

  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  // The first area took index 0, so this one lands at index 1. Its fields are the hook's values
  // because SetTouchRect reads the registers only after the hooks have run.
  rect(1, 2, 3, 4, 5);
  ASSERT_EQ(p().rect_count, 2);
  const TouchRect& r = p().rects[1];
  EXPECT_EQ(r.id, 77);
  EXPECT_EQ(r.kind, kTouchRectRectangle);
  EXPECT_EQ(r.x, -3000);
  EXPECT_EQ(r.y, 11);
  EXPECT_EQ(r.w, 142);
  EXPECT_EQ(r.h, 110);
  ASSERT_EQ(hook_calls_.size(), 1u);
  EXPECT_EQ(hook_calls_[0].site, 0x37f984u);
  EXPECT_EQ(hook_calls_[0].s0, 1);

  // The layout hook first: nonzero registers nothing and skips the
  // controller look's hook; zero lets its changed arguments through.
  hook_calls_.clear();
  // Static so that the lambda can read it without a capture, and changed later to switch the
  // hook's answer without installing it again.
  static int layout_answer;
  layout_answer = 1;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t site) {
    record(c, site);
    guest_set_float(c, 0, 640);
    return layout_answer;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  rect(1, 2, 3, 4, 5);
  EXPECT_EQ(p().rect_count, 2);
  // The controller look's switch is still on here, so a single logged call shows that the nonzero
  // answer ended the function before that hook. The site cannot tell them apart, as both report
  // the entry.
  ASSERT_EQ(hook_calls_.size(), 1u) << "only the layout hook";
  EXPECT_EQ(hook_calls_[0].site, 0x37f984u);

  // With this hook still on, the 640 from the layout hook would be overwritten with -3000.
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  layout_answer = 0;
  rect(1, 2, 3, 4, 5);
  ASSERT_EQ(p().rect_count, 3);
  EXPECT_EQ(p().rects[2].x, 640);
  EXPECT_EQ(p().rects[2].id, 5);
}

}  // namespace
