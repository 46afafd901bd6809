// The resource download screen of the boot (the activity's progress, a
// crowd of walking characters that walk to where the player taps), the
// application's raw resource files, and the error scene.
//
// Safe forms: the walking animation binds by the engine's bounded blob rule
// (the file is a tracked game allocation); a missing raw resource or
// texture slot loads nothing. The error scene hands SpriteClass::StrBreakSet,
// which frees its text after drawing, a copy of the message made in memory
// list 1 every step, never errorMessage itself, and nothing when there is no
// message. GameClass::terminate does nothing on this platform: the back key
// only writes the system block back.
#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/download_scene.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_step.h"
#include "game/core/top/game_strings.guest.h"
#include "game/core/top/main_scene.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/sprite.guest.h"
#include "game/engine/text/font.h"
#include "game/math/camera.guest.h"
#include "game/math/vectors.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

GameClass* game_of(uint64_t self) { return game_at(self); }
// The index goes through uint32_t before it is scaled, so k has to lie in 0 .. kDownloadCharas -
// 1; a negative k would address memory far past the array.
uint64_t chara_at(uint64_t self, int32_t k) {
  return game_field(self, &GameClass::download_chara) + sizeof(DownloadChara) * static_cast<uint32_t>(k);
}
DownloadChara* chara(uint64_t self, int32_t k) { return guest_ptr<DownloadChara>(chara_at(self, k)); }
uint64_t animation_of(uint64_t self, int32_t k) { return chara_at(self, k) + offsetof(DownloadChara, animation); }

constexpr int32_t kStanding = 17;
constexpr float kStartX = 672.0f, kTargetX = -32.0f;
// The limits lie 48 units outside the 640 by 384 screen: 640 + 48 = 688, 384 + 48 = 432, and -48
// on the low side of both axes. kStartX lies inside them, so a new character isn't wrapped on its
// first step.
constexpr float kWrapLow = -48.0f, kWrapRight = 688.0f, kWrapBottom = 432.0f;
constexpr int32_t kArrivalWait = 30;

// The activity's answers a step asks for.
struct Progress {
  bool success, running;
  int32_t count, max;
};

bool ask_boolean(GuestFrame& frame, GuestContext* ctx, TopRole method) {
  // A Java boolean fills just the low byte of the result, so the rest of the register is masked
  // off before the test.
  return (jni_call_static(frame, ctx, top_role(method), top_role(TopRole::kBooleanGetterSignature),
                          kJniCallStaticBooleanMethod) &
          0xff) != 0;
}
int32_t ask_int(GuestFrame& frame, GuestContext* ctx, TopRole method) {
  return static_cast<int32_t>(
      jni_call_static(frame, ctx, top_role(method), top_role(TopRole::kIntGetterSignature), kJniCallStaticIntMethod));
}

// The four boolean queries in order, then the count and its maximum.
Progress ask_progress(GuestFrame& frame, GuestContext* ctx) {
  Progress p{};
  // The answers of the first and the last query are dropped, but the calls are still made and keep
  // their place in the sequence.
  ask_boolean(frame, ctx, TopRole::kDownloadQueryFirst);
  p.success = ask_boolean(frame, ctx, TopRole::kDownloadSuccessMethod);
  p.running = ask_boolean(frame, ctx, TopRole::kDownloadRunningMethod);
  ask_boolean(frame, ctx, TopRole::kDownloadQueryLast);
  p.count = ask_int(frame, ctx, TopRole::kDownloadCountMethod);
  p.max = ask_int(frame, ctx, TopRole::kDownloadCountMaxMethod);
  return p;
}

float role_float(TopRole r, int32_t k) { return guest_read<float>(top_role(r) + 4ull * static_cast<uint32_t>(k)); }

// Raw resource n into the bytearray at `out`.
void load_resource(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t n, uint64_t out) {
  // The result comes back in registers and is stored in memory because the texture loader and
  // bytearray_free take an address. The old contents of `out` are overwritten without being freed,
  // so the caller must free or hand over the previous data first.
  call_args(frame, ctx, GameClass_LoadAppResourceFile, {self, n});
  guest_write<bytearray>(out, guest_bytearray_result(ctx));
}

