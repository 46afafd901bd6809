// JobsMenuSlidePad, the field's virtual analogue pad: a press places its
// centre (or, in the fixed variant, the centre stays in the lower left
// corner), and the finger's offset from the centre gives a walk direction,
// a strength and near the diagonals a corner code. The field polls it every
// logic step; the pad moves nothing itself.
#include "game/ui/slide_pad.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/anm_data.h"
#include "game/math/camera.guest.h"
#include "game/math/vectors.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/slide_pad.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace ui;
using engine::call_args;
using engine::call_args_float;

// The game setting slidePadType is the configuration value config[2].
constexpr int kConfigSlidePadType = 2;
// These values are compared directly with the configuration value. A value outside 0..3 matches no
// branch in TouchDown or TouchMove, and Update then only keeps the two counters.
enum PadType : int32_t { kFloating = 0, kWhileTouched = 1, kFixed = 2, kNeverHidden = 3 };
// Update's right-hand limit: x19 the pad, x8 the limit as float bits.
constexpr uint64_t kLimitSite = 0x419368;
// Only the starting value of the limit: Update hands it to a hook and clamps with whatever comes
// back.
constexpr float kRightLimit = 658.0f;
// The pad's texture slot and its image set in the UI animation data.
constexpr int32_t kPadTexture = 3;
constexpr uint64_t kPadImageSet = 2;

// Zero-extends to 64 bits, so -1 becomes 0x00000000FFFFFFFF and no sign bits reach the upper half
// of an argument register.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// Read afresh at each call, so a changed setting takes effect at the next touch, update or draw.
int32_t pad_type() { return game_object()->config[kConfigSlidePadType]; }
uint64_t pad_images() { return game_object()->ui_anm_data + kPadImageSet * sizeof(KelAnmData); }

// The bounding rectangle of the pad base, animation 0: W and H.
struct PadSize {
  float w, h;
  float s() const { return std::min(w, h); }
};
// The call overwrites the argument registers, so callers keep the pad in x19 or in a local. The
// size comes back in float registers 2 and 3.
PadSize pad_size(GuestFrame& frame, GuestContext* ctx) {
  guest_set_pointer(ctx, 0, pad_images());
  guest_set_word(ctx, 1, 0);
  frame.call(KelAnmData_GetAnimeRect);
  return {guest_float(ctx, 2), guest_float(ctx, 3)};
}

vector2 sub(vector2 a, vector2 b) { return {a.x - b.x, a.y - b.y}; }
// The squared length, as the game computes it: x * x fused onto y * y.
float length_sq(vector2 d) { return std::fmaf(d.x, d.x, d.y * d.y); }

// The finger's offset from the centre.
vector2 offset_of(uint64_t self) { return sub(item(self)->cur_point, slide_pad(self)->centre); }

// The whole degrees of d, 0 down the screen, 90 right, 180 up, 270 left.
int32_t angle_of(GuestFrame& frame, GuestContext* ctx, vector2 d) {
  // The angle is rounded up to a whole degree, then adding 360 before the remainder brings
  // negative angles into 0..359: -90 gives 270, -0.5 gives 0, 0.2 gives 1.
  guest_set_float(ctx, 0, d.x);
  guest_set_float(ctx, 1, d.y);
  frame.call(Atan2ToDeg);
  return arm::rem(arm::add(arm::f2i(std::ceil(guest_float(ctx, 0))), 360), 360);
}

// Expects 0..359. The down sector wraps through 0 and must be tested first; the later tests then
// need only their upper bound. 44 gives 2, 45 gives 8, 135 gives 1, 225 gives 4.
int32_t direction_of(int32_t a) {
  if (a >= 316 || a <= 44) return 2;
  if (a <= 134) return 8;
  if (a <= 224) return 1;
  return 4;
}

// Each code is the sum of the two neighbouring direction codes: 45 degrees lies between down (2)
// and right (8) and gives 10. Angles less than 20 degrees from an axis give 0. At 30 degrees
// direction_of still says 2 while this says 10.
int32_t corner_of(int32_t a) {
  if (a >= 20 && a <= 70) return 10;
  if (a >= 110 && a <= 160) return 9;
  if (a >= 200 && a <= 250) return 5;
  if (a >= 290 && a <= 340) return 6;
  return 0;
}

// Both flags are needed: Update sets tracking on the fixed pad at every step, touched or not, so
// there only the active flag tells that a finger steers.
bool steering(uint64_t self) { return item(self)->active != 0 && slide_pad(self)->tracking != 0; }

