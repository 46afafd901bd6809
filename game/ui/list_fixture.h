// The scrolling lists' tests: lists made in game memory as their owners
// make them (zero-filled, MenuItem's constructor, the class's virtual table,
// Initialize through its slot, then Create), grid and entry set-up, and the
// game's sound control for the requests the lists make.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/list_entry_message.guest.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"

class ListTest : public WidgetTest {
 protected:
  void TearDown() override {
    for (uint64_t l : loose_) {
      guest_call_slot(l, kSlotFinalize);
      delete_item(l);
    }
    loose_.clear();
    WidgetTest::TearDown();
  }

  // An object of `size` bytes of class `vtable`, initialized through its slot.
  uint64_t construct(uint64_t size, UiVtable vtable) {
    const uint64_t it = call(operator_new, {size});
    std::memset(guest_ptr<void>(it), 0, size);
    call(MenuItem_ctor, {it});
    item(it)->vtable = ui_vtable(vtable);
    guest_call_slot(it, kSlotInitialize);
    return it;
  }
  // A list of n entries, a grid of rows x columns cells of cw x ch in the
  // view (x, y, w, h); not owned by a widget until add() (the fixture
  // releases and deletes the others).
  uint64_t new_list(int32_t n, int32_t rows, int32_t columns, float cw, float ch, float x, float y, float w, float h) {
    const uint64_t l = construct(sizeof(JobsMenuListControl), UiVtable::kJobsMenuListControl);
    call(JobsMenuListControl_Create, {l, word(n)});
    JobsMenuListControl* c = list(l);
    c->row_count = rows;
    c->column_count = columns;
    c->cell_width = cw;
    c->cell_height = ch;
    MenuItem* m = item(l);
    m->x = x;
    m->y = y;
    m->w = w;
    m->h = h;
    loose_.push_back(l);
    return l;
  }
  // Adds a list the fixture made to a widget, which then owns it.
  void add_list(uint64_t w, uint64_t l) {
    std::erase(loose_, l);
    add(w, l);
  }
  // Released and deleted now.
  void delete_list(uint64_t l) {
    std::erase(loose_, l);
    guest_call_slot(l, kSlotFinalize);
    delete_item(l);
  }
  // Entry i's flag, icon, caption (none for null) and count.
  void set_entry(uint64_t l, int32_t i, bool enabled, int32_t icon = -1, const char* message = nullptr,
                 int32_t count = -1) {
    JobsMenuListItem* e = entry(l, i);
    e->enabled = enabled ? 1 : 0;
    e->icon_id = icon;
    e->count = count;
    call(JobsMenuListItem_SetMessage, {guest_addr(e), message != nullptr ? text(message) : 0});
  }
  // Entries 0 .. n-1 enabled, without icon, caption or count.
  void enable_all(uint64_t l) {
    for (int32_t i = 0; i < list(l)->item_count; ++i) entry(l, i)->enabled = 1;
  }

  uint64_t new_item_list(int32_t n, float x, float y, float w, float h, float content_w, float content_h) {
    const uint64_t l = construct(sizeof(JobsMenuItemListControl), UiVtable::kJobsMenuItemListControl);
    call(JobsMenuItemListControl_Create, {l, word(n)});
    call(JobsMenuItemListControl_SetSize, {l, word(static_cast<int32_t>(x)), word(static_cast<int32_t>(y)),
                                           word(static_cast<int32_t>(w)), word(static_cast<int32_t>(h))});
    item(l)->content_size = {content_w, content_h};
    loose_.push_back(l);
    return l;
  }
  // Child k of an item list: a plain item at content (x, y) of w x h.
  uint64_t put_child(uint64_t l, int32_t k, float x, float y, float w, float h, int32_t id) {
    const uint64_t c = new_item(x, y, w, h);
    item(c)->id = id;
    guest_write<uint64_t>(item_list(l)->items + 8ull * static_cast<uint64_t>(k), c);
    return c;
  }
  uint64_t child(uint64_t l, int32_t k) {
    return guest_read<uint64_t>(item_list(l)->items + 8ull * static_cast<uint64_t>(k));
  }

  static JobsMenuListControl* list(uint64_t p) { return guest_ptr<JobsMenuListControl>(p); }
  static JobsMenuItemListControl* item_list(uint64_t p) { return guest_ptr<JobsMenuItemListControl>(p); }
  static JobsMenuListItem* entry(uint64_t l, int32_t i) {
    return guest_ptr<JobsMenuListItem>(list(l)->items + 24ull * static_cast<uint64_t>(i));
  }
  static std::string message(uint64_t l, int32_t i) {
    const uint64_t m = entry(l, i)->message;
    return m != 0 ? std::string(guest_ptr<const char>(m)) : std::string("(none)");
  }

  // Touch steps on the widget w_ at a screen point, one logic step each;
  // each gives the effect sound that step requested.
  int32_t press_at(float x, float y) {
    clear_sound();
    down(x, y);
    step(w_);
    return sound_requested();
  }
  int32_t move_to(float x, float y) {
    clear_sound();
    move(x, y);
    step(w_);
    return sound_requested();
  }
  int32_t lift() {
    clear_sound();
    up();
    step(w_);
    return sound_requested();
  }

  SoundCtrlClass& sound() { return gc()->sound_ctrl; }
  void clear_sound() { sound() = SoundCtrlClass{}; }
  // The effect sound requested since the last clear_sound, or 0.
  int32_t sound_requested() { return sound().request[1] != 0 ? sound().id[1] : 0; }

  std::vector<uint64_t> loose_;
  uint64_t w_ = 0;  // the widget of the touch steps
};
