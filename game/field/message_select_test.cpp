// Opening a message window (the text split into lines, the speaker, the
// start state, a carried-over page) and the choice window over it (its
// rectangle, texts and list settings, the decision that a widget result
// reports, the hook that may change it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/list_entry_message.guest.h"
#include "game/field/field_messages.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/message_window_fixture.h"
#include "game/ui/list_control.guest.h"
#include "runtime/guest_hooks.h"

namespace message_test {
namespace {

using S = SystemBytes;

class MessageOpenTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    gc()->language = 1;
  }
  void TearDown() override {
    call(FieldClass_ReleaseMessageInfo, {field_addr()});
    MessageWindowTest::TearDown();  // the choice widget deletes the list it holds
  }
  // SetMessage as a command calls it.
  void open(int32_t kind, int32_t index, int32_t position, int32_t hold, int32_t speed, int32_t layout, uint32_t flags,
            bool default_speed, bool keep) {
    call_stack(FieldClass_SetMessage,
               {field_addr(), word(kind), word(index), word(position), word(hold), word(speed), word(layout), flags},
               {default_speed ? 1u : 0u, keep ? 1u : 0u});
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int i = 0; i < message().line_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(message().lines + 8 * static_cast<uint64_t>(i))));
    return out;
  }
  std::string name() { return message().name != 0 ? guest_ptr<const char>(message().name) : "(none)"; }
};

