#include "runtime/jni.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/fonts.h"
#include "host/runtime_seams.h"
#include "runtime/guest.h"
#include "runtime/java_methods.h"
#include "runtime/padui_frame.h"
#include "support/guest_context.h"
#include "support/jni_slots.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;

namespace {

// Calls the environment through its table, as the game does.
class JniTest : public ::testing::Test {
 protected:
  // The order matters: the language is fixed while the environment is built, so TRX_LANG must be
  // gone by then, and the reset has to come before the build or it would forget the new activity
  // object.
  void SetUp() override {
    unsetenv("TRX_LANG");
    unsetenv("TRX_NAME");
    host_runtime_seams_install();
    jni_reset_for_tests();
    jni_env_build();
  }

  // Arguments go in x1 onwards, with the environment in x0. The initializer list is evaluated
  // before the body runs, so a nested call such as a string creation is finished before the
  // registers are loaded.
  uint64_t call(int slot, std::initializer_list<uint64_t> args) {
    ctx_->x[0] = jni_env();
    int i = 1;
    for (uint64_t a : args) ctx_->x[i++] = a;
    // Two loads lead to the thunk: the environment holds the address of the table, and slot n lies
    // 8 * n bytes into it, so slot 31 is at offset 248.
    uint64_t table = guest_read<uint64_t>(jni_env());
    guest_call_indirect(ctx_, guest_read<uint64_t>(table + 8ull * slot));
    return ctx_->x[0];
  }
  static uint64_t s(const char* text) { return guest_addr(text); }
  JniObject* obj(uint64_t v) { return reinterpret_cast<JniObject*>(v); }
  uint64_t method(const char* name, const char* sig) {
    return call(kGetStaticMethodID, {guest_addr(jni_activity()), s(name), s(sig)});
  }
  // A plain static call with integer arguments from x3.
  uint64_t call_static(int slot, const char* name, const char* sig, std::initializer_list<uint64_t> args = {}) {
    // The lookup is itself a guest call that overwrites x0 to x3, so it has to finish before the
    // registers of the real call are filled.
    uint64_t id = method(name, sig);
    // The activity lands in x1 and the method id in x2, which puts the first Java argument in x3,
    // where the argument reader starts.
    std::vector<uint64_t> all = {guest_addr(jni_activity()), id};
    all.insert(all.end(), args);
    ctx_->x[0] = jni_env();
    for (size_t i = 0; i < all.size(); ++i) ctx_->x[1 + i] = all[i];
    uint64_t table = guest_read<uint64_t>(jni_env());
    guest_call_indirect(ctx_, guest_read<uint64_t>(table + 8ull * slot));
    return ctx_->x[0];
  }
  // One cleanup stands for one game frame, so objects without global references age by n frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) jni_frame_cleanup();
  }

  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
};

TEST_F(JniTest, TableAndEnvironmentShape) {
  uint64_t table = guest_read<uint64_t>(jni_env());
  EXPECT_EQ(table, jni_env_table());
  // The word that serves as the environment sits directly behind the 240 slots, 1,920 bytes after
  // the first one.
  EXPECT_EQ(jni_env(), table + 8 * kJniSlots);
  // All thirty static-call slots dispatch to one of three thunks by mode.
  uint64_t plain = guest_read<uint64_t>(table + 8 * 114);
  uint64_t v = guest_read<uint64_t>(table + 8 * 115);
  uint64_t a = guest_read<uint64_t>(table + 8 * 116);
  EXPECT_STREQ(guest_thunk_name(plain), "jni_call_static");
  EXPECT_STREQ(guest_thunk_name(v), "jni_call_static_v");
  EXPECT_STREQ(guest_thunk_name(a), "jni_call_static_a");
  // Ten return types with three call modes each: t = 9 reaches slots 141 and 143, the first and
  // last of the final group.
  for (int t = 0; t < 10; ++t) {
    EXPECT_EQ(guest_read<uint64_t>(table + 8 * (114 + 3 * t)), plain);
    EXPECT_EQ(guest_read<uint64_t>(table + 8 * (116 + 3 * t)), a);
  }
  EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(table + 8 * 4)), "jni_zero");
  EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(table + 8 * 228)), "jni_zero");
  EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(table + 8 * 0)), "jni_unimpl");
  EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(table + 8 * 239)), "jni_unimpl");
}

TEST_F(JniTest, EverySlotHasItsThunk) {
  // The expected table is layered: unimplemented by default, then the shared ranges, then ThrowNew
  // and the static calls. Later layers replace earlier ones, so their order is part of the
  // expectation.
  std::vector<std::string> expect(kJniSlots, "jni_unimpl");
  for (const JniSlotRange& r : kJniSlotRanges)
    for (uint32_t i = r.first; i <= r.last; ++i) expect[i] = r.name;
  expect[kThrowNew] = "jni_throw_new";  // the render entry raises its caught ints through it
  const char* modes[3] = {"jni_call_static", "jni_call_static_v", "jni_call_static_a"};
  // The mode repeats every three slots from 114: slot 130 gives 16 % 3 = 1, the va_list thunk, and
  // slot 131 gives 2, the jvalue thunk.
  for (int i = 114; i <= 143; ++i) expect[i] = modes[(i - 114) % 3];
  uint64_t table = guest_read<uint64_t>(jni_env());
  for (int i = 0; i < kJniSlots; ++i)
    EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(table + 8ull * i)), expect[i].c_str()) << "slot " << i;
}

TEST_F(JniTest, MethodIdsCountAsLiveAndTheActivityStays) {
  int64_t before = jni_live_count();
  // A method id raises the live count although it never joins the live list, so the count and the
  // list can differ.
  uint64_t id = method("getFreeMemory", "()I");
  EXPECT_EQ(jni_live_count(), before + 1);
  EXPECT_EQ(method("getFreeMemory", "()I"), id);  // a cache hit makes nothing
  EXPECT_EQ(jni_live_count(), before + 1);
  EXPECT_FALSE(jni_object_is_live(obj(id)));  // not on the list: never freed
  // Deleting the activity's permanent reference does not free it.
  uint64_t activity = guest_addr(jni_activity());
  call(kDeleteGlobalRef, {activity});
  // 200 frames is well past the 60-frame age, so the activity does not depend on its reference
  // count to survive.
  frames(200);
  EXPECT_TRUE(jni_object_is_live(jni_activity()));
  EXPECT_STREQ(jni_activity()->text, kJniActivityClass);
  EXPECT_EQ(call(kFindClass, {s(kJniActivityClass)}), activity);
  // Gives back the reference deleted above, so the activity's count is as it was.
  call(kNewGlobalRef, {activity});
}

