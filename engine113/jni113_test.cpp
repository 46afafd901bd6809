// The 1.1.3 JNI environment: its table, handles, references, method ids,
// strings and arrays, collection by age, statistics and fatal errors,
// reached as the game reaches them: the table's stubs run under the
// recompiler, called from the stand-in library's Thumb code or directly.
#include "engine113/jni113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine113/libc113.h"
#include "engine113/testdata/jni113_fixture.h"
#include "engine113/testdata/libc_fixture.h"
#include "engine113/threads113.h"
#include "runtime/java_state.h"
#include "support/jni_slots.h"

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using ::testing::HasSubstr;
using namespace jni113_fixture;

class Jni113 : public Jni113Test {
 protected:
  void SetUp() override {
    Jni113Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    init();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) jni_frame_collect_113();
  }
};
using Jni113DeathTest = Jni113;

// Every slot: the listed ones to their stubs (one stub per name, the thirty
// static calls to three by mode), every other one to a stub of its own named
// "jni slot <n>"; the JNIEnv cell holds the table's address.
TEST_F(Jni113, TableSlotsHoldTheirStubs) {
  const uint32_t table = word(env_);
  EXPECT_GE(table, kGuestHostDataBase);
  EXPECT_LT(table, kGuestHostDataEnd);
  std::vector<std::string> want(kJniSlots113);
  for (uint32_t n = 0; n < kJniSlots113; ++n) want[n] = "jni slot " + std::to_string(n);
  for (const JniSlotRange& r : kJniSlotRanges)
    for (uint32_t n = r.first; n <= r.last; ++n) want[n] = r.name;
  for (uint32_t t = 0; t < 10; ++t) {
    want[114 + 3 * t] = "jni_call_static";
    want[115 + 3 * t] = "jni_call_static_v";
    want[116 + 3 * t] = "jni_call_static_a";
  }
  for (uint32_t n = 0; n < kJniSlots113; ++n) {
    const char* name = jit_stub_name(slot(n));
    ASSERT_NE(name, nullptr) << n;
    EXPECT_EQ(name, want[n]) << "slot " << n;
  }
  EXPECT_EQ(slot(4), slot(228));  // one stub per name
  EXPECT_EQ(slot(16), slot(223));
  EXPECT_EQ(slot(114), slot(141));
  EXPECT_NE(slot(0), slot(1));  // the unlisted ones each have their own
}

// The calls that answer a constant or nothing, and GetObjectClass.
TEST_F(Jni113, ConstantSlotsAndIdentity) {
  for (uint32_t n : {4u, 15u, 26u, 228u}) EXPECT_EQ(jni(n, {0x30, 0x40}), 0u) << n;
  const uint32_t s = java_new_string_113("x");
  EXPECT_EQ(jni(kDeleteLocalRef, {s}), env_);  // nothing happens: r0 stays the environment
  EXPECT_EQ(jni(kGetObjectClass, {s}), s);
  EXPECT_EQ(jni(kGetObjectClass, {0x12345678}), 0x12345678u);  // not looked up
  EXPECT_EQ(game("fixture_jni_object_class", {env_, s}), s);
}

// Handles are table index x 16 from 0x10 (the activity, made first); the
// 65,535th live object gets 0xFFFF0; the search goes on from the last index
// taken, so a freed slot is taken again only once the cursor comes round.
TEST_F(Jni113, HandlesRunFromTheActivityToTheTableEnd) {
  EXPECT_EQ(java_activity_113(), 0x10u);
  const uint32_t first = java_new_string_113("a");
  EXPECT_EQ(first, 0x20u);
  frames(61);  // the string goes; the activity stays
  EXPECT_EQ(jni_counters_113().live, 1);
  uint32_t last = 0;
  for (uint32_t i = 3; i <= 65535; ++i) last = jni_handle_new_113(kJniClass113);
  EXPECT_EQ(last, 0xFFFF0u);                           // 0x20 was free, but the cursor had passed it
  EXPECT_EQ(jni_handle_new_113(kJniClass113), 0x20u);  // wrapped round to the freed slot
  EXPECT_EQ(jni_counters_113().live, 65535);
}

