// The controller look on the 1.1.3 game: the shared rules bound to the 1.1.3
// offsets, registers, state and game calls, and the hooks entered from the
// site handlers.
#include <bit>
#include <cstring>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/padui113.h"
#include "engine113/padui_scene113.h"
#include "engine113/textfit113.h"
#include "enhance/ctrlui_draw_rules.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_prompts.h"
#include "enhance/wide_state.h"

CtrlUiBandState g_ctrlui_band_113;
CtrlUiHookState g_ctrlui_hook_113;
// Reached by address from both kText113 and the hook binding, so the two sides see one value.
int32_t ctrlui_no_widen_113 = 0;

// Byte offsets into guest objects. One number can stand under several names because the names
// belong to different kinds of record: 0xa0 is an item field, a list field and the items array.
// Row records are entry_size apart, so row 2's icon lies at entries + 2 * 20 + 0x10 = + 0x38;
// magic record 3 has its kind at 3 * 80 + 0x10 = + 0x100.
const CtrlUiOffsets kCtrlUiOffsets113 = {
    .scene = 0x166dc,
    .graphics = 0x164dc,
    .menu_open = 0x3204c,
    .menu_mode = 0x3205c,
    .selected_member = 0x3207c,
    .selected_row = 0x32084,
    .target_mode = 0x3208c,
    .target_kind = 0x32300,
    .target_list = 0x32bc8,
    .magic_table = 0x31ff8,
    .slide_pad = 0x40484,
    .touch_button = {0x40488, 0x4048c},
    .never_drawn = 0x46924,
    .status_list = 0x46930,
    .active_battler = 0x46910,
    .list_mode = 0x4690c,
    .target_selection = 0x47718,
    .item_id = 0x4,
    .item_x = 0x1c,
    .item_y = 0x20,
    .item_w = 0x24,
    .item_h = 0x28,
    .item_state = 0x94,
    .item_kind = 0x98,
    .item_flag_b4 = 0xa4,
    .item_highlight = 0xa0,
    .item_flag_b9 = 0xa1,
    .list_first_row = 0x9c,
    .list_band_flag = 0xa0,
    .list_rows = 0xb0,
    .list_entries = 0xb4,
    .list_item = {0xb8, 0xbc, 0xc0, 0xc4},
    .entry_size = 20,
    .entry_number = 0xc,
    .entry_icon = 0x10,
    .magic_size = 80,
    .magic_kind = 0x10,
    .magic_icon = 0x11,
    .items_height = 0x28,
    .items_scroll = 0x48,
    .items_count = 0x9c,
    .items_array = 0xa0,
    .children = 0x10,
    .node_next = 0x0,
    .node_payload = 0x8,
    .vtable_slot6 = 0x18,
    .battler_base_x = 0x5ec,
    .battler_sprite = 0x5f8,
    .sprite_busy = 0x12c,
    .sprite_pos = {0x10, 0x1c, 0x138, 0x144},
    .sprite_frame = 0xdc,
    .sprite_frame_fallback = 0xd4,
    .sprite_frames = 0x108,
    .sprite_part_lists = 0x110,
    .sprite_part_refs = 0x114,
    .sprite_cells = 0x104,
    .sprite_images = 0x7c,
    .image_kind = 0x10,
    .image_stride = 0x40,
    .image_pixels = 0x48,
    .mp_record = 0x63f8,
    .mp_text = 0x8,
    .mp_max = 0x30,
    .mp_value = 0x34,
    .magic_count = 0,  // none kept beside the table
};

