// Who acts when the battle script does not say it in full: an enemy's
// automatic action under a control status, counters (a counter script or a
// party member's counter attack), the death-script pass, and the script's
// target, action and attack-status operations for its actor.
//
// Safe forms: without a running context the script operations do nothing
// (false); a target of entry 0 or 5 that is missing is no battler, with the
// party side's kind 0; an action phase outside the two entries names no
// entry, so nothing is stored for it; the party list is taken within 13.
#include <algorithm>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_counters.guest.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/battle_script.h"
#include "game/battle/battle_targets.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/script_exec.guest.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;
using namespace turn_fields;

namespace {

// Both words are read from the program image when the action is set up; the tests see phase 0 with
// count 1 here, and command 1 with phase 0 for the counter attack.
constexpr uint64_t kAutoActionWords = 0x6f3e8;  // s32 x 2: phase and entry count of an automatic action
constexpr uint64_t kCounterWords = 0x6f650;     // s32 x 2: command and phase of a counter attack
// The table has one byte per mode, at mode minus 250, and that byte selects the case in
// BSC_SetTarget. The second address only goes into the report for a byte no case handles.
constexpr uint64_t kTargetModeTable = 0x3185aa, kTargetModeCode = 0x3aa448;  // modes 250-255
constexpr int32_t kCounterMessage = 314;
constexpr int32_t kEntryCounter = 1, kEntryDeath = 3, kEntryTurnUnderStatus = 2;
constexpr int32_t kEnemyAction = 18, kPartyCommand = 10, kMagicAction = 2;
// The code reaches these bits through status3(). The hit and death bits are requests that a pass
// takes off as it handles them; kCountered marks a battler whose damage rate the next CheckCounter
// must put back to 100.
constexpr uint32_t kCountered = 0x1000000, kHit = 0x800000, kDeathScriptPending = 0x10000000;  // status2
// Bit 0x1 is the one may_counter tests. CheckCounter drops it on entry and drops both bits when a
// pass ends with nothing started, so a started counter leaves them set after the return.
constexpr uint32_t kCounterFlags = 0x201;                                                      // btlFlags

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
int32_t& damage_rate(BTLACT* b) { return word_at(b, kBtlDamageRate); }
uint64_t& last_attacker(BTLACT* b) {
  return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(b) + kBtlLastAttacker);
}

int32_t rand_of(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), u(n)}));
}

// The running context, null when none runs.
BattleScriptContext* running(BattleClass* s) {
  // The index is checked on both sides, so -1 gives null and does not reach the array.
  const int32_t k = s->script_context;
  return k >= 0 && k < kScriptContexts ? &s->script_contexts[k] : nullptr;
}
// The range check lets a preset id of -1, meaning no target, turn into address 0; id 13 is refused
// as well.
uint64_t battler_or_null(uint64_t self, int32_t id) { return id >= 0 && id < kBattlers ? battler_addr(self, id) : 0; }

// The current entry of an action's two; -1 outside them.
int32_t phase_of(BTLACT* a) {
  // The result indexes target_kinds, targets and ids, so callers test it for a negative value
  // before using it.
  const int32_t p = action_command(a).phase;
  return p == 0 || p == 1 ? p : -1;
}

// The lookup reads the script buffer directly and opens no context. A negative start means that
// the script has no such entry.
bool has_status_turn_entry(GuestFrame& frame, GuestContext* ctx, int32_t number) {
  call_args(frame, ctx, BufferControl_Get, {game_address() + offsetof(GameClass, battle_script_buffer)});
  const bytearray data = guest_bytearray_result(ctx);
  return battle_script_entry_start(data.data, data.size, 0, number, kEntryTurnUnderStatus) >= 0;
}

void show_counter_message(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t text = call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), kCounterMessage});
  call_args(frame, ctx, BattleClass_SetTopMessageDirect, {self, text, u(-1), u(-1)});
}

