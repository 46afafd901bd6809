// The menu's containers of list controls as InitMenuItemCtrl builds them:
// the party lists, the member target panel and the configuration page, the
// selection reset, the drawing that follows the party, the picture loader's
// refusals, and the hook sites that may build the container or move its
// labels and buttons.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/menu_fixture.h"

namespace {

using L = MenuLayoutRect;
L lay(int n) { return menu_distinct_rect(n); }

constexpr uint32_t kWhite = 0xffffffffu, kGrey = 0x808080ffu;

class MenuListsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    use_distinct_layout();
    for (int k = 0; k < 24; ++k) std::snprintf(gc()->members[k].name, sizeof gc()->members[k].name, "Member%d", k);
    party({0, 1, 2, 3, -1, 5});
    guest_hook_install(GuestHook::kEnhLayout, record_hook);
    open_menu(kMenuNoScreen);
  }

  // The items of a container in order.
  std::vector<uint64_t> items(uint64_t w) {
    std::vector<uint64_t> out;
    for (uint64_t n = guest_ptr<MenuWidget>(w)->items.head; n != 0; n = guest_ptr<MenuItemNode>(n)->next)
      out.push_back(guest_ptr<MenuItemNode>(n)->item);
    return out;
  }
  uint64_t row(uint64_t list, int k) {
    return guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(list)->items + 8ull * k);
  }
  uint64_t build(int n) {
    on_menu(MenuClass_InitMenuItemCtrl, {w(n)});
    return guest_read<uint64_t>(menu_addr() + offsetof(MenuClass, party_lists) + 8ull * n);
  }
  static const MenuItem& it(uint64_t p) { return *guest_ptr<MenuItem>(p); }
  static std::string caption(uint64_t p) {
    return it(p).text != 0 ? std::string(guest_ptr<const char>(it(p).text)) : std::string("(none)");
  }
  static L rect(uint64_t p) {
    const MenuItem& m = it(p);
    return {static_cast<int32_t>(m.x), static_cast<int32_t>(m.y), static_cast<int32_t>(m.w), static_cast<int32_t>(m.h)};
  }
};

bool same(const L& a, const L& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Members in slots 0-3 and 5 with 4 active: 6 rows of content; the empty
// slot's row has no member and an empty name.
TEST_F(MenuListsTest, ThePartyLists) {
  const uint64_t w = build(0);
  const std::vector<uint64_t> lists = items(w);
  ASSERT_EQ(lists.size(), 2u);
  const uint64_t info = lists[0], names = lists[1];
  const L r = lay(42), n = lay(48);
  const int a = (r.h - 6) / 4, b = (n.h - 4) / 4;
  EXPECT_EQ(it(info).id, 0);
  EXPECT_EQ(it(names).id, 1);
  EXPECT_TRUE(same(rect(info), {r.x + 3, r.y + 3, r.w - 6, r.h - 6}));
  EXPECT_TRUE(same(rect(names), {n.x + 2, n.y + 2, n.w - 4, n.h - 4}));
  EXPECT_EQ(it(info).content_size.x, static_cast<float>(r.w - 6));
  EXPECT_EQ(it(info).content_size.y, static_cast<float>(6 * a));
  EXPECT_EQ(it(names).content_size.y, static_cast<float>(6 * b));
  EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(info)->linked_item, names);
  EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(names)->linked_item, info);
  EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(info)->deactivate_on_touch, 1);
  EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(info)->item_count, 8);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const bool held = k <= 3 || k == 5;
    const JobsMenuMemberInfoItem* m = guest_ptr<JobsMenuMemberInfoItem>(row(info, k));
    EXPECT_EQ(m->member, held ? guest_addr(&gc()->members[k]) : 0u);
    EXPECT_EQ(m->anm_ctrl, menu().anm_ctrl[menu().member_anm_index[k]]);
    EXPECT_TRUE(same(rect(row(info, k)), {0, k * a, r.w - 6, a}));
    const uint64_t name = row(names, k);
    EXPECT_EQ(caption(name), held ? "Member" + std::to_string(k) : std::string());
    EXPECT_TRUE(same(rect(name), {0, k * b, n.w - 4, b}));
    EXPECT_EQ(guest_ptr<JobsMenuButton>(name)->window_alpha, 255);
    EXPECT_EQ(guest_ptr<JobsMenuButton>(name)->kind, 5);
    EXPECT_EQ(guest_ptr<JobsMenuButton>(name)->click_sound, -1);
  }
}

