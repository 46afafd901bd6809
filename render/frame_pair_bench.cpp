// One frame of the game's shape (2,000 textured quads in 40 draw calls that
// change texture, blend mode, colour and scissor) drawn twice in each
// iteration: through the GL ES entry points and the whole renderer, and as
// the minimal WebGPU command stream that draws the same pixels (its
// pipelines and bind groups made once, the vertex data uploaded once per
// frame). Each frame ends when the GPU has finished it, so that the
// rasteriser's threads count in the frame's CPU time. Reported per frame:
// the main thread's CPU time and all threads' CPU time of each, and the
// renderer's ratios to the stream. Needs a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/tests/render_bench
//     --benchmark_filter=FramePair --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "render/gpu.h"
#include "runtime/guest_access.h"

using namespace webgpu;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kDraws = 40, kQuadsPerDraw = 50, kTextures = 4, kTexSize = 32;
// 200 vertices and 300 indices: a quad has four corners, drawn as two triangles of three.
constexpr int kVertsPerDraw = kQuadsPerDraw * 4, kIndicesPerDraw = kQuadsPerDraw * 6;

// The clock decides what is counted: the calling thread's CPU time or the whole process's. 2 s and
// 500,000 ns give 2000.5 ms.
double cpu_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A pixel projection of the drawable (y down), as the game loads its own.
const float kProjection[16] = {2.0f / kW, 0, 0, 0, 0, -2.0f / kH, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};

// The settings of one draw call. Both sides take them from draw_state, so they cannot drift apart
// and draw different pixels.
struct DrawState {
  uint32_t texture;
  bool additive;
  float color[4];
  bool scissor;
  int32_t box[4];  // GL scissor box, bottom-left origin
};

// The settings of draw k, from k alone. The differing periods keep the changes of state from
// falling together. For k = 11: texture 1 + 3 = 4, additive as 11 % 3 = 2, green 1/4, blue 4/6,
// alpha 0.75 as k is odd, and a scissor box at (120, 100) as 11 % 4 = 3.
DrawState draw_state(int k) {
  DrawState s{};
  s.texture = 1 + static_cast<uint32_t>(k % kTextures);
  s.additive = k % 3 == 2;
  s.color[0] = 1.0f;
  s.color[1] = static_cast<float>(k % 5) / 4.0f;
  s.color[2] = static_cast<float>(k % 7) / 6.0f;
  s.color[3] = k % 2 == 0 ? 1.0f : 0.75f;
  s.scissor = k % 4 == 3;
  // The box stays inside the 1280 x 720 target, as WebGPU demands of a scissor rectangle: its
  // right edge is at most 280 + 900 = 1180 and its top at most 100 + 500 = 600.
  s.box[0] = 40 * (k % 8);
  s.box[1] = 20 * (k % 6);
  s.box[2] = 900;
  s.box[3] = 500;
  return s;
}

// The game's client arrays: per draw 50 quads of four corners, pixel
// positions and texture coordinates, and one shared index list.
struct Arrays {
  std::vector<float> xy, uv;
  std::vector<uint16_t> indices;
  // 40 * 200 * 2 = 16,000 floats of positions. uv takes its size from xy, so xy must stay declared
  // before it. The index list covers a single draw; the vertex pointers move from draw to draw
  // instead.
  Arrays() : xy(size_t{kDraws} * kVertsPerDraw * 2), uv(xy.size()), indices(kIndicesPerDraw) {
    for (int q = 0; q < kDraws * kQuadsPerDraw; ++q) {
      // The remainders scatter the quads but keep their 48-pixel sides on the picture. Quad 40
      // starts at 1480 % 1232 = 248 and 2120 % 672 = 104.
      const float x0 = static_cast<float>((q * 37) % (kW - 48)), y0 = static_cast<float>((q * 53) % (kH - 48));
      const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (int c = 0; c < 4; ++c) {
        const size_t v = static_cast<size_t>(q) * 4 + static_cast<size_t>(c);
        xy[v * 2] = x0 + 48 * corner[c][0];
        xy[v * 2 + 1] = y0 + 48 * corner[c][1];
        uv[v * 2] = corner[c][0];
        uv[v * 2 + 1] = corner[c][1];
      }
    }
    for (int q = 0; q < kQuadsPerDraw; ++q) {
      const uint16_t b = static_cast<uint16_t>(q * 4);
      // Corners run top left, top right, bottom left, bottom right, so the triangles 0 1 2 and 1 3
      // 2 share the diagonal. Quad 1 gives 4 5 6 and 5 7 6; the highest index is 199.
      const uint16_t tri[6] = {b,
                               static_cast<uint16_t>(b + 1),
                               static_cast<uint16_t>(b + 2),
                               static_cast<uint16_t>(b + 1),
                               static_cast<uint16_t>(b + 3),
                               static_cast<uint16_t>(b + 2)};
      for (int i = 0; i < 6; ++i) indices[static_cast<size_t>(q) * 6 + static_cast<size_t>(i)] = tri[i];
    }
  }
};

