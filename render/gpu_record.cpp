// Replays a range of the frame draw list into a render pass.
#include <algorithm>
#include <climits>

#include "render/gl_enums.h"
#include "render/gpu.h"

using namespace webgpu;

// Each recorded draw picks its pipeline, uniform offset, texture group and scissor from its
// DrawRecord, and state already bound is reused where it can be. Pipelines come in two kinds: the
// uber-shader's, made on first use, and ones specialised to a draw's uniforms, which take over
// once ready. The objects are cached in gpu_state, which owns them. The frame's extent has to be
// set before a frame pass is recorded, and gpu_specialised_poll has to run for pipelines made in
// the background to come into use.
GpuRecordStats gpu_record_stats;
// kUberOnly never looks at the specialised cache, kSpecialisedAtOnce creates a missing pipeline
// before the draw is recorded, and the default creates it in the background while the uber-shader
// draws.
GpuPipelineMode gpu_pipeline_mode = GpuPipelineMode::kSpecialised;

namespace {
// Until an extent is set the upper bound is INT32_MAX, so a frame pass's scissor is clamped at
// zero but hardly at the far side. Layer passes use the draw's own target size instead.
int32_t g_extent_w = INT32_MAX, g_extent_h = INT32_MAX;
}

void gpu_record_set_extent(int32_t width, int32_t height) {
  g_extent_w = width;
  g_extent_h = height;
}

// Packs the sampler state into six bits: min filter in bit 0, mag filter in bit 1, wrap_s in bits
// 2-3, wrap_t in bits 4-5. Linear both ways with repeat both ways gives 1 + 2 + 4 + 16 = 23.
// gpu_sampler_for_key unpacks the same layout, so the two must change together.
uint32_t gpu_sampler_key(const TextureRecord& r) {
  bool min_linear, mag_linear;
  // Filter 2 forces nearest sampling whatever the texture asks for, except on host textures, which
  // keep their own filters.
  if (gpu_presentation.filter == 2 && !r.host_texture) {
    min_linear = mag_linear = false;
  } else {
    mag_linear = r.mag_filter != 0x2600;
    min_linear = !(r.min_filter == 0x2600 || r.min_filter == 0x2700 || r.min_filter == 0x2702);
    // Alpha textures are smoothed when the target is scaled below 1. This sits in the else branch,
    // so the forced nearest filter takes precedence over it.
    if (!r.host_texture && r.format == gl::ALPHA && gpu_presentation.target_scale < 1.0f)
      min_linear = mag_linear = true;
  }
  auto wrap = [](uint32_t w) -> uint32_t {
    if (w == 0x812F) return 0;
    if (w == 0x8370) return 2;
    return 1;
  };
  return (min_linear ? 1u : 0u) | (mag_linear ? 2u : 0u) | wrap(r.wrap_s) << 2 | wrap(r.wrap_t) << 4;
}

// The cache keeps ownership of the sampler it returns, so callers must not release it.
WGPUSampler gpu_sampler_for_key(uint32_t key) {
  auto it = gpu_state.sampler_cache.find(key);
  if (it != gpu_state.sampler_cache.end()) return it->second.get();
  auto address = [](uint32_t bits) {
    return bits == 0 ? WGPUAddressMode_ClampToEdge : bits == 2 ? WGPUAddressMode_MirrorRepeat : WGPUAddressMode_Repeat;
  };
  WGPUSampler s = gpu_make_sampler(address((key >> 2) & 3), address((key >> 4) & 3),
                                   (key & 2) ? WGPUFilterMode_Linear : WGPUFilterMode_Nearest,
                                   (key & 1) ? WGPUFilterMode_Linear : WGPUFilterMode_Nearest);
  gpu_state.sampler_cache.emplace(key, GpuHandle<WGPUSampler>(s));
  return s;
}

namespace {
// The caller owns the returned group. The layer path drops it after binding, while the frame path
// keeps it in the texture's record.
WGPUBindGroup make_texture_group(WGPUTextureView view, WGPUSampler sampler) {
  WGPUBindGroupEntry e[2]{};
  e[0].binding = 0;
  e[0].textureView = view;
  e[1].binding = 1;
  e[1].sampler = sampler;
  WGPUBindGroupDescriptor d{};
  d.layout = gpu_state.texture_layout.get();
  d.entryCount = 2;
  d.entries = e;
  return wgpuDeviceCreateBindGroup(gpu_state.device.get(), &d);
}
}  // namespace

