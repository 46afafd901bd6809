// The battle script interpreter: runs the current context instruction by
// instruction (control flow, values and flags, actors and targets, actions
// and holds here; messages, sound, screen and battler display in
// script_presentation.cpp), choosing each instruction through the library's
// table of 255 u16 entry values.
//
// Bad input: the buffer is the player's. An instruction whose opcode or
// operands would lie past the buffer's end, or a position outside it, ends
// its context as opcode 0 does (one log line). A run of 100,000
// instructions in one call stops there and resumes at the next step
// (logged once): a jump to itself would hold the game. Variable operands
// outside 0-127 read 0. A stop writes the next place into the context that
// ran the instruction, even when the instruction opened another. 479 pops
// the actor's actions at most as deep as its stack, as ResetAction may
// leave a battler that is not in the acting table acting. Null entries of
// a restored target list are skipped.
#include "game/battle/script_exec.h"

#include <cstring>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_counters.guest.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_timers.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/magic_attack.guest.h"
#include "game/battle/physical_attack.guest.h"
#include "game/battle/physical_rules.h"
#include "game/battle/script_battlers.guest.h"
#include "game/battle/script_exec.guest.h"
#include "game/battle/script_params.guest.h"
#include "game/battle/script_values.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "runtime/arith.h"
#include "runtime/log.h"

using namespace script_exec;

