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

const LayoutIdRow kLayoutIds[kLayoutIdRows] = {
    {0x93, -1, 0}, {51, 0, 0}, {52, 0, 0}, {53, 0, 0}, {54, 0, 0}, {55, 0, 0}, {56, 0, 0}, {57, 0, 0}, {58, 0, 0},
    {59, 0, 0},    {60, 0, 0}, {67, 0, 0}, {69, 0, 0}, {70, 0, 0}, {42, 0, 1}, {1, 0, 2},  {3, 0, 2},  {4, 0, 2},
    {2, 0, 2},     {5, 0, 2},  {9, 0, 2},  {13, 0, 2}, {18, 0, 2}, {6, 0, 2},  {7, 0, 2},  {8, 0, 2},  {10, 0, 2},
    {11, 0, 2},    {12, 0, 2}, {14, 0, 2}, {15, 0, 2}, {16, 0, 2}, {17, 0, 2}, {19, 0, 2}, {20, 0, 2}, {21, 0, 2},
    {43, 0, 1},    {44, 0, 1}, {45, 0, 1}, {46, 0, 1}, {47, 0, 1}, {48, 0, 1}, {49, 0, 1}, {36, 0, 1}, {37, 0, 1},
    {38, 0, 1},    {39, 0, 1}, {40, 0, 1}, {41, 0, 1},
};

namespace {
constexpr int32_t kRecordSize = 14;
constexpr int32_t kX = 3, kY = 5, kW = 9, kH = 11, kFlags = 13, kMessage = 1;
constexpr int32_t kCommandFirst = 51, kCommandRows = 10;

GameClass* game() {
  const uint64_t g = guest_game_object();
  return g != 0 ? guest_ptr<GameClass>(g) : nullptr;
}

// The layout table as far as its count and its game allocation reach.
class Layout {
 public:
  Layout() {
    const GameClass* g = game();
    if (g == nullptr || g->layout_table == 0) return;
    table_ = g->layout_table;
    int64_t n = static_cast<int64_t>(read_be(table_));
    if (const uint64_t end = tracked_block_end(table_); end != 0)
      n = std::min<int64_t>(n, end >= table_ + 2 ? static_cast<int64_t>((end - table_ - 2) / kRecordSize) : 0);
    count_ = n;
  }
  int64_t count() const { return count_; }
  bool has(int64_t id) const { return table_ != 0 && id >= 0 && id < count_; }
  uint64_t record(int64_t id) const { return table_ + 2 + kRecordSize * static_cast<uint64_t>(id); }
  int32_t i16(int64_t id, int32_t field) const { return static_cast<int16_t>(read_be(record(id) + field)); }
  uint16_t u16(int64_t id, int32_t field) const { return read_be(record(id) + field); }
  void set16(int64_t id, int32_t field, int32_t v) const {
    guest_write<uint8_t>(record(id) + field, static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8));
    guest_write<uint8_t>(record(id) + field + 1, static_cast<uint8_t>(v));
  }
  uint8_t byte(int64_t id, int32_t field) const { return guest_read<uint8_t>(record(id) + field); }
  void set_byte(int64_t id, int32_t field, uint8_t v) const { guest_write<uint8_t>(record(id) + field, v); }

 private:
  static uint16_t read_be(uint64_t at) {
    return static_cast<uint16_t>(guest_read<uint8_t>(at) << 8 | guest_read<uint8_t>(at + 1));
  }
  uint64_t table_ = 0;
  int64_t count_ = 0;
};

// The text of a message id, or 0 beyond the message table.
uint64_t message_text(uint32_t id) {
  const GameClass* g = game();
  if (g == nullptr) return 0;
  const MyLocalStringArray& a = g->system_messages;
  if (a.entries == 0 || id >= static_cast<uint32_t>(std::max(a.count, 0))) return 0;
  if (const uint64_t end = tracked_block_end(a.entries); end != 0 && (end - a.entries) / 8 <= id) return 0;
  return guest_read<uint64_t>(a.entries + 8 * static_cast<uint64_t>(id));
}

