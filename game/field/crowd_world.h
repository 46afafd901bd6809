// The crowd benchmarks' world: g_App leading to a zeroed GameClass over a
// synthetic image, the chara system bytes, a 64 x 64 map with walls and a
// crowd of 64 charas on its free cells (chara_crowd.h). The generator is
// seeded once.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/platform_state.h"
#include "game/field/chara_crowd.h"
#include "game/field/map_records.h"
#include "runtime/game_object.h"
#include "runtime/libc_time.h"
#include "support/chara_system_bytes.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace field_crowd {

// Builds a complete field in memory for crowd runs: the constructor links app, game and field by
// guest address, lays out the chip table and map cells, then hands the free cells to the crowd.
// After that, step() advances the crowd on that same field. The addresses stored point into the
// object's own members, so they hold only while it lives.
constexpr int kSize = 64;

class CrowdWorld {
 public:
  CrowdWorld() : ctx_(ScopedGuestContext::kCurrent) {
    platform_state_reset_for_tests();
    platform_state().rand_seeded = true;
    libc_srand(2024);
    std::memset(static_cast<void*>(&app_), 0, sizeof app_);
    std::memset(static_cast<void*>(game_.get()), 0, sizeof(GameClass));
    app_.game = guest_addr(game_.get());
    game_->app = guest_addr(&app_);
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    system_.fill(0);
    field_test::fill_chara_system(system_.data());
    FieldClass& f = game_->field;
    f.system_data = guest_addr(system_.data());
    // Open chips (1) and walls without open edges (2).
    for (auto& row : rows_) row.fill(0);
    rows_[1][kChipPass] = 15;
    // Every chip number first gets the all-zero row, so no page entry is null; 1 and 2 then get
    // their own rows. A lookup goes from chip_table through slots_[0] and page_[chip] to a row.
    page_.fill(guest_addr(rows_[0].data()));
    page_[1] = guest_addr(rows_[1].data());
    page_[2] = guest_addr(rows_[2].data());
    slots_ = {guest_addr(page_.data()), 0};
    f.chip_table = guest_addr(slots_.data());
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Walls stand 11 columns apart, shifting two left per row: row 0 has x = 0, 11, 22, and
        // row 1 has x = 9, 20, 31 (9 * 7 + 3 = 66).
        const bool wall = (x * 7 + y * 3) % 11 == 0;
        cells_[static_cast<size_t>(y * kSize + x)] = wall ? 2 : 1;
        if (!wall) free_.push_back({x, y});
      }
    }
    layer_ = FieldMapLayer{};
    layer_.has_cells = 1;
    layer_.cells = guest_addr(cells_.data());
    f.layers = guest_addr(&layer_);
    f.layer_count = 1;
    f.map_width = f.map_height = kSize;
    // Comes last, when the field has its map and free_ is complete.
    crowd_.populate(ctx_, f, free_);
  }
  // Clears the image's pointer while app_ still exists, since members are destroyed after this
  // body.
  ~CrowdWorld() { image_.write<uint64_t>(kGameClassPointer, 0); }

  void step() { crowd_.step(ctx_, game_->field); }
  const FieldClass& field() const { return game_->field; }
  FieldClass& field() { return game_->field; }
  GameClass& game() { return *game_; }
  GuestContext* ctx() { return ctx_; }

 protected:
  SyntheticImage image_;
  ScopedGuestContext ctx_;
  App app_{};
  std::unique_ptr<GameClass> game_ = std::make_unique<GameClass>();
  std::array<uint8_t, 512> system_{};
  std::array<std::array<int32_t, kChipInts>, 3> rows_{};
  std::array<uint64_t, kChipRows> page_{};
  std::array<uint64_t, 2> slots_{};
  std::array<uint16_t, kSize * kSize> cells_{};
  FieldMapLayer layer_{};
  std::vector<field_crowd::Cell> free_;
  field_crowd::Crowd crowd_;
};

}  // namespace field_crowd