namespace {

// Executes a stack of script contexts over one shared byte buffer. BattleScriptExec reads the
// opcode at the current context's position, turns it into an entry value and lets run_instruction
// act on it; entries unknown there go to presentation_instruction. Each instruction reads its
// operands through Step, leaves the next place in it and returns an Outcome, which the loop turns
// into a stored position, a popped context or a return value. Actors, target list, wait flags and
// contexts live in BattleClass, so they are fetched again after calls that may change them.
constexpr uint64_t kOpcodeTable = 0x31812c;
constexpr uint64_t kConditionTable = 0x31834e, kCompareTable = 0x31835a, kOperationTable = 0x318384;
// The write table is read as single bytes, the others as u16, which is why their addresses advance
// by 2 per index.
constexpr uint64_t kWordReadTable = 0x318366, kWordWriteTable = 0x31837a, kAttackFormTable = 0x318342;
constexpr uint64_t kAttackResetWords = 0x6f718;                             // s32 x 2: damageRate, actionElement
constexpr uint64_t kScheduleRecordA = 0x6f880, kScheduleRecordB = 0x6fb30;  // 16 bytes each
constexpr uint64_t kColourTablePointer = 0x45ca78;
constexpr int32_t kRunBudget = 100000;

constexpr uint32_t kWaitActions = 0x8, kWaitMoving = 0x4, kWaitTopMessage = 0x100, kWaitTimed = 0x2;
constexpr uint32_t kLiftedLimit = 0x10000, kNoCounters = 0x200;  // btlFlags

// Gives a writable reference into the battler at a byte offset; callers test the address for 0
// first.
int32_t& word(uint64_t b, size_t offset) { return battlers::word_at(guest_ptr<BTLACT>(b), offset); }
BTLACT* rec(uint64_t b) { return guest_ptr<BTLACT>(b); }

uint64_t& target_at(BattleClass* s, int32_t k) { return s->work_targets[k]; }
// Evaluated on each pass of the loops below, so they follow a list that shrinks or grows
// meanwhile.
int32_t work_count(BattleClass* s) {
  const int32_t n = s->work_count;
  return n < 0 ? 0 : n > kBattlers ? kBattlers : n;
}

// ---- end processing ----

Outcome end_with_processing(Step& s) {
  // Only the two instructions that call this do the end work; other ways of ending a context just
  // pop it. Timed entries and contexts without an owner have none to do.
  const BattleScriptContext* c = s.context();
  if (c == nullptr || c->entry == kScriptEntryTimed) return Outcome::kEnd;
  // Copied first, so the later tests do not depend on what the calls do to the context.
  const int32_t kind = c->kind, entry = c->entry;
  const uint64_t owner = s.owner();
  if (owner == 0) return Outcome::kEnd;
  // The wait restarts only for kind 0 from entry 2 on, and not while status bit 0x400 or the
  // no-counters flag is set.
  if (kind == 0 && entry >= 2 && (rec(owner)->status[1] & 0x400u) == 0 && (s.battle()->action_word & kNoCounters) == 0)
    s.call(BattleClass_InitATBWait, {s.self, owner});
  // Entry 3 is handled whatever the kind, after any restart of the wait; its status bit falls only
  // once the death call has returned.
  if (entry == 3) {
    s.call(BattleClass_DeadBtlCharacter, {s.self, owner, 0});
    rec(owner)->status[3] &= ~0x200u;
  }
  return Outcome::kEnd;
}

// ---- conditions ----

bool compare(GuestContext* ctx, uint32_t op, int32_t a, int32_t b) {
  // An unknown operator counts as false, so the conditional jump is taken.
  if (op > 5) return false;
  const uint32_t e = u16_entry(kCompareTable, op);
  switch (e) {
    case 0:
      return a == b;
    case 366:
      return a != b;
    case 372:
      return a < b;
    case 378:
      return a <= b;
    case 384:
      return a > b;
    case 390:
      return a >= b;
    default:
      guest_fatal_jump_table(ctx, kCompareTable + 2ull * op, e);
  }
}

// A condition that holds falls through to the next instruction; one that fails jumps. Each case
// sets `o` to the place of its 16-bit jump offset, and the offset counts from that place, not from
// the opcode.
Outcome conditional_jump(Step& s) {
  if (!s.need(2)) return Outcome::kEnd;
  const uint32_t cond = s.u8(1);
  // An unknown condition always jumps; its offset is taken to follow the condition byte directly.
  if (cond > 5) {
    if (!s.need(4)) return Outcome::kEnd;
    s.next = s.p + 2 + s.s16(2);
    return Outcome::kContinue;
  }
  const uint32_t e = u16_entry(kConditionTable, cond);
  int64_t o = 0;
  bool holds = false;
  switch (e) {
    case 0: {
      o = 7;
      if (!s.need(o + 2)) return Outcome::kEnd;
      const uint32_t group = s.u8(2);
      const int32_t index = s.s16(3);
      const bool negate = s.u8(5) != 0, clear = s.u8(6) != 0;
      holds = s.ask(BattleClass_BSC_GetFlag, {s.self, group, w(index)}) != negate;
      // Cleared after the test and whichever way it went, so the jump depends on the old value.
      if (clear) s.call(BattleClass_BSC_SetFlag, {s.self, group, w(index), 0});
      break;
    }
    case 1186: {
      o = 13;
      if (!s.need(o + 2)) return Outcome::kEnd;
      const int32_t a = static_cast<int32_t>(s.call(BattleClass_BSC_GetValue, {s.self, s.u8(2), w(s.s32(3))}));
      const int32_t b = static_cast<int32_t>(s.call(BattleClass_BSC_GetValue, {s.self, s.u8(8), w(s.s32(9))}));
      holds = compare(s.ctx, s.u8(7), a, b);
      break;
    }
    case 1221: {
      o = 9;
      if (!s.need(o + 2)) return Outcome::kEnd;
      const uint32_t who = s.u8(2), mask = static_cast<uint32_t>(s.s32(3)), mode = s.u8(7);
      const bool clear = s.u8(8) != 0;
      const uint32_t st = static_cast<uint32_t>(s.call(BattleClass_BSC_GetStatus, {s.self, who}));
      // Mode 0 wants all bits of the mask, 1 at least one, 2 none; other modes fail. Status 0x2
      // with mask 0x6 fails mode 0, holds in mode 1 and fails mode 2.
      holds = mode == 0 ? (st & mask) == mask : mode == 1 ? (st & mask) != 0 : mode == 2 && (st & mask) == 0;
      if (clear) s.call(BattleClass_BSC_SetStatus, {s.self, who, st & ~mask});
      break;
    }
    case 1241: {
      o = 5;
      if (!s.need(o + 2)) return Outcome::kEnd;
      const uint32_t which = s.u8(2);
      const int32_t value = s.s16(3);
      const uint64_t a = s.actor();
      if (a != 0) {
        const int32_t command = word(a, kBtlAttackerCommand), magic = word(a, kBtlAttackerCommand + 4);
        // Form 2 compares the magic only when the command is 2; without an actor no form holds.
        holds = which == 0   ? command == value
                : which == 1 ? magic == value
                             : which == 2 && command == 2 && magic == value;
      }
      break;
    }
    case 1263: {
      o = 6;
      if (!s.need(o + 2)) return Outcome::kEnd;
      const int32_t who = s.value_or_var(s.u8(3) != 0, s.s16(4));
      const uint64_t t = s.call(BattleClass_BSC_SearchCharacter, {s.self, s.u8(2), w(who)});
      // The search can return a record that is not in use, through the owner or the target list,
      // so in_use is tested here.
      holds = t != 0 && rec(t)->in_use != 0;
      break;
    }
    case 1282: {
      o = 5;
      if (!s.need(o + 2)) return Outcome::kEnd;
      const uint32_t which = s.u8(2);
      const int32_t id = s.s16(3);
      const uint64_t a = s.actor();
      // Only a side 0 battler with a member record can have learned something; everyone else fails
      // the condition.
      if (a != 0 && rec(a)->side == 0 && rec(a)->member != 0 && which <= 1) {
        const uint32_t member = w(guest_ptr<MEMBER_STATUS>(rec(a)->member)->id);
        holds = s.ask(which == 1 ? GameClass_IsMagicLearn : GameClass_IsAbilityLearn, {game_address(), member, w(id)});
      }
      break;
    }
    default:
      guest_fatal_jump_table(s.ctx, kConditionTable + 2ull * cond, e);
  }
  // With p = 100 and o = 7, a true condition goes on at 109; a false one with offset 20 goes to
  // 127.
  s.next = holds ? s.p + o + 2 : s.p + o + s.s16(o);
  return Outcome::kContinue;
}

// ---- values ----

int32_t operation(GuestContext* ctx, uint32_t op, int32_t a, int32_t b) {
  // An unknown operation returns the first operand, so the caller writes the old value back.
  if (op > 8) return a;
  const uint32_t e = u16_entry(kOperationTable, op);
  switch (e) {
    case 0:
      return arm::add(a, b);
    case 1285:
      return arm::sub(a, b);
    case 1287:
      return arm::mul(a, b);
    case 1289:
      return arm::div(a, b);
    case 1292:
      // Remainder: 7 and 3 give 7 - 3 * 2 = 1. A zero divisor gives 0.
      return b == 0 ? 0 : arm::sub(a, arm::mul(b, arm::div(a, b)));
    case 1296:
      return a < b ? a : b;
    case 1300:
      return a > b ? a : b;
    case 1304:
      // The first operand is ignored here: the result is the magnitude of the second.
      return b < 0 ? arm::neg(b) : b;
    case 1341:
      return b;
    default:
      guest_fatal_jump_table(ctx, kOperationTable + 2ull * op, e);
  }
}

// The actor's bit word of `entry` (the read table's or the write table's).
uint32_t* bit_word(GuestContext* ctx, BTLACT* a, uint64_t table, uint32_t index, bool write) {
  // The same index goes through a different table, with different entry width and values, for
  // reading and for writing.
  const uint32_t e = write ? guest_read<uint8_t>(guest_image_addr(table + index)) : u16_entry(table, index);
  static constexpr uint32_t kRead[] = {0, 998, 1000, 1002, 1004, 1006, 1008};
  static constexpr uint32_t kWrite[] = {0, 5, 8, 11, 14, 17, 20};
  static constexpr size_t kWords[] = {0,
                                      offsetof(BTLACT, status),
                                      offsetof(BTLACT, status) + 4,
                                      kBtlRaces,
                                      kBtlHitFlags,
                                      kBtlLastMagicElement,
                                      kBtlStatusGuard};
  // kRead, kWrite and kWords run in parallel: the position of the matching entry selects the word,
  // so a change to one needs the same change in the others.
  const uint32_t* entries = write ? kWrite : kRead;
  for (size_t k = 0; k < 7; ++k) {
    if (entries[k] != e) continue;
    // Entry 0 covers a run of consecutive words addressed by the index: index 3 lies 8 bytes past
    // the first.
    const size_t offset = k == 0 ? kBtlAttackElement + 4 * (static_cast<size_t>(index) - 1) : kWords[k];
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(a) + offset);
  }
  guest_fatal_jump_table(ctx, write ? table + index : table + 2ull * index, e);
}

