// The pad UI's per-frame update over a busy screen: 64 recorded widgets,
// half of them holding a 200-cell list control, half a 64-child item list,
// on the title screen (every widget a screen of its own). One iteration is a
// game frame: the key poll's flip, the 64 MenuWidget::Update hooks and
// padui_update.
#include <benchmark/benchmark.h>

#include <cstring>

#include "enhance/ctrlui_state.h"
#include "enhance/frame_steps.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui_model.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/padui_frame.h"
#include "support/padui_widgets.h"
#include "support/synthetic_image.h"

namespace {

// Offsets into the image. The heap must end before the vtables: the screen takes 0x8c800 of the
// 0xd0000 bytes between them, so check this when adding widgets.
constexpr uint64_t kApp = 0x480000, kGame = 0x490000, kHeap = 0x520000, kVtables = 0x5f0000;
constexpr uint64_t kTitleScene = 0x3daaf0;

struct Screen {
  SyntheticImage image{0x800000};
  uint64_t heap = kHeap;
  uint64_t widgets[64];

  // Rounds up to 16 bytes, so a 0x18 byte node takes 0x20. heap stays an offset while the result
  // is a real address.
  uint64_t alloc(uint64_t n) {
    const uint64_t a = image.addr(heap);
    heap += (n + 15) & ~uint64_t{15};
    return a;
  }
  // T sets how many bytes are written, so callers name it to match the width of the field.
  template <typename T>
  static void put(uint64_t a, T v) {
    std::memcpy(reinterpret_cast<void*>(a), &v, sizeof v);
  }
  // Any class other than the two lists gets the third vtable, so screens and item children share
  // it.
  uint64_t widget(uint64_t cls, float x, float y, float w, float h, int32_t id) {
    const uint64_t a = alloc(0x100);
    padui_widget_write(a,
                       image.addr(cls == 0x3f4278   ? kVtables
                                  : cls == 0x3f583c ? kVtables + 0x100
                                                    : kVtables + 0x200),
                       x, y, w, h, id);
    return a;
  }
  // Links a single node as the screen's child list; a second call would replace the first item.
  void one_item(uint64_t screen, uint64_t item) {
    const uint64_t node = alloc(0x18);
    put<uint64_t>(node + 0x10, item);
    put<uint64_t>(screen + 0x20, node);
  }

  Screen() {
    // The game is found through two pointers, class pointer to app to game, so both must be in
    // place before an update.
    image.write<uint64_t>(kGameClassPointer, image.addr(kApp));
    image.write<uint64_t>(kApp, image.addr(kGame));
    image.write<int32_t>(kGame + 0x175f8, 1);
    image.set_vtable_slot(kVtables, 6, 0x3f4278);
    image.set_vtable_slot(kVtables + 0x100, 6, 0x3f583c);
    image.set_vtable_slot(kVtables + 0x200, 6, 0x3ac178);
    for (int i = 0; i < 64; ++i) {
      const uint64_t s = widgets[i] = widget(0x418e44, 0, 0, 640, 384, 0);
      if (i % 2 == 0) {
        const uint64_t l = widget(0x3f4278, 20, 20, 600, 340, 0);
        put<int32_t>(l + 0x18, 1);
        // 10 columns x 60 = 600 wide and 200 / 10 = 20 rows x 17 = 340 high, so every cell fits
        // inside the list.
        put<int32_t>(l + 0xa8, 10);
        put<int32_t>(l + 0xc0, 200);
        put<float>(l + 0xd0, 60);
        put<float>(l + 0xd4, 17);
        one_item(s, l);
      } else {
        const uint64_t il = widget(0x3f583c, 20, 20, 600, 340, 0);
        const uint64_t kids = alloc(8 * 64);
        // 64 children 5 high end at y 320, within the list's 340.
        for (int k = 0; k < 64; ++k) put<uint64_t>(kids + 8 * k, widget(0x3ac178, 0, 5.0f * k, 600, 5, 1));
        put<int32_t>(il + 0xac, 64);
        put<uint64_t>(il + 0xb0, kids);
        one_item(s, il);
      }
    }
  }
};

void BM_PaduiUpdate(benchmark::State& state) {
  Screen screen;
  padui_model_reset();
  ctrlui_reset_for_tests();
  g_ctrlui.mode = 2;
  GuestContext* ctx = guest_context_new();
  for (auto _ : state) {
    // The flip comes first and the update last, after the hooks have recorded this frame's
    // widgets.
    padui_frame_flip();
    for (uint64_t w : screen.widgets) {
      ctx->x[0] = w;
      // x30 is the return address, placed just inside the title scene so the hook sees the call as
      // coming from there.
      ctx->x[30] = screen.image.addr(kTitleScene + 8);
      padui_menuwidget_update_hook(ctx, 0x4134a4);
    }
    padui_update();
    benchmark::DoNotOptimize(padui_target_count());
  }
  // Reported beside the time, so a change in workload isn't mistaken for a change in speed.
  state.counters["targets"] = padui_target_count();
  guest_context_free(ctx);
  // The model and g_ctrlui are global, so they are reset for whatever runs next in this process.
  padui_model_reset();
  ctrlui_reset_for_tests();
}
BENCHMARK(BM_PaduiUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
