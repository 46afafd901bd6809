// An action's pictures at the effect pool: every control started is read
// back as its effect and variant (the effect's length tells them apart), its
// layer, its preset (the start frame), its mirror bit and its time; then the
// move to the action position, a magic's targets with the absorption
// capture, and the palette flashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "game/battle/battlers_fixture.h"
#include "game/battle/magic_effects.guest.h"
#include "game/battle/magic_rules_fixture.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace battlers;

// The pack has effects 0-4, each with variants 0-31 and presets 0-39. The variant count must stay
// at 100 or below, because started() reads the variant from two decimal digits.
constexpr int kEffects = 5, kVariants = 32, kPresets = 40;
// Offsets into the guest image, not host addresses. The word at kColourPointer holds the guest
// address of the colour table, so a test can move the table by rewriting that one word.
constexpr uint64_t kColourPointer = 0x45ca78, kColours = 0x460000, kAbsorberMask = 0x6f620;
constexpr uint64_t kTargetKinds = 0x3184d0;
// Battler ids 0-4 are the party and 5 upwards the enemies, so kEnemy is the first id on the other
// side.
constexpr int kCaster = 0, kEnemy = 5;
constexpr int kSpell = 3, kRedirect = 21;

// What one started control shows.
struct Started {
  int effect, variant, layer, preset;
  bool mirrored;
  float time;
  uint64_t base, target;
  // Time, base and target are left out of the comparison, so the zeros that end each expected
  // entry stand for nothing. A test that cares about them checks them separately.
  bool operator==(const Started& o) const {
    return effect == o.effect && variant == o.variant && layer == o.layer && preset == o.preset &&
           mirrored == o.mirrored;
  }
};
std::ostream& operator<<(std::ostream& os, const Started& s) {
  return os << "{" << s.effect << ", " << s.variant << ", layer " << s.layer << ", preset " << s.preset
            << (s.mirrored ? ", mirrored" : "") << "}";
}

