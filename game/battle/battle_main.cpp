// The battle's main step: the side list of touch buttons, the waits, the
// escape switch, the schedule, the opening and stepping of the command menu,
// then everything that moves on screen.
#include "game/battle/battle_main.guest.h"

GUEST_PENDING(BattleClass_BattleMain, 0x384164, "BattleClass::BattleMain()");
GUEST_NAMED_PENDING(BattleClass_IsBtlWait, "BattleClass::IsBtlWait()");
GUEST_NAMED_PENDING(BattleClass_CheckEscape, "BattleClass::CheckEscape()");
GUEST_NAMED_PENDING(BattleClass_BattleScadule, "BattleClass::BattleScadule()");
GUEST_NAMED_PENDING(BattleClass_BattleMenuExec, "BattleClass::BattleMenuExec()");
GUEST_NAMED_PENDING(BattleClass_StartBattleMenu, "BattleClass::StartBattleMenu(BTLACT&)");