// CalcDir with no strength wanted.
int32_t calc_dir(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Goes through the guest function rather than a shared helper, so the hooks at its entry also
  // apply to TouchMove and Draw.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, 0);
  frame.call(JobsMenuSlidePad_CalcDir);
  return guest_int(ctx, 0);
}

// The pad's idle time and scale before use.
void initial_pair(JobsMenuSlidePad* p) {
  // Two adjacent floats, idle time first. The scale is a divisor in CalcDir, and Initialize leaves
  // it as set here.
  const uint64_t pair = ui_role(UiRole::kPadInitialPair);
  p->idle_time = guest_read<float>(pair);
  p->scale = guest_read<float>(pair + 4);
}

int32_t hide_time() { return guest_read<int32_t>(ui_role(UiRole::kPadHideTime)); }

// Animation n of the pad at frame time t, at `at`, in colour c.
void draw_part(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t texture, int32_t n, int32_t t, uint64_t at,
               vector3 p, uint32_t c) {
  // The draw call takes the position by address, so `at` is scratch memory in the caller's frame,
  // overwritten by each part. Animation 0 is the base, with frames 1 to 4 its direction
  // highlights; animation 1 is the knob.
  guest_write<vector3>(at, p);
  call_args(frame, ctx, KelAnmData_Draw_texture, {pad_images(), g, texture, w32(n), w32(t), at, 0, c});
}

}  // namespace

// w1..w4 x, y, w, h.
GUEST_NAMED(JobsMenuSlidePad_ctor, "JobsMenuSlidePad::JobsMenuSlidePad(int, int, int, int)") {
  // All arguments are taken out of the registers before the first guest call can overwrite them.
  // The centre is not set here; a press or, for the fixed pad, Update places it.
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t x = guest_int(ctx, 1), y = guest_int(ctx, 2), w = guest_int(ctx, 3), h = guest_int(ctx, 4);
  GuestFrame frame(ctx, kPlace, 16);
  construct_item(frame, ctx, self, UiVtable::kJobsMenuSlidePad);
  JobsMenuSlidePad* p = slide_pad(self);
  p->track_frames = 0;
  p->shown = 0;
  p->tracking = 0;
  p->slid = 0;
  set_geometry(self, x, y, w, h);
  initial_pair(p);
}

GUEST_NAMED(JobsMenuSlidePad_dtor, "JobsMenuSlidePad::~JobsMenuSlidePad()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuSlidePad);
}

GUEST_NAMED(JobsMenuSlidePad_delete, "JobsMenuSlidePad::~JobsMenuSlidePad() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuSlidePad_dtor);
}

GUEST_NAMED(JobsMenuSlidePad_Initialize, "JobsMenuSlidePad::Initialize()") {
  // Unlike the constructor, this starts the idle time at 0 and leaves scale and centre alone.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_Initialize);
  JobsMenuSlidePad* p = slide_pad(ctx->x[19]);
  p->track_frames = 0;
  p->idle_time = 0.0f;
  p->shown = 0;
  p->tracking = 0;
  p->slid = 0;
}

GUEST_NAMED(JobsMenuSlidePad_Finalize, "JobsMenuSlidePad::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(MenuItem_Finalize);
}

// Types 0 and 3 keep a shown centre under a press near it; type 1 places
// the centre at every press.
GUEST_NAMED(JobsMenuSlidePad_TouchDown, "JobsMenuSlidePad::TouchDown(vector2&)") {
  // The base call must come first: the touch point is passed on to it untouched, and the code
  // below reads the points from the item.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchDown);
  const uint64_t self = ctx->x[19];
  const int32_t type = pad_type();
  if (type == kFloating || type == kNeverHidden) {
    const PadSize size = pad_size(frame, ctx);
    JobsMenuSlidePad* p = slide_pad(self);
    // A centre still on show stays if the press lies within half the longer side. For a 128 x 128
    // pad a press 50 away keeps it and is already a steering offset, while one 70 away moves the
    // centre under the finger.
    if (p->shown != 0) {
      const float r = std::max(size.w * 0.5f, size.h * 0.5f);
      if (length_sq(offset_of(self)) > r * r) p->centre = item(self)->start_point;
    } else {
      p->centre = item(self)->start_point;
    }
    // Each touch starts as a possible tap; TouchMove raises slid once a direction appears, and
    // TouchUp decides by it.
    p->slid = 0;
    p->track_frames = 0;
    p->shown = 1;
    p->tracking = 1;
  } else if (type == kWhileTouched) {
    JobsMenuSlidePad* p = slide_pad(self);
    p->centre = item(self)->start_point;
    p->slid = 0;
    // Stays invisible until TouchMove finds a direction, so a mere tap does not flash the pad.
    p->shown = 0;
    p->tracking = 1;
  }
}

