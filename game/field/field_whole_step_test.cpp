// Whole field steps (MoveMainProcess, then MovePlayer) on builder maps with
// real events, the field's own widget as the scene start builds it and the
// touch panel fed as the platform feeds it: the step's order as the hook
// sites see it, triggers living from one step's charas to the next step's
// events, and the system menu under real touches with the save check's
// common event.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/core/top/app.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/text/font.h"
#include "game/field/event_runtime_fixture.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/field_step.guest.h"
#include "game/field/script_buttons.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/slide_pad_fixture.h"
#include "runtime/hook_switches.h"

namespace {

using events::EventBuilder;
using field_test::RanCommand;
namespace L = events::lines;

constexpr uint8_t kComment = 86;
// Common events: base id 0x100 | system byte 29 (the save check), 28 (the
// player's directions).
constexpr int16_t kSaveEvent = 0x110, kDirectionEvent = 0x130;
// Event indexes: the chara event, the range event, an event that holds the
// player while it waits, then the two common events.
constexpr int32_t kCharaEvent = 0, kRangeEvent = 1, kHolder = 2, kSaveCheck = 3, kDirections = 4;
constexpr int16_t kCharaEventId = 101, kRangeEventId = 201, kHolderId = 301;
constexpr uint8_t kRangeX = 5, kRangeY = 3;
constexpr uint32_t kLeft = 0x10000;
constexpr uint32_t kConfirm = 0x100020, kSaveKey = 0x200000, kMenuKey = 0x400000;
// The field widget's buttons as the scene start places them for short
// captions: the save button at x 436, the menu button at x 540, both 40
// high at y 6.
constexpr float kSaveX = 480, kMenuX = 580, kButtonY = 26;

class FieldWholeStepTest : public field_test::EventRuntimeTest {
 protected:
  void SetUp() override {
    EventRuntimeTest::SetUp();
    system()[12] = 0x01;
    system()[13] = 0x00;
    system()[28] = kDirectionEvent & 0xff;
    system()[29] = kSaveEvent & 0xff;
    build_map({{"........", "........", "........", "........"}});
    field().scroll_infos = guest_addr(scroll_.data());  // the map's one layer
    events({EventBuilder::chara(kCharaEventId).boot(1).line(L::comment()),
            EventBuilder::area(kRangeEventId, kRangeX, kRangeY).boot(6).line(L::comment()),
            EventBuilder::area(kHolderId, 0, 0, 0, 0).line(L::wait(1000))},
           {EventBuilder::area(kSaveEvent, 0, 0).line(L::comment()),
            EventBuilder::area(kDirectionEvent, 0, 0).line(L::comment())});
    before = [this](const RanCommand& c) {
      if (c.opcode == kComment && c.script == kSaveCheck) field().vars_v2[0] = save_answer;
      if (c.opcode == kComment && c.script == kDirections) field().vars_v2[0] = 15;
    };
    // The drawing object over the engine's view (its touch panel), with a
    // font that measures the captions.
    use_fonts();
    font_ = call(operator_new, {sizeof(KelFont)});
    call(KelFont_ctor, {font_});
    guest_ptr<KelFont>(font_)->language_type = 1;
    guest_ptr<KelFont>(font_)->display_scale = 1.0f;
    call(KelFont_Create, {font_, 20});
    make_view_graphics(640, 384);
    graphics().font = font_;
    game().graphics = graphics_addr();
    app().graphics = graphics_addr();
    app().screen_scale = 1.0f;
    call(KelTouchPanel_Initialize, {panel_addr()});
    // The controls as the field scene's start builds them.
    messages_.assign(444, text("-"));
    messages_[32] = text("Save");
    messages_[443] = text("Menu");
    game().system_messages.entries = guest_addr(messages_.data());
    game().system_messages.count = 444;
    pad_images_.install(&game(), KelAnmData{});
    game().config[2] = 0;
    call(FieldClass_InitScriptButton, {field_addr()});
    call(FieldClass_FieldSceneInit, {field_addr()});
    // The player standing in the field's main mode; the menu may open, the
    // map's suspend save is made.
    field().player_chara = chara_addr(0);
    stand_player(2, 2, 1);
    field().mode = field().next_mode = 0x20000;
    game().menu.menu_change_flags = 1;
    field().suspend_saved = 1;
  }
  void TearDown() override {
    if (recording_ == this) {
      for (size_t k = 0; k < kMarkHooks.size(); ++k) guest_hook_install(kMarkHooks[k], saved_hooks_[k]);
      guest_hook_switch_set(kHookSwitchScript | kHookSwitchInterp | kHookSwitchEnhance, false);
      recording_ = nullptr;
    }
    call(FieldClass_FieldSceneEnd, {field_addr()});
    graphics().font = 0;
    call(KelFont_dtor, {font_});
    call(operator_delete, {font_});
    graphics_state().view = 0;
    field().scroll_infos = 0;
    EventRuntimeTest::TearDown();
  }

