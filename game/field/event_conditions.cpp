// The event script's condition command and its flag and variable commands:
// two references compared by an operator (a failed condition sends the
// script to its jump line), a flag cleared, set or toggled, a variable
// computed from itself, an operator and a reference.
//
// Safe forms (operands come from scripts): an indirect operand outside V2's
// 32 variables reads 0; flags and variables of the commands' own kind
// tables are changed only inside their kind's size and the scenario slots.
#include <cstddef>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_conditions.guest.h"
#include "game/field/event_references.guest.h"
#include "game/field/event_references.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_flags.h"
#include "game/field/field_image.h"
#include "game/field/script_line.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

using namespace field_image::conditions;

using field_references::Relations;
// Handler bytes in the order !=, ==, >, <, >=, <=, &, |. The position of a byte gives the
// relation, so the order must match the switch in relation_holds.
constexpr Relations kIfRelations = {0, 18, 21, 24, 27, 30, 40, 43};
constexpr Relations kCompareRelations = {0, 17, 20, 23, 26, 29, 32, 34};
// Handler values of each calculation of a table, in the order +, -, *, /,
// remainder, &, |, ^, the value itself.
using Calculations = uint8_t[9];
// Positions here are not operator numbers. In the image's tables operator 7 gives the value and 8
// gives ^, while here ^ is position 7 and the value position 8; the byte found in the table links
// the two.
constexpr Calculations kVariableCalculations = {0, 4, 8, 12, 17, 59, 63, 75, 64};
constexpr Calculations kCalcCalculations = {0, 2, 4, 6, 9, 28, 30, 32, 33};

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }
// Widens without sign extension when passed as a 64-bit argument, and turns a negative operator
// into a large number that fails the range checks: -1 becomes 0xffffffff.
uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

// Turns an operator into a relation in two steps: the image table gives a handler byte, and its
// position in handlers picks the comparison. The table is read without a range check, so callers
// must first make sure that op is at most 8. Several operators may share a handler, as 8 and 1
// both do for ==.
bool field_references::relation_holds(GuestContext* ctx, uint64_t table, const Relations& handlers, uint32_t op,
                                      int32_t a, int32_t b) {
  const uint8_t v = guest_read<uint8_t>(guest_image_addr(table + op));
  int k = 0;
  while (k < 8 && handlers[k] != v) ++k;
  switch (k) {
    case 0:
      return a != b;
    case 1:
      return a == b;
    case 2:
      return a > b;
    case 3:
      return a < b;
    case 4:
      return a >= b;
    case 5:
      return a <= b;
    case 6:
      // Bitwise test: 6 & 2 holds, 6 & 1 does not.
      return (a & b) != 0;
    case 7:
      return (a | b) != 0;
    default:
      guest_fatal_jump_table(ctx, table + op, v);
  }
}

