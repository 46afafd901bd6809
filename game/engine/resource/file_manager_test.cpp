/*
 * Drives the guest-side file manager with small packs built in memory and checks lookups, loading,
 * opening and teardown. The fixture owns the raw manager record, and its helpers turn each guest
 * call into a host value, freeing guest results before they return. A test builds a Pack, may
 * patch its plain words, and passes it to set_up, which scrambles it, writes it to the path the
 * Java side serves and runs the setter. Loose files in the storage folder carry different bytes
 * from the pack's, so the bytes that come back show which source answered.
 */
#include "game/engine/resource/file_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/readers.h"
#include "runtime/jni.h"
#include "support/engine_fixture.h"
#include "support/pack_builder.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Out of strcmp order on purpose; the sorted table starts with "M.txt", since 'M' (0x4d) sorts
// before 'a' (0x61), and the broken-pack cases rely on that. The explicit length 4 keeps the bytes
// of "a.dat", whose first byte is a NUL that would otherwise end the string.
const std::vector<PackFile> kFiles = {
    {"btl/bg01.icp", "background one"},
    {"M.txt", "upper"},
    {"m.txt", "lower"},
    {"a.dat", std::string("\x00\x01\x02\xff", 4)},
    {"mid/sound.ogg", "OggS..."},
    {"zz_last.bin", "the last"},
    {"empty.bin", ""},
};

// Host copy of a LoadFile result, valid after the guest bytearray is freed. has_data tells a
// listed empty file (non-null data, size 0) from a failed load (null data), as bytes is "" for
// both.
struct Loaded {
  bool has_data;
  std::string bytes;
  bool loaded;
};

class FileManagerTest : public EngineTest {
 protected:
  // The Java side gets the pack path before any pack exists there; serve() fills it later. The
  // manager record is initialized last, after the storage folder and the memory lists its blocks
  // are counted in.
  void SetUp() override {
    EngineTest::SetUp();
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    pack_path_ = root_ / "main.obb";
    java_data_file_set(pack_path_.c_str());
    call(KelFileManager_Initialize, {m()});
  }
  // Releases the manager while the engine is still up. A test may already have released it, so
  // Release has to accept a zeroed record.
  void TearDown() override {
    call(KelFileManager_Release, {m()});
    EngineTest::TearDown();
  }

  uint64_t m() { return guest_addr(manager_.data()); }
  const KelFileManager& manager() const { return *reinterpret_cast<const KelFileManager*>(manager_.data()); }

  void serve(const std::vector<uint8_t>& bytes) { write_file(pack_path_, std::string(bytes.begin(), bytes.end())); }
  // Scrambles the pack with the same key the setter is given, so patches made to the Pack
  // beforehand count as plain values. The mask keeps the low byte of the returned word, which
  // holds the bool.
  bool set_up(const Pack& p, uint8_t key) {
    serve(p.scrambled(key));
    return (call(KelFileManager_SetFileInfo_ModeOnePack, {m(), text("main.obb"), p.variant, key}) & 0xff) != 0;
  }
  Loaded load(const std::string& name) {
    call(KelFileManager_LoadFile, {m(), text(name)});
    // The result is picked up from the context right after the call, before bytearray_free runs
    // there. The bytes are copied first because the free ends the guest buffer, and null data is
    // never handed to std::string.
    bytearray b = guest_bytearray_result(ctx_);
    Loaded out{b.data != 0, b.data != 0 ? std::string(guest_ptr<const char>(b.data), b.size) : "", b.loaded};
    call(bytearray_free, {guest_addr(&b)});
    return out;
  }
  bool exists(const std::string& name) { return (call(KelFileManager_IsFileExist, {m(), text(name)}) & 0xff) != 0; }
  // The bytes a reader from OpenFileForResource holds (the reader deleted
  // again), or nothing when it gave none.
  bool open(const std::string& name, std::string* bytes) {
    const uint64_t r = call(KelFileManager_OpenFileForResource, {m(), text(name), 1, 0x300000});
    if (r == 0) return false;
    // Refers to guest memory, so buffer and length must be copied out before the reader is
    // destroyed.
    const KelFileReader& f = *guest_ptr<KelFileReader>(r);
    *bytes = std::string(guest_ptr<const char>(f.buffer), static_cast<size_t>(f.length));
    // The destructor and the release of the object's own storage are separate guest calls, in this
    // order; leaving either out would leak.
    call(KelFileReader_dtor, {r});
    call(operator_delete, {r});
    return true;
  }

