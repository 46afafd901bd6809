// The event script interpreter: the command dispatcher with its default
// handler, the script work parameters and the operand reader of the
// commands with indirect operands.
//
// Safe forms (scripts are the player's data): operands are read inside the
// line's copy (script_line.h), bytes past it read 0; an indirect operand
// naming a script variable outside 0-31 reads 0.
#include <cstring>

#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_image.h"
#include "game/field/field_mode.guest.h"
#include "game/field/script_commands.h"
#include "game/field/script_interpreter.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

// The static_assert in GetScriptWorkParams ties this to the length of script_params, so changing
// only one of the two stops the build.
constexpr int32_t kWorkParams = 10;
constexpr int32_t kScriptVariables = 32;

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

// The n bytes start at the field the caller names and can run over the fields behind it, so the
// field order of FieldEventRegistry must match the image constants.
void copy_constant(uint64_t to, uint64_t image_offset, size_t n) {
  std::memcpy(guest_ptr<uint8_t>(to), guest_ptr<uint8_t>(guest_image_addr(image_offset)), n);
}

}  // namespace

// The ten work parameters zeroed; their address.
GUEST_NAMED(FieldClass_GetScriptWorkParams, "FieldClass::GetScriptWorkParams()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The array belongs to the field and is shared by all callers: each call wipes the operands read
  // before it, and entries a command does not fill read 0.
  for (int32_t& p : f->script_params) p = 0;
  static_assert(sizeof(f->script_params) / sizeof(f->script_params[0]) == kWorkParams);
  guest_return_pointer(ctx, guest_addr(&f->script_params[0]));
}

// x1 line, w2 pos (the mask byte), w3 count, x4 out: operand i is w[pos + 1
// + 2i], or script variable V2[operand] when bit i of the mask is set.
GUEST_NAMED(FieldClass_ReadScriptVariableParamsOfShort,
            "FieldClass::ReadScriptVariableParamsOfShort(char*, int, int, int*)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const ScriptLine line = ScriptLine::of_command(f, guest_pointer(ctx, 1));
  const int64_t pos = guest_int(ctx, 2);
  const int32_t count = guest_int(ctx, 3);
  const uint64_t out = guest_pointer(ctx, 4);
  // A count of 0 or less leaves out untouched; otherwise the caller must provide room for count
  // 32-bit values there.
  if (count < 1) return;
  const uint32_t mask = line.b(pos);
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = line.w(pos + 1 + 2 * int64_t{i});
    // With pos 1 and mask 0x02, operand 0 is w[2] as written, and operand 1 is vars_v2[7] when
    // w[4] is 7. The mask is one byte, so operands from the ninth on are taken as written; the i <
    // 32 test keeps the shift defined.
    if (i < 32 && ((mask >> i) & 1) != 0) v = v >= 0 && v < kScriptVariables ? f->vars_v2[v] : 0;
    guest_write<int32_t>(out + 4 * static_cast<uint64_t>(i), v);
  }
}

// x1 the line, x2 the command record: the command's handler by opcode.
GUEST_FUNCTION(FieldClass_MoveScript, 0x3d292c, "FieldClass::MoveScript(char*, int*)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  // of_command finds the line's bound through the registry's script and line, which
  // MoveEventScript fills in before it calls here.
  ScriptCommand c{frame, ctx, ScriptLine::of_command(field_of(ctx->x[19]), ctx->x[20]), 0};
  c.opcode = c.line.opcode();
  // This test must come before the handler lookup, which is made with the opcode as it stands.
  if (c.opcode >= kScriptOpcodes) return script_command_default(c);
  script_command(c.opcode).handler(c);
}

// Leaves the registry alone, so an unknown opcode keeps the action, wait and call values
// MoveEventScript set beforehand.
void script_command_default(ScriptCommand& c) {
  call_args(c.frame, c.ctx, GameClass_sprintf,
            {game_address(), guest_image_addr(field_image::kUnknownCommandFormat), static_cast<uint32_t>(c.opcode)});
}

void script_command_none(ScriptCommand&) {}

