// Functions of the game data that the boot scene calls before they are built.
#include "game/core/data/data_pending.guest.h"

GUEST_NAMED_PENDING(GameClass_LoadBootData, "GameClass::LoadBootData(bool)");
