// Physical blows applied: the weapon an attack uses, hit or miss, the
// damage turned into pending HP or MP changes of the target (and of the
// attacker for drains and abilities) under the damage limits, the statuses
// to inflict or wake from, and the result bits of word 3 the display reads.
// HP and MP change when the hit record is committed. Status words 1-4 are
// the record's status[0..3].
//
// Safe forms: a party record without a member record has no absorb or MP
// gain rate and keeps its attack parameters; an item id without an item
// record carries no restore or drain flag; null battlers change nothing; at
// most 13 chosen targets are taken; the pending HP and MP words take each
// change whole before their limit (no 32-bit wrap turns a loss into a gain).
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/physical_attack.guest.h"
#include "game/battle/physical_damage.guest.h"
#include "game/battle/physical_rules.h"
#include "game/core/state/member_status.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;
using namespace physical;

namespace {

constexpr uint32_t kLiftedLimit = 0x10000;               // btlFlags
constexpr uint32_t kUndead = 0x80;                       // races
constexpr uint32_t kRestores = 0x800, kDrains = 0x1000;  // item flags
constexpr uint32_t kTransformed = 0x30;                  // word 1 bits 4 and 5
// Word 3 result bits.
constexpr uint32_t kMiss = 0x2, kHpShown = 0x10, kStatusShown = 0x81, kNoHitDisplay = 0x20000000;
constexpr int32_t kMpLimit = 9999;

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }
bool lifted(uint64_t self) { return (battle_of(self)->action_word & kLiftedLimit) != 0; }

// The MP change clamped to -9999 .. 9999.
int32_t clamp_mp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kMpLimit, kMpLimit)); }
// The addends are widened first: a pending -9000 and a change of -2000 sum to -11000 before the
// limit brings them to -9999.
int64_t wide(int32_t v) { return v; }

// The pending HP change v: word 3 gets 0x19 for a loss, 0x11 otherwise.
void add_hp(BTLACT* b, int32_t v, bool lift) {
  // The bits are ORed in, so a loss and a later gain on the same battler leave 0x19, with the loss
  // bit 0x8 still set. A change of 0 counts as no loss and sets 0x11.
  status3(b) |= v < 0 ? 0x19u : 0x11u;
  word_at(b, kBtlHitHp) = limit_hp(wide(word_at(b, kBtlHitHp)) + v, lift);
}
// The pending MP change v: 0x29 for a loss, 0x21 otherwise.
void add_mp(BTLACT* b, int32_t v) {
  status3(b) |= v < 0 ? 0x29u : 0x21u;
  word_at(b, kBtlHitMp) = clamp_mp(wide(word_at(b, kBtlHitMp)) + v);
}

// Reach: the target is out of reach of this attacker.
bool out_of_reach(BTLACT* a, BTLACT* t) {
  // Each attacker bit only matters together with its own mark on the target. The hit test and the
  // targeting test share this rule, so a change here moves both.
  return ((status4(a) & bit(13)) != 0 && word_at(t, kBtlValueA) != 0) ||
         ((status4(a) & bit(14)) != 0 && (status1(t) & bit(13)) != 0);
}

// Zero gives 1, so a product with this sign keeps a zero amount at zero.
int32_t sign_of(int32_t v) { return v < 0 ? -1 : 1; }
int32_t magnitude(int32_t v) { return v < 0 ? arm::neg(v) : v; }

}  // namespace

GUEST_NAMED(BattleClass_AddDamageHP, "BattleClass::AddDamageHP(BTLACT*, int)") {
  const uint64_t b = guest_pointer(ctx, 1);
  if (b != 0) add_hp(guest_ptr<BTLACT>(b), guest_int(ctx, 2), lifted(guest_pointer(ctx, 0)));
}

GUEST_NAMED(BattleClass_AddDamageMP, "BattleClass::AddDamageMP(BTLACT*, int)") {
  const uint64_t b = guest_pointer(ctx, 1);
  if (b != 0) add_mp(guest_ptr<BTLACT>(b), guest_int(ctx, 2));
}

