// The field's trigger queue: what happened in a step, for the events of the
// next one. A full queue drops the entry after formatting a diagnostic text
// naming the type (not shown).
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_triggers.guest.h"
#include "runtime/guest_frame.h"

namespace {

constexpr uint64_t kFullFormat = 0x704d4;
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
