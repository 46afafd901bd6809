/*
 * Answers whether a named log is on by reading its environment variable at the first question and
 * keeping the answer in g_logs until a reset.
 */
#include "enhance/tweak_logs.h"

#include <cstddef>
#include <cstdlib>

namespace {

// Indexed by TweakLog, so the names follow the order of its values.
constexpr const char* kLogNames[] = {"TRX_LEVEL_LOG", "TRX_DIFF_LOG",      "TRX_DAMAGE_LOG",
                                     "TRX_RUN_LOG",   "TRX_ENCOUNTER_LOG", "TRX_REWARD_LOG"};
static_assert(sizeof kLogNames / sizeof kLogNames[0] == static_cast<size_t>(TweakLog::kCount));
// 0 not read yet, 1 off, 2 on.
int g_logs[static_cast<int>(TweakLog::kCount)] = {};

}  // namespace

bool tweak_log_on(TweakLog which) {
  int& state = g_logs[static_cast<int>(which)];
  if (state == 0) {
    const char* value = std::getenv(kLogNames[static_cast<int>(which)]);
    // An unset variable, an empty value and "0" are all stored as off.
    state = value != nullptr && value[0] == '1' ? 2 : 1;
  }
  return state == 2;
}

void tweak_log_switches_reset() {
  for (int& state : g_logs) state = 0;
}
