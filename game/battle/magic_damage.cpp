// The magic side of the battle rules: whether a magic hits, whether a
// reflecting target sends it to another battler, how much HP a magic
// changes (the normal magic attack with the caller's power, and the magic
// record's own formula) and how that change is written as pending HP or MP
// changes of the target and of a drain partner. Status words 1-4 are the
// record's status[0..3]; the change is negative for damage.
//
// The formula, HP and MP kinds are chosen through the library's byte tables
// at 0x3184ea, 0x3184f2 and 0x3184f6 by entry value; any other value stops
// the program.
//
// Safe forms: a magic id without a magic record never hits, is never
// reflected and changes nothing (its HP change is 0); an item without a
// record has a power of 0; a party caster without a member record has no
// spell revision.
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_values.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/magic_damage.guest.h"
#include "game/battle/magic_rules.h"
#include "game/battle/physical_attack.guest.h"
#include "game/battle/physical_damage.guest.h"
#include "game/battle/physical_rules.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;
using namespace magic;

namespace {

// One byte per entry, indexed by kind minus 1. The formula table has 8 entries and each of the
// other two has 4, so the three lie back to back; write_change and CalcMagicDmg check the kind's
// range before they read.
constexpr uint64_t kFormulaTable = 0x3184ea, kHpKindTable = 0x3184f2, kMpKindTable = 0x3184f6;
// Distance in int32 entries from side 0's block to the block shared by every other side value.
constexpr int32_t kFieldModifiers = 6;
constexpr uint32_t kNoSpread = 0x02000000u;    // word 4
constexpr uint32_t kNoMagicDefence = 0x4000u;  // word 2
// Applied in both directions, so a pending MP change stays within -999 to 999.
constexpr int32_t kMpLimit = 999;

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }

int32_t side_field(uint64_t self, int32_t side, int32_t k) {
  const int32_t* field = reinterpret_cast<const int32_t*>(battle_of(self)->field_param);
  return field[(side != 0 ? kFieldModifiers : 0) + k];
}
// max(0, level + level x percent / 100) with the side's level percent.
int32_t field_level(uint64_t self, BTLACT* b, int32_t side) {
  // With level 50 and a percent of -20 the result is 50 - 10 = 40. A percent below -100 would turn
  // the sum negative, hence the floor of 0.
  return std::max(0, arm::add(b->level, arm::div(arm::mul(b->level, side_field(self, side, 0)), 100)));
}
int32_t magnitude(int32_t v) { return v < 0 ? arm::neg(v) : v; }
uint8_t rule_byte(uint64_t b, int k) { return guest_read<uint8_t>(b + kBtlRuleFlags + static_cast<uint64_t>(k)); }

int32_t param_of(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b, int32_t param) {
  return static_cast<int32_t>(
      call_args(frame, ctx, BattleClass_GetCharacterParam, {self, b, 4, static_cast<uint32_t>(param)}));
}
// The sign and the size are used separately: a negative result turns damage into a gain, and the
// magnitude is a factor in sixteenths, so 16 leaves the amount unchanged.
int32_t element_point(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t t, uint32_t elements) {
  return static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcElementPoint, {self, t, elements, 1}));
}
int32_t magic_revision(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t c, int32_t h) {
  return static_cast<int32_t>(
      call_args(frame, ctx, BattleClass_CalcRevisionDmg, {self, c, static_cast<uint32_t>(h), 0}));
}

