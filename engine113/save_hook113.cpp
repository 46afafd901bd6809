// Bad input (the game's file name and result record): the path is built
// whole, never cut (a cut path would check another file than the game
// reads); the data is checked only when it lies whole in guest memory.
#include "engine113/save_hook113.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/jni113.h"
#include "engine113/log113.h"
#include "host/save_checks.h"

namespace {

constexpr uint32_t kLoadSaveFile = 0x1007CF4C;
bool g_loading = false;

std::string guest_text(uint32_t address) {
  const uint32_t length = guest_strlen_113(address, "loadSaveFile");
  return {static_cast<const char*>(guest_span_113(address, length, "loadSaveFile")), length};
}

}  // namespace

int save_load_hook_113(GuestContext113* ctx, uint32_t address, uint64_t) {
  if (g_loading) return kJitHookRunOriginal;
  const uint32_t record = ctx->r[0], name_address = ctx->r[1];
  const std::string name = guest_text(name_address);
  const std::string path = std::string(java_files_path_113()) + "/" + name;
  save_read_check(path.c_str());
  {
    struct Flag {
      ~Flag() { g_loading = false; }
    } flag;
    g_loading = true;
    guest_call_113(ctx, address | 1u, {record, name_address});
  }
  const uint32_t data = guest_load_113<uint32_t>(record, "loadSaveFile");
  const uint32_t size = guest_load_113<uint32_t>(record + 4, "loadSaveFile");
  if (std::getenv("TRX113_SAVE_LOG") != nullptr)
    log_printf_113("[save] loadSaveFile(%s): buffer %#x size %u\n", name.c_str(), data, size);
  if (data != 0 && size <= INT_MAX && guest_range_ok_113(data, size))
    save_check_slots(name.c_str(), path.c_str(), static_cast<uint8_t*>(guest_span_113(data, size, "loadSaveFile")),
                     static_cast<int>(size));
  ctx->r[0] = record;
  return kJitHookReturn;
}

void save_install_load_hook() { jit_hook_replace(kLoadSaveFile, save_load_hook_113, 0, "loadSaveFile"); }