size_t GpuSpecialisedKeyHash::operator()(const GpuSpecialisedKey& k) const {
  // The odd multiplier spreads the small fragment value over the high bits, so that keys with the
  // same pipeline state and different shaders do not crowd together.
  return GpuPipelineKeyHash{}(k.pipeline) ^ (static_cast<size_t>(k.fragment) * 0x9E3779B97F4A7C15ull);
}

namespace {
WGPURenderPipeline uber_pipeline(const GpuPipelineKey& key) {
  GpuState& g = gpu_state;
  auto it = g.pipeline_cache.find(key);
  if (it != g.pipeline_cache.end()) return it->second.get();
  WGPURenderPipeline pipeline = gpu_create_main_pipeline(key);
  g.pipeline_cache.emplace(key, GpuHandle<WGPURenderPipeline>(pipeline));
  return pipeline;
}

// Takes ownership of the pipeline on success. The entry pointer must still be valid here, which is
// why entries are held by unique_ptr: growth of the cache moves the pointers, not the entries.
void specialised_made(WGPUCreatePipelineAsyncStatus status, WGPURenderPipeline pipeline, WGPUStringView message,
                      void* entry, void*) {
  auto* e = static_cast<GpuSpecialisedPipeline*>(entry);
  if (status == WGPUCreatePipelineAsyncStatus_Success && pipeline != nullptr) {
    e->pipeline.reset(pipeline);
    e->state = GpuSpecialisedPipeline::kReady;
    return;
  }
  if (pipeline != nullptr) wgpuRenderPipelineRelease(pipeline);
  // A failed entry stays in the cache, so its state is not tried again for every draw; the
  // uber-shader serves it until the cache is cleared.
  e->state = GpuSpecialisedPipeline::kFailed;
  gl_log("specialised pipeline failed (the uber-shader stays): %.*s\n", static_cast<int>(message.length),
         message.data != nullptr ? message.data : "");
}

// Modules are shared by fragment key, so pipelines that differ only in blend or other pipeline
// state compile the WGSL once.
WGPUShaderModule specialised_module(uint32_t fragment) {
  GpuState& g = gpu_state;
  auto it = g.specialised_modules.find(fragment);
  if (it != g.specialised_modules.end()) return it->second.get();
  const std::string wgsl = gpu_specialised_wgsl(fragment);
  WGPUShaderModule module = gpu_create_shader_module(wgsl.c_str());
  g.specialised_modules.emplace(fragment, GpuHandle<WGPUShaderModule>(module));
  return module;
}

WGPUPipelineLayout uniform_pipeline_layout() {
  GpuState& g = gpu_state;
  if (!g.uniform_pipeline_layout) {
    WGPUBindGroupLayout l = g.uniform_layout.get();
    WGPUPipelineLayoutDescriptor d{};
    d.bindGroupLayoutCount = 1;
    d.bindGroupLayouts = &l;
    g.uniform_pipeline_layout.reset(wgpuDeviceCreatePipelineLayout(g.device.get(), &d));
  }
  return g.uniform_pipeline_layout.get();
}

// Call only for a key not yet in the cache: the slot is overwritten, which would destroy an entry
// whose callback is still to come. The entry may come back ready, failed or pending.
GpuSpecialisedPipeline& start_specialised(const GpuSpecialisedKey& key) {
  GpuState& g = gpu_state;
  auto& slot = g.specialised_cache[key];
  slot = std::make_unique<GpuSpecialisedPipeline>();
  GpuSpecialisedPipeline& e = *slot;
  WGPUShaderModule module = specialised_module(key.fragment);
  // A shader that samples no texture has no texture group: a pipeline
  // without it makes the back end bind the draw's texture group again when
  // one that samples follows.
  WGPUPipelineLayout layout = (key.fragment & 1) != 0 ? g.main_pipeline_layout.get() : uniform_pipeline_layout();
  if (module == nullptr || layout == nullptr) {
    e.state = GpuSpecialisedPipeline::kFailed;
  } else if (gpu_pipeline_mode == GpuPipelineMode::kSpecialisedAtOnce) {
    e.pipeline.reset(gpu_create_main_pipeline_with(key.pipeline, module, layout));
    e.state = e.pipeline ? GpuSpecialisedPipeline::kReady : GpuSpecialisedPipeline::kFailed;
  } else {
    WGPUCreateRenderPipelineAsyncCallbackInfo info{};
    // Such a callback runs only inside a wait on its future, so the state cannot change in the
    // middle of recording; it leaves kPending when something waits, as gpu_specialised_poll does.
    info.mode = WGPUCallbackMode_WaitAnyOnly;
    info.callback = specialised_made;
    info.userdata1 = &e;
    e.future = gpu_create_main_pipeline_async(key.pipeline, module, layout, info);
    g.specialised_pending.push_back(&e);
  }
  return e;
}
}  // namespace

