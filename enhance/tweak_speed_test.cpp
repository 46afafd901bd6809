/*
 * Runs the speed, play-time, run-hold and scaling functions against a fake engine, so time, scene
 * and the play-time counter move only when a test moves them. A test calls the setters, advances
 * the fake and then checks three places: the shared g_tweak state, the calls the fake has recorded
 * and the log lines taken from stderr. Since g_tweak and the fake are global, the fixture resets
 * both around each test, and the loops that need a clean start reset them again per row.
 */
#include "enhance/tweak_speed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/tweak_clock.h"
#include "enhance/tweak_scale.h"
#include "enhance/tweak_state.h"

namespace {

// The engine as the speed code sees it: an injected clock, a play-time
// counter that is up or not, the mute calls and the scene.
struct FakeEngine {
  // Nanoseconds, moved by hand; a test that leaves it alone sees no time pass.
  int64_t now = 0;
  // When false, the counter read reports failure and the scene is -1, whatever the two fields
  // below hold.
  bool game_up = true;
  int64_t counter = 0;
  // Each counter value written back, so that a test can tell no write at all from a write of the
  // same value.
  std::vector<int32_t> writes;
  // The argument of each mute call in order: 1 for muted, 0 for unmuted.
  std::vector<int> mutes;
  // Starts outside battle, which is scene 4.
  int scene = 3;
};
// Global because the binding's lambdas capture nothing and can reach the fake only this way.
FakeEngine g_engine;

// Filled by position: clock, counter read, counter write, mute, scene. A change in the order of
// TweakBinding's members has to be followed here.
const TweakBinding kFake{
    [] { return g_engine.now; },
    [](int64_t* out) {
      if (!g_engine.game_up) return 0;
      *out = g_engine.counter;
      return 1;
    },
    [](int32_t value) {
      // The write also moves the counter, so the next mark starts from the corrected value as it
      // would in the game.
      g_engine.writes.push_back(value);
      g_engine.counter = value;
    },
    [](int on) { g_engine.mutes.push_back(on); },
    [] { return g_engine.game_up ? g_engine.scene : -1; },
};

class TweakSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    // The state is cleaned before the fake is installed, so each test starts at 100 % with
    // fast-forward off, in hold mode and with an un-based clock.
    g_engine = FakeEngine{};
    tweak_reset_for_tests();
    ctrlui_reset_for_tests();
    tweak_binding_install(&kFake);
  }
  void TearDown() override {
    // The fake is taken out before the reset, so it does not stay bound for whatever runs after
    // this test.
    tweak_binding_install(nullptr);
    tweak_reset_for_tests();
    ctrlui_reset_for_tests();
  }
  // The log lines of `act`.
  template <typename F>
  static std::string logged(F act) {
    // GoogleTest allows one stderr capture at a time, so `act` must not call logged() itself.
    // Expectations inside `act` still count as usual.
    testing::internal::CaptureStderr();
    act();
    return testing::internal::GetCapturedStderr();
  }
};

// The game-clock percent, its render steps and the renders per host frame
// the frame loop takes from them.
TEST_F(TweakSpeed, ClockPercentFollowsFastForwardTimesBattleSpeedCappedAt400) {
  // Speed 0 stands for fast-forward off. The percent is speed times battle speed, cut at 400: x3
  // in battle 150 would be 450 and gives 400. Steps round up, so 150 % takes 2 steps.
  const struct {
    int speed, battle, percent, steps, renders;
  } kCases[] = {
      {0, 100, 100, 1, 1}, {0, 150, 150, 2, 1}, {0, 300, 300, 3, 2}, {0, 400, 400, 4, 2}, {2, 100, 200, 2, 1},
      {2, 150, 300, 3, 2}, {2, 200, 400, 4, 2}, {2, 400, 400, 4, 2}, {3, 100, 300, 3, 2}, {3, 150, 400, 4, 2},
      {3, 300, 400, 4, 2}, {4, 100, 400, 4, 2}, {4, 200, 400, 4, 2},
  };
  for (const auto& c : kCases) {
    // Without this a row would start from the speeds of the row before it, and a setter whose
    // value is already in force does nothing.
    tweak_reset_for_tests();
    logged([&] {
      tweak_fast_forward_speed_set(c.speed);
      tweak_fast_forward_set(c.speed != 0 ? 1 : 0);
      tweak_battle_speed_set(c.battle);
    });
    const std::string what = "x" + std::to_string(c.speed) + " in battle " + std::to_string(c.battle);
    EXPECT_EQ(g_tweak.clock_percent, c.percent) << what;
    EXPECT_EQ(tweak_steps_per_frame(), c.steps) << what;
    // One render covers up to two steps; from three steps on the renders are half the steps,
    // rounded up, so 3 and 4 steps both take 2.
    const int renders = tweak_steps_per_frame() >= 3 ? (tweak_steps_per_frame() + 1) / 2 : 1;
    EXPECT_EQ(renders, c.renders) << what;
  }
}