std::vector<uint8_t> texture_pixels(uint32_t name) {
  std::vector<uint8_t> px(kTexSize * kTexSize * 4);
  for (int y = 0; y < kTexSize; ++y)
    for (int x = 0; x < kTexSize; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y * kTexSize + x) * 4];
      // The colour bytes stay in range: at most 31 * 8 = 248 for red and green, and 4 * 60 = 240
      // for blue. Blue differs by texture, so a wrong binding shows in the pixel comparison.
      p[0] = static_cast<uint8_t>(x * 8);
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = static_cast<uint8_t>(name * 60);
      // A checkerboard of 4 x 4 texel squares, opaque and partly transparent, so that both blend
      // modes have an effect on the picture.
      p[3] = static_cast<uint8_t>(((x / 4 + y / 4) % 2) != 0 ? 255 : 96);
    }
  return px;
}

// The game's side: GL ES calls through the entry points.
#define CALL(fn, ...) fn(args(__VA_ARGS__))
// The constructor sets the state that stays the same from frame to frame, and draw() issues what
// changes. The arrays are held by reference and must outlive this object, as their addresses are
// handed to the vertex pointer calls.
struct GameFrame {
  GuestContext* ctx = guest_context_new();
  const Arrays& a;
  explicit GameFrame(const Arrays& arrays) : a(arrays) {
    // The GL context is global and the benchmark function runs several times in one process, so
    // state from an earlier run is dropped first.
    gl_ctx_reset_for_tests();
    for (uint32_t name = 1; name <= kTextures; ++name) {
      // The parameter and image calls below act on the texture bound here, so binding comes first.
      gl_ctx_bind_texture(gl::TEXTURE_2D, name);
      // Nearest filtering and clamping match the stream's sampler; another choice here could make
      // the two pictures differ.
      gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, static_cast<int32_t>(gl::NEAREST));
      gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, static_cast<int32_t>(gl::NEAREST));
      gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, static_cast<int32_t>(gl::CLAMP_TO_EDGE));
      gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, static_cast<int32_t>(gl::CLAMP_TO_EDGE));
      const std::vector<uint8_t> px = texture_pixels(name);
      gl_ctx_tex_image(0, kTexSize, kTexSize, gl::RGBA, gl::UNSIGNED_BYTE, px.data());
    }
    gl_ctx_viewport(0, 0, kW, kH);
    // Loading a matrix acts on the mode selected before it: the projection first, then the
    // identity for the model-view matrix, so that positions are plain pixels.
    gl_ctx_matrix_mode(gl::PROJECTION);
    gl_ctx_load_matrix(kProjection);
    gl_ctx_matrix_mode(gl::MODELVIEW);
    gl_ctx_load_identity();
    gl_ctx_set_capability(gl::TEXTURE_2D, 1);
    gl_ctx_set_capability(gl::BLEND, 1);
    gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
    gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 1);
  }
  ~GameFrame() { guest_context_free(ctx); }
  // Writes the arguments to x[0], x[1] and so on, and returns the context, so that CALL(glEnable,
  // {cap}) becomes glEnable(ctx) with cap in x[0]. Registers past the list keep their earlier
  // values.
  GuestContext* args(std::initializer_list<uint64_t> x) {
    size_t i = 0;
    for (uint64_t v : x) ctx->x[i++] = v;
    return ctx;
  }
  void draw() {
    for (int k = 0; k < kDraws; ++k) {
      const DrawState s = draw_state(k);
      CALL(glBindTexture, {gl::TEXTURE_2D, s.texture});
      CALL(glBlendFunc, {gl::SRC_ALPHA, s.additive ? gl::ONE : gl::ONE_MINUS_SRC_ALPHA});
      // Float arguments are set through guest_set_float and not through x, so glColor4f is called
      // without CALL.
      for (int c = 0; c < 4; ++c) guest_set_float(ctx, c, s.color[c]);
      glColor4f(ctx);
      if (s.scissor) {
        CALL(glEnable, {gl::SCISSOR_TEST});
        CALL(glScissor, {static_cast<uint64_t>(s.box[0]), static_cast<uint64_t>(s.box[1]),
                         static_cast<uint64_t>(s.box[2]), static_cast<uint64_t>(s.box[3])});
      } else {
        // The scissor test stays on until it is switched off: draw 3 enables it, and draw 4 would
        // otherwise still be clipped to the box of draw 3.
        CALL(glDisable, {gl::SCISSOR_TEST});
      }
      // An offset in floats, two per vertex: draw 2 starts at 2 * 200 * 2 = 800. With both
      // pointers moved there, the same indices 0 to 199 serve all draws.
      const size_t v0 = static_cast<size_t>(k) * kVertsPerDraw * 2;
      CALL(glVertexPointer, {2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(&a.xy[v0])});
      CALL(glTexCoordPointer, {2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(&a.uv[v0])});
      CALL(glDrawElements,
           {gl::TRIANGLES, kIndicesPerDraw, gl::UNSIGNED_SHORT, reinterpret_cast<uint64_t>(a.indices.data())});
    }
    // The wait after the end of the frame brings the GPU's work into the interval that the caller
    // measures.
    gpu_end_frame();
    gpu_wait_queue_idle(60000000000ull);
  }
};