void change_bit_word(Step& s, uint32_t index, uint32_t mask, uint32_t mode) {
  const uint64_t a = s.actor();
  if (a == 0 || index > 9) return;
  uint32_t v = *bit_word(s.ctx, rec(a), kWordReadTable, index, false);
  // Mode 0 sets the mask's bits and mode 1 clears them; any other mode writes the value back
  // unchanged.
  if (mode == 0) v |= mask;
  if (mode == 1) v &= ~mask;
  *bit_word(s.ctx, rec(a), kWordWriteTable, index, true) = v;
}

// ---- attack forms ----

void attack_reset(uint64_t a) {
  // Undoes set_attack_terms once an attack is done, so that the terms of one instruction do not
  // reach the next attack.
  word(a, kBtlActionKillerRaces) = 0;
  // Eight bytes fill two neighbouring words, the damage rate and the element behind it, so these
  // two fields must stay adjacent.
  std::memcpy(reinterpret_cast<uint8_t*>(rec(a)) + kBtlDamageRate,
              guest_ptr<uint8_t>(guest_image_addr(kAttackResetWords)), 8);
  // Clears the same bits as BSC_ClearStatus: 13-15 here, and 5-7, 11-15 and 18 in the next word.
  rec(a)->status[1] &= 0xffff1fffu;
  rec(a)->status[3] &= 0xfffb071fu;
}

void set_attack_terms(Step& s, uint64_t a, int32_t rate, uint32_t element, uint32_t killer, int32_t bits) {
  word(a, kBtlActionKillerRaces) = static_cast<int32_t>(killer);
  word(a, kBtlDamageRate) = rate;
  word(a, kBtlActionElement) = static_cast<int32_t>(element);
  s.call(BattleClass_BSC_SetAttackStatus, {s.self, a, w(bits)});
}