// The exception the native call would raise is logged; the call answers 0.
TEST_F(JniTest, ThrowNewIsLoggedAndAnswersZero) {
  // ThrowNew gets a class object made by FindClass, which accepts a name the runtime has no
  // special knowledge of here.
  const uint64_t klass = call(kFindClass, {s("java/lang/RuntimeException")});
  ASSERT_NE(klass, 0u);
  EXPECT_EQ(call(kThrowNew, {klass, s("101")}), 0u);
}

TEST_F(JniTest, FindClassAndGetObjectClass) {
  uint64_t activity = call(kFindClass, {s(kJniActivityClass)});
  EXPECT_EQ(activity, guest_addr(jni_activity()));
  EXPECT_EQ(call(kFindClass, {s(kJniActivityClass)}), activity);
  uint64_t a = call(kFindClass, {s("java/lang/String")});
  uint64_t b = call(kFindClass, {s("java/lang/String")});
  // Only the activity's class name answers a shared object here; two lookups of another name give
  // two objects, so class handles cannot be compared to test for the same class.
  EXPECT_NE(a, b);
  EXPECT_EQ(obj(a)->kind, kJniClass);
  EXPECT_STREQ(obj(a)->text, "java/lang/String");
  // A class object is its own class in this environment, so the same handle comes back.
  EXPECT_EQ(call(31, {a}), a);   // GetObjectClass
  EXPECT_EQ(call(4, {}), 0u);    // GetVersion
  EXPECT_EQ(call(15, {}), 0u);   // ExceptionOccurred
  EXPECT_EQ(call(228, {}), 0u);  // ExceptionCheck
}

TEST_F(JniTest, MethodIdsAreCachedUpTo256) {
  uint64_t first = method("getLanguage", "()I");
  EXPECT_EQ(method("getLanguage", "()I"), first);
  // Name and signature together form the cache key; a different return type alone makes a new id.
  EXPECT_NE(method("getLanguage", "()J"), first);
  EXPECT_EQ(obj(first)->kind, kJniMethodId);
  EXPECT_STREQ(obj(first)->text2, "()I");
  // Fill the cache (two ids made so far), then a further id is new every time.
  std::vector<std::string> names;
  // With the two getLanguage ids, these 254 names bring the cache to exactly 256 entries.
  for (int i = 0; i < 254; ++i) names.push_back("m" + std::to_string(i));
  for (const std::string& n : names) method(n.c_str(), "()V");
  // "m253" is the 256th entry and still hits. This literal lies at another address than the string
  // that made the entry, so the cache has to compare text, not pointers.
  EXPECT_EQ(method("m253", "()V"), method("m253", "()V"));
  uint64_t over1 = method("overflow", "()V");
  uint64_t over2 = method("overflow", "()V");
  // A full cache still answers valid ids but no longer remembers them, so from here on equal names
  // give unequal handles.
  EXPECT_NE(over1, over2);
  // Filling the cache evicts nothing: the oldest entry is still found.
  EXPECT_EQ(method("getLanguage", "()I"), first);
}

TEST_F(JniTest, StringsRoundTripTheirBytes) {
  // Strings are kept as the bytes they came in, without conversion. The last two cases would
  // change length if they were decoded and encoded again as standard UTF-8.
  const char* cases[] = {
      "",
      "plain ascii",
      "caf\xc3\xa9 \xe3\x81\x82",       // two- and three-byte UTF-8
      "\xf0\x9f\x98\x80 emoji",         // four-byte UTF-8
      "nul\xc0\x80inside",              // modified UTF-8 zero
      "\xed\xa0\xbd\xed\xb8\x80 pair",  // modified UTF-8 surrogate pair
  };
  for (const char* text : cases) {
    uint64_t str = call(kNewStringUTF, {s(text)});
    ASSERT_NE(str, 0u);
    // The length counts bytes, not characters. The encoded zero C0 80 does not end the string, so
    // "nul", the pair and "inside" make 3 + 2 + 6 = 11.
    EXPECT_EQ(call(kGetStringUTFLength, {str}), std::strlen(text)) << text;
    // 7 is neither true nor false, so a 0 afterwards proves that the call wrote the flag.
    uint8_t is_copy = 7;
    uint64_t chars = call(kGetStringUTFChars, {str, guest_addr(&is_copy)});
    EXPECT_EQ(is_copy, 0);
    EXPECT_STREQ(guest_ptr<const char>(chars), text);
    EXPECT_NE(guest_ptr<const char>(chars), text);  // a copy was made
  }
  // Null text makes no string object, and a null string has no characters; both answer null.
  EXPECT_EQ(call(kNewStringUTF, {0}), 0u);
  EXPECT_EQ(call(kGetStringUTFChars, {0, 0}), 0u);
}

