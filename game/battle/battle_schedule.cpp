// The schedule's main step (where time flows: start scripts, the timed
// event, death scripts, counters, the end check, timed statuses, a turn
// from the command queue or the gauges), the end check, the queues' pop,
// peek and removal, the escape and busy tests, and the small operations on
// the same records.
//
// Safe forms: the command ring holds at most 12 battlers (13 would read as
// empty), so a battler is marked ready only when the ring took it and
// otherwise stays charging for the next step; a script variable outside the
// 128 is not written; a top message is cut to its 255 characters.
#include <cstring>

#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_counters.guest.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_timers.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/script_exec.guest.h"
#include "game/battle/turn_records.h"
#include "game/core/state/member_status.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// Offsets into the program image, not pointers. decide turns one into an address and copies the 16
// bytes over the four schedule words.
constexpr uint64_t kDefeatRecord = 0x6f890, kVictoryRecord = 0x6fb20;  // 16-byte schedule records
constexpr size_t kConfigBattleMode = 106828;  // GameClass: 0 = time stops while a list or the target choice is open
constexpr int32_t kRing = 13;

// Bits of the battle's state_flags. kVictory and kDefeat are set by decide alone in this group of
// functions, while kEscaping is only read here, by paused_now.
constexpr uint32_t kEscaping = 0x1, kVictory = 0x100, kDefeat = 0x200;         // battleFlags2
constexpr uint32_t kStartScriptRan = 0x1, kTimedEventStarting = 0x4;           // btlFlags
// The status accessors count from one and these labels from zero, so a mask labelled status0 goes
// with status1(b), status1 with status2(b), and so on; pairing by the digit would test the wrong
// word. 0x1ec0 is 0x18c0 plus 0x200 and 0x400: a battler under one of those two still fills its
// gauge and can start a turn, but gives no menu input and cannot make the escape possible.
constexpr uint32_t kBarsTurn = 0x18c0, kUnable = 0x1ec0;                       // status0
// kKeptOut holds two separate bits, 0x20000 and 0x400; either one is enough to stop a member from
// making the escape possible.
constexpr uint32_t kStop = 0x2, kWaitEffectOn = 0x200000, kKeptOut = 0x20400;  // status1
constexpr uint32_t kWaiting = 0x80000, kCharging = 0x100000, kReady = 0x200000, kTurnStarted = 0x2000000,
                   kDeathScriptPending = 0x10000000;  // status2
constexpr uint32_t kDeathScriptRunning = 0x200;       // status3

constexpr int32_t kEntryStart = 0, kEntryDeath = 3, kEntryTurn = 4, kEntryTimed = 100;
constexpr int32_t kEnemyAction = 18, kPartyCommand = 10;
constexpr int kSideSpeed = 5;  // the side's ATB speed percentage among its six field parameters

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

// Stone, dead, the two other incapacitating statuses, stop or its timer.
bool barred(BTLACT* b) { return (status1(b) & kBarsTurn) != 0 || (status2(b) & kStop) != 0 || timer(b, 0) > 0; }

// Lets fill_gauges find out whether AddCommandQueue really took the battler. It scans all 13 slots
// without regard to head and tail, which works because PopCommandQueue zeroes a slot as it leaves;
// a stale pointer would otherwise count as queued.
bool in_ring(const uint64_t (&ring)[kRing], const BTLACT* b) {
  for (uint64_t q : ring)
    if (q != 0 && guest_ptr<BTLACT>(q)->id == b->id) return true;
  return false;
}

// field_param is read as two runs of six integers, the party's first and then the enemies'. The
// speed is therefore word 5 for side 0 and word 11 for any other side.
int32_t side_speed(const BattleClass* s, int32_t side) {
  const int32_t* params = reinterpret_cast<const int32_t*>(s->field_param);
  return params[(side != 0 ? 1 : 0) * 6 + kSideSpeed];
}

// True means a script was opened, and the callers rely on that to decide whether the step ends or
// goes on.
bool start_script(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b, int32_t entry, int32_t number) {
  return ask(frame, ctx, BattleClass_StartBattleScript, {self, 0, b, u(entry), u(number)});
}
int32_t script_id(uint64_t b) { return word_at(guest_ptr<BTLACT>(b), kBtlScriptId); }