// An active party count of 0: rows of height 0 (the division guarded).
TEST_F(MenuListsTest, NoActivePartyGivesRowsOfHeightZero) {
  library_ints(0, 0);
  const std::vector<uint64_t> lists = items(build(0));
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(rect(row(lists[0], 3)).h, 0);
  EXPECT_EQ(it(lists[0]).content_size.y, 0.0f);
  const std::vector<uint64_t> panel = items(build(1));
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_EQ(rect(panel[0]).h, 0);
}

// A count past the 8 slots: the content spans the 8 rows.
TEST_F(MenuListsTest, TheContentSpansAtMostEightRows) {
  library_ints(0, 12);
  const std::vector<uint64_t> lists = items(build(0));
  ASSERT_EQ(lists.size(), 2u);
  const int a = (lay(42).h - 6) / 12;
  EXPECT_EQ(it(lists[0]).content_size.y, static_cast<float>(8 * a));
  const std::vector<uint64_t> panel = items(build(1));
  EXPECT_EQ(it(panel[0]).content_size.y, static_cast<float>(8 * ((lay(144).h - 4) / 12)));
}

// The target panel: rows of empty slots are not touchable, the first held
// row is the top row, row 0 the active one; the whole-party button from
// layout 402 with the stored caption when the item acts on all.
TEST_F(MenuListsTest, TheMemberTargetPanel) {
  party({-1, -1, 2, 3});
  for (bool all : {false, true}) {
    SCOPED_TRACE(all);
    menu().use_on_all = all ? 1 : 0;
    hooks().clear();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    const std::vector<uint64_t> panel = items(build(1));
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
    ASSERT_EQ(panel.size(), all ? 2u : 1u);
    const uint64_t list = panel[0];
    const L r = lay(144);
    const int a = (r.h - 4) / 4;
    EXPECT_TRUE(same(rect(list), {r.x + 144, r.y + 2, 494, 4 * a}));
    EXPECT_EQ(it(list).content_size.y, static_cast<float>(4 * a));
    EXPECT_EQ(guest_read<uint64_t>(list + 224), row(list, 2));
    EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(list)->active_item, row(list, 0));
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(k);
      const JobsMenuMemberInfoItem* m = guest_ptr<JobsMenuMemberInfoItem>(row(list, k));
      EXPECT_EQ(it(row(list, k)).touchable, k == 2 || k == 3 ? 1 : 0);
      EXPECT_EQ(it(row(list, k)).active, k == 0 ? 1 : 0);
      EXPECT_EQ(m->panel_kind, 2);
      EXPECT_EQ(m->highlight_on_press, 1);
      EXPECT_TRUE(same(rect(row(list, k)), {0, 50 * k, 494, 50}));
    }
    if (all) {
      const uint64_t b = panel[1];
      EXPECT_EQ(it(b).id, 1);
      EXPECT_TRUE(same(rect(b), lay(402)));
      EXPECT_EQ(caption(b), message(402 % 5));
      // The layout hook sees the button's AddItem by its return address.
      bool seen = false;
      for (const MenuHookSeen& h : hooks())
        if (h.site == 0x413988 && h.x[1] == b) {
          EXPECT_EQ(h.x[30], image().addr(0x3f82bc));
          seen = true;
        }
      EXPECT_TRUE(seen);
    }
  }
}

