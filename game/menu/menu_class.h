// MenuClass, the field menu object held by the game object (at its +214112),
// alive as long as the game object: the mode machine's words, the screens'
// words (several screens reuse one word, named in a union per use), the
// animation controls, the widget table with its touch and list-scroll state,
// the member slide and the world-map block. The save scene, the field and the
// host's hooks read these fields at fixed offsets. reservedN spans are words
// no code of the menu uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"

// One touch widget: a rectangle with an id (0: a free entry) and flag bits.
struct MenuWidgetEntry {
  int32_t id;
  int32_t x, y, w, h;
  int32_t param;  // kWidget* bits; screens may use other bits
};
static_assert(offsetof(MenuWidgetEntry, x) == 4);
static_assert(offsetof(MenuWidgetEntry, y) == 8);
static_assert(offsetof(MenuWidgetEntry, w) == 12);
static_assert(offsetof(MenuWidgetEntry, h) == 16);
static_assert(offsetof(MenuWidgetEntry, param) == 20);
static_assert(sizeof(MenuWidgetEntry) == 24);

enum : int32_t {
  kWidgetCaption = 1,   // the layout entry's message (and for 390, 323, 322 an icon) centred in it
  kWidgetButton = 2,    // drawn as a button, pressed while it is the pressed widget
  kWidgetDisabled = 4,  // grey; a disabled button never looks pressed
  kWidgetListRow = 8,   // inside the scrolled list: moves with it, its id shifted by the first row
};
constexpr int kMenuWidgets = 32;

// scroll_flags bits.
enum : int32_t {
  kScrollBar = 0x10000,   // a scroll bar at the list window's right edge
  kScrollEdge = 0x20000,  // edge scrolling instead of drag scrolling
};

// The menu's modes: the main menu, the screens it opens, and the screens the
// title, the field and the event script open directly.
enum MenuMode : int32_t {
  kMenuMain = 0,
  kMenuJob = 1,
  kMenuAbility = 2,
  kMenuItem = 3,
  kMenuMagic = 4,
  kMenuEquip = 5,
  kMenuStatus = 6,
  kMenuFormation = 7,
  kMenuConfig = 8,
  kMenuSuspend = 9,
  kMenuSave = 10,
  kMenuHelp = 11,
  kMenuHelpReturn = 12,
  kMenuShop = 13,
  kMenuNoScreen = 14,
  kMenuNameInput = 15,
  kMenuWorldMap = 16,
};

