// The values of the widget kit's roles, each with its role, its users and the
// chosen value, and the virtual tables of its item classes in the game's
// slot order (each the library's own when it exports the _ZTV symbol).
#include "game/ui/ui_provider.h"

#include <array>
#include <iterator>

#include "game/ui/item_list_control.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_panel.guest.h"
#include "game/ui/scroll_bar.guest.h"
#include "game/ui/slide_pad.guest.h"

namespace {

// Kind n selects the n-th look: 1 the window ... 12 none.
constexpr std::array<int32_t, 12> kButtonLooks = {
    kLookWindow,    kLookIcons190,    kLookBorderSelected, kLookBorderActiveToggled,
    kLookUnderline, kLookBorderState, kLookSkinnedButton,  kLookBorderStateStyle1,
    kLookIcons8,    kLookIcons10,     kLookIcons169,       kLookNone,
};
// No look and no icon.
constexpr std::array<int32_t, 2> kButtonDefaultKindValue = {0, -1};
// No entry selected, touched or decided: every user reads a negative index
// as none.
constexpr std::array<int32_t, 4> kListInitialIndexes = {-1, -1, -1, -1};

// Empty: no range and the thumb at the start, until the builder sets them.
constexpr std::array<int32_t, 2> kBarInitialPair = {0, 0};

// Idle from the start, the pad size undivided.
constexpr std::array<float, 2> kPadInitialPair = {0.0f, 1.0f};
// Three seconds of logic steps: the fade takes the last second.
constexpr std::array<int32_t, 1> kPadHideTime = {90};

// Two columns of 294 across the battle's lower window.
constexpr std::array<float, 6> kEquipListRect = {26.0f, 296.0f, 588.0f, 48.0f, 588.0f, 48.0f};
// Left and right arrows, each two cells.
constexpr std::array<int32_t, 2> kArrowIcons = {185, 187};

// The position of a row is its role number: ui_role casts a UiRole to int and hands it to the
// provider, so the rows must stand in the order of the enumerators in ui_provider.h. kPadHideTime,
// for example, is role 6 and must find its {90} in the seventh row. The strings name the role and
// its users for a reader. The element type and count of each array must also agree with the
// enumerator's comment, since ui_role gives its caller a plain 64-bit number that carries neither:
// a float[6] read as integers would still compile.
const EngineRole kRoles[] = {
    engine_value("push button look table", "JobsMenuButton::Draw", kButtonLooks),
    engine_value("push button default kind and value", "JobsMenuButton::JobsMenuButton(), JobsMenuButton::Initialize",
                 kButtonDefaultKindValue),
    engine_value("list entry indexes after Initialize", "JobsMenuListControl::Initialize", kListInitialIndexes),
    engine_text("list entry count format", "JobsMenuListControl::Draw", "%d"),
    engine_value("bar range and position before set-up",
                 "JobsMenuScrollBar's constructor and Initialize, JobsMenuHolizontalBar::Initialize", kBarInitialPair),
    engine_value("slide pad idle time and scale when built", "JobsMenuSlidePad's constructor", kPadInitialPair),
    engine_value("slide pad hide time", "JobsMenuSlidePad::Update, JobsMenuSlidePad::Draw", kPadHideTime),
    engine_value("equipment list rectangle and content size", "JobsMenuEquipList's constructor", kEquipListRect),
    engine_value("arrow icon table", "JobsMenuMoveButton's constructor", kArrowIcons),
};
// Ties the table to the enum by count alone: nine rows against kCount, which is 9 because the
// enumerators start at 0 and kCount stands last. A role added on one side only stops the build
// here. Two rows exchanged with each other still pass, so the order has to be compared by eye with
// UiRole whenever a row is inserted or moved. A new role goes before kCount, with its row at the
// same place in the table.
static_assert(std::size(kRoles) == static_cast<size_t>(UiRole::kCount));

}  // namespace

