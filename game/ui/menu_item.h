// The touch widget kit's records: the base touch item, the node list that
// holds items, the container that routes the touch panel to them, the panel
// item with children, the push button and the scrolling lists. All live in
// game memory; their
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
  uint8_t marked;  // an item flag the title's buttons set; the kit does not read it
  uint8_t pad0[1];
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
static_assert(offsetof(MenuItem, marked) == 0x16);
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

// One entry of a scrolling list.
struct JobsMenuListItem {
  uint8_t enabled;  // can be decided; drawn white, else grey
  uint8_t pad0[3];
  int32_t icon_id;   // negative: none
  uint64_t message;  // heap copy (_MALLOC, memory-list type 1), owned
  int32_t user_value;
  int32_t count;  // 1 or more: drawn as a number at the cell's right end
};
static_assert(offsetof(JobsMenuListItem, icon_id) == 4);
static_assert(offsetof(JobsMenuListItem, message) == 8);
static_assert(offsetof(JobsMenuListItem, user_value) == 0x10);
static_assert(offsetof(JobsMenuListItem, count) == 0x14);
static_assert(sizeof(JobsMenuListItem) == 24);

// The scrolling grid of text entries. MenuItem's select_mode is its
// selection mode, its rectangle the view, scroll_offset the content's
// displacement (minimum..0) and scroll_velocity the fling.
struct JobsMenuListControl {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t row_count;
  int32_t column_count;
  int32_t frame_type;  // 1 window, 2 window frame, other none
  uint8_t show_scroll_arrows;
  uint8_t show_cursor;
  uint8_t pad0[2];
  int32_t text_size;   // below 1: the current font size
  uint8_t header_row;  // row 0 is one cell across all columns, entry 0
  uint8_t pad1[3];
  int32_t pull_value;
  int32_t item_count;
  uint8_t pad2[4];
  uint64_t items;  // JobsMenuListItem[item_count], owned
  float cell_width;
  float cell_height;
  float text_offset_x;
  float text_offset_y;
  int32_t text_align;
  uint8_t tracking;
  uint8_t confirm_armed;
  uint8_t drag_started;
  uint8_t pad3;
  int32_t owner_value;
  vector2 owner_point;
  uint8_t multi_line_text;
  uint8_t highlight_selected;
  uint8_t pad4[2];
  int32_t selected_index;
  int32_t touch_index;
  int32_t touch_down_index;
  int32_t decided_index;
  uint8_t pull_enabled;
  uint8_t touch_in_cell;
  uint8_t pad5[2];
  int32_t step_count;  // the game's logic-step counter at the last Update
  int32_t update_count;
  uint8_t auto_scrolling;
  uint8_t pad6[3];
  vector2 auto_scroll_target;
};
static_assert(offsetof(JobsMenuListControl, row_count) == 0xa4);
static_assert(offsetof(JobsMenuListControl, column_count) == 0xa8);
static_assert(offsetof(JobsMenuListControl, frame_type) == 0xac);
static_assert(offsetof(JobsMenuListControl, show_scroll_arrows) == 0xb0);
static_assert(offsetof(JobsMenuListControl, header_row) == 0xb8);
static_assert(offsetof(JobsMenuListControl, item_count) == 0xc0);
static_assert(offsetof(JobsMenuListControl, items) == 0xc8);
static_assert(offsetof(JobsMenuListControl, cell_width) == 0xd0);
static_assert(offsetof(JobsMenuListControl, cell_height) == 0xd4);
static_assert(offsetof(JobsMenuListControl, text_offset_x) == 0xd8);
static_assert(offsetof(JobsMenuListControl, text_offset_y) == 0xdc);
static_assert(offsetof(JobsMenuListControl, owner_value) == 0xe8);
static_assert(offsetof(JobsMenuListControl, owner_point) == 0xec);
static_assert(offsetof(JobsMenuListControl, selected_index) == 0xf8);
static_assert(sizeof(JobsMenuListControl) == 288);

