// The job screen on the main menu's fixture: the list of jobs a member may
// take and their models, the job queries, the step of each state with keys,
// touches and dialog answers (the trial change leaving member and bag as
// they were), and the drawing observed at the layout draws and the frame
// lists.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/menu/job_fixture.h"
#include "game/menu/widget_sets.guest.h"

namespace {

class JobListTest : public JobScreenTest {};

// Which jobs are listed and in which order: learned, open to the member's
// mask, job 0 never, jobs past the member's twenty never, at most the
// grid's 13; sorted by exchanges whenever a later key is smaller.
TEST_F(JobListTest, WhichJobsAndInWhichOrder) {
  struct Case {
    const char* what;
    std::vector<Job> table;
    std::vector<int32_t> unlearned;
    uint8_t member_mask;
    uint32_t flags;
    std::vector<int32_t> list;
  };
  std::vector<Job> fourteen(15);
  std::vector<Job> wide(22);
  const Case cases[] = {
      {"all open, keys equal", {{}, {}, {}, {}}, {}, 1, 1, {1, 2, 3}},
      {"a mask that shares no bit", {{}, {.mask = 2}, {.mask = 3}, {.mask = 4}}, {}, 1, 1, {2}},
      {"an unlearned job", {{}, {}, {}, {}}, {2}, 1, 1, {1, 3}},
      {"job 0 is never listed", {{.mask = 1, .sort = 0}, {.sort = 5}, {.sort = 5}}, {}, 1, 1, {1, 2}},
      {"by key", {{}, {.sort = 3}, {.sort = 1}, {.sort = 2}}, {}, 1, 1, {2, 3, 1}},
      // Keys 2, 1, 2, 1: the exchanges leave 2, 4, 3, 1 (a stable sort
      // would give 2, 4, 1, 3).
      {"not stable", {{}, {.sort = 2}, {.sort = 1}, {.sort = 2}, {.sort = 1}}, {}, 1, 1, {2, 4, 3, 1}},
      {"14 qualifying jobs keep the grid's 13", fourteen, {}, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"jobs past the member's twenty",
       wide,
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
       1,
       1,
       {1, 18, 19}},
      {"no job-progress flag", {{}, {}, {}}, {}, 1, 0, {}},
  };
  open_jobs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gc()->job_bits = 0;
    jobs(c.table);
    for (int32_t j : c.unlearned) call(GameClass_ForgetJob, {game(), w(j)});
    member(kMember).job_mask = c.member_mask;
    member(kMember).job_flags = c.flags;
    member(kMember).job = 1;
    menu().job_list_count = 7;
    on_menu(MenuClass_CreateJobList, {member_addr()});
    EXPECT_EQ(job_list(), c.list);
    EXPECT_EQ(member(kMember).job, 1) << "the member's job is restored";
  }
}

// The models: control 8 + i holds job list[i]'s model (the job record's
// model job, 40 + the job here), with animation 0; the index of the current
// job is kept; the other list controls are released, their keys -1.
TEST_F(JobListTest, TheModelsOfTheList) {
  jobs({{}, {.sort = 2}, {.sort = 1}, {.sort = 3}});
  member(kMember).job = 1;
  open_jobs();
  ASSERT_EQ(job_list(), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(menu().job_current_index, 1);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu().member_model_key[8 + i] & 0xffff, 40 + job_list()[i]);
    EXPECT_EQ(control(8 + i).anime_id, 0);
  }
  for (int i = 3; i < 14; ++i) EXPECT_EQ(menu().member_model_key[8 + i], -1) << i;
  // A member whose job is not listed: index 0, the member's job kept.
  member(kMember).job = 0;
  on_menu(MenuClass_CreateJobList, {member_addr()});
  EXPECT_EQ(menu().job_current_index, 0);
  EXPECT_EQ(member(kMember).job, 0);
  // Without the flag nothing is released.
  member(kMember).job_flags = 0;
  on_menu(MenuClass_CreateJobList, {member_addr()});
  EXPECT_EQ(menu().job_list_count, 0);
  EXPECT_EQ(menu().member_model_key[8] & 0xffff, 42);
}

