// Event waits and the triggers that end them: the wait records, their
// per-frame work and ending, the field's trigger raisers (keys, the touch
// on a chara, ends of choices, effects, palette changes, actor actions,
// timers and music), and the event state queries built on them.
//
// Safe forms: an event index outside the wait table gives no record; a
// choice redirect takes only values 0-5 (others end the wait without one);
// a wait kind outside 0-23 ends at the first queued trigger;
// GetEventActiveState of an id no event has gives 0, and a chara event
// without a chara is a plain running event (1); the touch-to-chara rule
// skips an id without a chara.
#include <cmath>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_position.guest.h"
#include "game/field/field_triggers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

// Keeps the events' waits running: MoveWait lets UpdateWait do one frame of work for a wait
// record, then scans the field's trigger queue for an entry that ends the wait. Both sides meet
// only in that queue, `triggers` with `trigger_count` on the field, which the raisers and
// UpdateWait fill through AddTrigger. UpdateWait must run before the scan, so a countdown that
// runs out ends its wait in the same call. What a wait kind does is looked up in byte tables in
// the game image, whose handler numbers the switches follow. The state queries read the same queue
// to tell a chara that has just stopped walking from one that stands.
constexpr uint64_t kFrameHandlers = 0x3188e8;       // 22 entries, kind - 1
constexpr uint64_t kEndHandlers = 0x3188d6;         // 18 entries, kind - 1
constexpr uint64_t kExpectedTypesWord = 0x45cb18;   // word: address of the s32 types by kind
constexpr uint64_t kMasks[2] = {0x6f7f0, 0x6f9b0};  // four masks each
constexpr uint64_t kKeyMasksWord = 0x45cb20, kKeyBitsWord = 0x45cb28;
constexpr uint64_t kTimeUpEntry = 0x6f728, kBgmEndEntry = 0x6f538;
constexpr uint64_t kTurnTable = 0x797e0;
constexpr uint64_t kWaitNames = 0x318fb0, kTriggerNames = 0x4591a0, kNameFallback = 0x71ef5;
constexpr uint64_t kDivideSite = 0x3c2974, kScaleSite = 0x3c297c, kHeightSite = 0x3c29bc;
// Kinds 1-22 have per-frame work and kinds 1-18 an end rule of their own; kinds 19-23 end on the
// trigger type alone. The two handler tables lie back to back, so an index past the 18 end entries
// would read frame handlers. The name table stops at kind 22, which leaves kind 23 with the
// fallback name.
constexpr int32_t kLastKind = 23, kFrameKinds = 22, kEndKinds = 18, kWaitNameCount = 23, kTriggerNameCount = 34;
constexpr int32_t kTouchKey = 4, kKeys = 8;
constexpr uint32_t kTouchReleased = 0x100020, kTouchBit = 0x10;
constexpr int32_t kTouchStory = 7, kTouchMap = 350, kFirstTouchId = 2, kLastTouchId = 17;
constexpr int32_t kHitX = 27, kHitY = 35;
constexpr int32_t kChoices = 6;
constexpr uint32_t kActorFlag = 0x800;
// These numbers are compared with the expected types that MoveWait reads from the game image, so
// they are fixed by that data and cannot be renumbered here alone.
enum : int32_t {
  kTriggerWaitEnd = 1,
  kTriggerKeyPush = 2,
  kTriggerKeyTrigger = 3,
  kTriggerSelectEnd = 7,
  kTriggerPaletteEnd = 14,
  kTriggerEffectEnd = 16,
  kTriggerPlayerMoveEnd = 19,
  kTriggerCharaMoveEnd = 20,
  kTriggerActorEnd = 21,
};

FieldClass* field_of(uint64_t f) { return guest_ptr<FieldClass>(f); }

// Laid over the guest's three ints, hence the size and offset checks below. `word0` is the value a
// finished countdown puts in its wait-end trigger, and one end rule compares it with the trigger's
// value. `parameter` depends on the kind: frames left, an id to match, or a packed variable
// reference.
struct WaitRecord {
  int32_t word0;
  int32_t kind;
  int32_t parameter;
};
static_assert(sizeof(WaitRecord) == 12);
static_assert(offsetof(WaitRecord, kind) == 4);
static_assert(offsetof(WaitRecord, parameter) == 8);

WaitRecord* record_of(uint64_t r) { return guest_ptr<WaitRecord>(r); }

