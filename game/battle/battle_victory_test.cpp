// The victory step by step on the real member rules (EXP, levels, AP and
// the rewards they list) and the game's sound control: the return to the
// places and the music, the pose, the rewards and their shares, each
// member's messages with their tap waits, the learned list, the closing
// fade and the phase request; the step table's dispatch.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_messages.h"
#include "game/battle/battle_scene_fixture.h"
#include "game/battle/battle_victory.guest.h"
#include "game/battle/screen_effect.h"
#include "game/core/state/items.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"
#include "support/game_data_builder.h"

namespace {

constexpr uint64_t kStepTable = 0x3183da, kLoopStart = 0x6f658, kMessageTap = 0x6f5b8, kFinishTap = 0x6f6b0;
constexpr uint64_t kMarker = 0x7090c, kFormat = 0x732c4, kFormatOther = 0x732cc;
constexpr uint32_t kDead = 0x80, kStone = 0x40, kForward = 0x400;  // status word 1
constexpr uint32_t kHidden = 0x400;                                // status word 2
constexpr uint32_t kMirrored = 0x8000;                             // status word 3
constexpr int kExpBonus = 11, kMoneyBonus = 10, kApBonus = 12;     // member battle values
constexpr int32_t kMessageTapWords[2] = {0x1000000, 6}, kFinishTapWords[2] = {0, 20};

// Steps and their handler entries in the library's table; the member loop
// starts at step 6 (the member's EXP of index 0), step 5 advances.
constexpr std::array<std::pair<int, uint16_t>, 11> kSteps = {
    {{0, 80}, {1, 103}, {2, 296}, {4, 190}, {5, 0}, {6, 132}, {100, 192}, {101, 197}, {102, 51}, {103, 16}, {104, 0}}};

class BattleVictoryTest : public BattleSceneTest {
 protected:
  void SetUp() override {
    BattleSceneTest::SetUp();
    party_count_ = 3;
    for (uint64_t s = 0; s <= 104; ++s) image().write<uint16_t>(kStepTable + 2 * s, 433);
    for (const auto& [s, e] : kSteps) image().write<uint16_t>(kStepTable + 2 * static_cast<uint64_t>(s), e);
    image().write(kLoopStart, std::array<int32_t, 2>{6, 0});
    image().write(kMessageTap, std::array<int32_t, 2>{kMessageTapWords[0], kMessageTapWords[1]});
    image().write(kFinishTap, std::array<int32_t, 2>{kFinishTapWords[0], kFinishTapWords[1]});
    write_text(kMarker, "%s");
    write_text(kFormat, "%s:%s%s");  // 8 bytes apart
    write_text(kFormatOther, "%s%s/%s");
    game().level_table = tracked(
        gamedata::level_section({{100, 10, 50, 0}, {200, 20, 60, 100}, {300, 30, 70, 250}, {400, 40, 80, 500}}).bytes);
    names_ = {"Squire", "Knight", "Slash", "Cover", "Fire", "Cure"};
    jobs_.assign(3, JOB_DATA{});
    jobs_[0].name = guest_addr(names_[0].c_str());
    jobs_[1].name = guest_addr(names_[1].c_str());
    JOB_DATA& j = jobs_[1];
    j.flags = 1;
    j.hp_rate = j.mp_rate = 100;
    for (uint8_t& r : j.stat_rate) r = 100;
    const int16_t ap[5] = {10, 20, 30, 40, 0};
    std::copy(ap, ap + 5, j.ap_table);
    passives_.assign(32, PASSIVEABILITY_DATA{});
    passives_[20].name = guest_addr(names_[2].c_str());
    passives_[21].name = guest_addr(names_[3].c_str());
    passives_[20].slot_size = passives_[21].slot_size = 1;
    magics_.assign(8, MGC_DATA{});
    magics_[3].name = guest_addr(names_[4].c_str());
    magics_[3].category = 2;
    magics_[4].name = guest_addr(names_[5].c_str());
    bind_tables();
    call(GameClass_SetUseItemBagNo, {game_addr(), 0});
    for (auto& set : game().party_ids)
      for (int32_t& id : set) id = -1;
    for (int i = 0; i < 3; ++i) {
      game().party_ids[0][i] = i;
      MEMBER_STATUS& m = member(i);
      m.id = static_cast<int8_t>(i);
      m.job = 1;
      m.job_flags = 1;
      m.job_level_max[1] = 20;
      BTLACT& b = act(i);
      b.in_use = 1;
      b.side = 0;
      b.member = guest_addr(&m);
      b.unit_no = i;
      b.base_x = 400 + 12 * i;
      b.base_y = 150 + 40 * i;
      b.object = guest_addr(&objects_[i]);
      objects_[i].position = {0.0f, 0.0f, 0.0f};
      objects_[i].flip = 1;
    }
    battle().schedule[0] = 3;
    battle().script_flags[0] = 1;
  }
  void TearDown() override {
    guest_hook_install(GuestHook::kCtrlUi, nullptr);
    BattleSceneTest::TearDown();
  }
  void bind_tables() {
    game().job_table = guest_addr(jobs_.data());
    game().job_count = static_cast<int32_t>(jobs_.size());
    game().passive_ability_data = guest_addr(passives_.data());
    game().passive_ability_count = static_cast<int32_t>(passives_.size());
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
  }
  // Job 1's reward at job level l.
  void reward(int l, uint8_t kind, int16_t value) {
    jobs_[1].reward_kind[l] = kind;
    jobs_[1].reward_value[l] = value;
  }