// The result points into the field's work parameters and holds only until the next call; count
// must not exceed ten. The parameters are fetched first because that call zeroes them.
const int32_t* script_operands(ScriptCommand& c, int32_t pos, int32_t count) {
  const uint64_t out = call_args(c.frame, c.ctx, FieldClass_GetScriptWorkParams, {c.field()});
  call_args(c.frame, c.ctx, FieldClass_ReadScriptVariableParamsOfShort,
            {c.field(), c.line_address(), static_cast<uint32_t>(pos), static_cast<uint32_t>(count), out});
  return guest_ptr<int32_t>(out);
}

// Only fills the registry; MoveEventScript carries the request out once the handler has returned.
// The parameter and force are written after the copies, so their values stand whatever the copied
// bytes cover.
void script_wait_request(ScriptCommand& c, uint64_t kind_constant, int32_t parameter) {
  const uint64_t r = c.registry();
  copy_constant(r + offsetof(FieldEventRegistry, wait), kind_constant, 8);
  c.r()->wait_param = parameter;
  copy_constant(r + offsetof(FieldEventRegistry, mode_change), field_image::kNoModeChange, 8);
  c.r()->force = 0;
}

// Takes the kind as a number instead of an image constant; a wait of 1 is the value
// MoveEventScript tests for.
void script_wait_request_kind(ScriptCommand& c, int32_t kind, int32_t parameter) {
  const uint64_t r = c.registry();
  c.r()->wait = 1;
  c.r()->wait_kind = kind;
  c.r()->wait_param = parameter;
  copy_constant(r + offsetof(FieldEventRegistry, mode_change), field_image::kNoModeChange, 8);
  c.r()->force = 0;
}

// Takes 16 bytes from wait on and 8 from mode on out of the image and sets no field by hand, so
// the chosen pair of constants decides the whole request.
void script_preset_request(ScriptCommand& c, uint64_t preset_constant, uint64_t mode_constant) {
  const uint64_t r = c.registry();
  copy_constant(r + offsetof(FieldEventRegistry, wait), preset_constant, 16);
  copy_constant(r + offsetof(FieldEventRegistry, mode), mode_constant, 8);
}