// Gives the one provider that ui_role and ui_vtable both index. It is a local static, so it is
// built the first time control reaches it, later calls skip straight to the return, and C++ makes
// that first construction happen once even when several threads arrive together. Both kinds of
// index are bare positions, which makes the order of kRoles and of the class rows below part of
// this function's contract with UiRole and UiVtable.
EngineProvider& ui_provider() {
  // Class rows follow UiVtable, and within a row the place of a function is its virtual slot, 0 to
  // 14: Update is 11 and Draw 12 in every class. A slot the class does not override names
  // MenuItem's function, as MenuPanel does for Enter in slot 4. MenuItem_Unused must keep slot 13,
  // or SetScrollOffset would move out of 14. The destructor pair comes first, the plain one before
  // the deleting one, as the Itanium C++ ABI orders them. In that ABI's names the number is the
  // length of the class name: 14 for MenuTextButton, 16 for JobsMenuSlidePad. A wrong length names
  // another symbol.
  static EngineProvider provider(
      "touch widgets", kRoles, static_cast<int>(std::size(kRoles)),
      {
          {"MenuItem",
           "MenuItem::MenuItem()",
           "_ZTV8MenuItem",
           {MenuItem_dtor, MenuItem_delete, MenuItem_Initialize, MenuItem_Finalize, MenuItem_Enter, MenuItem_Leave,
            MenuItem_TouchDown, MenuItem_TouchMove, MenuItem_TouchUp, MenuItem_TouchEnter, MenuItem_TouchLeave,
            MenuItem_Update, MenuItem_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
          {"MenuPanel",
           "MenuPanel's constructors",
           "_ZTV9MenuPanel",
           {MenuPanel_dtor, MenuPanel_delete, MenuPanel_Initialize, MenuPanel_Finalize, MenuItem_Enter, MenuItem_Leave,
            MenuPanel_TouchDown, MenuPanel_TouchMove, MenuPanel_TouchUp, MenuItem_TouchEnter, MenuItem_TouchLeave,
            MenuPanel_Update, MenuPanel_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
          {"MenuTextButton",
           "MenuTextButton's constructors",
           "_ZTV14MenuTextButton",
           {MenuTextButton_dtor, MenuTextButton_delete, MenuItem_Initialize, MenuItem_Finalize, MenuItem_Enter,
            MenuItem_Leave, MenuItem_TouchDown, MenuItem_TouchMove, MenuTextButton_TouchUp, MenuItem_TouchEnter,
            MenuItem_TouchLeave, MenuTextButton_Update, MenuTextButton_Draw, MenuItem_Unused,
            MenuItem_SetScrollOffset}},
          {"JobsMenuButton",
           "JobsMenuButton's constructors",
           "_ZTV14JobsMenuButton",
           {JobsMenuButton_dtor, JobsMenuButton_delete, JobsMenuButton_Initialize, JobsMenuButton_Finalize,
            MenuItem_Enter, MenuItem_Leave, JobsMenuButton_TouchDown, JobsMenuButton_TouchMove, JobsMenuButton_TouchUp,
            JobsMenuButton_TouchEnter, JobsMenuButton_TouchLeave, JobsMenuButton_Update, JobsMenuButton_Draw,
            MenuItem_Unused, MenuItem_SetScrollOffset}},
          {"JobsMenuListControl",
           "the owners of a list, after MenuItem::MenuItem()",
           "_ZTV19JobsMenuListControl",
           {MenuItem_dtor, MenuItem_delete, JobsMenuListControl_Initialize, JobsMenuListControl_Finalize,
            JobsMenuListControl_Enter, MenuItem_Leave, JobsMenuListControl_TouchDown, JobsMenuListControl_TouchMove,
            JobsMenuListControl_TouchUp, JobsMenuListControl_TouchEnter, JobsMenuListControl_TouchLeave,
            JobsMenuListControl_Update, JobsMenuListControl_Draw, MenuItem_Unused,
            JobsMenuListControl_SetScrollOffset}},
          {"JobsMenuItemListControl",
           "the owners of an item list, after MenuItem::MenuItem()",
           "_ZTV23JobsMenuItemListControl",
           {MenuItem_dtor, MenuItem_delete, JobsMenuItemListControl_Initialize, JobsMenuItemListControl_Finalize,
            JobsMenuItemListControl_Enter, JobsMenuItemListControl_Leave, JobsMenuItemListControl_TouchDown,
            JobsMenuItemListControl_TouchMove, JobsMenuItemListControl_TouchUp, JobsMenuItemListControl_TouchEnter,
            JobsMenuItemListControl_TouchLeave, JobsMenuItemListControl_Update, JobsMenuItemListControl_Draw,
            MenuItem_Unused, JobsMenuItemListControl_SetScrollOffset}},
          {"JobsMenuScrollBar",
           "JobsMenuScrollBar's constructor",
           "_ZTV17JobsMenuScrollBar",
           {JobsMenuScrollBar_dtor, JobsMenuScrollBar_delete, JobsMenuScrollBar_Initialize, JobsMenuScrollBar_Finalize,
            MenuItem_Enter, MenuItem_Leave, JobsMenuScrollBar_TouchDown, JobsMenuScrollBar_TouchMove,
            JobsMenuScrollBar_TouchUp, JobsMenuScrollBar_TouchEnter, JobsMenuScrollBar_TouchLeave,
            JobsMenuScrollBar_Update, JobsMenuScrollBar_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
          {"JobsMenuHolizontalBar",
           "JobsMenuHolizontalBar's constructor",
           "_ZTV21JobsMenuHolizontalBar",
           {JobsMenuHolizontalBar_dtor, JobsMenuHolizontalBar_delete, JobsMenuHolizontalBar_Initialize,
            JobsMenuHolizontalBar_Finalize, MenuItem_Enter, MenuItem_Leave, JobsMenuHolizontalBar_TouchDown,
            JobsMenuHolizontalBar_TouchMove, JobsMenuHolizontalBar_TouchUp, JobsMenuHolizontalBar_TouchEnter,
            JobsMenuHolizontalBar_TouchLeave, JobsMenuHolizontalBar_Update, JobsMenuHolizontalBar_Draw, MenuItem_Unused,
            MenuItem_SetScrollOffset}},
          {"JobsMenuSlidePad",
           "JobsMenuSlidePad's constructor",
           "_ZTV16JobsMenuSlidePad",
           {JobsMenuSlidePad_dtor, JobsMenuSlidePad_delete, JobsMenuSlidePad_Initialize, JobsMenuSlidePad_Finalize,
            MenuItem_Enter, MenuItem_Leave, JobsMenuSlidePad_TouchDown, JobsMenuSlidePad_TouchMove,
            JobsMenuSlidePad_TouchUp, JobsMenuSlidePad_TouchEnter, JobsMenuSlidePad_TouchLeave, JobsMenuSlidePad_Update,
            JobsMenuSlidePad_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
          {"JobsMenuEquipList",
           "JobsMenuEquipList's constructor",
           "_ZTV17JobsMenuEquipList",
           {JobsMenuEquipList_dtor, JobsMenuEquipList_delete, JobsMenuEquipList_Initialize, JobsMenuEquipList_Finalize,
            MenuItem_Enter, MenuItem_Leave, JobsMenuEquipList_TouchDown, JobsMenuEquipList_TouchMove,
            JobsMenuEquipList_TouchUp, JobsMenuEquipList_TouchEnter, JobsMenuEquipList_TouchLeave,
            JobsMenuEquipList_Update, JobsMenuEquipList_Draw, MenuItem_Unused, MenuItem_SetScrollOffset}},
          {"JobsMenuMoveButton",
           "JobsMenuMoveButton's constructors",
           "_ZTV18JobsMenuMoveButton",
           {JobsMenuMoveButton_dtor, JobsMenuMoveButton_delete, JobsMenuMoveButton_Initialize,
            JobsMenuMoveButton_Finalize, MenuItem_Enter, MenuItem_Leave, JobsMenuMoveButton_TouchDown,
            JobsMenuMoveButton_TouchMove, JobsMenuMoveButton_TouchUp, JobsMenuMoveButton_TouchEnter,
            JobsMenuMoveButton_TouchLeave, JobsMenuMoveButton_Update, JobsMenuMoveButton_Draw, MenuItem_Unused,
            MenuItem_SetScrollOffset}},
          {"JobsMenuMemberInfoItem",
           "JobsMenuMemberInfoItem's constructors",
           "_ZTV22JobsMenuMemberInfoItem",
           {JobsMenuMemberInfoItem_dtor, JobsMenuMemberInfoItem_delete, JobsMenuMemberInfoItem_Initialize,
            JobsMenuMemberInfoItem_Finalize, MenuItem_Enter, MenuItem_Leave, JobsMenuMemberInfoItem_TouchDown,
            JobsMenuMemberInfoItem_TouchMove, JobsMenuMemberInfoItem_TouchUp, JobsMenuMemberInfoItem_TouchEnter,
            JobsMenuMemberInfoItem_TouchLeave, JobsMenuMemberInfoItem_Update, JobsMenuMemberInfoItem_Draw,
            MenuItem_Unused, MenuItem_SetScrollOffset}},
      });
  // The reference stays good until the program's static objects are destroyed, so callers may keep
  // it. Indexes into it count from 0: ui_vtable(UiVtable::kJobsMenuSlidePad) asks for 8, the ninth
  // class row. The kCount of either enum is one past the last row and is a size, not something to
  // look up. A new class needs its enumerator before UiVtable::kCount and its row at the same
  // position, with all fifteen slots filled.
  return provider;
}
