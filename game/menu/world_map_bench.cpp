// The world-map screen per frame: one step (MenuClass::ExecWorldMap: both
// containers' updates, the easing towards a target that a list choice set)
// and one drawing (MenuClass::DrawWorldMap: the map image, 200 place
// markers of the listed kind, both vehicles, the player, the selected place,
// the list frame, the tabs and the list), on a map of 64 x 64 cells with 200
// places of each kind (per_frame, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/core/top/game_class.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/field/field_events_fixture.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_modes.guest.h"
#include "game/menu/world_map.guest.h"
#include "game/ui/menu_item.h"
#include "support/bench_game.h"
#include "support/bench_storage.h"
#include "support/map_builder.h"

namespace {

constexpr int kPlaces = 200;

// Game state built by hand for one open world-map screen. The game holds raw addresses of these
// members, so the containers must not grow after the constructor, and the destructor closes the
// menu while they still exist.
class WorldMapBench : public BenchGameScreen {
 public:
  WorldMapBench() {
    call(FREE_, {call(MALLOC_, {1})});
    call(KelElementPrimitive_Init, {windows(), 2, 4, 1, 48});
    install_ui_images(16);
    // Sized before any address is taken, since a later resize could move the records. Slot 11
    // holds the map image.
    textures.resize(33);
    textures[1] = ui.textures[1];
    textures[11] = texture(1024, 1024);
    ui.list = {guest_addr(&textures[1])};
    game->texture_manager.textures = guest_addr(textures.data());
    game->texture_manager.texture_count = 33;
    // A deque keeps earlier strings in place as it grows. In a vector, short strings would move
    // and the stored c_str addresses would dangle.
    for (int n = 0; n < 500; ++n) texts.push_back(guest_addr(strings.emplace_back("m" + std::to_string(n)).c_str()));
    game->system_messages.entries = guest_addr(texts.data());
    game->system_messages.count = 500;
    // At zoom 2 the map position can range from 384 - 384 * 2 = -384 to 0. At zoom 1 both limits
    // are 0 and nothing could ease.
    image.write<float>(0x6f830, 2.0f);
    image.write<float>(0x6f834, 2.0f);
    const float rect[4] = {392, 52, 212, 284}, values[4] = {212, 44, 12, 22};
    for (int k = 0; k < 4; ++k) {
      image.write<float>(0x6fa40 + 4 * k, rect[k]);
      image.write<float>(0x6f940 + 4 * k, values[k]);
    }
    // Seven bytes: six characters and the terminating zero.
    image.write_bytes(0x72a16, "wm%d%d", 7);
    for (int v = 1; v < 3; ++v) image.write<int32_t>(0x31a0a0 + 4 * v, 20 + v);
    static const uint32_t flag_sizes[5] = {4, 4, 4, 4, 4};
    const uint64_t sizes = guest_addr(flag_sizes);
    image.write<uint64_t>(0x45cb30, sizes);
    const uint8_t is_flag[] = {0, 23, 20, 27, 32};
    image.write_table(0x319206, is_flag);
    system.assign(512, 0);
    // Colour bytes start at 191 + 3 * kind: 197 is red for kind 2, 201 is green for kind 3.
    system[197] = 250, system[201] = 240;
    // Flag base 10 and event base 40. Vehicle v then needs byte 296 + v, flag 10 + v and a chara
    // with event id 40 + v, all set up here for v = 1 and 2.
    system[294] = 10, system[295] = 40, system[297] = 1, system[298] = 1;
    FieldClass& f = game->field;
    f.system_data = guest_addr(system.data());
    f.map_width = f.map_height = 64;
    f.flags_f1[0] = (1u << 11) | (1u << 12);
    for (FieldChara& c : f.charas) c.event_id = -1;
    for (int v = 0; v < 3; ++v) {
      f.charas[v].event_id = v == 0 ? 0 : 40 + v;
      f.charas[v].cell_x = 10 + 9 * v;
      f.charas[v].cell_y = 20 + 5 * v;
      // Both visibility bits; a vehicle with only one of them is not drawn.
      f.charas[v].flags = 0xC00;
    }
    f.player_chara = guest_addr(&f.charas[0]);
    std::vector<mapdata::Event> events;
    // Even k gives kind 2 and odd k kind 3, so each tab lists 200 places, under the limit of 256.
    // For example, k = 10 is kind 2 at cell (70 % 64, 130 % 64) = (6, 2).
    for (int k = 0; k < 2 * kPlaces; ++k) {
      mapdata::Event e = mapdata::fixed_event(static_cast<int16_t>(k), static_cast<uint8_t>(k * 7 % 64),
                                              static_cast<uint8_t>(k * 13 % 64));
      e.header[47] = static_cast<uint8_t>(2 + k % 2);
      e.header[51] = static_cast<uint8_t>(k * 37);
      events.push_back(e);
    }
    field_test::load_field_events([this](GuestFn fn, const std::vector<uint64_t>& x) { return call_x(fn, x); },
                                  guest_addr(&game->field), events, {});
    std::memset(static_cast<void*>(&view), 0, sizeof view);
    graphics_state().view = guest_addr(&view);
    call(KelTouchPanel_Initialize, {guest_addr(&view.touch_panel)});
    call(MenuClass_MenuInit, {menu(), kMenuWorldMap, 1});
    // Set by hand after MenuInit, because no file supplies a size. Less the two 18-pixel borders,
    // 1024 pixels over 64 cells give 16 per cell; a side of 36 or less would leave the map and
    // markers undrawn.
    textures[11].image_width = 1060;
    textures[11].image_height = 1060;
    game->menu.state = 1;
  }
  ~WorldMapBench() {
    call(MenuClass_MenuEnd, {menu()});
    // The view is a member of this object, so the global pointer must not outlive it.
    graphics_state().view = 0;
    call(KelElementPrimitive_Release, {windows()});
  }
  uint64_t windows() { return guest_addr(&game->window_primitive); }
  uint64_t call_x(GuestFn fn, const std::vector<uint64_t>& x) {
    for (size_t n = 0; n < x.size(); ++n) ctx->x[n] = x[n];
    fn(ctx, 0);
    return ctx->x[0];
  }
  uint64_t menu() { return guest_addr(&game->menu); }

