// The map scroll: one record per layer following the look chara at the
// layer's rate (parallax), clamped to the map or centred on a map smaller
// than the view, with its own drift, and the drawing scroll derived from it
// with the shake.
#include <algorithm>
#include <cstdlib>

#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/map_records.h"
#include "game/field/map_scroll.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr int32_t kCell = 32;
constexpr int32_t kDriftUnit = 4096;  // drift offsets in 1/4096 pixel
// The clamp site lies on the path of a layer that follows the look chara on a clamped map, the
// fixed site on that of a layer with rate 0.
constexpr uint64_t kClampSite = 0x94, kFixedSite = 0xb8;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// Neither the array nor the index is checked: scroll_infos must be allocated and layer must lie in
// 0 to layer_count - 1.
FieldScrollInfo* record_of(const FieldClass* f, int32_t layer) {
  return guest_ptr<FieldScrollInfo>(f->scroll_infos) + layer;
}

// An index outside 0 to 63 falls back to chara 0, so a result always exists.
const FieldChara& look_chara(const FieldClass* f) {
  const int32_t k = f->look_index;
  return f->charas[k >= 0 && k < 64 ? k : 0];
}

// Puts p at the middle of the view, limits the result, then scales it by rate sixteenths. With p
// 500, half 320, max 320 and rate 8, v is 180 and the result 90. Limiting comes before scaling, so
// a slower layer stops at the same moment as one with rate 16.
int32_t calc_scroll(int32_t rate, int32_t max, int32_t p, int32_t half, bool clamp, bool small) {
  int32_t v = arm::sub(p, half);
  // On a small map max is negative or zero, and half of it centres the map: 15 cells in a 20 cell
  // view give max -160 and v -80, which leaves 80 pixels on each side at rate 16.
  if (clamp) v = small ? arm::div(max, 2) : std::min(std::max(v, 0), max);
  return arm::div(arm::mul(v, rate), 16);
}

// GetScrollPosX (y false) or GetScrollPosY of a layer, with its two hook
// sites at entry + 0x94 and + 0xb8.
int32_t scroll_pos(GuestContext* ctx, uint64_t entry, uint64_t self, int32_t layer, bool y) {
  GuestFrame frame(ctx, entry, 48, GuestSaves{}.x(19, 21, 23));
  const FieldClass* f = field_of(self);
  const float view = y ? f->view_height : f->view_width;
  // 0.03125 is 1/32, so this counts the whole cells in the view and drops a part cell: 200 pixels
  // give 6.
  const int32_t cells = arm::f2i(view * 0.03125f);
  const FieldMapLayer& l = guest_ptr<FieldMapLayer>(f->layers)[layer];
  const int32_t rate = y ? l.rate_y : l.rate_x;
  const int32_t size = y ? f->map_height : f->map_width;
  const int32_t d = arm::sub(size, cells);
  ctx->x[21] = self + (y ? offsetof(FieldClass, map_height) : offsetof(FieldClass, map_width));
  ctx->x[23] = static_cast<uint32_t>(size);
  if (rate == 0) {
    // A layer with rate 0 ignores the chara and the clamp flag. It rests at half the scroll range,
    // d * 32 / 2: 160 pixels for d = 10. The result is read back from the register after the hook,
    // so a value the hook puts there counts.
    guest_set_word(ctx, 0, static_cast<uint32_t>(arm::mul(d, 16)));
    HOOK_OBSERVE(ctx, enh_text_hook, entry + kFixedSite);
    return guest_int(ctx, 0);
  }
  const FieldChara& c = look_chara(f);
  int32_t p = y ? c.pixel_y : c.pixel_x;
  if (f->look_offset != 0) p = arm::add(p, y ? c.draw_offset_y : c.draw_offset_x);
  const int32_t half = arm::f2i(view * 0.5f);
  // Without the clamp the maximum is not used, and the scroll may go below 0 or past the map's
  // end.
  if (f->scroll_clamp == 0) return calc_scroll(rate, 0, p, half, false, false);
  // The scroll range in pixels and the flag for a map larger than the view go through registers
  // x19 and x9. Both are read again after the hook, so they must be set before it.
  ctx->x[19] = static_cast<uint32_t>(arm::mul(d, kCell));
  ctx->x[9] = d >= 1 ? 1 : 0;
  HOOK_OBSERVE(ctx, enh_text_hook, entry + kClampSite);
  return calc_scroll(rate, static_cast<int32_t>(ctx->x[19]), p, half, true, (ctx->x[9] & 1) == 0);
}

// Calls the position function as a guest call, with self and layer in the first two argument
// registers. Callers keep both in x19 and x20 and look up the field and record again afterwards.
int32_t pos_of(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self, int32_t layer) {
  guest_set_pointer(ctx, 0, self);
  guest_set_word(ctx, 1, static_cast<uint32_t>(layer));
  frame.call(fn);
  return guest_int(ctx, 0);
}

