// The flow, wait and scene commands of the event scripts. They fill the
// command record; FieldClass::MoveEventScript turns it into the next line,
// a call, a wait or a field mode change.
//
// Safe forms: CALL of an id that no event has calls nothing and goes on with
// the next line; MAP_FLAGS_CHANGE sets the scroll rates of a layer the map
// has, never past its layer records.
#include "game/field/script_flow.h"

#include <cstring>

#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_conditions.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_map_change.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_records.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

// Handlers here turn the operands of one event line into the command record's jump, call, wait or
// mode fields, or write field and game state directly. One that returns without touching the
// record leaves the action preset by the caller, so the script goes on with the next line. Jumps
// pass through positive(), sound and message waits through forced_wait(), and the scene commands
// through script_preset_request(), sharing one request constant and differing in the mode
// constant. Operands that may come from script variables are read with script_operands(), whose
// result points into shared work parameters.
constexpr int32_t kSoundWaitKind = 22, kMessageWaitKind = 8, kQuietWaitKind = 23;
constexpr uint32_t kSoundMode = 0x20100, kSoundQuietMode = 0x60000, kMessageQuietMode = 0x60001;
constexpr int32_t kMenuFlagBits = 11;

// Goes through uint32_t so a negative operand is zero-extended in the guest register: -1 becomes
// 0xffffffff, not 64 one bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

int32_t image_word(uint64_t offset) { return guest_read<int32_t>(guest_image_addr(offset)); }

// Action 1 is the jump. The negative line is cleared as well, so no target from an earlier command
// stays in the record.
void positive(ScriptCommand& c, int32_t line) {
  c.r()->action = 1;
  c.r()->positive_line = line;
  c.r()->negative_line = 0;
}

// Wait 1 and `kind`, the wait parameter and mode change from the sound-wait
// constant, `mode`, force 1.
void forced_wait(ScriptCommand& c, int32_t kind, uint32_t mode) {
  FieldEventRegistry* r = c.r();
  r->wait = 1;
  r->wait_kind = kind;
  r->wait_param = image_word(field_image::kSoundWait);
  r->mode_change = image_word(field_image::kSoundWait + 4);
  r->mode = static_cast<int32_t>(mode);
  r->force = 1;
}

}  // namespace

void script_if(ScriptCommand& c) {
  call_args(c.frame, c.ctx, FieldClass_ScriptIf, {c.field(), c.line_address(), c.registry()});
}

void script_goto(ScriptCommand& c) { positive(c, c.line.w(1)); }

// One draw of Rand(n); n 0 takes the first line.
void script_goto_random(ScriptCommand& c) {
  const int32_t n = c.line.b(1);
  // The targets are 16-bit words from byte 2 on, after the count in byte 1. With n 3 and a draw of
  // 2 the target is the word at byte 6, the third in the list.
  const int32_t r = static_cast<int32_t>(call_args(c.frame, c.ctx, GameClass_Rand, {game_address(), word(n)}));
  positive(c, c.line.w(2 + 2 * int64_t{r}));
}

void script_call(ScriptCommand& c) {
  // The mask byte sits at byte 2 with the id and line after it. Both are copied out of the work
  // parameters before the guest calls below.
  const int32_t* p = script_operands(c, 2, 2);
  const int32_t id = p[0], line = p[1];
  const int32_t event =
      static_cast<int32_t>(call_args(c.frame, c.ctx, FieldClass_EventIDToIndex, {c.field(), word(id)}));
  // The record is still as preset here, which is what makes an unknown id fall through to the next
  // line.
  if (event < 0) return;
  call_args(c.frame, c.ctx, FieldClass_SetRegistryCall, {c.field(), c.registry(), word(event), word(line)});
}

void script_exit(ScriptCommand& c) { call_args(c.frame, c.ctx, FieldClass_SetRegistryExit, {c.field(), c.registry()}); }

void script_wait(ScriptCommand& c) { script_wait_request_kind(c, 1, c.line.w(1)); }

void script_key_input(ScriptCommand& c) { script_wait_request(c, field_image::kKeyWait, c.line.d(1)); }

void script_chara_action_wait(ScriptCommand& c) {
  const int32_t id = c.r()->id;
  // The result is a bool in a 64-bit register, so only its low byte is tested. Without a running
  // action no wait is requested; otherwise the event's id becomes the wait parameter.
  if ((call_args(c.frame, c.ctx, FieldClass_IsEventActorActionActive, {c.field(), word(id)}) & 0xff) == 0) return;
  script_wait_request(c, field_image::kActionWait, id);
}

void script_sound_wait(ScriptCommand& c) {
  c.f()->scene_pause_steps = 0;
  const bool quiet = c.line.b(1) != 0;
  forced_wait(c, quiet ? kQuietWaitKind : kSoundWaitKind, quiet ? kSoundQuietMode : kSoundMode);
}

void script_message_wait(ScriptCommand& c) {
  // No active message means nothing to wait for, and the record stays as preset.
  if ((call_args(c.frame, c.ctx, FieldClass_IsMessageActive, {c.field()}) & 0xff) == 0) return;
  const bool quiet = c.line.b(1) != 0;
  // The quiet form shares its wait kind with the quiet sound wait but has its own mode; the plain
  // form has its own kind and shares the sound mode.
  forced_wait(c, quiet ? kQuietWaitKind : kMessageWaitKind, quiet ? kMessageQuietMode : kSoundMode);
}

