// Target selection of the battle's command menu: the target list and widget
// of the current kind (list, group buttons, side pill, back button), one step
// of its input (widget, taps on the field and on battlers, drags), the
// one/all switch and the cursor moves between battlers.
//
// Safe forms: an entry of a player battler whose member record lies outside
// the game's members, or of an enemy without a record, gets no caption; a
// battler id outside 0-12 (a remembered target of the save) selects nothing.
#include <algorithm>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battlers.h"
#include "game/battle/command_menu.h"
#include "game/battle/list_entry_message.guest.h"
#include "game/battle/target_ids.guest.h"
#include "game/battle/target_select.guest.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;
using namespace command_menu;

namespace {

// Runs target selection as a state kept in the battle's select work record. StartSelectTarget
// stores the allowed-target flags and picks a kind, InitTargetCursor builds the list and buttons
// for it, and SelectTargetExec is called once per step until it returns 1 or target_select becomes
// 0. Within a step the order is list refresh, cancel key, widget, then touch or drag on the field.
// A confirmed choice ends up in target_id, target and kind. The two move methods change the target
// directly, without the list.
constexpr uint64_t kListRect = 0x6fbb0, kBackColours = 0x6f600;
constexpr uint64_t kItemTable = 0x3184b0, kItemCode = 0x3935cc;
// After the target list is added to the widget.
constexpr uint64_t kListAddedSite = 0x3971e8;
// kIdBuffer equals the number of ids that CreateTargetIDList can gather at most, so a buffer of
// this size can't be overrun by it.
constexpr int32_t kIdBuffer = 16, kAllPlayers = -2, kAllEnemies = -4, kEveryone = -6;
// Pill ids differ from the group ids, so a press on a pill for the other side's single targets
// can't be mistaken for choosing that whole side.
constexpr int32_t kPillEnemy = -5, kPillPlayer = -3;
constexpr uint64_t kObjX = 40, kObjY = 44, kObjW = 100, kObjH = 104;
constexpr size_t kBtlDataIndex = offsetof(BTLACT, unit_no);
constexpr size_t kCaptionName = offsetof(MEMBER_STATUS, name);

// List and widget share this index, so both move together with entry_index.
int32_t target_list_index(uint64_t self) { return entry_index(self) + 3; }
uint64_t target_list(uint64_t self) { return list_at(self, target_list_index(self)); }
uint64_t target_widget(uint64_t self) { return widget_at(self, target_list_index(self)); }
// Equality, not a bit test: a value of 5 gives the plain layout.
bool mirrored(uint64_t self) { return battle(self)->battle_flags == 4; }
uint64_t battler_of(uint64_t self, int32_t id) { return id >= 0 && id < kBattlers ? battler_addr(self, id) : 0; }

// Gives the first match, or -1. Callers must handle -1 before using it as an index; several turn
// it into entry 0.
int32_t find_entry(uint64_t list, int32_t id) {
  const int32_t n = ui::list(list)->item_count;
  for (int32_t i = 0; i < n; ++i)
    if (entry_id(list, i) == id) return i;
  return -1;
}

// The target ids of a kind into the buffer at `buffer` (0: counted only).
int32_t target_ids(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t buffer, int32_t kind) {
  // The actor is passed as 0, so the self kind lists the menu battler or nothing. The flags come
  // from the work record and must be stored there before this is called.
  return static_cast<int32_t>(call_args(frame, ctx, BattleClass_CreateTargetIDList,
                                        {self, buffer, w32(kind), w32(select_work(self).flags), 0}));
}

// Negative ids take fixed system messages; -1 is the fill value of the id buffers and shares the
// message of -6. A battler's name comes from its member record or the enemy data, by side. 0 means
// that no caption could be found.
uint64_t caption_of(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id) {
  auto message = [&](int32_t n) { return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), w32(n)}); };
  switch (id) {
    case -5:
    case -3:
      return message(455);
    case -4:
    case -2:
      return message(454);
    case -6:
    case -1:
      return message(112);
    default:
      break;
  }
  const uint64_t b = battler_of(self, id);
  if (b == 0) return 0;
  const int32_t n = word_at(guest_ptr<BTLACT>(b), kBtlDataIndex);
  if (guest_ptr<BTLACT>(b)->side == 0) {
    const GameClass* g = guest_ptr<GameClass>(game_address());
    // Both limits are needed: member_count is a value from game state, kMemberRecords the size of
    // the array it indexes.
    if (n < 0 || n >= std::min(g->member_count, kMemberRecords)) return 0;
    return guest_addr(&g->members[n]) + kCaptionName;
  }
  const uint64_t e = call_args(frame, ctx, GameClass_GetEnemyData, {game_address(), w32(n)});
  return e != 0 ? guest_ptr<ENEMY_DATA>(e)->name : 0;
}

