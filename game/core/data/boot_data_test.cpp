#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/boot_data.guest.h"
#include "game/core/data/data_test_fixture.h"
#include "game/engine/platform/jni_calls.h"
#include "runtime/jni.h"
#include "support/jni_recorder.h"

namespace {

using namespace gamedata;

class BootDataTest : public DataTest {
 protected:
  // The small data set with a level table of `levels` entries.
  static MasterData master(int levels) {
    std::vector<Level> table;
    for (int l = 0; l < levels; ++l) table.push_back({int16_t(10 * l), int16_t(l), uint8_t(l), uint32_t(1000 * l)});
    return small_master_data().section(kLevelWord, level_section(table)).build();
  }
  // The byte array given to setupLevelTbl, or none.
  static const JniObject* java_table(const JniRecorder& jni) {
    for (const JniRecorder::Call& c : jni.calls())
      if (c.slot == engine::kJniCallStaticVoidMethod && c.method == "setupLevelTbl")
        return guest_ptr<const JniObject>(c.args[0]);
    return nullptr;
  }
};

// The game's 99 levels: a copy in list 2 and the same 893 bytes in Java.
TEST_F(BootDataTest, TheLevelTableIsCopiedAndHandedToJava) {
  const MasterData m = master(99);
  const uint64_t data = load(m.bytes);
  JniRecorder jni;
  EXPECT_EQ(method(GameClass_SetupLevelTable, {data}) & 0xff, 1u);
  const size_t at = m.section_at.at(kLevelWord);
  const std::vector<uint8_t> section(m.bytes.begin() + at, m.bytes.begin() + at + 893);
  ASSERT_NE(game().level_table, 0u);
  EXPECT_NE(game().level_table, data + at);
  EXPECT_EQ(tracked_size(game().level_table), 893);
  EXPECT_EQ(tracked_type(game().level_table), 2);
  EXPECT_EQ(std::memcmp(guest_ptr<uint8_t>(game().level_table), section.data(), 893), 0);
  const JniObject* array = java_table(jni);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->kind, kJniByteArray);
  ASSERT_EQ(array->length, 893);
  EXPECT_EQ(std::memcmp(array->data, section.data(), 893), 0);
  EXPECT_EQ(jni.java(), (std::vector<std::string>{"lookup setupLevelTbl", "call setupLevelTbl"}));
  EXPECT_EQ(jni.count("GetStaticMethodID setupLevelTbl ([B)V"), 1);
}

// Bad level sections copy nothing and reach no Java.
TEST_F(BootDataTest, BadLevelSectionsFail) {
  const MasterData good = master(3);
  const size_t at = good.section_at.at(kLevelWord);
  auto with = [&](auto change) {
    MasterData m = good;
    change(m);
    return m.bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"file inside the header", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 39)},
      {"offset outside the file", with([](MasterData& m) { m.set_offset(kLevelWord, int32_t(m.bytes.size()) + 1); })},
      {"negative offset", with([](MasterData& m) { m.set_offset(kLevelWord, -4); })},
      {"end at the start", with([&](MasterData& m) { m.set_offset(kEnemyWord, int32_t(at)); })},
      {"end past the file", with([](MasterData& m) { m.set_offset(kEnemyWord, int32_t(m.bytes.size()) + 1); })},
      {"entries overrun the section", with([](MasterData& m) { m.set_count(kLevelWord, 4); })},
      {"negative count", with([](MasterData& m) { m.set_count(kLevelWord, -1); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_game();
    const uint64_t data = load(c.file);
    JniRecorder jni;
    EXPECT_EQ(method(GameClass_SetupLevelTable, {data}) & 0xff, 0u);
    EXPECT_EQ(game().level_table, 0u);
    EXPECT_EQ(data_failure_count(), 1u);
    EXPECT_EQ(java_table(jni), nullptr);
  }
}

}  // namespace
