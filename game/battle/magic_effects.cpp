// An action's pictures: the move to the action position, the attack motion
// and the weapon's hit effect on each target, a thrown item's flight and
// hit, a magic's casting effect and its effects on the targets (one per
// target or one over a whole side, the redirect effect on covered or
// reflecting targets, staggered starts and palette flashes), and a magic's
// targets with the capture of an absorbable magic by a battler in the
// absorption stance. Everything starts through EffectPlay in the same
// frame. Status words 1-4 are the record's status[0..3].
//
// Safe forms: a hand index outside 0-1 plays its motion without a weapon
// lookup; an action phase outside 0-1 builds no targets; an effect number k
// outside 0-2 plays nothing; a palette colour past the loaded image is 0; a
// missing redirect record (magic 21) plays no redirect effect.
#include "game/battle/battle_class.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/magic_effects.guest.h"
#include "game/battle/magic_rules.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;
using namespace magic;

namespace {

// The hook sites of MoveActionPos, one for each facing of a party battler.
constexpr uint64_t kActionPosSite = 0x3a3c24, kMirroredActionPosSite = 0x3a3c2c;
// Image address of a 64-bit mask, wide enough for two status words, that SetMagicTarget sets on a
// battler absorbing a magic.
constexpr uint64_t kAbsorberMask = 0x6f620;
constexpr size_t kActionPhase = kBtlActionCommand + 4;
// Two 32-bit target kinds, indexed by the action phase.
constexpr size_t kActionTargetKinds = 1076;
// Bits 4 to 9. The attack and throw effects use them to tell which targets were hit, and the
// palette flash on a single target needs one of them too.
constexpr uint32_t kHitMarks = 0x3f0u;  // word 3
constexpr int32_t kRedirectMagic = 21;
constexpr int32_t kAbsorbVariant = 25;
constexpr uint32_t kMirroredLayout = 0x4;

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }
// A missing battler gives 0, so an empty list entry can be passed on as no target.
uint64_t object_of(uint64_t b) { return b != 0 ? guest_ptr<BTLACT>(b)->object : 0; }
uint32_t word(int32_t v) { return static_cast<uint32_t>(v); }
// Clamps the count to 0..kBattlers, so a negative or too large count cannot take the loops past
// the list.
int32_t work_size(const BattleClass* s) {
  return s->work_count < 0 ? 0 : s->work_count > kBattlers ? kBattlers : s->work_count;
}

// Signed arguments go by their 32-bit pattern, so a start of -1 is passed as 0xffffffff. Callers
// check the returned effect for 0 before they use it.
uint64_t play(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t effect, int32_t variant, uint64_t source,
              uint64_t target, int32_t start, int32_t layer, int32_t item) {
  return call_args(frame, ctx, BattleClass_EffectPlay,
                   {self, word(effect), word(variant), source, target, word(start), word(layer), word(item)});
}
// Sets the flip bit rather than toggling it. Callers may mirror the same effect for two reasons,
// and it then stays mirrored instead of turning back.
void mirror(uint64_t e) {
  if (e != 0) guest_ptr<KelEfcCtrl>(e)->flip |= 1;
}

// The action's phase entry: target kind and single target; false outside
// the two entries.
bool phase_entry(BTLACT* b, int32_t* kind, uint64_t* single) {
  // The range test comes before the reads because the phase is the index into both tables, with
  // 4-byte kinds and 8-byte targets. On false neither output is written, so callers preset them.
  const int32_t k = word_at(b, kActionPhase);
  if (k < 0 || k > 1) return false;
  *kind = word_at(b, kActionTargetKinds + 4 * static_cast<size_t>(k));
  *single = guest_read<uint64_t>(guest_addr(b) + kBtlActionTargets + 8 * static_cast<uint64_t>(k));
  return true;
}

