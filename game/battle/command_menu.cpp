// The first level of the battle's command menu: the menu battler's command
// list with its usable flags, the command widget (list, member-name button,
// two arrows), its per-step input (pick, switch to another waiting player by
// the name button, a swipe or a tap on that player) and the dispatch of a
// picked command.
//
// Safe forms: a command id outside 0-63 (the usable flags' range) is listed
// but never usable; a list index of the widget's result outside the command
// list does nothing.
#include "game/battle/command_menu.h"

#include <algorithm>
#include <cstring>

#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/command_menu.guest.h"
#include "game/battle/list_entry_message.guest.h"
#include "game/battle/skill_lists.guest.h"
#include "game/battle/target_select.guest.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/top/game_object.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;
using namespace command_menu;
using namespace turn_fields;

namespace {

// The usable bytes start right after the id array: 692 + 4 * 64 = 948. Both arrays therefore share
// the bound of 64 slots.
constexpr size_t kCommandAbilities = 692, kCommandEnabled = 948;  // BTLACT: s32[64], u8 per id
constexpr int32_t kCommandSlots = 64;
constexpr size_t kInCommandPose = 1592;
constexpr uint64_t kObjVisible = 142, kObjBoxW = 176, kObjBoxH = 180, kObjDrawX = 184, kObjDrawY = 188,
                   kObjAdjustX = 196, kObjAdjustY = 200;
// After the member-name button; before the right arrow.
constexpr uint64_t kNameButtonSite = 0x394034, kRightArrowSite = 0x3940c4;
constexpr int32_t kSmallFontAlign = 14, kCommandTextSize = 18;
constexpr float kCommandColumn = 136.0f, kCommandTextX = 68.0f;
constexpr uint16_t kRandomCommand = 0x400;
// Both are bits of status[3]. Picking the random command clears the first and sets the second, so
// 0x20000000 becomes 0x40000000.
constexpr uint32_t kRandomDrawn = 0x20000000u, kRandomState = 0x40000000u;

// The range test comes before the array access because callers hand over raw ids, including ids
// past 63 and the -1 used for an entry without a command.
bool usable(const BattleClass* bc, int32_t id) { return id >= 0 && id < kCommandSlots && bc->command_usable[id] != 0; }

// Able to take the menu: no blocking status, not stopped, waiting for input.
bool takes_menu(uint64_t p) {
  if (p == 0) return false;
  BTLACT* b = guest_ptr<BTLACT>(p);
  // One bit of the 0x18c0 mask (0x1000, 0x800, 0x80 or 0x40) is enough to refuse the menu, and so
  // is a timer 0 still above zero.
  return (b->status[0] & 0x18c0u) == 0 && (b->status[1] & 0x2u) == 0 && timer(b, 0) <= 0 &&
         (b->status[2] & 0x80000u) != 0;
}
// Only the two indices are compared, not the slots. A zeroed slot between head and tail still
// counts as queued, and pop_head then returns 0 for it.
bool queue_empty(const BattleClass* bc) { return bc->menu_queue_head == bc->menu_queue_tail; }
// The shared gate of the arrows, the name button, the tap on a player and the horizontal swipe.
bool may_switch(const BattleClass* bc) { return bc->menu_next_allowed != 0 && !queue_empty(bc); }

// The slot at the queue's head, emptied, the head moved on.
uint64_t pop_head(BattleClass* bc) {
  const int32_t h = bc->menu_queue_head;
  if (h < 0 || h >= kBattlers) return 0;
  const uint64_t b = bc->menu_queue[h];
  // The slot must be zeroed as well as passed over: BattleClass_IsMenuQueueSetting scans the whole
  // array without looking at head or tail, so an address left behind would still read as waiting.
  bc->menu_queue[h] = 0;
  bc->menu_queue_head = arm::rem(h + 1, kBattlers);
  return b;
}

// The previous menu battler back in the queue, in its command pose first
// when its status asks for it (x19 the battle).
void requeue(GuestFrame& frame, GuestContext* ctx, uint64_t prev) {
  // Zero means that no battler had the menu, so there is nobody to put back.
  if (prev == 0) return;
  BTLACT* p = guest_ptr<BTLACT>(prev);
  if ((p->status[1] & 0x2000000u) != 0) {
    // The word is set before the animation call so that the call already finds the battler marked
    // as in its command pose.
    word_at(p, kInCommandPose) = 1;
    call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], prev});
  }
  call_args(frame, ctx, BattleClass_AddMenuQueue, {ctx->x[19], prev});
}

