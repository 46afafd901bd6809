// qsort: the stub calls guest code (the comparator), so it runs in the
// guest-call loop, outside the recompiler, and calls the comparator with
// guest_call_113 on the caller's context.
#include <algorithm>
#include <cstring>

#include "engine113/guest_memory.h"
#include "engine113/libc113_shims.h"

namespace {

constexpr uint32_t kInsertionBelow = 8;

struct Sort {
  GuestContext113* ctx;
  uint32_t base;  // guest address of element 0
  uint32_t size;
  uint32_t comparator;
  uint8_t* bytes;  // host view of the whole array

  uint32_t at(uint32_t i) const { return base + i * size; }
  int compare(uint32_t a, uint32_t b) const {
    return static_cast<int32_t>(guest_call_113(ctx, comparator, {at(a), at(b)}));
  }
  void swap(uint32_t a, uint32_t b) const {
    if (a == b) return;
    uint8_t* x = bytes + uint64_t{a} * size;
    std::swap_ranges(x, x + size, bytes + uint64_t{b} * size);
  }

  // [first, first + count): each element moves left while its left
  // neighbour compares greater.
  void insertion(uint32_t first, uint32_t count) const {
    for (uint32_t i = first + 1; i < first + count; ++i)
      for (uint32_t j = i; j > first && compare(j - 1, j) > 0; --j) swap(j - 1, j);
  }

  void sort(uint32_t first, uint32_t count) const {
    while (count >= kInsertionBelow) {
      const uint32_t last = first + count - 1;
      const uint32_t middle = first + count / 2;
      // The median of the first, middle and last element becomes the pivot.
      if (compare(middle, first) < 0) swap(middle, first);
      if (compare(last, middle) < 0) swap(last, middle);
      if (compare(middle, first) < 0) swap(middle, first);
      swap(middle, first);
      uint32_t i = first + 1, j = last;
      for (;;) {
        // The upward scan stops at the last element: a consistent comparator
        // stops it there anyway (the last element is never below the pivot).
        while (i < last && compare(i, first) < 0) ++i;
        while (j >= i && compare(j, first) > 0) --j;
        if (i >= j) break;
        swap(i, j);
        ++i;
        --j;
      }
      swap(first, j);
      const uint32_t left = j - first, right = last - j;
      if (left < right) {
        sort(first, left);
        first = j + 1;
        count = right;
      } else {
        sort(j + 1, right);
        count = left;
      }
    }
    insertion(first, count);
  }
};

}  // namespace

void libc113_qsort(GuestContext113* ctx) {
  const uint32_t base = ctx->r[0], count = ctx->r[1], size = ctx->r[2], comparator = ctx->r[3];
  const uint64_t bytes = uint64_t{count} * size;
  if (count < 2 || size == 0) return;
  Sort s{ctx, base, size, comparator, static_cast<uint8_t*>(guest_span_113(base, bytes, "qsort"))};
  s.sort(0, count);
}