// The menu-init and menu-function words (init_word, func_mode, func_flag)
// and the record inside x9 and the band value record have no 1.1.3 row: the
// first three points are not in the site table, the last two are the
// binding's party_record and band_value.
const CtrlUiHookOffsets kCtrlUiHookOffsets113 = {
    .scene = 0x166dc,
    .graphics = 0x164dc,
    .top_message = 0x47735,
    .top_message_icon = 0x4783c,
    .battle_menu = 0x46901,
    .target_selection = 0x47718,
    .target_group = 0x47720,
    .battle = 0x40518,
    .sub_list = 0x40498,
    .menu_flag = 0x3204c,
    .menu_mode = 0x3205c,
    .menu_target_mode = 0x3208c,
    .target_list_widget = 0x32bc8,
    .command_list = 0x6418,
    .command_arrows = {0x641c, 0x6420},
    .list_width = 0x24,
    .list_count = 0xb0,
    .list_row = 0xe0,
    .list_item_height = 0xbc,
    .appear_record = 0,
    .band_value = 0,
    .init_word = 0,
    .func_mode = 0,
    .func_flag = 0,
    .shop_texts = {0x320, 0x324},
    .gauge_width = 0x24,
    .gauge_max = 0x94,
    .gauge_value = 0x98,
    .scroll_half = 8,
};

namespace {

constexpr uint32_t kPartyCountWord = 0x10289750;  // holds where the active party count lies
// Odd because an ARM code pointer carries bit 0 to mark Thumb code; the bit belongs to the value.
constexpr uint32_t kItemListTouchDown = 0x100d0e15;
// Has to stay equal to battler_base_x in kCtrlUiOffsets113, since party_record113 steps back from
// that field to the start of the record.
constexpr uint32_t kPartyRecordBack = 0x5ec;
// Row 70's key: a third party-shift point of MoveActionPos, dispatched as
// the second one's.
constexpr uint64_t kMoveActionPosThird = 0x3a3c30, kMoveActionPosSecond = 0x3a3c2c;
// Invoke kinds of the game calls.
enum : int {
  // These numbers go unchanged to cui_hook_invoke, so they have to agree with the kinds it takes.
  kInvokeGauge = 3,
  kInvokeEnemyParam = 4,
  kInvokeResetScissor = 5,
  kInvokeDrawWindow = 6,
  kInvokeAddWidget = 7,
  kInvokeSetPlayerCommand = 8,
  kInvokeInitTargetCursor = 9,
};
// Guest-function indices.
enum : int { kFnDrawString = 3, kFnFontSize = 4, kFnDrawWindow = 5 };

// The shared rules carry the context as an untyped pointer. The cast is unchecked, so the pointer
// placed in a CtrlUiRegs must be a GuestContext113.
GuestContext113* c113(void* ctx) { return static_cast<GuestContext113*>(ctx); }
// The context of the hook being run; the calls without one use it.
GuestContext113* g_site = nullptr;
// Puts back the previous context and not null, so a hook entered from inside a game call leaves
// the outer hook's context in place when it ends. A copy would restore a second time, hence no
// copying.
class SiteScope {
 public:
  explicit SiteScope(GuestContext113* ctx) : was_(g_site) { g_site = ctx; }
  ~SiteScope() { g_site = was_; }
  SiteScope(const SiteScope&) = delete;
  SiteScope& operator=(const SiteScope&) = delete;