bool drifts(const FieldScrollInfo& s) { return s.speed_x != 0 || s.speed_y != 0; }

// The shake is subtracted only when bit 0 of target_kind is set. A drifting layer also adds its
// whole drift pixels and takes the remainder by the map's size: 600 + 50 on a 20 cell map gives
// 10. Speed on either axis is enough to wrap both; a layer without speed keeps its plain position.
int32_t draw_scroll(const FieldClass* f, const FieldScrollInfo& s, int32_t pos, bool y) {
  int32_t v = pos;
  if ((f->shake.target_kind & 1) != 0) v = arm::sub(v, y ? f->shake.offset_y : f->shake.offset_x);
  if (drifts(s))
    v = arm::rem(arm::add(v, (y ? s.drift_y : s.drift_x) >> 12), arm::mul(y ? f->map_height : f->map_width, kCell));
  return v;
}

int32_t loop_distance(int32_t size, int32_t limit, int32_t current, int32_t previous) {
  const int32_t d = arm::sub(current, previous);
  // Widening to 64 bits keeps the absolute value defined for the lowest 32-bit difference. On a
  // 640 pixel map with limit 608, going from 630 to 6 gives -624, which is past the limit and
  // becomes 16.
  if (std::abs(static_cast<int64_t>(d)) <= limit) return d;
  return previous >= 0 ? arm::add(d, size) : arm::sub(d, size);
}

}  // namespace

GUEST_FUNCTION(FieldClass_GetScrollPosX, 0x3c8af0, "FieldClass::GetScrollPosX(int)") {
  guest_return_int(ctx, scroll_pos(ctx, kOffset, guest_pointer(ctx, 0), guest_int(ctx, 1), false));
}

GUEST_FUNCTION(FieldClass_CalcScrollPos, 0x3c8be8, "FieldClass::CalcScrollPos(int, int, int, int, int)") {
  // (rate, ignored, maximum, position, half view) under the map's clamp flag.
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t rate = guest_int(ctx, 1), max = guest_int(ctx, 3), p = guest_int(ctx, 4), half = guest_int(ctx, 5);
  // The map counts as small when the maximum is under one cell, so 31 is small and 32 is not.
  guest_return_int(ctx, calc_scroll(rate, max, p, half, f->scroll_clamp != 0, arm::div(max, kCell) < 1));
}

GUEST_FUNCTION(FieldClass_GetScrollPosY, 0x3c8c6c, "FieldClass::GetScrollPosY(int)") {
  guest_return_int(ctx, scroll_pos(ctx, kOffset, guest_pointer(ctx, 0), guest_int(ctx, 1), true));
}

GUEST_FUNCTION(FieldClass_GetLookCharaHeight, 0x3c8d64, "FieldClass::GetLookCharaHeight()") {
  guest_return_int(ctx, look_chara(field_of(guest_pointer(ctx, 0))).pixel_z);
}

// Works the position out afresh and takes only speed and drift from the record, which it leaves
// unchanged.
GUEST_FUNCTION(FieldClass_GetDrawScrollPosX, 0x3c8d7c, "FieldClass::GetDrawScrollPosX(int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t pos = pos_of(frame, ctx, FieldClass_GetScrollPosX, ctx->x[19], static_cast<int32_t>(ctx->x[20]));
  const FieldClass* f = field_of(ctx->x[19]);
  guest_return_int(ctx, draw_scroll(f, *record_of(f, static_cast<int32_t>(ctx->x[20])), pos, false));
}

GUEST_FUNCTION(FieldClass_IsAutoScroll, 0x3c8e14, "FieldClass::IsAutoScroll(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  guest_return_bool(ctx, drifts(*record_of(f, guest_int(ctx, 1))));
}

GUEST_FUNCTION(FieldClass_GetDrawScrollPosY, 0x3c8e54, "FieldClass::GetDrawScrollPosY(int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t pos = pos_of(frame, ctx, FieldClass_GetScrollPosY, ctx->x[19], static_cast<int32_t>(ctx->x[20]));
  const FieldClass* f = field_of(ctx->x[19]);
  guest_return_int(ctx, draw_scroll(f, *record_of(f, static_cast<int32_t>(ctx->x[20])), pos, true));
}

GUEST_FUNCTION(FieldClass_GetScrollMoveX, 0x3c8eec, "FieldClass::GetScrollMoveX(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const FieldScrollInfo& s = *record_of(f, guest_int(ctx, 1));
  const int32_t w = arm::mul(f->map_width, kCell);
  guest_return_int(ctx, loop_distance(w, arm::sub(w, kCell), s.x, s.draw_prev_x));
}

