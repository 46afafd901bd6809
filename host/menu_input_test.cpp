#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/menu.h"
#include "host/settings.h"
#include "runtime/input_bindings.h"

namespace {

TEST(MenuInput, KeyActionKeepsTheMenusPadActionsOnly) {
  input_bindings_reset();
  struct Case {
    int scancode;
    int action;
  };
  const Case cases[] = {
      {82, 0},    // Up
      {26, 0},    // W: up's second key
      {22, 1},    // S: down's second key
      {40, 4},    // Enter: a
      {88, 4},    // keypad Enter: a as well
      {41, 5},    // Esc: b
      {25, 10},   // V: y
      {58, -1},   // F1: the menu action (11) is no pad action
      {43, -1},   // Tab: fast-forward (12)
      {225, -1},  // left Shift: run (13)
      {12, -1},   // I: nothing bound
      {0, -1},   {-3, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(input_key_action(c.scancode), c.action) << c.scancode;
  // A rebound key follows its binding.
  input_bind_key(6, 0, 82);
  EXPECT_EQ(input_key_action(82), 6);
  input_bindings_reset();
}

TEST(MenuInput, IjklAreTheRightSticksSlots) {
  const int expected[] = {0, 2, 1, 3};  // I up, J left, K down, L right
  for (int sc = 12; sc <= 15; ++sc) EXPECT_EQ(input_ijkl_slot(sc), expected[sc - 12]) << sc;
  for (int sc : {11, 16, 0, -1, 82}) EXPECT_EQ(input_ijkl_slot(sc), -1) << sc;
}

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
  EXPECT_EQ(settings_language(), settings_system_language());
  g_settings = saved;
}

}  // namespace