 private:
  GuestContext113* was_;
};
// The running hook's context comes first because its registers are the ones the rules are working
// on. Outside a hook the current context is used, and the main one when there is none.
GuestContext113* current() {
  if (g_site != nullptr) return g_site;
  GuestContext113* ctx = guest_current_context_113();
  return ctx != nullptr ? ctx : guest_main_context_113();
}
// Keeps the bit pattern: an x of -4 is passed as 0xfffffffc.
uint32_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// ---- Registers -------------------------------------------------------------------

uint64_t arg113(void* ctx, int slot) { return cui_arg_read(c113(ctx), slot); }
void set_arg113(void* ctx, int slot, uint64_t value) { cui_arg_write(c113(ctx), slot, static_cast<uint32_t>(value)); }
// Takes the 32 raw bits as a float without converting the number: 0x3fc00000 reads as 1.5.
float arg_float113(void* ctx, int slot) { return std::bit_cast<float>(cui_arg_read(c113(ctx), slot)); }
void set_arg_float113(void* ctx, int slot, float value) { cui_arg_write_float(c113(ctx), slot, value); }
uint64_t reg113(void* ctx, int n) { return cui_reg_read(c113(ctx), n); }
// The upper half of the value is dropped. The number goes through the site's map first; one above
// 15 with no map entry has no register here, so the write is lost and a read gives 0.
void set_reg113(void* ctx, int n, uint64_t value) { cui_reg_write(c113(ctx), n, static_cast<uint32_t>(value)); }
constexpr CtrlUiRegPort kRegs113 = {arg113, set_arg113, arg_float113, set_arg_float113, reg113, set_reg113};

// r0..r15 as they were, put back when the call is over, and the site's maps
// (a site reached inside the call fills and clears them).
class SavedRegs {
 public:
  // The site maps are copied by value along with the registers. Only r[] is saved from the
  // context; its other fields stay as the call leaves them.
  explicit SavedRegs(GuestContext113* ctx) : ctx_(ctx), maps_(cui_maps()) { std::memcpy(r_, ctx->r, sizeof r_); }
  // This also wipes a result left in r0, so callers must take the result before the object goes
  // out of scope.
  ~SavedRegs() {
    std::memcpy(ctx_->r, r_, sizeof r_);
    cui_maps() = maps_;
  }
  SavedRegs(const SavedRegs&) = delete;
  SavedRegs& operator=(const SavedRegs&) = delete;
  uint32_t r(int n) const { return r_[n]; }

 private:
  GuestContext113* ctx_;
  CtrlUiSiteMaps maps_;
  uint32_t r_[16];
};

// A host text on the guest stack, 64 bytes below the 16-aligned sp, with sp
// lowered by 128 while it lives.
class StackText {
 public:
  // Rounding sp down first keeps the text clear of the stack words in use. With sp 0x1008, top is
  // 0x1000, the text starts at 0xfc0 and sp becomes 0xf80, so whatever the called function pushes
  // lands below the text.
  StackText(GuestContext113* ctx, const char* text) : ctx_(ctx), sp_(ctx->r[13]) {
    const uint32_t top = sp_ & ~15u;
    at_ = top - 64;
    // At most 63 bytes are taken, which leaves the last of the 64 for the closing zero; longer
    // text is cut.
    const size_t n = strnlen(text, 63);
    for (size_t i = 0; i < n; ++i) cui_store<uint8_t>(uint64_t{at_} + i, static_cast<uint8_t>(text[i]));
    cui_store<uint8_t>(uint64_t{at_} + n, 0);
    ctx_->r[13] = top - 128;
  }
  ~StackText() { ctx_->r[13] = sp_; }
  StackText(const StackText&) = delete;
  StackText& operator=(const StackText&) = delete;
  uint32_t address() const { return at_; }