// The first battler in use in the magic absorption stance (word 2 bit 28)
// that is neither hidden (word 2 & 0x20400) nor stone or down; 0 without one.
uint64_t absorber(uint64_t self) {
  // The lowest index wins when several battlers hold the stance. Neither the side nor the caster
  // is considered.
  for (int i = 0; i < kBattlers; ++i) {
    BTLACT* b = &battle_of(self)->act[i];
    if (b->in_use != 0 && (status2(b) & bit(28)) != 0 && (status2(b) & 0x20400u) == 0 && (status1(b) & 0xc0u) == 0)
      return battler_addr(self, i);
  }
  return 0;
}

// Empties the entries as well as the count, and leaves the chosen targets alone.
void clear_lists(BattleClass* s) {
  s->target_flags = 0;
  s->work_count = 0;
  for (uint64_t& e : s->work_targets) e = 0;
}

}  // namespace

// The controller look may shift a party battler's x (r in x9) before it is
// used.
GUEST_NAMED(BattleClass_MoveActionPos, "BattleClass::MoveActionPos(BTLACT&, int)") {
  // The arguments move to x19-x21 because a call may overwrite the argument registers, while these
  // survive it by the AArch64 convention. That is also why GuestSaves lists them.
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  int32_t x = b->base_x;
  if (b->side == 0) {
    const bool mirrored = (status3(b) & bit(15)) != 0;
    // A party battler's x is 12 times its id plus 376, or plus 400 when mirrored: id 2 stands at
    // 400 or 424. Enemies keep base_x. The product goes through x9 so that the hook can shift it
    // before the offset is added.
    ctx->x[9] = word(arm::mul(12, b->id));
    HOOK_OBSERVE(ctx, ctrlui_hook, mirrored ? kMirroredActionPosSite : kActionPosSite);
    x = arm::add(static_cast<int32_t>(ctx->x[9]), mirrored ? 400 : 376);
    // Looked up again because the hook receives the whole context and may have changed x20.
    b = guest_ptr<BTLACT>(ctx->x[20]);
  }
  const int32_t y = b->base_y;
  // A battler without an object skips this write but is still moved below.
  if (b->object != 0)
    guest_ptr<KelObjCtrl>(b->object)->base_position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
  call_args(frame, ctx, BattleClass_MovePos, {ctx->x[19], ctx->x[20], word(x), word(y), ctx->x[21], word(-1)});
}

GUEST_NAMED(BattleClass_PlayAttackMotion, "BattleClass::PlayAttackMotion(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // v picks the motion: 0 for status bit 5, which wins over bit 4, and 1 for bit 4. Otherwise it
  // is the hand plus 2, plus twice the weapon's motion group. Hand 1 with group 3 gives 1 + 6 + 2
  // = 9; bare hand 1 gives 3, the same as group 0.
  int32_t v = 0, a = 0;
  if ((status1(b) & bit(5)) != 0) {
    v = 0;
  } else if ((status1(b) & bit(4)) != 0) {
    v = 1;
  } else {
    const int32_t h = word_at(b, kBtlUseHandIndex);
    v = arm::add(h, 2);
    // The hand is checked before it indexes the two hand arrays.
    if ((h == 0 || h == 1) && b->hand_attr[h] != 0) {
      const uint64_t item = item_record(frame, ctx, b->hand_item[h]);
      if (item != 0) {
        v = arm::add(arm::add(h, arm::mul(2, item_field(item, kMotionGroup))), 2);
        a = item_field(item, kHitEffectArg);
      }
      b = guest_ptr<BTLACT>(ctx->x[20]);
    }
  }
  ctx->x[21] = word(v);
  ctx->x[22] = word(a);
  // Party battlers within the party slots get layer id + 2, so id 0 plays on layer 2; everyone
  // else plays on layer 1.
  ctx->x[23] = word(b->side == 0 && b->id < party_slots() ? arm::add(b->id, 2) : 1);
  // The bound is read again on each round, so a change to the list during a call takes effect at
  // once. An empty entry still plays the motion, with target 0.
  for (ctx->x[24] = 0; static_cast<int32_t>(ctx->x[24]) < work_size(battle_of(ctx->x[19])); ++ctx->x[24]) {
    const uint64_t t = battle_of(ctx->x[19])->work_targets[ctx->x[24]];
    b = guest_ptr<BTLACT>(ctx->x[20]);
    const uint64_t e =
        play(frame, ctx, ctx->x[19], 2, static_cast<int32_t>(ctx->x[21]), b->object, object_of(t),
             static_cast<int32_t>(ctx->x[22]), static_cast<int32_t>(ctx->x[23]), word_at(b, kBtlWeaponItemId));
    b = guest_ptr<BTLACT>(ctx->x[20]);
    if (e != 0 && b->effect_flag != 0) mirror(e);
    // Overwritten for each target, so after the loop the field holds the last target's effect, or
    // 0 if that one did not start.
    guest_write<uint64_t>(ctx->x[20] + kBtlAttackEffect, e);
    if (e == 0 || b->object == 0) continue;
    // Battlers of side 0 have their motion mirrored when their object is flipped, the others when
    // it is not.
    const bool facing = (guest_ptr<KelObjCtrl>(b->object)->flip & 1) != 0;
    if ((b->side != 0 && !facing) || (b->side == 0 && facing)) mirror(e);
  }
}

