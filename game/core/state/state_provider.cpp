// The values of the game state's roles, each with its role, its users and
// the chosen value; none has a symbol in the game's library, so the chosen
// values serve with every library.
#include "game/core/state/state_provider.h"

#include <array>
#include <iterator>

namespace {

// ---- The data reader and the data tables ---------------------------------------------

// A map without a name shows none.
constexpr char kMapNameDefault[] = "";
// Entry i is i: each index byte of a start block stands for itself, and every
// byte value selects an entry inside the table.
constexpr std::array<int32_t, 256> kStartParamTable = [] {
  std::array<int32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i;
  return t;
}();

// ---- The new game and the master data ---------------------------------------------------

// Settings 5-8 of a new game.
constexpr int32_t kConfigStart[4] = {1, 2, 2, 0};
// Every reward at its full amount.
constexpr int32_t kDropRates[4] = {100, 100, 100, 100};

// ---- Item bags and money -----------------------------------------------------------

// The dungeons start with nothing to reset.
constexpr int32_t kDungeonStart[4] = {0, 0, 0, 0};

// ---- Character images ----------------------------------------------------------------

// Format C is format B: its fallback is the same name with variant 0.
constexpr char kCharaJobName[] = "chr/job%03d_%02d";

// ---- The message tables and the tags ----------------------------------------------------

// Names of four letters and a terminator each, by kind number: field variable,
// substitution text, job, battle value (kind 6), party member, item, magic,
// member, command ability, passive ability, substitution value, battle value
// (kind 3).
constexpr char kTagKindNames[48] = "tmp\0usm\0job\0bsv\0pty\0ite\0mgc\0cha\0cmd\0pas\0usv\0blv";

// ---- The layout table ---------------------------------------------------------------------

// Sixty-four 16 x 16 pictures in rows of sixteen on texture-manager entry 1.
constexpr std::array<std::array<int32_t, 4>, 64> kInterfaceRects = [] {
  std::array<std::array<int32_t, 4>, 64> t{};
  for (int i = 0; i < 64; ++i) t[i] = {16 * (i % 16), 16 * (i / 16), 16, 16};
  return t;
}();
// One icon cell per item kind, after the status icons' cells (60-103).
constexpr std::array<int32_t, 32> kItemKindIcons = [] {
  std::array<int32_t, 32> t{};
  for (int k = 0; k < 32; ++k) t[k] = 110 + k;
  return t;
}();

// ---- The member panel ---------------------------------------------------------------------

// KO, stone, then four further conditions; cells after the item kinds' icons.
constexpr std::array<std::array<uint32_t, 2>, 6> kConditionIcons = {
    {{0x80, 150}, {0x40, 151}, {0x01, 152}, {0x02, 153}, {0x04, 154}, {0x08, 155}}};

// ---- Member rules --------------------------------------------------------------------

// A quarter wave at the scale 256 (1.0 = 256): entry i = round(256 sin(2 pi i / 256)),
// so that GetSin(64) is 256. Worked out once; the table has no symbol.
constexpr int16_t kSineTable[65] = {
    0,   6,   13,  19,  25,  31,  38,  44,  50,  56,  62,  68,  74,  80,  86,  92,  98,  104, 109, 115, 121, 126,
    132, 137, 142, 147, 152, 157, 162, 167, 172, 177, 181, 185, 190, 194, 198, 202, 206, 209, 213, 216, 220, 223,
    226, 229, 231, 234, 237, 239, 241, 243, 245, 247, 248, 250, 251, 252, 253, 254, 255, 255, 256, 256, 256,
};

const EngineRole kRoles[] = {
    // The data reader and the data tables.
    engine_text("default map name", "GameClass::GetMapName", kMapNameDefault),
    engine_value("start parameter table", "GameClass::LoadScenarioData (start_param11)", kStartParamTable),
    // ---- the drawing kit ----
    engine_text("minutes format", "GameClass::DrawPlayTime", "%02d"),
    engine_text("join format", "GameClass::MesCut, GameClass::SplitStringJoin", "%s%s"),
    // ---- end of the drawing kit ----
    // Item bags and money.
    engine_value("dungeon start values", "GameClass::InitDegeonReset", kDungeonStart),
    // Character images.
    engine_text("pose image name", "GameClass::LoadCharaImage (with the pose name)", "chr/pose%03d_%02d"),
    engine_text("job image name", "GameClass::LoadCharaImage", kCharaJobName),
    engine_text("job image fallback name", "GameClass::LoadCharaImage (no job image of the variant)", kCharaJobName),
    engine_text("alternative image name", "GameClass::LoadCharaImageAlt", "chr/alt%03d_%02d"),
    engine_text("alternative image fallback name", "GameClass::LoadCharaImageAlt", "chr/alt%03d"),
    // The message tables and the tags.
    engine_text("message file name", "GameClass::LoadMessageData", "message.bin"),
    engine_text("story message file format", "GameClass::ReadStoryMessageData", "core/smes%02d.bin"),
    engine_text("empty text", "GameClass::SettingMessageData, GameClass::GetSystemMessage, the tags", ""),
    engine_value("tag kind names", "GameClass::StrRegularToType, GameClass::StrGetRegularNumber", kTagKindNames),
    engine_text("tag opening characters", "GameClass::StrGetTagEnd", "<"),
    engine_text("tag closing characters", "GameClass::StrGetTagEnd", ">"),
    engine_text("tag number format", "GameClass::StrGetRegularName, GameClass::GetUserMemberString", "%d"),
    engine_text("no value text", "GameClass::GetUserMemberString (T1)", "---"),
    engine_text("no job level text", "GameClass::GetUserMemberString (T2)", "-"),
    engine_text("job level format", "GameClass::GetUserMemberString (job level out of 20)", "%d/%d"),
    engine_text("AP done format", "GameClass::GetUserMemberString (AP progress at the cap)", "%s%s%s"),
    engine_text("AP progress format", "GameClass::GetUserMemberString (AP progress)", "%d%s%d"),
    // The layout table.
    engine_value("interface rectangles", "GameClass::DrawLayoutData (interface picture), GameClass::DrawLayoutImage",
                 kInterfaceRects),
    engine_value("item kind icons", "GameClass::DrawLayoutData (item)", kItemKindIcons),
    // The member panel.
    engine_value("condition icons", "GameClass::DrawMemberInfo, GameClass::DrawMemberInfoSub", kConditionIcons),
    // Member rules.
    engine_value("sine quarter wave", "GameClass::GetSin", kSineTable),
    // The new game.
    engine_text("start data file name", "GameClass::ReadStartData", "core/start.bin"),
    engine_value("new game settings 5-8", "GameClass::InitGameData", kConfigStart),
    // The master data.
    engine_text("level table method", "GameClass::SetupLevelTable", "setupLevelTbl"),
    engine_text("level table method signature", "GameClass::SetupLevelTable", "([B)V"),
    engine_text("master data file name", "GameClass::LoadBootData", "core/master.bin"),
    engine_text("layout file name", "GameClass::LoadBootData (layoutTable)", "core/layout.bin"),
    engine_text("field data file name", "GameClass::LoadBootData (fieldData)", "core/fielddata.bin"),
    engine_text("chara animation file name", "GameClass::LoadBootData (charaAnimeTable)", "core/charaanime.bin"),
    engine_text("first field resource file name", "GameClass::LoadBootData (fieldResource1)", "core/fieldres1.bin"),
    engine_text("second field resource file name", "GameClass::LoadBootData (fieldResource2)", "core/fieldres2.bin"),
    engine_text("model file name", "GameClass::LoadBootData (modelTable)", "core/model.bin"),
    engine_text("effect file name", "GameClass::LoadBootData (effectTable)", "core/effect.bin"),
    engine_value("reward rates", "GameClass::LoadBootData (dropRate)", kDropRates),
    engine_text("first battle buffer name", "GameClass::LoadBootData (battleBuffer)", "core/battle0.bin"),
    engine_text("second battle buffer name", "GameClass::LoadBootData (battleBuffer)", "core/battle1.bin"),
    engine_text("third battle buffer name", "GameClass::LoadBootData (battleBuffer)", "core/battle2.bin"),
    // The story data.
    engine_text("story data file format", "GameClass::LoadStoryGameData, GameClass::LoadStoryMapData",
                "core/story%02d.bin"),
    engine_text("data pack file format", "GameClass::ReadBuffPackAndHeaderMap", "core/map%02d_%02d.bin"),
};
static_assert(std::size(kRoles) == static_cast<size_t>(StateRole::kCount));

}  // namespace

EngineProvider& state_provider() {
  static EngineProvider provider("game state", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
