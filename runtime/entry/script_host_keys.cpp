// The host's scripted key names and the virtual gamepad. What the handler
// queues goes through SDL's event queue and the frame loop like real input.
#include <SDL.h>

#include <cstring>

#include "runtime/entry/frame_loop.h"
#include "runtime/entry/script_run.h"
#include "runtime/guest.h"
#include "runtime/input_router.h"
#include "runtime/log.h"

namespace {

// Non-null only after the device was both attached and opened, so the other functions use it as
// the test for a usable pad.
SDL_Joystick* g_pad = nullptr;
int g_desc_version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;

// A row is either a button or an axis: with button at 0 or above the last two fields are ignored.
struct PadName {
  const char* name;
  int button;  // -1 for an axis
  int axis;
  // Signed share of full deflection. SDL's Y axis grows downwards, so the up names are negative.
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

}  // namespace

// The pad is asked only when the input route declines the name. A down of -1 reaches both
// unchanged as a mere query.
bool script_key_host(const char* name, int down) {
  return input_route_script_key(host_input_route(), name, down) || script_virtual_pad_key(name, down);
}

void virtual_pad_attach() {
  // Without this hint SDL drops joystick presses while the window has no focus, and a scripted run
  // in the background would lose them.
  SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = static_cast<Uint16>(g_desc_version);
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // The table's controller numbers are used directly as raw axis and button numbers, so both
  // counts must stay above the largest one used there.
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
    // g_pad is still null here, so virtual_pad_detach would never remove this device.
    SDL_JoystickDetachVirtual(index);
    return;
  }
  g_pad = pad;
  log_printf("virtual pad attached (joystick %u, gamepad %d)\n", static_cast<unsigned>(SDL_JoystickInstanceID(pad)),
             SDL_IsGameController(index) == SDL_TRUE ? 1 : 0);
}

#if TRX_TEST_HOOKS
// Takes effect at the next attach; 0 restores the header's version.
void virtual_pad_desc_version_set_for_tests(int version) {
  g_desc_version = version != 0 ? version : SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
}
#endif

void virtual_pad_detach() {
  if (g_pad == nullptr) return;
  // The id must be read before the close, which ends the pointer's use. Device indices shift as
  // devices come and go, so the loop finds the current index by this id.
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
  // A negative down only asks whether the name exists, and is answered before the pad check so
  // that it works with no pad attached.
  if (down < 0) return true;
  if (g_pad == nullptr) guest_fatal("script key %s needs TRX_VIRTUAL_PAD=1", name);
  if (found->button >= 0) {
    SDL_JoystickSetVirtualButton(g_pad, found->button, down != 0 ? 1 : 0);
  } else {
    // The axis at direction x 32766, truncated.
    const Sint16 value = down != 0 ? static_cast<Sint16>(found->direction * 32766.0f) : 0;
    // For stick-up-slight, -0.3 x 32766 = -9829.8 gives -9829. Opposite names share one axis, so
    // the last write wins and a release centres it.
    SDL_JoystickSetVirtualAxis(g_pad, found->axis, value);
  }
  return true;
}
