/*
 * Runs guest ARM and Thumb code through the Dynarmic recompiler and hands the guest's SVCs to host
 * functions. guest_call_113 loads the registers and enters run_loop, which runs the guest until a
 * callback leaves a number in cpu.pending through Cpu::Halt; the loop then serves a hook, serves a
 * stub, or returns on number 0. Stubs that do not call back into the guest are usually served
 * inside Cpu::CallSVC without leaving the recompiler. Threads share the stub table and the code
 * ranges, where an entry is filled first and then published by a release store of the count. Guest
 * memory and stub 0 must exist before a context runs, which guest_context_new_113 sees to.
 */
#include "engine113/jit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine113/cpu.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/log113.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

using Dynarmic::HaltReason;

// Tells a hook index from a stub number in Cpu::pending: hook 5 is pending as 0x80000005. An SVC
// immediate has at most 24 bits, so no stub number reaches this bit.
constexpr uint32_t kHookBit = 0x80000000;
// The traps a hooked instruction reads as while translating.
constexpr uint32_t kThumbTrapSvc = 0xFF;
constexpr uint32_t kArmTrapSvc = 0xFFFFFF;
constexpr uint32_t kThumbTrap = 0xDF00 | kThumbTrapSvc;  // SVC #255
constexpr uint32_t kArmTrap = 0xEF000000 | kArmTrapSvc;  // SVC #0xFFFFFF
constexpr uint32_t kBxLr = 0xE12FFF1E;
constexpr uint32_t kCpsrUser = 0x10;
constexpr uint32_t kCpsrThumb = 0x20;
constexpr uint32_t kCpsrBigEndian = 0x200;
constexpr uint32_t kFpscrModeMask = 0x07F70000;
constexpr uint64_t kTicksRemaining = 0x10000000000;
constexpr size_t kCodeCacheSize = size_t{128} << 20;
constexpr uint32_t kMaxCodeRanges = 64;

// The host function behind one SVC number, with its statistics. ms grows only while timing is on.
struct Stub {
  GuestShim113 fn = nullptr;
  const char* name = nullptr;
  // Such a stub must be served by run_loop, because guest_call_113 stops the program when the
  // recompiler is still executing.
  bool calls_guest = false;
  std::atomic<uint32_t> calls{0};
  std::atomic<double> ms{0.0};
};

// Reserved for every stub number, so that entries never move while other
// threads serve stubs during an append; published by g_stub_count.
// Constant-initialised: the pages stay untouched until stubs are added.
constinit Stub g_stubs[kJitStubCapacity];
std::atomic<uint32_t> g_stub_count{0};
std::mutex g_stub_lock;

// The half-open range [start, end) of guest addresses that may be translated. read_only also lets
// loads from it be folded into constants.
struct CodeRange {
  std::atomic<uint32_t> start{0};
  std::atomic<uint32_t> end{0};
  std::atomic<bool> read_only{false};
};
constinit CodeRange g_code_ranges[kMaxCodeRanges];
std::atomic<uint32_t> g_code_range_count{0};
std::mutex g_code_range_lock;

std::atomic<uint64_t> g_translated{0};
// Data accesses that reached the callbacks instead of going straight to host memory.
std::atomic<uint64_t> g_slow_memory{0};

std::atomic<bool> g_trace{false};
std::atomic<bool> g_timing{false};
std::atomic<bool> g_hooks_off{false};  // test builds: TRX113_NO_HOOKS
std::atomic<bool> g_step_mode{false};  // test builds: TRX113_STEP
std::atomic<JitBlockRecorder> g_recorder{nullptr};

// The context made last on this thread; null on a thread that made none.
thread_local GuestContext113* t_current = nullptr;

// Every context, so that none is lost when its thread ends.
struct Contexts {
  std::mutex lock;
  std::vector<GuestContext113*> all;
};
Contexts& contexts() {
  // Allocated once and never deleted, so the list outlives static destruction at exit.
  static Contexts* c = new Contexts;
  return *c;
}

void ensure_memory() {
  if (guest_memory_base() == nullptr && guest_memory_init() != 0) guest_fatal_113("no guest memory");
}

// The caller holds g_stub_lock. Stub n gets 8 bytes of ARM code at kGuestStubBase + 8 * n, an SVC
// #n and a BX LR: stub 3 lies at base + 24 as 0xEF000003, 0xE12FFF1E.
uint32_t register_locked(GuestShim113 fn, const char* name) {
  const uint32_t n = g_stub_count.load(std::memory_order_relaxed);
  if (n > kJitStubCapacity - 1) guest_fatal_113("too many stubs");
  Stub& s = g_stubs[n];
  s.fn = fn;
  s.name = name;
  // qsort's comparison function is guest code, so this stub has to leave the recompiler. The match
  // is by the registered name's text.
  s.calls_guest = name != nullptr && std::strcmp(name, "qsort") == 0;
  const uint32_t address = kGuestStubBase + 8 * n;
  const uint32_t code[2] = {0xEF000000 | n, kBxLr};
  std::memcpy(guest_memory_base() + address, code, sizeof code);
  // Comes last: a reader that sees the new count also sees the filled entry and its code words.
  g_stub_count.store(n + 1, std::memory_order_release);
  return address;
}

