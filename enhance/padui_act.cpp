// The pad UI's acting half: which buttons fire, the game's key bits, taps
// on the focused target, focus moves, the battle's chord and ready queue,
// the help screen's scroll, the discard steps, the world map's pan, tabs
// and zoom, and the message select's row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "enhance/ctrlui_input.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "enhance/padui_read_internal.h"
#include "runtime/frame_count.h"
#include "runtime/input_state.h"
#include "runtime/log.h"

using namespace padui_internal;

namespace {

// The values index presses, hold_frames, the held bits, kButtonNames and g_fire alike, so their
// order is fixed. The four directions come first because compute_fire takes b <= kRight to mean
// the d-pad.
enum Button { kUp, kDown, kLeft, kRight, kA, kB, kX, kL, kR, kStart, kY, kButtons };

// Bits that or_keys merges into the game's key words. OK, L and R each carry two bits, which are
// always sent together.
constexpr uint32_t kKeyUp = 0x20000, kKeyDown = 0x80000, kKeyLeft = 0x10000, kKeyRight = 0x40000;
constexpr uint32_t kKeyOk = 0x100020, kKeyBack = 0x400000, kKeyX = 0x200000, kKeyL = 0x82, kKeyR = 0x208;
constexpr uint32_t kKeyPause = 1;
constexpr const char* kButtonNames[kButtons] = {"up", "down", "left", "right", "A", "B", "X", "L", "R", "Start", "Y"};
constexpr const char* kKindNames[3] = {"item", "list cell", "zone"};

// Each hook may be null: without g_legend the help legend can't take focus, without g_tap
// tap_ready refuses every tap, and without g_map game points pass through unscaled.
PadUiLegendOpener g_legend = nullptr;
PadUiTapCall g_tap = nullptr;
PadUiToWindow g_map = nullptr;
// The pad-UI frame number handed in by padui_act_before and padui_act_after. Tap releases and the
// discard timeouts are measured with it; frame_no, the guest's own count, serves only the log
// lines.
uint32_t g_frame = 0;
// Filled by compute_fire. A handler that uses up a button clears its entry, so code further down
// doesn't act on the same press again.
bool g_fire[kButtons];

int frame_no() { return int(guest_frame_count); }
const char* kind_name(const PadUiTarget& t) { return kKindNames[t.kind >= 0 && t.kind < 3 ? t.kind : 0]; }
int cell_or_id(const PadUiTarget& t) { return t.kind == 1 ? t.cell : t.id; }

// A button counts as held while any one of the held words has its bit, so letting go of it in one
// word doesn't end a hold that another still reports.
bool held(int b) {
  const PadState& p = input_pad_state();
  for (uint32_t w : p.held)
    if ((w >> b) & 1) return true;
  return false;
}

// Which buttons fire this pad-UI frame; consumes the fresh presses and counts
// the d-pad's hold frames.
void compute_fire() {
  PadState& p = input_pad_state();
  for (int b = 0; b < kButtons; ++b) {
    // Several presses since the last call collapse into one fire, and the count is zeroed so that
    // none is left over for the next frame.
    g_fire[b] = p.presses[b] > 0;
    p.presses[b] = 0;
    if (b <= kRight && held(b)) {
      const int32_t c = p.hold_frames[b];
      // Auto-repeat: a held direction fires again at hold counts 14, 19, 24 and so on.
      if (c == 14 || (c > 14 && (c - 14) % 5 == 0)) g_fire[b] = true;
      // The count stops growing at 1000000, so a direction held for very long can't overflow it.
      if (c < 1000000) p.hold_frames[b] = c + 1;
    }
  }
}

bool any_fire() {
  for (bool f : g_fire)
    if (f) return true;
  return false;
}

// ORs into the words rather than storing, so keys the game has already collected this frame
// survive. Does nothing while there is no app object.
void or_keys(uint32_t trigger, uint32_t held_bits) {
  const PadUiModel& m = padui_model();
  if (m.app == 0) return;
  const PadUiMem mem = M();
  if (trigger != 0) mem.put<uint32_t>(m.app + L().app_trigger, mem.u32(m.app + L().app_trigger) | trigger);
  if (held_bits != 0) mem.put<uint32_t>(m.app + L().app_held, mem.u32(m.app + L().app_held) | held_bits);
}

void to_window(float x, float y, float* px, float* py) {
  if (g_map != nullptr) {
    g_map(x, y, px, py);
  } else {
    *px = x;
    *py = y;
  }
}

// One tap at a time: tap_up_frame is negative when no touch is down. A second touch-down before
// the release would overwrite the position and frame that the pending release needs.
bool tap_ready() { return g_tap != nullptr && padui_model().tap_up_frame < 0; }

// Touch-down at a game point now, touch-up two pad-UI frames later.
bool tap_game(float gx, float gy, float* px = nullptr, float* py = nullptr) {
  if (!tap_ready()) return false;
  PadUiModel& m = padui_model();
  float wx, wy;
  to_window(gx, gy, &wx, &wy);
  // The window position is kept because padui_act_before sends the release with it. Touch-up then
  // lands exactly where touch-down did, even if the mapping changes in between.
  m.tap_x = wx;
  m.tap_y = wy;
  // A touch-down in frame 100 is released by padui_act_before in frame 102.
  m.tap_up_frame = int64_t(g_frame) + 2;
  g_tap(0, wx, wy);
  if (px != nullptr) *px = wx;
  if (py != nullptr) *py = wy;
  return true;
}

// Taps the centre of a zone record {id, x, y, w, h, flags}.
void tap_zone_centre(uint64_t z, float* px, float* py) {
  // The result of tap_game is dropped here, and px and py stay unwritten when no tap can start, so
  // callers must check tap_ready first.
  const PadUiMem mem = M();
  tap_game(float(mem.i32(z + 4)) + float(mem.i32(z + 12)) / 2.0f, float(mem.i32(z + 8)) + float(mem.i32(z + 16)) / 2.0f,
           px, py);
}

void call_game(uint32_t fn, std::initializer_list<uint64_t> args) {
  const PadUiPort* port = padui_binding().port;
  if (port->call != nullptr) port->call(fn, int(args.size()), args.begin());
}

// The cell is widened through int64_t so that a negative value keeps its sign in the 64-bit
// argument.
void set_view(uint64_t list, int cell) { call_game(L().fn_set_view_enable_item, {list, uint64_t(int64_t(cell))}); }

// Returns null for any index out of range, so the -1 that stands for no focus can be passed
// straight in.
PadUiTarget* target(int i) {
  PadUiModel& m = padui_model();
  return i >= 0 && i < m.count ? &m.targets[i] : nullptr;
}

float cx(const PadUiTarget& t) { return t.x + t.w / 2.0f; }
float cy(const PadUiTarget& t) { return t.y + t.h / 2.0f; }

// At least 1, because callers divide by the result and take remainders with it.
int list_columns(uint64_t list) { return std::max(M().i32(list + L().w_columns), 1); }

// Leaves an existing focus alone; the default is chosen only when the current focus no longer
// matches a target.
void keep_focus() {
  if (padui_focus_index() >= 0) return;
  const int d = padui_default_focus();
  if (d >= 0) padui_focus_set(d);
}

// ---- Before the screen is read ----------------------------------------------------

void world_map_pan() {
  // Adds the direction keys to the right stick as full deflections: keys 3 and 2 are right and
  // left, keys 1 and 0 down and up. Opposite keys cancel out.
  if (!padui_world_map_up()) return;
  const PadState& p = input_pad_state();
  const float vx = p.right_stick[0] + float(int(p.right_stick_keys[3] != 0) - int(p.right_stick_keys[2] != 0));
  const float vy = p.right_stick[1] + float(int(p.right_stick_keys[1] != 0) - int(p.right_stick_keys[0] != 0));
  const float len = std::sqrt(vx * vx + vy * vy);
  const float mag = std::fmin(len, 1.0f);
  const float dz = input_stick_deadzone();
  // Written as a negated comparison so that a NaN from the stick is also turned away. The zero
  // test protects the division by mag below.
  if (!(mag >= dz) || len <= 0.0f) return;
  // Only vectors longer than 1 are shortened. Two keys at once give (1, 1), which becomes about
  // (0.71, 0.71), so a diagonal pan is no faster than a straight one.
  const float dx = len > 1.0f ? vx / len : vx, dy = len > 1.0f ? vy / len : vy;
  // Speed rises from 0 at the edge of the dead zone to 12 units a frame at full tilt; with a dead
  // zone of 0.2 and a tilt of 0.6 it is 6. Dividing by mag is needed because dx and dy still carry
  // the tilt's length. The sign is negative because the map moves against the stick.
  const float k = -12.0f * ((mag - dz) / (1.0f - dz)) / mag;
  const float zoom = gf32(L().map_zoom[0]);
  // The lowest offset that keeps the zoomed map covering the 384-unit view: at zoom 2 it is -384,
  // at 3.5 it is -960. At zoom 1 or below it is 0, which leaves no room to pan.
  const float lim = zoom < 1.0f ? 0.0f : 384.0f - 384.0f * std::fmin(zoom, 3.5f);
  const PadUiMem mem = M();
  const uint64_t ox = game() + L().map_off[2], oy = game() + L().map_off[3];
  mem.put<float>(ox, std::clamp(mem.f32(ox) + k * dx, lim, 0.0f));
  mem.put<float>(oy, std::clamp(mem.f32(oy) + k * dy, lim, 0.0f));
}

// Finishes a tab change begun by padui_world_map_tab: once the new list is up, its cursor, view
// and the pad focus all go to cell 0. map_tab_wait holds the awaited tab, or -1 for none.
void world_map_tab_reset() {
  PadUiModel& m = padui_model();
  if (m.map_tab_wait < 0) return;
  if (!padui_world_map_up()) {
    m.map_tab_wait = -1;
    return;
  }
  // Keeps waiting until the game has switched tabs and the tap has been released. padui_act_before
  // calls this ahead of the release, so the reset comes a frame after it at the earliest.
  if (gi32(L().map_tab) != m.map_tab_wait || m.tap_up_frame >= 0) return;
  for (int i = 0; i < m.count; ++i) {
    PadUiTarget& t = m.targets[i];
    if (t.kind != 1 || t.cell != 0) continue;
    M().put<int32_t>(t.widget + L().w_cursor_row, 0);
    set_view(t.widget, 0);
    padui_focus_set(i);
    log_printf("padui: world map list %d up, focus reset, frame %d\n", m.map_tab_wait, frame_no());
    break;
  }
  // Given up even when no cell 0 was among the targets, so a missing list doesn't leave the reset
  // pending.
  m.map_tab_wait = -1;
}

// ---- Battle --------------------------------------------------------------------------

void battle_log_queue() {
  // Logs only when the commanding member or the number waiting has changed since the last line, so
  // it can be called every frame.
  PadUiModel& m = padui_model();
  const PadUiLayout& l = L();
  const uint64_t member = gu8(l.cmd_member_present) != 0 ? gptr(l.cmd_member) : 0;
  const int32_t head = gi32(l.queue_head), tail = gi32(l.queue_tail);
  const bool sane = head >= 0 && head <= 12 && tail >= 0 && tail <= 12;
  // The queue is a ring of 13 slots with tail one past the last entry. Head 11 and tail 2 give (2
  // - 11 + 13) % 13 = 4 waiting.
  const int32_t waiting = sane ? (tail - head + 13) % 13 : 0;
  if (int64_t(member) == m.logged_member && waiting == m.logged_waiting) return;
  m.logged_member = int64_t(member);
  m.logged_waiting = waiting;
  if (!sane) return;
  char text[256];
  std::snprintf(text, sizeof text, "padui: battle menu character %d, %d waiting [",
                member != 0 ? M().i32(member + l.cmd_member_number) : -1, waiting);
  for (int k = 0; k < waiting; ++k) {
    const uint64_t e = gptr(l.queue_entries + uint32_t(((head + k) % 13) * l.pointer_bytes));
    char one[16];
    std::snprintf(one, sizeof one, " %d", e != 0 ? M().i32(e + l.btlact_index) : -1);
    std::strncat(text, one, sizeof text - std::strlen(text) - 1);
  }
  log_printf("%s ], frame %d\n", text, frame_no());
}

// Moves the last ready entry to the front by stepping head and tail back one slot. With head 3 and
// tail 6 the entry in slot 5 is copied to slot 2, then head becomes 2 and tail 5: still three
// waiting, the former last one first.
void rotate_queue() {
  const PadUiLayout& l = L();
  const int32_t head = gi32(l.queue_head), tail = gi32(l.queue_tail);
  if (head < 0 || head > 12 || tail < 0 || tail > 12) return;
  const int32_t w = (tail - head + 13) % 13;
  // Fewer than two entries have no order to change, and the queue is touched only while the
  // command menu is up.
  if (w < 2 || gu8(l.cmd_menu_up) == 0 || gi32(l.list_mode) < 1) return;
  const PadUiMem mem = M();
  const uint64_t q = game() + l.queue_entries;
  const auto slot = [&](int32_t i) { return q + uint64_t(i) * uint64_t(l.pointer_bytes); };
  // Adding 12 and taking the remainder by 13 steps back one slot without going negative. The slot
  // before head is free, since at most 12 of the 13 are in use.
  const int32_t last = (tail + 12) % 13, before = (head + 12) % 13;
  const uint64_t moved = mem.ptr(slot(last));
  mem.put_ptr(slot(before), moved);
  mem.put<int32_t>(game() + l.queue_head, before);
  mem.put<int32_t>(game() + l.queue_tail, last);
  log_printf("padui: battle R = ready queue rotated (%d waiting), frame %d\n", w, frame_no());
}

void battle_step() {
  PadUiModel& m = padui_model();
  const PadUiLayout& l = L();
  const uint64_t escape = padui_battle_button(3);
  // Clears the half-finished chord and the L and R waits, but leaves escape_on as it is. The next
  // call that gets past this check switches the button off if the chord is no longer held.
  if (!(padui_battle_idle() && escape != 0)) {
    m.wait_l = m.wait_r = -1;
    m.lr_count = 0;
    return;
  }
  const PadUiMem mem = M();
  const bool lh = held(kL), rh = held(kR);
  // Comes before the state is looked at, so letting go of either button ends the escape whatever
  // state the battle is in.
  if (m.escape_on && !(lh && rh)) {
    mem.put<uint8_t>(escape + l.w_button_on, 0);
    m.escape_on = 0;
    log_printf("padui: battle L+R released: escape off, frame %d\n", frame_no());
  }
  const int32_t state = gi32(l.battle_state);
  if (state == 2 && lh && rh) {
    // The count is tested before it is raised, so the chord has to last: eight frames bring it to
    // 8 and the ninth switches escape on. escape_on keeps the byte from being written again each
    // frame.
    if (m.lr_count > 7 && !m.escape_on) {
      mem.put<uint8_t>(escape + l.w_button_on, 1);
      m.escape_on = 1;
      log_printf("padui: battle L+R held: escape on, frame %d\n", frame_no());
    }
    ++m.lr_count;
    if (m.log_level >= 1 && m.escape_on && m.lr_count % 15 == 0)
      log_printf("padui: battle escape %d / %d, flags %#x, frame %d\n", gi32(l.escape_progress[0]),
                 gi32(l.escape_progress[1]), unsigned(gi32(l.battle_flags)), frame_no());
  } else {
    m.lr_count = 0;
  }
  if (m.log_level >= 1) battle_log_queue();
  if (state == 2) {
    if (g_fire[kY]) {
      const uint64_t autob = padui_battle_button(1);
      if (autob != 0) {
        const uint8_t on = mem.u8(autob + l.w_button_on) != 0 ? 0 : 1;
        mem.put<uint8_t>(autob + l.w_button_on, on);
        log_printf("padui: battle Y = Auto %s, frame %d\n", on ? "on" : "off", frame_no());
      }
      // Y is used up even when there is no Auto button.
      g_fire[kY] = false;
    }
    if (g_fire[kStart]) {
      or_keys(kKeyPause, 0);
      log_printf("padui: battle Start = pause (key bit 0), frame %d\n", frame_no());
      g_fire[kStart] = false;
    }
    // L and R wait to see whether they become the L+R chord.
    bool fire_l = false, fire_r = false;
    // A wait of -1 means nothing is pending. A fresh press starts at 0 and is held back from
    // g_fire until the chord question is settled.
    if (g_fire[kL]) m.wait_l = 0;
    if (g_fire[kR]) m.wait_r = 0;
    // If the other button is down the press belongs to the chord and is dropped. Otherwise it
    // fires as soon as it is released, or on the third frame counting the one it was pressed in
    // (the wait goes 1, 2, 3).
    if (m.wait_l >= 0) {
      if (rh) {
        m.wait_l = -1;
      } else if (!lh || ++m.wait_l >= 3) {
        fire_l = true;
        m.wait_l = -1;
      }
    }
    if (m.wait_r >= 0) {
      if (lh) {
        m.wait_r = -1;
      } else if (!rh || ++m.wait_r >= 3) {
        fire_r = true;
        m.wait_r = -1;
      }
    }
    if (fire_r) rotate_queue();
    // R goes on as L after the rotation, because battle sends the game a key for L alone. This
    // happens even when rotate_queue found nothing to move.
    g_fire[kL] = fire_l || fire_r;
    g_fire[kR] = false;
  } else if (state == 5) {
    if ((g_fire[kA] || g_fire[kStart]) && tap_ready()) {
      const char* which = g_fire[kStart] ? "Start" : "A";
      float px, py;
      // The middle of the 640 x 384 game screen.
      tap_game(320.0f, 192.0f, &px, &py);
      log_printf("padui: %s = tap (%.0f, %.0f) to resume the paused battle, frame %d\n", which, px, py, frame_no());
    }
    // Cleared whether or not a tap went out, so that battle doesn't also act on these presses
    // while paused.
    g_fire[kA] = g_fire[kStart] = g_fire[kL] = g_fire[kR] = false;
  } else {
    m.wait_l = m.wait_r = -1;
    m.lr_count = 0;
  }
}

// ---- Help screen ------------------------------------------------------------------------

void help_step() {
  PadUiModel& m = padui_model();
  const PadUiLayout& l = L();
  // Forgetting the page makes the first frame after reopening only record it. Without that, the
  // stale page would look like a move and shift the scroll.
  if (!(menu_open() && menu_mode() == 11 && ctrlui_active() != 0)) {
    m.help_page = -1;
    return;
  }
  const int32_t rh = gi32(l.help_row_h), vh = gi32(l.help_view_h);
  if (rh <= 0 || vh <= 0) return;
  const PadUiMem mem = M();
  const uint64_t scroll = game() + l.help_scroll;
  const int32_t page = gi32(l.help_page), state = gi32(l.help_state);
  // Below state 2 the page list is showing and its scroll follows the selected page; from state 2
  // on, Up and Down scroll the page's rows instead.
  if (state < 2) {
    if (page != m.help_page && m.help_page >= 0) {
      const int64_t top = int64_t(page) * rh, s = mem.i32(scroll);
      int64_t ns = s;
      // Scrolls just far enough to show the whole row. With row height 20, view 100 and scroll 40,
      // page 8 spans 160 to 180, past the bottom at 140, so the scroll becomes 160 + 20 - 100 =
      // 80.
      if (top < s) ns = top;
      if (top + rh > s + vh) ns = top + rh - vh;
      mem.put<int32_t>(scroll, int32_t(std::max<int64_t>(ns, 0)));
    }
    m.help_page = page;
    return;
  }
  m.help_page = page;
  if (!g_fire[kUp] && !g_fire[kDown]) return;
  const uint64_t rows_table = gptr(l.help_rows);
  // The page number is bounded before it is used as an index into guest memory. An unusable page
  // counts as 0 rows, which pins the scroll at 0 below.
  const int32_t rows = rows_table != 0 && page >= 0 && page < 4096 ? mem.i32(rows_table + uint64_t(page) * 4) : 0;
  // The furthest scroll: 21 rows of 20 in a view of 100 give 20 * 20 - 100 = 300. Short pages give
  // 0.
  const int64_t top = std::max<int64_t>(int64_t(rh) * (rows - 1) - vh, 0);
  int64_t s = mem.i32(scroll) + (g_fire[kDown] ? rh : 0) - (g_fire[kUp] ? rh : 0);
  s = std::clamp<int64_t>(s, 0, top);
  mem.put<int32_t>(scroll, int32_t(s));
  // Used up here so the screen handler doesn't turn the same press into a key or a focus move.
  g_fire[kUp] = g_fire[kDown] = false;
}

// ---- Discard steps ----------------------------------------------------------------------

void discard_step() {
  // Runs one X press as a sequence over many frames: tap the Discard mode, press OK on the item,
  // wait for the game to come back to the list, tap Use. It moves on by the list row and by age,
  // so it must be called every frame, with or without a button.
  PadUiModel& m = padui_model();
  if (game() == 0) {
    m.discard_step = 0;
    return;
  }
  const int r = padui_select_list_row();
  const uint32_t age = g_frame - m.discard_start;
  // Each change of step restarts the age and clears discard_wait, so a timeout counts from the
  // start of its own step.
  const auto to = [&](int step) {
    m.discard_step = step;
    m.discard_start = g_frame;
    m.discard_wait = 0;
  };
  switch (m.discard_step) {
    case 0:
      // A fresh X is taken only from row 0 and only when a tap can start; otherwise it stays in
      // g_fire for the screen handler.
      if (g_fire[kX] && r == 0 && tap_ready()) {
        padui_tap_zone(menu(), 149, "X (discard 1/3: Discard mode)");
        g_fire[kX] = false;
        to(1);
      }
      break;
    case 1:
      if (r == 2 && tap_ready()) {
        or_keys(kKeyOk, 0);
        log_printf("padui: X (discard 2/3: OK on the item), frame %d\n", frame_no());
        to(2);
      } else if (age > 60) {
        to(3);
      }
      break;
    case 2:
      if (r < 0) m.discard_wait = 1;
      // Once the list has been seen to go away (r < 0), only its return on row 2 ends the wait,
      // however long that takes. If it never went away, 60 frames end it.
      if (m.discard_wait ? r == 2 : age > 60) to(3);
      break;
    default:
      // Row 2 means Discard is still chosen, so Use is tapped as soon as a tap can start. Rows 0
      // and 1 need no tap back. With no list up, the step keeps waiting.
      if (r == 2) {
        if (tap_ready()) {
          padui_tap_zone(menu(), 147, "X (discard 3/3: back to Use)");
          to(0);
        }
      } else if (r == 0 || r == 1) {
        to(0);
      }
      break;
  }
}

// ---- Focus moves ---------------------------------------------------------------------------

void move_focus(int d) {
  PadUiModel& m = padui_model();
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  int fi = padui_focus_index();
  // With nothing focused, the first press only shows the default focus and doesn't move from it.
  if (fi < 0) {
    fi = padui_default_focus();
    if (fi >= 0) padui_focus_set(fi);
    return;
  }
  const PadUiTarget f = m.targets[fi];
  // Left and Right on a slider change its value by a tenth of the range, at least 1: a maximum of
  // 255 moves by 25, one of 7 by 1. The sum is taken in 64 bits and clamped to 0..max.
  if (f.kind == 0 && touch_down(f.widget) == l.class_slider && (d == kLeft || d == kRight)) {
    const int32_t max = mem.i32(f.widget + l.w_slider_max);
    if (max < 1) return;
    const int32_t step = max < 10 ? 1 : max / 10;
    const int32_t v = mem.i32(f.widget + l.w_slider_value);
    const int32_t nv = std::clamp<int64_t>(int64_t(v) + (d == kLeft ? -step : step), 0, max);
    mem.put<int32_t>(f.widget + l.w_slider_value, nv);
    log_printf("padui: slider %d = %d / %d, frame %d\n", f.id, nv, max, frame_no());
    padui_tap_focus();
    return;
  }
  // Rows of these lists are ordered by id instead of position, so rows scrolled out of view can be
  // reached too. The nearest higher or lower id of the same owner wins, and at either end the
  // focus stays put.
  if (f.kind == 0 && f.owner != 0 && (d == kUp || d == kDown) && (padui_is_item_list(f.owner) || m.mode7)) {
    int best = -1;
    for (int i = 0; i < m.count; ++i) {
      const PadUiTarget& t = m.targets[i];
      if (i == fi || t.kind != 0 || t.owner != f.owner) continue;
      if (d == kDown && t.id > f.id && (best < 0 || t.id < m.targets[best].id)) best = i;
      if (d == kUp && t.id < f.id && (best < 0 || t.id > m.targets[best].id)) best = i;
    }
    if (best < 0) return;
    // The list is scrolled first so that the new row is on its way into view when it takes the
    // focus.
    if (!m.targets[best].visible) padui_scroll_list_to(f.owner, m.targets[best]);
    padui_select_cell(best);
    return;
  }
  if (f.kind == 1) {
    // Cells are numbered row by row: in 3 columns, Down from cell 4 is 7 and Left from 3 has no
    // candidate, since 3 % 3 is 0. A move without a candidate falls through to the search by
    // position, which can leave the list.
    const int32_t e = f.cell, c = list_columns(f.widget), n = mem.i32(f.widget + l.w_cells);
    // With a wide first cell, cell 0 fills the whole first row, so cells 1 to c - 1 are not stops.
    const bool wide = mem.u8(f.widget + l.w_wide_first) != 0 && c >= 2;
    if (wide && e == 0 && (d == kLeft || d == kRight)) return;
    int32_t cand = -1;
    if (d == kLeft && e % c > 0) cand = e - 1;
    if (d == kRight && e % c < c - 1 && e + 1 < n) cand = e + 1;
    if (d == kUp && e >= c) cand = e - c;
    if (d == kDown && e + c < n) cand = e + c;
    // In two columns with a wide first cell, Up from cell 3 computes 1, which is redirected to 0.
    if (wide && cand >= 1 && cand < c) cand = d == kUp ? 0 : -1;
    if (cand >= 0)
      for (int i = 0; i < m.count; ++i)
        if (m.targets[i].kind == 1 && m.targets[i].widget == f.widget && m.targets[i].cell == cand) {
          padui_select_cell(i);
          return;
        }
  }
  int best = -1;
  float best_score = 0.0f;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    if (i == fi || !t.visible || padui_target_excluded(t)) continue;
    // The grid rules above have already ruled on this list's cells, so the search by position
    // looks only outside it.
    if (f.kind == 1 && t.kind == 1 && t.widget == f.widget) continue;
    const float dx = cx(t) - cx(f), dy = cy(t) - cy(f);
    float p = 0, s = 0;
    switch (d) {
      case kUp:
        p = -dy, s = dx;
        break;
      case kDown:
        p = dy, s = dx;
        break;
      case kLeft:
        p = -dx, s = dy;
        break;
      default:
        p = dx, s = dy;
        break;
    }
    // Candidates have to lie at least one unit ahead in the pressed direction.
    if (p < 1.0f) continue;
    // Sideways distance counts double: a target 100 ahead and 10 aside scores 120 and beats one 60
    // ahead and 40 aside at 140. On a tie the earlier target stays.
    const float score = p + 2.0f * std::fabs(s);
    if (best < 0 || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  if (best >= 0) padui_select_cell(best);
}

// ---- Screens by class -----------------------------------------------------------------------

void keypad(uint32_t* t) {
  const PadUiLayout& l = L();
  PadUiModel& m = padui_model();
  const bool active = ctrlui_active() != 0;
  // These two screens have the d-pad axes swapped for the game's keys. The fires are cleared so
  // the general mapping below doesn't send the unswapped key as well.
  if (plain_menu(1) && gi32(l.menu_sub) == 0) {
    if (g_fire[kUp]) *t |= kKeyLeft;
    if (g_fire[kDown]) *t |= kKeyRight;
    g_fire[kUp] = g_fire[kDown] = false;
  }
  if (save_open() && gi32(l.save_state) == 10) {
    if (g_fire[kLeft]) *t |= kKeyUp;
    if (g_fire[kRight]) *t |= kKeyDown;
    g_fire[kLeft] = g_fire[kRight] = false;
  }
  if (active && menu_open() && menu_mode() == 11 && gi32(l.help_state) <= 1) {
    // While the legend has the focus, the d-pad and A are kept from the game; Down gives the focus
    // back and A opens the legend. It is entered with Up from page 0.
    if (m.legend_focus) {
      if (g_fire[kDown]) m.legend_focus = 0;
      if (g_fire[kA] && g_legend != nullptr) g_legend();
      g_fire[kUp] = g_fire[kDown] = g_fire[kA] = g_fire[kLeft] = g_fire[kRight] = false;
    } else if (g_fire[kUp] && gi32(l.help_page) == 0 && g_legend != nullptr) {
      m.legend_focus = 1;
      g_fire[kUp] = false;
    }
  }
  if (padui_top_menu() && !active) {
    if (g_fire[kLeft]) *t |= kKeyUp;
    if (g_fire[kRight]) *t |= kKeyDown;
    // Up and Down are also remembered in pending_key, which padui_act_after sends once more on its
    // next call if a keypad screen is still up.
    if (g_fire[kUp]) *t |= kKeyUp, m.pending_key |= kKeyUp;
    if (g_fire[kDown]) *t |= kKeyDown, m.pending_key |= kKeyDown;
  } else {
    if (g_fire[kUp]) *t |= kKeyUp;
    if (g_fire[kDown]) *t |= kKeyDown;
    if (g_fire[kLeft]) *t |= kKeyLeft;
    if (g_fire[kRight]) *t |= kKeyRight;
  }
  if (g_fire[kA]) *t |= kKeyOk;
  if (active && menu_open() && menu_mode() == 5) {
    if (g_fire[kY] && padui_zone_tappable(168)) padui_tap_zone(menu(), 168, "Y");
    if (g_fire[kStart] && padui_zone_tappable(169)) padui_tap_zone(menu(), 169, "Start");
    // Used up whether or not the zones could be tapped, so Start doesn't turn into Back on this
    // screen.
    g_fire[kY] = g_fire[kStart] = false;
  }
  // X is dropped only if the tap really started; otherwise it goes on below as the game's own X
  // key. The same holds for Start, L and R in the loop that follows.
  if (g_fire[kX] && padui_save_zone_401() && padui_tap_zone(menu(), 401, "X")) g_fire[kX] = false;
  for (int b : {kStart, kL, kR})
    if (g_fire[b] && padui_menu_mode_tap(b)) g_fire[b] = false;
  if (g_fire[kY] && padui_top_menu()) *t |= kKeyBack;
  if (g_fire[kStart] || g_fire[kB]) *t |= kKeyBack;
  if (g_fire[kX]) *t |= kKeyX;
  if (g_fire[kL]) *t |= kKeyL;
  if (g_fire[kR]) *t |= kKeyR;
}

void field(uint32_t* t, uint32_t* h) {
  if (g_fire[kX] && padui_field_tap(0x10000, "X = tap Disembark")) g_fire[kX] = false;
  if (g_fire[kR] && padui_field_tap(0x10001, "R = tap Map")) g_fire[kR] = false;
  // OK goes into the held word as well as the trigger word, the one fire in these handlers that
  // does.
  if (g_fire[kA]) *t |= kKeyOk, *h |= kKeyOk;
  if (g_fire[kStart] || g_fire[kY]) *t |= kKeyBack;
  // B is Back unless its last source is 1.
  if (g_fire[kB] && input_pad_state().last_source[kB] != 1) *t |= kKeyBack;
}

void battle(uint32_t* t) {
  if (g_fire[kA]) {
    if (padui_battle_paused()) {
      float px, py;
      if (tap_game(320.0f, 192.0f, &px, &py))
        log_printf("padui: A = tap (%.0f, %.0f) to resume the paused battle, frame %d\n", px, py, frame_no());
    } else {
      *t |= kKeyOk;
    }
  }
  if (g_fire[kB]) *t |= kKeyBack;
  if (g_fire[kL]) *t |= kKeyL;
}

void touch(uint32_t* t) {
  PadUiModel& m = padui_model();
  // The pills get the first chance at Left and Right. A press they take is cleared and doesn't
  // move the focus too.
  if (g_fire[kLeft] && padui_target_pill(kLeft)) g_fire[kLeft] = false;
  if (g_fire[kRight] && padui_target_pill(kRight)) g_fire[kRight] = false;
  if (g_fire[kX] && padui_target_x_button()) g_fire[kX] = false;
  // Read before touched is cleared below: after a touch, the first pad press only brings the pad
  // focus back, and moves or taps nothing.
  const bool navigate = !(m.touched && ctrlui_active() == 0);
  if (g_fire[kB] && padui_message_select_back()) g_fire[kB] = false;
  if (g_fire[kUp] || g_fire[kDown] || g_fire[kLeft] || g_fire[kRight] || g_fire[kA]) m.touched = 0;
  keep_focus();
  // Brings the focus in line with the game's cursor before moving, so a step starts from where the
  // game really is.
  padui_follow_game_cursor();
  if (navigate) {
    for (int d : {kUp, kDown, kLeft, kRight})
      if (g_fire[d]) move_focus(d);
    if (padui_focus_index() < 0) keep_focus();
    // Comes after the moves, so a direction and A in the same frame tap the newly focused target.
    if (g_fire[kA]) padui_tap_focus();
  }
  // Both tab functions return 1 at the first and last tab too, so L and R don't reach the game as
  // keys there.
  if (g_fire[kL] && (padui_config_tab(-1) || padui_world_map_tab(-1))) g_fire[kL] = false;
  if (g_fire[kR] && (padui_config_tab(+1) || padui_world_map_tab(+1))) g_fire[kR] = false;
  if (g_fire[kStart] || g_fire[kB]) *t |= kKeyBack;
  if (g_fire[kL]) *t |= kKeyL;
  if (g_fire[kR]) *t |= kKeyR;
  if (ctrlui_active() != 0 && (g_fire[kY] || g_fire[kX])) padui_world_map_zoom(g_fire[kY] ? +1 : -1);
}

void log_action(uint32_t t, uint32_t h) {
  PadUiModel& m = padui_model();
  char names[64] = "";
  for (int b = 0; b < kButtons; ++b) {
    if (!g_fire[b]) continue;
    if (names[0] != 0) std::strncat(names, "+", sizeof names - std::strlen(names) - 1);
    std::strncat(names, kButtonNames[b], sizeof names - std::strlen(names) - 1);
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s on %s -> trigger %#x held %#x", names, padui_class_name(m.screen), t, h);
  // Auto-repeat gives the same text each time and is logged once. padui_act_after empties
  // last_action when nothing is held, so a new press of the same button is logged again.
  if (std::strcmp(text, m.last_action) == 0) return;
  std::snprintf(m.last_action, sizeof m.last_action, "%s", text);
  log_printf("padui: %s, frame %d\n", text, frame_no());
}

}  // namespace

void padui_legend_opener_set(PadUiLegendOpener opener) { g_legend = opener; }
void padui_tap_call_set(PadUiTapCall tap) { g_tap = tap; }
void padui_to_window_set(PadUiToWindow map) { g_map = map; }

// Runs before the screen is read, so the map steps work on the targets of the previous read.
void padui_act_before(uint32_t frame) {
  PadUiModel& m = padui_model();
  g_frame = frame;
  if (game() != 0) {
    world_map_pan();
    world_map_tab_reset();
  }
  // Tests for at or past the frame, so a skipped frame number can't leave the touch down.
  if (m.tap_up_frame >= 0 && int64_t(frame) >= m.tap_up_frame) {
    if (g_tap != nullptr) g_tap(2, m.tap_x, m.tap_y);
    m.tap_up_frame = -1;
  }
  // Collecting the fires here uses up the presses, which keeps them from the screen beneath the
  // modal.
  if (pad_modal_handler != nullptr) {
    compute_fire();
    // The handler is tested again for each button because the call may take the modal down.
    for (int b = 0; b < kButtons; ++b)
      if (g_fire[b] && pad_modal_handler != nullptr) pad_modal_handler(b);
  }
}

void padui_act_after(uint32_t frame) {
  PadUiModel& m = padui_model();
  const PadUiLayout& l = L();
  g_frame = frame;
  // A row chosen with B but not yet written is dropped once the message select is gone, so it
  // can't answer a later list.
  if (m.select_row >= 0) {
    const uint64_t sel = game() + l.select;
    const int32_t n = game() == 0 ? 0 : M().i32(sel + l.select_count);
    if (!(m.screen == kPadUiTouch && std::strstr(m.name, "MoveMessageSelect") != nullptr && n >= 2 && n <= 32 &&
          M().ptr(sel + l.select_list) != 0))
      m.select_row = -1;
  }
  if (!(menu_open() && menu_mode() == 11 && gi32(l.help_state) <= 1 && ctrlui_active() != 0)) m.legend_focus = 0;
  compute_fire();
  if (game() != 0) {
    if (m.battle && !menu_open() && !dialog_open())
      battle_step();
    else {
      // Waits left from before a menu or dialog opened would otherwise fire L or R when the battle
      // comes back.
      m.wait_l = m.wait_r = -1;
      m.lr_count = 0;
    }
    help_step();
  }
  // Sends the key remembered by keypad in an earlier call. It must come before the dispatch below,
  // which may set a new one, or both would go out in the same frame.
  if (m.pending_key != 0) {
    if (m.screen == kPadUiKeypad) or_keys(m.pending_key, 0);
    m.pending_key = 0;
  }
  if (m.screen == kPadUiTouch && m.focus_check) {
    m.focus_check = 0;
    keep_focus();
    const int fi = padui_focus_index();
    if (fi >= 0) {
      const PadUiTarget& f = m.targets[fi];
      if (f.kind == 0 && !f.visible && f.owner != 0 && (padui_is_item_list(f.owner) || m.mode7))
        padui_scroll_list_to(f.owner, f);
    }
  }
  if (m.screen == kPadUiField && gi32(l.walk_counter) > 0 && !g_fire[kA] && !held(kA)) or_keys(0, input_walk_key_bit());
  // Outside the any_fire branch because its later steps run on time and list state, not on
  // buttons.
  discard_step();
  if (any_fire()) {
    // While a battle message is up and not closing, A taps it and is used up, even if an earlier
    // tap is still down.
    if (g_fire[kA] && m.battle && gu8(l.battle_msg) == 1 && gu8(l.battle_msg_closing) == 0) {
      float px, py;
      if (tap_game(320.0f, 356.0f, &px, &py))
        log_printf("padui: A = tap (%.0f, %.0f) on the battle message, frame %d\n", px, py, frame_no());
      g_fire[kA] = false;
    }
    // The touch screen is left out because touch has to read the flag before clearing it.
    if (m.screen != kPadUiTouch) m.touched = 0;
    bool fired_names[kButtons];
    // The handlers clear the fires they use, so the full set is kept and put back for log_action
    // to name each button.
    std::memcpy(fired_names, g_fire, sizeof g_fire);
    uint32_t t = 0, h = 0;
    if (game() != 0) {
      switch (m.screen) {
        case kPadUiField:
          field(&t, &h);
          break;
        case kPadUiBattle:
          battle(&t);
          break;
        case kPadUiTouch:
          touch(&t);
          break;
        default:
          keypad(&t);
          break;
      }
    }
    if (t != 0 || h != 0) or_keys(t, h);
    std::memcpy(g_fire, fired_names, sizeof g_fire);
    log_action(t, h);
  } else {
    bool any_held = false;
    for (uint32_t w : input_pad_state().held) any_held = any_held || w != 0;
    if (!any_held) m.last_action[0] = 0;
    if (m.screen == kPadUiTouch) {
      keep_focus();
      padui_follow_game_cursor();
      padui_member_autoselect();
    }
  }
}

// ---- Focus ----------------------------------------------------------------------------------

void padui_focus_set(int i) {
  PadUiModel& m = padui_model();
  const PadUiTarget* t = target(i);
  if (t == nullptr) return;
  // The focus is stored as a key of kind, widget, cell and id, not as an index, so it can be found
  // again after the target list is rebuilt.
  if (padui_focus_index() != i) {
    log_printf("padui: focus %s %d (%.0f,%.0f %.0fx%.0f), frame %d\n", kind_name(*t), cell_or_id(*t), t->x, t->y, t->w,
               t->h, frame_no());
    m.focus = PadUiFocusKey{1, t->kind, t->widget, t->cell, t->id};
  }
  // Done even when the focus hasn't changed, so that the game's cursor is put back if it has
  // drifted.
  padui_focus_sync(*t);
}

// Pushes the pad focus into the game's own cursor for list cells, title items and the buttons of
// menu mode 8. Other targets have no cursor written here.
void padui_focus_sync(const PadUiTarget& t) {
  if (ctrlui_active() == 0 || !bound() || game() == 0) return;
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  if (t.kind == 1) {
    const int32_t mode = mem.i32(t.widget + l.w_list_mode);
    if ((mode == 1 || mode == 2) && mem.i32(t.widget + l.w_cursor_row) != t.cell)
      mem.put<int32_t>(t.widget + l.w_cursor_row, t.cell);
  } else if (padui_title_item(t)) {
    mem.put<int32_t>(game() + l.title_index, t.id);
  } else if (t.kind == 0 && menu_open() && menu_mode() == 8 && t.owner != 0) {
    if (mem.ptr(t.owner + l.w_config_focus) != t.widget) mem.put_ptr(t.owner + l.w_config_focus, t.widget);
  }
}

void padui_select_cell(int i) {
  const PadUiTarget* t = target(i);
  if (t == nullptr) return;
  if (t->kind == 1) {
    const PadUiLayout& l = L();
    const PadUiMem mem = M();
    const int32_t mode = mem.i32(t->widget + l.w_list_mode);
    // Has to come before padui_focus_set, whose sync writes the same row. The other way round this
    // test would find them equal and skip both calls.
    if ((mode == 1 || mode == 2) && mem.i32(t->widget + l.w_cursor_row) != t->cell) {
      mem.put<int32_t>(t->widget + l.w_cursor_row, t->cell);
      call_game(l.fn_reserve_se, {game() + l.sound, 1});
      set_view(t->widget, t->cell);
    } else if (!t->visible) {
      set_view(t->widget, t->cell);
    }
  }
  padui_focus_set(i);
}

void padui_tap_focus() {
  PadUiModel& m = padui_model();
  const int fi = padui_focus_index();
  if (fi < 0 || !tap_ready()) return;
  const PadUiTarget& t = m.targets[fi];
  // A on a cell out of view only scrolls it in; it takes another press to tap it.
  if (!t.visible) {
    if (t.kind == 1) set_view(t.widget, t.cell);
    return;
  }
  // The title index is set before the touch-down, so the game's choice already agrees with the
  // tapped item.
  if (padui_title_item(t)) M().put<int32_t>(game() + L().title_index, t.id);
  float px, py;
  tap_game(cx(t), cy(t), &px, &py);
  log_printf("padui: A = tap (%.0f, %.0f) on %s %d (%.0f,%.0f %.0fx%.0f) [%s], frame %d\n", px, py, kind_name(t),
             cell_or_id(t), t.x, t.y, t.w, t.h, m.name, frame_no());
}

// Works both ways: if the game has moved its own cursor the pad focus goes after it, otherwise the
// focus is written back into the game.
void padui_follow_game_cursor() {
  PadUiModel& m = padui_model();
  if (ctrlui_active() == 0 || m.screen != kPadUiTouch || game() == 0) return;
  const int fi = padui_focus_index();
  if (fi < 0) return;
  const PadUiTarget f = m.targets[fi];
  const PadUiLayout& l = L();
  const bool title = gi32(l.scene) == 1 && gi32(l.title_state) == 3;
  if (padui_title_item(f)) {
    const int32_t v = gi32(l.title_index);
    int found = -1;
    // Index 5 is left alone: the focus doesn't follow it and nothing is written over it.
    if (v >= 0 && v != f.id && v != 5)
      for (int i = 0; i < m.count && found < 0; ++i)
        if (m.targets[i].id == v && padui_title_item(m.targets[i])) found = i;
    if (found >= 0)
      padui_focus_set(found);
    else if (v < 0 || v == f.id)
      padui_focus_sync(f);
  } else if (f.kind == 1) {
    const int32_t mode = M().i32(f.widget + l.w_list_mode), row = M().i32(f.widget + l.w_cursor_row);
    if ((mode == 1 || mode == 2) && row >= 0 && row != f.cell) {
      for (int i = 0; i < m.count; ++i)
        if (m.targets[i].kind == 1 && m.targets[i].widget == f.widget && m.targets[i].cell == row) {
          padui_focus_set(i);
          break;
        }
    } else {
      // Also reached with a negative row, in which case the focused cell is written as the game's
      // row.
      padui_focus_sync(f);
    }
  }
  if (title) padui_frame_hide();
}

// Taps a focused mode 3 button that its owner doesn't yet show as selected, so moving the focus is
// enough to select it.
void padui_member_autoselect() {
  PadUiModel& m = padui_model();
  if (m.screen != kPadUiTouch) return;
  const int fi = padui_focus_index();
  if (fi < 0) return;
  const PadUiTarget& f = m.targets[fi];
  if (!(f.kind == 0 && f.mode == 3 && f.visible && f.owner != 0)) return;
  const int32_t selected = M().i32(f.owner + L().w_selected_child);
  if (selected == f.id) {
    m.autoselect_child = 0;
    return;
  }
  // autoselect_child remembers the widget last tapped, so the frames until the game reports the
  // selection don't tap again. A match clears it, so the same widget can be tapped on a later
  // visit.
  if (m.touched || !tap_ready() || m.autoselect_child == f.widget) return;
  m.autoselect_child = f.widget;
  tap_game(cx(f), cy(f));
  log_printf("padui: select member %d (tap)\n", f.id);
}

void padui_scroll_list_to(uint64_t list, const PadUiTarget& t) {
  if (!bound() || list == 0) return;
  PadUiModel& m = padui_model();
  const PadUiMem mem = M();
  const PadUiLayout& l = L();
  const float top = mem.f32(list + l.w_x + 4), lh = mem.f32(list + l.w_x + 12);
  const float s = mem.f32(list + l.w_scroll_x + 4);
  const float child_y = mem.f32(t.widget + l.w_x + 4), child_h = mem.f32(t.widget + l.w_x + 12);
  // The row's position on screen, with a scroll of 0 or below. For top 50, height 200, scroll 0
  // and a 30-high row at 220, c is 270 and its end 300 passes 250 by 50, so the scroll becomes
  // -50.
  const float c = top + s + child_y;
  float ns = s;
  if (c < top)
    ns = top - c + s;
  else if (c + child_h > top + lh)
    ns = s - (c + child_h - (top + lh));
  ns = std::fmin(ns, 0.0f);
  // A value that isn't finite is never written to the game.
  if (!std::isfinite(ns) || ns == s) return;
  mem.put<float>(list + l.w_scroll_x + 4, ns);
  if (m.mode7) m.mode7_list = list;
  log_printf("padui: item list scroll %.0f -> %.0f for row %d, frame %d\n", s, ns, t.id, frame_no());
}

int padui_tap_zone(uint64_t menu_object, int id, const char* label) {
  if (!bound() || !tap_ready()) return 0;
  const uint64_t z = zone_at(menu_object, id);
  if (z == 0) return 0;
  float px, py;
  tap_zone_centre(z, &px, &py);
  log_printf("padui: %s = tap zone %#x (%.0f, %.0f), frame %d\n", label, unsigned(id), px, py, frame_no());
  return 1;
}

// Returns 1 only if the tap went out, so field knows whether to use up the button.
int padui_field_tap(int id, const char* label) {
  PadUiModel& m = padui_model();
  if (!bound() || m.screen != kPadUiField || m.main_process_widget == 0 || !tap_ready()) return 0;
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  uint64_t found = 0;
  uint64_t node = mem.ptr(m.main_process_widget + l.w_items);
  // Walks the widget's linked items, at most 1024 nodes, so a looped list can't hang the frame.
  for (int n = 0; node != 0 && n < 1024 && found == 0; ++n, node = mem.ptr(node + l.node_next)) {
    const uint64_t item = mem.ptr(node + l.node_item);
    if (item != 0 && mem.i32(item + l.w_id) == id) found = item;
  }
  if (found == 0 || mem.u8(found + l.w_enabled) == 0 || mem.u8(found + l.w_active) == 0 ||
      mem.u8(found + l.w_visible) == 0)
    return 0;
  float x, y, w, h;
  rect(found, &x, &y, &w, &h);
  // The negated test also turns away NaN sizes.
  if (!(w > 0.0f && h > 0.0f)) return 0;
  float px, py;
  tap_game(x + w / 2.0f, y + h / 2.0f, &px, &py);
  log_printf("padui: field %s (%.0f, %.0f), frame %d\n", label, px, py, frame_no());
  return 1;
}

int padui_menu_mode_tap(int button) {
  if (!bound() || game() == 0 || !menu_open() || dialog_open() || save_open()) return 0;
  const int mode = menu_mode();
  int id = 0;
  // Buttons without a zone in the current mode give 0, and keypad then sends their ordinary key.
  if (mode == 13) id = button == kL ? 10000 : button == kR ? 10001 : button == kStart ? 396 : 0;
  if (mode == 3 && button == kStart) id = 148;
  if (id == 0 || !tap_ready()) return 0;
  const uint64_t z = zone_at(menu(), id);
  if (z == 0) return 0;
  float px, py;
  tap_zone_centre(z, &px, &py);
  log_printf("padui: menu mode %d %s = tap zone %#x (%.0f, %.0f), frame %d\n", mode,
             button == kL   ? "L"
             : button == kR ? "R"
                            : "Start",
             unsigned(id), px, py, frame_no());
  return 1;
}

// ---- Battle target screen ---------------------------------------------------------------------

namespace {
bool target_screen() {
  const PadUiModel& m = padui_model();
  return ctrlui_active() != 0 && m.screen == kPadUiTouch && gi32(L().scene) == 4 &&
         std::strncmp(m.name, "SelectTargetExec", 16) == 0;
}
}  // namespace

int padui_find_side_pill() {
  if (!bound() || game() == 0 || !target_screen()) return -1;
  const PadUiModel& m = padui_model();
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    // Only pills in the lower part of the 384-unit screen (y above 200) count.
    if (t.kind == 0 && t.visible && (t.id == -3 || t.id == -5) && t.y > 200.0f) return i;
  }
  return -1;
}

// Gives -2 off the target screen and -1 on it without a pill. all_pill_seen records that the pill
// has been up, which padui_target_x_button needs to tell a pill that is gone from one that never
// was.
int padui_find_all_pill() {
  PadUiModel& m = padui_model();
  if (!bound() || game() == 0 || !target_screen()) {
    m.all_pill_seen = 0;
    return -2;
  }
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    if (t.kind == 0 && t.visible && (t.id == -2 || t.id == -4) && t.y > 200.0f) {
      m.all_pill_seen = 1;
      return i;
    }
  }
  return -1;
}

