// Battler models and positions: a member's look (the key unchanged, the two
// flag looks, a defeated member's own look), enemy image files and character
// models in their slots, the sizes without a texture, the other control of a
// transformation; the party's base x by layout mode with its hook; the side
// numbers, the free record, the list of enemies to appear, defeat and release.
#include <gtest/gtest.h>

#include "game/battle/battle_pools.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/data_tables.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

class BattlerModelsTest : public BattlersTest {
 protected:
  // Passes the address of a fresh copy of the member, so edits a test makes through member(n) must
  // come before this call to be seen. The signed slot and old key travel as unsigned words; an old
  // key of -1 equals none of the keys expected here and so forces a load.
  uint32_t read_model(int n, uint64_t anm, int32_t slot, int32_t old_key, bool load_anime, uint32_t st1) {
    copy_ = member(n);
    return static_cast<uint32_t>(
        call(BattleClass_ReadBtlPlayerModel, {self(), guest_addr(&copy_), anm, static_cast<uint32_t>(slot),
                                              static_cast<uint32_t>(old_key), load_anime ? 1u : 0u, 1, st1}));
  }
  // Packs look, colour and model into one word: key(6, 5, 21) is 0x06050015. Nothing is masked, so
  // a colour above 255 or a model above 65535 would spill into the part above it.
  static uint32_t key(int look, int colour, int model) {
    return static_cast<uint32_t>(look) << 24 | static_cast<uint32_t>(colour) << 16 | static_cast<uint32_t>(model);
  }
  MEMBER_STATUS copy_{};
  KelAnmCtrl anm_{};
};

TEST_F(BattlerModelsTest, AMembersLookByItsRules) {
  // The game gets the table by address, so this vector must live and keep its size until the last
  // read_model call.
  std::vector<JOB_DATA> jobs(3);
  jobs[2].model_job[1] = 21;
  jobs[2].model_pose[1] = 6;
  game().job_table = guest_addr(jobs.data());
  game().job_count = 3;
  MEMBER_STATUS& m = member(4);
  // Job 2 picks the table row and chara 1 the entry inside it, giving model 21 and look 6; the
  // colour 5 comes from model_extra. The values all differ, so a wrong key shows which field was
  // read.
  m.job = 2;
  m.chara = 1;
  m.model_extra = 5;
  m.summary_index = 30;
  m.summary_byte = 7;
  m.default_pose = 8;
  struct Case {
    const char* name;
    uint32_t st1;
    bool load_anime;
    uint8_t override_flag;
    uint32_t key;
  };
  // The two status rows also set the override flag, which shows that bits 5 and 4 win over it
  // while the colour stays 5. The defeated look 8, 7, 30 comes from default_pose, summary_byte and
  // summary_index, and needs both bit 0x80 and load_anime.
  const Case cases[] = {
      {"the job's look", 0, true, 0, key(6, 5, 21)},
      {"status bit 5: look 3, model 2", 0x20, true, 1, key(3, 5, 2)},
      {"status bit 4: look 0, model 4", 0x10, true, 1, key(0, 5, 4)},
      {"the override", 0, true, 1, key(11, 12, 13)},
      {"defeated with its job look falls back", 0x80, true, 0, key(8, 7, 30)},
      {"defeated without the animation keeps the job look", 0x80, false, 0, key(6, 5, 21)},
  };
  // These three stay set for every case; they reach the key just where the flag is 1 and no status
  // bit wins.
  m.model_job = 13;
  m.model_variant = 12;
  m.model_pose = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.model_override = c.override_flag;
    EXPECT_EQ(read_model(4, guest_addr(&anm_), 20, -1, c.load_anime, c.st1), c.key);
    // The key it already has: returned, nothing loaded.
    const int before = uploads();
    EXPECT_EQ(read_model(4, guest_addr(&anm_), 20, static_cast<int32_t>(c.key), c.load_anime, c.st1), c.key);
    EXPECT_EQ(uploads(), before);
  }
  // The table address points into a local vector, so it is cleared before that vector is
  // destroyed.
  game().job_table = 0;
  game().job_count = 0;
}

