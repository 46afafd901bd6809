/*
 * Keeps menu labels and layout records fitting while the command window is narrowed.
 * textfit_cmd_window_update does the layout half: it measures the row labels, steps the narrowing,
 * updates the layout table and carries the new rectangles over to menu widgets and recorded list
 * items. textfit_hook does the drawing half, setting a text scale at a draw call and ending it at
 * the next instruction. Both halves share g_textfit; the code here finds the game's objects and
 * checks table bounds before handing them to the rule functions.
 */
#include "enhance/textfit_layout.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui_scene.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/tracked_block.h"
#include "render/layout.h"
#include "runtime/arith.h"
#include "runtime/game_object.h"
#include "runtime/guest_access.h"
#include "runtime/java_state.h"
#include "runtime/log.h"

TextFitState g_textfit;

namespace {
constexpr int32_t kCommandFirst = kTextFitCommandFirst, kCommandRows = kTextFitCommandRows;
constexpr int32_t kMessage = LayoutTable::kMessage;

GameClass* game() {
  const uint64_t g = guest_game_object();
  return g != 0 ? guest_ptr<GameClass>(g) : nullptr;
}

// The layout table as far as its count and its game allocation reach.
LayoutTable layout() {
  const GameClass* g = game();
  if (g == nullptr || g->layout_table == 0) return {};
  const uint64_t table = g->layout_table;
  // The count is stored high byte first, so bytes 01 37 mean 311 records; they start after these
  // two bytes.
  int64_t n = static_cast<int64_t>(guest_read<uint8_t>(table) << 8 | guest_read<uint8_t>(table + 1));
  if (const uint64_t end = tracked_block_end(table); end != 0)
    n = std::min<int64_t>(n, end >= table + 2 ? static_cast<int64_t>((end - table - 2) / LayoutTable::kRecordSize) : 0);
  return {guest_ptr<uint8_t>(table), n};
}

// The text of a message id, or 0 beyond the message table.
uint64_t message_text(uint32_t id) {
  const GameClass* g = game();
  if (g == nullptr) return 0;
  const MyLocalStringArray& a = g->system_messages;
  if (a.entries == 0 || id >= static_cast<uint32_t>(std::max(a.count, 0))) return 0;
  // Entries are 8 bytes wide, so an allocation of 80 bytes holds ids 0 to 9 whatever the count
  // says.
  if (const uint64_t end = tracked_block_end(a.entries); end != 0 && (end - a.entries) / 8 <= id) return 0;
  return guest_read<uint64_t>(a.entries + 8 * static_cast<uint64_t>(id));
}

// The field menu when it is open (and no save scene is).
MenuClass* open_menu(bool allow_save_scene = false) {
  GameClass* g = game();
  if (g == nullptr || g->menu.is_open == 0) return nullptr;
  if (!allow_save_scene && g->save_scene_open != 0) return nullptr;
  return &g->menu;
}

bool narrowed_with_shrink() { return textfit_narrowed_with_shrink(g_textfit); }

void measure_labels(const LayoutTable& t) {
  if (!t.has(kCommandFirst + kCommandRows - 1)) return;
  uint16_t labels[kCommandRows];
  for (int i = 0; i < kCommandRows; ++i) labels[i] = t.u16(kCommandFirst + i, kMessage);
  // Nothing is measured again while the rows show the same message ids and a shrink is known.
  if (g_textfit.labels_known && g_textfit.shrink >= 0 && std::equal(labels, labels + kCommandRows, g_textfit.labels))
    return;
  int32_t widths[kCommandRows];
  for (int i = 0; i < kCommandRows; ++i) {
    widths[i] = enh_text_width(message_text(labels[i]));
    if (widths[i] < 1) return;  // the last shrink stays in force
  }
  // The ids are stored only after the widths are accepted, so a refused measurement is tried again
  // on the next call.
  if (!textfit_labels_measured(g_textfit, widths)) return;
  std::copy(labels, labels + kCommandRows, g_textfit.labels);
  g_textfit.labels_known = true;
  enh_log("enh: cmd window label width %d -> shrink %d row w %d\n", g_textfit.widest, g_textfit.shrink,
          g_textfit.row_width);
}

void item_lists_apply() {
  for (int k = 0; k < 2; ++k) {
    TextFitItemList& l = g_textfit.lists[k];
    if (l.item == 0) continue;
    const uint64_t it = l.item;
    // The game may have reused or moved the item. Unless its first word, id, x and width are all
    // as last seen, the record is dropped and nothing is written through it.
    if (guest_read<uint64_t>(it) != l.first_word || guest_read<int32_t>(it + 0x8) != l.id ||
        guest_read<float>(it + 0x28) != l.written_x || guest_read<float>(it + 0x30) != l.written_w) {
      l = TextFitItemList{};
      continue;
    }
    float nx = 0, nw = 0;
    // The target comes from the recorded x and width, not the current ones, so repeated calls do
    // not add up.
    textfit_item_target(g_textfit, k, l.x, l.w, &nx, &nw);
    if (nx == l.written_x && nw == l.written_w) continue;
    const int32_t subs = guest_read<int32_t>(it + 0xac);
    // A count outside 1 to 16 is not walked. Sub-items follow only if they had the item's old
    // width, so this must run before written_w changes.
    for (int32_t i = 0; subs >= 1 && subs <= 16 && i < subs; ++i) {
      const uint64_t sub = guest_read<uint64_t>(it + 0xb0 + 8 * static_cast<uint64_t>(i));
      if (sub != 0 && guest_read<float>(sub + 0x30) == l.written_w) guest_write<float>(sub + 0x30, nw);
    }
    guest_write<float>(it + 0x28, nx);
    guest_write<float>(it + 0x30, nw);
    l.written_x = nx;
    l.written_w = nw;
    enh_log("enh: item list %d x %g w %g\n", k, static_cast<double>(nx), static_cast<double>(nw));
  }
}

void print_notices() { textfit_print_notices(g_textfit); }
void end_scale() { textfit_scale_end(g_textfit); }

// Scales the label when it is wider than its space.
void fit(uint64_t text, int32_t space, int32_t anchor) {
  // Also clears a scale left from an earlier draw when this label needs none.
  end_scale();
  if (space <= 0 || text == 0) return;
  textfit_scale_fit(g_textfit, enh_text_width(text), space, anchor);
}

bool has_line_feed(uint64_t text) {
  return text != 0 && std::strchr(reinterpret_cast<const char*>(text), '\n') != nullptr;
}
int32_t anchor_of(uint32_t flags, bool centre_only) { return textfit_anchor(flags, centre_only); }
}  // namespace