// Configuration page 0: label rows with value boxes ending at 638, the
// volume bars at the stored volumes, the stored choices white and the
// others grey, the page tabs with page 0 open.
TEST_F(MenuListsTest, ConfigurationPageZero) {
  gc()->config[0] = 70;
  gc()->config[1] = 35;
  gc()->config[2] = 1;
  gc()->minimap_setting = 0;
  menu().config_page = 0;
  const std::vector<uint64_t> page = items(build(2));
  std::vector<int32_t> ids;
  for (uint64_t p : page) ids.push_back(it(p).id);
  EXPECT_EQ(ids, (std::vector<int32_t>{-1, 423, -1, 424, -1, 425, -1, 426, 465, 466, 436, 437, 438, 439, 440, 397, 398,
                                       399}));
  for (size_t k = 0; k < page.size(); ++k) {
    SCOPED_TRACE(ids[k]);
    const uint64_t p = page[k];
    const int32_t id = ids[k];
    if (id == -1) {
      const L label = lay(ids[k + 1]);
      EXPECT_TRUE(same(rect(p), {label.x + 170, label.y, 468 - label.x, label.h}));
      EXPECT_EQ(rect(p).x + rect(p).w, 638);
      EXPECT_EQ(it(p).enabled, 0);
      EXPECT_EQ(it(p).touchable, 0);
    } else if (id >= 423 && id <= 426) {
      EXPECT_TRUE(same(rect(p), lay(id)));
      EXPECT_EQ(caption(p), message(id % 5));
      EXPECT_EQ(guest_read<int32_t>(p + 128), 17);
      EXPECT_EQ(guest_read<float>(p + 132), 24.0f);
      EXPECT_EQ(it(p).font_size, 14);
      EXPECT_EQ(guest_ptr<JobsMenuButton>(p)->show_cursor, id == 423 ? 1 : 0);
      EXPECT_EQ(guest_ptr<JobsMenuButton>(p)->highlight_active, 0);
      EXPECT_EQ(guest_ptr<JobsMenuButton>(p)->kind, 7);
    } else if (id == 465 || id == 466) {
      EXPECT_TRUE(same(rect(p), lay(id)));
      EXPECT_EQ(guest_ptr<JobsMenuHolizontalBar>(p)->value, id == 465 ? 70 : 35);
      EXPECT_EQ(guest_ptr<JobsMenuHolizontalBar>(p)->range, 100);
      EXPECT_EQ(it(p).touch_margin.x, 8.0f);
      EXPECT_EQ(it(p).touch_margin.y, 8.0f);
    } else if (id >= 436 && id <= 440) {
      const bool chosen = id == 437 || id == 439;
      EXPECT_TRUE(same(rect(p), lay(id)));
      EXPECT_EQ(it(p).toggles, 1);
      EXPECT_EQ(it(p).toggled, chosen ? 1 : 0);
      EXPECT_EQ(static_cast<uint32_t>(it(p).text_color), chosen ? kWhite : kGrey);
      EXPECT_EQ(guest_ptr<JobsMenuButton>(p)->kind, 6);
    } else {
      EXPECT_EQ(it(p).toggled, id == 397 ? 1 : 0);
      EXPECT_EQ(static_cast<uint32_t>(it(p).text_color), id == 397 ? kWhite : kGrey);
    }
  }
}

// Pages 1 and 2: the information labels without a page offset; the two
// action rows have no value box and their kind value 2.
TEST_F(MenuListsTest, ConfigurationPagesOneAndTwo) {
  menu().config_page = 1;
  std::vector<int32_t> ids;
  for (uint64_t p : items(build(2))) {
    ids.push_back(it(p).id);
    if (it(p).id >= 457 && it(p).id <= 460) {
      EXPECT_TRUE(same(rect(p), lay(it(p).id)));
      EXPECT_EQ(guest_read<int32_t>(p + 128), it(p).id % 17);
      EXPECT_EQ(it(p).enabled | it(p).touchable, 0);
    }
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{-1,  427, -1,  428, -1,  429, -1,  430, 457, 458, 459, 460, 441, 442, 443, 444,
                                       445, 446, 447, 448, 449, 450, 451, 452, 453, 454, 455, 456, 397, 398, 399}));
  menu().config_page = 2;
  ids.clear();
  for (uint64_t p : items(build(2))) {
    ids.push_back(it(p).id);
    if (it(p).id == 433 || it(p).id == 434) {
      EXPECT_EQ(it(p).select_mode, 2);
    }
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{-1, 431, -1, 432, 433, 434, 461, 462, 463, 464, 397, 398, 399}));
  // A page outside 0-2: the tabs only, none open.
  menu().config_page = 5;
  ids.clear();
  for (uint64_t p : items(build(2))) {
    ids.push_back(it(p).id);
    EXPECT_EQ(it(p).toggled, 0);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{397, 398, 399}));
}