// The menu handed to the oldest queued battler, the current one requeued.
void next_player(GuestFrame& frame, GuestContext* ctx) {
  // Taken before the menu is ended, because a closed menu need not name its battler any more and
  // requeue would then have nothing to add.
  const uint64_t prev = battle(ctx->x[19])->menu_battler;
  play_se(frame, ctx);
  call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 0});
  BattleClass* bc = battle(ctx->x[19]);
  if (!queue_empty(bc)) {
    const uint64_t b = pop_head(bc);
    // The battler has already left the queue here. If it cannot take the menu, no menu is opened
    // in this call, and the previous battler is still queued below.
    if (takes_menu(b)) call_args(frame, ctx, BattleClass_StartBattleMenu, {ctx->x[19], b});
  }
  // Added last, so it waits behind everyone already there. With battler 0 in the menu and 1
  // waiting, 1 gets the menu and the queue becomes {0}.
  requeue(frame, ctx, prev);
}

// The menu handed to the queued battler t; the others keep their order.
void switch_to(GuestFrame& frame, GuestContext* ctx, uint64_t t) {
  const uint64_t prev = battle(ctx->x[19])->menu_battler;
  play_se(frame, ctx);
  call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 0});
  BattleClass* bc = battle(ctx->x[19]);
  const int32_t id = guest_ptr<BTLACT>(t)->id;
  int32_t kept = 0;
  // The whole ring is drained into queue_copy and refilled below. The bound of kBattlers ends the
  // loop even if head and tail never meet, and keeps `kept` inside the copy.
  for (int32_t k = 0; k < kBattlers && !queue_empty(bc); ++k) {
    const uint64_t b = pop_head(bc);
    if (b == 0) break;
    // The chosen battler is left out by id, so it is not both in the menu and in the queue. With 0
    // in the menu, {1, 2} queued and 2 tapped, {1} is kept and the final queue is {1, 0}.
    if (guest_ptr<BTLACT>(b)->id != id) bc->queue_copy[kept++] = b;
  }
  for (int32_t k = 0; k < kept; ++k)
    call_args(frame, ctx, BattleClass_AddMenuQueue, {ctx->x[19], battle(ctx->x[19])->queue_copy[k]});
  if (takes_menu(t)) call_args(frame, ctx, BattleClass_StartBattleMenu, {ctx->x[19], t});
  requeue(frame, ctx, prev);
}

// A pick of command c: its input record cleared, the cursor memory decided
// and the command's next step started.
void pick(GuestFrame& frame, GuestContext* ctx, int32_t c) {
  BattleClass* bc = battle(ctx->x[19]);
  // An unusable command leaves the input record, menu_index and the cursor memory flag untouched.
  if (!usable(bc, c)) return;
  BTLACT* m = guest_ptr<BTLACT>(bc->menu_battler);
  // Clearing the whole record also sets its count to 0, so entry_index and
  // BattleClass_StartSelectCommand both work on the first entry of the new command.
  std::memset(&command_input(m), 0, sizeof(BattleCommandInput));
  bc->menu_index = c;
  const uint64_t member = m->member;
  // The remembered entry applies only when the member's last command is the one picked now. With
  // the flag at 0, the command's list does not open on the remembered item.
  bc->menu_main_flag = bc->menu_memory_found != 0 && member != 0 &&
                               guest_read<int16_t>(member + offsetof(MEMBER_STATUS, battle_command)) == c
                           ? 1
                           : 0;
  call_args(frame, ctx, BattleClass_StartSelectCommand, {ctx->x[19], 0});
}

