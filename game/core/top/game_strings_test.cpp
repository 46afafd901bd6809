#include "game/core/top/game_strings.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "runtime/libc_shims.h"
#include "support/aarch64_reference.h"
#include "support/address_limit.h"
#include "support/game_object_fixture.h"
#include "support/page_end.h"
#include "support/test_files.h"

namespace {

class GameStringsTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetStorageDirectory);
    start_memory_lists();
  }
  static const MemoryBlockHeader& header(uint64_t data) {
    return *guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize);
  }
  std::string str(uint64_t p) const { return guest_ptr<const char>(p); }
};

// ---- StringArray ---------------------------------------------------------------------------

class StringArrayTest : public GameStringsTest {
 protected:
  uint64_t a() { return guest_addr(&array_); }
  void make(int32_t n) { call(StringArray_new_array, {a(), static_cast<uint32_t>(n)}); }
  void set(int32_t i, uint64_t p) { call(StringArray_set, {a(), static_cast<uint32_t>(i), p}); }
  uint64_t entry(int32_t i) const { return guest_read<uint64_t>(array_.entries + 8ull * static_cast<uint64_t>(i)); }
  StringArray array_{};
};

// Both packings: the block's size, where each entry points and the bytes.
TEST_F(StringArrayTest, PackingsMakeOneBlockOfTerminatedStrings) {
  struct Case {
    const char* name;
    GuestFn pack;
    std::vector<std::vector<uint8_t>> sources;  // empty: a null entry
    int32_t block_size;
    std::vector<uint32_t> at;  // each entry's offset in the block
    std::string bytes;
  };
  auto prefixed = [](std::vector<uint8_t> head, size_t n, uint8_t fill) {
    head.resize(head.size() + n, fill);
    return head;
  };
  const Case cases[] = {
      {"one byte: a length 0, a null entry and three bytes",
       StringArray_create,
       {{0}, {}, {3, 'a', 'b', 'c'}},
       6,
       {0, 1, 2},
       std::string("\0\0abc\0", 6)},
      {"one byte: the length byte bounds the copy",
       StringArray_create,
       {{2, 'x', 'y', 'z'}, {1, 'q'}},
       5,
       {0, 3},
       std::string("xy\0q\0", 5)},
      {"one byte: a length of 255",
       StringArray_create,
       {prefixed({0xff}, 255, 'w')},
       256,
       {0},
       std::string(255, 'w') + '\0'},
      {"two bytes: big-endian lengths, each entry reserving two more",
       StringArray_create_len2byte,
       {{0, 3, 'x', 'y', 'z'}, {}, {0, 0}, prefixed({1, 0}, 256, 'v')},
       5 + 2 + 2 + 258,
       {0, 4, 5, 6},
       std::string("xyz\0\0\0", 6) + std::string(256, 'v') + '\0'},
      {"two bytes: a negative length is an empty string",
       StringArray_create_len2byte,
       {{0xff, 0xfe, 'n'}, {0, 1, 'k'}},
       2 + 3,
       {0, 1},
       std::string("\0k\0", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<uint8_t>>& sources = c.sources;
    array_ = {};
    make(static_cast<int32_t>(sources.size()));
    ASSERT_EQ(array_.count, static_cast<int32_t>(sources.size()));
    for (size_t i = 0; i < sources.size(); ++i)
      set(static_cast<int32_t>(i), sources[i].empty() ? 0 : guest_addr(sources[i].data()));
    call(c.pack, {a()});
    ASSERT_NE(array_.block, 0u);
    EXPECT_EQ(header(array_.block).size, c.block_size);
    EXPECT_EQ(header(array_.block).type, 1) << "the current memory-list type";
    for (size_t i = 0; i < c.at.size(); ++i) EXPECT_EQ(entry(static_cast<int32_t>(i)), array_.block + c.at[i]) << i;
    const std::string got(guest_ptr<const char>(array_.block), c.bytes.size());
    EXPECT_EQ(got, c.bytes);
    call(StringArray_free, {a()});
    EXPECT_EQ(array_.entries, 0u);
    EXPECT_EQ(array_.block, 0u);
    EXPECT_EQ(array_.count, 0);
  }
}

// No entries: a block of no bytes (one byte from _MALLOC); free of an empty
// array frees nothing.
TEST_F(StringArrayTest, CountZero) {
  make(0);
  EXPECT_EQ(array_.count, 0);
  const int32_t before = memory_lists().block_count;
  call(StringArray_create, {a()});
  ASSERT_NE(array_.block, 0u);
  EXPECT_EQ(header(array_.block).size, 1);
  EXPECT_EQ(memory_lists().block_count, before + 1);
  call(StringArray_free, {a()});
  EXPECT_EQ(memory_lists().block_count, before - 1) << "the entries and the block";
  call(StringArray_free, {a()});
  EXPECT_EQ(memory_lists().block_count, before - 1);
}

// An entry array whose bytes do not fit an int fails as an allocation does.
TEST_F(StringArrayTest, NewArrayTooLargeForAnInt) {
  const int32_t before = memory_lists().block_count;
  make(0x10000000);  // 2 GiB of pointers
  EXPECT_EQ(array_.entries, 0u);
  EXPECT_EQ(array_.count, 0);
  EXPECT_EQ(memory_lists().block_count, before);
}

// A block size summed past the int range (in 64 bits) leaves the entries as
// they were and allocates nothing.
TEST_F(StringArrayTest, ABlockBeyondTheIntRangeLeavesTheEntries) {
  const int32_t n = 65540;  // 65,540 x (32,767 + 2) bytes: just above 2^31
  make(n);
  ASSERT_EQ(array_.count, n);
  std::vector<uint8_t> source(2 + 32767, 'z');
  source[0] = 0x7f;
  source[1] = 0xff;
  for (int32_t i = 0; i < n; ++i) set(i, guest_addr(source.data()));
  const int32_t before = memory_lists().block_count;
  call(StringArray_create_len2byte, {a()});
  EXPECT_EQ(array_.block, 0u);
  EXPECT_EQ(memory_lists().block_count, before);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(entry(i), guest_addr(source.data())) << i;
  call(StringArray_free, {a()});
}

// The C library runs out of memory: the block's allocation fails and the
// entries stay as they were. In a child, under an address-space limit.
class StringArrayDeathTest : public StringArrayTest {};

TEST_F(StringArrayDeathTest, AFailedBlockLeavesTheEntries) {
  const int32_t n = 1 << 20;  // 256 MiB packed
  make(n);
  std::vector<uint8_t> source(256, 'y');
  source[0] = 0xff;
  for (int32_t i = 0; i < n; ++i) set(i, guest_addr(source.data()));
  auto packed = [&] {
    call(StringArray_create, {a()});
    if (array_.block != 0) return 1;
    for (int32_t i = 0; i < n; ++i)
      if (entry(i) != guest_addr(source.data())) return 2;
    return 0;
  };
  EXPECT_EXIT(std::_Exit(under_address_limit(64 * 1024, packed)), testing::ExitedWithCode(0), "");
  call(StringArray_free, {a()});
}

// ---- intarray ------------------------------------------------------------------------------

// n ints of the current memory-list type, or none; free empties it.
TEST_F(GameStringsTest, IntArrays) {
  struct IntArray {
    uint64_t data;
    int32_t length;
    uint32_t pad;
  } a{};
  struct Case {
    int32_t n;
    bool made;
    int32_t bytes;
  };
  call(setMemoryListType, {2});
  for (const Case c : {Case{5, true, 20}, Case{0, true, 1}, Case{0x20000000, false, 0}}) {
    SCOPED_TRACE(c.n);
    a = {0x1234, 77, 0};
    const int32_t before = memory_lists().block_count;
    call(intarray_new_array, {guest_addr(&a), static_cast<uint32_t>(c.n)});
    EXPECT_EQ(a.data != 0, c.made);
    EXPECT_EQ(a.length, c.made ? c.n : 0);
    EXPECT_EQ(memory_lists().block_count, before + (c.made ? 1 : 0));
    if (c.made) {
      EXPECT_EQ(header(a.data).size, c.bytes);
      EXPECT_EQ(header(a.data).type, 2);
    }
    call(intarray_free, {guest_addr(&a)});
    EXPECT_EQ(a.data, 0u);
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(memory_lists().block_count, before);
  }
}

// ---- BufferControl --------------------------------------------------------------------------

class BufferControlTest : public GameStringsTest {
 protected:
  uint64_t b() { return guest_addr(&buffer_); }
  void write_data(const std::string& name, const std::string& bytes) { write_file(storage_path(name), bytes); }
  bool load() { return (call(BufferControl_Load, {b()}) & 0xff) != 0; }
  void release() { call(BufferControl_Release, {b()}); }
  BufferControl buffer_{};
};

// Holders count up and down; the file is loaded by the first and freed by
// the last, in memory-list type 1 whatever type is current.
TEST_F(BufferControlTest, LoadsOnceAndFreesAtTheLastRelease) {
  write_data("battle.bin", "script bytes");
  call(BufferControl_Set, {b(), text("battle.bin")});
  ASSERT_NE(buffer_.name, 0u);
  EXPECT_EQ(str(buffer_.name), "battle.bin");
  EXPECT_EQ(header(buffer_.name).type, 1);
  EXPECT_EQ(buffer_.useCount, 0);
  EXPECT_EQ(call(BufferControl_Exist, {b()}), 0u);

  call(setMemoryListType, {0});
  struct Step {
    bool load;      // Load, else Release
    bool result;    // Load's
    int32_t count;  // useCount after it
    bool held;      // data held after it
  };
  const Step steps[] = {
      {true, true, 1, true},    {true, true, 2, true},     {false, false, 1, true},
      {false, false, 0, false}, {false, false, -1, false}, {true, true, 1, true},
  };
  uint64_t first = 0;
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(step++);
    if (s.load)
      EXPECT_EQ(load(), s.result);
    else
      release();
    EXPECT_EQ(buffer_.useCount, s.count);
    EXPECT_EQ(buffer_.buffer.data != 0, s.held);
    EXPECT_EQ(call(BufferControl_Exist, {b()}), s.held ? 1u : 0u);
    if (!s.held) continue;
    EXPECT_EQ(header(buffer_.buffer.data).type, 1);
    EXPECT_EQ(buffer_.buffer.size, 12);
    if (first == 0) first = buffer_.buffer.data;
    if (step <= 3) {
      EXPECT_EQ(buffer_.buffer.data, first) << "a later holder only counts";
    }
  }
  EXPECT_EQ(memory_lists().current, 0) << "the type is restored";

  // Get: the data and its size in registers.
  call(BufferControl_Get, {b()});
  EXPECT_EQ(ctx()->x[0], buffer_.buffer.data);
  EXPECT_EQ(static_cast<int32_t>(ctx()->x[1]), 12);
  EXPECT_EQ(std::string(guest_ptr<const char>(ctx()->x[0]), 12), "script bytes");

  // Init frees the data and the name.
  const int32_t before = memory_lists().block_count;
  call(BufferControl_Init, {b()});
  EXPECT_EQ(buffer_.name, 0u);
  EXPECT_EQ(buffer_.buffer.data, 0u);
  EXPECT_EQ(buffer_.useCount, 0);
  EXPECT_EQ(memory_lists().block_count, before - 2);
}

// A file that is not there: false, the count as it was. No name: no load.
TEST_F(BufferControlTest, AMissingFileLeavesTheCount) {
  EXPECT_FALSE(load()) << "no name";
  EXPECT_EQ(buffer_.useCount, 0);
  call(BufferControl_Set, {b(), text("missing.bin")});
  EXPECT_FALSE(load());
  EXPECT_EQ(buffer_.useCount, 0);
  release();
  EXPECT_EQ(buffer_.useCount, -1);
  EXPECT_FALSE(load());
  EXPECT_EQ(buffer_.useCount, -1);
  EXPECT_EQ(buffer_.buffer.data, 0u);
  call(BufferControl_Init, {b()});
}

// SetAndLoad: Set, then a load when use is positive.
TEST_F(BufferControlTest, SetAndLoad) {
  write_data("map.pak", "pak");
  struct Case {
    const char* name;
    int32_t use;
    int32_t count;
    bool held;
  };
  const Case cases[] = {
      {"map.pak", 1, 1, true},   {"map.pak", 5, 1, true},   {"map.pak", 0, 0, false},
      {"map.pak", -1, 0, false}, {"none.pak", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.use));
    buffer_.useCount = 7;  // Set clears it
    call(BufferControl_SetAndLoad, {b(), text(c.name), static_cast<uint32_t>(c.use)});
    EXPECT_EQ(str(buffer_.name), c.name);
    EXPECT_EQ(buffer_.useCount, c.count);
    EXPECT_EQ(buffer_.buffer.data != 0, c.held);
    if (c.held) {
      EXPECT_EQ(header(buffer_.buffer.data).type, 1);
    }
  }
  // A second Set frees what the first held.
  call(BufferControl_SetAndLoad, {b(), text("map.pak"), 1});
  const int32_t before = memory_lists().block_count;
  call(BufferControl_Set, {b(), text("other.pak")});
  EXPECT_EQ(buffer_.buffer.data, 0u);
  EXPECT_EQ(memory_lists().block_count, before - 1) << "the data and the old name freed, the new name made";
  call(BufferControl_Init, {b()});
}

