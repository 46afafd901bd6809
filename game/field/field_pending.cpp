// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()");
GUEST_NAMED_PENDING(FieldClass_FieldScene, "FieldClass::FieldScene()");
GUEST_NAMED_PENDING(FieldClass_FieldSceneDraw, "FieldClass::FieldSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(FieldClass_MoveOblique, "FieldClass::MoveOblique()");
GUEST_NAMED_PENDING(FieldClass_MoveMapZoom, "FieldClass::MoveMapZoom()");
GUEST_NAMED_PENDING(FieldClass_MoveMiniMap, "FieldClass::MoveMiniMap()");
GUEST_NAMED_PENDING(FieldClass_LoadFar, "FieldClass::LoadFar(int, int)");
GUEST_NAMED_PENDING(FieldClass_LoadBGLayerAnime, "FieldClass::LoadBGLayerAnime(int, int)");
GUEST_NAMED_PENDING(FieldClass_GetResultCommonEvent, "FieldClass::GetResultCommonEvent(int)");