// May b counter its last attacker now?
bool may_counter(const BattleClass* s, BTLACT* b) {
  // Any of the status1 bits 0x40, 0x80, 0x400, 0x800 and 0x1000 rules out a counter, as does an
  // action word whose bit 0x1 is set.
  if ((s->action_word & 0x1) != 0 || (status1(b) & 0x1cc0u) != 0) return false;
  // Status2 bit 0x10000 lifts two bars: status1 bit 0x200 here and status2 bit 0x2 on the next
  // test. With 0x200 alone the battler cannot counter; with 0x200 and 0x10000 it can.
  if ((status1(b) & 0x200u) != 0 && (status2(b) & 0x10000u) == 0) return false;
  if ((status2(b) & 0x10002u) == 2) return false;
  const uint64_t attacker = last_attacker(b);
  return attacker != 0 && guest_ptr<BTLACT>(attacker)->side != b->side;
}

// The fallback when no counter script opens. It returns false before changing the action record,
// so the pass can go on to the next battler, and true once the counter is staged.
bool counter_attack(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  if (b->side != 0 || (uword_at(b, kBtlHitFlags) & 0x1u) == 0) return false;
  const int32_t rate = member_value(b->member != 0 ? guest_ptr<MEMBER_STATUS>(b->member) : nullptr, kCounterRate);
  // A rate below 1 is settled without a draw, which keeps the random sequence unchanged. The draw
  // must be below the rate: with rate 50, a draw of 49 counters and 50 misses.
  if (rate < 1 || rand_of(frame, ctx, 100) >= rate) return false;
  b = guest_ptr<BTLACT>(act);
  const uint64_t attacker = last_attacker(b);
  // A low status byte above 63 means bit 0x40 or 0x80 is set on the attacker. The test comes after
  // the draw, so a refusal here has already used up a random number.
  if (attacker == 0 || (status1(guest_ptr<BTLACT>(attacker)) & 0xffu) > 63) return false;
  BattleActionCommand& a = action_command(b);
  a.targets[0] = attacker;
  battle_at(self)->action_word |= kCounterFlags;
  a.command = guest_read<int32_t>(guest_image_addr(kCounterWords));
  a.phase = guest_read<int32_t>(guest_image_addr(kCounterWords + 4));
  a.count = 1;
  // Kind 4 stands for a target on side 1 and kind 0 for the party side, the same pairing
  // BSC_SetTarget uses.
  a.target_kinds[0] = guest_ptr<BTLACT>(attacker)->side == 1 ? 4 : 0;
  status3(b) |= kCountered;
  a.kind = 0;
  // Half damage for this action. The kCountered bit set above is what makes the next CheckCounter
  // restore 100, so the two must be set together.
  damage_rate(b) = 50;
  call_args(frame, ctx, BattleClass_SetStartAction, {self, act, kPartyCommand, 0});
  show_counter_message(frame, ctx, self);
  return true;
}

}  // namespace

// Decides from status1 bits 0x200 and 0x400. Bit 0x200 alone gives kind 2 without a draw, both
// bits draw the kind, and 0x400 alone draws it only if the battler's script has no entry 2. With
// neither bit it returns false and leaves the action untouched.
GUEST_NAMED(BattleClass_CheckEnemyAutoAction, "BattleClass::CheckEnemyAutoAction(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const uint32_t s0 = status1(guest_ptr<BTLACT>(act));
  // A lambda, so that the random number is drawn only on the paths that need it. A draw of 6999
  // gives kind 6 and 7000 gives kind 2.
  auto random_kind = [&] { return rand_of(frame, ctx, 9999) < 7000 ? 6 : 2; };
  int32_t kind = 2;
  if ((s0 & 0x200u) != 0) {
    if ((s0 & 0x400u) != 0) kind = random_kind();
  } else if ((s0 & 0x400u) != 0) {
    const int32_t number = word_at(guest_ptr<BTLACT>(act), kBtlScriptId);
    // An enemy whose script has the entry is left to that script. Script id -1 skips the lookup
    // and falls through to the draw.
    if (number != -1 && has_status_turn_entry(frame, ctx, number)) return guest_return_bool(ctx, false);
    kind = random_kind();
  } else {
    return guest_return_bool(ctx, false);
  }
  battle_at(self)->enemy_action_mode = 1;
  BattleActionCommand& a = action_command(guest_ptr<BTLACT>(act));
  a.target_kinds[0] = kind;
  // Only the kind is decided here; the old target is wiped so that it cannot carry over into the
  // automatic action.
  a.targets[0] = 0;
  a.phase = guest_read<int32_t>(guest_image_addr(kAutoActionWords));
  a.count = guest_read<int32_t>(guest_image_addr(kAutoActionWords + 4));
  guest_return_bool(ctx, true);
}

