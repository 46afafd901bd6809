// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_DrawSkillInfoWindow, "BattleClass::DrawSkillInfoWindow(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_BattleMenuDraw, "BattleClass::BattleMenuDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleWinDraw, "BattleClass::BattleScaduleWinDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_DamageActionExec, "BattleClass::DamageActionExec()");
GUEST_NAMED_PENDING(BattleClass_ChrActionExec, "BattleClass::ChrActionExec()");
GUEST_NAMED_PENDING(BattleClass_BattleScriptExec, "BattleClass::BattleScriptExec()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleWin, "BattleClass::BattleScaduleWin()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleLose, "BattleClass::BattleScaduleLose()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduelTelepo, "BattleClass::BattleScaduelTelepo()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEscape, "BattleClass::BattleScaduleEscape()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEnd, "BattleClass::BattleScaduleEnd()");
GUEST_PENDING(BattleClass_SelectTargetExec, 0x393434, "BattleClass::SelectTargetExec()");
GUEST_NAMED_PENDING(BattleClass_CheckBattleMenuCommand, "BattleClass::CheckBattleMenuCommand(BTLACT&)");
GUEST_PENDING(BattleClass_SetBtlPlayerCommand, 0x393e9c, "BattleClass::SetBtlPlayerCommand()");
GUEST_PENDING(BattleClass_StartBattleMenuSkill, 0x392344, "BattleClass::StartBattleMenuSkill(bool, bool)");
GUEST_NAMED_PENDING(BattleClass_StartSelectCommand, "BattleClass::StartSelectCommand(bool)");
GUEST_PENDING(BattleClass_BattleMenuMain, 0x39410c, "BattleClass::BattleMenuMain()");
GUEST_PENDING(BattleClass_BattleMenuSkill, 0x3949d8, "BattleClass::BattleMenuSkill()");
GUEST_PENDING(BattleClass_BattleMenuItem, 0x394f34, "BattleClass::BattleMenuItem()");
GUEST_PENDING(BattleClass_BattleMenuEquipChange, 0x3954bc, "BattleClass::BattleMenuEquipChange()");
