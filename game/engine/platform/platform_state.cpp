/*
 * Holds the single PlatformState, zeroed at start and on reset.
 */
#include "game/engine/platform/platform_state.h"

namespace {
PlatformState g_state;
}  // namespace

PlatformState& platform_state() { return g_state; }

void platform_state_reset_for_tests() { g_state = PlatformState{}; }
