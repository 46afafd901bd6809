// The second level of the battle's command menu: the list of the magic or
// the items a command can use (the sub-list), its usable flags and captions
// kept current every step, its input in menu modes 2 (magic) and 3 (items),
// and a chosen entry turned into the command entry being entered.
//
// Safe forms: the sub-list holds at most 640 entries (the ids' room), so a
// temporary list of 638 magic in 3 columns gives 640, not 642; an item or
// magic id without a record gives an empty, unusable entry; a bag count is
// read only for ids inside the bag's 640 counts.
#include "game/battle/skill_lists.h"

#include <algorithm>
#include <cstring>

#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/command_menu.guest.h"
#include "game/battle/command_menu.h"
#include "game/battle/equip_change.guest.h"
#include "game/battle/list_entry_message.guest.h"
#include "game/battle/skill_lists.guest.h"
#include "game/battle/target_select.guest.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/scroll_bar.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;
using namespace command_menu;
using namespace turn_fields;

namespace {

// With this bit set in the battler's fourth status word, the list builder gets 1 as its last
// argument and entry_usable skips the member's GameClass_IsUseMagic test.
constexpr uint32_t kRandomState = 0x40000000u;  // status3
// Marks the header cells: it reaches them through the list's pull_value, and choose compares a
// cell's user_value with it.
constexpr int32_t kHeaderId = -2;
// Icons come in pairs, the usable one first and the unusable one straight after it, so a kind or
// type is doubled before it is added to the base.
constexpr int32_t kItemIcons = 58, kMagicIcons = 104, kMaxIconKind = 23;

// Returns the record's guest address; the callers that test it treat 0 as no record.
uint64_t command_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), w32(id)});
}
uint64_t item_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetItemData, {game_address(), w32(id)});
}
uint64_t magic_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetMgcData, {game_address(), w32(id)});
}
uint64_t system_message(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), w32(n)});
}

// An entry back to its empty state: no icon, id, count, not enabled.
void reset_entry(uint64_t e) {
  JobsMenuListItem* it = ui::list_entry(e);
  it->icon_id = -1;
  it->user_value = -1;
  it->count = -1;
  it->enabled = 0;
}

// Entry e showing item `id`: false when the item has no record.
bool show_item(GuestFrame& frame, GuestContext* ctx, uint64_t e, int32_t id, bool usable) {
  // The record is looked up before anything is written, so on false the entry stays as reset_entry
  // left it.
  const uint64_t item = item_record(frame, ctx, id);
  if (item == 0) return false;
  call_args(frame, ctx, JobsMenuListItem_SetMessage, {e, guest_ptr<ITEM_DATA>(item)->name});
  JobsMenuListItem* it = ui::list_entry(e);
  it->user_value = id;
  it->enabled = usable ? 1 : 0;
  it->count = sub_list::bag_count(id);
  const int32_t kind = guest_ptr<ITEM_DATA>(item)->kind;
  // Kind 5 gives icon 58 + 10 = 68 when usable and 69 when not; a kind above 23 keeps the icon -1
  // set by the reset.
  if (kind <= kMaxIconKind) it->icon_id = kItemIcons + 2 * kind + (usable ? 0 : 1);
  return true;
}

