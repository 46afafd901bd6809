#include "runtime/entry/frame_loop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/fast_forward.h"
#include "enhance/padui_overlays.h"
#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/edittext.h"
#include "host/menu.h"
#include "host/settings.h"
#include "host/window.h"
#include "render/gl_trace.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "runtime/entry/audio_output.h"
#include "runtime/entry/game_bridge.h"
#include "runtime/entry/input_gamepad.h"
#include "runtime/entry/script_run.h"
#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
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
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
  }
}

void real_wait_event(int timeout_ms) { SDL_WaitEventTimeout(nullptr, timeout_ms); }

constexpr HostClock kRealClock{real_now_ns, real_sleep_ns, real_wait_event};
HostClock g_clock = kRealClock;

// ---- Gamepads ---------------------------------------------------------------------

std::vector<SDL_GameController*> g_pads;

void (*g_before_present)() = nullptr;
float g_density_for_tests = 0.0f;

bool host_ui_open() { return menu_is_open() || edittext_is_open(); }

// A held game touch ends at (x, y).
void release_held_touch(float x, float y) {
  if (!g_host.pressed) return;
  input_touch_queue_push(kTouchRelease, x, y);
  g_host.pressed = false;
}

void present() {
  if (g_before_present != nullptr) g_before_present();
  gpu_end_frame();
  gl_trace_end_frame();
}

// Opens the gamepad of a device index unless it is open or not allowed; the
// log line ends with `suffix`.
void open_pad(int device_index, const char* suffix) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id >= 0 && SDL_GameControllerFromInstanceID(id) != nullptr) return;
  if (input_gamepad_allowed(device_index) == 0) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (pad == nullptr) {
    log_printf("gamepad: %s %s%s\n", "cannot open", SDL_GetError(), suffix);
    return;
  }
  g_pads.push_back(pad);
  const char* name = SDL_GameControllerName(pad);
  log_printf("gamepad: %s %s%s\n", "opened", name != nullptr ? name : "", suffix);
}

// ---- Keys ---------------------------------------------------------------------------

void key_down(const SDL_KeyboardEvent& key) {
  const int sc = key.keysym.scancode;
  const bool repeat = key.repeat != 0;
  const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const uint64_t now = host_now_ms();

  bool plain = false;  // the first Shift+Esc goes on as a plain Esc
  if (sc == SDL_SCANCODE_ESCAPE && shift && !repeat) {
    if (input_second_press_2s(now, 0) != 0) {
      if (datadir_move_running() != 0)
        SDL_Log("datadir: move in progress: Shift+Esc waits until it is done");
      else
        g_host.quit = true;
      return;
    }
    log_printf("Shift+Esc: press again within 2 s to quit\n");
    plain = true;
  }
  if (!plain) {
    if (window_fullscreen_key(sc, alt, repeat)) {
      window_toggle_fullscreen();
      return;
    }
    if (sc == SDL_SCANCODE_F12 && !repeat) {
      char path[kScreenshotPathSize];
      if (!screenshot_path_make(g_host.l, path, sizeof path)) {
        log_printf("F12: the screenshot's file name is too long; no screenshot\n");
        return;
      }
      gpu_request_screenshot(path);
      log_printf("F12: %s\n", path);
      return;
    }
    if (!repeat && menu_capture_key(sc)) return;
  }

  const int action = input_action_for_key(sc);
  const bool menu = menu_is_open(), text = edittext_is_open();
  if (action == 11 && !repeat) {
    menu_toggle();
  } else if (action == 12 && !repeat && !menu && !text) {
    const uint32_t was = g_host.ff_mask;
    g_host.ff_mask |= 1;
    if (was == 0) tweak_fast_forward_key(true);
  } else if (action == 13 && !menu && !text) {
    tweak_run_hold_set(1, true);
  } else if (menu) {
    const int pad = input_key_action(sc);
    if (pad >= 0 && !repeat) menu_pad_button(pad, true, now);
  } else if (text) {
    if (sc == SDL_SCANCODE_BACKSPACE) {
      edittext_key(1);
    } else if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && !repeat) {
      edittext_key(2);
    } else if (sc == SDL_SCANCODE_ESCAPE && !repeat) {
      edittext_key(3);
    } else if ((sc == SDL_SCANCODE_UP || sc == SDL_SCANCODE_DOWN || sc == SDL_SCANCODE_LEFT ||
                sc == SDL_SCANCODE_RIGHT) &&
               !repeat) {
      const int pad = input_key_action(sc);
      if (pad >= 0) input_pad_button_set(0, pad, 1);
    }
    edittext_text_input_sync();
  } else if (const int slot = input_ijkl_slot(sc); slot >= 0) {
    input_right_stick_key_set(slot, 1);
  } else {
    const int pad = input_key_action(sc);
    if (pad >= 0 && !repeat) input_pad_button_set(0, pad, 1);
  }
}