struct MenuClass {
  uint8_t is_open;    // 1 while the field menu is open
  uint8_t open_flag;  // MenuInit's bool, stored only
  uint8_t is_closed;  // the closing fade has ended
  uint8_t pad0;
  int32_t state;        // 0 opening fade, 1 active, 2 closing fade
  int32_t state_count;  // steps in the current state
  int32_t open_mode;    // the mode the menu was opened in
  union {
    int32_t mode;  // the current MenuMode
    int32_t battle_menu_mode;
  };
  int32_t next_mode;   // requested mode, applied at the start of the next step
  int32_t mode_count;  // steps since the last mode change
  union {
    uint32_t menu_change_flags;  // bit 0 enables the field's menu switch
    uint32_t menu_enable;        // bit m: the main-menu entry of mode m is enabled
  };
  union {
    int32_t main_cursor;  // main menu entry 0-9
    int32_t tab_index;    // shop: 0 buy, 1 sell
  };
  int32_t cursor_index;  // formation slot, shop list cursor, job tab, screens' own use
  union {
    int32_t item_cursor;     // item screen list slot
    int32_t job_cursor;      // job screen: entry of job_list
    int32_t ability_cursor;  // ability screen: row of the slot column
    int32_t first_choice;    // formation: the slot chosen first, -1 none
    int32_t config_page;     // configuration page 0-2
    int32_t magic_command;   // magic screen: index in the command list
    int32_t trade_num;       // shop: quantity of the pending trade
  };
  union {
    int32_t equip_slot;      // equipment: the selected slot 0-4
    int32_t item_drag_from;  // item screen: the slot a drag began at
    int32_t sub_cursor;      // job preview page, ability list row
    int32_t trade_id;        // shop: item or magic id
  };
  union {
    int32_t selected_member;
    int32_t equip_preview_index;  // equipment: the previewed candidate
    int32_t target_slot;          // magic and item target slot; memory-edit row
    int32_t trade_price;          // shop: total of the pending trade
  };
  int32_t screen_word52;  // cleared with the screen words
  union {
    int32_t selected_row;
    int32_t current_member;  // party slot 0-7 of the member screens
  };
  int32_t pending_member;  // ability screen: slot chosen while the hand-over waits
  union {
    int32_t target_mode;
    int32_t sub_state;  // the current screen's sub-state
  };
  int32_t next_sub_state;  // sub-state after the next mode change, -1 none
  int32_t item_wait;       // item screen: countdown of its pause state
  uint8_t reserved1[4];
  int32_t equip_dialog_open;    // equipment: set when the take-off-all refusal is shown
  int32_t member_anm_index[8];  // per party slot: the anm_ctrl entry of its picture
  int32_t job_current_index;    // job screen: index of the member's job in job_list
  uint8_t reserved2[572];
  union {
    int32_t target_kind;
    int32_t equip_bag_full;  // equipment: an item going back did not fit
    int32_t target_all;      // magic and items: every party slot is a target
  };
  uint8_t reserved3[4];
  int32_t item_tab;  // 0 use, 1 sort, 2 discard
  uint8_t reserved4[4];
  union {
    uint8_t item_target_all;  // the target panel's item acts on the whole party
    uint8_t use_on_all;       // magic: the target panel gets the whole-party button
  };
  uint8_t pad1[3];
  int32_t item_list_length;   // item screen cells: last filled slot + 1, even, at least 2
  int32_t item_sort_shown;    // the sort order last applied
  int32_t ability_sort_mode;  // order of the ability list, 0-2 (-1 new game)
  int32_t equip_sort_mode;    // order of the equipment candidates, 0-2 (-1 new game)
  uint8_t reserved5[4];
  int32_t shop_verdict[8];  // equip verdict per party slot
  int32_t shop_equipped_num;
  uint8_t shop_can_sell;
  uint8_t shop_has_equip;
  uint8_t shop_show_equipped;
  uint8_t wait_tap;  // the item detail window is open
  int32_t item_detail_id;
  int32_t compare_values[2][13];  // the member screens' stats before ([0]) and after ([1]) a change
  int32_t job_list[20];
  int32_t job_list_count;
  uint8_t reserved6[4];
  int32_t shop_wait;  // shop: step counter of the completion states
  uint8_t reserved7[4];
  int32_t ability_equip_flag;  // ability screen: the member's equipment-rule bits when the list was built
  uint8_t reserved8[24];
  int32_t status_page;  // status screen page 0-1
  uint8_t reserved9[448];
  char name_input_text[37];
  uint8_t pad2[3];
  uint64_t name_input_reset;  // text the reset button copies
  int32_t name_input_member;  // member record whose name OK sets
  int32_t name_input_param;
  uint64_t name_input_caption;
  int32_t picture_style;  // main-menu toggle of the member pictures
  uint8_t reserved10[160];
  int32_t kept_equip[5];  // the job screen's saved member state
  int32_t kept_slots[6];
  int32_t kept_hp;
  int32_t kept_mp;
  int32_t job_lv_max;
  uint8_t reserved11[124];
  uint64_t anm_ctrl[24];         // KelAnmCtrl*, 240-byte blocks
  int32_t member_model_key[24];  // what ReadPlayerJobModel loaded into anm_ctrl[i], -1 none
  int32_t memory_phase;          // memory edit: 0 editing, 1 confirmation open
  int32_t memory_picture_count;
  int32_t memory_delta[5];
  int32_t memory_items_used;
  int32_t help_mode;
  int32_t help_mode_next;
  int32_t help_column;
  int32_t help_page;
  int32_t help_return_mode;
  int32_t help_from_list;
  int32_t help_list_top;
  MenuWidgetEntry widget[kMenuWidgets];
  // Touch results of MoveWidget.
  int32_t touch_id;    // widget pressed by the current touch; 0 none or cancelled
  int32_t release_id;  // widget released this step (a tap)
  int32_t press_id;    // widget hit by a touch that began this step
  int32_t hold_id;     // pressed widget on the touch-down step and from the 11th held step on
  int32_t hold_count;  // steps the current press has lasted
  int32_t hover_id;    // widget under the finger after the first step of a touch
  vector2 touch_prev;  // last recorded touch position, kept after release
  vector2 touch_start;
  uint8_t touching;  // touch 0 was down in the previous step
  uint8_t pad3[3];
  // The member slide.
  int32_t slide_state;  // 0-6; touches are ignored in 2-5
  int32_t slide_offset;
  int32_t slide_dir;
  vector2 slide_start_pos;
  // The one scrolled list.
  int32_t scroll_pos;         // offset in screen units
  int32_t scroll_rows;        // rows of the list
  int32_t scroll_layout_id;   // layout entry of the list window
  int32_t scroll_top;         // top of the list area
  int32_t scroll_row_height;  // 0: no scrolled list
  int32_t scroll_height;      // visible height of the list area
  int32_t scroll_id_step;     // id step per list row
  int32_t scroll_flags;       // kScrollBar, kScrollEdge
  int32_t saved_scroll;       // a remembered offset, cleared at every mode change
  float scroll_speed;         // screen units per step, positive moves the content down
  uint8_t reserved12[4];
  // The three MenuWidget containers.
  uint64_t party_lists;    // 0: the party lists
  uint64_t target_list;    // 1: the member target panel
  uint64_t config_widget;  // 2: the configuration page
  // The world-map list.
  uint64_t world_map_tabs;         // MenuWidget of the two tab buttons
  uint64_t world_map_list_widget;  // MenuWidget of the place list
  uint64_t world_map_list;         // its JobsMenuListControl
  uint64_t world_map_places;       // WorldMapPlace records, one per event
  int32_t world_map_kind;          // 0 places of kind 2, 1 of kind 3
  int32_t world_map_place_count;
  int32_t world_map_cells[2];  // the map's width and height in cells
  vector2 world_map_pos;
  vector2 world_map_zoom;
  vector2 world_map_target;
};
// A request of a mode: invoking it sets the menu's next mode.
struct MenuModeRequest {
  uint64_t menu;  // MenuClass*
  int32_t mode;
  uint8_t pad0[4];
};
static_assert(offsetof(MenuModeRequest, mode) == 8);
static_assert(sizeof(MenuModeRequest) == 16);

