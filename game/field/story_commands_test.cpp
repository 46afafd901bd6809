// The story state commands run through the interpreter's dispatcher, one
// table of command lines and the state each leaves: the event timer, money,
// items, jobs, abilities and spells, the members' HP, MP, conditions,
// levels, job points, names and looks, the memory counters, the party and
// its entry mask, and the equipment, forced or through the menu's rules.
#include <functional>
#include <string>
#include <vector>

#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/field/field_flags_fixture.h"
#include "game/field/field_messages.guest.h"
#include "game/field/script_interpreter.guest.h"
#include "game/menu/equip_fixture.h"
#include "runtime/rule_limits.h"
#include "support/event_builder.h"
#include "support/game_data_builder.h"

namespace {

using gamedata::equipment_fields;
using gamedata::level_section;

// Item numbers used as indexes in the item table, the bag counts and the equipment slots alike.
enum : int32_t { kSword = 1, kGreatSword = 2, kShield = 5 };
constexpr uint32_t kFlagSizes[5] = {4, 16, 3, 16, 1}, kVariableSizes[5] = {128, 80, 32, 24, 8};
constexpr int32_t kOther = 5;  // member 5 in party slot 0; member 3 (kMember) in slot 2

using Line = events::lines::Bytes;

// Adds a second party member, a level table, the diagnostic formats and known script variables to
// the equipment fixture, so a command line can be run and its effect read from the game object.
class StoryCommandsTest : public EquipTest {
 protected:
  void SetUp() override {
    // The base goes first: it sets up the game and image that the lines below write to.
    EquipTest::SetUp();
    // The great sword alone has 1 as its second argument, and it is the item the Equip cases treat
    // as two-handed.
    load_items({{kSword, equipment_fields(1, 0, {10, 0, 0, 0})},
                {kGreatSword, equipment_fields(2, 1, {40, 0, 0, 0})},
                {kShield, equipment_fields(16, 0, {6, 2, 0, 0})}});
    // Twenty levels with rising thresholds, enough for the level cases, which reach 13 at most.
    std::vector<gamedata::Level> levels;
    for (int i = 0; i < 20; ++i) levels.push_back({100, 10, 5, static_cast<uint32_t>(100 * i)});
    game().level_table = load(level_section(levels).bytes);
    // The lengths count the closing zero: "op %d" is five characters, so six bytes are written.
    // The formats below follow the same rule.
    image().write_bytes(0x7358d, "op %d", 6);
    write_field_flag_tables(image(), kFlagSizes, kVariableSizes);
    image().write_bytes(0x7279c, "member %d", 10);
    image().write_bytes(0x71abe, "job %d", 7);
    image().write_bytes(0x71da5, "equip %d", 9);
    image().write_bytes(0x70be4, "entry %d %d", 12);
    game().party_ids[game().party_set][0] = kOther;
    // Index and value differ in each entry, so a literal operand cannot pass for an indirect one:
    // operand 4 read through V2 gives 104.
    for (int i = 0; i < 32; ++i) game().field.vars_v2[i] = 100 + i;
    hp_ = 9999, mp_ = 999, index_ = 98;
    // The rule limits are bound by address to the fixture's own fields, so a case changes a limit
    // just by assigning hp_ or mp_.
    rule_limits_bind({&index_, &hp_, &mp_});
  }
  void TearDown() override {
    // The bound addresses point into this fixture and would dangle once it is destroyed, so they
    // are cleared here.
    rule_limits_bind({nullptr, nullptr, nullptr});
    EquipTest::TearDown();
  }
  void run(const Line& line) {
    // The command is copied with one zero byte behind it, where the next opcode would stand.
    std::vector<uint8_t> copy = line.b;
    copy.resize(copy.size() + 1, 0);
    // Held in the fixture and not in a local, so the bytes the interpreter was pointed at stay
    // valid after this method returns.
    line_ = copy;
    FieldClass& f = game().field;
    // Goes through the interpreter and not straight to a handler, so the opcode dispatch is tested
    // along with the command.
    call(FieldClass_MoveScript, {guest_addr(&f), guest_addr(line_.data()), guest_addr(&f.registry)});
  }
  MEMBER_STATUS& other() { return game().members[kOther]; }
  // Copies the eight positions of the party set in use, with -1 for an empty one, so that a whole
  // party is compared at once.
  std::vector<int32_t> party() {
    const int32_t* s = game().party_ids[game().party_set];
    return std::vector<int32_t>(s, s + 8);
  }
  // Bit n is bit n % 8 of byte n / 8: spell 9 is bit 1 of byte 1, which is why the magic cases
  // prepare learn_magic[1] and the value 0x02.
  bool bit(const uint8_t* set, int n) { return (set[n / 8] >> (n % 8) & 1) != 0; }