// The screen's set-up: the three texture slots, the animation file and the
// eight characters.
void set_up(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t buffer) {
  const uint64_t manager = game_field(self, &GameClass::texture_manager);
  uint64_t slot[3];
  for (uint32_t n = 0; n < 3; ++n) slot[n] = call_args(frame, ctx, KelTextureManager_Get, {manager, n});
  // The textures and the animation file are loaded with memory list 1 selected; list 0 is selected
  // again at the end, which is reached with or without the resources.
  call_args(frame, ctx, setMemoryListType, {1});
  // Slot 0 gets a blank 16 by 16 texture and needs no resource; slots 1 and 2 are filled from the
  // raw resources of the same number.
  if (slot[0] != 0) call_args(frame, ctx, KelTexture_CreateTexture_size, {slot[0], 16, 16});
  for (uint32_t n = 1; n < 3; ++n) {
    load_resource(frame, ctx, self, n, buffer);
    if (guest_read<bytearray>(buffer).data == 0) continue;
    if (slot[n] != 0) call_args(frame, ctx, KelTexture_LoadTextureFromICPBuffer, {slot[n], buffer});
    // The raw bytes are freed even when there was no slot to load them into, since the next load
    // reuses the same buffer.
    call_args(frame, ctx, bytearray_free, {buffer});
  }
  // Resource 0 isn't freed here: its address, size and ownership flag move into the game object,
  // because the eight animations are bound to this data and go on using it.
  load_resource(frame, ctx, self, 0, buffer);
  const bytearray anm = guest_read<bytearray>(buffer);
  GameClass* g = game_of(self);
  g->download_anm_file = anm.data;
  g->download_anm_file_size = anm.size;
  g->download_anm_file_owned = anm.loaded ? 1 : 0;
  // Without the file the character records stay as they are, but the state still moves on to 1, so
  // the set-up isn't tried again.
  if (anm.data != 0) {
    const vector2 direction = guest_read<vector2>(top_role(TopRole::kDownloadDirection));
    for (int32_t k = 0; k < kDownloadCharas; ++k) {
      const uint64_t animation = animation_of(self, k);
      call_args(frame, ctx, KelAnmCtrl_SetAnimeData, {animation, anm.data, 0});
      // Characters 0, 2, 4 and 6 take their images from slot 1, the odd ones from slot 2.
      call_args(frame, ctx, KelAnmCtrl_SetImageList, {animation, 0, slot[k % 2 == 0 ? 1 : 2]});
      DownloadChara* c = chara(self, k);
      c->active = 0;
      // In mode 0 a character follows `direction` and its target isn't read; the target counts
      // once a tap sets mode 1.
      c->mode = 0;
      c->wait = 0;
      c->speed = role_float(TopRole::kDownloadSpeeds, k);
      const float y = role_float(TopRole::kDownloadHeights, k);
      c->position = {kStartX, y};
      c->target = {kTargetX, y};
      c->direction = direction;
      c->animation.speed = role_float(TopRole::kDownloadAnimeSpeeds, k);
      call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {animation, kStanding});
    }
  }
  call_args(frame, ctx, setMemoryListType, {0});
  game_of(self)->download_state = 1;
}

// vector2 operations on the character's vectors, as the game makes them.
float length_of(GuestFrame& frame, GuestContext* ctx, uint64_t v) {
  call_args(frame, ctx, vector2_Length, {v});
  return guest_float(ctx, 0);
}
// *out = *a - *b.
void difference(GuestFrame& frame, GuestContext* ctx, uint64_t out, uint64_t a, uint64_t b) {
  // The result is written after the call has read both operands, so `out` may be the same address
  // as `a` or `b`.
  call_args(frame, ctx, vector2_operator_sub, {a, b});
  guest_write<vector2>(out, {guest_float(ctx, 0), guest_float(ctx, 1)});
}

