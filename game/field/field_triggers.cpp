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
}

GUEST_NAMED(FieldClass_AddTrigger, "FieldClass::AddTrigger(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldClass* f = guest_ptr<FieldClass>(ctx->x[19]);
  const int32_t n = f->trigger_count;
  if (n >= 0 && n < static_cast<int32_t>(std::size(f->triggers))) {
    f->triggers[n] = {guest_int(ctx, 1), guest_int(ctx, 2)};
    f->trigger_count = n + 1;
    return;
  }
  const uint64_t name = engine::call_args(frame, ctx, FieldClass_GetTriggerName, {ctx->x[19], guest_uint(ctx, 1)});
  engine::call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kFullFormat), name});
}
