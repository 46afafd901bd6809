// The field's event runtime: when an event starts, the stacks of running
// records, the step of every event once per field logic step, calls of
// common events from outside (the menus' item use, the field rules) and the
// small accessors of records and the command record.
//
// Safe forms: an event index outside the event tables has an empty stack
// (nothing is pushed, taken off or run, and GetEventInfo answers null, as it
// does for a depth past the stack); a record that runs 65,536 lines in one
// step without waiting is put back at step 1 and resumes at the next step,
// also when it runs at once from outside; the item-use flags outside the
// first flag area are not set.
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_image.h"
#include "game/field/field_mode.guest.h"
#include "game/field/script_interpreter.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

// The capacity of each event's stack: a push at depth 10 is refused, and GetEventInfo answers null
// for slots from 10 on.
constexpr int32_t kStackRecords = 10;
// The boot condition that makes an event parallel. Other events are synchronous and hold back the
// synchronous events after them while they wait.
constexpr int32_t kParallelBoot = 5;
constexpr int32_t kLineBound = 65536;  // lines one record runs in one step without waiting
// Byte offsets in the system data: two for flag numbers, then the low parts of two common event
// ids. CallItemEvent shows how each is combined.
constexpr uint64_t kItemFlag = 35, kItemFlagBase = 37, kItemEvent = 24, kItemAfterEvent = 23;
constexpr int32_t kCommonBaseWord = 12;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
FieldEventInfo* info_of(uint64_t r) { return guest_ptr<FieldEventInfo>(r); }
FieldEventRegistry* registry_of(uint64_t r) { return guest_ptr<FieldEventRegistry>(r); }

// Common events are numbered after the field's own: with 2 field events, index 2 is the first
// common one. The sum is taken in 64 bits so that it cannot overflow.
int64_t total_of(const FieldClass* f) { return int64_t{f->event_count} + f->common_event_count; }

// The check to pass before slot_of or a write through depth_at, as neither tests the index itself.
// It also fails while the stack tables are not set up.
bool has_stack(const FieldClass* f, int32_t event) {
  return f->event_stacks != 0 && f->stack_depths != 0 && event >= 0 && event < total_of(f);
}
uint64_t depth_at(const FieldClass* f, int32_t event) { return f->stack_depths + 4 * static_cast<uint64_t>(event); }
// An event without a stack counts as depth 0, so callers see it as not running and need no check
// of their own.
int32_t depth_of(const FieldClass* f, int32_t event) {
  return has_stack(f, event) ? guest_read<int32_t>(depth_at(f, event)) : 0;
}
// Record `slot` of the event's stack (the event has one).
uint64_t slot_of(const FieldClass* f, int32_t event, int32_t slot) {
  // Two steps: the table holds one address per event, and that leads to an array of record
  // addresses, 8 bytes each.
  const uint64_t stack = guest_read<uint64_t>(f->event_stacks + 8 * static_cast<uint64_t>(event));
  return guest_read<uint64_t>(stack + 8 * static_cast<uint64_t>(slot));
}

void reset_registry(FieldEventRegistry* r) {
  *r = FieldEventRegistry{};
  // With zeros left here, GetEventInfo would take event 0 for the script being run; -1 matches no
  // valid event.
  r->script = r->owner = -1;
}

int32_t call_int(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return static_cast<int32_t>(call_args(frame, ctx, fn, args));
}
bool call_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  // Only the low byte of a returned bool is defined in the guest's calling convention; the bits
  // above it may hold anything.
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}
// Going through uint32_t keeps the upper half of the register clear: -1 is passed as 0xffffffff
// and not as 64 set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

void push(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t event, int32_t step, int32_t parallel,
          int32_t script, int32_t line) {
  call_args(frame, ctx, FieldClass_PushEventInfo,
            {field, word(event), word(step), word(parallel), word(script), word(line)});
}
void push_back(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t record) {
  // The record is copied first because the push may write to the very slot it lies in: after a
  // pop, that slot is the next free one. The push also makes it active again, with state 1.
  const FieldEventInfo r = *info_of(record);
  push(frame, ctx, field, r.owner, r.step, r.parallel, r.script, r.line);
}

