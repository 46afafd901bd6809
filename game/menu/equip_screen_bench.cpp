// One frame of the equipment screen's candidate list: a step of
// MenuClass::EquipFunc that moves the cursor through a list of 40 weapons
// (the preview rebuilds the member's stats) and MenuClass::DrawEquip into
// the renderer's frame lists: the slots, the comparison of ten stats with
// their icons, the visible rows with kind icons, counts and names, the
// frames, the help text and the icon strip of a party of four (per_frame,
// in seconds: 1u is 1 us). The frame lists and the frame's memory list are
// emptied after every frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/menu/equip_screen.guest.h"
#include "game/menu/menu_bench.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_modes.guest.h"
#include "render/frame_lists.h"
#include "support/bench_game.h"
#include "support/game_data_builder.h"

namespace {

constexpr int kCandidates = 40;
constexpr std::array<uint8_t, 23> kKindRules = {71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                                71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170};
constexpr std::array<uint16_t, 12> kSteps = {0, 18, 98, 549, 549, 549, 549, 549, 549, 549, 4, 84};
constexpr std::array<uint8_t, 11> kViews = {0, 60, 254, 254, 254, 254, 254, 254, 254, 0, 60};

class EquipScreen : public MenuBenchScreen {
 public:
  EquipScreen()
      : MenuBenchScreen({{162, {2, 0, 20, 60, 0, 0, 320, 230, 0}}, {163, {2, 0, 340, 60, 0, 0, 280, 204, 0}}}) {
    image.write(0x319ee7, kKindRules);
    image.write(0x319e16, kSteps);
    image.write(0x319eb1, kViews);
    for (int i = 0; i < 15; ++i) flags[i] = i % 3 == 1 ? 1 : 0, help[i] = 0;
    for (int k = 0; k < 25; ++k) icons[k] = static_cast<uint8_t>(k == 0 ? 0 : 100 + k);
    image.write<uint64_t>(0x45cbb8, guest_addr(flags.data()));
    image.write<uint64_t>(0x45cbc0, guest_addr(help.data()));
    image.write<uint64_t>(0x45cbb0, guest_addr(hands.data()));

    jobs[0].equip_kinds = 0x7fffff;
    game->job_table = guest_addr(jobs.data());
    game->job_count = 1;
    names.resize(kCandidates + 1);
    for (int id = 1; id <= kCandidates; ++id) {
      ITEM_DATA& it = game->items[id];
      names[id] = "Blade " + std::to_string(id);
      it.name = it.help = guest_addr(names[id].c_str());
      it.kind = static_cast<uint8_t>(1 + id % 14);
      it.power[0] = static_cast<uint16_t>(id * 37 % 90);
      it.power[1] = static_cast<uint16_t>(id % 7);
    }
    call(GameClass_SetUseItemBagNo, {gc(), 0});
    for (int id = 1; id <= kCandidates; ++id) call(GameClass_AddItem, {gc(), static_cast<uint32_t>(id), 3});
    for (int s = 0; s < 8; ++s) game->party_ids[0][s] = s < 4 ? s : -1;
    for (int id = 0; id < 4; ++id) {
      game->members[id].id = static_cast<int8_t>(id);
      game->members[id].job_stat[0] = 100;
      call(GameClass_SetMemberEquipStatus, {gc(), static_cast<uint32_t>(id)});
    }
    call(MenuClass_MenuInit, {menu(), kMenuNoScreen, 1});
    game->menu.mode = game->menu.next_mode = kMenuEquip;
    call(MenuClass_InitMenuMode, {menu(), kMenuEquip, 0, 0});
    call(MenuClass_EquipFunc, {menu()});  // the slots
    game->key_trigger = 0x100020;
    call(MenuClass_EquipFunc, {menu()});  // slot 0's list
    game->key_trigger = 0;
  }
  std::vector<std::string> names;
  std::array<JOB_DATA, 1> jobs{};
  std::array<int32_t, 15> flags{}, help{};
  std::array<int32_t, 2> hands{};
};

void BM_EquipScreenFrame(benchmark::State& state) {
  EquipScreen t;
  if (t.game->menu.sub_state != 2 || t.game->temp_count != kCandidates + 1) {
    state.SkipWithError("the candidate list did not open");
    return;
  }
  int32_t dir = 1;
  const auto frame = [&] {
    const int32_t at = t.game->temp_cursor;
    if (at + dir < 0 || at + dir > kCandidates) dir = -dir;
    t.game->key_repeat = dir > 0 ? 0x80100 : 0x20004;
    t.call(MenuClass_EquipFunc, {t.menu()});
    t.game->key_repeat = 0;
    t.call(MenuClass_DrawEquip, {t.menu(), t.graphics()});
  };
  frame();
  const size_t draws = gl_frame.draws.size();
  t.end_frame();
  t.time_frames(state, draws, frame);
}
BENCHMARK(BM_EquipScreenFrame);

}  // namespace
