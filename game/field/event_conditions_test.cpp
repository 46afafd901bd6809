// The condition command, the flag and variable commands and their
// functions of their own, on the image's operator and kind tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "game/field/event_conditions.guest.h"
#include "game/field/event_runtime_fixture.h"
#include "game/field/field_flags.guest.h"
#include "game/field/reference_fixture.h"

namespace {

using field_test::ReferenceTest;

// Reference kinds of the image's table: 8 a variable, 16 the literal p3.
constexpr uint8_t kVariableRef = 8, kLiteralRef = 16;
// Operators of the image's tables.
enum Op { kNe = 0, kEq, kGt, kLt, kGe, kLe, kAnd, kOr };

using Operand = events::lines::Reference;
using events::lines::if_line;
using events::lines::literal;

class EventConditionTest : public ReferenceTest {
 protected:
  uint64_t registry() { return field_addr() + offsetof(FieldClass, registry); }
  // Runs the line with the record's words preset to a mark; whether the
  // jump to its line was written (and nothing else).
  bool jumps(const std::vector<uint8_t>& line) {
    line_ = line;
    FieldEventRegistry& r = field().registry;
    r.action = 0x55;
    r.positive_line = 0x66;
    r.negative_line = 0x77;
    on_field(FieldClass_ScriptIf, {guest_addr(line_.data()), registry()});
    if (r.action == 0x55 && r.positive_line == 0x66 && r.negative_line == 0x77) return false;
    const int32_t target = static_cast<int16_t>(line_[24] << 8 | line_[25]);
    EXPECT_EQ(r.action, 0);
    EXPECT_EQ(r.positive_line, 0);
    EXPECT_EQ(r.negative_line, target);
    return true;
  }
  int32_t variable(int32_t kind, int32_t index) { return ask(FieldClass_GetVariable, {arg(kind), arg(index)}); }
  void calc(int32_t kind, int32_t index, int32_t op, int32_t value) {
    on_field(FieldClass_SetReferenceVariable, {arg(kind), arg(index), arg(op), kLiteralRef, 0, 0, arg(value)});
  }