// The first event index with the id, or -1.
int32_t index_of_id(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t id) {
  return call_int(frame, ctx, FieldClass_EventIDToIndex, {field, word(id)});
}
bool parallel_boot(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t event) {
  return call_int(frame, ctx, FieldClass_GetEventBootCondition, {field, word(event)}) == kParallelBoot;
}

}  // namespace

// ---- Records and stacks ---------------------------------------------------------------

// w1 event, w2 step, w3 parallel, w4 script, w5 line; a full stack takes
// nothing and formats the three diagnostics.
GUEST_NAMED(FieldClass_PushEventInfo, "FieldClass::PushEventInfo(int, int, int, int, int)") {
  // The arguments move to x19 to x24, which the frame saves and restores, because the calls below
  // reuse the argument registers.
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  ctx->x[24] = guest_uint(ctx, 5);
  const int32_t event = static_cast<int32_t>(ctx->x[20]), script = static_cast<int32_t>(ctx->x[23]);
  const FieldClass* f = field_of(ctx->x[19]);
  if (!has_stack(f, event)) return;
  const int32_t d = depth_of(f, event);
  // At depth 10 nothing is stored and the depth stays, so the running records are kept and only
  // the new one is lost.
  if (d >= kStackRecords || d < 0) {
    using namespace field_image;
    call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kStackFullFormat), ctx->x[20]});
    // The id is that of the script, which can differ from the event whose stack is full, as in a
    // call of a common event.
    const int32_t id = call_int(frame, ctx, FieldClass_GetEventID_index, {ctx->x[19], ctx->x[23]});
    call_args(frame, ctx, GameClass_sprintf,
              {game_address(), guest_image_addr(kStackFullRecord), ctx->x[23], word(id), ctx->x[21], ctx->x[24]});
    const uint64_t kind = guest_image_addr(static_cast<int32_t>(ctx->x[22]) != 0 ? kParallelString : kSyncString);
    call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kStackFullKind), kind});
    return;
  }
  FieldEventInfo* r = info_of(slot_of(f, event, d));
  r->state = 1;
  r->owner = event;
  // Derived from the script and not from the owner: a field event that runs a common event's
  // script gets 1 here.
  r->common = script >= f->event_count ? 1 : 0;
  r->step = static_cast<int32_t>(ctx->x[21]);
  r->parallel = static_cast<int32_t>(ctx->x[22]);
  r->script = script;
  r->line = static_cast<int32_t>(ctx->x[24]);
  // The depth counts stored records, so the new record at slot d makes it d + 1. Until this write,
  // the slot is not part of the stack.
  guest_write<int32_t>(depth_at(f, event), d + 1);
}

// Null when the stack is empty; else its top record, taken off (state 0).
GUEST_FUNCTION(FieldClass_PopEventInfo, 0x3d1ad4, "FieldClass::PopEventInfo(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t event = guest_int(ctx, 1);
  const int32_t d = depth_of(f, event);
  if (d <= 0) return guest_return_pointer(ctx, 0);
  // Only the depth goes down; the record stays in its slot. The returned address therefore keeps
  // its fields until the next push on this stack overwrites them.
  guest_write<int32_t>(depth_at(f, event), d - 1);
  const uint64_t r = slot_of(f, event, d - 1);
  info_of(r)->state = 0;
  guest_return_pointer(ctx, r);
}

