/*
 * Checks the input state through its public calls, mostly with tables of steps and expected
 * results. The fixture puts the global state back to its start values and installs a seam table
 * that records pad notices and exposes a modal handler slot the tests can fill. Log output is
 * captured from stderr, both to compare lines and to keep walk queries quiet. In the step tables
 * the state carries over from row to row, so reordering rows can change later expectations; the
 * walk direction cases reset first.
 */
#include "runtime/input_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/hook_switches.h"
#include "runtime/input_seams.h"

namespace {

enum : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kA = 4 };
enum : int { kKeyboard = 0, kGamepad = 1, kScript = 2, kStick = 3 };

// Sources told to the seam, in call order; a test clears it before a step to see only that step's
// notices.
std::vector<int> g_notices;
void note_pad_input(int source) { g_notices.push_back(source); }
void modal_takes(int) {}
InputModalHandlerFn g_modal = nullptr;
// The slot's address is fixed while its content changes, so assigning g_modal opens or closes the
// pretend modal screen without installing the table again. The touch and picture shift fields are
// null, which the seam calls accept.
const InputCtrlUiSeams kSeams{note_pad_input, nullptr, &g_modal, nullptr};

// Both ends clean up because the state and the seam pointer are globals that outlive a test: SetUp
// shields a test from earlier ones, TearDown shields other tests in the same program from the
// recorder.
class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_state_reset_for_tests();
    input_ctrlui_seams_set(&kSeams);
    g_modal = nullptr;
    g_notices.clear();
  }
  void TearDown() override {
    g_modal = nullptr;
    input_ctrlui_seams_set(nullptr);
    input_state_reset_for_tests();
  }
  static uint32_t held_any(int action) {
    const PadState& p = input_pad_state();
    return ((p.held[0] | p.held[1] | p.held[2] | p.held[3]) >> action) & 1;
  }
};

TEST_F(InputStateTest, KeyAndButtonOnOneAction) {
  // A value other than 0, so the first row can show that a fresh press starts the count again.
  input_pad_state().hold_frames[kA] = 7;
  // The gamepad presses while the keyboard holds, so the count stays at 1 and the last source
  // stays the keyboard; only after both let go does the next press count as the second. The notice
  // goes out for repeated presses as well, but not for releases or rejected arguments.
  const struct {
    int source, action, down;
    int32_t presses;
    uint32_t held;
    int32_t last_source, hold_frames;
    int notice;  // source told to the controller look, -1 none
  } kSteps[] = {
      {kKeyboard, kA, 1, 1, 1, kKeyboard, 0, kKeyboard},  // fresh
      {kGamepad, kA, 1, 1, 1, kKeyboard, 0, kGamepad},    // not fresh
      {kKeyboard, kA, 0, 1, 1, kKeyboard, 0, -1},         // still held by the gamepad
      {kGamepad, kA, 0, 1, 0, kKeyboard, 0, -1},
      {kGamepad, kA, 1, 2, 1, kGamepad, 0, kGamepad},  // fresh again
      {kGamepad, kA, 1, 2, 1, kGamepad, 0, kGamepad},  // a second down of the same source
      // Out of range: nothing changes, nobody is told.
      {4, kA, 0, 2, 1, kGamepad, 0, -1},
      {-1, kA, 0, 2, 1, kGamepad, 0, -1},
      {kKeyboard, 11, 1, 2, 1, kGamepad, 0, -1},
      {kKeyboard, -1, 1, 2, 1, kGamepad, 0, -1},
  };
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE(step++);
    g_notices.clear();
    input_pad_button_set(s.source, s.action, s.down);
    const PadState& p = input_pad_state();
    EXPECT_EQ(p.presses[kA], s.presses);
    EXPECT_EQ(held_any(kA), s.held);
    EXPECT_EQ(p.last_source[kA], s.last_source);
    EXPECT_EQ(p.hold_frames[kA], s.hold_frames);
    EXPECT_EQ(g_notices, s.notice < 0 ? std::vector<int>{} : std::vector<int>{s.notice});
  }
  const PadState& p = input_pad_state();
  EXPECT_EQ(p.held[kKeyboard], 0u);
  EXPECT_EQ(p.held[kGamepad], 1u << kA);
  for (int a = 0; a < kPadActionCount; ++a)
    if (a != kA) {
      EXPECT_EQ(p.presses[a], 0) << a;
    }
}

