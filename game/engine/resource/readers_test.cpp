/*
 * Runs the readers' guest functions on known bytes and checks their results, the readers' fields
 * and the number of allocated blocks. The fixture registers a pack file for loadAsset to serve,
 * builds readers in its own storage and runs their destructors at teardown. The largest test plays
 * a table of step sequences on a fresh memory reader and a fresh file reader, so the code they
 * share must give the same results on both. The other tests cover strings, seek origins, fetching
 * and descrambling, the path-based opens and buffer ownership.
 */
#include "game/engine/resource/readers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/resource_provider.h"
#include "runtime/jni.h"
#include "support/engine_fixture.h"
#include "support/test_files.h"

namespace {

class ReadersTest : public EngineTest {
 protected:
  // The base fixture comes first because the calls and root_ depend on it. The memory lists are
  // started before any test counts their blocks. The pack's path is registered here, while its
  // content is written later by serve().
  void SetUp() override {
    EngineTest::SetUp();
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    pack_ = root_ / "pack.bin";
    java_data_file_set(pack_.c_str());
  }
  // The destructors run while guest calls still work, before the base teardown. A reader that a
  // test has already closed is fine here, since Close skips a null buffer.
  void TearDown() override {
    for (uint64_t r : file_readers_) call(KelFileReader_dtor, {r});
    for (uint64_t r : memory_readers_) call(KelMemoryReader_dtor, {r});
    EngineTest::TearDown();
  }

  void serve(const std::vector<uint8_t>& bytes) { write_file(pack_, std::string(bytes.begin(), bytes.end())); }
  uint64_t new_reader_storage() {
    // Six 64-bit words match the size of either reader struct, and the constructor is run on them
    // by the caller.
    storage_.emplace_back(6, 0);  // 48 bytes, 8-aligned
    return guest_addr(storage_.back().data());
  }
  // A file reader opened on the whole served file; a memory reader on the
  // bytes in place.
  uint64_t file_reader(const std::vector<uint8_t>& bytes, uint8_t key = 0) {
    serve(bytes);
    const uint64_t r = new_reader_storage();
    call(KelFileReader_ctor, {r});
    // Recorded before the open is checked, so teardown destroys the reader even when the
    // expectation fails.
    file_readers_.push_back(r);
    // The name is arbitrary, as the fetch does not use it. A bool result is checked in its low
    // byte, hence the mask.
    EXPECT_EQ(call(KelFileReader_Open, {r, text("any"), 0, bytes.size(), 0, 0xffffffffu, key}) & 0xff, 1u);
    return r;
  }
  uint64_t memory_reader(const std::vector<uint8_t>& bytes) {
    // The reader uses these bytes in place, so the fixture keeps a copy that outlives the
    // argument.
    blobs_.emplace_back(bytes);
    const uint64_t r = new_reader_storage();
    call(KelMemoryReader_ctor, {r});
    memory_readers_.push_back(r);
    EXPECT_EQ(call(KelMemoryReader_SetBuffer, {r, guest_addr(blobs_.back().data()), 0, bytes.size(), 0}) & 0xff, 1u);
    return r;
  }
  static const KelBinaryReader& base(uint64_t r) { return *guest_ptr<KelBinaryReader>(r); }
  std::vector<uint8_t> read(uint64_t r, int32_t n, int32_t* got, GuestFn fn) {
    // At least one byte is allocated, so the destination is not null even for a count of 0 or -1.
    // Otherwise a -1 could come from the null check instead of from the count under test.
    std::vector<uint8_t> out(static_cast<size_t>(n > 0 ? n : 1), 0xaa);
    *got = static_cast<int32_t>(call(fn, {r, guest_addr(out.data()), static_cast<uint32_t>(n)}));
    // Cut to what was delivered, so a failed read gives an empty vector and callers can compare
    // whole contents.
    out.resize(*got > 0 ? static_cast<size_t>(*got) : 0);
    return out;
  }

  std::filesystem::path pack_;
  // A deque does not move its elements when it grows at the end, so addresses already handed out
  // stay valid.
  std::deque<std::vector<uint64_t>> storage_;
  std::vector<uint64_t> file_readers_, memory_readers_;
};

// Each byte equals its index (for up to 256 bytes), so a value read back tells which byte of the
// buffer it came from.
std::vector<uint8_t> iota_bytes(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), uint8_t{0});
  return v;
}

