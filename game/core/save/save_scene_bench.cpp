// A frame of the save scene's slot list with fifteen used slots, four rows
// visible at once, and of its slot page: the background, the list's frame,
// the rows' frames, labels, leaders, chapters, places and play times drawn
// through the game code into the renderer's frame lists (per_frame, in
// seconds: 1u is 1 us), with a font whose glyphs (a stand-in rasteriser's)
// are cached. The figures are up to date, so no frame loads an image. The
// frame's temporary memory list and the frame lists are emptied after every
// frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/save/save_scene_draw.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/scene/primitive.guest.h"
#include "render/frame_lists.h"
#include "support/bench_game.h"
#include "support/game_data_builder.h"

namespace {

class SaveListScreen : public BenchGameScreen {
 public:
  SaveListScreen() {
    install_ui_images(8);
    call(KelElementPrimitive_Init, {guest_addr(&game->window_primitive), 2, 4, 1, 48});

    messages = gamedata::save_scene_messages();
    for (const std::string& m : messages) message_entries.push_back(guest_addr(m.c_str()));
    game->system_messages.entries = guest_addr(message_entries.data());
    game->system_messages.count = static_cast<int32_t>(message_entries.size());
    file = gamedata::layout_file(gamedata::save_scene_layout());
    game->layout_table = guest_addr(file.data());
    places = {"", "Harbour", "Old Mill"};
    for (const std::string& p : places) place_entries.push_back(guest_addr(p.c_str()));
    game->map_names.entries = guest_addr(place_entries.data());
    game->map_names.count = static_cast<int32_t>(place_entries.size());
    chapters = {"Prologue", "Act One"};
    for (const std::string& c : chapters) chapter_entries.push_back(guest_addr(c.c_str()));
    game->story_text0 = guest_addr(chapter_entries.data());
    game->story_count = 2;

    for (int s = 0; s < 16; ++s) {
      SaveSlotSummary& m = game->save_slot_summary[s];
      m.used = s < 15 ? 1 : 0;
      m.play_time = 3600 + 61 * s;
      m.place = 1 + s % 2;
      m.chapter = s % 2;
      for (int k = 0; k < 8; ++k) {
        MEMBER_STATUS& member = game->member_blocks[s][k];
        member.id = static_cast<int8_t>(k < 4 ? k : -1);
        std::snprintf(member.name, sizeof member.name, "Member%d", k);
        member.hp = 10 * (s + k);
        member.max_hp = 400;
        const int p = s % 15 * 8 + k;
        game->save_slot_model_key[p] = k < 4 ? 0x9000000 | k : 0;  // shown already
        game->save_slot_image_index[p] = -1;
      }
    }
    image.write<int32_t>(0x465138, 4);
    game->app = guest_addr(&app);  // the place names are split by their measured width
    game->line_width_limit = 640;
    MenuClass& menu = game->menu;
    menu.scroll_top = 26;
    menu.scroll_height = 352;
    menu.scroll_row_height = 88;
    menu.scroll_rows = 15;
    menu.scroll_pos = 88 * 5 + 30;
    game->save_scene_state = 1;
    game->save_scene_phase = 1;
    game->save_scene_cursor = 6;
  }
  ~SaveListScreen() { call(KelElementPrimitive_Release, {guest_addr(&game->window_primitive)}); }
  void list_frame() { call(GameClass_DrawSaveSlotList, {gc()}); }
  void page_frame() { call(GameClass_DrawSaveSlotInfo, {gc(), graphics(), 6}); }

  std::vector<std::string> messages, places, chapters;
  std::vector<uint64_t> message_entries, place_entries, chapter_entries;
  std::vector<uint8_t> file;
};

template <void (SaveListScreen::*Frame)()>
void run_frames(benchmark::State& state) {
  auto s = std::make_unique<SaveListScreen>();
  (s.get()->*Frame)();
  if (gl_frame.draws.empty()) state.SkipWithError("nothing was drawn");
  s->end_frame();
  for (auto _ : state) {
    (s.get()->*Frame)();
    benchmark::DoNotOptimize(gl_frame.draws.size());
    s->end_frame();
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SaveSlotList(benchmark::State& state) { run_frames<&SaveListScreen::list_frame>(state); }
BENCHMARK(BM_SaveSlotList);

void BM_SaveSlotPage(benchmark::State& state) { run_frames<&SaveListScreen::page_frame>(state); }
BENCHMARK(BM_SaveSlotPage);

}  // namespace
