/*
 * Calls the guest C library shims as guest code would: arguments go into the x registers of a
 * guest context, the shim runs, and the result is read back from x0. The fixture installs the host
 * seams and makes a temporary directory before each test, so file tests can compare what a shim
 * returned with what reached the disk. The sorting tests pass comparators that are guest functions
 * themselves and report through globals, which a test resets before it relies on the counts. Shims
 * that stop or end the program run in death tests, in a child process.
 */
#include "runtime/libc_shims.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/runtime_seams.h"
#include "runtime/guest.h"
#include "runtime/libc_shims.guest.h"
#include "runtime/printf_shims.guest.h"
#include "support/guest_context.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The helpers fill the registers in argument order and choose the type of the result: unsigned for
// pointers and item counts, signed where a shim reports failure as -1.
class LibcShimsTest : public testing::Test {
 protected:
  // The seams come first because the fopen and fclose shims stop the program while no file hooks
  // are installed.
  void SetUp() override {
    host_runtime_seams_install();
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/trx-libc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the stream as the guest sees it, a plain 64-bit value that is 0 when the open failed.
  uint64_t fopen_(const std::string& path, const char* mode) {
    ctx_->x[0] = guest_addr(path.c_str());
    ctx_->x[1] = guest_addr(mode);
    libc_fopen(ctx_);
    return ctx_->x[0];
  }
  // All 64 bits of x0 are read as a signed number, so an expected -1 matches only when the shim
  // fills the whole register.
  int64_t fclose_(uint64_t stream) {
    ctx_->x[0] = stream;
    libc_fclose(ctx_);
    return static_cast<int64_t>(ctx_->x[0]);
  }
  // The result is the number of whole items, not bytes, as with the host's fread.
  uint64_t fread_(void* buf, uint64_t size, uint64_t count, uint64_t stream) {
    ctx_->x[0] = guest_addr(buf);
    ctx_->x[1] = size;
    ctx_->x[2] = count;
    ctx_->x[3] = stream;
    libc_fread(ctx_);
    return ctx_->x[0];
  }
  uint64_t fwrite_(const void* buf, uint64_t size, uint64_t count, uint64_t stream) {
    ctx_->x[0] = guest_addr(buf);
    ctx_->x[1] = size;
    ctx_->x[2] = count;
    ctx_->x[3] = stream;
    libc_fwrite(ctx_);
    return ctx_->x[0];
  }
  // Takes up to four arguments despite its name. Those left out are passed as 0, so no value from
  // an earlier call stays in x0 to x3.
  int64_t call3(GuestFn fn, uint64_t a, uint64_t b = 0, uint64_t c = 0, uint64_t d = 0) {
    ctx_->x[0] = a;
    ctx_->x[1] = b;
    ctx_->x[2] = c;
    ctx_->x[3] = d;
    fn(ctx_, 0);
    return static_cast<int64_t>(ctx_->x[0]);
  }
  // A guest stream is the address of a 152-byte record: index 2 gives the area plus 304, the start
  // of the stderr record.
  uint64_t std_stream(int index) { return guest_addr(guest_stdio_area) + 152u * index; }

  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
  fs::path dir_;
};

// ---- Files ---------------------------------------------------------------------------------------

TEST_F(LibcShimsTest, OpenModesAndTheSafeWriter) {
  struct Case {
    const char* mode;
    bool temporary;  // written through "<path>.tmp"
  };
  // Modes that may change existing content go through the temporary file, "r+" among them. Plain
  // reads and appends open the file itself.
  const Case cases[] = {{"r", false}, {"rb", false}, {"w", true},  {"wb", true}, {"w+", true},
                        {"r+", true}, {"r+b", true}, {"a", false}, {"ab", false}};
  // Each mode gets a file of its own, so the result of one case cannot carry over into the next.
  int index = 0;
  for (const Case& c : cases) {
    fs::path p = dir_ / ("f" + std::to_string(index++));
    // The file has to exist beforehand: the "r" modes fail without it, and the append result
    // "oldnew" shows that old content was kept.
    write_file(p, "old");
    // The capture covers the open alone, which lets the log be compared as a whole instead of
    // searched.
    testing::internal::CaptureStderr();
    uint64_t f = fopen_(p.string(), c.mode);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(f, 0u) << c.mode;
    EXPECT_EQ(log, "[fopen] " + p.string() + " " + c.mode + " -> ok\n");
    EXPECT_EQ(fs::exists(p.string() + ".tmp"), c.temporary) << c.mode;
    // Holds for each mode in the table that can write. "rb" is left out because its second
    // character is 'b', while "r+b" has its '+' there.
    if (c.mode[0] != 'r' || c.mode[1] == '+') {
      // Three bytes fit in the stream's buffer, so even an append, which has no temporary file,
      // leaves the file's text alone until the close.
      EXPECT_EQ(fwrite_("new", 1, 3, f), 3u) << c.mode;
      EXPECT_EQ(read_file(p), "old") << c.mode;  // the file is untouched until the close
    }
    EXPECT_EQ(fclose_(f), 0) << c.mode;
    EXPECT_FALSE(fs::exists(p.string() + ".tmp")) << c.mode;
    // Reads leave "old", appends give "oldnew", and the remaining modes give "new", which is as
    // long as the old text and so covers it fully.
    std::string expected = c.mode[0] == 'r' && c.mode[1] != '+' ? "old" : c.mode[0] == 'a' ? "oldnew" : "new";
    EXPECT_EQ(read_file(p), expected) << c.mode;
  }
}

// The stream is opened while the hooks are still there, so that the fclose check has a real stream
// to work on and fails for the missing hooks alone.
TEST_F(LibcShimsTest, FilesStopWithoutTheHostsFileHooks) {
  write_file(dir_ / "f", "x");
  std::string path = (dir_ / "f").string();
  uint64_t f = fopen_(path, "r");
  ASSERT_NE(f, 0u);
  libc_file_hooks_set(nullptr);
  // The death statements run in a child process. The stream f therefore stays open here and still
  // has to be closed below.
  EXPECT_DEATH(fopen_(path, "r"), "FATAL: fopen: no file hooks installed");
  EXPECT_DEATH(fclose_(f), "FATAL: fclose: no file hooks installed");
  // The hooks are global state, and f can be closed only once they are back.
  host_runtime_seams_install();
  EXPECT_EQ(fclose_(f), 0);
}

// Needs no guest context, as the function works on plain strings. In the long row the first 14
// characters, "rwxyzrwxyzrwxy", are kept and 'b' is added, which with the terminator fills all 16
// bytes of the buffer.
TEST(LibcFopenModeTest, ModeIsCutAndGetsB) {
  const struct {
    const char* game;
    const char* host;
  } cases[] = {{"r", "rb"},
               {"w", "wb"},
               {"wb", "wb"},
               {"r+b", "r+b"},
               {"r+", "r+b"},
               {"rb+", "rb+"},
               {"a", "ab"},
               {"", "b"},
               {"rwxyzrwxyzrwxyzrwxyz", "rwxyzrwxyzrwxyb"},
               {"rrrrrrrrrrrrrb", "rrrrrrrrrrrrrb"},
               {"rrrrrrrrrrrrrrb", "rrrrrrrrrrrrrrb"}};
  for (const auto& c : cases) {
    char out[16];
    // With the buffer full of '#', a missing terminator shows up as extra characters in the
    // comparison.
    std::memset(out, '#', sizeof out);
    libc_fopen_mode(c.game, out);
    EXPECT_STREQ(out, c.host) << c.game;
  }
}

TEST_F(LibcShimsTest, OpenFailures) {
  write_file(dir_ / "plain", "x");
  // Pairs a path that cannot be opened in the given mode with the errno the guest must find
  // afterwards.
  struct Case {
    std::string path;
    const char* mode;
    int error;
  };
  // A path below a regular file cannot be created even by root.
  const Case cases[] = {{(dir_ / "missing.bin").string(), "r", ENOENT},
                        {(dir_ / "nodir" / "save.bin").string(), "w", ENOENT},
                        {(dir_ / "plain" / "save.bin").string(), "wb", ENOTDIR},
                        {(dir_ / "plain" / "save.bin").string(), "r+", ENOTDIR}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Cleared so that a value left by an earlier call cannot pass for the one this open sets.
    errno = 0;
    uint64_t f = fopen_(c.path, c.mode);
    // Saved at once, because ending the capture does file work of its own that may change errno.
    int error = errno;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f, 0u) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    // A search rather than an exact comparison, so other lines in the captured log do not fail the
    // test.
    EXPECT_NE(log.find("[fopen] " + c.path + " " + c.mode + " -> FAIL\n"), std::string::npos) << log;
  }
  // Null arguments fail without touching memory.
  ctx_->x[0] = 0;
  // The mode is valid here, so the null path alone causes the failure, and the log prints it as
  // (null).
  ctx_->x[1] = guest_addr("r");
  testing::internal::CaptureStderr();
  libc_fopen(ctx_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[fopen] (null) r -> FAIL\n");
  EXPECT_EQ(ctx_->x[0], 0u);
}

// The steps share one stream and build on each other: each check depends on the position that the
// previous call left behind.
TEST_F(LibcShimsTest, ShortReadsAndSeeks) {
  fs::path p = dir_ / "ten";
  write_file(p, "0123456789");
  testing::internal::CaptureStderr();
  uint64_t f = fopen_(p.string(), "r");
  testing::internal::GetCapturedStderr();
  ASSERT_NE(f, 0u);
  char buf[64] = {};
  EXPECT_EQ(fread_(buf, 4, 3, f), 2u);  // 10 bytes hold two whole 4-byte items
  // The position is 10 and not 8, because the two bytes that made no whole item were consumed as
  // well.
  EXPECT_EQ(call3(libc_ftell, f), 10);
  EXPECT_EQ(call3(libc_fseek, f, 2, SEEK_SET), 0);
  // Asking for 100 bytes from offset 2 yields the 8 that are left.
  EXPECT_EQ(fread_(buf, 1, 100, f), 8u);
  EXPECT_EQ(std::string(buf, 8), "23456789");
  EXPECT_EQ(fread_(buf, 1, 1, f), 0u);
  // 64-bit offsets.
  const uint64_t far = 5ull << 30;
  // Seeking past the end of a regular file is allowed. The offset, 5 GiB, does not fit in 32 bits,
  // so a shim that cut it would report another position below.
  EXPECT_EQ(call3(libc_fseek, f, far, SEEK_SET), 0);
  EXPECT_EQ(static_cast<uint64_t>(call3(libc_ftell, f)), far);
  // A negative offset travels as its 64-bit two's complement: three back from the end of ten bytes
  // is 7.
  EXPECT_EQ(call3(libc_fseek, f, static_cast<uint64_t>(-3), SEEK_END), 0);
  EXPECT_EQ(call3(libc_ftell, f), 7);
  // A position before the start is refused and the stream stays where it was, which the fgetpos
  // check below relies on when it expects 7.
  EXPECT_EQ(call3(libc_fseek, f, static_cast<uint64_t>(-1), SEEK_SET), -1);
  // fgetpos stores the 8-byte position.
  int64_t pos = 99;
  EXPECT_EQ(call3(libc_fgetpos, f, guest_addr(&pos)), 0);
  EXPECT_EQ(pos, 7);
  // fputc on a stream opened for reading fails.
  EXPECT_EQ(call3(libc_fputc, 'x', f), -1);
  EXPECT_EQ(fclose_(f), 0);
}

// A pipe has no file position, so the query fails, and the shim still stores -1 through the
// guest's pointer.
TEST_F(LibcShimsTest, FgetposOfAStreamWithoutPosition) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The stream takes over the read end, and closing the stream closes that descriptor. The write
  // end is closed separately.
  FILE* pipe_in = fdopen(fds[0], "r");
  ASSERT_NE(pipe_in, nullptr);
  // Starts at a value other than -1, so the check shows that the shim really stored something.
  int64_t pos = 5;
  EXPECT_EQ(call3(libc_fgetpos, guest_addr(pipe_in), guest_addr(&pos)), -1);
  EXPECT_EQ(pos, -1);
  std::fclose(pipe_in);
  close(fds[1]);
}

