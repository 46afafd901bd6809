/*
 * Changes the game's registers and memory at fixed code addresses so that messages, battles,
 * touch, scrolling and menus fit a canvas larger than 640 by 384. enh_text_hook() gets the pc,
 * offers it to textfit_hook() first, then to the field-message sites, then to one switch for the
 * rest. Opening a message stores its shift and joined text in g_enh_text, and the later sites of
 * that message read them back; a shift of -1 turns their edits off. The enemy shift and the battle
 * translation live in g_wide and follow the same pattern: one site sets them, later ones use or
 * undo them.
 */
#include "enhance/enh_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/enh_frame.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/textfit_layout.h"
#include "enhance/textfit_rules.h"
#include "enhance/wide_rules.h"
#include "enhance/wide_state.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.h"
#include "render/layout.h"
#include "runtime/arith.h"
#include "runtime/game_object.h"
#include "runtime/guest_access.h"
#include "runtime/hook_switches.h"
#include "runtime/log.h"

EnhTextState g_enh_text;

// Leaves g_wide alone, so the enemy record and battle translation kept there survive this reset.
void enh_text_reset_for_tests() { g_enh_text = EnhTextState{}; }

namespace {

EnhTextState& st() { return g_enh_text; }
bool verbose() { return g_wide.verbose; }

// GameClass fields.
constexpr uint64_t kFieldSystem = 0x44c90;
// Offset into the object that kFieldSystem points at, not into the game object itself; read as one
// byte.
constexpr uint64_t kLinesPerPage = 0x70;
// FieldClass and BattleClass fields.
constexpr uint64_t kFieldLines = 0x370;
// The line array is a 64-bit pointer with its 32-bit count right behind it; both must be written
// together when the array is replaced. kNoShiftFlags is a byte of which only the bit of value 4 is
// tested.
constexpr uint64_t kBattleLines = 0x7d80, kBattleLineCount = 0x7d88, kNoShiftFlags = 0x7de8;
// Battlers lie inline in the battle object, 2112 bytes apart: battler 2 starts at 0x1a8 + 2 * 2112
// = 0x1228. kSide and kBaseX count from the start of a battler.
constexpr uint64_t kBattlers = 0x1a8, kBattlerSize = 2112, kSide = 0x14, kBaseX = 0x63c;
// MenuClass widget entries: x at +0x8a8 and y at +0x8ac past x8.
constexpr uint64_t kWidgetX = 0x8a8, kWidgetY = 0x8ac;

// The lines of a field message page: the field's system byte, 3 without one.
int32_t lines_per_page() {
  const uint64_t game = guest_game_object();
  if (game == 0) return 3;
  const uint64_t system = guest_read<uint64_t>(game + kFieldSystem);
  return system != 0 ? guest_read<uint8_t>(system + kLinesPerPage) : 3;
}

char** line_array(uint64_t table) { return guest_ptr<char*>(table); }

// A line made longer: a new game allocation holding the old text.
char* resize_line(void*, char* line, int32_t size) {
  // The longer line has to come from the game's allocator, because lines are later released one by
  // one with enh_game_free().
  const uint64_t moved = enh_game_string_move(guest_addr(line), size);
  return moved != 0 ? guest_ptr<char>(moved) : nullptr;
}

// A new array of `count` lines from `take` (the old line's address, or 0
// for a new empty line) and `spare` empty slots after them; 0 with
// everything new freed when an allocation fails.
template <typename Take>
uint64_t build_lines(int32_t count, int32_t spare, Take take) {
  // One 8-byte guest pointer per slot, the spare ones included. The spare slots are zeroed first,
  // so the array never exposes leftover memory as a line pointer.
  const uint64_t table = enh_game_alloc((count + spare) * 8);
  if (table == 0) return 0;
  for (int32_t i = count; i < count + spare; ++i) guest_write<uint64_t>(table + 8 * static_cast<uint64_t>(i), 0);
  for (int32_t i = 0; i < count; ++i) {
    uint64_t line = take(i);
    if (line == 0) {
      // A blank line gets its own one-byte allocation holding just the terminator, so it can be
      // freed like any other line.
      line = enh_game_alloc(1);
      if (line == 0) {
        // Undo for a failure at row i. take() is asked again to tell new rows from old ones, so it
        // must give the same answer for the same row each time. With rows A, 0, B, 0 and a failure
        // at row 3, only row 1 is freed; A and B still belong to the old array.
        for (int32_t j = 0; j < i; ++j)
          if (take(j) == 0) enh_game_free(guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(j)));
        enh_game_free(table);
        return 0;
      }
      guest_write<uint8_t>(line, 0);
    }
    guest_write<uint64_t>(table + 8 * static_cast<uint64_t>(i), line);
  }
  return table;
}