TEST_F(BattlerModelsTest, APlayersModelIsRebuiltOnlyWhenItsKeyChanges) {
  MEMBER_STATUS& m = member(1);
  // With the override on, the look comes from the three fields below and no job table is needed.
  m.model_override = 1;
  m.model_job = 3;
  m.model_variant = 1;
  m.model_pose = 2;
  serve({"chr/job003_01"});
  // The model's scale is the App's screen-ratio pair, whatever palette slot
  // 0 (the game object's words at +392) holds.
  app().screen_ratio_adjust[0] = 0.9375f;
  app().screen_ratio_adjust[1] = 1.0f;
  // Decoy words: a scale taken from here could not give the 0.9375 and 1.0 expected below.
  game().palette_ctrl.slot[0].counter = 3;
  game().palette_ctrl.slot[0].length = 0;
  KelObjCtrl object{};
  BTLACT& b = act(2);
  // Record 2 stands for member 1. The two numbers differ so that mixing up record id and member
  // number is noticed.
  b.unit_no = 1;
  b.object = guest_addr(&object);
  call(BattleClass_SetBtlPlayerModel, {self(), act_addr(2)});
  EXPECT_EQ(object.anime.scale.x, 0.9375f);
  EXPECT_EQ(object.anime.scale.y, 1.0f);
  EXPECT_EQ(b.flags[0], 1);
  // The record keeps look, job, variant in that order, unlike the packed key, where the variant
  // sits in the middle.
  EXPECT_EQ(b.model[0], 2);
  EXPECT_EQ(b.model[1], 3);
  EXPECT_EQ(b.model[2], 1);
  EXPECT_EQ(loaded_name(2 + 14), "chr/job003_01");
  EXPECT_EQ(object.anchor_width, 40.0f);
  EXPECT_EQ(object.anchor_height, 56.0f);
  EXPECT_EQ(object.anime.image_rect.w, 40.0f);
  EXPECT_EQ(object.priority, 4);  // id 2 + 2
  EXPECT_EQ(object.anime.priority, 4);
  // Unchanged key: the object keeps what it has.
  object.anchor_width = 1.0f;
  // Marker values: a rebuild would put back width 40 and priority 4.
  object.priority = 99;
  const int before = uploads();
  call(BattleClass_SetBtlPlayerModel, {self(), act_addr(2)});
  EXPECT_EQ(object.anchor_width, 1.0f);
  EXPECT_EQ(object.priority, 99);
  EXPECT_EQ(uploads(), before);
  // An enemy record is not a player's.
  act(6).side = 1;
  call(BattleClass_SetBtlPlayerModel, {self(), act_addr(6)});
  EXPECT_EQ(act(6).flags[0], 0);
}

