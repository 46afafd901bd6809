/*
 * Moves, narrows and patches layout records in place, and keeps the unshifted values in
 * TextFitState so that repeated calls start from one base instead of adding up. Each path also
 * remembers what it last wrote, and a different value in the table is taken as the game's new
 * base. Measuring the labels sets the shrink and the row width, the narrowing step decides whether
 * they apply, and the shifts and item targets read both. Text scaling only shares the state.
 */
#include "enhance/textfit_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "render/layout.h"
#include "runtime/log.h"

// The margin moves only id 0x93, to the left, as the other rows have factor 0. The largest id must
// stay below the length of TextFitState::rows, which is indexed by id.
const LayoutIdRow kLayoutIds[kLayoutIdRows] = {
    {0x93, -1, 0}, {51, 0, 0}, {52, 0, 0}, {53, 0, 0}, {54, 0, 0}, {55, 0, 0}, {56, 0, 0}, {57, 0, 0}, {58, 0, 0},
    {59, 0, 0},    {60, 0, 0}, {67, 0, 0}, {69, 0, 0}, {70, 0, 0}, {42, 0, 1}, {1, 0, 2},  {3, 0, 2},  {4, 0, 2},
    {2, 0, 2},     {5, 0, 2},  {9, 0, 2},  {13, 0, 2}, {18, 0, 2}, {6, 0, 2},  {7, 0, 2},  {8, 0, 2},  {10, 0, 2},
    {11, 0, 2},    {12, 0, 2}, {14, 0, 2}, {15, 0, 2}, {16, 0, 2}, {17, 0, 2}, {19, 0, 2}, {20, 0, 2}, {21, 0, 2},
    {43, 0, 1},    {44, 0, 1}, {45, 0, 1}, {46, 0, 1}, {47, 0, 1}, {48, 0, 1}, {49, 0, 1}, {36, 0, 1}, {37, 0, 1},
    {38, 0, 1},    {39, 0, 1}, {40, 0, 1}, {41, 0, 1},
};

