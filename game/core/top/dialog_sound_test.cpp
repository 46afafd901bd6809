// The dialog heard: its closings by key, tap and button, one logic step a
// game frame, at the game's sound control, whose update starts the effect on
// the effect track of the OpenSL ES mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl_fixture.h"
#include "game/core/top/dialog.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"

namespace {

using namespace sound_ctrl_fixture;

class DialogSoundTest : public SoundCtrlTest {
 protected:
  void SetUp() override {
    SoundCtrlTest::SetUp();
    call(KelTouchPanel_Initialize, {touch_panel()});
    graphics_state().view = guest_addr(view_.get());
    serve_game({{sound_file(2, 1), wav_of(1.0, 2500)}, {sound_file(2, 9), wav_of(1.0, 3000)}});
  }
  void TearDown() override {
    call(GameClass_CloseDialog, {game_addr()});
    for (uint64_t* s : {&game().dialog_title, &game().dialog_message}) {
      call(FREE_, {*s});
      *s = 0;
    }
    graphics_state().view = 0;
    SoundCtrlTest::TearDown();
  }
  uint64_t touch_panel() { return guest_addr(&view_->touch_panel); }
  void start(int32_t type) {
    call(GameClass_StartDialog, {game_addr(), static_cast<uint32_t>(type), 0, text("Ask"), 100, 0, 1});
  }
  // A game frame of one logic step: keys, a touch event, the dialog's step,
  // then the sound update. What the effect track plays afterwards.
  std::string step(uint32_t trigger, int touch = -1, float x = 0, float y = 0) {
    game().key_trigger = trigger;
    if (touch >= 0) call(KelTouchPanel_SetData, {touch_panel(), static_cast<uint32_t>(touch), 0}, {x, y});
    call(KelTouchPanel_Update, {touch_panel()});
    call(GameClass_DialogExec, {game_addr()});
    frame();
    return track_state(1);
  }

  std::unique_ptr<KelView> view_ = std::make_unique<KelView>();
};

TEST_F(DialogSoundTest, ClosingsHeardOnTheEffectTrack) {
  struct Step {
    uint32_t trigger;
    int touch;
    float x, y;
    const char* starts;  // the effect this step's frame starts, or none
  };
  struct Case {
    const char* name;
    int32_t type;
    int32_t yes_sound;  // 0: as made
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a message closed by a decide key",
       0,
       0,
       {{0x20, -1, 0, 0, nullptr}, {0x20, -1, 0, 0, "snd02_001"}, {0x20, -1, 0, 0, nullptr}}},
      {"a message tapped away",
       0,
       0,
       {{0, -1, 0, 0, nullptr}, {0, kTouchDown, 50, 50, nullptr}, {0, kTouchUp, 0, 0, "snd02_001"}}},
      {"yes/no closed by the back key, silently", 1, 0, {{0x400000, -1, 0, 0, nullptr}, {0x400000, -1, 0, 0, nullptr}}},
      {"the no button",
       1,
       9,
       {{0, -1, 0, 0, nullptr}, {0, kTouchDown, 420, 220, nullptr}, {0, kTouchUp, 0, 0, "snd02_001"}}},
      {"the yes button with its sound changed",
       1,
       9,
       {{0, -1, 0, 0, nullptr}, {0, kTouchDown, 200, 220, nullptr}, {0, kTouchUp, 0, 0, "snd02_009"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call(SoundCtrlClass_Stop, {ctrl_addr(), 1, 0});
    frame();
    start(c.type);
    if (c.yes_sound != 0) call(GameClass_SetDialogSelectSE, {game_addr(), static_cast<uint32_t>(c.yes_sound)});
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const Step& s = c.steps[k];
      const std::string heard = step(s.trigger, s.touch, s.x, s.y);
      const std::string now = " playing since f" + std::to_string(frame_number());
      if (s.starts != nullptr)
        EXPECT_EQ(heard, s.starts + now) << "step " << k;
      else
        EXPECT_EQ(heard.find(now), std::string::npos) << "step " << k << ": " << heard;
    }
    EXPECT_EQ(game().dialog_state, 2);
  }
  // The mix of the next frame holds the effect.
  const std::vector<int16_t> heard = frame(true);
  ASSERT_FALSE(heard.empty());
  EXPECT_NE(*std::max_element(heard.begin(), heard.end()), 0);
}

}  // namespace
