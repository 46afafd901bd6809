// The end of a battle: the party's write-back with the after-battle
// recovery, the next game mode and the music by the end flags, the bottom
// message, the battle's memory list and the scene change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_scene.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "support/battle_fixture.h"

namespace {

constexpr uint64_t kPartyCountWord = 0x45ca60;  // the library's party slot count

class EndBattleTest : public BattleEffectTest {
 protected:
  void SetUp() override {
    BattleEffectTest::SetUp();
    image().write(kPartyCountWord, guest_addr(&party_count_));
  }
  MEMBER_STATUS& player(int i, int m) {
    BTLACT& a = act(i);
    a.in_use = 1;
    a.member = at(game().members[m]);
    return game().members[m];
  }
  // A block of the battle's memory list.
  uint64_t battle_block() {
    call(setMemoryListType, {5});
    const uint64_t p = call(MALLOC_, {64});
    call(resetMemoryListType);
    return p;
  }
  void end() { call(BattleClass_EndBattle, {self()}); }
  int32_t party_count_ = 4;
};

struct Member {
  int32_t max_hp, hp, max_mp, mp;  // the battler's
  uint32_t status;                 // the battler's status word 1
  int32_t own_hp, own_mp;          // the member's recovery percentages
  int32_t share_hp, share_mp;      // what the member adds to everyone's
  int32_t cap_hp, cap_mp;          // the member's maxima
};
struct Want {
  int32_t hp, mp;
  uint32_t status, condition;
};

// Three in use and one slot free: shares from the standing members only,
// the recovery at least 1, the maxima, bit 1 -> bit 0, the kept conditions.
TEST_F(EndBattleTest, WritesThePartyBack) {
  const Member members[] = {
      {250, 100, 40, 10, 0x12002, 1, 0, 0, 5, 105, 999},  // HP 250 x 3 / 100 = 7, cut at 105; MP 40 x 5 / 100
      {20, 5, 0, 0, 0, -1, 0, 2, 0, 999, 999},            // HP 20 x 1 / 100 = 0 -> 1; MP 0 x 5 / 100 -> 1
      {90, 0, 30, 3, 0x80, 50, 50, 50, 50, 999, 999},     // defeated: no recovery, shares not counted
  };
  struct Case {
    bool recovery;
    Want want[3];
  };
  const Case cases[] = {
      {true, {{105, 12, 0x12001, 0x2001}, {6, 1, 0, 0}, {0, 3, 0x80, 0x80}}},
      {false, {{100, 10, 0x12001, 0x2001}, {5, 0, 0, 0}, {0, 3, 0x80, 0x80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recovery);
    std::memset(static_cast<void*>(&battle()), 0, sizeof(BattleClass));
    party_count_ = 4;
    for (int i = 0; i < 3; ++i) {
      const Member& m = members[i];
      MEMBER_STATUS& s = player(i, i);
      s = MEMBER_STATUS{};
      s.effect[15] = m.own_hp;
      s.effect[16] = m.own_mp;
      s.effect[17] = m.share_hp;
      s.effect[18] = m.share_mp;
      s.max_hp = m.cap_hp;
      s.max_mp = m.cap_mp;
      s.model_override = 1;
      act(i).max_hp = m.max_hp;
      act(i).hp = m.hp;
      act(i).max_mp = m.max_mp;
      act(i).mp = m.mp;
      act(i).status[0] = m.status;
    }
    act(3).member = at(game().members[3]);  // not in use
    game().members[3].hp = 77;
    battle().state_flags = c.recovery ? 0x100 : 0;
    end();
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const MEMBER_STATUS& s = game().members[i];
      EXPECT_EQ(s.hp, c.want[i].hp);
      EXPECT_EQ(s.mp, c.want[i].mp);
      EXPECT_EQ(act(i).status[0], c.want[i].status);
      EXPECT_EQ(s.condition, c.want[i].condition);
      EXPECT_EQ(s.model_override, 0);
    }
    EXPECT_EQ(game().members[3].hp, 77) << "a record not in use is not written back";
  }
}

// Mode 3 only with end bits 1 and 3 and state bit 9; the music stopped
// unless end bit 2; phases, flags and the bottom message cleared; list 5
// freed; the scene change asked for.
TEST_F(EndBattleTest, AsksForTheNextMode) {
  struct Case {
    uint32_t end_flags, state_flags;
    int32_t mode;  // after the battle
    bool music;    // a music request made
  };
  const Case cases[] = {
      {0x0A, 0x200, 3, true}, {0x08, 0x200, 7, true},  {0x02, 0x200, 7, true},
      {0x0A, 0x000, 7, true}, {0x0E, 0x200, 3, false}, {0x04, 0x000, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.end_flags << " " << c.state_flags);
    std::memset(static_cast<void*>(&battle()), 0, sizeof(BattleClass));
    BattleClass& b = battle();
    b.end_flags = c.end_flags;
    b.state_flags = c.state_flags;
    b.end_mode = 7;
    b.phase = 2;
    b.next_phase = 4;
    b.battle_flags = 0x6;
    b.bottom_active = 1;
    b.bottom_line_count = 2;
    b.bottom_first = 1;
    b.bottom_lines = call(MALLOC_, {16});
    guest_write<uint64_t>(b.bottom_lines, call(MALLOC_, {8}));
    guest_write<uint64_t>(b.bottom_lines + 8, 0);
    game().sound_ctrl = SoundCtrlClass{};
    game().sound_ctrl.current_bgm = 9;
    game().next_scene = -1;
    battle_block();
    const int32_t blocks = memory_lists().block_count;
    end();
    EXPECT_EQ(b.end_mode, c.mode);
    EXPECT_EQ(game().next_scene, c.mode);
    EXPECT_EQ(b.phase, 0);
    EXPECT_EQ(b.next_phase, 0);
    EXPECT_EQ(b.battle_flags, 0u);
    EXPECT_EQ(b.bottom_active, 0);
    EXPECT_EQ(b.bottom_paged, 1);
    EXPECT_EQ(b.bottom_lines, 0u);
    EXPECT_EQ(b.bottom_line_count, 0);
    EXPECT_EQ(b.bottom_first, 0);
    EXPECT_EQ(memory_lists().block_count, blocks - 3) << "the line, its array and list 5's block";
    EXPECT_EQ(game().sound_ctrl.request[0], c.music ? 1 : 0);
    if (c.music) {
      EXPECT_EQ(game().sound_ctrl.kind[0], kSoundBgm);
      EXPECT_EQ(game().sound_ctrl.id[0], 0);
    }
  }
}

// Every battle image is released, the battle background (12) to the last
// slot (511); the slots below stay.
TEST_F(EndBattleTest, ReleasesTheBattleImages) {
  serve({"btl/x.icp"});
  const uint64_t palette = at(game().palette_ctrl);
  for (uint32_t slot : {11u, 12u, 300u, 511u}) {
    call(PaletteCtrlClass_ReadResourceImageForICP, {palette, text("btl/x.icp"), slot});
    ASSERT_NE(texture(static_cast<int32_t>(slot)).texture_name, 0u) << slot;
  }
  end();
  EXPECT_NE(texture(11).texture_name, 0u);
  for (int32_t slot : {12, 300, 511}) EXPECT_EQ(texture(slot).texture_name, 0u) << slot;
}

}  // namespace