namespace {

// The calculation operator 0-8 selects; false for a division or remainder
// by zero.
bool calculate(GuestContext* ctx, uint64_t table, const Calculations& handlers, uint32_t op, int32_t cur, int32_t v,
               int32_t& result) {
  // Needs op at most 8, which calculate_or_diagnose checks before it calls.
  const uint8_t value = guest_read<uint8_t>(guest_image_addr(table + op));
  int k = 0;
  while (k < 9 && handlers[k] != value) ++k;
  switch (k) {
    case 0:
      result = arm::add(cur, v);
      return true;
    case 1:
      result = arm::sub(cur, v);
      return true;
    case 2:
      result = arm::mul(cur, v);
      return true;
    case 3:
      // arm::div is used because C++ division is undefined for a zero divisor and for INT_MIN /
      // -1. The latter gives INT_MIN here, and -7 / 2 truncates to -3.
      result = arm::div(cur, v);
      return v != 0;
    case 4:
      // The remainder comes from the truncated quotient, so it takes the sign of cur: for -7 and 2
      // it is -7 - 2 * -3 = -1.
      result = arm::sub(cur, arm::mul(v, arm::div(cur, v)));
      return v != 0;
    case 5:
      result = cur & v;
      return true;
    case 6:
      result = cur | v;
      return true;
    case 7:
      result = cur ^ v;
      return true;
    case 8:
      result = v;
      return true;
    default:
      guest_fatal_jump_table(ctx, table + op, value);
  }
}

// The comparison's diagnostic text: a, the operator's name, b.
void diagnose_compare(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint32_t op, int32_t a, int32_t b) {
  // Uses the first eight bytes of the caller's frame, so a caller must keep nothing it still needs
  // there.
  guest_write<int32_t>(frame.local(0), a);
  guest_write<int32_t>(frame.local(4), b);
  const uint64_t name = call_args(frame, ctx, FieldClass_GetOperatorName, {field, op});
  call_args(frame, ctx, GameClass_sprintf,
            {game_address(), guest_image_addr(kCompareFormat), w(guest_read<int32_t>(frame.local(0))), name,
             w(guest_read<int32_t>(frame.local(4)))});
}

// The result of cur (operator) v, 0 after the diagnostic of a bad operator
// or a division by zero.
int32_t calculate_or_diagnose(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t table,
                              const Calculations& handlers, uint32_t op, int32_t cur, int32_t v) {
  int32_t result = 0;
  // The range check has to come first, as it guards the table read. A result left by a division by
  // zero is dropped, and 0 is returned below.
  if (op <= 8 && calculate(ctx, table, handlers, op, cur, v, result)) return result;
  guest_write<int32_t>(frame.local(0), cur);
  guest_write<int32_t>(frame.local(4), v);
  const uint64_t name = call_args(frame, ctx, FieldClass_GetCalcOperatorName, {field, op});
  call_args(frame, ctx, GameClass_sprintf,
            {game_address(), guest_image_addr(kCalcFormat), w(guest_read<int32_t>(frame.local(0))), name,
             w(guest_read<int32_t>(frame.local(4)))});
  return 0;
}

// The command record's next-line action 0 with the jump line as target.
void jump(uint64_t record, int32_t line) {
  // One 8-byte write clears both the action and the positive line; the target then goes into the
  // negative line after them.
  guest_write<uint64_t>(record + 16, 0);
  guest_write<int32_t>(record + 24, line);
}

// The result stored into the variable through the store table.
void store(GuestContext* ctx, uint64_t field, uint32_t kind, int32_t index, int32_t value) {
  if (kind < 5) {
    static constexpr uint8_t kAreas[5] = {0, 6, 11, 13, 16};
    // An address of 0 means that there is no such variable, and the value is dropped: index 80 of
    // kind 2, which has 80 variables, changes nothing.
    const uint64_t at = field_variable_at(ctx, kVariableStores, kAreas, field, kind, index);
    if (at != 0) guest_write<int32_t>(at, value);
    return;
  }
  static constexpr uint8_t kStores[7] = {0, 50, 54, 58, 56, 60, 43};
  if (kind == 5) field_store_system_value(ctx, kSystemStores, kStores, field, index, value);
}

}  // namespace

