// The renderer's three WGSL programs and the pipelines built from them.
#include <cstring>
#include <string>

#include "render/gl_enums.h"
#include "render/gpu.h"

using namespace webgpu;

// Structures, bindings, the vertex stage and the sharp-bilinear coordinate:
// shared by the uber-shader and the specialised fragment stages.
const char* const kGpuMainHeadWgsl = R"(
struct VI {
  @location(0) pos: vec4f,
  @location(1) col: vec4f,
  @location(2) uv: vec2f,
  @location(3) fog: f32,
  @location(4) mc: vec4f,
};
struct VP {
  @location(0) pos: vec4f,
  @location(1) col: vec4f,
  @location(2) uv: vec2f,
};
struct VO {
  @builtin(position) pos: vec4f,
  @location(0) col: vec4f,
  @location(1) uv: vec2f,
  @location(2) fog: f32,
  @location(3) @interpolate(flat, either) mc: vec4f,
};
struct U {
  env_color: vec4f,
  fog_color: vec4f,
  mode: vec4u,      // tex_on, env_mode, alpha_func, flags
  alpha_ref: vec4f, // reference, tex_w, tex_h, unused
};
@group(0) @binding(0) var<uniform> u: U;
@group(1) @binding(0) var tex: texture_2d<f32>;
@group(1) @binding(1) var smp: sampler;

@vertex fn vs(v: VI) -> VO {
  var o: VO;
  o.pos = v.pos;
  o.col = v.col;
  o.uv = v.uv;
  o.fog = v.fog;
  o.mc = v.mc;
  return o;
}

// A draw without the second stream: no fog, no map-cell range.
@vertex fn vs_plain(v: VP) -> VO {
  var o: VO;
  o.pos = v.pos;
  o.col = v.col;
  o.uv = v.uv;
  o.fog = 1.0;
  o.mc = vec4f(0.0);
  return o;
}

fn sharp_coord(texel: vec2f, scale: vec2f, size: vec2f) -> vec2f {
  let region = 0.5 - 0.5 / scale;
  let d = fract(texel) - 0.5;
  return (floor(texel) + (d - clamp(d, -region, region)) * scale + 0.5) / size;
}
)";

// The uber-shader: every fragment state, chosen by the uniform block.
const std::string kGpuMainWgslText = std::string(kGpuMainHeadWgsl) + R"(
@fragment fn fs(i: VO) -> @location(0) vec4f {
  let flags = u.mode.w;
  let tsize = u.alpha_ref.yz;
  var uv = i.uv;
  if (i.mc.z > i.mc.x) {
    let half = 0.5 / vec2f(textureDimensions(tex));
    uv = clamp(uv, i.mc.xy + half, i.mc.zw - half);
  }
  let texel = uv * tsize;
  let scale = max(1.0 / max(fwidth(texel), vec2f(1e-6)), vec2f(1.0));
  let suv = sharp_coord(texel, scale, max(tsize, vec2f(1.0)));
  var coord = uv;
  if ((flags & 8u) != 0u) {
    coord = suv;
  }
  var t = textureSample(tex, smp, coord);
  if ((flags & 32u) != 0u) {
    let m = 1.0 - textureSample(tex, smp, coord + vec2f(0.0, 0.5)).r;
    t = clamp(t / max(m, 0.01), vec4f(0.0), vec4f(1.0));
  }

  var c = i.col;
  if (u.mode.x != 0u) {
    let alpha_only = (flags & 1u) != 0u;
    let no_alpha = (flags & 4u) != 0u && !alpha_only;
    switch (u.mode.y) {
      case 1u: {
        if (alpha_only) { c = vec4f(c.rgb, t.a); }
        else if (no_alpha) { c = vec4f(t.rgb, c.a); }
        else { c = t; }
      }
      case 2u: {
        if (alpha_only) { }
        else if (no_alpha) { c = vec4f(t.rgb, c.a); }
        else { c = vec4f(mix(c.rgb, t.rgb, t.a), c.a); }
      }
      case 3u: {
        if (alpha_only) { c = vec4f(c.rgb, c.a * t.a); }
        else { c = vec4f(mix(c.rgb, u.env_color.rgb, t.rgb), c.a * t.a); }
      }
      case 4u: {
        if (alpha_only) { c = vec4f(c.rgb, c.a * t.a); }
        else { c = vec4f(min(c.rgb + t.rgb, vec3f(1.0)), c.a * t.a); }
      }
      default: {
        c = c * t;
      }
    }
  }

  let a = c.a;
  let r = u.alpha_ref.x;
  var keep = true;
  switch (u.mode.z) {
    case 0u: { keep = false; }
    case 1u: { keep = a < r; }
    case 2u: { keep = a == r; }
    case 3u: { keep = a <= r; }
    case 4u: { keep = a > r; }
    case 5u: { keep = a != r; }
    case 6u: { keep = a >= r; }
    default: { }
  }
  if (!keep) {
    discard;
  }

  if ((flags & 2u) != 0u) {
    c = vec4f(mix(u.fog_color.rgb, c.rgb, i.fog), c.a);
  }
  if ((flags & 64u) != 0u) {
    if ((flags & 128u) != 0u) {
      return vec4f(c.a, c.a, c.a, 0.0);
    }
    return vec4f(c.a, c.a, c.a, c.a);
  }
  if ((flags & 16u) != 0u) {
    c = vec4f(c.rgb * c.a, c.a);
  }
  return c;
}
)";
// Points into the buffer of kGpuMainWgslText, so that string has to be defined above this line and
// never changed afterwards. Both are filled in during static initialisation, in the order they
// stand here; a static initialiser in another source file could still find this pointer null.
const char* const kGpuMainWgsl = kGpuMainWgslText.c_str();

