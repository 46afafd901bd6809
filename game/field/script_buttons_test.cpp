// The script buttons in the field's control widget as the scene start
// builds it: adding and updating, the slot limit, the caption's size, the
// per-step sync with the system-menu button, removal, the select-push
// query, pushes read by the event references, the layout hook, and the
// release at the scene's end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/field/event_references.guest.h"
#include "game/field/field_controls_fixture.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/script_buttons.guest.h"
#include "game/field/script_interpreter.guest.h"

namespace {

class ScriptButtonTest : public field_test::FieldControlsTest {
 protected:
  void SetUp() override {
    FieldControlsTest::SetUp();
    messages_[32] = text("Save");
    messages_[443] = text("Menu");
    call(FieldClass_InitScriptButton, {field_addr()});
    call(FieldClass_FieldSceneInit, {field_addr()});
    field().player_chara = guest_addr(&field().charas[0]);
    gc()->menu.menu_change_flags = 1;
    // One map event whose stack the tests fill.
    records_.assign(10, FieldEventInfo{});
    for (int k = 0; k < 10; ++k) stack_[k] = guest_addr(&records_[k]);
    stacks_[0] = guest_addr(stack_);
    field().event_count = 1;
    field().event_stacks = guest_addr(stacks_);
    field().stack_depths = guest_addr(&depth_);
  }
  void TearDown() override {
    end_scene();
    FieldControlsTest::TearDown();
  }
  void end_scene() {
    field().event_count = 0;
    field().event_stacks = field().stack_depths = 0;
    if (field().widget != 0) call(FieldClass_FieldSceneEnd, {field_addr()});
  }

  void add_button(int32_t id, const char* caption, int32_t x, int32_t y, int32_t w, int32_t h, bool push = false,
                  bool follow = false) {
    call_stack(FieldClass_AddScriptButton,
               {field_addr(), word(id), text(caption), word(x), word(y), word(w), word(h), push ? 1u : 0u},
               {follow ? 1u : 0u});
  }
  void remove_button(int32_t id) { call(FieldClass_RemoveScriptButton, {field_addr(), word(id)}); }
  void sync() { call(FieldClass_SyncScriptButton, {field_addr()}); }
  bool select_push() { return (call(FieldClass_IsScriptButtonSelectPushEnable, {field_addr()}) & 0xff) != 0; }
  int32_t pushed() { return static_cast<int32_t>(call(FieldClass_GetReferenceScriptButton, {field_addr()})); }
  void hold_player(bool parallel) {
    records_[0] = FieldEventInfo{1, 0, 0, 3, parallel ? 1 : 0, 0, 0};
    depth_ = 1;
  }
  int slot_of(int32_t id) {
    for (int k = 0; k < 8; ++k)
      if (field().script_ids[k] == id) return k;
    return -1;
  }
  MenuItem* button(int32_t id) { return guest_ptr<MenuItem>(field().script_buttons[slot_of(id)]); }
  JobsMenuButton* jobs_button(int32_t id) { return guest_ptr<JobsMenuButton>(field().script_buttons[slot_of(id)]); }
  size_t widget_items() { return items(field().widget).size(); }
  MenuItem* system_button() { return guest_ptr<MenuItem>(field().pad_buttons[0]); }

