// Whole field steps on the save scene's game object (a real save.bin): the
// trigger purge and the step-ended byte, the two step counters and the
// system menu's restart under the menu lock, and the one automatic suspend
// save of a map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/save/save_scene_fixture.h"
#include "game/core/top/top_provider.h"
#include "game/field/field_step.guest.h"
#include "game/field/field_steps_fixture.h"
#include "game/field/field_triggers.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"

namespace {

class FieldStepTest : public field_test::FieldStepsOver<SaveSceneTest> {
 protected:
  void SetUp() override {
    SaveSceneTest::SetUp();
    prepare_field();
    use_save({0});
    app().graphics = graphics_addr();
    widget_ = call(MALLOC_, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget_});
    call(MenuWidget_Initialize, {widget_});
    pad_.assign(sizeof(JobsMenuSlidePad), 0);
    buttons_.assign(2 * sizeof(JobsMenuButton), 0);
    field().widget = widget_;
    field().slide_pad = guest_addr(pad_.data());
    field().pad_buttons[0] = guest_addr(buttons_.data());
    field().pad_buttons[1] = guest_addr(buttons_.data() + sizeof(JobsMenuButton));
    for (FieldChara& c : field().charas) c.event_id = -1;
    field().charas[0].action_type = 1;
    field().mode = field().next_mode = 0x20000;
    game().menu.menu_change_flags = 1;
  }
  void TearDown() override {
    guest_write<uint8_t>(top_role(TopRole::kPresetStart), 0);
    field().widget = field().slide_pad = 0;
    field().pad_buttons[0] = field().pad_buttons[1] = 0;
    call(MenuWidget_dtor, {widget_});
    call(FREE_, {widget_});
    SaveSceneTest::TearDown();
  }
  void field_step() { call(FieldClass_MoveMainProcess, {field_addr()}); }
  MenuItem& menu_button() { return *guest_ptr<MenuItem>(field().pad_buttons[0]); }

  uint64_t widget_ = 0;
  std::vector<uint8_t> pad_, buttons_;
};

// Triggers queued before the step (by a chara, a message or the fade of the
// step before) are gone after it, and so is the step-ended byte of the
// player's last walk step.
TEST_F(FieldStepTest, TheStepPurgesTheQueue) {
  call(FieldClass_AddTrigger, {field_addr(), 19, 0});
  call(FieldClass_AddTrigger, {field_addr(), 25, 101});
  field().player_control[1] = 1;
  field_step();
  EXPECT_TRUE(triggers().empty());
  EXPECT_EQ(field().player_control[1], 0);
}

// The menu-lock counter set to n: the system menu's step counter restarts
// from 0 in each of the next n - 1 steps (ending each at 1), then counts on;
// both counters keep going below zero.
TEST_F(FieldStepTest, TheMenuLockRestartsTheSystemMenu) {
  field().control_steps = 40;
  field().run_counter[0] = 2;
  field().run_counter[1] = 3;
  const std::vector<int32_t> want_steps = {1, 1, 2, 3, 4};
  for (size_t n = 0; n < want_steps.size(); ++n) {
    field_step();
    EXPECT_EQ(field().control_steps, want_steps[n]) << "step " << n;
    EXPECT_EQ(field().run_counter[1], 2 - static_cast<int32_t>(n)) << "step " << n;
    EXPECT_EQ(field().run_counter[0], 1 - static_cast<int32_t>(n)) << "step " << n;
  }
}

// The first unblocked step in which the player may move and the menu may
// open writes the suspend record into save.bin, once per map; story 14
// makes none; the save-suppress flag makes none and marks the map saved all
// the same.
// The menu button shows seven steps after the controls unlock.
TEST_F(FieldStepTest, OneSuspendSavePerMap) {
  struct Case {
    const char* what;
    int32_t story;
    uint8_t suppress;
    bool saves, marked;
  };
  const Case cases[] = {
      {"a map", 3, 0, true, true},
      {"story 14", 14, 0, false, false},
      {"the save-suppress flag", 3, 1, false, true},
  };
  for (const Case& c : cases) {
    use_save({0});
    const std::string before = saved();
    game().story_no = c.story;
    guest_write<uint8_t>(top_role(TopRole::kPresetStart), c.suppress);
    field().suspend_saved = 0;
    field().control_steps = 16;
    field().button_delay = 5;
    menu_button().enabled = menu_button().visible = 0;
    field_step();
    EXPECT_EQ(field().suspend_saved, c.marked ? 1 : 0) << c.what;
    const std::string after = saved();
    EXPECT_EQ(after != before, c.saves) << c.what;
    for (int n = 0; n < 10; ++n) field_step();
    EXPECT_EQ(saved(), after) << c.what << ": no second save on the map";
    EXPECT_EQ(menu_button().enabled, 1) << c.what;
  }
  // The delay of 5 counts down through -1: shown at the seventh step.
  field().control_steps = 16;
  field().button_delay = 5;
  menu_button().enabled = menu_button().visible = 0;
  for (int n = 1; n <= 7; ++n) {
    field_step();
    EXPECT_EQ(menu_button().enabled, n == 7 ? 1 : 0) << "step " << n;
  }
}

}  // namespace