// The minimal stream: a plain textured shader, two pipelines (the two blend
// modes), one bind group per texture, one vertex buffer written per frame.
const char* const kStreamWgsl = R"(
struct VI {
  @location(0) pos: vec2f,
  @location(1) uv: vec2f,
  @location(2) col: vec4f,
};
struct VO {
  @builtin(position) pos: vec4f,
  @location(0) uv: vec2f,
  @location(1) col: vec4f,
};
@group(0) @binding(0) var tex: texture_2d<f32>;
@group(0) @binding(1) var smp: sampler;
@vertex fn vs(v: VI) -> VO {
  var o: VO;
  o.pos = vec4f(v.pos, 0.5, 1.0);
  o.uv = v.uv;
  o.col = v.col;
  return o;
}
@fragment fn fs(i: VO) -> @location(0) vec4f {
  return i.col * textureSample(tex, smp, i.uv);
}
)";

// 32 bytes, with pos at 0, uv at 8 and col at 16. The attribute table in make_pipeline and the
// locations in the shader's VI must follow this layout.
struct StreamVertex {
  float pos[2], uv[2], col[4];
};

// GPU objects are made once in the constructor, in the order in which they need each other; draw()
// refills the vertex data and records the commands. The arrays are held by reference and must
// outlive this object.
struct StreamFrame {
  const Arrays& a;
  GpuHandle<WGPUTexture> target;
  GpuHandle<WGPUTextureView> target_view;
  GpuHandle<WGPUShaderModule> module;
  GpuHandle<WGPUBindGroupLayout> layout;
  GpuHandle<WGPUPipelineLayout> pipeline_layout;
  GpuHandle<WGPURenderPipeline> pipelines[2];
  GpuHandle<WGPUSampler> sampler;
  GpuHandle<WGPUTexture> textures[kTextures];
  GpuHandle<WGPUTextureView> views[kTextures];
  GpuHandle<WGPUBindGroup> groups[kTextures];
  GpuHandle<WGPUBuffer> vertices;
  std::vector<StreamVertex> data;