// Returns true as soon as one counter is under way, leaving the hit bits of later battlers for the
// next call. If battlers 1 and 3 were both hit and 1 counters, 3 is considered on the following
// pass.
GUEST_NAMED(BattleClass_CheckCounter, "BattleClass::CheckCounter()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  battle_at(self)->action_word &= ~0x1u;
  // Ends the counters of the previous pass before new ones are chosen, so a rate of 50 lasts for
  // one counter only.
  for (int32_t i = 0; i < kBattlers; ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    if (b->in_use == 0 || (status3(b) & kCountered) == 0) continue;
    status3(b) &= ~kCountered;
    damage_rate(b) = 100;
  }
  for (int32_t i = 0; i < kBattlers; ++i) {
    const uint64_t act = battler_addr(self, i);
    BTLACT* b = guest_ptr<BTLACT>(act);
    if (b->in_use == 0 || (status3(b) & kHit) == 0) continue;
    // The bit is taken before the checks, so a hit is considered once even when no counter comes
    // of it.
    status3(b) &= ~kHit;
    if (!may_counter(battle_at(self), b)) continue;
    if (ask(frame, ctx, BattleClass_StartBattleScript, {self, 0, act, kEntryCounter, u(word_at(b, kBtlScriptId))})) {
      // A counter by script is marked like a counter attack, so the next pass clears it in the
      // same way.
      status3(guest_ptr<BTLACT>(act)) |= kCountered;
      battle_at(self)->action_word |= kCounterFlags;
      if (ask(frame, ctx, BattleClass_BattleScriptExec, {self})) return guest_return_bool(ctx, true);
      continue;
    }
    if (counter_attack(frame, ctx, self, act)) return guest_return_bool(ctx, true);
  }
  // Reached only when no counter started. The hit flags must outlive an early return, because
  // counter_attack still reads them for battlers that have not been considered.
  for (int32_t i = 0; i < kBattlers; ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    if (b->in_use != 0) uword_at(b, kBtlHitFlags) = 0;
  }
  battle_at(self)->action_word &= ~kCounterFlags;
  guest_return_bool(ctx, false);
}

GUEST_NAMED(BattleClass_CheckDeadScript, "BattleClass::CheckDeadScript()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < kBattlers; ++i) {
    const uint64_t act = battler_addr(self, i);
    BTLACT* b = guest_ptr<BTLACT>(act);
    if (b->in_use == 0 || (status3(b) & kDeathScriptPending) == 0) continue;
    // Cleared before the script is tried, so a battler without a death entry is not asked again on
    // each pass.
    status3(b) &= ~kDeathScriptPending;
    if (!ask(frame, ctx, BattleClass_StartBattleScript, {self, 0, act, kEntryDeath, u(word_at(b, kBtlScriptId))}))
      continue;
    // Set only when a script has opened, and before it runs. A true result from the run ends the
    // pass, with later pending bits left for the next call.
    status4(guest_ptr<BTLACT>(act)) |= 0x200u;
    if (ask(frame, ctx, BattleClass_BattleScriptExec, {self})) return guest_return_bool(ctx, true);
  }
  guest_return_bool(ctx, false);
}

