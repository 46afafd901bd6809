// The encounter transition: the map zoomed in by a growing, pulsing scale,
// the player kept on top at normal size, and a white fill toward the end.
//
// Safe forms: the kind indexes the image's tables only inside the image (an
// entry outside takes the field's own setting: length 15, flash start 0,
// flags 8); a length of 0 gives t = 0, so the scale starts from 1.0.
#include "game/field/encount_effect.h"

#include <cstddef>

#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/field/encount_effect.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/shake_fade.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/math/rect.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;

namespace {

constexpr uint64_t kLengthTable = 0x45cb00, kFlashTable = 0x45cb08, kFlagsTable = 0x45cb10;
constexpr uint32_t kPlayerBits = kCharaFlagShown | kCharaFlagActive;
constexpr int32_t kViewMode3D = 1;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

FieldChara* player_of(uint64_t self) {
  const uint64_t p = field_of(self)->player_chara;
  return p != 0 ? guest_ptr<FieldChara>(p) : nullptr;
}

// Entry `kind` of the s32 table whose address the image word at `word`
// holds, into `out`; false when the word or the entry lies outside the image.
bool kind_entry(uint64_t word, int32_t kind, int32_t& out) {
  const uint64_t at = guest_image_addr(word);
  if (!guest_in_image(at) || !guest_in_image(at + 7)) return false;
  const uint64_t entry = guest_read<uint64_t>(at) + 4 * static_cast<uint64_t>(static_cast<int64_t>(kind));
  if (!guest_in_image(entry) || !guest_in_image(entry + 3)) return false;
  out = guest_read<int32_t>(entry);
  return true;
}

// The player's shown and active bits, taken out while the zoomed map is
// drawn; 0 when none are taken.
uint32_t take_player(uint64_t self, int32_t flags) {
  if ((flags & kEncountKeepPlayer) == 0) return 0;
  FieldChara* p = player_of(self);
  if (p == nullptr) return 0;
  const uint32_t taken = p->flags & kPlayerBits;
  p->flags &= ~kPlayerBits;
  return taken;
}

void give_back(uint64_t self, uint32_t taken) {
  if (FieldChara* p = player_of(self)) p->flags |= taken;
}

// 1.0 + 0.6 t + 0.8 |sine|, unfused.
float scale(float t, float sine_abs) { return 1.0f + 0.6f * t + 0.8f * sine_abs; }

// c / L as floats; 0 when L is 0.
float progress(int32_t c, int32_t length) {
  return length == 0 ? 0.0f : static_cast<float>(c) / static_cast<float>(length);
}

// (c * 360) / L in whole degrees; 0 when L is 0.
int32_t step_angle(int32_t c, int32_t length) { return arm::div(arm::mul(c, 360), length); }

// ((c - B) * 255) / (L - B); 0 when L equals B.
int32_t flash_alpha(int32_t c, int32_t length, int32_t flash) {
  return arm::div(arm::mul(arm::sub(c, flash), 255), arm::sub(length, flash));
}

float call_float(GuestFrame& frame, GuestContext* ctx, GuestFn fn, float v) {
  guest_set_float(ctx, 0, v);
  frame.call(fn);
  return guest_float(ctx, 0);
}

void white_fill(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t alpha) {
  call_args(frame, ctx, GameClass_GetColor, {game_address(), 255, 255, 255, static_cast<uint32_t>(alpha)});
  field_draw::fill_screen(frame, ctx, g, guest_uint(ctx, 0));
}

// The player at normal size over the zoomed map, under the view's own
// projection.
void player_on_top(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  call_args(frame, ctx, field_of(self)->view_mode == kViewMode3D ? FieldClass_Set3DMode : FieldClass_Set2DMode,
            {self, g});
  FieldClass* f = field_of(self);
  f->view_vector = f->view_scale;
  f->view_scale = vector3{1.0f, 1.0f, 1.0f};
  const vector3 saved = f->view_vector;
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {saved.x, saved.y, saved.z, 1.0f});
  f = field_of(self);
  call_args(frame, ctx, FieldClass_DrawChara, {self, g, f->player_chara, guest_addr(&f->view_matrix)});
  f = field_of(self);
  f->view_scale = f->view_vector;
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
}

