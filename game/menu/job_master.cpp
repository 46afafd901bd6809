// The job screen's queries on the members' job levels; check_jobMaster is
// used by the save scene and the member panels too.
//
// Bad input (levels, masks and the job count come from the save and the
// game's data): only the member's twenty jobs have levels, so a job past
// them is never mastered and counts for no level.
#include <algorithm>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/job_master.guest.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

// A job outside the member's twenty is never mastered.
GUEST_NAMED(MenuClass_check_jobMaster, "MenuClass::check_jobMaster(MEMBER_STATUS*, int)") {
  const uint64_t m = guest_pointer(ctx, 1);
  const int32_t job = guest_int(ctx, 2);
  bool mastered = false;
  if (m != 0 && job >= 0 && job < kMemberJobs) {
    const MEMBER_STATUS* s = guest_ptr<const MEMBER_STATUS>(m);
    mastered = (s->job_flags & 1) != 0 && s->job_level[job] >= 20;
  }
  guest_return_bool(ctx, mastered);
}

// Every job from 2 on that the member may take is mastered (true for a
// table of fewer than three jobs); jobs past the member's twenty are not
// counted, as GameClass::IsJobAllMaster counts them.
GUEST_NAMED(MenuClass_check_jobAllMaster, "MenuClass::check_jobAllMaster(MEMBER_STATUS*)") {
  const uint64_t m = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = m;
  bool all = m != 0;
  const int32_t count = std::min(game_object()->job_count, kMemberJobs);
  for (int32_t j = 2; all && j < count; ++j) {
    const uint64_t job = call_args(frame, ctx, GameClass_GetJobData, {game_address(), word(j)});
    const MEMBER_STATUS* s = guest_ptr<const MEMBER_STATUS>(ctx->x[19]);
    if (job == 0 || (guest_ptr<const JOB_DATA>(job)->member_mask & s->job_mask) == 0) continue;
    all = (s->job_flags & 1) != 0 && s->job_level[j] >= 20;
  }
  guest_return_bool(ctx, all);
}

// The highest level in a job among the members of party slots 0-7, at
// least 0.
GUEST_NAMED(MenuClass_GetMemberJobLvMax, "MenuClass::GetMemberJobLvMax(int)") {
  const int32_t job = guest_int(ctx, 1);
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = word(job);
  int32_t best = 0;
  for (int32_t s = 0; s < 8; ++s) {
    const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(s)});
    if (m == 0 || job < 0 || job >= kMemberJobs) continue;
    best = std::max<int32_t>(best, guest_ptr<const MEMBER_STATUS>(m)->job_level[job]);
  }
  guest_return_int(ctx, best);
}
