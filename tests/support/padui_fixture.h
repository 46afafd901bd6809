// The pad UI's tests over a synthetic image: the application object behind
// the image word at 0x465268 with its GameClass, widgets whose virtual
// tables name their class by the touch-down method, the menu's zones, a
// recording tap function and recorders at the game functions the pad UI
// calls. A game frame is the key poll's flip, then the MenuWidget::Update
// hook for each widget the game updates, then padui_update.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/frame_steps.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui120.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "render/layout.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/input_state.h"
#include "runtime/padui_frame.h"
#include "support/guest_context.h"
#include "support/padui_widgets.h"
#include "support/synthetic_image.h"

namespace padui_test {

constexpr uint64_t kListClass = 0x3f4278, kGroupClass = 0x412d00, kItemListClass = 0x3f583c;
constexpr uint64_t kSliderClass = 0x4189b0, kNeverClass = 0x418e44, kButtonClass = 0x3ac178;

struct Tap {
  int action;
  float x, y;
  uint32_t frame;
};

struct Call {
  uint64_t offset;
  uint64_t x0, x1, x2, x3;
};

inline std::vector<Tap>& taps() {
  static std::vector<Tap> t;
  return t;
}
inline std::vector<Call>& calls() {
  static std::vector<Call> c;
  return c;
}

inline void record_tap(int action, float x, float y) { taps().push_back({action, x, y, padui_frame_state().frame}); }

// A recorder at a game function: notes its arguments and leaves every
// register changed, as a callee may.
template <uint64_t kOff>
void recorder(GuestContext* ctx, uint64_t) {
  calls().push_back({kOff, ctx->x[0], ctx->x[1], ctx->x[2], ctx->x[3]});
  for (uint64_t& x : ctx->x) x = 0xdead;
  ctx->v[0].d[0] = 0xbeef;
}

class PadUiFixture : public ::testing::Test {
 protected:
  static constexpr uint64_t kApp = 0x480000, kGame = 0x490000, kHeap = 0x520000, kVtables = 0x5f0000;

  void SetUp() override {
    image_.write<uint64_t>(kGameClassPointer, image_.addr(kApp));
    image_.write<uint64_t>(kApp, image_.addr(kGame));
    for (uint64_t cls : {kListClass, kGroupClass, kItemListClass, kSliderClass, kNeverClass, kButtonClass})
      image_.set_vtable_slot(vtable(cls), 6, cls);
    padui_model_reset();
    ctrlui_reset_for_tests();
    input_state_reset_for_tests();
    padui_frame_state() = PadUiFrameState{};
    taps().clear();
    calls().clear();
    padui_tap_set(record_tap);
    padui_window_size_set(1280, 720);
    gl_set_scaling(0);
    static const GuestFunctionEntry kRecorders[] = {
        {0x3e918c, recorder<0x3e918c>}, {0x3f5344, recorder<0x3f5344>}, {0x41a888, recorder<0x41a888>}};
    const GuestDispatchMaps maps{kRecorders, std::size(kRecorders), nullptr, 0};
    guest_set_dispatch_maps(&maps);
    guest_set_current_context(ctx_);
    ctx_->sp = reinterpret_cast<uint64_t>(stack_ + sizeof stack_ - 64);
  }
  void TearDown() override {
    guest_set_dispatch_maps(nullptr);
    padui_tap_set(nullptr);
    padui_model_reset();
    ctrlui_reset_for_tests();
    input_state_reset_for_tests();
  }

  uint64_t vtable(uint64_t cls) {
    const uint64_t kinds[] = {kListClass, kGroupClass, kItemListClass, kSliderClass, kNeverClass, kButtonClass};
    for (size_t i = 0; i < std::size(kinds); ++i)
      if (kinds[i] == cls) return kVtables + 0x100 * i;
    return kVtables + 0x1000;
  }

  // ---- Game memory ----
  uint64_t g(uint64_t off) const { return image_.addr(kGame + off); }
  template <typename T>
  void gset(uint64_t off, T v) {
    image_.write<T>(kGame + off, v);
  }
  template <typename T>
  T gget(uint64_t off) const {
    return image_.read<T>(kGame + off);
  }
  uint32_t trigger() const { return image_.read<uint32_t>(kApp + 0x30); }
  uint32_t held_word() const { return image_.read<uint32_t>(kApp + 0x2c); }
  void clear_keys() {
    image_.write<uint32_t>(kApp + 0x30, 0);
    image_.write<uint32_t>(kApp + 0x2c, 0);
  }