// x1 the running record: runs its line; 1 line done, 2 wait set, 4 call
// made, 5 script ended.
GUEST_FUNCTION(FieldClass_MoveEventScript, 0x3d2608, "FieldClass::MoveEventScript(int*)") {
  HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  auto info = [&] { return guest_ptr<FieldEventInfo>(ctx->x[20]); };
  auto count_of = [&](int32_t script) {
    const FieldClass* f = field_of(ctx->x[19]);
    const int64_t total = int64_t{f->event_count} + f->common_event_count;
    // An unknown script counts as having no lines, so any line number is past its end. The total
    // is summed in 64 bits, where the two counts cannot overflow.
    if (script < 0 || script >= total || f->event_line_counts == 0) return 0;
    return guest_read<int32_t>(f->event_line_counts + 4 * static_cast<uint64_t>(script));
  };
  const int32_t script = info()->script;
  if (info()->line < 0 || info()->line >= count_of(script)) return guest_return_int(ctx, 5);
  // The command record.
  const int32_t id = static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_GetEventID_index, {ctx->x[19], static_cast<uint32_t>(script)}));
  FieldEventRegistry* r = &field_of(ctx->x[19])->registry;
  *r = FieldEventRegistry{};
  // Script and line must be in place before MoveScript runs, because of_command compares that
  // entry with the line it is given.
  r->script = script;
  r->owner = info()->owner;
  r->id = id;
  r->line = info()->line;
  // The starting action, which the handler may replace; after the handler it indexes
  // kNextLineActions to choose where the record goes.
  r->action = 3;
  const ScriptLine line = ScriptLine::of_event(field_of(ctx->x[19]), script, info()->line);
  ctx->x[21] = line.address();
  call_args(frame, ctx, FieldClass_MoveScript, {ctx->x[19], ctx->x[21], guest_addr(r)});
  // The observe rule.
  using namespace field_image;
  // Read from the line captured before the handler ran, while info()->line has not been moved yet.
  const int32_t op = line.opcode();
  uint32_t bits = 0;
  if (op == 107) {
    bits = 0x4;
  } else if (op == 111 || op == 113) {
    // Two of the table's bits together: 0x10 as for kObserveMembers and 0x08 as for kObserveItem.
    bits = 0x18;
  } else if (op >= kFirstObserveOpcode && op < kFirstObserveOpcode + kObserveOpcodes) {
    const uint64_t at = guest_image_addr(kObserveBits) + static_cast<uint64_t>(op - kFirstObserveOpcode);
    const uint8_t v = guest_read<uint8_t>(at);
    switch (v) {
      case kObserveMembers:
        bits = 0x10;
        break;
      case kObserveNone:
        break;
      case kObserveVariable:
        bits = 0x4;
        break;
      case kObserveFlags:
        bits = 0x3;
        break;
      case kObserveTimer:
        bits = 0x20;
        break;
      case kObserveItem:
        bits = 0x8;
        break;
      default:
        guest_fatal_jump_table(ctx, kObserveBits + static_cast<uint64_t>(op - kFirstObserveOpcode), v);
    }
  }
  // One shared bit is enough: bits 0x18 against an observe_word of 0x08 brings the update, against
  // 0x04 it does not.
  if ((bits & field_of(ctx->x[19])->observe_word) != 0)
    call_args(frame, ctx, FieldClass_UpdateEventAppear, {ctx->x[19]});
  // The next line.
  r = &field_of(ctx->x[19])->registry;
  // An action outside the table leaves the line where it is, so the same line is up again on the
  // record's next run, as with kLineKeep.
  if (r->action >= 0 && r->action < kNextLineActionCount) {
    const uint8_t how = guest_read<uint8_t>(guest_image_addr(kNextLineActions) + static_cast<uint64_t>(r->action));
    switch (how) {
      case kLineNegative:
        info()->line = r->negative_line;
        break;
      case kLinePositive:
        info()->line = r->positive_line;
        break;
      case kLineNext:
        info()->line = arm::add(info()->line, 1);
        break;
      case kLineEnd:
        // The count itself is the first line number past the end, so the range checks here and at
        // the top both give 5 for it.
        info()->line = count_of(script);
        break;
      case kLineKeep:
        break;
      default:
        guest_fatal_jump_table(ctx, kNextLineActions + static_cast<uint64_t>(r->action), how);
    }
  }
  // A mode change; a parallel record's only when forced.
  if (r->mode_change == 1 && (r->force == 1 || info()->parallel == 0)) {
    const int32_t param = r->wait == 1 ? info()->owner : 0;
    call_args(frame, ctx, FieldClass_SetNextMode_param,
              {ctx->x[19], static_cast<uint32_t>(r->mode), static_cast<uint32_t>(param)});
  }
  r = &field_of(ctx->x[19])->registry;
  int32_t result = 0;
  // A call wins over a wait: when a line asks for both, no wait is set.
  if (r->call == 1) {
    // Copied by value so that both pushes use the same owner and parallel, whatever the first push
    // does to the record.
    const FieldEventInfo i = *info();
    const int32_t event = r->call_event, at = r->call_line;
    auto push = [&](int32_t step, int32_t s, int32_t l) {
      call_args(frame, ctx, FieldClass_PushEventInfo,
                {ctx->x[19], static_cast<uint32_t>(i.owner), static_cast<uint32_t>(step),
                 static_cast<uint32_t>(i.parallel), static_cast<uint32_t>(s), static_cast<uint32_t>(l)});
    };
    push(i.step, i.script, i.line);
    push(0, event, at);
    result = 4;
  } else if (r->wait == 1) {
    const int32_t kind = r->wait_kind, param = r->wait_param;
    const uint64_t w =
        call_args(frame, ctx, FieldClass_GetWaitInfo, {ctx->x[19], static_cast<uint32_t>(info()->owner)});
    call_args(frame, ctx, FieldClass_SetWait,
              {ctx->x[19], w, static_cast<uint32_t>(kind), static_cast<uint32_t>(param)});
    result = 2;
  } else {
    result = info()->line >= 0 && info()->line < count_of(script) ? 1 : 5;
  }
  r = &field_of(ctx->x[19])->registry;
  // With script at -1, of_event finds no entry, so a later of_command falls back to the line's own
  // tracked block. The clearing below stops short of mode, which stays until the next run assigns
  // a fresh registry.
  r->script = r->owner = -1;
  std::memset(reinterpret_cast<uint8_t*>(r) + offsetof(FieldEventRegistry, id), 0,
              offsetof(FieldEventRegistry, mode) - offsetof(FieldEventRegistry, id));
  guest_return_int(ctx, result);
}
