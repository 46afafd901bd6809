// Functions of the menus that the mode machine and the widget sets call
// before their screens are built (none at present).
#include "game/menu/menu_pending.guest.h"
