// The pad UI's reading half: the screen class, the tap targets of the
// recorded widgets and the menu's zones, their de-duplication, the default
// focus and the queries about the current screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "enhance/ctrlui_input.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "enhance/padui_read_internal.h"
#include "runtime/frame_count.h"
#include "runtime/input_state.h"
#include "runtime/log.h"

namespace {

// Both pointers stay null until padui_bind; bound() tests for that, and the exported queries
// return a neutral answer while it fails.
PadUiBinding g_binding{nullptr, nullptr};

// The screen that add_target clips to is 640 x 384 = 245760 square units, so a plain item or zone
// covering roughly 88% of it or more is left out. Otherwise a backdrop would become a target.
constexpr float kMaxArea = 216000.0f;
constexpr int kMaxNodes = 1024;  // a chain longer than this is taken as broken
// A zone record is six 32-bit fields: id at byte 0, x at 4, y at 8, width at 12, height at 16 and
// flags at 20. The readers below use these offsets directly.
constexpr int kZoneCount = 32, kZoneSize = 24;

bool finite_rect(float x, float y, float w, float h) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
}

// Appends a target with its rectangle clipped to the screen; visible when
// inside its container and at least 4 x 4 on screen.
void add_target(int kind, int cell, int id, int mode, uint64_t widget, uint64_t owner, float x, float y, float w,
                float h, bool inside) {
  PadUiModel& m = padui_model();
  // A full table or a NaN or infinite coordinate drops the target silently, so the caller can't
  // tell from this call whether one was added.
  if (m.count >= kPadUiMaxTargets || !finite_rect(x, y, w, h)) return;
  // Clipping x = -10, w = 30 gives x 0 and w 20. A target wholly off the right edge, x = 700 and w
  // = 50, ends with w = 640 - 700 = -60; it stays in the table but fails the size test below and
  // is marked invisible.
  const float x0 = std::fmax(x, 0.0f), y0 = std::fmax(y, 0.0f);
  const float x1 = std::fmin(x + w, 640.0f), y1 = std::fmin(y + h, 384.0f);
  PadUiTarget& t = m.targets[m.count++];
  t = PadUiTarget{};
  t.kind = kind;
  t.cell = cell;
  t.id = id;
  t.mode = mode;
  t.widget = widget;
  t.owner = owner;
  t.x = x0;
  t.y = y0;
  t.w = x1 - x0;
  t.h = y1 - y0;
  t.visible = inside && t.w >= 4.0f && t.h >= 4.0f ? 1 : 0;
}

// The slack of one unit on each side keeps a cell visible when float rounding puts it just past
// its container. A cell scrolled further out counts as outside.
bool within(float x, float y, float w, float h, float ox, float oy, float ow, float oh) {
  return y >= oy - 1.0f && x >= ox - 1.0f && x + w <= ox + ow + 1.0f && y + h <= oy + oh + 1.0f;
}

// Adds to a terminated string and cuts what doesn't fit, so the result stays terminated within
// size.
void append(char* out, size_t size, const char* text) {
  const size_t n = std::strlen(out);
  if (n + 1 < size) std::snprintf(out + n, size - n, "%s", text);
}

}  // namespace

namespace padui_internal {

// Dereferences the layout without a check, so callers have to establish bound() first.
const PadUiLayout& L() { return *g_binding.layout; }
PadUiMem M() { return PadUiMem{g_binding.port, g_binding.layout->pointer_bytes}; }
bool bound() { return g_binding.layout != nullptr && g_binding.port != nullptr; }
// Follows the pointer anew on every call instead of caching it, so a game object that is replaced
// or gone is noticed at once.
uint64_t game() {
  if (!bound()) return 0;
  const uint64_t app = g_binding.port->app();
  return app == 0 ? 0 : M().ptr(app + L().app_game);
}
// The menu is embedded in the game object: this is an address inside it, not a pointer read from
// it. zone_at relies on that to get back to the game object.
uint64_t menu() { return game() == 0 ? 0 : game() + L().menu; }
// These readers answer 0 without a game, which can also be a real value such as menu mode 0.
// Queries that must tell the two apart test game() themselves.
int32_t gi32(uint32_t off) { return game() == 0 ? 0 : M().i32(game() + off); }
uint8_t gu8(uint32_t off) { return game() == 0 ? 0 : M().u8(game() + off); }
float gf32(uint32_t off) { return game() == 0 ? 0.0f : M().f32(game() + off); }
uint64_t gptr(uint32_t off) { return game() == 0 ? 0 : M().ptr(game() + off); }

// Identifies a widget's class by its touch-down handler: the function address from the vtable,
// less the image base, which makes it comparable with the class offsets in the layout wherever the
// image is loaded. A missing vtable or an address below the base gives 0.
uint64_t touch_down(uint64_t widget) {
  const PadUiMem mem = M();
  const uint64_t vt = mem.ptr(widget);
  if (vt == 0) return 0;
  const uint64_t fn = mem.ptr(vt + L().w_vtable_touch_down);
  const uint64_t base = g_binding.port->image_base();
  return fn >= base ? fn - base : 0;
}

void rect(uint64_t w, float* x, float* y, float* wd, float* h) {
  const PadUiMem mem = M();
  *x = mem.f32(w + L().w_x);
  *y = mem.f32(w + L().w_x + 4);
  *wd = mem.f32(w + L().w_x + 8);
  *h = mem.f32(w + L().w_x + 12);
}

// These read the game's state at the moment of the call, while the fields of the same names in the
// model hold what padui_read_screen last saw.
bool menu_open() { return gu8(L().menu) != 0; }
bool dialog_open() { return gu8(L().dialog_open) != 0; }
bool save_open() { return gu8(L().save_open) != 0; }
int32_t menu_mode() { return gi32(L().menu_mode); }
bool plain_menu(int mode) { return menu_open() && !dialog_open() && !save_open() && menu_mode() == mode; }

// Walks an item chain from its first node: f(item) for each payload until f
// answers false.
template <typename F>
void each_item(uint64_t first, F f) {
  // A null payload is passed on to f, so each f has to handle it. The next link is read after f
  // returns, and the node limit ends the walk on a chain that loops.
  const PadUiMem mem = M();
  uint64_t node = first;
  for (int n = 0; node != 0 && n < kMaxNodes; ++n) {
    if (!f(mem.ptr(node + L().node_item))) return;
    node = mem.ptr(node + L().node_next);
  }
}
bool chain_holds(uint64_t first, uint64_t widget) {
  bool found = false;
  each_item(first, [&](uint64_t item) {
    found = item == widget;
    return !found;
  });
  return found;
}

// Returns the address of the first record with this id and a positive size, or 0. The size test
// skips records that carry an id but cover nothing. The menu argument must be the embedded menu's
// address, since the zone table is found relative to it.
uint64_t zone_at(uint64_t menu, int id) {
  if (menu == 0) return 0;
  const PadUiMem mem = M();
  const uint64_t zones = menu - L().menu + L().zones;
  for (int i = 0; i < kZoneCount; ++i) {
    const uint64_t z = zones + uint64_t(i) * kZoneSize;
    if (mem.i32(z) == id && mem.i32(z + 12) > 0 && mem.i32(z + 16) > 0) return z;
  }
  return 0;
}

}  // namespace padui_internal