// A change of HP (kind 0) or MP (kind 1) on every battler of the target list.
void value_change(Step& s, int32_t rate, bool raise, bool per_target, uint32_t kind, int32_t low, int32_t high,
                  uint32_t value_kind, int32_t value_index) {
  for (int32_t k = 0; k < work_count(s.battle()); ++k) {
    const uint64_t t = target_at(s.battle(), k);
    if (t == 0) continue;
    const uint64_t a = s.actor();
    // An excluded target is only marked with bit 0x2 and its amounts stay untouched. A low status
    // byte above 63 means that bit 0x40 or 0x80 is set. Without an actor no target is excluded.
    if (a != 0 && (((rec(a)->status[3] & 0x2000u) != 0 && word(t, kBtlValueA) != 0) ||
                   (rec(t)->status[1] & 0xc00u) != 0 || (rec(t)->status[0] & 0xffu) > 63)) {
      rec(t)->status[2] |= 0x2u;
      continue;
    }
    int32_t v = 0;
    if (per_target && s.context() != nullptr) {
      // The value is asked for with the target standing in as the context's actor; the old actor
      // must be put back, or the following instructions would act on the target.
      const int32_t saved = s.context()->actorId;
      s.context()->actorId = rec(t)->id;
      v = static_cast<int32_t>(s.call(BattleClass_BSC_GetValue, {s.self, value_kind, w(value_index)}));
      if (s.context() != nullptr) s.context()->actorId = saved;
    } else {
      v = static_cast<int32_t>(s.call(BattleClass_BSC_GetValue, {s.self, value_kind, w(value_index)}));
    }
    // Rate is a percentage: rate 50 of value 200 gives a base of 100.
    const int32_t base = arm::div(arm::mul(rate, v), 100);
    const int32_t r = physical::rand_of(s.frame, s.ctx, arm::mul(arm::sub(high, low), 100));
    // low and high are percentages around the base, drawn in hundredths. Base 100, low -10, high
    // 10 and r = 1500 give 100 + 100 * (-1000 + 1500) / 10000 = 105.
    const int32_t amount = arm::add(base, arm::div(arm::mul(base, arm::add(arm::mul(low, 100), r)), 10000));
    if (kind == 1) {
      // Changes add up in this word across instructions and are held to -999 to 999: 900 raised by
      // 200 ends at 999.
      int32_t& mp = word(t, kBtlHitMp);
      mp = raise ? arm::add(mp, amount) : arm::sub(mp, amount);
      rec(t)->status[2] |= 0x29u;
      mp = mp < -999 ? -999 : mp > 999 ? 999 : mp;
    } else if (kind == 0) {
      int32_t& hp = word(t, kBtlHitHp);
      hp = raise ? arm::add(hp, amount) : arm::sub(hp, amount);
      rec(t)->status[2] |= 0x19u;
      // HP is limited by its own rule, which depends on whether the action lifts the limit.
      hp = physical::limit_hp(hp, (s.battle()->action_word & kLiftedLimit) != 0);
    }
  }
}

void take_from_targets(Step& s, int32_t mode) {
  if (mode < 1 || work_count(s.battle()) < 1) return;
  for (int32_t k = 0; k < work_count(s.battle()); ++k) {
    const uint64_t t = target_at(s.battle(), k);
    if (t == 0) continue;
    // The unit number is the key of the enemy data; a target without such data yields nothing.
    const uint64_t e = s.call(GameClass_GetEnemyData, {game_address(), w(rec(t)->unit_no)});
    if (e == 0) continue;
    if (mode == 1) {
      const int32_t money = guest_read<int32_t>(e + static_cast<uint64_t>(enemy_script_field(1)));
      // A quarter of the enemy's money, but at least 1: 1000 gives 250, 3 gives 1.
      const int32_t amount = arm::div(money, 4) > 1 ? arm::div(money, 4) : 1;
      // Money is added for each target, while this field holds the amount of the last one.
      s.battle()->taken_money = amount;
      s.call(GameClass_AddMoney, {game_address(), w(amount)});
    } else if (mode == 2) {
      const int32_t item = guest_read<int16_t>(e + static_cast<uint64_t>(enemy_script_field(3)));
      s.battle()->taken_item = item;
      s.call(GameClass_AddItem, {game_address(), w(item), 1});
    }
  }
}

Outcome attack_form(Step& s) {
  // The first seven bytes are common to all forms; each case then asks for its own full length
  // before it acts.
  if (!s.need(7)) return Outcome::kEnd;
  const uint32_t form = s.u8(1);
  const bool b = s.u8(2) != 0, c = s.u8(3) != 0;
  const int32_t rate = s.value_or_var(s.u8(4) == 1, s.s16(5));
  // An unknown form is passed over as seven bytes, with no attack.
  if (form > 5) return s.go(7);
  const uint32_t e = u16_entry(kAttackFormTable, form);
  const uint64_t a = s.actor();
  switch (e) {
    case 0: {
      if (!s.need(14)) return Outcome::kEnd;
      const int32_t m = s.value_or_var(s.u8(7) == 1, s.s16(8));
      // Without an actor the attack is left out, but the full length is still skipped, so the next
      // opcode is read from the right place.
      if (a != 0) {
        set_attack_terms(s, a, rate, s.u8(10), s.u8(11), s.s16(12));
        // The flag form == 1 tells apart the forms that share this entry.
        s.call(BattleClass_SetTargetNormalMagicAttack, {s.self, a, form == 1 ? 1u : 0u, b ? 1u : 0u, w(m)});
        attack_reset(a);
      }
      return s.go(14);
    }
    case 1143:
      if (!s.need(11)) return Outcome::kEnd;
      if (a != 0) {
        s.call(BattleClass_SetUseWeaponParam, {s.self, a, w(word(a, kBtlUseHand))});
        // Written after the weapon's parameters, so that the script's terms are the ones standing
        // when the attack is made.
        set_attack_terms(s, a, rate, s.u8(7), s.u8(8), s.s16(9));
        s.call(BattleClass_SetTargetNormalPhysicAttack, {s.self, a, b ? 1u : 0u});
        attack_reset(a);
      }
      return s.go(11);
    case 1156: {
      if (!s.need(9)) return Outcome::kEnd;
      const int32_t m = s.s16(7);
      // A magic number below 1 makes no attack. This form sets only the magic and the rate, so it
      // puts back the rate of 100 itself instead of calling attack_reset.
      if (a != 0 && m >= 1) {
        word(a, kBtlActionMagic) = m;
        word(a, kBtlDamageRate) = rate;
        s.call(BattleClass_SetActionMagicAttack, {s.self, a});
        word(a, kBtlDamageRate) = 100;
      }
      return s.go(9);
    }
    case 1176:
      if (!s.need(15)) return Outcome::kEnd;
      // Needs no actor of its own: value_change tests for one at each target.
      value_change(s, rate, b, c, s.u8(7), s.s8(8), s.s8(9), s.u8(10), s.s32(11));
      return s.go(15);
    case 1343:
      if (!s.need(9)) return Outcome::kEnd;
      if (a != 0) take_from_targets(s, s.s16(7));
      return s.go(9);
    default:
      guest_fatal_jump_table(s.ctx, kAttackFormTable + 2ull * form, e);
  }
}

