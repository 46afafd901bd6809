// The resets and releases of the field's event-side state groups: effect
// slots, event timer, fade, shake, minimap, far background, layer
// animation, screen filter, choices, sentences and script buttons.
#include <cstring>

#include "game/battle/effect_work.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_states.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr uint64_t kMiniMapStart = 0x6f5c8;  // opacity and left column
constexpr int32_t kControlMemoryList = 1;
constexpr uint32_t kFieldReferenceWork = 127;  // the effects' first texture reference slot

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// Drops the object words without releasing what they refer to. InitEffect and ReleaseEffect give
// back the battle's effect work before calling this; InitEffectInfos clears the records alone.
void clear_effects(FieldClass* f) {
  for (FieldEffectSlot& s : f->effect_slots) s = FieldEffectSlot{};
  for (uint64_t& o : f->effect_objects) o = 0;
}

// A 240-byte animation control of the game allocator, initialised, under
// memory-list type 1.
uint64_t new_control(GuestFrame& frame, GuestContext* ctx) {
  // The block comes from whichever memory list is current, so both callers select the list before
  // this call and reset it afterwards.
  const uint64_t c = engine::call_game_malloc(frame, ctx, static_cast<int32_t>(sizeof(KelAnmCtrl)));
  call_args(frame, ctx, KelAnmCtrl_Initialize, {c});
  return c;
}

// KelAnmCtrl::Release and _FREE of the control at `at`, the pointer cleared.
void free_control(GuestFrame& frame, GuestContext* ctx, uint64_t at) {
  // The argument is the address of the field's pointer word, not of the control, so the free can
  // clear the word in place. A word of 0 returns at once, which makes a repeated release do
  // nothing.
  const uint64_t c = guest_read<uint64_t>(at);
  if (c == 0) return;
  // The control gives up its own contents while its memory still exists; the block itself goes
  // afterwards.
  call_args(frame, ctx, KelAnmCtrl_Release, {c});
  engine::call_game_free_at(frame, ctx, at);
}

// Empties the 16 records but gives each its own number again. The line counts are lost here while
// the sentence_lines pointers stay, so line strings have to be freed before this runs.
void sentence_reset(FieldClass* f) {
  f->sentence_mode = 0;
  for (int32_t i = 0; i < 16; ++i) {
    f->sentences[i] = FieldSentenceSlot{};
    f->sentences[i].index = i;
  }
}

}  // namespace

// The battle's effect work taken anew for the field (texture references
// from slot 127), its battler records free, the slots cleared.
GUEST_NAMED(FieldClass_InitEffect, "FieldClass::InitEffect()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t battle = game_address() + offsetof(GameClass, battle);
  // The old work is given back before new work is taken, so a second InitEffect does not stack one
  // set on another.
  call_args(frame, ctx, BattleClass_ReleaseEffectWork, {battle});
  call_args(frame, ctx, BattleClass_InitBtlAct, {battle});
  call_args(frame, ctx, BattleClass_InitEffectWork, {battle, kFieldReferenceWork});
  clear_effects(field_of(ctx->x[19]));
}

GUEST_NAMED(FieldClass_InitEffectInfos, "FieldClass::InitEffectInfos()") {
  clear_effects(field_of(guest_pointer(ctx, 0)));
}

GUEST_NAMED(FieldClass_ReleaseEffect, "FieldClass::ReleaseEffect()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, BattleClass_ReleaseEffectWork, {game_address() + offsetof(GameClass, battle)});
  clear_effects(field_of(ctx->x[19]));
}

GUEST_NAMED(FieldClass_InitTimerInfo, "FieldClass::InitTimerInfo()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->state_byte = 0;
  f->timer_count = 0;
  f->timer_open_step = 0;
}

GUEST_NAMED(FieldClass_InitFadeInfo, "FieldClass::InitFadeInfo()") {
  field_of(guest_pointer(ctx, 0))->fade = FieldFadeInfo{};
}

GUEST_NAMED(FieldClass_InitShakeInfo, "FieldClass::InitShakeInfo()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->shake = FieldShakeInfo{};
  // Set after the whole record is emptied, because the assignment above would overwrite it.
  f->shake.envelope = -1;
}

// The window's top, right and bottom stay as they are.
GUEST_NAMED(FieldClass_InitMiniMap, "FieldClass::InitMiniMap()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->minimap_texture = 0;
  for (MiniMapFloorPosition& p : f->minimap_floor) p = MiniMapFloorPosition{};
  // Both starting values come from the image's data, two 32-bit words in a row: the opacity first,
  // the left column four bytes on.
  const uint64_t start = guest_image_addr(kMiniMapStart);
  f->minimap_opacity = guest_read<int32_t>(start);
  f->minimap_window[0] = guest_read<int32_t>(start + 4);
}

GUEST_NAMED(FieldClass_InitFar, "FieldClass::InitFar()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The list type is app-wide state, so each path out of this method has to reach the reset at its
  // end. An early return added in between would leave later allocations on list 1.
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kControlMemoryList});
  for (ctx->x[20] = 0; ctx->x[20] < 3; ++ctx->x[20]) {
    const uint64_t c = new_control(frame, ctx);
    // The old pointer is overwritten, not freed, so ReleaseFar has to run before a second InitFar.
    field_of(ctx->x[19])->far_layers[ctx->x[20]] = c;
  }
  // Clears 48 bytes by count, starting at far_scroll_x, so a change to the fields laid out there
  // must be matched by this size.
  std::memset(guest_ptr<uint8_t>(ctx->x[19] + offsetof(FieldClass, far_scroll_x)), 0, 48);
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

