#include "runtime/crashlog.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "runtime/host_layer.h"

// Faults at known instructions: each routine has unwind data and a global
// label on the instruction that faults, so a test knows the module offset
// the report must name.
extern "C" {
void crash_null_read();
void crash_write(void* address);
void crash_call(void* target);
void crash_ud2();
void crash_divide_by_zero();
void crash_recurse();
void crash_misaligned(void* aligned);
void crash_breakpoint();
void crash_divide_on_stack(void* stack);
extern char crash_null_read_at[], crash_write_at[], crash_call_return[], crash_ud2_at[], crash_divide_at[],
    crash_recurse_at[], crash_misaligned_at[], crash_divide_on_stack_at[];
}

asm(R"(
  .pushsection .text
  .globl crash_null_read, crash_null_read_at
  .type crash_null_read, @function
crash_null_read:
  .cfi_startproc
  xorl %eax, %eax
crash_null_read_at:
  movq (%rax), %rax
  ret
  .cfi_endproc

  .globl crash_write, crash_write_at
  .type crash_write, @function
crash_write:
  .cfi_startproc
crash_write_at:
  movb $1, (%rdi)
  ret
  .cfi_endproc

  .globl crash_call, crash_call_return
  .type crash_call, @function
crash_call:
  .cfi_startproc
  subq $8, %rsp
  .cfi_adjust_cfa_offset 8
  call *%rdi
crash_call_return:
  addq $8, %rsp
  .cfi_adjust_cfa_offset -8
  ret
  .cfi_endproc

  .globl crash_ud2, crash_ud2_at
  .type crash_ud2, @function
crash_ud2:
  .cfi_startproc
crash_ud2_at:
  ud2
  .cfi_endproc

  .globl crash_divide_by_zero, crash_divide_at
  .type crash_divide_by_zero, @function
crash_divide_by_zero:
  .cfi_startproc
  xorl %ecx, %ecx
  movl $1, %eax
  cltd
crash_divide_at:
  idivl %ecx
  ret
  .cfi_endproc

  .globl crash_recurse, crash_recurse_at
  .type crash_recurse, @function
crash_recurse:
  .cfi_startproc
crash_recurse_at:
  call crash_recurse
  ret
  .cfi_endproc

  .globl crash_misaligned, crash_misaligned_at
  .type crash_misaligned, @function
crash_misaligned:
  .cfi_startproc
  pushfq
  .cfi_adjust_cfa_offset 8
  orq $0x40000, (%rsp)
  popfq
  .cfi_adjust_cfa_offset -8
crash_misaligned_at:
  movl 1(%rdi), %eax
  pushfq
  .cfi_adjust_cfa_offset 8
  andq $~0x40000, (%rsp)
  popfq
  .cfi_adjust_cfa_offset -8
  ret
  .cfi_endproc

  .globl crash_divide_on_stack, crash_divide_on_stack_at
  .type crash_divide_on_stack, @function
crash_divide_on_stack:
  .cfi_startproc
  movq %rdi, %rsp
  xorl %ecx, %ecx
  movl $1, %eax
  cltd
crash_divide_on_stack_at:
  idivl %ecx
  .cfi_endproc

  .globl crash_breakpoint
  .type crash_breakpoint, @function
crash_breakpoint:
  .cfi_startproc
  int3
  ret
  .cfi_endproc
  .popsection
)");