// The text's hard line breaks joined into `buffer`; the buffer when that
// changed the text, else the text.
uint64_t joined(uint64_t text, char* buffer, int32_t size) {
  if (text == 0) return text;
  // The source text is not modified. The buffer is a member of g_enh_text at each call, so the
  // address handed to the game stays valid after the hook returns, until the next join into the
  // same buffer.
  return textfit_join_lines(guest_ptr<const char>(text), buffer, static_cast<size_t>(size)) ? guest_addr(buffer) : text;
}

// ---- Field messages ------------------------------------------------------------------------

void field_message_open(GuestContext* ctx) {
  log_test_hook_ignored("TRX_TEST_FMSG_FILE");
  log_test_hook_ignored("TRX_TEST_FIELD_NARROW");
  EnhTextState& s = st();
  // -1 means no widening for this message. A margin of 0 still counts as active, which is why the
  // later tests are for a negative shift and not for zero.
  s.field_shift = enh_widetext_active() ? enh_wide_margin_x() : -1;
  g_wide.message_shift = s.field_shift >= 0;
  enh_hooks_on_update();
  // Cleared before the early returns, so a message without text or without widening can't inherit
  // the paragraph marks of the one before.
  s.mark_count = 0;
  if (s.field_shift < 0) return;
  // Line width in w22: a margin of 60 gives 556 + 120 = 676. The sites at 0x3c556c and 0x3c5614
  // use the same sum and have to agree with it.
  guest_set_word(ctx, 22, static_cast<uint32_t>(556 + 2 * s.field_shift));
  const uint64_t text = guest_pointer(ctx, 2);
  if (text == 0) return;
  // The marks are taken from the text as it came in; after joined() the pointer in x2 may lead to
  // a copy whose hard line breaks are gone.
  s.mark_count = textfit_paragraph_marks(guest_ptr<const char>(text), lines_per_page(), s.marks, kMessageMarks);
  guest_set_pointer(ctx, 2, joined(text, s.field_text, kFieldTextBuffer));
}

// The page layout of the message's lines: paragraphs that start a page get
// blank lines before them. All or nothing. The slots the game keeps past
// the lines (x28 - x21: the previous page's lines it carries over) stay.
void field_message_pages(GuestContext* ctx, uint64_t field, int32_t count, int32_t k) {
  EnhTextState& s = st();
  const uint64_t table = guest_read<uint64_t>(field + kFieldLines);
  char** lines = line_array(table);
  // page_starts maps each output row to an input line; a value outside 0 to count - 1 stands for a
  // blank row. Rows that map to themselves throughout mean there is nothing to rebuild.
  const int32_t n = textfit_page_starts(lines, count, k, s.marks, s.mark_count, s.page_starts, kMessageLinesMax);
  bool same = n == count;
  for (int32_t i = 0; same && i < n; ++i) same = s.page_starts[i] == i;
  if (same || n < 1) return;
  // x28 is the slot total and x21 the lines in use. With x21 = 5 and x28 = 7 there are 2 spare
  // slots; if paging gives 8 lines, x21 becomes 8 and x28 becomes 10. The clamp keeps an odd
  // register value from giving a negative or huge array.
  const int32_t spare = std::clamp(guest_int(ctx, 28) - count, 0, kMessageLinesMax);
  const uint64_t fresh = build_lines(n, spare, [&](int32_t i) {
    const int32_t from = s.page_starts[i];
    return from >= 0 && from < count ? guest_addr(lines[from]) : uint64_t{0};
  });
  // Nothing old has been touched up to here, so a failed allocation leaves the message as it was.
  if (fresh == 0) return;
  // Lines move to the new array by address. The ones no output row refers to are freed here, and
  // this has to happen before the table goes, since `lines` reads from that table.
  std::memset(s.kept, 0, sizeof s.kept);
  for (int32_t i = 0; i < n; ++i)
    if (s.page_starts[i] >= 0 && s.page_starts[i] < count) s.kept[s.page_starts[i]] = 1;
  for (int32_t i = 0; i < count; ++i)
    if (s.kept[i] == 0) enh_game_free(guest_addr(lines[i]));
  enh_game_free(table);
  // The field pointer and both registers change together; the game goes on with the counts in x21
  // and x28, which must describe the new array.
  guest_write<uint64_t>(field + kFieldLines, fresh);
  guest_set_word(ctx, 21, static_cast<uint32_t>(n));
  guest_set_word(ctx, 28, static_cast<uint32_t>(n + spare));
  if (verbose()) log_printf("widetext: field message %d -> %d lines (blank page pads, %d per page)\n", count, n, k);
}

