#include "engine113/format113.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/testdata/guest_blocks.h"
#include "engine113/testdata/libc_fixture.h"

namespace {

uint32_t lo(double d) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(d)); }
uint32_t hi(double d) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(d) >> 32); }
uint32_t lo64(uint64_t v) { return static_cast<uint32_t>(v); }
uint32_t hi64(uint64_t v) { return static_cast<uint32_t>(v >> 32); }

constexpr uint32_t kJunk = 0xDEADBEEF;  // a word the conversion must skip

class GuestFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    ctx_ = guest_fixture::context();
    out_ = block(1 << 16);
    str_ = text("str");
  }
  void TearDown() override { blocks_.free_all(); }
  uint32_t block(uint32_t size) { return blocks_.block(size); }
  uint32_t text(const std::string& s) { return blocks_.text(s); }
  std::string out() const { return reinterpret_cast<const char*>(guest_memory_base() + out_); }
  // sprintf (out, format, words...) called as the game calls it: the words
  // go to r2, r3 and then the stack words sp, sp + 4 ...
  uint32_t sprintf(const std::string& format, const std::vector<uint32_t>& words) {
    std::vector<uint32_t> args = {out_, text(format)};
    args.insert(args.end(), words.begin(), words.end());
    return static_cast<uint32_t>(
        guest_call_113(ctx_, libc_fixture::stub("sprintf"), static_cast<uint32_t>(args.size()), args.data()));
  }
  // vsprintf (out, format, list) with the list's words at `list`.
  uint32_t vsprintf(const std::string& format, uint32_t list, const std::vector<uint32_t>& words) {
    if (!words.empty()) std::memcpy(guest_memory_base() + list, words.data(), words.size() * 4);
    return static_cast<uint32_t>(libc_fixture::call(ctx_, "vsprintf", {out_, text(format), list}));
  }

  GuestContext113* ctx_ = nullptr;
  uint32_t out_ = 0, str_ = 0;
  GuestBlocks113 blocks_;
};

