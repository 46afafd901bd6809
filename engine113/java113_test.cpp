// The 1.1.3 Java activity methods: the arguments read by signature in the
// three call forms, the answers by name and return type, textures, raw
// resources, fonts and the text box, called from the stand-in library's
// Thumb code as the game calls them.
#include "engine113/java113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine113/padui113.h"
#include "engine113/testdata/jni113_fixture.h"
#include "host/fonts.h"
#include "runtime/java_state.h"
#include "support/stand_in_fonts.h"

namespace fs = std::filesystem;

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using ::testing::HasSubstr;
using namespace jni113_fixture;

uint32_t lo(uint64_t v) { return static_cast<uint32_t>(v); }
uint32_t hi(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
uint64_t dbits(double d) { return std::bit_cast<uint64_t>(d); }
uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }

constexpr uint64_t kLong = 0x1122334455667788ull;
constexpr uint32_t kDecoy = 0xDEADBEEF;

// A static call through an environment whose CallStatic slots first record
// the arguments as java_call_args_113 reads them, then answer as the real
// slots do.
struct RecordedCall {
  std::string name;
  int mode;
  JavaArgs113 args;
};
std::vector<RecordedCall> g_calls;

template <int Mode>
void record_then_call(GuestContext113* ctx) {
  const JniObject113* m = jni_handle_get_kind_113(ctx->r[2], kJniMethodId113);
  RecordedCall call{m->text, Mode, {}};
  java_call_args_113(ctx, Mode, m->signature, &call.args);
  g_calls.push_back(call);
  java_call_static_113(ctx, Mode);
}