// Arguments are the cell count, cell size, current and previous position. The limit is the full
// size less one cell, as in GetScrollMoveX and GetScrollMoveY.
GUEST_FUNCTION(FieldClass_CalcLoopDistance, 0x3c8f44, "FieldClass::CalcLoopDistance(int, int, int, int)") {
  const int32_t size = arm::mul(guest_int(ctx, 1), guest_int(ctx, 2));
  guest_return_int(ctx, loop_distance(size, arm::sub(size, guest_int(ctx, 2)), guest_int(ctx, 3), guest_int(ctx, 4)));
}

GUEST_FUNCTION(FieldClass_GetScrollMoveY, 0x3c8f78, "FieldClass::GetScrollMoveY(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const FieldScrollInfo& s = *record_of(f, guest_int(ctx, 1));
  const int32_t h = arm::mul(f->map_height, kCell);
  guest_return_int(ctx, loop_distance(h, arm::sub(h, kCell), s.y, s.draw_prev_y));
}

// Clearing a record also zeroes its speeds, which ends the layer's drift.
GUEST_NAMED(FieldClass_InitScrollInfo, "FieldClass::InitScrollInfo()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  if (f->layer_count <= 0 || f->scroll_infos == 0) return;
  for (int32_t i = 0; i < f->layer_count; ++i) *record_of(f, i) = FieldScrollInfo{};
}

GUEST_NAMED(FieldClass_MoveScroll, "FieldClass::MoveScroll()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->layer_count; ++ctx->x[20]) {
    const int32_t i = static_cast<int32_t>(ctx->x[20]);
    FieldScrollInfo* s = record_of(field_of(ctx->x[19]), i);
    // The old position must be saved before the new one overwrites it.
    s->prev_x = s->x;
    s->prev_y = s->y;
    const int32_t x = pos_of(frame, ctx, FieldClass_GetScrollPosX, ctx->x[19], i);
    record_of(field_of(ctx->x[19]), i)->x = x;
    const int32_t y = pos_of(frame, ctx, FieldClass_GetScrollPosY, ctx->x[19], i);
    const FieldClass* f = field_of(ctx->x[19]);
    s = record_of(f, i);
    s->y = y;
    if (drifts(*s)) {
      // Adding the map's width before the remainder keeps a backward drift from going negative: on
      // 20 cells, offset 0 with speed -4096 becomes 2617344, which is pixel 639. Fractions of a
      // pixel carry over between steps.
      s->drift_x = arm::rem(arm::add(arm::add(s->drift_x, s->speed_x), arm::mul(f->map_width, kCell * kDriftUnit)),
                            arm::mul(f->map_width, kCell * kDriftUnit));
      s->drift_y = arm::rem(arm::add(arm::add(s->drift_y, s->speed_y), arm::mul(f->map_height, kCell * kDriftUnit)),
                            arm::mul(f->map_height, kCell * kDriftUnit));
    }
    // Saved before draw_x and draw_y change. The drawing scroll follows the drift update, so it
    // includes this step's drift.
    s->draw_prev_x = s->draw_x;
    s->draw_prev_y = s->draw_y;
    const int32_t dx = pos_of(frame, ctx, FieldClass_GetScrollPosX, ctx->x[19], i);
    record_of(field_of(ctx->x[19]), i)->draw_x =
        draw_scroll(field_of(ctx->x[19]), *record_of(field_of(ctx->x[19]), i), dx, false);
    const int32_t dy = pos_of(frame, ctx, FieldClass_GetScrollPosY, ctx->x[19], i);
    record_of(field_of(ctx->x[19]), i)->draw_y =
        draw_scroll(field_of(ctx->x[19]), *record_of(field_of(ctx->x[19]), i), dy, true);
  }
}

// The records of the loaded map's layers, set to the look chara without
// motion.
GUEST_NAMED(FieldClass_InitScroll, "FieldClass::InitScroll()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t n = field_of(ctx->x[19])->layer_count;
  if (n == 0) return;
  const uint64_t records = call_game_malloc(frame, ctx, arm::mul(n, static_cast<int32_t>(sizeof(FieldScrollInfo))));
  // MoveScroll writes through scroll_infos, so the array must be stored before the call.
  field_of(ctx->x[19])->scroll_infos = records;
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(FieldClass_MoveScroll);
  const FieldClass* f = field_of(ctx->x[19]);
  // MoveScroll filled draw_prev with what draw held before it ran. Copying the new values over
  // makes both equal at the start.
  for (int32_t i = 0; i < f->layer_count; ++i) {
    FieldScrollInfo* s = record_of(f, i);
    s->draw_prev_x = s->draw_x;
    s->draw_prev_y = s->draw_y;
  }
}
