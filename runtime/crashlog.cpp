#include "runtime/crashlog.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#if !defined(__x86_64__)
#error "the crash log reads x86-64 registers and page-fault bits"
#endif

// libgcc's lookup of the unwind data that holds an address (part of its
// exported interface, not declared by <unwind.h>).
struct CrashlogDwarfBases {
  void* tbase;
  void* dbase;
  void* func;
};
extern "C" const void* _Unwind_Find_FDE(void* pc, CrashlogDwarfBases* bases);

namespace {

constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kStackOverflow = 0xC00000FD;
constexpr uint32_t kMisaligned = 0x80000002;
constexpr uint32_t kIllegalInstruction = 0xC000001D;
constexpr uint32_t kPrivilegedInstruction = 0xC0000096;
constexpr uint32_t kIntegerDivideByZero = 0xC0000094;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kMaxCallers = 24;
// A fault this close to a thread's stack end counts as running off it: the
// guard below it, and a large frame that jumps past the guard.
constexpr uintptr_t kStackEndBelow = 1u << 20;
constexpr uintptr_t kStackEndAbove = 1u << 16;
constexpr size_t kAltStackSize = 128u << 10;
// How long a thread that faults while another one reports waits for the
// reporter to end the process before it ends it itself.
constexpr int kWaitForReporterMs = 5000;

// x86-64 page-fault error bits (the signal context's REG_ERR).
constexpr uint64_t kPageFaultWrite = 1u << 1;
constexpr uint64_t kPageFaultFetch = 1u << 4;

std::atomic<bool> g_installed{false};
std::atomic<bool> g_install_ran{false};
std::atomic<CrashlogFirstCheck> g_first_check{nullptr};
std::atomic<CrashlogPassOn> g_pass_on{nullptr};
// The handlers in place before the crash log's, per entry of kSignals.
struct sigaction g_previous[4];
// The thread id of the one thread that reports; 0 until a fault is reported.
std::atomic<uint32_t> g_reporter{0};
// Set while the reporter walks the stack: a fault inside the walk (a
// clobbered stack) comes back here instead of ending the report.
sigjmp_buf g_walk_jump;
volatile sig_atomic_t g_walking = 0;
// A pipe that tells whether memory can be read without touching it.
int g_probe[2] = {-1, -1};

__attribute__((tls_model("initial-exec"))) thread_local uintptr_t t_stack_low = 0;
__attribute__((tls_model("initial-exec"))) thread_local void* t_alt_stack = nullptr;

uint32_t current_tid() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// ---- Output that needs no allocation and no stdio ------------------------------

struct Line {
  char text[640];
  size_t length = 0;