// The usable flag of entry i by the mode's rule (x19 the battle).
bool entry_usable(GuestFrame& frame, GuestContext* ctx, int32_t mode, int32_t id) {
  // The battle comes from guest register x19 and not from an argument, so a caller must have put
  // it there first.
  const uint64_t self = ctx->x[19];
  if (mode == 3) return id >= 1 && sub_list::bag_count(id) >= 1;
  if (mode == 4 || mode == 5) {
    // Id 0 is a real choice in the equipment lists, where it is captioned with system message 113,
    // so it needs no bag count.
    if (id == 0) return true;
    if (id < 0 || sub_list::bag_count(id) < 1) return false;
    const int32_t member = word_at(guest_ptr<BTLACT>(battle(self)->menu_battler), offsetof(BTLACT, unit_no));
    // Modes 4 and 5 become 0 and 1 for the equip test. Only the low byte of the result is kept,
    // because a bool returned in a register does not define the bits above it.
    return (call_args(frame, ctx, MenuClass_IsEquip, {sub_list::menu(), w32(id), w32(mode - 4), w32(member), 1}) &
            0xff) != 0;
  }
  // From here on the id is a magic; every mode other than 3, 4 and 5 ends up here.
  if (id < 1) return false;
  const uint64_t act = battle(self)->menu_battler;
  const BTLACT* b = guest_ptr<BTLACT>(act);
  if ((b->status[3] & kRandomState) == 0) {
    // The member id is read as a signed byte, and a battler without a member record passes -1.
    const int32_t member = b->member != 0 ? guest_read<int8_t>(b->member + offsetof(MEMBER_STATUS, id)) : -1;
    if ((call_args(frame, ctx, GameClass_IsUseMagic, {game_address(), w32(member), w32(id)}) & 0xff) == 0) return false;
  }
  const uint64_t m = magic_record(frame, ctx, id);
  if (m == 0) return false;
  if ((call_args(frame, ctx, BattleClass_IsMagicUse, {self, act, w32(id)}) & 0xff) == 0) return false;
  return (call_args(frame, ctx, BattleClass_IsMagicCostEnough, {self, act, magic_record(frame, ctx, id)}) & 0xff) != 0;
}

// Magic `id` as the entry being entered, then its targets chosen.
void pick_magic(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  const uint64_t self = ctx->x[19];
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(battle(self)->menu_battler));
  // The input's count picks the slot to fill; only slots 0 and 1 are written, so any other count
  // leaves ids untouched.
  if (in.count >= 0 && in.count < 2) in.ids[in.count] = id;
  // Kind 1 stands for magic; BattleClass_SelectItem writes 2, 3 or 4 into the same field.
  in.kind = 1;
  const uint64_t d = command_record(frame, ctx, battle(self)->menu_index);
  int32_t t = 0;
  // Bit 0x8 of the command's flags makes the command's own target flags replace those of the
  // magic.
  if ((command_field(d, kCommandFlags) & 0x8) != 0)
    t = command_field(d, kTargetFlags);
  else
    t = magic_field(magic_record(frame, ctx, id), kMagicTargetFlags);
  call_args(frame, ctx, BattleClass_StartSelectTarget, {self, w32(t)});
}

// What a choice of sub-list entry j does; true when something was taken
// (x19 the battle).
bool choose(GuestFrame& frame, GuestContext* ctx, int32_t mode, int32_t j) {
  const uint64_t self = ctx->x[19];
  const uint64_t list = list_at(self, sub_list::index(self));
  // j counts list cells, header cells included, and may be negative or past the end, so it is
  // checked before any cell is read.
  if (j < 0 || j >= ui::list(list)->item_count) return false;
  if (mode == 2) {
    // Magic lists have no header offset, so cell j and ids[j] are the same entry.
    const int32_t id = sub_list::id_at(self, j);
    if (id < 1 || !sub_list::usable_at(self, j)) return false;
    pick_magic(frame, ctx, id);
    return true;
  }
  // A header cell opens the equipment change for the battler's main hand, or hand 0 without a
  // member. It returns false, so the tap path in list_step plays no sound for it.
  if (ui::list_entry(list_entry_at(list, j))->user_value == kHeaderId && ui::list(list)->header_row != 0) {
    const uint64_t member = guest_ptr<BTLACT>(battle(self)->menu_battler)->member;
    const int32_t hand = member != 0 ? guest_read<uint8_t>(member + offsetof(MEMBER_STATUS, main_hand)) : 0;
    call_args(frame, ctx, BattleClass_StartBattleMenuEquipChange, {self, w32(hand), 0});
    return false;
  }
  // The header row takes up one cell per column ahead of the ids: with 2 columns, cell 5 is
  // ids[3].
  const int32_t i = ui::list(list)->header_row != 0 ? j - battle(self)->skill_words[0] : j;
  // The flag comes from the latest BattleClass_CheckBattleMenuSkill pass, which list_step runs
  // before it handles a choice.
  if (!sub_list::usable_at(self, i)) return false;
  return (call_args(frame, ctx, BattleClass_SelectItem,
                    {self, battle(self)->menu_battler, w32(sub_list::id_at(self, i)), 0}) &
          0xff) != 0;
}

