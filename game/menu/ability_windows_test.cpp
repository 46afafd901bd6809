// The ability windows: the rows of the command and slot windows as their
// hook points see them, the selected row's centre, the frames alone, the
// whole drawing of both forms, and one ability's row text.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/member_status.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/ability_windows.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/menu_fixture.h"

namespace {

// The first two are the hook addresses that the window code passes for a command row and a slot
// row. The third is seen once a row's border is drawn, so its x shows whether a change made by the
// row hook was carried on.
constexpr uint64_t kCommandSite = 0x4103e0, kSlotSite = 0x4105a8, kBorderSite = 0x3e9d60;

// A row's window as the hook before it sees it.
struct Row {
  uint64_t site;
  int32_t x, y, w, h;
  bool operator==(const Row&) const = default;
};
// The base is set back to decimal after the site because a stream keeps it; without that the
// coordinates would print in hex too.
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << std::hex << r.site << std::dec << " (" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Holds the member, ability records and names whose addresses the drawing code reads, so none of
// them may move or be freed while a test draws.
class AbilityWindowTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    use_distinct_layout();
    std::vector<std::string> texts;
    // Each text names its own number, so a label taken from the wrong message shows up in the
    // picture. 467 texts reach message 466, the command label, which is the highest one drawn
    // here.
    for (int n = 0; n < 467; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    // Abilities 0-9 of these slot counts, the mark on the even ones, no
    // size icon on 3.
    static constexpr uint8_t kSizes[10] = {1, 1, 3, 1, 1, 2, 1, 0, 3, 1};
    // Sized once, before the loop: the address handed to the game below stays valid only while the
    // vector does not grow.
    abilities_.assign(10, PASSIVEABILITY_DATA{});
    for (int k = 0; k < 10; ++k) {
      names_.push_back("ability " + std::to_string(k));
      PASSIVEABILITY_DATA& a = abilities_[k];
      a.name = guest_addr(names_.back().c_str());
      a.slot_size = kSizes[k];
      a.menu_kind = static_cast<uint8_t>(k % 2 == 0 ? 1 : 0);
      // Bit 2 of attr suppresses the size icon, here for ability 3 alone.
      a.attr = static_cast<uint8_t>(k == 3 ? 2 : 0);
    }
    gc()->passive_ability_data = guest_addr(abilities_.data());
    gc()->passive_ability_count = 10;
    // 134 is the mark icon; a size icon is 149 plus the slot size, so sizes 0 to 3 need 149 to
    // 152. The cell arguments depend on the number, which lets a comparison tell one icon from
    // another.
    for (int n : {134, 149, 150, 151, 152, 153})
      cell(n, static_cast<int16_t>(n & 1), static_cast<int16_t>(n % 40), 3, static_cast<int16_t>(5 + n % 7), 6);
    // These characters cover the texts made above, such as "ability 3" and "m466".
    prepare("abilitym0123456789 ");
    // The first window of a test leaves blending on: drawn once before.
    drawn([&] { call(GameClass_DrawWindow_graphics, {game(), 0, 0, 20, 20}); });
  }

  // The member: its commands and slots, the counts those of the lists
  // unless given (kListed).
  static constexpr int32_t kListed = 0x7fffffff;
  // The lists may hold at most six entries each, as they are copied into the member's arrays
  // without a check. The counts may disagree with them, for instance a count of 9 over six
  // commands. A command count of -5 is stored as 65531 and read back by the window code as a
  // signed 16-bit -5.
  void member(const std::vector<int16_t>& commands, const std::vector<int16_t>& slots, int32_t command_count = kListed,
              int32_t slot_count = kListed) {
    member_ = MEMBER_STATUS{};
    const int32_t c = command_count != kListed ? command_count : static_cast<int32_t>(commands.size());
    const int32_t n = slot_count != kListed ? slot_count : static_cast<int32_t>(slots.size());
    member_.innate_count = static_cast<uint16_t>(c);
    member_.slot_count = static_cast<int16_t>(n);
    for (size_t k = 0; k < commands.size(); ++k) member_.innate[k] = commands[k];
    for (size_t k = 0; k < slots.size(); ++k) member_.slot[k] = slots[k];
  }
  // The first eight arguments travel in registers and compact, the ninth, on the stack. The result
  // is made signed so that "no row" compares as -1.
  int32_t draw(int32_t x, int32_t y, int32_t selected, bool frame, bool contents, bool compact) {
    return static_cast<int32_t>(call_stack(
        MenuClass_DrawAbilityWindow,
        {menu_addr(), self(), guest_addr(&member_), w(x), w(y), w(selected), frame ? 1u : 0u, contents ? 1u : 0u},
        {compact ? 1u : 0u}));
  }
  // The rows the hooks saw in one drawing.
  std::vector<Row> rows(int32_t x, int32_t y, bool compact) {
    // Entries left from an earlier drawing would otherwise be counted as rows of this one.
    hooks().clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    draw(x, y, -1, false, true, compact);
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    std::vector<Row> out;
    for (const MenuHookSeen& s : hooks())
      if (s.site == kCommandSite || s.site == kSlotSite)
        out.push_back({s.site, static_cast<int32_t>(s.x[2]), static_cast<int32_t>(s.x[3]), static_cast<int32_t>(s.x[4]),
                       static_cast<int32_t>(s.x[5])});
    return out;
  }
  uint64_t ability(int k) { return guest_addr(&abilities_[k]); }

