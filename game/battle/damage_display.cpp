// The numbers and words over a hit battler: effect 0 of the battle's effect
// pack started at its object, the image layers filled with digit or word
// cells of texture 2, mirrored by the battler, its object and the layout, and
// kept inside the screen vertically.
//
// Safe forms: a layer without an animation control, and an effect without
// its layer slots, are passed over; a battler without a model object counts
// as one of height 0; a language index outside 0-5 takes row 0 of the word
// table.
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/damage_display.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kWordRows = 0x3187b0;                              // s32 per language index
constexpr uint64_t kMissWordSize = 0x6f618, kStunWordSize = 0x6f6c8;  // f32 width, height
constexpr int32_t kLanguages = 6;
constexpr int32_t kNumberVariant = 0, kNumberAltVariant = 3, kMissVariant = 1, kStunVariant = 2;
constexpr int32_t kLayer = 7, kDisplayTexture = 2;
constexpr uint32_t kHpDigits = 0x10, kMpDigits = 0x20;  // status word 3
constexpr uint32_t kMirroredLayout = 0x4;               // layoutFlags
constexpr float kDigitCell = 15.0f;
constexpr int32_t kHpRow = 0, kMpRow = 32, kRecoveryRows = 16, kWordRowBase = 176, kMissU = 8, kStunU = 80;

// x19 the battle, x20 the battler throughout.
BTLACT* battler(GuestContext* ctx) { return guest_ptr<BTLACT>(ctx->x[20]); }

// Effect 0 in `variant` from the battler's object, mirrored with its
// effects, unmirrored by a locked object, mirrored by the layout; 0 when
// none started.
uint64_t start(GuestFrame& frame, GuestContext* ctx, int32_t variant) {
  const BTLACT* b = battler(ctx);
  const uint64_t c = call_args(frame, ctx, BattleClass_EffectPlay,
                               {ctx->x[19], 0, static_cast<uint32_t>(variant), b->object, 0, static_cast<uint32_t>(-1),
                                kLayer, static_cast<uint32_t>(b->effect_id)});
  if (c == 0) return 0;
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
  b = battler(ctx);
  if (b->effect_flag != 0) e->flip = 1;
  if (b->object != 0 && guest_ptr<KelObjCtrl>(b->object)->mirrored != 0) e->flip &= ~1;
  if ((guest_ptr<BattleClass>(ctx->x[19])->battle_flags & kMirroredLayout) != 0) e->flip |= 1;
  return c;
}

// y = MATH_MINF(275 - h / 2 - 8, MATH_MAXF(16, y)) with h the object's image
// height.
void clamp_y(GuestFrame& frame, GuestContext* ctx, uint64_t c) {
  const uint64_t o = battler(ctx)->object;
  const float h = o != 0 ? guest_ptr<KelObjCtrl>(o)->anchor_height : 0.0f;
  call_args_float(frame, ctx, MATH_MAXF, {}, {16.0f, guest_ptr<KelEfcCtrl>(c)->position.y});
  const float low = guest_float(ctx, 0);
  call_args_float(frame, ctx, MATH_MINF, {}, {275.0f - h / 2.0f - 8.0f, low});
  guest_ptr<KelEfcCtrl>(c)->position.y = guest_float(ctx, 0);
}

// The animation control of image layer i (layer kind 0), 0 for another
// kind or none.
uint64_t image_layer(uint64_t c, uint32_t i) {
  const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
  if (e->refs == 0 || guest_read<uint16_t>(e->efc_data.layer_table + 16ull * i) != 0) return 0;
  return guest_read<uint64_t>(e->refs + static_cast<uint64_t>(i) * sizeof(EfcRefObj) + offsetof(EfcRefObj, anime));
}

uint32_t layer_count(uint64_t c) { return guest_ptr<KelEfcCtrl>(c)->efc_data.layer_count; }

// Image 0 of the control (through SetImageList), then drawn through `r`.
void show_cell(GuestFrame& frame, GuestContext* ctx, uint64_t a, uint64_t texture, Rectf r) {
  call_args(frame, ctx, KelAnmCtrl_SetImageList, {a, 0, texture});
  KelAnmCtrl* m = guest_ptr<KelAnmCtrl>(a);
  m->image_rect = r;
  m->draw_mode = kAnmDrawImage;
}

uint64_t display_texture(GuestFrame& frame, GuestContext* ctx) {
  return call_args(frame, ctx, GetTexture, {kDisplayTexture});
}

