// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_FieldSceneEnd, "FieldClass::FieldSceneEnd()");
GUEST_NAMED_PENDING(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()");
GUEST_NAMED_PENDING(FieldClass_FieldSceneBoot, "FieldClass::FieldSceneBoot()");
GUEST_PENDING(FieldClass_FieldSceneInit, 0x3af8e4, "FieldClass::FieldSceneInit()");
GUEST_NAMED_PENDING(FieldClass_FieldScene, "FieldClass::FieldScene()");
GUEST_NAMED_PENDING(FieldClass_FieldSceneDraw, "FieldClass::FieldSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(FieldClass_LoadCharaImage, "FieldClass::LoadCharaImage(int*, int, int)");
GUEST_PENDING(FieldClass_LoadMap, 0x3b1bd4, "FieldClass::LoadMap(int, int, int, int, int, bool)");
GUEST_NAMED_PENDING(FieldClass_SetNextCharaCommand, "FieldClass::SetNextCharaCommand(int*)");
GUEST_NAMED_PENDING(FieldClass_MoveCharaAction, "FieldClass::MoveCharaAction(int*)");
GUEST_NAMED_PENDING(FieldClass_GetAfterPosition, "FieldClass::GetAfterPosition(int*)");
GUEST_NAMED_PENDING(FieldClass_CompressPosition_turns, "FieldClass::CompressPosition(int, int, int, int, int)");