  std::vector<uint8_t> line_;
  int32_t hp_ = 9999, mp_ = 999, index_ = 98;
};

// One table of command lines: the state before, the line, the state after.
TEST_F(StoryCommandsTest, CommandsAndTheStateTheyLeave) {
  // One row of the table: before prepares the fields the command reads, line is the command, check
  // looks at the result. The lambdas capture by reference and so see the game as it is when they
  // run.
  struct Case {
    const char* what;
    std::function<void()> before;
    Line line;
    std::function<void()> check;
  };
  GameClass& g = game();
  FieldClass& f = g.field;
  // Member 3, which stands in party position 2 at the start of each row.
  MEMBER_STATUS& m = member();
  // The game object's bytes, to see that a command wrote nowhere.
  std::vector<uint8_t> snapshot;
  // Copies all the bytes of the game object, the field included, so a stray write anywhere in it
  // shows up, not only in the member named on the line.
  auto whole = [&] {
    const auto* p = reinterpret_cast<const uint8_t*>(&g);
    return std::vector<uint8_t>(p, p + sizeof(GameClass));
  };
  const Case cases[] = {
      {"TIMER set 2:30 on a stopped timer, shown", [&] { f.state_byte = 0, f.timer_open_step = 7; },
       Line(6).u8(0).u8(1).u8(0).u8(0).w(2).w(30),
       [&] {
         EXPECT_EQ(f.timer_count, 2250);
         // 0x08 opening and 0x02 shown, without the running bit: the timer does not run yet.
         EXPECT_EQ(f.state_byte, 0x0A) << "opening and shown";
         EXPECT_EQ(f.timer_open_step, 0);
       }},
      {"TIMER set, shown 0: running at once, hidden", [&] { f.state_byte = 0x02; },
       Line(6).u8(0).u8(0).u8(0).u8(0).w(2).w(30),
       [&] {
         EXPECT_EQ(f.timer_count, 2250);
         // The shown bit from before is gone, and the opening is skipped.
         EXPECT_EQ(f.state_byte, 0x01);
       }},
      {"TIMER set on a running timer, counting up", [&] { f.state_byte = 0x01, f.timer_open_step = 7; },
       Line(6).u8(0).u8(1).u8(1).u8(0).w(0).w(4),
       [&] {
         // No minutes and 4 seconds: 4 * 15 = 60 steps.
         EXPECT_EQ(f.timer_count, 60);
         // Running 1 from before, shown 2 and count-up 4 from the line; opening is not added.
         EXPECT_EQ(f.state_byte, 0x07);
         // A running timer does not open again, so the step prepared as 7 is untouched.
         EXPECT_EQ(f.timer_open_step, 7);
       }},
      {"TIMER set with indirect minutes and seconds", [&] { f.state_byte = 0x01; },
       Line(6).u8(0).u8(1).u8(0).u8(0x3).w(1).w(2), [&] { EXPECT_EQ(f.timer_count, 900 * 101 + 15 * 102); }},
      {"TIMER run", [&] { f.state_byte = 0x02; }, Line(6).u8(2).u8(1).u8(0).u8(0).w(0).w(0),
       [&] { EXPECT_EQ(f.state_byte, 0x03); }},
      {"TIMER stop, hidden", [&] { f.state_byte = 0x07, f.timer_count = 5; }, Line(6).u8(1).u8(0).u8(0).u8(0).w(9).w(9),
       [&] {
         // 0x07 loses running to the stop and shown to the zero in byte 2; only count-up is left.
         EXPECT_EQ(f.state_byte, 0x04);
         // The line carries 9 and 9 as its time, which a stop must not store.
         EXPECT_EQ(f.timer_count, 5);
       }},
      {"MONEY_ADD direct", [&] { g.money[0] = 1000; }, Line(7).u8(0).d(500), [&] { EXPECT_EQ(g.money[0], 1500); }},
      {"MONEY_ADD indirect", [&] { g.money[0] = 1000, f.vars_v2[6] = -200; }, Line(7).u8(1).d(6),
       [&] { EXPECT_EQ(g.money[0], 800); }},
      {"ITEM_ADD -3", [&] { g.item_count[0][kSword] = 0, stock(kSword, 5); }, Line(8).u8(0).w(kSword).w(-3),
       [&] { EXPECT_EQ(count(kSword), 2); }},
      {"JOB_CHANGE member 24", [&] { method(GameClass_LearnJob, {1}), m.job = 0; }, Line(11).u8(0).w(24).w(1),
       [&] { EXPECT_EQ(m.job, 0); }},
      {"JOB_CHANGE to an unlearned job", [&] { method(GameClass_ForgetJob, {2}), m.job = 0; },
       Line(11).u8(0).w(kMember).w(2), [&] { EXPECT_EQ(m.job, 0); }},
      {"JOB_CHANGE to a learned job", [&] { method(GameClass_LearnJob, {1}), m.job = 0; },
       Line(11).u8(0).w(kMember).w(1), [&] { EXPECT_EQ(m.job, 1); }},
      {"JOB_CONTROL learns", [&] { g.job_bits = 0; }, Line(109).u8(9).u8(4).u8(1),
       [&] { EXPECT_EQ(g.job_bits, 1u << 4); }},
      {"JOB_CONTROL forgets", [&] { g.job_bits = 0x30; }, Line(109).u8(9).u8(4).u8(0),
       [&] { EXPECT_EQ(g.job_bits, 0x20u); }},
      {"ABILITY learned by the member", [&] { m.learn_ability[0] = 0; }, Line(13).u8(kMember).u8(5).u8(1),
       [&] { EXPECT_TRUE(bit(m.learn_ability, 5)); }},
      {"ABILITY forgotten by the member", [&] { m.learn_ability[0] = 0x20; }, Line(13).u8(kMember).u8(5).u8(0),
       [&] { EXPECT_FALSE(bit(m.learn_ability, 5)); }},
      {"ABILITY learned party-wide", [&] { g.learn_ability_global[0][0] = 0, m.learn_ability[0] = 0; },
       Line(13).u8(kMember).u8(6).u8(3),
       [&] {
         // Flags 3 learn for the whole party: the bit lands in the common set.
         EXPECT_TRUE(bit(g.learn_ability_global[0], 6));
         // The member byte on the line names member 3, yet its own set must not change.
         EXPECT_FALSE(bit(m.learn_ability, 6));
       }},
      {"MAGIC learned by the member", [&] { m.learn_magic[1] = 0; }, Line(14).u8(kMember).w(9).u8(1),
       [&] { EXPECT_TRUE(bit(m.learn_magic, 9)); }},
      {"MAGIC learned party-wide", [&] { g.spell_bits[0][1] = 0; }, Line(14).u8(kMember).w(9).u8(3),
       [&] { EXPECT_TRUE(bit(g.spell_bits[0], 9)); }},
      {"MAGIC forgotten party-wide", [&] { g.spell_bits[0][1] = 0x02; }, Line(14).u8(kMember).w(9).u8(2),
       [&] { EXPECT_FALSE(bit(g.spell_bits[0], 9)); }},
      {"MAGIC of member 241 changes nothing", [&] { snapshot = whole(); }, Line(14).u8(241).w(9).u8(1),
       [&] { EXPECT_TRUE(whole() == snapshot); }},
      {"ABILITY of member 30 changes nothing", [&] { snapshot = whole(); }, Line(13).u8(30).u8(5).u8(0),
       [&] { EXPECT_TRUE(whole() == snapshot); }},
      {"MEMBER_HP absolute 0 without 0x80", [&] { m.condition = 0, m.hp = 50, m.max_hp = 300; },
       Line(16).u8(0x2).u8(kMember).w(0), [&] { EXPECT_EQ(m.hp, 1); }},
      {"MEMBER_HP absolute 0 with 0x80", [&] { m.condition = 0x80, m.hp = 50, m.max_hp = 300; },
       Line(16).u8(0x2).u8(kMember).w(0), [&] { EXPECT_EQ(m.hp, 0); }},
      {"MEMBER_HP absolute 0, the whole party",
       [&] { m.condition = 0, m.hp = 50, other().condition = 0x80, other().hp = 40; }, Line(16).u8(0x3).u8(99).w(0),
       [&] {
         // An absolute 0 stops at 1 for a member without condition 0x80, whereas the other member,
         // who has it, goes down to 0. Member byte 99 is ignored because the party bit is set.
         EXPECT_EQ(m.hp, 1);
         EXPECT_EQ(other().hp, 0);
       }},
      {"MEMBER_HP, member and value from V2",
       [&] { m.condition = 0, m.hp = 50, m.max_hp = 300, f.vars_v2[7] = kMember, f.vars_v2[8] = 25; },
       Line(16).u8(0xC).u8(7).w(8), [&] { EXPECT_EQ(m.hp, 75); }},
      {"MEMBER_HP of a member outside the party", [&] { g.members[9].hp = 50, g.members[9].max_hp = 300; },
       Line(16).u8(0x2).u8(9).w(7), [&] { EXPECT_EQ(g.members[9].hp, 50); }},
      {"MEMBER_MP relative", [&] { m.condition = 0, m.mp = 20, m.max_mp = 90; }, Line(17).u8(0).u8(kMember).w(-5),
       [&] { EXPECT_EQ(m.mp, 15); }},
      {"MEMBER_CONDITION 0x80 with fix on a poisoned member", [&] { m.condition = 0x01, m.hp = 120; },
       Line(18).u8(0xC).u8(kMember).w(0x80),
       [&] {
         // With fix, 0x80 pushes out the poison bit 0x01 and does not join it, and HP drops to 0.
         EXPECT_EQ(m.condition, 0x80u);
         EXPECT_EQ(m.hp, 0);
       }},
      {"MEMBER_CONDITION 0x80 without fix", [&] { m.condition = 0x01, m.hp = 120; },
       Line(18).u8(0x4).u8(kMember).w(0x80),
       [&] {
         // Without fix the bit is merely added, 0x01 and 0x80 giving 0x81, and HP is left alone.
         EXPECT_EQ(m.condition, 0x81u);
         EXPECT_EQ(m.hp, 120);
       }},
      {"MEMBER_CONDITION clearing on the whole party", [&] { m.condition = 0x05, other().condition = 0x01; },
       Line(18).u8(0x9).u8(0).w(0x01),
       [&] {
         // Flags 0x9 are party and fix without the set bit, so 0x01 is cleared: 0x05 becomes 0x04.
         EXPECT_EQ(m.condition, 0x04u);
         EXPECT_EQ(other().condition, 0u);
       }},
      {"RECOVER -1 at limits 9999/999",
       [&] {
         // The first member's maxima lie above the limits and the second's below, so each side of
         // the smaller-of-two rule is covered.
         m.condition = 0x20FF, m.hp = 0, m.max_hp = 12000, m.mp = 0, m.max_mp = 1500;
         other().condition = 0x101, other().hp = 5, other().max_hp = 300, other().mp = 1, other().max_mp = 40;
         g.members[9].hp = 1, g.members[9].max_hp = 300;
       },
       Line(19).u8(0xFF),
       [&] {
         // 0x20FF without the bits 0x20FD leaves 0x02.
         EXPECT_EQ(m.condition, 0x02u);
         // The limit decides here, as 9999 is below the maximum of 12000.
         EXPECT_EQ(m.hp, 9999);
         EXPECT_EQ(m.mp, 999);
         // Bit 0x100 is a lasting one; only 0x01 goes.
         EXPECT_EQ(other().condition, 0x100u);
         // The member's own maximum decides here, being below the limit.
         EXPECT_EQ(other().hp, 300);
         EXPECT_EQ(other().mp, 40);
         EXPECT_EQ(g.members[9].hp, 1) << "not in the party";
       }},
      {"RECOVER -1 at limits 32767/9999",
       [&] {
         // Raising the bound fields changes the limits for the command that follows.
         hp_ = 32767, mp_ = 9999;
         m.condition = 0, m.hp = 3, m.max_hp = 12000, m.mp = 0, m.max_mp = 1500;
       },
       Line(19).u8(0xFF),
       [&] {
         // With a limit of 32767 the maximum of 12000 is the smaller, so HP is filled completely.
         EXPECT_EQ(m.hp, 12000);
         EXPECT_EQ(m.mp, 1500);
         // The limits are put back because the next row expects 9999 again.
         hp_ = 9999, mp_ = 999;
       }},
      {"RECOVER one member", [&] { m.condition = 0x81, m.hp = 0, m.max_hp = 12000, m.mp = 0, m.max_mp = 50; },
       Line(19).u8(kMember),
       [&] {
         // Both 0x80 and 0x01 are among the cleared bits, so nothing is left of 0x81.
         EXPECT_EQ(m.condition, 0u);
         // The single-member path calls the field's HP rule and has to reach the same limit as the
         // party loop.
         EXPECT_EQ(m.hp, 9999);
         EXPECT_EQ(m.mp, 50);
       }},
      {"MEMBER_LEVEL relative 3 at level 10", [&] { m.level = 9; }, Line(124).u8(0).u8(kMember).w(3),
       [&] { EXPECT_EQ(m.level + 1, 13); }},
      {"MEMBER_LEVEL absolute for the party", [&] { m.level = 9, other().level = 4; }, Line(124).u8(0x3).u8(0).w(2),
       [&] {
         // Levels are stored less one, so an absolute level 2 stands in the record as 1.
         EXPECT_EQ(m.level + 1, 2);
         EXPECT_EQ(other().level + 1, 2);
       }},
      {"MEMBER_JOB_POINT one member", [&] { m.job_flags = 1, m.jp = 10; }, Line(115).u8(0).u8(kMember).u8(7),
       [&] { EXPECT_EQ(m.jp, 17); }},
      {"MEMBER_JOB_POINT every member, amount from V2",
       [&] { m.job_flags = 1, m.jp = 10, g.members[20].job_flags = 1, g.members[20].jp = 0, f.vars_v2[3] = 4; },
       Line(115).u8(0x9).u8(0).u8(3),
       [&] {
         // Flag 0x8 makes byte 3 an index: V2[3] is 4, and 10 + 4 = 14.
         EXPECT_EQ(m.jp, 14);
         // Member 20 is not in the party and gains the points nevertheless, since the command goes
         // over the records.
         EXPECT_EQ(g.members[20].jp, 4);
       }},
      {"PARTY_MEMORY_PARAM absolute 40 from 25", [&] { g.memory[1] = 25, g.memory[2] = 25; },
       Line(123).u8(0x2).u8(1).w(40),
       [&] {
         EXPECT_EQ(g.memory[1], 40);
         // The neighbouring counter shows that only index 1 was written.
         EXPECT_EQ(g.memory[2], 25);
       }},
      {"PARTY_MEMORY_PARAM every counter",
       [&] {
         for (int32_t& k : g.memory) k = 25;
       },
       Line(123).u8(0x1).u8(0).w(300),
       [&] {
         // 25 + 300 = 325, held at 255, for each of the counters.
         for (int32_t k : g.memory) EXPECT_EQ(k, 255);
       }},
      {"ENTRY_SET", [&] { g.party_entry[0] = 0xF0; }, Line(20).u8(3).u8(0).u8(9).u8(24),
       [&] {
         // The old 0xF0 is gone and member 0 sets bit 0. In the next byte, member 9 sets bit 1.
         EXPECT_EQ(g.party_entry[0], 0x01);
         EXPECT_EQ(g.party_entry[1], 0x02);
         EXPECT_EQ(g.party_entry[2], 0x00);
       }},
      {"PARTY_SET with a member byte 0xFF", [] {},
       Line(23).u8(kOther).u8(1).u8(0xFF).u8(0).u8(kMember).u8(2).u8(7).u8(3).u8(0xFF).u8(0),
       [&] {
         // Positions 1 and 4 get the byte 0xFF, read as -1, and stay empty; the later members are
         // not moved up to fill the gap.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, -1, kMember, 7, -1, -1, -1, -1}));
         // The second byte of each pair is the option and ends up in battle_mark.
         EXPECT_EQ(other().battle_mark, 1);
         EXPECT_EQ(m.battle_mark, 2);
       }},
      {"MEMBER_ENTRY at a free given position", [] {}, Line(24).u8(0x3).u8(0).u8(7).u8(1).u8(9).u8(4),
       [&] {
         // Flags 0x3 take both option and position from the line; position 4 is empty, so it is
         // used although 1 is empty as well.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, -1, kMember, -1, 7, -1, -1, -1}));
         EXPECT_EQ(g.members[7].battle_mark, 9);
       }},
      {"MEMBER_ENTRY at a taken position: the first empty one", [] {}, Line(24).u8(0x3).u8(0).u8(7).u8(1).u8(9).u8(2),
       [&] {
         // Member 3 stands at position 2, so the newcomer goes to 1, the first empty one, and
         // nobody is displaced.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, 7, kMember, -1, -1, -1, -1, -1}));
       }},
      {"MEMBER_ENTRY at a position outside the party", [] {}, Line(24).u8(0x3).u8(0).u8(7).u8(1).u8(9).u8(200),
       [&] {
         // 200 is no position at all and is treated like a taken one.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, 7, kMember, -1, -1, -1, -1, -1}));
       }},
      {"MEMBER_ENTRY forced at a taken position", [] {}, Line(24).u8(0x7).u8(0).u8(7).u8(1).u8(9).u8(2),
       [&] {
         // Flag 0x4 skips the free test, so member 3 loses position 2 to member 7.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, -1, 7, -1, -1, -1, -1, -1}));
       }},
      {"MEMBER_ENTRY with the member's own option", [&] { g.members[7].battle_mark = 44; },
       Line(24).u8(0x0).u8(0).u8(7).u8(1).u8(9).u8(0),
       [&] {
         // With flags 0 the position byte is ignored; member 7 is not in the party and gets the
         // first empty place.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, 7, kMember, -1, -1, -1, -1, -1}));
         // The line's option 9 is ignored too, and the member keeps its own 44.
         EXPECT_EQ(g.members[7].battle_mark, 44);
       }},
      {"MEMBER_ENTRY removing, operands from V2", [&] { f.vars_v2[1] = kMember, f.vars_v2[2] = 0; },
       Line(24).u8(0x0).u8(0x3).u8(1).u8(2).u8(0).u8(0),
       [&] {
         // Mask 0x3 reads V2[1] as the member and V2[2] as the switch; 0 there means remove.
         EXPECT_EQ(party(), (std::vector<int32_t>{kOther, -1, -1, -1, -1, -1, -1, -1}));
         // The decoded operand, not the index 1 from the line, is what stays in script_params.
         EXPECT_EQ(f.script_params[0], kMember);
       }},
      {"MEMBER_ENTRY clears the away conditions", [&] { other().condition = 0x40; },
       Line(24).u8(0x3).u8(0).u8(7).u8(1).u8(0).u8(5), [&] { EXPECT_EQ(other().condition, 0u); }},
      {"PARTY_MERGE", [&] { g.money[0] = 1000, g.money[1] = 300, g.money[2] = 5; }, Line(111),
       [&] {
         // All three purses go into the first: 1000 + 300 + 5.
         EXPECT_EQ(g.money[0], 1305);
         EXPECT_EQ(g.money[1], 0);
       }},
      {"PARTY_INFO_SWAP", [&] { g.party_set = 0, g.item_bag = 0; }, Line(113).u8(3).u8(1).u8(2),
       [&] {
         EXPECT_EQ(g.party_set, 1);
         EXPECT_EQ(g.item_bag, 2);
         // The set and the bag are switched back through the game's own setters, so the rows after
         // this one start from set 0 and bag 0 again.
         method(GameClass_SetUsePartyNumber, {0});
         method(GameClass_SetUseItemBagNo, {0});
       }},
      {"EQUIP_DISABLE_FLAG_SET", [&] { m.equip_lock = 0; }, Line(171).u8(0).w(kMember).w(0x1F),
       [&] { EXPECT_EQ(m.equip_lock, 0x1Fu); }},
      {"EQUIP_DISABLE_FLAG_SET, member 24", [&] { m.equip_lock = 3; }, Line(171).u8(0).w(24).w(0x1F),
       [&] { EXPECT_EQ(m.equip_lock, 3u); }},
      {"MEMBER_ANIME_CHANGE", [&] { m.start_byte = 0, m.summary_index = 0; },
       Line(26).u8(0).w(kMember).w(0x102).w(0x1FE),
       [&] {
         // The low byte of 0x102.
         EXPECT_EQ(m.start_byte, 2);
         // The low byte of 0x1FE is 0xFE, which reads as -2 once the sign is carried to 16 bits.
         EXPECT_EQ(static_cast<int16_t>(m.summary_index), -2);
       }},
      {"MEMBER_ANIME_CHANGE, member 24", [&] { m.start_byte = 6; }, Line(26).u8(0).w(24).w(1).w(1),
       [&] { EXPECT_EQ(m.start_byte, 6); }},
      {"VARIABLE_SET_LIST, the second value wins", [] {}, Line(107).u8(5).u8(2).w(0).d(11).w(0).d(12),
       [&] { EXPECT_EQ(g.story_no, 12); }},
      {"VARIABLE_SET_LIST, kind 6 stores nothing", [&] { g.story_no = 3; }, Line(107).u8(6).u8(1).w(0).d(11),
       [&] { EXPECT_EQ(g.story_no, 3); }},
  };
  // The rows share one game object and run in order. Only the party is rebuilt between them; V2
  // and the members' fields keep what earlier rows left, so a new row must prepare whatever it
  // depends on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t& id : g.party_ids[g.party_set]) id = -1;
    g.party_ids[g.party_set][0] = kOther;
    g.party_ids[g.party_set][2] = kMember;
    c.before();
    run(c.line);
    c.check();
  }
}

