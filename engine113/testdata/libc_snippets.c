/* Built once per instruction set with PFX set to arm_ or thumb_. */
#include "libc_snippets.h"

#include <stdint.h>
#include <string.h>

/* Two levels are needed so that PFX is expanded before it is pasted: with ## directly in FN, the
   name spawn would become PFXspawn instead of arm_spawn or thumb_spawn. */
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#define FN(name) CAT(PFX, name)
/* C-library calls written through L go indirectly through the import table, so the same snippet
   runs on glibc's functions in the reference program and on the engine's stubs in the fixture. */
#define L libc_imports

extern struct libc_imports libc_imports;

#define DECLARE_CASE(name, count) uint32_t FN(name)(char* out, uint32_t which);
LIBC_CASES(DECLARE_CASE)
void* FN(thr_add)(void* arg);
uint32_t FN(run_adders)(struct adders* a);
void* FN(thr_sleep)(void* arg);
void* FN(thr_work)(void* arg);
uint32_t FN(spawn)(uint32_t start, void* argument, uint32_t* id);
uint32_t FN(join)(uint32_t id, uint32_t* result);
uint32_t FN(my_vsprintf)(char* out, const char* format, ...);

/* ---- Formatted output -------------------------------------------------------------------------- */

static char FN(long_text)[2001];

/* Refills the static buffer on each call with a to z repeated; index 1999 holds 'x' (1999 % 26 =
   23) and index 2000 the terminator. */
static const char* FN(long_string)(void) {
  for (int i = 0; i < 2000; ++i) FN(long_text)[i] = (char)('a' + i % 26);
  FN(long_text)[2000] = 0;
  return FN(long_text);
}

/* Returns sprintf's count, which the reference program uses as the number of bytes to write out. A
   case number not listed returns 0 and leaves out untouched. */
