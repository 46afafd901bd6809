// Map-change requests: each records where to go and requests mode Init with
// its start kind (0 a map change, 1 a loaded save, 2 a resumed suspend, 3 a
// reload), switching the game to the field scene when it is elsewhere; the
// next field step loads the recorded map.
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/field_map_change.guest.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_pending.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;
using engine::call_args_stack;

namespace {

constexpr uint32_t kFieldScene = 3;
constexpr uint32_t kInitMode = 0x10000;
constexpr int32_t kWipeOut = 0;  // the wipe's first phase
constexpr int32_t kNoPhase = 3;
constexpr uint32_t kMapMemory = 4;

enum StartKind : uint32_t { kSelect = 0, kLoad = 1, kContinue = 2, kReload = 3 };

uint32_t word(int32_t v) { return static_cast<uint32_t>(v); }

// SetMapChange with (kind, map, layer, x, y, direction, resume, wipe).
void map_change(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint32_t kind, uint32_t map, uint32_t layer,
                uint32_t x, uint32_t y, uint32_t dir, bool resume, bool wipe) {
  call_args_stack(frame, ctx, FieldClass_SetMapChange, {field, kind, map, layer, x, y, dir, resume ? 1u : 0u},
                  {wipe ? 1u : 0u});
}

// The saved position: the current map and the player chara's cell and
// mapped direction.
void to_saved_position(GuestContext* ctx, GuestCaller caller, uint32_t kind, bool resume) {
  GuestFrame frame(ctx, caller, 16);
  const uint64_t field = guest_pointer(ctx, 0);
  const FieldClass* f = guest_ptr<FieldClass>(field);
  const FieldChara* p = guest_ptr<FieldChara>(f->player_chara);
  map_change(frame, ctx, field, kind, word(f->current_map), word(p->layer), word(p->cell_x), word(p->cell_y),
             word(p->mapped_dir), resume, true);
}

// x0 the field, w1 map, w2 layer, w3 x, w4 y, w5 direction.
void to_given_position(GuestContext* ctx, GuestCaller caller, uint32_t kind, bool resume) {
  GuestFrame frame(ctx, caller, 16);
  map_change(frame, ctx, guest_pointer(ctx, 0), kind, guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3),
             guest_uint(ctx, 4), guest_uint(ctx, 5), resume, false);
}

}  // namespace

// x0 the field, w1 kind, w2 map, w3 layer, w4 x, w5 y, w6 direction, w7
// resume; the wipe flag on the stack. No argument is checked.
GUEST_FUNCTION(FieldClass_SetMapChange, 0x3afde4,
               "FieldClass::SetMapChange(int, int, int, int, int, int, bool, bool)") {
  HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
  const bool wipe = guest_read<uint8_t>(ctx->sp) != 0;
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = wipe ? 1 : 0;
  FieldMapChangeRecord& r = guest_ptr<FieldClass>(ctx->x[19])->map_change;
  r.map = guest_int(ctx, 2);
  r.layer = guest_int(ctx, 3);
  r.x = guest_int(ctx, 4);
  r.y = guest_int(ctx, 5);
  r.direction = guest_int(ctx, 6);
  r.resume = (guest_uint(ctx, 7) & 0xff) != 0 ? 1 : 0;
  const uint64_t game = game_address();
  if ((call_args(frame, ctx, GameClass_ModeCheck, {game, kFieldScene}) & 0xff) == 0) {
    if (ctx->x[21] == 0)
      call_args(frame, ctx, GameClass_ModeChange, {game_address(), kFieldScene});
    else
      call_args(frame, ctx, GameClass_SetWipe, {game_address(), kFieldScene, word(kWipeOut), word(kNoPhase)});
  }
  call_args(frame, ctx, FieldClass_SetNextMode_param, {ctx->x[19], kInitMode + static_cast<uint32_t>(ctx->x[20]), 0});
}

// w1 the map, w2 the wipe: the map's default start.
GUEST_NAMED(FieldClass_FieldMapStart, "FieldClass::FieldMapStart(int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  map_change(frame, ctx, guest_pointer(ctx, 0), kSelect, guest_uint(ctx, 1), word(-1), 0, 0, 0, false,
             (guest_uint(ctx, 2) & 0xff) != 0);
}

GUEST_NAMED(FieldClass_FieldMapLoad, "FieldClass::FieldMapLoad()") { to_saved_position(ctx, kPlace, kLoad, false); }

GUEST_NAMED(FieldClass_FieldMapContinue, "FieldClass::FieldMapContinue()") {
  to_saved_position(ctx, kPlace, kContinue, true);
}

GUEST_NAMED(FieldClass_SetMapChangeSelect, "FieldClass::SetMapChangeSelect(int, int, int, int, int)") {
  to_given_position(ctx, kPlace, kSelect, false);
}

GUEST_FUNCTION(FieldClass_SetMapChangeLoad, 0x3b19d0, "FieldClass::SetMapChangeLoad(int, int, int, int, int)") {
  to_given_position(ctx, kOffset, kLoad, false);
}

GUEST_NAMED(FieldClass_SetMapChangeContinue, "FieldClass::SetMapChangeContinue(int, int, int, int, int)") {
  to_given_position(ctx, kPlace, kContinue, true);
}

// w1 the map, entered at its default start with the charas as they are.
GUEST_NAMED(FieldClass_SetMapChangeReload, "FieldClass::SetMapChangeReload(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  map_change(frame, ctx, guest_pointer(ctx, 0), kReload, guest_uint(ctx, 1), word(-1), 0, 0, 0, true, false);
}

// x1 the record. The previous map's memory freed, the map loaded under the
// map memory list; LoadMap's answer.
GUEST_NAMED(FieldClass_LoadChangeMap, "FieldClass::LoadChangeMap(FieldMapChangeRecord const&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  call_args(frame, ctx, App_releaseMemoryList, {app_address(), kMapMemory});
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kMapMemory});
  const FieldMapChangeRecord* r = guest_ptr<FieldMapChangeRecord>(ctx->x[20]);
  ctx->x[21] = call_args(frame, ctx, FieldClass_LoadMap,
                         {ctx->x[19], word(r->map), word(r->layer), word(r->x), word(r->y), word(r->direction),
                          r->resume == 1 ? 1u : 0u}) &
               0xff;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  guest_return_bool(ctx, ctx->x[21] != 0);
}
