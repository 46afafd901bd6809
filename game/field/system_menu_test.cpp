// The system menu's resets on the field's own controls: the menu and save
// buttons hidden with their delay, the pending tap used up or kept, and the
// controls released.
#include <gtest/gtest.h>

#include "game/core/top/app.h"
#include "game/field/field_step.h"
#include "game/field/message_window_fixture.h"
#include "game/field/system_menu.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/slide_pad.guest.h"
#include "game/ui/slide_pad_fixture.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace message_test {
namespace {

class SystemMenuTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    const uint64_t w = new_widget();
    const uint64_t pad = call(operator_new, {sizeof(JobsMenuSlidePad)});
    call(JobsMenuSlidePad_ctor, {pad, 0, 0, 640, 384});
    add(w, pad);
    for (int i = 0; i < 2; ++i) {
      const uint64_t b = new_button(1, 2 + i, 0, i == 0 ? "Menu" : "Save", 500, 10 + 40 * i, 100, 36);
      add(w, b);
      item(b)->enabled = item(b)->visible = 1;
      button(b)->window_alpha = 200;
      item(b)->text_color = -1;
      field().pad_buttons[i] = b;
    }
    field().widget = w;
    field().slide_pad = pad;
  }
  uint64_t menu_button() { return field().pad_buttons[0]; }
  uint64_t save_button() { return field().pad_buttons[1]; }
  JobsMenuSlidePad* pad() { return guest_ptr<JobsMenuSlidePad>(field().slide_pad); }
  // In the step's own frame: its walk strength is a local.
  void menu_step() {
    GuestFrame frame(ctx(), uint64_t{0}, 48, GuestSaves{}.x(19, 20));
    field_system_menu_step(frame, ctx(), field_addr());
  }
  App* app() { return app_object(); }
};

// Both buttons hidden (off, window and caption transparent) with the delay
// + 5; the selection reset only while the menu button holds the touch; the
// tap used up only when asked; nothing at all without the widget.
TEST_F(SystemMenuTest, ButtonsHideWithTheirDelay) {
  struct Case {
    int32_t delay;
    bool consume;
    int active;  // 0 none, 1 the menu button, 2 the save button
  };
  for (const Case& c : {Case{0, true, 1}, Case{7, false, 2}, Case{-3, true, 0}}) {
    SCOPED_TRACE(c.delay);
    for (uint64_t b : {menu_button(), save_button()}) {
      item(b)->enabled = item(b)->visible = 1;
      button(b)->window_alpha = 200;
    }
    const uint64_t active = c.active == 1 ? menu_button() : c.active == 2 ? save_button() : 0;
    widget(field().widget)->active_item = active;
    widget(field().widget)->result_kind = 1;
    panel_state().latched[0] = true;
    call(FieldClass_ResetSystemMenuButtonState, {field_addr(), word(c.delay), c.consume ? 1u : 0u});
    for (uint64_t b : {menu_button(), save_button()}) {
      EXPECT_EQ(item(b)->enabled, 0);
      EXPECT_EQ(item(b)->visible, 0);
      EXPECT_EQ(button(b)->window_alpha, 0);
      EXPECT_EQ(static_cast<uint32_t>(item(b)->text_color), 0xffffff00u);
    }
    EXPECT_EQ(field().button_delay, c.delay + 5);
    EXPECT_EQ(panel_state().latched[0], !c.consume);
    EXPECT_EQ(widget(field().widget)->active_item, c.active == 1 ? 0 : active);
    EXPECT_EQ(widget(field().widget)->result_kind, c.active == 1 ? 0 : 1);
  }
  field().widget = 0;
  field().button_delay = 40;
  button(menu_button())->window_alpha = 200;
  call(FieldClass_ResetSystemMenuButtonState, {field_addr(), 0, 1});
  EXPECT_EQ(field().button_delay, 40);
  EXPECT_EQ(button(menu_button())->window_alpha, 200);
}

