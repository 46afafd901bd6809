// The tests of magic and item use from the menu: the main menu's fixture
// with the menu open (its animation controls made), bag 0 in use, magic and
// items loaded from the data set builder's master data by the game's own
// loaders, three members in party slots 0-2 (member 0 the caster in slot
// 0), the host's HP and MP limits bound to the test's (`limits`), and the rand
// shim seeded from the fixed clock so that a test can replay its draws.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/items.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_state.h"
#include "game/menu/main_menu_fixture.h"
#include "runtime/fixed_clock.h"
#include "runtime/libc_time.h"
#include "runtime/rule_limits.h"
#include "support/game_data_builder.h"

class ItemUseTest : public MainMenuTest {
 protected:
  static constexpr uint64_t kRandSeed = 1700000001500ull;  // the fixed clock's frame 90 in ms

  void SetUp() override {
    MainMenuTest::SetUp();
    rule_limits_bind({nullptr, &hp_limit_, &mp_limit_});
    call(GameClass_SetUseItemBagNo, {game(), 0});
    party({0, 1, 2});
    for (int id = 0; id < 3; ++id) stats(id, {});
    open_active(kMenuMain);
    menu().current_member = 0;
    libc_fixed_clock_enable();
    libc_fixed_clock_set_frame(90);
    platform_state().rand_seeded = false;  // seeded from the clock at the next draw
  }
  void TearDown() override {
    rule_limits_bind({nullptr, nullptr, nullptr});
    for (const std::vector<uint8_t>& f : files_) data_extent_forget(guest_addr(f.data()));
    MainMenuTest::TearDown();
  }

  // ---- The data ----

  // The magic table of these records, loaded as the boot load does.
  void load_magic(const std::vector<gamedata::Record>& records) {
    load_master(gamedata::kMagicWord, records, GameClass_LoadMagicData);
  }
  // The item table with these records at their ids (kind 0 between).
  void load_items(const std::map<int, gamedata::Record>& records) {
    load_master(gamedata::kItemWord, gamedata::item_table(records), GameClass_LoadItemData);
  }

  // A member's values: its job values (which the caster's rebuild copies
  // into its derived ones) and the derived ones of the others alike.
  struct Stats {
    int32_t hp = 100, max_hp = 100, mp = 50, max_mp = 50;
    uint8_t level = 1;  // as shown (the record holds level - 1)
    int32_t stat3 = 10, stat4 = 10;
    uint32_t condition = 0;
  };
  void stats(int id, const Stats& s) {
    MEMBER_STATUS& m = member(id);
    m.job_stat[0] = m.max_hp = s.max_hp;
    m.job_stat[1] = m.max_mp = s.max_mp;
    m.job_stat[5] = m.stat[3] = s.stat3;
    m.job_stat[6] = m.stat[4] = s.stat4;
    m.hp = s.hp;
    m.mp = s.mp;
    m.level = static_cast<uint8_t>(s.level - 1);
    m.condition = s.condition;
  }

  // The host's HP and MP limits (9999 and 999 unless the level cap is
  // above 99).
  void limits(int32_t hp, int32_t mp) {
    hp_limit_ = hp;
    mp_limit_ = mp;
  }

  // A magic that restores M x P HP (formula 6, no variance) at a cost.
  static gamedata::MagicFields heal_magic(uint8_t amount, uint8_t cost = 0) {
    gamedata::MagicFields f;
    f.restored = 1;
    f.effect_class = 2;
    f.formula = 6;
    f.power = 1;
    f.multiplier = amount;
    f.cost = cost;
    return f;
  }

  // ---- The bag ----

  void stock(int32_t id, int32_t n) { call(GameClass_AddItem, {game(), w(id), w(n)}); }
  int32_t count(int32_t id) { return gc()->item_count[0][id]; }
  // The bag's ordered slot s.
  int32_t& bag_slot(int s) { return guest_ptr<int32_t>(gc()->bag_order)[s]; }

  // A tap on row k of the target panel laid out at (144, 2) with rows 50
  // high: touch-down and release, each followed by one screen step.
  void tap_target_row(int k, const std::function<void()>& screen_step) {
    const float x = 300.0f, y = 2.0f + 50.0f * static_cast<float>(k) + 25.0f;
    touch_event(kTouchDown, x, y);
    call(KelTouchPanel_Update, {panel_addr()});
    screen_step();
    touch_event(kTouchUp, x, y);
    call(KelTouchPanel_Update, {panel_addr()});
    screen_step();
    call(KelTouchPanel_Update, {panel_addr()});
  }

  // ---- Sounds and draws ----

  // The effect requested on track t (1 the effects, 2 the second effects)
  // since the last look, 0 for none; the request is cleared.
  int32_t heard(int t) {
    SoundCtrlClass& s = gc()->sound_ctrl;
    const int32_t id = s.request[t] != 0 ? s.id[t] : 0;
    s.request[t] = 0;
    s.id[t] = 0;
    return id;
  }
  // The rand shim's first n draws from the fixed clock's seed, as Rand
  // masks them.
  static std::vector<int32_t> draws(int n) {
    std::srand(static_cast<uint32_t>(kRandSeed));
    std::vector<int32_t> out;
    for (int k = 0; k < n; ++k) out.push_back(std::rand() & 0x7fffffff);
    return out;
  }

 private:
  void load_master(int word, const std::vector<gamedata::Record>& records, GuestFn loader) {
    const gamedata::MasterData m =
        gamedata::MasterDataBuilder().section(word, gamedata::table_section(records)).build();
    files_.push_back(m.bytes);
    const uint64_t at = guest_addr(files_.back().data());
    data_extent_note(at, static_cast<int64_t>(files_.back().size()));
    call(setMemoryListType, {2});
    ASSERT_EQ(call(loader, {game(), at}) & 0xff, 1u);
    call(resetMemoryListType);
  }

  int32_t hp_limit_ = 9999, mp_limit_ = 999;
  std::vector<std::vector<uint8_t>> files_;
};
