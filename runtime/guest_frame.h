// The guest stack frame of a translated function that calls other game
// functions, keeps locals on the guest stack or uses preserved registers.
#pragma once

#include <bit>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <utility>

#include "runtime/guest.h"
#include "runtime/image.h"

// The C library's __stack_chk_fail (runtime/libc_shims.cpp).
void libc_stack_chk_fail(GuestContext* ctx, uint64_t guest_target);

// The function whose frame it is, which names the return address of the
// frame's calls: a function registered at an image offset (its body's
// kOffset), whose calls return to its entry in the image, or one registered
// by name alone (its body's kPlace), whose calls return to its guest address
// (guest_named_place_address: its entry where the loaded library placed it,
// else its thunk). The return address is a stand-in for the address after the
// call instruction: it names the calling function, as a stack walk or
// guest_fatal's register line would.
class GuestCaller {
 public:
  constexpr GuestCaller(uint64_t entry_offset) : offset_(entry_offset), place_(nullptr) {}  // NOLINT
  constexpr GuestCaller(GuestNamedPlace* place) : offset_(0), place_(place) {}              // NOLINT
  uint64_t return_address() const {
    return place_ != nullptr ? guest_named_place_address(place_) : guest_image_addr(offset_);
  }

 private:
  uint64_t offset_;
  GuestNamedPlace* place_;
};

// The preserved registers a frame saves: x19..x28 and d8..d15.
//   GuestSaves{}.x(19, 20).d(8)
class GuestSaves {
 public:
  constexpr GuestSaves x(std::initializer_list<int> regs) const {
    GuestSaves s = *this;
    for (int r : regs) s.x_ |= r >= 19 && r <= 28 ? uint16_t(1u << (r - 19)) : fail();
    return s;
  }
  template <typename... R>
  constexpr GuestSaves x(R... regs) const {
    return x({regs...});
  }
  constexpr GuestSaves d(std::initializer_list<int> regs) const {
    GuestSaves s = *this;
    for (int r : regs) s.d_ |= r >= 8 && r <= 15 ? uint8_t(1u << (r - 8)) : fail();
    return s;
  }
  template <typename... R>
  constexpr GuestSaves d(R... regs) const {
    return d({regs...});
  }
  constexpr uint16_t x_mask() const { return x_; }
  constexpr uint8_t d_mask() const { return d_; }
  // Bytes of the save area: 8 per register, rounded up to 16.
  constexpr uint64_t bytes() const { return (8 * (std::popcount(x_) + std::popcount(d_)) + 15) & ~uint64_t{15}; }

 private:
  // Not a preserved register: no constant expression.
  static uint16_t fail() { guest_fatal("GuestSaves: not a preserved register"); }

  uint16_t x_ = 0;
  uint8_t d_ = 0;
};