 private:
  GuestContext113* ctx_;
  uint32_t sp_, at_ = 0;
};

// An invoke kind with its arguments in r0..r3 and the stack words from sp;
// every register and the stack words written come back.
void invoke(GuestContext113* ctx, int kind, std::initializer_list<uint32_t> args) {
  const SavedRegs saved(ctx);
  // Room for eight stacked words, so a call may have at most twelve arguments. The longest lists
  // here have seven, which use three of them.
  uint32_t stack[8] = {};
  const int count = static_cast<int>(args.size());
  int n = 0;
  for (const uint32_t v : args) {
    if (n < 4) {
      ctx->r[n] = v;
    } else {
      // The word at this place belongs to the function the hook interrupted, so it is kept before
      // the argument overwrites it. Argument 4 goes to sp, argument 5 to sp + 4.
      stack[n - 4] = cui_load<uint32_t>(uint64_t{ctx->r[13]} + 4 * uint64_t(n - 4));
      cui_store<uint32_t>(uint64_t{ctx->r[13]} + 4 * uint64_t(n - 4), v);
    }
    ++n;
  }
  cui_hook_invoke(ctx, kind);
  // Uses the saved sp because the call may have moved r13, and the registers are put back only
  // when saved is destroyed, after this loop.
  for (int i = 4; i < count; ++i) cui_store<uint32_t>(uint64_t{saved.r(13)} + 4 * uint64_t(i - 4), stack[i - 4]);
}

uint64_t guest_fn(GuestContext113* ctx, int index, std::initializer_list<uint64_t> args) {
  // The return value is taken before saved is destroyed, so putting r0 back doesn't lose it.
  const SavedRegs saved(ctx);
  return cui_guest_fn(ctx, index, static_cast<int>(args.size()), args.begin());
}

// ---- The band's binding ------------------------------------------------------------

uint64_t game113() { return cui_game_class_113(); }
// The word holds a pointer to the count and not the count itself. The result is 0 before guest
// memory exists or while the word is 0; the band rule then uses five rows of height 21, as it does
// for a count of 0 or of 5 and more. A count of 4 gives four rows of 26.
uint64_t party_count_address113() { return guest_memory_base() != nullptr ? cui_load<uint32_t>(kPartyCountWord) : 0; }
uint64_t item_list_method113() { return kItemListTouchDown; }
bool readable113(uint64_t address, uint64_t size) {
  // The range test must come before the cast, which would turn 0x100000010 into 0x10 and test the
  // wrong place.
  return address <= 0xffffffffull && guest_range_ok_113(static_cast<uint32_t>(address), size);
}
int32_t frame113() { return static_cast<int32_t>(padui_frame_count_113()); }

const CtrlUiBinding& band113() {
  // Built on the first call and kept from then on. It holds addresses of the state, so resetting
  // the state in place is seen through it.
  static const CtrlUiBinding binding = {&kCtrlUiOffsets113,
                                        PadUiMem{&padui_port_113(), 4},
                                        &g_ctrlui_band_113,
                                        game113,
                                        party_count_address113,
                                        item_list_method113,
                                        readable113,
                                        frame113};
  return binding;
}

void text113(void* ctx, uint64_t gc, const char* text, int32_t x, int32_t y) {
  const StackText t(c113(ctx), text);
  guest_fn(c113(ctx), kFnDrawString, {gc, t.address(), w32(x), w32(y)});
}
// The text already lies in guest memory, so its address is passed on without a StackText copy.
void game_text113(void* ctx, uint64_t gc, uint64_t text, int32_t x, int32_t y) {
  guest_fn(c113(ctx), kFnDrawString, {gc, text, w32(x), w32(y)});
}
int32_t text_width113(void* ctx, const char* text) {
  const StackText t(c113(ctx), text);
  // Made after t and therefore destroyed first: it puts back the lowered sp, and then t puts back
  // the real one. The other order would leave sp lowered.
  const SavedRegs saved(c113(ctx));
  return cui_string_width(c113(ctx), t.address());
}
void window113(void* ctx, uint64_t gc, uint64_t graphics, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) {
  guest_fn(c113(ctx), kFnDrawWindow, {gc, graphics, w32(x), w32(y), w32(w), w32(h), w32(alpha)});
}
const CtrlUiTextCalls kText113 = {text113, game_text113, text_width113, window113, &ctrlui_no_widen_113};

// ---- The dispatcher's calls ----------------------------------------------------------

void push_translate(uint64_t g, float x, float y) {
  GuestContext113* ctx = current();
  const SavedRegs saved(ctx);
  // The matrix call with flag 0 comes before the translation, so that the shift is part of what
  // pop() undoes with flag 2. Each push needs its pop.
  cui_matrix_113(ctx, static_cast<uint32_t>(g), 0);
  cui_translate_113(ctx, static_cast<uint32_t>(g), x, y);
}
void pop(uint64_t g) {
  GuestContext113* ctx = current();
  const SavedRegs saved(ctx);
  cui_matrix_113(ctx, static_cast<uint32_t>(g), 2);
}
// The rule hands over argument slot 1, the graphics argument.
void reset_scissor(uint64_t g) { invoke(current(), kInvokeResetScissor, {static_cast<uint32_t>(g)}); }
void draw_window(uint64_t gc, uint64_t g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) {
  // Seven arguments: gc, g, x and y go in r0..r3; w, h and alpha go to sp, sp + 4 and sp + 8.
  invoke(current(), kInvokeDrawWindow,
         {static_cast<uint32_t>(gc), static_cast<uint32_t>(g), w32(x), w32(y), w32(w), w32(h), w32(alpha)});
}
int32_t font_size(uint64_t g) { return static_cast<int32_t>(guest_fn(current(), kFnFontSize, {g})); }
void draw_text(uint64_t gc, const char* text, int32_t x, int32_t y) { text113(current(), gc, text, x, y); }
int32_t host_text_width(const char* text) { return text_width113(current(), text); }
int32_t text_width(uint64_t text) {
  GuestContext113* ctx = current();
  const SavedRegs saved(ctx);
  return cui_string_width(ctx, static_cast<uint32_t>(text));
}
// FillRect on the registers and stack words as the gauge rule set them.
void gauge_fill(void* ctx) {
  // Unlike invoke(), this places no arguments and puts back the registers only; the stack words
  // the rule set stay as they are.
  const SavedRegs saved(c113(ctx));
  cui_hook_invoke(c113(ctx), kInvokeGauge);
}
void add_widget(void* ctx, uint64_t menu, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t z) {
  invoke(c113(ctx), kInvokeAddWidget, {static_cast<uint32_t>(menu), w32(id), w32(x), w32(y), w32(w), w32(h), w32(z)});
}
void enemy_param_window(void* ctx, uint64_t battle, uint64_t g) {
  invoke(c113(ctx), kInvokeEnemyParam, {static_cast<uint32_t>(battle), static_cast<uint32_t>(g)});
}
void init_target_cursor(uint64_t battle, int32_t group) {
  invoke(current(), kInvokeInitTargetCursor, {static_cast<uint32_t>(battle), w32(group)});
}
// The game reaches the battle through register 19 here too.
void set_player_command(uint64_t battle) {
  GuestContext113* ctx = current();
  const uint32_t r19 = cui_reg_read(ctx, 19);
  // Set before invoke(), whose own SavedRegs then keeps the new value. That is why the old one has
  // to be written back by hand afterwards. Both writes go through the site's map, so they reach
  // whichever register or stack word stands for 19 there.
  cui_reg_write(ctx, 19, static_cast<uint32_t>(battle));
  invoke(ctx, kInvokeSetPlayerCommand, {static_cast<uint32_t>(battle)});
  cui_reg_write(ctx, 19, r19);
}
void band_mp_draw(void* ctx, uint64_t battle, uint64_t g) { ctrlui_band_mp_draw_113(c113(ctx), battle, g); }
void band_text_x(void* ctx, int column, int base, uint64_t value) {
  ctrlui_band_text_x_113(c113(ctx), column, base, value);
}
void draw_hand(void* ctx) { padui_draw_hand_113(c113(ctx)); }
bool cmd_narrowed() { return enh_cmd_narrow_on_113() != 0; }
int window_slot113(uint64_t record) { return ctrlui_rules::window_slot(band113(), record); }
// The margin is taken off x: with a margin of 60 the list is placed at 4 - 60 = -56.
void band_place_left(uint64_t list) { ctrlui_band_place_113(list, 4 - enh_wide_margin_x(), 124); }
void band_place_right(uint64_t list) {
  int x = 0, tx = 0, shift = 0, width = 0;
  ctrlui_band_layout(&x, &tx, &shift, &width);
  ctrlui_band_place_113(list, x, tx);
}
void note_window(uint64_t record) { ctrlui_rules::note_window(band113(), record); }
void band_rows113(int* count, int* row_height) { ctrlui_rules::band_rows(band113(), count, row_height); }
int margin_x() { return enh_wide_margin_x(); }
int margin_y() { return enh_wide_margin_y(); }

// Filled by position. Neighbours such as margin_x and margin_y or band_place_left and
// band_place_right have the same type, so a swapped pair would still compile.
const CtrlUiHookCalls kCalls113 = {push_translate,
                                   pop,
                                   reset_scissor,
                                   draw_window,
                                   font_size,
                                   draw_text,
                                   host_text_width,
                                   text_width,
                                   gauge_fill,
                                   add_widget,
                                   enemy_param_window,
                                   init_target_cursor,
                                   set_player_command,
                                   band_mp_draw,
                                   band_text_x,
                                   draw_hand,
                                   cmd_narrowed,
                                   padui_prompt_anchor_set,
                                   ctrlui_is_band_window_113,
                                   window_slot113,
                                   ctrlui_window_place_113,
                                   ctrlui_window_restore_113,
                                   band_place_left,
                                   band_place_right,
                                   note_window,
                                   ctrlui_party_shift,
                                   ctrlui_party_shift_apply_113,
                                   &g_ctrlui_band_113.shift_applied,
                                   margin_x,
                                   margin_y,
                                   band_rows113};

uint64_t sp113(void* ctx) { return c113(ctx)->r[13]; }
bool offer113(void* ctx, uint64_t pc) { return ui11_hook_113(c113(ctx), pc) != 0; }
// The battler record at 0x39b700 and 0x399f8c: argument slot 1 plus slot 2
// less the record's x offset.
uint64_t party_record113(const CtrlUiRegs& r, bool) {
  // The sum is done in 32 bits and wraps, so a negative offset in slot 2 works too. With slot 1 =
  // record + 0x500 and slot 2 = 0xec the sum is record + 0x5ec, and the result is the record.
  return static_cast<uint32_t>(static_cast<uint32_t>(r.arg(1)) + static_cast<uint32_t>(r.arg(2)) - kPartyRecordBack);
}
// Column 3's value record: at 0x387b18 the stack word at sp + 0x5c less 0x80,
// at 0x388330 register 4 + 0x30; 0 when the word or register is 0.
uint64_t band_value113(const CtrlUiRegs& r, int base) {
  const GuestContext113* ctx = c113(r.ctx);
  if (base == 12) {
    const uint32_t word = cui_load<uint32_t>(uint64_t{ctx->r[13]} + 0x5c);
    // The test for 0 comes before the subtraction; otherwise an empty word would become 0xffffff80
    // and pass for a record.
    return word != 0 ? uint32_t(word - 0x80) : 0;
  }
  // Reads r4 directly and not through the site's map.
  return ctx->r[4] != 0 ? uint32_t(ctx->r[4] + 0x30) : 0;
}

// ---- The draw hook's calls -------------------------------------------------------------

void matrix113(void* ctx, uint64_t g, int flag) {
  const SavedRegs saved(c113(ctx));
  cui_matrix_113(c113(ctx), static_cast<uint32_t>(g), flag);
}
void translate113(void* ctx, uint64_t g, float x, float y) {
  const SavedRegs saved(c113(ctx));
  cui_translate_113(c113(ctx), static_cast<uint32_t>(g), x, y);
}
// The placed draw site run again; lr then holds its value from before with
// bit 0 set, so that the handler returns to Thumb code.
void rerun113(void* ctx, bool& reentry, uint64_t pc) {
  GuestContext113* c = c113(ctx);
  // Read before the call, since the run of the original code may change r14.
  const uint32_t lr = c->r[14];
  {
    const SavedRegs saved(c);
    // True only while the original code runs, so that the draw hook can tell its own rerun from a
    // new draw.
    reentry = true;
    cui_call_orig(c, pc);
    reentry = false;
  }
  // Has to follow the inner block, whose SavedRegs would otherwise overwrite r14 with the value
  // without bit 0. An lr of 0x1000 becomes 0x1001.
  c->r[14] = lr | 1u;
}
constexpr CtrlUiDrawCalls kDrawCalls113 = {matrix113, translate113, rerun113};

#if TRX_TEST_HOOKS
std::vector<CtrlUiHookCall113> g_calls;
// An address of 0 means that the test override is off.
uint64_t g_hide_at = 0, g_answer_at = 0;
int g_answer = 0;

void record(GuestContext113* ctx, uint64_t site, int draw) {
  CtrlUiHookCall113 c{};
  c.site = site;
  c.draw = draw;
  for (int i = 0; i < 16; ++i) c.r[i] = ctx->r[i];
  // Registers and argument slots are read through the site's maps, so the record shows what the
  // rules would see at this point, while r[] above is the raw context. Without a map entry, slot 8
  // is the word at sp + 16.
  for (int i = 0; i < 32; ++i) c.reg[i] = cui_reg_read(ctx, i);
  for (int i = 0; i < 9; ++i) c.arg[i] = cui_arg_read(ctx, i);
  g_calls.push_back(c);
}
#endif

}  // namespace

