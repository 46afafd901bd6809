/*
 * Reads the environment afresh on each call, caching nothing, so later changes take effect.
 */
#include "host/dialog_switch.h"

#include <cstdlib>
#include <cstring>

namespace {
bool env_switch_on(const char* name) {
  const char* v = std::getenv(name);
  // Only an exact "0" means off; "00" or "false" still counts as on.
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}
}  // namespace

int dialog_disabled() { return (env_switch_on("TRX_NO_DIALOGS") || env_switch_on("TRX_NO_ERROR_BOX")) ? 1 : 0; }
