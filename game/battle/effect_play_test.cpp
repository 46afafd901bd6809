// The battle's effect player on the game object's real managers and texture
// manager, packs built with tests/support/battle_pack.h in game allocations:
// every resource kind of an effect's layers, the pools it takes from, start
// frames, nesting and its bound; the battler forms, the group wrappers and
// their mirroring; the pack and weapon-table checks; the cached battle
// images and their loads; broken packs answered as out of range.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/data/data_tables.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/battle_fixture.h"

namespace {

using battle_test::effect;
using battle_test::resource;
using efc_test::Effect;

// The layer kinds passed as the first argument of resource(). The player handles kinds 2 and 3 in
// one branch, so a kObject record behaves just as a kAnime record with the same a and b. Kinds 6
// and 7 in the tests below match no branch and leave their slot empty.
constexpr int16_t kAnime = 2, kObject = 3, kImage = 1, kNested = 4;

// The helpers read a started control back through the slots of its layers and find textures by
// their key, so a test can compare what a record was given with what the texture manager holds.
class EffectPlayTest : public BattleEffectTest {
 protected:
  void SetUp() override {
    BattleEffectTest::SetUp();
    // Reference-work textures are handed out from slot 35 upwards. This must come before any
    // effect with images is played, and keyed() relies on the same lower bound.
    call(BattleClass_InitEffectWork, {self(), 35});
  }

  // The object form: group, index, source, target, start frame, layer, item.
  KelEfcCtrl* play(int32_t group, int32_t index, uint64_t source = 0, uint64_t target = 0, int32_t start = -1,
                   int32_t layer = 0, int32_t item = -1) {
    // A null result means the effect did not start. The defaults choose no environment preset
    // (start -1) and no item (-1), so a weapon record played with them keeps its slots without an
    // image.
    return guest_ptr<KelEfcCtrl>(
        call(BattleClass_EffectPlay, {self(), w(group), w(index), source, target, w(start), w(layer), w(item)}));
  }
  // The slots run parallel to the effect's layers: record i fills slot i, and a skipped record
  // still occupies its index.
  EfcRefObj slot(const KelEfcCtrl* c, int i) { return guest_ptr<EfcRefObj>(c->refs)[i]; }
  KelAnmCtrl* anime(const KelEfcCtrl* c, int i) { return guest_ptr<KelAnmCtrl>(slot(c, i).anime); }
  // The image list holds one 8-byte guest address per image record of the bound animation, 0 where
  // no texture was set.
  uint64_t image_of(const KelAnmCtrl* a, int j) { return guest_read<uint64_t>(a->image_list + 8ull * j); }
  uint64_t tex_addr(int32_t n) { return call(GetTexture, {w(n)}); }
  // A reference-work texture by its key, -1 when none holds it.
  int32_t keyed(int32_t key) {
    // The count is tested along with the key, so a slot that nobody holds is not taken for a
    // loaded image even if it still carries a matching key.
    for (int32_t n = 35; n <= 511; ++n)
      if (texture(n).reference_count > 0 && texture(n).reference_id == key) return n;
    return -1;
  }
  // The key under which a pack image (a, b, c) is held: a + 1 in the top byte, c in the next, b in
  // the low 16 bits. For (0, 5, 2) that is 0x1020005; adding 1 keeps the top byte non-zero for a =
  // 0.
  static int32_t pack_key(int32_t a, int32_t b, int32_t c) { return (a + 1) << 24 | c << 16 | b; }

