// The pad UI on the 1.1.3 game: the shared rules over the 1.1.3 layout
// record (GameClass, widgets and zones in guest memory), the hook-fed
// entries through the stand-in library's Thumb code, and the installers
// following controller_ui.
#include "engine113/padui113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/padui_hooks113.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/media_fixture.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/padui_prompt.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/frame_count.h"
#include "runtime/input_state.h"
#include "runtime/padui_frame.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint32_t kListClass = 0x100cf865, kGroupClass = 0x100e8d15, kButtonClass = 0x100ab001;
// Full guest addresses: the layout's offsets with the library base 0x10000000 added.
constexpr uint32_t kSelectTargetExec = 0x1008b438, kConfigFunc = 0x100daa50;

struct Tap {
  int action;
  float x, y;
};
std::vector<Tap> g_taps;
void record_tap(int action, float x, float y) { g_taps.push_back({action, x, y}); }

// A GameClass of the 1.1.3 layout in guest memory behind the app word, with
// widgets whose virtual tables name their class at +0x18.
class PadUi113 : public ::testing::Test {
 protected:
  // Guest memory must be up before the first allocation. The window size is set before the tap
  // function, because setting the tap binds the rules and the bind would put its own default in
  // place of an unset size.
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    app_ = guest_heap_calloc(1, 0x40);
    game_ = guest_heap_calloc(1, 0x80000);
    blocks_ = {app_, game_};
    cui_store<uint32_t>(kCuiAppWord113, app_);
    cui_store<uint32_t>(app_, game_);
    padui_model_reset();
    ctrlui_reset_for_tests();
    input_state_reset_for_tests();
    padui_frame_state() = PadUiFrameState{};
    padui_window_size_set(1280, 720);
    gl_set_scaling(0);
    padui_tap_set_113(record_tap);
    g_taps.clear();
    // A copy, so a test may change registers without disturbing the fixture's own context.
    ctx_ = *guest_fixture::context();
  }
  void TearDown() override {
    // The app word is cleared before the blocks are freed, so that the resets below cannot reach a
    // freed game object.
    cui_store<uint32_t>(kCuiAppWord113, 0);
    for (uint32_t b : blocks_) guest_heap_free(b);
    padui_tap_set_113(nullptr);
    padui_model_reset();
    ctrlui_reset_for_tests();
    input_state_reset_for_tests();
  }
  // Zero-filled guest memory that TearDown frees, so tests need not release it.
  uint32_t alloc(uint32_t size) {
    const uint32_t a = guest_heap_calloc(1, size);
    blocks_.push_back(a);
    return a;
  }
  template <class T>
  void gset(uint32_t off, T v) {
    // The type decides how many bytes are written: flags such as 0x46901 need uint8_t, or the
    // store would also change the bytes after them.
    cui_store<T>(uint64_t{game_} + off, v);
  }
  // Makes a widget the shared rules accept: a virtual table with the class word at +0x18, the
  // enabled, visible and active flags set, and x, y, width and height from +0x1c. The returned
  // value is a guest address, not a host pointer.
  uint32_t widget(uint32_t cls, int32_t id, float x, float y, float w, float h) {
    const uint32_t vt = alloc(0x40), wd = alloc(0x100);
    cui_store<uint32_t>(vt + 0x18, cls);
    cui_store<uint32_t>(wd, vt);
    cui_store<int32_t>(wd + 0x04, id);
    cui_store<uint8_t>(wd + 0x08, 1);
    cui_store<uint8_t>(wd + 0x09, 1);
    cui_store<uint8_t>(wd + 0x10, 1);
    const float r[4] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) cui_store<float>(wd + 0x1c + 4 * i, r[i]);
    return wd;
  }
  // A screen widget holding the items in its node list (next +0, item +8).
  uint32_t screen(const std::vector<uint32_t>& items) {
    // The screen covers the whole 640 x 384 area. Its list head shares +0x10 with the flag that
    // widget sets, so an empty item list leaves the value 1 there.
    const uint32_t s = widget(kButtonClass, 0, 0, 0, 640, 384);
    uint32_t* link = nullptr;
    uint32_t prev = 0;
    for (uint32_t item : items) {
      const uint32_t node = alloc(16);
      cui_store<uint32_t>(node + 8, item);
      if (prev == 0)
        cui_store<uint32_t>(s + 0x10, node);
      else
        cui_store<uint32_t>(prev, node);
      prev = node;
    }
    (void)link;
    return s;
  }
  void zone(int i, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t z[6] = {id, x, y, w, h, 0};
    for (int k = 0; k < 6; ++k) gset<int32_t>(0x3285c + 24 * i + 4 * k, z[k]);
  }
  // One pad-UI frame: the flip, the widgets' updates through the hook (r0,
  // lr with bit 0 set), the update.
  void frame(std::vector<std::pair<uint32_t, uint32_t>> updates = {}) {
    // The flip comes first because it selects the half that the hook fills and the update then
    // reads; flipping after the records would leave the update looking at the other half.
    padui_frame_flip_113();
    for (auto [w, caller] : updates) {
      ctx_.r[0] = w;
      ctx_.r[14] = caller | 1;
      padui_menuwidget_update_hook_113(&ctx_, 0xe90ec);
    }
    padui_update_113();
  }

  uint32_t app_ = 0, game_ = 0;
  std::vector<uint32_t> blocks_;
  GuestContext113 ctx_{};
};

// A caller range excludes its end. SelectTargetExec starts at 0x1008b438 and is 0x87c long, so
// +0x10 is inside it, while +0x87c, which is 0x1008bcb4, is the first address outside: the screen
// name is empty and the log names the address.
TEST_F(PadUi113, CallersAreClassifiedByThe113Ranges) {
  gset<int32_t>(0x166dc, 1);
  const uint32_t s = screen({widget(kButtonClass, 100, 100, 100, 80, 30)});
  struct Case {
    uint32_t caller;
    const char* name;
  } cases[] = {{kSelectTargetExec + 0x10, "SelectTargetExec"}, {kSelectTargetExec + 0x87c, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    // Without the reset, the second case would start from the screen found by the first.
    padui_model_reset();
    ::testing::internal::CaptureStderr();
    frame({{s, c.caller}});
    frame({{s, c.caller}});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(padui_screen_name(), c.name);
    if (c.name[0] == 0) {
      EXPECT_THAT(log, HasSubstr("padui: MenuWidget::Update from unknown caller 0x1008bcb4"));
    }
  }
}

// The layout has no place for a group's items, so the group cannot be split and stays one target
// of kind 0. Reading the absent offset is logged on the first access only, although two frames
// run.
TEST_F(PadUi113, AGroupGivesNoSubItemsButOnePlainTargetAndTheGuardLogsOnce) {
  gset<int32_t>(0x166dc, 3);
  const uint32_t group = widget(kGroupClass, 7, 100, 100, 200, 100);  // 20,000 square units
  const uint32_t s = screen({group});
  // An earlier test may already have used up the single log line, so the guard is armed again.
  cui_unknown_reset_for_tests();
  ::testing::internal::CaptureStderr();
  frame({{s, kConfigFunc}});
  frame({{s, kConfigFunc}});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(padui_target_count(), 1);
  EXPECT_EQ(padui_targets()[0].widget, group);
  EXPECT_EQ(padui_targets()[0].kind, 0);
  size_t first = log.find("cui: access to an unknown 1.1.3 offset");
  // The second search starts one character after the first hit, so it would find any repeat of the
  // line.
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("cui: access to an unknown 1.1.3 offset", first + 1), std::string::npos) << log;
}

