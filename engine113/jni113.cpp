/*
 * Answers JNI calls from guest code: a function table in guest memory holds stubs that lead to
 * host functions, which take their arguments from the guest registers and answer in r0. Objects
 * are host-heap records found through a handle-indexed table, while string text and array elements
 * also lie on the guest heap, where the guest reads them by address. One recursive lock covers
 * changes to the table, the live list and the counters; lookups read the table's atomics without
 * it. jni_env_init_113 has to run before a guest uses the environment. Release calls free nothing:
 * jni_frame_collect_113 ends an object's life by its age in ticks.
 */
#include "engine113/jni113.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "engine113/guest_memory.h"
#include "engine113/java113.h"
#include "engine113/jit.h"
#include "engine113/log113.h"
#include "engine113/threads113.h"
#include "runtime/copy_cut.h"
#include "runtime/host_layer.h"
#include "runtime/java_state.h"

namespace {

using Lock = std::lock_guard<RecursiveMutex>;

// Bits that no handle has: the low four, since handles are multiples of 16, and bit 20 upwards,
// since index 65,535 gives 0xFFFF0. Rejecting them first keeps handle >> 4 inside g_table.
constexpr uint32_t kInvalidHandleBits = 0xFFF0000F;
constexpr uint32_t kLastIndex = kJniHandleSlots113 - 1;  // 65,535
constexpr char kActivityName[] = "MainActivity";

// The handle table, in the engine's static data: written under the JNI
// lock, read by lookups on any thread.
constinit std::atomic<JniObject113*> g_table[kJniHandleSlots113] = {};

struct JniState113 {
  // Recursive because the makers hold it while new_object takes it again.
  RecursiveMutex lock;
  // Starts at 1: index 0 would produce handle 0, which is null.
  uint32_t next_index = 1;
  uint32_t tick = 0;
  JniObject113* live = nullptr;  // newest first; method ids are not on it
  int32_t live_count = 0;
  int64_t made = 0;
  // Sum of outstanding_bytes over the live arrays. Adding and subtracting both compute it from
  // length, so an array's length must not change after it is made.
  int64_t array_bytes = 0;
  int stats = -1;             // TRX_JNI_STATS: -1 unread, then 0 or 1
  bool main_marked = false;   // the process's once-flag for the main thread
  uint32_t off_main[8] = {};  // by kind
  // Not under the lock: written before the game's threads start or from
  // the main guest thread only.
  uint32_t method_ids[kJniMethodIds113] = {};
  uint32_t method_id_count = 0;
  std::atomic<bool> collected{false};
  // The environment.
  uint32_t table_address = 0;
  // Guest cell holding table_address, because a JNIEnv pointer leads to a pointer to the function
  // table.
  uint32_t env_address = 0;
  uint32_t activity = 0;
  char files[1024] = "";
  char storage[1024] = "";
  char pack[256] = "";
  char raw[1024] = "";
  int language = 1;
};

JniState113& S() {
  static JniState113 state;
  return state;
}

// Set by new_object on the thread that makes the first object; other threads keep false.
thread_local bool t_main_thread = false;

// The bytes need not be terminated; the terminator is added here. The result is never null and
// must come from malloc, as free_object releases it with std::free.
char* host_copy(const char* text, size_t length) {
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) guest_fatal_113("out of host memory for a JNI text of %zu bytes", length);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The zero-terminated guest text at an address, scanned within the space
// only (an unterminated one ends at the space's end).
std::string guest_text(uint32_t address, const char* who) {
  const uint32_t n = guest_strlen_113(address, who);
  return std::string(static_cast<const char*>(guest_span_113(address, n, who)), n);
}

// Counts by length, not by the block's real size: a byte array of length 3 with capacity 1,024
// counts 4, an int array of 9 counts 40, and a string counts nothing.
int64_t outstanding_bytes(const JniObject113* o) {
  if (o->kind == kJniByteArray113) return int64_t{o->length} + 1;
  if (o->kind == kJniIntArray113) return (int64_t{o->length} + 1) * 4;
  return 0;
}

// The caller holds the lock and has already taken the object off the live list, or is dropping the
// whole list, because the next pointer goes with it. Pointers obtained earlier from
// jni_handle_get_113 are dead afterwards.
void free_object(JniObject113* o) {
  if (o->guest_data != 0) guest_heap_free(o->guest_data);
  g_table[o->table_index].store(nullptr, std::memory_order_release);
  std::free(o->text);
  std::free(o->signature);
  std::free(o);
}

// A new object in the table (the caller fills it in under the lock).
JniObject113* new_object(uint32_t kind) {
  // The zeroed fields matter to free_object: a null text or signature and a guest_data of 0 mean
  // there is nothing to release.
  auto* o = static_cast<JniObject113*>(std::calloc(1, sizeof(JniObject113)));
  if (o == nullptr) guest_fatal_113("out of host memory for a JNI object");
  o->kind = kind;
  JniState113& s = S();
  // A unique_lock, since the full-table path gives up its hold before the fatal call.
  std::unique_lock<RecursiveMutex> hold(s.lock);
  if (s.stats < 0) {
    const char* v = std::getenv("TRX_JNI_STATS");
    s.stats = v != nullptr && v[0] == '1' ? 1 : 0;
  }
  // The first object made decides which thread is the main one. Normally that is the activity made
  // by jni_env_init_113, so the thread running the set-up gets the mark.
  if (!s.main_marked) {
    s.main_marked = true;
    t_main_thread = true;
  }
  // The count rises for each such object, but the line is logged only when it was 0 before. With
  // statistics off the test stops early and nothing is counted.
  if (s.stats == 1 && !t_main_thread && kind < 8 && s.off_main[kind]++ == 0)
    log_printf_113("jnistats: JNI object kind %d made on a thread other than the main one\n", static_cast<int>(kind));
  uint32_t i = s.next_index;
  // A relaxed load is enough because the table is changed only under the lock held here.
  for (uint32_t tries = 0; g_table[i].load(std::memory_order_relaxed) != nullptr; ++tries) {
    // True at the 65,536th occupied probe, one more than the 65,535 usable slots, so the search
    // has gone full circle.
    if (tries + 1 == kJniHandleSlots113) {
      hold.unlock();
      std::free(o);
      guest_fatal_113("JNI object table full");
    }
    // Steps through 1 .. 65,535 and skips 0: 7 % 65,535 + 1 = 8, and 65,535 % 65,535 + 1 = 1.
    i = i % kLastIndex + 1;
  }
  o->table_index = i;
  o->tick = s.tick;
  // Pairs with the acquire load in jni_handle_get_113: a thread that finds the pointer also sees
  // the kind, index and tick written above.
  g_table[i].store(o, std::memory_order_release);
  ++s.made;
  ++s.live_count;
  // Collection walks just this list, so a method id never ages out, although it is included in
  // live_count.
  if (kind != kJniMethodId113) {
    o->next = s.live;
    s.live = o;
  }
  // Moving on instead of reusing the lowest free slot lets a stale handle meet an empty slot, and
  // so be reported, until the cursor has come round again.
  s.next_index = i % kLastIndex + 1;
  return o;
}

uint32_t handle_of(const JniObject113* o) { return o->table_index * 16; }

[[noreturn]] void bad_handle(uint32_t handle) { guest_fatal_113("bad JNI handle %#x", handle); }

// Accepts both array kinds, because the length and element calls share one handler for bytes and
// ints. The region copies demand the exact kind instead.
JniObject113* array_of(uint32_t handle) {
  JniObject113* o = jni_handle_get_113(handle);
  if (o->kind != kJniByteArray113 && o->kind != kJniIntArray113) bad_handle(handle);
  return o;
}

// What a byte array of that length and capacity takes, or 0 when the guest
// heap cannot hold it (fatal when `fatal`).
uint32_t byte_array_data(int64_t length, int64_t capacity, bool fatal) {
  // Either branch gives at least length + 1, so the closing zero fits: length 3 with capacity
  // 1,024 takes 1,024 bytes, and length 5 with capacity 0 takes 6.
  const int64_t size = length < capacity ? capacity : length + 1;
  // Checked in 64 bits before the cast below, which would otherwise cut a huge size down to a
  // small block.
  if (length < 0 || length > INT32_MAX || size > UINT32_MAX) {
    if (fatal) guest_fatal_113("guest heap exhausted (%lld bytes asked)", static_cast<long long>(size));
    return 0;
  }
  return fatal ? guest_heap_alloc(static_cast<uint32_t>(size)) : guest_heap_try_alloc(static_cast<uint32_t>(size));
}

uint32_t make_byte_array(const void* bytes, int64_t length, int64_t capacity, bool fatal) {
  const uint32_t data = byte_array_data(length, capacity, fatal);
  // The block comes before the object, so a failed allocation leaves no entry in the handle table.
  if (data == 0) return 0;
  auto* p = static_cast<uint8_t*>(guest_span_113(data, static_cast<uint64_t>(length) + 1, "byte array"));
  if (bytes != nullptr) std::memcpy(p, bytes, static_cast<size_t>(length));
  p[length] = 0;
  // Held until the fields and the byte total are in place; otherwise a statistics call on another
  // thread could count the object without its bytes.
  Lock hold(S().lock);
  JniObject113* o = new_object(kJniByteArray113);
  o->length = static_cast<int32_t>(length);
  o->guest_data = data;
  // Has to follow the length assignment, which outstanding_bytes reads.
  S().array_bytes += outstanding_bytes(o);
  return handle_of(o);
}

uint32_t make_int_array(int64_t n, bool fatal) {
  // One element more than asked: n = 3 takes 16 bytes. For n = 2,147,483,647 the result is
  // 8,589,934,592, which the range check refuses, whereas 32-bit arithmetic would wrap it to 0.
  // The largest n that passes is 1,073,741,822.
  const int64_t size = (n + 1) * 4;
  uint32_t data = 0;
  if (n >= 0 && n <= INT32_MAX && size <= UINT32_MAX)
    data = fatal ? guest_heap_alloc(static_cast<uint32_t>(size)) : guest_heap_try_alloc(static_cast<uint32_t>(size));
  else if (fatal)
    guest_fatal_113("guest heap exhausted (%lld bytes asked)", static_cast<long long>(size));
  if (data == 0) return 0;
  std::memset(guest_span_113(data, static_cast<uint64_t>(size), "int array"), 0, static_cast<size_t>(size));
  Lock hold(S().lock);
  JniObject113* o = new_object(kJniIntArray113);
  o->length = static_cast<int32_t>(n);
  o->guest_data = data;
  S().array_bytes += outstanding_bytes(o);
  return handle_of(o);
}

// ---- The table's functions: r0 the JNIEnv, then r1, r2, r3, the stack ------------------

void jni_slot_unimplemented_113(GuestContext113* ctx) {
  // The stub's supervisor call has moved pc past itself.
  const char* name = jit_stub_name(ctx->r[15] - 4);
  // The stub name is the "jni slot <n>" given in jni_env_init_113, so the message carries the
  // function index; r14 tells where in the guest the call would have returned.
  guest_fatal_113("JNI function not implemented: %s (lr %#x)", name != nullptr ? name : "?", ctx->r[14]);
}

// For the exception queries bound to it, 0 means that no exception is pending.
void jni_zero(GuestContext113* ctx) { ctx->r[0] = 0; }
// Leaves r0 holding the JNIEnv. The functions bound to it are void in JNI, so there is no result
// to supply.
void jni_void(GuestContext113*) {}
// An object stands for its own class. This works with jni_get_static_method_id_113, which never
// reads the class in r1.
void jni_identity(GuestContext113* ctx) { ctx->r[0] = ctx->r[1]; }

// The activity is matched by substring and answered with its existing handle. Another class
// becomes an ordinary local object, which ages out unless a global reference holds it.
void jni_find_class_113(GuestContext113* ctx) {
  const std::string name = guest_text(ctx->r[1], "FindClass");
  if (name.find(kActivityName) != std::string::npos) {
    ctx->r[0] = S().activity;
    return;
  }
  char* copy = host_copy(name.data(), name.size());
  Lock hold(S().lock);
  JniObject113* o = new_object(kJniClass113);
  o->text = copy;
  ctx->r[0] = handle_of(o);
}

// The handle comes back unchanged, so local and global references to an object are the same number
// and only the count tells them apart.
void jni_new_global_ref_113(GuestContext113* ctx) {
  const uint32_t h = ctx->r[1];
  if (h != 0) {
    Lock hold(S().lock);
    ++jni_handle_get_113(h)->global_refs;
  }
  ctx->r[0] = h;
}

void jni_delete_global_ref_113(GuestContext113* ctx) {
  const uint32_t h = ctx->r[1];
  if (h == 0) return;
  Lock hold(S().lock);
  JniObject113* o = jni_handle_get_113(h);
  // Restarting the age when the last reference goes matters for old objects: one made at tick 0
  // and released at tick 100 would otherwise be freed by the next collection. The count stops at
  // 0, since a negative one would read as "still referenced" there and keep the object for good.
  if (o->global_refs >= 1 && --o->global_refs == 0) o->tick = S().tick;
}

void jni_new_local_ref_113(GuestContext113* ctx) {
  const uint32_t h = ctx->r[1];
  if (h != 0) {
    Lock hold(S().lock);
    JniObject113* o = jni_handle_get_113(h);
    // Under a global reference the age is not looked at, and deleting the last reference sets it
    // anew, so there is nothing to refresh.
    if (o->global_refs == 0) o->tick = S().tick;
  }
  ctx->r[0] = h;
}

void jni_get_static_method_id_113(GuestContext113* ctx) {
  const std::string name = guest_text(ctx->r[2], "GetStaticMethodID");
  const std::string sig = guest_text(ctx->r[3], "GetStaticMethodID");
  JniState113& s = S();
  // A linear search by name and signature. Finding the earlier id keeps repeated lookups from
  // using up table slots, as method ids are not collected.
  for (uint32_t i = 0; i < s.method_id_count; ++i) {
    const JniObject113* m = jni_handle_get_113(s.method_ids[i]);
    if (name == m->text && sig == m->signature) {
      ctx->r[0] = s.method_ids[i];
      return;
    }
  }
  char* name_copy = host_copy(name.data(), name.size());
  char* sig_copy = host_copy(sig.data(), sig.size());
  uint32_t h;
  {
    Lock hold(s.lock);
    JniObject113* m = new_object(kJniMethodId113);
    m->text = name_copy;
    m->signature = sig_copy;
    h = handle_of(m);
  }
  // With the list full the caller still gets a working id, but a later search will not find it and
  // makes another object.
  if (s.method_id_count < kJniMethodIds113) s.method_ids[s.method_id_count++] = h;
  ctx->r[0] = h;
}

// The last argument tells the three JNI call forms apart: 0 for variadic arguments, 1 for a
// va_list, 2 for an array of values.
void jni_call_static(GuestContext113* ctx) { java_call_static_113(ctx, 0); }
void jni_call_static_v(GuestContext113* ctx) { java_call_static_113(ctx, 1); }
void jni_call_static_a(GuestContext113* ctx) { java_call_static_113(ctx, 2); }

void jni_new_string_utf(GuestContext113* ctx) {
  ctx->r[0] = java_new_string_113(guest_text(ctx->r[1], "NewStringUTF").c_str());
}

// The length is in bytes, not characters: "Tessera é" gives 10, because é takes two bytes in
// UTF-8.
void jni_string_utf_len(GuestContext113* ctx) {
  ctx->r[0] = static_cast<uint32_t>(jni_handle_get_kind_113(ctx->r[1], kJniString113)->length);
}

// Hands out the object's own guest text, hence the 0 (not a copy) in the optional isCopy byte. The
// address is good until the object is collected, and ReleaseStringUTFChars has nothing to do.
void jni_string_utf_chars(GuestContext113* ctx) {
  const JniObject113* o = jni_handle_get_kind_113(ctx->r[1], kJniString113);
  if (ctx->r[2] != 0) guest_store_113<uint8_t>(ctx->r[2], 0, "GetStringUTFChars");
  ctx->r[0] = o->guest_data;
}

void jni_array_len(GuestContext113* ctx) {
  // Null is answered here because array_of would stop on it: slot 0 of the table is always empty.
  ctx->r[0] = ctx->r[1] == 0 ? 0 : static_cast<uint32_t>(array_of(ctx->r[1])->length);
}

void jni_new_byte_array(GuestContext113* ctx) {
  const auto n = static_cast<int32_t>(ctx->r[1]);
  if (n < 0) guest_fatal_113("NewByteArray(%d): negative length", n);
  // Widened before adding 1, as the largest int32_t would overflow.
  ctx->r[0] = java_new_byte_array_113(nullptr, n, int64_t{n} + 1);
}

void jni_new_int_array(GuestContext113* ctx) {
  const auto n = static_cast<int32_t>(ctx->r[1]);
  if (n < 0) guest_fatal_113("NewIntArray(%d): negative length", n);
  ctx->r[0] = java_new_int_array_113(n);
}

// The guest gets the elements themselves, so its writes take effect at once and the release calls
// have nothing to copy back.
void jni_array_elems(GuestContext113* ctx) {
  const uint32_t data = ctx->r[1] == 0 ? 0 : array_of(ctx->r[1])->guest_data;
  if (ctx->r[2] != 0) guest_store_113<uint8_t>(ctx->r[2], 0, "Get<Type>ArrayElements");
  ctx->r[0] = data;
}

// (array, start, length, buffer): the buffer is the fifth argument, at sp.
template <uint32_t Kind, uint32_t Elem, bool ToBuffer>
void region_copy(GuestContext113* ctx, const char* what) {
  const JniObject113* a = jni_handle_get_kind_113(ctx->r[1], Kind);
  const auto start = static_cast<int32_t>(ctx->r[2]);
  const auto count = static_cast<int32_t>(ctx->r[3]);
  const uint32_t buffer = guest_arg_113(ctx, 4);
  // The sum is taken in 64 bits: 0x7FFFFFFF + 0x7FFFFFFF would wrap to -2 in 32 bits and pass. For
  // 10 elements, (7, 3) ends at 10 and is copied, while (8, 3) ends at 11 and is refused.
  if (start < 0 || count < 0 || int64_t{start} + count > a->length) {
    log_printf_113("[jni] %s(%d, %d) outside an array of %d elements: nothing copied\n", what, start, count, a->length);
    return;
  }
  // Returns before the buffer address is looked at, so an empty copy accepts any buffer.
  if (count == 0) return;
  const uint64_t bytes = uint64_t{Elem} * static_cast<uint32_t>(count);
  auto* elems = static_cast<uint8_t*>(guest_span_113(a->guest_data, uint64_t{Elem} * (a->length + 1u), what)) +
                uint64_t{Elem} * static_cast<uint32_t>(start);
  // A buffer outside guest memory is fatal, unlike a bad range, which is merely logged.
  auto* buf = static_cast<uint8_t*>(guest_span_113(buffer, bytes, what));
  // memmove, because the guest knows the elements' address and may pass a buffer that overlaps
  // them.
  if (ToBuffer)
    std::memmove(buf, elems, bytes);
  else
    std::memmove(elems, buf, bytes);
}

void jni_get_byte_region(GuestContext113* ctx) { region_copy<kJniByteArray113, 1, true>(ctx, "GetByteArrayRegion"); }
void jni_get_int_region(GuestContext113* ctx) { region_copy<kJniIntArray113, 4, true>(ctx, "GetIntArrayRegion"); }
void jni_set_byte_region(GuestContext113* ctx) { region_copy<kJniByteArray113, 1, false>(ctx, "SetByteArrayRegion"); }
void jni_set_int_region(GuestContext113* ctx) { region_copy<kJniIntArray113, 4, false>(ctx, "SetIntArrayRegion"); }

// Binds slots first to last, both included, to one handler. The name also decides sharing:
// bindings with equal names get the stub of the first, so equal names must mean the same fn.
struct SlotBinding {
  uint32_t first, last;
  GuestShim113 fn;
  const char* name;
};

// Slot n is byte offset 4n of the table: the standard JNI function index.
constexpr SlotBinding kSlots[] = {
    {4, 4, jni_zero, "jni_zero"},                            // GetVersion
    {6, 6, jni_find_class_113, "jni_find_class"},            // FindClass
    {15, 15, jni_zero, "jni_zero"},                          // ExceptionOccurred
    {16, 17, jni_void, "jni_void"},                          // ExceptionDescribe, ExceptionClear
    {21, 21, jni_new_global_ref_113, "jni_new_global_ref"},  // NewGlobalRef
    {22, 22, jni_delete_global_ref_113, "jni_delete_global_ref"},
    {23, 23, jni_void, "jni_void"},  // DeleteLocalRef: collection is by age
    {25, 25, jni_new_local_ref_113, "jni_new_local_ref"},
    {26, 26, jni_zero, "jni_zero"},          // EnsureLocalCapacity
    {31, 31, jni_identity, "jni_identity"},  // GetObjectClass
    {113, 113, jni_get_static_method_id_113, "jni_get_static_method_id"},
    {167, 167, jni_new_string_utf, "jni_new_string_utf"},
    {168, 168, jni_string_utf_len, "jni_string_utf_len"},
    {169, 169, jni_string_utf_chars, "jni_string_utf_chars"},
    {170, 170, jni_void, "jni_void"},  // ReleaseStringUTFChars
    {171, 171, jni_array_len, "jni_array_len"},
    {176, 176, jni_new_byte_array, "jni_new_byte_array"},
    {179, 179, jni_new_int_array, "jni_new_int_array"},
    {184, 184, jni_array_elems, "jni_array_elems"},  // GetByteArrayElements
    {187, 187, jni_array_elems, "jni_array_elems"},  // GetIntArrayElements
    {192, 192, jni_void, "jni_void"},                // ReleaseByteArrayElements
    {195, 195, jni_void, "jni_void"},                // ReleaseIntArrayElements
    {200, 200, jni_get_byte_region, "jni_get_byte_region"},
    {203, 203, jni_get_int_region, "jni_get_int_region"},
    {208, 208, jni_set_byte_region, "jni_set_byte_region"},
    {211, 211, jni_set_int_region, "jni_set_int_region"},
    {222, 222, jni_array_elems, "jni_array_elems"},  // GetPrimitiveArrayCritical
    {223, 223, jni_void, "jni_void"},                // ReleasePrimitiveArrayCritical
    {228, 228, jni_zero, "jni_zero"},                // ExceptionCheck
};

// CallStatic<Type>Method, ...MethodV, ...MethodA for the ten result types.
constexpr uint32_t kCallStaticFirst = 114;
constexpr uint32_t kCallStaticTypes = 10;

// Static, so the names given to jit_stub_register stay valid after the set-up returns. The
// longest, "jni slot 239", needs 13 of the 16 bytes.
char g_slot_names[kJniSlots113][16];

}  // namespace

