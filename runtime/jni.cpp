/*
 * Gives the guest a JNI environment whose functions run on the host. jni_env_build fills the
 * function table, and the guest reaches it through the pointer from jni_env. The table functions
 * take their arguments from the guest registers and work on JniObject records, whose references
 * are plain addresses. New objects other than method ids join a live list that jni_frame_cleanup
 * ages and sweeps, while global references hold an object back. One lock guards the lists, counts
 * and frame number. The paths, back key and language settings that the Java methods use are
 * handled here as well.
 */
#include "runtime/jni.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "runtime/copy_cut.h"
#include "runtime/guest.h"
#include "runtime/host_layer.h"
#include "runtime/java_methods.h"
#include "runtime/log.h"

namespace {

using JniLock = std::lock_guard<RecursiveMutex>;

struct JniState {
  // Recursive because GetStaticMethodID holds it while jni_object_new takes it again; a plain
  // mutex would deadlock there.
  RecursiveMutex lock;
  uint64_t table[kJniSlots + 1];  // the slots, then the JNIEnv (a pointer to them)
  bool built = false;
  JniObject* activity = nullptr;
  JniObject* live = nullptr;
  uint32_t frame = 0;
  int64_t live_count = 0;
  int64_t array_bytes = 0;
  JniObject* methods[256];
  int method_count = 0;
  // Every method id made, cached or not, linked through `next`: the program
  // never frees one; the test reset does.
  JniObject* method_ids = nullptr;
  bool stats_read = false;
  bool stats = false;
  bool have_main_thread = false;
  std::thread::id main_thread;
  bool other_thread_reported[6] = {};
};

JniState& S() {
  static JniState state;
  return state;
}

bool stats_on() {
  JniState& s = S();
  if (!s.stats_read) {
    const char* v = std::getenv("TRX_JNI_STATS");
    s.stats = v != nullptr && v[0] == '1';
    s.stats_read = true;
  }
  return s.stats;
}

// Filling freed objects with a pattern makes a use after free show at once.
bool poison_on() {
  static const bool on = [] {
#if TRX_TEST_HOOKS
    return std::getenv("TRX_JNI_POISON") != nullptr;
#else
    log_test_hook_ignored("TRX_JNI_POISON");
    return false;
#endif
  }();
  return on;
}

// Counts the spare element that array_new adds: 10 ints take 44 bytes and 10 bytes take 11. Other
// kinds have no array data and count 0.
int64_t storage_bytes(const JniObject* o) {
  if (o->kind == kJniByteArray) return int64_t{o->length} + 1;
  if (o->kind == kJniIntArray) return 4 * int64_t{o->length} + 4;
  return 0;
}

// The caller takes the object off its list first, as its next pointer is gone afterwards. The
// contents are filled before the record, since their sizes and pointers are read from it.
void free_object(JniObject* o) {
  if (poison_on()) {
    if (o->text) std::memset(o->text, 0xdd, std::strlen(o->text));
    if (o->data) std::memset(o->data, 0xdd, static_cast<size_t>(storage_bytes(o)));
  }
  std::free(o->text);
  std::free(o->text2);
  std::free(o->data);
  if (poison_on()) std::memset(o, 0xdd, sizeof *o);
  std::free(o);
}

char* copy_text(const char* text) {
  if (text == nullptr) text = "";
  size_t n = std::strlen(text);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p != nullptr) std::memcpy(p, text, n + 1);
  return p;
}

JniObject* as_object(uint64_t guest) { return reinterpret_cast<JniObject*>(guest); }

// An array of the kind with a valid element range, or null (logged).
JniObject* region_array(uint64_t guest, uint32_t kind, int32_t start, int32_t count, const char* what) {
  JniObject* a = as_object(guest);
  if (a == nullptr || a->kind != kind) {
    log_printf("[jni] %s on %s\n", what, a == nullptr ? "a null array" : "an object of another kind");
    return nullptr;
  }
  // The sum is taken in 64 bits because start + count can pass the int32_t range. In an array of
  // 10, (6, 4) passes, (8, 4) fails as 12 > 10, and (10, 0) passes.
  if (start < 0 || count < 0 || int64_t{start} + count > a->length) {
    log_printf("[jni] %s(%d, %d) outside an array of %d elements: nothing copied\n", what, start, count, a->length);
    return nullptr;
  }
  return a;
}