TEST_F(LibcShimsTest, WriteFputcFlush) {
  fs::path p = dir_ / "out.txt";
  testing::internal::CaptureStderr();
  uint64_t f = fopen_(p.string(), "w");
  testing::internal::GetCapturedStderr();
  ASSERT_NE(f, 0u);
  EXPECT_EQ(fwrite_("ab", 1, 2, f), 2u);
  // fputc writes its argument as an unsigned char: 0x163 becomes 0x63, which is 'c', and that byte
  // is also the result.
  EXPECT_EQ(call3(libc_fputc, 0x100 + 'c', f), 'c');
  EXPECT_EQ(call3(libc_fflush, f), 0);
  // After a flush the bytes are in the temporary file. They appear under the final name after the
  // close.
  EXPECT_EQ(read_file(p.string() + ".tmp"), "abc");
  EXPECT_EQ(call3(libc_fflush, 0), 0);  // every stream
  EXPECT_EQ(fclose_(f), 0);
  EXPECT_EQ(read_file(p), "abc");
}

// The addresses checked are the first and last byte of the records, since a guest pointer anywhere
// inside a record selects its stream: offset 151 is still stdin and 152 is already stdout.
TEST_F(LibcShimsTest, StandardStreamsMapToTheHostStreams) {
  uint64_t area = guest_addr(guest_stdio_area);
  EXPECT_EQ(libc_stream_map(area), stdin);
  EXPECT_EQ(libc_stream_map(area + 151), stdin);
  EXPECT_EQ(libc_stream_map(area + 152), stdout);
  EXPECT_EQ(libc_stream_map(area + 303), stdout);
  EXPECT_EQ(libc_stream_map(area + 304), stderr);
  EXPECT_EQ(libc_stream_map(area + 455), stderr);
  // One past the last record counts as an ordinary host stream. The pointer is compared and never
  // used, as no stream lives there.
  EXPECT_EQ(libc_stream_map(area + 456), reinterpret_cast<FILE*>(area + 456));
  FILE* host = tmpfile();
  EXPECT_EQ(libc_stream_map(guest_addr(host)), host);
  std::fclose(host);

  testing::internal::CaptureStdout();
  EXPECT_EQ(fwrite_("to stdout", 1, 9, std_stream(1)), 9u);
  // Host stdout may be buffered, so without this flush the text could miss the capture. The stderr
  // check below needs none, as stderr is unbuffered.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout");
  testing::internal::CaptureStderr();
  EXPECT_EQ(fwrite_("to stderr", 1, 9, std_stream(2)), 9u);
  EXPECT_EQ(call3(libc_fputc, '!', std_stream(2)), '!');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr!");
  // Closing the guest's stdout leaves the host's open.
  EXPECT_EQ(fclose_(std_stream(1)), 0);
  testing::internal::CaptureStdout();
  std::fputs("still open", stdout);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still open");
  // The records themselves are never written.
  for (uint8_t b : guest_stdio_area) ASSERT_EQ(b, 0);
}

