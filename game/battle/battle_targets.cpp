// The target lists of attacks, magic and scripted effects: the admission
// test, the random pick weighted by row, the thirteen builders chosen by
// target kind through the game's table, the lists the damage rules re-read,
// the divisor for split damage and the grouping of living enemies by kind.
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/target_ids.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_globals.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;

namespace {

// Battlers pass through two lists kept in the battle object: a working list that the builders fill
// one entry at a time, and the built list that later steps read. SetAtkTargetBuf clears both,
// looks up the builder for the target kind, lets it admit battlers through SetTarget, then copies
// the working list to the built one and empties it. The restore, reflect and hit functions
// afterwards refill the working list from the built one, so they need SetAtkTargetBuf to have run
// first. Random picks reuse the working list as scratch space and so discard what it held.
constexpr uint64_t kKindTable = 0x3184d0;  // 13 u16: handler = 0x39d8fc + 4 x entry
constexpr uint64_t kHandlerBase = 0x39d8fc;
constexpr int32_t kKinds = 13;
// Records 0 to 4 belong to the party and 5 to 12 to the enemies; the range loops below rely on
// this split.
constexpr int32_t kFirstEnemy = 5;
constexpr int32_t kSpecialGroup = 223;
constexpr int32_t kGroups = 5;
constexpr int32_t kIdList = 16;

// Target flags.
constexpr uint32_t kNoFallback = 1u << 0, kTakeStone = 1u << 1, kTakeDefeated = 1u << 2, kSkipAttacker = 1u << 3;
// Status bits.
constexpr uint32_t kStone = 1u << 6, kDefeated = 1u << 7;
constexpr uint32_t kHidden = 1u << 10, kUntargetable = 1u << 17, kPartyShielded = 1u << 11;
// While any of these bits is set, a decoy no longer draws the random pick: bits 1, 10 and 11 of
// status word 2, and bits 6, 7 and 9 to 12 of status word 1.
constexpr uint32_t kDecoy = 1u << 25, kDecoyBlock2 = 0xc02, kDecoyBlock1 = 0x1ec0;
constexpr uint32_t kReflected = 1u << 2;         // status word 3: hits go to the substitute
constexpr uint32_t kAttackerUnmarked = 1u << 9;  // battle action flags (bit 1 of +32241)
constexpr int32_t kRandomWearFlag = 0x4000;

// The thirteen builders, by their entry in the kind table.
enum Handler : uint32_t {
  kGivenPlayer = 0,      // 0x39d8fc
  kGivenAny = 5,         // 0x39d910
  kOwnSide = 9,          // 0x39d920
  kAllParty = 37,        // 0x39d990
  kDefeatedParty = 54,   // 0x39d9d4
  kDefeatedEnemy = 82,   // 0x39da44
  kGivenEnemy = 172,     // 0x39dbac
  kRandomEnemy1 = 186,   // 0x39dbe4
  kRandomOwnSide = 195,  // 0x39dc08
  kEverybody = 204,      // 0x39dc2c
  kAllEnemies = 227,     // 0x39dc88
  kRandomEnemy2 = 268,   // 0x39dd2c
  kRandomPlayer = 279,   // 0x39dd58
};

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
const BTLACT* act_of(uint64_t a) { return guest_ptr<const BTLACT>(a); }
uint64_t record(uint64_t self, int i) {
  return self + offsetof(BattleClass, act) + static_cast<uint64_t>(i) * sizeof(BTLACT);
}
// The clamp to 0..5 keeps a party scan out of the enemy records; a count of 3 gives records 0 to
// 2.
int party_end() { return std::min(std::max(menu::active_party_count(), 0), kFirstEnemy); }

void clear_work(BattleClass* s) {
  s->work_count = 0;
  for (uint64_t& e : s->work_targets) e = 0;
}
// Makes no status or duplicate test; those belong to SetTarget. With a full list or a negative
// count the battler is dropped silently.
void append_work(BattleClass* s, uint64_t b) {
  if (s->work_count < 0 || s->work_count >= kBattlers) return;
  s->work_targets[s->work_count] = b;
  s->work_count = s->work_count + 1;
}
// The stored count is clamped for reading only, so loops over it stay inside the 13 entries.
int work_size(const BattleClass* s) { return std::min(std::max(s->work_count, 0), kBattlers); }
int built_size(const BattleClass* s) { return std::min(std::max(s->target_count, 0), kBattlers); }

// Only the low byte of the returned register carries the bool, hence the mask.
bool admit(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b, uint32_t flags) {
  return (call_args(frame, ctx, BattleClass_SetTarget, {self, b, flags}) & 0xff) != 0;
}
int32_t rand_of(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), static_cast<uint32_t>(n)}));
}
bool random_target(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t side, uint32_t flags) {
  return (call_args(frame, ctx, BattleClass_SetRandomTarget, {self, static_cast<uint32_t>(side), flags}) & 0xff) != 0;
}