class Java113 : public Jni113Test {
 protected:
  void SetUp() override {
    Jni113Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = fs::temp_directory_path() / ("trx_java113_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "raw");
    init("/data/files", "/data/storage", "main.113.obb", (dir_ / "raw").c_str());
    g_calls.clear();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
    Jni113Test::TearDown();
  }

  // The recording environment: a copy of the table with the thirty static
  // call slots replaced.
  uint32_t recording_env() {
    static const uint32_t stubs[3] = {jit_stub_register(record_then_call<0>, "test call static"),
                                      jit_stub_register(record_then_call<1>, "test call static v"),
                                      jit_stub_register(record_then_call<2>, "test call static a")};
    const uint32_t table = guest_host_data_alloc(4 * kJniSlots113, 4);
    std::memcpy(guest_memory_base() + table, guest_memory_base() + word(env_), 4 * kJniSlots113);
    for (uint32_t t = 0; t < 10; ++t)
      for (uint32_t m = 0; m < 3; ++m) guest_store_113<uint32_t>(table + 4 * (114 + 3 * t + m), stubs[m], "test");
    const uint32_t env = guest_host_data_alloc(4, 4);
    guest_store_113<uint32_t>(env, table, "test");
    return env;
  }

  // A static call from the host with the method looked up: r0..r3 as mode 0
  // gets them (further words on the stack).
  uint64_t call_static(uint32_t slot_number, const char* name, const char* sig, std::vector<uint32_t> args = {}) {
    std::vector<uint32_t> all = {env_, java_activity_113(), method(name, sig)};
    all.insert(all.end(), args.begin(), args.end());
    return guest_call_113(ctx_, slot(slot_number), static_cast<uint32_t>(all.size()), all.data());
  }

  // The stand-in's drawFont callers, (env, class, id, text, limit, double
  // size): the double at sp + 8, after the limit and a word of padding.
  uint32_t draw_font(const char* caller, uint32_t env, uint32_t id, uint32_t text, uint32_t limit, double size) {
    return game(caller, {env, java_activity_113(), id, text, limit, kDecoy, lo(dbits(size)), hi(dbits(size))});
  }

  void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
};
using Java113DeathTest = Java113;

// The signature walk and the three argument forms, on host-built calls:
// mode 0 words from r3 then the stack (a 64-bit value at an even word),
// mode 1 a va_list (a 64-bit value at a multiple of 8), mode 2 jvalues of
// 8 bytes (F a 4-byte float, other 32-bit types the low half).
TEST_F(Java113, ArgumentsBySignatureInEachMode) {
  struct Case {
    const char* what;
    int mode;
    const char* sig;
    uint32_t r3;                  // mode 0: the first word; 1, 2: the area's offset in the block
    std::vector<uint32_t> words;  // mode 0: the stack from sp; 1, 2: the block's words
    std::vector<uint64_t> want;
    std::string types;
  };
  const Case cases[] = {
      {"0 (IJ): the long at sp (word 4 is even)", 0, "(IJ)V", 7, {lo(kLong), hi(kLong)}, {7, kLong}, "IJ"},
      {"0 (IIJ): the long at word 6", 0, "(IIJ)V", 7, {8, kDecoy, lo(kLong), hi(kLong)}, {7, 8, kLong}, "IIJ"},
      {"0 (J): word 3 is skipped", 0, "(J)V", kDecoy, {lo(kLong), hi(kLong)}, {kLong}, "J"},
      {"0 (FI): a float as a double", 0, "(FI)V", kDecoy, {lo(dbits(2.5)), hi(dbits(2.5)), 9}, {dbits(2.5), 9}, "FI"},
      {"1 (IJ) at 4 mod 8", 1, "(IJ)V", 4, {kDecoy, 7, lo(kLong), hi(kLong)}, {7, kLong}, "IJ"},
      {"1 (IIJ) at 4 mod 8: the long after a gap",
       1,
       "(IIJ)V",
       4,
       {kDecoy, 7, 8, kDecoy, lo(kLong), hi(kLong)},
       {7, 8, kLong},
       "IIJ"},
      {"1 (J) at 4 mod 8", 1, "(J)V", 4, {kDecoy, kDecoy, lo(kLong), hi(kLong)}, {kLong}, "J"},
      {"1 (IF): a float as a double",
       1,
       "(IF)V",
       0,
       {9, kDecoy, lo(dbits(-0.75)), hi(dbits(-0.75))},
       {9, dbits(-0.75)},
       "IF"},
      {"2 (IJ): the int's high half ignored", 2, "(IJ)V", 0, {7, kDecoy, lo(kLong), hi(kLong)}, {7, kLong}, "IJ"},
      {"2 (FD): the float in 4 bytes",
       2,
       "(FD)V",
       0,
       {fbits(2.5f), kDecoy, lo(dbits(1.25)), hi(dbits(1.25))},
       {dbits(2.5), dbits(1.25)},
       "FD"},
      {"arrays and objects are one reference each",
       0,
       "([ILjava/lang/String;[[Ljava/lang/Object;Z)V",
       1,
       {2, 3, 4},
       {1, 2, 3, 4},
       "LLLZ"},
      {"at most 16 arguments",
       2,
       "(IIIIIIIIIIIIIIIIII)V",
       0,
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0, 17, 0},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       "IIIIIIIIIIIIIIII"},
      {"no parenthesis, no arguments", 0, "V", 1, {}, {}, ""},
      {"an object type without its semicolon ends the walk", 0, "(Ljava/lang", 5, {}, {5}, "L"},
      {"no closing parenthesis", 0, "(II", 5, {6}, {5, 6}, "II"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t area = block(256);
    for (size_t k = 0; k < c.words.size(); ++k) guest_store_113<uint32_t>(area + 4 * k, c.words[k], "test");
    GuestContext113 call{};
    call.r[3] = c.mode == 0 ? c.r3 : area + c.r3;
    call.r[13] = area;
    JavaArgs113 args;
    java_call_args_113(&call, c.mode, c.sig, &args);
    ASSERT_EQ(args.count, static_cast<int>(c.want.size()));
    for (int k = 0; k < args.count; ++k) {
      EXPECT_EQ(args.value[k], c.want[k]) << "argument " << k;
      EXPECT_EQ(args.type[k], c.types[k]) << "argument " << k;
    }
  }
}

// The same forms as gcc builds them in the stand-in library's Thumb code:
// the variadic call, the V form with its own va_list (at 4 mod 8 on the
// guest stack) and the A form with a jvalue array; floats included.
TEST_F(Java113, ArgumentsAsTheGameCodePassesThem) {
  const uint32_t env = recording_env();
  const uint32_t cls = java_activity_113();
  const uint32_t id = method("unknownIntLong", "(IJ)V");
  ::testing::internal::CaptureStderr();
  game("fixture_jni_void_int_long", {env, cls, id, 7, lo(kLong), hi(kLong)});
  game("fixture_jni_int_long", {env, cls, id, 8, lo(kLong + 1), hi(kLong + 1)});
  game("fixture_jni_int_long_v", {env, cls, id, 9, lo(kLong + 2), hi(kLong + 2)});
  game("fixture_jni_int_long_a", {env, cls, id, 10, lo(kLong + 3), hi(kLong + 3)});
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(g_calls.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(g_calls[k].mode, k < 2 ? 0 : static_cast<int>(k) - 1);
    ASSERT_EQ(g_calls[k].args.count, 2);
    EXPECT_EQ(g_calls[k].args.value[0], 7 + k);
    EXPECT_EQ(g_calls[k].args.value[1], kLong + k);
  }

  // drawFont(text, limit, size): the float as a double in the variadic and
  // V forms, as a float in the jvalue.
  g_calls.clear();
  const uint32_t draw = method("drawFont", "(Ljava/lang/String;IF)[I");
  const uint32_t s = java_new_string_113("A");
  ::testing::internal::CaptureStderr();  // the fonts' lines: no font folder here
  draw_font("fixture_jni_draw_font", env, draw, s, 20, 25.0);
  draw_font("fixture_jni_draw_font_v", env, draw, s, 21, 26.5);
  game("fixture_jni_draw_font_a", {env, cls, draw, s, 22, fbits(27.25f)});
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(g_calls.size(), 3u);
  const double sizes[] = {25.0, 26.5, 27.25};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(g_calls[k].mode, static_cast<int>(k));
    ASSERT_EQ(g_calls[k].args.count, 3);
    EXPECT_EQ(g_calls[k].args.value[0], s);
    EXPECT_EQ(g_calls[k].args.value[1], 20 + k);
    EXPECT_EQ(g_calls[k].args.value[2], dbits(sizes[k]));
  }
}

