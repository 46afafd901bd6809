#include "engine113/cond_select.h"

#include <cstring>

#include "engine113/dynarmic_ir.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/jit.h"
#include "engine113/log113.h"

namespace {

using Dynarmic::A32::Reg;
using Dynarmic::IR::Cond;
using Dynarmic::IR::U32;
using Emitter = Dynarmic::A32::IREmitter;

constexpr uint32_t kCondAl = 0xE;
constexpr uint16_t kThumbNop = 0x46C0;  // mov r8, r8

// Flags as sets.
constexpr uint32_t kN = 8, kZ = 4, kC = 2, kV = 1;
constexpr uint32_t kNZ = kN | kZ, kNZC = kNZ | kC, kNZCV = kNZC | kV;

constexpr uint32_t bits(uint32_t v, int hi, int lo) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1); }

uint32_t load32(uint32_t address) {
  uint32_t v;
  std::memcpy(&v, guest_memory_base() + address, 4);
  return v;
}

uint16_t load16(uint32_t address) {
  uint16_t v;
  std::memcpy(&v, guest_memory_base() + address, 2);
  return v;
}

U32 reg(Emitter& ir, uint32_t r) { return ir.GetRegister(static_cast<Reg>(r)); }

// ---- ARM ------------------------------------------------------------------------------

// Data processing: neither the multiply and extra load/store space nor the
// miscellaneous instructions in TST..CMN without S.
bool arm_data_processing(uint32_t w) {
  if (bits(w, 27, 26) != 0) return false;
  if (bits(w, 25, 25) == 0 && bits(w, 7, 7) && bits(w, 4, 4)) return false;
  const uint32_t op = bits(w, 24, 21);
  return !(op >= 8 && op <= 11 && bits(w, 20, 20) == 0);
}

// Operand 2 as an immediate or a register shifted by an immediate, pc not
// involved, no RRX and no shift by 32.
bool arm_operand2_plain(uint32_t w) {
  if (bits(w, 25, 25)) return true;
  if (bits(w, 4, 4) || bits(w, 3, 0) == 15) return false;
  return bits(w, 6, 5) == 0 || bits(w, 11, 7) != 0;
}

U32 arm_operand2(Emitter& ir, uint32_t w) {
  if (bits(w, 25, 25)) {
    const uint32_t rotate = bits(w, 11, 8) * 2, imm = bits(w, 7, 0);
    return ir.Imm32(rotate == 0 ? imm : (imm >> rotate) | (imm << (32 - rotate)));
  }
  const U32 rm = reg(ir, bits(w, 3, 0));
  const uint32_t amount = bits(w, 11, 7);
  if (amount == 0) return rm;
  const auto shift = ir.Imm8(static_cast<uint8_t>(amount));
  switch (bits(w, 6, 5)) {
    case 0:
      return ir.LogicalShiftLeft(rm, shift);
    case 1:
      return ir.LogicalShiftRight(rm, shift);
    case 2:
      return ir.ArithmeticShiftRight(rm, shift);
    default:
      return ir.RotateRight(rm, shift);
  }
}

// An unconditional instruction whose result gives N and Z: a data-processing
// instruction with S that writes a register other than pc, or TST, TEQ, CMP,
// CMN on plain operands.
bool arm_setter(uint32_t w) {
  if (bits(w, 31, 28) != kCondAl || !arm_data_processing(w) || bits(w, 20, 20) == 0) return false;
  const uint32_t op = bits(w, 24, 21);
  if (op >= 8 && op <= 11) return bits(w, 19, 16) != 15 && arm_operand2_plain(w);
  return bits(w, 15, 12) != 15;
}

U32 arm_result(Emitter& ir, uint32_t w) {
  const uint32_t op = bits(w, 24, 21);
  if (op < 8 || op > 11) return reg(ir, bits(w, 15, 12));
  const U32 rn = reg(ir, bits(w, 19, 16));
  const U32 operand = arm_operand2(ir, w);
  switch (op) {
    case 8:
      return ir.And(rn, operand);
    case 9:
      return ir.Eor(rn, operand);
    case 10:
      return ir.Sub(rn, operand);
    default:
      return ir.Add(rn, operand);
  }
}

// ---- Thumb ----------------------------------------------------------------------------