  fs::path pack_path_;
  // Ten words are the 80 bytes of KelFileManager, aligned for its 64-bit fields. The 0x55 fill
  // makes sure Initialize sets the fields itself instead of finding zeros.
  std::vector<uint64_t> manager_ = std::vector<uint64_t>(10, 0x5555555555555555ull);
};

// Lookups in strcmp order over both header variants, with and without a
// key and over several data blocks; names that differ only in case are
// different files.
TEST_F(FileManagerTest, FindsEveryListedFileAndNothingElse) {
  // Eight packs go through the same manager with no Release between them, so each setter call also
  // has to replace the table before it.
  for (bool variant : {false, true})
    for (uint8_t key : {uint8_t{0}, uint8_t{0xa5}})
      for (int32_t blocks : {2, 4}) {
        SCOPED_TRACE(testing::Message() << "variant " << variant << " key " << int{key} << " blocks " << blocks);
        const Pack p = pack_build(kFiles, variant, blocks);
        ASSERT_TRUE(set_up(p, key));
        EXPECT_EQ(manager().mode, kFilesOnePack);
        EXPECT_TRUE(manager().ready);
        EXPECT_EQ(manager().pack_file_count, blocks);
        EXPECT_EQ(manager().descramble, key != 0);
        EXPECT_EQ(manager().key, key);
        EXPECT_EQ(manager().entry_count, static_cast<int32_t>(kFiles.size()));
        EXPECT_STREQ(guest_ptr<const char>(manager().file_name), "main.obb");
        for (const PackFile& f : kFiles) {
          SCOPED_TRACE(f.name);
          const Loaded l = load(f.name);
          // Holds for "empty.bin" too: a listed file of size 0 gives non-null data.
          EXPECT_TRUE(l.has_data);
          EXPECT_TRUE(l.loaded);
          EXPECT_EQ(l.bytes, f.data);
          EXPECT_TRUE(exists(f.name));
          const uint64_t e = call(KelFileManager_SearchFileInfo, {m(), text(f.name)});
          ASSERT_NE(e, 0u);
          EXPECT_EQ(guest_read<FileTableEntry>(e).size, f.data.size());
          std::string bytes;
          ASSERT_TRUE(open(f.name, &bytes));
          EXPECT_EQ(bytes, f.data);
        }
        // Misses at different points of the order: "0first" sorts before "M.txt", "zzz" after
        // "zz_last.bin" ('z' is above '_'), and "b" between "a.dat" and "btl/bg01.icp". "a.da" and
        // "a.dat2" catch a prefix compare, and "/a.dat" shows that a leading slash is not dropped.
        for (const char* absent : {"0first", "zzz", "b", "A.DAT", "a.da", "a.dat2", "M.TXT", "/a.dat", ""}) {
          SCOPED_TRACE(absent);
          EXPECT_FALSE(exists(absent));
          EXPECT_EQ(call(KelFileManager_SearchFileInfo, {m(), text(absent)}), 0u);
        }
      }
}

// LoadFile: listed names from the pack; others as loose files of the storage
// folder, as they are (not descrambled); a listed name whose range cannot be
// read is empty, whatever loose file there is. While not set up every name
// is loose.
TEST_F(FileManagerTest, LoadFileFallsBackToLooseFilesOnlyForNamesNotListed) {
  write_file(storage_path("loose.txt"), "loose bytes");
  // The same name as a listed file but with other bytes, so the result tells the pack from the
  // storage folder.
  write_file(storage_path("a.dat"), "loose a");
  EXPECT_EQ(load("a.dat").bytes, "loose a");  // not set up yet
  // Existence is answered from the table alone: the loose file was just loaded, yet it does not
  // count.
  EXPECT_FALSE(exists("a.dat"));
  std::string bytes;
  EXPECT_FALSE(open("a.dat", &bytes)) << "the not-found path asks loadAsset for size -1";

  const Pack p = pack_build(kFiles, true, 3);
  ASSERT_TRUE(set_up(p, 0x3c));
  EXPECT_EQ(load("a.dat").bytes, std::string("\x00\x01\x02\xff", 4));
  const Loaded loose = load("loose.txt");
  EXPECT_TRUE(loose.loaded);
  // Written unscrambled; had the key 0x3c been applied, these bytes would come back changed.
  EXPECT_EQ(loose.bytes, "loose bytes");
  EXPECT_FALSE(exists("loose.txt"));
  const Loaded none = load("nowhere.txt");
  EXPECT_FALSE(none.has_data);
  EXPECT_FALSE(none.loaded);
  // The not-found path of OpenFileForResource reads no storage-folder file.
  EXPECT_FALSE(open("loose.txt", &bytes));

  // The table stays in memory when the pack goes, so "a.dat" is still listed. Its load must then
  // fail and not fall back to "loose a".
  fs::remove(pack_path_);
  const Loaded gone = load("a.dat");
  EXPECT_FALSE(gone.has_data);
  EXPECT_FALSE(gone.loaded);
  EXPECT_FALSE(open("a.dat", &bytes));
  EXPECT_TRUE(exists("a.dat"));
}

