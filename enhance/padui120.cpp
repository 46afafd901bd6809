// The pad UI on the 1.2.0 game: its layout record and port, the hook at
// MenuWidget::Update's entry, the per-frame update, the drawable size, the
// tap function, the mapping from game units to window pixels and the hand
// cursor beside the focus.
#include "enhance/padui120.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/frame_steps.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/wide_state.h"
#include "render/layout.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/image.h"
#include "runtime/libc_shims.h"
#include "runtime/padui_frame.h"
#include "runtime/script_trace.h"

namespace {

// Each row starts with a function's code address and length, and the rows ascend without
// overlapping. 0x39410c + 0x8cc = 0x3949d8, for example, is exactly where the next row begins.
// Keep this when adding a row, so that an address falls in one range at most.
constexpr PadUiCallerRange kCallers120[] = {
    {0x384164, 0x6ec, "BattleMain", 2},
    {0x392344, 0x5f0, "StartBattleMenuSkill", 1},
    {0x393434, 0x9b8, "SelectTargetExec", 1},
    {0x39410c, 0x8cc, "BattleMenuMain", 1},
    {0x3949d8, 0x55c, "BattleMenuSkill", 1},
    {0x394f34, 0x588, "BattleMenuItem", 1},
    {0x3954bc, 0x4e8, "BattleMenuEquipChange", 1},
    {0x3b43c4, 0xaf4, "MoveMainProcess", 3},
    {0x3c1a84, 0x55c, "MoveConnectCertify", 1},
    {0x3c5834, 0x7c, "MoveMessageSelect", 1},
    {0x3d9ba8, 0x164, "DialogExec", 1},
    {0x3d9d1c, 0xb08, "SaveSceneExec", 3},
    {0x3daaf0, 0xab0, "TitleScene", 1},
    {0x3fa684, 0x2e4, "MenuFunc", 4},
    {0x3fe0c0, 0x1198, "ItemFunc", 1},
    {0x3ff258, 0xc70, "MagicFunc", 3},
    {0x4013d0, 0x598, "ConfigFunc", 1},
    {0x401f10, 0x7b4, "ExecWorldMap", 1},
    {0x415274, 0x1444, "PurchaseScene::Exec", 1},
    {0x4173d0, 0x950, "PasswordScene::Exec", 1},
};

// Designated initializers have to follow the order in which PadUiLayout declares its members, so a
// new field cannot simply go at the end. The fn_ values are offsets in the game's image, to which
// the calls below add the load address. caller_count follows the table's size and needs no edit
// when a row is added.
constexpr PadUiLayout kLayout120 = {
    .pointer_bytes = 8,
    .app_game = 0,
    .app_held = 0x2c,
    .app_trigger = 0x30,
    .sound = 0xb0,
    .title_list = 0x169e8,
    .title_index = 0x16a0c,
    .cursor_arg = 0x17540,
    .scene = 0x175f8,
    .title_state = 0x17634,
    .chapter = 0x19fe0,
    .menu = 0x34460,
    .menu_mode = 0x34470,
    .menu_state = 0x34474,
    .config_page = 0x34488,
    .menu_sub = 0x344a0,
    .item_sub = 0x3471c,
    .mode4_flag = 0x34724,
    .help_state = 0x34cec,
    .help_page = 0x34cf0,
    .zones = 0x34d04,
    .help_scroll = 0x35044,
    .sub_container5 = 0x35070,
    .sub_container7 = 0x35078,
    .help_row_h = 0x35054,
    .help_view_h = 0x35058,
    .map_tab = 0x350a8,
    .map_off = {0x350b8, 0x350bc, 0x350c8, 0x350cc},
    .map_zoom = {0x350c0, 0x350c4},
    .select = 0x350d0,
    .walk_counter = 0x4353c,
    .message_window = 0x44cd8,
    .battle_state = 0x4bb68,
    .cmd_member_present = 0x4bb8d,
    .cmd_member = 0x4bba0,
    .list_mode = 0x4bb98,
    .cmd_menu_up = 0x4bbb4,
    .battle_ui = 0x4bbc0,
    .battle_msg = 0x4caf8,
    .battle_msg_closing = 0x4caf9,
    .battle_flags = 0x4cb68,
    .escape_progress = {0x4cc04, 0x4cc08},
    .queue_head = 0x4cd68,
    .queue_tail = 0x4cd6c,
    .queue_entries = 0x4cd70,
    .field_blocking = 0x4d968,
    .text_table = 0x4de00,
    .layout_resource = 0x4de60,
    .dialog_widget = 0x4dee8,
    .dialog_open = 0x4def0,
    .save_open = 0x4e0c8,
    .save_state = 0x4e0ec,
    .save_variant = 0x4e0f8,
    .help_rows = 0x7bfd8,
    .select_count = 0x39c,
    .select_list = 0xfc00,
    .select_custom = 0x390,
    .select_rows = 0x3ac,
    .select_message = 0xdc10,
    .w_vtable_touch_down = 0x30,
    .w_id = 0x08,
    .w_enabled = 0x0c,
    .w_visible = 0x0d,
    .w_active = 0x14,
    .w_list_mode = 0x18,
    .w_items = 0x20,
    .w_x = 0x28,
    .w_scroll_x = 0x50,
    .w_columns = 0xa8,
    .w_wide_first = 0xb8,
    .w_cells = 0xc0,
    .w_cell_w = 0xd0,
    .w_cursor_row = 0xf8,
    .w_children_count = 0xac,
    .w_children = 0xb0,
    .w_selected_child = 0xec,
    .w_group_items = 0xa8,
    .w_slider_max = 0xa4,
    .w_slider_value = 0xa8,
    .w_button_type = 0xa4,
    .w_label = 0x78,
    .w_config_focus = 0x10,
    .w_button_on = 0x12,
    .node_next = 0,
    .node_item = 0x10,
    .btlact_index = 4,
    .name_confirm_x = 0x1345,
    .name_confirm_y = 0x1347,
    .name_confirm_record = 352,
    .layout_record_size = 14,
    .class_list = 0x3f4278,
    .class_group = 0x412d00,
    .class_item_list = 0x3f583c,
    .class_slider = 0x4189b0,
    .class_never = {0x418e44, 0x4184f4},
    .callers = kCallers120,
    .caller_count = int32_t(std::size(kCallers120)),
    .fn_reserve_se = 0x41a888,
    .fn_set_view_enable_item = 0x3f5344,
    .fn_draw_move_cursor = 0x3e918c,
    .w_row_members = 0xb0,
    .w_battle_subs = 0xb0,
    .cmd_member_number = 4,
    .battle_buttons = 0xb0,
    .msg_choice_count = 0xc0,
    .msg_choices = 0xc8,
    .msg_choice_size = 24,
    .msg_choice_text = 8,
    .select_result = 0x40,
    .caller_log_address = 0,
};

// Guest addresses serve directly as host pointers; only 0 is turned into null.
uint8_t* at120(uint64_t address, uint64_t) { return address == 0 ? nullptr : reinterpret_cast<uint8_t*>(address); }
uint64_t base120() { return guest_image_base(); }
uint64_t app120() {
  // Before the image is loaded, or if it is too small to hold the 8-byte pointer, the answer is 0
  // instead of a read outside it.
  if (guest_image.base == nullptr || guest_image.size < kGameClassPointer + 8) return 0;
  return guest_read<uint64_t>(guest_image_addr(kGameClassPointer));
}

// A game call in the middle of a frame: the context is put back as it was.
void call_saved(GuestContext* ctx, uint32_t fn, int argc, const uint64_t* args) {
  // Copied before the call because the arguments go into these same registers. Restoring the copy
  // also discards the function's return value, so this suits calls whose effect is in memory.
  const GuestContext saved = *ctx;
  guest_call(ctx, guest_image_addr(fn), argc, args);
  *ctx = saved;
}
// The port's call has no context parameter, so it uses the one current at that moment.
void call120(uint32_t fn, int argc, const uint64_t* args) { call_saved(guest_current_context(), fn, argc, args); }

float text_width120(uint64_t text) { return text == 0 ? 0.0f : float(enh_text_width(text)); }

void event120(const char* name) { script_trace_report(name); }

// Filled by position, so the order must match the members of PadUiPort.
constexpr PadUiPort kPort120 = {at120,         base120, app120, call120, ctrlui_battle_button_hidden_thunk,
                                text_width120, event120};

// Remembered here so that a binding made after padui_tap_set still receives it. Null until one is
// set.
PadUiTapFn g_tap = nullptr;

void to_window120(float x, float y, float* px, float* py) { padui_game_to_window(x, y, px, py); }

}  // namespace

