// The menu's widget set per (mode, sub-state): ResetWidget clears the
// widget table, resets the containers' selection and rebuilds the table
// (layout widgets, fixed zones and list rows) and, where a screen shows
// them, the member target panel and the configuration page. It keeps no
// state of its own, so the controller look may run it from its hooks.
//
// The rows added to the lists' base row counts are read through the
// library's word at every use: the controller look swaps that word between
// the entry and exit hooks.
//
// Bad input: a member record's counts are the player's: the command and
// slot counts are used within their arrays' six entries; an ability of size 0 or a
// missing record takes one slot; the job list is read only within its 20
// entries and the magic list within its 640; the help row counts only
// below the column count (another column has no rows); a missing member
// builds only the ability screen's buttons.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "game/core/data/data_tables.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using menu::layout_rect;
using menu::Rect;

// Hook site reported at the end of ResetWidget, after the table is built. The entry site is the
// function's own offset, so one reset reports two sites, entry first.
constexpr uint64_t kExitSite = 0x3fc0cc;
constexpr int32_t kBack = 390;
// Values for the param field of a widget entry. kDimmedButton is kCaptionButton with bit 4 added
// (3 | 4 = 7), so a button changes between the two looks without changing its id or place.
constexpr int32_t kCaptionButton = 3, kDimmedButton = 7, kZone = 0, kButtonZone = 2, kRow = 8;
// Upper bounds for cursors kept in game state. They are checked before the cursor indexes job_list
// or temp_entries, because a cursor may hold a value past the array.
constexpr int kJobListEntries = 20;
constexpr int32_t kTempEntries = 640;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
// Zero-extends a 32-bit value to a register-wide argument: -1 is passed as 0xffffffff with the
// upper half clear, not as a sign-extended 64-bit value.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

// Adds a widget whose rectangle comes from the layout entry with the same id. Use zone() where the
// rectangle is computed or differs from the layout.
void add(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id, int32_t param) {
  call_args(frame, ctx, MenuClass_AddWidget, {self, word(id), word(param)});
}
// A zone in the first free entry (none when the table is full).
void zone(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
          int32_t param) {
  call_args(frame, ctx, MenuClass_AddWidget_rect, {self, word(id), word(x), word(y), word(w), word(h), word(param)});
}
// Looks at the last entry alone. That is enough because ResetWidget zeroes the table first,
// entries are filled from the front and the ids used here are nonzero. The row loops test it so
// that a large count ends them early.
bool table_full(uint64_t self) { return menu_of(self)->widget[kMenuWidgets - 1].id != 0; }
void back(GuestFrame& frame, GuestContext* ctx, uint64_t self) { add(frame, ctx, self, kBack, kCaptionButton); }

// The two integers of a role, at index 0 and 1. Mostly they are a cell's width and height, but
// scroll_area uses the same pair of readers for the id step and the flags.
int32_t role_w(MenuRole r) { return menu_role_int(r, 0); }
int32_t role_h(MenuRole r) { return menu_role_int(r, 1); }

// The scroll area of a list window written directly: the layout id, its top
// and visible height, the row height and the provider's id step and flags.
void scroll_area(uint64_t self, int32_t id, const Rect& r, int32_t row_height) {
  MenuClass* m = menu_of(self);
  m->scroll_layout_id = id;
  // The window has a border of 2 on each side: content starts at y + 2 and is h - 4 high. The row
  // zones use the same inset, so the scroll area and the rows must change together.
  m->scroll_top = arm::add(r.y, 2);
  m->scroll_row_height = row_height;
  m->scroll_height = arm::sub(r.h, 4);
  m->scroll_id_step = role_w(MenuRole::kScrollPair);
  m->scroll_flags = role_h(MenuRole::kScrollPair);
}

