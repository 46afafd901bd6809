// How much HP a physical blow takes: the critical-hit decision, the element
// and race multipliers (in sixteenths, 16 normal), the attacker's revision
// shared with the magic formulas, the back-row rule and the damage formula.
// Nothing here changes HP; the only side effects are display bits and the
// draws of GameClass::Rand. Status words 1-4 are the record's status[0..3].
//
// Safe forms: a party record without a member record counts every member
// term as 0 (no revision, no attack bonus, no full-strength back row, no
// two-handed test); a weapon or hand item id without an item record carries
// no long-range flag.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/physical_damage.guest.h"
#include "game/battle/physical_rules.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/equip_rules.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;
using namespace physical;

namespace {

// Side 0 reads words 0-5 of field_param and any other side words 6-11, so the second side's
// strength percentage is word 9.
constexpr int32_t kFieldModifiers = 6;  // per side
constexpr int32_t kFieldLevel = 0, kFieldStrength = 3;
constexpr uint32_t kLongRange = 0x20;        // item flag
constexpr uint32_t kIgnoreBackRow = 0x2000;  // equipment flag
constexpr uint32_t kTransformed = 0x30;      // word 1 bits 4 and 5
constexpr uint32_t kShiftShown = 1u << 12;   // word 3

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }

int32_t side_field(const BattleClass* s, int32_t side, int32_t k) {
  const int32_t* field = reinterpret_cast<const int32_t*>(s->field_param);
  return field[(side != 0 ? kFieldModifiers : 0) + k];
}

// v + v x percent / 100.
int32_t plus_percent(int32_t v, int32_t percent) { return arm::add(v, arm::div(arm::mul(v, percent), 100)); }

// Only the low byte of the returned register holds a bool, so the rest is masked off before the
// test.
bool ask_equip_flag(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b, uint32_t mask) {
  return (call_args(frame, ctx, BattleClass_CheckEquipFlag, {self, b, mask}) & 0xff) != 0;
}

}  // namespace

// Every refusal comes before the draw, so a blow that cannot be critical leaves the random
// sequence where it was. Otherwise the attacker picks a chance in ten-thousandths and a single
// draw settles it.
GUEST_NAMED(BattleClass_CheckClitical, "BattleClass::CheckClitical(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  BTLACT* a = guest_ptr<BTLACT>(ctx->x[19]);
  // Word 1 must have neither transformed bit, word 4 must have bit 11, and word 3 must have
  // neither bit 24 nor bit 27.
  if ((status1(a) & kTransformed) != 0 || (status4(a) & bit(11)) == 0 || (status3(a) & 0x09000000u) != 0)
    return guest_return_bool(ctx, false);
  // 500 in 10000 is 5 per cent. It stays for an attacker off side 0 and for one without a member
  // record.
  int32_t chance = 500;
  if (a->side == 0 && a->member != 0) {
    // Two empty hands or dual wielding drop the chance to 3 per cent without asking the menu about
    // two-handed weapons.
    if ((a->hand_attr[0] == 0 && a->hand_attr[1] == 0) || a->dual_wield != 0) {
      chance = 300;
    } else {
      const uint64_t menu = game_address() + offsetof(GameClass, menu);
      const uint32_t id = static_cast<uint32_t>(a->id);
      bool both = (call_args(frame, ctx, MenuClass_IsBothHand, {menu, 0, id}) & 0xff) != 0;
      // The second hand is asked only when the first says no; either one raises the chance to 8
      // per cent.
      if (!both) both = (call_args(frame, ctx, MenuClass_IsBothHand, {menu, 1, id}) & 0xff) != 0;
      chance = both ? 800 : 500;
    }
  }
  guest_return_bool(ctx, rand_of(frame, ctx, 10000) < chance);
}

