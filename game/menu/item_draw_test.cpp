// The item screen's drawing at the frame lists: the rows drawn usable or
// dimmed by the item rules, the tab cursor, the list's cells at their hook
// site against the AArch64 reference of their geometry, the help line of
// each state and the detail window; on the builder's items, the real
// layout, texts and drawing kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/story_data.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/menu/item_draw.guest.h"
#include "game/menu/item_list.guest.h"
#include "game/menu/item_screen_fixture.h"
#include "game/menu/memory_list.guest.h"
#include "game/menu/shop_draw.guest.h"
#include "support/aarch64_reference.h"

#ifndef TRX_ITEM_CELLS_REF
#define TRX_ITEM_CELLS_REF nullptr
#endif

namespace {

constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu;

class ItemDrawTest : public ItemScreenFixture {
 protected:
  void SetUp() override {
    ItemScreenFixture::SetUp();
    latin_face();
  }
  void TearDown() override {
    if (map_index_ != 0) {
      call(GameClass_ReleaseMapDataInfo, {game()});
      call(FREE_, {map_index_});
    }
    ItemScreenFixture::TearDown();
  }
  // The map data index holding map 5 (the teleport's destination).
  void teleport_index() {
    const std::vector<uint8_t> bytes = gamedata::map_index(1, 2, 2, {{{5, 100}}});
    map_index_ = call(MALLOC_, {bytes.size()});
    std::memcpy(guest_ptr<uint8_t>(map_index_), bytes.data(), bytes.size());
    call(GameClass_InitMapDataInfo, {game(), map_index_, 0});
    gc()->teleport[0] = 5;
  }
  void draw_item() { on_menu(MenuClass_DrawItem, {self()}); }
  uint64_t map_index_ = 0;
};

// One row: its kind's icon (the next icon when dimmed), the name white or
// grey, the count right-aligned; the rules in order: the save point, the
// field use with its use types, equipment, the lock on flag 2.
TEST_F(ItemDrawTest, UsableOrDimmedRows) {
  teleport_index();
  const struct {
    const char* what;
    uint16_t flags;
    uint8_t use_type, kind;
    uint8_t lock;
    bool save_entry, save_allowed, field_mode, teleport;
    bool usable;
  } cases[] = {
      {"save point, entry and saving", 8, 0, 0, 0, true, true, false, false, true},
      {"save point without the entry", 8, 0, 0, 0, false, true, false, false, false},
      {"save point without saving, even with field use", 9, 5, 0, 0, true, false, true, false, false},
      {"field use, type 0", 1, 0, 0, 0, false, false, true, false, false},
      {"field use, type 5", 1, 5, 0, 0, false, false, false, false, true},
      {"field use, type 5, flag 2 locked", 3, 5, 0, 1, false, false, false, false, false},
      {"field use, type 5, flag 2 unlocked", 3, 5, 0, 0, false, false, false, false, true},
      {"field use, type 5, locked without flag 2", 1, 5, 0, 1, false, false, false, false, true},
      {"type 13 in the field", 1, 13, 0, 0, false, false, true, false, true},
      {"type 13 outside the field", 1, 13, 0, 0, false, false, false, false, false},
      {"type 13 in the field, locked", 3, 13, 0, 1, false, false, true, false, false},
      {"type 14 in the field with teleport", 1, 14, 0, 0, false, false, true, true, true},
      {"type 14 without teleport", 1, 14, 0, 0, false, false, true, false, false},
      {"type 14 outside the field", 1, 14, 0, 0, false, false, false, true, false},
      {"no use flags, kind 0", 0, 0, 0, 0, false, false, true, false, false},
      {"kind 15", 0, 0, 15, 0, false, false, true, false, false},
      {"kind 24", 0, 0, 24, 0, false, false, true, false, false},
      {"equipment, kind 3", 0, 0, 3, 0, false, false, false, false, true},
      {"equipment, kind 23, locked with flag 2", 2, 0, 23, 1, false, false, false, false, false},
  };
  ITEM_DATA& item = gc()->items[kPlain];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    item.use_flags = c.flags;
    item.param1 = c.use_type;
    item.kind = c.kind;
    gc()->field.item_block = c.lock;
    menu().menu_enable = c.save_entry ? 0x400u : 0u;
    save_check(c.save_allowed);
    gc()->scene = c.field_mode ? 3 : -1;
    gc()->field.teleport_allowed = c.teleport ? 1 : 0;
    const int32_t icon = kind_icons_[c.kind] + (c.usable ? 0 : 1);
    const Frame got = synced([&] { on_menu(MenuClass_DrawMenuItem, {guest_addr(&item), 7, 40, 100, 17}); });
    const Frame want = synced([&] {
      call(GameClass_DrawIcon, {game(), self(), w(icon), 17, 0, 255, 0xffffff00u}, {69.0f, 100.0f});
      call(GameClass_SetColor_int, {game(), c.usable ? kWhite : kGrey});
      draw_text("Stone", 93, 100, 17);
      call(GameClass_DrawValueString, {game(), 7, 320, 100, 21});
    });
    expect_same(got, want);
  }
  gc()->scene = -1;
  item.kind = 25;
  item.use_flags = 1;
  item.param1 = 5;
  EXPECT_TRUE(identical(synced([&] {
                          on_menu(MenuClass_DrawMenuItem, {guest_addr(&item), 7, 40, 100, 17});
                        }),
                        synced([&] {
                          call(GameClass_SetColor_int, {game(), kWhite});
                          draw_text("Stone", 93, 100, 17);
                          call(GameClass_DrawValueString, {game(), 7, 320, 100, 21});
                        })))
      << "a kind past the icon table: no icon";
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawMenuItem, {0, 7, 40, 100, 17}); }).draws.empty()) << "no item";
}