// A null stream gives each function's own failure value: 0 items for fread and fwrite, -1 for the
// others.
TEST_F(LibcShimsTest, NullStreamsFailCleanly) {
  char buf[4];
  EXPECT_EQ(fread_(buf, 1, 4, 0), 0u);
  EXPECT_EQ(fwrite_(buf, 1, 4, 0), 0u);
  EXPECT_EQ(call3(libc_fseek, 0, 0, SEEK_SET), -1);
  EXPECT_EQ(call3(libc_ftell, 0), -1);
  EXPECT_EQ(call3(libc_fputc, 'a', 0), -1);
  EXPECT_EQ(fclose_(0), -1);
  // A valid place for the position, so that the null stream is what makes fgetpos fail.
  int64_t pos = 0;
  EXPECT_EQ(call3(libc_fgetpos, 0, guest_addr(&pos)), -1);
}

// ---- Logging shims ----------------------------------------------------------------------------

TEST_F(LibcShimsTest, SyslogAndAbortMessage) {
  // syslog takes a priority in x0 and the format in x1, so its variable arguments start at x2.
  ctx_->x[0] = 3;
  ctx_->x[1] = guest_addr("value %d %s %.1f");
  ctx_->x[2] = 5;
  ctx_->x[3] = guest_addr("x");
  // Floating-point arguments have registers of their own, so the double is number 0 there although
  // it comes third in the format. 2.25 lies exactly between two results and rounds to the even
  // digit, 2.2.
  guest_set_double(ctx_, 0, 2.25);
  testing::internal::CaptureStderr();
  libc_syslog(ctx_);
  ctx_->x[0] = guest_addr("boom");
  libc_android_set_abort_message(ctx_);
  // A null message must be logged as text and not read as a string.
  ctx_->x[0] = 0;
  libc_android_set_abort_message(ctx_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[syslog] value 5 x 2.2\n[abort message] boom\n[abort message] (null)\n");
  // syslog's text is cut to 1,023 characters.
  std::string big(3000, 'y');
  ctx_->x[1] = guest_addr("%s");
  // The 3,000 characters are more than the shim formats, so the line ends after 1,023 of them with
  // the newline still added.
  ctx_->x[2] = guest_addr(big.c_str());
  testing::internal::CaptureStderr();
  libc_syslog(ctx_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[syslog] " + big.substr(0, 1023) + "\n");
  // openlog and closelog do nothing the guest can see, so the marker in x0 has to survive both
  // calls.
  ctx_->x[0] = 0x77;
  libc_openlog(ctx_);
  libc_closelog(ctx_);
  EXPECT_EQ(ctx_->x[0], 0x77u);
}

// ---- Memory --------------------------------------------------------------------------------------

TEST_F(LibcShimsTest, HeapFunctions) {
  // Four items of eight bytes give the 32 bytes that the loop finds zeroed.
  auto* p = reinterpret_cast<uint8_t*>(call3(libc_calloc, 4, 8));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  // A mark in the last byte of the old block shows that realloc carried the whole content over.
  p[31] = 9;
  p = reinterpret_cast<uint8_t*>(call3(libc_realloc, guest_addr(p), 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[31], 9);
  ctx_->x[0] = guest_addr(p);
  libc_free(ctx_);
  // The pointer is compared as a number only, as the block behind it has been freed.
  EXPECT_EQ(ctx_->x[0], guest_addr(p));  // void: x0 as it was
  void* m = reinterpret_cast<void*>(call3(libc_malloc, 100));
  ASSERT_NE(m, nullptr);
  // The guest may count on 16-byte alignment from malloc.
  EXPECT_EQ(guest_addr(m) % 16, 0u);
  std::free(m);  // guest and host allocations are the same
  // An impossible size is a null pointer.
  EXPECT_EQ(call3(libc_malloc, UINT64_MAX / 2), 0);
}

// Errors come back as the result itself and not through errno: 12 is ENOMEM for an impossible
// size, 22 is EINVAL for a null place to store the pointer.
TEST_F(LibcShimsTest, PosixMemalign) {
  for (uint64_t alignment : {8u, 16u}) {
    uint64_t out = 0;
    EXPECT_EQ(call3(libc_posix_memalign, guest_addr(&out), alignment, 40), 0);
    ASSERT_NE(out, 0u);
    EXPECT_EQ(out % alignment, 0u);
    std::free(reinterpret_cast<void*>(out));
  }
  uint64_t out = 0;
  EXPECT_EQ(call3(libc_posix_memalign, guest_addr(&out), 16, UINT64_MAX / 2), 12);
  EXPECT_EQ(call3(libc_posix_memalign, 0, 16, 8), 22);
}

// 32 is a valid alignment for posix_memalign, but the shim supports none above 16 and stops the
// program with a message.
TEST_F(LibcShimsTest, PosixMemalignAbove16Stops) {
  uint64_t out = 0;
  EXPECT_DEATH(call3(libc_posix_memalign, guest_addr(&out), 32, 8),
               "FATAL: posix_memalign alignment 32: not supported on Windows");
}

TEST_F(LibcShimsTest, MemoryCopiesSetAndSearch) {
  char buf[16] = "abcdef";
  // The copy reads bytes it also writes. Taken byte by byte from the front it would repeat the 'a'
  // and give "aaaaaf".
  EXPECT_EQ(call3(libc_memcpy, guest_addr(buf + 1), guest_addr(buf), 4), static_cast<int64_t>(guest_addr(buf + 1)));
  EXPECT_STREQ(buf, "aabcdf");  // overlapping ranges copy as memmove does
  std::strcpy(buf, "abcdef");
  // Moves "cdef" to the front, and the last two characters stay, which gives "cdefef".
  EXPECT_EQ(call3(libc_memmove, guest_addr(buf), guest_addr(buf + 2), 4), static_cast<int64_t>(guest_addr(buf)));
  EXPECT_STREQ(buf, "cdefef");
  // memset uses the low byte of its value alone: 0x1234 fills with 0x34.
  EXPECT_EQ(call3(libc_memset, guest_addr(buf), 0x1234, 3), static_cast<int64_t>(guest_addr(buf)));
  EXPECT_EQ(std::string(buf, 3), "\x34\x34\x34");
  std::strcpy(buf, "abcabc");
  // The upper half of the register is garbage and has to be ignored. The low byte 0x63 is 'c',
  // first found at index 2.
  EXPECT_EQ(call3(libc_memchr, guest_addr(buf), 0xFFFFFFFF00000063ull, 6), static_cast<int64_t>(guest_addr(buf + 2)));
  // The search ends after two bytes, one short of the 'c'.
  EXPECT_EQ(call3(libc_memchr, guest_addr(buf), 'c', 2), 0);
}

TEST_F(LibcShimsTest, CheckedCopiesNeverPassTheDestinationSize) {
  struct Case {
    GuestFn fn;
    // `copied` is the smaller of the count and the destination size. A size of UINT64_MAX, as in
    // the last row, sets no limit.
    uint64_t count, dst_size, copied;
  };
  const Case cases[] = {{libc_memcpy_chk, 6, 8, 6},
                        {libc_memcpy_chk, 12, 8, 8},
                        {libc_memmove_chk, 12, 4, 4},
                        {libc_memmove_chk, 3, UINT64_MAX, 3}};
  for (const Case& c : cases) {
    char dst[16];
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(call3(c.fn, guest_addr(dst), guest_addr("0123456789abcdef"), c.count, c.dst_size),
              static_cast<int64_t>(guest_addr(dst)));
    EXPECT_EQ(std::string(dst, c.copied), std::string("0123456789abcdef", c.copied));
    // The first byte past the copy must keep its filler, so a copy that is one byte too long fails
    // here.
    EXPECT_EQ(dst[c.copied], '#');
  }
}

// ---- Strings -------------------------------------------------------------------------------------

TEST_F(LibcShimsTest, StringFunctions) {
  EXPECT_EQ(call3(libc_strlen, guest_addr("hello")), 5);
  EXPECT_EQ(call3(libc_strlen_chk, guest_addr("hello"), 2), 5);  // the bound is not looked at
  EXPECT_LT(call3(libc_strcmp, guest_addr("abc"), guest_addr("abd")), 0);
  EXPECT_GT(call3(libc_strcmp, guest_addr("b"), guest_addr("a")), 0);
  EXPECT_EQ(call3(libc_strcmp, guest_addr("same"), guest_addr("same")), 0);
  // The strings differ at index 3: comparing three characters finds them equal, comparing four
  // does not.
  EXPECT_EQ(call3(libc_strncmp, guest_addr("abcx"), guest_addr("abcy"), 3), 0);
  EXPECT_LT(call3(libc_strncmp, guest_addr("abcx"), guest_addr("abcy"), 4), 0);
  char buf[32];
  EXPECT_EQ(call3(libc_strcpy, guest_addr(buf), guest_addr("one")), static_cast<int64_t>(guest_addr(buf)));
  EXPECT_EQ(call3(libc_strcat, guest_addr(buf), guest_addr("+two")), static_cast<int64_t>(guest_addr(buf)));
  EXPECT_STREQ(buf, "one+two");
  const char* s = "hello";
  // Bits above the low half of the register must not take part in the search. The first 'l' of
  // "hello" is at index 2.
  EXPECT_EQ(call3(libc_strchr, guest_addr(s), 0x1100000000ull | 'l'), static_cast<int64_t>(guest_addr(s + 2)));
  // Searching for the zero character finds the terminator, at index 5, instead of failing.
  EXPECT_EQ(call3(libc_strchr, guest_addr(s), 0), static_cast<int64_t>(guest_addr(s + 5)));
  EXPECT_EQ(call3(libc_strchr, guest_addr(s), 'z'), 0);
  EXPECT_EQ(call3(libc_strstr, guest_addr(s), guest_addr("llo")), static_cast<int64_t>(guest_addr(s + 2)));
  EXPECT_EQ(call3(libc_strstr, guest_addr(s), guest_addr("lol")), 0);
}

// The size counts the terminator: size 4 leaves room for "abc", and appending to "abc" in 8 bytes
// leaves room for four more characters, "defg". Exactly "abcd" in size 4 is cut as well.
TEST_F(LibcShimsTest, CheckedStringCopiesAreCutAndTerminated) {
  struct Case {
    GuestFn fn;
    const char* start;  // destination's text before the call
    const char* src;
    uint64_t dst_size;
    const char* expected;
  };
  const Case cases[] = {
      {libc_strcpy_chk, "", "abc", 8, "abc"},
      {libc_strcpy_chk, "", "abcdefghij", 4, "abc"},
      {libc_strcpy_chk, "", "abcd", 4, "abc"},
      {libc_strcat_chk, "ab", "cd", 8, "abcd"},
      {libc_strcat_chk, "abc", "defghij", 8, "abcdefg"},
      {libc_strcat_chk, "abc", "x", UINT64_MAX, "abcx"},
  };
  // One capture spans all the calls, because the log is judged by how often each message appears
  // in total.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    char dst[24];
    std::memset(dst, '#', sizeof dst);
    std::strcpy(dst, c.start);
    EXPECT_EQ(call3(c.fn, guest_addr(dst), guest_addr(c.src), c.dst_size), static_cast<int64_t>(guest_addr(dst)));
    EXPECT_STREQ(dst, c.expected) << c.src;
    // From the stated size on, the destination must be untouched. The row with UINT64_MAX is
    // skipped, as its limit lies beyond the array.
    if (c.dst_size < sizeof dst) {
      for (size_t i = c.dst_size; i < sizeof dst; ++i) ASSERT_EQ(dst[i], '#') << c.src;
    }
  }
  // A destination without a terminator inside its size gets nothing appended.
  char full[6] = {'x', 'x', 'x', 'x', '#', '#'};
  // The four bytes of the stated size hold no terminator, so there is no end to append at, and
  // both the text and the filler stay as they were.
  call3(libc_strcat_chk, guest_addr(full), guest_addr("yy"), 4);
  EXPECT_EQ(std::string(full, 6), "xxxx##");
  std::string log = testing::internal::GetCapturedStderr();
  // Two of the strcpy rows are cut, yet the message appears once: a function that has reported a
  // cut stays quiet about later ones.
  EXPECT_EQ(count_of(log, "libc: __strcpy_chk needs"), 1) << log;
  EXPECT_EQ(count_of(log, "libc: __strcat_chk needs"), 1) << log;
}

// ---- Sorting --------------------------------------------------------------------------------------

int g_outer_calls = 0;
// A plain counter without locking, so sorts with compare_descending must not run on two threads at
// once.
int g_inner_calls = 0;
// Holds the array of the latest inner sort. It is filled again for each outer comparison.
int g_inner[5];

// Comparators as guest functions: the elements at x0 and x1; garbage above
// the 32-bit result.
void compare_ascending(GuestContext* ctx, uint64_t) {
  // The registers hold the addresses of the two elements, not their values.
  int a = guest_read<int>(ctx->x[0]), b = guest_read<int>(ctx->x[1]);
  int r = a < b ? -1 : a > b ? 1 : 0;
  // For -1 the register becomes 0xABCD0000FFFFFFFF. Read as 64 bits, even an equal pair would look
  // negative, so the sort must use the low 32 bits.
  ctx->x[0] = 0xABCD000000000000ull | static_cast<uint32_t>(r);
}
// Returns its result with the upper half zero, so -1 arrives as 0xFFFFFFFF, which is negative only
// when read as 32 bits.
void compare_descending(GuestContext* ctx, uint64_t) {
  ++g_inner_calls;
  int a = guest_read<int>(ctx->x[0]), b = guest_read<int>(ctx->x[1]);
  ctx->x[0] = static_cast<uint32_t>(a > b ? -1 : a < b ? 1 : 0);
}
// Sorts another array (descending) on the same thread before comparing.
void compare_outer(GuestContext* ctx, uint64_t) {
  ++g_outer_calls;
  // The inner sort takes its own arguments in the same registers, so the outer pair is saved here
  // and put back before it is compared.
  uint64_t a = ctx->x[0], b = ctx->x[1];
  int values[5] = {3, 9, 1, 7, 5};
  // Restores the unsorted order each time, so that every inner sort has work to do and calls its
  // comparator.
  std::memcpy(g_inner, values, sizeof values);
  ctx->x[0] = guest_addr(g_inner);
  ctx->x[1] = 5;
  ctx->x[2] = sizeof(int);
  // qsort expects the address of guest code, so the host function is passed through a thunk.
  ctx->x[3] = guest_thunk_for(compare_descending, "compare_descending");
  libc_qsort(ctx);
  ctx->x[0] = a;
  ctx->x[1] = b;
  compare_ascending(ctx, 0);
}

TEST_F(LibcShimsTest, QsortCallsTheGuestComparator) {
  // The repeated 9 makes the comparator return 0 for two different elements.
  std::vector<int> v = {5, -3, 9, 0, 9, -100, 42, 7};
  ctx_->x[0] = guest_addr(v.data());
  ctx_->x[1] = v.size();
  ctx_->x[2] = sizeof(int);
  ctx_->x[3] = guest_thunk_for(compare_ascending, "compare_ascending");
  libc_qsort(ctx_);
  EXPECT_EQ(ctx_->x[0], guest_addr(v.data()));  // void: x0 as it was
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  EXPECT_EQ(v.front(), -100);
}

TEST_F(LibcShimsTest, NestedQsortGetsItsOwnComparator) {
  std::vector<int> v = {4, 2, 8, 6, 1, 3};
  // Other tests may have raised the counters already, so the checks below need them cleared.
  g_outer_calls = g_inner_calls = 0;
  ctx_->x[0] = guest_addr(v.data());
  ctx_->x[1] = v.size();
  ctx_->x[2] = sizeof(int);
  ctx_->x[3] = guest_thunk_for(compare_outer, "compare_outer");
  libc_qsort(ctx_);
  EXPECT_GT(g_outer_calls, 1);
  EXPECT_GT(g_inner_calls, 0);
  // The outer sort kept its own comparator after every inner sort.
  EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 6, 8}));
  // What the last inner sort left behind: the values in descending order, untouched by the outer
  // comparator.
  EXPECT_EQ(std::vector<int>(g_inner, g_inner + 5), (std::vector<int>{9, 7, 5, 3, 1}));
}

