// The pools, object controls and particles: the order a pool hands out and
// links its controls, returns at the tail and head, the release of every
// control ever taken (animation and effect controls); the object's move and after-images at the renderer
// and its draw hook; the particle values' steps, delay and life, force and
// the undrawn kinds, and the particle draw hook.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/sprite.h"
#include "runtime/guest_hooks.h"
#include "support/anm_blob.h"
#include "support/drawing_fixture.h"
#include "support/efc_blob.h"

namespace {

class PoolTest : public DrawingTest {
 protected:
  // Where color4f::ToRGBA reads its two shift counts (left by 16, by 8).
  static constexpr uint64_t kPackShifts = 0x6f6b8;

  void SetUp() override {
    DrawingTest::SetUp();
    image().write(kPackShifts, std::array<int32_t, 2>{16, 8});
    call(startMemoryCtrlUse);
    call(FREE_, {call(MALLOC_, {1})});
  }
  uint64_t pool() { return guest_addr(&pool_); }
  std::vector<uint64_t> active() const {
    std::vector<uint64_t> out;
    for (uint64_t c = pool_.head; c != 0; c = guest_read<uint64_t>(c + 8)) out.push_back(c);
    return out;
  }
  KelObjectAllocater pool_{};
};

// The same list work for every kind: three controls, the last handed out
// first; exhaustion; returns at the tail and at the head.
TEST_F(PoolTest, TakesAndReturns) {
  struct Kind {
    const char* what;
    GuestFn create, alloc, free, release;
    uint64_t size;
  };
  const Kind kinds[] = {
      {"animation", KelObjectAllocater_KelAnmCtrl_Create, KelObjectAllocater_KelAnmCtrl_Alloc,
       KelObjectAllocater_KelAnmCtrl_Free, KelObjectAllocater_KelAnmCtrl_Release, sizeof(KelAnmCtrl)},
      {"object", KelObjectAllocater_KelObjCtrl_Create, KelObjectAllocater_KelObjCtrl_Alloc,
       KelObjectAllocater_KelObjCtrl_Free, KelObjectAllocater_KelObjCtrl_Release, sizeof(KelObjCtrl)},
      {"effect", KelObjectAllocater_KelEfcCtrl_Create, KelObjectAllocater_KelEfcCtrl_Alloc,
       KelObjectAllocater_KelEfcCtrl_Free, KelObjectAllocater_KelEfcCtrl_Release, sizeof(KelEfcCtrl)},
      {"particle", KelObjectAllocater_KelParticle_Create, KelObjectAllocater_KelParticle_Alloc,
       KelObjectAllocater_KelParticle_Free, KelObjectAllocater_KelParticle_Release, sizeof(KelParticle)},
      {"sprite", KelObjectAllocater_KelSprite_Create, KelObjectAllocater_KelSprite_Alloc,
       KelObjectAllocater_KelSprite_Free, KelObjectAllocater_KelSprite_Release, sizeof(KelSprite)},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    call(k.create, {pool(), 3});
    ASSERT_EQ(pool_.count, 3);
    EXPECT_EQ(guest_read<int64_t>(pool_.controls - 8), 3) << "the count ahead of the array";
    const uint64_t c0 = pool_.controls, c1 = c0 + k.size, c2 = c1 + k.size;
    EXPECT_EQ(guest_read<uint8_t>(c0), 0) << "allocated clear";
    EXPECT_EQ(guest_read<uint8_t>(c0 + 24), 1) << "inUse";
    EXPECT_EQ(call(k.alloc, {pool()}), c2) << "the third first";
    EXPECT_EQ(call(k.alloc, {pool()}), c1);
    EXPECT_EQ(call(k.alloc, {pool()}), c0);
    EXPECT_EQ(call(k.alloc, {pool()}), 0u) << "exhausted";
    EXPECT_EQ(active(), (std::vector<uint64_t>{c2, c1, c0}));
    EXPECT_EQ(pool_.tail, c0);
    EXPECT_EQ(guest_read<uint64_t>(c1 + 16), c2) << "prev";
    // The tail back: its predecessor is the tail.
    call(k.free, {pool(), c0});
    EXPECT_EQ(pool_.tail, c1);
    EXPECT_EQ(guest_read<uint64_t>(c1 + 8), 0u);
    EXPECT_EQ(pool_.free_list, c0);
    EXPECT_EQ(guest_read<uint64_t>(c0 + 16), 0u);
    // The head back: its successor is the head.
    call(k.free, {pool(), c2});
    EXPECT_EQ(pool_.head, c1);
    EXPECT_EQ(guest_read<uint64_t>(c1 + 16), 0u);
    EXPECT_EQ(active(), (std::vector<uint64_t>{c1}));
    EXPECT_EQ(call(k.alloc, {pool()}), c2) << "the last returned first";
    EXPECT_EQ(guest_read<uint8_t>(c2), 1) << "allocated";
    // A control whose inUse is clear is not returned.
    guest_write<uint8_t>(c1 + 24, 0);
    call(k.free, {pool(), c1});
    EXPECT_EQ(active(), (std::vector<uint64_t>{c1, c2}));
    call(k.release, {pool()});
    EXPECT_EQ(pool_.controls, 0u);
    EXPECT_EQ(pool_.count, 0);
    EXPECT_EQ(pool_.head | pool_.tail | pool_.free_list, 0u);
  }
}

// Release finalises every control ever taken, returned or not: their image
// lists are freed.
TEST_F(PoolTest, ReleaseFinalisesEveryControlEverTaken) {
  const anm_test::Blob b = anm_test::build({0, 1}, {{0, 0, 0, 1, 1}}, {});
  std::vector<uint8_t> blob(64, 0);
  blob.insert(blob.end(), b.bytes.begin(), b.bytes.end());
  const int32_t blocks = memory_lists().block_count;
  call(KelObjectAllocater_KelAnmCtrl_Create, {pool(), 3});
  const uint64_t a = call(KelObjectAllocater_KelAnmCtrl_Alloc, {pool()});
  const uint64_t c = call(KelObjectAllocater_KelAnmCtrl_Alloc, {pool()});
  call(KelObjectAllocater_KelAnmCtrl_Free, {pool(), c});
  const uint64_t again = call(KelObjectAllocater_KelAnmCtrl_Alloc, {pool()});
  EXPECT_EQ(again, c);
  for (uint64_t x : {a, c}) call(KelAnmCtrl_SetAnimeData, {x, guest_addr(blob.data()) + 64, 0});
  EXPECT_EQ(memory_lists().block_count, blocks + 2);
  call(KelObjectAllocater_KelAnmCtrl_Release, {pool()});
  EXPECT_EQ(memory_lists().block_count, blocks);
}

// The same for effect controls: their blobs' slot and parameter arrays are
// freed, and a control returned by Free is finalised and reset.
TEST_F(PoolTest, EffectControlsReleasedAndReset) {
  efc_test::Effect e;
  e.layers.resize(2);
  const efc_test::Blob b = efc_test::build(e);
  std::vector<uint8_t> blob(64, 0);
  blob.insert(blob.end(), b.bytes.begin(), b.bytes.end());
  const int32_t blocks = memory_lists().block_count;
  call(KelObjectAllocater_KelEfcCtrl_Create, {pool(), 3});
  const uint64_t a = call(KelObjectAllocater_KelEfcCtrl_Alloc, {pool()});
  const uint64_t c = call(KelObjectAllocater_KelEfcCtrl_Alloc, {pool()});
  EXPECT_EQ(guest_ptr<KelEfcCtrl>(a)->env_index, -1) << "Initialized by Create";
  for (uint64_t x : {a, c}) call(KelEfcCtrl_SetEffectData, {x, guest_addr(blob.data()) + 64, 0});
  EXPECT_EQ(memory_lists().block_count, blocks + 4);
  guest_ptr<KelEfcCtrl>(c)->time = 7;
  call(KelObjectAllocater_KelEfcCtrl_Free, {pool(), c});
  EXPECT_EQ(memory_lists().block_count, blocks + 2);
  EXPECT_EQ(guest_ptr<KelEfcCtrl>(c)->time, 0.0f);
  EXPECT_EQ(guest_ptr<KelEfcCtrl>(c)->efc_data.data, 0u);
  call(KelObjectAllocater_KelEfcCtrl_Release, {pool()});
  EXPECT_EQ(memory_lists().block_count, blocks);
}

// ---- KelObjCtrl ----

class ObjTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    anm_test::Anime a;
    a.frames.push_back({1, {anm_test::Cell{0, 0, 0}}});
    const anm_test::Blob b = anm_test::build({0}, {{0, 0, 0, 2, 2}}, {a, a, a, a, a, a, a, a});
    blob_.assign(64, 0);
    blob_.insert(blob_.end(), b.bytes.begin(), b.bytes.end());
    tex_ = texture(4, 4, 4, 4);
    call(KelObjectAllocater_KelObjCtrl_Create, {pool(), 4});
  }
  void TearDown() override {
    call(KelObjectAllocater_KelObjCtrl_Release, {pool()});
    PoolTest::TearDown();
  }
  KelObjCtrl* take() {
    KelObjCtrl* o = guest_ptr<KelObjCtrl>(call(KelObjectAllocater_KelObjCtrl_Alloc, {pool()}));
    const uint64_t anime = guest_addr(&o->anime);
    call(KelAnmCtrl_SetAnimeData, {anime, guest_addr(blob_.data()) + 64, 0});
    call(KelAnmCtrl_SetImageList, {anime, 0, guest_addr(&tex_)});
    return o;
  }
  std::vector<uint8_t> blob_;
  KelTexture tex_{};
};

