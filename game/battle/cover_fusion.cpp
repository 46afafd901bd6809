// The rules that bring a third party into an action: a party battler
// covering an ally in danger, and a fusion magic invoked by an action of two
// parts. Beside them the magic usability rule, the ability check by flag,
// taking money or an item from an enemy, bringing back marked enemies and
// the optional result display request.
#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/cover_fusion.guest.h"
#include "game/battle/physical_rules.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

// Bit tests on the battler's status[1]; CheckProtect refuses a target that does not have this bit.
constexpr uint32_t kDanger = 0x20000000;  // status1
constexpr uint32_t kMarkedEnemy = 0x04000000;
constexpr size_t kCommandEnabled = 948;  // BTLACT: u8 per command ability
// Ids run from 0 to 63. ability_enabled refuses any other id before it indexes the flag bytes.
constexpr int32_t kCommandSlots = 64;
constexpr uint16_t kPartAbility = 1, kPartMagic = 2;
constexpr uint8_t kFusionBlocked = 0x2;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
// Going through uint32_t keeps the upper half of the argument zero: -1 is passed as 0xffffffff,
// not as 64 set bits.
uint64_t u(int32_t v) { return static_cast<uint32_t>(v); }
// Only the low byte of the returned register is taken as the bool, so bits above it cannot turn a
// false answer into true.
bool ask(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

int32_t cover_chance(const MEMBER_STATUS* m) { return m->effect[kMemberCoverChance]; }
uint8_t fusion_block_flags(uint64_t member) { return guest_read<uint8_t>(member + kMemberFusionBlockFlags); }

// The range test must stay first: for -1 or 64 the answer is false and no byte is read.
bool ability_enabled(const BTLACT* b, int32_t id) {
  return id >= 0 && id < kCommandSlots &&
         reinterpret_cast<const uint8_t*>(b)[kCommandEnabled + static_cast<size_t>(id)] != 0;
}

// The fusion's partner part, usable by b now.
bool partner_usable(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, const FUSION_PART& p) {
  const int32_t id = p.id;
  if (p.kind == kPartMagic) {
    const uint64_t member = guest_ptr<BTLACT>(act)->member;
    if (!ask(frame, ctx, GameClass_IsUseMagic_member, {game_address(), member, u(id)})) return false;
    return ask(frame, ctx, BattleClass_IsMagicUse, {self, act, u(id)});
  }
  if (p.kind == kPartAbility)
    return ability_enabled(guest_ptr<BTLACT>(act), id) && ask(frame, ctx, BattleClass_IsAbilityUse, {self, act, u(id)});
  return false;
}

}  // namespace

