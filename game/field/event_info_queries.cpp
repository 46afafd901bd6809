// Where an event's script stands: the running records of its stack (the
// current, previous and root record's line and event), the small accessors
// of the event tables, the boot-condition tests and the diagnostic names of
// boot conditions and commands.
//
// Safe form (event indexes come from scripts): an event index outside the
// tables, a missing stack or a record depth past the 10 records reads 0.
#include <algorithm>

#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_info_queries.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.h"
#include "game/field/field_image.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

// Answers questions about a running event by going from its table index to one record of its
// stack. record_of picks the record, switching to the owner's stack while a command of the event
// executes, and return_line and return_id read the line or the event id from what it finds. The
// Current, Prev and Root queries differ in how many places back they ask for. The boot tests turn
// a header into an event id and hand that id to CheckTrigger or CheckEventAppearOfID, while the
// small accessors read a field or a table entry.
constexpr int32_t kStackRecords = 10;
using namespace field_image::queries;
constexpr uint32_t kBootConditions = 9, kCommands = 172;
constexpr int32_t kAsyncBoot = 5;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

// The record `back` places below the event's current one; 0 when none.
// While the event's own command executes, its stack is the owner's and the
// record being run sits one place above the counted ones.
uint64_t record_of(const FieldClass* f, int32_t event, int32_t back) {
  int32_t stack_event = event, base = 0;
  // Summed in 64 bits so that two large counts cannot overflow the limit used below.
  const int64_t total = int64_t{f->event_count} + f->common_event_count;
  const bool executing = event == f->registry.script;
  if (executing) stack_event = f->registry.owner;
  // The range test comes after the switch to the owner, so it guards the index that is really
  // read. An event of -1 matches an idle registry.script of -1 and is then turned away through
  // owner -1.
  if (stack_event < 0 || stack_event >= total || f->event_stacks == 0 || f->stack_depths == 0) return 0;
  const int32_t n = guest_read<int32_t>(f->stack_depths + 4 * static_cast<uint64_t>(stack_event));
  // With 3 counted records the current one is record 2; while the command executes it is record 3,
  // and one place back is then record 2.
  base = executing ? n : n - 1;
  // Clamping at 0 keeps the walk on the stack: with one record, one place back is still record 0,
  // and a depth of 0 also reads record 0.
  const int32_t depth = std::max(base - back, 0);
  // Reached when 10 records are counted and a command executes: base is 10, one past the last
  // slot. One place back is 9 and still readable.
  if (depth >= kStackRecords) return 0;
  const uint64_t stack = guest_read<uint64_t>(f->event_stacks + 8 * static_cast<uint64_t>(stack_event));
  return stack != 0 ? guest_read<uint64_t>(stack + 8 * static_cast<uint64_t>(depth)) : 0;
}

void return_line(GuestContext* ctx, int32_t back) {
  const uint64_t r = record_of(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), back);
  // The line sits in the last of the record's seven words.
  guest_return_int(ctx, r != 0 ? guest_read<int32_t>(r + 24) : 0);
}

