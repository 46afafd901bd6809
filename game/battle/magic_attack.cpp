// Magic applied to its targets: the hit marking with reflection, the normal
// magic attack (the caller's power), and the whole effect of a magic record
// on one target (absorption, the restore and dispel kinds, the HP or MP
// change, field magic, element shift, field element, statuses and the 18
// timed magic statuses). Everything is written into the target's pending
// change and mark words for the result commit. Status words 1-4 are the
// record's status[0..3].
//
// The restore kinds and main effects are chosen through the library's byte
// tables at 0x3184fa and 0x3184fe by entry value; any other value stops the
// program. The dispel and field-magic status masks are the library's 64-bit
// words at 0x6f590 and 0x6f4b8.
//
// Safe forms: a magic id without a magic record changes nothing on the
// target; null chosen targets are skipped; a timed magic status index
// outside 0-17 is never set.
#include <bit>

#include "game/battle/battle_class.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/magic_attack.guest.h"
#include "game/battle/magic_damage.guest.h"
#include "game/battle/magic_rules.h"
#include "game/battle/physical_rules.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;
using namespace magic;

namespace {

constexpr uint64_t kRestoreTable = 0x3184fa, kEffectTable = 0x3184fe;
constexpr uint64_t kDispelMask = 0x6f590, kFieldMagicMask = 0x6f4b8;
constexpr uint64_t kFullHpSite = 0x3a1470, kFullMpSite = 0x3a1480, kBothHpSite = 0x3a1494, kBothMpSite = 0x3a1498;
constexpr int32_t kTimedStatuses = 18;
constexpr uint32_t kLiftedLimit = 0x10000, kFieldElementWaiting = 0x2;  // btlFlags
constexpr int32_t kAbsorbAnime = 8;
constexpr uint32_t kNoHitDisplay = 0x20000000u;

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint8_t table_entry(uint64_t table, int32_t index) {
  return guest_read<uint8_t>(guest_image_addr(table + static_cast<uint32_t>(index)));
}
uint32_t caster_marks(const BTLACT* c) { return c->side == 0 ? 0x80u : c->side == 1 ? 0x100u : 0u; }

// The pending HP change g of a normal magic attack: word 3 gets 0x19 for a
// loss seen from the battler, 0x11 otherwise.
void add_normal(BTLACT* b, int32_t g, bool loss, bool lift) {
  status3(b) |= loss ? 0x19u : 0x11u;
  int32_t& hit = word_at(b, kBtlHitHp);
  hit = physical::limit_hp(static_cast<int64_t>(hit) + g, lift);
}

bool ask_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

// A restore value left in x9 (or x10) for the level-cap hook at `site`, with
// x19 the target; the value as the hook leaves it.
int32_t restore_value(GuestContext* ctx, int reg, int32_t v, uint64_t site) {
  ctx->x[reg] = static_cast<uint32_t>(v);
  HOOK_OBSERVE(ctx, tweak_level_hook, site);
  return static_cast<int32_t>(ctx->x[reg]);
}

}  // namespace

// The hook may apply the attack itself (the difficulty scaling) and answer
// nonzero, or change the battlers the game code reads after it.
GUEST_FUNCTION(BattleClass_SetNormalMagicAttack, 0x39fd44,
               "BattleClass::SetNormalMagicAttack(BTLACT&, BTLACT&, bool, bool, int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const uint32_t param3 = guest_uint(ctx, 3) & 0xff;
  ctx->x[22] = guest_uint(ctx, 4) & 0xff;
  const int32_t power = guest_int(ctx, 5);
  const uint64_t self = ctx->x[19], ca = ctx->x[20], ta = ctx->x[21];
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  if (((status4(c) & bit(13)) != 0 && word_at(t, kBtlValueA) != 0) ||
      ((status4(c) & bit(14)) != 0 && (status1(t) & bit(13)) != 0) || (status2(t) & 0xc00u) != 0) {
    status3(t) |= 0x2u;
    return;
  }
  uword_at(t, kBtlHitFlags) |= 0x2u | caster_marks(c);
  int32_t g = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcNormalMagicAttackDmg,
                                             {self, ca, ta, param3, static_cast<uint32_t>(power)}));
  c = guest_ptr<BTLACT>(ca);
  t = guest_ptr<BTLACT>(ta);
  const bool undead = (uword_at(t, kBtlRaces) & kUndead) != 0;
  if ((ctx->x[22] != 0 || (status4(c) & bit(6)) != 0) && !undead) g = arm::neg(g);
  const bool drain = (uword_at(c, kBtlActionElement) & 0x100u) != 0;
  BTLACT* receiver = drain ? (undead ? t : c) : nullptr;
  BTLACT* victim = drain && undead ? c : t;
  const bool lift = (battle_of(self)->action_word & kLiftedLimit) != 0;
  if (receiver != nullptr) add_normal(receiver, arm::neg(g), g > 0, lift);
  add_normal(victim, g, g < 0, lift);
  if (guest_read<uint8_t>(ca + kBtlRuleFlags + 1) != 0) return;
  status3(victim) |= kNoHitDisplay;
  if (receiver != nullptr) status3(receiver) |= kNoHitDisplay;
}