  int32_t& step() { return battle().schedule[1]; }
  int32_t& index() { return battle().schedule[2]; }
  int32_t& learned() { return battle().schedule[3]; }
  void win_step() { call(BattleClass_BattleScaduleWin, {self()}); }
  TopMessageWork& top() { return *top_message_of(self()); }
  ScreenEffectWork& front() { return *guest_ptr<ScreenEffectWork>(self() + kScreenEffectFrontAt); }
  SoundCtrlClass& sound() { return game().sound_ctrl; }
  int32_t money() { return game().money[game().item_bag]; }
  std::array<int32_t, 2> tap_words() {
    std::array<int32_t, 2> v{};
    std::memcpy(v.data(), battle().tap_wait_param, sizeof v);
    return v;
  }
  // The learned list as the member rules leave it: the id of each entry
  // its value, the kind its icon.
  void learned_list(std::initializer_list<std::pair<int32_t, int32_t>> entries) {
    game().temp_count = 0;
    for (const auto& [kind, id] : entries) {
      game().temp_icons[game().temp_count] = static_cast<int16_t>(kind);
      game().temp_entries[game().temp_count++] = id;
    }
  }

  // The victory played through until a phase is requested: the step before
  // each call and, for each tap wait, the text it holds ("(tap)" for none);
  // a tap then closes the text and the holds end.
  struct Played {
    std::vector<int32_t> steps;  // the step before each call
    std::vector<std::string> messages;
    int calls = 0;
  };
  Played play(int limit = 60) {
    Played p;
    while (battle().next_phase == 0 && p.calls < limit) {
      p.steps.push_back(step());
      win_step();
      ++p.calls;
      if (battle().tap_wait != 0) p.messages.push_back(top().active != 0 ? top().text : "(tap)");
      top().active = 0;
      battle().tap_wait = 0;
      battle().wait_flags = 0;
    }
    return p;
  }

