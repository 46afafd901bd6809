// The guest's draws of GameClass::Rand scripted at the rand shim: each draw
// expects its n (read from Rand's frame above the rand call) and answers the
// given result. A draw with another n, a draw past the script and a scripted
// draw left over when the object goes (or at expect_done) fail the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/guest.h"
#include "runtime/image.h"
#include "runtime/libc_time.h"

// GameClass::Rand's n from the words above sp (the return address of its
// call of rand, then n); false for a draw outside Rand.
inline bool rand_draw_n(const GuestContext* ctx, int32_t* n) {
  constexpr uint64_t kRandReturn = 0x3ec76c;  // GameClass::Rand's call of rand returns here
  constexpr int kSearchWords = 32;
  const uint64_t ret = guest_image_addr(kRandReturn);
  const uint64_t end = guest_addr(ctx->stack_end);
  for (int i = 0; i < kSearchWords; ++i) {
    const uint64_t at = ctx->sp + 8ull * static_cast<uint64_t>(i);
    if (at + 12 > end) break;
    if (guest_read<uint64_t>(at) == ret) {
      *n = guest_read<int32_t>(at + 8);
      return true;
    }
  }
  return false;
}

class RandScript {
 public:
  RandScript() {
    current_ = this;
    libc_set_rand_hook(&answer);
  }
  ~RandScript() {
    expect_done();
    libc_set_rand_hook(nullptr);
    current_ = nullptr;
  }
  RandScript(const RandScript&) = delete;
  RandScript& operator=(const RandScript&) = delete;

  // The next draw: Rand(n) answers `result`.
  RandScript& draw(int32_t n, int32_t result) {
    draws_.emplace_back(n, result);
    return *this;
  }
  void expect_done() {
    if (!draws_.empty())
      ADD_FAILURE() << draws_.size() << " scripted draw(s) not made, the next Rand(" << draws_.front().first << ")";
    draws_.clear();
  }
  int32_t made() const { return made_; }

 private:
  static bool answer(GuestContext* ctx, uint32_t* out, int32_t*) {
    RandScript* s = current_;
    int32_t n = 0;
    const bool from_rand = rand_draw_n(ctx, &n);
    if (s->draws_.empty()) {
      ADD_FAILURE() << "an unscripted draw" << (from_rand ? " of Rand(" + std::to_string(n) + ")" : std::string());
      *out = 0;
      return true;
    }
    const auto [want_n, result] = s->draws_.front();
    s->draws_.pop_front();
    s->made_ += 1;
    EXPECT_TRUE(from_rand) << "a draw outside GameClass::Rand";
    EXPECT_EQ(n, want_n) << "draw " << s->made_;
    *out = static_cast<uint32_t>(result);
    return true;
  }

  static inline RandScript* current_ = nullptr;
  std::deque<std::pair<int32_t, int32_t>> draws_;
  int32_t made_ = 0;
};

// Every draw of rand answers the same raw value while the object lives (for
// cases whose draws the test does not know beforehand); the n of each
// GameClass::Rand draw is kept.
class RandAnswer {
 public:
  explicit RandAnswer(uint32_t raw) : raw_(raw) {
    current_ = this;
    libc_set_rand_hook(&answer);
  }
  ~RandAnswer() {
    libc_set_rand_hook(nullptr);
    current_ = nullptr;
  }
  RandAnswer(const RandAnswer&) = delete;
  RandAnswer& operator=(const RandAnswer&) = delete;

  // The n of each draw in order (-1 for one outside Rand).
  const std::vector<int32_t>& draws() const { return draws_; }

 private:
  static bool answer(GuestContext* ctx, uint32_t* out, int32_t*) {
    int32_t n = -1;
    if (!rand_draw_n(ctx, &n)) n = -1;
    current_->draws_.push_back(n);
    *out = current_->raw_;
    return true;
  }

  static inline RandAnswer* current_ = nullptr;
  uint32_t raw_;
  std::vector<int32_t> draws_;
};