// The tab row's sites: the two tab layouts (x1 the entry, x2 its dx), the
// two windows (x2 their x); a hook that moves a window moves what is drawn.
TEST_F(ItemDrawTest, TheTabRowSites) {
  bag({kPotion});
  enter_items();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  hooks().clear();
  const Frame plain = drawn([&] { draw_item(); });
  std::vector<std::vector<uint64_t>> seen;
  for (const MenuHookSeen& h : hooks())
    if (h.site == 0x40c1b4 || h.site == 0x40c1cc || h.site == 0x40c268 || h.site == 0x40c2f8)
      seen.push_back({h.site, h.x[1] == self() ? 0 : h.x[1], h.x[2]});
  EXPECT_EQ(seen, (std::vector<std::vector<uint64_t>>{
                      {0x40c1b4, 147, 0}, {0x40c1cc, 149, 0}, {0x40c268, 0, 20}, {0x40c2f8, 0, 240}}));
  for (const uint64_t site : {0x40c268ull, 0x40c51cull, 0x40c390ull}) {
    hook_action() = [site](GuestContext* c, uint64_t at) {
      if (at == site) c->x[2] = static_cast<uint32_t>(-2000);
    };
    EXPECT_FALSE(identical(drawn([&] { draw_item(); }), plain)) << std::hex << site;
    hook_action() = nullptr;
  }
}

// An item's name: its kind icon, never dimmed, and the name in white 24
// units on; nothing without an item.
TEST_F(ItemDrawTest, ItemName) {
  ITEM_DATA& item = gc()->items[kPlain];
  item.kind = 15;  // a kind whose row is dimmed
  expect_same(synced([&] {
                on_menu(MenuClass_DrawItemName, {guest_addr(&item), 40, 100});
              }),
              synced([&] {
                call(GameClass_DrawIcon, {game(), self(), w(kind_icons_[15]), 9, 0, 255, 0xffffff00u}, {40.0f, 100.0f});
                call(GameClass_SetColor_int, {game(), kWhite});
                draw_text("Stone", 64, 100, 9);
              }));
  EXPECT_TRUE(drawn([&] { on_menu(MenuClass_DrawItemName, {0, 40, 100}); }).draws.empty());
}