int padui_target_pill(int direction) {
  const int pill = padui_find_side_pill();
  if (pill < 0) return 0;
  PadUiModel& m = padui_model();
  // Bit 2 of the battle flags swaps the sides. With it clear Left (2) needs pill -5 and Right
  // needs -3; with it set Right (3) needs -5 and Left -3.
  const int side = (gi32(L().battle_flags) & 4) != 0 ? 3 : 2;
  if (m.targets[pill].id != (direction == side ? -5 : -3)) return 0;
  const int fi = padui_focus_index();
  if (fi >= 0 && m.targets[fi].kind == 1) {
    const PadUiTarget& f = m.targets[fi];
    const int32_t c = list_columns(f.widget), n = M().i32(f.widget + L().w_cells);
    // While the list still has a cell in that direction the pill is passed over, so the focus
    // crosses the columns first and the pill is tapped only from the edge.
    if (c >= 2 &&
        ((direction == kLeft && f.cell % c > 0) || (direction == kRight && f.cell % c < c - 1 && f.cell + 1 < n)))
      return 0;
  }
  float px, py;
  const PadUiTarget& t = m.targets[pill];
  if (!tap_game(cx(t), cy(t), &px, &py)) return 0;
  log_printf("padui: target %s = tap pill %d (%.0f, %.0f), frame %d\n", direction == kLeft ? "Left" : "Right", t.id, px,
             py, frame_no());
  return 1;
}