void remembered_entry(GuestFrame& frame, GuestContext* ctx);

// Back to the command list.
void back(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle(ctx->x[19]);
  // The state returns to 1 before the command list is checked again, and bits 16 to 19 of
  // state_flags are cleared only after that call.
  bc->menu_state = 1;
  call_args(frame, ctx, BattleClass_CheckBattleMenuCommand, {ctx->x[19], bc->menu_battler});
  battle(ctx->x[19])->state_flags &= ~0xf0000u;
}

// One step of mode 2 or 3.
void list_step(GuestContext* ctx, uint64_t caller, int32_t mode) {
  GuestFrame frame(ctx, caller, 48, GuestSaves{}.x(19, 20, 21));
  // The battle must sit in x19 before any helper runs, since back, choose and pick_magic all read
  // it from there.
  ctx->x[19] = guest_pointer(ctx, 0);
  // Cancel is tested ahead of everything else, so on that step neither the entries nor the widget
  // are updated.
  if ((call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kKeyCancel}) & 0xff) != 0) {
    play_se(frame, ctx);
    return back(frame, ctx);
  }
  // Flags and captions are refreshed before input is read, so a choice is judged against the
  // current bag counts and magic costs.
  call_args(frame, ctx, BattleClass_CheckBattleMenuSkill, {ctx->x[19]});
  ctx->x[20] = widget_at(ctx->x[19], sub_list::index(ctx->x[19]));
  ctx->x[21] = list_at(ctx->x[19], sub_list::index(ctx->x[19]));
  call_args(frame, ctx, MenuWidget_Update, {ctx->x[20]});
  const MenuWidget* w = ui::widget(ctx->x[20]);
  // The widget itself reported a choice. Here the result of choose is ignored and no sound is
  // played for a list entry, unlike in the tap path below.
  if (w->result_kind == 1) {
    if (w->result_id == kBackId) {
      play_se(frame, ctx);
      back(frame, ctx);
    } else if (w->result_id == kSubListId) {
      // The delay is set before choose runs, so it also applies when the entry is then refused.
      if (mode == 2) battle(ctx->x[19])->menu_delay = 2;
      choose(frame, ctx, mode, ui::widget(ctx->x[20])->result_value);  // the list's entry
    }
    // Reached for either kind of result, and only once result_id and result_value have been read.
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    return;
  }
  // While the widget reports a touch of its own, neither the tap nor the drag handling below runs.
  if (w->touched != 0) return;
  const BattleClass* bc = battle(ctx->x[19]);
  const uint64_t panel = guest_addr(touch_panel(frame, ctx));
  if (bc->touch_byte4 != 0 || bc->tap != 0) {
    if (call_args(frame, ctx, MenuWidget_GetItem, {ctx->x[20], w32(kSubListId)}) == 0) return;
    query_field(frame, ctx, 0.0f, 0.0f, 640.0f, 384.0f);
    // Both a release and a tap are needed. The battle is looked up again here because calls were
    // made since bc was taken.
    if (!guest_ptr<KelTouchPanel>(panel)->release[0] || battle(ctx->x[19])->tap == 0) return;
    const int32_t s = selected_entry(ctx->x[21]);
    if (s < 0) return;
    if (mode == 2) battle(ctx->x[19])->menu_delay = 2;
    if (choose(frame, ctx, mode, s)) play_se(frame, ctx);
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    return;
  }
  vector2 d{};
  if (bc->touch_byte6 == 0 || !drag_move(frame, ctx, ctx->x[20], kSubListId, &d)) return;
  const float dx = d.x, dy = d.y;
  // Each axis moves by at most one cell: a drag within kDragStep counts as 0 and anything longer
  // as -1 or 1, whatever its length.
  const auto step = [](float d) { return (d < 0.0f ? -d : d) <= kDragStep ? 0 : d < 0.0f ? -1 : 1; };
  const int32_t s = selected_entry(ctx->x[21]);
  if (s < 0) return;
  const JobsMenuListControl* l = ui::list(ctx->x[21]);
  const int32_t k = std::max(l->column_count, 1);
  // The index is split into column and row, moved and clamped, so the selection stops at an edge
  // instead of wrapping. With 3 columns, entry 5 is column 2, row 1; steps of -1 across and +1
  // down give column 1, row 2, which is entry 7.
  const int32_t column = std::clamp(arm::rem(s, k) + step(dx), 0, k - 1);
  const int32_t row = std::clamp(arm::div(s, k) + step(dy), 0, std::max(l->row_count - 1, 0));
  const int32_t next = row * k + column;
  // A drag that ends on the same cell, or on one past the end, leaves without a sound and without
  // touching the latch.
  if (next == s || next < 0 || next >= l->item_count) return;
  ui::list(ctx->x[21])->selected_index = next;
  play_se(frame, ctx);
  call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
  // Setting selected_index alone does not scroll, so the view is then asked to include the new
  // entry.
  call_args(frame, ctx, JobsMenuListControl_SetViewEnableItemID, {ctx->x[21], w32(next)});
  touch_panel(frame, ctx)->latched[0] = false;
}

}  // namespace