// The condition command: on a failed comparison the script jumps. Its
// operands are read inside the line (bytes past its end as 0).
GUEST_NAMED(FieldClass_ScriptIf, "FieldClass::ScriptIf(char*, int*)") {
  // x19 to x22 are callee-saved in the AArch64 calling convention, so the frame must save them
  // before they are overwritten below.
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);  // the command line
  ctx->x[21] = guest_pointer(ctx, 2);  // the command record
  const ScriptLine c = ScriptLine::of_command(field_of(ctx->x[19]), ctx->x[20]);
  const uint8_t bits = c.b(1);
  FieldClass* f = field_of(ctx->x[19]);
  // Bits 0 to 5 of the line's second byte each make one operand indirect, its value then being an
  // index into V2. For example, 0x24 sets bits 2 and 5, so the last parameter of both references
  // is read through V2.
  auto operand = [&](int bit, int32_t v) { return (bits >> bit & 1) != 0 ? field_references::v2(f, v) : v; };
  int32_t* work = f->script_params;
  // Two groups of five words, one for each reference: a tag, the kind and three parameters.
  work[0] = c.b(2);
  work[1] = c.b(3);
  work[2] = operand(0, c.w(4));
  work[3] = operand(1, c.w(6));
  work[4] = operand(2, c.d(8));
  work[5] = c.b(12);
  work[6] = c.b(13);
  work[7] = operand(3, c.w(14));
  work[8] = operand(4, c.w(16));
  work[9] = operand(5, c.d(18));
  // Takes the position of the kind, one past the tag, so the tag is not passed on. The words are
  // read from script_params at the time of the call.
  auto reference = [&](int at) {
    const int32_t* r = field_of(ctx->x[19])->script_params + at;
    return static_cast<int32_t>(
        call_args(frame, ctx, FieldClass_GetReference, {ctx->x[19], w(r[0]), w(r[1]), w(r[2]), w(r[3])}));
  };
  ctx->x[22] = w(reference(1));
  const int32_t b = reference(6), a = static_cast<int32_t>(ctx->x[22]);
  const ScriptLine line = ScriptLine::of_command(field_of(ctx->x[19]), ctx->x[20]);
  const uint8_t bits_now = line.b(1);
  int32_t op = line.w(22);
  // Bit 6 makes the operator indirect too: operator word 2 with V2[2] equal to 3 compares with <
  // instead of >.
  if ((bits_now & 0x40) != 0) op = field_references::v2(field_of(ctx->x[19]), op);
  // Kept at offset 8 because diagnose_compare overwrites offsets 0 and 4 before the jump reads it.
  guest_write<int32_t>(frame.local(8), line.w(24));
  bool holds = false;
  // Unsigned, so negative operators end here as well. holds stays false, and a bad operator
  // therefore jumps like a failed condition.
  if (w(op) > 8)
    diagnose_compare(frame, ctx, ctx->x[19], w(op), a, b);
  else
    holds = field_references::relation_holds(ctx, kIfOperators, kIfRelations, w(op), a, b);
  // A condition that holds leaves the record untouched.
  if (!holds) jump(ctx->x[21], guest_read<int32_t>(frame.local(8)));
}

// Operation 0 clears, 1 sets, 2 toggles the flag.
GUEST_NAMED(FieldClass_SetReferenceFlag, "FieldClass::SetReferenceFlag(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t kind = guest_uint(ctx, 1);
  const int32_t index = guest_int(ctx, 2), op = guest_int(ctx, 3);
  static constexpr uint8_t kClear[5] = {0, 86, 89, 92, 97};
  static constexpr uint8_t kSet[5] = {0, 87, 90, 93, 98};
  static constexpr uint8_t kToggle[5] = {0, 157, 127, 130, 135};
  // Checked before the kind, so a bad operation gives its message for every kind.
  if (op < 0 || op > 2) {
    const uint64_t name = call_args(frame, ctx, FieldClass_GetFlagName, {ctx->x[19], kind});
    call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kFlagOpFormat), name});
    return;
  }
  // An unknown kind changes nothing, and only a toggle reports it.
  if (kind > 5) {
    if (op == 2)
      call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kFlagFormat), kind, w(index)});
    return;
  }
  // The low five bits pick the bit, and index / 32 below picks the word: flag 35 is bit 3 of word
  // 1.
  const uint32_t mask = 1u << (w(index) & 31);
  uint64_t at = 0;
  if (kind == 5) {
    // This kind has a single word, so its index is not range-checked but wraps at 32: 37 means bit
    // 5.
    at = game_address() + offsetof(GameClass, flags_kind5);
  } else if (index >= 0) {
    const uint64_t table = op == 0 ? kFlagClear : op == 1 ? kFlagSet : kFlagToggle;
    const uint8_t(&areas)[5] = op == 0 ? kClear : op == 1 ? kSet : kToggle;
    at = field_flag_word_at(ctx, table, areas, ctx->x[19], kind, arm::div(index, 32));
  }
  // Reached with 0 for a negative index or when the lookup finds no word, such as flag 128 of kind
  // 0, which has four words.
  if (at == 0) return;
  const uint32_t word = guest_read<uint32_t>(at);
  // A toggle sets the bit only if it was clear.
  const bool on = op == 1 || (op == 2 && (word & mask) == 0);
  guest_write<uint32_t>(at, on ? word | mask : word & ~mask);
}

