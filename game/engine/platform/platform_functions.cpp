// The platform functions: screen and touch panel from the current view, the
// device language, the memory figures, the identity, version and binary-code
// texts, the clipboard, the wall clock in milliseconds and the seeded random
// numbers. Every Java call looks its static method up anew.
//
// Safe forms: GetUUID copies at most 255 bytes of the identity file (which
// the player can edit) and reads its first byte only when it has one; Java
// texts that do not fit the 256- or 64-byte buffers are cut to them. Without
// a current view GetTouchInfo answers null.
#include <cstring>

#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/platform_state.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/time_shims.guest.h"

using namespace engine;

namespace {

constexpr int kLanguageCount = 9;
constexpr int32_t kDefaultLanguageType = 1;

KelView* current_view() {
  const uint64_t view = graphics_state().view;
  if (view == 0) guest_fatal("the screen size is asked before the engine view exists");
  return guest_ptr<KelView>(view);
}

uint64_t role(PlatformRole r) { return platform_role(r); }

// clock_gettime(0) into the 16-byte local at `ts`: seconds x 1000 plus the
// milliseconds of the nanoseconds, or 0 when the clock fails.
int64_t wall_millis(GuestFrame& frame, GuestContext* ctx, uint64_t ts) {
  guest_set_word(ctx, 0, 0);
  guest_set_pointer(ctx, 1, ts);
  frame.call(libc_clock_gettime);
  if (guest_int(ctx, 0) != 0) return 0;
  const int64_t seconds = guest_read<int64_t>(ts);
  const int64_t nanoseconds = guest_read<int64_t>(ts + 8);
  return static_cast<int64_t>(static_cast<uint64_t>(seconds) * 1000u +
                              static_cast<uint64_t>(nanoseconds / 1000000 % 1000));
}

// Seeds the C library's generator once per run, from the wall clock.
void seed_once(GuestFrame& frame, GuestContext* ctx, uint64_t ts) {
  if (platform_state().rand_seeded) return;
  platform_state().rand_seeded = true;
  const uint32_t seed = static_cast<uint32_t>(wall_millis(frame, ctx, ts));
  guest_set_word(ctx, 0, seed);
  frame.call(libc_srand_shim);
}

int32_t draw(GuestFrame& frame, GuestContext* ctx) {
  frame.call(libc_rand_shim);
  return guest_int(ctx, 0);
}

int64_t java_long(GuestFrame& frame, GuestContext* ctx, PlatformRole method) {
  return static_cast<int64_t>(
      jni_call_static(frame, ctx, role(method), role(PlatformRole::kLongSignature), kJniCallStaticLongMethod));
}

// GetVersionCode and GetBinaryCode: the buffer cleared, then filled from the
// Java method's byte array; null for a null array.
void java_text(GuestContext* ctx, GuestNamedPlace* self, PlatformRole method, char* buffer) {
  GuestFrame frame(ctx, self, 16);
  call_memset(frame, ctx, guest_addr(buffer), 0, kVersionSize);
  const uint64_t array =
      jni_call_static(frame, ctx, role(method), role(PlatformRole::kByteArraySignature), kJniCallStaticObjectMethod);
  if (array == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  jni_copy_byte_array_cut(frame, ctx, array, guest_addr(buffer), kVersionSize);
  guest_return_pointer(ctx, guest_addr(buffer));
}

}  // namespace

// ---- Screen and device -----------------------------------------------------------

GUEST_NAMED(GetTouchInfo, "GetTouchInfo()") {
  const uint64_t view = graphics_state().view;
  guest_return_pointer(ctx, view != 0 ? view + offsetof(KelView, touch_panel) : 0);
}

GUEST_NAMED(GetScreenWidth, "GetScreenWidth()") {
  guest_return_word(ctx, static_cast<uint32_t>(current_view()->width));
}

GUEST_NAMED(GetScreenHeight, "GetScreenHeight()") {
  guest_return_word(ctx, static_cast<uint32_t>(current_view()->height));
}

GUEST_NAMED(IsIPad, "IsIPad()") { guest_return_bool(ctx, false); }

// The language table's entry for the Java side's number 0..8; 1 for any other.
GUEST_NAMED(GetLanguageType, "GetLanguageType()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t number = static_cast<uint32_t>(jni_call_static(
      frame, ctx, role(PlatformRole::kLanguageMethod), role(PlatformRole::kIntSignature), kJniCallStaticIntMethod));
  const int32_t type = number < kLanguageCount ? guest_read<int32_t>(role(PlatformRole::kLanguageTable) + 4ull * number)
                                               : kDefaultLanguageType;
  guest_return_word(ctx, static_cast<uint32_t>(type));
}

GUEST_NAMED(getFreeMemorySize, "getFreeMemorySize()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_int64(ctx, java_long(frame, ctx, PlatformRole::kFreeMemoryMethod));
}

