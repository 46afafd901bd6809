// The stand-in game (support/standin_game.h) started through the real game
// bridge, as the tests of the program's top (runtime/entry) drive it: its
// files in a temporary folder of its own, the game's saves below it. For
// the tests that link runtime/entry.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "render/gl_context.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/data_path.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/frame_count.h"
#include "runtime/guest_hooks.h"
#include "runtime/jni.h"
#include "runtime/loader.h"
#include "runtime/script_trace.h"
#include "support/standin_game.h"

struct StandinRun {
  std::unique_ptr<StandinGame> game;
  std::string dir;

  // Starts the game in a new folder /tmp/<prefix>-XXXXXX with a surface of
  // w x h, the renderer's context, layout and presentation reset first;
  // false (the test skips) when the tests were built without the cross
  // compiler or the start fails.
  bool start(const char* prefix, int32_t w, int32_t h) {
    if (standin_game_path() == nullptr) return false;
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    dir = pattern;
    guest_data_path_set((dir + "/saves").c_str());
    gl_ctx_reset_for_tests();
    gl_layout_reset_for_tests();
    gpu_presentation = GpuPresentation{};
    guest_frame_count = 0;
    game = std::make_unique<StandinGame>();
    testing::internal::CaptureStderr();
    const int rc = guest_game_start(standin_game_path(), (dir + "/main.obb").c_str(), (dir + "/raw").c_str());
    testing::internal::GetCapturedStderr();
    if (rc != 0) return false;
    guest_size_change(w, h);
    return true;
  }

  // Ends a started game: the bridge, the image, the JNI environment, the
  // hooks, the script trace, the layout, the presentation and the frame
  // count as before the start, the data path the default, the folder
  // removed. Nothing when no game was started.
  void end() {
    if (!game) return;
    game.reset();
    guest_bridge_reset_for_tests();
    guest_image_release();
    jni_reset_for_tests();
    guest_hooks_reset_for_tests();
    script_trace_reset_for_tests();
    gl_layout_reset_for_tests();
    gpu_presentation = GpuPresentation{};
    guest_frame_count = 0;
    guest_data_path_set("trx-data");
    std::filesystem::remove_all(dir);
  }
};
