#include <gtest/gtest.h>

#include <vector>

#include "game/field/field_party.guest.h"
#include "support/game_object_fixture.h"

namespace {

class FieldPartyTest : public GameObjectTest {
 protected:
  // Party set 1 in use: members 5 and 3 in slots 2 and 4, the rest empty;
  // each member's party option its id times 10.
  void SetUp() override {
    GameObjectTest::SetUp();
    reset();
  }
  void reset() {
    game().party_set = 1;
    for (auto& set : game().party_ids)
      for (int32_t& id : set) id = -1;
    game().party_ids[1][2] = 5;
    game().party_ids[1][4] = 3;
    for (int32_t id = 0; id < 24; ++id) game().members[id].battle_mark = 10 * id;
  }
  uint64_t field_addr() { return guest_addr(&game().field); }
  std::vector<int32_t> slots() {
    return std::vector<int32_t>(std::begin(game().party_ids[1]), std::end(game().party_ids[1]));
  }
};

TEST_F(FieldPartyTest, MemberPositionIsTheFirstSlot) {
  game().party_set = 1;
  for (int32_t& id : game().party_ids[1]) id = -1;
  game().party_ids[0][0] = 9;  // another party set
  game().party_ids[1][2] = 5;
  game().party_ids[1][6] = 5;
  game().party_ids[1][7] = 3;
  struct Case {
    int32_t id, slot;
  };
  for (const Case c : {Case{5, 2}, Case{3, 7}, Case{9, -1}, Case{-1, -1}, Case{0, -1}}) {
    EXPECT_EQ(int32_t(call(FieldClass_GetMemberPosition, {guest_addr(&game().field), uint32_t(c.id)})), c.slot) << c.id;
  }
}

// Placing members: the slots, the party options, the other sets untouched.
TEST_F(FieldPartyTest, PlacingMembers) {
  struct Case {
    const char* what;
    int32_t slot, id, option;  // option < 0: the two-argument form
    std::vector<int32_t> slots;
    int32_t member, member_option;  // a member's party option afterwards
  };
  const Case cases[] = {
      {"into an empty slot", 0, 7, 44, {7, -1, 5, -1, 3, -1, -1, -1}, 7, 44},
      {"over a member", 2, 7, 44, {-1, -1, 7, -1, 3, -1, -1, -1}, 7, 44},
      {"a member already placed", 0, 3, 44, {-1, -1, 5, -1, 3, -1, -1, -1}, 3, 30},
      {"emptying a slot", 4, -1, 44, {-1, -1, 5, -1, -1, -1, -1, -1}, 3, 30},
      {"slot 8", 8, 7, 44, {-1, -1, 5, -1, 3, -1, -1, -1}, 7, 70},
      {"slot -1", -1, 7, 44, {-1, -1, 5, -1, 3, -1, -1, -1}, 7, 70},
      {"passing on the option", 2, 7, -1, {-1, -1, 7, -1, 3, -1, -1, -1}, 7, 50},
      {"an empty slot passes 0", 6, 7, -1, {-1, -1, 5, -1, 3, -1, 7, -1}, 7, 0},
      {"two-argument form, member placed", 6, 5, -1, {-1, -1, 5, -1, 3, -1, -1, -1}, 5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    game().party_ids[0][0] = 9;
    if (c.option >= 0)
      call(FieldClass_SetPartyMember_option, {field_addr(), uint32_t(c.slot), uint32_t(c.id), uint32_t(c.option)});
    else
      call(FieldClass_SetPartyMember, {field_addr(), uint32_t(c.slot), uint32_t(c.id)});
    EXPECT_EQ(slots(), c.slots);
    EXPECT_EQ(game().members[c.member].battle_mark, c.member_option);
    EXPECT_EQ(game().party_ids[0][0], 9);
  }
}

// The leader binding stops before the player chara changes when the slot is
// empty, there is no player chara or no chara animation file, or the player
// chara's image is out of date.
TEST_F(FieldPartyTest, LeaderBindingStops) {
  struct Case {
    const char* what;
    int32_t slot;
    bool player, blob;
    uint32_t flags;
  };
  const Case cases[] = {
      {"empty slot", 0, true, true, 0},
      {"no player chara", 2, false, true, 0},
      {"no animation file", 2, true, false, 0},
      {"image out of date", 2, true, true, kCharaFlagImageDirty},
  };
  const int32_t blob[] = {2, 16, 32};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldChara& p = game().field.charas[0];
    p.flags = c.flags;
    p.anime_set = 77;
    p.slot = 0;
    game().field.chara_anime[0].speed = 3.0f;
    game().field.player_chara = c.player ? guest_addr(&p) : 0;
    game().chara_anime_table = c.blob ? guest_addr(blob) : 0;
    call(FieldClass_SetControlMember, {field_addr(), uint32_t(c.slot)});
    EXPECT_EQ(p.anime_set, 77);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(game().field.chara_anime[0].speed, 3.0f);
    EXPECT_EQ(game().field.chara_anime[0].anm_data.data, 0u);
  }
  game().chara_anime_table = 0;
}

// Removing, the member and empty-slot queries.
TEST_F(FieldPartyTest, RemovingAndQueries) {
  call(FieldClass_RemovePartyMember, {field_addr(), 4});
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, 5, -1, -1, -1, -1, -1}));
  EXPECT_EQ(game().members[3].battle_mark, 30) << "the removed member keeps its option";
  call(FieldClass_RemovePartyMember, {field_addr(), 9});
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, 5, -1, -1, -1, -1, -1}));
  reset();
  struct Exist {
    int32_t id;
    bool in;
  };
  for (const Exist c : {Exist{5, true}, Exist{3, true}, Exist{0, false}, Exist{-1, false}, Exist{24, false}})
    EXPECT_EQ(call(FieldClass_IsMemberExist, {field_addr(), uint32_t(c.id)}) & 0xFF, c.in ? 1u : 0u) << c.id;
  EXPECT_EQ(int32_t(call(FieldClass_GetPartyEmptyPosition, {field_addr()})), 0);
  game().party_ids[1][0] = 7;
  game().party_ids[1][1] = 8;
  EXPECT_EQ(int32_t(call(FieldClass_GetPartyEmptyPosition, {field_addr()})), 3);
  for (int32_t s = 0; s < 8; ++s) game().party_ids[1][s] = s;
  EXPECT_EQ(int32_t(call(FieldClass_GetPartyEmptyPosition, {field_addr()})), -1) << "a full party";
}