namespace {

// A read-only page and a page of data (not executable; "ret" bytes, so a
// jump that did not fault would come straight back) inside the test program.
alignas(4096) const unsigned char kReadOnlyPage[4096] = {1};
alignas(4096) unsigned char g_data_page[4096] = {0xc3, 0xc3, 0xc3, 0xc3};
alignas(8) unsigned char g_aligned[16];

uint64_t module_offset(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<uint64_t>(address) - reinterpret_cast<uint64_t>(info.dli_fbase);
}

std::string module_name() {
  Dl_info info{};
  dladdr(reinterpret_cast<const void*>(&module_offset), &info);
  std::string name = info.dli_fname != nullptr ? info.dli_fname : "";
  return name.substr(name.rfind('/') + 1);
}

struct Frame {
  std::string label, module;
  uint64_t offset, pc;
};

struct Report {
  int exception_lines = 0;
  uint32_t code = 0;
  uint64_t thread = 0;
  std::string access;  // empty when the line has none
  uint64_t address = 0;
  std::vector<Frame> frames;
  std::vector<std::string> stray;  // "[crash]" lines of no known form
};

Report parse(const std::string& text) {
  static const std::regex first(
      R"(^\[crash\] exception 0x([0-9a-f]{8}) thread ([0-9]+)(?: (read|write|exec) 0x([0-9a-f]+))?$)");
  static const std::regex frame(R"(^\[crash\] (at|  from) (\S+)\+0x([0-9a-f]+) \(pc 0x([0-9a-f]+)\)$)");
  Report r;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    std::smatch m;
    if (std::regex_match(line, m, first)) {
      ++r.exception_lines;
      r.code = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
      r.thread = std::stoull(m[2]);
      r.access = m[3];
      if (m[4].matched) r.address = std::stoull(m[4], nullptr, 16);
    } else if (std::regex_match(line, m, frame)) {
      r.frames.push_back({m[1], m[2], std::stoull(m[3], nullptr, 16), std::stoull(m[4], nullptr, 16)});
    } else if (line.find("[crash]") != std::string::npos) {
      r.stray.push_back(line);
    }
  }
  return r;
}

// Child processes are fresh runs of this program (the "threadsafe" death
// test style executes it again), so the crash log installs itself at load
// exactly as in the real program, from the environment set here. The
// sanitizers' own handlers for these signals are switched off in the child.
class CrashlogDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"TRX_WIN_CRASHLOG", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v != nullptr ? std::optional<std::string>(v) : std::nullopt});
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* v = std::getenv(name);
      std::string options = v != nullptr && *v != '\0' ? std::string(v) + ":" : "";
      options += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
      setenv(name, options.c_str(), 1);
    }
    crashlog("1");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    GTEST_FLAG_SET(death_test_style, style_);
  }
  static void crashlog(const char* value) {
    if (value != nullptr)
      setenv("TRX_WIN_CRASHLOG", value, 1);
    else
      unsetenv("TRX_WIN_CRASHLOG");
  }
  // A matcher that runs the checks on the child's standard error (in this
  // process only: the child runs the test body again up to its statement).
  static ::testing::Matcher<const std::string&> check(std::function<void(const std::string&)> checks) {
    return ::testing::Truly([checks](const std::string& text) {
      checks(text);
      return true;
    });
  }

  std::string style_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One row per fault: the code and access word of line 1, where the report's
// "at" line must point, and the signal the process still dies of.
struct FaultCase {
  const char* name;
  void (*fault)();
  int signal;
  uint32_t code;
  const char* access;         // expected access word, "" for none
  const void* at;             // the faulting instruction
  const void* fault_address;  // the access's address (null: 0), for access violations
};

void write_read_only() { crash_write(const_cast<unsigned char*>(kReadOnlyPage)); }
void jump_into_data() { crash_call(g_data_page); }
void call_null() { crash_call(nullptr); }
void misaligned_load() { crash_misaligned(g_aligned); }