namespace {
using T = LayoutTable;

// A value the game rewrote since it was last written becomes the unshifted one.
int32_t adopt(int32_t now, int32_t written, int32_t& unshifted) {
  // With 424 written over a base of 300, reading 424 keeps 300, while reading 310 makes 310 the
  // new base.
  if (now != written) unshifted = now;
  return unshifted;
}

int32_t shrink_now(const TextFitState& s) { return std::max(s.shrink, 0); }

int32_t extra_x(const TextFitState& s, int32_t id, int32_t ux) {
  const int32_t k = shrink_now(s);
  if (id >= 43 && id <= 49) return k;
  if (id >= 36 && id <= 41 && ux == 423) return k < 29 ? 0 : k - 28;
  // This has to come before the general id <= 22 case, which would give k + 38. A shrink of 20
  // gives (9 >> 1) - 31 = -27.
  if (id == 2 && ux == 199) return k < 12 ? -31 : ((k - 11) >> 1) - 31;
  if (id <= 22 && ux == 199) return k + 38;
  if (id <= 22 && ux > 298) return k;
  return 0;
}

void shift_row(TextFitState& s, const LayoutTable& t, const LayoutIdRow& r, int x, int scope) {
  TextFitRow& m = s.rows[r.id];
  const int32_t now_x = t.i16(r.id, T::kX), now_y = t.i16(r.id, T::kY), now_w = t.i16(r.id, T::kW);
  if (!m.saved) {
    m = TextFitRow{true, now_x, now_y, now_w, now_x, now_y, now_w};
  } else {
    adopt(now_x, m.written_x, m.x);
    adopt(now_y, m.written_y, m.y);
    adopt(now_w, m.written_w, m.w);
  }
  int32_t ux = m.x;
  // While narrowed, the ten command rows ignore their own x and start at 424 plus the shrink. As
  // the measured row width is 207 minus the shrink, their right edge stays at 631: a shrink of 46
  // gives 470 and 161.
  if (s.narrowed && r.id >= kTextFitCommandFirst && r.id < kTextFitCommandFirst + kTextFitCommandRows)
    ux = 424 + shrink_now(s);
  const bool inner = scope == 1 || scope == 2;
  const int32_t t_extra = inner && textfit_narrowed_with_shrink(s) ? extra_x(s, r.id, m.x) : 0;
  const bool margin = scope == 1 || scope == 3 || r.kind == 0;
  const int32_t nx = ux + t_extra + (margin ? r.x_factor * x : 0);
  if (nx != now_x && textfit_log_on(s)) enh_log("enh: layout id %#x x %d -> %d (scope %d)\n", r.id, now_x, nx, scope);
  t.set16(r.id, T::kX, nx);
  // Kept as the 16-bit value the table will read back; otherwise an overflowing x would look like
  // a rewrite by the game next time and replace the base.
  m.written_x = static_cast<int16_t>(nx);
  if (r.kind == 2) {
    int32_t dy = 0;
    if (scope == 2 && textfit_narrowed_with_shrink(s)) dy = r.id == 2 ? 20 : r.id < 5 ? 10 : -10;
    t.set16(r.id, T::kY, m.y + dy);
    m.written_y = static_cast<int16_t>(m.y + dy);
  }
  if (r.id >= 42 && r.id <= 49) {
    int32_t dw = 0;
    // Ids 43 to 49 also move right by the shrink in extra_x, so taking it off the width holds
    // their right edge.
    if (scope != 0 && s.narrowed) dw = r.id == 42 ? shrink_now(s) : -shrink_now(s);
    t.set16(r.id, T::kW, m.w + dw);
    m.written_w = static_cast<int16_t>(m.w + dw);
  }
}

// Applies a patch while `on`: `place` writes the new values into the
// records; the old bytes come back when the condition ends.
template <typename Place>
void run_patch(TextFitPatch& p, const LayoutTable& t, int32_t first, int32_t count, bool on, Place place) {
  const size_t bytes = static_cast<size_t>(count) * T::kRecordSize;
  const bool reach = t.has(first + count - 1);
  auto current = [&](uint8_t* out) { std::memcpy(out, t.record(first), bytes); };
  if (!on || !reach) {
    if (p.applied && reach) {
      uint8_t now[sizeof p.written];
      current(now);
      // The old bytes go back only over the patch's own output; records the game has since changed
      // are left as they are.
      if (std::memcmp(now, p.written, bytes) == 0) std::memcpy(t.record(first), p.saved, bytes);
    }
    p.applied = false;
    return;
  }
  uint8_t now[sizeof p.written];
  current(now);
  // Bytes equal to the last output are left alone, so relative steps in place, such as the -19 on
  // record 290, do not add up from call to call.
  if (!p.applied || std::memcmp(now, p.written, bytes) != 0) {
    std::memcpy(p.saved, now, bytes);
    std::memcpy(t.record(first), p.saved, bytes);
    place();
    current(p.written);
    p.first = first;
    p.count = count;
    p.applied = true;
  }
}
}  // namespace

LayoutRect layout_rect(const LayoutTable& t, int32_t id) {
  return {t.i16(id, T::kX), t.i16(id, T::kY), t.i16(id, T::kW), t.i16(id, T::kH)};
}

bool enh_layout_id_known(int32_t id) {
  return std::any_of(std::begin(kLayoutIds), std::end(kLayoutIds), [id](const LayoutIdRow& r) { return r.id == id; });
}

int textfit_shift_ids(TextFitState& s, const LayoutTable& t, int x, int scope) {
  int n = 0;
  for (const LayoutIdRow& r : kLayoutIds) {
    if (!t.has(r.id)) continue;
    // Scope 0 takes every row, scope 1 leaves out kind 2, and scopes from 2 up take kind 2 alone.
    const bool handled = scope >= 2 ? r.kind == 2 : !(scope == 1 && r.kind == 2);
    if (!handled) continue;
    shift_row(s, t, r, x, scope);
    ++n;
  }
  return n;
}