  // An object control from the pool with an animation of two images bound.
  uint64_t object() {
    // The animation is bound straight to the control embedded in the object, so an object takes
    // nothing from the animation pool and loads none of its images. Tests can therefore count
    // animation controls without allowing for their objects.
    const uint64_t o = call(BattleClass_AllocObjCtrl, {self()});
    const anm_test::Blob b = battle_test::anime_with_images({{0, 1}, {0, 2}});
    call(KelAnmCtrl_SetAnimeData, {o + offsetof(KelObjCtrl, anime), tracked(b.bytes), 0});
    return o;
  }
  // A battler with an object control.
  uint64_t battler(int i) {
    // The battler wrappers pass the actor's effect_id to the player as the item, so -1 stands for
    // a battler without a weapon item. A test that needs another value sets it after this call.
    act(i).object = object();
    act(i).effect_id = -1;
    return act_addr(i);
  }
};

// A plain effect of one layer without resources.
Effect plain(uint32_t length = 30) { return effect({resource(6, 0, 0)}, length); }

// One effect holds a record for each branch of the player, plus records it must skip. The test
// then follows every slot to its texture, object or control, and finally gives the effect back to
// see that the pools are as full as before.
TEST_F(EffectPlayTest, EveryResourceKind) {
  // Animations: section 2 the weapon's, 4 general, 5 reference images, 6
  // the one without images.
  const anm_test::Blob two = battle_test::anime_with_images({{0, 0}, {0, 0}});
  // Only the second number of a pair counts for reference images. A value of 512 or more names a
  // character image, so 515 loads character image 515 - 512 = 3, and a negative value leaves its
  // slot alone.
  const anm_test::Blob refs = battle_test::anime_with_images({{0, 3}, {0, 515}, {0, -1}});
  const anm_test::Blob general = battle_test::anime_with_images({{2, 7}, {3, 8}});
  const anm_test::Blob none = battle_test::anime_with_images({{1, 1}});
  // The position in the list is the section number, so the empty sections are needed to keep the
  // weapon at 2 and the reference images at 5. The weapon and general records use entry 1, which
  // shows that the index is honoured and not just the section.
  use_animes(battle_test::anime_pack({{}, {}, {two, two}, {}, {two, general}, {refs}, {none}}));
  // Weapon entry 1 lists kind 3.
  use_weapons(battle_test::weapon_table({{}, {4, 0}}));
  // The two 16-bit halves written here are the weapon kind (3) and its image (4) that the weapon
  // record reads from the item. Together they ask for pack image (0, 3, 4).
  ITEM_DATA& item = game().items[10];
  guest_write<int16_t>(guest_addr(&item) + offsetof(ITEM_DATA, param6), 3);
  guest_write<int16_t>(guest_addr(&item) + offsetof(ITEM_DATA, param6) + 2, 4);

  // The order of the records matters: the first record naming the source or target uses the object
  // itself, and a later one gets a copy of its animation. Swapping records 1 and 2 would change
  // nothing, but removing one would leave no copy to check.
  Effect e = effect({
      resource(kImage, 4, 9),           // 0 pack image (4, 9, 0)
      resource(kAnime, kSource, 0),     // 1 the source itself
      resource(kObject, kSource, 0),    // 2 a copy of its animation
      resource(kAnime, kTarget, 0),     // 3 the target itself
      resource(kAnime, kTarget, 0),     // 4 a copy
      resource(kAnime, kWeapon, 1),     // 5 weapon animation 1
      resource(kAnime, kReference, 0),  // 6 reference images
      resource(kAnime, kGeneral4, 1),   // 7 general: section 4, entry 1
      resource(kAnime, 6, 0),           // 8 section 6, entry 0: no images
      resource(kNested, 1, 0),          // 9 nested
      resource(kImage, 4, 9, 2),        // 10 disabled
      resource(kImage, -1, 3),          // 11 negative a
      resource(7, 4, 9),                // 12 a kind that names nothing
  });
  // Group 1 holds the nested effect that record 9 names as (1, 0). Its single image (5, 5) shows
  // that a child loads its own resources.
  use_effects(battle_test::effect_pack({{e}, {effect({resource(kImage, 5, 5)})}}));
  serve({"btl/pk4_9_0", "btl/pk0_3_4", "btl/ref003", "chr/job003_00", "btl/pk2_7_0", "btl/pk3_8_0", "btl/pk5_5_0"});

  const uint64_t source = object(), target = object();
  guest_ptr<KelObjCtrl>(source)->mirrored = 1;
  // Taken after the objects are made and before the effect starts, so the difference further down
  // counts only what the player took.
  const size_t anm_free = free_count(GetAnmManager);
  KelEfcCtrl* c = play(0, 0, source, target, -1, 3, 10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->priority, 3);
  EXPECT_EQ(c->base_obj, source);
  EXPECT_EQ(c->target_obj, target);
  // The player writes this size from a fixed pair in the game's data, not from the effect; a
  // nested control has it cleared again.
  EXPECT_EQ(c->screen_width, 640);
  EXPECT_EQ(c->screen_height, 384);
  EXPECT_EQ(c->flip, 1);  // the source object is mirrored
  EXPECT_EQ(c->pool, call(GetEfcManager));

  EXPECT_EQ(slot(c, 0).image, tex_addr(keyed(pack_key(4, 9, 0))));
  EXPECT_EQ(loaded_name(keyed(pack_key(4, 9, 0))), "btl/pk4_9_0");
  EXPECT_EQ(slot(c, 1).object, source);
  EXPECT_EQ(slot(c, 1).anime, 0u);
  EXPECT_EQ(slot(c, 3).object, target);
  // A copy shares the object's animation data but is a control of its own. It must not release its
  // images, since they still belong to the object after the effect is gone.
  for (int i : {2, 4}) {
    const KelAnmCtrl* copy = anime(c, i);
    ASSERT_NE(copy, nullptr) << i;
    const uint64_t owner = i == 2 ? source : target;
    EXPECT_EQ(copy->anm_data.data, guest_ptr<KelObjCtrl>(owner)->anime.anm_data.data) << i;
    EXPECT_EQ(copy->managed, 0) << i;
    EXPECT_FALSE(copy->release_images) << i;
    EXPECT_EQ(copy->pool, call(GetAnmManager)) << i;
  }
  // The weapon: kind 3 listed in entry 1, its image (3, 4) in both slots.
  const KelAnmCtrl* weapon = anime(c, 5);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->managed, 0);
  // The weapon's image is one texture repeated: the player puts it into each image slot of the
  // animation, whatever the records there say. Its key is that of pack image (0, 3, 4), 0x1040003.
  const int32_t wt = keyed(pack_key(0, 3, 4));
  ASSERT_GE(wt, 0);
  EXPECT_EQ(loaded_name(wt), "btl/pk0_3_4");
  EXPECT_EQ(image_of(weapon, 0), tex_addr(wt));
  EXPECT_EQ(image_of(weapon, 1), tex_addr(wt));
  // Reference images: 3 from the pattern, 515 as character image 3, -1
  // skipped.
  const KelAnmCtrl* ref = anime(c, 6);
  ASSERT_NE(ref, nullptr);
  // The key uses the full number even for a character image: 515 is held under 0x5000203, although
  // the file loaded is number 3. Subtracting 512 in the key would make it share a texture with
  // reference image 3.
  const int32_t r3 = keyed(0x5000003), r515 = keyed(0x5000000 + 515);
  ASSERT_GE(r3, 0);
  ASSERT_GE(r515, 0);
  EXPECT_EQ(loaded_name(r3), "btl/ref003");
  EXPECT_EQ(loaded_name(r515), "chr/job003_00");
  EXPECT_EQ(image_of(ref, 0), tex_addr(r3));
  EXPECT_EQ(image_of(ref, 1), tex_addr(r515));
  EXPECT_EQ(image_of(ref, 2), 0u);
  // General: pack images (p, q, 0).
  const KelAnmCtrl* gen = anime(c, 7);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(image_of(gen, 0), tex_addr(keyed(pack_key(2, 7, 0))));
  EXPECT_EQ(image_of(gen, 1), tex_addr(keyed(pack_key(3, 8, 0))));
  EXPECT_EQ(loaded_name(keyed(pack_key(3, 8, 0))), "btl/pk3_8_0");
  // Section 6, entry 0 is the one general animation whose images are not loaded. Its data does
  // contain an image record, (1, 1), so the empty slot and the absent key show the exception at
  // work rather than an animation without records.
  const KelAnmCtrl* bare = anime(c, 8);
  ASSERT_NE(bare, nullptr);
  EXPECT_NE(bare->anm_data.data, 0u);
  EXPECT_EQ(image_of(bare, 0), 0u);
  EXPECT_EQ(keyed(pack_key(1, 1, 0)), -1);
  // The nested child: off the active list, driven by its parent.
  const uint64_t child = slot(c, 9).effect;
  ASSERT_NE(child, 0u);
  const KelEfcCtrl* ch = guest_ptr<KelEfcCtrl>(child);
  // The child was started by the same player and so entered the active list like its parent. It
  // has to be unlinked, or the manager would go on holding a control that its parent drives.
  EXPECT_EQ(active(GetEfcManager), std::vector<uint64_t>{guest_addr(c)});
  EXPECT_EQ(ch->managed, 0);
  EXPECT_EQ(ch->next, 0u);
  EXPECT_EQ(ch->prev, 0u);
  EXPECT_TRUE(ch->no_anchor);
  EXPECT_FALSE(c->no_anchor);
  // The child is started with the parent's source and target so that its own records can use them,
  // and the two anchors are cleared only afterwards, when the parent takes over its placement.
  EXPECT_EQ(ch->base_obj, 0u);
  EXPECT_EQ(ch->target_obj, 0u);
  EXPECT_EQ(ch->screen_width, 0);
  EXPECT_EQ(ch->pool, call(GetEfcManager));
  // The image is the first field of a slot, so reading 8 bytes at the start of the list gives the
  // image of the child's record 0.
  EXPECT_EQ(guest_read<uint64_t>(ch->refs), tex_addr(keyed(pack_key(5, 5, 0))));
  // Skipped records leave their slots empty.
  for (int i : {10, 11, 12}) {
    EXPECT_EQ(slot(c, i).image, 0u) << i;
    EXPECT_EQ(slot(c, i).anime, 0u) << i;
  }
  // Six animation controls taken (two copies, the weapon's, the reference
  // images', two general ones), none stepped by the animation manager.
  EXPECT_EQ(anm_free - free_count(GetAnmManager), 6u);
  for (uint64_t a : active(GetAnmManager)) EXPECT_EQ(guest_ptr<KelAnmCtrl>(a)->managed, 0);