// One oversized triangle covers the whole target without a vertex buffer. The corners (-1,-1),
// (3,-1) and (-1,3) enclose the clip square, and what lies outside is cut off. The uv runs from 0
// to 1 across the visible part: x = 1 gives u = 1, and y = 1 gives v = 0, so v grows downwards. It
// is a macro because the programs below join it to their own text as adjacent string literals.
#define GPU_FULL_TRIANGLE_VS                                                                  \
  "struct VO {\n"                                                                             \
  "  @builtin(position) pos: vec4f,\n"                                                        \
  "  @location(0) uv: vec2f,\n"                                                               \
  "};\n"                                                                                      \
  "@vertex fn vs(@builtin(vertex_index) index: u32) -> VO {\n"                                \
  "  var corners = array<vec2f, 3>(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));\n" \
  "  let q = corners[index];\n"                                                               \
  "  var o: VO;\n"                                                                            \
  "  o.pos = vec4f(q, 0.0, 1.0);\n"                                                           \
  "  o.uv = vec2f((q.x + 1.0) * 0.5, (1.0 - q.y) * 0.5);\n"                                   \
  "  return o;\n"                                                                             \
  "}\n"

// Alpha is forced to 1, so whatever alpha the drawn picture holds does not reach the target. It
// uses bindings 0 and 1 alone, which lets it run under the present layout as well as under the
// longer post layout.
const char* const kGpuPresentWgsl = GPU_FULL_TRIANGLE_VS R"(
@group(0) @binding(0) var tex: texture_2d<f32>;
@group(0) @binding(1) var smp: sampler;
@fragment fn fs(i: VO) -> @location(0) vec4f {
  return vec4f(textureSample(tex, smp, i.uv).rgb, 1.0);
}
)";

// The block P takes 32 bytes: four 4-byte scalars, then src at offset 16 and dst at 24.
// PostUniform has to keep the same layout. Mode 2 samples with the sharp-bilinear coordinate, mode
// 1 adds scan lines and a three-column mask, and other values copy plainly. With k = 3 and box_y =
// 0, the rows of one line get scan factors of about 0.8, 1.0 and 0.8. Both src and k are divisors
// and must not be zero.
const char* const kGpuPostWgsl = GPU_FULL_TRIANGLE_VS R"(
struct P {
  mode: u32,
  pad0: u32,
  k: f32,
  box_y: f32,
  src: vec2f,
  dst: vec2f,
};
@group(0) @binding(0) var tex: texture_2d<f32>;
@group(0) @binding(1) var smp: sampler;
@group(0) @binding(2) var<uniform> p: P;