// The magic defence of a target of the other side: its defence under the 255
// rule, its magic damage rate (skipped for an absorbed element unless above
// 100) and, for a party target, the reduction by its two magic stats.
int32_t magic_defence(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t ta, int32_t h, int32_t pe) {
  BTLACT* t = guest_ptr<BTLACT>(ta);
  // This status bit drops the defence to 0. The cap of 255 keeps the factor below from turning
  // negative.
  const int32_t d = std::min(255, (status1(t) & 0x20u) != 0 ? 0 : word_at(t, kMagicDefence));
  // A defence of 0 keeps all of h and 255 leaves nothing; h = 1000 against a defence of 51 gives
  // 204 x 1000 / 255 = 800.
  h = arm::div(arm::mul(arm::sub(255, d), h), 255);
  const int32_t rate = word_at(t, kMagicDamageRate);
  // The rate counts in 32nds, so 32 is neutral and 100 turns 800 into 2500.
  if (!(pe < 0 && rate <= 100)) h = arm::div(arm::mul(h, rate), 32);
  if (t->side == 0) {
    const int32_t p3 = param_of(frame, ctx, self, ta, 3);
    const int32_t p4 = param_of(frame, ctx, self, ta, 4);
    // The two stats together take away their sum in 512ths: a sum of 128 keeps 384/512, three
    // quarters. From 512 upwards the factor stays at 0 instead of going negative.
    h = arm::div(arm::mul(h, std::max(0, arm::sub(512, arm::add(p3, p4)))), 512);
  }
  return h;
}

// u + Rand(max(128, u / 20)).
int32_t spread(GuestFrame& frame, GuestContext* ctx, int32_t u) {
  // u carries the power times 64, so the minimum range of 128 is worth two points of power. The
  // twentieth takes over once u reaches 2580; for u = 6400 the range is 320.
  return arm::add(u, physical::rand_of(frame, ctx, std::max(128, arm::div(u, 20))));
}

uint8_t table_entry(uint64_t table, int32_t index) {
  return guest_read<uint8_t>(guest_image_addr(table + static_cast<uint32_t>(index)));
}

// The pending HP or MP change of one battler: the word, its result flags, its
// limit.
struct Words {
  // Offset of the pending word within the battler, as word_at takes it.
  size_t hit;
  // Selects the fixed MP limit; otherwise physical::limit_hp bounds the sum.
  bool mp;
};
// Changes accumulate: a pending -300 and a new -200 leave -500, and flags from earlier hits stay
// set. The sum is taken in 64 bits so that it can't overflow before it is limited.
void apply(BTLACT* b, const Words& w, int64_t v, uint32_t flags, bool lift) {
  int32_t& word = word_at(b, w.hit);
  const int64_t sum = static_cast<int64_t>(word) + v;
  word = w.mp ? static_cast<int32_t>(std::clamp<int64_t>(sum, -kMpLimit, kMpLimit)) : physical::limit_hp(sum, lift);
  status3(b) |= flags;
}

