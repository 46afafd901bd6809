// The end of frame: uploads, map-layer passes, the frame pass, the post pass,
// the overlays, present and screenshots.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/gl_enums.h"
#include "render/gl_trace.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "render/upscale.h"
#include "runtime/log.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace webgpu;

// gpu_end_frame fills this by swapping lists after submission, so it holds the game draws of the
// last frame that was not itself a repeat, with the target size they were made for.
GpuPreviousFrame gpu_previous_frame;
// Holds for one frame: while it is nonzero, gpu_end_frame leaves gpu_previous_frame as it was,
// then clears the flag.
uint8_t gpu_repeat_flag = 0;
GpuFramePath gpu_frame_path = GpuFramePath::kDirectWhenPossible;

namespace {
// Taken before the ready check in gpu_end_frame, so draws of a frame that is then dropped are
// counted too.
uint32_t g_draw_count = 0;
bool g_screenshot_requested = false;
std::string g_screenshot_path;
uint32_t g_offscreen_frames = 0;
int64_t g_last_frame_ns = 0;
bool g_have_last_frame = false;
// -1 means TRX_DRAWBOX has not been looked up yet; after that 0 or 1. Only its presence counts,
// not its value.
int g_drawbox = -1;
// Kept between frames so that its allocation is reused.
std::vector<uint8_t> g_uniform_scratch;

double g_frame_log_ms = -1.0;
// Reads TRX_FRAME_LOG_MS once, with 25 ms as the default. A negative setting becomes 0, which also
// keeps it from being taken for the unread mark of -1. Text that is not a number gives 0 through
// atof, so practically every frame is logged.
double frame_log_threshold_ms() {
  if (g_frame_log_ms < 0.0) {
    const char* v = std::getenv("TRX_FRAME_LOG_MS");
    g_frame_log_ms = v != nullptr ? std::atof(v) : 25.0;
    if (g_frame_log_ms < 0.0) g_frame_log_ms = 0.0;
  }
  return g_frame_log_ms;
}

// A steady clock, so a change of the system time cannot distort the difference between two frames.
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The frame lists, the overlay and layout state of the frame, and the map
// layers: all that the frame discard resets.
void reset_frame_state() { gl_frame_discard(); }

// Prints the window-pixel bounds of each non-empty draw outside the map layers to stderr. It works
// on gl_frame, so it has to run before the end of frame swaps or discards the lists.
void print_drawboxes() {
  const GpuPresentation& p = gpu_presentation;
  const std::vector<DrawRecord>& draws = gl_frame.draws;
  for (size_t i = 0; i < draws.size(); ++i) {
    const DrawRecord& d = draws[i];
    if (d.target_w > 0 || d.count == 0) continue;
    int map;
    if (static_cast<uint32_t>(d.texture) >= 0xF0000000u) {
      map = 1;
    } else {
      const TextureRecord* r = texture_find(static_cast<uint32_t>(d.texture));
      map = r != nullptr ? r->map_sheet : 0;
    }
    // -1 is printed as it is. Other names lose their top bit so that they print as non-negative:
    // 0xF0000001 becomes 1879048193.
    int tex = d.texture == -1 ? -1 : static_cast<int>(static_cast<uint32_t>(d.texture) & 0x7FFFFFFFu);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool any = false;
    // Bounded by the list as well as by the draw, since a draw's range may reach past the frame's
    // vertex list.
    for (uint32_t v = d.first; v < d.first + d.count && v < gl_frame.vertices.size(); ++v) {
      const FrameVertex& fv = gl_frame.vertices[v];
      float w = fv.pos[3];
      // A zero w has no finite position and would spoil the bounds through the division below.
      if (w == 0.0f) continue;
      // Clip space to pixels, with y turned over because clip y points up and window y down. In a
      // 1280 x 720 window, clip (0.5, 0.5) with w 1 lands at x 960, y 180.
      float x = (fv.pos[0] / w + 1.0f) / 2.0f * static_cast<float>(p.drawable_w);
      float y = (1.0f - fv.pos[1] / w) / 2.0f * static_cast<float>(p.drawable_h);
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
      any = true;
    }
    if (!any) continue;
    // The bounds are inclusive pixels: a quad from x 40 to 80 prints 40 and 79, hence the ceil
    // minus one on the far edges.
    std::fprintf(stderr,
                 "drawbox %zu map %d tex %d n %u blend %d s/d %#x/%#x sc %d %d %d %d box %.0f %.0f "
                 "%.0f %.0f\n",
                 i, map, tex, d.count, d.blend, d.blend_src, d.blend_dst, d.clip_x, d.clip_y, d.clip_w, d.clip_h,
                 std::floor(x0), std::floor(y0), std::ceil(x1) - 1.0f, std::ceil(y1) - 1.0f);
  }
}

// Colour is always stored. Depth starts at 1 and is thrown away at the end, so no pass can rely on
// depth from an earlier one. A null depth view gives a pass without a depth attachment, and the
// clear colour matters only with a clearing load.
WGPURenderPassEncoder begin_pass(WGPUCommandEncoder enc, WGPUTextureView color, WGPULoadOp load, WGPUColor clear,
                                 WGPUTextureView depth) {
  WGPURenderPassColorAttachment ca{};
  ca.view = color;
  // Needed for 2-D views: the zero left by the initialiser would name slice 0, which is valid only
  // for 3-D textures.
  ca.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  ca.loadOp = load;
  ca.storeOp = WGPUStoreOp_Store;
  ca.clearValue = clear;
  WGPURenderPassDepthStencilAttachment da{};
  da.view = depth;
  da.depthLoadOp = WGPULoadOp_Clear;
  da.depthStoreOp = WGPUStoreOp_Discard;
  da.depthClearValue = 1.0f;
  WGPURenderPassDescriptor d{};
  d.colorAttachmentCount = 1;
  d.colorAttachments = &ca;
  d.depthStencilAttachment = depth != nullptr ? &da : nullptr;
  return wgpuCommandEncoderBeginRenderPass(enc, &d);
}

// The pass must be ended before the command encoder can record anything else or be finished; the
// release then drops our reference.
void end_pass(WGPURenderPassEncoder pass) {
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

// Records one pass for each different layer target among the first n draws, in order of first use.
// These passes come before the frame pass in the same encoder, so the frame can sample the
// finished layers.
void layer_passes(WGPUCommandEncoder enc, size_t n) {
  GpuState& g = gpu_state;
  std::vector<int32_t> done;
  for (size_t i = 0; i < n; ++i) {
    const DrawRecord d = gl_frame.draws[i];
    if (d.target_w <= 0) continue;
    // One pass per target: a second one would clear what the first had drawn.
    if (std::find(done.begin(), done.end(), d.target) != done.end()) continue;
    done.push_back(d.target);

    // One depth texture serves every layer, which works because each pass clears it and discards
    // it. The size must match exactly, not just be large enough, since all attachments of a pass
    // need equal dimensions; layers of alternating sizes therefore recreate it each time.
    if (!g.layer_depth || g.layer_depth_width != d.target_w || g.layer_depth_height != d.target_h) {
      WGPUTextureDescriptor td{};
      td.usage = WGPUTextureUsage_RenderAttachment;
      td.dimension = WGPUTextureDimension_2D;
      td.size = {static_cast<uint32_t>(d.target_w), static_cast<uint32_t>(d.target_h), 1};
      td.format = WGPUTextureFormat_Depth32Float;
      td.mipLevelCount = 1;
      td.sampleCount = 1;
      g.layer_depth.reset(wgpuDeviceCreateTexture(g.device.get(), &td));
      g.layer_depth_view.reset(wgpuTextureCreateView(g.layer_depth.get(), nullptr));
      g.layer_depth_width = d.target_w;
      g.layer_depth_height = d.target_h;
    }

    // The target number is also a texture name, so the layer's picture lives in the ordinary
    // texture table.
    TextureRecord& r = texture_record_for(static_cast<uint32_t>(d.target));
    if (r.gpu_texture == nullptr || r.gpu_width != d.target_w || r.gpu_height != d.target_h) {
      WGPUTextureDescriptor td{};
      td.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
      td.dimension = WGPUTextureDimension_2D;
      td.size = {static_cast<uint32_t>(d.target_w), static_cast<uint32_t>(d.target_h), 1};
      td.format = WGPUTextureFormat_RGBA8Unorm;
      td.mipLevelCount = 1;
      td.sampleCount = 1;
      // The bind group refers to the old view, so it goes before the view and texture are
      // replaced. The record holds raw handles, which is why they are released by hand here.
      texture_drop_bind_group(r);
      if (r.gpu_view != nullptr) wgpuTextureViewRelease(r.gpu_view);
      if (r.gpu_texture != nullptr) wgpuTextureRelease(r.gpu_texture);
      r.gpu_texture = wgpuDeviceCreateTexture(g.device.get(), &td);
      r.gpu_view = wgpuTextureCreateView(r.gpu_texture, nullptr);
      // Recording the new size lets the test above pass next frame, so the texture is reused until
      // the layer changes size.
      r.width = r.gpu_width = d.target_w;
      r.height = r.gpu_height = d.target_h;
      r.host_texture = 1;
      r.format = gl::RGBA;
      r.wrap_s = r.wrap_t = 0x812F;
    }
    // The filter follows the presentation setting. The bind group is dropped only when the value
    // really changes, so an unchanged layer keeps its group from frame to frame.
    uint32_t want = gpu_presentation.filter == 2 ? 0x2600u : 0x2601u;
    if (r.min_filter != want || r.mag_filter != want) {
      r.min_filter = r.mag_filter = want;
      texture_drop_bind_group(r);
    }
    // Cleared to transparent, unlike the frame target's opaque black, so uncovered parts of a
    // layer have alpha 0.
    WGPURenderPassEncoder pass = begin_pass(enc, r.gpu_view, WGPULoadOp_Clear, {0, 0, 0, 0}, g.layer_depth_view.get());
    // Starting at i misses nothing, since no earlier draw had this target. Ending at n keeps
    // overlay draws out.
    gpu_record_pass(pass, i, n, true, d.target);
    end_pass(pass);
  }
}

// Maps the copied picture, strips row padding and alpha, and writes a PNG to g_screenshot_path.
// The copy must already be submitted, and the drawable size must still be the one the buffer was
// made for. It blocks for up to 60 seconds.
void write_screenshot(WGPUBuffer buffer, uint32_t bytes_per_row) {
  const GpuPresentation& p = gpu_presentation;
  const size_t size = static_cast<size_t>(bytes_per_row) * static_cast<size_t>(p.drawable_h);
  // Static: a map that outlives its wait is answered later (at the latest
  // when the instance is released) into a record that is still there.
  struct MapResult {
    WGPUMapAsyncStatus status = 0;
  };
  static MapResult result;
  // The record outlives the call, so an old success must be cleared, or a timed-out wait would
  // look like a finished map.
  result = MapResult{};
  WGPUBufferMapCallbackInfo info{};
  // In this mode the callback runs during a wait on its future, so the status is meaningful once
  // gpu_wait returns.
  info.mode = WGPUCallbackMode_WaitAnyOnly;
  info.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* u1, void*) {
    static_cast<MapResult*>(u1)->status = status;
  };
  info.userdata1 = &result;
  gpu_wait(wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, size, info), 60000000000ull);
  const uint8_t* mapped = nullptr;
  if (result.status == WGPUMapAsyncStatus_Success)
    mapped = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, size));
  // No file is touched on this path; the caller still clears the request, so the screenshot is not
  // retried.
  if (mapped == nullptr) {
    gl_log("screenshot: map failed\n");
    return;
  }
  const int w = p.drawable_w, h = p.drawable_h;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    // Source rows are bytes_per_row apart, destination rows w * 3. At width 1000 that is 4096
    // against 3000 bytes.
    const uint8_t* src = mapped + static_cast<size_t>(y) * bytes_per_row;
    uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3;
    for (int x = 0; x < w; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  // The mapped pointer is invalid from here on; the pixels needed are already in rgb.
  wgpuBufferUnmap(buffer);
  std::vector<uint8_t> png;
  // The encoder may deliver its output in several pieces, so the callback appends each one.
  int ok = stbi_write_png_to_func(
      [](void* ctx, void* data, int n) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
      },
      &png, w, h, 3, rgb.data(), w * 3);
  // The file is opened only after encoding succeeded, so a failed encode does not truncate an
  // existing file.
  FILE* f = ok ? std::fopen(g_screenshot_path.c_str(), "wb") : nullptr;
  bool written = false;
  if (f != nullptr) {
    written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered data may fail only at the flush.
    written = (std::fclose(f) == 0) && written;
  }
  if (written)
    gl_log("screenshot %s\n", g_screenshot_path.c_str());
  else
    gl_log("screenshot %s: write failed\n", g_screenshot_path.c_str());
}
}  // namespace