void padui_bind_120() {
  // Both addresses must match for the binding to count as this one, which makes the repeated calls
  // from the update and the drawing cheap.
  if (padui_binding().layout == &kLayout120 && padui_binding().port == &kPort120) return;
  padui_bind(PadUiBinding{&kLayout120, &kPort120});
  // A new binding also needs the window mapping and the last tap function, which are set
  // separately from the layout and port.
  padui_to_window_set(to_window120);
  padui_tap_call_set(g_tap);
}

const PadUiLayout& padui_layout_120() { return kLayout120; }
const PadUiPort& padui_port_120() { return kPort120; }

// Runs before the function's first instruction, while x0 still holds the widget and x30 the return
// address in its caller. It only appends the pair to the current half's records; padui_update
// passes them on.
int padui_menuwidget_update_hook(GuestContext* ctx, uint64_t) {
  PadUiFrameState& s = padui_frame_state();
  padui_record(s.records[s.half], &s.count[s.half], ctx->x[0], ctx->x[30]);
  return 0;
}

namespace {
// A block the game frees leaves the recorded widgets and this frame's
// targets (on the thread that flips the frames only).
void block_freed(uint64_t block) {
  // The targets are searched only when the frame's records report the block as theirs.
  if (padui_frame_forget(block)) padui_targets_forget(block);
}
}  // namespace