GUEST_FUNCTION(FieldClass_PushEventInfoCopy, 0x3d1968, "FieldClass::PushEventInfoCopy(int*)") {
  GuestFrame frame(ctx, kOffset, 16);
  // The copy goes on the stack of the record's own owner, with its step and line kept, so the
  // script resumes where it stood.
  push_back(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_FUNCTION(FieldClass_StartEventScript, 0x3d1aa4, "FieldClass::StartEventScript(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  push(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), 0, guest_int(ctx, 2), guest_int(ctx, 3), 0);
}

GUEST_FUNCTION(FieldClass_StartEventScriptAt, 0x3d1abc, "FieldClass::StartEventScriptAt(int, int, int, int)") {
  // As StartEventScript, but beginning at the given line.
  GuestFrame frame(ctx, kOffset, 16);
  push(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), 0, guest_int(ctx, 2), guest_int(ctx, 3),
       guest_int(ctx, 4));
}

GUEST_FUNCTION(FieldClass_StartEvent, 0x3d1d54, "FieldClass::StartEvent(int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t event = static_cast<int32_t>(ctx->x[20]);
  if (!has_stack(field_of(ctx->x[19]), event)) return;
  const bool parallel = parallel_boot(frame, ctx, ctx->x[19], event);
  // The event is both owner and script, so it runs its own lines. The push only queues it; the
  // lines run when MoveEvent_event takes the record off.
  push(frame, ctx, ctx->x[19], event, 0, parallel ? 1 : 0, event, 0);
}

// For the command record's script: the owner's stack at (its depth +
// offset); otherwise the event's own stack at (depth - 1 + offset); an index
// below 0 is 0.
GUEST_FUNCTION(FieldClass_GetEventInfo, 0x3d18fc, "FieldClass::GetEventInfo(int, int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  int32_t event = guest_int(ctx, 1);
  const int32_t offset = guest_int(ctx, 2);
  int64_t at = 0;
  // A running record has been popped, so it lies just above the counted ones. With depth 1, offset
  // 0 gives slot 1, the running record, and offset -1 gives slot 0, its caller. For another event
  // at depth 2, offset 0 gives slot 1, the top.
  if (event == f->registry.script) {
    event = f->registry.owner;
    at = int64_t{depth_of(f, event)} + offset;
  } else {
    at = int64_t{depth_of(f, event)} - 1 + offset;
  }
  // An event with depth 0 and offset 0 would give -1 and gets slot 0 instead. The answer can thus
  // be a record that is not active, so a caller who needs a running one has to look at its state.
  if (at < 0) at = 0;
  if (!has_stack(f, event) || at >= kStackRecords) return guest_return_pointer(ctx, 0);
  guest_return_pointer(ctx, slot_of(f, event, static_cast<int32_t>(at)));
}

GUEST_FUNCTION(FieldClass_IsRootEventInfoActive, 0x3d1d34, "FieldClass::IsRootEventInfoActive(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t event = guest_int(ctx, 1);
  // Reads the state and not the depth. PopEventInfo sets the state to 0, so the root record counts
  // as inactive while it is off the stack.
  guest_return_bool(ctx, has_stack(f, event) && info_of(slot_of(f, event, 0))->state == 1);
}

// The bottom record waits, or the event is inside a call.
GUEST_NAMED(FieldClass_IsRootEventWait, "FieldClass::IsRootEventWait(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t event = guest_int(ctx, 1);
  if (!has_stack(f, event)) return guest_return_bool(ctx, false);
  // Step 3 is the wait step that MoveEvent_event stores. A depth above 1 means that another record
  // lies on top of the root.
  guest_return_bool(ctx, info_of(slot_of(f, event, 0))->step == 3 || depth_of(f, event) > 1);
}

GUEST_FUNCTION(FieldClass_IsEventInfoActive, 0x3d21b8, "FieldClass::IsEventInfoActive(int*)") {
  guest_return_bool(ctx, info_of(guest_pointer(ctx, 1))->state == 1);
}

GUEST_FUNCTION(FieldClass_IsEventRunning, 0x3d21c8, "FieldClass::IsEventRunning(int)") {
  // Counts records on the stack only: an event whose single record has been taken off to run
  // answers false until it is put back.
  guest_return_bool(ctx, depth_of(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1)) > 0);
}

GUEST_FUNCTION(FieldClass_IsEventInfoSync, 0x3d21e0, "FieldClass::IsEventInfoSync(int*)") {
  // Synchronous is the opposite of parallel: such a record, once put back, makes MoveEvent_event
  // answer false.
  guest_return_bool(ctx, info_of(guest_pointer(ctx, 1))->parallel == 0);
}

GUEST_FUNCTION(FieldClass_IsEventArgumentZero, 0x3d21f0, "FieldClass::IsEventArgumentZero(int)") {
  // Tests the number itself; neither the field nor an event is looked at.
  guest_return_bool(ctx, guest_int(ctx, 1) == 0);
}

GUEST_FUNCTION(FieldClass_IsEventInfoOwnerRunning, 0x3d21fc, "FieldClass::IsEventInfoOwnerRunning(int*)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  // Asks about the owner's stack and not the script's, since that is where the record is kept.
  guest_return_bool(ctx, depth_of(f, info_of(guest_pointer(ctx, 1))->owner) > 0);
}

