// The message text rules on Latin and CJK text.
#include "enhance/textfit_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Each case pairs a code point with the number of bytes consumed. A sequence cut short yields
// 0xfffd and a length that leaves the terminator or the A behind it unread, while a stray 0x80 or
// 0xff comes back as its own value with length 1.
TEST(TextRules, Utf8Decode) {
  struct Case {
    const char* text;
    uint32_t code;
    int length;
  };
  const Case kCases[] = {
      {"A", 'A', 1},
      {"\xc3\xa9", 0xe9, 2},
      {"\xe3\x80\x82", 0x3002, 3},
      {"\xf0\x9f\x98\x80", 0x1f600, 4},
      {"", 0, 0},
      {"\xe3\x81", 0xfffd, 2},  // cut by the terminator
      {"\xe3"
       "A",
       0xfffd, 1},
      {"\x80", 0x80, 1},
      {"\xff", 0xff, 1},
  };
  for (const Case& c : kCases) {
    // Starting at -1 makes a decoder that leaves the length unset fail, even on the empty text
    // where 0 is expected.
    int n = -1;
    EXPECT_EQ(textfit_utf8_decode(c.text, &n), c.code) << c.text;
    EXPECT_EQ(n, c.length) << c.text;
  }
}

TEST(TextRules, LineStartAndEndClasses) {
  // The list type is spelled out because char and unsigned literals are mixed, from which no
  // single element type can be deduced.
  for (uint32_t c : std::initializer_list<uint32_t>{'!', ',', '.', '?', 0x2026u, 0x3002u, 0x30fcu, 0xff1fu, 0xff5eu})
    EXPECT_TRUE(textfit_no_line_start(c)) << std::hex << c;
  for (uint32_t c : std::initializer_list<uint32_t>{'A', ':', 0x3042u, 0x300cu, 0xff08u})
    EXPECT_FALSE(textfit_no_line_start(c)) << std::hex << c;
  for (uint32_t c : {0x2018u, 0x201cu, 0x3008u, 0x300au, 0x3010u, 0xff08u, 0x300cu, 0x300eu})
    EXPECT_TRUE(textfit_no_line_end(c)) << std::hex << c;
  EXPECT_FALSE(textfit_no_line_end(0x300d));
  // These are the first and last values of four ranges: 0x3000 to 0x30ff, 0x3400 to 0x9fff, 0xf900
  // to 0xfaff and 0xff00 to 0xffef. The next list probes outside them.
  for (uint32_t c : {0x3000u, 0x30ffu, 0x3400u, 0x9fffu, 0xf900u, 0xfaffu, 0xff00u, 0xffefu})
    EXPECT_TRUE(textfit_is_cjk(c)) << std::hex << c;
  for (uint32_t c : std::initializer_list<uint32_t>{0x2fffu, 0x3100u, 0xa000u, 0xfb00u, 0xfff0u, 'a'})
    EXPECT_FALSE(textfit_is_cjk(c)) << std::hex << c;
  const char* blank = " \r\n\xe3\x80\x80 ";
  EXPECT_TRUE(textfit_is_blank(blank, blank + std::strlen(blank)));
  const char* text = "  x";
  EXPECT_FALSE(textfit_is_blank(text, text + 3));
  EXPECT_TRUE(textfit_is_blank(text, text + 2));
}