// A group button or side pill: 64 x 40 at y 233, window alpha 160.
void add_small_button(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id, int32_t value, int32_t x,
                      int32_t mirrored_x) {
  const uint64_t b = new_button(frame, ctx, 0, id, value, 0, mirrored(self) ? mirrored_x : x, 233, 64, 40);
  guest_ptr<JobsMenuButton>(b)->window_alpha = 160;
  ui::item(b)->marked = 1;
  call_args(frame, ctx, MenuWidget_AddItem, {target_widget(self), b});
}

// The touch panel's press consumed.
void consume_press(GuestFrame& frame, GuestContext* ctx) { touch_panel(frame, ctx)->latched[0] = false; }

// Entry i of the target list selected, with the sound and the view scrolled.
void select_entry(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t i) {
  ui::list(target_list(self))->selected_index = i;
  play_se(frame, ctx);
  call_args(frame, ctx, MenuWidget_ResetSelectState, {target_widget(self)});
  // Scrolling follows the change of selected_index, and the press is consumed last.
  // ChangeTargetOne_or_All does nothing without a latched press and field_drag then waits for
  // drag_due, so one press can't run through the list in successive steps.
  call_args(frame, ctx, JobsMenuListControl_SetViewEnableItemID, {target_list(self), w32(i)});
  consume_press(frame, ctx);
}

struct Pick {
  int32_t id;
  uint64_t b;
};
// The battlers a touch can reach, nearest last.
int32_t field_battlers(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t ids) {
  GameClass* g = guest_ptr<GameClass>(game_address());
  int32_t n = 0;
  for (int32_t i = 0; i < kBattlers; ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    if (b->in_use == 0 || b->object == 0) continue;
    // The same status limits as in targetable, except that here any side other than 1 is held to
    // the player's test.
    if (b->side == 1 ? (b->status[0] & 0xffu) >= 64 : (b->status[1] & 0x20400u) != 0) continue;
    const float y = guest_read<float>(b->object + kObjY), h = guest_read<float>(b->object + kObjH);
    guest_ptr<int32_t>(ids)[n] = i;
    // The key is the foot of the box in hundredths plus the id. With y 200, height 40 and id 3 it
    // is 22003, so the foot decides and the id settles equal feet.
    g->sort_keys[n] = arm::f2i((y + h / 2.0f) * 100.0f + static_cast<float>(b->id));
    ++n;
  }
  call_args(frame, ctx, GameClass_QuickSort, {game_address(), ids, 0, w32(n - 1)});
  return n;
}

