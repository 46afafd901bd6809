// The warm-block list on the stand-in for the 1.1.3 game library: the
// per-user list's checks and their reasons, recording, saving and the warm
// step, in a temporary folder.
#include "engine113/jit_warm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/loader113.h"
#include "engine113/testdata/guest_fixture.h"
#ifdef TRX113_GAMECORE
#include "gamecore113_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using ::testing::HasSubstr;
using ::testing::Not;
namespace lib = gamecore113::main_library;

// The JNI prefix of the library's exports, where _1 encodes an underscore of the Java name. Tests
// add the method, such as render.
const std::string kJni = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the test goes on.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// lstat looks at a symbolic link itself, so a leftover link counts as existing whatever its
// target.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
// Lets a test notice a rewrite: the save replaces the file by rename, so a new file shows as
// another inode. Gives 0 if the path cannot be examined.
ino_t inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
std::string entry(uint64_t d) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(d));
  return text;
}

// Each test starts from a freshly loaded library, an empty warm state and a folder of its own. The
// library and the warm state are global to the process, so both are reset before and after a test.
class WarmList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    guest_library_test_reset_113();
    jit_warm_test_reset();
    ::testing::internal::CaptureStderr();
    // Loaded before any list is read, since check_list compares against the library's hash. The
    // log is captured to explain a failure.
    const int loaded = guest_load_elf_113(lib::kPath);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded, 0) << log;
    char templ[] = "/tmp/trx_warm_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    path_ = dir_ + "/jit-warm.blocks";
    header_ = "trx113-jit-warm 1 " + std::string(lib::kSha256) + "\n";
    render_ = guest_library_symbol((kJni + "render").c_str());
    ASSERT_NE(render_, 0u);
  }
  void TearDown() override {
    jit_warm_test_reset();
    guest_library_test_reset_113();
    std::system(("rm -rf " + dir_).c_str());
  }
  // Loads the list; the log it wrote.
  std::string load(size_t cap, size_t* count) {
    ::testing::internal::CaptureStderr();
    *count = jit_warm_user_load(path_.c_str(), cap);
    return ::testing::internal::GetCapturedStderr();
  }
  // A descriptor of a Thumb block at the render entry.
  uint64_t render_block() const { return (render_ & ~1u) | uint64_t{1} << 32; }
  // Reads the counter the library keeps in guest memory; an unchanged value shows that render did
  // not run.
  uint32_t call_count() const {
    const uint32_t address = guest_library_symbol("fixture_call_count");
    return guest_load_113<uint32_t>(address, "test");
  }

  std::string dir_, path_, header_;
  uint32_t render_ = 0;
};

TEST_F(WarmList, HeaderNamesTheLibrary) { EXPECT_EQ(jit_warm_header() + "\n", header_); }