// Sends type and value through the guest's AddTrigger, so this file never appends to the queue
// itself.
void add(GuestFrame& frame, GuestContext* ctx, uint64_t field, int32_t type, int32_t value) {
  call_args(frame, ctx, FieldClass_AddTrigger, {field, static_cast<uint32_t>(type), static_cast<uint32_t>(value)});
}
// The type and value come from a constant pair in the image, for triggers that carry nothing of
// the record that raised them.
void add_entry(GuestFrame& frame, GuestContext* ctx, uint64_t field, uint64_t image_entry) {
  call_args(frame, ctx, FieldClass_AddTriggerInfo, {field, guest_image_addr(image_entry)});
}

// Both type and value must match. The count is clamped to the array's size, so a larger stored
// count cannot lead the scan past the last entry.
bool queued(const FieldClass* f, int32_t type, int32_t value) {
  const int32_t n = std::min<int32_t>(f->trigger_count, static_cast<int32_t>(std::size(f->triggers)));
  for (int32_t i = 0; i < n; ++i)
    if (f->triggers[i].type == type && f->triggers[i].value == value) return true;
  return false;
}

// Charas are tried in array order and the first with the id wins; null when there is none, which
// callers have to handle.
const FieldChara* chara_with_id(const FieldClass* f, int32_t id) {
  for (const FieldChara& c : f->charas)
    if (c.event_id == id) return &c;
  return nullptr;
}

// The running state of a chara: walking (2), just done walking (3), or 1.
int32_t chara_state(const FieldClass* f, const FieldChara& c, int32_t type, int32_t value) {
  // With an action length of 16, frame 15 still gives 2. At frame 16 the result is 3 as long as
  // the matching move-end trigger is in the queue, and 1 once it is gone.
  if (c.action_frame < c.action_length) return 2;
  return queued(f, type, value) ? 3 : 1;
}

// The eight masks lie in two separate blocks of four: m = 5 reads the second block at byte offset
// 4.
int32_t mask_of(uint32_t m) { return guest_read<int32_t>(guest_image_addr(kMasks[m / 4] + 4 * uint64_t{m % 4})); }

// The masked trigger value of the parameter.
int32_t masked(int32_t e, int32_t t) {
  // One bit shared by `e` and a mask lets through all of `t` under that mask, not just the shared
  // bit. If a mask were 0x3, `e` with bit 0x1 and `t` = 0x2 would give 0x2. The whole of `e` is
  // tested here, not only its low byte.
  uint32_t result = 0;
  for (uint32_t m = 0; m < 8; ++m) {
    const uint32_t mask = static_cast<uint32_t>(mask_of(m));
    if ((static_cast<uint32_t>(e) & mask) != 0) result |= static_cast<uint32_t>(t) & mask;
  }
  return static_cast<int32_t>(result);
}

// The screen coordinate of a chara's pixel coordinate on one axis: shake,
// scroll with the layer's loop, the camera.
int32_t view_of(const FieldClass* f, const FieldChara& c, bool shaking, bool y) {
  int32_t p = y ? arm::add(c.pixel_y, 16) : arm::add(c.pixel_x, c.draw_offset_x);
  if (shaking) p = arm::add(p, y ? f->shake.offset_y : f->shake.offset_x);
  // Scroll entries are 48 bytes per layer with x at 0 and y at 4. A negative layer takes the entry
  // of layer 0, and without a table there is no scroll.
  const int32_t scroll =
      f->scroll_infos != 0
          ? guest_read<int32_t>(f->scroll_infos +
                                48 * static_cast<uint64_t>(static_cast<uint32_t>(std::max(c.layer, 0))) + (y ? 4 : 0))
          : 0;
  p = arm::sub(p, scroll);
  // Only a layer that exists and has its loop byte set for this axis (3 for x, 4 for y) wraps
  // around the map.
  if (c.layer >= 0 && c.layer < f->layer_count && f->layers != 0 &&
      guest_read<uint8_t>(f->layers + 40 * static_cast<uint64_t>(c.layer) + (y ? 4 : 3)) != 0) {
    const int32_t span = arm::mul(32, y ? f->map_height : f->map_width);
    // The span is added before the remainder so that a place just left of or above the origin
    // comes out positive. A map 20 cells wide has a span of 640: -10 becomes 630 and 650 becomes
    // 10. A span of 0 is left out, as there is nothing to divide by.
    if (span != 0) p = arm::rem(arm::add(p, span), span);
  }
  return arm::f2i(static_cast<float>(p) - f->view_centre[y ? 1 : 0]);
}