// A line feed becomes a space, or nothing after a hyphen or next to CJK text, unless the break
// carries meaning: an empty line, a short line with a colon, an opening quote. In the case that
// ends in a line feed nothing follows to join, yet the dropped space still counts as a change.
TEST(TextRules, JoinLines) {
  struct Case {
    const char* in;
    const char* out;
    bool changed;
  };
  const Case kCases[] = {
      {"Hello there\nmy friend", "Hello there my friend", true},
      {"Hello:\nWorld", "Hello:\nWorld", false},
      {"Hello\nWorld:", "Hello\nWorld:", false},
      {"This line is rather long here:\nnext", "This line is rather long here: next", true},
      {"\xe6\x97\xa5\xe6\x9c\xac\n\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true},
      {"Name\xef\xbc\x9a\nText", "Name\xef\xbc\x9a\nText", false},
      {"well-\nknown", "well-known", true},
      {"line one  \r\nline two", "line one line two", true},
      {"a\n\nb", "a\n\nb", false},
      {"He said\n\xe3\x80\x8chi\xe3\x80\x8d", "He said\n\xe3\x80\x8chi\xe3\x80\x8d", false},
      {"He said\n\"hi\"", "He said\n\"hi\"", false},
      {"a\n   b", "a b", true},
      {"a\n\xe3\x80\x80\xe3\x81\x82", "a\xe3\x81\x82", true},
      {"abc \n", "abc\n", true},
      {"one\ntwo\nthree", "one two three", true},
  };
  for (const Case& c : kCases) {
    char buffer[128];
    // The filler exposes a missing terminator, also in the cases that return false, where the
    // buffer must still hold the input.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(textfit_join_lines(c.in, buffer, sizeof buffer), c.changed) << c.in;
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
  char small[8];
  EXPECT_FALSE(textfit_join_lines("one line", small, sizeof small)) << "no line feed";
  EXPECT_FALSE(textfit_join_lines("ab\ncdefgh", small, sizeof small)) << "too small for the text";
  // The joined text has 7 characters, which with the terminator fill all 8 bytes.
  EXPECT_TRUE(textfit_join_lines("ab\ncdef", small, sizeof small)) << "exactly fits";
  EXPECT_STREQ(small, "ab cdef");
  EXPECT_FALSE(textfit_join_lines("a\nb", small, 1));
  EXPECT_FALSE(textfit_join_lines(nullptr, small, sizeof small));
  EXPECT_FALSE(textfit_join_lines("a\nb", nullptr, 8));
}

// Lines in blocks of their own, grown through the callback as the game's
// allocations are.
class Lines {
 public:
  explicit Lines(const std::vector<const char*>& lines) {
    for (const char* l : lines) ptrs_.push_back(keep(l, std::strlen(l) + 1));
  }
  char** data() { return ptrs_.data(); }
  int32_t count() const { return static_cast<int32_t>(ptrs_.size()); }
  std::vector<std::string> text() const { return {ptrs_.begin(), ptrs_.end()}; }
  // The larger block is only returned; ptrs_ points at the old one until the caller stores the new
  // pointer through data(). The old block stays alive, so the old line can still be read.
  static char* grow(void* self, char* line, int32_t size) {
    auto* me = static_cast<Lines*>(self);
    ++me->resizes;
    if (me->refuse) return nullptr;
    char* block = me->keep("", static_cast<size_t>(size));
    // Stopping one byte short of size keeps the last zero from keep() as the terminator.
    std::strncpy(block, line, static_cast<size_t>(size) - 1);
    return block;
  }
  bool refuse = false;
  int resizes = 0;

 private:
  char* keep(const char* s, size_t size) {
    blocks_.emplace_back(size, '\0');
    std::memcpy(blocks_.back().data(), s, std::min(size, std::strlen(s) + 1));
    return blocks_.back().data();
  }
  // A deque leaves its elements in place when one is added at the end. In a vector, short strings
  // stored inside the string object would move and leave ptrs_ dangling.
  std::deque<std::string> blocks_;
  std::vector<char*> ptrs_;
};

// The expected moves count the line breaks that handed text down, not the characters. Where three
// characters move, the comma pulls the full stop, then the closing bracket, as neither can open a
// line, then the kana that can, and that is 1 move. Where the last line does not fit, one more
// character would make it three long though no line had more than two.
TEST(TextRules, FixLineStarts) {
  struct Case {
    const char* name;
    std::vector<const char*> in;
    std::vector<std::string> out;
    int moves;
  };
  // 日本語です / 。はい: the full stop takes the character before it.
  const Case kCases[] = {
      {"a full stop takes the CJK character before it",
       {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xa7\xe3\x81\x99", "\xe3\x80\x82\xe3\x81\xaf\xe3\x81\x84"},
       {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xa7", "\xe3\x81\x99\xe3\x80\x82\xe3\x81\xaf\xe3\x81\x84"},
       1},
      {"Latin before a full stop stays", {"Hello", "!"}, {"Hello", "!"}, 0},
      {"an opening bracket moves down", {"ABCDEF\xe3\x80\x8c", "xyz"}, {"ABCDEF", "\xe3\x80\x8cxyz"}, 1},
      {"up to three characters move",
       {"\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x80\x8d\xe3\x80\x82", "\xe3\x80\x81\xe3\x81\x88"},
       {"\xe3\x81\x82\xe3\x81\x84", "\xe3\x81\x86\xe3\x80\x8d\xe3\x80\x82\xe3\x80\x81\xe3\x81\x88"},
       1},
      {"never the whole line",
       {"\xe3\x80\x8d\xe3\x80\x82", "\xe3\x80\x81"},
       {"\xe3\x80\x8d", "\xe3\x80\x82\xe3\x80\x81"},
       1},
      {"the last line only when it fits",
       {"\xe6\x97\xa5\xe6\x9c\xac", "\xe3\x80\x82\xe3\x81\x82"},
       {"\xe6\x97\xa5\xe6\x9c\xac", "\xe3\x80\x82\xe3\x81\x82"},
       0},
      {"a longer line passes its last character on",
       {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe3\x80\x82\xe3\x81\xa7\xe3\x81\x99", "\xe3\x81\xad"},
       {"\xe6\x97\xa5\xe6\x9c\xac", "\xe8\xaa\x9e\xe3\x80\x82\xe3\x81\xa7", "\xe3\x81\x99\xe3\x81\xad"},
       2},
      {"a one-character line moves nothing", {"\xe8\xaa\x9e", "\xe3\x80\x82"}, {"\xe8\xaa\x9e", "\xe3\x80\x82"}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Lines lines(c.in);
    EXPECT_EQ(textfit_fix_line_starts(lines.data(), lines.count(), Lines::grow, &lines), c.moves);
    EXPECT_EQ(lines.text(), c.out);
  }
  // A resize the game refuses leaves the lines.
  Lines refused({"ABCDEF\xe3\x80\x8c", "xyz"});
  refused.refuse = true;
  EXPECT_EQ(textfit_fix_line_starts(refused.data(), refused.count(), Lines::grow, &refused), 0);
  // One refusal ends the attempt. Nothing may leave the first line before the second has room for
  // it, or the bracket would be lost.
  EXPECT_EQ(refused.resizes, 1);
  EXPECT_EQ(refused.text(), (std::vector<std::string>{"ABCDEF\xe3\x80\x8c", "xyz"}));
}

TEST(TextRules, PagePadding) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    int32_t page;
    std::vector<int32_t> pads;
    int32_t total;
  };
  // With 3 lines to a page, index 4 is second on its page, so the speaker needs 2 empty lines to
  // land on 6, and 6 lines plus 2 make 8. The long colon line has 25 bytes, one too many for a
  // speaker.
  const Case kCases[] = {
      {"a speaker line at position 4", {"a", "b", "c", "d", "Bob:", "e"}, 3, {0, 0, 0, 0, 2, 0}, 8},
      {"a speaker line already at a page start", {"a", "b", "c", "Bob:", "e"}, 3, {0, 0, 0, 0, 0}, 5},
      {"the first line", {"Bob:", "a"}, 3, {0, 0}, 2},
      {"a name before a quote", {"a", "Ann", "\xe3\x80\x8chi\xe3\x80\x8d"}, 3, {0, 2, 0}, 5},
      {"a colon line longer than 24 bytes", {"a", "this is a very long line:", "b"}, 3, {0, 0, 0}, 3},
      {"a full-width colon", {"a", "\xe5\x90\x8d\xef\xbc\x9a"}, 2, {0, 1}, 3},
      {"no page size", {"a", "Bob:"}, 0, {0, 0}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Filled with -1 because a line without padding must be set to 0, not skipped.
    std::vector<int32_t> pads(c.lines.size(), -1);
    EXPECT_EQ(textfit_page_padding(c.lines.data(), static_cast<int32_t>(c.lines.size()), c.page, pads.data()), c.total);
    EXPECT_EQ(pads, c.pads);
  }
}

TEST(TextRules, ParagraphMarks) {
  uint8_t marks[8] = {};
  EXPECT_EQ(textfit_paragraph_marks("a\nb\n\nc\nd\ne\n\nf", 3, marks, 8), 2);
  EXPECT_EQ(marks[0], 1) << "c opens the second page";
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(textfit_paragraph_marks("\n\na\n \n\xe3\x80\x80\nb", 2, marks, 8), 1) << "leading blanks open none";
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(textfit_paragraph_marks("a\n\nb\n\nc\n\nd", 2, marks, 2), 2) << "at most max";
  EXPECT_EQ(textfit_paragraph_marks("a\n\nb", 0, marks, 8), 0);
  EXPECT_EQ(textfit_paragraph_marks(nullptr, 3, marks, 8), 0);
}

TEST(TextRules, PageStarts) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::vector<uint8_t> marks;
    int32_t max;
    std::vector<int32_t> out;
  };
  // A marked break drops its blank lines and fills the page with -1: after 4 lines two entries are
  // needed to reach 6, after 3 lines none. A break with mark 0, or one beyond the marks, keeps its
  // blank lines as ordinary indices.
  const Case kCases[] = {
      {"a marked break after 4 lines", {"a", "b", "c", "d", "", "e"}, {1}, 32, {0, 1, 2, 3, -1, -1, 5}},
      {"a marked break after 3 lines", {"a", "b", "c", "", "d"}, {1}, 32, {0, 1, 2, 4}},
      {"an unmarked break keeps its lines", {"a", "", " ", "b"}, {0}, 32, {0, 1, 2, 3}},
      {"past the marks", {"a", "", "b", "", "c"}, {1}, 32, {0, -1, -1, 2, 3, 4}},
      {"blank lines around the text", {"", "a", "", "b", "", ""}, {0}, 32, {0, 1, 2, 3, 4, 5}},
      {"a missing line is empty", {"a", nullptr, "b"}, {1}, 32, {0, -1, -1, 2}},
      {"at most max", {"a", "b", "c", "d", "", "e"}, {1}, 5, {0, 1, 2, 3, -1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> out(64, 99);
    const int32_t n = textfit_page_starts(c.lines.data(), static_cast<int32_t>(c.lines.size()), 3, c.marks.data(),
                                          static_cast<int32_t>(c.marks.size()), out.data(), c.max);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    EXPECT_EQ(out, c.out);
  }
  int32_t out[4];
  EXPECT_EQ(textfit_page_starts(nullptr, 0, 3, nullptr, 0, out, 4), 0);
}

}  // namespace
