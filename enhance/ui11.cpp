#include "enhance/ui11.h"

#include <algorithm>
#include <cstdlib>

#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/padui_scene.h"
#include "enhance/ui11_rows.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_class.h"
#include "runtime/arith.h"
#include "runtime/game_object.h"
#include "runtime/guest_access.h"
#include "runtime/image.h"
#include "runtime/log.h"

Ui11State g_ui11;

namespace {
constexpr uint64_t kCalls[10] = {0x3e918c, 0x3f5344, 0x41a888, 0x3ad634, 0x37144c,
                                 0x3e1998, 0x3fae04, 0x3e098c, 0x40ffa4, 0x3e8064};
enum Call { kDrawWindow = 5, kResetWidget = 6, kSetTitleSceneSelectMode = 7, kDrawLayoutCursor = 9 };

constexpr uint64_t kRowsPerPage = 0x465138;  // image offset of the game's rows-per-page word
constexpr uint64_t kTitleCount = 0x17654, kTitleList = 0x169e8, kTitleCursor = 0x169f8;
constexpr int32_t kRowIds = 20000, kHide = -2000;

// Entry sites of the list screens' draws and their ends.
constexpr uint64_t kResetEntry = 0x3fae04, kResetEnd = 0x3fc0cc;
constexpr uint64_t kDrawEntries[] = {0x40b7c4, 0x40c080, 0x40cf48, 0x40db44};  // Ability, Item, Magic, Equip
constexpr uint64_t kDrawEnds[] = {0x40c078, 0x40ce10, 0x40ce34, 0x40db40, 0x40e7cc};

bool look() { return ctrlui_active() == 1; }

uint64_t game() { return guest_game_object(); }

bool log_on() {
  if (g_ui11.log < 0) g_ui11.log = std::getenv("TRX_UI11_LOG") != nullptr ? 1 : 0;
  return g_ui11.log == 1;
}

MenuClass* menu_at(uint64_t m) { return m != 0 ? guest_ptr<MenuClass>(m) : nullptr; }

uint64_t call(int index, std::initializer_list<uint64_t> args) {
  return ui11_call(index, static_cast<int>(args.size()), args.begin());
}

// ResetWidget(menu, 0, 0) again, its scroll rescaled to the new pitch.
void reset_again(uint64_t m) {
  MenuClass* menu = menu_at(m);
  if (menu == nullptr) return;
  const int32_t old_pitch = menu->scroll_row_height, old_scroll = menu->scroll_pos;
  call(kResetWidget, {m, 0, 0});
  const int32_t pitch = menu->scroll_row_height;
  if (old_pitch > 0 && pitch > 0) menu->scroll_pos = arm::mul(pitch, arm::div(old_scroll, old_pitch));
}

void put_word_back() {
  if (!g_ui11.word_replaced) return;
  guest_write<int32_t>(guest_image_addr(kRowsPerPage), g_ui11.word_saved);
  g_ui11.word_replaced = false;
  g_ui11.word_menu = 0;
}

// Rows per page at a list screen's start (ResetWidget or a draw).
void page_start(GuestContext* ctx, bool reset) {
  const uint64_t m = guest_pointer(ctx, 0);
  if (padui_game_scene() == 4 || menu_at(m) == nullptr) return;
  const int rows = ui11_page_rows(m);
  if (reset) {
    g_ui11.reset_menu = m;
    g_ui11.reset_rows = rows;
  } else if (look() && rows > 0 && g_ui11.reset_menu == m && rows != g_ui11.reset_rows) {
    reset_again(m);
  }
  if (look() && rows > 0) {
    if (!g_ui11.word_replaced) g_ui11.word_saved = guest_read<int32_t>(guest_image_addr(kRowsPerPage));
    guest_write<int32_t>(guest_image_addr(kRowsPerPage), rows);
    g_ui11.word_replaced = true;
    g_ui11.word_menu = m;
  }
}

// The list pitch at ResetWidget's end: rebuild the list rows at pitch g.
void rebuild_list(MenuClass* menu, uint64_t m) {
  const int32_t kind = menu->scroll_layout_id;
  const int32_t c = kind == 343 ? 2 : 1;
  g_ui11.list_menu = 0;
  if ((kind != 339 && kind != 343 && kind != 377) || menu->scroll_row_height != 44) {
    g_ui11.rebuild_state = -1;
    return;
  }
  g_ui11.rebuild_state = look() ? 1 : 0;
  if (!look()) return;
  const int32_t view = menu->scroll_height;
  int32_t g = 22;
  const int32_t r = menu->scroll_rows;
  if (kind == 377 && r >= 1 && r > arm::div(view, 22) && arm::div(view, r) >= 20) g = arm::div(view, r);
  const int32_t span = (kind == 377 ? 8 : 6) * c;
  int32_t column_x[2] = {};
  bool met[2] = {};
  int32_t width = 0;
  for (MenuWidgetEntry& e : menu->widget) {
    if (e.id < kRowIds || e.id >= kRowIds + span) continue;
    if (e.id < kRowIds + c) {
      column_x[e.id - kRowIds] = e.x;
      met[e.id - kRowIds] = true;
      width = e.w;
    }
    e.id = 0;
  }
  const int32_t rows = arm::div(view, g);
  if (!std::all_of(met, met + c, [](bool b) { return b; }) || rows <= 0) return;
  int next = 0;
  for (int32_t i = 0; i < c * rows; ++i) {
    while (next < kMenuWidgets && menu->widget[next].id != 0) ++next;
    if (next == kMenuWidgets) break;
    menu->widget[next] = {kRowIds + i, column_x[i % c], menu->scroll_top + g * (i / c), width, g, 8};
  }
  menu->scroll_row_height = g;
  menu->scroll_height = g * rows;
  g_ui11.list_menu = m;
  g_ui11.list_rows = rows;
  g_ui11.list_pitch = g;
}

void reset_end() {
  const uint64_t m = g_ui11.reset_menu;
  MenuClass* menu = menu_at(m);
  if (menu != nullptr && padui_game_scene() != 4) {
    rebuild_list(menu, m);
    if (g_ui11.word_replaced && g_ui11.word_menu == m) {
      const int32_t pitch = menu->scroll_row_height, view = menu->scroll_height;
      if (pitch >= 1 && pitch < view) menu->scroll_height = view - arm::rem(view, pitch);
    }
  }
  put_word_back();
}

// The row offset of the row being drawn in a rebuilt list.
int32_t row_dy() {
  const int32_t g = g_ui11.list_pitch, d = g_ui11.counter;
  return arm::sub(arm::mul(g - 44, d), arm::div(44 - g, 2));
}

void loop_entry() {
  const int32_t state = g_ui11.rebuild_state;
  if ((state == 0 || state == 1) && state != (look() ? 1 : 0)) {
    if (const uint64_t g = game(); g != 0) reset_again(g + offsetof(GameClass, menu));
  }
  g_ui11.counter = 0;
}

void scroll_arrows(GuestContext* ctx) {
  MenuClass* menu = nullptr;
  uint64_t m = 0;
  if (g_ui11.word_replaced) {
    m = g_ui11.word_menu;
  } else if (g_ui11.list_menu != 0) {
    m = g_ui11.list_menu;
    const int32_t kind = menu_at(m)->scroll_layout_id;
    if (kind != 339 && kind != 343 && kind != 377) m = 0;
  }
  menu = menu_at(m);
  if (menu == nullptr) return;
  const int32_t x5 = guest_int(ctx, 5), x6 = guest_int(ctx, 6), x7 = guest_int(ctx, 7);
  guest_set_word(ctx, 6, static_cast<uint32_t>(kHide));
  const int32_t scroll = menu->scroll_pos, pitch = menu->scroll_row_height, total = menu->scroll_rows;
  const int32_t view = menu->scroll_height;
  if (log_on() && g_ui11.arrow_logs < 3) {
    ++g_ui11.arrow_logs;
    log_printf("ui11: scroll arrows page %d: rec %d scroll %d pitch %d rows %d view %d\n", menu->mode,
               menu->scroll_layout_id, scroll, pitch, total, view);
  }
  const uint64_t g = game();
  if (g == 0) return;
  const uint64_t graphics = guest_pointer(ctx, 1);
  auto word = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
  if (scroll > 0) call(kDrawLayoutCursor, {g, graphics, 1, word(x5 - 4), word(x6 - 4)});
  if (scroll < arm::sub(arm::mul(total, pitch), view))
    call(kDrawLayoutCursor, {g, graphics, 2, word(x5 - 4), word(x6 - 4 + x7)});
}

void title_select(GuestContext* ctx) {
  const uint64_t g = game();
  if (!look() || g == 0) {
    g_ui11.title_count = 0;
    return;
  }
  const int32_t c = guest_read<int32_t>(g + kTitleCount);
  if (c < 1 || c > 4) return;
  const int32_t d = guest_int(ctx, 6) + 48 * c - 336;
  if (d < -47 || d > 48 * c - 1) return;
  const int32_t top = std::min(342 - 22 * c, 268);
  g_ui11.title_count = c;
  g_ui11.title_top = top;
  guest_set_word(ctx, 5, 260);
  guest_set_word(ctx, 6, static_cast<uint32_t>(top + 22 * (d / 48) + 6));
  guest_set_word(ctx, 7, 120);
  guest_write<uint32_t>(ctx->sp, 22);
}

void title_draw_entry() {
  const uint64_t g = game();
  if (g == 0) return;
  const int32_t now = look() ? 1 : 0;
  if (g_ui11.title_look >= 0 && now != g_ui11.title_look && guest_read<uint64_t>(g + kTitleList) != 0)
    call(kSetTitleSceneSelectMode, {g});
  g_ui11.title_look = now;
  if (g_ui11.title_count <= 0) return;
  for (int k = 0; k < 2; ++k) g_ui11.title_cursor[k] = guest_read<int32_t>(g + kTitleCursor + 4 * k);
  g_ui11.title_saved = true;
  guest_write<int32_t>(g + kTitleCursor, 0);
  guest_write<int32_t>(g + kTitleCursor + 4, g_ui11.title_cursor[1] - (298 - g_ui11.title_top));
}
}  // namespace

