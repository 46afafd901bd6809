// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_BattleSceneEnd, "BattleClass::BattleSceneEnd()");
GUEST_NAMED_PENDING(BattleClass_BSC_GetValue, "BattleClass::BSC_GetValue(int, int)");
GUEST_PENDING(BattleClass_BattleSceneInit, 0x382470, "BattleClass::BattleSceneInit()");
GUEST_NAMED_PENDING(BattleClass_BattleScene, "BattleClass::BattleScene()");
GUEST_PENDING(BattleClass_BattleSceneDraw, 0x384fd8, "BattleClass::BattleSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_Suspend, "BattleClass::Suspend()");
GUEST_NAMED_PENDING(BattleClass_Resume, "BattleClass::Resume()");
GUEST_NAMED_PENDING(BattleClass_ClearCommand, "BattleClass::ClearCommand(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_SetStartAction, "BattleClass::SetStartAction(BTLACT&, int, bool)");
GUEST_NAMED_PENDING(BattleClass_SetPlayAction, "BattleClass::SetPlayAction(BTLACT&, int)");
GUEST_NAMED_PENDING(BattleClass_ResetChrAction, "BattleClass::ResetChrAction(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ClsWaitEffect, "BattleClass::ClsWaitEffect(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_SetStatusPal, "BattleClass::SetStatusPal(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_SetChrStatusNoDisp, "BattleClass::SetChrStatusNoDisp(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_SetChrStatusDisp, "BattleClass::SetChrStatusDisp(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_SetChrWaitAnim, "BattleClass::SetChrWaitAnim(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_SetBtlPlayerAbility, "BattleClass::SetBtlPlayerAbility(BTLACT&)");
