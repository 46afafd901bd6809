#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/field/field_map_change.guest.h"
#include "runtime/entry/script_run.h"
#include "runtime/frame_count.h"
#include "runtime/guest_hooks.h"
#include "runtime/script_trace.h"
#include "support/game_object_fixture.h"

namespace {

struct Record {
  int32_t map, layer, x, y, direction, resume;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.map << ", " << r.layer << ", " << r.x << ", " << r.y << ", " << r.direction << ", " << r.resume
      << "}";
}

enum class Scene { kChange, kWipe, kNone };

class MapChangeTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    // The saved position: map 31, the player on layer 2 at (5, 7), mapped
    // direction 3 (its facing and move direction say otherwise).
    field().current_map = 31;
    field().player_chara = guest_addr(&field().charas[0]);
    FieldChara& p = field().charas[0];
    p.layer = 2;
    p.cell_x = 5;
    p.cell_y = 7;
    p.mapped_dir = 3;
    p.move_dir = 6;
    p.face_dir = 0;
    field().map_change = {-5, -5, -5, -5, -5, -5};
    field().mode = 0x20000;
    field().next_mode = 0x20000;
    field().next_mode_param = 9;
    at_scene(kSceneTitle);
  }
  void at_scene(int32_t scene) {
    game().scene = game().next_scene = scene;
    game().scene_force = 0;
    game().wipe_active = 0;
    game().wipe_scene = -1;
    game().wipe_kind[0] = game().wipe_kind[1] = -1;
  }
  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  Record record() {
    const FieldMapChangeRecord& r = field().map_change;
    return {r.map, r.layer, r.x, r.y, r.direction, r.resume};
  }
  // SetMapChange as the game calls it: the wipe flag on the stack.
  void set_map_change(std::vector<uint64_t> x, uint8_t wipe) {
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, 0xabcdef00u | wipe);
    call_with(FieldClass_SetMapChange, x);
    ctx()->sp += 16;
  }
  Scene scene_request() {
    if (game().wipe_active != 0) {
      EXPECT_EQ(game().wipe_scene, kSceneField);
      EXPECT_EQ(game().wipe_kind[0], 0) << "the wipe's first phase";
      EXPECT_EQ(game().wipe_kind[1], 3) << "no second phase";
      EXPECT_EQ(game().next_scene, game().scene) << "no change besides the wipe";
      return Scene::kWipe;
    }
    if (game().next_scene != game().scene) {
      EXPECT_EQ(game().next_scene, kSceneField);
      EXPECT_EQ(game().scene_force, 0);
      return Scene::kChange;
    }
    return Scene::kNone;
  }
};

// Every entry point: the record, the requested Init word (parameter 0), and
// the scene asked for from the title; in the field none.
TEST_F(MapChangeTest, EntryPoints) {
  struct Case {
    const char* what;
    std::function<void()> request;
    Record record;
    uint32_t mode;
    Scene from_title;
  };
  const uint64_t f = field_addr();
  const uint64_t none = 0xffffffff;  // -1 as a w register
  const Case cases[] = {
      {"SetMapChange",
       [&] {
         set_map_change({f, 2, 9, 1, 4, 6, 2, 0x3301}, 0);
       },
       {9, 1, 4, 6, 2, 1},
       0x10002,
       Scene::kChange},
      {"SetMapChange with a wipe",
       [&] {
         set_map_change({f, 3, 9, none, 4, 6, 2, 0x3300}, 1);
       },
       {9, -1, 4, 6, 2, 0},
       0x10003,
       Scene::kWipe},
      {"FieldMapStart",
       [&] {
         call(FieldClass_FieldMapStart, {f, 12, 0x100});
       },
       {12, -1, 0, 0, 0, 0},
       0x10000,
       Scene::kChange},
      {"FieldMapStart with a wipe",
       [&] {
         call(FieldClass_FieldMapStart, {f, 12, 1});
       },
       {12, -1, 0, 0, 0, 0},
       0x10000,
       Scene::kWipe},
      {"FieldMapLoad", [&] { call(FieldClass_FieldMapLoad, {f}); }, {31, 2, 5, 7, 3, 0}, 0x10001, Scene::kWipe},
      {"FieldMapContinue", [&] { call(FieldClass_FieldMapContinue, {f}); }, {31, 2, 5, 7, 3, 1}, 0x10002, Scene::kWipe},
      {"SetMapChangeSelect",
       [&] {
         call(FieldClass_SetMapChangeSelect, {f, 8, 1, 2, 3, 1});
       },
       {8, 1, 2, 3, 1, 0},
       0x10000,
       Scene::kChange},
      {"SetMapChangeLoad",
       [&] {
         call(FieldClass_SetMapChangeLoad, {f, 8, none, 2, 3, 1});
       },
       {8, -1, 2, 3, 1, 0},
       0x10001,
       Scene::kChange},
      {"SetMapChangeContinue",
       [&] {
         call(FieldClass_SetMapChangeContinue, {f, 8, 1, 2, 3, 1});
       },
       {8, 1, 2, 3, 1, 1},
       0x10002,
       Scene::kChange},
      {"SetMapChangeReload",
       [&] {
         call(FieldClass_SetMapChangeReload, {f, 8});
       },
       {8, -1, 0, 0, 0, 1},
       0x10003,
       Scene::kChange},
  };
  for (const int32_t scene : {kSceneTitle, kSceneField}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (scene == kSceneField ? " in the field" : " from the title"));
      field().map_change = {-5, -5, -5, -5, -5, -5};
      field().next_mode = 0x20000;
      field().next_mode_param = 9;
      at_scene(scene);
      c.request();
      EXPECT_EQ(record(), c.record);
      EXPECT_EQ(field().next_mode, c.mode);
      EXPECT_EQ(field().next_mode_param, 0);
      EXPECT_EQ(field().mode, 0x20000u) << "nothing changes before the next field step";
      EXPECT_EQ(scene_request(), scene == kSceneField ? Scene::kNone : c.from_title);
    }
  }
}

