// The values of the game strings' roles, each with its role, its users and
// the chosen value.
#include "game/core/top/strings_provider.h"

#include <iterator>

namespace {

const EngineRole kRoles[] = {
    // Two numbers side by side: FormatNumberText puts its further argument
    // before the value, as one number text.
    engine_text("number text format", "FormatNumberText, FormatFixedText", "%d%d"),
};
static_assert(std::size(kRoles) == static_cast<size_t>(StringsRole::kCount));

}  // namespace

EngineProvider& strings_provider() {
  static EngineProvider provider("game strings", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