// Answers by name, written by the return type: B and Z the low byte, D and J
// r0 and r1, F the double's bits as a float, the rest the low 32 bits.
TEST_F(Java113, AnswersByNameAndReturnType) {
  struct Case {
    const char* name;
    const char* sig;
    uint64_t want;  // r0 | r1 << 32
  };
  const Case cases[] = {
      {"getTotalMemory", "()J", 0x20000000},
      {"getTotalMemory", "()I", 0x20000000},
      {"getMaxMemory", "()J", 0x20000000},
      {"getFreeMemory", "()J", 0x10000000},
      {"getLanguage", "()I", 1},
      {"GetFileCode", "()I", 20},
      {"GetResourceDLCount", "()I", 0},
      {"GetResourceLDCountMax", "()I", 0},
      {"GetFileCheckCount", "()I", 0},
      {"GetFileCheckMax", "()I", 0},
      {"assignBackButton", "(Z)V", 0},
      {"IsResourceDLSuccess", "()Z", 1},
      {"IsResourceDLExec", "()Z", 0},
      {"IsResourceDL", "()Z", 0},
      {"IsFileCheckExecNow", "()Z", 0},
      {"isConnecting", "()Z", 0},
      {"isConnectSuccessful", "()Z", 0},
      {"playSound", "(I)V", 0},
      {"stopSound", "(I)V", 0},
      {"webTo", "(Ljava/lang/String;)V", 0},
      {"http2data", "()V", 0},
      {"http2data_c", "()V", 0},
      {"getTotalMemory", "()B", 0},           // 0x20000000's low byte
      {"GetFileCode", "()Z", 20},             // the low byte
      {"getLanguage", "()F", 0},              // 1 as a double's bits: a float of 0
      {"getTotalMemory", "()D", 0x20000000},  // the 64 bits in r0 and r1
  };
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + c.sig);
    const uint64_t r = call_static(kCallStaticIntMethod, c.name, c.sig, {0xAAAAAAAA, 0xBBBBBBBB});
    const char type = std::strchr(c.sig, ')')[1];
    if (type == 'D' || type == 'J')
      EXPECT_EQ(r, c.want);
    else
      EXPECT_EQ(lo(r), c.want);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // none of them is unknown
  // The long as the game reads it: r1 is 0.
  EXPECT_EQ(game64("fixture_jni_long", {env_, java_activity_113(), method("getTotalMemory", "()J")}), 0x20000000u);
  // A byte answer is zero-extended: an object answer whose handle ends in
  // 0x80.
  const uint32_t bytes = method("GetBinaryCode", "()B");
  uint32_t last = 0;
  while ((last & 0xFF) != 0x70) last = jni_handle_new_113(kJniClass113);
  EXPECT_EQ(game("fixture_jni_int", {env_, java_activity_113(), bytes}), 0x80u);
  EXPECT_EQ(bytes_of(last + 0x10), (std::vector<uint8_t>{'0'}));
}