@fragment fn fs(i: VO) -> @location(0) vec4f {
  let texel = i.uv * p.src;
  let scale = max(p.dst / p.src, vec2f(1.0));
  let region = 0.5 - 0.5 / scale;
  let d = fract(texel) - 0.5;
  let suv = (floor(texel) + (d - clamp(d, -region, region)) * scale + 0.5) / p.src;
  var coord = i.uv;
  if (p.mode == 2u) {
    coord = suv;
  }
  var c = textureSample(tex, smp, coord).rgb;
  if (p.mode == 1u) {
    let dd = abs(fract((i.pos.y - p.box_y) / p.k) - 0.5) * 2.0;
    let scan = 1.0 - 0.45 * dd * dd;
    var mask = vec3f(0.92, 0.92, 0.92);
    mask[u32(i.pos.x) % 3u] = 1.0;
    c = min(c * scan * mask * 1.18, vec3f(1.0));
  }
  return vec4f(c, 1.0);
}
)";
#undef GPU_FULL_TRIANGLE_VS

// The source struct is chained into the descriptor by address, so both have to stay alive until
// the create call returns. The caller owns the returned module and releases it, here by way of a
// GpuHandle.
WGPUShaderModule gpu_create_shader_module(const char* wgsl) {
  WGPUShaderSourceWGSL source{};
  source.chain.sType = WGPUSType_ShaderSourceWGSL;
  source.code = wgpu_str(wgsl);
  WGPUShaderModuleDescriptor d{};
  d.nextInChain = &source.chain;
  return wgpuDeviceCreateShaderModule(gpu_state.device.get(), &d);
}

namespace {
// Visible to the fragment stage alone, since neither vertex entry point reads a binding. The
// filterable float type is what allows the pairing with a filtering sampler.
WGPUBindGroupLayoutEntry texture_entry(uint32_t binding) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.texture.sampleType = WGPUTextureSampleType_Float;
  e.texture.viewDimension = WGPUTextureViewDimension_2D;
  e.texture.multisampled = 0;
  return e;
}
WGPUBindGroupLayoutEntry sampler_entry(uint32_t binding) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.sampler.type = WGPUSamplerBindingType_Filtering;
  return e;
}
// With dynamic set, each bind call has to supply an offset into the buffer. Giving min_size lets
// WebGPU compare the block's size with the shader's when a pipeline is made, rather than at each
// draw.
WGPUBindGroupLayoutEntry uniform_entry(uint32_t binding, bool dynamic, uint64_t min_size) {
  WGPUBindGroupLayoutEntry e{};
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.buffer.type = WGPUBufferBindingType_Uniform;
  e.buffer.hasDynamicOffset = dynamic ? 1 : 0;
  e.buffer.minBindingSize = min_size;
  return e;
}
WGPUBindGroupLayout make_layout(const WGPUBindGroupLayoutEntry* entries, size_t count) {
  WGPUBindGroupLayoutDescriptor d{};
  d.entryCount = count;
  d.entries = entries;
  return wgpuDeviceCreateBindGroupLayout(gpu_state.device.get(), &d);
}
WGPUPipelineLayout make_pipeline_layout(const WGPUBindGroupLayout* layouts, size_t count) {
  WGPUPipelineLayoutDescriptor d{};
  d.bindGroupLayoutCount = count;
  d.bindGroupLayouts = layouts;
  return wgpuDeviceCreatePipelineLayout(gpu_state.device.get(), &d);
}
// The result is an ordinary sampler, not a comparison one, because compare stays undefined.
// Anisotropy has to stay at 1: WebGPU accepts higher values only when all filters are linear, and
// the mipmap filter here is nearest.
WGPUSampler make_sampler(WGPUAddressMode u, WGPUAddressMode v, WGPUFilterMode mag, WGPUFilterMode min) {
  WGPUSamplerDescriptor d{};
  d.addressModeU = u;
  d.addressModeV = v;
  d.addressModeW = WGPUAddressMode_ClampToEdge;
  d.magFilter = mag;
  d.minFilter = min;
  d.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  d.lodMinClamp = 0.0f;
  d.lodMaxClamp = 32.0f;
  d.compare = WGPUCompareFunction_Undefined;
  d.maxAnisotropy = 1;
  return wgpuDeviceCreateSampler(gpu_state.device.get(), &d);
}