// A 16-bit instruction that writes only one register other than pc (and
// flags): its register and the flags it sets.
bool thumb_single_write(uint16_t h, uint32_t* rd, uint32_t* sets) {
  if (bits(h, 15, 13) == 0 && bits(h, 12, 11) != 3) {  // LSL, LSR, ASR #imm
    *rd = bits(h, 2, 0);
    *sets = kNZC;
    return true;
  }
  if (bits(h, 15, 11) == 0x03) {  // ADD, SUB register or #imm3
    *rd = bits(h, 2, 0);
    *sets = kNZCV;
    return true;
  }
  if (bits(h, 15, 13) == 1) {  // MOV, CMP, ADD, SUB #imm8
    const uint32_t op = bits(h, 12, 11);
    if (op == 1) return false;
    *rd = bits(h, 10, 8);
    *sets = op == 0 ? kNZ : kNZCV;
    return true;
  }
  if (bits(h, 15, 10) == 0x10) {  // data processing on registers
    const uint32_t op = bits(h, 9, 6);
    if (op == 8 || op == 10 || op == 11) return false;  // TST, CMP, CMN
    *rd = bits(h, 2, 0);
    if (op == 2 || op == 3 || op == 4 || op == 7)
      *sets = kNZC;  // shifts by register
    else if (op == 5 || op == 6 || op == 9)
      *sets = kNZCV;  // ADC, SBC, NEG
    else
      *sets = kNZ;
    return true;
  }
  if (bits(h, 15, 10) == 0x11) {  // ADD, MOV with a high register
    const uint32_t op = bits(h, 9, 8);
    if ((op != 0 && op != 2) || bits(h, 7, 6) == 0) return false;
    *rd = bits(h, 7, 7) << 3 | bits(h, 2, 0);
    *sets = 0;
    return *rd != 15;
  }
  if (bits(h, 15, 12) == 0xA) {  // ADD Rd, pc or sp, #imm
    *rd = bits(h, 10, 8);
    *sets = 0;
    return true;
  }
  if (bits(h, 15, 8) == 0xB0) {  // ADD, SUB sp, #imm
    *rd = 13;
    *sets = 0;
    return true;
  }
  return false;
}

// The flags a 16-bit instruction overwrites without reading any flag.
uint32_t thumb_overwrites(uint16_t h) {
  if (bits(h, 15, 13) == 0 && bits(h, 12, 11) != 3)
    return bits(h, 12, 11) == 0 && bits(h, 10, 6) == 0 ? kNZ : kNZC;  // LSL #0 keeps C
  if (bits(h, 15, 11) == 0x03) return kNZCV;
  if (bits(h, 15, 13) == 1) return bits(h, 12, 11) == 0 ? kNZ : kNZCV;
  if (bits(h, 15, 10) == 0x10) {
    const uint32_t op = bits(h, 9, 6);
    if (op == 5 || op == 6) return 0;                   // ADC, SBC read C
    if (op == 9 || op == 10 || op == 11) return kNZCV;  // NEG, CMP, CMN
    return kNZ;                                         // shifts by register keep C for a zero amount
  }
  if (bits(h, 15, 8) == 0x45) return kNZCV;  // CMP with a high register
  return 0;
}

bool thumb_setter(uint16_t h) {
  uint32_t rd, sets;
  if (thumb_single_write(h, &rd, &sets)) return (sets & kNZ) == kNZ;
  if (bits(h, 15, 10) == 0x10) return true;  // TST, CMP, CMN
  if (bits(h, 15, 11) == 0x05) return true;  // CMP #imm8
  if (bits(h, 15, 8) == 0x45) {              // CMP with a high register
    return (bits(h, 7, 7) << 3 | bits(h, 2, 0)) != 15 && bits(h, 6, 3) != 15;
  }
  return false;
}

U32 thumb_result(Emitter& ir, uint16_t h) {
  if (bits(h, 15, 10) == 0x10) {
    const uint32_t op = bits(h, 9, 6);
    const U32 rn = reg(ir, bits(h, 2, 0));
    if (op == 8) return ir.And(rn, reg(ir, bits(h, 5, 3)));
    if (op == 10) return ir.Sub(rn, reg(ir, bits(h, 5, 3)));
    if (op == 11) return ir.Add(rn, reg(ir, bits(h, 5, 3)));
    return rn;
  }
  if (bits(h, 15, 11) == 0x05) return ir.Sub(reg(ir, bits(h, 10, 8)), ir.Imm32(bits(h, 7, 0)));
  if (bits(h, 15, 8) == 0x45) return ir.Sub(reg(ir, bits(h, 7, 7) << 3 | bits(h, 2, 0)), reg(ir, bits(h, 6, 3)));
  uint32_t rd = 0, sets;
  thumb_single_write(h, &rd, &sets);
  return reg(ir, rd);
}

