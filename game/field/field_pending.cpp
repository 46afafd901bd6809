// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_MoveMainProcess, "FieldClass::MoveMainProcess()");
GUEST_NAMED_PENDING(FieldClass_MovePlayer, "FieldClass::MovePlayer()");