// The command input copied into the turn's command record.
void begin_party_turn(BTLACT* b) {
  // Only the turn's record changes. The input stays as entered, and its target_ids are not carried
  // over, so the turn has just the targets and refs to go by.
  const BattleCommandInput& in = command_input(b);
  BattleActionCommand& a = action_command(b);
  a.command = in.command;
  a.phase = 0;
  a.count = in.count;
  for (int j = 0; j < 2; ++j) {
    a.ids[j] = in.ids[j];
    a.params[j] = in.params[j];
    a.target_kinds[j] = in.target_kinds[j];
    a.params2[j] = in.params2[j];
    a.targets[j] = in.targets[j];
    a.refs[j] = in.refs[j];
  }
  a.kind = in.kind;
  // No magic or item is chosen yet; -1 is used because the record may still hold the values of the
  // battler's previous turn. ClearActionCommand leaves the same two values.
  a.magic = a.item = -1;
}

// Step 10: the head of the command queue starts its turn; false when the
// queue was empty or its head was dropped.
bool start_turn(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The pop comes before the check, so a battler that died or was stopped while queued is already
  // out of the ring when it is rejected. Returning false then lets the gauges fill on the same
  // step.
  BattleClass* s = battle_at(self);
  if (s->action_queue_head == s->action_queue_tail) return false;
  const uint64_t act = call_args(frame, ctx, BattleClass_PopCommandQueue, {self});
  if (act == 0) return false;
  BTLACT* b = guest_ptr<BTLACT>(act);
  if (barred(b) || (status3(b) & kReady) == 0) return false;
  // Reached only once a turn is certain to start, so a dropped head leaves the bit as it was.
  battle_at(self)->action_word &= ~kStartScriptRan;
  if (b->side == 1) {
    if (ask(frame, ctx, BattleClass_CheckEnemyAutoAction, {self, act}))
      call_args(frame, ctx, BattleClass_SetStartAction, {self, act, kEnemyAction, 0});
    else
      start_script(frame, ctx, self, act, kEntryTurn, script_id(act));
    s = battle_at(self);
    // Counts enemy turns only and has no floor: starting from 0, the first enemy turn leaves -1.
    s->first_actors = arm::sub(s->first_actors, 1);
  } else if (b->side == 0) {
    begin_party_turn(b);
    call_args(frame, ctx, BattleClass_SetStartAction, {self, act, kPartyCommand, 0});
    b = guest_ptr<BTLACT>(act);
    word_at(b, kBtlTurnCount) = arm::add(word_at(b, kBtlTurnCount), 1);
  }
  // Set for either side and even when an enemy's turn script did not open, since the result of
  // start_script is not looked at above.
  status3(guest_ptr<BTLACT>(act)) |= kTurnStarted;
  call_args(frame, ctx, BattleClass_CheckEnemyPosition, {self});
  return true;
}

// Step 11: the gauges of every battler that may count.
void fill_gauges(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Works through three stages: the gauge fills, an enemy then charges while a party member waits
  // for input, and a charged battler enters the command queue. Each battler moves through at most
  // one stage a step. Record order decides who is queued first when several finish together.
  for (int32_t i = 0; i < kBattlers; ++i) {
    const uint64_t act = battler_addr(self, i);
    BTLACT* b = guest_ptr<BTLACT>(act);
    if (b->in_use == 0 || barred(b) || (status3(b) & kReady) != 0) continue;
    const int32_t rate = b->atb_rate;
    // The side's speed is a percentage added to the rate: rate 16 at +50 gives 16 + 16 * 50 / 100
    // = 24, and at -100 gives 0. The clamp below keeps a speed under -100 from draining the gauge.
    int32_t step = arm::add(rate, arm::div(arm::mul(rate, side_speed(battle_at(self), b->side)), 100));
    if (step < 0) step = 0;
    if ((status3(b) & kCharging) != 0) {
      charge_count(b) = arm::add(charge_count(b), step);
      // Charging uses the same step as the gauge. With a charge time of 100 and a step of 16 the
      // battler is queued on the seventh charging step, at 112.
      if (charge_count(b) < charge_time(b)) continue;
      call_args(frame, ctx, BattleClass_AddCommandQueue, {self, act});
      b = guest_ptr<BTLACT>(act);
      if (!in_ring(battle_at(self)->action_queue, b)) continue;  // the ring is full: tried again next step
      status3(b) = (status3(b) & ~kCharging) | kReady;
      continue;
    }
    // A full party gauge stands still while the member is in the menu queue.
    if ((status3(b) & kWaiting) != 0) continue;
    b->atb_count = arm::add(b->atb_count, step);
    if (b->atb_count < b->atb_wait) continue;
    if (b->side != 0) {
      charge_count(b) = 0;
      // A unit of 800 gives 100. Zero or negative results still cost one more step, because the
      // count is compared only when the battler is next visited.
      charge_time(b) = arm::div(battle_at(self)->time_unit, 8);
      status3(b) |= kCharging;
      continue;
    }
    // The effect ends as soon as the gauge is full, before the choice between an automatic command
    // and the menu, so it goes in both cases.
    if ((status2(b) & kWaitEffectOn) != 0) {
      call_on(frame, ctx, BattleClass_ClearChrWaitEffect, self, act);
      call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
    }
    // A member whose command is chosen automatically never enters the menu queue and does not get
    // the waiting bit here.
    if (ask(frame, ctx, BattleClass_CheckPlayerAutoCommand, {self, act})) continue;
    call_on(frame, ctx, BattleClass_AddMenuQueue, self, act);
    status3(guest_ptr<BTLACT>(act)) |= kWaiting;
  }
}