// Claims number 0 for the return stub before any other stub can take it, since run_loop reads 0 as
// the end of a guest call. The unlocked check is the quick path; the one under the lock keeps two
// threads from both registering it.
void ensure_return_stub() {
  if (g_stub_count.load(std::memory_order_acquire) != 0) return;
  ensure_memory();
  std::lock_guard<std::mutex> hold(g_stub_lock);
  if (g_stub_count.load(std::memory_order_relaxed) == 0) register_locked(nullptr, "<return>");
}

// The location descriptor of a block at pc, as the recompiler forms it.
uint64_t block_descriptor(uint32_t pc, uint32_t cpsr, uint32_t fpscr) {
  // Gathers the split IT state: CPSR bits 25 and 26 become bits 0 and 1, CPSR bits 10 to 15 become
  // bits 2 to 7.
  const uint32_t it = ((cpsr >> 25) & 3) | ((cpsr >> 8) & 0xFC);
  const uint64_t upper = (fpscr & kFpscrModeMask) | ((cpsr & kCpsrThumb) ? 1 : 0) | ((cpsr & kCpsrBigEndian) ? 2 : 0) |
                         (uint64_t{it} << 8);
  // For Thumb code at 0x8000 with no IT state and FPSCR 0 the upper word is 1, giving
  // 0x0000000100008000.
  return pc | upper << 32;
}

// The measured time includes any guest code the shim calls, and the stubs that code uses in turn.
void call_shim(Stub& s, uint32_t number, GuestContext113* ctx) {
  if (s.fn == nullptr) guest_fatal_113("svc #%u: no such stub (pc %#x)", number, ctx->r[15]);
  if (!g_timing.load(std::memory_order_relaxed)) {
    s.fn(ctx);
    return;
  }
  const uint64_t start = host_monotonic_ns();
  s.fn(ctx);
  s.ms.fetch_add(static_cast<double>(host_monotonic_ns() - start) / 1e6, std::memory_order_relaxed);
}

