// Test harness for the renderer's CPU side: a fresh GL state and frame
// lists per test, GL calls made through the bound GLES entry points with
// the arguments in guest registers, and a fake GPU back end.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/gl_trace.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "render/texture_dump.h"
#include "render/texture_table.h"
#include "runtime/guest.h"

// Records what the texture table asks of the GPU.
struct FakeGpu {
  struct Tex {
    // RGBA, four bytes a pixel, zero until the first accepted write.
    int32_t w, h;
    std::vector<uint8_t> texels;
  };
  // Read anew at each query, so a test can change it midway.
  bool ready = true;
  // Handles are plain numbers, never dereferenced here. Textures and views draw on one counter, so
  // no value names both: the first create gives 0x1000 and 0x1001, the second 0x1002 and 0x1003.
  uintptr_t next = 0x1000;
  std::map<uintptr_t, Tex> textures;
  std::map<uintptr_t, uintptr_t> views;  // view -> texture
  int creates = 0, writes = 0, texture_releases = 0, view_releases = 0, bind_group_releases = 0;
  // Empty while nothing went wrong; a later error replaces an earlier one. Nothing fails by
  // itself, so a test has to look at it.
  std::string error;

  // The backend's functions are captureless and carry no object, so they find the fake through
  // this pointer. It must be set before any of them runs.
  static FakeGpu*& current() {
    static FakeGpu* g = nullptr;
    return g;
  }
  static const TextureGpuBackend* backend() {
    static const TextureGpuBackend b = {
        [] { return current()->ready; },
        [](int32_t w, int32_t h, WGPUTexture* t, WGPUTextureView* v) {
          FakeGpu* g = current();
          ++g->creates;
          uintptr_t tex = g->next++, view = g->next++;
          g->textures[tex] = Tex{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 0)};
          g->views[view] = tex;
          *t = reinterpret_cast<WGPUTexture>(tex);
          *v = reinterpret_cast<WGPUTextureView>(view);
        },
        [](WGPUTexture t, const uint8_t* rgba, int32_t w, int32_t h) {
          FakeGpu* g = current();
          // Counts refused writes as well.
          ++g->writes;
          auto it = g->textures.find(reinterpret_cast<uintptr_t>(t));
          if (it == g->textures.end()) {
            g->error = "write to an unknown texture";
            return;
          }
          // Sizes must match exactly; an upload smaller than the texture is refused too.
          if (it->second.w != w || it->second.h != h) {
            g->error = "write outside the texture";
            return;
          }
          std::memcpy(it->second.texels.data(), rgba, static_cast<size_t>(w) * h * 4);
        },
        [](WGPUTexture t) {
          FakeGpu* g = current();
          ++g->texture_releases;
          // Erasing nothing means the handle was released before or never created.
          if (g->textures.erase(reinterpret_cast<uintptr_t>(t)) == 0) g->error = "double texture release";
        },
        [](WGPUTextureView v) {
          FakeGpu* g = current();
          ++g->view_releases;
          if (g->views.erase(reinterpret_cast<uintptr_t>(v)) == 0) g->error = "double view release";
        },
        [](WGPUBindGroup) { ++current()->bind_group_releases; },
    };
    return &b;
  }
  // Null once the texture is released. The pointer stays good while other textures come and go, as
  // map nodes don't move.
  const Tex* texture_of(const TextureRecord& r) const {
    auto it = textures.find(reinterpret_cast<uintptr_t>(r.gpu_texture));
    return it == textures.end() ? nullptr : &it->second;
  }
};

class GlHarness : public ::testing::Test {
 public:
  void SetUp() override {
    // Detached first, so that no reset below can reach the fake's functions while current() is
    // null.
    texture_set_gpu_backend(nullptr);
    gl_ctx_reset_for_tests();
    gl_layout_reset_for_tests();
    gl_frame_discard();
    gpu_previous_frame = GpuPreviousFrame{};
    gpu_repeat_flag = 0;
    gl_set_map_sheet_upload(0);
    gl_set_host_upload(false);
    gl_trace_reset_for_tests();
    gl_dump_tex_reset_for_tests();
    texture_dump_reset_for_tests();
    gpu_presentation = GpuPresentation{};
    // Has to follow the reset of gpu_presentation, which would wipe the sizes.
    set_drawable(640, 384);
    ctx_ = guest_context_new();
    guest_set_current_context(ctx_);
  }
  void TearDown() override {
    gl_layout_reset_for_tests();
    gl_frame_discard();
    gpu_previous_frame = GpuPreviousFrame{};
    gpu_repeat_flag = 0;
    // Cleared while the fake is still attached, so that any release this causes is counted by
    // gpu_. current() is emptied only after the backend is detached.
    texture_table_clear();
    texture_set_gpu_backend(nullptr);
    FakeGpu::current() = nullptr;
    guest_context_free(ctx_);
    ctx_ = nullptr;
  }

  void use_fake_gpu() {
    FakeGpu::current() = &gpu_;
    texture_set_gpu_backend(FakeGpu::backend());
  }
  // A zero target side takes the drawable's, each side by itself: (640, 384, 1280) gives a 1280 x
  // 384 target.
  static void set_drawable(int32_t w, int32_t h, int32_t tw = 0, int32_t th = 0) {
    gpu_presentation.drawable_w = w;
    gpu_presentation.drawable_h = h;
    gpu_presentation.target_w = tw ? tw : w;
    gpu_presentation.target_h = th ? th : h;
  }

  // Calls a GLES entry point found by name in the shim table, through its
  // guest thunk: integer and pointer arguments in x0.., floats in s0..,
  // further arguments on the guest stack. Returns x0.
  uint64_t gl(const char* name, std::initializer_list<uint64_t> x = {}, std::initializer_list<float> s = {},
              std::initializer_list<uint64_t> stack = {}) {
    GuestFn fn = nullptr;
    for (uint64_t i = 0; i < gles_shim_table_count; ++i)
      if (std::strcmp(gles_shim_table[i].name, name) == 0) fn = gles_shim_table[i].fn;
    // EXPECT, because ASSERT can't be used in a function that returns a value; the null check then
    // ends the call.
    EXPECT_NE(fn, nullptr) << name;
    if (fn == nullptr) return 0;
    int n = 0;
    for (uint64_t v : x) ctx_->x[n++] = v;
    // Floats are numbered apart from integers, as in the AArch64 calling convention: x = {7, 8}
    // with s = {0.5f} fills x0, x1 and s0.
    n = 0;
    for (float f : s) {
      guest_set_float(ctx_, n, f);
      ctx_->v[n].w[1] = 0xdeadbeef;  // only the low 32 bits are the argument
      ++n;
    }
    uint64_t saved_sp = ctx_->sp;
    if (stack.size() != 0) {
      // Rounded up to keep sp 16-byte aligned: three arguments take 24 bytes and move it by 32.
      // The first lies at the lowest address.
      ctx_->sp -= 16 * ((stack.size() * 8 + 15) / 16);
      uint64_t at = ctx_->sp;
      for (uint64_t v : stack) {
        guest_write<uint64_t>(at, v);
        at += 8;
      }
    }
    guest_call_indirect(ctx_, guest_thunk_for(fn, name));
    ctx_->sp = saved_sp;
    return ctx_->x[0];
  }
  static uint64_t a(const void* p) { return reinterpret_cast<uint64_t>(p); }

  GuestContext* ctx_ = nullptr;
  // GoogleTest builds a new fixture object for each test, so the counters and handles start
  // afresh.
  FakeGpu gpu_;
};
