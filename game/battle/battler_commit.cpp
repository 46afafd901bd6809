// The commit of a battler's hit record: HP and MP, the status bits removed
// and added, the timed magic statuses, death, revival, the end of
// petrification, the element shift and transformation; the activation of a
// pending field magic; and the small battler operations of the same group
// (held actions, status gauges and timers, the acting table, standby, a
// blocked command, the looping wait effect).
//
// Safe forms: a magic id without a magic record installs nothing (a pending
// field magic is then dropped); a command without an ability record blocks
// by no status; timer and action-stack indexes outside the record's arrays
// write nothing.
#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_timers.guest.h"
#include "game/battle/battler_values.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/effect_play.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/efc_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kActionModifierReset = 0x6f718;  // 8 bytes: damageRate, actionElement
constexpr int32_t kElementTexture = 12;
constexpr int32_t kStandbyAction = 16;
constexpr int32_t kTransformSound = 45;
constexpr int32_t kGaugeStart = -25600;
constexpr int32_t kWaitEffectLayer = 7;
constexpr uint32_t kDangerBit = 1u << 29;

// Indexes into the battler's timers. The two gauges each pair an interval with a gauge value: 5
// with 31 for status bit 12, and 32 with 33 for bit 11.
enum : int {
  kRecoverAInterval = 5,
  kLossInterval = 10,
  kRecoverAGauge = 31,
  kRecoverBInterval = 32,
  kRecoverBGauge = 33,
  kForwardTurns = 34,
  kGuardTurns = 35,
};

// The hit record's words by offset.
enum : size_t {
  // The words come in pairs: what the latest hit brought, then four bytes later the running total.
  // The commit folds the first into the second, and ClsStatus and AddStatus read the totals.
  // Status A holds bits to remove, status B bits to add.
  kHitHp = kBtlHitHp,
  kHitHpTotal = kBtlHitHp + 4,
  kHitMp = kBtlHitHp + 8,
  kHitMpTotal = kBtlHitHp + 12,
  kHitStatusA = kBtlHitStatus,
  kHitStatusATotal = kBtlHitStatus + 4,
  kHitStatusB = kBtlHitStatus + 8,
  kHitStatusBTotal = kBtlHitStatus + 12,
};

// The enhancements' hooks read the pending HP pair and the statuses about to
// be added at these places.
static_assert(kHitHp == 0xc8 && kHitHpTotal == 0xcc && kHitStatusB == 0xe0 && kHitStatusBTotal == 0xe4);

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint8_t& byte_of(BTLACT* b, size_t offset) { return reinterpret_cast<uint8_t*>(b)[offset]; }

int32_t rand_below(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), static_cast<uint32_t>(n)}));
}

// The magic record's fields the field element and the element shift read.
struct MagicFields {
  int32_t kind, value, time;
  uint32_t elements;
};
// The field offsets come from the battle role table at run time, so no record layout is fixed
// here. Three fields are signed 16-bit and the elements are one unsigned byte. The record must not
// be null; both callers test it first.
MagicFields magic_fields(uint64_t record) {
  const int32_t* at = guest_ptr<int32_t>(battle_role(BattleRole::kMagicFieldFields));
  return {guest_read<int16_t>(record + static_cast<uint64_t>(at[0])),
          guest_read<int16_t>(record + static_cast<uint64_t>(at[1])),
          guest_read<int16_t>(record + static_cast<uint64_t>(at[2])),
          guest_read<uint8_t>(record + static_cast<uint64_t>(at[3]))};
}
uint64_t magic_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetMgcData, {game_address(), static_cast<uint32_t>(id)});
}

// The bit is set at an eighth of the maximum HP or below, rounded down: with a maximum of 100 the
// limit is 12, so 12 sets it and 13 clears it. Zero HP sets it too.
void update_danger(BTLACT* b) {
  status2(b) = b->hp <= arm::div(b->max_hp, 8) ? status2(b) | kDangerBit : status2(b) & ~kDangerBit;
}

