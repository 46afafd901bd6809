// The walking damage heard at the OpenSL mixer: poison's sound effect on
// the first effect track, a damaging floor's on the second.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl_fixture.h"
#include "game/field/field_class.h"
#include "game/field/field_rules.guest.h"

namespace {

using namespace sound_ctrl_fixture;

// Each test starts with one poisoned member, so any HP lost or sound requested comes from the
// damage call under test.
class WalkingDamageSoundTest : public SoundCtrlTest {
 protected:
  void SetUp() override {
    SoundCtrlTest::SetUp();
    serve_game({{sound_file(2, 12), wav_of(1.0, 2500)}});
    system_[131] = system_[132] = 10;
    game().field.system_data = guest_addr(system_.data());
    // Slots left at -1 count as empty, so member 4 alone takes damage.
    for (int32_t& id : game().party_ids[game().party_set]) id = -1;
    game().party_ids[game().party_set][1] = 4;
    MEMBER_STATUS& m = game().members[4];
    m.hp = 300;
    m.max_hp = 400;
    m.condition = 0x01;
  }
  void TearDown() override {
    // The field holds a raw address into system_, which dies with the fixture, so it is cleared
    // first.
    game().field.system_data = 0;
    SoundCtrlTest::TearDown();
  }
  void damage(GuestFn fn) { call(fn, {guest_addr(&game().field)}); }
  // An empty buffer also counts as silent, so a frame without samples fails the "heard" check.
  static bool silent(const std::vector<int16_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
  }

  std::vector<uint8_t> system_ = std::vector<uint8_t>(320, 0);
};

TEST_F(WalkingDamageSoundTest, EachDamageOnItsTrack) {
  struct Case {
    const char* what;
    GuestFn fn;
    int track;
    int32_t hp;
  };
  // The cases build on each other: poison takes 400 / 10 of maximum HP (300 to 260), then the
  // floor takes 260 / 10 of what is left (234).
  const Case cases[] = {{"poison", FieldClass_DamagedPoison, 1, 260}, {"floor", FieldClass_DamagedFloor, 2, 234}};
  for (const Case& c : cases) {
    damage(c.fn);
    EXPECT_EQ(game().members[4].hp, c.hp) << c.what;
    frame();
    const std::string since = " since f" + std::to_string(frame_number());
    EXPECT_EQ(track_state(c.track), "snd02_012 playing" + since) << c.what;
    EXPECT_FALSE(silent(frame(true))) << c.what << ": heard";
  }
  // Two frames pass per case, hence f1 and f3; poison's track must still be playing, untouched by
  // the floor's request.
  EXPECT_EQ(line("-").substr(line("-").find('|')), "| - | snd02_012 playing since f1 | snd02_012 playing since f3");
}

}  // namespace