// ---- The table's host functions (x0 = env, arguments from x1) ----------------

void jni_zero(GuestContext* ctx, uint64_t) { ctx->x[0] = 0; }
void jni_void(GuestContext*, uint64_t) {}
// GetObjectClass gives the object itself as its class; GetStaticMethodID doesn't look at the class
// it is handed.
void jni_identity(GuestContext* ctx, uint64_t) { guest_return_pointer(ctx, guest_pointer(ctx, 1)); }

void jni_unimpl(GuestContext*, uint64_t) { guest_fatal("JNI function not implemented (see the [jni] slot log)"); }

void jni_find_class(GuestContext* ctx, uint64_t) {
  const char* name = guest_ptr<const char>(ctx->x[1]);
  if (name != nullptr && std::strcmp(name, kJniActivityClass) == 0) {
    guest_return_pointer(ctx, guest_addr(S().activity));
    return;
  }
  JniObject* o = jni_object_new(kJniClass);
  if (o != nullptr && (o->text = copy_text(name)) == nullptr) {
    log_printf("[jni] FindClass: out of memory\n");
    o = nullptr;  // freed by the next sweeps
  }
  guest_return_pointer(ctx, guest_addr(o));
}

// The Java exception the native call would raise on return: logged with
// its class and message; 0 (raised).
void jni_throw_new(GuestContext* ctx, uint64_t) {
  // No pending exception is kept, so ExceptionOccurred and ExceptionCheck, slots 15 and 228, go on
  // answering 0.
  const JniObject* klass = as_object(ctx->x[1]);
  const char* message = guest_ptr<const char>(ctx->x[2]);
  log_printf("[jni] ThrowNew %s: %s\n", klass != nullptr && klass->text != nullptr ? klass->text : "<no class>",
             message != nullptr ? message : "<null>");
  ctx->x[0] = 0;
}

// The global reference is the same address as the object; the count alone marks it, and while it
// is above 0 the sweep passes over the object.
void jni_new_global_ref(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  if (o != nullptr) {
    JniLock lock(S().lock);
    ++o->global_refs;
  }
  guest_return_pointer(ctx, guest_addr(o));
}

void jni_delete_global_ref(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  if (o == nullptr) return;
  JniLock lock(S().lock);
  // Restarting the age here gives the object its 60 frames of grace again; with its old stamp the
  // next sweep could free it while the game still uses a local reference. A delete at count 0
  // changes nothing.
  if (o->global_refs > 0 && --o->global_refs == 0) o->stamp = S().frame;
}

void jni_new_local_ref(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  if (o != nullptr) {
    JniLock lock(S().lock);
    if (o->global_refs == 0) o->stamp = S().frame;
  }
  guest_return_pointer(ctx, guest_addr(o));
}

void jni_get_static_method_id(GuestContext* ctx, uint64_t) {
  const char* name = guest_ptr<const char>(ctx->x[2]);
  const char* sig = guest_ptr<const char>(ctx->x[3]);
  if (name == nullptr || sig == nullptr) {
    log_printf("[jni] GetStaticMethodID without a name or signature\n");
    ctx->x[0] = 0;
    return;
  }
  JniState& s = S();
  JniLock lock(s.lock);
  // The same name and signature give the same id. The signature counts because overloads share a
  // name and java_call_args parses by it.
  for (int i = 0; i < s.method_count; ++i) {
    if (std::strcmp(s.methods[i]->text, name) == 0 && std::strcmp(s.methods[i]->text2, sig) == 0) {
      guest_return_pointer(ctx, guest_addr(s.methods[i]));
      return;
    }
  }
  JniObject* m = jni_object_new(kJniMethodId);
  if (m == nullptr || (m->text = copy_text(name)) == nullptr || (m->text2 = copy_text(sig)) == nullptr) {
    log_printf("[jni] GetStaticMethodID(%s%s): out of memory\n", name, sig);
    ctx->x[0] = 0;  // a method id is never freed; a half-made one is simply dropped
    return;
  }
  if (s.method_count < 256) s.methods[s.method_count++] = m;
  guest_return_pointer(ctx, guest_addr(m));
}