// The numbered data files of the storage folder: data file 0 is the table
// block, a listed file lies in data file (its number); both scrambled.
TEST_F(FileManagerTest, NumberedDataFilesInTheStorageFolder) {
  const Pack p = pack_build(kFiles, false, 3);
  const uint8_t key = 0x71;
  for (int32_t n = 0; n < p.blocks; ++n) {
    // Scrambled block by block, as every data file is read on its own. The numbers 0 to 2 give the
    // names that the pattern "data%d.bin" yields.
    const std::vector<uint8_t> b = p.block_bytes(n, key);
    write_file(storage_path("data" + std::to_string(n) + ".bin"), std::string(b.begin(), b.end()));
  }
  ASSERT_EQ(call(KelFileManager_SetFileInfo, {m(), text("data%d.bin"), 0, key}) & 0xff, 1u);
  EXPECT_EQ(manager().mode, kFilesNumbered);
  // The block count and offsets belong to the one-pack mode and stay zero here; the file number
  // picks the data file instead.
  EXPECT_EQ(manager().pack_file_count, 0);
  EXPECT_EQ(manager().pack_offsets, 0u);
  for (const PackFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(load(f.name).bytes, f.data);
    EXPECT_TRUE(exists(f.name));
  }
  // A reader fetches the entry's range of the pack the Java side serves,
  // whatever the data file's name.
  std::vector<uint8_t> served(256);
  // After descrambling, byte i reads as i, so each byte shows the position it came from: served[5]
  // is 0x05 ^ 0x71 = 0x74 and reads back as 5. This works while the entry's range ends within 256.
  for (size_t i = 0; i < served.size(); ++i) served[i] = static_cast<uint8_t>(i) ^ key;
  serve(served);
  const FileTableEntry e = guest_read<FileTableEntry>(call(KelFileManager_SearchFileInfo, {m(), text("zz_last.bin")}));
  std::string bytes;
  ASSERT_TRUE(open("zz_last.bin", &bytes));
  ASSERT_EQ(bytes.size(), e.size);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(bytes[i]), e.offset + i) << i;

  // Data file 0 missing: not set up, every name loose.
  fs::remove(storage_path("data0.bin"));
  // The failed setter must also drop the table of the earlier successful call, or "a.dat" would
  // still be found below.
  EXPECT_EQ(call(KelFileManager_SetFileInfo, {m(), text("data%d.bin"), 0, key}) & 0xff, 0u);
  EXPECT_EQ(manager().mode, kFilesNotSetUp);
  EXPECT_FALSE(manager().ready);
  EXPECT_FALSE(exists("a.dat"));
}

TEST_F(FileManagerTest, KeyZeroAndBlockCountZero) {
  const Pack plain = pack_build(kFiles, true, 2);
  ASSERT_TRUE(set_up(plain, 0));
  EXPECT_FALSE(manager().descramble);
  EXPECT_EQ(load("m.txt").bytes, "lower");

  // A second setter releases the first table (the leak check) and, with a
  // block count of 0, leaves the manager not set up.
  Pack none = pack_build(kFiles, true, 2);
  // Patched in the plain pack; set_up scrambles it afterwards, so the manager reads a count of 0
  // once the key is applied.
  none.put32(none.count_word_at(), 0);
  write_file(storage_path("m.txt"), "loose m");
  EXPECT_FALSE(set_up(none, 0x10));
  EXPECT_EQ(manager().mode, kFilesNotSetUp);
  EXPECT_FALSE(manager().ready);
  EXPECT_EQ(manager().pack_file_count, 0);
  // "m.txt" was listed in the first table with the bytes "lower"; getting the loose bytes shows
  // that table is gone.
  EXPECT_EQ(load("m.txt").bytes, "loose m");
  EXPECT_FALSE(exists("m.txt"));

  // A table of no entries finds nothing.
  ASSERT_TRUE(set_up(pack_build({}, false, 1), 0x22));
  // Unlike a block count of 0, an empty table is a successful setup; names then miss and go to the
  // loose files.
  EXPECT_EQ(manager().entry_count, 0);
  EXPECT_EQ(load("m.txt").bytes, "loose m");
  EXPECT_FALSE(exists("m.txt"));
}