// The edge cases of reads, seeks, skips and the window, each a sequence of
// steps, run on a memory reader and on a file reader alike.
TEST_F(ReadersTest, ReadsSeeksAndTheWindowOnBothReaders) {
  // The first five operations use a and b as their arguments; the typed reads take none.
  enum Op { kRead, kSeek, kSkip, kAdjust, kCalc, kByte, kShortBig, kShortLittle, kIntBig, kIntLittle };
  // Lies outside the range of 32-bit results, so it cannot be mistaken for an expected value, not
  // even a negative one.
  constexpr int64_t kAny = INT64_MIN;
  // One operation and what to check after it. A field left at its default is not checked, which
  // lets a step serve as mere setup.
  struct Step {
    Op op;
    int32_t a = 0, b = 0;
    int64_t want = kAny;      // the result (a read's count, a bool as 0/1, a value)
    int32_t position = -999;  // afterwards, when not -999
    int32_t size = -999;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<Step> steps;
  };
  // The expected numbers follow from the window arithmetic. In the tail case, 10 bytes less 2 in
  // front and 3 behind leave a size of 5; asking for 9 then gives 5 bytes, starting at value 2,
  // and the position ends at 5. In the case at byte 12, the window of 12 turns position 12 into 0
  // and size 100 into 88, and the next byte is still 12.
  const Case cases[] = {
      {"a read at 8 of 10 gets 2, then -1",
       iota_bytes(10),
       {{kSeek, 8, kSeekFromStart, 1, 8}, {kRead, 4, 0, 2, 10}, {kRead, 1, 0, -1, 10}}},
      {"a negative target fails and keeps the position",
       iota_bytes(10),
       {{kSeek, 3, kSeekFromStart, 1, 3}, {kSeek, -1, kSeekFromStart, 0, 3}, {kSeek, -4, kSeekFromCurrent, 0, 3}}},
      {"from the end", iota_bytes(10), {{kSeek, 0, kSeekFromEnd, 1, 10}, {kSeek, -3, kSeekFromEnd, 1, 7}}},
      {"an unknown origin fails", iota_bytes(10), {{kSeek, 5, 7, 0, 0}, {kSeek, 5, -1, 0, 0}}},
      {"beyond the size is accepted, the next read fails",
       iota_bytes(10),
       {{kSeek, 25, kSeekFromStart, 1, 25}, {kRead, 1, 0, -1, 25}}},
      {"skip moves from where it is",
       iota_bytes(10),
       {{kSeek, 2, kSeekFromStart, 1, 2}, {kSkip, 3, 0, 1, 5}, {kSkip, -6, 0, 0, 5}, {kByte, 0, 0, 5, 6}}},
      {"a negative count fails", iota_bytes(10), {{kRead, -1, 0, -1, 0}}},
      {"a count of 0 copies nothing", iota_bytes(10), {{kRead, 0, 0, 0, 0}}},
      {"the window at the reader's byte keeps it",
       iota_bytes(100),
       {{kSeek, 12, kSeekFromStart}, {kAdjust, 12, 0, 1, 0, 88}, {kByte, 0, 0, 12, 1}}},
      {"the window past the reader's byte goes to its start",
       iota_bytes(100),
       {{kSeek, 4, kSeekFromStart}, {kAdjust, 12, 0, 1, 0, 88}, {kByte, 0, 0, 12}}},
      {"the window before the reader's byte keeps it",
       iota_bytes(100),
       {{kSeek, 50, kSeekFromStart}, {kAdjust, 12, 0, 1, 38, 88}, {kByte, 0, 0, 50}}},
      {"a window with a tail",
       iota_bytes(10),
       {{kAdjust, 2, 3, 1, 0, 5}, {kRead, 9, 0, 5, 5}, {kSeek, 0, kSeekFromEnd, 1, 5}, {kRead, 1, 0, -1}}},
      {"negative window sides count as 0", iota_bytes(10), {{kAdjust, -4, -2, 1, 0, 10}}},
      {"a header longer than the file leaves an empty stream",
       iota_bytes(10),
       {{kAdjust, 16, 0, 1, 0, 0}, {kRead, 4, 0, -1, 0}, {kIntBig, 0, 0, 0}}},
      {"a second window subtracts again", iota_bytes(20), {{kAdjust, 4, 0, 1, 0, 16}, {kAdjust, 4, 0, 1, 0, 12}}},
      {"big- and little-endian shorts",
       {0x80, 0x01, 0x01, 0x80},
       {{kShortBig, 0, 0, 32769, 2}, {kShortLittle, 0, 0, 32769, 4}, {kShortBig, 0, 0, 0, 4}}},
      {"ints",
       {0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x80},
       {{kIntBig, 0, 0, static_cast<int32_t>(0x80000001u), 4},
        {kIntLittle, 0, 0, static_cast<int32_t>(0x80000001u), 8}}},
      {"a short typed read gives 0 and moves by what came",
       {1, 2, 3, 4, 5, 6},
       {{kIntLittle, 0, 0, 0x04030201, 4}, {kIntBig, 0, 0, 0, 6}, {kByte, 0, 0, 0, 6}}},
      {"where a seek would go",
       iota_bytes(10),
       {{kSeek, 4, kSeekFromStart},
        {kCalc, 3, kSeekFromCurrent, 7, 4},
        {kCalc, 3, kSeekFromStart, 3, 4},
        {kCalc, -2, kSeekFromEnd, 8, 4},
        {kCalc, 3, 9, -1, 4}}},
  };
  for (const Case& c : cases) {
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(std::string(c.what) + (kind == 0 ? " (memory reader)" : " (file reader)"));
      // Each sequence gets a new reader, so no position or window is carried over from the case or
      // the kind before it.
      const uint64_t r = kind == 0 ? memory_reader(c.bytes) : file_reader(c.bytes);
      // Read and Seek are called directly here, while Skip, the window and the typed reads reach
      // them through the vtable, so both routes are exercised.
      const GuestFn read_fn = kind == 0 ? KelMemoryReader_Read : KelFileReader_Read;
      const GuestFn seek_fn = kind == 0 ? KelMemoryReader_Seek : KelFileReader_Seek;
      int step = 0;
      for (const Step& s : c.steps) {
        SCOPED_TRACE("step " + std::to_string(step++));
        // Taken before the operation, because a read moves the position and the comparison below
        // needs the place where it began.
        const int32_t before = base(r).position;
        int64_t got = 0;
        switch (s.op) {
          case kRead: {
            int32_t n = 0;
            const std::vector<uint8_t> bytes = read(r, s.a, &n, read_fn);
            // A count of -1 comes with an empty vector, so the loop below compares nothing for a
            // failed read.
            got = n;
            // The bytes are the stream's from where it was (the window's start included).
            for (size_t i = 0; i < bytes.size(); ++i)
              EXPECT_EQ(bytes[i], c.bytes[base(r).window_offset + before + i]) << i;
            break;
          }
          case kSeek:
            // The mask keeps the bool's byte. The origin is passed unchecked so that the table can
            // also try unknown ones such as 7 and -1.
            got = call(seek_fn, {r, static_cast<uint32_t>(s.a), static_cast<uint32_t>(s.b)}) & 0xff;
            break;
          case kSkip:
            got = call(KelBinaryReader_Skip, {r, static_cast<uint32_t>(s.a)}) & 0xff;
            break;
          case kAdjust:
            got = call(KelBinaryReader_SetAdjustPosition, {r, static_cast<uint32_t>(s.a), static_cast<uint32_t>(s.b)}) &
                  0xff;
            break;
          case kCalc:
            // Narrowed to 32 bits and widened with its sign: a -1 arrives as 0xffffffff in a
            // 64-bit register and would otherwise compare as 4294967295.
            got = static_cast<int32_t>(
                call(KelBinaryReader_CalcSeekPosition, {r, static_cast<uint32_t>(s.a), static_cast<uint32_t>(s.b)}));
            break;
          case kByte:
            got = static_cast<int32_t>(call(KelBinaryReader_ReadByte, {r}));
            break;
          case kShortBig:
            got = static_cast<int32_t>(call(KelBinaryReader_ReadShortBig, {r}));
            break;
          case kShortLittle:
            got = static_cast<int32_t>(call(KelBinaryReader_ReadShortLittle, {r}));
            break;
          case kIntBig:
            // The same conversion makes 0x80000001 negative, which is why the table writes the
            // expected integer as an int32_t too.
            got = static_cast<int32_t>(call(KelBinaryReader_ReadIntBig, {r}));
            break;
          case kIntLittle:
            got = static_cast<int32_t>(call(KelBinaryReader_ReadIntLittle, {r}));
            break;
        }
        if (s.want != kAny) {
          EXPECT_EQ(got, s.want);
        }
        if (s.position != -999) {
          EXPECT_EQ(base(r).position, s.position);
        }
        if (s.size != -999) {
          EXPECT_EQ(base(r).size, s.size);
        }
        // x0's upper half is zero after every int or bool result.
        EXPECT_EQ(ctx_->x[0] >> 32, 0u);
      }
    }
  }
}