// Item k of container n, null when the container or the item is missing.
uint64_t container_item(GuestFrame& frame, GuestContext* ctx, uint64_t self, int n, int32_t id) {
  // The party_lists array holds 8-byte guest addresses. The index n isn't checked here; callers
  // pass 0 or 1, and a container that was never created reads as 0.
  const uint64_t w = guest_read<uint64_t>(self + offsetof(MenuClass, party_lists) + 8ull * n);
  if (w == 0) return 0;
  return call_args(frame, ctx, MenuWidget_GetItem, {w, word(id)});
}
// Row k of an item list, null past its rows.
uint64_t row(uint64_t list, int32_t k) {
  const JobsMenuItemListControl* l = ui::item_list(list);
  // The negative check comes before the cast to unsigned, which would otherwise turn -1 into a
  // huge offset.
  if (k < 0 || k >= l->item_count || l->items == 0) return 0;
  return guest_read<uint64_t>(l->items + 8ull * static_cast<uint64_t>(k));
}
void set_list_byte(uint64_t list, uint64_t offset, uint8_t v) { guest_write<uint8_t>(list + offset, v); }
// Raw byte offsets into an item list control, written with different widths: kListMark and
// kFlickOn take one byte, kFlickDistance a float, kFlickId a 32-bit integer and kTopRow a 64-bit
// row address.
constexpr uint64_t kListMark = 187, kTopRow = 224, kFlickOn = 200, kFlickDistance = 204, kFlickId = 208;

// The result may be 0 for a slot without a record. Code that reads fields through it has to test
// it first, as main_set and ability_set do.
uint64_t member_record(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(slot)});
}

// ---- Per mode ----------------------------------------------------------------------------

void main_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Sub-state 0 shows the command zones with the name list hidden, sub-state 1 shows the name list
  // for choosing a member. Another sub-state gets just the two buttons and leaves both lists as
  // they are.
  const int32_t sub = menu_of(self)->sub_state;
  if (sub == 0)
    for (int32_t k = 0; k < 10; ++k) add(frame, ctx, self, 51 + k, kZone);
  if (sub == 1) {
    const uint64_t names = container_item(frame, ctx, self, 0, 1);
    if (names != 0)
      for (int32_t k = 0; k < 8; ++k) {
        // A list shorter than eight rows yields 0 here and the slot is skipped, so no text is set
        // on a missing row.
        const uint64_t r = row(names, k);
        if (r == 0) continue;
        const uint64_t gc = game_address();
        // A member id of -1 marks an empty party slot, which gets the placeholder text. For an
        // occupied slot the address of the member record itself is passed as the text.
        const bool empty = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {gc, word(k)})) == -1;
        const uint64_t text = empty ? menu_role(MenuRole::kEmptyName) : member_record(frame, ctx, k);
        call_args(frame, ctx, MenuItem_SetText, {r, text});
      }
  }
  add(frame, ctx, self, 391, kCaptionButton);
  back(frame, ctx, self);
  const uint64_t info = container_item(frame, ctx, self, 0, 0);
  const uint64_t names = container_item(frame, ctx, self, 0, 1);
  // The buttons are already in the table at this point, so a screen without its lists still gets
  // them.
  if (info == 0 || names == 0) return;
  if (sub == 1) {
    set_list_byte(info, kListMark, 1);
    set_list_byte(names, kListMark, 1);
    // Shows the name list and lets it take input; the branch for sub-state 0 sets the same two
    // fields to 0.
    ui::item(names)->enabled = ui::item(names)->visible = 1;
    call_args(frame, ctx, JobsMenuItemListControl_SetActiveItem, {names, word(-1)});
    call_args(frame, ctx, JobsMenuItemListControl_SetActiveItem, {info, word(-1)});
    // Finds the first occupied slot and makes its row the top row of both lists, so that they stay
    // aligned. With slots 0 and 1 empty and slot 2 filled, both get row 2. If no slot is occupied,
    // neither top row is written.
    for (int32_t k = 0; k < ui::item_list(info)->item_count; ++k) {
      const uint64_t r = member_record(frame, ctx, k);
      if (r == 0 || guest_ptr<MEMBER_STATUS>(r)->id == -1) continue;
      guest_write<uint64_t>(info + kTopRow, row(info, k));
      guest_write<uint64_t>(names + kTopRow, row(names, k));
      break;
    }
  } else if (sub == 0) {
    set_list_byte(info, kListMark, 0);
    ui::item(names)->enabled = ui::item(names)->visible = 0;
    set_list_byte(names, kListMark, 0);
  }
}

