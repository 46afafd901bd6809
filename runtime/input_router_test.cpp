/*
 * Feeds the input router hand-built SDL events and scripted names and compares exactly what comes
 * out. Output shows up in three places: host and engine callbacks append to one string, events the
 * router queues are drained from SDL into another, and touches and stick keys are read back from
 * the input state. Bindings, touch queue and input state are global, so the fixture's SetUp puts
 * them back, and the table tests call it again before each row and set the row's flag afterwards.
 * The tests at the end check the key and name lookups and the gamepad check without the fixture.
 */
#include "runtime/input_router.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/input_bindings.h"
#include "runtime/input_longpress.h"
#include "runtime/input_state.h"
#include "runtime/touch_queue.h"

namespace {

// A host table and an engine that write down what reaches them.
std::string g_calls;
// What the table's menu_open and text_open answer; a test sets them after SetUp, which clears
// both.
bool g_menu = false, g_text = false;
// The router's clock. It stands still within a case and moves only in SetUp, so the time between
// two events never depends on how fast the test runs.
uint64_t g_now = 100000;
// Drawable pixels per window unit: at 2, a mouse event at 300 means pixel 600, and a scripted
// click at pixel 3 means window position 1.5.
float g_density = 1.0f;
// Ends each entry with ";", so comparing the whole string checks order and number of calls as well
// as their content.
void call(const std::string& what) { g_calls += what + ";"; }

// The lambdas capture nothing because the table holds plain function pointers; that is why their
// state is global. The two capture hooks and fullscreen_key return false, meaning not taken, so
// keys and buttons go on to the uses under test.
const InputRouteUi kUi = {
    .menu_open = [] { return g_menu; },
    .text_open = [] { return g_text; },
    .menu_capture_key = [](int) { return false; },
    .menu_capture_pad_button = [](int) { return false; },
    .menu_pad_button = [](int action, bool pressed,
                          uint64_t) { call("menu " + std::to_string(action) + (pressed ? " down" : " up")); },
    .menu_mouse = [](float, float, bool) { call("menu mouse"); },
    .text_key = [](int kind) { call("text " + std::to_string(kind)); },
    .text_mouse = [](float, float) { call("text mouse"); },
    .text_type = [](const char*) {},
    .text_input_sync = [] {},
    .fullscreen_key = [](int, bool, bool) { return false; },
    .fullscreen_toggle = [] { call("fullscreen"); },
    .window_fit = [](const char*) { return true; },
    .move_running = [] { return 0; },
    .fast_forward_key = [](int down) { call(down != 0 ? "ff on" : "ff off"); },
    .run_hold_set = [](int mask, int on) { call("run " + std::to_string(mask) + (on != 0 ? " on" : " off")); },
};

class InputRouterTest : public ::testing::Test {
 public:
  // Only the event subsystem is started: no window is created, and window id 7 is just a number
  // shared by the state and the events.
  static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // Also called from inside test bodies, so it must reach the same start from whatever the
  // previous row left behind, not only from a fresh fixture.
  void SetUp() override {
    input_state_reset_for_tests();
    input_touch_queue_reset_for_tests();
    input_longpress_reset_for_tests();
    input_bindings_reset();
    g_calls.clear();
    g_menu = g_text = false;
    g_now += 10000;  // no second Shift+Esc
    g_density = 1.0f;
    state_ = InputRouteState{};
    state_.window_id = 7;
    state_.W = 640;
    state_.H = 384;
    // Rebuilding the whole route turns each difference flag off again, so a flag set for one row
    // cannot leak into the next. It points at the member state_, whose address stays the same when
    // the state is reassigned.
    route_ = InputRoute{
        .state = &state_,
        .ui = &kUi,
        .now_ms = [] { return g_now; },
        .pixel_density = [] { return g_density; },
        .log = [](const char* line) { call(std::string("log ") + line); },
        .menu_toggle = [] { call("menu toggle"); },
        .screenshot = [] { call("screenshot"); },
        .touch_press = [] {},
        .pad_used = nullptr,
        .size_changed = [](int, int) {},
        .focus_lost = nullptr,
        .pad_removed = [] {},
        .clamp_to_drawable = false,
        .shift_esc_as_esc = false,
        .repeats_go_on = false,
        .ijkl_first = false,
        .fast_forward_mask = false,
        .script_shift_keys = false,
        .script_pad_triggers = false,
        .script_pad_id = 77,
        .click_rounds = false,
        .click_release_moves = false,
    };
    // Empties SDL's queue so that queued() reports only what the router pushes after this point.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The bindings and input state outlive the fixture, and later tests in the process would
  // otherwise see them changed.
  void TearDown() override {
    input_bindings_reset();
    input_state_reset_for_tests();
    input_touch_queue_reset_for_tests();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Hands the event straight to the router without SDL's queue, so queued() never sees it.
  void key(int scancode, bool down, bool repeat = false, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    input_route_event(route_, e);
  }
  // The window id matches state_.window_id. Positions are in window units, as SDL delivers them,
  // not in pixels.
  void button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = 7;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    input_route_event(route_, e);
  }
  // The events the router queued, one word group each.
  static std::string queued() {
    std::string out;
    SDL_Event e;
    // SDL_GETEVENT removes what it returns and does not pump the system for new events. The loop
    // ends when the queue is empty, so a second call gives an empty string.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          out += std::string(e.type == SDL_KEYDOWN ? "key down " : "key up ") + std::to_string(e.key.keysym.scancode) +
                 ((e.key.keysym.mod & KMOD_SHIFT) != 0 ? " shift" : "") + " w" + std::to_string(e.key.windowID);
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
          out += std::string("button ") + std::to_string(e.cbutton.button) +
                 (e.type == SDL_CONTROLLERBUTTONDOWN ? " down" : " up") + " pad " + std::to_string(e.cbutton.which);
          break;
        case SDL_CONTROLLERAXISMOTION:
          out += "axis " + std::to_string(e.caxis.axis) + " " + std::to_string(e.caxis.value) + " pad " +
                 std::to_string(e.caxis.which);
          break;
        case SDL_MOUSEMOTION:
          out += "motion " + std::to_string(e.motion.x) + " " + std::to_string(e.motion.y);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          out += std::string(e.type == SDL_MOUSEBUTTONDOWN ? "press " : "release ") + std::to_string(e.button.x) + " " +
                 std::to_string(e.button.y);
          break;
        default:
          // An event type nobody expected still leaves a mark, so it fails the comparison instead
          // of vanishing.
          out += "other";
      }
      out += ";";
    }
    return out;
  }

