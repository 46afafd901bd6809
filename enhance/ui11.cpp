/*
 * Connects the shared site rules of ui11_rules.cpp to one game layout. ui11_hook wraps the
 * registers and hands them with the binding to ui11_run, which comes back through the binding for
 * field offsets, guest memory, the scene, the rows per page and calls into the game. What must
 * last from one site to the next is kept in g_ui11.
 */
#include "enhance/ui11.h"

#include <algorithm>
#include <cstddef>

#include "enhance/ctrlui_band.h"
#include "enhance/enh_calls.h"
#include "enhance/padui120.h"
#include "enhance/padui_scene.h"
#include "enhance/ui11_rows.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_class.h"
#include "runtime/game_object.h"
#include "runtime/guest_access.h"
#include "runtime/image.h"
#include "runtime/log.h"

Ui11State g_ui11;

namespace {
// Indexed by the call numbers listed in ui11.h, so the order must match that list.
constexpr uint64_t kCalls[10] = {0x3e918c, 0x3f5344, 0x41a888, 0x3ad634, 0x37144c,
                                 0x3e1998, 0x3fae04, 0x3e098c, 0x40ffa4, 0x3e8064};

constexpr uint64_t kRowsPerPage = 0x465138;  // image offset of the game's rows-per-page word

// The menu's offsets follow the class layouts through offsetof; the title's are plain numbers. The
// two false flags have the title fields read from the game object and the cursor's y treated as an
// integer.
const Ui11Offsets kOffsets120 = {
    .mode = offsetof(MenuClass, mode),
    .widgets = offsetof(MenuClass, widget),
    .scroll = offsetof(MenuClass, scroll_pos),
    .rows = offsetof(MenuClass, scroll_rows),
    .kind = offsetof(MenuClass, scroll_layout_id),
    .top = offsetof(MenuClass, scroll_top),
    .pitch = offsetof(MenuClass, scroll_row_height),
    .view = offsetof(MenuClass, scroll_height),
    .columns = offsetof(MenuClass, scroll_id_step),
    .menu = offsetof(GameClass, menu),
    .graphics = offsetof(GameClass, graphics),
    .title_count = 0x17654,
    .title_list = 0x169e8,
    .title_cursor = 0x169f8,
    .title_on_x0 = false,
    .cursor_float = false,
    .title_byte = 0x4ac,
    .title_x22 = 0x74,
    .seal_divisor = 2,
    .save_unless_written = false,
};

uint64_t rows_word120() { return guest_image_addr(kRowsPerPage); }
uint64_t call120(void*, int index, int argc, const uint64_t* args) { return ui11_call(index, argc, args); }

// Built on the first call and kept, since the rules hold references to it while they run.
const Ui11Binding& binding120() {
  static const Ui11Binding b = {&kOffsets120,   PadUiMem{&padui_port_120(), 8},
                                &g_ui11,        guest_game_object,
                                rows_word120,   padui_game_scene,
                                ui11_page_rows, call120};
  return b;
}
}  // namespace

uint64_t ui11_call(int index, int argc, const uint64_t* args) {
  // An index outside the table gives 0 without a call; the argument count is limited to 8.
  if (index < 0 || index > 9) return 0;
  return enh_game_call(kCalls[index], std::clamp(argc, 0, 8), args);
}

int ui11_page_rows(uint64_t m) {
  const MenuClass* menu = m != 0 ? guest_ptr<MenuClass>(m) : nullptr;
  if (menu == nullptr) {
    // Reads the environment setting all the same, but a null menu has no rows even when that
    // setting gives a number.
    ui11_rows_for_page(&g_ui11.env_rows, 0);
    return 0;
  }
  const int32_t mode = menu->mode;
  if (ui11_log_on(g_ui11) && mode != g_ui11.mode_logged) log_printf("ui11: menu page %d\n", mode);
  // Kept up to date with logging off too, so a page is logged only when it changes.
  g_ui11.mode_logged = mode;
  return ui11_rows_for_page(&g_ui11.env_rows, mode);
}

bool ui11_hook(GuestContext* ctx, uint64_t pc) { return ui11_run(binding120(), ctrlui_regs_120(ctx), pc); }

void ui11_reset_for_tests() { g_ui11 = Ui11State{}; }
