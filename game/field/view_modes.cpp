// The field's view modes: the 2D / 3D request, the timed transitions of the
// oblique value and the map zoom with their end triggers, and the small view
// queries beside them (oblique rate, view span, zoomed positions, a chara's
// layer order against the look chara, the chip image disposals).
#include "game/field/view_modes.h"

#include <algorithm>
#include <bit>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_class.h"
#include "game/field/view_modes.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// Image addresses, which move() turns into guest addresses with guest_image_addr before queueing
// the record.
constexpr uint64_t kObliqueEndTrigger = 0x6f388;  // 8-byte trigger records of the image
constexpr uint64_t kZoomEndTrigger = 0x6f778;
// From here to kSpanColour the constants are byte offsets into the field's system data, not
// values; each oblique entry is a single unsigned byte.
constexpr int32_t kObliqueLow = 154, kObliqueHigh = 155, kObliqueDefault = 156, kObliqueFull = 158;
// Each entry takes two bytes, hence the steps of 2 between the offsets.
constexpr int32_t kZoomLow = 159, kZoomHigh = 161, kZoomDefault = 163;  // big-endian s16
constexpr int32_t kLayerOrderOffset = 93;
constexpr int32_t kLayerOrderTable = 82;  // signed bytes by a chara's +40 word
constexpr int32_t kSpanColour = 165;
constexpr int32_t kRateScale = 254;
constexpr int32_t kChipImages[2] = {108, 109};

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

FieldViewTransition& oblique(uint64_t self) { return field_of(self)->oblique; }
FieldViewTransition& zoom(uint64_t self) { return field_of(self)->map_zoom; }

// Starts a transition from wherever the value stands now, so a request made halfway through an
// earlier one carries on without a jump. The target is clamped to low..high first. With 0 steps
// the value lands on the target at once; step is then not below steps, so advance() does nothing
// and no end trigger is queued.
void start(FieldViewTransition& t, int32_t value, int32_t low, int32_t high, int32_t steps) {
  const int32_t target = std::min(std::max(value, low), high);
  t.start = t.value;
  t.target = target;
  t.step = 0;
  t.steps = steps;
  if (steps == 0) t.value = target;
}

// One step on the line from start to target; true on the last.
bool advance(FieldViewTransition& t) {
  // Covers finished, zero-step and negative-step records alike, and so keeps the divisions below
  // from seeing a steps of 0.
  if (!(t.step < t.steps)) return false;
  const int32_t p = std::min(std::max(t.step, 0), arm::sub(t.steps, 1));
  t.step = arm::add(t.step, 1);
  const int32_t d = arm::sub(t.target, t.start);
  const int32_t now = arm::div(arm::mul(d, t.step), t.steps);
  const int32_t before = arm::div(arm::mul(d, p), t.steps);
  // Adds the difference between two truncated points on the line, so rounding never piles up. With
  // a distance of 10 over 3 steps the points are 3, 6 and 10, and the value gains 3, 3 and 4.
  // Because it is added and not assigned, a change made to the value from elsewhere between steps
  // is kept.
  t.value = arm::add(t.value, arm::sub(now, before));
  return t.step == t.steps;
}

// Shared body of the two Move functions: record picks the transition, trigger the record to queue.
// The trigger goes out once, in the step that reaches the end, since later calls fail the check in
// advance().
void move(GuestContext* ctx, GuestCaller entry, FieldViewTransition& (*record)(uint64_t), uint64_t trigger) {
  GuestFrame frame(ctx, entry, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (!advance(record(ctx->x[19]))) return;
  call_args(frame, ctx, FieldClass_AddTriggerInfo, {ctx->x[19], guest_image_addr(trigger)});
}

// (w rem 32) + w / 2 + n + the follow height + 16 when the view is an even
// number of cells wide + 32, scaled by the zoom (a 1/4096 fixed point).
int32_t zoom_position(const FieldClass* f, float extent, int32_t n) {
  // For an extent of 640 with n and the follow height 0: remainder 0, half 320, 20 cells is even
  // so 16 more, then 32, which makes 368. A zoom of 4096 leaves 368, and 2048 halves it to 184.
  const int32_t w = arm::f2i(extent);
  const int32_t cells = arm::f2i(extent * 0.03125f);
  int32_t v = arm::add(arm::rem(w, 32), arm::f2i(extent * 0.5f));
  v = arm::add(arm::add(v, n), f->follow_height);
  if ((cells & 1) == 0) v = arm::add(v, 16);
  v = arm::add(v, 32);
  return arm::shr(arm::mul(v, f->map_zoom.value), 12);
}

}  // namespace