TEST_F(InputStateTest, StickAsDpadEngagesAtHalfAndHoldsToThirtyFiveHundredths) {
  // The rows run as one stick movement. From up, (0.7, -0.4) switches to right although 0.4 would
  // still hold up, because x dominates and reaches 0.5. From nothing, (0.49, 0) gives no
  // direction, while the same x still held right two rows earlier.
  const struct {
    float x, y;
    int direction;  // held afterwards, -1 none
    bool pressed;   // a new direction was pressed (and told as source 3)
  } kSteps[] = {
      {0.3f, 0.6f, kDown, true},    {0.3f, 0.4f, kDown, false},
      {0.3f, 0.3f, -1, false},      {0.0f, -0.9f, kUp, true},
      {0.7f, -0.4f, kRight, true},  // right replaces up
      {0.49f, 0.2f, kRight, false}, {0.34f, 0.2f, -1, false},
      {0.49f, 0.0f, -1, false},     {0.5f, 0.0f, kRight, true},
      {0.35f, 0.0f, kRight, false}, {0.4f, 0.45f, kRight, false},  // down dominates, but below 0.5 it cannot take over
      {0.36f, 0.5f, kDown, true},   {-0.5f, -0.5f, kUp, true},
      {-0.6f, -0.2f, kLeft, true},  {-0.6f, 0.2f, kLeft, false},
      {0.0f, 0.0f, -1, false},
  };
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE(step++);
    g_notices.clear();
    // Counts accumulate over the table, so a row is judged by its difference; with no direction
    // expected there is no count to index.
    const int32_t presses_before = s.direction >= 0 ? input_pad_state().presses[s.direction] : 0;
    input_stick_dpad_set(s.x, s.y);
    const PadState& p = input_pad_state();
    EXPECT_EQ(p.stick_direction, s.direction);
    EXPECT_EQ(p.held[kStick], s.direction >= 0 ? 1u << s.direction : 0u);
    EXPECT_EQ(g_notices, s.pressed ? std::vector<int>{kStick} : std::vector<int>{});
    if (s.direction >= 0) {
      EXPECT_EQ(p.presses[s.direction] - presses_before, s.pressed ? 1 : 0);
      if (s.pressed) {
        EXPECT_EQ(p.last_source[s.direction], kStick);
      }
    }
  }
  // The stick is no walk key: it walks through its own vector.
  EXPECT_EQ(input_walk_state().keys[0] | input_walk_state().keys[1] | input_walk_state().keys[2], 0u);
  EXPECT_EQ(input_walk_state().sequence, 0);
}

TEST_F(InputStateTest, RightStickAndItsKeys) {
  input_right_stick_set(-1.5f, 0.25f);
  EXPECT_EQ(input_pad_state().right_stick[0], -1.0f);
  EXPECT_EQ(input_pad_state().right_stick[1], 0.25f);
  input_right_stick_key_set(0, 1);
  // A nonzero held value is stored as 1; slots 4 and -1 lie outside the array and must be dropped.
  input_right_stick_key_set(3, 5);
  input_right_stick_key_set(4, 1);
  input_right_stick_key_set(-1, 1);
  // Points into the live state, so the check after the release below reads the new value.
  const uint32_t* keys = input_pad_state().right_stick_keys;
  EXPECT_EQ(keys[0], 1u);
  EXPECT_EQ(keys[1], 0u);
  EXPECT_EQ(keys[2], 0u);
  EXPECT_EQ(keys[3], 1u);
  input_right_stick_key_set(0, 0);
  EXPECT_EQ(keys[0], 0u);
}