void admit_range(GuestFrame& frame, GuestContext* ctx, uint64_t self, int from, int to, uint32_t flags) {
  for (int i = from; i < to; ++i) admit(frame, ctx, self, record(self, i), flags);
}
// Every defeated record in use of the range, admitted with defeated allowed.
void admit_defeated(GuestFrame& frame, GuestContext* ctx, uint64_t self, int from, int to, uint32_t flags) {
  for (int i = from; i < to; ++i) {
    const BTLACT* b = act_of(record(self, i));
    // The defeated flag is added below only for records that pass this test, so SetTarget does not
    // refuse them; its other tests, such as stone, still apply.
    if (b->in_use != 0 && (b->status[0] & kDefeated) != 0)
      admit(frame, ctx, self, record(self, i), flags | kTakeDefeated);
  }
}

// The first valid id of the player's enemy targets, appended as it is.
void first_listed_enemy(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t flags) {
  // The id list lies in the frame opened by SetAtkTargetBuf, which reserves 4 x 16 = 64 bytes for
  // it. Another caller of build would have to supply the same room.
  const uint64_t list = frame.local(0);
  // With -1 in every entry, one that is never written fails the id test below instead of naming
  // record 0.
  for (int i = 0; i < kIdList; ++i) guest_write<int32_t>(list + 4 * static_cast<uint64_t>(i), -1);
  const int32_t n = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CreateTargetIDList, {self, list, 4, 4, 0}));
  const int32_t id = guest_read<int32_t>(list);
  // Safe form: an id outside the 13 records takes the random enemy instead.
  if (n > 0 && id >= 0 && id < kBattlers)
    append_work(battle_at(self), record(self, id));
  else
    random_target(frame, ctx, self, 1, flags);
}