// getLanguage, also with TRX_LANG at the game's start.
TEST_F(Java113, GetLanguage) {
  struct Case {
    const char* lang;
    int stored;
    uint32_t want;
  };
  for (const Case& c : {Case{nullptr, 1, 1}, Case{nullptr, 6, 6}, Case{"8", 2, 8}}) {
    jni_test_reset_113();
    if (c.lang != nullptr) setenv("TRX_LANG", c.lang, 1);
    java_language_set_113(c.stored);
    init();
    unsetenv("TRX_LANG");
    EXPECT_EQ(game("fixture_jni_int", {env_, java_activity_113(), method("getLanguage", "()I")}), c.want);
  }
}

// Paths and fixed texts as byte arrays of their bytes, with the capacity.
TEST_F(Java113, TextsAsByteArrays) {
  struct Case {
    const char* name;
    std::string want;
    uint32_t capacity;
  };
  const Case cases[] = {
      {"getDataPathBytes", "/data/files", 1024},
      {"getStoragePathBytes", "/data/storage", 1024},
      {"getStoragePath", "/data/storage", 1024},
      {"getPackFileName", "main.113.obb", 1024},
      {"CreateUUID", "00000000-0000-4000-8000-000000000000", 37},
      {"GetVersionCode", "1.1.3", 6},
      {"GetBinaryCode", "0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = jni_counters_113().array_bytes;
    const uint32_t array = game("fixture_jni_object", {env_, java_activity_113(), method(c.name, "()[B")});
    const std::vector<uint8_t> bytes = bytes_of(array);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.want);
    EXPECT_EQ(guest_load_113<uint8_t>(jni_handle_get_113(array)->guest_data + c.want.size(), "test"), 0);
    EXPECT_EQ(jni_counters_113().array_bytes, before + static_cast<int64_t>(c.want.size()) + 1);
    // The block holds the capacity: the heap keeps it for a request of that size.
    JniObject113* o = jni_handle_get_113(array);
    const uint32_t kept = guest_heap_realloc(o->guest_data, c.capacity);
    EXPECT_EQ(kept, o->guest_data);
    o->guest_data = kept;
  }
}

// getKeyEvent runs the pad UI's frame flip once per call and answers 0.
TEST_F(Java113, GetKeyEventFlipsThePadUiFrame) {
  const uint32_t id = method("getKeyEvent", "()I");
  const uint32_t before = padui_frame_count_113();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(game("fixture_jni_int", {env_, java_activity_113(), id}), 0u);
  EXPECT_EQ(padui_frame_count_113(), before + 3);
}