  // Given back, the effect returns its child and its animation controls.
  call(BattleClass_FreeEfcCtrl, {self(), guest_addr(c)});
  EXPECT_TRUE(active(GetEfcManager).empty());
  EXPECT_EQ(free_count(GetAnmManager), anm_free);
  // The whole pool is free again, which covers the nested control too: being off the active list,
  // it can only come back through its parent.
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
}

// The items 0 and -1 are turned away before any lookup, while 700 goes through the item lookup and
// must also end without an image.
TEST_F(EffectPlayTest, WeaponRecordWithoutAnItem) {
  use_animes(battle_test::anime_pack({{}, {}, {battle_test::anime_with_images({{0, 0}})}}));
  // Entry 0 lists kind 0 on purpose. If the absence of an item were treated as kind 0 instead of
  // -1, the check would pass and an image would be loaded, which the empty slot and the upload
  // count would show.
  use_weapons(battle_test::weapon_table({{1, 0}}));
  use_effects(battle_test::effect_pack({{effect({resource(kAnime, kWeapon, 0)})}}));
  for (int32_t item : {0, -1, 700}) {
    KelEfcCtrl* c = play(0, 0, 0, 0, -1, 0, item);
    ASSERT_NE(c, nullptr) << item;
    const KelAnmCtrl* a = anime(c, 0);
    ASSERT_NE(a, nullptr) << item;
    // The animation itself is bound even when no weapon image is found, so the record still has
    // something to play.
    EXPECT_NE(a->anm_data.data, 0u) << item;
    EXPECT_EQ(image_of(a, 0), 0u) << item;
    call(BattleClass_FreeEfcCtrl, {self(), guest_addr(c)});
  }
  EXPECT_EQ(uploads(), 0);
}

