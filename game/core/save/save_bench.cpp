// GameClass::LoadSaveInfo on a save.bin whose 15 slots and suspend record
// all hold a game with a party of eight: 16 whole-file loads (each through
// the save layer's checks, as the program has them), the summaries and 128
// member previews rebuilt by the member rules (per_call, in seconds: 1u is
// 1 us). The game allocator runs as during the game; each call's blocks are
// freed after it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_state.h"
#include "host/runtime_seams.h"
#include "runtime/game_object.h"
#include "runtime/jni.h"
#include "support/game_data_builder.h"
#include "support/guest_context.h"
#include "support/save_builder.h"
#include "support/synthetic_image.h"
#include "support/test_files.h"

namespace {

// Builds the whole environment once, in the constructor, so that a timed call does only the load.
// The game object gets raw addresses of the app, the tables and the level bytes, all owned here,
// so this object must outlive every call.
class SaveInfo {
 public:
  SaveInfo() {
    host_runtime_seams_install();
    char pattern[] = "/tmp/trx-save-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    java_paths_set(folder_.c_str(), folder_.c_str(), folder_.c_str());  // the save checks' folder
    std::snprintf(platform_state().save_directory, sizeof platform_state().save_directory, "%s", folder_.c_str());
    // Fields not set below must read as zero, because the game code reads these objects directly.
    std::memset(static_cast<void*>(&app_), 0, sizeof app_);
    std::memset(static_cast<void*>(game_.get()), 0, sizeof(GameClass));
    app_.game = guest_addr(game_.get());
    game_->app = guest_addr(&app_);
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    call(startMemoryCtrlUse, {});
    call(initMemoryList, {});
    call(FREE_, {call(MALLOC_, {1})});

    // Sized before its address is stored in the game object; a later resize could move the rows
    // and leave job_table dangling. Three rows match the m % 3 jobs written to the records.
    jobs_.resize(3);
    for (JOB_DATA& j : jobs_) {
      j.hp_rate = j.mp_rate = 100;
      for (uint8_t& r : j.stat_rate) r = 100;
      j.slots = 4;
    }
    passives_.resize(64);
    game_->job_table = guest_addr(jobs_.data());
    game_->job_count = 3;
    game_->passive_ability_data = guest_addr(passives_.data());
    game_->passive_ability_count = static_cast<int32_t>(passives_.size());
    levels_ = gamedata::level_section({{100, 10, 50, 0}, {200, 20, 60, 100}, {300, 30, 70, 250}}).bytes;
    game_->level_table = guest_addr(levels_.data());
    for (int i = 0; i < 24; ++i) game_->members[i].id = static_cast<int8_t>(i);

    SaveBuilder save;
    for (int r = 0; r < 16; ++r) {
      SlotRecordBuilder rec;
      rec.u32(save_slot::kPlayTime, 100u * r).u8(save_slot::kStoryNo, static_cast<uint8_t>(r % 4));
      // Party ids differ by record: record 14 holds 14 to 21, so its last place is member 21,
      // which the benchmark checks. The highest id is 15 + 7 = 22, still below 24.
      for (int k = 0; k < 8; ++k) rec.party(0, k, static_cast<int8_t>((r + k) % 24));
      for (int m = 0; m < 24; ++m)
        rec.member(m).name("member").job(static_cast<uint8_t>(m % 3)).exp(10u * m).hp_mp(60, 5).slot(0, 3);
      // Sealed once all fields are in, since the check byte has to match the finished record.
      rec.seal();
      save.record(r, rec);
    }
    save.last_slot(2);
    write_file(std::filesystem::path(folder_) / "save.bin", save.str());
    // With 0 here no system block is cached before the first load.
    game_->system_save = 0;
  }
  ~SaveInfo() {
    memory_lists_reset_for_tests();
    image_.write<uint64_t>(kGameClassPointer, 0);
    std::filesystem::remove_all(folder_);
  }
  // Arguments go into x0 upwards and the result comes back in x0. Registers past the last argument
  // keep what the previous call left.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx_->x[n++] = a;
    fn(ctx_, 0);
    return ctx_->x[0];
  }
  // A bool result defines only the low byte of x0, so the upper bits are masked off.
  bool load_info() { return (call(GameClass_LoadSaveInfo, {app_.game}) & 0xff) != 0; }
  // The per-call blocks (the long-lived system block stays).
  void end_call() { call(releaseMemoryList, {0}); }
  GameClass& game() { return *game_; }

 private:
  // Declared first and so destroyed last: the destructor still writes to the image.
  SyntheticImage image_;
  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
  std::string folder_;
  App app_;
  std::unique_ptr<GameClass> game_ = std::make_unique<GameClass>();
  std::vector<JOB_DATA> jobs_;
  std::vector<PASSIVEABILITY_DATA> passives_;
  std::vector<uint8_t> levels_;
};

void BM_LoadSaveInfo(benchmark::State& state) {
  auto s = std::make_unique<SaveInfo>();
  // This untimed load proves that the records are readable, from the suspend record's summary and
  // the last party place of slot 14. After SkipWithError the loop below runs no iterations.
  if (!s->load_info() || s->game().save_slot_summary[15].used != 1 || s->game().member_blocks[14][7].id != 21)
    state.SkipWithError("the slots were not read");
  s->end_call();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s->load_info());
    // Inside the timed loop, so per_call includes freeing the blocks; without it they would pile
    // up over the iterations.
    s->end_call();
  }
  // The rate is iterations per second and kInvert turns it into seconds per iteration: 1000 loads
  // in 0.002 s show as 2u.
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadSaveInfo);

}  // namespace