// The text's own line breaks split it; with a wrapping language a long line
// wraps at 396 units, languages 0 and 5 keep it whole; the window's words
// are the command's, the speed the instant speed when the default is asked
// for; the speaker comes from the name list (kind 0) or is the fixed empty
// name (a system message).
TEST_F(MessageOpenTest, OpensTheTextAsLines) {
  const std::string long_line = "a rather long line of text that the window cannot hold in one row of 396 units";
  story({{"First\nSecond", "Rain"}, {long_line, ""}});
  open(0, 0, 1, 3, 4, 2, 6, false, false);
  EXPECT_EQ(lines(), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(name(), "Rain");
  const FieldMessageInfo& m = message();
  EXPECT_EQ(m.state, 1);
  EXPECT_EQ(m.requested_state, 1);
  EXPECT_EQ(m.speed, 4);
  EXPECT_EQ(m.layout_flags, 2u);
  EXPECT_EQ(m.flags, 6u);
  EXPECT_EQ(m.position, 1);
  EXPECT_EQ(m.hold, 3);
  EXPECT_EQ(m.page_lines, 0);
  EXPECT_EQ(m.page, 0);
  open(0, 1, 0, 0, 4, 0, 2, true, false);
  EXPECT_GT(message().line_count, 1);
  EXPECT_EQ(message().speed, S::kInstantSpeed);
  for (int32_t language : {0, 5}) {
    gc()->language = language;
    open(0, 1, 0, 0, 4, 0, 2, true, false);
    EXPECT_EQ(lines(), (std::vector<std::string>{long_line})) << language;
  }
  messages_[7] = text("System text");
  open(1, 7, 2, 0, 3, 0, 6, false, false);
  EXPECT_EQ(lines(), (std::vector<std::string>{"System text"}));
  EXPECT_EQ(name(), "");
}

// An instant speed of 0 opens every window in state 3 with its first page
// whole, whatever the command's speed.
TEST_F(MessageOpenTest, InstantSpeedZeroShowsThePage) {
  system_[110] = 0;
  story({{"1\n2\n3\n4", ""}, {"only", ""}});
  open(0, 0, 1, 0, 4, 0, 6, false, false);
  EXPECT_EQ(message().state, 3);
  EXPECT_EQ(message().page_lines, S::kLinesPerPage);
  open(0, 1, 1, 0, 2, 0, 6, false, false);
  EXPECT_EQ(message().state, 3);
  EXPECT_EQ(message().page_lines, 1);
}

// keepPage carries the previous window's current page over as the first K
// lines (copies of the empty text where that page was short) and scrolls
// them out; the previous window's other lines are freed.
TEST_F(MessageOpenTest, KeepPageCarriesThePreviousPage) {
  story({{"p0\np1\np2\np3", "A"}, {"n0\nn1", "B"}});
  open(0, 0, 1, 0, 4, 0, 6, false, false);
  message().page = 1;  // its second page holds one line
  open(0, 1, 1, 0, 4, 0, 6, false, true);
  EXPECT_EQ(lines(), (std::vector<std::string>{"p3", "", "", "n0", "n1"}));
  EXPECT_EQ(message().state, 2);
  EXPECT_EQ(message().page_lines, S::kLinesPerPage);
  EXPECT_EQ(name(), "B");
  // The scroll ends in the new page: complete lines counted from line K.
  for (int i = 0; i < S::kScrollSteps + 1; ++i) call(FieldClass_MoveMessage, {field_addr()});
  EXPECT_EQ(message().page, 1);
  EXPECT_EQ(message().state, 1);
}

TEST_F(MessageOpenTest, YesNoAndDivergeWords) {
  messages_[9] = text("Go on?");
  call(FieldClass_SetMessageYesNo, {field_addr(), 1, 9, 0});
  const FieldMessageInfo& m = message();
  EXPECT_EQ(lines(), (std::vector<std::string>{"Go on?"}));
  EXPECT_EQ(m.layout_flags, 17u);
  EXPECT_EQ(m.flags, 6u | 8u);
  EXPECT_EQ(m.speed, S::kInstantSpeed);
  EXPECT_EQ(m.hold, 0);
  EXPECT_EQ(m.position, 0);
  message().flags = 0;
  call(FieldClass_SetMessageDiverge, {field_addr(), 2});
  EXPECT_EQ(message().position, 2);
  EXPECT_EQ(message().flags, 8u);
  call(FieldClass_SetDivergeInfo, {field_addr(), 1, 3, 9, 1});
  EXPECT_EQ(field().select.source, 1);
  EXPECT_EQ(field().select.selected, 3);
  EXPECT_EQ(field().select.count, 6);  // kept within the six entries
  EXPECT_EQ(call(FieldClass_IsSelectReturnEnabled, {field_addr()}) & 0xff, 1u);
  call(FieldClass_SetDivergeOption, {field_addr(), 11, 12});
  EXPECT_EQ(field().select.option[0], 11);
  EXPECT_EQ(field().select.option[1], 12);
  // Entries 0-5 are stored; others leave the record as it was.
  const FieldSelectInfo before = field().select;
  for (int32_t i : {-1, 6, 100}) call(FieldClass_SetDivergeParam, {field_addr(), word(i), 5, 6});
  EXPECT_EQ(std::memcmp(&before, &field().select, sizeof before), 0);
  call(FieldClass_SetDivergeParam, {field_addr(), 5, 21, 22});
  EXPECT_EQ(field().select.choices[5][0], 21);
  EXPECT_EQ(field().select.choices[5][1], 22);
}

// ---- The choice window ----------------------------------------------------------------------

class MessageChoiceTest : public MessageOpenTest {
 protected:
  void SetUp() override {
    MessageOpenTest::SetUp();
    story({{"Left", ""}, {"Straight on", ""}, {"A much wider choice text", ""}, {"4", ""}, {"5", ""}, {"6", ""}});
  }
  void choose(int32_t source, int32_t count, int32_t position) {
    message().flags = 6 | 8;
    message().position = position;
    call(FieldClass_SetDivergeInfo, {field_addr(), word(source), 0, word(count), 0});
    for (int32_t i = 0; i < count; ++i)
      call(FieldClass_SetDivergeParam, {field_addr(), word(i), word(i), word(100 + i)});
    call(FieldClass_StartMessageSelect, {field_addr()});
  }
  JobsMenuListControl* list() { return guest_ptr<JobsMenuListControl>(field().list_control); }
  std::array<float, 4> rect() {
    const MenuItem* m = item(field().list_control);
    return {m->x, m->y, m->w, m->h};
  }
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (int i = 0; i < list()->item_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_ptr<JobsMenuListItem>(list()->items)[i].message));
    return out;
  }
};

