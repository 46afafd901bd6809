// The ui11 menu pages on 1.1.3: the shared title, list-page and scroll-arrow
// rules (enhance/ui11_rules.h) on the 1.1.3 menu and GameClass offsets, the
// registers of the site row and the 1.1.3 game calls.
#include <cstring>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/padui113.h"
#include "engine113/padui_scene113.h"
#include "engine113/textfit113.h"
#include "enhance/ui11_rows.h"
#include "enhance/ui11_rules.h"
#include "runtime/log.h"

namespace {

// The game's rows-per-page word.
constexpr uint32_t kRowsPerPage113 = 0x1028c6e4;

const Ui11Offsets kOffsets113 = {
    .mode = 0x10,
    .widgets = 0x810,
    .scroll = 0xb50,
    .rows = 0xb54,
    .kind = 0xb58,
    .top = 0xb5c,
    .pitch = 0xb60,
    .view = 0xb64,
    .columns = 0xb68,  // the row width
    .menu = 0x3204c,   // its widgets are GameClass's at 0x3285c, its page the menu mode at 0x3205c
    .graphics = kCuiGraphics113,
    .title_count = 0x16730,
    .title_list = 0x15da0,
    .title_cursor = 0x15da8,
    .title_on_x0 = true,
    .cursor_float = true,
    .title_byte = 0x4a0,
    .title_x22 = 0x68,
    .seal_divisor = 1,
    .save_unless_written = true,
};

Ui11State g_ui11_113;
#if TRX_TEST_HOOKS
std::vector<std::vector<uint32_t>> g_calls;
bool g_calls_skip = false;
#endif

uint64_t game113() { return cui_game_class_113(); }
uint64_t rows_word113() { return kRowsPerPage113; }
int page_rows113(uint64_t list) { return list <= 0xffffffffull ? ui11_page_rows_113(static_cast<uint32_t>(list)) : 0; }

// A game call with r0..r15 and the site's maps given back (a site reached
// inside the call fills and clears the maps).
uint64_t call113(void* ctx, int index, int argc, const uint64_t* args) {
  auto* c = static_cast<GuestContext113*>(ctx);
  if (c == nullptr) return 0;
#if TRX_TEST_HOOKS
  std::vector<uint32_t> seen = {static_cast<uint32_t>(index)};
  for (int i = 0; i < argc; ++i) seen.push_back(static_cast<uint32_t>(args[i]));
  g_calls.push_back(seen);
  if (g_calls_skip) return 0;
#endif
  uint32_t saved[16];
  std::memcpy(saved, c->r, sizeof saved);
  const CtrlUiSiteMaps maps = cui_maps();
  const uint64_t result = cui_guest_fn(c, index, argc, args);
  std::memcpy(c->r, saved, sizeof saved);
  cui_maps() = maps;
  return result;
}

const Ui11Binding& binding113() {
  static const Ui11Binding b = {&kOffsets113, PadUiMem{&padui_port_113(), 4}, &g_ui11_113,  game113,
                                rows_word113, padui_game_scene_113,           page_rows113, call113};
  return b;
}

}  // namespace

int ui11_page_rows_113(uint32_t list) {
  const int32_t page = list != 0 ? cui_load<int32_t>(uint64_t{list} + 0x10) : 0;
  if (ui11_log_on(g_ui11_113) && page != g_ui11_113.mode_logged) log_printf("ui11: menu page %d\n", page);
  g_ui11_113.mode_logged = page;
  return ui11_rows_for_page(&g_ui11_113.env_rows, page);
}

int ui11_hook_113(GuestContext113* ctx, uint64_t pc) {
  if (ctx == nullptr) return 0;
  return ui11_run(binding113(), ctrlui_regs_113(ctx), pc) ? 1 : 0;
}

#if TRX_TEST_HOOKS
void ui11_reset_for_tests_113() {
  g_ui11_113 = Ui11State{};
  g_calls.clear();
  g_calls_skip = false;
}
std::vector<std::vector<uint32_t>>& ui11_calls_113() { return g_calls; }
void ui11_calls_skip_113(bool skip) { g_calls_skip = skip; }
#endif