bool log_on() {
  if (g_textfit.log < 0)
    g_textfit.log = std::getenv("TRX_ENH_LOG") != nullptr || std::getenv("TRX113_ENH_LOG") != nullptr ? 1 : 0;
  return g_textfit.log == 1;
}

// The field menu when it is open (and no save scene is).
MenuClass* open_menu(bool allow_save_scene = false) {
  GameClass* g = game();
  if (g == nullptr || g->menu.is_open == 0) return nullptr;
  if (!allow_save_scene && g->save_scene_open != 0) return nullptr;
  return &g->menu;
}

// A value the game rewrote since it was last written becomes the unshifted one.
int32_t adopt(int32_t now, int32_t written, int32_t& unshifted) {
  if (now != written) unshifted = now;
  return unshifted;
}

int32_t shrink_now() { return std::max(g_textfit.shrink, 0); }
bool narrowed_with_shrink() { return g_textfit.narrowed && g_textfit.shrink > 0; }

int32_t extra_x(int32_t id, int32_t ux) {
  const int32_t s = shrink_now();
  if (id >= 43 && id <= 49) return s;
  if (id >= 36 && id <= 41 && ux == 423) return s < 29 ? 0 : s - 28;
  if (id == 2 && ux == 199) return s < 12 ? -31 : ((s - 11) >> 1) - 31;
  if (id <= 22 && ux == 199) return s + 38;
  if (id <= 22 && ux > 298) return s;
  return 0;
}

void shift_row(const Layout& t, const LayoutIdRow& r, int x, int scope) {
  TextFitRow& m = g_textfit.rows[r.id];
  const int32_t now_x = t.i16(r.id, kX), now_y = t.i16(r.id, kY), now_w = t.i16(r.id, kW);
  if (!m.saved) {
    m = TextFitRow{true, now_x, now_y, now_w, now_x, now_y, now_w};
  } else {
    adopt(now_x, m.written_x, m.x);
    adopt(now_y, m.written_y, m.y);
    adopt(now_w, m.written_w, m.w);
  }
  int32_t ux = m.x;
  if (g_textfit.narrowed && r.id >= kCommandFirst && r.id < kCommandFirst + kCommandRows) ux = 424 + shrink_now();
  const bool inner = scope == 1 || scope == 2;
  const int32_t t_extra = inner && narrowed_with_shrink() ? extra_x(r.id, m.x) : 0;
  const bool margin = scope == 1 || scope == 3 || r.kind == 0;
  const int32_t nx = ux + t_extra + (margin ? r.x_factor * x : 0);
  if (nx != now_x && log_on()) enh_log("enh: layout id %#x x %d -> %d (scope %d)\n", r.id, now_x, nx, scope);
  t.set16(r.id, kX, nx);
  m.written_x = static_cast<int16_t>(nx);
  if (r.kind == 2) {
    int32_t dy = 0;
    if (scope == 2 && narrowed_with_shrink()) dy = r.id == 2 ? 20 : r.id < 5 ? 10 : -10;
    t.set16(r.id, kY, m.y + dy);
    m.written_y = static_cast<int16_t>(m.y + dy);
  }
  if (r.id >= 42 && r.id <= 49) {
    int32_t dw = 0;
    if (scope != 0 && g_textfit.narrowed) dw = r.id == 42 ? shrink_now() : -shrink_now();
    t.set16(r.id, kW, m.w + dw);
    m.written_w = static_cast<int16_t>(m.w + dw);
  }
}