// Two things stop time: an escape under way that no member can make, and, under setting 0, an open
// menu with a target choice or a menu_state above 1. With menu_state 1 and no target choice the
// gauges keep running.
bool paused_now(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const BattleClass* s = battle_at(self);
  if ((s->state_flags & kEscaping) != 0 && !ask(frame, ctx, BattleClass_IsEscapeOK, {self})) return true;
  s = battle_at(self);
  if (s->menu_open == 0 || guest_read<int32_t>(game_address() + kConfigBattleMode) != 0) return false;
  return s->target_select != 0 || s->menu_state > 1;
}

// Fixes the outcome. The menu is closed and input is cut off first, then the record replaces all
// four schedule words, so the next schedule step runs in the state the record names.
void decide(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t flag, uint64_t record) {
  battle_at(self)->target_select = 0;
  call_args(frame, ctx, BattleClass_EndBattleMenu, {self, 0});
  BattleClass* s = battle_at(self);
  s->state_flags |= flag;
  s->command_input = 0;  // no more command input
  std::memcpy(s->schedule, guest_ptr<void>(guest_image_addr(record)), sizeof s->schedule);
}

}  // namespace

GUEST_NAMED(BattleClass_BattleScaduleMain, "BattleClass::BattleScaduleMain()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Taken once, before any script runs, and used twice below: it holds back the timed event, and
  // it ends the step after the end check.
  const bool paused = paused_now(frame, ctx, self);
  // A nonzero first byte switches the start scripts off as a whole; the bytes after it are one
  // done mark per battler.
  if (battle_at(self)->script_work[0] == 0) {
    for (int32_t i = 0; i < kBattlers; ++i) {
      uint8_t& done = battle_at(self)->script_work[1 + i];
      if (done != 0) continue;
      // Marked before the in-use test, so each record gets a single try. A battler that comes into
      // use after its slot was passed never runs a start script.
      done = 1;
      const uint64_t act = battler_addr(self, i);
      if (guest_ptr<BTLACT>(act)->in_use == 0) continue;
      if (start_script(frame, ctx, self, act, kEntryStart, script_id(act))) {
        battle_at(self)->action_word |= kStartScriptRan;
        // One start script a step. The marks let the next step carry on with the following record.
        return;
      }
    }
  }
  const int32_t event = battle_at(self)->script_entry;
  if (event >= 1 && !paused) {
    // The script needs an owner, so the first battler in use stands in, whichever side it is on.
    // Here the event number takes the place of the battler's own script id.
    uint64_t first = 0;
    for (int32_t i = 0; i < kBattlers && first == 0; ++i)
      if (guest_ptr<BTLACT>(battler_addr(self, i))->in_use != 0) first = battler_addr(self, i);
    if (first != 0 && start_script(frame, ctx, self, first, kEntryTimed, event)) {
      battle_at(self)->action_word |= kTimedEventStarting;
      // When the interpreter answers true the step ends with the starting bit still set; otherwise
      // the line after this block clears it.
      if (ask(frame, ctx, BattleClass_BattleScriptExec, {self})) return;
    }
  }
  battle_at(self)->action_word &= ~kTimedEventStarting;
  // Must come before the gauges, because side_speed reads the values worked out here.
  call_args(frame, ctx, BattleClass_CalcBattleFieldParam, {self});
  for (int32_t i = 0; i < kBattlers; ++i) {
    const uint64_t act = battler_addr(self, i);
    BTLACT* b = guest_ptr<BTLACT>(act);
    if (b->in_use == 0 || (status3(b) & kDeathScriptPending) == 0) continue;
    // Cleared before the start is tried, so a battler without a death script is not asked again
    // each step. If a script holds the step, the battlers after this one keep their bit and are
    // served later.
    status3(b) &= ~kDeathScriptPending;
    if (!start_script(frame, ctx, self, act, kEntryDeath, script_id(act))) continue;
    status4(guest_ptr<BTLACT>(act)) |= kDeathScriptRunning;
    if (ask(frame, ctx, BattleClass_BattleScriptExec, {self})) return;
  }
  // Counters go before the end check. The end check runs even while time is paused, so a wipe-out
  // during an impossible escape still decides the battle. Timed statuses, turns and gauges come
  // after it and stop with the pause.
  if (ask(frame, ctx, BattleClass_CheckCounter, {self})) return;
  if (ask(frame, ctx, BattleClass_CheckBattleEnd, {self}) || paused) return;
  if (ask(frame, ctx, BattleClass_CheckChrStatusInterval, {self})) return;
  BattleClass* s = battle_at(self);
  // Counts only the steps on which time ran this far.
  s->schedule_word = arm::add(s->schedule_word, 1);
  // A step that starts a turn moves no gauge.
  if (start_turn(frame, ctx, self)) return;
  fill_gauges(frame, ctx, self);
}