// Step 5 of a selection step: a touch on the field. x19 the battle.
int32_t field_touch(GuestFrame& frame, GuestContext* ctx) {
  // Works in the caller's frame: the field battlers' ids use the locals from 0 and the other
  // side's id list those from 64. SelectTargetExec must therefore reserve at least 128 bytes and
  // keep the battle in x19.
  const uint64_t self = ctx->x[19];
  const uint64_t panel = guest_addr(touch_panel(frame, ctx));
  const uint64_t ids = frame.local(0);
  const int32_t n = field_battlers(frame, ctx, self, ids);
  call_args(frame, ctx, KelTouchPanel_StartTouchRectCheck, {panel});
  call_args_float(frame, ctx, KelTouchPanel_SetTouchRect, {panel, w32(kFieldArea)}, {0.0f, 0.0f, 498.0f, 384.0f});
  // The two field areas cover everything left of 498 and the strip below 274 on the right. The
  // back button at 500, 8 stays outside both.
  call_args_float(frame, ctx, KelTouchPanel_SetTouchRect, {panel, w32(kFieldArea)}, {498.0f, 274.0f, 142.0f, 110.0f});
  // Battlers are registered after the field areas and from the smallest foot to the largest, the
  // order left by field_battlers.
  for (int32_t k = 0; k < n; ++k) {
    const BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, guest_ptr<int32_t>(ids)[k]));
    // Players get a much wider touch area: a player 32 wide at x 100 is hit from 64 to 136, an
    // enemy of the same size from 82 to 118.
    const float m = b->side == 0 ? 40.0f : 4.0f;
    const float x = guest_read<float>(b->object + kObjX), y = guest_read<float>(b->object + kObjY);
    const float w = guest_read<float>(b->object + kObjW), h = guest_read<float>(b->object + kObjH);
    // The mirrored layout flips the centre only, so x 100 becomes 390 and the width is added
    // around it afterwards.
    const float cx = mirrored(self) ? 490.0f - x : x;
    call_args_float(frame, ctx, KelTouchPanel_SetTouchRect, {panel, w32(b->id)},
                    {cx - (w + m) / 2.0f, y - h / 2.0f, w + m, h});
  }
  const int32_t hit = static_cast<int32_t>(call_args(frame, ctx, KelTouchPanel_GetHitStartTouchRectID, {panel, 0}));
  BattleClass* bc = battle(self);
  const bool ended = bc->tap != 0, began = bc->touch_byte4 != 0;
  const bool released = guest_ptr<KelTouchPanel>(panel)->release[0];
  const uint64_t list = target_list(self);
  const int32_t s = selected_entry(list);
  auto finish = [&] {
    play_se(frame, ctx);
    call_args(frame, ctx, MenuWidget_ResetSelectState, {target_widget(self)});
  };
  if (hit == kFieldArea || hit < 0) {
    // A tap on the empty field confirms the current entry. Outside all the areas the panel must
    // also report a release. Without a selected entry nothing happens.
    if (!ended || (hit < 0 && !released) || s < 0) return 0;
    call_args(frame, ctx, BattleClass_SetSelectTarget, {self, w32(entry_id(list, s))});
    finish();
    return 1;
  }
  const uint64_t b = battler_of(self, hit);
  if (b == 0 || s < 0) return 0;
  const int32_t side = guest_ptr<BTLACT>(b)->side;
  const int32_t selected = entry_id(list, s);
  // Touching a battler that belongs to the selected group confirms the whole group rather than
  // that battler.
  const bool group =
      selected == kEveryone || (selected == kAllEnemies && side == 1) || (selected == kAllPlayers && side == 0);
  if (group) {
    if (!ended) return 0;
    // SetSelectTarget leaves target alone for group ids, so the touched battler stays recorded
    // next to the group id.
    select_work(self).target = b;
    finish();
    call_args(frame, ctx, BattleClass_SetSelectTarget, {self, w32(selected)});
    return 1;
  }
  // Touching the battler already selected confirms it when the tap ends. The record is filled here
  // with the same values that SetSelectTarget would give for this id.
  if (selected == hit) {
    if (!ended) return 0;
    TargetSelectWork& t = select_work(self);
    t.target_id = hit;
    t.target = b;
    t.kind = side == 1 ? 4 : 0;
    finish();
    return 1;
  }
  const int32_t other = find_entry(list, hit);
  if (other >= 0) {
    // The start of the touch only moves the selection. If the tap ends on the same battler in a
    // later step, the branch above confirms it.
    if (began) select_entry(frame, ctx, self, other);
    return 0;
  }
  const int32_t kind = select_work(self).kind, flags = select_work(self).flags;
  // Here the battler is not in the current list. A touch may change sides, but only if the flags
  // allow single targets there: with flags 0x05 and the enemies shown, touching a player gives
  // kind 0.
  int32_t next = -1;
  if ((kind == 4 || kind == 5) && side == 0 && (flags & 0x01) != 0) next = 0;
  if ((kind == 0 || kind == 1) && side == 1 && (flags & 0x04) != 0) next = 4;
  if (next < 0) return 0;
  const uint64_t buffer = frame.local(64);
  for (int32_t i = 0; i < kIdBuffer; ++i) guest_ptr<int32_t>(buffer)[i] = -1;
  // The id must really be on the other side's list, because field_battlers looks at all records
  // while the player list stops at the party slots. Without this check such a touch would rebuild
  // the list and select entry 0.
  const int32_t c = std::min(target_ids(frame, ctx, self, buffer, next), kIdBuffer);
  bool listed = false;
  for (int32_t i = 0; i < c; ++i) listed = listed || guest_ptr<int32_t>(buffer)[i] == hit;
  if (!listed) return 0;
  call_args(frame, ctx, BattleClass_InitTargetCursor, {self, w32(next)});
  const int32_t at = find_entry(target_list(self), hit);
  call_args(frame, ctx, JobsMenuListControl_SetFirstSelectID, {target_list(self), w32(std::max(at, 0))});
  // Consumed so that the press which changed sides doesn't count as a fresh one in the new list.
  consume_press(frame, ctx);
  return 0;
}

