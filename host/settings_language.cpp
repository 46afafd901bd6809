// The language in effect: the setting, or with "auto" the system's preferred
// locales (SDL), decided once.
#include <SDL.h>

#include <cctype>
#include <cstring>

#include "host/settings.h"
#include "runtime/log.h"

namespace {

int g_system_language = -2;  // -2 not decided yet

bool contains_nocase(const char* text, const char* word) {
  const size_t n = std::strlen(word);
  for (const char* p = text; *p != '\0'; ++p) {
    size_t i = 0;
    while (i < n && p[i] != '\0' &&
           std::tolower(static_cast<unsigned char>(p[i])) == std::tolower(static_cast<unsigned char>(word[i])))
      ++i;
    if (i == n) return true;
  }
  return false;
}

// The game language code of one locale, or -1 for a language the game lacks.
int code_of(const SDL_Locale& locale) {
  const char* language = locale.language;
  if (language == nullptr) return -1;
  static const struct {
    const char* name;
    int code;
  } kLanguages[] = {{"ja", 0}, {"en", 1}, {"fr", 2}, {"es", 5}, {"ko", 8}};
  for (const auto& l : kLanguages)
    if (std::strcmp(language, l.name) == 0) return l.code;
  if (std::strcmp(language, "zh") == 0) {
    const char* country = locale.country != nullptr ? locale.country : "";
    for (const char* traditional : {"Hant", "TW", "HK", "MO"})
      if (contains_nocase(country, traditional)) return 7;
    return 6;
  }
  return -1;
}

int decide() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (locales == nullptr || locales[0].language == nullptr) {
    SDL_free(locales);
    return 1;
  }
  int result = 1;
  for (const SDL_Locale* l = locales; l->language != nullptr; ++l) {
    const int code = code_of(*l);
    if (code >= 0) {
      result = code;
      break;
    }
  }
  const SDL_Locale& first = locales[0];
  const bool country = first.country != nullptr && first.country[0] != '\0';
  log_printf("settings: system locale %s%s%s -> language %d\n", first.language[0] != '\0' ? first.language : "?",
             country ? "_" : "", country ? first.country : "", result);
  SDL_free(locales);
  return result;
}

}  // namespace

int settings_system_language() {
  if (g_system_language == -2) g_system_language = decide();
  return g_system_language;
}

int settings_language() { return g_settings.language >= 0 ? g_settings.language : settings_system_language(); }

#if TRX_TEST_HOOKS
void settings_system_language_reset() { g_system_language = -2; }
#endif