// The touch-to-chara rule; true when the player already stands below the
// touched chara. x19 the field.
bool touch_chara(GuestFrame& frame, GuestContext* ctx) {
  // The calls in the loop reuse the float registers, so the touch position is parked in the
  // caller's frame at offsets 0 and 4. A caller therefore needs a frame with room there, besides
  // the field in x19.
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  call_args(frame, ctx, KelTouchPanel_GetPosition, {panel, 0});
  guest_write<float>(frame.local(0), guest_float(ctx, 0));
  guest_write<float>(frame.local(4), guest_float(ctx, 1));
  bool found = false;
  // The scan goes on after a hit. Where the hit boxes of several charas overlap, the player ends
  // up below the one with the highest id.
  for (int32_t id = kFirstTouchId; id <= kLastTouchId; ++id) {
    const FieldClass* f = field_of(ctx->x[19]);
    const FieldChara* c = chara_with_id(f, id);
    if (c == nullptr) continue;
    const uint64_t ca = guest_addr(c);
    // Bit 2 of the target kind makes the shake count for every chara, and the per-chara question
    // is then not asked.
    const bool whole = (f->shake.target_kind & 2) != 0;
    const bool shaking =
        whole || (call_args(frame, ctx, FieldClass_IsShakeTargetOfChara, {ctx->x[19], ca}) & 0xff) != 0;
    f = field_of(ctx->x[19]);
    const int32_t sx = view_of(f, *c, shaking, false), sy = view_of(f, *c, shaking, true);
    const float w = f->view_width, h = f->view_height;
    // The view centre is the origin of `sx`, so half the view is added to count from the left
    // edge, then the result is scaled to a width of 640. With a view width of 320, an `sx` of 40
    // gives 200 / 320 * 640 = 400. The operands go through the guest float registers and are read
    // back after each hook, so whatever the hook leaves there is what the sum uses.
    guest_set_float(ctx, 0, static_cast<float>(arm::f2i(static_cast<float>(sx) + w * 0.5f)));
    guest_set_float(ctx, 1, w);
    HOOK_OBSERVE(ctx, enh_text_hook, kDivideSite);
    guest_set_float(ctx, 0, guest_float(ctx, 0) / guest_float(ctx, 1));
    guest_set_float(ctx, 1, 640.0f);
    HOOK_OBSERVE(ctx, enh_text_hook, kScaleSite);
    const int32_t x = arm::f2i(guest_float(ctx, 0) * guest_float(ctx, 1));
    // Same steps for the height, scaled to 384, with 26 taken off at the end to move the hit
    // centre up. A view height of 384 and an `sy` of 0 give 192 - 26 = 166.
    guest_set_float(ctx, 0, static_cast<float>(arm::f2i(static_cast<float>(sy) + h * 0.5f)));
    guest_set_float(ctx, 1, 384.0f);
    guest_set_float(ctx, 12, h);
    HOOK_OBSERVE(ctx, enh_text_hook, kHeightSite);
    const int32_t y = arm::f2i(guest_float(ctx, 0) / guest_float(ctx, 12) * guest_float(ctx, 1) - 26.0f);
    const float tx = guest_read<float>(frame.local(0)), ty = guest_read<float>(frame.local(4));
    // The box reaches 27 to either side and 35 up and down, borders included. Because the test is
    // negated, a coordinate that is not a number counts as a miss.
    if (!(std::fabs(tx - static_cast<float>(x)) <= kHitX && std::fabs(ty - static_cast<float>(y)) <= kHitY)) continue;
    f = field_of(ctx->x[19]);
    FieldChara* p = guest_ptr<FieldChara>(f->player_chara);
    const int32_t cx = c->cell_x, cy = arm::add(c->cell_y, 1);
    // Already in place: nothing moves and the caller learns that the touch counts as a key. A
    // touch that first has to move the player leaves `found` as it was.
    if (p->cell_x == cx && p->cell_y == cy) {
      found = true;
      continue;
    }
    // Pixel place, cell and packed position describe the same spot and have to change together.
    // For a chara at cell (10, 5) the player goes to cell (10, 6), pixel (336, 208), the middle of
    // that 32-pixel cell.
    p->pixel_x = arm::add(arm::mul(32, cx), 16);
    p->pixel_y = arm::add(arm::mul(32, cy), 16);
    p->cell_x = cx;
    p->cell_y = cy;
    p->pixel_z = 0;
    const uint64_t pa = f->player_chara;
    const uint64_t packed = call_args(
        frame, ctx, FieldClass_CompressPosition_turns,
        {ctx->x[19], static_cast<uint32_t>(p->layer), static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), 0, 0});
    p = guest_ptr<FieldChara>(pa);
    p->position = static_cast<int32_t>(packed);
    // The old mapped direction becomes the move direction and is also the index into the turn
    // table that yields the new one, so it is read before `mapped_dir` is overwritten.
    const int32_t old = p->mapped_dir;
    p->move_dir = old;
    p->mapped_dir =
        guest_read<int32_t>(guest_image_addr(kTurnTable) + 4 * static_cast<uint64_t>(static_cast<int64_t>(old)));
    // A chara with a fixed direction keeps its look. Otherwise the previous facing is saved in
    // `shown_dir` first, then replaced.
    if ((p->flags & kCharaFlagFixedDir) == 0) {
      p->shown_dir = p->face_dir;
      p->face_dir = p->mapped_dir;
    }
  }
  return found;
}