void command_rows_apply(const Layout& t) {
  if (!t.has(kCommandFirst + kCommandRows - 1)) return;
  for (int i = 0; i < kCommandRows; ++i) {
    const int32_t id = kCommandFirst + i;
    TextFitCommandRow& m = g_textfit.command_rows[i];
    const int32_t y = t.i16(id, kY), w = t.i16(id, kW), h = t.i16(id, kH), f = t.byte(id, kFlags);
    if (!m.saved) {
      m = TextFitCommandRow{true, y, w, h, f, y, w, h, f};
    } else {
      adopt(y, m.written_y, m.y);
      adopt(w, m.written_w, m.w);
      adopt(h, m.written_h, m.h);
      adopt(f, m.written_flags, m.flags);
    }
    const bool n = g_textfit.narrowed;
    m.written_y = static_cast<int16_t>(n ? 14 + 25 * i : m.y);
    m.written_w = static_cast<int16_t>(n ? g_textfit.row_width : m.w);
    m.written_h = static_cast<int16_t>(n ? 25 : m.h);
    m.written_flags = static_cast<uint8_t>(n ? 16 : m.flags);
    t.set16(id, kY, m.written_y);
    t.set16(id, kW, m.written_w);
    t.set16(id, kH, m.written_h);
    t.set_byte(id, kFlags, static_cast<uint8_t>(m.written_flags));
  }
}

struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};
Rect record_rect(const Layout& t, int32_t id) { return {t.i16(id, kX), t.i16(id, kY), t.i16(id, kW), t.i16(id, kH)}; }

void measure_labels(const Layout& t) {
  if (!t.has(kCommandFirst + kCommandRows - 1)) return;
  uint16_t labels[kCommandRows];
  for (int i = 0; i < kCommandRows; ++i) labels[i] = t.u16(kCommandFirst + i, kMessage);
  if (g_textfit.labels_known && g_textfit.shrink >= 0 && std::equal(labels, labels + kCommandRows, g_textfit.labels))
    return;
  int32_t widest = 0;
  for (uint16_t id : labels) {
    const int32_t w = enh_text_width(message_text(id));
    if (w < 1) return;  // the last shrink stays in force
    widest = std::max(widest, w);
  }
  std::copy(labels, labels + kCommandRows, g_textfit.labels);
  g_textfit.labels_known = true;
  g_textfit.widest = widest;
  g_textfit.shrink = widest > 196 ? 0 : 196 - widest;
  g_textfit.row_width = 207 - g_textfit.shrink;
  enh_log("enh: cmd window label width %d -> shrink %d row w %d\n", widest, g_textfit.shrink, g_textfit.row_width);
}