const CtrlUiBinding& ctrlui_binding_113() { return band113(); }

const CtrlUiHookBinding& ctrlui_hook_binding_113() {
  static const CtrlUiHookBinding binding = {&kCtrlUiHookOffsets113,
                                            &kCalls113,
                                            &g_ctrlui_hook_113,
                                            game113,
                                            PadUiMem{&padui_port_113(), 4},
                                            &ctrlui_no_widen_113,
                                            sp113,
                                            offer113,
                                            party_record113,
                                            band_value113,
                                            true};
  return binding;
}

// Only a view: it holds the pointer, so it must not outlive ctx, and writes through it change the
// context itself.
CtrlUiRegs ctrlui_regs_113(GuestContext113* ctx) { return CtrlUiRegs{ctx, &kRegs113}; }

void ctrlui_hook_113(GuestContext113* ctx, uint64_t site_120) {
#if TRX_TEST_HOOKS
  // Recorded ahead of the check for the game and ahead of the change of key, so tests see each
  // entry with the key it arrived with.
  record(ctx, site_120, 0);
  // While this override is set no site runs its rule; the chosen site only gets kCuiHidden in
  // argument slot 2.
  if (g_hide_at != 0) {
    if (site_120 == g_hide_at) cui_arg_write(ctx, 2, kCuiHidden);
    return;
  }
#endif
  // Nothing to decide while the game is not up.
  if (cui_game_class_113() == 0) return;
  padui_bind_113();
  const SiteScope scope(ctx);
  // 0x3a3c30 is run as 0x3a3c2c and so adds the party shift to register 9: with a shift of 7, 40
  // becomes 47. Other keys pass unchanged.
  const uint64_t key = site_120 == kMoveActionPosThird ? kMoveActionPosSecond : site_120;
  ctrlui_hook_run(ctrlui_hook_binding_113(), ctrlui_regs_113(ctx), key);
}

