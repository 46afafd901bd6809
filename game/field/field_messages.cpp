// The field's story message lists, owned by the game object.
#include "game/field/field_class.h"
#include "game/field/field_messages.guest.h"

GUEST_NAMED(FieldClass_SetMessageList, "FieldClass::SetMessageList(char const**, char const**)") {
  FieldClass* f = guest_ptr<FieldClass>(guest_pointer(ctx, 0));
  f->message_texts = guest_pointer(ctx, 1);
  f->message_names = guest_pointer(ctx, 2);
}
