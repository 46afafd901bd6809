// The JNI environment's tests: a fresh environment per test on the stand-in
// for the 1.1.3 game library (tests/fixtures/gamecore113, whose game_jni.c
// calls the table as the game does), calls of the table's slots, and
// readers of the objects the environment makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/jni113.h"
#include "engine113/loader113.h"
#include "engine113/testdata/guest_blocks.h"
#include "engine113/testdata/guest_fixture.h"
#include "runtime/java_state.h"
#include "support/jni_slots.h"
#ifdef TRX113_GAMECORE
#include "gamecore113_fixture.h"
#endif

namespace jni113_fixture {

constexpr char kActivityClass[] = "com/orvane/android_googleplay/tsl_gp/MainActivity";

class Jni113Test : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(TRX113_GAMECORE) || !TRX_TEST_HOOKS
    GTEST_SKIP() << "needs the stand-in 1.1.3 library (arm-linux-gnueabi-gcc) and a test build";
#else
    ASSERT_EQ(guest_memory_init(), 0);
    ctx_ = guest_fixture::context();
    for (const char* v : {"TRX_LANG", "TRX_JNI_STATS", "TRX_JNI_POISON", "TRX_NAME"}) unsetenv(v);
    guest_library_test_reset_113();
    jni_test_reset_113();
    java_state_reset_for_tests();
    ::testing::internal::CaptureStderr();
    const int loaded = guest_load_elf_113(gamecore113::main_library::kPath);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded, 0) << log;
#endif
  }
  void TearDown() override {
#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS
    jni_test_reset_113();
    java_state_reset_for_tests();
    java_edit_text_opener_set(nullptr);
    blocks_.free_all();
    guest_library_test_reset_113();
    for (const char* v : {"TRX_LANG", "TRX_JNI_STATS", "TRX_JNI_POISON", "TRX_NAME"}) unsetenv(v);
#endif
  }

  // The environment as the game start builds it.
  void init(const char* files = "/data/files", const char* storage = "/data/storage", const char* pack = "main.113.obb",
            const char* raw = "/data/raw") {
    jni_env_init_113(files, storage, pack, raw);
    env_ = jni_env_113();
  }

  static uint32_t word(uint32_t address) { return guest_load_113<uint32_t>(address, "test"); }
  uint32_t slot(uint32_t n) const { return word(word(env_) + 4 * n); }
  // A call of a slot's stub as a guest function: (env, args...).
  uint64_t jni64(uint32_t n, std::initializer_list<uint32_t> args) {
    std::vector<uint32_t> all = {env_};
    all.insert(all.end(), args);
    return guest_call_113(ctx_, slot(n), static_cast<uint32_t>(all.size()), all.data());
  }
  uint32_t jni(uint32_t n, std::initializer_list<uint32_t> args) { return static_cast<uint32_t>(jni64(n, args)); }

  // A guest heap block, freed after the test.
  uint32_t block(uint32_t size) { return blocks_.block(size); }
  uint32_t text(const std::string& s) { return blocks_.text(s); }

  // The stand-in library's functions, called as the host calls the game.
  uint32_t fn(const char* name) {
    const uint32_t address = guest_library_symbol(name);
    EXPECT_NE(address, 0u) << name;
    return address;
  }
  uint64_t game64(const char* name, std::initializer_list<uint32_t> args) {
    return guest_call_113(ctx_, fn(name), args);
  }
  uint32_t game(const char* name, std::initializer_list<uint32_t> args) {
    return static_cast<uint32_t>(game64(name, args));
  }
  uint32_t method(const std::string& name, const std::string& signature) {
    return jni(kGetStaticMethodID, {java_activity_113(), text(name), text(signature)});
  }

  // What the objects hold.
  static std::string string_of(uint32_t handle) {
    const JniObject113* o = jni_handle_get_kind_113(handle, kJniString113);
    return std::string(static_cast<const char*>(guest_span_113(o->guest_data, o->length, "test")), o->length);
  }
  static std::vector<uint8_t> bytes_of(uint32_t handle) {
    const JniObject113* o = jni_handle_get_kind_113(handle, kJniByteArray113);
    const auto* p = static_cast<const uint8_t*>(guest_span_113(o->guest_data, o->length, "test"));
    return std::vector<uint8_t>(p, p + o->length);
  }
  static std::vector<uint32_t> ints_of(uint32_t handle) {
    const JniObject113* o = jni_handle_get_kind_113(handle, kJniIntArray113);
    const auto* p = static_cast<const uint32_t*>(guest_span_113(o->guest_data, 4ull * o->length, "test"));
    return std::vector<uint32_t>(p, p + o->length);
  }

  GuestContext113* ctx_ = nullptr;
  uint32_t env_ = 0;
  GuestBlocks113 blocks_;
};

}  // namespace jni113_fixture