  MEMBER_STATUS member_{};
  std::vector<PASSIVEABILITY_DATA> abilities_;
  // A deque keeps its elements in place as it grows. The records hold pointers into these strings,
  // and a growing vector could move short strings along with their characters.
  std::deque<std::string> names_;
};

TEST_F(AbilityWindowTest, RowsAndSelectedCentres) {
  struct Case {
    const char* name;
    std::vector<int16_t> commands, slots;
    int32_t command_count, slot_count;
    bool compact;
    std::vector<Row> rows;  // at x 10, y 50
    // The number of command rows drawn, which is also the index of the first slot. It can differ
    // from the list's length: the negative counts have one command listed and none shown.
    int32_t commands_shown;
  };
  const int32_t x = 126;  // row windows 116 to the right of x 10
  // Three commands get 72 / 3 = 24 each and a window of 3 * 24 + 4 = 76, so the first slot row is
  // at 50 + 76 + 2 = 128. Five get 72 / 5 = 14, rounded down, and a window of 74. With slots 4, 5,
  // -1, 1, ability 5 covers slots 1 and 2, so the -1 is stepped over and slot 3 lies at 128 + 3 *
  // 42 = 254. Id 99 lies beyond the ten records.
  const std::vector<Case> cases = {
      {"3 commands: rows of 24, window 76",
       {1, 2, 4},
       {1, 4},
       kListed,
       kListed,
       false,
       {{kCommandSite, x, 52, 226, 24},
        {kCommandSite, x, 76, 226, 24},
        {kCommandSite, x, 100, 226, 24},
        {kSlotSite, x, 128, 226, 42},
        {kSlotSite, x, 170, 226, 42}},
       3},
      {"5 commands: rows of 14, window 74",
       {1, 2, 4, 6, 8},
       {4},
       kListed,
       kListed,
       false,
       {{kCommandSite, x, 52, 226, 14},
        {kCommandSite, x, 66, 226, 14},
        {kCommandSite, x, 80, 226, 14},
        {kCommandSite, x, 94, 226, 14},
        {kCommandSite, x, 108, 226, 14},
        {kSlotSite, x, 126, 226, 42}},
       5},
      {"no commands: the slots from y",
       {},
       {4, 1},
       kListed,
       kListed,
       false,
       {{kSlotSite, x, 52, 226, 42}, {kSlotSite, x, 94, 226, 42}},
       0},
      {"a two-slot ability at slot 1 of four",
       {1},
       {4, 5, -1, 1},
       kListed,
       kListed,
       false,
       {{kCommandSite, x, 52, 226, 72},
        {kSlotSite, x, 128, 226, 42},
        {kSlotSite, x, 170, 226, 84},
        {kSlotSite, x, 254, 226, 42}},
       1},
      {"compact: rows of 20",
       {1, 2},
       {4, 5, -1},
       kListed,
       kListed,
       true,
       {{kCommandSite, x, 52, 226, 20},
        {kCommandSite, x, 72, 226, 20},
        {kSlotSite, x, 96, 226, 20},
        {kSlotSite, x, 116, 226, 40}},
       2},
      {"empty slots and an id without a record are one row each",
       {},
       {0, 99, -3},
       kListed,
       kListed,
       false,
       {{kSlotSite, x, 52, 226, 42}, {kSlotSite, x, 94, 226, 42}, {kSlotSite, x, 136, 226, 42}},
       0},
      {"an ability of no slots takes one",
       {},
       {7, 4},
       kListed,
       kListed,
       false,
       {{kSlotSite, x, 52, 226, 42}, {kSlotSite, x, 94, 226, 42}},
       0},
      {"counts above 6 are 6",
       {1, 2, 4, 6, 8, 9},
       {4, 4, 4, 4, 4, 4},
       9,
       30,
       true,
       {{kCommandSite, x, 52, 226, 20},
        {kCommandSite, x, 72, 226, 20},
        {kCommandSite, x, 92, 226, 20},
        {kCommandSite, x, 112, 226, 20},
        {kCommandSite, x, 132, 226, 20},
        {kCommandSite, x, 152, 226, 20},
        {kSlotSite, x, 176, 226, 20},
        {kSlotSite, x, 196, 226, 20},
        {kSlotSite, x, 216, 226, 20},
        {kSlotSite, x, 236, 226, 20},
        {kSlotSite, x, 256, 226, 20},
        {kSlotSite, x, 276, 226, 20}},
       6},
      {"negative counts draw nothing", {1}, {4}, -5, -2, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    member(c.commands, c.slots, c.command_count, c.slot_count);
    EXPECT_EQ(rows(10, 50, c.compact), c.rows);
    // Each row's index gives its centre; every other index -1.
    std::vector<int32_t> want(16, -1);
    int32_t slot_index = c.commands_shown;
    for (size_t k = 0; k < c.rows.size(); ++k) {
      const Row& r = c.rows[k];
      const int32_t index = r.site == kCommandSite ? static_cast<int32_t>(k) : slot_index;
      // A tall row uses up as many indices as it has slots: 84 / 42 = 2. With one command and
      // slots 4, 5, -1, 1 the rows have indices 0, 1, 2 and 4, and index 3, inside the tall row,
      // stays -1.
      if (r.site == kSlotSite) slot_index += r.h / (c.compact ? 20 : 42);
      want[index] = r.y + r.h / 2;
    }
    // Goes past the highest possible index, 11 for six commands and six slots, to check that an
    // index beyond the rows also gives -1.
    for (int32_t selected = -1; selected < 15; ++selected)
      EXPECT_EQ(draw(10, 50, selected, false, true, c.compact), selected < 0 ? -1 : want[selected])
          << "selected " << selected;
  }
}

TEST_F(AbilityWindowTest, FramesAloneWithoutContents) {
  struct Case {
    const char* name;
    std::vector<int16_t> commands, slots;
    bool compact;
    std::vector<std::array<int32_t, 4>> windows;
  };
  // Frame heights follow the slot count, not the number of abilities: slots 4, 5, -1 give 3 * 42 +
  // 4 = 130. The second window starts where the first ends, 50 + 76 = 126.
  const std::vector<Case> cases = {
      {"3 commands, 2 slots", {1, 2, 4}, {1, 4}, false, {{{10, 50, 344, 76}}, {{10, 126, 344, 88}}}},
      {"5 commands, compact", {1, 2, 4, 6, 8}, {4}, true, {{{10, 50, 344, 104}}, {{10, 154, 344, 24}}}},
      {"no commands", {}, {4, 5, -1}, false, {{{10, 50, 344, 130}}}},
      {"no slots", {1, 2}, {}, false, {{{10, 50, 344, 76}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    member(c.commands, c.slots);
    hooks().clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    // Starts at 0 so that the -1 must come from the call. Row 0 exists, but without contents the
    // function returns before it reaches any row.
    int32_t result = 0;
    const Frame got = drawn([&] { result = draw(10, 50, 0, true, false, c.compact); });
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    EXPECT_EQ(result, -1);
    for (const MenuHookSeen& s : hooks()) EXPECT_NE(s.site, kCommandSite) << "no rows";
    expect_same(got, drawn([&] {
                  for (const auto& r : c.windows)
                    call(GameClass_DrawWindow_graphics, {game(), w(r[0]), w(r[1]), w(r[2]), w(r[3])});
                }));
  }
  // This member has both kinds of rows, so an empty drawing is due to the two flags and not to
  // zero counts.
  member({1}, {4});
  EXPECT_TRUE(drawn([&] { draw(10, 50, 0, false, false, false); }).draws.empty()) << "neither frames nor contents";
}

// Both forms drawn whole: one command and one slot at (30, 60).
TEST_F(AbilityWindowTest, WholeDrawingOfBothForms) {
  // Ability 2 claims three slots but still gets a single row, because the command window does not
  // look at slot sizes.
  member({2}, {4});
  const uint64_t font = g().font;
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact);
    const int32_t h = compact ? 20 : 72, hs = compact ? 20 : 42;
    const int32_t big = h + 4, small = hs + 4;
    // The compact form leaves the font at 12, so the size is set to 16 before both drawings to
    // give them the same start.
    call(KelFont_SetSize, {font, 16, 0});
    const Frame got = drawn([&] { draw(30, 60, -1, true, true, compact); });
    call(KelFont_SetSize, {font, 16, 0});
    const Frame want = drawn([&] {
      const auto border = [&](int32_t top, int32_t height) {
        call_stack(GameClass_DrawBorderWindow, {game(), self(), 146, w(top), 226, w(height), 255, 0},
                   {compact ? 1u : 0u, 0});
      };
      call(GameClass_DrawWindow_graphics, {game(), 30, 60, 344, w(big)});
      call(GameClass_SetColor_int, {game(), 0xFFFFFFFFu});
      call(KelFont_SetSize, {font, 12, 0});
      // The label is at x 30 + 61 = 91 and, in the full form, at y 60 + 76 / 2 - 7 = 91.
      call(GameClass_DrawString, {game(), self(), text("m466"), 91, w(60 + big / 2 - 7), 10});
      if (!compact) call(KelFont_SetSize, {font, 16, 0});
      border(62, h);
      // The row is drawn by the real function, so this test checks only the arguments it is given:
      // x 30 + 128 = 158 and, in the full form, y 62 + 36 = 98. AbilityRowText checks what it
      // draws.
      on_menu(MenuClass_DrawAbilityData, {self(), ability(2), 158, w(62 + h / 2), 0xFFCC00FFu, 17});
      call(GameClass_DrawWindow_graphics, {game(), 30, w(60 + big), 344, w(small)});
      call(GameClass_SetColor_int, {game(), 0xFFFFFFFFu});
      call(KelFont_SetSize, {font, 12, 0});
      call(GameClass_DrawString, {game(), self(), text("m24"), 91, w(60 + big + small / 2 - 7), 10});
      if (!compact) call(KelFont_SetSize, {font, 16, 0});
      border(62 + big, hs);
      on_menu(MenuClass_DrawAbilityData, {self(), ability(4), 158, w(62 + big + hs / 2), 0xFFFFFFFFu, 17});
    });
    expect_same(got, want);
  }
}

TEST_F(AbilityWindowTest, RowHookMovesTheWindow) {
  member({1, 2}, {});
  hook_action() = [](GuestContext* c, uint64_t site) {
    // Register 2 holds the row's x, as in rows().
    if (site == kCommandSite) guest_set_word(c, 2, static_cast<uint32_t>(-2000));
  };
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  draw(10, 50, -1, false, true, false);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  hook_action() = nullptr;
  std::vector<int32_t> border_x;
  for (const MenuHookSeen& s : hooks())
    if (s.site == kBorderSite) border_x.push_back(static_cast<int32_t>(s.x[2]));
  // One border for each of the two commands; 126 here would mean that the hook's change was lost.
  EXPECT_EQ(border_x, (std::vector<int32_t>{-2000, -2000}));
}

TEST_F(AbilityWindowTest, AbilityRowText) {
  struct Case {
    const char* name;
    int record;  // -1 none
    bool mark, size_icon;
  };
  const std::vector<Case> cases = {
      {"no record: the empty slot's message", -1, false, false},
      {"mark and a size icon of 3 slots", 2, true, true},
      {"size icon of 1 slot, no mark", 1, false, true},
      {"no size icon", 3, false, false},
      {"mark, size icon of 1", 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The windows pass 17 only; a second value shows that the alignment reaches both icons and
    // text.
    for (uint32_t align : {17u, 9u}) {
      const uint64_t record = c.record < 0 ? 0 : ability(c.record);
      const Frame got = drawn([&] {
        on_menu(MenuClass_DrawAbilityData, {self(), record, 40, 90, 0x11223344u, align});
      });
      const Frame want = drawn([&] {
        call(GameClass_SetColor_int, {game(), 0x11223344u});
        // The mark is at x itself, the size icon at x + 6 = 46 and the text at x + 24 = 64,
        // whether or not the icons are drawn.
        if (c.mark) call(GameClass_DrawIcon, {game(), self(), 134, align, 0, 255, 0xFFFFFF00u}, {40.0f, 90.0f});
        if (c.size_icon) {
          const uint32_t n = abilities_[c.record].slot_size;
          call(GameClass_DrawIcon, {game(), self(), 149 + n, align, 0, 255, 0xFFFFFF00u}, {46.0f, 90.0f});
        }
        const uint64_t name = c.record < 0 ? text("m9") : text(names_[c.record]);
        call(GameClass_DrawString_graphics, {game(), name, 64, 90, align});
      });
      expect_same(got, want);
      // Two empty frames would also compare equal, so something must have been drawn.
      EXPECT_FALSE(got.vertices.empty());
    }
  }
}

}  // namespace