bool thumb_wide(uint16_t h) { return bits(h, 15, 11) >= 0x1D; }

// ---- Conditions -------------------------------------------------------------------------

bool result_condition(Cond c) { return c == Cond::EQ || c == Cond::NE || c == Cond::MI || c == Cond::PL; }

// All ones where `c` holds on the N and Z flags of `result`.
U32 mask_from_result(Emitter& ir, Cond c, const U32& result) {
  U32 mask;
  if (c == Cond::EQ || c == Cond::NE)
    mask = ir.ArithmeticShiftRight(ir.Or(result, ir.Sub(ir.Imm32(0), result)), ir.Imm8(31));  // result != 0
  else
    mask = ir.ArithmeticShiftRight(result, ir.Imm8(31));  // result < 0
  if (c == Cond::EQ || c == Cond::PL) mask = ir.Not(mask);
  return mask;
}

U32 mask_from_flags(Emitter& ir, Cond c) { return ir.ConditionalSelect(c, ir.Imm32(~0u), ir.Imm32(0)); }

}  // namespace

bool cond_select_arm(uint32_t word) {
  if (bits(word, 31, 28) >= kCondAl || !arm_data_processing(word) || bits(word, 20, 20) || bits(word, 15, 12) == 15)
    return false;
  // A shift by a register involving pc is unpredictable: it stays conditional.
  const bool shift_by_register = bits(word, 25, 25) == 0 && bits(word, 4, 4);
  return !shift_by_register || (bits(word, 19, 16) != 15 && bits(word, 11, 8) != 15 && bits(word, 3, 0) != 15);
}

bool cond_select_thumb(uint16_t branch, uint16_t inst, uint16_t next) {
  if (bits(branch, 15, 12) != 0xD || bits(branch, 11, 8) >= kCondAl || bits(branch, 7, 0) != 0) return false;
  uint32_t rd, sets;
  if (!thumb_single_write(inst, &rd, &sets)) return false;
  return (thumb_overwrites(next) & sets) == sets;
}

// ---- The translation state ----------------------------------------------------------------

struct CondSelect::State {
  enum class Kind { Other, Setter, KeepsFlags };

  // The addresses whose words the latest code reads rewrote. The translator
  // reads an instruction's word right before translating it.
  static constexpr uint32_t kMarks = 4;
  uint32_t marks[kMarks] = {};
  bool marked[kMarks] = {};
  uint32_t next_mark = 0;

  // The instruction translated last, in this block.
  bool have_last = false;
  uint32_t last_next = 0;
  uint32_t last_word = 0;
  bool last_thumb = false;
  Kind last_kind = Kind::Other;

  // The result that set the flags, while only selects followed.
  bool result_valid = false;
  U32 result;

  // A select due before the instruction at `at`.
  bool pending = false;
  uint32_t at = 0;
  uint32_t inst_at = 0;  // Thumb: the instruction made a select
  uint32_t rd = 0;
  bool by_mask = false;
  Cond cond = Cond::AL;
  U32 mask;
  U32 saved;

  void mark(uint32_t address, bool on) {
    for (uint32_t i = 0; i < kMarks; ++i) {
      if (marked[i] && marks[i] == address) {
        marked[i] = on;
        return;
      }
    }
    if (!on) return;
    marks[next_mark] = address;
    marked[next_mark] = true;
    next_mark = (next_mark + 1) % kMarks;
  }

  bool is_marked(uint32_t address) const {
    for (uint32_t i = 0; i < kMarks; ++i)
      if (marked[i] && marks[i] == address) return true;
    return false;
  }
};

CondSelect::CondSelect() : s_(std::make_unique<State>()) {}
CondSelect::~CondSelect() = default;

namespace {

// The Thumb shape at a, with every halfword readable code and unhooked.
bool thumb_shape_at(uint32_t a) {
  const uint16_t branch = load16(a);
  if (bits(branch, 15, 12) != 0xD || bits(branch, 7, 0) != 0) return false;  // the common refusal, first
  if (!jit_code_readable((a + 2) & ~3u) || !jit_code_readable((a + 4) & ~3u)) return false;
  if (!cond_select_thumb(branch, load16(a + 2), load16(a + 4))) return false;
  return jit_hook_index(a) < 0 && jit_hook_index(a + 2) < 0 && jit_hook_index(a + 4) < 0;
}

}  // namespace