// The confirm target takes its place from record 352 of the layout table when there is one, and
// from fixed numbers otherwise. A count of 352 means records 0 to 351, so only a count of 353
// reaches it. The x used is 4 less than the record's: 300 gives 296.
TEST_F(PadUi113, TheNameInputConfirmTargetFollowsTheLayoutTable) {
  gset<uint8_t>(0x3204c, 1);
  gset<int32_t>(0x3205c, 15);
  const uint32_t s = screen({});
  // The block must reach beyond 0x1348, the last position byte written below.
  const uint32_t table = alloc(0x1400);
  struct Case {
    const char* what;
    uint32_t resource;
    uint16_t records;
    float x, y, w;
  } cases[] = {
      {"no resource", 0, 0, 444, 56, 136},
      {"a table without record 352", table, 352, 444, 56, 136},
      {"record 352 at 300, 70", table, 353, 296, 70, 136},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    padui_model_reset();
    gset<uint32_t>(0x488dc, c.resource);
    // The record count is stored with its high byte first: 353 becomes 0x01, 0x61.
    cui_store<uint8_t>(table, uint8_t(c.records >> 8));
    cui_store<uint8_t>(table + 1, uint8_t(c.records));
    // Two 16-bit numbers with the high byte first: 0x012c is 300 and 0x0046 is 70. They are
    // written in all the cases, so the count and the resource word alone decide whether they are
    // used.
    const uint8_t position[4] = {0x01, 0x2c, 0x00, 0x46};
    for (int i = 0; i < 4; ++i) cui_store<uint8_t>(table + 0x1345 + i, position[i]);
    frame({{s, 0x100d46cc}});
    frame({{s, 0x100d46cc}});
    const PadUiTarget* t = nullptr;
    // The confirm target has no widget of its own to look for; kind 2 with id 0x10000 picks it
    // out.
    for (int i = 0; i < padui_target_count(); ++i)
      if (padui_targets()[i].kind == 2 && padui_targets()[i].id == 0x10000) t = &padui_targets()[i];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, c.x);
    EXPECT_EQ(t->y, c.y);
    EXPECT_EQ(t->w, c.w);
    EXPECT_EQ(t->h, 28.0f);
  }
}

TEST_F(PadUi113, TheSelectResultGoesToTheMessageSelectObjectsWords) {
  const uint32_t select = alloc(0x40);
  // A value that is no plausible row, so the check for 3 below proves that the word was written.
  cui_store<uint32_t>(select + 0x2c, 0xeeee);
  padui_model().select_row = 3;
  // The game exists but its message-select word is still 0, so the row must stay pending for a
  // later call.
  padui_select_result_write_113();
  EXPECT_EQ(padui_model().select_row, 3) << "no message-select object: nothing written";
  gset<uint32_t>(0x40494, select);
  ::testing::internal::CaptureStderr();
  padui_select_result_write_113();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("padui: select list result written: row 3"));
  // The result takes three words in a row: 1 at +0x24, 1 at +0x28 and the row at +0x2c.
  EXPECT_EQ(cui_load<int32_t>(select + 0x24), 1);
  EXPECT_EQ(cui_load<int32_t>(select + 0x28), 1);
  EXPECT_EQ(cui_load<int32_t>(select + 0x2c), 3);
  // -1 means that no row is pending, which keeps the next call from writing the result again.
  EXPECT_EQ(padui_model().select_row, -1);
}

// The expected direction, corner and strength come from the same walk function at the same frame
// count, so the test fixes how the hook passes the answers on and not what the numbers are.
TEST_F(PadUi113, TheSlidePadAnswersTheWalkOnlyWithoutAFingerOnIt) {
  const uint32_t pad = alloc(0x20), out = alloc(4);
  input_pad_button_set(0, 3, 1);  // right
  ctx_.r[0] = pad;
  ctx_.r[1] = out;
  EXPECT_EQ(padui_slidepad_hook_113(&ctx_, 0x100edc2c, 0), kJitHookReturn);
  int32_t direction = 0, corner = 0;
  float strength = 0;
  ASSERT_EQ(input_walk_calc_dir(guest_frame_count, &direction, &corner, &strength), 1);
  EXPECT_EQ(ctx_.r[0], uint32_t(direction));
  EXPECT_EQ(cui_load<float>(out), strength);
  // The first call left the direction in r0, so the pad's address has to be put back before the
  // next one.
  ctx_.r[0] = pad;
  EXPECT_EQ(padui_slidepad_hook_113(&ctx_, 0x100ee4cc, 1), kJitHookReturn);
  EXPECT_EQ(ctx_.r[0], uint32_t(corner));
  cui_store<uint8_t>(pad + 0x0b, 1);
  ctx_.r[0] = pad;
  EXPECT_EQ(padui_slidepad_hook_113(&ctx_, 0x100edc2c, 0), kJitHookRunOriginal) << "a finger on the pad";
  // When the original is to run, it must still find its object in r0.
  EXPECT_EQ(ctx_.r[0], pad);
  // Here the finger is gone but so is the walk, which alone is enough to leave the answer to the
  // game.
  input_reset();
  cui_store<uint8_t>(pad + 0x0b, 0);
  EXPECT_EQ(padui_slidepad_hook_113(&ctx_, 0x100edc2c, 0), kJitHookRunOriginal) << "no walk";
}

// The touch-only button is known by its place and size as well as by its id. Moving it down from y
// 8 to 100 makes the same item visible, an x of -2000 hides it wherever it is in y, and outside
// the battle scene it is not hidden at all.
TEST_F(PadUi113, TheBattleButtonTestReadsThe113Item) {
  gset<int32_t>(0x166dc, 4);
  const uint32_t item = widget(kButtonClass, -3, 10, 8, 136, 40);
  EXPECT_EQ(ctrlui_battle_button_hidden_thunk_113(item), 1) << "the touch-only button at y 8, 136 x 40";
  // +0x20 is the item's y and +0x1c its x.
  cui_store<float>(item + 0x20, 100.0f);
  EXPECT_EQ(ctrlui_battle_button_hidden_113(item), 0);
  cui_store<float>(item + 0x1c, -2000.0f);
  EXPECT_EQ(ctrlui_battle_button_hidden_113(item), 1) << "moved off screen";
  gset<int32_t>(0x166dc, 3);
  EXPECT_EQ(ctrlui_battle_button_hidden_113(item), 0) << "not in battle";
}

