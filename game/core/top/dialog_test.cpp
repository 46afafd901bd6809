// The modal dialog and the number input on the drawing kit's game object:
// the dialog's steps as scripts of keys and touches on the real touch panel,
// read back through the game's queries, the game object's sound control and
// the widget; its texts on the memory lists; its drawing and the number
// input's at the frame lists against the calls they stand for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/hook_switches.h"
#include "support/menu_fixture.h"

namespace {

// Key bit with two uses here: it answers a yes/no dialog with 101 and no sound, and in the number
// input it restores the start value and closes undecided. A plain message ignores it.
constexpr uint32_t kBack = 0x400000;
// This cell is set up 12 by 10 in SetUp, the size the drawing test expects of the mark's bounds.
constexpr int kTapMarkCell = 149;
// Offsets from the image base. Together they give the half-open range 0x3d9ba8 to 0x3d9d0c, in
// which the widget update's return address has to lie.
constexpr uint64_t kDialogExecEntry = 0x3d9ba8, kDialogExecLength = 0x164;

// Scripts go through exec(), which runs one logic step and folds what the step left behind into a
// single string, so a case is a list of inputs and expected strings. start() puts the dialog in
// state 0, the first step takes it to 1, a decision to 2, and the step after that closes it. The
// hooks record into a static store, because they are plain functions without access to the
// fixture.
class DialogTest : public MenuTest {
 protected:
  // The base fixture comes first, as the rest works on its game object. Messages 1 and 2 become
  // the captions of the yes and no buttons, and the prepared characters cover the texts that the
  // tests draw.
  void SetUp() override {
    MenuTest::SetUp();
    use_messages({"", "Yes", "No"});
    prepare("YesNoAskTitleSavedthegame?0123456789-. abcdefghijklmnopqrstuvwxyz");
    cell(kTapMarkCell, 1, 4, 8, 12, 10);
    gc()->line_width_limit = 640;
    // The store is static and outlives a test, so what an earlier test recorded has to be dropped
    // before the hooks run again.
    seen() = {};
    guest_hook_install(GuestHook::kEnhLayout, layout_hook);
    guest_hook_install(GuestHook::kPadUiMenuWidgetUpdate, widget_update_hook);
    call(setMemoryListType, {0});  // as in a frame of the game
    // The drawing object's blending state as after a first frame.
    call(GameClass_DrawWindow, {game(), self(), 0, 0, 8, 8, 255});
  }
  // Closing releases the widget but leaves the title and message allocated, so both are freed here
  // by hand and zeroed to leave no dangling pointers in the game object. The memory-list type that
  // SetUp chose is undone before the base fixture goes away.
  void TearDown() override {
    call(GameClass_CloseDialog, {game()});
    for (uint64_t* s : {&gc()->dialog_title, &gc()->dialog_message}) {
      call(FREE_, {*s});
      *s = 0;
    }
    call(resetMemoryListType);
    MenuTest::TearDown();
  }

  // What the hooks saw: the line width at the window's entry, the return
  // address at the widget's update.
  struct Seen {
    std::vector<int32_t> width_at_window;
    std::vector<uint64_t> widget_caller;
  };
  // A function-local static gives the captureless hooks and the tests one shared record.
  static Seen& seen() {
    static Seen s;
    return s;
  }
  static int layout_hook(GuestContext*, uint64_t site) {
    // The hook point serves several sites, so the address picks out the window's entry. The game
    // object is looked up by address because a static function has no fixture to ask.
    if (site == 0x3e1998) seen().width_at_window.push_back(guest_ptr<GameClass>(game_address())->line_width_limit);
    return 0;
  }
  static int widget_update_hook(GuestContext* c, uint64_t) {
    // Register x30 is the AArch64 link register. At a function's entry it still holds the address
    // to return to, which tells who made the call.
    seen().widget_caller.push_back(c->x[30]);
    return 0;
  }

  // A null title or message is passed on as address 0, which the dialog stores as no text. After
  // this call result() reads 100 until an answer changes it.
  void start(int32_t type, const char* title, const char* message, bool dim = false) {
    call(GameClass_StartDialog, {game(), w(type), title != nullptr ? text(title) : 0,
                                 message != nullptr ? text(message) : 0, 100, 2, dim ? 1u : 0u});
  }
  // The bool comes back in the low byte of the register, so the upper bits are masked off before
  // the test.
  bool is_open() { return (call(GameClass_IsDialogExec, {game()}) & 0xff) != 0; }
  int32_t result() { return static_cast<int32_t>(call(GameClass_GetDialogResult, {game()})); }
  uint64_t widget_addr() { return gc()->dialog_widget; }
  MenuWidget& dialog_widget() { return *guest_ptr<MenuWidget>(widget_addr()); }

