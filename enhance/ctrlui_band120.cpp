// The battle band on the 1.2.0 game: its field offsets, registers and
// binding, the band's rules on it, and the band's own drawing (status texts
// and MP window) through the game's drawString and DrawWindow.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/padui120.h"
#include "enhance/wide_state.h"
#include "game/core/top/game_class.h"
#include "runtime/frame_count.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/guest_access.h"
#include "runtime/guest_args.h"
#include "runtime/image.h"

// Byte offsets counted from the start of each object, so a magic table record 3 has its icon at 3
// * 88 + 0x19 = 289 bytes into the table. The initializers must follow the declaration order of
// CtrlUiOffsets. An entry left out compiles silently as offset 0, which for magic_count even has a
// meaning of its own.
const CtrlUiOffsets kCtrlUiOffsets120 = {
    .scene = 0x175f8,
    .graphics = 0x172f8,
    .menu_open = 0x34460,
    .menu_mode = 0x34470,
    .selected_member = 0x34490,
    .selected_row = 0x34498,
    .target_mode = 0x344a0,
    .target_kind = 0x34714,
    .target_list = 0x35078,
    .magic_table = 0x343c0,
    .slide_pad = 0x44cb0,
    .touch_button = {0x44cb8, 0x44cc0},
    .never_drawn = 0x4bbb8,
    .status_list = 0x4bbd0,
    .active_battler = 0x4bba0,
    .list_mode = 0x4bb98,
    .target_selection = 0x4c9cc,
    .item_id = 0x8,
    .item_x = 0x28,
    .item_y = 0x2c,
    .item_w = 0x30,
    .item_h = 0x34,
    .item_state = 0xa4,
    .item_kind = 0xa8,
    .item_flag_b4 = 0xb4,
    .item_highlight = 0xb8,
    .item_flag_b9 = 0xb9,
    .list_first_row = 0xac,
    .list_band_flag = 0xb0,
    .list_rows = 0xc0,
    .list_entries = 0xc8,
    .list_item = {0xd0, 0xd4, 0xd8, 0xdc},
    .entry_size = 24,
    .entry_number = 0x10,
    .entry_icon = 0x14,
    .magic_size = 88,
    .magic_kind = 0x18,
    .magic_icon = 0x19,
    .items_height = 0x34,
    .items_scroll = 0x54,
    .items_count = 0xac,
    .items_array = 0xb0,
    .children = 0x20,
    .node_next = 0x0,
    .node_payload = 0x10,
    .vtable_slot6 = 0x30,
    .battler_base_x = 0x63c,
    .battler_sprite = 0x648,
    .sprite_busy = 0x178,
    .sprite_pos = {0x1c, 0x28, 0x184, 0x190},
    .sprite_frame = 0xfc,
    .sprite_frame_fallback = 0xf4,
    .sprite_frames = 0x138,
    .sprite_part_lists = 0x148,
    .sprite_part_refs = 0x150,
    .sprite_cells = 0x130,
    .sprite_images = 0x98,
    .image_kind = 0x10,
    .image_stride = 0x40,
    .image_pixels = 0x48,
    .mp_record = 0x6e20,
    .mp_text = 0x8,
    .mp_max = 0x34,
    .mp_value = 0x38,
    .magic_count = 0x343c8,
};

// These checks tie a few offsets to the declared structs; the other entries are plain numbers that
// no check here covers.
static_assert(offsetof(GameClass, scene) == 0x175f8);
static_assert(offsetof(GameClass, graphics) == 0x172f8);
static_assert(offsetof(GameClass, mgc_table) == 0x343c0);
static_assert(offsetof(GameClass, magic_count) == 0x343c8);
// The band reads these two bytes as a record's kind and icon, whatever the struct calls them.
static_assert(sizeof(MGC_DATA) == 88 && offsetof(MGC_DATA, param2) == 0x18 && offsetof(MGC_DATA, mp_cost) == 0x19);