bool gpu_draw_has_map_cells(const DrawRecord& d) {
  const size_t n = gl_frame.vertices.size();
  // Comparing count with n - first avoids overflow in first + count, and first > n is tested
  // before it so that the subtraction cannot wrap. With 9 vertices, first 7 and count 3, 3 > 2
  // holds and the clamp is taken.
  return d.map_cells != 0 || d.first > n || d.count > n - d.first;
}

WGPURenderPipeline gpu_main_pipeline_for(const DrawRecord& d) {
  const GpuPipelineKey key = gpu_pipeline_key(d);
  if (gpu_pipeline_mode == GpuPipelineMode::kUberOnly || d.uniform >= gl_frame.uniforms.size())
    return uber_pipeline(key);
  uint32_t fragment = gpu_fragment_key(gl_frame.uniforms[d.uniform]);
  // The clamp acts on texture coordinates, so untextured draws leave the bit out and share one
  // shader.
  if ((fragment & 1) != 0 && gpu_draw_has_map_cells(d)) fragment |= kFragmentMapCells;
  const GpuSpecialisedKey sk{key, fragment};
  GpuState& g = gpu_state;
  auto it = g.specialised_cache.find(sk);
  const GpuSpecialisedPipeline& e = it != g.specialised_cache.end() ? *it->second : start_specialised(sk);
  if (e.state == GpuSpecialisedPipeline::kReady) {
    ++gpu_record_stats.specialised_draws;
    return e.pipeline.get();
  }
  return uber_pipeline(key);
}

// Returns how many pipelines are still pending. The timeout is handed to each wait in turn, so
// three slow entries can take three times as long.
size_t gpu_specialised_poll(uint64_t timeout_ns) {
  std::vector<GpuSpecialisedPipeline*>& pending = gpu_state.specialised_pending;
  for (size_t i = 0; i < pending.size();) {
    gpu_wait(pending[i]->future, timeout_ns);
    if (pending[i]->state == GpuSpecialisedPipeline::kPending) {
      ++i;
      continue;
    }
    // The last entry fills the gap and i stays put, so the moved entry is examined next.
    pending[i] = pending.back();
    pending.pop_back();
  }
  return pending.size();
}

void gpu_specialised_clear() {
  GpuState& g = gpu_state;
  // A callback still to come writes into its entry: one that does not come
  // within the wait keeps its entry.
  gpu_specialised_poll(5000000000ull);
  // Releasing a pending entry takes it out of the map's ownership, so the clear below destroys
  // only entries whose callback has run or that never had one.
  for (auto& [key, entry] : g.specialised_cache)
    if (entry->state == GpuSpecialisedPipeline::kPending) static_cast<void>(entry.release());
  g.specialised_pending.clear();
  g.specialised_cache.clear();
  g.specialised_modules.clear();
  g.uniform_pipeline_layout.reset();
}

