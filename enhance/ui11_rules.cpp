/*
 * Decides at each hooked address how the controller look changes the game's menus, working only
 * through the binding's offsets, memory and calls. For lists, the start of ResetWidget or of a
 * draw puts the page's row count into the game's rows-per-page word and the matching end restores
 * it. The end of ResetWidget also rebuilds certain lists at a smaller pitch, which the row-loop
 * sites then use to count and shift rows. The title sites pass the choice count and top from
 * selection to drawing. All of this is carried between sites in Ui11State.
 */
#include "enhance/ui11_rules.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <iterator>

#include "enhance/ctrlui_state.h"
#include "runtime/arith.h"
#include "runtime/log.h"

namespace {

// List row widgets have ids from 20000 up. kHide is a y far above the screen.
constexpr int32_t kRowIds = 20000, kHide = -2000;
constexpr int kWidgets = 32, kWidgetSize = 24;
// Byte offsets within a 24-byte entry, in the order in which rebuild_list writes its six values.
enum WidgetField : uint32_t { kId = 0, kX = 4, kY = 8, kW = 12, kH = 16, kFlags = 20 };

// Entry sites of the list screens' draws and their ends.
constexpr uint64_t kResetEntry = 0x3fae04, kResetEnd = 0x3fc0cc;
constexpr uint64_t kDrawEntries[] = {0x40b7c4, 0x40c080, 0x40cf48, 0x40db44};  // Ability, Item, Magic, Equip
// There is one more end than there are entries. That works because an end only puts the word back
// and does nothing when it was not replaced.
constexpr uint64_t kDrawEnds[] = {0x40c078, 0x40ce10, 0x40ce34, 0x40db40, 0x40e7cc};

bool look() { return ctrlui_active() == 1; }
// Extends with zeros, not with the sign, so a negative value fills only the low half of the
// register: -2000 goes out as 0xfffff830.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

// A menu (list control) through the engine's guarded memory.
class Menu {
 public:
  Menu(const Ui11Binding& b, uint64_t m) : b_(b), m_(m) {}
  // The menu's fields lie in memory the engine may reach.
  bool ok() const { return m_ != 0 && b_.mem.port->at(m_, uint64_t{b_.o->columns} + 4) != nullptr; }
  uint64_t address() const { return m_; }
  int32_t mode() const { return get(b_.o->mode); }
  int32_t scroll() const { return get(b_.o->scroll); }
  int32_t rows() const { return get(b_.o->rows); }
  int32_t kind() const { return get(b_.o->kind); }
  int32_t top() const { return get(b_.o->top); }
  int32_t pitch() const { return get(b_.o->pitch); }
  int32_t view() const { return get(b_.o->view); }
  int32_t columns() const { return get(b_.o->columns); }
  void set_scroll(int32_t v) const { set(b_.o->scroll, v); }
  void set_pitch(int32_t v) const { set(b_.o->pitch, v); }
  void set_view(int32_t v) const { set(b_.o->view, v); }
  // Widget entry k's field (x and width are carried as the game has them).
  int32_t widget(int k, uint32_t field) const { return get(widget_at(k, field)); }
  void set_widget(int k, uint32_t field, int32_t v) const { set(widget_at(k, field), v); }

