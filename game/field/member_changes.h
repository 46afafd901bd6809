// The member rules' shared steps, for the commands that apply them to the
// whole party directly.
#pragma once

#include <cstdint>

struct MEMBER_STATUS;

// The condition change of SetMemberCondition: the mask set or cleared, and
// with fix the HP and condition bits that the two special conditions imply.
void apply_member_condition(MEMBER_STATUS* m, uint32_t mask, bool on, bool fix);
