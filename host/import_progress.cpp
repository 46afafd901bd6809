// The import's progress: counts per phase, the progress window or the
// progress lines of "--rl-import", and the cancel flag that a quit request
// sets.
#include "host/import_progress.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/canvas.h"
#include "host/datadir.h"
#include "host/import.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

// A last_percent of -1 matches no real percent, so the first line is printed even at 0; a
// last_show_ms of 0 lets the first report past the 100 ms limit.
ImportProgress g_progress = {0, {0, 0}, {0, 0}, false, "", 0, -1, "", 0, nullptr, false, 0, 0, 0, false, false};
bool g_window_failed_logged = false;
Canvas g_canvas;  // the window's picture, painted here and copied to its surface

#if TRX_TEST_HOOKS
ImportTestProgressHook g_test_hook = nullptr;
uint32_t g_test_block_ms = 0;  // TRX_TEST_MIN_PROGRESS: each report waits this long
#endif

uint64_t now_ms() { return host_monotonic_ns() / 1000000u; }

// A quit request waiting in the queue, or the progress window being closed.
bool quit_requested() {
  SDL_Event events[64];
  // Peeking leaves the quit in the queue for the main loop, so stopping the import does not
  // swallow it.
  if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  if (g_progress.window == nullptr) return false;
  const Uint32 id = SDL_GetWindowID(g_progress.window);
  int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i)
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE && events[i].window.windowID == id) return true;
  return false;
}

// The bar, and above it the phase at its left and the percent at its right.
void paint(int percent) {
  SDL_Window* w = g_progress.window;
  percent = std::clamp(percent, 0, 100);
  char title[128];
  std::snprintf(title, sizeof title, "Importing game files... %d%% (%s)", percent, g_progress.stage);
  SDL_SetWindowTitle(w, title);
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (s == nullptr) return;
  const int width = s->w, height = s->h;
  canvas_resize(&g_canvas, width, height, canvas_rgba(30, 30, 40, 255));
  if (g_canvas.pixels == nullptr) return;
  // The sizes follow the window: at 480 x 72 the bar starts at x 480 / 20 = 24 and y 36 - 9 = 27,
  // and is 480 - 48 = 432 wide and 72 / 4 = 18 high.
  const int bar_x = width / 20, bar_y = height / 2 - height / 8, bar_w = width - width / 10, bar_h = height / 4;
  canvas_fill_rect(&g_canvas, bar_x, bar_y, bar_w, bar_h, canvas_rgba(70, 70, 90, 255));
  // Multiplied before divided: 432 * 37 / 100 is 159 pixels, while 37 / 100 in integers would
  // already be 0.
  canvas_fill_rect(&g_canvas, bar_x, bar_y, bar_w * percent / 100, bar_h, canvas_rgba(90, 160, 255, 255));
  const float size = static_cast<float>(height) / 5.0f;
  const int text_y = std::max(0, (bar_y - canvas_text_height(size)) / 2);
  const uint32_t text = canvas_rgba(220, 220, 230, 255);
  char number[8];
  std::snprintf(number, sizeof number, "%d%%", percent);
  canvas_draw_text(&g_canvas, bar_x, text_y, size, g_progress.stage, text);
  canvas_draw_text(&g_canvas, bar_x + bar_w - canvas_text_width(size, number), text_y, size, number, text);
  // This surface borrows the canvas's pixels without a copy, so the canvas must stay allocated
  // until the blit is done; freeing the surface leaves the pixels alone.
  SDL_Surface* picture =
      SDL_CreateRGBSurfaceWithFormatFrom(g_canvas.pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (picture == nullptr) return;
  SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(picture, nullptr, s, nullptr);
  SDL_FreeSurface(picture);
  SDL_UpdateWindowSurface(w);
}

}  // namespace

ImportProgress* import_progress() { return &g_progress; }

// Leaves the stage, the window, the masks and the last shown values alone, so the 100 ms limit and
// the check for a repeated line carry over from one import to the next.
void import_progress_reset() {
  g_progress.total[0] = g_progress.total[1] = 0;
  g_progress.done[0] = g_progress.done[1] = 0;
  g_progress.cancel = false;
  g_progress.percent = 0;
  if (g_progress.line_mode) g_progress.phase = 0;
#if TRX_TEST_HOOKS
  const char* ms = std::getenv("TRX_TEST_MIN_PROGRESS");
  g_test_block_ms = ms != nullptr ? static_cast<uint32_t>(std::strtoul(ms, nullptr, 10)) : 0;
#endif
}

// Phases 0 and 1 each fill half of the scale: 100 of 400 bytes in phase 1 give 50 + 100 * 50 / 400
// = 62. A total of 0 gives the phase's start, a count beyond the total stops at its end, and phase
// 2 changes neither count nor percent.
void import_progress_add(uint64_t bytes) {
  ImportProgress& p = g_progress;
  if (p.phase == 0 || p.phase == 1) {
    p.done[p.phase] += static_cast<int64_t>(bytes);
    int64_t part = 0;
    if (p.total[p.phase] > 0) part = std::min<int64_t>(50, p.done[p.phase] * 50 / p.total[p.phase]);
    p.percent = p.phase * 50 + static_cast<int>(part);
  }
#if TRX_TEST_HOOKS
  if (g_test_block_ms > 0) SDL_Delay(g_test_block_ms);
  if (g_test_hook != nullptr) g_test_hook(&p);
#endif
  import_progress_show(p.percent, false);
}

// Looks at no events itself: in window mode a quit is noticed in import_progress_show, so a long
// loop has to report progress as well as ask here.
bool import_cancel_requested() { return g_progress.cancel; }

void import_note_replaced(int files) { g_progress.replaced_count += files; }

void import_progress_show(int percent, bool force) {
  ImportProgress& p = g_progress;
  const uint64_t now = now_ms();
  if (!force && p.last_show_ms != 0 && now - p.last_show_ms < 100) return;
  p.last_show_ms = now;
  if (p.line_mode) {
    if (percent == p.last_percent && std::strcmp(p.stage, p.last_stage) == 0) return;
    std::printf("progress %.2f Importing (%s)\n", percent / 100.0, p.stage);
    // Output to a pipe is buffered in blocks; without the flush a reading process would get the
    // lines late.
    std::fflush(stdout);
    p.last_percent = percent;
    std::memcpy(p.last_stage, p.stage, sizeof p.last_stage);
    return;
  }
  dialog_pump_events();
  // Peeking does not collect new events, hence the pumping before it. The flag is set but not
  // cleared here; import_progress_reset does that before the next run.
  if (quit_requested()) p.cancel = true;
  if (p.window != nullptr) paint(percent);
}

void import_progress_window_open() {
  ImportProgress& p = g_progress;
  if (p.line_mode || p.window != nullptr) return;
  p.window = SDL_CreateWindow("Importing game files...", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480, 72,
                              SDL_WINDOW_SHOWN);
  if (p.window == nullptr && !g_window_failed_logged) {
    g_window_failed_logged = true;
    SDL_Log("import: no progress window (%s)", SDL_GetError());
  }
}

void import_progress_window_destroy() {
  ImportProgress& p = g_progress;
  if (p.window == nullptr) return;
  SDL_HideWindow(p.window);
  SDL_DestroyWindow(p.window);
  p.window = nullptr;
  canvas_free(&g_canvas);
  for (int i = 0; i < 5; ++i) {
    dialog_pump_events();
    SDL_Delay(20);
  }
}

#if TRX_TEST_HOOKS
void import_test_progress_hook_set(ImportTestProgressHook hook) { g_test_hook = hook; }
#endif