  // One logic step: the keys of the step, the touch event (if any) and the
  // panel's update, then the dialog's step. What it left: open, state,
  // result, the effect requested, whether the buttons exist.
  std::string exec(uint32_t trigger, int touch = -1, float x = 0, float y = 0) {
    // Keys and touch have to be in place before the dialog's step, and the panel update must come
    // between the touch event and that step, since it turns the event into what the dialog reads.
    gc()->key_trigger = trigger;
    if (touch >= 0) touch_event(touch, x, y);
    call(KelTouchPanel_Update, {panel_addr()});
    SoundCtrlClass& sound = gc()->sound_ctrl;
    // The effect request is cleared before the step, so the reported sound belongs to this step
    // and not to an earlier one. Without a new request the string shows "-".
    sound.request[1] = 0;
    sound.id[1] = -1;
    call(GameClass_DialogExec, {game()});
    // The trigger lasts for one step; clearing it keeps the key from reaching whatever is called
    // next.
    gc()->key_trigger = 0;
    const std::string se = sound.request[1] != 0 ? std::to_string(sound.id[1]) : "-";
    // The step that decides still reads "open 1 state 2". The following step reads "open 0", and
    // the buttons are gone by then.
    return "open " + std::to_string(is_open()) + " state " + std::to_string(gc()->dialog_state) + " result " +
           std::to_string(result()) + " se " + se + " buttons " + std::to_string(widget_addr() != 0);
  }