namespace sub_list {

// The menu is embedded in the game object, so this is an address inside it and not a loaded
// pointer.
uint64_t menu() { return game_address() + offsetof(GameClass, menu); }

int32_t bag_count(int32_t id) {
  const GameClass* g = guest_ptr<GameClass>(game_address());
  // An id outside 0 to 639, or a bag not yet allocated, counts as 0, which makes the item unusable
  // in entry_usable.
  if (id < 0 || id >= kListCap || g->bag_counts == 0) return 0;
  return guest_ptr<int32_t>(g->bag_counts)[id];
}

// The list and widget of the entry being entered.
int32_t index(uint64_t self) { return entry_index(self) + 1; }

// The sub-list's scroll bar and back button, added to the widget at `widget`
// after the list at `list`, which becomes the selected item.
uint64_t add_bar_and_back(GuestFrame& frame, GuestContext* ctx, uint64_t widget, uint64_t list, const BarPlace& p) {
  const uint64_t bar = call_new(frame, ctx, sizeof(JobsMenuScrollBar));
  call_args(frame, ctx, JobsMenuScrollBar_ctor,
            {bar, list, w32(p.content), w32(p.visible), w32(p.x), w32(p.y), w32(p.w), w32(p.h)});
  // The bar, like the back button below, is made unselectable so that the list stays the widget's
  // selected item.
  ui::item(bar)->selectable = 0;
  if (p.id >= 0) ui::item(bar)->id = p.id;
  call_args(frame, ctx, MenuWidget_AddItem, {widget, bar});
  const uint64_t caption = call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), 440});
  const uint64_t b = new_button(frame, ctx, 3, kBackId, 1, caption, 500, 8, 136, 40);
  ui::item(b)->selectable = 0;
  // Eight bytes are copied starting at font_size, so the order of the fields from there on
  // matters.
  std::memcpy(&ui::item(b)->font_size, guest_ptr<uint8_t>(battle_role(BattleRole::kBackButtonColours)), 8);
  call_args(frame, ctx, MenuWidget_AddItem, {widget, b});
  ui::widget(widget)->selected_item = list;
  return bar;
}

void step_bar(GuestFrame& frame, GuestContext* ctx, uint64_t bar) {
  // The update is called through the object's own slot table, which takes the bar in x0 as its
  // this pointer.
  guest_set_pointer(ctx, 0, bar);
  frame.call_indirect(ui::slot_address(bar, kSlotUpdate));
}

// The content and visible heights of a bar over `rows` rows of height h in
// a view of `view` units.
BarPlace bar_heights(int32_t rows, int32_t h, float view) {
  const float fh = static_cast<float>(h);
  BarPlace p{};
  // The content is the rows' total height plus 4 units, never below 0: 10 rows of 40 give 404.
  p.content = std::max(0, arm::f2i(static_cast<float>(rows) * fh + 4.0f));
  // The view is divided and multiplied by h in float, so h must not be 0 and the result need not
  // equal view exactly.
  p.visible = arm::f2i(view / fh * fh);
  return p;
}

}  // namespace sub_list

