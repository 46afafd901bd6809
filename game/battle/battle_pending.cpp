// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_PENDING(BattleClass_BattleSceneDraw, 0x384fd8, "BattleClass::BattleSceneDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_CreateTargetIDList, "BattleClass::CreateTargetIDList(int*, int, int, BTLACT*)");
GUEST_NAMED_PENDING(BattleClass_IsChrAction, "BattleClass::IsChrAction()");
GUEST_NAMED_PENDING(BattleClass_IsEscapeOK, "BattleClass::IsEscapeOK()");
GUEST_NAMED_PENDING(BattleClass_DamageActionExec, "BattleClass::DamageActionExec()");
GUEST_NAMED_PENDING(BattleClass_ReflectionDamage, "BattleClass::ReflectionDamage()");
GUEST_NAMED_PENDING(BattleClass_ChrActionExec, "BattleClass::ChrActionExec()");
GUEST_NAMED_PENDING(BattleClass_BattleScriptExec, "BattleClass::BattleScriptExec()");
GUEST_NAMED_PENDING(BattleClass_CheckBattleEnd, "BattleClass::CheckBattleEnd()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleMain, "BattleClass::BattleScaduleMain()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleWin, "BattleClass::BattleScaduleWin()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleLose, "BattleClass::BattleScaduleLose()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduelTelepo, "BattleClass::BattleScaduelTelepo()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEscape, "BattleClass::BattleScaduleEscape()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEnd, "BattleClass::BattleScaduleEnd()");
