/*
 * Runs the fatal stop in a child process for each case, with a box callback that prints its
 * arguments to standard error, where the death test can match them along with the exit code.
 */
#include "engine113/log113.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "host/save_write.h"

namespace {

void record_box(const char* title, const char* text) { std::fprintf(stderr, "box [%s] [%s]\n", title, text); }

// The 1.1.3 engine's fatal stop: its line, the fatal error box naming the
// reason unless dialogs are off, exit code 1.
TEST(GuestFatal113DeathTest, ShowsTheBoxAndEndsWithCodeOne) {
  struct Case {
    bool dialogs;
    // A regular expression: the closing $ of the second case makes it fail if box text follows the
    // line.
    const char* expected;
  };
  const Case kCases[] = {
      {true,
       "^FATAL: bad JNI handle 0x40\nbox \\[Tessera Realms: fatal error\\] \\[The game stopped: bad JNI handle "
       "0x40\\."},
      {false, "^FATAL: bad JNI handle 0x40\n$"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dialogs ? "dialogs on" : "dialogs off");
    // The environment and the box are set in the child only, so neither case sees the other's
    // settings.
    EXPECT_EXIT(
        {
          unsetenv("TRX_NO_ERROR_BOX");
          if (c.dialogs)
            unsetenv("TRX_NO_DIALOGS");
          else
            setenv("TRX_NO_DIALOGS", "1", 1);
          log_fatal_error_box_set(record_box);
          guest_fatal_113("bad JNI handle %#x", 0x40);
        },
        testing::ExitedWithCode(1), c.expected);
  }
}

}  // namespace
