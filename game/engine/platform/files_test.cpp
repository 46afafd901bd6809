#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/host_layer.h"
#include "runtime/libc_shims.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class FilesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    call(SetSaveDirectory);
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});
  }
  bytearray result() const { return guest_bytearray_result(ctx_); }
  std::string bytes_of(const bytearray& b) const { return std::string(guest_ptr<const char>(b.data), b.size); }
  // Calls a save-folder or storage-folder function with a name and more arguments.
  uint64_t with_name(GuestFn fn, const std::string& name, std::initializer_list<uint64_t> more = {}) {
    std::vector<uint64_t> args = {text(name)};
    args.insert(args.end(), more.begin(), more.end());
    int n = 0;
    for (uint64_t a : args) ctx_->x[n++] = a;
    ctx_->x[30] = kReturnMarker;
    fn(ctx_, 0);
    EXPECT_EQ(ctx_->x[30], kReturnMarker);
    return ctx_->x[0];
  }
  // The names in the save folder (no temporary left behind).
  std::vector<std::string> save_folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(saves_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FilesTest, TheFoldersComeFromTheJavaSide) {
  EXPECT_EQ(call(SetSaveDirectory), 1u);
  EXPECT_EQ(call(SetStorageDirectory), 1u);
  EXPECT_STREQ(platform_state().save_directory, saves_.c_str());
  EXPECT_STREQ(platform_state().storage_directory, storage_.c_str());
  EXPECT_EQ(call(GetStorageDirectory), guest_addr(platform_state().storage_directory));
}

TEST_F(FilesTest, PathBuildersWriteAtMost256BytesAndNothingWhenThePathDoesNotFit) {
  struct Case {
    GuestFn fn;
    const char* what;
    const fs::path* dir;
  };
  const Case cases[] = {{CreateSaveFilePath, "save", &saves_},
                        {CreateAppFilePath, "app", &storage_},
                        {CreateResourceFilePath, "resource", &storage_},
                        {CreateStorageFilePath, "storage", &storage_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = c.dir->string();
    const size_t fits = 255 - dir.size() - 1;  // the longest name that fits with "/" and the terminator
    for (size_t n : {size_t{1}, fits, fits + 1, size_t{600}}) {
      std::vector<char> out(400, '#');
      out[0] = 'x';
      call(c.fn, {guest_addr(out.data()), text(std::string(n, 'n'))});
      if (n <= fits) {
        EXPECT_EQ(std::string(out.data()), dir + "/" + std::string(n, 'n')) << n;
      } else {
        EXPECT_EQ(out[0], '\0') << n;
        EXPECT_EQ(out[1], '#') << n;
      }
      EXPECT_EQ(out[256], '#') << n;  // nothing past 256 bytes
    }
  }
}

// A Java side whose data-path method answers what a test gives: the real
// environment's table with CallStaticObjectMethod replaced.
struct FakeJava {
  static inline JniObject* answer = nullptr;
  static void call_static_object(GuestContext* ctx, uint64_t) { guest_return_pointer(ctx, guest_addr(answer)); }
  FakeJava() {
    std::memcpy(table, guest_ptr<uint64_t>(jni_env_table()), sizeof table);
    table[114] = guest_thunk_for(call_static_object, "fake CallStaticObjectMethod");
    env = guest_addr(table);
  }
  uint64_t table[kJniSlots];
  uint64_t env;
};

TEST_F(FilesTest, AFolderThatDoesNotFitKeepsTheOldOne) {
  FakeJava java;
  engine_jni_globals_set(guest_addr(&java.env), guest_addr(jni_activity()));
  struct Case {
    int64_t length;  // -1: a null array
    bool taken;
  };
  const Case cases[] = {{4095, true}, {4096, false}, {10000, false}, {-1, false}, {0, true}, {7, true}};
  std::string expected = saves_.string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string folder(c.length > 0 ? static_cast<size_t>(c.length) : 0, 'f');
    FakeJava::answer = c.length < 0 ? nullptr : jni_byte_array_from(folder.data(), c.length);
    EXPECT_EQ(call(SetSaveDirectory), c.taken ? 1u : 0u);
    if (c.taken) expected = folder;
    EXPECT_EQ(std::string(platform_state().save_directory), expected);
  }
}

