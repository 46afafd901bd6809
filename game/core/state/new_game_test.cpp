/*
 * Runs the two new-game entry points on a game object whose fields have first been set to other
 * values, and compares the fields afterwards. The fixture supplies the start values that the reset
 * reads, so expected results such as party set 1, item bag 2 and leaders 2 and 4 come from its
 * set-up. A test describes its checks as a table of rows and hands it to one routine with the call
 * to make. The test of bad start values overwrites the fixture's values before that call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/state_provider.h"

namespace {

class NewGameTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // One word of each flag and variable kind, all in the first areas.
    image().write(0x45cb30, guest_addr(sizes_));
    // Both pointers lead to the same five counts. The image now holds the address of a fixture
    // member, so it must not keep it after the test.
    image().write(0x45cb38, guest_addr(sizes_));
    field_data_.assign(300, 0);
    // The reset reads this byte only when the data size is above 286, which the 300 bytes satisfy.
    // 0xC8 has its top bit set, so a signed read would give -56 instead of 200.
    field_data_[286] = 0xC8;
    game().system_data_source = load(field_data_);
    game().field_data_size = static_cast<int32_t>(field_data_.size());
    // Members 0 to 2 get reset; member 3 lies past the count and shows that the loops stop there.
    game().member_count = 3;
    // The reset fills the job level maxima bytewise, so only the low byte of 0x107 counts and the
    // rows expect 7.
    game().start_job_level_max = 0x107;
    // Set 1 and bag 2 are in range and differ from 0, the value a bad number falls back to.
    game().start_party_set = 1;
    game().start_item_bag = 2;
    game().start_member0 = 2;
    // 4 is not below the member count of 3, yet it is accepted: the reset checks start members
    // against the 24 records, not against the count.
    game().start_member1 = 4;
  }
  // Zeroes both pointers, since the counts they address end with the fixture.
  void TearDown() override {
    image().write(0x45cb30, uint64_t{0});
    image().write(0x45cb38, uint64_t{0});
    DataTest::TearDown();
  }
  // A value of the game object, widened.
  struct Row {
    const char* what;
    std::function<void(GameClass&)> before;
    std::function<int64_t(const GameClass&)> read;
    // Compared in 64 bits, so an unsigned 0xFFFFFFFF (4294967295) stays distinct from a signed -1.
    // A row whose value here equals the one set before the call checks that the field is left
    // alone.
    int64_t after;
  };
  // Every row's `before` applied, the call made, every row's value read.
  void check(const std::vector<Row>& rows, std::function<void()> run) {
    for (const Row& r : rows) r.before(game());
    run();
    for (const Row& r : rows) EXPECT_EQ(r.read(game()), r.after) << r.what;
  }
  uint32_t sizes_[5] = {1, 1, 1, 1, 1};
  std::vector<uint8_t> field_data_;
};

// The member path is pasted after the object, so it may contain indexes and nested fields. The
// lambdas capture nothing, so the value set before the call cannot depend on a test's local
// variables; the expected value is evaluated outside them and can.
#define ROW(what, lvalue, before_value, after_value)                                   \
  Row {                                                                                \
    what, [](GameClass& g) { g.lvalue = before_value; },                               \
        [](const GameClass& g) { return static_cast<int64_t>(g.lvalue); }, after_value \
  }

// The whole reset: each field set to something else first, then the value
// a new game gives it.
TEST_F(NewGameTest, InitGameDataResetsThePlayingState) {
  // The reset must point the current counts and list at bag 2, the start bag. These are run-time
  // unsigned addresses that need a cast to the signed expected value, hence their written-out
  // rows.
  const uint64_t bag2_counts = guest_addr(game().item_count[2]);
  const uint64_t bag2_order = guest_addr(game().item_list[2]);
  // Some rows depend on the order of steps: the leaders are written after all slots become -1, and
  // the job level maxima after the member reset has zeroed them. Cursor memory 11 lies beyond the
  // eight entries that the member reset clears, so its 0xFFFF can come only from the later loop.
  const std::vector<Row> rows = {
      ROW("saved story", field.scenario_no, 5, 0),
      ROW("party set 2 slot 7", party_ids[2][7], 3, -1),
      ROW("party set 0 slot 1", party_ids[0][1], 3, -1),
      ROW("party set 0 leader", party_ids[0][0], 7, 2),
      ROW("party set 1 leader", party_ids[1][0], 7, 4),
      ROW("chara animation speed", player_anime_speed, 3, 0xC8),
      ROW("party entry", party_entry[1], 0xFF, 0),
      ROW("save flags", save_flags, 9, 0),
      ROW("memory 0", memory[0], 200, 10),
      ROW("memory 4", memory[4], 3, 10),
      ROW("global flags", global_flags, 9, 0),
      ROW("story save bits", story_save_bits, 9, 0),
      ROW("learned magic", spell_bits[2][31], 0xFF, 0),
      ROW("learned abilities", learn_ability_global[1][3], 0xFF, 0),
      ROW("learned jobs", job_bits, 0xFFFFF, 0),
      ROW("member 2 equipment", members[2].equip[0], 5, 0),
      ROW("member 2 job level max", members[2].job_level_max[19], 0, 7),
      ROW("member 3 (past the count) equipment", members[3].equip[0], 5, 5),
      ROW("member 3 job level max", members[3].job_level_max[0], 3, 3),
      ROW("config 0", config[0], 3, 100),
      ROW("config 1", config[1], 3, 100),
      ROW("config 2", config[2], 3, 0),
      ROW("config 4", config[4], 3, 0),
      ROW("config 5", config[5], 9, 1),
      ROW("config 6", config[6], 9, 2),
      ROW("config 7", config[7], 9, 2),
      ROW("config 8", config[8], 9, 0),
      ROW("config 9", minimap_setting, 0, 1),
      ROW("sound volume", sound_ctrl.volume[2], 3, 100),
      ROW("map", field.current_map, 9, 0),
      ROW("flags", field.flags_f1[0], 7, 0),
      ROW("variables", field.vars_v1[0], 7, 0),
      ROW("position layer", field.charas[0].layer, 3, 0),
      ROW("position x", field.charas[0].cell_x, 3, 0),
      ROW("position y", field.charas[0].cell_y, 3, 0),
      ROW("position direction", field.charas[0].mapped_dir, 3, 0),
      ROW("dungeon values", teleport[3], 9, 0),
      ROW("field state byte", field.state_byte, 1, 0),
      ROW("item sort", bag_sort_order, 2, 0),
      ROW("party set", party_set, 2, 1),
      ROW("money", money[2], 500, 0),
      ROW("item counts", item_count[2][639], 5, 0),
      ROW("item list", item_list[0][5], 5, 0),
      ROW("play time", play_time_ms, 123456, 0),
      ROW("item bag", item_bag, 0, 2),
      Row{"current counts", [](GameClass& g) { g.bag_counts = 0; },
          [](const GameClass& g) { return static_cast<int64_t>(g.bag_counts); }, static_cast<int64_t>(bag2_counts)},
      Row{"current list", [](GameClass& g) { g.bag_order = 0; },
          [](const GameClass& g) { return static_cast<int64_t>(g.bag_order); }, static_cast<int64_t>(bag2_order)},
      ROW("auto battle", battle.auto_battle, 1, 0),
      ROW("menu switches", menu.menu_change_flags, 0, 0xFFFFFFFF),
      ROW("ability order", menu.ability_sort_mode, 2, -1),
      ROW("equipment order", menu.equip_sort_mode, 2, -1),
      ROW("member 0 command", members[0].battle_command, 3, 0xFFFF),
      ROW("member 0 target", members[0].battle_target, 3, -1),
      ROW("member 1 battle memory 7", members[1].battle_memory[7], 0, 0xFF),
      ROW("member 1 battle memory 8", members[1].battle_memory[8], 0, 1),
      ROW("member 1 battle memory 11", members[1].battle_memory[11], 0, 1),
      ROW("member 2 cursor memory 11", members[2].cursor_memory[11], 0, 0xFFFF),
      ROW("member 2 battle word (kept)", members[2].battle_word, 5, 5),
      ROW("member 3 cursor memory (past the count)", members[3].cursor_memory[0], 0, 0),
  };
  check(rows, [&] { method(GameClass_InitGameData); });
}

// Start values outside the three sets, bags and 24 members: set 0, bag 0,
// empty leader slots; no field data gives speed 0.
TEST_F(NewGameTest, StartValuesOutsideTheirRanges) {
  game().start_party_set = 7;
  game().start_item_bag = 255;
  game().start_member0 = 30;
  // 24 is the first number past the last record, 23.
  game().start_member1 = 24;
  game().system_data_source = 0;
  // A null source or a size of 286 or less is each enough to give speed 0.
  game().field_data_size = 0;
  const std::vector<Row> rows = {
      ROW("party set", party_set, 2, 0),
      ROW("item bag", item_bag, 2, 0),
      ROW("party set 0 leader", party_ids[0][0], 7, -1),
      ROW("party set 1 leader", party_ids[1][0], 7, -1),
      ROW("chara animation speed", player_anime_speed, 3, 0),
  };
  check(rows, [&] { method(GameClass_InitGameData); });
  // The pointer must follow the corrected bag 0, not the raw 255.
  EXPECT_EQ(game().bag_counts, guest_addr(game().item_count[0]));
}

// The field part alone, with and without the flags: nothing else changes.
TEST_F(NewGameTest, FieldStartStateClearsFlagsOnlyWhenAsked) {
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    // Built anew in each pass because two expected values depend on the argument: flags and
    // variables stay 7 without clearing and become 0 with it. The second chara keeps 3, as only
    // chara 0 holds the saved position.
    const std::vector<Row> rows = {
        ROW("map", field.current_map, 9, 0),
        ROW("flags", field.flags_f1[0], 7, clear ? 0 : 7),
        ROW("variables", field.vars_v1[0], 7, clear ? 0 : 7),
        ROW("position x", field.charas[0].cell_x, 3, 0),
        ROW("position direction", field.charas[0].mapped_dir, 3, 0),
        ROW("another chara", field.charas[1].cell_x, 3, 3),
        ROW("dungeon values", teleport[0], 9, 0),
        ROW("field state byte", field.state_byte, 1, 0),
        ROW("saved story (kept)", field.scenario_no, 5, 5),
        ROW("party (kept)", party_ids[0][0], 7, 7),
        ROW("config (kept)", config[0], 3, 3),
    };
    check(rows, [&] { method(GameClass_InitFieldStartState, {clear ? 1u : 0u}); });
  }
}

#undef ROW

}  // namespace
