// The field's member rules: HP and MP under the stopping and the down
// condition, condition changes with the HP they imply, levels, memory
// counters, the operand readers, and the party queries beside them.
#include <vector>

#include "game/core/state/member_rules_fixture.h"
#include "game/field/field_party.guest.h"
#include "game/field/member_changes.guest.h"
#include "support/game_data_builder.h"

namespace {

using gamedata::level_section;

// Runs the member rules, the party's memory counters and the script operand readers through their
// guest entry points and compares the state they leave. Most tests walk a table: each row sets the
// starting state, makes one call through on_field(), which puts the field's address in front of
// the arguments, and checks the result under the row's name. The member, the counters and the
// script variables all live in one game object, so a row has to set again whatever an earlier row
// may have changed. SetUp supplies a level table and fills the party lists with -1.
class MemberChangesTest : public MemberRulesTest {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    std::vector<gamedata::Level> levels;
    for (int i = 0; i < 20; ++i) levels.push_back({100, 10, 5, static_cast<uint32_t>(100 * i)});
    game().level_table = load(level_section(levels).bytes);
    // Member ids start at 0, so a zeroed list would name member 0 in every place; -1 names nobody.
    for (auto& set : game().party_ids)
      for (int32_t& id : set) id = -1;
  }
  uint64_t field_addr() { return guest_addr(&game().field); }
  uint64_t on_field(GuestFn fn, std::initializer_list<uint64_t> args) {
    std::vector<uint64_t> x{field_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  // The default maxima, 500 HP and 90 MP, are the values the rows about the upper limit expect.
  void set_member(uint32_t condition, int32_t hp, int32_t mp, int32_t max_hp = 500, int32_t max_mp = 90) {
    member().condition = condition;
    member().hp = hp;
    member().mp = mp;
    member().max_hp = max_hp;
    member().max_mp = max_mp;
  }
};

// The rules of SetMemberHp, SetMemberMp and SetMemberCondition in one table.
TEST_F(MemberChangesTest, HpMpAndConditionRules) {
  enum Op { kHp, kMp, kCondition, kConditionNoFix };
  struct Case {
    const char* what;
    Op op;
    uint32_t condition;
    int32_t hp, mp;
    int32_t value;  // HP or MP value, or the condition mask
    bool flag;      // absolute, or on
    uint32_t want_condition;
    int32_t want_hp, want_mp;
  };
  // Fix first drops the 0x203D bits when 0x40 or 0x80 is set after the change. So 0x203F with 0x40
  // added is 0x207F and ends as 0x42, with HP kept since 0x80 is not set. For 0x84, clearing 0x01
  // changes nothing itself, but fix still removes 0x04 and sets HP to 0. A relative -1000 from 50
  // HP is -950, raised to the floor of 1, or of 0 under 0x80.
  const Case cases[] = {
      {"HP floor 1 for a living member", kHp, 0, 50, 20, -1000, false, 0, 1, 20},
      {"0x80 lets HP reach 0 and stays", kHp, 0x80, 50, 20, -1000, false, 0x80, 0, 20},
      {"a positive HP revives 0x80", kHp, 0x80, 0, 20, 30, true, 0, 30, 20},
      {"absolute 0 without 0x80 leaves 1", kHp, 0, 50, 20, 0, true, 0, 1, 20},
      {"absolute 0 with 0x80 leaves 0", kHp, 0x80, 50, 20, 0, true, 0x80, 0, 20},
      {"0x40 freezes HP", kHp, 0x40, 50, 20, 400, true, 0x40, 50, 20},
      {"HP at most the maximum", kHp, 0, 50, 20, 9999, true, 0, 500, 20},
      {"relative HP", kHp, 0x01, 50, 20, 25, false, 0x01, 75, 20},
      {"MP frozen under 0x80", kMp, 0x80, 0, 20, 5, false, 0x80, 0, 20},
      {"MP frozen under 0x40", kMp, 0x40, 10, 20, 5, false, 0x40, 10, 20},
      {"MP counts only the low byte", kMp, 0x100, 10, 20, 5, false, 0x100, 10, 25},
      {"MP at least 0", kMp, 0, 10, 20, -50, false, 0, 10, 0},
      {"MP at most the maximum", kMp, 0, 10, 20, 999, true, 0, 10, 90},
      {"0x80 with fix on a poisoned member", kCondition, 0x01, 120, 20, 0x80, true, 0x80, 0, 20},
      {"0x80 cleared again: HP 1", kCondition, 0x80, 0, 20, 0x80, false, 0, 1, 20},
      {"clearing poison at 0 HP raises HP", kCondition, 0x01, 0, 20, 0x01, false, 0, 1, 20},
      {"clearing under 0x80 clears 0x203D and HP", kCondition, 0x84, 5, 20, 0x01, false, 0x80, 0, 20},
      {"0x40 clears 0x203D and keeps HP", kCondition, 0x203F, 70, 20, 0x40, true, 0x42, 70, 20},
      {"a living member keeps its HP", kCondition, 0, 70, 20, 0x02, true, 0x02, 70, 20},
      {"without fix poison stays", kConditionNoFix, 0x01, 120, 20, 0x80, true, 0x81, 120, 20},
      {"without fix HP 0 stays", kConditionNoFix, 0x01, 0, 20, 0x01, false, 0, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each row, because the call before it has changed the same member.
    set_member(c.condition, c.hp, c.mp);
    const uint64_t m = member_addr();
    // Negative values travel as their 32-bit pattern, -1000 as 0xFFFFFC18, and are read back as
    // signed.
    const uint32_t value = static_cast<uint32_t>(c.value), flag = c.flag ? 1u : 0u;
    switch (c.op) {
      case kHp:
        on_field(FieldClass_SetMemberHp, {m, value, flag});
        break;
      case kMp:
        on_field(FieldClass_SetMemberMp, {m, value, flag});
        break;
      case kCondition:
        on_field(FieldClass_SetMemberCondition, {m, value, flag});
        break;
      case kConditionNoFix:
        on_field(FieldClass_SetMemberCondition_fix, {m, value, flag, 0});
        break;
    }
    // All three values are checked whatever the operation, so a rule that changes a neighbouring
    // value as well is caught.
    EXPECT_EQ(member().condition, c.want_condition);
    EXPECT_EQ(member().hp, c.want_hp);
    EXPECT_EQ(member().mp, c.want_mp);
  }
}

// The four-argument form with fix is the three-argument one; a null member
// is ignored by every rule.
TEST_F(MemberChangesTest, FixedConditionFormAndNullMembers) {
  // The table shows 0x01 with 0x80 added staying 0x81 at 120 HP without fix; here fix must give
  // 0x80 and 0 HP.
  set_member(0x01, 120, 20);
  on_field(FieldClass_SetMemberCondition_fix, {member_addr(), 0x80, 1, 1});
  EXPECT_EQ(member().condition, 0x80u);
  EXPECT_EQ(member().hp, 0);
  // There is no state to compare for a null member: the calls pass by returning without touching
  // the record.
  for (GuestFn fn : {FieldClass_SetMemberHp, FieldClass_SetMemberMp, FieldClass_SetMemberCondition})
    on_field(fn, {0, 5, 1});
  on_field(FieldClass_SetMemberCondition_fix, {0, 5, 1, 1});
  EXPECT_EQ(on_field(FieldClass_IsMemberCondition, {0, 0xFF}) & 0xFF, 0u);
}

TEST_F(MemberChangesTest, IsMemberCondition) {
  struct Case {
    uint32_t condition, mask;
    bool on;
  };
  // One shared bit is enough, so 0x40 matches the mask 0xC0. The 0x2000 row shows that bits above
  // the low byte count too, and an empty mask matches nothing.
  for (const Case c : {Case{0x40, 0xC0, true}, Case{0x80, 0xC0, true}, Case{0x01, 0xC0, false}, Case{0, 0, false},
                       Case{0x2000, 0x2001, true}}) {
    member().condition = c.condition;
    // The answer is a bool, so only the low byte of the returned register is looked at.
    EXPECT_EQ((on_field(FieldClass_IsMemberCondition, {member_addr(), c.mask}) & 0xFF) != 0, c.on)
        << c.condition << " " << c.mask;
  }
}

// Levels from the member's level byte; ids outside 0-23 change nothing.
TEST_F(MemberChangesTest, MemberLevels) {
  struct Case {
    const char* what;
    int32_t member, level;
    bool absolute;
    int32_t want_level;  // the member's level afterwards
  };
  // Relative rows add to the level as shown, not to the stored byte: 3 + 9 + 1 = 13. Member -1
  // becomes a very large unsigned id, so the same upper bound that stops 24 stops it.
  const Case cases[] = {
      {"relative 3 at level 10", kMember, 3, false, 13},
      {"absolute 3", kMember, 3, true, 3},
      {"relative -4 at level 10", kMember, -4, false, 6},
      {"member 24", 24, 3, true, 10},
      {"member -1", -1, 3, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The byte holds the level less one, so 9 is level 10.
    member().level = 9;
    on_field(FieldClass_SetMemberLevel,
             {static_cast<uint32_t>(c.member), static_cast<uint32_t>(c.level), c.absolute ? 1u : 0u});
    EXPECT_EQ(member().level + 1, c.want_level);
  }
}

// Memory counters moved toward or by the value within 10-255, then the
// derived values of members 0-7 recomputed (8 and above untouched).
TEST_F(MemberChangesTest, PartyMemoryCounters) {
  struct Case {
    const char* what;
    int32_t start, value;
    bool absolute;
    int32_t want;
  };
  // The counter is changed by a difference: absolute 40 from 25 sends 15, and absolute 300 sends
  // 275, which the range then cuts to 255. Relative values go through as they are.
  const Case cases[] = {
      {"absolute 40 from 25", 25, 40, true, 40},
      {"absolute 300 stops at 255", 25, 300, true, 255},
      {"relative 5", 25, 5, false, 30},
      {"relative -100 stops at 10", 25, -100, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game().memory[2] = c.start;
    // A neighbouring counter with a known value shows that only the counter asked for moves.
    game().memory[3] = 77;
    // A marker that the recomputation replaces, so a member still at -5 was not recomputed.
    // Members 7 and 8 lie on either side of the limit.
    for (MEMBER_STATUS& m : game().members) m.max_hp = -5;
    on_field(FieldClass_SetPartyMemoryParam, {2, static_cast<uint32_t>(c.value), c.absolute ? 1u : 0u});
    EXPECT_EQ(game().memory[2], c.want);
    EXPECT_EQ(game().memory[3], 77);
    for (int id = 0; id < 8; ++id) EXPECT_NE(game().members[id].max_hp, -5) << id;
    EXPECT_EQ(game().members[8].max_hp, -5);
  }
}

// The two operand readers: the mask at pos, operands after it, indirect
// ones from V2 (0 outside its 32 variables).
TEST_F(MemberChangesTest, OperandReaders) {
  // Each variable holds 1000 plus its index, so a resolved operand cannot be taken for a plain
  // one: operand 3 reads as 1003.
  for (int i = 0; i < 32; ++i) game().field.vars_v2[i] = 1000 + i;
  struct Case {
    const char* what;
    std::vector<uint8_t> line;
    int32_t pos, count, width;  // width 0: the byte reader
    std::vector<int32_t> want;
  };
  // Bit i of the mask makes operand i indirect. Mask 0x05 over the words 5, -2 and 6 resolves the
  // first and third, giving 1005, -2 and 1006. The leading 9s stand before pos and must not be
  // read as the mask. Byte operands are unsigned, so 200 stays 200, while the word 0xFFFF is -1,
  // which names no variable and gives 0.
  const Case cases[] = {
      {"bytes, mask 0x02", {9, 0x02, 7, 3}, 1, 2, 0, {7, 1003}},
      {"bytes through the general reader", {9, 9, 0x01, 31, 200}, 2, 2, 1, {1031, 200}},
      {"an indirect byte past V2", {0x01, 40}, 0, 1, 0, {0}},
      {"words, mask 0x05", {9, 0x05, 0, 5, 0xFF, 0xFE, 0, 6}, 1, 3, 2, {1005, -2, 1006}},
      {"an indirect negative word", {0x01, 0xFF, 0xFF}, 0, 1, 2, {0}},
      {"count 0 reads nothing", {0xFF, 1}, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with -77 so that a write beyond count shows up; with count 0 all four must survive.
    std::vector<int32_t> out(4, -77);
    std::vector<uint8_t> copy = c.line;
    copy.resize(copy.size() + 8, 0);
    // Taken after the resize, which may move the bytes.
    const uint64_t at = guest_addr(copy.data());
    if (c.width == 0)
      on_field(FieldClass_ReadScriptVariableParamsOfByte,
               {at, static_cast<uint32_t>(c.pos), static_cast<uint32_t>(c.count), guest_addr(out.data())});
    else
      on_field(FieldClass_ReadScriptVariableParams, {at, static_cast<uint32_t>(c.pos), static_cast<uint32_t>(c.count),
                                                     guest_addr(out.data()), static_cast<uint32_t>(c.width)});
    std::vector<int32_t> want = c.want;
    want.resize(4, -77);
    EXPECT_EQ(out, want);
  }
}

}  // namespace
