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
constexpr float kLogicalScreenSize[2] = {640.0f, 384.0f};
// waitRate 100, the status timers 32; the intervals 32; no hand item; no
// hand attributes. The battle's set-up overwrites them before use.
constexpr int32_t kWaitTimers[4] = {100, 32, 32, 32};
constexpr int32_t kIntervals[2] = {32, 32};
constexpr int32_t kHandItems[2] = {-1, -1};
constexpr int32_t kHandAttrs[2] = {0, 0};

struct BootPngNames {
  char name[6][32];
};
constexpr BootPngNames kBootPngs = {
    {"core/pic7.png", "core/pic8.png", "core/pic9.png", "core/pic10.png", "core/pic11.png", "core/pic13.png"}};
// Phase 0, running, white fade in and out, counter 0, then the title.
constexpr int32_t kBootWipeBlock[6] = {0, 0, 1, 1, 0, 1};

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
    engine_text("identification file name", "GameClass::BootSceneInit", "core/ident.bin"),
    engine_text("interface ICP image name pattern", "GameClass::BootSceneInit", "core/ui%d.icp"),
    engine_value("boot PNG image names", "GameClass::BootSceneInit", kBootPngs),
    engine_text("interface animation file name", "GameClass::BootSceneInit", "core/ui.anm"),
    engine_text("boot notice", "GameClass::BootSceneDraw",
                "この物語はフィクションです。\n実在の人物・団体・事件などとは\n一切関係ありません。"),
    engine_text("boot data error message", "GameClass::BootScene",
                "ゲームデータを読み込めませんでした。\nアプリを再インストールしてください。"),
    engine_value("boot wipe block", "GameClass::BootScene", kBootWipeBlock),
};
static_assert(std::size(kRoles) == static_cast<size_t>(TopRole::kCount));

}  // namespace

EngineProvider& top_provider() {
  static EngineProvider provider("game top level", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
