// The provider of the menus: the constants and tables of the
// game's data that the game code reads by role, not by place (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class MenuRole : int {
  kUseTypeSortValues,   // int32[18]: the sort value of each item use type 0-17
  kMinusText,           // the text put before a negative number's digits
  kJobCell,             // int32[2]: width and height of a job-list zone
  kEquipSlotCell,       // int32[2]: width and height of an equipment slot zone
  kShopRowCell,         // int32[2]: width and height of a ware row
  kSellCell,            // int32[2]: width and height of a sell-list cell
  kHelpRowCell,         // int32[2]: width and height of a help column row
  kMemoryButton,        // int32[2]: width and height of a memory row's buttons
  kScrollPair,          // int32[2]: the id step and flags of the ability, equipment and help lists
  kItemStateGroups,     // int32[13]: the widget group (ItemWidgetGroup) of item sub-states 0-12
  kShopStateGroups,     // int32[8]: the widget group (ShopWidgetGroup) of shop sub-states 0-7
  kConfigPages,         // int32[3][4]: per page: first label id, first and end entry, vertical offset
  kBarTouchMargin,      // float[2]: the touch margin of the volume bars
  kEmptyName,           // the text of an empty party slot's name row
  kConfigActions,       // u8[70]: the ConfigAction of a released id 397-466, by id - 397
  kConfigDescriptions,  // ConfigDescription[12]: the option labels' ranges and messages
  // The job screen.
  kJobGridRows,      // int32[3][2]: x and y of the job grid's three rows
  kJobLevelPage,     // int32[2]: scrollPos and scrollRows of the job-level page
  kJobNoLevelText,   // the grid cell's text for a job without levels
  kJobLevelDivider,  // the text between a grid cell's level and cap
  // The ability screen.
  kAbilityExtraStates,  // int32[2]: the states of the member change's end and of the main menu
  kAbilityNoHelp,       // the help box's text for no ability
  // The status screen.
  kStatusEntryKinds,  // u8[43]: the StatusEntryKind of page 0's entries 220-262
  // The shop.
  kShopVerdictMarks,  // int32[4]: the icon of the equip verdicts 1-4 in the member strip
  kShopSchoolFormat,  // the magic description's school line: school, piece, level
  kShopValueFormat,   // the magic description's extra-line value
  // The magic screen.
  kMagicTitleFormat,   // the target choice's title: the command's and the caster's names
  kMagicSchoolFormat,  // the help's school line: the school, a separator and the level
  kMagicCostFormat,    // the help's cost
  kMagicEmptyText,     // a fusion part or a cost kind without a name
  kCount,
};

// The widget groups of the item screen's sub-states.
enum ItemWidgetGroup : int32_t {
  kItemGroupList = 0,
  kItemGroupSortShown = 1,
  kItemGroupSortDimmed = 2,
  kItemGroupTarget = 3,
  kItemGroupMemory = 4,
  kItemGroupNone = 5,
};
// The widget groups of the shop's sub-states.
enum ShopWidgetGroup : int32_t {
  kShopGroupQuantity = 0,
  kShopGroupWares = 1,
  kShopGroupBag = 2,
  kShopGroupConfirm = 3,
  kShopGroupNone = 4,
};

// One page of the configuration screen.
struct ConfigPage {
  int32_t first_label;  // the labels run from here to 427 + 4 x page (exclusive)
  int32_t first_entry;  // the option entries [first, end) shown
  int32_t end_entry;
  int32_t offset;  // added to the y of the labels and choice buttons
};
static_assert(sizeof(ConfigPage) == 16);

// What the configuration screen does with a released id.
enum ConfigAction : uint8_t {
  kConfigNothing = 0,
  kConfigSound = 1,    // sound effect 1
  kConfigTab = 2,      // a page tab: the page id - 397
  kConfigChoice = 3,   // a choice of an option group
  kConfigHelp = 4,     // the help row
  kConfigConfirm = 5,  // the row that leaves through the confirmation dialog
};
constexpr int32_t kConfigFirstAction = 397, kConfigActionCount = 70;

// One option label's description: the ids that select it, its text.
struct ConfigDescription {
  int32_t first, last;  // ids first..last select the label
  int32_t message;      // system message of its description
  int32_t label;        // the label's id
};
static_assert(sizeof(ConfigDescription) == 16);
constexpr int kConfigDescriptionCount = 12;

// What the status screen's page 0 does with one of its entries 220-262.
enum StatusEntryKind : uint8_t {
  kStatusPlain = 0,
  kStatusLabel = 1,     // light blue
  kStatusHp = 2,        // red at 0 HP, orange at an eighth of the maximum or less
  kStatusStat = 3,      // green or red against the value before the job's share
  kStatusJobValue = 4,  // user value 0: the job record's word +0x18
  kStatusJobLevel = 5,  // only with job levels and a level in the job
  kStatusJobBlock = 6,  // the job's level block, entries 223-226 or 263 in its place
};
constexpr int32_t kStatusFirstKindEntry = 220, kStatusKindEntries = 43;

EngineProvider& menu_provider();
inline uint64_t menu_role(MenuRole r) { return menu_provider().role(static_cast<int>(r)); }
// Element i of a table role of ints.
inline int32_t menu_role_int(MenuRole r, int i) {
  return guest_read<int32_t>(menu_role(r) + 4ull * static_cast<uint64_t>(i));
}