// The tab cursor at its site: over the chosen tab, solid and swaying in
// the sort states, blinking (64 and 192) in the other list states.
TEST_F(ItemDrawTest, TheTabCursor) {
  bag({kPotion});
  enter_items();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const struct {
    int32_t state, tab, mode_count;
    uint64_t alpha, sway;
  } cases[] = {{0, 0, 0, 64, 0},  {0, 2, 1, 192, 0},  {1, 0, 2, 64, 0},  {3, 0, 3, 192, 0},
               {2, 1, 0, 255, 1}, {12, 2, 1, 255, 1}, {13, 1, 1, 192, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    menu().sub_state = c.state;
    menu().item_tab = c.tab;
    menu().mode_count = c.mode_count;
    hooks().clear();
    drawn([&] { draw_item(); });
    int n = 0;
    for (const MenuHookSeen& h : hooks()) {
      if (h.site != 0x40c390) continue;
      ++n;
      EXPECT_EQ(h.x[1], 20u + 110u * static_cast<uint32_t>(c.tab));
      EXPECT_EQ(h.x[2], 30u + 20u - 16u);
      EXPECT_EQ(h.x[4], c.alpha);
      EXPECT_EQ(h.x[5], c.sway);
    }
    EXPECT_EQ(n, 1);
  }
  for (const int32_t state : {5, 6, 10, 7}) {
    menu().sub_state = state;
    hooks().clear();
    drawn([&] { draw_item(); });
    for (const MenuHookSeen& h : hooks()) EXPECT_NE(h.site, 0x40c390u) << "no tabs in state " << state;
    if (state == 6) on_menu(MenuClass_ClearMemoryEdit);
  }
}

// The list's cells at their site (x2, x3 the window's place, x5 its
// height) for rows added, window heights, scroll offsets and row heights,
// and the blinking alpha, against their AArch64 reference; the cells drawn
// clipped to the list area.
TEST_F(ItemDrawTest, CellsMatchTheReference) {
  Aarch64Reference ref(TRX_ITEM_CELLS_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  bag({kPotion, kSword, 0, kKept});
  enter_items();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  for (const int16_t rh : {244, 4, 3, -20, 30000}) {
    std::vector<gamedata::LayoutEntry> entries = item_layout();
    entries[142] = layout_entry(142, {20, 84, 600, rh});
    use_layout(entries);
    for (const int32_t add : {0, 1, 3, -6, -7}) {
      library_ints(add, 4);
      for (const int32_t pos : {0, 37, 400, -5, INT_MAX, INT_MIN}) {
        for (const int32_t row_height : {40, 0, 7, -3}) {
          menu().scroll_pos = pos;
          menu().scroll_row_height = row_height;
          menu().sub_state = 0;
          hooks().clear();
          drawn([&] { draw_item(); });
          std::vector<uint32_t> got;
          for (const MenuHookSeen& s : hooks())
            if (s.site == 0x40c51c)
              for (const int r : {2, 3, 5}) got.push_back(static_cast<uint32_t>(s.x[r]));
          ref.add_ints(Aarch64Reference::line("cells", {20, 84, u(rh), u(add), u(pos), u(row_height)}),
                       [got] { return got; });
        }
      }
    }
  }
  for (const int32_t count : {0, 1, 2, 3, INT_MAX, INT_MIN, -1}) {
    menu().mode_count = count;
    menu().sub_state = 0;
    hooks().clear();
    drawn([&] { draw_item(); });
    uint32_t alpha = 0;
    for (const MenuHookSeen& s : hooks())
      if (s.site == 0x40c390) alpha = static_cast<uint32_t>(s.x[4]);
    ref.add_ints(Aarch64Reference::line("blink", {u(count)}), [alpha] { return std::vector<uint32_t>{alpha}; });
  }
  ref.check();

  library_ints(0, 4);
  use_layout(item_layout());
  menu().scroll_pos = 0;
  menu().scroll_row_height = kCellHeight;
  const Frame f = drawn([&] { draw_item(); });
  bool clipped = false;
  for (const DrawRecord& d : f.draws)
    if (d.clip_x == 0 && d.clip_y == menu().scroll_top && d.clip_w == 640 && d.clip_h == menu().scroll_height)
      clipped = true;
  EXPECT_TRUE(clipped) << "the cells clipped to the list area";
}

// The help line: the sort order's name in the sort states, the item's
// description in the list states and the target states (there with its
// name and count), nothing for an empty slot or an id past the item table.
TEST_F(ItemDrawTest, TheHelpLine) {
  bag({kPotion, 0, 700}, 4);
  enter_items();
  const struct {
    const char* what;
    int32_t state, cursor;
    std::vector<std::string> help;  // entry 152's text at each drawing
    bool named;                     // entries 150 and 151 with the name and count
  } cases[] = {
      {"the list", 0, 0, {"Potion help"}, false},
      {"a drag", 1, 0, {"Potion help"}, false},
      {"the detail window", 4, 0, {"Potion help"}, false},
      {"the target panel", 5, 0, {"Potion help"}, true},
      {"the pause", 10, 0, {"Potion help"}, true},
      {"the use dialog", 13, 0, {"Potion help"}, false},
      {"the sort shown", 2, 0, {"m62"}, false},
      {"after a sort", 12, 1, {"m62"}, false},
      {"an empty slot", 0, 1, {}, false},
      {"slot id 700", 0, 2, {}, false},
      {"slot id 700 in the target panel", 5, 2, {}, false},
  };
  menu().item_sort_shown = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    menu().sub_state = c.state;
    menu().item_cursor = c.cursor;
    const auto seen = layouts_drawn([&] { draw_item(); });
    std::vector<std::string> help;
    for (const LayoutSeen& s : of(seen, 152)) help.push_back(s.message);
    EXPECT_EQ(help, c.help);
    const auto name = of(seen, 150), count = of(seen, 151);
    EXPECT_EQ(name.size(), c.named ? 1u : 0u);
    EXPECT_EQ(count.size(), c.named ? 1u : 0u);
    if (c.named && name.size() == 1 && count.size() == 1) {
      EXPECT_EQ(name[0].message, "Potion");
      EXPECT_EQ(count[0].value, 4);
    }
  }
  menu().sub_state = 2;
  for (const int32_t shown : {0, 1, 2}) {
    menu().item_sort_shown = shown;
    const auto help = of(layouts_drawn([&] { draw_item(); }), 152);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].message, "m" + std::to_string(61 + shown)) << "the name of sort order " << shown;
  }
}