// Step 1 of the key raisers: the held (or new) keys' result bits.
uint32_t key_bits(GuestFrame& frame, GuestContext* ctx, GuestFn test, bool push) {
  // The masks to test and the bits to report are two parallel arrays, each reached through an
  // address stored in the image. `push` selects the held form, which also hands each bit to
  // AddKeyState. The field must be in x19, as the touch branch reads it from there.
  uint32_t acc = 0;
  for (int32_t k = 0; k < kKeys; ++k) {
    const uint32_t mask = guest_read<uint32_t>(guest_read<uint64_t>(guest_image_addr(kKeyMasksWord)) + 4 * uint64_t(k));
    const uint32_t bit = guest_read<uint32_t>(guest_read<uint64_t>(guest_image_addr(kKeyBitsWord)) + 4 * uint64_t(k));
    if ((call_args(frame, ctx, test, {game_address(), mask}) & 0xff) != 0) {
      acc |= bit;
      if (push) call_args(frame, ctx, GameClass_AddKeyState, {game_address(), bit});
    }
    // The touch is looked at once, right after key 4's own test, and can set the touch bit even
    // when that key is up.
    if (k != kTouchKey) continue;
    const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
    if (panel == 0 || guest_read<uint8_t>(panel + 16) == 0) continue;
    // The trigger form reports the touch at once and notes it in the app's extra key triggers; it
    // never moves the player.
    if (!push) {
      acc |= kTouchBit;
      app_object()->key_trigger_extra |= kTouchReleased;
      continue;
    }
    call_args(frame, ctx, GameClass_AddTrigger, {game_address(), kTouchReleased});
    const FieldClass* f = field_of(ctx->x[19]);
    // On this one map a touch counts only if the player already stands below the touched chara. A
    // first touch moves the player there without setting the bit, and a touch on the same chara
    // after that sets it.
    if (game_object()->story_no == kTouchStory && f->current_map == kTouchMap) {
      // Offset 8 lies just behind the two floats touch_chara keeps at 0 and 4 of this same frame;
      // a lower offset would be overwritten by the touch position.
      guest_write<uint32_t>(frame.local(8), acc);
      const bool found = touch_chara(frame, ctx);
      acc = guest_read<uint32_t>(frame.local(8));
      if (found) acc |= kTouchBit;
    } else {
      acc |= kTouchBit;
    }
  }
  return acc;
}

// Two table forms: `relative` entries are signed 32-bit distances from the start of the table, the
// others are full 64-bit pointers. A number outside the table gives the fallback name instead of a
// read.
uint64_t name_of(uint64_t table, int32_t n, int32_t count, bool relative) {
  if (n < 0 || n >= count) return guest_image_addr(kNameFallback);
  const uint64_t at = guest_image_addr(table) + (relative ? 4 : 8) * static_cast<uint64_t>(n);
  if (!relative) return guest_read<uint64_t>(at);
  return guest_image_addr(table) + static_cast<uint64_t>(static_cast<int64_t>(guest_read<int32_t>(at)));
}

}  // namespace

// Writes all three registry fields, so a line left from an earlier condition cannot survive.
// MoveWait uses it to send the event to the line of the chosen answer.
GUEST_NAMED(FieldClass_SetRegistryPositive, "FieldClass::SetRegistryPositive(int*, int)") {
  FieldEventRegistry* r = guest_ptr<FieldEventRegistry>(guest_pointer(ctx, 1));
  r->action = 1;
  r->positive_line = guest_int(ctx, 2);
  r->negative_line = 0;
}

// `word0` is left alone, since the wait-end trigger and its match depend on it.
GUEST_NAMED(FieldClass_SetWait, "FieldClass::SetWait(int*, int, int)") {
  WaitRecord* r = record_of(guest_pointer(ctx, 1));
  r->kind = guest_int(ctx, 2);
  r->parameter = guest_int(ctx, 3);
}