void job_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const MenuClass* m = menu_of(self);
  switch (m->sub_state) {
    case 0:
      add(frame, ctx, self, 69, kZone);
      add(frame, ctx, self, 70, kZone);
      break;
    case 1: {
      // The count is copied before the loop and is not clamped; the table's capacity bounds the
      // number of zones instead.
      const int32_t count = m->job_list_count;
      for (int32_t i = 0; i < count && !table_full(self); ++i) {
        const bool grid = i < 8;
        // The first eight cells form a grid of four columns and two rows, the rest one line at y
        // 276 that runs on to the right. Cell 5 lies at x 66 + 127 = 193, y 162 + 57 = 219; cell 8
        // starts the line at x 127 * 8 - 1014 = 2.
        const int32_t x = grid ? arm::add(66, arm::mul(127, arm::rem(i, 4))) : arm::sub(arm::mul(127, i), 1014);
        const int32_t y = grid ? arm::add(162, arm::mul(57, arm::div(i, 4))) : 276;
        zone(frame, ctx, self, 20000 + i, x, y, role_w(MenuRole::kJobCell), role_h(MenuRole::kJobCell), kZone);
      }
      break;
    }
    case 2: {
      call_args(frame, ctx, MenuClass_SetScroll, {self, 406, 32, 1, 0});
      add(frame, ctx, self, 393, kCaptionButton);
      const int32_t at = menu_of(self)->job_cursor;
      // Button 392 is added just for a job number above 1. The range test must stay first, since
      // it guards the array read.
      if (at >= 0 && at < kJobListEntries && menu_of(self)->job_list[at] > 1)
        add(frame, ctx, self, 392, kCaptionButton);
      break;
    }
    default:
      break;
  }
  back(frame, ctx, self);
}

// n rows of the list window R: zones id0 + j at (R.x + 2, R.y + 2 + j x row
// height), w wide; none for a negative count.
void row_zones(GuestFrame& frame, GuestContext* ctx, uint64_t self, const Rect& r, int32_t n, int32_t row_height,
               int32_t w) {
  // n derives from the library's word and has no upper limit of its own, so the full-table test
  // also ends the loop.
  for (int32_t j = 0; j < n && !table_full(self); ++j)
    zone(frame, ctx, self, 20000 + j, arm::add(r.x, 2), arm::add(arm::add(r.y, 2), arm::mul(j, row_height)), w,
         row_height, kRow);
}