// variable = variable (operator) reference.
GUEST_NAMED(FieldClass_SetReferenceVariable, "FieldClass::SetReferenceVariable(int, int, int, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);  // kind
  ctx->x[21] = guest_uint(ctx, 2);  // index
  ctx->x[22] = guest_uint(ctx, 3);  // operator
  // The four reference arguments wait in the frame, since the GetVariable call may overwrite the
  // argument registers.
  guest_write<uint32_t>(frame.local(0), guest_uint(ctx, 4));
  guest_write<uint32_t>(frame.local(4), guest_uint(ctx, 5));
  guest_write<uint32_t>(frame.local(8), guest_uint(ctx, 6));
  guest_write<uint32_t>(frame.local(12), guest_uint(ctx, 7));
  ctx->x[23] = call_args(frame, ctx, FieldClass_GetVariable, {ctx->x[19], ctx->x[20], ctx->x[21]}) & 0xffffffff;
  const int32_t v = static_cast<int32_t>(
      call_args(frame, ctx, FieldClass_GetReference,
                {ctx->x[19], guest_read<uint32_t>(frame.local(0)), guest_read<uint32_t>(frame.local(4)),
                 guest_read<uint32_t>(frame.local(8)), guest_read<uint32_t>(frame.local(12))}));
  // May reuse frame offsets 0 and 4 for its diagnostic, which is fine only because the reference
  // has been evaluated by now.
  const int32_t result = calculate_or_diagnose(frame, ctx, ctx->x[19], kVariableOperators, kVariableCalculations,
                                               static_cast<uint32_t>(ctx->x[22]), static_cast<int32_t>(ctx->x[23]), v);
  // Runs after a failed calculation too, so 40 / 0 or a bad operator sets the variable to 0.
  store(ctx, ctx->x[19], static_cast<uint32_t>(ctx->x[20]), static_cast<int32_t>(ctx->x[21]), result);
}

// The operator is the middle argument. A bad one gives the diagnostic and 0, the same answer as a
// comparison that fails.
GUEST_FUNCTION(FieldClass_CompareReferenceValue, 0x3cd290, "FieldClass::CompareReferenceValue(int, int, int)") {
  const int32_t a = guest_int(ctx, 1), b = guest_int(ctx, 3);
  const uint32_t op = guest_uint(ctx, 2);
  if (op > 8) {
    GuestFrame frame(ctx, kOffset, 32);
    diagnose_compare(frame, ctx, guest_pointer(ctx, 0), op, a, b);
    return guest_return_int(ctx, 0);
  }
  guest_return_int(ctx, field_references::relation_holds(ctx, kCompareOperators, kCompareRelations, op, a, b) ? 1 : 0);
}

// Writes the same jump as a failed ScriptIf and returns the line.
GUEST_FUNCTION(FieldClass_SetScriptJump, 0x3cd370, "FieldClass::SetScriptJump(int*, int)") {
  const int32_t line = guest_int(ctx, 2);
  jump(guest_pointer(ctx, 1), line);
  guest_return_int(ctx, line);
}

// Computes like SetReferenceVariable but stores nothing. Its operator table uses other handler
// bytes, so table and handler list must be passed as a matching pair.
GUEST_FUNCTION(FieldClass_CalcReferenceValue, 0x3cda10, "FieldClass::CalcReferenceValue(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 32);
  guest_return_int(ctx, calculate_or_diagnose(frame, ctx, guest_pointer(ctx, 0), kCalcOperators, kCalcCalculations,
                                              guest_uint(ctx, 2), guest_int(ctx, 1), guest_int(ctx, 3)));
}
