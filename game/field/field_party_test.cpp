#include <gtest/gtest.h>

#include "game/field/field_party.guest.h"
#include "support/game_object_fixture.h"

namespace {

class FieldPartyTest : public GameObjectTest {};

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

}  // namespace
