/* Guest code for the 1.1.3 engine's tests: C functions built for ARM and for
   Thumb (arm_<name>, thumb_<name>), the imports they call through, and the
   same functions as a static program run under qemu-arm as the reference. */
#ifndef SNIPPETS_H
#define SNIPPETS_H

#include <stdint.h>

/* Each function with the width of its result. */
#define SNIPPETS(X) \
  X(sum6, 32)       \
  X(mul64, 64)      \
  X(divmod, 32)     \
  X(fib, 32)        \
  X(fmix, 32)       \
  X(strhash, 32)    \
  X(sort_sum, 32)   \
  X(import_mix, 32) \
  X(memops, 32)     \
  X(inc, 32)        \
  X(call_twice, 32) \
  X(bench_loop, 32)

#ifdef __cplusplus
extern "C" {
#endif

/* The imports: a table of function addresses, filled by whoever loads the
   code (with stub addresses in the engine, with C functions in the
   reference). */
struct snippet_imports {
  uint32_t (*add3)(uint32_t a, uint32_t b, uint32_t c);
  uint64_t (*mul_wide)(uint32_t a, uint32_t b);
  void (*qsort)(void* base, uint32_t count, uint32_t size, int (*compare)(const void*, const void*));
  uint32_t (*note)(uint32_t x);
};
extern struct snippet_imports snippet_imports;

#ifdef __cplusplus
}
#endif

#endif
