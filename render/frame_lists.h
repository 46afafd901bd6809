// The frame lists: every draw of a frame, already transformed on the CPU,
// as the WebGPU back end replays them at the end of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// One vertex of the frame vertex buffer (the main shader's first vertex
// stream).
struct FrameVertex {
  float pos[4];  // clip space of the target, z already in 0..1
  float col[4];  // r, g, b, a
  float uv[2];   // after the texture matrix
};
static_assert(sizeof(FrameVertex) == 40);
static_assert(offsetof(FrameVertex, col) == 16 && offsetof(FrameVertex, uv) == 32);

// The second vertex stream, read only by the draws marked DrawRecord::extras;
// the vertices of every other draw read as fog 1 and no map-cell range.
struct FrameVertexExtra {
  float fog;    // 1 = no fog, 0 = all fog colour
  float mc[4];  // map-cell range (u min, v min, u max, v max); zero otherwise
};
static_assert(sizeof(FrameVertexExtra) == 20);
static_assert(offsetof(FrameVertexExtra, mc) == 4);

// Uniform flags.
constexpr uint32_t kUniformAlphaTexture = 1;  // alpha-only texture
constexpr uint32_t kUniformFog = 2;
constexpr uint32_t kUniformOpaqueTexture = 4;  // texture without alpha
constexpr uint32_t kUniformSharpBilinear = 8;
constexpr uint32_t kUniformPremultiplied = 16;  // map-layer target
constexpr uint32_t kUniformLayerComposite = 32;
constexpr uint32_t kUniformErase = 64;
constexpr uint32_t kUniformEraseMask = 128;

// Texture environment codes of UniformRecord::env_mode.
constexpr uint32_t kEnvModulate = 0, kEnvReplace = 1, kEnvDecal = 2, kEnvBlend = 3, kEnvAdd = 4;

// The fragment state of a draw (the main shader's uniform block). In the GPU
// uniform buffer each record starts its own 256-byte slot.
struct UniformRecord {
  float env_color[4];
  float fog_color[4];
  uint32_t tex_on;      // 1 when a texture is sampled
  uint32_t env_mode;    // kEnv*
  uint32_t alpha_func;  // GL compare function - 0x200; 7 = always
  uint32_t flags;       // kUniform*
  float alpha_ref;
  float tex_w;  // texture size in texels, only with kUniformSharpBilinear
  float tex_h;
  float pad;
};
static_assert(sizeof(UniformRecord) == 64);
static_assert(offsetof(UniformRecord, fog_color) == 16 && offsetof(UniformRecord, tex_on) == 32 &&
              offsetof(UniformRecord, env_mode) == 36 && offsetof(UniformRecord, alpha_func) == 40 &&
              offsetof(UniformRecord, flags) == 44 && offsetof(UniformRecord, alpha_ref) == 48 &&
              offsetof(UniformRecord, tex_w) == 52 && offsetof(UniformRecord, tex_h) == 56);
constexpr size_t kUniformSlotBytes = 256;

// Topologies of DrawRecord::topology.
constexpr uint8_t kTopologyTriangles = 0, kTopologyLines = 1, kTopologyPoints = 2;

// One draw. Its first kPipelineKeyBytes bytes (blend .. blend_dst) are the
// render-pipeline key, compared byte for byte.
struct DrawRecord {
  uint8_t blend;          // 1 = blending on
  uint8_t topology;       // kTopology*
  uint8_t depth_compare;  // GL depth function - 0x200; 7 when the depth test is off
  uint8_t depth_write;
  uint8_t color_write;  // 0 only for a depth-only clear
  uint8_t extras;       // 1: vertex i also reads extra list entry extra_first + i
  uint16_t blend_src;   // GL blend factors, 0 when blending is off
  uint16_t blend_dst;
  uint8_t map_cells;  // 1 when some vertex has a map-cell range (u max above u min)
  uint8_t pad1;
  int32_t texture;   // GL texture name, -1 for none; other negatives are host textures
  uint32_t uniform;  // index into the frame uniform list
  uint32_t first;    // first vertex in the frame vertex list
  uint32_t count;
  int32_t clip_x, clip_y, clip_w, clip_h;  // top-left origin
  int32_t target;                          // 0 = the frame, else a map-layer target id
  int32_t target_w;                        // map-layer target size (0 for the frame)
  int32_t target_h;
  uint32_t extra_first;  // with extras: the first entry in the frame's extra list
};
static_assert(sizeof(DrawRecord) == 60);
static_assert(offsetof(DrawRecord, blend_src) == 6 && offsetof(DrawRecord, blend_dst) == 8 &&
              offsetof(DrawRecord, map_cells) == 10 && offsetof(DrawRecord, texture) == 12 &&
              offsetof(DrawRecord, uniform) == 16 && offsetof(DrawRecord, first) == 20 &&
              offsetof(DrawRecord, count) == 24 && offsetof(DrawRecord, clip_x) == 28 &&
              offsetof(DrawRecord, target) == 44 && offsetof(DrawRecord, target_w) == 48 &&
              offsetof(DrawRecord, target_h) == 52 && offsetof(DrawRecord, extra_first) == 56);
constexpr size_t kPipelineKeyBytes = 10;

// An allocator whose value-less construction leaves the element as it is:
// a list growing by resize() gets elements that the caller writes at once,
// with no zero fill first. Every other construction is the usual one.
template <class T>
struct GrowUninitialised : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = GrowUninitialised<U>;
  };
  GrowUninitialised() = default;
  template <class U>
  GrowUninitialised(const GrowUninitialised<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// The frame's vertices. resize() to a larger size leaves the new vertices
// unwritten: the caller fills them.
using FrameVertexList = std::vector<FrameVertex, GrowUninitialised<FrameVertex>>;
using FrameExtraList = std::vector<FrameVertexExtra, GrowUninitialised<FrameVertexExtra>>;

// The lists of the frame being recorded: vertices, uniforms, draws, and the
// second vertex stream of the draws that read one.
struct FrameLists {
  FrameVertexList vertices;
  std::vector<UniformRecord> uniforms;
  std::vector<DrawRecord> draws;
  FrameExtraList extras{};
};
extern FrameLists gl_frame;

void gl_frame_push_vertex(const FrameVertex& v);
void gl_frame_push_extra(const FrameVertexExtra& x);
void gl_frame_truncate_extras(size_t length);
// The extra entries of d's count vertices: its own, or when it has none yet
// entries of fog 1 and no cell range appended to the list (d then marked).
FrameVertexExtra* gl_frame_extras_of(DrawRecord& d, size_t count);
uint32_t gl_frame_push_uniform(const UniformRecord& u);  // returns its index
void gl_frame_push_draw(const DrawRecord& d);
void gl_frame_truncate_vertices(size_t length);
// The index of the last uniform when it equals u byte for byte, else u appended.
uint32_t gl_frame_uniform_index(const UniformRecord& u);
// Empties the lists (the end of frame and the frame discard).
void gl_frame_clear_lists();
// Whether some entry of x[0 .. n - 1] has a map-cell range: u max above
// u min (a NaN in either is none, as in the shader's comparison).
bool gl_extras_have_map_cells(const FrameVertexExtra* x, size_t n);

// Overlay start: -1 while the game draws; the draw-list length at the first
// host overlay of the frame, so that every draw from it on is an overlay draw.
extern int64_t gl_overlay_start;
inline bool gl_drawing_overlay() { return gl_overlay_start != -1; }
