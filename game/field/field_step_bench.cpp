// One whole field step, MoveMainProcess and MovePlayer as the Main mode runs
// them, with the chara crowd's 64 active charas (their 64 chara events) and
// 40 idle area events, the field's widget over a zeroed slide pad and
// buttons, and the 2D view; per field step (per_step, in seconds: 1u is
// 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/field/crowd_world.h"
#include "game/field/event_bench_fixture.h"
#include "game/field/field_step.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/field_image.h"

namespace {

using field_crowd::run;
constexpr int kIdleEvents = 40;

class FieldStepWorld : public field_crowd::CrowdWorld {
 public:
  FieldStepWorld() {
    namespace L = events::lines;
    tables_.install(image_);
    image_.write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    image_.write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    FieldClass& f = field();
    // The crowd's chara events with their walk rectangles, then the idle
    // area events away from the charas' paths.
    std::vector<mapdata::Event> list;
    for (int n = 0; n < kFieldCharas; ++n) {
      const uint64_t h = guest_read<uint64_t>(f.event_headers + 8 * static_cast<uint64_t>(n));
      mapdata::Event e = events::EventBuilder::chara(static_cast<int16_t>(f.charas[n].event_id));
      for (int k = 2; k < 6; ++k) e.header[static_cast<size_t>(k)] = guest_read<uint8_t>(h + static_cast<uint64_t>(k));
      list.push_back(e);
    }
    for (int i = 0; i < kIdleEvents; ++i)
      list.push_back(events::EventBuilder::area(static_cast<int16_t>(500 + i), static_cast<uint8_t>(i), 63));
    events_.install(f, list, static_cast<int>(list.size()), {L::comment(), L::exit()});
    // The drawing object, its view the engine's (the touch panel's).
    view_.fill(0);
    graphics_.fill(0);
    run(ctx(), KelGraphics3D_ctor, {guest_addr(graphics_.data())});
    KelView* view = reinterpret_cast<KelView*>(view_.data());
    view->width = 640;
    view->height = 384;
    reinterpret_cast<KelGraphics3D*>(graphics_.data())->view = guest_addr(view);
    run(ctx(), KelGraphics3D_SetViewPort, {guest_addr(graphics_.data()), 0, 0, 640, 384});
    graphics_state().view = guest_addr(view);
    run(ctx(), KelTouchPanel_Initialize, {guest_addr(&view->touch_panel)});
    app_.graphics = guest_addr(graphics_.data());
    app_.screen_scale = 1.0f;
    // The controls: the widget, a pad and two buttons the widget does not
    // hold.
    widget_.fill(0);
    run(ctx(), MenuWidget_ctor, {guest_addr(widget_.data())});
    run(ctx(), MenuWidget_Initialize, {guest_addr(widget_.data())});
    pad_.fill(0);
    buttons_.fill(0);
    f.widget = guest_addr(widget_.data());
    f.slide_pad = guest_addr(pad_.data());
    f.pad_buttons[0] = guest_addr(buttons_.data());
    f.pad_buttons[1] = guest_addr(buttons_.data() + sizeof(JobsMenuButton));
    f.scroll_infos = guest_addr(scroll_.data());
    f.mode = f.next_mode = 0x20000;
    f.control_steps = 16;
    f.suspend_saved = 1;
    game().menu.menu_change_flags = 1;
  }
  ~FieldStepWorld() { graphics_state().view = 0; }

  void step() {
    run(ctx(), FieldClass_MoveMainProcess, {guest_addr(&field())});
    run(ctx(), FieldClass_MovePlayer, {guest_addr(&field())});
  }

 private:
  fieldimage::FieldImage tables_;
  BenchEventTables events_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
  std::array<FieldScrollInfo, 1> scroll_{};  // the map's one layer
  alignas(16) std::array<uint8_t, sizeof(KelGraphics3D)> graphics_{};
  alignas(16) std::array<uint8_t, sizeof(KelView)> view_{};
  alignas(16) std::array<uint8_t, sizeof(MenuWidget)> widget_{};
  alignas(16) std::array<uint8_t, sizeof(JobsMenuSlidePad)> pad_{};
  alignas(16) std::array<uint8_t, 2 * sizeof(JobsMenuButton)> buttons_{};
};

void BM_FieldStep(benchmark::State& state) {
  auto world = std::make_unique<FieldStepWorld>();
  for (int k = 0; k < 8; ++k) world->step();
  for (auto _ : state) {
    world->step();
    benchmark::DoNotOptimize(world->field().charas[63].pixel_x);
  }
  if (world->field().control_steps < 16) state.SkipWithError("the system menu stopped counting");
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FieldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
