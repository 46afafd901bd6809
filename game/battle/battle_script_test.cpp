// Opening battle scripts on built script buffers: the stack of 32, the
// entries and their substitution, the turn count, the context's fields, and
// buffers that do not hold what the caller names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_script.guest.h"
#include "support/battle_fixture.h"
#include "support/bscript_builder.h"

namespace {

constexpr uint32_t kForward = 0x400;  // status0: the turn runs entry 2
// kTurnCount is a byte offset into the battler record; turns() adds it to the record's address to
// reach the counter.
constexpr size_t kTurnCount = 412, kUseHand = 372;

class BattleScriptTest : public BattleTest {
 protected:
  // The starting values are chosen so that a change shows: the first script opened gets serial 7,
  // and the hand of 2 differs from the -1 that an opened script leaves.
  void SetUp() override {
    BattleTest::SetUp();
    battle().script_context = -1;
    battle().action_sequence = 6;
    act(3).in_use = 1;
    act(3).command_value = 2;  // the hand of the last weapon use
  }
  // The bytes are copied into buffer_ because the guest side keeps only an address. Another call
  // may move that storage, so script_buffer from an earlier start must not be followed afterwards.
  // Empty input gives data 0 and size 0 but still counts as loaded.
  void use(const std::vector<uint8_t>& bytes) {
    buffer_.assign(bytes.begin(), bytes.end());
    bytearray& b = game().battle_script_buffer.buffer;
    b.data = buffer_.empty() ? 0 : guest_addr(buffer_.data());
    b.size = static_cast<int32_t>(buffer_.size());
    b.loaded = true;
  }
  // Only the low byte of the guest result carries the bool, so the rest is masked off. Negative
  // arguments pass as their 32-bit pattern, -1 as 0xffffffff.
  bool start(int32_t kind, int owner, int32_t entry, int32_t number) {
    return (call(BattleClass_StartBattleScript, {self(), static_cast<uint32_t>(kind), act_addr(owner),
                                                 static_cast<uint32_t>(entry), static_cast<uint32_t>(number)}) &
            0xff) != 0;
  }
  int32_t& turns(int i) { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&act(i)) + kTurnCount); }
  // Needs an open context: with script_context at -1 the index would fall before the array.
  const BattleScriptContext& top() { return battle().script_contexts[battle().script_context]; }
  // Nothing opened: the stack, the serial, the owner's turn count and hand
  // as they were.
  void expect_unchanged(int32_t context, int32_t serial, int32_t turn_count) {
    EXPECT_EQ(battle().script_context, context);
    EXPECT_EQ(battle().action_sequence, serial);
    EXPECT_EQ(turns(3), turn_count);
    // The hand is compared with a literal 2, so a caller must have put 2 there before the refused
    // start.
    EXPECT_EQ(act(3).command_value, 2);
  }

  std::vector<uint8_t> buffer_;
};

// Kind 0: script 1 with all four entries (entry i at body byte i), script 2
// an empty body without entries; kind 1: script 0 with entries 0 and 3 only.
struct Scripts {
  bscript::Script full, empty, partial;
  bscript::File file;
  Scripts() {
    // Entry i points at body byte i, so the position a script opens at tells which entry was
    // chosen.
    full.body = {1, 2, 3, 0, 7, 8, 0};
    for (int i = 0; i < 4; ++i) full.entries[i] = static_cast<uint32_t>(i);
    empty.body = {0};
    partial.body = {0, 9, 0};
    partial.entries[0] = 0;
    partial.entries[3] = 1;
    // A script's place in its list is its number: the nullptr takes number 0 of kind 0, which
    // makes full number 1 and empty number 2, while partial is number 0 of kind 1.
    file = bscript::build({{nullptr, &full, &empty}, {&partial}});
  }
};