// Under an injected clock the offset grows at (percent - 100) % of real
// time, keeps what it gained across every rate change and never jumps.
TEST_F(TweakSpeed, OffsetNeverJumpsAcrossRateChanges) {
  EXPECT_EQ(tweak_clock_offset(), 0) << "un-based";
  // The rows run in order on one clock, each starting from the rates the last one left. Battle 150
  // under x2 is 300 %, so 1000 ns gain 2000. At x4 battle 150 still holds, but the cap keeps 400
  // %, so 999 ns gain 2997. In the last row 3 ns at 150 % gain 1.5, cut to 1.
  const struct {
    const char* what;
    void (*change)();
    int64_t run_ns;     // real time at the new rate
    int64_t gained_ns;  // the offset's growth over it
  } kSteps[] = {
      {"fast-forward x2", [] { tweak_fast_forward_set(1); }, 1000, 1000},
      {"battle 150 under x2", [] { tweak_battle_speed_set(150); }, 1000, 2000},
      {"fast-forward off in battle", [] { tweak_fast_forward_set(0); }, 1000, 500},
      {"x4 from now on",
       [] {
         // Choosing the speed while fast-forward is off leaves the clock alone; the switch on the
         // next line changes the rate.
         tweak_fast_forward_speed_set(4);
         tweak_fast_forward_set(1);
       },
       999, 2997},
      {"back to real speed",
       [] {
         // Two rate changes at the same instant: the clock passes through 150 % for no time at all
         // and gains nothing from it.
         tweak_fast_forward_set(0);
         tweak_battle_speed_set(100);
       },
       5000, 0},
      {"an odd interval at 150 %", [] { tweak_battle_speed_set(150); }, 3, 1},
  };
  g_engine.now = 1000000;
  int64_t expected = 0;
  logged([&] {
    for (const auto& s : kSteps) {
      // Read before and after the change with `now` standing still, so a difference could only
      // come from the re-base itself.
      const int64_t before = tweak_clock_offset();
      s.change();
      EXPECT_EQ(tweak_clock_offset(), before) << s.what << ": no jump";
      g_engine.now += s.run_ns;
      expected += s.gained_ns;
      EXPECT_EQ(tweak_clock_offset(), expected) << s.what;
    }
  });
  // The total holds what was gained up to the last re-base. The 1 ns of the final row is not in it
  // yet, although tweak_clock_offset() already counts it.
  EXPECT_EQ(g_tweak.clock_offset_total, 1000 + 2000 + 500 + 2997);
}

TEST_F(TweakSpeed, FastForwardSwitchedOnTwiceLogsAndRebasesOnce) {
  g_engine.counter = 61000;
  g_engine.now = 500;
  // No speed was chosen, so the default x2 applies. The log line carries the counter as the fake
  // gives it, in milliseconds.
  const std::string on = logged([] { tweak_fast_forward_set(1); });
  EXPECT_EQ(on, "fast-forward on (x2, clock x2.00), play time 61000 ms\n");
  EXPECT_EQ(g_tweak.rebase_time, 500);
  g_engine.now = 900;
  // 5 is non-zero and so means on, which it already is: no log line, no second mute, and the base
  // stays at 500 although the clock has moved to 900.
  EXPECT_EQ(logged([] { tweak_fast_forward_set(5); }), "") << "already on";
  EXPECT_EQ(g_tweak.rebase_time, 500);
  EXPECT_EQ(g_engine.mutes, std::vector<int>{1});
  // With the game gone the switch still takes effect, and the unreadable play time is logged as
  // -1.
  g_engine.game_up = false;
  EXPECT_EQ(logged([] { tweak_fast_forward_set(0); }), "fast-forward off (x1, clock x1.00), play time -1 ms\n");
  EXPECT_EQ(g_tweak.rebase_time, 900);
  EXPECT_EQ(g_engine.mutes, (std::vector<int>{1, 0}));
}