TEST_F(JniTest, ArraysAndRegionsAtTheirBounds) {
  uint64_t bytes = call(kNewByteArray, {5});
  ASSERT_NE(bytes, 0u);
  EXPECT_EQ(call(kGetArrayLength, {bytes}), 5u);
  uint8_t* data = guest_ptr<uint8_t>(call(kGetByteArrayElements, {bytes, 0}));
  // The sixth read is within the allocation, because array storage has one element more than the
  // reported length.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], 0) << i;  // five zeros and a terminator
  EXPECT_EQ(call(kGetArrayLength, {0}), 0u);
  EXPECT_EQ(call(kGetByteArrayElements, {0, 0}), 0u);
  // A negative length gives null, not an empty array.
  EXPECT_EQ(call(kNewByteArray, {static_cast<uint64_t>(-1)}), 0u);

  const uint8_t src[5] = {1, 2, 3, 4, 5};
  call(kSetByteArrayRegion, {bytes, 0, 5, guest_addr(src)});
  EXPECT_EQ(std::memcmp(data, src, 5), 0);
  EXPECT_EQ(data[5], 0);

  // The cases sit on both sides of each bound for a length of 5. An empty region may start at 5
  // but not at 6. With 2 and INT32_MAX, a 32-bit sum of start and count would wrap to a negative
  // number and slip under a simple end check, so the bound must be tested without that overflow.
  struct Region {
    int32_t start, count;
    bool copies;
  } regions[] = {{0, 5, true},   {4, 1, true},   {5, 0, true},  {4, 2, false},
                 {-1, 1, false}, {0, -1, false}, {6, 0, false}, {2, INT32_MAX, false}};
  for (const Region& r : regions) {
    uint8_t out[8];
    // The filler shows any byte written: a refused or empty region must leave all eight as they
    // are.
    std::memset(out, 0xee, sizeof out);
    call(kGetByteArrayRegion, {bytes, static_cast<uint64_t>(r.start), static_cast<uint64_t>(r.count), guest_addr(out)});
    if (r.copies && r.count > 0) {
      EXPECT_EQ(std::memcmp(out, src + r.start, static_cast<size_t>(r.count)), 0) << r.start << "+" << r.count;
    } else {
      for (uint8_t b : out) EXPECT_EQ(b, 0xee) << r.start << "+" << r.count;
    }
    // The largest copied count is 5, so the index stays inside the 8-byte buffer. For refused
    // regions the first byte is looked at instead.
    EXPECT_EQ(out[r.copies ? r.count : 0], 0xee);  // nothing past the region
  }
  // Writing outside the array is refused and leaves it as it was.
  const uint8_t big[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // Start 3 and count 3 end at 6, one past the length. The spare element would hold that byte, but
  // the check uses the length, and the two bytes that would fit are not written either.
  call(kSetByteArrayRegion, {bytes, 3, 3, guest_addr(big)});
  EXPECT_EQ(std::memcmp(data, src, 5), 0);
  EXPECT_EQ(data[5], 0);

  uint64_t ints = call(kNewIntArray, {3});
  const int32_t vals[3] = {-1, 0x12345678, 7};
  call(kSetIntArrayRegion, {ints, 0, 3, guest_addr(vals)});
  int32_t back[4] = {0, 0, 0, 42};
  // Start and count are in elements, not bytes: elements 1 and 2 are copied and the rest of the
  // buffer keeps its values.
  call(kGetIntArrayRegion, {ints, 1, 2, guest_addr(back)});
  EXPECT_EQ(back[0], 0x12345678);
  EXPECT_EQ(back[1], 7);
  EXPECT_EQ(back[2], 0);
  EXPECT_EQ(back[3], 42);
  EXPECT_EQ(static_cast<int32_t*>(obj(ints)->data)[3], 0);  // the spare element
  // A byte region on an int array is refused.
  uint8_t none[4] = {0xee, 0xee, 0xee, 0xee};
  call(kGetByteArrayRegion, {ints, 0, 1, guest_addr(none)});
  EXPECT_EQ(none[0], 0xee);
  // The total includes the spare elements: 5 + 1 bytes, and (3 + 1) * 4 = 16 bytes for the
  // integers.
  EXPECT_EQ(jni_array_bytes(), 6 + 16);
}

TEST_F(JniTest, LocalObjectsLive61Frames) {
  uint64_t str = call(kNewStringUTF, {s("short-lived")});
  // After 60 cleanups the age is exactly 60, which is not yet older than 60; the 61st frees the
  // string. From then on the handle is only looked up and its fields are not read.
  frames(60);
  EXPECT_TRUE(jni_object_is_live(obj(str)));
  frames(1);
  EXPECT_FALSE(jni_object_is_live(obj(str)));

  // NewLocalRef restamps an object.
  uint64_t arr = call(kNewByteArray, {4});
  frames(50);
  // The new stamp is taken at age 50, so the array lasts until 50 + 60 = 110 frames after it was
  // made and goes at the next one.
  call(kNewLocalRef, {arr});
  frames(60);
  EXPECT_TRUE(jni_object_is_live(obj(arr)));
  frames(1);
  EXPECT_FALSE(jni_object_is_live(obj(arr)));
}

TEST_F(JniTest, GlobalReferencesKeepObjectsAlive) {
  uint64_t kept = call(kNewStringUTF, {s("kept")});
  uint64_t twice = call(kNewStringUTF, {s("twice")});
  // A global reference is a count on the same object, not a new handle, so the pointer comes back
  // unchanged.
  EXPECT_EQ(call(kNewGlobalRef, {kept}), kept);
  call(kNewGlobalRef, {twice});
  call(kNewGlobalRef, {twice});
  // Two references less one leave a count of 1, which is enough to outlast the 300 frames below.
  call(kDeleteGlobalRef, {twice});
  frames(300);
  EXPECT_TRUE(jni_object_is_live(obj(kept)));
  EXPECT_TRUE(jni_object_is_live(obj(twice)));
  // A local reference of a globally held object does not shorten its life.
  call(kNewLocalRef, {kept});
  call(kDeleteGlobalRef, {kept});
  frames(60);
  EXPECT_TRUE(jni_object_is_live(obj(kept)));
  frames(1);
  EXPECT_FALSE(jni_object_is_live(obj(kept)));
  EXPECT_TRUE(jni_object_is_live(obj(twice)));
  EXPECT_TRUE(jni_object_is_live(jni_activity()));
  int64_t before = jni_live_count();
  call(kDeleteGlobalRef, {0});  // a null reference is ignored
  EXPECT_EQ(jni_live_count(), before);
}

TEST_F(JniTest, ArgumentsFromRegistersVaListAndJvalues) {
  // Eight parameters: an object type up to its semicolon, and an array type with all its brackets,
  // count as one each. A parser that stopped at the first letter would read the class name as
  // further parameters.
  const char* sig = "(IJFDLjava/lang/Object;[[B[Ljava/lang/String;Z)V";
  const uint64_t object = 0x1122334455667788ull;
  // Registers: x3 onwards for integers, v0 onwards for floating point
  // (a float of a variadic call arrives as a double).
  JavaCallArgs a;
  // Integer and floating-point parameters are numbered separately. The float and the double use v0
  // and v1 and take no x register, so the object that follows them is in x5, not x7.
  ctx_->x[3] = static_cast<uint64_t>(-5);
  ctx_->x[4] = 0x8000000000000001ull;
  guest_set_double(ctx_, 0, 1.5);
  guest_set_double(ctx_, 1, -2.25);
  ctx_->x[5] = object;
  ctx_->x[6] = 0xa1;
  ctx_->x[7] = 0xa2;
  uint64_t stack[2] = {1, 0};  // the eighth integer argument spills to the stack
  // The five integer registers x3 to x7 are used up by then, so the boolean is read from the word
  // at sp.
  ctx_->sp = guest_addr(stack);
  java_call_args(ctx_, 0, sig, &a);
  ASSERT_EQ(a.count, 8);
  // Only the low 32 bits are compared, as those are what an int parameter defines.
  EXPECT_EQ(static_cast<int32_t>(a.value[0]), -5);
  EXPECT_EQ(a.value[1], 0x8000000000000001ull);
  // Floating-point values are held as the raw bits of a double in the same 64-bit slots as
  // integers, so they are copied out, not converted.
  double d;
  std::memcpy(&d, &a.value[2], 8);
  EXPECT_EQ(d, 1.5);
  std::memcpy(&d, &a.value[3], 8);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(a.value[4], object);
  EXPECT_EQ(a.value[5], 0xa1u);
  EXPECT_EQ(a.value[6], 0xa2u);
  EXPECT_EQ(a.value[7], 1u);

  // A jvalue array: F is read as a float and widened.
  uint64_t jv[8] = {};
  jv[0] = 7;
  jv[1] = 0xffffffffffffffffull;
  float f = 0.1f;
  // Only the low four bytes of the element hold the float. Reading the eight bytes as a double
  // would give a quite different number.
  std::memcpy(&jv[2], &f, 4);
  double dd = 3.0;
  std::memcpy(&jv[3], &dd, 8);
  jv[4] = object;
  ctx_->x[3] = guest_addr(jv);
  // The second argument picks the source: 0 for registers, 1 for a va_list and 2 for a jvalue
  // array. In the last two modes x3 holds an address.
  java_call_args(ctx_, 2, sig, &a);
  ASSERT_EQ(a.count, 8);
  EXPECT_EQ(a.value[0], 7u);
  EXPECT_EQ(a.value[1], 0xffffffffffffffffull);
  std::memcpy(&d, &a.value[2], 8);
  EXPECT_EQ(d, static_cast<double>(0.1f));
  std::memcpy(&d, &a.value[3], 8);
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(a.value[4], object);

  // A guest va_list: two integers left in the register save area and one
  // double in the vector save area, then everything from the stack in order.
  uint64_t gr[8] = {0, 0, 0, 0, 0, 0, 11, 12};
  uint8_t vr[8 * 16] = {};
  double v7 = 4.5, s0 = 6.5;
  std::memcpy(vr + 7 * 16, &v7, 8);
  uint64_t spill[5] = {0, 13, 14, 15, 16};
  std::memcpy(&spill[0], &s0, 8);
  struct {
    uint64_t stack, gr_top, vr_top;
    int32_t gr_offs, vr_offs;
  } va = {guest_addr(spill), guest_addr(gr + 8), guest_addr(vr + sizeof vr), -16, -16};
  // Three pointers and two 32-bit offsets make the 32 bytes of an AArch64 va_list; padding would
  // shift the fields the reader expects.
  static_assert(sizeof va == 32);
  ctx_->x[3] = guest_addr(&va);
  java_call_args(ctx_, 1, "(IJFDIIIJ)V", &a);
  ASSERT_EQ(a.count, 8);
  EXPECT_EQ(a.value[0], 11u);
  EXPECT_EQ(a.value[1], 12u);
  std::memcpy(&d, &a.value[2], 8);
  EXPECT_EQ(d, 4.5);
  std::memcpy(&d, &a.value[3], 8);
  EXPECT_EQ(d, 6.5);
  EXPECT_EQ(a.value[4], 13u);
  EXPECT_EQ(a.value[5], 14u);
  EXPECT_EQ(a.value[6], 15u);
  EXPECT_EQ(a.value[7], 16u);
  EXPECT_EQ(va.gr_offs, -16);  // the guest's own va_list is never advanced

  // Up to 17 parameters are read, from a jvalue array that holds 20.
  uint64_t many[20];
  // Distinct values from 100 to 119 make a skipped or shifted element visible.
  for (int i = 0; i < 20; ++i) many[i] = 100 + i;
  ctx_->x[3] = guest_addr(many);
  java_call_args(ctx_, 2, "(IIIIIIIIIIIIIIIIIIII)V", &a);
  ASSERT_EQ(a.count, 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(a.value[i], 100u + i) << i;
}

TEST_F(JniTest, ResultsFollowTheSignature) {
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getTotalMemory", "()I"), 536870912u);
  // The return type in the signature shapes the result, not the slot used. 536870912 is
  // 0x20000000, whose low byte is 0, so a byte result is 0.
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getTotalMemory", "()B"), 0u);
  // A boolean result is not reduced to 0 or 1: 20 comes through as it is.
  EXPECT_EQ(call_static(kCallStaticIntMethod, "GetFileCode", "()Z"), 20u);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getFreeMemory", "()J"), 268435456u);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getMaxMemory", "()I"), 536870912u);
  ctx_->x[0] = 99;
  guest_set_float(ctx_, 0, 1.0f);
  // Bits are set in both halves of v0 beforehand, so the two zero checks show that the full
  // 128-bit register is rewritten by a float result.
  ctx_->v[0].w[3] = 0xffffffff;
  call_static(kCallStaticIntMethod, "getFontHeight", "(F)F", {});
  // The 64-bit integer 0 taken as a double is 0.0f, and the rest is cleared.
  EXPECT_EQ(ctx_->v[0].d[0], 0u);
  EXPECT_EQ(ctx_->v[0].d[1], 0u);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "IsResourceDLSuccess", "()I"), 1u);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "IsResourceDLFailed", "()I"), 0u);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "GetResourceDLCount", "()I"), 0u);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "setupLevelTbl", "()I"), 0u);
}

