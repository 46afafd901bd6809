/*
 * Runs the main loop pass by pass: SDL's events go through the input router, the pass then settles
 * whether the game is suspended, draws a game frame or a menu frame, and sleeps until the next
 * slot. The router works on g_host through kRoute, so a key, focus or quit event handled at the
 * start of a pass is already in force when the pause decision reads that state. Time comes from
 * g_clock, which lets a test replace clock, sleep and wait together. A pass that only waits leaves
 * the frame number l and the deadline alone.
 */
#include "runtime/entry/frame_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_overlay.h"
#include "enhance/padui_overlays.h"
#include "enhance/tweak_speed.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/display_watch.h"
#include "host/edittext.h"
#include "host/input_route_ui.h"
#include "host/menu.h"
#include "host/settings.h"
#include "host/window.h"
#include "render/gl_trace.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "runtime/entry/audio_output.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/entry/script_run.h"
#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
#include "runtime/input_router.h"
#include "runtime/input_state.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"
#include "runtime/padui_frame.h"
#include "runtime/touch_queue.h"

HostLoop g_host;

namespace {

// ---- Clock ----------------------------------------------------------------------

uint64_t real_now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

void real_sleep_ns(uint64_t ns) {
  timespec t{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
  // clock_nanosleep returns its error instead of setting errno, and a relative sleep writes the
  // time left into its last argument. With t as both arguments, a sleep cut short by a signal goes
  // on with the remainder.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
  }
}

// With a null event SDL leaves what arrived in the queue, so the next pass still polls and handles
// it.
void real_wait_event(int timeout_ms) { SDL_WaitEventTimeout(nullptr, timeout_ms); }

constexpr HostClock kRealClock{real_now_ns, real_sleep_ns, real_wait_event};
HostClock g_clock = kRealClock;

void (*g_before_present)() = nullptr;
float g_density_for_tests = 0.0f;

bool host_ui_open() { return menu_is_open() || edittext_is_open(); }

void present() {
  if (g_before_present != nullptr) g_before_present();
  gpu_end_frame();
  gl_trace_end_frame();
}

// ---- The router's engine parts ----------------------------------------------------------

void log_line(const char* line) { log_printf("%s", line); }

void screenshot() {
  char path[kScreenshotPathSize];
  if (!screenshot_path_make(g_host.l, path, sizeof path)) {
    log_printf("F12: the screenshot's file name is too long; no screenshot\n");
    return;
  }
  gpu_request_screenshot(path);
  log_printf("F12: %s\n", path);
}

void size_changed(int w, int h) {
  log_printf("window pixel size %dx%d\n", w, h);
  gpu_resize(w, h);
  guest_size_change(w, h);
  menu_mouse_reset();
}

void release_pad_actions() {
  // Source 1 holds the gamepad's actions; the keyboard's are on source 0 and stay held when a pad
  // is removed.
  for (int action = 0; action < kPadActionCount; ++action) input_pad_button_set(1, action, 0);
}

// state points at g_host itself, so the reset for tests assigns into that object and the pointer
// stays good.
const InputRoute kRoute = {
    .state = &g_host,
    .ui = &kInputRouteHostUi,
    .now_ms = host_now_ms,
    .pixel_density = host_pixel_density,
    .log = log_line,
    .menu_toggle = menu_toggle,
    .screenshot = screenshot,
    .touch_press = padui_on_touch,
    .pad_used = pad_type_update,
    .size_changed = size_changed,
    .pad_removed = release_pad_actions,
    .clamp_to_drawable = true,
    .shift_esc_as_esc = true,
    .repeats_go_on = true,
    .fast_forward_mask = true,
    .script_shift_keys = true,
    .script_pad_triggers = true,
    .script_pad_id = kScriptPadEventId,
    .click_rounds = true,
};

// ---- Frames ---------------------------------------------------------------------------

void menu_frame() {
  menu_tick(host_now_ms());
  script_step(g_host.l);
  // Draw order is picture order: the last game picture first, then the veil that leaves 55% of its
  // brightness, then the panel and the script's overlays on top.
  gl_frame_repeat_last();
  gl_overlay_fill_rect(0, 0, g_host.W, g_host.H, 0.0f, 0.0f, 0.0f, 0.45f);
  menu_draw(g_host.W, g_host.H);
  script_overlays();
  present();
}

void game_frame() {
  edittext_text_input_sync();
  // A repeatable run holds a release back by game frames, as its game clock runs.
  input_touch_queue_flush(libc_fixed_clock_on() ? libc_fixed_clock_ns() / 1000000ull : host_now_ms(), touch_deliver);
  script_step(g_host.l);
  g_host.safe_area_bottom = window_safe_area_bottom(g_host.H);
  padui_safe_area_bottom_set(g_host.safe_area_bottom);
  const uint64_t t0 = host_now_ns();
  guest_frame();
  // game_suspend does nothing until this is set, so the game has drawn once before it is first
  // suspended.
  g_host.game_frame_ran = true;
  test_hook_note_stall();
  edittext_draw(g_host.W, g_host.H, g_host.l);
  padui_draw_prompt_bar(g_host.W, g_host.H);
  ctrlui_draw_legend(g_host.W, g_host.H);
  script_overlays();
  const uint64_t t1 = host_now_ns();
  present();
  const uint64_t t2 = host_now_ns();
  audio_push_frame();
  const double total = static_cast<double>(t2 - t0) / 1e6;
  // Render time is t0 to t1, present time t1 to t2; audio is left out. With slow_ms 5, a present
  // of 20 ms logs "20.0 ms = render 0.0 + gpu 20.0".
  if (g_host.slow_ms > 0 && total > g_host.slow_ms)
    log_printf("slow: frame %d %.1f ms = render %.1f + gpu %.1f\n", g_host.l, total, static_cast<double>(t1 - t0) / 1e6,
               static_cast<double>(t2 - t1) / 1e6);
  // Frames 0, 1 and 2, then multiples of 300. Menu frames count in l but do not come here, so a
  // multiple that falls on one is not logged.
  if (g_host.l < 3 || g_host.l % 300 == 0)
    log_printf("frame %d (%d draws)\n", g_host.l, static_cast<int>(gpu_frame_draw_count()));
}

}  // namespace

