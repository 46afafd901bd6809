// Functions of the field that the field step calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_PENDING(FieldClass_MoveCharaControl, 0x3b780c, "FieldClass::MoveCharaControl(int*)");
GUEST_NAMED_PENDING(FieldClass_SelectedEvent, "FieldClass::SelectedEvent(int*)");