// Turns a mode into a target kind and a chosen battler, lets SetAtkTargetBuf fill the target list,
// copies that list to the work list and records the kind and first target as the context's preset.
// BSC_SetAction relies on that preset for later actions.
GUEST_NAMED(BattleClass_BSC_SetTarget, "BattleClass::BSC_SetTarget(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t mode = guest_int(ctx, 1);
  BattleScriptContext* c = running(battle_at(self));
  const uint64_t act = c != nullptr ? battler_or_null(self, c->actorId) : 0;
  if (act == 0) return guest_return_bool(ctx, false);
  BTLACT* a = guest_ptr<BTLACT>(act);
  const int32_t p = phase_of(a);
  int32_t kind = mode;
  // The default choice is the target in the actor's current entry. Modes below 250 and table entry
  // 2 keep it; the other cases replace it or return early.
  uint64_t chosen = p >= 0 ? action_command(a).targets[p] : 0;
  if (mode >= 250 && mode <= 255) {
    const uint64_t entry_at = kTargetModeTable + static_cast<uint64_t>(mode - 250);
    const uint8_t entry = guest_read<uint8_t>(guest_image_addr(entry_at));
    auto side_kind = [](uint64_t t) { return t != 0 && guest_ptr<BTLACT>(t)->side != 0 ? 4 : 0; };
    switch (entry) {
      case 0:
        chosen = last_attacker(a);
        kind = side_kind(chosen);
        break;
      case 5:
        chosen = action_target(a);
        kind = side_kind(chosen);
        break;
      case 7:
        chosen = act;
        kind = side_kind(chosen);
        break;
      case 2:
        kind = p >= 0 ? action_command(a).target_kinds[p] : 0;
        break;
      case 63: {
        BattleClass* s = battle_at(self);
        s->work_count = s->target_count = 0;
        // All three lists are cleared over their full length first, so a shorter party list leaves
        // no old battlers or substitutes behind. This case returns without touching the preset.
        for (int k = 0; k < kBattlers; ++k) s->work_targets[k] = s->targets[k] = s->substitutes[k] = 0;
        const int32_t n = std::clamp(s->script_target_count, 0, kBattlers);
        for (int32_t k = 0; k < n; ++k) s->work_targets[k] = s->targets[k] = s->script_targets[k];
        s->work_count = s->target_count = n;
        return guest_return_bool(ctx, true);
      }
      default:
        guest_fatal_jump_table(ctx, entry_at, kTargetModeCode + 4 * static_cast<uint64_t>(entry));
    }
  }
  call_args(frame, ctx, BattleClass_SetAtkTargetBuf, {self, u(kind), act, chosen, 0});
  BattleClass* s = battle_at(self);
  s->work_count = 0;
  for (uint64_t& t : s->work_targets) t = 0;
  if (s->target_count > 0) {
    const int32_t n = std::min(s->target_count, kBattlers);
    for (int32_t k = 0; k < n; ++k) s->work_targets[k] = s->targets[k];
    s->work_count = n;
  }
  // The context is looked up again after the guest call instead of reusing the earlier pointer.
  c = running(s);
  c->presetTargetKind = kind;
  // An empty list stores -1, which battler_or_null later turns into no target.
  c->presetTargetId = s->work_count > 0 && s->work_targets[0] != 0 ? guest_ptr<BTLACT>(s->work_targets[0])->id : -1;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(BattleClass_BSC_SetAttackStatus, "BattleClass::BSC_SetAttackStatus(BTLACT&, int)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const uint32_t bits = guest_uint(ctx, 2);
  static constexpr struct {
    uint32_t bit;
    bool word1;  // status1 (else status3)
    uint32_t sets;
  } kSets[] = {{0x1, true, 0x2000},    {0x2, true, 0x4000},    {0x4, true, 0x8000},    {0x8, false, 0x20},
               {0x10, false, 0x40},    {0x20, false, 0x80},    {0x40, false, 0x800},   {0x80, false, 0x1000},
               {0x100, false, 0x2000}, {0x200, false, 0x4000}, {0x400, false, 0x8000}, {0x800, false, 0x40000}};
  // Bits are only added here, so BSC_SetAction clears the old ones first. Bits 0x1, 0x2 and 0x4 go
  // to status2() and the other nine to status4().
  for (const auto& k : kSets)
    if ((bits & k.bit) != 0) (k.word1 ? status2(b) : status4(b)) |= k.sets;
  // Runs after the loop, so 0x1000 wins over 0x40: both together leave status4 bit 0x800 off.
  if ((bits & 0x1000) != 0) status4(b) &= ~0x800u;
}

// Fetches the action's data, settles the target from the preset or through BSC_SetTarget, resets
// the attack status and then stages the action by the actor's side. A missing actor, kind 3, or an
// enemy with status1 bit 0x80 returns false before anything is changed.
GUEST_NAMED(BattleClass_BSC_SetAction, "BattleClass::BSC_SetAction(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t kind = guest_int(ctx, 1), id = guest_int(ctx, 2);
  BattleScriptContext* c = running(battle_at(self));
  const uint64_t act = c != nullptr ? battler_or_null(self, c->actorId) : 0;
  if (kind == 3 || act == 0) return guest_return_bool(ctx, false);
  BTLACT* a = guest_ptr<BTLACT>(act);
  const bool enemy = a->side != 0;
  if (enemy && (status1(a) & 0x80u) != 0) return guest_return_bool(ctx, false);
  uint64_t record = 0;
  if (kind == 0) record = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), u(id)});
  if (kind == 1) record = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), u(id)});
  if (kind == 2) record = call_args(frame, ctx, GameClass_GetItemData, {game_address(), u(id)});
  c = running(battle_at(self));
  a = guest_ptr<BTLACT>(act);
  int32_t p = phase_of(a);
  // A preset other than -1 means an earlier target choice in this context, which is reused so that
  // consecutive actions share a target.
  if (c->presetTargetKind != -1) {
    if (p >= 0) {
      action_command(a).target_kinds[p] = c->presetTargetKind;
      action_command(a).targets[p] = battler_or_null(self, c->presetTargetId);
    }
  } else {
    int32_t t = 0;
    if (kind == 0) t = command_field(record, kTargetFlags);
    if (kind == 1) t = magic_field(record, kMagicTargetFlags);
    if (kind == 2) t = magic_field(record, kItemTargetFlags);
    // Target flags 2 and 8 give mirrored modes for the two sides: flag 8 is mode 1 for an enemy
    // and 5 for the party, flag 2 the reverse. Other values fall back to 0 or 4.
    int32_t mode = enemy ? 0 : 4;
    if (kind <= 2 && t == 2) mode = enemy ? 5 : 1;
    if (kind <= 2 && t == 8) mode = enemy ? 1 : 5;
    call_args(frame, ctx, BattleClass_BSC_SetTarget, {self, u(mode)});
  }
  a = guest_ptr<BTLACT>(act);
  p = phase_of(a);
  BattleActionCommand& ac = action_command(a);
  action_target(a) = p >= 0 ? ac.targets[p] : 0;
  // These masks remove exactly the bits BSC_SetAttackStatus can set: 0xe000 in status2 and 0x4f8e0
  // in status4. Without this the previous action's bits would add up with the new ones.
  status2(a) &= 0xffff1fffu;
  status4(a) &= 0xfffb071fu;
  call_args(frame, ctx, BattleClass_BSC_SetAttackStatus, {self, act, u(battle_at(self)->script_attack_status)});
  a = guest_ptr<BTLACT>(act);
  if (enemy) {
    if (kind == 1 || kind == 2) {
      ac.magic = id;
      ac.kind = kind;
      battle_at(self)->enemy_action_mode = 2;
    } else if (kind == 0) {
      ac.command = id;
      ac.kind = 0;
      battle_at(self)->enemy_action_mode = command_field(record, kCommandKind);
      const int32_t flags = command_field(record, kCommandFlags);
      // Comes after the script's attack status, so the command's own flags can turn 0x800 back on
      // even when the script switched it off.
      if ((flags & 0x1000) != 0) status4(a) |= 0x800u;
      if ((flags & 0x2000) != 0) status4(a) |= 0x1000u;
    }
    if (kind >= 0 && kind <= 2) call_args(frame, ctx, BattleClass_SetStartAction, {self, act, kEnemyAction, 0});
  } else if (kind == 1 || kind == 2) {
    ac.magic = id;
    ac.kind = kind;
    // The party path also stores the id in the current entry; the enemy path has no such step.
    if (p >= 0) ac.ids[p] = id;
    call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, kMagicAction});
  } else if (kind == 0) {
    ac.command = id;
    ac.kind = 0;
    call_args(frame, ctx, BattleClass_SetPlayAction, {self, act, u(command_field(record, kCommandKind))});
  }
  call_args(frame, ctx, BattleClass_CheckEnemyPosition, {self});
  guest_return_bool(ctx, true);
}

// Forwards its arguments to SetStartAction with a fourth argument of 0.
GUEST_NAMED(BattleClass_SetStartActionHideStatus, "BattleClass::SetStartActionHideStatus(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, BattleClass_SetStartAction,
            {guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_uint(ctx, 2), 0});
}