// The rows take the party's records and pictures at every draw: after a
// swap each member shows with its own picture.
TEST_F(MenuListsTest, RowsFollowASwapAtTheNextDraw) {
  for (int k = 0; k < 8; ++k) menu().member_anm_index[k] = k;
  const std::vector<uint64_t> lists = items(build(0));
  std::swap(gc()->party_ids[0][0], gc()->party_ids[0][4]);
  std::swap(menu().member_anm_index[0], menu().member_anm_index[4]);
  const uint64_t before = guest_ptr<JobsMenuMemberInfoItem>(row(lists[0], 0))->member;
  EXPECT_EQ(before, guest_addr(&gc()->members[0]));
  const Frame f = drawn([&] { on_menu(MenuClass_DrawMenuItemCtrl, {self(), 0}); });
  EXPECT_FALSE(f.draws.empty());
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const JobsMenuMemberInfoItem* m = guest_ptr<JobsMenuMemberInfoItem>(row(lists[0], k));
    const int32_t id = gc()->party_ids[0][k];
    EXPECT_EQ(m->member, id >= 0 ? guest_addr(&gc()->members[id]) : 0u);
    EXPECT_EQ(m->anm_ctrl, menu().anm_ctrl[menu().member_anm_index[k]]);
  }
  EXPECT_EQ(guest_ptr<JobsMenuMemberInfoItem>(row(lists[0], 4))->anm_ctrl, menu().anm_ctrl[0]);
}

// The selection reset: rows inactive and unmarked, the rows past the active
// party lose their mark, the names' offset and both flick reports cleared.
TEST_F(MenuListsTest, TheSelectionReset) {
  const std::vector<uint64_t> lists = items(build(0));
  for (int k = 0; k < 8; ++k) {
    JobsMenuMemberInfoItem* m = guest_ptr<JobsMenuMemberInfoItem>(row(lists[0], k));
    guest_ptr<MenuItem>(row(lists[0], k))->active = 1;
    m->show_hand = m->show_blink_hand = m->no_background = 1;
    guest_ptr<MenuItem>(row(lists[1], k))->active = 1;
    guest_ptr<JobsMenuButton>(row(lists[1], k))->show_cursor = 1;
  }
  guest_ptr<MenuItem>(lists[1])->scroll_offset = {3.0f, -40.0f};
  guest_ptr<JobsMenuItemListControl>(lists[0])->drag_decides = 1;
  guest_ptr<JobsMenuItemListControl>(lists[1])->drag_decides = 1;
  on_menu(MenuClass_InitMenuItemCtrlSelectParam, {0});
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const JobsMenuMemberInfoItem* m = guest_ptr<JobsMenuMemberInfoItem>(row(lists[0], k));
    EXPECT_EQ(it(row(lists[0], k)).active, 0);
    EXPECT_EQ(m->show_hand | m->show_blink_hand, 0);
    EXPECT_EQ(m->no_background, k < 4 ? 1 : 0);
    EXPECT_EQ(it(row(lists[1], k)).active, 0);
    EXPECT_EQ(guest_ptr<JobsMenuButton>(row(lists[1], k))->show_cursor, 0);
  }
  EXPECT_EQ(it(lists[1]).scroll_offset.x, 0.0f);
  EXPECT_EQ(it(lists[1]).scroll_offset.y, 0.0f);
  EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(lists[0])->drag_decides, 0);
  EXPECT_EQ(guest_ptr<JobsMenuItemListControl>(lists[1])->drag_decides, 0);
  // Outside 0-2 and without a container: nothing.
  for (int32_t n : {-1, 3}) on_menu(MenuClass_InitMenuItemCtrlSelectParam, {w(n)});
  on_menu(MenuClass_InitMenuItemCtrl, {3});
  EXPECT_EQ(items(menu().party_lists).size(), 2u);
}

// The picture loader's refusals leave the control's key as it was.
TEST_F(MenuListsTest, LoadMemberModelRefusals) {
  struct Case {
    const char* name;
    int32_t key, k;
    bool party;
    int32_t set;
  };
  const Case cases[] = {
      {"no key", -1, 1, true, 0},      {"an empty slot", 3, 4, true, 0}, {"control 24", 3, 24, false, 0},
      {"control -1", 3, -1, false, 0}, {"set 3", 3, 2, false, 3},        {"set -1", 3, 2, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 24; ++i) menu().member_model_key[i] = 40 + i;
    for (int i = 0; i < 8; ++i) menu().member_anm_index[i] = 7;
    on_menu(MenuClass_LoadMemberModel, {w(c.key), w(c.k), c.party ? 1u : 0u, w(c.set), 1, 0});
    for (int i = 0; i < 24; ++i) EXPECT_EQ(menu().member_model_key[i], 40 + i);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(menu().member_anm_index[i], 7);
  }
}

