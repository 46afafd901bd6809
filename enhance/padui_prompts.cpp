// The prompt entries per screen of the 1.2.0 game, the battle target box's
// state, the title prompt's anchor and the source that hands them to the
// prompt bar.
#include "enhance/padui_prompts.h"

#include <cmath>
#include <cstring>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_input.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui120.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/padui_overlay.h"
#include "enhance/padui_read_internal.h"
#include "enhance/padui_scene.h"
#include "enhance/wide_state.h"

using namespace padui_internal;

namespace {

// The title prompt's rectangle in game units. set makes it good for one take, so an old anchor
// can't linger after the prompt has gone.
struct Anchor {
  float x, y, w, h;
  bool set;
};
Anchor g_anchor{};
// One shared buffer: the text pointer in a PromptEntry refers to it and holds only until the next
// cancel_row_text call rewrites it.
char g_cancel_text[256];

// Appends while there is room.
struct Entries {
  // The array belongs to the caller. Entries beyond the capacity are dropped silently, so the
  // order of add() calls is also their priority.
  PromptEntry* out;
  int capacity, count = 0;
  void add(int button, int text_id = 0, const char* text = nullptr, uint32_t flags = 0) {
    if (count < capacity) out[count++] = PromptEntry{button, text_id, flags, 0, text};
  }
};

bool zone_used(int id) { return zone_at(menu(), id) != 0; }

// The text of the message window's last row when it has the select's row
// count, copied (at most 255 bytes); null when missing or empty.
const char* cancel_row_text(int32_t select_count) {
  const PadUiMem mem = M();
  const uint64_t window = game() + L().message_window;
  // A different row count means that the window's rows don't belong to this select, so its last
  // row would be the wrong text.
  if (mem.i32(window + 0xc0) != select_count) return nullptr;
  const uint64_t rows = mem.ptr(window + 0xc8);
  if (rows == 0) return nullptr;
  // Rows are 24 bytes apart with the text pointer at offset 8: for 3 rows the last pointer is at 2
  // * 24 + 8 = 56. The count must be at least 1, and the caller lets through only 2 to 32.
  const uint64_t text = mem.ptr(rows + uint64_t(select_count - 1) * 24 + 8);
  if (text == 0) return nullptr;
  size_t n = 0;
  for (; n < sizeof g_cancel_text - 1; ++n) {
    const uint8_t c = mem.u8(text + n);
    if (c == 0) break;
    g_cancel_text[n] = char(c);
  }
  g_cancel_text[n] = '\0';
  return n == 0 ? nullptr : g_cancel_text;
}

// Builds the entries from the menu mode. Most buttons depend on whether their touch zone is in use
// at this moment, so the bar offers only what the screen would accept.
void menu_entries(Entries& e) {
  const PadUiLayout& l = L();
  const int32_t sub = gi32(l.menu_sub);
  switch (menu_mode()) {
    case 0:
      e.add(kPromptA, 441), e.add(kPromptB, 440);
      if (padui_top_menu() || sub == 1) e.add(kPromptX, 448);
      break;
    case 1:
      e.add(kPromptA, zone_used(393) ? 106 : 441), e.add(kPromptB, 440);
      if (zone_used(392)) e.add(kPromptLeft, 448);
      // Passes the raw array and count, because this helper is also callable from outside; it
      // appends to the same list and updates e.count.
      padui_prompt_add_lr(e.out, &e.count, e.capacity);
      break;
    case 2:
    case 5:
      e.add(kPromptA, 441), e.add(kPromptB, 440);
      if (zone_used(394)) e.add(kPromptX, 457);
      if (padui_zone_tappable(168)) e.add(kPromptY, 145);
      if (padui_zone_tappable(169)) e.add(kPromptStart, 146);
      padui_prompt_add_lr(e.out, &e.count, e.capacity);
      break;
    case 3:
      e.add(kPromptA, 441), e.add(kPromptB, 440);
      if (zone_used(148)) e.add(kPromptStart, 122);
      break;
    case 4:
      e.add(kPromptA, 441), e.add(kPromptB, 440);
      if (sub == 2 && gi32(l.mode4_flag) != 0)
        e.add(kPromptX, 454);
      else
        padui_prompt_add_lr(e.out, &e.count, e.capacity);
      break;
    case 6:
      e.add(kPromptA, 441), e.add(kPromptB, 440);
      if (zone_used(392))
        e.add(kPromptLeft, 448);
      else if (zone_used(400))
        e.add(kPromptLeft, 24);
      padui_prompt_add_lr(e.out, &e.count, e.capacity);
      break;
    case 7:
      e.add(kPromptA, 441), e.add(kPromptB, 440);
      break;
    case 8:
      // L has no words of its own here; the page word stands with the R that follows it.
      e.add(kPromptA, 441), e.add(kPromptB, 440), e.add(kPromptL), e.add(kPromptR, 0, padui_page_label());
      e.add(kPromptLeft, 448);
      break;
    case 11:
      if (gi32(l.help_state) <= 1) {
        e.add(kPromptA, 441), e.add(kPromptB, 440);
      } else {
        const uint64_t table = gptr(l.help_rows);
        const int32_t page = gi32(l.help_page);
        // The page is range-checked before it indexes the table. A null table or a bad page gives
        // 0 rows, and the comparison below then has a negative right side.
        const int64_t rows = table != 0 && page >= 0 && page < 4096 ? M().i32(table + uint64_t(page) * 4) : 0;
        // Up appears only when the rows are taller than the view: 12 rows of height 30 give 11 *
        // 30 = 330, so a view of 200 gets it and one of 330 does not. The 64-bit product can't
        // overflow.
        if (int64_t(gi32(l.help_view_h)) < (rows - 1) * int64_t(gi32(l.help_row_h))) e.add(kPromptUp);
        e.add(kPromptB, 440);
      }
      break;
    case 13:
      e.add(kPromptA, zone_used(405) ? 112 : 441), e.add(kPromptB, 440);
      if (zone_used(403)) e.add(kPromptLeft);
      if (zone_used(10000)) e.add(kPromptL, 200);
      if (zone_used(10001)) e.add(kPromptR, 201);
      if (zone_used(395)) e.add(kPromptX, 451);
      if (zone_used(396)) e.add(kPromptStart, 27);
      break;
    case 16:
      e.add(kPromptB, 440);
      if (padui_world_map_up()) e.add(kPromptL), e.add(kPromptR, gi32(l.map_tab) == 1 ? 490 : 491);
      e.add(kPromptY, 0, padui_zoom_label(0)), e.add(kPromptX, 0, padui_zoom_label(1));
      e.add(kPromptRightStick, 0, padui_zoom_label(2));
      break;
    default:
      break;
  }
}

bool battle_screen_name() {
  const char* n = padui_screen_name();
  // The names are matched as prefixes, so screens with longer names that start the same way count
  // too.
  return padui_screen_class() == kPadUiTouch &&
         (std::strncmp(n, "Battle", 6) == 0 || std::strncmp(n, "SelectTargetExec", 16) == 0 ||
          std::strncmp(n, "StartBattleMenuSkill", 20) == 0);
}

void battle_entries(Entries& e) {
  // Outside the idle state, or without button 3, the command prompts would name buttons that do
  // nothing, so only a battle touch screen gets its basic ones.
  if (!padui_battle_idle() || padui_battle_button(3) == 0) {
    if (battle_screen_name()) e.add(kPromptA, 441), e.add(kPromptB, 440), e.add(kPromptL);
    return;
  }
  switch (gi32(L().battle_state)) {
    case 2:
      if (battle_screen_name()) e.add(kPromptA, 441), e.add(kPromptB, 440), e.add(kPromptL), e.add(kPromptR);
      e.add(kPromptY, 471, nullptr, padui_battle_auto_on() ? kPromptHighlighted : 0);
      e.add(kPromptStart, 469);
      // This L can follow a plain L in the list. kPromptWithR marks it as L held together with R,
      // and the highlight shows that escape is on.
      e.add(kPromptL, 470, nullptr, kPromptWithR | (padui_battle_escape_on() ? kPromptHighlighted : 0));
      break;
    case 3:
      e.add(kPromptA);
      break;
    case 5:
      e.add(kPromptA), e.add(kPromptStart);
      break;
    default:
      break;
  }
}

// The scale and centring of padui_game_to_window for a window.
void window_map(int w, int h, float* s, float* ox, float* oy) {
  *s = padui_window_scale(w, h);
  *ox = (float(w) - 640.0f * *s) / 2.0f;
  *oy = (float(h) - 384.0f * *s) / 2.0f;
}

bool source_anchor(int w, int h, int rect[4]) { return padui_prompt_anchor_take(w, h, rect); }
bool source_target(PadUiTargetPrompt* out) { return padui_target_prompt_state(out); }
bool source_battle() { return padui_game_scene() == 4; }
bool source_title() { return padui_game_scene() == 1; }
int source_select_row() { return padui_select_list_row(); }

int source_right_edge(int w, int h) {
  if (!enh_wide_margin_capped()) return w;
  float s, ox, oy;
  window_map(w, h, &s, &ox, &oy);
  // The capped picture reaches the margin plus half of 640 to either side of the centre. With w
  // 1600, scale 1.875 and margin 80, half is 750 and the edge is 1550. If less than a pixel is
  // left at the side, the full width is used.
  const float half = (float(enh_wide_margin_x()) + 320.0f) * s;
  const float right = float(w) / 2.0f + half, left = float(w) / 2.0f - half;
  return right < float(w) && left >= 1.0f ? int(right) : w;
}

// Filled by position, so the order must stay that of the fields in PadUiPromptSource; several
// share a signature and a swap would still compile.
constexpr PadUiPromptSource kSource120 = {padui_prompt_entries, source_anchor,         source_target,
                                          source_battle,        source_title,          source_select_row,
                                          source_right_edge,    padui_safe_area_bottom};

}  // namespace

