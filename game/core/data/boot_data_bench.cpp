// The master data's loaders, a story part's load and the new game on a full
// data set from the builder: 640 items, 256 magic, 22 jobs, 128 command and
// 128 passive abilities, 64 fusions, 256 enemies, 40 story parts and the 99
// levels; a story part of 4 packs of 100 maps with 500 messages; start data
// of 24 members with their learning lists. Memory control on, list 2 current
// as during the boot load. Given per load (per_load, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/data/story_table.guest.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_provider.h"
#include "runtime/jni.h"
#include "runtime/libc_shims.h"
#include "support/bench_storage.h"
#include "support/game_data_builder.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

using namespace gamedata;

// Stands in for the running game during a benchmark: the constructor wires up a synthetic image,
// an App and a game object, makes list 2 current and writes the data set. Benchmarks then drive
// the guest functions through call().
class BootBench {
 public:
  BootBench() : ctx_(ScopedGuestContext::kCurrent), game_(std::make_unique<GameClass>()) {
    app_.game = guest_addr(game_.get());
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    memory_lists_reset_for_tests();
    // Has to come before write_data_set, and the memory control before the first MALLOC_, so that
    // later allocations are tracked.
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});
    // From here allocations go to list 2, so release_list2 can drop a whole iteration's blocks at
    // once.
    call(setMemoryListType, {2});
    write_data_set();
  }
  // The reader's and the memory lists' state is global and outlives this object; without the
  // resets the next benchmark would start from it.
  ~BootBench() {
    rom_reader_reset_for_tests();
    memory_lists_reset_for_tests();
  }
  // The constructor runs on even without a storage folder, so each benchmark asks this before it
  // uses the object.
  bool ok() const { return storage_.ok(); }
  GameClass& game() { return *game_; }
  uint64_t game_addr() { return guest_addr(game_.get()); }
  // Arguments go to x0, x1 and so on in order; registers not given keep what the last call left.
  // The raw x0 comes back, so a bool result must be masked with 0xff.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> x = {}) {
    int n = 0;
    for (uint64_t v : x) ctx_->x[n++] = v;
    fn(ctx_, 0);
    return ctx_->x[0];
  }
  // The master data file in a tracked block of its size, noted as a file.
  uint64_t master_file() {
    const uint64_t block = call(MALLOC_, {master_.size()});
    std::memcpy(guest_ptr<uint8_t>(block), master_.data(), master_.size());
    // The loaders' reads are bounded by this note, as in the boot load, which makes it before its
    // own loaders run.
    data_extent_note(block, static_cast<int64_t>(master_.size()));
    return block;
  }
  void run_loaders(uint64_t data) {
    // The same eight loaders in the same order as read_master_data; a change there belongs here
    // too. Each takes the address of the whole file, not of its section.
    for (GuestFn loader : {GameClass_LoadItemData, GameClass_LoadMagicData, GameClass_LoadJobData,
                           GameClass_LoadCommandAbility, GameClass_LoadPassiveAbility, GameClass_LoadFusionData,
                           GameClass_LoadScenarioData, GameClass_LoadMonsterData})
      call(loader, {game_addr(), data});
  }
  // Memory list 2 emptied and its tables forgotten, as a forced reload does.
  void release_list2() {
    call(releaseMemoryList, {2});
    // The index still points at blocks the release has just freed, and a later story load would
    // free them again.
    game().map_data_index = MapDataIndex{};
  }

 private:
  void write(const std::string& name, const std::vector<uint8_t>& bytes) { storage_.write_storage(name, bytes); }
  std::string name_of(StateRole role, int n) {
    char name[64];
    // The role's text is itself the printf format and n the story part; a name over 63 characters
    // would be cut.
    std::snprintf(name, sizeof name, guest_ptr<const char>(state_role(role)), n);
    return name;
  }
  // The master data stays in memory in master_, while the story part and the start data go to
  // storage, where their loaders open them by name.
  void write_data_set() {
    // Record i is made from seed + i. The seeds lie 1000 apart and the largest table has 640
    // records, so no two tables share one.
    auto records = [](int n, Record (*make)(int), int seed) {
      std::vector<Record> out;
      for (int i = 0; i < n; ++i) out.push_back(make(seed + i));
      return out;
    };
    std::vector<StoryPart> parts;
    for (int i = 0; i < 40; ++i) parts.push_back(story_part(i));
    std::vector<Level> levels;
    // The last level, l = 98, gives 4930, 985, 108 and 192080, which all fit their types; the
    // uint8_t would wrap from l = 246 on.
    for (int l = 0; l < 99; ++l)
      levels.push_back({int16_t(30 + 50 * l), int16_t(5 + 10 * l), uint8_t(10 + l), uint32_t(20 * l * l)});
    MasterDataBuilder b;
    b.section(kItemWord, table_section(records(640, item_record, 0)));
    b.section(kMagicWord, table_section(records(256, magic_record, 1000)));
    b.section(kJobWord, table_section(records(22, job_record, 2000)));
    b.section(kCommandWord, table_section(records(128, command_record, 3000)));
    b.section(kPassiveWord, table_section(records(128, passive_record, 4000)));
    b.section(kFusionWord, table_section(records(64, fusion_record, 5000)));
    b.section(kEnemyWord, table_section(records(256, enemy_record, 6000)));
    b.section(kStoryWord, story_section(parts));
    b.section(kLevelWord, level_section(levels));
    master_ = b.build().bytes;

    std::vector<std::vector<MapIndexEntry>> groups(4);
    // The first values run from 0 to 399 without a repeat: group 2, entry 5 is {205, 69}.
    for (uint32_t g = 0; g < 4; ++g)
      for (uint32_t m = 0; m < 100; ++m) groups[g].push_back({g * 100 + m, 64 + m});
    write(name_of(StateRole::kStoryFileFormat, 0), map_index(2, 2, 4, groups));
    std::vector<std::vector<std::string>> messages;
    for (int i = 0; i < 500; ++i) messages.push_back({"message text " + std::to_string(i), "speaker"});
    write(name_of(StateRole::kStoryMessageFormat, 0), story_message_file(messages));

    std::vector<StartMember> members(24);
    std::vector<StartLearning> lists(24);
    // The indices stay inside the master data's tables: members 22 and 23 wrap to jobs 0 and 1,
    // and the last list reaches ability 33 of 128 and magic 223 of 256.
    for (int i = 0; i < 24; ++i) {
      members[i].text = "member";
      members[i].job = static_cast<uint8_t>(i % 22);
      members[i].level = static_cast<uint8_t>(1 + i);
      members[i].abilities = {int16_t(i), int16_t(i + 1), -1, -1, -1, -1};
      lists[i].abilities = {int16_t(i), int16_t(i + 10)};
      lists[i].magic = {int16_t(i), int16_t(i + 100), int16_t(i + 200)};
    }
    write(guest_ptr<const char>(state_role(StateRole::kStartDataFileName)), start_data_file(members, 48, lists));
  }

  SyntheticImage image_;
  ScopedGuestContext ctx_;
  BenchStorage storage_{"trx-boot-bench"};
  // On the heap because the object is over 136,000 bytes and each benchmark keeps its BootBench on
  // the stack.
  std::unique_ptr<GameClass> game_;
  // The image holds this member's address and it holds the game object's, so a BootBench must stay
  // where it was built.
  App app_{};
  std::vector<uint8_t> master_;
};

