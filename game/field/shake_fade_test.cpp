// The screen shake and fade over field steps: the SHAKE operands, the
// envelopes and wave forms, the offsets where the charas and the map layers
// are drawn, the fade's states and triggers, the flash countdown.
#include "game/field/shake_fade.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/state/levels.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_fixture.h"
#include "game/field/map_scroll.guest.h"
#include "game/field/shake_fade.guest.h"
#include "runtime/arith.h"
#include "support/event_builder.h"
#include "support/field_image.h"
#include "support/rand_script.h"

namespace {

using events::lines::Shake;
using Offsets = std::vector<std::pair<int32_t, int32_t>>;

constexpr uint8_t kRise = 0, kSteady = 1, kFall = 2;

class ShakeFadeTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    fieldimage::write_shake_forms(image());
    on_field(FieldClass_InitShakeInfo);
    on_field(FieldClass_InitFadeInfo);
    field().trigger_count = 0;
  }

  FieldShakeInfo& shake() { return field().shake; }
  // A shake line's operands: the envelope, the form and both axes.
  static Shake wave(uint8_t envelope, uint8_t form, uint8_t ax, int16_t px, uint8_t ay = 0, int16_t py = 0) {
    Shake s;
    s.envelope = envelope;
    s.form = form;
    s.amplitude_x = ax;
    s.period_x = px;
    s.amplitude_y = ay;
    s.period_y = py;
    return s;
  }
  FieldFadeInfo& fade() { return field().fade; }
  void start(const Shake& s) {
    line_ = events::lines::shake(s);
    on_field(FieldClass_ScriptShake, {guest_addr(line_.data())});
  }
  // The offsets after each of n steps.
  Offsets steps(int n) {
    Offsets out;
    for (int k = 0; k < n; ++k) {
      on_field(FieldClass_MoveShake);
      out.emplace_back(shake().offset_x, shake().offset_y);
    }
    return out;
  }
  // The trigger types queued since the last call.
  std::vector<int32_t> new_triggers() {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < field().trigger_count; ++k) {
      out.push_back(field().triggers[k].type);
      EXPECT_EQ(field().triggers[k].value, 0);
    }
    field().trigger_count = 0;
    return out;
  }
  void set_fade(uint32_t direction, uint32_t kind, uint32_t colour, int32_t steps) {
    on_field(FieldClass_SetFade, {direction, kind, colour, arg(steps)});
  }
  void fade_step() { on_field(FieldClass_MoveFade); }
  // Chara record n holding event `id` at a pixel position of its own.
  void chara(int n, int32_t id) {
    FieldChara& c = field().charas[n];
    c.event_id = id;
    c.slot = n;
    c.pixel_x = 100 + 10 * n;
    c.pixel_y = 60 + 4 * n;
  }

  events::lines::Line line_;
};

