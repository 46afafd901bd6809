// Line breaking over the real font (DejaVu Sans standing in): whole UTF-8
// characters, tabs and line breaks, a character wider than the limit, long
// lines and cut sequences; the wrapped line count and line copies of the
// font; the string utilities.
#include "game/core/draw/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/engine/text/font_text.guest.h"
#include "game/engine/text/local_strings.guest.h"

namespace {

class TextTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    create(1.0f, 24);
  }
  int32_t width(const std::string& s) { return static_cast<int32_t>(call(KelFont_GetStringWidth, {font_, text(s)})); }
  // The lines of break_lines at `limit`, measured by the font on a copy of
  // the bytes (as the game object measures with its own font).
  std::vector<std::string> lines(const std::string& s, int32_t limit, int32_t* count = nullptr) {
    std::vector<std::string> out;
    const uint64_t t = text(s);
    const int32_t n = draw::break_lines(
        t, limit, [&](uint64_t p) { return static_cast<int32_t>(call(GetUTF8Size, {p})); },
        [&](uint64_t p, int32_t k) {
          std::string piece(guest_ptr<char>(p), static_cast<size_t>(k));
          return width(piece);
        },
        [&](uint64_t p, int32_t k) { out.emplace_back(guest_ptr<char>(p), static_cast<size_t>(k)); });
    EXPECT_EQ(static_cast<size_t>(n), out.size()) << "one line reported per line counted";
    if (count != nullptr) *count = n;
    return out;
  }
  static std::string str(uint64_t p) { return guest_ptr<char>(p); }
};

using Lines = std::vector<std::string>;
// A text broken at a limit into its lines.
struct Breaking {
  const char* what;
  std::string text;
  int32_t limit;
  Lines want;
};

TEST_F(TextTest, BreakingAtTheLimit) {
  const std::string kana = "\xe2\x82\xac";  // a 3-byte character the face has
  ASSERT_GT(width(kana), 3);
  ASSERT_GT(width("a" + kana), width("a"));
  const Breaking cases[] = {
      {"empty", "", 640, {}},
      {"two words and a break", "ab\ncd", 640, {"ab", "cd"}},
      {"a trailing break adds none", "ab\n", 640, {"ab"}},
      {"one tab: the empty line it ends", "\t", 640, {""}},
      {"two breaks: an empty line between", "a\n\nb", 640, {"a", "", "b"}},
      {"fits on one line", "Hello world", 640, {"Hello world"}},
      {"a 200-byte line whole", std::string(200, 'i'), 100000, {std::string(200, 'i')}},
      {"a 3-byte character at the limit", "a" + kana, width("a" + kana), {"a" + kana}},
      {"a 3-byte character just over it", "a" + kana, width("a" + kana) - 1, {"a", kana}},
      {"broken before the word's rest", "ab cd", width("ab "), {"ab ", "cd"}},
      // Each character alone on its line, however narrow the limit.
      {"characters wider than the limit", "WW" + kana, 3, {"W", "W", kana}},
      {"a wide character then a tab", "W\tx", 3, {"W", "", "x"}},
      {"a zero limit", "ab", 0, {"a", "b"}},
      {"a negative limit", "ab", -10, {"a", "b"}},
  };
  for (const Breaking& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lines(c.text, c.limit), c.want);
  }
}

// The walk stops at the terminator, also inside a cut character, and steps
// over bytes that are no lead byte one at a time.
TEST_F(TextTest, BreakingStopsAtTheTerminator) {
  EXPECT_EQ(lines("a\xe3\x81", 640), (Lines{"a\xe3\x81"}));
  EXPECT_EQ(lines("\xe3", 640), (Lines{"\xe3"}));
  EXPECT_EQ(lines("\xff\xfe"
                  "a",
                  640),
            (Lines{"\xff\xfe"
                   "a"}));
  EXPECT_EQ(lines("\xe3\x81", 0), (Lines{"\xe3\x81"}));
}

