// The values of the roles of this provider, each with its role, its users and the
// chosen value; none has a symbol in the game's library, so the chosen values serve
// with every library.
#include "game/menu/menu_provider.h"

#include <array>
#include <iterator>

namespace {

// ---- The item screen -----------------------------------------------------------------

// Entry t is t: items that are not equipment sort by their use type.
constexpr std::array<int32_t, 18> kUseTypeSortValues = [] {
  std::array<int32_t, 18> t{};
  for (int i = 0; i < 18; ++i) t[i] = i;
  return t;
}();

const EngineRole kRoles[] = {
    // The item screen.
    engine_value("use type sort values", "MenuClass::CalcSortValue (mode 100)", kUseTypeSortValues),
    // The number strings.
    engine_text("minus sign", "MenuClass::GetNumberString", "-"),
};
static_assert(std::size(kRoles) == static_cast<size_t>(MenuRole::kCount));

}  // namespace

EngineProvider& menu_provider() {
  static EngineProvider provider("menus", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