TEST_F(InputStateTest, ResetReleasesEverythingHeld) {
  input_pad_button_set(kKeyboard, kLeft, 1);
  input_pad_button_set(kScript, kA, 1);
  input_stick_dpad_set(0.0f, 0.9f);
  input_right_stick_set(0.5f, 0.5f);
  input_right_stick_key_set(2, 1);
  testing::internal::CaptureStderr();
  // Fills the logged pair, which the reset has to put back to -1; without this call that check
  // would pass on the start value.
  input_walk_calc_dir(1, nullptr, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchSlidePad));
  input_reset();
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchSlidePad));
  const PadState& p = input_pad_state();
  for (int s = 0; s < kPadSourceCount; ++s) EXPECT_EQ(p.held[s], 0u) << s;
  for (int a = 0; a < kPadActionCount; ++a) EXPECT_EQ(p.presses[a], 0) << a;
  EXPECT_EQ(p.stick_direction, -1);
  EXPECT_EQ(p.right_stick[0], 0.0f);
  EXPECT_EQ(p.right_stick[1], 0.0f);
  EXPECT_EQ(p.right_stick_keys[2], 0u);
  const InputWalkState& w = input_walk_state();
  EXPECT_EQ(w.keys[0], 0u);
  EXPECT_EQ(w.stick[1], 0.0f);
  EXPECT_EQ(w.active, 0u);
  EXPECT_EQ(w.logged[0], -1);
  EXPECT_FALSE(input_walk_vector().walking);
  // The stick engages again from nothing.
  input_stick_dpad_set(0.0f, 0.9f);
  EXPECT_EQ(p.stick_direction, kDown);
}

TEST_F(InputStateTest, Triggers) {
  // Between 9830 and 19660 the answer depends on the past: 15000 after a press keeps the trigger
  // held, while 19660 after a release does not press it. With pads 1 and 2 both holding, only the
  // release of the last one returns 0.
  const struct {
    int32_t pad;
    int trigger;
    int32_t raw;
    int result;
  } kSteps[] = {
      {1, 0, 20000, 1},
      {1, 0, 15000, -1},
      {1, 0, 9000, 0},  // the game's sequence
      {1, 0, 19660, -1},
      {1, 0, 19661, 1},  // press above 19,660
      {1, 0, 9831, -1},
      {1, 0, 9830, 0},  // hold above 9,830
      // Two pads holding it: the first release changes nothing.
      {1, 0, 20000, 1},
      {2, 0, 20000, -1},
      {1, 0, 9000, -1},
      {2, 0, 9000, 0},
      // The right trigger is its own.
      {1, 1, 32767, 1},
      {1, 0, 0, -1},
      {1, 1, 0, 0},
      // Out of range: ignored.
      {1, 2, 20000, -1},
      {1, -1, 20000, -1},
      {-1, 0, 20000, -1},
  };
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE(step++);
    EXPECT_EQ(input_pad_trigger(s.pad, s.trigger, s.raw), s.result);
  }
  EXPECT_EQ(input_pad_trigger(1, 0, 32767), 1);  // the ignored press above left the left trigger free
}