// The controls released: no active item or selection, the pad hidden and
// not slid, the tap used up; nothing without the widget.
TEST_F(SystemMenuTest, ControlsRelease) {
  widget(field().widget)->active_item = field().slide_pad;
  pad()->shown = pad()->slid = 1;
  panel_state().latched[0] = true;
  call(FieldClass_ResetSystemMenuState, {field_addr()});
  EXPECT_EQ(widget(field().widget)->active_item, 0u);
  EXPECT_EQ(pad()->shown, 0);
  EXPECT_EQ(pad()->slid, 0);
  EXPECT_FALSE(panel_state().latched[0]);
  const uint64_t w = field().widget;
  field().widget = 0;
  pad()->shown = 1;
  panel_state().latched[0] = true;
  call(FieldClass_ResetSystemMenuState, {field_addr()});
  EXPECT_EQ(pad()->shown, 1);
  EXPECT_TRUE(panel_state().latched[0]);
  field().widget = w;
}

// A tapped item of the field widget becomes key bits for the next step
// once the controls are unlocked (16 steps): the save and menu buttons their
// keys, a script button confirm only while it may be pushed; while the
// menu-lock counter is positive nothing, and a tap released then confirms.
TEST_F(SystemMenuTest, TappedItemsInjectKeys) {
  struct Case {
    const char* what;
    int32_t steps, lock;
    uint32_t id;
    uint8_t push;
    bool released;
    uint32_t want;
  };
  const Case cases[] = {
      {"the save button", 16, 0, 3, 0, false, 0x200000},
      {"the menu button", 40, 0, 2, 0, false, 0x400000},
      {"locked steps", 15, 0, 2, 0, false, 0},
      {"a script button that may be pushed", 16, 0, 0x10004, 1, false, 0x100020},
      {"a script button that may not", 16, 0, 0x10004, 0, false, 0},
      {"another script id", 16, 0, 0x10005, 1, false, 0},
      {"the menu lock", 16, 2, 3, 0, false, 0},
      {"a tap released under the lock", 16, 1, 3, 0, true, 0x100020},
  };
  const uint64_t script = new_button(1, 0x10004, 0, "S", 10, 10, 40, 36);
  field().player_chara = guest_addr(&field().charas[0]);
  field().charas[0].state = 4;  // the player held by an event: the buttons hide
  for (const Case& c : cases) {
    field().script_buttons[0] = script;
    field().script_ids[0] = 4;
    field().script_push[0] = c.push;
    field().control_steps = c.steps;
    field().run_counter[1] = c.lock;
    field().mode = field().next_mode = 0x20000;
    widget(field().widget)->active_item = 0;
    widget(field().widget)->result_kind = 1;
    widget(field().widget)->result_id = static_cast<int32_t>(c.id);
    panel_state().release[0] = c.released;
    panel_state().latched[0] = c.released;
    app()->key_trigger_extra = app()->key_state_extra = 0;
    menu_step();
    EXPECT_EQ(app()->key_trigger_extra, c.want) << c.what;
    EXPECT_EQ(field().control_steps, c.steps + 1) << c.what;
    if (c.released) {
      EXPECT_FALSE(panel_state().latched[0]) << c.what << ": the tap used up";
    }
  }
  field().script_buttons[0] = 0;
  call(JobsMenuButton_delete, {script});
}

// The slide pad as walk bits: the pad's image set installed, a finger
// steering it at an offset from its centre (S 128, so a strength of the
// length / 128).
class SystemMenuPadTest : public SystemMenuTest {
 protected:
  void SetUp() override {
    SystemMenuTest::SetUp();
    images_.install(gc(), KelAnmData{});
    gc()->config[2] = 0;
    pad()->scale = 1.0f;
    field().player_chara = guest_addr(&field().charas[0]);
  }
  void steer(float dx, float dy) {
    item(field().slide_pad)->active = 1;
    pad()->tracking = 1;
    pad()->centre = {300.0f, 200.0f};
    item(field().slide_pad)->cur_point = {300.0f + dx, 200.0f + dy};
  }
  PadImageSet images_;
};

