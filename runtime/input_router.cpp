/*
 * Takes SDL events one at a time and hands each to the long-press detector, the host UI or the
 * game's input state and touch queue. input_route_event picks the handler by event type; the
 * handlers ask the UI callbacks in InputRoute first and give the game what is left. What must
 * survive between events, such as focus, a held touch or stick positions, lives in the
 * InputRouteState the route points to. Scripted key names become SDL events pushed on the same
 * queue, or direct calls. Flags in InputRoute switch details of the behaviour, so a change has to
 * hold for both values.
 */
#include "runtime/input_router.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
#include "runtime/input_state.h"
#include "runtime/touch_queue.h"

namespace {

// The index is the action number, so the order must match the bindings. Menu, fast forward and run
// have no entry because they are not pad buttons.
constexpr const char* kActionNames[kPadActionCount] = {"up", "down", "left", "right", "a", "b",
                                                       "x",  "l",    "r",    "start", "y"};

// The separate declaration carries the attribute, which lets the compiler check the arguments
// against the format; GCC does not accept it in this place on a definition.
void route_log(const InputRoute& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void route_log(const InputRoute& r, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut, and the line still ends in a null.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  r.log(line);
}

bool ui_open(const InputRoute& r) { return r.ui->menu_open() || r.ui->text_open(); }

// A fast-forward hold of one source (bit 0 keyboard, bit 1 gamepad).
void fast_forward_hold(const InputRoute& r, uint32_t bit, bool down) {
  if (!r.fast_forward_mask) {
    r.ui->fast_forward_key(down);
    return;
  }
  InputRouteState& s = *r.state;
  const uint32_t was = s.ff_mask;
  s.ff_mask = down ? (was | bit) : (was & ~bit);
  // Tells the UI just when the first source presses or the last one lets go. Key down makes the
  // mask 1 and reports true; gamepad down makes 3, key up 2, both silent; gamepad up makes 0 and
  // reports false.
  if ((was == 0) != (s.ff_mask == 0)) r.ui->fast_forward_key(s.ff_mask != 0);
}

// ---- Keys ------------------------------------------------------------------------

void key_down(const InputRoute& r, const SDL_KeyboardEvent& key) {
  // The order of the tests is the priority: quit, window keys, a menu waiting for a key to bind,
  // then the bound actions. A key taken by an earlier step does not reach the later ones.
  InputRouteState& s = *r.state;
  const InputRouteUi& ui = *r.ui;
  const int sc = key.keysym.scancode;
  const bool repeat = key.repeat != 0;
  const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const uint64_t now = r.now_ms();

  // Set when Shift+Esc is to go on as an ordinary Esc; it then skips the window keys and the
  // menu's key capture.
  bool plain = false;
  if (sc == SDL_SCANCODE_ESCAPE && shift && !repeat) {
    if (input_second_press_2s(now, 0) != 0) {
      if (ui.move_running() != 0)
        SDL_Log("datadir: move in progress: Shift+Esc waits until it is done");
      else
        s.quit = true;
      return;
    }
    route_log(r, "Shift+Esc: press again within 2 s to quit\n");
    // Without the flag the first Shift+Esc does nothing more than start the two seconds.
    if (!r.shift_esc_as_esc) return;
    plain = true;
  }
  if (!plain) {
    if (ui.fullscreen_key(sc, alt, repeat)) {
      ui.fullscreen_toggle();
      return;
    }
    // Just the first press takes a screenshot. Repeats are dropped here, or with repeats_go_on
    // travel on to the bindings like other keys.
    if (sc == SDL_SCANCODE_F12 && (!repeat || !r.repeats_go_on)) {
      if (!repeat) r.screenshot();
      return;
    }
    // Comes before the action lookup, so a key pressed to be bound does not also carry out the
    // action it has now.
    if (!repeat && ui.menu_capture_key(sc)) return;
  }

  const int action = input_action_for_key(sc);
  const bool menu = ui.menu_open(), text = ui.text_open();
  const int slot = input_ijkl_slot(sc);
  // Fast forward and run act just in the game itself. With ijkl_first a right-stick key keeps its
  // stick meaning even when it is bound to one of these two.
  const bool tweak = !menu && !text && !(r.ijkl_first && slot >= 0);
  // Tested ahead of the menu and text branches, so the same key that opens the menu also closes
  // it.
  if (action == 11 && (!repeat || !r.repeats_go_on)) {
    if (!repeat) r.menu_toggle();
  } else if (action == 12 && tweak && (!repeat || !r.repeats_go_on)) {
    if (!repeat) fast_forward_hold(r, 1, true);
  } else if (action == 13 && tweak) {
    // 1 is the keyboard as the source of the hold; gamepads pass 2.
    ui.run_hold_set(1, true);
  } else if (menu) {
    const int pad = input_key_action(sc);
    if (pad >= 0 && !repeat) ui.menu_pad_button(pad, true, now);
  } else if (text) {
    // The one text key without a repeat test, so holding it keeps sending the key.
    if (sc == SDL_SCANCODE_BACKSPACE) {
      ui.text_key(1);
    } else if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && !repeat) {
      ui.text_key(2);
    } else if (sc == SDL_SCANCODE_ESCAPE && !repeat) {
      ui.text_key(3);
    } else if ((sc == SDL_SCANCODE_UP || sc == SDL_SCANCODE_DOWN || sc == SDL_SCANCODE_LEFT ||
                sc == SDL_SCANCODE_RIGHT) &&
               !repeat) {
      // Arrow keys still reach the game during text entry, through whatever action they are bound
      // to. Other keys bound to pad actions do not, as they may be typing.
      const int pad = input_key_action(sc);
      if (pad >= 0) input_pad_button_set(0, pad, 1);
    }
  } else if (slot >= 0) {
    input_right_stick_key_set(slot, 1);
  } else {
    const int pad = input_key_action(sc);
    if (pad >= 0 && !repeat) input_pad_button_set(0, pad, 1);
  }
  // The key may have opened or closed a text entry, so this runs after whichever branch was taken.
  ui.text_input_sync();
}

void key_up(const InputRoute& r, const SDL_KeyboardEvent& key) {
  const int sc = key.keysym.scancode;
  // Releases are passed on whatever UI is open, so that a hold begun before the menu came up still
  // ends.
  const int action = input_action_for_key(sc);
  if (action == 12) fast_forward_hold(r, 1, false);
  if (action == 13) r.ui->run_hold_set(1, false);
  // A key can be both a stick key and a pad action, and what the press did depended on the UI at
  // that time, so both are released.
  if (const int slot = input_ijkl_slot(sc); slot >= 0) input_right_stick_key_set(slot, 0);
  if (const int pad = input_key_action(sc); pad >= 0) {
    input_pad_button_set(0, pad, 0);
    r.ui->menu_pad_button(pad, false, r.now_ms());
  }
}

// ---- Mouse and fingers --------------------------------------------------------------

// kind 0 button down, 1 motion, 2 button up.
void mouse(const InputRoute& r, int kind, int ex, int ey, uint8_t button) {
  InputRouteState& s = *r.state;
  const InputRouteUi& ui = *r.ui;
  const float density = r.pixel_density();
  // From window units to drawable pixels: at density 2 an event at 100 becomes 200.
  float x = static_cast<float>(ex) * density, y = static_cast<float>(ey) * density;
  if (r.clamp_to_drawable) {
    // std::clamp needs its lower bound not above the upper one, so a negative size counts as 0.
    x = std::clamp(x, 0.0f, static_cast<float>(std::max(s.W, 0)));
    y = std::clamp(y, 0.0f, static_cast<float>(std::max(s.H, 0)));
  }
  const bool left = button == SDL_BUTTON_LEFT;

  // The detector goes first and sees presses, moves and releases of every button. An event it
  // swallows changes nothing below, not even the focus.
  if (input_longpress_mouse(kind, x, y, s.W, s.H, ui_open(r), r.now_ms()) != 0) return;
  if (kind == 0 && !s.focused) {
    s.focused = true;  // the click that focuses the window stays out of the game
    return;
  }
  if (ui.menu_open()) {
    // The menu follows the pointer on every event but takes a click on the release of the left
    // button.
    ui.menu_mouse(x, y, kind == 2 && left);
    // Ends a touch that began in the game before the menu opened; with no touch held it does
    // nothing.
    input_route_release_touch(r, x, y);
    return;
  }
  if (ui.text_open()) {
    // A click counts when both its halves fall in the text entry. The release of a press made
    // before the entry opened is ignored.
    if (kind == 0 && left) {
      s.pressed_in_text = true;
    } else if (kind == 2 && left && s.pressed_in_text) {
      ui.text_mouse(x, y);
      s.pressed_in_text = false;
    }
    ui.text_input_sync();
    input_route_release_touch(r, x, y);
    return;
  }
  if (kind == 0 && left) {
    r.touch_press();
    input_touch_queue_push(kTouchPress, x, y);
    // Moves and the release are queued only while this is set, so the game does not get a release
    // whose press went to the menu or the text entry.
    s.pressed = true;
  } else if (kind == 2 && left && s.pressed) {
    input_touch_queue_push(kTouchRelease, x, y);
    s.pressed = false;
  } else if (kind == 1 && s.pressed) {
    input_touch_queue_push(kTouchMove, x, y);
  }
}

// ---- Gamepads -----------------------------------------------------------------------

void pad_used(const InputRoute& r, SDL_JoystickID id) {
  // This callback is optional, so it is tested before the call.
  if (r.pad_used != nullptr) r.pad_used(id);
}

void menu_stick_key(int key, int pressed, void* user) {
  const InputRoute& r = *static_cast<const InputRoute*>(user);
  r.ui->menu_pad_button(key, pressed != 0, r.now_ms());
}

void pad_axis(const InputRoute& r, const SDL_ControllerAxisEvent& e) {
  InputRouteState& s = *r.state;
  // The axis runs from -32768 to 32767, so the lowest value would come out just below -1 without
  // the limit.
  const float v = std::max(static_cast<float>(e.value) / 32767.0f, -1.0f);
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_RIGHTX:
    case SDL_CONTROLLER_AXIS_RIGHTY:
      // Each event carries one axis, so the other is remembered here. The value is stored with the
      // menu open too, but is not passed to the game then.
      s.right_stick[e.axis == SDL_CONTROLLER_AXIS_RIGHTY ? 1 : 0] = v;
      if (!r.ui->menu_open()) input_right_stick_set(s.right_stick[0], s.right_stick[1]);
      break;
    case SDL_CONTROLLER_AXIS_LEFTX:
    case SDL_CONTROLLER_AXIS_LEFTY:
      input_pad_stick_axis(e.which, e.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : 0, v, &s.left_stick[0], &s.left_stick[1]);
      if (s.log_pad) route_log(r, "gamepad: stick (%.2f, %.2f)\n", s.left_stick[0], s.left_stick[1]);
      if (r.ui->menu_open()) {
        // The callback's user pointer is not const, hence the cast; menu_stick_key makes it const
        // again and changes nothing through it.
        input_stick_menu_keys(s.left_stick[0], s.left_stick[1], s.menu_stick_keys, menu_stick_key,
                              const_cast<InputRoute*>(&r));
      } else {
        pad_used(r, e.which);
        input_stick_dpad_set(s.left_stick[0], s.left_stick[1]);
      }
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      const bool right = e.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      const int t = input_pad_trigger(e.which, right ? 1 : 0, e.value);
      // A negative result means there is no change to pass on; otherwise 0 is up and the rest
      // down. The trigger then continues as button 100 or 101 on the same path as a real button.
      if (t < 0) break;
      if (s.log_pad) route_log(r, "gamepad: %s trigger %s\n", right ? "right" : "left", t != 0 ? "down" : "up");
      if (t != 0) pad_used(r, e.which);
      input_route_pad_button(r, right ? kInputButtonRightTrigger : kInputButtonLeftTrigger, t != 0,
                             e.which == kInputFixedActionPadId);
      break;
    }
    default:
      break;
  }
}

