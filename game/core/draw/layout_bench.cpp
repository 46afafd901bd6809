// A screen of 40 layout entries per frame: ten substitution texts expanded
// from tagged system messages in the frame, ten member fields, ten status
// icon rows and ten items, drawn through the game code into the renderer's
// frame lists (per_frame, in seconds: 1u is 1 us), with a font whose glyphs
// (a stand-in rasteriser's) are cached. The frame's temporary memory list
// and the frame lists are emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "render/frame_lists.h"
#include "runtime/game_object.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"
#include "support/bench_game.h"
#include "support/game_data_builder.h"

namespace {

constexpr int kEntries = 40;

class LayoutScreen : public BenchGameScreen {
 public:
  LayoutScreen() {
    image.write(0x7001e, std::array<char, 4>{'%', 'd', 0, 0});
    install_ui_images(16);

    for (int i = 0; i < 24; ++i) std::snprintf(game->members[i].name, 48, "Member%d", i);
    item_names.resize(640);
    for (int i = 0; i < 640; ++i) {
      item_names[static_cast<size_t>(i)] = "Item " + std::to_string(i);
      game->items[i].name = guest_addr(item_names[static_cast<size_t>(i)].c_str());
      game->items[i].kind = static_cast<uint8_t>(i % 30);
    }
    for (int i = 0; i < 10; ++i)
      messages.push_back("<cha" + std::to_string(i) + "> found <ite<usv" + std::to_string(i) + ">> x<usv15>");
    for (const std::string& m : messages) message_entries.push_back(guest_addr(m.c_str()));
    game->system_messages.entries = guest_addr(message_entries.data());
    game->system_messages.count = static_cast<int32_t>(message_entries.size());
    member.max_hp = 400;
    member.level = 20;
    game->user_member = guest_addr(&member);

    std::vector<gamedata::LayoutEntry> entries;
    for (int i = 0; i < 10; ++i) {
      const uint16_t x = static_cast<uint16_t>(20 + 60 * i);
      entries.push_back({8, static_cast<int16_t>(i), x, 20, 0, 0, 120, 16, 0});
      entries.push_back({3, static_cast<int16_t>(2 + i % 4), x, 60, 0, 0, 60, 16, 4});
      entries.push_back({4, 10, x, 100, 0, 0, 0, 0, 0});
      entries.push_back({13, static_cast<int16_t>(i), x, 140, 0, 0, 0, 0, 0});
    }
    file = gamedata::layout_file(entries);
    game->layout_table = guest_addr(file.data());
    for (int i = 0; i < 10; ++i) game->user_value[i] = 1 + 37 * i;
    game->user_value[10] = 0x2d5;  // six status icons
    game->user_value[15] = 3;
  }
  void frame() {
    const uint64_t gc = guest_addr(game.get());
    for (int i = 0; i < 10; ++i)
      game->user_message[i] = call(GameClass_GetSystemMessage, {gc, static_cast<uint32_t>(i)});
    call(GameClass_DrawLayoutDataList, {gc, 0, kEntries - 1, 0, 0});
  }
  MEMBER_STATUS member{};
  std::vector<std::string> item_names, messages;
  std::vector<uint64_t> message_entries;
  std::vector<uint8_t> file;
};

void BM_LayoutScreen(benchmark::State& state) {
  auto s = std::make_unique<LayoutScreen>();
  s->frame();
  if (gl_frame.draws.empty()) state.SkipWithError("nothing was drawn");
  s->end_frame();
  for (auto _ : state) {
    s->frame();
    benchmark::DoNotOptimize(gl_frame.draws.size());
    s->end_frame();
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutScreen);

}  // namespace
