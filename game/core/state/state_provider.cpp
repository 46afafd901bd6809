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
};
static_assert(std::size(kRoles) == static_cast<size_t>(StateRole::kCount));

}  // namespace

EngineProvider& state_provider() {
  static EngineProvider provider("game state", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