TEST_F(InputStateTest, PadSlotsAndTheLongestStick) {
  float x = 9.0f, y = 9.0f;
  // Ignored calls and no active pad: the outs stay as they were.
  input_pad_stick_axis(-1, 0, 0.5f, &x, &y);
  input_pad_stick_axis(10, 2, 0.5f, &x, &y);
  EXPECT_EQ(x, 9.0f);
  EXPECT_EQ(y, 9.0f);
  // Pads 10 to 13 fill the slots. Pad 14 shares the slot of pad 10, so its 0.9 wins until pad 10
  // writes 0.05 over it; then pad 13 with y 0.4 is longest. Once that drops to 0, pad 12 leads
  // with -0.3.
  const struct {
    int32_t pad;
    int axis;
    float value;
    float x, y;  // the combined stick afterwards
  } kSteps[] = {
      {10, 0, 0.1f, 0.1f, 0.0f},   {11, 0, 0.2f, 0.2f, 0.0f},
      {12, 0, -0.3f, -0.3f, 0.0f}, {13, 1, 0.4f, 0.0f, 0.4f},   // four pads, four slots
      {14, 0, 0.9f, 0.9f, 0.0f},                                // a fifth pad lands in the first slot
      {10, 0, 0.05f, 0.0f, 0.4f},                               // ... and the first pad overwrites it again
      {13, 1, 0.0f, -0.3f, 0.0f},  {12, 0, -0.2f, 0.2f, 0.0f},  // pads 11 and 12 tie at length 0.2: the first slot wins
  };
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE(step++);
    input_pad_stick_axis(s.pad, s.axis, s.value, &x, &y);
    EXPECT_EQ(x, s.x);
    EXPECT_EQ(y, s.y);
  }
  // Null outs are allowed.
  input_pad_stick_axis(10, 0, 0.5f, nullptr, nullptr);
  // Writes only y, so the x of 0.5 coming back shows that the call with null outs did store its
  // value.
  input_pad_stick_axis(10, 1, 0.0f, &x, &y);
  EXPECT_EQ(x, 0.5f);
}

TEST_F(InputStateTest, RemovedPadReportsTriggersNoPadHolds) {
  float x = 1.0f, y = 1.0f;
  input_pad_stick_axis(1, 1, 0.7f, &x, &y);
  EXPECT_EQ(input_pad_trigger(1, 0, 20000), 1);
  EXPECT_EQ(input_pad_trigger(2, 0, 20000), -1);
  EXPECT_EQ(input_pad_trigger(2, 1, 20000), 1);
  EXPECT_EQ(input_pad_removed(1), 0);  // pad 2 still holds the left trigger
  EXPECT_EQ(input_pad_removed(7), 0);  // no such pad
  EXPECT_EQ(input_pad_removed(-1), 0);
  // Pad 2 was the last holder of both triggers, so both bits are set: 1 + 2 = 3.
  EXPECT_EQ(input_pad_removed(2), 3);
  EXPECT_EQ(input_pad_removed(2), 0);  // already gone
  // A new pad takes pad 1's freed slot cleared: neither the held left
  // trigger (15,000 holds, but does not press) nor the stick carries over.
  EXPECT_EQ(input_pad_trigger(3, 0, 15000), -1);
  // Pad 3 is the only active pad, so the combined stick is its own; it would show pad 1's y of 0.7
  // had the slot not been cleared.
  input_pad_stick_axis(3, 0, 0.0f, &x, &y);
  EXPECT_EQ(y, 0.0f);
}

TEST_F(InputStateTest, GamepadsInScriptedRuns) {
  const std::string line = "gamepad: Pad X left closed (scripted test run: only virtual pads)\n";
  // The id decides whether a line is logged, not the name: 5 is refused twice but logged once. A
  // virtual pad with id 5 passes without being remembered, so the first refusal after it still
  // logs.
  const struct {
    bool virtual_only;
    int32_t id;
    bool is_virtual;
    const char* name;
    int allowed;
    std::string log;
  } kCases[] = {
      {false, 5, false, "Pad X", 1, ""},
      {true, 5, true, "TRX virtual pad", 1, ""},
      {true, 5, false, "Pad X", 0, line},
      {true, 5, false, "Pad X", 0, ""},  // once per id
      {true, 6, false, nullptr, 0, "gamepad: a pad left closed (scripted test run: only virtual pads)\n"},
      {true, 7, false, "", 0, "gamepad: a pad left closed (scripted test run: only virtual pads)\n"},
      {true, 6, false, nullptr, 0, ""},
      {false, 8, false, "Pad X", 1, ""},
  };
  int step = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(step++);
    input_set_virtual_pads_only(c.virtual_only);
    testing::internal::CaptureStderr();
    EXPECT_EQ(input_gamepad_allowed_pad(c.id, c.is_virtual, c.name), c.allowed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
  }
  // Eight ids are remembered (5, 6, 7 and five more); a ninth is logged each time.
  input_set_virtual_pads_only(true);
  testing::internal::CaptureStderr();
  // Three ids are remembered already, so 20 to 24 fill the list and 25 finds no room. The first
  // pass logs six lines and the second only the one for 25, seven in all.
  for (int32_t id = 20; id < 26; ++id) input_gamepad_allowed_pad(id, false, "P");
  for (int32_t id = 20; id < 26; ++id) input_gamepad_allowed_pad(id, false, "P");
  const std::string logs = testing::internal::GetCapturedStderr();
  const std::string one = "gamepad: P left closed (scripted test run: only virtual pads)\n";
  std::string want;
  for (int i = 0; i < 5; ++i) want += one;  // 20..24 remembered
  want += one;                              // 25 is not
  want += one;                              // 25 again
  EXPECT_EQ(logs, want);
}

