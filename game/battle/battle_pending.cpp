// Functions of the battle that the game object calls before they are built.
#include "game/battle/battle_pending.guest.h"