TEST_F(WarmList, ChecksTheFileInOrder) {
  const uint64_t good = render_block();
  std::string other = header_;
  // Index 20 is the third character of the hash, since the magic takes 18. The file therefore
  // passes the version check and fails on the hash.
  other[20] = other[20] == '0' ? '1' : '0';
  std::string upper = entry(good);
  // Index 15 is the last digit. The line keeps its 17 bytes, so the length check passes and the
  // digit is what fails.
  upper[15] = 'A';
  std::string many;
  // Fills the cap with 150000 lines that alternate bit 33, so there are only two distinct
  // descriptors and the accepted list loads 2 blocks.
  for (size_t i = 0; i < kJitWarmCap; ++i) many += entry(good + (uint64_t{i & 1} << 33));
  struct Case {
    const char* name;
    std::string bytes;
    size_t blocks;
    const char* reason;  // null: accepted
  };
  const Case cases[] = {
      {"header only", header_, 0, nullptr},
      {"two entries", header_ + entry(good) + entry(good | uint64_t{1} << 33), 2, nullptr},
      {"repeats load once", header_ + entry(good) + entry(good) + entry(good), 1, nullptr},
      {"the cap", header_ + many, 2, nullptr},
      {"empty", "", 0, "empty"},
      {"one above the cap", header_ + many + entry(good), 0, "too large"},
      {"header without its line break", header_.substr(0, kJitWarmHeaderLength), 0, "no version 1 header"},
      {"version 2", "trx113-jit-warm 2 " + header_.substr(18), 0, "no version 1 header"},
      {"short", "trx1", 0, "no version 1 header"},
      {"another library", other + entry(good), 0, "made for another library"},
      {"final entry without its line break", header_ + entry(good).substr(0, 16), 0, "truncated or malformed"},
      {"carriage return", header_ + entry(good).substr(0, 16) + "\r\n", 0, "truncated or malformed"},
      {"upper-case digit", header_ + upper, 0, "malformed entry"},
      {"no line break after the digits", header_ + entry(good).substr(0, 16) + " ", 0, "malformed entry"},
      {"pc outside the code", header_ + entry(0x0F000010), 0, "entry outside the library's code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, descriptors of an earlier case would still be in seen and would load as 0
    // blocks.
    jit_warm_test_reset();
    write_file(path_, c.bytes);
    size_t count = 99;
    const std::string log = load(kJitWarmCap, &count);
    EXPECT_EQ(count, c.blocks);
    EXPECT_THAT(log, HasSubstr("blocks (cap 150000)"));
    if (c.reason != nullptr) {
      EXPECT_THAT(log, HasSubstr("jit: per-user warm list " + path_ + " ignored and deleted (" + c.reason + ")"));
      EXPECT_FALSE(exists(path_));
    } else {
      EXPECT_THAT(log, Not(HasSubstr("ignored")));
      EXPECT_TRUE(exists(path_));
    }
  }
}

// The FIFO and the folder can be opened but fail the S_ISREG test; the missing path already fails
// in open. The FIFO has no writer, so without O_NONBLOCK the open would wait.
TEST_F(WarmList, WhatIsNoRegularFileCountsAsAbsent) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_ + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string& p : {fifo, folder, dir_ + "/missing"}) {
    SCOPED_TRACE(p);
    jit_warm_test_reset();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(jit_warm_user_load(p.c_str(), kJitWarmCap), 0u);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, Not(HasSubstr("ignored")));
    // The two that exist must still be there: only a file that was read and refused is deleted.
    EXPECT_EQ(exists(p), p != dir_ + "/missing");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(jit_warm_list_load(p.c_str()), 0u);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("jit: warm list " + p + " not found"));
  }
}

TEST_F(WarmList, RecordsSavesOnlyChangesAndReloads) {
  size_t count = 0;
  // The file is missing, which still turns recording on.
  load(kJitWarmCap, &count);
  EXPECT_EQ(jit_warm_user_save(), 0);  // nothing recorded yet
  EXPECT_FALSE(exists(path_));

  GuestContext113* ctx = guest_fixture::context();
  guest_call_113(ctx, render_, {1, 2});
  ::testing::internal::CaptureStderr();
  const int written = jit_warm_user_save();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("jit: per-user warm list saved"));
  ASSERT_GT(written, 0);
  const std::string bytes = read_file(path_);
  EXPECT_EQ(bytes.size(), header_.size() + kJitWarmEntryLength * written);
  EXPECT_EQ(bytes.substr(0, header_.size()), header_);
  EXPECT_THAT(bytes, HasSubstr(entry(render_block())));
  EXPECT_FALSE(exists(path_ + ".tmp"));

  // Unchanged: not rewritten.
  const ino_t before = inode(path_);
  // The same call is expected to meet only blocks that are already in seen, so the recorded list
  // does not grow.
  guest_call_113(ctx, render_, {1, 2});
  EXPECT_EQ(jit_warm_user_save(), 0);
  EXPECT_EQ(inode(path_), before);

  // Read back by a new run: the same blocks, queued for the warm step.
  jit_warm_test_reset();
  load(kJitWarmCap, &count);
  EXPECT_EQ(count, static_cast<size_t>(written));
  EXPECT_EQ(jit_warm_queue_left(), count);
  EXPECT_EQ(jit_warm_user_save(), 0);
}