// The queued player whose character holds the start of touch 0, searched from
// the last party record down. 0 when none; *other set when a character that
// is not queued holds it.
uint64_t tapped_player(GuestFrame& frame, GuestContext* ctx, vector2 p, bool* other) {
  *other = false;
  const bool mirrored = battle(ctx->x[19])->battle_flags == 4;
  // Going down from the last record decides overlaps: where two waiting players' boxes cover the
  // touch, the higher record wins.
  for (int32_t i = party_slots() - 1; i >= 0; --i) {
    const uint64_t b = battler_addr(ctx->x[19], i);
    const BTLACT* a = guest_ptr<BTLACT>(b);
    if (a->in_use == 0 || a->object == 0 || guest_read<uint8_t>(a->object + kObjVisible) == 0) continue;
    const uint64_t o = a->object;
    int32_t cx = arm::f2i(guest_read<float>(o + kObjDrawX) + guest_read<float>(o + kObjAdjustX));
    // The mirrored layout flips the centre only: a character at x 200 is tested around 290. Width
    // and height stay as they are.
    if (mirrored) cx = arm::sub(490, cx);
    const int32_t cy = arm::f2i(guest_read<float>(o + kObjDrawY) + guest_read<float>(o + kObjAdjustY));
    // The box is widened by 40 in all and its height is left alone. A 32 x 48 character at (200,
    // 180) is hit from x 164 to 236 and y 156 to 204, edges included.
    const int32_t w = arm::f2i(guest_read<float>(o + kObjBoxW) + 40.0f);
    const int32_t h = arm::f2i(guest_read<float>(o + kObjBoxH));
    const int32_t left = arm::sub(cx, arm::div(w, 2)), top = arm::sub(cy, arm::div(h, 2));
    const float x = p.x, y = p.y;
    if (!(static_cast<float>(left) <= x && x <= static_cast<float>(arm::add(left, w)) && static_cast<float>(top) <= y &&
          y <= static_cast<float>(arm::add(top, h))))
      continue;
    // Only the low byte of the register holds the bool answer, hence the mask. A character that is
    // not queued does not end the search, since a waiting one may share the spot.
    if ((call_args(frame, ctx, BattleClass_IsMenuQueueSetting, {ctx->x[19], b}) & 0xff) != 0) return b;
    *other = true;
  }
  return 0;
}

bool list_in_widget(GuestFrame& frame, GuestContext* ctx, uint64_t widget, int32_t id) {
  return call_args(frame, ctx, MenuWidget_GetItem, {widget, w32(id)}) != 0;
}

// Builds an arrow hidden and untouchable. BattleClass_BattleMenuMain later changes only its
// visibility, so the name button beneath, from x 500 to 636, is what carries the input.
uint64_t new_arrow(GuestFrame& frame, GuestContext* ctx, int32_t type, int32_t x, int32_t anchor) {
  const uint64_t b = call_new(frame, ctx, sizeof(JobsMenuMoveButton));
  call_args(frame, ctx, JobsMenuMoveButton_ctor, {b, w32(type), w32(-1), w32(x), 28, w32(anchor)});
  ui::item(b)->visible = 0;
  ui::item(b)->touchable = 0;
  return b;
}

}  // namespace

int32_t command_menu::entry_index(uint64_t self) {
  const uint64_t b = battle(self)->menu_battler;
  // The count is clamped, not checked: 2 or more gives entry 1, a negative count gives 0, and so
  // does having no menu battler.
  return b != 0 ? std::clamp(command_input(guest_ptr<BTLACT>(b)).count, 0, 1) : 0;
}