// The queries on the party's job levels.
TEST_F(JobListTest, TheQueries) {
  jobs({{}, {}, {}, {.mask = 2}, {}});
  party({kMember, -1, 5, 6});
  for (int id : {kMember, 5, 6}) {
    member(id).job_flags = 1;
    member(id).job_mask = 1;
    std::memset(member(id).job_level, 0, sizeof member(id).job_level);
  }
  member(5).job_level[4] = 12;
  member(6).job_level[4] = 7;
  member(7).job_level[4] = 19;  // not in the party
  EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_GetMemberJobLvMax, {4})), 12);
  EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_GetMemberJobLvMax, {2})), 0);
  EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_GetMemberJobLvMax, {w(-1)})), 0);
  EXPECT_EQ(static_cast<int32_t>(on_menu(MenuClass_GetMemberJobLvMax, {20})), 0);
  // All mastered: every job from 2 on that the mask allows (job 3 is not
  // open to mask 1); job 1 does not count.
  struct Case {
    const char* what;
    std::array<int8_t, 5> levels;
    uint32_t flags;
    bool all;
  };
  const Case cases[] = {
      {"2 and 4 mastered", {0, 0, 20, 0, 20}, 1, true},
      {"4 at 19", {0, 0, 20, 0, 19}, 1, false},
      {"no flag", {0, 0, 20, 0, 20}, 0, false},
      {"above 20 counts", {0, 0, 25, 0, 99}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int j = 0; j < 5; ++j) member(kMember).job_level[j] = c.levels[j];
    member(kMember).job_flags = c.flags;
    EXPECT_EQ(on_menu(MenuClass_check_jobAllMaster, {member_addr()}) & 0xff, c.all ? 1u : 0u);
  }
  jobs({{}, {}});
  EXPECT_EQ(on_menu(MenuClass_check_jobAllMaster, {member_addr()}) & 0xff, 1u) << "fewer than three jobs";
  EXPECT_EQ(on_menu(MenuClass_check_jobAllMaster, {0}) & 0xff, 0u) << "no member";
}

class JobStepTest : public JobScreenTest {
 protected:
  void SetUp() override {
    JobScreenTest::SetUp();
    // Jobs 0 and 1 without levels (so that they count for no mastery), 2
    // and 3 with, 4 without.
    jobs({{.levels = false}, {.sort = 1, .levels = false}, {.sort = 2}, {.sort = 3}, {.sort = 4, .levels = false}});
    member(kMember).job = 2;
    rebuild();
  }
};

// State 0, the tabs: confirm needs the job-progress flag; a tab's release
// chooses it, the chosen tab's release confirms.
TEST_F(JobStepTest, TheTabs) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t tab;
    uint32_t trigger;
    int32_t release;
    int32_t sound, state, tab_after;
  };
  const Case cases[] = {
      {"confirm", 1, 0, kConfirm, 0, 1, kGridState, 0},
      {"confirm without the flag", 0, 0, kConfirm, 0, 3, kTabsState, 0},
      {"the chosen tab released", 1, 1, 0, 70, 1, kGridState, 1},
      {"the other tab released", 1, 0, 0, 70, 1, kTabsState, 1},
      {"tab 69 released from 1", 1, 1, 0, 69, 1, kTabsState, 0},
      {"the chosen tab without the flag", 0, 1, 0, 70, 3, kTabsState, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    member(kMember).job_flags = c.flags;
    open_jobs();
    menu().cursor_index = c.tab;
    EXPECT_EQ(job_step(c.trigger, 0, c.release), c.sound);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(menu().cursor_index, c.tab_after);
    EXPECT_EQ(gc()->reserve_soft[0], 0);
    EXPECT_EQ(gc()->reserve_soft[1], 1);
    on_menu(MenuClass_MenuEnd);
  }
}

