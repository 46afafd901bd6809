#include "host/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TEST(DialogWrapText, BreaksLongLinesAtBlanks) {
  struct Case {
    const char* text;
    int columns;
    const char* wrapped;
  };
  const Case kCases[] = {
      {"short line", 20, "short line"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly nine", 12, "exactly nine"},
      {"a\n\nb c d", 3, "a\n\nb c\nd"},                          // line ends and empty lines stay
      {"- item: one two three", 10, "- item:\none two\nthree"},  // no indent to keep
      {"   found: the game APK", 12, "   found:\n   the game\n   APK"},
      {"split_config.arm64_v8a.apk!", 10, "split_conf\nig.arm64_v\n8a.apk!"},  // a word longer than a line
      {"see split_config.arm64_v8a.apk", 10, "see\nsplit_conf\nig.arm64_v\n8a.apk"},
      {"two  blanks   between", 40, "two blanks between"},
      {"", 10, ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(dialog_wrap_text(c.text, c.columns), c.wrapped) << c.text;
}

// A long message: no line over the width, and the same text in the same order.
TEST(DialogWrapText, KeepsEveryWordOfALongMessage) {
  const std::string text =
      "Every complete version in the folder is checked and unpacked into your user folder once, which takes about "
      "a minute. Both versions share one save; which version you play is a setting (F1, Game version).\n- version "
      "1.1.3: the game APK and its data file main.113.com.orvane.android_googleplay.tsl_gp.obb (the OBB may be "
      "anywhere inside that folder).";
  for (int columns : {30, 62, 100}) {
    const std::string wrapped = dialog_wrap_text(text.c_str(), columns);
    std::istringstream lines(wrapped);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      EXPECT_LE(line.size(), static_cast<size_t>(columns)) << line;
      ++count;
    }
    EXPECT_GT(count, static_cast<int>(text.size()) / columns) << columns;
    // Only blanks and line ends differ (a word longer than the line is cut).
    auto letters = [](const std::string& s) {
      std::string out;
      for (char ch : s)
        if (ch != ' ' && ch != '\n') out += ch;
      return out;
    };
    EXPECT_EQ(letters(wrapped), letters(text)) << columns;
  }
}

TEST(DialogBoxColumns, FollowTheUsableWidth) {
  const std::pair<int, int> kCases[] = {{1280, 100}, {1024, 100}, {800, 80}, {640, 62}, {100, 20}, {0, 20}};
  for (const auto& [width, columns] : kCases) EXPECT_EQ(dialog_box_columns_for_width(width), columns) << width;
}

// A box that cannot be shown (no display to show it on) still gives its
// text to the log.
TEST(DialogShow, ABoxThatCannotBeShownLogsItsText) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  testing::internal::CaptureStderr();
  const int shown = dialog_show_simple_message_box(SDL_MESSAGEBOX_ERROR, "Tessera Realms: test",
                                                   "The first line.\nThe second line.", nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_NE(shown, 0);
  EXPECT_NE(log.find("dialog: the box \"Tessera Realms: test\" cannot be shown ("), std::string::npos) << log;
  EXPECT_NE(log.find("The first line.\nThe second line.\n"), std::string::npos) << log;
}

}  // namespace