GUEST_NAMED(BattleClass_CheckBattleMenuCommand, "BattleClass::CheckBattleMenuCommand(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BattleClass* bc = battle(ctx->x[19]);
  bc->command_count = 0;
  // The flags are cleared first because the loop skips commands that are switched off, and those
  // must not keep the answer of an earlier battler.
  std::memset(bc->command_usable, 0, sizeof(bc->command_usable));
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(kCommandSlots); ++ctx->x[21]) {
    BTLACT* a = guest_ptr<BTLACT>(ctx->x[20]);
    const int32_t id = word_at(a, kCommandAbilities + 4 * ctx->x[21]);
    if (id < 0) break;
    bc = battle(ctx->x[19]);
    // The id is recorded before the range test, so an id of 64 or more still takes a row in the
    // list but gets no flag and shows greyed.
    bc->command_ids[bc->command_count] = id;
    bc->command_count += 1;
    if (id >= kCommandSlots) continue;
    const bool on = guest_read<uint8_t>(ctx->x[20] + kCommandEnabled + static_cast<uint64_t>(id)) != 0;
    // A switched-off command is skipped unless status[1] has 0x20000. Even a switched-on one still
    // has to pass BattleClass_IsAbilityUse.
    if (!on && (a->status[1] & 0x20000u) == 0) continue;
    const bool ok = (call_args(frame, ctx, BattleClass_IsAbilityUse, {ctx->x[19], ctx->x[20], w32(id)}) & 0xff) != 0;
    battle(ctx->x[19])->command_usable[id] = ok ? 1 : 0;
  }
  bc = battle(ctx->x[19]);
  // Set after the loop so that these two override whatever it decided. They are usable even when a
  // status blocks them or the battler does not list them.
  bc->command_usable[3] = bc->command_usable[4] = 1;
  if (bc->menu_open == 0 || bc->menu_battler == 0 || bc->command_count <= 0) return;
  const uint64_t list = list_at(ctx->x[19], kCommandMenu);
  // The list on screen was created for an earlier count, so the shorter of the two bounds the
  // refresh of its entries.
  const int32_t n = std::min(bc->command_count, ui::list(list)->item_count);
  for (int32_t i = 0; i < n; ++i)
    ui::list_entry(list_entry_at(list, i))->enabled = usable(bc, bc->command_ids[i]) ? 1 : 0;
}

GUEST_NAMED(BattleClass_SetBattleMenuCommandEnable, "BattleClass::SetBattleMenuCommandEnable(int)") {
  const int32_t id = guest_int(ctx, 1);
  // Sets the flag alone. An entry already on screen keeps its look until the list is refreshed or
  // rebuilt.
  if (id >= 0 && id < kCommandSlots) battle(guest_pointer(ctx, 0))->command_usable[id] = 1;
}

GUEST_FUNCTION(BattleClass_SetBtlPlayerCommand, 0x393e9c, "BattleClass::SetBtlPlayerCommand()") {
  // A nonzero answer from the hook leaves the function here, before the widget is touched, so the
  // hook's own layout is not built over.
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle(ctx->x[19]);
  if (bc->menu_open == 0 || bc->menu_battler == 0) return;
  ctx->x[20] = widget_at(ctx->x[19], kCommandMenu);
  ctx->x[22] = list_at(ctx->x[19], kCommandMenu);
  // Finalizing before initializing empties the widget; otherwise each rebuild would add a second
  // list, button and pair of arrows.
  call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
  ui::call_slot(frame, ctx, ctx->x[22], kSlotInitialize);
  call_args(frame, ctx, JobsMenuListControl_Create, {ctx->x[22], w32(battle(ctx->x[19])->command_count)});
  const bool small = (call_args(frame, ctx, GameClass_IsSmallFontUseLanguage, {game_address()}) & 0xff) != 0;
  bc = battle(ctx->x[19]);
  // The row height is 216 / (parameter + 5): a parameter of 1 gives rows of 36 with the text
  // centred at 18.
  apply_look(ctx->x[22],
             ListLook{kCommandListId, ui::list(ctx->x[22])->frame_type, 1, bc->command_count, kCommandColumn,
                      row_height(216, 5), kCommandTextX, kCommandTextSize, small ? kSmallFontAlign : -1},
             battle_role(BattleRole::kCommandListRect));
  const int32_t n = std::min(bc->command_count, ui::list(ctx->x[22])->item_count);
  // The count is raised to at least 0 before the cast, because a negative one would turn into a
  // huge unsigned bound.
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(std::max(n, 0)); ++ctx->x[21]) {
    const int32_t id = battle(ctx->x[19])->command_ids[ctx->x[21]];
    const uint64_t d = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), w32(id)});
    const uint64_t entry = list_entry_at(ctx->x[22], static_cast<int32_t>(ctx->x[21]));
    call_args(frame, ctx, JobsMenuListItem_SetMessage, {entry, d != 0 ? guest_ptr<COMMANDABILITY_DATA>(d)->name : 0});
    ui::list_entry(entry)->enabled = usable(battle(ctx->x[19]), id) ? 1 : 0;
  }
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[22]});
  const uint64_t member = guest_ptr<BTLACT>(battle(ctx->x[19])->menu_battler)->member;
  const uint64_t name = member != 0 ? member + offsetof(MEMBER_STATUS, name) : 0;
  ctx->x[21] = new_button(frame, ctx, 3, kNameButtonId, -1, name, 500, 8, 136, 40);
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[21]});
  // The observer at the next line reads the battle from x19 and the name button from x21, so x21
  // may be reused for the arrows only after it has run.
  guest_set_pointer(ctx, 19, ctx->x[19]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kNameButtonSite);
  ctx->x[21] = new_arrow(frame, ctx, 0, 502, 17);
  // Both arrows are kept in command_work, where BattleClass_BattleMenuMain finds them to show or
  // hide them.
  battle(ctx->x[19])->command_work[0] = ctx->x[21];
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[21]});
  ctx->x[21] = new_arrow(frame, ctx, 1, 634, 20);
  battle(ctx->x[19])->command_work[1] = ctx->x[21];
  HOOK_OBSERVE(ctx, ctrlui_hook, kRightArrowSite);
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], battle(ctx->x[19])->command_work[1]});
}

