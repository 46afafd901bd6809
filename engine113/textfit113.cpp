// The text fit's 1.1.3 attachment: the shared rules (enhance/textfit_table.h)
// over the 1.1.3 layout table, widgets and menu items, reached through the
// controller UI's address guard.
#include "engine113/textfit113.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/padui_scene113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/textfit_table.h"
#include "enhance/wide_state.h"
#include "runtime/arith.h"
#include "runtime/java_state.h"
#include "runtime/log.h"

namespace {

// GameClass fields.
constexpr uint32_t kLayoutTable = 0x488dc, kTextTable = 0x488a4, kWidgets = 0x3285c;
constexpr uint32_t kMenuOpen = 0x3204c, kMenuMode = 0x3205c, kSubState = 0x32074, kSaveScene = 0x48a58;
// A widget's first five words are its layout id, x, y, width and height, as widgets_follow reads
// them.
constexpr int kWidgetCount = 32, kWidgetSize = 24;
// MenuItem fields.
constexpr uint32_t kItemId = 0x04, kItemX = 0x1c, kItemW = 0x24, kItemSubCount = 0x9c, kItemSubs = 0xa0;
// The set low bit selects Thumb state for the call.
constexpr uint32_t kGetStringWidth = 0x100750c9;

// State shared by the hooks and the update functions. The graphics pointer is noted at one hook
// site and used at later ones, so the sites depend on the order in which the game reaches them.
struct TextFit113 {
  TextFitState fit;
  bool labels_cached = false;
  uint32_t labels[kTextFitCommandRows] = {};
  uint32_t graphics = 0;  // of the DrawLayoutData or place name drawn last
  bool busy[3] = {};      // the layout-scope functions' re-entry flags
};
TextFit113 g_tf;

uint32_t game() { return cui_game_class_113(); }

// The layout table, only as far as its count lies inside guest memory.
LayoutTable layout() {
  // The address is summed in 64 bits, here and below, so that adding an offset cannot wrap round
  // to low guest memory.
  const uint32_t g = game();
  if (g == 0) return {};
  const uint32_t table = cui_load<uint32_t>(uint64_t{g} + kLayoutTable);
  if (table == 0) return {};
  // The two count bytes are checked on their own first, because the table's full size is not known
  // until they are read.
  const uint8_t* head = cui_at(table, 2);
  if (head == nullptr) return {};
  // The count is big-endian: bytes 0x01 0x40 mean 320 records.
  const int64_t count = head[0] << 8 | head[1];
  // A count that reaches beyond guest memory yields an empty table instead of a partly usable one.
  uint8_t* all = cui_at(table, 2 + LayoutTable::kRecordSize * uint64_t(count));
  return all != nullptr ? LayoutTable(all, count) : LayoutTable();
}

// The text's length when it ends inside the memory the guard lets the host
// read (a stack's gap ends it too); false otherwise.
bool text_span(uint32_t text, uint32_t* length) {
  // Memory is checked one 64 KiB block at a time, and a block is searched only after its check.
  // For text at 0x1234fff0 the first step covers 16 bytes, up to 0x12350000. The 64-bit end lets
  // the loop stop at 4 GiB without wrapping.
  constexpr uint64_t kBlock = 0x10000, kEnd = uint64_t{1} << 32;
  const uint8_t* base = guest_memory_base();
  if (base == nullptr || text == 0) return false;
  for (uint64_t at = text; at < kEnd;) {
    const uint64_t end = std::min((at / kBlock + 1) * kBlock, kEnd);
    if (!guest_range_ok_113(static_cast<uint32_t>(at), end - at)) return false;
    if (const void* zero = std::memchr(base + at, 0, end - at)) {
      *length = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - (base + text));
      return true;
    }
    at = end;
  }
  return false;
}

// Text that cannot be read counts as having no line feed; text_width then gives 0 for the same
// text.
bool has_line_feed(uint32_t text) {
  uint32_t n = 0;
  if (!text_span(text, &n)) return false;
  const uint8_t* p = cui_at(text, n);
  return p != nullptr && std::memchr(p, '\n', n) != nullptr;
}

// A thread without a guest context of its own borrows the main one.
GuestContext113* context() {
  GuestContext113* ctx = guest_current_context_113();
  return ctx != nullptr ? ctx : guest_main_context_113();
}