// ---- Handles -------------------------------------------------------------------------------

uint32_t jni_handle_new_113(uint32_t kind) { return handle_of(new_object(kind)); }

JniObject113* jni_handle_get_113(uint32_t handle) {
  if ((handle & kInvalidHandleBits) != 0) bad_handle(handle);
  // Takes no lock. Handle 0 passes the bit test above but finds slot 0 empty, so null is reported
  // as a bad handle too.
  JniObject113* o = g_table[handle >> 4].load(std::memory_order_acquire);
  if (o == nullptr) bad_handle(handle);
  return o;
}

JniObject113* jni_handle_get_kind_113(uint32_t handle, uint32_t kind) {
  JniObject113* o = jni_handle_get_113(handle);
  if (o->kind != kind) bad_handle(handle);
  return o;
}

// ---- Makers ------------------------------------------------------------------------------------

uint32_t java_new_string_113(const char* text) {
  const size_t n = std::strlen(text);
  // The length is kept in an int32_t, so a longer text cannot be represented.
  if (n > INT32_MAX) guest_fatal_113("a JNI string of %zu bytes", n);
  char* copy = host_copy(text, n);
  // A second copy for the guest to read by address; free_object releases the two separately.
  const uint32_t guest = guest_strdup(text);
  Lock hold(S().lock);
  JniObject113* o = new_object(kJniString113);
  o->text = copy;
  o->length = static_cast<int32_t>(n);
  o->guest_data = guest;
  return handle_of(o);
}

