#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/top/app.guest.h"
#include "game/core/top/game_object.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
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
  std::vector<uint8_t> system(320, 0);  // the boot has loaded the field's data
  field().system_data = guest_addr(system.data());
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
  field().system_data = 0;
}

// What LoadMap saw at its entry: the memory list new blocks join and its
// arguments.
struct LoadMapEntry {
  int32_t list;
  uint64_t x[7];
};
std::vector<LoadMapEntry> g_load_map_entries;
int record_load_map(GuestContext* ctx, uint64_t site) {
  if (site != 0x3b1bd4) return 0;
  LoadMapEntry e{memory_lists().current, {}};
  for (int i = 0; i < 7; ++i) e.x[i] = ctx->x[i];
  g_load_map_entries.push_back(e);
  return 0;
}

// The recorded map loaded: the previous map's list freed, LoadMap run under
// the map list with the record's words and resume flag, the list type
// restored, LoadMap's answer returned (false here: a map outside the
// story's range, 10-20).
TEST_F(MapChangeTest, LoadingTheRecordedMap) {
  start_memory_lists();
  std::vector<uint8_t> system(256, 0);
  system[137] = 0, system[138] = 10, system[139] = 0, system[140] = 20;
  field().system_data = guest_addr(system.data());
  const auto block = [&](uint32_t list) {
    call(App_setMemoryListType, {app_addr(), list});
    const uint64_t b = call(MALLOC_, {24});
    call(App_resetMemoryListType, {app_addr()});
    return b;
  };
  guest_hook_install(GuestHook::kInterp, record_load_map);
  guest_hook_switch_set(kHookSwitchInterp, true);
  struct Case {
    FieldMapChangeRecord record;
    uint32_t resume_arg;
  };
  for (const Case c : {Case{{5, 2, 3, 4, 1, 1}, 1}, Case{{21, -1, 0, 0, 0, 0}, 0}, Case{{9, 1, 7, 8, 3, 2}, 0}}) {
    SCOPED_TRACE(c.record.map);
    const uint64_t map_block = block(4), other_block = block(2);
    const int32_t list = memory_lists().current, depth = memory_lists().stack_count;
    field().map_change = c.record;
    g_load_map_entries.clear();
    EXPECT_EQ(call(FieldClass_LoadChangeMap, {field_addr(), guest_addr(&field().map_change)}), 0u);
    EXPECT_FALSE(memory_block_tracked(map_block)) << "the previous map's blocks are freed";
    EXPECT_TRUE(memory_block_tracked(other_block));
    EXPECT_EQ(memory_lists().current, list);
    EXPECT_EQ(memory_lists().stack_count, depth);
    ASSERT_EQ(g_load_map_entries.size(), 1u);
    const LoadMapEntry& e = g_load_map_entries[0];
    EXPECT_EQ(e.list, 4);
    EXPECT_EQ(e.x[0], field_addr());
    EXPECT_EQ(static_cast<int32_t>(e.x[1]), c.record.map);
    EXPECT_EQ(static_cast<int32_t>(e.x[2]), c.record.layer);
    EXPECT_EQ(static_cast<int32_t>(e.x[3]), c.record.x);
    EXPECT_EQ(static_cast<int32_t>(e.x[4]), c.record.y);
    EXPECT_EQ(static_cast<int32_t>(e.x[5]), c.record.direction);
    EXPECT_EQ(e.x[6] & 0xff, c.resume_arg) << "resume only for the word 1";
    call(FREE_, {other_block});
  }
  guest_hook_install(GuestHook::kInterp, nullptr);
  guest_hook_switch_set(kHookSwitchInterp, false);
}

// At the scene machine: from a scene outside the field (scene 2, which has
// nothing to end), FieldMapStart without a wipe enters the field at the end
// of the same logic step; with a wipe after the wipe's 12 covering steps.
// The field scene starts (its controls made) with the Init request waiting
// for the first field step; a request made in the field changes no scene.
class MapChangeSceneTest : public MapChangeTest {
 protected:
  void SetUp() override {
    MapChangeTest::SetUp();
    use_fonts();
    init_app();
    KelGraphics3D& g = make_graphics(640, 384);
    call(App_initFont, {app_addr(), guest_addr(&g)});
    g.font = app().font;
    game().graphics = guest_addr(&g);
    game().scene = game().next_scene = game().previous_scene = 2;
  }
  void step() {
    call(GameClass_MainFunc, {guest_addr(&game())});
    call(GameClass_ChangeMainFunc, {guest_addr(&game())});
  }
};

TEST_F(MapChangeSceneTest, FieldMapStartFromOutsideTheField) {
  for (const bool wipe : {false, true}) {
    SCOPED_TRACE(wipe ? "with a wipe" : "without a wipe");
    if (game().scene == kSceneField) {
      call(GameClass_EndScene, {guest_addr(&game()), uint32_t(kSceneField)});
      game().scene = game().next_scene = game().previous_scene = 2;
    }
    game().wipe_active = 0;
    call(FieldClass_FieldMapStart, {field_addr(), 14, wipe ? 1u : 0u});
    EXPECT_EQ(field().widget, 0u);
    int steps = 0;
    while (game().scene != kSceneField && steps < 40) {
      step();
      ++steps;
    }
    EXPECT_EQ(game().scene, kSceneField);
    EXPECT_EQ(game().previous_scene, 2);
    EXPECT_EQ(steps, wipe ? 12 : 1);
    EXPECT_NE(field().widget, 0u) << "the field scene started";
    EXPECT_EQ(record(), (Record{14, -1, 0, 0, 0, 0}));
    EXPECT_EQ(field().next_mode, 0x10000u);
    EXPECT_EQ(field().mode, 0u) << "the map changes at the first field step";
    // In the field a request leaves the scene alone: no end, no new start.
    const uint64_t widget = field().widget;
    game().wipe_active = 0;  // the wipe's uncovering phase is not this test's
    call(FieldClass_SetMapChangeSelect, {field_addr(), 15, 1, 2, 3, 1});
    call(GameClass_ChangeMainFunc, {guest_addr(&game())});
    EXPECT_EQ(game().scene, kSceneField);
    EXPECT_EQ(game().previous_scene, 2);
    EXPECT_EQ(field().widget, widget);
    EXPECT_EQ(game().wipe_active, 0);
    EXPECT_EQ(record(), (Record{15, 1, 2, 3, 1, 0}));
  }
}

}  // namespace
