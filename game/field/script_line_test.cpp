// The command line reader over an event's line copies as LoadEventData
// makes them: each line bounded by the next, the last by its block's end.
#include "game/field/script_line.h"

#include <gtest/gtest.h>

#include "game/engine/scene/tracked_block.h"
#include "game/field/event_runtime_fixture.h"

namespace {

using events::EventBuilder;
namespace L = events::lines;

// One event with three lines of 7, 4 and 2 bytes. With the zero after each they take 8, 5 and 3
// bytes, the sizes the tests expect.
class ScriptLineTest : public field_test::EventRuntimeTest {
 protected:
  void SetUp() override {
    EventRuntimeTest::SetUp();
    events({EventBuilder::area(1, 0, 0)
                .line({0x11, 0x80, 0x01, 0x3f, 0x80, 0x00, 0x00})
                .line({82, 200, 'a', 'b'})
                .line({7, 0xfe})});
  }
  ScriptLine at(int32_t line) { return ScriptLine::of_event(&field(), 0, line); }
};

TEST_F(ScriptLineTest, OperandsInsideAndPastTheLine) {
  const ScriptLine l = at(0);
  EXPECT_EQ(l.address(), line_at(0, 0));
  EXPECT_EQ(l.size(), 8) << "seven bytes and the zero after them";
  EXPECT_EQ(l.opcode(), 0x11);
  EXPECT_EQ(l.b(1), 0x80);
  EXPECT_EQ(l.s8(1), -128);
  EXPECT_EQ(l.w(1), static_cast<int16_t>(0x8001));
  EXPECT_EQ(l.d(3), 0x3f800000);
  EXPECT_EQ(l.f(3), 1.0f);
  EXPECT_EQ(l.w(7), 0) << "the zero, then the next line's first byte reads 0";
  EXPECT_EQ(l.b(8), 0) << "the next line's length byte is not this line's";
  // Bytes 6 and 7 are 0, but 8 and 9 are the next line's 82 and 200, so only the bound makes this
  // 0.
  EXPECT_EQ(l.d(6), 0);
  EXPECT_EQ(l.b(-1), 0);
  const ScriptLine last = at(2);
  EXPECT_EQ(last.size(), 3) << "the last line ends with its block";
  EXPECT_EQ(last.w(1), static_cast<int16_t>(0xfe00));
  // Offset 1 is 0xfe and offset 2 the closing zero; offsets 3 and 4 lie past the size of 3.
  EXPECT_EQ(last.d(1), static_cast<int32_t>(0xfe000000u)) << "bytes past the block read 0";
  EXPECT_EQ(last.b(1000000), 0);
}

TEST_F(ScriptLineTest, TextsAndListsAreCutToTheLine) {
  const ScriptLine l = at(1);
  EXPECT_EQ(l.size(), 5);
  EXPECT_EQ(l.str_length(1), 3) << "200 claimed, 'a', 'b' and the zero held";
  EXPECT_EQ(l.str(1), std::string("ab\0", 3));
  // Offset 5 equals the size, so there is no length byte to read.
  EXPECT_EQ(l.str_length(5), 0);
  EXPECT_EQ(l.list_count(2, 2, 10), 1) << "one whole 2-byte entry after offset 2";
  EXPECT_EQ(l.list_count(2, 1, 2), 2);
  // An offset past the end must give 0, not a negative count.
  EXPECT_EQ(l.list_count(6, 1, 2), 0);
  EXPECT_EQ(l.list_count(2, 2, -1), 0);
  const ScriptLine full = at(0);
  EXPECT_EQ(full.str_length(1), 6) << "a length byte of 0x80 cut to the six bytes after it";
}

// The copy is a new game allocation of the cut text and its zero.
TEST_F(ScriptLineTest, TextCopies) {
  struct Case {
    int32_t line;
    int64_t at;
    std::string text;
  };
  // The last case starts past its 3-byte line: the text is empty, yet a one-byte allocation is
  // still expected.
  const Case cases[] = {{1, 1, std::string("ab\0", 3)}, {0, 1, std::string("\x01\x3f\x80\x00\x00\x00", 6)}, {2, 5, ""}};
  for (const Case& c : cases) {
    uint64_t copy = 0;
    {
      GuestFrame frame(ctx(), uint64_t{0}, 16);
      copy = at(c.line).str_copy(frame, ctx(), c.at);
    }
    ASSERT_NE(copy, 0u);
    EXPECT_TRUE(memory_block_tracked(copy)) << c.line;
    // Compared by length, since the expected texts contain zero bytes.
    EXPECT_EQ(std::string(guest_ptr<char>(copy), c.text.size()), c.text) << c.line;
    EXPECT_EQ(guest_read<uint8_t>(copy + c.text.size()), 0) << c.line;
    EXPECT_EQ(tracked_block_end(copy), copy + c.text.size() + 1) << c.line;
  }
}

TEST_F(ScriptLineTest, LinesOfUnknownExtentReadAsWritten) {
  const uint8_t bytes[] = {5, 1, 2, 3, 4, 5, 6, 7, 8};
  // An end of 0 marks the extent as unknown, so length bytes and counts are taken as they stand.
  const ScriptLine host(guest_addr(bytes), 0);
  EXPECT_EQ(host.size(), -1);
  EXPECT_EQ(host.str_length(0), 5);
  EXPECT_EQ(host.d(5), 0x05060708);
  // Nine entries of 2 bytes would run past the array, but list_count only computes and reads none
  // of them.
  EXPECT_EQ(host.list_count(1, 2, 9), 9);
  // The command being run: bounded through the command record's entry.
  field().registry.script = 0;
  field().registry.line = 1;
  EXPECT_EQ(ScriptLine::of_command(&field(), line_at(0, 1)).size(), 5);
  field().registry.line = 0;
  EXPECT_EQ(ScriptLine::of_command(&field(), line_at(0, 1)).size(), -1) << "a line inside the block, not its start";
  EXPECT_EQ(ScriptLine::of_command(&field(), line_at(0, 0)).size(), 8);
  EXPECT_EQ(ScriptLine::of_event(&field(), 0, 3).address(), 0u) << "past the line count";
  EXPECT_EQ(ScriptLine::of_event(&field(), 4, 0).address(), 0u) << "past the events";
  EXPECT_EQ(ScriptLine(0, 0).b(0), 0) << "no line";
}

}  // namespace