  std::vector<uint8_t> line_;
};

TEST_F(EventConditionTest, ConditionsJumpWhenTheyFail) {
  struct Case {
    const char* what;
    int32_t a;
    int16_t op;
    int32_t b;
    bool jumps;
  };
  const Case cases[] = {
      {"equal references with ==", 4, kEq, 4, false},
      {"equal references with !=", 4, kNe, 4, true},
      {"different references with !=", 4, kNe, 5, false},
      {"3 > 5", 3, kGt, 5, true},
      {"signed: -1 < 5", -1, kLt, 5, false},
      {"5 >= 5", 5, kGe, 5, false},
      {"6 <= 5", 6, kLe, 5, true},
      {"6 & 1", 6, kAnd, 1, true},
      {"6 & 2", 6, kAnd, 2, false},
      {"0 | 0", 0, kOr, 0, true},
      {"operator 8 is == in this table", 7, 8, 7, false},
      {"operator 9 jumps after the diagnostic", 7, 9, 7, true},
      {"a negative operator", 7, -1, 7, true},
  };
  for (const Case& c : cases) EXPECT_EQ(jumps(if_line(0, literal(c.a), literal(c.b), c.op, 12)), c.jumps) << c.what;
}

TEST_F(EventConditionTest, IndirectOperandsAndTheWorkRecord) {
  field().vars_v2[2] = kLt;  // the operator through V2
  field().vars_v2[4] = 5;    // A's p3 through V2
  field().vars_v2[6] = 3;    // B's p3
  field().vars_v2[31] = kEq;
  field().vars_v1[9] = 3;
  // 3 < 5 holds through the indirect operator: nothing written.
  EXPECT_FALSE(jumps(if_line(0x40, literal(3), literal(5), 2, 20)));
  // The same operator word read directly is 2 (>): 3 > 5 fails.
  EXPECT_TRUE(jumps(if_line(0x00, literal(3), literal(5), 2, 20)));
  // A's p3 and B's p3 through V2: 5 > 3.
  EXPECT_FALSE(jumps(if_line(0x24, literal(4), literal(6), kGt, 21)));
  const int32_t* w = field().script_params;
  const std::vector<int32_t> want{7, kLiteralRef, 0, 0, 5, 9, kLiteralRef, 0, 0, 3};
  line_ = if_line(0x24, {7, kLiteralRef, 0, 0, 4}, {9, kLiteralRef, 0, 0, 6}, kGt, 21);
  on_field(FieldClass_ScriptIf, {guest_addr(line_.data()), registry()});
  EXPECT_EQ(std::vector<int32_t>(w, w + 10), want) << "tags, kinds and parameters as evaluated";
  // Variable references with indirect p2 and p3: V2[1] names the kind.
  field().vars_v2[1] = 0;
  field().vars_v2[3] = 9;
  line_ = if_line(0x06, {1, kVariableRef, 0, 1, 3}, literal(3), kEq, 30);
  EXPECT_FALSE(jumps(line_)) << "V1[9] == 3";
  // An indirect index outside V2 reads 0; the operator at V2[31].
  EXPECT_FALSE(jumps(if_line(0x60, literal(0), literal(0x7fff), 31, 40))) << "V2[0x7fff] reads 0, 0 == 0";
  EXPECT_TRUE(jumps(if_line(0x40, literal(1), literal(1), 32, 40))) << "V2[32] reads 0: operator !=";
  EXPECT_EQ(ask(FieldClass_CompareReferenceValue, {3, kLt, 5}), 1);
}

// An IF line cut inside its second reference (in a game block of its
// size): the operands past its end read 0, the operator too.
TEST_F(EventConditionTest, AShortLineReadsZerosPastItsEnd) {
  const std::vector<uint8_t> whole = if_line(0, literal(7), literal(9), kEq, 21);
  const uint64_t line = call(MALLOC_, {13});
  std::memcpy(guest_ptr<uint8_t>(line), whole.data(), 13);
  FieldEventRegistry& r = field().registry;
  r.action = 0x55;
  r.negative_line = 0x77;
  on_field(FieldClass_ScriptIf, {line, registry()});
  const int32_t* w = field().script_params;
  EXPECT_EQ(std::vector<int32_t>(w, w + 5), (std::vector<int32_t>{0, kLiteralRef, 0, 0, 7}));
  EXPECT_EQ(std::vector<int32_t>(w + 6, w + 10), (std::vector<int32_t>{0, 0, 0, 0})) << "B past the end";
  EXPECT_EQ(r.action, 0x55) << "operator 0 (!=) read past the end holds: no jump";
  EXPECT_EQ(r.negative_line, 0x77);
  call(FREE_, {line});
}

TEST_F(EventConditionTest, CompareReferenceValue) {
  struct Case {
    int32_t a, op, b, want;
  };
  const Case cases[] = {
      {4, kNe, 4, 0}, {4, kEq, 4, 1},  {5, kGt, 4, 1}, {-5, kGt, 4, 0}, {3, kLt, 5, 1}, {5, kGe, 6, 0},
      {5, kLe, 5, 1}, {4, kAnd, 3, 0}, {0, kOr, 2, 1}, {1, 8, 1, 1},    {1, 9, 1, 0},   {1, -1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(FieldClass_CompareReferenceValue, {arg(c.a), arg(c.op), arg(c.b)}), c.want)
        << c.a << " op " << c.op << " " << c.b;
  FieldEventRegistry& r = field().registry;
  r.action = r.positive_line = r.negative_line = 9;
  EXPECT_EQ(ask(FieldClass_SetScriptJump, {registry(), 33}), 33);
  EXPECT_EQ(r.action, 0);
  EXPECT_EQ(r.positive_line, 0);
  EXPECT_EQ(r.negative_line, 33);
}

// variable = variable (operator) reference; the image's operators 0-8 are
// +, -, *, /, remainder, &, |, the value, ^.
TEST_F(EventConditionTest, VariableCalculations) {
  struct Case {
    const char* what;
    int32_t cur, op, value, want;
  };
  const Case cases[] = {
      {"+", 40, 0, 2, 42},
      {"+ wraps", INT_MAX, 0, 1, INT_MIN},
      {"-", 40, 1, 50, -10},
      {"*", -6, 2, 7, -42},
      {"* wraps", 0x10000, 2, 0x10000, 0},
      {"/ truncates", -7, 3, 2, -3},
      {"/ by 0 stores 0", 40, 3, 0, 0},
      {"INT_MIN / -1", INT_MIN, 3, -1, INT_MIN},
      {"remainder", -7, 4, 2, -1},
      {"remainder by 0 stores 0", 40, 4, 0, 0},
      {"INT_MIN remainder -1", INT_MIN, 4, -1, 0},
      {"&", 0b1100, 5, 0b1010, 0b1000},
      {"|", 0b1100, 6, 0b1010, 0b1110},
      {"the value", 40, 7, -3, -3},
      {"^", 0b1100, 8, 0b1010, 0b0110},
      {"operator 9 stores 0", 40, 9, 1, 0},
      {"a negative operator stores 0", 40, -1, 1, 0},
  };
  for (const Case& c : cases) {
    field().vars_v1[7] = c.cur;
    calc(0, 7, c.op, c.value);
    EXPECT_EQ(field().vars_v1[7], c.want) << c.what;
    EXPECT_EQ(ask(FieldClass_CalcReferenceValue, {arg(c.cur), arg(c.op), arg(c.value)}), c.want) << c.what;
  }
}

TEST_F(EventConditionTest, VariableStoresByKind) {
  field().scenario_slot = 1;
  field().base_slot = 3;
  struct Case {
    const char* what;
    int32_t kind, index, value;
    std::function<int32_t()> read;
  };
  const std::vector<Case> cases = {
      {"V2", 1, 31, 12, [&] { return field().vars_v2[31]; }},
      {"V3 of slot 1", 2, 79, 13, [&] { return field().vars_v3[1][79]; }},
      {"V4", 3, 23, 14, [&] { return field().vars_v4[23]; }},
      {"V5 of slot 1", 4, 7, 15, [&] { return field().vars_v5[1][7]; }},
      {"the story part", 5, 0, 16, [&] { return game().story_no; }},
      {"the field's story number", 5, 2, 17, [&] { return field().scenario_no; }},
      {"run counter 0", 5, 3, 18, [&] { return field().run_counter[0]; }},
      {"run counter 1", 5, 4, 19, [&] { return field().run_counter[1]; }},
      {"the save-menu switch", 5, 5, 20, [&] { return int32_t{field().save_menu_enabled}; }},
      {"the slot takes 2", 5, 1, 2, [&] { return field().scenario_slot; }},
      {"the slot takes 254", 5, 1, 254, [&] { return field().scenario_slot; }},
      {"255 takes the base slot", 5, 1, 255, [&] { return field().scenario_slot; }},
  };
  const int32_t want[] = {12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 254, 3};
  for (size_t i = 0; i < cases.size(); ++i) {
    field().scenario_slot = 1;
    calc(cases[i].kind, cases[i].index, 7, cases[i].value);
    EXPECT_EQ(cases[i].read(), want[i]) << cases[i].what;
  }
  field().save_menu_enabled = 1;
  calc(5, 5, 7, 0);
  EXPECT_EQ(field().save_menu_enabled, 0) << "the switch cleared by 0";
  // Stores that change nothing.
  const std::vector<int32_t> v3 = std::vector<int32_t>(&field().vars_v3[0][0], &field().vars_v3[0][0] + 6 * 80);
  field().scenario_slot = 1;
  calc(2, 80, 7, 99);  // past V3's 80 variables
  calc(5, 6, 7, 99);   // an entry of nothing
  calc(5, 8, 7, 99);   // past the system values
  calc(6, 0, 7, 99);   // kind 6
  field().scenario_slot = 6;
  calc(2, 0, 7, 99);  // outside the slots
  EXPECT_EQ(std::vector<int32_t>(&field().vars_v3[0][0], &field().vars_v3[0][0] + 6 * 80), v3);
  EXPECT_EQ(field().scenario_slot, 6);
  EXPECT_EQ(field().vars_v1[0], 0);
  // The current value comes through the variable store.
  field().scenario_slot = 1;
  field().vars_v3[1][5] = 30;
  calc(2, 5, 0, 4);
  EXPECT_EQ(field().vars_v3[1][5], 34);
  // The reference side of the calculation: V1[9] added to V4[0].
  field().vars_v1[9] = 5;
  field().vars_v4[0] = 1;
  on_field(FieldClass_SetReferenceVariable, {3, 0, 0, kVariableRef, 0, 0, 9});
  EXPECT_EQ(field().vars_v4[0], 6);
}

TEST_F(EventConditionTest, ReferenceFlags) {
  field().scenario_slot = 2;
  auto flag = [&](int32_t kind, int32_t index, int32_t op) {
    on_field(FieldClass_SetReferenceFlag, {arg(kind), arg(index), arg(op)});
  };
  struct Case {
    const char* what;
    int32_t kind, index;
    uint32_t* word;
    uint32_t bit;
  };
  const Case cases[] = {
      {"F1", 0, 35, &field().flags_f1[1], 1u << 3},
      {"F2", 1, 64, &field().flags_f2[2], 1u},
      {"F3 of slot 2", 2, 511, &field().flags_f3[2][15], 1u << 31},
      {"F4 of slot 2", 3, 33, &field().flags_f4[2][1], 2u},
      {"F5 of slot 2", 4, 6, &field().flags_f5[2], 1u << 6},
      {"kind 5", 5, 37, &game().flags_kind5, 1u << 5},
  };
  for (const Case& c : cases) {
    *c.word = 0x10;
    flag(c.kind, c.index, 1);
    EXPECT_EQ(*c.word, 0x10 | c.bit) << c.what << " set";
    flag(c.kind, c.index, 0);
    EXPECT_EQ(*c.word, 0x10u & ~c.bit) << c.what << " cleared";
    flag(c.kind, c.index, 2);
    EXPECT_EQ(*c.word, (0x10u & ~c.bit) | c.bit) << c.what << " toggled on";
    flag(c.kind, c.index, 2);
    EXPECT_EQ(*c.word, 0x10u & ~c.bit) << c.what << " toggled back";
  }
  // Nothing changes: a bad operation, a bad kind, past the kind's words,
  // outside the slots.
  field().flags_f1[0] = 0;
  field().flags_f2[0] = 0;
  flag(0, 1, 3);
  flag(0, 1, -1);
  flag(6, 1, 1);
  flag(6, 1, 2);
  flag(0, 128, 1);  // word 4, past F1's four words
  flag(0, -1, 1);   // a negative index
  EXPECT_EQ(field().flags_f1[0], 0u);
  EXPECT_EQ(field().flags_f2[0], 0u);
  field().scenario_slot = 6;
  const uint32_t f3 = field().flags_f3[0][0];
  flag(2, 0, 1);
  EXPECT_EQ(field().flags_f3[0][0], f3);
}

}  // namespace

namespace {

// IF lines run by the interpreter: a failed condition goes on at the jump
// line, a holding one at the next line.
class ScriptIfRunTest : public field_test::EventRuntimeTest {
 protected:
  void SetUp() override {
    EventRuntimeTest::SetUp();
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    refs_.install(image());
  }
  // The lines the event's script runs in three steps from line 0.
  std::vector<int32_t> run(const events::lines::Line& condition) {
    namespace L = events::lines;
    events({events::EventBuilder::area(10, 0, 0)
                .line(condition)
                .line(L::comment())
                .line(L::exit())
                .line(L::comment())
                .line(L::exit())});
    FieldEventInfo r{0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 3; ++k) on_field(FieldClass_MoveEventScript, {guest_addr(&r)});  // a line a call
    std::vector<int32_t> lines;
    for (const field_test::RanCommand& c : take_ran()) lines.push_back(c.line);
    return lines;
  }
  fieldimage::ReferenceImage refs_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};

TEST_F(ScriptIfRunTest, ConditionLines) {
  field().vars_v1[4] = 9;
  field().vars_v2[0] = kLe;
  struct Case {
    const char* what;
    events::lines::Line line;
    std::vector<int32_t> ran;
  };
  const std::vector<int32_t> holds{0, 1, 2}, fails{0, 3, 4};
  const Case cases[] = {
      {"2 == 2", if_line(0, literal(2), literal(2), kEq, 3), holds},
      {"2 != 2", if_line(0, literal(2), literal(2), kNe, 3), fails},
      {"V1[4] > 8", if_line(0, {0, kVariableRef, 0, 0, 4}, literal(8), kGt, 3), holds},
      {"V1[4] < 8", if_line(0, {0, kVariableRef, 0, 0, 4}, literal(8), kLt, 3), fails},
      {"the operator through V2: 9 <= 8", if_line(0x40, {0, kVariableRef, 0, 0, 4}, literal(8), 0, 3), fails},
      {"operator 9", if_line(0, literal(1), literal(1), 9, 3), fails},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.line), c.ran) << c.what;
}

}  // namespace