void jni_call_static(GuestContext* ctx, uint64_t) { java_call_static(ctx, 0); }
void jni_call_static_v(GuestContext* ctx, uint64_t) { java_call_static(ctx, 1); }
void jni_call_static_a(GuestContext* ctx, uint64_t) { java_call_static(ctx, 2); }

void jni_new_string_utf(GuestContext* ctx, uint64_t) {
  const char* text = guest_ptr<const char>(ctx->x[1]);
  guest_return_pointer(ctx, text == nullptr ? 0 : guest_addr(jni_string_from(text)));
}

void jni_string_utf_len(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  guest_return_int(ctx, o != nullptr && o->kind == kJniString ? o->length : 0);
}

void jni_string_utf_chars(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  // The isCopy flag is 0 because the guest gets the object's own text, not a copy. Releasing it is
  // a no-op in the table; the pointer lasts as long as the object.
  if (ctx->x[2] != 0) guest_write<uint8_t>(ctx->x[2], 0);
  guest_return_pointer(ctx, o != nullptr && o->kind == kJniString ? guest_addr(o->text) : 0);
}

void jni_array_len(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  bool array = o != nullptr && (o->kind == kJniByteArray || o->kind == kJniIntArray);
  guest_return_int(ctx, array ? o->length : 0);
}

void jni_new_byte_array(GuestContext* ctx, uint64_t) {
  guest_return_pointer(ctx, guest_addr(jni_byte_array_from(nullptr, guest_int(ctx, 1))));
}

void jni_new_int_array(GuestContext* ctx, uint64_t) {
  guest_return_pointer(ctx, guest_addr(jni_int_array_new(guest_int(ctx, 1))));
}

void jni_array_elems(GuestContext* ctx, uint64_t) {
  JniObject* o = as_object(ctx->x[1]);
  if (ctx->x[2] != 0) guest_write<uint8_t>(ctx->x[2], 0);
  bool array = o != nullptr && (o->kind == kJniByteArray || o->kind == kJniIntArray);
  // The guest writes straight into the object's storage, so the release slots have nothing to copy
  // back and their mode is ignored.
  guest_return_pointer(ctx, array ? guest_addr(o->data) : 0);
}

template <uint32_t Kind, size_t Elem, bool ToBuffer>
void region_copy(GuestContext* ctx, const char* what) {
  int32_t start = guest_int(ctx, 2), count = guest_int(ctx, 3);
  JniObject* a = region_array(ctx->x[1], Kind, start, count, what);
  if (a == nullptr || count == 0) return;
  // For ints, start 3 and count 2 give a byte offset of 12 and a length of 8.
  uint8_t* elems = static_cast<uint8_t*>(a->data) + Elem * static_cast<size_t>(start);
  uint8_t* buffer = guest_ptr<uint8_t>(ctx->x[4]);
  if (buffer == nullptr) {
    log_printf("[jni] %s with a null buffer: nothing copied\n", what);
    return;
  }
  // std::memmove allows overlap, which happens when the guest passes a pointer from
  // GetIntArrayElements on the same array.
  size_t bytes = Elem * static_cast<size_t>(count);
  if (ToBuffer)
    std::memmove(buffer, elems, bytes);
  else
    std::memmove(elems, buffer, bytes);
}

void jni_get_byte_region(GuestContext* ctx, uint64_t) {
  region_copy<kJniByteArray, 1, true>(ctx, "GetByteArrayRegion");
}
void jni_get_int_region(GuestContext* ctx, uint64_t) { region_copy<kJniIntArray, 4, true>(ctx, "GetIntArrayRegion"); }
void jni_set_byte_region(GuestContext* ctx, uint64_t) {
  region_copy<kJniByteArray, 1, false>(ctx, "SetByteArrayRegion");
}
void jni_set_int_region(GuestContext* ctx, uint64_t) { region_copy<kJniIntArray, 4, false>(ctx, "SetIntArrayRegion"); }

struct SlotBinding {
  int first, last;
  GuestFn fn;
  const char* name;
};