void gpu_record_pass(WGPURenderPassEncoder pass, size_t first, size_t end, bool layer_pass, int32_t layer_target) {
  GpuState& g = gpu_state;
  const std::vector<DrawRecord>& draws = gl_frame.draws;
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, g.vertex_buffer.get(), 0, g.vertex_capacity);
  bool vertices_moved = false;  // slot 0 bound at a draw's first vertex
  const size_t vertex_count = gl_frame.vertices.size(), extra_count = gl_frame.extras.size();
  WGPURenderPipeline last_pipeline = nullptr;
  // Start values that no draw is expected to match, so the first draw binds its own state.
  int64_t last_name = INT64_MIN;
  const TextureRecord* last_record = nullptr;
  uint32_t last_offset = UINT32_MAX;
  if (end > draws.size()) end = draws.size();

  for (size_t i = first; i < end; ++i) {
    const DrawRecord& d = draws[i];
    // A layer pass takes only the draws aimed at its own layer; a frame pass takes only those
    // without a target size.
    if (layer_pass ? (d.target_w <= 0 || d.target != layer_target) : d.target_w > 0) continue;
    // A draw of both streams whose entries are not all in the lists is left out.
    if (d.extras != 0 && (!g.extra_buffer || d.first > vertex_count || d.count > vertex_count - d.first ||
                          d.extra_first > extra_count || d.count > extra_count - d.extra_first))
      continue;

    WGPURenderPipeline pipeline = gpu_main_pipeline_for(d);
    if (pipeline != last_pipeline) {
      wgpuRenderPassEncoderSetPipeline(pass, pipeline);
      last_pipeline = pipeline;
      ++gpu_record_stats.pipeline_sets;
    }

    // Bind groups stay bound across pipelines of the same group layouts.
    uint32_t offset = d.uniform * static_cast<uint32_t>(kUniformSlotBytes);
    if (offset != last_offset) {
      wgpuRenderPassEncoderSetBindGroup(pass, 0, g.uniform_bind_group.get(), 1, &offset);
      last_offset = offset;
    }

    TextureRecord* rec = nullptr;
    if (d.texture != -1) {
      rec = texture_find(static_cast<uint32_t>(d.texture));
      if (rec != nullptr && rec->gpu_texture == nullptr) rec = nullptr;
    }
    // A missing texture, or one without a GPU texture yet, falls back to the default, so group 1
    // is bound for shaders that expect it.
    if (rec == nullptr) rec = &g.default_texture;

    if (layer_pass) {
      if (!g.layer_sampler)
        g.layer_sampler.reset(gpu_make_sampler(WGPUAddressMode_ClampToEdge, WGPUAddressMode_ClampToEdge,
                                               WGPUFilterMode_Nearest, WGPUFilterMode_Nearest));
      GpuHandle<WGPUBindGroup> group(make_texture_group(rec->gpu_view, g.layer_sampler.get()));
      wgpuRenderPassEncoderSetBindGroup(pass, 1, group.get(), 0, nullptr);
      ++gpu_record_stats.texture_group_sets;
    } else {
      bool same = d.texture == last_name && rec == last_record;
      // A record's group is built once, with the sampler its key gives at that moment. A later
      // change of filter or wrap shows only after bind_group has been reset to null.
      if (!same || rec->bind_group == nullptr) {
        if (rec->bind_group == nullptr)
          rec->bind_group = make_texture_group(rec->gpu_view, gpu_sampler_for_key(gpu_sampler_key(*rec)));
        wgpuRenderPassEncoderSetBindGroup(pass, 1, rec->bind_group, 0, nullptr);
        ++gpu_record_stats.texture_group_sets;
      }
      last_name = d.texture;
      last_record = rec;
    }

    // The scissor must lie inside the attachment, or the whole frame's
    // commands are rejected: clamp it (a clip drawn for another target size,
    // as a repeated frame after a resize can carry).
    const int64_t ew = layer_pass ? d.target_w : g_extent_w;
    const int64_t eh = layer_pass ? d.target_h : g_extent_h;
    // With an extent of 640, clip_x -10 and clip_w 100 give 0 to 90, a width of 90; clip_x 700
    // gives 640 to 640, an empty scissor. The 64-bit sums cannot overflow, and x0 as the lower
    // bound keeps the width from going negative.
    int64_t x0 = std::clamp<int64_t>(d.clip_x, 0, ew), y0 = std::clamp<int64_t>(d.clip_y, 0, eh);
    int64_t x1 = std::clamp<int64_t>(int64_t{d.clip_x} + d.clip_w, x0, ew);
    int64_t y1 = std::clamp<int64_t>(int64_t{d.clip_y} + d.clip_h, y0, eh);
    wgpuRenderPassEncoderSetScissorRect(pass, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                                        static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0));
    // The two lists start at different indices, but a draw call has one first vertex for both
    // slots, so the offsets go into the bindings.
    if (d.extras != 0) {
      // Both streams bound at the draw's own entries, read from vertex 0.
      wgpuRenderPassEncoderSetVertexBuffer(pass, 0, g.vertex_buffer.get(), uint64_t{d.first} * sizeof(FrameVertex),
                                           uint64_t{d.count} * sizeof(FrameVertex));
      wgpuRenderPassEncoderSetVertexBuffer(pass, 1, g.extra_buffer.get(),
                                           uint64_t{d.extra_first} * sizeof(FrameVertexExtra),
                                           uint64_t{d.count} * sizeof(FrameVertexExtra));
      vertices_moved = true;
      wgpuRenderPassEncoderDraw(pass, d.count, 1, 0, 0);
    } else {
      // Without this the first vertex would count twice: after a draw bound at vertex 90, one with
      // first 96 would read from 186.
      if (vertices_moved) {
        wgpuRenderPassEncoderSetVertexBuffer(pass, 0, g.vertex_buffer.get(), 0, g.vertex_capacity);
        vertices_moved = false;
      }
      wgpuRenderPassEncoderDraw(pass, d.count, 1, d.first, 0);
    }
    ++gpu_record_stats.draws;
  }
}