TEST_F(BattleScriptTest, OpensTheEntryOfTheScriptWithAFreshContext) {
  Scripts s;
  use(s.file.bytes);
  // A nonzero value beforehand, so that the 0 expected below proves the start cleared it.
  battle().script_attack_status = 0x55;
  ASSERT_TRUE(start(0, 3, 3, 1));
  EXPECT_EQ(battle().script_context, 0);
  EXPECT_EQ(battle().script_buffer, guest_addr(buffer_.data()));
  const BattleScriptContext& c = top();
  EXPECT_EQ(c.kind, 0);
  EXPECT_EQ(c.entry, 3);
  EXPECT_EQ(c.serial, 7);
  EXPECT_EQ(battle().action_sequence, 7) << "the serial is the battle's new one";
  EXPECT_EQ(c.ownerId, 3);
  EXPECT_EQ(c.actorId, 3);
  EXPECT_EQ(c.foundIdA, 3);
  EXPECT_EQ(c.foundIdB, 3);
  EXPECT_EQ(c.position, static_cast<int32_t>(s.file.body_at(0, 1) + 3)) << "entry 3 begins at its word's offset";
  EXPECT_EQ(c.opcode, 255);
  EXPECT_EQ(c.presetTargetKind, -1);
  EXPECT_EQ(c.presetTargetId, -1);
  EXPECT_EQ(battle().script_attack_status, 0);
  EXPECT_EQ(act(3).command_value, -1) << "the script's weapon attacks choose their hand anew";
  EXPECT_EQ(turns(3), 0) << "only the turn entry counts";
}

// The entries: where each begins, the turn count, the substitution under the
// forward position and the entry the context keeps.
TEST_F(BattleScriptTest, EntriesTurnCountAndSubstitution) {
  Scripts s;
  use(s.file.bytes);
  struct Case {
    std::string what;
    int32_t kind, entry, number;
    uint32_t status0;
    bool opens;
    int64_t at;  // from the script's body; -1 not opened
    int32_t turns;
  };
  // Entry 4 of script 1 begins at body byte 0 and raises the count to 1. Entry 100 begins at the
  // same byte but leaves the count at 0, and entry 4 with kForward set begins at byte 2, also
  // uncounted.
  const std::vector<Case> cases = {
      {"entry 0", 0, 0, 1, 0, true, 0, 0},
      {"entry 1", 0, 1, 1, 0, true, 1, 0},
      {"entry 2", 0, 2, 1, 0, true, 2, 0},
      {"the turn counts for kind 0", 0, 4, 1, 0, true, 0, 1},
      {"the timed event does not count", 0, 100, 1, 0, true, 0, 0},
      {"kind 1's turn does not count", 1, 4, 0, 0, true, 0, 0},
      {"an empty body's turn counts", 0, 4, 2, 0, true, 0, 1},
      {"kind 1's entry 3", 1, 3, 0, 0, true, 1, 0},
      {"the forward position runs entry 2, uncounted", 0, 4, 1, kForward, true, 2, 0},
      {"a missing entry 2 under it opens nothing", 1, 4, 0, kForward, false, -1, 0},
      {"a missing entry opens nothing", 1, 1, 0, 0, false, -1, 0},
      {"number -1", 0, 0, -1, 0, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A successful start changes the stack, the serial, the hand and perhaps the turn count, so
    // they are put back before the next case.
    battle().script_context = -1;
    battle().action_sequence = 6;
    turns(3) = 0;
    act(3).status[0] = c.status0;
    act(3).command_value = 2;
    EXPECT_EQ(start(c.kind, 3, c.entry, c.number), c.opens);
    if (!c.opens) {
      expect_unchanged(-1, 6, 0);
      // Nothing is on the stack after a refusal, so top() must not be reached.
      continue;
    }
    // For kind 1's entry 3 the body offset is 1, the value partial.entries[3] was given.
    EXPECT_EQ(top().position, static_cast<int32_t>(s.file.body_at(c.kind, c.number) + c.at));
    EXPECT_EQ(top().entry, c.entry) << "the requested entry is kept";
    EXPECT_EQ(turns(3), c.turns);
  }
}

// A header word of 0 makes the entry begin at the word itself.
TEST_F(BattleScriptTest, AHeaderWordOfZeroBeginsAtTheWord) {
  bscript::Script s;
  s.body = {0};
  // The word is written raw because the zero itself is under test; the expected position is the
  // word's own offset in the file and not one in the body.
  s.raw_words[1] = 0;
  const bscript::File f = bscript::build({{&s}});
  use(f.bytes);
  ASSERT_TRUE(start(0, 3, 1, 0));
  EXPECT_EQ(top().position, static_cast<int32_t>(f.word_at(0, 0, 1)));
}

// 32 contexts at most: each opens above the last; the 33rd is refused and
// changes nothing.
TEST_F(BattleScriptTest, TheStackHoldsThirtyTwo) {
  Scripts s;
  use(s.file.bytes);
  for (int32_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(start(0, 3, 0, 1));
    EXPECT_EQ(battle().script_context, i);
    // Serials run on from 6, so context 0 has 7 and context 31 has 38.
    EXPECT_EQ(top().serial, 7 + i);
  }
  // The 32 successful starts left -1 here, and expect_unchanged looks for 2.
  act(3).command_value = 2;
  battle().script_buffer = 0;
  // Entry 4 of kind 0 would raise the turn count if it opened, so the unchanged 0 shows that the
  // refusal comes before the counting.
  EXPECT_FALSE(start(0, 3, 4, 1));
  expect_unchanged(31, 38, 0);
  EXPECT_EQ(battle().script_buffer, 0u) << "refused before the buffer is fetched";
}

// The buffer is the player's: a script named outside it opens nothing.
TEST_F(BattleScriptTest, ABufferThatDoesNotHoldTheScriptOpensNothing) {
  Scripts s;
  const bscript::File& f = s.file;
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    int32_t kind, entry, number;
  };
  // Keeps the first n bytes; n must not exceed the file's size.
  auto cut = [&](uint32_t n) { return std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + n); };
  std::vector<uint8_t> far_section = f.bytes;
  // Section words are little-endian, while the script offsets and entry words patched below are
  // big-endian. Kind 0's word sits at byte 4, which is why cut(6) leaves only half of it.
  bscript::put_le32(far_section, 4, 0x7ffffff0);
  std::vector<uint8_t> far_script = f.bytes;
  // Close to the top of the unsigned range: added to a base of 16 or more in 32 bits, it would
  // wrap round to a small offset that looks valid.
  bscript::put_be32(far_script, f.sections[0] + 4, 0xfffffff0);
  std::vector<uint8_t> far_entry = f.bytes;
  bscript::put_be16(far_entry, f.word_at(0, 1, 1), 0x7fff);
  // Most cases ask for entry 4 of kind 0, which also counts a turn, so a check made after the
  // counting would show up in expect_unchanged.
  const std::vector<Case> cases = {
      {"no buffer", {}, 0, 4, 1},
      {"a kind past the section words", f.bytes, 40000, 4, 0},
      {"a negative kind", f.bytes, -3, 4, 0},
      {"the section word cut", cut(6), 0, 4, 1},
      {"a section outside", far_section, 0, 4, 1},
      {"a number past the file", f.bytes, 0, 4, 1 << 28},
      {"a negative number", f.bytes, 0, 4, -2},
      {"a script offset outside", far_script, 0, 4, 1},
      {"the header cut", cut(f.scripts[0][1] + 5), 0, 0, 1},
      {"the turn's body cut away", cut(f.body_at(0, 1)), 0, 4, 1},
      {"an entry word past the end", far_entry, 0, 1, 1},
      {"a negative entry", f.bytes, 0, -9000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.bytes);
    battle().script_context = -1;
    battle().action_sequence = 6;
    // The hand is not reset here: the 2 from SetUp has to survive the refusals of the whole table.
    turns(3) = 0;
    EXPECT_FALSE(start(c.kind, 3, c.entry, c.number));
    expect_unchanged(-1, 6, 0);
  }
}