// Rate and invert together give time over iterations: 1000 iterations in 0.5 s are 2000 per
// second, inverted 0.0005 s, shown as 500u. Call it after the loop, when the iteration count is
// final.
void per_load(benchmark::State& state) {
  state.counters["per_load"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The eight table loaders over the master data file.
void BM_MasterDataLoaders(benchmark::State& state) {
  BootBench b;
  if (!b.ok()) return state.SkipWithError("no temporary folder");
  for (auto _ : state) {
    state.PauseTiming();
    // Must precede master_file: the file's block is in list 2 as well, and a later release would
    // free it before the loaders read it.
    b.release_list2();
    const uint64_t data = b.master_file();
    state.ResumeTiming();
    b.run_loaders(data);
    state.PauseTiming();
    // Dropped before the next round's release frees the block, so that no extent is left for
    // memory that may be handed out again.
    data_extent_forget(data);
    state.ResumeTiming();
  }
  // A load that stopped early would look fast; the counts are those of the builder's tables.
  if (b.game().job_count != 22 || b.game().story_count != 40 || data_failure_count() != 0)
    state.SkipWithError("the master data did not load");
  // The failure record is shared by all benchmarks, and one left here would fail a later check for
  // zero.
  data_failures_clear();
  per_load(state);
}
BENCHMARK(BM_MasterDataLoaders)->Unit(benchmark::kMicrosecond);

// Story part 0: its map index and its messages read from their files.
void BM_LoadStoryGameData(benchmark::State& state) {
  BootBench b;
  if (!b.ok()) return state.SkipWithError("no temporary folder");
  const uint64_t data = b.master_file();
  b.run_loaders(data);
  bool loaded = true;
  // After a first failure the && skips the remaining calls, and the check below reports the run as
  // an error.
  for (auto _ : state) loaded = loaded && (b.call(GameClass_LoadStoryGameData, {b.game_addr()}) & 0xff) != 0;
  if (!loaded || b.game().map_data_index.groupCount != 4) state.SkipWithError("the story part did not load");
  data_failures_clear();
  per_load(state);
}
BENCHMARK(BM_LoadStoryGameData)->Unit(benchmark::kMicrosecond);

// A new game: the reset, then the start data of 24 members.
void BM_NewGame(benchmark::State& state) {
  BootBench b;
  if (!b.ok()) return state.SkipWithError("no temporary folder");
  const uint64_t data = b.master_file();
  b.run_loaders(data);
  bool read = true;
  for (auto _ : state) {
    // Reset before start data, the order LoadBootData uses; both are timed. The reset runs every
    // round, even after a failed read.
    b.call(GameClass_InitGameData, {b.game_addr()});
    read = read && (b.call(GameClass_ReadStartData, {b.game_addr()}) & 0xff) != 0;
  }
  // The count must be 24 after any number of rounds, so members adding up from round to round
  // would show here.
  if (!read || b.game().member_count != 24) state.SkipWithError("the start data did not load");
  data_failures_clear();
  per_load(state);
}
BENCHMARK(BM_NewGame)->Unit(benchmark::kMicrosecond);

}  // namespace