// Past the dead band (types 0 and 3) a direction marks the touch as slid.
GUEST_NAMED(JobsMenuSlidePad_TouchMove, "JobsMenuSlidePad::TouchMove(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchMove);
  const uint64_t self = ctx->x[19];
  const int32_t type = pad_type();
  if (type == kFloating || type == kNeverHidden) {
    const PadSize size = pad_size(frame, ctx);
    // The dead band is a sixteenth of the shorter side, measured from where the touch began and
    // not from the centre. At 128 x 128 it is 8: a move of (5, 5) has squared length 50, below 64,
    // and is ignored; (6, 6) gives 72 and passes.
    const float t = std::min(size.w / 16.0f, size.h / 16.0f);
    // Resumes steering after TouchLeave cleared the flag. It must precede calc_dir, which gives 0
    // without tracking.
    if (slide_pad(self)->shown != 0) slide_pad(self)->tracking = 1;
    if (!(length_sq(sub(item(self)->cur_point, item(self)->start_point)) >= t * t)) return;
  } else if (type != kWhileTouched) {
    return;
  }
  if (calc_dir(frame, ctx, self) != 0) {
    slide_pad(self)->shown = 1;
    slide_pad(self)->slid = 1;
  }
}

// A release that gave no direction is a tap: (1, id, 0).
GUEST_NAMED(JobsMenuSlidePad_TouchUp, "JobsMenuSlidePad::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchUp);
  const MenuItem* m = item(ctx->x[19]);
  // A pad without an owning widget has nowhere to report and skips the call; tracking ends either
  // way.
  if (slide_pad(ctx->x[19])->slid == 0 && m->owner != 0)
    call_args(frame, ctx, MenuWidget_SetResultParam, {m->owner, 1, w32(m->id), 0});
  slide_pad(ctx->x[19])->tracking = 0;
}

// Adds nothing to the base and does not restore tracking. A finger coming back steers again
// through TouchMove for types 0 and 3, while type 1 waits for a new press.
GUEST_NAMED(JobsMenuSlidePad_TouchEnter, "JobsMenuSlidePad::TouchEnter(vector2&)") { MenuItem_TouchEnter(ctx, 0); }

GUEST_NAMED(JobsMenuSlidePad_TouchLeave, "JobsMenuSlidePad::TouchLeave(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_TouchLeave);
  // Stops the direction codes at once but leaves the pad shown.
  slide_pad(ctx->x[19])->tracking = 0;
}

// x1 the strength's float or null. The walk-input hook answers for keys and
// stick while no finger is on the pad.
GUEST_FUNCTION(JobsMenuSlidePad_CalcDir, 0x419010, "JobsMenuSlidePad::CalcDir(float*)") {
  // The trace hook comes first so that it also sees calls which the walk-input hook then answers
  // in place of the body. Both run before the frame is built, with the caller's registers intact.
  HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
  HOOK_ENTRY(ctx, padui_slidepad_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0), strength = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = self;
  ctx->x[20] = strength;
  // Stays 0 when nobody steers, inside the dead band or beyond the fixed pad's reach. The strength
  // is not written in those cases, so callers must set their float beforehand.
  int32_t code = 0;
  if (steering(self)) {
    const PadSize size = pad_size(frame, ctx);
    const float s = size.s(), scale = slide_pad(self)->scale;
    const vector2 d = offset_of(self);
    const float len_sq = length_sq(d);
    // A larger scale shrinks both the dead band and the distance for full strength. With a 128 x
    // 128 pad and scale 2 the band is 4 and full strength lies at 64, so an offset of 32 gives
    // 0.5.
    const float t = std::min(size.w / 16.0f, size.h / 16.0f) / scale;
    // Only the fixed pad has an outer limit, the shorter side unscaled. For the other types the
    // strength is not capped and can exceed 1.
    if (!(pad_type() == kFixed && len_sq >= s * s) && !(len_sq < t * t)) {
      if (strength != 0) guest_write<float>(strength, std::sqrt(len_sq) / (s / scale));
      code = direction_of(angle_of(frame, ctx, d));
    }
  }
  guest_return_int(ctx, code);
}

GUEST_FUNCTION(JobsMenuSlidePad_CalcSubDir, 0x4199bc, "JobsMenuSlidePad::CalcSubDir()") {
  HOOK_ENTRY(ctx, padui_slidepad_hook, kOffset);
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kOffset, 16);
  // Has no dead band or outer limit, so a corner code can come back where CalcDir gives 0.
  guest_return_int(ctx, steering(self) ? corner_of(angle_of(frame, ctx, offset_of(self))) : 0);
}