void ability_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t sub = menu_of(self)->sub_state;
  const uint64_t member = member_record(frame, ctx, menu_of(self)->current_member);
  if (member != 0) {
    // The counts of a save are used within the arrays' six entries.
    const int32_t c = std::clamp<int32_t>(guest_read<int16_t>(member + offsetof(MEMBER_STATUS, innate_count)), 0, 6);
    // The clamp keeps y below 6 in the slot loop, where it indexes the record's slot array. A
    // negative count becomes 0 and gives no slot zones.
    const int32_t slots = std::clamp<int32_t>(guest_read<int16_t>(member + offsetof(MEMBER_STATUS, slot_count)), 0, 6);
    if (sub == 0 || sub == 1) {
      // Slots start at 82 when there are no commands. Otherwise the commands take a block 72 high
      // and the slots start at 158, which is 82 + 72 + 4.
      int32_t top = 82;
      if (c >= 1) {
        // The commands share the fixed height of 72: three get 24 each, six get 12 each. The
        // division truncates, so five get 14 and leave 2 unused.
        const int32_t r = arm::div(72, std::max(c, 1));
        for (int32_t i = 0; i < c && !table_full(self); ++i)
          zone(frame, ctx, self, 10000 + i, 116, arm::add(82, arm::mul(r, i)), 226, r, kZone);
        top = 158;
      }
      // The loop has no step of its own; y moves on by the size of the ability found, because a
      // large ability covers the slots below it.
      for (int32_t y = 0; y < slots && !table_full(self);) {
        const int16_t v = guest_read<int16_t>(member + offsetof(MEMBER_STATUS, slot) + 2ull * static_cast<uint64_t>(y));
        int32_t size = 1;
        if (v >= 1) {
          const uint64_t a = call_args(frame, ctx, GameClass_GetPassiveAbilityData, {game_address(), word(v)});
          // The size is the byte at offset 16 of the ability record. Raising 0 to 1 also keeps the
          // loop moving, since y would otherwise never advance.
          if (a != 0) size = std::max<int32_t>(guest_read<uint8_t>(a + 16), 1);
        }
        // The id carries the slot index, not a running number. With no commands, a two-slot
        // ability in slot 0 gives id 10000 with height 84, and the next zone is 10002 at y 166.
        // Command ids come first, hence the added c.
        zone(frame, ctx, self, arm::add(arm::add(10000, c), y), 116, arm::add(top, arm::mul(42, y)), 226,
             arm::mul(42, size), kZone);
        y = arm::add(y, size);
      }
    }
    const Rect r = layout_rect(frame, ctx, 135);
    // At -5 n is 0: arm::div then gives a row height of 0 and no rows follow. Below -5 the row
    // list is skipped.
    if (sub == 1 && menu::list_row_add() >= -5) {
      const int32_t n = arm::add(menu::list_row_add(), 5);
      row_zones(frame, ctx, self, r, n, arm::div(arm::sub(r.h, 4), n), 248);
    }
    // The scroll area needs bit 0 of job_flags or at least one slot. Otherwise its fields keep
    // what ResetWidget left in them, which is zero only if the touch flag was set.
    const bool progress = (guest_ptr<MEMBER_STATUS>(member)->job_flags & 1) != 0;
    if (progress || slots >= 1)
      scroll_area(self, 135, r, arm::div(arm::sub(r.h, 4), arm::add(menu::list_row_add(), 5)));
  }
  add(frame, ctx, self, 394, kCaptionButton);
  back(frame, ctx, self);
}

void item_set(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool rebuild) {
  const int32_t sub = menu_of(self)->sub_state;
  // The group table is indexed by the sub-state, so a value outside 0 to 12 has to return first.
  // Such a sub-state gets no widgets, not even the back button.
  if (sub < 0 || sub > 12) return;
  const int32_t group = menu_role_int(MenuRole::kItemStateGroups, sub);
  // Sets the scroll area of the item window for two columns. Its row height must match the one
  // used for the cells in the list case, as both derive from window 142 and six rows plus the
  // library's word.
  const auto list_scroll = [&](int32_t flags) {
    const Rect r = layout_rect(frame, ctx, 142);
    const int32_t row_height = arm::div(arm::sub(r.h, 4), arm::add(menu::list_row_add(), 6));
    call_args(frame, ctx, MenuClass_SetScroll, {self, 142, word(row_height), 2, word(flags)});
    return std::pair{r, row_height};
  };
  switch (group) {
    case kItemGroupList: {
      const Rect r = layout_rect(frame, ctx, 142);
      const int32_t row_height = arm::div(arm::sub(r.h, 4), arm::add(menu::list_row_add(), 6));
      // One row more than fits the window's height: with no rows added, 2 * 7 = 14 cells while 12
      // are visible.
      const int32_t cells = arm::mul(2, arm::add(menu::list_row_add(), 7));
      // Even cells go in the left column, odd ones 294 to the right. Cell 5 is in the right column
      // of row 2, two row heights below the top.
      for (int32_t x = 0; x < cells && !table_full(self); ++x)
        zone(frame, ctx, self, 20000 + x, arm::add(arm::add(r.x, 2), (x & 1) != 0 ? 294 : 0),
             arm::add(arm::add(r.y, 2), arm::mul(arm::div(x, 2), row_height)), 294, row_height, kRow);
      // Sub-state 1 shares the group of the plain list but also gets the edge flag in its scroll
      // flags.
      list_scroll(sub == 1 ? kScrollBar | kScrollEdge : kScrollBar);
      add(frame, ctx, self, 147, kZone);
      add(frame, ctx, self, 149, kZone);
      add(frame, ctx, self, 148, kCaptionButton);
      back(frame, ctx, self);
      break;
    }
    case kItemGroupSortShown:
    case kItemGroupSortDimmed:
      // The list keeps its scroll area but gets no cell zones, so its rows have no entries in the
      // table. Button 148 differs between the two groups; the back button is dimmed in both.
      list_scroll(kScrollBar);
      add(frame, ctx, self, 148, group == kItemGroupSortShown ? kCaptionButton : kDimmedButton);
      add(frame, ctx, self, kBack, kDimmedButton);
      break;
    case kItemGroupTarget: {
      // Container 1 has to be set up before its item is fetched below, so that the mark is cleared
      // on the list that is then in place.
      if (rebuild) call_args(frame, ctx, MenuClass_InitMenuItemCtrl, {self, 1});
      const uint64_t members = container_item(frame, ctx, self, 1, 0);
      if (menu_of(self)->use_on_all != 0 && members != 0) set_list_byte(members, kListMark, 0);
      back(frame, ctx, self);
      break;
    }
    case kItemGroupMemory: {
      add(frame, ctx, self, 368, kCaptionButton);
      back(frame, ctx, self);
      const int32_t w = role_w(MenuRole::kMemoryButton), h = role_h(MenuRole::kMemoryButton);
      // Each of the five rows can have two zones, with ids 20000 + 2k on the left and 20001 + 2k
      // on the right. The left one needs a pending delta of at least 1, the right one a total
      // below 255. A value of 254 with delta 1 gets the left zone alone.
      for (int32_t k = 0; k < 5; ++k) {
        const int32_t v = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMemory, {game_address(), word(k)}));
        const int32_t d = menu_of(self)->memory_delta[k];
        const int32_t y = arm::add(89, arm::mul(50, k));
        if (d >= 1) zone(frame, ctx, self, 20000 + 2 * k, 408, y, w, h, kButtonZone);
        if (arm::add(v, d) < 255) zone(frame, ctx, self, 20001 + 2 * k, 544, y, w, h, kButtonZone);
      }
      break;
    }
    default:
      break;
  }
}

