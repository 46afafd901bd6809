// The controller look's dispatcher on the 1.2.0 game: its points, the
// fields it reads, the game calls it makes and the hook itself.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_hook.h"
#include "enhance/enh_calls.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui120.h"
#include "enhance/padui_prompts.h"
#include "enhance/textfit_layout.h"
#include "enhance/ui11.h"
#include "enhance/wide_state.h"
#include "game/battle/battle_param_windows.guest.h"
#include "game/battle/command_menu.guest.h"
#include "game/battle/target_select.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/menu/menu_widgets.guest.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/image.h"

namespace {

using S = CtrlUiSite;

// These three go to enh_game_call as bare image offsets, while the wrappers with a named guest
// function use enh_game_call_direct.
constexpr uint64_t kDrawString = 0x3ad634, kDrawWindow = 0x3e1998, kGetFontSize = 0x37144c;
// Places handed to enh_game_call_direct as its second argument, so that a call is made as if from
// the game's own code. The gauge's is the instruction after its hook point: 0x418c38 + 4 =
// 0x418c3c.
constexpr uint64_t kGaugeReturn = 0x418c3c, kSaveRowsSite = 0x3ece8c, kEnemyParamSite = 0x38555c;

GuestContext* current() { return guest_current_context(); }

// A host text on the guest stack, 64 bytes below the 16-aligned sp, with sp
// lowered by 128 while it lives.
class StackText {
 public:
  // With sp 0x1008 the aligned top is 0x1000, the text starts at 0xfc0 and sp becomes 0xf80.
  // Objects must be destroyed in the reverse order of their making, because each one puts back the
  // sp it found.
  explicit StackText(const char* text) : ctx_(current()), sp_(ctx_->sp) {
    const uint64_t top = sp_ & ~uint64_t{15};
    at_ = top - 64;
    char* p = reinterpret_cast<char*>(at_);
    // At most 63 characters are kept, so that the terminator still fits in the 64 bytes below top;
    // a longer text is cut.
    const size_t n = strnlen(text, 63);
    std::memcpy(p, text, n);
    p[n] = '\0';
    // The called function builds its frame below sp, so sp has to lie under the text or the call
    // would overwrite it.
    ctx_->sp = top - 128;
  }
  // Gives back the exact sp found, not the aligned value.
  ~StackText() { ctx_->sp = sp_; }
  // A copy would write sp back a second time when it is destroyed.
  StackText(const StackText&) = delete;
  StackText& operator=(const StackText&) = delete;
  uint64_t address() const { return at_; }

 private:
  GuestContext* ctx_;
  uint64_t sp_, at_ = 0;
};

// Goes through uint32_t so that a negative number is not sign-extended into the upper half of the
// register: -2000 is passed as 0xfffff830.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// Matrix operation 0 opens a level that pop closes with operation 2. Each call needs its pop on
// the same graphics object, or the modelview stack stays one level deeper.
void push_translate(uint64_t g, float x, float y) {
  enh_g3d_matrix(g, 0);
  enh_g3d_translate(g, x, y);
}
void pop(uint64_t g) { enh_g3d_matrix(g, 2); }
void reset_scissor(uint64_t g) {
  const uint64_t args[] = {g};
  enh_game_call_direct(KelGraphics3D_ResetScissor, 0, 1, args);
}
void draw_window(uint64_t gc, uint64_t g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) {
  const uint64_t args[] = {gc, g, w32(x), w32(y), w32(w), w32(h), w32(alpha)};
  enh_game_call(kDrawWindow, 7, args);
}
int32_t font_size(uint64_t g) {
  const uint64_t args[] = {g};
  return static_cast<int32_t>(enh_game_call(kGetFontSize, 1, args));
}
// The StackText lives until the function returns, so the address stays valid for the whole of
// drawString.
void draw_text(uint64_t gc, const char* text, int32_t x, int32_t y) {
  const StackText t(text);
  const uint64_t args[] = {gc, t.address(), w32(x), w32(y)};
  enh_game_call(kDrawString, 4, args);
}
int32_t host_text_width(const char* text) {
  const StackText t(text);
  // The width is computed before the destructor of t runs, so the text is still in place while it
  // is measured.
  return enh_text_width(t.address());
}
// FillRect on the registers as the gauge set them, called from the gauge's
// own place; every register comes back.
void gauge_fill(void*) { enh_game_call_direct(KelGraphics3D_FillRect_colours, kGaugeReturn, 0, nullptr); }
void add_widget(void*, uint64_t menu, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t z) {
  const uint64_t args[] = {menu, w32(id), w32(x), w32(y), w32(w), w32(h), w32(z)};
  enh_game_call_direct(MenuClass_AddWidget_rect, kSaveRowsSite, 7, args);
}
void enemy_param_window(void*, uint64_t battle, uint64_t g) {
  const uint64_t args[] = {battle, g};
  enh_game_call_direct(BattleClass_DrawEnemyParamWindow, kEnemyParamSite, 2, args);
}
void init_target_cursor(uint64_t battle, int32_t group) {
  const uint64_t args[] = {battle, w32(group)};
  enh_game_call_direct(BattleClass_InitTargetCursor, 0, 2, args);
}
// The game reaches the battle through x19 here too.
void set_player_command(uint64_t battle) {
  GuestContext* ctx = current();
  // x19 belongs to the code the hook interrupted, so it is saved around the call and put back to
  // keep the table's promise about the caller's registers.
  const uint64_t x19 = ctx->x[19];
  ctx->x[19] = battle;
  const uint64_t args[] = {battle};
  enh_game_call_direct(BattleClass_SetBtlPlayerCommand, 0, 1, args);
  ctx->x[19] = x19;
}
// The table passes the context as void* so that the rules need not know its type; this wrapper and
// the next ones cast it back.
void band_mp_draw(void* ctx, uint64_t battle, uint64_t g) {
  ctrlui_band_mp_draw(static_cast<GuestContext*>(ctx), battle, g);
}
void band_text_x(void* ctx, int column, int base, uint64_t value) {
  ctrlui_band_text_x(static_cast<GuestContext*>(ctx), column, base, value);
}
void draw_hand(void* ctx) { padui_draw_hand(static_cast<GuestContext*>(ctx)); }
int margin_x() { return enh_wide_margin_x(); }
int margin_y() { return enh_wide_margin_y(); }

// Filled by position, so the order must follow CtrlUiHookCalls. Neighbours with the same
// signature, such as band_place_left and band_place_right or margin_x and margin_y, would compile
// when swapped. The shift entry is a pointer into g_ctrlui_band, so the rules and the band code
// work on one live value.
const CtrlUiHookCalls kCalls120 = {push_translate,
                                   pop,
                                   reset_scissor,
                                   draw_window,
                                   font_size,
                                   draw_text,
                                   host_text_width,
                                   enh_text_width,
                                   gauge_fill,
                                   add_widget,
                                   enemy_param_window,
                                   init_target_cursor,
                                   set_player_command,
                                   band_mp_draw,
                                   band_text_x,
                                   draw_hand,
                                   textfit_cmd_narrowed,
                                   padui_prompt_anchor_set,
                                   ctrlui_is_band_window,
                                   ctrlui_window_slot,
                                   ctrlui_window_place,
                                   ctrlui_window_restore,
                                   ctrlui_band_place_left,
                                   ctrlui_band_place_right,
                                   ctrlui_note_window,
                                   ctrlui_party_shift,
                                   ctrlui_party_shift_apply,
                                   &g_ctrlui_band.shift_applied,
                                   margin_x,
                                   margin_y,
                                   ctrlui_band_rows};

uint64_t sp120(void* ctx) { return static_cast<GuestContext*>(ctx)->sp; }
bool offer120(void* ctx, uint64_t pc) { return ui11_hook(static_cast<GuestContext*>(ctx), pc); }

}  // namespace