TEST_F(ObjTest, InitializeValues) {
  KelObjCtrl* o = guest_ptr<KelObjCtrl>(pool_.controls);
  EXPECT_EQ(o->active, 1);
  EXPECT_EQ(o->rotation, 0.0f);
  EXPECT_EQ(o->scale.z, 1.0f);
  EXPECT_EQ(o->color.a, 1.0f);
  EXPECT_EQ(o->move_end_anime, -1);
  EXPECT_EQ(o->anime.in_use, 1) << "the embedded control is constructed";
  EXPECT_EQ(o->anime.speed, 1.0f);
}

// SetMove to (100, 0, 0) over 4 frames with end animation 7: the positions
// of the fused steps, bit for bit, then the end step.
TEST_F(ObjTest, MoveInFusedSteps) {
  KelObjCtrl* o = take();
  call(KelObjCtrl_SetMove, {guest_addr(o), 4, 7}, {100, 0, 0});
  std::vector<float> xs;
  for (int k = 0; k < 4; ++k) {
    call(KelObjCtrl_Exec, {guest_addr(o)});
    xs.push_back(o->position.x);
    EXPECT_EQ(o->moving, 1);
  }
  EXPECT_EQ(xs, (std::vector<float>{25, 50, 75, 100}));
  EXPECT_EQ(o->anime.position.x, 75) << "the animation draws the previous step";
  call(KelObjManager_IsObjMoving, {pool()});
  EXPECT_EQ(w0(), 1);
  call(KelObjCtrl_Exec, {guest_addr(o)});
  EXPECT_EQ(o->moving, 0);
  EXPECT_EQ(o->anime.anime_id, 7);
  EXPECT_EQ(o->anime.time, 1.0f) << "restarted, then advanced once";
  EXPECT_EQ(o->move_end_anime, -1);
  call(KelObjManager_IsObjMoving, {pool()});
  EXPECT_EQ(w0(), 0);

  // A move from a start that does not divide evenly: each component one
  // fused multiply-add of (target - start) x t + start.
  o->position = {0.1f, -3.7f, 1e7f};
  const vector3 target{1.3f, 2.9f, 1e7f + 3};
  call(KelObjCtrl_SetMove_vector3, {guest_addr(o), guest_addr(&target), 3, static_cast<uint32_t>(-1)});
  for (int k = 1; k <= 3; ++k) {
    call(KelObjCtrl_Exec, {guest_addr(o)});
    const float t = static_cast<float>(k) / 3.0f;
    EXPECT_EQ(o->position.x, std::fmaf(1.3f - 0.1f, t, 0.1f)) << k;
    EXPECT_EQ(o->position.y, std::fmaf(2.9f - -3.7f, t, -3.7f)) << k;
    EXPECT_EQ(o->position.z, std::fmaf((1e7f + 3) - 1e7f, t, 1e7f)) << k;
  }
  call(KelObjCtrl_Exec, {guest_addr(o)});
  EXPECT_EQ(o->anime.anime_id, 7) << "end animation -1: no change";
  // Frames 0: nothing at all.
  call(KelObjCtrl_SetMove, {guest_addr(o), 0, 3}, {5, 5, 5});
  EXPECT_EQ(o->moving, 0);
  EXPECT_EQ(o->move_end_anime, -1);
  // Inactive: no update, no move, but the frame count.
  o->active = 0;
  call(KelObjCtrl_SetMove, {guest_addr(o), 2, 3}, {5, 5, 5});
  const vector3 p = o->position;
  const int32_t frames = o->frame_count;
  call(KelObjCtrl_Exec, {guest_addr(o)});
  EXPECT_EQ(o->position.x, p.x);
  EXPECT_EQ(o->move_frame, 0);
  EXPECT_EQ(o->frame_count, frames + 1);
}