void count_stub(Cpu& cpu, Stub& s) {
  // One writer per context: no locked add for the total.
  cpu.stub_calls.store(cpu.stub_calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // Contexts on different threads share this counter, so it needs the atomic add.
  s.calls.fetch_add(1, std::memory_order_relaxed);
}

// The hooked instruction, once, from its original words.
void step_original(Cpu& cpu, const JitHook* hook) {
  // pc is past the trap when the hook was reached through an SVC, so it goes back to the hooked
  // instruction.
  cpu.jit->Regs()[15] = hook->address;
  // While this is set, MemoryReadCode returns the original word instead of the trap; otherwise the
  // step would raise the same hook again. hook_step makes CallSVC stop the program if the
  // instruction is itself an SVC.
  cpu.single_step = true;
  cpu.hook_step = hook;
  cpu.jit->Step();
  cpu.single_step = false;
  cpu.hook_step = nullptr;
}

// Serves a hook with the recompiler halted, so its functions may call guest code. A hook without a
// replacement observes and then runs the original instruction; a replacement chooses by its result
// where the guest goes on.
void serve_hook(Cpu& cpu, uint32_t index) {
  GuestContext113* ctx = cpu.ctx;
  auto& regs = cpu.jit->Regs();
  const JitHook* hook = jit_hook_at(index);
  if (hook == nullptr) guest_fatal_113("svc #%u: no such stub (pc %#x)", kHookBit | index, regs[15]);
  auto* counted = const_cast<JitHook*>(hook);
  if (hook->replacement == nullptr) {
    // A pre-function observes a copy of the registers.
    uint32_t saved[16];
    // ctx->r is restored afterwards and never copied back to the guest, so register changes made
    // by the pre-function have no effect.
    std::memcpy(saved, ctx->r, sizeof saved);
    std::memcpy(ctx->r, regs.data(), sizeof ctx->r);
    ctx->r[15] = hook->address;
    counted->count.fetch_add(1, std::memory_order_relaxed);
    hook->pre(ctx, hook->address, hook->value);
    std::memcpy(ctx->r, saved, sizeof saved);
    step_original(cpu, hook);
    return;
  }
  counted->count.fetch_add(1, std::memory_order_relaxed);
  std::memcpy(ctx->r, regs.data(), sizeof ctx->r);
  ctx->r[15] = hook->address;
  // Runs on the same registers the replacement gets, so a change made here reaches both the
  // replacement and the guest.
  if (hook->chained_pre != nullptr) hook->chained_pre(ctx, hook->address, hook->chained_value);
  const int result = hook->replacement(ctx, hook->address, hook->value);
  std::memcpy(regs.data(), ctx->r, sizeof ctx->r);
  switch (result) {
    case kJitHookContinue:
      // The replacement picks the next pc. Bit 0 is dropped and the ARM or Thumb state stays as it
      // was.
      regs[15] = ctx->r[15] & ~1u;
      break;
    case kJitHookReturn:
      regs[15] = ctx->r[14] & ~1u;
      // Acts as BX LR: with lr 0x8001 the guest goes on at 0x8000 in Thumb state, with lr 0x8000
      // in ARM state.
      cpu.jit->SetCpsr((cpu.jit->Cpsr() & ~kCpsrThumb) | ((ctx->r[14] & 1) ? kCpsrThumb : 0));
      break;
    default:
      // The original instruction runs with the replacement's register changes, except pc, which
      // step_original sets to the hook's address.
      step_original(cpu, hook);
      break;
  }
}

// A stub served by the loop: it may call guest code, and all its register
// changes reach the guest.
void serve_stub(Cpu& cpu, uint32_t number) {
  GuestContext113* ctx = cpu.ctx;
  auto& regs = cpu.jit->Regs();
  Stub& s = g_stubs[number];
  count_stub(cpu, s);
  std::memcpy(ctx->r, regs.data(), sizeof ctx->r);
  if (g_trace.load(std::memory_order_relaxed))
    log_printf_113("[svc] %s (r0 %#x r1 %#x r2 %#x r3 %#x lr %#x pc %#x cpsr %#x)\n", s.name, ctx->r[0], ctx->r[1],
                   ctx->r[2], ctx->r[3], ctx->r[14], ctx->r[15], cpu.jit->Cpsr());
  call_shim(s, number, ctx);
  std::memcpy(regs.data(), ctx->r, sizeof ctx->r);
  // Normally pc is already at the BX LR after the SVC. A shim may set another pc; bit 0 is dropped
  // because the CPSR holds the Thumb state.
  regs[15] &= ~1u;
}

// Runs until the recompiler halts (test builds under TRX113_STEP: one
// instruction, hooks served before the instruction they sit on).
HaltReason run_once(Cpu& cpu) {
  if (!g_step_mode.load(std::memory_order_relaxed)) return cpu.jit->Run();
  if (!g_hooks_off.load(std::memory_order_relaxed)) {
    // Code read for single steps carries no traps, so the hook is looked up by pc and reported
    // just as CallSVC would report it.
    const int32_t index = jit_hook_index(cpu.jit->Regs()[15]);
    if (index >= 0) {
      cpu.Halt(kHookBit | static_cast<uint32_t>(index));
      return HaltReason::UserDefined1;
    }
  }
  cpu.single_step = true;
  const HaltReason reason = cpu.jit->Step();
  cpu.single_step = false;
  return reason;
}

// Serves halts until the guest function returns through stub 0 or the context is told to leave.
// Nested guest calls run their own loop on the same Cpu, which is why guest_call_113 saves pending
// and stopped.
void run_loop(Cpu& cpu) {
  auto& regs = cpu.jit->Regs();
  for (;;) {
    if (cpu.leave.load(std::memory_order_acquire)) return;
    // Cleared before the run, so a nonzero value afterwards means that Halt stored a number in
    // pending.
    cpu.stopped = 0;
    const HaltReason reason = run_once(cpu);
    // A halt request stays set until cleared and would end the next run at once. This matters
    // above all for a hook found by run_once, where no run consumed it.
    cpu.jit->ClearHalt(HaltReason::UserDefined1);
    if (cpu.leave.load(std::memory_order_acquire)) return;
    if (cpu.stopped == 0) {
      if (g_step_mode.load(std::memory_order_relaxed) && Dynarmic::Has(reason, HaltReason::Step)) continue;
      // A cache invalidation asked for inside a callback ends Run by itself.
      if (reason == HaltReason::CacheInvalidation) continue;
      guest_fatal_113("JIT stopped without an SVC at pc %#x", regs[15]);
    }
    const uint32_t number = cpu.pending;
    if (number & kHookBit) {
      serve_hook(cpu, number & ~kHookBit);
      continue;
    }
    // SVC #0 is the return stub: the called guest function has returned.
    if (number == 0) return;
    if (number >= g_stub_count.load(std::memory_order_acquire))
      guest_fatal_113("svc #%u: no such stub (pc %#x)", number, regs[15]);
    serve_stub(cpu, number);
  }
}

void read_step_switch() {
#if TRX_TEST_HOOKS
  // Being set is enough, even to an empty value or 0, unlike TRX113_STUBTIME, which counts as off
  // when empty or starting with 0.
  g_step_mode.store(std::getenv("TRX113_STEP") != nullptr);
#else
  log_test_hook_ignored("TRX113_STEP");
#endif
}

bool no_select_switch() {
#if TRX_TEST_HOOKS
  return std::getenv("TRX113_NO_SELECT") != nullptr;
#else
  log_test_hook_ignored("TRX113_NO_SELECT");
  return false;
#endif
}

bool no_inline_switch() {
#if TRX_TEST_HOOKS
  return std::getenv("TRX113_NO_INLINE_SVC") != nullptr;
#else
  log_test_hook_ignored("TRX113_NO_INLINE_SVC");
  return false;
#endif
}

// At load: the shims' timing and the hooks' test switch.
__attribute__((constructor)) void jit_engine_load() {
  const char* timing = std::getenv("TRX113_STUBTIME");
  g_timing.store(timing != nullptr && timing[0] != '\0' && timing[0] != '0');
#if TRX_TEST_HOOKS
  g_hooks_off.store(std::getenv("TRX113_NO_HOOKS") != nullptr);
#else
  log_test_hook_ignored("TRX113_NO_HOOKS");
#endif
}

}  // namespace

