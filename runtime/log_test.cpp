#include "runtime/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using LogDeathTest = ::testing::Test;

// Every message is flushed, a part of a line too: with standard error fully
// buffered and an exit that flushes nothing, the text still arrives.
TEST(LogDeathTest, FlushesEveryMessage) {
  EXPECT_EXIT(
      {
        static char buffer[4096];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        log_printf("audio: %s", "part of a line");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "^audio: part of a line$");
}

TEST(LogTest, LongMessagesArriveWhole) {
  std::string long_text(5000, 'x');
  testing::internal::CaptureStderr();
  EXPECT_EQ(log_printf("script: %s|%d\n", long_text.c_str(), 7), 0);  // the flush result
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "script: " + long_text + "|7\n");
}

TEST(LogTest, TestHookNoticeOncePerVariable) {
  setenv("TRX_LOG_TEST_HOOK_A", "1", 1);
  unsetenv("TRX_LOG_TEST_HOOK_B");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(log_test_hook_ignored("TRX_LOG_TEST_HOOK_A"));
  EXPECT_TRUE(log_test_hook_ignored("TRX_LOG_TEST_HOOK_A"));
  EXPECT_FALSE(log_test_hook_ignored("TRX_LOG_TEST_HOOK_B"));
  log_dialog_fallback("Tessera Realms", "no game files", "quit");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TRX_LOG_TEST_HOOK_A ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n"
            "dialog (TRX_NO_DIALOGS): Tessera Realms: no game files -> quit\n");
  unsetenv("TRX_LOG_TEST_HOOK_A");
}

}  // namespace