// KelGraphics3D::GetStringWidth with every register given back; 1..399, else 0.
int32_t text_width(GuestContext113* ctx, uint32_t graphics, uint32_t text) {
  // The text's end is found before the guest function is called, so that function is not handed a
  // string running into unreadable memory.
  uint32_t n = 0;
  if (ctx == nullptr || graphics == 0 || !text_span(text, &n)) return 0;
  // The hooks stop the game in the middle of a function that still needs its argument registers,
  // so all sixteen words are copied and put back round the call.
  uint32_t saved[16];
  std::memcpy(saved, ctx->r, sizeof saved);
  const auto width = static_cast<int32_t>(guest_call_113(ctx, kGetStringWidth, {graphics, text}));
  std::memcpy(ctx->r, saved, sizeof saved);
  return width >= 1 && width <= 399 ? width : 0;
}

// The label texts of layout entries 51..60; false when one is missing.
bool label_texts(const LayoutTable& t, uint32_t* texts) {
  const uint32_t g = game();
  const bool first_byte = t.has(0) && t.byte(0, -2) != 0;  // the table's own first byte (its count's high byte)
  if (!t.has(kTextFitCommandFirst + kTextFitCommandRows - 1) || !first_byte || g == 0) return false;
  const uint32_t table = cui_load<uint32_t>(uint64_t{g} + kTextTable);
  if (table == 0 || cui_load<uint32_t>(uint64_t{g} + kCuiGraphics113) == 0) return false;
  for (int i = 0; i < kTextFitCommandRows; ++i) {
    // The layout entry holds an index into a table of 32-bit text pointers: message 70 is read at
    // table + 280.
    texts[i] =
        cui_load<uint32_t>(uint64_t{table} + 4 * uint64_t{t.u16(kTextFitCommandFirst + i, LayoutTable::kMessage)});
    if (texts[i] == 0) return false;
  }
  return true;
}

// Measures the ten command labels and hands the widths to the shared rules, which derive the
// shrink from them. Nothing changes while a label is missing.
void measure_labels(const LayoutTable& t) {
  uint32_t texts[kTextFitCommandRows];
  if (!label_texts(t, texts)) return;
  // Measuring calls guest code for each label, so it is skipped while the shrink is known and the
  // text pointers are the same. The pointers are compared, not the characters.
  if (g_tf.labels_cached && g_tf.fit.shrink >= 0 && std::equal(texts, texts + kTextFitCommandRows, g_tf.labels)) return;
  int32_t widths[kTextFitCommandRows];
  GuestContext113* ctx = context();
  for (int i = 0; i < kTextFitCommandRows; ++i) {
    uint32_t n = 0;
    widths[i] = text_span(texts[i], &n) ? cui_string_width(ctx, texts[i]) : 0;
  }
  // The pointers are cached only once the widths are accepted; after a refusal the next active
  // update measures again.
  if (!textfit_labels_measured(g_tf.fit, widths)) return;
  std::copy(texts, texts + kTextFitCommandRows, g_tf.labels);
  g_tf.labels_cached = true;
  if (textfit_log_on(g_tf.fit))
    enh_log("enh: cmd window label width %d -> shrink %d row w %d\n", g_tf.fit.widest, g_tf.fit.shrink,
            g_tf.fit.row_width);
}

// The widgets of the command window that still show the rows as they were.
void widgets_follow(const LayoutTable& t, const LayoutRect* before) {
  // Moves widgets already built from the old rows, which would otherwise keep their former
  // rectangles after the layout table changes. The caller must take the old rectangles before it
  // edits the table.
  const uint32_t g = game();
  if (g == 0) return;
  uint8_t* w = cui_at(uint64_t{g} + kWidgets, kWidgetCount * kWidgetSize);
  if (w == nullptr) return;
  for (int k = 0; k < kWidgetCount; ++k) {
    int32_t e[5];
    std::memcpy(e, w + kWidgetSize * k, sizeof e);
    if (e[0] < kTextFitCommandFirst || e[0] >= kTextFitCommandFirst + kTextFitCommandRows) continue;
    // An exact match with the old row is required, so a widget that the game has placed elsewhere
    // is left alone.
    if (!(LayoutRect{e[1], e[2], e[3], e[4]} == before[e[0] - kTextFitCommandFirst])) continue;
    const LayoutRect now = layout_rect(t, e[0]);
    const int32_t v[4] = {now.x, now.y, now.w, now.h};
    // Writes the four rectangle words after the id; the id and the last word at offset 20 stay as
    // they are.
    std::memcpy(w + kWidgetSize * k + 4, v, sizeof v);
  }
}

