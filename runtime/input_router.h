// The input router both engines' loops call: SDL's events (quit, window,
// keys, text, mouse, fingers, gamepads) become touches, pad actions, menu and
// text entry input and window changes, and the host's scripted key names
// become SDL events or direct actions. The host screens above the input state
// are reached through InputRouteUi (one table, host/input_route_ui.h); each
// engine's differences are the InputRoute it passes. Main thread.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The joystick id that marks the pad with fixed default actions.
constexpr SDL_JoystickID kInputFixedActionPadId = 0x7ffff00d;

// What the router reads and writes of a loop's state (the loops' own state
// structs extend it).
struct InputRouteState {
  SDL_Window* window = nullptr;
  uint32_t window_id = 0;
  int W = 0, H = 0;   // drawable size in pixels
  bool quit = false;  // the loop ends (also set by the menu's quit)
  bool minimized = false, focused = true;
  bool pressed = false;          // the left button is down on the game: a touch is active
  bool pressed_in_text = false;  // the left button went down on the text entry
  uint32_t ff_mask = 0;          // fast-forward held: bit 0 keyboard, bit 1 gamepad
  int menu_stick_keys[4] = {};   // the left stick as the menu's direction keys
  float right_stick[2] = {};
  float left_stick[2] = {};
  bool log_pad = false;  // gamepad buttons, sticks and triggers logged
  std::vector<SDL_GameController*> pads;
};

// The host's menu, text entry, window, data-folder move and the rule tweaks'
// fast-forward and run hold.
struct InputRouteUi {
  bool (*menu_open)();
  bool (*text_open)();
  bool (*menu_capture_key)(int scancode);
  bool (*menu_capture_pad_button)(int button);
  void (*menu_pad_button)(int action, bool pressed, uint64_t now_ms);
  void (*menu_mouse)(float x, float y, bool click);
  void (*text_key)(int kind);
  void (*text_mouse)(float x, float y);
  void (*text_type)(const char* utf8);
  void (*text_input_sync)();
  bool (*fullscreen_key)(int scancode, bool alt_held, bool repeat);
  void (*fullscreen_toggle)();
  bool (*window_fit)(const char* reason);
  int (*move_running)();
  void (*fast_forward_key)(int pressed);
  void (*run_hold_set)(int bits, int held);
};

// One engine's way through the router; the flags left out are off, the
// callbacks left out (where null is allowed) do nothing.
struct InputRoute {
  InputRouteState* state = nullptr;
  const InputRouteUi* ui = nullptr;
  uint64_t (*now_ms)() = nullptr;
  float (*pixel_density)() = nullptr;       // drawable pixels per window unit
  void (*log)(const char* line) = nullptr;  // the engine's log
  void (*menu_toggle)() = nullptr;
  void (*screenshot)() = nullptr;                 // F12
  void (*touch_press)() = nullptr;                // a game touch begins
  void (*pad_used)(SDL_JoystickID id) = nullptr;  // a pad's press or stick (null: nothing)
  void (*size_changed)(int w, int h) = nullptr;   // after W and H took the new drawable size
  void (*focus_lost)() = nullptr;                 // null: nothing
  void (*pad_removed)() = nullptr;                // before its triggers are released
  bool clamp_to_drawable = false;                 // mouse positions clamped to 0..W, 0..H
  bool shift_esc_as_esc = false;                  // the first Shift+Esc goes on as a plain Esc
  bool repeats_go_on = false;                     // a repeat of F12 or of the menu key goes on to the key's other uses
  bool ijkl_first = false;                        // I, J, K, L hold the right stick before fast-forward and run
  bool fast_forward_mask = false;                 // keyboard and gamepad fast-forward holds combine (ff_mask)
  bool script_shift_keys = false;                 // "scs-N": the scancode with Shift
  bool script_pad_triggers = false;               // "pad-100" and above: the triggers as axes; else buttons 0..255
  SDL_JoystickID script_pad_id = -1;              // the joystick id of scripted "pad-N" events
  bool click_rounds = false;                      // scripted clicks round to window units (else truncate)
  bool click_release_moves = false;               // a scripted click's release moves the pointer too
};

// One event as the loop drains it (window events of other windows dropped).
void input_route_event(const InputRoute& r, const SDL_Event& e);
// A gamepad button, or a trigger as button 100 (left) or 101 (right);
// fixed_pad: the pad with fixed default actions.
void input_route_pad_button(const InputRoute& r, int button, bool down, bool fixed_pad);
// A held game touch ends at (x, y).
void input_route_release_touch(const InputRoute& r, float x, float y);
// Opens every connected gamepad that is allowed and not yet open.
void input_route_open_present_pads(const InputRoute& r);
// Closes every gamepad the router opened.
void input_route_close_pads(InputRouteState& s);
// The host's scripted key names: "f12", "f11", "f1", a pad action's name while
// the menu is open, "sc-N" (and "scs-N"), "pad-N", "size-WxH", "click-X-Y".
// down 1 press, 0 release, -1 only whether the name is one; true when taken.
bool input_route_script_key(const InputRoute& r, const char* name, int down);

// The F12 file of a frame: "<data>/screenshots/<program>-<date>-<time>-<frame>.png"
// with a data folder (the folder made when missing), else
// "<program>-shot-<frame>.png"; false when the name does not fit.
bool input_screenshot_path(const char* data_folder, const char* program, int frame, char* out, size_t size);

// The pad action of a scripted name (up 0, down 1, left 2, right 3, a or
// confirm 4, b 5, x 6, l 7, r 8, start 9, y 10), -1 when none.
int input_script_action(const char* name);
// The scripted name of a pad action 0..10 ("" for others).
const char* input_script_action_name(int action);
// The pad action 0..10 bound to a key (-1 for none or a higher action).
int input_key_action(int scancode);
// I, J, K, L as the right stick's up, left, down, right slots (0, 2, 1, 3),
// -1 for other keys.
int input_ijkl_slot(int scancode);
// Whether a newly added gamepad may be opened, asked with SDL2's device index
// (input_gamepad_allowed_pad decides); a device index SDL does not know gives 0.
int input_gamepad_allowed(int device_index);