namespace {

constexpr uint64_t kPartyCountWord = 0x45ca60;  // image word: where the active party count lies
// Image offset of the function that identifies an item list: the target pick looks for its address
// in virtual slot 6, at 6 * 8 = 0x30 in the vtable.
constexpr uint64_t kItemListTouchDown = 0x3f583c;
constexpr uint64_t kDrawString = 0x3ad634, kDrawWindow = 0x3e1998;

// Does no range check, so callers must test n first.
uint64_t* x_reg(void* ctx, int n) { return &static_cast<GuestContext*>(ctx)->x[n]; }
uint64_t arg120(void* ctx, int slot) {
  // Slot 8 is memory at sp, not register x8; use reg(8) for that one.
  if (slot == 8) return guest_read<uint64_t>(static_cast<GuestContext*>(ctx)->sp);
  return slot >= 0 && slot < 8 ? *x_reg(ctx, slot) : 0;
}
void set_arg120(void* ctx, int slot, uint64_t value) {
  if (slot == 8)
    guest_write<uint64_t>(static_cast<GuestContext*>(ctx)->sp, value);
  else if (slot >= 0 && slot < 8)
    *x_reg(ctx, slot) = value;
}
float arg_float120(void* ctx, int slot) {
  return slot >= 0 && slot < 8 ? guest_float(static_cast<GuestContext*>(ctx), slot) : 0.0f;
}
// A slot outside 0..7 is ignored here and reads as 0 in the getter.
void set_arg_float120(void* ctx, int slot, float value) {
  if (slot >= 0 && slot < 8) guest_set_float(static_cast<GuestContext*>(ctx), slot, value);
}
uint64_t reg120(void* ctx, int n) { return n >= 0 && n <= 30 ? *x_reg(ctx, n) : 0; }
void set_reg120(void* ctx, int n, uint64_t value) {
  if (n >= 0 && n <= 30) *x_reg(ctx, n) = value;
}
// Filled by position: arg and reg share one signature, as do set_arg and set_reg, so a swapped
// pair would still compile.
constexpr CtrlUiRegPort kRegs120 = {arg120, set_arg120, arg_float120, set_arg_float120, reg120, set_reg120};

// Two steps: the image word holds the address of the count, not the count itself. The size test
// covers all 8 bytes of the word. A result of 0, from a missing image or an empty word, makes the
// band use 5 rows.
uint64_t party_count_address120() {
  if (guest_image.base == nullptr || guest_image.size < kPartyCountWord + 8) return 0;
  return guest_read<uint64_t>(guest_image_addr(kPartyCountWord));
}
uint64_t item_list_method120() { return guest_image_addr(kItemListTouchDown); }
bool readable120(uint64_t address, uint64_t size) { return guest_memory_readable(address, size); }
int32_t frame120() { return guest_frame_count; }

// Also filled by position, and the three functions that return an address have the same type, so
// keep them in the order of CtrlUiBinding.
const CtrlUiBinding kBinding120 = {&kCtrlUiOffsets120,
                                   PadUiMem{&padui_port_120(), 8},
                                   &g_ctrlui_band,
                                   guest_game_object,
                                   party_count_address120,
                                   item_list_method120,
                                   readable120,
                                   frame120};

// A text of the host in the guest stack, 64 bytes below the aligned sp,
// with sp lowered by 128 while it is in use.
class StackText {
 public:
  // With sp at 0x1008, top is 0x1000, the text lies at 0xfc0 and sp becomes 0xf80. The address is
  // valid only while this object lives.
  StackText(GuestContext* ctx, const char* text) : ctx_(ctx), sp_(ctx->sp) {
    const uint64_t top = sp_ & ~uint64_t{15};
    address_ = top - 64;
    // At most 31 characters are copied, and the terminator below brings that to 32 bytes, within
    // the 64 between the text and top.
    std::memcpy(reinterpret_cast<char*>(address_), text, std::min<size_t>(std::strlen(text), 31));
    reinterpret_cast<char*>(address_)[std::min<size_t>(std::strlen(text), 31)] = '\0';
    // Called game code grows its stack downwards from here, so its frames stay below the text.
    ctx_->sp = top - 128;
  }
  // Puts back the exact sp saved, including any misalignment that the rounding removed.
  ~StackText() { ctx_->sp = sp_; }
  // A copy would restore sp a second time, possibly while another text is in use.
  StackText(const StackText&) = delete;
  StackText& operator=(const StackText&) = delete;
  uint64_t address() const { return address_; }