GUEST_NAMED(JobsMenuSlidePad_GetPadSize, "JobsMenuSlidePad::GetPadSize()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_float(ctx, pad_size(frame, ctx).s());
}

GUEST_NAMED(JobsMenuSlidePad_GetSlideLength, "JobsMenuSlidePad::GetSlideLength()") {
  const uint64_t self = guest_pointer(ctx, 0);
  // Depends on the active flag alone, not on tracking, so a length can remain after the finger has
  // left the pad and CalcDir has gone to 0.
  guest_return_float(ctx, item(self)->active != 0 ? std::sqrt(length_sq(offset_of(self))) : 0.0f);
}

GUEST_NAMED(JobsMenuSlidePad_GetSlideVector, "JobsMenuSlidePad::GetSlideVector()") {
  const uint64_t self = guest_pointer(ctx, 0);
  const vector2 d = item(self)->active != 0 ? offset_of(self) : vector2{0.0f, 0.0f};
  guest_return_vector(ctx, d.x, d.y);
}

GUEST_NAMED(JobsMenuSlidePad_GetSlideAngle, "JobsMenuSlidePad::GetSlideAngle()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  // Not gated by any flag: without a touch it gives the angle of the item's last stored point.
  guest_return_float(ctx, static_cast<float>(angle_of(frame, ctx, offset_of(self))));
}

// Counts the tracking frames and the idle time, places the fixed pad, hides
// the floating one after the hide time and keeps the centre on screen.
GUEST_NAMED(JobsMenuSlidePad_Update, "JobsMenuSlidePad::Update()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  JobsMenuSlidePad* p = slide_pad(self);
  const bool active = item(self)->active != 0;
  p->track_frames = p->tracking != 0 ? arm::add(p->track_frames, 1) : 0;
  // The idle time grows by 30 / step_time_add per update: by 1 when that is 30, by 0.5 when it is
  // 60. A touch resets it.
  if (active)
    p->idle_time = 0.0f;
  else
    p->idle_time = p->idle_time + 30.0f / static_cast<float>(game_object()->step_time_add);
  const int32_t type = pad_type();
  const PadSize size = pad_size(frame, ctx);
  p = slide_pad(self);
  // Renewed at every step, so a release clears tracking only until the next update. For a 128 x
  // 128 pad half is 60 and the centre (60, 324). The return skips the clamping below.
  if (type == kFixed) {
    p->shown = 1;
    p->tracking = 1;
    if (item(self)->pressed == 0) p->slid = 0;
    const float half = size.s() * 0.5f - 4.0f;
    p->centre = {half, 384.0f - half};
    return;
  }
  if (type == kNeverHidden) {
    // While a finger is down the centre is left alone, since shifting it would change the steering
    // offset under a resting finger.
    if (active) return;
  } else if (type == kFloating) {
    if (active) return;
    if (p->idle_time >= static_cast<float>(hide_time())) p->shown = 0;
  } else {
    return;
  }
  const float hw = size.w * 0.5f, hh = size.h * 0.5f;
  // The limit travels through x8 so the hook can replace it; only the low 32 bits are read back as
  // the float.
  guest_set_word(ctx, 8, std::bit_cast<uint32_t>(kRightLimit));
  HOOK_OBSERVE(ctx, enh_text_hook, kLimitSite);
  const float right = std::bit_cast<float>(static_cast<uint32_t>(ctx->x[8]));
  p = slide_pad(self);
  // The base may overhang the limits by up to 18 at the left and top. With a 128 x 128 pad and the
  // default limit, x stays within 46..594 and y within 46..338.
  if (p->centre.x < hw - 18.0f)
    p->centre.x = hw - 18.0f;
  else if (p->centre.x > right - hw)
    p->centre.x = right - hw;
  if (p->centre.y < hh - 18.0f)
    p->centre.y = hh - 18.0f;
  else if (p->centre.y > 402.0f - hh)
    p->centre.y = 402.0f - hh;
}

