// Functions of the menus that the game object calls before they are built.
#include "game/menu/menu_pending.guest.h"

GUEST_NAMED_PENDING(MenuClass_MenuEnd, "MenuClass::MenuEnd()");
GUEST_NAMED_PENDING(MenuClass_MenuFunc, "MenuClass::MenuFunc()");
GUEST_NAMED_PENDING(MenuClass_DrawMenu, "MenuClass::DrawMenu(KelGraphics3D*)");