GUEST_NAMED(BattleClass_SetTargetNormalMagicAttack,
            "BattleClass::SetTargetNormalMagicAttack(BTLACT&, bool, bool, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  ctx->x[22] = guest_uint(ctx, 3) & 0xff;
  ctx->x[23] = guest_uint(ctx, 4);
  physical::work_from_selection(battle_of(ctx->x[19]), ctx->x[20]);
  for (ctx->x[24] = 0; static_cast<int32_t>(ctx->x[24]) < battle_of(ctx->x[19])->work_count &&
                       static_cast<int32_t>(ctx->x[24]) < kBattlers;
       ++ctx->x[24]) {
    const uint64_t t = battle_of(ctx->x[19])->work_targets[ctx->x[24]];
    if (t == 0) continue;
    call_args(frame, ctx, BattleClass_SetNormalMagicAttack,
              {ctx->x[19], ctx->x[20], t, ctx->x[21], ctx->x[22], ctx->x[23]});
  }
}

GUEST_NAMED(BattleClass_SetMagicHit, "BattleClass::SetMagicHit(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < selected_size(battle_of(ctx->x[19])); ++ctx->x[21]) {
    const uint64_t self = ctx->x[19], ca = ctx->x[20];
    const uint64_t t = battle_of(self)->targets[ctx->x[21]];
    if (t == 0) continue;
    if (!ask_bool(frame, ctx, BattleClass_IsMagicHit, {self, ca, t, 0})) {
      status3(guest_ptr<BTLACT>(t)) |= 0x2u;
      continue;
    }
    if (!ask_bool(frame, ctx, BattleClass_CheckRefrec, {self, ca, t})) {
      status3(guest_ptr<BTLACT>(t)) |= 0x1u;
      continue;
    }
    const uint64_t r = battle_of(self)->substitutes[ctx->x[21]];
    if (r == 0) continue;
    if (ask_bool(frame, ctx, BattleClass_IsMagicHit, {self, ca, r, 1}))
      status3(guest_ptr<BTLACT>(r)) |= 0x1u;
    else
      status3(guest_ptr<BTLACT>(r)) = (status3(guest_ptr<BTLACT>(r)) & ~0x6u) | 0x2u;
  }
}

GUEST_NAMED(BattleClass_SetTargetMagicDamage, "BattleClass::SetTargetMagicDamage(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < selected_size(battle_of(ctx->x[19])); ++ctx->x[21]) {
    BattleClass* s = battle_of(ctx->x[19]);
    const uint64_t chosen = s->targets[ctx->x[21]];
    if (chosen == 0) continue;
    const uint64_t q = (status3(guest_ptr<BTLACT>(chosen)) & 0x4u) != 0 ? s->substitutes[ctx->x[21]] : chosen;
    if (q == 0 || (status3(guest_ptr<BTLACT>(q)) & 0x1u) == 0) continue;
    call_args(frame, ctx, BattleClass_SetMagicDamage, {ctx->x[19], ctx->x[20], q});
  }
  physical::work_from_selection(battle_of(ctx->x[19]), ctx->x[20]);
}

GUEST_NAMED(BattleClass_SetActionMagicAttack, "BattleClass::SetActionMagicAttack(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  physical::work_from_selection(battle_of(ctx->x[19]), ctx->x[20]);
  for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < selected_size(battle_of(ctx->x[19])); ++ctx->x[21]) {
    const uint64_t t = battle_of(ctx->x[19])->targets[ctx->x[21]];
    if (t == 0) continue;
    if (ask_bool(frame, ctx, BattleClass_IsMagicHit, {ctx->x[19], ctx->x[20], t, 0})) {
      status3(guest_ptr<BTLACT>(t)) |= 0x1u;
      call_args(frame, ctx, BattleClass_SetMagicDamage, {ctx->x[19], ctx->x[20], t});
    } else {
      status3(guest_ptr<BTLACT>(t)) |= 0x2u;
    }
  }
}