// The game object's breaking at lineWidthLimit, measured in the graphics
// object's current font: the count, and the lines as frame-temporary copies
// (a line of any length whole) in an array of the current memory list.
TEST_F(TextTest, TokenCountAndSplitString) {
  g().font = font_;
  const Breaking cases[] = {
      {"two words and a break", "ab\ncd", 640, {"ab", "cd"}},
      {"a trailing break adds none", "ab\n", 640, {"ab"}},
      {"one tab", "\t", 640, {""}},
      {"empty", "", 640, {}},
      {"a 200-byte line", std::string(200, 'i'), 100000, {std::string(200, 'i')}},
      {"characters wider than the limit", "WW", 3, {"W", "W"}},
      {"the dialog's width", "The quick brown fox jumps over the lazy dog and keeps on running far away", 617,
       lines("The quick brown fox jumps over the lazy dog and keeps on running far away", 617)},
  };
  for (const Breaking& c : cases) {
    SCOPED_TRACE(c.what);
    gc()->line_width_limit = c.limit;
    const uint64_t t = text(c.text), sep = text("\n");
    EXPECT_EQ(static_cast<int32_t>(call(GameClass_GetTokenCount, {game(), t, sep})),
              static_cast<int32_t>(c.want.size()));
    int32_t count = -1;
    const uint64_t array = call(GameClass_SplitString, {game(), t, sep, guest_addr(&count)});
    ASSERT_EQ(count, static_cast<int32_t>(c.want.size()));
    ASSERT_NE(array, 0u);
    Lines got;
    for (int32_t i = 0; i < count; ++i) got.push_back(str(guest_read<uint64_t>(array + 8ull * i)));
    EXPECT_EQ(got, c.want);
  }
  EXPECT_GT(lines("The quick brown fox jumps over the lazy dog and keeps on running far away", 617).size(), 1u);
  // The width is the graphics object's measure of the text.
  EXPECT_EQ(static_cast<int32_t>(call(GameClass_GetStringWidth, {game(), text("Width")})), width("Width"));
}

// The font's wrapped line count, and the copies of its lines.
TEST_F(TextTest, LineCountAndLineCopies) {
  struct Case {
    std::string text;
    int32_t width;
    int32_t count;
  };
  for (const Case& c : {Case{"ab\ncd", -1, 2}, Case{"ab\ncd", 0, 2}, Case{"abc", 640, 1}, Case{"", 640, 0},
                        Case{std::string(300, 'm') + "\n" + std::string(300, 'm'), -1, 2}}) {
    SCOPED_TRACE(c.text.substr(0, 8));
    EXPECT_EQ(static_cast<int32_t>(
                  call(GameClass_CalcStrLineCount, {game(), font_, text(c.text), static_cast<uint32_t>(c.width)})),
              c.count);
  }
  // A narrow width wraps a sentence into the same lines the count gives.
  const std::string sentence = "one two three four";
  const int32_t narrow = width("one two");
  const int32_t n = static_cast<int32_t>(
      call(GameClass_CalcStrLineCount, {game(), font_, text(sentence), static_cast<uint32_t>(narrow)}));
  EXPECT_GE(n, 2);
  std::vector<uint64_t> out(static_cast<size_t>(n), 0);
  call(GameClass_CreateStrParseMessage,
       {game(), font_, text(sentence), static_cast<uint32_t>(narrow), guest_addr(out.data())});
  std::string joined;
  for (uint64_t p : out) {
    ASSERT_NE(p, 0u);
    EXPECT_LE(width(str(p)), narrow) << str(p);
    joined += str(p);
  }
  EXPECT_NE(joined.find("three"), std::string::npos);
}