void set_encount(uint64_t self, int32_t kind) {
  FieldClass* f = field_of(self);
  f->encount_kind = kind;
  f->encount_step = 0;
  int32_t a = 0, b = kEncountDefaultFlash, flags = kEncountDefaultFlags;
  f->encount_length = kind_entry(kLengthTable, kind, a) ? arm::div(arm::mul(3, a), 2) : kEncountDefaultLength;
  kind_entry(kFlashTable, kind, b);
  kind_entry(kFlagsTable, kind, flags);
  f->encount_flash = b;
  f->encount_flags = flags;
  f->encount_spare = 0;
}

}  // namespace

GUEST_NAMED(FieldClass_SetEncountEffect, "FieldClass::SetEncountEffect(int, int)") {
  set_encount(guest_pointer(ctx, 0), guest_int(ctx, 1));
}

GUEST_FUNCTION(FieldClass_SetEncountEffectOfKind, 0x3c1264, "FieldClass::SetEncountEffectOfKind(int)") {
  set_encount(guest_pointer(ctx, 0), guest_int(ctx, 1));
}

// One frame: c steps of L, flags F, the white fill after step B.
GUEST_NAMED(FieldClass_DrawEncountEffect, "FieldClass::DrawEncountEffect(KelGraphics3D*, int, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t c = guest_int(ctx, 3), L = guest_int(ctx, 4), F = guest_int(ctx, 5), B = guest_int(ctx, 6);
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});
  const float t = progress(c, L);
  const int32_t angle = step_angle(c, L);
  const uint32_t taken = take_player(self, F);
  const float sine = call_float(frame, ctx, SinToDeg, static_cast<float>(angle));
  const float s = scale(t, call_float(frame, ctx, MATH_ABSF, sine));
  call_args_float(frame, ctx, FieldClass_DrawMapField, {self, g}, {s});
  give_back(self, taken);
  const FieldChara* p = player_of(self);
  if ((F & kEncountKeepPlayer) != 0 && p != nullptr && (p->flags & kPlayerBits) == kPlayerBits)
    player_on_top(frame, ctx, self, g);
  call_args(frame, ctx, FieldClass_DrawFade, {self, g, guest_addr(&field_of(self)->fade)});
  if (const uint64_t effect = field_of(self)->encount_effect) call_args(frame, ctx, KelEfcCtrl_Draw, {effect, g, 0});
  if ((F & kEncountWhiteFill) != 0 && arm::sub(c, B) >= 1) white_fill(frame, ctx, g, flash_alpha(c, L, B));
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 1});
}

// The map drawn once at scale 1 and the view cleared, for effects whose
// flags ask for it.
GUEST_FUNCTION(FieldClass_PreDrawEncountEffect, 0x3c1314, "FieldClass::PreDrawEncountEffect(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t F = field_of(self)->encount_flags;
  if (g == 0 || (F & kEncountPreDraw) == 0) return;
  const uint32_t taken = take_player(self, F);
  call_args_float(frame, ctx, FieldClass_DrawMapField, {self, g}, {1.0f});
  call_args(frame, ctx, KelGraphics3D_Flush, {g});
  call_args(frame, ctx, KelGraphics3D_ClearView, {g});
  call_args(frame, ctx, KelGraphics3D_Flush, {g});
  give_back(self, taken);
}

GUEST_FUNCTION(FieldClass_DrawEncountFlash, 0x3c13a0, "FieldClass::DrawEncountFlash(KelGraphics3D*, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  white_fill(frame, ctx, guest_pointer(ctx, 1), guest_int(ctx, 2));
}