// Step 6: a drag. x19 the battle.
void field_drag(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t self = ctx->x[19];
  KelTouchPanel* t = touch_panel(frame, ctx);
  const uint64_t panel = guest_addr(t);
  call_args(frame, ctx, KelTouchPanel_CalcMoveLength, {panel, 0});
  // The length is in the first float register and must be read before the next call. The negated
  // comparison also leaves on NaN.
  if (!(guest_float(ctx, 0) > kDragStart)) return;
  call_args(frame, ctx, KelTouchPanel_CalcMovePosition, {panel, 0});
  const float dx = guest_float(ctx, 0), dy = guest_float(ctx, 1);
  const float ax = magnitude(dx), ay = magnitude(dy);
  // The larger axis decides: sideways switches between one and all, up or down steps through the
  // list. Equal movement on both axes does neither.
  if (ax > kDragStep && ay < ax) {
    call_args(frame, ctx, BattleClass_ChangeTargetOne_or_All, {self});
    return;
  }
  if (!(ay > kDragStep && ax < ay)) return;
  t = touch_panel(frame, ctx);
  // A step needs a fresh press, a finger no longer held or the repeat being due; otherwise a held
  // drag would move the cursor on every step.
  if (!(t->latched[0] || !t->held[0] || drag_due(t))) return;
  const uint64_t list = target_list(self);
  const int32_t s = selected_entry(list);
  if (s < 0) return;
  // Clamped, not wrapped: dragging up on entry 0 gives next == s, so neither the selection nor the
  // sound is triggered.
  const int32_t next = std::clamp(s + (dy < 0.0f ? -1 : 1), 0, ui::list(list)->item_count - 1);
  if (next != s) select_entry(frame, ctx, self, next);
}

// Matches the rule by which CreateTargetIDList admits single battlers. The two must stay in step,
// or the move methods could reach a battler that the list leaves out.
bool targetable(uint64_t p) {
  const BTLACT* b = guest_ptr<BTLACT>(p);
  if (b->in_use == 0 || b->object == 0) return false;
  if (b->side == 1) return (b->status[0] & 0xffu) < 64;
  if (b->side == 0) return (b->status[1] & 0x20400u) == 0;
  return true;
}

}  // namespace