  KelGraphics3D& graphics() { return *guest_ptr<KelGraphics3D>(graphics_addr()); }
  uint64_t panel_addr() { return guest_addr(&guest_ptr<KelView>(graphics_state().view)->touch_panel); }
  KelTouchPanel& panel() { return *guest_ptr<KelTouchPanel>(panel_addr()); }
  JobsMenuSlidePad& pad() { return *guest_ptr<JobsMenuSlidePad>(field().slide_pad); }
  MenuItem& save_button() { return *guest_ptr<MenuItem>(field().pad_buttons[1]); }
  MenuItem& menu_button() { return *guest_ptr<MenuItem>(field().pad_buttons[0]); }

  void stand_player(int32_t x, int32_t y, int32_t dir) {
    place(0, x, y, field_test::kSolidShownActive, 0, dir);
    chara(0).state = 3;
    command(0, 144);
    on_chara(FieldClass_MoveCharaAction, 0);
  }

  // ---- Touches: the platform's events, taken by the next step's panel update ----
  void down(float x, float y) { call(KelTouchPanel_SetData, {panel_addr(), kTouchDown, 0}, {x, y}); }
  void move(float x, float y) { call(KelTouchPanel_SetData, {panel_addr(), kTouchMove, 0}, {x, y}); }
  void up() { call(KelTouchPanel_SetData, {panel_addr(), kTouchUp, 0}, {0.0f, 0.0f}); }

  // One game step of the field in its main mode: the touch panel's update,
  // the step's key words (the App's, with what the last step injected),
  // then the frame update and the player's keys.
  void field_step() {
    call(KelTouchPanel_Update, {panel_addr()});
    game().key_state = app().key_state | app().key_state_extra;
    game().key_trigger = app().key_trigger | app().key_trigger_extra;
    app().key_trigger = app().key_state_extra = app().key_trigger_extra = 0;
    call(FieldClass_MoveMainProcess, {field_addr()});
    call(FieldClass_MovePlayer, {field_addr()});
  }
  void steps(int n) {
    for (int k = 0; k < n; ++k) field_step();
  }
  // An event holding the player: started, it waits.
  void hold_player() { push(kHolder, 1, 0, kHolder, 0); }
  void release_player() { on_field(FieldClass_InitEventInfo); }
  std::vector<int32_t> ran_scripts() {
    std::vector<int32_t> out;
    for (const RanCommand& c : take_ran())
      if (c.script == kCharaEvent || c.script == kRangeEvent) out.push_back(c.script);
    return out;
  }