// The answer is also left in the battle object: substitutes[0] holds the protector and cover_count
// is 0 or 1. Both are reset before the first test, so a refused call leaves no protector from an
// earlier action.
GUEST_NAMED(BattleClass_CheckProtect, "BattleClass::CheckProtect(BTLACT&, BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), attacker = guest_pointer(ctx, 1), target = guest_pointer(ctx, 2);
  BattleClass* s = battle_at(self);
  for (uint64_t& e : s->substitutes) e = 0;
  s->cover_count = 0;
  const BTLACT* a = guest_ptr<BTLACT>(attacker);
  const BTLACT* t = guest_ptr<BTLACT>(target);
  // The attacker must be off side 0 and the target on it, in danger, with neither 0x40 nor 0x80 in
  // status[0] and neither 0x400 nor 0x800 in status[1]. This precedes the loop, so a refusal uses
  // no random number.
  if ((t->status[1] & kDanger) == 0 || a->side == 0 || t->side != 0 || (t->status[0] & 0xc0u) != 0 ||
      (t->status[1] & 0xc00u) != 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const int32_t n = party_slots();
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t pa = battler_addr(self, i);
    const BTLACT* p = guest_ptr<BTLACT>(pa);
    // The attacker and the target are excluded by id, not by slot, so party battlers need distinct
    // ids to be told apart.
    if (p->in_use == 0 || p->id == a->id || p->id == t->id) continue;
    if ((p->status[0] & 0x1ef0u) != 0 || (p->status[1] & 0xc02u) != 0 || p->member == 0) continue;
    // Each candidate that got this far takes one draw, in slot order, even if the selection test
    // below then drops it. Moving that test above the draw would shift the random sequence for
    // everything after it. With a chance of 50, a draw of 49 passes and a draw of 50 fails.
    const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 100}));
    s = battle_at(self);
    if (r >= cover_chance(guest_ptr<MEMBER_STATUS>(p->member))) continue;
    bool selected = false;
    // The scan is capped at kBattlers entries, whatever target_count says.
    const int32_t chosen = s->target_count < kBattlers ? s->target_count : kBattlers;
    for (int32_t k = 0; k < chosen && !selected; ++k) selected = s->targets[k] == pa;
    if (selected) continue;
    if (s->cover_count == 0) {
      s->substitutes[0] = pa;
      s->cover_count = 1;
    } else if (p->hp > guest_ptr<BTLACT>(s->substitutes[0])->hp) {
      s->substitutes[0] = pa;
    }
  }
  guest_return_bool(ctx, battle_at(self)->cover_count > 0);
}

// A fusion magic without a record is never invoked (IsMagicUse answers
// false for it).
GUEST_NAMED(BattleClass_CheckInvokeFusion, "BattleClass::CheckInvokeFusion(BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t kind = guest_int(ctx, 2), id = guest_int(ctx, 3);
  const BTLACT* b = guest_ptr<BTLACT>(act);
  // These refusals come before the record loop, so they take no draw. Only bit 0x2 of the block
  // byte counts; its other bits leave fusion open.
  if (b->side == 1 || b->member == 0 || (fusion_block_flags(b->member) & kFusionBlocked) != 0) {
    guest_return_int(ctx, -1);
    return;
  }
  const int32_t member_id = guest_ptr<MEMBER_STATUS>(b->member)->id;
  const int32_t count = game_object()->fusion_count;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t fa = call_args(frame, ctx, GameClass_GetFusionData, {game_address(), u(i)});
    if (fa == 0) continue;
    // A copy is taken, so the calls further down cannot change the values this pass works with.
    const FUSION_DATA f = *guest_ptr<FUSION_DATA>(fa);
    // The order matters for the random sequence: a learned magic is skipped without a draw, while
    // any other record takes one before its parts are even compared with the action.
    if (ask(frame, ctx, GameClass_IsMagicLearn, {game_address(), u(member_id), u(f.magic)})) continue;
    const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 256}));
    // A rate of 255 still fails on a draw of 255, and a rate of 0 fails even on a draw of 0.
    if (r >= f.rate) continue;
    // Either part may match the action, and part[1 - k] is then the partner. With parts {ability
    // 5, magic 7}, casting magic 7 matches at k = 1 and ability 5 is checked as partner.
    for (int k = 0; k < 2; ++k) {
      const FUSION_PART& part = f.part[k];
      if (part.kind != static_cast<uint32_t>(kind) || part.id != id) continue;
      if (!partner_usable(frame, ctx, self, act, f.part[1 - k])) continue;
      if (!ask(frame, ctx, BattleClass_IsMagicUse, {self, act, u(f.magic)})) continue;
      // The first record to pass everything wins; later records are neither drawn for nor looked
      // at.
      guest_return_int(ctx, f.magic);
      return;
    }
  }
  guest_return_int(ctx, -1);
}

GUEST_NAMED(BattleClass_IsMagicUsable, "BattleClass::IsMagicUsable(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t id = guest_int(ctx, 2);
  const uint64_t member = guest_ptr<BTLACT>(act)->member;
  // The short circuit keeps a zero member from reaching the call.
  bool ok = member != 0 && ask(frame, ctx, GameClass_IsUseMagic_member, {game_address(), member, u(id)});
  ok = ok && ask(frame, ctx, BattleClass_IsMagicUse, {self, act, u(id)});
  guest_return_bool(ctx, ok);
}

