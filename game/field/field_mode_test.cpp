#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/field/field_mode.guest.h"
#include "game/field/field_provider.h"
#include "support/game_object_fixture.h"

namespace {

class FieldModeTest : public GameObjectTest {
 protected:
  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  void modes(uint32_t current, uint32_t requested) {
    field().mode = current;
    field().next_mode = requested;
  }
  void step() { call(FieldClass_SceneMain, {field_addr()}); }
  void request(uint32_t word, uint32_t param = 0) { call(FieldClass_SetNextMode_param, {field_addr(), word, param}); }

 public:
  // The counters of the mode machine.
  struct Counts {
    int32_t mode_steps, init_steps, main_steps, pause_phase, pause_steps;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() {
    const FieldClass& f = field();
    return {f.mode_steps, f.init_steps, f.main_steps, f.pause_phase, f.pause_steps};
  }

 protected:
  void set_counts(const Counts& c) {
    FieldClass& f = field();
    f.mode_steps = c.mode_steps, f.init_steps = c.init_steps, f.main_steps = c.main_steps;
    f.pause_phase = c.pause_phase, f.pause_steps = c.pause_steps;
  }
};

std::ostream& operator<<(std::ostream& o, const FieldModeTest::Counts& c) {
  return o << "{" << c.mode_steps << ", " << c.init_steps << ", " << c.main_steps << ", " << c.pause_phase << ", "
           << c.pause_steps << "}";
}

// A request writes the requested word and parameter only; the last request
// of a step wins.
TEST_F(FieldModeTest, RequestsWriteTheRequestedWord) {
  field().mode = 0x20000;
  field().mode_param = 7;
  call(FieldClass_SetNextMode_param, {field_addr(), 0x20100, 33});
  EXPECT_EQ(field().next_mode, 0x20100u);
  EXPECT_EQ(field().next_mode_param, 33);
  call(FieldClass_SetNextMode, {field_addr(), 0x40000});
  EXPECT_EQ(field().next_mode, 0x40000u) << "the second request wins";
  EXPECT_EQ(field().next_mode_param, 0) << "the one-argument form clears the parameter";
  EXPECT_EQ(field().mode, 0x20000u);
  EXPECT_EQ(field().mode_param, 7);
}

TEST_F(FieldModeTest, PendingChangeQueries) {
  struct Case {
    uint32_t current, requested;
    bool update, main_change, scene_change;
  };
  const Case cases[] = {
      {0x20000, 0x20000, false, false, false},  // nothing pending
      {0x20000, 0x20101, true, false, false},   // a sub-step of the same index
      {0x20000, 0x30000, true, true, false},    // into the menu pause
      {0x20000, 0x30005, true, true, false},
      {0x20000, 0x60001, true, true, false},  // into the scene pause
      {0x20000, 0x40000, true, true, true},   // into the battle pause
      {0x20000, 0x10000, true, true, true},   // a map change
      {0x20000, 0x100000, true, true, true},  // the end
      {0x30000, 0x20000, true, true, true},   // a pause back to Main
      {0x60100, 0x20000, true, true, true},
      {0x20000, 0x50000, true, true, true},  // index 5 has no handler and leaves the scene
      {0x0, 0x10002, true, true, true},      // from the idle word
  };
  for (const Case& c : cases) {
    modes(c.current, c.requested);
    const std::string what = std::to_string(c.current) + " -> " + std::to_string(c.requested);
    EXPECT_EQ(call(FieldClass_IsUpdateMode, {field_addr()}), c.update ? 1u : 0u) << what;
    EXPECT_EQ(call(FieldClass_IsUpdateNextMainMode, {field_addr()}), c.main_change ? 1u : 0u) << what;
    EXPECT_EQ(call(FieldClass_IsUpdateNextSceneChange, {field_addr()}), c.scene_change ? 1u : 0u) << what;
  }
}

TEST_F(FieldModeTest, WordParts) {
  field().mode = 0x40102;
  field().prev_mode = 0x20101;
  EXPECT_EQ(call(FieldClass_GetMode, {field_addr()}), 0x40102u);
  EXPECT_EQ(call(FieldClass_GetPrevMode, {field_addr()}), 0x20101u);
  EXPECT_EQ(call(FieldClass_GetMainMode, {field_addr()}), 0x40000u);
  EXPECT_EQ(call(FieldClass_GetSubMode, {field_addr()}), 0x102u);
  field().mode = 0xFFFFFFFF;
  EXPECT_EQ(call(FieldClass_GetMode, {field_addr()}), 0xFFFFFFFFu) << "the whole word, upper half of x0 zero";
  // The static two: their arguments from x0.
  EXPECT_EQ(call(FieldClass_ToSubMode, {0x61000}), 0x1000u);
  EXPECT_EQ(call(FieldClass_ToSubMode, {0xFFFF8001}), 0x8001u);
  struct Pair {
    uint32_t a, b;
    bool change;
  };
  for (const Pair p : {Pair{0x20000, 0x20101, false}, Pair{0x20000, 0x30000, true}, Pair{0x10003, 0x10000, false},
                       Pair{0x100000, 0x101000, false}, Pair{0x0, 0x10000, true}, Pair{0x80000000, 0x0, true}})
    EXPECT_EQ(call(FieldClass_IsMainModeChange, {p.a, p.b}), p.change ? 1u : 0u) << p.a << " " << p.b;
}

// Steps of mode words whose index has no handler (5, 7, beyond the table):
// the requests taken over at the next step, the last one of a step winning,
// and the counters. A change of index clears the pause phase and its steps;
// a change of sub-step restarts only the steps in mode.
TEST_F(FieldModeTest, StepsTakeOverTheLastRequest) {
  modes(0x50000, 0x50000);
  set_counts({4, 9, 3, 2, 5});
  field().mode_param = 6;
  game().reserve_soft[0] = game().reserve_soft[1] = -1;
  struct Step {
    std::vector<std::pair<uint32_t, uint32_t>> requests;  // made before the step
    uint32_t mode, prev;
    int32_t param;
    Counts after;
  };
  const Step steps[] = {
      {{}, 0x50000, 0, 6, {5, 10, 3, 2, 6}},                                  // nothing pending
      {{{0x70001, 4}, {0x50002, 9}}, 0x50002, 0x50000, 9, {1, 11, 3, 2, 7}},  // two requests: the last wins
      {{{0x70000, 1}}, 0x70000, 0x50002, 1, {1, 12, 3, 0, 1}},                // another index
      {{{0x110000, 0}}, 0x110000, 0x70000, 0, {1, 13, 3, 0, 1}},              // index 17: no handler
      {{{0xFFFF0003, 2}}, 0xFFFF0003, 0x110000, 2, {1, 14, 3, 0, 1}},
      {{}, 0xFFFF0003, 0x110000, 2, {2, 15, 3, 0, 2}},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    for (const auto& [w, p] : s.requests) request(w, p);
    step();
    EXPECT_EQ(field().mode, s.mode);
    EXPECT_EQ(field().prev_mode, s.prev);
    EXPECT_EQ(field().mode_param, s.param);
    EXPECT_EQ(field().next_mode, s.mode) << "nothing pending after the step";
    EXPECT_EQ(counts(), s.after);
    EXPECT_EQ(game().wipe_active, 0) << "no handler ran";
    EXPECT_EQ(game().reserve_soft[0], -1) << "outside the field scene no soft keys are reported";
  }
}

// A change of sub-step keeps the pause phase, its steps and the steps in
// Main; a change of index into a mode without entry action clears the pause
// pair only.
TEST_F(FieldModeTest, UpdateModeKeepsCountersWithinAnIndex) {
  struct Case {
    uint32_t from, to;
    Counts after;
  };
  const Case cases[] = {
      {0x20000, 0x20101, {0, 9, 3, 2, 5}}, {0x20101, 0x20000, {0, 9, 3, 2, 5}}, {0x60000, 0x60100, {0, 9, 3, 2, 5}},
      {0x20000, 0x60001, {0, 9, 3, 0, 0}}, {0x60100, 0x20000, {0, 9, 3, 0, 0}}, {0x20000, 0x100000, {0, 9, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    modes(c.from, c.to);
    set_counts({4, 9, 3, 2, 5});
    field().encount_effect = 0x1234;
    call(FieldClass_UpdateMode, {field_addr()});
    EXPECT_EQ(field().mode, c.to);
    EXPECT_EQ(field().prev_mode, c.from);
    EXPECT_EQ(counts(), c.after);
    EXPECT_EQ(field().encount_effect, 0x1234u) << "only the battle pause drops the encounter effect";
  }
  modes(0x20000, 0x40000);
  call(FieldClass_UpdateMode, {field_addr()});
  EXPECT_EQ(field().encount_effect, 0u);
}

// Every pair of mode indexes: a pending change of index is a scene change
// unless it goes into the menu or the scene pause (index 5 included).
TEST_F(FieldModeTest, SceneChangeForEveryIndexPair) {
  for (uint32_t a = 0; a <= 16; ++a) {
    for (uint32_t b = 0; b <= 16; ++b) {
      modes(a << 16 | 0x101, b << 16);
      const bool expected = a != b && b != 3 && b != 6;
      EXPECT_EQ(call(FieldClass_IsUpdateNextSceneChange, {field_addr()}), expected ? 1u : 0u) << a << " -> " << b;
    }
  }
}

// The post-menu countdown runs down once per step and clears its flag in
// the step that takes it to 0 or below.
TEST_F(FieldModeTest, PostMenuCountdown) {
  struct Case {
    int32_t remaining;
    std::vector<std::pair<int32_t, bool>> steps;  // remaining and flag after each step
  };
  const Case cases[] = {
      {1, {{0, false}, {0, false}}},
      {3, {{2, true}, {1, true}, {0, false}, {0, false}}},
      {0, {{-1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    modes(0x50000, 0x50000);
    field().countdown_on = 1;
    field().countdown = c.remaining;
    field().countdown_total = 10;
    for (const auto& [remaining, on] : c.steps) {
      step();
      EXPECT_EQ(field().countdown, remaining);
      EXPECT_EQ(field().countdown_on != 0, on);
    }
    EXPECT_EQ(field().countdown_total, 10);
  }
}

// The requested view mode is taken over at the end of the step; only modes
// 0 and 1 release or build the minimap (an empty map builds none: slot 0).
TEST_F(FieldModeTest, ViewModeRequests) {
  struct Case {
    int32_t from, to, texture;
  };
  const Case cases[] = {{0, 1, 0}, {1, 0, -7}, {0, 2, -7}, {1, 5, -7}, {2, 2, -7}, {1, 1, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    modes(0x50000, 0x50000);
    field().view_mode = c.from;
    field().requested_view_mode = c.to;
    field().minimap_texture = -7;
    step();
    EXPECT_EQ(field().view_mode, c.to);
    EXPECT_EQ(field().minimap_texture, c.texture);
  }
}

// End kinds 0, 2 and 3 go to the wipe in their next step, which starts one
// wipe into the end kind's scene (an end kind outside 0-3 counts as 0); the
// other words of End do nothing.
TEST_F(FieldModeTest, EndKindsIssueOneWipe) {
  const uint64_t scenes = field_role(FieldRole::kEndScenes);
  const std::array<int32_t, 4> kept = guest_read<std::array<int32_t, 4>>(scenes);
  guest_write(scenes, std::array<int32_t, 4>{1, 5, 2, 7});
  struct Case {
    uint32_t end;
    bool wipes;
    int32_t scene;
  };
  for (const Case c : {Case{0x100000, true, 1}, Case{0x100002, true, 2}, Case{0x100003, true, 7},
                       Case{0x100001, false, 0}, Case{0x100009, false, 0}}) {
    SCOPED_TRACE(c.end);
    game().wipe_active = 0;
    game().wipe_scene = 0;
    modes(0x20000, c.end);
    step();
    EXPECT_EQ(game().wipe_active, 0);
    EXPECT_EQ(field().next_mode, c.wipes ? 0x101000u : c.end);
    step();
    EXPECT_EQ(game().wipe_active, c.wipes ? 1 : 0);
    EXPECT_EQ(game().wipe_scene, c.scene);
    EXPECT_EQ(game().wipe_kind[0], 0);
    EXPECT_EQ(game().wipe_kind[1], 0);
  }
  // The wipe word after another word of End: its low half names the kind.
  for (const auto& [prev, scene] : {std::pair{0x100005u, 1}, {0x10FFFFu, 1}, {0x100001u, 5}}) {
    SCOPED_TRACE(prev);
    game().wipe_active = 0;
    modes(prev, 0x101000);
    step();
    EXPECT_EQ(game().wipe_active, 1);
    EXPECT_EQ(game().wipe_scene, scene);
  }
  guest_write(scenes, kept);
}

// The soft keys of a step: none outside the field scene or in the menu
// pause; in Main after its first step, by the word (save 0x11 and menu 4
// keys while visible, the cancel key for a cancellable choice and for
// 0x20102); (0, 0) otherwise.
TEST_F(FieldModeTest, SoftKeys) {
  field().player_chara = guest_addr(&field().charas[0]);
  field().save_menu_enabled = field().item_block = 1;  // the save key removed
  struct Case {
    int32_t scene;
    uint32_t mode;
    int32_t main_steps;
    uint32_t menu_flags, cancel;
    int32_t a, b;  // -1: not reported
  };
  const Case cases[] = {
      {3, 0x20000, 1, 1, 0, 0, 4},   {3, 0x20000, 1, 0, 0, 0, 0},   {3, 0x20000, 0, 1, 0, 0, 0},
      {3, 0x20101, 2, 0, 1, 0, 1},   {3, 0x20101, 2, 0, 0, 0, 0},   {3, 0x20101, 0, 0, 1, 0, 0},
      {3, 0x20102, 5, 0, 0, 0, 1},   {3, 0x20100, 5, 0, 0, 0, 0},   {3, 0x21000, 5, 0, 0, 0, 0},
      {3, 0x30000, 5, 1, 1, -1, -1}, {3, 0x31000, 5, 1, 1, -1, -1}, {3, 0x40000, 5, 1, 1, 0, 0},
      {3, 0x60001, 5, 1, 1, 0, 0},   {4, 0x20102, 5, 1, 1, -1, -1}, {1, 0x20000, 5, 1, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scene) + " " + std::to_string(c.mode) + " " + std::to_string(c.main_steps));
    game().scene = c.scene;
    field().mode = field().next_mode = c.mode;
    field().main_steps = c.main_steps;
    game().menu.menu_change_flags = c.menu_flags;
    field().select.cancel = c.cancel;
    game().reserve_soft[0] = game().reserve_soft[1] = -1;
    call(FieldClass_UpdateSoftkey, {field_addr()});
    EXPECT_EQ(game().reserve_soft[0], c.a);
    EXPECT_EQ(game().reserve_soft[1], c.b);
  }
}

// Every listed word has a name of its own but 0x30007; other words share one.
TEST_F(FieldModeTest, ModeNames) {
  const auto name = [&](uint32_t w) {
    return std::string(guest_ptr<const char>(call(FieldClass_GetModeName, {field_addr(), w})));
  };
  const std::string other = name(0x12345);
  EXPECT_FALSE(other.empty());
  const uint32_t listed[] = {0x0,     0x10000, 0x10001, 0x10002,  0x10003,  0x20000,  0x20100,  0x20101, 0x20102,
                             0x21000, 0x30000, 0x30001, 0x30002,  0x30003,  0x30004,  0x30005,  0x30006, 0x30100,
                             0x31000, 0x40000, 0x40001, 0x40002,  0x40003,  0x40004,  0x40100,  0x41000, 0x60000,
                             0x60001, 0x60100, 0x61000, 0x100000, 0x100001, 0x100002, 0x100003, 0x101000};
  std::set<std::string> seen;
  for (const uint32_t w : listed) {
    const std::string n = name(w);
    EXPECT_NE(n, other) << std::hex << w;
    EXPECT_TRUE(seen.insert(n).second) << "two words named " << n;
  }
  EXPECT_EQ(name(0x30007), other);
  EXPECT_EQ(name(0x50000), other);
  EXPECT_EQ(name(0xFFFFFFFF), other);
}

}  // namespace

// The four triggers the mode machine queues (resume, menu return, battle
// return, scene-pause end) are types of their own: none is a type that the
// field's other producers queue, so a script waiting for one is released by
// nothing else (and the four tell each other apart).
TEST(FieldModeTriggers, FixedTriggersAreTypesNoOtherProducerQueues) {
  // Wait time, key push and trigger, fade end, covered, clear, select end,
  // the own trigger 8, message, sentences, flash end, palette end, shake end,
  // effect end, player and chara move end, actor end, the touches and the
  // range and select triggers.
  const std::set<int32_t> produced = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14,
                                      15, 16, 19, 20, 21, 25, 26, 27, 28, 29, 30};
  std::set<int32_t> seen;
  for (const FieldRole r : {FieldRole::kResumeTrigger, FieldRole::kMenuReturnTrigger, FieldRole::kBattleReturnTrigger,
                            FieldRole::kScenePauseEndTrigger}) {
    const int32_t type = guest_read<int32_t>(field_role(r));
    SCOPED_TRACE(static_cast<int>(r));
    EXPECT_GE(type, 0);
    EXPECT_LE(type, 33) << "a type with a name";
    EXPECT_EQ(produced.count(type), 0u) << type;
    EXPECT_TRUE(seen.insert(type).second) << type;
  }
}