// The battle code reads magics_ and objects_ through their guest addresses, so both are changed in
// place and never moved while a test runs.
class MagicEffectsTest : public BattlersTest {
 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    use_effects(battle_test::numbered_effect_pack(kEffects, kVariants, kPresets));
    // The table lives in this fixture, and magic_count tells the guest code how many records it
    // may index. Ids 3 and 21 both lie inside the 32 records.
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
    fresh_row();
    image().write<uint64_t>(kColourPointer, image().addr(kColours));
    image().write(kColours, std::array<uint32_t, 3>{0x11223344u, 0x55667788u, 0x99aabbccu});
    // Only ActionPosition replaces this hook, but the old one is saved for every test so that
    // TearDown() can put it back without knowing which test ran.
    ctrlui_before_ = guest_hook_slots[static_cast<int>(GuestHook::kCtrlUi)].load();
  }
  void TearDown() override {
    guest_hook_install(GuestHook::kCtrlUi, ctrlui_before_);
    BattlersTest::TearDown();
  }

  // The builder edits the record in the table itself, which is what spell_addr() hands to the
  // guest code. An id of 32 or more throws from at(). Call it after fresh_row(), which blanks all
  // the records.
  MagicBuilder spell(int id = kSpell) { return MagicBuilder(magics_.at(static_cast<size_t>(id))); }
  uint64_t spell_addr(int id = kSpell) { return guest_addr(&magics_.at(static_cast<size_t>(id))); }
  int32_t& sword(int i, size_t offset) { return at(i, offset); }
  // The working target list.
  void targets(std::initializer_list<int> ids) {
    int n = 0;
    for (int i : ids) battle().work_targets[n++] = act_addr(i);
    battle().work_count = n;
  }
  // Entries come in the manager's list order, which the tests take as the order of starting.
  // Nothing is consumed, so calling it twice gives the same controls until fresh_row() moves the
  // mark.
  std::vector<Started> started() {
    std::vector<Started> out;
    for (uint64_t c : fresh_controls()) {
      const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
      // The length is 1000 + 100 x effect + variant. A length of 1402 leaves 402, which splits
      // into effect 4 and variant 2.
      const int length = static_cast<int>(e->efc_data.effect_length) - 1000;
      out.push_back({length / 100, length % 100, e->priority, e->env_index, (e->flip & 1) != 0, e->time, e->base_obj,
                     e->target_obj});
    }
    return out;
  }
  // Every battler in use again with a fresh object (0-4 the party), no
  // magic, no target, the layout plain; the controls started from here on
  // are the ones started() reads.
  void fresh_row() {
    // Item records, target_flags and the image are not reset here. A test with several cases keeps
    // those from the case before, but must set up its magic, statuses and object images again.
    magics_.fill(MGC_DATA{});
    for (int i = 0; i < kBattlers; ++i) {
      reset(i);
      objects_[i] = KelObjCtrl{};
      act(i).object = guest_addr(&objects_[i]);
      act(i).side = i < 5 ? 0 : 1;
      act(i).in_use = 1;
    }
    battle().work_count = 0;
    for (uint64_t& e : battle().work_targets) e = 0;
    battle().target_count = 0;
    battle().battle_flags = 0;
    battle().attack_effect_flag = 0;
    // Controls already running are not stopped. Their number is remembered instead, and
    // fresh_controls() skips that many from the front of the list.
    mark_ = active(GetEfcManager).size();
  }
  // The controls started since the last fresh_row().
  std::vector<uint64_t> fresh_controls() {
    const std::vector<uint64_t> all = active(GetEfcManager);
    // This relies on new controls being listed after the old ones. The min() keeps the start of
    // the range inside the list if it has become shorter than the mark, in which case the result
    // is empty.
    return std::vector<uint64_t>(all.begin() + static_cast<ptrdiff_t>(std::min(mark_, all.size())), all.end());
  }

  // The targets are not an argument: the call takes them from the working list, so targets() has
  // to run first. The caster is battler 0 in every use.
  void play_target_magic(bool palette = false) {
    call(BattleClass_PlayTargetMagicEffect, {self(), spell_addr(), act_addr(kCaster), palette ? 1u : 0u});
  }

  std::array<KelObjCtrl, kBattlers> objects_{};
  std::array<MGC_DATA, 32> magics_{};
  GuestHookFn ctrlui_before_ = nullptr;
  size_t mark_ = 0;
};

constexpr int kMagicEffect = 4;

// Two targets both redirected: no group effect, the redirect effect (the
// single-target effect of magic 21) on each.
TEST_F(MagicEffectsTest, RedirectedTargetsShowTheRedirectEffect) {
  // Effect ids in a magic record count from 1, and 0 means no effect, so 3, 4 and 5 would show as
  // variants 2, 3 and 4. All three slots are filled so that variant 8 can only come from magic 21.
  spell().effect_id(0, 3).effect_id(1, 4).effect_id(2, 5);
  // The start frame also counts from 1: argument 2 is expected as preset 1, as id 9 is expected as
  // variant 8.
  spell(kRedirect).effect_id(0, 9).effect_arg(0, 2);
  targets({kEnemy, 6});
  st(kEnemy, 3) = st(6, 3) = 0x4;
  play_target_magic();
  const std::vector<Started> want = {{kMagicEffect, 8, 7, 1, false, 0, 0, 0}, {kMagicEffect, 8, 7, 1, false, 0, 0, 0}};
  EXPECT_EQ(started(), want);
}