// The scrolling list of child items at content positions; MenuItem's
// content_size gives the scroll range.
struct JobsMenuItemListControl {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t frame_type;  // 1 window, 2 window frame, 3 bordered window, other none
  uint8_t show_scroll_arrows;
  uint8_t pad0[3];
  int32_t item_count;
  uint64_t items;  // MenuItem*[item_count], slots may be null; the children owned
  uint8_t tracking;
  uint8_t confirm_armed;
  uint8_t drag_started;
  uint8_t activate_on_touch;
  uint8_t pad1[4];
  uint64_t linked_item;  // MenuItem* whose scroll follows, not owned
  uint8_t drag_decides;
  uint8_t pad2[3];
  float drag_decide_distance;
  int32_t drag_decide_value;
  uint8_t deactivate_on_touch;
  uint8_t pad3[3];
  uint64_t active_item;  // MenuItem*
  int32_t activate_sound;
  uint8_t reserved[8];
  int32_t active_index;
  int32_t touch_index;
  uint8_t pad4[4];
};
static_assert(offsetof(JobsMenuItemListControl, frame_type) == 0xa4);
static_assert(offsetof(JobsMenuItemListControl, item_count) == 0xac);
static_assert(offsetof(JobsMenuItemListControl, items) == 0xb0);
static_assert(offsetof(JobsMenuItemListControl, linked_item) == 0xc0);
static_assert(offsetof(JobsMenuItemListControl, active_item) == 0xd8);
static_assert(offsetof(JobsMenuItemListControl, active_index) == 0xec);
static_assert(sizeof(JobsMenuItemListControl) == 248);

// The virtual analogue pad of the field: the pad lies at (0, 0), so its
// centre is in screen coordinates.
struct JobsMenuSlidePad {
  uint8_t base[0xa2];  // MenuItem's data
  uint8_t shown;       // a centre is placed and the pad is drawn
  uint8_t tracking;    // a touch steers the pad
  uint8_t slid;        // the current touch gave a direction: its release is no tap
  uint8_t pad0[3];
  int32_t track_frames;  // frames in a row with tracking set
  vector2 centre;
  float idle_time;  // since the pad was last the active item
  float scale;      // divisor of the pad size in the dead band and strength
  uint8_t pad1[4];
};
static_assert(offsetof(JobsMenuSlidePad, shown) == 0xa2);
static_assert(offsetof(JobsMenuSlidePad, tracking) == 0xa3);
static_assert(offsetof(JobsMenuSlidePad, slid) == 0xa4);
static_assert(offsetof(JobsMenuSlidePad, track_frames) == 0xa8);
static_assert(offsetof(JobsMenuSlidePad, centre) == 0xac);
static_assert(offsetof(JobsMenuSlidePad, idle_time) == 0xb4);
static_assert(offsetof(JobsMenuSlidePad, scale) == 0xb8);
static_assert(sizeof(JobsMenuSlidePad) == 192);

// The vertical scroll bar bound to a scrolled item.
struct JobsMenuScrollBar {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t range;       // total minus page, at least 0
  int32_t position;    // 0..range
  int32_t page_size;
  uint64_t target;  // MenuItem*, not owned, may be null
  uint8_t thumb_dragging;
  uint8_t pad0[3];
  int32_t drag_start_position;
};
static_assert(offsetof(JobsMenuScrollBar, range) == 0xa4);
static_assert(offsetof(JobsMenuScrollBar, position) == 0xa8);
static_assert(offsetof(JobsMenuScrollBar, page_size) == 0xac);
static_assert(offsetof(JobsMenuScrollBar, target) == 0xb0);
static_assert(offsetof(JobsMenuScrollBar, thumb_dragging) == 0xb8);
static_assert(offsetof(JobsMenuScrollBar, drag_start_position) == 0xbc);
static_assert(sizeof(JobsMenuScrollBar) == 192);

// The horizontal slider with a value 0..range.
struct JobsMenuHolizontalBar {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t range;
  int32_t value;
  int32_t thumb_length;
  uint8_t thumb_dragging;
  uint8_t pad0[3];
  int32_t drag_start_value;
};
static_assert(offsetof(JobsMenuHolizontalBar, range) == 0xa4);
static_assert(offsetof(JobsMenuHolizontalBar, value) == 0xa8);
static_assert(offsetof(JobsMenuHolizontalBar, thumb_length) == 0xac);
static_assert(offsetof(JobsMenuHolizontalBar, thumb_dragging) == 0xb0);
static_assert(offsetof(JobsMenuHolizontalBar, drag_start_value) == 0xb4);
static_assert(sizeof(JobsMenuHolizontalBar) == 184);

