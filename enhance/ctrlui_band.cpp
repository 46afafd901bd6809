// The battle band's geometry, its remembered windows, the party shift, the
// target pick, the battle-button test and the battler's sprite top, on a
// binding of the game's release.
#include "enhance/ctrlui_band.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/ctrlui_state.h"
#include "enhance/wide_state.h"
#include "runtime/arith.h"
#include "runtime/log.h"

// Lays out the battle band from the wide-screen margins and applies that layout by reading and
// writing game memory through a binding's offsets. The geometry functions depend on the margins
// and the on/off state, while those in ctrlui_rules take a binding and keep what they must
// remember between calls in its state. Windows are placed and later restored from saved slots, and
// party windows are first noted and then shifted together. Lookups that meet a null pointer or an
// out-of-range count mostly give up and return 0 or do nothing.
CtrlUiBandState g_ctrlui_band;

namespace {

// Top of the band before the vertical margin is added.
constexpr int kBandY = 255;
// A gap longer than this between two noted windows empties the shift list.
constexpr int kShiftWindowFrames = 600;
// Bounds the walk over a linked child list, so a list that loops still ends.
constexpr int kMaxChildren = 256;
constexpr int kMaxRows = 256;
constexpr int32_t kMaxEntryNumber = 2000;

// TRX_PARTY_K as a whole decimal number; false when unset or not one.
bool party_k(int* value) {
  const char* text = std::getenv("TRX_PARTY_K");
  if (text == nullptr || *text == '\0') return false;
  // strtol sets errno on failure but does not clear it on success, so an old value would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be consumed, so "12px" is refused, and *value is then left untouched.
  if (errno != 0 || end == text || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// A binding without a game callback yields 0, which callers treat as no game present.
uint64_t game(const CtrlUiBinding& b) { return b.game != nullptr ? b.game() : 0; }

// The entry's icon word from the magic table: the record's icon when its
// kind is 1 or 2 and the icon is set, else -1. Only numbers below the
// table's record count are looked up.
int32_t magic_icon(const CtrlUiBinding& b, uint64_t gc, int32_t number) {
  const CtrlUiOffsets& o = *b.off;
  const uint64_t table = b.mem.ptr(gc + o.magic_table);
  // A zero magic_count offset means this binding has no count to check, leaving the caller's limit
  // of 2000 as the only upper bound.
  if (table == 0 || (o.magic_count != 0 && number >= b.mem.i32(gc + o.magic_count))) return -1;
  const uint64_t record = table + uint64_t(number) * o.magic_size;
  const uint8_t kind = b.mem.u8(record + o.magic_kind), icon = b.mem.u8(record + o.magic_icon);
  return (kind == 1 || kind == 2) && icon != 0 ? icon : -1;
}

// Sets the icon words of a list's row entries numbered 1..2000 (list mode
// 2 only): from the magic table, or -1 when `from_table` is false.
void set_window_icons(const CtrlUiBinding& b, uint64_t record, bool from_table) {
  const CtrlUiOffsets& o = *b.off;
  const uint64_t gc = game(b);
  if (gc == 0 || b.mem.i32(gc + o.list_mode) != 2) return;
  // With no table, clearing leaves the icon words as they are, whereas filling goes on and writes
  // -1 through magic_icon.
  if (!from_table && b.mem.ptr(gc + o.magic_table) == 0) return;
  const int32_t count = b.mem.i32(record + o.list_rows);
  const uint64_t entries = b.mem.ptr(record + o.list_entries);
  // An implausible row count rejects the whole list instead of processing part of it.
  if (count < 1 || count > kMaxRows || entries == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t e = entries + uint64_t(i) * o.entry_size;
    const int32_t number = b.mem.i32(e + o.entry_number);
    if (number < 1 || number > kMaxEntryNumber) continue;
    b.mem.put<int32_t>(e + o.entry_icon, from_table ? magic_icon(b, gc, number) : -1);
  }
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------

int ctrlui_band_width(int margin) { return margin < 22 ? 396 : std::min(2 * margin + 352, 440); }

// Integer division drops the remainder: margin 22 gives (44 - 12) / 3 = 10, which meets the fixed
// value below 22, and margins of 44 and up give 76 / 3 = 25.
int ctrlui_band_column(int margin) { return margin < 22 ? 10 : (std::min(2 * margin, 88) - 12) / 3; }

// At margin 0 the width is 396, so x is 132, tx 96 and shift 232. Between margins 22 and 44 the
// width grows as fast as 2 * m, so tx stays at 140. band_target_x repeats the tx formula, so the
// two must change together.
void ctrlui_band_layout(int* x, int* tx, int* shift, int* width) {
  const int m = enh_wide_margin_x(), wb = ctrlui_band_width(m);
  *x = 132 - m;
  *tx = 2 * m - wb + 492;
  *shift = m + 628 - wb;
  *width = wb;
}

// Keeps the band's right edge at margin + 460 whatever its width: margin 44 gives 44 + 460 - 440 =
// 64.
int ctrlui_band_x() {
  const int m = enh_wide_margin_x();
  return m + 460 - ctrlui_band_width(m);
}

void ctrlui_band_edges(int* right, int* inset) {
  *right = enh_wide_margin_x() + 632;
  *inset = 4;
}

int ctrlui_band_size() { return 3 * ctrlui_band_column(enh_wide_margin_x()) + 46; }

// Returns 0 and leaves x and y unwritten while the controller look is off.
int ctrlui_target_origin(float* x, float* y) {
  if (ctrlui_active() == 0) return 0;
  *x = float(132 - enh_wide_margin_x());
  *y = float(kBandY + enh_wide_margin_y());
  return 1;
}

int ctrlui_party_shift() {
  const int m = enh_wide_margin_x();
  int k = 0;
  if (!party_k(&k)) {
    // At margin 0 this is 640 * 0.693 = 443.52, which rounds to 444 and gives a shift of 444 - 388
    // = 56.
    const float scaled = (float(2 * m) + 640.0f) * 0.693f;
    k = arm::f2i(scaled + 0.5f) - m - 388;
  }
  // The limits apply to a TRX_PARTY_K value too, so an override cannot leave the range 0 to m +
  // 144.
  return std::max(std::min(k, m + 144), 0);
}

// ---- Rules on a binding ----------------------------------------------------------

namespace ctrlui_rules {

int in_battle(const CtrlUiBinding& b) {
  const uint64_t gc = game(b);
  return gc != 0 && b.mem.i32(gc + b.off->scene) == 4 ? 1 : 0;
}

// Gives a usable row count and height even when the party count is missing or outside 1..5, by
// taking 5. Five rows are 21 high, and four or fewer are 26 because of the upper clamp.
void band_rows(const CtrlUiBinding& b, int* count, int* row_height) {
  const uint64_t at = b.party_count_address != nullptr ? b.party_count_address() : 0;
  const int32_t raw = at != 0 ? b.mem.i32(at) : 5;
  // Logs on a change of the raw count, not on each call.
  if (raw != b.state->logged_party_count) {
    b.state->logged_party_count = raw;
    log_printf("ctrlui: battle band, g_ActivePartyCount %d\n", raw);
  }
  *count = raw >= 1 && raw <= 5 ? raw : 5;
  *row_height = std::clamp(105 / *count, 21, 26);
}

int band_place(const CtrlUiBinding& b, uint64_t list, int x, int width) {
  const CtrlUiOffsets& o = *b.off;
  const int y = kBandY + enh_wide_margin_y();
  int count = 0, row = 0;
  band_rows(b, &count, &row);
  // Without a list the caller still gets the band's y, and the remembered band window is
  // unchanged.
  if (list == 0) return y;
  const float w = float(width), h = float(row);
  b.mem.put<float>(list + o.item_x, float(x));
  b.mem.put<float>(list + o.item_y, float(y));
  b.mem.put<float>(list + o.item_w, w);
  // Five rows give 5 * 21 + 4 = 109 and four give 4 * 26 + 4 = 108, so the band is never taller
  // than 109.
  b.mem.put<float>(list + o.item_h, float(count * row + 4));
  // Row width and height, followed by half of each, so the last two must follow any change to the
  // first two.
  const float item[4] = {w, h, w * 0.5f, h * 0.5f};
  for (int i = 0; i < 4; ++i) b.mem.put<float>(list + o.list_item[i], item[i]);
  b.mem.put<int32_t>(list + o.list_first_row, 0);
  // is_band_window later recognises the list by this address.
  b.state->band_window = list;
  return y;
}

// Collects the windows that party_shift_apply moves. Duplicates are not added again, and once the
// array is full further records are dropped.
void note_window(const CtrlUiBinding& b, uint64_t record) {
  if (record == 0) return;
  CtrlUiBandState& s = *b.state;
  const int32_t now = b.frame();
  if (now - s.shift_frame > kShiftWindowFrames) s.shift_count = 0;
  // Refreshed for duplicates as well, so the list expires only after a quiet spell and not while
  // windows keep being noted.
  s.shift_frame = now;
  for (int i = 0; i < s.shift_count; ++i)
    if (s.shift_records[i] == record) return;
  if (s.shift_count < kCtrlUiShiftRecords) s.shift_records[s.shift_count++] = record;
}

// Moves the noted windows by the difference between the wanted and the applied shift, so repeated
// calls do not add up. Going from 56 to 73 moves them by 17, and turning the look off moves them
// back by the full applied amount.
void party_shift_apply(const CtrlUiBinding& b) {
  const CtrlUiOffsets& o = *b.off;
  CtrlUiBandState& s = *b.state;
  const int k = ctrlui_active() != 0 ? ctrlui_party_shift() : 0;
  if (k == s.shift_applied || s.shift_count == 0) return;
  // Checks every sprite before anything is written. One missing or busy sprite postpones the whole
  // move, and shift_applied stays unchanged so that a later call tries again.
  for (int i = 0; i < s.shift_count; ++i) {
    const uint64_t sprite = b.mem.ptr(s.shift_records[i] + o.battler_sprite);
    if (sprite == 0 || b.mem.u8(sprite + o.sprite_busy) != 0) return;
  }
  const int delta = k - s.shift_applied;
  for (int i = 0; i < s.shift_count; ++i) {
    const uint64_t record = s.shift_records[i];
    const uint64_t sprite = b.mem.ptr(record + o.battler_sprite);
    b.mem.put<int32_t>(record + o.battler_base_x, arm::add(b.mem.i32(record + o.battler_base_x), delta));
    // The sprite's own positions move along with the record's base x, keeping the two in step.
    for (uint32_t f : o.sprite_pos) b.mem.put<float>(sprite + f, b.mem.f32(sprite + f) + float(delta));
  }
  s.shift_applied = k;
}

// The window remembered by band_place matches in any scene, but the status list only in battle.
int is_band_window(const CtrlUiBinding& b, uint64_t record) {
  if (record == 0) return 0;
  if (record == b.state->band_window) return 1;
  return in_battle(b) != 0 && record == b.mem.ptr(game(b) + b.off->status_list) ? 1 : 0;
}

int window_slot(const CtrlUiBinding& b, uint64_t record) {
  // Empty slots hold record 0, so looking up 0 would otherwise match one of them.
  if (record == 0) return -1;
  for (int i = 0; i < kCtrlUiWindowSlots; ++i)
    if (b.state->slots[i].record == record) return i;
  return -1;
}

// Squeezes a window into the band and saves its geometry the first time. Placing it again computes
// from the saved values, so a window saved at x 100 goes to 104 each time instead of creeping
// right.
void window_place(const CtrlUiBinding& b, uint64_t record) {
  if (record == 0) return;
  const CtrlUiOffsets& o = *b.off;
  int slot = window_slot(b, record);
  if (slot < 0) {
    // Slot 0 is the one taken over when no slot is empty.
    slot = 0;
    for (int i = 0; i < kCtrlUiWindowSlots; ++i) {
      if (b.state->slots[i].record == 0) {
        slot = i;
        break;
      }
    }
    CtrlUiWindowSlot& s = b.state->slots[slot];
    s.record = record;
    // These reads must come before the writes below, which overwrite the same fields.
    s.x = b.mem.f32(record + o.item_x);
    s.y = b.mem.f32(record + o.item_y);
    s.width = b.mem.f32(record + o.item_w);
    s.height = b.mem.f32(record + o.item_h);
    for (int i = 0; i < 4; ++i) s.item[i] = b.mem.f32(record + o.list_item[i]);
    s.first_row = b.mem.i32(record + o.list_first_row);
  }
  const CtrlUiWindowSlot& s = b.state->slots[slot];
  b.mem.put<float>(record + o.item_x, s.x + 4.0f);
  b.mem.put<float>(record + o.item_y, float(kBandY + enh_wide_margin_y()));
  b.mem.put<float>(record + o.item_h, 109.0f);
  b.mem.put<int32_t>(record + o.list_first_row, 0);
  // Rows become half as high, and the half-height entry follows: a saved height of 52 gives 26 and
  // 13.
  b.mem.put<float>(record + o.list_item[1], s.item[1] * 0.5f);
  b.mem.put<float>(record + o.list_item[3], s.item[1] * 0.25f);
  b.mem.put<uint8_t>(record + o.list_band_flag, 1);
  set_window_icons(b, record, true);
}

// Does nothing for a window that window_place has no slot for, so a second call is harmless to the
// geometry.
void window_restore(const CtrlUiBinding& b, uint64_t record) {
  const int slot = window_slot(b, record);
  if (slot < 0) return;
  const CtrlUiOffsets& o = *b.off;
  CtrlUiWindowSlot& s = b.state->slots[slot];
  b.mem.put<float>(record + o.item_x, s.x);
  b.mem.put<float>(record + o.item_y, s.y);
  b.mem.put<float>(record + o.item_w, s.width);
  b.mem.put<float>(record + o.item_h, s.height);
  for (int i = 0; i < 4; ++i) b.mem.put<float>(record + o.list_item[i], s.item[i]);
  b.mem.put<int32_t>(record + o.list_first_row, s.first_row);
  set_window_icons(b, record, false);
  // s refers to the slot itself, so it is cleared only after its last value has been written back.
  s = CtrlUiWindowSlot{};
}

// Finds the item at `row` in the list's item-list child and scrolls it into view when the pick is
// new. Returns 0 when the child, the row or the item is absent.
uint64_t target_pick(const CtrlUiBinding& b, uint64_t list, int row) {
  const CtrlUiOffsets& o = *b.off;
  CtrlUiBandState& s = *b.state;
  // Repeating the same pick returns the item without touching the scroll. A call with list 0
  // resets this memory, so the next real pick scrolls again.
  const bool same = s.pick_list == list && s.pick_row == row;
  s.pick_list = list;
  s.pick_row = row;
  if (list == 0) return 0;
  // The first child that is an item list.
  const uint64_t method = b.item_list_method();
  uint64_t control = 0;
  uint64_t node = b.mem.ptr(list + o.children);
  for (int n = 0; node != 0 && n < kMaxChildren && control == 0; ++n) {
    const uint64_t child = b.mem.ptr(node + o.node_payload);
    const uint64_t vtable = child != 0 ? b.mem.ptr(child) : 0;
    // The child's type is recognised by comparing the function in one vtable slot with the item
    // list's own method.
    if (vtable != 0 && b.mem.ptr(vtable + o.vtable_slot6) == method) control = child;
    node = b.mem.ptr(node + o.node_next);
  }
  if (control == 0) return 0;
  const uint64_t items = b.mem.ptr(control + o.items_array);
  if (row < 0 || items == 0 || row >= b.mem.i32(control + o.items_count)) return 0;
  // The array holds pointers, whose size depends on the binding.
  const uint64_t item = b.mem.ptr(items + uint64_t(row) * uint64_t(b.mem.pointer_bytes));
  if (same || item == 0) return item;
  const float c = b.mem.f32(control + o.items_scroll), y = b.mem.f32(item + o.item_y), h = b.mem.f32(item + o.item_h),
              view = b.mem.f32(control + o.items_height);
  float scroll = c;
  // Scroll is an offset added to an item's y. With a view of 105, an item at y 84 with height 26
  // ends at 110, so the scroll becomes 105 - 84 - 26 = -5. An item cut off at the top is aligned
  // with the top edge instead.
  if (c + y < 0.0f)
    scroll = -y;
  else if (view < y + h + c)
    scroll = view - y - h;
  // A positive offset would push the first row down from the top of the view.
  scroll = std::min(scroll, 0.0f);
  if (scroll != c) {
    b.mem.put<float>(control + o.items_scroll, scroll);
    log_printf("ctrlui: target pick scroll %.0f -> %.0f for member %d\n", double(c), double(scroll), row);
  }
  return item;
}

// Decides from an item's position, size, id and kind whether it counts as a hidden battle button.
// The first tests hold throughout battle, and the last depends on target selection.
int battle_button_hidden(const CtrlUiBinding& b, uint64_t item) {
  const CtrlUiOffsets& o = *b.off;
  if (item == 0 || in_battle(b) == 0) return 0;
  const float y = b.mem.f32(item + o.item_y);
  // Takes the margin back out of a shifted y, while 8 or less is used as it stands. With a margin
  // of 20, both 8 and 28 become 8, and 253 becomes 233.
  const float yy = y > 8.0f ? y - float(enh_wide_margin_y()) : y;
  if (yy == 8.0f && b.mem.f32(item + o.item_w) == 136.0f && b.mem.f32(item + o.item_h) == 40.0f) return 1;
  if (b.mem.f32(item + o.item_x) < -1000.0f) return 1;
  const int32_t id = b.mem.i32(item + o.item_id);
  if (ctrlui_active() != 0 && yy == 233.0f && id >= -5 && id <= -2) return 1;
  // During target selection only items of kind 163 on the 233 row are hidden by this test.
  if (b.mem.u8(game(b) + o.target_selection) != 0) return yy == 233.0f && b.mem.i32(item + o.item_kind) == 163 ? 1 : 0;
  return 0;
}

// Replaces the x argument of a text draw with the band's column position and adds the labels and
// the maximum that go with columns 1 and 3. A column outside 0..3 leaves the argument alone.
void band_text_x(const CtrlUiBinding& b, const CtrlUiTextCalls& k, const CtrlUiRegs& r, int column, int base,
                 uint64_t value) {
  if (column < 0 || column > 3) return;
  const int cb = ctrlui_band_column(enh_wide_margin_x());
  const int cx[4] = {cb + 142, cb + 145, cb + 191, 2 * cb + 250};
  // Read before the extra draws, which are handed the same context.
  const auto y = static_cast<int32_t>(r.arg(4));
  if (const uint64_t gc = game(b); gc != 0) {
    const int mp_x = base + 2 * cb + 191;
    if (column == 1) {
      k.draw_text(r.ctx, gc, "HP", base + cb + 80, y);
      k.draw_text(r.ctx, gc, "MP", mp_x, y);
    }
    // `value` is an address, not the number. The 9999 limit keeps the text to four digits, well
    // within the buffer.
    if (column == 3 && value != 0 && b.mem.u32(value) <= 9999) {
      char number[8];
      std::snprintf(number, sizeof number, "%" PRIu32, b.mem.u32(value));
      k.draw_text(r.ctx, gc, "/", mp_x + 62, y);
      int32_t w = k.host_text_width(r.ctx, number);
      // Estimates 8 per character when no width can be measured, so "120" counts as 24.
      if (w <= 0) w = 8 * int32_t(std::strlen(number));
      // Right-aligned: the number ends at mp_x + 97 however many digits it has.
      k.draw_text(r.ctx, gc, number, mp_x + 97 - w, y);
    }
  }
  // Done even without a game pointer. The cast through uint32_t keeps a negative x from
  // sign-extending into the upper half of the register.
  r.set_arg(3, uint64_t(uint32_t(base + cx[column])));
}

void band_mp_draw(const CtrlUiBinding& b, const CtrlUiTextCalls& k, void* ctx, uint64_t battle, uint64_t graphics) {
  const CtrlUiOffsets& o = *b.off;
  if (battle == 0 || graphics == 0) return;
  const uint64_t record = b.mem.ptr(battle + o.mp_record);
  if (record == 0) return;
  const uint64_t name = b.mem.ptr(record + o.mp_text);
  const int32_t most = b.mem.i32(record + o.mp_max), now = b.mem.i32(record + o.mp_value);
  const uint64_t gc = game(b);
  // All values are checked before the first draw, so the panel appears complete or not at all.
  if (name == 0 || most < 1 || most > 9999 || now < 0 || now > 9999 || gc == 0) return;
  const int m = enh_wide_margin_x();
  // The flag is raised for the window draw alone and put back to its former value, which need not
  // be 0.
  const int32_t was = *k.no_widen;
  *k.no_widen = 1;
  k.draw_window(ctx, gc, graphics, 4 - m, 255, 124, 109, 160);
  *k.no_widen = was;
  k.draw_game_text(ctx, gc, name, 16 - m, 261);
  k.draw_text(ctx, gc, "MP", 16 - m, 289);
  char values[16];
  std::snprintf(values, sizeof values, "%d/%d", now, most);
  int32_t w = k.host_text_width(ctx, values);
  if (w <= 0) w = 60;
  // Right-aligned to 116 - m: a width of 48 at margin 44 starts at 24.
  k.draw_text(ctx, gc, values, 116 - w - m, 313);
}

// Any value of `set` other than 1 writes -1 instead of table icons.
void window_icons(const CtrlUiBinding& b, uint64_t record, int set) { set_window_icons(b, record, set == 1); }

// Accepts x within 1.5 of either 124 or the tx that ctrlui_band_layout gives, and only in scene 4
// with the look's state exactly 1.
int band_target_x(int scene, float x) {
  if (ctrlui_active() != 1 || scene != 4) return 0;
  if (x > 122.5f && x < 125.5f) return 1;
  const int m = enh_wide_margin_x();
  const float column = static_cast<float>(2 * m - ctrlui_band_width(m) + 492);
  return x > column - 1.5f && x < column + 1.5f ? 1 : 0;
}

// Finds the highest visible pixel row of the active battler's current frame by following frame,
// part list, part references, cells and images down to the pixels. On failure it returns 0 and
// leaves *row unwritten.
int battler_sprite_top(const CtrlUiBinding& b, int* row) {
  const CtrlUiOffsets& o = *b.off;
  const PadUiMem& m = b.mem;
  const uint64_t gc = game(b);
  if (gc == 0) return 0;
  const uint64_t battler = m.ptr(gc + o.active_battler);
  const uint64_t sprite = battler != 0 ? m.ptr(battler + o.battler_sprite) : 0;
  if (sprite == 0) return 0;
  // Reads one table entry only when its bytes are readable.
  bool broken = false;
  // `broken` stays set once a lookup fails, which lets the caller tell failure from an address and
  // stop.
  const auto entry = [&](uint64_t table, int64_t index, uint64_t size) -> uint64_t {
    if (broken || table == 0 || index < 0) {
      broken = true;
      return 0;
    }
    const uint64_t at = table + uint64_t(index) * size;
    if (!b.readable(at, size)) {
      broken = true;
      return 0;
    }
    return at;
  };
  // A negative frame means the second frame field is used instead.
  int32_t frame = m.i32(sprite + o.sprite_frame);
  if (frame < 0) frame = m.i32(sprite + o.sprite_frame_fallback);
  if (frame < 0 || frame > 512) return 0;
  const uint64_t f = entry(m.ptr(sprite + o.sprite_frames), frame, 16);
  if (broken) return 0;
  const uint64_t list = entry(m.ptr(sprite + o.sprite_part_lists), m.i32(f + 4), 8);
  if (broken) return 0;
  const int16_t parts = m.get<int16_t>(list + 2);
  const int32_t first = m.i32(list + 4);
  if (parts < 1 || parts > 16) return 0;
  const uint64_t refs = m.ptr(sprite + o.sprite_part_refs), cells = m.ptr(sprite + o.sprite_cells),
                 images = m.ptr(sprite + o.sprite_images);
  // Starts above any accepted result, so a value still at 1000 means no visible pixel was found.
  int best = 1000;
  for (int p = 0; p < parts; ++p) {
    const uint64_t ref = entry(refs, int64_t(first) + p, 20);
    if (broken) return 0;
    const int16_t cell_index = m.get<int16_t>(ref), y_offset = m.get<int16_t>(ref + 4);
    // A negative cell index skips just this part, whereas an unreadable table entry ends the whole
    // search.
    if (cell_index < 0) continue;
    const uint64_t cell = entry(cells, cell_index, 10);
    if (broken) return 0;
    const int16_t image_index = m.get<int16_t>(cell), cx = m.get<int16_t>(cell + 2), cy = m.get<int16_t>(cell + 4),
                  cw = m.get<int16_t>(cell + 6), ch = m.get<int16_t>(cell + 8);
    const uint64_t slot = entry(images, image_index < 1 ? 0 : image_index, uint64_t(m.pointer_bytes));
    if (broken) return 0;
    const uint64_t image = m.ptr(slot);
    if (image == 0 || !b.readable(image, o.image_pixels + uint64_t(m.pointer_bytes))) return 0;
    if (m.i32(image + o.image_kind) != 2 || cw < 1 || cw > 128 || ch < 1 || ch > 128 || cx < 0 || cy < 0) continue;
    const uint32_t stride = m.u32(image + o.image_stride);
    const uint64_t pixels = m.ptr(image + o.image_pixels);
    // The stride must cover the cell's right edge, or a row would run into the next one.
    if (stride < 1 || stride > 4096 || stride < uint32_t(cx + cw) || pixels == 0) continue;
    // Stops at the best row so far, since lower rows cannot improve it: with best at -60, a part
    // starting at -64 has only four rows scanned.
    for (int r = 0; r < ch && r + y_offset < best; ++r) {
      // Pixel bytes follow a 4-byte lead and 256 colours of 4 bytes each: 4 + 1024 = 1028.
      const uint64_t line = pixels + 1028 + uint64_t(cy + r) * stride + uint64_t(cx);
      if (!b.readable(line, uint64_t(cw))) return 0;
      bool seen = false;
      for (int c = 0; c < cw && !seen; ++c) {
        const uint8_t index = m.u8(line + c);
        // Index 0 counts as empty without consulting its colour.
        if (index == 0) continue;
        const uint64_t colour = pixels + 4 + uint64_t(index) * 4;
        if (!b.readable(colour, 4)) return 0;
        // A pixel is visible when its colour's fourth byte is not zero, so index 5 is decided by
        // the byte at pixels + 27.
        seen = m.u8(colour + 3) != 0;
      }
      if (seen) {
        best = r + y_offset;
        break;
      }
    }
  }
  if (best >= 1000) return 0;
  *row = best;
  return 1;
}

}  // namespace ctrlui_rules

// Drops the saved geometry without writing it back, so windows already placed keep their band
// shape.
void ctrlui_band_reset_for_tests() { g_ctrlui_band = CtrlUiBandState{}; }