// ---- Cpu ---------------------------------------------------------------------------------

Cpu::Cpu(GuestContext113* context) : ctx(context) {
  // The switches are read once, for the first Cpu; later ones reuse the values.
  static const bool no_inline_svc = no_inline_switch();
  no_inline = no_inline_svc ? 1 : 0;
  static const bool no_select = no_select_switch();
  selects = !no_select;
  Dynarmic::A32::UserConfig config;
  config.callbacks = this;
  config.processor_id = 0;
  config.global_monitor = nullptr;
  config.arch_version = Dynarmic::A32::ArchVersion::v5TE;
  config.optimizations = Dynarmic::all_safe_optimizations;
  config.unsafe_optimizations = false;
  config.page_table = nullptr;
  // Guest memory must be set up by now, as translated code adds this base to guest addresses. An
  // access that faults there is retried through the Memory callbacks, where Data checks it.
  config.fastmem_pointer = guest_memory_base();
  config.recompile_on_fastmem_failure = true;
  config.fastmem_exclusive_access = false;
  config.recompile_on_exclusive_fastmem_failure = true;
  config.hook_isb = false;
  config.hook_hint_instructions = false;
  config.define_unpredictable_behaviour = true;
  // With no cycle budget a run ends by a halt request, not after a number of instructions.
  config.enable_cycle_counting = false;
  config.code_cache_size = kCodeCacheSize;
  jit = std::make_unique<Dynarmic::A32::Jit>(config);
}

Cpu::~Cpu() = default;

// Supplies the code word for translation, with traps in place of hooked instructions. The guest's
// memory is never changed, so guest code that reads itself sees the original bytes.
std::optional<std::uint32_t> Cpu::MemoryReadCode(VAddr vaddr) {
  if (!jit_code_readable(vaddr)) return std::nullopt;
  uint32_t word;
  std::memcpy(&word, guest_memory_base() + vaddr, sizeof word);
  if (single_step) return word;
  const bool thumb = (jit->Cpsr() & kCpsrThumb) != 0;
  uint32_t trapped = 0;
  if (jit_hooks_any() && !g_hooks_off.load(std::memory_order_relaxed)) {
    if (thumb) {
      // A Thumb word holds two halfwords, each with its own address. With a hook at 0x1002 only,
      // the word 0x4770B510 at 0x1000 becomes 0xDFFFB510 and trapped is 2. Halfwords claimed by
      // cond_select keep their bits even when hooked.
      if (!cond_select.claims(vaddr) && jit_hook_index(vaddr) >= 0) {
        word = (word & 0xFFFF0000u) | kThumbTrap;
        trapped |= 1;
      }
      if (!cond_select.claims(vaddr + 2) && jit_hook_index(vaddr + 2) >= 0) {
        word = (word & 0x0000FFFFu) | (kThumbTrap << 16);
        trapped |= 2;
      }
    } else if (jit_hook_index(vaddr) >= 0) {
      word = kArmTrap;
      trapped = 1;
    }
  }
  return selects ? cond_select.code_word(vaddr, word, thumb, trapped) : word;
}

void Cpu::PreCodeTranslationHook(bool is_thumb, VAddr pc, Dynarmic::A32::IREmitter& ir) {
  g_translated.fetch_add(1, std::memory_order_relaxed);
  if (single_step) return;
  const uint32_t cpsr = jit->Cpsr();
  // True for the instruction the guest is about to execute, in its current state; the instructions
  // translated after it in the same block have another pc. The recorder thus gets one descriptor
  // per translated block.
  const bool block_start = pc == jit->Regs()[15] && is_thumb == ((cpsr & kCpsrThumb) != 0);
  if (selects) cond_select.before(is_thumb, pc, block_start, ir);
  const JitBlockRecorder recorder = g_recorder.load(std::memory_order_acquire);
  if (recorder != nullptr && block_start) recorder(block_descriptor(pc, cpsr, jit->Fpscr()));
}