uint32_t FN(libc_format)(char* out, uint32_t which) {
  int written = 0;
  switch (which) {
    case 0: /* a double with width and precision in r2:r3, an int and a string on the stack, a 64-bit value at sp + 8 */
      return (uint32_t)L.sprintf(out, "[%10.4f|%d|%s|%lld]", 3.14159265358979, -12345, "str", 0x0123456789ABCDEFLL);
    case 1: /* the 64-bit value skips r3 */
      return (uint32_t)L.sprintf(out, "%d %lld|%x", 1, -2LL, 3u);
    case 2:
      return (uint32_t)L.sprintf(out, "%d %d %f %d", 1, 2, -0.5, 4);
    case 3: /* the double skips r3, the 64-bit value skips sp + 12 */
      return (uint32_t)L.sprintf(out, "%d %f %d %llx", 5, 1e10, 6, 0xFEDCBA9876543210ULL);
    /* Two gaps on the stack: 3 is at sp, 44 skips sp + 4 to sit at sp + 8, 5 is at sp + 16, and
       6.25 skips sp + 20 to sit at sp + 24. */
    case 4:
      return (uint32_t)L.sprintf(out, "%d %d %d %lld %d %g", 1, 2, 3, 44LL, 5, 6.25);
    /* The short length modifiers cut the promoted int down: 300 prints as 44 with %hhd, and 70000
       as 4464 with %hd and %hu. */
    case 5:
      return (uint32_t)L.sprintf(
          out, "[%+05d][%-6x][% d][%#o][%#X][%u][%hhd][%hd][%hu][%ld][%lu][%zu][%c][%%][%05.1f][%-+8.3e]", 42, 0xabcu,
          7, 8u, 0xbeefu, 4000000000u, 300, 70000, 70000, -5L, 6ul, (unsigned)9, 'Q', -2.25, 12345.678);
    /* Covers ties, infinities and the smallest subnormal: 2.5 with %.0f gives 2 (half to even),
       1e300 * 1e10 overflows to infinity, and %F writes INF where %f writes -inf. */
    case 6:
      return (uint32_t)L.sprintf(out, "%e %E %g %G %a %A %.0f %.15g %F %f %g %.3e %g", -1.5e-7, 6.02214076e23, 1e-5,
                                 123456789.0, 1.0, -0.1, 2.5, 0.1, 1.0 / 0.0, -1.0 / 0.0, 1e300 * 1e10, 5e-324,
                                 100000.0);
    /* Each star takes an int before its value. A negative width means left-justified, so -4 with
       56 gives "56" and two spaces; a negative precision counts as none, so the last directive
       gives plain 77. */
    case 7:
      return (uint32_t)L.sprintf(out, "[%*d][%-*d][%*d][%.*f][%*.*s][%*s][%.*d]", 6, 12, 5, 34, -4, 56, 2, 2.71828, 8,
                                 3, "abcdef", -7, "xy", -1, 77);
    case 8:
      return (uint32_t)L.sprintf(out, "%lld %llu %llx %llX %jd %qd %Ld %lli %llo", -9000000000000000000LL,
                                 18000000000000000000ULL, 0x1122334455667788ULL, 0xAABBCCDDEEFF0011ULL, -1LL, 12LL,
                                 1LL << 40, 0x7FFFFFFFFFFFFFFFLL, 01234567012345670123LL);
    /* Precision cuts a string but width never does: %5.2s of "abcdef" gives three spaces and "ab",
       while %3s prints "longer" whole. */
    case 9:
      return (uint32_t)L.sprintf(out, "[%5.2s][%.0s][%-8s][%08s][%s][%3s]", "abcdef", "gone", "left", "zero", "",
                                 "longer");
    case 10:
      return (uint32_t)L.sprintf(out, "[%p]", (void*)0x1234);
    case 11: /* an unknown conversion letter is its own text */
      return (uint32_t)L.sprintf(out, "[%y][%5y][%d]", 3);
    case 12: /* %n takes its argument and adds no text */
      /* If the pointer for %n were not consumed, %d would print it instead of 5. The text is
         "abcd5", and 2 is stored in written. */
      return (uint32_t)L.sprintf(out, "ab%ncd%d", &written, 5);
    case 13: /* a long string, whole with its width and precision */
    {
      const char* s = FN(long_string)();
      /* A precision of 2050 exceeds the 2000 characters, so the second copy is whole behind 100
         spaces; the third gets 10 trailing spaces and the last loses its final letter. The total
         is 8113 characters. */
      return (uint32_t)L.sprintf(out, "%s|%2100.2050s|%-2010s|%.1999s|", s, s, s, s);
    }
    case 14: /* directives of more than 64 characters: the flags repeated */
      return (uint32_t)L.sprintf(out,
                                 "[%-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+7d]"
                                 "[%00000000000000000000000000000000000000000000000000000000000000000000008.3f]"
                                 "[%#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-#-10x]",
                                 -42, 3.14159, 0xabcu);
    case 15: /* a null string pointer */
      return (uint32_t)L.sprintf(out, "[%s][%8s][%-7s|]", (const char*)0, (const char*)0, (const char*)0);
  }
  return 0;
}

/* Turns its variable arguments into a va_list, so that vsprintf reads them from memory rather than
   from registers. They start in r2, after out and format. */
uint32_t FN(my_vsprintf)(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = L.vsprintf(out, format, args);
  va_end(args);
  return (uint32_t)n;
}

uint32_t FN(libc_vformat)(char* out, uint32_t which) {
  switch (which) {
    case 0: /* a double after one int: the next 8-byte aligned address */
      return FN(my_vsprintf)(out, "%d %f", 7, 2.5);
    case 1:
      return FN(my_vsprintf)(out, "%lld|%d|%f|%s|%d", -77LL, 8, -1e-3, "list", 9);
    case 2:
      return FN(my_vsprintf)(out, "%s %c %x %e %u", "abc", 'z', 0xdeadu, 3e-9, 10u);
    case 3:
      return FN(my_vsprintf)(out, "%d %d %d %d %d %lld %.2f", 1, 2, 3, 4, 5, 1LL << 33, 0.125);
  }
  return 0;
}

/* ---- qsort ---------------------------------------------------------------------------------------- */

static int32_t FN(ints)[1000];

/* Only key is compared. The other two fields are payload, with twice set to the complement of tag,
   so an element moved only in part shows in the printed text. */
struct record12 {
  int32_t key;
  uint32_t tag;
  uint32_t twice;
};
static struct record12 FN(records)[1000];

static uint8_t FN(triples)[3 * 100];

/* Compares instead of subtracting, because the keys span the whole int32_t range: INT32_MIN minus
   1 would overflow and could report the wrong order. */
static int FN(compare_int)(const void* a, const void* b) {
  const int32_t x = *(const int32_t*)a, y = *(const int32_t*)b;
  return x < y ? -1 : x > y;
}

static int FN(compare_record)(const void* a, const void* b) {
  const struct record12* x = a;
  const struct record12* y = b;
  return x->key < y->key ? -1 : x->key > y->key;
}

/* Orders by the first differing byte. Subtraction cannot overflow here, as the difference of two
   bytes lies between -255 and 255. */
static int FN(compare_triple)(const void* a, const void* b) {
  const uint8_t* x = a;
  const uint8_t* y = b;
  for (int i = 0; i < 3; ++i)
    if (x[i] != y[i]) return (int)x[i] - (int)y[i];
  return 0;
}

/* Comparators for the engine's own qsort tests: one that counts its calls,
   and one that finds every element below every other. */
uint32_t FN(compare_calls);
int FN(compare_counted)(const void* a, const void* b);
int FN(compare_below)(const void* a, const void* b);

/* The counter is only ever increased here, so a test that wants the calls of one sort has to clear
   it or take a difference. Its update is not atomic. */
int FN(compare_counted)(const void* a, const void* b) {
  ++FN(compare_calls);
  return FN(compare_int)(a, b);
}

/* An inconsistent order, under which a sort must still end and stay inside the array. In the
   engine's sort the upward scan then runs to its limit at the last element, so each partition
   removes just one element. */
int FN(compare_below)(const void* a, const void* b) {
  (void)a;
  (void)b;
  ++FN(compare_calls);
  return -1;
}

uint32_t FN(libc_sort)(char* out, uint32_t which) {
  /* The counts straddle the engine's limits: 1 returns at once, 7 is sorted by insertion alone,
     and 8 is the smallest count that gets partitioned. */
  static const uint32_t kCounts[] = {1, 7, 8, 1000};
  char* p = out;
  uint32_t x = 0x2545F491u + which;
  if (which < 4) {
    const uint32_t n = kCounts[which];
    /* distinct keys: an odd multiplier is a bijection */
    for (uint32_t i = 0; i < n; ++i) FN(ints)[i] = (int32_t)((i * 2654435761u) ^ 0x5bd1e995u);
    /* Distinct keys leave exactly one sorted order. With equal keys qsort may place them either
       way, and two correct sorts could print different payloads. */
    L.qsort(FN(ints), n, sizeof FN(ints)[0], FN(compare_int));
    for (uint32_t i = 0; i < n; ++i) p += L.sprintf(p, "%d,", FN(ints)[i]);
  } else if (which == 4) {
    for (uint32_t i = 0; i < 1000; ++i) {
      x = x * 1103515245u + 12345u;
      /* Both multipliers are odd, so their product is odd too and the 1000 keys are distinct
         modulo 2^32. */
      FN(records)[i].key = (int32_t)(i * 40503u * 2654435761u);
      FN(records)[i].tag = x;
      FN(records)[i].twice = ~x;
    }
    L.qsort(FN(records), 1000, sizeof FN(records)[0], FN(compare_record));
    for (uint32_t i = 0; i < 1000; ++i)
      p += L.sprintf(p, "%d:%x:%x,", FN(records)[i].key, FN(records)[i].tag, FN(records)[i].twice);
  } else {
    for (uint32_t i = 0; i < 100; ++i) {
      const uint32_t v = (i * 0x9E3779u) & 0xFFFFFF;
      /* The high byte goes first, so the bytewise comparison orders the triples as it would the
         24-bit numbers. */
      FN(triples)[3 * i] = (uint8_t)(v >> 16);
      FN(triples)[3 * i + 1] = (uint8_t)(v >> 8);
      FN(triples)[3 * i + 2] = (uint8_t)v;
    }
    L.qsort(FN(triples), 100, 3, FN(compare_triple));
    for (uint32_t i = 0; i < 100; ++i)
      p += L.sprintf(p, "%02x%02x%02x,", FN(triples)[3 * i], FN(triples)[3 * i + 1], FN(triples)[3 * i + 2]);
  }
  return (uint32_t)(p - out);
}

/* ---- lrand48 ---------------------------------------------------------------------------------------- */