// Follows a pack image from the layer record to the draw list, through one step and one draw of
// the effect manager.
TEST_F(EffectPlayTest, ImagesReachTheFrameLists) {
  efc_test::Layer l = resource(kImage, 4, 9);
  l.tracks = {efc_test::Track{{{0, 0, 0}}}, efc_test::Track{}, efc_test::Track{{{0, 0, 0}}}};
  Effect e = effect({l});
  e.images = {efc_test::image(1, 0, 0, 8, 4)};
  e.positions = {{100, 50, 0}};
  use_effects(battle_test::effect_pack({{e}}));
  serve({"btl/pk4_9_0"});
  KelEfcCtrl* c = play(0, 0);
  ASSERT_NE(c, nullptr);
  const int32_t n = keyed(pack_key(4, 9, 0));
  ASSERT_GE(n, 0);
  KelGraphics3D& g = make_graphics(640, 384);
  // The step has to come before the draw. The null event control is allowed: its initialisation is
  // then skipped and the null is passed on to the manager.
  call(BattleClass_EfcCtrlWorkExec, {self(), 0});
  // Cleared between step and draw, so that whatever the list holds afterwards comes from the draw
  // call.
  gl_frame_clear_lists();
  call(BattleClass_EfcCtrlWorkDraw, {self(), guest_addr(&g), 0});
  ASSERT_FALSE(gl_frame.draws.empty());
  // The draw list carries the graphics library's texture name, not the slot number n, hence the
  // lookup through the texture table.
  EXPECT_EQ(static_cast<uint32_t>(gl_frame.draws.back().texture), texture(n).texture_name);
  EXPECT_GT(gl_frame.draws.back().count, 0u);
}

// The start value f picks the environment preset f - 1 among the effect's
// presets; outside 1..count the control keeps none. The time is not moved.
TEST_F(EffectPlayTest, StartFrames) {
  Effect e = plain(30);
  e.presets.resize(3);
  use_effects(battle_test::effect_pack({{e}, {plain(30)}}));
  // The time of a control started without a start value serves as the yardstick for the cases
  // below, so the test does not depend on what the reset value is.
  const float reset = play(0, 0)->time;
  struct Case {
    int32_t group, start, preset;
  } cases[] = {{0, -1, -1}, {0, 0, -1}, {0, 1, 0}, {0, 2, 1}, {0, 3, 2}, {0, 4, -1}, {0, 30, -1}, {1, 1, -1}};
  // With three presets, start 3 gives index 2 and start 4 gives none. Start 30 equals the effect's
  // length and still selects nothing, and in group 1 even start 1 fails because that effect has no
  // presets.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.start);
    KelEfcCtrl* c = play(k.group, 0, 0, 0, k.start);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->env_index, k.preset);
    EXPECT_EQ(c->time, reset);
  }
}