// Runs once the lines have been split, with the field in x20 and the line count in x21. The
// line-start fix is applied even when paging is skipped afterwards, which happens when bit 0 of
// x25 is set or the page size is outside 1 to 8. The upper limit on count also protects the fixed
// arrays field_message_pages() indexes by line.
void field_message_lines(GuestContext* ctx) {
  const uint64_t field = guest_pointer(ctx, 20);
  const uint64_t table = guest_read<uint64_t>(field + kFieldLines);
  const int32_t count = guest_int(ctx, 21);
  if (table == 0 || count < 2 || count > kMessageLinesMax) return;
  textfit_fix_line_starts(line_array(table), count, resize_line, nullptr);
  const int32_t k = lines_per_page();
  if ((ctx->x[25] & 1) != 0 || k < 1 || k > 8) return;
  field_message_pages(ctx, field, count, k);
}

// The field-message sites other than the opening one; false for a pc that
// is none of them.
bool field_message_site(GuestContext* ctx, uint64_t pc) {
  const int32_t shift = st().field_shift;
  // `in` is how far x positions are moved and `wide` how much widths grow: a shift of 60 gives 140
  // and 120, so a 640 wide area becomes 760. Both are meaningful only for a shift of 0 or more,
  // which the check before the second switch ensures.
  const int32_t in = shift + 80, wide = 2 * shift;
  auto sub = [&](int n, int32_t d) { guest_set_word(ctx, n, static_cast<uint32_t>(guest_int(ctx, n) - d)); };
  auto set = [&](int n, int32_t v) { guest_set_word(ctx, n, static_cast<uint32_t>(v)); };
  switch (pc) {
    case 0x3c46f0:
      return true;
    case 0x3c4718:
      // Joins only while x2 still equals x19; any other pointer in x2 is left as it is.
      if (shift >= 0 && guest_pointer(ctx, 2) == guest_pointer(ctx, 19))
        guest_set_pointer(ctx, 2, joined(guest_pointer(ctx, 2), st().field_text, kFieldTextBuffer));
      return true;
    case 0x3c471c:
      if (shift >= 0) field_message_lines(ctx);
      return true;
    default:
      break;
  }
  // With widening off, the whole address range is reported as handled with no register changed.
  // Since this claims the range, the opening site at 0x3c46a4 must be dispatched before this
  // function.
  if (shift < 0) return pc >= 0x3c4000 && pc <= 0x3c5fff;
  switch (pc) {
    case 0x3c4abc:
      set(23, guest_int(ctx, 23) + shift);
      return true;
    case 0x3c527c:
    case 0x3c57d4:
      // Incoming floats are moved right by `in`, whereas the integer x positions at the sites
      // below are moved left by the same amount.
      guest_set_float(ctx, 0, guest_float(ctx, 0) + static_cast<float>(in));
      return true;
    case 0x3c535c:
      sub(2, in);
      return true;
    case 0x3c5398:
    case 0x3c5590:
      sub(3, in);
      return true;
    case 0x3c5434:
    case 0x3c5818:
      sub(2, in);
      set(4, 640 + wide);
      return true;
    case 0x3c548c:
      sub(1, in);
      set(3, 636 + wide);
      return true;
    case 0x3c556c:
      set(23, 556 + wide);
      set(22, 557 + wide);
      return true;
    case 0x3c5614:
      set(8, 556 + wide);
      set(9, 557 + wide);
      return true;
    case 0x3c563c:
      sub(22, in);
      return true;
    case 0x3c5680: {
      // Points the copy at a larger buffer: x0 is the destination, x3 its size and x2 the length
      // limit. The zero fill together with the limit of one less than the size leaves a terminator
      // after the longest text. The flag tells 0x3c568c that the swap took place.
      EnhTextState& s = st();
      std::memset(s.draw_text, 0, sizeof s.draw_text);
      guest_set_pointer(ctx, 0, guest_addr(s.draw_text));
      guest_set_int64(ctx, 3, kDrawTextBuffer);
      ctx->x[2] = std::min<uint64_t>(ctx->x[2], kDrawTextBuffer - 1);
      s.draw_text_handed = true;
      return true;
    }
    case 0x3c568c:
      // Second half of the swap: x2 must name the buffer filled through 0x3c5680. The flag is used
      // up here, so reaching this site without that one leaves x2 alone.
      if (st().draw_text_handed) guest_set_pointer(ctx, 2, guest_addr(st().draw_text));
      st().draw_text_handed = false;
      return true;
    default:
      return pc >= 0x3c4000 && pc <= 0x3c5fff;
  }
}

// ---- Battle messages -----------------------------------------------------------------------

