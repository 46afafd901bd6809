#include "game/engine/text/text_input.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/text/text_input.guest.h"
#include "runtime/java_methods.h"
#include "support/engine_fixture.h"
#include "support/jni_recorder.h"

namespace {

using Lines = std::vector<std::string>;

// The test's text box: opening records the default text and the maximum
// length; the box stays open until the test closes it.
struct Opened {
  std::string text;
  int max_length;
};
std::vector<Opened> g_opened;
void open_box(const char* default_text, int max_length) { g_opened.push_back({default_text, max_length}); }

class TextInputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    unsetenv("TRX_NAME");  // a preset name would answer without a box
    g_opened.clear();
    java_edit_text_opener_set(open_box);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});            // the first tracked allocation initialises the lists
    call(setMemoryListType, {6});  // a type other than the text's
    std::memset(static_cast<void*>(&control_), 0x5a, sizeof control_);
    call(KelTextInputControl_KelTextInputControl, {self()});
  }
  void TearDown() override {
    java_edit_text_opener_set(nullptr);
    EngineTest::TearDown();
  }
  uint64_t self() { return guest_addr(&control_); }
  bool ask(GuestFn fn) { return (call(fn, {self()}) & 0xff) != 0; }
  void start(const char* default_text, int32_t max_length) {
    EXPECT_TRUE((call(KelTextInputControl_StartInput, {self(), text(default_text), static_cast<uint32_t>(max_length)}) &
                 0xff) != 0);
  }
  std::string text_of() const { return guest_ptr<const char>(control_.text); }

  KelTextInputControl control_;
};

TEST_F(TextInputTest, AConstructedControlIsIdleAndUpdateDoesNothingBeforeStartInput) {
  EXPECT_EQ(control_.rect[0] | control_.rect[1] | control_.rect[2] | control_.rect[3], 0);
  EXPECT_EQ(control_.text, 0u);
  EXPECT_EQ(control_.ended, 1);
  EXPECT_EQ(control_.max_length, 0x5a5a5a5a) << "left as it was";
  JniRecorder spy;
  call(KelTextInputControl_Update, {self()});
  EXPECT_EQ(spy.java(), Lines{});
  EXPECT_TRUE(ask(KelTextInputControl_IsEndInput));
  EXPECT_EQ(call(KelTextInputControl_GetText, {self()}), 0u);

  call(KelTextInputControl_SetRect, {self(), 1, 2, 0xfffffffd, 4});
  EXPECT_EQ(control_.rect[2], -3);
  EXPECT_EQ(control_.rect[3], 4);
  EXPECT_TRUE(ask(KelTextInputControl_EndInput));
  EXPECT_EQ(control_.ended, 1);
}

// The name input's life: the box opens with the current name and the
// maximum, stays open over frames, closes with "Aria", which is copied once.
TEST_F(TextInputTest, AnOpenBoxKeepsTheInputRunningAndItsTextIsCopiedOnceWhenItCloses) {
  JniRecorder spy;
  start("Hero", 6);
  EXPECT_EQ(spy.java(), (Lines{"lookup createEditText", "call createEditText"}));
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0].text, "Hero");
  EXPECT_EQ(g_opened[0].max_length, 6);
  EXPECT_EQ(control_.max_length, 6);
  EXPECT_EQ(control_.ended, 0);

  for (int frame = 0; frame < 3; ++frame) {
    spy.clear();
    call(KelTextInputControl_Update, {self()});
    EXPECT_EQ(spy.java(), (Lines{"lookup isEditTextExec", "call isEditTextExec"}));
    EXPECT_FALSE(ask(KelTextInputControl_IsEndInput));
    EXPECT_EQ(control_.text, 0u);
  }

  java_text_box_result("Aria");
  const int32_t blocks = memory_lists().block_count;
  spy.clear();
  call(KelTextInputControl_Update, {self()});
  EXPECT_EQ(spy.java(),
            (Lines{"lookup isEditTextExec", "call isEditTextExec", "lookup getEditText", "call getEditText"}));
  EXPECT_TRUE(ask(KelTextInputControl_IsEndInput));
  ASSERT_NE(control_.text, 0u);
  EXPECT_EQ(text_of(), "Aria");
  EXPECT_EQ(call(KelTextInputControl_GetText, {self()}), control_.text);
  const auto* header = guest_ptr<MemoryBlockHeader>(control_.text - kMemoryBlockHeaderSize);
  EXPECT_EQ(header->type, 1);
  EXPECT_EQ(header->size, 5);
  EXPECT_EQ(memory_lists().current, 6) << "the caller's type back";
  EXPECT_EQ(memory_lists().block_count, blocks + 1);

  const uint64_t text = control_.text;
  spy.clear();
  for (int frame = 0; frame < 3; ++frame) call(KelTextInputControl_Update, {self()});
  EXPECT_EQ(spy.java(), Lines{});
  EXPECT_EQ(control_.text, text);
  EXPECT_EQ(memory_lists().block_count, blocks + 1) << "copied once";
  EXPECT_TRUE(ask(KelTextInputControl_EndInput));
  EXPECT_EQ(control_.text, text);
}