TEST_F(CrashlogDeathTest, EachFaultPrintsItsCodeAndPlaceAndStillKills) {
  const FaultCase cases[] = {
      {"null read", crash_null_read, SIGSEGV, 0xC0000005, "read", crash_null_read_at, nullptr},
      {"write to a read-only page", write_read_only, SIGSEGV, 0xC0000005, "write", crash_write_at, kReadOnlyPage},
      {"jump into a page of data", jump_into_data, SIGSEGV, 0xC0000005, "exec", g_data_page, g_data_page},
      {"ud2", crash_ud2, SIGILL, 0xC000001D, "", crash_ud2_at, nullptr},
      {"integer division by zero", crash_divide_by_zero, SIGFPE, 0xC0000094, "", crash_divide_at, nullptr},
      {"misaligned load with alignment checks on", misaligned_load, SIGBUS, 0x80000002, "", crash_misaligned_at,
       nullptr},
  };
  const std::string self = module_name();
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.fault(), ::testing::KilledBySignal(c.signal), check([&](const std::string& err) {
                  Report r = parse(err);
                  EXPECT_EQ(r.exception_lines, 1) << err;
                  EXPECT_TRUE(r.stray.empty()) << err;
                  EXPECT_EQ(r.code, c.code);
                  EXPECT_GT(r.thread, 0u);
                  EXPECT_EQ(r.access, c.access);
                  ASSERT_GE(r.frames.size(), 2u) << err;
                  const Frame& at = r.frames[0];
                  EXPECT_EQ(at.label, "at");
                  EXPECT_EQ(at.module, self);
                  EXPECT_EQ(at.offset, module_offset(c.at)) << err;
                  const uint64_t base = at.pc - at.offset;  // where the child loaded this program
                  if (*c.access != '\0') {
                    uint64_t expected = c.fault_address == nullptr ? 0 : base + module_offset(c.fault_address);
                    EXPECT_EQ(r.address, expected) << err;
                  }
                  // The callers: the test's own code first, then up towards main.
                  EXPECT_EQ(r.frames[1].label, "  from");
                  EXPECT_EQ(r.frames[1].module, self) << err;
                  EXPECT_LE(r.frames.size(), 25u);
                }));
  }
}

// A call through null has no code, no module and no unwind data at the
// fault: the walk takes the caller from the top of the stack.
TEST_F(CrashlogDeathTest, CallThroughNullStillShowsTheCaller) {
  EXPECT_EXIT(call_null(), ::testing::KilledBySignal(SIGSEGV), check([](const std::string& err) {
                Report r = parse(err);
                EXPECT_EQ(r.code, 0xC0000005u);
                EXPECT_EQ(r.access, "exec");
                EXPECT_EQ(r.address, 0u);
                ASSERT_GE(r.frames.size(), 3u) << err;
                EXPECT_EQ(r.frames[0].module, "?");
                EXPECT_EQ(r.frames[0].pc, 0u);
                EXPECT_EQ(r.frames[1].module, module_name());
                EXPECT_EQ(r.frames[1].offset, module_offset(crash_call_return)) << err;
                EXPECT_EQ(r.frames[2].module, module_name()) << err;
              }));
}

void recurse_on_host_thread() {
  HostThread* thread = nullptr;
  host_thread_create(
      &thread, nullptr,
      [](void*) -> uint64_t {
        crash_recurse();
        return 0;
      },
      nullptr);
  host_thread_join(thread, nullptr);
}

// Running off the stack is reported as a stack overflow, on the main thread
// and on a thread the host layer started (each has its alternate stack),
// with exactly 24 callers.
TEST_F(CrashlogDeathTest, RunawayRecursionIsAStackOverflow) {
  struct rlimit limit {};
  getrlimit(RLIMIT_STACK, &limit);
  const bool main_bounded = limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= (256u << 20);
  struct Case {
    const char* name;
    void (*run)();
  };
  for (const Case& c : {Case{"main thread", crash_recurse}, Case{"host thread", recurse_on_host_thread}}) {
    SCOPED_TRACE(c.name);
    if (c.run == crash_recurse && !main_bounded) {
      std::printf("main-thread case skipped: the stack size limit is unlimited or above 256 MiB\n");
      continue;
    }
    EXPECT_EXIT(c.run(), ::testing::KilledBySignal(SIGSEGV), check([](const std::string& err) {
                  Report r = parse(err);
                  EXPECT_EQ(r.exception_lines, 1) << err;
                  EXPECT_EQ(r.code, 0xC00000FDu) << err;
                  EXPECT_EQ(r.access, "");
                  ASSERT_EQ(r.frames.size(), 25u) << err;
                  EXPECT_EQ(r.frames[0].offset, module_offset(crash_recurse_at));
                  for (size_t i = 1; i < r.frames.size(); ++i)
                    EXPECT_EQ(r.frames[i].offset, module_offset(crash_recurse_at) + 5);
                }));
  }
}