TEST_F(JniTest, FontMethodsStopWithoutTheHostsRasteriser) {
  // Without a rasteriser the font methods stop the process with a message instead of answering a
  // made-up size. Each death check runs in a child process, so this one carries on.
  java_font_rasteriser_set(nullptr);
  EXPECT_DEATH(call_static(kCallStaticIntMethod, "getFontHeight", "(F)I"),
               "FATAL: getFontHeight: no font rasteriser installed");
  EXPECT_DEATH(call_static(kCallStaticObjectMethod, "drawFont", "(Ljava/lang/String;IF)[I", {0, 20}),
               "FATAL: drawFont: no font rasteriser installed");
  // The rasteriser is process-wide, so it is put back for whatever runs next.
  host_runtime_seams_install();
}

TEST_F(JniTest, ByteArrayAnswers) {
  struct Case {
    const char* name;
    const char* expect;
  } cases[] = {
      {"getPackFileName", "main.obb"},    {"CreateUUID", "00000000-0000-4000-8000-000000000000"},
      {"GetVersionCode", "1.2.0"},        {"GetBinaryCode", "0"},
      {"getDataPathBytes", "/tmp/files"}, {"getStoragePathBytes", "/tmp/storage"},
  };
  // The last two cases answer whatever paths are stored at the time of the call, so these have to
  // be set first.
  java_paths_set("/tmp/files", "/tmp/storage", "/tmp/raw");
  for (const Case& c : cases) {
    JniObject* a = obj(call_static(kCallStaticObjectMethod, c.name, "()[B"));
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->kind, kJniByteArray);
    // The length leaves out the terminating zero, unlike the storage behind it.
    ASSERT_EQ(a->length, static_cast<int32_t>(std::strlen(c.expect))) << c.name;
    EXPECT_EQ(std::memcmp(a->data, c.expect, std::strlen(c.expect)), 0) << c.name;
  }
}