// Opens the gamepad of a device index unless it is open or not allowed; the
// log line ends with `suffix`.
void open_pad(const InputRoute& r, int device_index, const char* suffix) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  // The scan at start and a device-added event can name the same gamepad; the second one stops
  // here, so it is not opened and listed twice.
  if (id >= 0 && SDL_GameControllerFromInstanceID(id) != nullptr) return;
  if (input_gamepad_allowed(device_index) == 0) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (pad == nullptr) {
    route_log(r, "gamepad: %s %s%s\n", "cannot open", SDL_GetError(), suffix);
    return;
  }
  r.state->pads.push_back(pad);
  const char* name = SDL_GameControllerName(pad);
  route_log(r, "gamepad: %s %s%s\n", "opened", name != nullptr ? name : "", suffix);
}

void pad_removed(const InputRoute& r, SDL_JoystickID id) {
  InputRouteState& s = *r.state;
  if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id)) {
    // Taken off the list before closing, so input_route_close_pads cannot close it a second time.
    s.pads.erase(std::remove(s.pads.begin(), s.pads.end(), pad), s.pads.end());
    SDL_GameControllerClose(pad);
  }
  r.pad_removed();
  const int released = input_pad_removed(id);
  const bool fixed = id == kInputFixedActionPadId;
  // No more axis events come from this gamepad, so a trigger that was held gets its release here.
  // Bit 0 is the left one, bit 1 the right.
  if ((released & 1) != 0) input_route_pad_button(r, kInputButtonLeftTrigger, false, fixed);
  if ((released & 2) != 0) input_route_pad_button(r, kInputButtonRightTrigger, false, fixed);
  // There is one stick position for all gamepads, so it goes to the centre, or the game would keep
  // walking in the last direction.
  s.left_stick[0] = s.left_stick[1] = 0.0f;
  input_stick_dpad_set(0.0f, 0.0f);
  route_log(r, "gamepad: removed\n");
}