TEST_F(FilesTest, AFolderOf300CharactersServesTheFileFunctions) {
  fs::path deep = root_;
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  java_paths_set(deep.c_str(), storage_.c_str(), "");
  EXPECT_EQ(call(SetSaveDirectory), 1u);
  EXPECT_EQ(std::string(platform_state().save_directory), deep.string());

  const uint64_t data = bytes({1, 2, 3});
  EXPECT_EQ(with_name(saveFile, "deep.bin", {data, 3, text("")}), 1u);
  EXPECT_EQ(read_file(deep / "deep.bin"), std::string("\1\2\3", 3));
  with_name(loadSaveFile, "deep.bin");
  EXPECT_EQ(bytes_of(result()), std::string("\1\2\3", 3));
  EXPECT_EQ(with_name(getSaveFileSize, "deep.bin"), 3u);
  // The builder's 256 bytes do not hold it: an empty path, which opens nothing.
  char out[256];
  call(CreateSaveFilePath, {guest_addr(out), text("deep.bin")});
  EXPECT_STREQ(out, "");
}

TEST_F(FilesTest, BytearrayNewByteAndFree) {
  bytearray b{};
  b.loaded = false;
  call(bytearray_new_byte, {guest_addr(&b), 24});
  ASSERT_NE(b.data, 0u);
  EXPECT_EQ(b.size, 24);
  EXPECT_TRUE(b.loaded);
  const int32_t blocks = memory_lists().block_count;
  call(bytearray_free, {guest_addr(&b)});
  EXPECT_EQ(b.data, 0u);
  EXPECT_EQ(b.size, 0);
  EXPECT_TRUE(b.loaded);  // free leaves the flag
  EXPECT_EQ(memory_lists().block_count, blocks - 1);
  // On an empty bytearray free only sets data and size.
  bytearray empty{};
  empty.size = 9;
  call(bytearray_free, {guest_addr(&empty)});
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(memory_lists().block_count, blocks - 1);
  // new_byte(0): a one-byte block of size 0.
  call(bytearray_new_byte, {guest_addr(&b), 0});
  EXPECT_NE(b.data, 0u);
  EXPECT_EQ(b.size, 0);
}

