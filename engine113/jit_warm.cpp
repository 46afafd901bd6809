/*
 * Keeps descriptors of translated blocks across runs and feeds them back to the recompiler ahead
 * of use. Loading a list fills a queue; the step takes entries from it in order, sets the guest
 * registers to match and has the block translated, unless it is of a kind it skips. Meanwhile a
 * callback given to the recompiler collects new descriptors, and saving writes them out for the
 * next run. The guest library has to be loaded before the per-user list, since its hash is part of
 * the header that is checked.
 */
#include "engine113/jit_warm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine113/cpu.h"
#include "engine113/jit.h"
#include "engine113/loader113.h"
#include "engine113/log113.h"
#include "runtime/host_layer.h"

namespace {

constexpr char kMagic[] = "trx113-jit-warm 1 ";
constexpr size_t kMagicLength = sizeof kMagic - 1;
constexpr uint64_t kSingleStepBit = uint64_t{1} << 34;
constexpr uint64_t kItBits = uint64_t{0xF} << 40;
// Applied to the descriptor's upper word. The mask's low 16 bits are zero, so the flags at
// descriptor bits 32 to 34 and 40 to 43 never reach FPSCR.
constexpr uint32_t kFpscrModeMask = 0x07F70000;

// One instance serves the whole process. The lock guards all the other fields, and cursor never
// exceeds queue.size().
struct WarmState {
  std::mutex lock;
  std::string path;
  size_t cap = kJitWarmCap;
  bool recording = false;
  std::unordered_set<uint64_t> seen;
  std::vector<uint64_t> recorded;
  // Size of recorded when it last matched the file's distinct entries. Between loads recorded only
  // grows, so comparing sizes is enough to notice a change.
  size_t saved = 0;
  std::vector<uint64_t> queue;
  size_t cursor = 0;
  FILE* record_file = nullptr;
};

WarmState& state() {
  static WarmState* s = new WarmState;  // lives to the end: translating threads may still record
  return *s;
}

void record_block(uint64_t descriptor) {
  if (descriptor & kSingleStepBit) return;
  WarmState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.seen.insert(descriptor).second) return;
  if (s.record_file != nullptr) std::fprintf(s.record_file, "%016" PRIx64 "\n", descriptor);
  // The cast keeps the low 32 bits, the block's pc. Blocks outside the library's code stay out of
  // the per-user list, because check_list refuses the whole file for one of them.
  if (s.recording && s.recorded.size() < s.cap && guest_library_code_contains(static_cast<uint32_t>(descriptor)))
    s.recorded.push_back(descriptor);
}

// A regular file opened for reading (a FIFO is opened without waiting and
// refused); null for anything else.
FILE* open_regular(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Checks the bytes of a per-user list; null when they are good (entries in
// *out), else the reason.
const char* check_list(const std::vector<char>& bytes, size_t cap, std::vector<uint64_t>* out) {
  const size_t n = bytes.size();
  if (n == 0) return "empty";
  // The 1 is the header's line break: with a cap of 150000 the largest accepted file has 82 + 1 +
  // 2550000 = 2550083 bytes.
  if (n > kJitWarmHeaderLength + 1 + cap * kJitWarmEntryLength) return "too large";
  const char* sha = guest_library_sha256();
  if (std::strlen(sha) != 64) return "library hash unknown";
  const std::string header = jit_warm_header() + "\n";
  // The magic is compared on its own first, to tell a different format from a list made for
  // another hash. The length test keeps both memcmp calls inside the buffer.
  if (n < header.size() || std::memcmp(bytes.data(), kMagic, kMagicLength) != 0) return "no version 1 header";
  if (std::memcmp(bytes.data(), header.data(), header.size()) != 0) return "made for another library";
  if ((n - header.size()) % kJitWarmEntryLength != 0) return "truncated or malformed";
  for (size_t at = header.size(); at < n; at += kJitWarmEntryLength) {
    uint64_t value = 0;
    for (size_t i = 0; i < 16; ++i) {
      const int d = hex_digit(bytes[at + i]);
      if (d < 0) return "malformed entry";
      value = value << 4 | static_cast<uint64_t>(d);
    }
    if (bytes[at + 16] != '\n') return "malformed entry";
    if (!guest_library_code_contains(static_cast<uint32_t>(value))) return "entry outside the library's code";
    out->push_back(value);
  }
  return nullptr;
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string jit_warm_header() { return std::string(kMagic) + guest_library_sha256(); }

size_t jit_warm_user_load(const char* path, size_t cap) {
  std::vector<uint64_t> entries;
  if (FILE* f = open_regular(path)) {
    // One byte more than check_list accepts, so a longer file is seen as too large instead of
    // being cut to a size that could pass.
    const size_t limit = kJitWarmHeaderLength + cap * kJitWarmEntryLength + 2;
    std::vector<char> bytes(limit);
    const size_t got = std::fread(bytes.data(), 1, limit, f);
    std::fclose(f);
    bytes.resize(got);
    if (const char* reason = check_list(bytes, cap, &entries)) {
      log_printf_113("jit: per-user warm list %s ignored and deleted (%s)\n", path, reason);
      unlink(path);
      entries.clear();
    }
  }
  WarmState& s = state();
  size_t count;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.path = path;
    s.cap = cap;
    s.recorded.clear();
    for (uint64_t e : entries)
      if (s.seen.insert(e).second) s.recorded.push_back(e);
    s.queue.insert(s.queue.end(), s.recorded.begin(), s.recorded.end());
    s.saved = s.recorded.size();
    s.recording = true;
    count = s.recorded.size();
  }
  jit_block_recorder_set(record_block);
  log_printf_113("jit: per-user warm list %s: %zu blocks (cap %zu)\n", path, count, cap);
  return count;
}

int jit_warm_user_save() {
  WarmState& s = state();
  std::vector<uint64_t> list;
  std::string path;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.recording || s.recorded.size() == s.saved) return 0;
    // The file is written from a copy with the lock released, so that record_block on other
    // threads does not wait for the disk.
    list = s.recorded;
    path = s.path;
  }
  HostSafeWrite w;
  bool ok = host_safe_write_open(&w, path.c_str(), "wb") == 0;
  if (ok) {
    ok = std::fprintf(w.file, "%s\n", jit_warm_header().c_str()) > 0;
    for (size_t i = 0; ok && i < list.size(); ++i) ok = std::fprintf(w.file, "%016" PRIx64 "\n", list[i]) > 0;
    if (ok) {
      ok = host_safe_write_commit(&w) == 0;
    } else {
      std::fclose(w.file);
      unlink(w.temporary.c_str());
    }
  }
  if (!ok) {
    log_printf_113("jit: cannot write %s\n", path.c_str());
    return -1;
  }
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // The copy's size, not recorded.size(): blocks recorded during the write are not in the file
    // and must still count as a change.
    s.saved = list.size();
  }
  log_printf_113("jit: per-user warm list saved, %zu blocks\n", list.size());
  return static_cast<int>(list.size());
}