int enh_layout_id_shift(int x, int scope) { return textfit_shift_ids(g_textfit, layout(), x, scope); }

void enh_layout_scope(bool enter, int x) { textfit_scope_on(g_textfit, layout(), enter, x); }

void textfit_member_scope(bool enter) {
  if (!narrowed_with_shrink()) return;
  const MenuClass* m = open_menu();
  if (m == nullptr || (m->mode != 0 && m->mode != 7 && m->mode != 9)) return;
  // last_x is the position given to the latest textfit_cmd_window_update, so the shift follows
  // that call.
  enh_layout_id_shift(g_textfit.last_x, enter ? 2 : 3);
}

bool textfit_cmd_narrowed() { return g_textfit.narrowed; }

bool enh_layout_shift_wanted(int x) { return textfit_shift_wanted(g_textfit, x); }

void textfit_cmd_window_update(int x, bool active) {
  TextFitState& s = g_textfit;
  const LayoutTable t = layout();
  // Measured first so that a new shrink is already seen by the comparison with last_shrink below.
  if (active) measure_labels(t);
  textfit_narrow_step(s, active);
  const bool same = s.narrowed == s.last_narrowed && s.shrink == s.last_shrink && x == s.last_x;
  LayoutRect before[kCommandRows] = {};
  const bool rows = t.has(kCommandFirst + kCommandRows - 1);
  // Read before the table is updated below; the widgets are matched against these.
  if (!same && rows)
    for (int i = 0; i < kCommandRows; ++i) before[i] = layout_rect(t, kCommandFirst + i);
  enh_layout_id_shift(x, 0);
  textfit_rows_apply(s, t, s.narrowed);
  if (!same && rows)
    if (GameClass* g = game(); g != nullptr)
      for (MenuWidgetEntry& e : g->menu.widget) {
        if (e.id < kCommandFirst || e.id >= kCommandFirst + kCommandRows) continue;
        const int i = e.id - kCommandFirst;
        // Only a widget that still has its row's old rectangle follows; one placed elsewhere is
        // left alone.
        if (!(LayoutRect{e.x, e.y, e.w, e.h} == before[i])) continue;
        const LayoutRect now = layout_rect(t, e.id);
        e.x = now.x;
        e.y = now.y;
        e.w = now.w;
        e.h = now.h;
      }
  item_lists_apply();
  s.last_narrowed = s.narrowed;
  s.last_shrink = s.shrink;
  s.last_x = x;
}