void magic_set(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool rebuild) {
  switch (menu_of(self)->sub_state) {
    case 0: {
      const Rect r = layout_rect(frame, ctx, 157);
      const int32_t n = arm::add(menu::list_row_add(), 5);
      const int32_t row_height = arm::div(arm::sub(r.h, 4), n);
      // The test skips the rows for a negative n; the scroll area below is set in either case,
      // with a row height of 0 when n is 0.
      if (menu::list_row_add() >= -5) row_zones(frame, ctx, self, r, n, row_height, 196);
      call_args(frame, ctx, MenuClass_SetScroll, {self, 157, word(row_height), 1, kScrollBar});
      back(frame, ctx, self);
      break;
    }
    case 1: {
      const Rect r = layout_rect(frame, ctx, 155);
      // Kind 3 gets three columns of 588 / 3 = 196, other kinds two of 294. With no rows added
      // there are six rows of cells, 18 or 12, one row more than the five the window's height is
      // divided by.
      const int32_t c = game_object()->temp_kind == 3 ? 3 : 2;
      const int32_t row_height = arm::div(arm::sub(r.h, 4), arm::add(menu::list_row_add(), 5));
      const int32_t column = arm::div(588, c);
      const int32_t cells = arm::mul(c, arm::add(menu::list_row_add(), 6));
      for (int32_t z = 0; z < cells && !table_full(self); ++z)
        zone(frame, ctx, self, 20000 + z, arm::add(arm::add(r.x, 2), arm::mul(arm::rem(z, c), column)),
             arm::add(arm::add(r.y, 2), arm::mul(arm::div(z, c), row_height)), column, row_height, kRow);
      call_args(frame, ctx, MenuClass_SetScroll, {self, 155, word(row_height), word(c), kScrollBar});
      back(frame, ctx, self);
      break;
    }
    case 2:
      if (rebuild) {
        // The flag is cleared first, so a cursor out of range, a missing record or a clear bit
        // leaves it 0. Without rebuild the earlier value stays. It is settled before the target
        // panel is set up.
        menu_of(self)->use_on_all = 0;
        const GameClass* g = game_object();
        const int32_t at = g->temp_cursor;
        if (at >= 0 && at < kTempEntries) {
          const uint64_t magic =
              call_args(frame, ctx, GameClass_GetMgcData, {game_address(), word(g->temp_entries[at])});
          // Bit 1 of the byte at offset 68 in the magic record decides whether the spell applies
          // to the whole group.
          if (magic != 0 && (guest_read<uint8_t>(magic + 68) & 2) != 0) menu_of(self)->use_on_all = 1;
        }
        call_args(frame, ctx, MenuClass_InitMenuItemCtrl, {self, 1});
      }
      back(frame, ctx, self);
      break;
    default:
      break;
  }
}

