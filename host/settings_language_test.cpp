// The system's language from its preferred locales, which SDL reads from
// LANGUAGE on this system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/settings.h"

#if TRX_TEST_HOOKS
namespace {

// Starts each test with no locale variables, no decided language and default settings, and
// afterwards puts the environment back as it was.
class SystemLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(v);
      // The flag tells an unset variable from one set to an empty string, since both are saved
      // with an empty value.
      saved_.push_back({v, old != nullptr ? old : "", old != nullptr});
      unsetenv(v);
    }
    settings_system_language_reset();
    g_settings = Settings{};
  }
  void TearDown() override {
    for (const auto& s : saved_)
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    // Drops the answer decided under the test's variables, so a later test in the same process
    // decides from the restored environment.
    settings_system_language_reset();
    g_settings = Settings{};
  }
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST_F(SystemLanguageTest, TheFirstLocaleOfAKnownLanguageDecides) {
  // LANGUAGE holds a colon-separated list in order of preference. In "de_DE:fr_FR" German is
  // skipped and French gives 2, though the log names de_DE; "de_DE:nl_NL" has no known language
  // and ends at 1.
  const struct {
    const char* language;
    int code;
    const char* log;  // "" for none
  } kCases[] = {
      {"de_DE:fr_FR", 2, "settings: system locale de_DE -> language 2\n"},
      {"zh_TW", 7, "settings: system locale zh_TW -> language 7\n"},
      {"zh_HK", 7, "settings: system locale zh_HK -> language 7\n"},
      {"zh_CN", 6, "settings: system locale zh_CN -> language 6\n"},
      {"ja_JP", 0, "settings: system locale ja_JP -> language 0\n"},
      {"es", 5, "settings: system locale es -> language 5\n"},
      {"ko_KR:en_US", 8, "settings: system locale ko_KR -> language 8\n"},
      {"de_DE:nl_NL", 1, "settings: system locale de_DE -> language 1\n"},
      {"en_GB.UTF-8", 1, "settings: system locale en_GB -> language 1\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    setenv("LANGUAGE", c.language, 1);
    // Needed in each round, or the answer of the previous case would be returned and nothing
    // logged.
    settings_system_language_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings_system_language(), c.code);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    // Decided once: a later change of the system is not seen, nothing is logged.
    setenv("LANGUAGE", "ja_JP", 1);
    // A second capture, so that only output of the repeated call is seen.
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings_system_language(), c.code);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
#endif