// With several members waiting, R moves the last queue entry to the slot before the head, and head
// and tail both drop by one. With entries 11, 12, 13 in slots 2 to 4, head 2 and tail 5, it leaves
// 13, 11, 12 in slots 1 to 3, head 1 and tail 4; slot 4 keeps its old word but is now past the
// end. One waiting member has nobody to change with, so nothing moves.
TEST_F(PadUi113, RTurnsTheReadyQueueOf32BitEntriesAndTheLogNamesNoMember) {
  setenv("TRX_PADUI_LOG", "1", 1);
  ctrlui_settings_apply(2, 0);
  gset<int32_t>(0x166dc, 4);
  gset<int32_t>(0x468dc, 2);  // commands
  gset<uint8_t>(0x46920, 1);
  gset<int32_t>(0x4690c, 1);
  const uint32_t ui = alloc(0x100), buttons = alloc(16);
  // The button table holds 32-bit guest addresses, so +12 is its fourth entry.
  cui_store<uint32_t>(ui + 0xa0, buttons);
  cui_store<uint32_t>(buttons + 12, widget(kButtonClass, -4, 500, 300, 60, 30));  // escape
  gset<uint32_t>(0x46928, ui);
  gset<uint8_t>(0x46901, 1);
  gset<uint32_t>(0x46910, alloc(16));  // the current member's record
  uint32_t entries[3];
  for (int i = 0; i < 3; ++i) {
    entries[i] = alloc(16);
    // The word at +4 is the number that the log prints for an entry: 11, 12 and 13.
    cui_store<int32_t>(entries[i] + 4, 11 + i);
  }
  struct Case {
    int waiting;
    int32_t head, tail;
    std::vector<uint32_t> slots;  // 1, 2, 3, 4 afterwards
  } cases[] = {{3, 1, 4, {entries[2], entries[0], entries[1], entries[2]}}, {1, 2, 3, {0, entries[0], 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waiting);
    padui_model_reset();
    // The slots are cleared so that a case does not see the entries of the one before it.
    for (int k = 0; k < 13; ++k) gset<uint32_t>(0x47a08 + 4 * k, 0);
    for (int k = 0; k < c.waiting; ++k) gset<uint32_t>(0x47a08 + 4 * (2 + k), entries[k]);
    gset<int32_t>(0x47a00, 2);
    gset<int32_t>(0x47a04, 2 + c.waiting);
    ::testing::internal::CaptureStderr();
    // One frame without input comes before the press, so the press is a change and not a state
    // already there at the start.
    frame();
    input_pad_button_set(0, 8, 1);  // R
    frame();
    input_pad_button_set(0, 8, 0);
    frame();
    frame();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(cui_load<int32_t>(uint64_t{game_} + 0x47a00), c.head);
    EXPECT_EQ(cui_load<int32_t>(uint64_t{game_} + 0x47a04), c.tail);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cui_load<uint32_t>(uint64_t{game_} + 0x47a08 + 4 * (1 + k)), c.slots[k]);
    // The log shows the queue in its order before the turn.
    EXPECT_THAT(log, HasSubstr(c.waiting == 3 ? "padui: battle menu character 0, 3 waiting [ 11 12 13 ]"
                                              : "padui: battle menu character 0, 1 waiting [ 11 ]"));
  }
  unsetenv("TRX_PADUI_LOG");
}

// The config page's five point handlers, each on its condition and only
// while the controller look's hooks are on.
TEST_F(PadUi113, ConfigPointsMoveTheControllerRowsOnlyOnTheirConditions) {
  using Hook = int (*)(GuestContext113*, uint32_t, uint64_t);
  // One call of one hook: the stack words and registers it looks at, the register it may change
  // and the value expected there while the look is on.
  struct Case {
    const char* what;
    Hook hook;
    uint32_t w1c, w4c, r0, r1, r3, r4;  // stack words at sp + 0x1c and 0x4c, registers
    int reg;
    uint32_t after;  // that register afterwards, when on
  } cases[] = {
      {"label id 424 -> 425", padui_config_label_id_hook_113, 426, 0, 0, 0, 0, 424, 4, 425},
      {"label id, other page", padui_config_label_id_hook_113, 425, 0, 0, 0, 0, 424, 4, 424},
      {"label y", padui_config_label_y_hook_113, 426, 0, 0, 300, 426, 0, 1, 235},
      {"label y, other label", padui_config_label_y_hook_113, 426, 0, 0, 300, 425, 0, 1, 300},
      {"frame y", padui_config_frame_y_hook_113, 426, 426, 0, 0, 0, 0, 2, 0x1000 - 65},
      {"frame y, other value", padui_config_frame_y_hook_113, 426, 427, 0, 0, 0, 0, 2, 0x1000},
      {"group start", padui_config_group_hook_113, 0, 0, 2, 0, 0, 0, 1, 1},
      {"group start, other group", padui_config_group_hook_113, 0, 0, 3, 0, 0, 0, 1, 0},
      {"option y 439", padui_config_option_y_hook_113, 0, 0, 0, 200, 0, 439, 1, 135},
      {"option y 440", padui_config_option_y_hook_113, 0, 0, 0, 200, 0, 440, 1, 135},
      {"option y 441", padui_config_option_y_hook_113, 0, 0, 0, 200, 0, 441, 1, 200},
  };
  // The handlers read words above sp. Moving sp down keeps the test's words at sp + 0x1c and sp +
  // 0x4c within the stack.
  ctx_.r[13] -= 0x10000;
  // The same inputs run again with the look off, where each register must keep its value although
  // the condition holds.
  for (bool on : {true, false}) {
    ctrlui_hooks_on_set_113(on);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (on ? " on" : " off"));
      cui_store<uint32_t>(uint64_t{ctx_.r[13]} + 0x1c, c.w1c);
      cui_store<uint32_t>(uint64_t{ctx_.r[13]} + 0x4c, c.w4c);
      // r2 starts at 0x1000 in all the cases, so the frame's shift shows as 0x1000 - 65. The
      // labels and options move by the same 65: 300 to 235, and 200 to 135.
      ctx_.r[0] = c.r0, ctx_.r[1] = c.r1, ctx_.r[2] = 0x1000, ctx_.r[3] = c.r3, ctx_.r[4] = c.r4;
      const uint32_t before = ctx_.r[c.reg];
      // A point handler only adjusts registers; the game's own instructions must still run,
      // whether or not the condition held.
      EXPECT_EQ(c.hook(&ctx_, 0, 0), kJitHookRunOriginal);
      EXPECT_EQ(ctx_.r[c.reg], on ? c.after : before);
    }
  }
}

// TRX_LOG_PAD (read once): a line when the target count changes and every
// 120th frame.
TEST_F(PadUi113, TheFrameLogFollowsTheTargetCount) {
  ctrlui_settings_apply(0, 0);
  ctrlui_frame_reset_for_tests();
  setenv("TRX_LOG_PAD", "1", 1);
  gset<int32_t>(0x166dc, 3);
  const uint32_t s = screen({widget(kButtonClass, 100, 100, 100, 80, 30)});
  ::testing::internal::CaptureStderr();
  // The widget is shown from frame 3, so the count goes from 0 to 1 there. Frame 1 logs the first
  // count, frame 2 repeats it silently, 120 is the periodic line, and 121 shows that logging stops
  // again after it.
  for (int i = 1; i <= 121; ++i) {
    padui_frame_flip_113();
    if (i >= 3) {
      ctx_.r[0] = s;
      ctx_.r[14] = kConfigFunc | 1;
      padui_menuwidget_update_hook_113(&ctx_, 0xe90ec);
    }
    // The update runs inside ctrlui_frame here, which is also what writes the log line.
    ctrlui_frame();
  }
  std::string log = ::testing::internal::GetCapturedStderr();
  std::string lines;
  // Other messages may share the captured output, so only the frame lines are gathered and
  // compared.
  for (size_t at = log.find("padui: frame "); at != std::string::npos; at = log.find("padui: frame ", at + 1))
    lines += log.substr(at, log.find('\n', at) - at + 1);
  EXPECT_EQ(lines, "padui: frame 1 targets 0\npadui: frame 3 targets 1\npadui: frame 120 targets 1\n");
  unsetenv("TRX_LOG_PAD");
  ctrlui_frame_reset_for_tests();
}