TEST_F(BattlerModelsTest, EnemyModelsLoadIntoTheirSlots) {
  serve({"btl/im511_2", "chr/job000_03"});
  struct Case {
    const char* name;
    int32_t model, variant;
    bool other;
    const char* file;
    int slot;
    float w, h;
  };
  // Models from 512 up are character models numbered from 0, so 512 with variant 3 asks for
  // chr/job000_03, while 511 is still an enemy image. Record 6 uses slot 9 + 2 x 6 = 21 for its
  // first control and 22 for the other one.
  const Case cases[] = {
      {"511 is an image file", 511, 2, false, "btl/im511_2", 9 + 2 * 6, 6, 3},
      {"512 is character model 0", 512, 3, false, "chr/job000_03", 9 + 2 * 6, 6, 3},
      {"no texture in the slot: 32 x 48", 40, 0, false, "", 9 + 2 * 6, 32, 48},
      {"the other control", 511, 2, true, "btl/im511_2", 10 + 2 * 6, 6, 3},
  };
  KelObjCtrl object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call(GetTexture, {static_cast<uint32_t>(c.slot)});
    // The record starts blank for each case, but the object is shared between cases, so its fields
    // are set again by hand.
    reset(6);
    act(6).side = 1;
    act(6).object = guest_addr(&object);
    object.anime.visible = 0;
    // A marker word in the object: the other control must take it over as its flip, while the
    // first control's flip stays 0.
    guest_write<int32_t>(guest_addr(&object) + 208, 5);
    call(BattleClass_SetBtlEnemyModel,
         {self(), act_addr(6), static_cast<uint32_t>(c.model), static_cast<uint32_t>(c.variant), c.other ? 1u : 0u});
    EXPECT_EQ(loaded_name(c.slot), c.file);
    const KelAnmCtrl& a = act(6).anim[c.other ? 1 : 0];
    EXPECT_EQ(act(6).model[1], c.model);
    EXPECT_EQ(act(6).model[2], c.variant);
    EXPECT_EQ(a.spare_byte, 1);
    EXPECT_EQ(a.image_rect.w, c.w);
    EXPECT_EQ(a.image_rect.h, c.h);
    EXPECT_EQ(object.anchor_width, c.w);
    EXPECT_EQ(object.anchor_height, c.h);
    EXPECT_EQ(a.priority, 1);
    EXPECT_EQ(object.priority, 1);
    EXPECT_EQ(act(6).shown_param, -1);
    if (c.other) {
      EXPECT_EQ(a.visible, 0);  // as the object's shown control
    }
    EXPECT_EQ(a.flip, c.other ? 5 : 0);
    // Three cases share slot 21. Without this the case that expects no texture would still find
    // the image of the case before it.
    call(PaletteCtrlClass_DisposeImage,
         {game_addr() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(c.slot)});
  }
  // An enemy shown like a player: the model's size, and the App's
  // screen-ratio pair as its scale (not palette slot 0's words).
  app().screen_ratio_adjust[0] = 1.0f;
  app().screen_ratio_adjust[1] = 0.8f;
  game().palette_ctrl.slot[0].counter = 0;
  game().palette_ctrl.slot[0].length = 7;
  reset(6);
  act(6).side = 1;
  act(6).object = guest_addr(&object);
  // This flag changes the result for the same model 512, variant 3: 40 x 56 here against 6 x 3 in
  // the table above.
  act(6).flags[0] = 1;
  call(BattleClass_SetBtlEnemyModel, {self(), act_addr(6), 512, 3, 0});
  const KelAnmCtrl& a = act(6).anim[0];
  EXPECT_EQ(a.scale.x, 1.0f);
  EXPECT_EQ(a.scale.y, 0.8f);
  EXPECT_EQ(a.image_rect.w, 40.0f);
  EXPECT_EQ(a.image_rect.h, 56.0f);
  EXPECT_EQ(act(6).shown_param, -1);
}

TEST_F(BattlerModelsTest, PartyBaseXByLayoutModeAndRow) {
  struct Case {
    const char* name;
    int32_t mode, id, row, x;
  };
  // The back row stands 12 further right in mode 0 and 20 further in mode 1. In mode 0 the front x
  // grows by 12 per id: 412 for id 1, as the hook check below implies, and 436 for id 3.
  const Case cases[] = {{"mode 0 front", 0, 3, 0, 436},
                        {"mode 0 back", 0, 3, 1, 448},
                        {"mode 1 front", 1, 2, 0, 456},
                        {"mode 1 back", 1, 2, 1, 476},
                        {"mode 2 keeps it", 2, 2, 0, -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().game_variant = c.mode;
    // A marker no layout gives, so the mode that leaves base x alone can be told from one that
    // writes it.
    act(c.id).base_x = -9;
    act(c.id).row = c.row;
    call(BattleClass_SetPlayerBasePos, {self(), act_addr(c.id)});
    EXPECT_EQ(act(c.id).base_x, c.x);
  }
  act(6).side = 1;
  act(6).base_x = 3;
  game().game_variant = 0;
  call(BattleClass_SetPlayerBasePos, {self(), act_addr(6)});
  EXPECT_EQ(act(6).base_x, 3);
  // The controller look's hook moves it.
  const GuestHookFn before = guest_hook_slots[static_cast<int>(GuestHook::kCtrlUi)].load();
  // The hook finds the battler in x1 and the computed x in x8, and changes it for id 1 at this one
  // site. The sum is cut to 32 bits, as the value is a word.
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* ctx, uint64_t site) {
    if (site == 0x39b700 && guest_ptr<BTLACT>(ctx->x[1])->id == 1) ctx->x[8] = static_cast<uint32_t>(ctx->x[8] + 7);
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  act(1).row = 0;
  call(BattleClass_SetPlayerBasePos, {self(), act_addr(1)});
  // Puts the earlier hook back so that later tests do not run this one. 419 is the plain 412 plus
  // the hook's 7.
  guest_hook_slots[static_cast<int>(GuestHook::kCtrlUi)].store(before);
  EXPECT_EQ(act(1).base_x, 419);
}

TEST_F(BattlerModelsTest, SideNumbersFreeRecordsAndTheAppearList) {
  party_count_ = 4;
  struct Side {
    int id, side, number;
  };
  for (const Side& s : {Side{2, 0, 4}, Side{0, 0, 2}, Side{4, 0, 1}, Side{7, 1, 1}}) {
    act(s.id).side = s.side;
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetBtlSideNo, {self(), act_addr(s.id)})), s.number) << s.id;
  }
  // With every record taken, both sides answer 0 instead of an address.
  for (int i = 0; i < kBattlers; ++i) act(i).in_use = 1;
  EXPECT_EQ(call(BattleClass_GetFreeBtlAct, {self(), 1}), 0u);
  EXPECT_EQ(call(BattleClass_GetFreeBtlAct, {self(), 0}), 0u);
  act(4).in_use = 0;  // outside N = 4
  EXPECT_EQ(call(BattleClass_GetFreeBtlAct, {self(), 0}), 0u);
  act(2).in_use = 0;
  act(9).in_use = 0;
  EXPECT_EQ(call(BattleClass_GetFreeBtlAct, {self(), 0}), act_addr(2));
  // Records 2 and 4 are free too, yet a side value of 3 gets record 9, so it is not served from
  // the party's records.
  EXPECT_EQ(call(BattleClass_GetFreeBtlAct, {self(), 3}), act_addr(9));
  battle().appear_count = 6;
  // Four adds from a count of 6 fill entries 6 and 7 with 30 and 31; the list stops at 8 and drops
  // 32 and 33.
  for (int k = 0; k < 4; ++k) call(BattleClass_AddAppearEnemy, {self(), 30u + k, 1, 2, 3});
  EXPECT_EQ(battle().appear_count, 8);
  EXPECT_EQ(battle().appear[6][0], 30);
  EXPECT_EQ(battle().appear[7][0], 31);
  EXPECT_EQ(battle().appear[7][3], 3);
  // A negative count makes the add do nothing, so no entry is written in front of the list.
  battle().appear_count = -1;
  call(BattleClass_AddAppearEnemy, {self(), 5, 1, 2, 3});
  EXPECT_EQ(battle().appear_count, -1);
}