void equip_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t sub = menu_of(self)->sub_state;
  const Rect r = layout_rect(frame, ctx, 162);
  const Rect s = layout_rect(frame, ctx, 163);
  // The five slot zones stay in place while the candidate list is open, so sub-state 2 has both
  // sets: ids from 10000 for slots and from 20000 for candidates.
  if (sub == 1 || sub == 2)
    for (int32_t k = 0; k < 5; ++k)
      zone(frame, ctx, self, 10000 + k, arm::add(r.x, 90), arm::add(arm::add(r.y, 2), 44 * k),
           role_w(MenuRole::kEquipSlotCell), role_h(MenuRole::kEquipSlotCell), kZone);
  const int32_t n = arm::add(menu::list_row_add(), 5);
  const int32_t row_height = arm::div(arm::sub(s.h, 4), n);
  if (sub == 2) row_zones(frame, ctx, self, s, n, row_height, 276);
  // Set in each sub-state, also where no candidate rows are added. At -5 added rows n is 0 and the
  // row height becomes 0.
  scroll_area(self, 163, s, row_height);
  add(frame, ctx, self, 394, kCaptionButton);
  // Buttons 168 and 169 have their normal look just in sub-state 1; elsewhere they are added
  // dimmed and keep their place.
  const int32_t p = sub == 1 ? kCaptionButton : kDimmedButton;
  add(frame, ctx, self, 168, p);
  add(frame, ctx, self, 169, p);
  back(frame, ctx, self);
}

void formation_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Added before the lists are looked up, so the early return for a missing list still leaves a
  // back button.
  back(frame, ctx, self);
  const uint64_t info = container_item(frame, ctx, self, 0, 0);
  const uint64_t names = container_item(frame, ctx, self, 0, 1);
  if (info == 0 || names == 0) return;
  set_list_byte(info, kListMark, 1);
  ui::item(names)->enabled = ui::item(names)->visible = 0;
  set_list_byte(names, kListMark, 0);
  // These three fields are written on each formation reset, after ResetWidget has reset the
  // containers' selection. The other screens here don't write them.
  set_list_byte(info, kFlickOn, 1);
  guest_write<float>(info + kFlickDistance, 24.0f);
  guest_write<int32_t>(info + kFlickId, -100);
}

void help_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t view = menu_of(self)->help_mode;
  if (view == 1 || view == 2) {
    const Rect r = layout_rect(frame, ctx, 377);
    if (view == 1)
      for (int32_t i = 0; i < 8; ++i)
        zone(frame, ctx, self, 20000 + i, arm::add(r.x, 2), arm::add(arm::add(r.y, 2), 44 * i),
             role_w(MenuRole::kHelpRowCell), role_h(MenuRole::kHelpRowCell), kRow);
    // The column list has rows of 44, the page view lines of 24. The page view gets a scroll area
    // but no row zones.
    scroll_area(self, 377, r, view == 1 ? 44 : 24);
    MenuClass* m = menu_of(self);
    const GameClass* g = game_object();
    if (view == 1) {
      m->scroll_rows = g->help_column_count;
      m->scroll_pos = m->saved_scroll;
    } else {
      // Saving must come before scroll_pos is set to 0, or the column list's offset is lost. It
      // works because ResetWidget leaves scroll_pos alone even when the touch flag clears the rest
      // of the scroll state.
      m->saved_scroll = m->scroll_pos;
      m->scroll_pos = 0;
      const int32_t c = m->help_column;
      // The column and the table's address are checked before the read below; an unknown column
      // gives 0 rows.
      const bool known = c >= 0 && c < g->help_column_count && g->help_row_counts != 0;
      // The row count is one less than the stored number: 30 stored gives 29.
      m->scroll_rows =
          known ? arm::sub(guest_read<int32_t>(g->help_row_counts + 4ull * static_cast<uint32_t>(c)), 1) : 0;
    }
  }
  back(frame, ctx, self);
}