void script_map_change(ScriptCommand& c) {
  const int32_t* p = script_operands(c, 1, 5);
  call_args(c.frame, c.ctx, FieldClass_SetMapChangeSelect,
            {c.field(), word(p[0]), word(p[1]), word(p[2]), word(p[3]), word(p[4])});
  FieldClass* f = c.f();
  // Byte 1 must be tested before it is cleared below: byte 2 becomes 1 only if byte 1 was set, and
  // otherwise keeps its value.
  if (f->player_control[1] != 0) f->player_control[2] = 1;
  f->player_control[1] = 0;
}

void script_teleport(ScriptCommand& c) {
  const int32_t* p = script_operands(c, 1, 4);
  // The operands are not passed in line order: P1 goes last, after P2 and P3.
  call_args(c.frame, c.ctx, GameClass_DegeonReset, {game_address(), word(p[0]), word(p[2]), word(p[3]), word(p[1])});
}

// Bit k of the change mask selects flag k of the map flags table; its value
// bit sets or clears it, and its copy follows.
void script_map_flags_change(ScriptCommand& c) {
  const uint32_t change = static_cast<uint32_t>(c.line.w(1)) & 0xffff;
  const uint32_t values = static_cast<uint32_t>(c.line.w(3));
  for (int32_t k = 0; k < field_image::kMapFlagMaskCount; ++k) {
    if (((change >> k) & 1) == 0) continue;
    // Change bits index the table, while value bits are compared with the mask found there. If
    // entry 4 holds 0x20, change 0x0010 with values 0x20 sets flag 0x20.
    const uint32_t m = static_cast<uint32_t>(image_word(field_image::kMapFlagMasks + 4 * static_cast<uint64_t>(k)));
    FieldClass* f = c.f();
    if ((values & m) != 0) {
      f->map_flags |= m;
    } else {
      f->map_flags &= ~m;
    }
    auto on = [&](uint32_t flag) {
      return (call_args(c.frame, c.ctx, FieldClass_IsMapFlags, {c.field(), flag}) & 0xff) != 0;
    };
    auto rates = [&](int32_t layer, int32_t rate) {
      if (layer >= c.f()->layer_count || c.f()->layers == 0) return;
      FieldMapLayer* l = guest_ptr<FieldMapLayer>(c.f()->layers + sizeof(FieldMapLayer) * static_cast<uint64_t>(layer));
      l->rate_x = rate;
      l->rate_y = rate;
    };
    // map_flags is already updated, so the copies and rates below follow the new state. Masks 0x10
    // and 0x20 both write layer 0's rates, so when one command changes both, the later table entry
    // decides them.
    switch (m) {
      case 0x4:
        c.f()->layer_split = on(0x4) ? 1 : 0;
        break;
      case 0x10:
        rates(0, 0);
        if ((c.f()->map_flags & 0x10) != 0) rates(0, 16);
        break;
      case 0x20:
        rates(0, 16);
        if ((c.f()->map_flags & 0x20) != 0) rates(0, 8);
        break;
      case 0x40:
        rates(1, 0);
        if ((c.f()->map_flags & 0x40) != 0) rates(1, 16);
        break;
      case 0x80:
        c.f()->scroll_clamp = on(0x80) ? 1 : 0;
        break;
      case 0x100:
        c.f()->teleport_allowed = on(0x100) ? 1 : 0;
        break;
      case 0x200:
        c.f()->minimap_flag = on(0x200) ? 1 : 0;
        break;
      case 0x800:
        c.f()->item_block = on(0x800) ? 1 : 0;
        break;
      case 0x1000:
        c.f()->look_offset = on(0x1000) ? 1 : 0;
        break;
      case 0x2000:
        c.f()->event_start_hold = on(0x2000) ? 1 : 0;
        break;
      default:
        break;
    }
  }
}

// Bits 0-10 of the menu flag word that the change mask names take the
// values' bits.
void script_menu_flags_control(ScriptCommand& c) {
  const uint32_t values = static_cast<uint32_t>(c.line.w(1));
  const uint32_t change = static_cast<uint32_t>(c.line.w(3));
  uint32_t& flags = game_object()->menu.menu_change_flags;
  for (int32_t n = 0; n < kMenuFlagBits; ++n) {
    const uint32_t bit = 1u << n;
    if ((change & bit) == 0) continue;
    // Here change and values use the same bit positions. Flags 0x5 with values 0x2 and change 0x3
    // lose bit 0, gain bit 1 and end as 0x6.
    flags = (flags & ~bit) | (values & bit);
  }
}

void script_party_edit(ScriptCommand& c) {
  script_preset_request(c, field_image::kPresetRequest, field_image::kPartyEditMode);
}

void script_save(ScriptCommand& c) { script_preset_request(c, field_image::kPresetRequest, field_image::kSaveMode); }

void script_view_world_map(ScriptCommand& c) {
  script_preset_request(c, field_image::kPresetRequest, field_image::kWorldMapMode);
}

void script_game_clear(ScriptCommand& c) {
  const int32_t* p = script_operands(c, 1, 5);
  // Copied out first, because the pointer leads into the shared work parameters and a guest call
  // follows.
  const int32_t map = p[0], p1 = p[1], p2 = p[2], p3 = p[3], p4 = p[4];
  c.f()->current_map = map;
  call_args(c.frame, c.ctx, FieldClass_SetCharaPosition,
            {c.field(), c.f()->player_chara, word(p1), word(p2), word(p3), word(p4)});
  script_preset_request(c, field_image::kPresetRequest, field_image::kGameClearMode);
}

void script_quit_title(ScriptCommand& c) {
  // Only the mode fields are written: no wait is requested, and force is 1, unlike in the preset
  // requests.
  c.r()->mode_change = image_word(field_image::kQuitTitleMode);
  c.r()->mode = image_word(field_image::kQuitTitleMode + 4);
  c.r()->force = 1;
}

// Leaves the record as preset, so the script simply goes on.
void script_web_connect(ScriptCommand&) {}