// State 2, the preview: confirming the current job is refused; a full bag
// refuses with the notice as stored, nothing moved; otherwise the ability
// screen is asked for with the change due. The level page opens for jobs
// from 2 on only; back returns to the grid with the model standing.
TEST_F(JobStepTest, ThePreview) {
  constexpr int32_t kBlade = 51;
  struct Case {
    const char* what;
    int32_t cursor;  // entry of the list 1, 2, 3, 4
    int32_t held;    // blades in the bag
    uint32_t trigger;
    int32_t release;
    int32_t sound, state, next_mode, next_sub, page;
    const char* notice;
  };
  const Case cases[] = {
      {"confirm the current job", 1, 0, kConfirm, 0, 3, kPreviewState, kMenuJob, -1, 0, ""},
      {"confirm another job", 2, 0, kConfirm, 0, 1, kPreviewState, kMenuAbility, 2, 0, ""},
      {"the confirm button", 0, 0, 0, 393, 1, kPreviewState, kMenuAbility, 2, 0, ""},
      {"a full bag", 2, 99, kConfirm, 0, 3, kPreviewState, kMenuJob, -1, 0, "m50 <stored>"},
      {"the page of job 3", 2, 0, kLeft, 0, 1, kPreviewState, kMenuJob, -1, 1, ""},
      {"the page button", 2, 0, 0, 392, 1, kPreviewState, kMenuJob, -1, 1, ""},
      {"no page for job 1", 0, 0, kRight, 0, 0, kPreviewState, kMenuJob, -1, 0, ""},
      {"back", 2, 0, kCancel, 0, 1, kGridState, kMenuJob, -1, 0, ""},
      {"the back button", 2, 0, 0, 390, 1, kGridState, kMenuJob, -1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    member(kMember).equip[0] = kBlade;
    equipment(kBlade, c.held);
    open_jobs();
    ASSERT_EQ(job_list(), (std::vector<int32_t>{1, 2, 3, 4}));
    menu().sub_state = kPreviewState;
    menu().job_cursor = c.cursor;
    menu().sub_cursor = 0;
    menu().scroll_rows = 3;
    control(8 + c.cursor).anime_id = 14;
    EXPECT_EQ(job_step(c.trigger, 0, c.release), c.sound);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(menu().next_mode, c.next_mode);
    EXPECT_EQ(menu().next_sub_state, c.next_sub);
    EXPECT_EQ(menu().sub_cursor, c.page);
    EXPECT_EQ(dialog_text(), c.notice);
    // A confirmed change takes the equipment off into the bag.
    const bool off = c.next_mode == kMenuAbility;
    EXPECT_EQ(member(kMember).equip[0], off ? 0 : kBlade);
    EXPECT_EQ(gc()->item_count[0][kBlade], c.held + (off ? 1 : 0));
    if (c.page == 1) {
      EXPECT_EQ(menu().scroll_pos, 0);
      EXPECT_EQ(menu().scroll_rows, 20);
      EXPECT_EQ(menu().job_lv_max, member(kMember).job_level[3]);
    }
    if (c.state == kGridState) {
      EXPECT_EQ(control(8 + c.cursor).anime_id, 0);
    }
    if (gc()->dialog_message != 0) call(GameClass_CloseDialog, {game()});
    on_menu(MenuClass_MenuEnd);
  }
}

// State 10: the cap dialog's answer. Yes raises the cap of the cursor's job
// and pays one JP; no and its twin return to the grid; anything else waits.
TEST_F(JobStepTest, TheCapAnswer) {
  struct Case {
    int32_t result;
    int32_t state, cap, jp;
  };
  const Case cases[] = {
      {100, kGridState, 6, 2}, {101, kGridState, 5, 3}, {103, kGridState, 5, 3}, {102, kCapState, 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    open_jobs();
    member(kMember).job_level_max[3] = 5;
    member(kMember).jp = 3;
    menu().sub_state = kCapState;
    menu().job_cursor = 2;
    gc()->dialog_result = c.result;
    EXPECT_EQ(job_step(), 0);
    EXPECT_EQ(menu().sub_state, c.state);
    EXPECT_EQ(member(kMember).job_level_max[3], c.cap);
    EXPECT_EQ(member(kMember).jp, c.jp);
    on_menu(MenuClass_MenuEnd);
  }
}

// State 1 with every counted job mastered and job 1 at level 0: job 1 is
// given its last level with the notice before anything else, even a back
// key.
TEST_F(JobStepTest, TheAllMasterBonus) {
  for (int j : {2, 3}) member(kMember).job_level[j] = 20;
  member(kMember).job_level[1] = 0;
  rebuild();
  open_jobs();
  menu().sub_state = kGridState;
  EXPECT_EQ(job_step(kCancel), 2);
  EXPECT_EQ(member(kMember).job_level[1], 20);
  EXPECT_EQ(menu().sub_state, kGridState) << "the back key waits for the next step";
  EXPECT_EQ(gc()->dialog_open, 1);
  EXPECT_EQ(gc()->dialog_type, 0);
  EXPECT_EQ(dialog_title(), "m482");
  EXPECT_EQ(dialog_text(), "m483");
  call(GameClass_CloseDialog, {game()});
  // The next step: the bonus is not given again, back returns to the tabs.
  EXPECT_EQ(job_step(kCancel), 1);
  EXPECT_EQ(menu().sub_state, kTabsState);
  EXPECT_EQ(gc()->dialog_open, 0);
}

// State 1, the grid's cursor: four columns; up and down wrap between the
// first and the last row and treat entry 12 as 11; a list of one does not
// move.
TEST_F(JobStepTest, TheGridCursor) {
  struct Case {
    int32_t n, cursor;
    uint32_t repeat;
    int32_t release;
    int32_t sound, after;
  };
  const Case cases[] = {
      {1, 0, kRight, 0, 0, 0}, {1, 0, kDown, 0, 0, 0},    {1, 0, kLeft, 0, 0, 0},   {5, 0, kUp, 0, 1, 4},
      {5, 1, kUp, 0, 0, 1},    {5, 4, kDown, 0, 1, 0},    {5, 4, kUp, 0, 1, 0},     {5, 0, kDown, 0, 1, 4},
      {5, 3, kDown, 0, 0, 3},  {5, 0, kLeft, 0, 1, 4},    {5, 4, kRight, 0, 1, 0},  {5, 2, 0, 20003, 1, 3},
      {5, 2, 0, 20005, 0, 2},  {13, 12, kUp, 0, 1, 7},    {13, 12, kDown, 0, 1, 3}, {13, 0, kUp, 0, 1, 8},
      {13, 3, kUp, 0, 1, 11},  {13, 8, kDown, 0, 1, 0},   {13, 11, kDown, 0, 1, 3}, {13, 9, kUp, 0, 1, 5},
      {13, 5, kDown, 0, 1, 9}, {13, 12, kRight, 0, 1, 0}, {13, 0, kLeft, 0, 1, 12}, {13, 4, kUp, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " entries, from " << c.cursor << " keys " << c.repeat << " release "
                                    << c.release);
    // Job 0 has levels (so that not every counted job is mastered), the
    // listed ones none.
    std::vector<Job> table(static_cast<size_t>(c.n) + 1, Job{.levels = false});
    table[0].levels = true;
    jobs(table);
    member(kMember).job = 1;
    rebuild();
    open_jobs();
    ASSERT_EQ(menu().job_list_count, c.n);
    menu().sub_state = kGridState;
    menu().job_cursor = c.cursor;
    EXPECT_EQ(job_step(0, c.repeat, c.release), c.sound);
    EXPECT_EQ(menu().job_cursor, c.after);
    EXPECT_EQ(menu().sub_state, kGridState);
    on_menu(MenuClass_MenuEnd);
  }
}

// Confirm in the grid previews the cursor's job: the stats of the member's
// job and of the other job, by a trial that leaves the member's 1,220
// bytes and the bag as they were (equipment, slots of one and two
// abilities, HP and MP).
TEST_F(JobStepTest, ThePreviewIsATrial) {
  constexpr int32_t kBlade = 51, kHelmet = 55;
  job_[2].slots = 4;
  job_[3].slots = 2;
  job_[3].stat_rate[0] = 150;
  job_[3].stat_rate[1] = 60;
  passive_[5].slot_size = 2;
  MEMBER_STATUS& m = member(kMember);
  for (int a : {3, 5}) m.learn_ability[0] |= static_cast<uint8_t>(1u << a);
  m.job_level[2] = 5;
  call(GameClass_SetJobStatus, {game(), member_addr(), 1});
  call(GameClass_SetMemberSlotAbility, {game(), member_addr(), 0, 3});
  call(GameClass_SetMemberSlotAbility, {game(), member_addr(), 2, 5});
  equipment(kBlade, 4);
  equipment(kHelmet, 2);
  gc()->items[kHelmet].kind = 17;
  m.equip[0] = kBlade;
  m.equip[2] = kHelmet;
  rebuild();
  m.hp = m.max_hp - 3;
  m.mp = m.max_mp;
  ASSERT_EQ(m.slot[2], 5);
  open_jobs();
  ASSERT_EQ(job_list(), (std::vector<int32_t>{1, 2, 3, 4}));
  const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&m),
                                   reinterpret_cast<const uint8_t*>(&m) + sizeof(MEMBER_STATUS));
  const std::vector<int32_t> bag(gc()->item_count[0], gc()->item_count[0] + 640);
  const std::array<int32_t, 7> own = {m.job_stat[0], m.job_stat[1], m.job_stat[2], m.job_stat[3],
                                      m.job_stat[4], m.job_stat[5], m.job_stat[6]};
  menu().sub_state = kGridState;
  menu().job_cursor = 2;
  EXPECT_EQ(job_step(kConfirm), 1);
  EXPECT_EQ(menu().sub_state, kPreviewState);
  EXPECT_EQ(menu().sub_cursor, 0);
  EXPECT_EQ(control(10).anime_id, 14);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(menu().compare_values[0][k], own[k]) << k;
  EXPECT_GT(menu().compare_values[1][2], own[2]) << "job 3's strength rate";
  EXPECT_LT(menu().compare_values[1][3], own[3]);
  EXPECT_EQ(std::memcmp(bytes.data(), &m, sizeof(MEMBER_STATUS)), 0) << "the member as it was";
  EXPECT_EQ(std::vector<int32_t>(gc()->item_count[0], gc()->item_count[0] + 640), bag) << "the bag as it was";
  // Back, then the member's own job: equal stats, the model standing.
  EXPECT_EQ(job_step(kCancel), 1);
  EXPECT_EQ(control(10).anime_id, 0);
  menu().job_cursor = 1;
  EXPECT_EQ(job_step(kConfirm), 1);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(menu().compare_values[1][k], menu().compare_values[0][k]) << k;
  EXPECT_EQ(control(9).anime_id, 0);
  EXPECT_EQ(std::memcmp(bytes.data(), &m, sizeof(MEMBER_STATUS)), 0);
  // HP above the maximum (a save's) is cut by the trial.
  EXPECT_EQ(job_step(kCancel), 1);
  m.hp = m.max_hp + 50;
  EXPECT_EQ(job_step(kConfirm), 1);
  EXPECT_EQ(m.hp, m.max_hp);
}