// x19 the pad, x20 the graphics object, x21 the texture; locals: the draw
// position, the knob vector.
GUEST_FUNCTION(JobsMenuSlidePad_Draw, 0x419458, "JobsMenuSlidePad::Draw(KelGraphics3D&)") {
  // The hook can take over the whole drawing, so it runs before anything is saved or pushed.
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48 + 32, GuestSaves{}.x(19, 20, 21));
  const uint64_t at = frame.local(0), knob = frame.local(16);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], g = ctx->x[20];
  const int32_t type = pad_type();
  const bool active = item(self)->active != 0;
  int32_t alpha = active ? 160 : 106;
  const int32_t hide = hide_time(), third = arm::div(hide, 3);
  const float idle = slide_pad(self)->idle_time;
  // The floating pad fades over the last third of the hide time. With a hide time of 90 the fade
  // starts after 60; at 75 the alpha is 106 * 15 / 30 = 53, and at 90 it is 0, just when Update
  // hides the pad.
  if (!active && type == kFloating && idle > static_cast<float>(arm::mul(2, third))) {
    // At least 1, as a hide time below 3 would otherwise make the division below one by zero.
    const int32_t span = std::max(1, third);
    const int32_t e = std::max(0, arm::f2i(idle - static_cast<float>(arm::mul(2, third))));
    alpha = arm::div(arm::mul(106, std::max(0, arm::sub(span, e))), span);
  }
  // Leaves before the matrix is pushed, so the push and pop stay paired.
  if (slide_pad(self)->shown == 0 || (type == kWhileTouched && !active)) return;
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  const vector2 centre = slide_pad(self)->centre;
  call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {centre.x, centre.y, 0.0f});
  const int32_t dir = active ? calc_dir(frame, ctx, self) : 0;
  const vector2 d = offset_of(self);
  const uint32_t white = 0xFFFFFF00u | static_cast<uint32_t>(alpha & 0xff);
  call_args(frame, ctx, GetTexture, {w32(kPadTexture)});
  // Kept in x21 because the draws that follow reuse x0.
  ctx->x[21] = guest_pointer(ctx, 0);
  draw_part(frame, ctx, g, ctx->x[21], 0, 0, at, {0.0f, 0.0f, 0.0f}, white);
  call_args(frame, ctx, GetTouchInfo, {});
  const uint64_t touch = guest_pointer(ctx, 0);
  // While a second touch is held the knob no longer follows the finger: types 0, 2 and 3 show it
  // grey at the centre, type 1 shows none.
  const bool second = touch != 0 && guest_ptr<KelTouchPanel>(touch)->held[1];
  if (active && !second) {
    const PadSize size = pad_size(frame, ctx);
    // Same outer limit as in CalcDir: beyond it the fixed pad shows just its base.
    if (!(type == kFixed && length_sq(d) >= size.s() * size.s())) {
      // Turns the direction bits 1, 2, 4 and 8 into frames 1 to 4; 0 means no highlight.
      const int32_t highlight = dir == 1 ? 1 : dir == 2 ? 2 : dir == 4 ? 3 : dir == 8 ? 4 : 0;
      if (highlight != 0) draw_part(frame, ctx, g, ctx->x[21], 0, highlight, at, {0.0f, 0.0f, 0.0f}, white);
      guest_write<vector3>(knob, {d.x, d.y, 0.0f});
      guest_set_pointer(ctx, 0, knob);
      frame.call(vector3_Length);
      // The knob stops 18 short of the base's edge. At 128 x 128 the reach is 46, so a finger at
      // (60, 80), length 100, puts the knob at (27.6, 36.8).
      const float reach = std::min(size.w * 0.5f, size.h * 0.5f) - 18.0f;
      const float length = std::min(guest_float(ctx, 0), reach);
      vector3 k{0.0f, 0.0f, 0.0f};
      // A finger exactly on the centre has no direction to normalise, so the knob stays at the
      // origin. Register 0 still holds the length, as no call has come between.
      if (guest_float(ctx, 0) != 0.0f) {
        guest_set_pointer(ctx, 0, knob);
        frame.call(vector3_Normalize);
        const vector3 n = guest_read<vector3>(knob);
        k = {n.x * length, n.y * length, n.z * length};
      }
      draw_part(frame, ctx, g, ctx->x[21], 1, 0, at, k, white);
    }
  } else if (type == kFixed || type == kNeverHidden) {
    draw_part(frame, ctx, g, ctx->x[21], 1, 0, at, {0.0f, 0.0f, 0.0f}, 0xC8C8C8A0u);
  } else if (type == kFloating) {
    // Uses the fading alpha so the knob vanishes together with the base; the types above keep a
    // constant one.
    draw_part(frame, ctx, g, ctx->x[21], 1, 0, at, {0.0f, 0.0f, 0.0f}, 0xC8C8C800u | static_cast<uint32_t>(alpha));
  }
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {ctx->x[20]});
}

// pad_type is local to this source, so code elsewhere asks for the type through this.
int32_t slide_pad_type() { return pad_type(); }