// Brings the two recorded item lists to the position and width that the present narrowing asks
// for, and remembers what was written so that the next pass can recognise it.
void item_lists_apply() {
  for (int k = 0; k < 2; ++k) {
    TextFitItemList& l = g_tf.fit.lists[k];
    if (l.item == 0) continue;
    const uint64_t it = l.item;
    // A list is known by its guest address alone, and that memory may since hold something else.
    // Unless its first word, id, x and width are all as last seen, the record is dropped and
    // nothing is written.
    if (cui_load<uint32_t>(it) != l.first_word || cui_load<int32_t>(it + kItemId) != l.id ||
        cui_load<float>(it + kItemX) != l.written_x || cui_load<float>(it + kItemW) != l.written_w) {
      l = TextFitItemList{};
      continue;
    }
    float nx = 0, nw = 0;
    // The target comes from the stored base values, not from the current ones, so repeated updates
    // do not add up.
    textfit_item_target(g_tf.fit, k, l.x, l.w, &nx, &nw);
    if (nx == l.written_x && nw == l.written_w) continue;
    const int32_t subs = cui_load<int32_t>(it + kItemSubCount);
    const uint32_t array = cui_load<uint32_t>(it + kItemSubs);
    // A sub-item count outside 1..16 or a null array skips the sub-items, while the list itself is
    // still updated.
    for (int32_t i = 0; subs >= 1 && subs <= 16 && array != 0 && i < subs; ++i) {
      const uint32_t sub = cui_load<uint32_t>(uint64_t{array} + 4 * uint64_t(i));
      // Sub-items as wide as the list follow it; others keep their width. The comparison needs the
      // old written_w, so that is replaced after the loop.
      if (sub != 0 && cui_load<float>(uint64_t{sub} + kItemW) == l.written_w)
        cui_store<float>(uint64_t{sub} + kItemW, nw);
    }
    cui_store<float>(it + kItemX, nx);
    cui_store<float>(it + kItemW, nw);
    l.written_x = nx;
    l.written_w = nw;
    enh_log("enh: item list %d x %g w %g\n", k, static_cast<double>(nx), static_cast<double>(nw));
  }
}

// The menu mode while the menu is open and no save scene is; else -1.
int32_t menu_mode(bool allow_save_scene) {
  const uint32_t g = game();
  // The callers compare the result with modes of 0 and above, so -1 matches none of them.
  if (g == 0 || cui_load<uint8_t>(uint64_t{g} + kMenuOpen) == 0) return -1;
  if (!allow_save_scene && cui_load<uint8_t>(uint64_t{g} + kSaveScene) != 0) return -1;
  return cui_load<int32_t>(uint64_t{g} + kMenuMode);
}

bool look_active() { return ctrlui_active() == 1; }

// ---- Text fit ------------------------------------------------------------------------------
enum FitKind { kEntry, kLayoutText, kListLabel, kMagicCategory, kPlaceName, kEnd };

// Offsets count from the guest stack pointer as it stands at the hooked instruction, so each one
// is valid for its own site.
uint32_t stack_word(GuestContext113* ctx, uint32_t offset) { return cui_load<uint32_t>(uint64_t{ctx->r[13]} + offset); }
float stack_float(GuestContext113* ctx, uint32_t offset) { return std::bit_cast<float>(stack_word(ctx, offset)); }

// Any earlier scale is ended first, so that an early return leaves the text at its normal size. A
// width of 0 from text_width is passed on for the shared rules to handle.
void fit(GuestContext113* ctx, uint32_t graphics, uint32_t text, int32_t space, int32_t anchor) {
  textfit_scale_end(g_tf.fit);
  if (space <= 0 || text == 0) return;
  textfit_scale_fit(g_tf.fit, text_width(ctx, graphics, text), space, anchor);
}