void key_up(const SDL_KeyboardEvent& key) {
  const int sc = key.keysym.scancode;
  const int action = input_action_for_key(sc);
  if (action == 12) {
    const uint32_t was = g_host.ff_mask;
    g_host.ff_mask &= ~1u;
    if (was == 1) tweak_fast_forward_key(false);
  }
  if (action == 13) tweak_run_hold_set(1, false);
  if (const int slot = input_ijkl_slot(sc); slot >= 0) input_right_stick_key_set(slot, 0);
  if (const int pad = input_key_action(sc); pad >= 0) {
    input_pad_button_set(0, pad, 0);
    menu_pad_button(pad, false, host_now_ms());
  }
}

// ---- Mouse --------------------------------------------------------------------------

// kind 0 button down, 1 motion, 2 button up.
void mouse(int kind, int ex, int ey, uint8_t button) {
  const float density = host_pixel_density();
  const float x = std::clamp(static_cast<float>(ex) * density, 0.0f, static_cast<float>(std::max(g_host.W, 0)));
  const float y = std::clamp(static_cast<float>(ey) * density, 0.0f, static_cast<float>(std::max(g_host.H, 0)));
  const uint64_t now = host_now_ms();
  const bool left = button == SDL_BUTTON_LEFT;

  if (input_longpress_mouse(kind, x, y, g_host.W, g_host.H, host_ui_open(), now) != 0) return;
  if (kind == 0 && !g_host.focused) {
    g_host.focused = true;  // the click that focuses the window stays out of the game
    return;
  }
  if (menu_is_open()) {
    menu_mouse(x, y, kind == 2 && left);
    release_held_touch(x, y);
    return;
  }
  if (edittext_is_open()) {
    if (kind == 0 && left) {
      g_host.pressed_in_text = true;
    } else if (kind == 2 && left && g_host.pressed_in_text) {
      edittext_mouse(x, y);
      g_host.pressed_in_text = false;
    }
    edittext_text_input_sync();
    release_held_touch(x, y);
    return;
  }
  if (kind == 0 && left) {
    padui_on_touch();
    input_touch_queue_push(kTouchPress, x, y);
    g_host.pressed = true;
  } else if (kind == 2 && left && g_host.pressed) {
    input_touch_queue_push(kTouchRelease, x, y);
    g_host.pressed = false;
  } else if (kind == 1 && g_host.pressed) {
    input_touch_queue_push(kTouchMove, x, y);
  }
}

// ---- Gamepad axes and pads ------------------------------------------------------------

void pad_axis(const SDL_ControllerAxisEvent& e) {
  const float v = static_cast<float>(e.value) / 32767.0f;
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_RIGHTX:
    case SDL_CONTROLLER_AXIS_RIGHTY:
      g_host.right_stick[e.axis == SDL_CONTROLLER_AXIS_RIGHTY ? 1 : 0] = v;
      if (!menu_is_open())
        input_right_stick_set(std::max(g_host.right_stick[0], -1.0f), std::max(g_host.right_stick[1], -1.0f));
      break;
    case SDL_CONTROLLER_AXIS_LEFTX:
    case SDL_CONTROLLER_AXIS_LEFTY:
      input_pad_stick_axis(e.which, e.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : 0, v, &g_host.left_stick[0],
                           &g_host.left_stick[1]);
      if (g_host.log_pad) log_printf("gamepad: stick (%.2f, %.2f)\n", g_host.left_stick[0], g_host.left_stick[1]);
      if (menu_is_open()) {
        input_stick_menu_keys(g_host.left_stick[0], g_host.left_stick[1], g_host.menu_stick_keys, menu_stick_key,
                              nullptr);
      } else {
        pad_type_update(e.which);
        input_stick_dpad_set(std::max(g_host.left_stick[0], -1.0f), std::max(g_host.left_stick[1], -1.0f));
      }
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      const bool right = e.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      const int t = input_pad_trigger(e.which, right ? 1 : 0, e.value);
      if (t < 0) break;
      if (g_host.log_pad) log_printf("gamepad: %s trigger %s\n", right ? "right" : "left", t != 0 ? "down" : "up");
      if (t != 0) pad_type_update(e.which);
      pad_button_event(right ? kInputButtonRightTrigger : kInputButtonLeftTrigger, t != 0,
                       e.which == kFixedActionPadId);
      break;
    }
    default:
      break;
  }
}

