// The pad UI on the 1.1.3 game: the 1.1.3 layout record and port of the
// shared rules and the entries the frame loop and the game's hooks call.
#include "engine113/padui113.h"

#include <iterator>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/padui_overlay.h"
#include "enhance/padui_prompts.h"
#include "runtime/frame_count.h"
#include "runtime/input_state.h"
#include "runtime/padui_frame.h"

namespace {

// Ties the shared pad-UI rules to the 1.1.3 game through data and callbacks: a record of offsets
// into the game's objects, and a port that reads its memory and calls its code. The game's hooks
// feed it between updates: widget updates append records to the current half of the frame state
// and a touch leaves a mark, and padui_update_113 hands both on. Entries that need the layout bind
// first, which is cheap once the binding is in place. Walk input takes a path of its own through
// the slide-pad hook, which needs no binding.
constexpr PadUiCallerRange kCallers113[] = {
    {0x7ee80, 0x524, "BattleMain", 2},
    {0x8a470, 0x604, "StartBattleMenuSkill", 1},
    {0x8b438, 0x87c, "SelectTargetExec", 1},
    {0x8bf90, 0x940, "BattleMenuMain", 1},
    {0x8c8d0, 0x55c, "BattleMenuSkill", 1},
    {0x8ce2c, 0x568, "BattleMenuItem", 1},
    {0x8d394, 0x4b8, "BattleMenuEquipChange", 1},
    {0xa3730, 0x728, "MoveMainProcess", 3},
    {0xac504, 0x4c8, "MoveConnectCertify", 1},
    {0xaee78, 0x60, "MoveMessageSelect", 1},
    {0xbcbf8, 0xe0, "DialogExec", 1},
    {0xbcce4, 0xb9c, "SaveSceneExec", 3},
    {0xbd880, 0x764, "TitleScene", 1},
    {0xd46cc, 0x290, "MenuFunc", 4},
    {0xd7b20, 0x10a8, "ItemFunc", 1},
    {0xd8bc8, 0xbf4, "MagicFunc", 3},
    {0xdaa50, 0x6a0, "ConfigFunc", 1},
    {0xdb544, 0xa28, "ExecWorldMap", 1},
    {0xea940, 0xc4e, "PurchaseScene::Exec", 1},
    {0xec450, 0x6c4, "PasswordScene::Exec", 1},
};

// The message select's state block starts where its layout flag lies less
// the shared rules' offset of that flag.
constexpr uint32_t kSelect113 = 0x32bc0;
// Offset in the game object of the word that holds the message-select object's address. The layout
// gives it relative to kSelect113, as 0xd8d4, while padui_select_result_write_113 uses it as it
// stands.
constexpr uint32_t kMessageSelect113 = 0x40494;
// The word here becomes the fourth argument of the hand cursor's draw call.
constexpr uint32_t kCursorArg113 = 0x16640;
// A byte of the slide-pad object, not of the game object; it is non-zero while a finger is on the
// pad.
constexpr uint32_t kSlidePadHeld113 = 0x0b;

// Offsets have different bases: the select_ fields with a subtraction count from kSelect113, so
// select_count is 0x39c. The fn_ values are even and call113 adds the Thumb bit, but the class_
// values keep bit 0 because the words in widgets' virtual tables have it: 0xcf865 matches
// 0x100cf865. kPadUiAbsent marks a field that has no place in this game. A caller range is a start
// and a size with the end excluded, so SelectTargetExec stops before 0x8bcb4.
constexpr PadUiLayout kLayout113 = {
    .pointer_bytes = 4,
    .app_game = 0,
    .app_held = 0x20,
    .app_trigger = 0x24,
    .sound = 0xa0,
    .title_list = 0x15da0,
    .title_index = 0x15dbc,
    .cursor_arg = kCursorArg113,
    .scene = 0x166dc,
    .title_state = 0x16710,
    .chapter = 0x190c0,
    .menu = 0x3204c,
    .menu_mode = 0x3205c,
    .menu_state = 0x32060,
    .config_page = 0x32074,
    .menu_sub = 0x3208c,
    .item_sub = 0x32308,
    .mode4_flag = 0x32310,
    .help_state = 0x32844,
    .help_page = 0x32848,
    .zones = 0x3285c,
    .help_scroll = 0x32b9c,
    .sub_container5 = 0x32bc4,
    .sub_container7 = 0x32bc8,
    .help_row_h = 0x32bac,
    .help_view_h = 0x32bb0,
    .map_tab = 0x32be0,
    .map_off = {0x32bf0, 0x32bf4, 0x32c00, 0x32c04},
    .map_zoom = {0x32bf8, 0x32bfc},
    .select = kSelect113,
    .walk_counter = 0x3ef5c,
    .message_window = 0x40498,
    .battle_state = 0x468dc,
    .cmd_member_present = 0x46901,
    .cmd_member = 0x46910,
    .list_mode = 0x4690c,
    .cmd_menu_up = 0x46920,
    .battle_ui = 0x46928,
    .battle_msg = 0x47840,
    .battle_msg_closing = 0x47841,
    .battle_flags = 0x478a8,
    .escape_progress = {0x47944, 0x47948},
    .queue_head = 0x47a00,
    .queue_tail = 0x47a04,
    .queue_entries = 0x47a08,
    .field_blocking = 0x48544,
    .text_table = 0x488a4,
    .layout_resource = 0x488dc,
    .dialog_widget = 0x48934,
    .dialog_open = 0x48938,
    .save_open = 0x48a58,
    .save_state = 0x48a7c,
    .save_variant = 0x48a88,
    .help_rows = 0x74f18,
    .select_count = 0x32f5c - kSelect113,
    .select_list = kMessageSelect113 - kSelect113,
    .select_custom = 0x32f50 - kSelect113,
    .select_rows = 0x32f6c - kSelect113,
    .select_message = 0x3eb08 - kSelect113,
    .w_vtable_touch_down = 0x18,
    .w_id = 0x04,
    .w_enabled = 0x08,
    .w_visible = 0x09,
    .w_active = 0x10,
    .w_list_mode = 0x14,
    .w_items = 0x10,
    .w_x = 0x1c,
    .w_scroll_x = 0x44,
    .w_columns = 0x98,
    .w_wide_first = 0xa8,
    .w_cells = 0xb0,
    .w_cell_w = 0xb8,
    .w_cursor_row = 0xe0,
    .w_children_count = 0x9c,
    .w_children = 0xa0,
    .w_selected_child = 0xc8,
    .w_group_items = kPadUiAbsent,
    .w_slider_max = 0x94,
    .w_slider_value = 0x98,
    .w_button_type = 0x94,
    .w_label = 0x6c,
    .w_config_focus = 0x08,
    .w_button_on = 0x0e,
    .node_next = 0,
    .node_item = 0x08,
    .btlact_index = 4,
    // The layout table equals 1.2.0's: its record 352 holds the position.
    .name_confirm_x = 0x1345,
    .name_confirm_y = 0x1347,
    .name_confirm_record = 352,
    .layout_record_size = 14,
    .class_list = 0xcf865,
    .class_group = 0xe8d15,
    .class_item_list = 0xd0e15,
    .class_slider = 0xed491,
    .class_never = {0xed995, 0xed069},
    .callers = kCallers113,
    .caller_count = int32_t(std::size(kCallers113)),
    .fn_reserve_se = 0xeeef8,
    .fn_set_view_enable_item = 0xd0994,
    .fn_draw_move_cursor = 0xc7e88,
    .w_row_members = kPadUiAbsent,
    .w_battle_subs = kPadUiAbsent,
    .cmd_member_number = kPadUiAbsent,
    .battle_buttons = 0xa0,
    .msg_choice_count = 0xb0,
    .msg_choices = 0xb4,
    .msg_choice_size = 20,
    .msg_choice_text = 8,
    .select_result = 0x24,
    .caller_log_address = 1,
};

// Address 0 gives a null pointer without asking cui_at; n is the number of bytes the caller wants
// to reach.
uint8_t* at113(uint64_t address, uint64_t n) { return address == 0 ? nullptr : cui_at(address, n); }
uint64_t base113() { return kGuestLibraryBase; }
uint64_t app113() { return cui_app_object_113(); }

// The shared rules call by library offset; the guest-function table holds
// the same functions by index.
void call113(uint32_t fn, int argc, const uint64_t* args) {
  // The table ends at the first zero address. Its entries carry the Thumb bit, so offset 0xeeef8
  // is looked up as 0x100eeef9. An offset that is not in the table calls nothing.
  for (int i = 0; cui_guest_fn_address(i) != 0; ++i)
    if (cui_guest_fn_address(i) == ((kGuestLibraryBase + fn) | 1u)) {
      cui_guest_fn(i, argc, args);
      return;
    }
}

float text_width113(uint64_t text) {
  GuestContext113* ctx = guest_current_context_113();
  // Guest addresses are 32 bits wide. A larger value would lose its high bits in the cast and name
  // some other text, so it measures 0, as a null text does.
  return text == 0 || text > 0xffffffffull ? 0.0f : float(cui_string_width(ctx, static_cast<uint32_t>(text)));
}

// The initializers are positional and must follow the order of PadUiPort's fields.
constexpr PadUiPort kPort113 = {at113,         base113, app113, call113, ctrlui_battle_button_hidden_thunk_113,
                                text_width113, nullptr};

// Kept beside the binding so that padui_bind_113 can hand it over again when it has to bind anew.
void (*g_tap)(int, float, float) = nullptr;
#if TRX_TEST_HOOKS
unsigned g_touch_calls = 0;  // counted for the tests only
#endif

void to_window113(float x, float y, float* px, float* py) { padui_game_to_window(x, y, px, py); }

}  // namespace

