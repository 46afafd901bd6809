// The renderer's teardown.
#include "render/gpu.h"
#include "render/upscale.h"

using namespace webgpu;

// The worker is stopped and its in-flight results dropped before any GPU object goes. Those steps
// run on every call; the rest runs only while ready is set, so repeated calls are harmless.
void gpu_shutdown() {
  static bool stats_logged = false;
  upscale_worker_stop();
  upscale_inflight_clear();
  // The static flag limits the statistics to one output per process, even if the renderer is
  // started and shut down again.
  if (upscale_log_enabled() && !stats_logged) {
    stats_logged = true;
    upscale_log_stats();
  }

  GpuState& g = gpu_state;
  if (!g.ready) return;
  g.ready = 0;

  // The surface is unconfigured while the device it was configured with still exists.
  if (g.surface) {
    if (g.surface_configured) wgpuSurfaceUnconfigure(g.surface.get());
    g.surface_configured = 0;
    g.surface.reset();
  }

  texture_table_clear();
  g.default_texture = TextureRecord();

  gpu_specialised_clear();
  g.pipeline_cache.clear();
  g.sampler_cache.clear();

  g.uniform_bind_group.reset();
  g.present_bind_group.reset();
  g.vertex_buffer.reset();
  g.extra_buffer.reset();
  g.uniform_buffer.reset();
  g.frame_color_view.reset();
  g.frame_depth_view.reset();
  g.frame_color.reset();
  g.frame_depth.reset();

  // Waits for submitted work before the instance, device and queue are released below.
  if (g.queue) gpu_wait_queue_idle(5000000000ull);

  // Field by field, in field order, back to a fresh record.
  g.instance.reset();
  g.adapter.reset();
  g.device.reset();
  g.queue.reset();
  g.surface.reset();
  g.surface_format = WGPUTextureFormat_BGRA8Unorm;
  g.surface_configured = 0;
  g.window_color.reset();
  g.window_depth.reset();
  g.window_color_view.reset();
  g.window_depth_view.reset();
  g.post_pipeline.reset();
  g.post_plain_pipeline.reset();
  g.post_layout.reset();
  g.post_bind_group.reset();
  g.post_uniforms.reset();
  g.linear_sampler.reset();
  g.main_module.reset();
  g.present_module.reset();
  g.uniform_layout.reset();
  g.texture_layout.reset();
  g.main_pipeline_layout.reset();
  // Swapping with an empty container also gives back the storage that clear() may keep.
  decltype(g.pipeline_cache)().swap(g.pipeline_cache);
  g.present_pipeline.reset();
  g.present_layout.reset();
  g.present_bind_group.reset();
  g.nearest_sampler.reset();
  g.vertex_capacity = 0;
  g.extra_capacity = 0;
  g.uniform_capacity = 0;
  decltype(g.sampler_cache)().swap(g.sampler_cache);
  g.default_texture = TextureRecord();
  g.layer_sampler.reset();
  g.layer_depth.reset();
  g.layer_depth_view.reset();
  g.layer_depth_width = 0;
  g.layer_depth_height = 0;
  // Detaches the texture table from the GPU backend once the renderer's objects are gone.
  texture_set_gpu_backend(nullptr);
}