int padui_target_x_button() {
  if (!bound() || game() == 0 || !target_screen() || !tap_ready()) return 0;
  PadUiModel& m = padui_model();
  const int pill = padui_find_all_pill();
  if (pill >= 0) {
    const PadUiTarget& t = m.targets[pill];
    float px, py;
    tap_game(cx(t), cy(t), &px, &py);
    log_printf("padui: target %s = tap pill %d (%.0f, %.0f), frame %d\n", "X", t.id, px, py, frame_no());
    return 1;
  }
  // The pill was up earlier and is gone now, so X goes the other way and selects cell 0 of a list
  // in mode 1.
  if (!m.all_pill_seen) return 0;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    if (t.kind == 1 && t.cell == 0 && M().i32(t.widget + L().w_list_mode) == 1) {
      padui_select_cell(i);
      log_printf("padui: target X = back to one target, frame %d\n", frame_no());
      return 1;
    }
  }
  return 0;
}

// ---- Message select -------------------------------------------------------------------------

int padui_message_select_cancel_row() {
  // Which row B should choose, or -1 if B must not choose one; touch then sends Back instead.
  const PadUiModel& m = padui_model();
  if (!bound() || game() == 0 || ctrlui_active() == 0 || m.screen != kPadUiTouch ||
      std::strstr(m.name, "MoveMessageSelect") == nullptr)
    return -1;
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  const uint64_t sel = game() + l.select;
  const int32_t n = mem.i32(sel + l.select_count);
  if (n < 2 || n > 32 || mem.ptr(sel + l.select_list) == 0) return -1;
  if (mem.i32(sel + l.select_custom) == 0) return n - 1;
  struct Known {
    uint32_t chapter, message;
    int32_t n;
    int32_t rows[5];
  };
  // Custom lists for which the last row is not taken as the cancel choice. An entry matches only
  // if chapter, message, row count and each row's number agree.
  static constexpr Known kKnown[7] = {
      {7, 399, 2, {118, 125}},     {7, 9999, 2, {118, 125}},         {7, 327, 3, {28, 3, 25}},
      {7, 392, 3, {28, 3, 25}},    {7, 327, 5, {48, 50, 52, 54, 0}}, {7, 392, 5, {48, 50, 52, 54, 0}},
      {11, 2113, 3, {33, 49, 33}},
  };
  const uint32_t chapter = mem.u32(game() + l.chapter), message = mem.u32(sel + l.select_message);
  for (const Known& k : kKnown) {
    if (k.chapter != chapter || k.message != message || k.n != n) continue;
    bool same = true;
    for (int r = 0; r < n && same; ++r) same = mem.i32(sel + l.select_rows + uint64_t(r) * 8) == k.rows[r];
    if (same) return -1;
  }
  return n - 1;
}

