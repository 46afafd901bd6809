// A battler's action stack and the battle's acting table: starting an
// action, pushing a follow-up, and popping with or without leaving the table.
// Every started or pushed action takes the next number of the battle's
// action counter.
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battlers.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int32_t kAttackAction = 10;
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
  if (index >= 0 && index < kBtlActionDepth) b->action_stack[index] = BtlActionEntry{};
  b->action_index = arm::sub(index, 1);
  if (index > 0) return;
  b->action_busy = 0;
  if (b->action_reset != 0) {
    b->action_reset = 0;
    s->acting_count = arm::sub(s->acting_count, 1);
  }
}

}  // namespace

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
    s->action_start_word = arm::add(s->action_start_word, 1);
  }
  s->acting[entry] = b->id;
  if (action == kAttackAction &&
      (call_args(frame, ctx, BattleClass_CheckEquipFlag, {self, act, kCounterEquipFlag}) & 0xff) != 0)
    s->action_word |= kActionCounterEquip;
  b->action_index = 0;
  fresh_entry(s, b, 0, action);
  b->action_busy = 1;
  if (!keep_disp) call_args(frame, ctx, BattleClass_SetChrStatusNoDisp, {self, act});
}

// Safe form: a push onto a full stack (8 entries) is ignored.
GUEST_NAMED(BattleClass_SetPlayAction, "BattleClass::SetPlayAction(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), act = guest_pointer(ctx, 1);
  const int32_t action = guest_int(ctx, 2);
  BattleClass* s = battle_at(self);
  BTLACT* b = guest_ptr<BTLACT>(act);
  if (table_entry(s, b) < 0) {
    call_args(frame, ctx, BattleClass_SetStartAction, {self, act, static_cast<uint32_t>(action), 0});
    return;
  }
  const int32_t next = arm::add(b->action_index, 1);
  if (next < 0 || next >= kBtlActionDepth) return;
  b->action_index = next;
  fresh_entry(s, b, next, action);
}

GUEST_NAMED(BattleClass_ResetChrAction, "BattleClass::ResetChrAction(BTLACT&)") {
  pop(battle_at(guest_pointer(ctx, 0)), guest_ptr<BTLACT>(guest_pointer(ctx, 1)));
}

GUEST_NAMED(BattleClass_ResetAction, "BattleClass::ResetAction(BTLACT&)") {
  BattleClass* s = battle_at(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const int entry = table_entry(s, b);
  if (entry < 0) return;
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
    if (b.action_index >= 0 && b.action_index < kBtlActionDepth) take(b.action_stack[b.action_index].sequence);
  }
  for (int32_t c = 0; c <= s->script_context && c < kScriptContexts; ++c) take(s->script_contexts[c].serial);
  if (newest < s->action_sequence) s->action_sequence = newest;
  return any;
}

GUEST_NAMED(BattleClass_RecalcActionSerial, "BattleClass::RecalcActionSerial()") {
  guest_return_bool(ctx, battlers::recalc_action_serial(battle_at(guest_pointer(ctx, 0))));
}