uint32_t FN(libc_rand)(char* out, uint32_t which) {
  char* p = out;
  switch (which) {
    case 0: /* the generator as it stands: the default state in a fresh process */
      /* The result depends on earlier draws and seeds in the same process, including those of the
         other instruction set's build, so the order of calls matters for this case. */
      break;
    case 1: /* the default state, set */
      L.srand48(0x1234ABCD);
      break;
    case 2:
      L.srand48(0);
      break;
    case 3:
      L.srand48(-1);
      break;
  }
  for (int i = 0; i < 6; ++i) p += L.sprintf(p, "%ld,", L.lrand48());
  if (which == 3) {
    /* Seeding again after six draws checks that the old sequence is dropped; this case prints nine
       numbers in all. */
    L.srand48(12345);
    for (int i = 0; i < 3; ++i) p += L.sprintf(p, "%ld,", L.lrand48());
  }
  return (uint32_t)(p - out);
}

/* ---- Maths -------------------------------------------------------------------------------------------- */

static char* FN(put_double)(char* p, double v) {
  /* Prints the bits, high word first, so that a difference in the last place or the sign of zero
     shows: 1.0 gives 3ff0000000000000. NaNs become one word, which hides their sign and payload;
     infinities still print as bits. */
  uint32_t w[2];
  memcpy(w, &v, sizeof w);
  if ((w[1] & 0x7ff00000u) == 0x7ff00000u && ((w[1] & 0xfffffu) | w[0]) != 0) return p + L.sprintf(p, "nan ");
  return p + L.sprintf(p, "%08x%08x ", w[1], w[0]);
}

static char* FN(put_float)(char* p, float v) {
  uint32_t w;
  memcpy(&w, &v, sizeof w);
  if ((w & 0x7f800000u) == 0x7f800000u && (w & 0x7fffffu) != 0) return p + L.sprintf(p, "nan ");
  return p + L.sprintf(p, "%08x ", w);
}

uint32_t FN(libc_math)(char* out, uint32_t which) {
  (void)which;
  static const double kIn[] = {
      0.0, -0.0, 0.5, 1.0,  -1.0, 2.0,  3.141592653589793, 1e-300, 1e300,  12345.678, -7.25, 0.1,    100.0,
      2.5, -2.5, 3.5, 1e22, 0.7,  -0.3, 1.0000001,         710.0,  -745.2, 1e-5,      44.0,  1.5e15, -1e-310};
  static const int kExp[] = {0, 1, -1, 10, -1075, 2000, 52};
  static const float kFloats[] = {0.0f, -0.0f, 0.5f, 1.5f, -1.5f, 2.5f, 3.7f, -3.7f, 1e-40f, 16777217.0f, 2.0f, -4.0f};
  const double inf = 1.0 / 0.0;
  char* p = out;
  const uint32_t n = sizeof kIn / sizeof kIn[0];
  /* The two extra rounds use the infinities: with 26 inputs, round 26 takes +inf and round 27
     takes -inf. */
  for (uint32_t i = 0; i < n + 2; ++i) {
    const double x = i < n ? kIn[i] : i == n ? inf : -inf;
    /* 7 has no common factor with 26, so the first 26 rounds use each input once as y; round 0
       pairs 0.0 with kIn[3], which is 1.0. */
    const double y = kIn[(i * 7 + 3) % n];
    p = FN(put_double)(p, L.sin(x));
    p = FN(put_double)(p, L.cos(x));
    p = FN(put_double)(p, L.tan(x));
    p = FN(put_double)(p, L.acos(x));
    p = FN(put_double)(p, L.atan(x));
    p = FN(put_double)(p, L.atan2(x, y));
    p = FN(put_double)(p, L.exp(x));
    p = FN(put_double)(p, L.log(x));
    p = FN(put_double)(p, L.pow(x, y));
    p = FN(put_double)(p, L.pow(y, x));
    p = FN(put_double)(p, L.floor(x));
    p = FN(put_double)(p, L.ceil(x));
    p = FN(put_double)(p, L.sqrt(x));
    p = FN(put_double)(p, L.rint(x));
    /* The exponents reach both ends of the range: round 4 scales -1.0 by 2^-1075, which rounds to
       -0.0, and round 5 scales 2.0 by 2^2000, which overflows to infinity. */
    p = FN(put_double)(p, L.ldexp(x, kExp[i % (sizeof kExp / sizeof kExp[0])]));
    p += L.sprintf(p, "\n");
  }
  for (uint32_t i = 0; i < sizeof kFloats / sizeof kFloats[0]; ++i) {
    p = FN(put_float)(p, L.ceilf(kFloats[i]));
    p = FN(put_float)(p, L.rintf(kFloats[i]));
    p = FN(put_float)(p, L.sqrtf(kFloats[i]));
  }
  return (uint32_t)(p - out);
}