GpuFrameStats gpu_frame_stats;

// Puts the cached settings back to their unread marks, so the next frame reads the environment
// again. The kept frame lists and the last draw count are left alone.
void gpu_frame_reset_for_tests() {
  g_drawbox = -1;
  g_frame_log_ms = -1.0;
  g_have_last_frame = false;
  g_offscreen_frames = 0;
  g_screenshot_requested = false;
  g_screenshot_path.clear();
  gpu_repeat_flag = 0;
  gpu_frame_stats = GpuFrameStats{};
}

uint32_t gpu_frame_draw_count() { return g_draw_count; }
int32_t gpu_frame_number() { return gl_render_frame_number(); }

// Asks for the next end of frame to be saved. A second call before then replaces the path, and
// null cancels the request.
int gpu_request_screenshot(const char* path) {
  // The path is copied, so the caller's string need not outlive the request.
  g_screenshot_requested = path != nullptr;
  g_screenshot_path = path != nullptr ? path : "";
  return 0;
}

// Adds half again as headroom and rounds up to 256, with a floor of 98304 bytes for small
// requests. For 100000 bytes: 150000, rounded up to 150016.
uint64_t gpu_buffer_size_for(uint64_t needed) { return (std::max<uint64_t>(needed, 65536) * 3 / 2 + 255) / 256 * 256; }