GUEST_FUNCTION(FieldClass_GetEventInfoStep, 0x3d2258, "FieldClass::GetEventInfoStep(int*)") {
  guest_return_int(ctx, info_of(guest_pointer(ctx, 1))->step);
}

GUEST_FUNCTION(FieldClass_IsEventStartEnabled, 0x3d2260, "FieldClass::IsEventStartEnabled()") {
  // The hold stops MoveEvent_event from starting events by their boot conditions. StartEvent and
  // CallCommonEvent push without asking it.
  guest_return_bool(ctx, field_of(guest_pointer(ctx, 0))->event_start_hold == 0);
}

GUEST_FUNCTION(FieldClass_SetEventInfoStep, 0x3d2274, "FieldClass::SetEventInfoStep(int*, int)") {
  // The value is not checked here, but MoveEvent_event ends in a fatal error for a step outside 0
  // to kSteps - 1.
  info_of(guest_pointer(ctx, 1))->step = guest_int(ctx, 2);
}

GUEST_FUNCTION(FieldClass_SetEventInfoWait, 0x3d227c, "FieldClass::SetEventInfoWait(int*, int, int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  // The wait belongs to the owner, so the records on one stack share it. The record's step is not
  // changed here; it has to be set separately to make the record wait.
  const uint64_t w =
      call_args(frame, ctx, FieldClass_GetWaitInfo, {ctx->x[19], word(info_of(guest_pointer(ctx, 1))->owner)});
  call_args(frame, ctx, FieldClass_SetWait, {ctx->x[19], w, ctx->x[20], ctx->x[21]});
}

// ---- The command record -----------------------------------------------------------------

GUEST_FUNCTION(FieldClass_InitEventRegistry, 0x3d17d0, "FieldClass::InitEventRegistry(int*)") {
  reset_registry(registry_of(guest_pointer(ctx, 1)));
}

GUEST_FUNCTION(FieldClass_SetRegistry, 0x3d22a0, "FieldClass::SetRegistry(int*, int, int, int)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  // Sets the outcome and the two lines it may lead to. After a wait, action 1 makes the record go
  // on at the positive line.
  r->action = guest_int(ctx, 2);
  r->positive_line = guest_int(ctx, 3);
  r->negative_line = guest_int(ctx, 4);
}

GUEST_FUNCTION(FieldClass_SetRegistryExit, 0x3d22ac, "FieldClass::SetRegistryExit(int*)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  // The action and the line are two neighbouring words in the image, so both change with the
  // image's data.
  const uint64_t exit = guest_image_addr(field_image::kExitAction);
  r->action = guest_read<int32_t>(exit);
  r->positive_line = guest_read<int32_t>(exit + 4);
  r->negative_line = 0;
}

GUEST_FUNCTION(FieldClass_SetRegistryWait, 0x3d22c0, "FieldClass::SetRegistryWait(int*, int)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  r->wait = 1;
  r->wait_kind = guest_int(ctx, 2);
  // Cleared so that a parameter from an earlier command does not remain; the form with a parameter
  // sets it instead.
  r->wait_param = 0;
}

GUEST_FUNCTION(FieldClass_SetRegistryWait_param, 0x3d22d0, "FieldClass::SetRegistryWait(int*, int, int)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  r->wait = 1;
  r->wait_kind = guest_int(ctx, 2);
  r->wait_param = guest_int(ctx, 3);
}

GUEST_FUNCTION(FieldClass_SetRegistryCall, 0x3d22e0, "FieldClass::SetRegistryCall(int*, int, int)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  // Only notes the wish to call an event: nothing is pushed here.
  r->call = 1;
  r->call_event = guest_int(ctx, 2);
  r->call_line = guest_int(ctx, 3);
  r->call_extra = 0;
}

GUEST_FUNCTION(FieldClass_SetRegistryMode, 0x3d22f0, "FieldClass::SetRegistryMode(int*, int)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  r->mode_change = 1;
  r->mode = guest_int(ctx, 2);
  // The plain form takes back a force left in the record by an earlier request.
  r->force = 0;
}

GUEST_FUNCTION(FieldClass_SetRegistryMode_force, 0x3d2300, "FieldClass::SetRegistryMode(int*, int, bool)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  r->mode_change = 1;
  r->mode = guest_int(ctx, 2);
  // The bool is tested by its low byte and stored as exactly 0 or 1.
  r->force = (guest_uint(ctx, 3) & 0xff) != 0 ? 1 : 0;
}