TEST_F(FilesTest, TheFileFunctionsOnRealFiles) {
  const int descriptors = open_descriptors();
  // makeSaveFile: a file of the asked size is kept, another is replaced by zeros.
  write_file(save_path("same.bin"), "abcdef");
  EXPECT_EQ(with_name(makeSaveFile, "same.bin", {6}), 1u);
  EXPECT_EQ(read_file(save_path("same.bin")), "abcdef");
  EXPECT_EQ(with_name(makeSaveFile, "same.bin", {4}), 1u);
  EXPECT_EQ(read_file(save_path("same.bin")), std::string(4, '\0'));
  EXPECT_EQ(with_name(makeSaveFile, "new.bin", {256}), 1u);
  EXPECT_EQ(read_file(save_path("new.bin")), std::string(256, '\0'));
  // Size 0 for a missing file: its size reads as 0, so nothing is made.
  EXPECT_EQ(with_name(makeSaveFile, "none.bin", {0}), 1u);
  EXPECT_FALSE(fs::exists(save_path("none.bin")));

  // getSaveFileSize and the existence tests.
  EXPECT_EQ(with_name(getSaveFileSize, "new.bin"), 256u);
  EXPECT_EQ(with_name(getSaveFileSize, "none.bin"), 0u);
  EXPECT_EQ(with_name(isSaveFileExist, "new.bin"), 1u);
  EXPECT_EQ(with_name(isSaveFileExist, "none.bin"), 0u);
  write_file(storage_path("loose.dat"), "loose bytes");
  EXPECT_EQ(with_name(isStorageFileExist, "loose.dat"), 1u);
  EXPECT_EQ(with_name(isStorageFileExist, "new.bin"), 0u);  // the other folder

  // saveFile from scratch, then at an offset: the bytes around stay.
  const uint64_t data = bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  EXPECT_EQ(with_name(saveFile, "slot.bin", {data, 10, 0}), 1u);
  EXPECT_EQ(read_file(save_path("slot.bin")), "0123456789");
  EXPECT_EQ(with_name(saveFile_at, "slot.bin", {bytes({'A', 'B', 'C'}), 3, 4, 0}), 1u);
  EXPECT_EQ(read_file(save_path("slot.bin")), "0123ABC789");
  EXPECT_EQ(with_name(saveFile_at, "slot.bin", {bytes({'Z'}), 1, 12, 0}), 1u);  // past the end: a gap of zeros
  EXPECT_EQ(read_file(save_path("slot.bin")), std::string("0123ABC789\0\0Z", 13));
  EXPECT_EQ(with_name(saveFile_at, "slot.bin", {bytes({'N'}), 1, static_cast<uint32_t>(-4), 0}), 0u);
  EXPECT_EQ(read_file(save_path("slot.bin")), std::string("0123ABC789\0\0Z", 13));  // a bad offset writes nothing
  EXPECT_EQ(with_name(saveFile_at, "missing.bin", {data, 1, 0, 0}), 0u);            // update needs the file
  EXPECT_FALSE(fs::exists(save_path("missing.bin")));

  // loadFile: whole, empty, missing, and ranges.
  with_name(loadFile, "loose.dat", {0});
  EXPECT_EQ(bytes_of(result()), "loose bytes");
  EXPECT_TRUE(result().loaded);
  write_file(storage_path("empty.dat"), "");
  with_name(loadFile, "empty.dat", {0});
  EXPECT_NE(result().data, 0u);  // a one-byte block of size 0
  EXPECT_EQ(result().size, 0);
  EXPECT_TRUE(result().loaded);
  with_name(loadFile, "missing.dat", {0});
  EXPECT_EQ(result().data, 0u);
  EXPECT_EQ(result().size, 0);
  EXPECT_FALSE(result().loaded);
  struct Range {
    int32_t offset, size;
    std::string bytes;
  };
  const Range ranges[] = {{6, 5, "bytes"},
                          {0, 5, "loose"},
                          {6, 8, std::string("bytes\0\0\0", 8)},  // a short read leaves zeros
                          {40, 2, std::string(2, '\0')},
                          {3, -1, ""},  // a negative size reads nothing
                          {-2, 3, std::string(3, '\0')}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.size));
    with_name(loadFile_range, "loose.dat", {static_cast<uint32_t>(r.offset), static_cast<uint32_t>(r.size), 0});
    ASSERT_NE(result().data, 0u);
    EXPECT_EQ(bytes_of(result()), r.bytes);
    EXPECT_TRUE(result().loaded);
  }
  with_name(loadFile_range, "missing.dat", {0, 4, 0});
  EXPECT_EQ(result().data, 0u);
  EXPECT_FALSE(result().loaded);

  // The loaded blocks are game allocations of the current type.
  call(setMemoryListType, {7});
  with_name(loadFile, "loose.dat", {0});
  EXPECT_EQ(guest_ptr<MemoryBlockHeader>(result().data - kMemoryBlockHeaderSize)->type, 7);
  call(resetMemoryListType);

  EXPECT_EQ(open_descriptors(), descriptors);  // every file closed
  // No temporary left behind; the rewritten file's previous contents kept as .bak.
  EXPECT_EQ(save_folder(), (std::vector<std::string>{"new.bin", "same.bin", "same.bin.bak", "slot.bin"}));
}

// A storage file of 2 GiB or more has no 32-bit size: loadFile answers as
// for a block it cannot allocate, { null, 0, true }, and reads nothing (its
// size truncated would read 2 GiB into a one-byte block, or 3 bytes of a
// 4 GiB file as if they were the whole).
TEST_F(FilesTest, LoadFileRefusesAFileOf2GiBOrMore) {
  const int32_t blocks = memory_lists().block_count;
  for (uint64_t size : {uint64_t{1} << 31, (uint64_t{1} << 32) + 3}) {
    SCOPED_TRACE(size);
    { std::ofstream big(storage_path("big.dat"), std::ios::binary); }
    fs::resize_file(storage_path("big.dat"), size);  // sparse
    with_name(loadFile, "big.dat", {0});
    EXPECT_EQ(result().data, 0u);
    EXPECT_EQ(result().size, 0);
    EXPECT_TRUE(result().loaded);
    EXPECT_EQ(memory_lists().block_count, blocks);
  }
  // A range of it is read as any other.
  with_name(loadFile_range, "big.dat", {16, 4, 0});
  EXPECT_EQ(bytes_of(result()), std::string(4, '\0'));
}

TEST_F(FilesTest, LoadSaveFileReturnsTheWholeFile) {
  std::string save(260000, '\0');
  for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<char>(i * 7);
  write_file(save_path("save.dat"), save);
  guest_hook_install(GuestHook::kEnhGame, nullptr);  // no host checks: the game's function alone
  ctx_->x[1] = 0xffffffffffffffffull;
  with_name(loadSaveFile, "save.dat");
  EXPECT_EQ(ctx_->x[1], (uint64_t{1} << 32) | 260000u);  // size in w1, the loaded flag in byte 4
  EXPECT_EQ(bytes_of(result()), save);
  EXPECT_EQ(guest_ptr<MemoryBlockHeader>(result().data - kMemoryBlockHeaderSize)->size, 260000);
}