// ---- Texts ------------------------------------------------------------------------------------

// Formatted into the game object's buffer, returned as a copy in type 0; a
// longer text is cut at 511 bytes.
TEST_F(GameStringsTest, SprintfFormatsIntoTheTextBufferAndCopies) {
  call(setMemoryListType, {2});
  ctx()->x[2] = static_cast<uint64_t>(-12);
  ctx()->x[3] = text("ab");
  guest_set_double(ctx(), 0, 2.5);
  const uint64_t r = call(GameClass_sprintf, {game_addr(), text("%d|%s|%.2f")});
  ASSERT_NE(r, 0u);
  EXPECT_EQ(str(r), "-12|ab|2.50");
  EXPECT_EQ(std::string(game().text_buffer), "-12|ab|2.50");
  EXPECT_NE(r, guest_addr(game().text_buffer));
  EXPECT_EQ(header(r).type, 0);
  EXPECT_EQ(memory_lists().current, 2) << "the type is restored";

  // Arguments past x7 from the caller's stack.
  for (int i = 2; i < 8; ++i) ctx()->x[i] = static_cast<uint64_t>(i);
  ctx()->sp -= 16;
  guest_write<uint64_t>(ctx()->sp, 8);
  guest_write<uint64_t>(ctx()->sp + 8, 9);
  const uint64_t many = call(GameClass_sprintf, {game_addr(), text("%d%d%d%d%d%d%d%d")});
  ctx()->sp += 16;
  EXPECT_EQ(str(many), "23456789");

  struct Case {
    size_t length;
    size_t kept;
  };
  for (const Case c : {Case{510, 510}, Case{511, 511}, Case{512, 511}, Case{2000, 511}}) {
    SCOPED_TRACE(c.length);
    std::memset(game().text_buffer, 'Q', sizeof game().text_buffer);
    const std::string s(c.length, 'k');
    const uint64_t cut = call(GameClass_sprintf, {game_addr(), text("%s"), text(s)});
    EXPECT_EQ(str(cut), s.substr(0, c.kept));
    EXPECT_EQ(game().text_buffer[511], 0);
  }
}