  // Sized by indices, not by corners, because the stream draws without an index buffer: 40 * 300 =
  // 12,000 vertices of 32 bytes, or 384,000 bytes.
  explicit StreamFrame(const Arrays& arrays) : a(arrays), data(size_t{kDraws} * kIndicesPerDraw) {
    WGPUDevice dev = gpu_state.device.get();
    WGPUTextureDescriptor td{};
    // CopySrc lets the finished picture be read back for the comparison with the renderer's.
    td.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
    td.dimension = WGPUTextureDimension_2D;
    td.size = {kW, kH, 1};
    td.format = WGPUTextureFormat_RGBA8Unorm;
    td.mipLevelCount = 1;
    td.sampleCount = 1;
    target.reset(wgpuDeviceCreateTexture(dev, &td));
    target_view.reset(wgpuTextureCreateView(target.get(), nullptr));
    module.reset(gpu_create_shader_module(kStreamWgsl));
    WGPUBindGroupLayoutEntry e[2]{};
    e[0].binding = 0;
    e[0].visibility = WGPUShaderStage_Fragment;
    e[0].texture.sampleType = WGPUTextureSampleType_Float;
    e[0].texture.viewDimension = WGPUTextureViewDimension_2D;
    e[1].binding = 1;
    e[1].visibility = WGPUShaderStage_Fragment;
    e[1].sampler.type = WGPUSamplerBindingType_Filtering;
    WGPUBindGroupLayoutDescriptor ld{};
    ld.entryCount = 2;
    ld.entries = e;
    layout.reset(wgpuDeviceCreateBindGroupLayout(dev, &ld));
    // The descriptor takes a pointer to an array of layouts, so the handle's value needs a local
    // variable to point at.
    WGPUBindGroupLayout l = layout.get();
    WGPUPipelineLayoutDescriptor pd{};
    pd.bindGroupLayoutCount = 1;
    pd.bindGroupLayouts = &l;
    pipeline_layout.reset(wgpuDeviceCreatePipelineLayout(dev, &pd));
    // Slot 0 blends by alpha and slot 1 adds; draw() picks by the same numbers. make_pipeline
    // reads module and pipeline_layout, so both must be set by now.
    for (int additive = 0; additive < 2; ++additive) pipelines[additive].reset(make_pipeline(additive != 0));
    sampler.reset(gpu_make_sampler(WGPUAddressMode_ClampToEdge, WGPUAddressMode_ClampToEdge, WGPUFilterMode_Nearest,
                                   WGPUFilterMode_Nearest));
    for (int t = 0; t < kTextures; ++t) {
      WGPUTextureDescriptor xd{};
      xd.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
      xd.dimension = WGPUTextureDimension_2D;
      xd.size = {kTexSize, kTexSize, 1};
      xd.format = WGPUTextureFormat_RGBA8Unorm;
      xd.mipLevelCount = 1;
      xd.sampleCount = 1;
      textures[t].reset(wgpuDeviceCreateTexture(dev, &xd));
      views[t].reset(wgpuTextureCreateView(textures[t].get(), nullptr));
      // Slot t holds the picture of the GL texture named t + 1, which is why draw() looks up
      // groups[s.texture - 1].
      const std::vector<uint8_t> px = texture_pixels(static_cast<uint32_t>(t + 1));
      WGPUTexelCopyTextureInfo dst{textures[t].get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
      // 32 * 4 = 128 bytes per row. A queue write accepts that; the 256-byte row alignment of
      // WebGPU applies to copies between buffers and textures.
      WGPUTexelCopyBufferLayout bl{0, kTexSize * 4, kTexSize};
      WGPUExtent3D size{kTexSize, kTexSize, 1};
      wgpuQueueWriteTexture(gpu_state.queue.get(), &dst, px.data(), px.size(), &bl, &size);
      WGPUBindGroupEntry be[2]{};
      be[0].binding = 0;
      be[0].textureView = views[t].get();
      be[1].binding = 1;
      be[1].sampler = sampler.get();
      WGPUBindGroupDescriptor bd{};
      bd.layout = layout.get();
      bd.entryCount = 2;
      bd.entries = be;
      groups[t].reset(wgpuDeviceCreateBindGroup(dev, &bd));
    }
    WGPUBufferDescriptor vd{};
    vd.usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst;
    vd.size = data.size() * sizeof(StreamVertex);
    vertices.reset(wgpuDeviceCreateBuffer(dev, &vd));
  }

  WGPURenderPipeline make_pipeline(bool additive) {
    // Each row ends with the byte offset in StreamVertex and the shader location: pos 0 at
    // location 0, uv 8 at location 1, col 16 at location 2.
    static const WGPUVertexAttribute kAttributes[3] = {{nullptr, WGPUVertexFormat_Float32x2, 0, 0},
                                                       {nullptr, WGPUVertexFormat_Float32x2, 8, 1},
                                                       {nullptr, WGPUVertexFormat_Float32x4, 16, 2}};
    WGPUVertexBufferLayout buffer{};
    buffer.stepMode = WGPUVertexStepMode_Vertex;
    buffer.arrayStride = sizeof(StreamVertex);
    buffer.attributeCount = 3;
    buffer.attributes = kAttributes;
    WGPUBlendState blend{};
    // The same factors as the glBlendFunc call in GameFrame::draw: source alpha with one for
    // additive draws, else with one minus source alpha.
    blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha,
                   additive ? WGPUBlendFactor_One : WGPUBlendFactor_OneMinusSrcAlpha};
    // glBlendFunc sets one pair of factors for colour and alpha alike, so alpha copies the colour
    // setting.
    blend.alpha = blend.color;
    WGPUColorTargetState target_state{};
    target_state.format = WGPUTextureFormat_RGBA8Unorm;
    target_state.blend = &blend;
    target_state.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module.get();
    fragment.entryPoint = wgpu_str("fs");
    fragment.targetCount = 1;
    fragment.targets = &target_state;
    WGPURenderPipelineDescriptor p{};
    p.layout = pipeline_layout.get();
    p.vertex.module = module.get();
    p.vertex.entryPoint = wgpu_str("vs");
    p.vertex.bufferCount = 1;
    p.vertex.buffers = &buffer;
    p.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    p.primitive.frontFace = WGPUFrontFace_CCW;
    // No triangle is dropped for its winding, so the flip of y in the projection does not matter.
    p.primitive.cullMode = WGPUCullMode_None;
    p.multisample.count = 1;
    p.multisample.mask = 0xFFFFFFFFu;
    p.fragment = &fragment;
    return wgpuDeviceCreateRenderPipeline(gpu_state.device.get(), &p);
  }