uint64_t ui11_call(int index, int argc, const uint64_t* args) {
  if (index < 0 || index > 9) return 0;
  return enh_game_call(kCalls[index], std::clamp(argc, 0, 8), args);
}

int ui11_page_rows(uint64_t m) {
  const MenuClass* menu = menu_at(m);
  if (menu == nullptr) {
    ui11_rows_for_page(&g_ui11.env_rows, 0);
    return 0;
  }
  const int32_t mode = menu->mode;
  if (log_on() && mode != g_ui11.mode_logged) log_printf("ui11: menu page %d\n", mode);
  g_ui11.mode_logged = mode;
  return ui11_rows_for_page(&g_ui11.env_rows, mode);
}

bool ui11_hook(GuestContext* ctx, uint64_t pc) {
  const bool rebuilt = g_ui11.list_menu != 0;
  const int32_t shrink = arm::div(44 - g_ui11.list_pitch, 2);
  switch (pc) {
    case 0x3e0ba8:
      title_select(ctx);
      return true;
    case 0x3e0bbc:
      if (g_ui11.title_count > 0 && guest_pointer(ctx, 22) != 0)
        guest_write<int32_t>(guest_pointer(ctx, 22) + 0x74, -1);
      return true;
    case 0x3db8f4:
      title_draw_entry();
      return true;
    case 0x3db9c4:
      if (g_ui11.title_count > 0 && guest_pointer(ctx, 0) != 0)
        guest_write<uint8_t>(guest_pointer(ctx, 0) + 0x4ac, 255);
      return true;
    case 0x3dbd4c:
      if (const uint64_t g = game(); g_ui11.title_count > 0 && g != 0) {
        const uint64_t graphics = guest_read<uint64_t>(g + offsetof(GameClass, graphics));
        call(kDrawWindow, {g, graphics, 236, static_cast<uint32_t>(g_ui11.title_top), 168,
                           static_cast<uint32_t>(22 * g_ui11.title_count + 12), 255});
      }
      return true;
    case 0x3dc000:
      if (const uint64_t g = game(); g_ui11.title_saved && g != 0) {
        for (int k = 0; k < 2; ++k) guest_write<int32_t>(g + kTitleCursor + 4 * k, g_ui11.title_cursor[k]);
        g_ui11.title_saved = false;
      }
      return true;
    case kResetEntry:
      page_start(ctx, true);
      return true;
    case kResetEnd:
      reset_end();
      return true;
    case 0x405abc:
    case 0x408768:
    case 0x409214:
      loop_entry();
      return true;
    case 0x405bd4:
      if (rebuilt) {
        const MenuClass* menu = menu_at(g_ui11.list_menu);
        const int32_t d = guest_int(ctx, 28);
        const int32_t pitch = menu->scroll_row_height;
        const int32_t first = pitch < 1 ? 0 : arm::div(menu->scroll_pos, pitch);
        g_ui11.counter = d;
        const bool more = d < g_ui11.list_rows && arm::add(first, d) < menu->scroll_rows;
        guest_set_word(ctx, 28, more ? 0xffffffffu : 8u);
      }
      return true;
    case 0x405bdc:
      if (rebuilt) guest_set_word(ctx, 28, static_cast<uint32_t>(g_ui11.counter));
      return true;
    case 0x405c8c:
    case 0x405cb0:
      if (rebuilt) guest_set_word(ctx, 3, static_cast<uint32_t>(arm::add(guest_int(ctx, 3), row_dy())));
      return pc == 0x405c8c;
    case 0x4088b0:
      if (rebuilt) {
        const int32_t d = guest_int(ctx, 19);
        g_ui11.counter = d;
        ctx->x[19] = d < g_ui11.list_rows ? ~uint64_t{0} : 6;
      }
      return true;
    case 0x4088b8:
      if (rebuilt) ctx->x[19] = static_cast<uint64_t>(static_cast<int64_t>(g_ui11.counter));
      return true;
    case 0x4089b0:
    case 0x408a00:
      if (rebuilt) guest_set_word(ctx, 3, static_cast<uint32_t>(arm::add(guest_int(ctx, 3), row_dy())));
      return true;
    case 0x4089e0:
      if (rebuilt) guest_set_float(ctx, 1, static_cast<float>(arm::add(arm::f2i(guest_float(ctx, 1)), row_dy())));
      return true;
    case 0x408a2c:
      if (rebuilt) guest_set_word(ctx, 2, static_cast<uint32_t>(arm::add(guest_int(ctx, 2), row_dy())));
      return true;
    case 0x4092e8:
      if (rebuilt) {
        const MenuClass* menu = menu_at(g_ui11.list_menu);
        guest_set_word(ctx, 11, static_cast<uint32_t>(arm::div(arm::mul(menu->scroll_id_step, g_ui11.list_rows), 2)));
      }
      return true;
    case 0x409454:
      if (rebuilt) guest_set_float(ctx, 1, guest_float(ctx, 1) - static_cast<float>(shrink));
      return true;
    case 0x4094b0:
    case 0x4094d4:
      if (rebuilt) guest_set_word(ctx, 3, static_cast<uint32_t>(arm::sub(guest_int(ctx, 3), shrink)));
      return true;
    case 0x40950c:
      if (rebuilt) guest_set_word(ctx, 2, static_cast<uint32_t>(arm::sub(guest_int(ctx, 2), shrink)));
      return true;
    case 0x4062a8:
      scroll_arrows(ctx);
      return true;
    default:
      break;
  }
  if (std::find(std::begin(kDrawEntries), std::end(kDrawEntries), pc) != std::end(kDrawEntries)) {
    page_start(ctx, false);
    return true;
  }
  if (std::find(std::begin(kDrawEnds), std::end(kDrawEnds), pc) != std::end(kDrawEnds)) {
    put_word_back();
    return true;
  }
  return false;
}

void ui11_reset_for_tests() { g_ui11 = Ui11State{}; }
