// Functions of the field that the game object calls before they are built.
#include "game/field/field_pending.guest.h"

GUEST_NAMED_PENDING(FieldClass_FieldSceneEnd, "FieldClass::FieldSceneEnd()");
GUEST_NAMED_PENDING(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()");
GUEST_NAMED_PENDING(FieldClass_FieldSceneBoot, "FieldClass::FieldSceneBoot()");
GUEST_PENDING(FieldClass_FieldSceneInit, 0x3af8e4, "FieldClass::FieldSceneInit()");
GUEST_NAMED_PENDING(FieldClass_FieldScene, "FieldClass::FieldScene()");
GUEST_NAMED_PENDING(FieldClass_FieldSceneDraw, "FieldClass::FieldSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(FieldClass_MoveOblique, "FieldClass::MoveOblique()");
GUEST_NAMED_PENDING(FieldClass_MoveMapZoom, "FieldClass::MoveMapZoom()");
GUEST_NAMED_PENDING(FieldClass_MoveMiniMap, "FieldClass::MoveMiniMap()");
GUEST_NAMED_PENDING(FieldClass_LoadFar, "FieldClass::LoadFar(int, int)");
GUEST_NAMED_PENDING(FieldClass_LoadBGLayerAnime, "FieldClass::LoadBGLayerAnime(int, int)");
GUEST_NAMED_PENDING(FieldClass_InitChara, "FieldClass::InitChara()");
GUEST_NAMED_PENDING(FieldClass_InitPlayer, "FieldClass::InitPlayer(int, int, int, int)");
GUEST_NAMED_PENDING(FieldClass_SetCharaCommand, "FieldClass::SetCharaCommand(int*, int, bool)");
GUEST_NAMED_PENDING(FieldClass_CompressPosition_turns, "FieldClass::CompressPosition(int, int, int, int, int)");
GUEST_NAMED_PENDING(FieldClass_LoadEventData, "FieldClass::LoadEventData(char*, int, char**, char***, int*, int)");
GUEST_NAMED_PENDING(FieldClass_GetCommonEventCount, "FieldClass::GetCommonEventCount()");