// Only scene and graphics follow the GameClass declaration through offsetof; the others are
// literal byte offsets into the object each group belongs to. The designators have to keep the
// order of the struct, and a field left out would silently read offset 0.
const CtrlUiHookOffsets kCtrlUiHookOffsets120 = {
    .scene = offsetof(GameClass, scene),
    .graphics = offsetof(GameClass, graphics),
    .top_message = 0x4c9ed,
    .top_message_icon = 0x4caf4,
    .battle_menu = 0x4bb8d,
    .target_selection = 0x4c9cc,
    .target_group = 0x4c9d4,
    .battle = 0x44d80,
    .sub_list = 0x44cd8,
    .menu_flag = 0x34460,
    .menu_mode = 0x34470,
    .menu_target_mode = 0x344a0,
    .target_list_widget = 0x35078,
    .command_list = 0x6e50,
    .command_arrows = {0x6e58, 0x6e60},
    .list_width = 0x30,
    .list_count = 0xc0,
    .list_row = 0xf8,
    .list_item_height = 0xd4,
    .appear_record = 0x1a8,
    .band_value = 0x1dc,
    .init_word = 0x28,
    .func_mode = 0x10,
    .func_flag = 0x44,
    .shop_texts = {0x640, 0x648},
    .gauge_width = 0x30,
    .gauge_max = 0xa4,
    .gauge_value = 0xa8,
    .scroll_half = 8,
};

// Built on the first call and shared afterwards. The three trailing members keep their defaults,
// which select the 1.2.0 behaviour. A copy of the binding can swap its calls but still points at
// the same g_ctrlui_hook.
const CtrlUiHookBinding& ctrlui_hook_binding_120() {
  static const CtrlUiHookBinding binding = {
      &kCtrlUiHookOffsets120,         &kCalls120,       &g_ctrlui_hook, guest_game_object,
      PadUiMem{&padui_port_120(), 8}, &ctrlui_no_widen, sp120,          offer120};
  return binding;
}

// ctrlui_regs_120 wraps the live context, so what a rule writes to a register is what the game
// goes on with after the point.
int ctrlui_hook(GuestContext* ctx, uint64_t pc) {
  ctrlui_hook_run(ctrlui_hook_binding_120(), ctrlui_regs_120(ctx), pc);
  return 0;
}

void ctrlui_flip_lists(GuestContext* ctx) { ctrlui_flip_lists_run(ctrlui_hook_binding_120(), ctrlui_regs_120(ctx)); }

// The no-widen word lives outside g_ctrlui_hook, where the shared reset has no binding to find it
// through, so it is cleared here.
void ctrlui_hook_reset_120_for_tests() {
  ctrlui_hook_reset_for_tests();
  ctrlui_no_widen = 0;
}

void ctrlui_title_prompt(GuestContext* ctx) {
  ctrlui_title_prompt_run(ctrlui_hook_binding_120(), ctrlui_regs_120(ctx));
}
