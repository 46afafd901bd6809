// App's memory-list wrappers, which the palette controller's image loads
// call; not built yet.
#include "game/core/top/app_pending.guest.h"

GUEST_NAMED_PENDING(App_setMemoryListType, "App::setMemoryListType(int)");
GUEST_NAMED_PENDING(App_resetMemoryListType, "App::resetMemoryListType()");