// WebGPU wants rows of a texture-to-buffer copy to be multiples of 256 bytes. Width 1280 gives
// 5120 exactly; width 1000 needs 4000 and gets 4096.
uint32_t gpu_screenshot_bytes_per_row(int32_t width) { return (static_cast<uint32_t>(width) * 4 + 255) / 256 * 256; }

// Submits its own encoder, so it sees work submitted before the call but nothing still sitting in
// an unfinished encoder. The calling thread blocks until the map is answered or 60 seconds pass.
std::vector<uint8_t> gpu_read_texture(WGPUTexture texture, int32_t w, int32_t h) {
  const uint32_t bpr = gpu_screenshot_bytes_per_row(w);
  WGPUBufferDescriptor bd{};
  bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  bd.size = uint64_t{bpr} * static_cast<uint64_t>(h);
  GpuHandle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(gpu_state.device.get(), &bd));
  WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(gpu_state.device.get(), nullptr);
  WGPUTexelCopyTextureInfo src{texture, 0, {0, 0, 0}, WGPUTextureAspect_All};
  WGPUTexelCopyBufferInfo dst{{0, bpr, static_cast<uint32_t>(h)}, buffer.get()};
  WGPUExtent3D size{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1};
  wgpuCommandEncoderCopyTextureToBuffer(enc, &src, &dst, &size);
  WGPUCommandBuffer cb = wgpuCommandEncoderFinish(enc, nullptr);
  wgpuCommandEncoderRelease(enc);
  wgpuQueueSubmit(gpu_state.queue.get(), 1, &cb);
  wgpuCommandBufferRelease(cb);
  // Static, as for the screenshot: a late answer finds its record.
  static WGPUMapAsyncStatus status;
  status = 0;
  WGPUBufferMapCallbackInfo info{};
  info.mode = WGPUCallbackMode_WaitAnyOnly;
  // The callback is a plain function pointer, so the lambda can capture nothing; it reaches status
  // because that is static.
  info.callback = [](WGPUMapAsyncStatus s, WGPUStringView, void*, void*) { status = s; };
  gpu_wait(wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, bd.size, info), 60000000000ull);
  std::vector<uint8_t> out;
  if (status != WGPUMapAsyncStatus_Success) return out;
  const auto* p = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, bd.size));
  if (p == nullptr) return out;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Copies row by row to drop the padding, leaving w * 4 bytes per row.
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(w) * 4], p + size_t{bpr} * static_cast<size_t>(y),
                static_cast<size_t>(w) * 4);
  wgpuBufferUnmap(buffer.get());
  return out;
}