// ---- Through the stand-in library -------------------------------------------------------

class PadUi113Library : public PadUi113 {
 protected:
  // The library is loaded before the base fixture builds its objects, and the installers run last
  // because they need both.
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
    ASSERT_TRUE(media_fixture::load());
    PadUi113::SetUp();
    gctx_ = media_fixture::context();
    install_once();
  }
  void TearDown() override {
    // New settings take effect in ctrlui_frame, so the look is switched off while the game object
    // and the library still exist.
    ctrlui_settings_apply(0, 0);
    ctrlui_frame();
    PadUi113::TearDown();
    media_fixture::unload();
  }
  // The installers run once per process (hooks are never removed); the
  // first run's log is kept.
  static void install_once() {
    static bool done = false;
    if (done) return;
    done = true;
    // The installers start with the look off, so that off_at_start_ can show which hooks are there
    // without it.
    ctrlui_settings_apply(0, 0);
    ctrlui_frame_reset_for_tests();
    ::testing::internal::CaptureStderr();
    padui_install_slidepad_hooks();
    padui_install_hooks();
    // Taken between the install and the first switch to on, the only moment at which the two
    // groups of hooks can be told apart.
    off_at_start_ = {jit_hook_index(0x100e90ec) >= 0, jit_hook_index(0x100edc2c) >= 0, jit_hook_index(0x100ee4cc) >= 0,
                     jit_hook_index(0x100bc0b6) >= 0, jit_hook_index(0x100e3584) >= 0, jit_hook_index(0x100e93ae) >= 0};
    // The setting alone changes nothing yet; the following frame sees it and installs the
    // remaining points.
    ctrlui_settings_apply(2, 0);
    ctrlui_frame();
    install_log_ = ::testing::internal::GetCapturedStderr();
  }

  GuestContext113* gctx_ = nullptr;
  // Static because the install happens in the first test that needs it, while later tests run in
  // fixture objects of their own.
  static inline std::vector<bool> off_at_start_;
  static inline std::string install_log_;
};

TEST_F(PadUi113Library, InstallersFollowControllerUiAndOffReleasesThePad) {
  // The values follow the order in which install_once asked: three hooks that are present from the
  // start, then three points of the look.
  EXPECT_EQ(off_at_start_, (std::vector<bool>{true, true, true, false, false, false}))
      << "off at start: only the MenuWidget::Update pre-hook and the slide-pad hooks";
  EXPECT_THAT(install_log_, HasSubstr("controller ui: padui hooks installed (controller_ui=2)\n"
                                      "controller ui: on at run time\n"));
  EXPECT_TRUE(ctrlui_hooks_installed_113());
  EXPECT_EQ(ctrlui_site_points_hooked_113(), 134);
  for (uint32_t at : {0x100bc0b6u, 0x100d062au, 0x100aee8eu, 0x100d33acu, 0x100e93aeu, 0x1008ee4cu, 0x100e3584u})
    EXPECT_GE(jit_hook_index(at), 0) << std::hex << at;
  EXPECT_STREQ(jit_hook_name(0x100d062a), "JobsMenuListControl::Draw hand test (padui list hand)");
  // The first address holds a call that a hook can skip; the second, 8 bytes further on, is not
  // one.
  EXPECT_TRUE(ctrlui_site_is_call_113(0xe3584)) << "the stand-in has a BL there";
  EXPECT_FALSE(ctrlui_site_is_call_113(0xe358c));
  // Off while a button is held and the right stick is pushed.
  input_pad_button_set(1, 4, 1);
  input_right_stick_set(0.9f, -0.5f);
  input_right_stick_key_set(0, 1);
  ::testing::internal::CaptureStderr();
  ctrlui_settings_apply(0, 0);
  ctrlui_frame();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("controller ui: off at run time\n"));
  const PadState& p = input_pad_state();
  // Switching off must let go of held input, or a button whose release is no longer handled would
  // stay down.
  for (uint32_t h : p.held) EXPECT_EQ(h, 0u);
  EXPECT_EQ(p.right_stick[0], 0.0f);
  EXPECT_EQ(p.right_stick[1], 0.0f);
  EXPECT_EQ(p.right_stick_keys[0], 0u);
  EXPECT_FALSE(ctrlui_hooks_on_113());
  EXPECT_GE(jit_hook_index(0x100e3584), 0) << "hooks stay, inert";
}

// The game's function is entered as Thumb code, so the hook sees a real return address in lr and
// not one made up by the test.
TEST_F(PadUi113Library, MenuWidgetUpdateRecordsTheWidgetAndItsCallerThroughThumbCode) {
  padui_frame_flip_113();
  const PadUiFrameState& st = padui_frame_state();
  // The check is relative to the count already in this half after the flip.
  const int before = st.count[st.half];
  // The widget address is only recorded and not followed, so a value with no object behind it will
  // do.
  guest_call_113(gctx_, kConfigFunc | 1, {0x20001230u});
  ASSERT_EQ(st.count[st.half], before + 1);
  const PadUiRecord& r = st.records[st.half][before];
  EXPECT_EQ(r.widget, 0x20001230u);
  EXPECT_EQ(r.caller & 1, 0u);
  // Strictly above the entry, because the call's return address comes after at least one
  // instruction; the upper bound is the size given in the caller table.
  EXPECT_GT(r.caller, kConfigFunc);
  EXPECT_LT(r.caller, kConfigFunc + 0x6a0) << "the return address lies in ConfigFunc";
}

TEST_F(PadUi113Library, TheSkipSitesCallRunsUnlessTheLookHidesIt) {
  // The Thumb entry lies just before the call at 0x100e3584, so the guest runs straight into the
  // hooked site.
  const uint32_t site = 0x100e3581;
  ctrlui_settings_apply(2, 0);
  ctrlui_frame();
  // The game not up yet: the dispatcher decides nothing.
  cui_store<uint32_t>(kCuiAppWord113, 0);
  // The library counts the calls that reach its functions; the difference shows whether the
  // skipped or kept call really happened.
  uint32_t n = media_fixture::fixture_calls();
  guest_call_113(gctx_, site, {0, 0, 0x77});
  ASSERT_EQ(media_fixture::fixture_calls(), n + 1);
  EXPECT_EQ(media_fixture::fixture_call(n), (std::vector<uint32_t>{0x21, 1, 0x77})) << "r2 back after the probe";
  // Up: the look hides the element drawn at 0x40c268.
  cui_store<uint32_t>(kCuiAppWord113, app_);
  n = media_fixture::fixture_calls();
  guest_call_113(gctx_, site, {0, 0, 0x77});
  EXPECT_EQ(media_fixture::fixture_calls(), n) << "the BL is skipped";
}