  BenchStorage storage{"world-map"};  // the map image's load finds no file
  KelView view{};
  std::vector<KelTexture> textures;
  std::deque<std::string> strings;
  std::vector<uint64_t> texts;
  std::vector<uint8_t> system;
};

void BM_WorldMapFrame(benchmark::State& state) {
  WorldMapBench t;
  JobsMenuListControl* list = guest_ptr<JobsMenuListControl>(t.game->menu.world_map_list);
  // A fresh list has no selection (-1); choosing a row brings the selected place's blinking frame
  // into the measured drawing.
  list->selected_index = 3;
  int32_t frame = 0;
  const auto one = [&] {
    // A list choice far away every 32 frames keeps the map easing.
    MenuClass& m = t.game->menu;
    if (frame % 32 == 0) m.world_map_target = {frame % 64 == 0 ? -700.0f : -20.0f, frame % 64 == 0 ? -650.0f : -30.0f};
    // The blink cycles follow this counter, so it must advance for the timing to cover both shown
    // and hidden phases.
    t.game->frame_counter = frame++;
    t.call(KelTouchPanel_Update, {guest_addr(&t.view.touch_panel)});
    t.call(MenuClass_ExecWorldMap, {t.menu()});
    t.call(MenuClass_DrawWorldMap, {t.menu(), t.graphics()});
  };
  // One frame outside the timing supplies the draw count for time_frames. It also sets the first
  // far target, so the timed frames begin with the map already easing.
  one();
  const size_t draws = gl_frame.draws.size();
  t.end_frame();
  t.time_frames(state, draws, one);
}
BENCHMARK(BM_WorldMapFrame);

}  // namespace
