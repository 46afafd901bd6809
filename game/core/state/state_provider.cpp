// The values of subsystem 9's roles, each with its role, its users and the
// chosen value; none has a symbol the Parts name, so the chosen values serve
// with every library.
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

// ---- Item bags and money -----------------------------------------------------------

// The dungeons start with nothing to reset.
constexpr int32_t kDungeonStart[4] = {0, 0, 0, 0};

// ---- Character images ----------------------------------------------------------------

// Format C is format B: its fallback is the same name with variant 0.
constexpr char kCharaJobName[] = "chr/job%03d_%02d";

// ---- Member rules --------------------------------------------------------------------

// A quarter wave at the scale 4096 (1.0 = 4096): entry i = round(4096 sin(2 pi i / 256)),
// so that GetSin(64) is 4096. Worked out once; the table has no symbol.
constexpr int16_t kSineTable[65] = {
    0,    101,  201,  301,  401,  501,  601,  700,  799,  897,  995,  1092, 1189, 1285, 1380, 1474, 1567,
    1660, 1751, 1842, 1931, 2019, 2106, 2191, 2276, 2359, 2440, 2520, 2598, 2675, 2751, 2824, 2896, 2967,
    3035, 3102, 3166, 3229, 3290, 3349, 3406, 3461, 3513, 3564, 3612, 3659, 3703, 3745, 3784, 3822, 3857,
    3889, 3920, 3948, 3973, 3996, 4017, 4036, 4052, 4065, 4076, 4085, 4091, 4095, 4096,
};

// Icon number k for item kind k: each kind has an icon of its own, and every
// kind byte selects an entry inside the table.
constexpr std::array<uint8_t, 256> kItemKindIcons = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}();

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
    // Member rules.
    engine_value("sine quarter wave", "GameClass::GetSin", kSineTable),
    engine_value("item kind icons", "GameClass::MakeList; the layout drawing's item entries", kItemKindIcons),
};
static_assert(std::size(kRoles) == static_cast<size_t>(StateRole::kCount));

}  // namespace

EngineProvider& state_provider() {
  static EngineProvider provider("game state", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