GUEST_NAMED(BattleClass_PlayAttackEffect, "BattleClass::PlayAttackEffect(BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // Nonzero plays the effect on targets without a hit mark as well.
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  int32_t v = 0, a = -1;
  const int32_t weapon = word_at(b, kBtlWeaponItemId);
  if ((status1(b) & 0x30u) == 0 && weapon != 0) {
    const uint64_t item = item_record(frame, ctx, weapon);
    // A weapon without a record or a hit effect ends the method for all targets, before a scripted
    // effect is looked at.
    if (item == 0 || item_field(item, kHitEffect) <= 0) return;
    // Hit effects are stored from 1 with 0 as none, so a stored 3 plays variant 2. Bare hands, and
    // status bits 4 and 5, keep variant 0 with start -1.
    v = arm::sub(item_field(item, kHitEffect), 1);
    a = item_field(item, kHitEffectArg);
  }
  ctx->x[22] = word(v);
  ctx->x[23] = word(a);
  for (ctx->x[24] = 0; static_cast<int32_t>(ctx->x[24]) < work_size(battle_of(ctx->x[19])); ++ctx->x[24]) {
    BattleClass* s = battle_of(ctx->x[19]);
    const uint64_t t = s->work_targets[ctx->x[24]];
    if (t == 0 || (ctx->x[21] == 0 && (status3(guest_ptr<BTLACT>(t)) & kHitMarks) == 0)) continue;
    int32_t n = 4, variant = static_cast<int32_t>(ctx->x[22]), start = static_cast<int32_t>(ctx->x[23]);
    // A scripted request replaces the effect number, variant and start for every target. They are
    // three consecutive 32-bit words at kScriptEffect.
    if (s->attack_effect_flag != 0) {
      const uint64_t request = ctx->x[19] + kScriptEffect;
      n = guest_read<int32_t>(request);
      variant = guest_read<int32_t>(request + 4);
      start = guest_read<int32_t>(request + 8);
    }
    b = guest_ptr<BTLACT>(ctx->x[20]);
    const uint64_t e =
        play(frame, ctx, ctx->x[19], n, variant, b->object, object_of(t), start, 7, word_at(b, kBtlWeaponItemId));
    if (e == 0) continue;
    if (guest_ptr<BTLACT>(ctx->x[20])->effect_flag != 0) mirror(e);
    if (guest_ptr<BTLACT>(t)->side == 0) mirror(e);
  }
}