GUEST_NAMED(BattleClass_CheckBattleEnd, "BattleClass::CheckBattleEnd()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  int32_t party = 0, enemies = 0;
  for (int32_t i = 0; i < kBattlers; ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    if (b->in_use == 0 || stone_or_down(b)) continue;
    // Side 0 is the party; every other side value counts as an enemy.
    ++(b->side == 0 ? party : enemies);
  }
  // The party is tested first, so when both sides are wiped out the result is a defeat.
  if (party == 0) {
    decide(frame, ctx, self, kDefeat, kDefeatRecord);
  } else if (enemies == 0) {
    decide(frame, ctx, self, kVictory, kVictoryRecord);
    // Goes over every party slot, whether or not it is in use or standing.
    for (int32_t i = 0; i < party_slots(); ++i)
      call_on(frame, ctx, BattleClass_SetChrStatusNoDisp, self, battler_addr(self, i));
  }
  guest_return_bool(ctx, party == 0 || enemies == 0);
}

// ---- the queues ----

GUEST_NAMED(BattleClass_PopCommandQueue, "BattleClass::PopCommandQueue()") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  uint64_t b = 0;
  // Equal head and tail mean empty. An empty ring and a head outside 0 to 12 both return a null
  // pointer, which start_turn takes as no turn.
  if (s->action_queue_head != s->action_queue_tail && s->action_queue_head >= 0 && s->action_queue_head < kRing) {
    b = s->action_queue[s->action_queue_head];
    s->action_queue[s->action_queue_head] = 0;
    // The head runs around the 13 slots: after slot 12, (12 + 1) % 13 brings it back to 0.
    s->action_queue_head = arm::rem(arm::add(s->action_queue_head, 1), kRing);
  }
  guest_return_pointer(ctx, b);
}

GUEST_NAMED(BattleClass_PeekMenuQueue, "BattleClass::PeekMenuQueue()") {
  const BattleClass* s = battle_at(guest_pointer(ctx, 0));
  // Looks at the head without taking it, so repeated calls give the same battler until the queue
  // changes.
  const bool some = s->menu_queue_head != s->menu_queue_tail && s->menu_queue_head >= 0 && s->menu_queue_head < kRing;
  guest_return_pointer(ctx, some ? s->menu_queue[s->menu_queue_head] : 0);
}