using namespace padui_internal;

namespace {

// The model as the program starts with it: nothing pending, nothing logged.
PadUiModel fresh_model() {
  // The -1 values mean "none yet", so a first real value of 0, such as scene 0, still registers as
  // a change. A log level of -1 makes padui_frame_step read the environment variable.
  PadUiModel m{};
  m.log_level = -1;
  m.last_screen = -1;
  m.last_count = -1;
  m.last_scene = -1;
  m.tap_up_frame = -1;
  m.help_page = -1;
  m.select_row = -1;
  m.map_tab_wait = -1;
  m.wait_l = m.wait_r = -1;
  m.logged_member = -1;
  m.logged_waiting = -1;
  m.name_input_armed = 1;
  return m;
}

}  // namespace

PadUiModel& padui_model() {
  static PadUiModel model = fresh_model();
  return model;
}

// Copies only the two pointers, so the layout and port they point to have to stay valid for as
// long as the binding is used.
void padui_bind(const PadUiBinding& binding) { g_binding = binding; }
const PadUiBinding& padui_binding() { return g_binding; }

void padui_model_reset() {
  padui_model() = fresh_model();
  padui_zone_layout_reset();
}

void padui_record(PadUiRecord* buffer, int* count, uint64_t widget, uint64_t caller) {
  // The first caller recorded for a widget is kept; a later record of the same widget is ignored.
  // This keeps a widget from being collected twice in one read.
  for (int i = 0; i < *count; ++i)
    if (buffer[i].widget == widget) return;
  if (*count >= kPadUiMaxRecords) return;
  buffer[(*count)++] = PadUiRecord{widget, caller};
}

int padui_target_count() { return padui_model().count; }
const PadUiTarget* padui_targets() { return padui_model().targets; }

void padui_targets_forget(uint64_t block) {
  // Zones carry 0 as widget and owner, so a block of 0 would match and hide all of them.
  if (block == 0) return;
  PadUiModel& m = padui_model();
  // Hides the target rather than removing it, which keeps the count and the other targets' indices
  // unchanged until the next read. Clearing the addresses keeps later queries from reading through
  // a block that is given up.
  const auto forget = [block](PadUiTarget& t) {
    if (t.widget != block && t.owner != block) return;
    t.visible = 0;
    if (t.widget == block) t.widget = 0;
    if (t.owner == block) t.owner = 0;
  };
  for (int i = 0; i < m.count; ++i) forget(m.targets[i]);
  forget(m.save_target);
}
int padui_screen_class() { return padui_model().screen; }
const char* padui_screen_name() { return padui_model().name; }

const char* padui_class_name(int screen) {
  // Indexed by the screen class, so the order of the names must follow the values of the
  // constants.
  static const char* const kNames[4] = {"keypad", "field", "battle", "touch-only (focus frame)"};
  return screen >= 0 && screen < 4 ? kNames[screen] : "keypad";
}

// ---- Collection ------------------------------------------------------------------

