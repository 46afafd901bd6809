// The shared fixture of the engine's tests (game/engine): a synthetic image, a
// current guest context, the real JNI environment and Java methods with the
// game's JNI globals set as its init entry sets them, temporary save and
// storage folders that the Java side names, the host's seams installed as
// the program installs them (the safe writes behind fopen and fclose, the
// fonts, enh_hook_game's save checks), and the renderer's CPU side recording
// (frame lists, and the GL call trace on request) over a stand-in GPU
// (FakeGpu). Only for the engine's tests, which link the engine, the
// renderer and the host.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/platform_state.h"
#include "host/runtime_seams.h"
#include "runtime/enh_hook_game.h"
#include "runtime/guest_hooks.h"
#include "runtime/jni.h"
#include "support/gl_harness.h"
#include "support/synthetic_image.h"
#include "support/test_files.h"

class EngineTest : public GlHarness {
 protected:
  void SetUp() override {
    GlHarness::SetUp();
    use_fake_gpu();  // the edge: textures get GPU stand-ins
    host_runtime_seams_install();
    guest_hooks_reset_for_tests();
    jni_reset_for_tests();
    jni_env_build();
    engine_jni_globals_set(jni_env(), guest_addr(jni_activity()));
    memory_lists_reset_for_tests();
    platform_state_reset_for_tests();
    graphics_state_reset_for_tests();
    char pattern[] = "/tmp/trx-engine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    saves_ = root_ / "saves";
    storage_ = root_ / "storage";
    std::filesystem::create_directories(saves_);
    std::filesystem::create_directories(storage_);
    java_paths_set(saves_.c_str(), storage_.c_str(), (root_ / "raw").c_str());
  }
  void TearDown() override {
    gl_call_trace_close();
    memory_lists_reset_for_tests();
    platform_state_reset_for_tests();
    graphics_state_reset_for_tests();
    engine_jni_globals_set(0, 0);
    jni_reset_for_tests();
    guest_hooks_reset_for_tests();
    enh_hook_game_reset_for_tests();
    std::filesystem::remove_all(root_);
    GlHarness::TearDown();
  }

  GuestContext* ctx() { return ctx_; }
  SyntheticImage& image() { return image_; }

  // A call of a translated function as the game's code makes it: integer
  // and pointer arguments in x0.., floats in s0.., the return address a
  // marker in x30 (which the function must leave as it found it).
  static constexpr uint64_t kReturnMarker = 0x5eed0000feedull;
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> x = {}, std::initializer_list<float> s = {}) {
    return call_with(fn, std::vector<uint64_t>(x), std::vector<float>(s));
  }
  uint64_t call_with(GuestFn fn, const std::vector<uint64_t>& x, const std::vector<float>& s = {}) {
    int n = 0;
    for (uint64_t v : x) ctx_->x[n++] = v;
    n = 0;
    for (float f : s) guest_set_float(ctx_, n++, f);
    ctx_->x[30] = kReturnMarker;
    const uint64_t sp = ctx_->sp;
    fn(ctx_, 0);
    EXPECT_EQ(ctx_->x[30], kReturnMarker) << "x30 changed";
    EXPECT_EQ(ctx_->sp, sp) << "sp changed";
    return ctx_->x[0];
  }
  // A call with arguments past the eighth on the guest stack, one 8-byte slot each.
  uint64_t call_stack(GuestFn fn, std::initializer_list<uint64_t> x, std::initializer_list<uint64_t> stack,
                      std::initializer_list<float> s = {}) {
    const uint64_t room = 16 * ((stack.size() * 8 + 15) / 16);
    ctx_->sp -= room;
    uint64_t at = ctx_->sp;
    for (uint64_t v : stack) {
      guest_write<uint64_t>(at, v);
      at += 8;
    }
    const uint64_t r = call(fn, x, s);
    ctx_->sp += room;
    return r;
  }
  int32_t w0() const { return static_cast<int32_t>(ctx_->x[0]); }
  float s0() const { return guest_float(ctx_, 0); }

  // A NUL-terminated text in memory owned by the test (host memory is guest memory).
  uint64_t text(const std::string& s) {
    texts_.emplace_back(s);
    return guest_addr(texts_.back().c_str());
  }
  // Bytes owned by the test.
  uint64_t bytes(std::initializer_list<uint8_t> b, size_t extra = 0) {
    blobs_.emplace_back(b);
    blobs_.back().resize(blobs_.back().size() + extra);
    return guest_addr(blobs_.back().data());
  }

  // Files of the save and storage folders.
  std::filesystem::path save_path(const std::string& name) const { return saves_ / name; }
  std::filesystem::path storage_path(const std::string& name) const { return storage_ / name; }

  // The GL calls made from now on, one trace line each ("glEnable(0xde1)").
  void trace_gl_calls() { ASSERT_TRUE(gl_call_trace_open((root_ / "gl_calls.txt").c_str())); }
  std::vector<std::string> traced_gl_calls() {
    gl_call_trace_close();
    std::vector<std::string> lines;
    std::istringstream in(read_file(root_ / "gl_calls.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  using Lines = std::vector<std::string>;
  // The GL calls of `action`, one trace line each.
  Lines gl_calls(const std::function<void()>& action) {
    trace_gl_calls();
    action();
    return traced_gl_calls();
  }
  // The calls' names, without their arguments (for lines that print pointers).
  static Lines names(const Lines& lines) {
    Lines out;
    for (const std::string& l : lines) out.push_back(l.substr(0, l.find('(')));
    return out;
  }

  SyntheticImage image_;
  std::filesystem::path root_, saves_, storage_;
  std::deque<std::string> texts_;
  std::deque<std::vector<uint8_t>> blobs_;
};