void pad_removed(SDL_JoystickID id) {
  if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id)) {
    g_pads.erase(std::remove(g_pads.begin(), g_pads.end(), pad), g_pads.end());
    SDL_GameControllerClose(pad);
  }
  for (int action = 0; action < kPadActionCount; ++action) input_pad_button_set(1, action, 0);
  const int released = input_pad_removed(id);
  const bool fixed = id == kFixedActionPadId;
  if ((released & 1) != 0) pad_button_event(kInputButtonLeftTrigger, false, fixed);
  if ((released & 2) != 0) pad_button_event(kInputButtonRightTrigger, false, fixed);
  g_host.left_stick[0] = g_host.left_stick[1] = 0.0f;
  input_stick_dpad_set(0.0f, 0.0f);
  log_printf("gamepad: removed\n");
}

void window_event(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int w = e.data1, h = e.data2;
      if (g_host.window != nullptr) SDL_GetWindowSizeInPixels(g_host.window, &w, &h);
      g_host.W = w;
      g_host.H = h;
      log_printf("window pixel size %dx%d\n", w, h);
      gpu_resize(w, h);
      guest_size_change(w, h);
      menu_mouse_reset();
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      g_host.minimized = true;
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      g_host.minimized = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g_host.focused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      g_host.focused = false;
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      window_fit("display");
      break;
    default:
      break;
  }
}

// ---- Frames ---------------------------------------------------------------------------

void menu_frame() {
  menu_tick(host_now_ms());
  script_step(g_host.l);
  gl_frame_repeat_last();
  gl_overlay_fill_rect(0, 0, g_host.W, g_host.H, 0.0f, 0.0f, 0.0f, 0.45f);
  menu_draw(g_host.W, g_host.H);
  script_overlays();
  present();
}

void game_frame() {
  edittext_text_input_sync();
  input_touch_queue_flush(host_now_ms(), touch_deliver);
  script_step(g_host.l);
  g_host.safe_area_bottom = window_safe_area_bottom(g_host.H);
  const uint64_t t0 = host_now_ns();
  guest_frame();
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
  if (g_host.slow_ms > 0 && total > g_host.slow_ms)
    log_printf("slow: frame %d %.1f ms = render %.1f + gpu %.1f\n", g_host.l, total, static_cast<double>(t1 - t0) / 1e6,
               static_cast<double>(t2 - t1) / 1e6);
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
  return now - next <= kHostLateLimitNs ? next : now;
}

// ---- Functions of the loop -------------------------------------------------------------

void game_suspend() {
  if (!g_host.game_frame_ran || g_host.suspended != 0) return;
  g_host.suspended = 1;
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
  if (edittext_is_open()) return;
  window_remember_size();
  std::fill(std::begin(g_host.menu_stick_keys), std::end(g_host.menu_stick_keys), 0);
  g_host.ff_mask = 0;
  tweak_fast_forward_set(false);
  menu_open();
}

void pad_button_event(int button, bool down, bool fixed_pad) {
  if (!fixed_pad && down && menu_capture_pad_button(button)) return;
  const int action = fixed_pad ? input_default_action_for_button(button) : input_action_for_button(button);
  if (action == 13) {
    tweak_run_hold_set(2, down);
  } else if (action == 12) {
    if (down && menu_is_open()) return;
    const uint32_t was = g_host.ff_mask;
    g_host.ff_mask = down ? (was | 2u) : (was & ~2u);
    if ((was == 0) != (g_host.ff_mask == 0)) tweak_fast_forward_key(g_host.ff_mask != 0);
  } else if (action == 11) {
    if (down) menu_toggle();
  } else if (action >= 0) {
    if (menu_is_open())
      menu_pad_button(action, down, host_now_ms());
    else
      input_pad_button_set(1, action, down ? 1 : 0);
  }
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
  ctrlui_pad_type_set(pad != nullptr ? pad_type_for(SDL_GameControllerGetType(pad)) : 0);
}

void menu_stick_key(int key, int pressed, void*) { menu_pad_button(key, pressed != 0, host_now_ms()); }

int window_safe_area_bottom(int) { return 0; }

bool screenshot_path_make(int l, char* out, size_t size) {
  const char* dir = datadir_path();
  int n;
  if (dir != nullptr && dir[0] != '\0') {
    char folder[kScreenshotPathSize];
    n = std::snprintf(folder, sizeof folder, "%s/screenshots", dir);
    if (n < 0 || static_cast<size_t>(n) >= sizeof folder) return false;
    struct stat st;
    if (stat(folder, &st) != 0) mkdir(folder, 0777);
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    n = std::snprintf(out, size, "%s/%s-%04d%02d%02d-%02d%02d%02d-%05d.png", folder, "trx", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, l);
  } else {
    n = std::snprintf(out, size, "%s-shot-%05d.png", "trx", l);
  }
  return n >= 0 && static_cast<size_t>(n) < size;
}