// The parameters the animation control receives.
TEST_F(ObjTest, UpdateParam) {
  KelObjCtrl* o = take();
  o->position = {10, 20, 30};
  o->offset = {1, 2, 3};
  o->flip = 3;
  o->color = {1, 0.5f, 0, 0.25f};
  o->rotation = 45;
  o->scale = {2, 3, 4};
  o->anime.offset = {7, 7, 7};
  call(KelObjCtrl_UpdateParam, {guest_addr(o)});
  EXPECT_EQ(o->anime.position.x, 11);
  EXPECT_EQ(o->anime.position.z, 33);
  EXPECT_EQ(o->anime.flip, 3);
  EXPECT_EQ(o->anime.color, 0xFF7F003Fu);
  EXPECT_EQ(o->anime.rotation, 45);
  EXPECT_EQ(o->anime.scale2.y, 3);
  EXPECT_EQ(o->anime.offset.x, 7) << "not touched";
}

// After-images: the object first at 176/255 of its alpha, then copies 12
// apart at half alpha, copy r = frameCount mod (m + 1) at a quarter.
TEST_F(ObjTest, AfterImagesAtTheRenderer) {
  KelObjCtrl* o = take();
  struct Case {
    int32_t count, frame_count;
    std::vector<std::pair<float, uint32_t>> want;  // x, alpha
  };
  const Case cases[] = {
      {0, 7, {{0, 255}}},
      {2, 7, {{0, 176}, {12, 63}, {24, 127}}},
      {2, 6, {{0, 176}, {12, 127}, {24, 127}}},  // r = 0 dims none
      {3, 3, {{0, 176}, {12, 127}, {24, 127}, {36, 63}}},
      {4, 7, {{0, 255}}},  // only the low two bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    o->afterimage_count = c.count;
    o->frame_count = c.frame_count;
    gl_frame_clear_lists();
    call(KelObjCtrl_Draw, {guest_addr(o), self()});
    ASSERT_EQ(gl_frame.draws.size(), c.want.size());
    for (size_t k = 0; k < c.want.size(); ++k) {
      const FrameVertex v = submitted(gl_frame.draws[k], gl::TRIANGLE_STRIP)[0];
      EXPECT_EQ(v.pos[0], c.want[k].first) << k;
      EXPECT_EQ(std::lround(v.col[3] * 255), static_cast<long>(c.want[k].second)) << k;
    }
    EXPECT_EQ(o->anime.position.x, 0) << "put back";
    EXPECT_EQ(o->anime.color, 0xFFFFFFFFu);
  }
}