// ---- Hook sites ---------------------------------------------------------------------------

// A nonzero entry hook builds nothing; a hook that runs the function itself
// (its nested entry answering 0) builds the container once.
TEST_F(MenuListsTest, TheEntryHook) {
  for (uint32_t sw : {kHookSwitchEnhance, kHookSwitchCtrlUi}) {
    SCOPED_TRACE(sw);
    guest_hook_switch_set(sw, true);
    static bool nested;
    nested = false;
    guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) { return site == 0x3f7c84 ? 1 : 0; });
    call(MenuWidget_Finalize, {menu().party_lists});
    const uint64_t w0 = build(0);
    EXPECT_TRUE(items(w0).empty());
    guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t site) {
      if (site != 0x3f7c84 || nested) return 0;
      nested = true;
      const uint64_t x30 = c->x[30];
      MenuClass_InitMenuItemCtrl(c, 0);
      c->x[30] = x30;
      nested = false;
      return 1;
    });
    EXPECT_EQ(items(build(0)).size(), 2u);
    EXPECT_EQ(items(build(0)).size(), 2u);
    guest_hook_switch_set(sw, false);
  }
  guest_hook_install(GuestHook::kEnhLayout, record_hook);
}

// The page's sites in order; a hook moving the label counter skips a label,
// one moving y moves the next label or button.
TEST_F(MenuListsTest, ThePageSitesMoveLabelsAndButtons) {
  menu().config_page = 0;
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  hook_action() = [this](GuestContext* c, uint64_t site) {
    if (site >= 0x3f8000 && site < 0x3f9000) {
      EXPECT_EQ(guest_pointer(c, 26), menu_addr());
    }
    if (site == 0x3f84e0 && guest_int(c, 21) == 424) c->x[21] = 425;
    if ((site == 0x3f8538 || site == 0x3f8584) && guest_int(c, 21) == 426)
      c->x[6] = static_cast<uint32_t>(guest_int(c, 6) - 65);
    if (site == 0x3f876c && guest_int(c, 8) == 0) c->x[8] = 1;
    if (site == 0x3f8824 && (guest_int(c, 21) == 439 || guest_int(c, 21) == 440))
      c->x[6] = static_cast<uint32_t>(guest_int(c, 6) - 65);
  };
  const std::vector<uint64_t> page = items(build(2));
  hook_action() = nullptr;
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  std::vector<uint64_t> order;
  for (const MenuHookSeen& h : hooks())
    if (h.site >= 0x3f8000 && h.site < 0x3f9000) order.push_back(h.site);
  EXPECT_EQ(order, (std::vector<uint64_t>{0x3f8538, 0x3f8584, 0x3f84e0, 0x3f8538, 0x3f8584, 0x3f84e0, 0x3f8538,
                                          0x3f8584, 0x3f84e0, 0x3f876c, 0x3f8824, 0x3f8824}));
  std::vector<int32_t> ids;
  for (uint64_t p : page) ids.push_back(it(p).id);
  EXPECT_EQ(ids, (std::vector<int32_t>{-1, 423, -1, 424, -1, 426, 465, 466, 439, 440, 397, 398, 399}));
  EXPECT_EQ(rect(page[5]).y, lay(426).y - 65);
  EXPECT_EQ(rect(page[4]).y, lay(426).y - 65);
  EXPECT_EQ(rect(page[8]).y, lay(439).y - 65);
  EXPECT_EQ(rect(page[9]).y, lay(440).y - 65);
  // The label hook sees the constructor's arguments: kind, id, caption, x, y, w.
  for (const MenuHookSeen& h : hooks())
    if (h.site == 0x3f8538 && (h.x[2] & 0xffffffff) == 423) {
      EXPECT_EQ(h.x[1] & 0xffffffff, 7u);
      EXPECT_EQ(h.x[5] & 0xffffffff, static_cast<uint32_t>(lay(423).x));
      EXPECT_EQ(h.x[6] & 0xffffffff, static_cast<uint32_t>(lay(423).y));
      EXPECT_EQ(h.x[7] & 0xffffffff, static_cast<uint32_t>(lay(423).w));
    }
}

}  // namespace