// The active character nearest to the tap walks to it.
void tap(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t point, uint64_t scratch) {
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  // The tap counts when the first touch is released, so a finger held down moves nobody.
  if (!guest_ptr<KelTouchPanel>(panel)->release[0]) return;
  call_args(frame, ctx, KelTouchPanel_GetPosition, {panel, 0});
  guest_write<vector2>(point, {guest_float(ctx, 0), guest_float(ctx, 1)});
  int32_t nearest = -1;
  float best = 3.40282347e38f;
  for (int32_t k = 0; k < kDownloadCharas; ++k) {
    if (chara(self, k)->active == 0) continue;
    difference(frame, ctx, scratch, point, chara_at(self, k) + offsetof(DownloadChara, position));
    const float d = length_of(frame, ctx, scratch);
    // A tie goes to the lower index: if characters 2 and 5 are both 50 units away, 2 is kept
    // because 50 < 50 fails. Character 0 may also equal the starting limit.
    if ((k == 0 && d <= best) || d < best) {
      best = d;
      nearest = k;
    }
  }
  if (nearest < 0) return;
  // The direction isn't set here; walk() derives it from the target on each step in mode 1. A
  // running wait isn't cut short, so a standing character sets off when its count reaches 0.
  chara(self, nearest)->target = guest_read<vector2>(point);
  chara(self, nearest)->mode = 1;
}

// Takes degrees in 0 .. 359, with y growing downwards: 46 .. 135 is down (6), 136 .. 225 left (7),
// 226 .. 315 up (5), and the rest, on both sides of 0, right (8).
int32_t walking_animation(int32_t angle) {
  if (angle < 46 || angle >= 316) return 8;
  if (angle <= 135) return 6;
  if (angle <= 225) return 7;
  return 5;
}

// A value past one limit comes back at the opposite one, while a value exactly on a limit stays:
// -49 becomes `high`, -48 is kept.
float wrap(float v, float high) { return v < kWrapLow ? high : v > high ? kWrapLow : v; }

// One step of character k.
void walk(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t k, uint64_t scratch) {
  const uint64_t at = chara_at(self, k);
  const uint64_t position = at + offsetof(DownloadChara, position), direction = at + offsetof(DownloadChara, direction);
  // While waiting, a character keeps its position and counts down; the wrap and the animation step
  // below still run for it.
  if (chara(self, k)->wait >= 1) {
    chara(self, k)->wait -= 1;
    if (k % 2 == 1) chara(self, k)->animation.anime_id = kStanding;
  } else {
    if (chara(self, k)->mode == 1) {
      difference(frame, ctx, scratch, at + offsetof(DownloadChara, target), position);
      // Only the copy in `direction` is normalized. `scratch` keeps the full difference, because
      // its length is the distance left for the arrival test.
      guest_write<vector2>(direction, guest_read<vector2>(scratch));
      call_args(frame, ctx, vector2_Normalize, {direction});
      // Arrival means that this step would go past the target. The move below is still made in
      // full: at speed 2 and 1 unit away, the character stops steering and ends 1 unit beyond the
      // target.
      if (chara(self, k)->speed > length_of(frame, ctx, scratch)) {
        if (k % 2 == 1) chara(self, k)->wait = kArrivalWait;
        // The last direction stays in place, so an even character walks straight on after
        // arriving, and an odd one does so after its wait.
        chara(self, k)->mode = 0;
      }
    }
    // vector2_Mul scales its operand in place, so the step is worked out in `scratch`; scaling
    // `direction` itself would change the speed from step to step.
    guest_write<vector2>(scratch, guest_read<vector2>(direction));
    call_args_float(frame, ctx, vector2_Mul, {scratch}, {chara(self, k)->speed});
    call_args(frame, ctx, vector2_operator_add_assign, {position, scratch});
    const vector2 dir = chara(self, k)->direction;
    call_args_float(frame, ctx, Atan2ToDeg, {}, {dir.y, dir.x});
    // Adding 360 before the remainder brings negative angles into the range walking_animation
    // expects: -90 becomes 270 (up), while 180 becomes 540 and then 180 again.
    const int32_t angle = arm::rem(arm::add(arm::f2i(guest_float(ctx, 0)), 360), 360);
    chara(self, k)->animation.anime_id = walking_animation(angle);
  }
  DownloadChara* c = chara(self, k);
  c->position.x = wrap(c->position.x, kWrapRight);
  c->position.y = wrap(c->position.y, kWrapBottom);
  call_args(frame, ctx, KelAnmCtrl_Exec, {animation_of(self, k)});
}

