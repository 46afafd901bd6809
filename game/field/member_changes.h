// The member rules' shared steps, for the commands that apply them to the
// whole party directly.
#pragma once

#include <cstdint>

struct MEMBER_STATUS;

// Variable `index` of the script area V2; 0 outside 0-31.
int32_t script_variable(uint64_t field, int32_t index);

// The condition change of SetMemberCondition: the mask set or cleared, and
// with fix the HP and condition bits that the two special conditions imply.
void apply_member_condition(MEMBER_STATUS* m, uint32_t mask, bool on, bool fix);
