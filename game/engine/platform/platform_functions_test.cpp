/*
 * Calls the platform functions as the game would and compares their results, buffers, Java calls
 * and files with what the host is known to answer. The fixture sets the save directory, and the
 * tests then steer a function through its sources: the view in the graphics state, the Java side's
 * answers, uuid.dat and the clock. A JniRecorder logs the lookups and calls made while it lives
 * and can replace an answer. The text buffers and the seeded mark in platform_state() outlast a
 * call, so tests fill or reset them first to prove what the function itself wrote.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_time.h"
#include "support/engine_fixture.h"
#include "support/jni_recorder.h"

namespace {

// What the host's CreateUUID answers: 36 characters. The first is the digit '0', not a zero byte,
// so GetUUID takes it for an identity when it reads it back from the file.
constexpr const char* kHostIdentity = "00000000-0000-4000-8000-000000000000";

class PlatformFunctionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    call(SetSaveDirectory);
  }
  void TearDown() override {
    g_fixed_clock.on.store(0);  // the other tests read the host clocks
    g_fixed_clock.ns.store(0);
    EngineTest::TearDown();
  }
  std::string text_at(uint64_t address) const { return guest_ptr<const char>(address); }
  std::string identity_file() const { return read_file(save_path("uuid.dat")); }
  // Entries are 4 bytes wide, so number 5 lies 20 bytes into the table. There is no range check
  // here: n must be 0 to 8.
  int32_t language_entry(int n) const {
    return guest_read<int32_t>(platform_role(PlatformRole::kLanguageTable) + 4ull * n);
  }
  // A byte array answer of the Java side.
  static JniRecorder::Answer bytes_answer(const std::string& text) {
    // The text is captured by value, because the answer runs only when the Java method is called,
    // after the argument may be gone. The array goes into x0, where a JNI call leaves its result.
    return [text](GuestContext* c) {
      c->x[0] = guest_addr(jni_byte_array_from(text.data(), static_cast<int64_t>(text.size())));
    };
  }
  // Sets the whole 64-bit register, so one helper serves for a long, a null array (0) and a
  // boolean with stray bits above its low byte.
  static JniRecorder::Answer word_answer(uint64_t value) {
    return [value](GuestContext* c) { c->x[0] = value; };
  }
};

// ---- Screen and device --------------------------------------------------------------------

TEST_F(PlatformFunctionsTest, ScreenAndTouchPanelComeFromTheCurrentView) {
  // Without a view only GetTouchInfo can be asked: it answers null, while the two size functions
  // end in guest_fatal.
  EXPECT_EQ(call(GetTouchInfo), 0u) << "no view yet";
  KelView view{};
  view.width = 1280;
  view.height = 720;
  graphics_state().view = guest_addr(&view);
  EXPECT_EQ(call(GetScreenWidth), 1280u);
  EXPECT_EQ(call(GetScreenHeight), 720u);
  EXPECT_EQ(call(GetTouchInfo), guest_addr(&view.touch_panel));
  view.width = 640;  // read anew at every call
  EXPECT_EQ(call(GetScreenWidth), 640u);
  // Ones in x0 beforehand make a result the function failed to write show up as something other
  // than 0.
  ctx_->x[0] = ~0ull;
  EXPECT_EQ(call(IsIPad), 0u);
}

TEST_F(PlatformFunctionsTest, LanguageTypeIsTheTablesEntryForNumbersZeroToEightAndOneOtherwise) {
  struct Case {
    int java;
    int32_t type;
  };
  // GetLanguageType compares the number unsigned, so one test against 9 rejects both ends: -1
  // becomes 4294967295 and falls to type 1 just as 9 does.
  const Case cases[] = {{0, language_entry(0)},
                        {2, language_entry(2)},
                        {8, language_entry(8)},
                        {9, 1},
                        {-1, 1},
                        {INT_MAX, 1},
                        {INT_MIN, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.java);
    java_language_set(c.java);
    JniRecorder spy;
    ctx_->x[0] = ~0ull;
    EXPECT_EQ(call(GetLanguageType), static_cast<uint32_t>(c.type));
    // The lookup appears in each round, since the method ID is not kept from one call to the next.
    EXPECT_EQ(spy.java(), (std::vector<std::string>{"lookup getLanguage", "call getLanguage"}));
  }
  // The table is data: another entry gives another type.
  const uint64_t entry = platform_role(PlatformRole::kLanguageTable) + 4 * 5;
  const int32_t saved = guest_read<int32_t>(entry);
  // The table holds 5 for number 5, as the next test checks, so an answer of 7 can come only from
  // reading the entry in memory.
  guest_write<int32_t>(entry, 7);
  java_language_set(5);
  EXPECT_EQ(call(GetLanguageType), 7u);
  // Put back because the next test expects entry 5 to be 5.
  guest_write<int32_t>(entry, saved);
}

// The table agrees with the host's language numbers and with the font's
// language types: Japanese (0) and the Chinese and Korean numbers (6 to 8)
// break between characters, French (2) by its own rules.
TEST_F(PlatformFunctionsTest, TheLanguageTableKeepsTheHostsNumbersAsLanguageTypes) {
  for (int n = 0; n < 9; ++n) EXPECT_EQ(language_entry(n), n) << n;
}

TEST_F(PlatformFunctionsTest, MemoryFiguresAreSixtyFourBitAndUseAsksTotalThenFree) {
  EXPECT_EQ(call(getFreeMemorySize), 268435456u);
  EXPECT_EQ(call(getUseMemorySize), 536870912u - 268435456u);

  JniRecorder spy;
  // 6 GiB less 1 is 6442450943, which needs more than 32 bits; cut to 32 it would be 2147483647.
  // Unlike the host's own figures, where total less free happens to equal free, these two cannot
  // be mistaken for each other.
  spy.answer("getTotalMemory", word_answer(6ull << 30));
  spy.answer("getFreeMemory", word_answer(1));
  EXPECT_EQ(call(getUseMemorySize), (6ull << 30) - 1);
  EXPECT_EQ(spy.java(), (std::vector<std::string>{"lookup getTotalMemory", "call getTotalMemory",
                                                  "lookup getFreeMemory", "call getFreeMemory"}));
  // The low 32 bits of this value are all zero, so a result cut to a word would read 0.
  spy.answer("getFreeMemory", word_answer(5ull << 32));
  EXPECT_EQ(call(getFreeMemorySize), 5ull << 32);
}

// ---- Identity ---------------------------------------------------------------------------------

TEST_F(PlatformFunctionsTest, AnIdentityFileOfZerosAsksTheJavaSideOnceAndKeepsItsAnswer) {
  // The file has to exist, since GetUUID passes on the exception for a missing one. Its first byte
  // of 0 marks it as holding no identity yet.
  write_file(save_path("uuid.dat"), std::string(256, '\0'));
  {
    JniRecorder spy;
    const uint64_t text = call(GetUUID);
    EXPECT_EQ(text, guest_addr(platform_state().identity));
    EXPECT_EQ(text_at(text), kHostIdentity);
    EXPECT_EQ(spy.java(), (std::vector<std::string>{"lookup CreateUUID", "call CreateUUID"}));
  }
  // GetUUID saves kIdentitySize bytes, not the length of the text: 36 characters followed by 220
  // zeros.
  std::string expected(256, '\0');
  std::memcpy(expected.data(), kHostIdentity, std::strlen(kHostIdentity));
  EXPECT_EQ(identity_file(), expected) << "the whole buffer written back";

  std::memset(platform_state().identity, 'x', kIdentitySize);  // the next call fills it again
  JniRecorder spy;
  EXPECT_EQ(text_at(call(GetUUID)), kHostIdentity);
  EXPECT_EQ(spy.java(), std::vector<std::string>{}) << "read back from the file, no Java call";
}

// What the identity file holds against what GetUUID answers: at most 255
// bytes of it, the rest of the buffer zero, and the Java side asked only for
// a file without an identity.
TEST_F(PlatformFunctionsTest, TheIdentityFileGivesAtMost255Bytes) {
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    bool asks_java;
  };
  // A file of 256 bytes or more gives 255, so the last byte of the buffer stays 0 and ends the
  // text; "abc" gives its 3 bytes. The empty file is settled by its size, before a first byte is
  // read. The last case passes its length of 4, as a string built from the literal alone would
  // stop at the leading zero.
  const Case cases[] = {
      {"a short identity", "abc", "abc", false},
      {"256 bytes of text", std::string(256, 'b'), std::string(255, 'b'), false},
      {"1,000 bytes", std::string(1000, 'c'), std::string(255, 'c'), false},
      {"an empty file", "", kHostIdentity, true},
      {"a first byte of 0", std::string("\0zzz", 4), kHostIdentity, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(save_path("uuid.dat"), c.file);
    std::memset(platform_state().identity, 'x', kIdentitySize);
    std::memset(platform_state().version, 0x5a, kVersionSize);  // the buffer after it
    JniRecorder spy;
    const uint64_t text = call(GetUUID);
    ASSERT_EQ(text, guest_addr(platform_state().identity));
    EXPECT_EQ(text_at(text), c.text);
    // Starts at the text's own end, so it covers the terminator too. With the buffer filled with
    // 'x' beforehand, zeros here mean it was cleared. For a text of 255 characters only index 255
    // is left to check.
    for (uint32_t i = static_cast<uint32_t>(c.text.size()); i < kIdentitySize; ++i)
      ASSERT_EQ(platform_state().identity[i], 0) << i;
    for (uint32_t i = 0; i < kVersionSize; ++i) ASSERT_EQ(platform_state().version[i], 0x5a) << i;
    EXPECT_EQ(!spy.java().empty(), c.asks_java);
    // When the Java side was asked, its identity has replaced the file's contents, so only the
    // other cases can compare the file with what they wrote.
    if (!c.asks_java) {
      EXPECT_EQ(identity_file(), c.file) << "not written";
    }
  }
}

TEST_F(PlatformFunctionsTest, TheJavaSidesIdentityIsCutToTheBufferOrAbsent) {
  write_file(save_path("uuid.dat"), std::string(256, '\0'));
  JniRecorder spy;
  // 300 bytes against a buffer of 256: 255 are kept and the last byte stays 0. The bytes set in
  // the version buffer show whether the copy ran past the end.
  spy.answer("CreateUUID", bytes_answer(std::string(300, 'j')));
  std::memset(platform_state().version, 0x5a, kVersionSize);
  EXPECT_EQ(text_at(call(GetUUID)), std::string(255, 'j'));
  EXPECT_EQ(identity_file(), std::string(255, 'j') + std::string(1, '\0'));
  for (uint32_t i = 0; i < kVersionSize; ++i) ASSERT_EQ(platform_state().version[i], 0x5a) << i;

  // The call above stored 255 characters in the file, which the next call would take for the
  // identity without asking the Java side, so the zeros are written again.
  write_file(save_path("uuid.dat"), std::string(256, '\0'));
  spy.answer("CreateUUID", word_answer(0));  // no identity
  EXPECT_EQ(call(GetUUID), 0u);
  EXPECT_EQ(platform_state().identity[0], 0) << "cleared";
  EXPECT_EQ(identity_file(), std::string(256, '\0')) << "not written";
}

// A translated caller that keeps x19 across its call of GetUUID and catches
// the int that loadSaveFile throws through it.
struct Caught {
  // The code is -1 until uuid_or_code has run, 0 when GetUUID returned normally, and otherwise the
  // int that was thrown.
  int code = -1;
  uint64_t x19 = 0;
};
// Global because uuid_or_code can return only the code in w0; the x19 seen at the catch needs
// another way out to the test.
Caught g_caught;

void uuid_or_code(GuestContext* ctx, uint64_t) {
  // The frame saves the x19 it finds, 0xabc from the test, and restores it when it ends. In
  // between the function holds 0x1919, so the two values tell apart a register restored at the
  // catch from one restored on return.
  GuestFrame frame(ctx, 0x400000, 48, GuestSaves{}.x(19), true);
  ctx->x[19] = 0x1919;
  try {
    frame.call(GetUUID);
    g_caught = {0, ctx->x[19]};
  } catch (int code) {
    g_caught = {code, ctx->x[19]};
  }
  guest_return_word(ctx, static_cast<uint32_t>(g_caught.code));
}

TEST_F(PlatformFunctionsTest, AMissingIdentityFileThrowsOneToTheCaller) {
  // The game's load alone: the host's checked save load stops the program on
  // a file it cannot open.
  guest_hook_install(GuestHook::kEnhGame, nullptr);
  // GetUUID loads the file before it clears the buffer, so a throw from the load must leave this
  // text in place.
  std::strcpy(platform_state().identity, "kept");
  ctx_->x[19] = 0xabc;
  JniRecorder spy;
  call(uuid_or_code);
  EXPECT_EQ(w0(), 1);
  EXPECT_EQ(g_caught.x19, 0x1919u) << "the caller's value is back at the catch";
  EXPECT_EQ(ctx_->x[19], 0xabcu);
  EXPECT_STREQ(platform_state().identity, "kept") << "the buffer untouched";
  EXPECT_EQ(spy.java(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(save_path("uuid.dat")));
}

TEST_F(PlatformFunctionsTest, CreateUuidFileClearsTheBufferAndMakesA256ByteFile) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::string after;
  };
  // Exactly 256 bytes, the one size CreateUUIDFile leaves alone. The "id" in front tells a kept
  // file from a newly made one of zeros.
  const std::string kept = std::string("id") + std::string(254, '\0');
  const Case cases[] = {
      {"no file", std::nullopt, std::string(256, '\0')},
      {"a file of 256 bytes is kept", kept, kept},
      {"a file of another size is replaced", std::string(1000, 'q'), std::string(256, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(save_path("uuid.dat"));
    if (c.before) write_file(save_path("uuid.dat"), *c.before);
    std::strcpy(platform_state().identity, "old");
    ctx_->x[0] = ~0ull;
    EXPECT_EQ(call(CreateUUIDFile), 1u);
    // Zero even where the file keeps its "id": the function clears the buffer but does not load
    // the file into it.
    for (char b : platform_state().identity) ASSERT_EQ(b, 0);
    EXPECT_EQ(identity_file(), c.after);
  }
  std::filesystem::remove(save_path("uuid.dat"));
  // A directory under the file's name makes opening it for writing fail whatever the user's
  // permissions, and that failure comes back as 0.
  std::filesystem::create_directory(save_path("uuid.dat"));  // cannot be written
  EXPECT_EQ(call(CreateUUIDFile), 0u);
}

// ---- Version, binary code and clipboard ----------------------------------------------------------

TEST_F(PlatformFunctionsTest, VersionAndBinaryCodeFillTheirBuffersFromTheJavaSide) {
  struct Case {
    GuestFn fn;
    const char* method;
    char* buffer;
  };
  const Case cases[] = {{GetVersionCode, "GetVersionCode", platform_state().version},
                        {GetBinaryCode, "GetBinaryCode", platform_state().binary_code}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::memset(c.buffer, 'x', kVersionSize);
    {
      JniRecorder spy;
      const uint64_t text = call(c.fn);
      EXPECT_EQ(text, guest_addr(c.buffer));
      EXPECT_EQ(text_at(text), c.fn == GetVersionCode ? "1.2.0" : "0") << "the host's answer";
      EXPECT_EQ(spy.java(),
                (std::vector<std::string>{std::string("lookup ") + c.method, std::string("call ") + c.method}));
    }
    for (uint32_t i = static_cast<uint32_t>(std::strlen(c.buffer)); i < kVersionSize; ++i)
      ASSERT_EQ(c.buffer[i], 0) << "cleared first";

    JniRecorder spy;
    std::memset(platform_state().identity, 0x5a, kIdentitySize);  // beside the two buffers
    // 100 bytes against a buffer of 64: 63 are kept and the last byte stays 0.
    spy.answer(c.method, bytes_answer(std::string(100, 'v')));
    EXPECT_EQ(text_at(call(c.fn)), std::string(63, 'v')) << "cut to the buffer";
    spy.answer(c.method, word_answer(0));
    EXPECT_EQ(call(c.fn), 0u);
    // The buffer is cleared before the Java method is called, so a null array leaves none of the
    // 63 characters from the call before.
    EXPECT_EQ(c.buffer[0], 0) << "left cleared";
    for (uint32_t i = 0; i < kIdentitySize; ++i) ASSERT_EQ(platform_state().identity[i], 0x5a) << i;
  }
  // The version buffer was last cleared in the first round, so this also shows that filling the
  // binary code in the second did not reach its last byte.
  EXPECT_EQ(platform_state().version[63], 0);
}

TEST_F(PlatformFunctionsTest, SetClipBoardPassesTheTextAndAnswersTheJavaSidesBoolean) {
  testing::internal::CaptureStderr();
  ctx_->x[0] = ~0ull;
  EXPECT_EQ(call(SetClipBoard, {text("copied")}), 0u) << "the host has no clipboard method";
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[java] setClipBoard(Ljava/lang/String;)Z: no host version yet (returns 0)"), std::string::npos)
      << log;

  JniRecorder spy;
  std::string passed;
  // In CallStaticBooleanMethod x0 to x2 hold the environment, class and method, so the Java
  // method's first argument is in x3. The string is copied out during the call, for the check
  // afterwards.
  spy.answer("setClipBoard", [&passed](GuestContext* c) {
    passed = JniRecorder::string_at(c->x[3]);
    c->x[0] = 0xff01;  // a boolean in the low byte
  });
  EXPECT_EQ(call(SetClipBoard, {text("Aria's name")}), 1u);
  EXPECT_EQ(passed, "Aria's name");
  EXPECT_EQ(spy.java(), (std::vector<std::string>{"lookup setClipBoard", "call setClipBoard"}));
  // Only the low byte counts: 0x100 & 0xff is 0, so the answer is false although the register is
  // not zero.
  spy.answer("setClipBoard", word_answer(0x100));
  EXPECT_EQ(call(SetClipBoard, {text("x")}), 0u);
}

// ---- Time and random numbers ------------------------------------------------------------------------

TEST_F(PlatformFunctionsTest, CurrentTimeMillisUnderTheFixedClock) {
  libc_fixed_clock_enable();
  struct Case {
    uint64_t frame;
    int64_t millis;
  };
  // Frame n is n / 60 s after 1,700,000,000 s; only the whole milliseconds
  // of the nanoseconds count.
  const Case cases[] = {
      {0, 1700000000000}, {1, 1700000000016}, {59, 1700000000983}, {60, 1700000001000}, {3601, 1700000060016}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    // Frame 59 lies 983.33 ms after the start and gives 983. Frame 3601 is 60 s and 16.67 ms, so
    // the seconds add 60000 and the nanoseconds 16.
    libc_fixed_clock_set_frame(c.frame);
    EXPECT_EQ(static_cast<int64_t>(call(GetCurrentTimeMillis)), c.millis);
  }
}

TEST_F(PlatformFunctionsTest, CurrentTimeMillisFollowsTheWallClock) {
  // The readings before and after are cut to whole milliseconds in the same way as the function's,
  // so the bounds hold even when all three fall in one millisecond.
  HostTimespec before, after;
  host_clock_gettime(0, &before);
  const int64_t millis = static_cast<int64_t>(call(GetCurrentTimeMillis));
  host_clock_gettime(0, &after);
  EXPECT_GE(millis, before.sec * 1000 + before.nsec / 1000000);
  EXPECT_LE(millis, after.sec * 1000 + after.nsec / 1000000);
}

// The generator is seeded once, from the clock's milliseconds cut to 32 bits,
// by whichever of GetRand and GetRandRange draws first: the draws are then
// glibc's for that seed, and a later clock changes nothing.
TEST_F(PlatformFunctionsTest, RandomNumbersAreSeededOnceFromTheClock) {
  libc_fixed_clock_enable();
  libc_fixed_clock_set_frame(90);  // 1,700,000,001.5 s
  // 1700000001500 does not fit 32 bits; the cast keeps 3487919580, the same cut seed_once makes.
  const unsigned seed = static_cast<uint32_t>(1700000001500ull);
  std::srand(seed);
  std::vector<int> glibc;
  for (int i = 0; i < 8; ++i) glibc.push_back(std::rand());

  struct Case {
    GuestFn fn;
    int32_t n;  // GetRandRange's argument
  };
  // One entry for each of the eight expected draws. A divisor of 1 gives 0 but still uses up a
  // draw, which keeps the list in step. The remainder takes the sign of the draw, so -7 gives 0 to
  // 6, and INT_MIN, larger in size than any 31-bit draw, returns the draw unchanged.
  const Case draws[] = {
      {GetRand, 0}, {GetRandRange, 7},       {GetRand, 0},        {GetRandRange, -7}, {GetRandRange, 1},
      {GetRand, 0}, {GetRandRange, INT_MIN}, {GetRandRange, 1000}};
  // GetRandRange first: it seeds for GetRand as well.
  for (bool range_first : {false, true}) {
    SCOPED_TRACE(range_first);
    platform_state().rand_seeded = false;
    // Leaves the generator on another seed, so the expected draws can appear only if the function
    // under test seeds it again.
    libc_srand(12345);  // whatever ran before
    libc_fixed_clock_set_frame(90);
    for (size_t i = 0; i < std::size(draws); ++i) {
      // The list begins with GetRand, so for the other order its first entry is swapped for
      // GetRandRange(5). The expected value is still built from draw 0, now as its remainder by 5.
      const Case& c = range_first && i == 0 ? Case{GetRandRange, 5} : draws[i];
      ctx_->x[0] = ~0ull;
      const uint64_t got = c.fn == GetRand ? call(GetRand) : call(GetRandRange, {static_cast<uint32_t>(c.n)});
      const int32_t want = c.fn == GetRand ? glibc[i] : (glibc[i] & 0x7fffffff) % c.n;
      EXPECT_EQ(got, static_cast<uint32_t>(want)) << i;
      libc_fixed_clock_set_frame(1000 + i);  // no second seeding
    }
    EXPECT_TRUE(platform_state().rand_seeded);
  }
}

TEST_F(PlatformFunctionsTest, RandRangeOfZeroNeitherSeedsNorDraws) {
  platform_state().rand_seeded = false;
  // The count runs on across tests, so only its difference from this reading means anything.
  const uint64_t draws = libc_rand_calls();
  ctx_->x[0] = ~0ull;
  EXPECT_EQ(call(GetRandRange, {0}), 0u);
  EXPECT_EQ(libc_rand_calls(), draws);
  // The return for 0 comes before seed_once, so the seeding is still left to the first call that
  // really draws.
  EXPECT_FALSE(platform_state().rand_seeded);
  call(GetRandRange, {3});
  EXPECT_EQ(libc_rand_calls(), draws + 1);
  // The seed here comes from the host's clock and differs from run to run, so only the range 0 to
  // 2 can be checked, not the values.
  for (int i = 0; i < 200; ++i) {
    const int32_t v = static_cast<int32_t>(call(GetRandRange, {3}));
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
  }
}

}  // namespace