uint32_t java_new_byte_array_113(const void* bytes, int32_t length, int64_t capacity) {
  return make_byte_array(bytes, length, capacity, true);
}
uint32_t java_new_int_array_113(int64_t n) { return make_int_array(n, true); }
// Only the guest allocation turns from fatal to 0; a full handle table or lack of host memory
// still stops.
uint32_t java_try_new_byte_array_113(const void* bytes, int64_t length, int64_t capacity) {
  return make_byte_array(bytes, length, capacity, false);
}
uint32_t java_try_new_int_array_113(int64_t n) { return make_int_array(n, false); }

// ---- Collection and statistics -----------------------------------------------------------

void jni_frame_collect_113() {
  JniState113& s = S();
  // The exchange sets the flag on the first call whether or not the variable is present, so the
  // environment is consulted once.
  if (!s.collected.exchange(true) && std::getenv("TRX_JNI_POISON") != nullptr)
    log_printf_113("%s ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n", "TRX_JNI_POISON");
  Lock hold(s.lock);
  // Raised before the ages are compared: an object made at tick 5 has age 60 at tick 65 and stays,
  // and 61 at tick 66 and goes. The unsigned subtraction also holds across a wrap: 2 - 0xFFFFFFFE
  // is 4.
  ++s.tick;
  // Points at the pointer that leads to the current object, so unlinking is the same for the head
  // and for later ones. After a removal it stays put, as it already leads to the next object.
  JniObject113** link = &s.live;
  while (JniObject113* o = *link) {
    // The activity is never collected, even should the game delete a global
    // reference it never made.
    const bool keep = o->global_refs != 0 || s.tick - o->tick <= kJniCollectAge113 || handle_of(o) == s.activity;
    if (keep) {
      link = &o->next;
      continue;
    }
    *link = o->next;
    --s.live_count;
    // Must come before free_object, since it reads the object's kind and length.
    s.array_bytes -= outstanding_bytes(o);
    free_object(o);
  }
}

