/* Guest code that calls the C library as the game does, through a table of
   import addresses: built for ARM and for Thumb (arm_<name>, thumb_<name>)
   into the engine's flat image, where the table holds the stubs of the
   engine's shims, and into a static program (libc_ref) that runs under
   qemu-arm with glibc's functions in the table, as the reference. */
#ifndef LIBC_SNIPPETS_H
#define LIBC_SNIPPETS_H

#include <stdarg.h>
#include <stdint.h>

struct guest_timespec {
  uint32_t sec;
  uint32_t nsec;
};

/* In this order; LIBC_IMPORT_NAMES lists the same names. */
struct libc_imports {
  int (*sprintf)(char* out, const char* format, ...);
  int (*vsprintf)(char* out, const char* format, va_list args);
  void (*qsort)(void* base, unsigned count, unsigned size, int (*compare)(const void*, const void*));
  long (*lrand48)(void);
  void (*srand48)(long seed);
  double (*sin)(double);
  double (*cos)(double);
  double (*tan)(double);
  double (*acos)(double);
  double (*atan)(double);
  double (*atan2)(double, double);
  double (*exp)(double);
  double (*log)(double);
  double (*pow)(double, double);
  double (*floor)(double);
  double (*ceil)(double);
  double (*sqrt)(double);
  double (*rint)(double);
  double (*ldexp)(double, int);
  float (*ceilf)(float);
  float (*rintf)(float);
  float (*sqrtf)(float);
  /* The engine's alone (the reference leaves them empty). */
  int (*pthread_create)(uint32_t* id, const void* attributes, void* (*start)(void*), void* argument);
  int (*pthread_join)(uint32_t id, void** result);
  int (*pthread_mutex_lock)(void* mutex);
  int (*pthread_mutex_unlock)(void* mutex);
  int (*usleep)(uint32_t microseconds);
  int (*clock_gettime)(int clock, struct guest_timespec* time);
};
#define LIBC_IMPORT_NAMES                                                                                           \
  "sprintf", "vsprintf", "qsort", "lrand48", "srand48", "sin", "cos", "tan", "acos", "atan", "atan2", "exp", "log", \
      "pow", "floor", "ceil", "sqrt", "rint", "ldexp", "ceilf", "rintf", "sqrtf", "pthread_create", "pthread_join", \
      "pthread_mutex_lock", "pthread_mutex_unlock", "usleep", "clock_gettime"

/* The reference cases: each writes its text to out and answers its length.
   name, number of cases. */
#define LIBC_CASES(X) \
  X(libc_format, 16)  \
  X(libc_vformat, 4)  \
  X(libc_sort, 6)     \
  X(libc_rand, 4)     \
  X(libc_math, 1)

/* Two threads adding under one guest mutex. */
struct adders {
  uint32_t mutex;
  uint32_t count;
  uint32_t rounds;
};

/* A thread that notes the guest clock, then sleeps each of its steps and
   notes the clock again: times[0] at its start, times[i + 1] after sleep i. */
struct sleeper {
  uint32_t steps;
  uint32_t microseconds[8];
  struct guest_timespec times[9];
  uint32_t done;
};

/* A thread that works, notes its round and sleeps, rounds times; or, with
   block_on set, first takes and gives back that guest mutex. */
struct worker {
  uint32_t rounds;
  uint32_t round;    /* rounds finished */
  uint32_t work;     /* loop steps per round */
  uint32_t checksum; /* of the work */
  uint32_t block_on; /* a guest mutex address, or 0 */
};

#endif
