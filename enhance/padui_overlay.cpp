// The pad UI's focus frame, list arrows and picture shift on the 1.2.0 game.
#include "enhance/padui_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enhance/ctrlui_input.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui120.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/padui_read_internal.h"
#include "enhance/wide_state.h"
#include "render/overlay.h"

using namespace padui_internal;

namespace {

int g_safe_bottom = 0;
int g_noframe = -1;  // TRX_PADUI_NOFRAME: -1 unread, then 1 when set
// Grows to the largest frame drawn and is kept, so steady frames allocate nothing.
std::vector<uint8_t> g_frame_pixels;
std::vector<uint8_t> g_arrow_pixels[2];
PadUiFocusShown g_shown;

bool look_up() { return bound() && game() != 0 && ctrlui_active() != 0; }

// Draws the image and notes it in the record of what was shown. The pixels belong to the static
// buffers above and change with the next drawing.
void show(const uint8_t* pixels, int x, int y, int w, int h, PadUiOverlayImage* out) {
  gl_overlay_draw_image(pixels, w, h, x, y);
  *out = PadUiOverlayImage{x, y, w, h, pixels};
}

void put_pixel(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// One arrow of menu mode 13's list over game x x0..x1, y y0..y1; row j
// filled over the centre +- k / rows x width / 2 (k = j + 1 pointing up,
// rows - j pointing down).
void draw_arrow(int index, float gx0, float gx1, float gy0, float gy1, float shift) {
  // The shift is in window pixels, so it is added after the mapping. Rounding goes outward. For 12
  // x 8 pixels pointing up, row 0 has half width trunc(0.75) = 0 and stays empty, row 1 fills 5 to
  // 6, and row 7 fills all 12.
  float ax, ay, bx, by;
  padui_game_to_window(gx0, gy0, &ax, &ay);
  padui_game_to_window(gx1, gy1, &bx, &by);
  const int x0 = int(std::floor(ax)), y0 = int(std::floor(ay + shift));
  const int w = int(std::ceil(bx)) - x0, rows = int(std::ceil(by + shift)) - y0;
  if (w < 4 || w > 512 || rows < 3 || rows > 512) return;
  std::vector<uint8_t>& px = g_arrow_pixels[index];
  px.assign(size_t(w) * size_t(rows) * 4, 0);
  const float centre = float(w) / 2.0f;
  for (int j = 0; j < rows; ++j) {
    const int k = index == 0 ? j + 1 : rows - j;
    const float half = std::trunc(float(k) / float(rows) * float(w) / 2.0f);
    const int from = std::max(0, int(std::floor(centre - half))), to = std::min(w, int(std::ceil(centre + half)));
    for (int i = from; i < to; ++i) put_pixel(&px[(size_t(j) * size_t(w) + size_t(i)) * 4], 0xff, 0xff, 0xff, 0xe6);
  }
  show(px.data(), x0, y0, w, rows, &g_shown.arrow[index]);
}

void draw_list_arrows(float shift) {
  // Zone 403 must exist as well as the mode, so the arrows vanish together with the list's zone.
  if (!look_up() || !menu_open() || menu_mode() != 13 || zone_at(menu(), 403) == 0) return;
  const int32_t sub = gi32(L().menu_sub);
  const float x0 = sub == 7 || sub == 8 ? 401.0f : 497.0f;
  draw_arrow(0, x0, x0 + 12.0f, 151.0f, 159.0f, shift);
  draw_arrow(1, x0, x0 + 12.0f, 185.0f, 193.0f, shift);
}

// The target the frame goes around, null for none.
const PadUiTarget* framed_target() {
  const PadUiModel& m = padui_model();
  // A keypad screen has no focus frame of its own, except around the save target when this frame's
  // reading set one.
  if (m.screen == kPadUiKeypad) return m.save_target_set ? &m.save_target : nullptr;
  if (m.screen != kPadUiTouch) return nullptr;
  const int i = padui_focus_index();
  if (i < 0) return nullptr;
  const PadUiTarget& t = padui_targets()[i];
  if (!t.visible) return nullptr;
  if (ctrlui_active() != 0 && padui_title_item(t)) return nullptr;
  return &t;
}

void draw_frame(const PadUiTarget& t, float shift) {
  float ax, ay, bx, by;
  padui_game_to_window(t.x, t.y, &ax, &ay);
  padui_game_to_window(t.x + t.w, t.y + t.h, &bx, &by);
  const double x0 = std::floor(ax), y0 = std::floor(double(ay) + shift);
  const double x1 = std::ceil(bx), y1 = std::ceil(double(by) + shift);
  const double dw = x1 - x0, dh = y1 - y0;
  // Written as a negated test so that NaN fails too, before the conversion to int. The limit 8186
  // plus the 6 border pixels gives at most 8192.
  if (!(dw >= 1 && dw <= 8186 && dh >= 1 && dh <= 8186)) return;
  const int w = int(dw) + 6, h = int(dh) + 6;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (g_frame_pixels.size() < bytes) g_frame_pixels.resize(bytes);
  uint8_t* px = g_frame_pixels.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The distance to the nearest edge: 0 is the dark outline, 1 and 2 the light band, 3 and
      // more transparent. The border is 3 pixels wide on each side, so it lies wholly outside the
      // target. Every pixel is written, so old contents need no clearing.
      const int ring = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
      uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (ring == 0)
        put_pixel(p, 20, 20, 20, 150);
      else if (ring <= 2)
        put_pixel(p, 250, 245, 225, 235);
      else
        put_pixel(p, 0, 0, 0, 0);
    }
  show(px, int(x0) - 3, int(y0) - 3, w, h, &g_shown.frame);
}

}  // namespace