// A progress line at (16, y) in the current colour.
void progress_line(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, int32_t y, TopRole format,
                   std::initializer_list<uint64_t> args) {
  int n = 0;
  guest_set_pointer(ctx, n++, self);
  guest_set_pointer(ctx, n++, top_role(format));
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  frame.call(GameClass_sprintf);
  // The text is drawn at once, because the next progress line is formatted into the same text
  // buffer.
  call_args(frame, ctx, KelGraphics3D_DrawString, {g, guest_pointer(ctx, 0), 16, static_cast<uint32_t>(y), 9});
}

void font_shadow(uint64_t g, uint8_t on) {
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font != 0) guest_ptr<KelFont>(font)->shadow = on;
}

}  // namespace

// Raw resource n of the application; empty when the activity has none.
GUEST_NAMED(GameClass_LoadAppResourceFile, "GameClass::LoadAppResourceFile(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  const uint64_t method =
      jni_static_method(frame, ctx, top_role(TopRole::kRawResourceMethod), top_role(TopRole::kRawResourceSignature));
  const uint64_t array =
      jni_call(frame, ctx, kJniCallStaticObjectMethod, {engine_activity_class(), method, ctx->x[19]});
  const uint64_t out = frame.local(0);
  // The empty result is stored first, so a null array or null elements fall through to the return
  // with no data and size 0.
  guest_write<bytearray>(out, bytearray{});
  if (array != 0) {
    const int32_t length = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
    ctx->x[20] = jni_call(frame, ctx, kJniGetByteArrayElements, {array, 0});
    if (ctx->x[20] != 0) {
      call_args(frame, ctx, bytearray_new_byte, {out, static_cast<uint32_t>(length)});
      const bytearray b = guest_read<bytearray>(out);
      // The length copied is the size of the new bytearray, not the Java length, so nothing is
      // copied if no memory was obtained or the array is empty.
      if (b.data != 0 && b.size > 0) call_memcpy(frame, ctx, b.data, ctx->x[20], static_cast<uint32_t>(b.size));
      // The Java elements are released whether or not the copy could be made; what is returned is
      // the bytearray's own memory, which doesn't depend on them.
      jni_call(frame, ctx, kJniReleaseByteArrayElements, {array, ctx->x[20], 0});
    }
  }
  const bytearray b = guest_read<bytearray>(out);
  guest_return_bytearray(ctx, b.data, b.size, b.loaded);
}

// One step of the download screen: true while it goes on, false once the
// activity reports success.
GUEST_NAMED(GameClass_ResourceDownloadExec, "GameClass::ResourceDownloadExec(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const Progress p = ask_progress(frame, ctx);
  // Success is tested before anything else, so if the resources are already there, neither the
  // set-up nor the frame count runs.
  if (p.success) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t buffer = frame.local(0), point = frame.local(16), scratch = frame.local(32);
  if (game_of(self)->download_state == 0) {
    set_up(frame, ctx, self, buffer);
  } else if (game_of(self)->download_state == 1 && p.running && p.max >= 1) {
    // Characters join at eighths of the download: with max 80, q is 10, and a count of 35
    // activates 0 .. 3 (30 is reached, 40 isn't). Character 0 joins at count 0. With max below 8,
    // q is 0 and all eight join at once.
    const int32_t q = arm::div(p.max, 8);
    for (int32_t k = 0; k < kDownloadCharas; ++k) chara(self, k)->active = p.count >= arm::mul(k, q) ? 1 : 0;
    // The tap comes after the active flags, so a character that has just joined can be chosen, and
    // before the walk, so the chosen one turns in the same step.
    tap(frame, ctx, self, point, scratch);
    for (int32_t k = 0; k < kDownloadCharas; ++k)
      if (chara(self, k)->active != 0) walk(frame, ctx, self, k, scratch);
  }
  // Every step without success counts, the set-up step and idle steps included; the drawing takes
  // its dots from this number.
  game_of(self)->download_frames += 1;
  guest_return_bool(ctx, true);
}