TEST_F(WarmList, RepeatsAreDroppedByTheNextSaveWithNewBlocks) {
  // The saved count is the number of distinct entries: a list with repeats
  // is not written again for them alone, and loses them once it is.
  const std::string repeated = header_ + entry(render_block()) + entry(render_block()) + entry(render_block());
  write_file(path_, repeated);
  size_t count = 0;
  load(kJitWarmCap, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(jit_warm_user_save(), 0);
  EXPECT_EQ(read_file(path_), repeated);

  guest_call_113(guest_fixture::context(), guest_library_symbol((kJni + "sizeChange").c_str()), {1, 2, 3, 4});
  const int written = jit_warm_user_save();
  ASSERT_GT(written, 1);
  const std::string bytes = read_file(path_);
  EXPECT_EQ(bytes.size(), header_.size() + kJitWarmEntryLength * written);
  const std::string line = entry(render_block());
  // The loaded entry goes into recorded first, so it comes straight after the header, at offset
  // 83. The same offset from rfind shows that the two repeats are gone.
  ASSERT_EQ(bytes.find(line), header_.size()) << "loaded entries first";
  EXPECT_EQ(bytes.rfind(line), header_.size());
}

TEST_F(WarmList, AFailedSaveKeepsTheOldFile) {
  const std::string old = header_ + entry(render_block());
  write_file(path_, old);
  size_t count = 0;
  load(kJitWarmCap, &count);
  ASSERT_EQ(count, 1u);
  // A link planted as the temporary is neither followed nor kept.
  const std::string victim = dir_ + "/victim";
  write_file(victim, "victim");
  ASSERT_EQ(symlink(victim.c_str(), (path_ + ".tmp").c_str()), 0);
  guest_call_113(guest_fixture::context(), guest_library_symbol((kJni + "sizeChange").c_str()), {1, 2, 3, 4});
  ::testing::internal::CaptureStderr();
  // A failure leaves saved as it was, so the sizes still differ and the save below writes the list
  // without needing new blocks.
  EXPECT_EQ(jit_warm_user_save(), -1);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("jit: cannot write " + path_));
  EXPECT_EQ(read_file(path_), old);
  EXPECT_EQ(read_file(victim), "victim");
  EXPECT_FALSE(exists(path_ + ".tmp"));
  // The next save tries again.
  EXPECT_GT(jit_warm_user_save(), 1);
}

TEST_F(WarmList, TheStepTranslatesWithoutRunning) {
  const std::string list = dir_ + "/explicit";
  const uint64_t block = render_block();
  // Skipped: a single step, an IT block, the stubs' area; outside any code
  // range: left out at load.
  write_file(list, entry(block | uint64_t{1} << 34) + entry(block | uint64_t{1} << 41) + entry(0x0F000010) +
                       entry(0x30000000) + entry(block) + "zz " + entry(block));
  ::testing::internal::CaptureStderr();
  // 0x30000000 is left out by jit_code_readable and reading stops at zz, so the last entry is
  // never reached. The three entries the step will skip and the one good block make 4.
  EXPECT_EQ(jit_warm_list_load(list.c_str()), 4u);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("jit: warm list " + list + ": 4 blocks"));

  GuestContext113* ctx = guest_fixture::context();
  const uint32_t calls = call_count();
  const uint64_t translated = jit_counters().translated_instructions;
  // The three skipped entries do not count as translated, though they leave the queue too.
  EXPECT_EQ(jit_warm_step(1000), 1);
  EXPECT_GT(jit_counters().translated_instructions, translated);
  EXPECT_EQ(call_count(), calls);  // nothing of it ran
  EXPECT_EQ(jit_warm_queue_left(), 0u);
  EXPECT_EQ(jit_warm_step(1000), 0);
  // The context still calls as before.
  guest_call_113(ctx, render_, {1, 2});
  EXPECT_EQ(call_count(), calls + 1);
}

TEST_F(WarmList, TheRecordFileGetsEveryNewBlockOnce) {
  const std::string rec = dir_ + "/rec.txt";
  ::testing::internal::CaptureStderr();
  jit_record_open(rec.c_str());
  // The parent folders in this path do not exist, so the open fails; the first record file has to
  // stay in use.
  jit_record_open((dir_ + "/no/such/folder").c_str());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("jit: recording translated blocks to " + rec + "\n"));
  EXPECT_THAT(log, HasSubstr("folder (cannot open)"));
  GuestContext113* ctx = guest_fixture::context();
  guest_call_113(ctx, render_, {1, 2});
  guest_call_113(ctx, render_, {1, 2});
  // Read while the record file is still open, which works because jit_record_open makes it line
  // buffered.
  const std::string text = read_file(rec);
  const std::string line = entry(render_block());
  ASSERT_THAT(text, HasSubstr(line));
  // First and last match at the same place mean a single line, though render was called twice.
  EXPECT_EQ(text.find(line), text.rfind(line));
}

#endif

}  // namespace