TEST_F(BattlerModelsTest, DefeatAndReleaseOfEnemies) {
  KelObjCtrl objects[2]{};
  for (int k = 0; k < 2; ++k) {
    act(5 + k).side = 1;
    act(5 + k).object = guest_addr(&objects[k]);
    objects[k].anime.visible = 1;
  }
  // Record 5 is shown like a player, so it stays visible and plays animation 9; record 6 has no
  // such flag and is hidden. Both get status bit 0x80, the one the defeated look tests.
  act(5).flags[0] = 1;
  call(BattleClass_SetEnemyDefeated, {self(), act_addr(5)});
  call(BattleClass_SetEnemyDefeated, {self(), act_addr(6)});
  EXPECT_EQ(objects[0].anime.anime_id, 9);
  EXPECT_EQ(objects[0].anime.visible, 1);
  EXPECT_EQ(objects[1].anime.visible, 0);
  EXPECT_EQ(st(5, 1), 0x80u);
  EXPECT_EQ(st(6, 1), 0x80u);
  act(0).side = 0;
  call(BattleClass_SetEnemyDefeated, {self(), act_addr(0)});
  EXPECT_EQ(st(0, 1), 0u);
  // Release: controls from the pool go back, the records are free again.
  for (int i : {5, 7}) {
    // Drops the record's pointer to the stack object above, which must not be handed to the pool.
    reset(i);
    act(i).in_use = 1;
    act(i).side = 1;
    act(i).object = call(BattleClass_AllocObjCtrl, {self()});
    guest_write<uint16_t>(act(i).object + 24, 0x100);
  }
  // Counted after both allocations, so the rise of 2 is exactly what the release gives back.
  const size_t before = free_count(GetObjManager);
  call(BattleClass_ReleaseBtlEnemy, {self()});
  EXPECT_EQ(free_count(GetObjManager), before + 2);
  EXPECT_EQ(act(5).in_use, 0);
  EXPECT_EQ(act(7).in_use, 0);
  // The record is cleared but keeps its own id.
  EXPECT_EQ(act(7).id, 7);
  EXPECT_EQ(act(7).object, 0u);
}

}  // namespace
