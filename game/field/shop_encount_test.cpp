// SHOP and ENCOUNT as MoveScript runs them: the shop record and the preset
// of the shop screen; the battle object's encounter fields from direct and
// indirect operands, the battle reference and the encounter-type table, the
// drop list emptied and the enemies of the formation listed, the battle's
// preset and the draw request.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/field/field_class.h"
#include "game/field/script_interpreter.guest.h"
#include "support/field_image.h"
#include "support/formation_builder.h"
#include "support/game_object_fixture.h"
#include "support/test_files.h"

namespace {

namespace F = fieldimage;
using formation_test::Record;
using formation_test::Story;

// V1 slot whose value decides the battle reference: SetUp stores 6 in system byte 44, and the
// ENCOUNT cases write vars_v1[6] to turn the reference on or off.
constexpr uint8_t kBattleVariableByte = 44;  // system byte naming the V1 variable of the battle reference
constexpr int32_t kBattleVariable = 6;

// Builds SHOP and ENCOUNT command lines byte by byte and runs them through MoveScript on the
// fixture's game object. The field points into system_, so that vector must keep its size and
// storage between SetUp and TearDown.
class ShopEncountTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetStorageDirectory);
    start_memory_lists();
    call(BufferControl_Set, {at(game().battle_buffer[0]), text("formation.bin")});
    F::FieldImage::install_script_tables(reinterpret_cast<uint8_t*>(image().base()));
    references_.install(image());
    system_[kBattleVariableByte] = kBattleVariable;
    field().system_data = guest_addr(system_.data());
    // Each V2 variable holds a value unlike its own index, so an operand read directly cannot pass
    // for one read through the variable.
    for (int i = 0; i < 32; ++i) field().vars_v2[i] = 300 + i;
  }
  void TearDown() override {
    // Drops the pointer into system_ before the vector is destroyed with the fixture.
    field().system_data = 0;
    call(BufferControl_Init, {at(game().battle_buffer[0])});
    GameObjectTest::TearDown();
  }
  FieldClass& field() { return game().field; }
  BattleClass& battle() { return game().battle; }
  // The line run by MoveScript; the command record it leaves.
  FieldEventRegistry run(std::vector<uint8_t> line) {
    line.push_back(0);
    // The member keeps the bytes alive at a stable address, since MoveScript gets only their guest
    // address.
    line_ = line;
    FieldEventRegistry& r = field().registry;
    // Starting from a blank record keeps the wait and mode of an earlier case from satisfying the
    // expectations of this one.
    r = FieldEventRegistry{};
    r.action = 3;
    call(FieldClass_MoveScript, {guest_addr(&field()), guest_addr(line_.data()), guest_addr(&r)});
    return r;
  }
  // Layout read back by the command: type at byte 1, a at 2, the unused word at 4, b at 6, c at 8,
  // the count at 9, then good i at 10 + 2i. The count is one byte, so n must stay below 256.
  static std::vector<uint8_t> shop(uint8_t type, int16_t a, int16_t unused, int16_t b, uint8_t c, int n) {
    std::vector<uint8_t> l{79, type};
    for (int16_t v : {a, unused, b}) put(l, v);
    l.push_back(c);
    l.push_back(static_cast<uint8_t>(n));
    for (int i = 0; i < n; ++i) put(l, static_cast<int16_t>(100 + i));
    return l;
  }
  // Seven operands: (indirect, value).
  static std::vector<uint8_t> encount(std::initializer_list<std::pair<uint8_t, int16_t>> operands) {
    // Operand k takes three bytes, its flag at 1 + 3k and its value at 2 + 3k; operand 6 therefore
    // sits at bytes 19 to 21.
    std::vector<uint8_t> l{80};
    for (auto [indirect, v] : operands) {
      l.push_back(indirect);
      put(l, v);
    }
    return l;
  }
  // Words go high byte first: 1234 becomes 04 D2 and -3 becomes FF FD.
  static void put(std::vector<uint8_t>& l, int16_t v) {
    l.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    l.push_back(static_cast<uint8_t>(v));
  }

  std::vector<uint8_t> line_;
  std::vector<uint8_t> system_ = std::vector<uint8_t>(320, 0);
  F::ReferenceImage references_;
};