// Adding bit 3 (or bit 5 ending up set) ends a sustained field magic with
// its wait effect and the absorption stances.
void end_field_magic(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  if ((status2(b) & bit(21)) != 0) {
    status2(b) &= ~bit(21);
    word_at(b, kCommandPose) = 0;
    word_at(b, kBtlFieldMagicId) = 0;
    call_on(frame, ctx, BattleClass_ClsWaitEffect, self, act);
  }
  // These two bits go whether or not a field magic was running.
  status2(b) &= ~bit(28);
  status4(b) &= ~bit(20);
}

// The gauges of bits 12 and 11 of `bits` started, bit 12 first.
void start_gauges(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, uint32_t bits) {
  // Sets the timers alone; AddStatus and SetTimedStatusGauges put the bits into status1
  // themselves. The interval is a quarter of my_timer's answer, so 400 gives 100. A status already
  // running has its gauge started over.
  if ((bits & 0x1000u) != 0) {
    const int32_t t = my_timer(frame, ctx, self, act);
    timer(guest_ptr<BTLACT>(act), kRecoverAInterval) = arm::div(t, 4);
    timer(guest_ptr<BTLACT>(act), kRecoverAGauge) = kGaugeStart;
  }
  if ((bits & 0x800u) != 0) {
    const int32_t t = my_timer(frame, ctx, self, act);
    timer(guest_ptr<BTLACT>(act), kRecoverBInterval) = arm::div(t, 4);
    timer(guest_ptr<BTLACT>(act), kRecoverBGauge) = kGaugeStart;
  }
}

// The wait effect started from the battler's bank, id and parameter; null
// when none started.
uint64_t start_wait_effect(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  guest_set_pointer(ctx, 0, self);
  guest_set_word(ctx, 1, static_cast<uint32_t>(word_at(b, kBtlWaitEffectBank)));
  guest_set_word(ctx, 2, static_cast<uint32_t>(word_at(b, kBtlWaitEffectBank + 4)));
  guest_set_pointer(ctx, 3, b->object);
  guest_set_pointer(ctx, 4, 0);
  guest_set_word(ctx, 5, static_cast<uint32_t>(word_at(b, kBtlWaitEffectBank + 8)));
  guest_set_word(ctx, 6, static_cast<uint32_t>(kWaitEffectLayer));
  guest_set_word(ctx, 7, static_cast<uint32_t>(b->effect_id));
  frame.call(BattleClass_EffectPlay);
  return guest_pointer(ctx, 0);
}

bool in_acting_table(BattleClass* s, int32_t id) {
  for (int32_t e : s->acting)
    if (e == id) return true;
  return false;
}

// The removal of status0 bits 0-14 other than death.
void remove_bits(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, uint32_t bits) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  if ((bits & 0x614cu) != 0) {
    uint32_t off = bits & 0x614cu;
    // Ending bit 6 (petrification) takes bit 8, the slow form of it, along: a request of 0x40
    // clears 0x140.
    if ((bits & 0x40u) != 0) off |= 0x100u;
    status1(b) &= ~off;
  }
  if ((bits & 0x600u) != 0) {
    status1(b) &= ~(bits & 0x600u);
    call_on(frame, ctx, BattleClass_ClearCommand, self, act);
  }
  // Bits 0 and 1 exclude each other in AddStatus, so removing either one clears the pair.
  if ((bits & 0x3u) != 0) status1(b) &= ~0x3u;
  if ((bits & 0x1000u) != 0) {
    // Interval, gauge and status bit are all cleared before ClearCommand runs, so that call
    // already sees the battler without the status. The block for bit 11 keeps the same order.
    timer(b, kRecoverAInterval) = 0;
    timer(b, kRecoverAGauge) = 0;
    status1(b) &= ~0x1000u;
    call_on(frame, ctx, BattleClass_ClearCommand, self, act);
  }
  if ((bits & 0x800u) != 0) {
    timer(b, kRecoverBInterval) = 0;
    timer(b, kRecoverBGauge) = 0;
    status1(b) &= ~0x800u;
    call_on(frame, ctx, BattleClass_ClearCommand, self, act);
  }
  if ((bits & 0x30u) != 0) {
    status1(b) &= ~(bits & 0x30u);
    // The status bit changes at once, but the model does not: status3 bit 14 marks a
    // transformation as pending, and the commit carries it out later.
    status3(b) |= bit(14);
  }
}