GUEST_NAMED(BattleClass_RemoveMenuQueue, "BattleClass::RemoveMenuQueue(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_ptr<BTLACT>(guest_pointer(ctx, 1))->id;
  BattleClass* s = battle_at(self);
  // Empties the ring into queue_copy, leaving out the battler with this id, then adds the rest
  // again in order: 0, 1, 2, 3 without 2 becomes 0, 1, 3. The count of 13 bounds the loop even if
  // the tail is never met.
  int kept = 0;
  for (int taken = 0; taken < kRing && s->menu_queue_head != s->menu_queue_tail; ++taken) {
    if (s->menu_queue_head < 0 || s->menu_queue_head >= kRing) break;
    const uint64_t b = s->menu_queue[s->menu_queue_head];
    s->menu_queue[s->menu_queue_head] = 0;
    s->menu_queue_head = arm::rem(arm::add(s->menu_queue_head, 1), kRing);
    if (b == 0) break;
    if (guest_ptr<BTLACT>(b)->id != id) s->queue_copy[kept++] = b;
  }
  for (int i = 0; i < kept; ++i) call_on(frame, ctx, BattleClass_AddMenuQueue, self, battle_at(self)->queue_copy[i]);
}

// ---- escape and busy ----

GUEST_NAMED(BattleClass_IsEscapeOK, "BattleClass::IsEscapeOK()") {
  const uint64_t self = guest_pointer(ctx, 0);
  const BattleClass* s = battle_at(self);
  bool ok = false;
  // This battle flag forbids escape outright. Otherwise one member is enough, provided it is in
  // use, able, not stopped and not kept out. Battlers beyond the party's slot count are not
  // considered.
  if ((s->battle_flags & 0x10u) == 0) {
    for (int32_t i = 0; i < party_slots() && !ok; ++i) {
      BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
      const bool able = b->in_use != 0 && (status1(b) & kUnable) == 0 && (status2(b) & kStop) == 0;
      ok = able && (status2(b) & kKeptOut) == 0;
    }
  }
  guest_return_bool(ctx, ok);
}

GUEST_NAMED(BattleClass_IsChrAction, "BattleClass::IsChrAction()") {
  const uint64_t self = guest_pointer(ctx, 0);
  const BattleClass* s = battle_at(self);
  // A negative action_sequence means nothing is running. Above 0 is always busy, and exactly 0 is
  // busy unless script_entry is positive.
  bool busy = s->action_flags[0] != 0 || s->action_flags[2] != 0 || s->action_sequence > 0 ||
              (s->action_sequence == 0 && s->script_entry <= 0);
  for (int32_t k = 0; k < kBattlers && !busy; ++k) {
    const int32_t id = s->acting[k];
    // acting holds battler ids. The range test skips empty entries such as -1 before the id is
    // used as an index.
    busy = id >= 0 && id < kBattlers && guest_ptr<BTLACT>(battler_addr(self, id))->action_busy != 0;
  }
  guest_return_bool(ctx, busy);
}

// ---- small operations ----

GUEST_NAMED(BattleClass_ClearActionCommand, "BattleClass::ClearActionCommand(BTLACT&)") {
  BattleActionCommand& a = action_command(guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
  std::memset(&a, 0, sizeof a);
  a.magic = a.item = -1;
}

GUEST_NAMED(BattleClass_ClearCommandInput, "BattleClass::ClearCommandInput(BTLACT&)") {
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
  // Wipes the whole record, including the kind, the target ids and the entry flags that
  // ClearMenuCommandInput leaves alone.
  std::memset(&in, 0, sizeof in);
}

GUEST_NAMED(BattleClass_ClearMenuCommandInput, "BattleClass::ClearMenuCommandInput()") {
  const uint64_t m = battle_at(guest_pointer(ctx, 0))->menu_battler;
  if (m == 0) return;
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(m));
  // Fields are cleared one by one on purpose to this function's contract: kind and target_ids keep
  // their values for the menu's battler.
  in.command = in.count = 0;
  for (int j = 0; j < 2; ++j) {
    in.ids[j] = in.params[j] = in.target_kinds[j] = in.params2[j] = 0;
    in.targets[j] = in.refs[j] = 0;
  }
}

GUEST_NAMED(BattleClass_ClearChrWaitEffect, "BattleClass::ClearChrWaitEffect(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(act);
  // The bit guards the whole function, so a second call does nothing. The tests use the same bit,
  // together with the id cleared below, for a field magic the battler keeps up, so both have to go
  // together.
  if ((status2(b) & kWaitEffectOn) == 0) return;
  status2(b) &= ~kWaitEffectOn;
  b->wait_anim = 0;
  word_at(b, kBtlFieldMagicId) = 0;
  call_on(frame, ctx, BattleClass_ClsWaitEffect, self, act);
}

