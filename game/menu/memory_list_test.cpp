// The memory screen (the item screen's state 6): the pictures it loads and
// releases, the presses on its buttons with their refusals, a held button,
// the confirmation dialog and the commit, and the values it draws, on the
// builder's memory item, the real widget sets, dialog, bag and members.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/top/dialog.guest.h"
#include "game/menu/item_draw.guest.h"
#include "game/menu/item_screen_fixture.h"
#include "game/menu/memory_list.guest.h"

namespace {

constexpr int32_t kOk = 368;

class MemoryListTest : public ItemScreenFixture {
 protected:
  void SetUp() override {
    ItemScreenFixture::SetUp();
    party({0, 1, 2});
  }
  void TearDown() override {
    call(GameClass_CloseDialog, {game()});
    gc()->texture_manager.textures = 0;
    gc()->texture_manager.texture_count = 0;
    ItemScreenFixture::TearDown();
  }
  // The memory screen opened on `items` memory items, the values as given.
  void open(int32_t items, const std::array<int32_t, 5>& values) {
    for (int k = 0; k < 5; ++k) gc()->memory[k] = values[k];
    bag({kMemory}, items);
    enter_items();
    ASSERT_EQ(item_step(kConfirm), 1);
    ASSERT_EQ(menu().sub_state, 6);
  }
  // A press on button b (value b / 2, increase when odd) as the touch
  // results of one step give it.
  int32_t press(int32_t b) {
    menu().hold_id = 20000 + b;
    const int32_t s = item_step();
    menu().hold_id = 0;
    return s;
  }
  // Textures in picture slots 19-22, as loaded pictures leave them.
  void picture_textures() {
    textures_.assign(24, KelTexture{});
    for (int n = 19; n <= 22; ++n) textures_[n] = texture(4, 4, 4, 4);
    gc()->texture_manager.textures = guest_addr(textures_.data());
    gc()->texture_manager.texture_count = 24;
  }
  // The four pictures loaded (their keys) or released (keys -1, textures
  // disposed).
  void expect_pictures(bool loaded) {
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(menu().member_model_key[8 + p] != -1, loaded) << p;
      if (!loaded) {
        EXPECT_EQ(textures_[19 + p].texture_name, 0u) << p;
      }
    }
  }
  std::vector<KelTexture> textures_;
};

// The start: the block cleared, member records 0, 3, 1, 2 in controls 8-11
// and picture slots 19-22.
TEST_F(MemoryListTest, TheStartLoadsFourPictures) {
  menu().memory_delta[2] = 9;
  menu().memory_items_used = 4;
  menu().memory_phase = 1;
  for (int p = 0; p < 4; ++p) menu().member_model_key[8 + p] = -1;
  const int32_t records[4] = {0, 3, 1, 2};
  for (int r = 0; r < 4; ++r) member(r).summary_index = static_cast<uint16_t>(40 + r);
  on_menu(MenuClass_CreateMemoryList);
  EXPECT_EQ(menu().memory_picture_count, 4);
  EXPECT_EQ(menu().memory_delta[2], 0);
  EXPECT_EQ(menu().memory_items_used, 0);
  EXPECT_EQ(menu().memory_phase, 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(menu().member_model_key[8 + p] & 0xffff, 40 + records[p]) << p;
  expect_pictures(true);
}

// Presses: one step of an item a press; a decrease below no change, more
// items than the bag holds and an increase once the total reached 255 are
// refused.
TEST_F(MemoryListTest, Presses) {
  open(3, {252, 10, 100, 254, 50});
  EXPECT_EQ(press(1), 1) << "252 + 5";
  EXPECT_EQ(menu().memory_delta[0], 5);
  EXPECT_EQ(menu().memory_items_used, 1);
  EXPECT_EQ(press(1), 3) << "the total reached 255";
  EXPECT_EQ(menu().memory_delta[0], 5);
  EXPECT_EQ(press(2), 3) << "no change to decrease";
  EXPECT_EQ(press(3), 1);
  EXPECT_EQ(press(5), 1);
  EXPECT_EQ(menu().memory_items_used, 3);
  EXPECT_EQ(press(7), 3) << "a fourth item";
  EXPECT_EQ(press(2), 1) << "one back";
  EXPECT_EQ(menu().memory_delta[1], 0);
  EXPECT_EQ(menu().memory_items_used, 2);
  EXPECT_EQ(press(7), 1);
  EXPECT_EQ(menu().memory_delta[3], 5);
  EXPECT_EQ(count(kMemory), 3) << "nothing leaves the bag before the commit";
  EXPECT_EQ(gc()->memory[0], 252);

  // What the rows show: +3 and 255 for value 0, the items left, the labels
  // of the buttons each value has.
  latin_face();
  const auto seen = layouts_drawn([&] { on_menu(MenuClass_DrawItem, {self()}); });
  const auto changes = of(seen, 367), after = of(seen, 373), left = of(seen, 151);
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(changes[0].message, "3");
  EXPECT_EQ(changes[3].message, "1");
  EXPECT_EQ(changes[1].message, "0");
  ASSERT_EQ(after.size(), 3u) << "values 0, 2 and 3 changed";
  EXPECT_EQ(after[0].message, "255");
  EXPECT_EQ(after[0].colour, 0x00ff00ffu);
  EXPECT_EQ(after[1].message, "105");
  EXPECT_EQ(after[2].message, "255");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].value, 0);
  const auto names = of(seen, 365);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0].colour, 0x808080ffu) << "value 0 at 255: grey";
  EXPECT_EQ(names[1].colour, 0xffffffffu);
}

