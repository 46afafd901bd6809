/*
 * Checks how single bytes, ranges and big-endian longs travel between the game object and
 * save.bin. Bytes below offset 64 go through a cached block: a save changes the copy and sets the
 * dirty flag, and the file follows only at a flush. Offsets from 64 on reach the file directly.
 * The tests therefore compare three things, the file, the cached block and the dirty flag. The
 * block is read from the file only while none is cached, so a test must write its file before the
 * first call that loads it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/core/save/save_fixture.h"
#include "game/core/save/system_block.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/memory_lists.h"

namespace {

class SystemBlockTest : public SaveFileTest {
 protected:
  // A save whose first 128 bytes are 1..128 and whose byte 200 is 0xAB.
  static SaveBuilder patterned() {
    SaveBuilder save;
    // Offset i holds i + 1, so no byte in this stretch is 0 and a read from the wrong place, or
    // one that never happened, shows in the value.
    for (size_t i = 0; i < 128; ++i) save.byte(i, static_cast<uint8_t>(i + 1));
    save.byte(200, 0xAB);
    return save;
  }
  uint64_t init_block() { return call(GameClass_InitSystemSaveBuffer, {game_addr()}); }
  // Offsets are passed as 32-bit words and turned back into signed ones by the function, so -1
  // arrives as -1 and not as a large offset.
  bool save(int32_t offset, int32_t value) {
    return (call(GameClass_Save, {game_addr(), static_cast<uint32_t>(offset), static_cast<uint32_t>(value)}) & 0xff) !=
           0;
  }
  // Unlike the bool helpers this one keeps 32 bits, so stray bits above the loaded byte would make
  // a comparison fail.
  uint32_t load(int32_t offset) {
    return static_cast<uint32_t>(call(GameClass_Load, {game_addr(), static_cast<uint32_t>(offset)}));
  }
  // No write may reach a file position (a write fails instead of raising
  // SIGXFSZ).
  static void no_file_growth() {
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit drops to 0 together with the soft one, and an ordinary process cannot raise
    // it again. Call this only in a child process that is about to end.
    const rlimit r{0, 0};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  bool flush() { return (call(GameClass_FlushSystemSave, {game_addr()}) & 0xff) != 0; }
};

TEST_F(SystemBlockTest, TheBlockIsLoadedOnceIntoTheLongLivedList) {
  write_save(patterned());
  init_block();
  ASSERT_NE(game().system_save, 0u);
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(block(i), i + 1) << "byte " << i;
  // The allocator's header lies directly in front of the data. Its type shows that the list was
  // switched before the block was allocated.
  const auto* header = guest_ptr<MemoryBlockHeader>(game().system_save - kMemoryBlockHeaderSize);
  EXPECT_EQ(header->type, 1) << "memory-list type 1";
  EXPECT_EQ(game().system_save_dirty, 0);

  // A later change of the file is not seen; a second call keeps the copy.
  const uint64_t first = game().system_save;
  // The file now differs from the cached copy, so the byte read below tells which of the two was
  // used.
  write_save(SaveBuilder());
  init_block();
  EXPECT_EQ(game().system_save, first);
  EXPECT_EQ(load(3), 4u) << "the cached byte";
}

TEST_F(SystemBlockTest, SavingAByteOfTheBlock) {
  write_save(patterned());
  init_block();
  struct Case {
    const char* name;
    int32_t offset, value;
    bool dirty;
    uint8_t byte;
  };
  // The rows run in order on one block and build on each other: byte 5 goes from 6 to 3 in the
  // third row and stays 3 for the check after the loop.
  const Case cases[] = {
      {"the same byte leaves it clean", 5, 6, false, 6},
      {"the low byte only: 0x306 is 6", 5, 0x306, false, 6},
      {"byte 5 becomes 3", 5, 3, true, 3},
      {"byte 63", 63, 0x1ff, true, 0xff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, since a flag left by an earlier row would hide a save that fails to
    // set it.
    game().system_save_dirty = 0;
    EXPECT_TRUE(save(c.offset, c.value));
    EXPECT_EQ(game().system_save_dirty, c.dirty ? 1 : 0);
    EXPECT_EQ(block(static_cast<size_t>(c.offset)), c.byte);
    EXPECT_EQ(saved_byte(static_cast<size_t>(c.offset)), c.offset + 1) << "the file waits for the flush";
  }
  // Saving 3 at 5 again: already 3, stays clean.
  game().system_save_dirty = 0;
  // The comparison is with the cached byte, not the file: the file still holds 6 at this offset.
  EXPECT_TRUE(save(5, 3));
  EXPECT_EQ(game().system_save_dirty, 0);
}

TEST_F(SystemBlockTest, SavingBeyondTheBlockWritesTheFileAtOnce) {
  write_save(patterned());
  init_block();
  // The byte goes through the function's own frame, not its caller's.
  constexpr uint64_t kCallers = 0x5a5a5a5a5a5a5a5au;
  // Reserves a marked area at the caller's end of the stack. A function that put its one-byte
  // buffer there instead of in its own frame would overwrite the mark. The step of 16 keeps the
  // stack pointer aligned, and it is undone below.
  ctx()->sp -= 16;
  guest_write<uint64_t>(ctx()->sp, kCallers);
  EXPECT_TRUE(save(100, 7));
  EXPECT_EQ(guest_read<uint64_t>(ctx()->sp), kCallers);
  ctx()->sp += 16;
  EXPECT_EQ(saved_byte(100), 7);
  EXPECT_EQ(saved().size(), kSaveSize);
  EXPECT_EQ(game().system_save_dirty, 0) << "the block is untouched";
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(block(i), i + 1);

  // Outside the file nothing is written (the file keeps its size).
  EXPECT_FALSE(save(static_cast<int32_t>(kSaveSize), 1));
  // A negative offset is outside the block as well, so it takes the direct path to the file and is
  // refused there.
  EXPECT_FALSE(save(-1, 1));
  EXPECT_EQ(saved().size(), kSaveSize);
}

TEST_F(SystemBlockTest, SavingBeforeTheBlockIsLoadedLoadsItFirst) {
  write_save(patterned());
  // The block is deliberately not loaded beforehand. Storing the byte without loading first would
  // lose the other 63, which byte 12 checks.
  EXPECT_TRUE(save(13, 9));
  ASSERT_NE(game().system_save, 0u);
  EXPECT_EQ(block(12), 13) << "the rest from the file";
  EXPECT_EQ(block(13), 9);
  EXPECT_EQ(game().system_save_dirty, 1);
}

TEST_F(SystemBlockTest, LoadingReadsTheBlockBelow64AndTheFileFrom64) {
  write_save(patterned());
  EXPECT_EQ(load(63), 64u);
  ASSERT_NE(game().system_save, 0u) << "offset 63 loads the block";
  // Makes the block and the file disagree at offset 63, where the file still has 64.
  EXPECT_TRUE(save(63, 0x55));
  EXPECT_EQ(load(63), 0x55u) << "from the block, not the file";
  EXPECT_EQ(load(64), 65u);
  EXPECT_EQ(load(200), 0xABu);
  // The last byte of a 260,000-byte file; the next offset is the first one outside.
  EXPECT_EQ(load(259999), 0u);
  EXPECT_EQ(load(260000), 0u) << "past the end reads 0";
  // Bytes from 64 on are read from the file on each call, so the shorter file takes effect at
  // once, even though a block is cached.
  write_save(patterned().length(150));
  EXPECT_EQ(load(149), 0u);
  EXPECT_EQ(load(127), 128u);
}

TEST_F(SystemBlockTest, GetSystemSaveReadsTheCopyWithoutLoading) {
  write_save(patterned());
  EXPECT_EQ(call(GameClass_GetSystemSave, {game_addr(), 2}) & 0xff, 0u) << "not loaded: 0";
  EXPECT_EQ(game().system_save, 0u) << "and not loaded by it";
  init_block();
  EXPECT_EQ(call(GameClass_GetSystemSave, {game_addr(), 2}), 3u);
  // The file has 65 at this offset, so the 0 shows that nothing beyond the block is looked up.
  EXPECT_EQ(call(GameClass_GetSystemSave, {game_addr(), 64}), 0u);
}

TEST_F(SystemBlockTest, FlushWritesTheBlockOnlyWhenDirty) {
  write_save(patterned());
  init_block();
  // Clean: nothing is written, not even to a file that is gone.
  std::filesystem::remove(save_path("save.bin"));
  // A clean block answers true before the file is touched, so the missing file is neither an error
  // nor created anew.
  EXPECT_TRUE(flush());
  EXPECT_FALSE(std::filesystem::exists(save_path("save.bin")));

  // The block still holds the patterned bytes while this file does not. After the flush, bytes 1
  // to 63 come from the cache, which shows that the whole block is written and not just the
  // changed byte.
  write_save(SaveBuilder());
  EXPECT_TRUE(save(0, 'Q'));
  EXPECT_TRUE(flush());
  EXPECT_EQ(game().system_save_dirty, 0);
  const std::string file = saved();
  EXPECT_EQ(file.size(), kSaveSize);
  EXPECT_EQ(file[0], 'Q');
  for (size_t i = 1; i < 64; ++i) ASSERT_EQ(static_cast<uint8_t>(file[i]), i + 1) << "the cached bytes";
  EXPECT_EQ(file[64], 0) << "bytes from 64 on are not the block's";

  // A flush that cannot open the file keeps the block dirty.
  std::filesystem::remove(save_path("save.bin"));
  // The save itself succeeds, because it only changes the cached copy; the missing file matters
  // first at the flush.
  EXPECT_TRUE(save(1, 'V'));
  EXPECT_FALSE(flush());
  EXPECT_EQ(game().system_save_dirty, 1);
  // Without a block a dirty flag cannot be written.
  game().system_save = 0;
  EXPECT_FALSE(flush());
}

TEST_F(SystemBlockTest, SaveAndTerminateFlushes) {
  write_save(SaveBuilder());
  EXPECT_TRUE(save(13, 4));
  EXPECT_EQ(call(GameClass_SaveAndTerminate, {game_addr()}) & 0xff, 1u);
  // The call answers true whatever the flush returned, so the file and the flag are what prove
  // that the flush took place.
  EXPECT_EQ(saved_byte(13), 4);
  EXPECT_EQ(game().system_save_dirty, 0);
}

TEST_F(SystemBlockTest, RangesOfTheFile) {
  write_save(patterned());
  // Offsets 120 to 127 hold 121 to 128 and the pattern ends there, so the second half of the range
  // is 0.
  call(GameClass_ReadSaveRange, {game_addr(), 120, 16});
  const bytearray range = guest_bytearray_result(ctx());
  ASSERT_NE(range.data, 0u);
  EXPECT_EQ(range.size, 16);
  const uint8_t* bytes = guest_ptr<uint8_t>(range.data);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 121 + i);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(bytes[i], 0);

  // A range running past the end of a short file: the missing bytes are 0.
  write_save(patterned().length(124));
  call(GameClass_ReadSaveRange, {game_addr(), 120, 8});
  const bytearray cut = guest_bytearray_result(ctx());
  ASSERT_NE(cut.data, 0u);
  EXPECT_EQ(std::string(guest_ptr<char>(cut.data), 8), std::string("\x79\x7a\x7b\x7c\0\0\0\0", 8));
  call(GameClass_ReadSaveRange, {game_addr(), 0, static_cast<uint32_t>(-5)});
  EXPECT_EQ(guest_bytearray_result(ctx()).data, 0u) << "a negative size";

  write_save(SaveBuilder());
  const uint64_t data = text("abcdef");
  // WriteSaveRange(offset, bytearray {data, 6}, start 2, size 3).
  EXPECT_EQ(call(GameClass_WriteSaveRange, {game_addr(), 300, data, 6 | (uint64_t{1} << 32), 2, 3}) & 0xff, 1u);
  // Read from one byte before to one byte after, to show that the neighbours at 299 and 303 are
  // untouched.
  EXPECT_EQ(saved().substr(299, 5), std::string("\0cde\0", 5));
  EXPECT_EQ(call(GameClass_WriteSaveData, {game_addr(), 400, data, 2}) & 0xff, 1u);
  EXPECT_EQ(saved().substr(400, 3), std::string("ab\0", 3));
  // The first byte would still fit at 259,999, the second would not, and the whole write is
  // refused.
  EXPECT_EQ(call(GameClass_WriteSaveData, {game_addr(), 259999, data, 2}) & 0xff, 0u) << "past the end";
  EXPECT_EQ(saved().size(), kSaveSize);
}

TEST_F(SystemBlockTest, BigEndianLongs) {
  uint8_t buf[8] = {0, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFE};
  // Offset 1 is deliberately not a multiple of 4: the long is put together byte by byte, so it
  // needs no alignment.
  EXPECT_EQ(static_cast<int64_t>(call(GameClass_GetBuffToLong, {game_addr(), guest_addr(buf), 1})), 0x12345678);
  EXPECT_EQ(static_cast<int64_t>(call(GameClass_GetBuffToLong, {game_addr(), guest_addr(buf), 4})),
            static_cast<int64_t>(0x78FFFFFE));
  uint8_t minus_two[4] = {0xFF, 0xFF, 0xFF, 0xFE};
  // Compared as 64 bits, so a zero-extended result, 4294967294, would fail.
  EXPECT_EQ(static_cast<int64_t>(call(GameClass_GetBuffToLong, {game_addr(), guest_addr(minus_two), 0})), -2)
      << "sign-extended";
  // Fills bytes 2 to 5; the checks of bytes 1 and 6 guard against writing too far on either side.
  call(GameClass_SetLongToBuff, {game_addr(), 0x89ABCDEF, guest_addr(buf), 2});
  EXPECT_EQ(buf[1], 0x12);
  EXPECT_EQ(buf[2], 0x89);
  EXPECT_EQ(buf[3], 0xAB);
  EXPECT_EQ(buf[4], 0xCD);
  EXPECT_EQ(buf[5], 0xEF);
  EXPECT_EQ(buf[6], 0xFF);
}

// A flush whose write the file-size limit stops keeps the block dirty, and
// the file keeps its bytes.
TEST_F(SystemBlockTest, AFlushCutByTheFileSizeLimitStaysDirty) {
  // In this style the child runs the test program anew instead of continuing from a fork, and the
  // size limit stays confined to that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_save(patterned());
  init_block();
  EXPECT_TRUE(save(0, 'Q'));
  // The child reports through its exit code, as its memory is not visible here: 0 means that the
  // flush failed and the flag was still set.
  EXPECT_EXIT(
      {
        no_file_growth();
        const bool ok = flush();
        std::_Exit(!ok && game().system_save_dirty == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(saved(), patterned().str());
  // This is the parent's own flag, set by its save above; the parent has not flushed.
  EXPECT_EQ(game().system_save_dirty, 1);
}

// The save file made anew while a file of another size is there: that file
// is kept aside first.
TEST_F(SystemBlockTest, MakingTheSaveFileKeepsAFileOfAnotherSizeAside) {
  // One byte short of the full size, the smallest difference that must count as another size.
  const std::string old = patterned().length(259999).str();
  write_save(old);
  EXPECT_EQ(call(GameClass_makeSaveFile, {game_addr(), text("save.bin"), kSaveSize}) & 0xff, 1u);
  EXPECT_EQ(saved(), std::string(kSaveSize, '\0'));
  EXPECT_EQ(read_file(save_path("save.bin.rescue.1")), old);
  // A file of the right size is neither replaced nor copied.
  write_save(patterned());
  EXPECT_EQ(call(GameClass_makeSaveFile, {game_addr(), text("save.bin"), kSaveSize}) & 0xff, 1u);
  EXPECT_EQ(saved(), patterned().str());
  // The first call's copy has number 1, so the missing number 2 shows that no second copy was
  // made.
  EXPECT_FALSE(std::filesystem::exists(save_path("save.bin.rescue.2")));
}

}  // namespace