// The point answers only for the list control that has the pad focus: the guest function then
// receives 1 with the cell's column and row. For another list, or with the look off, the first
// logged argument stays 0.
TEST_F(PadUi113Library, TheListHandPointGetsR0AndTheCellOfTheFocusedList) {
  const uint32_t call = media_fixture::symbol("fixture_list_hand_call");
  gset<int32_t>(0x166dc, 3);
  const uint32_t list = widget(kListClass, 5, 100, 100, 300, 120);
  // Six cells of 100 x 60 in 3 columns fill the 300 x 120 control with 2 rows.
  cui_store<int32_t>(list + 0x98, 3);     // columns
  cui_store<int32_t>(list + 0xb0, 6);     // cells
  cui_store<float>(list + 0xb8, 100.0f);  // cell width
  cui_store<float>(list + 0xbc, 60.0f);   // cell height
  const uint32_t s = screen({list});
  ctrlui_settings_apply(2, 0);
  ctrlui_frame();
  frame({{s, kConfigFunc}});
  frame({{s, kConfigFunc}});
  ASSERT_GE(padui_target_count(), 6);
  int focus = -1;
  // Targets have no fixed order to rely on, so the cell is found by its kind and number.
  for (int i = 0; i < padui_target_count(); ++i)
    if (padui_targets()[i].kind == 1 && padui_targets()[i].cell == 4) focus = i;
  ASSERT_GE(focus, 0);
  padui_focus_set(focus);
  uint32_t n = media_fixture::fixture_calls();
  guest_call_113(gctx_, call, {list});
  ASSERT_EQ(media_fixture::fixture_calls(), n + 1);
  EXPECT_EQ(media_fixture::fixture_call(n), (std::vector<uint32_t>{0x20, 3, 1, 1, 1}))
      << "cell 4 of 3 columns: column 1, row 1";
  // The controller look's point there (x20 in r6): register 8 = 1 and the
  // column as a word at sp + 0x40; register 24 has no 1.1.3 place.
  {
    // A copy takes the changed sp, r6 and r8, so the guest calls further down still start from the
    // real context.
    GuestContext113 ctx = *gctx_;
    ctx.r[13] -= 0x1000;
    std::memset(guest_memory_base() + ctx.r[13], 0, 0x80);
    ctx.r[6] = list;
    ctx.r[8] = 0;
    cui_maps_clear();
    // The map stores the 1.1.3 register plus one, which leaves 0 to mean that a register has no
    // place: 7 stands for r6.
    cui_maps().reg[20] = 6 + 1;
    ctrlui_hook_113(&ctx, 0x3f4f8c);
    // The maps are shared by all handlers, so this entry must not stay behind for the next one.
    cui_maps_clear();
    EXPECT_EQ(ctx.r[8], 1u);
    EXPECT_EQ(cui_load<int32_t>(uint64_t{ctx.r[13]} + 0x40), 1) << "the column";
  }
  // Another list control: r0 as the game left it.
  const uint32_t other = widget(kListClass, 6, 0, 0, 10, 10);
  n = media_fixture::fixture_calls();
  guest_call_113(gctx_, call, {other});
  EXPECT_EQ(media_fixture::fixture_call(n).at(2), 0u);
  // Off: the hook does nothing.
  ctrlui_settings_apply(0, 0);
  ctrlui_frame();
  n = media_fixture::fixture_calls();
  guest_call_113(gctx_, call, {list});
  EXPECT_EQ(media_fixture::fixture_call(n).at(2), 0u);
}

TEST_F(PadUi113Library, TheHandCursorIsDrawnThroughDrawMoveCursor) {
  gset<int32_t>(0x166dc, 3);
  // A marker in the cursor-argument word; it has to come out as the last argument of the draw.
  gset<uint32_t>(0x16640, 0x99);
  const uint32_t button = widget(kButtonClass, 100, 100, 100, 80, 30);
  const uint32_t s = screen({button});
  ctrlui_settings_apply(2, 0);
  ctrlui_frame();
  frame({{s, kConfigFunc}});
  frame({{s, kConfigFunc}});
  int32_t hx = 0, hy = 0;
  // The expected place is read before the draw, since drawing the hand also hides the focus frame.
  ASSERT_TRUE(padui_hand_position(&hx, &hy));
  const uint32_t n = media_fixture::fixture_calls();
  padui_draw_hand_113(gctx_);
  ASSERT_EQ(media_fixture::fixture_calls(), n + 1);
  EXPECT_EQ(media_fixture::fixture_call(n), (std::vector<uint32_t>{0x19, 4, game_, uint32_t(hx), uint32_t(hy), 0x99}));
}

// ---- The controller look through the stand-in library -------------------------------------

// A context with sp 4 KiB below the stack top (stack words zeroed) for the
// site handlers, put back afterwards.
class CtrlUi113Library : public PadUi113Library {
 protected:
  // The skip in the base SetUp only leaves that function, so it has to be asked for here before
  // the context is used. The context is saved before sp moves, so that the old sp comes back with
  // it.
  void SetUp() override {
    PadUi113Library::SetUp();
    if (IsSkipped()) return;
    ctrlui_reset_113_for_tests();
    saved_ = *gctx_;
    gctx_->r[13] -= 0x1000;
    std::memset(guest_memory_base() + gctx_->r[13], 0, 0x200);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, in which case no context was taken and there is
    // nothing to restore.
    if (gctx_ != nullptr) *gctx_ = saved_;
    ctrlui_reset_113_for_tests();
    PadUi113Library::TearDown();
  }
  // Applies a look mode at once by running the frame that picks the setting up, then fixes the
  // window colour so that the colour tests have known numbers.
  static void look(int mode) {
    ctrlui_settings_apply(mode, 0);
    ctrlui_frame();
    g_ctrlui.window_colour = 31 << 10;  // pure red
  }
  // Offsets count from the current sp, so the words move with it if a test changes r13.
  void set_stack(uint32_t offset, uint32_t v) { cui_store<uint32_t>(uint64_t{gctx_->r[13]} + offset, v); }
  uint32_t stack(uint32_t offset) const { return cui_load<uint32_t>(uint64_t{gctx_->r[13]} + offset); }
  // Each logged call is a list: the function's number, how many arguments follow, then the
  // arguments. {0x2d, 2, w, 0x77} is function 0x2d called with w and 0x77.
  std::vector<std::vector<uint32_t>> calls_since(uint32_t n) const {
    std::vector<std::vector<uint32_t>> out;
    for (uint32_t i = n; i < media_fixture::fixture_calls(); ++i) out.push_back(media_fixture::fixture_call(i));
    return out;
  }
  GuestContext113 saved_{};
};

// The hook runs the site's function itself, which reaches the same hook again from inside. That
// nested entry has to let the function through, or the draw would repeat without end; one logged
// call for each request shows that it does.
TEST_F(CtrlUi113Library, TheDrawHookRunsAPlacedDrawSiteAgainAndReturnsToThumbCode) {
  gset<int32_t>(0x166dc, 3);
  look(2);
  const uint32_t w = widget(kButtonClass, 5, 0, 0, 10, 10);
  // From the host with an even lr: the nested entry passes to the function.
  gctx_->r[0] = w;
  gctx_->r[1] = 0x77;
  // Even on purpose: the hook returns to Thumb code, so lr has to come back as 0x1235.
  gctx_->r[14] = 0x1234;
  const uint32_t r4 = gctx_->r[4];
  uint32_t n = media_fixture::fixture_calls();
  EXPECT_EQ(ctrlui_draw_hook_113(gctx_, 0x4138e4), 1);
  EXPECT_EQ(gctx_->r[14], 0x1235u) << "lr from before, bit 0 set";
  EXPECT_EQ(gctx_->r[4], r4);
  EXPECT_EQ(calls_since(n), (std::vector<std::vector<uint32_t>>{{0x2d, 2, w, 0x77}}));
  // The mark that lets the nested entry through must be down again, or the next draw of a widget
  // could be mistaken for one.
  EXPECT_FALSE(g_ctrlui_band_113.reentry_widget);
  EXPECT_EQ(ctrlui_pick_list, 0u) << "the pick list is back";
  // From Thumb code through the site handler: drawn once, back in the caller.
  n = media_fixture::fixture_calls();
  guest_call_113(gctx_, media_fixture::symbol("fixture_draw_site_call"), {w, 0x66});
  EXPECT_EQ(calls_since(n), (std::vector<std::vector<uint32_t>>{{0x2d, 2, w, 0x66}}));
  // Look off: the site's function runs as the game has it.
  look(0);
  n = media_fixture::fixture_calls();
  guest_call_113(gctx_, media_fixture::symbol("fixture_draw_site_call"), {w, 0x55});
  EXPECT_EQ(calls_since(n), (std::vector<std::vector<uint32_t>>{{0x2d, 2, w, 0x55}}));
}

