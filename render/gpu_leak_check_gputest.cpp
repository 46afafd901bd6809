// Under the leak checker: the EGL library that Dawn opens and closes (and the
// Mesa driver it brings in) stays loaded until the process ends. What Mesa
// holds then stays reachable from its own data, instead of being reported at
// exit as leaks at the addresses of an unloaded library, which no report can
// name and no suppression can match.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {
[[maybe_unused]] void* const kEglKeptLoaded = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
}  // namespace
#endif