float host_pixel_density() {
  if (g_density_for_tests > 0.0f) return g_density_for_tests;
  float density = 1.0f;
  if (g_host.window != nullptr) {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(g_host.window, &ww, &wh);
    SDL_GetWindowSizeInPixels(g_host.window, &pw, &ph);
    // A window 640 units and 1280 pixels wide gives 2. A zero size keeps 1, which also avoids
    // dividing by zero.
    if (ww > 0 && pw > 0) density = static_cast<float>(pw) / static_cast<float>(ww);
  }
  return density;
}

void host_clock_set(const HostClock* clock) { g_clock = clock != nullptr ? *clock : kRealClock; }
uint64_t host_now_ns() { return g_clock.now_ns(); }
uint64_t host_now_ms() { return g_clock.now_ns() / 1000000ull; }

uint64_t host_pacing(uint64_t deadline, uint64_t now, uint64_t* sleep_ns) {
  const uint64_t next = deadline + kHostFrameNs;
  *sleep_ns = 0;
  if (now < next) {
    *sleep_ns = next - now;
    return next;
  }
  // now is at or past next here, so the unsigned difference cannot wrap. With a deadline of 1000
  // ms the slot is 1016.67 ms: ending at 1066.67 returns 1016.67 and later frames catch up, ending
  // at 1166.67 returns 1166.67.
  return now - next <= kHostLateLimitNs ? next : now;
}

// ---- Functions of the loop -------------------------------------------------------------

void game_suspend() {
  if (!g_host.game_frame_ran || g_host.suspended != 0) return;
  g_host.suspended = 1;
  // The mask and the fast-forward switch are cleared together, here and in menu_toggle, so that
  // they agree even when the key is still down.
  g_host.ff_mask = 0;
  tweak_fast_forward_set(false);
  tweak_run_hold_set(7, false);
  guest_suspend();
  input_reset();
  if (audio_has_stream()) audio_pause();
}

void game_resume() {
  if (g_host.suspended == 0) return;
  g_host.suspended = 0;
  if (audio_has_stream()) {
    audio_clear();
    audio_resume();
  }
  guest_resume();
  input_touch_queue_reset();
}

void menu_toggle() {
  if (menu_is_open()) {
    menu_close();
    return;
  }
  // A text entry keeps the menu from opening, but an open menu has already been closed above.
  if (edittext_is_open()) return;
  window_remember_size();
  std::fill(std::begin(g_host.menu_stick_keys), std::end(g_host.menu_stick_keys), 0);
  g_host.ff_mask = 0;
  tweak_fast_forward_set(false);
  menu_open();
}