// DrawWindow's body reaches the window-colour point 0xc2cbc, then calls its
// FillRect with the colour words on the stack.
TEST_F(CtrlUi113Library, TheWindowBodyIsRedThroughTheColourPointAndTheGamesOwnWhenOff) {
  gset<int32_t>(0x166dc, 3);
  // The game's own colour is checked first, then the look's, with the same arguments in both runs.
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    look(mode);
    const uint32_t n = media_fixture::fixture_calls();
    guest_call_113(gctx_, 0x100c2c11, {game_, 0x77, 10, 20, 300, 100, 0xff});
    // Number and count, then the graphics value, x, y, width and height, then a colour for each of
    // the four corners, the same in all of them.
    const std::vector<uint32_t> own = {0x1f, 9,           0x77,        10,          20,         300,
                                       100,  0x3050a0ffu, 0x3050a0ffu, 0x3050a0ffu, 0x3050a0ffu};
    // The look shades the window: the first two corners have red 0xff and the last two 0x8c, all
    // with full alpha.
    const std::vector<uint32_t> red = {0x1f, 9,           0x77,        10,          20,         300,
                                       100,  0xff0000ffu, 0xff0000ffu, 0x8c0000ffu, 0x8c0000ffu};
    EXPECT_EQ(calls_since(n), (std::vector<std::vector<uint32_t>>{mode == 2 ? red : own}));
  }
}

// The bar is redrawn as one filled rectangle for each step of its maximum: 10 at +0x94 gives 10
// segments, and the value 5 at +0x98 lights segments 0 to 4.
TEST_F(CtrlUi113Library, GaugeSegmentsTakeTheThirdCornerAsTheFourthAtTheKind3Function) {
  look(2);
  const uint32_t bar = alloc(0x100);
  cui_store<float>(bar + 0x24, 104.0f);
  cui_store<int32_t>(bar + 0x94, 10);
  cui_store<int32_t>(bar + 0x98, 5);
  // Each register and stack word gets a value of its own, so a wrong restore shows which one was
  // mixed up.
  for (int i = 0; i < 8; ++i) gctx_->r[i] = 0xa0 + uint32_t(i);
  gctx_->r[5] = bar;  // x20 at this row
  for (uint32_t i = 0; i < 5; ++i) set_stack(4 * i, 0xb0 + i);
  const GuestContext113 before = *gctx_;
  const uint32_t n = media_fixture::fixture_calls();
  ctrlui_site_run_113(gctx_, 0xed7c0);
  const auto calls = calls_since(n);
  // A size mismatch ends the test here, before the loop and the first-segment check index into the
  // list.
  ASSERT_EQ(calls.size(), 10u);
  for (size_t j = 0; j < calls.size(); ++j) {
    SCOPED_TRACE(j);
    const std::vector<uint32_t>& c = calls[j];
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[0], 0x1fu);
    EXPECT_EQ(c[4], 2u) << "y";
    EXPECT_EQ(c[7], c[9]) << "first and third corners: segment j";
    EXPECT_EQ(c[10], c[9]) << "the fourth corner is the third";
    // 0x2c2c3cff is the colour of an unlit segment; the equality must hold from segment 5 on and
    // for none before it.
    EXPECT_EQ(c[7] == 0x2c2c3cffu, j >= 5) << "lit below the value";
    if (j < 5) {
      // Within a lit segment the colour runs on towards that of its neighbour, so the two corners
      // differ.
      EXPECT_NE(c[8], c[7]) << "the second corner: segment j + 1";
    }
  }
  EXPECT_EQ(calls[0][3], 2u) << "x of the first segment";
  // The game's own draw still follows. With -2000 in slot 1 it falls outside the screen, and the
  // other registers are left as they were.
  EXPECT_EQ(gctx_->r[1], 0xfffff830u) << "slot 1 = -2000";
  for (int i : {0, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(gctx_->r[i], before.r[i]) << i;
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(stack(4 * i), 0xb0 + i) << "slots 4..8 back";
}

TEST_F(CtrlUi113Library, BandValueTextsReadTheStackRecordAt387b18AndR4At388330) {
  gset<int32_t>(0x166dc, 4);
  look(2);
  gset<uint32_t>(0x164dc, 0x99);
  const uint32_t record = alloc(0x100);
  // The record holds 42 at +0 and 7 at +0x30, one number for each site, so a text shows which
  // field was read.
  cui_store<uint32_t>(record, 42);
  cui_store<uint32_t>(record + 0x30, 7);
  const auto texts = [&](uint32_t n) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& c : calls_since(n))
      if (c[0] == 0x25) out.push_back(c);
    return out;
  };
  struct Case {
    uint32_t site_113;
    uint32_t stack_word, r4;
    std::vector<std::vector<uint32_t>> drawn;
    uint32_t r3;
  };
  // Drawn texts are logged as the word of their first bytes, low byte first, so "42" is '4' plus
  // '2' shifted by 8.
  const uint32_t slash = '/', v42 = '4' | '2' << 8, v7 = '7';
  // Each site takes its record from one place: 0x81b3e from the stack word, which points 0x80 past
  // the record's start, and 0x82312 from r4. With the record only in the other place nothing is
  // drawn, yet r3 still gets the next x.
  const std::vector<Case> cases = {
      {0x81b3e, record + 0x80, 0, {{0x25, 4, game_, slash, 285, 200}, {0x25, 4, game_, v42, 304, 200}}, 282},
      {0x81b3e, 0, record, {}, 282},
      {0x82312, 0, record, {{0x25, 4, game_, slash, 453, 200}, {0x25, 4, game_, v7, 480, 200}}, 450},
      {0x82312, record + 0x80, 0, {}, 450},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.site_113);
    set_stack(0, 200);  // slot 4: the y
    set_stack(0x5c, k.stack_word);
    gctx_->r[4] = k.r4;
    const uint32_t n = media_fixture::fixture_calls(), sp = gctx_->r[13];
    ctrlui_site_run_113(gctx_, k.site_113);
    EXPECT_EQ(texts(n), k.drawn);
    EXPECT_EQ(gctx_->r[3], k.r3) << "the game's next x";
    EXPECT_EQ(gctx_->r[13], sp) << "sp back after the texts below it";
  }
}

