// KelParticle and KelParticleManager: sixteen clamped values, each moved by
// its velocity, which grows by a net acceleration or brakes towards zero
// without crossing it; a force added to the position's velocity; a delay
// before the first step and a life that returns the particle to its pool.
#include "game/engine/scene/particle.h"

#include <cstdint>

#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Looked up anew after guest calls in the functions below instead of keeping the old pointer.
KelParticle* part(uint64_t self) { return guest_ptr<KelParticle>(self); }

// The limit pairs of the provider: (min, max) general, scale, colour.
enum { kGeneralLimits = 0, kScaleLimits = 1, kColourLimits = 2 };
// Each pair takes eight bytes, the minimum first: the colour pair, 2, is read at 16 and 20 bytes
// into the provider's entry.
void limits(int pair, float* min, float* max) {
  const uint64_t at = scene_role(SceneRole::kParticleLimits) + 8ull * static_cast<uint64_t>(pair);
  *min = guest_read<float>(at);
  *max = guest_read<float>(at + 4);
}

// Puts a value at rest with the provider's limits for its kind. The starting value itself is not
// clamped.
void reset_value(ParticelValue& v, float value, int pair) {
  v.value = value;
  v.velocity = v.accelerate = v.decelerate = 0;
  limits(pair, &v.min, &v.max);
}

// Scale and colour start at 1, everything else at 0. The life is 0 as well, so a particle in the
// active list must be given a life before the manager's next Exec, which would otherwise free it.
// The list link is left alone.
void defaults(KelParticle* p) {
  p->kind = 0;
  p->life = 0;
  for (ParticelValue& v : p->position) reset_value(v, 0, kGeneralLimits);
  for (ParticelValue& v : p->scale) reset_value(v, 1, kScaleLimits);
  for (ParticelValue& v : p->rotation) reset_value(v, 0, kGeneralLimits);
  for (ParticelValue& v : p->color) reset_value(v, 1, kColourLimits);
  for (ParticelValue& v : p->force) reset_value(v, 0, kGeneralLimits);
  p->texture = 0;
  p->size[0] = p->size[1] = 0;
  for (float& f : p->uv) f = 0;
  p->delay = 0;
}

// min(max, max(min, v)) through MATH_MINF and MATH_MAXF.
float clamp(GuestFrame& frame, GuestContext* ctx, const ParticelValue& pv, float v) {
  // The lower limit is applied first and the upper one last, so with min above max the result is
  // max. Each helper leaves its result in float register 0, which is read before the next call
  // replaces it.
  const float lo = pv.min, hi = pv.max;
  call_args_float(frame, ctx, MATH_MAXF, {}, {lo, v});
  const float m = guest_float(ctx, 0);
  call_args_float(frame, ctx, MATH_MINF, {}, {hi, m});
  return guest_float(ctx, 0);
}

// One step: the value moves by the velocity it had on entry, and only then does the velocity
// change, so an acceleration shows in the value one step later. The limits hold the value only; a
// value stopped at its limit keeps its velocity.
void move(GuestFrame& frame, GuestContext* ctx, uint64_t at) {
  ParticelValue* v = guest_ptr<ParticelValue>(at);
  const float value = clamp(frame, ctx, *v, v->value + v->velocity);
  v = guest_ptr<ParticelValue>(at);
  v->value = value;
  // Acceleration and deceleration cancel out here; at exactly 0 the velocity is left as it is.
  const float net = v->accelerate - v->decelerate;
  if (net > 0) {
    // Growth is away from zero in the direction of travel: with a net of 1, a velocity of 3
    // becomes 4 and one of -3 becomes -4. A velocity of zero grows upwards.
    v->velocity = v->velocity >= 0 ? v->velocity + net : v->velocity - net;
  } else if (net < 0) {
    call_args_float(frame, ctx, MATH_ABSF, {}, {v->velocity});
    const float speed = guest_float(ctx, 0);
    // The brake is the full deceleration, not the net: with an acceleration of 1 and a
    // deceleration of 3 the speed falls by 3, not 2. Taking the smaller of speed and brake makes
    // the velocity stop at zero: from 1 with a brake of 2 it ends at 0, not -1.
    call_args_float(frame, ctx, MATH_ABSF, {}, {guest_ptr<ParticelValue>(at)->decelerate});
    const float brake = guest_float(ctx, 0);
    call_args_float(frame, ctx, MATH_MINF, {}, {speed, brake});
    const float s = guest_float(ctx, 0);
    v = guest_ptr<ParticelValue>(at);
    v->velocity = v->velocity >= 0 ? v->velocity - s : v->velocity + s;
  }
}

