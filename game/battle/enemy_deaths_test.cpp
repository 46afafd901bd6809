// The enemy deaths at the particle manager: the normal and the cut death's
// strips (size, texture rectangle, position, velocity and fade), the boss
// death's opening effect, flash, shake and dissolving rows (their fragments
// against the AArch64 reference); the palette calls at the palette control,
// the sounds, the timed waits, the end with the death bit, and an enemy
// drawn with a model.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/action_entry.h"
#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/battle/enemy_deaths.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.h"
#include "support/aarch64_reference.h"
#include "support/rand_script.h"

#ifndef TRX_ENEMY_DEATHS_REF
#define TRX_ENEMY_DEATHS_REF nullptr
#endif

namespace {

constexpr int32_t kKeep = 4;
constexpr uint64_t kStripLife = 0x6f660, kCutLife = 0x6f4c8;
constexpr int kEnemy = 7;
// The palette slots of the enemy's two images and the one the expected
// palette calls are made on.
constexpr int32_t kSlots[2] = {40, 41};
constexpr int32_t kRefSlot = 60;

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
    images_[1] = guest_addr(&second_);
    texture_.image_width = 60;
    texture_.index = kSlots[0];
    second_.index = kSlots[1];
    for (int32_t n : {kSlots[0], kSlots[1], kRefSlot}) texture(n).texture_name = 0x2000u + static_cast<uint32_t>(n);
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
  uint64_t pal() { return guest_addr(&game().palette_ctrl); }
  PaletteWork& slot(int32_t n) { return game().palette_ctrl.slot[n]; }
  // A palette call on the reference slot: its arguments after the slot,
  // `stack` the words past the eighth register.
  void on_reference(GuestFn fn, const std::vector<uint64_t>& args, const std::vector<uint64_t>& stack = {}) {
    std::vector<uint64_t> x = {pal(), static_cast<uint64_t>(kRefSlot)};
    for (uint64_t a : args) x.push_back(a);
    ctx()->sp -= 16;
    for (size_t k = 0; k < stack.size(); ++k) guest_write<uint64_t>(ctx()->sp + 8 * k, stack[k]);
    call_with(fn, x);
    ctx()->sp += 16;
  }
  // Both images' slots as the reference slot (and its texture's colours).
  void expect_slots_as_reference() {
    for (int32_t n : kSlots) {
      SCOPED_TRACE("slot " + std::to_string(n));
      EXPECT_EQ(std::memcmp(&slot(n), &slot(kRefSlot), sizeof(PaletteWork)), 0);
      EXPECT_EQ(std::memcmp(&texture(n).color, &texture(kRefSlot).color, sizeof(color4f)), 0);
      EXPECT_EQ(std::memcmp(&texture(n).add_color, &texture(kRefSlot).add_color, sizeof(color4f)), 0);
    }
  }