  // ---- The step's order as the hook sites of its sub-steps see it ----
  struct Mark {
    std::string site;
    // The state the earlier sub-steps leave: the queue's count, the
    // step-ended byte, the wait and menu-lock counters, the system menu's
    // step counter, the map-name flag, the timer's count, the fade's
    // counter, the palette event's delay.
    int32_t triggers, step_ended, wait, lock, menu_steps, map_name, timer, fade, palette_delay;
    bool operator==(const Mark&) const = default;
  };
  friend std::ostream& operator<<(std::ostream& o, const Mark& m) {
    return o << m.site << " {" << m.triggers << ", " << m.step_ended << ", " << m.wait << ", " << m.lock << ", "
             << m.menu_steps << ", " << m.map_name << ", " << m.timer << ", " << m.fade << ", " << m.palette_delay
             << "}";
  }
  void record_marks() {
    recording_ = this;
    for (size_t k = 0; k < kMarkHooks.size(); ++k) {
      saved_hooks_[k] = guest_hook_slots[static_cast<int>(kMarkHooks[k])].load();
      guest_hook_install(kMarkHooks[k], &mark);
    }
    guest_hook_switch_set(kHookSwitchScript | kHookSwitchInterp | kHookSwitchEnhance, true);
  }
  static int mark(GuestContext* ctx, uint64_t site) {
    FieldWholeStepTest* t = recording_;
    if (t == nullptr) return 0;
    constexpr uint64_t kMoveEventScript = 0x3d2608, kMoveCharaControl = 0x3b780c, kCalcDir = 0x419010;
    constexpr uint64_t kScrollPosX = 0x3c8af0, kScrollPosY = 0x3c8c6c, kWidgetUpdate = 0x4134a4;
    constexpr uint64_t kMainProcess = 0x3b43c4, kMainProcessEnd = 0x3b4eb8;
    std::string name;
    if (site == kMoveEventScript) name = "event script";
    if (site == kMoveCharaControl && t->last_site_ != "MoveChara") name = "MoveChara";
    if (site == kCalcDir) name = "CalcDir";
    for (uint64_t entry : {kScrollPosX, kScrollPosY})
      if (site == entry + 0x94 || site == entry + 0xb8) name = "MoveScroll";
    if (site == kWidgetUpdate) {
      // Called from inside the frame update: the pad UI knows the field's
      // widget by that return address.
      const uint64_t back = ctx->x[30];
      const bool inside = back >= guest_image_addr(kMainProcess) && back < guest_image_addr(kMainProcessEnd);
      name = inside ? "MenuWidget::Update" : "MenuWidget::Update from elsewhere";
    }
    if (name.empty() || name == t->last_site_) return 0;
    t->last_site_ = name;
    const FieldClass& f = t->field();
    t->marks_.push_back(Mark{name, f.trigger_count, f.player_control[1], f.run_counter[0], f.run_counter[1],
                             f.control_steps, f.map_name_flag, f.timer_count, f.fade.counter,
                             t->game().palette_ctrl.slot[0].delay});
    return 0;
  }

  static constexpr std::array<GuestHook, 4> kMarkHooks = {GuestHook::kScriptTrace, GuestHook::kInterp,
                                                          GuestHook::kPadUiMenuWidgetUpdate, GuestHook::kEnhText};
  int32_t save_answer = 1;
  std::array<GuestHookFn, 4> saved_hooks_{};
  std::vector<Mark> marks_;
  std::string last_site_;
  static inline FieldWholeStepTest* recording_ = nullptr;

