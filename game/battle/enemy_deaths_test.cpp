// The normal and the cut death at the particle manager: each strip's size,
// texture rectangle, position, velocity and fade; the sounds, the timed
// wait, the end with the death bit, and an enemy drawn with a model.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/battle/action_entry.h"
#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/battle/enemy_deaths.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.h"

namespace {

constexpr int32_t kKeep = 4;
constexpr uint64_t kStripLife = 0x6f660, kCutLife = 0x6f4c8;
constexpr int kEnemy = 7;

class EnemyDeathsTest : public ActionStackTest {
 protected:
  void SetUp() override {
    ActionStackTest::SetUp();
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    call(BattleClass_InitEffectWork, {self(), 35});
    image().write(kStripLife, std::array<int32_t, 2>{2, 30});
    image().write(kCutLife, std::array<int32_t, 2>{3, 60});
    act(kEnemy).in_use = 1;
    act(kEnemy).side = 1;
    act(kEnemy).object = guest_addr(&object_);
    object_.position = {100.0f, 50.0f, 0.0f};
    object_.anime.visible = true;
    images_[0] = guest_addr(&texture_);
    texture_.image_width = 60;
    object_.anime.image_list = guest_addr(images_.data());
    object_.anime.image_count = 1;
    start(kEnemy, kKeep);
  }
  void TearDown() override {
    object_.anime.image_list = 0;
    object_.anime.image_count = 0;
    ActionStackTest::TearDown();
  }
  void start(int i, int32_t action) { call(BattleClass_SetStartAction, {self(), act_addr(i), w(action), 1}); }
  void run(GuestFn fn) { call(fn, {self(), act_addr(kEnemy)}); }
  std::vector<KelParticle*> particles() {
    std::vector<KelParticle*> out;
    for (uint64_t p : active(GetParticleManager)) out.push_back(guest_ptr<KelParticle>(p));
    return out;
  }
  SoundCtrlClass& sound() { return game().sound_ctrl; }