 private:
  // For example the y of entry 2 lies at widgets + 48 + 8.
  uint32_t widget_at(int k, uint32_t field) const { return b_.o->widgets + kWidgetSize * uint32_t(k) + field; }
  int32_t get(uint32_t off) const { return b_.mem.i32(m_ + off); }
  void set(uint32_t off, int32_t v) const { b_.mem.put<int32_t>(m_ + off, v); }
  // A reference, so the binding must outlive the Menu.
  const Ui11Binding& b_;
  uint64_t m_;
};

uint64_t call(const Ui11Binding& b, const CtrlUiRegs& r, int index, std::initializer_list<uint64_t> args) {
  return b.call(r.ctx, index, static_cast<int>(args.size()), args.begin());
}

int32_t arg_int(const CtrlUiRegs& r, int n) { return static_cast<int32_t>(r.arg(n)); }
int32_t reg_int(const CtrlUiRegs& r, int n) { return static_cast<int32_t>(r.reg(n)); }

// ResetWidget(menu, 0, 0) again, its scroll rescaled to the new pitch.
void reset_again(const Ui11Binding& b, const CtrlUiRegs& r, uint64_t m) {
  const Menu menu(b, m);
  if (!menu.ok()) return;
  // Read before the call, which may lay the list out at another pitch.
  const int32_t old_pitch = menu.pitch(), old_scroll = menu.scroll();
  call(b, r, kUi11ResetWidget, {m, 0, 0});
  const int32_t pitch = menu.pitch();
  // Keeps the same first row: scroll 88 at pitch 44 is row 2 and becomes 44 at pitch 22. A part of
  // a row is dropped, and a pitch of 0 is never divided by.
  if (old_pitch > 0 && pitch > 0) menu.set_scroll(arm::mul(pitch, arm::div(old_scroll, old_pitch)));
}

void put_word_back(const Ui11Binding& b) {
  Ui11State& s = *b.state;
  // Lets each end call this freely: a second call finds nothing to restore and cannot overwrite
  // the word with an old value.
  if (!s.word_replaced) return;
  b.mem.put<int32_t>(b.rows_word(), s.word_saved);
  s.word_replaced = false;
  s.word_menu = 0;
}

// Rows per page at a list screen's start (ResetWidget or a draw).
void page_start(const Ui11Binding& b, const CtrlUiRegs& r, bool reset) {
  Ui11State& s = *b.state;
  const uint64_t m = r.arg(0);
  // Scene 4 is battle, where the lists keep the game's own layout.
  if (b.scene() == 4 || !Menu(b, m).ok()) return;
  const int rows = b.page_rows(m);
  if (reset) {
    // Recorded with the look off as well, because the end of ResetWidget finds its menu here, and
    // a later draw compares its row count with this one.
    s.reset_menu = m;
    s.reset_rows = rows;
  } else if (look() && rows > 0 && s.reset_menu == m && rows != s.reset_rows) {
    // The page now wants another row count than at its last reset, so the list is laid out again
    // before it is drawn.
    reset_again(b, r, m);
  }
  if (!look() || rows <= 0) return;
  const uint64_t at = b.rows_word();
  const int32_t now = b.mem.i32(at);
  // Guards against saving our own row count as the game's. One way trusts the replaced flag, so a
  // second start before the end saves nothing. The other compares the word with the value last
  // written and saves it when the game has changed it.
  const bool save = b.o->save_unless_written ? !(s.word_wrote && now == s.word_written) : !s.word_replaced;
  if (save) s.word_saved = now;
  b.mem.put<int32_t>(at, rows);
  s.word_replaced = true;
  s.word_menu = m;
  s.word_wrote = true;
  s.word_written = rows;
}

// The list pitch at ResetWidget's end: rebuild the list rows at pitch g.
void rebuild_list(const Ui11Binding& b, const Menu& menu) {
  Ui11State& s = *b.state;
  const int32_t kind = menu.kind();
  // Kind 343 has two columns, the others one.
  const int32_t c = kind == 343 ? 2 : 1;
  // Cleared first, so that an early return leaves no list marked as rebuilt and the row sites stay
  // out of it.
  s.list_menu = 0;
  if ((kind != 339 && kind != 343 && kind != 377) || menu.pitch() != 44) {
    // -1 means a list that is not ours to rebuild; loop_entry ignores it. 0 and 1 record the look
    // the list was laid out with.
    s.rebuild_state = -1;
    return;
  }
  s.rebuild_state = look() ? 1 : 0;
  if (!look()) return;
  const int32_t view = menu.view();
  int32_t g = 22;
  const int32_t r = menu.rows();
  // Kind 377 may shrink a little further so that all its rows fit, but not below 20. A view of 200
  // holds 9 rows at 22; with 10 rows the pitch becomes 20 and all fit.
  if (kind == 377 && r >= 1 && r > arm::div(view, 22) && arm::div(view, r) >= 20) g = arm::div(view, r);
  // The ids the game's own rows can have: 6 rows per column, or 8 for kind 377. Kind 343 thus
  // covers 20000 to 20011.
  const int32_t span = (kind == 377 ? 8 : 6) * c;
  int32_t column_x[2] = {};
  bool met[2] = {};
  int32_t width = 0;
  for (int k = 0; k < kWidgets; ++k) {
    const int32_t id = menu.widget(k, kId);
    if (id < kRowIds || id >= kRowIds + span) continue;
    // The first id of each column belongs to the top row, which supplies the column's x and the
    // width for the new rows.
    if (id < kRowIds + c) {
      column_x[id - kRowIds] = menu.widget(k, kX);
      met[id - kRowIds] = true;
      width = menu.widget(k, kW);
    }
    // Id 0 marks an entry as free, and the loop below fills the free entries again.
    menu.set_widget(k, kId, 0);
  }
  const int32_t rows = arm::div(view, g);
  if (!std::all_of(met, met + c, [](bool m) { return m; }) || rows <= 0) return;
  const int32_t first_y = menu.top();
  int next = 0;
  for (int32_t i = 0; i < c * rows; ++i) {
    while (next < kWidgets && menu.widget(next, kId) != 0) ++next;
    if (next == kWidgets) break;
    // Ids run across the columns first. With two columns and pitch 22, row id 20005 goes to column
    // 1, two rows down, at top + 44.
    const int32_t entry[6] = {kRowIds + i, column_x[i % c], first_y + g * (i / c), width, g, 8};
    for (int f = 0; f < 6; ++f) menu.set_widget(next, 4 * uint32_t(f), entry[f]);
  }
  menu.set_pitch(g);
  // Cut to whole rows: a view of 200 at pitch 22 becomes 198.
  menu.set_view(g * rows);
  // Set last, as this is what the row sites take as the sign of a rebuilt list.
  s.list_menu = menu.address();
  s.list_rows = rows;
  s.list_pitch = g;
}

void reset_end(const Ui11Binding& b) {
  Ui11State& s = *b.state;
  // Taken from the state, since the entry's argument register need not hold the menu at the end of
  // the call.
  const Menu menu(b, s.reset_menu);
  if (menu.ok() && b.scene() != 4) {
    rebuild_list(b, menu);
    if (s.word_replaced && s.word_menu == menu.address()) {
      const int32_t pitch = menu.pitch(), view = menu.view();
      // Drops the part of a row at the bottom: a view of 200 at pitch 44 becomes 176. A list
      // rebuilt above already fits, so nothing changes for it.
      if (pitch >= 1 && pitch < view) menu.set_view(view - arm::rem(view, pitch));
    }
  }
  // Done also when the menu was skipped, so the changed word does not outlast the call.
  put_word_back(b);
}

// The row offset of the row being drawn in a rebuilt list.
int32_t row_dy(const Ui11State& s) {
  const int32_t g = s.list_pitch, d = s.counter;
  // The game draws row d at 44 * d. For pitch 22 and row 3 this gives -66 - 11 = -77: 66 moves the
  // row to its new place, and 11, half the lost height, centres its content in the lower row.
  return arm::sub(arm::mul(g - 44, d), arm::div(44 - g, 2));
}

void loop_entry(const Ui11Binding& b, const CtrlUiRegs& r) {
  Ui11State& s = *b.state;
  const int32_t state = s.rebuild_state;
  // The look was switched since the list was laid out, so its rows no longer suit it; the list is
  // reset before the loop runs over them.
  if ((state == 0 || state == 1) && state != (look() ? 1 : 0)) {
    if (const uint64_t g = b.game(); g != 0) reset_again(b, r, g + b.o->menu);
  }
  s.counter = 0;
}

void scroll_arrows(const Ui11Binding& b, const CtrlUiRegs& r) {
  Ui11State& s = *b.state;
  uint64_t m = 0;
  // A draw in progress names its menu. Otherwise the last rebuilt list is used, but only while it
  // still has one of the rebuilt kinds.
  if (s.word_replaced) {
    m = s.word_menu;
  } else if (s.list_menu != 0) {
    m = s.list_menu;
    const int32_t kind = Menu(b, m).kind();
    if (kind != 339 && kind != 343 && kind != 377) m = 0;
  }
  const Menu menu(b, m);
  if (!menu.ok()) return;
  const int32_t x5 = arg_int(r, 5), x6 = arg_int(r, 6), x7 = arg_int(r, 7);
  // Moves the game's own arrow out of sight. x6 was read before this because the arrows below are
  // placed by it.
  r.set_arg(6, word(kHide));
  const int32_t scroll = menu.scroll(), pitch = menu.pitch(), total = menu.rows();
  const int32_t view = menu.view();
  if (ui11_log_on(s) && s.arrow_logs < 3) {
    ++s.arrow_logs;
    log_printf("ui11: scroll arrows page %d: rec %d scroll %d pitch %d rows %d view %d\n", menu.mode(), menu.kind(),
               scroll, pitch, total, view);
  }
  const uint64_t g = b.game();
  if (g == 0) return;
  const uint64_t graphics = r.arg(1);
  if (scroll > 0) call(b, r, kUi11LayoutCursor, {g, graphics, 1, word(x5 - 4), word(x6 - 4)});
  // Rows remain below until the scroll reaches the end: 12 rows at pitch 22 in a view of 176 end
  // at 88. The lower arrow sits x7 beneath the upper one.
  if (scroll < arm::sub(arm::mul(total, pitch), view))
    call(b, r, kUi11LayoutCursor, {g, graphics, 2, word(x5 - 4), word(x6 - 4 + x7)});
}

void title_select(const Ui11Binding& b, const CtrlUiRegs& r) {
  Ui11State& s = *b.state;
  const uint64_t g = b.game();
  if (!look() || g == 0) {
    // A count of 0 makes the other title sites leave the game's drawing as it is.
    s.title_count = 0;
    return;
  }
  const int32_t c = b.mem.i32(g + b.o->title_count);
  if (c < 1 || c > 4) return;
  // Turns the game's y into a distance from the first choice, with choices 48 apart. With 3
  // choices, y 240 gives d = 48, so choice 1. Its new y is 268 + 22 + 6 = 296.
  const int32_t d = arg_int(r, 6) + 48 * c - 336;
  if (d < -47 || d > 48 * c - 1) return;
  // The block starts at 268 for up to three choices and at 254 for four, so that the taller block
  // still ends in time.
  const int32_t top = std::min(342 - 22 * c, 268);
  s.title_count = c;
  s.title_top = top;
  r.set_arg(5, 260);
  r.set_arg(6, word(top + 22 * (d / 48) + 6));
  r.set_arg(7, 120);
  r.set_arg(8, 22);
}

// The cursor's y moved up by the rows' shift, as the game keeps it.
uint32_t cursor_shifted(const Ui11Binding& b, uint32_t y, int32_t by) {
  // The word holds the bits of a float here, so it is converted, not cast as a number.
  if (b.o->cursor_float) return std::bit_cast<uint32_t>(std::bit_cast<float>(y) - static_cast<float>(by));
  return static_cast<uint32_t>(arm::sub(static_cast<int32_t>(y), by));
}

void title_draw_entry(const Ui11Binding& b, const CtrlUiRegs& r) {
  Ui11State& s = *b.state;
  const uint64_t g = b.game();
  if (g == 0) return;
  const uint64_t object = b.o->title_on_x0 ? r.arg(0) : g;
  // A look switched since the last draw has the game set up its choices again, which runs
  // title_select with the new look. Before the first draw title_look is negative and nothing is
  // redone.
  const int32_t now = look() ? 1 : 0;
  if (s.title_look >= 0 && now != s.title_look && object != 0 && b.mem.ptr(object + b.o->title_list) != 0)
    call(b, r, kUi11SelectMode, {g});
  s.title_look = now;
  if (s.title_count <= 0 || object == 0) return;
  const uint64_t at = object + b.o->title_cursor;
  // The cursor is moved for this draw only. Its old values and its object are kept, so
  // title_draw_end restores the same place.
  for (int k = 0; k < 2; ++k) s.title_cursor[k] = b.mem.u32(at + 4 * uint64_t(k));
  s.title_saved = true;
  s.title_object = object;
  b.mem.put<uint32_t>(at, 0);
  b.mem.put<uint32_t>(at + 4, cursor_shifted(b, s.title_cursor[1], 298 - s.title_top));
}

void title_draw_end(const Ui11Binding& b) {
  Ui11State& s = *b.state;
  // Without a saved cursor there is nothing to restore, so an end without a changed entry writes
  // nothing.
  if (!s.title_saved || b.game() == 0) return;
  const uint64_t at = s.title_object + b.o->title_cursor;
  for (int k = 0; k < 2; ++k) b.mem.put<uint32_t>(at + 4 * uint64_t(k), s.title_cursor[k]);
  s.title_saved = false;
}

void add_to_arg(const CtrlUiRegs& r, int n, int32_t by) { r.set_arg(n, word(arm::add(arg_int(r, n), by))); }

}  // namespace