// Fits a menu list label in one of two ways: moved beside the controller band's target, or centred
// on the x the game chose. It may change the arguments of the call about to run.
void list_label(GuestContext113* ctx) {
  const uint32_t graphics = ctx->r[1], text = ctx->r[2];
  uint32_t flags = stack_word(ctx, 4);
  if ((flags & 2) == 0) return;
  const float a = stack_float(ctx, 0x70), b = stack_float(ctx, 0xcc);
  // The left and right edges of the item. The right edge is summed as a float before conversion,
  // so the fractions of both parts count.
  const int32_t ia = arm::f2i(a), iab = arm::f2i(a + b);
  if (ctrlui_band_target_x_113(b) != 0) {
    // The label starts 38 from the left edge and keeps 10 free at the right: with a = 100 and b =
    // 200, x is 138 and the space is 152, ending at 290.
    ctx->r[3] = static_cast<uint32_t>(ia + 38);
    flags = (flags & ~7u) | 1u;
    // The hooked call takes its flags from the stack, so the new value has to be stored there
    // before the call runs. The low three bits become 1.
    cui_store<uint32_t>(uint64_t{ctx->r[13]} + 4, flags);
    // Text with a line feed still gets the new position and flags, but no scaling.
    if (!has_line_feed(text)) fit(ctx, graphics, text, iab - ia - 48, 0);
    return;
  }
  if (has_line_feed(text)) return;
  const bool battle = look_active() && padui_game_scene_113() == 4;
  const int32_t m = battle ? 30 : 8, n = battle ? -30 : -10;
  const auto x = static_cast<int32_t>(ctx->r[3]);
  // Centred text can grow evenly to both sides, so its space is twice the smaller distance. For
  // edges 100 and 300 and x = 200 that is 2 * min(92, 90) = 180, or 140 with the battle margins.
  fit(ctx, graphics, text, 2 * std::min(x - ia - m, iab + n - x), 1);
}

// Prepares the scale for the text call at the hooked address and then lets the original
// instruction run. The matching kEnd site ends the scale after the call.
int fit_hook(GuestContext113* ctx, uint32_t, uint64_t kind) {
  textfit_print_notices(g_tf.fit);
  switch (kind) {
    case kEntry:
      g_tf.graphics = ctx->r[1];
      // The text sites further on in the drawing function rely on this id and on the graphics
      // pointer noted above, so both are stored on entry.
      g_tf.fit.drawing_layout_id = static_cast<int32_t>(ctx->r[2]);
      textfit_scale_end(g_tf.fit);
      break;
    case kLayoutText:
      // Layout entry 311 alone is fitted here, into the room between its x and 480: x = 400 leaves
      // 80.
      if (g_tf.fit.drawing_layout_id == 311 && !has_line_feed(ctx->r[2]))
        fit(ctx, g_tf.graphics, ctx->r[2], 480 - static_cast<int32_t>(ctx->r[3]),
            textfit_anchor(stack_word(ctx, 4), true));
      break;
    case kListLabel:
      list_label(ctx);
      break;
    case kMagicCategory:
      // No graphics pointer is taken from this call; the one noted by the last layout or place
      // name drawing serves for measuring.
      fit(ctx, g_tf.graphics, ctx->r[1], 148, 0);
      break;
    case kPlaceName:
      g_tf.graphics = ctx->r[0];
      fit(ctx, g_tf.graphics, ctx->r[1], 164, textfit_anchor(stack_word(ctx, 0), true));
      break;
    default:
      break;
  }
  return kJitHookRunOriginal;
}

void end_hook(GuestContext113*, uint32_t, uint64_t) { textfit_scale_end(g_tf.fit); }

}  // namespace

// Brings layout rows, widgets and item lists into line with the present narrowing and shift x. The
// last applied values are kept at the end so that the next call can tell what changed.
void textfit_cmd_window_update_113(int x, bool active) {
  TextFitState& s = g_tf.fit;
  const LayoutTable t = layout();
  if (active) measure_labels(t);
  textfit_narrow_step(s, active);
  // Leaves early if nothing is applied now and nothing was applied last time. The first call after
  // narrowing or the shift ends still goes on, which lets the rows be put back.
  if (!s.narrowed && !s.last_narrowed && x == 0 && s.last_x == 0) return;
  const bool same = s.narrowed == s.last_narrowed && s.shrink == s.last_shrink && x == s.last_x;
  const bool rows = t.has(kTextFitCommandFirst + kTextFitCommandRows - 1);
  // The rectangles are taken before the shift and the row change below, as widgets_follow
  // identifies widgets by them.
  LayoutRect before[kTextFitCommandRows] = {};
  if (!same && rows)
    for (int i = 0; i < kTextFitCommandRows; ++i) before[i] = layout_rect(t, kTextFitCommandFirst + i);
  enh_layout_id_shift_113(x, 0);
  textfit_cmd_rows_apply_113(s.narrowed);
  if (!same && rows) widgets_follow(t, before);
  // Runs even when nothing else changed, because a list may have been recorded since the last
  // update.
  item_lists_apply();
  s.last_narrowed = s.narrowed;
  s.last_shrink = s.shrink;
  s.last_x = x;
}

int enh_cmd_narrow_on_113() { return g_tf.fit.narrowed ? 1 : 0; }

