// The field's screen shake (wave forms under a rising, steady or falling
// envelope) and its fade, wipe and flash. A fade of fewer than one step runs
// one step and a direction other than 0 counts as 1, so that every fade ends;
// a wipe kind past the game's four patterns draws nothing; the SHAKE line is
// read inside its bounds and its targets are bits of the 96-bit set only.
#include "game/field/shake_fade.h"

#include <algorithm>
#include <iterator>

#include "game/core/draw/strings.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_draw.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/script_line.h"
#include "game/field/shake_fade.guest.h"
#include "game/field/view_modes.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

namespace image = field_image::shake;

enum Envelope : int32_t { kRise = 0, kSteady = 1, kFall = 2 };
enum FadeState : int32_t { kFadeOff = 0, kFadeStarting = 1, kFadeRunning = 2, kFadeCovered = 3 };
enum Direction : int32_t { kToColour = 0, kFromColour = 1 };

constexpr int32_t kClockModulo = 0x7fffffff;
constexpr int32_t kWipePatterns = 4;
constexpr int32_t kTriggerFadeEnd = 4, kTriggerCovered = 5, kTriggerClear = 6, kTriggerFlashEnd = 13;
constexpr int32_t kTriggerShakeEnd = 15;
constexpr int64_t kFlashMaskByte = 105;  // SystemData: the flash blink mask

// SHAKE operand offsets.
constexpr int32_t kOpEnvelope = 1, kOpForm = 2, kOpDuration = 3, kOpAmplitudeX = 5, kOpPeriodX = 6;
constexpr int32_t kOpAmplitudeY = 8, kOpPeriodY = 9, kOpSwitch = 11, kOpWhat = 12, kOpCount = 13, kOpIds = 14;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
FieldShakeInfo& shake_of(uint64_t self) { return field_of(self)->shake; }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

// A 16-bit operand through GetBuffToWord; the bytes the line holds of it
// where it runs past the line's end.
void add_trigger(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t type) {
  call_args(frame, ctx, FieldClass_AddTrigger, {self, word(type), 0});
}

// The envelope's amplitude: a x n / d, truncated.
int32_t scaled(int32_t a, int32_t n, int32_t d) { return arm::div(arm::mul(a, n), d); }

int32_t triangle(int32_t a, int32_t p, int32_t period) {
  const int32_t q = std::max(1, arm::div(period, 4));
  if (p <= q) return scaled(a, p, q);
  if (p <= arm::mul(2, q)) return arm::sub(a, scaled(a, arm::sub(p, q), q));
  if (p <= arm::mul(3, q)) return scaled(a, arm::sub(arm::mul(2, q), p), q);
  return arm::sub(scaled(a, arm::sub(p, arm::mul(3, q)), q), a);
}

int32_t parabola(GuestFrame& frame, GuestContext* ctx, int32_t a, int32_t p, int32_t period) {
  const int32_t h = std::max(1, arm::div(period, 2));
  if (p <= h)
    return static_cast<int32_t>(
        call_args(frame, ctx, GameClass_GetParabolaY, {game_address(), word(a), word(p), word(h)}));
  const int32_t y = static_cast<int32_t>(
      call_args(frame, ctx, GameClass_GetParabolaY, {game_address(), word(a), word(arm::sub(p, h)), word(h)}));
  return arm::neg(y);
}

int32_t jitter(GuestFrame& frame, GuestContext* ctx, int32_t a) {
  const int32_t r =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), word(arm::add(arm::mul(2, a), 1))}));
  return arm::sub(r, a);
}

int32_t sine(GuestFrame& frame, GuestContext* ctx, int32_t a, int32_t p, int32_t period) {
  const int32_t angle = arm::div(arm::mul(256, p), period);
  const int32_t s = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetSin, {game_address(), word(angle)}));
  return arm::shr(arm::mul(a, s), 8);
}

// One axis of the wave picked by the form's table value.
int32_t wave(GuestFrame& frame, GuestContext* ctx, uint64_t entry, uint8_t handler, int32_t a, int32_t p,
             int32_t period) {
  switch (handler) {
    case image::kWaveTriangle:
      return triangle(a, p, period);
    case image::kWaveParabola:
      return parabola(frame, ctx, a, p, period);
    case image::kWaveRandom:
      return jitter(frame, ctx, a);
    case image::kWaveSine:
      return sine(frame, ctx, a, p, period);
    default:
      guest_fatal_jump_table(ctx, entry, handler);
  }
}