// Raising a cap: one JP, a job with levels, a cap below 20; the yes/no
// question with the job in substitution value 0, then the answer.
TEST_F(JobStepTest, RaisingACap) {
  struct Case {
    const char* what;
    int32_t cursor;  // list 1, 2, 3, 4: jobs 2 and 3 have levels
    int32_t jp, cap;
    int32_t sound, state;
  };
  const Case cases[] = {
      {"allowed", 1, 1, 5, 1, kCapState},
      {"no JP", 1, 0, 5, 3, kGridState},
      {"a job without levels", 3, 1, 5, 3, kGridState},
      {"cap 19", 2, 4, 19, 1, kCapState},
      {"cap 20", 2, 4, 20, 3, kGridState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_jobs();
    const int32_t j = job_list()[c.cursor];
    member(kMember).jp = c.jp;
    member(kMember).job_level_max[j] = static_cast<int8_t>(c.cap);
    menu().sub_state = kGridState;
    menu().cursor_index = 1;
    menu().job_cursor = c.cursor;
    EXPECT_EQ(job_step(kConfirm), c.sound);
    EXPECT_EQ(menu().sub_state, c.state);
    if (c.state == kCapState) {
      EXPECT_EQ(gc()->dialog_type, 1);
      EXPECT_EQ(dialog_text(), "m110");
      EXPECT_EQ(gc()->user_value[0], j);
      gc()->dialog_open = 0;
    }
    on_menu(MenuClass_MenuEnd);
  }
  // With exactly one JP: yes leaves none and the cap one higher; the next
  // attempt is refused.
  open_jobs();
  member(kMember).jp = 1;
  member(kMember).job_level_max[3] = 7;
  menu().sub_state = kGridState;
  menu().cursor_index = 1;
  menu().job_cursor = 2;
  EXPECT_EQ(job_step(kConfirm), 1);
  gc()->dialog_open = 0;
  gc()->dialog_result = 100;
  EXPECT_EQ(job_step(), 0);
  EXPECT_EQ(member(kMember).jp, 0);
  EXPECT_EQ(member(kMember).job_level_max[3], 8);
  EXPECT_EQ(menu().sub_state, kGridState);
  EXPECT_EQ(job_step(kConfirm), 3);
  EXPECT_EQ(menu().sub_state, kGridState);
}

// A member change by the next key: the new member's list and cursor 0; in
// the grid, a member without the job-progress flag sends the screen back
// to the tabs. During a slide the all-master bonus waits.
TEST_F(JobStepTest, MemberChanges) {
  constexpr uint32_t kNext = 0x208;
  party({kMember, 6});
  member(6).job_flags = 1;
  member(6).job_mask = 2;
  job_[3].member_mask = 3;  // a job with levels member 6 has not mastered
  job_[4].member_mask = 3;
  open_jobs();
  ASSERT_EQ(job_list(), (std::vector<int32_t>{1, 2, 3, 4}));
  menu().job_cursor = 2;
  EXPECT_EQ(job_step(0, kNext), 1);
  EXPECT_EQ(menu().current_member, 1);
  EXPECT_EQ(job_list(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(menu().job_cursor, 0);
  EXPECT_EQ(menu().sub_state, kTabsState);
  // Back to member 3 from the grid, then to member 6 without the flag.
  menu().sub_state = kGridState;
  EXPECT_EQ(job_step(0, kNext), 1);
  EXPECT_EQ(menu().current_member, 0);
  EXPECT_EQ(job_list(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(menu().sub_state, kGridState);
  member(6).job_flags = 0;
  EXPECT_EQ(job_step(0, kNext), 1);
  EXPECT_EQ(menu().current_member, 1);
  EXPECT_EQ(menu().sub_state, kTabsState);
  // The all-master bonus waits for the slide.
  for (int j : {2, 3}) member(kMember).job_level[j] = 20;
  member(kMember).job_level[1] = 0;
  menu().current_member = 0;
  menu().sub_state = kGridState;
  menu().slide_state = 3;
  EXPECT_EQ(job_step(), 0);
  EXPECT_EQ(member(kMember).job_level[1], 0);
  EXPECT_EQ(gc()->dialog_open, 0);
}

class JobDrawTest : public JobStepTest {
 protected:
  std::vector<LayoutSeen> draw_job() {
    return layouts([this] { on_menu(MenuClass_DrawJob, {self()}); });
  }
};

// The tabs: the member block, the tab texts as stored, each tab's window
// behind its hook point (x2 its x), white with the job-progress flag, grey
// without; the grid's cells at the row bases, or entry 123 in their place.
TEST_F(JobDrawTest, TheTabsAndTheGrid) {
  jobs(std::vector<Job>(14, Job{}));
  member(kMember).job = 1;
  rebuild();
  for (bool flag : {true, false}) {
    SCOPED_TRACE(flag);
    member(kMember).job_flags = flag ? 1 : 0;
    open_jobs();
    menu().cursor_index = 1;
    const std::vector<LayoutSeen> l = draw_job();
    const std::vector<LayoutSeen> tabs = of(l, 69);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].colour, flag ? kWhite : kGrey);
    ASSERT_EQ(of(l, 408).size(), 1u);
    EXPECT_EQ(of(l, 408)[0].text0, "m107");
    EXPECT_EQ(of(l, 123).size(), flag ? 0u : 1u);
    EXPECT_EQ(of(l, 76).size(), flag ? 1u : 0u);
    for (const auto& [site, entry] : {std::pair{0x40b640u, 69}, std::pair{0x40b6d0u, 70}}) {
      const MenuHookSeen* h = seen(site);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(static_cast<int32_t>(h->x[2]), menu_distinct_rect(entry).x);
      EXPECT_EQ(static_cast<int32_t>(h->x[3]), menu_distinct_rect(entry).y);
      EXPECT_EQ(static_cast<int32_t>(h->x[4]), menu_distinct_rect(entry).w);
      EXPECT_EQ(static_cast<int32_t>(h->x[5]), menu_distinct_rect(entry).h);
    }
    if (flag) {
      ASSERT_EQ(menu().job_list_count, 13);
      // Cell i's model at the cell's (x + 30, y + 28).
      const int32_t bases[3][2] = {{66, 162}, {66, 219}, {2, 276}};
      for (int i = 0; i < 13; ++i) {
        const int row = i < 4 ? 0 : (i < 8 ? 1 : 2);
        EXPECT_EQ(control(8 + i).position.x, static_cast<float>(bases[row][0] + 127 * (i - 4 * row) + 30)) << i;
        EXPECT_EQ(control(8 + i).position.y, static_cast<float>(bases[row][1] + 28)) << i;
      }
    }
    on_menu(MenuClass_MenuEnd);
  }
}

// The comparison: for each of the seven stats entry 116 and, in the
// comparison's colour, entry 118 at the stat's row (green when it rises,
// red when it falls, white when equal); the current job's name and the
// cursor's, both models.
TEST_F(JobDrawTest, TheComparison) {
  open_jobs();
  menu().sub_state = kPreviewState;
  menu().job_cursor = 2;
  const std::array<int32_t, 7> before = {10, 10, 10, 10, 10, 10, 10}, after = {11, 9, 10, 40, 1, 10, 10};
  for (int k = 0; k < 7; ++k) {
    menu().compare_values[0][k] = before[k];
    menu().compare_values[1][k] = after[k];
  }
  const std::vector<LayoutSeen> l = draw_job();
  ASSERT_EQ(of(l, 101).size(), 1u);
  EXPECT_EQ(of(l, 101)[0].text0, "J2");
  const std::vector<LayoutSeen> rows = of(l, 118), labels = of(l, 116);
  ASSERT_EQ(rows.size(), 7u);
  ASSERT_EQ(labels.size(), 7u);
  const uint32_t want[7] = {0x4aff4affu, 0xfe423affu, kWhite, 0x4aff4affu, 0xfe423affu, kWhite, kWhite};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rows[k].y, menu_distinct_rect(109 + k).y);
    EXPECT_EQ(rows[k].colour, want[k]);
    EXPECT_EQ(rows[k].value0, before[k]);
    EXPECT_EQ(rows[k].value1, after[k]);
    EXPECT_EQ(labels[k].colour, kWhite);
  }
  EXPECT_EQ(of(l, 119).size(), 1u);
  EXPECT_EQ(of(l, 123).size(), 0u) << "no grid in the preview";
  EXPECT_EQ(gc()->user_animation[0], menu().anm_ctrl[22]);
  EXPECT_EQ(gc()->user_animation[1], menu().anm_ctrl[10]);
}

// The level page of a job: each level's reward as stored (a passive
// ability's or a magic's name, message 18 for the slot reward, message 111
// for an id outside its table or another kind, message 104 past the party's
// highest level), white up to the member's level, reached levels marked,
// the AP of the level in progress.
TEST_F(JobDrawTest, TheLevelPage) {
  JOB_DATA& j = job_[3];
  const std::array<std::pair<uint8_t, int16_t>, 6> rewards = {{{1, 4}, {2, 3}, {3, 1}, {1, 999}, {0, 2}, {1, 6}}};
  for (int l = 0; l < 6; ++l) {
    j.reward_kind[l] = rewards[l].first;
    j.reward_value[l] = rewards[l].second;
  }
  member(kMember).job_level[3] = 2;
  member(kMember).job_ap[3] = 17;
  party({kMember, 6});
  member(6).job_level[3] = 5;
  open_jobs();
  menu().sub_state = kPreviewState;
  menu().job_cursor = 2;
  menu().sub_cursor = 0;
  call(MenuClass_ResetWidget, {menu_addr(), 1, 1});
  EXPECT_EQ(job_step(kRight), 1);
  ASSERT_EQ(menu().sub_cursor, 1);
  EXPECT_EQ(menu().job_lv_max, 5);
  const std::vector<LayoutSeen> l = draw_job();
  const std::vector<LayoutSeen> rows = of(l, 124);
  ASSERT_EQ(rows.size(), 6u);
  const char* texts[6] = {"A4", "M3", "m18", "m111", "m111", "m104"};
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[r].text0, texts[r]);
    EXPECT_EQ(rows[r].value0, r + 1);
    EXPECT_EQ(rows[r].y, 32 * r - menu().scroll_pos);
    EXPECT_EQ(rows[r].colour, r <= 2 ? kWhite : kGrey);
  }
  EXPECT_EQ(of(l, 130).size(), 2u) << "levels 1 and 2 reached";
  const std::vector<LayoutSeen> ap = of(l, 127);
  ASSERT_EQ(ap.size(), 4u);
  EXPECT_EQ(ap[0].value0, 17) << "the level in progress";
  EXPECT_EQ(ap[0].value1, 30);
  EXPECT_EQ(ap[1].value0, 0);
  EXPECT_EQ(ap[1].value1, 40);
}

}  // namespace

