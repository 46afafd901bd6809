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

const EngineRole kRoles[] = {
    // The data reader and the data tables.
    engine_text("default map name", "GameClass::GetMapName", kMapNameDefault),
    engine_value("start parameter table", "GameClass::LoadScenarioData (start_param11)", kStartParamTable),
    // ---- the drawing kit ----
    engine_text("minutes format", "GameClass::DrawPlayTime", "%02d"),
    engine_text("join format", "GameClass::MesCut, GameClass::SplitStringJoin", "%s%s"),
    // ---- end of the drawing kit ----
};
static_assert(std::size(kRoles) == static_cast<size_t>(StateRole::kCount));

}  // namespace

EngineProvider& state_provider() {
  static EngineProvider provider("game state", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