// Find and slice utilities, their starts and ends clamped to the text.
TEST_F(TextTest, StringUtilities) {
  const uint64_t t = text("abcabc");
  struct Find {
    GuestFn fn;
    std::vector<uint64_t> args;
    int32_t want;
  };
  const Find finds[] = {
      {GameClass_StrIndexOf, {t, text("ca")}, 2},
      {GameClass_StrIndexOf, {t, text("x")}, -1},
      {GameClass_StrIndexOf, {t, text("")}, 0},
      {GameClass_StrIndexOf_from, {t, text("bc"), 2}, 4},
      {GameClass_StrIndexOf_from, {t, text("bc"), 100}, -1},
      {GameClass_StrIndexOf_from, {t, text("ab"), static_cast<uint32_t>(-5)}, 0},
      {GameClass_StrIndexOfChar, {t, 'c'}, 2},
      {GameClass_StrIndexOfChar, {t, 0}, -1},
      {GameClass_StrIndexOfChar_from, {t, 'a', 1}, 3},
      {GameClass_StrIndexOfChar_from, {t, 'a', 7}, -1},
      {GameClass_StrFindOneOf, {t, 1, text("xca")}, 2},
      {GameClass_StrFindOneOf, {t, 4, text("ab")}, 4},
      {GameClass_StrFindOneOf, {t, 0, text("")}, 6},
      {GameClass_StrFindOneOf, {t, 0, text("xyz")}, 6},
      {GameClass_StrGetLineCount, {text("a\nb\nc")}, 3},
      {GameClass_StrGetLineCount, {text("")}, 1},
      {GameClass_StrGetLineCount, {text("a\n")}, 2},
      {GameClass_StrGetLineCount_from, {text("a\nb\nc"), 2}, 2},
      {GameClass_StrGetLineCount_from, {text("a\nb"), 99}, 1},
  };
  for (size_t k = 0; k < std::size(finds); ++k) {
    const Find& f = finds[k];
    std::vector<uint64_t> x = {game()};
    x.insert(x.end(), f.args.begin(), f.args.end());
    uint64_t r = 0;
    switch (x.size()) {
      case 2:
        r = call(f.fn, {x[0], x[1]});
        break;
      case 3:
        r = call(f.fn, {x[0], x[1], x[2]});
        break;
      default:
        r = call(f.fn, {x[0], x[1], x[2], x[3]});
        break;
    }
    EXPECT_EQ(static_cast<int32_t>(r), f.want) << "case " << k;
  }
  struct Sub {
    int32_t start, end;
    const char* want;
  };
  for (const Sub& s :
       {Sub{1, 4, "bca"}, Sub{0, 6, "abcabc"}, Sub{-3, 2, "ab"}, Sub{4, 100, "bc"}, Sub{5, 2, ""}, Sub{9, 12, ""}}) {
    EXPECT_EQ(str(call(GameClass_StrSub, {game(), t, static_cast<uint32_t>(s.start), static_cast<uint32_t>(s.end)})),
              s.want)
        << s.start << ".." << s.end;
  }
  EXPECT_EQ(str(call(GameClass_StrSub_rest, {game(), t, 3})), "abc");
  EXPECT_EQ(str(call(GameClass_StrSub_rest, {game(), t, static_cast<uint32_t>(-1)})), "abcabc");
  // Shift_JIS lead bytes with a trail byte of 0x40 or above.
  struct Dbcs {
    std::string text;
    int32_t pos;
    bool want;
  };
  for (const Dbcs& d : {Dbcs{"\x81\x40", 0, true}, Dbcs{"\x9f\xfc", 0, true}, Dbcs{"\xe0\x40", 0, true},
                        Dbcs{"\xea\x80", 0, true}, Dbcs{"\xeb\x80", 0, false}, Dbcs{"\x80\x80", 0, false},
                        Dbcs{"\x81\x3f", 0, false}, Dbcs{"a\x81\x41", 1, true}, Dbcs{"\x81", 0, false}}) {
    EXPECT_EQ(call(GameClass_IsDoubleByteChar, {game(), text(d.text), static_cast<uint32_t>(d.pos)}) & 0xff,
              d.want ? 1u : 0u);
  }
  EXPECT_EQ(call(GameClass_IsDoubleByteChar, {game(), 0, 0}) & 0xff, 0u);
}

}  // namespace
