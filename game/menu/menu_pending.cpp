// Functions of the menus that the mode machine and the widget sets call
// before their screens are built.
#include "game/menu/menu_pending.guest.h"

// The screens' steps.
GUEST_NAMED_PENDING(MenuClass_JobFunc, "MenuClass::JobFunc()");
GUEST_NAMED_PENDING(MenuClass_AbilityFunc, "MenuClass::AbilityFunc()");
GUEST_NAMED_PENDING(MenuClass_ItemFunc, "MenuClass::ItemFunc()");
GUEST_NAMED_PENDING(MenuClass_EquipFunc, "MenuClass::EquipFunc()");
GUEST_NAMED_PENDING(MenuClass_StatusFunc, "MenuClass::StatusFunc()");
GUEST_NAMED_PENDING(MenuClass_ShopFunc, "MenuClass::ShopFunc()");
GUEST_NAMED_PENDING(MenuClass_NameInputFunc, "MenuClass::NameInputFunc()");
GUEST_NAMED_PENDING(MenuClass_ExecWorldMap, "MenuClass::ExecWorldMap()");

// The screens' drawing.
GUEST_PENDING(MenuClass_DrawAbility, 0x40b7c4, "MenuClass::DrawAbility(KelGraphics3D*)");
GUEST_PENDING(MenuClass_DrawItem, 0x40c080, "MenuClass::DrawItem(KelGraphics3D*)");
GUEST_PENDING(MenuClass_DrawEquip, 0x40db44, "MenuClass::DrawEquip(KelGraphics3D*)");
GUEST_NAMED_PENDING(MenuClass_DrawJob, "MenuClass::DrawJob(KelGraphics3D*)");
GUEST_NAMED_PENDING(MenuClass_DrawStatus, "MenuClass::DrawStatus(KelGraphics3D*, MEMBER_STATUS*, int)");
GUEST_NAMED_PENDING(MenuClass_DrawShop, "MenuClass::DrawShop(KelGraphics3D*)");
GUEST_NAMED_PENDING(MenuClass_DrawNameInput, "MenuClass::DrawNameInput(KelGraphics3D*)");
GUEST_NAMED_PENDING(MenuClass_DrawWorldMap, "MenuClass::DrawWorldMap(KelGraphics3D*)");

// The screens' set-ups.
GUEST_PENDING(MenuClass_SetWorldMapParam, 0x3fa330, "MenuClass::SetWorldMapParam()");
GUEST_NAMED_PENDING(MenuClass_CreateJobList, "MenuClass::CreateJobList(MEMBER_STATUS*)");
GUEST_NAMED_PENDING(MenuClass_CreateSelectAbilityList, "MenuClass::CreateSelectAbilityList(MEMBER_STATUS*)");
GUEST_NAMED_PENDING(MenuClass_ShopInitInternal, "MenuClass::ShopInitInternal(bool)");

// The item rules' callees.
GUEST_NAMED_PENDING(MenuClass_CreateMemoryList, "MenuClass::CreateMemoryList()");