// Slots are the function numbers of the JNI table. One not listed here, nor in the CallStatic
// range 114 to 143, stays bound to jni_unimpl and stops the program when called.
const SlotBinding kSlots[] = {
    {4, 4, jni_zero, "jni_zero"},
    {6, 6, jni_find_class, "jni_find_class"},
    {14, 14, jni_throw_new, "jni_throw_new"},
    {15, 15, jni_zero, "jni_zero"},
    {16, 17, jni_void, "jni_void"},
    {21, 21, jni_new_global_ref, "jni_new_global_ref"},
    {22, 22, jni_delete_global_ref, "jni_delete_global_ref"},
    {23, 23, jni_void, "jni_void"},
    {25, 25, jni_new_local_ref, "jni_new_local_ref"},
    {26, 26, jni_zero, "jni_zero"},
    {31, 31, jni_identity, "jni_identity"},
    {113, 113, jni_get_static_method_id, "jni_get_static_method_id"},
    {167, 167, jni_new_string_utf, "jni_new_string_utf"},
    {168, 168, jni_string_utf_len, "jni_string_utf_len"},
    {169, 169, jni_string_utf_chars, "jni_string_utf_chars"},
    {170, 170, jni_void, "jni_void"},
    {171, 171, jni_array_len, "jni_array_len"},
    {176, 176, jni_new_byte_array, "jni_new_byte_array"},
    {179, 179, jni_new_int_array, "jni_new_int_array"},
    {184, 184, jni_array_elems, "jni_array_elems"},
    {187, 187, jni_array_elems, "jni_array_elems"},
    {222, 222, jni_array_elems, "jni_array_elems"},
    {192, 192, jni_void, "jni_void"},
    {195, 195, jni_void, "jni_void"},
    {223, 223, jni_void, "jni_void"},
    {200, 200, jni_get_byte_region, "jni_get_byte_region"},
    {203, 203, jni_get_int_region, "jni_get_int_region"},
    {208, 208, jni_set_byte_region, "jni_set_byte_region"},
    {211, 211, jni_set_int_region, "jni_set_int_region"},
    {228, 228, jni_zero, "jni_zero"},
};

// ---- Java state -----------------------------------------------------------

struct JavaState {
  char files[1024] = "./trx-data/files";
  char storage[1024] = "./trx-data/storage";
  char raw[1024] = "./orig/raw";
  char data_file[1024] = "./orig/assets/main.obb";
  bool back_assigned = false;
  uint32_t key_bits = 0;
};

JavaState& J() {
  static JavaState state;
  return state;
}

}  // namespace

// ---- Objects ----------------------------------------------------------------

JniObject* jni_object_new(uint32_t kind) {
  auto* o = static_cast<JniObject*>(std::calloc(1, sizeof(JniObject)));
  if (o == nullptr) {
    log_printf("[jni] out of memory for an object of kind %u\n", kind);
    return nullptr;
  }
  o->kind = kind;
  JniState& s = S();
  JniLock lock(s.lock);
  o->stamp = s.frame;
  // Method ids go on a list of their own, which the sweep doesn't walk, because the game may keep
  // an id for good.
  if (kind != kJniMethodId) {
    o->next = s.live;
    s.live = o;
  } else {
    o->next = s.method_ids;
    s.method_ids = o;
  }
  ++s.live_count;  // method ids count as live objects too, though never freed
  std::thread::id self = std::this_thread::get_id();
  // The first thread to make an object counts as the main one; if nothing was made earlier, that
  // is the caller of jni_env_build, which makes the activity.
  if (!s.have_main_thread) {
    s.have_main_thread = true;
    s.main_thread = self;
  } else if (self != s.main_thread && stats_on() && kind < 6 && !s.other_thread_reported[kind]) {
    s.other_thread_reported[kind] = true;
    log_printf("jnistats: JNI object kind %d made on a thread other than the main one\n", static_cast<int>(kind));
  }
  return o;
}