// Present and post: the full-target triangle, no vertex buffers, no depth,
// one target without blending.
WGPURenderPipeline make_fullscreen_pipeline(WGPUPipelineLayout layout, WGPUShaderModule module,
                                            WGPUTextureFormat format) {
  WGPUColorTargetState target{};
  target.format = format;
  // A null blend state makes the shader's output replace the target's contents.
  target.blend = nullptr;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = module;
  fragment.entryPoint = wgpu_str("fs");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPURenderPipelineDescriptor d{};
  d.layout = layout;
  d.vertex.module = module;
  d.vertex.entryPoint = wgpu_str("vs");
  d.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  d.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  d.primitive.frontFace = WGPUFrontFace_CCW;
  d.primitive.cullMode = WGPUCullMode_None;
  d.depthStencil = nullptr;
  d.multisample.count = 1;
  d.multisample.mask = 0xFFFFFFFFu;
  d.fragment = &fragment;
  return wgpuDeviceCreateRenderPipeline(gpu_state.device.get(), &d);
}
}  // namespace

WGPUSampler gpu_make_sampler(WGPUAddressMode u, WGPUAddressMode v, WGPUFilterMode mag, WGPUFilterMode min) {
  return make_sampler(u, v, mag, min);
}

// Needs gpu_state.device and gpu_state.surface_format to be set beforehand. The blocks build on
// one another: bind group layouts first, then pipeline layouts, then the pipelines that use them.
// On failure the handles already made stay in gpu_state.
bool gpu_create_fixed_objects() {
  GpuState& g = gpu_state;
  {
    // The dynamic offset lets one bind group serve a buffer full of records, with each draw
    // picking its own. The WGSL block U is four 16-byte vectors, so a record has to cover at least
    // 64 bytes.
    WGPUBindGroupLayoutEntry e = uniform_entry(0, true, sizeof(UniformRecord));
    g.uniform_layout.reset(make_layout(&e, 1));
  }
  {
    WGPUBindGroupLayoutEntry e[2] = {texture_entry(0), sampler_entry(1)};
    g.texture_layout.reset(make_layout(e, 2));
  }
  {
    // The position in this array is the @group number in the WGSL: the uniform block is group 0,
    // the texture and its sampler group 1.
    WGPUBindGroupLayout layouts[2] = {g.uniform_layout.get(), g.texture_layout.get()};
    g.main_pipeline_layout.reset(make_pipeline_layout(layouts, 2));
  }
  g.main_module.reset(gpu_create_shader_module(kGpuMainWgsl));
  // The present program binds a texture at 0 and a sampler at 1, just as group 1 of the main
  // program does, so one layout serves both.
  g.present_layout = g.texture_layout;
  g.present_module.reset(gpu_create_shader_module(kGpuPresentWgsl));
  {
    WGPUBindGroupLayout l = g.present_layout.get();
    GpuHandle<WGPUPipelineLayout> layout(make_pipeline_layout(&l, 1));
    // A pipeline is tied to its target's format. This one draws to the surface, so it is valid
    // only for the surface format known at this point; the post pipelines below draw to RGBA8
    // textures instead.
    g.present_pipeline.reset(make_fullscreen_pipeline(layout.get(), g.present_module.get(), g.surface_format));
  }
  g.nearest_sampler.reset(make_sampler(WGPUAddressMode_ClampToEdge, WGPUAddressMode_ClampToEdge, WGPUFilterMode_Nearest,
                                       WGPUFilterMode_Nearest));
  g.linear_sampler.reset(make_sampler(WGPUAddressMode_ClampToEdge, WGPUAddressMode_ClampToEdge, WGPUFilterMode_Linear,
                                      WGPUFilterMode_Linear));
  {
    WGPUBindGroupLayoutEntry e[3] = {texture_entry(0), sampler_entry(1), uniform_entry(2, false, sizeof(PostUniform))};
    g.post_layout.reset(make_layout(e, 3));
  }
  {
    // Module and pipeline layout are needed only while the pipelines are made. WebGPU objects are
    // reference counted, so the pipelines keep working after these local handles let go.
    GpuHandle<WGPUShaderModule> module(gpu_create_shader_module(kGpuPostWgsl));
    WGPUBindGroupLayout l = g.post_layout.get();
    GpuHandle<WGPUPipelineLayout> layout(make_pipeline_layout(&l, 1));
    g.post_pipeline.reset(make_fullscreen_pipeline(layout.get(), module.get(), WGPUTextureFormat_RGBA8Unorm));
    // Combines the present program with the post layout. A layout may hold bindings that the
    // shader does not use, so a bind group made for the post pipeline, uniform buffer included,
    // also fits this one.
    g.post_plain_pipeline.reset(
        make_fullscreen_pipeline(layout.get(), g.present_module.get(), WGPUTextureFormat_RGBA8Unorm));
  }
  {
    // Holds exactly one PostUniform. CopyDst is needed because the contents are written later
    // through the queue.
    WGPUBufferDescriptor d{};
    d.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    d.size = sizeof(PostUniform);
    g.post_uniforms.reset(wgpuDeviceCreateBuffer(g.device.get(), &d));
  }
  // A new object made in this function belongs in this test too, or its null handle would go
  // unreported.
  bool ok = g.uniform_layout && g.texture_layout && g.main_pipeline_layout && g.main_module && g.present_module &&
            g.present_pipeline && g.nearest_sampler && g.linear_sampler && g.post_layout && g.post_pipeline &&
            g.post_plain_pipeline && g.post_uniforms;
  if (!ok) gl_log("pipeline objects could not be created\n");
  return ok;
}

