// The game language: the setting, or the system's preferred locales.
#include <SDL.h>
#include <strings.h>

#include <cstring>
#include <vector>

#include "host/settings.h"
#include "runtime/log.h"

namespace {

// Looks for part anywhere in text, so "TW" is found in "Hant_TW" as well as in "tw". An empty text
// contains nothing.
bool contains_no_case(const char* text, const char* part) {
  const size_t n = std::strlen(part);
  for (const char* p = text; *p != '\0'; ++p)
    if (strncasecmp(p, part, n) == 0) return true;
  return false;
}

// -1 for a language the game does not have.
int code_of(const SettingsLocale& locale) {
  // Null becomes an empty string, which strcasecmp can take and which matches no language.
  const char* lang = locale.language != nullptr ? locale.language : "";
  const char* country = locale.country != nullptr ? locale.country : "";
  if (strcasecmp(lang, "ja") == 0) return 0;
  if (strcasecmp(lang, "en") == 0) return 1;
  if (strcasecmp(lang, "fr") == 0) return 2;
  if (strcasecmp(lang, "es") == 0) return 5;
  if (strcasecmp(lang, "ko") == 0) return 8;
  if (strcasecmp(lang, "zh") == 0) {
    // Any of these marks in the country means traditional script, 7. Every other country, and none
    // at all, gives simplified, 6.
    for (const char* traditional : {"Hant", "TW", "HK", "MO"})
      if (contains_no_case(country, traditional)) return 7;
    return 6;
  }
  return -1;
}

// -1 means not decided yet. The choice is never negative, so the English fallback is kept like any
// other answer.
int g_system_language = -1;

}  // namespace

int settings_language_for_locales(const SettingsLocale* locales, int count) {
  if (locales == nullptr || count <= 0) return 1;
  int result = 1;
  for (int i = 0; i < count; ++i) {
    const int code = code_of(locales[i]);
    if (code >= 0) {
      result = code;
      break;
    }
  }
  // The log names the first locale even when a later one decided: de_DE before fr_FR logs de_DE
  // with language 2.
  const char* lang = locales[0].language != nullptr && locales[0].language[0] != '\0' ? locales[0].language : "?";
  const char* country = locales[0].country != nullptr ? locales[0].country : "";
  log_printf("settings: system locale %s%s%s -> language %d\n", lang, country[0] != '\0' ? "_" : "", country, result);
  return result;
}

int settings_system_language() {
  if (g_system_language >= 0) return g_system_language;
  std::vector<SettingsLocale> list;
  SDL_Locale* locales = SDL_GetPreferredLocales();
  // SDL ends its list with an entry whose language is null. The copied entries still point at
  // SDL's strings, so the list is freed only after the choice is made.
  if (locales != nullptr)
    for (const SDL_Locale* l = locales; l->language != nullptr; ++l) list.push_back({l->language, l->country});
  g_system_language = settings_language_for_locales(list.data(), static_cast<int>(list.size()));
  SDL_free(locales);
  return g_system_language;
}

// The setting is read at each call, so a change in the menu counts at once, while the system's
// answer stays as first decided.
int settings_language() { return g_settings.language >= 0 ? g_settings.language : settings_system_language(); }

#if TRX_TEST_HOOKS
void settings_system_language_reset() { g_system_language = -1; }
#endif
