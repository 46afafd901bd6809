/*
 * Checks the translated helpers through the registers and memory they leave behind. The two
 * arithmetic tests load an argument register, call the function and compare the result bits,
 * including the part of the register above the value. The copy test brackets its calls with a
 * memory-list type, then reads the block header in front of each copy. The last test loads a
 * library and calls through pointers held in its data.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/utility.guest.h"
#include "runtime/loader.h"
#include "support/engine_fixture.h"
#include "support/game_fixture.h"

namespace {

using UtilityTest = EngineTest;

TEST_F(UtilityTest, MathAbsNegatesBelowZeroAndKeepsTheMostNegativeInt) {
  const int32_t cases[][2] = {{5, 5}, {-5, 5}, {0, 0}, {INT_MAX, INT_MAX}, {-INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
  for (const auto& c : cases) {
    ctx()->x[0] = 0xffffffff00000000ull | static_cast<uint32_t>(c[0]);  // only w0 is the argument
    MATH_ABS(ctx());
    // INT_MIN must come back as 0x0000000080000000: a sign-extended 0xffffffff80000000 would fail
    // here.
    EXPECT_EQ(ctx()->x[0], static_cast<uint32_t>(c[1])) << c[0];  // a w0 write: the upper half zero
  }
}

TEST_F(UtilityTest, MathAbsdNegatesUnlessXIsAboveMinusX) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const uint64_t kSign = 0x8000000000000000ull;
  const double cases[] = {2.5,
                          -2.5,
                          0.0,
                          -0.0,
                          nan,
                          -nan,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::denorm_min()};
  for (double x : cases) {
    guest_set_double(ctx(), 0, x);
    // A nonzero upper lane beforehand makes the zero check below prove that the return clears it.
    ctx()->v[0].d[1] = 0x1234;
    MATH_ABSD(ctx());
    // Bits are compared because a NaN never equals itself and 0.0 == -0.0, so a comparison of
    // doubles would miss the flipped sign.
    const uint64_t in = std::bit_cast<uint64_t>(x), out = ctx()->v[0].d[0];
    // Positive values come back as they are; everything else (zeros and NaNs
    // included) with its sign bit flipped.
    EXPECT_EQ(out, x > 0 ? in : in ^ kSign) << x;
    EXPECT_EQ(ctx()->v[0].d[1], 0u);
  }
}

TEST_F(UtilityTest, TheUtf8CopyIsANewBlockOfTheCurrentType) {
  call(startMemoryCtrlUse);
  call(initMemoryList);
  // This block is not of type 0, so it survives the release below and accounts for the final count
  // of 1.
  call(MALLOC_, {1});
  for (const char* s : {"", "plain", "\xe3\x81\x82\xe3\x81\x84 UTF-8"}) {
    SCOPED_TRACE(s);
    call(setMemoryListType, {0});  // a per-frame scratch bracket
    const uint64_t original = text(s);
    const uint64_t copy = call(ChangeFormatCStringToUTF8NS, {original});
    call(resetMemoryListType);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(guest_ptr<const char>(copy), s);
    const auto* h = guest_ptr<MemoryBlockHeader>(copy - kMemoryBlockHeaderSize);
    EXPECT_EQ(h->type, 0);
    // The size counts bytes with the terminator: 1 for the empty text, 6 for "plain", 13 for the
    // third (two characters of 3 bytes, 6 ASCII bytes, the terminator).
    EXPECT_EQ(h->size, static_cast<int32_t>(std::strlen(s) + 1));
  }
  EXPECT_EQ(memory_lists().block_count, 4);
  call(releaseMemoryList, {0});
  EXPECT_EQ(memory_lists().block_count, 1);
}

// In a library that exports their symbols, the functions registered by name
// are reached at the library's addresses, also through the library's own
// data (function pointers the loader relocated).
TEST_F(UtilityTest, TheLibrarysPointersReachTheTranslatedFunctions) {
  if (game_fixture_named_path() == nullptr) GTEST_SKIP() << "no libgamecore_named.so (no clang)";
  testing::internal::CaptureStderr();
  LoadedImage library(game_fixture_named_path());
  testing::internal::GetCapturedStderr();
  // The symbol names a variable, so its address is read once more to get the function pointer
  // stored there.
  const uint64_t abs = guest_read<uint64_t>(guest_symbol_lookup("named_game_abs"));
  EXPECT_EQ(abs, guest_symbol_lookup("_Z8MATH_ABSi"));
  EXPECT_EQ(guest_named_address(MATH_ABS), abs);
  const uint64_t minus_seven[1] = {static_cast<uint32_t>(-7)};
  EXPECT_EQ(guest_call(ctx(), abs, 1, minus_seven), 7u);

  call(startMemoryCtrlUse);
  const uint64_t utf8 = guest_read<uint64_t>(guest_symbol_lookup("named_game_utf8"));
  const uint64_t text_arg[1] = {text("placed")};
  const uint64_t copy = guest_call(ctx(), utf8, 1, text_arg);
  EXPECT_STREQ(guest_ptr<const char>(copy), "placed");
  EXPECT_NE(copy, text_arg[0]);
}

}  // namespace