static_assert(offsetof(MenuClass, is_open) == 0);
static_assert(offsetof(MenuClass, open_flag) == 1);
static_assert(offsetof(MenuClass, is_closed) == 2);
static_assert(offsetof(MenuClass, state) == 4);
static_assert(offsetof(MenuClass, state_count) == 8);
static_assert(offsetof(MenuClass, open_mode) == 12);
static_assert(offsetof(MenuClass, mode) == 16);
static_assert(offsetof(MenuClass, battle_menu_mode) == 16);
static_assert(offsetof(MenuClass, next_mode) == 20);
static_assert(offsetof(MenuClass, mode_count) == 24);
static_assert(offsetof(MenuClass, menu_change_flags) == 28);
static_assert(offsetof(MenuClass, menu_enable) == 28);
static_assert(offsetof(MenuClass, main_cursor) == 32);
static_assert(offsetof(MenuClass, tab_index) == 32);
static_assert(offsetof(MenuClass, cursor_index) == 36);
static_assert(offsetof(MenuClass, item_cursor) == 40);
static_assert(offsetof(MenuClass, config_page) == 40);
static_assert(offsetof(MenuClass, equip_slot) == 44);
static_assert(offsetof(MenuClass, trade_id) == 44);
static_assert(offsetof(MenuClass, selected_member) == 48);
static_assert(offsetof(MenuClass, target_slot) == 48);
static_assert(offsetof(MenuClass, trade_price) == 48);
static_assert(offsetof(MenuClass, screen_word52) == 52);
static_assert(offsetof(MenuClass, selected_row) == 56);
static_assert(offsetof(MenuClass, current_member) == 56);
static_assert(offsetof(MenuClass, pending_member) == 60);
static_assert(offsetof(MenuClass, target_mode) == 64);
static_assert(offsetof(MenuClass, sub_state) == 64);
static_assert(offsetof(MenuClass, next_sub_state) == 68);
static_assert(offsetof(MenuClass, item_wait) == 72);
static_assert(offsetof(MenuClass, equip_dialog_open) == 80);
static_assert(offsetof(MenuClass, member_anm_index) == 84);
static_assert(offsetof(MenuClass, job_current_index) == 116);
static_assert(offsetof(MenuClass, target_kind) == 692);
static_assert(offsetof(MenuClass, equip_bag_full) == 692);
static_assert(offsetof(MenuClass, target_all) == 692);
static_assert(offsetof(MenuClass, item_tab) == 700);
static_assert(offsetof(MenuClass, item_target_all) == 708);
static_assert(offsetof(MenuClass, use_on_all) == 708);
static_assert(offsetof(MenuClass, item_list_length) == 712);
static_assert(offsetof(MenuClass, item_sort_shown) == 716);
static_assert(offsetof(MenuClass, ability_sort_mode) == 720);
static_assert(offsetof(MenuClass, equip_sort_mode) == 724);
static_assert(offsetof(MenuClass, shop_verdict) == 732);
static_assert(offsetof(MenuClass, shop_equipped_num) == 764);
static_assert(offsetof(MenuClass, shop_can_sell) == 768);
static_assert(offsetof(MenuClass, shop_has_equip) == 769);
static_assert(offsetof(MenuClass, shop_show_equipped) == 770);
static_assert(offsetof(MenuClass, wait_tap) == 771);
static_assert(offsetof(MenuClass, item_detail_id) == 772);
static_assert(offsetof(MenuClass, compare_values) == 776);
static_assert(offsetof(MenuClass, compare_values[1]) == 828);
static_assert(offsetof(MenuClass, job_list) == 880);
static_assert(offsetof(MenuClass, job_list_count) == 960);
static_assert(offsetof(MenuClass, shop_wait) == 968);
static_assert(offsetof(MenuClass, ability_equip_flag) == 976);
static_assert(offsetof(MenuClass, status_page) == 1004);
static_assert(offsetof(MenuClass, name_input_text) == 1456);
static_assert(offsetof(MenuClass, name_input_reset) == 1496);
static_assert(offsetof(MenuClass, name_input_member) == 1504);
static_assert(offsetof(MenuClass, name_input_param) == 1508);
static_assert(offsetof(MenuClass, name_input_caption) == 1512);
static_assert(offsetof(MenuClass, picture_style) == 1520);
static_assert(offsetof(MenuClass, kept_equip) == 1684);
static_assert(offsetof(MenuClass, kept_slots) == 1704);
static_assert(offsetof(MenuClass, kept_hp) == 1728);
static_assert(offsetof(MenuClass, kept_mp) == 1732);
static_assert(offsetof(MenuClass, job_lv_max) == 1736);
static_assert(offsetof(MenuClass, anm_ctrl) == 1864);
static_assert(offsetof(MenuClass, member_model_key) == 2056);
static_assert(offsetof(MenuClass, memory_phase) == 2152);
static_assert(offsetof(MenuClass, memory_picture_count) == 2156);
static_assert(offsetof(MenuClass, memory_delta) == 2160);
static_assert(offsetof(MenuClass, memory_items_used) == 2180);
static_assert(offsetof(MenuClass, help_mode) == 2184);
static_assert(offsetof(MenuClass, help_mode_next) == 2188);
static_assert(offsetof(MenuClass, help_column) == 2192);
static_assert(offsetof(MenuClass, help_page) == 2196);
static_assert(offsetof(MenuClass, help_return_mode) == 2200);
static_assert(offsetof(MenuClass, help_from_list) == 2204);
static_assert(offsetof(MenuClass, help_list_top) == 2208);
static_assert(offsetof(MenuClass, widget) == 2212 && offsetof(MenuClass, widget) == 0x8a4);
static_assert(offsetof(MenuClass, widget[0].x) == 0x8a8 && offsetof(MenuClass, widget[0].y) == 0x8ac);
static_assert(offsetof(MenuClass, touch_id) == 2980);
static_assert(offsetof(MenuClass, release_id) == 2984);
static_assert(offsetof(MenuClass, press_id) == 2988);
static_assert(offsetof(MenuClass, hold_id) == 2992);
static_assert(offsetof(MenuClass, hold_count) == 2996);
static_assert(offsetof(MenuClass, hover_id) == 3000);
static_assert(offsetof(MenuClass, touch_prev) == 3004);
static_assert(offsetof(MenuClass, touch_start) == 3012);
static_assert(offsetof(MenuClass, touching) == 3020);
static_assert(offsetof(MenuClass, slide_state) == 3024 && offsetof(MenuClass, slide_state) == 0xbd0);
static_assert(offsetof(MenuClass, slide_offset) == 3028 && offsetof(MenuClass, slide_offset) == 0xbd4);
static_assert(offsetof(MenuClass, slide_dir) == 3032 && offsetof(MenuClass, slide_dir) == 0xbd8);
static_assert(offsetof(MenuClass, slide_start_pos) == 3036);
static_assert(offsetof(MenuClass, scroll_pos) == 3044 && offsetof(MenuClass, scroll_pos) == 0xbe4);
static_assert(offsetof(MenuClass, scroll_rows) == 3048 && offsetof(MenuClass, scroll_rows) == 0xbe8);
static_assert(offsetof(MenuClass, scroll_layout_id) == 3052 && offsetof(MenuClass, scroll_layout_id) == 0xbec);
static_assert(offsetof(MenuClass, scroll_top) == 3056 && offsetof(MenuClass, scroll_top) == 0xbf0);
static_assert(offsetof(MenuClass, scroll_row_height) == 3060 && offsetof(MenuClass, scroll_row_height) == 0xbf4);
static_assert(offsetof(MenuClass, scroll_height) == 3064 && offsetof(MenuClass, scroll_height) == 0xbf8);
static_assert(offsetof(MenuClass, scroll_id_step) == 3068 && offsetof(MenuClass, scroll_id_step) == 0xbfc);
static_assert(offsetof(MenuClass, scroll_flags) == 3072);
static_assert(offsetof(MenuClass, saved_scroll) == 3076);
static_assert(offsetof(MenuClass, scroll_speed) == 3080);
static_assert(offsetof(MenuClass, party_lists) == 3088);
static_assert(offsetof(MenuClass, target_list) == 3096);
static_assert(offsetof(MenuClass, config_widget) == 3104);
static_assert(offsetof(MenuClass, world_map_tabs) == 3112);
static_assert(offsetof(MenuClass, world_map_list_widget) == 3120);
static_assert(offsetof(MenuClass, world_map_list) == 3128);
static_assert(offsetof(MenuClass, world_map_places) == 3136);
static_assert(offsetof(MenuClass, world_map_kind) == 3144);
static_assert(offsetof(MenuClass, world_map_place_count) == 3148);
static_assert(offsetof(MenuClass, world_map_cells) == 3152);
static_assert(offsetof(MenuClass, world_map_pos) == 3160);
static_assert(offsetof(MenuClass, world_map_zoom) == 3168);
static_assert(offsetof(MenuClass, world_map_target) == 3176);
static_assert(sizeof(MenuClass) == 3184);