  void put(const char* s) {
    while (*s != '\0' && length < sizeof text) text[length++] = *s++;
  }
  void hex(uint64_t v, int min_digits = 1) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    while (n < min_digits && n < 16) digits[n++] = '0';
    while (n > 0 && length < sizeof text) text[length++] = digits[--n];
  }
  void dec(uint64_t v) {
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0 && length < sizeof text) text[length++] = digits[--n];
  }
  // One write per line, so lines of other threads cannot cut into it.
  void emit() {
    if (length == sizeof text) text[length - 1] = '\n';
    const char* p = text;
    size_t left = length;
    while (left > 0) {
      ssize_t n = write(STDERR_FILENO, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
};

// Whether `size` bytes at `address` can be read: a write from memory that
// cannot be read fails with EFAULT instead of faulting.
bool readable(uint64_t address, size_t size) {
  if (g_probe[1] < 0 || address == 0) return false;
  if (write(g_probe[1], reinterpret_cast<const void*>(address), size) != static_cast<ssize_t>(size)) return false;
  char sink[16];
  while (read(g_probe[0], sink, sizeof sink) > 0) {
  }
  return true;
}

bool has_unwind_data(uint64_t pc) {
  CrashlogDwarfBases bases;
  return _Unwind_Find_FDE(reinterpret_cast<void*>(pc), &bases) != nullptr;
}

uintptr_t stack_low_end() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  return rc == 0 ? reinterpret_cast<uintptr_t>(low) : 0;
}

// An alternate signal stack with an inaccessible page below it.
void* alt_stack_start() {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* block = mmap(nullptr, kAltStackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  mprotect(block, page, PROT_NONE);
  stack_t ss{};
  ss.ss_sp = static_cast<char*>(block) + page;
  ss.ss_size = kAltStackSize;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(block, kAltStackSize + page);
    return nullptr;
  }
  return block;
}

void alt_stack_end(void* block) {
  if (block == nullptr) return;
  stack_t ss{};
  ss.ss_flags = SS_DISABLE;
  sigaltstack(&ss, nullptr);
  munmap(block, kAltStackSize + static_cast<size_t>(sysconf(_SC_PAGESIZE)));
}

// ---- The walk ----------------------------------------------------------------------

struct Walk {
  uint64_t start;    // the frame the report continues from
  bool print_start;  // that frame is a caller (the leaf case), not the fault
  bool started = false;
  int skipped = 0;  // the handler's own frames
  int printed = 0;
};

_Unwind_Reason_Code walk_step(_Unwind_Context* context, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  int before_insn = 0;
  uint64_t ip = _Unwind_GetIPInfo(context, &before_insn);
  if (!walk->started) {
    if (ip != walk->start) return ++walk->skipped > 32 ? _URC_END_OF_STACK : _URC_NO_REASON;
    walk->started = true;
    if (!walk->print_start) return _URC_NO_REASON;
  }
  if (ip == 0) return _URC_END_OF_STACK;
  crashlog_frame("  from", ip);
  return ++walk->printed >= kMaxCallers ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// Prints up to 24 callers of the faulting instruction. The unwinder passes
// through the signal frame, which holds the interrupted registers.
void walk_callers(ucontext_t* uc) {
  greg_t* regs = uc->uc_mcontext.gregs;
  Walk walk{static_cast<uint64_t>(regs[REG_RIP]), false};
  if (!has_unwind_data(walk.start)) {
    // No unwind data at the fault (a jump into data, a call through null):
    // taken as a leaf whose return address is on top of the stack. The
    // signal frame's registers are moved to that caller for the walk.
    uint64_t sp = static_cast<uint64_t>(regs[REG_RSP]);
    uint64_t ret = 0;
    if (!readable(sp, sizeof ret)) return;
    std::memcpy(&ret, reinterpret_cast<const void*>(sp), sizeof ret);
    if (ret == 0) return;
    regs[REG_RIP] = static_cast<greg_t>(ret);
    regs[REG_RSP] = static_cast<greg_t>(sp + 8);
    walk.start = ret;
    walk.print_start = true;
  }
  _Unwind_Backtrace(walk_step, &walk);
}

void clear_alignment_check() {
  // A misaligned access with EFLAGS.AC set brought us here; the report's own
  // code must not trip over it. (Clear of the red zone below the stack pointer.)
  asm volatile("sub $128, %%rsp\n\tpushfq\n\tandq $~0x40000, (%%rsp)\n\tpopfq\n\tadd $128, %%rsp" ::: "memory", "cc");
}

void report(const CrashlogFault& fault, ucontext_t* uc, uint32_t tid) {
  Line line;
  line.put("[crash] exception 0x");
  line.hex(fault.code, 8);
  line.put(" thread ");
  line.dec(tid);
  if (fault.access != nullptr) {
    line.put(" ");
    line.put(fault.access);
    line.put(" 0x");
    line.hex(fault.address);
  }
  line.put("\n");
  line.emit();

  greg_t* regs = uc->uc_mcontext.gregs;
  const greg_t rip = regs[REG_RIP];
  const greg_t rsp = regs[REG_RSP];
  sigset_t faults, saved;
  sigemptyset(&faults);
  for (int s : kSignals) sigaddset(&faults, s);
  pthread_sigmask(SIG_BLOCK, nullptr, &saved);
  if (sigsetjmp(g_walk_jump, 0) == 0) {
    g_walking = 1;
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
    crashlog_frame("at", static_cast<uint64_t>(rip));
    walk_callers(uc);
  }
  g_walking = 0;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  regs[REG_RIP] = rip;
  regs[REG_RSP] = rsp;
}

// Ends the process as it would have ended without the handler.
void pass_through(int signal, uint32_t tid) {
  uint32_t reporter = g_reporter.load();
  if (reporter != 0 && reporter != tid) {
    // Another thread is reporting and will end the process.
    timespec tick{0, 10 * 1000 * 1000};
    for (int waited = 0; waited < kWaitForReporterMs; waited += 10) nanosleep(&tick, nullptr);
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  raise(signal);
}

// Hands a fault to the handler that was in place before the crash log; with
// none (or one that ignores it) the process ends as it would have.
void pass_to_previous(int signal, siginfo_t* info, void* context, uint32_t tid) {
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    if (kSignals[i] != signal) continue;
    const struct sigaction& previous = g_previous[i];
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
      return;
    }
  }
  pass_through(signal, tid);
}

}  // namespace

