// The member data codes of the party members, shared by the field's member
// data accessor and the chara references of the event script.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

class GuestFrame;

namespace field_members {

constexpr int32_t kMembers = 24;
constexpr int32_t kCodes = 35;
constexpr int32_t kAbilitySlotCode = 29;
// Format of the diagnostic of a member outside 0-23.
constexpr uint64_t kMemberFormat = 0x70be4;

// Code 0-34 of member 0-23 (the parameter names the ability slot of code
// 29). A slot outside the member's record reads 0.
int32_t member_value(GuestFrame& frame, GuestContext* ctx, uint32_t member, int32_t code, int32_t param);

}  // namespace field_members
