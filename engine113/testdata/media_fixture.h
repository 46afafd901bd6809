// The stand-in for the 1.1.3 game library loaded for the tests of the GL and
// sound shims: its drawing and sound code (game_media.c) calls them through
// the imports the loader bound, on the calling thread's guest context.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine113/gles113.h"
#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/loader113.h"
#include "engine113/testdata/guest_fixture.h"
#include "gamecore113_fixture.h"

namespace media_fixture {

namespace lib = gamecore113::main_library;

inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// The calling thread's guest context (made on first use).
inline GuestContext113* context() { return guest_fixture::context(); }

// Stops a test program that names something the fixture does not have.
[[noreturn]] inline void missing(const char* what, const char* name) {
  std::fprintf(stderr, "media fixture: no %s %s\n", what, name);
  std::abort();
}

// Loads the library for one test or benchmark (none may be loaded, another
// is forgotten first); false when it does not load (the loader's lines on
// standard error).
inline bool load() {
  if (guest_memory_init() != 0) return false;
  guest_library_test_reset_113();
  return guest_load_elf_113(lib::kPath) == 0;
}
inline void unload() { guest_library_test_reset_113(); }

inline uint32_t symbol(const char* name) {
  const uint32_t address = guest_library_symbol(name);
  if (address == 0) missing("export", name);
  return address;
}

// Calls an export of the library on the calling thread's context.
inline uint64_t call(const char* name, std::initializer_list<uint32_t> args = {}) {
  return guest_call_113(context(), symbol(name), args);
}

// The library's call log (game.h): the number of calls so far, and call n
// as {id, argc, args...}.
inline uint32_t fixture_calls() {
  return *reinterpret_cast<const uint32_t*>(guest_memory_base() + symbol("fixture_call_count"));
}
inline std::vector<uint32_t> fixture_call(uint32_t n) {
  const uint8_t* at = guest_memory_base() + symbol("fixture_calls") + n * gamecore113::kCallRecordBytes;
  const auto word = [at](uint32_t i) {
    uint32_t w;
    std::memcpy(&w, at + 4 * i, 4);
    return w;
  };
  std::vector<uint32_t> record = {word(0), word(1)};
  for (uint32_t i = 0; i < record[1] && i < gamecore113::kCallArgs; ++i) record.push_back(word(2 + i));
  return record;
}

// A zeroed guest heap block for the duration of a test.
class GuestBlock {
 public:
  explicit GuestBlock(uint32_t size) : address_(guest_heap_calloc(1, size)), size_(size) {}
  ~GuestBlock() { guest_heap_free(address_); }
  GuestBlock(const GuestBlock&) = delete;
  GuestBlock& operator=(const GuestBlock&) = delete;
  uint32_t at(uint32_t offset = 0) const { return address_ + offset; }
  template <class T>
  T* host(uint32_t offset = 0) const {
    return reinterpret_cast<T*>(guest_memory_base() + address_ + offset);
  }
  template <class T>
  void put(const T* data, uint32_t count, uint32_t offset = 0) const {
    std::memcpy(host<uint8_t>(offset), data, sizeof(T) * count);
  }
  uint32_t size() const { return size_; }

 private:
  uint32_t address_, size_;
};

// The index of a GL import in the engine's table (the order game_media.c's
// table follows).
inline uint32_t gl_index(const char* name) {
  for (uint32_t i = 0; i < kGlesShimCount113; ++i)
    if (std::strcmp(kGlesShims113[i].name, name) == 0) return i;
  missing("GL shim", name);
}

// Calls a GL import from the library's Thumb code with up to nine argument
// words (r0-r3, then stack words); answers r0.
inline uint32_t gl(const char* name, std::initializer_list<uint32_t> args = {}) {
  static thread_local uint32_t words = 0;
  if (words == 0) words = guest_host_data_alloc(36, 4);
  uint32_t a[9] = {};
  std::copy(args.begin(), args.end(), a);
  std::memcpy(guest_memory_base() + words, a, sizeof a);
  return static_cast<uint32_t>(call("fixture_gl_call", {gl_index(name), words}));
}

}  // namespace media_fixture
