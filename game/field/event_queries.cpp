// The map's event tables as the field asks them: event counts, headers,
// ids and positions, the index of an event id, the running-record reset of a map load,
// the observe word of the appear conditions and the palette-change target
// set of the field's images.
#include "game/battle/battle_images.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/event_blocks.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_pending.guest.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr int32_t kStackRecords = 10;
constexpr int32_t kRecordWords = 7;
constexpr uint32_t kPaletteFlag = 0x800;
constexpr int32_t kChipBits[2] = {64, 65};
constexpr int32_t kResourceFirst = 67, kResourceLast = 82;
constexpr int32_t kWorkFirst = 127, kWorkLast = 511, kImageBase = 44;
constexpr int32_t kTargetWords = 59;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

uint64_t header_of(const FieldClass* f, int32_t n) {
  return guest_read<uint64_t>(f->event_headers + 8 * static_cast<uint64_t>(static_cast<int64_t>(n)));
}
int32_t id_of_header(uint64_t h) {
  return static_cast<int16_t>(guest_read<uint8_t>(h) << 8 | guest_read<uint8_t>(h + 1));
}

int32_t total_of(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, self);
  frame.call(FieldClass_GetTotalEventCount);
  return guest_int(ctx, 0);
}

void mark(FieldClass* f, int32_t bit, bool on) {
  if (bit < 0 || bit >= kTargetWords * 32) return;
  const uint32_t m = 1u << (bit & 31);
  if (on) {
    f->palette_targets[bit >> 5] |= m;
  } else {
    f->palette_targets[bit >> 5] &= ~m;
  }
}

void mark_chara(FieldClass* f, const FieldChara& c) {
  if ((c.flags & kPaletteFlag) != 0 && c.image_slot != -1) mark(f, c.image_slot, true);
}

}  // namespace

GUEST_NAMED(FieldClass_GetEventCount, "FieldClass::GetEventCount()") {
  guest_return_int(ctx, field_of(guest_pointer(ctx, 0))->event_count);
}

GUEST_NAMED(FieldClass_GetEventData, "FieldClass::GetEventData(int)") {
  guest_return_pointer(ctx, header_of(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1)));
}

GUEST_NAMED(FieldClass_GetEventID, "FieldClass::GetEventID(char*)") {
  guest_return_int(ctx, id_of_header(guest_pointer(ctx, 1)));
}

GUEST_NAMED(FieldClass_GetEventID_index, "FieldClass::GetEventID(int)") {
  guest_return_int(ctx, id_of_header(header_of(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1))));
}

GUEST_NAMED(FieldClass_GetTotalEventCount, "FieldClass::GetTotalEventCount()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(FieldClass_GetCommonEventCount);
  guest_return_int(ctx, field_of(ctx->x[19])->event_count + guest_int(ctx, 0));
}

// The first event index with the id, map events first; -1 when none.
GUEST_NAMED(FieldClass_EventIDToIndex, "FieldClass::EventIDToIndex(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  for (ctx->x[21] = 0; static_cast<int64_t>(ctx->x[21]) < total_of(frame, ctx, ctx->x[19]); ++ctx->x[21]) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_word(ctx, 1, static_cast<uint32_t>(ctx->x[21]));
    frame.call(FieldClass_GetEventID_index);
    if (guest_int(ctx, 0) == static_cast<int32_t>(ctx->x[20])) return guest_return_int(ctx, int32_t(ctx->x[21]));
  }
  guest_return_int(ctx, -1);
}

// Every event's running-record stack emptied: depth 0, its 10 records zero.
GUEST_NAMED(FieldClass_InitEventInfo, "FieldClass::InitEventInfo()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < total_of(frame, ctx, ctx->x[19]); ++ctx->x[20]) {
    const FieldClass* f = field_of(ctx->x[19]);
    if (f->stack_depths != 0) guest_write<int32_t>(f->stack_depths + 4 * ctx->x[20], 0);
    if (f->event_stacks == 0) continue;
    const uint64_t stack = guest_read<uint64_t>(f->event_stacks + 8 * ctx->x[20]);
    if (stack == 0) continue;
    for (int32_t r = 0; r < kStackRecords; ++r) {
      const uint64_t record = guest_read<uint64_t>(stack + 8 * static_cast<uint64_t>(r));
      for (int32_t w = 0; w < kRecordWords; ++w) guest_write<int32_t>(record + 4 * static_cast<uint64_t>(w), 0);
    }
  }
}

