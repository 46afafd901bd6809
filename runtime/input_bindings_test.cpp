/*
 * Checks the action bindings through their public functions, with SDL's own key names plugged in
 * as callbacks. Bindings, callbacks and the dead zone are state shared by the whole process, so
 * the fixture sets them up before each test and resets the bindings after it. Each test rebinds or
 * feeds settings lines, then reads the outcome back. The bare numbers are SDL2 scancodes and
 * controller buttons.
 */
#include "runtime/input_bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const char* name_of(int scancode) { return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)); }
int code_of(const char* name) { return SDL_GetScancodeFromName(name); }

// Positions in the header's action order, so kUp is 0 and kRun, the last of the fourteen, is 13.
enum : int { kUp = 0, kRight = 3, kA = 4, kB = 5, kX = 6, kMenu = 11, kFf = 12, kRun = 13 };

class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_key_name_callbacks_set(name_of, code_of);
    input_bindings_reset();
    input_stick_deadzone_percent_set(25);
  }
  void TearDown() override { input_bindings_reset(); }
};

TEST_F(BindingsTest, RebindingSwaps) {
  input_bind_pad_button(kA, 1);
  EXPECT_EQ(input_binding_button(kA), 1);
  // Button 1 belonged to kB, which gets kA's old button 0 in exchange, so the button does not end
  // up on two actions.
  EXPECT_EQ(input_binding_button(kB), 0);
  input_bind_key(kUp, 0, 7);  // D
  EXPECT_EQ(input_binding_key(kUp, 0), 7);
  EXPECT_EQ(input_binding_key(kRight, 1), 82);  // the slot that held D
  input_bind_key(kUp, 1, 0);
  EXPECT_EQ(input_binding_key(kUp, 1), 0);
  // 229 was in the second slot of the same action, so the two slots trade places.
  input_bind_key(kRun, 0, 229);
  EXPECT_EQ(input_binding_key(kRun, 0), 229);
  EXPECT_EQ(input_binding_key(kRun, 1), 225);
  // Both calls are out of range, an action above 13 and a slot above 1, and must leave button 3
  // with action 10.
  input_bind_pad_button(14, 3);  // no such action
  input_bind_key(kUp, 2, 5);
  EXPECT_EQ(input_binding_button(10), 3);
}

TEST_F(BindingsTest, ControlsLines) {
  const struct {
    const char* key;
    const char* value;
    int took;
  } kLines[] = {{"pad_ff", "NONE", 1}, {"pad_jump", "south", 0}, {"volume", "5", 0}, {"pad_", "south", 0}};
  for (const auto& l : kLines) EXPECT_EQ(input_controls_read(l.key, l.value), l.took) << l.key;
  EXPECT_EQ(input_binding_button(kFf), -1);
  input_controls_read("pad_ff", "Paddle2");
  EXPECT_EQ(input_binding_button(kFf), 17);
  input_controls_read("pad_ff", "guide");
  EXPECT_EQ(input_binding_button(kFf), 17);
  input_controls_read("key_run", "Left Shift, Right Shift");
  EXPECT_EQ(input_binding_key(kRun, 0), 225);
  EXPECT_EQ(input_binding_key(kRun, 1), 229);
  // A line sets both slots: with one name the second slot is emptied, not kept.
  input_controls_read("key_run", "Tab");
  EXPECT_EQ(input_binding_key(kRun, 0), 43);
  EXPECT_EQ(input_binding_key(kRun, 1), 0);
  input_controls_read("key_up", "none,W");
  EXPECT_EQ(input_binding_key(kUp, 0), 0);
  EXPECT_EQ(input_binding_key(kUp, 1), 26);
  input_controls_read("key_up", "Nonsense Key,W");
  EXPECT_EQ(input_binding_key(kUp, 0), 0);
  // Values are held to 10..50 and put on a step of 5. The last one does not fit in 64 bits and
  // still has to land on the lower limit.
  for (auto [value, stored] : {std::pair{"37", 35}, {"5", 10}, {"70", 50}, {"-99999999999999999999", 10}}) {
    EXPECT_EQ(input_controls_read("stick_deadzone", value), 1);
    EXPECT_EQ(input_stick_deadzone_percent(), stored) << value;
  }
  // Without the name callbacks a key line is taken and ignored.
  input_key_name_callbacks_set(nullptr, nullptr);
  EXPECT_EQ(input_controls_read("key_up", "Up"), 1);
  EXPECT_EQ(input_binding_key(kUp, 0), 0);
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  input_controls_write(f);
  // open_memstream brings size up to date on a flush or close, so it is read after this.
  std::fclose(f);
  EXPECT_EQ(size, 0u);  // nothing without the callbacks
  std::free(buf);
}

TEST_F(BindingsTest, ActionsForKeysAndButtons) {
  EXPECT_EQ(input_action_for_key(58), kMenu);
  EXPECT_EQ(input_action_for_key(0), -1);
  input_bind_key(kX, 0, 58);
  EXPECT_EQ(input_action_for_key(58), kX);
  EXPECT_EQ(input_action_for_key(88), kA);
  EXPECT_EQ(input_action_for_key(SDL_SCANCODE_AC_BACK), kMenu);
  EXPECT_EQ(input_action_for_key(SDL_SCANCODE_SLEEP), -1);  // 282 is Sleep in SDL2
  input_controls_read("pad_menu", "none");
  // With its binding taken away, button 4 still opens the menu, until kB claims it below.
  EXPECT_EQ(input_action_for_button(4), kMenu);
  input_bind_pad_button(kB, 4);
  EXPECT_EQ(input_action_for_button(4), kB);
  EXPECT_EQ(input_default_action_for_button(101), kFf);
  EXPECT_EQ(input_default_action_for_button(5), -1);
}

TEST_F(BindingsTest, GlyphsAndNames) {
  input_bind_pad_button(kA, 16);  // paddle1 has no glyph
  // Rows are not action numbers: row 0 shows the button of kA, which is action 4.
  EXPECT_EQ(input_row_button_glyph(0), 0);
  input_bind_pad_button(kA, 10);
  EXPECT_EQ(input_row_button_glyph(0), 5);
  EXPECT_EQ(input_row_button_glyph(12), 12);
  EXPECT_STREQ(input_row_key_name(0), "Enter");
  EXPECT_STREQ(input_row_key_name(6), "Shift");
  EXPECT_EQ(input_row_key_name(10), nullptr);
  EXPECT_STREQ(input_action_display_name(8), "R (Map)");
  EXPECT_STREQ(input_action_display_name(14), "");
  EXPECT_STREQ(input_button_name(5), "");
  EXPECT_STREQ(input_button_name(100), "lt");
}

}  // namespace