// ---- Window ------------------------------------------------------------------------------

void window_event(const InputRoute& r, const SDL_WindowEvent& e) {
  InputRouteState& s = *r.state;
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int w = e.data1, h = e.data2;
      // The event gives the size in window units, which on a high-density display is less than the
      // pixel size. The event's numbers serve when there is no window.
      if (s.window != nullptr) SDL_GetWindowSizeInPixels(s.window, &w, &h);
      s.W = w;
      s.H = h;
      r.size_changed(w, h);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      s.minimized = true;
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      s.minimized = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      s.focused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      s.focused = false;
      if (r.focus_lost != nullptr) r.focus_lost();
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      r.ui->window_fit("display");
      break;
    default:
      break;
  }
}

// ---- Scripted keys --------------------------------------------------------------------------

// A whole "<prefix><number>" with the number in [low, high].
bool number_after(const char* name, const char* prefix, long long low, long long high, long long* out) {
  const size_t n = std::strlen(prefix);
  // A prefix with nothing after it is refused here, as strtoll would give 0 for an empty text.
  if (std::strncmp(name, prefix, n) != 0 || name[n] == '\0') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would be
  // mistaken for one of this call.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(name + n, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// Two whole numbers around a separator after a prefix.
bool two_numbers_after(const char* name, const char* prefix, char separator, int* a, int* b) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0) return false;
  char format[16];
  // For 'x' this makes "%dx%d%n". %n stores how many characters were read and is not counted in
  // sscanf's result, so 2 means both numbers are there. "size-640x480" gives 7, and the name must
  // end at 5 + 7.
  std::snprintf(format, sizeof format, "%%d%c%%d%%n", separator);
  int used = -1;
  return std::sscanf(name + n, format, a, b, &used) == 2 && name[n + static_cast<size_t>(used)] == '\0';
}

