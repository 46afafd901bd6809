// The shop's tests: the main menu's fixture with the shop's layout entries
// apart (the title band, the tab row, the money, the buy list, the member
// strip, the description, the sell grid, the sale price, the quantity,
// OK, detail and main-menu buttons), system messages "m0".."m519", the
// library tables the shop reads (the kind rules, the verdict ranking, the
// per-kind equipped flags, the detail window's scroll pair, the bouncing
// marks' offsets and the kind icons), jobs that wear every kind, items and
// magic written as the loaders leave them, bag 0 in use, and the shop record
// set by the event script's SHOP command through FieldClass::ScriptShop.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/field/shop_encount.guest.h"
#include "game/menu/main_menu_fixture.h"
#include "game/menu/shop_screen.guest.h"
#include "support/event_builder.h"

class ShopTest : public MainMenuTest {
 protected:
  static constexpr uint64_t kKindRules = 0x319ee7, kRanking = 0x31a08c, kEquippedFlags = 0x31a0e4;
  static constexpr uint64_t kDetailPair = 0x6f438, kBounce = 0x6f9a0, kKindIconsWord = 0x45cb60;
  static constexpr uint32_t kLeft = 0x10010, kRight = 0x40040, kDetailKey = 0x200000;
  // Ranks: worn, stronger, equal, weaker, then none.
  static constexpr std::array<int32_t, 5> kRanks = {9, 2, 1, 3, 0};
  static constexpr std::array<int32_t, 4> kBounces = {0, 2, 4, 2};
  static constexpr MenuLayoutRect kTabRow{20, 40, 466, 40}, kMoney{490, 40, 140, 40}, kList{20, 90, 496, 268};
  static constexpr MenuLayoutRect kStrip{520, 90, 110, 206}, kInfo{20, 300, 600, 70}, kGrid{20, 90, 592, 268};
  static constexpr MenuLayoutRect kSalePrice{480, 40, 150, 40};

