// The static Java methods of the 32-bit game's activity
// (com/orvane/android_googleplay/tsl_gp/MainActivity), answered by the host:
// CallStatic<Type>Method reads the arguments by the method's JNI signature,
// answers by its name and writes the answer as the return type asks. Method
// ids and every object passed in or out are the JNI objects of
// engine113/jni113.h.
#pragma once

#include <cstdint>

struct GuestContext113;

// The arguments of a static call in signature order, at most 16: D and F
// as a double's bits, J as a 64-bit integer, every other type (objects and
// arrays as one reference) as a zero-extended u32.
constexpr int kJavaArgs113 = 16;
struct JavaArgs113 {
  uint64_t value[kJavaArgs113];
  char type[kJavaArgs113];  // the signature's letter; 'L' for objects and arrays
  int count;
};
// Mode 0: CallStatic<Type>Method(env, class, id, ...): r3, then the stack
// words (a 64-bit value at an even word); 1: the V form, a va_list at r3
// (a 64-bit value at a multiple of 8); 2: the A form, jvalues of 8 bytes at
// r3 (F a 4-byte float).
void java_call_args_113(GuestContext113* ctx, int mode, const char* signature, JavaArgs113* out);

// The body of the thirty CallStatic*Method slots: the method id at r2 (fatal
// "bad JNI handle %#x", or "CallStatic*Method with a bad method id" for
// another kind), the answer in r0 (and r1 for D and J).
void java_call_static_113(GuestContext113* ctx, int mode);

// loadTexture: an int array {width, height, pixels as alpha << 24 | RGB},
// or {1, 1, 0} for handle 0, bytes that are no image, or an image too large
// for the guest heap.
uint32_t java_load_texture_113(uint32_t handle);
// loadRawResourceBuffer's reader: a byte array of the whole file; 0 when it
// cannot be opened or is too large for the guest heap.
uint32_t java_read_file_113(const char* path);

// The raw resource files by index.
constexpr int kJavaRawResources113 = 3;
extern const char* const java_raw_resource_names_113[kJavaRawResources113];