void padui_update() {
  // The static's initializer runs once, so the observer is registered on the first update and not
  // again every frame.
  static const bool observed = (libc_free_observer_set(block_freed), true);
  (void)observed;
  // Must come before the frame step, which works with the bound layout and port.
  padui_bind_120();
  PadUiFrameState& s = padui_frame_state();
  // Mouse or finger input since the last frame makes touch the last input
  // (a d-pad direction or A clears it again).
  if (s.touched) {
    // Cleared as it is read, so one touch is reported to the model once and does not undo a later
    // pad press.
    s.touched = false;
    padui_model().touched = 1;
  }
  // Hands over the widgets that the hook recorded in the current half, with their count.
  padui_frame_step(s.frame, s.records[s.half], s.count[s.half]);
}

// Takes effect at once and is also kept for the next binding.
void padui_tap_set(PadUiTapFn tap) {
  g_tap = tap;
  padui_tap_call_set(tap);
}
PadUiTapFn padui_tap() { return g_tap; }

void padui_draw_hand(GuestContext* ctx) {
  // Binds for itself, so drawing does not depend on an update having run first.
  padui_bind_120();
  int32_t hx = 0, hy = 0;
  // Without a position or a game object nothing is drawn, and padui_frame_hide is not reached
  // either.
  if (!padui_hand_position(&hx, &hy)) return;
  const uint64_t game = guest_game_object();
  if (game == 0) return;
  // The coordinates are signed and are widened with their sign: -1 becomes all ones, so the guest
  // reads -1 from either 32 or 64 bits. The last argument is read from the game object at each
  // draw.
  const uint64_t args[4] = {game, uint64_t(int64_t(hx)), uint64_t(int64_t(hy)),
                            uint64_t(guest_read<uint32_t>(game + kLayout120.cursor_arg))};
  // The hand is drawn in the middle of the game's frame, so the registers must be as before when
  // the game goes on.
  call_saved(ctx, kLayout120.fn_draw_move_cursor, 4, args);
  padui_frame_hide();
}