// State 4 with an item: the detail window after its site and no end site;
// any other state ends at the end site.
TEST_F(ItemDrawTest, TheDetailWindow) {
  bag({kSword, kPotion});
  enter_items();
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  menu().sub_state = 4;
  hooks().clear();
  const Frame f = synced([&] { draw_item(); });
  std::vector<uint64_t> seen = sites();
  EXPECT_EQ(seen.front(), 0x40c080u);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x40ce34u), 0);
  uint64_t detail_item = 0;
  for (const MenuHookSeen& h : hooks())
    if (h.site == 0x40ce10) detail_item = h.x[1];
  EXPECT_EQ(detail_item, guest_addr(&gc()->items[kSword]));
  EXPECT_TRUE(contains(f, synced([&] { on_menu(MenuClass_DrawItemDetail, {guest_addr(&gc()->items[kSword])}); })));
  for (const int32_t state : {0, 5, 12}) {
    menu().sub_state = state;
    hooks().clear();
    drawn([&] { draw_item(); });
    seen = sites();
    EXPECT_EQ(seen.back(), 0x40ce34u) << state;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x40ce10u), 0) << state;
  }
  menu().sub_state = 4;
  menu().item_cursor = 3;  // empty
  hooks().clear();
  drawn([&] { draw_item(); });
  EXPECT_EQ(sites().back(), 0x40ce34u) << "no item: no detail";
}

}  // namespace