// Appends after the *count entries already there and writes the new count back. It adds nothing
// while the look is off, and with room for just one entry L goes in without R.
void padui_prompt_add_lr(PromptEntry* entries, int* count, int capacity) {
  if (!bound() || game() == 0 || ctrlui_active() == 0) return;
  Entries e{entries, capacity, *count};
  e.add(kPromptL), e.add(kPromptR, 448);
  *count = e.count;
}

int padui_prompt_entries(PromptEntry* entries, int capacity) {
  // Small arrays are refused outright instead of getting a cut list. Modes 2 and 13 can give 7
  // entries, so a capacity of 6 still loses the last one.
  if (capacity <= 5 || !bound() || game() == 0 || pad_modal_handler != nullptr) return 0;
  const PadUiModel& m = padui_model();
  if (gu8(L().field_blocking) != 0 || dialog_open() || m.screen == kPadUiField) return 0;
  Entries e{entries, capacity};
  const PadUiLayout& l = L();
  const uint64_t sel = game() + l.select;
  const int32_t select_count = M().i32(sel + l.select_count);
  // The first matching branch wins: a message select comes before the save scene, then the menu,
  // then the battle or title scene beneath them. The limits on select_count also protect the row
  // lookup in cancel_row_text.
  if (m.screen == kPadUiTouch && std::strstr(m.name, "MoveMessageSelect") != nullptr && select_count >= 2 &&
      select_count <= 32 && M().ptr(sel + l.select_list) != 0) {
    e.add(kPromptA, 441);
    // A null text leaves B in the list without words, as its text id is 0.
    if (padui_message_select_cancel_row() >= 0) e.add(kPromptB, 0, cancel_row_text(select_count));
  } else if (save_open()) {
    e.add(kPromptA, 441), e.add(kPromptB, 440);
    if (padui_save_zone_401()) e.add(kPromptX, 227);
  } else if (menu_open()) {
    menu_entries(e);
  } else if (gi32(l.scene) == 4) {
    battle_entries(e);
  } else if (gi32(l.scene) == 1 && (m.screen == kPadUiKeypad || std::strncmp(m.name, "TitleScene", 10) == 0)) {
    e.add(kPromptA);
  }
  return e.count;
}

