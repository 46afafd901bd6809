// The JNI environment the game's native code runs in: a 240-slot function
// table of guest thunks, the objects behind every jobject, their lifetime,
// and the Java-side state the activity methods answer from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/java_state.h"

struct GuestContext;

enum JniKind : uint32_t {
  kJniClass = 1,
  kJniString = 2,
  kJniByteArray = 3,
  kJniIntArray = 4,
  kJniMethodId = 5,
};

// The record behind every jobject, jclass, jstring, array and jmethodID.
struct JniObject {
  uint32_t kind;
  int32_t length;  // string bytes or array elements
  char* text;      // class name, string text (terminated), method name
  char* text2;     // method signature
  void* data;      // array storage, one element more than the length
  uint32_t global_refs;
  uint32_t stamp;  // frame count when made or last referenced locally
  JniObject* next;
};
static_assert(sizeof(JniObject) == 48);
static_assert(offsetof(JniObject, text) == 8);
static_assert(offsetof(JniObject, data) == 24);
static_assert(offsetof(JniObject, global_refs) == 32);
static_assert(offsetof(JniObject, next) == 40);

constexpr int kJniSlots = 240;
constexpr const char* kJniActivityClass = "com/orvane/android_googleplay/tsl_gp/MainActivity";

// Builds the table and the activity object (once) and fixes the language.
void jni_env_build();
// Guest address of the JNIEnv (a pointer to the table).
uint64_t jni_env();
JniObject* jni_activity();
// Guest address of the table's first slot.
uint64_t jni_env_table();

// A zeroed object of the kind, stamped and counted live; null when the
// allocation fails.
JniObject* jni_object_new(uint32_t kind);
JniObject* jni_byte_array_from(const void* bytes, int64_t length);
JniObject* jni_string_from(const char* text);
JniObject* jni_int_array_new(int64_t length);

// Once after every game frame: objects without global references that are
// older than 60 frames are freed.
void jni_frame_cleanup();
// The "jnistats:" line every 3,600 frames while TRX_JNI_STATS begins with '1'.
void jni_stats_print(int frame);
// Whether an object is on the live list (for diagnostics and tests).
bool jni_object_is_live(const JniObject* object);
int64_t jni_live_count();
int64_t jni_array_bytes();

// ---- Java state ----------------------------------------------------------
void java_paths_set(const char* files, const char* storage, const char* raw);
void java_data_file_set(const char* path);
const char* java_files_path();
const char* java_storage_path();
const char* java_raw_path();
const char* java_data_file();
// Stores the language getLanguage answers; ignored while TRX_LANG is set
// (read when the environment is built).
void java_language_set(int language);
void java_back_key();
bool java_back_assigned();
void java_set_back_assigned(bool on);
uint32_t java_take_key_bits();
void java_clear_key_bits();

// Forgets every object and all Java state (tests only).
void jni_reset_for_tests();