GUEST_NAMED(BattleClass_PlayThrowItemEffect, "BattleClass::PlayThrowItemEffect(BTLACT&, BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // The thrown item becomes the weapon item before either effect plays, since both pass that field
  // on. The value stays after the method returns, even when the item has no record.
  word_at(b, kBtlWeaponItemId) = word_at(b, kBtlActionItem);
  ctx->x[21] = item_record(frame, ctx, word_at(b, kBtlActionItem));
  if (ctx->x[21] == 0) return;
  for (ctx->x[22] = 0; static_cast<int32_t>(ctx->x[22]) < work_size(battle_of(ctx->x[19])); ++ctx->x[22]) {
    const uint64_t t = battle_of(ctx->x[19])->work_targets[ctx->x[22]];
    if (t == 0 || (status3(guest_ptr<BTLACT>(t)) & kHitMarks) == 0) continue;
    const uint64_t item = ctx->x[21];
    b = guest_ptr<BTLACT>(ctx->x[20]);
    const uint64_t flight = play(frame, ctx, ctx->x[19], 1, item_field(item, kThrowEffect), b->object, object_of(t),
                                 item_weapon_image(item), 7, word_at(b, kBtlWeaponItemId));
    // A flight that does not start ends the whole method, so later targets get neither a flight
    // nor a hit; a hit that fails to start does the same.
    if (flight == 0) return;
    if (guest_ptr<BTLACT>(ctx->x[20])->effect_flag != 0) mirror(flight);
    b = guest_ptr<BTLACT>(ctx->x[20]);
    const uint64_t hit = play(frame, ctx, ctx->x[19], 1, item_field(ctx->x[21], kThrowHitEffect), b->object,
                              object_of(t), 0, 7, word_at(b, kBtlWeaponItemId));
    if (hit == 0) return;
    if (guest_ptr<BTLACT>(ctx->x[20])->effect_flag != 0) mirror(hit);
  }
}

GUEST_NAMED(BattleClass_SetActionTargetBuf, "BattleClass::SetActionTargetBuf(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  int32_t kind = -1;
  uint64_t single = 0;
  // Outside the two phases the call below still goes out, with kind -1 and no single target.
  if (!phase_entry(guest_ptr<BTLACT>(act), &kind, &single)) kind = -1;
  call_args(frame, ctx, BattleClass_SetAtkTargetBuf, {self, word(kind), act, single, 0});
}

GUEST_NAMED(BattleClass_SetMagicTarget, "BattleClass::SetMagicTarget(BTLACT&, MGC_DATA&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const MagicFields m = magic_fields(guest_pointer(ctx, 2));
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  int32_t kind = -1;
  uint64_t single = 0;
  const bool phase = phase_entry(b, &kind, &single);
  // Absorption is tried only for action kind 1 with magic flag 0x200; without an absorber the
  // normal choice below follows.
  if (word_at(b, kBtlActionKind) == 1 && (m.flags & 0x200u) != 0) {
    ctx->x[21] = absorber(ctx->x[19]);
    if (ctx->x[21] != 0) {
      BattleClass* s = battle_of(ctx->x[19]);
      // Old targets, substitutes and work entries go before SetTarget runs, so what is copied from
      // the work list afterwards is its result alone.
      clear_lists(s);
      s->target_count = 0;
      for (uint64_t& e : s->targets) e = 0;
      for (uint64_t& e : s->substitutes) e = 0;
      call_args(frame, ctx, BattleClass_SetTarget, {ctx->x[19], ctx->x[21], 0});
      s = battle_of(ctx->x[19]);
      const int32_t n = work_size(s);
      for (int32_t i = 0; i < n; ++i) s->targets[i] = s->work_targets[i];
      s->target_count = n;
      // The work list served as a go-between; it is emptied again once its entries are in targets.
      clear_lists(s);
      BTLACT* a = guest_ptr<BTLACT>(ctx->x[21]);
      // The effect is aimed at the first target of the absorber's own action, not at the caster's.
      const uint64_t first = guest_read<uint64_t>(ctx->x[21] + kBtlActionTargets);
      const uint64_t e = play(frame, ctx, ctx->x[19], 1, kAbsorbVariant, a->object, object_of(first), -1, 7,
                              word_at(a, kBtlWeaponItemId));
      a = guest_ptr<BTLACT>(ctx->x[21]);
      if (e != 0 && a->effect_flag != 0) mirror(e);
      // The marks are added to the bits already there, whether or not the effect started.
      set_status_pair(a, 2, status_pair(a, 2) | guest_read<uint64_t>(guest_image_addr(kAbsorberMask)));
      return;
    }
  }
  b = guest_ptr<BTLACT>(ctx->x[20]);
  if (!phase) kind = -1;
  uint32_t f = 0;
  // For a magic that removes states, status bit 0x40 (stone) shifts down to 0x2 and 0x80 (down) to
  // 0x4, so 0xc0 gives 0x6. The mask drops every other bit, including those from sign extension.
  const uint32_t lifts = m.status_kind == 2 ? static_cast<uint32_t>(arm::shr(int32_t{m.status_bits}, 5)) & 0x6u : 0u;
  if (b->side == 0) {
    // A party caster gets the flags for kinds up to 3, the -1 of a missing phase included; above
    // that f stays 0 and the lifts are dropped too. An enemy keeps the lifts for every kind and
    // adds 0x1 only above 3.
    if (kind <= 3) f = 0x1u | lifts;
  } else {
    f = (kind > 3 && b->side == 1 ? 0x1u : 0u) | lifts;
  }
  call_args(frame, ctx, BattleClass_SetAtkTargetBuf, {ctx->x[19], word(kind), ctx->x[20], single, f});
}

