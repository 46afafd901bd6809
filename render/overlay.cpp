/*
 * Queues overlay images and filled rectangles as ordinary triangle-strip draws in the frame lists.
 * Both draw functions mark where the overlays begin, save the GL context in a scope object,
 * install the initial state with a pixel projection and draw; the scope object's destructor then
 * puts the game's state back. The image path also advances a per-frame counter that picks the
 * texture name. The repeat fills empty frame lists from the kept frame, so it has to run before
 * the first overlay. The discard sets the counter and the overlay start back for the next frame.
 */
#include "render/overlay.h"

#include <cstring>

#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/gpu.h"
#include "render/layout.h"
#include "render/map_layers.h"
#include "render/presentation.h"
#include "render/texture_table.h"

namespace {

// Index of the next image's texture name as well as a count; refused images and filled rectangles
// do not advance it.
uint32_t g_overlay_counter = 0;

// The game's GL state, copied aside while an overlay installs its own.
struct SavedGl {
  GlContext context;
  uint32_t next_texture_name;
  SavedGl() {
    std::memcpy(&context, &gl_context, sizeof context);
    next_texture_name = gl_next_texture_name;
  }
  // Runs when the drawing function returns, after gl_draw. Only the context and the next name go
  // back: the queued draw and the overlay's texture record stay.
  ~SavedGl() {
    std::memcpy(&gl_context, &context, sizeof context);
    gl_next_texture_name = next_texture_name;
  }
  // A copy would restore the state a second time, at the end of its own life.
  SavedGl(const SavedGl&) = delete;
  SavedGl& operator=(const SavedGl&) = delete;
};

void mark_overlay_start() {
  // -1 means no overlay yet. Only the first one sets the index: after one game draw it becomes 1
  // and stays 1 for later overlays.
  if (gl_overlay_start == -1) gl_overlay_start = static_cast<int64_t>(gl_frame.draws.size());
}

// Blending, the drawable viewport and the pixel orthographic projection
// (x -> 2x / DW - 1, y -> 1 - 2y / DH) of both overlay kinds.
void install_pixel_space() {
  const int32_t DW = gpu_presentation.drawable_w, DH = gpu_presentation.drawable_h;
  gl_ctx_set_capability(gl::BLEND, 1);
  gl_ctx_blend_func(gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
  gl_ctx_viewport(0, 0, DW, DH);
  // Writes the first entry of the projection stack directly, so both callers run
  // gl_ctx_install_initial first; the game may have pushed matrices of its own. Column-major: 0
  // and 5 scale, 12 and 13 translate. With DW = 640, x = 10 gives 20 / 640 - 1 = -0.96875.
  float* m = gl_context.projection.entry[0];
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = 2.0f / static_cast<float>(DW);
  m[5] = -2.0f / static_cast<float>(DH);
  m[10] = 1.0f;
  m[12] = -1.0f;
  m[13] = 1.0f;
  m[15] = 1.0f;
}

// The quad's corners as a triangle strip: top-left, top-right, bottom-left,
// bottom-right.
void corners(float out[8], int32_t x, int32_t y, int32_t width, int32_t height) {
  const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  // The sums are made in 64 bits because x + width can exceed the int32 range.
  const float x1 = static_cast<float>(int64_t{x} + width), y1 = static_cast<float>(int64_t{y} + height);
  const float c[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
  std::memcpy(out, c, sizeof c);
}

}  // namespace

uint32_t gl_overlay_counter() { return g_overlay_counter; }

uint32_t gl_overlay_texture_name(uint32_t n) {
  // -16 - n: within the ring for n < 256, below -271 beyond it.
  return 0xFFFFFFF0u - n;
}

void gl_overlay_draw_image(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) {
  // Comes before the mark and the counter, so a refused image neither turns later draws into
  // overlay draws nor uses up a name.
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  mark_overlay_start();
  const uint32_t name = gl_overlay_texture_name(g_overlay_counter);
  g_overlay_counter += 1;

  SavedGl saved;
  gl_ctx_install_initial();

  // Nearest, clamped; every change drops the record's cached bind group.
  gl_ctx_bind_texture(gl::TEXTURE_2D, name);
  gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, static_cast<int32_t>(gl::NEAREST));
  gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, static_cast<int32_t>(gl::NEAREST));
  gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, static_cast<int32_t>(gl::CLAMP_TO_EDGE));
  gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, static_cast<int32_t>(gl::CLAMP_TO_EDGE));

  // A host upload: never kept, dumped or upscaled.
  const bool was_host_upload = gl_host_upload();
  // The earlier value is put back after the upload instead of a plain false, so a caller that had
  // already raised the flag keeps it.
  gl_set_host_upload(true);
  gl_ctx_tex_image(0, width, height, gl::RGBA, gl::UNSIGNED_BYTE, pixels);
  gl_set_host_upload(was_host_upload);
  TextureRecord& record = texture_record_for(name);
  // A name used again in a later frame normally has the flag already; only a record not yet marked
  // needs its bind group dropped here.
  if (!record.host_texture) {
    record.host_texture = 1;
    texture_drop_bind_group(record);
  }

  // REPLACE with a host texture: the image's own colours and alpha.
  gl_ctx_set_capability(gl::TEXTURE_2D, 1);
  gl_ctx_tex_envi(gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, static_cast<int32_t>(gl::REPLACE));
  install_pixel_space();

  float positions[8];
  corners(positions, x, y, width, height);
  static const float kTexcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // The context now holds the address of a local array. That is valid only until this function
  // returns, when SavedGl puts the game's own pointer back.
  gl_ctx_vertex_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(positions));
  gl_ctx_texcoord_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(kTexcoords));
  gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
  gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 1);
  gl_draw(gl::TRIANGLE_STRIP, 4, nullptr, nullptr, nullptr, 0);
}