TEST_F(JniTest, UnknownMethodsLogOnce) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_static(kCallStaticIntMethod, "noSuchMethod", "(I)I", {3}), 0u);
  // The same unknown method is called twice but gives a single line, so a method the game calls on
  // every frame does not flood the log.
  EXPECT_EQ(call_static(kCallStaticIntMethod, "noSuchMethod", "(I)I", {3}), 0u);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[java] noSuchMethod(I)I: no host version yet (returns 0)\n");
}

TEST_F(JniTest, BackKeyAndKeyEvents) {
  testing::internal::CaptureStderr();
  // The game has not asked for the back key yet, so this press is dropped and does not wait for a
  // later assignment.
  java_back_key();
  uint32_t frame = padui_frame_state().frame;
  int half = padui_frame_state().half;
  // Reading the keys has a second effect: it advances the pad frame counter by one and flips its
  // half, so an extra call would disturb the frame state.
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getKeyEvent", "()I"), 0u);
  EXPECT_EQ(padui_frame_state().frame, frame + 1);
  EXPECT_NE(padui_frame_state().half, half);
  call_static(kCallStaticIntMethod, "assignBackButton", "(I)I", {1});
  java_back_key();
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getKeyEvent", "()I"), 2u) << "the bit the game's frame reads";
  // Reading takes the bits: one press is reported once.
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getKeyEvent", "()I"), 0u);
  java_back_key();
  call_static(kCallStaticIntMethod, "assignBackButton", "(I)I", {0});  // also clears pending keys
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getKeyEvent", "()I"), 0u);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[java] back key (not assigned, dropped)\n"), std::string::npos);
  EXPECT_NE(err.find("[java] back key\n"), std::string::npos);
}

// The opener has only the text and the limit as parameters, with no context pointer, so what it
// records must live at namespace scope. The values persist until the next opening or an explicit
// clear.
std::string last_opened_text;
int last_opened_n = 0;
void record_opener(const char* text, int n) {
  last_opened_text = text;
  last_opened_n = n;
}

TEST_F(JniTest, TextEntry) {
  uint64_t dflt = call(kNewStringUTF, {s("Hero")});
  // No opener installed: the default answers at once.
  java_edit_text_opener_set(nullptr);
  // With nobody to show a box, the entry is finished before the call returns, so a game loop that
  // polls isEditTextExec does not wait forever.
  call_static(kCallStaticVoidMethod, "createEditText", "(Ljava/lang/String;I)V", {dflt, 6});
  EXPECT_EQ(call_static(kCallStaticIntMethod, "isEditTextExec", "()I"), 0u);
  JniObject* r = obj(call_static(kCallStaticObjectMethod, "getEditText", "()Ljava/lang/String;"));
  EXPECT_STREQ(r->text, "Hero");

  java_edit_text_opener_set(record_opener);
  call_static(kCallStaticVoidMethod, "createEditText", "(Ljava/lang/String;I)V", {dflt, 6});
  EXPECT_EQ(last_opened_text, "Hero");
  EXPECT_EQ(last_opened_n, 6);
  // The entry stays open until a result is delivered; the game learns of it by polling.
  EXPECT_EQ(call_static(kCallStaticIntMethod, "isEditTextExec", "()I"), 1u);
  java_text_box_result("Bartz");
  EXPECT_EQ(call_static(kCallStaticIntMethod, "isEditTextExec", "()I"), 0u);
  EXPECT_STREQ(obj(call_static(kCallStaticObjectMethod, "getEditText", "()Ljava/lang/String;"))->text, "Bartz");
  // A result counts only while an entry is open, so a late one cannot replace the name already
  // given.
  java_text_box_result("ignored while closed");
  EXPECT_STREQ(java_text_box_result_text(), "Bartz");

  call_static(kCallStaticVoidMethod, "createEditText", "(Ljava/lang/String;I)V", {dflt, 6});
  // A null result still closes the entry. The text is the default of this opening, not "Bartz"
  // from the one before.
  java_text_box_result(nullptr);  // cancelled: the default stays
  EXPECT_STREQ(java_text_box_result_text(), "Hero");

  // With TRX_NAME the box never opens.
  setenv("TRX_NAME", "Lenna", 1);
  // Cleared so that an opener call would show; the text would otherwise still be "Hero" from the
  // last opening.
  last_opened_text.clear();
  call_static(kCallStaticVoidMethod, "createEditText", "(Ljava/lang/String;I)V", {dflt, 6});
  EXPECT_TRUE(last_opened_text.empty());
  EXPECT_EQ(call_static(kCallStaticIntMethod, "isEditTextExec", "()I"), 0u);
  EXPECT_STREQ(obj(call_static(kCallStaticObjectMethod, "getEditText", "()Ljava/lang/String;"))->text, "Lenna");
  unsetenv("TRX_NAME");
  java_edit_text_opener_set(nullptr);
}

// Adds a folder of files for the Java methods that read from disk. The base set-up runs first,
// since it resets the stored paths that tests then point into the folder.
class JniFilesTest : public JniTest {
 protected:
  void SetUp() override {
    JniTest::SetUp();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("trx-jni-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "raw");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    JniTest::TearDown();
  }
  // The stream is a temporary that is flushed and closed at the end of the statement, so the file
  // is complete when the next line opens it.
  void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  fs::path dir_;
};

TEST_F(JniFilesTest, LoadAssetReadsTheDataFile) {
  std::string data;
  // Each byte equals its own offset, so a value read back tells where it came from.
  for (int i = 0; i < 100; ++i) data += static_cast<char>(i);
  write(dir_ / "main.obb", data);
  java_data_file_set((dir_ / "main.obb").c_str());
  JniObject* a = obj(call_static(kCallStaticObjectMethod, "loadAsset", "(II)[B", {10, 5}));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->length, 5);
  EXPECT_EQ(static_cast<uint8_t*>(a->data)[0], 10);
  EXPECT_EQ(static_cast<uint8_t*>(a->data)[4], 14);