// CalcMagicHpDamage's and CalcMagicMpDamage's shared body.
void write_change(GuestFrame& frame, GuestContext* ctx, bool mp) {
  // Expects the calling entry point to have put self, the magic record, the caster and the target
  // into x19 to x22.
  const uint64_t self = ctx->x[19], ma = ctx->x[20], ca = ctx->x[21], ta = ctx->x[22];
  // CalcMagicDmg looks up the record through the caster's action magic, while the drain flag and
  // the effect kind below come from the record passed in. The two fit together only if the caller
  // passes the record of that same magic.
  int32_t d = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcMagicDmg, {self, ca, ta}));
  const MagicFields m = magic_fields(ma);
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  const bool drain = (m.flags & 0x2u) != 0;
  const bool undead_target = (uword_at(t, kBtlRaces) & kUndead) != 0;
  // Draining an undead target works backwards: the caster loses and the target receives. Without
  // drain the victim is simply the target and there is no receiver.
  BTLACT* victim = drain && undead_target ? c : t;
  BTLACT* receiver = drain ? (undead_target ? t : c) : nullptr;
  // Counts changes already pending, so several drains in one action can't take more than the
  // victim has.
  const int32_t left = mp ? arm::add(victim->mp, word_at(victim, kBtlHitMpTotal))
                          : arm::add(victim->hp, word_at(victim, kBtlHitHpTotal));
  // With 500 HP and -200 pending, 300 are left and a drain of -450 becomes -300. A positive d,
  // from an absorbed element, isn't limited here.
  if (drain && d < 0) d = std::max(d, arm::neg(std::max(0, left)));

  const uint32_t shown = mp ? 0x29u : 0x19u;
  uint32_t flags = 0;
  BTLACT* first = victim;
  BTLACT* second = receiver;
  const uint64_t table = mp ? kMpKindTable : kHpKindTable;
  // Kinds outside 1 to 4 skip the table and apply the plain change without result flags.
  if (m.effect_kind >= 1 && m.effect_kind <= 4) {
    const uint8_t e = table_entry(table, m.effect_kind - 1);
    if (e == 0) {
      flags = shown;
    } else if (e == 4) {
      // Swapping the roles sends the victim through the second step below, which normally reverses
      // the sign. Without drain, first becomes null and the target alone is changed.
      flags = shown;
      first = receiver;
      second = victim;
    } else if (e == 9) {
      // Here the amount is the value to end at, not the size of the change: 900 HP and an amount
      // of 100 give d = 100 - 900 = -800. A victim already at or below the amount is left alone,
      // so this entry can't raise it.
      flags = 0x20000000u | shown;
      const int32_t h = std::max(magnitude(d), 1);
      const int32_t now = mp ? victim->mp : victim->hp;
      if (h < now) {
        if (!mp) {
          // HP also records the final value itself in the override field, with a byte marking it
          // as set; MP has only the difference.
          guest_write<uint8_t>(guest_addr(victim) + kBtlHpOverrideSet, 1);
          word_at(victim, kBtlHpOverride) = h;
        }
        d = arm::sub(h, now);
      } else {
        d = 0;
      }
    } else if (e == (mp ? 20 : 23)) {
      // Caster and target get different result flags, so they are set here directly and the shared
      // flags stay 0. Without a drain partner the caster becomes the second battler and takes the
      // other end of the change.
      status3(c) |= mp ? 0x1u : 0x801u;
      status3(t) |= shown;
      if (second == nullptr) second = c;
    } else {
      guest_fatal_jump_table(ctx, table + static_cast<uint32_t>(m.effect_kind - 1), e);
    }
  }

  const Words w{mp ? kBtlHitMp : kBtlHitHp, mp};
  const bool lift = (battle_of(self)->action_word & 0x10000u) != 0;
  // The first battler takes d with its sign as it is; it is null when entry 4 swapped the roles of
  // a magic without drain.
  if (first != nullptr) apply(first, w, d, flags, lift);
  if (second != nullptr) {
    const bool undead = (uword_at(second, kBtlRaces) & kUndead) != 0;
    // The second battler normally gets the opposite of d: -300 gives a living one 300, while an
    // undead one outside a drain loses 300. An HP drain always reverses, because the undead case
    // was settled by swapping victim and receiver; for MP, effect kind 4 adds d even in a drain.
    const bool adds = mp ? ((!drain && undead) || m.effect_kind == 4) : (!drain && (undead || m.effect_kind == 4));
    // Negating in 64 bits keeps the smallest int32 value from overflowing.
    apply(second, w, adds ? static_cast<int64_t>(d) : -static_cast<int64_t>(d), flags, lift);
  }
  if (rule_byte(ca, 1) != 0) return;
  if (first != nullptr) status3(first) |= 0x20000000u;
  if (second != nullptr) status3(second) |= 0x20000000u;
}

// Self, caster and target kept in x19-x21; the record of the caster's
// magic, 0 without one.
uint64_t keep_pair(GuestFrame& frame, GuestContext* ctx) {
  // The arguments are copied out before the record lookup, since that call may reuse the argument
  // registers; x19 to x21 keep them for the rest of the caller.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  return magic_record(frame, ctx, word_at(guest_ptr<BTLACT>(ctx->x[20]), kBtlActionMagic));
}

}  // namespace

// Returns the caster's magic strength as a multiplier in 64ths, from stat 3 or stat 4. For a party
// caster with a stat of 40 and a field level of 50 it is (80 + 50) x 64 / 9 + 64 = 988; on other
// sides it is 40 x 16 = 640, with the stat at least 1. CalcMagicDmg carries the same two formulas
// inline, so a change here has to be made there as well.
GUEST_NAMED(BattleClass_CalcMagicBaseValue, "BattleClass::CalcMagicBaseValue(BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const bool param3 = (guest_uint(ctx, 2) & 0xff) != 0;
  const int32_t m = param_of(frame, ctx, ctx->x[19], ctx->x[20], param3 ? 3 : 4);
  BTLACT* c = guest_ptr<BTLACT>(ctx->x[20]);
  if (c->side != 0) return guest_return_int(ctx, arm::mul(std::max(m, 1), 16));
  const int32_t level = field_level(ctx->x[19], c, 0);
  guest_return_int(ctx, arm::add(arm::div(arm::mul(arm::add(arm::mul(2, m), level), 64), 9), 64));
}

