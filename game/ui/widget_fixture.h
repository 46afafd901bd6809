// The widget kit's tests: the drawing kit's game object and graphics object
// (with a created font), a view whose real touch panel GetTouchInfo answers,
// and items, widgets and panels made in game memory with operator new and
// their constructors, as the game's screens make them. A step feeds the
// panel the way the platform does (SetData), runs its Update and then the
// widget's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_collection.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_panel.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_hooks.h"

class WidgetTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    create(1.0f, 20);
    set_size(20);
    g().font = font_;
    view_ = std::make_unique<KelView>();
    view_->width = 640;
    view_->height = 384;
    call(KelTouchPanel_Initialize, {touch_panel()});
    graphics_state().view = guest_addr(view_.get());
  }
  void TearDown() override {
    for (uint64_t w : widgets_) {
      call(MenuWidget_dtor, {w});
      call(operator_delete, {w});
    }
    widgets_.clear();
    graphics_state().view = 0;
    DrawKitTest::TearDown();
  }

  uint64_t touch_panel() { return guest_addr(&view_->touch_panel); }
  KelTouchPanel& panel_state() { return view_->touch_panel; }

  // ---- Touch input: the platform's events, then one logic step ----------------------------
  void down(float x, float y) { set_data(kTouchDown, x, y); }
  void move(float x, float y) { set_data(kTouchMove, x, y); }
  void up() { set_data(kTouchUp, 0, 0); }
  void set_data(int32_t action, float x, float y) {
    call(KelTouchPanel_SetData, {touch_panel(), static_cast<uint32_t>(action), 0}, {x, y});
  }
  // The panel's update and the widget's, as one logic step runs them.
  void step(uint64_t w) {
    call(KelTouchPanel_Update, {touch_panel()});
    call(MenuWidget_Update, {w});
  }
  // A tap: down, the moves, up, one step after each.
  void tap(uint64_t w, float x, float y, std::initializer_list<std::pair<float, float>> moves = {}) {
    down(x, y);
    step(w);
    for (auto [mx, my] : moves) {
      move(mx, my);
      step(w);
    }
    up();
    step(w);
  }

  // ---- Objects in game memory --------------------------------------------------------------
  uint64_t new_widget() {
    const uint64_t w = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {w});
    widgets_.push_back(w);
    return w;
  }
  // A widget the test destroys itself.
  void destroy_widget(uint64_t w) {
    std::erase(widgets_, w);
    call(MenuWidget_dtor, {w});
    call(operator_delete, {w});
  }
  static uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

  uint64_t new_item(float x, float y, float w, float h) {
    const uint64_t it = call(operator_new, {sizeof(MenuItem)});
    call(MenuItem_ctor, {it});
    set_rect(it, x, y, w, h);
    return it;
  }
  uint64_t new_button(int32_t kind, int32_t id, int32_t value, const char* caption, int32_t x, int32_t y, int32_t w,
                      int32_t h) {
    const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
    call_stack(
        JobsMenuButton_ctor,
        {b, word(kind), word(id), word(value), caption != nullptr ? text(caption) : 0, word(x), word(y), word(w)},
        {word(h)});
    return b;
  }
  uint64_t new_text_button(int32_t id, const char* caption, int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint64_t b = call(operator_new, {sizeof(MenuItem)});
    call(MenuTextButton_ctor_text,
         {b, word(id), caption != nullptr ? text(caption) : 0, word(x), word(y), word(w), word(h)});
    return b;
  }
  uint64_t new_panel(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint64_t p = call(operator_new, {sizeof(MenuPanel)});
    call(MenuPanel_ctor_rect, {p, word(id), word(x), word(y), word(w), word(h)});
    return p;
  }
  static void set_rect(uint64_t it, float x, float y, float w, float h) {
    MenuItem* m = item(it);
    m->x = x;
    m->y = y;
    m->w = w;
    m->h = h;
    m->content_size = {w, h};
  }
  void add(uint64_t w, uint64_t it) { call(MenuWidget_AddItem, {w, it}); }
  // Deletes an item that no container owns, through its virtual destructor.
  void delete_item(uint64_t it) { guest_call_slot(it, kSlotDelete); }
  void guest_call_slot(uint64_t it, int slot) {
    ctx()->x[0] = it;
    ctx()->x[30] = kReturnMarker;
    guest_call_indirect(ctx(), ui::slot_address(it, slot));
  }

  static MenuItem* item(uint64_t p) { return guest_ptr<MenuItem>(p); }
  static MenuWidget* widget(uint64_t p) { return guest_ptr<MenuWidget>(p); }
  static JobsMenuButton* button(uint64_t p) { return guest_ptr<JobsMenuButton>(p); }
  static MenuPanel* panel(uint64_t p) { return guest_ptr<MenuPanel>(p); }
  static std::string caption(uint64_t it) {
    return item(it)->text != 0 ? std::string(guest_ptr<const char>(item(it)->text)) : std::string("(none)");
  }
  // The items of a widget or collection, first to last.
  static std::vector<uint64_t> items_of(const MenuItemCollection& c) {
    std::vector<uint64_t> out;
    for (uint64_t n = c.head; n != 0; n = guest_ptr<MenuItemNode>(n)->next)
      out.push_back(guest_ptr<MenuItemNode>(n)->item);
    return out;
  }

  // The frame list's vertices (x, y and colour) that a drawing makes.
  using Vertices = std::vector<std::array<float, 6>>;
  static Vertices vertices(const std::function<void()>& draw) {
    gl_frame_clear_lists();
    draw();
    Vertices out;
    for (const FrameVertex& v : gl_frame.vertices)
      out.push_back({v.pos[0], v.pos[1], v.col[0], v.col[1], v.col[2], v.col[3]});
    return out;
  }
  // The reference: what the drawing calls an item stands for draw, called
  // directly.
  Vertices reference(const std::function<void()>& draw) {
    Vertices v = vertices(draw);
    EXPECT_FALSE(v.empty()) << "a reference that draws nothing proves nothing";
    return v;
  }

  // The top-left corner of a draw's vertices.
  static std::array<float, 2> corner(const DrawRecord& d) {
    float x = 1e9f, y = 1e9f;
    for (uint32_t k = 0; k < d.count; ++k) {
      x = std::min(x, gl_frame.vertices[d.first + k].pos[0]);
      y = std::min(y, gl_frame.vertices[d.first + k].pos[1]);
    }
    return {x, y};
  }

  std::unique_ptr<KelView> view_;
  std::vector<uint64_t> widgets_;
};
