// The WebGPU back end of the renderer: start-up and presentation settings,
// shaders and pipelines, the pass recorder, the end of frame and shutdown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/frame_lists.h"
#include "render/gpu_handle.h"
#include "render/presentation.h"
#include "render/texture_table.h"

struct SDL_Window;

// Where a surface comes from: the native handles of a window.
struct GpuSurfaceSource {
  enum Kind { kXlib, kWayland, kWindows } kind = kXlib;
  void* display = nullptr;  // Xlib Display*, wl_display*, or the module instance
  uint64_t window = 0;      // Xlib Window
  void* handle = nullptr;   // wl_surface* or HWND
};

// The pipeline key: the first ten bytes of a DrawRecord.
using GpuPipelineKey = std::array<uint8_t, kPipelineKeyBytes>;
struct GpuPipelineKeyHash {
  size_t operator()(const GpuPipelineKey& k) const;
};
GpuPipelineKey gpu_pipeline_key(const DrawRecord& d);

// A specialised pipeline: the pipeline key with the fragment key of the
// draw's uniform (gpu_fragment_key), whose shader has only the fragment steps
// that state takes.
struct GpuSpecialisedKey {
  GpuPipelineKey pipeline;
  uint32_t fragment;
  bool operator==(const GpuSpecialisedKey& o) const { return pipeline == o.pipeline && fragment == o.fragment; }
};
struct GpuSpecialisedKeyHash {
  size_t operator()(const GpuSpecialisedKey& k) const;
};
struct GpuSpecialisedPipeline {
  enum State : uint8_t { kPending, kReady, kFailed };
  GpuHandle<WGPURenderPipeline> pipeline;  // set once ready
  WGPUFuture future{};                     // of the creation while pending
  State state = kPending;
};
// How main pipelines are chosen: specialised ones made in the background
// with the uber-shader drawing until each is ready (the default), made at
// once on first use, or never (the uber-shader for every draw).
enum class GpuPipelineMode : uint8_t { kSpecialised, kSpecialisedAtOnce, kUberOnly };
extern GpuPipelineMode gpu_pipeline_mode;

struct GpuState {
  GpuHandle<WGPUInstance> instance;
  GpuHandle<WGPUAdapter> adapter;
  GpuHandle<WGPUDevice> device;
  GpuHandle<WGPUQueue> queue;
  GpuHandle<WGPUSurface> surface;
  WGPUTextureFormat surface_format = WGPUTextureFormat_BGRA8Unorm;
  uint8_t surface_configured = 0;
  GpuHandle<WGPUTexture> frame_color, frame_depth;
  GpuHandle<WGPUTextureView> frame_color_view, frame_depth_view;
  GpuHandle<WGPUTexture> window_color, window_depth;
  GpuHandle<WGPUTextureView> window_color_view, window_depth_view;
  GpuHandle<WGPURenderPipeline> post_pipeline;
  GpuHandle<WGPUBindGroupLayout> post_layout;
  GpuHandle<WGPUBindGroup> post_bind_group;
  GpuHandle<WGPUBuffer> post_uniforms;
  GpuHandle<WGPUSampler> linear_sampler;
  GpuHandle<WGPUShaderModule> main_module, present_module;
  GpuHandle<WGPUBindGroupLayout> uniform_layout, texture_layout;
  GpuHandle<WGPUPipelineLayout> main_pipeline_layout;
  std::unordered_map<GpuPipelineKey, GpuHandle<WGPURenderPipeline>, GpuPipelineKeyHash> pipeline_cache;
  GpuHandle<WGPURenderPipeline> present_pipeline;
  GpuHandle<WGPUBindGroupLayout> present_layout;
  GpuHandle<WGPUBindGroup> present_bind_group;
  GpuHandle<WGPUSampler> nearest_sampler;
  GpuHandle<WGPUBuffer> vertex_buffer, uniform_buffer;
  uint64_t vertex_capacity = 0, uniform_capacity = 0;
  GpuHandle<WGPUBuffer> extra_buffer;  // the frame's extra list, made when a frame first has one
  uint64_t extra_capacity = 0;
  GpuHandle<WGPUBindGroup> uniform_bind_group;
  std::unordered_map<uint32_t, GpuHandle<WGPUSampler>> sampler_cache;
  TextureRecord default_texture;
  GpuHandle<WGPUSampler> layer_sampler;
  GpuHandle<WGPUTexture> layer_depth;
  GpuHandle<WGPUTextureView> layer_depth_view;
  int32_t layer_depth_width = 0, layer_depth_height = 0;
  uint8_t ready = 0;
  // Specialised pipelines: their shader modules by fragment key, the
  // pipelines (never evicted) and those still being made.
  std::unordered_map<uint32_t, GpuHandle<WGPUShaderModule>> specialised_modules;
  std::unordered_map<GpuSpecialisedKey, std::unique_ptr<GpuSpecialisedPipeline>, GpuSpecialisedKeyHash>
      specialised_cache;
  std::vector<GpuSpecialisedPipeline*> specialised_pending;
  GpuHandle<WGPUPipelineLayout> uniform_pipeline_layout;  // [uniform_layout], for shaders without a texture
  // The post pass of post mode 0 specialised: the present program's fragment
  // stage (the sampled colour, alpha 1) over post_layout.
  GpuHandle<WGPURenderPipeline> post_plain_pipeline;
  uint8_t frame_direct = 0;  // the last frame pass drew into the window target
};
extern GpuState gpu_state;

