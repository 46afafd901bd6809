// The touch widget kit's records: the base touch item, the node list that
// holds items, the container that routes the touch panel to them, the panel
// item with children and the push button. All live in game memory; their
// virtual tables come from the kit's provider (game/ui/ui_provider.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"
#include "runtime/guest.h"

// Slots of every item's virtual table, in the game's order.
enum MenuItemSlot : int {
  kSlotDestructor,  // complete object
  kSlotDelete,      // deleting
  kSlotInitialize,
  kSlotFinalize,
  kSlotEnter,
  kSlotLeave,
  kSlotTouchDown,
  kSlotTouchMove,
  kSlotTouchUp,
  kSlotTouchEnter,
  kSlotTouchLeave,
  kSlotUpdate,
  kSlotDraw,
  kSlotUnused,
  kSlotSetScrollOffset,
  kMenuItemSlotCount,
};

struct MenuItem {
  uint64_t vtable;
  int32_t id;
  uint8_t enabled;
  uint8_t visible;
  uint8_t pressed;
  uint8_t active;  // its widget's activated item
  uint8_t touch_inside;
  uint8_t dragging;
  uint8_t toggled;
  uint8_t toggles;
  uint8_t touchable;
  uint8_t selectable;
  uint8_t pad0[2];
  int32_t select_mode;
  uint8_t pad1[4];
  uint64_t owner;  // MenuWidget*, not owned
  float x, y, w, h;
  vector2 touch_margin;
  vector2 scroll_velocity;
  vector2 content_size;
  vector2 scroll_offset;
  vector2 start_point;
  vector2 prev_point;
  vector2 cur_point;
  int32_t font_size;
  int32_t text_color;
  uint64_t text;  // heap copy, owned
  int32_t align;
  vector2 content_offset;
  int32_t held_frames_last;
  int32_t held_frames;
  uint8_t spare_flag;
  uint8_t pad2[3];
  float spare_limits[2];
  uint8_t catch_all_touches;
  uint8_t persistent;
  // Subclass fields start here, in the tail padding (kMenuItemDataSize).
  uint8_t tail[6];
};
constexpr uint64_t kMenuItemDataSize = 0xa2;
static_assert(offsetof(MenuItem, id) == 0x8);
static_assert(offsetof(MenuItem, enabled) == 0xc);
static_assert(offsetof(MenuItem, visible) == 0xd);
static_assert(offsetof(MenuItem, active) == 0xf);
static_assert(offsetof(MenuItem, touchable) == 0x14);
static_assert(offsetof(MenuItem, select_mode) == 0x18);
static_assert(offsetof(MenuItem, owner) == 0x20);
static_assert(offsetof(MenuItem, x) == 0x28);
static_assert(offsetof(MenuItem, w) == 0x30);
static_assert(offsetof(MenuItem, scroll_offset) == 0x50);
static_assert(offsetof(MenuItem, cur_point) == 0x68);
static_assert(offsetof(MenuItem, text) == 0x78);
static_assert(offsetof(MenuItem, catch_all_touches) == 0xa0);
static_assert(offsetof(MenuItem, persistent) + 1 == kMenuItemDataSize);
static_assert(sizeof(MenuItem) == 0xa8);

struct MenuItemNode {
  uint64_t next;
  uint64_t prev;
  uint64_t item;  // MenuItem*, not owned by the node
};
static_assert(offsetof(MenuItemNode, item) == 0x10);
static_assert(sizeof(MenuItemNode) == 24);

// KelList<MenuItemNode> and the ownership of items that MenuItemCollection
// adds to it.
struct MenuItemCollection {
  uint64_t head;
  uint64_t tail;
  int32_t count;
  uint8_t owns_nodes;
  uint8_t pad0[3];
  uint8_t owns_items;
  uint8_t pad1[7];
};
constexpr uint64_t kKelListSize = 24;
static_assert(offsetof(MenuItemCollection, owns_items) == kKelListSize);
static_assert(sizeof(MenuItemCollection) == 32);

struct MenuWidget {
  uint64_t active_item;    // MenuItem* that owns the current touch
  uint64_t selected_item;  // the last activated selectable item
  uint64_t released_item;  // the last item whose TouchUp ran
  uint8_t touched;
  uint8_t pad0[7];
  MenuItemCollection items;
  int32_t result_kind;  // 1 when an item fired
  int32_t result_id;
  int32_t result_value;
  int32_t result_index;  // written by the list items only
};
static_assert(offsetof(MenuWidget, selected_item) == 8);
static_assert(offsetof(MenuWidget, released_item) == 16);
static_assert(offsetof(MenuWidget, touched) == 24);
static_assert(offsetof(MenuWidget, items) == 0x20);
static_assert(offsetof(MenuWidget, result_kind) == 64);
static_assert(offsetof(MenuWidget, result_id) == 68);
static_assert(offsetof(MenuWidget, result_value) == 72);
static_assert(offsetof(MenuWidget, result_index) == 76);
static_assert(sizeof(MenuWidget) == 80);

struct MenuPanel {
  uint8_t base[0xa8];  // MenuItem
  MenuItemCollection children;
  uint64_t active_child;  // MenuItem* that took the current touch
};
static_assert(offsetof(MenuPanel, children) == 0xa8);
static_assert(offsetof(MenuPanel, active_child) == 0xc8);
static_assert(sizeof(MenuPanel) == 0xd0);

struct JobsMenuButton {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t kind;        // look: 1 to 12, other values none
  int32_t value;       // icon before the caption, negative: none
  int32_t click_sound;
  int32_t window_alpha;
  uint8_t show_cursor;
  uint8_t next_icon_when_active;
  uint8_t blink;
  uint8_t highlight_active;
  uint8_t highlight_selected;
  uint8_t pad0[3];
  int32_t message_type;  // 0 one line, 1 wrapped from the left, 2 wrapped and centred
};
static_assert(offsetof(JobsMenuButton, kind) == 0xa4);
static_assert(offsetof(JobsMenuButton, value) == 0xa8);
static_assert(offsetof(JobsMenuButton, click_sound) == 0xac);
static_assert(offsetof(JobsMenuButton, window_alpha) == 0xb0);
static_assert(offsetof(JobsMenuButton, show_cursor) == 0xb4);
static_assert(offsetof(JobsMenuButton, highlight_selected) == 0xb8);
static_assert(offsetof(JobsMenuButton, message_type) == 0xbc);
static_assert(sizeof(JobsMenuButton) == 192);

namespace ui {

inline MenuItem* item(uint64_t p) { return guest_ptr<MenuItem>(p); }
inline MenuItemNode* node(uint64_t p) { return guest_ptr<MenuItemNode>(p); }
inline MenuItemCollection* collection(uint64_t p) { return guest_ptr<MenuItemCollection>(p); }
inline MenuWidget* widget(uint64_t p) { return guest_ptr<MenuWidget>(p); }
inline MenuPanel* panel(uint64_t p) { return guest_ptr<MenuPanel>(p); }
inline JobsMenuButton* button(uint64_t p) { return guest_ptr<JobsMenuButton>(p); }
inline uint64_t items_of(uint64_t widget) { return widget + offsetof(MenuWidget, items); }
inline uint64_t children_of(uint64_t panel) { return panel + offsetof(MenuPanel, children); }
// The guest address of an item's virtual slot.
inline uint64_t slot_address(uint64_t self, int slot) {
  return guest_read<uint64_t>(guest_read<uint64_t>(self) + 8ull * static_cast<uint64_t>(slot));
}

}  // namespace ui