TEST_F(Jni113DeathTest, AFullTableStops) {
  EXPECT_DEATH(
      {
        for (uint32_t i = 2; i <= 65535; ++i) jni_handle_new_113(kJniClass113);
        jni(kNewStringUTF, {text("one too many")});
      },
      "FATAL: JNI object table full\n");
}

// A stale handle finds its slot empty (the cursor has moved on) and stops.
TEST_F(Jni113DeathTest, StaleAndInvalidHandlesStop) {
  const uint32_t stale = java_new_string_113("old");
  frames(61);
  java_new_string_113("new");  // the next slot, not the stale one's
  const uint32_t array = java_new_int_array_113(2);
  const uint32_t string = java_new_string_113("s");
  struct Case {
    const char* what;
    uint32_t slot;
    uint32_t handle;
  };
  const Case cases[] = {
      {"below 16", kGetStringUTFLength, 0x12},
      {"above the table", kGetStringUTFLength, 0x100000},
      {"null where a string is needed", kGetStringUTFLength, 0},
      {"a collected string", kGetStringUTFLength, stale},
      {"an empty slot", kNewGlobalRef, 0xFFF0},
      {"an array as a string", kGetStringUTFChars, array},
      {"a string as an array", kGetArrayLength, string},
      {"a string's elements", kGetIntArrayElements, string},
      {"an int array's byte region", kGetByteArrayRegion, array},
      {"a stale local reference", kNewLocalRef, stale},
      {"a stale global reference", kDeleteGlobalRef, stale},
  };
  for (const Case& c : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "FATAL: bad JNI handle %#x\n", c.handle);
    EXPECT_DEATH(jni(c.slot, {c.handle, 0, 0, 0}), expected) << c.what;
  }
  EXPECT_DEATH(jni_handle_get_113(0x12), "FATAL: bad JNI handle 0x12\n");
  EXPECT_DEATH(jni_handle_get_113(0x100000), "FATAL: bad JNI handle 0x100000\n");
}

// DefineClass is not implemented: the fatal line names the slot's stub and
// the game's return address.
TEST_F(Jni113DeathTest, AnUnimplementedSlotNamesItself) {
  EXPECT_DEATH(game("fixture_jni_define_class", {env_}),
               "FATAL: JNI function not implemented: jni slot 5 \\(lr 0x1[0-9a-f]{7}\\)\n");
  EXPECT_DEATH(jni(239, {}), "FATAL: JNI function not implemented: jni slot 239 \\(lr 0xf000000\\)\n");
}