  InputRouteState state_;
  InputRoute route_{};
};

// Each engine difference, off and on, where it changes what a key reaches.
TEST_F(InputRouterTest, KeyDifferencesFollowTheirParameter) {
  struct Case {
    const char* what;
    // A pointer to member lets one loop switch a different flag for each row through route_.*flag.
    bool InputRoute::*flag;
    void (*setup)();
    void (*keys)(InputRouterTest&);
    const char* off;
    const char* on;
  };
  const Case cases[] = {
      {"the first Shift+Esc in the text entry", &InputRoute::shift_esc_as_esc, [] { g_text = true; },
       [](InputRouterTest& t) { t.key(SDL_SCANCODE_ESCAPE, true, false, KMOD_LSHIFT); },
       "log Shift+Esc: press again within 2 s to quit\n;", "log Shift+Esc: press again within 2 s to quit\n;text 3;"},
      {"F12 bound to run and held", &InputRoute::repeats_go_on, [] { input_bind_key(13, 1, SDL_SCANCODE_F12); },
       [](InputRouterTest& t) {
         // The first press belongs to the screenshot alone in both modes. Only the repeat differs:
         // with the flag it reaches run (action 13), without it nothing more happens.
         t.key(SDL_SCANCODE_F12, true);
         t.key(SDL_SCANCODE_F12, true, true);
       },
       "screenshot;", "screenshot;run 1 on;"},
      {"Backspace bound to the menu and held in the text entry", &InputRoute::repeats_go_on,
       [] {
         g_text = true;
         input_bind_key(11, 1, SDL_SCANCODE_BACKSPACE);
       },
       [](InputRouterTest& t) {
         t.key(SDL_SCANCODE_BACKSPACE, true);
         t.key(SDL_SCANCODE_BACKSPACE, true, true);
       },
       "menu toggle;", "menu toggle;text 1;"},
      {"I bound to fast-forward", &InputRoute::ijkl_first, [] { input_bind_key(12, 1, SDL_SCANCODE_I); },
       [](InputRouterTest& t) { t.key(SDL_SCANCODE_I, true); }, "ff on;", ""},
      {"keyboard and gamepad fast-forward overlapping", &InputRoute::fast_forward_mask, [] {},
       [](InputRouterTest& t) {
         // Off, each press or release is passed on, so releasing Tab sends "ff off" while the
         // trigger is still held. On, the mask goes 1, 3, 2, 3, 1, 0 (keyboard 1, gamepad 2), and
         // the host hears only the change from zero and the change back to zero.
         t.key(SDL_SCANCODE_TAB, true);
         input_route_pad_button(t.route_, kInputButtonRightTrigger, true, false);
         t.key(SDL_SCANCODE_TAB, false);
         t.key(SDL_SCANCODE_TAB, true);
         input_route_pad_button(t.route_, kInputButtonRightTrigger, false, false);
         t.key(SDL_SCANCODE_TAB, false);
       },
       "ff on;ff on;ff off;ff on;ff off;ff off;", "ff on;ff off;"},
  };
  for (const Case& c : cases) {
    for (const bool on : {false, true}) {
      SetUp();
      c.setup();
      // Has to follow SetUp, which replaces route_ and would clear the flag.
      route_.*c.flag = on;
      c.keys(*this);
      EXPECT_EQ(g_calls, on ? c.on : c.off) << c.what << (on ? " (on)" : " (off)");
    }
  }
  // The table's empty record shows only that fast-forward was not called; this part shows that the
  // key went to the stick instead.
  SetUp();
  input_bind_key(12, 1, SDL_SCANCODE_I);
  route_.ijkl_first = true;
  key(SDL_SCANCODE_I, true);
  EXPECT_EQ(input_pad_state().right_stick_keys[0], 1u) << "I holds the right stick up";
}