// Prologue on construction, epilogue on destruction, as the game's compiled
// code has them: x29 and x30 are saved at the bottom of a frame of `size`
// bytes (a multiple of 16, at least 16), x29 points at them, the preserved
// registers of `saves` follow them (x19 upwards, then d8 upwards, 8 bytes
// each), and locals live above. A frame that does not fit above the stack
// base stops the program with "guest stack overflow". With `stack_guard` the
// thread's guard word is kept in the top 8 bytes of the frame and checked on
// the way out; a changed word calls the C library's __stack_chk_fail, as the
// game's code does.
//
// A C++ exception that leaves the function (the game's `throw`) runs the
// epilogue too: sp, x29, x30 and the saved registers are restored, as the
// unwinder restores them in the game's code, and the guard is not checked
// (the unwinder does not).
//
// Calls made through the frame put the caller's return address
// (GuestCaller) in x30, so the guest stack and x30 always name the caller.
class GuestFrame {
 public:
  GuestFrame(GuestContext* ctx, GuestCaller caller, uint64_t size, bool stack_guard = false)
      : GuestFrame(ctx, caller, size, GuestSaves{}, stack_guard) {}
  GuestFrame(GuestContext* ctx, GuestCaller caller, uint64_t size, GuestSaves saves, bool stack_guard = false)
      : ctx_(ctx), caller_(caller), size_(size), saves_(saves), guard_(stack_guard) {
    if (size_ % 16 != 0 || size_ < 16 + saves_.bytes() + (guard_ ? 8 : 0))
      guest_fatal("GuestFrame: %llu bytes do not hold the frame record, the saved registers and the guard",
                  static_cast<unsigned long long>(size_));
    // A frame that does not fit could jump over the guard below the stack.
    uint64_t base = reinterpret_cast<uint64_t>(ctx_->stack_base);
    if (ctx_->sp < base || ctx_->sp - base < size_) [[unlikely]]
      guest_stack_overflow(ctx_, size_);
    ctx_->sp -= size_;
    guest_write<uint64_t>(ctx_->sp, ctx_->x[29]);
    guest_write<uint64_t>(ctx_->sp + 8, ctx_->x[30]);
    ctx_->x[29] = ctx_->sp;
    each_saved(
        [this](uint64_t slot, bool is_x, int r) { guest_write<uint64_t>(slot, is_x ? ctx_->x[r] : ctx_->v[r].d[0]); });
    if (guard_) {
      uncaught_ = std::uncaught_exceptions();
      guest_write<uint64_t>(guard_slot(), ctx_->thread_block->guest_stack_guard);
    }
  }
  ~GuestFrame() {
    if (guard_ && guest_read<uint64_t>(guard_slot()) != ctx_->thread_block->guest_stack_guard &&
        std::uncaught_exceptions() <= uncaught_) {
      ctx_->x[30] = caller_.return_address();
      libc_stack_chk_fail(ctx_, 0);
    }
    each_saved([this](uint64_t slot, bool is_x, int r) {
      if (is_x) {
        ctx_->x[r] = guest_read<uint64_t>(slot);
      } else {
        // A d register load: the upper half of the vector register becomes zero.
        ctx_->v[r].d[0] = guest_read<uint64_t>(slot);
        ctx_->v[r].d[1] = 0;
      }
    });
    ctx_->x[29] = guest_read<uint64_t>(ctx_->sp);
    ctx_->x[30] = guest_read<uint64_t>(ctx_->sp + 8);
    ctx_->sp += size_;
  }
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;

  // Guest address of the local at `offset` bytes above the saved x29/x30 and
  // the saved registers.
  uint64_t local(uint64_t offset) const { return ctx_->sp + 16 + saves_.bytes() + offset; }

  // A direct call of a translated function or shim.
  void call(GuestFn fn) {
    ctx_->x[30] = caller_.return_address();
    fn(ctx_, 0);
  }
  // A call through a pointer (a virtual call, a function pointer, a JNI or
  // OpenSL ES interface table) to the guest address `target`.
  void call_indirect(uint64_t target) {
    ctx_->x[30] = caller_.return_address();
    guest_call_indirect(ctx_, target);
  }

 private:
  uint64_t guard_slot() const { return ctx_->sp + size_ - 8; }
  // f(slot, is_x, register) for each saved register, in save-area order.
  template <typename F>
  void each_saved(F f) const {
    if ((saves_.x_mask() | saves_.d_mask()) == 0) return;
    uint64_t slot = ctx_->sp + 16;
    for (int r = 19; r <= 28; ++r)
      if ((saves_.x_mask() >> (r - 19)) & 1) f(std::exchange(slot, slot + 8), true, r);
    for (int r = 8; r <= 15; ++r)
      if ((saves_.d_mask() >> (r - 8)) & 1) f(std::exchange(slot, slot + 8), false, r);
  }

  GuestContext* ctx_;
  GuestCaller caller_;
  uint64_t size_;
  GuestSaves saves_;
  bool guard_;
  int uncaught_ = 0;
};