void push_key(const InputRoute& r, int scancode, bool down, bool shift) {
  // The event joins SDL's queue and is handled when the loop gets to it, after this call has
  // returned, on the same path as a real key.
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = r.state->window_id;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
  SDL_PushEvent(&e);
}

void push_pad(const InputRoute& r, int n, bool down) {
  SDL_Event e{};
  // Numbers below 100 are buttons. With triggers on, 100 moves the left trigger's axis and
  // anything higher the right one, from 0 to full travel.
  if (!r.script_pad_triggers || n < 100) {
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = r.script_pad_id;
    e.cbutton.button = static_cast<Uint8>(n);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  } else {
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = r.script_pad_id;
    e.caxis.axis = n == 100 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    e.caxis.value = down ? 32767 : 0;
  }
  SDL_PushEvent(&e);
}

// A press moves the mouse to the point and presses the left button there; a
// release lets it go. The point is in drawable pixels, the events in window
// units.
void push_click(const InputRoute& r, int x, int y, bool down) {
  const float density = r.pixel_density();
  int wx, wy;
  // The two ways differ on fractions: 101 at density 2 is 50.5, which rounds to 51 and is cut to
  // 50.
  if (r.click_rounds) {
    wx = static_cast<int>(std::lround(static_cast<double>(x) / density));
    wy = static_cast<int>(std::lround(static_cast<double>(y) / density));
  } else {
    wx = static_cast<int>(static_cast<float>(x) / density);
    wy = static_cast<int>(static_cast<float>(y) / density);
  }
  const uint32_t window_id = r.state->window_id;
  SDL_Event e{};
  if (down || r.click_release_moves) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.x = wx;
    e.motion.y = wy;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so motion fields left in place would be read as button fields.
    e = SDL_Event{};
  }
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window_id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = wx;
  e.button.y = wy;
  SDL_PushEvent(&e);
}

}  // namespace

