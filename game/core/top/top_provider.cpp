// The values of the roles of this provider, each with its role, its users and the
// chosen value. The language numbers are the Java language codes of the
// activity's answer (runtime/java_state.h: 0 ja, 1 en, 2 fr, 5 es, 6 zh-Hans,
// 7 zh-Hant, 8 ko): 0-4 are their own game and font language, 5 is shown
// with game language 1 and font language 5 (the language pack's), 6 and 7
// with game language 5, and 8 with game language 1 and the font left alone.
#include "game/core/top/top_provider.h"

#include <iterator>

namespace {

constexpr int32_t kLanguageOutcomeTable[9] = {
    kLanguageNFontN, kLanguageNFontN, kLanguageNFontN, kLanguageNFontN, kLanguageNFontN,
    kLanguage1FontN, kLanguage5FontN, kLanguage5FontN, kLanguage1Font,
};
constexpr int32_t kFontLanguageTable[6] = {0, 1, 2, 3, 4, 6};
// The base64 alphabet (the encoding's padding is the game's own '.').
constexpr char kSaveTextTable[64] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                                     'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f',
                                     'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
                                     'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/'};
constexpr float kLogicalScreenSize[2] = {640.0f, 384.0f};
// waitRate 100, the status timers 32; the intervals 32; no hand item; no
// hand attributes. The battle's set-up overwrites them before use.
constexpr int32_t kWaitTimers[4] = {100, 32, 32, 32};
constexpr int32_t kIntervals[2] = {32, 32};
constexpr int32_t kHandItems[2] = {-1, -1};
constexpr int32_t kHandAttrs[2] = {0, 0};

const EngineRole kRoles[] = {
    engine_value("language outcome table", "GameClass::SetLanguage, the language boot step", kLanguageOutcomeTable),
    engine_value("font language table", "GameClass::SetLanguageIndex", kFontLanguageTable),
    engine_value("logical screen size", "App::setScreenRatio, App::initFont, App::setScreenRatioFromScreen",
                 kLogicalScreenSize),
    engine_value("battler wait rate and status timers", "BTLACT::Init", kWaitTimers),
    engine_value("battler status intervals", "BTLACT::Init", kIntervals),
    engine_value("battler hand items", "BTLACT::Init", kHandItems),
    engine_value("battler hand attributes", "BTLACT::Init", kHandAttrs),
    // Two numbers side by side: FormatNumberText puts its further argument
    // before the value, as one number text.
    engine_text("number text format", "FormatNumberText, FormatFixedText", "%d%d"),
    // The name the host's save checks, safe writes and backups know.
    engine_text("save file name", "the system block, slot and suspend records, slot operations, the boot's save steps",
                "save.bin"),
    engine_value("save text table", "GameClass::EncodeSaveText", kSaveTextTable),
};
static_assert(std::size(kRoles) == static_cast<size_t>(TopRole::kCount));

}  // namespace

EngineProvider& top_provider() {
  static EngineProvider provider("game top level", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