GUEST_NAMED(BattleClass_StartSelectTarget, "BattleClass::StartSelectTarget(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t flags = guest_int(ctx, 1);
  BattleClass* bc = battle(ctx->x[19]);
  bc->target_select = 1;
  TargetSelectWork& t = select_work(ctx->x[19]);
  // Stored before any call to InitTargetCursor, which reads the flags to fill the list and to
  // choose the buttons.
  t.flags = flags;
  t.target = 0;
  int32_t kind = 0;
  // The first matching bit wins, so the order of the tests is a priority: self, everyone, then the
  // enemy-first bit 0x80, then players before enemies. Flags 0x05 start at kind 0, but 0x85 at
  // kind 4. With no known bit the kind stays 0.
  if ((flags & 0x20) != 0) {
    kind = 9;
    t.target = bc->menu_battler;
    t.kind = 9;
  } else if ((flags & 0x40) != 0) {
    kind = 8;
  } else if ((flags & 0x80) != 0) {
    kind = (flags & 0x04) != 0 ? 4 : (flags & 0x08) != 0 ? 5 : 0;
  } else if ((flags & 0x01) != 0) {
    kind = 0;
  } else if ((flags & 0x02) != 0) {
    kind = 1;
  } else if ((flags & 0x04) != 0) {
    kind = 4;
  } else if ((flags & 0x08) != 0) {
    kind = 5;
  } else if ((flags & 0x10) != 0) {
    kind = 11;
  }
  const BTLACT* m = guest_ptr<BTLACT>(bc->menu_battler);
  // count is used as the index of the command now being entered; the member's memory is consulted
  // only for indices 0 and 1.
  const int32_t n = command_input(guest_ptr<BTLACT>(bc->menu_battler)).count;
  const uint64_t member = m->member;
  bool remembered = false;
  if (bc->menu_main_flag != 0 && member != 0 && n >= 0 && n < 2) {
    const MemberCommandMemory* mem = guest_ptr<MemberCommandMemory>(member + kMemberCommandMemory);
    // The remembered target applies only if the remembered command is the one just chosen;
    // otherwise the kind worked out from the flags is used.
    remembered = mem->ids[n] == command_input(guest_ptr<BTLACT>(bc->menu_battler)).ids[n];
    if (remembered) {
      const int32_t id = mem->target_ids[n];
      // The remembered kind replaces the one from the flags and may show another side. If its
      // target is no longer listed, find_entry gives -1 and entry 0 is selected instead.
      call_args(frame, ctx, BattleClass_InitTargetCursor, {ctx->x[19], w32(mem->target_kinds[n])});
      const uint64_t list = target_list(ctx->x[19]);
      if (ui::list(list)->item_count > 0)
        call_args(frame, ctx, JobsMenuListControl_SetFirstSelectID, {list, w32(std::max(find_entry(list, id), 0))});
    }
  }
  if (!remembered) call_args(frame, ctx, BattleClass_InitTargetCursor, {ctx->x[19], w32(kind)});
  select_work(ctx->x[19]).draw_wait = 1;
}

GUEST_FUNCTION(BattleClass_InitTargetCursor, 0x396ee4, "BattleClass::InitTargetCursor(int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 128, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t kind = guest_int(ctx, 1);
  // kind may be changed later by SetSelectTarget, whereas start_kind keeps what the list was
  // opened with; it is needed there to tell 11 from 1.
  select_work(ctx->x[19]).kind = select_work(ctx->x[19]).start_kind = kind;
  const uint64_t buffer = frame.local(0);
  for (int32_t i = 0; i < kIdBuffer; ++i) guest_ptr<int32_t>(buffer)[i] = -1;
  const int32_t n = std::clamp(target_ids(frame, ctx, ctx->x[19], buffer, kind), 0, kIdBuffer);
  ctx->x[20] = target_widget(ctx->x[19]);
  ctx->x[21] = target_list(ctx->x[19]);
  // The widget is emptied and the old list released before new entries are created, so a rebuild
  // in the middle of a selection starts from nothing.
  call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
  call_args(frame, ctx, JobsMenuListControl_Release, {ctx->x[21]});
  ui::call_slot(frame, ctx, ctx->x[21], kSlotInitialize);
  call_args(frame, ctx, JobsMenuListControl_Create, {ctx->x[21], w32(n)});
  // The row count is at least 1 even when no target was found, while the list itself is created
  // with n entries.
  apply_look(ctx->x[21], ListLook{kTargetListId, 1, 1, std::max(1, n), 136.0f, row_height(216, 5), 68.0f, 18, 14},
             guest_image_addr(kListRect));
  const int32_t flags = select_work(ctx->x[19]).flags;
  // The loop counter and the objects stay in x19 to x22 because the hook observed after the loop
  // receives ctx.
  for (ctx->x[22] = 0; ctx->x[22] < static_cast<uint64_t>(n); ++ctx->x[22]) {
    const int32_t id = guest_ptr<int32_t>(frame.local(0))[ctx->x[22]];
    const uint64_t entry = list_entry_at(ctx->x[21], static_cast<int32_t>(ctx->x[22]));
    call_args(frame, ctx, JobsMenuListItem_SetMessage, {entry, caption_of(frame, ctx, ctx->x[19], id)});
    ui::list_entry(entry)->user_value = id;
    ui::list_entry(entry)->enabled = 1;
    // The group button appears only where single targets of that side are allowed too. Flags 0x0c
    // list the enemies and -4 and add the button; with 0x08 alone the group entry stands in the
    // list without one.
    if ((id == kAllEnemies && (flags & 0x04) != 0) || (id == kAllPlayers && (flags & 0x01) != 0))
      add_small_button(frame, ctx, ctx->x[19], id, 161, 76, 350);
  }
  call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[21]});
  guest_set_pointer(ctx, 21, ctx->x[21]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kListAddedSite);
  const TargetSelectWork& t = select_work(ctx->x[19]);
  int32_t pill = 0;
  if (t.kind == 0 || t.kind == 1) {
    // Leads to the side not shown, preferring its single targets. With kind 0, flags 0x05 give the
    // pill -5, flags 0x09 the group id -4 itself, and flags 0x01 no pill.
    pill = (t.flags & 0x04) != 0 ? kPillEnemy : (t.flags & 0x08) != 0 ? kAllEnemies : 0;
  } else if (t.kind == 4 || t.kind == 5) {
    pill = (t.flags & 0x01) != 0 ? kPillPlayer : (t.flags & 0x02) != 0 ? kAllPlayers : 0;
  }
  if (pill != 0) add_small_button(frame, ctx, ctx->x[19], pill, 163, 4, 422);
  const uint64_t caption = call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), 440});
  ctx->x[23] = new_button(frame, ctx, 3, kBackId, 1, caption, 500, 8, 136, 40);
  std::memcpy(&ui::item(ctx->x[23])->font_size, guest_ptr<uint8_t>(guest_image_addr(kBackColours)), 8);
  call_args(frame, ctx, MenuWidget_AddItem, {target_widget(ctx->x[19]), ctx->x[23]});
}