void item_lists_apply() {
  const int32_t s = g_textfit.narrowed ? shrink_now() : 0;
  for (int k = 0; k < 2; ++k) {
    TextFitItemList& l = g_textfit.lists[k];
    if (l.item == 0) continue;
    const uint64_t it = l.item;
    if (guest_read<uint64_t>(it) != l.first_word || guest_read<int32_t>(it + 0x8) != l.id ||
        guest_read<float>(it + 0x28) != l.written_x || guest_read<float>(it + 0x30) != l.written_w) {
      l = TextFitItemList{};
      continue;
    }
    const float nx = k == 0 ? l.x : l.x + static_cast<float>(s);
    const float nw = k == 0 ? l.w + static_cast<float>(s) : l.w - static_cast<float>(s);
    if (nx == l.written_x && nw == l.written_w) continue;
    const int32_t subs = guest_read<int32_t>(it + 0xac);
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

// Applies a patch while `on`: `place` writes the new values into the
// records; the old bytes come back when the condition ends.
template <typename Place>
void run_patch(TextFitPatch& p, const Layout& t, int32_t first, int32_t count, bool on, Place place) {
  const size_t bytes = static_cast<size_t>(count) * kRecordSize;
  const bool reach = t.has(first + count - 1);
  auto current = [&](uint8_t* out) { std::memcpy(out, reinterpret_cast<const void*>(t.record(first)), bytes); };
  if (!on || !reach) {
    if (p.applied && reach) {
      uint8_t now[sizeof p.written];
      current(now);
      if (std::memcmp(now, p.written, bytes) == 0)
        std::memcpy(reinterpret_cast<void*>(t.record(first)), p.saved, bytes);
    }
    p.applied = false;
    return;
  }
  uint8_t now[sizeof p.written];
  current(now);
  if (!p.applied || std::memcmp(now, p.written, bytes) != 0) {
    std::memcpy(p.saved, now, bytes);
    std::memcpy(reinterpret_cast<void*>(t.record(first)), p.saved, bytes);
    place();
    current(p.written);
    p.first = first;
    p.count = count;
    p.applied = true;
  }
}

void print_notices() {
  if (g_textfit.notices_printed) return;
  g_textfit.notices_printed = true;
  for (const char* v : {"TRX_FIT_TEST_LABEL", "TRX_FIT_TEST_PLACE", "TRX_FIT_LOG", "TRX_TEXTFIT_OFF"})
    log_test_hook_ignored(v);
}

void end_scale() {
  if (!g_textfit.scale_pending) return;
  gl_text_scale_end();
  g_textfit.scale_pending = false;
}

// Scales the label when it is wider than its space.
void fit(uint64_t text, int32_t space, int32_t anchor) {
  end_scale();
  if (space <= 0 || text == 0) return;
  const int32_t width = enh_text_width(text);
  if (width <= space) return;
  const float s = static_cast<float>(space) / static_cast<float>(width);
  gl_text_scale_begin(s, std::max(s, 0.75f), anchor);
  g_textfit.scale_pending = true;
}

bool has_line_feed(uint64_t text) {
  return text != 0 && std::strchr(reinterpret_cast<const char*>(text), '\n') != nullptr;
}
int32_t anchor_of(uint32_t flags, bool centre_only) {
  if ((flags & 2) != 0) return 1;
  if (!centre_only && (flags & 4) != 0) return 2;
  return 0;
}
}  // namespace

bool enh_layout_id_known(int32_t id) {
  return std::any_of(std::begin(kLayoutIds), std::end(kLayoutIds), [id](const LayoutIdRow& r) { return r.id == id; });
}

int enh_layout_id_shift(int x, int scope) {
  const Layout t;
  int n = 0;
  for (const LayoutIdRow& r : kLayoutIds) {
    if (!t.has(r.id)) continue;
    const bool handled = scope >= 2 ? r.kind == 2 : !(scope == 1 && r.kind == 2);
    if (!handled) continue;
    shift_row(t, r, x, scope);
    ++n;
  }
  return n;
}

void enh_layout_scope(bool enter, int x) {
  TextFitState& s = g_textfit;
  if (enter) {
    if (++s.scope_depth == 1 && (x != 0 || s.narrowed)) enh_layout_id_shift(x, 1);
    return;
  }
  if (s.scope_depth == 0) return;
  if (--s.scope_depth == 0) enh_layout_id_shift(s.last_x, 0);
}

void textfit_member_scope(bool enter) {
  if (!narrowed_with_shrink()) return;
  const MenuClass* m = open_menu();
  if (m == nullptr || (m->mode != 0 && m->mode != 7 && m->mode != 9)) return;
  enh_layout_id_shift(g_textfit.last_x, enter ? 2 : 3);
}

bool textfit_cmd_narrowed() { return g_textfit.narrowed; }

bool enh_layout_shift_wanted(int x) { return x != 0 || g_textfit.last_x != 0 || narrowed_with_shrink(); }

void textfit_cmd_window_update(int x, bool active) {
  TextFitState& s = g_textfit;
  const Layout t;
  if (active) measure_labels(t);
  if (active) {
    s.narrowed = true;
    s.hold = 30;
  } else if (s.narrowed && s.hold > 0) {
    --s.hold;
  } else {
    s.narrowed = false;
  }
  const bool same = s.narrowed == s.last_narrowed && s.shrink == s.last_shrink && x == s.last_x;
  Rect before[kCommandRows] = {};
  const bool rows = t.has(kCommandFirst + kCommandRows - 1);
  if (!same && rows)
    for (int i = 0; i < kCommandRows; ++i) before[i] = record_rect(t, kCommandFirst + i);
  enh_layout_id_shift(x, 0);
  command_rows_apply(t);
  if (!same && rows)
    if (GameClass* g = game(); g != nullptr)
      for (MenuWidgetEntry& e : g->menu.widget) {
        if (e.id < kCommandFirst || e.id >= kCommandFirst + kCommandRows) continue;
        const int i = e.id - kCommandFirst;
        if (!(Rect{e.x, e.y, e.w, e.h} == before[i])) continue;
        const Rect now = record_rect(t, e.id);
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
  g_textfit.drawing_layout_id = guest_int(ctx, 2);
  end_scale();
}

void enh_log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log_printf("%s", line);
}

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
        guest_set_word(ctx, 3, static_cast<uint32_t>(bx + 38));
        flags = (flags & ~7u) | 1u;
        ctx->x[5] = (ctx->x[5] & ~uint64_t{0xff}) | flags;
      }
      const int32_t x3 = guest_int(ctx, 3);
      const uint64_t owner = guest_pointer(ctx, 27);
      const bool wide_gap = owner != 0 && guest_read<int32_t>(owner + 0x14) > 0;
      const bool focus = guest_pointer(ctx, 20) != 0 && guest_read<uint8_t>(guest_pointer(ctx, 20) + 0xb1) != 0;
      int32_t space = 0;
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