// The item's current x and width become the base for later targets, so it has to be recorded while
// they are still the unadjusted ones.
void textfit_label_record(int list, uint64_t item) {
  if ((list != 0 && list != 1) || item == 0) return;
  TextFitItemList& l = g_textfit.lists[list];
  l.item = item;
  l.first_word = guest_read<uint64_t>(item);
  l.id = guest_read<int32_t>(item + 0x8);
  l.x = l.written_x = guest_read<float>(item + 0x28);
  l.w = l.written_w = guest_read<float>(item + 0x30);
}

void textfit_layout_draw(GuestContext* ctx) {
  // Kept for textfit_hook, which at the DrawLayoutData addresses fits only layout 311.
  g_textfit.drawing_layout_id = guest_int(ctx, 2);
  end_scale();
}

// Each address that starts a scale has its end 4 bytes on, at the next instruction. Returns false
// for addresses it does not know.
bool textfit_hook(GuestContext* ctx, uint64_t pc) {
  print_notices();
  switch (pc) {
    case 0x3ac788:
    case 0x3ac7ec: {  // JobsMenuButton::Draw
      const uint64_t text = guest_pointer(ctx, 2), button = guest_pointer(ctx, 19);
      if (has_line_feed(text)) return true;
      const uint32_t flags = guest_uint(ctx, 5);
      const int32_t width = arm::f2i(guest_read<float>(button + 0x30));
      int32_t space = width - guest_int(ctx, 3) - 2;
      // With this flag a button 160 wide leaves 88, or 156 when the byte at 0xb4 is 0.
      if ((flags & 2) != 0) space = width - 72 + (guest_read<uint8_t>(button + 0xb4) == 0 ? 68 : 0);
      fit(text, space, anchor_of(flags, false));
      return true;
    }
    case 0x3e8500:
    case 0x3e8600:
    case 0x3e8728: {  // GameClass::DrawLayoutData
      const uint64_t text = guest_pointer(ctx, 2);
      if (g_textfit.drawing_layout_id != 311 || has_line_feed(text)) return true;
      fit(text, 480 - guest_int(ctx, 3), anchor_of(guest_uint(ctx, 5), false));
      return true;
    }
    case 0x3f4ed0:
    case 0x3f4edc: {  // the list drawer's member-info labels
      const uint64_t text = guest_pointer(ctx, 2);
      if (has_line_feed(text)) return true;
      uint32_t flags = guest_uint(ctx, 5) & 0xff;
      const float box_x = guest_float(ctx, 12), box_w = guest_float(ctx, 14);
      const int32_t bx = arm::f2i(box_x), bw = arm::f2i(box_w);
      if ((flags & 2) != 0 && ctrlui_band_target_x(box_x) != 0) {
        // x is moved and the low three flag bits become 1 before x3 is read, so the space below is
        // computed for the new position. Only the low byte of x5 changes.
        guest_set_word(ctx, 3, static_cast<uint32_t>(bx + 38));
        flags = (flags & ~7u) | 1u;
        ctx->x[5] = (ctx->x[5] & ~uint64_t{0xff}) | flags;
      }
      const int32_t x3 = guest_int(ctx, 3);
      const uint64_t owner = guest_pointer(ctx, 27);
      const bool wide_gap = owner != 0 && guest_read<int32_t>(owner + 0x14) > 0;
      const bool focus = guest_pointer(ctx, 20) != 0 && guest_read<uint8_t>(guest_pointer(ctx, 20) + 0xb1) != 0;
      int32_t space = 0;
      // Flag 4 leaves the space at 0, which means no scaling. Flag 2 takes twice the shorter side:
      // a box at 100, width 200, with x3 at 200 gives 2 * min(92, 90) = 180, or 160 with focus.
      // Otherwise the text runs towards the right edge: x3 at 138 leaves 152.
      if ((flags & 4) == 0) {
        if ((flags & 2) != 0)
          space = 2 * std::min(x3 - bx - 8, bx + bw - x3 - 10) - (focus ? 20 : 0);
        else
          space = bx + bw - (wide_gap ? 56 : 10) - x3 - (focus ? 22 : 0);
      }
      fit(text, space, anchor_of(flags, true));
      return true;
    }
    case 0x40a5d8: {  // MenuClass::DrawMainMenu
      const int32_t room = guest_int(ctx, 25);
      if (room >= 5) fit(guest_pointer(ctx, 1), room - 4, anchor_of(guest_uint(ctx, 4), true));
      return true;
    }
    case 0x40d8a4:  // MenuClass::DrawMagic
      fit(guest_pointer(ctx, 1), 148, 0);
      return true;
    case 0x3ac78c:
    case 0x3ac7f0:
    case 0x3e8504:
    case 0x3e8604:
    case 0x3e872c:
    case 0x3f4ed4:
    case 0x3f4ee0:
    case 0x40a5dc:
    case 0x40d8a8:
      end_scale();
      return true;
    default:
      return false;
  }
}

