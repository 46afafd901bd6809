// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_DrawSkillInfoWindow, "BattleClass::DrawSkillInfoWindow(KelGraphics3D*)");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleWin, "BattleClass::BattleScaduleWin()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleLose, "BattleClass::BattleScaduleLose()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduelTelepo, "BattleClass::BattleScaduelTelepo()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEscape, "BattleClass::BattleScaduleEscape()");
GUEST_NAMED_PENDING(BattleClass_BattleScaduleEnd, "BattleClass::BattleScaduleEnd()");
GUEST_NAMED_PENDING(BattleClass_ChrActionStart, "BattleClass::ChrActionStart(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionAttack, "BattleClass::ChrActionAttack(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_EneActionBossDead, "BattleClass::EneActionBossDead(BTLACT&)");