namespace {

// An array object whose storage holds length + 1 zeroed elements.
JniObject* array_new(uint32_t kind, int64_t length, size_t elem) {
  // The limit keeps length + 1 within int32_t.
  if (length < 0 || length > INT32_MAX - 1) {
    log_printf("[jni] array of %lld elements refused\n", static_cast<long long>(length));
    return nullptr;
  }
  // The zeroed spare element ends the data, so text loaded into a byte array can be read as a C
  // string.
  void* data = std::calloc(static_cast<size_t>(length) + 1, elem);
  if (data == nullptr) {
    log_printf("[jni] out of memory for an array of %lld elements\n", static_cast<long long>(length));
    return nullptr;
  }
  JniObject* o = jni_object_new(kind);
  if (o == nullptr) {
    std::free(data);
    return nullptr;
  }
  JniLock lock(S().lock);
  o->length = static_cast<int32_t>(length);
  o->data = data;
  // The length has to be set before storage_bytes is asked, and the sweep later subtracts the same
  // amount.
  S().array_bytes += storage_bytes(o);
  return o;
}

}  // namespace

JniObject* jni_byte_array_from(const void* bytes, int64_t length) {
  JniObject* o = array_new(kJniByteArray, length, 1);
  // Null bytes leave the array zeroed for the caller to fill, as the file loaders do.
  if (o != nullptr && bytes != nullptr && length > 0) std::memcpy(o->data, bytes, static_cast<size_t>(length));
  return o;
}

JniObject* jni_int_array_new(int64_t length) { return array_new(kJniIntArray, length, 4); }

JniObject* jni_string_from(const char* text) {
  char* copy = copy_text(text);
  if (copy == nullptr) {
    log_printf("[jni] out of memory for a string\n");
    return nullptr;
  }
  JniObject* o = jni_object_new(kJniString);
  if (o == nullptr) {
    std::free(copy);
    return nullptr;
  }
  o->text = copy;
  o->length = static_cast<int32_t>(std::strlen(copy));
  return o;
}

// Ages the live list by one frame and frees what has no global reference and a stamp more than 60
// frames old. An object stamped at frame 100 survives the sweep of frame 160 and goes at 161, so a
// local reference is good for a limited number of frames.
void jni_frame_cleanup() {
  JniState& s = S();
  JniLock lock(s.lock);
  ++s.frame;
  // link points at the pointer that leads to o, so the head and a middle object are unlinked the
  // same way, and link stays put after a removal.
  JniObject** link = &s.live;
  while (JniObject* o = *link) {
    // The activity is never freed, even should the game delete its global reference.
    if (o != s.activity && o->global_refs == 0 && s.frame - o->stamp > 60) {
      *link = o->next;
      --s.live_count;
      s.array_bytes -= storage_bytes(o);
      free_object(o);
    } else {
      link = &o->next;
    }
  }
}

// Prints at frames 3600, 7200 and so on, provided TRX_JNI_STATS starts with 1.
void jni_stats_print(int frame) {
  if (!stats_on() || frame <= 0 || frame % 3600 != 0) return;
  JniState& s = S();
  JniLock lock(s.lock);
  log_printf("jnistats: frame %d objects %lld array-bytes %lld (%.1f MB) outstanding\n", frame,
             static_cast<long long>(s.live_count), static_cast<long long>(s.array_bytes),
             static_cast<double>(s.array_bytes) / 1048576.0);
}

// Compares addresses without reading through object, so a pointer to a freed object may be asked
// about. Method ids aren't on this list and give false.
bool jni_object_is_live(const JniObject* object) {
  JniState& s = S();
  JniLock lock(s.lock);
  for (const JniObject* o = s.live; o != nullptr; o = o->next)
    if (o == object) return true;
  return false;
}

int64_t jni_live_count() {
  JniLock lock(S().lock);
  return S().live_count;
}

int64_t jni_array_bytes() {
  JniLock lock(S().lock);
  return S().array_bytes;
}

// ---- The environment ----------------------------------------------------------

