/*
 * Builds small master data files in memory, runs the game's loaders on them and compares the
 * resulting records with the file byte by byte. The layout is stated a second time as lists of
 * FieldAt with literal offsets, so a slip in the structs or in a loader shows up as a mismatch.
 * One helper computes a field's value from the file, another reads it from memory, and
 * expect_fields compares the two and requires zeros elsewhere. The remaining tests cover index
 * limits, lookups and damaged files. The game object is shared state, so tests that load
 * repeatedly zero it between cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_test_fixture.h"
#include "game/core/data/story_table.guest.h"

namespace {

using namespace gamedata;

// A field of an in-memory record and the file bytes it comes from: the bytes
// at F+k composed big-endian in the order given (so {31, 29, 30} puts F+31
// in bits 16..23), a single signed byte sign-extended; no bytes: never loaded.
struct FieldAt {
  // Shown in the failure trace. The pointer is kept and not copied, so it has to outlive the list,
  // as the string literals used below do.
  const char* name;
  // A literal byte offset and not offsetof, so that moving a member in the struct makes the test
  // fail instead of moving the expectation along with it.
  size_t member;
  // In bytes: 1, 2 or 4. A larger width would run past the uint32_t in member_at.
  int width;
  std::vector<int> file;
  bool signed_byte = false;
};

// File bytes 0x12, 0x34, 0x56 at F+29, F+30, F+31 with the order {31, 29, 30} give 0x561234. A
// field with an empty byte list gives 0, which is how entries that are not loaded are checked.
uint32_t expected(const FieldAt& f, const std::vector<uint8_t>& fixed) {
  uint32_t v = 0;
  // The at() call throws if a list names a byte beyond the fixed part, rather than comparing with
  // stray memory.
  for (int k : f.file) v = v << 8 | fixed.at(static_cast<size_t>(k));
  // The cast keeps only the low 8 bits, so signed_byte makes sense only for a field with one file
  // byte.
  if (f.signed_byte) v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
  // Cuts the sign extension back to the member's size: 0xFE becomes 0xFFFFFFFE above and 0xFFFE
  // for a two-byte member, the same bits member_at reads. Width 4 is left out because shifting a
  // 32-bit value by 32 is undefined.
  if (f.width < 4) v &= (1u << (8 * f.width)) - 1;
  return v;
}
// Copies the member's bytes into the low end of a zeroed word, which gives its value zero-extended
// on a little-endian machine. The memcpy also spares the code any concern about alignment.
uint32_t member_at(const uint8_t* rec, const FieldAt& f) {
  uint32_t v = 0;
  std::memcpy(&v, rec + f.member, static_cast<size_t>(f.width));
  return v;
}

// Every field of the record at its place, and every other byte zero.
void expect_fields(const uint8_t* rec, size_t size, const std::vector<uint8_t>& fixed,
                   const std::vector<FieldAt>& fields) {
  std::set<size_t> covered;
  for (const FieldAt& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(member_at(rec, f), expected(f, fixed));
    for (int b = 0; b < f.width; ++b) covered.insert(f.member + static_cast<size_t>(b));
  }
  // The field lists contain neither the padding nor the name and help addresses, so these bytes
  // have to be zero after a load as well. A loader that writes a member too wide is caught here
  // even when the member's own value is right.
  for (size_t b = 0; b < size; ++b) {
    if (covered.count(b) == 0) {
      EXPECT_EQ(rec[b], 0) << "byte " << b << " not a field";
    }
  }
}

std::vector<FieldAt> with_array(std::vector<FieldAt> fields, const char* name, size_t member, int width, int count,
                                const std::function<std::vector<int>(int)>& file, bool signed_byte = false) {
  // Element k lies k * width bytes after the first, and file(k) names its bytes. For power,
  // element 3 is at 56 + 3 * 2 = 62 and comes from file byte 35. The elements share one name, so a
  // failure trace does not tell them apart.
  for (int k = 0; k < count; ++k)
    fields.push_back({name, member + static_cast<size_t>(k * width), width, file(k), signed_byte});
  return fields;
}

// Together the entries use file bytes 0..53 without a gap. Byte 21 appears twice, for element and
// for element_guard[0].
std::vector<FieldAt> item_fields() {
  std::vector<FieldAt> f = {
      {"kind", 16, 1, {0}},
      {"price", 20, 4, {1, 2, 3, 4}},
      {"param1", 24, 1, {5}},
      {"passive_ability", 25, 1, {6}},
      {"param2", 26, 2, {7, 8}},
      {"param3", 28, 2, {9, 10}},
      {"param4", 30, 1, {11}},
      {"param5", 31, 1, {12}},
      {"use_flags", 32, 2, {13, 14}},
      {"flag_word2", 34, 2, {15, 16}},
      {"flag_word3", 36, 2, {17, 18}},
      {"equip_flags", 38, 2, {19, 20}},
      {"element", 40, 1, {21}},
      {"element_guard[0]", 41, 1, {21}},
      {"element_guard[1]", 42, 1, {22}},
      {"element_guard[2]", 43, 1, {23}},
      {"element_guard[3]", 44, 1, {24}},
      {"flags", 46, 2, {25, 26}},
      {"type", 48, 1, {27}},
      {"status", 49, 1, {28}},
      {"attr", 52, 4, {31, 29, 30}},
      {"effect", 74, 2, {41}},
      {"effect_value", 76, 2, {42}},
      {"param7", 88, 2, {48, 49}},
      {"param8", 90, 2, {50}, true},
      {"equip_jobs", 92, 4, {53, 51, 52}},
  };
  f = with_array(f, "power", 56, 2, 4, [](int k) { return std::vector<int>{32 + k}; });
  // The flag marks these as signed, unlike power above: file byte 0xF0 has to arrive as -16,
  // stored as 0xFFF0, and not as 240.
  f = with_array(
      f, "stat_up", 64, 2, 5, [](int k) { return std::vector<int>{36 + k}; }, true);
  return with_array(f, "param6", 78, 2, 5, [](int k) { return std::vector<int>{43 + k}; });
}

std::vector<FieldAt> magic_fields() {
  std::vector<FieldAt> f = {
      {"category", 16, 1, {0}},
      {"level", 17, 1, {1}},
      {"param1", 20, 4, {2, 3, 4, 5}},
      {"param2", 24, 1, {6}},
      {"mp_cost", 25, 1, {7}},
      {"param3", 26, 1, {8}},
      {"param4", 28, 2, {9, 10}},
      {"param5", 30, 2, {11, 12}},
      {"use_flags", 32, 1, {13}},
      {"param9", 68, 1, {14}},
      {"value[7]", 48, 2, {}},
      {"value[8]", 50, 2, {26}},
      {"value[9]", 52, 2, {27}},
      {"value_long", 56, 4, {22, 23, 24, 25}},
      {"value_word", 54, 2, {28, 29}},
      {"param6", 60, 1, {30}},
      {"param7", 61, 1, {31}},
      {"condition_byte", 62, 1, {32}},
      {"condition_mask", 64, 2, {33, 34}},
      {"param8", 66, 2, {35, 36}},
      {"pair_value[0]", 70, 2, {37, 38}},
      {"pair_byte[0]", 78, 1, {39}},
      {"pair_value[1]", 72, 2, {40, 41}},
      {"pair_byte[1]", 79, 1, {42}},
      {"pair_value[2]", 74, 2, {43, 44}},
      {"pair_byte[2]", 80, 1, {45}},
      {"pair_value[3]", 76, 2, {46}},
      {"pair_byte[3]", 81, 1, {47}},
      {"param11", 86, 2, {52, 53}},
  };
  // Seven elements and not ten: entries 7, 8 and 9 are listed singly above because they do not
  // continue the run of file bytes 15..21.
  f = with_array(f, "value", 34, 2, 7, [](int k) { return std::vector<int>{15 + k}; });
  return with_array(f, "param10", 82, 1, 4, [](int k) { return std::vector<int>{48 + k}; });
}

std::vector<FieldAt> job_fields() {
  std::vector<FieldAt> f = {
      {"member_mask", 16, 1, {0}},   {"model_job[0]", 17, 1, {1}},
      {"model_pose[0]", 20, 1, {2}}, {"model_job[1]", 18, 1, {3}},
      {"model_pose[1]", 21, 1, {4}}, {"model_job[2]", 19, 1, {}},
      {"model_pose[2]", 22, 1, {}},  {"equip_kinds", 24, 4, {5, 6, 7, 8}},
      {"hp_rate", 29, 1, {9}},       {"mp_rate", 30, 1, {10}},
      {"equip_group", 28, 1, {16}},  {"slots", 36, 1, {17}},
      {"param1", 144, 1, {124}},     {"flags", 145, 1, {125}},
  };
  f = with_array(f, "stat_rate", 31, 1, 5, [](int k) { return std::vector<int>{11 + k}; });
  f = with_array(f, "innate_ability", 37, 1, 6, [](int k) { return std::vector<int>{18 + k}; });
  // The stride of five is one level's group in the file. Level 19 uses bytes 119..123 across the
  // three arrays, so param1 follows at 124.
  f = with_array(f, "ap_table", 44, 2, 20, [](int k) { return std::vector<int>{24 + 5 * k, 25 + 5 * k}; });
  f = with_array(f, "reward_kind", 84, 1, 20, [](int k) { return std::vector<int>{26 + 5 * k}; });
  return with_array(f, "reward_value", 104, 2, 20, [](int k) { return std::vector<int>{27 + 5 * k, 28 + 5 * k}; });
}

std::vector<FieldAt> command_fields() {
  return {
      {"param1", 16, 2, {0, 1}},
      {"param2", 18, 1, {2}},
      {"param3", 20, 2, {3, 4}},
      {"param4", 22, 1, {5}},
      {"param5", 24, 2, {6, 7}},
      {"param6", 26, 2, {8, 9}},
      {"param7", 28, 1, {10}},
      {"command_flags", 30, 2, {11, 12}},
      {"magic_category", 32, 4, {13, 14, 15, 16}},
      {"param8", 36, 2, {17, 18}},
      {"param9", 38, 1, {19}},
      {"param10", 40, 2, {20, 21}},
      {"member_mask", 42, 1, {22}},
      {"order", 43, 1, {23}},
      {"flags", 44, 1, {24}},
  };
}

// guard and rule are signed members, but both sides are compared as raw 16-bit patterns, so file
// bytes FF FE are expected as 0xFFFE and no sign flag is needed.
std::vector<FieldAt> passive_fields() {
  return {
      {"slot_size", 16, 1, {0}},
      {"stat_mask", 17, 1, {1}},
      {"stat_add", 18, 1, {2}},
      {"stat_rate", 19, 1, {3}},
      {"group", 20, 1, {4}},
      {"rank", 21, 1, {5}},
      {"command", 22, 1, {6}},
      {"magic_level", 24, 2, {7, 8}},
      {"equip_kinds", 28, 4, {9, 10, 11, 12}},
      {"guard", 32, 2, {13, 14}},
      {"rule", 34, 2, {15, 16}},
      {"attr", 36, 1, {17}},
      {"effect[0]", 37, 1, {18}},
      {"effect_value[0]", 39, 1, {19}},
      {"effect[1]", 38, 1, {20}},
      {"effect_value[1]", 40, 1, {21}},
      {"menu_order", 41, 1, {22}},
      {"menu_kind", 42, 1, {23}},
  };
}

// Nine file bytes spread over twelve in memory: each part's kind is one byte in the file and two
// here, and one byte of padding follows rate.
std::vector<FieldAt> fusion_fields() {
  return {
      {"magic", 0, 2, {0, 1}},      {"rate", 2, 1, {2}},         {"part[0].kind", 4, 2, {3}},
      {"part[0].id", 6, 2, {4, 5}}, {"part[1].kind", 8, 2, {6}}, {"part[1].id", 10, 2, {7, 8}},
  };
}

std::vector<FieldAt> enemy_fields() {
  std::vector<FieldAt> f = {
      {"param1", 8, 1, {0}},
      {"param2", 9, 1, {1}},
      {"param3", 12, 4, {2, 3, 4, 5}},
      {"param4", 16, 4, {6, 7, 8, 9}},
      {"param5", 20, 4, {10, 11, 12, 13}},
      {"param6", 24, 1, {14}},
      {"param8", 44, 2, {33, 34}},
      {"param9", 46, 1, {35}},
      {"param10", 48, 2, {36, 37}},
      {"param11", 52, 4, {38, 39, 40, 41}},
      {"param12", 56, 4, {42, 43, 44, 45}},
      {"param13[0]", 60, 1, {46}},
      {"param13[1]", 61, 1, {47}},
      {"param14[0]", 64, 2, {48, 49}},
      {"param13[2]", 62, 1, {50}},
      {"param14[1]", 66, 2, {51, 52}},
      {"param13[3]", 63, 1, {53}},
      {"param14[2]", 68, 2, {54, 55}},
      {"param15", 70, 2, {56, 57}},
      {"param16", 72, 1, {58}},
      {"param17", 73, 1, {59}},
      {"param18", 74, 2, {60, 61}},
      {"param19", 76, 2, {62, 63}},
  };
  // The 18 entries take file bytes 15..32, between param6 at 14 and param8 at 33.
  return with_array(f, "param7", 25, 1, 18, [](int k) { return std::vector<int>{15 + k}; });
}

class DataTablesTest : public DataTest {
 protected:
  uint64_t load_master(const MasterData& m) { return load(m.bytes); }
  // Runs eight loaders over the same block. Each has to return 1, even for the damaged files
  // further down, where the failure list and not the result tells what went wrong. Each also has
  // to leave the game's shared reader closed, with buffer 0 and position -1, before the next one
  // starts.
  void load_all(uint64_t file) {
    for (GuestFn fn : {GameClass_LoadItemData, GameClass_LoadMagicData, GameClass_LoadJobData,
                       GameClass_LoadCommandAbility, GameClass_LoadPassiveAbility, GameClass_LoadFusionData,
                       GameClass_LoadScenarioData, GameClass_LoadMonsterData}) {
      EXPECT_EQ(method(fn, {file}), 1u);
      EXPECT_EQ(game().rom_reader.rom_buffer, 0u);
      EXPECT_EQ(game().rom_reader.rom_point, -1);
    }
  }
  // The fixed part of record r of the table of `word`, as the file holds it.
  static std::vector<uint8_t> fixed_of(const MasterData& m, int word, size_t r) {
    const size_t at = m.fixed_at(word, r);
    // The chain ends in the enemy length, so a word that has no branch, such as the story table's,
    // would silently get that length.
    const size_t n = word == kItemWord      ? kItemFixed
                     : word == kMagicWord   ? kMagicFixed
                     : word == kJobWord     ? kJobFixed
                     : word == kCommandWord ? kCommandFixed
                     : word == kPassiveWord ? kPassiveFixed
                     : word == kFusionWord  ? kFusionFixed
                                            : kEnemyFixed;
    return std::vector<uint8_t>(m.bytes.begin() + static_cast<long>(at), m.bytes.begin() + static_cast<long>(at + n));
  }
};

// Two or three records per table, every byte of a fixed part different:
// each field at its place, signed bytes against zero-extended ones, the
// 24-bit words, the entries never loaded.
TEST_F(DataTablesTest, EveryFieldAtItsPlace) {
  const MasterData m = small_master_data().build();
  load_all(load_master(m));
  // The first failure is indexed only when there is one, since the message is built from a list
  // that is normally empty.
  EXPECT_EQ(data_failure_count(), 0u) << (data_failure_count() ? data_failures()[0] : "");
  struct Table {
    const char* what;
    int word;
    int32_t count;
    uint64_t data;
    size_t size;
    std::vector<FieldAt> fields;
  };
  // Has to be built after load_all, because the counts and table addresses are read from the game
  // object here. The item row states its 3 records itself, as the item array is 640 long in any
  // case.
  const Table tables[] = {
      {"items", kItemWord, 3, guest_addr(&game().items[0]), sizeof(ITEM_DATA), item_fields()},
      {"magic", kMagicWord, game().magic_count, game().mgc_table, sizeof(MGC_DATA), magic_fields()},
      {"jobs", kJobWord, game().job_count, game().job_table, sizeof(JOB_DATA), job_fields()},
      {"commands", kCommandWord, game().command_ability_count, game().command_ability_data, sizeof(COMMANDABILITY_DATA),
       command_fields()},
      {"passives", kPassiveWord, game().passive_ability_count, game().passive_ability_data, sizeof(PASSIVEABILITY_DATA),
       passive_fields()},
      {"fusions", kFusionWord, game().fusion_count, game().fusion_data, sizeof(FUSION_DATA), fusion_fields()},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.what);
    // Stops the test on a wrong count, before the loop below asks the builder for the bytes of a
    // record that the file does not have.
    ASSERT_EQ(static_cast<size_t>(t.count), m.sections.at(t.word).fixed_at.size());
    // The items lie inside the game object and have no tracked block of their own, so their row
    // checks the magic table instead. Type 2 is the memory list that the fixture made current
    // before the load.
    EXPECT_EQ(tracked_type(t.word == kItemWord ? game().mgc_table : t.data), 2);
    for (int32_t i = 0; i < t.count; ++i) {
      SCOPED_TRACE(i);
      expect_fields(guest_ptr<uint8_t>(t.data + static_cast<uint64_t>(i) * t.size), t.size, fixed_of(m, t.word, i),
                    t.fields);
    }
  }
  // Enemies: record 1 is absent (0xFF) and stays zero; record 2 is read from
  // the byte after it.
  ASSERT_EQ(game().enemy_count, 3);
  const auto* enemies = guest_ptr<uint8_t>(game().enemy_data);
  expect_fields(enemies, sizeof(ENEMY_DATA), fixed_of(m, kEnemyWord, 0), enemy_fields());
  // The absent enemy still takes up its 80 bytes, which is why record 2 is looked for at 160.
  for (size_t b = 0; b < sizeof(ENEMY_DATA); ++b) EXPECT_EQ(enemies[sizeof(ENEMY_DATA) + b], 0) << b;
  expect_fields(enemies + 2 * sizeof(ENEMY_DATA), sizeof(ENEMY_DATA), fixed_of(m, kEnemyWord, 2), enemy_fields());
  // The command lists: one byte and one s32 per command ability, zero, list 2.
  ASSERT_NE(game().command_list_flags, 0u);
  ASSERT_NE(game().command_list_ids, 0u);
  EXPECT_EQ(tracked_size(game().command_list_flags), 3);
  EXPECT_EQ(tracked_size(game().command_list_ids), 12);
  EXPECT_EQ(tracked_type(game().command_list_ids), 2);
  // The items from the count on: kind 25, nothing else.
  for (int i = 3; i < kItemCount; ++i) {
    const auto* rec = reinterpret_cast<const uint8_t*>(&game().items[i]);
    // Byte 16 is kind, the one byte an unused item id has set.
    EXPECT_EQ(rec[16], 25) << i;
    for (size_t b = 0; b < sizeof(ITEM_DATA); ++b) {
      if (b != 16) {
        EXPECT_EQ(rec[b], 0) << i << " byte " << b;
      }
    }
  }
}

TEST_F(DataTablesTest, ItemCounts) {
  struct Case {
    const char* what;
    int records;
    int read;  // records taken from the file
  };
  const Case cases[] = {{"none", 0, 0}, {"three", 3, 3}, {"700", 700, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the records of the previous case would still be in the array and could hide a
    // loader that leaves entries untouched.
    fresh_game();
    std::vector<Record> records;
    for (int i = 0; i < c.records; ++i) records.push_back(item_record(i));
    MasterDataBuilder b;
    b.section(kItemWord, table_section(records));
    const MasterData m = b.build();
    // A marker that has to survive the load: with 700 records in the file, a loader that went on
    // to record 640 would overwrite it.
    game().enemy_data = 0x1234;  // the field after the 640 records
    EXPECT_EQ(method(GameClass_LoadItemData, {load_master(m)}), 1u);
    for (int i = 0; i < c.read; ++i) EXPECT_EQ(game().items[i].kind, m.bytes[m.fixed_at(kItemWord, i)]) << i;
    for (int i = c.read; i < kItemCount; ++i) EXPECT_EQ(game().items[i].kind, 25) << i;
    // Only the 700-record case gets here. It compares the last slot in full, to show that the
    // limit does not cut off record 639 itself.
    if (c.read == kItemCount) {
      expect_fields(reinterpret_cast<const uint8_t*>(&game().items[639]), sizeof(ITEM_DATA),
                    fixed_of(m, kItemWord, 639), item_fields());
    }
    EXPECT_EQ(game().enemy_data, 0x1234u);
    // The 60 records beyond the array are dropped without being recorded as a failure.
    EXPECT_EQ(data_failure_count(), 0u);
  }
}

TEST_F(DataTablesTest, Getters) {
  MasterDataBuilder b = small_master_data();
  // Four fusions for the magics 7, 5, 5 and -2. The repeated 5 tests which record wins, and the
  // differing rates 10, 20, 30 and 40 tell the records apart.
  b.section(kFusionWord, table_section({fusion(7, 10, 1, 2, 2, 3), fusion(5, 20, 1, 4, 2, 5), fusion(5, 30, 2, 6, 1, 7),
                                        fusion(-2, 40, 1, 8, 1, 9)}));
  const MasterData m = b.build();
  load_all(load_master(m));
  struct Case {
    const char* what;
    GuestFn fn;
    int32_t i;
    uint64_t want;
  };
  const uint64_t items = guest_addr(&game().items[0]);
  // For the table getters the interesting indices are the count itself, which is the first one
  // outside, and negative ones; both have to give 0. The wanted addresses are taken from the game
  // object, so the load has to come first.
  const Case cases[] = {
      {"item 0", GameClass_GetItemData, 0, items},
      {"item 639", GameClass_GetItemData, 639, items + 639 * sizeof(ITEM_DATA)},
      {"item -1", GameClass_GetItemData, -1, 0},
      {"item 640", GameClass_GetItemData, 640, 0},
      {"magic 2", GameClass_GetMgcData, 2, game().mgc_table + 2 * sizeof(MGC_DATA)},
      {"magic 3", GameClass_GetMgcData, 3, 0},
      {"magic -1", GameClass_GetMgcData, -1, 0},
      {"job 1", GameClass_GetJobData, 1, game().job_table + sizeof(JOB_DATA)},
      {"job 2", GameClass_GetJobData, 2, 0},
      {"command 2", GameClass_GetCommandAbilityData, 2, game().command_ability_data + 2 * sizeof(COMMANDABILITY_DATA)},
      {"command 3", GameClass_GetCommandAbilityData, 3, 0},
      {"passive 1", GameClass_GetPassiveAbilityData, 1, game().passive_ability_data + sizeof(PASSIVEABILITY_DATA)},
      {"passive -5", GameClass_GetPassiveAbilityData, -5, 0},
      {"enemy 1", GameClass_GetEnemyData, 1, game().enemy_data + sizeof(ENEMY_DATA)},
      {"enemy 3", GameClass_GetEnemyData, 3, 0},
      {"fusion 3", GameClass_GetFusionData, 3, game().fusion_data + 3 * sizeof(FUSION_DATA)},
      {"fusion 4", GameClass_GetFusionData, 4, 0},
      {"fusion of 5: the lower of two", GameClass_GetFusionToInvokeMagic, 5, game().fusion_data + sizeof(FUSION_DATA)},
      {"fusion of 7", GameClass_GetFusionToInvokeMagic, 7, game().fusion_data},
      {"fusion of -2", GameClass_GetFusionToInvokeMagic, -2, game().fusion_data + 3 * sizeof(FUSION_DATA)},
      {"fusion of 0xfffe", GameClass_GetFusionToInvokeMagic, 0xfffe, 0},
      {"fusion of 6", GameClass_GetFusionToInvokeMagic, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cast passes -1 as 0xFFFFFFFF with the upper half of the 64-bit argument zero, so the
    // getter has to treat the low 32 bits as a signed number.
    EXPECT_EQ(method(c.fn, {static_cast<uint32_t>(c.i)}), c.want);
  }
  const auto* f = guest_ptr<FUSION_DATA>(game().fusion_data + sizeof(FUSION_DATA));
  // Rate 20 belongs to record 1. Record 2, the other fusion for magic 5, has 30.
  EXPECT_EQ(f->rate, 20);
  EXPECT_EQ(f->part[0].kind, 1);
  EXPECT_EQ(f->part[1].id, 5);
  // The records stay in memory and still contain magic 5, so a result of 0 shows that the search
  // is bounded by the count.
  game().fusion_count = 0;
  EXPECT_EQ(method(GameClass_GetFusionToInvokeMagic, {5}), 0u);
}

TEST_F(DataTablesTest, MapNames) {
  // Without names, and with three: index 0 and indices outside give the
  // default text.
  const char* names[] = {"zero", "one", "two"};
  std::vector<uint64_t> entries;
  for (const char* n : names) entries.push_back(text(n));
  // Fetched while the game has no names yet, to get the address that the later cases compare with.
  const uint64_t fallback = method(GameClass_GetMapName, {1});
  EXPECT_EQ(text_at(fallback), "");
  // The game object only gets the address of the vector's storage, so entries has to stay alive
  // and unchanged during the calls below.
  game().map_names.entries = guest_addr(entries.data());
  game().map_names.count = 3;
  struct Case {
    int32_t i;
    std::string want;
  };
  const Case cases[] = {{0, ""}, {1, "one"}, {2, "two"}, {3, ""}, {-1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    const uint64_t got = method(GameClass_GetMapName, {static_cast<uint32_t>(c.i)});
    EXPECT_EQ(text_at(got), c.want);
    if (c.want.empty()) {
      // Compares addresses and not just text: the fallback has to be the same string each time.
      EXPECT_EQ(got, fallback);
    }
  }
}

// Damaged master files: nothing is read outside the file and each failure
// is recorded under its table.
TEST_F(DataTablesTest, DamagedMasterFiles) {
  struct Table {
    const char* name;
    int word;
  };
  // Each name has to match the start of the failure line that the loader records, so rewording
  // those lines means changing this list too.
  const Table tables[] = {{"item table", kItemWord},
                          {"magic table", kMagicWord},
                          {"job table", kJobWord},
                          {"command ability table", kCommandWord},
                          {"passive ability table", kPassiveWord},
                          {"fusion table", kFusionWord},
                          {"story table", kStoryWord},
                          {"enemy table", kEnemyWord}};
  enum Damage { kCutShort, kCountMax, kPastTheEnd, kNegative };
  for (const Table& t : tables) {
    for (Damage d : {kCutShort, kCountMax, kPastTheEnd, kNegative}) {
      SCOPED_TRACE(std::string(t.name) + " damage " + std::to_string(d));
      fresh_game();
      // Built anew for each case, because the damage below changes the bytes in place.
      MasterData m = small_master_data().build();
      switch (d) {
        case kCutShort:
          // Drops the section's last byte and whatever follows it in the file, so other tables may
          // fail in the same run.
          m.bytes.resize(m.section_end(t.word) - 1);
          break;
        case kCountMax:
          // 0x7fff is 32767, the largest signed 16-bit count and far more records than this small
          // file has.
          m.set_count(t.word, 0x7fff);
          break;
        case kPastTheEnd:
          // Points 100 bytes beyond the end of the file.
          m.set_offset(t.word, static_cast<int32_t>(m.bytes.size()) + 100);
          break;
        case kNegative:
          // A negative offset would put the table before the start of the block.
          m.set_offset(t.word, -8);
          break;
      }
      load_all(load_master(m));
      bool named = false;
      // rfind with position 0 matches only at the start of the line. Any one line for the table is
      // enough, since the same damage can make other loaders record failures of their own.
      for (const std::string& line : data_failures()) named = named || line.rfind(t.name, 0) == 0;
      EXPECT_TRUE(named);
      EXPECT_FALSE(rom_reader_overrun(game_addr()));
    }
  }
  // The tables read before a cut keep their whole records; the cut one is
  // lowered to the records it holds whole.
  MasterData m = small_master_data().build();
  // Leaves record 2 one byte short of its fixed part, so only records 0 and 1 are whole and the
  // count drops to 2.
  m.bytes.resize(m.fixed_at(kMagicWord, 2) + kMagicFixed - 1);
  fresh_game();
  EXPECT_EQ(method(GameClass_LoadMagicData, {load_master(m)}), 1u);
  EXPECT_EQ(game().magic_count, 2);
  ASSERT_EQ(data_failure_count(), 1u);
  // An item cut short is an unused id like those after the count.
  m = small_master_data().build();
  // Keeps 30 bytes of item 1, which is enough to include its kind and price. The checks below want
  // neither of them kept: a partly read item has to be cleared again.
  m.bytes.resize(m.fixed_at(kItemWord, 1) + 30);
  fresh_game();
  EXPECT_EQ(method(GameClass_LoadItemData, {load_master(m)}), 1u);
  EXPECT_EQ(game().items[0].kind, m.bytes[m.fixed_at(kItemWord, 0)]);
  EXPECT_EQ(game().items[1].kind, 25);
  EXPECT_EQ(game().items[1].price, 0u);
  EXPECT_EQ(data_failure_count(), 1u);
  // An empty story table: recorded, no slot word read.
  MasterDataBuilder b = small_master_data();
  b.section(kStoryWord, story_section({}));
  fresh_game();
  EXPECT_EQ(method(GameClass_LoadScenarioData, {load_master(b.build())}), 1u);
  EXPECT_EQ(game().story_count, 0);
  // Checked with ASSERT because the next line indexes the list.
  ASSERT_EQ(data_failure_count(), 1u);
  EXPECT_EQ(data_failures()[0], "story table: no story part");
}

}  // namespace