TEST_F(LibcShimsTest, QsortComparatorSlotIsPerThread) {
  // Thunks are made on this thread: guest_thunk_for is not meant for concurrent use.
  auto sort_on_new_thread = [](std::vector<int>* v, uint64_t thunk) {
    // Each thread works with a guest context of its own, as a sort passes its arguments and
    // comparator results through the registers.
    ScopedGuestContext ctx(ScopedGuestContext::kCurrent);
    for (int round = 0; round < 20; ++round) {
      // From the second round on this turns a sorted array around, so each sort has to move
      // elements again. The repetition gives the two threads time to overlap.
      std::reverse(v->begin(), v->end());
      ctx->x[0] = guest_addr(v->data());
      ctx->x[1] = v->size();
      ctx->x[2] = sizeof(int);
      ctx->x[3] = thunk;
      libc_qsort(ctx);
    }
  };
  std::vector<int> a(3000), b(3000);
  // 3001 is prime and does not divide 7919, so the 3,000 values are all different and well mixed.
  for (int i = 0; i < 3000; ++i) a[i] = b[i] = (i * 7919) % 3001;
  std::thread ta(sort_on_new_thread, &a, guest_thunk_for(compare_ascending, "compare_ascending"));
  std::thread tb(sort_on_new_thread, &b, guest_thunk_for(compare_descending, "compare_descending"));
  // The threads work on a and b through pointers, so both must end before the vectors are checked.
  ta.join();
  tb.join();
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
  // Walking backwards in ascending order means the array itself is descending.
  EXPECT_TRUE(std::is_sorted(b.rbegin(), b.rend()));
}