// A local object lives while tick - made <= 60; a global reference keeps it;
// DeleteGlobalRef restarts its 60 frames; NewLocalRef refreshes an object
// without global references; DeleteGlobalRef on one without any changes
// nothing.
TEST_F(Jni113, CollectionByAge) {
  struct Case {
    const char* what;
    int globals;        // NewGlobalRef calls, right after it is made
    int before;         // frames before the calls below
    int deletes;        // DeleteGlobalRef calls
    bool local;         // NewLocalRef
    int alive_through;  // frames after the calls it survives; -1: never collected within 200
  };
  const Case cases[] = {
      {"plain, made at tick 0", 0, 0, 0, false, 60},
      {"a global reference", 1, 0, 0, false, -1},
      {"deleted after 100 frames", 1, 100, 1, false, 60},
      {"two references, one deleted", 2, 100, 1, false, -1},
      {"delete without a global reference", 0, 30, 1, false, 30},
      {"refreshed at tick 30", 0, 30, 0, true, 60},
      {"a refresh under a global reference", 1, 30, 0, true, -1},
      {"two deletes of one reference", 1, 20, 2, false, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jni_test_reset_113();
    init();
    const uint32_t s = jni(kNewStringUTF, {text("aged")});
    for (int g = 0; g < c.globals; ++g) EXPECT_EQ(jni(kNewGlobalRef, {s}), s);
    frames(c.before);
    for (int d = 0; d < c.deletes; ++d) jni(kDeleteGlobalRef, {s});
    if (c.local) {
      EXPECT_EQ(jni(kNewLocalRef, {s}), s);
    }
    const int32_t live = jni_counters_113().live;
    ASSERT_EQ(live, 2);
    if (c.alive_through < 0) {
      frames(200);
      EXPECT_EQ(jni_counters_113().live, live);
      continue;
    }
    frames(c.alive_through);
    EXPECT_EQ(jni_counters_113().live, live) << "gone too early";
    EXPECT_EQ(string_of(s), "aged");
    frames(1);
    EXPECT_EQ(jni_counters_113().live, live - 1) << "kept too long";
  }
  // Null references are accepted and answered as null.
  EXPECT_EQ(jni(kNewGlobalRef, {0}), 0u);
  EXPECT_EQ(jni(kNewLocalRef, {0}), 0u);
  EXPECT_EQ(jni(kDeleteGlobalRef, {0}), env_);
}

// The edges: made at tick t, still there after the collection of tick t +
// 60, gone after that of t + 61 (and its guest copy freed).
TEST_F(Jni113, TicksSixtyAndSixtyOne) {
  frames(5);
  const uint32_t s = java_new_string_113("edge");
  const uint32_t copy = jni_handle_get_113(s)->guest_data;
  const uint32_t kept = java_new_string_113("kept");
  jni(kNewGlobalRef, {kept});
  frames(60);
  EXPECT_EQ(jni_counters_113().tick, 65u);
  EXPECT_EQ(string_of(s), "edge");
  frames(1);
  EXPECT_EQ(jni_counters_113().live, 2);  // the activity and the global one
  EXPECT_EQ(string_of(kept), "kept");
  // The next slot, not the freed one; the freed guest copy is handed out again.
  const uint32_t again = java_new_string_113("edge");
  EXPECT_EQ(again, 0x40u);
  EXPECT_EQ(jni_handle_get_113(again)->guest_data, copy);
  std::string problem;
  EXPECT_TRUE(guest_heap_check(&problem)) << problem;
}

// The activity is never collected, even should the game delete a global
// reference it never made.
TEST_F(Jni113, TheActivityStays) {
  jni(kDeleteGlobalRef, {java_activity_113()});
  frames(200);
  EXPECT_STREQ(jni_handle_get_kind_113(java_activity_113(), kJniClass113)->text, "MainActivity");
  EXPECT_EQ(jni_counters_113().live, 1);
}

// FindClass: any name with "MainActivity" is the activity; another name is
// a new local class object each call. Method ids are found by name and
// signature whatever the class; the 257th is answered but not listed.
TEST_F(Jni113, ClassesAndMethodIds) {
  for (const std::string name : {kActivityClass, "MainActivity", "xMainActivityx"})
    EXPECT_EQ(game("fixture_jni_find_class", {env_, text(name)}), java_activity_113()) << name;
  const uint32_t a = game("fixture_jni_find_class", {env_, text("java/lang/String")});
  const uint32_t b = game("fixture_jni_find_class", {env_, text("java/lang/String")});
  EXPECT_NE(a, b);
  EXPECT_STREQ(jni_handle_get_kind_113(a, kJniClass113)->text, "java/lang/String");
  frames(61);
  EXPECT_EQ(jni_counters_113().live, 1);

  const uint32_t id = game("fixture_jni_method", {env_, java_activity_113(), text("getLanguage"), text("()I")});
  EXPECT_EQ(game("fixture_jni_method", {env_, a, text("getLanguage"), text("()I")}), id);
  EXPECT_EQ(method("getLanguage", "()I"), id);
  EXPECT_NE(method("getLanguage", "()J"), id);
  const JniObject113* m = jni_handle_get_kind_113(id, kJniMethodId113);
  EXPECT_STREQ(m->text, "getLanguage");
  EXPECT_STREQ(m->signature, "()I");
  frames(100);  // method ids stay for the run
  EXPECT_EQ(jni_handle_get_113(id), m);

  for (uint32_t i = jni_counters_113().method_ids; i < kJniMethodIds113; ++i) method("m" + std::to_string(i), "()V");
  EXPECT_EQ(jni_counters_113().method_ids, kJniMethodIds113);
  const uint32_t beyond = method("beyond", "()V");
  EXPECT_NE(method("beyond", "()V"), beyond);  // answered, never found again
  EXPECT_EQ(method("m255", "()V"), method("m255", "()V"));
}

// Strings: the text copied to the host and to the guest heap; the length;
// the chars with isCopy set to 0. A guest text is read within the space
// only: one without its terminator ends at the space's end.
TEST_F(Jni113, Strings) {
  const uint32_t s = game("fixture_jni_new_string", {env_, text("Tessera é")});
  const JniObject113* o = jni_handle_get_kind_113(s, kJniString113);
  EXPECT_STREQ(o->text, "Tessera é");
  EXPECT_EQ(o->length, 10);
  EXPECT_EQ(string_of(s), "Tessera é");
  EXPECT_EQ(guest_load_113<uint8_t>(o->guest_data + 10, "test"), 0);
  const uint32_t out = block(32);
  EXPECT_EQ(game("fixture_jni_string_text", {env_, s, out, 32}), 10u);  // isCopy became 0
  EXPECT_STREQ(static_cast<const char*>(guest_span_113(out, 11, "test")), "Tessera é");
  EXPECT_EQ(jni(kGetStringUTFChars, {s, 0}), o->guest_data);  // no isCopy cell

  uint8_t* end = guest_memory_base() + 0xFFFFFFFCu;
  std::memcpy(end, "abcd", 4);
  const uint32_t tail = jni(kNewStringUTF, {0xFFFFFFFCu});
  std::memset(end, 0, 4);
  EXPECT_EQ(string_of(tail), "abcd");
  EXPECT_EQ(jni(kGetStringUTFLength, {tail}), 4u);
}

TEST_F(Jni113DeathTest, GuestTextsOutsideTheSpaceStop) {
  EXPECT_DEATH(jni(kNewStringUTF, {0}), "FATAL: NewStringUTF: guest string at 0 outside guest memory\n");
  EXPECT_DEATH(jni(kFindClass, {0x100}), "FATAL: FindClass: guest string at 0x100 outside guest memory\n");
  EXPECT_DEATH(jni(kGetStaticMethodID, {0x10, text("name"), 0x20}),
               "FATAL: GetStaticMethodID: guest string at 0x20 outside guest memory\n");
}

// Arrays: NewByteArray(n) holds n + 1 bytes with a zero after the elements;
// NewIntArray(n) n + 1 zeroed words; the outstanding bytes count both;
// lengths and elements answer 0 for null; isCopy cells get 0.
TEST_F(Jni113, ArraysAndTheirBytes) {
  const uint32_t bytes = jni(kNewByteArray, {5});
  const uint32_t ints = jni(kNewIntArray, {3});
  EXPECT_EQ(jni_counters_113().array_bytes, 6 + 16);
  EXPECT_EQ(jni(kGetArrayLength, {bytes}), 5u);
  EXPECT_EQ(jni(kGetArrayLength, {ints}), 3u);
  EXPECT_EQ(jni(kGetArrayLength, {0}), 0u);
  const uint32_t copy = block(4);
  guest_store_113<uint8_t>(copy, 1, "test");
  const uint32_t data = jni(kGetByteArrayElements, {bytes, copy});
  EXPECT_EQ(data, jni_handle_get_113(bytes)->guest_data);
  EXPECT_EQ(guest_load_113<uint8_t>(copy, "test"), 0);
  EXPECT_EQ(guest_load_113<uint8_t>(data + 5, "test"), 0);
  EXPECT_EQ(jni(kGetIntArrayElements, {ints, 0}), jni_handle_get_113(ints)->guest_data);
  EXPECT_EQ(jni(kGetPrimitiveArrayCritical, {ints, 0}), jni_handle_get_113(ints)->guest_data);
  EXPECT_EQ(jni(kGetByteArrayElements, {0, copy}), 0u);
  EXPECT_EQ(ints_of(ints), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(word(jni_handle_get_113(ints)->guest_data + 12), 0u);  // the element past the end

  // A byte array of a text with a capacity: the capacity's block, the bytes
  // and a zero after them; at or beyond the length, length + 1.
  const uint32_t path = java_new_byte_array_113("abc", 3, 1024);
  EXPECT_EQ(bytes_of(path), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(guest_load_113<uint8_t>(jni_handle_get_113(path)->guest_data + 3, "test"), 0);
  EXPECT_EQ(jni_counters_113().array_bytes, 6 + 16 + 4);
  frames(61);
  EXPECT_EQ(jni_counters_113().array_bytes, 0);
  const uint32_t empty = jni(kNewByteArray, {0});
  EXPECT_EQ(jni(kGetArrayLength, {empty}), 0u);
  EXPECT_EQ(jni_counters_113().array_bytes, 1);
}

TEST_F(Jni113DeathTest, NegativeAndHugeArraysStop) {
  EXPECT_DEATH(jni(kNewByteArray, {0xFFFFFFFFu}), "FATAL: NewByteArray\\(-1\\): negative length\n");
  EXPECT_DEATH(jni(kNewIntArray, {0x80000000u}), "FATAL: NewIntArray\\(-2147483648\\): negative length\n");
  // (n + 1) x 4 in 64 bits: 8 GiB, no wrapped small block.
  EXPECT_DEATH(jni(kNewIntArray, {0x7FFFFFFFu}), "FATAL: guest heap exhausted \\(8589934592 bytes asked\\)\n");
}

// Region copies: inside the array they copy; a start or length outside it
// (checked in 64 bits) is logged and copies nothing.
TEST_F(Jni113, RegionCopies) {
  const uint32_t bytes = java_new_byte_array_113("0123456789", 10, 11);
  const uint32_t ints = java_new_int_array_113(4);
  for (uint32_t k = 0; k < 4; ++k)
    guest_store_113<uint32_t>(jni_handle_get_113(ints)->guest_data + 4 * k, 100 + k, "test");
  struct Case {
    const char* what;
    uint32_t slot;
    uint32_t handle;
    int32_t start, length;
    bool copies;
  };
  const Case cases[] = {
      {"bytes inside", kGetByteArrayRegion, bytes, 2, 5, true},
      {"bytes to the end", kGetByteArrayRegion, bytes, 7, 3, true},
      {"bytes one past", kGetByteArrayRegion, bytes, 8, 3, false},
      {"negative start", kGetByteArrayRegion, bytes, -1, 2, false},
      {"negative length", kGetByteArrayRegion, bytes, 0, -1, false},
      {"start + length wraps in 32 bits", kGetByteArrayRegion, bytes, 0x7FFFFFFF, 0x7FFFFFFF, false},
      {"ints inside", kGetIntArrayRegion, ints, 1, 3, true},
      {"ints past the end", kGetIntArrayRegion, ints, 2, 3, false},
      {"set bytes inside", kSetByteArrayRegion, bytes, 0, 2, true},
      {"set bytes past", kSetByteArrayRegion, bytes, 9, 2, false},
      {"set ints inside", kSetIntArrayRegion, ints, 3, 1, true},
      {"set ints past", kSetIntArrayRegion, ints, 4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t buffer = block(64);
    std::memset(guest_memory_base() + buffer, 0xEE, 64);
    const bool is_int = c.slot == kGetIntArrayRegion || c.slot == kSetIntArrayRegion;
    const bool to_buffer = c.slot == kGetByteArrayRegion || c.slot == kGetIntArrayRegion;
    const uint32_t elem = is_int ? 4 : 1;
    const uint32_t data = jni_handle_get_113(c.handle)->guest_data;
    std::vector<uint8_t> before(guest_memory_base() + data, guest_memory_base() + data + 16);
    ::testing::internal::CaptureStderr();
    jni(c.slot, {c.handle, static_cast<uint32_t>(c.start), static_cast<uint32_t>(c.length), buffer});
    const std::string log = ::testing::internal::GetCapturedStderr();
    const uint8_t* buf = guest_memory_base() + buffer;
    if (c.copies) {
      const uint8_t* elems = guest_memory_base() + data + elem * static_cast<uint32_t>(c.start);
      EXPECT_EQ(log, "");
      const size_t n = elem * static_cast<uint32_t>(c.length);
      if (to_buffer) {
        EXPECT_EQ(std::memcmp(buf, elems, n), 0);
        EXPECT_EQ(buf[n], 0xEE);  // nothing beyond
      } else {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(elems), n), std::string(n, '\xEE'));
      }
    } else {
      char line[160];
      const char* names[] = {"GetByteArrayRegion", "GetIntArrayRegion", "SetByteArrayRegion", "SetIntArrayRegion"};
      const char* name = names[c.slot == kGetByteArrayRegion   ? 0
                               : c.slot == kGetIntArrayRegion  ? 1
                               : c.slot == kSetByteArrayRegion ? 2
                                                               : 3];
      std::snprintf(line, sizeof line, "[jni] %s(%d, %d) outside an array of %d elements: nothing copied\n", name,
                    c.start, c.length, is_int ? 4 : 10);
      EXPECT_EQ(log, line);
      EXPECT_EQ(buf[0], 0xEE);
      EXPECT_EQ(std::vector<uint8_t>(guest_memory_base() + data, guest_memory_base() + data + 16), before);
    }
  }
  // As the game calls it: the buffer is the fifth argument, on the stack.
  const uint32_t out = block(8);
  EXPECT_EQ(game("fixture_jni_bytes", {env_, bytes, out, 4}), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(guest_memory_base() + out), 4),
            "\xEE\xEE"
            "23");
}

TEST_F(Jni113DeathTest, RegionBuffersOutsideTheSpaceStop) {
  const uint32_t bytes = java_new_byte_array_113("0123456789", 10, 11);
  EXPECT_DEATH(jni(kGetByteArrayRegion, {bytes, 0, 4, 0x100}), "FATAL: GetByteArrayRegion: guest range 0x100");
  EXPECT_DEATH(jni(kSetByteArrayRegion, {bytes, 0, 4, 0xFFFFFFFE}), "FATAL: SetByteArrayRegion: guest range");
}

// The environment's set-up: the paths cut to their buffers; TRX_LANG's
// number, else the language stored before (1 at first), also for the
// host's shared code.
TEST_F(Jni113, EnvironmentPathsAndLanguage) {
  EXPECT_STREQ(java_files_path_113(), "/data/files");
  EXPECT_STREQ(java_storage_path_113(), "/data/storage");
  EXPECT_STREQ(java_pack_file_113(), "main.113.obb");
  EXPECT_STREQ(java_raw_folder_113(), "/data/raw");
  EXPECT_EQ(java_language_113(), 1);
  EXPECT_EQ(java_language(), 1);

  const std::string long_path(2000, 'p');
  struct Case {
    const char* lang;  // TRX_LANG, or null
    int stored;        // java_language_set_113 before the set-up
    int want;
  };
  for (const Case& c : {Case{nullptr, 5, 5}, Case{"7", 2, 7}, Case{"0", 8, 0}}) {
    jni_test_reset_113();
    if (c.lang != nullptr)
      setenv("TRX_LANG", c.lang, 1);
    else
      unsetenv("TRX_LANG");
    java_language_set_113(c.stored);
    init(long_path.c_str(), long_path.c_str(), long_path.c_str(), long_path.c_str());
    EXPECT_EQ(java_language_113(), c.want);
    EXPECT_EQ(java_language(), c.want);
    EXPECT_EQ(java_font_language(), c.want);
    EXPECT_EQ(std::strlen(java_files_path_113()), 1023u);
    EXPECT_EQ(std::strlen(java_storage_path_113()), 1023u);
    EXPECT_EQ(std::strlen(java_pack_file_113()), 255u);
    EXPECT_EQ(std::strlen(java_raw_folder_113()), 1023u);
    EXPECT_EQ(java_activity_113(), 0x10u);
  }
}

// The statistics line, whole.
TEST_F(Jni113, StatisticsLine) {
  java_new_byte_array_113("abc", 3, 1024);
  java_new_int_array_113(9);
  method("getLanguage", "()I");
  const JniCounters113 c = jni_counters_113();
  EXPECT_EQ(c.live, 4);
  EXPECT_EQ(c.made, 4);
  EXPECT_EQ(c.array_bytes, 4 + 40);
  char want[256];
  std::snprintf(want, sizeof want,
                "jnistats: frame 3600 handles live 4 made 4 outstanding array-bytes 44 (0.0 MB) guest-heap %.1f MB "
                "mutexes %d/256 threads %d/32\n",
                guest_heap_used() / 1048576.0, static_cast<int>(guest_mutex_count()),
                static_cast<int>(guest_thread_count()));
  ::testing::internal::CaptureStderr();
  jni_stats_log_113(3600);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), want);

  java_new_byte_array_113(nullptr, 3 * 1048576 / 2, 0);
  ::testing::internal::CaptureStderr();
  jni_stats_log_113(7200);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("jnistats: frame 7200 handles live 5 made 5 outstanding array-bytes 1572909 (1.5 MB) "));
  frames(61);
  ::testing::internal::CaptureStderr();
  jni_stats_log_113(10800);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("jnistats: frame 10800 handles live 2 made 5 outstanding array-bytes 0 (0.0 MB) "));
}

