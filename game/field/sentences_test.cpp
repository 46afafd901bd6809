// Full-screen sentences: the slots the command takes, their timing through
// the appear, shown and disappear states, the wait for the player, the end
// trigger, and their drawing in the frame lists by mode and alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/message_window_fixture.h"
#include "game/field/sentences.guest.h"

namespace message_test {
namespace {

class SentenceTest : public MessageWindowTest {
 protected:
  void SetUp() override {
    MessageWindowTest::SetUp();
    gc()->language = 1;
    call(FieldClass_InitSentence, {field_addr()});
    call(FieldClass_InitSentenceInfo, {field_addr()});
    story({{"One line", ""}, {"L0\nL1\nL2\nL3", ""}, {"Short", ""}});
  }
  void TearDown() override {
    call(FieldClass_ReleaseSentence, {field_addr()});
    MessageWindowTest::TearDown();
  }
  struct Op {
    int16_t index, t1, t2;
    uint8_t mode, align, spacing;
    int16_t x, y, w, h;
    uint8_t wait;
    std::array<uint8_t, 3> c1{255, 255, 255}, c2{0, 0, 0};
  };
  // The SENTENCE command's bytes; the slot it took, 0 for none.
  uint64_t start(const Op& o) {
    std::vector<uint8_t>& b = ops_.emplace_back(25, 0);
    auto be = [&](int at, int16_t v) {
      b[at] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
      b[at + 1] = static_cast<uint8_t>(v);
    };
    be(1, o.index), be(3, o.t1), be(5, o.t2);
    b[7] = o.mode, b[8] = o.align, b[9] = o.spacing;
    be(10, o.x), be(12, o.y), be(14, o.w), be(16, o.h);
    b[18] = o.wait;
    for (int i = 0; i < 3; ++i) b[19 + i] = o.c1[i], b[22 + i] = o.c2[i];
    return call(FieldClass_ScriptSentence, {field_addr(), guest_addr(b.data())});
  }
  uint64_t slot_addr(int i) { return guest_addr(&field().sentences[i]); }
  // "state:step" of slots 0 and 1 after each of n steps.
  std::vector<std::string> run(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      call(FieldClass_MoveSentence, {field_addr()});
      const FieldSentenceSlot* s = field().sentences;
      out.push_back(std::to_string(s[0].state) + ":" + std::to_string(s[0].step) + " " + std::to_string(s[1].state) +
                    ":" + std::to_string(s[1].step));
    }
    return out;
  }
  std::deque<std::vector<uint8_t>> ops_;
};

// Two sentences on one step take slots 0 and 1; each runs appear (T1), shown
// (T2) and disappear (T3 = T1) and frees its lines on leaving; a third after
// the first has ended takes slot 0 again; trigger 10 comes a step after the
// last one ends, with the sentence mode reset.
TEST_F(SentenceTest, SlotsTimingAndTheEndTrigger) {
  EXPECT_EQ(start({0, 2, 3, 0, 0, 0, 10, 20, 300, 60, 1}), slot_addr(0));
  EXPECT_EQ(start({0, 0, 1, 0, 0, 0, 10, 20, 300, 60, 0}), slot_addr(1));
  const FieldSentenceSlot& s0 = field().sentences[0];
  EXPECT_EQ(s0.line_count, 1);
  EXPECT_EQ(s0.disappear_time, 2);
  EXPECT_EQ(s0.flags, 1u | 4u);
  EXPECT_EQ(field().sentences[1].flags, 0u);
  EXPECT_EQ(field().sentences[1].state, 2);
  EXPECT_NE(field().sentence_lines[0], 0u);
  EXPECT_EQ(field().sentence_mode, 1);
  EXPECT_EQ(run(8), (std::vector<std::string>{"1:1 2:1", "1:2 0:1", "2:1 0:1", "2:2 0:1", "2:3 0:1", "3:1 0:1",
                                              "3:2 0:1", "0:1 0:1"}));
  EXPECT_EQ(field().sentence_lines[0], 0u);
  EXPECT_EQ(field().sentence_lines[1], 0u);
  EXPECT_EQ(start({2, 1, 1, 0, 0, 0, 10, 20, 300, 60, 0}), slot_addr(0));
  field().trigger_count = 0;
  EXPECT_EQ(run(4), (std::vector<std::string>{"1:1 0:1", "2:1 0:1", "3:1 0:1", "0:1 0:1"}));
  EXPECT_TRUE(triggers().empty());
  EXPECT_EQ(field().sentence_mode, 1);
  run(1);
  EXPECT_EQ(triggers(), (std::vector<std::array<int32_t, 2>>{{10, 0}}));
  EXPECT_EQ(field().sentence_mode, 0);
  EXPECT_EQ(field().sentences[0].step, 0);
  EXPECT_EQ(field().sentences[5].index, 5);
}

// A show time of 0 waits for the confirm key or a released touch, then
// disappears over T3, or ends at once when T3 is 0; mode 2 divides T1 by the
// line count.
TEST_F(SentenceTest, ShowTimeZeroWaitsForThePlayer) {
  start({0, 0, 0, 0, 0, 0, 0, 0, 100, 40, 0});
  EXPECT_EQ(field().sentences[0].flags, 2u);
  EXPECT_EQ(run(4), (std::vector<std::string>{"2:1 0:0", "2:2 0:0", "2:3 0:0", "2:4 0:0"}));
  EXPECT_EQ(field().sentences[0].state, 2);
  gc()->key_trigger = 0x20;
  run(1);
  gc()->key_trigger = 0;
  EXPECT_EQ(field().sentences[0].requested_state, 0);
  start({1, 8, 0, 2, 0, 0, 0, 0, 100, 200, 0});
  const FieldSentenceSlot& s1 = field().sentences[1];
  EXPECT_EQ(s1.disappear_time, 2);  // 8 / 4 lines
  EXPECT_EQ(s1.flags, 2u | 4u);
  for (int i = 0; i < 12; ++i) run(1);
  EXPECT_EQ(s1.state, 2);
  panel_state().release[0] = true;
  run(1);
  panel_state().release[0] = false;
  EXPECT_EQ(s1.requested_state, 3);
  EXPECT_EQ(run(2).back().substr(4), "3:2");
  EXPECT_EQ(s1.requested_state, 0);
}

// With every slot taken the command gets no slot; the query is true only
// then.
TEST_F(SentenceTest, SixteenSlots) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(call(FieldClass_IsSentenceActive, {field_addr()}) & 0xff, 0u) << i;
    EXPECT_EQ(start({0, 5, 5, 0, 0, 0, 0, 0, 100, 40, 0}), slot_addr(i));
  }
  EXPECT_EQ(call(FieldClass_IsSentenceActive, {field_addr()}) & 0xff, 1u);
  EXPECT_EQ(start({0, 5, 5, 0, 0, 0, 0, 0, 100, 40, 0}), 0u);
}