GUEST_FUNCTION(FieldClass_GetWaitName, 0x3c2044, "FieldClass::GetWaitName(int)") {
  guest_return_pointer(ctx, name_of(kWaitNames, guest_int(ctx, 1), kWaitNameCount, true));
}

// True at the first record with a kind other than 0. The total is asked for again on each pass,
// and an index that gives no record is passed over.
GUEST_FUNCTION(FieldClass_IsEventWaitActive, 0x3c207c, "FieldClass::IsEventWaitActive()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    const int64_t total = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetTotalEventCount, {ctx->x[19]}));
    if (static_cast<int64_t>(ctx->x[20]) >= total) break;
    const uint64_t r = call_args(frame, ctx, FieldClass_GetWaitInfo, {ctx->x[19], ctx->x[20]});
    if (r != 0 && record_of(r)->kind != 0) return guest_return_bool(ctx, true);
  }
  guest_return_bool(ctx, false);
}

GUEST_FUNCTION(FieldClass_IsWaitActive, 0x3c20ec, "FieldClass::IsWaitActive(int*)") {
  guest_return_bool(ctx, record_of(guest_pointer(ctx, 1))->kind != 0);
}

// Kind 0 is what marks a record as idle, so the next MoveWait returns 0 at once. `word0` stays for
// the record's next wait.
GUEST_FUNCTION(FieldClass_ClearWait, 0x3c2104, "FieldClass::ClearWait(int*)") {
  WaitRecord* r = record_of(guest_pointer(ctx, 1));
  r->kind = 0;
  r->parameter = 0;
}

// Entry n of the wait record table; null for an index the table has no
// entry for.
GUEST_NAMED(FieldClass_GetWaitInfo, "FieldClass::GetWaitInfo(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t total = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetTotalEventCount, {ctx->x[19]}));
  const int32_t n = static_cast<int32_t>(ctx->x[20]);
  const FieldClass* f = field_of(ctx->x[19]);
  if (f->wait_records == 0 || n < 0 || n >= total) return guest_return_pointer(ctx, 0);
  guest_return_pointer(ctx, guest_read<uint64_t>(f->wait_records + 8 * static_cast<uint64_t>(n)));
}

// Pure address arithmetic at 8 bytes an entry: index 3 gives the start of the queue plus 24. The
// index is not compared with the count, so the caller has to pass one that is in use.
GUEST_FUNCTION(FieldClass_GetTriggerInfo, 0x3c2560, "FieldClass::GetTriggerInfo(int)") {
  const uint64_t f = guest_pointer(ctx, 0);
  guest_return_pointer(
      ctx, f + offsetof(FieldClass, triggers) + 8 * static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 1))));
}

// The parameter packs the variable's kind in the top byte, its index in the middle 16 bits and the
// mask select in the low byte: 0x02001510 is kind 2, index 21, select 0x10. The variable is
// written even when the masked value is 0. The value is also returned, because MoveWait ends the
// wait only when it is not 0.
GUEST_FUNCTION(FieldClass_SetWaitMaskedVariable, 0x3c2570, "FieldClass::SetWaitMaskedVariable(int*, int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t e = record_of(guest_pointer(ctx, 1))->parameter;
  ctx->x[20] = static_cast<uint32_t>(masked(e, guest_int(ctx, 2)));
  call_args(frame, ctx, FieldClass_SetVariable,
            {ctx->x[19], static_cast<uint32_t>(e) >> 24, (static_cast<uint32_t>(e) >> 8) & 0xffff, ctx->x[20]});
  guest_return_int(ctx, static_cast<int32_t>(ctx->x[20]));
}

GUEST_FUNCTION(FieldClass_GetWaitMaskSelect, 0x3c25f4, "FieldClass::GetWaitMaskSelect(int)") {
  guest_return_int(ctx, static_cast<int32_t>(guest_uint(ctx, 1) & 0xff));
}

GUEST_FUNCTION(FieldClass_GetWaitMaskedValue, 0x3c25fc, "FieldClass::GetWaitMaskedValue(int, int)") {
  guest_return_int(ctx, masked(guest_int(ctx, 1), guest_int(ctx, 2)));
}

GUEST_FUNCTION(FieldClass_GetWaitVariableKind, 0x3c2650, "FieldClass::GetWaitVariableKind(int)") {
  guest_return_int(ctx, static_cast<int32_t>(guest_uint(ctx, 1) >> 24));
}