  // A text button of kind 3 added to the dialog's widget.
  uint64_t add_button(int32_t id, int32_t x, int32_t y) {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
    // The first eight arguments fill registers x0 to x7, so the ninth, 40, has to go on the stack.
    call_stack(JobsMenuButton_ctor, {b, 3, w(id), w(-1), text("Go"), w(x), w(y), 60}, {40});
    call(MenuWidget_AddItem, {widget_addr(), b});
    return b;
  }
  JobsMenuButton& button(int32_t id) {
    return *guest_ptr<JobsMenuButton>(call(MenuWidget_GetItem, {widget_addr(), w(id)}));
  }
  // The text pointer is read through the item's MenuItem view of the same address.
  std::string caption(int32_t id) { return guest_ptr<const char>(guest_ptr<MenuItem>(guest_addr(&button(id)))->text); }
};

// ---- Steps -----------------------------------------------------------------------------

TEST_F(DialogTest, StepsByTypeKeysAndTouches) {
  struct Step {
    uint32_t trigger;
    int touch;  // -1 none
    float x, y;
    const char* want;
  };
  struct Case {
    const char* name;
    int32_t type;
    std::vector<Step> steps;
  };
  const char* kOpen1 = "open 1 state 1 result 100 se - buttons 1";
  const char* kOpen0 = "open 1 state 1 result 100 se - buttons 0";
  // With the yes button over x 136 to 288 and the no button over 352 to 504, both at y 204 to 244,
  // the touch at (212, 224) is the middle of yes, (140, 206) lies just inside its corner, (428,
  // 240) is near the lower edge of no, and (320, 100) hits neither. The opening step takes no
  // answer, so each script spends its first entry on it.
  const Case cases[] = {
      {"the key that opened a message does not close it",
       0,
       {{0x20, -1, 0, 0, kOpen0},
        {0x20, -1, 0, 0, "open 1 state 2 result 100 se 1 buttons 0"},
        {0, -1, 0, 0, "open 0 state 2 result 100 se - buttons 0"},
        {0x20, -1, 0, 0, "open 0 state 2 result 100 se - buttons 0"}}},
      {"a message closes on 0x100000",
       0,
       {{0, -1, 0, 0, kOpen0},
        {0x100000, -1, 0, 0, "open 1 state 2 result 100 se 1 buttons 0"},
        {0, -1, 0, 0, "open 0 state 2 result 100 se - buttons 0"}}},
      {"a message ignores the back key and other keys",
       0,
       {{0, -1, 0, 0, kOpen0}, {kBack, -1, 0, 0, kOpen0}, {0x200000 | 0x10 | 0x800, -1, 0, 0, kOpen0}}},
      {"a message closes when a touch is let go",
       0,
       {{0, kTouchDown, 30, 30, kOpen0},
        {0, kTouchMove, 40, 30, kOpen0},
        {0, kTouchUp, 0, 0, "open 1 state 2 result 100 se 1 buttons 0"},
        {0, -1, 0, 0, "open 0 state 2 result 100 se - buttons 0"}}},
      {"a release in the opening step does not close a message",
       0,
       {{0, kTouchDown, 30, 30, kOpen0}, {0, -1, 0, 0, kOpen0}}},
      {"the back key answers no without a sound",
       1,
       {{kBack, -1, 0, 0, kOpen1},
        {kBack, -1, 0, 0, "open 1 state 2 result 101 se - buttons 1"},
        {0, -1, 0, 0, "open 0 state 2 result 101 se - buttons 0"}}},
      {"decide keys and a tap beside the buttons leave yes/no open",
       1,
       {{0, -1, 0, 0, kOpen1},
        {0x100020, -1, 0, 0, kOpen1},
        {0, kTouchDown, 320, 100, kOpen1},
        {0, kTouchUp, 0, 0, kOpen1}}},
      {"the yes button",
       1,
       {{0, -1, 0, 0, kOpen1},
        {0, kTouchDown, 212, 224, kOpen1},
        {0, kTouchUp, 0, 0, "open 1 state 2 result 100 se 1 buttons 1"},
        {0, -1, 0, 0, "open 0 state 2 result 100 se - buttons 0"}}},
      {"the no button",
       1,
       {{0, -1, 0, 0, kOpen1},
        {0, kTouchDown, 428, 240, kOpen1},
        {0, kTouchUp, 0, 0, "open 1 state 2 result 101 se 1 buttons 1"},
        {0, -1, 0, 0, "open 0 state 2 result 101 se - buttons 0"}}},
      {"a button decided with the back key in the same step wins",
       1,
       {{0, -1, 0, 0, kOpen1},
        {0, kTouchDown, 140, 206, kOpen1},
        {kBack, kTouchUp, 0, 0, "open 1 state 2 result 100 se 1 buttons 1"}}},
      {"a type without buttons that no key or tap closes",
       2,
       {{0, -1, 0, 0, kOpen0},
        {0x100020, -1, 0, 0, kOpen0},
        {kBack, kTouchDown, 30, 30, kOpen0},
        {0, kTouchUp, 0, 0, kOpen0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.type, nullptr, "Ask");
    EXPECT_EQ(result(), 100);
    EXPECT_EQ(gc()->dialog_state, 0);
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const Step& s = c.steps[k];
      // The whole outcome is compared as one string, so an unexpected sound or a widget released
      // too early fails the step as much as a wrong result does.
      EXPECT_EQ(exec(s.trigger, s.touch, s.x, s.y), s.want) << "step " << k;
    }
    // A script may end with the finger still down or the dialog still open. Lifting the touch,
    // letting the panel take it in and closing keeps the next case from starting with leftovers.
    touch_event(kTouchUp);
    call(KelTouchPanel_Update, {panel_addr()});
    call(GameClass_CloseDialog, {game()});
  }
}

// Ids 1 and 2 are the answers. The added button has id 3, so its decision makes the press sound
// but must leave state 1 and result 100, and the widget has to be ready for another selection.
TEST_F(DialogTest, ADecisionOnAnotherIdResetsTheSelectionAndKeepsTheDialogOpen) {
  start(1, "Title", "Ask");
  add_button(3, 20, 300);
  exec(0);
  exec(0, kTouchDown, 40, 310);
  // The press must have taken hold of the button first, or the zero checked after the release
  // would prove nothing.
  EXPECT_NE(dialog_widget().active_item, 0u);
  EXPECT_EQ(exec(0, kTouchUp), "open 1 state 1 result 100 se 1 buttons 1");
  EXPECT_EQ(dialog_widget().result_kind, 0);
  EXPECT_EQ(dialog_widget().result_id, 0);
  EXPECT_EQ(dialog_widget().active_item, 0u);
  EXPECT_EQ(dialog_widget().touched, 0);
  // Still answering: the back key closes it.
  EXPECT_EQ(exec(kBack), "open 1 state 2 result 101 se - buttons 1");
}

// The button list is walked by hand to check order and count as well as contents. The layout is
// symmetric in the window, which spans x 96 to 544: yes starts at 136, 40 in from the left, and no
// ends at 352 + 152 = 504, 40 in from the right.
TEST_F(DialogTest, TheButtonsAsTheDialogMakesThem) {
  start(1, nullptr, "Ask");
  const MenuItemCollection& items = dialog_widget().items;
  ASSERT_NE(items.head, 0u);
  struct Want {
    int32_t id;
    const char* caption;
    float x;
  };
  uint64_t n = items.head;
  for (const Want& want : {Want{1, "Yes", 136}, Want{2, "No", 352}}) {
    SCOPED_TRACE(want.caption);
    ASSERT_NE(n, 0u);
    // A list node holds the next node's address at offset 0 and the item's address at offset 16.
    const uint64_t it = guest_read<uint64_t>(n + 16);
    const MenuItem* m = guest_ptr<MenuItem>(it);
    // Two views of one object: the MenuItem part has id, place and owner, the button part has
    // kind, value, sound and window alpha.
    const JobsMenuButton* b = guest_ptr<JobsMenuButton>(it);
    EXPECT_EQ(m->id, want.id);
    EXPECT_EQ(caption(want.id), want.caption);
    EXPECT_EQ(b->kind, 3);
    EXPECT_EQ(b->value, -1);
    EXPECT_EQ(b->click_sound, 1);
    EXPECT_EQ(b->window_alpha, 160);
    EXPECT_EQ(m->x, want.x);
    EXPECT_EQ(m->y, 204.0f);
    EXPECT_EQ(m->w, 152.0f);
    EXPECT_EQ(m->h, 40.0f);
    EXPECT_EQ(m->owner, widget_addr());
    n = guest_read<uint64_t>(n);
  }
  EXPECT_EQ(n, 0u) << "more than two buttons";
  // The yes button's press sound can be changed; the no button keeps its own.
  call(GameClass_SetDialogSelectSE, {game(), 9});
  EXPECT_EQ(button(1).click_sound, 9);
  EXPECT_EQ(button(2).click_sound, 1);
  // Without a yes button, or without a widget, nothing changes.
  call(MenuWidget_RemoveItem, {widget_addr(), guest_addr(&button(1))});
  call(GameClass_SetDialogSelectSE, {game(), 4});
  EXPECT_EQ(button(2).click_sound, 1);
  // With the widget released, the next call has no button to look up; it must return without
  // making a widget.
  call(GameClass_CloseDialog, {game()});
  call(GameClass_SetDialogSelectSE, {game(), 4});
  EXPECT_EQ(widget_addr(), 0u);
}

TEST_F(DialogTest, TheWidgetIsUpdatedFromWithinTheStep) {
  start(1, nullptr, "Ask");
  exec(0);
  EXPECT_TRUE(seen().widget_caller.empty()) << "the opening step runs no widget";
  exec(0);
  ASSERT_EQ(seen().widget_caller.size(), 1u);
  // Subtracting the load base makes the return address comparable with the fixed offsets. A value
  // inside the range shows that the update was called directly from the dialog's step.
  const uint64_t offset = seen().widget_caller[0] - image().base();
  EXPECT_GE(offset, kDialogExecEntry);
  EXPECT_LT(offset, kDialogExecEntry + kDialogExecLength);
}

// ---- Opening and closing ---------------------------------------------------------------

TEST_F(DialogTest, OpeningCopiesTheTextsOnListOneAndFreesTheOldOnes) {
  // A block of memory list 1 that is alive, by its serial number (a freed
  // block's place may be taken again).
  auto header = [](uint64_t p) { return guest_ptr<MemoryBlockHeader>(p - kMemoryBlockHeaderSize); };
  // The tracking test stands first so that the header of a freed block is not read. A block reused
  // at the same address has another serial number and so does not count as alive.
  auto alive = [&](uint64_t p, int32_t serial) {
    return memory_block_tracked(p) && header(p)->type == 1 && header(p)->serial == serial;
  };
  // Follows the next pointers from the list head; a widget that kept the replaced dialog's buttons
  // would count four instead of two.
  auto item_count = [&] {
    int n = 0;
    for (uint64_t it = dialog_widget().items.head; it != 0; it = guest_read<uint64_t>(it)) ++n;
    return n;
  };
  // Set beforehand so that the zero expected below shows the opening clearing it.
  gc()->dialog_remain = 1;
  start(1, "Title", "Ask", true);
  EXPECT_EQ(gc()->dialog_remain, 0);
  EXPECT_EQ(gc()->dialog_dim, 1);
  EXPECT_EQ(gc()->dialog_type, 1);
  const uint64_t title = gc()->dialog_title, message = gc()->dialog_message;
  ASSERT_TRUE(memory_block_tracked(title));
  ASSERT_TRUE(memory_block_tracked(message));
  // The serials are taken while the blocks live, as the headers can't be relied on once the next
  // opening has freed them.
  const int32_t title_serial = header(title)->serial, message_serial = header(message)->serial;
  EXPECT_STREQ(guest_ptr<const char>(title), "Title");
  EXPECT_STREQ(guest_ptr<const char>(message), "Ask");
  EXPECT_TRUE(alive(title, title_serial));
  EXPECT_TRUE(alive(message, message_serial));
  EXPECT_EQ(memory_lists().current, 0) << "the memory-list type is restored";
  // Answered no, then opened again.
  exec(0);
  exec(kBack);
  EXPECT_EQ(result(), 101);
  start(0, nullptr, "Saved the game.");
  EXPECT_EQ(result(), 100);
  EXPECT_EQ(gc()->dialog_state, 0);
  EXPECT_EQ(gc()->dialog_type, 0);
  EXPECT_EQ(gc()->dialog_dim, 0);
  EXPECT_FALSE(alive(title, title_serial));
  EXPECT_FALSE(alive(message, message_serial));
  // A null title frees the old block and leaves the pointer at 0, so TearDown and the drawing
  // don't meet a stale address.
  EXPECT_EQ(gc()->dialog_title, 0u);
  EXPECT_STREQ(guest_ptr<const char>(gc()->dialog_message), "Saved the game.");
  EXPECT_EQ(header(gc()->dialog_message)->type, 1);
  EXPECT_EQ(widget_addr(), 0u) << "the yes/no buttons of the dialog it replaced are released";
  // A yes/no dialog over an open one: the old buttons are released, the
  // new widget has two of its own.
  start(1, nullptr, nullptr);
  EXPECT_EQ(gc()->dialog_message, 0u);
  EXPECT_EQ(item_count(), 2);
  start(1, "Title", nullptr);
  EXPECT_EQ(item_count(), 2);
  EXPECT_EQ(caption(1), "Yes");
  EXPECT_EQ(caption(2), "No");
}

TEST_F(DialogTest, OpenCloseAndTheKeepDrawingFlag) {
  // OpenDialog takes no dim argument, unlike StartDialog, and the dim flag is expected to be 0
  // after it.
  EXPECT_EQ(call(GameClass_OpenDialog, {game(), 1, 0, text("Ask"), 101, 0}) & 0xff, 1u);
  EXPECT_TRUE(is_open());
  EXPECT_EQ(gc()->dialog_dim, 0);
  EXPECT_NE(widget_addr(), 0u);
  // A value that the dialog does not give in these tests, so finding it after the close shows that
  // closing did not write the result.
  gc()->dialog_result = 103;
  call(GameClass_CloseDialog, {game()});
  EXPECT_FALSE(is_open());
  EXPECT_EQ(widget_addr(), 0u);
  EXPECT_EQ(result(), 103) << "closing leaves the result";
  EXPECT_STREQ(guest_ptr<const char>(gc()->dialog_message), "Ask") << "the texts stay until the next opening";
  // Bits above the low byte must be dropped: 0x100 stores 0 and 0x101 stores 1.
  for (uint32_t flag : {1u, 0u, 0x100u, 0x101u}) {
    call(GameClass_SetRemainDialog, {game(), flag});
    EXPECT_EQ(gc()->dialog_remain, flag & 1) << flag;
  }
}

// ---- Drawing -----------------------------------------------------------------------------

// The calls the dialog's drawing stands for.
class DialogDrawTest : public DialogTest {
 protected:
  // Makes the frame that DialogDraw is held against, from separate drawing calls. Their order
  // matters because the frames are compared draw by draw: dimming, window, title, message,
  // buttons, mark. The buttons come from the dialog's own widget, so it must still exist when they
  // are asked for.
  void reference(bool dim, const char* title, const char* message, int32_t y, bool buttons, int32_t mark_y) {
    if (dim) {
      // Colours are written red, green, blue, alpha, so 128 is black at about half alpha. The
      // rectangle runs from -1 to 641 across and from -1 to 385 down.
      call(GameClass_setColor, {game(), 128});
      call(GameClass_fillRect, {game(), w(-1), w(-1), 642, 386});
    }
    call(GameClass_DrawWindow, {game(), self(), 96, 96, 448, 160, 255});
    call(GameClass_setColor, {game(), 0xFFFFFFFFu});
    if (title != nullptr) {
      const int32_t width = static_cast<int32_t>(call(GameClass_stringWidth, {game(), text(title)}));
      // Centred on x 320, the middle of the window (96 + 448 / 2). The division drops the
      // remainder: a width of 41 starts at 300.
      call(GameClass_drawString, {game(), text(title), w(320 - width / 2), 112});
    }
    if (message != nullptr) call(GameClass_DrawStringMultiLine, {game(), self(), text(message), 320, w(y), 18, 432});
    if (buttons) call(MenuWidget_Draw, {widget_addr(), self()});
    // A negative height stands for no mark, as with yes/no dialogs. The position is written to
    // guest memory because the drawing call takes it by address.
    if (mark_y >= 0) {
      const uint64_t at = bytes({}, 16);
      guest_write<vector3>(at, {491.0f, static_cast<float>(mark_y), 0.0f});
      call(KelAnmData_DrawUVData, {gc()->ui_anm_data, self(), ctrl_.image_list, kTapMarkCell, at, 9, 0, w(-1)});
    }
  }
  Frame draw_dialog() {
    return drawn([&] { call(GameClass_DialogDraw, {game(), self()}); });
  }
};

TEST_F(DialogDrawTest, WindowTitleMessageButtonsAndTapMarkByTypeTitleAndCounter) {
  struct Case {
    const char* name;
    int32_t type;
    const char* title;
    const char* message;
    bool dim;
    int32_t counter;
    int32_t y, mark_y;  // mark -1: none
  };
  const char* kLong = "the quick brown fox jumps over the lazy dog and keeps on running far away to the hills";
  // The message starts at y 144 with buttons and at 176 without, and a title moves it down by 16,
  // giving 160 and 192. The mark rests at 227 for counters 0, 3 and 17 and is two higher, at 225,
  // for 8 and 12.
  const Case cases[] = {
      {"yes/no", 1, nullptr, "Ask", false, 0, 144, -1},
      {"yes/no with a title", 1, "Title", "Ask", false, 4, 160, -1},
      {"a message", 0, nullptr, "Saved the game.", false, 0, 176, 227},
      {"a message with a title, the mark up", 0, "Title", "Saved the game.", false, 8, 192, 225},
      {"dimmed, wrapped, the mark up at 12", 0, nullptr, kLong, true, 12, 176, 225},
      {"the mark down again at 17", 0, nullptr, "Ask", false, 17, 176, 227},
      {"a yes/no without texts", 1, nullptr, nullptr, true, 0, 144, -1},
      {"another type: no buttons, the mark", 2, "Title", "Ask", false, 3, 192, 227},
  };
  guest_hook_switch_set(kHookSwitchEnhance, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.type, c.title, c.message, c.dim);
    gc()->frame_counter = c.counter;
    // A value that is neither of the two expected ones. The drawing sets 617 before the window and
    // leaves 640 behind, so it writes a fixed limit at the end and does not put the caller's 500
    // back.
    gc()->line_width_limit = 500;
    seen().width_at_window.clear();
    const Frame got = draw_dialog();
    EXPECT_EQ(seen().width_at_window, std::vector<int32_t>{617});
    EXPECT_EQ(gc()->line_width_limit, 640);
    const Frame want = drawn([&] { reference(c.dim, c.title, c.message, c.y, c.type == 1, c.mark_y); });
    expect_same(got, want);
    if (c.mark_y >= 0) {
      const DrawRecord& mark = got.draws.back();
      // The mark is the last draw of the frame. Its bounds are x, y, width and height, the size
      // being that of the cell made in SetUp.
      EXPECT_EQ(bounds(mark.first, mark.count), (std::array<int, 4>{491, c.mark_y, 12, 10}));
    }
  }
}

// Three steps close the dialog: one opens it, one takes the answer, one releases the widget. The
// flag is set afterwards because an opening clears it.
TEST_F(DialogDrawTest, AKeptDialogIsDrawnWithoutItsButtonsAfterClosing) {
  start(1, "Title", "Ask");
  const Frame open = draw_dialog();
  exec(0);
  exec(kBack);
  exec(0);
  call(GameClass_SetRemainDialog, {game(), 1});
  EXPECT_FALSE(is_open());
  const Frame kept = draw_dialog();
  EXPECT_LT(kept.draws.size(), open.draws.size());
  // The message stays at 160, the place for yes/no with a title, although the buttons are gone.
  // The layout follows the type and not the widget.
  expect_same(kept, drawn([&] { reference(false, "Title", "Ask", 160, false, -1); }));
  // A kept message still shows its mark.
  start(0, nullptr, "Saved the game.");
  exec(0);
  exec(0x20);
  exec(0);
  call(GameClass_SetRemainDialog, {game(), 1});
  expect_same(draw_dialog(), drawn([&] { reference(false, nullptr, "Saved the game.", 176, false, 227); }));
}

// ---- The number input ------------------------------------------------------------------

class InputDialogTest : public DialogTest {
 protected:
  InputDialogRecord& in() { return gc()->input_dialog; }
  bool start_input(int32_t value, int32_t limit, int32_t param, int32_t digits) {
    return (call(GameClass_StartInputDialog, {game(), w(value), w(limit), w(param), w(digits)}) & 0xff) != 0;
  }
  // The game puts the number together from the digits, so edits show here while the record's own
  // value field keeps the start value.
  int32_t value() { return static_cast<int32_t>(call(GameClass_GetInputDialogValue, {game()})); }
  std::vector<int32_t> digits() { return {std::begin(in().digit), std::end(in().digit)}; }
  // Held keys, fresh presses and repeats are separate inputs: digit keys are read from the held
  // state, decide and back from the trigger, cursor and up/down from the repeat. The step returns
  // 1 even when it closes the input.
  void input_step(uint32_t state, uint32_t trigger, uint32_t repeat) {
    gc()->key_state = state;
    gc()->key_trigger = trigger;
    gc()->key_repeat = repeat;
    EXPECT_EQ(call(GameClass_InputDialogExec, {game()}) & 0xff, 1u);
  }
};

TEST_F(InputDialogTest, StartSplitsTheValueIntoEightDigits) {
  struct Case {
    int32_t value, limit, digits;
    std::vector<int32_t> want;
  };
  // Digit 0 is the ones. A ninth digit is lost: 123456789 keeps 9 to 2 and reads back as 23456789.
  // A negative value gives negative digits, -4, -3, -2, -1, which add up to -1234 again. A start
  // value above the limit, 99999999 against 5, is not cut down.
  const Case cases[] = {
      {1234, 0, 3, {4, 3, 2, 1, 0, 0, 0, 0}},      {99999999, 5, 8, {9, 9, 9, 9, 9, 9, 9, 9}},
      {123456789, 0, 8, {9, 8, 7, 6, 5, 4, 3, 2}}, {-1234, 0, 4, {-4, -3, -2, -1, 0, 0, 0, 0}},
      {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Cursor and decided are given non-zero values after the wipe, so the zeros below come from
    // the start call.
    in() = {};
    in().cursor = 5;
    in().decided = 1;
    EXPECT_TRUE(start_input(c.value, c.limit, 77, c.digits));
    EXPECT_EQ(in().open, 1);
    EXPECT_EQ(in().decided, 0);
    EXPECT_EQ(in().cursor, 0);
    EXPECT_EQ(in().value, c.value);
    EXPECT_EQ(in().limit, c.limit);
    EXPECT_EQ(in().param, 77);
    EXPECT_EQ(in().digits, c.digits);
    EXPECT_EQ(digits(), c.want);
    // All eight digits count, whatever the digit count; the limit changes nothing.
    EXPECT_EQ(value(), c.value == 123456789 ? 23456789 : c.value);
  }
  // Split again from the start value, and closed.
  in().digit[2] = 7;
  // The last case started from 0, so the changed digit makes the input read 700 until this call
  // splits the kept start value again.
  call(GameClass_InitInputDialogValue, {game()});
  EXPECT_EQ(value(), 0);
  start_input(1234, 0, 0, 4);
  // Makes 1239 out of 1234; the split that follows has to bring back the 4.
  in().digit[0] = 9;
  call(GameClass_InitInputDialogValue, {game()});
  EXPECT_EQ(value(), 1234);
  call(GameClass_EndInputDialog, {game()});
  EXPECT_EQ(in().open, 0);
}

TEST_F(InputDialogTest, KeysMoveTheCursorChangeDigitsAndClose) {
  struct Key {
    uint32_t state, trigger, repeat;
  };
  struct Case {
    const char* name;
    int32_t value, digits;
    std::vector<Key> keys;
    int32_t cursor, value_after;
    uint8_t open, decided;
  };
  // A back key restores first and skips the repeat, then a held digit is stored: 1234 goes up to
  // 1235, back gives 1234, key 2 makes 1232. Without decide or back the repeat comes first:
  // 0x10000 moves to the tens, then key 9 makes 1294. Of several held digits the lowest wins. The
  // cursor wraps within the digit count, which is cut to eight, so 12 digits wrap from 0 to 7.
  const Case cases[] = {
      {"cursor 0 back to 4 of 5", 0, 5, {{0, 0, 0x40000}}, 4, 0, 1, 0},
      {"cursor on to 1 and round to 0", 0, 2, {{0, 0, 0x10000}}, 1, 0, 1, 0},
      {"round the other way", 0, 2, {{0, 0, 0x10000}, {0, 0, 0x10000}}, 0, 0, 1, 0},
      {"9 up gives 0", 9, 1, {{0, 0, 0x20000}}, 0, 0, 1, 0},
      {"0 down gives 9", 0, 1, {{0, 0, 0x80000}}, 0, 9, 1, 0},
      {"up on the tens", 1234, 4, {{0, 0, 0x10000}, {0, 0, 0x20000}}, 1, 1244, 1, 0},
      {"the first repeat bit wins", 1234, 4, {{0, 0, 0x10000 | 0x20000 | 0x40000}}, 1, 1234, 1, 0},
      {"a digit key sets the digit", 1234, 4, {{1u << 7, 0, 0}}, 0, 1237, 1, 0},
      {"the lowest digit key", 1234, 4, {{(1u << 5) | (1u << 3), 0, 0}}, 0, 1233, 1, 0},
      {"keys above 9 are no digit", 1234, 4, {{1u << 10, 0, 0}}, 0, 1234, 1, 0},
      {"a digit key with decide", 1234, 4, {{1u << 6, 0x100000, 0}}, 0, 1236, 0, 1},
      {"the second decide key", 1234, 4, {{0, 0x200000, 0x20000}}, 0, 1234, 0, 1},
      {"back restores, then the digit key", 1234, 4, {{0, 0, 0x20000}, {1u << 2, 0x400000, 0}}, 0, 1232, 0, 0},
      {"back restores", 1234, 4, {{0, 0, 0x20000}, {0, 0x400000, 0x20000}}, 0, 1234, 0, 0},
      {"0x800 restores and stores nothing", 1234, 4, {{0, 0, 0x20000}, {1u << 5, 0x800, 0}}, 0, 1234, 1, 0},
      {"a digit key after a move writes at the new place", 1234, 4, {{1u << 9, 0, 0x10000}}, 1, 1294, 1, 0},
      {"up on a negative digit is clamped to 0", -1234, 4, {{0, 0, 0x20000}}, 0, -1230, 1, 0},
      {"12 digits use eight: the cursor wraps to 7", 12345678, 12, {{0, 0, 0x40000}}, 7, 12345678, 1, 0},
      {"12 digits: on from 7 to 0", 12345678, 12, {{0, 0, 0x40000}, {0, 0, 0x10000}}, 0, 12345678, 1, 0},
      {"12 digits: the top digit changes", 12345678, 12, {{0, 0, 0x40000}, {0, 0, 0x80000}}, 7, 2345678, 1, 0},
      {"no digits: the cursor stays 0", 5, 0, {{0, 0, 0x10000}, {0, 0, 0x40000}}, 0, 5, 1, 0},
      {"a negative count: the cursor stays 0", 5, -3, {{0, 0, 0x40000}}, 0, 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_input(c.value, 0, 0, c.digits);
    // Filled after the start, so the zeros checked below were written by the step itself.
    gc()->reserve_soft[0] = gc()->reserve_soft[1] = 7;
    for (const Key& k : c.keys) input_step(k.state, k.trigger, k.repeat);
    EXPECT_EQ(in().cursor, c.cursor);
    EXPECT_EQ(value(), c.value_after);
    EXPECT_EQ(in().open, c.open);
    EXPECT_EQ(in().decided, c.decided);
    EXPECT_EQ(gc()->reserve_soft[0], 0);
    EXPECT_EQ(gc()->reserve_soft[1], 0);
    for (int32_t d : in().digit) {
      // Digits of a negative start value may stay negative, down to -9, so the lower bound depends
      // on the sign.
      EXPECT_GE(d, c.value < 0 ? -9 : 0);
      EXPECT_LE(d, 9);
    }
  }
}

TEST_F(InputDialogTest, TheDigitsFromTheRightWithTheCursorOverARedShadow) {
  struct Case {
    const char* name;
    int32_t value, digits, cursor_moves;
    std::vector<int32_t> shown;  // digit k at x 368 - 8k
    int32_t cursor;
  };
  const Case cases[] = {
      {"three of 1234", 1234, 3, 0, {4, 3, 2}, 0},
      {"the cursor on the hundreds", 1234, 4, 2, {4, 3, 2, 1}, 2},
      {"12 digits show eight", 87654321, 12, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"no digits", 1234, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_input(c.value, 0, 0, c.digits);
    // The cursor is moved by real key steps and not by writing the field; two moves from the ones
    // reach the hundreds.
    for (int k = 0; k < c.cursor_moves; ++k) input_step(0, 0, 0x10000);
    const Frame got = drawn([&] { call(GameClass_InputDialogDraw, {game()}); });
    const Frame want = drawn([&] {
      // The window is expected even when no digit is shown, and before the digits, which lie on
      // top of it.
      call(GameClass_DrawWindow, {game(), self(), 260, 180, 120, 24, 255});
      for (int32_t k = 0; k < static_cast<int32_t>(c.shown.size()); ++k) {
        const uint64_t t = text(std::to_string(c.shown[k]));
        // Digits run leftwards from the ones, 8 apart: digit 0 at 368, digit 2 at 352, digit 7 at
        // 312.
        const int32_t x = 368 - 8 * k;
        // The cursor's digit is drawn three times in red, one to the right, one down and both,
        // before the white one at (x, 186) covers it. Drawn after the white, the red would hide
        // parts of the digit.
        if (k == c.cursor) {
          call(GameClass_setColor, {game(), 0xFF0000FFu});
          call(GameClass_drawString, {game(), t, w(x), 187});
          call(GameClass_drawString, {game(), t, w(x + 1), 186});
          call(GameClass_drawString, {game(), t, w(x + 1), 187});
        }
        // White is set for each digit again, because the red of the cursor would otherwise carry
        // over.
        call(GameClass_setColor, {game(), 0xFFFFFFFFu});
        call(GameClass_drawString, {game(), t, w(x), 186});
      }
    });
    expect_same(got, want);
  }
}

}  // namespace