// The host's checked load (enh_hook_game at the entry, with the save checks
// installed) runs the game's load once and returns its result.
TEST_F(FilesTest, TheHostsCheckedLoadRunsTheGamesLoad) {
  write_file(save_path("save.dat"), "checked");
  const int32_t blocks = memory_lists().block_count;
  with_name(loadSaveFile, "save.dat");
  EXPECT_EQ(bytes_of(result()), "checked");
  EXPECT_EQ(memory_lists().block_count, blocks + 1);
}

// A test hook at the entry site answers the load: the function returns at
// once with the hook's x0 and x1.
int g_hook_calls = 0;
int answering_hook(GuestContext* ctx, uint64_t site) {
  ++g_hook_calls;
  if (site != 0x38123c) return 0;
  static const char kBytes[] = "from the hook";
  guest_return_bytearray(ctx, guest_addr(kBytes), 13, true);
  return 1;
}

TEST_F(FilesTest, AHookAnswersTheLoad) {
  guest_hook_install(GuestHook::kEnhGame, answering_hook);
  g_hook_calls = 0;
  const int32_t blocks = memory_lists().block_count;
  with_name(loadSaveFile, "absent.dat");  // no file: the function never runs
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_EQ(bytes_of(result()), "from the hook");
  EXPECT_TRUE(result().loaded);
  EXPECT_EQ(memory_lists().block_count, blocks);
}

// A translated caller that keeps values in x19 and d8 across its call of
// loadSaveFile and catches the int it throws, as the game's save code does.
struct Caught {
  int code = 0;
  uint64_t sp = 0, x19 = 0;
  double d8 = 0;
};
Caught g_caught;

void load_or_report(GuestContext* ctx, uint64_t) {
  GuestFrame frame(ctx, 0x400000, 48, GuestSaves{}.x(19).d(8), true);
  ctx->x[19] = guest_pointer(ctx, 0);  // the name, kept across the call
  guest_set_double(ctx, 8, 19.5);
  const uint64_t sp = ctx->sp;
  try {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    frame.call(loadSaveFile);
    g_caught.code = 0;
  } catch (int code) {
    g_caught = {code, ctx->sp - sp, ctx->x[19], guest_double(ctx, 8)};
  }
  guest_return_word(ctx, static_cast<uint32_t>(g_caught.code));
}

TEST_F(FilesTest, LoadSaveFileThrowsThroughTheFramesToTheCatchingCaller) {
  guest_hook_install(GuestHook::kEnhGame, nullptr);
  const int descriptors = open_descriptors();
  fs::create_directory(save_path("folder.dat"));  // opens, but reads no bytes
  {
    std::ofstream big(save_path("big.dat"), std::ios::binary);  // 2 GiB, sparse
  }
  fs::resize_file(save_path("big.dat"), uint64_t{1} << 31);
  write_file(save_path("good.dat"), "good");
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"missing.dat", 1}, {"folder.dat", 101}, {"big.dat", 101}, {"good.dat", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_caught = Caught{};
    ctx_->x[19] = 0x1919;
    guest_set_double(ctx_, 8, -1.0);
    const uint64_t name = text(c.name);
    call(load_or_report, {name});
    EXPECT_EQ(w0(), c.code);
    if (c.code != 0) {
      EXPECT_EQ(g_caught.sp, 0u);     // the callee's frames are gone at the catch
      EXPECT_EQ(g_caught.x19, name);  // and the caller's own values are back
      EXPECT_EQ(g_caught.d8, 19.5);
    }
    EXPECT_EQ(ctx_->x[19], 0x1919u);  // the caller's caller's, after the caller
    EXPECT_EQ(guest_double(ctx_, 8), -1.0);
  }
  EXPECT_EQ(open_descriptors(), descriptors);  // closed before each throw
}

// Writes cut short by a file-size limit, in a child: a write at an offset
// answers false; a rewrite is refused by the host's safe writes, which end
// the program. Either way the old file stays byte for byte.
class FilesDeathTest : public FilesTest {
 protected:
  // load_or_report of `name` under an address-space limit 64 MiB above what
  // the process maps now.
  int load_under_a_limit(uint64_t name) {
    long vm_kb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) vm_kb = std::atol(line.c_str() + 7);
    const rlim_t limit = static_cast<rlim_t>(vm_kb + 64 * 1024) * 1024;
    const rlimit r{limit, limit};
    if (vm_kb == 0 || setrlimit(RLIMIT_AS, &r) != 0) return -1;
    call(load_or_report, {name});
    return w0();
  }
  void limit_file_size(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &r);
  }
};

