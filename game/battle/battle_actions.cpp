// A battler's action stack and the battle's acting table: starting an
// action, pushing a follow-up, and popping with or without leaving the table.
// Every started or pushed action takes the next number of the battle's
// action counter. The dispatcher steps the top entry of every acting battler
// that the counter lets through, by the handler its action id selects.
#include <algorithm>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/enemy_actions.guest.h"
#include "game/battle/enemy_deaths.guest.h"
#include "game/battle/explosion_actions.guest.h"
#include "game/battle/magic_actions.guest.h"
#include "game/battle/party_actions.guest.h"
#include "game/battle/party_turn.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/log.h"

using namespace engine;

namespace {

constexpr int32_t kAttackAction = 10;
// Raised by each call of SetStartAction, before it is known whether the table has room.
constexpr uint32_t kWaitActionStarted = 1u << 3;
constexpr uint32_t kActionCounterEquip = 1u << 16;  // action 10 by a battler wearing flag 0x8000
constexpr int32_t kCounterEquipFlag = 0x8000;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }

// The acting-table entry holding b's id, -1 when none.
int table_entry(const BattleClass* s, const BTLACT* b) {
  for (int i = 0; i < kBattlers; ++i)
    if (s->acting[i] == b->id) return i;
  return -1;
}

// Zeroes the slot before filling it, so no parameter or state of an earlier action reaches the new
// one, then stamps it with the next sequence number. It leaves action_index alone: the caller must
// have set that and checked the range.
BtlActionEntry& fresh_entry(BattleClass* s, BTLACT* b, int32_t index, int32_t action) {
  BtlActionEntry& e = b->action_stack[index];
  e = BtlActionEntry{};
  e.action = action;
  s->action_sequence = arm::add(s->action_sequence, 1);
  e.sequence = s->action_sequence;
  return e;
}

// The current entry zeroed and the index lowered; the battler stops acting
// when the index was 0 or less.
void pop(BattleClass* s, BTLACT* b) {
  const int32_t index = b->action_index;
  // An index outside the stack clears nothing but is still lowered, so the entries are never
  // written out of range.
  if (index >= 0 && index < kBtlActionDepth) b->action_stack[index] = BtlActionEntry{};
  b->action_index = arm::sub(index, 1);
  // Tests the index from before the pop. From 1 it drops to 0 and the entry below carries on. From
  // 0 it drops to -1, the stack is empty and the battler stops being busy.
  if (index > 0) return;
  b->action_busy = 0;
  // action_reset marks a battler that is included in acting_count. Flag and count change together,
  // so a battler is taken off the count once only.
  if (b->action_reset != 0) {
    b->action_reset = 0;
    s->acting_count = arm::sub(s->acting_count, 1);
  }
}

}  // namespace

// Replaces whatever the battler was doing with a single action. It keeps the battler's table entry
// if it has one and otherwise claims the first free one. With no entry free it returns before the
// stack, the sequence counter and the display are touched.
GUEST_NAMED(BattleClass_SetStartAction, "BattleClass::SetStartAction(BTLACT&, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t action = guest_int(ctx, 2);
  const bool keep_disp = (guest_uint(ctx, 3) & 0xff) != 0;
  BattleClass* s = battle_at(self);
  BTLACT* b = guest_ptr<BTLACT>(act);
  s->wait_flags |= kWaitActionStarted;
  int entry = table_entry(s, b);
  if (entry < 0) {
    for (int i = 0; i < kBattlers && entry < 0; ++i)
      if (s->acting[i] == -1) entry = i;
    if (entry < 0) return;
    // Counts the entries in use, so it rises only when a new one is claimed. The dispatcher does
    // nothing while it is below 1.
    s->action_start_word = arm::add(s->action_start_word, 1);
  }
  s->acting[entry] = b->id;
  // The equipment is asked about only for action 10. The answer is a bool in the low byte, hence
  // the mask.
  if (action == kAttackAction &&
      (call_args(frame, ctx, BattleClass_CheckEquipFlag, {self, act, kCounterEquipFlag}) & 0xff) != 0)
    s->action_word |= kActionCounterEquip;
  // Entries above 0 keep their old contents. That does no harm, because a push zeroes its entry
  // before use.
  b->action_index = 0;
  fresh_entry(s, b, 0, action);
  b->action_busy = 1;
  if (!keep_disp) call_args(frame, ctx, BattleClass_SetChrStatusNoDisp, {self, act});
}