// A held button: once on the touch-down, then every step from the 11th.
TEST_F(MemoryListTest, AHeldButton) {
  open(20, {10, 10, 10, 10, 10});
  const float x = 544 + 10, y = 89 + 50 * 2 + 10;  // value 2's increase button
  menu_touch(kTouchDown, x, y);
  EXPECT_EQ(menu().memory_delta[2], 5);
  std::vector<int32_t> deltas;
  for (int n = 2; n <= 13; ++n) {
    menu_step();
    deltas.push_back(menu().memory_delta[2]);
  }
  EXPECT_EQ(deltas, (std::vector<int32_t>{5, 5, 5, 5, 5, 5, 5, 5, 5, 10, 15, 20}));
  menu_touch(kTouchUp, x, y);
}

// Leaving: back drops the changes and keeps the items; "no" in the dialog
// keeps the changes; yes commits (values at 255 untouched, the sum capped,
// every member recomputed) and leaves; the pictures go either way.
TEST_F(MemoryListTest, LeavingAndTheCommit) {
  open(3, {250, 255, 20, 30, 40});
  press(1);
  picture_textures();
  EXPECT_EQ(item_step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(count(kMemory), 3);
  EXPECT_EQ(gc()->memory[0], 250);
  expect_pictures(false);

  open(3, {250, 255, 20, 30, 40});
  EXPECT_EQ(item_step(kConfirm), 3) << "nothing pending";
  EXPECT_EQ(gc()->dialog_open, 0);
  press(1);
  press(5);
  menu().memory_delta[1] = 7;  // a value already at 255 keeps it
  EXPECT_EQ(item_step(0, 0, kOk), 1);
  EXPECT_EQ(menu().memory_phase, 1);
  EXPECT_NE(gc()->dialog_open, 0);
  EXPECT_EQ(gc()->dialog_remain, 1);
  call(GameClass_CloseDialog, {game()});
  gc()->dialog_result = 101;
  item_step();
  EXPECT_EQ(menu().memory_phase, 0) << "no: back to editing";
  EXPECT_EQ(menu().memory_delta[0], 5);
  EXPECT_EQ(menu().sub_state, 6);
  EXPECT_EQ(gc()->dialog_remain, 0);

  gc()->member_count = 4;
  for (int id = 0; id < 5; ++id) member(id).max_hp = 1;
  picture_textures();
  item_step(kConfirm);
  call(GameClass_CloseDialog, {game()});
  gc()->dialog_result = 100;
  item_step();
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(count(kMemory), 1);
  EXPECT_EQ(gc()->memory[0], 255);
  EXPECT_EQ(gc()->memory[1], 255);
  EXPECT_EQ(gc()->memory[2], 25);
  for (int id = 0; id < 4; ++id) EXPECT_NE(member(id).max_hp, 1) << "member " << id << " recomputed";
  EXPECT_EQ(member(4).max_hp, 1) << "past the member count";
  expect_pictures(false);
}

}  // namespace