GUEST_NAMED(BattleClass_CalcNormalMagicAttackDmg,
            "BattleClass::CalcNormalMagicAttackDmg(BTLACT&, BTLACT&, bool, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const uint32_t param3 = guest_uint(ctx, 3) & 0xff;
  const int32_t power = guest_int(ctx, 4);
  const uint64_t self = ctx->x[19], ca = ctx->x[20], ta = ctx->x[21];
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  // Leaves the target at exactly 1 HP, ahead of a preset action value and of all scaling.
  if (rule_byte(ca, 2) != 0) return guest_return_int(ctx, arm::sub(1, t->hp));
  if (c->action_flag != 0) return guest_return_int(ctx, c->action_value);

  const int32_t base = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcMagicBaseValue, {self, ca, param3}));
  // The base and the element point are kept in saved registers because more guest calls follow
  // before they are used.
  ctx->x[22] = static_cast<uint32_t>(base);
  const int32_t pe = element_point(frame, ctx, self, ta, uword_at(guest_ptr<BTLACT>(ca), kBtlActionElement));
  ctx->x[23] = static_cast<uint32_t>(pe);
  c = guest_ptr<BTLACT>(ca);
  t = guest_ptr<BTLACT>(ta);
  const int32_t ae = magnitude(pe);
  const int32_t race = physical::killer_point(t, uword_at(c, kBtlActionKillerRaces));
  int32_t u = arm::mul(power, 64);
  if ((status4(c) & kNoSpread) == 0) u = spread(frame, ctx, u);
  // Element and race factors count in sixteenths and the base in 64ths. A power of 10 without
  // spread gives u = 640; with both factors at 16 and a base of 640, h is 640 x 640 / 64 = 6400,
  // still 64 times the final 100.
  int32_t h = arm::shr(
      arm::mul(arm::div(arm::mul(arm::div(arm::mul(u, ae), 16), race), 16), static_cast<int32_t>(ctx->x[22])), 6);
  c = guest_ptr<BTLACT>(ca);
  t = guest_ptr<BTLACT>(ta);
  if (c->side != t->side && (status2(c) & kNoMagicDefence) == 0) h = magic_defence(frame, ctx, self, ta, h, pe);
  const int32_t r2 = magic_revision(frame, ctx, self, ca, h);
  t = guest_ptr<BTLACT>(ta);
  // Drops the scale of 64. Anything below 64, negative values included, becomes 0, where a plain
  // shift would turn a small negative into -1.
  const int32_t v = arm::div(arm::mul(r2 >= 64 ? arm::shr(r2, 6) : 0, word_at(t, kMagicDamagePercent)), 100);
  guest_return_int(ctx, static_cast<int32_t>(ctx->x[23]) < 0 ? v : arm::neg(v));
}