  KelObjCtrl object_{};
  KelTexture texture_{};
  std::array<uint64_t, 1> images_{};
};

struct StripCase {
  std::string what;
  int32_t height;
  int strips;
  float strip_height;
};

class NormalDeathTest : public EnemyDeathsTest, public ::testing::WithParamInterface<StripCase> {};

// Strips top to bottom, the top one moving left at w / 30 a frame, each
// lower one slower by w / (30 n).
TEST_P(NormalDeathTest, BreaksTheImageIntoStripsThatSlideLeft) {
  const StripCase& c = GetParam();
  texture_.image_height = c.height;
  run(BattleClass_EneActionDead);
  const std::vector<KelParticle*> ps = particles();
  ASSERT_EQ(static_cast<int>(ps.size()), c.strips);
  const float y0 = 50.0f - static_cast<float>(c.height) / 2.0f + c.strip_height / 2.0f;
  for (int i = 0; i < c.strips; ++i) {
    SCOPED_TRACE(c.what + " strip " + std::to_string(i));
    const KelParticle* p = ps[static_cast<size_t>(i)];
    EXPECT_EQ(p->kind, 2);
    EXPECT_EQ(p->life, 30);
    EXPECT_EQ(p->texture, guest_addr(&texture_));
    EXPECT_EQ(p->size[0], 60.0f);
    EXPECT_EQ(p->size[1], c.strip_height);
    EXPECT_EQ(p->uv[0], 0.0f);
    EXPECT_EQ(p->uv[1], static_cast<float>(i) * c.strip_height);
    EXPECT_EQ(p->uv[2], 60.0f);
    EXPECT_EQ(p->uv[3], c.strip_height);
    EXPECT_EQ(p->position[0].value, 100.0f);
    EXPECT_EQ(p->position[1].value, y0 + static_cast<float>(i) * c.strip_height);
    EXPECT_FLOAT_EQ(p->position[0].velocity, -2.0f * static_cast<float>(c.strips - i) / static_cast<float>(c.strips));
    EXPECT_EQ(p->position[1].velocity, 0.0f);
  }
  EXPECT_FALSE(object_.anime.visible);
  EXPECT_EQ(battle().wait_count, 20);
  EXPECT_EQ(action_step(top(kEnemy)), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalDeathTest,
                         ::testing::Values(StripCase{"height20", 20, 3, 6.0f}, StripCase{"height64", 64, 8, 8.0f}),
                         [](const auto& i) { return i.param.what; });

// The sound by status word 3 bit 18 (cleared), then step 100 ends with the
// death bit and the object hidden.
TEST_F(EnemyDeathsTest, TheNormalDeathSoundAndEnd) {
  texture_.image_height = 24;
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second sound" : "first sound");
    act(kEnemy).status[2] = second ? 1u << 18 : 0u;
    action_step(top(kEnemy)) = 0;
    run(BattleClass_EneActionDead);
    EXPECT_EQ(sound().id[2], second ? 11 : 13);
    EXPECT_EQ(act(kEnemy).status[2], 0u);
  }
  run(BattleClass_EneActionDead);
  EXPECT_FALSE(in_table(kEnemy));
  EXPECT_EQ(act(kEnemy).status[0] & 0x80u, 0x80u);
  EXPECT_FALSE(object_.anime.visible);
}

// The middle strip drifts right, the outer ones left, all fading by 1/60.
TEST_F(EnemyDeathsTest, TheCutDeathSplitsIntoThreeFadingStrips) {
  texture_.image_height = 30;
  run(BattleClass_EneActionSeverDead);
  const std::vector<KelParticle*> ps = particles();
  ASSERT_EQ(ps.size(), 3u);
  const std::array<float, 3> vx{-1.0f, 1.0f, -1.0f};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ps[i]->kind, 3);
    EXPECT_EQ(ps[i]->life, 60);
    EXPECT_EQ(ps[i]->size[1], 10.0f);
    EXPECT_EQ(ps[i]->uv[1], 10.0f * static_cast<float>(i));
    EXPECT_EQ(ps[i]->position[1].value, 40.0f + 10.0f * static_cast<float>(i));
    EXPECT_EQ(ps[i]->position[0].velocity, vx[i]);
    EXPECT_EQ(ps[i]->color[3].velocity, -1.0f / 60.0f);
  }
  EXPECT_EQ(sound().id[2], 104);
  EXPECT_EQ(battle().wait_count, 60);
  EXPECT_EQ(action_step(top(kEnemy)), 1);
  run(BattleClass_EneActionSeverDead);
  EXPECT_FALSE(in_table(kEnemy));
  EXPECT_EQ(act(kEnemy).status[0] & 0x80u, 0x80u);
}

// An enemy with a model makes no particles and plays animation 9; an image
// of height 0 gives no strips; the normal death with a model skips to 100.
TEST_F(EnemyDeathsTest, ModelsAndEmptyImagesMakeNoParticles) {
  for (GuestFn fn : {BattleClass_EneActionDead, BattleClass_EneActionSeverDead}) {
    act(kEnemy).flags[kBtlCharaModel] = 1;
    texture_.image_height = 40;
    object_.anime.visible = true;
    start(kEnemy, kKeep);
    run(fn);
    run(fn);
    if (in_table(kEnemy)) run(fn);
    EXPECT_TRUE(particles().empty());
    EXPECT_EQ(object_.anime.anime_id, 9);
    EXPECT_FALSE(in_table(kEnemy));
  }
  act(kEnemy).flags[kBtlCharaModel] = 0;
  texture_.image_height = 0;
  start(kEnemy, kKeep);
  run(BattleClass_EneActionDead);
  EXPECT_TRUE(particles().empty());
  EXPECT_EQ(action_step(top(kEnemy)), 100);
}

// With the pool used up the strips are skipped and the rest runs.
TEST_F(EnemyDeathsTest, AnEmptyParticlePoolSkipsTheStrips) {
  while (call(BattleClass_AllocParticle, {self()}) != 0) {
  }
  const size_t taken = particles().size();
  texture_.image_height = 64;
  run(BattleClass_EneActionDead);
  EXPECT_EQ(particles().size(), taken);
  EXPECT_FALSE(object_.anime.visible);
  EXPECT_EQ(sound().id[2], 13);
  EXPECT_EQ(battle().wait_count, 20);
  EXPECT_EQ(action_step(top(kEnemy)), 100);
}

}  // namespace
