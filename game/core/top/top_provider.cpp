// The values of the roles of this provider, each with its role, its users and the
// chosen value. The language numbers are the Java language codes of the
// activity's answer (runtime/java_state.h: 0 ja, 1 en, 2 fr, 5 es, 6 zh-Hans,
// 7 zh-Hant, 8 ko): 0-4 are their own game and font language, 5 is shown
// with game language 1 and font language 5 (the language pack's), 6 and 7
// with game language 5, and 8 with game language 1 and the font left alone.
#include "game/core/top/top_provider.h"

#include <array>
#include <iterator>

#include "game/core/top/main_scene.guest.h"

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
// The save scene: the list in states 1 and 5, the slot page with its
// buttons in 2 and 10 (greyed under the dialogs of 3, 20 and 21, without
// buttons in 30), the page under each dialog state.
constexpr int32_t kSaveSets[31] = {
    kSetNone, kSetList, kSetSlot, kSetSlotGreyed, kSetNone,       kSetList,       kSetNone, kSetNone,
    kSetNone, kSetNone, kSetSlot, kSetNone,       kSetNone,       kSetNone,       kSetNone, kSetNone,
    kSetNone, kSetNone, kSetNone, kSetNone,       kSetSlotGreyed, kSetSlotGreyed, kSetNone, kSetNone,
    kSetNone, kSetNone, kSetNone, kSetNone,       kSetNone,       kSetNone,       kSetSlot};
constexpr auto kSavePages = [] {
  std::array<int32_t, 101> pages{};
  pages.fill(kPageSlot);
  for (int s : {0, 1, 4, 5, 50, 52}) pages[static_cast<size_t>(s)] = kPageList;
  return pages;
}();
constexpr int32_t kSaveSoftButtons[2] = {0, 1};
constexpr int32_t kSaveFadeInEnd[2] = {1, 0};
constexpr int32_t kSaveFadeOutStart[2] = {2, 0};
constexpr int32_t kSaveLoadWipe[6] = {0, 0, 0, 0, 0, 3};  // to the field scene
constexpr int32_t kSaveActions[6] = {kActionSave, kActionLoad, kActionNone, kActionResume, kActionNone, kActionSave};
constexpr int32_t kSaveHelpLines[6] = {kHelpMessage485, kHelpMessage486, kHelpEmpty,
                                       kHelpEmpty,      kHelpEmpty,      kHelpJoined};
constexpr int32_t kSavePrompts[6] = {471, 472, 0, 473, 0, 471};
constexpr int32_t kSaveSlotMarker[4] = {4, 5, -20, 6};
constexpr uint32_t kStorySubtitleBits[8] = {};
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
// The main scene's pacing: an update every 1000 / 30 ms, one every second
// frame of a 60 Hz host; an update due within 4 ms runs at once.
constexpr double kInterval = 1000.0 / 30.0;
constexpr double kTolerance = 4.0;
constexpr uint64_t kNoPointer = 0;
constexpr uint32_t kNoWord = 0;
// Save file and system block first, then the language; the order only has
// to keep the save file before the system block and that before the magic.
constexpr int32_t kBootOrder[6] = {kBootLanguage,    kBootUuidFile,  kBootSaveFile,
                                   kBootSystemBlock, kBootSaveMagic, kBootNothing};