// The guarded add of status word 1 bits: refused under word 2 bit 16, bit 13
// taken off for an enemy, the guarded bits taken off; force adds them all.
GUEST_NAMED(BattleClass_SetAddStatus, "BattleClass::SetAddStatus(int, BTLACT&, bool)") {
  uint32_t bits = guest_uint(ctx, 1);
  BTLACT* t = guest_ptr<BTLACT>(guest_pointer(ctx, 2));
  const bool force = (guest_uint(ctx, 3) & 0xff) != 0;
  if (!force) {
    if ((status2(t) & bit(16)) != 0) bits = 0;
    if (t->side != 0) bits &= ~bit(13);
    bits &= ~uword_at(t, kBtlStatusGuard);
  }
  if (!force && bits == 0) {
    status3(t) |= 0x2u;
    return guest_return_bool(ctx, false);
  }
  uword_at(t, kHitStatusB) |= bits;
  status3(t) |= 0x81u;
  guest_return_bool(ctx, true);
}

// One timed magic status at `value`, halved when `count` targets share it
// (status 17 keeps it whole); status 0 never on an enemy or under the guard
// of bit 13, status 16 only on a draw of Rand(100) at most its value.
GUEST_NAMED(BattleClass_SetMagicStatusEffect, "BattleClass::SetMagicStatusEffect(BTLACT&, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 1);
  const int32_t i = guest_int(ctx, 2);
  int32_t v = guest_int(ctx, 3);
  const int32_t count = guest_int(ctx, 4);
  BTLACT* t = guest_ptr<BTLACT>(ctx->x[19]);
  if (i < 0 || i >= kTimedStatuses || (uword_at(t, kMagicStatusGuard) & bit(i)) != 0)
    return guest_return_bool(ctx, false);
  if (count >= 2 && i != 17) v = arm::div(v, 2);
  if (i == 0 && (t->side != 0 || (uword_at(t, kBtlStatusGuard) & bit(13)) != 0)) return guest_return_bool(ctx, false);
  if (i == 16) {
    ctx->x[20] = static_cast<uint32_t>(v);
    const bool won = physical::rand_of(frame, ctx, 100) <= static_cast<int32_t>(ctx->x[20]);
    v = static_cast<int32_t>(ctx->x[20]);
    t = guest_ptr<BTLACT>(ctx->x[19]);
    if (!won) return guest_return_bool(ctx, false);
  }
  uword_at(t, kBtlHitMagicStatusBits) |= bit(i);
  word_at(t, kBtlHitMagicStatusTimes + 4 * static_cast<size_t>(i)) = v;
  guest_return_bool(ctx, true);
}