void padui_collect_widget(uint64_t widget) {
  if (!bound() || widget == 0) return;
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  PadUiModel& m = padui_model();
  const bool in_battle = gi32(l.scene) == 4;
  // Within this callback, true goes on to the next item and false ends the walk. The cases run
  // from specific to general: list, group, row members, battle buttons, item list, and last the
  // item itself. Several cases fall through to the last one when they yield no parts.
  each_item(mem.ptr(widget + l.w_items), [&](uint64_t item) {
    if (m.count >= kPadUiMaxTargets) return false;
    if (item == 0) return true;
    if (mem.u8(item + l.w_enabled) == 0 || mem.u8(item + l.w_active) == 0 || mem.u8(item + l.w_visible) == 0)
      return true;
    const uint64_t cls = touch_down(item);
    if (cls == l.class_never[0] || cls == l.class_never[1]) return true;
    float x, y, w, h;
    rect(item, &x, &y, &w, &h);
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(w > 0.0f && h > 0.0f) || !finite_rect(x, y, w, h)) return true;
    const float sx = mem.f32(item + l.w_scroll_x), sy = mem.f32(item + l.w_scroll_x + 4);
    const int32_t id = mem.i32(item + l.w_id);
    if (cls == l.class_list) {
      const int32_t n = mem.i32(item + l.w_cells);
      // At least one column, because the cell index is divided by this below.
      const int32_t c = std::max(mem.i32(item + l.w_columns), 1);
      const float cw = mem.f32(item + l.w_cell_w), ch = mem.f32(item + l.w_cell_w + 4);
      // A list with an implausible cell count or no cell size yields nothing at all; it does not
      // fall back to a plain item.
      if (n > 200 || !(cw > 0.0f) || !(ch > 0.0f)) return true;
      const bool wide = mem.u8(item + l.w_wide_first) != 0 && c >= 2;
      const int32_t mode = mem.i32(item + l.w_list_mode);
      for (int32_t i = 0; i < n; ++i) {
        // With three columns and a wide first cell, cell 0 spans the whole first row, so 1 and 2
        // have no place of their own. Cell 3 is the next one added, at column 3 % 3 = 0 and row 3
        // / 3 = 1.
        if (wide && i >= 1 && i < c) continue;
        const float cx = x + sx + float(i % c) * cw, cy = y + sy + float(i / c) * ch;
        const float width = wide && i == 0 ? cw * float(c) : cw;
        // Cells scrolled out of the list are added as well, marked invisible, so a focus on one
        // can still be matched by its cell number.
        add_target(1, i, 0, mode, item, 0, cx, cy, width, ch, within(cx, cy, width, ch, x, y, w, h));
      }
      return true;
    }
    if (cls == l.class_group) {
      int taken = 0;
      each_item(mem.ptr(item + l.w_group_items), [&](uint64_t sub) {
        if (taken >= 64) return false;
        if (sub == 0 || mem.u8(sub + l.w_enabled) == 0 || mem.u8(sub + l.w_active) == 0) return true;
        float bx, by, bw, bh;
        rect(sub, &bx, &by, &bw, &bh);
        if (!(bw > 0.0f && bh > 0.0f)) return true;
        // A group's parts are placed relative to the group and move with its scroll offset, so
        // both are added to get screen coordinates.
        bx += x + sx;
        by += y + sy;
        add_target(0, 0, mem.i32(sub + l.w_id), 0, sub, 0, bx, by, bw, bh, within(bx, by, bw, bh, x, y, w, h));
        ++taken;
        return true;
      });
      // A group without usable parts falls through and may still become one plain target.
      if (taken > 0) return true;
    }
    // Depends on m.mode7, which padui_read_screen sets before it collects. The members sit in an
    // array of eight pointers with possible gaps, and each target's id is its slot in that array,
    // not the widget's own id.
    if (m.mode7 && id == 0 && mem.ptr(item + l.w_row_members) != 0) {
      int taken = 0;
      const uint64_t members = mem.ptr(item + l.w_row_members);
      for (int k = 0; k < 8; ++k) {
        const uint64_t member = mem.ptr(members + uint64_t(k) * uint64_t(l.pointer_bytes));
        if (member == 0) continue;
        float bx, by, bw, bh;
        rect(member, &bx, &by, &bw, &bh);
        if (!(bw > 0.0f && bh > 0.0f) || mem.u8(member + l.w_visible) == 0) continue;
        bx += x + sx;
        by += y + sy;
        // Only the vertical extent is tested against the row list, so a member that sticks out
        // sideways still counts as inside.
        const bool inside = by >= y - 1.0f && by + bh <= y + h + 1.0f;
        add_target(0, 0, k, 0, member, item, bx, by, bw, bh, inside);
        ++taken;
        if (m.log_level > 2 && m.count > 0) {
          const PadUiTarget& t = m.targets[m.count - 1];
          log_printf("padui:   member %d: %.0f,%.0f %.0fx%.0f active %d/%d vis %d\n", k, t.x, t.y, t.w, t.h,
                     mem.u8(member + l.w_enabled), mem.u8(member + l.w_active), t.visible);
        }
      }
      if (taken > 0) return true;
    }
    if (in_battle) {
      if (id == 100) {
        // While the ctrlui look is active this item gives no target here, neither for its parts
        // nor for itself.
        if (ctrlui_active() != 0) return true;
        int taken = 0;
        const uint64_t subs = mem.ptr(item + l.w_battle_subs);
        for (int k = 0; k < 4 && subs != 0; ++k) {
          const uint64_t sub = mem.ptr(subs + uint64_t(k) * uint64_t(l.pointer_bytes));
          if (sub == 0) break;
          float bx, by, bw, bh;
          rect(sub, &bx, &by, &bw, &bh);
          // A button whose centre lies beyond the right screen edge is skipped: at x = 620 and
          // width 60 the centre is 650.
          if (!(bw > 0.0f && bh > 0.0f) || mem.u8(sub + l.w_visible) == 0 || bx + bw / 2.0f > 640.0f) continue;
          // 0x64 is 100 with its two low bits clear, so or-ing k of 0 to 3 gives ids 100 to 103.
          // Unlike group parts, these rectangles are used as they stand, without the parent's
          // position or scroll.
          add_target(0, 0, 0x64 | k, 0, sub, 0, bx, by, bw, bh, true);
          ++taken;
        }
        if (taken > 0) return true;
      }
    } else if (cls == l.class_item_list) {
      const int32_t n = mem.i32(item + l.w_children_count);
      const uint64_t children = mem.ptr(item + l.w_children);
      int taken = 0;
      if (n >= 1 && n <= 64 && children != 0) {
        for (int32_t k = 0; k < n; ++k) {
          const uint64_t child = mem.ptr(children + uint64_t(k) * uint64_t(l.pointer_bytes));
          if (child == 0 || mem.u8(child + l.w_enabled) == 0) continue;
          float bx, by, bw, bh;
          rect(child, &bx, &by, &bw, &bh);
          if (!(bw > 0.0f && bh > 0.0f)) continue;
          bx += x + sx;
          by += y + sy;
          // Mode 3 together with an owner marks an item-list child. padui_default_focus uses the
          // pair to compare the id, here the child's index, with the owner's selected child.
          add_target(0, 0, k, 3, child, item, bx, by, bw, bh, by >= y - 1.0f && by + bh <= y + h + 1.0f);
          ++taken;
          if (m.log_level > 2 && m.count > 0) {
            const PadUiTarget& t = m.targets[m.count - 1];
            log_printf("padui:   item-list child %d: %.0f,%.0f %.0fx%.0f vis %d\n", k, t.x, t.y, t.w, t.h, t.visible);
          }
        }
      }
      if (taken > 0) return true;
    }
    if (w * h >= kMaxArea) return true;
    if (m.log_level > 2) log_printf("padui:   item %d class TouchDown %#llx\n", id, (unsigned long long)cls);
    // On the config screen the owner is the containing widget rather than an item list.
    // padui_is_item_list has to tell these two uses of the field apart.
    add_target(0, 0, id, 0, item, m.config ? widget : 0, x, y, w, h, true);
    return true;
  });
}