size_t jit_warm_list_load(const char* path) {
  FILE* f = open_regular(path);
  WarmState& s = state();
  if (f == nullptr) {
    log_printf_113("jit: warm list %s not found\n", path);
    return 0;
  }
  std::vector<uint64_t> values;
  unsigned long long value;
  while (std::fscanf(f, "%llx", &value) == 1)
    if (jit_code_readable(static_cast<uint32_t>(value))) values.push_back(value);
  std::fclose(f);
  size_t size;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.queue.insert(s.queue.end(), values.begin(), values.end());
    size = s.queue.size();
  }
  log_printf_113("jit: warm list %s: %zu blocks\n", path, size);
  return size;
}

void jit_record_open(const char* path) {
  FILE* f = std::fopen(path, "w");
  if (f != nullptr) {
    // Line buffering passes each entry on to the file as its line ends, without waiting for a
    // close.
    setvbuf(f, nullptr, _IOLBF, 0);
    WarmState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.record_file != nullptr) std::fclose(s.record_file);
    s.record_file = f;
  }
  if (f != nullptr) jit_block_recorder_set(record_block);
  log_printf_113("jit: recording translated blocks to %s%s\n", path, f != nullptr ? "" : " (cannot open)");
}

int jit_warm_step(double budget_ms) {
  GuestContext113* ctx = guest_current_context_113();
  if (ctx == nullptr || ctx->cpu == nullptr) return 0;
  Dynarmic::A32::Jit& jit = *ctx->cpu->jit;
  if (jit.IsExecuting()) return 0;
  const uint32_t pc = jit.Regs()[15];
  const uint32_t cpsr = jit.Cpsr();
  const uint32_t fpscr = jit.Fpscr();
  const double start = now_ms();
  WarmState& s = state();
  int translated = 0;
  for (;;) {
    uint64_t d;
    {
      // Held only for the fetch: record_block locks the same non-recursive mutex, and would
      // deadlock if Run called it with the lock still held here.
      std::lock_guard<std::mutex> hold(s.lock);
      if (s.cursor >= s.queue.size()) break;
      d = s.queue[s.cursor++];
    }
    const uint32_t block_pc = static_cast<uint32_t>(d);
    if ((d & kSingleStepBit) || (d & kItBits) || (block_pc >= 0x0F000000 && block_pc <= 0x0FFFFFFF)) continue;
    jit.Regs()[15] = block_pc;
    // 0x10 is user mode, 0x20 the Thumb bit and 0x200 big-endian data. A descriptor with bits 32
    // and 33 both set gives 0x230.
    jit.SetCpsr(0x10 | ((d >> 32) & 1 ? 0x20 : 0) | ((d >> 33) & 1 ? 0x200 : 0));
    jit.SetFpscr(static_cast<uint32_t>(d >> 32) & kFpscrModeMask);
    // With the halt pending, Run translates the block and returns before
    // running any of it.
    jit.HaltExecution(Dynarmic::HaltReason::UserDefined2);
    jit.Run();
    // Left pending, the halt would also stop the next real call.
    jit.ClearHalt(Dynarmic::HaltReason::UserDefined2);
    ++translated;
    // Whatever the budget, up to 8 blocks are translated before the time used is first checked.
    if (translated % 8 == 0 && now_ms() - start >= budget_ms) break;
  }
  // The loop sets only these three registers, so restoring them undoes its changes before the next
  // guest call.
  jit.Regs()[15] = pc;
  jit.SetCpsr(cpsr);
  jit.SetFpscr(fpscr);
  return translated;
}

size_t jit_warm_queue_left() {
  WarmState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.queue.size() - s.cursor;
}

#if TRX_TEST_HOOKS
void jit_warm_test_reset() {
  jit_block_recorder_set(nullptr);
  WarmState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.path.clear();
  s.cap = kJitWarmCap;
  s.recording = false;
  s.seen.clear();
  s.recorded.clear();
  s.saved = 0;
  s.queue.clear();
  s.cursor = 0;
  if (s.record_file != nullptr) std::fclose(s.record_file);
  s.record_file = nullptr;
}

void jit_warm_queue_test_set(const uint64_t* descriptors, size_t count) {
  WarmState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.queue.assign(descriptors, descriptors + count);
  // Has to go back together with the queue: a cursor beyond the end of a shorter queue would make
  // the unsigned difference in jit_warm_queue_left wrap.
  s.cursor = 0;
}
#endif