GUEST_FUNCTION(BattleClass_SelectTargetExec, 0x393434, "BattleClass::SelectTargetExec()") {
  GuestFrame frame(ctx, kOffset, 160, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  // Counted anew each step with no buffer, as battlers may drop out while the player is choosing.
  // If an enemy falls and the count goes from 3 to 2, the list is rebuilt and the step ends before
  // any input can act on old entries.
  const int32_t count = target_ids(frame, ctx, self, 0, select_work(self).kind);
  if (count != ui::list(target_list(self))->item_count) {
    call_args(frame, ctx, BattleClass_InitTargetCursor, {self, w32(select_work(self).kind)});
    select_work(self).draw_wait = 1;
    return guest_return_int(ctx, 0);
  }
  // Cancelling also returns 0; the caller can tell it from a pending choice only by target_select.
  // The mask keeps the low byte, which holds the boolean.
  if ((call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kKeyCancel}) & 0xff) != 0) {
    play_se(frame, ctx);
    battle(self)->target_select = 0;
    return guest_return_int(ctx, 0);
  }
  ctx->x[20] = target_widget(self);
  call_args(frame, ctx, MenuWidget_Update, {ctx->x[20]});
  const MenuWidget* w = ui::widget(ctx->x[20]);
  if (w->result_kind == 1) {
    int32_t result = 0;
    const int32_t id = w->result_id;
    // Shifting by 5 turns ids -5 to 5 into table positions 0 to 10. Ids outside that range do
    // nothing, but the widget is still reset below.
    if (id >= -5 && id <= 5) {
      const uint64_t handler = kItemCode + 4ull * guest_read<uint8_t>(guest_image_addr(kItemTable + (id + 5)));
      // The cases are distances from kItemCode in steps of 4: switch one and all, show the
      // enemies, show the players, confirm a list entry, leave the selection, do nothing.
      switch (handler - kItemCode) {
        case 0:
          call_args(frame, ctx, BattleClass_ChangeTargetOne_or_All, {self});
          break;
        case 4 * 168:
          call_args(frame, ctx, BattleClass_InitTargetCursor, {self, 4});
          select_work(self).draw_wait = 1;
          break;
        case 4 * 171:
          call_args(frame, ctx, BattleClass_InitTargetCursor, {self, 0});
          select_work(self).draw_wait = 1;
          break;
        case 4 * 178: {
          const int32_t i = ui::widget(ctx->x[20])->result_value;  // the list's entry
          const uint64_t list = target_list(self);
          // An entry number outside the list confirms nothing and result stays 0, so the selection
          // goes on.
          if (i >= 0 && i < ui::list(list)->item_count) {
            call_args(frame, ctx, BattleClass_SetSelectTarget, {self, w32(entry_id(list, i))});
            result = 1;
          }
          break;
        }
        case 4 * 192:
          play_se(frame, ctx);
          battle(self)->target_select = 0;
          break;
        case 4 * 201:
          break;
        default:
          guest_fatal_jump_table(ctx, kItemTable + static_cast<uint64_t>(id + 5), handler);
      }
    }
    // Clears the reported result, which would otherwise still stand in the widget at the next
    // step.
    call_args(frame, ctx, MenuWidget_ResetSelectState, {ctx->x[20]});
    return guest_return_int(ctx, result);
  }
  // A touch that the widget has taken must not reach the battlers behind it.
  if (w->touched != 0) return guest_return_int(ctx, 0);
  const BattleClass* bc = battle(self);
  // The start and the end of a touch come before dragging, so a step that confirms or selects
  // never also moves the cursor.
  if (bc->touch_byte4 != 0 || bc->tap != 0) return guest_return_int(ctx, field_touch(frame, ctx));
  if (bc->touch_byte6 != 0) field_drag(frame, ctx);
  guest_return_int(ctx, 0);
}

