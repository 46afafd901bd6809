// The battle's answer to the application's suspend, heard at the game's
// sound control: in the main phase effect 10 plays, the second effect track
// stops and the battle pauses; in any other phase nothing happens. Resume
// leaves the pause to the battle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/battle/battle_buffers.guest.h"
#include "game/core/ctrl/sound_ctrl_fixture.h"

namespace {

using namespace sound_ctrl_fixture;

class BattleSuspend : public SoundCtrlTest {
 protected:
  uint64_t battle_addr() { return guest_addr(&game().battle); }
  BattleClass& battle() { return game().battle; }
  // The second effect track playing effect 11.
  void playing() {
    serve_game(basic_pack());
    reserve_se2(11);
    frame();
    ASSERT_EQ(track_state(2), "snd02_011 playing since f1");
  }
};

TEST_F(BattleSuspend, TheMainPhasePausesWithItsSound) {
  playing();
  battle().phase = 2;
  battle().next_phase = 2;
  call(BattleClass_Suspend, {battle_addr()});
  EXPECT_EQ(battle().phase, 5);
  EXPECT_EQ(battle().next_phase, 5);
  frame();
  EXPECT_EQ(track_state(1), "snd02_010 playing since f2");
  EXPECT_EQ(track_state(2), "snd02_011 stopped");
  call(BattleClass_Resume, {battle_addr()});
  EXPECT_EQ(battle().phase, 5) << "the pause stays";
}

TEST_F(BattleSuspend, OtherPhasesChangeNothing) {
  playing();
  for (const int32_t phase : {0, 1, 3, 4, 5}) {
    SCOPED_TRACE(phase);
    battle().phase = phase;
    battle().next_phase = 9;
    call(BattleClass_Suspend, {battle_addr()});
    EXPECT_EQ(battle().phase, phase);
    EXPECT_EQ(battle().next_phase, 9);
    EXPECT_EQ(ctrl().request[1] | ctrl().request[2], 0) << "no sound asked for";
  }
  frame();
  EXPECT_EQ(track_state(1), "-");
  EXPECT_EQ(track_state(2), "snd02_011 playing since f1");
}

}  // namespace