// The post pass's uniform block.
struct PostUniform {
  uint32_t mode;
  uint32_t pad0;
  float k;
  float box_y;
  float src[2];
  float dst[2];
};
static_assert(sizeof(PostUniform) == 32);

// Presentation values beyond those the CPU side reads (gpu_presentation).
struct GpuPresentState {
  int32_t vsync = -1;
  int32_t low_latency = 1;
  int32_t mailbox_available = -1;
  int32_t present_is_fifo = 1;
  int32_t last_logged_present_mode = -1;
  bool vsync_fallback_logged = false;
};
extern GpuPresentState gpu_present;

// ---- Start-up and presentation settings -----------------------------------
typedef void (*GpuSuspendFn)();
int gpu_create_for_window(SDL_Window* window, GpuSuspendFn suspend, GpuSuspendFn resume);
int gpu_init(const GpuSurfaceSource* source, int width, int height);
void gpu_resize(int width, int height);
void gpu_set_image_options(int filter, int supersample, int post);
void gpu_set_vsync(int on);
void gpu_set_low_latency(int on);
int32_t gpu_mailbox_available();
int32_t gpu_present_is_fifo();
void gpu_compute_target_size();
void gpu_create_targets();
void gpu_configure_surface();
void gpu_release_surface();
int gpu_replace_surface(const GpuSurfaceSource* source, int width, int height);
// The device's lost and uncaptured-error callbacks.
void gpu_device_lost_callback(const WGPUDevice* device, WGPUDeviceLostReason reason, WGPUStringView message,
                              void* userdata1, void* userdata2);
void gpu_uncaptured_error_callback(const WGPUDevice* device, WGPUErrorType type, WGPUStringView message,
                                   void* userdata1, void* userdata2);
// The back end TRX_GPU and TRX_GPU_CPU ask for.
WGPUBackendType gpu_backend_from_env();
// The back ends a start-up tries, in turn: the one asked for, else Vulkan
// and then OpenGL ES.
constexpr size_t kGpuMaxBackendsTried = 2;
std::vector<WGPUBackendType> gpu_backends_to_try();
// A back end's TRX_GPU name.
const char* gpu_backend_name(WGPUBackendType type);
// Why the last gpu_init failed: each back end tried and why it gave no
// device ("vulkan: no adapter (...); gles: ..."); empty after a success.
const char* gpu_start_error();
// The present mode for the vsync and low-latency settings and the modes a
// surface offers.
WGPUPresentMode gpu_choose_present_mode(bool vsync, bool low_latency, bool mailbox, bool immediate);
// The surface format among the listed ones.
WGPUTextureFormat gpu_choose_surface_format(const WGPUTextureFormat* formats, size_t count);

// ---- Shaders and pipelines --------------------------------------------------
extern const char* const kGpuMainWgsl;
extern const char* const kGpuPostWgsl;
extern const char* const kGpuPresentWgsl;
WGPUShaderModule gpu_create_shader_module(const char* wgsl);
// Builds the start-up objects of step 12 of the start-up; false on failure.
bool gpu_create_fixed_objects();
WGPURenderPipeline gpu_create_main_pipeline(const GpuPipelineKey& key);  // the uber-shader's
WGPURenderPipeline gpu_create_main_pipeline_with(const GpuPipelineKey& key, WGPUShaderModule module,
                                                 WGPUPipelineLayout layout);
WGPUFuture gpu_create_main_pipeline_async(const GpuPipelineKey& key, WGPUShaderModule module, WGPUPipelineLayout layout,
                                          const WGPUCreateRenderPipelineAsyncCallbackInfo& callback);
