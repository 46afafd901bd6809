// Event headers as the player's map files give them, with a block-size
// table, through the appear conditions: CheckEventAppear of every header,
// UpdateEventAppear over the map, the observe word and the appearing event
// of every cell.
//
// The input: six 32-bit little-endian block sizes, a byte of story state
// (the flag word, the timer and the party are derived from it), then the
// headers, 63 bytes each (up to 64; a short last one is padded with zeros).
// Every chara event gets a chara at its header's cell.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara.guest.h"
#include "support/field_image.h"
#include "support/game_fuzz.h"

namespace {

constexpr size_t kHeader = 63, kEvents = 64, kSystemSize = 1024;

struct World {
  GameFuzz fuzz{fuzz_engine_on_colour_image()};
  fieldimage::FieldImage tables;
  std::array<std::array<uint8_t, 64>, kEvents> rows{};
  std::array<uint64_t, kEvents> pointers{};
  std::array<int32_t, 640> counts{}, order{};
  uint32_t flag_sizes[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes[5] = {128, 32, 80, 24, 8};
  World() {
    tables.install(guest_image.base);
    GameFuzz::flag_sizes(flag_sizes, variable_sizes);
    for (size_t i = 0; i < counts.size(); ++i) {
      counts[i] = static_cast<int32_t>(i % 3);
      order[i] = i % 5 == 0 ? -1 : static_cast<int32_t>(i);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size < 25 || size > 25 + kHeader * kEvents) return 0;
  std::memcpy(w->tables.block_sizes.data(), data, 24);
  const uint8_t state = data[24];
  w->fuzz.begin();
  FuzzEngine& e = *w->fuzz.engine;
  GameClass& g = *w->fuzz.game;
  FieldClass& f = g.field;
  f.system_data = w->fuzz.tracked_copy(std::vector<uint8_t>(kSystemSize, 1));
  for (int k = 0; k < 64; ++k) {
    f.charas[k].event_id = -1;
    f.charas[k].slot = k;
  }
  f.player_chara = guest_addr(&f.charas[0]);
  g.flags_kind5 = state * 0x01010101u;
  f.timer_count = state;
  for (auto& set : g.party_ids) std::fill(std::begin(set), std::end(set), -1);
  g.party_set = 0;
  for (int k = 0; k < (state & 7) && k < 8; ++k) g.party_ids[0][k] = state + k;
  g.bag_counts = guest_addr(w->counts.data());
  g.bag_order = guest_addr(w->order.data());
  const size_t n = std::min(kEvents, (size - 25 + kHeader - 1) / kHeader);
  int charas = 1;
  for (size_t i = 0; i < n; ++i) {
    w->rows[i] = {};
    std::memcpy(w->rows[i].data(), data + 25 + kHeader * i, std::min(kHeader, size - 25 - kHeader * i));
    w->pointers[i] = guest_addr(w->rows[i].data());
    const uint8_t* h = w->rows[i].data();
    if (h[7] == 0 && charas < 64) {
      FieldChara& c = f.charas[charas++];
      c.event_id = static_cast<int16_t>(h[0] << 8 | h[1]);
      c.cell_x = h[2];
      c.cell_y = h[3];
      c.layer = h[46] & 15;
      c.state = 2;
      c.flags = (h[8] & 1) != 0 ? 0x4000u : 0;
    }
  }
  f.event_headers = guest_addr(w->pointers.data());
  f.event_count = static_cast<int32_t>(n);
  const uint64_t field = guest_addr(&f);
  for (size_t i = 0; i < n; ++i) e.call(FieldClass_CheckEventAppear, {field, w->pointers[i]});
  e.call(FieldClass_InitEventObserveTarget, {field});
  e.call(FieldClass_UpdateEventAppear, {field});
  for (uint32_t layer = 0; layer < 2; ++layer)
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x) e.call(FieldClass_GetAppearEventDataOfPosition, {field, layer, x, y});
  e.end();
  return 0;
}