// An unknown name is answered 0 and logged once; names compare by their
// first 47 characters; once 64 are listed, further ones are not logged.
TEST_F(Java113, UnknownNamesAreLoggedOnce) {
  ::testing::internal::CaptureStderr();
  call_static(kCallStaticIntMethod, "startCloud", "()Z");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[java] startCloud()Z: no host version yet (returns 0)\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(lo(call_static(kCallStaticIntMethod, "startCloud", "(I)Z", {1})), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const std::string long_name(47, 'n');
  ::testing::internal::CaptureStderr();
  call_static(kCallStaticIntMethod, (long_name + "A").c_str(), "()V");
  call_static(kCallStaticIntMethod, (long_name + "B").c_str(), "()V");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[java] " + long_name + "A()V: no host version yet (returns 0)\n");

  for (int i = 2; i < 64; ++i) {
    ::testing::internal::CaptureStderr();
    call_static(kCallStaticIntMethod, ("unknown" + std::to_string(i)).c_str(), "()V");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("unknown" + std::to_string(i) + "()V")) << i;
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(lo(call_static(kCallStaticIntMethod, "theSixtyFifth", "()I")), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// loadRawResourceBuffer: 0 reads person.anmb2 of the raw folder whole; an
// index above 2 (as an unsigned value) and a missing file answer 0.
TEST_F(Java113, RawResources) {
  const std::string anim = std::string("ANMB\0\x01\x02", 7) + std::string(5000, 'x');
  write_file(dir_ / "raw" / java_raw_resource_names_113[0], anim);
  EXPECT_STREQ(java_raw_resource_names_113[0], "person.anmb2");
  const uint32_t id = method("loadRawResourceBuffer", "(I)[B");
  const uint32_t array = game("fixture_jni_object_of_int", {env_, java_activity_113(), id, 0});
  const std::vector<uint8_t> bytes = bytes_of(array);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), anim);
  EXPECT_EQ(guest_load_113<uint8_t>(jni_handle_get_113(array)->guest_data + anim.size(), "test"), 0);
  const uint32_t out = block(8);
  EXPECT_EQ(game("fixture_jni_bytes", {env_, array, out, 4}), anim.size());
  for (uint32_t index : {1u, 2u, 3u, 0xFFFFFFFFu})
    EXPECT_EQ(game("fixture_jni_object_of_int", {env_, java_activity_113(), id, index}), 0u) << index;
  // A 64-bit index is compared whole.
  EXPECT_EQ(lo(call_static(kCallStaticObjectMethod, "loadRawResourceBuffer", "(J)[B", {kDecoy, 0, 1})), 0u);
  EXPECT_NE(lo(call_static(kCallStaticObjectMethod, "loadRawResourceBuffer", "(J)[B", {kDecoy, 0, 0})), 0u);
}

// The file reader: the whole file into a byte array of its size; a file
// too large for the guest heap (its size + 1 counted in 64 bits) is null,
// with a line.
TEST_F(Java113, ReadFile) {
  write_file(dir_ / "data", "0123456789");
  const uint32_t data = java_read_file_113((dir_ / "data").c_str());
  const std::vector<uint8_t> bytes = bytes_of(data);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  write_file(dir_ / "empty", "");
  const uint32_t empty = java_read_file_113((dir_ / "empty").c_str());
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(jni_handle_get_113(empty)->length, 0);
  EXPECT_EQ(java_read_file_113((dir_ / "none").c_str()), 0u);

  const fs::path huge = dir_ / "huge";
  write_file(huge, "");
  fs::resize_file(huge, 5ull << 30);  // sparse
  const int32_t live = jni_counters_113().live;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(java_read_file_113(huge.c_str()), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[java] " + huge.string() + ": 5368709120 bytes are too large for the guest heap\n");
  EXPECT_EQ(jni_counters_113().live, live);
}

// A short read keeps the bytes read and logs the path: a sysfs file reports
// 4,096 bytes and holds fewer.
TEST_F(Java113, ShortReadKeepsTheBytes) {
  const char* sysfs = "/sys/devices/system/cpu/online";
  std::ifstream probe(sysfs);
  const std::string content((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
  off_t reported = -1;
  if (FILE* f = std::fopen(sysfs, "rb")) {
    if (fseeko(f, 0, SEEK_END) == 0) reported = ftello(f);
    std::fclose(f);
  }
  if (content.empty() || reported <= static_cast<off_t>(content.size()))
    GTEST_SKIP() << sysfs << " gives no short read here";
  ::testing::internal::CaptureStderr();
  const uint32_t array = java_read_file_113(sysfs);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("[java] short read ") + sysfs + "\n");
  ASSERT_NE(array, 0u);
  EXPECT_EQ(jni_handle_get_113(array)->length, reported);
  const std::vector<uint8_t> bytes = bytes_of(array);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(content.size())), content);
}

// loadTexture: PNGs written by stb_image_write decode to alpha << 24 | RGB
// words after the width and height; handle 0, junk and an empty array give
// the 1 x 1 transparent array.
TEST_F(Java113, LoadTexture) {
  auto png = [](int w, int h, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
          auto* bytes = static_cast<std::vector<uint8_t>*>(context);
          bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, channels, pixels.data(), w * channels);
    return out;
  };
  const std::vector<uint8_t> opaque = png(2, 1, 3, {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80});
  const std::vector<uint8_t> clear = png(1, 2, 4, {1, 2, 3, 0, 0xAA, 0xBB, 0xCC, 0x80});
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  const std::vector<uint8_t> none;
  struct Case {
    const char* what;
    const std::vector<uint8_t>* bytes;  // null: handle 0
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"opaque RGB", &opaque, {2, 1, 0xFF102030, 0xFFFF0080}},
      {"transparent RGBA", &clear, {1, 2, 0x00010203, 0x80AABBCC}},
      {"junk", &junk, {1, 1, 0}},
      {"an empty array", &none, {1, 1, 0}},
      {"handle 0", nullptr, {1, 1, 0}},
  };
  const uint32_t id = method("loadTexture", "([B)[I");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t array = 0;
    if (c.bytes != nullptr)
      array = java_new_byte_array_113(c.bytes->data(), static_cast<int32_t>(c.bytes->size()),
                                      static_cast<int64_t>(c.bytes->size()) + 1);
    const uint32_t ints = game("fixture_jni_object_of_object", {env_, java_activity_113(), id, array});
    EXPECT_EQ(ints_of(ints), c.want);
    EXPECT_EQ(game("fixture_jni_int_at", {env_, ints, 1}), c.want[1]);
  }
}

