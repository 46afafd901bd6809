// The message window's steps (typing rules, pages, the scroll, the hold and
// the closing triggers) and its drawing in the frame lists, compared with the
// drawing kit's calls that the window stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font_text.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/message_window_fixture.h"
#include "runtime/guest_hooks.h"

namespace message_test {
namespace {

using S = SystemBytes;

class MessageStepTest : public MessageWindowTest {
 protected:
  // state/page/complete/shown after each of n steps, with the confirm key
  // pressed on the steps listed.
  std::vector<std::string> run(int n, std::initializer_list<int> key_steps = {}) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
      gc()->key_trigger = std::find(key_steps.begin(), key_steps.end(), i) != key_steps.end() ? 0x20u : 0u;
      call(FieldClass_MoveMessage, {field_addr()});
      const FieldMessageInfo& m = message();
      out.push_back(std::to_string(m.state) + "/" + std::to_string(m.page) + "/" + std::to_string(m.page_lines) + "/" +
                    std::to_string(m.shown_bytes));
    }
    gc()->key_trigger = 0;
    return out;
  }
};

// Each typing rule through the speed table: whole page, whole line (also
// the instant speed's completion), two bytes, a byte every second step, a
// byte a step; a value without a rule types nothing; the confirm key or a
// released touch completes the line being typed.
TEST_F(MessageStepTest, TypingRules) {
  struct Case {
    const char* name;
    int32_t speed;
    std::vector<std::string> steps;
    bool release = false;
  };
  const std::vector<Case> cases = {
      {"whole page", 0, {"1/0/2/0", "3/0/2/0"}},
      {"instant: a line a step", S::kInstantSpeed, {"1/0/1/0", "1/0/2/0", "3/0/2/0"}},
      {"two bytes", 2, {"1/0/0/2", "1/0/1/0", "1/0/2/0", "3/0/2/0"}},
      {"every second step",
       3,
       {"1/0/0/0", "1/0/0/1", "1/0/0/1", "1/0/0/2", "1/0/0/2", "1/0/0/3", "1/0/0/3", "1/0/1/0", "1/0/1/0", "1/0/1/1",
        "1/0/1/1", "1/0/2/0", "3/0/2/0"}},
      {"a byte a step", 4, {"1/0/0/1", "1/0/0/2", "1/0/0/3", "1/0/1/0", "1/0/1/1", "1/0/2/0", "3/0/2/0"}},
      {"no rule", 9, {"1/0/0/0", "1/0/0/0", "1/0/0/0"}},
      {"a released touch", 9, {"1/0/1/0", "1/0/2/0", "3/0/2/0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install({"abcd", "ef"}, 1, 6, c.speed);
    panel_state().release[0] = c.release;
    EXPECT_EQ(run(static_cast<int>(c.steps.size())), c.steps);
    panel_state().release[0] = false;
  }
  // The confirm key completes the line on its step.
  install({"abcd", "ef"}, 1, 6, 4);
  EXPECT_EQ(run(3, {2}), (std::vector<std::string>{"1/0/0/1", "1/0/1/0", "1/0/1/1"}));
}

// K + 1 lines at the instant speed and at a typing speed: the first page
// fills, waits for the key, scrolls for the scroll steps, then the instant
// speed shows the last line at once and a typing speed types it; the key
// then closes the window (flag 2) or leaves it in state 4, each with
// trigger 9, and each taken input sets the App's input bit and uses the tap.
TEST_F(MessageStepTest, PagesScrollAndClose) {
  struct Case {
    const char* name;
    int32_t speed;
    uint32_t flags;
    std::vector<std::string> tail;  // after the scroll
  };
  const std::vector<Case> cases = {
      {"instant, close", S::kInstantSpeed, 6, {"3/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "0/1/1/0"}},
      {"instant, stay", S::kInstantSpeed, 4, {"3/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "4/1/1/0"}},
      {"typing, close", 2, 6, {"1/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "3/1/1/0", "0/1/1/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install({"ab", "cd", "ef", "gh"}, 3, c.flags, c.speed);
    message().page_lines = 3;
    field().trigger_count = 0;
    panel_state().latched[0] = true;
    app_.key_trigger_extra = 0;
    // The page delay passes, the key is taken on the sixth step.
    EXPECT_EQ(run(6, {6}),
              (std::vector<std::string>{"3/0/3/0", "3/0/3/0", "3/0/3/0", "3/0/3/0", "3/0/3/0", "3/0/3/0"}));
    EXPECT_EQ(message().requested_state, 2);
    EXPECT_EQ(app_.key_trigger_extra, 0x800000u);
    EXPECT_FALSE(panel_state().latched[0]);
    EXPECT_EQ(run(S::kScrollSteps), (std::vector<std::string>(S::kScrollSteps, "2/0/3/0")));
    const int n = static_cast<int>(c.tail.size());
    std::vector<std::string> tail = run(n - 2);
    for (const std::string& s : run(2, {1})) tail.push_back(s);  // the key on the last page, past the page delay
    EXPECT_EQ(tail, c.tail);
    EXPECT_EQ(message().requested_state, c.tail.back()[0] - '0');
    EXPECT_EQ(triggers(), (std::vector<std::array<int32_t, 2>>{{9, 0}}));
  }
}

// Flag 1 turns pages before the page delay and without input, but the last
// page still waits for input unless flag 4 is clear; flags 2 without 4 close
// after the page delay; flag 8 opens the choice state at once on the last
// page; a hold of 1 lasts one step in state 5; with no input and flag 4 the
// page waits.
TEST_F(MessageStepTest, FullPageFlags) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t lines, hold;
    int leaves_at;  // the step that requests the next state, 0 none in 12
    int32_t next;
  };
  const std::vector<Case> cases = {
      {"auto page, more pages", 1 | 4, 4, 0, 1, 2},
      {"auto page, last page waits", 1 | 4, 3, 0, 0, 0},
      {"auto page, last page without 4", 1 | 2, 3, 0, S::kPageDelay, 0},
      {"close without 4", 2, 3, 0, S::kPageDelay, 0},
      {"reset flags wait", 6, 3, 0, 0, 0},
      {"choice on the last page", 8 | 4, 3, 0, 1, 4},
      {"choice with more pages", 8 | 1 | 4, 4, 0, 1, 2},
      {"hold", 2, 3, 1, S::kPageDelay, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines(static_cast<size_t>(c.lines), "x");
    install(lines, 3, c.flags, 4);
    message().page_lines = 3;
    message().hold = c.hold;
    int at = 0;
    for (int i = 1; i <= 12 && at == 0; ++i) {
      run(1);
      if (message().requested_state != 3) at = i;
    }
    EXPECT_EQ(at, c.leaves_at);
    if (at != 0) {
      EXPECT_EQ(message().requested_state, c.next);
    }
  }
  // Hold 1: one step in state 5, then state 0 with flag 2 (4 without).
  for (uint32_t flags : {2u, 0u}) {
    install({"x"}, 5, flags, 4);
    message().hold = 1;
    EXPECT_EQ(run(2), (std::vector<std::string>{"5/0/0/0", flags != 0 ? "0/0/0/0" : "4/0/0/0"}));
  }
}

// Entering states 0 and 4 raises trigger 9; state 0 clears flag 8, state 4
// keeps it; other states raise nothing.
TEST_F(MessageStepTest, ClosingTriggers) {
  for (int32_t next : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(next);
    install({"x"}, 3, 8 | 6, 4);
    message().requested_state = next;
    field().trigger_count = 0;
    call(FieldClass_MoveMessage, {field_addr()});
    const bool raises = next == 0 || next == 4;
    EXPECT_EQ(triggers().size(), raises ? 1u : 0u);
    if (raises) {
      EXPECT_EQ(triggers()[0], (std::array<int32_t, 2>{9, 0}));
    }
    EXPECT_EQ(message().flags & 8, next == 0 ? 0u : 8u);
    EXPECT_EQ(message().step, next == 0 ? 0 : 1);
  }
}

TEST_F(MessageStepTest, ActiveStates) {
  const bool active[] = {false, true, true, true, false, true};
  for (int32_t s = 0; s < 6; ++s) {
    message().state = s;
    EXPECT_EQ(call(FieldClass_IsMessageActive, {field_addr()}) & 0xff, active[s] ? 1u : 0u) << s;
  }
}

// Lines per page 0 counts as 1 (a page of one line), scroll steps 0 end the
// scroll on its first step; either else would never leave its state.
TEST_F(MessageStepTest, ZeroPageWordsStillEnd) {
  system_[112] = 0;
  install({"ab", "cd"}, 1, 6, S::kInstantSpeed);
  EXPECT_EQ(run(2), (std::vector<std::string>{"1/0/1/0", "3/0/1/0"}));
  system_[109] = 0;
  message().requested_state = 2;
  EXPECT_EQ(run(2), (std::vector<std::string>{"2/0/1/0", "3/1/1/0"}));
}

// A state whose table entry is none of the handlers ends the program.
TEST_F(MessageStepTest, UnknownStateHandlerIsFatal) {
  image().write(kStateTable + 2, uint16_t{7});
  install({"x"}, 2, 6, 4);
  EXPECT_EXIT(call(FieldClass_MoveMessage, {field_addr()}), testing::ExitedWithCode(1), "0x31900e");
}

// ---- Drawing --------------------------------------------------------------------------------

class MessageDrawTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    cell(149, 0, 0, 0, 16, 12);
  }
  Vertices draw() {
    return vertices([&] { call(FieldClass_DrawMessage, {field_addr(), self()}); });
  }
  // The plate, window, lines (text, x, y) and page icon y (0 none) drawn
  // directly as the window stands for them.
  struct Line {
    std::string text;
    int32_t x, y;
  };
  Vertices expected(int32_t y, const std::string& name, int32_t plate_y, const std::vector<Line>& lines,
                    int32_t icon_y = 0) {
    if (!name.empty()) prepare(name);  // the glyphs in the atlas before either draw
    for (const Line& l : lines) prepare(l.text);
    return reference([&] {
      if (!name.empty()) {
        set_size(20);
        const int32_t w = std::max(width(name) + 48, 160);
        call(GameClass_DrawWindow, {game(), self(), 80, word(plate_y), word(w), 36, 200});
        call(GameClass_SetColor, {game(), self(), 0xffffffffu});
        call(GameClass_DrawString, {game(), self(), text(name), word(80 + w / 2), word(plate_y + 18), 18});
        set_size(16);
      }
      call(GameClass_DrawWindow, {game(), self(), 80, word(y), 480, 92, 200});
      set_size(20);
      call(GameClass_SetColor, {game(), self(), 0xffffffffu});
      for (const Line& l : lines) call(GameClass_DrawString, {game(), self(), text(l.text), word(l.x), word(l.y), 9});
      set_size(16);
      if (icon_y != 0)
        call(GameClass_DrawIcon, {game(), self(), 149, 36, 0, 200, 0xffffff00u}, {544.0f, static_cast<float>(icon_y)});
    });
  }
};

// The window at (80, 292) at the bottom and at y 0 otherwise; the name plate
// max(text + 48, 160) wide above the window at the bottom, at y - 92 on a
// top window and at the window's y elsewhere; no plate for an empty name or
// while the money window shows.
TEST_F(MessageDrawTest, WindowAndNamePlate) {
  struct Case {
    int32_t position;
    std::string name;
    bool money;
    int32_t y, plate_y;
  };
  const std::vector<Case> cases = {
      {1, "Rain", false, 292, 256}, {0, "Rain", false, 0, -92},
      {2, "Rain", false, 0, 0},     {1, "A much longer speaker", false, 292, 256},
      {1, "", false, 292, 0},       {1, "Rain", true, 292, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    SCOPED_TRACE(c.name);
    install({"First line"}, 4, 6, 4);
    message().page_lines = 1;
    message().position = c.position;
    if (!c.name.empty()) set_name(c.name);
    field().money_window_shown = c.money;
    const Vertices want = expected(c.y, c.money ? "" : c.name, c.plate_y, {{"First line", 122, c.y + 12}});
    EXPECT_EQ(draw(), want);
  }
}

// Lines at x 122, centred (2, also with 4) or right-aligned (4) in 396; the
// block of lines moved down by half the free height (0x20, also with 0x40)
// or all of it (0x40).
TEST_F(MessageDrawTest, LineAlignment) {
  const std::vector<std::string> lines = {"One", "Second line"};
  const int32_t w0 = width("One"), w1 = width("Second line");  // at the window's size 20
  ASSERT_GT(w1, w0);
  struct Case {
    uint32_t layout;
    int32_t x0, x1, dy;
  };
  const int32_t c0 = 122 + (396 - w0) / 2, c1 = 122 + (396 - w1) / 2;
  const std::vector<Case> cases = {
      {0, 122, 122, 0},     {2, c0, c1, 0},       {4, 122 + 396 - w0, 122 + 396 - w1, 0},
      {6, c0, c1, 0},       {0x20, 122, 122, 10}, {0x40, 122, 122, 20},
      {0x60, 122, 122, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    install(lines, 4, 6, 4);
    message().page_lines = 2;
    message().position = 1;
    message().layout_flags = c.layout;
    const Vertices want = expected(292, "", 0, {{lines[0], c.x0, 304 + c.dy}, {lines[1], c.x1, 328 + c.dy}});
    EXPECT_EQ(draw(), want);
  }
}

// In state 3 the page icon at (544, y + 86), 2 lower on the steps with none
// of the blink mask's bits; in the scroll the page moves up 80 units over the
// scroll steps; while typing, the line being typed shows its first shown + 1
// bytes, or the whole line once they reach its length.
TEST_F(MessageDrawTest, PageIconScrollAndTypedLine) {
  struct Case {
    const char* name;
    int32_t state, step, complete, shown;
    std::vector<Line> lines;
    int32_t icon_y;
  };
  const std::vector<Case> cases = {
      {"icon low", 3, 16, 2, 0, {{"abcd", 122, 304}, {"ef", 122, 328}}, 292 + 88},
      {"icon high", 3, 8, 2, 0, {{"abcd", 122, 304}, {"ef", 122, 328}}, 292 + 86},
      {"scroll step 2", 2, 2, 2, 0, {{"abcd", 122, 292 + 12 - 32}, {"ef", 122, 292 + 12 - 32 + 24}}, 0},
      {"scroll end", 2, 5, 2, 0, {{"abcd", 122, 292 + 12 - 80}, {"ef", 122, 292 + 12 - 80 + 24}}, 0},
      {"typing", 1, 3, 0, 1, {{"ab", 122, 304}}, 0},
      {"typing second", 1, 3, 1, 0, {{"abcd", 122, 304}, {"e", 122, 328}}, 0},
      {"typed whole", 1, 3, 1, 2, {{"abcd", 122, 304}, {"ef", 122, 328}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install({"abcd", "ef"}, c.state, 6, 4);
    message().position = 1;
    message().step = c.step;
    message().page_lines = c.complete;
    message().shown_bytes = c.shown;
    const Vertices want = expected(292, "", 0, c.lines, c.icon_y);
    EXPECT_EQ(draw(), want);
  }
}

// A typed part longer than the buffer holds is cut at 127 bytes, the
// buffer's last byte left 0.
TEST_F(MessageDrawTest, LongTypedPartStaysTerminated) {
  const std::string line(200, 'w');
  install({line}, 1, 6, 4);
  message().position = 1;
  message().shown_bytes = 150;
  const Vertices want = expected(292, "", 0, {{std::string(127, 'w'), 122, 304}});
  EXPECT_EQ(draw(), want);
}

}  // namespace
}  // namespace message_test
