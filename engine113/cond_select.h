// Conditional execution as selects. The recompiler ends a block before every
// conditionally executed ARM instruction and translates a Thumb branch over
// one instruction as a block end with two successors; where the condition
// depends on data, each pass then costs a mispredicted host branch, and the
// condition is read back from flags stored a byte at a time (a failed
// store-to-load forward). Two shapes are translated as selects instead:
//
// * ARM: a conditional data-processing instruction that sets no flags and
//   does not write pc reads as its unconditional form; its destination is
//   kept before it and chosen after it.
// * Thumb: "B<c> past the next instruction" over an instruction that only
//   writes one register (and flags the instruction after it overwrites
//   without reading) reads as a no-op; the register is chosen after the
//   instruction the same way.
//
// The condition comes from the flag-setting instruction just before (its
// result, for EQ, NE, MI and PL) or else from the recompiler's flags.
// Instructions that hooks sit on, and shapes whose next instruction is not
// readable code, are left alone; single steps see the original words.
#pragma once

#include <cstdint>
#include <memory>

namespace Dynarmic::A32 {
class IREmitter;
}

// Whether an ARM word is a conditional instruction made a select.
bool cond_select_arm(uint32_t word);
// Whether the Thumb halfwords branch, inst, next (at a, a + 2, a + 4) form a
// branch made a no-op and an instruction made a select.
bool cond_select_thumb(uint16_t branch, uint16_t inst, uint16_t next);

// One per recompiler; called on its translating thread.
class CondSelect {
 public:
  CondSelect();
  ~CondSelect();
  CondSelect(const CondSelect&) = delete;
  CondSelect& operator=(const CondSelect&) = delete;

  // The code word at `address` (4-aligned) as the translator is to read it;
  // `trapped` has bit 0 (bit 1) set when the word's first (second) halfword
  // already reads as a hook's trap, which is left as it is.
  uint32_t code_word(uint32_t address, uint32_t word, bool thumb, uint32_t trapped);
  // Whether the instruction at `address` is part of a shape being made a
  // select in the block being translated (a hook added since does not
  // trap it before the next invalidation).
  bool claims(uint32_t address) const;
  // Before the instruction at pc is translated (block_start: the first of
  // its block): emits the selects.
  void before(bool thumb, uint32_t pc, bool block_start, Dynarmic::A32::IREmitter& ir);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