namespace {

// Drops a plain item when a visible, smaller target lies inside it, so that the parts win over
// their container. A 100 x 40 item around a 30 x 20 one goes, since 600 < 4000. Two equal
// rectangles both stay, because the area must be strictly smaller. List cells and zones are not
// dropped.
void dedupe() {
  PadUiModel& m = padui_model();
  bool drop[kPadUiMaxTargets] = {};
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& a = m.targets[i];
    if (a.kind != 0) continue;
    for (int j = 0; j < m.count && !drop[i]; ++j) {
      const PadUiTarget& b = m.targets[j];
      if (j == i || b.visible == 0) continue;
      const bool inside =
          b.x >= a.x - 0.5f && b.y >= a.y - 0.5f && b.x + b.w <= a.x + a.w + 0.5f && b.y + b.h <= a.y + a.h + 0.5f;
      if (inside && b.w * b.h < a.w * a.h) drop[i] = true;
    }
  }
  // Compacts in place, which is sound because n never passes i, and keeps the order that the focus
  // searches depend on.
  int n = 0;
  for (int i = 0; i < m.count; ++i)
    if (!drop[i]) m.targets[n++] = m.targets[i];
  m.count = n;
}

void add_zone_targets() {
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  PadUiModel& m = padui_model();
  char text[64];
  // classify has already put the widget names in m.name, so the mode is joined with a plus sign.
  // With nothing before it the name is, for example, "MenuClass mode 7".
  std::snprintf(text, sizeof text, "%sMenuClass mode %d", m.name[0] != 0 ? "+" : "", m.mode);
  append(m.name, sizeof m.name, text);
  const uint64_t zones = game() + l.zones;
  for (int i = 0; i < kZoneCount; ++i) {
    const uint64_t z = zones + uint64_t(i) * kZoneSize;
    const int32_t id = mem.i32(z);
    const int32_t x = mem.i32(z + 4), y = mem.i32(z + 8), w = mem.i32(z + 12), h = mem.i32(z + 16);
    const uint32_t flags = mem.u32(z + 20);
    // An id of 0 marks an empty record, and flag 8 keeps a zone out of the targets.
    if (id == 0 || w <= 0 || h <= 0 || (flags & 8) != 0 || float(w) * float(h) >= kMaxArea) continue;
    add_target(2, 0, id, 0, 0, 0, float(x), float(y), float(w), float(h), true);
  }
  // This screen gets one target that has no zone record, under the id 0x10000. Its position comes
  // from the layout resource when that has enough records, else from the defaults.
  if (m.mode == 15 && gi32(l.menu_sub) == 0) {
    float x = 444.0f, y = 56.0f;
    const uint64_t res = gptr(l.layout_resource);
    if (res != 0) {
      const uint16_t records = uint16_t(mem.u8(res) << 8 | mem.u8(res + 1));
      if (records > l.name_confirm_record) {
        // The resource stores big-endian 16-bit values, and the int16_t cast keeps negative ones
        // negative. Bytes 0x01 0xC0 are 256 + 192 = 448, and 448 - 4 = 444, which equals the
        // default x.
        x = float(int16_t(mem.u8(res + l.name_confirm_x) << 8 | mem.u8(res + l.name_confirm_x + 1))) - 4.0f;
        y = float(int16_t(mem.u8(res + l.name_confirm_y) << 8 | mem.u8(res + l.name_confirm_y + 1)));
      }
    }
    add_target(2, 0, 0x10000, 0, 0, 0, x, y, 136.0f, 28.0f, true);
  }
}

void log_target_dump() {
  PadUiModel& m = padui_model();
  static const char* const kKinds[3] = {"item", "list cell", "zone"};
  log_printf("padui: %d targets [%s]\n", m.count, m.name);
  if (m.log_level < 1) return;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    log_printf("padui:   %s item %#llx id %d cell %d mode %d vis %d rect %.0f,%.0f %.0fx%.0f\n",
               kKinds[t.kind >= 0 && t.kind < 3 ? t.kind : 0], (unsigned long long)t.widget, t.id, t.cell, t.mode,
               t.visible, t.x, t.y, t.w, t.h);
  }
}