namespace view_modes {

// Reads one byte of the system data, giving 0 for a missing buffer, a negative offset or an offset
// at or past the known end. Callers therefore get 0 as limit, default or colour when the data is
// absent.
int32_t system_byte(const FieldClass* f, int64_t at) {
  if (f->system_data == 0 || at < 0) return 0;
  uint64_t begin = 0, end = 0;
  const uint64_t p = f->system_data + static_cast<uint64_t>(at);
  if (data_extent_of(f->system_data, &begin, &end) && p >= end) return 0;
  return guest_read<uint8_t>(p);
}

// Tells whether count bytes from at lie inside the buffer. The end is exclusive, so a run that
// stops exactly on it fits; a buffer whose extent is not known counts as fitting.
bool system_bytes_fit(const FieldClass* f, int64_t at, int64_t count) {
  if (f->system_data == 0 || at < 0) return false;
  uint64_t begin = 0, end = 0;
  if (!data_extent_of(f->system_data, &begin, &end)) return true;
  return f->system_data + static_cast<uint64_t>(at + count) <= end;
}

// High byte first, then the cast to 16 bits brings back the sign: bytes 10 00 (hex) give 4096, ff
// ff give -1. Each byte is bounds-checked on its own.
int32_t system_be16(const FieldClass* f, int64_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(system_byte(f, at) << 8 | system_byte(f, at + 1)));
}

// Percent to the 0..255 range, with the fraction dropped: 50 gives 127, 100 gives 255.
int32_t marker_alpha(int32_t opacity) { return arm::div(arm::mul(opacity, 255), 100); }

int32_t backdrop_alpha(int32_t opacity) { return arm::f2i(static_cast<float>(marker_alpha(opacity)) * 0.7f); }

int32_t zoom_pos_x(const FieldClass* f, int32_t n) { return zoom_position(f, f->view_width, n); }

int32_t zoom_cell_y(const FieldClass* f, int32_t n) {
  const int32_t v = zoom_position(f, f->view_height, n);
  // Snaps to the cell's start and then to its middle: 380 is in cell 11, so 352 + 16 = 368.
  // Division truncates toward zero, so -10 falls in cell 0 and gives 16.
  return arm::add(arm::mul(arm::div(v, 32), 32), 16);
}

}  // namespace view_modes

GUEST_NAMED(FieldClass_SetOblique, "FieldClass::SetOblique(int, int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  start(f->oblique, guest_int(ctx, 1), view_modes::system_byte(f, kObliqueLow),
        view_modes::system_byte(f, kObliqueHigh), guest_int(ctx, 2));
}

// Same start as the oblique value, but the limits are signed 16-bit, since a zoom of 1 is 4096 and
// would not fit a byte.
GUEST_NAMED(FieldClass_SetMapZoom, "FieldClass::SetMapZoom(int, int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  start(f->map_zoom, guest_int(ctx, 1), view_modes::system_be16(f, kZoomLow), view_modes::system_be16(f, kZoomHigh),
        guest_int(ctx, 2));
}

GUEST_NAMED(FieldClass_MoveOblique, "FieldClass::MoveOblique()") { move(ctx, kPlace, oblique, kObliqueEndTrigger); }

GUEST_NAMED(FieldClass_MoveMapZoom, "FieldClass::MoveMapZoom()") { move(ctx, kPlace, zoom, kZoomEndTrigger); }

// True while steps remain; a change made with 0 steps is never active.
GUEST_NAMED(FieldClass_IsObliqueActive, "FieldClass::IsObliqueActive()") {
  const FieldViewTransition& t = oblique(guest_pointer(ctx, 0));
  guest_return_bool(ctx, t.step < t.steps);
}

GUEST_NAMED(FieldClass_IsMapZoomActive, "FieldClass::IsMapZoomActive()") {
  const FieldViewTransition& t = zoom(guest_pointer(ctx, 0));
  guest_return_bool(ctx, t.step < t.steps);
}

// The request depends only on the current mode.
GUEST_NAMED(FieldClass_ChangeViewMode, "FieldClass::ChangeViewMode()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  // Two calls before view_mode itself changes make the same request twice; they do not cancel out.
  f->requested_view_mode = f->view_mode == 1 ? 0 : 1;
}

GUEST_FUNCTION(FieldClass_InitViewSpanInfo, 0x3c3418, "FieldClass::InitViewSpanInfo()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const FieldClass* f = field_of(ctx->x[19]);
  // Red, green and blue are three consecutive bytes; alpha is fixed at 255.
  const uint32_t r = static_cast<uint32_t>(view_modes::system_byte(f, kSpanColour));
  const uint32_t g = static_cast<uint32_t>(view_modes::system_byte(f, kSpanColour + 1));
  const uint32_t b = static_cast<uint32_t>(view_modes::system_byte(f, kSpanColour + 2));
  const uint32_t colour =
      static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {game_address(), r, g, b, 255}));
  FieldClass* out = field_of(ctx->x[19]);
  out->fog_colour = colour;
  // All-zero bits are also 0.0f, so GetViewSpan gives 0 and IsViewSpan false until the span is
  // filled in.
  for (int32_t& w : out->view_span) w = 0;
}

