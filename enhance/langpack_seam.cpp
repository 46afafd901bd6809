// Stand-in for the language pack until it exists: it keeps its on/off state
// and translates nothing, so the game's own text is shown. Weak, so the real
// definitions replace them; delete this file when they land.
#include "enhance/langpack.h"

namespace {
bool g_active = false;
}  // namespace

__attribute__((weak)) void langpack_set_active(bool on) { g_active = on; }
__attribute__((weak)) bool langpack_active() { return g_active; }
__attribute__((weak)) char* langpack_translate_block(const char*, int, int, int, int, int* out_size) {
  if (out_size != nullptr) *out_size = 0;
  return nullptr;
}
