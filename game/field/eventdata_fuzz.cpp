// Event headers as the player's map files give them, with a block-size
// table, through the appear conditions: CheckEventAppear of every header,
// UpdateEventAppear over the map, the observe word and the appearing event
// of every cell. Then the same headers with command lines, read by
// LoadEventData into line copies, run by MoveEvent for a few field steps.
//
// The input: six 32-bit little-endian block sizes, a byte of story state
// (the flag word, the timer and the party are derived from it), the header
// count h (up to 64), the h headers, 63 bytes each (a short last one is
// padded with zeros), then command lines, each a length byte and its bytes
// (a short last one is cut), dealt to the events in turn. Every chara event
// gets a chara at its header's cell. Lines of commands not built yet (and
// empty lines, whose opcode reads 0) run as COMMENT.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/script_commands.h"
#include "support/field_image.h"
#include "support/game_fuzz.h"

namespace {

constexpr size_t kHeader = 63, kEvents = 64, kSystemSize = 1024, kLines = 512, kSteps = 4;
constexpr uint8_t kComment = 86;

// Whether the harness runs the command as written: its handler is built and
// calls nothing that is not (IF and MESSAGE_WAIT reach pending functions).
bool runs(uint8_t op) {
  if (op >= kScriptOpcodes) return true;
  return script_command(op).handler != nullptr && op != 61 && op != 120;
}

// The event section LoadEventData reads at offset 5: every header with its
// line count and lines.
std::vector<uint8_t> section(const std::vector<std::array<uint8_t, 64>>& headers,
                             const std::vector<std::vector<std::vector<uint8_t>>>& lines) {
  std::vector<uint8_t> out(5, 0);
  for (size_t i = 0; i < headers.size(); ++i) {
    out.insert(out.end(), headers[i].begin(), headers[i].begin() + kHeader);
    out.push_back(static_cast<uint8_t>(lines[i].size() >> 8));
    out.push_back(static_cast<uint8_t>(lines[i].size()));
    for (const auto& l : lines[i]) {
      out.push_back(static_cast<uint8_t>(l.size()));
      out.insert(out.end(), l.begin(), l.end());
    }
  }
  return out;
}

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
  if (size < 26 || size > 26 + kHeader * kEvents + 2 * kLines * 64) return 0;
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
  const size_t n = std::min({kEvents, size_t{data[25]}, (size - 26 + kHeader - 1) / kHeader});
  int charas = 1;
  for (size_t i = 0; i < n; ++i) {
    w->rows[i] = {};
    std::memcpy(w->rows[i].data(), data + 26 + kHeader * i, std::min(kHeader, size - 26 - kHeader * i));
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

  // The lines, dealt to the events in turn.
  if (n > 0) {
    std::vector<std::array<uint8_t, 64>> headers(w->rows.begin(), w->rows.begin() + static_cast<ptrdiff_t>(n));
    std::vector<std::vector<std::vector<uint8_t>>> lines(n);
    size_t at = std::min(size, 26 + kHeader * n), k = 0;
    while (at < size && k < kLines) {
      const size_t len = std::min<size_t>(data[at], size - at - 1);
      std::vector<uint8_t> l(data + at + 1, data + at + 1 + len);
      if (l.empty()) l.push_back(kComment);  // an empty line reads opcode 0
      if (!runs(l[0])) l[0] = kComment;
      lines[k % n].push_back(std::move(l));
      at += 1 + len;
      k += 1;
    }
    const uint64_t bytes = w->fuzz.tracked_copy(section(headers, lines));
    const uint64_t rows = e.call(MALLOC_, {8 * n}), tables = e.call(MALLOC_, {8 * n});
    const uint64_t counts = e.call(MALLOC_, {4 * n}), waits = e.call(MALLOC_, {8 * n});
    const uint64_t stacks = e.call(MALLOC_, {8 * n}), depths = e.call(MALLOC_, {4 * n});
    for (size_t i = 0; i < n; ++i) {
      guest_write<uint64_t>(rows + 8 * i, e.call(MALLOC_, {64}));
      guest_write<uint64_t>(waits + 8 * i, e.call(MALLOC_, {12}));
      const uint64_t stack = e.call(MALLOC_, {80});
      for (uint64_t r = 0; r < 10; ++r) guest_write<uint64_t>(stack + 8 * r, e.call(MALLOC_, {28}));
      guest_write<uint64_t>(stacks + 8 * i, stack);
    }
    e.call(FieldClass_LoadEventData, {field, bytes, 5, rows, tables, counts, static_cast<uint32_t>(n)});
    f.event_headers = rows;
    f.event_lines = tables;
    f.event_line_counts = counts;
    f.wait_records = waits;
    f.event_stacks = stacks;
    f.stack_depths = depths;
    f.common_event_count = 0;
    f.registry = FieldEventRegistry{};
    f.registry.script = f.registry.owner = -1;
    e.call(FieldClass_InitWaitInfo, {field});
    e.call(FieldClass_InitEventInfo, {field});
    e.call(FieldClass_InitEventObserveTarget, {field});
    for (size_t s = 0; s < kSteps; ++s) {
      f.trigger_count = 0;
      for (int32_t t = 25; t <= 30; ++t)
        if ((state >> (t - 25)) & 1)
          e.call(FieldClass_AddTrigger, {field, static_cast<uint32_t>(t), static_cast<uint32_t>(f.charas[1].event_id)});
      e.call(FieldClass_MoveEvent, {field});
    }
  }
  e.end();
  return 0;
}