void jni_stats_log_113(int frame) {
  // The live figure includes the activity and the method ids. The array bytes leave out strings
  // and spare capacity, so they do not add up to the guest-heap figure.
  JniState113& s = S();
  Lock hold(s.lock);
  log_printf_113(
      "jnistats: frame %d handles live %d made %lld outstanding array-bytes %lld (%.1f MB) guest-heap %.1f MB "
      "mutexes %d/256 threads %d/32\n",
      frame, s.live_count, static_cast<long long>(s.made), static_cast<long long>(s.array_bytes),
      static_cast<double>(s.array_bytes) / 1048576.0, static_cast<double>(guest_heap_used()) / 1048576.0,
      static_cast<int>(guest_mutex_count()), static_cast<int>(guest_thread_count()));
}

JniCounters113 jni_counters_113() {
  JniState113& s = S();
  // One hold for the whole snapshot, so that the count of objects and their bytes belong together.
  Lock hold(s.lock);
  JniCounters113 c{s.live_count, s.made, s.array_bytes, s.tick, s.method_id_count, {}};
  std::memcpy(c.off_main, s.off_main, sizeof c.off_main);
  return c;
}

// ---- The environment ----------------------------------------------------------------------

void jni_env_init_113(const char* files_path, const char* storage_path, const char* pack_file, const char* raw_folder) {
  JniState113& s = S();
  copy_cut(s.files, sizeof s.files, files_path);
  copy_cut(s.storage, sizeof s.storage, storage_path);
  copy_cut(s.pack, sizeof s.pack, pack_file);
  copy_cut(s.raw, sizeof s.raw, raw_folder);
  // atoi gives 0 for text that is not a number, so TRX_LANG=abc selects language 0.
  if (const char* lang = std::getenv("TRX_LANG")) s.language = std::atoi(lang);
  java_language_store(s.language);
  java_font_language_store(s.language);

  {
    char* name = host_copy(kActivityName, std::strlen(kActivityName));
    Lock hold(s.lock);
    JniObject113* activity = new_object(kJniClass113);
    activity->text = name;
    activity->global_refs = 1;
    // The collector compares handles with this value, which keeps the activity even if its
    // reference count falls to 0.
    s.activity = handle_of(activity);
  }

  s.table_address = guest_host_data_alloc(4 * kJniSlots113, 4);
  auto* slots = static_cast<uint32_t*>(guest_span_113(s.table_address, 4 * kJniSlots113, "JNI table"));
  // Each slot first gets a fatal stub of its own; the loops below overwrite the supported ones, so
  // an unbound index still names itself when called.
  for (uint32_t n = 0; n < kJniSlots113; ++n) {
    std::snprintf(g_slot_names[n], sizeof g_slot_names[n], "jni slot %u", n);
    slots[n] = jit_stub_register(jni_slot_unimplemented_113, g_slot_names[n]);
  }
  // One stub per function name.
  const char* registered[std::size(kSlots)] = {};
  uint32_t stubs[std::size(kSlots)] = {};
  for (size_t b = 0; b < std::size(kSlots); ++b) {
    // 0 means no stub yet. The first binding of a name registers one and records it; later ones,
    // such as jni_zero for slots 15, 26 and 228 after slot 4, reuse it and leave their own entries
    // null.
    uint32_t stub = 0;
    for (size_t e = 0; e < b && stub == 0; ++e)
      if (registered[e] != nullptr && std::strcmp(registered[e], kSlots[b].name) == 0) stub = stubs[e];
    if (stub == 0) {
      stub = jit_stub_register(kSlots[b].fn, kSlots[b].name);
      registered[b] = kSlots[b].name;
      stubs[b] = stub;
    }
    for (uint32_t n = kSlots[b].first; n <= kSlots[b].last; ++n) slots[n] = stub;
  }
  const uint32_t modes[3] = {jit_stub_register(jni_call_static, "jni_call_static"),
                             jit_stub_register(jni_call_static_v, "jni_call_static_v"),
                             jit_stub_register(jni_call_static_a, "jni_call_static_a")};
  // The types lie three slots apart, one for each call form: type 5 in form 0 is slot 114 + 15 =
  // 129, and the last, type 9 in form 2, is 143.
  for (uint32_t t = 0; t < kCallStaticTypes; ++t)
    for (uint32_t m = 0; m < 3; ++m) slots[kCallStaticFirst + 3 * t + m] = modes[m];

  s.env_address = guest_host_data_alloc(4, 4);
  guest_store_113<uint32_t>(s.env_address, s.table_address, "JNIEnv");
}

