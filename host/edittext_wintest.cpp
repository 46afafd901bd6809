// The program entry's text-box opener and the system's text input on a real
// SDL window under Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "enhance/ctrlui_input.h"
#include "host/edittext.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"

namespace {

class TextEntryInput : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TRX_NAME");
    jni_reset_for_tests();
    edittext_reset_for_tests();
    window_ = SDL_CreateWindow("trx text entry test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_StopTextInput();
    java_edit_text_opener_set(edittext_start);
  }
  void TearDown() override {
    java_edit_text_opener_set(nullptr);
    SDL_StopTextInput();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    edittext_reset_for_tests();
    jni_reset_for_tests();
  }
  // What the frame loop does with the events SDL has: text into the entry.
  void deliver_events() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0)
      if (ev.type == SDL_TEXTINPUT) edittext_type(ev.text.text);
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(TextEntryInput, CreateEditTextStartsTextInputAndClosingStopsIt) {
  java_language_set(1);
  testing::internal::CaptureStderr();
  java_create_edit_text(jni_string_from("Hero"), 6);
  EXPECT_TRUE(edittext_is_open());
  EXPECT_EQ(pad_modal_handler, edittext_pad);
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);
  edittext_text_input_sync();  // still open: the input keeps running
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);

  // Text input events as SDL hands them over, one well-formed, one not.
  SDL_Event ev{};
  ev.type = SDL_TEXTINPUT;
  ev.text.windowID = SDL_GetWindowID(window_);
  SDL_strlcpy(ev.text.text, "Zé", sizeof ev.text.text);
  ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  SDL_strlcpy(ev.text.text, "d\xc3", sizeof ev.text.text);
  ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  deliver_events();
  EXPECT_STREQ(g_text_entry.text, "Zéd");

  edittext_key(2);
  EXPECT_FALSE(edittext_is_open());
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);  // until the frame loop's sync
  edittext_text_input_sync();
  EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[java] text box OK -> \"Zéd\"\n"), std::string::npos) << err;
  EXPECT_STREQ(java_text_box_result_text(), "Zéd");
}

}  // namespace
