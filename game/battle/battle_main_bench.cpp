// BattleClass::BattleMain, one main step of a full battle: 13 battlers in
// use (the party floating, so that the status display bobs them), 20
// effects playing (a rectangle each, one raising a tint and a sound first),
// both shakes running every step, the side list and the cancel button in
// the touch widget over the engine's touch panel, and the schedule held by
// a count-down wait. Given per step (per_step, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "support/battle_bench.h"

namespace {

// A button of the battle's widget (its ninth argument on the guest stack).
uint64_t button(BattleBench& bench, int32_t kind, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto u = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
  const uint64_t b = bench.call(operator_new, {sizeof(JobsMenuButton)});
  GuestContext* ctx = bench.ctx.get();
  ctx->sp -= 16;
  guest_write<uint64_t>(ctx->sp, u(h));
  bench.call(JobsMenuButton_ctor, {b, u(kind), u(id), u(-1), 0, u(x), u(y), u(w)});
  ctx->sp += 16;
  guest_ptr<MenuItem>(b)->enabled = 1;
  return b;
}

void BM_BattleMain13Battlers20Effects(benchmark::State& state) {
  BattleBench bench;
  GuestContext* ctx = bench.ctx.get();
  GameClass* game = bench.game.get();
  auto view = std::make_unique<KelView>();
  bench.call(KelTouchPanel_Initialize, {guest_addr(&view->touch_panel)});
  graphics_state().view = guest_addr(view.get());
  bench.make_pools();
  const uint64_t self = bench.battle();
  BattleClass& bc = game->battle;

  // The touch widget: the side list of four buttons and the cancel button.
  bc.widget = bench.call(operator_new, {sizeof(MenuWidget)});
  bench.call(MenuWidget_ctor, {bc.widget});
  bc.side_list = bench.call(operator_new, {sizeof(JobsMenuItemListControl)});
  std::memset(guest_ptr<void>(bc.side_list), 0, sizeof(JobsMenuItemListControl));
  bench.call(MenuItem_ctor, {bc.side_list});
  guest_ptr<MenuItem>(bc.side_list)->vtable = ui_vtable(UiVtable::kJobsMenuItemListControl);
  ctx->x[0] = bc.side_list;
  guest_call_indirect(ctx, ui::slot_address(bc.side_list, kSlotInitialize));
  guest_ptr<MenuItem>(bc.side_list)->id = 100;
  bench.call(JobsMenuItemListControl_Create, {bc.side_list, 4});
  bench.call(JobsMenuItemListControl_SetSize, {bc.side_list, 586, 275, 160, 109});
  const int32_t places[4][4] = {{2, 2, 54, 105}, {56, 2, 101, 35}, {56, 37, 101, 35}, {56, 72, 101, 35}};
  for (uint64_t k = 0; k < 4; ++k)
    guest_write<uint64_t>(guest_ptr<JobsMenuItemListControl>(bc.side_list)->items + 8 * k,
                          button(bench, 2, 100, places[k][0], places[k][1], places[k][2], places[k][3]));
  guest_ptr<JobsMenuButton>(guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(bc.side_list)->items))->value = 8;
  bench.call(MenuWidget_AddItem, {bc.widget, bc.side_list});
  bc.auto_cancel = button(bench, 3, 200, 498, 8, 140, 40);
  bench.call(MenuWidget_AddItem, {bc.widget, bc.auto_cancel});

  // The battlers, the party floating.
  for (int i = 0; i < kBattlers; ++i) {
    BTLACT& b = bc.act[i];
    b.in_use = 1;
    b.id = i;
    b.side = i < 5 ? 0 : 1;
    b.object = bench.call(BattleClass_AllocObjCtrl, {self});
    guest_write<float>(b.object + 180, 40.0f);
    b.status[0] = 1u << 13;
    b.status_shown = 1;
    b.shake_follow = 1;
  }
  // The effects.
  // Their data outside the memory lists, with room in front as the game's reads expect.
  std::vector<uint8_t> plain(64, 0), raising(64, 0);
  const efc_test::Blob p = efc_test::build(battle_bench_effect(false)), r = efc_test::build(battle_bench_effect(true));
  plain.insert(plain.end(), p.bytes.begin(), p.bytes.end());
  raising.insert(raising.end(), r.bytes.begin(), r.bytes.end());
  for (int k = 0; k < 20; ++k) {
    const uint64_t c = bench.call(BattleClass_AllocEfcCtrl, {self});
    bench.call(KelEfcCtrl_SetEffectData, {c, guest_addr((k == 0 ? raising : plain).data()) + 64, 0});
  }
  // Both shakes every step, the schedule held.
  for (int32_t* s : {bc.bg_shake, bc.battle_shake}) {
    s[0] = 1;
    s[3] = 4;
    s[4] = 3;
    s[6] = 1;
  }
  bc.phase = 3;
  bc.wait_flags = 2;
  bc.wait_count = 1 << 30;
  bc.top_message_timer = -1;

  for (auto _ : state) {
    bench.call(KelTouchPanel_Update, {guest_addr(&view->touch_panel)});
    bench.call(BattleClass_BattleMain, {self});
  }
  if (bc.step_counter != static_cast<int32_t>(state.iterations())) state.SkipWithError("a step did not count");
  int playing = 0;
  for (uint64_t c = guest_ptr<KelObjectAllocater>(guest_addr(&game->efc_manager))->head; c != 0;
       c = guest_ptr<KelEfcCtrl>(c)->next)
    playing += guest_ptr<KelEfcCtrl>(c)->playing ? 1 : 0;
  if (playing != 20) state.SkipWithError("an effect stopped playing");
  if (bc.tint[3] != 1.0f) state.SkipWithError("the event's tint was not taken");
  if ((bc.battle_shake[0] & 1) == 0 || (bc.bg_shake[0] & 1) == 0) state.SkipWithError("a shake stopped");
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  graphics_state().view = 0;
}
BENCHMARK(BM_BattleMain13Battlers20Effects);

}  // namespace