GUEST_FUNCTION(FieldClass_SetRegistryModeForce, 0x3d2314, "FieldClass::SetRegistryModeForce(int*, int)") {
  FieldEventRegistry* r = registry_of(guest_pointer(ctx, 1));
  r->mode_change = 1;
  r->mode = guest_int(ctx, 2);
  r->force = 1;
}

GUEST_FUNCTION(FieldClass_GetScriptCommand, 0x3d2324, "FieldClass::GetScriptCommand(char*)") {
  // The command is the first byte of the line, read without sign, so it ranges from 0 to 255.
  guest_return_int(ctx, guest_read<uint8_t>(guest_pointer(ctx, 1)));
}

// ---- Starting and stepping events -----------------------------------------------------------

GUEST_NAMED(FieldClass_GetEventBootCondition, "FieldClass::GetEventBootCondition(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {guest_pointer(ctx, 0), guest_uint(ctx, 1)});
  // Byte 8 of the event's data. An event without data gives 0, which CheckStartEvent refuses and
  // which does not count as parallel.
  guest_return_int(ctx, h != 0 ? guest_read<uint8_t>(h + 8) : 0);
}

GUEST_NAMED(FieldClass_CheckStartEvent, "FieldClass::CheckStartEvent(int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t event = static_cast<int32_t>(ctx->x[20]);
  if (!has_stack(field_of(ctx->x[19]), event)) return guest_return_bool(ctx, false);
  // An active root record means that the event has already started, and a second start would stack
  // it on itself.
  if (info_of(slot_of(field_of(ctx->x[19]), event, 0))->state == 1) return guest_return_bool(ctx, false);
  const int32_t c = call_int(frame, ctx, FieldClass_GetEventBootCondition, {ctx->x[19], ctx->x[20]});
  // Conditions count from 1, so the check must come before c - 1 indexes the table; 0 would read
  // the byte in front of it.
  if (c < 1 || c > field_image::kBootConditions) return guest_return_bool(ctx, false);
  const uint8_t test = guest_read<uint8_t>(guest_image_addr(field_image::kBootTests) + static_cast<uint64_t>(c - 1));
  // Triggers are matched by event id and not by index, so the id is fetched once for all cases.
  ctx->x[21] = static_cast<uint32_t>(call_int(frame, ctx, FieldClass_GetEventID_index, {ctx->x[19], ctx->x[20]}));
  auto trigger = [&](int32_t type) {
    return call_bool(frame, ctx, FieldClass_CheckTrigger, {ctx->x[19], word(type), ctx->x[21]});
  };
  using namespace field_image;
  switch (test) {
    case kBootTrigger30:
      return guest_return_bool(ctx, trigger(30));
    case kBootTrigger25:
      return guest_return_bool(ctx, trigger(25));
    case kBootTrigger26:
      return guest_return_bool(ctx, trigger(26));
    case kBootTrigger27:
      return guest_return_bool(ctx, trigger(27));
    case kBootTrigger28:
      return guest_return_bool(ctx, trigger(28));
    case kBootTrigger29:
      return guest_return_bool(ctx, trigger(29));
    case kBootAppear:
    case kBootAppearToo:
      // Looks for the first event with this id. If two events share an id, the data tested is that
      // of the lower index, even when the higher one asked.
      for (ctx->x[22] = 0;; ++ctx->x[22]) {
        if (static_cast<int64_t>(ctx->x[22]) >= call_int(frame, ctx, FieldClass_GetTotalEventCount, {ctx->x[19]}))
          return guest_return_bool(ctx, false);
        if (call_int(frame, ctx, FieldClass_GetEventID_index, {ctx->x[19], ctx->x[22]}) ==
            static_cast<int32_t>(ctx->x[21])) {
          const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], ctx->x[22]});
          return guest_return_bool(ctx, call_bool(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], h}));
        }
      }
    default:
      guest_fatal_jump_table(ctx, kBootTests + static_cast<uint64_t>(c - 1), kBootTestCode + 4 * uint64_t{test});
  }
}