// Runs one builder on the working list, which the caller must have cleared, because the fallbacks
// test whether it is still empty. It calls itself for the kinds that add a second builder.
void build(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t handler, int32_t kind, uint64_t attacker,
           uint64_t target, uint32_t flags) {
  // A missing attacker counts as one of the party.
  const bool enemy_attacker = attacker != 0 && act_of(attacker)->side == 1;
  switch (handler) {
    case kGivenPlayer:
      if (target != 0 && act_of(target)->side == 0) admit(frame, ctx, self, target, flags);
      // The list is still empty when the target was null, on the other side or refused by
      // SetTarget; a random player then stands in, unless the flags forbid it.
      if (battle_at(self)->work_count == 0 && (flags & kNoFallback) == 0) random_target(frame, ctx, self, 0, flags);
      return;
    case kGivenAny:
      // There is no fallback here: a null or refused target leaves the list empty.
      if (target != 0) admit(frame, ctx, self, target, flags);
      return;
    case kOwnSide: {
      // "Own" is seen from the attacker: an enemy gets records 5 to 12, anyone else the active
      // party. The loop leaves out the attacker itself, compared by id.
      const int from = enemy_attacker ? kFirstEnemy : 0, to = enemy_attacker ? kBattlers : party_end();
      for (int i = from; i < to; ++i)
        if (attacker == 0 || act_of(record(self, i))->id != act_of(attacker)->id)
          admit(frame, ctx, self, record(self, i), flags);
      // SetTarget refuses ids already listed, so the allies stay in front. With attacker 1 in a
      // party of 3 and everyone admissible, the order is 0, 2, 1, then the enemies.
      if (kind == 8) build(frame, ctx, self, kEverybody, kind, attacker, target, flags);
      // SetRandomTarget clears the working list first, so for kinds 10 and 12 the single pick
      // replaces the allies gathered above.
      if (kind == 10) random_target(frame, ctx, self, 2, flags);
      if (kind == 12) build(frame, ctx, self, kRandomOwnSide, kind, attacker, target, flags);
      return;
    }
    case kAllParty:
      admit_range(frame, ctx, self, 0, party_end(), flags);
      return;
    case kDefeatedParty:
      admit_defeated(frame, ctx, self, 0, party_end(), flags);
      return;
    case kDefeatedEnemy:
      admit_defeated(frame, ctx, self, kFirstEnemy, kBattlers, flags);
      return;
    case kGivenEnemy:
      if (target != 0 && act_of(target)->side == 1) admit(frame, ctx, self, target, flags);
      if (battle_at(self)->work_count != 0 || (flags & kNoFallback) != 0) return;
      // The fallback depends on who attacks: an enemy gets a random enemy, a party member the
      // first entry of the target id list.
      if (enemy_attacker)
        random_target(frame, ctx, self, 1, flags);
      else
        first_listed_enemy(frame, ctx, self, flags);
      return;
    case kRandomEnemy1:
      random_target(frame, ctx, self, 1, flags);
      return;
    case kRandomOwnSide:
      // SetRandomTarget has no parameter for the attacker, so it is handed over in this field, and
      // reset afterwards so that a later pick does not skip a battler left over from this one.
      battle_at(self)->random_attacker = attacker;
      random_target(frame, ctx, self, enemy_attacker ? 1 : 0, flags | kSkipAttacker);
      battle_at(self)->random_attacker = 0;
      return;
    case kEverybody:
      admit_range(frame, ctx, self, 0, kBattlers, flags);
      return;
    case kAllEnemies:
      admit_range(frame, ctx, self, kFirstEnemy, kBattlers, flags);
      return;
    case kRandomEnemy2:
      // SetRandomTarget only tests the side for zero, so 2 draws from the enemies just as 1 does.
      random_target(frame, ctx, self, 2, flags);
      return;
    case kRandomPlayer:
      random_target(frame, ctx, self, 0, flags);
      return;
    default:  // Safe form: a table entry that starts no builder builds nothing.
      return;
  }
}

}  // namespace

// The admission gate for the working list: the battler is appended only if every test passes, and
// the result tells whether it was. Callers can offer whole ranges, since unused records and
// repeats are refused here.
GUEST_NAMED(BattleClass_SetTarget, "BattleClass::SetTarget(BTLACT&, int)") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  const uint64_t a = guest_pointer(ctx, 1);
  const BTLACT* b = act_of(a);
  const uint32_t flags = guest_uint(ctx, 2);
  bool ok = b->in_use != 0;
  // Duplicates are recognised by battler id, not by address.
  for (int i = 0; ok && i < work_size(s); ++i)
    if (s->work_targets[i] != 0 && act_of(s->work_targets[i])->id == b->id) ok = false;
  // No flag lifts these two bits, unlike stone and defeated below.
  if ((b->status[1] & (kHidden | kUntargetable)) != 0) ok = false;
  if ((b->status[0] & kStone) != 0 && (flags & kTakeStone) == 0) ok = false;
  if ((b->status[0] & kDefeated) != 0 && (flags & kTakeDefeated) == 0) ok = false;
  // Bit 11 refuses party members only; an enemy carrying it can still be admitted.
  if ((b->status[1] & kPartyShielded) != 0 && b->side == 0) ok = false;
  // Safe form: a full working list takes no more.
  if (ok && work_size(s) >= kBattlers) ok = false;
  if (ok) append_work(s, a);
  guest_return_bool(ctx, ok);
}