void pad_button_event(int button, bool down, bool fixed_pad) {
  input_route_pad_button(kRoute, button, down, fixed_pad);
}

int pad_type_for(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      return 1;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return 2;
    default:
      return 0;
  }
}

void pad_type_update(SDL_JoystickID id) {
  SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
  // An id without an open pad, such as the scripted one, gives type 0.
  ctrlui_pad_type_set(pad != nullptr ? pad_type_for(SDL_GameControllerGetType(pad)) : 0);
}

int window_safe_area_bottom(int) { return 0; }

bool screenshot_path_make(int l, char* out, size_t size) {
  return input_screenshot_path(datadir_path(), "trx", l, out, size);
}

void gamepads_open_present() { input_route_open_present_pads(kRoute); }

void test_hook_note_stall() {
  if (g_host.stall_noted) return;
  g_host.stall_noted = true;
  log_test_hook_ignored("TRX_STALL");
}

void touch_deliver(int action, float x, float y) {
  if (action != kTouchMove || g_host.log_touch) log_printf("touch(%d, 0, %.0f, %.0f)\n", action, x, y);
  guest_touch(action, 0, x, y);
}

void host_gamepads_close_all() { input_route_close_pads(g_host); }

// ---- Events -------------------------------------------------------------------------------

void host_dispatch_event(const SDL_Event& e) { input_route_event(kRoute, e); }
const InputRoute& host_input_route() { return kRoute; }

// ---- The loop ---------------------------------------------------------------------------------

bool host_loop_pass() {
  HostLoop& h = g_host;
  if (h.first_pass) {
    h.first_pass = false;
    gamepads_open_present();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) host_dispatch_event(e);
  display_check_window(h.window, h.window_id);
  window_fit_when_released();

  float lx = 0, ly = 0;
  if (input_longpress_poll(host_now_ms(), host_ui_open(), &lx, &ly) != 0) {
    menu_toggle();
    // Ends the touch that the long press itself began, at the place where it fired.
    input_route_release_touch(kRoute, lx, ly);
  }

  // Pause decision.
  bool menu_frames_off = false, unfocused_paused = false;
  // Minimized comes first because it also stops menu frames. Resuming is the last branch, reached
  // only when no reason to pause is left.
  if (h.minimized || gpu_pause_requested()) {
    game_suspend();
    menu_frames_off = true;
  } else if (!h.focused && !h.run_unfocused && g_settings.pause_unfocused != 0) {
    game_suspend();
    unfocused_paused = true;
  } else if (menu_is_open()) {
    game_suspend();
  } else if (h.suspended != 0) {
    game_resume();
    // The pause must not count as lateness: after a short one the frames would run unslept to
    // catch up.
    h.deadline_ns = host_now_ns();
    h.pressed = false;
  }

  // Frame kind.
  const bool menu = menu_is_open();
  // Tests suspended and not the pause reason, so a window minimized before the first game frame
  // still gets that frame.
  if ((h.suspended != 0 && !menu) || (menu && (menu_frames_off || unfocused_paused))) {
    g_clock.wait_event(kHostPauseWaitMs);
    return !h.quit;
  }
  if (menu)
    menu_frame();
  else
    game_frame();

  // Leaves before l is raised: with end_frame 5, frame 5 is drawn and l stays 5.
  if (h.end_frame >= 0 && h.l >= h.end_frame) return false;
  if (!libc_fixed_clock_on()) {
    uint64_t sleep = 0;
    h.deadline_ns = host_pacing(h.deadline_ns, host_now_ns(), &sleep);
    if (sleep > 0) g_clock.sleep_ns(sleep);
  }
  h.l += 1;
  // quit is read after the frame, so the pass that receives it still draws.
  return !h.quit;
}

void host_loop_run() {
  display_watch_start(g_host.window);
  // A limit of 3 draws frames 0, 1 and 2; passes that only wait do not use it up.
  while (g_host.frame_limit < 0 || g_host.l < g_host.frame_limit)
    if (!host_loop_pass()) break;
  display_watch_stop();
}

#if TRX_TEST_HOOKS
void host_loop_before_present_set(void (*hook)()) { g_before_present = hook; }
void host_pixel_density_set_for_tests(float density) { g_density_for_tests = density; }

void host_loop_reset_for_tests() {
  // Takes g_host, so it has to run before the next line overwrites it.
  host_gamepads_close_all();
  g_host = HostLoop{};
  g_clock = kRealClock;
  g_before_present = nullptr;
  g_density_for_tests = 0.0f;
}
#endif