TEST_F(EffectPlayTest, EmptyPoolAndIndexesOutOfRange) {
  use_effects(battle_test::effect_pack({{effect({resource(kImage, 1, 1)})}, {}}));
  struct Case {
    int32_t group, index;
  } cases[] = {{2, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};
  // These are refused while the pack is looked up, before a control is taken, so the pool is still
  // full afterwards. They cover a group past the end, an entry past the end, an empty group and
  // negative numbers.
  for (const Case& k : cases) EXPECT_EQ(play(k.group, k.index), nullptr) << k.group << ", " << k.index;
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
  for (int k = 0; k < kEfcPoolSize; ++k) call(BattleClass_AllocEfcCtrl, {self()});
  const size_t anm_free = free_count(GetAnmManager);
  // The entry is valid here and only the pool is empty. The player gives up before it looks at a
  // layer, so no animation control is taken and image (1, 1) is never requested.
  EXPECT_EQ(play(0, 0), nullptr);
  EXPECT_EQ(free_count(GetAnmManager), anm_free);
  EXPECT_EQ(keyed(pack_key(1, 1, 0)), -1);
}

TEST_F(EffectPlayTest, TheTitlesEffect) {
  // Group 7, entry 71 of a pack of eight groups; its weapon record gets no
  // image without an item.
  std::vector<std::vector<Effect>> groups(8);
  groups[7].assign(72, plain());
  // Index 71 is the last of the 72 entries. Its length of 40 differs from the 30 of its
  // neighbours, which is how the test tells that the right entry was bound.
  groups[7][71] = effect({resource(kAnime, kWeapon, 0)}, 40);
  use_animes(battle_test::anime_pack({{}, {}, {battle_test::anime_with_images({{0, 0}})}}));
  use_weapons(battle_test::weapon_table({{1, 0}}));
  use_effects(battle_test::effect_pack(groups));
  // Both battlers are null: the wrapper then passes no source, no target and item -1, and the
  // effect must start all the same.
  KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(call(BattleClass_EffectPlay_act, {self(), 7, 71, 0, 0, 0}));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->efc_data.effect_length, 40u);
  EXPECT_EQ(c->priority, 0);
  EXPECT_EQ(c->time, 0.0f);
  EXPECT_EQ(c->flip, 0);
  EXPECT_EQ(c->base_obj, 0u);
  EXPECT_EQ(image_of(anime(c, 0), 0), 0u);
  EXPECT_EQ(uploads(), 0);
}

TEST_F(EffectPlayTest, BattlerFormsAndMirroring) {
  std::vector<std::vector<Effect>> groups;
  // Eight environment presets each: the start value picks one.
  auto with_presets = [](Effect e) {
    e.presets.resize(8);
    return e;
  };
  // The length identifies the effect: 10 + group for entry 0 and 20 + group for entry 1. A length
  // of 24 thus means group 4, entry 1, so swapped or wrong arguments in a wrapper show up at once.
  for (uint32_t g = 0; g < 5; ++g) groups.push_back({with_presets(plain(10 + g)), with_presets(plain(20 + g))});
  use_effects(battle_test::effect_pack(groups));
  const uint64_t a = battler(0), t = battler(5), other = battler(6);
  act(0).effect_id = 12;
  guest_write<uint64_t>(a + 1096, other);  // the actor's current target
  // Each row gives a wrapper its own argument order and states what should reach the player. The
  // six-argument row asks for (3, 0) with start 5, hence length 13 and preset 4. Forms without a
  // start argument pass -1, so they expect no preset.
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<uint64_t> args;  // after `this`
    uint32_t length;             // the group's effect, by its length
    uint64_t base, target;
    int32_t preset;  // the start value less 1; -1 none
  } cases[] = {
      {"five arguments", BattleClass_EffectPlay_act, {0, 1, a, t, 7}, 20, act(0).object, act(5).object, -1},
      {"six arguments", BattleClass_EffectPlay_act_frame, {3, 0, a, t, 5, 7}, 13, act(0).object, act(5).object, 4},
      {"group 4", BattleClass_PlayEffectGroup4, {1, a, t, 3, 7}, 24, act(0).object, act(5).object, 2},
      {"group 4 by battlers", BattleClass_PlayEffectGroup4By, {a, t, 0, 2, 7}, 14, act(0).object, act(5).object, 1},
      {"group 2", BattleClass_PlayEffectGroup2, {1, a, t, 0, 7}, 22, act(0).object, act(5).object, -1},
      {"action: actor and target", BattleClass_PlayActionEffect, {0, a, t, 7}, 11, act(0).object, act(5).object, -1},
      {"action: actor to its target", BattleClass_PlayActionEffect, {1, a, 0, 7}, 21, act(0).object, act(6).object, -1},
      {"action: target only", BattleClass_PlayActionEffect, {0, 0, t, 7}, 11, 0, act(5).object, -1},
      {"group 0", BattleClass_PlayEffectGroup0, {1, a, t, 7}, 20, act(0).object, act(5).object, -1},
      {"group 0 without actor", BattleClass_PlayEffectGroup0, {0, 0, t, 7}, 10, 0, act(5).object, -1},
  };
  for (bool mirrored : {false, true}) {
    // This flag belongs to the actor and mirrors its effects, whichever way its object faces. The
    // objects are not mirrored in these rounds, so the flag alone decides the result.
    act(0).effect_flag = mirrored ? 1 : 0;
    for (const Case& c : cases) {
      std::vector<uint64_t> args{self()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      KelEfcCtrl* e = nullptr;
      // The argument list of a call is written out in braces, so its length has to be fixed in the
      // source; the switch picks the form for 5, 6 or 7 arguments, counting the battle object.
      switch (args.size()) {
        case 5:
          e = guest_ptr<KelEfcCtrl>(call(c.fn, {args[0], args[1], args[2], args[3], args[4]}));
          break;
        case 6:
          e = guest_ptr<KelEfcCtrl>(call(c.fn, {args[0], args[1], args[2], args[3], args[4], args[5]}));
          break;
        default:
          e = guest_ptr<KelEfcCtrl>(call(c.fn, {args[0], args[1], args[2], args[3], args[4], args[5], args[6]}));
      }
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_EQ(e->efc_data.effect_length, c.length) << c.name;
      EXPECT_EQ(e->base_obj, c.base) << c.name;
      EXPECT_EQ(e->target_obj, c.target) << c.name;
      EXPECT_EQ(e->priority, 7) << c.name;
      EXPECT_EQ(e->env_index, c.preset) << c.name;
      // The rows without a source are those without an actor. They have no flag to read and stay
      // unmirrored in both rounds.
      EXPECT_EQ(e->flip, mirrored && c.base != 0 ? 1 : 0) << c.name << (mirrored ? ", mirrored" : "");
      call(BattleClass_FreeEfcCtrl, {self(), guest_addr(e)});
    }
  }
  // Group 0: a facing object undoes the actor's mirroring, a back attack
  // mirrors again, with or without an actor.
  act(0).effect_flag = 1;
  // Flag and object now both ask for mirroring. Group 0 first clears the bit because the object is
  // mirrored, then sets it again if bit 2 of the battle flags is set: flags 0 end at 0, flags 4 at
  // 1. Flags 3 leave that bit clear and also end at 0.
  guest_ptr<KelObjCtrl>(act(0).object)->mirrored = 1;
  struct Facing {
    uint64_t actor;
    uint32_t flags;
    int32_t flip;
  } facing[] = {{a, 0, 0}, {a, 4, 1}, {0, 4, 1}, {0, 0, 0}, {a, 3, 0}};
  for (const Facing& f : facing) {
    battle().battle_flags = f.flags;
    KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(call(BattleClass_PlayEffectGroup0, {self(), 0, f.actor, t, 7}));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flip, f.flip) << (f.actor != 0) << " " << f.flags;
    call(BattleClass_FreeEfcCtrl, {self(), guest_addr(e)});
  }
  // No control: nothing written, null.
  battle().battle_flags = 4;
  // The back-attack flag is left set, so group 0 would write to the control if it did not test it
  // for null first. The pack has groups 0 to 4, which makes 5 and 9 out of range.
  EXPECT_EQ(call(BattleClass_PlayEffectGroup0, {self(), 5, a, t, 7}), 0u);
  EXPECT_EQ(call(BattleClass_EffectPlay_act, {self(), 9, 0, a, t, 7}), 0u);
}