 private:
  uint64_t font_ = 0;
  std::vector<uint64_t> messages_;
  std::array<FieldScrollInfo, 1> scroll_{};
  PadImageSet pad_images_;
};

// One step in its order, as the hook sites of its sub-steps see it: the
// range event queued just before the events, which start its script; the
// queue purged and the step-ended byte cleared before the charas (the
// player's control, held by the wait counter); the two counters, the
// map-name flag and the timer stepped after them and before the scroll;
// the fade and the palette after the scroll; then the widget's update
// (called from the frame update), the system menu reading the pad and
// asking the save check's common event; the menu's step counter counted
// last.
TEST_F(FieldWholeStepTest, TheStepRunsInItsOrder) {
  stand_player(kRangeX, kRangeY, 1);
  field().control_steps = 40;
  field().player_control[1] = 1;
  field().run_counter[0] = 3;
  field().run_counter[1] = -2;
  field().map_name_flag = 1;
  field().scroll_clamp = 1;
  app().key_trigger = 0x10;  // a key of the map-name banner's mask
  field().state_byte = 7;    // the timer shown, counting up to 100
  system()[98] = 100;
  field().timer_count = 10;
  field().fade.state = field().fade.requested_state = 2;  // fading to its colour over 50 steps
  field().fade.steps = 50;
  field().fade.counter = 3;
  game().palette_ctrl.slot[0].event_kind = 1;
  game().palette_ctrl.slot[0].delay = 2;
  record_marks();
  field_step();
  const std::vector<Mark> want = {
      {"event script", 1, 1, 3, -2, 40, 1, 10, 3, 2}, {"MoveChara", 0, 0, 3, -2, 40, 1, 10, 3, 2},
      {"MoveScroll", 0, 0, 2, -3, 40, 0, 11, 3, 2},   {"MenuWidget::Update", 0, 0, 2, -3, 40, 0, 11, 4, 1},
      {"CalcDir", 0, 0, 2, -3, 40, 0, 11, 4, 1},      {"event script", 0, 0, 2, -3, 40, 0, 11, 4, 1},
  };
  EXPECT_EQ(marks_, want);
  std::vector<int32_t> scripts;
  for (const RanCommand& c : take_ran()) scripts.push_back(c.script);
  EXPECT_EQ(scripts, (std::vector<int32_t>{kRangeEvent, kSaveCheck}))
      << "the range event in its own step, the save check in the system menu";
  EXPECT_EQ(field().control_steps, 41);
}

// A trigger a chara queues during a step (the player bumping into a chara
// in a timed wait) is seen by the next step's events and purged right
// after them; the range event's triggers start its event within their own
// step. Either way nothing is left queued after the step that saw them.
TEST_F(FieldWholeStepTest, TriggersLiveUntilTheNextEvents) {
  field().control_steps = 16;
  stand_player(2, 2, 2);
  place(1, 1, 2);
  chara(1).action_type = 0;
  chara(1).action_frame = 0;
  chara(1).action_length = 100;
  app().key_state = kLeft;
  field_step();
  EXPECT_TRUE(ran_scripts().empty()) << "queued after this step's events";
  EXPECT_EQ(triggers(), (std::vector<std::pair<int32_t, int32_t>>{{25, kCharaEventId}}));
  app().key_state = 0;
  field_step();
  EXPECT_EQ(ran_scripts(), (std::vector<int32_t>{kCharaEvent})) << "the next step's events";
  EXPECT_TRUE(triggers().empty()) << "purged after them, none queued again";
  field_step();
  EXPECT_TRUE(ran_scripts().empty()) << "seen once";

  stand_player(kRangeX, kRangeY, 1);
  field_step();
  EXPECT_EQ(ran_scripts(), (std::vector<int32_t>{kRangeEvent}));
  EXPECT_TRUE(triggers().empty());
}

// ---- The system menu under real touches ----

// Taps through the field's widget become key bits for the next step, which
// acts on them: the pad tapped without sliding confirms (state and trigger)
// and selects the chara in front, unless a script button may be pushed; the
// save and menu buttons request their pauses; a tap released during an
// event confirms only, whatever it was tapped on (the event's to take).
TEST_F(FieldWholeStepTest, TapsBecomeTheNextStepsKeys) {
  struct Case {
    const char* what;
    float x, y;
    bool script_button, event;
    uint32_t want_trigger, want_state, want_mode;
    std::vector<std::pair<int32_t, int32_t>> want_queue;
  };
  const Case cases[] = {
      {"a pad tap", 300, 200, false, false, kConfirm, kConfirm, 0x20000, {{30, kCharaEventId}}},
      {"a pad tap with a script button to push", 300, 200, true, false, 0, 0, 0x20000, {}},
      {"the save button", kSaveX, kButtonY, false, false, kSaveKey, 0, 0x30005, {}},
      {"the menu button", kMenuX, kButtonY, false, false, kMenuKey, 0, 0x30000, {}},
      {"the save button, released during an event", kSaveX, kButtonY, false, true, kConfirm, 0, 0x20000, {}},
      {"the pad, released during an event", 300, 200, false, true, kConfirm, 0, 0x20000, {}},
  };
  stand_player(2, 2, 3);
  place(1, 3, 2);  // in front of the player
  for (const Case& c : cases) {
    field().mode = field().next_mode = 0x20000;
    if (c.script_button) call_stack(FieldClass_AddScriptButton, {field_addr(), 7, text("Go"), 10, 300, 60, 40, 1}, {0});
    steps(24);
    ASSERT_EQ(menu_button().enabled, 1) << c.what;
    ASSERT_EQ(save_button().enabled, 1) << c.what;
    down(c.x, c.y);
    field_step();
    if (c.event) hold_player();
    up();
    field_step();
    EXPECT_EQ(app().key_trigger_extra, c.want_trigger) << c.what;
    EXPECT_EQ(app().key_state_extra, c.want_state) << c.what;
    field_step();
    EXPECT_EQ(field().next_mode, c.want_mode) << c.what;
    EXPECT_EQ(triggers(), c.want_queue) << c.what;
    release_player();
    if (c.script_button) call(FieldClass_RemoveScriptButton, {field_addr(), 7});
  }
}

// After an event hid both buttons, the save button shows in the first free
// step when the save check's common event answers yes, the menu button
// seven steps later by its delay; each fades in by 32 up to 200. A save
// check that answers no keeps the save button hidden.
TEST_F(FieldWholeStepTest, TheSaveButtonShowsAtOnce) {
  struct Case {
    int32_t answer;
    std::vector<int32_t> save_alpha;
  };
  const Case cases[] = {
      {1, {32, 64, 96, 128, 160, 192, 200, 200}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    save_answer = c.answer;
    steps(24);
    hold_player();
    field_step();
    EXPECT_EQ(guest_ptr<JobsMenuButton>(field().pad_buttons[0])->window_alpha, 0);
    EXPECT_EQ(guest_ptr<JobsMenuButton>(field().pad_buttons[1])->window_alpha, 0);
    EXPECT_EQ(field().button_delay, 5);
    release_player();
    take_ran();
    std::vector<int32_t> save_alpha, menu_alpha;
    for (int n = 1; n <= 8; ++n) {
      field_step();
      EXPECT_EQ(save_button().enabled, c.answer) << "step " << n;
      EXPECT_EQ(menu_button().enabled, n >= 7 ? 1 : 0) << "step " << n;
      save_alpha.push_back(guest_ptr<JobsMenuButton>(field().pad_buttons[1])->window_alpha);
      menu_alpha.push_back(guest_ptr<JobsMenuButton>(field().pad_buttons[0])->window_alpha);
    }
    EXPECT_EQ(save_alpha, c.save_alpha);
    EXPECT_EQ(menu_alpha, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 32, 64}));
    bool asked = false;
    for (const RanCommand& r : take_ran()) asked = asked || r.script == kSaveCheck;
    EXPECT_TRUE(asked) << "the save check's common event decides";
  }
}

