// The host's scripted key names and the virtual gamepad. What the handler
// queues goes through SDL's event queue and the frame loop like real input.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/menu.h"
#include "host/window.h"
#include "runtime/entry/frame_loop.h"
#include "runtime/entry/script_run.h"
#include "runtime/guest.h"
#include "runtime/log.h"

namespace {

// The joystick id the scripted gamepad buttons and triggers ("pad-N") carry:
// no pad SDL opens has it, and they go through the player's bindings.
constexpr SDL_JoystickID kScriptPadEventId = 0x7ffff00e;

SDL_Joystick* g_pad = nullptr;
int g_desc_version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;

struct PadName {
  const char* name;
  int button;  // -1 for an axis
  int axis;
  float direction;
};
constexpr PadName kPadNames[] = {
    {"pad-up", SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0},
    {"pad-down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 0},
    {"pad-left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 0},
    {"pad-right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0},
    {"pad-a", SDL_CONTROLLER_BUTTON_A, 0, 0},
    {"pad-b", SDL_CONTROLLER_BUTTON_B, 0, 0},
    {"pad-x", SDL_CONTROLLER_BUTTON_X, 0, 0},
    {"pad-y", SDL_CONTROLLER_BUTTON_Y, 0, 0},
    {"pad-l1", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 0},
    {"pad-r1", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, 0},
    {"pad-start", SDL_CONTROLLER_BUTTON_START, 0, 0},
    {"pad-back", SDL_CONTROLLER_BUTTON_BACK, 0, 0},
    {"stick-up", -1, SDL_CONTROLLER_AXIS_LEFTY, -1.0f},
    {"stick-down", -1, SDL_CONTROLLER_AXIS_LEFTY, 1.0f},
    {"stick-left", -1, SDL_CONTROLLER_AXIS_LEFTX, -1.0f},
    {"stick-right", -1, SDL_CONTROLLER_AXIS_LEFTX, 1.0f},
    {"stick-up-slight", -1, SDL_CONTROLLER_AXIS_LEFTY, -0.3f},
    {"stick-down-slight", -1, SDL_CONTROLLER_AXIS_LEFTY, 0.3f},
    {"stick-left-slight", -1, SDL_CONTROLLER_AXIS_LEFTX, -0.3f},
    {"stick-right-slight", -1, SDL_CONTROLLER_AXIS_LEFTX, 0.3f},
};

// One whole number after a prefix, nothing after it.
bool number_after(const char* name, const char* prefix, int* out) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0) return false;
  int used = -1;
  return std::sscanf(name + n, "%d%n", out, &used) == 1 && name[n + static_cast<size_t>(used)] == '\0';
}

// Two whole numbers around a separator after a prefix.
bool two_numbers_after(const char* name, const char* prefix, char separator, int* a, int* b) {
  const size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0) return false;
  char format[16];
  std::snprintf(format, sizeof format, "%%d%c%%d%%n", separator);
  int used = -1;
  return std::sscanf(name + n, format, a, b, &used) == 2 && name[n + static_cast<size_t>(used)] == '\0';
}

void push_key(int scancode, bool down, bool shift) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = g_host.window_id;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
  SDL_PushEvent(&e);
}

void push_pad(int n, bool down) {
  SDL_Event e{};
  if (n < 100) {
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = kScriptPadEventId;
    e.cbutton.button = static_cast<Uint8>(n);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  } else {
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = kScriptPadEventId;
    e.caxis.axis = n == 100 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    e.caxis.value = down ? 32767 : 0;
  }
  SDL_PushEvent(&e);
}

// A press moves the mouse to the point and presses the left button there; a
// release lets it go. The point is in drawable pixels, the events in window
// units.
void push_click(int x, int y, bool down) {
  const float density = host_pixel_density();
  const int wx = static_cast<int>(std::lround(static_cast<double>(x) / density));
  const int wy = static_cast<int>(std::lround(static_cast<double>(y) / density));
  SDL_Event e{};
  if (down) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = g_host.window_id;
    e.motion.x = wx;
    e.motion.y = wy;
    SDL_PushEvent(&e);
    e = SDL_Event{};
  }
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = g_host.window_id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = wx;
  e.button.y = wy;
  SDL_PushEvent(&e);
}

}  // namespace

bool script_key_host(const char* name, int down) {
  const bool ask = down<0, press = down> 0;
  if (std::strcmp(name, "f12") == 0) {
    if (press) push_key(SDL_SCANCODE_F12, true, false);
    return true;
  }
  if (std::strcmp(name, "f11") == 0) {
    if (press) window_toggle_fullscreen();
    return true;
  }
  if (std::strcmp(name, "f1") == 0) {
    if (press) menu_toggle();
    return true;
  }
  if (!ask && menu_is_open()) {
    const int action = script_action_index(name);
    if (action >= 0) {
      menu_pad_button(action, press, host_now_ms());
      return true;
    }
  }
  int a = 0, b = 0;
  const bool shifted = number_after(name, "scs-", &a);
  if (shifted || number_after(name, "sc-", &a)) {
    if (a < 0 || a >= SDL_NUM_SCANCODES) return false;
    if (!ask) push_key(a, press, shifted);
    return true;
  }
  if (number_after(name, "pad-", &a)) {
    if (a < 0) return false;
    if (!ask) push_pad(a, press);
    return true;
  }
  if (two_numbers_after(name, "size-", 'x', &a, &b)) {
    if (a < 1 || b < 1) return false;
    if (press && g_host.window != nullptr) SDL_SetWindowSize(g_host.window, a, b);
    return true;
  }
  if (two_numbers_after(name, "click-", '-', &a, &b)) {
    if (!ask) push_click(a, b, press);
    return true;
  }
  return script_virtual_pad_key(name, down);
}

void virtual_pad_attach() {
  SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = static_cast<Uint16>(g_desc_version);
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 6;
  desc.nbuttons = 26;
  desc.name = "TRX virtual pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    log_printf("virtual pad: %s\n", SDL_GetError());
    return;
  }
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  if (pad == nullptr) {
    log_printf("virtual pad: %s\n", SDL_GetError());
    SDL_JoystickDetachVirtual(index);
    return;
  }
  g_pad = pad;
  log_printf("virtual pad attached (joystick %u, gamepad %d)\n", static_cast<unsigned>(SDL_JoystickInstanceID(pad)),
             SDL_IsGameController(index) == SDL_TRUE ? 1 : 0);
}

#if TRX_TEST_HOOKS
void virtual_pad_desc_version_set_for_tests(int version) {
  g_desc_version = version != 0 ? version : SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
}
#endif

void virtual_pad_detach() {
  if (g_pad == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(g_pad);
  SDL_JoystickClose(g_pad);
  g_pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

bool script_virtual_pad_key(const char* name, int down) {
  const PadName* found = nullptr;
  for (const PadName& p : kPadNames)
    if (std::strcmp(name, p.name) == 0) found = &p;
  if (found == nullptr) return false;
  if (down < 0) return true;
  if (g_pad == nullptr) guest_fatal("script key %s needs TRX_VIRTUAL_PAD=1", name);
  if (found->button >= 0) {
    SDL_JoystickSetVirtualButton(g_pad, found->button, down != 0 ? 1 : 0);
  } else {
    // The axis at direction x 32766, truncated.
    const Sint16 value = down != 0 ? static_cast<Sint16>(found->direction * 32766.0f) : 0;
    SDL_JoystickSetVirtualAxis(g_pad, found->axis, value);
  }
  return true;
}