void battle_message_open(GuestContext* ctx) {
  log_test_hook_ignored("TRX_TEST_BMSG_FILE");
  EnhTextState& s = st();
  // Set to off before the checks, so a null text or disabled widening also turns off the width,
  // line and x edits that follow for this message.
  s.battle_shift = -1;
  const uint64_t text = guest_pointer(ctx, 1);
  if (!enh_widetext_active() || text == 0) return;
  // The shift is stored even when joining changes nothing, because the later sites need it for
  // short messages too.
  s.battle_shift = enh_wide_margin_x();
  const uint64_t now = joined(text, s.battle_text, kBattleTextBuffer);
  if (now == text) return;
  guest_set_pointer(ctx, 1, now);
  if (verbose()) log_printf("widetext: battle message reflowed, dx %d\n", s.battle_shift);
}

// The width of a battle message line at the font's size.
void battle_message_width(GuestContext* ctx, bool log) {
  const int32_t shift = st().battle_shift;
  // Only a width of -1 is replaced; an explicit width passed in w3 stays.
  if (shift < 0 || guest_int(ctx, 3) != -1) return;
  const uint64_t font = guest_pointer(ctx, 1);
  float size = font != 0 ? guest_read<float>(font + 0x10) : 20.0f;
  // Written as a negated range test so that NaN also falls back to 20.
  if (!(size >= 4.0f && size <= 80.0f)) size = 20.0f;
  // Scales the width at size 20 to the current size and keeps 2 percent in reserve. With shift 60
  // and size 20 that is 650 * 0.98 = 637 before conversion; at size 10 it is half of that, 318.5.
  const int32_t w = arm::f2i(static_cast<float>(530 + 2 * shift) * size / 20.0f * 0.98f);
  guest_set_word(ctx, 3, static_cast<uint32_t>(w));
  if (log && verbose()) log_printf("widetext: width %d at size 20 (font size now %.1f)\n", w, size);
}

// Speaker lines start a page of 4: blank lines before them. All or nothing.
void battle_message_lines(GuestContext* ctx) {
  if (st().battle_shift < 0) return;
  const uint64_t battle = guest_pointer(ctx, 20);
  const uint64_t table = guest_read<uint64_t>(battle + kBattleLines);
  const int32_t count = guest_read<int32_t>(battle + kBattleLineCount);
  if (table == 0 || count < 2 || count > kMessageLinesMax) return;
  char** lines = line_array(table);
  const int fixes = textfit_fix_line_starts(lines, count, resize_line, nullptr);
  int32_t* pads = st().page_starts;
  // pads[i] is the number of blank rows to put before line i, and w the row total with them. Pages
  // have a fixed 4 lines here, unlike field messages, which ask the game.
  const int32_t w = textfit_page_padding(lines, count, 4, pads);
  if (verbose()) log_printf("widetext: %d lines (%d with page starts), %d line-start fix(es)\n", count, w, fixes);
  // No padding means no rebuild, and a total of 256 or more would not fit the local array below.
  if (w <= count || w >= 256) return;
  // Output row -> input line, -1 for a pad.
  int32_t from[256];
  // Pads {0, 0, 2} with w = 5 give from = {0, 1, -1, -1, 2}: the third line moves to row 4, the
  // start of the second page.
  for (int32_t i = 0, r = 0; i < count; ++i) {
    for (int32_t p = 0; p < pads[i] && r < w; ++p) from[r++] = -1;
    if (r < w) from[r++] = i;
  }
  const uint64_t fresh = build_lines(w, 0, [&](int32_t r) { return from[r] >= 0 ? guest_addr(lines[from[r]]) : 0; });
  if (fresh == 0) return;
  // The old lines live on in the new array by address, so only the array that held them is freed.
  enh_game_free(table);
  guest_write<uint64_t>(battle + kBattleLines, fresh);
  guest_write<int32_t>(battle + kBattleLineCount, w);
}

// Only the exact x of 120 is replaced, so other positions pass through. The result is measured
// from the widened left edge: a margin of 60 gives 40 - 60 = -20.
void battle_line_x(GuestContext* ctx) {
  if (st().battle_shift >= 0 && guest_int(ctx, 3) == 120)
    guest_set_word(ctx, 3, static_cast<uint32_t>(40 - enh_wide_margin_x()));
}

// ---- Battle scene and enemies --------------------------------------------------------------

uint64_t battler(uint64_t battle, int i) { return battle + kBattlers + kBattlerSize * static_cast<uint64_t>(i); }
bool is_enemy(uint64_t b) { return b != 0 && guest_read<int32_t>(b + kSide) == 1; }
int32_t enemy_shift() { return g_wide.enemy.shift; }