// ---- actions and targets ----

Outcome weighted_action(Step& s) {
  if (!s.need(2)) return Outcome::kEnd;
  const int32_t n = s.u8(1);
  // Each choice takes four bytes after the two-byte head: weight, kind and a 16-bit id. Three
  // choices make 14 bytes.
  if (!s.need(2 + 4 * static_cast<int64_t>(n))) return Outcome::kEnd;
  if (n == 0) return s.go(2);
  int32_t total = 0;
  for (int32_t k = 0; k < n; ++k) total = arm::add(total, static_cast<int32_t>(s.u8(2 + 4 * k)));
  int32_t r = physical::rand_of(s.frame, s.ctx, total);
  // The last choice stands if no step of the walk brings r to 0 or below.
  int32_t chosen = n - 1;
  for (int32_t k = 0; k < n; ++k) {
    // Weights 50, 30, 20 and r = 60 leave 10, then -20, so the second choice is taken; r = 50
    // takes the first.
    r = arm::sub(r, static_cast<int32_t>(s.u8(2 + 4 * k)));
    if (r <= 0) {
      chosen = k;
      break;
    }
  }
  // Only recorded here; the loop starts the action when it sees kAction.
  s.action_kind = s.u8(2 + 4 * chosen + 1);
  s.action_id = s.s16(2 + 4 * chosen + 2);
  return s.go(2 + 4 * static_cast<int64_t>(n), Outcome::kAction);
}

void restore_targets_from_selection(BattleClass* b) {
  b->work_count = 0;
  // All entries are emptied first, so those past the new count do not keep old targets.
  for (uint64_t& t : b->work_targets) t = 0;
  const int32_t n = b->target_count < 0 ? 0 : b->target_count > kBattlers ? kBattlers : b->target_count;
  for (int32_t k = 0; k < n; ++k) {
    const uint64_t t = b->targets[k];
    // A target with status bit 0x4 is replaced by the substitute stored at the same position.
    b->work_targets[k] = t != 0 && (rec(t)->status[2] & 0x4u) != 0 ? b->substitutes[k] : t;
  }
  b->work_count = n;
  b->action_flags[1] = b->script_flags[2];
  b->action_flags[0] = 1;
}

Outcome transform_enemy(Step& s) {
  if (!s.need(5)) return Outcome::kEnd;
  const int32_t model = s.s16(1);
  const uint32_t variant = s.u8(3), a_byte = s.u8(4);
  const uint64_t a = s.actor();
  // For an actor that is not on side 1 the instruction has no effect and the script runs on; after
  // a change it stops the step.
  if (a == 0 || rec(a)->side != 1) return s.go(5);
  // Held during the model and action calls and cleared after them; a record not in use skips that
  // branch and keeps it.
  rec(a)->status[2] |= 0x4000u;
  if (rec(a)->in_use != 0) {
    s.call(BattleClass_SetBtlEnemyModel, {s.self, a, w(model), variant, 1});
    // With no action above the bottom of the stack the action is started anew, otherwise it is
    // played in place.
    if (rec(a)->action_index < 1)
      s.call(BattleClass_SetStartAction, {s.self, a, 21, 0});
    else
      s.call(BattleClass_SetPlayAction, {s.self, a, 21});
    // Read after the call, which may have moved the top, and checked against the stack's depth
    // before the entry is written.
    const int32_t top = rec(a)->action_index;
    if (top >= 0 && top < kBtlActionDepth) rec(a)->action_stack[top].param = a_byte == 0 ? 100 : 0;
    rec(a)->status[2] &= ~0x4000u;
  }
  return s.go(5, Outcome::kStopTrue);
}