// Opens the sub-list for the current command. With the first flag set, it gathers the ids, sizes
// and places the list, and adds the bar and button; without it, the existing list is only
// refreshed. The second flag keeps the remembered entry from being selected again.
GUEST_FUNCTION(BattleClass_StartBattleMenuSkill, 0x392344, "BattleClass::StartBattleMenuSkill(bool, bool)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Stays 0 when nothing is rebuilt, which makes the last line skip the bar's step.
  ctx->x[23] = 0;  // the scroll bar made in this call
  const bool rebuild = (guest_uint(ctx, 1) & 0xff) != 0, skip_memory = (guest_uint(ctx, 2) & 0xff) != 0;
  ctx->x[22] = command_record(frame, ctx, battle(ctx->x[19])->menu_index);
  const int32_t list_flags = command_field(ctx->x[22], kListFlags);
  const int32_t k = (list_flags & 4) != 0 ? 3 : 2;
  // The column count is stored because choose and BattleClass_CheckBattleMenuSkill use it later as
  // the number of header cells to skip.
  battle(ctx->x[19])->skill_words[0] = k;
  ctx->x[20] = widget_at(ctx->x[19], sub_list::index(ctx->x[19]));
  ctx->x[21] = list_at(ctx->x[19], sub_list::index(ctx->x[19]));
  if (!rebuild) {
    BattleClass* bc = battle(ctx->x[19]);
    // State 3 is kept and any other state becomes 2, so the list flags are not consulted on this
    // path.
    bc->menu_state = bc->menu_state == 3 ? 3 : 2;
  } else {
    BattleClass* bc = battle(ctx->x[19]);
    int32_t* ids = sub_list::ids(ctx->x[19]);
    // Cells without an entry keep id -1, which entry_usable rejects and the caption pass shows
    // blank.
    std::fill(ids, ids + sub_list::kListCap, -1);
    std::memset(bc->command_work_zero, 0, sizeof(bc->command_work_zero));
    // The flags are kept so that a later call without a rebuild can still tell whether the list
    // has a header.
    bc->menu_word = list_flags;
    BTLACT* m = guest_ptr<BTLACT>(bc->menu_battler);
    const bool random = (m->status[3] & kRandomState) != 0;
    int32_t c = 0;
    if (m->member != 0)
      c = static_cast<int32_t>(call_args(frame, ctx, GameClass_MakeListToCommand,
                                         {game_address(), m->member, w32(bc->menu_index), 0, random ? 1u : 0u}));
    const GameClass* g = guest_ptr<GameClass>(game_address());
    // The clamp bounds both the reads of temp_entries and the writes to ids.
    c = std::clamp(c, 0, sub_list::kListCap);
    const int32_t* e = g->temp_entries;
    int32_t n = 0;
    for (int32_t i = 0; i < c; ++i) {
      // Drops an all-zero row when more entries follow it: with 3 columns, 0 0 0 7 8 9 becomes 7 8
      // 9. A blank last row stays, since i + k < c fails there. That same test, with k at least 2,
      // keeps the read of e[i + 2] below c.
      if (arm::rem(i, k) == 0 && i + k < c && e[i] == 0 && e[i + 1] == 0 && e[i + 2] == 0) {
        // Moves to the row's last entry; the loop's own increment then reaches the next row.
        i += k - 1;
        continue;
      }
      ids[n++] = e[i];
    }
    // Even an empty list gets one full row of blank cells.
    const int32_t mm = std::max(n, k);
    // With 3 columns and 5 entries this is 1 + 2 = 3 rows, hence 9 cells, four of them blank.
    const int32_t rows = arm::div(mm, k) + arm::rem(mm, k);
    const int32_t count = std::min(k * rows, sub_list::kListCap);
    battle(ctx->x[19])->skill_words[1] = count;
    // The header needs both its own flag and an item list; a magic list never gets one.
    const bool header = (list_flags & 2) != 0 && (command_field(ctx->x[22], kItemList) & 1) != 0;
    call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
    call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
    ui::call_slot(frame, ctx, ctx->x[21], kSlotInitialize);
    // The control holds the ids' cells plus one header row: 9 cells in 3 columns become 12.
    // skill_words[1] stays at 9, as it counts ids only.
    call_args(frame, ctx, JobsMenuListControl_Create, {ctx->x[21], w32(count + (header ? k : 0))});
    const int32_t h = row_height(212, 5);
    const int32_t shown_rows = rows + (header ? 1 : 0);
    // The 588 units of width are shared by the columns: 196 each for 3 columns, 294 each for 2.
    apply_look(ctx->x[21],
               ListLook{kSubListId, guest_ptr<int32_t>(battle_role(BattleRole::kSubListStyle))[0], k, shown_rows,
                        static_cast<float>(arm::div(588, k)), h, 31.0f, 17, 2},
               battle_role(BattleRole::kSubListRect));
    JobsMenuListControl* l = ui::list(ctx->x[21]);
    l->header_row = header ? 1 : 0;
    l->pull_value = header ? kHeaderId : 0;
    if (header) {
      // The offset is passed by pointer to a guest method, so it has to live in the guest frame
      // and not in a host variable.
      const uint64_t at = frame.local(0);
      guest_write<vector2>(at, vector2{0.0f, -static_cast<float>(h)});
      guest_set_pointer(ctx, 0, ctx->x[21]);
      guest_set_pointer(ctx, 1, at);
      frame.call_indirect(ui::slot_address(ctx->x[21], kSlotSetScrollOffset));
      // Scrolled by one row's height and with cell k selected, the list opens on its first real
      // entry, just past the header.
      ui::list(ctx->x[21])->selected_index = k;
    }
    call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[21]});
    // The header row is counted here, so the bar covers the same rows as the list.
    sub_list::BarPlace p = sub_list::bar_heights(shown_rows, h, 216.0f);
    p.x = 602, p.y = 64, p.w = 26, p.h = 200, p.id = -1;
    ctx->x[23] = sub_list::add_bar_and_back(frame, ctx, ctx->x[20], ctx->x[21], p);
    // The mode must be set before BattleClass_CheckBattleMenuSkill below, which reads it to choose
    // between magic and item rules.
    battle(ctx->x[19])->menu_state = (command_field(ctx->x[22], kItemList) & 1) != 0 ? 3 : 2;
  }
  BattleClass* bc = battle(ctx->x[19]);
  // After a rebuild this writes the same values again, since menu_word holds the same flags and
  // state 3 means an item list. On the other path it restores them from menu_word.
  if (bc->menu_state == 3) {
    JobsMenuListControl* l = ui::list(ctx->x[21]);
    const bool header = (bc->menu_word & 2) != 0;
    l->header_row = header ? 1 : 0;
    l->pull_value = header ? kHeaderId : 0;
  }
  // The cells must be filled before remembered_entry, which searches them by user_value.
  call_args(frame, ctx, BattleClass_CheckBattleMenuSkill, {ctx->x[19]});
  if (rebuild && !skip_memory) remembered_entry(frame, ctx);
  // Stepped last, once the remembered entry may have moved the selection.
  if (ctx->x[23] != 0) sub_list::step_bar(frame, ctx, ctx->x[23]);
}