// Steps 9.1 to 9.4 of the commit: the timed magic statuses and the element
// shift of a battler neither dead nor petrified.
void commit_magic(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  for (int i = 0; i < 18; ++i) {
    BTLACT* b = guest_ptr<BTLACT>(act);
    if ((uword_at(b, kBtlHitMagicStatusBits) & bit(i)) == 0) continue;
    call_args(frame, ctx, BattleClass_SetMagicStatus,
              {self, act, static_cast<uint32_t>(i),
               static_cast<uint32_t>(word_at(b, kBtlHitMagicStatusTimes + 4 * static_cast<size_t>(i)))});
  }
  call_on(frame, ctx, BattleClass_ApplyAutoMagicStatus, self, act);
  BTLACT* b = guest_ptr<BTLACT>(act);
  if ((status3(b) & bit(12)) != 0) {
    // One use of the running shift is counted off, and bit 12 is consumed. A count of 3 becomes 2
    // and keeps its mode; a count of 1 becomes 0 and drops the mode. This comes before a new shift
    // is installed, so a fresh count is not reduced in the same commit.
    const int32_t before = timer(b, kTimerShiftCount);
    timer(b, kTimerShiftCount) = arm::sub(before, 1);
    if (before <= 1) timer(b, kTimerShiftMode) = 0;
    status3(b) &= ~bit(12);
  }
  const int32_t shift = word_at(b, kBtlElementShiftMagicId);
  if (shift <= 0) return;
  const uint64_t m = magic_record(frame, ctx, shift);
  if (m == 0) return;
  const MagicFields f = magic_fields(m);
  b = guest_ptr<BTLACT>(act);
  // Kinds 5 to 8 become modes 1 to 4, so kind 7 gives mode 3. With another kind the mode stays as
  // it was, while the elements and the count are still written.
  if (f.kind >= 5 && f.kind <= 8) timer(b, kTimerShiftMode) = f.kind - 4;
  status2(b) |= bit(22);
  timer(b, kTimerShiftElements) = static_cast<int32_t>(f.elements);
  timer(b, kTimerShiftCount) = f.value;
}

}  // namespace