// Clears a fill or flash rectangle of the whole logical screen in `colour`
// through the game object's colour.
void fill(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  call_args(frame, ctx, GameClass_SetColor, {game_address(), g, colour});
  call_args(frame, ctx, GameClass_FillRect,
            {game_address(), 0, 0, word(field_draw::kScreenWidth), word(field_draw::kScreenHeight)});
}

}  // namespace

// The operands of the SHAKE command at op, read inside the line (bytes past
// its end as 0, ids past it not read); the wave clock goes on, and word 2 of
// the target set is left as it was.
GUEST_NAMED(FieldClass_ScriptShake, "FieldClass::ScriptShake(char*)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const ScriptLine line = ScriptLine::of_command(field_of(ctx->x[19]), ctx->x[20]);
  const int32_t duration = script_line_word(frame, ctx, line, kOpDuration);
  const int32_t period_x = script_line_word(frame, ctx, line, kOpPeriodX);
  const int32_t period_y = script_line_word(frame, ctx, line, kOpPeriodY);
  FieldShakeInfo& s = shake_of(ctx->x[19]);
  s.envelope = line.b(kOpEnvelope);
  s.wave = line.b(kOpForm);
  s.duration = duration;
  s.amplitude_x = line.b(kOpAmplitudeX);
  s.period_x = period_x;
  s.amplitude_y = line.b(kOpAmplitudeY);
  s.period_y = period_y;
  s.wait = line.b(kOpSwitch) != 0 ? 1 : 0;
  s.target_kind = line.b(kOpWhat);
  s.elapsed = 0;
  s.offset_x = s.offset_y = 0;
  s.targets[0] = s.targets[1] = 0;
  ctx->x[21] = static_cast<uint32_t>(line.list_count(kOpIds, 1, line.b(kOpCount)));
  for (ctx->x[22] = 0; ctx->x[22] < ctx->x[21]; ++ctx->x[22]) {
    const uint32_t id = line.b(kOpIds + static_cast<int64_t>(ctx->x[22]));
    const uint64_t chara = call_args(frame, ctx, FieldClass_GetCharaOfEventID, {ctx->x[19], id});
    if (chara == 0) continue;
    const uint32_t number = static_cast<uint32_t>(guest_ptr<FieldChara>(chara)->slot);
    const int32_t w = static_cast<int32_t>(call_args(frame, ctx, FieldClass_IndexToOffset, {ctx->x[19], number}));
    const uint32_t bit = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_IndexToBit, {ctx->x[19], number}));
    auto& targets = shake_of(ctx->x[19]).targets;
    if (w >= 0 && w < static_cast<int32_t>(std::size(targets))) targets[w] |= bit;
  }
  FieldShakeInfo& done = shake_of(ctx->x[19]);
  if (done.wait == 1 && done.duration == 0) done.wait = 0;
}

// One step: the clock, the envelope's amplitudes, the wave's raw offsets
// (halved), then the envelope's end with trigger 15. A rising or falling
// shake without a duration stops at once without the trigger.
GUEST_NAMED(FieldClass_MoveShake, "FieldClass::MoveShake()") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldShakeInfo* s = &shake_of(ctx->x[19]);
  if (!shake_fade::shake_active(*s)) return;
  s->clock = arm::rem(arm::add(s->clock, 1), kClockModulo);
  int32_t ax = 0, ay = 0;
  switch (s->envelope) {
    case kFall:
    case kRise: {
      if (s->duration == 0) return shake_fade::clear_shake(*s);
      const int32_t n = s->envelope == kFall ? arm::sub(s->duration, s->elapsed) : s->elapsed;
      ax = scaled(s->amplitude_x, n, s->duration);
      ay = scaled(s->amplitude_y, n, s->duration);
      break;
    }
    case kSteady:
      ax = s->amplitude_x;
      ay = s->amplitude_y;
      break;
    default:
      break;
  }
  int32_t raw_x = s->offset_x, raw_y = s->offset_y;
  const uint32_t form = static_cast<uint32_t>(s->wave);
  if (form < image::kWaveFormCount) {
    const uint64_t entry = image::kWaveForms + form;
    const uint8_t handler = guest_read<uint8_t>(guest_image_addr(entry));
    ctx->x[20] = word(ay);
    ctx->x[21] = word(arm::rem(s->clock, s->period_y));
    const int32_t px = arm::rem(s->clock, s->period_x);
    raw_x = wave(frame, ctx, entry, handler, ax, px, s->period_x);
    ctx->x[22] = word(raw_x);
    raw_y = wave(frame, ctx, entry, handler, static_cast<int32_t>(ctx->x[20]), static_cast<int32_t>(ctx->x[21]),
                 shake_of(ctx->x[19]).period_y);
    raw_x = static_cast<int32_t>(ctx->x[22]);
    s = &shake_of(ctx->x[19]);
  }
  s->offset_x = arm::div(raw_x, 2);
  s->offset_y = arm::div(raw_y, 2);
  if (s->duration == 0 || s->elapsed < s->duration) {
    s->elapsed = arm::add(s->elapsed, 1);
    return;
  }
  if (s->envelope == kRise) {
    s->envelope = kSteady;
    s->duration = 0;
  } else {
    shake_fade::clear_shake(*s);
  }
  add_trigger(frame, ctx, ctx->x[19], kTriggerShakeEnd);
}