// Checks text, bytes consumed and allocation together, since a string is well read only if the
// stream stops at the right place for the next field.
TEST_F(ReadersTest, StringsWithTheirLengthFields) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool big;
    const char* want;
    int32_t consumed;
  };
  // Consumed is length field + text + dropped byte: 2 + 3 + 1 = 6 for "abc". Length 80 00 is
  // negative and counts as 0, giving 2 + 0 + 1 = 3. In the case cut short, 9 is announced but 2
  // come and no byte is left to drop, so 4. With a single byte in all, the length read takes it
  // and nothing follows.
  const Case cases[] = {
      {"big-endian", {0x00, 0x03, 'a', 'b', 'c', 0xff, 'z'}, true, "abc", 6},
      {"little-endian", {0x03, 0x00, 'a', 'b', 'c', 0xff, 'z'}, false, "abc", 6},
      {"a negative length is empty", {0x80, 0x00, 'a', 'b'}, true, "", 3},
      {"empty", {0x00, 0x00, 0x00, 'q'}, false, "", 3},
      {"cut short", {0x00, 0x09, 'h', 'i'}, true, "hi", 4},
      {"no length field", {0x05}, true, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t r = memory_reader(c.bytes);
    // Counted after the reader is set up, so the difference below belongs to the string alone.
    const int32_t blocks = memory_lists().block_count;
    const uint64_t s = call(c.big ? KelBinaryReader_ReadStringBig2 : KelBinaryReader_ReadStringLittle2, {r});
    // An assertion, not an expectation, because the next line reads through the pointer.
    ASSERT_NE(s, 0u);
    EXPECT_STREQ(guest_ptr<const char>(s), c.want);
    EXPECT_EQ(base(r).position, c.consumed);
    EXPECT_EQ(memory_lists().block_count, blocks + 1) << "one _MALLOC block";
    // The string belongs to the caller, so the test gives the block back itself; closing the
    // reader would not do it.
    call(FREE_, {s});
  }
}