// The enhancements' hook may cancel the hit (it zeroes the pending words)
// or answer for the whole commit.
GUEST_FUNCTION(BattleClass_ReflectionDamageOne, 0x3a2904, "BattleClass::ReflectionDamageOne(BTLACT&)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BTLACT* b = guest_ptr<BTLACT>(act);
  // The status before this commit changes anything. ClsStatus may clear bits below, so revival and
  // the end of petrification are recognised by comparing this copy with the state afterwards.
  const uint32_t entry = status1(b);
  // Moves the latest hit into the total and zeroes it, so that it cannot be counted twice: a total
  // of -120 and a hit of -30 become -150 and 0. The status words are merged with OR instead, so a
  // repeated bit changes nothing.
  auto fold = [b](size_t current, size_t total) {
    word_at(b, total) = arm::add(word_at(b, total), word_at(b, current));
    word_at(b, current) = 0;
  };
  fold(kHitHp, kHitHpTotal);
  fold(kHitMp, kHitMpTotal);
  uword_at(b, kHitStatusATotal) |= uword_at(b, kHitStatusA);
  uword_at(b, kHitStatusA) = 0;
  uword_at(b, kHitStatusBTotal) |= uword_at(b, kHitStatusB);
  uword_at(b, kHitStatusB) = 0;
  auto answer = [ctx](bool v) { guest_return_bool(ctx, v); };
  // With bit 16 set the battler dies here whatever the totals say. The hit has been folded by now,
  // but HP, MP and statuses are not applied.
  if ((status3(b) & bit(16)) != 0) {
    call_args(frame, ctx, BattleClass_DeadBtlCharacter, {self, act, 1});
    call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
    return answer(true);
  }
  const int32_t hp_total = word_at(b, kHitHpTotal);
  // A total of zero skips the whole block, so an HP override that is set then stays waiting for a
  // later commit.
  if (hp_total != 0) {
    b->hp = arm::add(b->hp, hp_total);
    // The override replaces the computed HP, not the total. The sign of the total still decides
    // below whether this counts as a hit taken, and the limits still apply to the overriding
    // value.
    if (byte_of(b, kBtlHpOverrideSet) != 0) {
      b->hp = word_at(b, kBtlHpOverride);
      word_at(b, kBtlHpOverride) = 0;
    }
    byte_of(b, kBtlHpOverrideSet) = 0;
    // Damage raises the hit count by one however large it is, and HP stops at zero: 100 HP with a
    // total of -150 gives 0.
    if (hp_total < 0) {
      uword_at(b, kBtlHitFlags) |= 0x200u;
      word_at(b, kBtlHitCount) = arm::add(word_at(b, kBtlHitCount), 1);
      if (b->hp < 1) b->hp = 0;
    } else if (b->hp > b->max_hp) {
      b->hp = b->max_hp;
    }
  }
  const int32_t mp_total = word_at(b, kHitMpTotal);
  if (mp_total != 0) {
    b->mp = arm::add(b->mp, mp_total);
    if (b->mp < 0) b->mp = 0;
    if (b->mp > b->max_mp) b->mp = b->max_mp;
  }
  // Removal comes before addition, so bit 2 in both totals ends up set. The test for adding reads
  // status1 afresh: below 64 in the low byte means neither bit 6 nor bit 7, so a petrification
  // just removed no longer stands in the way. A true answer from AddStatus ends the commit before
  // the magic statuses and the death check.
  if (uword_at(b, kHitStatusATotal) != 0) call_on(frame, ctx, BattleClass_ClsStatus, self, act);
  if (uword_at(b, kHitStatusBTotal) != 0 && (status1(b) & 0xffu) < 64 && b->hp >= 1 &&
      ask(frame, ctx, BattleClass_AddStatus, {self, act}))
    return answer(true);
  // Dead on entry: HP of 1 or more by now means revival, whether it came from the HP total or from
  // ClsStatus. Otherwise the battler stays dead and nothing further is applied.
  if ((entry & 0x80u) != 0) {
    if (b->hp < 1) return answer(false);
    call_on(frame, ctx, BattleClass_ReturnBtlCharacter, self, act);
    return answer(true);
  }
  // Petrified on entry: if bit 6 is still set, the commit ends without magic statuses or a death
  // check. If it was removed, the battler starts again with a new ATB wait and the standby action.
  if ((entry & 0x40u) != 0) {
    if ((status1(b) & 0x40u) != 0) return answer(false);
    word_at(b, kCommandPose) = 0;
    call_on(frame, ctx, BattleClass_InitATBWait, self, act);
    update_danger(b);
    call_args(frame, ctx, BattleClass_SetStartAction, {self, act, static_cast<uint32_t>(kStandbyAction), 0});
    // This branch returns before the general transformation step below, so a pending model change
    // of a player in use is carried out here and its mark cleared.
    if ((status3(b) & bit(14)) != 0 && b->side == 0 && b->in_use != 0) {
      call_args(frame, ctx, SoundCtrlClass_ReserveSE2,
                {game_address() + offsetof(GameClass, sound_ctrl), static_cast<uint32_t>(kTransformSound)});
      call_on(frame, ctx, BattleClass_SetBtlPlayerModel, self, act);
      status3(b) &= ~bit(14);
    }
    return answer(true);
  }
  commit_magic(frame, ctx, self, act);
  update_danger(b);
  bool result = false;
  // Deaths from damage and those AddStatus asks for by setting HP to 0 meet here. The test comes
  // before the transformation, so a battler that dies does not transform in this commit.
  if (b->hp <= 0) {
    call_args(frame, ctx, BattleClass_DeadBtlCharacter, {self, act, 1});
    result = true;
  } else if ((status3(b) & bit(14)) != 0) {
    if (b->side == 1) {
      call_args(frame, ctx, BattleClass_SetEnemyTransformStatus, {self, act, 1});
      call_on(frame, ctx, BattleClass_HoldAction, self, act);
      result = true;
    } else if (b->side == 0) {
      call_on(frame, ctx, BattleClass_SetPlayerTransform, self, act);
      if ((status1(b) & 0x30u) != 0) call_on(frame, ctx, BattleClass_ClsChrGuard, self, act);
      result = true;
    }
  }
  // A battler in the middle of an action is left to it. An idle one gets the wait animation if
  // dead or petrified, otherwise the standby action, and the answer becomes true.
  if (b->action_busy == 0) {
    if ((status1(b) & 0xc0u) != 0)
      call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
    else
      call_args(frame, ctx, BattleClass_SetStartAction, {self, act, static_cast<uint32_t>(kStandbyAction), 1});
    result = true;
  }
  answer(result);
}

