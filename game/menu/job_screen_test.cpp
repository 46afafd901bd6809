// The job screen on the main menu's fixture: the list of jobs a member may
// take and their models, the job queries, the step of each state with keys,
// touches and dialog answers (the trial change leaving member and bag as
// they were), and the drawing observed at the layout draws and the frame
// lists.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/menu/job_fixture.h"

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

}  // namespace