// Arguments in the ARM order: a double or 64-bit value first moves to an
// even position (r2:r3, or an 8-aligned pair of stack words).
TEST_F(GuestFormat, SprintfTakesTheRegistersThenTheStack) {
  struct Case {
    const char* format;
    std::vector<uint32_t> words;
    const char* expected;
  };
  const double pi = 3.14159265358979;
  const uint64_t big = 0x0123456789ABCDEFull;
  const Case cases[] = {
      // The double in r2:r3, the int and the string at sp and sp + 4, the
      // 64-bit value at sp + 8 and sp + 12.
      {"[%10.4f|%d|%s|%lld]",
       {lo(pi), hi(pi), static_cast<uint32_t>(-12345), str_, lo64(big), hi64(big)},
       "[    3.1416|-12345|str|81985529216486895]"},
      {"%d %lld", {1, kJunk, lo64(big), hi64(big)}, "1 81985529216486895"},                // r3 skipped
      {"%d %f", {5, kJunk, lo(0.25), hi(0.25)}, "5 0.250000"},                             // r3 skipped
      {"%d %d %lld", {1, 2, lo64(~0ull), hi64(~0ull)}, "1 2 -1"},                          // sp, sp + 4
      {"%d %d %d %llx", {1, 2, 3, kJunk, lo64(big), hi64(big)}, "1 2 3 123456789abcdef"},  // sp + 4 skipped
      {"%f %f", {lo(1.5), hi(1.5), lo(-2.0), hi(-2.0)}, "1.500000 -2.000000"},
      {"%jd %qd %Ld %llu", {5, 0, 6, 0, 7, 0, 8, 0}, "5 6 7 8"},
      {"%hd %hhd %hu %ld %zd %td", {70000, 300, 70000, static_cast<uint32_t>(-5), 6, 7}, "4464 44 4464 -5 6 7"},
      // Stars take int arguments, in order; a negative width means '-'.
      {"[%*d][%-*d][%.*f]",
       {static_cast<uint32_t>(-4), 7, 3, 8, 2, kJunk, lo(2.71828), hi(2.71828)},
       "[7   ][8  ][2.72]"},
      {"[%*s][%-*.*s]", {6, text("ab"), 5, 2, text("xyz")}, "[    ab][xy   ]"},
      {"%c%c%%%c", {'a', 0x100 | 'b', 'c'}, "ab%c"},
      // Pointers as 0x%x, flags and width ignored.
      {"[%p][%-10p][%#20p][%p]", {0x1234, 0x1234, 0x1234, 0}, "[0x1234][0x1234][0x1234][0x0]"},
      // An unknown conversion is its own text and takes no argument.
      {"[%y][%5.2y][%-#k][%d]", {3}, "[%y][%5.2y][%-#k][3]"},
      {"abc%5", {}, "abc%5"},
      {"%l", {}, "%l"},
      // A null string.
      {"[%s][%8s][%-7s|]", {0, 0, 0}, "[(null)][  (null)][(null) |]"},
      // A width or precision of more than 10 digits prints nothing, its
      // argument taken; 10 digits are a width.
      {"[%12345678901d][%d]", {5, 6}, "[][6]"},
      {"[%.00000000001d][%d]", {5, 6}, "[][6]"},
      {"[%.12345678901f][%d]", {lo(1.0), hi(1.0), 7}, "[][7]"},
      {"[%12345678901s][%d]", {str_, 8}, "[][8]"},
      {"[%.0000000003d]", {5}, "[005]"},
      // A directive of more than 64 characters: its flags once each.
      {"[%-------------------------------------------------------------------------5d]", {3}, "[3    ]"},
      {"[%+ +++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++08.2f]",
       {lo(-1.5), hi(-1.5)},
       "[-0001.50]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(sprintf(c.format, c.words), std::strlen(c.expected));
    EXPECT_EQ(out(), c.expected);
  }
}

// An argument list is read word by word from its address; a 64-bit value
// first moves to the next 8-byte aligned address.
TEST_F(GuestFormat, VsprintfReadsTheListInTurn) {
  const uint32_t list = block(64);  // 16-aligned
  ASSERT_EQ(list % 8, 0u);
  const uint64_t big = 0xFEDCBA9876543210ull;
  struct Case {
    const char* format;
    uint32_t at;
    std::vector<uint32_t> words;
    const char* expected;
  };
  const Case cases[] = {
      {"%d %f", list, {7, kJunk, lo(2.5), hi(2.5)}, "7 2.500000"},
      {"%d %f", list + 4, {7, lo(2.5), hi(2.5)}, "7 2.500000"},
      {"%llx|%d", list + 4, {kJunk, lo64(big), hi64(big), 9}, "fedcba9876543210|9"},
      {"%s %c %*d", list, {str_, 'q', 4, 2}, "str q    2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(vsprintf(c.format, c.at, c.words), std::strlen(c.expected));
    EXPECT_EQ(out(), c.expected);
  }
}

// Words past the end of the guest stack that holds the arguments read 0,
// for the call's stack words and for a list on the stack alike.
TEST_F(GuestFormat, ArgumentsPastTheStackReadZero) {
  const uint32_t top = ctx_->r[13];
  ASSERT_NE(guest_stack_top_113(top - 4), 0u);
  EXPECT_EQ(guest_stack_top_113(top - 4), top);
  // Four arguments: sp is the stack's top, every stack word lies past it.
  EXPECT_EQ(sprintf("%d %d %d %d %lld", {1, 2}), 9u);
  EXPECT_EQ(out(), "1 2 0 0 0");
  guest_store_113<uint32_t>(top - 4, 5, "test");
  EXPECT_EQ(vsprintf("%d %d %f", top - 4, {}), 12u);
  EXPECT_EQ(out(), "5 0 0.000000");
}

// %n takes its pointer and writes nothing there.
TEST_F(GuestFormat, PercentNWritesNothing) {
  const uint32_t cell = block(16);
  guest_store_113<uint32_t>(cell, 0x5A5A5A5A, "test");
  EXPECT_EQ(sprintf("ab%ncd%hhn%d", {cell, cell, 5}), 5u);
  EXPECT_EQ(out(), "abcd5");
  EXPECT_EQ(guest_load_113<uint32_t>(cell, "test"), 0x5A5A5A5Au);
}

// A string is copied whole, with its width and precision (no 511-character
// cut); the text stops at 65,535 characters.
TEST_F(GuestFormat, LongStringsAreWhole) {
  std::string long_text(2000, ' ');
  for (size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<char>('a' + i % 26);
  const uint32_t s = text(long_text);
  EXPECT_EQ(sprintf("%s", {s}), 2000u);
  EXPECT_EQ(out(), long_text);
  EXPECT_EQ(sprintf("[%2100s]", {s}), 2102u);
  EXPECT_EQ(out(), "[" + std::string(100, ' ') + long_text + "]");
  EXPECT_EQ(sprintf("%-2005.1999s|", {s}), 2006u);
  EXPECT_EQ(out(), long_text.substr(0, 1999) + "      |");
  // A number is at most 511 characters.
  EXPECT_EQ(sprintf("%600d|", {7}), 512u);
  EXPECT_EQ(out(), std::string(511, ' ') + "|");

  const uint32_t huge = text(std::string(40000, 'x'));
  EXPECT_EQ(sprintf("%s%s", {huge, huge}), 65535u);
  EXPECT_EQ(out(), std::string(65535, 'x'));
}

// The engine stores at most size - 1 characters, always terminated, and
// answers the number stored.
TEST_F(GuestFormat, OutputPastTheSizeIsDropped) {
  GuestArgs113 args;
  const uint32_t words = block(16);
  guest_store_113<uint32_t>(words, 1234567, "test");
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  guest_args_list_113(&args, words);
  EXPECT_EQ(guest_vformat(buffer, 5, "n=%d!", &args), 4u);
  EXPECT_STREQ(buffer, "n=12");
  EXPECT_EQ(buffer[5], '#');
  guest_args_list_113(&args, words);
  EXPECT_EQ(guest_vformat(buffer, 1, "%d", &args), 0u);
  EXPECT_STREQ(buffer, "");
  guest_args_list_113(&args, words);
  EXPECT_EQ(guest_vformat(buffer, sizeof buffer, "%%|%d|%%", &args), 11u);
  EXPECT_STREQ(buffer, "%|1234567|%");
}

using GuestFormatDeathTest = GuestFormat;

// The format, the strings and the destination are checked guest ranges.
TEST_F(GuestFormatDeathTest, BadPointersAreFatal) {
  EXPECT_DEATH(sprintf("%s", {0x4000}), "^FATAL: printf %s: guest string at 0x4000");
  EXPECT_DEATH(sprintf("%.3s", {0x4000}), "^FATAL: printf %s: guest range 0x4000");
  EXPECT_DEATH(libc_fixture::call(ctx_, "sprintf", {out_, 0x20}), "^FATAL: sprintf: guest string at 0x20");
  EXPECT_DEATH(libc_fixture::call(ctx_, "sprintf", {0xFFFFFFFE, text("abc")}), "^FATAL: sprintf: guest range");
}

}  // namespace