// EQUIP through the menu's rules, and forced where they refuse: one item
// from the bag, the hands made consistent.
TEST_F(StoryCommandsTest, Equip) {
  // One row: the five worn parts and the stock before, the command, then the five parts expected
  // and one bag count.
  struct Case {
    const char* what;
    std::array<int16_t, 5> worn;
    // Stock 0 makes the menu's rules refuse to put the item on, which is how a row reaches the
    // forced path.
    int32_t stock_item, stock;
    Line line;
    std::array<int16_t, 5> want;
    // May be another item than the one stocked: the forced rows look at the piece the freed hand
    // gave back.
    int32_t item, count;  // a bag count afterwards
  };
  const Case cases[] = {
      {"through the rules",
       {0, 0, 0, 0, 0},
       kSword,
       1,
       Line(9).u8(0).u8(0).u8(0).w(kMember).w(kSword),
       {kSword, 0, 0, 0, 0},
       kSword,
       0},
      {"refused, not forced",
       {0, 0, 0, 0, 0},
       kSword,
       0,
       Line(9).u8(0).u8(0).u8(0).w(kMember).w(kSword),
       {0, 0, 0, 0, 0},
       kSword,
       0},
      {"a two-handed weapon forced into hand 1 frees hand 0",
       {kShield, 0, 0, 0, 0},
       kGreatSword,
       0,
       Line(9).u8(1).u8(1).u8(0).w(kMember).w(kGreatSword),
       {0, kGreatSword, 0, 0, 0},
       kShield,
       1},
      {"a one-handed weapon forced beside a two-handed one",
       {kGreatSword, 0, 0, 0, 0},
       kShield,
       0,
       Line(9).u8(1).u8(1).u8(0).w(kMember).w(kShield),
       {0, kShield, 0, 0, 0},
       kGreatSword,
       1},
      {"taking off",
       {kSword, 0, 0, 0, 0},
       kSword,
       0,
       Line(9).u8(0).u8(0).u8(0).w(kMember).w(0),
       {0, 0, 0, 0, 0},
       kSword,
       1},
      {"taking off into a full bag, forced",
       {kSword, 0, 0, 0, 0},
       kSword,
       99,
       Line(9).u8(1).u8(0).u8(0).w(kMember).w(0),
       {0, 0, 0, 0, 0},
       kSword,
       99},
      {"taking off into a full bag",
       {kSword, 0, 0, 0, 0},
       kSword,
       99,
       Line(9).u8(0).u8(0).u8(0).w(kMember).w(0),
       {kSword, 0, 0, 0, 0},
       kSword,
       99},
      {"member 24", {0, 0, 0, 0, 0}, kSword, 1, Line(9).u8(1).u8(0).u8(0).w(24).w(kSword), {0, 0, 0, 0, 0}, kSword, 1},
      {"a forced part outside the five",
       {0, 0, 0, 0, 0},
       kSword,
       1,
       Line(9).u8(1).u8(7).u8(0).w(kMember).w(kSword),
       {0, 0, 0, 0, 0},
       kSword,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pieces freed by an earlier row would otherwise still be in the bag and spoil the counts.
    for (int32_t id : {kSword, kGreatSword, kShield}) game().item_count[0][id] = 0;
    if (c.stock > 0) stock(c.stock_item, c.stock);
    wear(c.worn);
    rebuild();
    run(c.line);
    // All five parts are compared, so a write to a wrong part fails as well.
    EXPECT_EQ(slots(), c.want);
    EXPECT_EQ(count(c.item), c.count);
  }
}

// MEMBER_NAME_CHANGE: story message w[2] as the name, at most 47 bytes cut
// at a whole character; members outside 0-23 keep every name.
TEST_F(StoryCommandsTest, MemberNameChange) {
  // 46 + 2 + 12 = 60 bytes. The two-byte character fills bytes 47 and 48, so the limit of 47 falls
  // in its middle and the name has to end after 46 letters.
  const std::string sixty = std::string(46, 'a') + "\xC3\xA9" + std::string(12, 'b');
  std::vector<uint64_t> texts{text("Rex"), text(sixty)};
  // Room for two eight-byte text addresses; the message number on the line picks one of them.
  const uint64_t list = call(MALLOC_, {16});
  for (size_t i = 0; i < texts.size(); ++i) guest_write<uint64_t>(list + 8 * i, texts[i]);
  call(FieldClass_SetMessageList, {guest_addr(&game().field), list, list});
  struct Case {
    int32_t member, message;
    std::string want;
  };
  // The row with member 24 looks at member 3's name, which has to remain "Old".
  for (const Case& c : {Case{kMember, 0, "Rex"}, Case{kMember, 1, std::string(46, 'a')}, Case{24, 0, "Old"}}) {
    // Reset before each run, so a command that copies nothing cannot pass on the name from the
    // previous row.
    std::snprintf(member().name, sizeof member().name, "%s", "Old");
    run(Line(121).u8(c.member).w(c.message));
    EXPECT_EQ(std::string(member().name), c.want) << c.member << " " << c.message;
  }
}

// FLAG and VARIABLE reach the reference setters with their operands in
// order, indirect ones from V2 (an image of zeros makes every reference an
// entry of the game's constant table and every calculation an addition).
TEST_F(StoryCommandsTest, FlagAndVariable) {
  // The flag word starts at zero because the checks below compare all of it, not single bits.
  game().flags_kind5 = 0;
  run(Line(4).u8(0).w(5).w(3).w(1));
  EXPECT_EQ(game().flags_kind5, 1u << 3);
  // Mask 0x2 makes the index indirect: V2[4] is 104, which is bit 104 % 32 = 8 of the word. The
  // bit was clear, so toggling sets it.
  run(Line(4).u8(0x2).w(5).w(4).w(2));
  EXPECT_EQ(game().flags_kind5, (1u << 3) | (1u << (104 % 32))) << "index V2[4] = 104 toggled";
  // Operation 0 clears bit 3 and must leave the toggled bit alone.
  run(Line(4).u8(0).w(5).w(3).w(0));
  EXPECT_EQ(game().flags_kind5, 1u << (104 % 32));
  // The image word holds the address of the constant table, whose entries are four bytes each,
  // hence the factor in the writes below.
  constexpr uint64_t kConstantsWord = 0x45cb40, kConstants = 0x400000;
  image().write(kConstantsWord, image().addr(kConstants));
  image().write(kConstants + 4 * 77, int32_t{1000});
  // Entry 109 is the one reached through V2[9], which holds 109.
  image().write(kConstants + 4 * 109, int32_t{-3});
  FieldClass& f = game().field;
  f.vars_v1[3] = 5;
  // Mask 0: index 3 and operand 77 are literal, so the sum is 5 + 1000.
  run(Line(3).u8(0).u8(0).w(0).w(3).w(0).w(0).w(0).d(77));
  EXPECT_EQ(f.vars_v1[3], 1005) << "V1[3] + constant 77";
  // Mask 0x22 has bits 1 and 5: the index comes from V2[2] = 102 and the last operand from V2[9] =
  // 109, so constant -3 is added to V1[102].
  run(Line(3).u8(0).u8(0x22).w(0).w(2).w(0).w(0).w(0).d(9));
  EXPECT_EQ(f.vars_v1[102], -3) << "index V2[2], operand 5 V2[9]";
}

// MEMBER_ANIME_CHANGE of the member the player chara shows rebinds the
// chara to it (its animation set); another member's leaves the chara.
TEST_F(StoryCommandsTest, LookChangeOfTheLeader) {
  // Position 0 is left empty and member 5 put ahead of member 3, so the controlled member is found
  // through the party and not by a fixed position.
  for (int32_t& id : game().party_ids[game().party_set]) id = -1;
  game().party_ids[game().party_set][1] = kOther;
  game().party_ids[game().party_set][2] = kMember;
  std::vector<int32_t> blob(64, 0);
  blob[0] = 4;
  for (int k = 1; k <= 4; ++k) blob[k] = 64;
  std::vector<uint8_t> system(512, 0);
  game().chara_anime_table = guest_addr(blob.data());
  // The game is given addresses of vectors local to this test; they have to outlive the runs and
  // be cleared before the test returns.
  game().field.system_data = guest_addr(system.data());
  FieldChara& p = game().field.charas[0];
  p.slot = 0;
  p.image_slot = -1;
  game().field.player_chara = guest_addr(&p);
  // The animation set given to a member, and the set the player chara should have afterwards.
  struct Case {
    int32_t member, set;
    int32_t want_set;
  };
  // Member 3 is not the one shown, so the marker 77 stays; member 5 is, so the chara takes its new
  // set 2.
  for (const Case c : {Case{kMember, 3, 77}, Case{kOther, 2, 2}}) {
    // A marker value that neither line sets, which makes a rebinding visible.
    p.anime_set = 77;
    run(Line(26).u8(0).w(c.member).w(c.set).w(0));
    EXPECT_EQ(p.anime_set, c.want_set) << c.member;
  }
  // Clears the addresses of the local vectors before these go out of scope, so the fixture's
  // teardown does not meet them.
  game().chara_anime_table = 0;
  game().field.player_chara = 0;
  game().field.system_data = 0;
}

}  // namespace