// A slide walks by its main direction's bit, a diagonal adds its other
// axis; the bits are held state, and a trigger too while the tap is armed
// and no key already holds them; a slide inside the pad's dead circle gives
// nothing.
TEST_F(SystemMenuPadTest, SlidesBecomeWalkBits) {
  struct Case {
    const char* what;
    float dx, dy;
    bool armed;
    uint32_t held;  // the game's key state before
    uint32_t want_state, want_trigger;
  };
  const Case cases[] = {
      {"down", 0.0f, 40.0f, true, 0, 0x80000, 0x80000},
      {"up", 0.0f, -40.0f, true, 0, 0x20000, 0x20000},
      {"left", -40.0f, 0.0f, true, 0, 0x10000, 0x10000},
      {"down and right", 28.0f, 28.0f, true, 0, 0xC0000, 0xC0000},
      {"up and left", -28.0f, -28.0f, true, 0, 0x30000, 0x30000},
      {"the tap not armed", 0.0f, 40.0f, false, 0, 0x80000, 0},
      {"the key already held", 0.0f, 40.0f, true, 0x80000, 0x80000, 0},
      {"inside the dead circle", 0.0f, 5.0f, true, 0, 0, 0},
  };
  field().mode = field().next_mode = 0x20000;
  for (const Case& c : cases) {
    field().control_steps = 16;
    field().run_counter[1] = 0;
    widget(field().widget)->result_kind = 0;
    steer(c.dx, c.dy);
    panel_state().latched[0] = c.armed;
    gc()->key_state = c.held;
    gc()->key_trigger = 0;
    app()->key_trigger_extra = app()->key_state_extra = 0;
    menu_step();
    EXPECT_EQ(app()->key_state_extra, c.want_state) << c.what;
    EXPECT_EQ(app()->key_trigger_extra, c.want_trigger) << c.what;
  }
  gc()->key_state = 0;
}

// A walk the pad UI answers for the pad (keys or a stick, through the
// direction functions' entry hook) at a chosen strength: below 0.05 it
// gives nothing, from 0.05 on its walk bit; with pad type 1 the threshold
// is 0.005.
TEST_F(SystemMenuPadTest, WeakWalksGiveNothing) {
  static float answer;
  const GuestHookFn saved = guest_hook_slots[static_cast<int>(GuestHook::kPadUiSlidePad)].load();
  const bool was_on = guest_hook_switch_on(kHookSwitchSlidePad);
  guest_hook_install(GuestHook::kPadUiSlidePad, [](GuestContext* c, uint64_t site) {
    constexpr uint64_t kCalcDir = 0x419010;
    if (site == kCalcDir && guest_pointer(c, 1) != 0) guest_write<float>(guest_pointer(c, 1), answer);
    c->x[0] = site == kCalcDir ? 8 : 0;  // right, no corner
    return 1;
  });
  guest_hook_switch_set(kHookSwitchSlidePad, true);
  struct Case {
    int32_t type;
    float strength;
    uint32_t want;
  };
  const Case cases[] = {
      {0, 0.049f, 0},  {0, 0.05f, 0x40000},  {0, 0.3f, 0x40000},
      {1, 0.0049f, 0}, {1, 0.005f, 0x40000}, {1, 0.049f, 0x40000},
  };
  field().mode = field().next_mode = 0x20000;
  for (const Case& c : cases) {
    gc()->config[2] = c.type;
    answer = c.strength;
    field().control_steps = 16;
    widget(field().widget)->result_kind = 0;
    app()->key_trigger_extra = app()->key_state_extra = 0;
    menu_step();
    EXPECT_EQ(app()->key_state_extra, c.want) << "type " << c.type << ", strength " << c.strength;
  }
  guest_hook_switch_set(kHookSwitchSlidePad, was_on);
  guest_hook_install(GuestHook::kPadUiSlidePad, saved);
}

}  // namespace
}  // namespace message_test
