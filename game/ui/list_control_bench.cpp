// A battle-menu sized grid list per frame: 300 entries in 3 columns (each
// with a caption, a count and every third an icon) scrolled to the middle
// of its 100 rows, the list's Update and its Draw through the game code into
// the renderer's frame lists (per_frame, in seconds: 1u is 1 us), with a
// font whose glyphs (a stand-in rasteriser's) are cached. The frame's
// temporary memory list and the frame lists are emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/list_entry_message.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_provider.h"
#include "render/frame_lists.h"
#include "runtime/game_object.h"
#include "support/bench_game.h"

namespace {

constexpr int kEntries = 300;

class ListScreen : public BenchGameScreen {
 public:
  ListScreen() {
    for (KelTexture& t : textures) {
      t = texture(256, 256);
      t.image_width = t.image_height = 256;
    }
    game->texture_manager.textures = guest_addr(textures.data());
    game->texture_manager.texture_count = static_cast<int32_t>(textures.size());
    images = {guest_addr(&textures[1]), guest_addr(&textures[2])};
    parts.assign(10 * 200, 0);
    for (int c = 0; c < 200; ++c) {
      const int16_t cell[5] = {static_cast<int16_t>(c % 2), static_cast<int16_t>(c % 16 * 16),
                               static_cast<int16_t>(c / 16 * 16), 16, 16};
      std::memcpy(parts.data() + 10 * c, cell, sizeof cell);
    }
    anm.part_table = guest_addr(parts.data());
    anm.part_count = 200;
    anm.texture_count = 2;
    game->ui_anm_data = guest_addr(&anm);
    ctrl.image_list = guest_addr(images.data());
    ctrl.image_count = 2;
    game->ui_anm_ctrl = guest_addr(&ctrl);
    call(KelElementPrimitive_Init, {guest_addr(&game->window_primitive), 2, 4, 1, 48});

    // The list as an owner makes and fills it.
    list = call(operator_new, {sizeof(JobsMenuListControl)});
    std::memset(guest_ptr<void>(list), 0, sizeof(JobsMenuListControl));
    call(MenuItem_ctor, {list});
    guest_ptr<MenuItem>(list)->vtable = ui_vtable(UiVtable::kJobsMenuListControl);
    call(JobsMenuListControl_Initialize, {list});
    call(JobsMenuListControl_Create, {list, kEntries});
    JobsMenuListControl* l = guest_ptr<JobsMenuListControl>(list);
    l->row_count = kEntries / 3;
    l->column_count = 3;
    l->cell_width = 140;
    l->cell_height = 32;
    l->text_offset_x = 8;
    l->text_offset_y = 16;
    l->text_align = 17;
    l->show_cursor = 1;
    MenuItem* m = guest_ptr<MenuItem>(list);
    m->x = 100;
    m->y = 32;
    m->w = 424;
    m->h = 320;
    for (int i = 0; i < kEntries; ++i) {
      JobsMenuListItem* e = guest_ptr<JobsMenuListItem>(l->items + 24ull * static_cast<uint64_t>(i));
      e->enabled = i % 5 != 0 ? 1 : 0;
      e->icon_id = i % 3 == 0 ? 12 + i % 40 : -1;
      e->count = 1 + i % 99;
      char name[32];
      std::snprintf(name, sizeof name, "Item %d", i);
      captions.emplace_back(name);
    }
    for (int i = 0; i < kEntries; ++i)
      call(JobsMenuListItem_SetMessage,
           {l->items + 24ull * static_cast<uint64_t>(i), guest_addr(captions[static_cast<size_t>(i)].c_str())});
    call(JobsMenuListControl_SetFirstSelectID, {list, kEntries / 2});
  }
  ~ListScreen() {
    call(JobsMenuListControl_Release, {list});
    call(MenuItem_dtor, {list});
    call(operator_delete, {list});
    call(KelElementPrimitive_Release, {guest_addr(&game->window_primitive)});
  }

  void frame() {
    game->main_func_count += 1;
    call(JobsMenuListControl_Update, {list});
    call(JobsMenuListControl_Draw, {list, graphics()});
  }
  uint64_t list = 0;
  std::array<KelTexture, 3> textures{};
  std::array<uint64_t, 2> images{};
  std::vector<uint8_t> parts;
  KelAnmData anm{};
  KelAnmCtrl ctrl{};
  std::vector<std::string> captions;
};

void BM_GridListFrame(benchmark::State& state) {
  ListScreen s;
  s.frame();
  const size_t draws = gl_frame.draws.size();
  s.end_frame();
  // The middle rows, not the top ones, and every visible cell drawn.
  if (guest_ptr<MenuItem>(s.list)->scroll_offset.y > -1000.0f) state.SkipWithError("not scrolled to the middle");
  if (draws < 30) state.SkipWithError("the visible cells were not drawn");
  s.time_frames(state, draws, [&] { s.frame(); });
}
BENCHMARK(BM_GridListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