// At battle speed 400 % both fast-forward states give 400 %: no re-base,
// but the sound is muted and unmuted and the switch logged.
TEST_F(TweakSpeed, FastForwardAtBattleSpeed400MutesAndLogsWithoutRebase) {
  g_engine.now = 100;
  EXPECT_EQ(logged([] { tweak_battle_speed_set(400); }), "battle speed: x4.00 (clock x4.00)\n");
  g_engine.now = 700;
  // x3 of 400 % would be 1200 %, so the cap leaves the percent where it was.
  tweak_fast_forward_speed_set(3);
  EXPECT_EQ(logged([] { tweak_fast_forward_set(1); }), "fast-forward on (x3, clock x4.00), play time 0 ms\n");
  EXPECT_EQ(g_tweak.rebase_time, 100);
  // The base is still 100, so 600 ns have run at 400 % and each has gained three more: 1800.
  EXPECT_EQ(tweak_clock_offset(), 1800);
  EXPECT_EQ(logged([] { tweak_fast_forward_set(0); }), "fast-forward off (x1, clock x4.00), play time 0 ms\n");
  EXPECT_EQ(g_tweak.rebase_time, 100);
  EXPECT_EQ(g_engine.mutes, (std::vector<int>{1, 0}));
  EXPECT_EQ(logged([] { tweak_battle_speed_set(400); }), "") << "already in force";
}

TEST_F(TweakSpeed, FastForwardKeyHoldsOrToggles) {
  logged([] {
    // Hold mode is the default after the reset, so the key's state is passed straight on.
    tweak_fast_forward_key(1);
    EXPECT_EQ(g_tweak.fast_forward_on, 1) << "hold: pressed";
    tweak_fast_forward_key(0);
    EXPECT_EQ(g_tweak.fast_forward_on, 0) << "hold: released";
    // From here the presses alone count: the first switches on, the release between them changes
    // nothing, the second switches off.
    tweak_fast_forward_mode_set(1);
    tweak_fast_forward_key(1);
    tweak_fast_forward_key(0);
    EXPECT_EQ(g_tweak.fast_forward_on, 1) << "toggle: a release does nothing";
    tweak_fast_forward_key(1);
    EXPECT_EQ(g_tweak.fast_forward_on, 0) << "toggle: the next press";
  });
}

// The battle_speed setting applies in battle only; 250 is no setting.
TEST_F(TweakSpeed, BattleSpeedAppliesInBattleOnly) {
  // There is no reset between rows, so the second row also shows the speed falling from 200 to 100
  // on leaving battle. In the third the scene is 4 but the game is not up, so the fake reports -1
  // and battle does not count.
  const struct {
    int setting;
    bool game_up;
    int scene, in_force;
  } kCases[] = {
      {200, true, 4, 200}, {200, true, 3, 100}, {200, false, 4, 100}, {250, true, 4, 100}, {400, true, 4, 400},
  };
  for (const auto& c : kCases) {
    tweak_battle_speed_setting_set(c.setting);
    g_engine.game_up = c.game_up;
    g_engine.scene = c.scene;
    logged(tweak_battle_speed_apply);
    EXPECT_EQ(g_tweak.battle_speed, c.in_force) << c.setting << " in scene " << c.scene;
    EXPECT_EQ(g_tweak.clock_percent, c.in_force);
  }
}