// Sorts the recorded widgets by the code that called their update. Kind 1 goes to the first list
// and adds to the screen name, kind 2 goes to the second list, and kind 3 is not collected. It
// reads m.menu_open and m.zone_menu, so those must be set for this frame beforehand.
void classify(const PadUiRecord* records, int count) {
  const PadUiLayout& l = L();
  PadUiModel& m = padui_model();
  const uint64_t base = g_binding.port->image_base();
  for (int i = 0; i < count; ++i) {
    // A caller below the image base gets the largest offset instead of a wrapped difference that
    // might land in a range.
    const uint64_t off = records[i].caller >= base ? records[i].caller - base : ~0ull;
    const PadUiCallerRange* range = nullptr;
    for (int k = 0; k < l.caller_count && range == nullptr; ++k)
      if (off >= l.callers[k].start && off < uint64_t(l.callers[k].start) + l.callers[k].length) range = &l.callers[k];
    int kind;
    const char* name;
    if (range != nullptr) {
      // Kind 4 depends on the screen: it counts as kind 1 in a menu with zones and is ignored
      // elsewhere.
      kind = range->kind == 4 ? (m.zone_menu ? 1 : 3) : range->kind;
      name = range->name;
      if (m.main_process_widget == 0 && std::strcmp(name, "MoveMainProcess") == 0)
        m.main_process_widget = records[i].widget;
    } else if (m.zone_menu) {
      kind = 1;
      name = "MenuClass";
    } else if (m.menu_open) {
      kind = 3;
      // The name may be null here because kind 3 doesn't use it.
      name = nullptr;
    } else {
      // Outside a menu, a caller in no range is reported and its widget skipped. Callers already
      // in the unknown list are not reported again.
      bool known = false;
      for (int k = 0; k < m.unknown_count; ++k) known = known || m.unknown[k] == records[i].caller;
      if (!known && m.unknown_count < kPadUiUnknownCallers) m.unknown[m.unknown_count++] = records[i].caller;
      if (!known)
        log_printf("padui: MenuWidget::Update from unknown caller %#llx\n",
                   (unsigned long long)(l.caller_log_address ? records[i].caller : off));
      continue;
    }
    if (kind == 2) {
      if (m.second_count < kPadUiMaxRecords) m.second[m.second_count++] = records[i].widget;
    } else if (kind == 1) {
      if (m.first_count < kPadUiMaxRecords) m.first[m.first_count++] = records[i].widget;
      if (m.name[0] != 0) append(m.name, sizeof m.name, "+");
      append(m.name, sizeof m.name, name);
    }
  }
}

void log_callers(const PadUiRecord* records, int count) {
  PadUiModel& m = padui_model();
  const uint64_t base = g_binding.port->image_base();
  char list[400] = "";
  for (int i = 0; i < count; ++i) {
    char one[24];
    std::snprintf(one, sizeof one, " %#llx", (unsigned long long)(records[i].caller - base));
    append(list, sizeof list, one);
  }
  char line[512];
  std::snprintf(line, sizeof line, "padui: widgets from%s (scene %d menu %d/%d dialog %d save %d), frame %d\n", list,
                gi32(L().scene), m.menu_open, m.mode, m.dialog, m.save_open, int(guest_frame_count));
  // Compare without the frame number.
  char key[512];
  std::snprintf(key, sizeof key, "%s|%d|%d|%d|%d|%d", list, gi32(L().scene), m.menu_open, m.mode, m.dialog,
                m.save_open);
  // Logs only when the text differs from the last one logged, so an unchanged screen does not fill
  // the log each frame.
  if (std::strcmp(key, m.log_callers) != 0) {
    std::snprintf(m.log_callers, sizeof m.log_callers, "%s", key);
    log_printf("%s", line);
  }
}

void log_zones() {
  PadUiModel& m = padui_model();
  const PadUiMem mem = M();
  char text[1024];
  std::snprintf(text, sizeof text, "padui: menu %d mode %d state %d sub %d, zones:", m.menu_open, m.mode,
                gi32(L().menu_state), gi32(L().menu_sub));
  for (int i = 0; i < kZoneCount; ++i) {
    const uint64_t z = game() + L().zones + uint64_t(i) * kZoneSize;
    if (mem.i32(z) == 0) continue;
    char one[64];
    std::snprintf(one, sizeof one, " %#x(%x)@%.0f,%.0f,%.0fx%.0f", unsigned(mem.i32(z)), mem.u32(z + 20),
                  double(mem.i32(z + 4)), double(mem.i32(z + 8)), double(mem.i32(z + 12)), double(mem.i32(z + 16)));
    append(text, sizeof text, one);
  }
  if (std::strcmp(text, m.log_zones) != 0) {
    std::snprintf(m.log_zones, sizeof m.log_zones, "%s", text);
    // The frame number is added after the comparison; as part of the compared text it would make
    // every frame look new.
    log_printf("%s, frame %d\n", text, int(guest_frame_count));
  }
}

// Keeps one save-screen zone outside the target table, so the screen stays in the keypad class
// instead of turning into a touch screen. It applies only in save state 10 with no dialog in
// front.
void save_special_target() {
  const PadUiLayout& l = L();
  PadUiModel& m = padui_model();
  if (!(m.save_open && gi32(l.save_state) == 10 && !m.dialog)) return;
  const int id = gi32(l.save_variant) == 0 ? 322 : 323;
  const uint64_t z = zone_at(menu(), id);
  if (z == 0) return;
  const PadUiMem mem = M();
  m.save_target = PadUiTarget{};
  m.save_target.kind = 2;
  m.save_target.visible = 1;
  m.save_target.x = float(mem.i32(z + 4));
  m.save_target.y = float(mem.i32(z + 8));
  m.save_target.w = float(mem.i32(z + 12));
  m.save_target.h = float(mem.i32(z + 16));
  m.save_target_set = 1;
}

}  // namespace