void textfit_save_layout(bool on) {
  const Layout t;
  const bool ok = on && t.count() >= 314;
  run_patch(g_textfit.save_patch, t, 288, 25, ok, [&] {
    auto at = [&](int32_t id, int32_t x, int32_t y) {
      t.set16(id, kX, x);
      t.set16(id, kY, y);
    };
    at(288, 32, 75);
    t.set16(290, kY, t.i16(290, kY) - 19);
    at(291, 132, 75);
    at(294, 140, 93);
    for (int32_t id : {295, 301, 302, 303}) at(id, t.i16(id, kX) + 294, 93);
    at(297, 488, 75);
    at(298, 36, 93);
    at(299, 226, 93);
    at(300, 204, 93);
    for (int32_t id : {307, 308, 309, 310}) t.set16(id, kY, -2000);
    at(311, 280, 75);
    at(312, 580, 75);
    for (int32_t id : {296, 304, 305, 306}) at(id, t.i16(id, kX) + 254, 93);
  });
}

void textfit_save_info_layout() {
  const Layout t;
  const MenuClass* m = open_menu(true);
  const bool ok = t.count() > 353 && ctrlui_active() == 1 && m != nullptr && m->mode == 15;
  run_patch(g_textfit.save_info_patch, t, 349, 5, ok, [&] {
    const int lang = java_language();
    t.set16(349, kX, lang == 0 ? 196 : lang == 2 ? 202 : 216);
    t.set16(349, kY, 145);
    t.set16(351, kX, 220);
    t.set16(351, kY, 58);
    t.set16(352, kX, 268);
    t.set16(352, kY, 42);
    t.set16(353, kX, 268);
    t.set16(353, kY, 76);
  });
}

void textfit_menu_row_patch() {
  const Layout t;
  const MenuClass* m = open_menu(true);
  const bool ok = t.count() > 410 && ctrlui_active() == 1 && m != nullptr && m->mode == 8 && m->config_page == 0;
  run_patch(g_textfit.menu_row_patch, t, 410, 1, ok, [&] { t.set16(410, kH, t.i16(410, kH) - 65); });
}

int saveinfo_hook(GuestContext* ctx, uint64_t pc) {
  if (pc == 0x3ee8bc) {
    g_textfit.saveinfo_confirm = true;
  } else if (pc == 0x3ee8c0) {
    g_textfit.saveinfo_confirm = false;
  } else if (pc == 0x3f6460) {
    guest_set_float(ctx, 1, saveinfo_arrow_y(guest_float(ctx, 1)));
  }
  return 0;
}

float saveinfo_arrow_y(float y) {
  if (!g_textfit.saveinfo_confirm) return y;
  const float moved = y + 8.0f;
  if (!g_textfit.saveinfo_logged) {
    g_textfit.saveinfo_logged = true;
    log_printf("saveinfo: confirm-page down arrow y %.0f -> %.0f\n", static_cast<double>(y),
               static_cast<double>(moved));
  }
  return moved;
}

void textfit_reset_for_tests() { g_textfit = TextFitState{}; }
