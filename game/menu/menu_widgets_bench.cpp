// The menu's widget table per logic step and per frame: MoveWidget over a
// full table of 32 widgets (26 list rows, the scroll bar on) while a finger
// drags the list, and DrawWidget of a full table whose pressed list row is
// highlighted (clipped to the list) into the renderer's frame lists
// (per_step and per_frame, in seconds: 1u is 1 us). The frame lists are
// emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/rom_reader.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_widgets.guest.h"
#include "render/frame_lists.h"
#include "support/bench_game.h"
#include "support/game_data_builder.h"

namespace {

class MenuTable : public BenchGameScreen {
 public:
  MenuTable() {
    call(FREE_, {call(MALLOC_, {1})});
    std::vector<gamedata::LayoutEntry> entries(400);
    for (int k = 0; k < 8; ++k) entries[10 + k] = {1, 1, static_cast<uint16_t>(20 + 70 * k), 20, 0, 0, 60, 30, 0};
    entries[20] = {2, 0, 40, 100, 0, 0, 400, 200, 0};
    layout = gamedata::layout_file(entries);
    data_extent_note(guest_addr(layout.data()), static_cast<int64_t>(layout.size()));
    game->layout_table = guest_addr(layout.data());
    std::memset(static_cast<void*>(&view), 0, sizeof view);
    graphics_state().view = guest_addr(&view);
    call(KelTouchPanel_Initialize, {panel()});
  }
  ~MenuTable() {
    graphics_state().view = 0;
    data_extent_forget(guest_addr(layout.data()));
  }
  uint64_t menu() { return guest_addr(&game->menu); }
  uint64_t panel() { return guest_addr(&view.touch_panel); }
  void touch(int32_t action, float x, float y) {
    guest_set_float(ctx, 0, x);
    guest_set_float(ctx, 1, y);
    call(KelTouchPanel_SetData, {panel(), static_cast<uint32_t>(action), 0});
  }
  // 6 plain layout widgets, 26 list rows of 44 in window 20 (top 102, 196 high).
  void fill_table(int32_t flags) {
    constexpr int rows = 26;
    call(MenuClass_InitWidget, {menu(), 1});
    for (int k = 0; k < 32 - rows; ++k) call(MenuClass_AddWidget, {menu(), static_cast<uint32_t>(10 + k), 0});
    call(MenuClass_SetScroll, {menu(), 20, 44, 1, static_cast<uint32_t>(flags)});
    game->menu.scroll_rows = 40;
    for (int k = 0; k < rows; ++k)
      call(MenuClass_AddWidget_rect, {menu(), static_cast<uint32_t>(20000 + k), 42, static_cast<uint32_t>(102 + 44 * k),
                                      396, 44, kWidgetListRow});
  }

  KelView view{};
  std::vector<uint8_t> layout;
};

void BM_MenuMoveWidgetDrag(benchmark::State& state) {
  MenuTable t;
  t.fill_table(kScrollBar);
  t.touch(kTouchDown, 100, 150);
  float y = 150;
  for (auto _ : state) {
    y = y < 280 ? y + 3 : 110;
    t.touch(kTouchMove, 100, y);
    t.call(KelTouchPanel_Update, {t.panel()});
    t.call(MenuClass_MoveWidget, {t.menu()});
  }
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MenuMoveWidgetDrag);

void BM_MenuDrawWidget(benchmark::State& state) {
  MenuTable t;
  t.fill_table(0);
  t.game->menu.scroll_pos = 50;
  t.game->menu.touch_id = 20003;
  for (auto _ : state) {
    t.call(MenuClass_DrawWidget, {t.menu(), t.graphics()});
    gl_frame_clear_lists();
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MenuDrawWidget);

}  // namespace
