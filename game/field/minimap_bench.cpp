// The minimap: CreateMiniMapImage of a 255 x 255 map looping across (the
// cost of each entry into the 3D view), and a frame of DrawMiniMap on a
// 100 x 100 map looping both ways with the window over two edges (backdrop,
// four floor pieces, five followers and the player) followed by 34 more
// markers of DrawMiniMapOfPoint, 40 markers in all. Both per call of the
// body (per_entry / per_frame, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/field/field_class.h"
#include "game/field/map_records.h"
#include "game/field/minimap.guest.h"
#include "support/bench_game.h"

namespace {

// Image offsets of two pointer slots: the constructor stores the addresses of side_ and
// flag_sizes_ there, so the object must stay alive while guest code runs.
constexpr uint64_t kSideWord = 0x45cb58, kFlagSizes = 0x45cb30;

class MiniMapBench : public BenchGameScreen {
 public:
  MiniMapBench(int16_t w, int16_t h, bool loop_x, bool loop_y) {
    image.write<uint64_t>(kSideWord, guest_addr(&side_));
    image.write<uint64_t>(kFlagSizes, guest_addr(flag_sizes_.data()));
    // The image goes into texture 110, and LoadMiniMap builds nothing if the manager holds 110
    // textures or fewer.
    call(KelTextureManager_Create, {guest_addr(&game->texture_manager), 512});
    FieldClass& f = game->field;
    system_.assign(320, 0);
    system_[171] = 8;
    for (int i = 0; i < 8 * 3; ++i) system_[172 + i] = static_cast<uint8_t>(20 + 9 * i);
    // These kind bytes must follow the colour loop, whose eight triples run over 172 to 195. In
    // the other order byte 184 would be 20 + 9 * 12 = 128, an index past the colour count.
    for (int k = 0; k < 7; ++k) system_[184 + k] = static_cast<uint8_t>(k);
    for (int k = 0; k < 40 * 3; ++k) system_[191 + k] = static_cast<uint8_t>(k);
    // The marker colours run up to byte 310, so the follower bytes from 295 to 305 have to be
    // written after them.
    system_[295] = 30;
    for (int i = 0; i < 5; ++i) {
      system_[296 + i] = 1;
      system_[301 + i] = static_cast<uint8_t>(2 + i);
    }
    f.system_data = guest_addr(system_.data());
    f.map_width = w;
    f.map_height = h;
    f.minimap_flag = 1;
    f.minimap_opacity = 100;
    game->minimap_setting = 1;
    rows_.assign(7 * kChipInts, 0);
    for (int k = 0; k < 7; ++k) rows_[k * kChipInts + kChipMinimap] = k;
    for (int c = 0; c < 256; ++c) page_[c] = guest_addr(&rows_[(c % 7) * kChipInts]);
    table_ = {guest_addr(page_.data()), 0};
    f.chip_table = guest_addr(table_.data());
    cells_.resize(size_t(w) * h);
    // Values stay below 200, so chip page 0 is enough and the null page 1 is not reached. Cell 16
    // gets 208 % 200 = 8, which page_ maps to row 1, kind 1.
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = static_cast<uint16_t>((i * 13) % 200);
    layer_ = FieldMapLayer{};
    layer_.has_cells = 1;
    layer_.loop_x = loop_x;
    layer_.loop_y = loop_y;
    layer_.cells = guest_addr(cells_.data());
    f.layers = guest_addr(&layer_);
    f.layer_count = 1;
    // Id 0 is the player's, so unused charas need -1.
    for (FieldChara& c : f.charas) c.event_id = -1;
    for (int n = 0; n < 6; ++n) {
      FieldChara& c = f.charas[n];
      // Followers get ids 30 to 34, counting up from the first follower id in system byte 295.
      c.event_id = n == 0 ? 0 : 29 + n;
      c.flags = 0xC00;
      // With the player at (95, 97), the 60-cell window spans 65 to 125 and 67 to 127. On the 100
      // x 100 map it crosses both edges, which yields four floor pieces.
      c.cell_x = 95 + n;
      c.cell_y = 97 - n;
    }
    f.player_chara = guest_addr(&f.charas[0]);
    f.flags_f1[0] = ~0u;  // the followers' flags
  }
  uint64_t field() { return guest_addr(&game->field); }

 private:
  int32_t side_ = 0;
  std::array<uint32_t, 5> flag_sizes_{4, 3, 16, 16, 1};
  // The field keeps raw addresses into these buffers, so they must not be resized after the
  // constructor.
  std::vector<uint8_t> system_;
  std::vector<int32_t> rows_;
  std::array<uint64_t, 256> page_{};
  std::array<uint64_t, 2> table_{};
  std::vector<uint16_t> cells_;
  FieldMapLayer layer_{};
};

void CreateMiniMapImage255(benchmark::State& state) {
  MiniMapBench b(255, 255, true, false);
  for (auto _ : state) benchmark::DoNotOptimize(b.call(FieldClass_LoadMiniMap, {b.field()}));
  state.counters["per_entry"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CreateMiniMapImage255)->Unit(benchmark::kMicrosecond);

void DrawMiniMap40Markers(benchmark::State& state) {
  MiniMapBench b(100, 100, true, true);
  // Image and window are prepared once, outside the timing; without the image only the backdrop
  // would be drawn.
  b.call(FieldClass_LoadMiniMap, {b.field()});
  b.call(FieldClass_MoveMiniMap, {b.field()});
  for (auto _ : state) {
    b.call(FieldClass_DrawMiniMap, {b.field(), b.graphics()});
    // Columns run from 70 to 103, at most 38 cells from the window's left edge at 65, so the
    // markers fall inside it.
    for (uint32_t k = 0; k < 34; ++k)
      b.call(FieldClass_DrawMiniMapOfPoint, {b.field(), b.graphics(), k % 40, 70 + k, 70 + k / 2, 1 + k % 3, 1});
    b.end_frame();
  }
  state.counters["per_frame"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawMiniMap40Markers)->Unit(benchmark::kMicrosecond);

}  // namespace