uint32_t jni_env_113() { return S().env_address; }
uint32_t java_activity_113() { return S().activity; }
void java_language_set_113(int language) { S().language = language; }
int java_language_113() { return S().language; }
const char* java_files_path_113() { return S().files; }
const char* java_storage_path_113() { return S().storage; }
const char* java_pack_file_113() { return S().pack; }
const char* java_raw_folder_113() { return S().raw; }

#if TRX_TEST_HOOKS
void jni_test_reset_113() {
  JniState113& s = S();
  Lock hold(s.lock);
  // Walks the table rather than the live list, because method ids are missing from the list.
  for (uint32_t i = 1; i < kJniHandleSlots113; ++i)
    if (JniObject113* o = g_table[i].load(std::memory_order_relaxed)) free_object(o);
  s.next_index = 1;
  s.tick = 0;
  s.live = nullptr;
  s.live_count = 0;
  s.made = 0;
  s.array_bytes = 0;
  s.stats = -1;
  s.main_marked = false;
  std::memset(s.off_main, 0, sizeof s.off_main);
  // Setting the count to 0 is enough to forget the ids; the old handles in the array are no longer
  // read.
  s.method_id_count = 0;
  s.collected.store(false);
  s.table_address = s.env_address = s.activity = 0;
  s.files[0] = s.storage[0] = s.pack[0] = s.raw[0] = '\0';
  s.language = 1;
  // Clears the calling thread's flag only; the next thread to make an object becomes the main one.
  t_main_thread = false;
}
#endif