TEST_F(InputStateTest, SecondPressWithinTwoSeconds) {
  // The answer 1 also forgets the first press, so 5000 starts a new pair though it comes 2000
  // after 3000. At 7500 the gap is 2500, so 7500 replaces 5000 and 9000 pairs with it. A press at
  // 0 is kept as 1, which makes 2001 exactly 2000 later.
  const struct {
    uint64_t now;
    int skip;
    int result;
  } kSteps[] = {
      {1000, 0, 0}, {3000, 0, 1},                              // exactly 2,000 ms later
      {5000, 0, 0}, {7500, 0, 0}, {9000, 0, 1},                // 2.5 s: no; a third within 2 s of the second: yes
      {9100, 1, 0}, {9200, 0, 0}, {9300, 1, 0}, {9400, 0, 1},  // skip changes nothing
      {0, 0, 0},    {2001, 0, 1},                              // a press at 0 is remembered as 1
      {4000, 0, 0}, {3000, 0, 0}, {5000, 0, 1},                // a clock going back is no second press
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.now);
    EXPECT_EQ(input_second_press_2s(s.now, s.skip), s.result);
  }
}

std::vector<std::pair<int, int>> g_key_changes;
void note_key(int key, int pressed, void* user) {
  ++*static_cast<int*>(user);
  g_key_changes.push_back({key, pressed});
}

TEST_F(InputStateTest, MenuStickKeys) {
  using Changes = std::vector<std::pair<int, int>>;
  // With dead zone 0.25 a key presses above 0.6 and releases at 0.35; with 0.5 the limits are 0.75
  // and 0.6. Moving from (0.7, 0.7) to (-0.7, 0) releases down, presses left and releases right in
  // one call, reported in key order 1, 2, 3.
  const struct {
    float dead_zone, x, y;
    Changes changes;
  } kSteps[] = {
      {0.25f, 0.0f, -0.6f, {}},  // press above max(0.5, 0.6)
      {0.25f, 0.0f, -0.61f, {{0, 1}}},
      {0.25f, 0.0f, -0.36f, {}},  // release at dead zone + 0.1 or below
      {0.25f, 0.0f, -0.35f, {{0, 0}}},
      {0.25f, 0.7f, 0.7f, {{1, 1}, {3, 1}}},
      {0.25f, -0.7f, 0.0f, {{1, 0}, {2, 1}, {3, 0}}},
      {0.25f, 0.0f, 0.0f, {{2, 0}}},
      {0.5f, 0.0f, 0.75f, {}},  // press above 0.75
      {0.5f, 0.0f, 0.76f, {{1, 1}}},
      {0.5f, 0.0f, 0.61f, {}},
      {0.5f, 0.0f, 0.6f, {{1, 0}}},
  };
  // Owned by the caller and kept between calls; it is what lets a key stay down between the two
  // limits.
  int keys[4] = {0, 0, 0, 0};
  int calls = 0;
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE(step++);
    input_stick_deadzone_set(s.dead_zone);
    g_key_changes.clear();
    const int before = calls;
    input_stick_menu_keys(s.x, s.y, keys, note_key, &calls);
    EXPECT_EQ(g_key_changes, s.changes);
    EXPECT_EQ(calls - before, static_cast<int>(s.changes.size()));
    for (const auto& [key, pressed] : s.changes) EXPECT_EQ(keys[key], pressed);
  }
  input_stick_menu_keys(0.0f, -0.9f, nullptr, note_key, &calls);  // no state: nothing
  input_stick_menu_keys(0.0f, -0.9f, keys, nullptr, nullptr);     // no callback: state only
  EXPECT_EQ(keys[0], 1);
}

