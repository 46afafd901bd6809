// The AArch64 game-library fixtures built with the tests, and a small editor
// of ELF files in memory for crafting broken or unusual libraries from them.
//
// libgamecore_fixture.so (tests/fixtures/fixture_game.c) exports the four JNI
// entry points and fixture_* functions and data; it has RELATIVE, ABS64,
// GLOB_DAT and JUMP_SLOT relocations, versioned imports (strlen, __sF; the
// names __sF@LIBC and fixture_missing_func@V1 carry the version in the name),
// weak undefined fixture_weak_func and fixture_weak_data, the data imports
// __sF, SL_IID_ENGINE and SL_IID_PLAY, the function imports glClear,
// slCreateEngine and fixture_missing_func, an initialiser array
// {fixture_init_first, 0, -1, fixture_init_second}, and a last segment that
// ends one byte past a 64 KiB boundary (at 0x30001).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Paths of the fixtures; null when the tests were built without the cross compiler.
const char* game_fixture_path();
const char* game_fixture_nosections_path();
// libgamecore_game.so (tests/fixtures/game_library.c), the end-to-end runs'
// game library.
const char* game_fixture_library_path();
// libgamecore_named.so (tests/fixtures/named_game.cpp): exports, under the
// names clang mangles for AArch64, Fixture::Fixture() (C1 and C2 at one
// address), Fixture::Name() const, Fixture::Sum(long, long),
// Fixture::Read(void*, int) (also slot 0 of _ZTV7Fixture), MATH_ABS(int),
// ChangeFormatCStringToUTF8NS(char const*), GameClass::SetLV(int, int) and
// named_game_other(int); its
// data named_game_sum, named_game_abs and named_game_utf8 hold the addresses
// of Fixture::Sum, MATH_ABS and ChangeFormatCStringToUTF8NS, and
// named_game_object the address of slot 0 of _ZTV7Fixture. Null without clang.
const char* game_fixture_named_path();

std::vector<uint8_t> read_file_bytes(const char* path);

// Loads an image with the loader for the lifetime of the object and releases it after.
class LoadedImage {
 public:
  explicit LoadedImage(const std::vector<uint8_t>& bytes, const char* name = "fixture");
  explicit LoadedImage(const char* path);
  ~LoadedImage();
  LoadedImage(const LoadedImage&) = delete;
  LoadedImage& operator=(const LoadedImage&) = delete;
  int result() const { return result_; }

 private:
  int result_;
};

// An ELF file in memory with accessors for the parts the loader reads. Offsets
// returned are file offsets into bytes.
class ElfBytes {
 public:
  explicit ElfBytes(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

  template <typename T>
  T get(uint64_t off) const {
    T v;
    std::memcpy(&v, bytes.data() + off, sizeof v);
    return v;
  }
  template <typename T>
  void set(uint64_t off, T v) {
    std::memcpy(bytes.data() + off, &v, sizeof v);
  }

  // Program header i; the index of the first (or last) of a type.
  uint64_t phdr(int i) const { return get<uint64_t>(32) + 56ull * i; }
  int phnum() const { return get<uint16_t>(56); }
  int first_phdr(uint32_t type) const;
  int last_phdr(uint32_t type) const;
  // File offset of an image offset inside a PT_LOAD's file part.
  uint64_t file_offset(uint64_t vaddr) const;
  // File offset of the dynamic entry with this tag.
  uint64_t dynamic_entry(int64_t tag) const;
  uint64_t dynamic_value(int64_t tag) const { return get<uint64_t>(dynamic_entry(tag) + 8); }
  // Index and file offset of the dynamic symbol `name`.
  uint32_t symbol_index(const std::string& name) const;
  uint64_t symbol(const std::string& name) const { return file_offset(dynamic_value(6)) + 24ull * symbol_index(name); }
  uint64_t symbol_value(const std::string& name) const { return get<uint64_t>(symbol(name) + 8); }
  // File offset of the first RELA record (in DT_RELA or DT_JMPREL) of this
  // type against this symbol (any symbol for "").
  uint64_t relocation(uint32_t type, const std::string& symbol_name) const;

  std::vector<uint8_t> bytes;
};
