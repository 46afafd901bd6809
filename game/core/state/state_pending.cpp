// Functions of the game state that the message tags call before they are
// built.
#include "game/core/state/state_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_GetLvParam, "GameClass::GetLvParam(int, int)");
GUEST_NAMED_PENDING(GameClass_CalcViewAtc, "GameClass::CalcViewAtc(MEMBER_STATUS&)");
