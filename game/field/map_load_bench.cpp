// FieldClass::LoadMap of a 64 x 64 map of 4 layers (cells on all, attribute
// bytes and a byte map on the first), 40 chara events of 3 lines each and
// two chip sheets with their attribute blocks, each load into a freshly
// released map list as the field's mode Init does. Memory control on; the
// story's pack stays in the map buffer after the first load. Given per load
// (per_load, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/map_load.guest.h"
#include "runtime/jni.h"
#include "runtime/libc_shims.h"
#include "support/bench_storage.h"
#include "support/game_data_builder.h"
#include "support/guest_context.h"
#include "support/map_builder.h"
#include "support/synthetic_image.h"

namespace {

using namespace mapdata;

constexpr int32_t kMap = 5;
constexpr int16_t kSide = 64;

// Builds one game object with its storage files once, then lets load() enter the same map again
// and again on it. The destructor body runs while every member still exists, so its guest calls
// can use the context and the game.
class MapLoadBench {
 public:
  MapLoadBench() : ctx_(ScopedGuestContext::kCurrent), game_(std::make_unique<GameClass>()) {
    // Zeroing leaves every id at 0, which is not the free mark; prepare_field later sets those ids
    // to -1.
    std::memset(static_cast<void*>(game_.get()), 0, sizeof(GameClass));
    app_.game = guest_addr(game_.get());
    game_->app = guest_addr(&app_);
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    image_.write<uint64_t>(0x45cb48, guest_addr(block_sizes_));
    memory_lists_reset_for_tests();
    call(SetStorageDirectory);
    call(KelTextureManager_Create, {guest_addr(&game_->texture_manager), 512});
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});
    // Must come before prepare_field, which copies index_ and anime_ into guest blocks; both are
    // filled here.
    write_files();
    prepare_field();
  }
  ~MapLoadBench() {
    for (KelAnmCtrl& a : game_->field.chara_anime) call(KelAnmCtrl_Release, {guest_addr(&a)});
    rom_reader_reset_for_tests();
    memory_lists_reset_for_tests();
  }
  bool ok() const { return storage_.ok(); }
  // Arguments go into x0 upwards in the order given and the result is read back from x0; float
  // registers are left as they were.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> x = {}) {
    int n = 0;
    for (uint64_t v : x) ctx_->x[n++] = v;
    fn(ctx_, 0);
    return ctx_->x[0];
  }
  bool load() {
    // LoadMap overwrites its table pointers without freeing the old tables, so the previous load's
    // list is released before the next one begins.
    call(releaseMemoryList, {4});
    call(setMemoryListType, {4});
    // The layer goes in as 0xFFFFFFFF and is read back as int -1, which selects the map's own
    // start. The final 0 is resume, so each load also resets the charas and places the player.
    const uint64_t ok = call(FieldClass_LoadMap, {field_addr(), kMap, uint32_t(-1), 0, 0, 0, 0});
    call(resetMemoryListType);
    return (ok & 0xFF) != 0;
  }

 private:
  uint64_t field_addr() { return guest_addr(&game_->field); }
  uint64_t place(const std::vector<uint8_t>& bytes) {
    const uint64_t p = call(MALLOC_, {bytes.size()});
    std::memcpy(guest_ptr<uint8_t>(p), bytes.data(), bytes.size());
    return p;
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) { storage_.write_storage(name, bytes); }
  void write_files() {
    Map m;
    m.width = m.height = kSide;
    Layer ground = cell_layer(kSide, kSide);
    ground.attributes = true;
    ground.byte_map = true;
    ground.floors.assign(kSide * kSide, 3);
    ground.bytes.assign(kSide * kSide, 1);
    m.layers = {ground, cell_layer(kSide, kSide, 0x100), cell_layer(kSide, kSide), cell_layer(kSide, kSide, 0x100)};
    m.chip_id[0] = 1;
    m.chip_id[1] = 2;
    m.start_x = 10;
    m.start_y = 10;
    for (int i = 0; i < 40; ++i) {
      // With i from 0 to 39 the first argument runs from 100 to 139, and i % kSide equals i
      // because 40 is below 64.
      Event e = chara_event(static_cast<int16_t>(100 + i), static_cast<uint8_t>(i % kSide), static_cast<uint8_t>(i));
      e.lines = {{0x10, 1, 2}, {0x20, 3}, {0x30}};
      m.events.push_back(e);
    }
    const Entry entry = build(m);
    ChipBlock block;
    // One row for each of the 256 rows LoadMap allocates per chip slot; i & 1 alternates 0 and 1.
    for (int i = 0; i < 256; ++i) block.rows.push_back({chip_word(0x0F, i & 1, 1, 4, 1), static_cast<uint32_t>(i)});
    // The block ids 1 and 2 must match the map's chip_id values, since LoadMap asks for attributes
    // by the slot's image id.
    write("map/chipattr.bin", attribute_file({{1, block}, {2, block}}).bytes);
    write("core/map00_00.bin", entry.bytes);
    index_ = gamedata::map_index(1, 1, 4, {{{kMap, static_cast<uint32_t>(entry.bytes.size())}}});
    anime_ = chara_anime_table();
  }
  void prepare_field() {
    FieldClass& f = game_->field;
    for (FieldChara& c : f.charas) c.event_id = -1;
    for (FieldCharaImage& r : f.chara_images) r.image = -1;
    for (FieldChipImage& c : f.chip_images) c.image = -1;
    for (int k = 0; k < 64; ++k) f.charas[k].slot = k;
    f.player_chara = guest_addr(&f.charas[0]);
    f.view_width = 640.0f;
    f.view_height = 384.0f;
    // Bytes 137-138 and 139-140 hold the first and last map, high byte first: here 0 and 9, so map
    // 5 is accepted. Left at the fill value 1, both would read 257 and LoadMap would return false.
    std::vector<uint8_t> system(320, 1);
    system[137] = system[138] = system[139] = 0;
    system[140] = 9;
    f.system_data = place(system);
    game_->chara_anime_table = place(anime_);
    call(GameClass_InitMapDataInfo, {guest_addr(game_.get()), place(index_), 0});
  }

  ScopedGuestContext ctx_;
  BenchStorage storage_{"trx-map-bench"};
  SyntheticImage image_;
  App app_{};
  std::unique_ptr<GameClass> game_;
  std::vector<uint8_t> index_, anime_;
  uint32_t block_sizes_[6] = {4, 4, 8, 2, 2, 5};
};

void BM_LoadMap(benchmark::State& state) {
  MapLoadBench b;
  // The first load runs outside the timed loop, so reading the pack is not measured and a setup
  // failure ends the benchmark with an error.
  if (!b.ok() || !b.load()) {
    state.SkipWithError("the map did not load");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(b.load());
  // The inverted rate is time divided by iterations: 500 loads in 0.1 s give 0.0002 s, shown as
  // 200u.
  state.counters["per_load"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMicrosecond);

}  // namespace