// Needs the shift stored at 0x39b4b8. A set bit of value 4 in the battle's flags cancels it, and
// since the zero stays in the record, script_move() and the site at 0x397934 do nothing for that
// battle either.
void enemies_placed(GuestContext* ctx) {
  const uint64_t battle = guest_pointer(ctx, 19);
  WideEnemyRecord& r = g_wide.enemy;
  const bool kept = (guest_read<uint8_t>(battle + kNoShiftFlags) & 4) != 0;
  if (r.shift == 0 || kept) r.shift = 0;
  for (int i = 0; i < kWideBattlers; ++i) {
    const uint64_t b = battler(battle, i);
    // Enemies move left and the other side stays. The record takes the value after the move: an
    // enemy at 200 with shift 60 is written and recorded as 140.
    if (r.shift != 0 && is_enemy(b)) guest_write<int32_t>(b + kBaseX, guest_read<int32_t>(b + kBaseX) - r.shift);
    r.base_x[i] = guest_read<int32_t>(b + kBaseX);
  }
  r.battle = battle;
  r.scene = enh_current_scene();
  if (verbose()) log_printf("enh: after InitBtlStatus back %d s %d\n", kept ? 1 : 0, r.shift);
}

// Scripts give x in unshifted terms, so an enemy's target needs the same shift as its base
// position; without it the enemy would jump by the shift at its first scripted move. For x 200 and
// shift 60 the target is 140.
void script_move(GuestContext* ctx, int battler_reg, int x_reg) {
  const int32_t s = enemy_shift();
  if (s == 0 || !is_enemy(guest_pointer(ctx, battler_reg))) return;
  const int32_t x = guest_int(ctx, x_reg);
  guest_set_word(ctx, x_reg, static_cast<uint32_t>(x - s));
  if (verbose()) log_printf("enh: script move x %d -> %d\n", x, x - s);
}

void battle_translate(GuestContext* ctx, bool look_site) {
  if (look_site && ctrlui_active() == 1) g_wide.battle_draw_look = true;
  const int y = enh_wide_margin_y();
  // Two sites lead here. A nonzero battle_translate means the matrix call is already open, so the
  // second arrival must not open or translate again.
  if (y <= 0 || g_wide.battle_translate != 0.0f) return;
  const uint64_t g = guest_pointer(ctx, 19);
  enh_g3d_matrix(g, 0);
  enh_g3d_translate(g, 0.0f, static_cast<float>(y));
  g_wide.battle_translate = static_cast<float>(y);
}

void battle_translate_end(GuestContext* ctx) {
  // Closes the matrix opened in battle_translate(), and only if one was opened; the two calls must
  // stay paired. Resetting the value to 0 lets the next frame start over.
  if (g_wide.battle_translate != 0.0f) {
    enh_g3d_matrix(guest_pointer(ctx, 19), 2);
    g_wide.battle_translate = 0.0f;
  }
  g_wide.battle_draw_look = false;
  const int m = enh_wide_margin_x();
  // When the usable margin is smaller than the full one, drawing from here on is widened only that
  // far: a margin of 40 gives 720 / 640 = 1.125. The flag makes the site at 0x385424 put the full
  // canvas ratio back.
  if (m < enh_wide_full_margin_x(g_wide)) {
    gl_set_frame_widen_x(static_cast<float>(640 + 2 * m) / 640.0f);
    st().limited_widening = true;
  }
}

// ---- Touch and scroll ----------------------------------------------------------------------

// Touch 0's point in game units (verbose lines only).
bool touch_point(float* x, float* y) {
  const uint64_t view = graphics_state().view;
  if (view == 0) return false;
  const KelTouchPanel& t = guest_ptr<KelView>(view)->touch_panel;
  *x = (t.position[0].x - t.offset.x) * t.output_scale.x;
  *y = (t.position[0].y - t.offset.y) * t.output_scale.y;
  return true;
}

// Logs only and changes no guest state. x0 holds the touch panel and w10 the rectangle's index,
// widened with its sign before the address is computed.
void touch_hit(GuestContext* ctx, bool start) {
  if (!verbose()) return;
  const uint64_t rect = guest_pointer(ctx, 0) + offsetof(KelTouchPanel, rects) +
                        sizeof(TouchRect) * static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 10)));
  const TouchRect& r = *guest_ptr<TouchRect>(rect);
  log_printf("enh: touch hit%s %g %g rect %g %g %g %g id %d\n", start ? " start" : "", guest_float(ctx, 0),
             guest_float(ctx, 1), r.x, r.y, r.w, r.h, r.id);
}