std::uint64_t Cpu::GetTicksForCode(bool, VAddr, std::uint32_t) { return 1; }

// Turns a guest address into a host pointer for the accesses that come through the callbacks, or
// stops the program with the guest's pc and lr.
std::uint8_t* Cpu::Data(VAddr vaddr, std::uint32_t size, const char* access) {
  g_slow_memory.fetch_add(1, std::memory_order_relaxed);
  const auto& regs = jit->Regs();
  // The sum is taken in 64 bits: 8 bytes at 0xFFFFFFFC would wrap to 4 in 32 bits and pass the
  // check.
  if (vaddr < kGuestLowEnd || uint64_t{vaddr} + size > kGuestSpaceSize)
    guest_fatal_113("guest %s at %#x (pc %#x, lr %#x)", access, vaddr, regs[15], regs[14]);
  if (guest_stack_gap_touches(vaddr, size))
    guest_fatal_113("guest stack overflow: %s at %#x (pc %#x, lr %#x)", access, vaddr, regs[15], regs[14]);
  return guest_memory_base() + vaddr;
}

std::uint8_t Cpu::MemoryRead8(VAddr vaddr) { return *Data(vaddr, 1, "read8"); }

std::uint16_t Cpu::MemoryRead16(VAddr vaddr) {
  std::uint16_t v;
  // memcpy because the guest address, and so the host pointer, may be unaligned.
  std::memcpy(&v, Data(vaddr, 2, "read16"), 2);
  return v;
}

std::uint32_t Cpu::MemoryRead32(VAddr vaddr) {
  std::uint32_t v;
  std::memcpy(&v, Data(vaddr, 4, "read32"), 4);
  return v;
}

std::uint64_t Cpu::MemoryRead64(VAddr vaddr) {
  std::uint64_t v;
  std::memcpy(&v, Data(vaddr, 8, "read64"), 8);
  return v;
}

void Cpu::MemoryWrite8(VAddr vaddr, std::uint8_t value) { *Data(vaddr, 1, "write8") = value; }

void Cpu::MemoryWrite16(VAddr vaddr, std::uint16_t value) { std::memcpy(Data(vaddr, 2, "write16"), &value, 2); }

void Cpu::MemoryWrite32(VAddr vaddr, std::uint32_t value) { std::memcpy(Data(vaddr, 4, "write32"), &value, 4); }

void Cpu::MemoryWrite64(VAddr vaddr, std::uint64_t value) { std::memcpy(Data(vaddr, 8, "write64"), &value, 8); }

// False reports a failed exclusive store. The configured ARMv5TE has no LDREX or STREX, so guest
// code is not expected to get here.
bool Cpu::MemoryWriteExclusive8(VAddr, std::uint8_t, std::uint8_t) { return false; }
bool Cpu::MemoryWriteExclusive16(VAddr, std::uint16_t, std::uint16_t) { return false; }
bool Cpu::MemoryWriteExclusive32(VAddr, std::uint32_t, std::uint32_t) { return false; }
bool Cpu::MemoryWriteExclusive64(VAddr, std::uint64_t, std::uint64_t) { return false; }
// Loads from a fixed address in a read-only code range (Thumb literal pools
// above all) become constants of the translated block.
bool Cpu::IsReadOnlyMemory(VAddr vaddr) { return jit_read_only(vaddr); }

void Cpu::InterpreterFallback(VAddr pc, size_t num_instructions) {
  guest_fatal_113("interpreter fallback at %#x (%zu instructions)", pc, num_instructions);
}

// Called from a callback: the number waits in pending while the recompiler unwinds to run_loop,
// which serves it.
void Cpu::Halt(uint32_t number) {
  pending = number;
  stopped = 1;
  jit->HaltExecution(HaltReason::UserDefined1);
}

// Makes the context give up guest execution for good, nested calls included, since each run_loop
// tests leave before and after a run. A guest_call_113 made later returns without executing guest
// code.
void jit_leave_request(GuestContext113* ctx) {
  Cpu& cpu = *ctx->cpu;
  // Set before the halt, so that the loop finds it when the run ends.
  cpu.leave.store(true, std::memory_order_release);
  // Ends a Run in progress (or the next one) at a block boundary; never
  // cleared, so that no later Run on the context executes guest code.
  cpu.jit->HaltExecution(HaltReason::UserDefined3);
}