GUEST_NAMED(BattleClass_IsHaveAbilityUse, "BattleClass::IsHaveAbilityUse(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t id = guest_int(ctx, 2);
  guest_return_bool(ctx, ability_enabled(guest_ptr<BTLACT>(act), id) &&
                             ask(frame, ctx, BattleClass_IsAbilityUse, {self, act, u(id)}));
}

// An enemy without a record gives the least money, 1, and no item (0).
GUEST_NAMED(BattleClass_TakeEnemyMoney, "BattleClass::TakeEnemyMoney(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t e = call_args(frame, ctx, GameClass_GetEnemyData,
                               {game_address(), u(guest_ptr<BTLACT>(guest_pointer(ctx, 1))->unit_no)});
  // The table holds byte offsets into the enemy record: entry 1 locates the 32-bit money value
  // here, entry 3 the 16-bit item id in TakeEnemyItem.
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kEnemyScriptFields));
  const int32_t money = e != 0 ? guest_read<int32_t>(e + static_cast<uint64_t>(f[1])) : 0;
  // A quarter of the money, at least 1: 100 gives 25, 7 gives 1, and 3 divides to 0 and is raised
  // to 1.
  const int32_t taken = arm::div(money, 4) > 1 ? arm::div(money, 4) : 1;
  battle_at(self)->taken_money = taken;
  call_args(frame, ctx, GameClass_AddMoney, {game_address(), u(taken)});
  guest_return_int(ctx, taken);
}

GUEST_NAMED(BattleClass_TakeEnemyItem, "BattleClass::TakeEnemyItem(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t e = call_args(frame, ctx, GameClass_GetEnemyData,
                               {game_address(), u(guest_ptr<BTLACT>(guest_pointer(ctx, 1))->unit_no)});
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kEnemyScriptFields));
  const int32_t item = e != 0 ? guest_read<int16_t>(e + static_cast<uint64_t>(f[3])) : 0;
  battle_at(self)->taken_item = item;
  call_args(frame, ctx, GameClass_AddItem, {game_address(), u(item), 1});
  guest_return_int(ctx, item);
}

GUEST_NAMED(BattleClass_ReviveMarkedEnemies, "BattleClass::ReviveMarkedEnemies()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  bool any = false;
  for (int32_t i = kFirstEnemy; i < kBattlers; ++i) {
    const uint64_t ea = battler_addr(self, i);
    BTLACT* e = guest_ptr<BTLACT>(ea);
    // All three must hold: the slot is in use, the battler is down (0x80) and it carries the mark.
    // A marked enemy still standing is left alone.
    if (e->in_use == 0 || (e->status[0] & 0x80u) == 0 || (e->status[2] & kMarkedEnemy) == 0) continue;
    // HP is filled before the call that brings the battler back. The status bits are not touched
    // in this function.
    e->hp = e->max_hp;
    call_args(frame, ctx, BattleClass_ReturnBtlCharacter, {self, ea});
    any = true;
  }
  guest_return_bool(ctx, any);
}

// Sets only the request; SetOptResultTargetList acts on it later and leaves it set.
GUEST_NAMED(BattleClass_SetResultDisplayOpt, "BattleClass::SetResultDisplayOpt()") {
  battle_at(guest_pointer(ctx, 0))->action_flags[2] = 1;
}

GUEST_NAMED(BattleClass_SetOptResultTargetList, "BattleClass::SetOptResultTargetList()") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  // Without the request the target list and the other two flags stay as they were.
  if (s->action_flags[2] == 0) return;
  physical::targets_from_selection(s);
  s->action_flags[0] = 1;
  s->action_flags[1] = 0;
}