TEST_F(Java113DeathTest, BadMethodIdsAndObjectsStop) {
  const uint32_t s = java_new_string_113("not a method");
  const uint32_t bytes = java_new_byte_array_113("x", 1, 2);
  EXPECT_DEATH(game("fixture_jni_int", {env_, java_activity_113(), s}),
               "FATAL: CallStatic\\*Method with a bad method id\n");
  EXPECT_DEATH(game("fixture_jni_int", {env_, java_activity_113(), 0x12}), "FATAL: bad JNI handle 0x12\n");
  EXPECT_DEATH(game("fixture_jni_int", {env_, java_activity_113(), 0}), "FATAL: bad JNI handle 0\n");
  char line[64];
  std::snprintf(line, sizeof line, "FATAL: bad JNI handle %#x\n", s);
  EXPECT_DEATH(game("fixture_jni_object_of_object", {env_, java_activity_113(), method("loadTexture", "([B)[I"), s}),
               line);
  std::snprintf(line, sizeof line, "FATAL: bad JNI handle %#x\n", bytes);
  EXPECT_DEATH(game("fixture_jni_void_object_int",
                    {env_, java_activity_113(), method("createEditText", "(Ljava/lang/String;I)V"), bytes, 8}),
               line);
  EXPECT_DEATH(game("fixture_jni_draw_font",
                    {env_, java_activity_113(), method("drawFont", "(Ljava/lang/String;IF)[I"), 0x30000, 0, 0, 0, 0}),
               "FATAL: bad JNI handle 0x30000\n");
}