// Slot 0 is the single effect, slot 1 the party's and slot 2 the enemies'. One target takes slot
// 0, or its side's slot if slot 0 is empty. Several targets share one effect from their side's
// slot, or get slot 0 each if that is empty: three enemies with ids 3, 4, 0 give variant 2 three
// times.
TEST_F(MagicEffectsTest, SingleOrGroupEffect) {
  struct Row {
    const char* name;
    std::vector<int> ids;
    int16_t single, party, enemies;
    std::vector<int> variants;
  } rows[] = {
      {"one enemy: the single effect kept", {kEnemy}, 3, 4, 5, {2}},
      {"three enemies: one enemy-side effect", {kEnemy, 6, 7}, 3, 4, 5, {4}},
      {"one enemy without a single effect", {kEnemy}, 0, 4, 5, {4}},
      {"two party battlers: the party-side effect", {1, 2}, 3, 4, 5, {3}},
      {"three enemies without a side effect", {kEnemy, 6, 7}, 3, 4, 0, {2, 2, 2}},
      {"no effect at all", {kEnemy, 6}, 0, 0, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh_row();
    spell().effect_id(0, r.single).effect_id(1, r.party).effect_id(2, r.enemies);
    // The list is filled by hand because targets() takes an initializer list and the ids here are
    // in a vector.
    battle().work_count = 0;
    for (int i : r.ids) battle().work_targets[battle().work_count++] = act_addr(i);
    play_target_magic();
    std::vector<int> got;
    for (const Started& s : started()) {
      EXPECT_EQ(s.effect, kMagicEffect);
      got.push_back(s.variant);
    }
    EXPECT_EQ(got, r.variants);
  }
}

// Starts staggered by 3 frames; redirected targets between them take no
// delay. The flash of each hit target starts with its delay.
TEST_F(MagicEffectsTest, StaggeredStartsAndPaletteFlashes) {
  // Flag 0x8 turns the staggering on. A delay is a negative start time, so the four targets that
  // are not redirected start at 0, -3, -6 and -9.
  spell().effect_id(0, 3).effect_flags(0x8).palette(2);
  spell(kRedirect).effect_id(0, 9);
  targets({kEnemy, 6, 7, 8, 9, 10});
  st(6, 3) = 0x4;  // redirected
  st(9, 3) = 0x4;
  for (int i : {kEnemy, 7, 8, 10}) st(i, 3) = 0x10;  // hit marks
  KelTexture& t0 = texture(20);
  // The object keeps only the address of this local array, so the array has to outlive the call
  // that colours the image.
  KelTexture* images[1] = {&t0};
  objects_[7].anime.image_list = guest_addr(images);
  objects_[7].anime.image_count = 1;
  play_target_magic(true);
  std::vector<float> times;
  std::vector<int> variants;
  for (const Started& s : started()) {
    times.push_back(s.time);
    variants.push_back(s.variant);
  }
  EXPECT_EQ(variants, (std::vector<int>{2, 8, 2, 2, 8, 2}));
  EXPECT_EQ(times[0], 0.0f);
  EXPECT_EQ(times[2], -3.0f);
  EXPECT_EQ(times[3], -6.0f);
  EXPECT_EQ(times[5], -9.0f);
  // Battler 7 (the second staggered, hit) flashes; 8 has no image.
  EXPECT_EQ(act(7).flags[kBtlPaletteHold], 1);
  EXPECT_EQ(act(8).flags[kBtlPaletteHold], 0);  // no image: nothing to colour
}

// Flag 0x4 is the mirror rule. Without it a party target mirrors the effect and the layout bit is
// ignored; with it the party target no longer does, and layout bit 0x4 mirrors instead. A mirrored
// caster turns a plain enemy effect round. Flag 0x2 moves the effect from layer 7 to layer 0.
TEST_F(MagicEffectsTest, MirrorAndLayerRules) {
  struct Row {
    const char* name;
    int target;
    uint16_t effect_flags;
    uint8_t caster_mirror;
    uint32_t layout;
    int layer;
    bool mirrored;
  } rows[] = {
      {"enemy target", kEnemy, 0, 0, 0, 7, false},
      {"party target", 1, 0, 0, 0, 7, true},
      {"party target under the mirror rule", 1, 0x4, 0, 0, 7, false},
      {"mirrored caster", kEnemy, 0, 1, 0, 7, true},
      {"mirrored layout with the rule", kEnemy, 0x4, 0, 0x4, 7, true},
      {"mirrored layout without it", kEnemy, 0, 0, 0x4, 7, false},
      {"layer 0", kEnemy, 0x2, 0, 0, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh_row();
    spell().effect_id(0, 3).effect_arg(0, 5).effect_flags(r.effect_flags);
    act(kCaster).effect_flag = r.caster_mirror;
    battle().battle_flags = r.layout;
    const uint64_t e =
        call(BattleClass_PlayMagicEffectOne, {self(), act_addr(kCaster), act_addr(r.target), spell_addr(), 0});
    // The checks below read through this address, so a null result has to end the test here.
    ASSERT_NE(e, 0u);
    const std::vector<Started> want = {{kMagicEffect, 2, r.layer, 4, r.mirrored, 0, 0, 0}};
    EXPECT_EQ(started(), want);
    EXPECT_EQ(guest_ptr<KelEfcCtrl>(e)->base_obj, act(kCaster).object);
    EXPECT_EQ(guest_ptr<KelEfcCtrl>(e)->target_obj, act(r.target).object);
  }
  fresh_row();
  // This call must return null and also start nothing, since the check after the casting effect
  // expects that one control alone.
  EXPECT_EQ(call(BattleClass_PlayMagicEffectOne, {self(), act_addr(kCaster), act_addr(kEnemy), spell_addr(), 3}), 0u);
  // The casting effect: effect 3 of the variant, layer 7, no preset.
  act(kCaster).effect_flag = 1;
  call(BattleClass_PlayMagicStartEffect, {self(), act_addr(kCaster), 6});
  const std::vector<Started> want = {{3, 6, 7, -1, true, 0, 0, 0}};
  EXPECT_EQ(started(), want);
}

// A party battler below the party count draws on layer 4, everyone else on layer 1; with a count
// of 4, id 4 falls on layer 1. Status bits 0x20 and 0x10 pick variants 0 and 1 before any weapon
// is looked at.
TEST_F(MagicEffectsTest, AttackMotion) {
  game().items[40].param6[4] = 3;  // motion group
  game().items[40].param8 = 6;     // start frame
  struct Row {
    const char* name;
    int actor;
    // For an armed hand the variant is the hand plus 6 plus 2, so hand 1 gives 9 and hand 0 gives
    // 8. The item's start frame 6 becomes preset 5. An empty hand gives variant 2 and no preset.
    uint32_t status0;
    int hand;
    int32_t kinds[2];
    int variant, layer, preset;
  } rows[] = {
      {"status0 bit 5: no weapon lookup", 2, 0x20, 1, {1, 1}, 0, 4, -1},
      {"status0 bit 4", 2, 0x10, 1, {1, 1}, 1, 4, -1},
      {"the hand's motion group", 2, 0, 1, {1, 1}, 1 + 6 + 2, 4, 5},
      {"a hand without a weapon", 2, 0, 0, {0, 1}, 2, 4, -1},
      {"an enemy on layer 1", kEnemy, 0, 0, {1, 0}, 0 + 6 + 2, 1, 5},
      {"a party id past the party count", 4, 0, 0, {0, 0}, 2, 1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh_row();
    party_count_ = 4;
    game().items[40].param6[4] = 3;
    game().items[40].param8 = 6;
    BTLACT& a = act(r.actor);
    a.status[0] = r.status0;
    // Both hands hold item 40 in every row, so only the hand's kind decides whether it counts as
    // armed: a kind of 0 gives the weaponless motion.
    a.hand_item[0] = a.hand_item[1] = 40;
    a.hand_attr[0] = r.kinds[0];
    a.hand_attr[1] = r.kinds[1];
    a.hand_in_use = r.hand;
    // One target on the opposite side, because the motion starts one control for each target and
    // the row expects exactly one.
    targets({a.side == 0 ? kEnemy : 1});
    call(BattleClass_PlayAttackMotion, {self(), act_addr(r.actor)});
    const std::vector<Started> got = started();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].effect, 2);
    EXPECT_EQ(got[0].variant, r.variant);
    EXPECT_EQ(got[0].layer, r.layer);
    EXPECT_EQ(got[0].preset, r.preset);
    EXPECT_EQ(guest_read<uint64_t>(act_addr(r.actor) + kBtlAttackEffect), fresh_controls()[0]);
  }
}

// An enemy facing 0 is mirrored and a party battler facing 0 is not; facing 1 swaps both. The
// battler's own mirror flag turns an unmirrored party battler round.
TEST_F(MagicEffectsTest, AttackMotionMirroring) {
  struct Row {
    int actor;
    int32_t facing;
    uint8_t mirror;
    bool mirrored;
  } rows[] = {{kEnemy, 0, 0, true}, {kEnemy, 1, 0, false}, {1, 0, 0, false}, {1, 1, 0, true}, {1, 0, 1, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "actor " << r.actor << " facing " << r.facing);
    fresh_row();
    objects_[r.actor].flip = r.facing;
    act(r.actor).effect_flag = r.mirror;
    // This status skips the weapon lookup, so no hand or item has to be set up.
    act(r.actor).status[0] = 0x20;
    targets({6, 7});
    call(BattleClass_PlayAttackMotion, {self(), act_addr(r.actor)});
    const std::vector<Started> got = started();
    ASSERT_EQ(got.size(), 2u);
    for (const Started& s : got) EXPECT_EQ(s.mirrored, r.mirrored);
    EXPECT_EQ(got[1].target, act(7).object);
    // With two targets the battler remembers the control started last.
    EXPECT_EQ(guest_read<uint64_t>(act_addr(r.actor) + kBtlAttackEffect), fresh_controls()[1]);
  }
}

// With a last argument of 0 only marked targets get an effect. Battler 5 (0x10) and battler 1
// (0x200) do, while 6 has no mark and is skipped. The party target's effect is mirrored.
TEST_F(MagicEffectsTest, WeaponHitEffect) {
  game().items[41].param7 = 4;  // hit effect variant 3
  game().items[41].param8 = 7;
  targets({kEnemy, 6, 1});
  st(kEnemy, 3) = 0x10;
  st(1, 3) = 0x200;
  sword(kCaster, kBtlWeaponItemId) = 41;
  call(BattleClass_PlayAttackEffect, {self(), act_addr(kCaster), 0});
  std::vector<Started> want = {{4, 3, 7, 6, false, 0, 0, 0}, {4, 3, 7, 6, true, 0, 0, 0}};
  EXPECT_EQ(started(), want);
  // All targets; the script's effect in place of the weapon's.
  fresh_row();
  targets({kEnemy, 6});
  battle().attack_effect_flag = 1;
  // The three numbers are effect, variant and start frame. Only the frame counts from 1, so {1,
  // 12, 3} is expected as effect 1, variant 12, preset 2. A weapon's param7 does count from 1: 4
  // gives variant 3.
  guest_write(self() + magic::kScriptEffect, std::array<int32_t, 3>{1, 12, 3});
  sword(kCaster, kBtlWeaponItemId) = 0;
  call(BattleClass_PlayAttackEffect, {self(), act_addr(kCaster), 1});
  want = {{1, 12, 7, 2, false, 0, 0, 0}, {1, 12, 7, 2, false, 0, 0, 0}};
  EXPECT_EQ(started(), want);
  // A weapon without a hit effect plays nothing.
  fresh_row();
  targets({kEnemy});
  st(kEnemy, 3) = 0x10;
  sword(kCaster, kBtlWeaponItemId) = 42;
  call(BattleClass_PlayAttackEffect, {self(), act_addr(kCaster), 0});
  EXPECT_TRUE(started().empty());
}

// Each marked target gets a flight and then a hit effect, both from effect 1. Battler 6 has no
// mark, so three targets give two pairs. Only the flight has a preset (9 becomes 8), and the
// caster's mirror flag turns all four.
TEST_F(MagicEffectsTest, ThrownItem) {
  game().items[43].param6[1] = 9;   // the weapon image: the flight's start frame
  game().items[43].param6[2] = 14;  // flight
  game().items[43].param6[3] = 15;  // hit
  act(kCaster).effect_flag = 1;
  sword(kCaster, kBtlActionItem) = 43;
  targets({kEnemy, 6, 7});
  st(kEnemy, 3) = 0x10;
  st(7, 3) = 0x20;
  call(BattleClass_PlayThrowItemEffect, {self(), act_addr(kCaster), act_addr(kEnemy)});
  const std::vector<Started> want = {{1, 14, 7, 8, true, 0, 0, 0},
                                     {1, 15, 7, -1, true, 0, 0, 0},
                                     {1, 14, 7, 8, true, 0, 0, 0},
                                     {1, 15, 7, -1, true, 0, 0, 0}};
  EXPECT_EQ(started(), want);
  // The thrown item also becomes the battler's weapon item.
  EXPECT_EQ(sword(kCaster, kBtlWeaponItemId), 43);
  // A flight effect that cannot start stops the rest.
  fresh_row();
  // Variant 99 is past the pack's 32, so the flight cannot start. Although the hit variant 15
  // still exists, no hit effect may follow, for either target.
  game().items[43].param6[2] = 99;
  sword(kCaster, kBtlActionItem) = 43;
  targets({kEnemy, 6});
  st(kEnemy, 3) = st(6, 3) = 0x10;
  call(BattleClass_PlayThrowItemEffect, {self(), act_addr(kCaster), act_addr(kEnemy)});
  EXPECT_TRUE(started().empty());
  // No item record: nothing.
  sword(kCaster, kBtlActionItem) = 700;
  call(BattleClass_PlayThrowItemEffect, {self(), act_addr(kCaster), act_addr(kEnemy)});
  EXPECT_TRUE(started().empty());
}

// A party battler moves to 376 + 12 x id, or 400 + 12 x id drawn mirrored;
// the controller look may shift r (x9) at either site.
TEST_F(MagicEffectsTest, ActionPosition) {
  struct Row {
    int actor;
    uint32_t status2;
    bool look;
    float x;
  } rows[] = {
      {2, 0, false, 400.0f},       {2, 1u << 15, false, 424.0f}, {2, 0, true, 410.0f},
      {2, 1u << 15, true, 444.0f}, {kEnemy, 0, true, 123.0f},
  };
  // Static because the hook is a plain function pointer: the lambda can capture nothing, so it
  // reports the site through this variable.
  static uint64_t seen_site;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* ctx, uint64_t site) {
    seen_site = site;
    // The two sites add different amounts so that the final position shows which one ran. For id
    // 2, 376 + 24 + 10 is 410, and mirrored 400 + 24 + 20 is 444.
    ctx->x[9] = static_cast<uint32_t>(ctx->x[9] + (site == 0x3a3c2c ? 20 : 10));
    return 0;
  });
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "actor " << r.actor << " look " << r.look);
    // Cleared for each row, so a 0 afterwards proves that the hook was not reached. That is
    // expected with the look off, and for an enemy, who stays at his base x of 123.
    seen_site = 0;
    guest_hook_switch_set(kHookSwitchCtrlUi, r.look);
    act(r.actor).status[2] = r.status2;
    act(r.actor).base_x = 123;
    act(r.actor).base_y = 77;
    call(BattleClass_MoveActionPos, {self(), act_addr(r.actor), 8});
    EXPECT_EQ(objects_[r.actor].base_position.x, r.x);
    EXPECT_EQ(objects_[r.actor].base_position.y, 77.0f);
    EXPECT_EQ(objects_[r.actor].move_target.x, r.x);
    EXPECT_EQ(objects_[r.actor].move_frames, 8);
    const uint64_t site = (r.status2 & (1u << 15)) != 0 ? 0x3a3c2c : 0x3a3c24;
    EXPECT_EQ(seen_site, r.look && r.actor < 5 ? site : 0u);
  }
}

