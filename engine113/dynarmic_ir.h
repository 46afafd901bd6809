// The part of Dynarmic's IR emitter that the translation hook uses. The
// library's own IR headers need the mcl headers, which the distribution does
// not ship, so the few entry points used are declared here, as libdynarmic
// 6.4.5 exports them (the names carry the full signatures, so a library with
// other signatures fails to link). Values are only passed through: nothing
// here touches a block or an instruction.
//
// Include only where the IR is emitted; no real IR header may meet this one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Dynarmic::IR {

// The IR's value types (ir/type.h), those used here.
enum class Type {
  Void = 0,
  U8 = 1 << 6,
  U32 = 1 << 8,
  U64 = 1 << 9,
};
constexpr Type operator|(Type a, Type b) { return static_cast<Type>(static_cast<size_t>(a) | static_cast<size_t>(b)); }

// ARM condition codes in encoding order (ir/cond.h).
enum class Cond { EQ, NE, CS, CC, MI, PL, VS, VC, HI, LS, GE, LT, GT, LE, AL, NV };

class Inst;

// ir/value.h: a type tag and an 8-byte payload, copied by value.
class Value {
 protected:
  Type type = Type::Void;
  union {
    Inst* inst;
    uint64_t imm;
  } inner{};
};
static_assert(sizeof(Value) == 16);

template <Type type_>
class TypedValue final : public Value {
 public:
  TypedValue() = default;
  // As the library's: a value of a narrower type passes as a wider one.
  template <Type other>
  TypedValue(const TypedValue<other>& value) : Value(value) {}  // NOLINT(google-explicit-constructor)
};

using U8 = TypedValue<Type::U8>;
using U32 = TypedValue<Type::U32>;
using U32U64 = TypedValue<Type::U32 | Type::U64>;

class IREmitter {
 public:
  U8 Imm8(uint8_t value) const;
  U32 Imm32(uint32_t value) const;
  U32 ConditionalSelect(Cond cond, const U32& a, const U32& b);
  U32U64 LogicalShiftLeft(const U32U64& value_in, const U8& shift_amount);
  U32U64 LogicalShiftRight(const U32U64& value_in, const U8& shift_amount);
  U32U64 ArithmeticShiftRight(const U32U64& value_in, const U8& shift_amount);
  U32U64 RotateRight(const U32U64& value_in, const U8& shift_amount);
  U32U64 Add(const U32U64& a, const U32U64& b);
  U32U64 Sub(const U32U64& a, const U32U64& b);
  U32U64 And(const U32U64& a, const U32U64& b);
  U32U64 Eor(const U32U64& a, const U32U64& b);
  U32U64 Or(const U32U64& a, const U32U64& b);
  U32U64 Not(const U32U64& a);

  IREmitter() = delete;  // only ever the translator's, by reference
};

}  // namespace Dynarmic::IR

namespace Dynarmic::A32 {

enum class Reg { R0 };  // R0..R15 by number (frontend/A32/a32_types.h)

class IREmitter : public IR::IREmitter {
 public:
  IR::U32 GetRegister(Reg source_reg);
  void SetRegister(Reg dest_reg, const IR::U32& value);
};

}  // namespace Dynarmic::A32
