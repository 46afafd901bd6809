// Functions of other engine subsystems that the sound code calls and that
// are not built yet; building each replaces its line here.
#include "game/engine/sound/sound_pending.guest.h"

GUEST_NAMED_PENDING(GetCurrentTimeMillis, "GetCurrentTimeMillis()");
