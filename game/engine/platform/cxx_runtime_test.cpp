/*
 * Drives both guest forms of new and delete through the register context, with the size going in
 * and the address coming back in x0, and a failed allocation arriving as a C++ exception.
 */
#include <gtest/gtest.h>

#include <new>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "support/engine_fixture.h"

namespace {

using CxxRuntimeTest = EngineTest;

TEST_F(CxxRuntimeTest, NewAllocatesOverMallocAndDeleteFrees) {
  for (GuestFn allocate : {operator_new, operator_new_array}) {
    const uint64_t a = call(allocate, {24});
    const uint64_t b = call(allocate, {0});  // an address of its own even for no bytes
    // b is still held here, so c must differ; after a free, malloc could hand out the same address
    // again.
    const uint64_t c = call(allocate, {0});
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(b, c);
    std::memset(guest_ptr<void>(a), 0x5a, 24);  // the 24 bytes are usable
    call(allocate == operator_new ? operator_delete : operator_delete_array, {a});
    // Either delete form takes a block from either new, since both only forward to libc_free.
    call(operator_delete, {b});
    call(operator_delete_array, {c});
  }
}

TEST_F(CxxRuntimeTest, NewThrowsBadAllocWhenMallocFails) {
  const uint64_t sp = ctx()->sp;
  for (GuestFn allocate : {operator_new, operator_new_array}) {
    // 2^62 bytes is more than a process can map, so malloc returns null and allocate throws.
    ctx()->x[0] = uint64_t{1} << 62;
    EXPECT_THROW(allocate(ctx(), 0), std::bad_alloc);
    EXPECT_EQ(ctx()->sp, sp);  // its frame unwound
  }
}

}  // namespace
