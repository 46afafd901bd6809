// The provider of the touch widget kit: the constants and tables of the
// game's data that the kit reads by role, not by place, and its classes'
// virtual tables (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class UiRole : int {
  kButtonLooks,             // int32[12]: the look (ButtonLook) of button kinds 1 to 12
  kButtonDefaultKindValue,  // int32[2]: kind and value of a button made without them
  kListInitialIndexes,      // int32[4]: a list's selected, touch, touch-down and decided entry after Initialize
  kListCountFormat,         // text: the format of an entry's count
  kBarInitialPair,          // int32[2]: a bar's range and position (or value) before it is set up
  kPadInitialPair,          // float[2]: the slide pad's idle time and scale (positive) when built
  kPadHideTime,             // int32: idle time after which the floating slide pad hides
  kEquipListRect,           // float[6]: the equipment list's rectangle and content size
  kArrowIcons,              // int32[2]: the first UI icon of each arrow type (two cells each)
  kCount,
};

// The twelve looks of a push button, in the order the kit defines them.
enum ButtonLook : int32_t {
  kLookWindow = 0,
  kLookIcons190 = 1,
  kLookBorderSelected = 2,
  kLookBorderActiveToggled = 3,
  kLookUnderline = 4,
  kLookBorderState = 5,
  kLookSkinnedButton = 6,
  kLookBorderStateStyle1 = 7,
  kLookIcons8 = 8,
  kLookIcons10 = 9,
  kLookIcons169 = 10,
  kLookNone = 11,
};

enum class UiVtable : int {
  kMenuItem,
  kMenuPanel,
  kMenuTextButton,
  kJobsMenuButton,
  kJobsMenuListControl,
  kJobsMenuItemListControl,
  kJobsMenuScrollBar,
  kJobsMenuHolizontalBar,
  kJobsMenuSlidePad,
  kJobsMenuEquipList,
  kJobsMenuMoveButton,
  kJobsMenuMemberInfoItem,
  kCount
};

EngineProvider& ui_provider();
inline uint64_t ui_role(UiRole r) { return ui_provider().role(static_cast<int>(r)); }
inline uint64_t ui_vtable(UiVtable v) { return ui_provider().vtable(static_cast<int>(v)); }