TEST_F(InputRouterTest, MousePositionsAreClampedOnlyWhenAsked) {
  for (const bool clamp : {false, true}) {
    SetUp();
    route_.clamp_to_drawable = clamp;
    // With this density the press at (-5, 300) becomes (-10, 600) in pixels. Clamping gives (0,
    // 384): the upper limit is H itself, not H - 1.
    g_density = 2.0f;
    button(SDL_MOUSEBUTTONDOWN, -5, 300);  // 600 beyond the 384 rows
    const TouchQueueState& q = input_touch_queue_state();
    // An assertion that stops the test, because the lines below read the first entry.
    ASSERT_EQ(q.count, 1) << clamp;
    EXPECT_EQ(q.events[0].action, kTouchPress);
    EXPECT_EQ(q.events[0].x, clamp ? 0.0f : -10.0f);
    EXPECT_EQ(q.events[0].y, clamp ? 384.0f : 600.0f);
    // Even unclamped, a press outside the drawable starts a touch.
    EXPECT_TRUE(state_.pressed);
  }
}

TEST_F(InputRouterTest, ScriptedHostNamesFollowTheEnginesForms) {
  struct Case {
    const char* name;
    // As the router takes it: 1 press, 0 release, -1 only a question, which must queue nothing.
    int down;
    bool InputRoute::*flag;  // null: none
    bool on;
    bool taken;
    const char* events;
  };
  // Numbers must be complete and in range: 511 is the last scancode taken, and a missing number,
  // trailing letters or an overflowing value refuse the name. With the trigger flag, pad-100 and
  // pad-101 become axes 4 and 5, at 32767 when pressed and 0 when released; without it they are
  // plain buttons up to 255. A release of "f12" is taken but queues nothing, and "a" is refused
  // because the menu is closed.
  const Case cases[] = {
      {"sc-4", 1, nullptr, false, true, "key down 4 w7;"},
      {"sc-511", 0, nullptr, false, true, "key up 511 w7;"},
      {"sc-512", 1, nullptr, false, false, ""},
      {"sc-", 1, nullptr, false, false, ""},
      {"sc-4x", 1, nullptr, false, false, ""},
      {"sc-99999999999999999999", 1, nullptr, false, false, ""},
      {"scs-4", 1, &InputRoute::script_shift_keys, false, false, ""},
      {"scs-4", 1, &InputRoute::script_shift_keys, true, true, "key down 4 shift w7;"},
      {"pad-3", 1, nullptr, false, true, "button 3 down pad 77;"},
      {"pad-101", 1, &InputRoute::script_pad_triggers, false, true, "button 101 down pad 77;"},
      {"pad-101", 1, &InputRoute::script_pad_triggers, true, true, "axis 5 32767 pad 77;"},
      {"pad-100", 0, &InputRoute::script_pad_triggers, true, true, "axis 4 0 pad 77;"},
      {"pad-256", 1, &InputRoute::script_pad_triggers, false, false, ""},
      {"pad--1", 1, &InputRoute::script_pad_triggers, true, false, ""},
      {"click-3-5", 1, &InputRoute::click_rounds, false, true, "motion 1 2;press 1 2;"},
      {"click-3-5", 1, &InputRoute::click_rounds, true, true, "motion 2 3;press 2 3;"},
      {"click-3-5", 0, &InputRoute::click_release_moves, false, true, "release 1 2;"},
      {"click-3-5", 0, &InputRoute::click_release_moves, true, true, "motion 1 2;release 1 2;"},
      {"click-3-5", -1, nullptr, false, true, ""},
      {"size-0x5", 1, nullptr, false, false, ""},
      {"f12", 1, nullptr, false, true, "key down 69 w7;"},
      {"f12", 0, nullptr, false, true, ""},
      {"a", 1, nullptr, false, false, ""},
      {"bogus", 1, nullptr, false, false, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    // Makes click-3-5 land on halves, 1.5 and 2.5, where the two modes part: truncating gives 1 2
    // and rounding gives 2 3. At density 1 both would agree.
    g_density = 2.0f;
    if (c.flag != nullptr) route_.*c.flag = c.on;
    EXPECT_EQ(input_route_script_key(route_, c.name, c.down), c.taken) << c.name << " " << c.on;
    EXPECT_EQ(queued(), c.events) << c.name << " " << c.on;
  }
}

TEST_F(InputRouterTest, ScriptedNamesThatActAtOnce) {
  EXPECT_TRUE(input_route_script_key(route_, "f1", 1));
  // The release is taken as well but must not toggle again; the record below holds a single "menu
  // toggle".
  EXPECT_TRUE(input_route_script_key(route_, "f1", 0));
  EXPECT_TRUE(input_route_script_key(route_, "f11", 1));
  EXPECT_EQ(g_calls, "menu toggle;fullscreen;");
  g_calls.clear();
  g_menu = true;  // the pad actions' names go to the open menu
  EXPECT_TRUE(input_route_script_key(route_, "confirm", 1));
  EXPECT_TRUE(input_route_script_key(route_, "y", 0));
  EXPECT_FALSE(input_route_script_key(route_, "y", -1)) << "asking is not acting";
  EXPECT_EQ(g_calls, "menu 4 down;menu 10 up;");
  // Names given to the menu act through the host table directly and leave no SDL event behind.
  EXPECT_EQ(queued(), "");
}

TEST(InputGamepad, VirtualPadsAreToldApartThroughSdl) {
  input_state_reset_for_tests();
  // This test is outside the fixture, so it starts the joystick subsystem itself and ends it again
  // below.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  // Attaches a software pad with 6 axes, 15 buttons and no hats, so no hardware is needed. The
  // result is a device index, which is what input_gamepad_allowed takes, or negative on failure.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  input_set_virtual_pads_only(true);
  // Captured because an index SDL does not know must give 0 quietly, with nothing written to
  // stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(input_gamepad_allowed(index), 1);
  EXPECT_EQ(input_gamepad_allowed(SDL_NumJoysticks() + 5), 0);  // no such device
  EXPECT_EQ(input_gamepad_allowed(-1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  input_state_reset_for_tests();
}

// Runs on the default bindings. Several keys may give one action, while actions from 11 up (menu,
// fast-forward, run) come back as -1, just like unbound, zero and negative scancodes.
TEST(InputRouterKeys, KeyActionKeepsTheMenusPadActionsOnly) {
  input_bindings_reset();
  struct Case {
    int scancode;
    int action;
  };
  const Case cases[] = {
      {82, 0},    // Up
      {26, 0},    // W: up's second key
      {22, 1},    // S: down's second key
      {40, 4},    // Enter: a
      {88, 4},    // keypad Enter: a as well
      {41, 5},    // Esc: b
      {25, 10},   // V: y
      {58, -1},   // F1: the menu action (11) is no pad action
      {43, -1},   // Tab: fast-forward (12)
      {225, -1},  // left Shift: run (13)
      {12, -1},   // I: nothing bound
      {0, -1},   {-3, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(input_key_action(c.scancode), c.action) << c.scancode;
  // A rebound key follows its binding.
  input_bind_key(6, 0, 82);
  // Scancode 82 gave up (0) by default; once bound to action 6 it must no longer answer as up.
  EXPECT_EQ(input_key_action(82), 6);
  input_bindings_reset();
}

TEST(InputRouterKeys, ActionNamesAndIndicesAgree) {
  // A round trip through both lookups: a name added to one and not the other, or two actions
  // sharing a name, would fail here.
  for (int action = 0; action < kPadActionCount; ++action)
    EXPECT_EQ(input_script_action(input_script_action_name(action)), action) << action;
  EXPECT_EQ(input_script_action("confirm"), 4);
  // The first values outside the range on either side give an empty string, not null, so callers
  // can compare the result directly.
  for (int action : {-1, kPadActionCount}) EXPECT_STREQ(input_script_action_name(action), "") << action;
  EXPECT_EQ(input_script_action(""), -1);
  EXPECT_EQ(input_script_action(nullptr), -1);
}

TEST(InputRouterKeys, IjklAreTheRightSticksSlots) {
  // Scancodes 12 to 15 run I, J, K, L, but the slots run up, down, left, right, so J (13) gives 2
  // and K (14) gives 1.
  const int expected[] = {0, 2, 1, 3};  // I up, J left, K down, L right
  for (int sc = 12; sc <= 15; ++sc) EXPECT_EQ(input_ijkl_slot(sc), expected[sc - 12]) << sc;
  // 11 and 16 are the direct neighbours of the range and catch a bound that is off by one.
  for (int sc : {11, 16, 0, -1, 82}) EXPECT_EQ(input_ijkl_slot(sc), -1) << sc;
}

}  // namespace
