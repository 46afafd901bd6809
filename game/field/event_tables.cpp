// The field's event tables: their reset at start-up, the reader that splits
// an event section into header rows and line tables, the common event count
// and the release of a map's tables.
//
// Outside input: an event section lies in the player's map pack. Where the
// section's buffer has a known extent, every event is checked against it in
// 64 bits before it is read: a header, a line count or a line that would
// reach past the end ends the table there, and the entries from that event
// on stay as the caller left them (empty). A negative line count reads as 0.
#include <cstring>

#include "game/core/data/rom_reader.h"
#include "game/core/top/game_strings.guest.h"
#include "game/core/top/game_strings.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_class.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr uint64_t kHeaderBytes = 63;
constexpr uint64_t kLinesAt = 65;  // the line count is the two bytes before

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// The line count of the event at `at`, or -1 when the event does not lie
// inside [begin, end) (end 0: not known, read as the game reads it).
int64_t event_lines(uint64_t begin, uint64_t end, uint64_t at) {
  auto inside = [&](uint64_t p, uint64_t n) { return end == 0 || (p >= begin && p <= end && n <= end - p); };
  if (!inside(at, kLinesAt)) return -1;
  const int16_t c = static_cast<int16_t>(guest_read<uint8_t>(at + 63) << 8 | guest_read<uint8_t>(at + 64));
  uint64_t p = at + kLinesAt;
  for (int32_t j = 0; j < c; ++j) {
    if (!inside(p, 1)) return -1;
    const uint64_t n = 1 + uint64_t{guest_read<uint8_t>(p)};
    if (!inside(p, n)) return -1;
    p += n;
  }
  return c < 0 ? 0 : c;
}

}  // namespace

// Map and common counts 0, every table pointer null, the command record's
// script and owner -1, the rest of the block 0.
GUEST_NAMED(FieldClass_InitEvent, "FieldClass::InitEvent()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->wait_records = 0;
  f->event_count = 0;
  f->event_headers = f->event_line_counts = f->event_lines = 0;
  f->common_event_count = 0;
  f->common_line_counts = f->common_headers = f->common_lines = 0;
  f->event_stacks = f->stack_depths = 0;
  f->registry = FieldEventRegistry{};
  f->registry.script = f->registry.owner = -1;
  for (int32_t& p : f->script_params) p = 0;
  f->observe_word = 0;
}

// x1 data, w2 pos, x3 header rows, x4 line tables, x5 line counts, w6 n.
GUEST_NAMED(FieldClass_LoadEventData, "FieldClass::LoadEventData(char*, int, char**, char***, int*, int)") {
  constexpr uint64_t kStrings = 0;  // the StringArray of one event's lines
  GuestFrame frame(ctx, kPlace, 128 + 32, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);  // p
  ctx->x[21] = guest_pointer(ctx, 3);
  ctx->x[22] = guest_pointer(ctx, 4);
  ctx->x[23] = guest_pointer(ctx, 5);
  const int32_t n = guest_int(ctx, 6);
  const uint64_t strings = frame.local(kStrings);
  uint64_t begin = 0, end = 0;
  if (!data_extent_of(ctx->x[19], &begin, &end)) begin = end = 0;
  for (ctx->x[24] = 0; static_cast<int64_t>(ctx->x[24]) < n; ++ctx->x[24]) {
    const uint64_t i = ctx->x[24];
    const int64_t p = static_cast<int32_t>(ctx->x[20]);
    if (end != 0 && p < 0) break;
    const uint64_t at = ctx->x[19] + static_cast<uint64_t>(p);
    const int64_t lines = event_lines(begin, end, at);
    if (lines < 0) break;
    const uint64_t row = guest_read<uint64_t>(ctx->x[21] + 8 * i);
    std::memcpy(guest_ptr<uint8_t>(row), guest_ptr<uint8_t>(at), kHeaderBytes);
    call_args(frame, ctx, GetBuffToWord, {ctx->x[19], static_cast<uint32_t>(p + 63)});
    ctx->x[25] = static_cast<uint64_t>(lines);  // c; GetBuffToWord's own value when 0 or more
    ctx->x[20] = static_cast<uint32_t>(p + static_cast<int64_t>(kLinesAt));
    ctx->x[26] = engine::call_game_malloc(frame, ctx, static_cast<int32_t>(8 * ctx->x[25]));
    *guest_ptr<StringArray>(strings) = StringArray{};
    call_args(frame, ctx, StringArray_new_array, {strings, ctx->x[25]});
    for (uint64_t j = 0; j < ctx->x[25]; ++j) {
      const uint64_t line = ctx->x[19] + static_cast<uint64_t>(static_cast<int32_t>(ctx->x[20]));
      call_args(frame, ctx, StringArray_set, {strings, j, line});
      ctx->x[20] = static_cast<uint32_t>(static_cast<int32_t>(ctx->x[20]) + 1 + guest_read<uint8_t>(line));
    }
    call_args(frame, ctx, StringArray_create, {strings});
    const uint64_t entries = guest_ptr<StringArray>(strings)->entries;
    for (uint64_t j = 0; j < ctx->x[25]; ++j)
      guest_write<uint64_t>(ctx->x[26] + 8 * j, entries != 0 ? guest_read<uint64_t>(entries + 8 * j) : 0);
    guest_write<int32_t>(ctx->x[23] + 4 * ctx->x[24], static_cast<int32_t>(ctx->x[25]));
    guest_write<uint64_t>(ctx->x[22] + 8 * ctx->x[24], ctx->x[26]);
  }
}

GUEST_NAMED(FieldClass_GetCommonEventCount, "FieldClass::GetCommonEventCount()") {
  guest_return_int(ctx, field_of(guest_pointer(ctx, 0))->common_event_count);
}

// The map's tables; the common tables stay.
GUEST_NAMED(FieldClass_ReleaseEvent, "FieldClass::ReleaseEvent()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (field_of(ctx->x[19])->event_count > 0 && field_of(ctx->x[19])->event_stacks != 0) {
    for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) <
                         int64_t{field_of(ctx->x[19])->event_count} + field_of(ctx->x[19])->common_event_count;
         ++ctx->x[20])
      engine::call_game_free_at(frame, ctx, field_of(ctx->x[19])->event_stacks + 8 * ctx->x[20]);
  }
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, stack_depths));
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, event_stacks));
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, wait_records));
  if (field_of(ctx->x[19])->event_lines != 0) {
    for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->event_count; ++ctx->x[20])
      engine::call_game_free_at(frame, ctx, field_of(ctx->x[19])->event_lines + 8 * ctx->x[20]);
  }
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, event_lines));
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, event_line_counts));
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, event_headers));
  field_of(ctx->x[19])->event_count = 0;
}