GUEST_NAMED(FieldClass_SetFade, "FieldClass::SetFade(int, int, int, int)") {
  FieldFadeInfo& f = field_of(guest_pointer(ctx, 0))->fade;
  const int32_t direction = guest_uint(ctx, 1) > kFromColour ? kFromColour : guest_int(ctx, 1);
  const int32_t kind = guest_int(ctx, 2);
  f.state = f.requested_state = kFadeStarting;
  f.direction = direction;
  f.kind = kind;
  f.steps = std::max(1, guest_int(ctx, 4));
  f.colour = kind == 0 ? guest_uint(ctx, 3) : 0;
  f.counter = direction == kFromColour ? f.steps : 0;
}

// One step of the fade (covered: triggers 5 and 4; clear again: the record
// cleared, triggers 6 and 4) and of the flash countdown (trigger 13 as it
// runs out).
GUEST_NAMED(FieldClass_MoveFade, "FieldClass::MoveFade()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldFadeInfo* f = &field_of(ctx->x[19])->fade;
  if (f->requested_state != f->state) f->state = f->requested_state;
  if (f->state == kFadeStarting) {
    f->requested_state = kFadeRunning;
  } else if (f->state == kFadeRunning && f->direction == kToColour) {
    f->counter = arm::add(f->counter, 1);
    if (f->counter == f->steps) {
      f->requested_state = kFadeCovered;
      add_trigger(frame, ctx, ctx->x[19], kTriggerCovered);
      add_trigger(frame, ctx, ctx->x[19], kTriggerFadeEnd);
    }
  } else if (f->state == kFadeRunning && f->direction == kFromColour) {
    const int32_t before = f->counter;
    f->counter = arm::sub(before, 1);
    if (before == 1) {
      *f = FieldFadeInfo{};
      add_trigger(frame, ctx, ctx->x[19], kTriggerClear);
      add_trigger(frame, ctx, ctx->x[19], kTriggerFadeEnd);
    }
  }
  f = &field_of(ctx->x[19])->fade;
  if (f->flash_countdown <= 0) return;
  const int32_t before = f->flash_countdown;
  f->flash_countdown = arm::sub(before, 1);
  if (before == 1) add_trigger(frame, ctx, ctx->x[19], kTriggerFlashEnd);
}

// A fade record (the field's or the scene's drawn copy): its wipe or colour
// fill while it is on, then the flash on the countdown's blink steps.
GUEST_NAMED(FieldClass_DrawFade, "FieldClass::DrawFade(KelGraphics3D*, int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const FieldFadeInfo r = *guest_ptr<FieldFadeInfo>(ctx->x[21]);
  if (shake_fade::fade_active(r) && r.kind >= 1 && r.kind <= kWipePatterns) {
    call_args(frame, ctx, GameClass_DrawWipe,
              {game_address(), ctx->x[20], word(arm::sub(r.kind, 1)), word(r.counter), word(r.steps),
               r.direction == kToColour ? 1u : 0u});
  } else if (shake_fade::fade_active(r) && r.kind == 0) {
    const int32_t a = arm::div(arm::mul(r.counter, static_cast<int32_t>(r.colour & 0xff)), r.steps);
    if (a > 0) {
      const uint32_t colour = static_cast<uint32_t>(
          call_args(frame, ctx, GameClass_GetColor,
                    {game_address(), r.colour >> 24, (r.colour >> 16) & 0xff, (r.colour >> 8) & 0xff, word(a)}));
      fill(frame, ctx, ctx->x[20], colour);
    }
  }
  const FieldFadeInfo& now = *guest_ptr<FieldFadeInfo>(ctx->x[21]);
  const int32_t mask = view_modes::system_byte(field_of(ctx->x[19]), kFlashMaskByte);
  if (now.flash_countdown > 0 && (now.flash_countdown & mask) != 0) fill(frame, ctx, ctx->x[20], now.flash_colour);
}
