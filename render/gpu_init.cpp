// WebGPU start-up on the program's window and the presentation settings.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/gl_enums.h"
#include "render/gpu.h"
#include "runtime/log.h"

// Brings up WebGPU and keeps the render targets and the window surface in step with size and
// options. gpu_create_for_window turns the SDL window into a GpuSurfaceSource for gpu_init, which
// loads the library, makes the instance and surface, tries back ends until one yields a device,
// then builds fixed objects, targets and the surface configuration. Later setters change
// gpu_presentation or gpu_present and rebuild only what depends on the change. Once drawable size
// or image options change, gpu_compute_target_size has to run before gpu_create_targets, which
// reads its results.
GpuState gpu_state;
GpuPresentState gpu_present;

namespace {
using namespace webgpu;

// Zero and negative sizes become 1, since textures and surfaces need a non-zero extent; a
// minimised window reporting 0 x 0 is treated as 1 x 1.
int clamp_size(int v) { return v < 2 ? 1 : v; }

// Texture-table seam: uploads reach the device through these.
bool backend_ready() { return gpu_state.ready && gpu_state.device; }
// Hands the caller one reference each to the texture and its view, to be given back through the
// two release functions below. If the texture cannot be made, both outputs are null.
void backend_create_texture(int32_t w, int32_t h, WGPUTexture* texture, WGPUTextureView* view) {
  WGPUTextureDescriptor d{};
  // CopyDst is what lets wgpuQueueWriteTexture fill the texture, TextureBinding what lets shaders
  // sample it.
  d.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
  d.dimension = WGPUTextureDimension_2D;
  d.size = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  d.format = WGPUTextureFormat_RGBA8Unorm;
  d.mipLevelCount = 1;
  d.sampleCount = 1;
  *texture = wgpuDeviceCreateTexture(gpu_state.device.get(), &d);
  *view = *texture != nullptr ? wgpuTextureCreateView(*texture, nullptr) : nullptr;
}
void backend_write_texture(WGPUTexture texture, const uint8_t* rgba, int32_t w, int32_t h) {
  WGPUTexelCopyTextureInfo dst{texture, 0, {0, 0, 0}, WGPUTextureAspect_All};
  // Rows are tightly packed RGBA8, 4 bytes a texel: a 2 x 2 image has 8 bytes per row and 16 in
  // all. Queue writes, unlike buffer-to-texture copies, need no 256-byte row alignment.
  WGPUTexelCopyBufferLayout layout{0, static_cast<uint32_t>(w) * 4, static_cast<uint32_t>(h)};
  WGPUExtent3D size{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  wgpuQueueWriteTexture(gpu_state.queue.get(), &dst, rgba, static_cast<size_t>(w) * static_cast<size_t>(h) * 4, &layout,
                        &size);
}
// This and the two releases below do nothing unless the WebGPU library is loaded, because the
// entry points come from it.
void backend_release_texture(WGPUTexture t) {
  if (webgpu::loaded()) wgpuTextureRelease(t);
}
void backend_release_view(WGPUTextureView v) {
  if (webgpu::loaded()) wgpuTextureViewRelease(v);
}
void backend_release_bind_group(WGPUBindGroup g) {
  if (webgpu::loaded()) wgpuBindGroupRelease(g);
}
// The initialisers are positional and must follow the member order of TextureGpuBackend. gpu_init
// registers the table by address, so it has static storage.
const TextureGpuBackend kBackend = {backend_ready,           backend_create_texture, backend_write_texture,
                                    backend_release_texture, backend_release_view,   backend_release_bind_group};

// A message's text (WGPU_STRLEN: up to its terminating zero).
std::string view_text(WGPUStringView v) {
  // Checked first, because building a std::string from a null pointer is undefined.
  if (v.data == nullptr) return {};
  return v.length == WGPU_STRLEN ? std::string(v.data) : std::string(v.data, v.length);
}

// One record per start-up attempt: a request that outlives its wait is
// answered at the instance's release at the latest, into a record that is
// still there and that no later attempt reads.
struct AdapterResult {
  WGPUAdapter adapter = nullptr;
  std::string message;
};
// Runs inside gpu_wait when the request is answered in time. On success the record receives an
// owned reference, which start_backend adopts; on failure the text is copied, as the view is only
// good during the callback.
void on_adapter(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message, void* userdata1, void*) {
  auto* r = static_cast<AdapterResult*>(userdata1);
  if (status == WGPURequestAdapterStatus_Success) {
    r->adapter = adapter;
  } else {
    r->message = view_text(message);
    gl_log("adapter request failed: %.*s\n", static_cast<int>(r->message.size()), r->message.data());
  }
}
struct DeviceResult {
  WGPUDevice device = nullptr;
  std::string message;
};
void on_device(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message, void* userdata1, void*) {
  auto* r = static_cast<DeviceResult*>(userdata1);
  if (status == WGPURequestDeviceStatus_Success) {
    r->device = device;
  } else {
    r->message = view_text(message);
    gl_log("device request failed: %.*s\n", static_cast<int>(r->message.size()), r->message.data());
  }
}

// Why the last start-up failed.
std::string g_start_error;

// TRX_GPU's names of the back ends.
const struct {
  const char* name;
  WGPUBackendType type;
} kBackendNames[] = {{"d3d11", WGPUBackendType_D3D11}, {"d3d12", WGPUBackendType_D3D12},
                     {"metal", WGPUBackendType_Metal}, {"vulkan", WGPUBackendType_Vulkan},
                     {"gl", WGPUBackendType_OpenGL},   {"gles", WGPUBackendType_OpenGLES}};

// Test builds: TRX_GPU_REFUSE refuses every back end.
bool refuse_every_backend() {
#if TRX_TEST_HOOKS
  // Only the presence of the variable counts, so an empty value refuses too.
  return std::getenv("TRX_GPU_REFUSE") != nullptr;
#else
  log_test_hook_ignored("TRX_GPU_REFUSE");
  return false;
#endif
}
}  // namespace

void gpu_device_lost_callback(const WGPUDevice*, WGPUDeviceLostReason reason, WGPUStringView message, void*, void*) {
  // Destroying the device on purpose also reports a loss; that case is expected and is not logged.
  if (reason == WGPUDeviceLostReason_Destroyed) return;
  // A length of WGPU_STRLEN becomes -1 as an int, and printf takes a negative precision as none
  // given, so the text is then printed up to its terminating zero.
  gl_log("device lost: %.*s\n", static_cast<int>(message.length), message.data ? message.data : "");
}
void gpu_uncaptured_error_callback(const WGPUDevice*, WGPUErrorType type, WGPUStringView message, void*, void*) {
  gl_log("WebGPU error %d: %.*s\n", static_cast<int>(type), static_cast<int>(message.length),
         message.data ? message.data : "");
  // With TRX_GPU_STRICT set to anything, the first uncaptured error ends the process after it has
  // been logged, so a run cannot carry on past it.
  if (std::getenv("TRX_GPU_STRICT") != nullptr) std::abort();
}

namespace {

WGPUSurface create_surface(const GpuSurfaceSource& src) {
  // All three sources are declared outside the switch because the descriptor keeps only a pointer
  // to the chosen one; declared inside a case, it would be gone before wgpuInstanceCreateSurface
  // reads the chain.
  WGPUSurfaceSourceXlibWindow xlib{};
  WGPUSurfaceSourceWaylandSurface wayland{};
  WGPUSurfaceSourceWindowsHWND hwnd{};
  WGPUSurfaceDescriptor d{};
  switch (src.kind) {
    case GpuSurfaceSource::kXlib:
      // The sType tag tells WebGPU which structure the chain pointer leads to, so it has to match
      // the structure linked in.
      xlib.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
      xlib.display = src.display;
      xlib.window = src.window;
      d.nextInChain = &xlib.chain;
      break;
    case GpuSurfaceSource::kWayland:
      wayland.chain.sType = WGPUSType_SurfaceSourceWaylandSurface;
      wayland.display = src.display;
      wayland.surface = src.handle;
      d.nextInChain = &wayland.chain;
      break;
    case GpuSurfaceSource::kWindows:
      hwnd.chain.sType = WGPUSType_SurfaceSourceWindowsHWND;
      hwnd.hinstance = src.display;
      hwnd.hwnd = src.handle;
      d.nextInChain = &hwnd.chain;
      break;
  }
  return wgpuInstanceCreateSurface(gpu_state.instance.get(), &d);
}

// The returned holder adopts the reference from the create call; a failed creation gives an empty
// holder, which default_view turns into an empty view.
GpuHandle<WGPUTexture> make_texture(int32_t w, int32_t h, WGPUTextureFormat format, WGPUTextureUsage usage) {
  WGPUTextureDescriptor d{};
  d.usage = usage;
  d.dimension = WGPUTextureDimension_2D;
  d.size = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  d.format = format;
  d.mipLevelCount = 1;
  d.sampleCount = 1;
  return GpuHandle<WGPUTexture>(wgpuDeviceCreateTexture(gpu_state.device.get(), &d));
}
GpuHandle<WGPUTextureView> default_view(const GpuHandle<WGPUTexture>& t) {
  return GpuHandle<WGPUTextureView>(t ? wgpuTextureCreateView(t.get(), nullptr) : nullptr);
}

const char* present_mode_name(WGPUPresentMode m) {
  switch (m) {
    case WGPUPresentMode_Mailbox:
      return "Mailbox";
    case WGPUPresentMode_Immediate:
      return "Immediate";
    // gpu_choose_present_mode yields only Mailbox, Immediate or Fifo, so the default stands for
    // Fifo here.
    default:
      return "Fifo";
  }
}

// Asks for an adapter and a device of one back end into gpu_state; empty on
// success, else why it failed (the adapter released).
std::string start_backend(size_t attempt, WGPUBackendType type) {
  GpuState& g = gpu_state;
  // Five seconds in nanoseconds, applied separately to the adapter and the device request, so one
  // back end can take up to ten.
  constexpr uint64_t kWait = 5000000000ull;
  // Static, so that a late answer still finds its record after this function has returned. attempt
  // indexes both arrays and must stay below kGpuMaxBackendsTried; gpu_backends_to_try returns at
  // most two entries.
  static AdapterResult adapters[kGpuMaxBackendsTried];
  static DeviceResult devices[kGpuMaxBackendsTried];
  AdapterResult& ar = adapters[attempt];
  DeviceResult& dr = devices[attempt];
  ar = AdapterResult{};
  dr = DeviceResult{};

  WGPURequestAdapterOptions opts{};
  opts.featureLevel = WGPUFeatureLevel_Compatibility;
  opts.powerPreference = WGPUPowerPreference_HighPerformance;
  opts.forceFallbackAdapter = 0;
  opts.backendType = type;
  // Null when running offscreen, which puts no surface condition on the adapter.
  opts.compatibleSurface = g.surface.get();
  WGPURequestAdapterCallbackInfo aci{};
  // The callback runs only from within a wait on this future (or at the instance's release), so ar
  // is not written from another thread while this function goes on.
  aci.mode = WGPUCallbackMode_WaitAnyOnly;
  aci.callback = on_adapter;
  aci.userdata1 = &ar;
  const bool answered = gpu_wait(wgpuInstanceRequestAdapter(g.instance.get(), &opts, aci), kWait);
  // Adopts the reference from the callback. After a timeout or failure the record still holds
  // null, which leaves g.adapter empty.
  g.adapter.reset(ar.adapter);
  if (!g.adapter) return answered ? "no adapter (" + ar.message + ")" : "no adapter within 5 s";

  WGPUAdapterInfo info{};
  WGPUBackendType got = WGPUBackendType_Undefined;
  if (wgpuAdapterGetInfo(g.adapter.get(), &info) == WGPUStatus_Success) {
    got = info.backendType;
    gl_log("adapter: %.*s (%.*s), backend %d\n", static_cast<int>(info.device.length),
           info.device.data ? info.device.data : "", static_cast<int>(info.description.length),
           info.description.data ? info.description.data : "", static_cast<int>(info.backendType));
    // The strings in info belong to the library and are freed here, after the log line has used
    // them.
    wgpuAdapterInfoFreeMembers(info);
  } else {
    gl_log("adapter: %.*s (%.*s), backend %d\n", 0, "", 0, "", 0);
  }
  // An adapter of another back end than requested is refused, so the order of the list is kept. If
  // the info could not be read, got is still Undefined and the adapter is refused as well.
  if (got != type) {
    g.adapter.reset();
    return got == WGPUBackendType_Null ? std::string("only the Null adapter, which draws nothing")
                                       : std::string("the adapter is of back end ") + gpu_backend_name(got);
  }

  WGPULimits adapter_limits;
  std::memset(&adapter_limits, 0, sizeof adapter_limits);
  WGPULimits required;
  // All bits set is WebGPU's "undefined" value for a limit, meaning the default is accepted.
  // Zeroes would instead be real requests. The chain pointer must then be set back to null.
  std::memset(&required, 0xFF, sizeof required);
  required.nextInChain = nullptr;
  bool pass_limits = false;
  if (wgpuAdapterGetLimits(g.adapter.get(), &adapter_limits) == WGPUStatus_Success &&
      adapter_limits.maxTextureDimension2D > 4096) {
    // Only the texture size is raised: an adapter with 8192 gets 8192 requested, one with 32768
    // gets 16384, and one with 4096 passes no limits at all and takes the defaults.
    required.maxTextureDimension2D = std::min<uint32_t>(adapter_limits.maxTextureDimension2D, 16384);
    pass_limits = true;
  }

  WGPUDeviceDescriptor dd{};
  dd.requiredLimits = pass_limits ? &required : nullptr;
  // A loss can be reported at any moment rather than only during a wait, possibly on another
  // thread.
  dd.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  dd.deviceLostCallbackInfo.callback = gpu_device_lost_callback;
  dd.uncapturedErrorCallbackInfo.callback = gpu_uncaptured_error_callback;
  WGPURequestDeviceCallbackInfo dci{};
  dci.mode = WGPUCallbackMode_WaitAnyOnly;
  dci.callback = on_device;
  dci.userdata1 = &dr;
  const bool device_answered = gpu_wait(wgpuAdapterRequestDevice(g.adapter.get(), &dd, dci), kWait);
  g.device.reset(dr.device);
  if (g.device) return {};
  // The adapter goes too, so the next attempt starts with neither object held.
  g.adapter.reset();
  return device_answered ? "no device (" + dr.message + ")" : "no device within 5 s";
}
}  // namespace

// Returns whether the future completed in time. The status of the wait itself is not looked at: a
// timeout and a failed wait both leave completed at 0. A non-zero timeout relies on the timed-wait
// feature gpu_init enables on the instance.
bool gpu_wait(WGPUFuture future, uint64_t timeout_ns) {
  WGPUFutureWaitInfo info{future, 0};
  wgpuInstanceWaitAny(gpu_state.instance.get(), 1, &info, timeout_ns);
  return info.completed != 0;
}

WGPUBackendType gpu_backend_from_env() {
  // TRX_GPU_CPU takes precedence: with it set, TRX_GPU=gl still gives Vulkan.
  if (std::getenv("TRX_GPU_CPU") != nullptr) return WGPUBackendType_Vulkan;
  const char* v = std::getenv("TRX_GPU");
  if (v == nullptr) return WGPUBackendType_Undefined;
  for (const auto& n : kBackendNames)
    if (std::strcmp(v, n.name) == 0) return n.type;
  // An unknown name counts as no choice, so gpu_backends_to_try falls back to its default order.
  return WGPUBackendType_Undefined;
}

std::vector<WGPUBackendType> gpu_backends_to_try() {
  const WGPUBackendType asked = gpu_backend_from_env();
  // An explicit choice is the only one tried; if it fails, start-up fails instead of moving to
  // another back end.
  if (asked != WGPUBackendType_Undefined) return {asked};
  return {WGPUBackendType_Vulkan, WGPUBackendType_OpenGLES};
}

const char* gpu_backend_name(WGPUBackendType type) {
  for (const auto& n : kBackendNames)
    if (n.type == type) return n.name;
  return type == WGPUBackendType_Null ? "null" : "undefined";
}

// Points into g_start_error, so the pointer holds only until the next gpu_init rewrites the
// string. Empty after a successful start.
const char* gpu_start_error() { return g_start_error.c_str(); }

// Takes the first 8-bit format without sRGB encoding, in the surface's own order: {BGRA8UnormSrgb,
// RGBA8Unorm, BGRA8Unorm} gives RGBA8Unorm. Picking an sRGB format would encode the written
// colours once more. With no match the first entry is used, and an empty list gives BGRA8Unorm.
WGPUTextureFormat gpu_choose_surface_format(const WGPUTextureFormat* formats, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (formats[i] == WGPUTextureFormat_RGBA8Unorm || formats[i] == WGPUTextureFormat_BGRA8Unorm) return formats[i];
  return count > 0 ? formats[0] : WGPUTextureFormat_BGRA8Unorm;
}

// Without vsync the preference is Immediate, Mailbox, Fifo. With vsync, Immediate is ignored
// because it can tear, and Mailbox is used only if low latency is wanted and the surface offers
// it. Fifo is the fallback that every surface must support.
WGPUPresentMode gpu_choose_present_mode(bool vsync, bool low_latency, bool mailbox, bool immediate) {
  if (!vsync) {
    if (immediate) return WGPUPresentMode_Immediate;
    return mailbox ? WGPUPresentMode_Mailbox : WGPUPresentMode_Fifo;
  }
  return (low_latency && mailbox) ? WGPUPresentMode_Mailbox : WGPUPresentMode_Fifo;
}

int gpu_create_for_window(SDL_Window* window, GpuSuspendFn, GpuSuspendFn) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) {
    std::fprintf(stderr, "unsupported SDL video driver %s\n", "(none)");
    return 1;
  }
  GpuSurfaceSource src;
  SDL_SysWMinfo info;
  // SDL checks this version to know the layout of info, so it must be filled in before
  // SDL_GetWindowWMInfo.
  SDL_VERSION(&info.version);
  bool have_info = window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
  if (std::strcmp(driver, "windows") == 0) {
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    if (!have_info || info.info.win.window == nullptr) {
      std::fprintf(stderr, "no HWND: %s\n", SDL_GetError());
      return 1;
    }
    src.kind = GpuSurfaceSource::kWindows;
    // The display field carries the module instance on Windows and the display connection on X11
    // and Wayland; create_surface unpacks it by kind.
    src.display = info.info.win.hinstance;
    src.handle = info.info.win.window;
#else
    std::fprintf(stderr, "no HWND: %s\n", "this build has no Windows video driver");
    return 1;
#endif
  } else if (std::strcmp(driver, "x11") == 0) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // The subsystem says which member of the info union is filled, so it is checked before the X11
    // member is read.
    if (!have_info || info.subsystem != SDL_SYSWM_X11) {
      std::fprintf(stderr, "no X11 window: %s\n", SDL_GetError());
      return 1;
    }
    src.kind = GpuSurfaceSource::kXlib;
    src.display = info.info.x11.display;
    src.window = static_cast<uint64_t>(info.info.x11.window);
