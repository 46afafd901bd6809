// The AArch64 reference runner of the test support (support/aarch64_reference.h):
// its word comparison, its skip, and a run of the math reference under qemu
// in which a host side one ulp off fails.
#include "support/aarch64_reference.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#ifndef TRX_MATH_REF
// Without a built reference the macro is null, so the file still compiles and the tests that run
// the program skip through missing().
#define TRX_MATH_REF nullptr
#endif

namespace {

using Result = Aarch64Reference::Result;

TEST(Aarch64ReferenceTest, WordsCompareBitForBitAndFloatNaNsAsAny) {
  // `same` is whether difference() must come back empty, its sign for a match.
  struct Case {
    const char* what;
    Result got;
    std::vector<uint32_t> want;
    bool same;
  };
  // A NaN has all exponent bits set and a nonzero fraction: 7f800001 is one and matches any other
  // NaN in a float word, while 7f800000, one bit away, is infinity and matches only itself.
  const Case cases[] = {
      {"identical floats", Result::floats({0x3f800000, 0x80000000}), {0x3f800000, 0x80000000}, true},
      {"identical ints", Result::ints({0xffffffff, 0}), {0xffffffff, 0}, true},
      {"no words", Result::floats({}), {}, true},
      {"one ulp in a float", Result::floats({0x3f800000, 0x3f800001}), {0x3f800000, 0x3f800000}, false},
      {"one ulp in an int", Result::ints({0x00000001}), {0x00000000}, false},
      {"+0 against -0", Result::floats({0x00000000}), {0x80000000}, false},
      {"both NaN, x86's default against AArch64's", Result::floats({0xffc00000}), {0x7fc00000}, true},
      {"both NaN, other payloads", Result::floats({0x7f800001}), {0xffc01234}, true},
      {"both NaN in an exact word", Result::ints({0xffc00000}), {0x7fc00000}, false},
      {"NaN against infinity", Result::floats({0x7fc00000}), {0x7f800000}, false},
      {"infinity against NaN", Result::floats({0xff800000}), {0xffc00000}, false},
      {"NaN against a number", Result::floats({0x7fc00000}), {0x3f800000}, false},
      {"a word short", Result::floats({0x3f800000}), {0x3f800000, 0}, false},
      {"a word more", Result::floats({0x3f800000, 0}), {0x3f800000}, false},
      {"a word without its flag is exact", Result{{0xffc00000}, {}}, {0x7fc00000}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Aarch64Reference::difference(c.got, c.want).empty(), c.same) << c.what;
  // The flag belongs to the single word, and true makes it exact: the first word's ffc00000 passes
  // for 7fc00000, while the second must equal its reference bit for bit.
  Result mixed;
  mixed.push(0xffc00000, false);
  mixed.push(0x7fc00000, true);
  EXPECT_EQ(Aarch64Reference::difference(mixed, {0x7fc00000, 0x7fc00000}), "");
  EXPECT_NE(Aarch64Reference::difference(mixed, {0x7fc00000, 0xffc00000}), "");
}

TEST(Aarch64ReferenceTest, ADifferenceNamesTheWordAndBoth) {
  // Words are counted from 0, so the second of the pair is reported as word 1.
  const std::string d =
      Aarch64Reference::difference(Result::floats({0x3f800000, 0x40000001}), {0x3f800000, 0x40000000});
  EXPECT_NE(d.find("word 1: 40000001 against the reference's 40000000"), std::string::npos) << d;
  // With unequal lengths the message gives both counts and both whole lists, even though the words
  // in common agree.
  const std::string n = Aarch64Reference::difference(Result::floats({0x1a}), {0x1a, 0x2b});
  EXPECT_NE(n.find("1 result words against the reference's 2\n  got:  1a\n  ref:  1a 2b"), std::string::npos) << n;
}

TEST(Aarch64ReferenceTest, LinesAreTheNameAndHexWords) {
  // The hex has no prefix or padding, so a zero word is a single 0.
  EXPECT_EQ(Aarch64Reference::line("lerp", {0xff00ff00, 0, 0x3f000000}), "lerp ff00ff00 0 3f000000");
  EXPECT_EQ(Aarch64Reference::line("none", {}), "none");
}

// Without a built reference or qemu the tests skip.
TEST(Aarch64ReferenceTest, MissingReferenceOrQemuIsNamed) {
  EXPECT_NE(Aarch64Reference(nullptr, "/usr/bin/qemu-aarch64").missing(), nullptr);
  EXPECT_NE(Aarch64Reference("/some/ref", nullptr).missing(), nullptr);
  // A path only has to be non-null to count as present; a program that cannot be run shows up
  // later, as a failure of check().
  EXPECT_EQ(Aarch64Reference("/some/ref", "/usr/bin/qemu-aarch64").missing(), nullptr);
}

// The failures a run of `ref` reports, as text.
std::vector<std::string> failures_of(Aarch64Reference& ref) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The reporter diverts this thread's failures into `results` while it lives; the inner scope
    // ends it so that the caller's own expectations count again.
    ref.check();
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
  return out;
}

bool any_has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// The math reference's absolute value under qemu: the right words pass, one
// ulp off fails naming the case and both words, a NaN of another payload
// passes as a float only.
TEST(Aarch64ReferenceTest, ARunUnderQemuFailsOneUlpOff) {
  Aarch64Reference ref(TRX_MATH_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  // bf800000 is -1, and clearing its sign bit gives 3f800000. The lambda supplies the host's
  // answer to the same case.
  ref.add_floats("math_absf bf800000", [] { return std::vector<uint32_t>{0x3f800000}; });
  ref.add_floats("math_absf 7fc00001", [] { return std::vector<uint32_t>{0x7fc00000}; });  // any NaN
  EXPECT_EQ(failures_of(ref), std::vector<std::string>{});

  // A separate runner, so the tally of differing cases below covers these three alone.
  Aarch64Reference off(TRX_MATH_REF);
  off.add_floats("math_absf bf800000", [] { return std::vector<uint32_t>{0x3f800001}; });
  // The same NaN pair passed above as a float; added as ints it must differ.
  off.add_ints("math_absf 7fc00001", [] { return std::vector<uint32_t>{0x7fc00000}; });
  off.add_floats("math_absf 40490fdb", [] { return std::vector<uint32_t>{0x40490fdb}; });
  const std::vector<std::string> f = failures_of(off);
  EXPECT_TRUE(any_has(f, "math_absf bf800000\n  word 0: 3f800001 against the reference's 3f800000")) << f.size();
  // The reference's own NaN word is left out of the expected text.
  EXPECT_TRUE(any_has(f, "math_absf 7fc00001\n  word 0: 7fc00000 against the reference's")) << f.size();
  EXPECT_FALSE(any_has(f, "math_absf 40490fdb")) << "a matching case is not reported";
  EXPECT_TRUE(any_has(f, "2 of 3 cases differ")) << f.size();
}

// An answer that is not words, and a reference that does not run, fail.
TEST(Aarch64ReferenceTest, ABrokenRunFails) {
  const char* program = TRX_MATH_REF;
  Aarch64Reference ref(program);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  ref.add_floats("no_such_function 1", [] { return std::vector<uint32_t>{1}; });
  EXPECT_TRUE(any_has(failures_of(ref), "no_such_function 1\n  the reference answered \"unknown no_such_function\""));

  // The skip above must come first: a std::string cannot be built from a null pointer.
  const std::string absent_path = std::string(program) + "_absent";
  Aarch64Reference absent(absent_path.c_str());
  absent.add_floats("math_absf 0", [] { return std::vector<uint32_t>{0}; });
  const std::vector<std::string> f = failures_of(absent);
  // Too few answers give one failure for the whole run. The assertion stops the test here, since
  // f[0] needs an element.
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].find("0 answers to 1 cases"), std::string::npos) << f[0];
}

}  // namespace