// Rebuilds the model for one frame and requires a binding. The order matters: the state flags come
// first because classify and the collection use them, then zones, widgets and de-duplication, and
// only then the screen class, which depends on how many targets are left.
void padui_read_screen(const PadUiRecord* records, int count) {
  const PadUiLayout& l = L();
  PadUiModel& m = padui_model();
  m.count = 0;
  m.name[0] = 0;
  m.save_target_set = 0;
  m.first_count = m.second_count = 0;
  m.main_process_widget = 0;
  m.app = g_binding.port->app();
  m.game = m.app == 0 ? 0 : M().ptr(m.app + l.app_game);
  // Without a game the state flags are cleared, but last_screen is left alone, so the next real
  // read compares with the last screen that was handled.
  if (m.game == 0) {
    m.screen = kPadUiKeypad;
    m.menu_open = m.dialog = m.blocking = m.save_open = m.config = m.zone_menu = m.battle = m.mode7 = 0;
    return;
  }
  const int32_t scene = gi32(l.scene);
  if (scene != m.last_scene) {
    char text[24];
    std::snprintf(text, sizeof text, "scene%d", scene);
    if (g_binding.port->event != nullptr) g_binding.port->event(text);
    m.last_scene = scene;
  }
  m.menu_open = menu_open();
  m.mode = menu_mode();
  m.dialog = dialog_open();
  m.blocking = gu8(l.field_blocking) != 0;
  m.save_open = save_open();
  const bool mode7 = m.menu_open && m.mode == 7;
  // m.mode7 still holds the previous frame's value here, which is how the end of mode 7 is
  // noticed. It must be overwritten only after this block.
  if (m.mode7 && !mode7 && m.menu_open && m.mode7_list != 0) {
    bool reset = false;
    for (int i = 0; i < count && !reset; ++i)
      each_item(M().ptr(records[i].widget + l.w_items), [&](uint64_t item) {
        // The scroll is written only if the remembered list is still found in a recorded widget's
        // chain, not through the stored address alone.
        if (item != m.mode7_list) return true;
        M().put<float>(item + l.w_scroll_x + 4, 0.0f);
        reset = true;
        return false;
      });
    if (reset) log_printf("padui: Row ended, its list scroll back to the top, frame %d\n", int(guest_frame_count));
  }
  if (m.mode7 && !mode7) m.mode7_list = 0;
  m.mode7 = mode7;
  m.config = m.menu_open && !m.save_open && !m.dialog && m.mode == 8;
  m.zone_menu = m.menu_open && (m.mode == 7 || m.mode == 8 || m.mode == 15 || m.mode == 16);
  m.battle = scene == 4;
  // Leaving the mode 15 menu arms padui_name_input_once again for the next visit.
  if (!(m.menu_open && m.mode == 15)) m.name_input_armed = 1;
  if (m.log_level > 1) log_callers(records, count);
  classify(records, count);
  padui_zone_layout();
  bool screen_widget = m.first_count + m.second_count > 0;
  // A dialog or the save screen lies over the menu, so the menu's zones are not offered then.
  if (m.zone_menu && !m.dialog && !m.save_open) {
    add_zone_targets();
    screen_widget = true;
  }
  if (screen_widget) {
    // Zones are already in the table, followed by the first list and then the second. When the
    // table fills up, the later ones are lost.
    for (int i = 0; i < m.first_count; ++i) padui_collect_widget(m.first[i]);
    for (int i = 0; i < m.second_count; ++i) padui_collect_widget(m.second[i]);
  }
  dedupe();
  // Targets marked invisible count as well, so a screen whose targets are all scrolled out is
  // still a touch screen.
  if (m.count > 0) {
    m.screen = kPadUiTouch;
  } else {
    const bool blocked = m.blocking || m.dialog || scene != 3 || m.menu_open || m.save_open;
    // Scene 3 is the field only with nothing open or blocking. Scene 4 without targets is battle
    // even with a menu or dialog open; whatever remains is keypad.
    m.screen = !blocked ? kPadUiField : scene == 4 ? kPadUiBattle : kPadUiKeypad;
    if (m.screen == kPadUiKeypad) save_special_target();
  }
  if (m.log_level > 2) log_zones();
  // Within a touch screen, a different target count or name also counts as a change; targets that
  // merely move do not.
  const bool changed = m.screen != m.last_screen ||
                       (m.screen == kPadUiTouch && (m.count != m.last_count || std::strcmp(m.name, m.last_name) != 0));
  if (changed) {
    log_printf("padui: screen = %s, frame %d\n", padui_class_name(m.screen), int(guest_frame_count));
    for (int b = 0; b < 4; ++b) input_pad_state().hold_frames[b] = -100000;
    if (m.screen == kPadUiTouch) {
      // The focus is dropped only on arrival from another screen class. A change between two touch
      // screens keeps it, and focus_check is raised in both cases.
      if (m.last_screen != kPadUiTouch) m.focus.valid = 0;
      log_target_dump();
      m.focus_check = 1;
      char event[256];
      // The event carries only the first part of the name: "DialogExec+MenuClass mode 7" becomes
      // "DialogExec".
      size_t n = std::strcspn(m.name, "+ :");
      std::snprintf(event, sizeof event, "%.*s", int(n), m.name);
      if (event[0] != 0 && g_binding.port->event != nullptr) g_binding.port->event(event);
    }
    m.last_screen = m.screen;
    m.last_count = m.count;
    std::snprintf(m.last_name, sizeof m.last_name, "%s", m.name);
  }
}

void padui_frame_step(uint32_t frame, const PadUiRecord* records, int count) {
  PadUiModel& m = padui_model();
  if (m.log_level < 0) {
    const char* env = std::getenv("TRX_PADUI_LOG");
    m.log_level = env != nullptr ? std::atoi(env) : 0;
  }
  if (!bound()) return;
  // Runs once per frame number however often it is called. The separate flag lets frame 0 count as
  // new the first time.
  if (m.frame_seen_set && m.frame_seen == frame) return;
  m.frame_seen = frame;
  m.frame_seen_set = 1;
  m.app = g_binding.port->app();
  m.game = m.app == 0 ? 0 : M().ptr(m.app + L().app_game);
  // Runs on the targets of the previous read, but with the app and game pointers refreshed just
  // above.
  padui_act_before(frame);
  // While a modal handler is installed the screen is not read, so the model keeps the targets of
  // the last read.
  if (pad_modal_handler != nullptr) return;
  padui_read_screen(records, count);
  padui_act_after(frame);
}