int padui_message_select_back() {
  const int row = padui_message_select_cancel_row();
  if (row < 0) return 0;
  // Only notes the row; padui_select_result_write hands it to the game.
  padui_model().select_row = row;
  log_printf("padui: B on a select list = choose the last row %d, frame %d\n", row, frame_no());
  return 1;
}

void padui_select_result_write(uint64_t record) {
  PadUiModel& m = padui_model();
  if (m.select_row < 0 || record == 0 || !bound()) return;
  M().put<int32_t>(record + L().select_result, 1);
  M().put<int32_t>(record + L().select_result + 4, 1);
  M().put<int32_t>(record + L().select_result + 8, m.select_row);
  log_printf("padui: select list result written: row %d, frame %d\n", m.select_row, frame_no());
  // Cleared after writing, so one press of B answers one record.
  m.select_row = -1;
}

// ---- Tabs and zoom ---------------------------------------------------------------------------

int padui_config_tab(int step) {
  if (!bound() || game() == 0 || ctrlui_active() == 0 || !plain_menu(8) || !tap_ready()) return 0;
  PadUiModel& m = padui_model();
  const int32_t p = gi32(L().config_page), q = p + step;
  // Returning 1 at the ends uses up L or R without a tap. 0 means this isn't the config screen or
  // a tap is still down.
  if (p < 0 || p > 2 || q < 0 || q > 2) return 1;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    // The three page tabs have ids 397 to 399, for pages 0 to 2.
    if (t.kind == 1 || t.id != 397 + q) continue;
    float px, py;
    tap_game(cx(t), cy(t), &px, &py);
    log_printf("padui: config %s = tap tab %d (%.0f, %.0f), frame %d\n", step < 0 ? "L" : "R", q, px, py, frame_no());
    return 1;
  }
  log_printf("padui: config page tab %d: no target\n", q);
  return 1;
}

