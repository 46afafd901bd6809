// The values of the roles of this provider, each with its role, its users and the
// chosen value; none has a symbol in the game's library, so the chosen values serve
// with every library.
#include "game/menu/menu_provider.h"

#include <array>
#include <iterator>

namespace {

// ---- The item screen -----------------------------------------------------------------

// Entry t is t: items that are not equipment sort by their use type.
constexpr std::array<int32_t, 18> kUseTypeSortValues = [] {
  std::array<int32_t, 18> t{};
  for (int i = 0; i < 18; ++i) t[i] = i;
  return t;
}();

// ---- The widget sets --------------------------------------------------------------------

using Pair = std::array<int32_t, 2>;
// A job zone spans a cell of the 4-column job grid (127 apart across, 57 down).
constexpr Pair kJobCell = {127, 57};
constexpr Pair kEquipSlotCell = {220, 44};
constexpr Pair kShopRowCell = {492, 44};
constexpr Pair kSellCell = {294, 44};  // two cells across the 588-wide bag list
constexpr Pair kHelpRowCell = {588, 44};
constexpr Pair kMemoryButton = {56, 40};
// One id per row, and the scroll bar.
constexpr Pair kScrollPair = {1, 0x10000};
// Item sub-states: 0-1 the list, 2 the sort just shown, 5 and 10 the target
// panel, 6 the memory edit, 12 (after a sort, back button read) the dimmed
// sort; the dialogs and the detail window (3, 4, 7-9, 11) no widget.
constexpr std::array<int32_t, 13> kItemStateGroups = {
    kItemGroupList,   kItemGroupList,   kItemGroupSortShown, kItemGroupNone, kItemGroupNone,
    kItemGroupTarget, kItemGroupMemory, kItemGroupNone,      kItemGroupNone, kItemGroupNone,
    kItemGroupTarget, kItemGroupNone,   kItemGroupSortDimmed};
// Shop sub-states: 0 the buy tab's wares, 2 and 7 the quantity, 3 the magic
// purchase's confirmation, 6 the sell tab's bag; 1, 4 and 5 no widget.
constexpr std::array<int32_t, 8> kShopStateGroups = {kShopGroupWares,   kShopGroupNone,    kShopGroupQuantity,
                                                     kShopGroupConfirm, kShopGroupNone,    kShopGroupNone,
                                                     kShopGroupBag,     kShopGroupQuantity};
// The option entries over the three pages, each page from the top.
constexpr std::array<ConfigPage, 3> kConfigPages = {{{423, 0, 2, 0}, {427, 2, 6, 0}, {431, 6, 8, 0}}};
constexpr std::array<float, 2> kBarTouchMargin = {8.0f, 8.0f};

// ---- The configuration screen ------------------------------------------------------------

// Ids 397-466: the tabs, the labels 423-432 (sound 1), the help row 433 and
// the confirmation row 434, the choices of the option groups; the
// information labels, the bars and the gaps do nothing.
constexpr std::array<uint8_t, kConfigActionCount> kConfigActions = [] {
  std::array<uint8_t, kConfigActionCount> t{};
  const auto set = [&t](int first, int last, ConfigAction a) {
    for (int id = first; id <= last; ++id) t[id - kConfigFirstAction] = a;
  };
  set(397, 399, kConfigTab);
  set(423, 432, kConfigSound);
  set(433, 433, kConfigHelp);
  set(434, 434, kConfigConfirm);
  set(436, 456, kConfigChoice);
  set(461, 464, kConfigChoice);
  return t;
}();
// Label 423 + k with the ids of its bar, group or row, system message 380 + k.
constexpr std::array<ConfigDescription, kConfigDescriptionCount> kConfigDescriptions = {{
    {465, 465, 380, 423},
    {466, 466, 381, 424},
    {436, 438, 382, 425},
    {439, 440, 383, 426},
    {441, 442, 384, 427},
    {443, 444, 385, 428},
    {445, 450, 386, 429},
    {451, 456, 387, 430},
    {461, 462, 388, 431},
    {463, 464, 389, 432},
    {433, 433, 390, 433},
    {434, 434, 391, 434},
}};

// ---- The job screen -----------------------------------------------------------------------

// The rows of the job grid: two rows of four under the member window and a
// third row of five, one cell further left (the widget set's job zones).
constexpr std::array<Pair, 3> kJobGridRows = {{{66, 162}, {66, 219}, {2, 276}}};
// The level page starts at its top and scrolls over the 20 job levels.
constexpr Pair kJobLevelPage = {0, 20};

// ---- The ability screen -------------------------------------------------------------------

// The two handlers of the state table that no state of the menu sets, at
// the table's last two places.
constexpr Pair kAbilityExtraStates = {22, 23};

// ---- The status screen ------------------------------------------------------------------

// 220 a label, 221 the job's value, 222 the job block (223-226 its own),
// 231-232 the level in the job, 233-234 the HP, 235-241 labels, 242-251 the
// compared stats, the rest plain.
struct StatusKindRange {
  int first, last;
  StatusEntryKind kind;
};
constexpr StatusKindRange kStatusKindRanges[] = {
    {220, 220, kStatusLabel}, {221, 221, kStatusJobValue}, {222, 222, kStatusJobBlock}, {231, 232, kStatusJobLevel},
    {233, 234, kStatusHp},    {235, 241, kStatusLabel},    {242, 251, kStatusStat},
};
constexpr std::array<uint8_t, kStatusKindEntries> kStatusEntryKinds = [] {
  std::array<uint8_t, kStatusKindEntries> t{};
  for (const StatusKindRange& r : kStatusKindRanges)
    for (int e = r.first; e <= r.last; ++e) t[e - kStatusFirstKindEntry] = r.kind;
  return t;
}();
// ---- The shop ----------------------------------------------------------------------------

// Equal 170, stronger 147 (bouncing up), weaker 148 (bouncing down), worn 146.
constexpr std::array<int32_t, 4> kShopVerdictMarks = {170, 147, 148, 146};

const EngineRole kRoles[] = {
    // The item screen.
    engine_value("use type sort values", "MenuClass::CalcSortValue (mode 100)", kUseTypeSortValues),
    // The number strings.
    engine_text("minus sign", "MenuClass::GetNumberString", "-"),
    // The widget sets and the list controls.
    engine_value("job zone size", "MenuClass::ResetWidget (job list)", kJobCell),
    engine_value("equipment slot zone size", "MenuClass::ResetWidget (equipment)", kEquipSlotCell),
    engine_value("ware row size", "MenuClass::ResetWidget (shop wares)", kShopRowCell),
    engine_value("sell cell size", "MenuClass::ResetWidget (shop bag)", kSellCell),
    engine_value("help row size", "MenuClass::ResetWidget (help columns)", kHelpRowCell),
    engine_value("memory button size", "MenuClass::ResetWidget (memory edit)", kMemoryButton),
    engine_value("list id step and flags", "MenuClass::ResetWidget (ability, equipment, help)", kScrollPair),
    engine_value("item widget groups", "MenuClass::ResetWidget (item screen)", kItemStateGroups),
    engine_value("shop widget groups", "MenuClass::ResetWidget (shop)", kShopStateGroups),
    engine_value("configuration pages", "MenuClass::InitMenuItemCtrl (container 2)", kConfigPages),
    engine_value("volume bar touch margin", "MenuClass::InitMenuItemCtrl (container 2)", kBarTouchMargin),
    engine_text("empty slot name", "MenuClass::InitMenuItemCtrl, MenuClass::ResetWidget (name rows)", ""),
    // The configuration screen.
    engine_value("configuration actions", "MenuClass::ConfigFunc", kConfigActions),
    engine_value("configuration descriptions", "MenuClass::DrawConfig", kConfigDescriptions),
    // The job screen.
    engine_value("job grid rows", "MenuClass::DrawJob (grid)", kJobGridRows),
    engine_value("job level page", "MenuClass::JobFunc (preview page switch)", kJobLevelPage),
    engine_text("job without levels", "MenuClass::DrawJob (grid cell)", "-"),
    engine_text("job level divider", "MenuClass::DrawJob (grid cell)", "/"),
    // The ability screen.
    engine_value("ability screen extra states", "MenuClass::AbilityFunc", kAbilityExtraStates),
    engine_text("ability without help", "MenuClass::DrawAbility (help box)", ""),
    // The status screen.
    engine_value("status entry kinds", "MenuClass::DrawStatus (page 0)", kStatusEntryKinds),
    // The shop.
    engine_value("verdict marks", "MenuClass::DrawShopChara", kShopVerdictMarks),
    engine_text("magic school line format", "MenuClass::DrawShopItemInfo", "%s %s%s"),
    engine_text("magic extra value format", "MenuClass::DrawShopItemInfo", "%d"),
    // The magic screen.
    engine_text("magic target title format", "MenuClass::DrawMagic (target choice)", "%s %s"),
    engine_text("magic school format", "MenuClass::DrawMagicHelp", "%s %s%s"),
    engine_text("magic cost format", "MenuClass::DrawMagicHelp", "%d"),
    engine_text("magic empty text", "MenuClass::DrawMagicHelp", ""),
};
static_assert(std::size(kRoles) == static_cast<size_t>(MenuRole::kCount));

}  // namespace

EngineProvider& menu_provider() {
  static EngineProvider provider("menus", kRoles, static_cast<int>(std::size(kRoles)));
  return provider;
}
