// The JNI environment of the 32-bit game: a table of JNI objects addressed
// by small integer handles, the JNIEnv with its 240-slot function table of
// supervisor-call stubs in guest memory, the JNI functions the game uses
// (classes, references, method ids, strings, byte and int arrays), the
// collection of local references by age once a frame, and a statistics
// line. The Java methods themselves are engine113/java113.h.
//
// Every guest-visible value is 32-bit: handles, guest addresses, lengths. A
// handle is its table index x 16 (0x10 .. 0xFFFF0); 0 is null. Every
// failure is fatal (guest_fatal_113): "bad JNI handle %#x" for a handle that
// does not name a live object of the kind asked for, "JNI object table full",
// "JNI function not implemented: %s (lr %#x)".
#pragma once

#include <cstdint>

enum JniObjectKind113 : uint32_t {
  kJniClass113 = 1,
  kJniString113 = 2,
  kJniByteArray113 = 3,
  kJniIntArray113 = 4,
  kJniMethodId113 = 5,
};

// One per JNI object, on the host heap.
struct JniObject113 {
  uint32_t kind;         // a JniObjectKind113
  int32_t length;        // strings: bytes without the terminator; arrays: elements
  char* text;            // class name, method name or the string's text (host copy)
  char* signature;       // a method id's JNI signature; null otherwise
  uint32_t guest_data;   // the string's guest copy or the array's elements; 0 otherwise
  int32_t global_refs;   // live NewGlobalRefs
  uint32_t tick;         // the JNI tick when made or last refreshed
  uint32_t table_index;  // its slot in the handle table
  JniObject113* next;    // the live list
};

constexpr uint32_t kJniSlots113 = 240;
constexpr uint32_t kJniHandleSlots113 = 65536;  // index 0 is never used
constexpr uint32_t kJniMethodIds113 = 256;
// Objects without global references live while tick - their tick <= 60.
constexpr uint32_t kJniCollectAge113 = 60;

// Builds the environment, once, before the game's initialisers: the four
// paths (each cut to its buffer: 1,024, 1,024, 256, 1,024 bytes), the
// language (TRX_LANG's number when set, else the one stored before), the
// activity class, the table and the JNIEnv.
void jni_env_init_113(const char* files_path, const char* storage_path, const char* pack_file, const char* raw_folder);
// Guest address of the JNIEnv (a cell holding the table's address).
uint32_t jni_env_113();
// Handle of the activity class, passed to the game's entry points.
uint32_t java_activity_113();
// The language getLanguage answers (initially 1).
void java_language_set_113(int language);
int java_language_113();
const char* java_files_path_113();
const char* java_storage_path_113();
const char* java_pack_file_113();
const char* java_raw_folder_113();

// A zeroed object of the kind, in the first free slot from the last one
// taken on; its handle.
uint32_t jni_handle_new_113(uint32_t kind);
// The object of a handle; fatal "bad JNI handle %#x" when it names none.
JniObject113* jni_handle_get_113(uint32_t handle);
// The same, also fatal when the object is not of that kind.
JniObject113* jni_handle_get_kind_113(uint32_t handle, uint32_t kind);

// Once a frame: the tick goes up and the objects past their age are freed.
void jni_frame_collect_113();
// The "jnistats:" line of a frame.
void jni_stats_log_113(int frame);

// The makers (each answers a handle). A string's text is copied to the host
// and, terminated, to the guest heap. A byte array holds `capacity` bytes
// when length < capacity, else length + 1, the bytes (when given) copied and
// a zero byte after them; the rest is not cleared. An int array holds n + 1
// zeroed elements. A length the heap cannot hold is fatal, as the heap's
// exhaustion is.
uint32_t java_new_string_113(const char* text);
uint32_t java_new_byte_array_113(const void* bytes, int32_t length, int64_t capacity);
uint32_t java_new_int_array_113(int64_t n);
// The same for the Java methods' own results: 0 instead of stopping when
// the array is too large for the guest heap (the caller logs it).
uint32_t java_try_new_byte_array_113(const void* bytes, int64_t length, int64_t capacity);
uint32_t java_try_new_int_array_113(int64_t n);

struct JniCounters113 {
  int32_t live;          // objects in the table
  int64_t made;          // objects made
  int64_t array_bytes;   // per byte array length + 1, per int array (length + 1) x 4
  uint32_t tick;         // the JNI tick
  uint32_t method_ids;   // handles in the method-id list
  uint32_t off_main[8];  // objects made off the main thread, by kind (statistics on)
};
JniCounters113 jni_counters_113();

#if TRX_TEST_HOOKS
// Test builds: frees every object and forgets the environment, the
// counters, the switches and the main thread, so that jni_env_init_113 may
// run again (its stubs are registered again).
void jni_test_reset_113();
#endif