// The manager walks managed controls; the draw hook at the object's entry.
TEST_F(ObjTest, ManagerAndDrawHook) {
  KelObjCtrl* a = take();
  KelObjCtrl* b = take();
  b->managed = 0;
  b->moving = 1;
  call(KelObjManager_IsObjMoving, {pool()});
  EXPECT_EQ(w0(), 0) << "unmanaged controls are skipped";
  b->position = {50, 0, 0};
  call(KelObjManager_Exec, {pool()});
  EXPECT_EQ(a->frame_count, 1);
  EXPECT_EQ(b->frame_count, 0);
  b->managed = 1;
  call(KelObjManager_Exec, {pool()});
  gl_frame_clear_lists();
  call(KelObjManager_Draw, {pool(), self()});
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  EXPECT_EQ(submitted(gl_frame.draws[1], gl::TRIANGLE_STRIP)[0].pos[0], 50) << "list order";

  static uint64_t site;
  static int answer;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t at) {
    site = at;
    return answer;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  answer = 0;
  gl_frame_clear_lists();
  call(KelObjCtrl_Draw, {guest_addr(a), self()});
  EXPECT_EQ(site, 0x376a58u);
  EXPECT_EQ(gl_frame.draws.size(), 1u);
  answer = 1;
  EXPECT_TRUE(gl_calls([&] { call(KelObjCtrl_Draw, {guest_addr(a), self()}); }).empty());
  guest_hook_switch_set(kHookSwitchEnhance, false);
  site = 0;
  gl_frame_clear_lists();
  call(KelObjCtrl_Draw, {guest_addr(a), self()});
  EXPECT_EQ(site, 0u) << "switched off";
  EXPECT_EQ(gl_frame.draws.size(), 1u);
}

