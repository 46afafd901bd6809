// The guest stack frame of a translated function that calls other game
// functions or keeps locals on the guest stack.
#pragma once

#include <cstdint>

#include "runtime/guest.h"
#include "runtime/image.h"

// The C library's __stack_chk_fail (runtime/libc_shims.cpp).
void libc_stack_chk_fail(GuestContext* ctx, uint64_t guest_target);

// Prologue on construction, epilogue on destruction, as the game's compiled
// code has them: x29 and x30 are saved at the bottom of a frame of `size`
// bytes (a multiple of 16, at least 16), x29 points at them, and locals
// live above them. A frame that does not fit above the stack base stops the
// program with "guest stack overflow". With `stack_guard` the thread's guard
// word is kept in the top 8 bytes of the frame and checked on the way out; a
// changed word calls the C library's __stack_chk_fail, as the game's code does.
//
// Calls made through the frame put a return address inside the calling
// function (its entry) in x30, so the guest stack and x30 always name the
// caller.
class GuestFrame {
 public:
  GuestFrame(GuestContext* ctx, uint64_t entry_offset, uint64_t size, bool stack_guard = false)
      : ctx_(ctx), entry_(entry_offset), size_(size), guard_(stack_guard) {
    // A frame that does not fit could jump over the guard below the stack.
    uint64_t base = reinterpret_cast<uint64_t>(ctx_->stack_base);
    if (ctx_->sp < base || ctx_->sp - base < size_) [[unlikely]]
      guest_stack_overflow(ctx_, size_);
    ctx_->sp -= size_;
    guest_write<uint64_t>(ctx_->sp, ctx_->x[29]);
    guest_write<uint64_t>(ctx_->sp + 8, ctx_->x[30]);
    ctx_->x[29] = ctx_->sp;
    if (guard_) guest_write<uint64_t>(guard_slot(), ctx_->thread_block->guest_stack_guard);
  }
  ~GuestFrame() {
    if (guard_ && guest_read<uint64_t>(guard_slot()) != ctx_->thread_block->guest_stack_guard) {
      ctx_->x[30] = guest_image_addr(entry_);
      libc_stack_chk_fail(ctx_, 0);
    }
    ctx_->x[29] = guest_read<uint64_t>(ctx_->sp);
    ctx_->x[30] = guest_read<uint64_t>(ctx_->sp + 8);
    ctx_->sp += size_;
  }
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;

  // Guest address of the local at `offset` bytes above the saved x29/x30.
  uint64_t local(uint64_t offset) const { return ctx_->sp + 16 + offset; }

  // A direct call of a translated function or shim.
  void call(GuestFn fn) {
    ctx_->x[30] = guest_image_addr(entry_);
    fn(ctx_, 0);
  }

 private:
  uint64_t guard_slot() const { return ctx_->sp + size_ - 8; }

  GuestContext* ctx_;
  uint64_t entry_;
  uint64_t size_;
  bool guard_;
};