// Steady shakes of each form on x (and on y with amplitudes and periods of
// their own), the wave clock running on from `clock`.
TEST_F(ShakeFadeTest, WaveFormsOverTheClock) {
  struct Case {
    const char* name;
    uint8_t form;
    uint8_t ax;
    int16_t px;
    uint8_t ay;
    int16_t py;
    int32_t clock;
    Offsets offsets;
  };
  const Case cases[] = {
      {"triangle 8 x 10, triangle 4 x 20",
       fieldimage::kTriangleForm,
       10,
       8,
       20,
       4,
       7,
       {{0, 0}, {2, 10}, {5, 0}, {2, -10}, {0, 0}, {-2, 10}, {-5, 0}, {-2, -10}, {0, 0}}},
      {"triangle of period 1: phase 0", fieldimage::kTriangleForm, 10, 1, 10, 1, 0, {{0, 0}, {0, 0}, {0, 0}}},
      {"triangle of period 0: the clock is the phase",
       fieldimage::kTriangleForm,
       10,
       0,
       0,
       0,
       0,
       {{5, 0}, {0, 0}, {-5, 0}, {0, 0}, {5, 0}, {10, 0}}},
      {"parabola 8 x 10",
       fieldimage::kParabolaForm,
       10,
       8,
       10,
       8,
       7,
       {{0, 0}, {3, 3}, {5, 5}, {3, 3}, {0, 0}, {-3, -3}, {-5, -5}, {-3, -3}}},
      {"parabola of period 1", fieldimage::kParabolaForm, 10, 1, 10, 1, 0, {{0, 0}, {0, 0}}},
      {"parabola of period 0", fieldimage::kParabolaForm, 10, 0, 10, 0, 0, {{0, 0}, {0, 0}, {40, 40}, {120, 120}}},
      {"the clock wraps before 0x7fffffff", fieldimage::kTriangleForm, 10, 8, 10, 8, 0x7ffffffe, {{0, 0}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shake().clock = c.clock;
    start(wave(kSteady, c.form, c.ax, c.px, c.ay, c.py));
    EXPECT_EQ(shake().clock, c.clock) << "a new shake keeps the clock";
    EXPECT_EQ(steps(static_cast<int>(c.offsets.size())), c.offsets);
    EXPECT_TRUE(new_triggers().empty());
    EXPECT_EQ(shake().envelope, kSteady);
  }
}

// The sine form: (A x GetSin(256 p / P)) >> 8 with the shift arithmetic,
// then halved toward zero; 256 p / P is 0 for a period of 0.
TEST_F(ShakeFadeTest, SineForm) {
  auto sin = [&](int32_t a) { return static_cast<int32_t>(call(GameClass_GetSin, {game_addr(), arg(a)})); };
  auto offset = [&](int32_t amplitude, int32_t angle) {
    return arm::div(arm::shr(arm::mul(amplitude, sin(angle)), 8), 2);
  };
  ASSERT_NE(sin(32), 0);
  start(wave(kSteady, fieldimage::kSineForm, 7, 8, 9, 0));
  Offsets want;
  for (int32_t clock = 1; clock <= 8; ++clock) want.emplace_back(offset(7, 256 * (clock % 8) / 8), offset(9, 0));
  EXPECT_EQ(steps(8), want);
  // Phase 5 of 8: a negative product whose arithmetic shift rounds down.
  EXPECT_NE(arm::shr(arm::mul(7, sin(160)), 8), arm::div(arm::mul(7, sin(160)), 256));
}

// Rand(2A + 1) - A, x drawn before y; amplitude 0 still draws Rand(1).
TEST_F(ShakeFadeTest, RandomForm) {
  RandScript rand;
  rand.draw(11, 8).draw(21, 0).draw(11, 0).draw(21, 20);
  start(wave(kSteady, fieldimage::kRandomForm, 5, 0, 10, 0));
  EXPECT_EQ(steps(2), (Offsets{{1, -5}, {-2, 5}}));
  rand.expect_done();
  rand.draw(1, 0).draw(1, 0);
  start(wave(kSteady, fieldimage::kRandomForm, 0, 0));
  EXPECT_EQ(steps(1), (Offsets{{0, 0}}));
}

// Forms above 3 (compared unsigned) compute no wave: the offsets halve.
TEST_F(ShakeFadeTest, FormsWithoutAWaveHalveTheOffsets) {
  for (int32_t form : {4, 200, -1}) {
    SCOPED_TRACE(form);
    start(wave(kSteady, 0, 10, 8));
    shake().wave = form;
    shake().offset_x = 45;
    shake().offset_y = -45;
    EXPECT_EQ(steps(7), (Offsets{{22, -22}, {11, -11}, {5, -5}, {2, -2}, {1, -1}, {0, 0}, {0, 0}}));
  }
}

// The envelope over the steps of a triangle of period 8 and amplitude 10:
// the amplitude scaled by the elapsed steps, the end after duration + 1
// steps with trigger 15 (a rise goes on steadily), the immediate stop of a
// rise or fall without a duration.
TEST_F(ShakeFadeTest, EnvelopesOverSteps) {
  struct Case {
    const char* name;
    uint8_t envelope;
    int16_t duration;
    std::vector<int32_t> x;  // offset x after each step
    int trigger_step;        // the step (from 1) that raises trigger 15, 0 none
    int32_t envelope_after;
  };
  const Case cases[] = {
      {"fall of duration 0 stops at once", kFall, 0, {0}, 0, -1},
      {"rise of duration 0 stops at once", kRise, 0, {0}, 0, -1},
      {"steady of duration 0 never ends", kSteady, 0, {2, 5, 2, 0, -2, -5, -2, 0, 2, 5, 2, 0, -2, -5}, 0, kSteady},
      {"fall of duration 3: four steps", kFall, 3, {2, 3, 1, 0}, 4, -1},
      {"steady of duration 3: four steps", kSteady, 3, {2, 5, 2, 0}, 4, -1},
      {"rise of duration 4 becomes steady", kRise, 4, {0, 1, 1, 0, -2, -5, -2, 0, 2}, 5, kSteady},
      {"another envelope: no amplitude", 7, 2, {0, 0, 0}, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_field(FieldClass_InitShakeInfo);
    Shake line = wave(c.envelope, fieldimage::kTriangleForm, 10, 8, 10, 8);
    line.duration = c.duration;
    start(line);
    std::vector<int32_t> x;
    for (size_t k = 1; k <= c.x.size(); ++k) {
      on_field(FieldClass_MoveShake);
      x.push_back(shake().offset_x);
      EXPECT_EQ(shake().offset_y, shake().offset_x);
      const std::vector<int32_t> want =
          static_cast<int>(k) == c.trigger_step ? std::vector<int32_t>{15} : std::vector<int32_t>{};
      EXPECT_EQ(new_triggers(), want) << "step " << k;
    }
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(shake().envelope, c.envelope_after);
    if (c.envelope_after == -1) {
      EXPECT_EQ(shake().clock, 0) << "a stop clears the whole record";
      EXPECT_EQ(shake().amplitude_x, 0);
      EXPECT_FALSE(shake_fade::shake_active(shake()));
    } else {
      EXPECT_EQ(shake().duration, 0);
    }
  }
  // An idle shake does nothing, the clock included.
  on_field(FieldClass_InitShakeInfo);
  steps(3);
  EXPECT_EQ(shake().clock, 0);
}

// Every SHAKE operand in its word; the targets of the event ids that have
// a chara in words 0 and 1, word 2 kept; the switch as 0 or 1, cleared
// without a duration.
TEST_F(ShakeFadeTest, ShakeOperands) {
  chara(9, 7);
  chara(40, 8);
  chara(50, 9);
  field().charas[50].slot = 200;  // no bit of the set
  struct Case {
    uint8_t wait;
    int16_t duration;
    int32_t stored;
  };
  for (const Case& c : {Case{5, 300, 1}, Case{1, 0, 0}, Case{0, 300, 0}, Case{1, -2, 1}}) {
    SCOPED_TRACE(std::to_string(c.wait) + " " + std::to_string(c.duration));
    shake() = FieldShakeInfo{3, 3, 3, 77, 9, 9, 3, 4, 1, 1, 1, 1, 1, {0xffffffffu, 0xffffffffu, 0x00abc000u}};
    Shake line = wave(kFall, 200, 250, -8, 6, 0x1234);
    line.duration = c.duration;
    line.wait = c.wait;
    line.what = 0x81;
    line.ids = {7, 99, 8, 9};
    start(line);
    const FieldShakeInfo& s = shake();
    EXPECT_EQ(s.envelope, kFall);
    EXPECT_EQ(s.wave, 200);
    EXPECT_EQ(s.target_kind, 0x81);
    EXPECT_EQ(s.clock, 77);
    EXPECT_EQ(s.elapsed, 0);
    EXPECT_EQ(s.duration, c.duration);
    EXPECT_EQ(s.offset_x, 0);
    EXPECT_EQ(s.offset_y, 0);
    EXPECT_EQ(s.amplitude_x, 250);
    EXPECT_EQ(s.amplitude_y, 6);
    EXPECT_EQ(s.period_x, -8);
    EXPECT_EQ(s.period_y, 0x1234);
    EXPECT_EQ(s.wait, c.stored);
    EXPECT_EQ(s.targets[0], 1u << 9);
    EXPECT_EQ(s.targets[1], 1u << 8);
    EXPECT_EQ(s.targets[2], 0x00abc000u);
    EXPECT_EQ(field().chip_images[0].image, -1) << "nothing past the set";
  }
}

// What shakes: bit 0 the map layers (their drawn scroll less the offsets),
// bit 1 every chara; the charas of the target set shake whatever it is.
TEST_F(ShakeFadeTest, WhatShakesThroughTheDrawnPositions) {
  mapdata::Map m;
  m.width = 40;
  m.height = 30;
  m.layers.push_back(mapdata::cell_layer(40, 30));
  m.layers.back().rate_x = m.layers.back().rate_y = 16;
  read_map(m);
  field().view_width = 640.0f;
  field().view_height = 384.0f;
  chara(5, 50);
  field().look_index = 5;
  field().charas[5].pixel_x = 800;
  field().charas[5].pixel_y = 500;
  on_field(FieldClass_InitScroll);
  chara(9, 7);
  chara(12, 30);
  auto drawn = [&](int n) {
    const uint64_t c = guest_addr(&field().charas[n]);
    return std::pair{ask(FieldClass_GetCharaAnimePositionX, {c}), ask(FieldClass_GetCharaAnimePositionY, {c})};
  };
  auto scroll = [&] {
    return std::pair{ask(FieldClass_GetDrawScrollPosX, {0}), ask(FieldClass_GetDrawScrollPosY, {0})};
  };
  const auto target = drawn(9), other = drawn(12);
  const auto map = scroll();
  struct Case {
    uint8_t what;
    std::vector<uint8_t> ids;
    bool layers, target, others;
  };
  const Case cases[] = {
      {1, {}, true, false, false},  {2, {}, false, true, true},  {0, {7}, false, true, false},
      {0, {}, false, false, false}, {1, {7}, true, true, false}, {3, {7}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.what) + (c.ids.empty() ? " without targets" : " with a target"));
    shake().clock = 1;
    Shake line = wave(kSteady, fieldimage::kTriangleForm, 10, 8, 20, 8);
    line.what = c.what;
    line.ids = c.ids;
    start(line);
    steps(1);
    const int32_t dx = shake().offset_x, dy = shake().offset_y;
    ASSERT_EQ(std::pair(dx, dy), std::pair(5, 10));
    EXPECT_EQ(drawn(9), c.target ? std::pair(target.first + dx, target.second + dy) : target);
    EXPECT_EQ(drawn(12), c.others ? std::pair(other.first + dx, other.second + dy) : other);
    EXPECT_EQ(scroll(), c.layers ? std::pair(map.first - dx, map.second - dy) : map);
  }
}

// A wave form table entry that is none of the handlers ends the program.
TEST_F(ShakeFadeTest, UnknownWaveHandlerIsFatal) {
  const uint8_t bad = 9;
  image().write_bytes(fieldimage::kShakeForms + 2, &bad, 1);
  start(wave(kSteady, 2, 1, 8));
  EXPECT_EXIT(on_field(FieldClass_MoveShake), testing::ExitedWithCode(1), "0x31901d");
}

// A fade out over 30 steps: starting, running from the next step, covered
// when the counter reaches the steps (triggers 5 then 4), covered after.
TEST_F(ShakeFadeTest, FadeOutCoversTheScreen) {
  set_fade(0, 0, 0x204080ffu, 30);
  EXPECT_EQ(fade().state, 1);
  EXPECT_EQ(fade().requested_state, 1);
  EXPECT_EQ(fade().colour, 0x204080ffu);
  EXPECT_EQ(fade().counter, 0);
  EXPECT_TRUE(shake_fade::fade_active(fade()));
  fade_step();
  EXPECT_EQ(fade().state, 1);
  EXPECT_EQ(fade().requested_state, 2);
  for (int32_t k = 1; k <= 30; ++k) {
    fade_step();
    EXPECT_EQ(fade().state, 2);
    EXPECT_EQ(fade().counter, k);
    EXPECT_EQ(new_triggers(), k == 30 ? (std::vector<int32_t>{5, 4}) : std::vector<int32_t>{}) << k;
  }
  EXPECT_EQ(fade().requested_state, 3);
  for (int k = 0; k < 5; ++k) fade_step();
  EXPECT_EQ(fade().state, 3);
  EXPECT_EQ(fade().counter, 30);
  EXPECT_TRUE(new_triggers().empty());
}

// A fade in starts at the full count and clears the whole record as the
// counter leaves 1 (the flash too), with triggers 6 then 4.
TEST_F(ShakeFadeTest, FadeInClearsTheRecord) {
  set_fade(1, 0, 0x000000ffu, 30);
  EXPECT_EQ(fade().counter, 30);
  fade().flash_colour = 0xff0000ffu;
  fade().flash_countdown = 40;
  fade_step();
  for (int32_t k = 29; k >= 1; --k) {
    fade_step();
    EXPECT_EQ(fade().counter, k);
    EXPECT_TRUE(new_triggers().empty());
  }
  fade_step();
  EXPECT_EQ(new_triggers(), (std::vector<int32_t>{6, 4}));
  const FieldFadeInfo cleared{};
  EXPECT_EQ(std::memcmp(&fade(), &cleared, sizeof cleared), 0);
  EXPECT_FALSE(shake_fade::fade_active(fade()));
}

// A fade of fewer than one step runs one; a direction other than 0 runs
// back from the colour; a wipe keeps no colour.
TEST_F(ShakeFadeTest, FadesThatWouldNeverEnd) {
  struct Case {
    const char* name;
    uint32_t direction, kind;
    int32_t steps;
    int32_t stored_direction, stored_steps;
    uint32_t colour;
    std::vector<int32_t> end;
    int end_step;
  };
  const Case cases[] = {
      {"0 steps", 0, 0, 0, 0, 1, 0x112233ffu, {5, 4}, 2},
      {"-3 steps", 0, 0, -3, 0, 1, 0x112233ffu, {5, 4}, 2},
      {"direction 2", 2, 0, 3, 1, 3, 0x112233ffu, {6, 4}, 4},
      {"direction -1, 0 steps", 0xffffffffu, 0, 0, 1, 1, 0x112233ffu, {6, 4}, 2},
      {"a wipe", 0, 2, 2, 0, 2, 0, {5, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_field(FieldClass_InitFadeInfo);
    set_fade(c.direction, c.kind, 0x112233ffu, c.steps);
    EXPECT_EQ(fade().direction, c.stored_direction);
    EXPECT_EQ(fade().steps, c.stored_steps);
    EXPECT_EQ(fade().kind, static_cast<int32_t>(c.kind));
    EXPECT_EQ(fade().colour, c.colour);
    for (int k = 1; k <= c.end_step; ++k) {
      fade_step();
      EXPECT_EQ(new_triggers(), k == c.end_step ? c.end : std::vector<int32_t>{}) << k;
    }
  }
}

// The flash countdown runs down with every fade step and raises trigger 13
// as it leaves 1; a negative countdown stays.
TEST_F(ShakeFadeTest, FlashCountdown) {
  struct Case {
    int32_t countdown;
    std::vector<int32_t> after;
    int trigger_step;
  };
  for (const Case& c : {Case{3, {2, 1, 0, 0}, 3}, Case{1, {0, 0}, 1}, Case{-6, {-6, -6}, 0}, Case{0, {0}, 0}}) {
    SCOPED_TRACE(c.countdown);
    fade().flash_countdown = c.countdown;
    for (size_t k = 0; k < c.after.size(); ++k) {
      fade_step();
      EXPECT_EQ(fade().flash_countdown, c.after[k]);
      const bool fires = static_cast<int>(k) + 1 == c.trigger_step;
      EXPECT_EQ(new_triggers(), fires ? std::vector<int32_t>{13} : std::vector<int32_t>{});
    }
    EXPECT_EQ(fade().state, 0);
  }
}

}  // namespace
