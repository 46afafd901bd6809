#include "host/runtime_seams.h"

#include <gtest/gtest.h>

#include "enhance/ctrlui_input.h"
#include "enhance/ctrlui_state.h"
#include "runtime/input_seams.h"

namespace {

void modal_takes(int) {}

TEST(RuntimeSeams, StartUpInstallsTheControllerUiForTheInputState) {
  host_runtime_seams_install();
  EXPECT_EQ(input_picture_shift_now(), 0.0f);
  EXPECT_FALSE(input_modal_handler_installed());
  // The input state reads the controller UI's own slot.
  pad_modal_handler = modal_takes;
  EXPECT_TRUE(input_modal_handler_installed());
  pad_modal_handler = nullptr;
  EXPECT_FALSE(input_modal_handler_installed());
  // The input state's notices reach the controller look.
  ctrlui_reset_for_tests();
  ctrlui_settings_apply(1, 0);
  input_notice_pad(0);
  EXPECT_EQ(ctrlui_active(), 1);
  EXPECT_EQ(ctrlui_glyph_style(), 3);
  input_notice_touch();
  EXPECT_EQ(ctrlui_active(), 0);
  ctrlui_reset_for_tests();
  input_ctrlui_seams_set(nullptr);
}

}  // namespace