// ---- Focus and default focus ------------------------------------------------------------

int padui_focus_index() {
  const PadUiModel& m = padui_model();
  if (!m.focus.valid) return -1;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    if (t.kind == m.focus.kind && t.widget == m.focus.widget && t.cell == m.focus.cell &&
        (t.kind != 2 || t.id == m.focus.id))
      return i;
  }
  return -1;
}

uint64_t padui_focused_list() {
  const int i = padui_focus_index();
  if (i < 0 || padui_model().screen != kPadUiTouch) return 0;
  const PadUiTarget& t = padui_model().targets[i];
  return t.kind == 1 ? t.widget : 0;
}

// Tries in turn: zone 355, item 2 of a DialogExec screen, the list cell at its list's cursor row,
// the first visible cell, the selected child of an item list, and last the topmost, leftmost
// target. Returns -1 when nothing qualifies.
int padui_default_focus() {
  const PadUiModel& m = padui_model();
  if (!bound()) return -1;
  const PadUiMem mem = M();
  for (int i = 0; i < m.count; ++i)
    if (m.targets[i].kind == 2 && m.targets[i].id == 355 && m.targets[i].visible) return i;
  if (std::strncmp(m.name, "DialogExec", 10) == 0)
    for (int i = 0; i < m.count; ++i)
      if (m.targets[i].kind == 0 && m.targets[i].id == 2 && m.targets[i].visible) return i;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    if (t.kind == 1 && t.visible && t.cell == mem.i32(t.widget + L().w_cursor_row)) return i;
  }
  for (int i = 0; i < m.count; ++i)
    if (m.targets[i].kind == 1 && m.targets[i].visible) return i;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    // A list cell can carry mode 3 too, from its list's own mode, but its owner is 0. The owner
    // test therefore keeps cells out and avoids reading through a null address.
    if (t.visible && t.mode == 3 && t.owner != 0 && t.id == mem.i32(t.owner + L().w_selected_child)) return i;
  }
  int best = -1;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    if (!t.visible || padui_target_excluded(t)) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const PadUiTarget& b = m.targets[best];
    // Tops within 4 units count as one row, where the smaller x wins. A target at y 103, x 20
    // replaces one at y 100, x 300, though it starts slightly lower.
    if (b.y - t.y > 4.0f || (std::fabs(b.y - t.y) <= 4.0f && b.x > t.x)) best = i;
  }
  return best;
}

// ---- Queries ------------------------------------------------------------------------------

bool padui_is_item_list(uint64_t owner) {
  const PadUiModel& m = padui_model();
  // On the config screen an owner is the containing widget, so it is not an item list there. The
  // loops below rule out the recorded containers for the same reason.
  if (!bound() || owner == 0 || m.config) return false;
  for (int i = 0; i < m.first_count; ++i)
    if (m.first[i] == owner) return false;
  for (int i = 0; i < m.second_count; ++i)
    if (m.second[i] == owner) return false;
  return touch_down(owner) == L().class_item_list;
}

bool padui_target_excluded(const PadUiTarget& t) {
  // Only plain items and zone 390 can be excluded; list cells and the other zones pass.
  if (t.kind != 0 && !(t.kind == 2 && t.id == 390)) return false;
  const PadUiModel& m = padui_model();
  // This exclusion holds whether or not the ctrlui look is active; those below apply only while it
  // is.
  if (t.kind == 0 && m.menu_open && !m.dialog && !m.save_open && m.mode == 16) return true;
  if (ctrlui_active() == 0) return false;
  const bool battle = gi32(L().scene) == 4;
  if (t.kind == 0) {
    const PadUiPort* port = g_binding.port;
    if (port->button_hidden != nullptr && port->button_hidden(t.widget) != 0) return true;
    if (battle && t.id == 7 && t.h <= 32.0f) return true;
    if (battle && t.id < 0) return true;
    if (m.mode == 8 && m.menu_open && t.id >= 397 && t.id <= 399) return true;
    return false;
  }
  return m.menu_open && m.mode == 8;
}

bool padui_world_map_up() { return bound() && game() != 0 && ctrlui_active() != 0 && plain_menu(16); }
bool padui_battle_paused() { return bound() && game() != 0 && gi32(L().scene) == 4 && gi32(L().battle_state) == 5; }
bool padui_top_menu() {
  return bound() && game() != 0 && plain_menu(0) && gi32(L().menu_state) == 0 && gi32(L().menu_sub) == 0;
}

// Returns -1 when the help legend does not apply, else 1 if it has the focus and 0 if not.
int padui_help_legend_id() {
  if (!bound() || game() == 0 || pad_modal_handler != nullptr || ctrlui_active() == 0) return -1;
  if (!(menu_open() && menu_mode() == 11 && gi32(L().help_state) <= 1)) return -1;
  return padui_model().legend_focus ? 1 : 0;
}
bool padui_help_legend_focused() { return padui_help_legend_id() == 1; }

// Answers true once per visit to the mode 15 menu. The call itself uses up the answer, and
// padui_read_screen restores it after the menu is left.
bool padui_name_input_once() {
  PadUiModel& m = padui_model();
  if (!bound() || game() == 0 || !(menu_open() && menu_mode() == 15) || !m.name_input_armed) return false;
  m.name_input_armed = 0;
  return true;
}

bool padui_title_item(const PadUiTarget& t) {
  if (!bound() || game() == 0 || t.kind != 0 || t.id == 5) return false;
  if (gi32(L().scene) != 1 || gi32(L().title_state) != 3) return false;
  const uint64_t list = gptr(L().title_list);
  // Looks for the widget in the title list as it is now, because the target may come from an
  // earlier read.
  return list != 0 && chain_holds(M().ptr(list + L().w_items), t.widget);
}