// Safe form: a push onto a full stack (8 entries) is refused (logged once);
// the pusher goes on.
GUEST_NAMED(BattleClass_SetPlayAction, "BattleClass::SetPlayAction(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t action = guest_int(ctx, 2);
  BattleClass* s = battle_at(self);
  BTLACT* b = guest_ptr<BTLACT>(act);
  // A battler outside the table has no running stack to push onto, so the push becomes a start,
  // with the status display turned off.
  if (table_entry(s, b) < 0) {
    call_args(frame, ctx, BattleClass_SetStartAction, {self, act, static_cast<uint32_t>(action), 0});
    return;
  }
  // A battler emptied by ResetChrAction is still in the table with index -1, so its next push
  // lands in entry 0.
  const int32_t next = arm::add(b->action_index, 1);
  // Checked before fresh_entry, so a refused push uses up no sequence number. With index 7 the
  // next would be 8, one past the last entry.
  if (next < 0 || next >= kBtlActionDepth) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      log_printf("battle: battler %d's action %d not pushed: its action stack is full\n", b->id, action);
    }
    return;
  }
  b->action_index = next;
  fresh_entry(s, b, next, action);
}

// Pops without touching the table: even with an empty stack the battler keeps its entry and stays
// counted in action_start_word. ResetAction is the one that gives the entry back.
GUEST_NAMED(BattleClass_ResetChrAction, "BattleClass::ResetChrAction(BTLACT&)") {
  pop(battle_at(guest_pointer(ctx, 0)), guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
}

// Pops one action and frees the table entry once nothing is left to run. A battler outside the
// table is left as it is, stack included.
GUEST_NAMED(BattleClass_ResetAction, "BattleClass::ResetAction(BTLACT&)") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const int entry = table_entry(s, b);
  if (entry < 0) return;
  // Read before the pop lowers it, since the test below needs to know whether an entry was
  // underneath.
  const int32_t index = b->action_index;
  pop(s, b);
  if (index > 0 && b->action_busy != 0) return;
  s->acting[entry] = -1;
  s->action_start_word = arm::sub(s->action_start_word, 1);
  s->action_word &= ~kActionCounterEquip;
}

// Safe form: an acting id outside 0-12, a top index outside the stack and a
// context index past the last context are passed over.
bool battlers::recalc_action_serial(BattleClass* s) {
  // Finds the highest number still held by a top action or a script context. -1 stands for none,
  // and the counter falls back to it when nothing is left.
  int32_t newest = -1;
  bool any = false;
  auto take = [&](int32_t serial) {
    if (serial <= newest) return;
    newest = serial;
    any = true;
  };
  for (int32_t id : s->acting) {
    if (id < 0 || id >= kBattlers) continue;
    const BTLACT& b = s->act[id];
    // Only the top entry counts, as the ones below it cannot run until it is popped.
    if (b.action_index >= 0 && b.action_index < kBtlActionDepth) take(b.action_stack[b.action_index].sequence);
  }
  // script_context is the index of the last context in use, so the loop includes it. At -1 no
  // context is looked at.
  for (int32_t c = 0; c <= s->script_context && c < kScriptContexts; ++c) take(s->script_contexts[c].serial);
  // The counter is only ever lowered here. If it stands at 5 and the highest live number is 3, it
  // becomes 3, and the dispatcher lets the action numbered 3 through again.
  if (newest < s->action_sequence) s->action_sequence = newest;
  return any;
}

GUEST_NAMED(BattleClass_RecalcActionSerial, "BattleClass::RecalcActionSerial()") {
  guest_return_bool(ctx, battlers::recalc_action_serial(battle_at(guest_pointer(ctx, 0))));
}

// ---- The dispatcher ----

using namespace battlers;

namespace {

// u16 per action id 0-33: the handler at 0x38f878 + 4 x entry.
constexpr uint64_t kActionTable = 0x318396;
constexpr uint32_t kLastActionId = 33;
constexpr uint64_t kMessageConstant = 0x6f730;  // 8 bytes: timer, icon
constexpr int32_t kMessageFrames = 40;
constexpr int32_t kRowChangeMessage = 268, kEscapeMessage = 270;
constexpr uint32_t kWaitTimed = 0x2, kWaitMoving = 0x4, kWaitTopMessage = 0x100;
constexpr uint32_t kRowBlocked1 = 0x4c0, kRowBlocked2 = 0x20c00;  // status words 1 and 2
constexpr uint32_t kStillAnime = 0x100000;                        // status word 2
constexpr uint32_t kRemoved = 0x80;                               // status word 1
constexpr int32_t kEscapeAction = 24, kEscapeFarAction = 25;
constexpr int32_t kRemovedAnime = 9;
constexpr size_t kWaitForBattler = kBtlWaitForBattler;

// Goes back to x21 for the battler, which ChrActionExec sets for each table entry it steps.
BTLACT* battler_of(GuestContext* ctx) { return guest_ptr<BTLACT>(ctx->x[21]); }

// The animation controller is a member inside the scene object, so its address is the object's
// plus the offset. The object must not be 0, which the callers check first.
void set_anime(GuestFrame& frame, GuestContext* ctx, uint64_t object, int32_t anime) {
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {object + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(anime)});
}

