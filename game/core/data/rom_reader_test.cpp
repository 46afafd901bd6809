/*
 * Runs the game's buffer readers, offset accessors, pack lookup and index sort through the
 * fixture's method() call, and compares results with values worked out by hand. In the cursor
 * tests load() supplies the bytes, set() opens the cursor on them, a read moves it, and point()
 * and rom_reader_overrun() show the outcome. Buffer, position and overrun flag belong to the one
 * game object, so they carry over from call to call within a test. The later tests pass a buffer
 * with an offset or index instead and leave the cursor out of it.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/rom_reader.guest.h"

namespace {

class RomReaderTest : public DataTest {
 protected:
  // Reads the field directly, so the position check does not depend on GetRomPoint, which is
  // itself one of the methods tested.
  int32_t point() { return game().rom_reader.rom_point; }
  // A negative position travels as its 32-bit pattern: -1 is passed as 0xffffffff, not
  // sign-extended to 64 bits.
  void set(uint64_t buffer, int32_t at) { method(GameClass_SetRomRead, {buffer, static_cast<uint32_t>(at)}); }
  void close() { method(GameClass_CloseRomRead); }
};

// Every cursor operation, open and closed, in range and one byte short of
// the end of a tracked buffer.
TEST_F(RomReaderTest, CursorOperations) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t at;  // the cursor's position; INT32_MIN: closed
    GuestFn fn;
    std::vector<uint64_t> args;
    uint64_t want;                    // x0 (numbers)
    std::optional<std::string> text;  // a string reader's copy
    int32_t point_after;
    bool overrun;
  };
  // INT32_MIN marks a closed cursor because -1 is needed as a real position by the "before the
  // start" row.
  constexpr int32_t kClosed = INT32_MIN;
  // Closed reads give 0 or "" without raising the flag. A read that would pass the end also gives
  // 0 or "", but raises the flag and leaves the cursor where it was, even if the length prefix
  // itself was readable: {3, 'a', 'b'} stays at 0. Ending exactly on the size is allowed, so Skip
  // 3 from 1 reaches 4 of 4 while Skip 4 is refused. Long string lengths are signed: 0xffff and
  // 0x8000 are negative, so only the two length bytes are consumed and the text is empty.
  const Case cases[] = {
      {"closed UByte", {7}, kClosed, GameClass_RomReadUByte, {}, 0, {}, -1, false},
      {"closed Byte", {7}, kClosed, GameClass_RomReadByte, {}, 0, {}, -1, false},
      {"closed Boolean", {7}, kClosed, GameClass_RomReadBoolean, {}, 0, {}, -1, false},
      {"closed ShortBig", {7, 7}, kClosed, GameClass_RomReadShortBig, {}, 0, {}, -1, false},
      {"closed Short", {7, 7}, kClosed, GameClass_RomReadShort, {}, 0, {}, -1, false},
      {"closed IntBig", {7, 7, 7, 7}, kClosed, GameClass_RomReadIntBig, {}, 0, {}, -1, false},
      {"closed Int", {7, 7, 7, 7}, kClosed, GameClass_RomReadInt, {}, 0, {}, -1, false},
      {"closed Skip", {7, 7, 7, 7}, kClosed, GameClass_RomReadSkip, {2}, 0, {}, -1, false},
      {"closed GetRomPoint", {7}, kClosed, GameClass_GetRomPoint, {}, 0xffffffffffffffffull, {}, -1, false},
      {"closed String", {3, 'a', 'b', 'c'}, kClosed, GameClass_RomReadString, {}, 0, "", -1, false},
      {"UByte FF", {0, 0xff}, 1, GameClass_RomReadUByte, {}, 255, {}, 2, false},
      {"Byte FF is 255", {0xff}, 0, GameClass_RomReadByte, {}, 255, {}, 1, false},
      {"Boolean 0", {0}, 0, GameClass_RomReadBoolean, {}, 0, {}, 1, false},
      {"Boolean 2", {2}, 0, GameClass_RomReadBoolean, {}, 1, {}, 1, false},
      {"ShortBig FF FE", {0xff, 0xfe}, 0, GameClass_RomReadShortBig, {}, 65534, {}, 2, false},
      {"Short FE FF", {0xfe, 0xff}, 0, GameClass_RomReadShort, {}, 65534, {}, 2, false},
      {"Short 34 12", {0x34, 0x12}, 0, GameClass_RomReadShort, {}, 0x1234, {}, 2, false},
      {"IntBig", {0x12, 0x34, 0x56, 0x78}, 0, GameClass_RomReadIntBig, {}, 0x12345678, {}, 4, false},
      {"IntBig FF..", {0xff, 0xff, 0xff, 0xfe}, 0, GameClass_RomReadIntBig, {}, 0xfffffffe, {}, 4, false},
      {"Int", {0x12, 0x34, 0x56, 0x78}, 0, GameClass_RomReadInt, {}, 0x78563412, {}, 4, false},
      {"Skip 3", {1, 2, 3, 4}, 1, GameClass_RomReadSkip, {3}, 0, {}, 4, false},
      {"Skip back 1", {1, 2, 3, 4}, 1, GameClass_RomReadSkip, {static_cast<uint32_t>(-1)}, 0, {}, 0, false},
      {"GetRomPoint", {1, 2, 3}, 2, GameClass_GetRomPoint, {}, 2, {}, 2, false},
      {"String length 0", {0, 9}, 0, GameClass_RomReadString, {}, 0, "", 1, false},
      {"String abc", {3, 'a', 'b', 'c', 'd'}, 0, GameClass_RomReadString, {}, 0, "abc", 4, false},
      {"LongString abc", {0, 3, 'a', 'b', 'c'}, 0, GameClass_RomReadLongString, {}, 0, "abc", 5, false},
      {"LongString high byte signed", {0xff, 0xff, 'a', 'b'}, 0, GameClass_RomReadLongString, {}, 0, "", 2, false},
      {"LongString 0x8000", {0x80, 0x00, 'a'}, 0, GameClass_RomReadLongString, {}, 0, "", 2, false},
      // One byte short of the end.
      {"short UByte", {1, 2}, 2, GameClass_RomReadUByte, {}, 0, {}, 2, true},
      {"short Byte", {1, 2}, 2, GameClass_RomReadByte, {}, 0, {}, 2, true},
      {"short Boolean", {1, 2}, 2, GameClass_RomReadBoolean, {}, 0, {}, 2, true},
      {"short ShortBig", {1, 2, 3}, 2, GameClass_RomReadShortBig, {}, 0, {}, 2, true},
      {"short Short", {1, 2, 3}, 2, GameClass_RomReadShort, {}, 0, {}, 2, true},
      {"short IntBig", {1, 2, 3, 4}, 1, GameClass_RomReadIntBig, {}, 0, {}, 1, true},
      {"short Int", {1, 2, 3, 4}, 1, GameClass_RomReadInt, {}, 0, {}, 1, true},
      {"short Skip", {1, 2, 3, 4}, 1, GameClass_RomReadSkip, {4}, 0, {}, 1, true},
      {"short String", {3, 'a', 'b'}, 0, GameClass_RomReadString, {}, 0, "", 0, true},
      {"short String length", {3, 'a'}, 2, GameClass_RomReadString, {}, 0, "", 2, true},
      {"short LongString", {0, 3, 'a', 'b'}, 0, GameClass_RomReadLongString, {}, 0, "", 0, true},
      {"short LongString length", {0, 3, 'a'}, 2, GameClass_RomReadLongString, {}, 0, "", 2, true},
      {"before the start", {1, 2}, -1, GameClass_RomReadUByte, {}, 0, {}, -1, true},
      {"Skip before the start", {1, 2}, 1, GameClass_RomReadSkip, {static_cast<uint32_t>(-2)}, 0, {}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, a flag raised by one row would still be up when the next row checks for
    // false.
    rom_reader_reset_for_tests();
    const uint64_t buffer = load(c.bytes);
    set(buffer, c.at == kClosed ? 0 : c.at);
    // Closed rows are first opened at 0 on a real buffer, so the zero rom_buffer checked below
    // comes from the close.
    if (c.at == kClosed) close();
    ctx_->x[0] = 0;
    std::vector<uint64_t> args = c.args;
    // Skip is the one method in the table that takes an argument, so passing args[0] is enough.
    const uint64_t got = args.empty() ? method(c.fn) : method(c.fn, {args[0]});
    // String readers return the address of their copy, so the text behind it is compared and want
    // is ignored.
    if (c.text) {
      EXPECT_EQ(text_at(got), *c.text);
    } else if (c.fn != GameClass_RomReadSkip) {
      // Skip's x0 is not compared; its effect shows in the cursor alone.
      EXPECT_EQ(got, c.want);
    }
    EXPECT_EQ(point(), c.point_after);
    EXPECT_EQ(rom_reader_overrun(game_addr()), c.overrun);
    // An overrun does not close the reader: the buffer stays set in the short rows too.
    EXPECT_EQ(game().rom_reader.rom_buffer, c.at == kClosed ? 0 : buffer);
  }
}

TEST_F(RomReaderTest, RomReadCopiesWithoutConsultingTheSize) {
  // The first call copies three bytes although its middle argument is 1, so the last argument sets
  // the count. Starting at 1 it takes 2, 3, 4 and stops at 4. The second call needs bytes 4 and 5
  // of a 5-byte buffer, and not even the one available byte is copied.
  const uint64_t buffer = load({1, 2, 3, 4, 5});
  // The 0xee filler makes a write past the copied bytes visible.
  uint8_t dst[6] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
  set(buffer, 1);
  method(GameClass_RomRead, {guest_addr(dst), 1, 3});
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{2, 3, 4, 0xee, 0xee, 0xee}));
  EXPECT_EQ(point(), 4);
  // One byte short: nothing copied, the cursor stays, the flag is raised.
  method(GameClass_RomRead, {guest_addr(dst + 3), 6, 2});
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{2, 3, 4, 0xee, 0xee, 0xee}));
  EXPECT_EQ(point(), 4);
  EXPECT_TRUE(rom_reader_overrun(game_addr()));
  // Closed: nothing.
  close();
  method(GameClass_RomRead, {guest_addr(dst), 6, 1});
  EXPECT_EQ(dst[0], 2);
  EXPECT_EQ(point(), -1);
}

// CloseRomRead hands a raised flag to the failure record once and clears it.
TEST_F(RomReaderTest, CloseRecordsAnOverrunOnce) {
  const uint64_t buffer = load({1});
  set(buffer, 0);
  EXPECT_EQ(method(GameClass_RomReadUByte), 1u);
  // The single byte is already consumed, so this read fails and raises the flag.
  EXPECT_EQ(method(GameClass_RomReadUByte), 0u);
  EXPECT_TRUE(rom_reader_overrun(game_addr()));
  // The overrun alone records nothing; the record is made when the cursor is closed.
  EXPECT_EQ(data_failure_count(), 0u);
  {
    // The close has to run inside this scope, because the scope's name becomes the prefix of the
    // recorded message.
    DataFailureScope scope("test table");
    close();
  }
  ASSERT_EQ(data_failure_count(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(data_failures()[0].rfind("test table: ", 0), 0u) << data_failures()[0];
  EXPECT_FALSE(rom_reader_overrun(game_addr()));
  set(buffer, 0);
  // The flag was cleared by the first close, so closing again without a failed read adds no
  // record.
  close();
  EXPECT_EQ(data_failure_count(), 1u);
}

// The bound: a noted file bounds a cursor set inside it; memory the host does
// not know is read unbounded, as the game reads it.
TEST_F(RomReaderTest, BoundsOfTheBuffer) {
  // A file in a page of its own, away from the heap (the bound's probe for a
  // tracked block reads the bytes in front of the buffer).
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not as null.
  ASSERT_NE(page, MAP_FAILED);
  // The 256 bytes in front keep the probe's read inside the mapped page.
  uint8_t* file = static_cast<uint8_t*>(page) + 256;
  // Six bytes, 10 to 15, are written but four are noted below, so bytes 4 and 5 are readable
  // memory outside the file's bound.
  for (int i = 0; i < 6; ++i) file[i] = static_cast<uint8_t>(10 + i);
  data_extent_note(guest_addr(file), 4);
  set(guest_addr(file + 2), 1);
  // Position 1 from file + 2 is file[3], the last noted byte, with value 13.
  EXPECT_EQ(method(GameClass_RomReadUByte), 13u);
  EXPECT_EQ(method(GameClass_RomReadUByte), 0u);  // byte 4: past the noted size
  EXPECT_TRUE(rom_reader_overrun(game_addr()));
  set(guest_addr(file + 2), -2);  // before the buffer but inside the file
  // Position -2 from file + 2 is file[0]. The lower limit is the start of the noted file, not the
  // buffer pointer given to SetRomRead.
  EXPECT_EQ(method(GameClass_RomReadUByte), 10u);
  close();
  EXPECT_EQ(data_failure_count(), 1u);
  // With the extent forgotten and the cursor set again, file[4] gives 14 where it was refused
  // before. An end of 0 in rom_reader_bound() stands for no bound.
  data_extent_forget(guest_addr(file));
  set(guest_addr(file + 2), 2);
  EXPECT_EQ(method(GameClass_RomReadUByte), 14u);
  EXPECT_EQ(rom_reader_bound().end, 0u);
  EXPECT_FALSE(rom_reader_overrun(game_addr()));
  munmap(page, 4096);
}

TEST_F(RomReaderTest, ValuesAtAnOffset) {
  struct Case {
    const char* what;
    GuestFn fn;
    std::vector<uint8_t> bytes;
    int32_t off;
    uint64_t want;
  };
  // Words are sign-extended to 32 bits, with the upper half of x0 clear: FF FE gives 0xfffffffe,
  // whereas the cursor's RomReadShortBig gives 65534. Bytes stay unsigned, so 0xfe is 254.
  const Case cases[] = {
      {"byte", GameClass_GetBuffToByte, {0, 0xfe}, 1, 0xfe},
      {"word FF FE", GameClass_GetBuffToWord, {0xff, 0xfe}, 0, 0xfffffffe},
      {"word 12 34", GameClass_GetBuffToWord, {0, 0x12, 0x34}, 1, 0x1234},
      {"word LE FE FF", GameClass_GetBuffToWordLE, {0xfe, 0xff}, 0, 0xfffffffe},
      {"word LE 34 12", GameClass_GetBuffToWordLE, {0x34, 0x12}, 0, 0x1234},
      {"int LE", GameClass_GetBuffToIntLE, {0, 0x78, 0x56, 0x34, 0x12}, 1, 0x12345678},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = c.bytes;
    EXPECT_EQ(method(c.fn, {guest_addr(b.data()), static_cast<uint32_t>(c.off)}), c.want);
  }
  // The length byte 3 is at offset 1, so the text is the next three bytes and 'w' is left out.
  std::vector<uint8_t> s = {9, 3, 'x', 'y', 'z', 'w'};
  EXPECT_EQ(text_at(method(GameClass_GetBuffToString, {guest_addr(s.data()), 1})), "xyz");

  std::vector<uint8_t> out(8, 0xee);
  // Only the low 16 bits are stored, high byte first: 0xabcd1234 writes 12 34.
  method(GameClass_SetWordToBuff, {0xabcd1234, guest_addr(out.data()), 1});
  EXPECT_EQ(out, (std::vector<uint8_t>{0xee, 0x12, 0x34, 0xee, 0xee, 0xee, 0xee, 0xee}));
  // The low 24 bits go in high byte first at 4 to 6; the word written before and the filler around
  // both must survive.
  method(GameClass_SetInt3ToBuff, {0xab123456, guest_addr(out.data()), 4});
  EXPECT_EQ(out, (std::vector<uint8_t>{0xee, 0x12, 0x34, 0xee, 0x12, 0x34, 0x56, 0xee}));
  std::vector<uint8_t> t(6, 0xee);
  // One length byte and the characters are written with no terminator, so the last byte keeps its
  // filler.
  method(GameClass_SetStringToBuff, {text("abc"), guest_addr(t.data()), 1});
  EXPECT_EQ(t, (std::vector<uint8_t>{0xee, 3, 'a', 'b', 'c', 0xee}));
}

// A pack: a 4-byte field, N + 1 little-endian offsets, the entries.
std::vector<uint8_t> pack_of(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> p(4 + 4 * (entries.size() + 1), 0);
  // Offsets count from the start of the pack, so the first entry begins right after the header: 20
  // for three entries.
  uint32_t at = static_cast<uint32_t>(p.size());
  auto put = [&p](size_t where, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[where + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The extra round writes the end of the last entry. Entries of 2, 0 and 3 bytes give offsets 20,
  // 22, 22 and 25, and each size is the difference of two neighbours.
  for (size_t i = 0; i <= entries.size(); ++i) {
    put(4 + 4 * i, at);
    if (i < entries.size()) at += static_cast<uint32_t>(entries[i].size());
  }
  for (const auto& e : entries) p.insert(p.end(), e.begin(), e.end());
  return p;
}

TEST_F(RomReaderTest, PackEntries) {
  const std::vector<uint8_t> bytes = pack_of({{1, 2}, {}, {7, 8, 9}});
  const uint64_t pack = load(bytes);
  auto entry = [&](int32_t i) { return method(GameClass_GetPackEntry, {pack, static_cast<uint32_t>(i)}); };
  const uint64_t first = entry(0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(std::vector<uint8_t>(guest_ptr<uint8_t>(first), guest_ptr<uint8_t>(first) + 2),
            (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(tracked_size(first), 2);
  const uint64_t last = entry(2);  // reads the offset after it
  ASSERT_NE(last, 0u);
  EXPECT_EQ(std::vector<uint8_t>(guest_ptr<uint8_t>(last), guest_ptr<uint8_t>(last) + 3),
            (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_NE(entry(1), 0u);  // empty, still an allocation

  // Offsets outside the pack, an end before the start, a table word outside.
  std::vector<uint8_t> bad = bytes;
  // Byte 8 is the low byte of offset 1, which turns from 22 into 255 in a 25-byte pack. Entry 0 is
  // refused because that offset is also its end.
  bad[8] = 0xff;  // offset 1 far past the end
  const uint64_t outside = load(bad);
  EXPECT_EQ(method(GameClass_GetPackEntry, {outside, 0}), 0u);
  std::vector<uint8_t> reversed = pack_of({{1, 2, 3}, {4}});
  // Swapping the low bytes is enough here: the offsets 16 and 19 trade places, so entry 0 would
  // run from 19 to 16.
  std::swap(reversed[4], reversed[8]);  // offset 0 after offset 1
  EXPECT_EQ(method(GameClass_GetPackEntry, {load(reversed), 0}), 0u);
  // Index -1 would take its start from the leading 4-byte field, and 1000 would look at byte 4004;
  // both give null.
  EXPECT_EQ(entry(-1), 0u);
  EXPECT_EQ(entry(1000), 0u);
}

TEST_F(RomReaderTest, IndexSortExchangeRule) {
  struct Case {
    const char* what;
    std::vector<int32_t> keys, ids;
    int32_t ids_length;
    bool ascending;
    std::vector<int32_t> want_keys, want_ids;
  };
  // The two keys of 3 pin down the tie rule: descending keeps ids 10 and 12 in order, ascending
  // leaves 12 before 10. The "ids shorter" row sorts just the first two pairs and leaves key 2 in
  // place, and an id length of 0 sorts nothing.
  const Case cases[] = {
      {"descending", {3, 1, 3}, {10, 11, 12}, 3, false, {3, 3, 1}, {10, 12, 11}},
      {"ascending", {3, 1, 3}, {10, 11, 12}, 3, true, {1, 3, 3}, {11, 12, 10}},
      {"signed keys", {-1, 2, -5}, {1, 2, 3}, 3, true, {-5, -1, 2}, {3, 1, 2}},
      {"ids shorter", {3, 1, 2}, {10, 11, 12}, 2, true, {1, 3, 2}, {11, 10, 12}},
      {"no ids", {3, 1}, {10, 11}, 0, true, {3, 1}, {10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sort works in place, so each row gets its own copies.
    std::vector<int32_t> keys = c.keys, ids = c.ids;
    method(GameClass_IndexSort, {guest_addr(keys.data()), keys.size(), guest_addr(ids.data()),
                                 static_cast<uint64_t>(c.ids_length), c.ascending ? 1u : 0u});
    EXPECT_EQ(keys, c.want_keys);
    EXPECT_EQ(ids, c.want_ids);
  }
  // The opposite limit: a key count of 0 leaves the keys alone even with two ids.
  std::vector<int32_t> keys = {2, 1}, ids = {5, 6};
  method(GameClass_IndexSort, {guest_addr(keys.data()), 0, guest_addr(ids.data()), 2, 1});
  EXPECT_EQ(keys, (std::vector<int32_t>{2, 1}));
}

}  // namespace