bool padui_target_prompt_state(PadUiTargetPrompt* out) {
  if (!bound() || game() == 0) return false;
  const PadUiModel& m = padui_model();
  // Three outcomes: -2 is another screen, -1 is the target screen without the pill, and 0 or more
  // is the pill's index.
  const int all = padui_find_all_pill();
  if (all == -2) return false;  // not the target screen
  int choice = 0;
  if (all >= 0)
    choice = 1;
  else if (m.all_pill_seen)
    choice = 2;
  else if (const int fi = padui_focus_index(); fi >= 0) {
    const PadUiTarget& t = m.targets[fi];
    // The focus on the last cell of a list means single choice: with 5 cells that is cell 4.
    if (t.kind == 1 && t.widget != 0 && t.cell == M().i32(t.widget + L().w_cells) - 1) choice = 2;
  }
  int side = 0;
  if (const int si = padui_find_side_pill(); si >= 0)
    side = m.targets[si].id == -5 ? 1 : m.targets[si].id == -3 ? 2 : 0;
  float gx, gy;
  // The order matters: the origin is fetched only when there is something to show, and gx and gy
  // are used only after that call has succeeded. On false, out is left untouched.
  if ((choice == 0 && side == 0) || ctrlui_target_origin(&gx, &gy) == 0) return false;
  float px, py;
  padui_game_to_window(gx, gy, &px, &py);
  *out = PadUiTargetPrompt{px, py, choice, side};
  return true;
}

void padui_prompt_anchor_set(float x, float y, float w, float h) { g_anchor = Anchor{x, y, w, h, true}; }

// Using up the anchor means that it has to be set again for each frame that shows the prompt.
// Position is scaled and centred, size only scaled: at 1280x720 x 100 becomes 187.5 + 40 = 227.5,
// rounded to 228, and w 40 becomes 75.
bool padui_prompt_anchor_take(int width, int height, int rect[4]) {
  if (!g_anchor.set) return false;
  g_anchor.set = false;
  const float s = padui_window_scale(width, height);
  rect[0] = int(std::lround(g_anchor.x * s + (float(width) - 640.0f * s) / 2.0f));
  rect[1] = int(std::lround(g_anchor.y * s + (float(height) - 384.0f * s) / 2.0f));
  rect[2] = int(std::lround(g_anchor.w * s));
  rect[3] = int(std::lround(g_anchor.h * s));
  return true;
}

void padui_prompts_install() { padui_prompt_source_set(&kSource120); }