TEST_F(ShopEncountTest, ShopLines) {
  struct Case {
    const char* what;
    int n;
    int kept;
  };
  const Case cases[] = {{"three goods", 3, 3}, {"seventy goods keep 64", 70, 64}, {"none", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameClass& g = game();
    // A filler that no case expects, so the zeros past the last good must have been written by the
    // command.
    for (int32_t& v : g.shop_goods) v = -7;
    const FieldEventRegistry r = run(shop(2, 1234, 5555, -3, 9, c.n));
    EXPECT_EQ(g.shop_type, 2);
    // The count stays as the line gave it, 70 in the second case, although 64 goods are stored.
    EXPECT_EQ(g.shop_count, c.n);
    EXPECT_EQ(g.shop_word_a, 1234) << "word 4 unused";
    EXPECT_EQ(g.shop_word_b, -3);
    EXPECT_EQ(g.shop_byte_c, 9);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(g.shop_goods[i], i < c.kept ? 100 + i : 0) << i;
    EXPECT_EQ(r.wait, 1);
    EXPECT_EQ(r.wait_kind, F::kPresetWaitKind);
    EXPECT_EQ(r.mode_change, 1);
    EXPECT_EQ(static_cast<uint32_t>(r.mode), F::kShopWord);
  }
}

TEST_F(ShopEncountTest, EncountLines) {
  const Record two{0, 5, {{10, 40, 60, 2}, {11, -20, 70, 0}}, {}};
  const Record one{0, 9, {{30, 1, 2, 3}}, {}};
  // Formation 0 has no record and lists no enemies, formation 1 lists 10 and 11, and formation 2
  // lists 30.
  write_file(storage_path("formation.bin"), formation_test::build({Story{{nullptr, &two, &one}}}).str());
  // The second case reads its music through this variable; 17 then equals its direct operand 5,
  // which sets end flag 0x4.
  field().vars_v2[4] = 17;
  struct Case {
    const char* what;
    std::vector<uint8_t> line;
    int32_t battle_v1;
    int32_t formation, bg0, bg1, music;
    uint32_t end_flags, battle_flags;
    std::vector<int32_t> enemies;
  };
  // Flags add up per case. Operand 6 with bit 0 clear gives battle flag 0x10, and with bit 1 set
  // gives end flag 0x2. Types 1 and 2 add 0x100 and 0x200, while types 0 and 4 add nothing. The
  // battle reference adds 0x8 to both words.
  const Case cases[] = {
      {"type 0, option 0: escape impossible",
       encount({{0, 1}, {0, 3}, {0, 4}, {0, 0}, {0, 12}, {0, 13}, {0, 0}}),
       0,
       1,
       3,
       4,
       12,
       0x0,
       0x10,
       {10, 11}},
      {"type 2, option 1, music from V2[4], operand 5 = operand 4",
       encount({{0, 2}, {0, 5}, {0, 6}, {0, 2}, {1, 4}, {0, 17}, {0, 1}}),
       0,
       2,
       5,
       6,
       17,
       0x4,
       0x200,
       {30}},
      {"type 4, option 2",
       encount({{0, 1}, {0, 0}, {0, 0}, {0, 4}, {0, 1}, {0, 2}, {0, 2}}),
       0,
       1,
       0,
       0,
       1,
       0x2,
       0x10,
       {10, 11}},
      {"the battle reference",
       encount({{0, 1}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 2}, {0, 1}}),
       1,
       1,
       0,
       0,
       1,
       0x8,
       0x8 | 0x100,
       {10, 11}},
      {"an empty formation",
       encount({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 1}}),
       0,
       0,
       0,
       0,
       1,
       0,
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleClass& b = battle();
    // Stale high bits show that both words are reset before the command ORs its flags in.
    b.end_flags = b.battle_flags = 0xFFFF0000u;
    b.encounter_words[0] = b.encounter_words[1] = 5;
    b.drop_count = 3;
    b.drop_ids[0] = 44;
    b.money_won = 70;
    game().draw_request = 0;
    field().vars_v1[kBattleVariable] = c.battle_v1;
    const FieldEventRegistry r = run(c.line);
    EXPECT_EQ(b.formation, c.formation);
    EXPECT_EQ(b.background[0], c.bg0);
    EXPECT_EQ(b.background[1], c.bg1);
    EXPECT_EQ(b.music, c.music);
    EXPECT_EQ(b.end_flags, c.end_flags);
    EXPECT_EQ(b.battle_flags, c.battle_flags);
    EXPECT_EQ(b.encounter_words[0], 0);
    EXPECT_EQ(b.encounter_words[1], 0);
    EXPECT_EQ(b.drop_count, 0);
    EXPECT_EQ(b.drop_ids[0], 0);
    EXPECT_EQ(b.money_won, 0);
    ASSERT_EQ(b.appear_count, static_cast<int32_t>(c.enemies.size()));
    // Slots past the listed enemies must read -1, so the last case also proves that 10 and 11 from
    // the case before are gone.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(b.appear[i][0], i < c.enemies.size() ? c.enemies[i] : -1) << i;
    // The work parameters hold resolved values: in the second case slot 4 is 17, not the variable
    // number 4.
    EXPECT_EQ(field().script_params[0], c.formation) << "operands kept in the work parameters";
    EXPECT_EQ(field().script_params[4], c.music);
    EXPECT_EQ(r.wait, 1);
    EXPECT_EQ(r.wait_kind, F::kBattleWaitKind);
    EXPECT_EQ(static_cast<uint32_t>(r.mode), F::kBattleWord);
    EXPECT_EQ(game().draw_request, 1);
  }
}

}  // namespace