int enh_layout_id_shift_113(int x, int scope) { return textfit_shift_ids(g_tf.fit, layout(), x, scope); }

void textfit_cmd_rows_apply_113(bool on) { textfit_rows_apply(g_tf.fit, layout(), on); }

// Shifts the entries on the way into the member drawing and back on the way out, using the x of
// the last update. Scope 2 enters and 3 leaves; menu modes other than 0, 7 and 9 are left alone.
void textfit_member_scope_113(bool enter) {
  if (!textfit_narrowed_with_shrink(g_tf.fit)) return;
  const int32_t mode = menu_mode(false);
  if (mode != 0 && mode != 7 && mode != 9) return;
  enh_layout_id_shift_113(g_tf.fit.last_x, enter ? 2 : 3);
}

// Remembers an item list for item_lists_apply: its identity, its present values, and the base
// values with the shrink taken out.
void textfit_label_record_113(int slot, uint32_t item) {
  if ((slot != 0 && slot != 1) || item == 0) return;
  TextFitItemList& l = g_tf.fit.lists[slot];
  const auto shrink = static_cast<float>(textfit_narrowed_shrink(g_tf.fit));
  l.item = item;
  l.first_word = cui_load<uint32_t>(item);
  l.id = cui_load<int32_t>(uint64_t{item} + kItemId);
  l.written_x = cui_load<float>(uint64_t{item} + kItemX);
  l.written_w = cui_load<float>(uint64_t{item} + kItemW);
  // With a shrink of 10, slot 1 at x 110 and width 190 has the base 100 and 200, while slot 0
  // keeps its x and a width of 110 becomes 100.
  l.x = slot == 1 ? l.written_x - shrink : l.written_x;
  l.w = slot == 1 ? l.written_w + shrink : l.written_w - shrink;
}

void textfit_save_layout_113(bool on) { textfit_save_layout_on(g_tf.fit, layout(), on); }

void textfit_menu_row_patch_113() {
  const uint32_t g = game();
  // Needs menu mode 8 with sub-state 0, and holds during a save scene too. In any other state the
  // same call passes false to the shared rules.
  const bool on = look_active() && menu_mode(true) == 8 && g != 0 && cui_load<int32_t>(uint64_t{g} + kSubState) == 0;
  textfit_menu_row_patch_on(g_tf.fit, layout(), on);
}

void textfit_save_info_layout_113() {
  textfit_save_info_layout_on(g_tf.fit, layout(), look_active() && menu_mode(true) == 15, java_language());
}

void saveinfo_confirm_set_113(bool flag) { g_tf.fit.saveinfo_confirm = flag; }

// Three sites share this hook. The first two bracket the member list's drawing with the confirm
// flag; the third changes the arrow's y on the guest stack before the original instruction uses
// it.
int textfit_saveinfo_hook_113(GuestContext113* ctx, uint32_t, uint64_t site) {
  if (site == kSaveInfoMembers) {
    saveinfo_confirm_set_113(true);
  } else if (site == kSaveInfoAfterMembers) {
    saveinfo_confirm_set_113(false);
  } else if (site == kSaveInfoDownArrow) {
    const float y = cui_load<float>(ctx->r[13]);
    cui_store<float>(ctx->r[13], saveinfo_arrow_y_on(g_tf.fit, y));
  }
  return kJitHookRunOriginal;
}

// Wraps a whole guest function: adjusts the layout, calls the function itself, then undoes the
// adjustment. This way the undo happens wherever the guest function returns.
int textfit_scope_hook_113(GuestContext113* ctx, uint32_t address, uint64_t which) {
  // The call below goes to the hooked address again. The busy flag lets that inner call run the
  // original instead of entering the hook without end.
  if (which > 2 || g_tf.busy[which]) return kJitHookRunOriginal;
  // Read once, so that entering and leaving shift by the same amount even if the margin changes
  // during the call.
  const int x = enh_wide_margin_x();
  if (which != kScopeMemberInfo && !textfit_shift_wanted(g_tf.fit, x)) return kJitHookRunOriginal;
  if (which == kScopeMemberInfo)
    textfit_member_scope_113(true);
  else
    textfit_scope_on(g_tf.fit, layout(), true, x);
  {
    // The destructor clears the flag however the block is left; a flag that stayed set would
    // switch this scope off from then on.
    struct Flag {
      bool& on;
      ~Flag() { on = false; }
    } flag{g_tf.busy[which]};
    g_tf.busy[which] = true;
    const uint32_t argc = which == kScopeMainMenu ? 3 : which == kScopeInitItems ? 2 : 4;
    // The arguments are copied out of the registers before the guest call reuses them.
    const uint32_t args[4] = {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3]};
    // The low bit selects Thumb state, and the result goes into r0, where the guest caller expects
    // it.
    ctx->r[0] = static_cast<uint32_t>(guest_call_113(ctx, address | 1u, argc, args));
  }
  if (which == kScopeMemberInfo)
    textfit_member_scope_113(false);
  else
    textfit_scope_on(g_tf.fit, layout(), false, x);
  // The function has already run in the call above; running the original now would execute it a
  // second time.
  return kJitHookReturn;
}

