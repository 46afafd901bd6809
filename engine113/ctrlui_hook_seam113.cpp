// Stand-ins for the 1.1.3 controller look's dispatcher and draw hook until
// they exist: both decide nothing (return 0); test builds record each call
// with what the site maps give. Delete this file when they land.
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"

#if TRX_TEST_HOOKS
namespace {

std::vector<CtrlUiHookCall113> g_calls;
uint64_t g_hide_at = 0, g_answer_at = 0;
int g_answer = 0;

void record(GuestContext113* ctx, uint64_t site, int draw) {
  CtrlUiHookCall113 c{};
  c.site = site;
  c.draw = draw;
  for (int i = 0; i < 16; ++i) c.r[i] = ctx->r[i];
  for (int i = 0; i < 32; ++i) c.reg[i] = cui_reg_read(ctx, i);
  for (int i = 0; i < 9; ++i) c.arg[i] = cui_arg_read(ctx, i);
  g_calls.push_back(c);
}

}  // namespace

void ctrlui_hook_113(GuestContext113* ctx, uint64_t site_120) {
  record(ctx, site_120, 0);
  if (g_hide_at != 0 && site_120 == g_hide_at) cui_arg_write(ctx, 2, kCuiHidden);
}
int ctrlui_draw_hook_113(GuestContext113* ctx, uint64_t address_120) {
  record(ctx, address_120, 1);
  return address_120 == g_answer_at ? g_answer : 0;
}
const CtrlUiHookCall113* ctrlui_hook_calls_113(int* count) {
  *count = static_cast<int>(g_calls.size());
  return g_calls.data();
}
void ctrlui_hook_calls_clear_113() { g_calls.clear(); }
void ctrlui_hook_hide_at_113(uint64_t site_120) { g_hide_at = site_120; }
void ctrlui_draw_hook_answer_113(uint64_t address_120, int answer) {
  g_answer_at = address_120;
  g_answer = answer;
}
#else
void ctrlui_hook_113(GuestContext113*, uint64_t) {}
int ctrlui_draw_hook_113(GuestContext113*, uint64_t) { return 0; }
#endif