// A setter of one field of the three (or four) values of a group.
void set_group(GuestContext* ctx, size_t group, size_t field, int n) {
  // Writes float argument k into the chosen field of the group's value k. Nothing is clamped here,
  // so a value set outside its limits stays there until the next Move or Add.
  const uint64_t at = guest_pointer(ctx, 0) + group;
  for (int k = 0; k < n; ++k)
    guest_write<float>(at + sizeof(ParticelValue) * static_cast<uint64_t>(k) + field, guest_float(ctx, k));
}

// The first set are offsets within one value, the second the start of each group within the
// particle. A setter adds one of each: the y velocity of the position is at kPosition, plus the
// size of one value, plus kVelocity.
constexpr size_t kValue = offsetof(ParticelValue, value), kVelocity = offsetof(ParticelValue, velocity),
                 kAccelerate = offsetof(ParticelValue, accelerate), kDecelerate = offsetof(ParticelValue, decelerate);
constexpr size_t kPosition = offsetof(KelParticle, position), kScale = offsetof(KelParticle, scale),
                 kRotation = offsetof(KelParticle, rotation), kColor = offsetof(KelParticle, color),
                 kForce = offsetof(KelParticle, force);

}  // namespace

GUEST_NAMED(KelParticle_ParticelValue_ctor, "KelParticle::ParticelValue::ParticelValue()") {
  reset_value(*guest_ptr<ParticelValue>(guest_pointer(ctx, 0)), 0, kGeneralLimits);
}

// Shifts the value once within its limits and leaves the velocity alone.
GUEST_NAMED(KelParticle_ParticelValue_Add, "KelParticle::ParticelValue::Add(float)") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  const ParticelValue* v = guest_ptr<ParticelValue>(self);
  // The amount is read from float register 0 before clamp runs, whose calls use the same register.
  const float value = clamp(frame, ctx, *v, v->value + guest_float(ctx, 0));
  guest_ptr<ParticelValue>(self)->value = value;
}