// w1 the event, w2 the flag (false: an earlier event holds the field);
// returns the flag for the events after it.
GUEST_NAMED(FieldClass_MoveEvent_event, "FieldClass::MoveEvent(int, bool)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  // Reduced to 0 or 1 because only the low byte of a guest bool counts.
  ctx->x[21] = (guest_uint(ctx, 2) & 0xff) != 0 ? 1 : 0;
  const int32_t event = static_cast<int32_t>(ctx->x[20]);
  const bool flag = ctx->x[21] != 0;
  if (!has_stack(field_of(ctx->x[19]), event)) return guest_return_bool(ctx, flag);
  // The hold is tested first, so no trigger is asked while starts are held. Records already on the
  // stack still run.
  if (field_of(ctx->x[19])->event_start_hold == 0 &&
      call_bool(frame, ctx, FieldClass_CheckStartEvent, {ctx->x[19], ctx->x[20]})) {
    const bool parallel = parallel_boot(frame, ctx, ctx->x[19], event);
    push(frame, ctx, ctx->x[19], event, 0, parallel ? 1 : 0, event, 0);
  }
  // Nothing to run: the flag passes through unchanged, so an idle event has no effect on the ones
  // after it.
  if (depth_of(field_of(ctx->x[19]), event) == 0) return guest_return_bool(ctx, flag);
  // The record runs off the stack, so a path that wants it to go on at the next step has to push
  // it back.
  ctx->x[22] = call_args(frame, ctx, FieldClass_PopEventInfo, {ctx->x[19], ctx->x[20]});
  // An earlier synchronous event stops only other synchronous ones; a parallel record goes on
  // although the flag is false.
  if (!flag && info_of(ctx->x[22])->parallel == 0) return guest_return_bool(ctx, false);
  ctx->x[23] = 0;  // lines run this step
  // For a record put back to go on later. A synchronous one turns the flag to false and so holds
  // the events after it; a parallel one leaves the flag as it was.
  auto finish = [&] { return guest_return_bool(ctx, flag && info_of(ctx->x[22])->parallel != 0); };
  for (;;) {
    if (call_bool(frame, ctx, FieldClass_IsUpdateNextSceneChange, {ctx->x[19]})) return guest_return_bool(ctx, flag);
    FieldEventInfo* r = info_of(ctx->x[22]);
    const int32_t step = r->step;
    using namespace field_image;
    // The step indexes a byte table, so it must be in range before the read below.
    if (step < 0 || step >= kSteps) guest_fatal_jump_table(ctx, kStepHandlers, static_cast<uint32_t>(step));
    const uint8_t handler = guest_read<uint8_t>(guest_image_addr(kStepHandlers) + static_cast<uint64_t>(step));
    switch (handler) {
      case kStepStart:
        // A new record starts at step 0 and runs its first line in this same call, on the next
        // pass of the loop.
        r->step = 1;
        break;
      case kStepRun:
        if (++ctx->x[23] > kLineBound) {
          push_back(frame, ctx, ctx->x[19], ctx->x[22]);
          return finish();
        }
        // The interpreter runs one line and answers the next step, which decides the handler of
        // the next pass.
        r->step = call_int(frame, ctx, FieldClass_MoveEventScript, {ctx->x[19], ctx->x[22]});
        break;
      case kStepWait: {
        const uint64_t w = call_args(frame, ctx, FieldClass_GetWaitInfo, {ctx->x[19], word(r->owner)});
        FieldEventRegistry* reg = &field_of(ctx->x[19])->registry;
        reset_registry(reg);
        // Action 2 is a neutral start: if it is 1 after MoveWait, the wait itself has set it.
        reg->action = 2;
        const uint64_t reg_addr = guest_addr(reg);
        if (call_bool(frame, ctx, FieldClass_MoveWait, {ctx->x[19], w, reg_addr})) {
          // Still waiting: the record goes back with its step and line unchanged, so the same wait
          // is tested again at the next step.
          push_back(frame, ctx, ctx->x[19], ctx->x[22]);
          return finish();
        }
        // Both pointers are taken again after the guest call, from the addresses kept in the
        // register and the field.
        r = info_of(ctx->x[22]);
        reg = &field_of(ctx->x[19])->registry;
        // Only action 1 moves the line. With any other outcome the script continues at the line
        // the record already has.
        if (reg->action == 1) r->line = reg->positive_line;
        r->step = 1;
        break;
      }
      case kStepCallMade:
        // The step is set so that this record runs on later, then the loop goes on with the record
        // now on top of the owner's stack, without waiting for the next field step.
        r->step = 1;
        ctx->x[22] = call_args(frame, ctx, FieldClass_PopEventInfo, {ctx->x[19], word(r->owner)});
        if (ctx->x[22] == 0) return guest_return_bool(ctx, flag);
        break;
      case kStepEnded:
        // With no record left the event is over, and the flag passes on unchanged: a finished
        // event holds nobody. Otherwise the record below, the caller, goes on in the same step.
        if (depth_of(field_of(ctx->x[19]), r->owner) == 0) return guest_return_bool(ctx, flag);
        ctx->x[22] = call_args(frame, ctx, FieldClass_PopEventInfo, {ctx->x[19], word(r->owner)});
        break;
      case kStepWaitSet:
        // Must be set before the record is pushed back, because push_back stores the step it
        // finds. The wait is then first tested at the next field step.
        r->step = 3;
        push_back(frame, ctx, ctx->x[19], ctx->x[22]);
        return finish();
      default:
        guest_fatal_jump_table(ctx, kStepHandlers + static_cast<uint64_t>(step),
                               kStepHandlerCode + 4 * uint64_t{handler});
    }
  }
}