namespace {
constexpr EnhHookRow113 kSaveInfoRows[] = {
    {0xcbc9e, false, false, false, "DrawSaveSlotInfo: member list draw (backlog #2)", textfit_saveinfo_hook_113,
     nullptr, nullptr, kSaveInfoMembers},
    {0xcbca2, false, false, false, "DrawSaveSlotInfo: after the member list", textfit_saveinfo_hook_113, nullptr,
     nullptr, kSaveInfoAfterMembers},
    {0xd190a, false, false, false, "JobsMenuItemListControl::Draw: down arrow (backlog #2)", textfit_saveinfo_hook_113,
     nullptr, nullptr, kSaveInfoDownArrow},
};
constexpr EnhHookRow113 kScopeRows[] = {
    {0xe1bcc, false, false, false, "MenuClass::DrawMainMenu(ws)", textfit_scope_hook_113, nullptr, nullptr,
     kScopeMainMenu},
    {0xd2a64, false, false, false, "MenuClass::InitMenuItemCtrl(ws)", textfit_scope_hook_113, nullptr, nullptr,
     kScopeInitItems},
    {0xcc554, false, false, false, "GameClass::DrawMemberInfo(ws)", textfit_scope_hook_113, nullptr, nullptr,
     kScopeMemberInfo},
};
}  // namespace

// The span refers to a constant array with static storage, so callers may keep it.
std::span<const EnhHookRow113> textfit_saveinfo_rows_113() { return kSaveInfoRows; }
std::span<const EnhHookRow113> textfit_scope_rows_113() { return kScopeRows; }

void textfit_install_scope_hooks_113() {
  for (const EnhHookRow113& row : kScopeRows) enh_hook_row_install_113(row);
}

void textfit_install_hooks() {
  textfit_print_notices(g_tf.fit);
  struct Site {
    uint32_t offset;
    int kind;
    const char* name;
  };
  // Each fitted call is paired with a kEnd site 4 bytes on, as 0xc7754 with 0xc7758, so the scale
  // covers that one call. A new text site needs its own kEnd; the function entry has none, as it
  // sets no scale.
  static constexpr Site kSites[] = {
      {0xc7444, kEntry, "textfit: DrawLayoutData entry"},
      {0xc7754, kLayoutText, "textfit: DrawLayoutData DrawString"},
      {0xc778a, kLayoutText, "textfit: DrawLayoutData DrawStringMultiLine"},
      {0xc7758, kEnd, "textfit: after it"},
      {0xc778e, kEnd, "textfit: after it"},
      {0xd042e, kListLabel, "textfit: JobsMenuListControl label (multi-line)"},
      {0xd0444, kListLabel, "textfit: JobsMenuListControl label"},
      {0xd0432, kEnd, "textfit: after it"},
      {0xd0448, kEnd, "textfit: after it"},
      {0xe4770, kMagicCategory, "textfit: DrawMagic category DrawString"},
      {0xe4774, kEnd, "textfit: after it"},
      {0xe1f46, kPlaceName, "textfit: DrawMainMenu place name"},
      {0xe1f4a, kEnd, "textfit: after it"},
  };
  for (const Site& s : kSites) {
    // The end sites need no say in what runs next and use a plain pre-hook; the others pass their
    // kind as the hook's data and return kJitHookRunOriginal.
    if (s.kind == kEnd)
      jit_hook_pre(kGuestLibraryBase + s.offset, end_hook, 0, s.name);
    else
      jit_hook_replace(kGuestLibraryBase + s.offset, fit_hook, static_cast<uint64_t>(s.kind), s.name);
  }
}

bool textfit_text_span_113(uint32_t text, uint32_t* length) { return text_span(text, length); }

#if TRX_TEST_HOOKS
void textfit_reset_for_tests_113() { g_tf = TextFit113{}; }
bool textfit_scaling_113() { return g_tf.fit.scale_pending; }
#endif