GUEST_NAMED(KelParticle_ParticelValue_Move, "KelParticle::ParticelValue::Move()") {
  GuestFrame frame(ctx, kPlace, 16);
  move(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(KelParticle_Initialize, "KelParticle::Initialize()") { defaults(part(guest_pointer(ctx, 0))); }
// Does the same as Initialize; returning the particle to its pool is a separate call that the
// manager makes.
GUEST_NAMED(KelParticle_Finalize, "KelParticle::Finalize()") { defaults(part(guest_pointer(ctx, 0))); }

GUEST_NAMED(KelParticle_Exec, "KelParticle::Exec()") {
  const uint64_t self = guest_pointer(ctx, 0);
  KelParticle* p = part(self);
  // Waiting does not use up life: with a delay of 3 and a life of 5, three calls only count down,
  // the fourth makes the first move and the eighth the last.
  if (p->delay > 0) {
    p->delay = arm::sub(p->delay, 1);
    return;
  }
  if (p->life <= 0) return;
  GuestFrame frame(ctx, kPlace, 16);
  // Walks from the first position value to the last force value as one array, so the five groups
  // must lie next to each other, with position first and force last. Three each for position,
  // scale, rotation and force and four for colour make the sixteen.
  for (uint64_t v = self + kPosition; v < self + kForce + 3 * sizeof(ParticelValue); v += sizeof(ParticelValue))
    call_args(frame, ctx, KelParticle_ParticelValue_Move, {v});
  p = part(self);
  // The force is added after the moves, so it is the force as already moved in this step, and it
  // shifts the position only in the next. A steady force of 0.5 on a particle at rest moves it by
  // 0, then 0.5, then 1. This sum has no limit.
  for (int k = 0; k < 3; ++k) p->position[k].velocity = p->position[k].velocity + p->force[k].value;
  // Counted down after the move, so a particle with a life of 1 still makes one step.
  p->life = arm::sub(p->life, 1);
}

// Centred on the position by the source rectangle's size.
GUEST_NAMED(KelParticle_Draw, "KelParticle::Draw(KelGraphics3D&)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const KelParticle* p = part(self);
  // The delay is not looked at: a waiting particle that has life is drawn at its starting place.
  if (p->life <= 0 || p->kind != kParticleImage || p->texture == 0) return;
  constexpr uint64_t kColour = 0;
  // The frame gets 16 bytes more than usual to hold the four floats of the colour, because ToRGBA
  // takes the colour by address.
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t colour = frame.local(kColour);
  guest_write<color4f>(colour, color4f{p->color[0].value, p->color[1].value, p->color[2].value, p->color[3].value});
  const uint32_t rgba = static_cast<uint32_t>(call_args(frame, ctx, color4f_ToRGBA, {colour}));
  p = part(self);
  // The source rectangle's size is also the size on screen, so the scale, rotation and size fields
  // do not enter. At position 100, 50 a source of 16 by 8 is drawn from 92, 46.
  const float w = p->uv[2], h = p->uv[3];
  call_args_float(frame, ctx, KelGraphics3D_DrawImageEx, {g, p->texture, 0, rgba, 9},
                  {p->position[0].value - w / 2, p->position[1].value - h / 2, w, h, p->uv[0], p->uv[1], w, h});
}

GUEST_NAMED(KelParticle_SetSize, "KelParticle::SetSize(float, float)") {
  part(guest_pointer(ctx, 0))->size[0] = guest_float(ctx, 0);
  part(guest_pointer(ctx, 0))->size[1] = guest_float(ctx, 1);
}
// The order is x, y, width and height of the source rectangle as Draw reads it, so the last two
// also decide the drawn size and centring.
GUEST_NAMED(KelParticle_SetTextureUV, "KelParticle::SetTextureUV(float, float, float, float)") {
  for (int k = 0; k < 4; ++k) part(guest_pointer(ctx, 0))->uv[k] = guest_float(ctx, k);
}

// clang-format off
GUEST_NAMED(KelParticle_SetPosition, "KelParticle::SetPosition(float, float, float)") { set_group(ctx, kPosition, kValue, 3); }
// Takes effect on the next step; Exec then adds the force to this same velocity, so a value set
// here is not kept while a force acts.
GUEST_NAMED(KelParticle_SetPositionVelocity, "KelParticle::SetPositionVelocity(float, float, float)") { set_group(ctx, kPosition, kVelocity, 3); }
GUEST_NAMED(KelParticle_SetPositionAccelerate, "KelParticle::SetPositionAccelerate(float, float, float)") { set_group(ctx, kPosition, kAccelerate, 3); }
// Set as a positive amount. A negative one raises the net acceleration and so speeds the value up,
// unless the acceleration outweighs it.
GUEST_NAMED(KelParticle_SetPositionDecelerate, "KelParticle::SetPositionDecelerate(float, float, float)") { set_group(ctx, kPosition, kDecelerate, 3); }
GUEST_NAMED(KelParticle_SetScale, "KelParticle::SetScale(float, float, float)") { set_group(ctx, kScale, kValue, 3); }
GUEST_NAMED(KelParticle_SetScaleVelocity, "KelParticle::SetScaleVelocity(float, float, float)") { set_group(ctx, kScale, kVelocity, 3); }
GUEST_NAMED(KelParticle_SetScaleAccelerate, "KelParticle::SetScaleAccelerate(float, float, float)") { set_group(ctx, kScale, kAccelerate, 3); }
GUEST_NAMED(KelParticle_SetScaleDecelerate, "KelParticle::SetScaleDecelerate(float, float, float)") { set_group(ctx, kScale, kDecelerate, 3); }
GUEST_NAMED(KelParticle_SetRotation, "KelParticle::SetRotation(float, float, float)") { set_group(ctx, kRotation, kValue, 3); }
GUEST_NAMED(KelParticle_SetRotationVelocity, "KelParticle::SetRotationVelocity(float, float, float)") { set_group(ctx, kRotation, kVelocity, 3); }
GUEST_NAMED(KelParticle_SetRotationAccelerate, "KelParticle::SetRotationAccelerate(float, float, float)") { set_group(ctx, kRotation, kAccelerate, 3); }
GUEST_NAMED(KelParticle_SetRotationDecelerate, "KelParticle::SetRotationDecelerate(float, float, float)") { set_group(ctx, kRotation, kDecelerate, 3); }
// Red, green, blue and alpha. Draw packs whatever is stored, so a colour set since the last step
// reaches it unclamped.
GUEST_NAMED(KelParticle_SetColor, "KelParticle::SetColor(float, float, float, float)") { set_group(ctx, kColor, kValue, 4); }
GUEST_NAMED(KelParticle_SetColorVelocity, "KelParticle::SetColorVelocity(float, float, float, float)") { set_group(ctx, kColor, kVelocity, 4); }
GUEST_NAMED(KelParticle_SetColorAccelerate, "KelParticle::SetColorAccelerate(float, float, float, float)") { set_group(ctx, kColor, kAccelerate, 4); }
GUEST_NAMED(KelParticle_SetColorDecelerate, "KelParticle::SetColorDecelerate(float, float, float, float)") { set_group(ctx, kColor, kDecelerate, 4); }
// Added to the position's velocity on each live step, so it acts as a steady pull in a fixed
// direction, unlike SetPositionAccelerate, which follows the direction of travel.
GUEST_NAMED(KelParticle_SetForce, "KelParticle::SetForce(float, float, float)") { set_group(ctx, kForce, kValue, 3); }
// Lets the pull itself change from step to step, within the force value's own limits.
GUEST_NAMED(KelParticle_SetForceVelocity, "KelParticle::SetForceVelocity(float, float, float)") { set_group(ctx, kForce, kVelocity, 3); }
GUEST_NAMED(KelParticle_SetForceAccelerate, "KelParticle::SetForceAccelerate(float, float, float)") { set_group(ctx, kForce, kAccelerate, 3); }
GUEST_NAMED(KelParticle_SetForceDecelerate, "KelParticle::SetForceDecelerate(float, float, float)") { set_group(ctx, kForce, kDecelerate, 3); }
// clang-format on

// ---- KelParticleManager: every particle of the pool's active list ----

GUEST_NAMED(KelParticleManager_Exec, "KelParticleManager::Exec()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  uint64_t c = guest_ptr<KelObjectAllocater>(self)->head;
  while (c != 0) {
    // Read before the particle can be freed, since Free may change its link.
    const uint64_t next = part(c)->next;
    call_args(frame, ctx, KelParticle_Exec, {c});
    // Freed in the same pass as its last step, so that step is not drawn afterwards. The test does
    // not look at the delay, so a waiting particle with no life is freed too.
    if (part(c)->life <= 0) call_args(frame, ctx, KelObjectAllocater_KelParticle_Free, {self, c});
    c = next;
  }
}

GUEST_FUNCTION(KelParticleManager_Draw, 0x3776b8, "KelParticleManager::Draw(KelGraphics3D&)") {
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  // Taken before the first call, as guest calls reuse the argument registers.
  const uint64_t g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kOffset, 16);
  // Here the link can be read after the call, because Draw changes nothing in the particle and
  // frees nothing.
  for (uint64_t c = guest_ptr<KelObjectAllocater>(guest_pointer(ctx, 0))->head; c != 0; c = part(c)->next)
    call_args(frame, ctx, KelParticle_Draw, {c, g});
}