void card_y(GuestContext* ctx) {
  const float h = guest_float(ctx, 12);
  // Half a unit of tolerance over 384, so a view of normal height isn't altered by rounding.
  if (!(h > 384.5f)) return;
  // Remaps a fraction of the full height to a fraction of the centred 384 units. For h = 480, 0.1
  // becomes (-48 + 48) / 384 = 0 and 0.9 becomes (-48 + 432) / 384 = 1; touches in the extra room
  // fall outside 0 to 1.
  const float s0 = ((h - 384.0f) * -0.5f + guest_float(ctx, 0) * h) / 384.0f;
  guest_set_float(ctx, 0, s0);
  float tx = 0, ty = 0;
  if (!verbose() || !touch_point(&tx, &ty)) return;
  const int32_t card = arm::f2i(s0 / h * guest_float(ctx, 1) - 26.0f);
  log_printf("enh: card y H %g touch %g card %d -> %s\n", h, ty, card,
             std::fabs(ty - static_cast<float>(card)) <= 36.0f ? "HIT" : "miss");
}

// 32 n - ceil(v - 0.001): the scroll range of a map of n tiles in a view of v.
int32_t scroll_range(GuestContext* ctx) {
  const int32_t n = guest_int(ctx, 23);
  const float v = guest_read<float>(guest_pointer(ctx, 21) - 0xdc0c);
  // Taking off 0.001 before rounding up keeps float noise from costing a unit: a view of 384.0005
  // counts as 384, not 385. With 20 tiles the range is 640 - 384 = 256; a map smaller than the
  // view gives a negative range.
  return arm::sub(arm::mul(32, n), arm::f2i(std::ceil(v - 0.001f)));
}

void scroll_limit(GuestContext* ctx, char axis) {
  const int32_t was = guest_int(ctx, 19), limit = scroll_range(ctx);
  // The 64-bit write extends the sign, so a negative limit stays negative for code that reads all
  // of x19. w9 tells whether the map can scroll: 20 tiles in a view of 384 give 256 and 1, 10
  // tiles give -64 and 0.
  guest_set_int64(ctx, 19, limit);
  guest_set_word(ctx, 9, limit >= 0 ? 1 : 0);
  if (verbose())
    log_printf("enh: scroll %c limit %d -> %d (map %d tiles, view %g)\n", axis, was, limit, guest_int(ctx, 23),
               guest_read<float>(guest_pointer(ctx, 21) - 0xdc0c));
}

void scroll_fixed(GuestContext* ctx, char axis) {
  // Half the range centres the map in the view: 10 tiles in 384 units give -64 / 2 = -32, which
  // leaves 32 units on either side.
  const int32_t was = guest_int(ctx, 0), fixed = arm::div(scroll_range(ctx), 2);
  guest_set_word(ctx, 0, static_cast<uint32_t>(fixed));
  if (verbose())
    log_printf("enh: scroll %c fixed %d -> %d (map %d tiles, view %g)\n", axis, was, fixed, guest_int(ctx, 23),
               guest_read<float>(guest_pointer(ctx, 21) - 0xdc0c));
}

// ---- Menus, windows and the world map ------------------------------------------------------

void add_widget(GuestContext* ctx) {
  if (!guest_hook_switch_on(kHookSwitchEnhance) || (ctx->x[19] & 3) == 0) return;
  const int32_t id = guest_int(ctx, 20);
  // These widgets are left where the game puts them, including each id that enh_layout_id_known()
  // recognises; moving them here as well would apply a second offset.
  if (id == 322 || id == 323 || id == 402 || enh_layout_id_known(id)) return;
  const int m = enh_wide_margin_x(), y_margin = enh_wide_margin_y();
  const int32_t x = guest_int(ctx, 22), w = guest_int(ctx, 24);
  const uint64_t entry = ctx->x[8];
  // The direction multiplies the margin, so 0 leaves the widget in place. For x 600, direction 1
  // and margin 60, w22 becomes 660.
  const int32_t factor = enh_widget_dir_x(x, w);
  if (verbose())
    log_printf("enh: AddWidget id %#x x %d w %d flags %d dx %d\n", static_cast<uint32_t>(id), x, w, guest_int(ctx, 19),
               factor * m);
  if (factor != 0) {
    guest_set_word(ctx, 22, static_cast<uint32_t>(x + factor * m));
    // Hands over the entry's address with the unshifted value, the direction and the shifted
    // value. It must get the original x, not the register, which already holds the moved one.
    enh_resync_value_add(entry + kWidgetX, x, factor, x + factor * m, 0);
  }
  const int32_t y = guest_int(ctx, 23), h = guest_int(ctx, 0);
  const int32_t dy = enh_widget_dir_y(y, h);
  if (dy == 0) return;
  guest_set_word(ctx, 23, static_cast<uint32_t>(y + dy * y_margin));
  enh_resync_value_add(entry + kWidgetY, y, dy, y + dy * y_margin, 1);
}

void world_map_touch(GuestContext* ctx, uint64_t pc) {
  const int m = enh_wide_margin_x();
  guest_set_float(ctx, 0, guest_float(ctx, 0) + static_cast<float>(m));
  if (verbose())
    log_printf("enh: world map touch x %g y %g dx %d at %#llx\n", guest_float(ctx, 0), guest_float(ctx, 1), m,
               static_cast<unsigned long long>(pc));
}

