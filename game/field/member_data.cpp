// The party members' data as the field's event code reads it: one value per
// member data code, from the member's record in the game object.
//
// Safe form (the parameter comes from event scripts): code 29 reads an
// ability slot only inside the member's record (slots 0-223), else 0.
#include "game/field/member_data.h"

#include <cstddef>

#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_image.h"
#include "game/field/member_data.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace field_members {

namespace {

using namespace field_image::members;

// The handler value of each code, in code order.
constexpr uint8_t kCodeHandlers[kCodes] = {13,  0,   25,  33,  37,  41,  45,  49,  53,  57,  61,  65,
                                           69,  73,  77,  81,  85,  89,  93,  97,  108, 115, 126, 130,
                                           134, 138, 142, 149, 156, 160, 166, 174, 182, 190, 198};

// The ways a record turns into a result. Most read one field of a given width and sign; kJobLevel
// and kJobAp index an array by the member's job, kSlotList by the caller's parameter, and kParty
// asks the game object instead of reading the record.
enum class Read { kZero, kS8, kU8Plus1, kS32, kU32, kS16, kJobLevel, kJob, kJobAp, kParty, kSlotList, kBit };
struct Code {
  Read read;
  uint32_t offset;  // in MEMBER_STATUS; the bit number for kBit
};
// Indexed by code, in the same order as kCodeHandlers: the position found there is used directly
// as the index here. A row moved in one table alone would make codes return another field.
constexpr Code kCodeReads[kCodes] = {
    {Read::kS8, 48},   {Read::kZero, 0},    {Read::kU8Plus1, 276}, {Read::kS32, 496}, {Read::kS32, 500},
    {Read::kS32, 280}, {Read::kS32, 284},   {Read::kS32, 524},     {Read::kS32, 528}, {Read::kS32, 532},
    {Read::kS32, 536}, {Read::kS32, 540},   {Read::kS32, 544},     {Read::kS32, 504}, {Read::kS32, 512},
    {Read::kS32, 520}, {Read::kS32, 516},   {Read::kS32, 508},     {Read::kU32, 288}, {Read::kJobLevel, 196},
    {Read::kJob, 52},  {Read::kJobAp, 236}, {Read::kS16, 78},      {Read::kS16, 80},  {Read::kS16, 82},
    {Read::kS16, 84},  {Read::kS16, 86},    {Read::kU32, 308},     {Read::kParty, 0}, {Read::kSlotList, 772},
    {Read::kBit, 0},   {Read::kBit, 1},     {Read::kBit, 2},       {Read::kBit, 3},   {Read::kBit, 4},
};
constexpr uint32_t kEquipLock = 88;
// The offsets in the table are plain numbers, so these checks stop the build if one of the named
// fields moves.
static_assert(offsetof(MEMBER_STATUS, id) == 48 && offsetof(MEMBER_STATUS, level) == 276);
static_assert(offsetof(MEMBER_STATUS, max_hp) == 496 && offsetof(MEMBER_STATUS, condition) == 288);
static_assert(offsetof(MEMBER_STATUS, job) == 52 && offsetof(MEMBER_STATUS, job_level) == 196);
static_assert(offsetof(MEMBER_STATUS, job_ap) == 236 && offsetof(MEMBER_STATUS, equip) == 78);
static_assert(offsetof(MEMBER_STATUS, battle_mark) == 308 && offsetof(MEMBER_STATUS, slot) == 772);
static_assert(offsetof(MEMBER_STATUS, equip_lock) == kEquipLock);
// From offset 772 to the end of a 1220-byte record there are 448 bytes, which makes 224 slots of
// two bytes.
constexpr int64_t kSlots = (static_cast<int64_t>(sizeof(MEMBER_STATUS)) - 772) / 2;

// Does no range check, so the member id must be tested before this is called.
uint64_t member_at(uint32_t member) { return game_address() + offsetof(GameClass, members) + 1220ull * member; }

}  // namespace

