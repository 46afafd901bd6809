// The shop's steps on a shop record set by the SHOP command: moving over
// the wares, buying with its refusals and the quantity selector, buying
// magic, the completion states, the sell grid and its sale prices, the
// list kept after the last piece is sold, the detail window, and the
// members' equip verdicts and animations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/state/job_status.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/menu/shop_fixture.h"

namespace {

constexpr int32_t kSword = 11, kHelm = 12, kTonic = 13, kPebble = 14, kAxe = 15, kBow = 16, kHeavy = 17;
constexpr int32_t kFire = 2, kCure = 3;

class ShopStepTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    item(kSword, 1, 100, 0, 10);
    item(kHelm, 17, 60, 0, 4);
    item(kTonic, 24, 30);
    item(kPebble, 24, 1);
    item(kAxe, 2, 300, 0, 30);
    item(kBow, 3, 200, 0x0001, 20);  // two-handed
    item(kHeavy, 16, 101, 0x0008);   // cannot be sold
    magic(kFire, 1, 2, 150);
    magic(kCure, 2, 1, 80);
  }
  void item_shop() {
    shop(0, {kSword, kHelm, kTonic, kPebble});
    open_shop();
  }
  void put_cursor(int32_t at) {
    menu().cursor_index = at;
    menu().trade_id = gc()->shop_goods[at];
  }
};