bool ui11_log_on(Ui11State& s) {
  // The environment is read on the first question only; later changes to it have no effect.
  if (s.log < 0) s.log = std::getenv("TRX_UI11_LOG") != nullptr ? 1 : 0;
  return s.log == 1;
}

bool ui11_run(const Ui11Binding& b, const CtrlUiRegs& r, uint64_t pc) {
  Ui11State& s = *b.state;
  const bool rebuilt = s.list_menu != 0;
  // Half the height a row has lost, 11 at pitch 22; it moves single items up to the middle of the
  // lower row.
  const int32_t shrink = arm::div(44 - s.list_pitch, 2);
  switch (pc) {
    case 0x3e0ba8:
      title_select(b, r);
      return true;
    case 0x3e0bbc:
      if (s.title_count > 0 && r.reg(22) != 0) b.mem.put<int32_t>(r.reg(22) + b.o->title_x22, -1);
      return true;
    case 0x3db8f4:
      title_draw_entry(b, r);
      return true;
    case 0x3db9c4:
      if (s.title_count > 0 && r.arg(0) != 0) b.mem.put<uint8_t>(r.arg(0) + b.o->title_byte, 255);
      return true;
    case 0x3dbd4c:
      if (const uint64_t g = b.game(); s.title_count > 0 && g != 0) {
        const uint64_t graphics = b.mem.ptr(g + b.o->graphics);
        // 22 for each choice and 12 for the border: three choices make the window 78 high.
        call(b, r, kUi11DrawWindow, {g, graphics, 236, word(s.title_top), 168, word(22 * s.title_count + 12), 255});
      }
      return true;
    case 0x3dc000:
      title_draw_end(b);
      return true;
    case kResetEntry:
      page_start(b, r, true);
      return true;
    case kResetEnd:
      reset_end(b);
      return true;
    case 0x405abc:
    case 0x408768:
    case 0x409214:
      loop_entry(b, r);
      return true;
    case 0x405bd4:
      if (rebuilt) {
        const Menu menu(b, s.list_menu);
        const int32_t d = reg_int(r, 28);
        const int32_t pitch = menu.pitch();
        const int32_t first = pitch < 1 ? 0 : arm::div(menu.scroll(), pitch);
        // The register is about to be overwritten, so the row number is kept here; the site at
        // 0x405bdc puts it back, and row_dy uses it.
        s.counter = d;
        const bool more = d < s.list_rows && arm::add(first, d) < menu.rows();
        // Steers the game's loop: -1 when this row lies on the page and in the list, 8 when the
        // rows are done.
        r.set_reg(28, more ? 0xffffffffu : 8u);
      }
      return true;
    case 0x405bdc:
      if (rebuilt) r.set_reg(28, word(s.counter));
      return true;
    case 0x405c8c:
    case 0x405cb0:
      if (rebuilt) add_to_arg(r, 3, row_dy(s));
      return pc == 0x405c8c;
    case 0x4088b0:
      if (rebuilt) {
        const int32_t d = reg_int(r, 19);
        s.counter = d;
        // The same trick on a 64-bit register, with 6 as the end value; only the page's row count
        // limits this loop.
        r.set_reg(19, d < s.list_rows ? ~uint64_t{0} : 6);
      }
      return true;
    case 0x4088b8:
      if (rebuilt) r.set_reg(19, static_cast<uint64_t>(static_cast<int64_t>(s.counter)));
      return true;
    case 0x4089b0:
    case 0x408a00:
      if (rebuilt) add_to_arg(r, 3, row_dy(s));
      return true;
    case 0x4089e0:
      // This y is a float, so it is cut to an integer, moved and converted back.
      if (rebuilt) r.set_arg_float(1, static_cast<float>(arm::add(arm::f2i(r.arg_float(1)), row_dy(s))));
      return true;
    case 0x408a2c:
      if (rebuilt) add_to_arg(r, 2, row_dy(s));
      return true;
    case 0x4092e8:
      if (rebuilt) {
        // The number of entries on the rebuilt page, divided as the layout asks: 2 columns of 8
        // rows with divisor 2 give 8.
        const int32_t n = arm::mul(Menu(b, s.list_menu).columns(), s.list_rows);
        r.set_reg(11, word(arm::div(n, b.o->seal_divisor)));
      }
      return true;
    case 0x409454:
      if (rebuilt) r.set_arg_float(1, r.arg_float(1) - static_cast<float>(shrink));
      return true;
    case 0x4094b0:
    case 0x4094d4:
      if (rebuilt) add_to_arg(r, 3, -shrink);
      return true;
    case 0x40950c:
      if (rebuilt) add_to_arg(r, 2, -shrink);
      return true;
    case 0x4062a8:
      scroll_arrows(b, r);
      return true;
    default:
      break;
  }
  // A draw only replaces the word, or first resets a list whose row count has changed; it does not
  // record a new reset.
  if (std::find(std::begin(kDrawEntries), std::end(kDrawEntries), pc) != std::end(kDrawEntries)) {
    page_start(b, r, false);
    return true;
  }
  if (std::find(std::begin(kDrawEnds), std::end(kDrawEnds), pc) != std::end(kDrawEnds)) {
    put_word_back(b);
    return true;
  }
  return false;
}