// The fragment state bits of a uniform that pick its shader: tex_on (bit 0),
// env_mode (bits 1-3), alpha_func (bits 4-6, 7 = always), flags (bits 8-15);
// bits without effect on the colour for that state are cleared.
uint32_t gpu_fragment_key(const UniformRecord& u);
// Fragment key bit of a textured draw whose vertices carry a map-cell range
// (the uv clamp to the cell); set by the recorder from the draw's vertices.
constexpr uint32_t kFragmentMapCells = 1u << 16;
// Whether a textured draw samples with the map-cell clamp: its map_cells
// mark (set where its vertices get their cell ranges), or its vertices are
// not all in the frame's vertex list.
bool gpu_draw_has_map_cells(const DrawRecord& d);
// The main program with its fragment stage reduced to one fragment key's
// steps, each computed as the uber-shader computes it.
std::string gpu_specialised_wgsl(uint32_t fragment_key);
extern const char* const kGpuMainHeadWgsl;
WGPUBlendFactor gpu_blend_factor(uint32_t gl_factor);
// lodMinClamp 0, lodMaxClamp 32, maxAnisotropy 1, no compare, mipmap nearest.
WGPUSampler gpu_make_sampler(WGPUAddressMode u, WGPUAddressMode v, WGPUFilterMode mag, WGPUFilterMode min);

// ---- Pass recorder ------------------------------------------------------------
uint32_t gpu_sampler_key(const TextureRecord& record);
WGPUSampler gpu_sampler_for_key(uint32_t key);
void gpu_record_pass(WGPURenderPassEncoder pass, size_t first, size_t end, bool layer_pass, int32_t layer_target);
// Size of the attachment of the next frame or overlay pass; scissors are
// clamped to it (map-layer passes use their target's size).
void gpu_record_set_extent(int32_t width, int32_t height);
// The pipeline a draw is recorded with: its specialised pipeline when ready,
// else the uber-shader's of its pipeline key (starting the specialised one).
WGPURenderPipeline gpu_main_pipeline_for(const DrawRecord& d);
// Takes the specialised pipelines finished since the last call; waits up to
// timeout_ns for each one still being made. Answers how many are pending.
size_t gpu_specialised_poll(uint64_t timeout_ns);
// Waits for the pending ones and drops every specialised pipeline (shutdown).
void gpu_specialised_clear();
// Per-recorder counters, for tests: pipelines and texture groups set.
struct GpuRecordStats {
  uint64_t pipeline_sets = 0;
  uint64_t texture_group_sets = 0;
  uint64_t draws = 0;
  uint64_t specialised_draws = 0;  // draws recorded with a specialised pipeline
};
extern GpuRecordStats gpu_record_stats;

// ---- End of frame -------------------------------------------------------------
// How the frame pass reaches the window target: drawn straight into it when
// the post pass would be a 1:1 copy (the default), or always drawn into the
// frame target and copied by the post pass.
enum class GpuFramePath : uint8_t { kDirectWhenPossible, kAlwaysCopy };
extern GpuFramePath gpu_frame_path;
// Whether a frame whose overlay draws start at draw `overlay_start` of
// `count` draws into the window target: post mode 0, a frame target of the
// drawable's size and no overlay draw (the overlays would land in the frame's
// picture and see its alpha where the copy leaves alpha 1).
bool gpu_frame_goes_direct(size_t overlay_start, size_t count);
// The texture holding the last frame pass's picture: the window target after
// a direct frame, else the frame target.
WGPUTexture gpu_frame_picture();
void gpu_end_frame();
int gpu_request_screenshot(const char* path);
void gpu_ensure_buffer(GpuHandle<WGPUBuffer>& buffer, uint64_t& capacity, uint64_t needed, WGPUBufferUsage usage);
uint64_t gpu_buffer_size_for(uint64_t needed);
uint32_t gpu_screenshot_bytes_per_row(int32_t width);
// RGBA8 rows of a 2-D texture with CopySrc usage, copied and waited for;
// empty when the read-back fails.
std::vector<uint8_t> gpu_read_texture(WGPUTexture texture, int32_t width, int32_t height);
PostUniform gpu_post_uniform();
uint32_t gpu_frame_draw_count();
int32_t gpu_frame_number();

// Counts of the end of frame (tests and diagnostics).
struct GpuFrameStats {
  uint64_t presented = 0;     // frames whose present pass was recorded
  uint64_t reconfigured = 0;  // outdated or lost surface textures
  uint64_t idle_waits = 0;    // offscreen waits for the GPU
};
extern GpuFrameStats gpu_frame_stats;
// Forgets the once-read variables and the request state (tests).
void gpu_frame_reset_for_tests();

// The last frame's lists, kept for the frame repeat.
struct GpuPreviousFrame {
  FrameLists lists;
  int32_t target_w = 0, target_h = 0;
};
extern GpuPreviousFrame gpu_previous_frame;
extern uint8_t gpu_repeat_flag;

// ---- Shutdown -------------------------------------------------------------------
void gpu_shutdown();

// Waits on a future up to timeout_ns; true when it completed.
bool gpu_wait(WGPUFuture future, uint64_t timeout_ns);
// Waits until the queue has finished the work submitted so far.
void gpu_wait_queue_idle(uint64_t timeout_ns);