int padui_world_map_tab(int step) {
  if (!padui_world_map_up() || !tap_ready()) return 0;
  PadUiModel& m = padui_model();
  const int32_t t0 = gi32(L().map_tab), u = t0 + step;
  if (u < 0 || u > 1) return 1;
  for (int i = 0; i < m.count; ++i) {
    const PadUiTarget& t = m.targets[i];
    // Tabs 0 and 1 have ids 1 and 2. The limit on y keeps out buttons further down that share an
    // id.
    if (t.kind != 0 || t.id != u + 1 || t.y > 40.0f) continue;
    float px, py;
    tap_game(cx(t), cy(t), &px, &py);
    log_printf("padui: world map %s = tap tab %d (%.0f, %.0f), frame %d\n", step < 0 ? "L" : "R", u, px, py,
               frame_no());
    // Hands over to world_map_tab_reset, which moves the focus once the new list is up.
    m.map_tab_wait = u;
    return 1;
  }
  log_printf("padui: world map tab %d: no target\n", u);
  return 1;
}

int padui_world_map_zoom(int step) {
  if (!bound() || game() == 0 || !(menu_open() && menu_mode() == 16)) return 0;
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  const float z = gf32(l.map_zoom[0]);
  // Also false for NaN, and it keeps zero out of the division below.
  if (!(z >= 1.0f)) return 0;
  const float nz = std::clamp(z + float(step) * 0.5f, 1.0f, 3.5f);
  if (nz == z) return 0;
  mem.put<float>(game() + l.map_zoom[0], nz);
  mem.put<float>(game() + l.map_zoom[1], nz);
  for (uint32_t off : l.map_off) {
    // Scales about 192, the middle of the view, so the point there stays put. From zoom 2 to 2.5
    // an offset of -192 becomes 192 - 384 * 1.25 = -288, and both put map point 192 in the middle.
    const float o = mem.f32(game() + off);
    mem.put<float>(game() + off, 192.0f - (192.0f - o) * nz / z);
  }
  log_printf("padui: world map zoom %.2f -> %.2f, frame %d\n", z, nz, frame_no());
  return 1;
}