void Cpu::CallSVC(std::uint32_t swi) {
  if (hook_step != nullptr) guest_fatal_113("hook %s: the first instruction raised an SVC", hook_step->name);
  auto& regs = jit->Regs();
  if (swi == kThumbTrapSvc || swi == kArmTrapSvc) {
    const bool thumb = (jit->Cpsr() & kCpsrThumb) != 0;
    // The state decides which number is the trap: ARM code with SVC #255 is stub 255's own code,
    // not a Thumb trap.
    if (swi == (thumb ? kThumbTrapSvc : kArmTrapSvc)) {
      // pc is past the trap.
      const int32_t index = jit_hook_index(regs[15] - (thumb ? 2 : 4));
      if (index >= 0) return Halt(kHookBit | static_cast<uint32_t>(index));
    }
  }
  if (swi == 0) return Halt(0);
  // Unknown numbers also go to the loop, which stops the program with the number and pc.
  if (swi >= g_stub_count.load(std::memory_order_acquire) || no_inline != 0 || g_stubs[swi].calls_guest)
    return Halt(swi);

  // Inline: only r0 and r1 come back.
  Stub& s = g_stubs[swi];
  std::memcpy(ctx->r, regs.data(), sizeof ctx->r);
  count_stub(*this, s);
  if (g_trace.load(std::memory_order_relaxed))
    log_printf_113("[svc] %s (r0 %#x r1 %#x r2 %#x r3 %#x lr %#x)\n", s.name, ctx->r[0], ctx->r[1], ctx->r[2],
                   ctx->r[3], ctx->r[14]);
  call_shim(s, swi, ctx);
  // These are the result registers of the ARM calling convention. Changes a shim makes to other
  // registers, such as sp or pc, are dropped here; they reach the guest only through serve_stub.
  regs[0] = ctx->r[0];
  regs[1] = ctx->r[1];
}

void Cpu::ExceptionRaised(VAddr pc, Dynarmic::A32::Exception exception) {
  using Dynarmic::A32::Exception;
  switch (exception) {
    case Exception::Yield:
    case Exception::PreloadData:
    case Exception::PreloadDataWithIntentToWrite:
    case Exception::PreloadInstruction:
      // Hints: ignoring them changes no guest result.
      return;
    default:
      guest_fatal_113("guest exception %d at pc %#x (lr %#x)", static_cast<int>(exception), pc, jit->Regs()[14]);
  }
}

void Cpu::InstructionSynchronizationBarrierRaised() {}
void Cpu::AddTicks(std::uint64_t) {}
// The same large amount at each query, with AddTicks ignoring what was used, so the guest never
// runs out of ticks.
std::uint64_t Cpu::GetTicksRemaining() { return kTicksRemaining; }

// ---- Contexts and guest calls -------------------------------------------------------------

GuestContext113* guest_context_new_113(uint32_t stack_size) {
  // Both steps precede the Cpu: its constructor takes the memory base, and stub 0 is where guest
  // calls return to.
  ensure_memory();
  ensure_return_stub();
  auto* ctx = new GuestContext113{};
  ctx->cpu = new Cpu(ctx);
  ctx->r[13] = guest_stack_alloc(stack_size);
  {
    Contexts& c = contexts();
    std::lock_guard<std::mutex> hold(c.lock);
    c.all.push_back(ctx);
  }
  t_current = ctx;
  return ctx;
}

GuestContext113* guest_current_context_113() { return t_current; }

// Calls a guest function and returns r0 in the low and r1 in the high half. It nests: a shim or
// hook may call it while its own guest code is halted, so the whole register state is saved and
// put back. Bit 0 of the address selects Thumb.
uint64_t guest_call_113(GuestContext113* ctx, uint32_t address, uint32_t count, const uint32_t* args) {
  static std::once_flag step_switch;
  // TRX113_STEP is read at the first guest call of the process; setting it later has no effect.
  std::call_once(step_switch, read_step_switch);
  Cpu& cpu = *ctx->cpu;
  Dynarmic::A32::Jit& jit = *cpu.jit;
  if (jit.IsExecuting()) guest_fatal_113("guest call to %#x from inside the recompiler", address);

  const std::array<uint32_t, 16> saved_regs = jit.Regs();
  const uint32_t saved_cpsr = jit.Cpsr();
  uint32_t saved_ctx[16];
  std::memcpy(saved_ctx, ctx->r, sizeof saved_ctx);
  const uint32_t saved_pending = cpu.pending;
  const uint8_t saved_stopped = cpu.stopped;

  // Arguments 5 on at sp', 8-aligned.
  const uint32_t words = count > 4 ? count : 4;
  // Starts from ctx->r[13], which inside a shim is the calling guest code's sp, so a nested call
  // stays below its frame. With 7 arguments and r13 at 0x1000, sp is 0x1000 - 12 = 0xFF4, aligned
  // down to 0xFF0, and arguments 5 to 7 lie at 0xFF0, 0xFF4 and 0xFF8.
  const uint32_t sp = (ctx->r[13] - (words * 4 - 16)) & ~7u;
  if (count > 4) {
    const uint64_t bytes = uint64_t{count - 4} * 4;
    std::memcpy(guest_span_113(sp, bytes, "guest_call_113"), args + 4, static_cast<size_t>(bytes));
  }
  auto& regs = jit.Regs();
  for (uint32_t i = 0; i < 4; ++i) regs[i] = i < count ? args[i] : 0;
  regs[13] = sp;
  // The function's return lands on the stub's SVC #0, which ends run_loop.
  regs[14] = kGuestReturnStub;
  regs[15] = address & ~1u;
  jit.SetCpsr(kCpsrUser | ((address & 1) ? kCpsrThumb : 0));
  ++ctx->depth;

  run_loop(cpu);

  --ctx->depth;
  const uint64_t result = regs[0] | uint64_t{regs[1]} << 32;
  regs = saved_regs;
  jit.SetCpsr(saved_cpsr);
  // A calling shim finds its arguments in ctx->r again, for guest_arg_113 too.
  std::memcpy(ctx->r, saved_ctx, sizeof saved_ctx);
  cpu.pending = saved_pending;
  cpu.stopped = saved_stopped;
  return result;
}

