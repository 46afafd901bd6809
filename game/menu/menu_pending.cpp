// Functions of the menus that the mode machine and the widget sets call
// before their screens are built.
#include "game/menu/menu_pending.guest.h"

// The screens' steps.
GUEST_NAMED_PENDING(MenuClass_ItemFunc, "MenuClass::ItemFunc()");

// The screens' drawing.
GUEST_PENDING(MenuClass_DrawItem, 0x40c080, "MenuClass::DrawItem(KelGraphics3D*)");

// The item rules' callees.
GUEST_NAMED_PENDING(MenuClass_CreateMemoryList, "MenuClass::CreateMemoryList()");