// ---- Errors, process and system ------------------------------------------------------------------

TEST_F(LibcShimsTest, ErrnoIsTheHostErrno) {
  int* e = reinterpret_cast<int*>(call3(libc_errno, 0));
  // The guest gets the address of the host's own variable, so a write on either side is seen by
  // the other.
  EXPECT_EQ(e, &errno);
  *e = 42;
  EXPECT_EQ(errno, 42);
  int* other = nullptr;
  // errno belongs to a thread, so its address on a new thread is a different one. The address is
  // compared and never read.
  std::thread([&] { other = reinterpret_cast<int*>(guest_addr(&errno)); }).join();
  EXPECT_NE(other, e);
}

TEST_F(LibcShimsTest, SystemQueriesAnswerNothing) {
  // The text before the call is not empty, so the check shows that the shim wrote an empty string.
  char value[8] = "xyz";
  EXPECT_EQ(call3(libc_system_property_get, guest_addr("ro.build.version.sdk"), guest_addr(value)), 0);
  EXPECT_STREQ(value, "");
  // The first argument is not 0, so the 0 found in x0 afterwards must come from the shim.
  for (GuestFn fn : {libc_getauxval, libc_dl_iterate_phdr, libc_syscall, libc_cxa_atexit})
    EXPECT_EQ(call3(fn, 0x1234, 0x5678), 0);
  ctx_->x[0] = 0x99;
  libc_cxa_finalize(ctx_);
  EXPECT_EQ(ctx_->x[0], 0x99u);
}

