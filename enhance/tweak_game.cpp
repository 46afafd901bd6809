#include "enhance/tweak_game.h"

#include <cstddef>
#include <cstdlib>

#include "game/core/top/game_class.h"
#include "runtime/image.h"

namespace tweak_game {

// The offsets agree with the game's records.
static_assert(offsetof(GameClass, exp_rate) == kOwnRates);
static_assert(offsetof(GameClass, scene) == kScene);
static_assert(offsetof(GameClass, members) == kMembers && sizeof(MEMBER_STATUS) == kMemberSize);
static_assert(offsetof(GameClass, level_table) == kLevelTable);
static_assert(offsetof(GameClass, party_set) == kPartySet && offsetof(GameClass, party_ids) == kPartyIds);
static_assert(offsetof(GameClass, money) == kMoney && offsetof(GameClass, item_bag) == kMoneySlot);
static_assert(offsetof(GameClass, menu) == kOverlays[0] && offsetof(GameClass, dialog_open) == kOverlays[1] &&
              offsetof(GameClass, field_blocking) == kOverlays[2] &&
              offsetof(GameClass, save_scene_open) == kOverlays[3]);
static_assert(offsetof(MEMBER_STATUS, exp) == kMemberExp && offsetof(MEMBER_STATUS, hp) == kMemberHp &&
              offsetof(MEMBER_STATUS, mp) == kMemberMp && offsetof(MEMBER_STATUS, max_hp) == kMemberMaxHp &&
              offsetof(MEMBER_STATUS, max_mp) == kMemberMaxMp);
static_assert(offsetof(BattleClass, act) == kBattlers && sizeof(BTLACT) == kBattlerSize);
static_assert(offsetof(BattleClass, end_flags) == kEndFlags && offsetof(BattleClass, exp_won) == kTotals &&
              offsetof(BattleClass, script_context) == kScriptContext);
static_assert(offsetof(BTLACT, side) == kSide && offsetof(BTLACT, max_hp) == kMaxHp && offsetof(BTLACT, hp) == kHp &&
              offsetof(BTLACT, max_mp) == kMaxMp && offsetof(BTLACT, status) == kStatus);

namespace {

constexpr const char* kLogNames[] = {"TRX_LEVEL_LOG", "TRX_DIFF_LOG",      "TRX_DAMAGE_LOG",
                                     "TRX_RUN_LOG",   "TRX_ENCOUNTER_LOG", "TRX_REWARD_LOG"};
static_assert(sizeof kLogNames / sizeof kLogNames[0] == static_cast<size_t>(Log::kCount));
// 0 not read yet, 1 off, 2 on.
int g_logs[static_cast<int>(Log::kCount)] = {};

}  // namespace

bool log_on(Log which) {
  int& state = g_logs[static_cast<int>(which)];
  if (state == 0) {
    const char* value = std::getenv(kLogNames[static_cast<int>(which)]);
    state = value != nullptr && value[0] == '1' ? 2 : 1;
  }
  return state == 2;
}

void log_switches_reset() {
  for (int& state : g_logs) state = 0;
}

void Rerun::run(uint64_t site) { guest_call_indirect(ctx_, guest_image_addr(site)); }

void rerun(GuestContext* ctx, bool& reentry, uint64_t site) {
  Rerun guard(ctx, reentry);
  guard.run(site);
}

}  // namespace tweak_game
