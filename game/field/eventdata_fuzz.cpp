// Event headers as the player's map files give them, with a block-size
// table, through the appear conditions: CheckEventAppear of every header,
// UpdateEventAppear over the map, the observe word and the appearing event
// of every cell. Then the same headers with command lines, read by
// LoadEventData into line copies, run by MoveEvent for a few field steps on
// a field as a map leaves it (two layers, their scroll records, the choice
// widget, the drawing object's font, the chara animation table): every
// opcode's command runs on the fuzzed operands.
//
// The input: six 32-bit little-endian block sizes, a byte of story state
// (the flag word, the timer and the party are derived from it), the header
// count h (up to 64), the h headers, 63 bytes each (a short last one is
// padded with zeros), then command lines, each a length byte and its bytes
// (a short last one is cut), dealt to the events in turn. Every chara event
// gets a chara at its header's cell. Empty lines (whose opcode reads 0) run
// as COMMENT.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/map_records.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_provider.h"
#include "runtime/java_methods.h"
#include "support/field_image.h"
#include "support/game_fuzz.h"
#include "support/map_builder.h"
#include "tests/support/stand_in_rasteriser.h"

namespace {

constexpr size_t kHeader = 63, kEvents = 64, kSystemSize = 1024, kLines = 512, kSteps = 4;
constexpr uint8_t kComment = 86;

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

// Glyphs of a fixed advance from the stand-in rasteriser.
int stand_in_draw(const char*, int64_t length, float size, int limit, uint32_t* out, int64_t out_count) {
  return stand_in_font_cell(length > 0 ? 8u : 0u, size, limit, out, out_count, [](int64_t) { return 0xff000000u; });
}
const JavaFontRasteriser kStandIn{stand_in_font_height, stand_in_draw};

struct World {
  GameFuzz fuzz{fuzz_engine_on_colour_image()};
  // The drawing object with a font, made once (its arrays are not on the
  // memory lists, which go after every input); the messages measure with it.
  KelGraphics3D* graphics = [this] {
    FuzzEngine& e = *fuzz.engine;
    auto* g = new KelGraphics3D();
    e.call(KelGraphics3D_ctor, {guest_addr(g)});
    e.call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
    java_font_rasteriser_set(&kStandIn);
    const uint64_t font = e.call(operator_new, {sizeof(KelFont)});
    e.call(KelFont_ctor, {font});
    guest_ptr<KelFont>(font)->display_scale = 1.0f;
    e.call(KelFont_Create, {font, 24});
    e.call(KelFont_SetSize, {font, 16, 0});
    g->font = font;
    return g;
  }();
  std::vector<uint8_t> anime_table = mapdata::chara_anime_table();
  fieldimage::FieldImage tables;
  std::array<std::array<uint8_t, 64>, kEvents> rows{};
  std::array<uint64_t, kEvents> pointers{};
  std::array<int32_t, 640> counts{}, order{};
  uint32_t flag_sizes[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes[5] = {128, 32, 80, 24, 8};
  World() {
    tables.install(guest_image.base);
    // The choice list's virtual table, through its offset-table word.
    const uint64_t list_vtable = ui_vtable(UiVtable::kJobsMenuListControl) - 16;
    std::memcpy(guest_image.base + 0x45ca70, &list_vtable, 8);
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
  g.graphics = guest_addr(w->graphics);
  w->fuzz.app->font = w->graphics->font;
  g.chara_anime_table = guest_addr(w->anime_table.data());
  // The field as a map leaves it: two layers of 16 x 16 cells with chips and
  // attribute bytes and their scroll records, and the choice widget (the
  // control widget stays out: its buttons are the scene start's).
  f.map_width = f.map_height = 16;
  f.layer_count = 2;
  f.layers = e.call(MALLOC_, {2 * sizeof(FieldMapLayer)});
  f.scroll_infos = e.call(MALLOC_, {2 * sizeof(FieldScrollInfo)});
  for (uint64_t k = 0; k < 2; ++k) {
    FieldMapLayer l{};
    l.has_cells = l.has_attributes = 1;
    l.rate_x = l.rate_y = 16;
    l.cells = w->fuzz.tracked_copy(std::vector<uint8_t>(2 * 256, 1));
    l.floors = w->fuzz.tracked_copy(std::vector<uint8_t>(256, 0));
    guest_ptr<FieldMapLayer>(f.layers)[k] = l;
    guest_ptr<FieldScrollInfo>(f.scroll_infos)[k] = FieldScrollInfo{};
  }
  for (uint64_t* widget : {&f.choice_widget}) {
    *widget = e.call(operator_new, {sizeof(MenuWidget)});
    e.call(MenuWidget_ctor, {*widget});
  }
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
  for (uint64_t* widget : {&f.choice_widget}) {
    e.call(MenuWidget_dtor, {*widget});
    e.call(operator_delete, {*widget});
    *widget = 0;
  }
  e.end();
  return 0;
}