GUEST_NAMED(BattleClass_ChangeTargetOne_or_All, "BattleClass::ChangeTargetOne_or_All()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t list = target_list(ctx->x[19]);
  const int32_t s = selected_entry(list);
  // select_entry clears the latched press, so each press switches at most once however long the
  // drag lasts.
  if (s < 0 || !touch_panel(frame, ctx)->latched[0]) return;
  JobsMenuListControl* l = ui::list(list);
  int32_t next = -1;
  const int32_t id = entry_id(list, s);
  if (id == kAllPlayers || id == kAllEnemies) {
    // Returns to the single entry noted in owner_value. In a list 6, 7, 5, -4 with entry 1
    // selected, the first switch stores 1 and goes to entry 3, the next goes back to 1. The limits
    // keep the index valid if the list has become shorter.
    next = std::min(std::max(l->owner_value, 0), l->item_count - 1);
  } else {
    for (int32_t i = 0; i < l->item_count && next < 0; ++i) {
      const int32_t e = entry_id(list, i);
      if (i != s && (e == kAllPlayers || e == kAllEnemies)) next = i;
    }
    // No group entry in the list, so there is nothing to switch to and owner_value keeps its old
    // value.
    if (next < 0) return;
    l->owner_value = s;
  }
  if (next == s) return;
  select_entry(frame, ctx, ctx->x[19], next);
}