  KelObjCtrl object_{};
  KelTexture texture_{}, second_{};
  std::array<uint64_t, 2> images_{};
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

// Every image's slot gets the death colours and the 20-frame event; the
// cut death darkens every slot over 60 frames.
TEST_F(EnemyDeathsTest, TheDeathsColourEveryImage) {
  object_.anime.image_count = 2;
  texture_.image_height = 24;
  run(BattleClass_EneActionDead);
  on_reference(PaletteCtrlClass_SetPaletteColor, {0, 0xff40ffffu, 255, 0x402040ffu, 255});
  on_reference(PaletteCtrlClass_SetPaletteEventAll, {1, 0xff00ff00u, 255, 0xff00ffffu, 255, 20}, {0, 0});
  EXPECT_EQ(slot(kSlots[0]).event_kind, 1);
  EXPECT_EQ(slot(kSlots[0]).length, 20);
  expect_slots_as_reference();

  start(kEnemy, kKeep);
  run(BattleClass_EneActionSeverDead);
  on_reference(PaletteCtrlClass_SetPaletteEvent, {1, 0, 160, 60, 0, 0});
  EXPECT_EQ(slot(kSlots[1]).length, 60);
  expect_slots_as_reference();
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

// ---- the boss death ----

constexpr uint64_t kBossSteps = 0x318534, kBossShake = 0x6fbc0;
constexpr std::array<uint8_t, 5> kBossEntries{0, 17, 76, 216, 239};
constexpr std::array<int32_t, 4> kShakeWords{3, -4, 5, 6};
constexpr uint32_t kBossEffectLength = 148;  // variant 48 of effect 6

class BossDeathTest : public EnemyDeathsTest {
 protected:
  void SetUp() override {
    EnemyDeathsTest::SetUp();
    image().write(kBossSteps, kBossEntries);
    image().write(kBossShake, kShakeWords);
    // Effect 6's variants told apart by their lengths, 100 + variant.
    std::vector<std::vector<efc_test::Effect>> groups(7);
    for (uint32_t v = 0; v <= 48; ++v) groups[6].push_back(battle_test::effect({}, 100 + v));
    use_effects(battle_test::effect_pack(groups));
    object_.anchor_width = 400.0f;  // fragments 5 wide
    object_.anchor_height = 90.0f;
    object_.anime.image_rect = {0.0f, 0.0f, 12.0f, 10.0f};
  }
  int32_t& work() { return action_work(top(kEnemy), 0); }
  int32_t boss_step() { return action_step(top(kEnemy)); }
  // One call of the dissolve: `fragments` fragments' two draws (20k and
  // 30k + 1 for fragment k), then the shake's draw answered by `shake`.
  void dissolve(RandScript& rand, int fragments, int32_t shake) {
    for (int k = 0; k < fragments; ++k) rand.draw(200, 20 * k).draw(300, 30 * k + 1);
    rand.draw(8, shake);
    run(BattleClass_EneActionBossDead);
  }
};

// Step 0 starts variant 48 of effect 6 on the enemy's own object, mirrored
// with the battler's effects, and keeps it in the battle.
TEST_F(BossDeathTest, OpensWithItsEffect) {
  for (uint8_t mirror : {0, 1}) {
    SCOPED_TRACE(mirror ? "mirrored" : "not mirrored");
    act(kEnemy).effect_flag = mirror;
    start(kEnemy, kKeep);
    run(BattleClass_EneActionBossDead);
    const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(battle().boss_dead_work);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->efc_data.effect_length, kBossEffectLength);
    EXPECT_EQ(e->flip, mirror);
    EXPECT_EQ(e->base_obj, guest_addr(&object_));
    EXPECT_EQ(e->target_obj, guest_addr(&object_));
    EXPECT_EQ(boss_step(), 1);
  }
}

struct FlashCase {
  std::string what;
  bool effect;
  float play_time;
  bool flashes;
};

class BossFlashTest : public BossDeathTest, public ::testing::WithParamInterface<FlashCase> {};

// Step 1 holds while the opening effect has played under 120 frames (a NaN
// time too); then the red flash over the rows to dissolve on every image,
// sound 14 and the background shake from the library's words.
TEST_P(BossFlashTest, WaitsForTheEffectThenFlashes) {
  const FlashCase& c = GetParam();
  object_.anime.image_count = 2;
  object_.anime.image_rect.h = 10.75f;
  KelEfcCtrl effect{};
  effect.time = c.play_time;
  battle().boss_dead_work = c.effect ? guest_addr(&effect) : 0;
  for (int32_t& v : battle().bg_shake) v = 9;
  sound().id[2] = 77;
  action_step(top(kEnemy)) = 1;
  run(BattleClass_EneActionBossDead);
  if (!c.flashes) {
    EXPECT_EQ(boss_step(), 1);
    EXPECT_EQ(work(), 0);
    EXPECT_EQ(slot(kSlots[0]).event_kind, 0);
    EXPECT_EQ(sound().id[2], 77);
    EXPECT_EQ(battle().bg_shake[0], 9);
    return;
  }
  EXPECT_EQ(boss_step(), 2);
  EXPECT_EQ(work(), 10);
  const uint32_t red = static_cast<uint32_t>(call(GameClass_GetColor, {game_address(), 255, 0, 0, 128}));
  on_reference(PaletteCtrlClass_SetPaletteEvent, {1, red, 192, 10, 0, 0});
  EXPECT_EQ(slot(kSlots[0]).length, 10);
  expect_slots_as_reference();
  EXPECT_EQ(sound().id[2], 14);
  const std::array<int32_t, 7> shake{3, -4, 5, 6, 0, 0, 2};
  for (size_t k = 0; k < shake.size(); ++k) EXPECT_EQ(battle().bg_shake[k], shake[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, BossFlashTest,
                         ::testing::Values(FlashCase{"started", true, 0.0f, false},
                                           FlashCase{"at119", true, 119.5f, false},
                                           FlashCase{"nan", true, std::numeric_limits<float>::quiet_NaN(), false},
                                           FlashCase{"at120", true, 120.0f, true},
                                           FlashCase{"no_effect", false, 0.0f, true}),
                         [](const auto& i) { return i.param.what; });

// A rect height of 10 dissolves rows at counts 8, 4 and 0 (three fragments
// of 5 each over a width of 12) while the shake draws every frame; then 9
// frames and 60 frames, the shake stopped with sound 0, and the end.
TEST_F(BossDeathTest, DissolvesRowsThenWaitsAndEnds) {
  RandScript rand;
  battle().boss_dead_work = 0;
  action_step(top(kEnemy)) = 1;
  run(BattleClass_EneActionBossDead);
  ASSERT_EQ(work(), 10);
  struct Row {
    float v, y;
  };
  std::vector<Row> rows;  // each row's texture v and screen y
  const std::array<int32_t, 11> shakes{3, 5, 1, 0, 2, 7, 4, 6, 1, 2, 3};
  for (int32_t c = 10; c >= 0; --c) {
    SCOPED_TRACE("count " + std::to_string(c));
    const size_t before = particles().size();
    const bool row = c % 4 == 0;
    dissolve(rand, row ? 3 : 0, shakes[static_cast<size_t>(10 - c)]);
    const std::vector<KelParticle*> ps = particles();
    ASSERT_EQ(ps.size(), before + (row ? 3 : 0));
    const float shake = static_cast<float>(shakes[static_cast<size_t>(10 - c)]);
    EXPECT_EQ(object_.anime.offset.x, c % 2 != 0 ? -shake : shake);
    if (!row) continue;
    rows.push_back({ps[before]->uv[1], ps[before]->position[1].value});
    for (size_t k = 0; k < 3; ++k) {
      const KelParticle* p = ps[before + k];
      EXPECT_EQ(p->kind, 2);
      EXPECT_EQ(p->texture, guest_addr(&texture_));
      EXPECT_EQ(p->uv[0], 5.0f * static_cast<float>(k));
      EXPECT_EQ(p->position[0].velocity, static_cast<float>(-100 - 20 * static_cast<int>(k)) / 100.0f);
      EXPECT_EQ(p->position[1].velocity, static_cast<float>(-101 - 30 * static_cast<int>(k)) / 100.0f);
      EXPECT_EQ(p->position[0].decelerate, 0.01f);
      EXPECT_EQ(p->scale[0].velocity, -0.02f);
      EXPECT_EQ(p->color[3].value, 1.0f);
      EXPECT_EQ(p->color[3].velocity, -0.04f);
    }
  }
  // Rows from the top of the image down, each 4 below the last, the object
  // sinking by 2 a row: y = 50 - 10 / 2, then 52 - 6 / 2, then 54 - 2 / 2.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].v, 0.0f);
  EXPECT_EQ(rows[1].v, 4.0f);
  EXPECT_EQ(rows[2].v, 8.0f);
  EXPECT_EQ(rows[0].y, 45.0f);
  EXPECT_EQ(rows[1].y, 49.0f);
  EXPECT_EQ(rows[2].y, 53.0f);
  EXPECT_EQ(object_.position.y, 56.0f);
  EXPECT_EQ(object_.anime.image_rect.h, 0.0f);
  EXPECT_EQ(boss_step(), 3);
  EXPECT_EQ(work(), 9);
  rand.expect_done();

  battle().bg_shake[0] = 1;
  for (int f = 1; f <= 9; ++f) {
    EXPECT_EQ(battle().bg_shake[0], 1) << f;
    run(BattleClass_EneActionBossDead);
  }
  EXPECT_EQ(boss_step(), 4);
  EXPECT_EQ(work(), 60);
  for (int32_t v : battle().bg_shake) EXPECT_EQ(v, 0);
  EXPECT_EQ(sound().id[2], 0);
  EXPECT_EQ(sound().request[2], 1);
  for (int f = 1; f < 60; ++f) run(BattleClass_EneActionBossDead);
  ASSERT_TRUE(in_table(kEnemy));
  EXPECT_EQ(boss_step(), 4);
  run(BattleClass_EneActionBossDead);
  EXPECT_FALSE(in_table(kEnemy));
  EXPECT_EQ(act(kEnemy).status[0] & 0x80u, 0x80u);
  EXPECT_FALSE(object_.anime.visible);
  // Put back: no offset, y up by half the rect's width, (u, v) the image's size.
  EXPECT_EQ(object_.anime.offset.x, 0.0f);
  EXPECT_EQ(object_.position.y, 50.0f);
  EXPECT_EQ(object_.anime.image_rect.x, 400.0f);
  EXPECT_EQ(object_.anime.image_rect.y, 90.0f);
}

// With the pool used up a row makes no fragment and draws only for the
// shake; the rectangle still loses the row.
TEST_F(BossDeathTest, AnEmptyPoolSkipsTheFragments) {
  while (call(BattleClass_AllocParticle, {self()}) != 0) {
  }
  const size_t taken = particles().size();
  RandScript rand;
  action_step(top(kEnemy)) = 2;
  work() = 0;
  dissolve(rand, 0, 5);
  EXPECT_EQ(particles().size(), taken);
  EXPECT_EQ(object_.position.y, 52.0f);
  EXPECT_EQ(object_.anime.image_rect.y, 4.0f);
  EXPECT_EQ(object_.anime.image_rect.h, 6.0f);
  EXPECT_EQ(boss_step(), 3);
}

// An enemy drawn with a model makes no fragments and keeps its place: only
// the shake moves it, and it ends on animation 9.
TEST_F(BossDeathTest, AModelMakesNoFragments) {
  act(kEnemy).flags[kBtlCharaModel] = 1;
  battle().boss_dead_work = 0;
  RandScript rand;
  action_step(top(kEnemy)) = 1;
  run(BattleClass_EneActionBossDead);
  for (int32_t c = 10; c >= 0; --c) dissolve(rand, 0, 1);
  EXPECT_TRUE(particles().empty());
  EXPECT_EQ(object_.position.y, 50.0f);
  EXPECT_EQ(object_.anime.image_rect.h, 10.0f);
  while (in_table(kEnemy)) run(BattleClass_EneActionBossDead);
  EXPECT_EQ(object_.anime.anime_id, 9);
  EXPECT_TRUE(object_.anime.visible);
  EXPECT_EQ(object_.anime.image_rect.x, 0.0f);
}

// The step picks its handler through the library's table: with step 1
// mapped to the dissolve, step 1 dissolves; a step past the table does
// nothing; an entry that names no handler stops the program.
TEST_F(BossDeathTest, TheStepTableChoosesTheHandler) {
  image().write<uint8_t>(kBossSteps + 1, 76);
  action_step(top(kEnemy)) = 1;
  work() = 4;
  {
    RandScript rand;
    dissolve(rand, 3, 2);
  }
  EXPECT_EQ(particles().size(), 3u);
  EXPECT_EQ(boss_step(), 1);  // the dissolve goes on while its count lasts
  EXPECT_EQ(work(), 3);
  for (int32_t s : {5, -1}) {
    action_step(top(kEnemy)) = s;
    run(BattleClass_EneActionBossDead);
    EXPECT_EQ(boss_step(), s);
    EXPECT_EQ(work(), 3);
    EXPECT_TRUE(in_table(kEnemy));
  }
  image().write<uint8_t>(kBossSteps + 3, 18);
  action_step(top(kEnemy)) = 3;
  EXPECT_EXIT(run(BattleClass_EneActionBossDead), ::testing::ExitedWithCode(1), "FATAL");
}

// The fragments and the row's rectangle bit for bit against the AArch64
// reference: fractional, saturating and NaN places, widths and offsets.
TEST_F(BossDeathTest, TheFragmentsAgainstTheReference) {
  Aarch64Reference ref(TRX_ENEMY_DEATHS_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Place {
    float image_w, x, y, v, w, h, offset_x;
    int fragments;  // as many as the width holds at the fragment width
  };
  const std::vector<Place> places = {
      {400.0f, 100.0f, 50.0f, 0.0f, 12.0f, 10.0f, -5.0f, 3},  // 5 wide
      {333.3f, 100.75f, 50.5f, 3.5f, 9.5f, 9.5f, 0.25f, 3},   // 4 wide
      {nan, nan, nan, 7.0f, 10.0f, nan, nan, 3},              // 4 wide
      {1e12f, 3e9f, -3e9f, 0.0f, 0.5f, 3.0f, 7.0f, 1},        // the int maximum wide
      {80.0f, -3e9f, 3e9f, 2.0f, 30.0f, 1.0f, 3e9f, 8},       // 4 wide
      {-400.0f, -10.25f, -20.75f, 1.0f, 17.0f, 4.5f, -0.5f, 5},
  };
  auto word = [](float f) { return std::bit_cast<uint32_t>(f); };
  auto words = [](const KelParticle& p) {
    std::vector<uint32_t> out;
    for (float f : {p.size[0], p.size[1], p.uv[0], p.uv[1], p.uv[2], p.uv[3], p.position[0].value, p.position[1].value,
                    p.position[2].value, p.position[0].velocity, p.position[1].velocity})
      out.push_back(std::bit_cast<uint32_t>(f));
    return out;
  };
  for (const Place& pl : places) {
    const std::vector<uint32_t> in = {word(pl.image_w), word(pl.x), word(pl.y),       word(pl.v),
                                      word(pl.w),       word(pl.h), word(pl.offset_x)};
    object_.anchor_width = pl.image_w;
    object_.position = {pl.x, pl.y, 0.0f};
    object_.anime.image_rect = {0.0f, pl.v, pl.w, pl.h};
    object_.anime.offset.x = pl.offset_x;
    start(kEnemy, kKeep);
    action_step(top(kEnemy)) = 2;
    work() = 0;
    const size_t before = particles().size();
    std::vector<std::pair<int32_t, int32_t>> draws;
    {
      RandScript rand;
      for (int k = 0; k < pl.fragments; ++k) {
        draws.emplace_back(k == 1 ? 199 : (37 * k + 7) % 200, k == 1 ? 299 : (41 * k + 8) % 300);
        rand.draw(200, draws.back().first).draw(300, draws.back().second);
      }
      rand.draw(8, 0);
      run(BattleClass_EneActionBossDead);
    }
    const std::vector<KelParticle*> ps = particles();
    ASSERT_EQ(ps.size(), before + static_cast<size_t>(pl.fragments));
    for (int k = 0; k < pl.fragments; ++k) {
      std::vector<uint32_t> line = in;
      line.push_back(static_cast<uint32_t>(draws[static_cast<size_t>(k)].first));
      line.push_back(static_cast<uint32_t>(draws[static_cast<size_t>(k)].second));
      line.push_back(static_cast<uint32_t>(k));
      const std::vector<uint32_t> got = words(*ps[before + static_cast<size_t>(k)]);
      ref.add_floats(Aarch64Reference::line("fragment", line), [got] { return got; });
    }
    const std::vector<uint32_t> after = {word(object_.position.y), word(object_.anime.image_rect.y),
                                         word(object_.anime.image_rect.h)};
    ref.add_floats(Aarch64Reference::line("row", in), [after] { return after; });
  }
  ref.check();
}

}  // namespace
