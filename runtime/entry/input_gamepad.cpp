/*
 * Turns an SDL device index into the facts the pad check needs, refusing an index without an
 * instance id.
 */
#include "runtime/entry/input_gamepad.h"

#include <SDL.h>

#include "runtime/input_state.h"

int input_gamepad_allowed(int device_index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0) return 0;
  return input_gamepad_allowed_pad(id, SDL_JoystickIsVirtual(device_index) == SDL_TRUE,
                                   SDL_GameControllerNameForIndex(device_index));
}
