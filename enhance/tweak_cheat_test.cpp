/*
 * Runs tweak_cheat against a game object in the fixture's memory and checks its result, its log
 * line and the fields it changes. The setup puts the scene field at 3, where the cheats are
 * allowed, and the tests then break one condition or vary the data. The result is 1 when the cheat
 * ran, even for no members, 0 when it was refused, and -1 when the game object or a valid money
 * slot is lacking.
 */
#include "enhance/tweak_game_fixture.h"

namespace {

using namespace tweak_game;

class TweakCheatTest : public TweakGameTest {
 protected:
  void SetUp() override {
    TweakGameTest::SetUp();
    set<int32_t>(game(), kScene, 3);
  }
  int cheat(int kind, std::string* log = nullptr) {
    // The capture starts before the call, so log receives what the cheat itself printed.
    StderrCapture err;
    const int result = tweak_cheat(kind);
    const std::string text = err.take();
    if (log != nullptr) *log = text;
    return result;
  }
  int32_t money(int slot) const { return i32(game(), kMoney + 4 * slot); }
};

TEST_F(TweakCheatTest, RefusedUnlessOnTheFieldWithNothingRunning) {
  struct Case {
    const char* what;
    uint64_t field;
    int32_t value;
    bool byte;
  } cases[] = {
      {"in battle", kScene, 4, false},           {"on the title", kScene, 1, false},
      {"the field menu open", 0x34460, 1, true}, {"a dialog open", 0x4def0, 1, true},
      {"the field blocked", 0x4d968, 1, true},   {"the save scene open", 0x4e0c8, 1, true},
      {"an event running", 0x43538, 1, false},   {"the other counter", 0x4353c, 2, false},
  };
  set<int32_t>(game(), kMoney, 500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Four bytes are read and later put back, also for the byte cases, so the next case starts
    // from an allowed state again.
    const int32_t before = i32(game(), c.field);
    if (c.byte)
      set<uint8_t>(game(), c.field, static_cast<uint8_t>(c.value));
    else
      set<int32_t>(game(), c.field, c.value);
    for (int kind : {0, 1}) {
      std::string log;
      EXPECT_EQ(cheat(kind, &log), 0);
      EXPECT_EQ(log, "cheat: not now (only on the field with nothing running)\n");
    }
    set<int32_t>(game(), c.field, before);
  }
  EXPECT_EQ(money(0), 500);
  // Counters at 0 or below let it through.
  set<int32_t>(game(), 0x43538, -3);
  EXPECT_EQ(cheat(1), 1);
  EXPECT_EQ(money(0), 10500);
}

// The sum stops at 9,999,999, but an amount already above that, 12,000,000, is kept rather than
// lowered.
TEST_F(TweakCheatTest, GilGoesUpByTenThousandUpToTheTop) {
  set<int32_t>(game(), kMoneySlot, 2);
  struct Case {
    int32_t before, after;
  } cases[] = {{0, 10000},         {9989999, 9999999},   {9995000, 9999999},
               {9999999, 9999999}, {12000000, 12000000}, {-50, 9950}};
  for (const Case& c : cases) {
    set<int32_t>(game(), kMoney + 8, c.before);
    std::string log;
    EXPECT_EQ(cheat(1, &log), 1);
    EXPECT_EQ(money(2), c.after) << c.before;
    EXPECT_EQ(log, "cheat: gil " + std::to_string(c.before) + " -> " + std::to_string(c.after) + "\n");
  }
  EXPECT_EQ(money(0), 0);
  // A money slot outside the three: nothing written.
  set<int32_t>(game(), kMoneySlot, 3);
  EXPECT_EQ(cheat(1), -1);
  // Offset 12 is where a fourth slot would lie, right behind the three.
  EXPECT_EQ(i32(game(), kMoney + 12), 0);
}

TEST_F(TweakCheatTest, RefillLeavesKnockedOutMembersDownAndStopsAtAnEmptySlot) {
  set<int32_t>(game(), kPartySet, 1);
  const int32_t ids[8] = {3, 5, 23, -1, 7, 7, 7, 7};
  // A party set takes 8 ids of 4 bytes, so offset 32 is the first id of set 1.
  for (int slot = 0; slot < 8; ++slot) set<int32_t>(game(), kPartyIds + 32 + 4 * slot, ids[slot]);
  for (int id : {3, 5, 23, 7}) {
    // The id is part of each maximum, so a value taken from the wrong member would show.
    set<int32_t>(member(id), kMemberMaxHp, 1000 + id);
    set<int32_t>(member(id), kMemberMaxMp, 100 + id);
    set<int32_t>(member(id), kMemberHp, 10);
    set<int32_t>(member(id), kMemberMp, 1);
  }
  // Member 5 keeps 0 HP, yet gets its MP back and is counted among the 3.
  set<int32_t>(member(5), kMemberHp, 0);
  std::string log;
  EXPECT_EQ(cheat(0, &log), 1);
  EXPECT_EQ(log, "cheat: refill HP / MP of 3 party members\n");
  EXPECT_EQ(i32(member(3), kMemberHp), 1003);
  EXPECT_EQ(i32(member(3), kMemberMp), 103);
  EXPECT_EQ(i32(member(5), kMemberHp), 0) << "knocked out";
  EXPECT_EQ(i32(member(5), kMemberMp), 105);
  EXPECT_EQ(i32(member(23), kMemberHp), 1023);
  EXPECT_EQ(i32(member(7), kMemberHp), 10) << "after the empty slot";
  EXPECT_EQ(i32(member(7), kMemberMp), 1);

  // An id past the 24 members ends the walk too; an active party outside 0..2 has none.
  set<int32_t>(game(), kPartyIds + 32, 24);
  EXPECT_EQ(cheat(0, &log), 1);
  EXPECT_EQ(log, "cheat: refill HP / MP of 0 party members\n");
  set<int32_t>(game(), kPartySet, 3);
  EXPECT_EQ(cheat(0, &log), 1);
  EXPECT_EQ(log, "cheat: refill HP / MP of 0 party members\n");
}

TEST_F(TweakCheatTest, WithoutTheGameObjectNothingIsDone) {
  image_.write<uint64_t>(kVariable, 0);
  EXPECT_EQ(tweak_cheat(1), -1);
  EXPECT_EQ(tweak_cheat(0), -1);
  image_.write<uint64_t>(kGameClassPointer, 0);
  EXPECT_EQ(tweak_cheat(1), -1);
}

}  // namespace
