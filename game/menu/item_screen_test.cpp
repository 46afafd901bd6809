// The item screen's members that the magic screen shares: the party's
// pictures and the target panel's marks and drawing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/menu/item_screen.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "game/menu/menu_lists.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

class ItemScreenTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    party({0, -1, 2, 3});
    open_active(kMenuMain);
  }
  void read_all(const std::array<int32_t, 8>& ids, int32_t n, bool style) {
    ids_ = ids;
    for (int s = 0; s < 8; ++s) {
      menu().member_model_key[s] = -1;
      menu().member_anm_index[s] = 9;
    }
    on_menu(MenuClass_ReadMenuImage_All, {guest_addr(ids_.data()), w(n), style ? 1u : 0u});
  }
  int32_t key_job(int s) { return menu().member_model_key[s] == -1 ? -1 : menu().member_model_key[s] & 0xffff; }
  uint64_t row(uint64_t list, int k) {
    return guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(list)->items + 8ull * k);
  }
  uint8_t selected(uint64_t r) { return guest_ptr<JobsMenuMemberInfoItem>(r)->show_hand; }
  uint8_t all_marked(uint64_t r) { return guest_ptr<JobsMenuMemberInfoItem>(r)->show_blink_hand; }
  void draw_use_select(bool all) { on_menu(MenuClass_DrawUseSelectChar, {self(), 1, 2, 3, all ? 1u : 0u}); }

  std::array<int32_t, 8> ids_{};
};

// Entries of -1 are skipped; the others load the picture of the party's
// own slot (its member record, not the entry's id) in the style asked for,
// with the slot as its picture index; a slot that holds no member loads
// nothing.
TEST_F(ItemScreenTest, ReadMenuImageAllLoadsThePartysPictures) {
  const std::array<int32_t, 8> party_list = {0, -1, 2, 3, -1, -1, -1, -1};
  const struct {
    const char* what;
    std::array<int32_t, 8> ids;
    int32_t n;
    bool style;
    std::array<int32_t, 4> keys;  // slots 0-3, -1 nothing loaded
  } cases[] = {
      {"the party's list, style 0", party_list, 8, false, {30, -1, 32, 33}},
      {"the party's list, style 1", party_list, 8, true, {7, -1, 7, 7}},
      {"the first two entries", party_list, 2, false, {30, -1, -1, -1}},
      {"none", party_list, 0, false, {-1, -1, -1, -1}},
      {"other ids: the party's records", {5, 6, -1, 9, -1, -1, -1, -1}, 8, false, {30, -1, -1, 33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    read_all(c.ids, c.n, c.style);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(key_job(s), c.keys[s]) << s;
      EXPECT_EQ(menu().member_anm_index[s], c.keys[s] == -1 ? 9 : s) << s;
    }
  }
  gc()->party_ids[0][1] = 30;
  read_all({0, 30, -1, -1, -1, -1, -1, -1}, 8, false);
  EXPECT_EQ(key_job(1), -1) << "an id beyond the member records";
}

// The marks: without `all` the selected row alone, with it every
// touchable row; rows of empty slots are cleared. Then the container's own
// drawing.
TEST_F(ItemScreenTest, DrawUseSelectCharMarksAndDraws) {
  std::vector<gamedata::LayoutEntry> entries(480);
  for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
  entries[144] = layout_entry(144, {0, 0, 640, 420});  // room for the 8 rows
  use_layout(entries);
  party({-1, 1, 2});
  on_menu(MenuClass_InitMenuItemCtrl, {1});
  const uint64_t list = call(MenuWidget_GetItem, {menu().target_list, 0});
  ASSERT_NE(list, 0u);
  for (int k = 0; k < 8; ++k) {
    guest_ptr<JobsMenuMemberInfoItem>(row(list, k))->show_hand = 1;
    guest_ptr<JobsMenuMemberInfoItem>(row(list, k))->show_blink_hand = 1;
  }
  draw_use_select(false);  // the first drawing's set-up out of the way
  const struct {
    const char* what;
    int selected_row;  // -1 none
    bool all;
    std::array<uint8_t, 3> selected, all_marked;  // rows 0-2
  } cases[] = {
      {"row 2 selected", 2, false, {0, 0, 1}, {0, 0, 0}},
      {"row 1 selected", 1, false, {0, 1, 0}, {0, 0, 0}},
      {"no row selected", -1, false, {0, 0, 0}, {0, 0, 0}},
      {"the whole party", 2, true, {0, 0, 0}, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    guest_write<uint64_t>(list + 224, c.selected_row < 0 ? 0 : row(list, c.selected_row));
    const Frame got = drawn([&] { draw_use_select(c.all); });
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(selected(row(list, k)), c.selected[k]) << k;
      EXPECT_EQ(all_marked(row(list, k)), c.all_marked[k]) << k;
    }
    for (int k = 3; k < 8; ++k) EXPECT_EQ(selected(row(list, k)) | all_marked(row(list, k)), 0) << k;
    EXPECT_FALSE(got.draws.empty());
    expect_same(got, drawn([&] { call(MenuWidget_Draw, {menu().target_list, self()}); }));
  }
  // The marks show: the selected row's hand differs from none.
  guest_write<uint64_t>(list + 224, row(list, 1));
  const Frame one = drawn([&] { draw_use_select(false); });
  guest_write<uint64_t>(list + 224, 0);
  EXPECT_FALSE(identical(one, drawn([&] { draw_use_select(false); })));

  const uint64_t w = menu().target_list;
  menu().target_list = 0;
  EXPECT_TRUE(drawn([&] { draw_use_select(false); }).draws.empty()) << "no container: nothing";
  menu().target_list = w;
}

}  // namespace