void textfit_save_layout(bool on) { textfit_save_layout_on(g_textfit, layout(), on); }

void textfit_save_info_layout() {
  // The save scene is allowed here, and a closed menu passes false instead of skipping the call.
  const MenuClass* m = open_menu(true);
  textfit_save_info_layout_on(g_textfit, layout(), ctrlui_active() == 1 && m != nullptr && m->mode == 15,
                              java_language());
}

void textfit_menu_row_patch() {
  const MenuClass* m = open_menu(true);
  textfit_menu_row_patch_on(g_textfit, layout(),
                            ctrlui_active() == 1 && m != nullptr && m->mode == 8 && m->config_page == 0);
}

int saveinfo_hook(GuestContext* ctx, uint64_t pc) {
  // The flag is set for just the one instruction between these two addresses; the third address
  // replaces the arrow's y in float register 1.
  if (pc == 0x3ee8bc) {
    g_textfit.saveinfo_confirm = true;
  } else if (pc == 0x3ee8c0) {
    g_textfit.saveinfo_confirm = false;
  } else if (pc == 0x3f6460) {
    guest_set_float(ctx, 1, saveinfo_arrow_y(guest_float(ctx, 1)));
  }
  return 0;
}

float saveinfo_arrow_y(float y) { return saveinfo_arrow_y_on(g_textfit, y); }

void textfit_reset_for_tests() { g_textfit = TextFitState{}; }