const PadUiLayout& padui_layout_113() { return kLayout113; }
const PadUiPort& padui_port_113() { return kPort113; }

void padui_bind_113() {
  int width = 0, height = 0;
  padui_window_size(&width, &height);
  // Only a size of 0 x 0 counts as unset, so a size that was set earlier stays.
  if (width == 0 && height == 0) padui_window_size_set(1280, 720);
  // The layout and port are compared by address, which lets every entry bind first at little cost.
  if (padui_binding().layout == &kLayout113 && padui_binding().port == &kPort113) return;
  padui_bind(PadUiBinding{&kLayout113, &kPort113});
  padui_to_window_set(to_window113);
  padui_tap_call_set(g_tap);
}

void padui_tap_set_113(void (*tap)(int action, float x, float y)) {
  g_tap = tap;
  padui_bind_113();
  // The bind returns early when this game is already bound and would then leave the former tap
  // function in place, so the new one is set here as well.
  padui_tap_call_set(tap);
}

void padui_update_113() {
  padui_bind_113();
  PadUiFrameState& s = padui_frame_state();
  if (s.touched) {
    // The mark is taken down as it passes to the model, so one touch is reported once.
    s.touched = false;
    padui_model().touched = 1;
  }
  // The step reads the half that the update hook is filling, which holds the records made since
  // the last flip.
  padui_frame_step(s.frame, s.records[s.half], s.count[s.half]);
}

