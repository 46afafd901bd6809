#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_party.guest.h"
#include "support/anm_blob.h"
#include "support/game_object_fixture.h"

namespace {

class FieldPartyTest : public GameObjectTest {
 protected:
  // Party set 1 in use: members 5 and 3 in slots 2 and 4, the rest empty;
  // each member's party option its id times 10.
  void SetUp() override {
    GameObjectTest::SetUp();
    call(startMemoryCtrlUse);  // the formatted names go to the temporary list, as in the game
    reset();
  }
  void TearDown() override {
    call(releaseMemoryListALL);
    call(endMemoryCtrlUse);
    GameObjectTest::TearDown();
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

// The player chara bound to the leader, as the party changes: the image the
// members share already loaded in image slot 0, member 5 with animation set
// 0 and member 3 with set 7 (beyond the two sets of the chara animation
// table, so the table's entry 1). Entry 0 and 1 are two different blobs.
class LeaderBindingTest : public FieldPartyTest {
 protected:
  void SetUp() override {
    FieldPartyTest::SetUp();
    blob_ = anm_test::build({0}, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
    const uint32_t first = 12, second = 12 + static_cast<uint32_t>(blob_.bytes.size());
    table_.clear();
    for (uint32_t w : {2u, first, second})
      for (int k = 0; k < 4; ++k) table_.push_back(static_cast<uint8_t>(w >> (8 * k)));
    table_.insert(table_.end(), blob_.bytes.begin(), blob_.bytes.end());
    table_.insert(table_.end(), blob_.bytes.begin(), blob_.bytes.end());
    game().chara_anime_table = guest_addr(table_.data());
    for (int32_t id : {3, 5}) {
      game().members[id].summary_index = 7;
      game().members[id].summary_byte = 1;
    }
    game().members[5].start_byte = 0;
    game().members[3].start_byte = 7;
    FieldClass& f = game().field;
    f.chara_images[0] = FieldCharaImage{7, 1, 1};
    FieldChara& p = f.charas[0];
    p = FieldChara{};
    p.slot = 0;
    p.image_slot = 0;
    p.anime_set = -1;
    p.anime_speed_code = 2;
    f.player_chara = guest_addr(&p);
    system_.fill(0);
    system_[74 + 2] = 24;
    f.system_data = guest_addr(system_.data());
  }
  void TearDown() override {
    game().chara_anime_table = 0;
    FieldPartyTest::TearDown();
  }
  FieldChara& player() { return game().field.charas[0]; }
  uint64_t bound_data() { return game().field.chara_anime[0].anm_data.data; }
  uint64_t set_data(int entry) { return guest_addr(table_.data()) + (entry == 0 ? 12 : 12 + blob_.bytes.size()); }

  anm_test::Blob blob_;
  std::vector<uint8_t> table_;
  std::array<uint8_t, 320> system_{};
};

// The leader's set chosen from the table (a set beyond it takes entry 1),
// its speed from the system record; emptying a slot after the leader's
// leaves the player chara as it is, emptying the leader's slot binds the
// next member.
TEST_F(LeaderBindingTest, ThePlayerCharaFollowsTheLeader) {
  call(FieldClass_InitControlMember, {field_addr()});
  EXPECT_EQ(player().anime_set, 0);
  EXPECT_EQ(game().field.chara_anime[0].speed, 24 * 0.0625f);
  ASSERT_NE(bound_data(), 0u);
  const uint64_t leader_data = bound_data();

  call(FieldClass_RemovePartyMember, {field_addr(), 4});
  EXPECT_EQ(player().anime_set, 0) << "a slot after the leader's";
  EXPECT_EQ(bound_data(), leader_data);

  reset();
  call(FieldClass_RemovePartyMember, {field_addr(), 2});
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, -1, -1, 3, -1, -1, -1}));
  EXPECT_EQ(player().anime_set, 7) << "member 3 leads from slot 4";
  EXPECT_NE(bound_data(), leader_data) << "the table's entry 1";

  // The image out of date: leader changes do not reach the player chara.
  reset();
  player().flags = kCharaFlagImageDirty;
  call(FieldClass_UpdateControlMember, {field_addr()});
  EXPECT_EQ(player().anime_set, 7);
  EXPECT_EQ(call(FieldClass_IsControlMemberUpdatable, {field_addr(), 2}) & 0xFF, 0u);
  player().flags = 0;
  EXPECT_EQ(call(FieldClass_IsControlMemberUpdatable, {field_addr(), 2}) & 0xFF, 1u);
  EXPECT_EQ(call(FieldClass_IsControlMemberUpdatable, {field_addr(), 0}) & 0xFF, 0u) << "an empty slot";
  call(FieldClass_UpdateControlMember, {field_addr()});
  EXPECT_EQ(player().anime_set, 0);

