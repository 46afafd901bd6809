// The bit set of the field's running presentation effects, and the small
// accessors beside the encounter transition: the damage of one player step,
// the diagnostic names and the address of a battler record.
#include <cstddef>

#include "game/battle/battle_class.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/field/scene_effects.guest.h"
#include "game/field/sentences.guest.h"
#include "game/field/shake_fade.h"
#include "game/field/view_modes.guest.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr uint32_t kChoiceFollows = 0x8;
constexpr uint64_t kNameTable = 0x318fa0, kNameFallback = 0x71ef5;
constexpr uint32_t kNames = 4;
constexpr uint32_t kBattlers = 13;
// The bits of the scene-effect set.
constexpr int32_t kMessage = 1, kChoice = 2, kSentence = 4, kFade = 8, kShake = 16, kOblique = 32, kMapZoom = 64;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

bool query(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self) {
  call_args(frame, ctx, fn, {self});
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

void request_draw() { game_object()->draw_request = 1; }

}  // namespace

GUEST_NAMED(FieldClass_GetSceneEffectActive, "FieldClass::GetSceneEffectActive()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0);
  const FieldClass* f = field_of(self);
  int32_t bits = 0;
  if (f->message.state != 0) bits |= kMessage;
  if ((f->message.flags & kChoiceFollows) != 0 && f->message.state != 0) bits |= kChoice;
  if (query(frame, ctx, FieldClass_IsSentenceActive, self)) bits |= kSentence;
  f = field_of(self);
  if (shake_fade::fade_active(f->fade)) bits |= kFade;
  if (shake_fade::shake_active(f->shake)) bits |= kShake;
  if (query(frame, ctx, FieldClass_IsObliqueActive, self)) bits |= kOblique;
  if (query(frame, ctx, FieldClass_IsMapZoomActive, self)) bits |= kMapZoom;
  guest_return_int(ctx, bits);
}

// What the player's move runs after a completed step: floor damage, then
// walking poison, each asking for a full redraw.
GUEST_FUNCTION(FieldClass_ApplyStepDamage, 0x3c1048, "FieldClass::ApplyStepDamage()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  const uint64_t self = guest_pointer(ctx, 0);
  if (query(frame, ctx, FieldClass_IsDamagedFloor, self)) {
    call_args(frame, ctx, FieldClass_DamagedFloor, {self});
    request_draw();
  }
  if (query(frame, ctx, FieldClass_IsDiseaseDamageEnabled, self) &&
      query(frame, ctx, FieldClass_IsDamagedPoison, self)) {
    call_args(frame, ctx, FieldClass_DamagedPoison, {self});
    request_draw();
  }
}

// Names 0-3 through the image's offset table; any other index the fallback.
GUEST_FUNCTION(FieldClass_GetDiagnosticName, 0x3c123c, "FieldClass::GetDiagnosticName(int)") {
  const uint32_t i = guest_uint(ctx, 1);
  if (i >= kNames) return guest_return_pointer(ctx, guest_image_addr(kNameFallback));
  const int32_t offset = guest_read<int32_t>(guest_image_addr(kNameTable + 4 * uint64_t{i}));
  guest_return_pointer(ctx, guest_image_addr(kNameTable) + static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

GUEST_FUNCTION(FieldClass_GetBtlAct, 0x3c75e8, "FieldClass::GetBtlAct(int)") {
  const uint32_t n = guest_uint(ctx, 1);
  if (n >= kBattlers) return guest_return_pointer(ctx, 0);
  guest_return_pointer(ctx, guest_addr(&game_object()->battle.act[n]));
}