// The world map's frame: bands over the extra room, the gap between the map
// and its list, and the list moved right.
void world_map_frame(GuestContext* ctx) {
  const int m = enh_wide_margin_x(), full = enh_wide_full_margin_x(g_wide), y = enh_wide_margin_y();
  const uint64_t g = guest_pointer(ctx, 19);
  int32_t bands[kWorldMapBandsMax][4];
  const int n = enh_world_map_bands(m, full, y, bands);
  for (int i = 0; i < n; ++i) enh_fill_rect(g, bands[i][0], bands[i][1], bands[i][2], bands[i][3]);
  guest_set_word(ctx, 2, static_cast<uint32_t>(guest_int(ctx, 2) + m));
}

// Spreads the margin over a ramp so the timer doesn't jump as x changes: below 280 nothing moves,
// from 558 on it moves by the whole margin, and in between by a share. With margin 93, x 372 gives
// 93 * 93 / 279 = 31, so 403.
void timer_x(GuestContext* ctx) {
  const int32_t x = guest_int(ctx, 21);
  if (x < 280) return;
  const uint64_t o = guest_pointer(ctx, 20);
  if (o != 0 && guest_read<int32_t>(o + 8) < 10 && (guest_read<uint32_t>(o) & 8) != 0) return;
  const int32_t d = x < 558 ? x - 279 : 279;
  guest_set_word(ctx, 21, static_cast<uint32_t>(x + arm::div(arm::mul(enh_wide_margin_x(), d), 279)));
}

}  // namespace

