// The drawing tests on the real WebGPU back end in place of the stand-in GPU:
// its start after the drawing fixture's set-up, and its end, which goes
// before the fixture's own tear-down (what that releases afterwards is host
// state only).
#pragma once

#include <stdlib.h>

#include "render/gpu.h"
#include "render/gpu_test_util.h"
#include "render/overlay.h"
#include "render/texture_table.h"
#include "support/gl_harness.h"

// 0 when the back end is up, as gpu_init answers; its frame target is
// width x height.
inline int drawing_gpu_start(int width = 640, int height = 384) {
  texture_set_gpu_backend(nullptr);
  FakeGpu::current() = nullptr;
  setenv("TRX_GPU", "gles", 1);
  gpu_shutdown();
  gputest::reset_presentation();
  gpu_frame_reset_for_tests();
  const int r = gpu_init(nullptr, width, height);
  gl_frame_discard();
  return r;
}
inline void drawing_gpu_end() {
  gpu_shutdown();
  gputest::reset_presentation();
}