// Broken packs: each ends not set up (files then loose), or set up with the
// broken file unreadable; none reads outside what was fetched (the sanitizer
// build checks).
TEST_F(FileManagerTest, BrokenPacksEndNotSetUpOrEmpty) {
  // kNotSetUp means the setter rejects the pack as a whole. kFileUnreadable means the table is
  // accepted and the damage shows up when that one file is fetched.
  enum Outcome { kNotSetUp, kFileUnreadable };
  struct Case {
    const char* what;
    bool variant;
    std::function<void(Pack&)> breakit;
    Outcome outcome;
  };
  // Position of the first sorted entry in the pack; +8, +12 and +16 from it reach size,
  // file_number and offset of FileTableEntry.
  const auto first_entry = [](Pack& p) { return p.entry_at[0]; };  // "M.txt"
  // Several values are chosen to look harmless after 32-bit wrap-around. A block count of
  // 0x40000000 needs 4 * (count + 1) bytes, which wraps to 4, and 0x0aaaaaab entries of 24 bytes
  // wrap to 8. Three blocks have four offsets, 0 to 3, so file number 4 lies past the list.
  const Case cases[] = {
      {"block count negative", true, [](Pack& p) { p.put32(p.count_word_at(), 0xffffffff); }, kNotSetUp},
      {"block count whose offset list does not fit an int", false,
       [](Pack& p) { p.put32(p.count_word_at(), 0x40000000); }, kNotSetUp},
      {"table block of size 0", true, [](Pack& p) { p.put32(p.offsets_at + 4, p.block[0]); }, kNotSetUp},
      {"table block ending before it starts", true, [](Pack& p) { p.put32(p.offsets_at + 4, p.block[0] - 8); },
       kNotSetUp},
      {"table block too short for its section words", true, [](Pack& p) { p.put32(p.offsets_at + 4, p.block[0] + 8); },
       kNotSetUp},
      {"table block outside the int range", true,
       [](Pack& p) {
         // Both offsets are negative as ints, yet their difference is 0xf0 = 240, a plausible
         // size; a check of the size alone would let them through.
         p.put32(p.offsets_at, 0x80000010);
         p.put32(p.offsets_at + 4, 0x80000100);
       },
       kNotSetUp},
      {"entry section past the block", true, [](Pack& p) { p.put32(p.entry_word_at(), 0x7ffffff0); }, kNotSetUp},
      {"entry section negative", false, [](Pack& p) { p.put32(p.entry_word_at(), 0xfffffff0); }, kNotSetUp},
      {"entry count negative", true, [](Pack& p) { p.put32(p.entries_at, 0x80000000); }, kNotSetUp},
      {"more entries than the block holds", false, [](Pack& p) { p.put32(p.entries_at, 0x0aaaaaab); }, kNotSetUp},
      {"name section past the block", true, [](Pack& p) { p.put32(p.name_word_at(), 0x10000); }, kNotSetUp},
      {"name section negative", true, [](Pack& p) { p.put32(p.name_word_at(), 0xffffff00); }, kNotSetUp},
      {"a name record past the block", false, [&](Pack& p) { p.put32(first_entry(p), 0x7fffffff); }, kNotSetUp},
      {"a name record before the block", true, [&](Pack& p) { p.put32(first_entry(p), 0x80000000); }, kNotSetUp},
      {"the last name without its terminator", true,
       [](Pack& p) { p.put32(p.offsets_at + 4, static_cast<uint32_t>(p.block[1] - 1)); }, kNotSetUp},
      {"table block past the end of the pack (short reads are zeros, descrambled)", true,
       [](Pack& p) {
         // The 64-byte block lies wholly past the end, so its zeros descramble with 0x5c to
         // section words of 0x5c5c5c5c, far outside the block.
         p.put32(p.offsets_at, 0x100000);
         p.put32(p.offsets_at + 4, 0x100040);
       },
       kNotSetUp},
      {"a file number past the offset list", true, [&](Pack& p) { p.put32(first_entry(p) + 12, 4); }, kFileUnreadable},
      {"a negative file number", false, [&](Pack& p) { p.put32(first_entry(p) + 12, 0xffffffff); }, kFileUnreadable},
      {"a pack offset outside the int range", true, [&](Pack& p) { p.put32(first_entry(p) + 16, 0x7ffffff0); },
       kFileUnreadable},
      {"a size that is negative as an int", true, [&](Pack& p) { p.put32(first_entry(p) + 8, 0x90000000); },
       kFileUnreadable},
  };
  // Tells the outcomes apart: a manager that is not set up returns these bytes, while a listed but
  // unreadable file returns nothing.
  write_file(storage_path("M.txt"), "loose M");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, since breakit changes the pack in place.
    Pack p = pack_build(kFiles, c.variant, 3);
    ASSERT_EQ(p.sorted_names[0], "M.txt");
    c.breakit(p);
    const bool ok = set_up(p, 0x5c);
    std::string bytes;
    switch (c.outcome) {
      case kNotSetUp:
        EXPECT_FALSE(ok);
        EXPECT_EQ(manager().mode, kFilesNotSetUp);
        EXPECT_FALSE(exists("M.txt"));
        EXPECT_EQ(load("M.txt").bytes, "loose M");
        break;
      case kFileUnreadable:
        EXPECT_TRUE(ok);
        EXPECT_TRUE(exists("M.txt"));
        // Still listed, so the loose "M.txt" must not stand in for it.
        EXPECT_FALSE(load("M.txt").has_data);
        EXPECT_FALSE(open("M.txt", &bytes));
        EXPECT_EQ(load("m.txt").bytes, "lower") << "the other files stay readable";
        break;
    }
  }
}