GUEST_NAMED(BattleClass_SetSelectTarget, "BattleClass::SetSelectTarget(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  TargetSelectWork& t = select_work(self);
  // Stored even when no branch below matches. An id that is neither a group nor a battler leaves
  // target and kind as they were, and the method still returns true.
  t.target_id = id;
  if (id == kEveryone) {
    t.kind = 8;
  } else if (id == kAllEnemies) {
    t.kind = 5;
  } else if (id == kAllPlayers) {
    // Both kinds stand for all players; 11 survives only if the list was opened with it.
    t.kind = t.start_kind == 11 ? 11 : 1;
  } else if (const uint64_t b = battler_of(self, id); b != 0) {
    t.target = b;
    t.kind = guest_ptr<BTLACT>(b)->side == 1 ? 4 : 0;
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(BattleClass_IsTargetable, "BattleClass::IsTargetable(BTLACT&)") {
  guest_return_bool(ctx, targetable(guest_pointer(ctx, 1)));
}

GUEST_NAMED(BattleClass_IsSelectTargetKindAllowed, "BattleClass::IsSelectTargetKindAllowed(int)") {
  const int32_t flags = select_work(guest_pointer(ctx, 0)).flags;
  const int32_t kind = guest_int(ctx, 1);
  // Kinds without a case here, such as 8, 9 and 11, depend on no flag and are allowed.
  bool allowed = true;
  switch (kind) {
    case 0:
      allowed = (flags & 0x01) != 0;
      break;
    case 1:
      allowed = (flags & 0x02) != 0;
      break;
    case 4:
      allowed = (flags & 0x04) != 0;
      break;
    case 5:
      allowed = (flags & 0x08) != 0;
      break;
    default:
      break;
  }
  guest_return_bool(ctx, allowed);
}

GUEST_NAMED(BattleClass_MoveTargetPlayer, "BattleClass::MoveTargetPlayer(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t direction = guest_int(ctx, 1);
  TargetSelectWork& t = select_work(self);
  if (direction != 1 && direction != 2) return guest_return_bool(ctx, false);
  const int32_t y0 = t.target != 0 ? guest_ptr<BTLACT>(t.target)->base_y : 0;
  uint64_t best = 0, fallback = 0;
  // The limit is strict, so a player 384 or more away is never the nearest and can be reached only
  // through the fallback.
  int32_t best_d = 384;
  for (int32_t i = 0; i < party_slots(); ++i) {
    const uint64_t b = battler_addr(self, i);
    if (b == t.target || !targetable(b)) continue;
    // Provides the wrap at the ends. With players 0, 1 and 2 at y 100, 150 and 200 and the target
    // on 0, direction 1 finds nobody above and goes to 2.
    if (direction == 1 || fallback == 0) fallback = b;  // 1: the highest id, 2: the lowest
    const int32_t d =
        direction == 2 ? arm::sub(guest_ptr<BTLACT>(b)->base_y, y0) : arm::sub(y0, guest_ptr<BTLACT>(b)->base_y);
    // Players at the same height give d = 0 and are passed over. Of two equally near, the lower
    // slot stays.
    if (d > 0 && d < best_d) best = b, best_d = d;
  }
  if (best == 0) best = fallback;
  if (best != 0) t.target = best;
  // False means that no other player can be targeted; the target is then unchanged.
  guest_return_bool(ctx, best != 0);
}

GUEST_NAMED(BattleClass_MoveTargetEnemy, "BattleClass::MoveTargetEnemy(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t direction = guest_int(ctx, 1);
  TargetSelectWork& t = select_work(self);
  enum Test { kNone, kAbove, kBelow, kLeft, kRight };
  Test test = kNone;
  switch (direction) {
    case 1:
      test = kAbove;
      break;
    case 2:
      test = kBelow;
      break;
    case 4:
      test = kLeft;
      break;
    case 8:
      test = kRight;
      break;
    default:
      break;
  }
  // Unlike the player move, this one needs a current target to measure from.
  if (test == kNone || t.target == 0) return guest_return_bool(ctx, false);
  const BTLACT* c = guest_ptr<BTLACT>(t.target);
  uint64_t best = 0;
  // The starting distance is 557056 and the comparison is strict, so an enemy whose weighted
  // distance reaches it is not chosen.
  int32_t best_d = 0x88000;
  for (int32_t i = kFirstEnemy; i < kBattlers; ++i) {
    const uint64_t b = battler_addr(self, i);
    if (b == t.target || !targetable(b)) continue;
    const BTLACT* e = guest_ptr<BTLACT>(b);
    const bool passes = test == kAbove   ? e->base_y < c->base_y
                        : test == kBelow ? e->base_y > c->base_y
                        : test == kLeft  ? e->base_x < c->base_x
                                         : e->base_x > c->base_x;
    if (!passes) continue;
    int32_t dx = arm::sub(e->base_x, c->base_x), dy = arm::sub(e->base_y, c->base_y);
    // Doubling the sideways offset favours enemies in line with the direction. Going up, an enemy
    // at dx 30, dy -40 scores 3600 + 1600 = 5200 and loses to one at dx 0, dy -70 with 4900,
    // although it is nearer.
    if (direction == 1 || direction == 2) dx = arm::mul(dx, 2);
    if (direction == 4 || direction == 8) dy = arm::mul(dy, 2);
    const int32_t d = arm::add(arm::mul(dx, dx), arm::mul(dy, dy));
    if (d < best_d) best = b, best_d = d;
  }
  // There is no wrap: with no enemy on the wanted side the target stays and the result is false.
  if (best != 0) t.target = best;
  guest_return_bool(ctx, best != 0);
}