GUEST_FUNCTION(BattleClass_SetDeadTarget, 0x39d564, "BattleClass::SetDeadTarget(int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t side = guest_int(ctx, 1);
  const uint32_t flags = guest_uint(ctx, 2);
  // The result stays in the working list; the built list is not touched.
  clear_work(battle_at(self));
  if (side != 0)
    admit_defeated(frame, ctx, self, kFirstEnemy, kBattlers, flags);
  else
    admit_defeated(frame, ctx, self, 0, party_end(), flags);
  guest_return_bool(ctx, battle_at(self)->work_count > 0);
}

// Reduces one side to a single battler, left alone in the working list. The order of precedence is
// a decoy, then a worn item that draws attacks, then a draw weighted by row. It returns false with
// an empty list when nobody is admissible.
GUEST_NAMED(BattleClass_SetRandomTarget, "BattleClass::SetRandomTarget(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t side = guest_int(ctx, 1);
  const uint32_t flags = guest_uint(ctx, 2);
  const int from = side != 0 ? kFirstEnemy : 0, to = side != 0 ? kBattlers : party_end();
  clear_work(battle_at(self));
  uint64_t admitted[kBattlers];
  int32_t weight[kBattlers];
  int n = 0;
  int32_t total = 0;
  uint64_t chosen = 0;
  for (int i = from; i < to && chosen == 0; ++i) {
    const uint64_t a = record(self, i);
    const BTLACT* b = act_of(a);
    // Defeated enemies are passed over even when the flags allow defeated targets; defeated party
    // members are left to SetTarget.
    if (b->side == 1 && (b->status[0] & kDefeated) != 0) continue;
    const uint64_t skip = battle_at(self)->random_attacker;
    if ((flags & kSkipAttacker) != 0 && skip != 0 && act_of(skip)->id == b->id) continue;
    if (!admit(frame, ctx, self, a, flags)) continue;
    // The first unblocked decoy in record order ends the search at once, without any random draw.
    if ((b->status[1] & kDecoy) != 0 && (b->status[1] & kDecoyBlock2) == 0 && (b->status[0] & kDecoyBlock1) == 0) {
      chosen = a;
      break;
    }
    admitted[n] = a;
    weight[n] = b->row == 0 ? 3 : 2;
    total = arm::add(total, weight[n]);
    ++n;
  }
  if (chosen == 0 && n == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // Candidates are asked in record order, and a number is drawn only for those with the equipment
  // flag. A draw of 49 or less settles it, so an earlier wearer is tried before a later one.
  for (int k = 0; k < n && chosen == 0; ++k)
    if ((call_args(frame, ctx, BattleClass_CheckEquipFlag, {self, admitted[k], kRandomWearFlag}) & 0xff) != 0 &&
        rand_of(frame, ctx, 100) <= 49)
      chosen = admitted[k];
  if (chosen == 0) {
    int32_t r = rand_of(frame, ctx, total);
    for (int k = 0; k < n && chosen == 0; ++k) {
      // With weights 3 and 2, a draw of 3 leaves 0 and takes the first; a draw of 4 leaves 1, then
      // -1, and takes the second. The test for the last candidate guarantees a choice.
      r = arm::sub(r, weight[k]);
      if (r <= 0 || k == n - 1) chosen = admitted[k];
    }
  }
  BattleClass* s = battle_at(self);
  // The list still holds every admitted candidate, so it is emptied before the chosen one goes in.
  clear_work(s);
  append_work(s, chosen);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(BattleClass_SetAtkTargetBuf, "BattleClass::SetAtkTargetBuf(int, BTLACT*, BTLACT*, int)") {
  GuestFrame frame(ctx, kPlace, 16 + 4 * kIdList);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t kind = guest_int(ctx, 1);
  const uint64_t attacker = guest_pointer(ctx, 2), target = guest_pointer(ctx, 3);
  const uint32_t flags = guest_uint(ctx, 4);
  BattleClass* s = battle_at(self);
  clear_work(s);
  s->target_count = 0;
  for (uint64_t& e : s->targets) e = 0;
  for (uint64_t& e : s->substitutes) e = 0;
  // The unsigned comparison also rejects negative kinds; a kind outside 0..12 runs no builder and
  // leaves an empty built list.
  if (static_cast<uint32_t>(kind) < static_cast<uint32_t>(kKinds)) {
    const uint32_t entry = guest_read<uint16_t>(guest_image_addr(kKindTable + 2 * static_cast<uint64_t>(kind)));
    build(frame, ctx, self, entry, kind, attacker, target, flags);
  }
  s = battle_at(self);
  s->target_flags = static_cast<int32_t>(flags);
  const int n = work_size(s);
  for (int i = 0; i < n; ++i) s->targets[i] = s->work_targets[i];
  s->target_count = n;
  // The working list ends empty, so a step that walks it must first call one of the functions
  // below that refill it.
  clear_work(s);
}

GUEST_FUNCTION(BattleClass_RestoreTargetBuf, 0x39de80, "BattleClass::RestoreTargetBuf()") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  clear_work(s);
  const int n = built_size(s);
  // Entries are copied without new admission tests, so battlers whose status has changed since the
  // build remain listed.
  for (int i = 0; i < n; ++i) s->work_targets[i] = s->targets[i];
  s->work_count = n;
}

// Safe form: a reflected target without a substitute adds nothing.
GUEST_FUNCTION(BattleClass_SetReflectTargetBuf, 0x39df18, "BattleClass::SetReflectTargetBuf()") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  clear_work(s);
  for (int i = 0; i < built_size(s); ++i) {
    // Targets and substitutes are parallel arrays: entry i of one belongs to entry i of the other.
    const uint64_t sub = s->substitutes[i];
    if (s->targets[i] == 0 || (act_of(s->targets[i])->status[2] & kReflected) == 0 || sub == 0) continue;
    bool taken = false;
    // Two reflected targets sharing one substitute put it in the list once.
    for (int k = 0; k < work_size(s); ++k) taken = taken || act_of(s->work_targets[k])->id == act_of(sub)->id;
    if (!taken) append_work(s, sub);
  }
}

