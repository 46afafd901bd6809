// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_FieldSceneEnd, "FieldClass::FieldSceneEnd()");
GUEST_NAMED_PENDING(FieldClass_GetReferenceVariable, "FieldClass::GetReferenceVariable(int, int, int)");
GUEST_NAMED_PENDING(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()");
GUEST_NAMED_PENDING(FieldClass_InitFlagAndVariableOfSelect, "FieldClass::InitFlagAndVariableOfSelect()");
GUEST_NAMED_PENDING(FieldClass_InitFlagAndVariableOfLoad, "FieldClass::InitFlagAndVariableOfLoad()");