  testing::internal::CaptureStderr();
  // Only offsets 95 to 99 exist, so 5 of the 10 bytes are read. The array still has the requested
  // length, and the log line is the only sign of the shortfall.
  a = obj(call_static(kCallStaticObjectMethod, "loadAsset", "(II)[B", {95, 10}));
  JniObject* beyond = obj(call_static(kCallStaticObjectMethod, "loadAsset", "(II)[B", {500, 4}));
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->length, 10);
  EXPECT_EQ(static_cast<uint8_t*>(a->data)[4], 99);
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(beyond->length, 4);
  EXPECT_NE(err.find("[java] loadAsset(95, 10): short read 5\n"), std::string::npos);
  EXPECT_NE(err.find("[java] loadAsset(500, 4): short read 0\n"), std::string::npos);

  testing::internal::CaptureStderr();
  // A negative offset and a file that cannot be opened answer null, unlike a read past the end,
  // which gives a full-length array.
  EXPECT_EQ(call_static(kCallStaticObjectMethod, "loadAsset", "(II)[B", {static_cast<uint64_t>(-1), 4}), 0u);
  java_data_file_set((dir_ / "missing.obb").c_str());
  EXPECT_EQ(call_static(kCallStaticObjectMethod, "loadAsset", "(II)[B", {0, 4}), 0u);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[java] loadAsset: cannot open "), std::string::npos);
}

TEST_F(JniFilesTest, RawResources) {
  write(dir_ / "raw" / java_raw_resource_names[0], "ANIM");
  // Only the third path, the raw folder, matters here; the resource number picks the file name
  // within it.
  java_paths_set("f", "s", (dir_ / "raw").c_str());
  JniObject* a = obj(call_static(kCallStaticObjectMethod, "loadRawResourceBuffer", "(I)[B", {0}));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->length, 4);
  EXPECT_EQ(std::memcmp(a->data, "ANIM", 5), 0);  // with the terminating zero
  EXPECT_EQ(call_static(kCallStaticObjectMethod, "loadRawResourceBuffer", "(I)[B", {1}), 0u);  // absent
  EXPECT_EQ(call_static(kCallStaticObjectMethod, "loadRawResourceBuffer", "(I)[B", {3}), 0u);
  EXPECT_EQ(call_static(kCallStaticObjectMethod, "loadRawResourceBuffer", "(I)[B", {static_cast<uint64_t>(-1)}), 0u);
}

// A PNG with an 8-bit palette, written by hand (stb_image_write writes
// only true colour): zlib stored blocks, no compression.
std::string paletted_png(int w, int h, const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& alpha,
                         const std::vector<uint8_t>& indexes) {
  // Bitwise CRC-32 as PNG uses it: the register starts as all ones and is inverted at the end.
  auto crc = [](const std::string& s) {
    uint32_t c = 0xffffffffu;
    for (unsigned char ch : s) {
      c ^= ch;
      // The subtraction makes a mask from the low bit: 1 becomes all ones and 0 stays 0, so the
      // polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
  };
  // PNG stores its integers with the highest byte first, whatever the order of the host.
  auto be32 = [](uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
  };
  auto chunk = [&](const char* type, const std::string& body) {
    // The checksum covers the type and the body but not the length in front of them.
    std::string t = std::string(type) + body;
    return be32(static_cast<uint32_t>(body.size())) + t + be32(crc(t));
  };
  std::string raw;
  for (int y = 0; y < h; ++y) {
    // Each row starts with its filter byte; 0 means that the indexes are stored unfiltered.
    raw += '\0';
    for (int x = 0; x < w; ++x) raw += static_cast<char>(indexes[static_cast<size_t>(y * w + x)]);
  }
  // Adler-32 over the uncompressed rows, filter bytes included, which zlib expects after the data.
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  std::string z = "\x78\x01";
  // The block header: the last block, of the stored type.
  z += '\x01';
  // The size and its complement come lowest byte first, unlike the PNG fields. A 3 x 1 image has 4
  // raw bytes and gives 04 00 FB FF. Two bytes hold the size, so (w + 1) * h must not exceed
  // 65,535.
  z += static_cast<char>(raw.size() & 0xff);
  z += static_cast<char>(raw.size() >> 8);
  z += static_cast<char>(~raw.size() & 0xff);
  z += static_cast<char>((~raw.size() >> 8) & 0xff);
  z += raw + be32(b << 16 | a);
  std::string ihdr =
      be32(static_cast<uint32_t>(w)) + be32(static_cast<uint32_t>(h)) + std::string("\x08\x03\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  png += chunk("IHDR", ihdr);
  png += chunk("PLTE", std::string(rgb.begin(), rgb.end()));
  // Transparency has to stand between the palette and the image data; an empty list leaves the
  // chunk out.
  if (!alpha.empty()) png += chunk("tRNS", std::string(alpha.begin(), alpha.end()));
  png += chunk("IDAT", z) + chunk("IEND", "");
  return png;
}

std::string rgba_png(int w, int h, const std::vector<uint8_t>& rgba, int comp = 4) {
  std::string out;
  // The writer takes a C callback, so the lambda captures nothing and reaches the output string
  // through the context pointer.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, w, h, comp, rgba.data(), w * comp);
  return out;
}

TEST_F(JniFilesTest, LoadTextureDecodesPngs) {
  // The result is width, height and then one 0xAARRGGBB word per pixel. Colours are not multiplied
  // by alpha: blue at alpha 128 stays 0x800000FF, and palette entry 0 keeps 0A141E although it is
  // fully transparent. Images without alpha get FF. Bad data gives a single transparent pixel, so
  // the caller still gets a usable size.
  struct Case {
    const char* what;
    std::string png;
    std::vector<uint32_t> expect;
  } cases[] = {
      {"transparent", rgba_png(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}), {2, 1, 0xFFFF0000u, 0x800000FFu}},
      {"opaque rgb", rgba_png(1, 2, {1, 2, 3, 4, 5, 6}, 3), {1, 2, 0xFF010203u, 0xFF040506u}},
      {"paletted",
       paletted_png(3, 1, {10, 20, 30, 40, 50, 60}, {0, 255}, {0, 1, 1}),
       {3, 1, 0x000A141Eu, 0xFF28323Cu, 0xFF28323Cu}},
      {"corrupt", "\x89PNG\r\n\x1a\nnot really", {1, 1, 0}},
  };
  for (const Case& c : cases) {
    uint64_t bytes = call(kNewByteArray, {c.png.size()});
    std::memcpy(obj(bytes)->data, c.png.data(), c.png.size());
    testing::internal::CaptureStderr();
    JniObject* img = obj(call_static(kCallStaticObjectMethod, "loadTexture", "([B)[I", {bytes}));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(img, nullptr) << c.what;
    ASSERT_EQ(img->length, static_cast<int32_t>(c.expect.size())) << c.what;
    for (size_t i = 0; i < c.expect.size(); ++i)
      EXPECT_EQ(static_cast<uint32_t*>(img->data)[i], c.expect[i]) << c.what << " element " << i;
    // The failure line must appear for the corrupt image and for no other case.
    EXPECT_EQ(err.find("decode failed") != std::string::npos, std::string(c.what) == "corrupt") << err;
  }
  // A null array is answered like corrupt data, with two size words and one pixel.
  JniObject* none = obj(call_static(kCallStaticObjectMethod, "loadTexture", "([B)[I", {0}));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->length, 3);
}