// A finger kept down on the menu button while an event takes over loses
// the button; once the field is free again, that touch, held away from
// the pad, releases the controls (the pad hidden); held within the pad's
// size of its centre, it takes the pad. A slide let go farther than the
// pad's size from its centre during an event releases the controls too.
TEST_F(FieldWholeStepTest, TouchesAwayFromThePadReleaseTheControls) {
  struct Case {
    const char* what;
    float pad_x, pad_y;  // where the pad was last tapped (its centre)
    bool takes_pad;
  };
  const Case cases[] = {
      {"away from the pad", 300, 200, false},
      {"near the pad's centre", 560, 80, true},
  };
  for (const Case& c : cases) {
    steps(24);
    down(c.pad_x, c.pad_y);
    field_step();
    up();
    field_step();
    ASSERT_EQ(pad().shown, 1) << c.what;
    down(kMenuX, kButtonY);
    field_step();
    ASSERT_EQ(guest_ptr<MenuWidget>(field().widget)->active_item, field().pad_buttons[0]) << c.what;
    hold_player();
    field_step();
    EXPECT_EQ(guest_ptr<MenuWidget>(field().widget)->active_item, 0u) << c.what;
    release_player();
    field_step();
    EXPECT_EQ(guest_ptr<MenuWidget>(field().widget)->active_item, c.takes_pad ? field().slide_pad : 0) << c.what;
    EXPECT_EQ(pad().shown, c.takes_pad ? 1 : 0) << c.what;
    up();
    field_step();
  }

  steps(4);
  hold_player();
  down(100, 300);
  field_step();
  move(400, 300);
  field_step();
  ASSERT_EQ(pad().shown, 1);
  up();
  field_step();
  EXPECT_EQ(pad().shown, 0);
  EXPECT_EQ(app().key_trigger_extra, 0u) << "the press's tap was used up by the event";
  release_player();
}

}  // namespace
