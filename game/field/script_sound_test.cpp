// The sound commands of the event scripts heard at the OpenSL mixer: one
// table of command lines, the map music word, what each track plays after
// the next frame and the wait BGM_FADE asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl_fixture.h"
#include "game/field/field_class.h"
#include "game/field/script_interpreter.guest.h"
#include "support/field_image.h"

namespace {

using namespace sound_ctrl_fixture;
namespace F = fieldimage;

class ScriptSoundTest : public SoundCtrlTest {
 protected:
  void SetUp() override {
    SoundCtrlTest::SetUp();
    serve_game(basic_pack());
    F::FieldImage::install_script_tables(reinterpret_cast<uint8_t*>(image().base()));
    for (int i = 0; i < 32; ++i) field().vars_v2[i] = 0;
  }
  FieldClass& field() { return game().field; }
  // The line run by MoveScript; the command record it leaves.
  const FieldEventRegistry& run(std::vector<uint8_t> line) {
    line.push_back(0);
    line_ = line;
    FieldEventRegistry& r = field().registry;
    r = FieldEventRegistry{};
    r.script = r.owner = 0;
    r.action = 3;
    call(FieldClass_MoveScript, {guest_addr(&field()), guest_addr(line_.data()), guest_addr(&r)});
    return r;
  }
  static std::vector<uint8_t> play(uint8_t op, uint8_t indirect, int v) {
    return {op, indirect, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  }
  static bool silent(const std::vector<int16_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
  }

  std::vector<uint8_t> line_;
};

TEST_F(ScriptSoundTest, SoundCommandLinesAtTheMixer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> line;
    int32_t music;                     // the map music word after the line
    std::array<const char*, 3> plays;  // the tracks after the next frame
  };
  const Case cases[] = {
      {"BGM_PLAY 5", play(53, 0, 5), 5, {"snd00_005 playing", "-", "-"}},
      {"BGM_PLAY 100 is ignored", play(53, 0, 100), 5, {"snd00_005 playing", "-", "-"}},
      {"SE_PLAY 9", play(54, 0, 9), 5, {"snd00_005 playing", "snd02_009 playing", "-"}},
      {"BGM_PLAY from V2[4]", play(53, 1, 4), 6, {"snd00_006 playing", "snd02_009 playing", "-"}},
      {"SE_PLAY from V2[3] above 99 is ignored", play(54, 1, 3), 6, {"snd00_006 playing", "snd02_009 playing", "-"}},
      {"BGM_STOP", {55}, 0, {"snd00_006 stopped", "snd02_009 playing", "-"}},
      {"JINGLE_PLAY 3 takes the music's track", play(117, 0, 3), 0, {"snd01_003 playing", "snd02_009 playing", "-"}},
      {"SE_STOP", {56}, 0, {"snd01_003 playing", "snd02_009 stopped", "-"}},
  };
  field().vars_v2[4] = 6;
  field().vars_v2[3] = 120;
  field().map_param1[0] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FieldEventRegistry& r = run(c.line);
    EXPECT_EQ(r.wait, 0);
    EXPECT_EQ(field().map_param1[0], c.music);
    frame();
    for (int t = 0; t < 3; ++t) EXPECT_EQ(track_state(t).substr(0, std::string(c.plays[t]).size()), c.plays[t]) << t;
  }
}

// BGM_FADE starts the music fade; with its wait byte the event waits the
// fade's steps.
TEST_F(ScriptSoundTest, BgmFadeAndItsWait) {
  run(play(53, 0, 5));
  frame();
  ASSERT_EQ(track_state(0).substr(0, 17), "snd00_005 playing");
  EXPECT_FALSE(silent(frame(true)));
  const FieldEventRegistry& r = run({52, 0, 1, 0, 20});
  EXPECT_EQ(r.wait, 1);
  EXPECT_EQ(r.wait_kind, 1) << "a countdown";
  EXPECT_EQ(r.wait_param, 20);
  EXPECT_EQ(ctrl().fade_mode, 0);
  EXPECT_EQ(ctrl().fade_length, 20);
  for (int k = 0; k < 25; ++k) frame();
  EXPECT_TRUE(silent(frame(true))) << "faded out";
  const FieldEventRegistry& q = run({52, 1, 0, 0, 10});
  EXPECT_EQ(q.wait, 0);
  EXPECT_EQ(ctrl().fade_mode, 1);
  EXPECT_EQ(ctrl().fade_length, 10);
}

}  // namespace