class JniFontTest : public JniFilesTest {
 protected:
  void SetUp() override {
    JniFilesTest::SetUp();
    stand_in_fonts_make(dir_ / "fonts");
  }
  void TearDown() override {
    stand_in_fonts_drop();
    JniFilesTest::TearDown();
  }
  // Calls the static-call entry directly, because the size must travel in v0, which the integer
  // helpers cannot fill. The string and the method id are made first, as those guest calls
  // overwrite the registers.
  JniObject* draw(const char* text, int max_cell, float size) {
    uint64_t str = text != nullptr ? call(kNewStringUTF, {s(text)}) : 0;
    uint64_t id = method("drawFont", "(Ljava/lang/String;IF)[I");
    ctx_->x[0] = jni_env();
    ctx_->x[1] = guest_addr(jni_activity());
    ctx_->x[2] = id;
    ctx_->x[3] = str;
    ctx_->x[4] = static_cast<uint64_t>(max_cell);
    // A float passed to a variadic function arrives as a double, so the size is stored as one.
    guest_set_double(ctx_, 0, size);
    java_call_static(ctx_, 0);
    return obj(ctx_->x[0]);
  }
  // Word 1 is the side n of the square cell and the n * n pixels follow from word 2. Any non-zero
  // pixel counts, however faint.
  static int covered(const JniObject* cell) {
    int n = static_cast<int>(static_cast<uint32_t*>(cell->data)[1]);
    int count = 0;
    for (int i = 0; i < n * n; ++i) count += static_cast<uint32_t*>(cell->data)[2 + i] != 0;
    return count;
  }
};

TEST_F(JniFontTest, DrawFontCells) {
  testing::internal::CaptureStderr();
  JniObject* a = draw("A", 0, 20.0f);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->length, 24 * 24 + 2);  // font_height(20) = 24
  auto* w = static_cast<uint32_t*>(a->data);
  EXPECT_EQ(w[1], 24u);
  EXPECT_GT(w[0], 8u);
  EXPECT_LT(w[0], 20u);
  EXPECT_GT(covered(a), 20);
  for (int i = 0; i < 24 * 24; ++i) EXPECT_EQ(w[2 + i] & 0x00ffffffu, 0u);  // coverage in the top byte only
  // The only logged faces are the fallbacks that are not installed.
  EXPECT_EQ(err.find("NotoSans-Regular.ttf"), std::string::npos) << err;

  // A limit makes the cell smaller: 1 gives 1 * 1 + 2 = 3 words and 10 gives 102. 0 means no
  // limit, and 30 does not enlarge the natural 24.
  JniObject* one = draw("A", 1, 20.0f);
  EXPECT_EQ(one->length, 3);
  JniObject* clipped = draw("W", 10, 20.0f);
  EXPECT_EQ(clipped->length, 10 * 10 + 2);
  EXPECT_EQ(static_cast<uint32_t*>(clipped->data)[1], 10u);
  JniObject* larger = draw("A", 30, 20.0f);
  EXPECT_EQ(larger->length, 24 * 24 + 2);
  JniObject* space = draw(" ", 0, 20.0f);
  // Word 0 is positive even for a space, which covers no pixel, so it cannot be measured from the
  // drawn shape.
  EXPECT_GT(static_cast<uint32_t*>(space->data)[0], 0u);
  EXPECT_EQ(covered(space), 0);
  JniObject* null_text = draw(nullptr, 0, 20.0f);
  ASSERT_NE(null_text, nullptr);
  EXPECT_EQ(null_text->length, 24 * 24 + 2);

  EXPECT_EQ(font_height(20.0f), 24);
  EXPECT_EQ(font_height(0.0f), 0);
  uint32_t tiny[3];
  // The height for size 0 is 0, but the cell is still 1 x 1, so callers need room for at least
  // three words.
  EXPECT_EQ(font_draw_text("A", 1, 0.0f, 0, tiny, 3), 1);
  uint32_t small[10];
  std::memset(small, 0xab, sizeof small);
  // A full cell takes 578 words. The capacity is checked before anything is written, so a buffer
  // of 10 is refused untouched.
  EXPECT_EQ(font_draw_text("A", 1, 20.0f, 0, small, 10), -1);
  EXPECT_EQ(small[0], 0xababababu);  // nothing written
}

TEST_F(JniFontTest, HeightBaselineAndClipping) {
  // The heights match size * 75 / 64 rounded up: 20 gives 23.4375 and so 24, 12 gives 14.0625 and
  // so 15. The first hex size is just above 7.68, which would be exactly 9, so it must round up to
  // 10; rounding the product too early would lose that.
  struct {
    float size;
    int height;
  } heights[] = {// the two hex sizes lie just above a multiple of 64 / 75
                 {20.0f, 24}, {0.0f, 0}, {12.0f, 15}, {0x1.eb852p+2f, 10}, {0x1.b4e81cp+1f, 5}, {NAN, 0}};
  for (const auto& h : heights) EXPECT_EQ(font_height(h.size), h.height) << h.size;

  // The baseline is floor(size x 0.927734) rows below the top: the foot of
  // "A" lies in that row and nothing lies below it.
  std::vector<uint32_t> full(24 * 24 + 2);
  ASSERT_EQ(font_draw_text("A", 1, 20.0f, 0, full.data(), static_cast<int64_t>(full.size())), 24);
  int lowest = -1;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 24; ++col)
      if (full[2 + row * 24 + col] != 0) lowest = row;
  // 20 * 0.927734 is about 18.55, so the baseline row is 18. The loops go downwards, so the last
  // row with ink is the one kept.
  EXPECT_EQ(lowest, 18);

  // A limit clips the same drawing at the right and bottom; it does not shrink it.
  std::vector<uint32_t> clipped(10 * 10 + 2);
  ASSERT_EQ(font_draw_text("A", 1, 20.0f, 10, clipped.data(), static_cast<int64_t>(clipped.size())), 10);
  // Word 0 is the same for the clipped cell, so the width it reports is not limited by the cell.
  EXPECT_EQ(clipped[0], full[0]);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 10; ++col)
      EXPECT_EQ(clipped[2 + row * 10 + col], full[2 + row * 24 + col]) << row << "," << col;

  // An undefined size gives an empty 1 x 1 cell.
  uint32_t nan_cell[3] = {7, 7, 7};
  EXPECT_EQ(font_draw_text("A", 1, NAN, 0, nan_cell, 3), 1);
  EXPECT_EQ(nan_cell[0], 0u);
  EXPECT_EQ(nan_cell[2], 0u);
}