namespace {

// The remembered entry of the member selected again, or its hand's
// equipment change opened (x19 the battle, x20 and x21 the sub-list's widget
// and control).
void remembered_entry(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle(ctx->x[19]);
  if (bc->menu_main_flag == 0) return;
  const BTLACT* m = guest_ptr<BTLACT>(bc->menu_battler);
  const int32_t n = command_input(guest_ptr<BTLACT>(bc->menu_battler)).count;
  // The memory is indexed by the entry being entered, and only 0 to 3 are accepted.
  if (m->member == 0 || n < 0 || n >= 4) return;
  const MemberCommandMemory* mem = guest_ptr<MemberCommandMemory>(m->member + kMemberCommandMemory);
  const int32_t r = mem->ids[n];
  if (bc->menu_state == 3 && mem->equip_flags[n] != 0) {
    const int16_t* equip = guest_ptr<MEMBER_STATUS>(m->member)->equip;
    // The hand is found by comparing the remembered id with what is equipped now. If both hands
    // hold that id, hand 0 wins, and no match also gives 0.
    const int32_t hand = r == equip[0] ? 0 : r == equip[1] ? 1 : 0;
    call_args(frame, ctx, BattleClass_StartBattleMenuEquipChange, {ctx->x[19], w32(hand), 0});
    return;
  }
  // The cells are searched and not the ids, so the position found already includes the header. The
  // first match wins, and -1 leaves the selection as it was.
  const int32_t at = [&] {
    const JobsMenuListControl* l = ui::list(ctx->x[21]);
    for (int32_t i = 0; i < l->item_count; ++i)
      if (ui::list_entry(list_entry_at(ctx->x[21], i))->user_value == r) return i;
    return -1;
  }();
  if (at < 0) return;
  call_args(frame, ctx, JobsMenuListControl_SetFirstSelectID, {ctx->x[21], w32(at)});
  // The widget is updated at once, within the opening call, instead of waiting for list_step.
  call_args(frame, ctx, MenuWidget_Update, {ctx->x[20]});
}

}  // namespace

