// The game object's data-file load, which the sound controller's loop
// tables call; not built yet.
#include "game/core/top/game_class_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_CreateDataBuffer, "GameClass::CreateDataBuffer(char const*)");