// Acts on bits that are both requested and present. Removing death excludes the other removals and
// raises HP alone; bit 7 stays set, and the commit sees HP above zero and calls
// ReturnBtlCharacter.
GUEST_NAMED(BattleClass_ClsStatus, "BattleClass::ClsStatus(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  const uint32_t bits = uword_at(b, kHitStatusATotal) & status1(b);
  if ((bits & 0x80u) == 0) {
    remove_bits(frame, ctx, ctx->x[19], ctx->x[20], bits);
    return;
  }
  if ((status3(b) & 0x80000000u) != 0 || b->side == 1) {
    b->hp = b->max_hp;
    return;
  }
  // A sixteenth of the maximum plus a random part: with a maximum of 1600, q is 100 and a draw of
  // 40 heals 140. Below 16, q is 0, and the minimum of 1 is what still lifts the battler off zero
  // HP.
  const int32_t q = arm::div(b->max_hp, 16);
  const int32_t heal = arm::add(q, rand_below(frame, ctx, q > 0 ? q : 0));
  const int32_t hp = arm::add(b->hp, heal > 1 ? heal : 1);
  b->hp = hp < b->max_hp ? hp : b->max_hp;
}

// Goes from the gravest status down; death and petrification return at once, so lesser statuses in
// the same total are not added. The total is reread at each test, so a change made by a called
// method counts. True is returned in one case, an enemy finished by the slow petrification, and it
// makes the commit stop.
GUEST_NAMED(BattleClass_AddStatus, "BattleClass::AddStatus(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BTLACT* b = guest_ptr<BTLACT>(act);
  auto add = [b] { return uword_at(b, kHitStatusBTotal); };
  if ((add() & 0x80u) != 0) {
    b->hp = 0;
    return guest_return_bool(ctx, false);
  }
  // An enemy is not petrified but loses its HP, and the commit then treats it as dead. For the
  // others bit 6 is set after both calls, so neither can wipe it.
  if ((add() & 0x40u) != 0) {
    if (b->side == 1) {
      b->hp = 0;
    } else {
      call_on(frame, ctx, BattleClass_ClsDeadChrStatus, self, act);
      call_on(frame, ctx, BattleClass_ClearCommand, self, act);
      status1(b) |= 0x40u;
    }
    return guest_return_bool(ctx, false);
  }
  // If AddSlowlyStone answers false, the method goes on to the remaining statuses; if true, it
  // ends here for either side.
  if ((add() & 0x100u) != 0 && ask(frame, ctx, BattleClass_AddSlowlyStone, {self, act, 5})) {
    if (b->side != 1) return guest_return_bool(ctx, false);
    b->hp = 0;
    return guest_return_bool(ctx, true);
  }
  if ((add() & 0x600cu) != 0) {
    status1(b) |= add() & 0x600cu;
    if ((add() & 0x8u) != 0) end_field_magic(frame, ctx, self, act);
  }
  if ((add() & 0x600u) != 0) {
    status1(b) |= add() & 0x600u;
    call_on(frame, ctx, BattleClass_ClsChrGuard, self, act);
    // A battler whose last attacker is itself gets one turn more. Bit 10 takes the base plus a
    // draw less one, so 9 with a draw of 2 gives 10; bit 9 takes the base as it is. With both bits
    // in the total, just the forward timer is set.
    const int32_t base = guest_read<uint64_t>(act + kBtlLastAttacker) == act ? 9 : 8;
    if ((add() & 0x400u) != 0)
      timer(b, kForwardTurns) = arm::sub(arm::add(base, rand_below(frame, ctx, 3)), 1);
    else if ((add() & 0x200u) != 0)
      timer(b, kGuardTurns) = base;
    // Read before ClearCommand, so that the choice rests on the flags as they stood, whatever that
    // call does to them. The automatic command is then chosen after the old one is gone.
    const uint32_t automatic = status3(b) & 0x380000u;
    call_on(frame, ctx, BattleClass_ClearCommand, self, act);
    if (automatic != 0) call_on(frame, ctx, BattleClass_CheckPlayerAutoCommand, self, act);
  }
  if ((add() & 0x3u) != 0) {
    uint32_t s = status1(b) | (add() & 0x3u);
    // Bit 1 outranks bit 0: adding 0x1 to a battler with 0x2 leaves 0x2, and adding 0x2 to one
    // with 0x1 replaces it. The interval is five quarters of my_timer, so 400 gives 500.
    if ((s & 0x2u) != 0) s &= ~0x1u;
    status1(b) = s;
    timer(b, kLossInterval) = arm::div(arm::mul(my_timer(frame, ctx, self, act), 5), 4);
  }
  if ((add() & 0x1800u) != 0) {
    call_on(frame, ctx, BattleClass_ClsChrGuard, self, act);
    start_gauges(frame, ctx, self, act, add());
    status1(b) |= add() & 0x1800u;
    call_on(frame, ctx, BattleClass_ClearCommand, self, act);
  }
  if ((add() & 0x30u) != 0) {
    // XOR makes these statuses toggle: adding 0x10 to a battler that has it takes it away. Either
    // way bit 14 leaves the transformation to the commit.
    status1(b) ^= add() & 0x30u;
    status3(b) |= bit(14);
    if ((status1(b) & 0x20u) != 0) end_field_magic(frame, ctx, self, act);
  }
  guest_return_bool(ctx, false);
}