void padui_frame_flip_113() { padui_frame_flip(); }
uint32_t padui_frame_count_113() { return padui_frame_state().frame; }

int padui_menuwidget_update_hook_113(GuestContext113* ctx, uint32_t) {
  PadUiFrameState& s = padui_frame_state();
  // Bit 0 of lr is the Thumb state and not part of the address; it is cleared so that the caller
  // can be compared with the ranges.
  padui_record(s.records[s.half], &s.count[s.half], cui_arg_read(ctx, 0), ctx->r[14] & ~1u);
  return 0;
}

void padui_select_result_write_113() {
  padui_bind_113();
  const uint32_t game = cui_game_class_113();
  // Without a game object the pending row is left for a later call.
  if (game == 0) return;
  padui_select_result_write(cui_load<uint32_t>(uint64_t{game} + kMessageSelect113));
}

void padui_draw_hand_113(GuestContext113* ctx) {
  padui_bind_113();
  int32_t hx = 0, hy = 0;
  if (!padui_hand_position(&hx, &hy)) return;
  const uint32_t game = cui_game_class_113();
  if (game == 0) return;
  // The coordinates are widened with their sign, so a hand left of the screen at -5 reaches the
  // 32-bit argument as 0xfffffffb.
  const uint64_t args[4] = {game, uint64_t(int64_t(hx)), uint64_t(int64_t(hy)),
                            cui_load<uint32_t>(uint64_t{game} + kCursorArg113)};
  // Entry 0 of the guest-function table draws the move cursor.
  cui_guest_fn(ctx, 0, 4, args);
  padui_frame_hide();
}