GUEST_NAMED(BattleClass_PlayMagicStartEffect, "BattleClass::PlayMagicStartEffect(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[19]);
  // The casting effect belongs to the caster alone, so its target is 0.
  const uint64_t e =
      play(frame, ctx, guest_pointer(ctx, 0), 3, guest_int(ctx, 2), b->object, 0, -1, 7, word_at(b, kBtlWeaponItemId));
  if (e != 0 && guest_ptr<BTLACT>(ctx->x[19])->effect_flag != 0) mirror(e);
  guest_return_pointer(ctx, e);
}

GUEST_NAMED(BattleClass_PlayMagicEffectOne, "BattleClass::PlayMagicEffectOne(BTLACT&, BTLACT&, MGC_DATA&, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  ctx->x[22] = guest_pointer(ctx, 3);
  const int32_t k = guest_int(ctx, 4);
  // Set before the range test, so an effect number outside the table returns 0 and not a leftover
  // argument.
  guest_return_pointer(ctx, 0);
  if (k < 0 || k > 2) return;
  const MagicFields m = magic_fields(ctx->x[22]);
  BTLACT* a = guest_ptr<BTLACT>(ctx->x[20]);
  const int32_t layer = (m.effect_flags & 0x2u) != 0 ? 0 : 7;
  // Effect ids are stored from 1, so id 5 plays variant 4. PlayTargetMagicEffect tests for ids
  // below 1 before it calls here with the action's magic.
  const uint64_t e = play(frame, ctx, ctx->x[19], 4, arm::sub(int32_t{m.effect_ids[k]}, 1), a->object,
                          object_of(ctx->x[21]), m.effect_args[k], layer, word_at(a, kBtlWeaponItemId));
  if (e != 0) {
    const bool rule = (m.effect_flags & 0x4u) != 0;
    const bool party_target = guest_ptr<BTLACT>(ctx->x[21])->side == 0;
    const bool layout = (battle_of(ctx->x[19])->battle_flags & kMirroredLayout) != 0;
    // Any one of three cases mirrors: the caster's own flag, a single-target effect on a party
    // battler without effect flag 0x4, or the mirrored layout with that flag.
    if (guest_ptr<BTLACT>(ctx->x[20])->effect_flag != 0 || (k == 0 && party_target && !rule) || (layout && rule))
      mirror(e);
  }
  guest_return_pointer(ctx, e);
}