TEST_F(FileManagerTest, FormatFileNameAndDecodeBuffer) {
  char out[256];
  call(FormatFileName, {guest_addr(out), text("data%02d.bin"), 7});
  EXPECT_STREQ(out, "data07.bin");
  // A name without a conversion comes out unchanged and the number is ignored, so a plain pack
  // name can go through the same function.
  call(FormatFileName, {guest_addr(out), text("main.obb"), 0});
  EXPECT_STREQ(out, "main.obb");
  // The full name would be 280 + 2 = 282 characters. The result keeps 255 and puts its terminator
  // at index 255, so the fill at index 256 must survive.
  std::vector<char> wide(300, 0x55);
  call(FormatFileName, {guest_addr(wide.data()), text(std::string(280, 'p') + "%d"), 12});
  EXPECT_EQ(std::strlen(wide.data()), 255u) << "the 256 bytes hold it, cut";
  EXPECT_EQ(wide[256], 0x55);

  std::vector<uint8_t> data = {1, 2, 3};
  call(KelFileManager_DecodeBuffer, {m(), guest_addr(data.data()), 3});
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3})) << "no key";
  ASSERT_TRUE(set_up(pack_build(kFiles, true, 2), 0x80));
  // Only the given length is changed: 1 ^ 0x80 = 0x81 and 2 ^ 0x80 = 0x82, while the third byte
  // stays 3.
  call(KelFileManager_DecodeBuffer, {m(), guest_addr(data.data()), 2});
  EXPECT_EQ(data, (std::vector<uint8_t>{0x81, 0x82, 3}));
  // This length is -1 as an int and must change nothing; taken as unsigned it would run far past
  // the three bytes.
  call(KelFileManager_DecodeBuffer, {m(), guest_addr(data.data()), 0xffffffffu});
  EXPECT_EQ(data, (std::vector<uint8_t>{0x81, 0x82, 3}));

  // Release frees everything it owns and zeroes the record.
  const int32_t blocks = memory_lists().block_count;
  call(KelFileManager_Release, {m()});
  EXPECT_EQ(memory_lists().block_count, blocks - 3) << "the name, the offsets and the table";
  // Compares all 80 bytes, padding included. TearDown then calls Release again on this zeroed
  // record.
  EXPECT_EQ(manager_, std::vector<uint64_t>(10, 0));
}

}  // namespace
