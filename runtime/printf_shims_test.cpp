/*
 * Calls the printf shims the way guest code would: arguments go into the registers and stack of a
 * guest context, the shim runs, and the result is read back from x0. Output is then checked in a
 * temporary file, a captured standard stream, a caller's buffer or an allocated block. The bounded
 * forms are also checked for bytes written past the limit and for the notice they log. That notice
 * is given once per process and form, so the tests that count it need to be the first to cause
 * such a cut.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/libc_shims.h"
#include "runtime/printf_shims.guest.h"
#include "support/guest_context.h"

namespace {

// The flush pushes out what the shim wrote, and the rewind lets the same handle read it from the
// start.
std::string stream_text(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// Searches again one character after each hit, so overlapping matches count too.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PrintfShimsTest : public testing::Test {
 protected:
  // A guest va_list whose register save areas are used up: every argument
  // is a stack slot.
  uint64_t va_list_of(const std::vector<uint64_t>& slots) {
    uint64_t end = guest_addr(ctx_->stack_end);
    // Leaves 64 bytes free below the stack's end and rounds down to 16, the AArch64 stack
    // alignment. With an aligned end, three slots start at end - 96. Lists are built in the same
    // region, so a new one may overwrite the last.
    uint64_t stack = (end - 8 * slots.size() - 64) & ~uint64_t{15};
    for (size_t i = 0; i < slots.size(); ++i) guest_write<uint64_t>(stack + 8 * i, slots[i]);
    uint64_t va = stack - 64;
    // Both register offsets are 0, which in the AArch64 va_list means no saved registers are left;
    // reading goes straight to the stack pointer.
    guest_write(va, GuestVaList{stack, stack, stack, 0, 0});
    return va;
  }
  int64_t result() const { return static_cast<int64_t>(ctx_->x[0]); }

  ScopedGuestContext ctx_;
};

TEST_F(PrintfShimsTest, FprintfReadsArgumentsPastX7FromTheStack) {
  FILE* f = std::tmpfile();
  ctx_->x[0] = guest_addr(f);
  ctx_->x[1] = guest_addr("%d %d %d %d %d %d|%d %d %s|%.2f %g");
  // x2 to x7 hold 1 to 6, which uses up the integer registers; 7, 8 and the string must come from
  // the stack.
  for (int i = 2; i < 8; ++i) ctx_->x[i] = i - 1;
  // Three slots need 24 bytes, rounded up to 32 to keep sp 16-byte aligned.
  ctx_->sp -= 32;
  guest_write<uint64_t>(ctx_->sp, 7);
  guest_write<uint64_t>(ctx_->sp + 8, 8);
  guest_write<uint64_t>(ctx_->sp + 16, guest_addr("ninth"));
  // Doubles have their own registers, so these come from d0 and d1 although the integers have
  // spilled. 0.125 is an exact tie and prints as 0.12, rounded to even.
  guest_set_double(ctx_, 0, 0.125);
  guest_set_double(ctx_, 1, 1e30);
  libc_fprintf(ctx_);
  const std::string expected = "1 2 3 4 5 6|7 8 ninth|0.12 1e+30";
  EXPECT_EQ(result(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(stream_text(f), expected);
  std::fclose(f);
}

TEST_F(PrintfShimsTest, FprintfToGuestStandardStreams) {
  // The guest's standard streams lie 152 bytes apart in this area: 152 is stdout and 304 is
  // stderr.
  ctx_->x[0] = guest_addr(guest_stdio_area) + 152;
  ctx_->x[1] = guest_addr("out %d\n");
  ctx_->x[2] = 1;
  testing::internal::CaptureStdout();
  libc_fprintf(ctx_);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "out 1\n");
  EXPECT_EQ(result(), 6);
  ctx_->x[0] = guest_addr(guest_stdio_area) + 304;
  ctx_->x[1] = guest_addr("err %s");
  ctx_->x[2] = guest_addr("x");
  testing::internal::CaptureStderr();
  libc_fprintf(ctx_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "err x");
}

TEST_F(PrintfShimsTest, FprintfTextIsCutAt4095ButCountsWhole) {
  FILE* f = std::tmpfile();
  ctx_->x[0] = guest_addr(f);
  // Pads with 4999 spaces on the left, so the x comes last and falls into the part that is cut.
  ctx_->x[1] = guest_addr("%5000s");
  ctx_->x[2] = guest_addr("x");
  libc_fprintf(ctx_);
  EXPECT_EQ(result(), 5000);
  EXPECT_EQ(stream_text(f), std::string(4095, ' '));
  std::fclose(f);
}

TEST_F(PrintfShimsTest, VfprintfReadsTheVaList) {
  FILE* f = std::tmpfile();
  double d = 2.5;
  uint64_t bits;
  // A stack slot is 8 raw bytes, so the double is passed as its bit pattern.
  std::memcpy(&bits, &d, 8);
  ctx_->x[0] = guest_addr(f);
  ctx_->x[1] = guest_addr("[%s|%x|%.1f]");
  ctx_->x[2] = va_list_of({guest_addr("va"), 0xbeef, bits});
  libc_vfprintf(ctx_);
  EXPECT_EQ(stream_text(f), "[va|beef|2.5]");
  EXPECT_EQ(result(), 13);
  std::fclose(f);
}

TEST_F(PrintfShimsTest, VsnprintfChkIsBoundedBySizeAndObjectSize) {
  struct Case {
    uint64_t size, object_size;
    const char* stored;
  };
  // The whole text is "abcdefghijkl42", 14 characters, and each case must return 14 however little
  // is stored.
  const Case cases[] = {
      {100, UINT64_MAX, "abcdefghijkl42"},
      {4, UINT64_MAX, "abc"},
      {100, 8, "abcdefg"},  // the object is smaller than the size given: cut to the object
      {6, 8, "abcde"},
      {0, 8, ""},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    ctx_->x[0] = guest_addr(buf);
    ctx_->x[1] = c.size;
    ctx_->x[2] = 1;
    ctx_->x[3] = c.object_size;
    ctx_->x[4] = guest_addr("abcdefghijkl%d");
    ctx_->x[5] = va_list_of({42});
    libc_vsnprintf_chk(ctx_);
    EXPECT_EQ(result(), 14);
    // With size 0 not even a terminator may be written.
    if (c.size == 0) {
      EXPECT_EQ(buf[0], '#');
      continue;
    }
    EXPECT_STREQ(buf, c.stored);
    // Bytes after the terminator must keep their fill, which shows that nothing was written past
    // it.
    for (size_t i = std::strlen(c.stored) + 1; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << i;
  }
  std::string log = testing::internal::GetCapturedStderr();
  // Only the case with size 100 and object size 8 is cut by the object; the cuts at sizes 4 and 6
  // are the caller's own and log nothing.
  EXPECT_EQ(count_of(log, "libc: __vsnprintf_chk needs 15 bytes but the buffer holds 8: cut to the buffer\n"), 1)
      << log;
}

TEST_F(PrintfShimsTest, VsprintfChkIsBoundedByTheObjectSize) {
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  testing::internal::CaptureStderr();
  ctx_->x[0] = guest_addr(buf);
  ctx_->x[1] = 0;
  // "abcdef-1" has 8 characters; 5 bytes hold four of them and the terminator, so buf[5] stays
  // untouched.
  ctx_->x[2] = 5;
  ctx_->x[3] = guest_addr("%s-%d");
  ctx_->x[4] = va_list_of({guest_addr("abcdef"), 1});
  libc_vsprintf_chk(ctx_);
  EXPECT_EQ(result(), 8);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(buf[5], '#');
  // With room enough the text is whole.
  ctx_->x[0] = guest_addr(buf);
  ctx_->x[2] = UINT64_MAX;
  ctx_->x[4] = va_list_of({guest_addr("ab"), 7});
  libc_vsprintf_chk(ctx_);
  EXPECT_EQ(result(), 4);
  EXPECT_STREQ(buf, "ab-7");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "libc: __vsprintf_chk needs 9 bytes but the buffer holds 5"), 1) << log;
}

TEST_F(PrintfShimsTest, VasprintfAllocatesTheWholeText) {
  // Longer than the 4096-byte buffer of the stream forms, to show that this form has no such
  // limit.
  std::string big(5000, 'z');
  big[0] = 'A';
  uint64_t out = 0;
  ctx_->x[0] = guest_addr(&out);
  ctx_->x[1] = guest_addr("%s");
  ctx_->x[2] = va_list_of({guest_addr(big.c_str())});
  libc_vasprintf(ctx_);
  EXPECT_EQ(result(), 5000);
  ASSERT_NE(out, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), big);
  // The block comes from malloc and is the caller's to free.
  std::free(reinterpret_cast<void*>(out));

  ctx_->x[0] = guest_addr(&out);
  ctx_->x[1] = guest_addr("%d-%d");
  ctx_->x[2] = va_list_of({12, 34});
  libc_vasprintf(ctx_);
  EXPECT_EQ(result(), 5);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "12-34");
  std::free(reinterpret_cast<void*>(out));
}

}  // namespace
