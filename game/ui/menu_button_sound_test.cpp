// A push button's click sound heard: taps through the widget on the real
// touch panel post the button's sound effect at the game's sound control,
// whose next update starts it on the effect track of the OpenSL ES mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/core/ctrl/sound_ctrl_fixture.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

using namespace sound_ctrl_fixture;

class ButtonSoundTest : public SoundCtrlTest {
 protected:
  void SetUp() override {
    SoundCtrlTest::SetUp();
    call(KelTouchPanel_Initialize, {touch_panel()});
    graphics_state().view = guest_addr(view_.get());
    widget_ = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget_});
  }
  void TearDown() override {
    call(MenuWidget_dtor, {widget_});
    call(operator_delete, {widget_});
    graphics_state().view = 0;
    SoundCtrlTest::TearDown();
  }
  uint64_t touch_panel() { return guest_addr(&view_->touch_panel); }
  // A button of kind 3 at (x, 0), 100 x 40, with its click sound.
  uint64_t add_button(int32_t id, int32_t x, int32_t sound) {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, 40);
    guest_write<uint64_t>(ctx()->sp + 8, static_cast<uint32_t>(sound));
    call(JobsMenuButton_ctor_sound,
         {b, 3, static_cast<uint32_t>(id), static_cast<uint32_t>(-1), 0, static_cast<uint32_t>(x), 0, 100});
    ctx()->sp += 16;
    call(MenuWidget_AddItem, {widget_, b});
    return b;
  }
  void touch_step(int32_t action, float x, float y) {
    call(KelTouchPanel_SetData, {touch_panel(), static_cast<uint32_t>(action), 0}, {x, y});
    call(KelTouchPanel_Update, {touch_panel()});
    call(MenuWidget_Update, {widget_});
  }
  // A tap within one game frame's logic steps, with a move of dx.
  void tap(float x, float dx) {
    touch_step(kTouchDown, x, 20);
    touch_step(kTouchMove, x + dx, 20);
    touch_step(kTouchUp, 0, 0);
  }
  MenuWidget& widget() { return *guest_ptr<MenuWidget>(widget_); }

  std::unique_ptr<KelView> view_ = std::make_unique<KelView>();
  uint64_t widget_ = 0;
};

TEST_F(ButtonSoundTest, ATapPlaysTheButtonsSoundOnTheEffectTrack) {
  serve_game(basic_pack());
  add_button(1, 0, 9);
  add_button(2, 200, 10);
  tap(50, 10);
  EXPECT_EQ(widget().result_id, 1);
  frame();
  EXPECT_EQ(track_state(1), "snd02_009 playing since f1");
  // The effect is heard in the mix of the next frame.
  const std::vector<int16_t> heard = frame(true);
  ASSERT_FALSE(heard.empty());
  EXPECT_NE(*std::max_element(heard.begin(), heard.end()), 0);
  // A drag of 18 units posts nothing: the first effect plays on.
  tap(250, 18);
  EXPECT_EQ(widget().result_kind, 0);
  frame();
  EXPECT_EQ(track_state(1), "snd02_009 playing since f1");
  tap(250, 0);
  frame();
  EXPECT_EQ(track_state(1), "snd02_010 playing since f4");
}

}  // namespace
