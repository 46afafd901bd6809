// A guest context owned by a scope: freed (and no longer current) when the
// scope ends, so that no test leaks its contexts.
#pragma once

#include "runtime/guest.h"

class ScopedGuestContext {
 public:
  enum Current { kNotCurrent, kCurrent };
  explicit ScopedGuestContext(Current current = kNotCurrent) : ctx_(guest_context_new()) {
    if (current == kCurrent) guest_set_current_context(ctx_);
  }
  ~ScopedGuestContext() { guest_context_free(ctx_); }
  ScopedGuestContext(const ScopedGuestContext&) = delete;
  ScopedGuestContext& operator=(const ScopedGuestContext&) = delete;

  GuestContext* get() const { return ctx_; }
  operator GuestContext*() const { return ctx_; }
  GuestContext* operator->() const { return ctx_; }

 private:
  GuestContext* ctx_;
};
