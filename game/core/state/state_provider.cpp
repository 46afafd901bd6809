// The values of subsystem 9's roles, each with its role, its users and the
// chosen value.
#include "game/core/state/state_provider.h"

#include <iterator>

namespace {

const EngineRole kRoles[] = {
    // ---- the drawing kit ----
    engine_text("minutes format", "GameClass::DrawPlayTime", "%02d"),
    engine_text("join format", "GameClass::MesCut, GameClass::SplitStringJoin", "%s%s"),
    // ---- end of the drawing kit ----
};
static_assert(std::size(kRoles) == static_cast<size_t>(StateRole::kCount));

}  // namespace

EngineProvider& state_provider() {
  static EngineProvider provider("state", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