bool padui_button_live(uint64_t widget) {
  if (!bound() || game() == 0 || ctrlui_active() == 0 || widget == 0) return false;
  const PadUiLayout& l = L();
  switch (M().i32(widget + l.w_button_type)) {
    case 3: {
      // Dialog and title buttons must still hang in their container's current chain to be live;
      // the type alone is not enough.
      const uint64_t d = gptr(l.dialog_widget);
      return dialog_open() && d != 0 && chain_holds(M().ptr(d + l.w_items), widget);
    }
    case 4: {
      if (gi32(l.scene) != 1 || gi32(l.title_state) != 3) return false;
      const uint64_t list = gptr(l.title_list);
      return list != 0 && chain_holds(M().ptr(list + l.w_items), widget);
    }
    case 5:
      // The test for 0 matters: with no pick list and no container, two null pointers would
      // otherwise compare equal.
      return menu_open() && ctrlui_pick_list != 0 && ctrlui_pick_list == gptr(l.sub_container5);
    case 7:
      return menu_open() && ctrlui_pick_list != 0 && ctrlui_pick_list == gptr(l.sub_container7);
    case 6: {
      const int32_t id = M().i32(widget + l.w_id);
      return menu_open() && menu_mode() == 8 && (id < 397 || id > 399);
    }
    default:
      return false;
  }
}

int padui_select_list_row() {
  if (!bound() || game() == 0 || ctrlui_active() == 0 || pad_modal_handler != nullptr) return -1;
  if (!plain_menu(3) || gu8(L().field_blocking) != 0) return -1;
  // The stored row applies only while zone 147 exists; without that zone the row is 1.
  return zone_at(menu(), 147) != 0 ? gi32(L().item_sub) : 1;
}

bool padui_menu_zone(uint64_t menu, int id) { return bound() && zone_at(menu, id) != 0; }

bool padui_zone_tappable(int id) {
  if (!bound() || game() == 0 || ctrlui_active() == 0) return false;
  const uint64_t z = zone_at(menu(), id);
  // Flag 4 makes a zone that is present untappable. Beyond that only ids 401, 168 and 169 can
  // pass, each in its own menu state.
  if (z == 0 || (M().u32(z + 20) & 4) != 0) return false;
  if (id == 401) return save_open() && gi32(L().save_state) == 1;
  return (id == 168 || id == 169) && plain_menu(5) && gi32(L().menu_sub) == 1;
}
bool padui_save_zone_401() { return padui_zone_tappable(401); }

bool padui_battle_idle() {
  return bound() && game() != 0 && gi32(L().scene) == 4 && !menu_open() && !dialog_open() && ctrlui_active() != 0;
}

// Indexes an array of pointers by the guest's pointer width, so i = 3 with 8-byte pointers reads
// at byte 24. There is no upper limit on i here; the caller has to stay within the array.
uint64_t padui_battle_button(int i) {
  if (!bound() || game() == 0 || i < 0) return 0;
  const uint64_t ui = gptr(L().battle_ui);
  if (ui == 0) return 0;
  const uint64_t array = M().ptr(ui + L().battle_buttons);
  return array == 0 ? 0 : M().ptr(array + uint64_t(i) * uint64_t(L().pointer_bytes));
}
bool padui_battle_auto_on() {
  const uint64_t b = padui_battle_button(1);
  return b != 0 && M().u8(b + L().w_button_on) != 0;
}
bool padui_battle_escape_on() {
  const uint64_t b = padui_battle_button(3);
  return b != 0 && M().u8(b + L().w_button_on) != 0;
}

const char* padui_game_text(int id) {
  // The table lookup has no other bound, so ids outside 1 to 595 are refused here.
  if (!bound() || game() == 0 || id < 1 || id > 595) return nullptr;
  const uint64_t table = gptr(L().text_table);
  if (table == 0) return nullptr;
  const uint64_t text = M().ptr(table + uint64_t(id) * uint64_t(L().pointer_bytes));
  if (text == 0) return nullptr;
  const uint8_t* p = g_binding.port->at(text, 1);
  // An empty text is reported as null, so callers need only one test. The text is not copied; the
  // result is the address the port hands out.
  return p == nullptr || p[0] == 0 ? nullptr : reinterpret_cast<const char*>(p);
}

bool padui_zone_replaced(int id) {
  if (!bound() || game() == 0 || ctrlui_active() == 0) return false;
  const bool save = save_open();
  const bool open = menu_open();
  const int mode = menu_mode();
  // The mode counts only while the menu is open, because 0 is a valid mode and would otherwise
  // match with the menu closed.
  auto in = [&](std::initializer_list<int> modes) {
    if (!open) return false;
    for (int v : modes)
      if (v == mode) return true;
    return false;
  };
  switch (id) {
    case 390:
      // Zone 390 is also replaced on the save screen, whatever the menu mode; 401 depends on the
      // save screen alone.
      return save || in({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13});
    case 391:
      return in({0});
    case 147:
    case 148:
    case 149:
      return in({3});
    case 394:
      return in({2, 5});
    case 395:
    case 396:
    case 403:
    case 404:
    case 405:
      return in({13});
    case 392:
      return in({1, 6});
    case 393:
      return in({1});
    case 400:
      return in({6});
    case 168:
    case 169:
      return in({5});
    case 401:
      return save;
    default:
      return false;
  }
}

// Sets a flag that stays up until padui_frame_hidden_clear or a model reset; reading a new screen
// here does not lower it.
void padui_frame_hide() { padui_model().frame_hidden = 1; }
bool padui_frame_hidden() { return padui_model().frame_hidden != 0; }
void padui_frame_hidden_clear() { padui_model().frame_hidden = 0; }