// The buy tab's ware list: moves, taps, refusals and the ways out.
TEST_F(ShopStepTest, WareList) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    uint32_t trigger, repeat;
    int32_t release;
    int32_t sound, cursor, state;
    const char* dialog;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"up at the first ware", [] {}, 0, kUp, 0, 0, 0, 0, "", false},
      {"down at the last ware", [this] { put_cursor(3); }, 0, kDown, 0, 0, 3, 0, "", false},
      {"down", [] {}, 0, kDown, 0, 1, 1, 0, "", false},
      {"up", [this] { put_cursor(2); }, 0, kUp, 0, 1, 1, 0, "", false},
      {"a tap on another ware moves", [] {}, 0, 0, 20002, 1, 2, 0, "", false},
      {"a tap past the wares", [] {}, 0, 0, 20004, 0, 0, 0, "", false},
      {"a tap on the cursor's ware buys", [this] { put_cursor(1); }, 0, 0, 20001, 1, 1, 2, "", false},
      {"confirm buys", [] {}, kConfirm, 0, 0, 1, 0, 2, "", false},
      {"98 held", [this] { stock(kSword, 98); }, kConfirm, 0, 0, 1, 0, 2, "", false},
      {"99 held", [this] { stock(kSword, 99); }, kConfirm, 0, 0, 3, 0, 0, "m195", false},
      {"money short", [this] { money() = 99; }, kConfirm, 0, 0, 3, 0, 0, "m194", false},
      {"money just enough", [this] { money() = 100; }, kConfirm, 0, 0, 1, 0, 2, "", false},
      {"cancel closes", [] {}, kCancel, 0, 0, 1, 0, 0, "", true},
      {"back closes", [] {}, 0, 0, 390, 1, 0, 0, "", true},
      {"the sell tab with a bag", [this] { stock(kTonic, 2); }, 0, 0, 10001, 1, 0, 6, "", false},
      {"the sell tab with an empty bag", [] {}, 0, 0, 10001, 3, 0, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(gc()->item_count[0], 0, sizeof gc()->item_count[0]);
    money() = 1000;
    item_shop();
    c.setup();
    menu().shop_can_sell = held(kTonic) > 0 ? 1 : 0;
    EXPECT_EQ(shop_step(c.trigger, c.repeat, c.release), c.sound);
    EXPECT_EQ(last_result() & 1, c.closes ? 1u : 0u);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(dialog_text(), c.dialog);
    if (c.state == 0) {
      EXPECT_EQ(menu().cursor_index, c.cursor);
      EXPECT_EQ(menu().trade_id, gc()->shop_goods[c.cursor]);
    }
    if (c.state == 2) {
      EXPECT_EQ(menu().trade_num, 1);
      EXPECT_EQ(menu().trade_id, gc()->shop_goods[c.cursor]);
      EXPECT_EQ(menu().trade_price, static_cast<int32_t>(gc()->items[gc()->shop_goods[c.cursor]].price));
    }
    if (c.state == 6) {
      EXPECT_EQ(menu().tab_index, 1);
    }
    call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

TEST_F(ShopStepTest, TheMainMenuButtonRequestsTheMainMenu) {
  item(kSword, 1, 100);
  shop(0, {kSword}, 9);
  open_shop();
  EXPECT_EQ(shop_step(0, 0, 396), 1);
  EXPECT_EQ(menu().next_mode, kMenuMain);
  EXPECT_EQ(last_result() & 1, 0u);
}

// The quantity of an item purchase: the keys and the held buttons, the
// limits of the bag and of the money, then the purchase and its one step.
TEST_F(ShopStepTest, QuantityAndPurchase) {
  struct Case {
    const char* name;
    int32_t have, held, start;
    uint32_t repeat;
    int32_t hold;
    int32_t num, sound;
  };
  const std::vector<Case> cases = {
      {"right", 1000, 0, 1, kRight, 0, 2, 1},
      {"left at 1", 1000, 0, 1, kLeft, 0, 1, 0},
      {"up adds 10, cut to what the money pays", 1000, 0, 1, kUp, 0, 10, 1},
      {"down takes 10", 5000, 0, 15, kDown, 0, 5, 1},
      {"held plus", 1000, 0, 3, 0, 403, 4, 1},
      {"held minus", 1000, 0, 3, 0, 404, 2, 1},
      {"98 held gives 1", 1000, 98, 1, kRight, 0, 1, 0},
      {"the bag's limit", 90000, 90, 5, kUp, 0, 9, 1},
      {"past the money", 250, 0, 1, kUp, 0, 2, 1},
      {"one that the money pays", 100, 0, 1, kRight, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(gc()->item_count[0], 0, sizeof gc()->item_count[0]);
    money() = c.have;
    stock(kSword, c.held);
    item_shop();
    ASSERT_EQ(shop_step(kConfirm), 1);
    ASSERT_EQ(menu().sub_state, 2);
    menu().trade_num = c.start;
    menu().trade_price = 100 * c.start;
    EXPECT_EQ(shop_step(0, c.repeat, 0, c.hold), c.sound);
    EXPECT_EQ(menu().trade_num, c.num);
    EXPECT_EQ(menu().trade_price, c.sound != 0 ? 100 * c.num : 100 * c.start);
    on_menu(MenuClass_MenuEnd);
  }
}

TEST_F(ShopStepTest, ThePurchaseAndItsCompletionStep) {
  money() = 1000;
  item_shop();
  ASSERT_EQ(shop_step(kConfirm), 1);
  EXPECT_EQ(shop_step(0, kRight), 1);
  EXPECT_EQ(shop_step(0, kRight), 1);
  EXPECT_EQ(menu().trade_num, 3);
  EXPECT_EQ(shop_step(0, 0, 405), 4);
  EXPECT_EQ(menu().sub_state, 4);
  EXPECT_EQ(money(), 700);
  EXPECT_EQ(held(kSword), 3);
  EXPECT_EQ(menu().shop_can_sell, 1);
  EXPECT_EQ(shop_step(), 0);
  EXPECT_EQ(gc()->reserve_soft[0], 0);
  EXPECT_EQ(gc()->reserve_soft[1], 0);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(menu().trade_num, 0);
  // Cancelling a quantity goes back to the list and buys nothing.
  ASSERT_EQ(shop_step(kConfirm), 1);
  EXPECT_EQ(shop_step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(money(), 700);
  EXPECT_EQ(gc()->reserve_soft[1], 1);
}

// The plus button held down by a real touch: one more on the touch-down
// step, then none until the widget table repeats the held button from the
// 11th step on, one more each step.
TEST_F(ShopStepTest, AHeldPlusButtonRepeats) {
  item_shop();
  ASSERT_EQ(shop_step(kConfirm), 1);
  ASSERT_EQ(menu().sub_state, 2);
  menu_touch(kTouchDown, 320, 220);
  EXPECT_EQ(menu().trade_num, 2);
  EXPECT_EQ(sound_requested(), 1);
  std::vector<int32_t> nums;
  for (int k = 2; k <= 14; ++k) {
    menu_step();
    nums.push_back(menu().trade_num);
  }
  EXPECT_EQ(nums, (std::vector<int32_t>{2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 5, 6}));
  menu_touch(kTouchUp);
  menu_step();
  EXPECT_EQ(menu().trade_num, 6);
  EXPECT_EQ(menu().trade_price, 600);
}

// A price so large that a 32-bit total would wrap: the quantity stays at
// what the money pays for, and the money never grows.
TEST_F(ShopStepTest, TotalsAreKeptWithinTheMoney) {
  item(kSword, 1, 0x7fffffffu);
  money() = 99999999;
  item_shop();
  EXPECT_EQ(shop_step(kConfirm), 3);
  EXPECT_EQ(dialog_text(), "m194");
  call(GameClass_CloseDialog, {game()});
  item(kSword, 1, 40000000);
  EXPECT_EQ(shop_step(kConfirm), 1);
  EXPECT_EQ(shop_step(0, kUp), 1);
  EXPECT_EQ(menu().trade_num, 2);
  EXPECT_EQ(menu().trade_price, 80000000);
  EXPECT_EQ(shop_step(kConfirm), 4);
  EXPECT_EQ(money(), 19999999);
  EXPECT_EQ(held(kSword), 2);
}

// Wares outside the item table, and a shop with no wares: nothing to buy.
TEST_F(ShopStepTest, EmptyRowsAndNoWares) {
  for (const std::vector<int32_t>& wares : {std::vector<int32_t>{0, 700}, std::vector<int32_t>{}}) {
    SCOPED_TRACE(wares.size());
    if (wares.empty()) {
      shop(0, {});
      gc()->shop_goods[0] = kSword;  // past the count: never a ware
    } else {
      shop(0, {wares[0], wares[1]});
    }
    open_shop();
    EXPECT_EQ(shop_step(kConfirm), 0);
    EXPECT_EQ(shop_step(0, 0, 20000), 0);
    EXPECT_EQ(shop_step(0, kDown), wares.empty() ? 0 : 1);
    EXPECT_EQ(shop_step(kConfirm), 0);
    EXPECT_EQ(menu().sub_state, 0);
    EXPECT_EQ(money(), 1000);
    for (int32_t v : menu().shop_verdict) EXPECT_EQ(v, 0);
    on_menu(MenuClass_MenuEnd);
  }
}

TEST_F(ShopStepTest, MagicPurchase) {
  shop(1, {kFire, kCure});
  money() = 1000;
  call(GameClass_LearnMagicGlobal, {game(), kCure});
  open_shop();
  EXPECT_EQ(shop_step(0, kDown), 1);
  EXPECT_EQ(shop_step(kConfirm), 3);
  EXPECT_EQ(dialog_text(), "m198");
  call(GameClass_CloseDialog, {game()});
  EXPECT_EQ(shop_step(0, kUp), 1);
  EXPECT_EQ(shop_step(kConfirm), 1);
  EXPECT_EQ(menu().sub_state, 3);
  EXPECT_EQ(menu().trade_price, 150);
  EXPECT_EQ(shop_step(0, 0, 405), 4);
  EXPECT_EQ(menu().sub_state, 5);
  EXPECT_EQ(money(), 850);
  EXPECT_EQ(call(GameClass_IsLearnMagicGlobal, {game(), kFire}) & 1, 1u);
  EXPECT_EQ(shop_step(), 0);
  EXPECT_EQ(menu().sub_state, 0);
  money() = 100;
  EXPECT_EQ(shop_step(kConfirm), 3);
  EXPECT_EQ(dialog_text(), "m198");
}

// The sell tab: moves over the grid, sale prices, the refusal and a sale.
TEST_F(ShopStepTest, SellGrid) {
  stock(kSword, 2);
  stock(kHelm, 1);
  stock(kTonic, 5);
  stock(kPebble, 3);
  stock(kHeavy, 1);
  item(kPebble, 24, 30, 0x0010);
  item(kTonic, 24, 1);
  item_shop();
  ASSERT_EQ(shop_step(0, 0, 10001), 1);
  ASSERT_EQ(menu().sub_state, 6);
  const int32_t count = gc()->temp_count;
  ASSERT_EQ(count, 5);
  const auto at = [this](int32_t id) {
    for (int32_t e = 0; e < gc()->temp_count; ++e)
      if (gc()->temp_entries[e] == id) return e;
    return -1;
  };
  // Moves: right, down by the two columns, refused past either end.
  struct Move {
    const char* name;
    int32_t from;
    uint32_t repeat;
    int32_t release, to, sound;
  };
  for (const Move& m : std::vector<Move>{{"right", 0, kRight, 0, 1, 1},
                                         {"left at 0", 0, kLeft, 0, 0, 0},
                                         {"down", 1, kDown, 0, 3, 1},
                                         {"down past the end", 3, kDown, 0, 3, 0},
                                         {"up", 2, kUp, 0, 0, 1},
                                         {"a tap", 0, 0, 20004, 4, 1}}) {
    SCOPED_TRACE(m.name);
    gc()->temp_cursor = menu().cursor_index = m.from;
    menu().trade_id = gc()->temp_entries[m.from];
    EXPECT_EQ(shop_step(0, m.repeat, m.release), m.sound);
    EXPECT_EQ(gc()->temp_cursor, m.to);
    EXPECT_EQ(menu().cursor_index, m.to);
    EXPECT_EQ(menu().trade_id, gc()->temp_entries[m.to]);
  }
  // Sale prices: half the price, 1 for the flag, 0 for a price of 1.
  struct Sale {
    int32_t id, unit;
  };
  for (const Sale& s : std::vector<Sale>{{kSword, 50}, {kHelm, 30}, {kPebble, 1}, {kTonic, 0}}) {
    SCOPED_TRACE(s.id);
    gc()->temp_cursor = menu().cursor_index = at(s.id);
    menu().trade_id = s.id;
    menu().sub_state = 6;
    EXPECT_EQ(shop_step(kConfirm), 1);
    EXPECT_EQ(menu().sub_state, 7);
    EXPECT_EQ(menu().trade_price, s.unit);
    shop_step(0, kRight);
    EXPECT_EQ(menu().trade_num, std::min(2, held(s.id)));
    EXPECT_EQ(menu().trade_price, s.unit * menu().trade_num);
    EXPECT_EQ(shop_step(kCancel), 1);
    EXPECT_EQ(menu().sub_state, 6);
  }
  // An item that cannot be sold: sound 3 after the choice, no sale.
  gc()->temp_cursor = menu().cursor_index = at(kHeavy);
  menu().trade_id = kHeavy;
  EXPECT_EQ(shop_step(kConfirm), 3);
  EXPECT_EQ(menu().sub_state, 6);
  // A sale of two swords.
  gc()->temp_cursor = menu().cursor_index = at(kSword);
  menu().trade_id = kSword;
  ASSERT_EQ(shop_step(kConfirm), 1);
  shop_step(0, 0, 0, 403);
  EXPECT_EQ(shop_step(0, 0, 405), 4);
  EXPECT_EQ(menu().sub_state, 8);
  EXPECT_EQ(money(), 1000);
  EXPECT_EQ(shop_step(), 0);
  EXPECT_EQ(gc()->reserve_soft[0], 0);
  EXPECT_EQ(gc()->reserve_soft[1], 0);
  EXPECT_EQ(money(), 1100);
  EXPECT_EQ(held(kSword), 0);
  EXPECT_EQ(menu().sub_state, 6);
  EXPECT_EQ(gc()->temp_count, 4);
  // Back to the buy tab, and cancel closes.
  EXPECT_EQ(shop_step(0, 0, 10000), 1);
  EXPECT_EQ(menu().sub_state, 0);
  EXPECT_EQ(menu().tab_index, 0);
  ASSERT_EQ(shop_step(0, 0, 10001), 1);
  EXPECT_EQ(shop_step(kCancel), 1);
  EXPECT_EQ(last_result() & 1, 1u);
}

// Selling the last piece of an entry rebuilds the list: the cursor keeps
// its index, or goes to the new last entry; an emptied bag returns to the
// buy tab.
TEST_F(ShopStepTest, SellingTheLastPiece) {
  struct Case {
    const char* name;
    std::vector<int32_t> bag;
    int32_t sell, cursor, state;
  };
  const std::vector<Case> cases = {
      {"the first of three", {kSword, kHelm, kTonic}, 0, 0, 6},
      {"the middle of three", {kSword, kHelm, kTonic}, 1, 1, 6},
      {"the last of three", {kSword, kHelm, kTonic}, 2, 1, 6},
      {"the only one", {kTonic}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(gc()->item_count[0], 0, sizeof gc()->item_count[0]);
    std::memset(gc()->item_list[0], 0, sizeof gc()->item_list[0]);
    for (int32_t id : c.bag) stock(id, 1);
    item_shop();
    ASSERT_EQ(shop_step(0, 0, 10001), 1);
    gc()->temp_cursor = menu().cursor_index = c.sell;
    const int32_t sold = gc()->temp_entries[c.sell];
    menu().trade_id = sold;
    ASSERT_EQ(shop_step(kConfirm), 1);
    ASSERT_EQ(shop_step(kConfirm), 4);
    shop_step();
    EXPECT_EQ(held(sold), 0);
    EXPECT_EQ(menu().sub_state, c.state);
    if (c.state == 6) {
      EXPECT_EQ(gc()->temp_cursor, c.cursor);
      EXPECT_EQ(menu().cursor_index, c.cursor);
      EXPECT_EQ(menu().trade_id, gc()->temp_entries[c.cursor]);
    } else {
      EXPECT_EQ(menu().tab_index, 0);
      EXPECT_EQ(menu().shop_can_sell, 0);
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// The detail window: offered for equipment in an item shop only; while it
// is open the mode machine holds the steps until a key or a release.
TEST_F(ShopStepTest, DetailWindow) {
  struct Case {
    const char* name;
    uint8_t shop_kind;
    int32_t ware;
    bool offered;
  };
  item(kTonic, 15, 30);
  for (const Case& c : std::vector<Case>{{"a weapon", 0, kSword, true},
                                         {"a helmet", 0, kHelm, true},
                                         {"kind 15", 0, kTonic, false},
                                         {"kind 24", 0, kPebble, false},
                                         {"a magic shop", 1, kFire, false}}) {
    SCOPED_TRACE(c.name);
    shop(c.shop_kind, {c.ware});
    open_shop();
    shop_step(kDetailKey);
    EXPECT_EQ(menu().wait_tap, c.offered ? 1 : 0);
    if (c.offered) {
      EXPECT_EQ(menu().item_detail_id, c.ware);
      EXPECT_EQ(widget_ids(), (std::vector<int32_t>{395, 390}));
      EXPECT_EQ(gc()->reserve_soft[0], 12);
      // Frozen: a held direction moves nothing, the next key closes it.
      menu_step(0, kDown);
      EXPECT_EQ(menu().wait_tap, 1);
      menu_step(kConfirm);
      EXPECT_EQ(menu().wait_tap, 0);
      EXPECT_EQ(menu().sub_state, 0);
      EXPECT_EQ(sound_requested(), 1);
      // A tap on the detail button opens it, a released touch closes it.
      shop_step(0, 0, 395);
      EXPECT_EQ(menu().wait_tap, 1);
      menu_touch(kTouchDown, 10, 10);
      EXPECT_EQ(menu().wait_tap, 1);
      menu_touch(kTouchUp);
      EXPECT_EQ(menu().wait_tap, 0);
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// Verdicts on the buy tab by the ranking (worn before stronger before
// equal before weaker), animation 14 on a new verdict and 0 for none; the
// sell tab computes none but counts the slots that hold the item.
TEST_F(ShopStepTest, EquipVerdicts) {
  item(kAxe, 2, 300, 0, 10);    // as strong as the sword
  item(kBow, 3, 200, 0, 3);     // weaker than the sword, better than bare hands
  item(kPebble, 1, 90, 0, 40);  // stronger than either
  member(3).equip[0] = kSword;
  call(GameClass_SetMemberEquipStatus, {game(), 3});
  call(GameClass_SetMemberEquipStatus, {game(), 5});
  shop(0, {kSword, kAxe, kBow, kPebble, kTonic});
  open_shop();
  // Slot 0 (member 3) wears the sword, slot 1 (member 5) has bare hands.
  EXPECT_EQ(menu().shop_verdict[0], 4);
  EXPECT_EQ(menu().shop_verdict[1], 2);
  EXPECT_EQ(menu().shop_equipped_num, 1);
  EXPECT_EQ(menu().shop_show_equipped, 1);
  EXPECT_EQ(anime(0), 14);
  EXPECT_EQ(anime(1), 14);
  struct Case {
    int32_t ware, verdict3, verdict5;
  };
  // Each step moves down one ware from the one before.
  for (const Case& c : std::vector<Case>{{kAxe, 1, 2}, {kBow, 3, 2}, {kPebble, 2, 2}, {kTonic, 0, 0}}) {
    SCOPED_TRACE(c.ware);
    for (int i = 0; i < 2; ++i) guest_ptr<KelAnmCtrl>(menu().anm_ctrl[menu().member_anm_index[i]])->anime_id = 5;
    EXPECT_EQ(shop_step(0, kDown), 1);
    EXPECT_EQ(menu().trade_id, c.ware);
    EXPECT_EQ(menu().shop_verdict[0], c.verdict3);
    EXPECT_EQ(menu().shop_verdict[1], c.verdict5);
    EXPECT_EQ(menu().shop_equipped_num, 0);
    // A verdict after a verdict leaves the animation running.
    EXPECT_EQ(anime(0), c.verdict3 == 0 ? 0 : 5);
    EXPECT_EQ(anime(1), c.verdict5 == 0 ? 0 : 5);
    EXPECT_EQ(member(3).equip[0], kSword);  // the trial put back
    EXPECT_EQ(member(5).equip[0], 0);
  }
  EXPECT_EQ(menu().shop_show_equipped, 0);
  // From no verdict to one: animation 14.
  EXPECT_EQ(shop_step(0, kUp), 1);
  EXPECT_EQ(anime(0), 14);
  EXPECT_EQ(anime(1), 14);
  // The sell tab: no verdict, the worn sword counted.
  stock(kSword, 1);
  menu().shop_can_sell = 1;
  EXPECT_EQ(shop_step(0, 0, 10001), 1);
  EXPECT_EQ(menu().trade_id, kSword);
  EXPECT_EQ(menu().shop_verdict[0], 0);
  EXPECT_EQ(menu().shop_verdict[1], 0);
  EXPECT_EQ(menu().shop_equipped_num, 1);
  EXPECT_EQ(anime(0), 0);
  EXPECT_EQ(anime(1), 0);
}

// A two-handed weapon is tried with the other hand emptied: the stats
// after the trial lose the shield's defence, a one-handed one keeps it.
TEST_F(ShopStepTest, TwoHandedTrial) {
  item(kHeavy, 16, 101, 0, 2);
  member(3).equip[0] = kSword;
  member(3).equip[1] = kHeavy;
  party({3});
  library_ints(0, 1);
  call(GameClass_SetMemberEquipStatus, {game(), 3});
  const int32_t defence = member(3).defence[0];
  ASSERT_GE(defence, 2);
  for (bool two : {true, false}) {
    SCOPED_TRACE(two);
    item(kBow, 3, 200, two ? 0x0001 : 0, 12);
    on_menu(MenuClass_UpdateShopMemberAnimeOfItem, {kBow, 0});
    EXPECT_EQ(menu().shop_verdict[0], 2);
    EXPECT_EQ(menu().compare_values[1][9], two ? defence - 2 : defence);
    EXPECT_EQ(member(3).equip[0], kSword);
    EXPECT_EQ(member(3).equip[1], kHeavy);
    EXPECT_EQ(member(3).defence[0], defence);
  }
}

// Magic a member can use plays animation 14; the others 0.
TEST_F(ShopStepTest, MagicTheMembersCanUse) {
  member(3).magic_level_mask[1] = 0x2;  // school 1, level 2
  member(5).magic_level_mask[1] = 0x1;
  shop(1, {kFire, kCure});
  open_shop();
  EXPECT_EQ(anime(0), 14);
  EXPECT_EQ(anime(1), 0);
  member(5).magic_level_mask[2] = 0x1;
  EXPECT_EQ(shop_step(0, kDown), 1);
  EXPECT_EQ(anime(0), 0);
  EXPECT_EQ(anime(1), 14);
  for (int32_t v : menu().shop_verdict) EXPECT_EQ(v, 0);
}

TEST_F(ShopStepTest, StatesOutsideTheTableCloseTheMenu) {
  item_shop();
  for (int32_t s : {1, 9, 40, -1}) {
    SCOPED_TRACE(s);
    menu().sub_state = s;
    shop_step(kConfirm);
    EXPECT_EQ(last_result() & 1, 1u);
    EXPECT_EQ(money(), 1000);
  }
}

}  // namespace
