/*
 * Checks the shim table by name against a list of expected functions. shim_named searches
 * libc_shim_table, and the test compares the pointer it finds with the one written beside the
 * name. The shims themselves are not called, so this covers the binding and not their behaviour.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/math_shims.guest.h"
#include "runtime/pthread_shims.guest.h"
#include "runtime/time_shims.guest.h"

namespace {

// Returns the first entry with exactly this name, or null, so a missing import fails the
// comparison just as a wrong one does.
GuestFn shim_named(const char* name) {
  for (uint64_t i = 0; i < libc_shim_table_count; ++i)
    if (std::strcmp(libc_shim_table[i].name, name) == 0) return libc_shim_table[i].fn;
  return nullptr;
}

// The loader binds imports by exact name: every thread, clock, random and
// maths import must reach its shim.
TEST(ThreadTimeRegistryTest, EveryImportNameBindsItsShim) {
  struct Row {
    const char* name;
    GuestFn fn;
  };
  // The shims share one function type, so the compiler would accept "sinf" bound to the shim for
  // "sin"; this list tells them apart. The shims for rand and srand carry a suffix because
  // libc_rand and libc_srand are the functions they call.
  const Row rows[] = {
      {"rand", libc_rand_shim},
      {"srand", libc_srand_shim},
      {"time", libc_time},
      {"gmtime", libc_gmtime},
      {"clock_gettime", libc_clock_gettime},
      {"usleep", libc_usleep},
      {"sinf", libc_sinf},
      {"cosf", libc_cosf},
      {"tanf", libc_tanf},
      {"atanf", libc_atanf},
      {"acosf", libc_acosf},
      {"atan2f", libc_atan2f},
      {"powf", libc_powf},
      {"expf", libc_expf},
      {"logf", libc_logf},
      {"ldexpf", libc_ldexpf},
      {"sin", libc_sin},
      {"exp", libc_exp},
      {"log", libc_log},
      {"ldexp", libc_ldexp},
      {"sincosf", libc_sincosf},
      {"sincos", libc_sincos},
      {"pthread_mutex_lock", libc_pthread_mutex_lock},
      {"pthread_mutex_unlock", libc_pthread_mutex_unlock},
      {"pthread_cond_wait", libc_pthread_cond_wait},
      {"pthread_cond_broadcast", libc_pthread_cond_broadcast},
      {"pthread_rwlock_rdlock", libc_pthread_rwlock_rdlock},
      {"pthread_rwlock_wrlock", libc_pthread_rwlock_wrlock},
      {"pthread_rwlock_unlock", libc_pthread_rwlock_unlock},
      {"pthread_once", libc_pthread_once},
      {"pthread_key_create", libc_pthread_key_create},
      {"pthread_key_delete", libc_pthread_key_delete},
      {"pthread_getspecific", libc_pthread_getspecific},
      {"pthread_setspecific", libc_pthread_setspecific},
      {"pthread_create", libc_pthread_create},
      {"pthread_join", libc_pthread_join},
      // Beyond the game's imports: object life cycle and the other waits.
      {"pthread_mutex_init", libc_pthread_mutex_init},
      {"pthread_mutex_destroy", libc_pthread_mutex_destroy},
      {"pthread_cond_init", libc_pthread_cond_init},
      {"pthread_cond_destroy", libc_pthread_cond_destroy},
      {"pthread_cond_signal", libc_pthread_cond_signal},
      {"pthread_cond_timedwait", libc_pthread_cond_timedwait},
      {"pthread_rwlock_init", libc_pthread_rwlock_init},
      {"pthread_rwlock_destroy", libc_pthread_rwlock_destroy},
  };
  // Goes on after a mismatch and prints the name, so one run shows all the rows that fail.
  for (const Row& r : rows) EXPECT_EQ(shim_named(r.name), r.fn) << r.name;
}

}  // namespace
