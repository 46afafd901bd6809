// Calls of the JNI functions, made from translated code as the game's code
// makes them: the environment pointer the game's JNI init entry stored in
// x0, the function read from the environment's table, and an indirect call
// through the caller's guest stack frame.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_provider.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

namespace engine {

// Slots of the JNI function table.
enum JniSlot : int {
  kJniFindClass = 6,
  kJniThrowNew = 14,
  kJniGetStaticMethodID = 113,
  kJniCallStaticObjectMethod = 114,
  kJniCallStaticBooleanMethod = 117,
  kJniCallStaticIntMethod = 129,
  kJniCallStaticLongMethod = 132,
  kJniCallStaticVoidMethod = 141,
  kJniCallStaticVoidMethodV = 142,
  kJniNewStringUTF = 167,
  kJniGetStringUTFChars = 169,
  kJniReleaseStringUTFChars = 170,
  kJniGetArrayLength = 171,
  kJniNewByteArray = 176,
  kJniGetByteArrayElements = 184,
  kJniGetIntArrayElements = 187,
  kJniReleaseByteArrayElements = 192,
  kJniReleaseIntArrayElements = 195,
  kJniSetByteArrayRegion = 208,
};

// JNI function `slot` with (env, args...); x0 afterwards.
inline uint64_t jni_call(GuestFrame& frame, GuestContext* ctx, int slot, std::initializer_list<uint64_t> args) {
  const uint64_t env = engine_jni_env();
  guest_set_pointer(ctx, 0, env);
  int n = 1;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  frame.call_indirect(guest_read<uint64_t>(guest_read<uint64_t>(env) + 8ull * slot));
  return guest_pointer(ctx, 0);
}

// GetStaticMethodID on the stored activity class; name and signature are
// guest addresses of texts.
inline uint64_t jni_static_method(GuestFrame& frame, GuestContext* ctx, uint64_t name, uint64_t signature) {
  return jni_call(frame, ctx, kJniGetStaticMethodID, {engine_activity_class(), name, signature});
}

// A static method of the activity without arguments, looked up and called
// with CallStatic<type>Method (`call_slot`): x0 afterwards.
inline uint64_t jni_call_static(GuestFrame& frame, GuestContext* ctx, uint64_t name, uint64_t signature,
                                int call_slot) {
  const uint64_t method = jni_static_method(frame, ctx, name, signature);
  return jni_call(frame, ctx, call_slot, {engine_activity_class(), method});
}

// The JNI header's variadic wrappers (_JNIEnv::CallStatic<type>Method(clazz,
// method, ...)) as the compiler builds them: va_start saves x3..x7 and
// q0..q7 into register save areas, and the ...V form of `slot` gets a
// va_list over them. `area` is kJniVaAreaSize bytes of the caller's frame;
// the arguments are already in x3.., the stack arguments at sp.
constexpr uint64_t kJniVaGrSize = 5 * 8, kJniVaVrSize = 8 * 16;
constexpr uint64_t kJniVaAreaSize = kJniVaGrSize + kJniVaVrSize + sizeof(GuestVaList);
inline uint64_t jni_call_static_variadic(GuestFrame& frame, GuestContext* ctx, int slot, uint64_t method,
                                         uint64_t area) {
  const uint64_t gr_top = area + kJniVaGrSize, vr_top = gr_top + kJniVaVrSize;
  for (int r = 3; r <= 7; ++r) guest_write<uint64_t>(area + 8ull * (r - 3), ctx->x[r]);
  for (int v = 0; v < 8; ++v) {
    guest_write<uint64_t>(gr_top + 16ull * v, ctx->v[v].d[0]);
    guest_write<uint64_t>(gr_top + 16ull * v + 8, ctx->v[v].d[1]);
  }
  const GuestVaList va{ctx->sp, gr_top, vr_top, -static_cast<int32_t>(kJniVaGrSize),
                       -static_cast<int32_t>(kJniVaVrSize)};
  guest_write<GuestVaList>(vr_top, va);
  return jni_call(frame, ctx, slot, {engine_activity_class(), method, vr_top});
}

// Copies the bytes of a Java byte array to `buffer` with a NUL after them
// (GetArrayLength, GetByteArrayElements, ReleaseByteArrayElements with mode
// 0). Bytes that do not fit `capacity` with their NUL are not copied: false,
// and the buffer is not written.
inline bool jni_copy_byte_array(GuestFrame& frame, GuestContext* ctx, uint64_t array, uint64_t buffer,
                                uint32_t capacity) {
  const int32_t length = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
  if (length < 0 || static_cast<uint32_t>(length) >= capacity) return false;
  const uint64_t elements = jni_call(frame, ctx, kJniGetByteArrayElements, {array, 0});
  if (length > 0) call_memcpy(frame, ctx, buffer, elements, static_cast<uint64_t>(length));
  guest_write<uint8_t>(buffer + static_cast<uint64_t>(length), 0);
  jni_call(frame, ctx, kJniReleaseByteArrayElements, {array, elements, 0});
  return true;
}

// As jni_copy_byte_array, but bytes that do not fit `capacity` with their
// NUL are cut: at most capacity - 1 bytes and the NUL are written.
inline void jni_copy_byte_array_cut(GuestFrame& frame, GuestContext* ctx, uint64_t array, uint64_t buffer,
                                    uint32_t capacity) {
  int32_t length = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
  if (length < 0) length = 0;
  const uint64_t n = static_cast<uint32_t>(length) < capacity ? static_cast<uint32_t>(length) : capacity - 1;
  const uint64_t elements = jni_call(frame, ctx, kJniGetByteArrayElements, {array, 0});
  if (n > 0 && elements != 0) call_memcpy(frame, ctx, buffer, elements, n);
  guest_write<uint8_t>(buffer + (elements != 0 ? n : 0), 0);
  jni_call(frame, ctx, kJniReleaseByteArrayElements, {array, elements, 0});
}

}  // namespace engine