  // An empty party: the leader slot is 0, and binding it does nothing.
  for (int32_t& id : game().party_ids[1]) id = -1;
  player().anime_set = 99;
  call(FieldClass_InitControlMember, {field_addr()});
  EXPECT_EQ(player().anime_set, 99);
}

// A swap exchanges the members and leaves both with party option 0; slots
// outside 0-7 change nothing. The option query answers 0 for an empty slot.
TEST_F(LeaderBindingTest, SwappingAndOptions) {
  EXPECT_EQ(int32_t(call(FieldClass_GetPartyMemberOption, {field_addr(), 2})), 50);
  EXPECT_EQ(int32_t(call(FieldClass_GetPartyMemberOption, {field_addr(), 3})), 0);
  call(FieldClass_SwapPartyMember, {field_addr(), 2, 4});
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, 3, -1, 5, -1, -1, -1}));
  EXPECT_EQ(game().members[3].battle_mark, 0);
  EXPECT_EQ(game().members[5].battle_mark, 0);
  EXPECT_EQ(player().anime_set, 7) << "member 3 now leads";
  call(FieldClass_SwapPartyMember, {field_addr(), 2, 6});
  EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, -1, -1, 5, -1, 3, -1})) << "with an empty slot";
  for (const auto& [a, b] : {std::pair{2, 8}, std::pair{-1, 4}}) {
    call(FieldClass_SwapPartyMember, {field_addr(), uint32_t(a), uint32_t(b)});
    EXPECT_EQ(slots(), (std::vector<int32_t>{-1, -1, -1, -1, 5, -1, 3, -1})) << a << ", " << b;
  }
}

// The entry mask's bits set and cleared for members 0-23; 24 and -1 leave
// it unchanged.
TEST_F(FieldPartyTest, EntryBitsSetAndCleared) {
  struct Case {
    int32_t n;
    bool on;
    uint8_t bytes[3];  // the mask after the call on {0x01, 0x80, 0xFF}
  };
  const Case cases[] = {{0, false, {0x00, 0x80, 0xFF}},  {8, true, {0x01, 0x81, 0xFF}},
                        {23, false, {0x01, 0x80, 0x7F}}, {15, false, {0x01, 0x00, 0xFF}},
                        {24, true, {0x01, 0x80, 0xFF}},  {-1, true, {0x01, 0x80, 0xFF}}};
  for (const Case& c : cases) {
    game().party_entry[0] = 0x01;
    game().party_entry[1] = 0x80;
    game().party_entry[2] = 0xFF;
    call(FieldClass_SetEntryPartyMember, {field_addr(), uint32_t(c.n), c.on ? 1u : 0u});
    for (int k = 0; k < 3; ++k) EXPECT_EQ(game().party_entry[k], c.bytes[k]) << c.n << " byte " << k;
  }
}

// The image mark of a chara: clear when its image slot holds the image it
// should show (the leader's for the player chara, its event header's for an
// event chara), set otherwise; a chara whose event no event has, and the
// player chara of an empty party, keep the mark as it is.
TEST_F(LeaderBindingTest, TheImageMark) {
  std::array<uint8_t, 64> header{};
  header[0] = 0x00;
  header[1] = 101;
  header[43] = 0x01;
  header[44] = 0x02;  // image 0x102
  header[45] = 4;
  uint64_t headers[1] = {guest_addr(header.data())};
  FieldClass& f = game().field;
  f.event_headers = guest_addr(headers);
  f.event_count = 1;
  f.common_event_count = 0;
  f.chara_images[1] = FieldCharaImage{0x102, 4, 1};
  f.chara_images[2] = FieldCharaImage{0x102, 5, 1};
  struct Case {
    const char* what;
    bool is_player;
    int32_t event_id, image_slot;
    bool empty_party;
    uint32_t before, want;
  };
  const Case cases[] = {
      {"the player showing the leader", true, 77, 0, false, kCharaFlagImageDirty, 0},
      {"the player showing another image", true, 77, 1, false, 0, kCharaFlagImageDirty},
      {"the player without a leader", true, 77, 1, true, 0, 0},
      {"an event chara showing its image", false, 101, 1, false, kCharaFlagImageDirty, 0},
      {"an event chara, another palette", false, 101, 2, false, 0, kCharaFlagImageDirty},
      {"an event chara without an image", false, 101, -1, false, 0, kCharaFlagImageDirty},
      {"no event has its id", false, 999, 2, false, 0, 0},
      {"no event has its id, marked", false, 999, 1, false, kCharaFlagImageDirty, kCharaFlagImageDirty},
  };
  for (const Case& c : cases) {
    reset();
    if (c.empty_party)
      for (int32_t& id : game().party_ids[1]) id = -1;
    FieldChara& ch = f.charas[c.is_player ? 0 : 5];
    ch.event_id = c.event_id;
    ch.image_slot = c.image_slot;
    ch.flags = c.before | kCharaFlagActive;
    call(FieldClass_UpdateCharaAnimeChanged, {field_addr(), guest_addr(&ch)});
    EXPECT_EQ(ch.flags, c.want | kCharaFlagActive) << c.what;
  }
  f.event_headers = 0;
  f.event_count = 0;
}

}  // namespace