void top_message(GuestFrame& frame, GuestContext* ctx, int32_t message) {
  battlers::timed_system_message(frame, ctx, ctx->x[19], message);
}

void reset_action(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, BattleClass_ResetAction, {ctx->x[19], ctx->x[21]});
}

// One step of the battler in x21 by the handler of its top entry's action.
void step(GuestFrame& frame, GuestContext* ctx, uint32_t action) {
  const uint64_t self = ctx->x[19], act = ctx->x[21];
  // Two bytes per action id, so action 10 reads 20 bytes into the table. The id must be 33 or
  // less, and ChrActionExec checks that before calling.
  const uint64_t site = kActionTable + 2ull * action;
  const uint16_t entry = guest_read<uint16_t>(guest_image_addr(site));
  auto run = [&](GuestFn fn) { call_args(frame, ctx, fn, {self, act}); };
  switch (entry) {
    case 0: {
      BTLACT* b = battler_of(ctx);
      if (b->object != 0) set_anime(frame, ctx, b->object, 1);
      BattleClass* s = battle_at(self);
      // Raises a shorter wait to 2 and leaves a longer one as it is.
      s->wait_count = std::max(s->wait_count, 2);
      s->wait_flags |= kWaitTimed;
      status2(battler_of(ctx)) |= kStillAnime;
      reset_action(frame, ctx);
      return;
    }
    case 20:
      // Returns without popping, so the action stays on top and holds the battler until something
      // else changes its stack.
      return;
    case 58:
      reset_action(frame, ctx);
      run(BattleClass_InitATBWait);
      word_at(battler_of(ctx), kCommandPose) = 0;
      run(BattleClass_SetChrWaitAnim);
      return;
    case 71:
      return run(BattleClass_ChrActionAttack);
    case 75:
      return run(BattleClass_ChrActionMagic);
    case 79: {
      BTLACT* b = battler_of(ctx);
      // A blocked row change is not popped. It stays on top and is tried again the next time the
      // battler is stepped.
      if ((status1(b) & kRowBlocked1) != 0 || (status2(b) & kRowBlocked2) != 0) return;
      // Swaps rows 0 and 1. This comes before the base position is set and the move begins, so
      // both follow the new row.
      b->row = 1 - b->row;
      run(BattleClass_SetPlayerBasePos);
      call_args(frame, ctx, BattleClass_MoveBasePos, {self, act, 3, 0});
      battle_at(self)->wait_flags |= kWaitMoving;
      reset_action(frame, ctx);
      return;
    }
    case 109:
      return run(BattleClass_ChrActionStart);
    case 113:
      return run(BattleClass_ChrActionMagicUse);
    case 117:
      return run(BattleClass_ChrActionPlayMagicEffect);
    case 121:
      return run(BattleClass_ChrActionProtection);
    case 125:
      return run(BattleClass_ChrActionScan);
    case 129:
      top_message(frame, ctx, kRowChangeMessage);
      reset_action(frame, ctx);
      return;
    case 173:
      return run(BattleClass_ChrActionMoveBasePos);
    case 177:
      return run(BattleClass_ChrActionEnd);
    case 181:
      return run(BattleClass_EneActionStart);
    case 185:
      return run(BattleClass_EneActionTransform);
    case 189:
      return run(BattleClass_EneActionReturn);
    case 193: {
      top_message(frame, ctx, kEscapeMessage);
      const bool far = (word_at(battler_of(ctx), kBtlValueA) & 0x4) != 0;
      // Starts the escape in place of this action instead of popping it, so the battler keeps its
      // table entry while the stack restarts with action 24 or 25.
      call_args(frame, ctx, BattleClass_SetStartAction,
                {self, act, static_cast<uint32_t>(far ? kEscapeFarAction : kEscapeAction), 0});
      return;
    }
    case 241:
      return run(BattleClass_EneActionDead);
    case 245:
      return run(BattleClass_EneActionBossDead);
    case 249: {
      reset_action(frame, ctx);
      run(BattleClass_AddEnemyDropData);
      BTLACT* b = battler_of(ctx);
      // Only battlers of side 1 are marked as removed. For the others the step ends with the
      // popped action and the drop call.
      if (b->side != 1) return;
      status1(b) |= kRemoved;
      if (b->object == 0) return;
      // A battler with a character model gets the removal animation, and any other just has its
      // current animation stopped.
      if (b->flags[kBtlCharaModel] != 0)
        set_anime(frame, ctx, b->object, kRemovedAnime);
      else
        guest_ptr<KelObjCtrl>(b->object)->anime.playing = false;
      return;
    }
    case 272:
      return run(BattleClass_EneActionSeverDead);
    case 276:
      return run(BattleClass_EneActionSwap);
    case 280:
      return run(BattleClass_ActionMyExprosion);
    case 284:
      return run(BattleClass_ActionChainExprosion);
    default:
      guest_fatal_jump_table(ctx, site, entry);
  }
}

}  // namespace

