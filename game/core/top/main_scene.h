// MainScene, the game's one engine scene, and the entry points' globals.
#pragma once

#include <cstddef>
#include <cstdint>

// The back key in the App's pressed-key word.
constexpr uint32_t kBackKey = 0x400000;

struct MainScene {
  uint64_t vtable;          // KelSceneBase's slots
  double next_update_time;  // ms of GetCurrentTimeMillis: the earliest next paced update
};
static_assert(offsetof(MainScene, next_update_time) == 8);
static_assert(sizeof(MainScene) == 16);

// MainScene's virtual slots (KelSceneBase's order).
enum : int {
  kMainSceneInitialize = 0,
  kMainSceneFinalize = 1,
  kMainSceneUpdate = 2,
  kMainSceneDraw = 3,
  kMainSceneSuspend = 4,
  kMainSceneSuspendRelease = 5,
  kMainSceneResume = 6,
};

// g_View and g_MainScene: 0 before the first render.
uint64_t main_scene_view();
uint64_t main_scene_object();