// Maps GL factor values to WebGPU ones; 0x302 with 0x303, for instance, gives source alpha over
// one minus source alpha. An unknown value becomes One instead of failing.
WGPUBlendFactor gpu_blend_factor(uint32_t f) {
  switch (f) {
    case gl::ZERO:
      return WGPUBlendFactor_Zero;
    case gl::ONE:
      return WGPUBlendFactor_One;
    case 0x300:
      return WGPUBlendFactor_Src;
    case 0x301:
      return WGPUBlendFactor_OneMinusSrc;
    case 0x302:
      return WGPUBlendFactor_SrcAlpha;
    case 0x303:
      return WGPUBlendFactor_OneMinusSrcAlpha;
    case 0x304:
      return WGPUBlendFactor_DstAlpha;
    case 0x305:
      return WGPUBlendFactor_OneMinusDstAlpha;
    case 0x306:
      return WGPUBlendFactor_Dst;
    case 0x307:
      return WGPUBlendFactor_OneMinusDst;
    case 0x308:
      return WGPUBlendFactor_SrcAlphaSaturated;
    default:
      return WGPUBlendFactor_One;
  }
}

// The key is the raw first kPipelineKeyBytes bytes of the draw record. A field that shapes the
// pipeline has to lie within that prefix, or draws that differ in it would share a pipeline.
// Padding inside the prefix would count as part of the key.
GpuPipelineKey gpu_pipeline_key(const DrawRecord& d) {
  GpuPipelineKey k;
  std::memcpy(k.data(), &d, kPipelineKeyBytes);
  return k;
}

// Packs the small fields side by side: bytes 0 to 4 from bit 0, the source factor from bit 9, the
// destination factor from bit 22 and byte 5 from bit 40. Factors 0x302 and 0x303 contribute
// 0x60400 and 0xC0C00000. Shifting by 40 needs a 64-bit size_t. The offsets 6 and 8 have to follow
// the layout of the record's prefix.
size_t GpuPipelineKeyHash::operator()(const GpuPipelineKey& k) const {
  uint16_t src, dst;
  std::memcpy(&src, &k[6], 2);
  std::memcpy(&dst, &k[8], 2);
  return static_cast<size_t>(uint32_t{k[0]} | uint32_t{k[1]} << 1 | uint32_t{k[2]} << 3 | uint32_t{k[3]} << 7 |
                             uint32_t{k[4]} << 8 | uint32_t{src} << 9 | uint32_t{dst} << 22) ^
         static_cast<size_t>(k[5]) << 40;
}

