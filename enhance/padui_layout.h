// What the pad UI's reading and acting rules need to know of one release of
// the game: where the fields it reads lie, how wide a guest pointer is, the
// touch-down methods that name the widget classes, the code ranges of the
// callers of MenuWidget::Update, and the few game functions it calls. The
// rules (padui_model.h) work only through this record and its port, so that
// each release supplies its own record. Main thread.
#pragma once

#include <cstdint>
#include <cstring>

struct PadUiCallerRange {
  uint32_t start;   // image offset of the function's entry
  uint32_t length;  // bytes of its code
  const char* name;
  int32_t kind;  // 1 screen, 2 targets without a name, 3 ignored, 4 a screen in a zone menu
};

// Offsets inside the game's objects.
struct PadUiLayout {
  int32_t pointer_bytes;  // 8 or 4
  // The application object A: its GameClass pointer, the held and trigger key words.
  uint32_t app_game, app_held, app_trigger;
  // GameClass.
  uint32_t sound, title_list, title_index, cursor_arg, scene, title_state, chapter;
  uint32_t menu, menu_mode, menu_state, config_page, menu_sub, item_sub, mode4_flag;
  uint32_t help_state, help_page, zones, help_scroll, sub_container5, sub_container7, help_row_h, help_view_h;
  uint32_t map_tab, map_off[4], map_zoom[2], select, walk_counter, message_window;
  uint32_t battle_state, cmd_member_present, cmd_member, list_mode, cmd_menu_up, battle_ui;
  uint32_t battle_msg, battle_msg_closing, battle_flags, escape_progress[2];
  uint32_t queue_head, queue_tail, queue_entries;
  uint32_t field_blocking, text_table, layout_resource, dialog_widget, dialog_open;
  uint32_t save_open, save_state, save_variant, help_rows;
  // The message select's state block (from `select`).
  uint32_t select_count, select_list, select_custom, select_rows, select_message;
  // Widget fields.
  uint32_t w_vtable_touch_down;  // byte offset of the touch-down slot in the virtual table
  uint32_t w_id, w_enabled, w_visible, w_active, w_list_mode, w_items, w_x, w_scroll_x;
  uint32_t w_columns, w_wide_first, w_cells, w_cell_w, w_cursor_row;
  uint32_t w_children_count, w_children, w_selected_child, w_group_items;
  uint32_t w_slider_max, w_slider_value, w_button_type, w_label, w_config_focus, w_button_on;
  uint32_t node_next, node_item;
  uint32_t btlact_index;
  // The name input's confirm position in the layout resource (big-endian
  // i16 x, y) and the record that holds it.
  uint32_t name_confirm_x, name_confirm_y, name_confirm_record;
  uint32_t layout_record_size;
  // Image offsets of the touch-down methods.
  uint32_t class_list, class_group, class_item_list, class_slider, class_never[2];
  // The callers of MenuWidget::Update.
  const PadUiCallerRange* callers;
  int32_t caller_count;
  // Image offsets of the game functions the pad UI calls.
  uint32_t fn_reserve_se, fn_set_view_enable_item, fn_draw_move_cursor;
  // Fields a release may lack (kPadUiAbsent): the member array of a row
  // item, the sub-items of the id-100 battle item, the current command
  // member's BTLACT number.
  uint32_t w_row_members, w_battle_subs, cmd_member_number;
  // The battle UI's button array; the message object's choice count, choice
  // array, record size and text field; the select-list result in the
  // message-select object (two words 1, then the row).
  uint32_t battle_buttons, msg_choice_count, msg_choices, msg_choice_size, msg_choice_text, select_result;
  // An unknown caller is logged as its address (1) or its image offset (0).
  uint8_t caller_log_address;
};

// The offset of a field the release does not have: any object address plus
// it leaves the 32-bit guest space, so the port reads 0 and drops writes.
constexpr uint32_t kPadUiAbsent = 0xffffffffu;

// What the rules reach of the running game.
struct PadUiPort {
  // Host bytes behind a guest address, null when the n bytes there are not
  // game memory.
  uint8_t* (*at)(uint64_t address, uint64_t n);
  uint64_t (*image_base)();
  // The application object A, 0 while the game is not up.
  uint64_t (*app)();
  // Calls the game function at image offset fn with up to 4 arguments.
  void (*call)(uint32_t fn, int argc, const uint64_t* args);
  // Whether the controller look keeps a battle item hidden.
  int (*button_hidden)(uint64_t item);
  // The width the game measures for a text (0 when unknown).
  float (*text_width)(uint64_t text);
  // The scripted-run event callback.
  void (*event)(const char* name);
};

// Memory through the port: reads of unmapped memory give 0, writes there
// do nothing.
struct PadUiMem {
  const PadUiPort* port;
  int32_t pointer_bytes;
  template <typename T>
  T get(uint64_t a) const {
    T v{};
    if (a == 0) return v;
    if (const uint8_t* p = port->at(a, sizeof(T))) std::memcpy(&v, p, sizeof(T));
    return v;
  }
  template <typename T>
  void put(uint64_t a, T v) const {
    if (a == 0) return;
    if (uint8_t* p = port->at(a, sizeof(T))) std::memcpy(p, &v, sizeof(T));
  }
  uint8_t u8(uint64_t a) const { return get<uint8_t>(a); }
  int32_t i32(uint64_t a) const { return get<int32_t>(a); }
  uint32_t u32(uint64_t a) const { return get<uint32_t>(a); }
  float f32(uint64_t a) const { return get<float>(a); }
  uint64_t ptr(uint64_t a) const { return pointer_bytes == 8 ? get<uint64_t>(a) : get<uint32_t>(a); }
  void put_ptr(uint64_t a, uint64_t v) const {
    if (pointer_bytes == 8)
      put<uint64_t>(a, v);
    else
      put<uint32_t>(a, static_cast<uint32_t>(v));
  }
};