GUEST_FUNCTION(FieldClass_GetWaitVariableIndex, 0x3c2658, "FieldClass::GetWaitVariableIndex(int)") {
  guest_return_int(ctx, static_cast<int32_t>((guest_uint(ctx, 1) >> 8) & 0xffff));
}

GUEST_FUNCTION(FieldClass_SetTriggerWaitEnd, 0x3c2660, "FieldClass::SetTriggerWaitEnd(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  add(frame, ctx, guest_pointer(ctx, 0), kTriggerWaitEnd, guest_int(ctx, 1));
}

// Trigger 2 with the held keys; a released touch on the one map that
// knows it moves the player below the touched chara.
GUEST_FUNCTION(FieldClass_SetTriggerKeyPush, 0x3c26d0, "FieldClass::SetTriggerKeyPush()") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The trigger is queued even when no key is held, with value 0; a wait that masks the value then
  // simply goes on.
  const uint32_t acc = key_bits(frame, ctx, GameClass_KeyState, true);
  add(frame, ctx, ctx->x[19], kTriggerKeyPush, static_cast<int32_t>(acc));
}

GUEST_FUNCTION(FieldClass_SetTriggerPaletteChangeEnd, 0x3c2b3c, "FieldClass::SetTriggerPaletteChangeEnd(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  add(frame, ctx, guest_pointer(ctx, 0), kTriggerPaletteEnd, guest_int(ctx, 1));
}

GUEST_FUNCTION(FieldClass_SetTriggerActorActionEnd, 0x3c2bac, "FieldClass::SetTriggerActorActionEnd(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  add(frame, ctx, guest_pointer(ctx, 0), kTriggerActorEnd, guest_int(ctx, 1));
}

GUEST_FUNCTION(FieldClass_SetTriggerBgmEnd, 0x3c2c1c, "FieldClass::SetTriggerBgmEnd()") {
  GuestFrame frame(ctx, kOffset, 16);
  add_entry(frame, ctx, guest_pointer(ctx, 0), kBgmEndEntry);
}

GUEST_FUNCTION(FieldClass_GetTriggerName, 0x3c2c8c, "FieldClass::GetTriggerName(int)") {
  guest_return_pointer(ctx, name_of(kTriggerNames, guest_int(ctx, 1), kTriggerNameCount, false));
}

// The entry is two ints, the type and then the value 4 bytes on.
GUEST_FUNCTION(FieldClass_AddTriggerInfo, 0x3c2cb0, "FieldClass::AddTriggerInfo(int*)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t entry = guest_pointer(ctx, 1);
  add(frame, ctx, guest_pointer(ctx, 0), guest_read<int32_t>(entry), guest_read<int32_t>(entry + 4));
}

// Entries past n move down one place; the count drops.
GUEST_FUNCTION(FieldClass_RemoveTrigger, 0x3c2cbc, "FieldClass::RemoveTrigger(int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t n = guest_int(ctx, 1);
  const int32_t count = std::min<int32_t>(f->trigger_count, static_cast<int32_t>(std::size(f->triggers)));
  if (count <= 0) return;
  // Order is kept: with four entries and n = 1, entries 2 and 3 move to 1 and 2 and the count
  // becomes 3. Starting at 1 or later keeps `i - 1` inside the array, so a negative n acts like 0.
  for (int32_t i = std::max(n + 1, 1); i < count; ++i) f->triggers[i - 1] = f->triggers[i];
  f->trigger_count = count - 1;
}

GUEST_FUNCTION(FieldClass_SetTriggerKeyTrigger, 0x3c2d74, "FieldClass::SetTriggerKeyTrigger()") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t acc = key_bits(frame, ctx, GameClass_KeyTrigger, false);
  add(frame, ctx, ctx->x[19], kTriggerKeyTrigger, static_cast<int32_t>(acc));
}

GUEST_NAMED(FieldClass_SetTriggerSelectEnd, "FieldClass::SetTriggerSelectEnd(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  add(frame, ctx, guest_pointer(ctx, 0), kTriggerSelectEnd, guest_int(ctx, 1));
}

GUEST_NAMED(FieldClass_SetTriggerEffectEnd, "FieldClass::SetTriggerEffectEnd(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  add(frame, ctx, guest_pointer(ctx, 0), kTriggerEffectEnd, guest_int(ctx, 1));
}