// FormatToBuffer: at most size - 1 characters and the terminator; nothing
// for a size of 0 or less; the whole text's length.
TEST_F(GameStringsTest, FormatToBufferIsBounded) {
  struct Case {
    int32_t size;
    std::string out;
  };
  const Case cases[] = {{64, "name_123456789.icp"}, {8, "name_12"}, {1, ""}, {0, "########"}, {-5, "########"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char out[64];
    std::memset(out, '#', sizeof out);
    out[8] = 0;
    EXPECT_EQ(static_cast<int32_t>(call(FormatToBuffer, {guest_addr(out), static_cast<uint32_t>(c.size),
                                                         text("name_%d.%s"), 123456789, text("icp")})),
              18);
    EXPECT_EQ(std::string(out), c.out);
  }
}

// The fixed number format with the further argument first; FormatFixedText
// bounded by its size, -1 for none.
TEST_F(GameStringsTest, NumberTexts) {
  char out[32] = {};
  EXPECT_EQ(call(FormatNumberText, {guest_addr(out), 5, 17}), guest_addr(out));
  EXPECT_EQ(std::string(out), "175");
  EXPECT_EQ(call(FormatNumberText, {guest_addr(out), static_cast<uint32_t>(-3), 0}), guest_addr(out));
  EXPECT_EQ(std::string(out), "0-3");
  EXPECT_EQ(static_cast<int32_t>(call(FormatFixedText, {guest_addr(out), 3, 12, 34})), 4);
  EXPECT_EQ(std::string(out), "12");
  EXPECT_EQ(static_cast<int32_t>(call(FormatFixedText, {guest_addr(out), static_cast<uint32_t>(-1), 12, 34})), 4);
  EXPECT_EQ(std::string(out), "1234");
}

// The first message of each kind is kept (at most 127 characters) with its
// stream; GetErrorText gives the error's.
TEST_F(GameStringsTest, RecordedTextsKeepTheFirst) {
  EXPECT_EQ(call(GetErrorText), 0u);
  ctx()->x[1] = 7;
  call(RecordErrorText, {text("error %d")});
  ctx()->x[1] = 8;
  call(RecordErrorText, {text("error %d")});
  EXPECT_EQ(std::string(app().error_text), "error 7");
  EXPECT_EQ(app().error_stream, guest_addr(guest_stdio_area) + 2 * kGuestFileRecordSize) << "stderr";
  EXPECT_EQ(call(GetErrorText), guest_addr(app().error_text));
  EXPECT_EQ(app().message_text[0], 0);

  const std::string long_text(300, 'm');
  call(RecordMessageText, {text("%s"), text(long_text)});
  EXPECT_EQ(std::string(app().message_text), long_text.substr(0, 127));
  EXPECT_EQ(app().message_stream, guest_addr(guest_stdio_area) + kGuestFileRecordSize) << "stdout";
  call(RecordMessageText, {text("other")});
  EXPECT_EQ(std::string(app().message_text), long_text.substr(0, 127));
}

// ---- Numbers and colours -----------------------------------------------------------------------

TEST_F(GameStringsTest, ColoursPack) {
  struct Case {
    uint32_t r, g, b, a, want;
  };
  for (const Case c : {Case{255, 0, 0, 128, 0xff000080u}, Case{0x12, 0x34, 0x56, 0x78, 0x12345678u},
                       Case{0, 0, 0, 0, 0u}, Case{255, 255, 255, 255, 0xffffffffu}}) {
    ctx()->x[0] = ~0ull;
    EXPECT_EQ(call(GameClass_GetColor, {game_addr(), c.r, c.g, c.b, c.a}), uint64_t{c.want}) << std::hex << c.want;
  }
  EXPECT_EQ(call(GameClass_GetColorRGB, {game_addr(), 0x123456}), 0x123456ffu);
  EXPECT_EQ(call(GameClass_GetColorRGB, {game_addr(), 0}), 0xffu);
}

// The values the game relies on, exactly.
TEST_F(GameStringsTest, SineAndCosineIn4096ths) {
  struct Case {
    GuestFn fn;
    int32_t degrees, want;
  };
  const Case cases[] = {
      {Micro3DApp_sin, 90, 4096},   {Micro3DApp_sin, 30, 2048},   {Micro3DApp_sin, 45, 2896},
      {Micro3DApp_sin, -90, -4096}, {Micro3DApp_sin, 180, 0},     {Micro3DApp_sin, 0, 0},
      {Micro3DApp_cos, 0, 4096},    {Micro3DApp_cos, 180, -4096}, {Micro3DApp_cos, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    call(c.fn, {static_cast<uint32_t>(c.degrees)});
    EXPECT_EQ(w0(), c.want);
  }
  // Only w0 is read; the result's upper half is zero.
  call(Micro3DApp_sin, {0xffffffff0000005aull});
  EXPECT_EQ(ctx()->x[0], 4096u);
  call(Micro3DApp_sin, {static_cast<uint32_t>(-90)});
  EXPECT_EQ(ctx()->x[0], 0xfffff000u);
  struct Root {
    int32_t n, want;
  };
  for (const Root r : {Root{16, 4}, Root{15, 3}, Root{0, 0}, Root{-1, 0}, Root{INT_MIN, 0}, Root{INT_MAX, 46340}}) {
    call(Micro3DApp_sqrt, {static_cast<uint32_t>(r.n)});
    EXPECT_EQ(w0(), r.want) << r.n;
  }
}

// Bit for bit against the reference forms on AArch64 (under qemu). The
// argument is an int: a NaN and 1e10 arrive as the words a caller would
// leave in x0 (a float's bits, a 64-bit value whose low word is read).
TEST_F(GameStringsTest, SineCosineAndRootMatchTheAArch64Reference) {
  Aarch64Reference ref(TRX_CIRCLE_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  std::vector<uint64_t> args = {90,
                                30,
                                45,
                                static_cast<uint32_t>(-90),
                                180,
                                std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()),
                                10000000000ull,
                                static_cast<uint32_t>(INT_MIN),
                                INT_MAX,
                                static_cast<uint32_t>(INT_MIN + 1)};
  for (int32_t d = -1080; d <= 1080; ++d) args.push_back(static_cast<uint32_t>(d));
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) args.push_back(rng());
  for (int i = 0; i < 1000; ++i) args.push_back(rng() % 100000);
  for (const char* name : {"sin", "cos", "sqrt"}) {
    const GuestFn fn = std::string(name) == "sin"   ? Micro3DApp_sin
                       : std::string(name) == "cos" ? Micro3DApp_cos
                                                    : Micro3DApp_sqrt;
    for (uint64_t x : args)
      ref.add_ints(Aarch64Reference::line(name, {static_cast<uint32_t>(x)}), [=, this] {
        call(fn, {x});
        return std::vector<uint32_t>{static_cast<uint32_t>(ctx()->x[0])};
      });
  }
  ref.check();
}

// ---- Shift_JIS strings -------------------------------------------------------------------------

TEST_F(GameStringsTest, SjisLeadBytes) {
  struct Case {
    int32_t c;
    bool lead;
  };
  const Case cases[] = {{0x40, false}, {0x80, false}, {0x81, true},  {0x9f, true},   {0xa0, false}, {0xdf, false},
                        {0xe0, true},  {0xfc, true},  {0xfd, false}, {0x181, false}, {-127, false}, {0, false}};
  for (const Case& c : cases) EXPECT_EQ(call(IsSJISLeadByte, {static_cast<uint32_t>(c.c)}), c.lead ? 1u : 0u) << c.c;
}

// Single-byte characters are replaced, never a trail byte; a lead byte right
// before the terminator ends the walk there.
TEST_F(GameStringsTest, ReplaceSkipsDoubleByteCharacters) {
  PageEnd page;
  ASSERT_TRUE(page.ok());
  struct Case {
    std::string in;
    char from, to;
    std::string out;
  };
  const Case cases[] = {
      {"a/b/c", '/', '\\', "a\\b\\c"},
      {"\x81/x/", '/', '-', "\x81/x-"},  // the trail byte keeps its value
      {"\x9f\x40\x40", '@', '#', "\x9f\x40#"},
      {"\xe0\x5c\x5c\xfc\x5c\x5c", '\\', '/', "\xe0\x5c/\xfc\x5c/"},
      {"\xa0/\xfd/", '/', '_', "\xa0_\xfd_"},  // 0xa0 and 0xfd are single bytes
      {"ab/\x81", '/', '+', "ab+\x81"},        // a lead byte before the terminator
      {"\x81", 'x', 'y', "\x81"},
      {"", 'x', 'y', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const uint64_t s = page.place(c.in);
    call(replace, {s, static_cast<uint8_t>(c.from), static_cast<uint8_t>(c.to)});
    EXPECT_EQ(str(s), c.out);
  }
}

// The smaller of what is left and end - start characters, in a new string
// of the current memory-list type.
TEST_F(GameStringsTest, SubString) {
  struct Case {
    int32_t start, end;
    std::string want;
  };
  const Case cases[] = {{1, 3, "bc"}, {2, 100, "cdef"}, {0, 6, "abcdef"}, {3, 3, ""}, {4, 1, ""}, {6, 9, ""}};
  call(setMemoryListType, {3});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    const uint64_t r = call(SubString, {text("abcdef"), static_cast<uint32_t>(c.start), static_cast<uint32_t>(c.end)});
    ASSERT_NE(r, 0u);
    EXPECT_EQ(str(r), c.want);
    EXPECT_EQ(header(r).size, static_cast<int32_t>(c.want.size()) + 1);
    EXPECT_EQ(header(r).type, 3);
  }
}

}  // namespace