// Limits the stored word in place and leaves word 3 alone, unlike the add functions. The lifted
// bit of the action word picks the limit.
GUEST_NAMED(BattleClass_LimitDamageHP, "BattleClass::LimitDamageHP(BTLACT*)") {
  const uint64_t b = guest_pointer(ctx, 1);
  if (b == 0) return;
  int32_t& hit = word_at(guest_ptr<BTLACT>(b), kBtlHitHp);
  hit = limit_hp(hit, lifted(guest_pointer(ctx, 0)));
}

// Holds the word within kHpLimit either way without asking for the lifted bit, so 12000 becomes
// 9999 even while the limit is lifted.
GUEST_NAMED(BattleClass_ClampDamageHP, "BattleClass::ClampDamageHP(BTLACT*)") {
  const uint64_t b = guest_pointer(ctx, 1);
  if (b == 0) return;
  int32_t& hit = word_at(guest_ptr<BTLACT>(b), kBtlHitHp);
  hit = std::clamp(hit, -static_cast<int32_t>(kHpLimit), static_cast<int32_t>(kHpLimit));
}

// Hand -1 stands for a blow with the member's total values; 0 or 1 picks the values of a single
// hand. The weapon id and the hand fields are written for every battler, the attack parameters
// only for side 0 with a member record.
GUEST_NAMED(BattleClass_SetUseWeaponParam, "BattleClass::SetUseWeaponParam(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  const int32_t hand = guest_int(ctx, 2);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  // Both weapon bits are cleared before any branch, so a bare hand or a weapon without the flags
  // does not inherit the restore or drain of the previous one.
  status4(b) &= ~0x30000u;
  b->command_value = hand;
  int32_t h = hand;
  // For -1 the hand at hand_mode & 1 is taken if it holds a weapon, else the other one. With mode
  // 1 and hand 1 armed, h is 1 and the index 1 - (2 & 1) = 1; with hand 1 bare, h is 0 and the
  // index 1 - (1 & 1) = 0.
  if (hand == -1) h = b->hand_attr[b->hand_mode & 1] != 0 ? 1 : 0;
  const int32_t index = 1 - (arm::add(h, b->hand_mode) & 1);
  b->hand_in_use = index;
  if ((status1(b) & kTransformed) != 0 || b->hand_attr[index] == 0) {
    word_at(b, kBtlWeaponItemId) = 0;
  } else {
    const int32_t item = b->hand_item[index];
    word_at(b, kBtlWeaponItemId) = item;
    if (item != 0 && (status4(b) & bit(15)) != 0) {
      const uint32_t flags = item_flags(frame, ctx, item);
      b = guest_ptr<BTLACT>(ctx->x[19]);
      // SetNormalPhysicAttack reads these two bits: 0x20000 reverses the damage, 0x10000 makes the
      // blow a drain.
      if ((flags & kRestores) != 0) status4(b) |= 0x20000u;
      if ((flags & kDrains) != 0) status4(b) |= 0x10000u;
    }
  }
  if (b->side != 0 || b->member == 0) return;
  const uint64_t m = b->member;
  // The hand values are signed 16-bit pairs indexed by hand, so a stored -300 arrives in the
  // 32-bit battler word as -300.
  auto hand_word = [m, index](size_t array) {
    return static_cast<int32_t>(guest_read<int16_t>(m + array + 2 * static_cast<uint64_t>(index)));
  };
  if (hand == -1) {
    b->attack = guest_read<int32_t>(m + kMemberTotalAttack);
    word_at(b, kBtlAccuracy) = guest_read<int32_t>(m + kMemberTotalAccuracy);
    word_at(b, kBtlAttackElement) = guest_read<int16_t>(m + kMemberAttributeWords);
    word_at(b, kBtlKillerRaces) = guest_read<int16_t>(m + kMemberAttributeWords + 2 * 5);
    word_at(b, kBtlAttackStatus) = guest_read<int32_t>(m + kMemberTotalStatus);
    word_at(b, kBtlAttackStatusChance) = guest_read<int32_t>(m + kMemberTotalStatusChance);
  } else {
    b->attack = hand_word(kMemberHandAttack);
    word_at(b, kBtlAccuracy) = hand_word(kMemberHandAccuracy);
    word_at(b, kBtlAttackElement) = hand_word(kMemberHandElement);
    word_at(b, kBtlKillerRaces) = hand_word(kMemberHandKillerRaces);
    word_at(b, kBtlAttackStatus) = hand_word(kMemberHandStatus);
    word_at(b, kBtlAttackStatusChance) = hand_word(kMemberHandStatusChance);
  }
}