namespace {
// Builds the main pipeline descriptor of a key over a module and hands it to
// make (the descriptor's parts live on this frame).
template <class Make>
auto with_main_pipeline(const GpuPipelineKey& key, WGPUShaderModule module, WGPUPipelineLayout layout, Make make) {
  GpuState& g = gpu_state;
  // Undoes gpu_pipeline_key: the prefix is restored and the remaining fields stay zero. Code below
  // may therefore read only fields that are part of the key.
  DrawRecord d{};
  std::memcpy(&d, key.data(), kPipelineKeyBytes);

  // The vertex stream, and the second stream of a draw that reads one.
  static const WGPUVertexAttribute kAttributes[3] = {{nullptr, WGPUVertexFormat_Float32x4, 0, 0},
                                                     {nullptr, WGPUVertexFormat_Float32x4, 16, 1},
                                                     {nullptr, WGPUVertexFormat_Float32x2, 32, 2}};
  // Offsets have to match FrameVertexExtra, with the fog float at 0 and the four cell floats at 4.
  // Locations 3 and 4 carry on from the first stream and match the inputs of the vs entry point.
  static const WGPUVertexAttribute kExtraAttributes[2] = {{nullptr, WGPUVertexFormat_Float32, 0, 3},
                                                          {nullptr, WGPUVertexFormat_Float32x4, 4, 4}};
  WGPUVertexBufferLayout buffers[2]{};
  buffers[0].stepMode = WGPUVertexStepMode_Vertex;
  buffers[0].arrayStride = sizeof(FrameVertex);
  buffers[0].attributeCount = 3;
  buffers[0].attributes = kAttributes;
  buffers[1].stepMode = WGPUVertexStepMode_Vertex;
  buffers[1].arrayStride = sizeof(FrameVertexExtra);
  buffers[1].attributeCount = 2;
  buffers[1].attributes = kExtraAttributes;
  // Chooses the entry point and the number of vertex buffers together. vs reads locations 3 and 4
  // and needs the second buffer; vs_plain has no such inputs and supplies fog 1 and an empty cell
  // range itself.
  const bool extras = d.extras != 0;

  // Even draws that ignore depth get this state, because a pipeline has to match the depth
  // attachment of the pass it is used in.
  WGPUDepthStencilState depth{};
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = d.depth_write ? WGPUOptionalBool_True : WGPUOptionalBool_False;
  // WebGPU numbers its comparisons from Never to Always without gaps, in the same order as GL. So
  // 0 becomes Never, 3 LessEqual and 7 Always. The mask keeps larger values inside the enum.
  depth.depthCompare = WGPUCompareFunction_Never + (d.depth_compare & 7u);
  depth.stencilFront = {WGPUCompareFunction_Always, 1, 1, 1};  // Keep
  depth.stencilBack = depth.stencilFront;
  depth.stencilReadMask = 0xFFFFFFFFu;
  depth.stencilWriteMask = 0xFFFFFFFFu;

  WGPUBlendState blend{};
  blend.color = {WGPUBlendOperation_Add, gpu_blend_factor(d.blend_src), gpu_blend_factor(d.blend_dst)};
  // Alpha is blended with the same factors as colour, as a single pair of GL factors demands.
  blend.alpha = blend.color;
  WGPUColorTargetState target{};
  target.format = WGPUTextureFormat_RGBA8Unorm;
  // With blending off the factors have no effect on the pipeline, though they still form part of
  // its key.
  target.blend = d.blend ? &blend : nullptr;
  // A draw with colour writes off can still update depth, so it keeps its fragment stage and its
  // target.
  target.writeMask = d.color_write ? WGPUColorWriteMask_All : WGPUColorWriteMask_None;
  WGPUFragmentState fragment{};
  fragment.module = module;
  fragment.entryPoint = wgpu_str("fs");
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPURenderPipelineDescriptor p{};
  p.layout = layout;
  p.vertex.module = module;
  p.vertex.entryPoint = wgpu_str(extras ? "vs" : "vs_plain");
  p.vertex.bufferCount = extras ? 2 : 1;
  p.vertex.buffers = buffers;
  p.primitive.topology = d.topology == 0   ? WGPUPrimitiveTopology_TriangleList
                         : d.topology == 1 ? WGPUPrimitiveTopology_LineList
                                           : WGPUPrimitiveTopology_PointList;
  p.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  p.primitive.frontFace = WGPUFrontFace_CCW;
  p.primitive.cullMode = WGPUCullMode_None;
  p.depthStencil = &depth;
  p.multisample.count = 1;
  p.multisample.mask = 0xFFFFFFFFu;
  p.multisample.alphaToCoverageEnabled = 0;
  p.fragment = &fragment;
  // The descriptor points at locals of this function, so make has to use it before returning and
  // must not keep the reference.
  return make(g.device.get(), p);
}
}  // namespace

// Builds the uber-shader variant, which reads its fragment state from the uniform block and
// therefore depends on the pipeline key alone.
WGPURenderPipeline gpu_create_main_pipeline(const GpuPipelineKey& key) {
  return gpu_create_main_pipeline_with(key, gpu_state.main_module.get(), gpu_state.main_pipeline_layout.get());
}

