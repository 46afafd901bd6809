// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_BattleSceneEnd, "BattleClass::BattleSceneEnd()");
GUEST_NAMED_PENDING(BattleClass_BSC_GetValue, "BattleClass::BSC_GetValue(int, int)");
GUEST_PENDING(BattleClass_BattleSceneInit, 0x382470, "BattleClass::BattleSceneInit()");
GUEST_NAMED_PENDING(BattleClass_BattleScene, "BattleClass::BattleScene()");
GUEST_PENDING(BattleClass_BattleSceneDraw, 0x384fd8, "BattleClass::BattleSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_Suspend, "BattleClass::Suspend()");
GUEST_NAMED_PENDING(BattleClass_Resume, "BattleClass::Resume()");
GUEST_NAMED_PENDING(BattleClass_CreateTargetIDList, "BattleClass::CreateTargetIDList(int*, int, int, BTLACT*)");