  std::vector<FieldEventInfo> records_;
  uint64_t stack_[10] = {};
  uint64_t stacks_[1] = {};
  int32_t depth_ = 0;
};

// The same id twice: one button whose caption, rectangle and flags change;
// it keeps its own copy of the caption, hidden and disabled until a sync.
TEST_F(ScriptButtonTest, AddingAnIdAgainUpdatesItsButton) {
  const size_t before = widget_items();
  char look[16] = "Look";
  add_button(5, look, 10, 60, 100, 40);
  ASSERT_EQ(widget_items(), before + 1);
  const int k = slot_of(5);
  ASSERT_EQ(k, 0);
  const uint64_t b = field().script_buttons[0];
  EXPECT_EQ(items(field().widget).back(), b);
  EXPECT_EQ(button(5)->id, 0x10005);
  EXPECT_EQ(button(5)->owner, field().widget);
  EXPECT_EQ(button(5)->enabled | button(5)->visible, 0);
  EXPECT_EQ(jobs_button(5)->window_alpha, 200);
  EXPECT_EQ(jobs_button(5)->kind, 3);
  EXPECT_EQ(jobs_button(5)->value, -1);
  EXPECT_EQ(rect(b), (std::vector<float>{10, 60, 100, 40}));
  std::strcpy(look, "Gone");
  EXPECT_EQ(caption(b), "Look") << "its own copy";
  EXPECT_EQ(field().script_push[0] | field().script_follow[0], 0);

  add_button(5, "Far", 20, 70, 120, 44, true, true);
  EXPECT_EQ(widget_items(), before + 1) << "nothing created";
  EXPECT_EQ(field().script_buttons[0], b);
  EXPECT_EQ(caption(b), "Far");
  EXPECT_EQ(rect(b), (std::vector<float>{20, 70, 120, 44}));
  EXPECT_EQ(field().script_push[0], 1);
  EXPECT_EQ(field().script_follow[0], 1);
  for (int s = 1; s < 8; ++s) EXPECT_EQ(field().script_buttons[s], 0u) << s;
}

// Eight buttons fill the slots; a ninth id is dropped. A slot with an id
// but no button counts as taken.
TEST_F(ScriptButtonTest, EightSlots) {
  field().script_ids[0] = 42;
  for (int32_t id = 1; id <= 7; ++id) add_button(id, "B", 10 * id, 10, 40, 40);
  const size_t full = widget_items();
  EXPECT_EQ(slot_of(1), 1) << "slot 0 is taken by its id";
  EXPECT_EQ(field().script_buttons[0], 0u);
  add_button(8, "B", 0, 0, 40, 40);
  EXPECT_EQ(widget_items(), full) << "no free slot";
  EXPECT_EQ(slot_of(8), -1);
  field().script_ids[0] = -1;
  add_button(8, "B", 0, 0, 40, 40);
  EXPECT_EQ(slot_of(8), 0);
  EXPECT_EQ(widget_items(), full + 1);
  add_button(9, "B", 0, 0, 40, 40);
  EXPECT_EQ(slot_of(9), -1) << "all eight present";
}

// A caption wider than w - 16 takes text size 14; one exactly w - 16 wide
// keeps its size.
TEST_F(ScriptButtonTest, AWideCaptionIsSmaller) {
  const std::string exact = caption_of_width(84), wider = caption_of_width(85);
  ASSERT_FALSE(exact.empty());
  ASSERT_FALSE(wider.empty());
  add_button(1, exact.c_str(), 0, 0, 100, 40);
  add_button(2, wider.c_str(), 0, 50, 100, 40);
  EXPECT_EQ(button(1)->font_size, -1);
  EXPECT_EQ(button(2)->font_size, 14);
  add_button(1, wider.c_str(), 0, 0, 100, 40);
  EXPECT_EQ(button(1)->font_size, -1) << "an update keeps the size";
}

// Shown when the player may move and the menu switch is allowed; hidden
// while an event holds the player (not a parallel one), a main mode change
// is pending or the switch is off. A follower then copies the system-menu
// button's word, state and colour.
TEST_F(ScriptButtonTest, TheSyncShowsAndHides) {
  add_button(1, "A", 0, 0, 60, 40);
  add_button(2, "B", 0, 50, 60, 40, false, true);
  system_button()->enabled = 1;
  system_button()->visible = 0;
  guest_ptr<JobsMenuButton>(field().pad_buttons[0])->window_alpha = 77;
  system_button()->text_color = 0x11223344;
  struct Case {
    const char* what;
    std::function<void()> set;
    bool show;
  };
  const Case cases[] = {
      {"free to move", [] {}, true},
      {"an event holds the player", [&] { hold_player(false); }, false},
      {"a parallel event", [&] { hold_player(true); }, true},
      {"a main mode change", [&] { field().next_mode = 0x30000; }, false},
      {"a change within the mode", [&] { field().next_mode = 0x1; }, false},
      {"the chara in the event state", [&] { field().charas[0].state = 4; }, false},
      {"the menu switch off", [&] { gc()->menu.menu_change_flags = 0; }, false},
  };
  for (const Case& c : cases) {
    depth_ = 0;
    field().mode = field().next_mode = 0;
    field().charas[0].state = 0;
    gc()->menu.menu_change_flags = 1;
    c.set();
    jobs_button(1)->window_alpha = 5;
    sync();
    EXPECT_EQ(button(1)->enabled, c.show ? 1 : 0) << c.what;
    EXPECT_EQ(button(1)->visible, c.show ? 1 : 0) << c.what;
    EXPECT_EQ(jobs_button(1)->window_alpha, 5) << c.what;
    EXPECT_EQ(button(2)->enabled, 1) << c.what << ": the follower";
    EXPECT_EQ(button(2)->visible, 0) << c.what;
    EXPECT_EQ(jobs_button(2)->window_alpha, 77) << c.what;
    EXPECT_EQ(button(2)->text_color, 0x11223344) << c.what;
  }
}

// Pushes at the widget: a script button reports 0x10000 | id, which the
// reference reads as the id; another item's id without the bit reads -1.
// Removing the button the widget is pressing resets the selection first.
TEST_F(ScriptButtonTest, PushesAndRemoval) {
  add_button(7, "Seven", 100, 100, 80, 40);
  const uint64_t other = new_button(3, 7, -1, "Plain", 300, 100, 80, 40);
  add(field().widget, other);
  guest_ptr<MenuItem>(other)->enabled = guest_ptr<MenuItem>(other)->visible = 1;
  EXPECT_EQ(pushed(), -1) << "nothing pushed yet";
  tap(field().widget, 120, 120);
  EXPECT_EQ(pushed(), -1) << "hidden before the sync";
  sync();
  tap(field().widget, 120, 120);
  const MenuWidget* w = guest_ptr<MenuWidget>(field().widget);
  EXPECT_EQ(w->result_kind, 1);
  EXPECT_EQ(w->result_id, 0x10007);
  EXPECT_EQ(pushed(), 7);
  tap(field().widget, 320, 120);
  EXPECT_EQ(w->result_id, 7);
  EXPECT_EQ(pushed(), -1);

  // Pressed and not let go: the widget's active item.
  down(120, 120);
  step(field().widget);
  ASSERT_EQ(w->active_item, field().script_buttons[0]);
  const size_t before = widget_items();
  remove_button(7);
  EXPECT_EQ(w->active_item, 0u) << "the selection reset";
  EXPECT_EQ(widget_items(), before - 1);
  EXPECT_EQ(field().script_buttons[0], 0u);
  EXPECT_EQ(field().script_ids[0], -1);
  up();
  step(field().widget);
  remove_button(7);
  remove_button(3);
  EXPECT_EQ(widget_items(), before - 1) << "no button with the id";
}

// Removing a button that is not active leaves the widget's selection.
TEST_F(ScriptButtonTest, RemovingAnotherButtonKeepsTheSelection) {
  add_button(1, "A", 100, 100, 80, 40);
  add_button(2, "B", 300, 100, 80, 40);
  sync();
  down(120, 120);
  step(field().widget);
  const MenuWidget* w = guest_ptr<MenuWidget>(field().widget);
  ASSERT_EQ(w->active_item, field().script_buttons[0]);
  remove_button(2);
  EXPECT_EQ(w->active_item, field().script_buttons[0]);
  EXPECT_EQ(slot_of(2), -1);
  up();
  step(field().widget);
}

// The select key goes to the buttons while any present one has the flag.
TEST_F(ScriptButtonTest, SelectPushWhileAButtonHasTheFlag) {
  EXPECT_FALSE(select_push());
  add_button(1, "A", 0, 0, 40, 40);
  add_button(2, "B", 0, 50, 40, 40);
  add_button(3, "C", 0, 100, 40, 40, true);
  EXPECT_TRUE(select_push());
  remove_button(1);
  EXPECT_TRUE(select_push()) << "slot 2 still has it";
  remove_button(3);
  EXPECT_FALSE(select_push());
  add_button(2, "B", 0, 50, 40, 40, true);
  EXPECT_TRUE(select_push()) << "set by an update";
  field().script_ids[1] = -1;
  EXPECT_FALSE(select_push()) << "a button without an id";
  field().script_ids[1] = 2;
}

// With the enhancements on, the layout hook at the entry: a nonzero answer
// creates nothing; otherwise the arguments are read as it leaves them.
TEST_F(ScriptButtonTest, TheLayoutHook) {
  static int answer;
  static uint64_t site;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* ctx, uint64_t s) {
    site = s;
    ctx->x[4] = 200;  // y
    ctx->x[6] = 30;   // h
    return answer;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const size_t before = widget_items();
  answer = 1;
  add_button(1, "A", 10, 20, 60, 40);
  EXPECT_EQ(site, 0x3d5c54u);
  EXPECT_EQ(widget_items(), before);
  EXPECT_EQ(slot_of(1), -1);
  answer = 0;
  add_button(1, "A", 10, 20, 60, 40);
  ASSERT_EQ(slot_of(1), 0);
  EXPECT_EQ(rect(field().script_buttons[0]), (std::vector<float>{10, 200, 60, 30}));
  guest_hook_switch_set(kHookSwitchEnhance, false);
}

// The scene's end takes every script button out of the widget and frees it.
TEST_F(ScriptButtonTest, TheSceneEndReleasesThem) {
  for (int32_t id : {4, 9, 2}) add_button(id, "X", 0, 0, 40, 40, true, true);
  remove_button(9);
  end_scene();
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(field().script_buttons[k], 0u) << k;
    EXPECT_EQ(field().script_ids[k], -1) << k;
    EXPECT_EQ(field().script_push[k] | field().script_follow[k], 0) << k;
  }
  EXPECT_EQ(field().widget, 0u);
}