// The expected texts are regular expressions, which is why the parentheses of abort are escaped.
TEST_F(LibcShimsTest, FatalStops) {
  EXPECT_DEATH(call3(libc_stack_chk_fail, 0), "FATAL: guest stack protector tripped");
  EXPECT_DEATH(call3(libc_abort, 0), "FATAL: guest abort\\(\\)");
}

TEST_F(LibcShimsTest, ExitFlushesAndEndsWithTheCode) {
  fs::path p = dir_ / "pending.txt";
  // The statement runs in a child process. The text is still in the stream's buffer when the shim
  // ends it, so the file holds it afterwards only if the exit flushes open streams.
  EXPECT_EXIT(
      {
        FILE* f = std::fopen(p.c_str(), "w");
        std::fputs("buffered", f);  // not flushed by hand
        call3(libc_exit, 3);
      },
      testing::ExitedWithCode(3), "guest exit\\(3\\)");
  EXPECT_EQ(read_file(p), "buffered");
}

// Guards the link between import names and functions: the names are those the guest imports, which
// for several rows differ from the function's own name.
TEST(LibcShimTableTest, EveryShimIsBoundByItsName) {
  struct Row {
    const char* name;
    GuestFn fn;
  };
  const Row rows[] = {
      {"fopen", libc_fopen},
      {"fclose", libc_fclose},
      {"fread", libc_fread},
      {"fwrite", libc_fwrite},
      {"fseek", libc_fseek},
      {"ftell", libc_ftell},
      {"fflush", libc_fflush},
      {"fputc", libc_fputc},
      {"fgetpos", libc_fgetpos},
      {"fprintf", libc_fprintf},
      {"vfprintf", libc_vfprintf},
      {"__vsnprintf_chk", libc_vsnprintf_chk},
      {"__vsprintf_chk", libc_vsprintf_chk},
      {"vasprintf", libc_vasprintf},
      {"syslog", libc_syslog},
      {"openlog", libc_openlog},
      {"closelog", libc_closelog},
      {"android_set_abort_message", libc_android_set_abort_message},
      {"malloc", libc_malloc},
      {"calloc", libc_calloc},
      {"realloc", libc_realloc},
      {"free", libc_free},
      {"posix_memalign", libc_posix_memalign},
      {"memcpy", libc_memcpy},
      {"memmove", libc_memmove},
      {"memset", libc_memset},
      {"memchr", libc_memchr},
      {"__memcpy_chk", libc_memcpy_chk},
      {"__memmove_chk", libc_memmove_chk},
      {"strlen", libc_strlen},
      {"__strlen_chk", libc_strlen_chk},
      {"strcmp", libc_strcmp},
      {"strncmp", libc_strncmp},
      {"strcpy", libc_strcpy},
      {"__strcpy_chk", libc_strcpy_chk},
      {"strcat", libc_strcat},
      {"__strcat_chk", libc_strcat_chk},
      {"strchr", libc_strchr},
      {"strstr", libc_strstr},
      {"qsort", libc_qsort},
      {"__errno", libc_errno},
      {"__stack_chk_fail", libc_stack_chk_fail},
      {"abort", libc_abort},
      {"exit", libc_exit},
      {"__cxa_atexit", libc_cxa_atexit},
      {"__cxa_finalize", libc_cxa_finalize},
      {"__system_property_get", libc_system_property_get},
      {"getauxval", libc_getauxval},
      {"dl_iterate_phdr", libc_dl_iterate_phdr},
      {"syscall", libc_syscall},
  };
  for (const Row& r : rows) {
    // Stays null when the table lacks the name, so a missing row fails with that name in the
    // message.
    GuestFn bound = nullptr;
    for (uint64_t i = 0; i < libc_shim_table_count; ++i)
      if (std::strcmp(libc_shim_table[i].name, r.name) == 0) bound = libc_shim_table[i].fn;
    EXPECT_EQ(bound, r.fn) << r.name;
  }
}

}  // namespace
