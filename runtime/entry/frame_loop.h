// The frame loop: the main thread's life after start-up. Each pass drains
// SDL's events (window, keys, mouse, fingers, gamepads) and turns them into
// touches, pad actions, menu input and window changes; decides whether the
// game runs, waits behind the settings menu, or is suspended; runs one host
// frame (the game's frame, the host overlays and the renderer) or a menu
// frame; and paces the frames at 60 per second. Main thread only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "runtime/input_router.h"

constexpr uint64_t kHostFrameNs = 16666667;
// A frame later than this against its deadline restarts the schedule.
constexpr uint64_t kHostLateLimitNs = 100000000;
// The wait of a pass without a frame (minimized, or unfocused and paused).
constexpr int kHostPauseWaitMs = 100;
// The joystick id that marks the pad with fixed default actions.
constexpr SDL_JoystickID kFixedActionPadId = kInputFixedActionPadId;
// The joystick id the scripted gamepad buttons and triggers ("pad-N") carry:
// no pad SDL opens has it, and they go through the player's bindings.
constexpr SDL_JoystickID kScriptPadEventId = 0x7ffff00e;
constexpr size_t kScreenshotPathSize = 1400;

// The start-up state handed to the loop and the loop's own state (the
// router's part included).
struct HostLoop : InputRouteState {
  int frame_limit = -1;  // -1: no limit
  bool run_unfocused = false;
  int end_frame = -1;      // the script's end: the loop leaves after this loop frame (-1 none)
  double slow_ms = 0;      // TRX_SLOW; 0 off
  bool log_touch = false;  // TRX_LOG_TOUCH

  int32_t l = 0;  // loop frames drawn, menu frames included
  uint64_t deadline_ns = 0;
  int suspended = 0;
  bool game_frame_ran = false;
  int safe_area_bottom = 0;
  bool first_pass = true;
  bool stall_noted = false;
};
extern HostLoop g_host;

// The clock, the sleep and the event wait of the loop (tests inject theirs).
struct HostClock {
  uint64_t (*now_ns)();
  void (*sleep_ns)(uint64_t ns);
  void (*wait_event)(int timeout_ms);
};
// Null puts back the monotonic clock, clock_nanosleep and SDL_WaitEventTimeout.
void host_clock_set(const HostClock* clock);
uint64_t host_now_ns();
uint64_t host_now_ms();

// Runs the loop until the frame limit, the script's end or the quit flag.
void host_loop_run();
// One pass of the loop; false when the loop is to end.
bool host_loop_pass();
// The deadline after a frame that ended at `now`: the next slot, and the
// time to sleep until it (0 when late); a frame up to 100 ms late keeps the
// schedule, a later one restarts it from now.
uint64_t host_pacing(uint64_t deadline, uint64_t now, uint64_t* sleep_ns);

// An event as the loop drains it, through the router: window events of
// another window are dropped, the rest handled.
void host_dispatch_event(const SDL_Event& event);
// The 1.2.0 loop's way through the input router.
const InputRoute& host_input_route();

// Pause and resume of the game (also handed to the renderer).
void game_suspend();
void game_resume();
// The settings menu's open/close action.
void menu_toggle();
// A gamepad button, or a trigger as button 100 (left) or 101 (right);
// fixed_pad: the event came from the pad with fixed default actions.
void pad_button_event(int button, bool down, bool fixed_pad);
// The controller look's pad type of an SDL gamepad type: 1 PlayStation,
// 2 Nintendo, 0 any other.
int pad_type_for(SDL_GameControllerType type);
void pad_type_update(SDL_JoystickID id);
// The bottom inset of the window's safe area in drawable pixels: SDL2 has
// no safe area, so 0.
int window_safe_area_bottom(int H);
// The F12 file name of loop frame l; false (and the buffer not to be used)
// when the name does not fit kScreenshotPathSize bytes.
bool screenshot_path_make(int l, char* out, size_t size);
void gamepads_open_present();
void test_hook_note_stall();
// The window's pixel density: drawable pixels per window unit (1 without a window).
float host_pixel_density();
// The touch queue's delivery to the game.
void touch_deliver(int action, float x, float y);
// Closes every gamepad the loop opened.
void host_gamepads_close_all();

#if TRX_TEST_HOOKS
// Called right before every gpu_end_frame of the loop (null: none).
void host_loop_before_present_set(void (*hook)());
// A pixel density in place of the window's (0: the window's again).
void host_pixel_density_set_for_tests(float density);
// Back to the program-start state (clock, pads and hook included).
void host_loop_reset_for_tests();
#endif