  // Clip-space x and y of a pixel position, the products and sums in the
  // order the renderer's vertex stage takes them.
  static void clip(float x, float y, float out[2]) {
    // The matrix is stored by columns, so P[4 * c + r] is row r of column c. Pixel (320, 180)
    // gives x = 320 * 2/1280 - 1 = -0.5 and y = 180 * -2/720 + 1 = 0.5.
    const float* P = kProjection;
    for (int r = 0; r < 2; ++r) {
      float v = P[0 + r] * x;
      v = v + P[4 + r] * y;
      // These terms add nothing to the value in exact arithmetic; they keep the sequence of float
      // operations the same as the renderer's, since the pixels are compared for equality.
      v = v + P[8 + r] * 0.0f;
      v = v + P[12 + r] * 1.0f;
      out[r] = v;
    }
  }

  void draw() {
    // Moves through data without a bounds check: 40 draws of 300 indices fill exactly the 12,000
    // vertices allocated in the constructor.
    StreamVertex* out = data.data();
    for (int k = 0; k < kDraws; ++k) {
      const DrawState s = draw_state(k);
      // Counted in vertices here, where GameFrame::draw counts floats; the factor 2 comes in at
      // the array accesses below.
      const size_t v0 = static_cast<size_t>(k) * kVertsPerDraw;
      for (uint16_t index : a.indices) {
        const size_t v = v0 + index;
        clip(a.xy[v * 2], a.xy[v * 2 + 1], out->pos);
        out->uv[0] = a.uv[v * 2];
        out->uv[1] = a.uv[v * 2 + 1];
        // The draw's colour is repeated in its 300 vertices, so a change of colour needs no
        // uniform buffer or bind group.
        for (int c = 0; c < 4; ++c) out->col[c] = s.color[c];
        ++out;
      }
    }
    WGPUQueue queue = gpu_state.queue.get();
    // Queued ahead of the submission below, so the commands read this frame's vertices.
    wgpuQueueWriteBuffer(queue, vertices.get(), 0, data.data(), data.size() * sizeof(StreamVertex));
    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(gpu_state.device.get(), nullptr);
    WGPURenderPassColorAttachment ca{};
    ca.view = target_view.get();
    // A 2D view has no depth slices, and WebGPU demands the undefined value for it; the zero left
    // by the initialiser would count as a slice.
    ca.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // Blending depends on what is already in the target, so each frame starts again from opaque
    // black.
    ca.loadOp = WGPULoadOp_Clear;
    ca.storeOp = WGPUStoreOp_Store;
    ca.clearValue = {0, 0, 0, 1};
    WGPURenderPassDescriptor rd{};
    rd.colorAttachmentCount = 1;
    rd.colorAttachments = &ca;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(enc, &rd);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, vertices.get(), 0, data.size() * sizeof(StreamVertex));
    int last_pipeline = -1;
    for (int k = 0; k < kDraws; ++k) {
      const DrawState s = draw_state(k);
      const int pipeline = s.additive ? 1 : 0;
      // Set only when the blend mode changes. The start value of -1 matches neither slot, so the
      // first draw sets its pipeline too.
      if (pipeline != last_pipeline) wgpuRenderPassEncoderSetPipeline(pass, pipelines[pipeline].get());
      last_pipeline = pipeline;
      wgpuRenderPassEncoderSetBindGroup(pass, 0, groups[s.texture - 1].get(), 0, nullptr);
      // The scissor box has its origin at the bottom left, WebGPU's at the top left: for draw 3, y
      // = 60 and height 500 give 720 - 560 = 160. The rectangle persists within the pass, so draws
      // without a scissor must set the whole target again.
      if (s.scissor)
        wgpuRenderPassEncoderSetScissorRect(pass, static_cast<uint32_t>(s.box[0]),
                                            static_cast<uint32_t>(kH - (s.box[1] + s.box[3])),
                                            static_cast<uint32_t>(s.box[2]), static_cast<uint32_t>(s.box[3]));
      else
        wgpuRenderPassEncoderSetScissorRect(pass, 0, 0, kW, kH);
      // Vertices were written draw after draw, so draw k starts at vertex k * 300.
      wgpuRenderPassEncoderDraw(pass, kIndicesPerDraw, 1, static_cast<uint32_t>(k * kIndicesPerDraw), 0);
    }
    // The pass must end before the encoder can finish, and the finished commands are submitted
    // before their handle is released.
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(enc, nullptr);
    wgpuCommandEncoderRelease(enc);
    wgpuQueueSubmit(queue, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuDeviceTick(gpu_state.device.get());
    gpu_wait_queue_idle(60000000000ull);
  }
};