// Safe form: a reflected target without a substitute stays itself.
GUEST_FUNCTION(BattleClass_SetHitTargetBuf, 0x39dff0, "BattleClass::SetHitTargetBuf(BTLACT*)") {
  // Replaces each reflected target by its substitute while keeping its position. Entry i still
  // answers to built target i, so nulls and repeated substitutes are kept, unlike in
  // SetReflectTargetBuf.
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  const uint64_t attacker = guest_pointer(ctx, 1);
  const bool mark = attacker != 0 && (s->action_word & kAttackerUnmarked) == 0;
  const int n = built_size(s);
  for (int i = 0; i < n; ++i) {
    uint64_t t = s->targets[i];
    if (t != 0 && (act_of(t)->status[2] & kReflected) != 0 && s->substitutes[i] != 0) t = s->substitutes[i];
    s->work_targets[i] = t;
    if (!mark || t == 0) continue;
    const BTLACT* a = act_of(attacker);
    // The mark goes on the battler actually hit, so a substitute, not the reflected target,
    // remembers the attacker with its command and target.
    guest_write<uint64_t>(t + kBtlLastAttacker, attacker);
    guest_write<int32_t>(t + kBtlAttackerCommand, a->command[0]);
    guest_write<int32_t>(t + kBtlAttackerCommand + 4, a->target);
  }
  // The list was not cleared beforehand; entries past this count may be left from earlier use, so
  // readers must stop at the count.
  s->work_count = n;
}

