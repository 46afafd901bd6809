// The recompiler's callback object: one per guest thread, owner of that
// thread's Dynarmic A32 recompiler. Engine code that drives the recompiler
// itself works through it; shims and hooks see only GuestContext113.
#pragma once

#include <dynarmic/interface/A32/a32.h>
#include <dynarmic/interface/A32/config.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine113/cond_select.h"
#include "engine113/jit.h"

struct JitHook;

class Cpu final : public Dynarmic::A32::UserCallbacks {
 public:
  using VAddr = Dynarmic::A32::VAddr;

  explicit Cpu(GuestContext113* context);
  ~Cpu() override;

  // Code: only stubs and registered code ranges; a hooked instruction reads
  // as its trap, and conditional shapes as selects (cond_select.h), except
  // while single-stepping.
  std::optional<std::uint32_t> MemoryReadCode(VAddr vaddr) override;
  // Counts translated instructions and emits the selects; the first
  // instruction of each block (its pc is the recompiler's r15, in the same T
  // state) goes to the block recorder.
  void PreCodeTranslationHook(bool is_thumb, VAddr pc, Dynarmic::A32::IREmitter& ir) override;
  std::uint64_t GetTicksForCode(bool is_thumb, VAddr vaddr, std::uint32_t instruction) override;

  // The slow path of data accesses (the fast path faulted): fatal below
  // 0x10000, past the space's end and in a stack's gap.
  std::uint8_t MemoryRead8(VAddr vaddr) override;
  std::uint16_t MemoryRead16(VAddr vaddr) override;
  std::uint32_t MemoryRead32(VAddr vaddr) override;
  std::uint64_t MemoryRead64(VAddr vaddr) override;
  void MemoryWrite8(VAddr vaddr, std::uint8_t value) override;
  void MemoryWrite16(VAddr vaddr, std::uint16_t value) override;
  void MemoryWrite32(VAddr vaddr, std::uint32_t value) override;
  void MemoryWrite64(VAddr vaddr, std::uint64_t value) override;
  bool MemoryWriteExclusive8(VAddr vaddr, std::uint8_t value, std::uint8_t expected) override;
  bool MemoryWriteExclusive16(VAddr vaddr, std::uint16_t value, std::uint16_t expected) override;
  bool MemoryWriteExclusive32(VAddr vaddr, std::uint32_t value, std::uint32_t expected) override;
  bool MemoryWriteExclusive64(VAddr vaddr, std::uint64_t value, std::uint64_t expected) override;
  bool IsReadOnlyMemory(VAddr vaddr) override;

  void InterpreterFallback(VAddr pc, size_t num_instructions) override;
  // Inline stubs run here; the return stub, calls-guest stubs and hook
  // traps halt the recompiler for the guest-call loop.
  void CallSVC(std::uint32_t swi) override;
  void ExceptionRaised(VAddr pc, Dynarmic::A32::Exception exception) override;
  void InstructionSynchronizationBarrierRaised() override;
  void AddTicks(std::uint64_t ticks) override;
  std::uint64_t GetTicksRemaining() override;

  // Halts the recompiler with a pending supervisor call for the loop.
  void Halt(uint32_t number);

  GuestContext113* const ctx;
  std::unique_ptr<Dynarmic::A32::Jit> jit;
  uint32_t pending = 0;                 // the supervisor call that halted the recompiler
  uint8_t stopped = 0;                  // set when a supervisor call halted it
  uint8_t no_inline = 0;                // every stub halts (test builds: TRX113_NO_INLINE_SVC)
  bool selects = true;                  // conditional shapes as selects (test builds: off under TRX113_NO_SELECT)
  std::atomic<uint64_t> stub_calls{0};  // stubs served on this context (written by its thread only)
  std::atomic<bool> leave{false};       // guest calls on this context return at once (jit_leave_request)
  CondSelect cond_select;
  // Set while Step runs: code reads give the original words and no block is
  // recorded. hook_step: the hook whose instruction the step runs.
  bool single_step = false;
  const JitHook* hook_step = nullptr;

 private:
  std::uint8_t* Data(VAddr vaddr, std::uint32_t size, const char* access);
};
