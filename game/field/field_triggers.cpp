// The field's trigger queue: what happened in a step, for the events of the
// next one. A full queue drops the entry (the game only formats a debug text
// naming the type, which is left out here).
#include "game/field/field_class.h"
#include "game/field/field_triggers.guest.h"

GUEST_NAMED(FieldClass_AddTrigger, "FieldClass::AddTrigger(int, int)") {
  FieldClass* f = guest_ptr<FieldClass>(guest_pointer(ctx, 0));
  const int32_t n = f->trigger_count;
  if (n < 0 || n >= static_cast<int32_t>(std::size(f->triggers))) return;
  f->triggers[n] = {guest_int(ctx, 1), guest_int(ctx, 2)};
  f->trigger_count = n + 1;
}