// Turns the pending magic id into the field's element, value and duration. An id of 0 or less
// changes nothing; otherwise the id is zeroed on both ways out, so one magic is activated once.
GUEST_NAMED(BattleClass_CalcActivateParam, "BattleClass::CalcActivateParam(bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1) & 0xff;
  BattleClass* s = battle_of(ctx->x[19]);
  const int32_t id = s->magic_damage_word;
  if (id <= 0) return;
  const uint64_t m = magic_record(frame, ctx, id);
  if (m == 0) {
    s->magic_damage_word = 0;
    return;
  }
  const MagicFields f = magic_fields(m);
  s->field_element[0] = static_cast<int32_t>(f.elements);
  s->field_element[1] = f.value;
  // The duration is the time unit times the record's time times 16: a unit of 2 and a time of 10
  // give 320.
  s->field_element[2] = arm::mul(arm::mul(s->time_unit, f.time), 16);
  // The counter lives in x21, which this function saves, because the loop makes guest calls. Each
  // element bit asks for a palette event of its own colour if the texture is loaded; the
  // background fade is set even without the texture.
  for (ctx->x[21] = 0; ctx->x[21] < 8; ++ctx->x[21]) {
    const int i = static_cast<int>(ctx->x[21]);
    if ((static_cast<uint32_t>(battle_of(ctx->x[19])->field_element[0]) & bit(i)) == 0) continue;
    const uint64_t t = call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(kElementTexture)});
    if (t != 0 && guest_read<uint32_t>(t + 4) != 0)
      call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent,
                {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(kElementTexture), 1,
                 element_colour(i), 128, 10, 0, 0});
    battle_of(ctx->x[19])->bg_fade = 1;
  }
  s = battle_of(ctx->x[19]);
  if (ctx->x[20] != 0) {
    s->wait_flags |= 0x2u;
    // Raises the wait to at least 10 and does not shorten a longer one: 4 becomes 10, 25 stays.
    if (s->wait_count < 10) s->wait_count = 10;
  }
  s->magic_damage_word = 0;
}