// The hook may apply the magic itself (the difficulty scaling) and answer
// nonzero.
GUEST_FUNCTION(BattleClass_SetMagicDamage, 0x3a1314, "BattleClass::SetMagicDamage(BTLACT&, BTLACT&)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[21] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[19] = guest_pointer(ctx, 2);
  const uint64_t self = ctx->x[21], ca = ctx->x[20], ta = ctx->x[19];
  const uint64_t ma = magic_record(frame, ctx, word_at(guest_ptr<BTLACT>(ca), kBtlActionMagic));
  if (ma == 0) return;
  ctx->x[22] = ma;
  const MagicFields m = magic_fields(ma);
  BTLACT* c = guest_ptr<BTLACT>(ca);
  BTLACT* t = guest_ptr<BTLACT>(ta);
  if ((m.flags & 0x40u) != 0) battle_of(self)->action_word |= kLiftedLimit;

  if (word_at(c, kBtlActionKind) == 1 && (m.flags & 0x200u) != 0 && (status4(t) & bit(20)) != 0) {
    status3(t) = (status3(t) & ~0x829u) | 0x29u;
    word_at(t, kBtlHitMp) = m.cost_value;
    if (t->object != 0)
      call_args(frame, ctx, KelAnmCtrl_SetAnimeID,
                {t->object + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(kAbsorbAnime)});
    return;
  }

  uword_at(t, kBtlHitFlags) |= 0x2u | (m.magic_type == 3 ? 0x4u : 0u);
  uword_at(t, kBtlHitFlags) |= caster_marks(c);
  if ((m.effect_flags & 0x400u) != 0) status3(t) |= 0x200u;
  uword_at(t, kLastMagicElement) = m.elements;

  if (m.special_kind >= 1 && m.special_kind <= 4) {
    const uint8_t e = table_entry(kRestoreTable, m.special_kind - 1);
    if (e == 0) {
      const int32_t v = restore_value(ctx, 9, 9999, kFullHpSite);
      t = guest_ptr<BTLACT>(ctx->x[19]);
      word_at(t, kBtlHitHp) = v;
      status3(t) |= 0x19u;
    } else if (e == 4) {
      const int32_t v = restore_value(ctx, 9, 999, kFullMpSite);
      t = guest_ptr<BTLACT>(ctx->x[19]);
      word_at(t, kBtlHitMp) = v;
      status3(t) |= 0x29u;
    } else if (e == 8) {
      const int32_t hp = restore_value(ctx, 9, 9999, kBothHpSite);
      word_at(guest_ptr<BTLACT>(ctx->x[19]), kBtlHitHp) = hp;
      const int32_t mp = restore_value(ctx, 10, 999, kBothMpSite);
      t = guest_ptr<BTLACT>(ctx->x[19]);
      word_at(t, kBtlHitMp) = mp;
      status3(t) |= 0x39u;
    } else if (e == 14) {
      set_status_pair(t, 0, status_pair(t, 0) & guest_read<uint64_t>(guest_image_addr(kDispelMask)));
      for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14}) timer(t, k) = 0;
      word_at(t, kAtbRate) = 16;
      word_at(t, kBtlPhysicAttackRate) = 32;
      word_at(t, kBtlPhysicDamageRate) = 32;
      word_at(t, kMagicDamageRate) = 32;
      status3(t) |= 0x101u;
    } else {
      guest_fatal_jump_table(ctx, kRestoreTable + static_cast<uint32_t>(m.special_kind - 1), e);
    }
  }

  if (m.effect_class >= 1 && m.effect_class <= 5) {
    const uint8_t e = table_entry(kEffectTable, m.effect_class - 1);
    c = guest_ptr<BTLACT>(ca);
    t = guest_ptr<BTLACT>(ta);
    if (e == 0) {
      call_args(frame, ctx, BattleClass_CalcMagicHpDamage, {self, ma, ca, ta});
    } else if (e == 6) {
      call_args(frame, ctx, BattleClass_CalcMagicMpDamage, {self, ma, ca, ta});
    } else if (e == 12) {
      word_at(c, kBtlFieldMagicId) = word_at(c, kBtlActionMagic);
      set_status_pair(c, 1, status_pair(c, 1) | guest_read<uint64_t>(guest_image_addr(kFieldMagicMask)));
      call_args(frame, ctx, BattleClass_CalcBattleFieldParam, {self});
    } else if (e == 22) {
      word_at(t, kBtlElementShiftMagicId) = word_at(c, kBtlActionMagic);
    } else if (e == 25) {
      battle_of(self)->magic_damage_word = word_at(c, kBtlActionMagic);
      battle_of(self)->action_word |= kFieldElementWaiting;
    } else {
      guest_fatal_jump_table(ctx, kEffectTable + static_cast<uint32_t>(m.effect_class - 1), e);
    }
  }

  const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(m.status_bits));
  const uint32_t force = m.special_kind == 5 ? 1u : 0u;
  if (m.status_kind == 1) {
    call_args(frame, ctx, BattleClass_SetAddStatus, {self, bits, ta, force});
  } else if (m.status_kind == 2) {
    t = guest_ptr<BTLACT>(ta);
    uword_at(t, kHitStatusA) |= bits;
    status3(t) |= 0x41u;
  } else if (m.status_kind == 3) {
    const uint32_t set = bits & 0xffffu;
    const int32_t n = std::popcount(set);
    if (n > 0) {
      const int32_t r = physical::rand_of(frame, ctx, n);
      uint32_t pick = 0;
      int32_t seen = 0;
      for (int b = 0; b < 16 && pick == 0; ++b)
        if ((set & bit(b)) != 0 && seen++ == r) pick = bit(b);
      if (pick != 0) call_args(frame, ctx, BattleClass_SetAddStatus, {self, pick, ta, force});
    }
  }

  const int32_t k = (m.flags & 0x100u) != 0 ? 1 : living_selected(battle_of(self));
  ctx->x[23] = static_cast<uint32_t>(k);
  for (int i = 0; i < kTimedStatuses; ++i) {
    if ((magic_fields(ctx->x[22]).magic_status_bits & bit(i)) == 0) continue;
    const int32_t value = magic_fields(ctx->x[22]).status_value;
    const bool set = ask_bool(frame, ctx, BattleClass_SetMagicStatusEffect,
                              {self, ta, static_cast<uint32_t>(i), static_cast<uint32_t>(value), ctx->x[23]});
    t = guest_ptr<BTLACT>(ta);
    if (set) {
      if (i == 16) status3(t) |= 0x40000000u;
      status3(t) = (status3(t) & ~0x2u) | 0x101u;
    } else if ((status3(t) & 0x1u) == 0) {
      status3(t) |= 0x2u;
    }
  }
}