// At 300 % three frames that each advance the counter by 100 ms are written
// back as 33, 33 and 34 ms: 100 ms in all.
TEST_F(TweakSpeed, PlayTimeAdvancesAtRealSpeedWithFractionsCarried) {
  // Each frame's 100 ms, times 100, plus the carried remainder is divided by 300. 10000 gives 33
  // and leaves 100, 10100 gives 33 and leaves 200, 10200 gives 34 and leaves 0.
  logged([] { tweak_battle_speed_set(300); });
  g_engine.counter = 5000;
  const int32_t kAdvances[] = {33, 33, 34};
  const int32_t kRemainders[] = {100, 200, 0};
  int32_t shown = 5000;
  for (int frame = 0; frame < 3; ++frame) {
    // The mark has to be taken before the counter moves, as the fix measures the frame's advance
    // from it. It starts from the value written back last frame, 5033 in the second round.
    tweak_play_time_mark();
    g_engine.counter += 100;  // the game's frame
    tweak_play_time_fix();
    shown += kAdvances[frame];
    EXPECT_EQ(g_engine.counter, shown) << frame;
    EXPECT_EQ(g_tweak.play_time_remainder, kRemainders[frame]) << frame;
  }
  EXPECT_EQ(g_engine.counter, 5100);
}

TEST_F(TweakSpeed, PlayTimeLeftAloneOutsideAFrameOfFastPlay) {
  // A frame's advance is corrected only when the clock runs fast and the advance is plausible:
  // zero, a whole second and a step back are left as they are, since a loaded game, for one, can
  // move the counter without play.
  const struct {
    const char* what;
    int battle;
    int64_t advance;
    bool game_up_after;
  } kCases[] = {
      {"no advance", 300, 0, true},   {"a jump of a second", 300, 1000, true}, {"a jump back", 300, -5, true},
      {"real speed", 100, 100, true}, {"the game went away", 300, 100, false},
  };
  for (const auto& c : kCases) {
    tweak_reset_for_tests();
    // Also empties the list of writes, on which the check below depends.
    g_engine = FakeEngine{};
    g_engine.counter = 7000;
    logged([&] { tweak_battle_speed_set(c.battle); });
    tweak_play_time_mark();
    g_engine.counter += c.advance;
    // Changed between mark and fix, so in the last row the mark succeeds and the read in the fix
    // fails.
    g_engine.game_up = c.game_up_after;
    tweak_play_time_fix();
    EXPECT_TRUE(g_engine.writes.empty()) << c.what;
    EXPECT_EQ(g_engine.counter, 7000 + c.advance) << c.what;
  }
  // Without the game the mark is 0.
  g_engine.game_up = false;
  // A stale value is planted so that the 0 below must come from the call and not from the reset.
  g_tweak.play_time_mark = 123;
  tweak_play_time_mark();
  EXPECT_EQ(g_tweak.play_time_mark, 0);
}

TEST_F(TweakSpeed, RunHoldAndHalvedFrames) {
  EXPECT_EQ(tweak_run_active(), 0);
  tweak_run_hold_set(2, 1);
  tweak_run_hold_set(4, 1);
  // Bits 2 and 4 together. Each source owns its bit, so letting go of the pad button cannot end a
  // run that the script still holds.
  EXPECT_EQ(g_tweak.run_held, 6u);
  tweak_run_hold_set(2, 0);
  EXPECT_EQ(tweak_run_active(), 1) << "the script still holds run";
  // Clearing bits that are not set does no harm; 7 drops all three sources at once.
  tweak_run_hold_set(7, 0);
  EXPECT_EQ(tweak_run_active(), 0);
  tweak_always_run_set(1);
  EXPECT_EQ(tweak_run_active(), 1);

  // The order matters, as odd counts share one alternation. The three 7s give 4, 3, 4, the 8 takes
  // no turn, and 5 rounds down to 2. Then 1, 0 and -3 come back unchanged without using up the
  // turn, so the last 3 rounds up to 2.
  const struct {
    int frames, halved;
  } kFrames[] = {{7, 4}, {7, 3}, {7, 4}, {8, 4}, {5, 2}, {1, 1}, {0, 0}, {-3, -3}, {3, 2}};
  for (const auto& c : kFrames) EXPECT_EQ(tweak_run_halve_frames(c.frames), c.halved) << c.frames;
}