// The entry mask: cleared, bits 0-23 added, anything else leaves it.
TEST_F(FieldPartyTest, EntryMask) {
  start_memory_lists();  // the refusals' debug texts go to the per-frame list
  game().party_entry[0] = 0xFF, game().party_entry[1] = 0x12, game().party_entry[2] = 0x80;
  call(FieldClass_InitEntryPartyMember, {field_addr()});
  EXPECT_EQ(game().party_entry[0] | game().party_entry[1] | game().party_entry[2], 0);
  struct Case {
    int32_t n;
    uint8_t bytes[3];  // the mask after adding n to {0x01, 0, 0}
  };
  const Case cases[] = {{0, {0x01, 0, 0}},  {9, {0x01, 0x02, 0}}, {23, {0x01, 0, 0x80}},
                        {24, {0x01, 0, 0}}, {-1, {0x01, 0, 0}},   {1000, {0x01, 0, 0}}};
  for (const Case& c : cases) {
    game().party_entry[0] = 0x01, game().party_entry[1] = 0, game().party_entry[2] = 0;
    call(FieldClass_AddEntryPartyMember, {field_addr(), uint32_t(c.n)});
    for (int b = 0; b < 3; ++b) EXPECT_EQ(game().party_entry[b], c.bytes[b]) << c.n << " byte " << b;
  }
}

// Away conditions: when one party member has 0x40 or 0x80, every party
// member loses both (the condition rule then gives HP 0 members 1 HP);
// otherwise, and for members outside the party, nothing changes.
TEST_F(FieldPartyTest, AwayMembersComeBack) {
  struct Case {
    const char* what;
    uint32_t slot2, slot4, outside;  // conditions of members 5, 3 and 9
    uint32_t want2, want4;
    int32_t want_hp4;
  };
  const Case cases[] = {
      {"one member away", 0x40 | 0x01, 0x80, 0xC0, 0x01, 0, 1},
      {"nobody away", 0x01, 0x04, 0xC0, 0x01, 0x04, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    game().members[5].condition = c.slot2;
    game().members[3].condition = c.slot4;
    game().members[3].hp = 0;
    game().members[3].max_hp = 100;
    game().members[9].condition = c.outside;
    call(FieldClass_PartyMemberAway, {field_addr()});
    EXPECT_EQ(game().members[5].condition, c.want2);
    EXPECT_EQ(game().members[3].condition, c.want4);
    EXPECT_EQ(game().members[3].hp, c.want_hp4);
    EXPECT_EQ(game().members[9].condition, 0xC0u);
  }
}

}  // namespace
