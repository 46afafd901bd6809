/*
 * Checks the choice of the game language on lists of locales written in the test, and that an
 * explicit setting beats the system's. The first test hands its lists straight to the chooser, so
 * it doesn't depend on the machine, and compares both the code and the logged line. The second
 * goes through the shared settings record and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/settings.h"

namespace {

TEST(SettingsLanguage, FirstLocaleTheGameHasWins) {
  struct Case {
    std::vector<SettingsLocale> locales;
    int language;
    const char* log;  // empty: nothing logged
  };
  const Case cases[] = {
      {{}, 1, ""},
      {{{"de", "DE"}, {"fr", "FR"}}, 2, "settings: system locale de_DE -> language 2\n"},
      {{{"zh", "TW"}}, 7, "settings: system locale zh_TW -> language 7\n"},
      {{{"zh", "hk"}}, 7, "settings: system locale zh_hk -> language 7\n"},
      {{{"zh", "CN"}}, 6, "settings: system locale zh_CN -> language 6\n"},
      {{{"zh", nullptr}}, 6, "settings: system locale zh -> language 6\n"},
      {{{"ja", nullptr}}, 0, "settings: system locale ja -> language 0\n"},
      {{{"es", "MX"}, {"en", "US"}}, 5, "settings: system locale es_MX -> language 5\n"},
      {{{"ko", ""}}, 8, "settings: system locale ko -> language 8\n"},
      {{{"de", "AT"}, {"nl", "NL"}}, 1, "settings: system locale de_AT -> language 1\n"},
      {{{"", "US"}}, 1, "settings: system locale ?_US -> language 1\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // For the empty list data() may be null and the count is 0; either one gives English without a
    // log line.
    const int got = settings_language_for_locales(c.locales.data(), static_cast<int>(c.locales.size()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.language) << c.log;
    EXPECT_EQ(log, c.log);
  }
}

TEST(SettingsLanguage, SettingWinsOverTheSystem) {
  const Settings saved = g_settings;
  for (int code : {0, 1, 5, 8}) {
    g_settings.language = code;
    EXPECT_EQ(settings_language(), code);
  }
  g_settings.language = -1;
  // Compares two calls instead of a fixed code, so it holds under any system locale.
  EXPECT_EQ(settings_language(), settings_system_language());
  g_settings = saved;
}

}  // namespace