// Runs at most one handler per pc and returns 0 on each path. The order matters:
// field_message_site() claims all of 0x3c4000 to 0x3c5fff, so the opening site has to be tested
// before it.
int enh_text_hook(GuestContext* ctx, uint64_t pc) {
  if (textfit_hook(ctx, pc)) return 0;
  if (pc == 0x3c46a4) {
    field_message_open(ctx);
    return 0;
  }
  if (field_message_site(ctx, pc)) return 0;
  const int m = enh_wide_margin_x();
  auto add_float = [&](int n, float d) { guest_set_float(ctx, n, guest_float(ctx, n) + d); };
  auto add_word = [&](int n, int32_t d) { guest_set_word(ctx, n, static_cast<uint32_t>(guest_int(ctx, n) + d)); };
  switch (pc) {
    // Battle messages.
    case 0x397c48:
      battle_message_open(ctx);
      break;
    case 0x397d24:
    case 0x397d50:
      battle_message_width(ctx, pc == 0x397d24);
      break;
    case 0x397d54:
      battle_message_lines(ctx);
      break;
    case 0x38757c:
    case 0x3875b4:
    case 0x3875ec:
    case 0x387624:
      battle_line_x(ctx);
      break;
    case 0x3876b8:
      if (st().battle_shift >= 0 && guest_float(ctx, 0) == 580.0f) guest_set_float(ctx, 0, 580.0f + m);
      break;
    // Battle scene and enemies.
    case 0x39b4b8:
      // Computed from the full margin, not the usable one, and stored for enemies_placed(), which
      // may still cancel it.
      g_wide.enemy.shift = enh_enemy_shift(guest_pointer(ctx, 20), enh_wide_full_margin_x(g_wide));
      if (verbose())
        log_printf("enh: enemy base x %d s %d dx %d\n", guest_int(ctx, 8), g_wide.enemy.shift,
                   enh_wide_full_margin_x(g_wide));
      break;
    case 0x383fe8:
      enemies_placed(ctx);
      break;
    case 0x384018:
      log_test_hook_ignored("TRX_TEST_BTLBG");
      if (verbose()) log_printf("enh: battle bg id %d variant %d\n", guest_int(ctx, 3), guest_int(ctx, 4));
      break;
    case 0x38c790:
      script_move(ctx, 24, 22);
      break;
    case 0x38e518:
      script_move(ctx, 22, 23);
      break;
    case 0x397934:
      if (enemy_shift() != 0) guest_set_word(ctx, 0, static_cast<uint32_t>(6 - enemy_shift()));
      break;
    case 0x384304:
    case 0x384840:
      add_float(0, static_cast<float>(m));
      break;
    case 0x38540c:
    case 0x385548:
      battle_translate(ctx, pc == 0x38540c);
      break;
    case 0x385418:
      battle_translate_end(ctx);
      break;
    case 0x385424:
      // Undoes the limited ratio set in battle_translate_end(); the flag keeps frames without that
      // limit from setting the ratio again.
      if (st().limited_widening) {
        st().limited_widening = false;
        gl_set_frame_widen_x(g_wide.canvas_width_exact / 640.0f);
      }
      break;
    // Touch and scroll.
    case 0x37fb84:
    case 0x37fc94:
      touch_hit(ctx, pc == 0x37fc94);
      break;
    case 0x3c2974: {
      const float w = guest_float(ctx, 1);
      // For a view 760 wide the offset is 60, and 0x3c297c takes it off the x in s0. At normal
      // width it is 0, which switches both sites off, so it has to be stored on each pass.
      st().card_offset = w > 640.5f ? (w - 640.0f) * 0.5f : 0.0f;
      if (st().card_offset > 0.0f) guest_set_float(ctx, 1, 1.0f);
      break;
    }
    case 0x3c297c:
      if (st().card_offset > 0.0f) {
        add_float(0, -st().card_offset);
        guest_set_float(ctx, 1, 1.0f);
        float tx = 0, ty = 0;
        if (verbose() && touch_point(&tx, &ty)) log_printf("enh: card x touch %g card %g\n", tx, guest_float(ctx, 0));
      }
      break;
    case 0x3c29bc:
      card_y(ctx);
      break;
    case 0x3c8b84:
    case 0x3c8d00:
      scroll_limit(ctx, pc == 0x3c8b84 ? 'x' : 'y');
      break;
    case 0x3c8ba8:
    case 0x3c8d24:
      scroll_fixed(ctx, pc == 0x3c8ba8 ? 'x' : 'y');
      break;
    // Menus, windows and the world map.
    case 0x3ca79c:
      timer_x(ctx);
      break;
    case 0x3ca9f8:
      add_word(2, -m);
      break;
    case 0x3caa40:
      add_word(3, -m);
      break;
    case 0x3e8334:
      // Extends the sign of a 16-bit value: 0xfff0 becomes -16 instead of 65520. Values below
      // 0x8000 are already right.
      if ((ctx->x[15] & 0x8000) != 0)
        guest_set_word(ctx, 15, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ctx->x[15]))));
      break;
    case 0x406624:
      add_widget(ctx);
      break;
    case 0x4021bc:
    case 0x402314:
    case 0x402340:
    case 0x402518:
    case 0x402528:
    case 0x402554:
    case 0x402564:
      world_map_touch(ctx, pc);
      break;
    case 0x403408:
      add_float(0, static_cast<float>(m));
      break;
    case 0x40f6f0:
      if (ctx->x[2] == 0) guest_set_word(ctx, 1, static_cast<uint32_t>(-m));
      break;
    case 0x40f6f8:
      enh_g3d_matrix(guest_pointer(ctx, 19), 0);
      enh_g3d_translate(guest_pointer(ctx, 19), static_cast<float>(-m), 0.0f);
      // Remembers that the matrix was opened, so 0x40fc54 closes it once and does nothing when
      // this site was not reached.
      st().world_map_matrix = true;
      break;
    case 0x40fc54:
      if (st().world_map_matrix) enh_g3d_matrix(guest_pointer(ctx, 19), 2);
      st().world_map_matrix = false;
      break;
    case 0x40fc64:
      world_map_frame(ctx);
      break;
    case 0x40fda8:
      add_word(26, m);
      break;
    case 0x4135a8: {
      // Grows a 640 by 384 rectangle to the full canvas, each axis on its own: margins 60 and 20
      // give x -60, y -20, width 760 and height 424.
      const int full = enh_wide_full_margin_x(g_wide), y = enh_wide_margin_y();
      if (full > 0) {
        guest_set_float(ctx, 0, static_cast<float>(-full));
        guest_set_float(ctx, 2, static_cast<float>(640 + 2 * full));
      }
      if (y > 0) {
        guest_set_float(ctx, 1, static_cast<float>(-y));
        guest_set_float(ctx, 3, static_cast<float>(384 + 2 * y));
      }
      break;
    }
    case 0x419368: {
      const float f = guest_read<float>(guest_pointer(ctx, 19) + 0x30) + 18.0f;
      // The register is an integer one that carries a float, so the bit pattern is stored, not a
      // converted number. A field value of 640 gives 658 and changes nothing; 760 gives 778.
      if (f != 658.0f) guest_set_word(ctx, 8, std::bit_cast<uint32_t>(f));
      break;
    }
    default:
      break;
  }
  return 0;
}

// Overwrites one float register at each of two sites with a value far outside the 640 by 384
// screen. It looks at neither the margins nor the widening state, so it applies whenever it is
// called for these addresses.
int enh_title_hook(GuestContext* ctx, uint64_t pc) {
  if (pc == 0x3dbe7c)
    guest_set_float(ctx, 0, -1000.0f);
  else if (pc == 0x3daf30)
    guest_set_float(ctx, 2, 1.0e9f);
  return 0;
}
