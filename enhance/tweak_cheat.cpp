// The settings menu's cheats: 10,000 Gold, or the active party's HP and MP
// refilled, only on the field with nothing running.
//
// Bad input (the save): a money slot outside the three does nothing; the
// party walk stops at the first member id outside 0..23 (an empty slot's -1
// included) and takes an active party outside 0..2 as none.
#include <algorithm>

#include "enhance/tweak_game.h"
#include "enhance/tweak_rules.h"
#include "runtime/game_object.h"
#include "runtime/log.h"

using namespace tweak_game;

namespace {

constexpr int32_t kMoneyTop = 9999999, kMoneyStep = 10000;

bool cheat_allowed(uint64_t game) {
  if (at<int32_t>(game, kScene) != 3) return false;
  for (uint64_t overlay : kOverlays)
    if (at<uint8_t>(game, overlay) != 0) return false;
  for (uint64_t counter : kBusyCounters)
    if (at<int32_t>(game, counter) > 0) return false;
  return true;
}

int add_money(uint64_t game) {
  const int32_t slot = at<int32_t>(game, kMoneySlot);
  if (slot < 0 || slot >= kMoneySlots) {
    log_printf("cheat: no money slot %d\n", slot);
    return -1;
  }
  const uint64_t field = kMoney + 4 * static_cast<uint64_t>(slot);
  const int32_t before = at<int32_t>(game, field);
  const int32_t after = before >= kMoneyTop ? before : std::min(before, kMoneyTop - kMoneyStep) + kMoneyStep;
  put<int32_t>(game, field, after);
  log_printf("cheat: gil %d -> %d\n", before, after);
  return 1;
}

int refill(uint64_t game) {
  const int32_t party = at<int32_t>(game, kPartySet);
  int refilled = 0;
  for (int slot = 0; party >= 0 && party < kParties && slot < kPartySlots; ++slot) {
    const int32_t id =
        at<int32_t>(game, kPartyIds + 32 * static_cast<uint64_t>(party) + 4 * static_cast<uint64_t>(slot));
    if (id < 0 || id >= kMemberIds) break;
    const uint64_t m = game + kMembers + kMemberSize * static_cast<uint64_t>(id);
    if (at<int32_t>(m, kMemberHp) > 0) put<int32_t>(m, kMemberHp, at<int32_t>(m, kMemberMaxHp));
    put<int32_t>(m, kMemberMp, at<int32_t>(m, kMemberMaxMp));
    ++refilled;
  }
  log_printf("cheat: refill HP / MP of %d party members\n", refilled);
  return 1;
}

}  // namespace

int tweak_cheat(int kind) {
  const uint64_t game = guest_game_object();
  if (game == 0) return -1;
  if (!cheat_allowed(game)) {
    log_printf("cheat: not now (only on the field with nothing running)\n");
    return 0;
  }
  return kind != 0 ? add_money(game) : refill(game);
}