// Expects a member and a code already in range, as both are used as indexes unchecked. The
// parameter matters to kSlotList alone and is checked there.
int32_t member_value(GuestFrame& frame, GuestContext* ctx, uint32_t member, int32_t code, int32_t param) {
  const Code& c = kCodeReads[code];
  const uint64_t m = member_at(member);
  const uint32_t job = guest_read<uint8_t>(m + 52);
  switch (c.read) {
    case Read::kZero:
      return 0;
    case Read::kS8:
      return guest_read<int8_t>(m + c.offset);
    case Read::kU8Plus1:
      // The level is stored less one: a byte of 9 reads as 10.
      return guest_read<uint8_t>(m + c.offset) + 1;
    case Read::kS32:
      return guest_read<int32_t>(m + c.offset);
    case Read::kU32:
      // The bits are kept as they are, so a value with bit 31 set comes back negative.
      return static_cast<int32_t>(guest_read<uint32_t>(m + c.offset));
    case Read::kS16:
      return guest_read<int16_t>(m + c.offset);
    case Read::kJobLevel:
      // One byte per job: job 3 reads offset 196 + 3 = 199.
      return guest_read<int8_t>(m + c.offset + job);
    case Read::kJob:
      return static_cast<int32_t>(job);
    case Read::kJobAp:
      // Two bytes per job: job 3 reads offset 236 + 6 = 242.
      return guest_read<int16_t>(m + c.offset + 2 * uint64_t{job});
    case Read::kParty:
      return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemberNo, {game_address(), member}));
    case Read::kSlotList:
      // Tested while still signed, before the cast below would turn a negative parameter into a
      // huge offset. The last slot, 223, starts at 772 + 446 = 1218 and ends with the record.
      if (param < 0 || param >= kSlots) return 0;
      return guest_read<int16_t>(m + c.offset + 2 * static_cast<uint64_t>(param));
    case Read::kBit:
      // For this kind the offset is a bit number, so code 32 gives bit 2 of the word as 0 or 1.
      return static_cast<int32_t>(guest_read<uint32_t>(m + kEquipLock) >> c.offset & 1);
  }
  return 0;
}

}  // namespace field_members

using namespace field_members;

// Member data code `code` of member 0-23; the parameter serves code 29.
GUEST_NAMED(FieldClass_GetCharaData, "FieldClass::GetCharaData(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint32_t member = guest_uint(ctx, 1), code = guest_uint(ctx, 2);
  const int32_t param = guest_int(ctx, 3);
  // The comparison is unsigned, so negative ids end here too. The 0 is set after the call, so the
  // call's own result does not reach the caller.
  if (member >= kMembers) {
    call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kMemberFormat), member, code});
    return guest_return_int(ctx, 0);
  }
  if (code >= kCodes) {
    call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kCodeFormat), member, code});
    return guest_return_int(ctx, 0);
  }
  // The byte comes from the guest image, so the image decides which handler a code has. A byte of
  // 25 is found at position 2, which reads the level.
  const uint8_t handler = guest_read<uint8_t>(guest_image_addr(kCodeTable + code));
  for (int32_t k = 0; k < kCodes; ++k)
    if (kCodeHandlers[k] == handler) return guest_return_int(ctx, member_value(frame, ctx, member, k, param));
  // Reached only when the byte matches no known handler.
  guest_fatal_jump_table(ctx, kCodeTable + code, handler);
}

// Passes 0 as the parameter, so code 29 reads the first slot. The result is the one the inner call
// leaves in the context.
GUEST_FUNCTION(FieldClass_GetCharaDataDefault, 0x3cc784, "FieldClass::GetCharaDataDefault(int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  call_args(frame, ctx, FieldClass_GetCharaData, {guest_pointer(ctx, 0), guest_uint(ctx, 1), guest_uint(ctx, 2), 0});
}