// Works in two passes: the first stores a usable flag for each id, the second rebuilds each cell's
// caption, icon and state from those flags. It also serves the equipment lists of modes 4 and 5.
GUEST_NAMED(BattleClass_CheckBattleMenuSkill, "BattleClass::CheckBattleMenuSkill()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t count = std::min(battle(ctx->x[19])->skill_words[1], sub_list::kListCap);
  // With no ids counted, the cells keep whatever they showed.
  if (count <= 0) return;
  const int32_t mode = battle(ctx->x[19])->menu_state;
  std::memset(battle(ctx->x[19])->command_work_zero, 0, static_cast<size_t>(count));
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(count); ++ctx->x[20]) {
    const int32_t i = static_cast<int32_t>(ctx->x[20]);
    const bool ok = entry_usable(frame, ctx, mode, sub_list::id_at(ctx->x[19], i));
    battle(ctx->x[19])->command_work_zero[i] = ok ? 1 : 0;
  }
  const bool equip = mode == 4 || mode == 5;
  // The equipment modes fill a fixed list of their own; the others use the sub-list of the entry
  // being entered.
  ctx->x[21] = list_at(ctx->x[19], equip ? kEquipMenu : sub_list::index(ctx->x[19]));
  const int32_t entries = ui::list(ctx->x[21])->item_count;
  const int32_t k = battle(ctx->x[19])->skill_words[0];
  const bool header = mode == 3 && ui::list(ctx->x[21])->header_row != 0;
  // Turns cell numbers into id numbers: with a header and 3 columns, cell 4 shows ids[1].
  const int32_t skip = header ? k : 0;
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(std::max(entries, 0)); ++ctx->x[20]) {
    const int32_t j = static_cast<int32_t>(ctx->x[20]);
    ctx->x[22] = list_entry_at(ctx->x[21], j);
    // Needed on every pass, because the branches below set only the fields that apply to them and
    // would otherwise leave old icons or counts.
    reset_entry(ctx->x[22]);
    if (j < skip) {
      call_args(frame, ctx, JobsMenuListItem_SetMessage, {ctx->x[22], system_message(frame, ctx, 27)});
      // Header cells are enabled whatever the bag holds, and carry the list's pull_value so that
      // choose can recognise them.
      ui::list_entry(ctx->x[22])->enabled = 1;
      ui::list_entry(ctx->x[22])->user_value = ui::list(ctx->x[21])->pull_value;
      continue;
    }
    const int32_t i = j - skip;
    const int32_t id = sub_list::id_at(ctx->x[19], i);
    const bool ok = sub_list::usable_at(ctx->x[19], i);
    if (mode == 2 || !(equip || mode == 3)) {
      const uint64_t m = id >= 1 ? magic_record(frame, ctx, id) : 0;
      if (m == 0) {
        // A null message clears the caption, and the entry stays disabled from the reset.
        call_args(frame, ctx, JobsMenuListItem_SetMessage, {ctx->x[22], 0});
        continue;
      }
      call_args(frame, ctx, JobsMenuListItem_SetMessage, {ctx->x[22], guest_ptr<MGC_DATA>(m)->name});
      JobsMenuListItem* it = ui::list_entry(ctx->x[22]);
      it->enabled = ok ? 1 : 0;
      it->user_value = id;
      const int32_t type = magic_field(m, kMagicType);
      // Type 2 gives icon 104 + 4 = 108 when usable and 109 when not; types outside 1 to 3 have no
      // icon.
      if (type >= 1 && type <= 3) it->icon_id = kMagicIcons + 2 * type + (ok ? 0 : 1);
      continue;
    }
    if (id >= 1) {
      if (!show_item(frame, ctx, ctx->x[22], id, ok)) return;  // a missing record ends the pass
    } else if (id == 0 && equip) {
      call_args(frame, ctx, JobsMenuListItem_SetMessage, {ctx->x[22], system_message(frame, ctx, 113)});
      // The cell's user_value keeps -1 from the reset, so the choice of id 0 can be told only from
      // ids, not from the cell.
      ui::list_entry(ctx->x[22])->enabled = 1;
    } else {
      call_args(frame, ctx, JobsMenuListItem_SetMessage, {ctx->x[22], 0});
    }
  }
}