  std::vector<std::string> names_;
  std::vector<JOB_DATA> jobs_;
  std::vector<PASSIVEABILITY_DATA> passives_;
  std::vector<MGC_DATA> magics_;
  KelObjCtrl objects_[3] = {};
};

// Back to the places: a member standing forward takes 376 + 12 x id and is
// drawn mirrored, the others their base x; stone, dead and hidden members
// stay; the music unless one of its switches is off; the party presentation
// skipped without the script's flag.
TEST_F(BattleVictoryTest, ThePartyReturnsToItsPlacesWithTheMusic) {
  struct Case {
    const char* name;
    uint8_t presentation;
    uint32_t option, layout;
    bool music;
  } cases[] = {
      {"presented with music", 1, 0, 0, true},
      {"battle option 0x4: no music", 1, 0x4, 0, false},
      {"layout 0x100: no music", 1, 0, 0x100, false},
      {"no presentation", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sound() = SoundCtrlClass{};
    sound().current_bgm = 5;
    for (KelObjCtrl& o : objects_) o = KelObjCtrl{};
    act(0).status[0] = kForward;
    act(0).status[2] = 0;
    act(1).status[0] = 0;
    act(1).status[2] = kMirrored;
    act(2).status[0] = kDead;
    battle().script_flags[0] = c.presentation;
    battle().end_flags = c.option;
    battle().battle_flags = c.layout;
    battle().wait_flags = 0;
    battle().wait_count = 3;
    step() = 0;
    win_step();
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(sound().request[0], c.music ? 1 : 0);
    EXPECT_EQ(sound().id[0], c.music ? 37 : 0);
    if (c.presentation == 0) {
      EXPECT_EQ(battle().wait_flags, 0u) << "nothing moves, nothing waits";
      EXPECT_EQ(objects_[0].base_position.x, 0.0f);
      continue;
    }
    EXPECT_EQ(objects_[0].base_position.x, 376.0f);
    EXPECT_EQ(objects_[0].base_position.y, 150.0f);
    EXPECT_EQ(act(0).status[2], kMirrored);
    EXPECT_EQ(objects_[0].moving, 1) << "walked over the distance's frames";
    EXPECT_EQ(objects_[0].move_target.x, 376.0f);
    EXPECT_EQ(objects_[1].base_position.x, 412.0f);
    EXPECT_EQ(objects_[1].base_position.y, 190.0f);
    EXPECT_EQ(act(1).status[2], 0u);
    EXPECT_EQ(objects_[2].base_position.x, 0.0f) << "a dead member stays";
    EXPECT_EQ(battle().wait_flags, 0x6u);
    EXPECT_EQ(battle().wait_count, 10);
  }
  // A longer timed wait is kept; a stone or hidden member stays.
  act(1).status[0] = kStone;
  act(2).status[0] = 0;
  act(2).status[1] = kHidden;
  objects_[1] = objects_[2] = KelObjCtrl{};
  battle().script_flags[0] = 1;
  battle().wait_count = 25;
  step() = 0;
  win_step();
  EXPECT_EQ(battle().wait_count, 25);
  EXPECT_EQ(objects_[1].base_position.x, 0.0f);
  EXPECT_EQ(objects_[2].base_position.x, 0.0f);
}

// The controller look may move the forward place (x8), read back.
TEST_F(BattleVictoryTest, TheControllerLookMovesTheForwardPlace) {
  static std::vector<uint64_t> seen;
  seen.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    seen.push_back(site);
    seen.push_back(c->x[8]);
    c->x[8] += 7;
    return 0;
  });
  act(0).status[0] = kForward;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    guest_hook_switch_set(kHookSwitchCtrlUi, on);
    seen.clear();
    step() = 0;
    win_step();
    EXPECT_EQ(objects_[0].base_position.x, on ? 383.0f : 376.0f);
    EXPECT_EQ(objects_[1].base_position.x, 412.0f) << "only at a forward member";
    EXPECT_EQ(seen, on ? (std::vector<uint64_t>{0x390b64, 376}) : std::vector<uint64_t>());
  }
}