void textfit_scope_on(TextFitState& s, const LayoutTable& t, bool enter, int x) {
  if (enter) {
    if (++s.scope_depth == 1 && (x != 0 || s.narrowed)) textfit_shift_ids(s, t, x, 1);
    return;
  }
  if (s.scope_depth == 0) return;
  // Only the outermost leave runs the shift, with scope 0 and the stored margin, which takes the
  // scope's extra offsets out again.
  if (--s.scope_depth == 0) textfit_shift_ids(s, t, s.last_x, 0);
}

bool textfit_shift_wanted(const TextFitState& s, int x) {
  // A nonzero last_x keeps a pass wanted after the margin drops to 0, so the moved rows can
  // return.
  return x != 0 || s.last_x != 0 || textfit_narrowed_with_shrink(s);
}

void textfit_rows_apply(TextFitState& s, const LayoutTable& t, bool on) {
  if (!t.has(kTextFitCommandFirst + kTextFitCommandRows - 1)) return;
  for (int i = 0; i < kTextFitCommandRows; ++i) {
    const int32_t id = kTextFitCommandFirst + i;
    TextFitCommandRow& m = s.command_rows[i];
    const int32_t y = t.i16(id, T::kY), w = t.i16(id, T::kW), h = t.i16(id, T::kH), f = t.byte(id, T::kFlags);
    if (!m.saved) {
      m = TextFitCommandRow{true, y, w, h, f, y, w, h, f};
    } else {
      adopt(y, m.written_y, m.y);
      adopt(w, m.written_w, m.w);
      adopt(h, m.written_h, m.h);
      adopt(f, m.written_flags, m.flags);
    }
    // The rows stand 25 apart without gaps, from y 14 to 239 for the tenth. With on false, the
    // same path writes the game's own values back.
    m.written_y = static_cast<int16_t>(on ? 14 + 25 * i : m.y);
    m.written_w = static_cast<int16_t>(on ? s.row_width : m.w);
    m.written_h = static_cast<int16_t>(on ? 25 : m.h);
    m.written_flags = static_cast<uint8_t>(on ? 16 : m.flags);
    t.set16(id, T::kY, m.written_y);
    t.set16(id, T::kW, m.written_w);
    t.set16(id, T::kH, m.written_h);
    t.set_byte(id, T::kFlags, static_cast<uint8_t>(m.written_flags));
  }
}

void textfit_narrow_step(TextFitState& s, bool active) {
  // Each active step refills the hold, so the narrowing lasts through 30 inactive steps and ends
  // on the 31st.
  if (active) {
    s.narrowed = true;
    s.hold = 30;
  } else if (s.narrowed && s.hold > 0) {
    --s.hold;
  } else {
    s.narrowed = false;
  }
}

bool textfit_labels_measured(TextFitState& s, const int32_t* widths) {
  int32_t widest = 0;
  for (int i = 0; i < kTextFitCommandRows; ++i) {
    if (widths[i] < 1) return false;  // the last shrink stays in force
    widest = std::max(widest, widths[i]);
  }
  s.widest = widest;
  // A widest label of 150 gives shrink 46 and row width 161; from 196 up the shrink is 0 and the
  // width 207.
  s.shrink = widest > 196 ? 0 : 196 - widest;
  s.row_width = 207 - s.shrink;
  return true;
}

int32_t textfit_narrowed_shrink(const TextFitState& s) { return s.narrowed ? shrink_now(s) : 0; }
bool textfit_narrowed_with_shrink(const TextFitState& s) { return s.narrowed && s.shrink > 0; }

void textfit_item_target(const TextFitState& s, int slot, float x, float w, float* nx, float* nw) {
  // Slot 0 grows by the shrink at a fixed x; another slot starts further right and loses the same
  // width, so its right edge holds.
  const auto k = static_cast<float>(textfit_narrowed_shrink(s));
  *nx = slot == 0 ? x : x + k;
  *nw = slot == 0 ? w + k : w - k;
}

