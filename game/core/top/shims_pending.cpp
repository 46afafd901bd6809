// Functions of the App and of the game object's drawing shims that the
// game object's controllers call, not built yet.
#include "game/core/top/shims_pending.guest.h"

GUEST_NAMED_PENDING(App_setMemoryListType, "App::setMemoryListType(int)");
GUEST_NAMED_PENDING(App_resetMemoryListType, "App::resetMemoryListType()");
GUEST_NAMED_PENDING(GameClass_fillRect, "GameClass::fillRect(int, int, int, int)");
GUEST_NAMED_PENDING(GameClass_drawRect, "GameClass::drawRect(int, int, int, int)");
GUEST_NAMED_PENDING(GameClass_drawLine, "GameClass::drawLine(int, int, int, int)");
