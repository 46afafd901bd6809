// Under the leak checker: the EGL library that Dawn opens and closes (and the
// Mesa driver it brings in) stays loaded until the process ends, so that the
// leak report at exit can still name their frames and cmake/lsan.supp applies
// to them rather than to unnamed addresses.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {
[[maybe_unused]] void* const kEglKeptLoaded = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
}  // namespace
#endif