void input_route_event(const InputRoute& r, const SDL_Event& e) {
  InputRouteState& s = *r.state;
  switch (e.type) {
    case SDL_QUIT:
      // Quitting is refused while a move of the data folder runs; closing has to be asked for
      // again afterwards.
      if (r.ui->move_running() != 0)
        SDL_Log("datadir: move in progress: the window stays open until it is done");
      else
        s.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID == s.window_id) window_event(r, e.window);
      break;
    case SDL_KEYDOWN:
      key_down(r, e.key);
      break;
    case SDL_KEYUP:
      key_up(r, e.key);
      break;
    case SDL_TEXTINPUT:
      r.ui->text_type(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      // A motion has no button; 0 is not the left one, so no click branch can take it.
      mouse(r, 1, e.motion.x, e.motion.y, 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
      mouse(r, 0, e.button.x, e.button.y, e.button.button);
      break;
    case SDL_MOUSEBUTTONUP:
      mouse(r, 2, e.button.x, e.button.y, e.button.button);
      break;
    case SDL_CONTROLLERAXISMOTION:
      pad_axis(r, e.caxis);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (s.log_pad) route_log(r, "gamepad: button %d %s\n", e.cbutton.button, down ? "down" : "up");
      if (down) pad_used(r, e.cbutton.which);
      input_route_pad_button(r, e.cbutton.button, down, e.cbutton.which == kInputFixedActionPadId);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device which is a device index, for a removed one an instance id, so the two
      // handlers take different types.
      open_pad(r, e.cdevice.which, "");
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      pad_removed(r, e.cdevice.which);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const int kind = e.type == SDL_FINGERDOWN ? 0 : e.type == SDL_FINGERMOTION ? 1 : 2;
      // Finger positions come as fractions of the window: 0.5 in a drawable 1600 wide is 800.
      // Fingers feed just the long press here; the touch queue is filled from mouse events.
      input_longpress_touch(kind, e.tfinger.fingerId, e.tfinger.x * static_cast<float>(s.W),
                            e.tfinger.y * static_cast<float>(s.H), ui_open(r), r.now_ms());
      break;
    }
    default:
      break;
  }
}

void input_route_pad_button(const InputRoute& r, int button, bool down, bool fixed_pad) {
  const InputRouteUi& ui = *r.ui;
  // The fixed gamepad cannot be captured for a binding and uses the default table, so rebinding
  // does not change what its buttons do.
  if (!fixed_pad && down && ui.menu_capture_pad_button(button)) return;
  const int action = fixed_pad ? input_default_action_for_button(button) : input_action_for_button(button);
  if (action == 13) {
    ui.run_hold_set(2, down);
  } else if (action == 12) {
    // Just the press is refused with the menu open. The release goes through, so a hold begun
    // before the menu opened can end.
    if (down && ui.menu_open()) return;
    fast_forward_hold(r, 2, down);
  } else if (action == 11) {
    if (down) r.menu_toggle();
  } else if (action >= 0) {
    if (ui.menu_open())
      ui.menu_pad_button(action, down, r.now_ms());
    else
      input_pad_button_set(1, action, down ? 1 : 0);
  }
}

void input_route_release_touch(const InputRoute& r, float x, float y) {
  // Makes the call harmless when no touch is held, so the menu and text branches can make it on
  // every mouse event.
  if (!r.state->pressed) return;
  input_touch_queue_push(kTouchRelease, x, y);
  r.state->pressed = false;
}

void input_route_open_present_pads(const InputRoute& r) {
  // A negative count, SDL's error result, leaves the loop without a pass.
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i)
    if (SDL_IsGameController(i)) open_pad(r, i, " (present at start)");
}

void input_route_close_pads(InputRouteState& s) {
  for (SDL_GameController* pad : s.pads) SDL_GameControllerClose(pad);
  s.pads.clear();
}

