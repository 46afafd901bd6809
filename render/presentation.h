// Presentation values the CPU side of the renderer reads: the drawable
// (window pixel) size, the frame-target size and the image filter. The GPU
// back end owns and sets them.
#pragma once

#include <cstdint>

struct GpuPresentation {
  int32_t drawable_w = 1280, drawable_h = 720;  // window pixels, at least 1 each
  int32_t target_w = 1280, target_h = 720;      // frame target
  int32_t supersample = 1;
  int32_t max_texture_size = 4096;
  float target_scale = 1.0f;  // target size / drawable size
  uint32_t filter = 0;        // 0 "original", 1 "sharp", 2 "nearest"
  uint32_t post = 0;          // 0 "off", 1 "crt", 2 "sharp"
};
extern GpuPresentation gpu_presentation;

inline void gpu_drawable_size(int* width, int* height) {
  *width = gpu_presentation.drawable_w;
  *height = gpu_presentation.drawable_h;
}