// The miss or stun word in every image layer.
uint64_t play_word(GuestFrame& frame, GuestContext* ctx, int32_t variant, int32_t u, uint64_t size) {
  const uint64_t c = start(frame, ctx, variant);
  if (c == 0) return 0;
  ctx->x[21] = c;
  int32_t language = game_object()->language;
  if (language < 0 || language >= kLanguages) language = 0;
  const int32_t row = guest_read<int32_t>(guest_image_addr(kWordRows + 4ull * static_cast<uint32_t>(language)));
  const float w = guest_read<float>(guest_image_addr(size)), h = guest_read<float>(guest_image_addr(size + 4));
  const float v = static_cast<float>(arm::add(kWordRowBase, arm::mul(16, row)));
  for (uint32_t i = 0; i < layer_count(ctx->x[21]); ++i) {
    const uint64_t a = image_layer(ctx->x[21], i);
    if (a == 0) continue;
    guest_ptr<KelAnmCtrl>(a)->release_images = false;
    show_cell(frame, ctx, a, display_texture(frame, ctx), Rectf{static_cast<float>(u), v, w, h});
    guest_ptr<KelAnmCtrl>(a)->playing = true;
  }
  clamp_y(frame, ctx, ctx->x[21]);
  return ctx->x[21];
}

}  // namespace

// The HP change (hp true) or the MP change: loss digits in the base row,
// recovery digits 16 below, most significant digit first in layer order,
// all shifted by one offset that centres them.
GUEST_NAMED(BattleClass_PlayDamageEfc, "BattleClass::PlayDamageEfc(BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const bool hp = (guest_uint(ctx, 2) & 0xff) != 0;
  guest_return_pointer(ctx, 0);
  BTLACT* b = battler(ctx);
  if ((status3(b) & (hp ? kHpDigits : kMpDigits)) == 0) return;
  const int32_t value = word_at(b, hp ? kBtlHitHp : kBtlHitHp + 8);
  const uint8_t alt = guest_ptr<BattleClass>(ctx->x[19])->action_flags[3];
  const uint64_t c = start(frame, ctx, alt != 0 ? kNumberAltVariant : kNumberVariant);
  if (c == 0) return guest_return_pointer(ctx, 0);
  ctx->x[21] = c;
  const int32_t base = hp ? kHpRow : kMpRow;
  const int32_t row = value > 0 ? base + kRecoveryRows : base;
  const int32_t magnitude = value < 0 ? arm::neg(value) : value;
  int32_t n = 1;
  for (int64_t limit = 10; magnitude >= limit; limit *= 10) ++n;
  int32_t p = 1;
  for (int32_t k = 1; k < n; ++k) p *= 10;
  clamp_y(frame, ctx, ctx->x[21]);
  const int32_t layers = static_cast<int32_t>(layer_count(ctx->x[21]));
  const float x = static_cast<float>(arm::sub(arm::mul(8, arm::sub(layers, n)), 8));
  for (int32_t i = 0; i < layers; ++i) {
    const uint64_t a = image_layer(ctx->x[21], static_cast<uint32_t>(i));
    if (a == 0) continue;
    ctx->x[22] = a;
    guest_ptr<KelAnmCtrl>(a)->release_images = false;
    if (i > n) {
      call_args(frame, ctx, KelAnmCtrl_SetImageList, {a, 0, 0});
    } else {
      const int32_t digit = p != 0 ? arm::rem(arm::div(magnitude, p), 10) : 0;
      p = arm::div(p, 10);
      show_cell(frame, ctx, a, display_texture(frame, ctx),
                Rectf{static_cast<float>(arm::mul(16, digit)), static_cast<float>(row), kDigitCell, kDigitCell});
      guest_ptr<KelAnmCtrl>(ctx->x[22])->offset.x = x;
    }
    guest_ptr<KelAnmCtrl>(ctx->x[22])->playing = true;
  }
  guest_return_pointer(ctx, ctx->x[21]);
}

GUEST_NAMED(BattleClass_PlayMissEfc, "BattleClass::PlayMissEfc(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  guest_return_pointer(ctx, play_word(frame, ctx, kMissVariant, kMissU, kMissWordSize));
}

GUEST_NAMED(BattleClass_PlayStanEfc, "BattleClass::PlayStanEfc(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  guest_return_pointer(ctx, play_word(frame, ctx, kStunVariant, kStunU, kStunWordSize));
}
