// The battle script interpreter on built scripts: serials and resuming,
// contexts opened inside a run, the buffer's end, the run budget, jumps and
// conditions, arithmetic, the weighted action, the value changes of the
// attack forms, the end processing, the transformation, the holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_counters.guest.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/script_exec_fixture.h"
#include "game/core/state/items.guest.h"
#include "runtime/guest_hooks.h"
#include "support/rand_script.h"

namespace {

// Image offsets of the tables an instruction's operand byte indexes. SetUp writes the first four
// as u16 rows and the two status ones as byte rows, so the place of a number in its list is the
// byte a script must carry to select it.
constexpr uint64_t kOperations = 0x318384, kConditions = 0x31834e, kCompares = 0x31835a;
constexpr uint64_t kAttackForms = 0x318342, kGetStatus = 0x318592, kSetStatus = 0x31859c;
// Two schedule tables of 16 bytes, filled by HoldsAndRequests with values that show which table
// and which four bytes a request copied.
constexpr uint64_t kScheduleA = 0x6f880, kScheduleB = 0x6fb30;

// Operations: op k takes the entry of kOps[k].
enum Op : uint8_t { kOpB, kOpAdd, kOpSub, kOpMul, kOpDiv, kOpRem, kOpMin, kOpMax, kOpAbs };
constexpr uint16_t kOpEntries[9] = {1341, 0, 1285, 1287, 1289, 1292, 1296, 1300, 1304};
// Conditions: 0 values, 1 flag, 2 last attack, 3 status, 4 learned, 5 search.
enum Cond : uint8_t { kCondValues, kCondFlag, kCondLast, kCondStatus, kCondLearned, kCondSearch };
// Attack forms: 0 value change, 1 and 4 magic, 2 weapon, 3 taking, 5 magic by number.
enum Form : uint8_t { kFormValue, kFormMagic, kFormWeapon, kFormTake, kFormMagic2, kFormMagicId };

// Adds the nested tables and the builders for value instructions to the script fixture. The tests
// below give operators, conditions and forms by their index in these tables, so a list and the
// enum that names its indices must change together.
class ScriptExec : public ScriptExecTest {
 protected:
  // The base runs first: it sets value kinds 1 and 2, the variable and the constant, which the
  // operands written by calc depend on.
  void SetUp() override {
    ScriptExecTest::SetUp();
    // An entry value of 0 is a real choice, not a gap: index 1 is the addition here, the flag test
    // among the conditions and equality among the compares.
    u16_table(kOperations, {1341, 0, 1285, 1287, 1289, 1292, 1296, 1300, 1304});
    u16_table(kConditions, {1186, 0, 1241, 1221, 1282, 1263});
    u16_table(kCompares, {366, 0, 378, 372, 390, 384});  // !=, ==, <=, <, >=, >
    // Indices 1 and 4 share entry 0, so both bytes lead to the same magic form.
    u16_table(kAttackForms, {1176, 0, 1143, 1343, 0, 1156});
    u8_table(kGetStatus, {6, 4});  // who 1: status0
    u8_table(kSetStatus, {6, 4});
  }
  // var(v) op= constant b, 12 bytes.
  bscript::Code& calc(bscript::Code& c, int v, uint8_t op, int32_t b) {
    // One byte of opcode, the kind byte and four bytes for v, the operator byte, then the kind
    // byte and four bytes for b. The positions and jump offsets in the tests count on these 12
    // bytes; a change of length moves them all.
    return c.ins(633).u8(kVariable).s32(v).u8(op).u8(kConstant).s32(b);
  }
  // Stores b whatever the variable held before. Most tests put it behind the instruction under
  // test as a marker: the variable changes if the run got that far, and keeps its value if the run
  // stopped, ended or jumped over it.
  bscript::Code& set_var(bscript::Code& c, int v, int32_t b) { return calc(c, v, kOpB, b); }
};

// ---- the run ----

TEST_F(ScriptExec, AContextBehindANewerSerialWaitsThenResumesWhereItStopped) {
  // The first addition takes bytes 0-11 and the wait bytes 12-13, so the run stops with its place
  // at 14, behind the wait. Resuming there performs the second addition without waiting again.
  bscript::Code c = code();
  calc(c, 1, kOpAdd, 5).ins(2289).u8(3);
  calc(c, 1, kOpAdd, 5).end();
  EXPECT_TRUE(run(c)) << "the timed wait holds the battle";
  EXPECT_EQ(var(1), 5);
  const int32_t stopped = context().position;
  EXPECT_EQ(stopped, body_at(14));
  // A sequence one above the context's serial stands for newer work. The call then returns false
  // and moves nothing, so a false result alone does not tell a waiting script from an ended one;
  // the position and the variable do.
  battle().action_sequence = context().serial + 1;
  EXPECT_FALSE(exec());
  EXPECT_EQ(context().position, stopped);
  EXPECT_EQ(var(1), 5);
  // With the sequence back at the context's own serial the rest runs: 5 + 5 = 10, and the end pops
  // the context, leaving -1.
  battle().action_sequence = context().serial;
  EXPECT_FALSE(exec()) << "the script ended";
  EXPECT_EQ(var(1), 10);
  EXPECT_EQ(battle().script_context, -1);
}

TEST_F(ScriptExec, NothingRunsWithoutAContextOrAPlace) {
  bscript::Code c = code();
  set_var(c, 1, 7).end();
  load(c);
  EXPECT_FALSE(exec()) << "no context";
  ASSERT_TRUE(open());
  // A place of 0 means there is nothing to run, even for a context that was opened properly. Such
  // a context is not popped, unlike one that reaches its end.
  context().position = 0;
  EXPECT_FALSE(exec());
  EXPECT_EQ(battle().script_context, 0) << "the context stays";
  EXPECT_EQ(var(1), 0);
}

// The hook is a plain function and cannot reach the fixture, so the test hands it the battle's and
// the owner's addresses here. They must be set before the hook is installed.
uint64_t g_battle = 0, g_owner = 0;
// At BSC_SetParamValue's entry: opens script 1 for the owner and refuses
// the call.
int opening_hook(GuestContext* ctx, uint64_t site) {
  // The hook is asked at other sites too; 0 leaves those calls alone.
  if (site != 0x3ab008) return 0;
  // Calling into the interpreter from a hook overwrites the argument registers and may change
  // others, so all 31 general registers are kept and put back for the instruction that was
  // interrupted.
  uint64_t saved[31];
  std::memcpy(saved, ctx->x, sizeof saved);
  // The arguments in the order the fixture's open() passes them: battle, kind 0, owner, entry 100,
  // script number 1.
  ctx->x[0] = g_battle;
  ctx->x[1] = 0;
  ctx->x[2] = g_owner;
  ctx->x[3] = 100;
  ctx->x[4] = 1;
  BattleClass_StartBattleScript(ctx, 0);
  // This also drops the result of the opening call in x0. The 1 returned next tells the hook's
  // caller that the call was handled here, so no parameter is written.
  std::memcpy(ctx->x, saved, sizeof saved);
  return 1;
}

TEST_F(ScriptExec, AContextOpenedByAnInstructionRunsAtOnce) {
  // The table of writable kinds starts at kind 1, so kind 2 lies at offset 1.
  image().write<uint8_t>(kSetValueKinds + 1, 6);  // value kind 2 writes a parameter
  bscript::Code first = code(), second = code();
  // A write to value kind 2 reaches BSC_SetParamValue and with it the hook. The instruction serves
  // only to open script 1 from inside the run; the marker for variable 3 behind it shows whether
  // the first script went on too early.
  first.ins(633).u8(kConstant).s32(0).u8(kOpB).u8(kConstant).s32(1);
  set_var(first, 3, 9).end();
  set_var(second, 2, 7).end();
  load(first, &second);
  ASSERT_TRUE(open());
  g_battle = self();
  g_owner = act_addr(kOwner);
  guest_hook_install(GuestHook::kEnhGame, opening_hook);
  EXPECT_FALSE(exec());
  // The hook is global state, so the usual one goes back at once, before the checks and before the
  // second run.
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
  EXPECT_EQ(var(2), 7) << "the new context ran in the same call";
  EXPECT_EQ(var(3), 0) << "the first waits behind the newer serial";
  EXPECT_EQ(battle().script_context, 0);
  // Script 1 has ended and been popped, but the sequence still stands at its newer serial.
  // Lowering it to the first context's serial lets that one go on behind the instruction that
  // opened the other, and variable 3 becomes 9.
  battle().action_sequence = context().serial;
  EXPECT_FALSE(exec());
  EXPECT_EQ(var(3), 9);
}

TEST_F(ScriptExec, AnInstructionPastTheBufferEndsItsContext) {
  struct Case {
    const char* name;
    std::vector<uint8_t> tail;  // after a first instruction that runs
  };
  // Opcode bytes are assigned through the shared ops_ object, so the test reads them out of built
  // code instead of assuming them. The tails can then be written as raw bytes, which the builder
  // would not leave cut short.
  bscript::Code probe = code();
  const uint8_t jump = probe.ins(2210).bytes()[0], calc_op = code().ins(633).bytes()[0];
  // The first tail has 4 of the 12 bytes a value instruction needs. The jump offsets are
  // big-endian and signed: 0x7f00 goes 32,512 bytes forward and 0x8000 goes 32,768 back, both
  // outside so small a buffer.
  const Case cases[] = {
      {"operands cut", {calc_op, kVariable, 0, 0}},
      {"jump out of the buffer", {jump, 0x7f, 0x00}},
      {"jump before the buffer", {jump, 0x80, 0x00}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    var(1) = 0;
    bscript::Code c = code();
    set_var(c, 1, 4);
    for (uint8_t b : k.tail) c.u8(b);
    // The body alone in the buffer, so that it ends there.
    first_.body = c.bytes();
    // load() is not used because it places another script in the file as well, and the cut
    // instruction might then read that script's bytes instead of meeting the end. Its remaining
    // steps are repeated here.
    for (int i = 0; i < 4; ++i) first_.entries[i] = 0;
    file_ = bscript::build({{&first_}});
    use_scripts(file_);
    // The opcode table is written last, when the opcodes the body needs have been assigned.
    ops_.write(image());
    battle().script_context = -1;
    ASSERT_TRUE(open());
    EXPECT_FALSE(exec());
    // The instruction before the cut one keeps its effect; the context is popped only when the run
    // reaches the bad place.
    EXPECT_EQ(var(1), 4);
    EXPECT_EQ(battle().script_context, -1);
  }
}

TEST_F(ScriptExec, ARunThatNeverStopsIsCutAndGoesOnNextStep) {
  bscript::Code c = code();
  // A jump's offset counts from its own first byte, one past the opcode. The jump stands at 12, so
  // 12 + 1 - 13 = 0, the addition.
  calc(c, 1, kOpAdd, 1).ins(2210).s16(-13);  // back to the addition
  EXPECT_TRUE(run(c));
  // The budget counts instructions, not rounds of the loop. Two per round make 50,000 rounds, and
  // the cut falls right after a jump, which is why the place is the start of the body. The context
  // stays open and the next call gets a full budget again.
  EXPECT_EQ(var(1), 50000) << "100,000 instructions: half of them additions";
  EXPECT_EQ(context().position, body_at(0));
  EXPECT_TRUE(exec());
  EXPECT_EQ(var(1), 100000);
}

TEST_F(ScriptExec, AJumpToZeroStopsTheRun) {
  // The jump must name the distance to the start of the buffer, which depends on where the builder
  // puts the body. An empty script is loaded first to learn that place.
  load(code());  // the body's place, which its content does not move
  const int32_t body = body_at(0);
  bscript::Code c = code();
  // The offset counts from body + 1. With a body at 40, for example, the offset is -41 and 40 + 1
  // - 41 = 0. The jump itself is valid, so the context is kept at place 0, where later calls find
  // nothing to run.
  c.ins(2210).s16(static_cast<int16_t>(-(body + 1)));
  EXPECT_FALSE(run(c));
  EXPECT_EQ(context().position, 0);
  EXPECT_EQ(battle().script_context, 0);
}

// ---- values ----

TEST_F(ScriptExec, ArithmeticOfTheValueInstruction) {
  // Results wrap at 32 bits: 65536 * 65536 gives 0 and INT_MAX + 1 gives INT_MIN. Division rounds
  // toward zero, so -7 / 2 is -3 with remainder -1. A divisor of 0 gives 0, and INT_MIN / -1 stays
  // INT_MIN with remainder 0. The absolute value is taken of b, not of a. Operators past the
  // table, 9 and 255, leave the variable as it was.
  struct Case {
    uint8_t op;
    int32_t a, b, r;
  } cases[] = {
      {kOpAdd, 7, 5, 12},
      {kOpAdd, INT_MAX, 1, INT_MIN},
      {kOpSub, INT_MIN, 1, INT_MAX},
      {kOpMul, 65536, 65536, 0},
      {kOpMul, -3, 4, -12},
      {kOpDiv, 7, 2, 3},
      {kOpDiv, -7, 2, -3},
      {kOpDiv, 9, 0, 0},
      {kOpDiv, INT_MIN, -1, INT_MIN},
      {kOpRem, 7, 3, 1},
      {kOpRem, -7, 3, -1},
      {kOpRem, 9, 0, 0},
      {kOpRem, INT_MIN, -1, 0},
      {kOpMin, 4, -2, -2},
      {kOpMax, 4, -2, 4},
      {kOpAbs, 99, -6, 6},
      {kOpAbs, 99, INT_MIN, INT_MIN},
      {kOpB, 99, 6, 6},
      {9, 99, 6, 99},
      {255, -4, 6, -4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "op " << int(k.op) << ": " << k.a << ", " << k.b);
    var(1) = k.a;
    bscript::Code c = code();
    calc(c, 1, k.op, k.b).end();
    run(c);
    EXPECT_EQ(var(1), k.r);
  }
}

TEST_F(ScriptExec, VariableOperandsOutsideTheVariablesReadZero) {
  var(0) = 77;
  bscript::Code c = code();
  // The first instruction reads variable 200 for the damage rate, the second tries to store 5 in
  // variable -1. Both indices lie outside 0-127: the read gives 0 and the write is dropped.
  c.ins(768).u8(1).s16(200).ins(633).u8(kVariable).s32(-1).u8(kOpB).u8(kConstant).s32(5).end();
  // A rate other than 0 beforehand, so that the 0 expected below must have been written.
  at(kOwner, kBtlDamageRate) = 50;
  run(c);
  EXPECT_EQ(at(kOwner, kBtlDamageRate), 0) << "variable 200 reads 0";
  // Variable 0 keeping 77 shows that a bad index is not turned into index 0; the loop then looks
  // for a stray write in the other variables.
  EXPECT_EQ(var(0), 77);
  for (int i = 1; i < kScriptVariables; ++i) EXPECT_EQ(var(i), 0) << i;
}

TEST_F(ScriptExec, FlagInstructionModes) {
  // Mode 0 sets the flag, 1 clears it and 2 toggles it, which takes one row for each direction.
  // Mode 3 has no effect.
  struct Case {
    uint8_t mode;
    bool before, after;
  } cases[] = {{0, false, true}, {1, true, false}, {2, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.mode));
    byte(kOwner, kBtlScriptFlags + 5) = k.before ? 1 : 0;
    bscript::Code c = code();
    c.ins(488).u8(0).s16(5).u8(k.mode).end();
    run(c);
    EXPECT_EQ(byte(kOwner, kBtlScriptFlags + 5) != 0, k.after);
  }
}

TEST_F(ScriptExec, BitWordsOfTheActor) {
  u16_table(0x318366, {998, 1000, 0, 1002});
  u8_table(0x31837a, {5, 8, 0, 11});
  // st() counts the status words from 1, so index 1 is status0 and index 4 is status3. The
  // expected 0x3f is 0x0f with the bits 0x30 added.
  st(kOwner, 1) = 0x0f;
  at(kOwner, kBtlAttackElement + 4) = 0x100;  // word 2: weakElements
  bscript::Code c = code();
  // The last operand chooses the change: 0 adds the mask's bits, 1 removes them. The third
  // instruction names a word beyond the tables and carries a mask of all ones, so a write to
  // either checked word would show.
  c.ins(850).u8(0).s32(0x30).u8(0);   // status0 |= 0x30
  c.ins(850).u8(2).s32(0x100).u8(1);  // weakElements &= ~0x100
  c.ins(850).u8(10).s32(-1).u8(0);    // no word 10
  c.end();
  run(c);
  EXPECT_EQ(st(kOwner, 1), 0x3fu);
  EXPECT_EQ(at(kOwner, kBtlAttackElement + 4), 0);
}

// ---- conditions ----

TEST_F(ScriptExec, ConditionalJumps) {
  fighter(2);
  member(2).id = 2;
  // What a member has learned is kept one bit for each number: bit 3 of byte 0 is 0x08, bit 5 is
  // 0x20. The rows that ask for magic 4 and ability 6 look at the neighbouring bits, which are
  // clear.
  member(2).learn_magic[0] = 0x08;     // magic 3
  member(2).learn_ability[0] = 0x20;   // ability 5
  u8_table(0x3185a6, {81, 25, 9, 0});  // search kind 2: a party battler of a member record
  // For the search through a variable: operand 6 names this variable, whose 2 is the member looked
  // for.
  var(6) = 2;
  battle().work_count = 2;
  // The target list is searched by index. Entry 0 is a battler that is not in use and does not
  // count as found; entry 1 is one that does.
  battle().work_targets[0] = act_addr(3);  // not in use
  battle().work_targets[1] = act_addr(2);
  // The form holds the condition's index and its operands as raw bytes, with numbers high byte
  // first. The row of signed values compares 0xffffffff with 1: read as -1 it is less, read as
  // unsigned it would not be.
  struct Case {
    const char* name;
    int actor;
    std::vector<uint8_t> form;  // the condition and its operands before the offset
    bool holds;
    // The rows that need the magic together with command 2 differ here: with a last command of 1
    // the same magic, 9, no longer satisfies them.
    int32_t last_command = 2;  // the actor's last attack command
  } cases[] = {
      {"above 5 always jumps", kOwner, {6}, false},
      {"flag set", kOwner, {kCondFlag, 0, 0, 5, 0, 0}, true},
      {"flag negated", kOwner, {kCondFlag, 0, 0, 5, 1, 0}, false},
      {"values equal", kOwner, {kCondValues, kConstant, 0, 0, 0, 4, 1, kConstant, 0, 0, 0, 4}, true},
      {"values less", kOwner, {kCondValues, kConstant, 0, 0, 0, 4, 3, kConstant, 0, 0, 0, 4}, false},
      {"compare above 5", kOwner, {kCondValues, kConstant, 0, 0, 0, 4, 6, kConstant, 0, 0, 0, 4}, false},
      {"every bit", kOwner, {kCondStatus, 1, 0, 0, 0, 0x30, 0, 0}, true},
      {"no bit", kOwner, {kCondStatus, 1, 0, 0, 0, 0x30, 2, 0}, false},
      {"status mode 3", kOwner, {kCondStatus, 1, 0, 0, 0, 0x30, 3, 0}, false},
      {"learned magic", 2, {kCondLearned, 1, 0, 3}, true},
      {"magic not learned", 2, {kCondLearned, 1, 0, 4}, false},
      {"an enemy learns nothing", kOwner, {kCondLearned, 1, 0, 3}, false},
      {"last attack magic", kOwner, {kCondLast, 1, 0, 9}, true},
      {"last attack command", kOwner, {kCondLast, 0, 0, 2}, true},
      {"another last command", kOwner, {kCondLast, 0, 0, 3}, false},
      {"command 2 with the magic", kOwner, {kCondLast, 2, 0, 9}, true},
      {"command 2 with another magic", kOwner, {kCondLast, 2, 0, 8}, false},
      {"the magic without command 2", kOwner, {kCondLast, 2, 0, 9}, false, 1},
      {"last attack, which 3", kOwner, {kCondLast, 3, 0, 9}, false},
      {"not equal", kOwner, {kCondValues, kConstant, 0, 0, 0, 4, 0, kConstant, 0, 0, 0, 5}, true},
      {"at most", kOwner, {kCondValues, kConstant, 0, 0, 0, 4, 2, kConstant, 0, 0, 0, 5}, true},
      {"at least", kOwner, {kCondValues, kConstant, 0, 0, 0, 4, 4, kConstant, 0, 0, 0, 5}, false},
      {"above", kOwner, {kCondValues, kConstant, 0, 0, 0, 5, 5, kConstant, 0, 0, 0, 4}, true},
      {"signed less", kOwner, {kCondValues, kConstant, 0xff, 0xff, 0xff, 0xff, 3, kConstant, 0, 0, 0, 1}, true},
      {"learned ability", 2, {kCondLearned, 0, 0, 5}, true},
      {"ability not learned", 2, {kCondLearned, 0, 0, 6}, false},
      {"learned, which 2", 2, {kCondLearned, 2, 0, 3}, false},
      {"a member's battler found", kOwner, {kCondSearch, 2, 0, 0, 2}, true},
      {"found through a variable", kOwner, {kCondSearch, 2, 1, 0, 6}, true},
      {"nobody found", kOwner, {kCondSearch, 2, 0, 0, 3}, false},
      {"a target in use", kOwner, {kCondSearch, 0, 0, 0, 1}, true},
      {"a target not in use", kOwner, {kCondSearch, 0, 0, 0, 0}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    var(1) = 0;
    // The state the conditions look at is written anew for each row: flag 5 set, status0 at 0x70
    // so that the mask 0x30 is fully present, and a last attack with magic 9.
    byte(kOwner, kBtlScriptFlags + 5) = 1;
    st(kOwner, 1) = 0x70;
    at(kOwner, kBtlAttackerCommand) = k.last_command;
    at(kOwner, kBtlAttackerCommand + 4) = 9;
    bscript::Code c = code();
    c.ins(580);
    for (uint8_t b : k.form) c.u8(b);
    // The jump is taken when the condition does not hold. Its offset counts from its own first
    // byte: 2 bytes of offset and 12 of the marker make 14, which lands on the end. So the marker
    // is set exactly when the condition holds, and both ways end the script.
    c.s16(14);
    set_var(c, 1, 1).end();
    ASSERT_TRUE(opened(c, k.actor));
    exec();
    EXPECT_EQ(var(1), k.holds ? 1 : 0);
    EXPECT_EQ(battle().script_context, -1);
  }
}

TEST_F(ScriptExec, ConditionsClearWhatTheyTested) {
  byte(kOwner, kBtlScriptFlags + 5) = 1;
  st(kOwner, 1) = 0x70;
  bscript::Code c = code();
  // The byte before the offset asks for the tested bits to be cleared. An offset of 2 leads to the
  // byte right behind itself, so the next instruction runs whether or not the jump is taken.
  c.ins(580).u8(kCondFlag).u8(0).s16(5).u8(0).u8(1).s16(2);
  // Status mode 3 does not hold for any bits, yet the clearing still takes place: 0x70 without
  // 0x30 leaves 0x40. Clearing therefore does not depend on the outcome of the test.
  c.ins(580).u8(kCondStatus).u8(1).s32(0x30).u8(3).u8(1).s16(2);
  c.end();
  run(c);
  EXPECT_EQ(byte(kOwner, kBtlScriptFlags + 5), 0);
  EXPECT_EQ(st(kOwner, 1), 0x40u) << "cleared, then jumped";
}

// ---- actions ----

TEST_F(ScriptExec, WeightedActionChoice) {
  fighter(2);
  // A draw equal to the running sum of weights still takes that record. With weights 1 and 3,
  // draws 0 and 1 give the first magic and draws 2 and 3 the second; with 3 and 1, draw 3 still
  // gives the first. Two weights of 0 give the first record.
  struct Case {
    uint8_t w0, w1;
    int32_t total, draw, magic;
  } cases[] = {
      {3, 1, 4, 0, 1}, {3, 1, 4, 3, 1}, {1, 3, 4, 0, 1}, {1, 3, 4, 1, 1},
      {1, 3, 4, 2, 2}, {1, 3, 4, 3, 2}, {0, 0, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.w0) << "/" << int(k.w1) << " draw " << k.draw);
    fighter(kOwner);
    // An earlier row leaves the owner with an action, so the acting table and the sequence are put
    // back before the next script opens.
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    bscript::Code c = code();
    // Two records of four bytes follow the opcode and the count: weight, kind and a 16-bit number.
    // That makes 10 bytes, and the place must lie behind both records whichever was chosen.
    c.ins(1015).u8(2).u8(k.w0).u8(1).s16(1).u8(k.w1).u8(1).s16(2).end();
    ASSERT_TRUE(opened(c));
    // Opening a script fills in its context, so the preset target has to be written after
    // opened().
    context().presetTargetKind = 1;
    context().presetTargetId = 2;
    RandScript rand;  // Rand(0) answers 0 without a draw
    if (k.total != 0) rand.draw(k.total, k.draw);
    EXPECT_TRUE(exec()) << "the action plays first";
    EXPECT_EQ(turn(kOwner).magic, k.magic);
    EXPECT_EQ(context().position, body_at(10));
  }
}

TEST_F(ScriptExec, NoWeightedRecordsGoesOn) {
  bscript::Code c = code();
  // With a count of 0 the instruction is two bytes long and gives no action, so the run continues
  // in the same call instead of being held.
  c.ins(1015).u8(0);
  set_var(c, 1, 3).end();
  EXPECT_FALSE(run(c));
  EXPECT_EQ(var(1), 3);
}

// Form 1176 on enemy 5: v from a constant, w 100, no spread unless given.
TEST_F(ScriptExec, ValueChangesOfTheTargetList) {
  fighter(5);
  // The limit is 9,999 for HP and 999 for MP; lifted, 250,000 stops at 99,999, and 12,000 comes
  // out as 10,999, not in full. The lifted rows lower HP, while a raise is shown with the normal
  // limit. In the spread row the draw of 1,500 out of 2,000 counts in hundredths from -10: -10 +
  // 15 = 5 percent, so 1,000 becomes 1,050.
  struct Case {
    const char* name;
    uint8_t kind, raise;
    int8_t low, high;
    int32_t value;
    bool lifted;
    int32_t draw, hp, mp;
  } cases[] = {
      {"12,000", 0, 0, 0, 0, 12000, false, 0, -9999, 0},
      {"12,000 lifted", 0, 0, 0, 0, 12000, true, 0, -10999, 0},
      {"250,000 lifted", 0, 0, 0, 0, 250000, true, 0, -99999, 0},
      {"raised", 0, 1, 0, 0, 250000, false, 0, 9999, 0},
      {"spread", 0, 1, -10, 10, 1000, false, 1500, 1050, 0},
      {"MP raised", 1, 1, 0, 0, 5000, false, 0, 0, 999},
      {"MP lowered", 1, 0, 0, 0, 5000, false, 0, 0, -999},
      {"other kind", 2, 0, 0, 0, 5000, false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    at(5, kBtlHitHp) = at(5, kBtlHitMp) = 0;
    st(5, 3) = 0;
    // Bit 0x10000 of the action word is what lifts the limit.
    battle().action_word = k.lifted ? 0x10000u : 0u;
    battle().work_count = 1;
    battle().work_targets[0] = act_addr(5);
    bscript::Code c = code();
    c.ins(307).u8(kFormValue).u8(k.raise).u8(0).u8(0).s16(100);
    c.u8(k.kind).u8(static_cast<uint8_t>(k.low)).u8(static_cast<uint8_t>(k.high)).u8(kConstant).s32(k.value).end();
    RandScript rand;
    // Equal bounds make no draw at all; otherwise the range is the distance between them in
    // hundredths, 20 * 100 = 2,000 in the spread row.
    if (k.high != k.low) rand.draw((k.high - k.low) * 100, k.draw);
    run(c);
    EXPECT_EQ(at(5, kBtlHitHp), k.hp);
    EXPECT_EQ(at(5, kBtlHitMp), k.mp);
    // The target's status2 records which value changed: 0x10 for HP or 0x20 for MP, with 0x9 in
    // both cases. A kind that is neither leaves no mark.
    EXPECT_EQ(st(5, 3), k.kind == 0 ? 0x19u : k.kind == 1 ? 0x29u : 0u);
  }
}

TEST_F(ScriptExec, ValueChangesSkipTargetsThatCannotTakeThem) {
  fighter(5);
  fighter(7);
  // This status1 bit makes battler 7 one that cannot take the change. It is marked with 0x2 in
  // status2 and its HP change stays 0.
  st(7, 2) = 0x400;
  battle().work_count = 3;
  // The target that is skipped and the empty entry stand before the good one, so the last check
  // also shows that neither of them ends the walk through the list.
  battle().work_targets[0] = act_addr(7);
  battle().work_targets[1] = 0;
  battle().work_targets[2] = act_addr(5);
  bscript::Code c = code();
  c.ins(307).u8(kFormValue).u8(0).u8(0).u8(0).s16(100).u8(0).u8(0).u8(0).u8(kConstant).s32(30).end();
  RandScript rand;
  run(c);
  EXPECT_EQ(at(7, kBtlHitHp), 0);
  EXPECT_EQ(st(7, 3), 0x2u) << "skipped";
  EXPECT_EQ(at(5, kBtlHitHp), -30);
}

TEST_F(ScriptExec, TheWeaponFormResetsTheAttackTerms) {
  // The values the attack's terms fall back to: the first becomes the damage rate and the second
  // the element, as the checks below expect.
  image().write(0x6f718, std::array<int32_t, 2>{100, 7});
  // With all bits set beforehand, the words show exactly what the reset removes: 0xe000 from
  // status1 and 0x4f8e0 from status3.
  st(kOwner, 2) = 0xffffffffu;
  st(kOwner, 4) = 0xffffffffu;
  bscript::Code c = code();
  c.ins(307).u8(kFormWeapon).u8(0).u8(0).u8(0).s16(150).u8(3).u8(4).s16(0).end();
  run(c);
  EXPECT_EQ(at(kOwner, kBtlActionKillerRaces), 0);
  EXPECT_EQ(at(kOwner, kBtlDamageRate), 100);
  EXPECT_EQ(at(kOwner, kBtlActionElement), 7);
  EXPECT_EQ(st(kOwner, 2), 0xffff1fffu);
  EXPECT_EQ(st(kOwner, 4) & 0x0004f8e0u, 0u) << "the attack status bits";
}

TEST_F(ScriptExec, SavedTargetListOfNoEntries) {
  // An empty saved list still replaces the count of the working list, so 2 becomes 0. The old
  // entries remain in memory, and code that reads the list must go by its count.
  battle().saved_target_counts[2] = 0;
  battle().work_count = 2;
  battle().work_targets[0] = act_addr(5);
  bscript::Code c = code();
  c.ins(236).u8(2).end();
  run(c);
  EXPECT_EQ(battle().work_count, 0);
  EXPECT_EQ(battle().work_targets[0], act_addr(5)) << "the list is left";
}

TEST_F(ScriptExec, EndProcessingOfADeathScript) {
  // The end processing looks at the entry the script was opened with. Only the row of entry 3
  // makes the owner dead, removes status3 bit 0x200 and sets the gauge from 50 to 0; the other two
  // end without touching the owner.
  struct Case {
    const char* name;
    int32_t entry;
    bool dead;
    int32_t atb;
  } cases[] = {{"death", 3, true, 0}, {"timed event", 100, false, 50}, {"battle start", 0, false, 50}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fighter(kOwner);
    battle().enemies_alive = 2;
    act(kOwner).atb_count = 50;
    st(kOwner, 4) = 0x200;
    bscript::Code c = code();
    // No end() follows, because this instruction pops the context itself.
    c.ins(2310);
    EXPECT_FALSE(run(c, k.entry));
    EXPECT_EQ(battle().script_context, -1);
    EXPECT_EQ((st(kOwner, 1) & 0x80u) != 0, k.dead);
    EXPECT_EQ(st(kOwner, 4) & 0x200u, k.dead ? 0u : 0x200u);
    EXPECT_EQ(act(kOwner).atb_count, k.atb) << "the gauge restarted";
  }
}

TEST_F(ScriptExec, TransformationOfAnEnemyNotInUse) {
  bscript::Code c = code();
  c.ins(962).s16(3).u8(0).u8(0).end();
  load(c);
  ASSERT_TRUE(open());
  // The actor is changed after opening, so the instruction works on battler 7 while the owner of
  // the script stays the same.
  context().actorId = 7;
  act(7).side = 1;
  // The enemy is out of use, yet the request must still mark it in status2 and hold the battle.
  // The place moves behind the five bytes, so a resumed script does not ask again.
  act(7).in_use = 0;
  EXPECT_TRUE(exec());
  EXPECT_EQ(st(7, 3) & 0x4000u, 0x4000u);
  EXPECT_EQ(context().position, body_at(5));
}

TEST_F(ScriptExec, TheMenuRequestQueuesTheOwner) {
  fighter(1);
  bscript::Code c = code();
  c.ins(2248).end();
  ASSERT_TRUE(opened(c, 1));
  // False here means the run stopped, not that the script ended: the place is at 1, just before
  // the end instruction.
  EXPECT_FALSE(exec());
  EXPECT_EQ(st(1, 3) & 0x80000u, 0x80000u);
  EXPECT_EQ(battle().menu_queue[battle().menu_queue_head], act_addr(1));
  EXPECT_EQ(context().position, body_at(1));
}

TEST_F(ScriptExec, CommandAndEnd) {
  fighter(1);
  battle().top_message_shown = 1;
  // The instruction exchanges this status2 bit for its neighbour 0x100000, which is why the check
  // masks both.
  st(1, 3) = 0x200000;
  bscript::Code c = code();
  c.ins(479).u8(0);
  set_var(c, 1, 1).end();
  ASSERT_TRUE(opened(c, 1));
  // Unlike the menu request, this one pops the context, so the marker behind it is not reached on
  // a later step either.
  EXPECT_FALSE(exec());
  EXPECT_EQ(battle().script_context, -1);
  EXPECT_EQ(battle().top_message_shown, 0);
  EXPECT_EQ(st(1, 3) & 0x300000u, 0x100000u);
  EXPECT_EQ(var(1), 0);
}

TEST_F(ScriptExec, HoldsAndRequests) {
  // Each byte tells its table and its index. The first word copied from table A is bytes 0x10 to
  // 0x13, which read low byte first as 0x13121110; the fourth word of table B is bytes 0x4c to
  // 0x4f, read as 0x4f4e4d4c.
  for (uint64_t k = 0; k < 16; ++k) {
    image().write<uint8_t>(kScheduleA + k, static_cast<uint8_t>(0x10 + k));
    image().write<uint8_t>(kScheduleB + k, static_cast<uint8_t>(0x40 + k));
  }
  // True means the battle is held, false that the run just stopped. A hold need not set a wait
  // flag: 2363 with operand 3 and 2297 both return true with none. The last three rows leave a
  // request behind and return false.
  struct Case {
    uint16_t entry;
    std::vector<uint8_t> operands;
    bool result;
    uint32_t wait;
  } cases[] = {
      {2261, {}, true, 0x8},   {2414, {}, true, 0x4},    {2360, {}, true, 0x200}, {2363, {0}, true, 0x10},
      {2363, {1}, true, 0x20}, {2363, {2}, true, 0x400}, {2363, {3}, true, 0},    {2289, {9}, true, 0x2},
      {2264, {}, true, 0x100}, {2297, {}, true, 0},      {2281, {}, false, 0},    {2285, {}, false, 0},
      {2409, {}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    // Cleared for each row, since the checks compare the whole flag word and an earlier hold would
    // show up in it. The count, the timer and the action flags start with values that differ from
    // what the instructions write.
    battle().wait_flags = 0;
    battle().wait_count = 4;
    battle().top_message_timer = -1;
    battle().message_time_unit = 8;
    std::memset(battle().action_flags, 0, sizeof battle().action_flags);
    bscript::Code c = code();
    c.ins(k.entry);
    for (uint8_t b : k.operands) c.u8(b);
    set_var(c, 1, 1).end();
    var(1) = 0;
    EXPECT_EQ(run(c), k.result);
    EXPECT_EQ(battle().wait_flags, k.wait);
    EXPECT_EQ(var(1), 0) << "the run stopped";
    // The place is already behind the instruction and its operands when the run stops, so the hold
    // is not repeated when the script resumes at the marker.
    EXPECT_EQ(context().position, body_at(1 + static_cast<int32_t>(k.operands.size())));
    if (k.entry == 2289) {
      EXPECT_EQ(battle().wait_count, 9);
    }
    if (k.entry == 2264) {
      EXPECT_EQ(battle().top_message_timer, 20);
    }
    if (k.entry == 2297) {
      EXPECT_EQ(battle().action_flags[4], 1);
    }
    if (k.entry == 2281) {
      EXPECT_EQ(battle().schedule[0], 0x13121110);
    }
    if (k.entry == 2285) {
      EXPECT_EQ(battle().schedule[3], 0x4f4e4d4c);
    }
    if (k.entry == 2409) {
      EXPECT_EQ(battle().next_phase, 4);
    }
  }
}

TEST_F(ScriptExec, ResultDisplayFromTheSelection) {
  fighter(5);
  fighter(7);
  fighter(1);
  battle().target_count = 2;
  battle().targets[0] = act_addr(5);
  battle().targets[1] = act_addr(7);
  // A substitute is kept at the index of the target it covers. Battler 7 is target 1 and has
  // status2 bit 0x4, so battler 1 takes its place in the working list; target 0 has no substitute
  // and stays.
  battle().substitutes[1] = act_addr(1);
  st(7, 3) = 0x4;
  battle().script_flags[2] = 1;
  bscript::Code c = code();
  // The first instruction holds the battle, so the second must not have run in this call; its
  // flag, action_flags[2], stays 0.
  c.ins(2387).ins(1073).end();
  EXPECT_TRUE(run(c));
  EXPECT_EQ(battle().work_count, 2);
  EXPECT_EQ(battle().work_targets[0], act_addr(5));
  EXPECT_EQ(battle().work_targets[1], act_addr(1)) << "covered";
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(battle().action_flags[1], 1);
  EXPECT_EQ(battle().action_flags[2], 0) << "stopped before 1073";
}

// The magic forms: form 1 (power from the operands, the attack's terms set
// then reset) and form 5 (a magic by number, the damage rate restored) both
// build the working list from the chosen targets and hit it; form 5 with no
// magic number does nothing.
TEST_F(ScriptExec, TheMagicFormsHitTheChosenTargets) {
  image().write(0x6f718, std::array<int32_t, 2>{100, 7});
  fighter(1);
  struct Case {
    const char* name;
    uint8_t form;
    int16_t magic;
    bool applied;
    int32_t draw;  // the range of the one draw it makes (0: none)
  } cases[] = {{"form 1", kFormMagic, 10, true, 128},
               {"form 5", kFormMagicId, 3, true, 9999},
               {"form 5, no magic", kFormMagicId, 0, false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The traces of the row before are wiped from the target: its last attacker, the magic of that
    // attack and its hit marks. Without this the row with no magic could pass or fail on old
    // values.
    guest_write<uint64_t>(act_addr(1) + kBtlLastAttacker, 0);
    at(1, kBtlAttackerCommand + 4) = -1;
    st(1, 3) = 0;
    // Form 1 leaves the actor's magic at 8, while form 5 replaces it with its own number, 3, and
    // does not put the 8 back. The rate of 55 tells a form that ran, which leaves 100, from one
    // that did nothing.
    at(kOwner, kBtlActionMagic) = 8;
    at(kOwner, kBtlDamageRate) = 55;
    at(kOwner, kBtlActionKillerRaces) = 0;
    battle().targets[0] = act_addr(1);
    battle().target_count = 1;
    // The working list starts empty, so a count of 1 shows that the form built it from the chosen
    // targets.
    battle().work_count = 0;
    bscript::Code c = code();
    // The operands differ in length: 14 bytes in all for form 1 and 9 for form 5. The marker
    // behind them is reached only if the run steps over the right number, also when form 5 has no
    // magic to use.
    c.ins(307).u8(k.form).u8(0).u8(0).u8(0).s16(150);
    if (k.form == kFormMagic)
      c.u8(0).s16(k.magic).u8(2).u8(4).s16(0);
    else
      c.s16(k.magic);
    set_var(c, 1, 1).end();
    var(1) = 0;
    RandScript rand;
    if (k.draw != 0) rand.draw(k.draw, 0);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(battle().work_count, k.applied ? 1 : 0);
    EXPECT_EQ(guest_read<uint64_t>(act_addr(1) + kBtlLastAttacker), k.applied ? act_addr(kOwner) : 0u);
    const int32_t magic = k.form == kFormMagicId && k.applied ? k.magic : 8;
    EXPECT_EQ(at(kOwner, kBtlActionMagic), magic);
    if (k.applied) {
      EXPECT_EQ(at(1, kBtlAttackerCommand + 4), magic);
      // Either of the two result bits will do: the test checks that the target was dealt with, not
      // how the hit roll came out.
      EXPECT_NE(st(1, 3) & 0x3u, 0u) << "hit or missed";
    }
    EXPECT_EQ(at(kOwner, kBtlDamageRate), k.applied ? 100 : 55) << "the rate back to 100";
    EXPECT_EQ(at(kOwner, kBtlActionKillerRaces), 0);
    if (k.form == kFormMagic) {
      EXPECT_EQ(at(kOwner, kBtlActionElement), 7) << "the attack's terms reset";
    }
  }
}

}  // namespace

namespace {

// ---- the turn flow's scripts ----

class ScriptsOfTheTurnFlow : public ScriptExec {
 protected:
  void SetUp() override {
    ScriptExec::SetUp();
    // The owner's own script number is 1, so the turn flow opens the second body of the file. That
    // is why the tests below load a bare end as script 0.
    at(kOwner, kBtlScriptId) = 1;
  }
  // One stored value followed by one of two endings: 2310, which runs the end processing and so
  // can kill the owner, or the plain end, which does not.
  bscript::Code second_body(int v, int32_t value, bool end_processing) {
    bscript::Code c = code();
    set_var(c, v, value);
    if (end_processing) return c.ins(2310);
    return c.end();
  }
};

TEST_F(ScriptsOfTheTurnFlow, TheDeathScriptRunsAndKillsItsOwner) {
  battle().enemies_alive = 2;
  // CheckDeadScript finds the owner by this status2 bit and opens its script as a death script, so
  // the ending 2310 leads to the owner's death.
  st(kOwner, 3) |= 0x10000000u;  // death script pending
  const bscript::Code second = second_body(1, 5, true);
  load(code().end(), &second);
  // False because the script ran from opening to end within this one call and nothing is left to
  // wait for.
  EXPECT_FALSE(yes(BattleClass_CheckDeadScript, {self()}));
  EXPECT_EQ(var(1), 5);
  EXPECT_EQ(battle().script_context, -1);
  EXPECT_EQ(st(kOwner, 1) & 0x80u, 0x80u) << "dead";
  EXPECT_EQ(st(kOwner, 4) & 0x200u, 0u) << "no death script running";
}

TEST_F(ScriptsOfTheTurnFlow, ACounterScriptRunsAtOnce) {
  fighter(1);
  // The hit mark and the last attacker together are what the counter check is given to go by.
  st(kOwner, 3) |= 0x800000u;  // hit
  pointer_at(kOwner, kBtlLastAttacker) = act_addr(1);
  bscript::Code second = code();
  set_var(second, 2, 8);
  // No end is needed: the wait stops the run, the context stays open, and the checks can read the
  // entry it was opened with.
  second.ins(2289).u8(4);
  load(code().end(), &second);
  EXPECT_TRUE(yes(BattleClass_CheckCounter, {self()})) << "the script holds the battle";
  EXPECT_EQ(var(2), 8);
  EXPECT_EQ(context().entry, 1);
  EXPECT_EQ(battle().wait_flags & 0x2u, 0x2u);
}

TEST_F(ScriptsOfTheTurnFlow, TheTimedEventRunsOnTheMainStep) {
  // The main step is told that the start scripts are over, so that it goes on to the pending
  // script entry set on the next line.
  battle().script_work[0] = 1;  // the start scripts done
  battle().script_entry = 1;
  const bscript::Code second = second_body(3, 6, false);
  load(code().end(), &second);
  call(BattleClass_BattleScaduleMain, {self()});
  EXPECT_EQ(var(3), 6);
  EXPECT_EQ(battle().script_context, -1);
}

}  // namespace

namespace {

// The actor's attack terms: 768 its damage rate (variable 3 only with isVar
// 1), 711 the rate back to 100, 42 element, killer races and attack-status
// bits (the bits also kept for the script), 1050 all of them cleared. Without
// an actor only 1050's script bits change.
TEST_F(ScriptExec, TheActorsAttackTerms) {
  // Here isVar has to be exactly 1 to read the variable: with 2 the rate is the operand itself, 3.
  // In the row of bits, 0x0009 becomes 0x2000 in status1 and 0x20 in status3, while the script
  // keeps the 9 as it was given. Bit 0x1000 works the other way and takes 0x800 out of status3.
  struct Case {
    const char* name;
    uint16_t entry;
    std::vector<uint8_t> operands;
    bool actor;
    uint32_t status_before;  // status1 and status3 before
    int32_t rate, element, killer;
    uint32_t status1, status3;
    int32_t script_bits;
  } cases[] = {
      {"a constant rate", 768, {0, 0, 120}, true, 0, 120, 9, 8, 0, 0, 0x77},
      {"the variable's rate", 768, {1, 0, 3}, true, 0, 130, 9, 8, 0, 0, 0x77},
      {"isVar 2 is a constant", 768, {2, 0, 3}, true, 0, 3, 9, 8, 0, 0, 0x77},
      {"the rate reset", 711, {}, true, 0, 100, 9, 8, 0, 0, 0x77},
      {"element, races and bits", 42, {4, 2, 0x00, 0x09}, true, 0, 55, 4, 2, 0x2000, 0x20, 9},
      {"bit 0x1000 clears", 42, {1, 1, 0x10, 0x00}, true, 0xffffffffu, 55, 1, 1, 0xffffffffu, 0xfffff7ffu, 0x1000},
      {"terms without an actor", 42, {4, 2, 0x00, 0x09}, false, 0, 55, 9, 8, 0, 0, 0x77},
      {"all cleared", 1050, {}, true, 0xffffffffu, 55, 0, 0, 0xffff1fffu, 0xfffb071fu, 0},
      {"cleared without an actor", 1050, {}, false, 0xffffffffu, 55, 9, 8, 0xffffffffu, 0xffffffffu, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The starting values differ from what the instructions write, so a field that was left alone
    // can be told from one that was set.
    at(kOwner, kBtlDamageRate) = 55;
    at(kOwner, kBtlActionElement) = 9;
    at(kOwner, kBtlActionKillerRaces) = 8;
    st(kOwner, 2) = st(kOwner, 4) = k.status_before;
    var(3) = 130;
    var(1) = 0;
    bscript::Code c = code();
    c.ins(k.entry);
    for (uint8_t b : k.operands) c.u8(b);
    set_var(c, 1, 1).end();
    ASSERT_TRUE(opened(c));
    battle().script_attack_status = 0x77;  // opening a script clears it
    // An actor id of -1 stands for no actor. The run must still step over the operands and reach
    // the marker.
    if (!k.actor) context().actorId = -1;
    exec();
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(at(kOwner, kBtlDamageRate), k.rate);
    EXPECT_EQ(at(kOwner, kBtlActionElement), k.element);
    EXPECT_EQ(at(kOwner, kBtlActionKillerRaces), k.killer);
    EXPECT_EQ(st(kOwner, 2), k.status1);
    EXPECT_EQ(st(kOwner, 4), k.status3);
    EXPECT_EQ(battle().script_attack_status, k.script_bits);
  }
}

// 695 makes the battler a search finds the actor (none: -1); 932 keeps it as
// found A (which 0) or found B, and keeps what it had when none is found.
// Search kinds: 0 the target list's entry, 1 an enemy, 2 a party battler of
// a member record, 3 the owner; any nonzero isVar reads the variable.
TEST_F(ScriptExec, TheActorAndTheFoundBattlers) {
  u8_table(0x3185a6, {81, 25, 9, 0});
  fighter(1);
  // Enemies are searched by their record number, not by battler id: record 3 leads to battler 7.
  // Variable 4 holds that 3, while a constant 4 finds nobody.
  fighter(7).unit_no = 3;
  fighter(9);
  battle().work_count = 1;
  battle().work_targets[0] = act_addr(9);
  var(4) = 3;
  struct Case {
    const char* name;
    uint16_t entry;
    uint8_t which, kind, is_var;
    int16_t w;
    int actor, found_a, found_b;
  } cases[] = {
      {"actor: member 1", 695, 0, 2, 0, 1, 1, 11, 11},
      {"actor: enemy of the variable's record", 695, 0, 1, 2, 4, 7, 11, 11},
      {"actor: the target list's first", 695, 0, 0, 0, 0, 9, 11, 11},
      {"actor: the owner", 695, 0, 3, 0, 0, kOwner, 11, 11},
      {"actor: nobody", 695, 0, 2, 0, 9, -1, 11, 11},
      {"found A", 932, 0, 2, 0, 1, 2, 1, 11},
      {"found B", 932, 5, 1, 1, 4, 2, 11, 7},
      {"nobody found", 932, 1, 1, 0, 4, 2, 11, 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    bscript::Code c = code();
    c.ins(k.entry);
    // 932 has one more operand than 695, the choice between found A and found B, where 5 counts as
    // B just like 1.
    if (k.entry == 932) c.u8(k.which);
    c.u8(k.kind).u8(k.is_var).s16(k.w).end();
    ASSERT_TRUE(opened(c));
    // Battler 2 as the actor and 11 in both found places are not the answer of any search here, so
    // a value that should have been kept is easy to tell from a new one.
    context().actorId = 2;
    context().foundIdA = context().foundIdB = 11;
    exec();
    EXPECT_EQ(context().actorId, k.actor);
    EXPECT_EQ(context().foundIdA, k.found_a);
    EXPECT_EQ(context().foundIdB, k.found_b);
  }
}

// 904 keeps the target list as battler ids (an empty entry as -1) and 236
// brings it back; lists above 7 neither keep nor restore.
TEST_F(ScriptExec, TargetListsKeptAndRestored) {
  struct Case {
    uint8_t list;
    int32_t count;
    std::array<uint64_t, 3> targets;
  } cases[] = {{3, 3, {act_addr(5), 0, act_addr(7)}}, {7, 3, {act_addr(5), 0, act_addr(7)}}, {8, 0, {0, 0, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.list));
    // The counts are cleared so that no row can restore what an earlier one kept. List 8 is one
    // past the last, and its row expects no change to the working list.
    for (int l = 0; l < 8; ++l) battle().saved_target_counts[l] = 0;
    battle().work_count = 3;
    battle().work_targets[0] = act_addr(5);
    battle().work_targets[1] = 0;
    battle().work_targets[2] = act_addr(7);
    bscript::Code keep = code();
    keep.ins(904).u8(k.list).end();
    run(keep);
    if (k.list < 8) {
      EXPECT_EQ(battle().saved_target_counts[k.list], 3);
      // Battlers are kept by id, so the empty entry, address 0, is stored as -1 and must come back
      // as address 0.
      EXPECT_EQ(battle().saved_target_ids[k.list][1], -1);
    }
    battle().work_count = 0;
    // The working list is filled with another battler before restoring, so the expected entries
    // cannot be left over from the keeping script. For list 8 this filling must survive.
    for (uint64_t& t : battle().work_targets) t = act_addr(1);
    // A separate script restores the list: what was kept belongs to the battle and outlives the
    // context that kept it.
    bscript::Code restore = code();
    restore.ins(236).u8(k.list).end();
    run(restore);
    EXPECT_EQ(battle().work_count, k.count);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(battle().work_targets[i], k.list < 8 ? k.targets[i] : act_addr(1)) << i;
    }
  }
}

// 2357 ends like opcode 0, without the end processing; 2303 zeroes the
// owner's turn count and then ends with it; 1006 skips its three bytes.
TEST_F(ScriptExec, PlainEndsAndTheSkip) {
  struct Case {
    const char* name;
    uint16_t entry;
    int32_t script_entry;
    bool dead;
    int32_t turns;
  } cases[] = {
      {"plain end of a death script", 2357, 3, false, 6},
      {"turns reset, death script", 2303, 3, true, 0},
      {"turns reset, timed event", 2303, 100, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fighter(kOwner);
    // The first two rows both use entry 3 and differ only in how they end: 2357 leaves the owner
    // alive with its 6 turns, 2303 zeroes the turns and then kills it. With entry 100 the turns
    // are zeroed as well, but nobody dies.
    battle().enemies_alive = 2;
    at(kOwner, kTurnCount) = 6;
    st(kOwner, 4) = 0x200;
    var(1) = 0;
    bscript::Code c = code();
    c.ins(k.entry);
    set_var(c, 1, 1).end();
    EXPECT_FALSE(run(c, k.script_entry));
    EXPECT_EQ(battle().script_context, -1);
    EXPECT_EQ(var(1), 0) << "nothing after the end ran";
    EXPECT_EQ((st(kOwner, 1) & 0x80u) != 0, k.dead);
    EXPECT_EQ(st(kOwner, 4) & 0x200u, k.dead ? 0u : 0x200u);
    EXPECT_EQ(at(kOwner, kTurnCount), k.turns);
  }
  bscript::Code skip = code();
  // The three bytes are passed over unread as far as the run can tell; the marker must start at
  // the fourth byte after the opcode's place.
  skip.ins(1006).u8(0).u8(0).u8(0);
  set_var(skip, 1, 1).end();
  var(1) = 0;
  EXPECT_FALSE(run(skip));
  EXPECT_EQ(var(1), 1) << "the run went on after four bytes";
}

}  // namespace

namespace {

// 892 gives the actor its action and the script waits for it; without an
// actor the run goes on. 2373 starts the actor's action 29 and stops, also
// without an actor.
TEST_F(ScriptExec, ActionsOfTheActor) {
  fighter(2);
  struct Case {
    const char* name;
    uint16_t entry;
    bool actor;
    bool result;
    int32_t magic;  // the turn's magic (-1: none given)
    bool started;   // the actor in the acting table
    int32_t went_on;
  } cases[] = {
      {"an action", 892, true, true, 2, true, 0},
      {"no actor to act", 892, false, false, -1, false, 1},
      {"action 29", 2373, true, true, -1, true, 0},
      {"action 29 without an actor", 2373, false, true, -1, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fighter(kOwner);
    // The table and the sequence are put back because a row that starts an action leaves the owner
    // in the acting table.
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    var(1) = 0;
    bscript::Code c = code();
    c.ins(k.entry);
    if (k.entry == 892) c.u8(1).s16(2);
    set_var(c, 1, 1).end();
    ASSERT_TRUE(opened(c));
    // The action takes its target from the context, so the preset is written after opening, and
    // the missing actor is set up afterwards in the same way.
    context().presetTargetKind = 1;
    context().presetTargetId = 2;
    if (!k.actor) context().actorId = -1;
    EXPECT_EQ(exec(), k.result);
    EXPECT_EQ(var(1), k.went_on);
    EXPECT_EQ(turn(kOwner).magic, k.magic);
    const bool acting =
        std::find(std::begin(battle().acting), std::end(battle().acting), kOwner) != std::end(battle().acting);
    EXPECT_EQ(acting, k.started);
    const BTLACT& a = act(kOwner);
    // The action's number is looked up on the actor's own stack at its current index, and only
    // where an action was started.
    if (k.entry == 2373 && k.started) {
      EXPECT_EQ(a.action_stack[a.action_index].action, 29);
    }
    // Checked only where the run stopped. In the row that went on, the script has ended and its
    // context no longer stands behind the instruction.
    if (k.went_on == 0) {
      EXPECT_EQ(context().position, body_at(k.entry == 892 ? 4 : 1));
    }
  }
}

// 1023 ends the actor's command, guard and turn statuses (bits 0x4, 0x8 and
// 0x10 of status3) and restarts its gauge; without an actor nothing changes.
TEST_F(ScriptExec, TheActorsTurnIsCleared) {
  for (bool with_actor : {true, false}) {
    SCOPED_TRACE(with_actor);
    fighter(kOwner);
    // The word also holds 0x100, which is not one of the three turn bits; the check masks 0x1c and
    // makes no statement about it.
    st(kOwner, 4) = 0x11cu;
    act(kOwner).atb_count = 50;
    var(1) = 0;
    bscript::Code c = code();
    c.ins(1023);
    set_var(c, 1, 1).end();
    ASSERT_TRUE(opened(c));
    if (!with_actor) context().actorId = -1;
    exec();
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(st(kOwner, 4) & 0x1cu, with_actor ? 0u : 0x1cu);
    EXPECT_EQ(act(kOwner).atb_count, with_actor ? 0 : 50);
  }
}

}  // namespace

namespace {

// 689 aims the actor through the script's target modes (253: at itself) and
// the run goes on; without an actor nothing is aimed.
TEST_F(ScriptExec, TheActorsTargetMode) {
  for (bool with_actor : {true, false}) {
    SCOPED_TRACE(with_actor);
    battle().work_count = 0;
    var(1) = 0;
    bscript::Code c = code();
    c.ins(689).u8(253);
    set_var(c, 1, 1).end();
    ASSERT_TRUE(opened(c));
    // 11 in both fields marks an unaimed context. Aimed at itself, the actor gives kind 4 with its
    // own id and becomes the single entry of the working list; without an actor the 11s and the
    // empty list remain.
    context().presetTargetKind = context().presetTargetId = 11;
    if (!with_actor) context().actorId = -1;
    exec();
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(context().presetTargetKind, with_actor ? 4 : 11);
    EXPECT_EQ(context().presetTargetId, with_actor ? kOwner : 11);
    EXPECT_EQ(battle().work_count, with_actor ? 1 : 0);
    if (with_actor) {
      EXPECT_EQ(battle().work_targets[0], act_addr(kOwner));
    }
  }
}

}  // namespace

namespace {

// Form 3 takes from every battler of the target list: mode 1 a quarter of
// each enemy's money (at least 1), mode 2 one of its item; the last amount
// and item are kept. Another mode, an empty list or no actor take nothing.
TEST_F(ScriptExec, TakingFromTheTargets) {
  // The places of the enemy record's fields are read from the battle's role table instead of being
  // written as constants here: element 1 is the offset of the money and element 3 that of the
  // item.
  const int32_t* fields = guest_ptr<int32_t>(battle_role(BattleRole::kEnemyScriptFields));
  // A quarter of 10 is 2, and a quarter of 3 would be 0 but is raised to 1. Starting from 100 the
  // player ends with 103, and the amount kept is the last one, 1.
  enemy_set<int32_t>(0, static_cast<uint64_t>(fields[1]), 10);
  enemy_set<int16_t>(0, static_cast<uint64_t>(fields[3]), 12);
  enemy_set<int32_t>(1, static_cast<uint64_t>(fields[1]), 3);
  enemy_set<int16_t>(1, static_cast<uint64_t>(fields[3]), 13);
  fighter(5);
  // Battler 7 uses enemy record 1, the one with 3 money and item 13, so the second target gives
  // something different from the first.
  fighter(7).unit_no = 1;
  // The item counts are checked in bag 0, so that bag is made the one in use.
  call(GameClass_SetUseItemBagNo, {game_addr(), 0});
  struct Case {
    const char* name;
    int16_t mode;
    bool actor, targets;
    int32_t money, item12, item13, taken_money, taken_item;
  } cases[] = {
      {"money", 1, true, true, 103, 0, 0, 1, -5},        {"items", 2, true, true, 100, 1, 1, -5, 13},
      {"mode 3", 3, true, true, 100, 0, 0, -5, -5},      {"mode 0", 0, true, true, 100, 0, 0, -5, -5},
      {"no targets", 1, true, false, 100, 0, 0, -5, -5}, {"no actor", 1, false, true, 100, 0, 0, -5, -5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    call(GameClass_SetMoney, {game_addr(), 100});
    game().item_count[0][12] = game().item_count[0][13] = 0;
    // -5 is no amount or item a row could take, so it shows that nothing was written when the
    // mode, the list or the actor rules the taking out.
    battle().taken_money = battle().taken_item = -5;
    battle().work_count = k.targets ? 3 : 0;
    battle().work_targets[0] = act_addr(5);
    // The empty entry lies between the two enemies and must be stepped over: the last amount and
    // the last item come from battler 7 behind it.
    battle().work_targets[1] = 0;
    battle().work_targets[2] = act_addr(7);
    var(1) = 0;
    bscript::Code c = code();
    c.ins(307).u8(kFormTake).u8(0).u8(0).u8(0).s16(100).s16(k.mode);
    set_var(c, 1, 1).end();
    ASSERT_TRUE(opened(c));
    if (!k.actor) context().actorId = -1;
    exec();
    EXPECT_EQ(var(1), 1) << "the run went on 9 bytes further";
    EXPECT_EQ(static_cast<int32_t>(call(GameClass_GetMoney, {game_addr()})), k.money);
    EXPECT_EQ(game().item_count[0][12], k.item12);
    EXPECT_EQ(game().item_count[0][13], k.item13);
    EXPECT_EQ(battle().taken_money, k.taken_money);
    EXPECT_EQ(battle().taken_item, k.taken_item);
  }
}

}  // namespace