GUEST_FUNCTION(FieldClass_InitObliqueInfo, 0x3c3480, "FieldClass::InitObliqueInfo()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The whole record is replaced before the default goes in; the other order would wipe the
  // default.
  f->oblique = FieldViewTransition{};
  f->oblique.value = view_modes::system_byte(f, kObliqueDefault);
}

GUEST_FUNCTION(FieldClass_InitMapZoomInfo, 0x3c34bc, "FieldClass::InitMapZoomInfo()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->map_zoom = FieldViewTransition{};
  f->map_zoom.value = view_modes::system_be16(f, kZoomDefault);
}

GUEST_FUNCTION(FieldClass_DisposeChipImages, 0x3c34fc, "FieldClass::DisposeChipImages()") {
  GuestFrame frame(ctx, kOffset, 16);
  for (int32_t image : kChipImages)
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage,
              {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(image)});
}

// Disposes the same two images as DisposeChipImages, but also returns the field's own address,
// which is why x19 has to hold it across the calls.
GUEST_FUNCTION(FieldClass_ReleaseChipImages, 0x3c3540, "FieldClass::ReleaseChipImages()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (int32_t image : kChipImages)
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage,
              {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(image)});
  guest_return_pointer(ctx, ctx->x[19]);
}

// Stores the request as given, without a range check, and leaves view_mode itself alone.
GUEST_FUNCTION(FieldClass_SetNextViewMode, 0x3c3784, "FieldClass::SetNextViewMode(int)") {
  field_of(guest_pointer(ctx, 0))->requested_view_mode = guest_int(ctx, 1);
}

GUEST_FUNCTION(FieldClass_GetObliqueRate, 0x3c38a0, "FieldClass::GetObliqueRate()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t full = view_modes::system_byte(f, kObliqueFull);
  // Scales the value so that full maps to 254 and caps it there: with full 100, a value of 50
  // gives 127 and 120 gives 254. There is no lower cap.
  guest_return_int(ctx, std::min(arm::div(arm::mul(f->oblique.value, kRateScale), full), kRateScale));
}

GUEST_FUNCTION(FieldClass_GetViewSpan, 0x3c38dc, "FieldClass::GetViewSpan()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The span words hold float bits, so they are reinterpreted, not converted; the subtraction is
  // done in float and only the difference becomes an integer.
  const float far = std::bit_cast<float>(f->view_span[10]), near = std::bit_cast<float>(f->view_span[7]);
  guest_return_int(ctx, arm::f2i(far - near));
}

GUEST_FUNCTION(FieldClass_IsViewSpan, 0x3c38f8, "FieldClass::IsViewSpan()") {
  GuestFrame frame(ctx, kOffset, 16);
  // The field's address is still in the first argument register, so it passes straight through,
  // and the result comes back in that same register. A span below 1 has already become 0 and
  // counts as none.
  frame.call(FieldClass_GetViewSpan);
  guest_return_bool(ctx, guest_int(ctx, 0) > 0);
}

GUEST_FUNCTION(FieldClass_GetMapZoomPosX, 0x3c391c, "FieldClass::GetMapZoomPosX(int)") {
  guest_return_int(ctx, view_modes::zoom_pos_x(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1)));
}

GUEST_FUNCTION(FieldClass_GetMapZoomCellY, 0x3c398c, "FieldClass::GetMapZoomCellY(int)") {
  guest_return_int(ctx, view_modes::zoom_cell_y(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1)));
}

// The layer order byte's index comes from the chara's data: a byte outside
// the system data buffer counts as 0.
GUEST_FUNCTION(FieldClass_GetCharaLayerOrder, 0x3c3a10, "FieldClass::GetCharaLayerOrder(int*)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t look = call_args(frame, ctx, FieldClass_GetCharaOfLook, {ctx->x[19]});
  // The look chara is the reference for the others and gets 0 before any table is read.
  if (look == ctx->x[20]) return guest_return_int(ctx, 0);
  const FieldClass* f = field_of(ctx->x[19]);
  const FieldChara c = guest_read<FieldChara>(ctx->x[20]);
  const int32_t look_layer = guest_read<FieldChara>(look).layer;
  // Summed in 64 bits so that a large index from the chara cannot wrap; system_byte then turns an
  // out-of-range offset into 0.
  const int64_t at = int64_t{kLayerOrderTable} + c.spare_param;
  const int32_t order = static_cast<int8_t>(view_modes::system_byte(f, at));
  const int32_t offset = view_modes::system_byte(f, kLayerOrderOffset);
  // A chara on a higher layer than the look chara is pushed up by offset, one on the same or a
  // lower layer down by offset + 1, so the two sides differ even when offset is 0. With layer 5,
  // order 2 and offset 10, a look layer of 3 gives 17 and a look layer of 5 gives -4.
  const int32_t side = look_layer < c.layer ? offset : arm::sub(-1, offset);
  guest_return_int(ctx, arm::add(arm::add(c.layer, order), side));
}
