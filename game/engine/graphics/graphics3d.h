// KelGraphics3D, the engine's one drawing object over OpenGL ES 1.x, and
// KelView, the engine's window on the GL surface with the touch panel and the
// link to the drawing object; the process-wide pointers to both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/graphics/touch_panel.h"
#include "game/math/math_types.h"

// Saved levels of the matrix stack and of the scissor stack.
constexpr int32_t kMatrixStackLevels = 8;
constexpr int32_t kScissorStackLevels = 8;
// Matrix modes.
enum : int32_t { kMatrixModelView = 0, kMatrixProjection = 1 };

struct KelGraphics3DLevel {
  matrix44 model_view;
  matrix44 projection;
};

struct KelGraphics3D {
  uint64_t default_view;  // KelView*: the window's view
  uint64_t view;          // KelView*: the current destination when it is a view
  uint64_t target;        // KelTexture*: the current render target, 0 when drawing to a view
  int32_t matrix_mode;    // kMatrixModelView or kMatrixProjection
  matrix44 matrix[2];     // [0] model-view, [1] projection
  int32_t stack_depth;    // pushed levels, may exceed 8
  KelGraphics3DLevel stack[kMatrixStackLevels];
  int32_t tex_env_mode;  // cached GL_TEXTURE_ENV_MODE, -1 = not yet set
  int32_t blend_mode;    // last mode given to SetBlendMode
  uint32_t clear_color;  // 0xRRGGBBAA
  uint32_t color;        // current drawing colour, 0xRRGGBBAA
  uint64_t font;         // KelFont*
  float viewport[4];     // x, y, width, height in window pixels
  int32_t rect[4];
  bool scissor_on;
  uint8_t pad0[3];
  int32_t scissor_depth;                     // 0..7
  Rectf scissor_stack[kScissorStackLevels];  // game units
  uint32_t bound_texture;                    // GL name bound last
  // The immediate vertex builder.
  int32_t vertex_format;  // bits: 1 texture coordinates, 2 colours, 4 normals
  int32_t builder_mode;
  int32_t builder_capacity;
  int32_t builder_vertex_count, builder_tex_coord_count, builder_color_count, builder_normal_count;
  uint64_t builder_vertices;    // float[capacity * 3]
  uint64_t builder_tex_coords;  // float[capacity * 2]
  uint64_t builder_colors;      // uint8[capacity * 4]
  uint64_t builder_normals;     // float[capacity * 3]
  vector2 dest_scale;
  float dest_scale_max;
  vector2 screen_ratio;    // game units per window pixel
  int32_t env_color_mode;  // 0 plain, 1 blend toward env_color, 2 add env_color
  color4f env_color;
  color4f add_color;
  bool alpha_test;
  uint8_t pad1[7];
};
static_assert(offsetof(KelGraphics3D, view) == 8);  // the host reads it
static_assert(offsetof(KelGraphics3D, matrix) == 28);
static_assert(offsetof(KelGraphics3D, stack_depth) == 156);
static_assert(offsetof(KelGraphics3D, stack) == 160);
static_assert(offsetof(KelGraphics3D, tex_env_mode) == 1184);
static_assert(offsetof(KelGraphics3D, font) == 1200);
static_assert(offsetof(KelGraphics3D, viewport) == 1208);
static_assert(offsetof(KelGraphics3D, scissor_on) == 1240);
static_assert(offsetof(KelGraphics3D, scissor_stack) == 1248);
static_assert(offsetof(KelGraphics3D, bound_texture) == 1376);
static_assert(offsetof(KelGraphics3D, vertex_format) == 1380);
static_assert(offsetof(KelGraphics3D, builder_vertices) == 1408);
static_assert(offsetof(KelGraphics3D, dest_scale) == 1440);
static_assert(offsetof(KelGraphics3D, screen_ratio) == 1452);
static_assert(offsetof(KelGraphics3D, env_color) == 1464);
static_assert(offsetof(KelGraphics3D, add_color) == 1480);
static_assert(offsetof(KelGraphics3D, alpha_test) == 1496);
static_assert(sizeof(KelGraphics3D) == 1504);

struct KelView {
  int32_t width;   // surface pixels
  int32_t height;  // never 0 after ReSizeGLScene
  KelTouchPanel touch_panel;
  uint64_t graphics;  // KelGraphics3D*: set when the drawing object makes this view its destination
};
static_assert(offsetof(KelView, touch_panel) == 8);
static_assert(offsetof(KelView, graphics) == 1680);
static_assert(sizeof(KelView) == 1688);

// KelSceneBase's slots that KelView::Run calls.
enum : int { kSceneUpdate = 2, kSceneDraw = 3 };

// The engine's process-wide graphics state: the view and drawing-object
// pointers KelView::Initialize sets, the working-directory flag, and
// SetGLExtMethod's once-per-process flag. Game thread only.
struct GraphicsState {
  uint64_t view;      // KelView*
  uint64_t graphics;  // KelGraphics3D*
  bool working_directory;
  bool gl_extensions_read;
};
GraphicsState& graphics_state();
// Everything back to zero (tests).
void graphics_state_reset_for_tests();
