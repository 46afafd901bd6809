// LoadFormation on built formation files: the enemy list, the record's flag
// and value, the story's table, empty entries, and files cut short.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/formation.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/files.guest.h"
#include "runtime/image.h"
#include "support/formation_builder.h"
#include "support/game_object_fixture.h"
#include "support/test_files.h"

namespace {

using formation_test::Enemy;
using formation_test::Record;
using formation_test::Story;

// Runs the loader on a file that each test writes into the storage directory under the name given
// in SetUp. LoadFormation loads and releases the buffer itself, so a test can rewrite the file
// between two loads and the second one sees the new bytes.
class FormationTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetStorageDirectory);
    start_memory_lists();
    call(BufferControl_Set, {buffer(), text("formation.bin")});
  }
  void TearDown() override {
    call(BufferControl_Init, {buffer()});
    GameObjectTest::TearDown();
  }
  uint64_t buffer() { return at(game().battle_buffer[0]); }
  void use(const std::string& bytes) { write_file(storage_path("formation.bin"), bytes); }
  void load(int32_t n) { call(BattleClass_LoadFormation, {at(game().battle), static_cast<uint32_t>(n)}); }
  BattleClass& battle() { return game().battle; }
  // The list as it was before: a marker in every value.
  void mark() {
    // The count of 5 and the 77s must be gone after a load, even one that finds no record, since
    // the loader clears the list first. The value 1234 is overwritten only from a record's head,
    // so its survival shows that none was read; the flag also stays 1 when the record's own flag
    // is 0.
    battle().appear_count = 5;
    for (auto& e : battle().appear)
      for (int32_t& v : e) v = 77;
    battle().auto_battle = 1;
    battle().script_entry = 1234;
  }
  void expect_list(const std::vector<Enemy>& want) {
    EXPECT_EQ(battle().appear_count, static_cast<int32_t>(want.size()));
    // Rows past the wanted count must hold -1, the 0xFF fill the loader starts with, and not the
    // 77 of mark().
    for (size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      const int32_t* e = battle().appear[i];
      if (i < want.size()) {
        EXPECT_EQ(e[0], want[i].index);
        EXPECT_EQ(e[1], want[i].x);
        EXPECT_EQ(e[2], want[i].y);
        EXPECT_EQ(e[3], want[i].flags);
      } else {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(e[k], -1) << k;
      }
    }
  }
};

// The values differ from enemy to enemy, so a shifted or swapped field shows up. x is negative
// from the second enemy on, and the flags wrap as a byte: enemy 7 has 7 * 37 = 259, stored as 3.
std::vector<Enemy> enemies(int count) {
  std::vector<Enemy> v;
  for (int i = 0; i < count; ++i)
    v.push_back({static_cast<int16_t>(10 + i), static_cast<int16_t>(-20 * i), static_cast<int16_t>(300 + i),
                 static_cast<uint8_t>(i * 37)});
  return v;
}