/* ---- Threads (the engine's alone) ------------------------------------------------------------------- */

void* FN(thr_add)(void* arg) {
  struct adders* a = arg;
  /* volatile makes each round do a real load and store under the mutex, so the additions cannot be
     merged into one and a lock that fails to exclude can lose counts. */
  volatile uint32_t* count = &a->count;
  for (uint32_t i = 0; i < a->rounds; ++i) {
    L.pthread_mutex_lock(&a->mutex);
    *count = *count + 1;
    L.pthread_mutex_unlock(&a->mutex);
  }
  return (void*)(uintptr_t)(a->rounds + 1);
}

/* Both threads' results (rounds + 1 each) are checked: the high bit marks a
   wrong one. */
uint32_t FN(run_adders)(struct adders* a) {
  uint32_t first, second;
  void* r1 = 0;
  void* r2 = 0;
  if (L.pthread_create(&first, 0, FN(thr_add), a) != 0) return 0xE0000001u;
  if (L.pthread_create(&second, 0, FN(thr_add), a) != 0) return 0xE0000002u;
  if (L.pthread_join(first, &r1) != 0 || L.pthread_join(second, &r2) != 0) return 0xE0000003u;
  const uint32_t ok = (uint32_t)(uintptr_t)r1 == a->rounds + 1 && (uint32_t)(uintptr_t)r2 == a->rounds + 1;
  /* The count is read after both joins, so it needs no lock. From a count of 0 and 1000 rounds the
     answer is 2000, or 0x800007D0 if a thread's result was wrong. */
  return a->count | (ok ? 0 : 0x80000000u);
}

void* FN(thr_sleep)(void* arg) {
  struct sleeper* s = arg;
  L.clock_gettime(1, &s->times[0]);
  /* times needs steps + 1 entries: sleep i lies between times[i] and times[i + 1]. */
  for (uint32_t i = 0; i < s->steps; ++i) {
    L.usleep(s->microseconds[i]);
    L.clock_gettime(1, &s->times[i + 1]);
  }
  s->done = 1;
  return 0;
}

void* FN(thr_work)(void* arg) {
  struct worker* w = arg;
  /* block_on is a mutex address held as an integer, 0 for none. Locking and releasing it at once
     works as a gate: the thread waits here until the holder lets go. */
  if (w->block_on != 0) {
    L.pthread_mutex_lock((void*)(uintptr_t)w->block_on);
    L.pthread_mutex_unlock((void*)(uintptr_t)w->block_on);
  }
  for (uint32_t r = 0; r < w->rounds; ++r) {
    uint32_t x = w->checksum;
    /* Each step needs the one before it, and the checksum carries over between rounds, so the
       final value depends only on its start and on rounds times work, not on how the thread was
       scheduled. */
    for (uint32_t k = 0; k < w->work; ++k) x = x * 1664525u + 1013904223u;
    w->checksum = x;
    w->round = r + 1;
    L.usleep(0);
  }
  return (void*)(uintptr_t)w->round;
}

/* start is a code address passed as a number; for a Thumb function bit 0 must be set, as the
   indirect call takes the instruction set from it. */
uint32_t FN(spawn)(uint32_t start, void* argument, uint32_t* id) {
  return (uint32_t)L.pthread_create(id, 0, (void* (*)(void*))(uintptr_t)start, argument);
}

uint32_t FN(join)(uint32_t id, uint32_t* result) {
  void* r = 0;
  /* With no result wanted, pthread_join gets a null pointer and the thread's value is dropped. */
  const int rc = L.pthread_join(id, result != 0 ? &r : 0);
  if (result != 0) *result = (uint32_t)(uintptr_t)r;
  return (uint32_t)rc;
}