GUEST_NAMED(BattleClass_IsMagicHit, "BattleClass::IsMagicHit(BTLACT&, BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  // Read before keep_pair, whose record lookup may overwrite the argument registers.
  const bool reflected = (guest_uint(ctx, 3) & 0xff) != 0;
  const uint64_t ma = keep_pair(frame, ctx);
  const uint64_t self = ctx->x[19], ca = ctx->x[20], ta = ctx->x[21];
  if (ma == 0) return guest_return_bool(ctx, false);
  const MagicFields m = magic_fields(ma);
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  auto answer = [ctx](bool v) { guest_return_bool(ctx, v); };
  const bool removes = m.status_kind == 2;
  const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(m.status_bits));
  // The refusals come first, then the certain hits, then the roll, so a magic that would otherwise
  // hit for certain can still be refused by the target's state.
  if (((status4(c) & bit(13)) != 0 && word_at(t, kBtlValueA) != 0) ||
      ((status4(c) & bit(14)) != 0 && (status1(t) & bit(13)) != 0))
    return answer(false);
  if ((status2(t) & 0xc10u) != 0 && (m.flags & 0x80u) == 0) return answer(false);
  // A target with this status, or the one tested next, is reached only by a magic that removes
  // that very status.
  if ((status1(t) & bit(7)) != 0 && !(removes && (bits & bit(7)) != 0)) return answer(false);
  if ((status1(t) & bit(6)) != 0 && !(removes && (bits & bit(6)) != 0)) return answer(false);
  if (word_at(t, kBtlValueA) != 0 && (m.magic_flags & 0x8u) == 0) return answer(false);
  if ((status1(t) & bit(13)) != 0 && (m.flags & 0x8u) != 0) return answer(false);
  if (m.special_kind == 5 || (m.flags & 0x4u) != 0) return answer(true);
  if ((status2(c) & bit(13)) != 0 || c->side == t->side) return answer(true);
  // A reflectable magic counts as a hit on a reflecting target, which skips the evasion roll.
  // CheckRefrec tests the same flag and status bit. Once reflected, the magic has to roll like any
  // other.
  if ((m.flags & 0x1u) != 0 && (status2(t) & bit(5)) != 0 && !reflected) return answer(true);

  int32_t level = field_level(self, c, c->side);
  // Formula types 1 and 2 put the caster's stat 3 or 4 in place of the level.
  if (m.formula_type == 1) level = param_of(frame, ctx, self, ca, 3);
  if (m.formula_type == 2) level = param_of(frame, ctx, self, ca, 4);
  t = guest_ptr<BTLACT>(ta);
  // The status bit serves as the shift count, so it halves the target's evasion.
  const int32_t j = arm::sub(int32_t{m.hit_rate}, arm::shr(word_at(t, kMagicEvasion), (status1(t) >> 2) & 1u));
  // The chance is in ten-thousandths: a rate of 60 against an evasion of 10 gives j = 50, and with
  // level 40 that is 5000 + 1000 = 6000. Evasion above the rate makes it negative.
  const int32_t chance = arm::add(arm::mul(j, 100), arm::div(arm::mul(j, level), 2));
  answer(physical::rand_of(frame, ctx, 9999) <= chance);
}

GUEST_NAMED(BattleClass_CheckRefrec, "BattleClass::CheckRefrec(BTLACT&, BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  const uint64_t ma = keep_pair(frame, ctx);
  const uint64_t self = ctx->x[19], ca = ctx->x[20], ta = ctx->x[21];
  if (ma == 0) return guest_return_bool(ctx, false);
  const MagicFields m = magic_fields(ma);
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  if ((status2(c) & bit(12)) != 0 || (m.flags & 0x1u) == 0 || (status2(t) & bit(5)) == 0 || (status1(t) & 0xc0u) != 0)
    return guest_return_bool(ctx, false);
  // For a magic that removes statuses, status bits 6 and 7 move down to flag bits 1 and 2: 0x40
  // becomes 0x2 and 0x80 becomes 0x4.
  uint32_t f = static_cast<uint32_t>(battle_of(self)->target_flags);
  if (m.status_kind == 2) f |= static_cast<uint32_t>(arm::shr(static_cast<int32_t>(m.status_bits), 5)) & 0x6u;
  // The new target is drawn from the side opposite the reflecting battler, and the result is read
  // from the work list.
  if (t->side == 0 || t->side == 1)
    call_args(frame, ctx, BattleClass_SetRandomTarget, {self, t->side == 0 ? 1u : 0u, f});
  BattleClass* s = battle_of(self);
  t = guest_ptr<BTLACT>(ta);
  bool found = false;
  if (s->work_count >= 1 && s->target_count >= 1) {
    const int32_t n = selected_size(s);
    for (int32_t i = 0; i < n && !found; ++i) {
      // Battlers are matched by id, and only the first matching slot is redirected. The original
      // target stays in its slot; the replacement goes into the same slot of substitutes.
      if (s->targets[i] == 0 || guest_ptr<BTLACT>(s->targets[i])->id != t->id) continue;
      s->substitutes[i] = s->work_targets[0];
      status3(guest_ptr<BTLACT>(s->targets[i])) |= 0x4u;
      found = true;
    }
  }
  // The random pick used the work list as scratch space, so it is emptied whether or not a slot
  // was found.
  s->work_count = 0;
  for (uint64_t& e : s->work_targets) e = 0;
  guest_return_bool(ctx, found);
}