TEST_F(ReadersTest, GetSeekPositionTurnsOriginsAndWhences) {
  // Pairs of input and result. 0 and 1 trade places and 2 stays; 5 and -1 show that other numbers
  // fall to 1. No reader is passed, since the function takes the number as its first argument.
  const int32_t cases[][2] = {{0, 1}, {1, 0}, {2, 2}, {5, 1}, {-1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(call(KelBinaryReader_GetSeekPosition, {static_cast<uint32_t>(c[0])}), static_cast<uint64_t>(c[1]))
        << c[0];
}

// The range comes from loadAsset; every byte is descrambled once, the first
// included; opening again closes first.
TEST_F(ReadersTest, FileReaderFetchesItsRangeAndDescramblesIt) {
  std::vector<uint8_t> pack(64);
  // Scrambled so that byte i becomes 0x30 + i once the key 0x5a is applied. A byte missed or XORed
  // twice would therefore show up as a wrong character.
  for (size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<uint8_t>(0x30 + i) ^ 0x5a;
  serve(pack);
  const uint64_t r = new_reader_storage();
  call(KelFileReader_ctor, {r});
  file_readers_.push_back(r);
  // Refers to the reader's storage itself, so later checks see each new open without fetching the
  // struct again.
  const KelFileReader& f = *guest_ptr<KelFileReader>(r);
  EXPECT_EQ(f.base.vtable, resource_vtable(ResourceVtable::kFileReader));

  // Bytes 10 to 15 descramble to 0x3a to 0x3f, which shows that the offset and the key both took
  // effect. The nonzero bool and int show that these two do not matter to the result.
  ASSERT_EQ(call(KelFileReader_Open, {r, text("ignored"), 10, 6, 1, 0x300000, 0x5a}) & 0xff, 1u);
  EXPECT_EQ(f.length, 6);
  EXPECT_EQ(f.base.size, 6);
  EXPECT_EQ(f.key, 0x5a);
  EXPECT_EQ(std::string(guest_ptr<const char>(f.buffer), 6), std::string("\x3a\x3b\x3c\x3d\x3e\x3f"));

  // Key 0 keeps the bytes as fetched; the earlier buffer is freed (the leak check).
  ASSERT_EQ(call(KelFileReader_Open, {r, text("ignored"), 0, 2, 0, 0xffffffffu, 0}) & 0xff, 1u);
  EXPECT_EQ(f.key, 0);
  EXPECT_EQ(guest_ptr<const uint8_t>(f.buffer)[0], 0x30 ^ 0x5a);
  EXPECT_EQ(guest_ptr<const uint8_t>(f.buffer)[1], 0x31 ^ 0x5a);

  // DecodeBuffer XORs with the reader's key: nothing with key 0.
  std::vector<uint8_t> data = {1, 2, 3};
  // The data must come back unchanged, as the reader's key has been 0 since the second open.
  call(KelFileReader_DecodeBuffer, {r, guest_addr(data.data()), 3});
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));

  // A pack the Java side cannot open, and the negative size of the not-found
  // path: no array, the reader stays closed.
  for (int32_t size : {-1, 4}) {
    if (size > 0) std::filesystem::remove(pack_);
    EXPECT_EQ(call(KelFileReader_Open, {r, text("x"), 0, static_cast<uint32_t>(size), 0, 0xffffffffu, 0}) & 0xff, 0u)
        << size;
    // The reader was open before the first failure, so this also shows that a failed open does not
    // keep the earlier data.
    EXPECT_EQ(f.buffer, 0u);
    int32_t n = 0;
    read(r, 1, &n, KelFileReader_Read);
    // A closed reader fails the read and the seek alike, although a seek to 0 would be a good
    // target on an open one.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(call(KelFileReader_Seek, {r, 0, kSeekFromStart}) & 0xff, 0u);
  }
}

TEST_F(ReadersTest, FileReaderDecodeBufferUsesItsKey) {
  const uint64_t r = file_reader({9, 9}, 0x0f);
  std::vector<uint8_t> data = {0x00, 0xf0, 0x0f};
  // A size of 2 leaves the third byte alone: 00 and f0 become 0f and ff with key 0x0f, and the
  // last 0f stays.
  call(KelFileReader_DecodeBuffer, {r, guest_addr(data.data()), 2});
  EXPECT_EQ(data, (std::vector<uint8_t>{0x0f, 0xff, 0x0f}));
  // A size of 0 and null data both return without touching anything, so the array keeps the values
  // from the first call.
  call(KelFileReader_DecodeBuffer, {r, guest_addr(data.data()), 0});
  call(KelFileReader_DecodeBuffer, {r, 0, 2});
  EXPECT_EQ(data, (std::vector<uint8_t>{0x0f, 0xff, 0x0f}));
  // The reader's own buffer was XORed once at open and is not affected by DecodeBuffer calls on
  // other data.
  EXPECT_EQ(guest_ptr<const uint8_t>(guest_ptr<KelFileReader>(r)->buffer)[0], 9 ^ 0x0f);
}

// OpenResourceFile needs a resource path that fits 256 bytes, though the
// fetch does not use it; OpenAppFile never descrambles.
TEST_F(ReadersTest, ResourceAndAppOpens) {
  serve({0x11, 0x22, 0x33});
  const uint64_t r = new_reader_storage();
  call(KelFileReader_ctor, {r});
  file_readers_.push_back(r);
  const KelFileReader& f = *guest_ptr<KelFileReader>(r);
  // Offset 1 and size 2 select 0x22 and 0x33, and key 0x01 turns them into 0x23 and 0x32.
  EXPECT_EQ(call(KelFileReader_OpenResourceFile, {r, text("main.obb"), 1, 2, 1, 7, 0x01}) & 0xff, 1u);
  EXPECT_EQ(std::string(guest_ptr<const char>(f.buffer), 2), std::string("\x23\x32"));
  // A path that does not fit fails before anything is opened or closed.
  EXPECT_EQ(call(KelFileReader_OpenResourceFile, {r, text(std::string(300, 'n')), 0, 2, 0, 0, 0}) & 0xff, 0u);
  // Still the length from the open before, so the refused path left that file in place.
  EXPECT_EQ(f.length, 2);
  EXPECT_EQ(call(KelFileReader_OpenAppFile, {r, text("main.obb"), 0, 3}) & 0xff, 1u);
  // The key 0x01 of the earlier open must not linger, or these bytes would come back altered.
  EXPECT_EQ(f.key, 0);
  EXPECT_EQ(std::string(guest_ptr<const char>(f.buffer), 3), std::string("\x11\x22\x33"));
  call(KelFileReader_Close, {r});
  EXPECT_EQ(f.buffer, 0u);
  EXPECT_EQ(f.length, 0);
}

TEST_F(ReadersTest, MemoryReaderInPlaceOrFromItsOwnCopy) {
  std::vector<uint8_t> data = {10, 11, 12, 13, 14, 15};
  const uint64_t r = new_reader_storage();
  call(KelMemoryReader_ctor, {r});
  memory_readers_.push_back(r);
  const KelMemoryReader& m = *guest_ptr<KelMemoryReader>(r);
  EXPECT_EQ(m.base.vtable, resource_vtable(ResourceVtable::kMemoryReader));

  // In place: the caller's bytes from the offset; Close leaves them alone.
  ASSERT_EQ(call(KelMemoryReader_SetBuffer, {r, guest_addr(data.data()), 2, 3, 0}) & 0xff, 1u);
  EXPECT_EQ(m.buffer, guest_addr(data.data()));
  EXPECT_FALSE(m.owns_buffer);
  int32_t n = 0;
  // Asks for 8 and gets the 3 that the size allows, starting at data[2].
  EXPECT_EQ(read(r, 8, &n, KelMemoryReader_Read), (std::vector<uint8_t>{12, 13, 14}));
  // The baseline for the rest of the test: closing an in-place reader must leave it alone, and a
  // copy must raise it by one.
  const int32_t blocks = memory_lists().block_count;
  call(KelMemoryReader_Close, {r});
  EXPECT_EQ(m.buffer, 0u);
  EXPECT_EQ(memory_lists().block_count, blocks);
  EXPECT_EQ(data, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));

  // A copy: the reader's own block in memory-list type 1, freed by Close.
  ASSERT_EQ(call(KelMemoryReader_SetBuffer, {r, guest_addr(data.data()), 1, 4, 1}) & 0xff, 1u);
  EXPECT_TRUE(m.owns_buffer);
  EXPECT_NE(m.buffer, guest_addr(data.data()));
  EXPECT_EQ(memory_lists().block_count, blocks + 1);
  // The list links to a block's header, which lies just in front of the address handed to the
  // reader, hence the subtraction. Finding it at the head of list 1 shows which type the copy was
  // allocated under.
  EXPECT_EQ(memory_lists().heads[1].next, m.buffer - kMemoryBlockHeaderSize);
  // The source is changed after the copy. The read below still gives 11 for that byte, so the
  // reader is not looking at the caller's data.
  data[1] = 99;
  EXPECT_EQ(read(r, 8, &n, KelMemoryReader_Read), (std::vector<uint8_t>{11, 12, 13, 14}));
  call(KelMemoryReader_Close, {r});
  EXPECT_EQ(memory_lists().block_count, blocks);
  EXPECT_FALSE(m.owns_buffer);

  // No data: false, nothing changed.
  ASSERT_EQ(call(KelMemoryReader_SetBuffer, {r, guest_addr(data.data()), 0, 6, 0}) & 0xff, 1u);
  // Null data is refused even when a copy is asked for, and the copy's allocation is not reached.
  EXPECT_EQ(call(KelMemoryReader_SetBuffer, {r, 0, 0, 2, 1}) & 0xff, 0u);
  EXPECT_EQ(m.buffer, guest_addr(data.data()));
  EXPECT_EQ(m.base.size, 6);

  // Initialize forgets without freeing; a closed reader reads nothing.
  call(KelMemoryReader_Initialize, {r});
  EXPECT_EQ(m.buffer, 0u);
  EXPECT_EQ(read(r, 1, &n, KelMemoryReader_Read).size(), 0u);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(call(KelMemoryReader_Seek, {r, 0, kSeekFromStart}) & 0xff, 0u);
}

}  // namespace