// The 40-frame top message: StartTopMessage's work with the icon word of the
// library's constant, and the message hold.
void battlers::timed_system_message(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t message) {
  const uint64_t text =
      call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), static_cast<uint32_t>(message)});
  call_args(frame, ctx, BattleClass_StartTopMessage, {self, text, static_cast<uint32_t>(kMessageFrames)});
  // Written after the message has started, so this icon is the one that stands. It is the second
  // word of the constant, 4 bytes in.
  top_message_of(self)->icon = guest_read<int32_t>(guest_image_addr(kMessageConstant + 4));
  battle_at(self)->wait_flags |= kWaitTopMessage;
}

// Safe forms: an action id above 33 (read from data) is popped, logged once,
// instead of holding the battle for ever; an acting id outside 0-12 and a
// battler whose stack is empty are passed over; a battler without a model
// object gets no animation.
GUEST_NAMED(BattleClass_ChrActionExec, "BattleClass::ChrActionExec()") {
  // The battle, the table position and the current battler live in x19 to x21 across the handler
  // calls. These are callee-saved registers, so the frame keeps the caller's values.
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (battle_at(ctx->x[19])->action_start_word < 1) return guest_return_bool(ctx, false);
  bool result = false;
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    BattleClass* s = battle_at(ctx->x[19]);
    const int32_t id = s->acting[ctx->x[20]];
    if (id < 0 || id >= kBattlers) continue;
    ctx->x[21] = battlers::battler_addr(ctx->x[19], id);
    BTLACT* b = battler_of(ctx);
    if (b->action_index < 0 || b->action_index >= kBtlActionDepth) continue;
    const BtlActionEntry& e = b->action_stack[b->action_index];
    // Only an action numbered at or above the counter may run. Starting or pushing one raises the
    // counter, so older actions wait until RecalcActionSerial lowers it. With tops numbered 1 and
    // 2 and the counter at 2, only the second is stepped. The counter is read anew for each
    // battler, so a push by one handler holds back the battlers after it.
    if (e.sequence < s->action_sequence) continue;
    s->action_exec_work = ctx->x[21];
    // A record no longer in use loses one action per visit instead of being stepped.
    if (b->in_use == 0) {
      reset_action(frame, ctx);
      continue;
    }
    // While any battler is counted in acting_count, only those carrying action_reset go on, and
    // the rest keep their actions for later.
    if (s->acting_count >= 1 && b->action_reset == 0) continue;
    // A battler can be told to wait for another. It is passed over while that one is busy, and
    // once it is not, the link is cleared and the battler is stepped in this same pass.
    const uint64_t other = guest_read<uint64_t>(ctx->x[21] + kWaitForBattler);
    if (other != 0) {
      if (guest_ptr<BTLACT>(other)->action_busy != 0) continue;
      guest_write<uint64_t>(ctx->x[21] + kWaitForBattler, 0);
    }
    // Set only past all the waiting checks, so false tells the caller that no action was due.
    result = true;
    // The cast turns a negative id into a very large number, so the one comparison below refuses
    // both ends of the range. The copy also outlives the entry, which a pop zeroes.
    const uint32_t action = static_cast<uint32_t>(e.action);
    if (action > kLastActionId) {
      static bool logged = false;
      if (!logged) {
        logged = true;
        log_printf("battle: battler %d's action id %u is no action: it is ended\n", id, action);
      }
      reset_action(frame, ctx);
      continue;
    }
    step(frame, ctx, action);
  }
  // Holds a battler's address only during the loop, so it is cleared for whoever reads it outside.
  battle_at(ctx->x[19])->action_exec_work = 0;
  guest_return_bool(ctx, result);
}