TEST_F(EffectPlayTest, PackChecks) {
  const battle_test::Pack p = battle_test::effect_pack({{plain(), plain(), plain()}, {}});
  use_effects(p);
  struct Case {
    int32_t group, index;
    bool exists;
  } cases[] = {{0, 0, true}, {0, 2, true}, {0, 3, false}, {1, 0, false}, {2, 0, false}, {-1, 0, false}, {0, -1, false}};
  // Only the low byte of the result is compared, since the function returns a bool.
  for (const Case& c : cases)
    EXPECT_EQ(call(BattleClass_IsEffectDataExist, {self(), w(c.group), w(c.index)}) & 0xff, c.exists ? 1u : 0u)
        << c.group << ", " << c.index;
  // SetEfcCtrlData binds the entry; SetEfcCtrlParam writes its four fields.
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(call(BattleClass_AllocEfcCtrl, {self()}));
  call(BattleClass_SetEfcCtrlData, {self(), guest_addr(e), 0, 2});
  // The bound data address is the pack's base plus the entry's offset, so this shows that index 2
  // was used and not merely that something was bound.
  EXPECT_EQ(e->efc_data.data, game().battle_effect_pack + p.entries[0][2]);
  // A plain buffer stands in for the control so that single bytes can be checked. The fill value
  // makes untouched bytes visible, as for byte 141, next to the one written at 142, and 360 bytes
  // reach past the last write at 352 to 355.
  std::vector<uint8_t> raw(360, 0xAA);
  call(BattleClass_SetEfcCtrlParam, {self(), guest_addr(raw.data()), 0x1234});
  EXPECT_EQ(guest_read<int32_t>(guest_addr(raw.data()) + 352), 0x1234);
  EXPECT_EQ(guest_read<int32_t>(guest_addr(raw.data()) + 264), 0x1234);
  for (int k = 168; k < 184; ++k) EXPECT_EQ(raw[k], 0) << k;
  EXPECT_EQ(raw[142], 1);
  EXPECT_EQ(raw[141], 0xAA);
  // A null control is accepted and nothing is written.
  call(BattleClass_SetEfcCtrlParam, {self(), 0, 1});
}