// The command lines: SYSTEM_BUTTON_SET with a system message as its caption
// and its rectangle and two flags, again with other operands, then
// SYSTEM_BUTTON_ERASE.
TEST_F(ScriptButtonTest, SetAndEraseCommandLines) {
  auto run = [&](std::vector<uint8_t> line) {
    line.push_back(0);
    FieldEventRegistry& r = field().registry;
    r = FieldEventRegistry{};
    r.action = 3;
    call(FieldClass_MoveScript, {field_addr(), guest_addr(line.data()), guest_addr(&r)});
  };
  auto set = [](uint8_t id, int16_t message, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t push, uint8_t follow) {
    std::vector<uint8_t> l{160, id, 1};
    for (int16_t v : {message, x, y, w, h}) {
      l.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
      l.push_back(static_cast<uint8_t>(v));
    }
    l.push_back(push);
    l.push_back(follow);
    return l;
  };
  const size_t before = widget_items();
  run(set(7, 32, 10, 60, 100, 40, 0, 3));
  ASSERT_EQ(slot_of(7), 0);
  EXPECT_EQ(widget_items(), before + 1);
  const uint64_t b = field().script_buttons[0];
  EXPECT_EQ(caption(b), "Save");
  EXPECT_EQ(rect(b), (std::vector<float>{10, 60, 100, 40}));
  EXPECT_EQ(field().script_push[0], 0);
  EXPECT_EQ(field().script_follow[0], 1);
  run(set(7, 443, -20, 300, 120, 44, 9, 0));
  EXPECT_EQ(field().script_buttons[0], b);
  EXPECT_EQ(caption(b), "Menu");
  EXPECT_EQ(rect(b), (std::vector<float>{-20, 300, 120, 44}));
  EXPECT_EQ(field().script_push[0], 1);
  EXPECT_EQ(field().script_follow[0], 0);
  run({161, 8});
  EXPECT_EQ(slot_of(7), 0) << "another id: kept";
  run({161, 7});
  EXPECT_EQ(slot_of(7), -1);
  EXPECT_EQ(widget_items(), before);
}

}  // namespace