void textfit_save_layout_on(TextFitState& s, const LayoutTable& t, bool on) {
  const bool ok = on && t.count() >= 314;
  run_patch(s.save_patch, t, 288, 25, ok, [&] {
    auto at = [&](int32_t id, int32_t x, int32_t y) {
      t.set16(id, T::kX, x);
      t.set16(id, T::kY, y);
    };
    at(288, 32, 75);
    t.set16(290, T::kY, t.i16(290, T::kY) - 19);
    at(291, 132, 75);
    at(294, 140, 93);
    for (int32_t id : {295, 301, 302, 303}) at(id, t.i16(id, T::kX) + 294, 93);
    at(297, 488, 75);
    at(298, 36, 93);
    at(299, 226, 93);
    at(300, 204, 93);
    for (int32_t id : {307, 308, 309, 310}) t.set16(id, T::kY, -2000);
    at(311, 280, 75);
    at(312, 580, 75);
    for (int32_t id : {296, 304, 305, 306}) at(id, t.i16(id, T::kX) + 254, 93);
  });
}

void textfit_save_info_layout_on(TextFitState& s, const LayoutTable& t, bool on, int language) {
  run_patch(s.save_info_patch, t, 349, 5, on && t.count() > 353, [&] {
    t.set16(349, T::kX, language == 0 ? 196 : language == 2 ? 202 : 216);
    t.set16(349, T::kY, 145);
    t.set16(351, T::kX, 220);
    t.set16(351, T::kY, 58);
    t.set16(352, T::kX, 268);
    t.set16(352, T::kY, 42);
    t.set16(353, T::kX, 268);
    t.set16(353, T::kY, 76);
  });
}

void textfit_menu_row_patch_on(TextFitState& s, const LayoutTable& t, bool on) {
  run_patch(s.menu_row_patch, t, 410, 1, on && t.count() > 410, [&] { t.set16(410, T::kH, t.i16(410, T::kH) - 65); });
}

void textfit_scale_end(TextFitState& s) {
  if (!s.scale_pending) return;
  gl_text_scale_end();
  s.scale_pending = false;
}

void textfit_scale_fit(TextFitState& s, int32_t width, int32_t space, int32_t anchor) {
  // Ending a pending scale first keeps begin and end paired, and also switches scaling off before
  // a text that fits.
  textfit_scale_end(s);
  if (space <= 0 || width <= space) return;
  const float k = static_cast<float>(space) / static_cast<float>(width);
  // With 100 units for a width of 200 the first factor is 0.5, while the second stops at 0.75.
  gl_text_scale_begin(k, std::max(k, 0.75f), anchor);
  s.scale_pending = true;
}

int32_t textfit_anchor(uint32_t flags, bool centre_only) {
  if ((flags & 2) != 0) return 1;
  if (!centre_only && (flags & 4) != 0) return 2;
  return 0;
}

void textfit_print_notices(TextFitState& s) {
  if (s.notices_printed) return;
  s.notices_printed = true;
  for (const char* v : {"TRX_FIT_TEST_LABEL", "TRX_FIT_TEST_PLACE", "TRX_FIT_LOG", "TRX_TEXTFIT_OFF"})
    log_test_hook_ignored(v);
}

float saveinfo_arrow_y_on(TextFitState& s, float y) {
  if (!s.saveinfo_confirm) return y;
  const float moved = y + 8.0f;
  if (!s.saveinfo_logged) {
    s.saveinfo_logged = true;
    log_printf("saveinfo: confirm-page down arrow y %.0f -> %.0f\n", static_cast<double>(y),
               static_cast<double>(moved));
  }
  return moved;
}

bool textfit_log_on(TextFitState& s) {
  if (s.log < 0) s.log = std::getenv("TRX_ENH_LOG") != nullptr || std::getenv("TRX113_ENH_LOG") != nullptr ? 1 : 0;
  return s.log == 1;
}

void enh_log(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Passing the text through %s keeps a percent sign in it from being read as a format.
  log_printf("%s", line);
}