// Magic and item lists share list_step; only the mode passed to it differs.
GUEST_FUNCTION(BattleClass_BattleMenuSkill, 0x3949d8, "BattleClass::BattleMenuSkill()") { list_step(ctx, kOffset, 2); }

GUEST_FUNCTION(BattleClass_BattleMenuItem, 0x394f34, "BattleClass::BattleMenuItem()") { list_step(ctx, kOffset, 3); }

// Turns an item into the entry being entered and starts choosing its target, or ends the menu. The
// entry goes to the battle's own menu_battler; the battler argument is not read.
GUEST_NAMED(BattleClass_SelectItem, "BattleClass::SelectItem(BTLACT&, int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 2);
  const bool single = (guest_uint(ctx, 3) & 0xff) != 0;
  if (id < 1) return guest_return_bool(ctx, false);
  const uint64_t d = command_record(frame, ctx, battle(ctx->x[19])->menu_index);
  const uint64_t item = item_record(frame, ctx, id);
  // All checks come before the first write, so a refused item leaves the command input unchanged.
  if (d == 0 || item == 0 ||
      (call_args(frame, ctx, GameClass_IsItemSelectForCommand, {game_address(), d, item, 0}) & 0xff) == 0)
    return guest_return_bool(ctx, false);
  const int32_t flags = command_field(d, kCommandFlags);
  const int32_t* fields = guest_ptr<int32_t>(battle_role(BattleRole::kItemUseMagicFields));
  int32_t kind = 2, t = 0;
  // With either bit, the item acts through a magic whose 16-bit id lies inside the item's record,
  // at an offset taken from fields. Bit 0x100 gives kind 3 and fields[0]; 0x200 alone gives kind 4
  // and fields[1]. The target flags are then those of that magic.
  if ((flags & 0x300) != 0) {
    kind = (flags & 0x100) != 0 ? 3 : 4;
    const int32_t magic = guest_read<uint16_t>(item + static_cast<uint64_t>(fields[kind - 3]));
    t = magic_field(magic_record(frame, ctx, magic), kMagicTargetFlags);
  } else {
    t = magic_field(item, kItemTargetFlags);
  }
  BattleCommandInput& in = command_input(guest_ptr<BTLACT>(battle(ctx->x[19])->menu_battler));
  in.kind = kind;
  if (in.count >= 0 && in.count < 2) in.ids[in.count] = id;
  // As in pick_magic, the command's own target flags take precedence, here over both the item's
  // and its magic's.
  if ((flags & 0x8) != 0) t = command_field(d, kTargetFlags);
  // Without target flags, a caller passing true still gets target selection, with the value 5.
  // choose passes 0, so from the list such an item ends the menu at once.
  if (t != 0)
    call_args(frame, ctx, BattleClass_StartSelectTarget, {ctx->x[19], w32(t)});
  else if (single)
    call_args(frame, ctx, BattleClass_StartSelectTarget, {ctx->x[19], 5});
  else
    call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 1});
  guest_return_bool(ctx, true);
}