void shop_set(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t sub = menu_of(self)->sub_state;
  if (sub == 0 || sub == 6) {
    const Rect r = layout_rect(frame, ctx, 337);
    // The two zones split the bar 337 side by side: the second starts at 2 + 231 = 233. Both are
    // inset by 2 at the top and 4 in height.
    zone(frame, ctx, self, 10000, arm::add(r.x, 2), arm::add(r.y, 2), 231, arm::sub(r.h, 4), kZone);
    zone(frame, ctx, self, 10001, arm::add(r.x, 233), arm::add(r.y, 2), 231, arm::sub(r.h, 4), kZone);
  }
  // The range test guards the group table's eight entries. A sub-state outside it falls to the
  // group without widgets and gets the back button alone.
  const int32_t group = sub >= 0 && sub <= 7 ? menu_role_int(MenuRole::kShopStateGroups, sub) : kShopGroupNone;
  switch (group) {
    case kShopGroupQuantity:
      for (int32_t id : {403, 404, 405}) {
        const Rect r = layout_rect(frame, ctx, id);
        // The ids are those of the layout, but the rectangle is passed explicitly because
        // sub-state 2 uses the layout's place and the other quantity state lies 96 further left.
        zone(frame, ctx, self, id, sub == 2 ? r.x : arm::sub(r.x, 96), r.y, r.w, r.h, kCaptionButton);
      }
      break;
    case kShopGroupWares: {
      const Rect r = layout_rect(frame, ctx, 339);
      // The shop's row counts are fixed: the library's added rows aren't used here, unlike in the
      // item, magic and equipment lists.
      for (int32_t i = 0; i < 6; ++i)
        zone(frame, ctx, self, 20000 + i, arm::add(r.x, 2), arm::add(arm::add(r.y, 2), 44 * i),
             role_w(MenuRole::kShopRowCell), role_h(MenuRole::kShopRowCell), kRow);
      call_args(frame, ctx, MenuClass_SetScroll, {self, 339, 44, 1, kScrollBar});
      if (game_object()->shop_type == 0 && menu_of(self)->shop_has_equip != 0) {
        add(frame, ctx, self, 395, kCaptionButton);
        add(frame, ctx, self, 396, kCaptionButton);
      }
      break;
    }
    case kShopGroupBag: {
      const Rect r = layout_rect(frame, ctx, 343);
      // Two columns and six rows. Cell 5 is at x + 294 and y + 44 * 2 = 88 within the inset
      // window.
      for (int32_t i = 0; i < 12; ++i)
        zone(frame, ctx, self, 20000 + i, arm::add(arm::add(r.x, 2), (i & 1) != 0 ? 294 : 0),
             arm::add(arm::add(r.y, 2), 44 * (i / 2)), role_w(MenuRole::kSellCell), role_h(MenuRole::kSellCell), kRow);
      call_args(frame, ctx, MenuClass_SetScroll, {self, 343, 44, 2, kScrollBar});
      break;
    }
    case kShopGroupConfirm:
      add(frame, ctx, self, 405, kCaptionButton);
      break;
    default:
      break;
  }
  back(frame, ctx, self);
}

// The registers that ResetWidget overwrites with its arguments. They belong to the caller, so the
// frame has to save and restore them.
constexpr GuestSaves kResetSaves = GuestSaves{}.x(19, 20, 21);

}  // namespace

