// One frame of the item screen over a full bag: a step of
// MenuClass::ItemFunc that moves the cursor through the 640 slots (the
// list scrolling after it) and MenuClass::DrawItem into the renderer's
// frame lists: the tab row and its cursor, the 14 cells in view with kind
// icons, names and counts under the item rules, and the help line
// (per_frame, in seconds: 1u is 1 us). The frame lists and the frame's
// memory list are emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/items.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/menu/item_draw.guest.h"
#include "game/menu/item_func.guest.h"
#include "game/menu/menu_bench.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_modes.guest.h"
#include "render/frame_lists.h"
#include "support/bench_game.h"
#include "support/game_data_builder.h"

namespace {

constexpr int kSlots = 640, kCellsShown = 14;

class ItemScreen : public MenuBenchScreen {
 public:
  ItemScreen()
      : MenuBenchScreen({{142, {2, 0, 20, 84, 0, 0, 600, 244, 0}},
                         {147, {2, 0, 20, 30, 0, 0, 100, 40, 0}},
                         {149, {2, 0, 240, 30, 0, 0, 100, 40, 0}}}) {
    for (int k = 0; k < 25; ++k) icons[k] = static_cast<uint8_t>(k % 9 + 1);
    // Items of every treatment the rows apply: field use of several types,
    // equipment, kinds without a use.
    names.resize(kSlots);
    for (int id = 1; id < kSlots; ++id) {
      ITEM_DATA& it = game->items[id];
      names[id] = "Item " + std::to_string(id);
      it.name = it.help = guest_addr(names[id].c_str());
      it.kind = static_cast<uint8_t>(id % 5 == 0 ? id % 23 : 0);
      it.param1 = static_cast<uint8_t>(id % 3 == 0 ? 13 : id % 7);
      it.use_flags = static_cast<uint16_t>(id % 4 == 0 ? 0 : 1 | (id % 6 == 0 ? 2 : 0));
    }
    call(GameClass_SetUseItemBagNo, {gc(), 0});
    for (int id = 1; id < kSlots; ++id) call(GameClass_AddItem, {gc(), static_cast<uint32_t>(id), 7});
    for (int s = 0; s < 8; ++s) game->party_ids[0][s] = s < 4 ? s : -1;
    call(MenuClass_MenuInit, {menu(), kMenuNoScreen, 1});
    game->menu.mode = game->menu.next_mode = kMenuItem;
    call(MenuClass_InitMenuMode, {menu(), kMenuItem, 0, 0});
  }
  std::vector<std::string> names;
};

void BM_ItemScreenFrame(benchmark::State& state) {
  ItemScreen t;
  MenuClass& m = t.game->menu;
  if (m.item_list_length != kSlots || m.sub_state != 0 || m.scroll_row_height == 0) {
    state.SkipWithError("the full list did not open");
    return;
  }
  int32_t dir = 2;
  const auto frame = [&] {
    const int32_t at = m.item_cursor;
    if (at + dir < 0 || at + dir >= kSlots) dir = -dir;
    t.game->key_repeat = dir > 0 ? 0x80100 : 0x20004;
    t.call(MenuClass_ItemFunc, {t.menu()});
    t.game->key_repeat = 0;
    t.call(MenuClass_DrawItem, {t.menu(), t.graphics()});
  };
  frame();
  const size_t draws = gl_frame.draws.size();
  t.end_frame();
  state.counters["cells"] = kCellsShown;
  t.time_frames(state, draws, frame);
}
BENCHMARK(BM_ItemScreenFrame);

}  // namespace