Outcome command_and_end(Step& s) {
  if (!s.need(2)) return Outcome::kEnd;
  const uint32_t command = s.u8(1);
  const uint64_t a = s.actor();
  if (a == 0) return s.go(2);
  s.battle()->top_message_shown = 0;
  for (int32_t k = 0; k <= kBtlActionDepth && rec(a)->action_busy != 0; ++k)
    s.call(BattleClass_ResetAction, {s.self, a});
  s.call(BattleClass_SetCommand, {s.self, a, command});
  // Of the bits 20 and 21 only bit 20 is left set, whatever they were before.
  rec(a)->status[2] = (rec(a)->status[2] & ~0x300000u) | 0x100000u;
  return Outcome::kEnd;
}

void set_schedule(BattleClass* b, uint64_t record) {
  std::memcpy(b->schedule, guest_ptr<uint8_t>(guest_image_addr(record)), sizeof(b->schedule));
}

int32_t top_message_time(BattleClass* b) {
  // Two and a half times the unit in whole numbers: unit 10 gives 25. The least is 1, which keeps
  // the result apart from the -1 that marks a timer not started.
  const int32_t t = arm::div(arm::mul(b->message_time_unit, 40), 16);
  return t > 1 ? t : 1;
}

// ---- the instructions ----

Outcome run_instruction(Step& s, uint32_t entry) {
  BattleClass* b = s.battle();
  // The cases are entry values of the opcode table, not opcodes. A case with operands first checks
  // that its whole length is there, so a truncated instruction ends the context before it changes
  // anything.
  switch (entry) {
    case 2357:
      return Outcome::kEnd;
    case 2303:
      if (s.owner() != 0) word(s.owner(), kBtlTurnCount) = 0;
      return end_with_processing(s);
    case 2310:
      return end_with_processing(s);
    case 2210:
      if (!s.need(3)) return Outcome::kEnd;
      // The offset counts from its own place, one past the opcode: -1 leads back to this same
      // instruction.
      s.next = s.p + 1 + s.s16(1);
      return Outcome::kContinue;
    case 1006:
      if (!s.need(4)) return Outcome::kEnd;
      // Only its length matters: four bytes are skipped.
      return s.go(4);
    case 580:
      return conditional_jump(s);
    case 633: {
      if (!s.need(12)) return Outcome::kEnd;
      const uint32_t kind_a = s.u8(1);
      const int32_t index_a = s.s32(2);
      const int32_t a = static_cast<int32_t>(s.call(BattleClass_BSC_GetValue, {s.self, kind_a, w(index_a)}));
      const int32_t v = static_cast<int32_t>(s.call(BattleClass_BSC_GetValue, {s.self, s.u8(7), w(s.s32(8))}));
      // The first value is both operand and destination, so this is x = x op v, with both values
      // read before the write.
      s.call(BattleClass_BSC_SetValue, {s.self, kind_a, w(index_a), w(operation(s.ctx, s.u8(6), a, v))});
      return s.go(12);
    }
    case 488: {
      if (!s.need(5)) return Outcome::kEnd;
      const uint32_t group = s.u8(1), mode = s.u8(4);
      const int32_t index = s.s16(2);
      const bool f = s.ask(BattleClass_BSC_GetFlag, {s.self, group, w(index)});
      // Mode 0 sets, 1 clears, 2 inverts; any other mode writes back the flag just read.
      const bool v = mode == 0 ? true : mode == 1 ? false : mode == 2 ? !f : f;
      s.call(BattleClass_BSC_SetFlag, {s.self, group, w(index), v ? 1u : 0u});
      return s.go(5);
    }
    case 850:
      if (!s.need(7)) return Outcome::kEnd;
      change_bit_word(s, s.u8(1), static_cast<uint32_t>(s.s32(2)), s.u8(6));
      return s.go(7);
    case 768:
      if (!s.need(4)) return Outcome::kEnd;
      if (s.actor() != 0) word(s.actor(), kBtlDamageRate) = s.value_or_var(s.u8(1) == 1, s.s16(2));
      return s.go(4);
    case 711:
      if (s.actor() != 0) word(s.actor(), kBtlDamageRate) = 100;
      return s.go(1);
    case 42: {
      if (!s.need(5)) return Outcome::kEnd;
      const uint64_t a = s.actor();
      if (a != 0) {
        word(a, kBtlActionElement) = s.u8(1);
        word(a, kBtlActionKillerRaces) = s.u8(2);
        s.call(BattleClass_BSC_SetAttackStatus, {s.self, a, w(s.s16(3))});
        // Kept beside the actor's own terms, and changed only when there is an actor; the reset at
        // entry 1050 clears it in either case.
        s.battle()->script_attack_status = s.s16(3);
      }
      return s.go(5);
    }
    case 1050: {
      const uint64_t a = s.actor();
      if (a != 0) {
        word(a, kBtlActionElement) = 0;
        word(a, kBtlActionKillerRaces) = 0;
        s.call(BattleClass_BSC_ClearStatus, {s.self, a});
      }
      s.battle()->script_attack_status = 0;
      return s.go(1);
    }
    case 695:
      if (!s.need(5)) return Outcome::kEnd;
      s.call(BattleClass_BSC_SetActor, {s.self, s.u8(1), w(s.value_or_var(s.u8(2) != 0, s.s16(3)))});
      return s.go(5);
    case 932: {
      if (!s.need(6)) return Outcome::kEnd;
      const bool which_b = s.u8(1) != 0;
      const uint64_t t =
          s.call(BattleClass_BSC_SearchCharacter, {s.self, s.u8(2), w(s.value_or_var(s.u8(3) != 0, s.s16(4)))});
      BattleScriptContext* c = s.context();
      // An unsuccessful search keeps the id found earlier, unlike the choice of an actor, which
      // then becomes -1.
      if (t != 0 && c != nullptr) (which_b ? c->foundIdB : c->foundIdA) = rec(t)->id;
      return s.go(6);
    }
    case 689:
      if (!s.need(2)) return Outcome::kEnd;
      s.call(BattleClass_BSC_SetTarget, {s.self, s.u8(1)});
      return s.go(2);
    case 236:
      if (!s.need(2)) return Outcome::kEnd;
      s.call(BattleClass_BSC_LoadTargetList, {s.self, s.u8(1)});
      return s.go(2);
    case 904:
      if (!s.need(2)) return Outcome::kEnd;
      s.call(BattleClass_BSC_SaveTargetList, {s.self, s.u8(1)});
      return s.go(2);
    case 2387:
      restore_targets_from_selection(b);
      return s.go(1, Outcome::kStopTrue);
    case 892:
      if (!s.need(4)) return Outcome::kEnd;
      s.action_kind = s.u8(1);
      s.action_id = s.s16(2);
      return s.go(4, Outcome::kAction);
    case 1015:
      return weighted_action(s);
    case 2373:
      if (s.actor() != 0) s.call(BattleClass_SetStartAction, {s.self, s.actor(), 29, 0});
      return s.go(1, Outcome::kStopTrue);
    case 962:
      return transform_enemy(s);
    case 479:
      return command_and_end(s);
    case 2248:
      if (s.owner() != 0) {
        s.call(BattleClass_AddMenuQueue, {s.self, s.owner()});
        // The owner is asked for again after the queue call instead of being kept across it.
        rec(s.owner())->status[2] |= 0x80000u;
      }
      return s.go(1, Outcome::kStop);
    case 1023: {
      const uint64_t a = s.actor();
      if (a != 0) {
        // The calls run in the order listed, so the wait restarts last, after command, guard and
        // turn statuses have been cleared.
        for (GuestFn fn : {BattleClass_ClearCommand, BattleClass_ClsChrGuard, BattleClass_ClsTurnStatus2,
                           BattleClass_ClsTurnStatus3, BattleClass_ClsTurnStatus4, BattleClass_InitATBWait})
          s.call(fn, {s.self, a});
      }
      return s.go(1);
    }
    case 307:
      return attack_form(s);
    case 2261:
      // Wait flags are added to those already set, so several conditions can be pending. The
      // stored position is past this instruction, so the next step does not ask again.
      b->wait_flags |= kWaitActions;
      return s.go(1, Outcome::kStopTrue);
    case 2414:
      b->wait_flags |= kWaitMoving;
      return s.go(1, Outcome::kStopTrue);
    case 2360:
      b->wait_flags |= 0x200u;
      return s.go(1, Outcome::kStopTrue);
    case 2363: {
      if (!s.need(2)) return Outcome::kEnd;
      const uint32_t m = s.u8(1);
      // A value above 2 adds no condition, yet the step still stops.
      if (m <= 2) b->wait_flags |= m == 0 ? 0x10u : m == 1 ? 0x20u : 0x400u;
      return s.go(2, Outcome::kStopTrue);
    }
    case 2289: {
      if (!s.need(2)) return Outcome::kEnd;
      const int32_t n = s.u8(1);
      // The longer wait wins: 30 pending and 10 asked for leaves 30.
      if (b->wait_count < n) b->wait_count = n;
      b->wait_flags |= kWaitTimed;
      return s.go(2, Outcome::kStopTrue);
    }
    case 2264:
      b->wait_flags |= kWaitTopMessage;
      // Starts only a timer at -1, so a message already counting down is not prolonged.
      if (b->top_message_timer == -1) b->top_message_timer = top_message_time(b);
      return s.go(1, Outcome::kStopTrue);
    case 2297:
      if (b->script_flags[1] == 0) {
        b->action_flags[4] = 1;
        b->action_flags[5] = 0;
      }
      return s.go(1, Outcome::kStopTrue);
    case 1073:
      b->action_flags[2] = 1;
      return s.go(1);
    case 2281:
      set_schedule(b, kScheduleRecordA);
      return s.go(1, Outcome::kStop);
    case 2285:
      set_schedule(b, kScheduleRecordB);
      return s.go(1, Outcome::kStop);
    case 2409:
      b->next_phase = 4;
      return s.go(1, Outcome::kStop);
    default: {
      Outcome o = Outcome::kContinue;
      // The second group of instructions gets its turn here; an entry neither group knows is
      // fatal.
      if (!presentation_instruction(s, entry, &o))
        guest_fatal_jump_table(s.ctx, kOpcodeTable + 2ull * (static_cast<uint32_t>(s.u8(0)) - 1), entry);
      return o;
    }
  }
}