// Three choices at the bottom: 148 high with the bottom edge at 292; at the
// top the window starts at y 92; six are cut to 288; the width is the widest
// text + 60, at least 80, with the right edge at 604; a yes/no question
// takes system messages 1 and 2.
TEST_F(MessageChoiceTest, WindowRectangleAndTexts) {
  struct Case {
    int32_t source, count, position;
    std::vector<std::string> texts;
    float y, h;
  };
  const std::vector<Case> cases = {
      {1, 3, 1, {"Left", "Straight on", "A much wider choice text"}, 144, 148},
      {1, 3, 0, {"Left", "Straight on", "A much wider choice text"}, 92, 148},
      {1, 2, 2, {"Left", "Straight on"}, 0, 100},
      {1, 6, 1, {"Left", "Straight on", "A much wider choice text", "4", "5", "6"}, 4, 288},
      {0, 2, 1, {"Yes", "No, not now"}, 192, 100},
      {0, 5, 1, {"Yes", "No, not now"}, 192, 100},  // a question keeps its two texts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.back() + " " + std::to_string(c.count) + " at " + std::to_string(c.position));
    int32_t wd = 80;
    for (const std::string& t : c.texts) wd = std::max(wd, width(t) + 60);
    choose(c.source, c.count, c.position);
    EXPECT_EQ(entries(), c.texts);
    EXPECT_EQ(rect(), (std::array<float, 4>{static_cast<float>(600 - wd), c.y, static_cast<float>(wd + 4), c.h}));
    EXPECT_EQ(list()->cell_width, static_cast<float>(wd));
    EXPECT_EQ(list()->row_count, static_cast<int32_t>(c.texts.size()));
    EXPECT_EQ(item(field().list_control)->id, 1);
    EXPECT_EQ(item(field().list_control)->select_mode, 2);
    EXPECT_EQ(list()->column_count, 1);
    EXPECT_EQ(list()->show_cursor, 1);
    EXPECT_EQ(list()->cell_height, 48.0f);
    EXPECT_EQ(list()->text_offset_x, 12.0f);
    EXPECT_EQ(list()->text_offset_y, 24.0f);
    EXPECT_EQ(guest_read<uint16_t>(field().list_control + 224), 17);
    EXPECT_EQ(items_of(widget(field().choice_widget)->items), (std::vector<uint64_t>{field().list_control}));
  }
  // The left edge never below x 8.
  messages_[2] = text(std::string(90, 'W'));
  choose(0, 2, 1);
  EXPECT_EQ(rect()[0], 8.0f);
  // Without flag 8 nothing is built.
  const uint64_t before = field().list_control;
  message().flags = 6;
  call(FieldClass_StartMessageSelect, {field_addr()});
  EXPECT_EQ(field().list_control, before);
}

// A result that names item 1 decides: the choice is stored, trigger 7 with
// it raised, the window asked to close, false returned; a controller hook
// may write that result; a window of one choice never decides.
TEST_F(MessageChoiceTest, DecisionFromTheWidgetResult) {
  static int32_t chosen = -1;
  static uint64_t hook_widget = 0;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site == 0x3c5854 && chosen >= 0) {
      hook_widget = c->x[20];
      guest_write<uint64_t>(c->x[20] + 0x40, 0x100000001ull);
      guest_write<int32_t>(c->x[20] + 0x48, chosen);
    }
    return 0;
  });
  struct Case {
    int32_t count, chosen;
    bool hook_on, decides;
  };
  for (const Case& c :
       std::vector<Case>{{3, 2, true, true}, {3, 2, false, false}, {1, 0, true, false}, {2, -1, true, false}}) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.chosen) + (c.hook_on ? " hooked" : ""));
    choose(1, c.count, 1);
    guest_hook_switch_set(kHookSwitchCtrlUi, c.hook_on);
    chosen = c.chosen;
    field().trigger_count = 0;
    message().requested_state = 4;
    const bool more = (call(FieldClass_MoveMessageSelect, {field_addr()}) & 0xff) != 0;
    EXPECT_EQ(more, !c.decides);
    EXPECT_EQ(triggers().size(), c.decides ? 1u : 0u);
    if (c.decides) {
      EXPECT_EQ(hook_widget, field().choice_widget);
      EXPECT_EQ(triggers()[0], (std::array<int32_t, 2>{7, c.chosen}));
      EXPECT_EQ(field().select.selected, c.chosen);
      EXPECT_EQ(message().requested_state, 0);
    } else {
      EXPECT_EQ(message().requested_state, 4);
    }
  }
  chosen = -1;
}

}  // namespace
}  // namespace message_test