// The id of the event whose script the record runs.
void return_id(GuestContext* ctx, GuestCaller caller, int32_t back) {
  GuestFrame frame(ctx, caller, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const FieldClass* f = field_of(self);
  const uint64_t r = record_of(f, guest_int(ctx, 1), back);
  // The record stores an event index, not an id; a missing record becomes -1 and so leaves by the
  // same test as a bad index.
  const int32_t script = r != 0 ? guest_read<int32_t>(r + 20) : -1;
  // Must precede the call, since GetEventID by index reads the header table without a bound of its
  // own.
  if (script < 0 || script >= int64_t{f->event_count} + f->common_event_count) return guest_return_int(ctx, 0);
  // The last call's result stays in the return register and is this query's answer.
  call_args(frame, ctx, FieldClass_GetEventID_index, {self, static_cast<uint32_t>(script)});
}

// CheckTrigger (type, the header's id).
void boot_of_trigger(GuestContext* ctx, GuestCaller caller, int32_t type) {
  GuestFrame frame(ctx, caller, 32, GuestSaves{}.x(19));
  // Self is held in a saved register because the GetEventID call reuses the argument registers.
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t id = call_args(frame, ctx, FieldClass_GetEventID, {ctx->x[19], guest_pointer(ctx, 1)});
  call_args(frame, ctx, FieldClass_CheckTrigger, {ctx->x[19], static_cast<uint32_t>(type), id & 0xffffffff});
}

// The appear conditions of the first event with the header's id.
void boot_of_appear(GuestContext* ctx, GuestCaller caller) {
  GuestFrame frame(ctx, caller, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Only the id goes on, so two headers that share an id get the same answer.
  const uint64_t id = call_args(frame, ctx, FieldClass_GetEventID, {ctx->x[19], guest_pointer(ctx, 1)});
  call_args(frame, ctx, FieldClass_CheckEventAppearOfID, {ctx->x[19], id & 0xffffffff});
}

}  // namespace

GUEST_NAMED(FieldClass_GetCurrentEventInfoLine, "FieldClass::GetCurrentEventInfoLine(int)") { return_line(ctx, 0); }
GUEST_NAMED(FieldClass_GetPrevEventInfoLine, "FieldClass::GetPrevEventInfoLine(int)") { return_line(ctx, 1); }
GUEST_NAMED(FieldClass_GetRootEventInfoLine, "FieldClass::GetRootEventInfoLine(int)") {
  // Asking for 10 places back goes below record 0 for up to 10 counted records, and the clamp in
  // record_of turns that into the root.
  return_line(ctx, kStackRecords);
}
GUEST_NAMED(FieldClass_GetPrevEventInfoID, "FieldClass::GetPrevEventInfoID(int)") { return_id(ctx, kPlace, 1); }
GUEST_NAMED(FieldClass_GetRootEventInfoID, "FieldClass::GetRootEventInfoID(int)") {
  return_id(ctx, kPlace, kStackRecords);
}

GUEST_FUNCTION(FieldClass_CheckBootNone, 0x3d12f8, "FieldClass::CheckBootNone(char*)") {
  guest_return_bool(ctx, false);
}
GUEST_FUNCTION(FieldClass_CheckBootOfTrigger30, 0x3d1300, "FieldClass::CheckBootOfTrigger30(char*)") {
  boot_of_trigger(ctx, kOffset, 30);
}
GUEST_FUNCTION(FieldClass_CheckBootOfTrigger25, 0x3d132c, "FieldClass::CheckBootOfTrigger25(char*)") {
  boot_of_trigger(ctx, kOffset, 25);
}
GUEST_FUNCTION(FieldClass_CheckBootOfTrigger26, 0x3d1358, "FieldClass::CheckBootOfTrigger26(char*)") {
  boot_of_trigger(ctx, kOffset, 26);
}
GUEST_FUNCTION(FieldClass_CheckBootOfAppear, 0x3d1384, "FieldClass::CheckBootOfAppear(char*)") {
  boot_of_appear(ctx, kOffset);
}
GUEST_FUNCTION(FieldClass_CheckBootOfAppear2, 0x3d1430, "FieldClass::CheckBootOfAppear2(char*)") {
  boot_of_appear(ctx, kOffset);
}
GUEST_FUNCTION(FieldClass_CheckBootOfTrigger27, 0x3d14dc, "FieldClass::CheckBootOfTrigger27(char*)") {
  boot_of_trigger(ctx, kOffset, 27);
}
GUEST_FUNCTION(FieldClass_CheckBootOfTrigger28, 0x3d1508, "FieldClass::CheckBootOfTrigger28(char*)") {
  boot_of_trigger(ctx, kOffset, 28);
}
GUEST_FUNCTION(FieldClass_CheckBootOfTrigger29, 0x3d1534, "FieldClass::CheckBootOfTrigger29(char*)") {
  boot_of_trigger(ctx, kOffset, 29);
}

GUEST_FUNCTION(FieldClass_IsAsyncBootCondition, 0x3d1560, "FieldClass::IsAsyncBootCondition(int)") {
  guest_return_bool(ctx, guest_int(ctx, 1) == kAsyncBoot);
}

GUEST_FUNCTION(FieldClass_IsCommonEventIndex, 0x3d156c, "FieldClass::IsCommonEventIndex(int)") {
  // Common events follow the map events in the index space: with 3 map events, index 2 is a map
  // event and 3 is the first common one.
  guest_return_bool(ctx, field_of(guest_pointer(ctx, 0))->event_count <= guest_int(ctx, 1));
}

GUEST_FUNCTION(FieldClass_GetEventIndex, 0x3d158c, "FieldClass::GetEventIndex(bool, int)") {
  const int32_t n = guest_int(ctx, 2);
  // Only the low byte of the flag counts, as it is a bool. Common event 1 on a map with 3 events
  // has index 4.
  guest_return_int(ctx, (ctx->x[1] & 0xff) != 0 ? arm::add(n, field_of(guest_pointer(ctx, 0))->event_count) : n);
}

GUEST_FUNCTION(FieldClass_GetEventLineCount, 0x3d160c, "FieldClass::GetEventLineCount(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  guest_return_int(ctx, guest_read<int32_t>(f->event_line_counts + 4 * static_cast<int64_t>(guest_int(ctx, 1))));
}

GUEST_FUNCTION(FieldClass_GetEventLineData, 0x3d161c, "FieldClass::GetEventLineData(int, int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  // Two levels of pointers: the event's entry gives its array of lines, and the line's entry there
  // is the address returned.
  const uint64_t lines = guest_read<uint64_t>(f->event_lines + 8 * static_cast<int64_t>(guest_int(ctx, 1)));
  guest_return_pointer(ctx, guest_read<uint64_t>(lines + 8 * static_cast<int64_t>(guest_int(ctx, 2))));
}

GUEST_FUNCTION(FieldClass_GetEventInfoCount, 0x3d1630, "FieldClass::GetEventInfoCount(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  // Reads the event's own counter without the switch to the owner that record_of makes while a
  // command executes.
  guest_return_int(ctx, guest_read<int32_t>(f->stack_depths + 4 * static_cast<int64_t>(guest_int(ctx, 1))));
}

GUEST_NAMED(FieldClass_GetBootConditionName, "FieldClass::GetBootConditionName(int)") {
  // The index is taken unsigned, so -1 becomes a huge number and ends at the fallback name like
  // one past the table.
  guest_return_pointer(ctx, field_name_at(kBootNames, guest_uint(ctx, 1), kBootConditions));
}

GUEST_FUNCTION(FieldClass_GetCommandName, 0x3d07b0, "FieldClass::GetCommandName(int)") {
  guest_return_pointer(ctx, field_name_at(kCommandNames, guest_uint(ctx, 1), kCommands));
}