// However the box ends without a text, the input ends with an empty text,
// never a null one.
TEST_F(TextInputTest, ABoxClosedWithoutTextGivesAnEmptyText) {
  struct Case {
    const char* what;
    const char* default_text;
    bool null_string;  // getEditText answers no string at all
  };
  const Case cases[] = {
      {"cancelled with an empty default", "", false},
      {"no string from getEditText", "Hero", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call(KelTextInputControl_Finalize, {self()});
    start(c.default_text, 6);
    java_text_box_result(nullptr);  // cancelled: the result is the default text
    JniRecorder spy;
    if (c.null_string) spy.answer("getEditText", [](GuestContext* ctx) { ctx->x[0] = 0; });
    call(KelTextInputControl_Update, {self()});
    EXPECT_TRUE(ask(KelTextInputControl_IsEndInput));
    ASSERT_NE(control_.text, 0u);
    EXPECT_EQ(text_of(), "");
    EXPECT_EQ(guest_ptr<MemoryBlockHeader>(control_.text - kMemoryBlockHeaderSize)->type, 1);
  }
}

// Without a host text box the Java side answers at once with the default
// text, which the first Update takes.
TEST_F(TextInputTest, WithoutABoxTheDefaultTextIsTheAnswer) {
  java_edit_text_opener_set(nullptr);
  start("Hero", 6);
  EXPECT_EQ(control_.ended, 0);
  call(KelTextInputControl_Update, {self()});
  EXPECT_TRUE(ask(KelTextInputControl_IsEndInput));
  EXPECT_EQ(text_of(), "Hero");
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(TextInputTest, FinalizeFreesTheTextAndMakesTheControlIdle) {
  const int32_t blocks = memory_lists().block_count;
  start("", 6);
  java_text_box_result("Aria");
  call(KelTextInputControl_Update, {self()});
  call(KelTextInputControl_SetRect, {self(), 1, 2, 3, 4});
  ASSERT_EQ(memory_lists().block_count, blocks + 1);
  call(KelTextInputControl_Finalize, {self()});
  EXPECT_EQ(memory_lists().block_count, blocks);
  EXPECT_EQ(call(KelTextInputControl_GetText, {self()}), 0u);
  EXPECT_TRUE(ask(KelTextInputControl_IsEndInput));
  EXPECT_EQ(control_.rect[0] | control_.rect[1] | control_.rect[2] | control_.rect[3], 0);
  EXPECT_EQ(control_.max_length, 6) << "kept";
  call(KelTextInputControl_Finalize, {self()});  // nothing left to free
  EXPECT_EQ(memory_lists().block_count, blocks);

  // A second input after Finalize runs as the first.
  start("Aria", 6);
  java_text_box_result("Bran");
  call(KelTextInputControl_Update, {self()});
  EXPECT_EQ(text_of(), "Bran");
}

}  // namespace