// The result is signed: positive hurts, 0 does nothing, negative is absorbed. The stages run weak,
// resist, immune, absorb, and a shift of mode 1 to 4 steps in at its own stage. The element
// argument is a mask, so one shared bit is enough and several shared bits count once.
GUEST_NAMED(BattleClass_CalcElementPoint, "BattleClass::CalcElementPoint(BTLACT&, int, bool)") {
  const BattleClass* s = battle_of(guest_pointer(ctx, 0));
  BTLACT* t = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const uint32_t e = guest_uint(ctx, 2);
  const bool use_shift = (guest_uint(ctx, 3) & 0xff) != 0;
  int32_t p = 16;
  // The field's element works only while field_element[2] is above 0. A field rate of 150 turns
  // the normal 16 into 24.
  if (s->field_element[2] > 0 && (static_cast<uint32_t>(s->field_element[0]) & e) != 0)
    p = arm::div(arm::mul(s->field_element[1], 16), 100);
  const bool shift = use_shift && (status2(t) & bit(22)) != 0;
  const int32_t mode = timer(t, kTimerShiftMode);
  const bool hit = (static_cast<uint32_t>(timer(t, kTimerShiftElements)) & e) != 0;
  // The shift of mode m acts on this element.
  auto shifted = [&](int32_t m) {
    // A true answer also marks the shift as shown in word 3, so this must be asked only where the
    // shift really takes effect.
    if (!shift || mode != m || !hit) return false;
    status3(t) |= kShiftShown;
    return true;
  };
  auto answer = [&](int32_t v) { guest_return_int(ctx, v); };
  const auto has = [e](uint32_t set) { return (set & e) != 0; };
  bool skip_resist = false, skip_immune = false;
  // Mode 1 stands in for the weakness test, so a target that is weak already still gets 24 and not
  // 36.
  if (shifted(1)) {
    p = arm::div(arm::mul(p, 24), 16);
  } else {
    if (has(static_cast<uint32_t>(t->element_weak))) p = arm::div(arm::mul(p, 24), 16);
    // Mode 2 halves and then skips the resist stage, so the point is not halved twice: a weak
    // target goes 16, 24, 12.
    if (shifted(2)) {
      p = arm::div(p, 2);
      skip_resist = true;
    }
  }
  if (!skip_resist) {
    if (has(static_cast<uint32_t>(t->element_resist))) p = arm::div(p, 2);
    if (shifted(3)) {
      p = 0;
      skip_immune = true;
    }
  }
  if (!skip_immune) {
    if (has(static_cast<uint32_t>(t->element_immune))) p = 0;
    // Mode 4 negates and leaves at once, whatever the absorb mask says. Immunity still wins,
    // because 0 negated is 0.
    if (shifted(4)) return answer(arm::neg(p));
  }
  answer(has(static_cast<uint32_t>(t->element_absorb)) ? arm::neg(p) : p);
}

// The steps run in a fixed order: status bits, member revision, damage boost, damage rate. Each
// one rounds, so swapping them can change the result by a point.
GUEST_NAMED(BattleClass_CalcRevisionDmg, "BattleClass::CalcRevisionDmg(BTLACT&, int, bool)") {
  BTLACT* a = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  int32_t d = guest_int(ctx, 2);
  const bool physical = (guest_uint(ctx, 3) & 0xff) != 0;
  const uint32_t w1 = status1(a);
  if (physical) {
    if ((w1 & bit(9)) != 0) d = arm::add(d, arm::shr(d, 1));
    if ((w1 & bit(14)) != 0) d = arm::shr(d, 1);
    // Either transformed bit wipes out a physical blow, while the magic branch is zeroed by bit 5
    // alone.
    if ((w1 & kTransformed) != 0) d = 0;
  } else {
    if ((w1 & bit(3)) != 0) d = arm::shr(d, 1);
    if ((w1 & bit(14)) != 0) d = arm::shr(d, 1);
    if ((w1 & bit(5)) != 0) d = 0;
  }
  if (a->in_use != 0 && a->side == 0) {
    const int32_t revision = member_value(a, physical ? kMemberPhysicRevision : kMemberMagicRevision);
    // The percentage is held to 0-200: a revision of -150 gives 0, and 150 gives 200. Without a
    // member record it is 100.
    const int32_t r = std::min(200, std::max(0, arm::add(revision, 100)));
    d = std::max(0, arm::div(arm::mul(d, r), 100));
  }
  if ((status2(a) & bit(19)) != 0) {
    d = arm::div(arm::mul(d, timer(a, kTimerDamageBoost)), 100);
    status4(a) |= bit(31);
  }
  guest_return_int(ctx, arm::div(arm::mul(d, word_at(a, kBtlDamageRate)), 100));
}

