// The key helpers the frame loop uses beside the settings menu.
#include "host/menu.h"
#include "runtime/input_bindings.h"

int input_key_action(int scancode) {
  const int action = input_action_for_key(scancode);
  return action >= 0 && action <= 10 ? action : -1;
}

int input_ijkl_slot(int scancode) {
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