// Reach is tested first, so even a sure hit fails out of reach. Neither the reach test nor the
// sure hits draw a random number.
GUEST_NAMED(BattleClass_IsPhysicHit, "BattleClass::IsPhysicHit(BTLACT&, BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  BTLACT* a = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  BTLACT* t = guest_ptr<BTLACT>(guest_pointer(ctx, 2));
  if (out_of_reach(a, t)) return guest_return_bool(ctx, false);
  if ((status2(a) & bit(13)) != 0 || (status1(t) & 0x02000030u) != 0) return guest_return_bool(ctx, true);
  int32_t evasion = word_at(t, kBtlEvasion);
  if ((status1(t) & bit(2)) != 0) evasion = arm::div(evasion, 2);
  // The chance is out of 10000. Equal accuracy and evasion give 1480000 / 255 = 5803; a lead of
  // 107 gives 10000, and a deficit of 149 gives -39, which no draw from 0 up can meet. The
  // comparison below includes equality, so a chance of 0 still hits on a draw of 0.
  int32_t chance = arm::div(arm::add(arm::mul(arm::sub(word_at(a, kBtlAccuracy), evasion), 10000), 1480000), 255);
  if ((status1(a) & bit(2)) != 0) chance = arm::shr(chance, 1);
  guest_return_bool(ctx, rand_of(frame, ctx, 10000) <= chance);
}

GUEST_NAMED(BattleClass_IsAttackStatusHit, "BattleClass::IsAttackStatusHit(BTLACT&, BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_pointer(ctx, 2);
  BTLACT* a = guest_ptr<BTLACT>(ctx->x[19]);
  BTLACT* t = guest_ptr<BTLACT>(ctx->x[20]);
  const uint32_t inflicted = uword_at(a, kBtlAttackStatus);
  const int32_t chance = word_at(a, kBtlAttackStatusChance);
  // One guarded bit, or one bit the target already has, refuses the whole set; bits 6 to 8 are
  // left out of the second test. All of this comes before the draw, so a closed target uses up no
  // random number.
  const bool open = (status1(t) & 0xc0u) == 0 && (status2(t) & 0xc00u) == 0 && word_at(t, kBtlValueA) == 0 &&
                    (inflicted & uword_at(t, kBtlStatusGuard)) == 0 && (inflicted & status1(t) & ~0x1c0u) == 0 &&
                    chance >= 1;
  // The draw must be below the chance, unlike the hit roll: with 50, a draw of 49 passes and 50
  // fails.
  if (!open || rand_of(frame, ctx, 99) >= chance) return guest_return_bool(ctx, false);
  t = guest_ptr<BTLACT>(ctx->x[20]);
  // Word 3 bits 20 and 21 protect targets outside side 1. They are tested after the draw, so the
  // random sequence advances even when they refuse.
  guest_return_bool(ctx, t->side == 1 || (status3(t) & 0x300000u) == 0);
}

GUEST_NAMED(BattleClass_IsPhysicTargetable, "BattleClass::IsPhysicTargetable(BTLACT&, BTLACT&)") {
  BTLACT* a = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  BTLACT* t = guest_ptr<BTLACT>(guest_pointer(ctx, 2));
  guest_return_bool(ctx, !out_of_reach(a, t) && (status2(t) & 0xc00u) == 0);
}

