/*
 * Attaches a virtual SDL joystick and checks that the virtual-only setting admits it, while
 * indexes without a device are refused with nothing logged.
 */
#include "runtime/entry/input_gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "runtime/input_state.h"

namespace {

TEST(InputGamepad, VirtualPadsAreToldApartThroughSdl) {
  input_state_reset_for_tests();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  input_set_virtual_pads_only(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_gamepad_allowed(index), 1);
  // Five past the device count is out of range however many real pads are connected.
  EXPECT_EQ(input_gamepad_allowed(SDL_NumJoysticks() + 5), 0);  // no such device
  EXPECT_EQ(input_gamepad_allowed(-1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  input_state_reset_for_tests();
}

}  // namespace
