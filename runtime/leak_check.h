// TRX_LEAK_CHECK is 1 in a build whose leak checker runs at exit (ASan or
// LSan), with the checker's interface: memory that is not heap memory but
// holds pointers into it (guest stacks, the loaded image) is registered as a
// root region, so that what only the game still points at is not reported.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TRX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TRX_LEAK_CHECK 1
#endif
#endif
#if TRX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif
