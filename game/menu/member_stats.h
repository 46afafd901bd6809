// The member screens' displayed stats: the 13 derived values of a member
// record from its maximum HP on, the attack as GameClass::CalcViewAtc shows
// it, written as the current stats and copied as the stats before a change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/state/job_status.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_class.h"
#include "runtime/guest_frame.h"

namespace menu {

inline void view_stats(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t member) {
  int32_t after[13];
  for (uint64_t k = 0; k < 13; ++k) after[k] = guest_read<int32_t>(member + offsetof(MEMBER_STATUS, max_hp) + 4 * k);
  after[7] = static_cast<int32_t>(engine::call_args(frame, ctx, GameClass_CalcViewAtc, {game_address(), member}));
  MenuClass* m = guest_ptr<MenuClass>(self);
  for (int k = 0; k < 13; ++k) m->compare_values[1][k] = m->compare_values[0][k] = after[k];
}

}  // namespace menu