// A stack pointer into memory that cannot be read: the walk faults, the
// report keeps what it has, and the process still dies of the first fault.
TEST_F(CrashlogDeathTest, AWalkThatFaultsEndsTheReportNotTheSignal) {
  auto divide_on_unreadable_stack = [] {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    crash_divide_on_stack(static_cast<char*>(page) + 64);
  };
  EXPECT_EXIT(divide_on_unreadable_stack(), ::testing::KilledBySignal(SIGFPE), check([](const std::string& err) {
                Report r = parse(err);
                EXPECT_EQ(r.exception_lines, 1) << err;
                EXPECT_EQ(r.code, 0xC0000094u);
                ASSERT_EQ(r.frames.size(), 1u) << err;
                EXPECT_EQ(r.frames[0].offset, module_offset(crash_divide_on_stack_at));
              }));
}

TEST_F(CrashlogDeathTest, NothingIsPrintedWhenSwitchedOffOrForOtherSignals) {
  struct Case {
    const char* name;
    const char* setting;
    void (*fault)();
    int signal;
  };
  const Case cases[] = {
      {"unset", nullptr, crash_null_read, SIGSEGV},
      {"empty", "", crash_null_read, SIGSEGV},
      {"0", "0", crash_null_read, SIGSEGV},
      {"0 and more", "0yes", crash_ud2, SIGILL},
      {"breakpoint", "1", crash_breakpoint, SIGTRAP},
      {"SIGSEGV sent, not a fault", "1", [] { raise(SIGSEGV); }, SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crashlog(c.setting);
    EXPECT_EXIT(c.fault(), ::testing::KilledBySignal(c.signal), ::testing::Not(::testing::HasSubstr("[crash]")));
  }
}

TEST_F(CrashlogDeathTest, TwoThreadsFaultingTogetherGiveOneReport) {
  EXPECT_EXIT(
      {
        static std::atomic<int> ready{0};
        HostThread* threads[2] = {};
        for (HostThread*& t : threads) {
          host_thread_create(
              &t, nullptr,
              [](void*) -> uint64_t {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                crash_null_read();
                return 0;
              },
              nullptr);
        }
        for (HostThread* t : threads) host_thread_join(t, nullptr);
      },
      ::testing::KilledBySignal(SIGSEGV), check([](const std::string& err) {
        Report r = parse(err);
        EXPECT_EQ(r.exception_lines, 1) << err;
        EXPECT_EQ(r.code, 0xC0000005u);
        EXPECT_NE(r.thread, 0u);
        ASSERT_FALSE(r.frames.empty()) << err;
        EXPECT_EQ(std::count_if(r.frames.begin(), r.frames.end(), [](const Frame& f) { return f.label == "at"; }), 1);
        EXPECT_EQ(r.frames[0].offset, module_offset(crash_null_read_at));
      }));
}

// The first check sees every fault before the report; one it claims is not
// reported again, one it declines is.
TEST_F(CrashlogDeathTest, FirstCheckComesBeforeTheReport) {
  auto install = [] {
    crashlog_set_first_check([](int signal, siginfo_t* info, void*) {
      if (signal != SIGSEGV || info->si_addr != nullptr) return false;
      const char text[] = "claimed by the first check\n";
      (void)!write(STDERR_FILENO, text, sizeof text - 1);
      return true;
    });
  };
  EXPECT_EXIT((install(), crash_null_read()), ::testing::KilledBySignal(SIGSEGV),
              ::testing::AllOf(::testing::HasSubstr("claimed by the first check"),
                               ::testing::Not(::testing::HasSubstr("[crash]"))));
  EXPECT_EXIT((install(), crash_ud2()), ::testing::KilledBySignal(SIGILL), check([](const std::string& err) {
                EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("claimed")));
                EXPECT_EQ(parse(err).code, 0xC000001Du);
              }));
}

