// The JNI function table's slots as the tests of both engines see them: the
// numbers of the slots they call, and the slots both engines fill with a
// function of their own, by the function's name (the thirty static calls,
// three by mode, are left to the tests; every other slot holds a stub that
// stops the program). A header alone: the 1.1.3 engine's tests include it
// too.
#pragma once

#include <cstdint>

// Slot numbers of the JNI function table that the tests call.
enum JniTableSlot : uint32_t {
  kDefineClass = 5,
  kFindClass = 6,
  kThrowNew = 14,
  kFromReflectedMethod = 7,
  kNewGlobalRef = 21,
  kDeleteGlobalRef = 22,
  kDeleteLocalRef = 23,
  kNewLocalRef = 25,
  kGetObjectClass = 31,
  kGetStaticMethodID = 113,
  kCallStaticObjectMethod = 114,
  kCallStaticObjectMethodV = 115,
  kCallStaticObjectMethodA = 116,
  kCallStaticIntMethod = 129,
  kCallStaticLongMethod = 132,
  kCallStaticVoidMethod = 141,
  kNewStringUTF = 167,
  kGetStringUTFLength = 168,
  kGetStringUTFChars = 169,
  kGetArrayLength = 171,
  kNewByteArray = 176,
  kNewIntArray = 179,
  kGetByteArrayElements = 184,
  kGetIntArrayElements = 187,
  kGetByteArrayRegion = 200,
  kGetIntArrayRegion = 203,
  kSetByteArrayRegion = 208,
  kSetIntArrayRegion = 211,
  kGetPrimitiveArrayCritical = 222,
};

struct JniSlotRange {
  uint32_t first, last;
  const char* name;
};

inline constexpr JniSlotRange kJniSlotRanges[] = {
    {4, 4, "jni_zero"},
    {6, 6, "jni_find_class"},
    {15, 15, "jni_zero"},
    {16, 17, "jni_void"},
    {21, 21, "jni_new_global_ref"},
    {22, 22, "jni_delete_global_ref"},
    {23, 23, "jni_void"},
    {25, 25, "jni_new_local_ref"},
    {26, 26, "jni_zero"},
    {31, 31, "jni_identity"},
    {113, 113, "jni_get_static_method_id"},
    {167, 167, "jni_new_string_utf"},
    {168, 168, "jni_string_utf_len"},
    {169, 169, "jni_string_utf_chars"},
    {170, 170, "jni_void"},
    {171, 171, "jni_array_len"},
    {176, 176, "jni_new_byte_array"},
    {179, 179, "jni_new_int_array"},
    {184, 184, "jni_array_elems"},
    {187, 187, "jni_array_elems"},
    {222, 222, "jni_array_elems"},
    {192, 192, "jni_void"},
    {195, 195, "jni_void"},
    {223, 223, "jni_void"},
    {200, 200, "jni_get_byte_region"},
    {203, 203, "jni_get_int_region"},
    {208, 208, "jni_set_byte_region"},
    {211, 211, "jni_set_int_region"},
    {228, 228, "jni_zero"},
};
