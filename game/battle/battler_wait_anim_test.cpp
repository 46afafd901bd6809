// The idle animation a battler's statuses choose, its facing, the escape
// pose of the party, the pause under stop and the hold byte.
#include <gtest/gtest.h>

#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

using BattlerWaitAnimTest = BattlersTest;

TEST_F(BattlerWaitAnimTest, AnimationFacingAndPauseByStatus) {
  struct Case {
    const char* name;
    int side;
    uint32_t w1, w2, w3, w4;
    bool acting, escaping;
    int32_t anime;
    int flip;
    bool paused;
    uint8_t escape_pose;
  };
  // The columns w1 to w4 are status words 1 to 4. The HP row sets word 2 bit 29 directly and
  // involves no HP value. The enemy row and the unable row share word 1 bit 10: on side 1 it
  // mirrors the battler, on side 0 it only bars the escape pose.
  const Case cases[] = {
      {"standing: the command pose", 0, 0, 0, 0, 0, false, false, 6, 0, false, 0},
      {"dead", 0, 0x80, 0, 0, 0, false, false, 9, 0, false, 0},
      {"an unable status", 0, 0x1, 0, 0, 0, false, false, 3, 0, false, 0},
      {"HP at one eighth", 0, 0, 1u << 29, 0, 0, false, false, 3, 0, false, 0},
      {"a guard state", 0, 0, 0x100000, 0, 0, false, false, 1, 0, false, 0},
      {"the counter ability", 1, 0, 0, 0, 0x100, false, false, 1, 0, false, 0},
      {"word 2 bit 17 without bits 4 and 5", 0, 0, 0x20000, 0, 0, false, false, 10, 0, false, 0},
      {"word 2 bit 17 with bit 4", 0, 0x10, 0x20000, 0, 0, false, false, 0, 0, false, 0},
      {"escaping party", 0, 0, 0, 0, 0, false, true, 13, 1, false, 1},
      {"escaping but mirrored", 0, 0, 0, 0x8000, 0, false, true, 6, 1, false, 0},
      {"escaping but unable", 0, 0x400, 0, 0, 0, false, true, 6, 0, false, 0},
      {"an enemy forward is mirrored", 1, 0x400, 0, 0, 0, false, false, 6, 1, false, 0},
      {"stopped", 0, 0, 0x2, 0, 0, false, false, 6, 0, true, 0},
      {"acting: the pose whatever the status", 0, 0x80, 0, 0, 0, true, false, 6, 0, false, 0},
  };
  KelObjCtrl object{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(1);
    // A fresh object starts with flip at 0, so a facing left by the case before cannot pass for
    // this one's.
    object = KelObjCtrl{};
    object.anime.playing = true;
    BTLACT& b = act(1);
    b.in_use = 1;
    // The side is set by hand on record 1, since the method goes by this field and not by the id.
    b.side = c.side;
    b.object = guest_addr(&object);
    b.status[0] = c.w1;
    b.status[1] = c.w2;
    b.status[2] = c.w3;
    b.status[3] = c.w4;
    b.action_busy = c.acting ? 1 : 0;
    // Offset 1592 is the command pose. No status picks 6 (they give 0, 1, 3, 9, 10 or 13), so a 6
    // in the result means the pose came through unchanged.
    at(1, 1592) = 6;
    battle().state_flags = c.escaping ? 1 : 0;
    call(BattleClass_SetChrWaitAnim, {self(), act_addr(1)});
    EXPECT_EQ(object.anime.anime_id, c.anime);
    EXPECT_EQ(object.flip & 1, c.flip);
    EXPECT_EQ(object.anime.playing, !c.paused);
    EXPECT_EQ(guest_read<uint8_t>(act_addr(1) + kBtlEscapePose), c.escape_pose);
    // Worked out apart from flip because the two can differ: the escaping party has flip 1 but is
    // not mirrored.
    const bool mirrored = (c.w3 & 0x8000) != 0 || (c.side != 0 && (c.w1 & 0x400) != 0);
    EXPECT_EQ(b.effect_flag, mirrored ? 1 : 0);
    EXPECT_EQ(object.mirrored, mirrored ? 1 : 0);
  }
  // The hold byte leaves everything.
  object.anime.anime_id = 44;
  guest_write<uint8_t>(act_addr(1) + kBtlHoldWaitAnim, 1);
  act(1).status[0] = 0x80;
  // The last case left the battler acting, so without the hold byte this call would replace 44
  // with the pose 6.
  call(BattleClass_SetChrWaitAnim, {self(), act_addr(1)});
  EXPECT_EQ(object.anime.anime_id, 44);
}

// Stop pauses the model and releases a running wait effect to the pool;
// without stop the effect keeps running.
TEST_F(BattlerWaitAnimTest, StopReleasesTheWaitEffect) {
  KelObjCtrl object{};
  // Taken before both passes; the final check needs each pass to give its effect back to the pool.
  const size_t free_before = free_count(GetEfcManager);
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    reset(1);
    BTLACT& b = act(1);
    b.in_use = 1;
    b.object = guest_addr(&object);
    b.status[1] = stopped ? 0x2 : 0;
    const uint64_t e = call(BattleClass_AllocEfcCtrl, {self()});
    ASSERT_NE(e, 0u);
    // The handle is attached by hand. As it is not 0, the call starts no second effect, and
    // without stop the same handle must still be there afterwards.
    b.wait_effect = e;
    call(BattleClass_SetChrWaitAnim, {self(), act_addr(1)});
    EXPECT_EQ(b.wait_effect, stopped ? 0u : e);
    EXPECT_EQ(object.anime.playing, !stopped);
    EXPECT_EQ(active(GetEfcManager).empty(), stopped);
    // Without stop nothing has released the effect, so the test does it here; otherwise the next
    // pass would find it still active and the final count would be one short.
    if (!stopped) call(BattleClass_ReleaseWaitEffect, {self(), act_addr(1)});
  }
  EXPECT_EQ(free_count(GetEfcManager), free_before);
}

}  // namespace