// A fault the pass-on check accepts goes to the handler that was in place
// before the crash log, unreported (here there was none: the process ends by
// the signal); one it declines is reported.
TEST_F(CrashlogDeathTest, PassOnGoesToTheEarlierHandler) {
  auto install = [] {
    crashlog_set_pass_on(
        [](int signal, const siginfo_t* info, const void*) { return signal == SIGSEGV && info->si_addr == nullptr; });
  };
  EXPECT_EXIT((install(), crash_null_read()), ::testing::KilledBySignal(SIGSEGV),
              ::testing::Not(::testing::HasSubstr("[crash]")));
  EXPECT_EXIT((install(), crash_write(const_cast<unsigned char*>(kReadOnlyPage))), ::testing::KilledBySignal(SIGSEGV),
              check([](const std::string& err) { EXPECT_EQ(parse(err).code, 0xC0000005u); }));
}

// What each kind of signal is reported as, for the kinds no test above can
// cause on this processor.
TEST(CrashlogTest, ClassifiesBySignalAndCode) {
  struct Case {
    const char* name;
    int signal, si_code;
    uint64_t error_bits;
    uint32_t code;
    const char* access;
  };
  const Case cases[] = {
      {"page fault, read", SIGSEGV, SEGV_MAPERR, 0x4, 0xC0000005, "read"},
      {"page fault, write", SIGSEGV, SEGV_ACCERR, 0x7, 0xC0000005, "write"},
      {"page fault, fetch", SIGSEGV, SEGV_ACCERR, 0x15, 0xC0000005, "exec"},
      {"protection fault (error bits are no page-fault bits)", SIGSEGV, SI_KERNEL, 0x12, 0xC0000005, "read"},
      {"privileged opcode", SIGILL, ILL_PRVOPC, 0, 0xC0000096, nullptr},
      {"privileged register", SIGILL, ILL_PRVREG, 0, 0xC0000096, nullptr},
      {"illegal opcode", SIGILL, ILL_ILLOPC, 0, 0xC000001D, nullptr},
      {"misaligned", SIGBUS, BUS_ADRALN, 0, 0x80000002, nullptr},
      {"bus error beyond a file's end", SIGBUS, BUS_ADRERR, 0, 0, nullptr},
      {"integer division by zero", SIGFPE, FPE_INTDIV, 0, 0xC0000094, nullptr},
      {"integer overflow", SIGFPE, FPE_INTOVF, 0, 0, nullptr},
      {"float division", SIGFPE, FPE_FLTDIV, 0, 0, nullptr},
      {"sent with kill", SIGSEGV, SI_USER, 0x4, 0, nullptr},
      {"sent with tgkill", SIGILL, SI_TKILL, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    siginfo_t info{};
    info.si_signo = c.signal;
    info.si_code = c.si_code;
    info.si_addr = reinterpret_cast<void*>(0x1234);
    ucontext_t uc{};
    uc.uc_mcontext.gregs[REG_ERR] = static_cast<greg_t>(c.error_bits);
    CrashlogFault f = crashlog_classify(c.signal, &info, &uc);
    EXPECT_EQ(f.code, c.code);
    if (c.access == nullptr) {
      EXPECT_EQ(f.access, nullptr);
    } else {
      EXPECT_STREQ(f.access, c.access);
    }
    if (c.code != 0) {
      EXPECT_EQ(f.address, 0x1234u);
    }
  }
}

TEST(CrashlogTest, FrameLineNamesModuleAndOffsetOrQuestionMark) {
  testing::internal::CaptureStderr();
  crashlog_frame("at", reinterpret_cast<uint64_t>(crash_ud2_at));
  crashlog_frame("  from", 0x10);
  std::string out = testing::internal::GetCapturedStderr();
  char expected[256];
  std::snprintf(expected, sizeof expected, "[crash] at %s+0x%llx (pc 0x%llx)\n[crash]   from ?+0x10 (pc 0x10)\n",
                module_name().c_str(), static_cast<unsigned long long>(module_offset(crash_ud2_at)),
                static_cast<unsigned long long>(reinterpret_cast<uint64_t>(crash_ud2_at)));
  EXPECT_EQ(out, expected);
}

}  // namespace