// The observe bits of the header's enabled appear-condition blocks.
GUEST_NAMED(FieldClass_InitEventObserveTarget_header, "FieldClass::InitEventObserveTarget(char*)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  const uint64_t h = guest_pointer(ctx, 1);
  const auto blocks = field_events::appear_blocks();
  for (int32_t k = 0; k < field_events::kAppearBlocks; ++k)
    if (blocks[k] >= 0 && guest_read<uint8_t>(h + static_cast<uint64_t>(blocks[k])) != 0) f->observe_word |= 1u << k;
}

GUEST_NAMED(FieldClass_InitEventObserveTarget, "FieldClass::InitEventObserveTarget()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < total_of(frame, ctx, ctx->x[19]); ++ctx->x[20]) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    guest_set_pointer(ctx, 1, header_of(field_of(ctx->x[19]), static_cast<int32_t>(ctx->x[20])));
    frame.call(FieldClass_InitEventObserveTarget_header);
  }
}

// Kind 0: selector bit 2 the active charas' images, bit 1 the chip images in
// use, bit 4 the resource images and the loaded battle images; kind 1 the
// image of the chara with event id `selector`.
// An image number outside the set's 1,888 bits marks nothing.
GUEST_NAMED(FieldClass_SetPaletteChangeTarget, "FieldClass::SetPaletteChangeTarget(int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t kind = guest_int(ctx, 1), arg = guest_int(ctx, 2);
  ctx->x[20] = static_cast<uint32_t>(arg);
  FieldClass* f = field_of(ctx->x[19]);
  for (uint32_t& w : f->palette_targets) w = 0;
  if (kind == 1) {
    for (const FieldChara& c : f->charas)
      if (c.event_id == arg) {
        mark_chara(f, c);
        break;
      }
    return;
  }
  if (kind != 0) return;
  if ((arg & 2) != 0)
    for (const FieldChara& c : f->charas) mark_chara(f, c);
  if ((arg & 1) != 0)
    for (int32_t k = 0; k < 2; ++k) mark(f, kChipBits[k], f->chip_images[k].image != -1);
  if ((arg & 4) == 0) return;
  for (int32_t b = kResourceFirst; b <= kResourceLast; ++b) mark(f, b, true);
  for (ctx->x[21] = kWorkFirst; ctx->x[21] <= kWorkLast; ++ctx->x[21]) {
    guest_set_pointer(ctx, 0, game_address() + offsetof(GameClass, battle));
    guest_set_word(ctx, 1, static_cast<uint32_t>(ctx->x[21]));
    frame.call(BattleClass_IsImgWorkSet);
    mark(field_of(ctx->x[19]), static_cast<int32_t>(ctx->x[21]) - kImageBase, (guest_uint(ctx, 0) & 0xFF) != 0);
  }
}

// A fixed event's cell and layer from its header; a chara event's from the
// cell its chara's step ends on (height and turn count dropped). A chara
// event without a chara gives 0.
GUEST_NAMED(FieldClass_GetEventPosition, "FieldClass::GetEventPosition(char*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t h = guest_pointer(ctx, 1);
  if (guest_read<uint8_t>(h + 7) != 0) {
    const uint32_t layer = guest_read<uint8_t>(h + 46), x = guest_read<uint8_t>(h + 2), y = guest_read<uint8_t>(h + 3);
    return guest_return_word(ctx, layer << 20 | y << 8 | x);
  }
  const uint64_t id = call_args(frame, ctx, FieldClass_GetEventID, {ctx->x[19], h});
  const uint64_t c = call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], id & 0xffffffff});
  if (c == 0) return guest_return_word(ctx, 0);
  const uint64_t p = call_args(frame, ctx, FieldClass_GetAfterPosition, {ctx->x[19], c});
  guest_return_word(ctx, static_cast<uint32_t>(p) & 0xf0ffff);
}
