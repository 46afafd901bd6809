// A test on the stand-in library's main context: the library loaded, the
// stack lowered by 8 KiB with its first 1 KiB zeroed, the context's
// registers put back at the end. A derived SetUp calls this one first and
// returns when it skipped or failed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine113/testdata/media_fixture.h"

class LibraryTest113 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
    ASSERT_TRUE(media_fixture::load());
    ctx_ = media_fixture::context();
    saved_ = *ctx_;
    ctx_->r[13] -= 0x2000;
    std::memset(guest_memory_base() + ctx_->r[13], 0, 0x400);
  }
  void TearDown() override {
    if (ctx_ != nullptr) *ctx_ = saved_;
  }

  GuestContext113* ctx_ = nullptr;
  GuestContext113 saved_{};
};
