// The job screen's mastery query, used by the save scene and the member
// panels too.
#include "game/core/state/member_status.h"
#include "game/menu/job_master.guest.h"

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