// The module has to provide fs, vs and vs_plain under those names, and the layout has to cover its
// bindings. Text from gpu_specialised_wgsl meets both with the main pipeline layout, since it
// starts from the same head.
WGPURenderPipeline gpu_create_main_pipeline_with(const GpuPipelineKey& key, WGPUShaderModule module,
                                                 WGPUPipelineLayout layout) {
  return with_main_pipeline(key, module, layout, [](WGPUDevice device, const WGPURenderPipelineDescriptor& p) {
    return wgpuDeviceCreateRenderPipeline(device, &p);
  });
}

// Only the request is made here; the pipeline arrives through the callback. The descriptor may go
// out of scope on return, because WebGPU reads it during the call. Capturing the callback by
// reference works for the same reason: the lambda runs before this function returns.
WGPUFuture gpu_create_main_pipeline_async(const GpuPipelineKey& key, WGPUShaderModule module, WGPUPipelineLayout layout,
                                          const WGPUCreateRenderPipelineAsyncCallbackInfo& callback) {
  return with_main_pipeline(key, module, layout, [&](WGPUDevice device, const WGPURenderPipelineDescriptor& p) {
    return wgpuDeviceCreateRenderPipelineAsync(device, &p, callback);
  });
}

// Reduces a uniform record to the state that shapes the fragment code, dropping settings without
// effect so that equivalent records share a pipeline. Bit 0 is texturing, bits 1 to 3 the
// environment mode, bits 4 to 6 the alpha test and bits 8 to 15 the flags. An alpha_func of 4 adds
// 0x40 and flag 2 adds 0x200. Colours and the alpha reference stay out because the shader still
// reads them from the uniform.
uint32_t gpu_fragment_key(const UniformRecord& u) {
  const uint32_t tex_on = u.tex_on != 0 ? 1 : 0;
  // Modes out of range fall back to modulate, matching the default branch of the uber-shader.
  uint32_t env = u.env_mode >= kEnvReplace && u.env_mode <= kEnvAdd ? u.env_mode : kEnvModulate;
  // Values from 7 up all mean that no test is made, so 9 and 7 give the same key.
  const uint32_t alpha = u.alpha_func < 7 ? u.alpha_func : 7;
  uint32_t flags = u.flags & 0xFFu;
  if (tex_on == 0) {
    // Nothing sampled reaches the colour.
    env = kEnvModulate;
    flags &= ~(kUniformAlphaTexture | kUniformOpaqueTexture | kUniformSharpBilinear | kUniformLayerComposite);
  } else {
    // The opaque flag is read only by replace and decal, and there only when the texture is not
    // alpha-only.
    if ((flags & kUniformAlphaTexture) != 0 || env == kEnvModulate || env == kEnvBlend || env == kEnvAdd)
      flags &= ~kUniformOpaqueTexture;
    // Modulate multiplies by the whole sample whether or not the texture is alpha-only, so the
    // flag would only split equal states.
    if (env == kEnvModulate) flags &= ~kUniformAlphaTexture;
  }
  // Erasing returns before the premultiply step, and the mask flag is looked at only while
  // erasing. Whichever of the two cannot apply is dropped.
  if ((flags & kUniformErase) != 0)
    flags &= ~kUniformPremultiplied;
  else
    flags &= ~kUniformEraseMask;
  return tex_on | env << 1 | alpha << 4 | flags << 8;
}

