// The system menu's resets on the field's own controls: the menu and save
// buttons hidden with their delay, the pending tap used up or kept, and the
// controls released.
#include <gtest/gtest.h>

#include "game/field/message_window_fixture.h"
#include "game/field/system_menu.guest.h"
#include "game/ui/slide_pad.guest.h"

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

}  // namespace
}  // namespace message_test