// A fighter's two hand slots side by side.
struct JobsMenuEquipList {
  uint8_t base[0xa8];  // MenuItem
  uint64_t battler;    // BTLACT*, not owned
  int32_t selected_part;
  uint8_t pad0[4];
};
static_assert(offsetof(JobsMenuEquipList, battler) == 0xa8);
static_assert(offsetof(JobsMenuEquipList, selected_part) == 0xb0);
static_assert(sizeof(JobsMenuEquipList) == 184);

// An arrow icon that alternates between two cells.
struct JobsMenuMoveButton {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t button_type;
  int32_t icon_id;      // -1: none
  int32_t frame_count;  // the logic-step counter at the last Update
};
static_assert(offsetof(JobsMenuMoveButton, button_type) == 0xa4);
static_assert(offsetof(JobsMenuMoveButton, icon_id) == 0xa8);
static_assert(offsetof(JobsMenuMoveButton, frame_count) == 0xac);
static_assert(sizeof(JobsMenuMoveButton) == 176);

// A party member's information panel in a window.
struct JobsMenuMemberInfoItem {
  uint8_t base[0xa4];  // MenuItem's data and two bytes of its tail
  int32_t panel_kind;  // 0 main, 1 sub, 2 second sub, other none
  uint64_t member;     // MEMBER_STATUS*, not owned; null draws no panel
  uint64_t anm_ctrl;   // KelAnmCtrl*, not owned
  uint8_t show_hand;
  uint8_t show_blink_hand;
  uint8_t highlight_on_press;
  uint8_t no_background;
  uint8_t pad0[4];
};
static_assert(offsetof(JobsMenuMemberInfoItem, panel_kind) == 0xa4);
static_assert(offsetof(JobsMenuMemberInfoItem, member) == 0xa8);
static_assert(offsetof(JobsMenuMemberInfoItem, anm_ctrl) == 0xb0);
static_assert(offsetof(JobsMenuMemberInfoItem, show_hand) == 0xb8);
static_assert(offsetof(JobsMenuMemberInfoItem, show_blink_hand) == 0xb9);
static_assert(offsetof(JobsMenuMemberInfoItem, highlight_on_press) == 0xba);
static_assert(offsetof(JobsMenuMemberInfoItem, no_background) == 0xbb);
static_assert(sizeof(JobsMenuMemberInfoItem) == 192);

namespace ui {

inline MenuItem* item(uint64_t p) { return guest_ptr<MenuItem>(p); }
inline MenuItemNode* node(uint64_t p) { return guest_ptr<MenuItemNode>(p); }
inline MenuItemCollection* collection(uint64_t p) { return guest_ptr<MenuItemCollection>(p); }
inline MenuWidget* widget(uint64_t p) { return guest_ptr<MenuWidget>(p); }
inline MenuPanel* panel(uint64_t p) { return guest_ptr<MenuPanel>(p); }
inline JobsMenuButton* button(uint64_t p) { return guest_ptr<JobsMenuButton>(p); }
inline JobsMenuListControl* list(uint64_t p) { return guest_ptr<JobsMenuListControl>(p); }
inline JobsMenuListItem* list_entry(uint64_t p) { return guest_ptr<JobsMenuListItem>(p); }
inline JobsMenuItemListControl* item_list(uint64_t p) { return guest_ptr<JobsMenuItemListControl>(p); }
inline JobsMenuSlidePad* slide_pad(uint64_t p) { return guest_ptr<JobsMenuSlidePad>(p); }
inline JobsMenuScrollBar* scroll_bar(uint64_t p) { return guest_ptr<JobsMenuScrollBar>(p); }
inline JobsMenuHolizontalBar* slider(uint64_t p) { return guest_ptr<JobsMenuHolizontalBar>(p); }
inline JobsMenuEquipList* equip_list(uint64_t p) { return guest_ptr<JobsMenuEquipList>(p); }
inline JobsMenuMoveButton* move_button(uint64_t p) { return guest_ptr<JobsMenuMoveButton>(p); }
inline JobsMenuMemberInfoItem* member_item(uint64_t p) { return guest_ptr<JobsMenuMemberInfoItem>(p); }
inline uint64_t items_of(uint64_t widget) { return widget + offsetof(MenuWidget, items); }
inline uint64_t children_of(uint64_t panel) { return panel + offsetof(MenuPanel, children); }
// The guest address of an item's virtual slot.
inline uint64_t slot_address(uint64_t self, int slot) {
  return guest_read<uint64_t>(guest_read<uint64_t>(self) + 8ull * static_cast<uint64_t>(slot));
}

}  // namespace ui
