#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/core/data/boot_data.guest.h"
#include "game/core/data/data_test_fixture.h"
#include "game/core/state/state_provider.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/scene/anm_ctrl.h"
#include "runtime/guest_hooks.h"
#include "runtime/jni.h"
#include "support/address_limit.h"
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

// ---- The boot load ---------------------------------------------------------------------

// What the level-cap hook saw, and the longer table it puts in place.
struct LevelHookSeen {
  int calls = 0;
  uint64_t site = 0, x19 = 0, x25 = 0, table_before = 0;
  uint64_t replacement = 0;  // stored at the game object's levelTable when set
};
LevelHookSeen g_level_hook;

int level_cap_hook(GuestContext* ctx, uint64_t site) {
  g_level_hook.calls += 1;
  g_level_hook.site = site;
  g_level_hook.x19 = ctx->x[19];
  g_level_hook.x25 = ctx->x[25];
  g_level_hook.table_before = guest_read<uint64_t>(ctx->x[19] + 0x213f8);
  if (g_level_hook.replacement != 0) guest_write<uint64_t>(ctx->x[19] + 0x213f8, g_level_hook.replacement);
  return 0;
}

// A whole data set in the storage folder: master data with the game's 99
// levels, the seven resource files, story part 0 with its messages and the
// start data of two members.
class BootLoadTest : public BootDataTest {
 public:
  void SetUp() override {
    BootDataTest::SetUp();
    call(SetStorageDirectory);
    g_level_hook = LevelHookSeen{};
    master_ = master(99);
    write_all();
  }
  void write_all() {
    write(StateRole::kMasterFileName, master_.bytes);
    for (size_t i = 0; i < std::size(kResources); ++i) write(kResources[i], resource(i));
    write_named(name_of(StateRole::kStoryFileFormat, 0), map_index(1, 1, 1, {{{1, 4}}}));
    write_named(name_of(StateRole::kStoryMessageFormat, 0), story_message_file({{"hello", "ann"}}));
    StartMember a, b;
    a.level = 5;
    b.level = 2;
    write(StateRole::kStartDataFileName, start_data_file({a, b}, 0, {}));
  }
  void TearDown() override {
    guest_hooks_reset_for_tests();
    std::filesystem::remove_all(storage_path("core"));
    BootDataTest::TearDown();
  }
  static constexpr StateRole kResources[] = {
      StateRole::kLayoutFileName,         StateRole::kFieldDataFileName,      StateRole::kCharaAnimeFileName,
      StateRole::kFieldResource1FileName, StateRole::kFieldResource2FileName, StateRole::kModelFileName,
      StateRole::kEffectFileName,
  };
  // Resource file i: 300 bytes of i + 1 (the field data's byte 286 the
  // chara animation speed).
  static std::vector<uint8_t> resource(size_t i) { return std::vector<uint8_t>(300, static_cast<uint8_t>(i + 1)); }
  // The game object's field of resource file i.
  const uint64_t& resource_field(size_t i) {
    const uint64_t* fields[] = {&game().layout_table,      &game().system_data_source, &game().chara_anime_table,
                                &game().field_resource1,   &game().field_resource2,    &game().battle_anime_pack,
                                &game().battle_effect_pack};
    return *fields[i];
  }
  std::string name_of(StateRole role, int n) {
    char name[64];
    std::snprintf(name, sizeof name, text_at(state_role(role)).c_str(), n);
    return name;
  }
  void write_named(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(storage_path(name).parent_path());
    std::ofstream out(storage_path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void write(StateRole role, const std::vector<uint8_t>& bytes) { write_named(text_at(state_role(role)), bytes); }
  void remove(StateRole role) { std::filesystem::remove(storage_path(text_at(state_role(role)))); }
  void remove_named(const std::string& name) { std::filesystem::remove(storage_path(name)); }
  bool boot(bool force) { return (method(GameClass_LoadBootData, {force ? 1u : 0u}) & 0xff) != 0; }
  static int32_t current_type() { return memory_lists().current; }

  MasterData master_;
};

// Every exit before the field's boot: the result, the memory-list type
// left current, what was loaded and whether the new game was built.
TEST_F(BootLoadTest, FailureExits) {
  struct Case {
    const char* what;
    std::function<void(BootLoadTest&)> damage;
    bool failure_recorded, java;  // a data failure; the level table handed to Java
    int raw_copies;               // of the three, in their order
    size_t resources_loaded;      // of the seven, in their order
    bool story_loaded, new_game;
  };
  auto with_master = [](std::function<void(MasterData&)> change) {
    return [change](BootLoadTest& t) {
      MasterData m = t.master_;
      change(m);
      t.write(StateRole::kMasterFileName, m.bytes);
    };
  };
  auto missing = [](StateRole role) { return [role](BootLoadTest& t) { t.remove(role); }; };
  auto missing_part_file = [](StateRole role) {
    return [role](BootLoadTest& t) { t.remove_named(t.name_of(role, 0)); };
  };
  std::vector<Case> cases = {
      {"missing master data file", missing(StateRole::kMasterFileName), true, false, 0, 0, false, false},
      {"master data inside its header",
       [](BootLoadTest& t) {
         t.write(StateRole::kMasterFileName,
                 std::vector<uint8_t>(t.master_.bytes.begin(), t.master_.bytes.begin() + 40));
       },
       true, false, 0, 0, false, false},
      {"level table overrunning its section", with_master([](MasterData& m) { m.set_count(kLevelWord, 100); }), true,
       false, 0, 0, false, false},
      {"item table offset outside the file",
       with_master([](MasterData& m) { m.set_offset(kItemWord, int32_t(m.bytes.size()) + 8); }), true, true, 3, 0,
       false, false},
      {"item table read past the file",
       with_master([](MasterData& m) { m.set_offset(kItemWord, int32_t(m.bytes.size()) - 2); }), true, true, 3, 0,
       false, false},
      {"magic links ending at their start",
       with_master([](MasterData& m) { m.set_offset(kMagicLinkWord + 4, int32_t(m.section_at.at(kMagicLinkWord))); }),
       true, true, 0, 0, false, false},
      {"weapon animations past the file",
       with_master([](MasterData& m) { m.set_offset(kWeaponAnimeWord + 4, int32_t(m.bytes.size()) + 1); }), true, true,
       1, 0, false, false},
      {"field table at a negative offset", with_master([](MasterData& m) { m.set_offset(kFieldTableWord, -8); }), true,
       true, 2, 0, false, false},
      {"missing story file", missing_part_file(StateRole::kStoryFileFormat), false, true, 3, 7, false, false},
      {"missing story messages", missing_part_file(StateRole::kStoryMessageFormat), false, true, 3, 7, false, false},
      {"missing start data", missing(StateRole::kStartDataFileName), false, true, 3, 7, true, true},
  };
  for (size_t i = 0; i < std::size(kResources); ++i)
    cases.push_back({"missing resource file", missing(kResources[i]), false, true, 3, i, false, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.resources_loaded) + " resources)");
    fresh_game();
    write_all();
    c.damage(*this);
    call(setMemoryListType, {5});
    JniRecorder jni;
    EXPECT_FALSE(boot(false));
    EXPECT_EQ(game().boot_loaded, 0);
    EXPECT_EQ(data_failure_count() != 0, c.failure_recorded);
    EXPECT_EQ(java_table(jni) != nullptr, c.java);
    EXPECT_EQ(game().level_table != 0, c.java);
    const uint64_t raw[] = {game().magic_link_table, game().weapon_anime_table, game().field_table};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(raw[k] != 0, k < c.raw_copies) << "raw copy " << k;
    for (size_t r = 0; r < std::size(kResources); ++r) {
      const uint64_t p = resource_field(r);
      if (r < c.resources_loaded) {
        ASSERT_NE(p, 0u) << "resource " << r;
        EXPECT_EQ(tracked_type(p), 2);
        EXPECT_EQ(guest_read<uint8_t>(p), r + 1);
      } else {
        EXPECT_EQ(p, 0u) << "resource " << r;
      }
    }
    EXPECT_EQ(game().exp_rate, c.resources_loaded == std::size(kResources) ? 100 : 0);
    EXPECT_EQ(game().field.message_texts != 0, c.story_loaded);
    EXPECT_EQ(game().config[0] == 100, c.new_game);
    // The failure exit restores the caller's type; a failed new game keeps list 2.
    EXPECT_EQ(current_type(), c.new_game ? 2 : 5);
    call(resetMemoryListType);
  }
}

// The master data in place: tables, raw copies, resources, rates, the
// story part and the new game, up to the start data's failure.
TEST_F(BootLoadTest, TheMasterDataReachesTheGameObject) {
  remove(StateRole::kStartDataFileName);
  game().story_no = 0;
  game().field.scenario_no = 9;
  game().field.resource_slots[3].loaded = 2;
  game().field.resource_slots[4].loaded = 0;
  game().palette_ctrl.slot[114].repeat = 7;
  game().palette_ctrl.slot[115].repeat = 7;
  EXPECT_FALSE(boot(false));
  EXPECT_NE(game().items[2].kind, 25) << "the three items";
  EXPECT_EQ(game().items[3].kind, 25) << "unused from the count on";
  EXPECT_EQ(game().magic_count, 3);
  EXPECT_EQ(game().job_count, 2);
  EXPECT_EQ(game().command_ability_count, 3);
  EXPECT_EQ(game().passive_ability_count, 2);
  EXPECT_EQ(game().fusion_count, 3);
  EXPECT_EQ(game().enemy_count, 3);
  EXPECT_EQ(game().story_count, 3);
  auto raw = [&](int word, uint64_t copy) {
    const size_t at = master_.section_at.at(word);
    const size_t end = master_.section_end(word);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(tracked_size(copy), int64_t(end - at));
    EXPECT_EQ(std::memcmp(guest_ptr<uint8_t>(copy), master_.bytes.data() + at, end - at), 0);
  };
  raw(kMagicLinkWord, game().magic_link_table);
  raw(kWeaponAnimeWord, game().weapon_anime_table);
  raw(kFieldTableWord, game().field_table);
  EXPECT_EQ(tracked_size(game().level_table), 893);
  EXPECT_EQ(game().field_data_size, 300);
  EXPECT_EQ(game().field_data_owned, 1);
  EXPECT_EQ(game().player_anime_speed, 2) << "byte 286 of the field data";
  EXPECT_EQ(game().drop_rate0, 100);
  EXPECT_EQ(game().exp_rate, 100);
  EXPECT_EQ(game().money_rate, 100);
  EXPECT_EQ(game().jp_rate, 100);
  EXPECT_EQ(game().story_loaded_no, 0);
  EXPECT_EQ(game().field.scenario_no, 0) << "the new game's saved story";
  EXPECT_EQ(game().field.resource_slots[3].loaded, 0) << "released by the field's image release";
  EXPECT_EQ(game().palette_ctrl.slot[114].repeat, 0);
  EXPECT_EQ(game().palette_ctrl.slot[115].repeat, 7) << "an uncounted slot stays";
  EXPECT_EQ(data_failure_count(), 0u);
}

// With the start data in place the load reaches the field's boot: the
// field object is reset from the loaded files (its system data and
// image-kind table, the chara defaults of the field data's bytes, the
// player, the shared resources cut to the 300-byte files, no common events
// for a map the index does not hold) and its images released.
TEST_F(BootLoadTest, TheFieldBootsFromTheLoadedFiles) {
  game().field.battle_map = 5;
  game().field.resource_slots[2].loaded = 3;
  EXPECT_TRUE(boot(false));
  const FieldClass& f = game().field;
  EXPECT_EQ(f.system_data, game().system_data_source);
  EXPECT_EQ(f.image_kind_table, game().field_table);
  EXPECT_EQ(f.battle_map, -1);
  EXPECT_EQ(f.view_width, 640.0f);
  EXPECT_EQ(f.view_height, 384.0f);
  EXPECT_EQ(f.charas[5].speed_code, 2) << "byte 53 of the field data";
  EXPECT_EQ(f.charas[5].event_id, -1);
  EXPECT_EQ(f.charas[0].event_id, 2) << "the player, byte 11";
  EXPECT_EQ(f.charas[0].state, 3);
  EXPECT_EQ(f.shared_anime_count, 300 / 4 - 2) << "the offset words the file holds";
  EXPECT_EQ(f.shared_effect_count, 300 / 4 - 2);
  EXPECT_EQ(guest_ptr<KelAnmCtrl>(f.shared_anime)[0].anm_data.data, 0u) << "offsets past the end: empty";
  EXPECT_EQ(f.common_event_count, 0) << "map 0x0202 is not in the index";
  EXPECT_EQ(f.resource_slots[2].slot, 2);
  EXPECT_EQ(f.resource_slots[2].loaded, 0);
  EXPECT_EQ(f.camera_distance, 386.0f);
  EXPECT_EQ(data_failure_count(), 0u);
}

// The end of a whole load: the field boots and its images are released,
// the load is marked done, the three battle buffers get their file names
// (copies), and the caller's memory-list type is current again.
TEST_F(BootLoadTest, AWholeLoadEndsWithTheBattleBuffersNamed) {
  game().field.resource_slots[1].loaded = 4;
  call(setMemoryListType, {5});
  EXPECT_TRUE(boot(false));
  EXPECT_EQ(current_type(), 5) << "the caller's type restored";
  call(resetMemoryListType);
  EXPECT_EQ(game().boot_loaded, 1);
  EXPECT_EQ(game().field.system_data, game().system_data_source) << "the field booted";
  EXPECT_EQ(game().field.resource_slots[1].loaded, 0) << "its images released after the boot";
  const StateRole names[] = {StateRole::kBattleBuffer0Name, StateRole::kBattleBuffer1Name,
                             StateRole::kBattleBuffer2Name};
  for (int k = 0; k < 3; ++k) {
    const BufferControl& b = game().battle_buffer[k];
    ASSERT_NE(b.name, 0u) << k;
    EXPECT_EQ(text_at(b.name), text_at(state_role(names[k])));
    EXPECT_NE(b.name, state_role(names[k])) << "a copy";
    EXPECT_EQ(b.buffer.data, 0u) << "named, not loaded";
  }
}

// Loaded once: a second call without force does nothing; with force it
// releases list 2 and loads again.
TEST_F(BootLoadTest, ForceReleasesTheEarlierLoad) {
  remove(StateRole::kStartDataFileName);
  EXPECT_FALSE(boot(false));
  const uint64_t first_table = game().level_table;
  ASSERT_TRUE(memory_block_tracked(first_table));
  game().boot_loaded = 1;  // as a complete load leaves it
  const int32_t blocks = memory_lists().block_count;
  JniRecorder jni;
  EXPECT_TRUE(boot(false));
  EXPECT_EQ(game().level_table, first_table);
  EXPECT_EQ(memory_lists().block_count, blocks);
  EXPECT_TRUE(jni.calls().empty()) << "nothing read again";

  auto serial = [](uint64_t p) { return guest_read<MemoryBlockHeader>(p - kMemoryBlockHeaderSize).serial; };
  const int32_t table_serial = serial(first_table), layout_serial = serial(game().layout_table);
  EXPECT_FALSE(boot(true));
  EXPECT_EQ(memory_lists().block_count, blocks) << "the same blocks again, the earlier ones released";
  ASSERT_TRUE(memory_block_tracked(game().level_table));
  EXPECT_GT(serial(game().level_table), table_serial);
  EXPECT_GT(serial(game().layout_table), layout_serial);
  EXPECT_NE(java_table(jni), nullptr) << "the level table handed over again";
}

// The level-cap hook between the copy and the Java call: it sees the game
// object in x19 and its story words in x25, and the table it installs
// stays while Java receives the game's 893 bytes.
TEST_F(BootLoadTest, TheLevelHookMayInstallALongerTable) {
  remove(StateRole::kStartDataFileName);
  guest_hook_install(GuestHook::kTweakLevel, level_cap_hook);
  std::vector<Level> longer;
  for (int l = 0; l < 255; ++l) longer.push_back({int16_t(l + 1), int16_t(l), uint8_t(l), uint32_t(100 * l)});
  const uint64_t table = load(level_section(longer).bytes);
  g_level_hook.replacement = table;
  JniRecorder jni;
  EXPECT_FALSE(boot(false));
  EXPECT_EQ(g_level_hook.calls, 1);
  EXPECT_EQ(g_level_hook.site, 0u) << "the entry is not placed in a synthetic image";
  EXPECT_EQ(g_level_hook.x19, game_addr());
  EXPECT_EQ(g_level_hook.x25, game_addr() + 0x19fd8);
  ASSERT_NE(g_level_hook.table_before, 0u);
  EXPECT_EQ(tracked_size(g_level_hook.table_before), 893);
  EXPECT_EQ(game().level_table, table);
  const JniObject* array = java_table(jni);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->length, 893);
  const size_t at = master_.section_at.at(kLevelWord);
  EXPECT_EQ(std::memcmp(array->data, master_.bytes.data() + at, 893), 0);
  EXPECT_EQ(jni.java(), (std::vector<std::string>{"lookup setupLevelTbl", "call setupLevelTbl"}));
}

