// The field's rules: whether the player may move, save, teleport or switch
// the menu now, and the walking damage of poison and damaging floors.
#include "game/field/field_rules.guest.h"

GUEST_NAMED_PENDING(FieldClass_IsTeleportEnabled, "FieldClass::IsTeleportEnabled()");
GUEST_NAMED_PENDING(FieldClass_IsSaveEnabled, "FieldClass::IsSaveEnabled()");
GUEST_NAMED_PENDING(FieldClass_IsDiseaseDamageEnabled, "FieldClass::IsDiseaseDamageEnabled()");
GUEST_PENDING(FieldClass_IsResultCommonEvent, 0x3cfce0, "FieldClass::IsResultCommonEvent(int)");
GUEST_NAMED_PENDING(FieldClass_IsDamagedPoison, "FieldClass::IsDamagedPoison()");
GUEST_NAMED_PENDING(FieldClass_IsDamagedFloor, "FieldClass::IsDamagedFloor()");
GUEST_NAMED_PENDING(FieldClass_DamagedPoison, "FieldClass::DamagedPoison()");
GUEST_NAMED_PENDING(FieldClass_DamagedFloor, "FieldClass::DamagedFloor()");
GUEST_NAMED_PENDING(FieldClass_IsPlayerMoveEnd, "FieldClass::IsPlayerMoveEnd()");
GUEST_NAMED_PENDING(FieldClass_IsMovePlayerActive, "FieldClass::IsMovePlayerActive()");
GUEST_NAMED_PENDING(FieldClass_CheckSyncEventActive, "FieldClass::CheckSyncEventActive()");
GUEST_NAMED_PENDING(FieldClass_IsMovePlayerActiveOfTrigger, "FieldClass::IsMovePlayerActiveOfTrigger()");
GUEST_NAMED_PENDING(FieldClass_IsSaveMenuEnabled, "FieldClass::IsSaveMenuEnabled()");
GUEST_NAMED_PENDING(FieldClass_IsSaveMenuVisible, "FieldClass::IsSaveMenuVisible()");
GUEST_NAMED_PENDING(FieldClass_IsMenuChangeEnabled, "FieldClass::IsMenuChangeEnabled()");
GUEST_NAMED_PENDING(FieldClass_IsMenuChangeVisible, "FieldClass::IsMenuChangeVisible()");