void gamepads_open_present() {
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i)
    if (SDL_IsGameController(i)) open_pad(i, " (present at start)");
}

void test_hook_note_stall() {
  if (g_host.stall_noted) return;
  g_host.stall_noted = true;
  log_test_hook_ignored("TRX_STALL");
}

void touch_deliver(int action, float x, float y) {
  if (action != kTouchMove || g_host.log_touch) log_printf("touch(%d, 0, %.0f, %.0f)\n", action, x, y);
  guest_touch(action, 0, x, y);
}

void host_gamepads_close_all() {
  for (SDL_GameController* pad : g_pads) SDL_GameControllerClose(pad);
  g_pads.clear();
}

// ---- Events -------------------------------------------------------------------------------

void host_dispatch_event(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT && e.window.windowID != g_host.window_id) return;
  host_handle_event(e);
}

void host_handle_event(const SDL_Event& e) {
  const uint64_t now = host_now_ms();
  switch (e.type) {
    case SDL_QUIT:
      if (datadir_move_running() != 0)
        SDL_Log("datadir: move in progress: the window stays open until it is done");
      else
        g_host.quit = true;
      break;
    case SDL_WINDOWEVENT:
      window_event(e.window);
      break;
    case SDL_KEYDOWN:
      key_down(e.key);
      break;
    case SDL_KEYUP:
      key_up(e.key);
      break;
    case SDL_TEXTINPUT:
      edittext_type(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      mouse(1, e.motion.x, e.motion.y, 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
      mouse(0, e.button.x, e.button.y, e.button.button);
      break;
    case SDL_MOUSEBUTTONUP:
      mouse(2, e.button.x, e.button.y, e.button.button);
      break;
    case SDL_CONTROLLERAXISMOTION:
      pad_axis(e.caxis);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (g_host.log_pad) log_printf("gamepad: button %d %s\n", e.cbutton.button, down ? "down" : "up");
      if (down) pad_type_update(e.cbutton.which);
      pad_button_event(e.cbutton.button, down, e.cbutton.which == kFixedActionPadId);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      open_pad(e.cdevice.which, "");
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      pad_removed(e.cdevice.which);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const int kind = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
      input_longpress_touch(kind, e.tfinger.fingerId, e.tfinger.x * static_cast<float>(g_host.W),
                            e.tfinger.y * static_cast<float>(g_host.H), host_ui_open(), now);
      break;
    }
    default:
      break;
  }
}

// ---- The loop ---------------------------------------------------------------------------------

bool host_loop_pass() {
  HostLoop& h = g_host;
  if (h.first_pass) {
    h.first_pass = false;
    gamepads_open_present();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) host_dispatch_event(e);
  window_fit_when_released();

  float lx = 0, ly = 0;
  if (input_longpress_poll(host_now_ms(), host_ui_open(), &lx, &ly) != 0) {
    menu_toggle();
    release_held_touch(lx, ly);
  }

  // Pause decision.
  bool menu_frames_off = false, unfocused_paused = false;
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
    h.deadline_ns = host_now_ns();
    h.pressed = false;
  }

  // Frame kind.
  const bool menu = menu_is_open();
  if ((h.suspended != 0 && !menu) || (menu && (menu_frames_off || unfocused_paused))) {
    g_clock.wait_event(kHostPauseWaitMs);
    return !h.quit;
  }
  if (menu)
    menu_frame();
  else
    game_frame();

  if (h.end_frame >= 0 && h.l >= h.end_frame) return false;
  if (!libc_fixed_clock_on()) {
    uint64_t sleep = 0;
    h.deadline_ns = host_pacing(h.deadline_ns, host_now_ns(), &sleep);
    if (sleep > 0) g_clock.sleep_ns(sleep);
  }
  h.l += 1;
  return !h.quit;
}

void host_loop_run() {
  while (g_host.frame_limit < 0 || g_host.l < g_host.frame_limit)
    if (!host_loop_pass()) break;
}

#if TRX_TEST_HOOKS
void host_loop_before_present_set(void (*hook)()) { g_before_present = hook; }
void host_pixel_density_set_for_tests(float density) { g_density_for_tests = density; }

void host_loop_reset_for_tests() {
  host_gamepads_close_all();
  g_host = HostLoop{};
  g_clock = kRealClock;
  g_before_present = nullptr;
  g_density_for_tests = 0.0f;
}
#endif