TEST_F(BattleScriptTest, TheActorAndTheStackQueries) {
  auto actor = [&] { return call(BattleClass_GetScriptActor, {self()}); };
  auto running = [&] { return (call(BattleClass_IsBattleScriptExec, {self()}) & 0xff) != 0; };
  EXPECT_EQ(actor(), 0u) << "no context";
  EXPECT_FALSE(running());
  // The index is set by hand without opening a script; the queries need only the index and the
  // actorId of that context.
  battle().script_context = 1;
  // Ids 0 to 12 name a battler record; 13, -1 and 255 lie outside and give a null actor.
  for (const int32_t id : {0, 12, 13, -1, 255}) {
    SCOPED_TRACE(id);
    battle().script_contexts[1].actorId = id;
    EXPECT_EQ(actor(), id >= 0 && id <= 12 ? act_addr(id) : 0u);
  }
  EXPECT_TRUE(running());
  // Ending a context takes one off the stack, 1 to 0 to -1, and a further call at -1 leaves it
  // there.
  call(BattleClass_EndBattleScriptContext, {self()});
  EXPECT_EQ(battle().script_context, 0);
  call(BattleClass_EndBattleScriptContext, {self()});
  EXPECT_EQ(battle().script_context, -1);
  EXPECT_FALSE(running());
  call(BattleClass_EndBattleScriptContext, {self()});
  EXPECT_EQ(battle().script_context, -1) << "never below -1";
}

}  // namespace