TEST_F(EffectPlayTest, BrokenPacksAnswerOutOfRange) {
  const battle_test::Pack good = battle_test::effect_pack({{plain(), plain()}, {plain()}});
  struct Case {
    const char* name;
    // The byte position of the 32-bit word that the case overwrites; the rest of the pack stays
    // intact, so each refusal has a single cause.
    uint32_t at;
    // Entry offsets count from their group's record. Minus the record's position minus 4 thus
    // points 4 bytes before the pack, and the pack's size minus the record's position points
    // exactly at its end, where no byte of an entry is left. The huge counts let index 1000000
    // pass the count, so that its offset word has to be refused.
    int32_t value;
    int32_t group, index;
  } cases[] = {
      {"a group count past the offsets", battle_test::Pack::count_word(), 0x40000000, 1000000, 0},
      {"a group offset past the end", battle_test::Pack::record_word(1), 0x7ffffff0, 1, 0},
      {"a negative group offset", battle_test::Pack::record_word(1), -8, 1, 0},
      {"an entry count past the offsets", good.entry_count_word(0), 0x40000000, 0, 1000000},
      {"an entry offset past the end", good.entry_word(0, 1), 0x7ffffff0, 0, 1},
      {"a negative entry offset", good.entry_word(0, 1), -static_cast<int32_t>(good.records[0]) - 4, 0, 1},
      {"an entry offset at the end", good.entry_word(1, 0), static_cast<int32_t>(good.bytes.size() - good.records[1]),
       1, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so damage does not add up.
    battle_test::Pack p = good;
    p.put<int32_t>(c.at, c.value);
    use_effects(p);
    EXPECT_EQ(play(c.group, c.index), nullptr) << c.name;
    EXPECT_EQ(call(BattleClass_IsEffectDataExist, {self(), w(c.group), w(c.index)}) & 0xff, 0u) << c.name;
  }
  // An entry whose effect data runs past the pack's end: the binding refuses
  // it and the control goes back.
  std::vector<uint8_t> cut = good.bytes;
  // The cut falls 40 bytes into the last entry. Its offset still lies inside the pack, so the
  // lookup finds it and a control is taken; only the binding can notice that the data is
  // incomplete.
  cut.resize(good.entries[1][0] + 40);
  game().battle_effect_pack = tracked(cut);
  EXPECT_EQ(play(1, 0), nullptr);
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
  // The animation pack: an entry outside binds nothing.
  battle_test::Pack anm = battle_test::anime_pack({{battle_test::anime_with_images({{0, 0}})}});
  anm.put<int32_t>(anm.entry_word(0, 0), 0x7ffffff0);
  use_animes(anm);
  KelAnmCtrl a{};
  // Initialising first leaves the data address at 0, which is the value that must survive every
  // refused binding below.
  call(KelAnmCtrl_Initialize, {guest_addr(&a)});
  for (auto se : std::vector<std::array<int32_t, 2>>{{0, 0}, {0, 1}, {1, 0}, {-1, 0}}) {
    call(BattleClass_SetBtlAnimeData, {self(), guest_addr(&a), w(se[0]), w(se[1])});
    EXPECT_EQ(a.anm_data.data, 0u) << se[0] << ", " << se[1];
  }
}

// The top call works through its layers at a nesting count of 1 and its 16th descendant at 17,
// which is over the limit, so that one starts no child. The chain therefore has 16 links and takes
// 17 controls from the pool.
TEST_F(EffectPlayTest, NestingStopsAtSixteen) {
  // Effect (0, 0) nests itself.
  use_effects(battle_test::effect_pack({{effect({resource(kNested, 0, 0)})}}));
  KelEfcCtrl* c = play(0, 0);
  ASSERT_NE(c, nullptr);
  int depth = 0;
  // Follows slot 0 from parent to child until a control has no nested effect.
  for (uint64_t e = guest_addr(c); slot(guest_ptr<KelEfcCtrl>(e), 0).effect != 0;
       e = slot(guest_ptr<KelEfcCtrl>(e), 0).effect)
    ++depth;
  EXPECT_EQ(depth, 16);
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize - 17));
  // Only the outermost control is on the active list, as each child was taken off by its parent.
  // Giving back that one must return the whole chain.
  EXPECT_EQ(active(GetEfcManager), std::vector<uint64_t>{guest_addr(c)});
  call(BattleClass_FreeEfcCtrl, {self(), guest_addr(c)});
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
}