// The answer tells the caller what to do with the draw: 1 skips it, as for 0x40f06c. There is no
// early return here for a game that is not up; the shared rule then answers 0 and leaves the
// context alone.
int ctrlui_draw_hook_113(GuestContext113* ctx, uint64_t address_120) {
#if TRX_TEST_HOOKS
  record(ctx, address_120, 1);
  // With the override set, draw sites other than the chosen one answer 0, and the rules don't run.
  if (g_answer_at != 0) return address_120 == g_answer_at ? g_answer : 0;
#endif
  padui_bind_113();
  const SiteScope scope(ctx);
  return ctrlui_draw_run(band113(), kDrawCalls113, ctrlui_regs_113(ctx), address_120);
}

int ctrlui_battle_button_hidden_113(uint64_t item) { return ctrlui_rules::battle_button_hidden(band113(), item); }
int ctrlui_battle_button_hidden_thunk_113(uint64_t item) { return ctrlui_battle_button_hidden_113(item); }
int enh_battler_sprite_top_113(int* row) { return ctrlui_rules::battler_sprite_top(band113(), row); }
// Needs only the scene and no guest object, so it is the one rule here called without a binding.
int ctrlui_band_target_x_113(float x) { return ctrlui_rules::band_target_x(padui_game_scene_113(), x); }
uint64_t ctrlui_target_pick_113(uint64_t list, int row) { return ctrlui_rules::target_pick(band113(), list, row); }
int ctrlui_is_band_window_113(uint64_t record) { return ctrlui_rules::is_band_window(band113(), record); }
// Moves the window and fills in its row icons: an x of 50 becomes 54, and four rows give a height
// of 109. A row gets its magic record's icon when the kind is 1 or 2 and the icon is not 0;
// otherwise it gets -1.
void ctrlui_window_place_113(uint64_t record) { ctrlui_rules::window_place(band113(), record); }
// Takes x back to where it was before placing, 54 to 50 in that example. The row icons become -1,
// not the values they held before.
void ctrlui_window_restore_113(uint64_t record) { ctrlui_rules::window_restore(band113(), record); }
void ctrlui_window_icons_113(uint64_t record, int set) { ctrlui_rules::window_icons(band113(), record, set); }
void ctrlui_flip_lists_113(GuestContext113* ctx) {
  // This entry is not reached through ctrlui_hook_113, so it has to set g_site itself for the
  // callbacks that take no context.
  const SiteScope scope(ctx);
  ctrlui_flip_lists_run(ctrlui_hook_binding_113(), ctrlui_regs_113(ctx));
}
// Moves the noted battlers, base x and sprite positions together: with a shift of 12, 400 becomes
// 412. A battler whose sprite is busy is left for a later call, so this has to be called
// repeatedly.
void ctrlui_party_shift_apply_113() { ctrlui_rules::party_shift_apply(band113()); }
// The text calls get ctx as an argument and don't depend on g_site, so no SiteScope is opened
// here.
void ctrlui_band_mp_draw_113(GuestContext113* ctx, uint64_t battle, uint64_t graphics) {
  ctrlui_rules::band_mp_draw(band113(), kText113, ctx, battle, graphics);
}
void ctrlui_band_text_x_113(GuestContext113* ctx, int column, int base, uint64_t value) {
  ctrlui_rules::band_text_x(band113(), kText113, ctrlui_regs_113(ctx), column, base, value);
}
int ctrlui_band_place_113(uint64_t list, int x, int width) {
  return ctrlui_rules::band_place(band113(), list, x, width);
}
void ctrlui_title_prompt_113(GuestContext113* ctx) {
  // Callbacks such as draw_text and font_size find the context through g_site.
  const SiteScope scope(ctx);
  ctrlui_title_prompt_run(ctrlui_hook_binding_113(), ctrlui_regs_113(ctx));
}

#if TRX_TEST_HOOKS
void ctrlui_reset_113_for_tests() {
  // Assigned in place because the bindings keep the addresses of these objects. The shared
  // g_ctrlui is not touched and has its own reset.
  g_ctrlui_band_113 = CtrlUiBandState{};
  g_ctrlui_hook_113 = CtrlUiHookState{};
  ctrlui_no_widen_113 = 0;
  g_hide_at = g_answer_at = 0;
  g_answer = 0;
  g_calls.clear();
}
const CtrlUiHookCall113* ctrlui_hook_calls_113(int* count) {
  *count = static_cast<int>(g_calls.size());
  // The pointer holds only until the next recorded hook or draw entry, which may move the storage,
  // or until the list is cleared.
  return g_calls.data();
}
void ctrlui_hook_calls_clear_113() { g_calls.clear(); }
void ctrlui_hook_hide_at_113(uint64_t site_120) { g_hide_at = site_120; }
// Passing address 0 turns the override off again, whatever the answer.
void ctrlui_draw_hook_answer_113(uint64_t address_120, int answer) {
  g_answer_at = address_120;
  g_answer = answer;
}
#endif
