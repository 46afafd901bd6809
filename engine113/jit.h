// The recompiler runner: one register context, callback object and
// recompiler per guest thread; the supervisor-call stubs through which guest
// code reaches host shims; guest_call_113, the one way the host runs guest
// code.
//
// Shim convention: a shim is void (GuestContext113*). Its arguments are the
// guest's ARM procedure-call arguments: r0 to r3, then 32-bit words at sp,
// sp + 4 ...; a 64-bit argument takes an even-odd register pair (or an
// 8-byte aligned stack slot); floats travel as raw bits in core registers.
// Results go to r0, and r1 for the high word of a 64-bit result. A shim
// called inline (every stub but "qsort") may change only r0 and r1; every
// other register change is lost. Guest memory is reached through the checked
// helpers of engine113/guest_memory.h.
#pragma once

#include <cstdint>
#include <initializer_list>

class Cpu;

// One per guest thread, zeroed at creation. Between guest calls r13 holds the
// thread's stack top; while a shim or hook runs, r0..r15 hold a copy of the
// recompiler's registers at the call.
struct GuestContext113 {
  uint32_t r[16];  // r13 sp, r14 lr, r15 pc
  Cpu* cpu;        // the thread's callback object, owner of its recompiler
  uint32_t depth;  // guest_call_113 calls active on this context
};

using GuestShim113 = void (*)(GuestContext113* ctx);

// The return stub's address: every guest call returns there.
constexpr uint32_t kGuestReturnStub = 0x0F000000;
constexpr uint32_t kJitStubCapacity = 0x20000;

// Allocates a context with its recompiler and a guest stack of the given
// size (r13 = its top) and makes it the calling thread's current one. The
// guest space is set up first when it is not yet (fatal when it cannot be).
// Contexts are never destroyed.
GuestContext113* guest_context_new_113(uint32_t stack_size);
// The calling thread's context; null on a thread without one.
GuestContext113* guest_current_context_113();

// Runs the guest function at `address` (bit 0 set: Thumb) on the context to
// its return; answers r0 | r1 << 32. Arguments 1 to 4 go to r0..r3, the rest
// to the stack. Calls nest: a shim that calls guest code (the calls-guest
// stub) or a replacement hook may call it on the same context.
uint64_t guest_call_113(GuestContext113* ctx, uint32_t address, uint32_t count, const uint32_t* args);
inline uint64_t guest_call_113(GuestContext113* ctx, uint32_t address, std::initializer_list<uint32_t> args) {
  return guest_call_113(ctx, address, static_cast<uint32_t>(args.size()), args.begin());
}

// Asks the context's thread to leave guest code for good: from its next
// block boundary or stub return on, each guest_call_113 on the context
// returns at once (its result is meaningless). Any thread; the context's
// thread may be inside or outside the recompiler.
void jit_leave_request(GuestContext113* ctx);

// Argument n (0-based) of the call a shim serves: r0..r3, then stack words.
uint32_t guest_arg_113(GuestContext113* ctx, uint32_t n);
inline void guest_return_113(GuestContext113* ctx, uint32_t value) { ctx->r[0] = value; }
inline void guest_return64_113(GuestContext113* ctx, uint64_t value) {
  ctx->r[0] = static_cast<uint32_t>(value);
  ctx->r[1] = static_cast<uint32_t>(value >> 32);
}

// ---- Stubs ---------------------------------------------------------------------------
// Registers a shim as the next stub and answers its guest address
// (0x0F000000 + 8n, ARM code: SVC #n; BX LR). The name is kept by pointer;
// "qsort" is the one stub that calls guest code and so runs outside the
// recompiler. Fatal beyond 0x20000 stubs. Any thread.
uint32_t jit_stub_register(GuestShim113 fn, const char* name);
// The name of the stub at an address; null when there is none.
const char* jit_stub_name(uint32_t address);
// Prints "[stubs] <title>:" with the (at most 8) busiest stubs, by time when
// shims are timed ("TRX113_STUBTIME"), else by calls. With reset, or a null
// title (which prints nothing), every count and time returns to 0.
void jit_stub_stats(const char* title, bool reset);
// Stub tracing: one "[svc] ..." line per served stub while on.
void jit_stub_trace_set(bool on);
bool jit_stub_trace();
// Timing of the shims; read from "TRX113_STUBTIME" when the engine loads.
void jit_stub_timing_set(bool on);
#if TRX_TEST_HOOKS
// Test builds: the number of stubs (the return stub included), and dropping
// the stubs from number `count` on (the return stub always stays): their
// numbers are given out again, with counts and times from 0.
uint32_t jit_stub_test_count();
void jit_stub_test_truncate(uint32_t count);
#endif

// ---- Code ------------------------------------------------------------------------------
// Guest code is read only from registered stubs and the ranges given here
// (the library's executable segments); translating anything else raises a
// guest exception. [start, end). read_only: the guest never writes the range
// (a segment that is not writable), so that loads from fixed addresses in it
// are read once, when their block is translated.
void jit_code_range_add(uint32_t start, uint32_t end, bool read_only = false);
// Whether the code word at `address` may be translated.
bool jit_code_readable(uint32_t address);
// Whether the eight bytes at `address` lie in a read-only code range.
bool jit_read_only(uint32_t address);
#if TRX_TEST_HOOKS
// Test builds: removes the first range equal to one given to
// jit_code_range_add.
void jit_code_range_test_remove(uint32_t start, uint32_t end);
#endif
// Drops translated code of the range on the calling thread's recompiler (so
// that hooks added since take effect there); nothing on a thread without a
// context.
void jit_invalidate(uint32_t address, uint32_t length);

// The recording slot of the warm-block list: called on the translating
// thread once per block the recompiler translates (single steps aside) with
// the block's location descriptor: bits 0-31 pc, 32 Thumb, 33 big-endian,
// 40-47 IT state, 48-58 the FPSCR mode bits (FPSCR & 0x07F70000, << 32).
using JitBlockRecorder = void (*)(uint64_t descriptor);
void jit_block_recorder_set(JitBlockRecorder recorder);

// ---- Counters ----------------------------------------------------------------------------
struct JitCounters {
  uint64_t translated_instructions;
  uint64_t stub_calls;
  uint64_t slow_memory;  // accesses served by the memory callbacks
};
JitCounters jit_counters();
// A stub's call count (0 for no stub).
uint32_t jit_stub_calls(uint32_t address);
