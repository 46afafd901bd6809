// The fixed-function GL state of the one GL context, and the operations that
// change it. No error state: unknown enums are ignored, values are stored as
// given unless a clamp is stated.
#pragma once

#include <cstdint>

constexpr int kGlMatrixStackDepth = 32;

struct GlClientArray {
  int32_t size;      // components
  uint32_t type;     // GL type enum
  int32_t stride;    // bytes; 0 = tightly packed
  uint64_t pointer;  // host address of the data (0: none)
  uint8_t enabled;
};

struct GlMatrixStack {
  float entry[kGlMatrixStackDepth][16];  // column-major, translation in 12..14
  int32_t depth;                         // index of the top entry, 0..31
};

struct GlContext {
  // Capability flags, 0 or 1. cull_face is stored and never read.
  int32_t texture_2d, blend, depth_test, alpha_test, fog, scissor_test, cull_face;
  // Client arrays; the normal array is stored and never read.
  GlClientArray vertex_array, color_array, texcoord_array, normal_array;
  float color[4];
  uint32_t matrix_mode;
  GlMatrixStack modelview, projection, texture;
  int32_t viewport[4];  // x, y, w, h: drawable pixels, bottom-left origin
  int32_t scissor[4];
  float clear_color[4];
  uint32_t blend_src, blend_dst;
  uint32_t alpha_func;
  float alpha_ref;
  uint32_t depth_func;
  uint8_t depth_mask;
  int32_t fog_mode;
  float fog_density, fog_start, fog_end;
  float fog_color[4];
  uint32_t tex_env_mode;
  float tex_env_color[4];
  uint32_t bound_texture;
};

// The one context (main thread only) and the next texture name beside it.
extern GlContext gl_context;
extern uint32_t gl_next_texture_name;

// The program-start value of the whole record.
const GlContext& gl_context_initial();
// The stack the current matrix mode selects, and its top entry.
GlMatrixStack& gl_ctx_current_stack();
float* gl_ctx_top(GlMatrixStack& stack);

void gl_ctx_set_capability(uint32_t cap, int on);
void gl_ctx_client_state(uint32_t array, int on);
void gl_ctx_vertex_pointer(int32_t size, uint32_t type, int32_t stride, uint64_t pointer);
void gl_ctx_color_pointer(int32_t size, uint32_t type, int32_t stride, uint64_t pointer);
void gl_ctx_texcoord_pointer(int32_t size, uint32_t type, int32_t stride, uint64_t pointer);
void gl_ctx_normal_pointer(uint32_t type, int32_t stride, uint64_t pointer);
void gl_ctx_color(float r, float g, float b, float a);
void gl_ctx_matrix_mode(uint32_t mode);
void gl_ctx_load_identity();
void gl_ctx_load_matrix(const float m[16]);
void gl_ctx_translate(float x, float y, float z);
void gl_ctx_push_matrix();
void gl_ctx_pop_matrix();
void gl_ctx_viewport(int32_t x, int32_t y, int32_t w, int32_t h);
void gl_ctx_scissor(int32_t x, int32_t y, int32_t w, int32_t h);
void gl_ctx_clear_color(float r, float g, float b, float a);
void gl_ctx_clear(uint32_t mask);
void gl_ctx_line_width(float width);
void gl_ctx_blend_func(uint32_t src, uint32_t dst);
void gl_ctx_alpha_func(uint32_t func, float ref);
void gl_ctx_depth_func(uint32_t func);
void gl_ctx_depth_mask(uint32_t flag);
void gl_ctx_fogf(uint32_t pname, float value);
void gl_ctx_fogfv(uint32_t pname, const float* params);
void gl_ctx_tex_envi(uint32_t target, uint32_t pname, int32_t value);
void gl_ctx_tex_envfv(uint32_t target, uint32_t pname, const float* params);
void gl_ctx_gen_textures(int32_t n, uint32_t* names_out);
void gl_ctx_delete_textures(int32_t n, const uint32_t* names);
bool gl_ctx_is_texture(uint32_t name);
void gl_ctx_bind_texture(uint32_t target, uint32_t name);

// The program-start values with every matrix stack at depth 0 and its entry
// 0 the identity; the entries above 0 stay as they are (the host overlays'
// own state, installed after they copied the record aside).
void gl_ctx_install_initial();

// Restores the record and the next texture name to their program-start
// values and empties the texture table (tests).
void gl_ctx_reset_for_tests();