GUEST_FUNCTION(BattleClass_BattleMenuMain, 0x39410c, "BattleClass::BattleMenuMain()") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle(ctx->x[19]);
  if (may_switch(bc)) {
    const int32_t h = bc->menu_queue_head;
    // The arrows follow the battler at the head of the queue, the one a switch would reach next;
    // others further back do not count.
    const bool shown = h >= 0 && h < kBattlers && takes_menu(bc->menu_queue[h]);
    for (uint64_t arrow : bc->command_work)
      if (arrow != 0) ui::item(arrow)->visible = shown ? 1 : 0;
  }
  ctx->x[20] = widget_at(ctx->x[19], kCommandMenu);
  call_args(frame, ctx, MenuWidget_Update, {ctx->x[20]});
  const MenuWidget* w = ui::widget(ctx->x[20]);
  if (w->result_kind == 1) {
    if (w->result_id == kCommandListId) {
      // The delay is set for any pick reported by the list, even one that turns out to be
      // unusable.
      battle(ctx->x[19])->menu_delay = 2;
      const int32_t i = w->result_value;  // a list reports its entry as the value
      bc = battle(ctx->x[19]);
      if (i >= 0 && i < std::min(bc->command_count, kCommandSlots)) pick(frame, ctx, bc->command_ids[i]);
    } else if (w->result_id == kNameButtonId && may_switch(battle(ctx->x[19]))) {
      next_player(frame, ctx);
    }
    // The result is cleared once handled, so the next step does not act on the same pick or button
    // again.
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    return;
  }
  // A touch the widget has taken must not also count as a tap or drag on the field.
  if (w->touched != 0) return;
  bc = battle(ctx->x[19]);
  KelTouchPanel* t = touch_panel(frame, ctx);
  const uint64_t panel = guest_addr(t);
  const uint64_t list = list_at(ctx->x[19], kCommandMenu);
  // Entered on the step of the press as well as on the tap itself. The press only sets up the
  // touch areas and leaves at the later test of `tap`.
  if (bc->touch_byte4 != 0 || bc->tap != 0) {
    if (bc->tap != 0 && may_switch(bc)) {
      call_args(frame, ctx, KelTouchPanel_GetStartPosition, {panel, 0});
      const vector2 p{guest_float(ctx, 0), guest_float(ctx, 1)};
      bool other = false;
      const uint64_t b = tapped_player(frame, ctx, p, &other);
      if (b != 0) return switch_to(frame, ctx, b);
      // Without this a tap on a character who is not waiting would go on and confirm the
      // highlighted command.
      if (other) return;  // a character that is not waiting took the tap
    }
    if (!list_in_widget(frame, ctx, ctx->x[20], kCommandListId)) return;
    call_args(frame, ctx, KelTouchPanel_StartTouchRectCheck, {panel});
    // The two areas form an L on a 640 x 384 field: x 0 to 498 from y 38 down, and x 498 to 640
    // from y 274 down. The name button at the top right stays outside.
    call_args_float(frame, ctx, KelTouchPanel_SetTouchRect, {panel, w32(kFieldArea)}, {0.0f, 38.0f, 498.0f, 346.0f});
    call_args_float(frame, ctx, KelTouchPanel_SetTouchRect, {panel, w32(kFieldArea)}, {498.0f, 274.0f, 142.0f, 110.0f});
    call_args(frame, ctx, KelTouchPanel_GetHitStartTouchRectID, {panel, 0});
    bc = battle(ctx->x[19]);
    if (bc->tap == 0) return;
    const int32_t s = selected_entry(list);
    if (s < 0) return;
    bc->menu_delay = 2;
    const int32_t c = s < kCommandSlots ? bc->command_ids[s] : -1;
    // Tested here although pick tests it too, so that a greyed command makes no sound.
    if (!usable(bc, c)) return;
    pick(frame, ctx, c);
    play_se(frame, ctx);
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    return;
  }
  vector2 d{};
  if (bc->touch_byte6 == 0 || !drag_move(frame, ctx, ctx->x[20], kCommandListId, &d)) return;
  const float dy = d.y, ax = magnitude(d.x), ay = magnitude(d.y);
  // The larger component decides the direction and must exceed 20. A drag with equal components
  // does neither a switch nor a step.
  if (ax > kDragStep && ay < ax) {
    if (!may_switch(battle(ctx->x[19]))) return;
    next_player(frame, ctx);
    // Clearing the latch spends the press. The drag then counts again only by the hold rule, at
    // frames 14, 19, 24 and so on, instead of on every step.
    touch_panel(frame, ctx)->latched[0] = false;
  } else if (ay > ax && ay > kDragStep) {
    const int32_t s = selected_entry(list);
    if (s < 0) return;
    const int32_t last = ui::list(list)->item_count - 1;
    // One entry per step however long the drag is. selected_entry has already proved the list is
    // not empty, so the upper bound is at least 0.
    const int32_t next = std::clamp(s + (dy < 0.0f ? -1 : 1), 0, last);
    // At either end of the list nothing moves, so there is no sound and the latch stays set.
    if (next == s) return;
    ui::list(list)->selected_index = next;
    play_se(frame, ctx);
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    // The new entry may lie outside the visible rows, so the list is told to bring it into view.
    call_args(frame, ctx, JobsMenuListControl_SetViewEnableItemID, {list, w32(next)});
    touch_panel(frame, ctx)->latched[0] = false;
  }
}

