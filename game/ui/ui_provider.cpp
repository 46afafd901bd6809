// The values of the widget kit's roles, each with its role, its users and the
// chosen value, and the virtual tables of its four item classes in the game's
// slot order (each the library's own when it exports the _ZTV symbol).
#include "game/ui/ui_provider.h"

#include <array>
#include <iterator>

#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_panel.guest.h"

namespace {

// Kind n selects the n-th look: 1 the window ... 12 none.
constexpr std::array<int32_t, 12> kButtonLooks = {
    kLookWindow,    kLookIcons190,    kLookBorderSelected, kLookBorderActiveToggled,
    kLookUnderline, kLookBorderState, kLookSkinnedButton,  kLookBorderStateStyle1,
    kLookIcons8,    kLookIcons10,     kLookIcons169,       kLookNone,
};
// No look and no icon.
constexpr std::array<int32_t, 2> kButtonDefaultKindValue = {0, -1};

const EngineRole kRoles[] = {
    engine_value("push button look table", "JobsMenuButton::Draw", kButtonLooks),
    engine_value("push button default kind and value", "JobsMenuButton::JobsMenuButton(), JobsMenuButton::Initialize",
                 kButtonDefaultKindValue),
};
static_assert(std::size(kRoles) == static_cast<size_t>(UiRole::kCount));

}  // namespace

EngineProvider& ui_provider() {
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
      });
  return provider;
}
