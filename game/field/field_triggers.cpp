// The field's trigger queue: what happened in a step, for the events of the
// next one. A full queue drops the entry after formatting a diagnostic text
// naming the type (not shown). Here also the purge and the triggers of the
// range events' areas.
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_rules.guest.h"
#include "game/field/field_triggers.guest.h"
#include "runtime/guest_frame.h"

namespace {

constexpr uint64_t kFullFormat = 0x704d4;
constexpr uint32_t kOwnTrigger = 8;
constexpr uint32_t kMoveEndTrigger = 27, kInsideTrigger = 28, kConfirmTrigger = 29;
constexpr uint32_t kConfirmKeys = 0x100020;
constexpr uint8_t kFirstRangeBoot = 6, kLastRangeBoot = 8;
constexpr uint64_t kHeaderBoot = 8, kHeaderLayer = 46;
// The names the fixed-type setters give a dropped trigger.
constexpr uint64_t kName27 = 0x70960, kName28 = 0x73569, kName29 = 0x7266f;

// Appends {type, value} while the queue has room; false when it is full.
bool push(uint64_t field, int32_t type, int32_t value) {
  FieldClass* f = guest_ptr<FieldClass>(field);
  const int32_t n = f->trigger_count;
  if (n < 0 || n >= static_cast<int32_t>(std::size(f->triggers))) return false;
  f->triggers[n] = {type, value};
  f->trigger_count = n + 1;
  return true;
}

void report_full(GuestFrame& frame, GuestContext* ctx, uint64_t name) {
  engine::call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kFullFormat), name});
}

void add_named(GuestContext* ctx, GuestCaller caller, int32_t type, uint64_t name) {
  GuestFrame frame(ctx, caller, 16);
  if (push(guest_pointer(ctx, 0), type, guest_int(ctx, 1))) return;
  report_full(frame, ctx, guest_image_addr(name));
}

}  // namespace

GUEST_NAMED(FieldClass_AddTrigger, "FieldClass::AddTrigger(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (push(ctx->x[19], guest_int(ctx, 1), guest_int(ctx, 2))) return;
  report_full(frame, ctx, engine::call_args(frame, ctx, FieldClass_GetTriggerName, {ctx->x[19], guest_uint(ctx, 1)}));
}

GUEST_FUNCTION(FieldClass_SetTriggerType28, 0x3c10ec, "FieldClass::SetTriggerType28(int)") {
  add_named(ctx, kOffset, 28, kName28);
}

GUEST_FUNCTION(FieldClass_SetTriggerType27, 0x3c115c, "FieldClass::SetTriggerType27(int)") {
  add_named(ctx, kOffset, 27, kName27);
}

GUEST_FUNCTION(FieldClass_SetTriggerType29, 0x3c11cc, "FieldClass::SetTriggerType29(int)") {
  add_named(ctx, kOffset, 29, kName29);
}

GUEST_NAMED(FieldClass_AddTrigger8, "FieldClass::AddTrigger8(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  engine::call_args(frame, ctx, FieldClass_AddTrigger, {guest_pointer(ctx, 0), kOwnTrigger, guest_uint(ctx, 1)});
}

// Every queued trigger removed, the last first.
GUEST_NAMED(FieldClass_ClearTrigger, "FieldClass::ClearTrigger()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (int32_t i = guest_ptr<FieldClass>(ctx->x[19])->trigger_count - 1; i >= 0; --i) {
    ctx->x[20] = static_cast<uint32_t>(i);
    engine::call_args(frame, ctx, FieldClass_RemoveTrigger, {ctx->x[19], ctx->x[20]});
  }
}

// The area triggers of this step: for each range event on the player's layer
// whose area holds the player's cell and whose appear conditions hold, 28
// (inside), then 27 (a move ended here) and 29 (confirm pressed).
GUEST_NAMED(FieldClass_CheckRangeEvent, "FieldClass::CheckRangeEvent()") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  using engine::call_args;
  ctx->x[19] = guest_pointer(ctx, 0);
  const FieldChara* p = guest_ptr<FieldChara>(guest_ptr<FieldClass>(ctx->x[19])->player_chara);
  ctx->x[21] = static_cast<uint32_t>(p->cell_x);
  ctx->x[22] = static_cast<uint32_t>(p->cell_y);
  ctx->x[23] = call_args(frame, ctx, FieldClass_IsPlayerMoveEnd, {ctx->x[19]}) & 0xff;
  ctx->x[24] = call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kConfirmKeys}) & 0xff;
  for (ctx->x[20] = 0; static_cast<int32_t>(ctx->x[20]) <
                       static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetEventCount, {ctx->x[19]}));
       ++ctx->x[20]) {
    const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], ctx->x[20]});
    const uint8_t boot = guest_read<uint8_t>(h + kHeaderBoot);
    if (boot < kFirstRangeBoot || boot > kLastRangeBoot) continue;
    const FieldChara* player = guest_ptr<FieldChara>(guest_ptr<FieldClass>(ctx->x[19])->player_chara);
    if (player->layer != guest_read<uint8_t>(h + kHeaderLayer)) continue;
    ctx->x[25] = h;
    if ((call_args(frame, ctx, FieldClass_CheckEventAppear_index, {ctx->x[19], ctx->x[20]}) & 0xff) == 0) continue;
    const int32_t x = guest_read<uint8_t>(ctx->x[25] + 2), y = guest_read<uint8_t>(ctx->x[25] + 3);
    const int32_t w = guest_read<uint8_t>(ctx->x[25] + 4), hh = guest_read<uint8_t>(ctx->x[25] + 5);
    const int32_t cx = static_cast<int32_t>(ctx->x[21]), cy = static_cast<int32_t>(ctx->x[22]);
    if (cx < x || cx >= x + w || cy < y || cy >= y + hh) continue;
    const uint32_t id = static_cast<uint32_t>(call_args(frame, ctx, GetBuffToWord, {ctx->x[25], 0}));
    ctx->x[25] = id;
    call_args(frame, ctx, FieldClass_AddTrigger, {ctx->x[19], kInsideTrigger, ctx->x[25]});
    if (ctx->x[23] != 0) call_args(frame, ctx, FieldClass_AddTrigger, {ctx->x[19], kMoveEndTrigger, ctx->x[25]});
    if (ctx->x[24] != 0) call_args(frame, ctx, FieldClass_AddTrigger, {ctx->x[19], kConfirmTrigger, ctx->x[25]});
  }
}