// ---- The game's own cursors -------------------------------------------------------------------

int padui_list_hand_test(uint64_t list, int32_t* column, int32_t* row) {
  const PadUiModel& m = padui_model();
  if (!bound() || ctrlui_active() == 0 || m.screen != kPadUiTouch || pad_modal_handler != nullptr) return 0;
  const int fi = padui_focus_index();
  if (fi < 0 || m.targets[fi].kind != 1 || m.targets[fi].widget != list) return 0;
  // The pad's own frame is hidden even on the world map, where the function then still answers 0.
  padui_frame_hide();
  if (padui_world_map_up()) return 0;
  const int32_t c = list_columns(list);
  // Cell 7 in 3 columns is column 1, row 2.
  if (column != nullptr) *column = m.targets[fi].cell % c;
  if (row != nullptr) *row = m.targets[fi].cell / c;
  return 1;
}

bool padui_hand_position(int32_t* hx, int32_t* hy) {
  const PadUiModel& m = padui_model();
  if (!bound() || game() == 0 || ctrlui_active() == 0 || pad_modal_handler != nullptr) return false;
  const PadUiTarget* t = nullptr;
  bool special = false;
  if (m.screen == kPadUiKeypad && m.save_target_set) {
    t = &m.save_target;
    special = true;
  } else if (m.screen == kPadUiTouch) {
    t = target(padui_focus_index());
  }
  // List cells are left to padui_list_hand_test; mode 3 buttons and title items get no hand from
  // here.
  if (t == nullptr || !t->visible || t->kind == 1 || t->mode == 3 || padui_title_item(*t)) return false;
  const PadUiLayout& l = L();
  // a is the x the hand points at and c how far to its left it is drawn. The cases below move a
  // towards the text where that is centred, or widen the gap.
  float a = t->x, c = 16.0f;
  if (special) {
    a += t->w / 2.0f;
    const int width = padui_measured_width(gi32(l.save_variant) == 0 ? 322 : 323);
    // Starts from the centre and goes back half the text: a width of 100 gives centre + 7 - 20 -
    // 50, so centre - 63. An unmeasured text falls back to centre - 30.
    a = width <= 0 ? a - 30.0f : a + 7.0f - 20.0f - float(width) / 2.0f;
  } else if (t->kind == 0 && M().i32(t->widget + l.w_button_type) == 6 && padui_config_row_button(t->widget)) {
    c = 30.0f;
  } else if (t->kind == 0 && M().i32(t->widget + l.w_button_type) == 3 && padui_button_live(t->widget)) {
    a = t->x + t->w / 2.0f - 30.0f;
    c = 16.0f;
  } else if (t->kind == 2 && plain_menu(15) && (t->id == 354 || t->id == 355)) {
    if (t->id == 355) a = t->x + t->w / 2.0f - 60.0f;
    const int mw = padui_measured_width(t->id);
    if (mw > 0) {
      a = t->x + t->w / 2.0f - float(mw) / 2.0f - 20.0f;
      c = 16.0f;
    }
  } else if (t->kind == 2 && t->id == 0x10000) {
    c = 36.0f;
  }
  // Lifts the hand 16 units above the target's middle. Its x stops at 0, so a target at x 10 with
  // a gap of 16 gives 0 rather than -6.
  const float y = t->y + t->h / 2.0f - 16.0f;
  *hx = a < c ? 0 : int32_t(a - c);
  *hy = int32_t(y);
  return true;
}