TEST_F(EffectPlayTest, PackImagesAreLoadedOnce) {
  serve({"btl/pk0_5_2", "btl/pk3_1_0"});
  const int32_t a = static_cast<int32_t>(call(BattleClass_ReadPackBufferImage, {self(), 0, 5, 2}));
  EXPECT_EQ(a, 35);
  EXPECT_EQ(uploads(), 1);
  // Weapon image (5, 2) is pack image (0, 5, 2) under another name, so it finds the texture
  // already held: same slot, a second reference, no further upload.
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_ReadWeaponImage, {self(), 5, 2})), a);
  EXPECT_EQ(uploads(), 1);
  EXPECT_EQ(texture(a).reference_id, (1 << 24) | (2 << 16) | 5);
  EXPECT_EQ(texture(a).reference_count, 2);
  EXPECT_EQ(loaded_name(a), "btl/pk0_5_2");
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_ReadPackBufferImage, {self(), 3, 1, 0})), 36);
  EXPECT_EQ(uploads(), 2);
  // A full range: -1, nothing loaded.
  for (int32_t id = 0; id < 511 - 36; ++id)
    ASSERT_GE(static_cast<int32_t>(call(BattleClass_GetImgWork, {self(), w(id)})), 0);
  // Slots 35 and 36 hold the two images, and the 475 ids from 0 to 474 have just filled 37 to 511.
  // These ids have an empty top byte, so they cannot match a pack image's key. A new image now
  // finds no slot, and the load is not attempted.
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_ReadPackBufferImage, {self(), 0, 6, 2})), -1);
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_ReadWeaponImage, {self(), 6, 2})), -1);
  EXPECT_EQ(uploads(), 2);
}

TEST_F(EffectPlayTest, BattleImagesAndAnimationImages) {
  serve({"btl/im7_2", "chr/job003_01"});
  EXPECT_EQ(call(BattleClass_ReadBattleImage, {self(), 20, 7, 2}) & 0xff, 1u);
  EXPECT_EQ(loaded_name(20), "btl/im7_2");
  // Battle images follow the same rule as reference images: 515 is character image 3. The target
  // slots 20 and 21 lie below 35, outside the range that is handed out by key.
  EXPECT_EQ(call(BattleClass_ReadBattleImage, {self(), 21, 515, 1}) & 0xff, 1u);
  EXPECT_EQ(loaded_name(21), "chr/job003_01");
  // SetAnmCtrlImage: texture n into every slot; none for a negative n.
  KelAnmCtrl a{};
  call(KelAnmCtrl_Initialize, {guest_addr(&a)});
  const anm_test::Blob b = battle_test::anime_with_images({{0, 0}, {0, 0}, {0, 0}});
  call(KelAnmCtrl_SetAnimeData, {guest_addr(&a), tracked(b.bytes), 0});
  // The negative number comes first, while the slots are still empty, so that an unwanted write
  // would be seen.
  call(BattleClass_SetAnmCtrlImage, {self(), guest_addr(&a), w(-1)});
  for (int j = 0; j < 3; ++j) EXPECT_EQ(image_of(&a, j), 0u);
  call(BattleClass_SetAnmCtrlImage, {self(), guest_addr(&a), 20});
  for (int j = 0; j < 3; ++j) EXPECT_EQ(image_of(&a, j), tex_addr(20)) << j;
  call(BattleClass_SetAnmCtrlImage, {self(), 0, 20});
  // This control is not from a pool, so the test releases it itself.
  call(KelAnmCtrl_Release, {guest_addr(&a)});
}

TEST_F(EffectPlayTest, WeaponTable) {
  // A row that uses its full 16 bytes, with the values 2 to 17 and no closing zero. It lists the
  // kinds 1 to 16, and the search has to stop at the row's end.
  std::array<uint8_t, 16> full{};
  for (int k = 0; k < 16; ++k) full[k] = static_cast<uint8_t>(k + 2);
  // A row stores kind + 1, and a zero ends it. In the row 3, 5, 2, 0, 7 the kinds 2, 4 and 1 are
  // listed, while the 7 after the zero does not make kind 6 valid.
  use_weapons(battle_test::weapon_table({{1}, {0, 1}, {3, 5, 2, 0, 7}, full}));
  struct Case {
    int32_t n, kind;
    bool ok;
  } cases[] = {{0, 0, true},  {1, 0, false}, {2, 4, true},  {2, 1, true},  {2, 6, false},  {2, 0, false},
               {3, 16, true}, {3, 1, true},  {3, 0, false}, {4, 0, false}, {-1, 0, false}, {0, -1, false}};
  // Kind -1 would correspond to a stored 0, the end mark, and must not count as listed. Row 4 is
  // the first one past the table's four.
  for (const Case& c : cases)
    EXPECT_EQ(call(BattleClass_IsWeaponAnimeSetOK, {self(), w(c.n), w(c.kind)}) & 0xff, c.ok ? 1u : 0u)
        << c.n << ", " << c.kind;
  // A count past the table's entries: those entries are false.
  use_weapons(battle_test::weapon_table({{1}}, 5));
  // The header claims five rows but only one is there. Row 0 still answers normally, while rows 1
  // and 4 are below the count and yet outside the table's extent.
  EXPECT_EQ(call(BattleClass_IsWeaponAnimeSetOK, {self(), 0, 0}) & 0xff, 1u);
  EXPECT_EQ(call(BattleClass_IsWeaponAnimeSetOK, {self(), 1, 0}) & 0xff, 0u);
  EXPECT_EQ(call(BattleClass_IsWeaponAnimeSetOK, {self(), 4, 0}) & 0xff, 0u);
}

}  // namespace
