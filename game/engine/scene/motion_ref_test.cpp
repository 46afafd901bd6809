// The scene objects' motion bit for bit against its reference forms on
// AArch64 (under qemu): an object's glide (one fused multiply-add per
// component) and its end step, a particle value's steps, and a particle's
// step of its position and force values.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "support/aarch64_reference.h"
#include "support/engine_fixture.h"

#ifndef TRX_MOTION_REF
#define TRX_MOTION_REF nullptr
#endif

namespace {

// Both pools live exactly as long as the engine: the base class is set up before they are created
// and torn down after they are released. The record types compared here are obtained through those
// pools, as the game's own are.
class MotionTest : public EngineTest {
 protected:
  // Where color4f::ToRGBA reads its two shift counts (left by 16, by 8).
  static constexpr uint64_t kPackShifts = 0x6f6b8;

  void SetUp() override {
    EngineTest::SetUp();
    // Exec on an active object packs its colour through color4f::ToRGBA at each step, so the two
    // counts must be in the image before the first move case runs.
    image().write(kPackShifts, std::array<int32_t, 2>{16, 8});
    call(KelObjectAllocater_KelObjCtrl_Create, {guest_addr(&objects_), 1});
    call(KelObjectAllocater_KelParticle_Create, {guest_addr(&particles_), 1});
  }
  void TearDown() override {
    call(KelObjectAllocater_KelObjCtrl_Release, {guest_addr(&objects_)});
    call(KelObjectAllocater_KelParticle_Release, {guest_addr(&particles_)});
    EngineTest::TearDown();
  }
  KelObjectAllocater objects_{}, particles_{};
};

TEST_F(MotionTest, MatchesTheAArch64Reference) {
  Aarch64Reference ref(TRX_MOTION_REF);
  // missing() returns the reason the reference cannot be used, or null; the test is then skipped
  // with that text instead of failing.
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  // A fixed seed, so a failing case comes back on the next run of the same build.
  std::mt19937 rng(31);
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // Floats travel as bit patterns, which keeps 0.0 and -0.0 apart and lets a NaN be passed on a
  // case line.
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  auto w = [](int32_t i) { return static_cast<uint32_t>(i); };
  // Coordinates: screen-sized mostly, some far apart, some special.
  auto coord = [&]() -> float {
    // These reach the edges of the glide's arithmetic: from 3e38 to -3e38 the difference already
    // overflows to -infinity before it is multiplied, and 1e-40 is subnormal.
    static const float specials[] = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     -1.0f,
                                     0.1f,
                                     1e-40f,
                                     1e7f,
                                     -1e7f + 3,
                                     3e38f,
                                     -3e38f,
                                     FLT_MAX,
                                     -FLT_MAX,
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    // One draw picks the class: 0 is a special, 1 to 7 lie within 700 of zero, 8 and 9 within a
    // million.
    const int r = between(0, 9);
    if (r == 0) return specials[between(0, static_cast<int>(std::size(specials)) - 1)];
    if (r < 8) return uniform(-700, 700);
    return uniform(-1e6f, 1e6f);
  };
  // Rates of a particle value: small, some special.
  auto rate = [&]() -> float {
    static const float specials[] = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     -1.0f,
                                     0.5f,
                                     2.0f,
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    // 0 and 1 give a special, 2 and 3 a plain zero, so that many values have no acceleration or no
    // brake, and the rest lie within 8 of zero.
    const int r = between(0, 9);
    if (r < 2) return specials[between(0, static_cast<int>(std::size(specials)) - 1)];
    if (r < 4) return 0.0f;
    return uniform(-8, 8);
  };
  // A value record: wide limits mostly, sometimes a band that binds.
  auto value_words = [&](std::vector<uint32_t>& out) {
    const float v = coord(), vel = rate(), acc = between(0, 2) == 0 ? 0.0f : rate(), dec = rate();
    float max = FLT_MAX, min = -FLT_MAX;
    // One record in four gets a band narrow enough to clamp. In a fifth of those min is max + 1,
    // where the clamp yields max because its upper limit is applied last.
    if (between(0, 3) == 0) {
      max = uniform(-50, 50);
      min = between(0, 4) == 0 ? max + 1 : max - uniform(0, 100);  // now and then min above max
    }
    // The six words follow the order of ParticelValue's fields, max before min, since the cases
    // copy them straight over the record.
    for (float f : {v, vel, acc, dec, max, min}) out.push_back(bits(f));
  };

  // One object and one particle serve all the cases, so each case has to put its record back to a
  // known state before it sets its own inputs.
  KelObjCtrl* o = guest_ptr<KelObjCtrl>(call(KelObjectAllocater_KelObjCtrl_Alloc, {guest_addr(&objects_)}));
  KelParticle* p = guest_ptr<KelParticle>(call(KelObjectAllocater_KelParticle_Alloc, {guest_addr(&particles_)}));

  // move sx sy sz tx ty tz frames end anime steps
  auto add_move = [&](vector3 s, vector3 t, int32_t frames, int32_t end, int32_t steps, bool by_vector) {
    const std::string line = Aarch64Reference::line(
        "move", {bits(s.x), bits(s.y), bits(s.z), bits(t.x), bits(t.y), bits(t.z), w(frames), w(end), 0u, w(steps)});
    // Captured by value, so the closure keeps its own start, target and counts and does not depend
    // on add_move's arguments.
    ref.add(line, [=, this]() {
      // Reset also zeroes the position and drops a move left over from the previous case, so the
      // start position can only be written after it.
      call(KelObjCtrl_Reset, {guest_addr(o)});
      o->position = s;
      if (by_vector)
        call(KelObjCtrl_SetMove_vector3, {guest_addr(o), guest_addr(&t), w(frames), w(end)});
      else
        call(KelObjCtrl_SetMove, {guest_addr(o), w(frames), w(end)}, {t.x, t.y, t.z});
      Aarch64Reference::Result out;
      // Each step records the position, the moving flag and the animation id, so a case also fixes
      // the step at which the flag falls and the animation changes.
      for (int32_t k = 0; k < steps; ++k) {
        call(KelObjCtrl_Exec, {guest_addr(o)});
        for (float f : {o->position.x, o->position.y, o->position.z}) out.push(bits(f), false);
        out.push(o->moving, true);
        out.push(w(o->anime.anime_id), true);
      }
      return out;
    });
  };
  // Six steps for four frames: the fifth only clears the moving flag and sets the animation, and
  // the sixth shows that the position then stays at 100.
  add_move({0, 0, 0}, {100, 0, 0}, 4, 7, 6, false);  // 25, 50, 75, 100, then animation 7
  // The same glide through the vector overload; a negative end id clears the flag without setting
  // an animation.
  add_move({0, 0, 0}, {100, 0, 0}, 4, -1, 6, true);
  // SetMove returns at once for zero or negative frames, so the object stays at 5, 5, 5 and is
  // never marked as moving.
  add_move({5, 5, 5}, {1, 2, 3}, 0, 7, 2, false);  // ignored
  add_move({5, 5, 5}, {1, 2, 3}, -3, 7, 2, true);
  for (int i = 0; i < 400; ++i) {
    const int frames = between(0, 9) == 0 ? between(100, 3000) : between(1, 60);
    // Two steps beyond the frames take in the end step and one idle step; glides of more than 118
    // frames are cut at 120 steps. Odd cases go through the vector overload.
    add_move({coord(), coord(), coord()}, {coord(), coord(), coord()}, frames, between(-2, 20),
             std::min(frames + 2, 120), i % 2 == 1);
  }

  // value v vel acc dec max min steps
  auto add_value = [&](std::vector<uint32_t> v, int32_t steps) {
    std::vector<uint32_t> in = v;
    in.push_back(w(steps));
    ref.add_floats(Aarch64Reference::line("value", in), [=, this]() {
      ParticelValue pv;
      // The raw copy sets the limits too, so they are the case's own and not those the constructor
      // reads from the provider.
      std::memcpy(&pv, v.data(), sizeof pv);
      std::vector<uint32_t> out;
      for (int32_t k = 0; k < steps; ++k) {
        call(KelParticle_ParticelValue_Move, {guest_addr(&pv)});
        out.insert(out.end(), {bits(pv.value), bits(pv.velocity)});
      }
      return out;
    });
  };
  // Braking by 2 from 5: the value goes 5, 8, 9, 9, 9 and the velocity 3, 1, 0, 0, 0, the last
  // brake being cut to the speed that is left.
  add_value({bits(0), bits(5), bits(0), bits(2), bits(FLT_MAX), bits(-FLT_MAX)}, 5);
  // The mirror image, ending at -9: a negative velocity is braked by adding.
  add_value({bits(0), bits(-5), bits(0), bits(2), bits(FLT_MAX), bits(-FLT_MAX)}, 5);
  // The value goes 0, 1, 3, 4, 4, 4, held by the maximum, while the velocity still grows from 1 to
  // 6.
  add_value({bits(0), bits(0), bits(1), bits(0), bits(4), bits(-FLT_MAX)}, 6);
  // Equal acceleration and deceleration cancel, so the velocity stays at 2 and the value goes 2,
  // 4, 6.
  add_value({bits(0), bits(2), bits(3), bits(3), bits(FLT_MAX), bits(-FLT_MAX)}, 3);
  add_value({bits(0), bits(-0.0f), bits(0), bits(2), bits(FLT_MAX), bits(-FLT_MAX)}, 2);  // the signs of zero
  for (int i = 0; i < 600; ++i) {
    std::vector<uint32_t> v;
    value_words(v);
    add_value(v, between(1, 12));
  }

  // particle p(3 x 6) f(3 x 6) delay life steps
  for (int i = 0; i < 200; ++i) {
    // Six records of six words: three for the position, then three for the force, which therefore
    // starts at word 18.
    std::vector<uint32_t> v;
    for (int k = 0; k < 6; ++k) value_words(v);
    // A life of 0 to 12 and up to 16 steps cover particles that wait, run out part way or never
    // move.
    const int32_t delay = between(0, 3) == 0 ? between(1, 4) : 0, life = between(0, 12), steps = between(1, 16);
    std::vector<uint32_t> in = v;
    in.insert(in.end(), {w(delay), w(life), w(steps)});
    ref.add(Aarch64Reference::line("particle", in), [=, this]() {
      // Finalize puts the scale, rotation and colour values, which Exec moves too, back to their
      // defaults. It also zeroes delay and life, so those are set after it.
      call(KelParticle_Finalize, {guest_addr(p)});
      std::memcpy(p->position, v.data(), sizeof p->position);
      std::memcpy(p->force, v.data() + 18, sizeof p->force);
      p->delay = delay;
      p->life = life;
      Aarch64Reference::Result out;
      for (int32_t k = 0; k < steps; ++k) {
        // Exec is called directly and not through the manager, so a particle whose life runs out
        // is not freed and can be stepped further.
        call(KelParticle_Exec, {guest_addr(p)});
        for (const ParticelValue& pv : p->position)
          for (float f : {pv.value, pv.velocity}) out.push(bits(f), false);
        for (const ParticelValue& pv : p->force)
          for (float f : {pv.value, pv.velocity}) out.push(bits(f), false);
        out.push(w(p->delay), true);
        out.push(w(p->life), true);
      }
      return out;
    });
  }
  ref.check(5);
}

}  // namespace