GUEST_FUNCTION(BattleClass_GetHitTargetCount, 0x39e154, "BattleClass::GetHitTargetCount()") {
  // Statuses are read at the time of the call, so the count can drop after the list was built. It
  // looks at the original targets, not their substitutes, and bit 11 excludes either side here.
  const BattleClass* s = battle_at(guest_pointer(ctx, 0));
  int32_t n = 0;
  for (int i = 0; i < built_size(s); ++i) {
    const BTLACT* b = act_of(s->targets[i]);
    if (s->targets[i] != 0 && (b->status[0] & (kStone | kDefeated)) == 0 &&
        (b->status[1] & (kHidden | kPartyShielded)) == 0)
      ++n;
  }
  guest_return_int(ctx, n);
}

GUEST_NAMED(BattleClass_CalcTargetDivDamage, "BattleClass::CalcTargetDivDamage(int, int, int)") {
  const int32_t spread = guest_int(ctx, 1), damage = guest_int(ctx, 2), count = guest_int(ctx, 3);
  if (count <= 1) {
    guest_return_int(ctx, damage);
    return;
  }
  // The share is in thousandths. Spread 0 gives each target half, whatever the count; otherwise 2
  // targets take 650 each and 3 take 300 + 233 = 533, so 1000 damage becomes 533.
  const int32_t share = spread == 0 ? 500 : static_cast<int32_t>(300u + arm::div(700u, static_cast<uint32_t>(count)));
  guest_return_int(ctx, arm::div(arm::mul(damage, share), 1000));
}

// The sixth pair, which only the special group takes after five kinds, is
// cleared with the five so that no group of an earlier call stays in it.
GUEST_NAMED(BattleClass_CalcEnemyGroup, "BattleClass::CalcEnemyGroup()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, BattleClass_CheckEnemyPosition, {self});
  BattleClass* s = battle_at(self);
  // A unit number of -1 marks a free pair, which the search below depends on.
  for (auto& g : s->enemy_groups) g[0] = -1, g[1] = 0;
  int groups = 0;
  int32_t special = 0;
  for (int i = kFirstEnemy; i < kBattlers; ++i) {
    const BTLACT& b = s->act[i];
    if (b.in_use == 0 || (b.status[0] & (kStone | kDefeated)) != 0) continue;
    // Enemies with bit 16 are counted apart, whatever their unit number, and form one group at the
    // end.
    if ((b.status[1] & (1u << 16)) != 0) {
      ++special;
      continue;
    }
    // Pairs fill from the front without gaps, so reaching a free one proves the kind is new. Units
    // 12, 12 and 30 give {12, 2} and {30, 1}; a sixth kind finds no pair and is not counted.
    for (int k = 0; k < kGroups; ++k) {
      int32_t* g = s->enemy_groups[k];
      if (g[0] == b.unit_no) {
        ++g[1];
        break;
      }
      if (g[0] == -1) {
        g[0] = b.unit_no;
        g[1] = 1;
        ++groups;
        break;
      }
    }
  }
  if (special == 0) return;
  // At most five kinds were counted, so this index is at most 5, the sixth pair.
  s->enemy_groups[groups][0] = kSpecialGroup;
  s->enemy_groups[groups][1] = special;
}

GUEST_FUNCTION(BattleClass_UseCountStatus, 0x39e41c, "BattleClass::UseCountStatus(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  // Bits 3 and 11 of status word 2 answer true without using anything up, and while either is set
  // the counted status below keeps its uses.
  bool used = (b->status[1] & ((1u << 3) | (1u << 11))) != 0;
  if (!used && (b->status[1] & (1u << 2)) != 0) {
    // This is the same word StatusDispExec puts into the display bits while bit 2 is set on a
    // player.
    int32_t& uses = b->magic_status[11];  // +476
    uses = arm::sub(uses, 1);
    // With 2 uses, the first call leaves 1, the second leaves 0 and clears the bit, and both
    // return true; a third returns false.
    if (uses <= 0) b->status[1] &= ~(1u << 2);
    used = true;
  }
  guest_return_bool(ctx, used);
}

// An empty function of the battle's rules, with no name in the library.
GUEST_FUNCTION(BattleClass_EmptyRule, 0x39e418, "BattleClass::(empty rule)") {}