// ---- KelParticle ----

class ParticleTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    call(KelObjectAllocater_KelParticle_Create, {pool(), 4});
  }
  void TearDown() override {
    call(KelObjectAllocater_KelParticle_Release, {pool()});
    PoolTest::TearDown();
  }
};

TEST_F(ParticleTest, ValueSteps) {
  struct Case {
    const char* what;
    float velocity, accelerate, decelerate, max;
    std::vector<float> velocities, values;
  };
  const Case cases[] = {
      {"braking without overshoot", 5, 0, 2, 1e30f, {3, 1, 0, 0}, {5, 8, 9, 9}},
      {"braking a negative speed", -5, 0, 2, 1e30f, {-3, -1, 0}, {-5, -8, -9}},
      {"growth, clamped at max", 0, 1, 0, 4, {1, 2, 3, 4, 5}, {0, 1, 3, 4, 4}},
      {"growth away from zero", -1, 1, 0, 1e30f, {-2, -3}, {-1, -3}},
      {"equal rates keep the speed", 2, 3, 3, 1e30f, {2, 2, 2}, {2, 4, 6}},
      {"braking by decelerate itself, not the net", 5, 1, 4, 1e30f, {1, 0}, {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticelValue v{};
    call(KelParticle_ParticelValue_ctor, {guest_addr(&v)});
    EXPECT_EQ(v.min, -FLT_MAX);
    v.velocity = c.velocity;
    v.accelerate = c.accelerate;
    v.decelerate = c.decelerate;
    v.max = c.max;
    for (size_t k = 0; k < c.velocities.size(); ++k) {
      call(KelParticle_ParticelValue_Move, {guest_addr(&v)});
      EXPECT_EQ(v.velocity, c.velocities[k]) << k;
      EXPECT_EQ(v.value, c.values[k]) << k;
    }
  }
  ParticelValue v{0.5f, 0, 0, 0, 1, 0};
  call(KelParticle_ParticelValue_Add, {guest_addr(&v)}, {0.75f});
  EXPECT_EQ(v.value, 1.0f);
  v = {0.5f, 0, 0, 0, 0, 1};  // min above max: max
  call(KelParticle_ParticelValue_Add, {guest_addr(&v)}, {0.1f});
  EXPECT_EQ(v.value, 0.0f);
}

// Delay 3 and life 10: three steps only lower the delay; the manager returns
// the particle at its thirteenth step, reset. A force adds to the position
// velocity after the position moved.
TEST_F(ParticleTest, DelayLifeAndForce) {
  KelParticle* p = guest_ptr<KelParticle>(call(KelObjectAllocater_KelParticle_Alloc, {pool()}));
  p->delay = 3;
  p->life = 10;
  call(KelParticle_SetForce, {guest_addr(p)}, {0, 0.5f, 0});
  call(KelParticle_SetColorVelocity, {guest_addr(p)}, {-0.25f, 0, 0, 0});
  std::vector<float> ys;
  for (int step = 1; step <= 13; ++step) {
    ASSERT_EQ(pool_.head, guest_addr(p)) << step;
    call(KelParticleManager_Exec, {pool()});
    if (step <= 3) {
      EXPECT_EQ(p->life, 10) << step;
    }
    if (step > 3 && step < 13) ys.push_back(p->position[1].value);
  }
  EXPECT_EQ(ys, (std::vector<float>{0, 0.5f, 1.5f, 3, 5, 7.5f, 10.5f, 14, 18}));
  EXPECT_EQ(pool_.head, 0u) << "returned at the thirteenth step";
  EXPECT_EQ(pool_.free_list, guest_addr(p));
  EXPECT_EQ(p->position[1].value, 0) << "reset";
  EXPECT_EQ(p->color[0].value, 1);
  EXPECT_EQ(p->force[1].value, 0);
  // A particle taken with life 0 goes back at the first step.
  call(KelObjectAllocater_KelParticle_Alloc, {pool()});
  call(KelParticleManager_Exec, {pool()});
  EXPECT_EQ(pool_.head, 0u);
}

// Only kind 1 with a texture and life is drawn, centred on its position by
// the source size, in the packed colour; the hook at the manager's entry.
TEST_F(ParticleTest, DrawAndHook) {
  const KelTexture t = texture(8, 8, 8, 8);
  struct Case {
    int32_t kind;
    bool texture;
    int32_t life;
    bool drawn;
  };
  const Case cases[] = {{1, true, 5, true}, {2, true, 5, false}, {1, false, 5, false}, {1, true, 0, false}};
  std::vector<KelParticle*> ps;
  for (const Case& c : cases) {
    KelParticle* p = guest_ptr<KelParticle>(call(KelObjectAllocater_KelParticle_Alloc, {pool()}));
    p->kind = c.kind;
    p->texture = c.texture ? guest_addr(&t) : 0;
    p->life = c.life;
    p->delay = 1;  // still waiting: drawn at its start position
    call(KelParticle_SetPosition, {guest_addr(p)}, {100, 50, 7});
    call(KelParticle_SetTextureUV, {guest_addr(p)}, {2, 0, 4, 2});
    call(KelParticle_SetSize, {guest_addr(p)}, {99, 99});
    call(KelParticle_SetColor, {guest_addr(p)}, {1, 0, 0, 0.5f});
    ps.push_back(p);
  }
  gl_frame_clear_lists();
  call(KelParticleManager_Draw, {pool(), self()});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const std::vector<FrameVertex> v = submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP);
  EXPECT_EQ(positions(v), (std::vector<std::array<float, 2>>{{98, 49}, {102, 49}, {98, 51}, {102, 51}}));
  EXPECT_EQ(v[0].uv[0], 2 / 8.0f);
  EXPECT_EQ(std::lround(v[0].col[0] * 255), 255);
  EXPECT_EQ(std::lround(v[0].col[1] * 255), 0);
  EXPECT_EQ(std::lround(v[0].col[3] * 255), 127) << "0.5 x 255 truncated";
  // Undrawn kinds still step.
  call(KelParticleManager_Exec, {pool()});
  call(KelParticleManager_Exec, {pool()});
  EXPECT_EQ(ps[1]->life, 4);

  static uint64_t site;
  static int answer;
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext*, uint64_t at) {
    site = at;
    return answer;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  answer = 1;
  EXPECT_TRUE(gl_calls([&] { call(KelParticleManager_Draw, {pool(), self()}); }).empty());
  EXPECT_EQ(site, 0x3776b8u);
  answer = 0;
  gl_frame_clear_lists();
  call(KelParticleManager_Draw, {pool(), self()});
  EXPECT_EQ(gl_frame.draws.size(), 1u);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
}

}  // namespace