// n counts words from 0: 0 to 3 are registers, 4 is at sp, 6 at sp + 8. Valid while ctx->r still
// holds the registers of the stub's entry.
uint32_t guest_arg_113(GuestContext113* ctx, uint32_t n) {
  if (n < 4) return ctx->r[n];
  return guest_load_113<uint32_t>(ctx->r[13] + 4 * (n - 4), "guest argument");
}

// ---- Stubs ------------------------------------------------------------------------------------

uint32_t jit_stub_register(GuestShim113 fn, const char* name) {
  // Before the lock, because it takes the same non-recursive mutex.
  ensure_return_stub();
  std::lock_guard<std::mutex> hold(g_stub_lock);
  return register_locked(fn, name);
}

const char* jit_stub_name(uint32_t address) {
  if (address < kGuestStubBase) return nullptr;
  // An address anywhere in a stub's 8 bytes names it: base + 12 gives stub 1.
  const uint32_t n = (address - kGuestStubBase) / 8;
  if (n >= g_stub_count.load(std::memory_order_acquire)) return nullptr;
  return g_stubs[n].name;
}

uint32_t jit_stub_calls(uint32_t address) {
  if (jit_stub_name(address) == nullptr) return 0;
  return g_stubs[(address - kGuestStubBase) / 8].calls.load(std::memory_order_relaxed);
}