TEST_F(FilesDeathTest, AWriteCutShortLeavesTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string old(1000, 'o');
  write_file(save_path("save.dat"), old);
  std::vector<uint8_t> data(8192, 'n');
  const uint64_t name = text("save.dat"), bytes_at = guest_addr(data.data());

  EXPECT_EXIT(
      {
        limit_file_size(4096);
        call(saveFile_at, {name, bytes_at, 8192, 0, 0});
        std::_Exit(w0() == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(save_path("save.dat")), old);
  EXPECT_EXIT(
      {
        limit_file_size(4096);
        call(saveFile, {name, bytes_at, 8192, 0});
      },
      testing::ExitedWithCode(1), "The game can't write its save file");
  EXPECT_EQ(read_file(save_path("save.dat")), old);
  EXPECT_EXIT(
      {
        limit_file_size(4096);
        call(makeSaveFile, {name, 8192});
      },
      testing::ExitedWithCode(1), "The game can't write its save file");
  EXPECT_EQ(read_file(save_path("save.dat")), old);
}

// fopen and fclose as the C library's contract has them, without the host's
// ending of the program on a failed save write: a file opened for writing is
// written through the host layer's temporary copy, and a write or move that
// fails leaves the target as it was and makes fclose answer -1.
struct ContractWrites {
  static inline HostSafeWrite write;
  static FILE* open(const char* path, const char* mode) {
    if (mode[0] != 'w' && std::strchr(mode, '+') == nullptr) return std::fopen(path, mode);
    return host_safe_write_open(&write, path, mode) == 0 ? write.file : nullptr;
  }
  static int close(FILE* file, int* result) {
    if (file == nullptr || file != write.file) return 0;  // a file opened for reading: the shim closes it
    *result = host_safe_write_commit(&write);
    if (write.file != nullptr) std::fclose(std::exchange(write.file, nullptr));  // a flush that failed
    return 1;
  }
  static constexpr LibcFileHooks kHooks{open, close};
};

// saveFile and makeSaveFile answer false when fwrite writes short or fclose
// fails, and the old file stays byte for byte. The limits cut the write
// inside fwrite (8,192 bytes under 4,096) or only at the flush of fclose
// (2,000 buffered bytes under 1,000).
TEST_F(FilesDeathTest, AShortWriteOrAFailedCloseAnswersFalse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string old(1000, 'o');
  std::vector<uint8_t> data(8192, 'n');
  const uint64_t name = text("save.dat"), bytes_at = guest_addr(data.data());
  struct Case {
    const char* what;
    bool make;  // makeSaveFile, else saveFile
    uint32_t size;
    rlim_t limit;
  };
  const Case cases[] = {{"saveFile, short fwrite", false, 8192, 4096},
                        {"saveFile, failed fclose", false, 2000, 1000},
                        {"makeSaveFile, short fwrite", true, 8192, 4096},
                        {"makeSaveFile, failed fclose", true, 2000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(save_path("save.dat"), old);
    EXPECT_EXIT(
        {
          libc_file_hooks_set(&ContractWrites::kHooks);
          limit_file_size(c.limit);
          if (c.make)
            call(makeSaveFile, {name, c.size});
          else
            call(saveFile, {name, bytes_at, c.size, 0});
          std::_Exit(w0() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(save_path("save.dat")), old);
  }
  // Without a limit the same calls write and answer true.
  libc_file_hooks_set(&ContractWrites::kHooks);
  EXPECT_EQ(call(saveFile, {name, bytes_at, 2000, 0}), 1u);
  EXPECT_EQ(read_file(save_path("save.dat")), std::string(2000, 'n'));
  EXPECT_EQ(call(makeSaveFile, {name, 8192}), 1u);
  EXPECT_EQ(read_file(save_path("save.dat")), std::string(8192, '\0'));
  host_runtime_seams_install();
}

// A temporary buffer loadSaveFile cannot allocate throws 202 (in a child,
// under an address-space limit).
TEST_F(FilesDeathTest, AFailedAllocationThrows202) {
  guest_hook_install(GuestHook::kEnhGame, nullptr);
  { std::ofstream f(save_path("large.dat"), std::ios::binary); }
  fs::resize_file(save_path("large.dat"), 512u << 20);
  const uint64_t name = text("large.dat");
  EXPECT_EXIT(std::_Exit(load_under_a_limit(name) == 202 ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