void log_bad_place(const BattleScriptContext& c, int64_t p) {
  log_printf("battle script: kind %d entry %d ended at %lld: an instruction reaches past the buffer\n", c.kind, c.entry,
             static_cast<long long>(p));
}

// The loaded script buffer's size when `data` is it, else 0.
int64_t buffer_size(uint64_t data) {
  // Any pointer other than the loaded buffer's counts as size 0, so the first length check fails
  // and the context ends.
  const bytearray& b = game_object()->battle_script_buffer.buffer;
  return data != 0 && b.data == data && b.size > 0 ? b.size : 0;
}

}  // namespace

namespace script_exec {

uint32_t colour_at(uint32_t index) {
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(kColourTablePointer));
  // Four bytes per colour; both the first and the last byte must lie in the image, otherwise the
  // colour is 0.
  const uint64_t at = table + 4ull * index;
  return guest_in_image(at) && guest_in_image(at + 3) ? guest_read<uint32_t>(at) : 0u;
}

}  // namespace script_exec

GUEST_FUNCTION(BattleClass_BattleScriptExec, 0x38c4ec, "BattleClass::BattleScriptExec()") {
  GuestFrame frame(ctx, kOffset, 176, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  BattleClass* b = battle_of(self);
  int32_t i = b->script_context;
  // The index is also the top of the context stack: popping the last context leaves -1, and the
  // call returns false.
  if (i < 0 || i >= kScriptContexts) return guest_return_bool(ctx, false);
  // A context from before the current action sequence is not run, nor is one at position 0, which
  // marks it as having nothing left to run.
  if (b->script_contexts[i].serial < b->action_sequence) return guest_return_bool(ctx, false);
  if (b->script_contexts[i].position == 0) return guest_return_bool(ctx, false);
  bool result = false;
  for (int32_t count = 0;; ++count) {
    b = battle_of(self);
    BattleScriptContext& c = b->script_contexts[i];
    if (count == kRunBudget) {
      static bool logged = false;
      if (!logged) {
        logged = true;
        log_printf("battle script: kind %d entry %d ran %d instructions in one step; it goes on next step\n", c.kind,
                   c.entry, kRunBudget);
      }
      // The previous pass has already stored the position, so nothing needs saving before the
      // return.
      return guest_return_bool(ctx, true);
    }
    const uint64_t data = b->script_buffer;
    Step s{frame, ctx, self, data, buffer_size(data), c.position};
    if (s.p <= 0 || !s.need(1)) {
      log_bad_place(c, s.p);
      // Popping lowers the index; the context below is not run in this call but by the next one.
      b->script_context = arm::sub(b->script_context, 1);
      return guest_return_bool(ctx, false);
    }
    const uint32_t op = s.u8(0);
    c.opcode = static_cast<int32_t>(op);
    if (op == 0) {
      b->script_context = arm::sub(b->script_context, 1);
      return guest_return_bool(ctx, false);
    }
    // Opcode 0 is handled above, so opcodes 1 to 255 use table entries 0 to 254.
    const uint32_t entry = u16_entry(kOpcodeTable, op - 1);
    Outcome o = run_instruction(s, entry);
    b = battle_of(self);
    // A read past the end noted during the instruction overrides its outcome, so the position it
    // computed is not stored.
    if (s.short_read) {
      log_bad_place(b->script_contexts[i], s.p);
      o = Outcome::kEnd;
    }
    BattleScriptContext& ran = b->script_contexts[i];
    switch (o) {
      case Outcome::kEnd:
        b->script_context = arm::sub(b->script_context, 1);
        return guest_return_bool(ctx, false);
      case Outcome::kStop:
        ran.position = static_cast<int32_t>(s.next);
        // `result` is still false here, since setting it is followed at once by a return; kStop
        // therefore reports false and kStopTrue true.
        return guest_return_bool(ctx, result);
      case Outcome::kStopTrue:
        ran.position = static_cast<int32_t>(s.next);
        return guest_return_bool(ctx, true);
      case Outcome::kAction:
        // A refused action does not stop the script: the position moves on and the following
        // instruction runs in the same call, so a script can list alternatives.
        if (s.ask(BattleClass_BSC_SetAction, {self, w(s.action_kind), w(s.action_id)})) {
          result = true;
          battle_of(self)->script_contexts[i].position = static_cast<int32_t>(s.next);
          return guest_return_bool(ctx, true);
        }
        break;
      case Outcome::kContinue:
        break;
    }
    b = battle_of(self);
    // Place 0 finishes the context without popping it; the check at the start of a later call then
    // returns false.
    if (s.next == 0) {
      b->script_contexts[i].position = 0;
      return guest_return_bool(ctx, result);
    }
    b->script_contexts[i].position = static_cast<int32_t>(s.next);
    // Stored first, then the index is read again: a context opened by the instruction runs from
    // the next pass on, and the one below later resumes at its stored place.
    i = b->script_context;
    if (i < 0 || i >= kScriptContexts) return guest_return_bool(ctx, result);
  }
}