  uint64_t alloc(uint64_t bytes) {
    const uint64_t a = image_.addr(kHeap + heap_);
    heap_ += (bytes + 15) & ~uint64_t{15};
    return a;
  }
  template <typename T>
  static void put(uint64_t a, T v) {
    std::memcpy(reinterpret_cast<void*>(a), &v, sizeof v);
  }
  template <typename T>
  static T get(uint64_t a) {
    T v;
    std::memcpy(&v, reinterpret_cast<const void*>(a), sizeof v);
    return v;
  }

  // A widget of a class: enabled, visible, active, at its rectangle.
  uint64_t widget(uint64_t cls, float x, float y, float w, float h, int32_t id = 0) {
    const uint64_t a = alloc(0x100);
    padui_widget_write(a, image_.addr(vtable(cls)), x, y, w, h, id);
    return a;
  }
  // A chain of nodes holding the items, its first node stored at `at`.
  void chain(uint64_t at, std::initializer_list<uint64_t> items) {
    uint64_t prev = 0;
    for (uint64_t item : items) {
      const uint64_t node = alloc(0x18);
      put<uint64_t>(node, 0);
      put<uint64_t>(node + 0x10, item);
      put<uint64_t>(prev == 0 ? at : prev, node);
      prev = node;
    }
  }
  // A screen widget whose item list holds the items.
  uint64_t screen(std::initializer_list<uint64_t> items) {
    const uint64_t s = widget(kNeverClass, 0, 0, 640, 384);
    chain(s + 0x20, items);
    return s;
  }
  uint64_t list(float x, float y, float w, float h, int columns, int cells, float cw, float ch, int mode = 1) {
    const uint64_t l = widget(kListClass, x, y, w, h);
    put<int32_t>(l + 0x18, mode);
    put<int32_t>(l + 0xa8, columns);
    put<int32_t>(l + 0xc0, cells);
    put<float>(l + 0xd0, cw);
    put<float>(l + 0xd4, ch);
    return l;
  }
  void zone(int slot, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags = 0) {
    const uint64_t z = 0x34d04 + 24ull * slot;
    gset<int32_t>(z, id);
    gset<int32_t>(z + 4, x);
    gset<int32_t>(z + 8, y);
    gset<int32_t>(z + 12, w);
    gset<int32_t>(z + 16, h);
    gset<uint32_t>(z + 20, flags);
  }
  int32_t zone_field(int slot, int field) const { return gget<int32_t>(0x34d04 + 24ull * slot + 4 + 4ull * field); }
  void menu(int mode, int sub = 0) {
    gset<uint8_t>(0x34460, 1);
    gset<int32_t>(0x34470, mode);
    gset<int32_t>(0x344a0, sub);
  }

  // ---- Frames ----
  struct Update {
    uint64_t widget;
    uint64_t caller;  // image offset of the return address
  };
  // One game frame: the key poll's flip, the widgets' updates, then the pad
  // UI's step before the next render.
  void frame(std::initializer_list<Update> updates = {}) {
    padui_frame_flip();
    for (const Update& u : updates) {
      ctx_->x[0] = u.widget;
      ctx_->x[30] = image_.addr(u.caller);
      padui_menuwidget_update_hook(ctx_, 0x4134a4);
    }
    padui_update();
    last_updates_.assign(updates.begin(), updates.end());
  }
  void again(int n = 1) {
    for (int i = 0; i < n; ++i) {
      padui_frame_flip();
      for (const Update& u : last_updates_) {
        ctx_->x[0] = u.widget;
        ctx_->x[30] = image_.addr(u.caller);
        padui_menuwidget_update_hook(ctx_, 0x4134a4);
      }
      padui_update();
    }
  }
  void press(int action, int source = 1) { input_pad_button_set(source, action, 1); }
  void release(int action, int source = 1) { input_pad_button_set(source, action, 0); }
  void tapk(int action, int source = 1) {
    press(action, source);
    release(action, source);
  }

  std::vector<PadUiTarget> targets() const {
    return std::vector<PadUiTarget>(padui_targets(), padui_targets() + padui_target_count());
  }
  const PadUiTarget* focused() const {
    const int i = padui_focus_index();
    return i < 0 ? nullptr : &padui_targets()[i];
  }

  SyntheticImage image_;
  ScopedGuestContext ctx_;
  alignas(16) uint8_t stack_[4096];
  uint64_t heap_ = 0;
  std::vector<Update> last_updates_;
};

}  // namespace padui_test