#else
    std::fprintf(stderr, "unsupported SDL video driver %s\n", driver);
    return 1;
#endif
  } else if (std::strcmp(driver, "wayland") == 0) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (!have_info || info.subsystem != SDL_SYSWM_WAYLAND) {
      std::fprintf(stderr, "no Wayland surface: %s\n", SDL_GetError());
      return 1;
    }
    src.kind = GpuSurfaceSource::kWayland;
    src.display = info.info.wl.display;
    src.handle = info.info.wl.surface;
#else
    std::fprintf(stderr, "unsupported SDL video driver %s\n", driver);
    return 1;
#endif
  } else {
    std::fprintf(stderr, "unsupported SDL video driver %s\n", driver);
    return 1;
  }
  int w = 0, h = 0;
  // Sizes are in pixels, not window units: on a high-density display the two differ, and the
  // targets must match the real pixels.
  SDL_GetWindowSizeInPixels(window, &w, &h);
  log_printf("SDL video driver %s, window %dx%d pixels\n", driver, w, h);
  if (gpu_init(&src, w, h) != 0) {
    std::fprintf(stderr, "no WebGPU device: %s\n", gpu_start_error());
    return 1;
  }
  return 0;
}

int gpu_init(const GpuSurfaceSource* source, int width, int height) {
  GpuPresentation& p = gpu_presentation;
  GpuState& g = gpu_state;
  p.drawable_w = clamp_size(width);
  p.drawable_h = clamp_size(height);

  const char* pipelines = std::getenv("TRX_GPU_PIPELINES");
  // Values are compared exactly; an unset or unrecognised one gives kSpecialised.
  gpu_pipeline_mode = pipelines == nullptr                     ? GpuPipelineMode::kSpecialised
                      : std::strcmp(pipelines, "uber") == 0    ? GpuPipelineMode::kUberOnly
                      : std::strcmp(pipelines, "at-once") == 0 ? GpuPipelineMode::kSpecialisedAtOnce
                                                               : GpuPipelineMode::kSpecialised;
  const char* frame = std::getenv("TRX_GPU_FRAME");
  gpu_frame_path = frame != nullptr && std::strcmp(frame, "copy") == 0 ? GpuFramePath::kAlwaysCopy
                                                                       : GpuFramePath::kDirectWhenPossible;

  g_start_error.clear();
  // Loading comes before the first wgpu call, since the entry points come from the loaded library.
  if (!webgpu::load()) {
    gl_log("CreateInstance failed\n");
    gl_log("%s\n", webgpu::load_error());
    g_start_error = webgpu::load_error();
    return -1;
  }
  WGPUInstanceDescriptor idesc{};
  // Needed for gpu_wait's non-zero timeouts; a maximum of one future fits, as gpu_wait passes a
  // single one.
  idesc.features.timedWaitAnyEnable = 1;
  idesc.features.timedWaitAnyMaxCount = 1;
  g.instance.reset(wgpuCreateInstance(&idesc));
  if (!g.instance) {
    gl_log("CreateInstance failed\n");
    g_start_error = "no WebGPU instance";
    return -1;
  }

  // The surface precedes the adapter request, which names it as compatibleSurface. A null source
  // means offscreen rendering and drops any surface held from before.
  if (source != nullptr) {
    g.surface.reset(create_surface(*source));
    if (!g.surface) {
      gl_log("CreateSurface failed\n");
      g_start_error = "no surface for the window";
      return -1;
    }
  } else {
    g.surface.reset();
  }

  // The back ends in turn, until one gives a device. Dawn's Null adapter
  // draws nothing: it is never taken.
  const bool refuse = refuse_every_backend();
  std::string failures;
  g.device.reset();
  g.adapter.reset();
  const std::vector<WGPUBackendType> order = gpu_backends_to_try();
  for (size_t i = 0; i < order.size(); ++i) {
    const WGPUBackendType type = order[i];
    std::string why = refuse ? "refused (TRX_GPU_REFUSE)" : start_backend(i, type);
    if (why.empty()) break;
    gl_log("%s back end: %s\n", gpu_backend_name(type), why.c_str());
    // Reasons are gathered in order, for example "vulkan: no adapter within 5 s; gles: no device
    // within 5 s", and reported only if no back end gives a device.
    failures += (failures.empty() ? "" : "; ") + std::string(gpu_backend_name(type)) + ": " + why;
  }
  if (!g.device) {
    g_start_error = failures;
    return -1;
  }

  g.queue.reset(wgpuDeviceGetQueue(g.device.get()));
  WGPULimits device_limits;
  // If the limits cannot be read, max_texture_size keeps its earlier value. It is set before
  // gpu_compute_target_size, which caps supersampling by it.
  std::memset(&device_limits, 0, sizeof device_limits);
  if (wgpuDeviceGetLimits(g.device.get(), &device_limits) == WGPUStatus_Success)
    p.max_texture_size = static_cast<int32_t>(device_limits.maxTextureDimension2D);
  gl_log("max texture size %d\n", p.max_texture_size);

  if (g.surface) {
    WGPUSurfaceCapabilities caps{};
    if (wgpuSurfaceGetCapabilities(g.surface.get(), g.adapter.get(), &caps) == WGPUStatus_Success) {
      g.surface_format = gpu_choose_surface_format(caps.formats, caps.formatCount);
      wgpuSurfaceCapabilitiesFreeMembers(caps);
    } else {
      g.surface_format = WGPUTextureFormat_BGRA8Unorm;
    }
  }

  // Registered only now that device and queue exist, because the table's functions use both.
  texture_set_gpu_backend(&kBackend);
  if (!gpu_create_fixed_objects()) {
    g_start_error = "the shaders and pipelines could not be made";
    return -1;
  }

  // backend_ready answers no until this is set, so it precedes the first texture_store, which
  // fills the default texture with one opaque white texel.
  g.ready = 1;
  static const uint8_t kWhite[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  texture_store(g.default_texture, 0, 1, 1, gl::RGBA, kWhite);

  gpu_compute_target_size();
  gpu_create_targets();
  gpu_configure_surface();
  gl_log("WebGPU ready: %dx%d, surface %s\n", p.drawable_w, p.drawable_h, g.surface ? "yes" : "no (offscreen)");
  return 0;
}

void gpu_compute_target_size() {
  GpuPresentation& p = gpu_presentation;
  const int32_t W = p.drawable_w, H = p.drawable_h;
  float scale = 1.0f;
  if (p.post == 2) {
    // Post mode 2 shrinks the image until one side meets 640 x 384, and never enlarges it: 1280 x
    // 960 gives m = min(2.5, 2) = 2, scale 0.5 and a 640 x 480 target.
    float m = std::min(static_cast<float>(H) / 384.0f, static_cast<float>(W) / 640.0f);
    scale = m > 1.0f ? 1.0f / m : 1.0f;
  } else if (p.supersample >= 2) {
    // Supersampling is held back so that the longer side stays within the texture limit and 8192.
    // With a limit of 16384, 1920 x 1080 allows 4.27 and keeps 2, giving 3840 x 2160; a width of
    // 5000 gets about 1.64. A scale below 1 is raised to 1.
    float f = static_cast<float>(std::min(p.max_texture_size, 8192)) / static_cast<float>(std::max(W, H));
    scale = std::min(f, static_cast<float>(p.supersample));
    if (scale < 1.0f) scale = 1.0f;
  }
  p.target_scale = scale;
  p.target_w = std::max(1, static_cast<int32_t>(std::round(static_cast<float>(W) * scale)));
  p.target_h = std::max(1, static_cast<int32_t>(std::round(static_cast<float>(H) * scale)));
}

void gpu_create_targets() {
  GpuState& g = gpu_state;
  const GpuPresentation& p = gpu_presentation;
  const WGPUTextureUsage colour_usage =
      WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
  g.frame_direct = 0;
  // The frame pair has the scaled target size and the window pair the drawable size; each colour
  // texture has a depth texture of equal size, as attachments of one pass must agree. At 800 x 600
  // with scale 2 that is 1600 x 1200 and 800 x 600.
  g.frame_color = make_texture(p.target_w, p.target_h, WGPUTextureFormat_RGBA8Unorm, colour_usage);
  g.frame_color_view = default_view(g.frame_color);
  g.window_color = make_texture(p.drawable_w, p.drawable_h, WGPUTextureFormat_RGBA8Unorm, colour_usage);
  g.window_color_view = default_view(g.window_color);
  g.window_depth =
      make_texture(p.drawable_w, p.drawable_h, WGPUTextureFormat_Depth32Float, WGPUTextureUsage_RenderAttachment);
  g.window_depth_view = default_view(g.window_depth);
  g.frame_depth =
      make_texture(p.target_w, p.target_h, WGPUTextureFormat_Depth32Float, WGPUTextureUsage_RenderAttachment);
  g.frame_depth_view = default_view(g.frame_depth);

  // A bind group refers to particular views, so both groups are remade whenever the textures are.
  // The pipeline tests skip this while the layouts have no pipeline to serve.
  if (g.post_pipeline) {
    // At equal size and without a post effect each pixel has exactly one source texel, so nearest
    // sampling copies it unchanged; otherwise the linear sampler blends neighbours.
    bool one_to_one = p.post == 0 && p.target_w == p.drawable_w && p.target_h == p.drawable_h;
    WGPUBindGroupEntry e[3]{};
    e[0].binding = 0;
    e[0].textureView = g.frame_color_view.get();
    e[1].binding = 1;
    e[1].sampler = one_to_one ? g.nearest_sampler.get() : g.linear_sampler.get();
    e[2].binding = 2;
    e[2].buffer = g.post_uniforms.get();
    e[2].offset = 0;
    e[2].size = sizeof(PostUniform);
    WGPUBindGroupDescriptor d{};
    d.layout = g.post_layout.get();
    d.entryCount = 3;
    d.entries = e;
    g.post_bind_group.reset(wgpuDeviceCreateBindGroup(g.device.get(), &d));
  }
  if (g.present_pipeline) {
    WGPUBindGroupEntry e[2]{};
    e[0].binding = 0;
    e[0].textureView = g.window_color_view.get();
    e[1].binding = 1;
    e[1].sampler = g.nearest_sampler.get();
    WGPUBindGroupDescriptor d{};
    d.layout = g.present_layout.get();
    d.entryCount = 2;
    d.entries = e;
    g.present_bind_group.reset(wgpuDeviceCreateBindGroup(g.device.get(), &d));
  }
}

void gpu_configure_surface() {
  GpuState& g = gpu_state;
  GpuPresentState& s = gpu_present;
  if (!g.surface) return;
  // -1 means not yet decided. The environment is consulted only then, so a choice made through
  // gpu_set_vsync beforehand wins.
  if (s.vsync == -1) s.vsync = std::getenv("TRX_NO_VSYNC") == nullptr ? 1 : 0;

  bool mailbox = false, immediate = false;
  WGPUSurfaceCapabilities caps{};
  if (wgpuSurfaceGetCapabilities(g.surface.get(), g.adapter.get(), &caps) == WGPUStatus_Success) {
    for (size_t i = 0; i < caps.presentModeCount; ++i) {
      if (caps.presentModes[i] == WGPUPresentMode_Mailbox) mailbox = true;
      if (caps.presentModes[i] == WGPUPresentMode_Immediate) immediate = true;
    }
    wgpuSurfaceCapabilitiesFreeMembers(caps);
  }
  s.mailbox_available = mailbox ? 1 : 0;

  WGPUPresentMode mode = gpu_choose_present_mode(s.vsync != 0, s.low_latency != 0, mailbox, immediate);
  // Logged once, not at each reconfiguration such as a resize.
  if (s.vsync == 0 && !immediate && !s.vsync_fallback_logged) {
    s.vsync_fallback_logged = true;
    gl_log("vsync off: no Immediate present mode on this surface, using %s\n", mailbox ? "Mailbox" : "Fifo");
  }
  s.present_is_fifo = mode == WGPUPresentMode_Fifo ? 1 : 0;
  // Remembers the mode last reported, so the line appears only when the mode changes.
  if (static_cast<int32_t>(mode) != s.last_logged_present_mode) {
    s.last_logged_present_mode = static_cast<int32_t>(mode);
    gl_log("present mode: %s (vsync %s, low latency %s, Mailbox %s on this surface)\n", present_mode_name(mode),
           s.vsync ? "on" : "off", s.low_latency ? "on" : "off", mailbox ? "available" : "not available");
  }

  WGPUSurfaceConfiguration c{};
  c.device = g.device.get();
  c.format = g.surface_format;
  c.usage = WGPUTextureUsage_RenderAttachment;
  c.width = static_cast<uint32_t>(gpu_presentation.drawable_w);
  c.height = static_cast<uint32_t>(gpu_presentation.drawable_h);
  c.viewFormatCount = 0;
  c.viewFormats = nullptr;
  c.alphaMode = WGPUCompositeAlphaMode_Auto;
  c.presentMode = mode;
  wgpuSurfaceConfigure(g.surface.get(), &c);
  g.surface_configured = 1;
}

void gpu_resize(int width, int height) {
  GpuPresentation& p = gpu_presentation;
  width = clamp_size(width);
  height = clamp_size(height);
  // An unchanged size returns early, which spares recreating four textures and reconfiguring the
  // surface.
  if (width == p.drawable_w && height == p.drawable_h) return;
  p.drawable_w = width;
  p.drawable_h = height;
  gpu_compute_target_size();
  // Before start-up has finished only the numbers are updated.
  if (gpu_state.ready) {
    gpu_create_targets();
    gpu_configure_surface();
  }
}

void gpu_set_image_options(int filter, int supersample, int post) {
  GpuPresentation& p = gpu_presentation;
  // Out-of-range values are brought into range before the comparison: filter 5 becomes 2,
  // supersample 3 becomes 2 and 0 becomes 1, so equivalent requests cause no rebuild.
  uint32_t f = static_cast<uint32_t>(std::clamp(filter, 0, 2));
  int32_t ss = supersample >= 2 ? 2 : 1;
  uint32_t po = static_cast<uint32_t>(std::clamp(post, 0, 2));
  if (f == p.filter && ss == p.supersample && po == p.post) return;
  p.filter = f;
  p.supersample = ss;
  p.post = po;
  gpu_compute_target_size();
  gl_log("image options: filter %d, supersample %d, post %d (target %dx%d for %dx%d)\n", static_cast<int>(f), ss,
         static_cast<int>(po), p.target_w, p.target_h, p.drawable_w, p.drawable_h);
  // Bind groups made under the old options are dropped for every texture in the table, whether or
  // not the device is ready.
  for (auto& entry : texture_table()) texture_drop_bind_group(entry.second);
  if (gpu_state.ready) gpu_create_targets();
}

void gpu_set_vsync(int on) {
  int32_t v = on != 0 ? 1 : 0;
  if (v == gpu_present.vsync) return;
  gpu_present.vsync = v;
  gl_log("vsync %s\n", v ? "on" : "off");
  // With no configured surface the value is just stored; the next gpu_configure_surface reads it.
  if (gpu_state.surface && gpu_state.surface_configured) gpu_configure_surface();
}

void gpu_set_low_latency(int on) {
  int32_t v = on != 0 ? 1 : 0;
  if (v == gpu_present.low_latency) return;
  gpu_present.low_latency = v;
  if (gpu_state.surface && gpu_state.surface_configured) gpu_configure_surface();
}

int32_t gpu_mailbox_available() { return gpu_present.mailbox_available; }
int32_t gpu_present_is_fifo() { return gpu_present.present_is_fifo; }

// Gives up the window surface but keeps device, textures and targets, so gpu_replace_surface can
// attach a new one later. Until then gpu_configure_surface returns at once.
void gpu_release_surface() {
  GpuState& g = gpu_state;
  if (!g.ready || !g.surface) return;
  if (g.surface_configured) wgpuSurfaceUnconfigure(g.surface.get());
  g.surface_configured = 0;
  g.surface.reset();
}

int gpu_replace_surface(const GpuSurfaceSource* source, int width, int height) {
  GpuState& g = gpu_state;
  GpuPresentation& p = gpu_presentation;
  if (source == nullptr || !g.ready) return -1;
  if (g.surface && g.surface_configured) wgpuSurfaceUnconfigure(g.surface.get());
  g.surface_configured = 0;
  // The old surface is let go before the new one is created, as a window may not accept two at
  // once. If creation then fails, no surface is held and -1 is returned, with the device still
  // usable.
  g.surface.reset();
  g.surface.reset(create_surface(*source));
  if (!g.surface) {
    gl_log("CreateSurface failed (new surface)\n");
    return -1;
  }
  width = clamp_size(width);
  height = clamp_size(height);
  // Targets depend on size alone and are kept if it is unchanged; the surface is new and is
  // configured in either case.
  if (width != p.drawable_w || height != p.drawable_h) {
    p.drawable_w = width;
    p.drawable_h = height;
    gpu_compute_target_size();
    gpu_create_targets();
  }
  gpu_configure_surface();
  gl_log("new surface %dx%d\n", p.drawable_w, p.drawable_h);
  return 0;
}
