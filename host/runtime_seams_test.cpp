#include "host/runtime_seams.h"

#include <gtest/gtest.h>

#include "enhance/ctrlui_input.h"
#include "runtime/input_seams.h"

namespace {

void legend_takes(int) {}

TEST(RuntimeSeams, StartUpInstallsTheControllerUiForTheInputState) {
  host_runtime_seams_install();
  EXPECT_EQ(input_picture_shift_now(), 0.0f);
  EXPECT_FALSE(input_legend_handler_installed());
  // The input state reads the controller UI's own slot.
  ctrlui_legend_handler = legend_takes;
  EXPECT_TRUE(input_legend_handler_installed());
  ctrlui_legend_handler = nullptr;
  EXPECT_FALSE(input_legend_handler_installed());
  input_ctrlui_seams_set(nullptr);
}

}  // namespace
