// Run-time loading of the Dawn library.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "render/webgpu_decl.h"

#ifndef TRX_DAWN_LIBRARY
#define TRX_DAWN_LIBRARY ""
#endif

namespace webgpu {
// Each listed function becomes a pointer that starts null, so none may be called before a load has
// succeeded.
#define WEBGPU_DEFINE(ret, name, params) ret(*name) params = nullptr;
WEBGPU_FUNCTIONS(WEBGPU_DEFINE)
#undef WEBGPU_DEFINE

namespace {
void* g_handle = nullptr;
std::string g_error;

// Looks up every listed function by its own name and stops at the first one missing, whose name
// goes into g_error; one absent symbol fails the whole load.
bool bind_all(void* handle) {
#define WEBGPU_BIND(ret, fn, params)                      \
  {                                                       \
    void* sym = dlsym(handle, #fn);                       \
    if (sym == nullptr) {                                 \
      g_error = std::string("Dawn library lacks ") + #fn; \
      return false;                                       \
    }                                                     \
    fn = reinterpret_cast<ret(*) params>(sym);            \
  }
  WEBGPU_FUNCTIONS(WEBGPU_BIND)
#undef WEBGPU_BIND
  return true;
}

std::string beside_program() {
  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for the zero stored at exe[n].
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = 0;
  std::string path(exe);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The slash is kept: /opt/trx/game gives /opt/trx/libwebgpu_wrapper.so.
  return path.substr(0, slash + 1) + "libwebgpu_wrapper.so";
}
}  // namespace

bool load_from(const char* path) {
  // The first library to load stays for the run; a later call succeeds without looking at its
  // path.
  if (g_handle != nullptr) return true;
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    g_error = std::string("cannot load the Dawn library ") + path + ": " + (why ? why : "?");
    return false;
  }
  if (!bind_all(handle)) {
    dlclose(handle);
    return false;
  }
  // Set only after every function is bound, because loaded() and the early returns take a non-null
  // handle as complete success.
  g_handle = handle;
  g_error.clear();
  return true;
}

bool load() {
  if (g_handle != nullptr) return true;
  std::string tried;
  const char* built = TRX_DAWN_LIBRARY;
  if (built[0] != 0) {
    if (load_from(built)) return true;
    // Kept aside because the second attempt overwrites g_error.
    tried = g_error;
  }
  std::string local = beside_program();
  if (!local.empty() && load_from(local.c_str())) return true;
  if (!tried.empty()) g_error = tried + "; " + g_error;
  return false;
}

bool loaded() { return g_handle != nullptr; }
const char* load_error() { return g_error.c_str(); }
}  // namespace webgpu