// ---- Drawing --------------------------------------------------------------------------------

class SentenceDrawTest : public SentenceTest {
 protected:
  struct Line {
    std::string text;
    int32_t x, y, anchor;
    std::array<int32_t, 3> rgb;
  };
  Vertices draw() {
    return vertices([&] { call(FieldClass_DrawSentence, {field_addr(), self()}); });
  }
  Vertices expected(const std::vector<Line>& lines) {
    if (lines.empty()) return {};
    for (const Line& l : lines) prepare(l.text);  // the glyphs in the atlas before either draw
    return reference([&] {
      for (const Line& l : lines) {
        const uint32_t c = static_cast<uint32_t>(l.rgb[0]) << 24 | static_cast<uint32_t>(l.rgb[1]) << 16 |
                           static_cast<uint32_t>(l.rgb[2]) << 8 | 0xffu;
        call(GameClass_SetColor, {game(), self(), c});
        call(GameClass_DrawString, {game(), self(), text(l.text), word(l.x), word(l.y), word(l.anchor)});
      }
    });
  }
};

// The colour fade from colour 2 to colour 1 over T1 and back over T3; the
// scroll entering from the rectangle's bottom (a text shorter than the
// rectangle ends with its first line at y) and leaving upward; line by line
// with four lines and T1 40, line j beginning at step 10 j; the three
// alignments; lines past the rectangle's bottom not drawn.
TEST_F(SentenceDrawTest, ModesAndAlignments) {
  const std::array<uint8_t, 3> c1{200, 100, 40}, c2{0, 20, 240};
  auto mix = [&](int num, int den) {
    std::array<int32_t, 3> out;
    for (int i = 0; i < 3; ++i) out[i] = c2[i] + (c1[i] - c2[i]) * num / den;
    return out;
  };
  auto back = [&](int num, int den) {
    std::array<int32_t, 3> out;
    for (int i = 0; i < 3; ++i) out[i] = c1[i] + (c2[i] - c1[i]) * num / den;
    return out;
  };
  const std::array<int32_t, 3> full{200, 100, 40};
  struct Case {
    const char* name;
    Op op;
    int32_t state, step;
    std::vector<Line> lines;
  };
  const std::vector<Case> cases = {
      {"fade in", {0, 4, 5, 0, 1, 0, 50, 60, 300, 100, 0, c1, c2}, 1, 1, {{"One line", 50, 60, 9, mix(1, 4)}}},
      {"fade out", {0, 4, 5, 0, 2, 0, 50, 60, 300, 100, 0, c1, c2}, 3, 3, {{"One line", 350, 60, 12, back(3, 4)}}},
      {"shown centred", {0, 4, 5, 0, 0, 0, 50, 60, 300, 100, 0, c1, c2}, 2, 1, {{"One line", 200, 60, 10, full}}},
      {"scroll in", {0, 4, 5, 1, 1, 0, 50, 60, 300, 100, 0, c1, c2}, 1, 1, {{"One line", 50, 60 + 100 - 25, 9, full}}},
      {"scroll shown", {0, 4, 5, 1, 1, 0, 50, 60, 300, 100, 0, c1, c2}, 2, 3, {{"One line", 50, 60, 9, full}}},
      {"scroll out", {0, 8, 5, 1, 1, 0, 50, 60, 300, 100, 0, c1, c2}, 3, 1, {{"One line", 50, 60 - 12, 9, full}}},
      {"scrolled out of the top", {0, 8, 5, 1, 1, 0, 50, 60, 300, 100, 0, c1, c2}, 3, 2, {}},
      {"line by line",
       {1, 40, 5, 2, 1, 4, 50, 60, 300, 200, 0, c1, c2},
       1,
       15,
       {{"L0", 50, 60, 9, full}, {"L1", 50, 84, 9, mix(5 * 4, 40)}}},
      {"lines fade out together",
       {1, 40, 5, 2, 1, 4, 50, 60, 300, 200, 0, c1, c2},
       3,
       5,
       {{"L0", 50, 60, 9, back(5, 10)},
        {"L1", 50, 84, 9, back(5, 10)},
        {"L2", 50, 108, 9, back(5, 10)},
        {"L3", 50, 132, 9, back(5, 10)}}},
      {"cut at the bottom",
       {1, 4, 5, 0, 1, 0, 50, 60, 300, 45, 0, c1, c2},
       2,
       1,
       {{"L0", 50, 60, 9, full}, {"L1", 50, 80, 9, full}, {"L2", 50, 100, 9, full}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call(FieldClass_ReleaseSentence, {field_addr()});
    ASSERT_EQ(start(c.op), slot_addr(0));
    field().sentences[0].state = field().sentences[0].requested_state = c.state;
    field().sentences[0].step = c.step;
    const Vertices want = expected(c.lines);
    EXPECT_EQ(draw(), want);
    const Rectf& clip = g().scissor_stack[g().scissor_depth];  // kept after the reset
    EXPECT_TRUE(clip.x == c.op.x && clip.y == c.op.y && clip.w == c.op.w && clip.h == c.op.h);
    EXPECT_FALSE(g().scissor_on);
  }
}

// Alignment 3 draws nothing but still runs; a window under the shown
// sentences of one story part and map.
TEST_F(SentenceDrawTest, NoAlignmentAndTheStoryWindow) {
  start({0, 0, 5, 0, 3, 0, 50, 60, 300, 100, 0});
  EXPECT_TRUE(draw().empty());
  run(1);
  EXPECT_EQ(field().sentences[0].step, 1);
  gc()->story_no = 15;
  field().current_map = 200;
  EXPECT_EQ(draw(), reference([&] { call(GameClass_DrawWindow, {game(), self(), 0, 52, 128, 56, 160}); }));
}

}  // namespace
// A SENTENCE line cut after its show time (in a game block of its size):
// the operands past its end read 0.
TEST_F(SentenceTest, AShortLineReadsZerosPastItsEnd) {
  const uint8_t bytes[6] = {1, 0, 1, 0, 4, 0};
  const uint64_t line = call(MALLOC_, {sizeof bytes});
  std::memcpy(guest_ptr<uint8_t>(line), bytes, sizeof bytes);
  ASSERT_EQ(call(FieldClass_ScriptSentence, {field_addr(), line}), slot_addr(0));
  const FieldSentenceSlot& s = field().sentences[0];
  EXPECT_EQ(s.appear_time, 4);
  EXPECT_EQ(s.show_time, 0) << "its low byte lies past the end";
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.colour1, 0u);
  EXPECT_EQ(s.flags & 1, 0u) << "no wait";
  call(FREE_, {line});
}

}  // namespace message_test
