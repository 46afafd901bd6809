/* The snippets as a static ARM program for qemu-arm: the reference results.

     fixture_ref <name>:<a>,<b>,... ...   one line "<name> <result as hex>" per call
     fixture_ref --bench <name> <n>       "<nanoseconds> <result>" for one call with n
*/
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "snippets.h"

/* Each snippet is declared as void(void) whatever its real signature, so that one table can hold
   them all; main casts the pointer to Call6 before it calls. */
#define DECLARE(name, bits) \
  void arm_##name(void);    \
  void thumb_##name(void);
SNIPPETS(DECLARE)

static uint32_t ref_add3(uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }
/* The cast widens before the multiplication, so the high word survives: 0xffffffff and 2 give
   0x1ffffffff. */
static uint64_t ref_mul_wide(uint32_t a, uint32_t b) { return (uint64_t)a * b + 1; }
static void ref_qsort(void* base, uint32_t count, uint32_t size, int (*compare)(const void*, const void*)) {
  qsort(base, count, size, compare);
}
static uint32_t ref_note(uint32_t x) { return x ^ 0x5a5a5a5au; }

/* The values stand in the member order of struct snippet_imports: add3, mul_wide, qsort, note. */
struct snippet_imports snippet_imports = {ref_add3, ref_mul_wide, ref_qsort, ref_note};

struct entry {
  const char* name;
  void (*fn)(void);
  int bits;
};
/* Hand-written code (snippets_asm.S) with a 64-bit result. */
void thumb_level_ldrsb(void);
void thumb_level_asrs(void);

#define ENTRY(name, bits) {"arm_" #name, arm_##name, bits}, {"thumb_" #name, thumb_##name, bits},
static const struct entry kEntries[] = {SNIPPETS(ENTRY){"thumb_level_ldrsb", thumb_level_ldrsb, 64},
                                        {"thumb_level_asrs", thumb_level_asrs, 64}};

/* Under the ARM calling convention six words fill r0-r3 and two stack slots. A function with fewer
   parameters ignores the rest. */
typedef uint64_t (*Call6)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

static const struct entry* find(const char* name, size_t length) {
  /* The length is compared as well as the bytes, so the name needs no terminator and main can pass
     the part of an argument before its colon. */
  for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i)
    if (strlen(kEntries[i].name) == length && memcmp(kEntries[i].name, name, length) == 0) return &kEntries[i];
  return NULL;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--bench") == 0) {
    const struct entry* e = find(argv[2], strlen(argv[2]));
    if (e == NULL) return 2;
    uint32_t n = (uint32_t)strtoul(argv[3], NULL, 0);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    uint64_t r = ((Call6)(void*)e->fn)(n, 0, 0, 0, 0, 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    long long ns = (long long)(t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
    printf("%lld %u\n", ns, (unsigned)r);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const char* colon = strchr(argv[i], ':');
    if (colon == NULL) return 2;
    const struct entry* e = find(argv[i], (size_t)(colon - argv[i]));
    if (e == NULL) return 2;
    uint32_t a[6] = {0};
    const char* p = colon + 1;
    /* Arguments left out stay 0 and those after the sixth are ignored. Base 0 also takes hex:
       "arm_sum6:1,0x10" gives {1, 16, 0, 0, 0, 0}. */
    for (int k = 0; k < 6 && *p != 0; ++k) {
      char* end;
      a[k] = (uint32_t)strtoul(p, &end, 0);
      p = *end == ',' ? end + 1 : end;
    }
    uint64_t r = ((Call6)(void*)e->fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
    /* A 32-bit function sets r0 alone; the high half read here is whatever r1 held, so it is
       masked off before printing. */
    if (e->bits == 32) r &= 0xffffffffu;
    printf("%.*s %llx\n", (int)(colon - argv[i]), argv[i], (unsigned long long)r);
  }
  return 0;
}