// The hook may run the blow itself (the difficulty scaling) and answer
// nonzero, or change the battlers the game code reads after it.
GUEST_FUNCTION(BattleClass_SetNormalPhysicAttack, 0x39f1fc,
               "BattleClass::SetNormalPhysicAttack(BTLACT&, BTLACT&, bool)") {
  // The hook runs before the arguments are copied to the saved registers, so a target it puts in
  // x2 is the one struck.
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3) & 0xff;
  const uint64_t self = ctx->x[19], aa = ctx->x[20], ta = ctx->x[21];
  BTLACT* a = guest_ptr<BTLACT>(aa);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  // Captures t by reference, so it marks the current target after t is read again below.
  auto miss = [&t] { status3(t) |= kMiss; };

  if ((status2(t) & 0x808u) != 0) return miss();
  // Each blow uses up one count and misses without a hit roll. A count of 3 covers three blows;
  // the one that finds 1 or less also ends the status.
  if ((status2(t) & bit(2)) != 0) {
    const int32_t before = timer(t, kTimerBlinkCount);
    timer(t, kTimerBlinkCount) = arm::sub(before, 1);
    if (before <= 1) status2(t) &= ~bit(2);
    return miss();
  }
  // Set before the hit roll, so the flag stays on the target even if the blow misses.
  if ((status2(a) & bit(10)) != 0) uword_at(t, kBtlHitFlags) |= 0x40u;
  const bool hit = (call_args(frame, ctx, BattleClass_IsPhysicHit, {self, aa, ta}) & 0xff) != 0;
  a = guest_ptr<BTLACT>(aa);
  t = guest_ptr<BTLACT>(ta);
  if (!hit) return miss();
  uword_at(t, kBtlHitFlags) |= 0x1u | (a->side == 0 ? 0x80u : a->side == 1 ? 0x100u : 0u);

  int32_t d = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcPhysicAttackDmg, {self, aa, ta, 100}));
  a = guest_ptr<BTLACT>(aa);
  t = guest_ptr<BTLACT>(ta);
  const bool undead = (uword_at(t, kBtlRaces) & kUndead) != 0;
  // From here a positive d is a loss and a negative one restores. Several reversal causes together
  // still reverse once, and an undead target is never reversed.
  if ((ctx->x[22] != 0 || (status4(a) & 0x20040u) != 0) && !undead) d = arm::neg(d);

  // A nonzero action element replaces the weapon's element entirely, including its drain bit.
  uint32_t element = uword_at(a, kBtlActionElement);
  if (element == 0) element = uword_at(a, kBtlAttackElement);
  const bool drain = (element & 0x100u) != 0 || (status4(a) & 0x10080u) != 0;
  // An undead target swaps the roles in a drain: it receives, and the attacker becomes the victim.
  BTLACT* receiver = drain ? (undead ? t : a) : nullptr;
  BTLACT* victim = drain && undead ? a : t;
  const bool mp_attack = (status4(a) & bit(5)) != 0;
  // An MP drain is cut to what the victim has left before either side is changed, so both move by
  // the same amount: 40 MP with a total of -10 allows 30.
  if (drain && mp_attack) {
    const int32_t left = std::max(0, arm::add(victim->mp, word_at(victim, kBtlHitMpTotal)));
    d = arm::mul(sign_of(d), std::min(magnitude(d), left));
  }
  const int32_t x = (status2(victim) & bit(24)) != 0 ? 0 : d;
  // The receiver's share g is bounded by the victim's remaining HP, while the victim still takes
  // the full x. A blow of 87 on 50 HP with a total of -20 gives the receiver 30.
  int32_t g = x;
  if (!mp_attack)
    g = x < 0 ? arm::neg(magnitude(x))
              : std::min(magnitude(x), std::max(0, arm::add(victim->hp, word_at(victim, kBtlHitHpTotal))));
  const int32_t s = !mp_attack && x < 0 ? -1 : 1;

  const bool lift = lifted(self);
  if (!mp_attack) {
    if (receiver != nullptr) add_hp(receiver, g, lift);
    status3(victim) |= x > 0 ? 0x19u : 0x11u;
    // x counts as a loss here, so it is subtracted. The 64-bit difference keeps the smallest int32
    // value a gain when its sign turns.
    word_at(victim, kBtlHitHp) = limit_hp(wide(word_at(victim, kBtlHitHp)) - x, lift);
    // The two abilities work only between opposing sides. A self-inflicted drain on undead, where
    // attacker and victim are one, is excluded too.
    if ((status3(a) & bit(27)) == 0 && a->id != victim->id && a->side != victim->side) {
      const int32_t absorb = member_value(a, kMemberHpAbsorbRate);
      if (a->side == 0 && g != 0 && (status4(a) & bit(15)) != 0 && absorb >= 1) {
        // The absorbed amount is taken from x and bounded by the victim's HP: 87 at 50 percent
        // gives 43, or 20 from a victim with 20 HP. The sign s turns it into a loss when the blow
        // restored.
        const int32_t amount = std::min(victim->hp, magnitude(arm::div(arm::mul(x, absorb), 100)));
        call_args(frame, ctx, BattleClass_AddDamageHP, {self, aa, static_cast<uint32_t>(arm::mul(s, amount))});
        a = guest_ptr<BTLACT>(aa);
        t = guest_ptr<BTLACT>(ta);
      }
      const int32_t gain = member_value(victim, kMemberMpGainRate);
      if (victim->side == 0 && a->side == 1 && x >= 1 && gain >= 1) {
        word_at(victim, kBtlHitMp) =
            clamp_mp(wide(word_at(victim, kBtlHitMp)) + std::max(1, arm::div(arm::mul(x, gain), 100)));
        status3(victim) |= 0x21u;
      }
    }
  } else {
    if (receiver != nullptr) add_mp(receiver, g);
    status3(victim) |= x > 0 ? 0x29u : 0x21u;
    word_at(victim, kBtlHitMp) = clamp_mp(wide(word_at(victim, kBtlHitMp)) - x);
  }

  // Either of the two status bits on the target marks both for removal. An MP blow sets 0x29 or
  // 0x21, which lacks the HP bit, and so does not wake by itself.
  if ((status3(t) & kHpShown) != 0 && (status1(t) & 0xc00u) != 0) uword_at(t, kBtlHitStatus) |= 0xc00u;

  // Receiver and victim are kept as record addresses across the status roll.
  ctx->x[23] = receiver != nullptr ? guest_addr(receiver) : 0;
  ctx->x[24] = guest_addr(victim);
  // The status roll comes last in the condition, so a target whose pending HP change leaves it
  // below 1 draws nothing.
  if ((status4(a) & bit(12)) != 0 && arm::add(t->hp, word_at(t, kBtlHitHp)) >= 1 && (status2(a) & bit(30)) == 0 &&
      (call_args(frame, ctx, BattleClass_IsAttackStatusHit, {self, aa, ta}) & 0xff) != 0) {
    a = guest_ptr<BTLACT>(aa);
    t = guest_ptr<BTLACT>(ta);
    victim = guest_ptr<BTLACT>(ctx->x[24]);
    status3(t) |= kStatusShown;
    uint32_t bits = uword_at(a, kBtlAttackStatus);
    if (victim->side == 1) bits &= ~bit(13);
    uword_at(t, kBtlHitStatus + 8) |= bits;
    uword_at(a, kBtlActMsgBits) |= bits;
  }
  a = guest_ptr<BTLACT>(aa);
  // A nonzero rule byte 1 keeps the hit display. Otherwise victim and receiver both get the bit; a
  // miss returned earlier and never gets it.
  if (guest_read<uint8_t>(aa + kBtlRuleFlags + 1) != 0) return;
  status3(guest_ptr<BTLACT>(ctx->x[24])) |= kNoHitDisplay;
  if (ctx->x[23] != 0) status3(guest_ptr<BTLACT>(ctx->x[23])) |= kNoHitDisplay;
}

GUEST_NAMED(BattleClass_SetTargetNormalPhysicAttack, "BattleClass::SetTargetNormalPhysicAttack(BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  // The work list must be built before the loop, which reads only that list and not the selection.
  work_from_selection(battle_of(ctx->x[19]), ctx->x[20]);
  for (ctx->x[22] = 0; static_cast<int32_t>(ctx->x[22]) < battle_of(ctx->x[19])->work_count &&
                       static_cast<int32_t>(ctx->x[22]) < kBattlers;
       ++ctx->x[22]) {
    const uint64_t t = battle_of(ctx->x[19])->work_targets[ctx->x[22]];
    // Empty slots are skipped here because the blow reads its target without a null test.
    if (t == 0) continue;
    call_args(frame, ctx, BattleClass_SetNormalPhysicAttack, {ctx->x[19], ctx->x[20], t, ctx->x[21]});
  }
}
