// The shims of the C library table (engine113/libc113.h), by the files that
// define them, and what those files share.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

// libc113.cpp: memory, strings, maths, random numbers, time, process and C++
// runtime.
void libc113_malloc(GuestContext113* ctx);
void libc113_calloc(GuestContext113* ctx);
void libc113_realloc(GuestContext113* ctx);
void libc113_free(GuestContext113* ctx);
void libc113_memmove(GuestContext113* ctx);
void libc113_memset(GuestContext113* ctx);
void libc113_memcmp(GuestContext113* ctx);
void libc113_memchr(GuestContext113* ctx);
void libc113_aeabi_memset(GuestContext113* ctx);
void libc113_aeabi_memclr(GuestContext113* ctx);
void libc113_strlen(GuestContext113* ctx);
void libc113_strcmp(GuestContext113* ctx);
void libc113_strncmp(GuestContext113* ctx);
void libc113_strcpy(GuestContext113* ctx);
void libc113_strcat(GuestContext113* ctx);
void libc113_strchr(GuestContext113* ctx);
void libc113_strstr(GuestContext113* ctx);
void libc113_sin(GuestContext113* ctx);
void libc113_cos(GuestContext113* ctx);
void libc113_tan(GuestContext113* ctx);
void libc113_acos(GuestContext113* ctx);
void libc113_atan(GuestContext113* ctx);
void libc113_atan2(GuestContext113* ctx);
void libc113_exp(GuestContext113* ctx);
void libc113_log(GuestContext113* ctx);
void libc113_pow(GuestContext113* ctx);
void libc113_floor(GuestContext113* ctx);
void libc113_ceil(GuestContext113* ctx);
void libc113_sqrt(GuestContext113* ctx);
void libc113_rint(GuestContext113* ctx);
void libc113_ldexp(GuestContext113* ctx);
void libc113_ceilf(GuestContext113* ctx);
void libc113_rintf(GuestContext113* ctx);
void libc113_sqrtf(GuestContext113* ctx);
void libc113_lrand48(GuestContext113* ctx);
void libc113_srand48(GuestContext113* ctx);
void libc113_clock_gettime(GuestContext113* ctx);
void libc113_usleep(GuestContext113* ctx);
void libc113_abort(GuestContext113* ctx);
void libc113_exit(GuestContext113* ctx);
void libc113_raise(GuestContext113* ctx);
void libc113_stack_chk_fail(GuestContext113* ctx);
void libc113_cxa_pure_virtual(GuestContext113* ctx);
void libc113_cxa_atexit(GuestContext113* ctx);
void libc113_cxa_finalize(GuestContext113* ctx);
void libc113_cxa_guard_acquire(GuestContext113* ctx);
void libc113_cxa_guard_release(GuestContext113* ctx);
void libc113_unwind_find_exidx(GuestContext113* ctx);
void libc113_errno(GuestContext113* ctx);

// format113.cpp
void libc113_sprintf(GuestContext113* ctx);
void libc113_vsprintf(GuestContext113* ctx);

// files113.cpp
void libc113_fopen(GuestContext113* ctx);
void libc113_fclose(GuestContext113* ctx);
void libc113_fread(GuestContext113* ctx);
void libc113_fwrite(GuestContext113* ctx);
void libc113_fseek(GuestContext113* ctx);
void libc113_ftell(GuestContext113* ctx);
void libc113_fgetpos(GuestContext113* ctx);
void libc113_fputs(GuestContext113* ctx);
void libc113_fputc(GuestContext113* ctx);

// sort113.cpp
void libc113_qsort(GuestContext113* ctx);

// threads113.cpp
void libc113_pthread_create(GuestContext113* ctx);
void libc113_pthread_join(GuestContext113* ctx);
void libc113_pthread_key_create(GuestContext113* ctx);
void libc113_pthread_key_delete(GuestContext113* ctx);
void libc113_pthread_getspecific(GuestContext113* ctx);
void libc113_pthread_setspecific(GuestContext113* ctx);
void libc113_pthread_mutex_lock(GuestContext113* ctx);
void libc113_pthread_mutex_unlock(GuestContext113* ctx);

// Shared by the files above.
// The host string at a guest address, checked to its terminator (fatal,
// naming `who`, when it runs out of guest memory).
const char* libc_guest_string_113(uint32_t address, const char* who);
// Bytes before the first zero within `limit` bytes at `address` (limit when
// none), each 64 KiB block checked before it is read.
uint32_t libc_guest_strnlen_113(uint32_t address, uint32_t limit, const char* who);
// The "__sF" block's address; 0 until it is made.
uint32_t libc_stdio_block_113();
void libc_count_fread_113(uint64_t bytes);