// Answers whether the back-row halving applies to this attacker, not whether anyone stands in the
// back row; the damage formula checks the rows. Each exemption returns false early.
GUEST_NAMED(BattleClass_IsAtkRangeBack, "BattleClass::IsAtkRangeBack(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* a = guest_ptr<BTLACT>(ctx->x[20]);
  if (a->side == 0) {
    // With a command value other than -1 the action's own weapon decides alone; otherwise both
    // hands are looked at.
    if (a->command_value != -1) {
      const int32_t weapon = word_at(a, kBtlWeaponItemId);
      if (weapon != 0 && (item_flags(frame, ctx, weapon) & kLongRange) != 0) return guest_return_bool(ctx, false);
    } else {
      int32_t long_hands = 0;
      for (int h = 0; h < 2; ++h) {
        a = guest_ptr<BTLACT>(ctx->x[20]);
        if (a->hand_item[h] > 0 && a->hand_attr[h] > 0 && (item_flags(frame, ctx, a->hand_item[h]) & kLongRange) != 0)
          ++long_hands;
      }
      a = guest_ptr<BTLACT>(ctx->x[20]);
      // A dual wielder needs long range in both hands, while for others one such hand is enough.
      if (a->dual_wield != 0 ? long_hands == 2 : long_hands >= 1) return guest_return_bool(ctx, false);
    }
    const MEMBER_STATUS* m = member_of(a);
    if (m != nullptr && (m->rule_flags & kMemberRuleFullBackRow) != 0) return guest_return_bool(ctx, false);
  }
  if ((status3(a) & bit(13)) != 0 || (status2(a) & 0x8400u) != 0) return guest_return_bool(ctx, false);
  guest_return_bool(ctx, !ask_equip_flag(frame, ctx, ctx->x[19], ctx->x[20], kIgnoreBackRow));
}

// A thin entry for guest callers; the damage formula calls killer_point directly.
GUEST_NAMED(BattleClass_CalcKillerPoint, "BattleClass::CalcKillerPoint(BTLACT&, int)") {
  guest_return_int(ctx, killer_point(guest_ptr<BTLACT>(guest_pointer(ctx, 1)), guest_uint(ctx, 2)));
}