// Every event once, in index order, until a change of the main mode is
// pending.
GUEST_NAMED(FieldClass_MoveEvent, "FieldClass::MoveEvent()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Comes before the loop, so the events are stepped with the appearance of this field step.
  call_args(frame, ctx, FieldClass_UpdateEventAppear, {ctx->x[19]});
  ctx->x[21] = 1;
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    // The total is asked again for each event, so a count that changes during a script is
    // respected at once.
    const int64_t total =
        int64_t{field_of(ctx->x[19])->event_count} + call_int(frame, ctx, FieldClass_GetCommonEventCount, {ctx->x[19]});
    if (static_cast<int64_t>(ctx->x[20]) >= total) break;
    if (call_bool(frame, ctx, FieldClass_IsUpdateNextMainMode, {ctx->x[19]})) break;
    // The flag is handed from event to event and, once false, stays false. If event 2 is
    // synchronous and waits, a synchronous event 3 runs no lines in this step, while a parallel
    // event 4 does.
    ctx->x[21] = call_bool(frame, ctx, FieldClass_MoveEvent_event, {ctx->x[19], ctx->x[20], ctx->x[21]}) ? 1 : 0;
  }
}

GUEST_FUNCTION(FieldClass_MoveEventForce, 0x3d2034, "FieldClass::MoveEventForce(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  guest_return_bool(ctx,
                    call_bool(frame, ctx, FieldClass_MoveEvent_event, {guest_pointer(ctx, 0), guest_uint(ctx, 1), 1}));
}

// ---- Common events from outside ---------------------------------------------------------------

// The first event with the id started on its own stack.
GUEST_NAMED(FieldClass_CallCommonEvent, "FieldClass::CallCommonEvent(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Kept as 32 bits and read back with its sign, so the -1 for an unknown id is seen as negative
  // below, and nothing is pushed.
  ctx->x[20] = static_cast<uint32_t>(index_of_id(frame, ctx, ctx->x[19], guest_int(ctx, 1)));
  const int32_t event = static_cast<int32_t>(ctx->x[20]);
  if (event < 0) return;
  const bool parallel = parallel_boot(frame, ctx, ctx->x[19], event);
  push(frame, ctx, ctx->x[19], event, 0, parallel ? 1 : 0, event, 0);
}

GUEST_FUNCTION(FieldClass_RunCommonEvent, 0x3d1ef0, "FieldClass::RunCommonEvent(int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  call_args(frame, ctx, FieldClass_CallCommonEvent, {ctx->x[19], ctx->x[20]});
  // CallCommonEvent returns nothing, so the index is looked up again. For an unknown id it is -1,
  // which has no stack, and MoveEvent_event hands back the true it was given.
  const int32_t event = index_of_id(frame, ctx, ctx->x[19], static_cast<int32_t>(ctx->x[20]));
  guest_return_bool(ctx, call_bool(frame, ctx, FieldClass_MoveEvent_event, {ctx->x[19], word(event), 1}));
}