// RGB of an RGBA8 read-back (the window target's alpha is not the picture's).
std::vector<uint8_t> read_rgb(WGPUTexture texture) {
  const std::vector<uint8_t> rgba = gpu_read_texture(texture, kW, kH);
  std::vector<uint8_t> rgb;
  // The end pointer is exclusive, so three bytes are copied and the fourth, alpha, is skipped. An
  // empty read-back gives an empty result, which the caller checks for.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  return rgb;
}

// range(0): 0 both, 1 the renderer alone, 2 the stream alone (for profiles).
void BM_FramePair(benchmark::State& state) {
  // The last argument makes this value replace one already in the environment.
  setenv("TRX_GPU", "gles", 1);
  gpu_presentation = GpuPresentation{};
  if (gpu_init(nullptr, kW, kH) != 0) return state.SkipWithError("no WebGPU device (run under xvfb-run)");
  {
    // The inner block destroys the stream's handles and the game's context before gpu_shutdown
    // below. The arrays come first because both drawers refer to them.
    const Arrays arrays;
    GameFrame game(arrays);
    StreamFrame stream(arrays);
    // Both draw the same pixels (the game's frame is drawn into the window
    // target at this size; TRX_GPU_FRAME=copy measures it drawn into the
    // frame target and copied there by the post pass).
    for (int warm = 0; warm < 8; ++warm) {
      game.draw();
      stream.draw();
    }
    const std::vector<uint8_t> game_rgb = read_rgb(gpu_state.window_color.get());
    // Checked in all three modes, as a ratio of costs means something only for equal pictures. The
    // empty test keeps two failed read-backs from passing as equal.
    if (game_rgb.empty() || game_rgb != read_rgb(stream.target.get()))
      state.SkipWithError("the renderer and the stream drew different pixels");
    const int mode = static_cast<int>(state.range(0));
    double game_main = 0, game_all = 0, stream_main = 0, stream_all = 0;
    for (auto _ : state) {
      if (mode != 2) {
        // The clocks are read around each side separately, because the benchmark's own time covers
        // both sides in mode 0. The process clock includes the threads that rasterise.
        const double t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), p0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        game.draw();
        game_main += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
        game_all += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - p0;
      }
      if (mode != 1) {
        const double t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), p0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        stream.draw();
        stream_main += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
        stream_all += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - p0;
      }
    }
    // One iteration draws one frame per side, so dividing by the iterations gives milliseconds per
    // frame.
    const double n = static_cast<double>(state.iterations());
    if (mode != 2) {
      state.counters["renderer_main_ms"] = game_main / n;
      state.counters["renderer_all_ms"] = game_all / n;
    }
    if (mode != 1) {
      state.counters["stream_main_ms"] = stream_main / n;
      state.counters["stream_all_ms"] = stream_all / n;
    }
    // A ratio needs both sides, which only mode 0 runs, and a divisor above zero. Renderer 3 ms
    // and stream 2 ms give 1.5.
    if (mode == 0 && stream_main > 0 && stream_all > 0) {
      state.counters["main_ratio"] = game_main / stream_main;
      state.counters["all_ratio"] = game_all / stream_all;
    }
  }
  gpu_shutdown();
}
// The three arguments are the modes. Each run lasts at least two seconds, so that the averages
// cover many frames.
BENCHMARK(BM_FramePair)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