int padui_list_hand_test_113(uint32_t list, int32_t* column, int32_t* row) {
  padui_bind_113();
  return padui_list_hand_test(list, column, row);
}

// Answers in place of the game's function only when the pad object exists, no finger holds it and
// there is a walk direction. In the other cases the registers are untouched, because the original
// still needs its arguments.
int padui_slidepad_hook_113(GuestContext113* ctx, uint32_t, uint64_t which) {
  const uint32_t pad = ctx->r[0];
  if (pad == 0 || cui_load<uint8_t>(uint64_t{pad} + kSlidePadHeld113) != 0) return kJitHookRunOriginal;
  int32_t direction = 0, corner = 0;
  float strength = 0.0f;
  if (input_walk_calc_dir(guest_frame_count, &direction, &corner, &strength) == 0) return kJitHookRunOriginal;
  if (which == 0) {
    // The strength goes out through the pointer in r1, which may be null; only the main
    // direction's call has this output.
    if (ctx->r[1] != 0) cui_store<float>(ctx->r[1], strength);
    ctx->r[0] = static_cast<uint32_t>(direction);
  } else {
    ctx->r[0] = static_cast<uint32_t>(corner);
  }
  return kJitHookReturn;
}

void padui_install_slidepad_hooks() {
  // The addresses have the Thumb bit set, while the hooks are looked up by the even address. The
  // value 0 or 1 comes back as which and picks the answer.
  jit_hook_replace(0x100edc2d, padui_slidepad_hook_113, 0, "JobsMenuSlidePad::CalcDir");
  jit_hook_replace(0x100ee4cd, padui_slidepad_hook_113, 1, "JobsMenuSlidePad::CalcSubDir");
}

void padui_reset() { input_reset(); }

void padui_on_touch_113() {
#if TRX_TEST_HOOKS
  ++g_touch_calls;
#endif
  // Only a mark is left here; the next padui_update_113 passes it to the model.
  padui_frame_state().touched = true;
  ctrlui_on_touch_input();
}
#if TRX_TEST_HOOKS
unsigned padui_on_touch_calls_113() { return g_touch_calls; }
#endif

void padui_draw_focus_113() {
  padui_bind_113();
  padui_draw_focus();
}

int padui_prompt_entries_113(PromptEntry* entries, int capacity) {
  padui_bind_113();
  return padui_prompt_entries(entries, capacity);
}

int padui_picture_shift_y_113(int width, int height) {
  padui_bind_113();
  return padui_picture_shift_y(width, height);
}

int padui_picture_shift_y_game_113() {
  padui_bind_113();
  return padui_picture_shift_y_game();
}

void padui_collect_widget_113(uint64_t widget) {
  padui_bind_113();
  padui_collect_widget(widget);
}
int padui_default_focus_113() {
  padui_bind_113();
  return padui_default_focus();
}
void padui_focus_sync_113(int target) {
  padui_bind_113();
  // The index is checked against the current targets before the array is read; one outside them
  // does nothing.
  if (target >= 0 && target < padui_target_count()) padui_focus_sync(padui_targets()[target]);
}
void padui_select_cell_113(int target) {
  padui_bind_113();
  padui_select_cell(target);
}
bool padui_world_map_up_113() {
  padui_bind_113();
  return padui_world_map_up();
}
int padui_help_legend_id_113() {
  padui_bind_113();
  return padui_help_legend_id();
}
int padui_select_list_row_113() {
  padui_bind_113();
  return padui_select_list_row();
}
int padui_message_select_cancel_row_113() {
  padui_bind_113();
  return padui_message_select_cancel_row();
}
const char* padui_game_text_113(int id) {
  padui_bind_113();
  return padui_game_text(id);
}