void jni_env_build() {
  JniState& s = S();
  // The table and the activity are made once, but the language lines below run on each call.
  if (!s.built) {
    uint64_t unimpl = guest_thunk_for(jni_unimpl, "jni_unimpl");
    for (int i = 0; i < kJniSlots; ++i) s.table[i] = unimpl;
    for (const SlotBinding& b : kSlots) {
      uint64_t thunk = guest_thunk_for(b.fn, b.name);
      for (int i = b.first; i <= b.last; ++i) s.table[i] = thunk;
    }
    // CallStatic<T>Method, ...V, ...A for the ten result types.
    uint64_t modes[3] = {guest_thunk_for(jni_call_static, "jni_call_static"),
                         guest_thunk_for(jni_call_static_v, "jni_call_static_v"),
                         guest_thunk_for(jni_call_static_a, "jni_call_static_a")};
    // Slot 121, for example, is type 2 with form 1 (114 + 3 * 2 + 1), and the last is 114 + 27 + 2
    // = 143.
    for (int t = 0; t < 10; ++t)
      for (int m = 0; m < 3; ++m) s.table[114 + 3 * t + m] = modes[m];
    // A JNIEnv* points to a pointer to the table, so the extra entry holds the table's address and
    // jni_env returns the address of that entry.
    s.table[kJniSlots] = guest_addr(s.table);
    s.activity = jni_object_new(kJniClass);
    if (s.activity == nullptr || (s.activity->text = copy_text(kJniActivityClass)) == nullptr)
      guest_fatal("jni: out of memory for the activity");
    s.activity->global_refs = 1;
    s.built = true;
  }
  if (const char* lang = std::getenv("TRX_LANG")) java_language_store(std::atoi(lang));
  // Copied after TRX_LANG is applied, so the fonts follow the override too; a later
  // java_language_set leaves this code alone.
  java_font_language_store(java_language());
  log_printf("language %d (getLanguage)\n", java_language());
}

uint64_t jni_env() { return guest_addr(&S().table[kJniSlots]); }
uint64_t jni_env_table() { return guest_addr(S().table); }
JniObject* jni_activity() { return S().activity; }

// Frees the objects and method ids but keeps the activity and the table, since built stays true
// and neither is made again. References taken before the reset are invalid after it, bar the
// activity's.
void jni_reset_for_tests() {
  JniState& s = S();
  {
    JniLock lock(s.lock);
    while (JniObject* o = s.live) {
      s.live = o->next;
      if (o != s.activity) free_object(o);
    }
    while (JniObject* o = s.method_ids) {
      s.method_ids = o->next;
      free_object(o);
    }
    s.live_count = 0;
    s.array_bytes = 0;
    s.method_count = 0;
    s.frame = 0;
    s.have_main_thread = false;
    if (s.activity != nullptr) {
      s.activity->next = nullptr;
      s.live = s.activity;
      s.live_count = 1;
    }
  }
  J() = JavaState{};
  java_state_reset_for_tests();
}

// ---- Java state ----------------------------------------------------------------

void java_paths_set(const char* files, const char* storage, const char* raw) {
  // Each path is cut to the 1023 bytes its buffer holds besides the terminator.
  copy_cut(J().files, sizeof J().files, files);
  copy_cut(J().storage, sizeof J().storage, storage);
  copy_cut(J().raw, sizeof J().raw, raw);
}
void java_data_file_set(const char* path) { copy_cut(J().data_file, sizeof J().data_file, path); }
const char* java_files_path() { return J().files; }
const char* java_storage_path() { return J().storage; }
const char* java_raw_path() { return J().raw; }
const char* java_data_file() { return J().data_file; }

void java_language_set(int language) {
  // With TRX_LANG set, the value read by jni_env_build stands and this call changes nothing.
  if (std::getenv("TRX_LANG") != nullptr) return;
  java_language_store(language);
}

// The game's frame reads the back key as key bit 1 (value 2) of
// getKeyEvent.
constexpr uint32_t kBackKeyBit = 2;

void java_back_key() {
  JavaState& j = J();
  if (j.back_assigned) {
    // The bit stays until it is taken or cleared, so two presses between polls are reported as
    // one.
    j.key_bits |= kBackKeyBit;
    log_printf("[java] back key%s\n", "");
  } else {
    log_printf("[java] back key%s\n", " (not assigned, dropped)");
  }
}
bool java_back_assigned() { return J().back_assigned; }
void java_set_back_assigned(bool on) { J().back_assigned = on; }
// Reading clears the bits, so a press is reported once.
uint32_t java_take_key_bits() {
  uint32_t bits = J().key_bits;
  J().key_bits = 0;
  return bits;
}
void java_clear_key_bits() { J().key_bits = 0; }