bool input_route_script_key(const InputRoute& r, const char* name, int down) {
  // Three cases in one number: below 0 asks whether the name is known and does nothing, 0 is a
  // release, above 0 a press.
  const bool ask = down<0, press = down> 0;
  if (std::strcmp(name, "f12") == 0) {
    if (press) push_key(r, SDL_SCANCODE_F12, true, false);
    return true;
  }
  if (std::strcmp(name, "f11") == 0) {
    if (press) r.ui->fullscreen_toggle();
    return true;
  }
  if (std::strcmp(name, "f1") == 0) {
    if (press) r.menu_toggle();
    return true;
  }
  // Action names such as "a" are handled here just while the menu is open; otherwise they fall
  // through to false and are left to the caller.
  if (!ask && r.ui->menu_open()) {
    const int action = input_script_action(name);
    if (action >= 0) {
      r.ui->menu_pad_button(action, press, r.now_ms());
      return true;
    }
  }
  long long n = 0;
  const bool shifted = r.script_shift_keys && number_after(name, "scs-", 0, SDL_NUM_SCANCODES - 1, &n);
  if (shifted || number_after(name, "sc-", 0, SDL_NUM_SCANCODES - 1, &n)) {
    if (!ask) push_key(r, static_cast<int>(n), press, shifted);
    return true;
  }
  // Without trigger support the number goes into the 8-bit button field, hence the limit of 255.
  if (number_after(name, "pad-", 0, r.script_pad_triggers ? INT32_MAX : 255, &n)) {
    if (!ask) push_pad(r, static_cast<int>(n), press);
    return true;
  }
  int a = 0, b = 0;
  if (two_numbers_after(name, "size-", 'x', &a, &b) && a >= 1 && b >= 1) {
    if (press && r.state->window != nullptr) SDL_SetWindowSize(r.state->window, a, b);
    return true;
  }
  if (two_numbers_after(name, "click-", '-', &a, &b)) {
    if (!ask) push_click(r, a, b, press);
    return true;
  }
  return false;
}

bool input_screenshot_path(const char* data_folder, const char* program, int frame, char* out, size_t size) {
  int n;
  if (data_folder != nullptr && data_folder[0] != '\0') {
    char folder[1400];
    n = std::snprintf(folder, sizeof folder, "%s/screenshots", data_folder);
    // A cut path would name some other folder, so it stops before mkdir.
    if (n < 0 || static_cast<size_t>(n) >= sizeof folder) return false;
    // The result is not looked at: from the second screenshot on the folder exists and the call
    // fails with no harm done. It creates this last level only, not the data folder.
    mkdir(folder, 0777);
    const time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    n = std::snprintf(out, size, "%s/%s-%04d%02d%02d-%02d%02d%02d-%05d.png", folder, program, tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frame);
  } else {
    n = std::snprintf(out, size, "%s-shot-%05d.png", program, frame);
  }
  // snprintf returns the length it wanted to write. A result equal to size means the last
  // character was lost to the ending null, so that counts as failure too.
  return n >= 0 && static_cast<size_t>(n) < size;
}

int input_script_action(const char* name) {
  if (name == nullptr) return -1;
  // A second name for "a", which the loop below would also find as 4.
  if (std::strcmp(name, "confirm") == 0) return 4;
  for (int i = 0; i < kPadActionCount; ++i)
    if (std::strcmp(name, kActionNames[i]) == 0) return i;
  return -1;
}

const char* input_script_action_name(int action) {
  return action >= 0 && action < kPadActionCount ? kActionNames[action] : "";
}

int input_key_action(int scancode) {
  const int action = input_action_for_key(scancode);
  // Actions 11 to 13 are menu, fast forward and run, which key_down and key_up handle themselves;
  // they must not reach the game as pad buttons.
  return action >= 0 && action <= 10 ? action : -1;
}

int input_ijkl_slot(int scancode) {
  // The cases are SDL scancodes, so they mean key positions, not letters. The slots run up, down,
  // left, right, which is why J gives 2 and K gives 1.
  switch (scancode) {
    case 12:
      return 0;  // I: up
    case 13:
      return 2;  // J: left
    case 14:
      return 1;  // K: down
    case 15:
      return 3;  // L: right
    default:
      return -1;
  }
}

int input_gamepad_allowed(int device_index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  // SDL gives -1 for an index that names no device, for instance one unplugged in the meantime.
  if (id < 0) return 0;
  return input_gamepad_allowed_pad(id, SDL_JoystickIsVirtual(device_index) == SDL_TRUE,
                                   SDL_GameControllerNameForIndex(device_index));
}