// The characters over the white screen, lower ones in front, and the
// progress text with its dots.
GUEST_NAMED(GameClass_ResourceDownloadDraw, "GameClass::ResourceDownloadDraw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const Progress p = ask_progress(frame, ctx);
  const bool checking = ask_boolean(frame, ctx, TopRole::kFileCheckMethod);
  const int32_t checked = ask_int(frame, ctx, TopRole::kFileCheckCountMethod);
  const int32_t to_check = ask_int(frame, ctx, TopRole::kFileCheckMaxMethod);
  // The shadow is off for the progress text only; there is no return before it is switched on
  // again at the end.
  font_shadow(g, 0);
  if (game_of(self)->download_state == 1 && p.running && p.max >= 1) {
    const uint64_t sprites = game_field(self, &GameClass::sprite_manager);
    call_args(frame, ctx, KelSpriteManager_Reset, {sprites});
    for (int32_t k = 0; k < kDownloadCharas; ++k) {
      DownloadChara* c = chara(self, k);
      if (c->active == 0) continue;
      c->animation.position = {c->position.x, c->position.y, 0.0f};
      call_args(frame, ctx, KelSpriteManager_SetAnime,
                {sprites, animation_of(self, k), static_cast<uint32_t>(arm::f2i(c->position.y))});
    }
    call_args(frame, ctx, KelSpriteManager_Sort, {sprites});
    call_args(frame, ctx, KelSpriteManager_Draw, {sprites, g});
  }
  if (p.running) {
    guest_ptr<KelGraphics3D>(g)->color = 0x000000FF;
    // The dots advance every five frames and repeat after thirty: frame 12 gives 2, frame 29 gives
    // 5, frame 30 gives 0.
    int32_t dot = arm::rem(arm::div(game_of(self)->download_frames, 5), 6);
    // A negative frame count leaves a remainder of -5 .. -1, which would point in front of the
    // table; adding 6 brings it back to 1 .. 5.
    if (dot < 0) dot += 6;
    // The entries are eight bytes apart, and the address of the entry itself is passed to the
    // format; no pointer is read from it.
    const uint64_t dots = top_role(TopRole::kDownloadDots) + 8ull * static_cast<uint32_t>(dot);
    if (checking) {
      progress_line(frame, ctx, self, g, 24, TopRole::kFileCheckFormat, {dots});
      if (to_check >= 1)
        progress_line(frame, ctx, self, g, 40, TopRole::kFileCheckCountFormat,
                      {static_cast<uint32_t>(checked), static_cast<uint32_t>(to_check)});
    } else {
      progress_line(frame, ctx, self, g, 24, TopRole::kDownloadFormat, {dots});
      if (p.max >= 1)
        progress_line(frame, ctx, self, g, 40, TopRole::kDownloadCountFormat,
                      {static_cast<uint32_t>(p.count), static_cast<uint32_t>(p.max)});
    }
  }
  font_shadow(g, 1);
  guest_return_bool(ctx, true);
}

// Scene 6: the message on black; the back key writes the system block back.
GUEST_NAMED(GameClass_ErrorScene, "GameClass::ErrorScene()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(self);
  g->reserve_soft[0] = guest_read<int32_t>(top_role(TopRole::kErrorSoftButtons));
  g->reserve_soft[1] = guest_read<int32_t>(top_role(TopRole::kErrorSoftButtons) + 4);
  // The rest of the step runs after the back key too, so the message stays on the screen.
  if ((g->key_trigger & kBackKey) != 0) {
    game_flush_system_block(frame, ctx, self);
    call_args(frame, ctx, GameClass_terminate, {self});
  }
  const uint64_t sprite = game_field(self, &GameClass::sprite);
  // The box covers the whole 640 by 384 screen and is queued before the message.
  call_args(frame, ctx, SpriteClass_BoxFSet, {sprite, 0, 0, 640, 384, 0, 255});
  const uint64_t message = game_of(self)->error_message;
  if (message == 0) return;
  call_args(frame, ctx, setMemoryListType, {1});
  const uint64_t copy = call_args(frame, ctx, STRDUP_, {message});
  frame.call(resetMemoryListType);
  // If the copy can't be made, the step still shows the black box, just without its text.
  if (copy != 0)
    call_args(frame, ctx, SpriteClass_StrBreakSet_topleft, {sprite, copy, 228, 288, 1, static_cast<uint32_t>(-1)});
}
