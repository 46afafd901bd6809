// The menu screens' benchmarks: the benchmark game's screen with the
// window primitive, a layout of 400 entries (distinct places, the entries a
// screen gives laid over them), the view's touch panel, the library's row
// and party words and the kind icons, and the menu closed at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "game/core/data/rom_reader.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "support/bench_game.h"
#include "support/game_data_builder.h"

class MenuBenchScreen : public BenchGameScreen {
 public:
  explicit MenuBenchScreen(const std::map<int, gamedata::LayoutEntry>& own_entries) {
    install_ui_images(12);
    call(KelElementPrimitive_Init, {windows(), 2, 4, 1, 48});
    std::vector<gamedata::LayoutEntry> entries(400);
    for (int n = 0; n < 400; ++n)
      entries[n] = {1,
                    static_cast<int16_t>(n % 13),
                    static_cast<uint16_t>(n * 7 % 500),
                    static_cast<int16_t>(n * 11 % 300),
                    0,
                    0,
                    60,
                    24,
                    0};
    for (const auto& [n, e] : own_entries) entries[static_cast<size_t>(n)] = e;
    layout = gamedata::layout_file(entries);
    data_extent_note(guest_addr(layout.data()), static_cast<int64_t>(layout.size()));
    game->layout_table = guest_addr(layout.data());
    std::memset(static_cast<void*>(&view), 0, sizeof view);
    graphics_state().view = guest_addr(&view);
    call(KelTouchPanel_Initialize, {guest_addr(&view.touch_panel)});
    row_add = 0;
    party_count = 4;
    image.write<uint64_t>(0x45ca80, guest_addr(&row_add));
    image.write<uint64_t>(0x45ca60, guest_addr(&party_count));
    image.write<uint64_t>(0x45cb60, guest_addr(icons.data()));
  }
  ~MenuBenchScreen() {
    call(MenuClass_MenuEnd, {menu()});
    call(KelElementPrimitive_Release, {windows()});
    graphics_state().view = 0;
    data_extent_forget(guest_addr(layout.data()));
  }
  uint64_t menu() { return guest_addr(&game->menu); }
  uint64_t windows() { return gc() + offsetof(GameClass, window_primitive); }

  KelView view{};
  std::vector<uint8_t> layout;
  std::array<uint8_t, 25> icons{};  // the kind icons
  int32_t row_add = 0, party_count = 0;
};