// Only ever grows the buffer, and does not carry the old contents over, so callers write their
// data afterwards. Growth changes the handle: anything bound to the old buffer must be rebuilt.
// CopyDst is added for the queue writes.
void gpu_ensure_buffer(GpuHandle<WGPUBuffer>& buffer, uint64_t& capacity, uint64_t needed, WGPUBufferUsage usage) {
  if (buffer && capacity >= needed) return;
  uint64_t size = gpu_buffer_size_for(needed);
  WGPUBufferDescriptor d{};
  d.usage = usage | WGPUBufferUsage_CopyDst;
  d.size = size;
  buffer.reset(wgpuDeviceCreateBuffer(gpu_state.device.get(), &d));
  capacity = size;
}

// Fits a 640 x 384 box into the drawable: k is the largest scale that fits and box_y centres it
// vertically. For 1280 x 960, k is min(2, 2.5) = 2 and box_y is (960 - 768) / 2 = 96. The lower
// limit keeps k positive for a tiny or empty drawable.
PostUniform gpu_post_uniform() {
  const GpuPresentation& p = gpu_presentation;
  PostUniform u{};
  u.mode = p.post;
  u.pad0 = 0;
  u.k = std::max(0.01f, std::min(static_cast<float>(p.drawable_w) / 640.0f, static_cast<float>(p.drawable_h) / 384.0f));
  u.box_y = (static_cast<float>(p.drawable_h) - 384.0f * u.k) / 2.0f;
  u.src[0] = static_cast<float>(p.target_w);
  u.src[1] = static_cast<float>(p.target_h);
  u.dst[0] = static_cast<float>(p.drawable_w);
  u.dst[1] = static_cast<float>(p.drawable_h);
  return u;
}