constexpr char kMagic[4] = {'Q', 'V', '0', '0'};
// Curtains, white fade, black fade, none.
constexpr int32_t kWipeSteps[4] = {12, 10, 10, 0};
// The eight walkers: their speeds, the heights they walk at (a band in the
// lower part of the screen) and their animation speeds.
constexpr float kWalkerSpeeds[8] = {2.0f, 2.5f, 1.5f, 3.0f, 2.25f, 1.75f, 2.75f, 1.25f};
constexpr float kWalkerHeights[8] = {300.0f, 330.0f, 280.0f, 350.0f, 310.0f, 290.0f, 340.0f, 320.0f};
constexpr float kWalkerDirection[2] = {-1.0f, 0.0f};
constexpr float kWalkerAnimeSpeeds[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr char kDots[6][8] = {"", ".", "..", "...", "....", "....."};
constexpr int32_t kErrorButtons[2] = {1, 0};
// The dialog buttons keep the button's own defaults: press sound 1, window
// alpha 160.
constexpr int32_t kDialogButtons[2] = {1, 160};
constexpr int32_t kInputButtons[2] = {0, 0};
// The title: choice n is captioned by system message 30 + n; 0 new game,
// 1 load, 2 resume, 3 the preset party, 6 help, the others nothing.
constexpr auto kTitleCaptionTable = [] {
  std::array<int32_t, kTitleChoiceIds> t{};
  for (int32_t n = 0; n < kTitleChoiceIds; ++n) t[static_cast<size_t>(n)] = 30 + n;
  return t;
}();
constexpr int32_t kTitleActionTable[kTitleChoiceIds] = {
    kTitleNewGame,  kTitleLoad,     kTitleResume,   kTitlePresetParty, kTitleNoAction,
    kTitleNoAction, kTitleHelp,     kTitleNoAction, kTitleNoAction,    kTitleNoAction,
    kTitleNoAction, kTitleNoAction, kTitleNoAction, kTitleNoAction,    kTitleNoAction};
constexpr int32_t kTitlePlate = 358;
constexpr int32_t kTitleButtons[2] = {0, 1};
constexpr uint8_t kNoByte = 0;

// A global of the game library: its symbol, 0 at start.
template <typename T>
constexpr EngineRole engine_global(const char* role, const char* users, const char* symbol, const T& zero) {
  return {role, users, symbol, &zero, sizeof(T)};
}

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
    engine_text("activity class name", "the init, finalize and render entries",
                "com/orvane/android_googleplay/tsl_gp/MainActivity"),
    engine_text("getKeyEvent method", "MainScene::Update", "getKeyEvent"),
    engine_text("int getter signature", "getKeyEvent, GetFileCode, the download counts", "()I"),
    engine_text("assignBackButton method", "MainScene::Update", "assignBackButton"),
    engine_text("boolean setter signature", "assignBackButton", "(Z)V"),
    engine_value("update interval", "MainScene::Update", kInterval),
    engine_value("early-run tolerance", "MainScene::Update", kTolerance),
    engine_text("exception class", "the render entry's handler", "java/lang/RuntimeException"),
    engine_text("exception message format", "the render entry's handler", "%d"),
    engine_text("string bridge method", "CallActivityStringMethod", "callActivityString"),
    engine_text("string bridge signature", "CallActivityStringMethod", "(ILjava/lang/String;Z)V"),
    engine_text("int bridge method", "CallActivityIntMethod", "callActivityInt"),
    engine_text("int bridge signature", "CallActivityIntMethod", "(I)V"),
    engine_global("engine view global", "the entry points", "g_View", kNoPointer),
    engine_global("main scene global", "the entry points", "g_MainScene", kNoPointer),
    engine_global("surface width global", "sizeChange, render", "g_SurfaceWidth", kNoWord),
    engine_global("surface height global", "sizeChange, render", "g_SurfaceHeight", kNoWord),
    engine_global("render count global", "render, finalize", "g_RenderCount", kNoWord),
    engine_value("boot step order", "GameClass::Initialize", kBootOrder),
    engine_value("save magic", "the save magic boot step", kMagic),
    engine_text("GetFileCode method", "the engine start boot step", "GetFileCode"),
    engine_value("wipe durations", "the wipe's step, GameClass::MainDraw", kWipeSteps),
    engine_text("first download-state query", "GameClass::ResourceDownloadExec, ::ResourceDownloadDraw",
                "IsResourceDLStart"),
    engine_text("download success query", "GameClass::ResourceDownloadExec, ::ResourceDownloadDraw",
                "IsResourceDLSuccess"),
    engine_text("download running query", "GameClass::ResourceDownloadExec, ::ResourceDownloadDraw",
                "IsResourceDLExec"),
    engine_text("last download-state query", "GameClass::ResourceDownloadExec, ::ResourceDownloadDraw",
                "IsResourceDLError"),
    engine_text("download count query", "GameClass::ResourceDownloadExec, ::ResourceDownloadDraw",
                "GetResourceDLCount"),
    engine_text("download maximum query", "GameClass::ResourceDownloadExec, ::ResourceDownloadDraw",
                "GetResourceLDCountMax"),
    engine_text("file check query", "GameClass::ResourceDownloadDraw", "IsFileCheckExec"),
    engine_text("file check count query", "GameClass::ResourceDownloadDraw", "GetFileCheckCount"),
    engine_text("file check maximum query", "GameClass::ResourceDownloadDraw", "GetFileCheckMax"),
    engine_text("boolean getter signature", "the download and file check queries", "()Z"),
    engine_text("raw resource method", "GameClass::LoadAppResourceFile", "loadRawResourceBuffer"),
    engine_text("raw resource signature", "GameClass::LoadAppResourceFile", "(I)[B"),
    engine_value("walker speeds", "GameClass::ResourceDownloadExec", kWalkerSpeeds),
    engine_value("walker heights", "GameClass::ResourceDownloadExec", kWalkerHeights),
    engine_value("walker direction", "GameClass::ResourceDownloadExec", kWalkerDirection),
    engine_value("walker animation speeds", "GameClass::ResourceDownloadExec", kWalkerAnimeSpeeds),
    engine_value("progress dots", "GameClass::ResourceDownloadDraw", kDots),
    engine_text("file check format", "GameClass::ResourceDownloadDraw", "Checking files%s"),
    engine_text("file check count format", "GameClass::ResourceDownloadDraw", "%d / %d"),
    engine_text("download format", "GameClass::ResourceDownloadDraw", "Downloading%s"),
    engine_text("download count format", "GameClass::ResourceDownloadDraw", "%d / %d"),
    engine_value("error scene soft buttons", "GameClass::ErrorScene", kErrorButtons),
    // The name the host's save checks, safe writes and backups know.
    engine_text("save file name", "the system block, slot and suspend records, slot operations, the boot's save steps",
                "save.bin"),
    engine_value("save text table", "GameClass::EncodeSaveText", kSaveTextTable),
    engine_value("save scene widget sets", "GameClass::UpdateSaveSceneMode", kSaveSets),
    engine_value("save scene pages", "GameClass::SaveSceneDraw", kSavePages),
    engine_value("save scene soft buttons", "GameClass::SaveSceneExec (states 1 and 10)", kSaveSoftButtons),
    engine_value("save scene fade-in end", "GameClass::SaveSceneExec", kSaveFadeInEnd),
    engine_value("save scene fade-out start", "GameClass::StartEndSaveScene", kSaveFadeOutStart),
    engine_value("save scene load wipe", "GameClass::SaveSceneExec (state 30)", kSaveLoadWipe),
    engine_value("save scene actions", "GameClass::SaveSceneExec (the slot page)", kSaveActions),
    engine_value("save scene help lines", "GameClass::DrawSaveSlotList", kSaveHelpLines),
    engine_text("save scene help join", "GameClass::DrawSaveSlotList", "%s %s"),
    engine_value("save scene prompts", "GameClass::DrawSaveSlotInfo", kSavePrompts),
    engine_text("save slot label format", "GameClass::DrawSaveSlot, GameClass::DrawSaveSlotInfo", "%s %d"),
    engine_text("save slot place separator", "GameClass::DrawSaveSlot, GameClass::DrawSaveSlotInfo", "\n"),
    engine_value("save slot marker", "GameClass::DrawSaveSlot", kSaveSlotMarker),
    engine_text("save slot image name", "GameClass::LoadSaveSceneSlotImage", "core/face%03d_%02d.icp"),
    engine_text("story title", "GameClass::CreateStoryTitleAll, GameClass::GetStoryTitle", "%s"),
    engine_text("story title and subtitle", "GameClass::CreateStoryTitleAll", "%s %s"),
    engine_value("story subtitle bits", "GameClass::CreateStoryTitleAll", kStorySubtitleBits),
    engine_value("dialog button press sound and setting", "GameClass::StartDialog", kDialogButtons),
    engine_value("number input soft buttons", "GameClass::InputDialogExec", kInputButtons),
    engine_text("number input digit format", "GameClass::InputDialogDraw", "%d"),
    engine_value("title choice captions", "GameClass::SetTitleSceneSelectMode", kTitleCaptionTable),
    engine_value("title choice actions", "GameClass::TitleScene", kTitleActionTable),
    engine_text("title corner picture", "GameClass::TitleSceneInit", "core/corner.png"),
    engine_text("preset-party file name", "GameClass::TitleScene (the preset-party start)", "core/preset.bin"),
    engine_value("title plate cell y", "GameClass::TitleSceneDraw", kTitlePlate),
    engine_value("title soft buttons", "GameClass::TitleScene (the menu)", kTitleButtons),
    engine_text("data exchange start method", "GameClass::TitleScene (the corner button)", "startCloud"),
    engine_text("data exchange busy query", "GameClass::TitleScene (step 1500)", "isCloudActive"),
    engine_text("void signature", "the data exchange start", "()V"),
    // Written by the title, read by the field and the menus.
    engine_value("preset start byte",
                 "GameClass::TitleSceneInit, GameClass::TitleScene; the field's save-suppress flag "
                 "(FieldClass::MoveMainProcess)",
                 kNoByte),
};
static_assert(std::size(kRoles) == static_cast<size_t>(TopRole::kCount));

}  // namespace

EngineProvider& top_provider() {
  static EngineProvider provider("game top level", kRoles, static_cast<int>(std::size(kRoles)),
                                 {
                                     {"MainScene",
                                      "the render entry",
                                      "_ZTV9MainScene",
                                      {MainScene_Initialize, MainScene_Finalize, MainScene_Update, MainScene_Draw,
                                       MainScene_Suspend, MainScene_SuspendRelease, MainScene_Resume}},
                                 });
  return provider;
}
