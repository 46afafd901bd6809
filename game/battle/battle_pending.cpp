// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"

GUEST_NAMED_PENDING(BattleClass_BattleSceneEnd, "BattleClass::BattleSceneEnd()");
GUEST_NAMED_PENDING(BattleClass_BSC_GetValue, "BattleClass::BSC_GetValue(int, int)");