 private:
  GuestContext* ctx_;
  uint64_t sp_, address_ = 0;
};

// Coordinates go through uint32_t so that a negative one is not sign-extended: -40 is passed as
// 0xffffffd8 with the upper half zero.
void draw_string(uint64_t gc, uint64_t text, int32_t x, int32_t y) {
  const uint64_t args[] = {gc, text, uint64_t(uint32_t(x)), uint64_t(uint32_t(y))};
  enh_game_call(kDrawString, 4, args);
}

// drawString of a host text placed in the guest stack.
void draw_host_string(GuestContext* ctx, uint64_t gc, const char* text, int32_t x, int32_t y) {
  const StackText t(ctx, text);
  draw_string(gc, t.address(), x, y);
}

// The width the game gives a host text, 0 when it gives none.
int32_t host_text_width(GuestContext* ctx, const char* text) {
  // Named, so that the text stays in place until the measuring call has returned.
  const StackText t(ctx, text);
  return enh_text_width(t.address());
}

void text120(void* ctx, uint64_t gc, const char* text, int32_t x, int32_t y) {
  draw_host_string(static_cast<GuestContext*>(ctx), gc, text, x, y);
}
// The text is already at a game address, so it needs no stack copy and no context.
void game_text120(void*, uint64_t gc, uint64_t text, int32_t x, int32_t y) { draw_string(gc, text, x, y); }
int32_t text_width120(void* ctx, const char* text) { return host_text_width(static_cast<GuestContext*>(ctx), text); }
void window120(void*, uint64_t gc, uint64_t graphics, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) {
  const uint64_t window[] = {gc,
                             graphics,
                             uint64_t(uint32_t(x)),
                             uint64_t(uint32_t(y)),
                             uint64_t(uint32_t(w)),
                             uint64_t(uint32_t(h)),
                             uint64_t(uint32_t(alpha))};
  enh_game_call(kDrawWindow, 7, window);
}
const CtrlUiTextCalls kText120 = {text120, game_text120, text_width120, window120, &ctrlui_no_widen};

}  // namespace

CtrlUiRegs ctrlui_regs_120(GuestContext* ctx) { return CtrlUiRegs{ctx, &kRegs120}; }

const CtrlUiBinding& ctrlui_binding_120() { return kBinding120; }

void ctrlui_band_rows(int* count, int* row_height) { ctrlui_rules::band_rows(kBinding120, count, row_height); }
int ctrlui_band_place(uint64_t list, int x, int width) { return ctrlui_rules::band_place(kBinding120, list, x, width); }
// With a margin of 44 this spans -40 to 84. The right list starts at 132 - 44 = 88, so the gap
// between them is 4 at every margin.
void ctrlui_band_place_left(uint64_t list) { ctrlui_band_place(list, 4 - enh_wide_margin_x(), 124); }
void ctrlui_band_place_right(uint64_t list) {
  int x = 0, tx = 0, shift = 0, width = 0;
  ctrlui_band_layout(&x, &tx, &shift, &width);
  // The list takes tx as its width, not the band width: at margin 44 it runs from 88 to 88 + 140 =
  // 228, 4 short of shift (232).
  ctrlui_band_place(list, x, tx);
}
// Takes battler records, despite the name. Zero, a duplicate and a seventh record are ignored; a
// gap of more than 600 frames since the last one noted starts the list anew.
void ctrlui_note_window(uint64_t record) { ctrlui_rules::note_window(kBinding120, record); }
// Adds only the difference to the shift already applied, so repeated calls do not accumulate: 0 to
// 73 moves by 73, and turning the look off moves by -73.
void ctrlui_party_shift_apply() { ctrlui_rules::party_shift_apply(kBinding120); }
int ctrlui_is_band_window(uint64_t record) { return ctrlui_rules::is_band_window(kBinding120, record); }
int ctrlui_window_slot(uint64_t record) { return ctrlui_rules::window_slot(kBinding120, record); }
// Placing a window again starts from the geometry saved at first sight, so the offset is not added
// twice. When all eight slots are taken, the next window reuses slot 0 and the record there loses
// its saved geometry.
void ctrlui_window_place(uint64_t record) { ctrlui_rules::window_place(kBinding120, record); }
// Geometry and first row come back, but icons of magic rows become -1 rather than their earlier
// values.
void ctrlui_window_restore(uint64_t record) { ctrlui_rules::window_restore(kBinding120, record); }
// Scrolls only when the list and row differ from the last pair. Row 3 of 40-high items ends at
// 160, so a 100-high view scrolls to -60.
uint64_t ctrlui_target_pick(uint64_t list, int row) { return ctrlui_rules::target_pick(kBinding120, list, row); }
int ctrlui_battle_button_hidden(uint64_t item) { return ctrlui_rules::battle_button_hidden(kBinding120, item); }
int ctrlui_battle_button_hidden_thunk(uint64_t item) { return ctrlui_battle_button_hidden(item); }
// The smallest row over all parts wins: visible pixels at 6 + 10 and 7 + 2 give 9.
int enh_battler_sprite_top(int* row) { return ctrlui_rules::battler_sprite_top(kBinding120, row); }

void ctrlui_band_text_x(GuestContext* ctx, int column, int base, uint64_t value) {
  // The rule needs the register view because it hands the next x back to the game in x3.
  ctrlui_rules::band_text_x(kBinding120, kText120, ctrlui_regs_120(ctx), column, base, value);
}

void ctrlui_band_mp_draw(GuestContext* ctx, uint64_t battle, uint64_t graphics) {
  ctrlui_rules::band_mp_draw(kBinding120, kText120, ctx, battle, graphics);
}