GUEST_NAMED(BattleClass_IsMenuQueueSetting, "BattleClass::IsMenuQueueSetting(BTLACT&)") {
  const BattleClass* bc = battle(guest_pointer(ctx, 0));
  const int32_t id = guest_ptr<BTLACT>(guest_pointer(ctx, 1))->id;
  bool found = false;
  // Battlers are matched by id rather than by address, and every slot is visited, which is why
  // emptied slots must hold 0.
  for (uint64_t q : bc->menu_queue) found = found || (q != 0 && guest_ptr<BTLACT>(q)->id == id);
  guest_return_bool(ctx, found);
}

GUEST_NAMED(BattleClass_StartSelectCommand, "BattleClass::StartSelectCommand(bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle(ctx->x[19]);
  const uint64_t d = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), w32(bc->menu_index)});
  bc = battle(ctx->x[19]);
  BTLACT* m = guest_ptr<BTLACT>(bc->menu_battler);
  BattleCommandInput& in = command_input(m);
  // The count is used as an index, so it is checked against the two entries a command has before
  // the flag is cleared.
  if (in.count >= 0 && in.count < 2) in.entry_flags[in.count] = 0;
  // The order of the tests is the priority: the random command, then a command with a list, then
  // one with target bits. A command with both a list and target bits therefore opens its list
  // first.
  if ((command_field(d, kCommandFlags) & kRandomCommand) != 0) {
    m->status[3] = (m->status[3] & ~kRandomDrawn) | kRandomState;
    // The menu is started again for the same battler, now with the random state set, so the
    // battler picks a second time.
    call_args(frame, ctx, BattleClass_StartBattleMenu, {ctx->x[19], battle(ctx->x[19])->menu_battler});
  } else if ((command_field(d, kListFlags) & 1) != 0) {
    call_args(frame, ctx, BattleClass_StartBattleMenuSkill, {ctx->x[19], 1, 0});
  } else if (const int32_t t = command_field(d, kTargetFlags); t != 0) {
    call_args(frame, ctx, BattleClass_StartSelectTarget, {ctx->x[19], w32(t)});
  } else {
    // The argument 1 commits the command as it closes the menu, unlike the 0 used when the menu
    // merely passes to another player.
    call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 1});
  }
}