// Two requests in one step: the second record and start kind are the ones
// the next step sees.
TEST_F(MapChangeTest, TheLastRequestOfAStepWins) {
  at_scene(kSceneField);
  call(FieldClass_SetMapChangeSelect, {field_addr(), 8, 1, 2, 3, 1});
  call(FieldClass_FieldMapContinue, {field_addr()});
  EXPECT_EQ(record(), (Record{31, 2, 5, 7, 3, 1}));
  EXPECT_EQ(field().next_mode, 0x10002u);
  call(FieldClass_SetMapChangeReload, {field_addr(), 40});
  EXPECT_EQ(record(), (Record{40, -1, 0, 0, 0, 1}));
  EXPECT_EQ(field().next_mode, 0x10003u);
}

// The scripted run's --map event reaches SetMapChange at its offset with the
// wipe flag false on the stack; with the traces on, the entry logs its
// eight arguments.
TEST_F(MapChangeTest, MapOptionAndItsTraceLine) {
  script_run_reset_for_tests();
  script_trace_reset_for_tests();
  guest_hook_switch_set(kHookSwitchScript, true);
  script_trace_configure("1");
  guest_frame_count = 17;
  at_scene(kSceneTitle);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(script_option("--map", "4:21:5:6:2"));
  ASSERT_TRUE(script_option("--map", "5:22:7:8:1:9"));
  script_step(4);
  const std::string first = testing::internal::GetCapturedStderr();
  EXPECT_NE(first.find("script: SetMapChange(map 21, 5, 6, dir 2) at frame 4\n"), std::string::npos) << first;
  EXPECT_NE(first.find("[hook] f17 SetMapChange(0, 21, -1, 5, 6, 2, 0, 0)\n"), std::string::npos) << first;
  EXPECT_EQ(record(), (Record{21, -1, 5, 6, 2, 0}));
  EXPECT_EQ(field().next_mode, 0x10000u);
  EXPECT_EQ(scene_request(), Scene::kChange) << "no wipe";
  // With a scenario: SetMapChangeLoad, the scenario stored first.
  testing::internal::CaptureStderr();
  script_step(5);
  const std::string second = testing::internal::GetCapturedStderr();
  EXPECT_NE(second.find("script: scenario 9, SetMapChangeLoad(map 22, 7, 8, dir 1) at frame 5\n"), std::string::npos)
      << second;
  EXPECT_NE(second.find("[hook] f17 SetMapChange(1, 22, -1, 7, 8, 1, 0, 0)\n"), std::string::npos) << second;
  EXPECT_EQ(record(), (Record{22, -1, 7, 8, 1, 0}));
  EXPECT_EQ(field().next_mode, 0x10001u);
  // Traces off: the request alone.
  script_trace_configure(nullptr);
  testing::internal::CaptureStderr();
  call(FieldClass_SetMapChangeSelect, {field_addr(), 8, 1, 2, 3, 1});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  script_run_reset_for_tests();
  script_trace_reset_for_tests();
  guest_hooks_reset_for_tests();
  guest_frame_count = 0;
}

}  // namespace