uint32_t CondSelect::code_word(uint32_t address, uint32_t word, bool thumb, uint32_t trapped) {
  State& s = *s_;
  if (!thumb) {
    const bool on =
        (trapped & 1) == 0 && cond_select_arm(word) && jit_code_readable(address + 4) && jit_hook_index(address) < 0;
    s.mark(address, on);
    return on ? (word & 0x0FFFFFFFu) | kCondAl << 28 : word;
  }
  for (uint32_t half = 0; half < 2; ++half) {
    const uint32_t a = address + 2 * half;
    const bool on = (trapped & (1u << half)) == 0 && thumb_shape_at(a);
    s.mark(a, on);
    if (on) word = (word & ~(0xFFFFu << (16 * half))) | uint32_t{kThumbNop} << (16 * half);
  }
  return word;
}

bool CondSelect::claims(uint32_t address) const {
  const State& s = *s_;
  return s.pending && s.inst_at != 0 && (address == s.inst_at || address == s.at);
}

void CondSelect::before(bool thumb, uint32_t pc, bool block_start, Dynarmic::A32::IREmitter& ir) {
  using Kind = State::Kind;
  State& s = *s_;
  const bool chained = !block_start && s.have_last && s.last_next == pc;
  if (s.pending) {
    // The instructions between are never the end of a block.
    if (!chained) guest_fatal_113("recompiler: the select for %#x was lost (block at %#x)", s.at, pc);
    if (pc == s.at) {
      const U32 now = reg(ir, s.rd);
      const U32 chosen = s.by_mask ? U32(ir.Eor(s.saved, ir.And(ir.Eor(now, s.saved), s.mask)))
                                   : ir.ConditionalSelect(s.cond, now, s.saved);
      ir.SetRegister(static_cast<Reg>(s.rd), chosen);
      s.pending = false;
      s.inst_at = 0;
    }
  }

  if (!chained || s.last_kind == Kind::Other) {
    s.result_valid = false;
  } else if (s.last_kind == Kind::Setter) {
    s.result = s.last_thumb ? thumb_result(ir, static_cast<uint16_t>(s.last_word)) : arm_result(ir, s.last_word);
    s.result_valid = true;
  }

  s.have_last = false;
  if (!jit_code_readable(pc & ~3u)) return;
  Kind kind = Kind::Other;
  uint32_t word, size;
  if (!thumb) {
    word = load32(pc);
    size = 4;
    if (s.is_marked(pc)) {
      const auto cond = static_cast<Cond>(bits(word, 31, 28));
      s.rd = bits(word, 15, 12);
      s.saved = reg(ir, s.rd);
      s.by_mask = s.result_valid && result_condition(cond);
      if (s.by_mask) s.mask = mask_from_result(ir, cond, s.result);
      s.cond = cond;
      s.at = pc + 4;
      s.inst_at = 0;
      s.pending = true;
      kind = Kind::KeepsFlags;
    } else if (arm_setter(word)) {
      kind = Kind::Setter;
    }
  } else {
    word = load16(pc);
    size = thumb_wide(static_cast<uint16_t>(word)) ? 4 : 2;
    if (s.pending) {
      kind = Kind::Other;  // the instruction made a select: its flags are not the guest's
    } else if (s.is_marked(pc)) {
      const auto executes = static_cast<Cond>(bits(word, 11, 8) ^ 1);  // the branch skips the instruction
      uint32_t sets;
      thumb_single_write(load16(pc + 2), &s.rd, &sets);
      s.saved = reg(ir, s.rd);
      s.mask = s.result_valid && result_condition(executes) ? mask_from_result(ir, executes, s.result)
                                                            : mask_from_flags(ir, executes);
      s.by_mask = true;
      s.at = pc + 4;
      s.inst_at = pc + 2;
      s.pending = true;
      kind = Kind::KeepsFlags;
    } else if (size == 2 && thumb_setter(static_cast<uint16_t>(word))) {
      kind = Kind::Setter;
    }
  }
  s.have_last = true;
  s.last_next = pc + size;
  s.last_word = word;
  s.last_thumb = thumb;
  s.last_kind = kind;
}