// Prints up to eight stubs that were called, ordered by time when timing is on, otherwise by
// calls. A null title prints nothing and resets the counters. The per-context totals behind
// jit_counters are not reset.
void jit_stub_stats(const char* title, bool reset) {
  const uint32_t count = g_stub_count.load(std::memory_order_acquire);
  if (title != nullptr) {
    const bool timed = g_timing.load(std::memory_order_relaxed);
    struct Row {
      uint32_t number;
      uint32_t calls;
      double ms;
    };
    std::vector<Row> rows;
    // Starts after the return stub, which run_loop handles without counting.
    for (uint32_t n = 1; n < count; ++n) {
      const uint32_t calls = g_stubs[n].calls.load(std::memory_order_relaxed);
      if (calls != 0) rows.push_back({n, calls, g_stubs[n].ms.load(std::memory_order_relaxed)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [timed](const Row& a, const Row& b) { return timed ? a.ms > b.ms : a.calls > b.calls; });
    std::string line = "[stubs] " + std::string(title) + ":";
    char entry[256];
    for (size_t i = 0; i < rows.size() && i < 8; ++i) {
      const Row& r = rows[i];
      if (timed)
        std::snprintf(entry, sizeof entry, " %s %u (%.1f ms)", g_stubs[r.number].name, r.calls, r.ms);
      else
        std::snprintf(entry, sizeof entry, " %s %u", g_stubs[r.number].name, r.calls);
      line += entry;
    }
    log_printf_113("%s\n", line.c_str());
  }
  if (reset || title == nullptr) {
    for (uint32_t n = 0; n < count; ++n) {
      g_stubs[n].calls.store(0, std::memory_order_relaxed);
      g_stubs[n].ms.store(0, std::memory_order_relaxed);
    }
  }
}

#if TRX_TEST_HOOKS
uint32_t jit_stub_test_count() { return g_stub_count.load(std::memory_order_acquire); }

void jit_stub_test_truncate(uint32_t count) {
  std::lock_guard<std::mutex> hold(g_stub_lock);
  const uint32_t n = g_stub_count.load(std::memory_order_relaxed);
  // Stub 0 stays, since guest calls return through it.
  if (count < 1) count = 1;
  if (count >= n) return;
  // Lowered before the entries are cleared, so that a lookup starting afterwards rejects these
  // numbers.
  g_stub_count.store(count, std::memory_order_release);
  for (uint32_t i = count; i < n; ++i) {
    Stub& s = g_stubs[i];
    s.fn = nullptr;
    s.name = nullptr;
    s.calls_guest = false;
    s.calls.store(0, std::memory_order_relaxed);
    s.ms.store(0, std::memory_order_relaxed);
  }
  // Zeroes the code of the dropped stubs: going from 8 stubs to 5 clears 24 bytes from base + 40.
  std::memset(guest_memory_base() + kGuestStubBase + 8 * count, 0, 8 * static_cast<size_t>(n - count));
}
#endif

void jit_stub_trace_set(bool on) { g_trace.store(on); }
bool jit_stub_trace() { return g_trace.load(); }
void jit_stub_timing_set(bool on) { g_timing.store(on); }

// ---- Code ----------------------------------------------------------------------------------------

void jit_code_range_add(uint32_t start, uint32_t end, bool read_only) {
  std::lock_guard<std::mutex> hold(g_code_range_lock);
  const uint32_t n = g_code_range_count.load(std::memory_order_relaxed);
  if (n >= kMaxCodeRanges) guest_fatal_113("too many code ranges");
  g_code_ranges[n].start.store(start, std::memory_order_relaxed);
  g_code_ranges[n].end.store(end, std::memory_order_relaxed);
  g_code_ranges[n].read_only.store(read_only, std::memory_order_relaxed);
  // Publishes the range; readers take no lock and look at entries below the count they loaded.
  g_code_range_count.store(n + 1, std::memory_order_release);
}

// For a range ending at 0x2000, 0x1FF8 still qualifies and 0x1FFC does not, even for a 4-byte
// load.
bool jit_read_only(uint32_t address) {
  const uint32_t n = g_code_range_count.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < n; ++i) {
    const CodeRange& r = g_code_ranges[i];
    // The widest load (8 bytes) from the address lies inside the range.
    if (r.read_only.load(std::memory_order_relaxed) && address >= r.start.load(std::memory_order_relaxed) &&
        uint64_t{address} + 8 <= r.end.load(std::memory_order_relaxed))
      return true;
  }
  return false;
}

bool jit_code_readable(uint32_t address) {
  // In the stub area only registered stubs can be translated; the ranges are not consulted for it.
  if (address >= kGuestStubBase && address < kGuestStubEnd)
    return (address - kGuestStubBase) / 8 < g_stub_count.load(std::memory_order_acquire);
  const uint32_t n = g_code_range_count.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < n; ++i) {
    if (address >= g_code_ranges[i].start.load(std::memory_order_relaxed) &&
        address < g_code_ranges[i].end.load(std::memory_order_relaxed))
      return true;
  }
  return false;
}

#if TRX_TEST_HOOKS
// Removes the first range with exactly these bounds by moving the later ones down a place; without
// a match nothing changes.
void jit_code_range_test_remove(uint32_t start, uint32_t end) {
  std::lock_guard<std::mutex> hold(g_code_range_lock);
  const uint32_t n = g_code_range_count.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < n; ++i) {
    if (g_code_ranges[i].start.load(std::memory_order_relaxed) != start ||
        g_code_ranges[i].end.load(std::memory_order_relaxed) != end)
      continue;
    for (uint32_t j = i + 1; j < n; ++j) {
      g_code_ranges[j - 1].start.store(g_code_ranges[j].start.load(std::memory_order_relaxed),
                                       std::memory_order_relaxed);
      g_code_ranges[j - 1].end.store(g_code_ranges[j].end.load(std::memory_order_relaxed), std::memory_order_relaxed);
      g_code_ranges[j - 1].read_only.store(g_code_ranges[j].read_only.load(std::memory_order_relaxed),
                                           std::memory_order_relaxed);
    }
    g_code_range_count.store(n - 1, std::memory_order_release);
    return;
  }
}
#endif

// Drops translations in the calling thread's current context; other contexts are not touched, and
// a thread without one does nothing.
void jit_invalidate(uint32_t address, uint32_t length) {
  GuestContext113* ctx = t_current;
  if (ctx == nullptr) return;
  // A Thumb address may carry bit 0: 0x8001 with length 4 becomes 0x8000 with length 5, so the end
  // stays the same.
  ctx->cpu->jit->InvalidateCacheRange(address & ~1u, length + (address & 1u));
}

void jit_block_recorder_set(JitBlockRecorder recorder) { g_recorder.store(recorder, std::memory_order_release); }

JitCounters jit_counters() {
  uint64_t stub_calls = 0;
  {
    Contexts& c = contexts();
    // Guards the list against contexts being added; the counters themselves are read while other
    // threads may still raise them.
    std::lock_guard<std::mutex> hold(c.lock);
    for (const GuestContext113* ctx : c.all) stub_calls += ctx->cpu->stub_calls.load(std::memory_order_relaxed);
  }
  return {g_translated.load(std::memory_order_relaxed), stub_calls, g_slow_memory.load(std::memory_order_relaxed)};
}
