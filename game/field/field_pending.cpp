// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_DrawFade, "FieldClass::DrawFade(KelGraphics3D*, int*)");
GUEST_NAMED_PENDING(FieldClass_DrawEncountEffect,
                    "FieldClass::DrawEncountEffect(KelGraphics3D*, int, int, int, int, int)");
GUEST_NAMED_PENDING(FieldClass_GetSceneEffectActive, "FieldClass::GetSceneEffectActive()");
GUEST_NAMED_PENDING(FieldClass_MoveMainProcess, "FieldClass::MoveMainProcess()");
GUEST_NAMED_PENDING(FieldClass_MovePlayer, "FieldClass::MovePlayer()");