TEST_F(InputStateTest, DeadZoneIsClamped) {
  const struct {
    // NaN fails both range comparisons and must end at the lower bound. The expected results are
    // the same float literals as the inputs or bounds, so exact comparison works.
    float in, stored;
  } kCases[] = {{0.25f, 0.25f}, {0.01f, 0.05f}, {0.05f, 0.05f}, {0.55f, 0.55f}, {0.6f, 0.55f}, {NAN, 0.05f}};
  for (const auto& c : kCases) {
    EXPECT_EQ(input_stick_deadzone_set(c.in), c.stored) << c.in;
    EXPECT_EQ(input_stick_deadzone(), c.stored);
  }
}

// One step of a walk case: a d-pad key of a source, or the stick.
struct Op {
  int source;  // -1: the stick
  int action;
  int down;
  float x, y;
};
Op key(int source, int action, int down = 1) { return {source, action, down, 0, 0}; }
Op stick(float x, float y) { return {-1, 0, 0, x, y}; }

TEST_F(InputStateTest, WalkDirection) {
  // For left then up, the later key takes 0.766 and the earlier 0.643. That points to 220, inside
  // up's band of 135 to 224 and the up-left corner's 200 to 250, hence direction 1, corner 5 and
  // bit 0x20000. Pressed the other way round the angle is 230, which is left.
  const struct {
    const char* name;
    std::vector<Op> ops;
    bool walking;
    float x, y, magnitude;
    int32_t angle, direction, corner;
    uint32_t key_bit;
  } kCases[] = {
      {"left then up", {key(0, kLeft), key(0, kUp)}, true, -0.64278764f, -0.76604444f, 1, 220, 1, 5, 0x20000},
      {"up then left", {key(0, kUp), key(0, kLeft)}, true, -0.76604444f, -0.64278764f, 1, 230, 4, 5, 0x10000},
      {"right then down", {key(0, kRight), key(0, kDown)}, true, 0.64278764f, 0.76604444f, 1, 40, 2, 10, 0x80000},
      {"up", {key(0, kUp)}, true, 0, -1, 1, 180, 1, 0, 0x20000},
      {"up, down later", {key(0, kUp), key(0, kDown)}, true, 0, 1, 1, 0, 2, 0, 0x80000},
      {"down, up later", {key(0, kDown), key(0, kUp)}, true, 0, -1, 1, 180, 1, 0, 0x20000},
      {"up, down, down let go", {key(0, kUp), key(0, kDown), key(0, kDown, 0)}, true, 0, -1, 1, 180, 1, 0, 0x20000},
      {"right, left later", {key(0, kRight), key(0, kLeft)}, true, -1, 0, 1, 270, 4, 0, 0x10000},
      {"left, right later", {key(0, kLeft), key(0, kRight)}, true, 1, 0, 1, 90, 8, 0, 0x40000},
      {"left, right, right let go",
       {key(0, kLeft), key(0, kRight), key(0, kRight, 0)},
       true,
       -1,
       0,
       1,
       270,
       4,
       0,
       0x10000},
      {"key and pad on up, key let go", {key(0, kUp), key(1, kUp), key(0, kUp, 0)}, true, 0, -1, 1, 180, 1, 0, 0x20000},
      {"script source walks", {key(2, kRight)}, true, 1, 0, 1, 90, 8, 0, 0x40000},
      {"the stick source does not", {key(3, kRight)}, false, 0, 0, 0, 0, 0, 0, 0},
      {"a second press of a held key keeps its order",
       {key(0, kLeft), key(0, kUp), key(1, kLeft)},
       true,
       -0.64278764f,
       -0.76604444f,
       1,
       220,
       1,
       5,
       0x20000},
      {"keys before the stick", {stick(0.0f, 0.9f), key(0, kLeft)}, true, -1, 0, 1, 270, 4, 0, 0x10000},
      {"stick 0.3 right", {stick(0.3f, 0.0f)}, true, 1, 0, 0.1f, 90, 8, 0, 0x40000},
      {"stick 0.2 right", {stick(0.2f, 0.0f)}, false, 0, 0, 0, 0, 0, 0, 0},
      {"stick at the dead zone", {stick(0.0f, -0.25f)}, true, 0, -1, 0.1f, 180, 1, 0, 0x20000},
      {"stick 0.6 full", {stick(-0.6f, 0.0f)}, true, -1, 0, 1, 270, 4, 0, 0x10000},
      {"stick 0.59", {stick(-0.59f, 0.0f)}, true, -1, 0, 0.1f, 270, 4, 0, 0x10000},
      {"angle 45", {stick(0.7f, 0.7f)}, true, 0.70710677f, 0.70710677f, 1, 45, 8, 10, 0x40000},
      {"angle 315", {stick(-0.7f, 0.7f)}, true, -0.70710677f, 0.70710677f, 1, 315, 4, 6, 0x10000},
      {"angle 316", {stick(-0.69f, 0.7f)}, true, -0.70200151f, 0.71217543f, 1, 316, 2, 6, 0x80000},
      {"angle 46", {stick(0.7f, 0.69f)}, true, 0.71217543f, 0.70200151f, 1, 46, 8, 10, 0x40000},
      {"stick let go", {stick(0.9f, 0.0f), stick(0.0f, 0.0f)}, false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // One fixture serves the whole table, so held keys, order numbers and the stick are cleared
    // here for each case.
    input_state_reset_for_tests();
    for (const Op& op : c.ops) {
      if (op.source < 0)
        input_stick_dpad_set(op.x, op.y);
      else
        input_pad_button_set(op.source, op.action, op.down);
    }
    const InputWalkVector w = input_walk_vector();
    EXPECT_EQ(input_walk_state().active, c.walking ? 1u : 0u);
    EXPECT_EQ(guest_hook_switch_on(kHookSwitchSlidePad), c.walking) << "the slide pad's walk switch";
    EXPECT_EQ(w.walking, c.walking);
    EXPECT_EQ(input_walk_key_bit(), c.key_bit);
    int32_t direction = -7, corner = -7;
    float magnitude = -7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(input_walk_calc_dir(0, &direction, &corner, &magnitude), c.walking ? 1 : 0);
    testing::internal::GetCapturedStderr();
    if (!c.walking) {
      EXPECT_EQ(direction, -7);  // outs untouched
      continue;
    }
    EXPECT_FLOAT_EQ(w.x, c.x);
    EXPECT_FLOAT_EQ(w.y, c.y);
    EXPECT_EQ(w.angle, c.angle);
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(corner, c.corner);
    EXPECT_EQ(magnitude, c.magnitude);
  }
}

TEST_F(InputStateTest, WalkCornersOfTheAngles) {
  // Angles by stick, at the edges of the corner and direction bands.
  const struct {
    // The rows sit on both sides of the borders: 44 is still down and 45 right, 70 still has a
    // corner and 71 none. Corner 10 runs across the change at 45, so direction and corner switch
    // at different angles.
    int32_t angle, direction, corner;
  } kCases[] = {
      {0, 2, 0},   {19, 2, 0},  {20, 2, 10}, {44, 2, 10}, {45, 8, 10}, {70, 8, 10}, {71, 8, 0},
      {109, 8, 0}, {110, 8, 9}, {134, 8, 9}, {135, 1, 9}, {160, 1, 9}, {161, 1, 0}, {199, 1, 0},
      {200, 1, 5}, {224, 1, 5}, {225, 4, 5}, {250, 4, 5}, {251, 4, 0}, {289, 4, 0}, {290, 4, 6},
      {315, 4, 6}, {316, 2, 6}, {340, 2, 6}, {341, 2, 0}, {359, 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.angle);
    // A stick half a degree before the angle, so that the angle rounds up to it.
    const double r = (c.angle - 0.5) * M_PI / 180.0;
    // Sine goes to x and cosine to y because 0 is down. For 45 the stick stands at 44.5 and rounds
    // up; for 0 it stands at -0.5, which rounds up to 0. The length is about 1, well outside the
    // dead zone.
    input_stick_dpad_set(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)));
    ASSERT_EQ(input_walk_vector().angle, c.angle);
    int32_t direction = 0, corner = 0;
    testing::internal::CaptureStderr();
    input_walk_calc_dir(0, &direction, &corner, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(corner, c.corner);
  }
}