// Both flips are requested at once. While the byte at 0x47718 is set, the first call rebuilds
// through 0x24 with the number from 0x47720 and leaves the command flip waiting; with the byte
// cleared, the second call makes it through 0x23.
TEST_F(CtrlUi113Library, FlipsRebuildThroughKinds9And8WithTheBattleObject) {
  gset<int32_t>(0x166dc, 4);
  look(2);
  gset<uint8_t>(0x46901, 1);
  gset<uint8_t>(0x47718, 1);
  gset<int32_t>(0x47720, 3);
  // The battle object is part of the game object, so its address is a sum and not a word read from
  // memory.
  const uint32_t battle = game_ + 0x40518;
  g_ctrlui.flip_target = g_ctrlui.flip_command = 1;
  uint32_t n = media_fixture::fixture_calls();
  ctrlui_flip_lists_113(gctx_);
  EXPECT_EQ(calls_since(n), (std::vector<std::vector<uint32_t>>{{0x24, 2, battle, 3}}));
  gset<uint8_t>(0x47718, 0);
  n = media_fixture::fixture_calls();
  ctrlui_flip_lists_113(gctx_);
  EXPECT_EQ(calls_since(n), (std::vector<std::vector<uint32_t>>{{0x23, 1, battle}}));
  EXPECT_EQ(g_ctrlui.flip_command, 0);
  n = media_fixture::fixture_calls();
  ctrlui_flip_lists_113(gctx_);
  EXPECT_TRUE(calls_since(n).empty()) << "nothing left to flip";
}

TEST_F(CtrlUi113Library, TheBandWindowResetsTheScissorOnSlot1AndDrawsItsWindow) {
  gset<int32_t>(0x166dc, 4);
  look(2);
  const uint32_t list = alloc(0x200);
  gset<uint32_t>(0x46930, list);  // the member-status list: the band window in battle
  // The fraction is dropped: 180.7 gives the window width 180 expected below.
  cui_store<float>(list + 0x24, 180.7f);
  gctx_->r[0] = list;
  gctx_->r[1] = 0x77;
  const GuestContext113 before = *gctx_;
  uint32_t n = media_fixture::fixture_calls();
  ctrlui_site_run_113(gctx_, 0xcff30);
  auto calls = calls_since(n);
  // The count is asserted first because both entries are indexed afterwards.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<uint32_t>{0x26, 1, 0x77})) << "ResetScissor's r0 is slot 1";
  // DrawWindow (gc, graphics, 0, 0, 180, 109, 160) fills its body, in the
  // look's colour at the colour point.
  EXPECT_EQ(std::vector<uint32_t>(calls[1].begin(), calls[1].begin() + 7),
            (std::vector<uint32_t>{0x1f, 9, 0x77, 0, 0, 180, 109}));
  EXPECT_EQ(calls[1][7] & 0xffu, 0xffu) << "alpha 160 is 64 or more: 255";
  EXPECT_EQ(calls[1][7] >> 24, 0xffu);
  EXPECT_EQ(ctrlui_no_widen_113, 1);
  // The site runs two guest calls that use the registers, but the game goes on from this point
  // with its own values.
  EXPECT_EQ(std::memcmp(gctx_->r, before.r, sizeof before.r), 0) << "r0..r15 put back";
  // The colour point reached inside DrawWindow fills and clears the maps;
  // the outer point's come back.
  cui_maps_clear();
  // Stands for a mapping that the outer point is using: x20 in r7, stored plus one.
  cui_maps().reg[20] = 7 + 1;
  n = media_fixture::fixture_calls();
  ctrlui_hook_113(gctx_, 0x3f4980);
  EXPECT_EQ(calls_since(n).size(), 2u);
  // If the nested point's clear were not undone, the rest of the outer handler would find x20
  // without a place.
  EXPECT_EQ(cui_maps().reg[20], 8);
  cui_maps_clear();
}

// The title prompt asks the game's GetFontSize with the graphics object,
// measures and draws its words from the guest stack below sp (64 or 32 bytes
// under the 16-aligned sp) and gives sp and every register back.
TEST_F(CtrlUi113Library, TheTitlePromptDrawsItsWordsFromBelowSpAtTheGamesFontSize) {
  const PadUiGlyphWidthFn glyph = padui_glyph_width();
  // Without a host glyph function the width is the font size, 24, which keeps the numbers below
  // independent of any loaded artwork.
  padui_glyph_width_set(nullptr);
  const GpuPresentation presentation = gpu_presentation;
  // A drawable as large as the game's 640 x 384 units makes the scale 1.
  gpu_presentation.drawable_w = 640, gpu_presentation.drawable_h = 384;
  const uint32_t graphics = alloc(0x40), text = alloc(0x40);
  gset<uint32_t>(0x164dc, graphics);
  // The text buffers are found from sp rounded down to 16, so the test rounds in the same way.
  const uint32_t top = gctx_->r[13] & ~15u;
  // The first four characters as a 32-bit word, which is how a drawn text appears in the call log.
  const auto head = [](const char* s) {
    uint32_t v = 0;
    std::memcpy(&v, s, 4);
    return v;
  };
  // The measured text's address, checked apart.
  const std::vector<uint32_t> width = {0x1e, 2, graphics, 0};
  const auto draw = [&](const char* word, int32_t x) {
    return std::vector<uint32_t>{0x25, 4, game_, head(word), uint32_t(x), 320};
  };
  const std::vector<uint32_t> font = {0x49, 1, graphics};
  struct Case {
    const char* original;
    std::vector<std::vector<uint32_t>> calls;
  };
  // Font 24 at scale 1: "PRESS" 40, "TO START" 64, glyph 24, gaps 8 - 3 and
  // 8 + 3; the line centred on 320 at y 332 - 12.
  const Case cases[] = {
      {"TOUCH TO START", {font, width, width, draw("PRES", 248), draw("TO S", 328)}},
      {"Touchez l'ecran", {font, width, draw("Appu", 262)}},
  };
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    // The length plus one also copies the terminator, which matters because the second text
    // follows a different one in the same block.
    std::memcpy(guest_memory_base() + text, c.original, std::strlen(c.original) + 1);
    gctx_->r[0] = game_;
    gctx_->r[1] = text;
    const GuestContext113 before = *gctx_;
    const uint32_t n = media_fixture::fixture_calls();
    ctrlui_title_prompt_113(gctx_);
    std::vector<std::vector<uint32_t>> calls = calls_since(n);
    // The address of a measured text depends on sp, so it must be one of the two buffers and is
    // then set to 0 to match the template.
    for (std::vector<uint32_t>& call : calls)
      if (call.at(0) == 0x1e) {
        EXPECT_TRUE(call.at(3) == top - 64 || call.at(3) == top - 32) << std::hex << call.at(3);
        call.at(3) = 0;
      }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(std::memcmp(gctx_->r, before.r, sizeof before.r), 0) << "registers and sp back";
  }
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("title prompt: original \"TOUCH TO START\", font 24, \"PRESS\" 40, \"TO START\" 64, glyph "
                        "24.0 (game units)\n"));
  // Without the graphics object the game is not asked.
  gset<uint32_t>(0x164dc, 0);
  const uint32_t n = media_fixture::fixture_calls();
  ctrlui_title_prompt_113(gctx_);
  EXPECT_EQ(media_fixture::fixture_calls(), n);
  // The presentation and the glyph function are shared with other tests, so both get their saved
  // values back.
  gpu_presentation = presentation;
  padui_glyph_width_set(glyph);
}