// Objects made off the main thread (the first thread that made one): with
// TRX_JNI_STATS=1 counted by kind, the first of a kind logged; without it
// neither.
TEST_F(Jni113, ObjectsMadeOnAGuestThread) {
  for (const bool stats : {true, false}) {
    SCOPED_TRACE(stats ? "statistics on" : "statistics off");
    jni_test_reset_113();
    if (stats) setenv("TRX_JNI_STATS", "1", 1);
    init();  // the activity: this thread is the main one
    unsetenv("TRX_JNI_STATS");
    std::string log;
    std::vector<uint32_t> results;
    for (int run = 0; run < 2; ++run) {
      const uint32_t id = block(4);
      ::testing::internal::CaptureStderr();
      ASSERT_EQ(
          static_cast<uint32_t>(libc_fixture::call(ctx_, "pthread_create", {id, 0, fn("fixture_jni_thread"), env_})),
          0u);
      const uint32_t value = block(4);
      ASSERT_EQ(static_cast<uint32_t>(libc_fixture::call(ctx_, "pthread_join", {word(id), value})), 0u);
      log += ::testing::internal::GetCapturedStderr();
      results.push_back(word(value));
    }
    for (uint32_t s : results) EXPECT_EQ(string_of(s), "made on a thread");
    const std::string line = "jnistats: JNI object kind 2 made on a thread other than the main one\n";
    const size_t first = log.find(line);
    if (stats) {
      EXPECT_NE(first, std::string::npos) << log;
      EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged twice";
      EXPECT_EQ(jni_counters_113().off_main[2], 2u);
    } else {
      EXPECT_EQ(first, std::string::npos) << log;
      EXPECT_EQ(jni_counters_113().off_main[2], 0u);
    }
    // The main thread's own objects are not counted.
    java_new_string_113("main");
    EXPECT_EQ(jni_counters_113().off_main[2], stats ? 2u : 0u);
  }
}

// TRX_JNI_POISON: one notice at the first collection.
TEST_F(Jni113, PoisonNotice) {
  setenv("TRX_JNI_POISON", "1", 1);
  ::testing::internal::CaptureStderr();
  frames(3);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "TRX_JNI_POISON ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n");
  jni_test_reset_113();
  unsetenv("TRX_JNI_POISON");
  init();
  ::testing::internal::CaptureStderr();
  frames(1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

#endif

}  // namespace