GUEST_NAMED(FieldClass_ReleaseFar, "FieldClass::ReleaseFar()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Layers that were never made hold 0 and are passed over, and the freed ones become 0, so the
  // method can run after a partial start or twice in a row.
  for (ctx->x[20] = 0; ctx->x[20] < 3; ++ctx->x[20])
    free_control(frame, ctx, guest_addr(&field_of(ctx->x[19])->far_layers[ctx->x[20]]));
}

GUEST_NAMED(FieldClass_InitBGLayerAnime, "FieldClass::InitBGLayerAnime()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kControlMemoryList});
  const uint64_t c = new_control(frame, ctx);
  FieldClass* f = field_of(ctx->x[19]);
  // As with the far layers, a control already held here is not freed first; ReleaseBGLayerAnime
  // does that.
  f->bg_control = c;
  std::memset(guest_ptr<uint8_t>(ctx->x[19] + offsetof(FieldClass, reserved1h)), 0, 32);  // through the offsets
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

GUEST_NAMED(FieldClass_ReleaseBGLayerAnime, "FieldClass::ReleaseBGLayerAnime()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  free_control(frame, ctx, guest_addr(&field_of(ctx->x[19])->bg_control));
}

GUEST_NAMED(FieldClass_InitScreenFilter, "FieldClass::InitScreenFilter()") {
  field_of(guest_pointer(ctx, 0))->filter_kind = 0;
}

// The same reset as the init: the kind is the only thing put back, and nothing is freed here.
GUEST_NAMED(FieldClass_ReleaseScreenFilter, "FieldClass::ReleaseScreenFilter()") {
  field_of(guest_pointer(ctx, 0))->filter_kind = 0;
}

GUEST_NAMED(FieldClass_InitSelectInfo, "FieldClass::InitSelectInfo()") {
  field_of(guest_pointer(ctx, 0))->select = FieldSelectInfo{};
}

GUEST_NAMED(FieldClass_InitSentence, "FieldClass::InitSentence()") {
  // Clears the table pointers without freeing them, so ReleaseSentence has to come first when
  // lines are loaded. The records with their line counts are left to InitSentenceInfo.
  for (uint64_t& t : field_of(guest_pointer(ctx, 0))->sentence_lines) t = 0;
}

GUEST_NAMED(FieldClass_InitSentenceInfo, "FieldClass::InitSentenceInfo()") {
  sentence_reset(field_of(guest_pointer(ctx, 0)));
}

// Each slot's line strings (its line count of them) and its line table.
GUEST_NAMED(FieldClass_ReleaseSentence, "FieldClass::ReleaseSentence()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] < 16; ++ctx->x[20]) {
    // The table pointer decides, not the line count: a slot without a table is skipped even if its
    // count is above 0.
    const uint64_t table = field_of(ctx->x[19])->sentence_lines[ctx->x[20]];
    if (table == 0) continue;
    // With a count of 3 the string pointers at table + 0, + 8 and + 16 are freed. A count of 0
    // frees no string, yet the table below is still freed.
    for (ctx->x[21] = 0; static_cast<int64_t>(ctx->x[21]) < field_of(ctx->x[19])->sentences[ctx->x[20]].line_count;
         ++ctx->x[21])
      engine::call_game_free_at(frame, ctx, field_of(ctx->x[19])->sentence_lines[ctx->x[20]] + 8 * ctx->x[21]);
    // The table goes last because it holds the addresses of the strings.
    engine::call_game_free_at(frame, ctx, guest_addr(&field_of(ctx->x[19])->sentence_lines[ctx->x[20]]));
  }
  // The line counts drive the loop above, so the records are emptied only after it.
  sentence_reset(field_of(ctx->x[19]));
}

// The buttons themselves are not freed.
GUEST_NAMED(FieldClass_InitScriptButton, "FieldClass::InitScriptButton()") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  for (int k = 0; k < 8; ++k) {
    f->script_buttons[k] = 0;
    // A negative id marks a slot without a script button, as ReleaseScriptButton tests it; 0 is a
    // usable id.
    f->script_ids[k] = -1;
    f->script_push[k] = 0;
    f->script_follow[k] = 0;
  }
}

// Each button with an id and a widget leaves its widget, which deletes it;
// the widget's active item is not reset.
GUEST_NAMED(FieldClass_ReleaseScriptButton, "FieldClass::ReleaseScriptButton()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] < 8; ++ctx->x[20]) {
    const int k = static_cast<int>(ctx->x[20]);
    const uint64_t b = field_of(ctx->x[19])->script_buttons[k];
    // A skipped entry keeps all four of its values, so a button without a widget is still recorded
    // after the release.
    if (b == 0 || field_of(ctx->x[19])->script_ids[k] < 0) continue;
    // The owner is read before the removal, since the button no longer exists after it.
    const uint64_t widget = guest_ptr<MenuItem>(b)->owner;
    if (widget == 0) continue;
    call_args(frame, ctx, MenuWidget_RemoveItem, {widget, b});
    FieldClass* f = field_of(ctx->x[19]);
    // The entry is emptied once the button is deleted, so no later step finds its old address
    // here.
    f->script_buttons[k] = 0;
    f->script_ids[k] = -1;
    f->script_push[k] = 0;
    f->script_follow[k] = 0;
  }
}