void gl_overlay_fill_rect(int32_t x, int32_t y, int32_t width, int32_t height, float r, float g, float b, float a) {
  if (width < 1 || height < 1) return;
  mark_overlay_start();

  SavedGl saved;
  gl_ctx_install_initial();  // TEXTURE_2D off, bound name 0
  install_pixel_space();
  // Has to follow gl_ctx_install_initial, which would replace the colour with the initial one.
  gl_ctx_color(r, g, b, a);

  float positions[8];
  corners(positions, x, y, width, height);
  gl_ctx_vertex_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(positions));
  gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
  gl_draw(gl::TRIANGLE_STRIP, 4, nullptr, nullptr, nullptr, 0);
}

int gl_frame_repeat_last() {
  const FrameLists& kept = gpu_previous_frame.lists;
  // Overlay draws count too: once one is queued the frame is no longer empty and the repeat
  // refuses.
  if (!gl_frame.draws.empty() || kept.draws.empty()) return -1;
  // Copies, not moves: the kept lists must survive for further frames in which the game draws
  // nothing.
  gl_frame.vertices = kept.vertices;
  gl_frame.uniforms = kept.uniforms;
  gl_frame.draws = kept.draws;
  gl_frame.extras = kept.extras;

  const int64_t KW = gpu_previous_frame.target_w, KH = gpu_previous_frame.target_h;
  const int64_t TW = gpu_presentation.target_w, TH = gpu_presentation.target_h;
  if (KW > 0 && KH > 0 && (KW != TW || KH != TH)) {
    for (DrawRecord& d : gl_frame.draws) {
      if (d.target_w != 0) continue;  // map-layer draws keep their layer's pixels
      const int64_t x = d.clip_x, y = d.clip_y, w = d.clip_w, h = d.clip_h;
      const int64_t xs = TW * x / KW, ys = TH * y / KH;
      // Scales both edges and subtracts, so neighbouring clips still meet after rounding. From 640
      // to 1000, x = 1 and w = 3 give edges 1 and 6, so a width of 5.
      int64_t ws = TW * (x + w) / KW - xs, hs = TH * (y + h) / KH - ys;
      // Keeps a clip from vanishing: from 100 to 50, x = 0 and w = 1 give a width of 0, raised to
      // 1.
      if (ws < 2) ws = 1;
      if (hs < 2) hs = 1;
      d.clip_x = static_cast<int32_t>(xs);
      d.clip_y = static_cast<int32_t>(ys);
      d.clip_w = static_cast<int32_t>(ws);
      d.clip_h = static_cast<int32_t>(hs);
    }
  }
  gpu_repeat_flag = 1;
  return 0;
}

void gl_frame_discard() {
  gl_frame_clear_lists();
  gl_overlay_start = -1;
  g_overlay_counter = 0;
  gl_layout_reset_frame();
  gl_map_layers_reset_frame();
}
