// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_ChrActionStart, "BattleClass::ChrActionStart(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionAttack, "BattleClass::ChrActionAttack(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionMagic, "BattleClass::ChrActionMagic(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionMagicUse, "BattleClass::ChrActionMagicUse(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionPlayMagicEffect, "BattleClass::ChrActionPlayMagicEffect(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionProtection, "BattleClass::ChrActionProtection(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionScan, "BattleClass::ChrActionScan(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionMoveBasePos, "BattleClass::ChrActionMoveBasePos(BTLACT&)");
GUEST_NAMED_PENDING(BattleClass_ChrActionEnd, "BattleClass::ChrActionEnd(BTLACT&)");