TEST_F(MagicEffectsTest, MagicTargetsAndTheirFlags) {
  // Kind 1: all party battlers; kind 5: all enemies.
  image().write<uint16_t>(kTargetKinds + 2, 37);
  // The table has one 16-bit entry per kind, so kind 5 is at offset 10 and kind 1 at offset 2.
  image().write<uint16_t>(kTargetKinds + 10, 227);
  // Flag 0x1 means the caster's own side. With status kind 2, magic bit 0x80 adds 0x4 and bit 0x40
  // adds 0x2, so 0xc0 cast by an enemy on the party gives 0x6. A party magic on the enemies gets
  // neither, and status kind 1 leaves only the side flag.
  struct Row {
    const char* name;
    int caster;
    int32_t kind;
    uint8_t status_kind;
    int16_t bits;
    int32_t flags;
  } rows[] = {
      {"a party revival on its side", kCaster, 1, 2, 0x80, 0x5},
      {"a party removal of stone", kCaster, 1, 2, 0x40, 0x3},
      {"a party magic on the enemies", kCaster, 5, 2, 0x80, 0x0},
      {"an enemy's revival on its side", kEnemy, 5, 2, 0x80, 0x5},
      {"an enemy's magic on the party", kEnemy, 1, 2, 0xc0, 0x6},
      {"a party magic on its side", kCaster, 1, 1, 0x80, 0x1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh_row();
    image().write<uint16_t>(kTargetKinds + 2, 37);
    image().write<uint16_t>(kTargetKinds + 10, 227);
    spell().status_kind(r.status_kind).status_bits(r.bits);
    sword(r.caster, kBtlActionCommand + 4) = 1;  // phase 1
    // Phase 1 takes its target kind from offset 1080. The absorption test sets no phase and uses
    // 1076, one 32-bit entry earlier.
    sword(r.caster, 1080) = r.kind;
    call(BattleClass_SetMagicTarget, {self(), act_addr(r.caster), spell_addr()});
    EXPECT_EQ(battle().target_flags, r.flags);
    EXPECT_GT(battle().target_count, 0);
  }
}

// The phase's entry: its target kind and single target, flags 0; a phase
// outside the two entries builds nothing.
TEST_F(MagicEffectsTest, ActionTargetsOfThePhase) {
  image().write<uint16_t>(kTargetKinds + 10, 227);  // kind 5: all enemies
  sword(kCaster, kBtlActionCommand + 4) = 1;
  sword(kCaster, 1080) = 5;
  // A leftover value, there to show that building the list clears the flags.
  battle().target_flags = 9;
  call(BattleClass_SetActionTargetBuf, {self(), act_addr(kCaster)});
  EXPECT_EQ(battle().target_count, 8);
  EXPECT_EQ(battle().targets[0], act_addr(kEnemy));
  EXPECT_EQ(battle().target_flags, 0);
  // The eight targets of the call before are still listed, so the count of 0 shows that the old
  // list is dropped as well.
  sword(kCaster, kBtlActionCommand + 4) = 2;
  call(BattleClass_SetActionTargetBuf, {self(), act_addr(kCaster)});
  EXPECT_EQ(battle().target_count, 0);
}

TEST_F(MagicEffectsTest, AbsorptionDrawsTheMagicToTheStance) {
  image().write<uint16_t>(kTargetKinds + 10, 227);
  // The low half of the mask ends up in status word 2 (0x40) and the high half in status word 3
  // (0x1) of the battler that draws the magic.
  image().write<uint64_t>(kAbsorberMask, 0x0000000100000040ull);
  spell().flags(0x200);
  act(7).status[1] = 1u << 28;
  // Battler 6 has the same stance bit as 7, so 0x400 alone is what keeps it from being chosen.
  act(6).status[1] = (1u << 28) | 0x400;  // hidden: passed over
  act(7).effect_flag = 1;
  // The absorber's own action target becomes the target of the capture effect, with the absorber
  // as its base.
  guest_write<uint64_t>(act_addr(7) + kBtlActionTargets, act_addr(2));
  sword(kCaster, kBtlActionKind) = 1;
  sword(kCaster, 1076) = 5;
  call(BattleClass_SetMagicTarget, {self(), act_addr(kCaster), spell_addr()});
  EXPECT_EQ(battle().target_count, 1);
  EXPECT_EQ(battle().targets[0], act_addr(7));
  EXPECT_EQ(battle().work_count, 0);
  EXPECT_EQ(battle().target_flags, 0);
  EXPECT_EQ(act(7).status[2], 0x40u);
  EXPECT_EQ(act(7).status[3], 0x1u);
  const std::vector<Started> got = started();
  const std::vector<Started> want = {{1, 25, 7, -1, true, 0, 0, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(got[0].base, act(7).object);
  EXPECT_EQ(got[0].target, act(2).object);
  // Not a magic command: the normal targets, no capture.
  fresh_row();
  image().write<uint16_t>(kTargetKinds + 10, 227);
  spell().flags(0x200);
  act(7).status[1] = 1u << 28;
  // Magic flag and stance are as before and only the command kind differs, so the eight enemies
  // show that kind 1 is required for a capture.
  sword(kCaster, kBtlActionKind) = 2;
  sword(kCaster, 1076) = 5;
  call(BattleClass_SetMagicTarget, {self(), act_addr(kCaster), spell_addr()});
  EXPECT_EQ(battle().target_count, 8);
  EXPECT_TRUE(started().empty());
  EXPECT_EQ(act(7).status[2], 0u);
}

TEST_F(MagicEffectsTest, GroupPaletteAndColoursPastTheImage) {
  // With no single effect and two enemies one group effect plays, yet each hit target must still
  // flash on its own.
  spell().effect_id(1, 4).effect_id(2, 5).palette(3);
  targets({kEnemy, 6});
  st(kEnemy, 3) = st(6, 3) = 0x10;
  KelTexture& t0 = texture(21);
  KelTexture* images[1] = {&t0};
  for (int i : {kEnemy, 6}) {
    objects_[i].anime.image_list = guest_addr(images);
    objects_[i].anime.image_count = 1;
  }
  play_target_magic(true);
  EXPECT_EQ(act(kEnemy).flags[kBtlPaletteHold], 1);
  EXPECT_EQ(act(6).flags[kBtlPaletteHold], 1);
  // Without the palette switch no flash.
  fresh_row();
  spell().effect_id(1, 4).effect_id(2, 5).palette(3);
  targets({kEnemy, 6});
  st(kEnemy, 3) = st(6, 3) = 0x10;
  // fresh_row() replaced the objects, so the images are attached again. Otherwise the missing
  // flash could come from a missing image instead of the switch.
  for (int i : {kEnemy, 6}) {
    objects_[i].anime.image_list = guest_addr(images);
    objects_[i].anime.image_count = 1;
  }
  play_target_magic(false);
  EXPECT_EQ(act(kEnemy).flags[kBtlPaletteHold], 0);
  // A colour index past the loaded image reads 0.
  image().write<uint64_t>(kColourPointer, image().addr(image().size() - 8));
  EXPECT_EQ(magic::palette_colour(1), 0u);
  // Colours take 4 bytes each, so index 100000 lies 400000 bytes beyond a table that starts 8
  // bytes before the end of the image. The lookup has to notice this and return 0.
  EXPECT_EQ(magic::palette_colour(100000), 0u);
  image().write<uint64_t>(kColourPointer, image().addr(kColours));
  EXPECT_EQ(magic::palette_colour(1), 0x55667788u);
}

}  // namespace