GUEST_NAMED(FieldClass_CheckTrigger, "FieldClass::CheckTrigger(int, int)") {
  guest_return_bool(ctx, queued(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}

// All three must hold for one chara: the actor flag, the action id and the event state. UpdateWait
// polls this and queues the actor-end trigger once it turns false.
GUEST_NAMED(FieldClass_IsEventActorActionActive, "FieldClass::IsEventActorActionActive(int)") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t actor = guest_int(ctx, 1);
  for (const FieldChara& c : f->charas)
    if ((c.flags & kActorFlag) != 0 && c.event_action_id == actor && c.state == kCharaEvent)
      return guest_return_bool(ctx, true);
  guest_return_bool(ctx, false);
}

// The per-frame work of the record's wait kind.
GUEST_NAMED(FieldClass_UpdateWait, "FieldClass::UpdateWait(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t kind = record_of(ctx->x[20])->kind;
  // Kind 0 and kind 23 have no entry in the frame table; `kind - 1` would index outside it.
  if (kind < 1 || kind > kFrameKinds) return;
  const uint64_t at = kFrameHandlers + static_cast<uint64_t>(kind - 1);
  const uint8_t handler = guest_read<uint8_t>(guest_image_addr(at));
  WaitRecord* r = record_of(ctx->x[20]);
  // The case numbers are the bytes stored in the image's table, not wait kinds, so several kinds
  // may share a case. A byte without a case here is fatal.
  switch (handler) {
    case 0:
    case 21: {
      // The count before the step decides: a parameter of 3 becomes 2, 1, 0 and the trigger is
      // queued on the third call. A parameter of 1, 0 or less queues it on the first. Case 0 names
      // its record through `word0`, while case 21 queues the fixed entry.
      const int32_t before = r->parameter;
      r->parameter = arm::sub(before, 1);
      if (before > 1) return;
      if (handler == 0)
        add(frame, ctx, ctx->x[19], kTriggerWaitEnd, r->word0);
      else
        add_entry(frame, ctx, ctx->x[19], kTimeUpEntry);
      return;
    }
    case 16:
      call_args(frame, ctx, FieldClass_SetTriggerKeyPush, {ctx->x[19]});
      return;
    // Polled rather than signalled: as soon as the palette change is no longer running, the end
    // trigger goes out with the record's parameter. The actor and music cases below follow the
    // same pattern.
    case 38: {
      const uint64_t busy =
          call_args(frame, ctx, PaletteCtrlClass_IsPaletteChange,
                    {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(r->parameter)});
      if ((busy & 0xff) == 0) add(frame, ctx, ctx->x[19], kTriggerPaletteEnd, record_of(ctx->x[20])->parameter);
      return;
    }
    case 58: {
      const uint64_t busy =
          call_args(frame, ctx, FieldClass_IsEventActorActionActive, {ctx->x[19], static_cast<uint32_t>(r->parameter)});
      if ((busy & 0xff) == 0) add(frame, ctx, ctx->x[19], kTriggerActorEnd, record_of(ctx->x[20])->parameter);
      return;
    }
    case 77: {
      const uint64_t playing =
          call_args(frame, ctx, SoundCtrlClass_IsPlayBGM, {game_address() + offsetof(GameClass, sound_ctrl)});
      if ((playing & 0xff) == 0) add_entry(frame, ctx, ctx->x[19], kBgmEndEntry);
      return;
    }
    // No work per frame; such a wait ends through triggers raised elsewhere.
    case 147:
      return;
    default:
      guest_fatal_jump_table(ctx, at, handler);
  }
}

// 1 while the record waits; 0 when it does not or its wait ended now.
GUEST_NAMED(FieldClass_MoveWait, "FieldClass::MoveWait(int*, int*)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  if (record_of(ctx->x[20])->kind == 0) return guest_return_int(ctx, 0);
  // This can add to the queue scanned below, so the test for an empty queue has to come after it.
  call_args(frame, ctx, FieldClass_UpdateWait, {ctx->x[19], ctx->x[20]});
  if (field_of(ctx->x[19])->trigger_count <= 0) return guest_return_int(ctx, 1);
  ctx->x[22] = 0;  // ended
  for (ctx->x[23] = 0;; ++ctx->x[23]) {
    const FieldClass* f = field_of(ctx->x[19]);
    const int32_t i = static_cast<int32_t>(ctx->x[23]);
    // The bound is taken afresh on each pass because the handlers call guest code in between, and
    // it is clamped to the array like the other scans.
    if (i >= std::min<int32_t>(f->trigger_count, static_cast<int32_t>(std::size(f->triggers)))) break;
    const WaitRecord* r = record_of(ctx->x[20]);
    const int32_t kind = r->kind;
    if (kind < 0 || kind > kLastKind) {
      ctx->x[22] = 1;
      break;
    }
    const uint64_t types = guest_read<uint64_t>(guest_image_addr(kExpectedTypesWord));
    const int32_t expected = guest_read<int32_t>(types + 4 * static_cast<uint64_t>(static_cast<uint32_t>(kind)));
    const FieldTrigger t = f->triggers[i];
    if (t.type != expected) continue;
    // These kinds have no entry in the end table: the type matched, and the trigger's value does
    // not matter.
    if (kind > kEndKinds) {
      ctx->x[22] = 1;
      continue;
    }
    const uint64_t at = kEndHandlers + static_cast<uint64_t>(kind - 1);
    const uint8_t handler = guest_read<uint8_t>(guest_image_addr(at));
    // A `break` here leaves only the switch, so the remaining triggers are still looked at after
    // the wait has ended. With two matching choice triggers, the later one's redirect stands.
    switch (handler) {
      case 0:
        ctx->x[22] = 1;
        break;
      case 20:
        if (t.value == r->parameter) ctx->x[22] = 1;
        break;
      case 32:
        if (t.value == r->word0) ctx->x[22] = 1;
        break;
      case 25:
        // The value is the number of the answer and picks the line to go on at. Out of range it
        // would index past the six choices, so the redirect is skipped and the wait still ends.
        if (t.value >= 0 && t.value < kChoices)
          call_args(frame, ctx, FieldClass_SetRegistryPositive,
                    {ctx->x[19], ctx->x[21], static_cast<uint32_t>(f->select.choices[t.value][1])});
        ctx->x[22] = 1;
        break;
      case 34:
        // A key trigger whose masked value is 0 has none of the wanted bits: the variable becomes
        // 0 and the wait continues.
        if (static_cast<int32_t>(call_args(frame, ctx, FieldClass_SetWaitMaskedVariable,
                                           {ctx->x[19], ctx->x[20], static_cast<uint32_t>(t.value)})) != 0)
          ctx->x[22] = 1;
        break;
      default:
        guest_fatal_jump_table(ctx, at, handler);
    }
  }
  // Cleared only after the scan, since the handlers still need the record's kind and parameter for
  // each trigger.
  if (ctx->x[22] == 0) return guest_return_int(ctx, 1);
  call_args(frame, ctx, FieldClass_ClearWait, {ctx->x[19], ctx->x[20]});
  guest_return_int(ctx, 0);
}

// 0 hidden, 1 there, 2 walking, 3 just done walking, 4 running.
GUEST_NAMED(FieldClass_GetEventActiveState, "FieldClass::GetEventActiveState(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t id = static_cast<int32_t>(ctx->x[20]);
  const FieldClass* f = field_of(ctx->x[19]);
  // The id held in byte 11 of the system data stands for the player, who is answered for here
  // without any event lookup. Without a player chara the answer is 1.
  if (f->system_data != 0 && id == guest_read<uint8_t>(f->system_data + 11)) {
    const FieldChara* p = guest_ptr<FieldChara>(f->player_chara);
    return guest_return_int(ctx, p != nullptr ? chara_state(f, *p, kTriggerPlayerMoveEnd, 0) : 1);
  }
  const int32_t index =
      static_cast<int32_t>(call_args(frame, ctx, FieldClass_EventIDToIndex, {ctx->x[19], ctx->x[20]}));
  if (index < 0) return guest_return_int(ctx, 0);
  ctx->x[21] = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], static_cast<uint32_t>(index)});
  // The order ranks the answers: an event that does not appear is 0 even if it is active, and a
  // running one is 4 even if its chara is walking. The appear check takes the event's data, the
  // active check its id.
  if ((call_args(frame, ctx, FieldClass_CheckEventAppear, {ctx->x[19], ctx->x[21]}) & 0xff) == 0)
    return guest_return_int(ctx, 0);
  if ((call_args(frame, ctx, FieldClass_CheckEventActive, {ctx->x[19], ctx->x[20]}) & 0xff) != 0)
    return guest_return_int(ctx, 4);
  // Only an event with 0 in byte 7 of its data goes on to the search for a chara that may be
  // walking.
  if (guest_read<uint8_t>(ctx->x[21] + 7) != 0) return guest_return_int(ctx, 1);
  f = field_of(ctx->x[19]);
  const FieldChara* c = chara_with_id(f, id);
  if (c == nullptr) return guest_return_int(ctx, 1);
  // The move-end trigger is matched by the chara's slot, not its event id; the player's own type
  // above uses value 0.
  guest_return_int(ctx, chara_state(f, *c, kTriggerCharaMoveEnd, c->slot));
}
