// The member record's reset and the party slot operations, called on the
// game object as the game calls them.
#include <cstring>

#include "game/core/state/party.guest.h"
#include "support/game_object_fixture.h"

namespace {

class PartyTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    for (auto& set : game().party_ids)
      for (int32_t& id : set) id = -1;
  }
  int32_t method(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{game_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return static_cast<int32_t>(call_with(fn, x));
  }
  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }
};

TEST_F(PartyTest, InitClearsTheStateAndKeepsIdentityBonusesModelsSlotsAndHands) {
  MEMBER_STATUS& m = game().members[3];
  std::memset(&m, 0xA5, sizeof(m));
  MEMBER_STATUS before = m;
  call(MEMBER_STATUS_Init, {guest_addr(&m)});

  // Cleared fields, as byte ranges of the record with their value.
  struct Span {
    const char* name;
    size_t offset, size;
    uint8_t value;
  };
  const Span cleared[] = {
      {"max_hp_up2..equip_lock", offsetof(MEMBER_STATUS, max_hp_up2),
       offsetof(MEMBER_STATUS, learn_magic) - offsetof(MEMBER_STATUS, max_hp_up2), 0},
      {"learn_magic, learn_ability", offsetof(MEMBER_STATUS, learn_magic), 48, 0},
      {"jp..job_ap", offsetof(MEMBER_STATUS, jp), offsetof(MEMBER_STATUS, level) + 1 - offsetof(MEMBER_STATUS, jp), 0},
      {"hp..effect", offsetof(MEMBER_STATUS, hp), offsetof(MEMBER_STATUS, base_stat) - offsetof(MEMBER_STATUS, hp), 0},
      {"job_stat..defence", offsetof(MEMBER_STATUS, job_stat),
       offsetof(MEMBER_STATUS, hand_attack) - offsetof(MEMBER_STATUS, job_stat), 0},
      {"cursor_memory 0-7", offsetof(MEMBER_STATUS, cursor_memory), 16, 0},
  };
  std::vector<bool> touched(sizeof(MEMBER_STATUS));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&m);
  for (const Span& s : cleared) {
    for (size_t k = s.offset; k < s.offset + s.size; ++k) {
      touched[k] = true;
      EXPECT_EQ(bytes[k], s.value) << s.name << " byte " << k;
    }
  }
  EXPECT_EQ(m.battle_command, 0xFFFF);
  EXPECT_EQ(m.battle_target, -1);
  for (size_t k = 0; k < 2; ++k) touched[offsetof(MEMBER_STATUS, battle_command) + k] = true;
  for (size_t k = 0; k < 4; ++k) touched[offsetof(MEMBER_STATUS, battle_target) + k] = true;
  // Every other byte, padding included, as it was.
  const auto* old = reinterpret_cast<const uint8_t*>(&before);
  for (size_t k = 0; k < sizeof(MEMBER_STATUS); ++k) {
    if (!touched[k]) {
      EXPECT_EQ(bytes[k], old[k]) << "kept byte " << k;
    }
  }
  // Spot checks of kept fields by name.
  EXPECT_EQ(m.exp, 0xA5A5A5A5u);
  EXPECT_EQ(m.slot[5], static_cast<int16_t>(0xA5A5));
  EXPECT_EQ(m.hand_item[1], static_cast<int16_t>(0xA5A5));
  EXPECT_EQ(m.cursor_memory[8], 0xA5A5);
  EXPECT_EQ(m.base_stat[6], static_cast<int32_t>(0xA5A5A5A5));
}

TEST_F(PartyTest, SlotsOfTheCurrentSet) {
  GameClass& g = game();
  g.party_set = 1;
  g.party_ids[1][2] = 7;
  g.party_ids[1][4] = 7;
  g.party_ids[1][6] = 0;
  g.party_ids[0][1] = 9;  // another set

  EXPECT_EQ(method(GameClass_GetPartyMemberID, {2}), 7);
  EXPECT_EQ(method(GameClass_GetPartyMemberID, {1}), -1);
  method(GameClass_SetPartyMemberID, {3, 11});
  EXPECT_EQ(g.party_ids[1][3], 11);
  method(GameClass_SetPartyMemberID, {3, w(-1)});
  EXPECT_EQ(g.party_ids[1][3], -1);
  EXPECT_EQ(call(GameClass_GetPartyMemberIDList, {game_addr()}), guest_addr(g.party_ids[1]));

  struct Case {
    int32_t slot;
    uint64_t record;
  } cases[] = {{2, guest_addr(&g.members[7])}, {6, guest_addr(&g.members[0])}, {1, 0}, {8, 0}, {-1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(call(GameClass_GetPartyMemberData, {game_addr(), w(c.slot)}), c.record) << "slot " << c.slot;

  EXPECT_EQ(method(GameClass_GetMemberNo, {7}), 2);  // held in slots 2 and 4
  EXPECT_EQ(method(GameClass_GetMemberNo, {0}), 6);
  EXPECT_EQ(method(GameClass_GetMemberNo, {9}), -1);
  EXPECT_EQ(method(GameClass_GetMemberNum), 3);  // counts past the empty slots
  EXPECT_EQ(call(GameClass_AlwaysEnable, {game_addr()}), 1u);
}

TEST_F(PartyTest, NextMemberPosition) {
  GameClass& g = game();
  g.party_set = 2;
  // One member at slot 5: every start and both steps find it.
  g.party_ids[2][5] = 4;
  for (int32_t start = -8; start < 8; ++start) {
    EXPECT_EQ(method(GameClass_GetNextMemberPos, {w(start), 1}), 5) << start;
    EXPECT_EQ(method(GameClass_GetNextMemberPos, {w(start), w(-1)}), 5) << start;
  }
  // Members at 1 and 6: the next one in the step's direction.
  g.party_ids[2][5] = -1;
  g.party_ids[2][1] = 2;
  g.party_ids[2][6] = 3;
  EXPECT_EQ(method(GameClass_GetNextMemberPos, {2, 1}), 6);
  EXPECT_EQ(method(GameClass_GetNextMemberPos, {2, w(-1)}), 1);
  EXPECT_EQ(method(GameClass_GetNextMemberPos, {7, 1}), 1);
  EXPECT_EQ(method(GameClass_GetNextMemberPos, {0, w(-1)}), 6);
  // An empty set: the start slot mod 8 after eight probes.
  g.party_ids[2][1] = g.party_ids[2][6] = -1;
  for (int32_t start : {0, 3, 7, -1, -8}) {
    const int32_t expected = ((start + 8) % 8);
    EXPECT_EQ(method(GameClass_GetNextMemberPos, {w(start), 1}), expected) << start;
    EXPECT_EQ(method(GameClass_GetNextMemberPos, {w(start), w(-1)}), expected) << start;
  }
  // Step 2 on an empty set: eight steps of 2 come back to the start too.
  EXPECT_EQ(method(GameClass_GetNextMemberPos, {3, 2}), 3);
}

}  // namespace
