// Linked into every program of a leak-checking build: dlclose leaves every
// library loaded. The graphics stack (the EGL and GL libraries that SDL and
// Dawn open and close, the Mesa driver they bring in) comes and goes during a
// run; kept loaded, what it holds stays reachable from its own data, instead
// of being reported at exit as leaks at the addresses of an unloaded library,
// which no report can name and no suppression can match.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept { return 0; }