namespace {

class JobTextTest : public JobDrawTest {
 protected:
  void SetUp() override {
    JobDrawTest::SetUp();
    use_latin_face();
  }
  Frame draw_job_text() {
    return synced([this] { on_menu(MenuClass_DrawJob, {self()}); });
  }
  // The texts of grid cell i (row 0 at its base (66, 162)): a job with
  // levels its level, the divider "/" and its cap in their colours.
  Frame levels_at(int i, int32_t lv, int32_t cap) {
    const int32_t x = 66 + 127 * i, y = 162;
    return synced([&] {
      colour(lv >= cap ? kGrey : kWhite);
      call(GameClass_DrawValueString, {game(), w(lv), w(x + 76), w(y + 28), 20});
      colour(kWhite);
      draw_text("/", x + 80, y + 28, 17);
      colour(cap < 20 ? kBlue : kGrey);
      call(GameClass_DrawValueString, {game(), w(cap), w(x + 112), w(y + 28), 20});
    });
  }
  // A job without levels: "-" at (x + 83, y + 28), alignment 18.
  Frame no_levels_at(int i) {
    return synced([&] { draw_text("-", 66 + 127 * i + 83, 162 + 28, 18); });
  }
};

// The grid cells' texts: "-" for a job without levels, level "/" cap for
// the others (the level grey at its cap, the cap blue below 20 and grey at
// 20), neither for a mastered job.
TEST_F(JobTextTest, TheGridCells) {
  jobs({{}, {}, {.levels = false}, {}, {}, {}});  // job 0 is no list entry
  MEMBER_STATUS& m = member(kMember);
  struct Cell {
    int32_t lv, cap;
  };
  const Cell cells[5] = {{2, 5}, {0, 0}, {3, 3}, {7, 20}, {20, 20}};  // list entry i: job i + 1
  for (int i = 0; i < 5; ++i) {
    m.job_level[i + 1] = static_cast<int8_t>(cells[i].lv);
    m.job_level_max[i + 1] = static_cast<int8_t>(cells[i].cap);
  }
  open_jobs();
  ASSERT_EQ(job_list(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  const Frame f = draw_job_text();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const bool levels = i != 1;
    EXPECT_EQ(contains(f, no_levels_at(i), false), !levels);
    EXPECT_EQ(contains(f, levels_at(i, cells[i].lv, cells[i].cap)), levels);
  }
  EXPECT_FALSE(contains(f, levels_at(0, 2, 6))) << "another cap";
  EXPECT_FALSE(contains(f, no_levels_at(4), false)) << "the mastered job";
  EXPECT_FALSE(contains(f, levels_at(4, 20, 20)));
}

// Without the job-progress flag no cell is drawn, and so none of its texts.
TEST_F(JobTextTest, NoCellsWithoutTheFlag) {
  member(kMember).job_level[2] = 2;  // list entry 1
  member(kMember).job_level_max[2] = 5;
  open_jobs();
  ASSERT_EQ(job_list()[1], 2);
  EXPECT_TRUE(contains(draw_job_text(), levels_at(1, 2, 5)));
  member(kMember).job_flags = 0;
  EXPECT_FALSE(contains(draw_job_text(), levels_at(1, 2, 5)));
}

}  // namespace
