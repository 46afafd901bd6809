/*
 * Ties the raw offsets the hooks read guest memory with to the game's record types at compile
 * time, so a moved field stops the build instead of sending a hook to the wrong bytes. It also
 * holds the call that re-enters a hooked game function.
 */
#include "enhance/tweak_game.h"

#include <cstddef>

#include "game/core/top/game_class.h"
#include "runtime/image.h"

namespace tweak_game {

// The offsets agree with the game's records.
static_assert(offsetof(GameClass, exp_rate) == kOwnRates);
static_assert(offsetof(GameClass, scene) == kScene);
// The size counts as much as the offset, since a member is reached at kMembers + id x kMemberSize.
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

void Rerun::run(uint64_t site) { guest_call_indirect(ctx_, guest_image_addr(site)); }

void rerun(GuestContext* ctx, bool& reentry, uint64_t site) {
  // The guard must live across the call: the flag is set before the game's body is entered, and
  // its destructor puts x30 back and clears the flag on return and on a throw alike.
  Rerun guard(ctx, reentry);
  guard.run(site);
}

}  // namespace tweak_game
