// Map events and the common events after them read into a field's event
// tables as LoadMap leaves them: headers and line copies in game blocks
// read by LoadEventData, the common events' rows copied after the map's, a
// stack of 10 records and a wait row per event, the runtime's tables
// initialised. `call` runs a guest function with its x registers (the
// fixture's call_with), so that any game object fixture can hold events.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_images.guest.h"
#include "support/map_builder.h"

namespace field_test {

using GuestCall = std::function<uint64_t(GuestFn, const std::vector<uint64_t>&)>;

namespace detail {

inline uint64_t alloc(const GuestCall& call, int32_t n) { return call(MALLOC_, {static_cast<uint32_t>(n)}); }

// Header rows and line tables of `list` read with LoadEventData; the tables
// have `rows` entries (at least the list's).
inline uint64_t read_events(const GuestCall& call, uint64_t field, const std::vector<mapdata::Event>& list,
                            uint64_t* lines, uint64_t* counts, int32_t rows) {
  const int32_t n = static_cast<int32_t>(list.size());
  if (rows < n) rows = n;
  const uint64_t headers = alloc(call, 8 * rows + 8);
  for (int32_t i = 0; i < rows; ++i) guest_write<uint64_t>(headers + 8 * static_cast<uint64_t>(i), alloc(call, 64));
  *lines = alloc(call, 8 * rows + 8);
  *counts = alloc(call, 4 * rows + 4);
  if (n == 0) return headers;
  mapdata::Map m;
  m.events = list;
  const mapdata::Entry e = mapdata::build(m);
  const uint64_t bytes = alloc(call, static_cast<int32_t>(e.bytes.size()));
  std::memcpy(guest_ptr<uint8_t>(bytes), e.bytes.data(), e.bytes.size());
  call(FieldClass_LoadEventData,
       {field, bytes, static_cast<uint32_t>(e.events + 5), headers, *lines, *counts, static_cast<uint32_t>(n)});
  return headers;
}

}  // namespace detail

inline void load_field_events(const GuestCall& call, uint64_t field, const std::vector<mapdata::Event>& map,
                              const std::vector<mapdata::Event>& common) {
  FieldClass& f = *guest_ptr<FieldClass>(field);
  const int32_t m = static_cast<int32_t>(map.size()), c = static_cast<int32_t>(common.size());
  f.common_event_count = c;
  f.common_headers = detail::read_events(call, field, common, &f.common_lines, &f.common_line_counts, c);
  const int32_t total = m + c;
  f.event_count = m;
  f.event_headers = detail::read_events(call, field, map, &f.event_lines, &f.event_line_counts, total);
  for (int32_t k = 0; k < c; ++k) {
    const uint64_t i = static_cast<uint64_t>(m + k), j = static_cast<uint64_t>(k);
    guest_write<uint64_t>(f.event_headers + 8 * i, guest_read<uint64_t>(f.common_headers + 8 * j));
    guest_write<uint64_t>(f.event_lines + 8 * i, guest_read<uint64_t>(f.common_lines + 8 * j));
    guest_write<int32_t>(f.event_line_counts + 4 * i, guest_read<int32_t>(f.common_line_counts + 4 * j));
  }
  f.wait_records = detail::alloc(call, 8 * total);
  f.event_stacks = detail::alloc(call, 8 * total);
  for (int32_t i = 0; i < total; ++i) {
    guest_write<uint64_t>(f.wait_records + 8 * static_cast<uint64_t>(i), detail::alloc(call, 12));
    const uint64_t stack = detail::alloc(call, 80);
    for (int32_t r = 0; r < 10; ++r)
      guest_write<uint64_t>(stack + 8 * static_cast<uint64_t>(r), detail::alloc(call, 28));
    guest_write<uint64_t>(f.event_stacks + 8 * static_cast<uint64_t>(i), stack);
  }
  f.stack_depths = detail::alloc(call, 4 * total);
  call(FieldClass_InitWaitInfo, {field});
  call(FieldClass_InitEventInfo, {field});
  call(FieldClass_InitEventObserveTarget, {field});
  f.registry = FieldEventRegistry{};
  f.registry.script = f.registry.owner = -1;
}

}  // namespace field_test
