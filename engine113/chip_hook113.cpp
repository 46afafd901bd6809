/*
 * Holds a flag up for exactly as long as one guest function runs, by calling it nested.
 */
#include "engine113/chip_hook113.h"

#include "engine113/hooks.h"
#include "runtime/log.h"

namespace {

constexpr uint32_t kLoadChipImage = 0x100A81C8;
bool g_loading = false;

}  // namespace

bool enh_chip_loading_113() { return g_loading; }

int enh_chip_hook_113(GuestContext113* ctx, uint32_t address, uint64_t) {
  // The nested call below enters this hook again; without this test it would never reach the
  // original.
  if (g_loading) return kJitHookRunOriginal;
  struct Flag {
    ~Flag() { g_loading = false; }
  } flag;
  g_loading = true;
  // Bit 0 selects Thumb state: 0x100A81C8 is called as 0x100A81C9.
  ctx->r[0] = static_cast<uint32_t>(guest_call_113(ctx, address | 1u, {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3]}));
  return kJitHookReturn;
}

void enh_install_chip_hook() {
  log_test_hook_ignored("TRX_NO_CHIPHOOK");
  jit_hook_replace(kLoadChipImage, enh_chip_hook_113, 0, "FieldClass::LoadChipImage");
}