// The rewards: bonuses of the members who count, the EXP share (at least
// 1), the AP only when a member can earn it, the money paid; nothing won
// fades at once (unless 0x800) and goes to 300 without a message.
TEST_F(BattleVictoryTest, TheRewardsAndTheirShares) {
  struct Case {
    const char* name;
    int32_t exp, money, ap;
    int32_t exp_bonus, money_bonus, ap_bonus;  // member 0's, member 1 adds 10 to each when it counts
    uint32_t member1;                          // its status word 1
    bool ap_earned;                            // job 1 can rise
    uint32_t state_flags;
    int32_t drops;
    int32_t want_exp, want_money, want_ap, want_step;
    int32_t want_alpha, want_frames;  // of a fade, 0 none
  } cases[] = {
      {"100 EXP + 50% over three", 100, 0, 0, 40, 0, 0, 0, true, 0, 0, 50, 0, 0, 2, 0, 0},
      {"2 EXP over three: 1 each", 2, 0, 0, -10, 0, 0, 0, true, 0, 0, 1, 0, 0, 2, 0, 0},
      {"a dead member does not count", 100, 0, 0, 50, 0, 0, kDead, true, 0, 0, 75, 0, 0, 2, 0, 0},
      {"a stone member does not count", 9, 0, 0, 0, 0, 0, kStone, true, 0, 0, 4, 0, 0, 2, 0, 0},
      {"money with the bonus", 0, 200, 0, 0, 15, 0, 0, true, 0, 0, 0, 250, 0, 2, 0, 0},
      {"AP with the party's bonus", 0, 0, 30, 0, 0, 90, 0, true, 0, 0, 0, 0, 60, 2, 0, 0},
      {"AP when nobody can earn it", 0, 0, 30, 0, 0, 90, 0, false, 0, 0, 0, 0, 0, 300, 255, 16},
      {"nothing won", 0, 0, 0, 0, 0, 0, 0, true, 0, 0, 0, 0, 0, 300, 255, 16},
      {"nothing won, drops", 0, 0, 0, 0, 0, 0, 0, true, 0, 2, 0, 0, 0, 300, 128, 8},
      {"nothing won, no fade", -5, -5, -5, 0, 0, 0, 0, true, 0x800, 0, 0, 0, 0, 300, 0, 0},
      {"32-bit wrap of the bonus", 30000000, 0, 0, 100, 0, 0, 0, true, 0, 0, 6683442, 0, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().money[game().item_bag] = 1000;
    for (int i = 0; i < 3; ++i) {
      member(i).effect[kExpBonus] = member(i).effect[kMoneyBonus] = member(i).effect[kApBonus] = 0;
      act(i).status[0] = 0;
      member(i).job_level[1] = c.ap_earned ? 0 : 20;
    }
    member(0).effect[kExpBonus] = c.exp_bonus;
    member(0).effect[kMoneyBonus] = c.money_bonus;
    member(0).effect[kApBonus] = c.ap_bonus;
    member(1).effect[kExpBonus] = member(1).effect[kMoneyBonus] = member(1).effect[kApBonus] = 10;
    act(1).status[0] = c.member1;
    battle().exp_won = c.exp;
    battle().money_won = c.money;
    battle().jp_won = c.ap;
    battle().state_flags = c.state_flags;
    battle().drop_count = c.drops;
    battle().wait_flags = 0;
    front() = ScreenEffectWork{};
    top().active = 0;
    step() = 1;
    win_step();
    EXPECT_EQ(battle().exp_won, c.want_exp);
    EXPECT_EQ(battle().money_won, c.want_money);
    EXPECT_EQ(battle().jp_won, c.want_ap);
    EXPECT_EQ(money(), 1000 + c.want_money);
    EXPECT_EQ(step(), c.want_step);
    EXPECT_EQ(top().active, 0) << "no message";
    EXPECT_EQ(front().alpha_to, c.want_alpha);
    EXPECT_EQ(front().duration, c.want_frames);
    EXPECT_EQ(front().remaining, c.want_frames);
    EXPECT_EQ(front().flags, c.want_frames != 0 ? 3 : 0);
    EXPECT_EQ(battle().wait_flags, c.want_frames != 0 ? 0x20u : 0u);
  }
}

// The victory pose of the members in the presentation.
TEST_F(BattleVictoryTest, TheMembersStrikeTheVictoryPose) {
  act(1).status[0] = kDead;
  for (KelObjCtrl& o : objects_) o.anime.anime_id = 3;
  battle().exp_won = 10;
  step() = 1;
  win_step();
  EXPECT_EQ(objects_[0].anime.anime_id, 14);
  EXPECT_EQ(objects_[0].flip, 0);
  EXPECT_EQ(objects_[1].anime.anime_id, 3);
  EXPECT_EQ(objects_[1].flip, 1);
  EXPECT_EQ(objects_[2].anime.anime_id, 14);
  // Without the presentation nobody poses.
  objects_[0].anime.anime_id = 3;
  battle().script_flags[0] = 0;
  step() = 1;
  win_step();
  EXPECT_EQ(objects_[0].anime.anime_id, 3);
}

// A whole victory on the member rules: member 0 rises a level, member 1 is
// dead and gets nothing, member 2 rises a job level that teaches an
// ability, a magic and a slot; each message waits for a tap; the sequence
// ends with the finishing tap wait, the fade and the end of the battle.
TEST_F(BattleVictoryTest, AWholeVictory) {
  reward(0, 1, 20);
  reward(1, 2, 3);
  reward(2, 3, 1);
  member(0).exp = 60;
  member(1).exp = 60;
  member(2).exp = 0;
  member(2).job_ap[1] = 55;                              // with the 5 won: levels 1 to 3 (10 + 20 + 30)
  member(0).job_level[1] = member(1).job_level[1] = 20;  // nothing more to earn
  member(2).job_level[1] = 0;
  act(1).status[0] = kDead;
  game().language = 1;
  battle().exp_won = 80;  // 40 each over the two who count
  battle().money_won = 7;
  battle().jp_won = 5;
  step() = 0;
  const Played p = play();
  EXPECT_EQ(battle().next_phase, 4);
  EXPECT_EQ(member(0).exp, 100u);
  EXPECT_EQ(member(0).level, 1);
  EXPECT_EQ(member(1).exp, 60u) << "the dead member gets nothing";
  EXPECT_EQ(member(2).exp, 40u);
  EXPECT_EQ(member(2).job_level[1], 3);
  EXPECT_EQ(money(), 7);
  EXPECT_EQ(battle().script_variables[0], 2) << "the last rise announced";
  const std::vector<std::string> want = {"m259",          "m261", "Knightm336", "m317Slash/m263",
                                         "m320Fire/m262", "m337", "(tap)"};
  EXPECT_EQ(p.messages, want);
  const std::vector<int32_t> steps = {0, 1, 2, 6, 4, 5, 5, 102, 103, 103, 103, 104, 200, 201};
  EXPECT_EQ(p.steps, steps);
  EXPECT_EQ(front().alpha_to, 255);
  EXPECT_EQ(front().duration, 16);
}

// A member's EXP: a level rise announced (step 4), else the AP check in the
// same step; a dead, stone or absent member gets none (step 5); past the
// party the end.
TEST_F(BattleVictoryTest, TheMembersExp) {
  struct Case {
    const char* name;
    int32_t who;
    uint8_t in_use;
    uint32_t status;
    int32_t ap;
    int32_t want_step;
    uint32_t want_exp;
    bool announced;
  } cases[] = {
      {"a level rise", 1, 1, 0, 0, 4, 110, true},
      {"no rise, no AP won", 2, 1, 0, 0, 5, 80, false},
      {"no rise, AP without a job level", 2, 1, 0, 3, 5, 80, false},
      {"no rise, a job level", 2, 1, 0, 10, 102, 80, true},
      {"dead", 1, 1, kDead, 10, 5, 70, false},
      {"stone", 1, 1, kStone, 10, 5, 70, false},
      {"not in use", 1, 0, 0, 10, 5, 70, false},
      {"past the party", 3, 1, 0, 10, 200, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    member(1).exp = 70;
    member(2).exp = 40;
    member(1).level = member(2).level = 0;
    member(2).job_level[1] = 0;
    member(2).job_ap[1] = 0;
    act(1).in_use = c.in_use;
    act(1).status[0] = c.status;
    top().active = 0;
    battle().tap_wait = 0;
    battle().exp_won = 40;
    battle().jp_won = c.ap;
    index() = c.who;
    step() = 6;
    win_step();
    EXPECT_EQ(step(), c.want_step);
    if (c.who < 3) {
      EXPECT_EQ(member(c.who).exp, c.want_exp);
    }
    EXPECT_EQ(top().active, c.announced ? 1 : 0);
    EXPECT_EQ(battle().tap_wait, c.announced || c.want_step == 200 ? 1 : 0);
    if (c.announced) {
      EXPECT_EQ(battle().script_variables[0], c.who);
    }
  }
}

// Every message arms the message tap wait; the end arms its own.
TEST_F(BattleVictoryTest, TheTapWaits) {
  member(0).exp = 90;
  battle().exp_won = 10;
  index() = 0;
  step() = 6;
  win_step();
  EXPECT_EQ(step(), 4);
  EXPECT_EQ(top().active, 1);
  EXPECT_STREQ(top().text, "m259");
  EXPECT_EQ(top().timer, -1);
  EXPECT_EQ(top().icon, -1);
  EXPECT_EQ(battle().tap_wait, 1);
  EXPECT_EQ(tap_words(), (std::array<int32_t, 2>{kMessageTapWords[0], kMessageTapWords[1]}));
  EXPECT_EQ(battle().wait_flags & 1u, 1u);
  battle().tap_wait = 0;
  battle().wait_flags = 0;
  index() = 3;  // past the party: the end
  step() = 6;
  win_step();
  EXPECT_EQ(step(), 200);
  EXPECT_EQ(battle().tap_wait, 1);
  EXPECT_EQ(tap_words(), (std::array<int32_t, 2>{kFinishTapWords[0], kFinishTapWords[1]}));
  EXPECT_EQ(battle().wait_flags, 1u);
}

// The EXP check: the member loop from the library's pair, else the AP
// check, and the end straight away when neither was won.
TEST_F(BattleVictoryTest, TheExpCheck) {
  struct Case {
    const char* name;
    int32_t exp, ap;
    int32_t want_step, want_index;
    bool finished;
  } cases[] = {
      {"EXP won", 5, 0, 6, 0, false},
      {"AP only: the AP check of the member", 0, 5, 100, 1, false},
      {"nothing", 0, 0, 200, 1, true},
  };
  for (int i = 0; i < 3; ++i) member(i).job_level[1] = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle().tap_wait = 0;
    battle().exp_won = c.exp;
    battle().jp_won = c.ap;
    index() = 1;
    step() = 2;
    win_step();
    EXPECT_EQ(step(), c.want_step);
    EXPECT_EQ(index(), c.want_index);
    EXPECT_EQ(battle().tap_wait, c.finished ? 1 : 0);
  }
}

// The job level message: the text with the marker formatted with the job's
// name, without it appended to the name, every other '%' of the text shown
// as it is; a job without a record shows nothing and goes on.
TEST_F(BattleVictoryTest, TheJobLevelMessage) {
  struct Case {
    const char* name;
    std::string text;
    int job;
    bool learned;
    const char* want;  // null: no message
    int32_t want_step;
  } cases[] = {
      {"with the marker", "%s rose!", 1, false, "Knight rose!", 104},
      {"without the marker", " rose!", 0, true, "Squire rose!", 103},
      {"other directives stay text", "%d%% of %s at %n%x", 1, false, "%d% of Knight at %n%x", 104},
      {"a job without a record", "%s rose!", 9, true, nullptr, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texts_[336] = c.text;
    messages_[336] = guest_addr(texts_[336].c_str());
    member(2).job = static_cast<uint8_t>(c.job);
    learned_list(c.learned ? std::initializer_list<std::pair<int32_t, int32_t>>{{1, 20}}
                           : std::initializer_list<std::pair<int32_t, int32_t>>{});
    top().active = 0;
    battle().tap_wait = 0;
    index() = 2;
    step() = 102;
    win_step();
    EXPECT_EQ(step(), c.want_step);
    if (c.want == nullptr) {
      EXPECT_EQ(top().active, 0);
      EXPECT_EQ(battle().tap_wait, 0);
      continue;
    }
    EXPECT_EQ(top().active, 1);
    EXPECT_STREQ(top().text, c.want);
    EXPECT_EQ(top().icon, -1);
    EXPECT_EQ(battle().tap_wait, 1);
  }
  // A name and text beyond 255 characters are cut.
  texts_[336] = std::string(300, 'x');
  messages_[336] = guest_addr(texts_[336].c_str());
  member(2).job = 1;
  step() = 102;
  win_step();
  EXPECT_EQ(std::string(top().text), "Knight" + std::string(249, 'x'));
}

// The learned entries by kind in the language's format; entries without a
// message of their own, or whose record is missing, are passed over.
TEST_F(BattleVictoryTest, TheLearnedEntries) {
  struct Case {
    const char* name;
    int32_t kind, id, language;
    const char* want;  // null: passed over
  } cases[] = {
      {"an ability", 1, 21, 1, "m317Cover/m263"},
      {"an ability, language 0", 1, 21, 0, "m317:Coverm263"},
      {"an ability, language 5", 1, 20, 5, "m317:Slashm263"},
      {"a magic of type 2", 2, 3, 2, "m320Fire/m262"},
      {"a magic of type 0", 2, 4, 1, "m318Cure/m262"},
      {"a slot", 3, 1, 1, "m337"},
      {"kind 3, another id", 3, 2, 1, nullptr},
      {"an ability without a record", 1, 400, 1, nullptr},
      {"a magic without a record", 2, -1, 1, nullptr},
      {"another kind", 7, 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().language = c.language;
    learned_list({{c.kind, c.id}});
    top().active = 0;
    battle().tap_wait = 0;
    learned() = 0;
    step() = 103;
    win_step();
    EXPECT_EQ(step(), 104);
    EXPECT_EQ(learned(), 1);
    if (c.want == nullptr) {
      EXPECT_EQ(top().active, 0);
      continue;
    }
    EXPECT_STREQ(top().text, c.want);
    EXPECT_EQ(top().icon, 0);
    EXPECT_EQ(battle().tap_wait, 1);
  }
}

// One entry a call; entries without a message are skipped within the call.
TEST_F(BattleVictoryTest, TheLearnedListOneMessageAStep) {
  learned_list({{3, 2}, {1, 20}, {9, 9}, {2, 3}, {7, 0}});
  game().language = 0;
  std::vector<std::string> shown;
  std::vector<int32_t> after;
  learned() = 0;
  step() = 103;
  for (int n = 0; n < 3 && step() == 103; ++n) {
    top().active = 0;
    win_step();
    if (top().active != 0) shown.push_back(top().text);
    after.push_back(learned());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"m317:Slashm263", "m320:Firem262"}));
  EXPECT_EQ(after, (std::vector<int32_t>{2, 4, 5}));
  EXPECT_EQ(step(), 104);
}

// A member's AP: a job level rise is announced; otherwise the next member.
TEST_F(BattleVictoryTest, TheMembersAp) {
  struct Case {
    const char* name;
    int32_t ap;
    uint32_t status;
    int8_t level;
    int32_t want_step;
    bool announced;
  } cases[] = {
      {"a rise", 10, 0, 0, 102, true},  {"not enough", 5, 0, 0, 5, false}, {"the job mastered", 10, 0, 20, 5, false},
      {"dead", 10, kDead, 0, 5, false}, {"no AP won", 0, 0, 0, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    member(1).job_ap[1] = 0;
    member(1).job_level[1] = c.level;
    act(1).status[0] = c.status;
    battle().jp_won = c.ap;
    top().active = 0;
    index() = 1;
    step() = 100;
    win_step();
    EXPECT_EQ(step(), c.want_step);
    EXPECT_EQ(top().active, c.announced ? 1 : 0);
    if (c.announced) {
      EXPECT_STREQ(top().text, "m261");
      EXPECT_EQ(battle().script_variables[0], 1);
      EXPECT_EQ(learned(), 0);
    }
  }
}

// The closing fade and the phase request, with and without a drop list and
// the fade switch.
TEST_F(BattleVictoryTest, TheClosingFadeAndThePhaseRequest) {
  struct Case {
    const char* name;
    int32_t from, drops;
    uint32_t state_flags;
    int32_t want_alpha, want_frames, want_phase;
    uint8_t want_top;
  } cases[] = {
      {"no drops", 200, 0, 0, 255, 16, 4, 1},
      {"a drop list", 200, 3, 0, 128, 8, 3, 0},
      {"no fade", 200, 3, 0x800, 0, 0, 3, 0},
      {"nothing won", 300, 0, 0, 0, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    front() = ScreenEffectWork{};
    front().flags = 0x30;
    battle().drop_count = c.drops;
    battle().state_flags = c.state_flags;
    battle().next_phase = 0;
    battle().wait_flags = 0;
    top().active = 1;
    step() = c.from;
    win_step();
    EXPECT_EQ(front().alpha_to, c.want_alpha);
    EXPECT_EQ(front().duration, c.want_frames);
    if (c.want_frames != 0) {
      EXPECT_EQ(front().flags, 0x33);
      EXPECT_EQ(front().colour_from, 0xff);
      EXPECT_EQ(front().colour_to, 0xff);
      EXPECT_EQ(front().alpha_from, 0);
      EXPECT_EQ(battle().wait_flags, 0x20u);
    }
    EXPECT_EQ(top().active, c.want_top);
    if (c.from == 200) {
      EXPECT_EQ(step(), 201);
      EXPECT_EQ(battle().next_phase, 0);
      win_step();
    }
    EXPECT_EQ(battle().next_phase, c.want_phase);
    EXPECT_EQ(top().active, 0);
    win_step();
    EXPECT_EQ(step(), c.from == 200 ? 201 : 300) << "the request repeats";
  }
}

// Steps outside the table and the direct ones do nothing; an entry that
// names no handler stops the program.
TEST_F(BattleVictoryTest, StepsOutsideTheTable) {
  for (int32_t s : {-1, 105, 150, 199, 202, 299, 301}) {
    SCOPED_TRACE(s);
    step() = s;
    battle().exp_won = 9;
    win_step();
    EXPECT_EQ(step(), s);
    EXPECT_EQ(battle().exp_won, 9);
    EXPECT_EQ(battle().next_phase, 0);
  }
  step() = 50;  // entry 433: nothing
  win_step();
  EXPECT_EQ(step(), 50);
  image().write<uint16_t>(kStepTable + 2 * 7, 81);
  step() = 7;
  EXPECT_DEATH(win_step(), "jump table at \\+0x3183e8 went to 0x51");
}

}  // namespace