// Builds p (power less defence, in 64ths) and base (a multiplier in 64ths), then multiplies them
// and drops both scales. With level 10, strength 20, attack 50, defence 20, a draw of 0 and all
// rates neutral, base is 280, p is 3200 - 1280 = 1920, and the damage is 131.
GUEST_NAMED(BattleClass_CalcPhysicAttackDmg, "BattleClass::CalcPhysicAttackDmg(BTLACT&, BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const int32_t rate = guest_int(ctx, 3);
  const uint64_t self = ctx->x[19], aa = ctx->x[20], ta = ctx->x[21];
  BTLACT* a = guest_ptr<BTLACT>(aa);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  auto answer = [ctx](int32_t v) { guest_return_int(ctx, v); };
  // This rule comes before the fixed damage and wins when both are set. Neither draws a random
  // number nor looks at element, defence or row.
  if (guest_read<uint8_t>(aa + kBtlRuleFlags + 2) != 0) return answer(arm::sub(t->hp, 1));
  if (a->action_flag != 0) return answer(a->action_value);

  // Base and power.
  const BattleClass* s = battle_of(self);
  const bool player = a->side == 0;
  int32_t base = 0, power = 0;
  if (!player) {
    // Off side 0 the field's strength percentage raises the attack power; on side 0 it raises the
    // strength inside base instead.
    power = std::max(0, plus_percent(a->attack, side_field(s, a->side, kFieldStrength)));
    base = arm::mul(word_at(a, kBtlAttackMultiplier), 64);
  } else {
    const int32_t level = std::max(0, plus_percent(a->level, side_field(s, 0, kFieldLevel)));
    const int32_t strength = std::max(0, plus_percent(boosted_strength(a), side_field(s, 0, kFieldStrength)));
    base = std::max(64, arm::mul(4, arm::add(level, arm::mul(3, strength))));
    power = a->attack;
    const int32_t fraction = a->max_hp == 0 ? 0 : arm::div(arm::mul(a->hp, 100), a->max_hp);
    const int32_t high = member_value(a, kMemberAttackUpAtHighHp);
    // This bonus grows with the HP left and the next one with the HP lost. With power 200, both at
    // 50 and 30 per cent HP, the first adds 30; the second works on 230 and adds 80, giving 310.
    if (high > 0) power = arm::add(power, arm::div(arm::mul(arm::div(arm::mul(power, high), 100), fraction), 100));
    const int32_t low = member_value(a, kMemberAttackUpAtLowHp);
    if (low > 0)
      power = arm::add(power, arm::div(arm::mul(arm::div(arm::mul(power, low), 100), arm::sub(100, fraction)), 100));
  }
  // A rate of 0 or below leaves base as it is and does not zero it.
  if (rate >= 1) base = arm::div(arm::mul(base, rate), 100);
  ctx->x[22] = static_cast<uint32_t>(base);  // kept across the calls below

  // Element and race.
  uint32_t element = uword_at(a, kBtlActionElement), killer = uword_at(a, kBtlActionKillerRaces);
  // The action's own element and races come first and the attacker's fill in for a 0. On side 0,
  // word 4 bit 18 blocks that, and an element of 0 then matches no mask.
  if (!(player && (status4(a) & bit(18)) != 0)) {
    if (element == 0) element = uword_at(a, kBtlAttackElement);
    if (killer == 0) killer = uword_at(a, kBtlKillerRaces);
  }
  const int32_t pe = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcElementPoint, {self, ta, element, 1}));
  // Only the size of the element point is multiplied in; its sign is put back at the end, so the
  // clamps at 0 between do not erase an absorbed blow.
  const int32_t ae = pe < 0 ? arm::neg(pe) : pe;
  a = guest_ptr<BTLACT>(aa);
  t = guest_ptr<BTLACT>(ta);
  const int32_t race = killer_point(t, killer);

  // Power, spread and defence.
  const int32_t spread = std::max(128, arm::div(arm::mul(power, 64), 20));
  const bool beast = (status1(t) & kTransformed) != 0;
  const int32_t y = arm::mul(power, beast ? 128 : 64);
  int32_t defence = 0;
  if (!beast) {
    // The status bit is itself the shift count. Each of the two bits halves the defence, and both
    // together quarter it.
    defence = arm::shr(arm::mul(word_at(t, kBtlDefence), 64), (status1(t) >> 14) & 1u);
    defence = arm::shr(defence, (status2(t) >> 19) & 1u);
  }
  int32_t p = arm::div(arm::mul(word_at(a, kBtlPhysicAttackRate), y), 32);
  if ((status4(a) & bit(28)) != 0) p = arm::div(arm::mul(p, timer(a, kTimerBoostAttack)), 100);
  if ((status4(a) & bit(25)) == 0) {
    p = arm::add(p, rand_of(frame, ctx, spread));
    a = guest_ptr<BTLACT>(aa);
    t = guest_ptr<BTLACT>(ta);
  }
  // This attacker bit skips every reduction on the target's side, not just defence: damage rate,
  // percentage, vitality and the damage-taken boost as well.
  if ((status2(a) & bit(14)) == 0) {
    p = std::max(0, arm::sub(p, defence));
    p = arm::div(arm::mul(p, word_at(t, kBtlPhysicDamageRate)), 32);
    const int32_t percent = word_at(t, kBtlPhysicDamagePercent);
    // An absorbed blow ignores a percentage of 100 or less, so the target's protection does not
    // shrink what it gains.
    if (!(pe < 0 && percent <= 100)) p = arm::div(arm::mul(p, percent), 100);
    // Vitality 64 leaves 192/256, three quarters; 256 or more leaves nothing.
    if (t->side == 0) p = arm::div(arm::mul(p, std::max(0, arm::sub(256, boosted_vitality(t)))), 256);
    if ((status4(t) & bit(28)) != 0) p = arm::div(arm::mul(p, timer(t, kTimerBoostDamageTaken)), 100);
  }
  if ((status4(a) & bit(10)) != 0) p = arm::div(arm::mul(p, 150), 100);
  p = arm::div(arm::mul(arm::div(arm::mul(p, ae), 16), race), 16);
  p = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcRevisionDmg, {self, aa, static_cast<uint32_t>(p), 1}));
  ctx->x[23] = static_cast<uint32_t>(p);
  const bool back = (call_args(frame, ctx, BattleClass_IsAtkRangeBack, {self, aa}) & 0xff) != 0;
  p = static_cast<int32_t>(ctx->x[23]);
  a = guest_ptr<BTLACT>(aa);
  t = guest_ptr<BTLACT>(ta);
  // Each fighter in row 1 halves the damage on its own, so two of them quarter it.
  if (back) {
    if (a->row == 1) p = arm::shr(p, 1);
    if (t->row == 1) p = arm::shr(p, 1);
  }
  if ((status2(t) & bit(20)) != 0) p = arm::shr(p, 1);
  p = std::max(arm::shr(arm::mul(p, static_cast<int32_t>(ctx->x[22])), 12), 0);
  // CalcRevisionDmg has already zeroed this attacker's blow, so the 1 has to be set after
  // everything else; an absorbed one becomes -1.
  if ((status1(a) & bit(5)) != 0) p = 1;
  answer(pe < 0 ? arm::neg(p) : p);
}