CrashlogFault crashlog_classify(int signal, const siginfo_t* info, const void* context) {
  CrashlogFault fault{0, nullptr, reinterpret_cast<uint64_t>(info->si_addr)};
  if (info->si_code <= 0) return fault;  // sent by a process, not a fault
  const auto* uc = static_cast<const ucontext_t*>(context);
  switch (signal) {
    case SIGSEGV: {
      uintptr_t low = t_stack_low;
      uintptr_t at = static_cast<uintptr_t>(fault.address);
      if (low != 0 && at < low + kStackEndAbove && at + kStackEndBelow >= low) {
        fault.code = kStackOverflow;
        return fault;
      }
      fault.code = kAccessViolation;
      fault.access = "read";
      if (info->si_code != SI_KERNEL && uc != nullptr) {  // a page fault, not a protection fault
        uint64_t bits = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
        if (bits & kPageFaultFetch)
          fault.access = "exec";
        else if (bits & kPageFaultWrite)
          fault.access = "write";
      }
      return fault;
    }
    case SIGBUS:
      if (info->si_code == BUS_ADRALN) fault.code = kMisaligned;
      return fault;
    case SIGILL:
      fault.code =
          info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? kPrivilegedInstruction : kIllegalInstruction;
      return fault;
    case SIGFPE:
      if (info->si_code == FPE_INTDIV) fault.code = kIntegerDivideByZero;
      return fault;
  }
  return fault;
}

void crashlog_frame(const char* label, uint64_t address) {
  const char* name = nullptr;
  uint64_t offset = address;
  Dl_info info{};
  if (address != 0 && dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fbase != nullptr &&
      info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
    name = info.dli_fname;
    for (const char* p = info.dli_fname; *p != '\0'; ++p)
      if (*p == '/') name = p + 1;
    offset = address - reinterpret_cast<uint64_t>(info.dli_fbase);
  }
  if (name == nullptr || *name == '\0') {
    name = "?";
    offset = address;
  }
  Line line;
  line.put("[crash] ");
  line.put(label);
  line.put(" ");
  line.put(name);
  line.put("+0x");
  line.hex(offset);
  line.put(" (pc 0x");
  line.hex(address);
  line.put(")\n");
  line.emit();
}

void crashlog_filter(int signal, siginfo_t* info, void* context) {
  clear_alignment_check();
  const uint32_t tid = current_tid();
  if (g_walking != 0 && g_reporter.load() == tid) siglongjmp(g_walk_jump, 1);

  CrashlogPassOn pass_on = g_pass_on.load();
  if (pass_on != nullptr && pass_on(signal, info, context)) return pass_to_previous(signal, info, context, tid);

  // Faults another part of the runtime explains are its own to report.
  CrashlogFirstCheck check = g_first_check.load();
  if (check != nullptr && check(signal, info, context)) return pass_through(signal, tid);

  CrashlogFault fault = crashlog_classify(signal, info, context);
  uint32_t none = 0;
  if (fault.code == 0 || !g_reporter.compare_exchange_strong(none, tid)) return pass_through(signal, tid);
  report(fault, static_cast<ucontext_t*>(context), tid);
  pass_through(signal, tid);
}

void crashlog_fatal_end(const char* reason, void (*report)(const char* reason)) {
  static std::atomic<std::thread::id> reporter{};
  std::thread::id none{};
  const std::thread::id self = std::this_thread::get_id();
  if (reporter.compare_exchange_strong(none, self)) {
    if (report != nullptr) report(reason);
  } else if (none != self) {
    // Another thread reports and ends the process.
    for (;;) pause();
  }
  _exit(1);
}

void crashlog_set_first_check(CrashlogFirstCheck check) { g_first_check.store(check); }

void crashlog_set_pass_on(CrashlogPassOn check) { g_pass_on.store(check); }

bool crashlog_installed() { return g_installed.load(); }

void crashlog_install() {
  if (g_install_ran.exchange(true)) return;
  const char* v = std::getenv("TRX_WIN_CRASHLOG");
  if (v == nullptr || v[0] == '\0' || v[0] == '0') return;

  if (pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0) g_probe[0] = g_probe[1] = -1;
  // The first use of the unwinder and of dladdr loads and binds what they
  // need; done here, not in the handler.
  _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);
  Dl_info info;
  dladdr(reinterpret_cast<void*>(&crashlog_install), &info);
  has_unwind_data(reinterpret_cast<uint64_t>(&crashlog_install));

  // This runs on the main thread, while the program loads.
  t_stack_low = stack_low_end();
  t_alt_stack = alt_stack_start();

  struct sigaction sa {};
  sa.sa_sigaction = crashlog_filter;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &sa, &g_previous[i]);
  g_installed.store(true);
}

void crashlog_thread_begin() {
  if (!g_installed.load()) return;
  t_stack_low = stack_low_end();
  t_alt_stack = alt_stack_start();
}

void crashlog_thread_end() {
  alt_stack_end(t_alt_stack);
  t_alt_stack = nullptr;
  t_stack_low = 0;
}

namespace {
// Before main, so the start-up is covered too.
__attribute__((constructor(101))) void crashlog_at_load() { crashlog_install(); }
}  // namespace