// Half of 48 game units, less one pixel for each pixel by which the bottom strip b exceeds the
// room below. At 640 x 384 and scale 1 with no safe area, b = 22 + 3 + 2 = 27 against 24, so the
// shift is (48 - 6) / 2 = 21.
int padui_picture_shift_y(int width, int height) {
  if (width <= 0 || height <= 0 || !look_up() || gi32(L().scene) == 4 || !(menu_open() || save_open())) return 0;
  const float s = padui_window_scale(width, height);
  const float m0 = (float(height) - 384.0f * s) / 2.0f;
  const int b = std::max(22, height / 25) + height / 100 + g_safe_bottom + 2;
  const float room = 24.0f * s + m0;
  const float shift = std::round((48.0f * s - (float(b) > room ? 2.0f * (float(b) - room) : 0.0f)) / 2.0f);
  // A negative shift moves the picture up, at most by the top margin, so its top edge stays in the
  // window.
  return std::max(int(shift), -int(std::trunc(m0)));
}

float padui_picture_shift_y_now() {
  int w = 0, h = 0;
  padui_window_size(&w, &h);
  return float(padui_picture_shift_y(w, h));
}

int padui_picture_shift_y_game() {
  int w = 0, h = 0;
  padui_window_size(&w, &h);
  const int shift = padui_picture_shift_y(w, h);
  // Leaving here also avoids dividing by the scale of an empty window.
  if (shift == 0) return 0;
  return int(std::ceil(float(std::abs(shift)) / padui_window_scale(w, h)));
}

void padui_safe_area_bottom_set(int pixels) { g_safe_bottom = std::max(pixels, 0); }
int padui_safe_area_bottom() { return g_safe_bottom; }

void padui_draw_focus() {
  g_shown = PadUiFocusShown{};
  const float shift = padui_picture_shift_y_now();
  draw_list_arrows(shift);
  if (g_noframe < 0) g_noframe = std::getenv("TRX_PADUI_NOFRAME") != nullptr ? 1 : 0;
  const bool hidden = padui_frame_hidden() && ctrlui_active() != 0;
  // The mark is cleared before any early return; otherwise a hide meant for this frame would also
  // suppress a later one. The arrows were drawn earlier and do not depend on these conditions.
  padui_frame_hidden_clear();
  if (g_noframe != 0 || padui_model().touched || pad_modal_handler != nullptr || hidden || !bound()) return;
  if (const PadUiTarget* t = framed_target()) draw_frame(*t, shift);
}

const PadUiFocusShown& padui_focus_shown() { return g_shown; }
void padui_overlay_reset_for_tests() {
  g_noframe = -1;
  g_safe_bottom = 0;
  g_shown = PadUiFocusShown{};
}
