// A screen's widget of 32 items (a grid of 8 x 4 boxes, text buttons
// without caption): MenuWidget::Update with touch 0 held and moving over them
// (every item visited, the one under the finger entered and left), and
// MenuWidget::Draw of the boxes into the renderer's frame lists (push, clip,
// move and a filled box per item). Given per call (per_call, in seconds: 1u
// is 1 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_panel.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "support/drawing_bench.h"

namespace {

class Screen : public BenchDrawing {
 public:
  Screen() {
    view->width = 640;
    view->height = 384;
    call(KelTouchPanel_Initialize, {panel()});
    graphics_state().view = guest_addr(view.get());
    widget = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget});
    for (int k = 0; k < 32; ++k) {
      const uint64_t b = call(operator_new, {sizeof(MenuItem)});
      call(MenuTextButton_ctor_text, {b, static_cast<uint32_t>(k), 0, static_cast<uint32_t>(80 * (k % 8)),
                                      static_cast<uint32_t>(96 * (k / 8)), 76, 92});
      call(MenuWidget_AddItem, {widget, b});
    }
  }
  ~Screen() {
    call(MenuWidget_dtor, {widget});
    call(operator_delete, {widget});
    graphics_state().view = 0;
  }
  uint64_t panel() { return guest_addr(&view->touch_panel); }
  void touch(int32_t action, float x, float y) {
    ctx->x[0] = panel();
    ctx->x[1] = static_cast<uint32_t>(action);
    ctx->x[2] = 0;
    guest_set_float(ctx, 0, x);
    guest_set_float(ctx, 1, y);
    KelTouchPanel_SetData(ctx, 0);
    call(KelTouchPanel_Update, {panel()});
  }

  std::unique_ptr<KelView> view = std::make_unique<KelView>();
  uint64_t widget = 0;
};

void per_call(benchmark::State& state) {
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WidgetUpdateHeld(benchmark::State& state) {
  Screen s;
  // Pressed on the last box, so that the widget has an active item.
  s.touch(kTouchDown, 600, 330);
  s.call(MenuWidget_Update, {s.widget});
  if (guest_ptr<MenuWidget>(s.widget)->active_item == 0) state.SkipWithError("the press activated nothing");
  int k = 0;
  for (auto _ : state) {
    s.touch(kTouchMove, static_cast<float>(8 + 80 * (k % 8)), static_cast<float>(8 + 96 * (k / 8 % 4)));
    s.call(MenuWidget_Update, {s.widget});
    benchmark::DoNotOptimize(guest_ptr<MenuWidget>(s.widget)->touched);
    ++k;
  }
  per_call(state);
}
BENCHMARK(BM_WidgetUpdateHeld);

void BM_WidgetDraw(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    gl_frame_clear_lists();
    s.call(MenuWidget_Draw, {s.widget, s.graphics()});
    benchmark::DoNotOptimize(gl_frame.draws.size());
  }
  if (gl_frame.draws.size() != 32) state.SkipWithError("not every box was drawn");
  per_call(state);
}
BENCHMARK(BM_WidgetDraw);

}  // namespace
