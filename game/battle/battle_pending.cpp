// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_DrawSkillInfoWindow, "BattleClass::DrawSkillInfoWindow(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_BattleMenuDraw, "BattleClass::BattleMenuDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleWinDraw, "BattleClass::BattleScaduleWinDraw(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleWin, "BattleClass::BattleScaduleWin()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleLose, "BattleClass::BattleScaduleLose()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduelTelepo, "BattleClass::BattleScaduelTelepo()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEscape, "BattleClass::BattleScaduleEscape()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEnd, "BattleClass::BattleScaduleEnd()");
GUEST_NAMED_PENDING(BattleClass_ChrActionStart, "BattleClass::ChrActionStart(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionAttack, "BattleClass::ChrActionAttack(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionMagic, "BattleClass::ChrActionMagic(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionMagicUse, "BattleClass::ChrActionMagicUse(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionPlayMagicEffect, "BattleClass::ChrActionPlayMagicEffect(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionStart, "BattleClass::EneActionStart(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionTransform, "BattleClass::EneActionTransform(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionReturn, "BattleClass::EneActionReturn(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionDead, "BattleClass::EneActionDead(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionBossDead, "BattleClass::EneActionBossDead(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionSeverDead, "BattleClass::EneActionSeverDead(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionSwap, "BattleClass::EneActionSwap(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ActionMyExprosion, "BattleClass::ActionMyExprosion(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ActionChainExprosion, "BattleClass::ActionChainExprosion(BTLACT&)");