// createEditText, isEditTextExec and getEditText: with TRX_NAME the result is
// there at once; with the host's text entry the box runs until its result;
// cancelled, getEditText answers the game's own text.
TEST_F(Java113, TextBoxRoundTrip) {
  const uint32_t cls = java_activity_113();
  const uint32_t create = method("createEditText", "(Ljava/lang/String;I)V");
  const uint32_t exec = method("isEditTextExec", "()Z");
  const uint32_t get = method("getEditText", "()Ljava/lang/String;");
  auto edit_text = [&] {
    const uint32_t out = block(64);
    game("fixture_jni_string_text", {env_, game("fixture_jni_object", {env_, cls, get}), out, 64});
    return std::string(static_cast<const char*>(guest_span_113(out, 1, "test")));
  };

  setenv("TRX_NAME", "Bartz", 1);
  ::testing::internal::CaptureStderr();
  game("fixture_jni_void_object_int", {env_, cls, create, java_new_string_113("Hero"), 8});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[java] createEditText(\"Hero\", 8) -> \"Bartz\"\n");
  EXPECT_EQ(game("fixture_jni_int", {env_, cls, exec}), 0u);
  EXPECT_EQ(edit_text(), "Bartz");
  unsetenv("TRX_NAME");

  static std::string opened;
  static int opened_length;
  java_edit_text_opener_set([](const char* text, int length) {
    opened = text;
    opened_length = length;
  });
  ::testing::internal::CaptureStderr();
  game("fixture_jni_void_object_int", {env_, cls, create, java_new_string_113("Hero"), 6});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[java] createEditText(\"Hero\", 6): text box open\n");
  EXPECT_EQ(opened, "Hero");
  EXPECT_EQ(opened_length, 6);
  EXPECT_EQ(game("fixture_jni_int", {env_, cls, exec}), 1u);
  ::testing::internal::CaptureStderr();
  java_text_box_result("Zéd");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(game("fixture_jni_int", {env_, cls, exec}), 0u);
  EXPECT_EQ(edit_text(), "Zéd");

  // Cancelled, with no text from the game (handle 0).
  ::testing::internal::CaptureStderr();
  game("fixture_jni_void_object_int", {env_, cls, create, 0, 4});
  java_text_box_result(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[java] createEditText(\"\", 4): text box open\n[java] text box cancelled -> \"\"\n");
  EXPECT_EQ(edit_text(), "");
}

// Fonts, with DejaVu Sans standing in for the main face.
class Java113Fonts : public Java113 {
 protected:
  void SetUp() override {
    Java113::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!fs::exists(kStandInFace)) GTEST_SKIP() << "no DejaVu Sans (fonts-dejavu-core)";
    stand_in_fonts_make(dir_ / "fonts");
  }
  void TearDown() override {
    stand_in_fonts_drop();
    Java113::TearDown();
  }
};

// getFontHeight(25) is 30. drawFont at that size: a limit of 20 gives a
// 20 x 20 cell (402 elements), none a 30 x 30 one (902); the glyph has set
// pixels, as coverage in the top byte.
TEST_F(Java113Fonts, DrawFont) {
  const uint32_t cls = java_activity_113();
  EXPECT_EQ(game("fixture_jni_int_of_double",
                 {env_, cls, method("getFontHeight", "(F)I"), kDecoy, lo(dbits(25.0)), hi(dbits(25.0))}),
            30u);
  const uint32_t draw = method("drawFont", "(Ljava/lang/String;IF)[I");
  const uint32_t a = java_new_string_113("A");
  struct Case {
    uint32_t limit;
    uint32_t side;
  };
  for (const Case& c : {Case{20, 20}, Case{0, 30}, Case{40, 30}, Case{1, 1}}) {
    SCOPED_TRACE(c.limit);
    const uint32_t cell = draw_font("fixture_jni_draw_font", env_, draw, a, c.limit, 25.0);
    const std::vector<uint32_t> words = ints_of(cell);
    ASSERT_EQ(words.size(), c.side * c.side + 2);
    EXPECT_GT(words[0], 0u);  // the advance
    EXPECT_EQ(words[1], c.side);
    uint32_t set = 0;
    for (size_t k = 2; k < words.size(); ++k) {
      EXPECT_EQ(words[k] & 0x00FFFFFF, 0u);
      if (words[k] != 0) ++set;
    }
    if (c.side > 1) {
      EXPECT_GT(set, 0u);
    }
  }
  // The V and A forms give the same cell; null text draws the empty text.
  const std::vector<uint32_t> plain = ints_of(draw_font("fixture_jni_draw_font", env_, draw, a, 20, 25.0));
  EXPECT_EQ(ints_of(draw_font("fixture_jni_draw_font_v", env_, draw, a, 20, 25.0)), plain);
  EXPECT_EQ(ints_of(game("fixture_jni_draw_font_a", {env_, cls, draw, a, 20, fbits(25.0f)})), plain);
  EXPECT_EQ(ints_of(draw_font("fixture_jni_draw_font", env_, draw, 0, 20, 25.0)).size(), 402u);
  // A size whose cell the guest heap cannot hold: null, with a line.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(draw_font("fixture_jni_draw_font", env_, draw, a, 0, 1e9), 0u);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[java] drawFont: a cell of "));
}

#endif

}  // namespace
