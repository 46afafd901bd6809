// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_FieldSceneEnd, "FieldClass::FieldSceneEnd()");
GUEST_NAMED_PENDING(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()");
GUEST_NAMED_PENDING(FieldClass_FieldSceneBoot, "FieldClass::FieldSceneBoot()");
GUEST_NAMED_PENDING(FieldClass_LoadCharaImage, "FieldClass::LoadCharaImage(int*, int, int)");
