// The skip flag of game draws, and the layout seam the vertex pipeline calls.
// Until the layout controls are built (pixel scaling, widening, text scaling,
// picture shift), every adjustment leaves the game's placement unchanged.
#include "render/layout.h"

namespace {
bool g_skip_game_draws = false;
}

void gl_set_skip_game_draws(int on) { g_skip_game_draws = on != 0; }
bool gl_skip_game_draws() { return g_skip_game_draws; }
void gl_layout_reset_frame() { g_skip_game_draws = false; }

void gl_layout_adjust_view(int32_t[4], bool) {}
int32_t gl_layout_adjust_clip(int32_t[4], bool) { return 0; }
bool gl_layout_pixel_scaling() { return false; }

GlTextScale gl_layout_text_scale(uint32_t, int32_t, const uint32_t*, const uint16_t*, const uint8_t*,
                                 int32_t) {
  return GlTextScale{false, 0.0f, 0.0f, 1.0f, 1.0f};
}