// Starts and runs the event with the id at once; script variable 0.
GUEST_NAMED(FieldClass_GetResultCommonEvent, "FieldClass::GetResultCommonEvent(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  call_args(frame, ctx, FieldClass_CallCommonEvent, {ctx->x[19], ctx->x[20]});
  const int32_t event = index_of_id(frame, ctx, ctx->x[19], static_cast<int32_t>(ctx->x[20]));
  call_args(frame, ctx, FieldClass_MoveEvent_event, {ctx->x[19], word(event), 1});
  // The variable is how a script returns its result. If the event is unknown or stops at a wait
  // first, this is whatever the variable holds at that moment.
  guest_return_int(ctx, field_of(ctx->x[19])->vars_v2[0]);
}

// w1 the item's field-use number: its two flags, its common event at once,
// then the common event after item use at its turn.
GUEST_NAMED(FieldClass_CallItemEvent, "FieldClass::CallItemEvent(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const uint64_t sys = field_of(ctx->x[19])->system_data;
  // Index 70, for example, is bit 6 of word 2. The bound follows from the size of the array, so it
  // keeps in step with the field's layout.
  auto set_flag = [&](int64_t index) {
    FieldClass* f = field_of(ctx->x[19]);
    constexpr int64_t kFlags = 32 * static_cast<int64_t>(sizeof(f->flags_f1) / sizeof(f->flags_f1[0]));
    if (index < 0 || index >= kFlags) return;
    f->flags_f1[index / 32] |= 1u << (index & 31);
  };
  set_flag(guest_read<uint8_t>(sys + kItemFlag));
  // Adds the item's number to a base from the system data, in 64 bits so that a large number
  // cannot wrap into the valid range.
  set_flag(int64_t{guest_read<uint8_t>(sys + kItemFlagBase)} + static_cast<int32_t>(ctx->x[20]));
  // A function and not a stored value, so the second id is built from the system data as it is
  // after the item's event has run.
  auto base = [&] {
    return static_cast<uint32_t>(
        call_int(frame, ctx, GetBuffToWord, {field_of(ctx->x[19])->system_data, word(kCommonBaseWord)}));
  };
  // The word gives the upper part of the id and the byte the lower: 0x300 and 0x12 make 0x312.
  // With OR this equals a sum only when the two share no set bits.
  const uint32_t item_event = base() | guest_read<uint8_t>(field_of(ctx->x[19])->system_data + kItemEvent);
  call_args(frame, ctx, FieldClass_CallCommonEvent, {ctx->x[19], item_event});
  const int32_t event = index_of_id(frame, ctx, ctx->x[19], static_cast<int32_t>(item_event));
  // Runs now, before the second event is started, so what it changes is already in place when that
  // one gets its turn.
  call_args(frame, ctx, FieldClass_MoveEvent_event, {ctx->x[19], word(event), 1});
  const uint32_t after = base() | guest_read<uint8_t>(field_of(ctx->x[19])->system_data + kItemAfterEvent);
  // Only pushed: its lines run when the field's MoveEvent comes to its index.
  call_args(frame, ctx, FieldClass_CallCommonEvent, {ctx->x[19], after});
}

// The wait step as a function: true while waiting; a wait that ended with
// action 1 moves the record to the positive line.
GUEST_FUNCTION(FieldClass_MoveEventWait, 0x3d28a4, "FieldClass::MoveEventWait(int*)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t w = call_args(frame, ctx, FieldClass_GetWaitInfo, {ctx->x[19], word(info_of(ctx->x[20])->owner)});
  FieldEventRegistry* reg = &field_of(ctx->x[19])->registry;
  reset_registry(reg);
  // The same default as in MoveEvent_event, so that a leftover action 1 cannot pass for the result
  // of this wait.
  reg->action = 2;
  if (call_bool(frame, ctx, FieldClass_MoveWait, {ctx->x[19], w, guest_addr(reg)})) return guest_return_bool(ctx, true);
  reg = &field_of(ctx->x[19])->registry;
  // Only the line changes here. The step and the stack are left as they are, so the caller has to
  // move the record on.
  if (reg->action == 1) info_of(ctx->x[20])->line = reg->positive_line;
  guest_return_bool(ctx, false);
}