// action_reset guards the count: a second call for the same held action returns early, so
// acting_count rises once. An idle battler is not counted.
GUEST_NAMED(BattleClass_HoldAction, "BattleClass::HoldAction(BTLACT&)") {
  BattleClass* s = battle_of(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (b->action_busy == 0 || b->action_reset != 0) return;
  b->action_reset = 1;
  s->acting_count = arm::add(s->acting_count, 1);
}

// Bits other than 11 and 12 go into status1 as well, but start no timer here.
GUEST_NAMED(BattleClass_SetTimedStatusGauges, "BattleClass::SetTimedStatusGauges(BTLACT&, unsigned int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  start_gauges(frame, ctx, ctx->x[19], ctx->x[20], static_cast<uint32_t>(ctx->x[21]));
  status1(guest_ptr<BTLACT>(ctx->x[20])) |= static_cast<uint32_t>(ctx->x[21]);
}

GUEST_NAMED(BattleClass_SetStatusTimerMax, "BattleClass::SetStatusTimerMax(BTLACT&, int, int, bool)") {
  BattleClass* s = battle_of(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const int32_t k = guest_int(ctx, 2);
  const int32_t value = arm::mul(s->time_unit, guest_int(ctx, 3));
  const bool force = (guest_uint(ctx, 4) & 0xff) != 0;
  if (k < 0 || k >= kBtlStatusTimerCount) return;
  // Without force a timer can be lengthened but not cut: with a unit of 2 and an argument of 50,
  // the value 100 leaves a timer of 120 alone. With force it is written regardless.
  if (force || value > timer(b, k)) timer(b, k) = value;
}

// Gives the first slot holding the battler's id, or -1 if it is not in the table.
GUEST_NAMED(BattleClass_GetActingIndex, "BattleClass::GetActingIndex(BTLACT&)") {
  const BattleClass* s = battle_of(guest_pointer(ctx, 0));
  const int32_t id = guest_ptr<BTLACT>(guest_pointer(ctx, 1))->id;
  int32_t r = -1;
  for (int32_t i = 0; i < kBattlers && r < 0; ++i)
    if (s->acting[i] == id) r = i;
  guest_return_int(ctx, r);
}

// Replaces the entry at the current depth and pushes nothing. The entry is reset as a whole before
// the action is set, so no leftover of the old action carries over. A battler outside the acting
// table is left alone.
GUEST_NAMED(BattleClass_ChangeAction, "BattleClass::ChangeAction(BTLACT&, int)") {
  BattleClass* s = battle_of(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (!in_acting_table(s, b->id)) return;
  const int32_t k = b->action_index;
  if (k < 0 || k >= kBtlActionDepth) return;
  b->action_stack[k] = BtlActionEntry{};
  b->action_stack[k].action = guest_int(ctx, 2);
}

GUEST_NAMED(BattleClass_ResetChrToStandby, "BattleClass::ResetChrToStandby(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BTLACT* b = guest_ptr<BTLACT>(act);
  byte_of(b, kBtlRuleFlags + 1) = 1;
  byte_of(b, kBtlRuleFlags + 2) = 0;
  // These masks name what survives: in status2 bits 0-9, 11 and 16-29, so the danger bit stays; in
  // status4 bits 0-4, 8-10, 19-24 and 31.
  status2(b) &= 0x3fff0bffu;
  status4(b) &= 0x81f8071fu;
  for (size_t at = kBtlActionCommand; at < kBtlActionEntries + 32; at += 4) word_at(b, at) = 0;
  for (size_t at = kBtlActionTargets; at < kBtlActionKind + 4; at += 4) word_at(b, at) = 0;
  // Written after the two clearing loops, so -1 holds wherever their ranges reach.
  word_at(b, kBtlActionMagic) = -1;
  word_at(b, kBtlActionItem) = -1;
  guest_write<uint64_t>(act + kBtlAttackEffect, 0);
  byte_of(b, kBtlFixedDamageOn) = 0;
  word_at(b, kBtlFixedDamage) = 0;
  uword_at(b, kBtlActionKillerRaces) = 0;
  guest_write<uint64_t>(act + kBtlDamageRate, guest_read<uint64_t>(guest_image_addr(kActionModifierReset)));
  call_on(frame, ctx, BattleClass_ResetAction, self, act);
  // The flag is read after ResetAction, so a change made there counts. The wait animation comes
  // last, once the action and the ATB are settled.
  if (byte_of(guest_ptr<BTLACT>(act), kBtlRestartAtbOnReset) != 0)
    call_on(frame, ctx, BattleClass_InitATBWait, self, act);
  call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
}

GUEST_NAMED(BattleClass_IsCommandBlocked, "BattleClass::IsCommandBlocked(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t d =
      call_args(frame, ctx, GameClass_GetCommandAbilityData,
                {game_address(), static_cast<uint32_t>(word_at(guest_ptr<BTLACT>(ctx->x[20]), kBtlActionCommand))});
  const BattleClass* s = battle_of(ctx->x[19]);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // Outside schedule 2, or with flag 0x400 set, each command counts as blocked and the pose is
  // kept. The pose is cleared just for a block by status.
  if (s->schedule[0] != 2 || (s->state_flags & 0x400u) != 0) return guest_return_bool(ctx, true);
  const int32_t field = guest_ptr<int32_t>(battle_role(BattleRole::kCommandBlockField))[0];
  // The field is sign-extended before it becomes a mask: 0x8000 turns into 0xffff8000, so a set
  // top bit also tests status bits 16 to 31.
  const uint32_t block =
      d != 0 ? static_cast<uint32_t>(static_cast<int32_t>(guest_read<int16_t>(d + static_cast<uint64_t>(field)))) : 0;
  if ((status1(b) & block) == 0) return guest_return_bool(ctx, false);
  word_at(b, kCommandPose) = 0;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(BattleClass_PlayWaitEffect, "BattleClass::PlayWaitEffect(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // An effect already held is not started again, which would lose its pointer, and a bank of 0 or
  // less means there is none to play.
  if (b->wait_effect != 0 || word_at(b, kBtlWaitEffectBank) <= 0) return guest_return_bool(ctx, false);
  const uint64_t e = start_wait_effect(frame, ctx, ctx->x[19], ctx->x[20]);
  b = guest_ptr<BTLACT>(ctx->x[20]);
  // Stored before the null test, so a failed start leaves wait_effect at 0 and a later call can
  // try again.
  b->wait_effect = e;
  if (e == 0) return guest_return_bool(ctx, false);
  KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(e);
  if (b->effect_flag != 0) c->flip = 1;
  c->in_use = 0;
  c->check_flags |= kEfcNotWaited;
  guest_return_bool(ctx, true);
}