  void SetUp() override {
    MainMenuTest::SetUp();
    std::vector<gamedata::LayoutEntry> entries(480);
    for (int n = 0; n < 480; ++n) entries[n] = layout_entry(n, menu_distinct_rect(n));
    entries[335] = layout_entry(335, {0, 0, 640, 30});
    entries[337] = layout_entry(337, kTabRow);
    entries[338] = layout_entry(338, kMoney);
    entries[339] = layout_entry(339, kList);
    entries[340] = layout_entry(340, kStrip);
    entries[341] = layout_entry(341, {520, 300, 110, 60});
    entries[342] = layout_entry(342, kInfo);
    entries[343] = layout_entry(343, kGrid);
    entries[344] = layout_entry(344, kSalePrice);
    entries[390] = layout_entry(390, {560, 330, 60, 40});
    entries[395] = layout_entry(395, {500, 330, 50, 40});
    entries[396] = layout_entry(396, {440, 330, 50, 40});
    entries[403] = layout_entry(403, {300, 200, 40, 40});
    entries[404] = layout_entry(404, {250, 200, 40, 40});
    entries[405] = layout_entry(405, {360, 250, 60, 40});
    use_layout(entries);
    std::vector<std::string> texts;
    for (int n = 0; n < 520; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    image().write(kKindRules, std::array<uint8_t, 23>{71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                                      71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170});
    image().write(kRanking, kRanks);
    std::array<uint8_t, 23> equipped{};
    for (int k = 0; k < 14; ++k) equipped[k] = 1;  // weapons show the equipped line
    equipped[16] = 1;                              // so do helmets (kind 17)
    image().write(kEquippedFlags, equipped);
    image().write(kDetailPair, std::array<int32_t, 2>{1, 0});
    image().write(kBounce, kBounces);
    for (int k = 0; k < 25; ++k) kind_icons_[k] = static_cast<uint8_t>(k == 0 || k > 20 ? 0 : k % 9 + 1);
    image().write<uint64_t>(kKindIconsWord, guest_addr(kind_icons_.data()));
    // Jobs 0 and 1 wear every kind; job 1 gives the members their model.
    jobs_.assign(3, JOB_DATA{});
    for (JOB_DATA& j : jobs_) j.equip_kinds = 0x7fffff;
    jobs_[1].model_job[0] = 7;
    gc()->job_table = guest_addr(jobs_.data());
    gc()->job_count = static_cast<int32_t>(jobs_.size());
    magic_.assign(8, MGC_DATA{});
    gc()->mgc_table = guest_addr(magic_.data());
    gc()->magic_count = static_cast<int32_t>(magic_.size());
    call(GameClass_SetUseItemBagNo, {game(), 0});
    party({3, 5});
    library_ints(0, 2);
    gc()->money[gc()->item_bag] = 1000;
  }
  void TearDown() override {
    call(GameClass_CloseDialog, {game()});
    MainMenuTest::TearDown();
  }

  // ---- The data ----

  ITEM_DATA& item(int32_t id, uint8_t kind, uint32_t price, uint16_t flags = 0, uint16_t power = 0) {
    ITEM_DATA& it = gc()->items[id];
    it = ITEM_DATA{};
    it.kind = kind;
    it.price = price;
    it.equip_flags = flags;
    it.power[0] = power;
    it.name = text("item" + std::to_string(id));
    it.help = text("about item" + std::to_string(id));
    return it;
  }
  MGC_DATA& magic(int32_t id, uint8_t school, uint8_t level, uint32_t price) {
    MGC_DATA& m = magic_[static_cast<size_t>(id)];
    m = MGC_DATA{};
    m.category = school;
    m.level = level;
    m.param1 = price;
    m.name = text("magic" + std::to_string(id));
    m.help = text("about magic" + std::to_string(id));
    return m;
  }
  uint64_t text(const std::string& s) {
    texts_.push_back(s);
    return guest_addr(texts_.back().c_str());
  }
  // The shop record from a SHOP command line, through the field's reader.
  void shop(uint8_t kind, std::initializer_list<int32_t> wares, int32_t title = 7) {
    line_ = events::lines::shop(kind, title, wares);
    call(FieldClass_ScriptShop, {guest_addr(&gc()->field), guest_addr(line_.data())});
  }
  void stock(int32_t id, int32_t n) { call(GameClass_AddItem, {game(), w(id), w(n)}); }
  int32_t held(int32_t id) { return gc()->item_count[0][id]; }
  int32_t& money() { return gc()->money[gc()->item_bag]; }

  // ---- The shop ----

  // The shop opened as the field opens it, its fade run.
  void open_shop() { open_active(kMenuShop); }
  // A step of the open shop with this step's keys and touch results; the
  // effect sound asked for.
  int32_t shop_step(uint32_t trigger = 0, uint32_t repeat = 0, int32_t release = 0, int32_t hold = 0) {
    menu().hold_id = hold;
    return direct(MenuClass_ShopFunc, trigger, repeat, 0, release);
  }
  // The animation the model of party slot i plays.
  int32_t anime(int i) {
    const uint64_t a = menu().anm_ctrl[menu().member_anm_index[i]];
    return guest_ptr<KelAnmCtrl>(a)->anime_id;
  }
  std::string dialog_text() {
    return gc()->dialog_open != 0 && gc()->dialog_message != 0 ? guest_ptr<const char>(gc()->dialog_message) : "";
  }
  std::vector<int32_t> widget_ids() {
    std::vector<int32_t> ids;
    for (const MenuWidgetEntry& e : menu().widget)
      if (e.id != 0) ids.push_back(e.id);
    return ids;
  }

  std::vector<JOB_DATA> jobs_;
  std::vector<MGC_DATA> magic_;
  std::deque<std::string> texts_;
  std::array<uint8_t, 25> kind_icons_{};
  std::vector<uint8_t> line_;
};