// The callback is empty because only the future's completion matters. A timeout is not reported,
// so a return does not prove that the queue is idle.
void gpu_wait_queue_idle(uint64_t timeout_ns) {
  WGPUQueueWorkDoneCallbackInfo info{};
  info.mode = WGPUCallbackMode_WaitAnyOnly;
  info.callback = [](WGPUQueueWorkDoneStatus, void*, void*) {};
  gpu_wait(wgpuQueueOnSubmittedWorkDone(gpu_state.queue.get(), info), timeout_ns);
}

// Equal sizes matter for more than the 1:1 copy: the direct pass pairs the window colour target
// with the frame's depth target, and attachments of one pass must have the same size.
bool gpu_frame_goes_direct(size_t overlay_start, size_t count) {
  const GpuPresentation& p = gpu_presentation;
  return gpu_frame_path == GpuFramePath::kDirectWhenPossible && p.post == 0 && p.target_w == p.drawable_w &&
         p.target_h == p.drawable_h && overlay_start >= count;
}

// The handle is borrowed: gpu_state keeps ownership, so callers must not release it.
WGPUTexture gpu_frame_picture() {
  return gpu_state.frame_direct ? gpu_state.window_color.get() : gpu_state.frame_color.get();
}

// Turns the collected lists into one submission. Buffer writes go through the queue ahead of the
// submit, so the recorded passes see this frame's data. The order of passes is fixed by what each
// reads: layers, frame, post, overlays, screenshot copy, present. The lists are kept or emptied
// last, since every earlier step reads them.
void gpu_end_frame() {
  GpuState& g = gpu_state;
  const GpuPresentation& p = gpu_presentation;

  // 1-2. Finished upscales, frame-time log.
  if (g.ready && upscale_handoff_pending()) upscale_frame_handoff();
  if (upscale_log_enabled()) {
    int64_t now = now_ns();
    if (g_have_last_frame) {
      // Measured from one end of frame to the next, so it covers the whole frame and not just the
      // work here.
      double ms = static_cast<double>(now - g_last_frame_ns) / 1e6;
      if (ms > frame_log_threshold_ms()) gl_log("frame: %d ms %.2f\n", gl_render_frame_number() + 1, ms);
    }
    g_last_frame_ns = now;
    g_have_last_frame = true;
    if ((gl_render_frame_number() + 1) % 600 == 0) upscale_log_stats();
  }

  // 3. Counters and the trace window.
  g_draw_count = static_cast<uint32_t>(gl_frame.draws.size());
  gl_trace_frame_finished();

  // 4. Not ready: the lists are only emptied; a screenshot request ends
  // with this frame, untaken.
  if (!g.ready) {
    reset_frame_state();
    g_screenshot_requested = false;
    g_screenshot_path.clear();
    return;
  }
  if (g_drawbox < 0) g_drawbox = std::getenv("TRX_DRAWBOX") != nullptr ? 1 : 0;

  // 5. Diagnostics of a screenshot frame.
  const bool shot = g_screenshot_requested;
  if (shot) {
    log_test_hook_ignored("TRX_DRAWSKIP");
    if (g_drawbox == 1) print_drawboxes();
  }

  // Specialised pipelines made since the last frame replace the uber-shader.
  if (!g.specialised_pending.empty()) gpu_specialised_poll(0);

  // 6. Buffers.
  const size_t vertex_bytes = gl_frame.vertices.size() * sizeof(FrameVertex);
  const size_t uniform_count = gl_frame.uniforms.size();
  gpu_ensure_buffer(g.vertex_buffer, g.vertex_capacity, std::max<uint64_t>(vertex_bytes, 256), WGPUBufferUsage_Vertex);
  // Kept only for comparison and never used as a buffer, as the next call may release it.
  WGPUBuffer old_uniform = g.uniform_buffer.get();
  gpu_ensure_buffer(g.uniform_buffer, g.uniform_capacity, uniform_count > 0 ? kUniformSlotBytes * uniform_count : 256,
                    WGPUBufferUsage_Uniform);
  // The bind group names a particular buffer, so it is rebuilt when growth has replaced that
  // buffer.
  if (!g.uniform_bind_group || g.uniform_buffer.get() != old_uniform) {
    WGPUBindGroupEntry e{};
    e.binding = 0;
    e.buffer = g.uniform_buffer.get();
    e.offset = 0;
    // The binding spans a single record, while the records lie kUniformSlotBytes apart in the
    // buffer.
    e.size = sizeof(UniformRecord);
    WGPUBindGroupDescriptor d{};
    d.layout = g.uniform_layout.get();
    d.entryCount = 1;
    d.entries = &e;
    g.uniform_bind_group.reset(wgpuDeviceCreateBindGroup(g.device.get(), &d));
  }
  if (vertex_bytes > 0)
    wgpuQueueWriteBuffer(g.queue.get(), g.vertex_buffer.get(), 0, gl_frame.vertices.data(), vertex_bytes);
  const size_t extra_bytes = gl_frame.extras.size() * sizeof(FrameVertexExtra);
  if (extra_bytes > 0) {
    gpu_ensure_buffer(g.extra_buffer, g.extra_capacity, std::max<uint64_t>(extra_bytes, 256), WGPUBufferUsage_Vertex);
    wgpuQueueWriteBuffer(g.queue.get(), g.extra_buffer.get(), 0, gl_frame.extras.data(), extra_bytes);
  }
  if (uniform_count > 0) {
    // Starts from zeros so that the gap between a record and the end of its slot holds no
    // leftovers from an earlier frame.
    g_uniform_scratch.assign(kUniformSlotBytes * uniform_count, 0);
    for (size_t i = 0; i < uniform_count; ++i)
      std::memcpy(g_uniform_scratch.data() + i * kUniformSlotBytes, &gl_frame.uniforms[i], sizeof(UniformRecord));
    wgpuQueueWriteBuffer(g.queue.get(), g.uniform_buffer.get(), 0, g_uniform_scratch.data(), g_uniform_scratch.size());
  }

  // 7. One encoder; the split between game and overlay draws.
  WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(g.device.get(), nullptr);
  const size_t count = gl_frame.draws.size();
  // -1 means no overlay was marked, so all draws belong to the game. Other values are clamped to
  // the list: with 10 draws, a start of 7 gives game draws 0-6 and overlays 7-9, while 12 gives n
  // = 10 and no overlays.
  const size_t n =
      gl_overlay_start == -1 ? count : std::min(count, static_cast<size_t>(std::max<int64_t>(gl_overlay_start, 0)));

  // 8-9. Map-layer targets, then the frame target, or the window target
  // itself when the post pass would only copy the frame into it.
  layer_passes(enc, n);
  g.frame_direct = gpu_frame_goes_direct(n, count) ? 1 : 0;
  {
    WGPURenderPassEncoder pass = begin_pass(enc, g.frame_direct ? g.window_color_view.get() : g.frame_color_view.get(),
                                            WGPULoadOp_Clear, {0, 0, 0, 1}, g.frame_depth_view.get());
    // Must be set before recording, because scissors are clamped to this extent; the overlay pass
    // sets its own.
    gpu_record_set_extent(p.target_w, p.target_h);
    gpu_record_pass(pass, 0, n, false, 0);
    end_pass(pass);
  }

  // 10. Post pass into the window target.
  if (!g.frame_direct) {
    PostUniform u = gpu_post_uniform();
    wgpuQueueWriteBuffer(g.queue.get(), g.post_uniforms.get(), 0, &u, sizeof u);
    WGPURenderPassEncoder pass = begin_pass(enc, g.window_color_view.get(), WGPULoadOp_Clear, {0, 0, 0, 1}, nullptr);
    // Mode 0 samples and keeps the colour alone: the plain program does that
    // and no more.
    const bool plain = u.mode == 0 && gpu_pipeline_mode != GpuPipelineMode::kUberOnly;
    wgpuRenderPassEncoderSetPipeline(pass, plain ? g.post_plain_pipeline.get() : g.post_pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, g.post_bind_group.get(), 0, nullptr);
    // One triangle with no vertex buffer bound, so the vertex stage has to produce its corners
    // itself.
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    end_pass(pass);
  }

  // 11. Overlays at window resolution.
  if (n < count) {
    // Load keeps the picture already in the window target, and the separate cleared depth keeps
    // the game's depth from hiding overlays.
    WGPURenderPassEncoder pass =
        begin_pass(enc, g.window_color_view.get(), WGPULoadOp_Load, {0, 0, 0, 0}, g.window_depth_view.get());
    gpu_record_set_extent(p.drawable_w, p.drawable_h);
    gpu_record_pass(pass, n, count, false, 0);
    end_pass(pass);
  }

  // 12. Screenshot copy.
  GpuHandle<WGPUBuffer> shot_buffer;
  uint32_t bytes_per_row = 0;
  if (shot) {
    bytes_per_row = gpu_screenshot_bytes_per_row(p.drawable_w);
    WGPUBufferDescriptor d{};
    d.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    d.size = static_cast<uint64_t>(bytes_per_row) * static_cast<uint64_t>(p.drawable_h);
    shot_buffer.reset(wgpuDeviceCreateBuffer(g.device.get(), &d));
    // Copied from the window target after the overlays, so they are in the picture, and it works
    // without a surface too.
    WGPUTexelCopyTextureInfo src{g.window_color.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyBufferInfo dst{{0, bytes_per_row, static_cast<uint32_t>(p.drawable_h)}, shot_buffer.get()};
    WGPUExtent3D size{static_cast<uint32_t>(p.drawable_w), static_cast<uint32_t>(p.drawable_h), 1};
    wgpuCommandEncoderCopyTextureToBuffer(enc, &src, &dst, &size);
  }

  // 13. Present pass.
  bool present = false;
  GpuHandle<WGPUTexture> surface_texture;
  if (g.surface && g.surface_configured) {
    WGPUSurfaceTexture st{};
    wgpuSurfaceGetCurrentTexture(g.surface.get(), &st);
    // The handle takes the texture whatever the status, so it is released on every path.
    surface_texture.reset(st.texture);
    if (st.status == WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal ||
        st.status == WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal) {
      GpuHandle<WGPUTextureView> view(wgpuTextureCreateView(st.texture, nullptr));
      WGPURenderPassEncoder pass = begin_pass(enc, view.get(), WGPULoadOp_Clear, {0, 0, 0, 1}, nullptr);
      wgpuRenderPassEncoderSetPipeline(pass, g.present_pipeline.get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, g.present_bind_group.get(), 0, nullptr);
      wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
      end_pass(pass);
      present = true;
      ++gpu_frame_stats.presented;
    } else if (st.status == WGPUSurfaceGetCurrentTextureStatus_Outdated ||
               st.status == WGPUSurfaceGetCurrentTextureStatus_Lost) {
      // This frame is not shown, though its commands are still submitted; the new configuration
      // serves the next frame.
      ++gpu_frame_stats.reconfigured;
      gpu_configure_surface();
    }
  }

  // 14. Submit and present.
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(enc, nullptr);
  wgpuCommandEncoderRelease(enc);
  wgpuQueueSubmit(g.queue.get(), 1, &commands);
  wgpuCommandBufferRelease(commands);
  if (present) wgpuSurfacePresent(g.surface.get());
  // Held until after the present call, which needs the surface's current texture.
  surface_texture.reset();

  // 15. Offscreen pacing.
  if (!g.surface) {
    // Without a surface nothing else slows the CPU, so every fourth frame waits for the GPU and
    // queued work cannot pile up.
    ++g_offscreen_frames;
    if (g_offscreen_frames % 4 == 0) {
      gpu_wait_queue_idle(60000000000ull);
      ++gpu_frame_stats.idle_waits;
    }
  }

  // 16. Screenshot write.
  if (shot) {
    // Has to follow the submit: the map can complete only once the copy has run. The request ends
    // here whether or not the file was written.
    write_screenshot(shot_buffer.get(), bytes_per_row);
    shot_buffer.reset();
    g_screenshot_requested = false;
    g_screenshot_path.clear();
  }

  // 17.
  wgpuDeviceTick(g.device.get());

  // 18-19. Keep the lists for the frame repeat, then reset the frame.
  if (!gpu_repeat_flag) {
    // Swapping avoids copying the lists. The older lists land in gl_frame and are emptied by the
    // reset below, which must therefore come after the swaps.
    std::swap(gl_frame.vertices, gpu_previous_frame.lists.vertices);
    std::swap(gl_frame.uniforms, gpu_previous_frame.lists.uniforms);
    std::swap(gl_frame.draws, gpu_previous_frame.lists.draws);
    std::swap(gl_frame.extras, gpu_previous_frame.lists.extras);
    // Drops the overlay draws from the kept frame. Their vertices and uniforms stay, so the
    // indices of the remaining draws are still valid.
    if (n < gpu_previous_frame.lists.draws.size()) gpu_previous_frame.lists.draws.resize(n);
    gpu_previous_frame.target_w = p.target_w;
    gpu_previous_frame.target_h = p.target_h;
  }
  gpu_repeat_flag = 0;
  reset_frame_state();
}
