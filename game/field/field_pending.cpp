// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_FieldScene, "FieldClass::FieldScene()");
GUEST_NAMED_PENDING(FieldClass_DrawEffect, "FieldClass::DrawEffect(KelGraphics3D*)");
GUEST_NAMED_PENDING(FieldClass_DrawEncountEffect,
                    "FieldClass::DrawEncountEffect(KelGraphics3D*, int, int, int, int, int)");
GUEST_NAMED_PENDING(FieldClass_GetSceneEffectActive, "FieldClass::GetSceneEffectActive()");