TEST_F(InputStateTest, WalkLogLine) {
  testing::internal::CaptureStderr();
  input_pad_button_set(kKeyboard, kRight, 1);
  input_walk_calc_dir(3, nullptr, nullptr, nullptr);
  input_walk_calc_dir(4, nullptr, nullptr, nullptr);  // the same direction: no line
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "keys: walk right (CalcDir 8, key bit 0x40000, magnitude 1.00, angle 90), frame 3\n");
  input_pad_button_set(kKeyboard, kRight, 0);
  input_pad_button_set(kKeyboard, kLeft, 1);
  // Up is pressed after left and takes the larger share, so the line names up and leaves left as
  // the slide.
  input_pad_button_set(kKeyboard, kUp, 1);
  testing::internal::CaptureStderr();
  input_walk_calc_dir(7, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "keys: walk up (CalcDir 1, key bit 0x20000, magnitude 1.00, angle 220), corner slide left, frame 7\n");
  // Walking stops (nothing held): the logged pair is forgotten, so the same
  // direction is logged again, here from the stick.
  input_pad_button_set(kKeyboard, kLeft, 0);
  input_pad_button_set(kKeyboard, kUp, 0);
  EXPECT_EQ(input_walk_state().logged[0], -1);
  // The length is about 0.31: outside the dead zone, yet short of 0.6, hence magnitude 0.10.
  // Neither axis reaches 0.5, so no d-pad action is pressed. The angle is -140.2, rounded up to
  // -140 and wrapped to 220.
  input_stick_dpad_set(-0.2f, -0.24f);
  testing::internal::CaptureStderr();
  input_walk_calc_dir(9, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "keys: walk up (CalcDir 1, key bit 0x20000, magnitude 0.10, angle 220), corner slide left, frame 9\n");
}

TEST_F(InputStateTest, ModalHandlerKeepsPressesFromTheWalk) {
  // Stands for an open modal screen; the press still counts as held in the pad state but is kept
  // from the walk keys.
  g_modal = modal_takes;
  input_pad_button_set(kKeyboard, kRight, 1);
  EXPECT_EQ(input_pad_state().held[kKeyboard], 1u << kRight);  // the action is still held
  EXPECT_FALSE(input_walk_vector().walking);
  input_pad_button_set(kKeyboard, kRight, 0);
  g_modal = nullptr;
  // A walk begun before the modal screen opened ends when its key is let go.
  input_pad_button_set(kKeyboard, kDown, 1);
  g_modal = modal_takes;
  // Releases pass even with the handler in place; if they were held back, the down bit would stay
  // and the walk would go on.
  input_pad_button_set(kKeyboard, kDown, 0);
  g_modal = nullptr;
  EXPECT_FALSE(input_walk_vector().walking);
  EXPECT_EQ(input_walk_state().active, 0u);
}

}  // namespace
