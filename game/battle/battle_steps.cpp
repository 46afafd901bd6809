// Small per-step updates of the battle: status displays, shakes, the
// background, screen effects, the item result, the message timers, the
// idle-animation refresh, the command-input queue and the animation step.
#include "game/battle/battle_steps.guest.h"

GUEST_NAMED_PENDING(BattleClass_StatusDispExec, "BattleClass::StatusDispExec()");
GUEST_NAMED_PENDING(BattleClass_ShakeExec, "BattleClass::ShakeExec(int*)");
GUEST_NAMED_PENDING(BattleClass_BtlBgExec, "BattleClass::BtlBgExec()");
GUEST_PENDING(BattleClass_BattleResultExec, 0x384a8c, "BattleClass::BattleResultExec()");
GUEST_PENDING(BattleClass_ResetChrWaitAnimAll, 0x3860f0, "BattleClass::ResetChrWaitAnimAll()");
GUEST_PENDING(BattleClass_BottomMessageExec, 0x38614c, "BattleClass::BottomMessageExec()");
GUEST_PENDING(BattleClass_PopMenuQueue, 0x386684, "BattleClass::PopMenuQueue()");
GUEST_PENDING(BattleClass_IsChrActionEnable, 0x3866dc, "BattleClass::IsChrActionEnable(BTLACT&)");
GUEST_PENDING(BattleClass_TopMessageExec, 0x3868cc, "BattleClass::TopMessageExec()");
GUEST_PENDING(BattleClass_AnmCtrlWorkExec, 0x386af4, "BattleClass::AnmCtrlWorkExec()");
GUEST_PENDING(BattleClass_ScreenEffectExec, 0x386cd0, "BattleClass::ScreenEffectExec(int*)");