GUEST_NAMED(BattleClass_IsMenuInputIdle, "BattleClass::IsMenuInputIdle()") {
  const BattleClass* s = battle_at(guest_pointer(ctx, 0));
  // Idle is the answer unless the schedule is in state 2 and the menu's battler is waiting, able,
  // and free of stop and its timer.
  bool idle = true;
  if (s->schedule[0] == 2 && s->menu_battler != 0) {
    BTLACT* m = guest_ptr<BTLACT>(s->menu_battler);
    idle = (status1(m) & kUnable) != 0 || (status2(m) & kStop) != 0 || timer(m, 0) > 0 || (status3(m) & kWaiting) == 0;
  }
  guest_return_bool(ctx, idle);
}

GUEST_NAMED(BattleClass_SetScriptVariable, "BattleClass::SetScriptVariable(int, int)") {
  const int32_t n = guest_int(ctx, 1);
  if (n < 0 || n >= kScriptVariables) return;
  battle_at(guest_pointer(ctx, 0))->script_variables[n] = guest_int(ctx, 2);
}

GUEST_NAMED(BattleClass_SetTopMessageDirect, "BattleClass::SetTopMessageDirect(char const*, int, int)") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  const uint64_t text = guest_pointer(ctx, 1);
  s->top_message_shown = 1;
  size_t n = 0;
  if (text != 0)
    while (n < sizeof s->top_message - 1 && guest_read<char>(text + n) != 0) ++n;
  if (n != 0) std::memcpy(s->top_message, guest_ptr<char>(text), n);
  s->top_message[n] = 0;
  s->top_message_timer = guest_int(ctx, 2);
  s->top_message_word = guest_int(ctx, 3);
}

GUEST_NAMED(BattleClass_SetScreenEffectParam, "BattleClass::SetScreenEffectParam(int*, int, int, int, int, bool)") {
  int32_t* rec = guest_ptr<int32_t>(guest_pointer(ctx, 1));
  const int32_t colour = guest_int(ctx, 2);
  const bool full = (guest_uint(ctx, 6) & 0xff) != 0;
  // Full sets the low three bits and keeps bit 3, so 0x7f8 becomes 0x7ff. Otherwise the low four
  // bits are replaced by 3, so 0x7ff becomes 0x7f3.
  rec[0] = full ? ((rec[0] & ~7) | 7) : ((rec[0] & ~15) | 3);
  rec[1] = rec[2] = colour;
  rec[3] = guest_int(ctx, 3);
  rec[4] = guest_int(ctx, 4);
  rec[5] = rec[6] = guest_int(ctx, 5);
}

GUEST_NAMED(BattleClass_SumPartyBonusValues, "BattleClass::SumPartyBonusValues()") {
  const uint64_t self = guest_pointer(ctx, 0);
  BattleClass* s = battle_at(self);
  // The first two are out of numeric order: sum 0 takes effect 11 and sum 1 takes effect 10.
  constexpr int kBonusValues[5] = {11, 10, 12, 13, 14};  // exp, money, AP, the two extra
  // Starting from zero makes a repeated call give the same sums rather than double them.
  for (int32_t& t : s->revision_sums) t = 0;
  for (int32_t i = 0; i < party_slots(); ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    // A low status byte of 0x40 or more means bit 6 or 7 is set, stone or dead, so those members
    // add nothing.
    if (b->in_use == 0 || b->side != 0 || (status1(b) & 0xffu) >= 0x40 || b->member == 0) continue;
    const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(b->member);
    for (int k = 0; k < 5; ++k) s->revision_sums[k] = arm::add(s->revision_sums[k], m->effect[kBonusValues[k]]);
  }
}

GUEST_NAMED(BattleClass_ClsCommandWaitFlag, "BattleClass::ClsCommandWaitFlag(BTLACT&)") {
  status2(guest_ptr<BTLACT>(guest_pointer(ctx, 1))) &= ~0x800000u;
}
GUEST_NAMED(BattleClass_ClsSlowlyStoneMark, "BattleClass::ClsSlowlyStoneMark(BTLACT&)") {
  status4(guest_ptr<BTLACT>(guest_pointer(ctx, 1))) &= ~0x100u;
}
GUEST_NAMED(BattleClass_ClsPendingStatusFlags, "BattleClass::ClsPendingStatusFlags(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  // This is the word labelled status1 above, so the bit is not kDeathScriptPending, which has the
  // same value but lives in the word reached through status3.
  status2(b) &= ~0x10000000u;
  status4(b) &= ~0x100000u;
}