// Writes out the path the uber-shader would take for this key, with the branches already decided.
// Both have to give the same colour, so a change to a formula in one needs the same change in the
// other. The order of steps matters too: texture, alpha test, fog, then erase or premultiply.
std::string gpu_specialised_wgsl(uint32_t key) {
  const bool tex_on = (key & 1) != 0;
  const uint32_t env = (key >> 1) & 7, alpha = (key >> 4) & 7, flags = key >> 8;
  auto has = [&](uint32_t flag) { return (flags & flag) != 0; };
  std::string s = kGpuMainHeadWgsl;
  s += "\n@fragment fn fs(i: VO) -> @location(0) vec4f {\n";
  s += "  var c = i.col;\n";
  if (tex_on) {
    s += "  var uv = i.uv;\n";
    // Without map cells the clamp never applies, and the cell range is
    // neither fetched nor interpolated.
    if ((key & kFragmentMapCells) != 0)
      s += "  if (i.mc.z > i.mc.x) {\n"
           "    let half = 0.5 / vec2f(textureDimensions(tex));\n"
           "    uv = clamp(uv, i.mc.xy + half, i.mc.zw - half);\n"
           "  }\n";
    // The scale is the number of target pixels per texel, at least 1. At scale 4 the flat region
    // reaches 0.375 from the texel's centre: an offset of 0.3 samples the exact centre, while 0.45
    // becomes 0.3, where a linear filter starts blending in the neighbour. At scale 1 the
    // coordinate is unchanged.
    if (has(kUniformSharpBilinear))
      s += "  let tsize = u.alpha_ref.yz;\n"
           "  let texel = uv * tsize;\n"
           "  let scale = max(1.0 / max(fwidth(texel), vec2f(1e-6)), vec2f(1.0));\n"
           "  let coord = sharp_coord(texel, scale, max(tsize, vec2f(1.0)));\n";
    else
      s += "  let coord = uv;\n";
    // Sampling and fwidth take implicit derivatives, which WGSL allows only in uniform control
    // flow. They therefore stand after the cell clamp's if block and not inside it.
    s += "  var t = textureSample(tex, smp, coord);\n";
    // Reads a second value half the texture's height further down and divides the sample by one
    // minus its red. A red of 0.5 turns 0.25 into 0.5. The floor of 0.01 avoids dividing by zero.
    if (has(kUniformLayerComposite))
      s += "  let m = 1.0 - textureSample(tex, smp, coord + vec2f(0.0, 0.5)).r;\n"
           "  t = clamp(t / max(m, 0.01), vec4f(0.0), vec4f(1.0));\n";
    const bool alpha_only = has(kUniformAlphaTexture);
    const bool no_alpha = has(kUniformOpaqueTexture) && !alpha_only;
    switch (env) {
      case kEnvReplace:
        s += alpha_only ? "  c = vec4f(c.rgb, t.a);\n" : no_alpha ? "  c = vec4f(t.rgb, c.a);\n" : "  c = t;\n";
        break;
      case kEnvDecal:
        // An alpha-only texture has no colour to lay over the vertex colour, so nothing is emitted
        // and c stays as it was.
        if (!alpha_only) s += no_alpha ? "  c = vec4f(t.rgb, c.a);\n" : "  c = vec4f(mix(c.rgb, t.rgb, t.a), c.a);\n";
        break;
      case kEnvBlend:
        s += alpha_only ? "  c = vec4f(c.rgb, c.a * t.a);\n"
                        : "  c = vec4f(mix(c.rgb, u.env_color.rgb, t.rgb), c.a * t.a);\n";
        break;
      case kEnvAdd:
        s += alpha_only ? "  c = vec4f(c.rgb, c.a * t.a);\n"
                        : "  c = vec4f(min(c.rgb + t.rgb, vec3f(1.0)), c.a * t.a);\n";
        break;
      default:
        s += "  c = c * t;\n";
        break;
    }
  }
  // Indexed by the alpha function, in the order of the uber-shader's cases. Entry 0 discards every
  // fragment.
  static const char* const kAlphaTests[7] = {"false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r"};
  // For 7 no discard is emitted at all, which leaves the GPU free to test depth before it runs the
  // fragment stage.
  if (alpha < 7) {
    s += "  let a = c.a;\n  let r = u.alpha_ref.x;\n  let keep = ";
    s += kAlphaTests[alpha];
    s += ";\n  if (!keep) {\n    discard;\n  }\n";
  }
  // A fog value of 1 keeps the colour and 0 gives the pure fog colour. Alpha is untouched, so the
  // erase step below gets the same value with or without fog.
  if (has(kUniformFog)) s += "  c = vec4f(mix(u.fog_color.rgb, c.rgb, i.fog), c.a);\n";
  // Erasing writes the alpha to all channels, or zero as alpha with the mask flag. The function's
  // text is closed here, so nothing may be appended afterwards.
  if (has(kUniformErase)) {
    s += has(kUniformEraseMask) ? "  return vec4f(c.a, c.a, c.a, 0.0);\n}\n"
                                : "  return vec4f(c.a, c.a, c.a, c.a);\n}\n";
    return s;
  }
  // Comes after fog so that the fog colour is scaled by alpha as well.
  if (has(kUniformPremultiplied)) s += "  c = vec4f(c.rgb * c.a, c.a);\n";
  s += "  return c;\n}\n";
  return s;
}