// Total less free, asked in that order.
GUEST_NAMED(getUseMemorySize, "getUseMemorySize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const int64_t total = java_long(frame, ctx, PlatformRole::kTotalMemoryMethod);
  const int64_t free = java_long(frame, ctx, PlatformRole::kFreeMemoryMethod);
  guest_return_int64(ctx, arm::sub(total, free));
}

// ---- Identity, version and clipboard -----------------------------------------------

// The identity buffer cleared; the identity file made with 256 bytes (an
// existing file of that size is kept).
GUEST_NAMED(CreateUUIDFile, "CreateUUIDFile()") {
  GuestFrame frame(ctx, kPlace, 16);
  call_memset(frame, ctx, guest_addr(platform_state().identity), 0, kIdentitySize);
  guest_set_pointer(ctx, 0, role(PlatformRole::kIdentityFile));
  guest_set_word(ctx, 1, kIdentitySize);
  frame.call(makeSaveFile);
  guest_return_bool(ctx, (guest_uint(ctx, 0) & 0xff) != 0);
}

// The identity from the identity file, or from the Java side when the file
// holds none yet (empty, or a first byte of 0), which is then written back.
// The int that loadSaveFile throws for a missing or unreadable file passes to
// the caller with the buffer untouched.
GUEST_NAMED(GetUUID, "GetUUID()") {
  GuestFrame frame(ctx, kPlace, 16 + sizeof(bytearray));
  const uint64_t name = role(PlatformRole::kIdentityFile);
  const uint64_t buffer = guest_addr(platform_state().identity);
  guest_set_pointer(ctx, 0, name);
  frame.call(loadSaveFile);
  const bytearray loaded = guest_bytearray_result(ctx);
  const uint64_t local = frame.local(0);
  guest_write<bytearray>(local, loaded);
  call_memset(frame, ctx, buffer, 0, kIdentitySize);
  const bool has_identity = loaded.data != 0 && loaded.size > 0 && guest_read<uint8_t>(loaded.data) != 0;
  if (has_identity) {
    const uint64_t n =
        static_cast<uint32_t>(loaded.size) < kIdentitySize ? static_cast<uint32_t>(loaded.size) : kIdentitySize - 1;
    call_memcpy(frame, ctx, buffer, loaded.data, n);
  }
  guest_set_pointer(ctx, 0, local);
  frame.call(bytearray_free);
  if (has_identity) {
    guest_return_pointer(ctx, buffer);
    return;
  }
  const uint64_t array = jni_call_static(frame, ctx, role(PlatformRole::kIdentityMethod),
                                         role(PlatformRole::kByteArraySignature), kJniCallStaticObjectMethod);
  if (array == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  jni_copy_byte_array_cut(frame, ctx, array, buffer, kIdentitySize);
  guest_set_pointer(ctx, 0, name);
  guest_set_pointer(ctx, 1, buffer);
  guest_set_word(ctx, 2, kIdentitySize);
  guest_set_pointer(ctx, 3, 0);
  frame.call(saveFile);
  guest_return_pointer(ctx, buffer);
}

GUEST_NAMED(GetVersionCode, "GetVersionCode()") {
  java_text(ctx, kPlace, PlatformRole::kVersionMethod, platform_state().version);
}

GUEST_NAMED(GetBinaryCode, "GetBinaryCode()") {
  java_text(ctx, kPlace, PlatformRole::kBinaryCodeMethod, platform_state().binary_code);
}

// The Java side's clipboard method's answer.
GUEST_NAMED(SetClipBoard, "SetClipBoard(char*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t text = guest_pointer(ctx, 0);
  const uint64_t method =
      jni_static_method(frame, ctx, role(PlatformRole::kClipboardMethod), role(PlatformRole::kClipboardSignature));
  const uint64_t string = jni_call(frame, ctx, kJniNewStringUTF, {text});
  const uint64_t answer = jni_call(frame, ctx, kJniCallStaticBooleanMethod, {engine_activity_class(), method, string});
  guest_return_bool(ctx, (answer & 0xff) != 0);
}

// ---- Time and random numbers ----------------------------------------------------------

GUEST_NAMED(GetCurrentTimeMillis, "GetCurrentTimeMillis()") {
  GuestFrame frame(ctx, kPlace, 32);
  guest_return_int64(ctx, wall_millis(frame, ctx, frame.local(0)));
}

GUEST_NAMED(GetRand, "GetRand()") {
  GuestFrame frame(ctx, kPlace, 32);
  seed_once(frame, ctx, frame.local(0));
  guest_return_word(ctx, static_cast<uint32_t>(draw(frame, ctx)));
}

// 0 for n = 0 without a draw; otherwise a draw, masked to 31 bits, remainder n
// (truncating): 0..n-1 for n > 0.
GUEST_NAMED(GetRandRange, "GetRandRange(int)") {
  const int32_t n = guest_int(ctx, 0);
  if (n == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  GuestFrame frame(ctx, kPlace, 32);
  seed_once(frame, ctx, frame.local(0));
  const int32_t r = draw(frame, ctx) & 0x7fffffff;
  guest_return_word(ctx, static_cast<uint32_t>(arm::rem(r, n)));
}
