// The arithmetic of the window fit and of the offered sizes, on plain
// numbers. Sums of positions, sizes and borders are taken in 64 bits: the
// values come from the window system and from settings.ini.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "host/window.h"

namespace {

// The length shared by two half-open ranges, 0 when they only touch or lie apart. 92..908 and
// -1000..123 share 92..123, which is 31.
int64_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A negative border counts as none, so it can never enlarge the usable area.
int64_t border(int32_t b) { return b > 0 ? b : 0; }

// Kept in ascending order: the first entry is the one always offered, and a small max keeps the
// smallest sizes.
constexpr WindowSize kWindowedSizes[] = {{960, 540},   {1280, 720},  {1600, 900}, {1920, 1080},
                                         {2560, 1440}, {3200, 1800}, {3840, 2160}};

void sort_sizes(WindowSize* sizes, int count) {
  std::sort(sizes, sizes + count,
            [](const WindowSize& a, const WindowSize& b) { return display_mode_compare(a, b) < 0; });
}

}  // namespace

bool window_title_on_other_display(const WindowRect& client, const WindowBorders& borders, const WindowRect* others,
                                   int other_count) {
  const int64_t top = border(borders.top), left = border(borders.left), right = border(borders.right);
  // Without a top border there is no title bar that could lie on another display.
  if (top == 0 || others == nullptr || other_count < 1) return false;
  const int64_t frame_x0 = int64_t{client.x} - left;
  const int64_t frame_x1 = int64_t{client.x} + client.w + right;
  // 32 columns of the frame are enough to hold on to; a narrower frame needs its full width.
  const int64_t need_x = std::min<int64_t>(left + client.w + right, 32);
  // Half of the title rows, rounded up: 16 of 31.
  const int64_t need_y = (top + 1) / 2;
  const int64_t title_y0 = int64_t{client.y} - top, title_y1 = client.y;
  for (int i = 0; i < other_count; ++i) {
    const WindowRect& d = others[i];
    if (d.w <= 0 || d.h <= 0) continue;
    int64_t cols = overlap(frame_x0, frame_x1, d.x, int64_t{d.x} + d.w);
    int64_t rows = overlap(title_y0, title_y1, d.y, int64_t{d.y} + d.h);
    // The tests against 0 matter when need_x is itself 0, as for a client without width or side
    // borders.
    if (cols >= need_x && rows >= need_y && cols > 0 && rows > 0) return true;
  }
  return false;
}

bool window_fit_rect(const WindowRect& usable, const WindowBorders& borders, const WindowRect& client,
                     bool title_on_other_display, WindowRect* out) {
  if (out == nullptr || usable.w <= 0 || usable.h <= 0 || client.w <= 0 || client.h <= 0) return false;
  const int64_t top = border(borders.top), left = border(borders.left);
  const int64_t bottom = border(borders.bottom), right = border(borders.right);
  // The minimum wins over the usable area: 150 less 8 and 8 is 134, so the limit becomes 160 and
  // the window may stick out.
  const int64_t max_w = std::max<int64_t>(kWindowFitMinSide, usable.w - left - right);
  const int64_t max_h = std::max<int64_t>(kWindowFitMinSide, usable.h - top - bottom);
  WindowRect r = client;
  // One side too large is enough to centre the window on both axes. A 1600x1200 client within
  // 1904x1001 keeps its width and moves to x = 8 + 152 = 160.
  if (client.w > max_w || client.h > max_h) {
    const int64_t w = std::min<int64_t>(client.w, max_w), h = std::min<int64_t>(client.h, max_h);
    r.w = static_cast<int32_t>(w);
    r.h = static_cast<int32_t>(h);
    r.x = clamp32(usable.x + left + (max_w - w) / 2);
    r.y = clamp32(usable.y + top + (max_h - h) / 2);
    *out = r;
    return true;
  }
  // Only the top edge is checked; a window past another edge stays. With y = 10 and a 31-pixel
  // title bar, the title starts at -21, so y becomes 31.
  if (int64_t{client.y} - top < usable.y && !title_on_other_display) {
    r.y = clamp32(usable.y + top);
    // Equal only when clamp32 cut the target back to the client's own position, and then there is
    // nothing to change.
    if (r.y != client.y) {
      *out = r;
      return true;
    }
  }
  return false;
}

int display_mode_compare(const WindowSize& a, const WindowSize& b) {
  if (a.w != b.w) return a.w < b.w ? -1 : 1;
  if (a.h != b.h) return a.h < b.h ? -1 : 1;
  return 0;
}

int window_windowed_sizes(const WindowRect* usable, const WindowBorders& borders, WindowSize* out, int max) {
  if (out == nullptr || max < 1) return 0;
  int64_t limit_w = 1048576, limit_h = 1048576;
  if (usable != nullptr) {
    limit_w = int64_t{usable->w} - border(borders.left) - border(borders.right);
    limit_h = int64_t{usable->h} - border(borders.top) - border(borders.bottom);
  }
  int n = 0;
  // Added without a check against the limits, so the list is never empty.
  out[n++] = kWindowedSizes[0];
  for (size_t i = 1; i < std::size(kWindowedSizes) && n < max; ++i)
    if (kWindowedSizes[i].w <= limit_w && kWindowedSizes[i].h <= limit_h) out[n++] = kWindowedSizes[i];
  sort_sizes(out, n);
  return n;
}

int window_unique_sizes(const WindowSize* modes, int count, WindowSize* out, int max) {
  if (out == nullptr || max < 1 || modes == nullptr) return 0;
  int n = 0;
  // Stops at max before sorting, so which sizes are kept depends on the order of modes.
  for (int i = 0; i < count && n < max; ++i) {
    bool seen = false;
    // out holds the sizes kept so far in order of arrival, and doubles as the record of what was
    // seen.
    for (int j = 0; j < n && !seen; ++j) seen = out[j].w == modes[i].w && out[j].h == modes[i].h;
    if (!seen) out[n++] = modes[i];
  }
  sort_sizes(out, n);
  return n;
}