// Every field of the record, the story's table chosen, at most 8 enemies.
TEST_F(FormationTest, ReadsTheRecordOfTheStory) {
  const Record plain{0, 7, {{5, 40, 60, 2}}, {{1, 2, 0x1234}}};
  // Sign handling: the shorts -2, -3, -100 and -1 must come back negative, while the flags byte
  // 0xC8 must read as 200 and not as -56.
  const Record signs{1, -2, {{-3, -100, -1, 0xC8}, {0x7FFF, 0, 0, 0xFF}}, {}};
  const Record ten{0, 300, enemies(10), {{0, 1, 2}, {1, 3, 4}}};
  const Record none{0, 0, {}, {}};
  const formation_test::File f = formation_test::build({
      Story{{nullptr, &plain, &signs}},
      Story{{&ten, nullptr, &none, &plain}},
  });
  use(f.str());
  struct Case {
    const char* what;
    int32_t story, n;
    const Record* want;  // null: the entry is empty
  };
  const Case cases[] = {
      {"story 0's first formation", 0, 1, &plain},
      {"flag, negative values, flags zero-extended", 0, 2, &signs},
      {"ten enemies keep eight", 1, 0, &ten},
      {"the second story's table", 1, 3, &plain},
      {"no enemies", 1, 2, &none},
      {"entry 0 is empty", 0, 0, nullptr},
      {"an empty entry of the second story", 1, 1, nullptr},
      {"a negative number outside the file", 0, -100000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mark();
    // The story picks the header word at 4 * (story + 1): byte 4 for story 0, byte 8 for story 1.
    game().story_no = c.story;
    load(c.n);
    // The number is stored before the file is looked at, so it is expected for empty entries too.
    EXPECT_EQ(battle().script_word, c.n);
    if (c.want == nullptr) {
      expect_list({});
      EXPECT_EQ(battle().auto_battle, 1) << "unchanged";
      EXPECT_EQ(battle().script_entry, 1234) << "unchanged";
    } else {
      std::vector<Enemy> kept = c.want->enemies;
      if (kept.size() > 8) kept.resize(8);
      expect_list(kept);
      // A nonzero flag in the record turns auto battle off; a zero one leaves the 1 from mark().
      EXPECT_EQ(battle().auto_battle, c.want->auto_off != 0 ? 0 : 1);
      EXPECT_EQ(battle().script_entry, c.want->value);
    }
    EXPECT_EQ(game().battle_buffer[0].useCount, 0) << "released";
    EXPECT_EQ(game().battle_buffer[0].buffer.data, 0u) << "freed";
  }
}

// Files cut short or missing: nothing is read past the data's end; an enemy
// cut off ends the list there.
TEST_F(FormationTest, ReadsOnlyInsideTheFile) {
  const Record four{1, 9, enemies(4), {}};
  const formation_test::File f = formation_test::build({Story{{nullptr, &four}}});
  const uint32_t record = f.records[0][1];
  struct Case {
    const char* what;
    int64_t keep;  // bytes of the file kept; -1 no file
    int enemies;   // listed
    bool read;     // the record's head was read
  };
  // The cuts follow the loader's bounds. The head takes 4 bytes and an enemy 7, so four enemies
  // end at record + 4 + 28. The third starts at record + 18 and has 6 of its 7 bytes here, so two
  // are listed. Formation 1's entry is bytes 2 and 3 of the table and story 0's header word is
  // bytes 4 to 7, so 3 and 6 bytes fall short.
  const Case cases[] = {
      {"whole", static_cast<int64_t>(f.bytes.size()), 4, true},
      {"party count cut off", record + 4 + 28, 4, true},
      {"inside the third enemy", record + 4 + 14 + 6, 2, true},
      {"right after the enemy count", record + 4, 0, true},
      {"inside the record's head", record + 3, 0, false},
      {"inside the table", f.tables[0] + 3, 0, false},
      {"inside the header", 6, 0, false},
      {"empty file", 0, 0, false},
      {"no file", -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.keep < 0)
      std::filesystem::remove(storage_path("formation.bin"));
    else
      use(f.str().substr(0, static_cast<size_t>(c.keep)));
    mark();
    game().story_no = 0;
    load(1);
    std::vector<Enemy> want = four.enemies;
    want.resize(static_cast<size_t>(c.enemies));
    expect_list(want);
    EXPECT_EQ(battle().script_word, 1);
    EXPECT_EQ(battle().auto_battle, c.read ? 0 : 1);
    EXPECT_EQ(battle().script_entry, c.read ? 9 : 1234);
    EXPECT_EQ(game().battle_buffer[0].buffer.data, 0u);
    game().battle_buffer[0].useCount = 0;  // a failed load's release counts below 0
  }
}

// A story number outside the header reads nothing.
TEST_F(FormationTest, AStoryOutsideTheHeaderIsEmpty) {
  const Record one{0, 1, enemies(1), {}};
  use(formation_test::build({Story{{nullptr, &one}}}).str());
  // The header offset is computed in 64 bits. For 1 << 30 it is 2^32 + 4, which in 32 bits would
  // wrap to 4, story 0's word, and list its enemy. The negative stories give offsets below 0.
  for (const int32_t story : {-2, -100, 1 << 30, INT32_MAX}) {
    SCOPED_TRACE(story);
    mark();
    game().story_no = story;
    load(1);
    expect_list({});
    EXPECT_EQ(battle().script_entry, 1234);
  }
}

// The third story's table, reached by its header word, and the function
// called at its image offset as the scripted battles call it.
TEST_F(FormationTest, TheThirdStoryByItsAddress) {
  const Record a{0, 1, enemies(1), {}};
  const Record b{1, 25, enemies(3), {{2, 9, 0x0102}}};
  // The third story's header word is at 4 * (2 + 1) = 12. The first two stories do not hold b, so
  // a wrong table cannot give its three enemies.
  use(formation_test::build({Story{{nullptr, &a}}, Story{{nullptr, &a}}, Story{{&a, nullptr, &b}}}).str());
  mark();
  game().story_no = 2;
  uint64_t args[2] = {at(game().battle), 2};
  guest_call(ctx(), guest_image_addr(0x3aba3c), 2, args);
  expect_list(b.enemies);
  EXPECT_EQ(battle().script_entry, 25);
  EXPECT_EQ(battle().script_word, 2);
  EXPECT_EQ(battle().auto_battle, 0);
  EXPECT_EQ(game().battle_buffer[0].useCount, 0);
}

}  // namespace
