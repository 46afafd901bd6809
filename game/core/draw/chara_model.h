// A party member's figure as its rules choose it: the two flag looks, its
// override set, its job's model, else its own (chara_model.cpp). The game's
// player model readers of the menus and the battle share it.
#pragma once

#include <cstdint>

#include "game/core/state/member_status.h"
#include "runtime/guest_frame.h"

namespace draw {

struct ModelChoice {
  int32_t job, variant, pose;  // model number, colour, look
};

// With keep_member a job look gives way to the member's own when flags has
// bit 7; stand_pose replaces the look but in the flag rules.
ModelChoice choose_model(GuestFrame& frame, GuestContext* ctx, uint64_t gc, const MEMBER_STATUS& m, bool keep_member,
                         bool use_job_record, int32_t flags, bool stand_pose);
// (look << 24) | (colour << 16) | model, each field masked to its width.
uint32_t model_key(const ModelChoice& c);

}  // namespace draw