// Entry hook: x0 the menu, w1 and w2 the flags, read again after it.
GUEST_FUNCTION(MenuClass_ResetWidget, 0x3fae04, "MenuClass::ResetWidget(bool, bool)") {
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, kResetSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // The flags are bools, so the low byte alone counts; other bits of the register are dropped. x20
  // holds the rebuild flag and x21 the touch flag.
  ctx->x[20] = guest_uint(ctx, 1) & 0xff;
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  // Must precede any add: the free-entry search and table_full both rely on entries with id 0.
  engine::call_memset(frame, ctx, self + offsetof(MenuClass, widget), 0, sizeof(MenuClass::widget));
  if (ctx->x[21] != 0) {
    MenuClass* m = menu_of(self);
    // scroll_pos, scroll_rows and saved_scroll are left out on purpose of the help screen, which
    // still reads scroll_pos below to save it.
    m->touch_id = m->release_id = m->press_id = m->hold_id = m->hold_count = 0;
    m->touching = 0;
    m->scroll_layout_id = m->scroll_top = m->scroll_row_height = m->scroll_height = 0;
    m->scroll_id_step = m->scroll_flags = 0;
    m->scroll_speed = 0.0f;
  }
  // Runs before the mode's builder, which then sets its own marks and top rows on the same lists.
  // The select parameters are reset for all three indices, even where the container is missing.
  for (int n = 0; n < 3; ++n) {
    const uint64_t w = guest_read<uint64_t>(self + offsetof(MenuClass, party_lists) + 8ull * n);
    if (w != 0) call_args(frame, ctx, MenuWidget_ResetSelectState, {w});
    call_args(frame, ctx, MenuClass_InitMenuItemCtrlSelectParam, {self, word(n)});
  }
  const bool rebuild = ctx->x[20] != 0;
  switch (menu_of(self)->mode) {
    case kMenuMain:
      main_set(frame, ctx, self);
      break;
    case kMenuJob:
      job_set(frame, ctx, self);
      break;
    case kMenuAbility:
      ability_set(frame, ctx, self);
      break;
    case kMenuItem:
      item_set(frame, ctx, self, rebuild);
      break;
    case kMenuMagic:
      magic_set(frame, ctx, self, rebuild);
      break;
    case kMenuEquip:
      equip_set(frame, ctx, self);
      break;
    case kMenuStatus:
      add(frame, ctx, self, menu_of(self)->status_page != 0 ? 392 : 400, kCaptionButton);
      back(frame, ctx, self);
      break;
    case kMenuFormation:
      formation_set(frame, ctx, self);
      break;
    case kMenuConfig:
      // The configuration page is set up on each reset, whatever the rebuild flag says, unlike the
      // target panels of the item and magic screens.
      call_args(frame, ctx, MenuClass_InitMenuItemCtrl, {self, 2});
      back(frame, ctx, self);
      break;
    case kMenuHelp:
      help_set(frame, ctx, self);
      break;
    case kMenuShop:
      shop_set(frame, ctx, self);
      break;
    // Name input has its own two buttons and no back button. Modes without a case end with an
    // empty table.
    case kMenuNameInput:
      add(frame, ctx, self, 354, kCaptionButton);
      add(frame, ctx, self, 355, kCaptionButton);
      break;
    default:
      break;
  }
  // The calls above may have changed x0. The exit hook expects the menu there, as the entry hook
  // does, so it is put back before the site is reported.
  guest_set_pointer(ctx, 0, self);
  HOOK_OBSERVE(ctx, ctrlui_hook, kExitSite);
}

GUEST_NAMED(MenuClass_SetSubState, "MenuClass::SetSubState(int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Stored before the reset, which picks the widget set from it. The caller's bool becomes the
  // rebuild flag, while the touch flag is fixed at 1, so a change of sub-state drops touch and
  // scroll state.
  menu_of(self)->sub_state = guest_int(ctx, 1);
  call_args(frame, ctx, MenuClass_ResetWidget, {self, guest_uint(ctx, 2) & 0xff, 1});
}

GUEST_NAMED(MenuClass_GetAbilityCommandCount, "MenuClass::GetAbilityCommandCount(MEMBER_STATUS*)") {
  const uint64_t member = guest_pointer(ctx, 1);
  const int16_t slots = guest_read<int16_t>(member + offsetof(MEMBER_STATUS, slot_count));
  // Commands count only for a member with at least one slot. The number is returned as stored,
  // without the clamp that ability_set applies, so -2 comes back as -2.
  guest_return_int(ctx, slots >= 1 ? guest_read<int16_t>(member + offsetof(MEMBER_STATUS, innate_count)) : 0);
}