GUEST_NAMED(BattleClass_PlayTargetMagicEffect, "BattleClass::PlayTargetMagicEffect(MGC_DATA&, BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3) & 0xff;
  BattleClass* s = battle_of(ctx->x[19]);
  const int32_t n = work_size(s);
  if (n <= 0) return;
  int32_t redirected = 0;
  for (int32_t i = 0; i < n; ++i)
    if (s->work_targets[i] != 0 && (status3(guest_ptr<BTLACT>(s->work_targets[i])) & 0x4u) != 0) ++redirected;
  const MagicFields m = magic_fields(ctx->x[20]);
  const uint64_t t0 = s->work_targets[0];
  bool per_target = true;
  const int32_t side = t0 != 0 ? guest_ptr<BTLACT>(t0)->side : -1;
  // The first target speaks for the whole list: side 1 uses effect 2 and side 0 effect 1. With an
  // empty first entry k is -1 and the effects play target by target.
  const int32_t k = side == 1 ? 2 : side == 0 ? 1 : -1;
  // The side effect needs an id of its own and either two or more targets or no single-target
  // effect. With ids 0, 8, 8 one target gets the side effect; with 5, 8, 8 it gets its own.
  if (k > 0 && m.effect_ids[k] >= 1 && (n >= 2 || m.effect_ids[0] <= 0)) {
    per_target = false;
    // When every target is redirected the side effect is left out, but per_target stays false, so
    // the loop plays just the redirect effects.
    if (redirected < n) {
      call_args(frame, ctx, BattleClass_PlayMagicEffectOne, {ctx->x[19], ctx->x[21], t0, ctx->x[20], word(k)});
      if (ctx->x[22] != 0 && m.palette_colour != 0)
        call_args(frame, ctx, BattleClass_SetTargetPalRotate, {ctx->x[19], palette_colour(m.palette_colour - 1)});
    }
  }
  ctx->x[23] = per_target ? 1 : 0;
  ctx->x[24] = 0;  // the running delay
  ctx->x[26] = magic_record(frame, ctx, kRedirectMagic);
  for (ctx->x[25] = 0; static_cast<int32_t>(ctx->x[25]) < work_size(battle_of(ctx->x[19])); ++ctx->x[25]) {
    const uint64_t t = battle_of(ctx->x[19])->work_targets[ctx->x[25]];
    if (t == 0) continue;
    // A redirected target leaves the loop here, so it takes no delay step and no flash.
    if ((status3(guest_ptr<BTLACT>(t)) & 0x4u) != 0) {
      if (ctx->x[26] != 0)
        call_args(frame, ctx, BattleClass_PlayMagicEffectOne, {ctx->x[19], ctx->x[21], t, ctx->x[26], 0});
      continue;
    }
    const MagicFields mm = magic_fields(ctx->x[20]);
    if (ctx->x[23] == 0 || mm.effect_ids[0] < 1) continue;
    const uint64_t e =
        call_args(frame, ctx, BattleClass_PlayMagicEffectOne, {ctx->x[19], ctx->x[21], t, ctx->x[20], 0});
    const int32_t delay = static_cast<int32_t>(ctx->x[24]);
    // Staggered effects start at negative times in steps of 3: 0, -3, -6 for three targets. The
    // step counts even when an effect did not start, and the flash below gets the same delay, read
    // before the step.
    if ((mm.effect_flags & 0x8u) != 0) {
      if (e != 0) guest_ptr<KelEfcCtrl>(e)->time = static_cast<float>(arm::neg(delay));
      ctx->x[24] = word(arm::add(delay, 3));
    }
    if ((status3(guest_ptr<BTLACT>(t)) & kHitMarks) != 0 && ctx->x[22] != 0 && mm.palette_colour != 0)
      call_args(frame, ctx, BattleClass_SetPalRotate,
                {ctx->x[19], t, palette_colour(mm.palette_colour - 1), word(delay)});
  }
}