// KelParticleManager::Draw (0x76ee4) in battle: pushed, lifted 20 units
// through the placed matrix calls, drawn once, popped; elsewhere as it is.
TEST_F(CtrlUi113Library, TheParticleSiteLiftsItsDrawTwentyUnitsInBattle) {
  look(2);
  const uint32_t manager = alloc(0x40), graphics = alloc(0x40);
  for (const int scene : {4, 3}) {
    SCOPED_TRACE(scene);
    gset<int32_t>(0x166dc, scene);
    const uint32_t n = media_fixture::fixture_calls();
    // The fixture calls the address in its fourth argument with the first ones, so the site is
    // reached from Thumb code as an ordinary call.
    guest_call_113(gctx_, media_fixture::symbol("fixture_thumb_call"), {manager, graphics, 0, 0x10076ee5});
    const std::vector<uint32_t> draw = {0x4a, 2, manager, graphics};
    const std::vector<std::vector<uint32_t>> lifted = {
        {0x40, 1, graphics}, {0x42, 4, graphics, 0, std::bit_cast<uint32_t>(-20.0f), 0}, draw, {0x41, 1, graphics}};
    // The order matters: the push comes before the shift and the pop after the draw, so the lift
    // does not leak into what is drawn next. The shift of -20 is logged as the bits of a float.
    EXPECT_EQ(calls_since(n), scene == 4 ? lifted : std::vector<std::vector<uint32_t>>{draw});
  }
}

// The active battler's sprite on the 1.1.3 layout (4-byte image addresses):
// the first row of a cell with an opaque pixel, plus the part's y offset.
TEST_F(CtrlUi113Library, TheBattlerSpriteTopIsTheFirstOpaqueRowOfItsParts) {
  // The search follows a chain: the battler's sprite, its frame, the frame's part list, the parts,
  // their cells, and the cell's image. The block sizes show the strides: 16 bytes for a frame, 8
  // for a list, 20 for a part, 10 for a cell and 4 for an image address.
  const uint32_t battler = alloc(0x600), sprite = alloc(0x120), frames = alloc(16 * 3), lists = alloc(8 * 2),
                 refs = alloc(20 * 2), cells = alloc(10 * 2), images = alloc(4 * 2), image = alloc(0x50),
                 other = alloc(0x50), pixels = alloc(1028 + 16 * 16);
  gset<uint32_t>(0x46910, battler);
  cui_store<uint32_t>(battler + 0x5f8, sprite);
  // Frame 2, and below it list 1, are used instead of 0, so that a wrong stride reads zeros and
  // fails.
  cui_store<int32_t>(sprite + 0xdc, 2);
  cui_store<uint32_t>(sprite + 0x108, frames);
  cui_store<uint32_t>(sprite + 0x110, lists);
  cui_store<uint32_t>(sprite + 0x114, refs);
  cui_store<uint32_t>(sprite + 0x104, cells);
  cui_store<uint32_t>(sprite + 0x7c, images);
  cui_store<int32_t>(frames + 16 * 2 + 4, 1);  // frame 2: part list 1
  cui_store<int16_t>(lists + 8 + 2, 2);        // two parts from ref 0
  cui_store<int32_t>(lists + 8 + 4, 0);
  const int16_t part[2][2] = {{0, 10}, {1, 2}};                    // cell, y offset
  const int16_t cell[2][5] = {{1, 0, 0, 8, 8}, {1, 8, 0, 8, 16}};  // image 1; x, y, w, h
  for (int p = 0; p < 2; ++p) {
    cui_store<int16_t>(refs + 20 * p, part[p][0]);
    cui_store<int16_t>(refs + 20 * p + 4, part[p][1]);
    for (int k = 0; k < 5; ++k) cui_store<int16_t>(cells + 10 * p + 2 * k, cell[p][k]);
  }
  // Slot 0 holds an image of another kind, slot 1 (4 bytes on) the cells'.
  cui_store<uint32_t>(images, other);
  cui_store<int32_t>(other + 0x10, 3);
  cui_store<uint32_t>(images + 4, image);
  cui_store<int32_t>(image + 0x10, 2);
  cui_store<uint32_t>(image + 0x40, 16);
  cui_store<uint32_t>(image + 0x48, pixels);
  // The palette starts at +4 with four bytes a colour, so 256 colours end at 1028, where the pixel
  // rows of 16 bytes begin. Alpha is the highest byte: 0xff for index 1 and 0 for index 2.
  cui_store<uint32_t>(pixels + 4 + 4 * 1, 0xff0000ffu);  // index 1 opaque
  cui_store<uint32_t>(pixels + 4 + 4 * 2, 0x00ffffffu);  // index 2 clear
  const auto top = [] {
    // If a search reported success without storing a row, -7 would show up and differ from both -1
    // and the expected rows.
    int row = -7;
    return enh_battler_sprite_top_113(&row) != 0 ? row : -1;
  };
  const auto pixel = [&](int x, int y, uint8_t index) { cui_store<uint8_t>(pixels + 1028 + 16 * y + x, index); };
  EXPECT_EQ(top(), -1) << "no opaque pixel";
  pixel(3, 1, 2);
  EXPECT_EQ(top(), -1) << "alpha 0";
  // x 4 lies in cell 0 only, which spans x 0 to 7, so just the first part can answer.
  pixel(4, 6, 1);
  EXPECT_EQ(top(), 16) << "cell 0 row 6 + 10";
  // x 9 lies in cell 1 only. Its row is lower in the image, but the smaller y offset puts it
  // higher on screen: 13 wins over 16.
  pixel(9, 11, 1);
  EXPECT_EQ(top(), 13) << "cell 1 row 11 + 2";
  // A negative frame number at +0xdc sends the search to the one at +0xd4.
  cui_store<int32_t>(sprite + 0xdc, -1);
  cui_store<int32_t>(sprite + 0xd4, 2);
  EXPECT_EQ(top(), 13) << "the fallback frame";
  cui_store<int32_t>(sprite + 0xd4, 513);
  EXPECT_EQ(top(), -1) << "a frame out of range";
  cui_store<int32_t>(sprite + 0xd4, 2);
  // The table's address is 16 bytes below the 32-bit limit, so the read must be refused and
  // reported as no result.
  cui_store<uint32_t>(sprite + 0x104, 0xfffffff0u);
  EXPECT_EQ(top(), -1) << "cells past the end of guest memory";
}

// With the enhancements' touch-rectangle hook at 0x7be7e the installer
// leaves that point to it (its handler runs the rows): 133 points. A fresh
// process, since hooks stay for the life of one.
int touch_rect_hook(GuestContext113*, uint32_t, uint64_t) { return kJitHookRunOriginal; }
// A point that already has a hook keeps it, so the count is one less than the 134 of the normal
// install and the point still carries the first hook's name.
TEST(PadUi113DeathTest, TheTouchRectangleHookKeepsItsPoint) {
  if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
  // The threadsafe style starts the test binary again for the child process, which therefore
  // begins without the hooks that earlier tests installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Success needs both the exit code 0 and the matching line on stderr; a library that fails to
  // load leaves with 2 and so fails the test.
  EXPECT_EXIT(
      {
        if (!media_fixture::load()) std::_Exit(2);
        jit_hook_replace(0x1007be7f, touch_rect_hook, 0, "KelTouchPanel::SetTouchRect (test)");
        ctrlui_settings_apply(2, 0);
        padui_install_hooks();
        std::fprintf(stderr, "points %d, owner %s\n", ctrlui_site_points_hooked_113(), jit_hook_name(0x1007be7e));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "points 133, owner KelTouchPanel::SetTouchRect \\(test\\)");
}

}  // namespace