TEST_F(JniFontTest, Utf8DecodingPicksTheCharacter) {
  std::vector<uint32_t> e_acute(24 * 24 + 2), replacement(24 * 24 + 2), direct(24 * 24 + 2);
  font_draw_text("\xc3\xa9", 2, 20.0f, 0, e_acute.data(), static_cast<int64_t>(e_acute.size()));
  // The second argument is a byte count: with 1, the decoder sees a lead byte without its
  // continuation and must not read on to the byte that follows it in memory.
  font_draw_text("\xc3\xa9", 1, 20.0f, 0, replacement.data(), static_cast<int64_t>(replacement.size()));
  font_draw_text("\xef\xbf\xbd", 3, 20.0f, 0, direct.data(), static_cast<int64_t>(direct.size()));
  // Without this check the next one could pass with the same blank cell for all three.
  EXPECT_NE(e_acute, replacement);
  EXPECT_EQ(replacement, direct);  // C3 A9 cut to one byte is U+FFFD
}

TEST_F(JniFontTest, EmptyFontFolderGivesBlankCells) {
  fs::remove(dir_ / "fonts" / "NotoSans-Regular.ttf");
  // The reset makes the font code look at the folder again, so a face loaded earlier cannot hide
  // the missing file.
  font_reset_for_tests();
  testing::internal::CaptureStderr();
  std::vector<uint32_t> cell(24 * 24 + 2, 0xffffffffu);
  // The cell keeps its 24 rows without any face, so the height comes from the size alone. The
  // buffer starts as all ones so that the zeros below prove it was cleared.
  EXPECT_EQ(font_draw_text("A", 1, 20.0f, 0, cell.data(), static_cast<int64_t>(cell.size())), 24);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(cell[0], 0u);
  // Starts at 2 because word 1 holds the side of the cell and is not zero.
  for (size_t i = 2; i < cell.size(); ++i) ASSERT_EQ(cell[i], 0u);
  // Every face is tried for the character; the main face and the game
  // language's own (Japanese, language 0) are logged, one line each.
  size_t lines = 0;
  for (size_t p = err.find("[font] cannot load"); p != std::string::npos; p = err.find("[font] cannot load", p + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << err;
}

using JniDeathTest = JniTest;

TEST_F(JniDeathTest, BadMethodIdAndUnimplementedSlots) {
  // A real object of the wrong kind, so it is the kind check that has to stop the call, not a null
  // test.
  uint64_t str = call(kNewStringUTF, {s("not a method")});
  EXPECT_DEATH(
      {
        ctx_->x[0] = jni_env();
        ctx_->x[2] = str;
        java_call_static(ctx_, 0);
      },
      "CallStatic\\*Method with a bad method id");
  // Unimplemented slots hold a thunk that stops the process with a message when called. The
  // expected text is a regular expression, hence the escaped brackets.
  EXPECT_DEATH(call(kFromReflectedMethod, {}), "JNI function not implemented \\(see the \\[jni\\] slot log\\)");
}

TEST_F(JniTest, LanguageFromEnvironment) {
  testing::internal::CaptureStderr();
  java_language_set(3);
  // The environment exists already from the set-up; building it again only fixes the language
  // anew.
  jni_env_build();
  EXPECT_EQ(java_language(), 3);
  setenv("TRX_LANG", "7", 1);
  java_language_set(2);  // ignored while TRX_LANG is set
  jni_env_build();
  std::string err = testing::internal::GetCapturedStderr();
  // Removed before the checks, which shows that the language was taken at build time and is not
  // read from the variable again.
  unsetenv("TRX_LANG");
  EXPECT_EQ(java_language(), 7);
  EXPECT_EQ(java_font_language(), 7);
  EXPECT_EQ(call_static(kCallStaticIntMethod, "getLanguage", "()I"), 7u);
  EXPECT_NE(err.find("language 7 (getLanguage)\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(JniTest, CallModesThroughTheTable) {
  // Second and third of the int group that starts at 129, as (130 - 114) % 3 = 1 and (131 - 114) %
  // 3 = 2.
  constexpr int kCallStaticIntMethodV = 130, kCallStaticIntMethodA = 131;
  uint64_t id = method("assignBackButton", "(I)I");
  uint64_t jv[1] = {1};
  call(kCallStaticIntMethodA, {guest_addr(jni_activity()), id, guest_addr(jv)});
  EXPECT_TRUE(java_back_assigned());
  uint64_t gr[1] = {0};
  // An offset of -8 leaves one integer, gr[0]. The stack and the vector area are null because this
  // signature never gets that far.
  struct {
    uint64_t stack, gr_top, vr_top;
    int32_t gr_offs, vr_offs;
  } va = {0, guest_addr(gr + 1), 0, -8, 0};
  // The jvalue call switched the button on and this one switches it off, so a mode that lost its
  // argument would fail one of the two checks.
  call(kCallStaticIntMethodV, {guest_addr(jni_activity()), id, guest_addr(&va)});
  EXPECT_FALSE(java_back_assigned());
}

TEST_F(JniTest, StatisticsLines) {
  setenv("TRX_JNI_STATS", "1", 1);
  call(kNewByteArray, {1000});
  testing::internal::CaptureStderr();
  // Each thread is joined before the next starts, so the two strings are made one after the other.
  // Both are made off the main thread, but only the first one is logged.
  std::thread([] { jni_string_from("elsewhere"); }).join();
  std::thread([] { jni_string_from("elsewhere again"); }).join();
  // Frame 3599 is not a multiple of 3,600 and prints nothing.
  jni_stats_print(3599);
  jni_stats_print(3600);
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("TRX_JNI_STATS");
  // The four objects are the activity, the byte array and the two strings. The bytes are the 1,000
  // asked for plus the spare one; string text is not part of them.
  EXPECT_EQ(err,
            "jnistats: JNI object kind 2 made on a thread other than the main one\n"
            "jnistats: frame 3600 objects 4 array-bytes 1001 (0.0 MB) outstanding\n");
}

}  // namespace