// The formula entry 37 calls the physical damage with the effect value as
// its rate; the others scale the effect value.
GUEST_NAMED(BattleClass_CalcMagicDmg, "BattleClass::CalcMagicDmg(BTLACT&, BTLACT&)") {
  // The formula type gives a raw value, which then passes through strength, element, spread,
  // defence, revision, the split over several targets and the target's own percentage. The result
  // is negative for damage and positive when the element is absorbed.
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  const uint64_t ma = keep_pair(frame, ctx);
  const uint64_t self = ctx->x[19], ca = ctx->x[20], ta = ctx->x[21];
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  auto answer = [ctx](int32_t v) { guest_return_int(ctx, v); };
  if (ma == 0) return answer(0);
  ctx->x[22] = ma;
  const MagicFields m = magic_fields(ma);
  if (rule_byte(ca, 2) != 0) return answer(arm::sub(1, t->hp));
  if (c->action_flag != 0) return answer(c->action_value);
  // The record's flags are copied into the caster's status words before the physical damage call
  // below, and they remain set after the return. The two early returns above skip this.
  if ((m.flags & 0x400u) != 0) status2(c) |= 0x8000u;
  if ((m.flags & 0x10u) != 0) status2(c) |= kNoMagicDefence;
  if ((m.flags & 0x20u) != 0) status4(c) |= kNoSpread;

  const int32_t pe = element_point(frame, ctx, self, ta, m.elements);
  ctx->x[23] = static_cast<uint32_t>(pe);
  const int32_t ae = magnitude(pe);
  const int16_t type = m.formula_type;
  int32_t v = 0;
  if (type >= 1 && type <= 8) {
    const uint8_t e = table_entry(kFormulaTable, type - 1);
    BTLACT* r = guest_ptr<BTLACT>(m.ref_target == 2 ? ta : ca);
    if (e == 0) {
      // An effect time of 0 or less counts as 1, so the value applies once.
      v = arm::mul(int32_t{m.effect_value}, std::max<int32_t>(1, m.effect_time));
    } else if (e == 15) {
      // An effect value of 25 on a maximum of 8000 HP gives 2000; the next entry does the same
      // with current HP. The reference target decides whose HP is meant.
      v = arm::div(arm::mul(int32_t{m.effect_value}, r->max_hp), 100);
    } else if (e == 27) {
      v = arm::div(arm::mul(int32_t{m.effect_value}, r->hp), 100);
    } else if (e == 37) {
      // The weapon values for the caster's hand are set up before the physical damage is
      // calculated.
      call_args(frame, ctx, BattleClass_SetUseWeaponParam,
                {self, ca, static_cast<uint32_t>(word_at(guest_ptr<BTLACT>(ca), kBtlUseHand))});
      const int32_t d =
          magnitude(static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcPhysicAttackDmg,
                                                   {self, ca, ta, static_cast<uint32_t>(int32_t{m.effect_value})})));
      // The effect time serves as a percentage here, and below 1 it means unscaled.
      v = m.effect_time < 1 ? d : arm::div(arm::mul(d, int32_t{m.effect_time}), 100);
    } else {
      guest_fatal_jump_table(ctx, kFormulaTable + static_cast<uint32_t>(type - 1), e);
    }
  }
  ctx->x[24] = static_cast<uint32_t>(v);

  c = guest_ptr<BTLACT>(ca);
  // 64 is a factor of one, so types other than 1 and 2 keep their raw value.
  int32_t base = 64;
  if (type == 1 || type == 2) {
    if (word_at(c, kBtlActionKind) == 2) {
      const uint64_t item = item_record(frame, ctx, word_at(c, kBtlActionItem));
      // An item brings its own power in place of the user's stats: a power of 10 gives 160, and 0
      // is raised to 1 and gives 16.
      base = arm::mul(std::max(1, item != 0 ? item_field(item, kItemPower) : 0), 16);
    } else {
      const int32_t m2 = param_of(frame, ctx, self, ca, type == 1 ? 3 : 4);
      c = guest_ptr<BTLACT>(ca);
      if (c->side != 0)
        base = arm::mul(std::max(m2, 1), 16);
      else
        base = arm::add(arm::div(arm::mul(arm::add(field_level(self, c, 0), arm::mul(2, m2)), 64), 9), 64);
    }
  }
  const int32_t saved_base = base;
  int32_t u = arm::mul(static_cast<int32_t>(ctx->x[24]), 64);
  c = guest_ptr<BTLACT>(ca);
  if (type != 8 && (m.flags & 0x20u) == 0 && (status4(c) & kNoSpread) == 0) u = spread(frame, ctx, u);
  int32_t h = arm::shr(arm::mul(arm::div(arm::mul(u, ae), 16), saved_base), 6);
  c = guest_ptr<BTLACT>(ca);
  t = guest_ptr<BTLACT>(ta);
  // Besides allies and magics that ignore defence, formula types 6 and 8 and effect kind 3 also
  // bypass it.
  if (c->side != t->side && (m.flags & 0x10u) == 0 && (status2(c) & kNoMagicDefence) == 0 && type != 6 && type != 8 &&
      m.effect_kind != 3)
    h = magic_defence(frame, ctx, self, ta, h, static_cast<int32_t>(ctx->x[23]));
  c = guest_ptr<BTLACT>(ca);
  if (m.magic_type != 0 && (type == 1 || type == 2) && word_at(c, kBtlActionKind) != 2) {
    h = magic_revision(frame, ctx, self, ca, h);
    c = guest_ptr<BTLACT>(ca);
    if ((m.magic_type == 1 || m.magic_type == 2) && c->side == 0 && c->in_use != 0) {
      const int32_t spell = physical::member_value(c, kMemberSpellRevision);
      // The member's spell revision is an offset from 100 percent, held between 0 and 200: 50
      // turns 1000 into 1500, and -120 gives 0.
      h = std::max(0, arm::div(arm::mul(h, std::min(200, std::max(0, arm::add(spell, 100)))), 100));
    }
  }
  c = guest_ptr<BTLACT>(ca);
  t = guest_ptr<BTLACT>(ta);
  // Halved while h still carries the scale of 64, so less is lost to rounding than after the next
  // shift.
  if ((status2(t) & bit(20)) != 0 && type != 8 && c->side != t->side) h = arm::shr(h, 1);
  int32_t s = arm::shr(h, 6);
  if ((m.flags & 0x100u) == 0) {
    const int32_t n = living_selected(battle_of(self));
    // With several living targets, a party target takes half. On other sides the share shrinks
    // with the count: 300 + 700 / 2 = 650 thousandths for two, 475 for four.
    if (n >= 2) s = arm::div(arm::mul(s, t->side == 0 ? 500 : arm::add(300, arm::div(700, n))), 1000);
  }
  const int32_t out = arm::div(arm::mul(std::max(s, 0), word_at(t, kMagicDamagePercent)), 100);
  // The sign comes from the element point saved before the later calls; an absorbed element heals.
  answer(static_cast<int32_t>(ctx->x[23]) < 0 ? out : arm::neg(out));
}

GUEST_NAMED(BattleClass_CalcMagicHpDamage, "BattleClass::CalcMagicHpDamage(MGC_DATA&, BTLACT&, BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  // Loads x19 to x22 in the order write_change reads them: self, record, caster, target.
  for (int k = 0; k < 4; ++k) ctx->x[19 + k] = guest_pointer(ctx, k);
  write_change(frame, ctx, false);
}

GUEST_NAMED(BattleClass_CalcMagicMpDamage, "BattleClass::CalcMagicMpDamage(MGC_DATA&, BTLACT&, BTLACT&)") {
  // The amount comes from the same CalcMagicDmg as for HP, so formulas based on HP also set the
  // size of an MP change; only the fields, flags, kind table and limits differ.
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  for (int k = 0; k < 4; ++k) ctx->x[19 + k] = guest_pointer(ctx, k);
  write_change(frame, ctx, true);
}