// A raw copy whose allocation fails: the resources and the story part still
// load, then the failure exit; no new game. In a child, under an
// address-space limit that holds the 48 MiB file but not its copy.
class BootLoadDeathTest : public BootLoadTest {};

TEST_F(BootLoadDeathTest, AFailedRawCopyEndsTheLoadAfterTheStoryPart) {
  constexpr size_t kBig = size_t{48} << 20;
  MasterData m = master_;
  const size_t end = m.bytes.size();
  ASSERT_EQ(m.section_end(kFieldTableWord), end) << "the field table is the last section";
  m.put_le32(kFieldTableWord + 4, static_cast<uint32_t>(end + kBig));
  {
    std::ofstream out(storage_path(text_at(state_role(StateRole::kMasterFileName))), std::ios::binary);
    out.write(reinterpret_cast<const char*>(m.bytes.data()), static_cast<std::streamsize>(end));
    out.seekp(static_cast<std::streamoff>(end + kBig - 1));
    out.put('\0');
  }
  auto check = [&] {
    call(setMemoryListType, {5});
    if (boot(false)) return 1;
    if (game().magic_link_table == 0 || game().weapon_anime_table == 0) return 2;
    if (game().field_table != 0) return 3;
    if (game().battle_effect_pack == 0 || game().exp_rate != 100) return 4;
    if (game().field.message_texts == 0) return 5;  // the story part loaded
    if (game().config[0] == 100) return 6;          // no new game
    if (current_type() != 5) return 7;
    return 0;
  };
  EXPECT_EXIT(std::_Exit(under_address_limit(96 * 1024, check)), testing::ExitedWithCode(0), "");
}

}  // namespace