TEST_F(TweakSpeed, ScaleFunctions) {
  // Results are cut towards zero and then limited: 25 % of 7 is 1.75 and gives 1, 1 HP on easy
  // stays 1, and HP ends at 999999. Easy means 75 % for HP but 50 % for damage; hard is 150 % for
  // both. Damage is negative and stays within -1 to -9999, while a positive value is healing and
  // is not scaled.
  const struct {
    const char* what;
    int (*scale)(int);
    int difficulty, encounter, in, out;
  } kOneArg[] = {
      {"encounter 25 %", tweak_scale_encounter, 1, 25, 40, 10},
      {"encounter 25 % of 7", tweak_scale_encounter, 1, 25, 7, 1},
      {"encounter 0 %", tweak_scale_encounter, 1, 0, 40, 0},
      {"encounter 100 %", tweak_scale_encounter, 1, 100, 40, 40},
      {"encounter of 0", tweak_scale_encounter, 1, 50, 0, 0},
      {"hard HP", tweak_scale_by_difficulty, 2, 100, 1000, 1500},
      {"easy HP", tweak_scale_by_difficulty, 0, 100, 1000, 750},
      {"easy HP of 1", tweak_scale_by_difficulty, 0, 100, 1, 1},
      {"normal HP", tweak_scale_by_difficulty, 1, 100, 1000, 1000},
      {"hard HP past the product limit", tweak_scale_by_difficulty, 2, 100, 666667, 999999},
      {"hard HP just under it", tweak_scale_by_difficulty, 2, 100, 666665, 999997},
      {"hard 0 HP", tweak_scale_by_difficulty, 2, 100, 0, 0},
      {"hard -1 damage", tweak_scale_negative_by_difficulty, 2, 100, -1, -1},
      {"hard -10,000 damage", tweak_scale_negative_by_difficulty, 2, 100, -10000, -9999},
      {"easy -300 damage", tweak_scale_negative_by_difficulty, 0, 100, -300, -150},
      {"easy -1 damage", tweak_scale_negative_by_difficulty, 0, 100, -1, -1},
      {"hard -6,666 damage", tweak_scale_negative_by_difficulty, 2, 100, -6666, -9999},
      {"normal damage", tweak_scale_negative_by_difficulty, 1, 100, -300, -300},
      {"hard healing", tweak_scale_negative_by_difficulty, 2, 100, 300, 300},
      {"hard huge damage in 64 bits", tweak_scale_negative_by_difficulty, 2, 100, -2000000000, -9999},
      {"hard huge HP in 64 bits", tweak_scale_by_difficulty, 2, 100, 2000000000, 999999},
  };
  for (const auto& c : kOneArg) {
    // Both settings are set for each row, so no row depends on the one before it.
    tweak_difficulty_set(c.difficulty);
    tweak_encounter_rate_set(c.encounter);
    EXPECT_EQ(c.scale(c.in), c.out) << c.what;
  }
  // A reward above zero stays at least 1 and stops at 100000: 30000 at 400 % would be 120000. 333
  // at 150 % is 499.5 and gives 499. Scaling down leaves negative values untouched.
  const struct {
    const char* what;
    int (*scale)(int, int);
    int v, percent, out;
  } kTwoArgs[] = {
      {"reward of 1 at 50 %", tweak_scale_reward, 1, 50, 1},
      {"reward at 400 %", tweak_scale_reward, 5000, 400, 20000},
      {"reward capped", tweak_scale_reward, 30000, 400, 100000},
      {"reward at 150 %", tweak_scale_reward, 333, 150, 499},
      {"reward of 0", tweak_scale_reward, 0, 400, 0},
      {"reward in 64 bits", tweak_scale_reward, 2000000000, 400, 100000},
      {"down at 50 %", tweak_scale_down, 9, 50, 4},
      {"down to at least 1", tweak_scale_down, 3, 50, 1},
      {"down at 100 %", tweak_scale_down, 9, 100, 9},
      {"down of a negative", tweak_scale_down, -9, 50, -9},
  };
  for (const auto& c : kTwoArgs) EXPECT_EQ(c.scale(c.v, c.percent), c.out) << c.what;

  const int kDifficultyPercent[] = {75, 100, 150};
  for (int d = 0; d < 3; ++d) {
    tweak_difficulty_set(d);
    EXPECT_EQ(tweak_difficulty_percent(), kDifficultyPercent[d]) << d;
  }
  // The rates are still 100 from the reset; one rate away from 100 is enough to make them active.
  EXPECT_EQ(tweak_reward_rates_active(), 0);
  tweak_reward_rates_set(100, 100, 150);
  EXPECT_EQ(tweak_reward_rates_active(), 1);
}

}  // namespace
