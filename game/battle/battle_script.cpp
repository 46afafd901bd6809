// Opening a battle script: the script's place in the buffer by kind and
// number, the entry (the turn entry 2 in place of 4 under the forward
// position), and a context pushed on the battle's stack of 32.
//
// Bad input: the buffer is the player's file. Nothing opens (false, the
// stack and the owner unchanged) unless the section word, the script's
// offset word, the script's header and the entry's start lie inside it.
#include "game/battle/battle_script.h"

#include "game/battle/battle_class.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/script_ops.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr uint32_t kForwardPosition = 0x400;  // status0: the turn runs entry 2

bool inside(int64_t at, int64_t bytes, int64_t size) { return at >= 0 && at + bytes <= size; }

uint32_t little32(uint64_t p) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | guest_read<uint8_t>(p + static_cast<uint64_t>(k));
  return v;
}
uint32_t big32(uint64_t p) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = v << 8 | guest_read<uint8_t>(p + static_cast<uint64_t>(k));
  return v;
}

}  // namespace

// The start of `entry` of script `number` of `kind`, or -1 when the buffer
// does not hold it or the entry is missing (a negative header word).
int64_t battle_script_entry_start(uint64_t data, int64_t size, int32_t kind, int32_t number, int32_t entry) {
  const int64_t word_at = 4 + 4 * static_cast<int64_t>(kind);
  if (data == 0 || !inside(word_at, 4, size)) return -1;
  const int64_t section = little32(data + static_cast<uint64_t>(word_at));
  const int64_t offset_at = section + 4 * static_cast<int64_t>(number);
  if (!inside(offset_at, 4, size)) return -1;
  const int64_t s = section + big32(data + static_cast<uint64_t>(offset_at));
  if (!inside(s, kScriptHeaderBytes, size)) return -1;
  int64_t start = s + kScriptHeaderBytes;
  if (entry != kScriptEntryTimed && entry != kScriptEntryTurn) {
    const int64_t at = s + 2 * static_cast<int64_t>(entry);
    if (!inside(at, 2, size)) return -1;
    const int16_t word = static_cast<int16_t>(guest_read<uint8_t>(data + static_cast<uint64_t>(at)) << 8 |
                                              guest_read<uint8_t>(data + static_cast<uint64_t>(at) + 1));
    if (word < 0) return -1;
    start = at + word;
  }
  return inside(start, 1, size) ? start : -1;
}

GUEST_NAMED(BattleClass_StartBattleScript, "BattleClass::StartBattleScript(int, BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  if (battle_of(ctx->x[19])->script_context > kScriptContexts - 2) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, BufferControl_Get, {game_address() + offsetof(GameClass, battle_script_buffer)});
  const bytearray data = guest_bytearray_result(ctx);
  BattleClass* b = battle_of(ctx->x[19]);
  b->script_buffer = data.data;
  const int32_t kind = static_cast<int32_t>(ctx->x[20]);
  const int32_t requested = static_cast<int32_t>(ctx->x[22]);
  const int32_t number = static_cast<int32_t>(ctx->x[23]);
  BTLACT* owner = guest_ptr<BTLACT>(ctx->x[21]);
  if (number == -1) {
    guest_return_bool(ctx, false);
    return;
  }
  int32_t e = requested;
  if (e == kScriptEntryTurn && (owner->status[0] & kForwardPosition) != 0) e = kScriptEntryTurnUnderStatus;
  const int64_t start = battle_script_entry_start(data.data, data.size, kind, number, e);
  if (start < 0) {
    guest_return_bool(ctx, false);
    return;
  }
  if (e == kScriptEntryTurn && kind == 0) btl_word(owner, kBtlTurnCount) = arm::add(btl_word(owner, kBtlTurnCount), 1);
  b->script_context = arm::add(b->script_context, 1);
  b->action_sequence = arm::add(b->action_sequence, 1);
  BattleScriptContext& c = b->script_contexts[b->script_context];
  c.kind = kind;
  c.entry = requested;
  c.serial = b->action_sequence;
  c.ownerId = c.actorId = c.foundIdA = c.foundIdB = owner->id;
  c.position = static_cast<int32_t>(start);
  c.opcode = 255;
  c.presetTargetKind = c.presetTargetId = -1;
  b->script_attack_status = 0;
  btl_word(owner, kBtlUseHand) = -1;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(BattleClass_GetScriptActor, "BattleClass::GetScriptActor()") {
  guest_return_pointer(ctx, script_actor_addr(guest_pointer(ctx, 0)));
}

GUEST_NAMED(BattleClass_IsBattleScriptExec, "BattleClass::IsBattleScriptExec()") {
  guest_return_bool(ctx, battle_of(guest_pointer(ctx, 0))->script_context >= 0);
}

GUEST_NAMED(BattleClass_EndBattleScriptContext, "BattleClass::EndBattleScriptContext()") {
  BattleClass* b = battle_of(guest_pointer(ctx, 0));
  if (b->script_context >= 0) b->script_context = arm::sub(b->script_context, 1);
}
