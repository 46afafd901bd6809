// A zeroed block of the library's size installed as the process's guest
// image, for unit tests of translated code.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/image.h"

class SyntheticImage {
 public:
  static constexpr uint64_t kDefaultSize = 0x600000;

  explicit SyntheticImage(uint64_t size = kDefaultSize);
  ~SyntheticImage();
  SyntheticImage(const SyntheticImage&) = delete;
  SyntheticImage& operator=(const SyntheticImage&) = delete;

  uint64_t base() const { return reinterpret_cast<uint64_t>(block_); }
  uint64_t size() const { return size_; }
  uint64_t addr(uint64_t offset) const { return base() + offset; }

  template <typename T>
  void write(uint64_t offset, const T& value) {
    std::memcpy(block_ + offset, &value, sizeof(T));
  }
  template <typename T>
  T read(uint64_t offset) const {
    T value;
    std::memcpy(&value, block_ + offset, sizeof(T));
    return value;
  }
  void write_bytes(uint64_t offset, const void* data, uint64_t n) { std::memcpy(block_ + offset, data, n); }
  template <typename T, uint64_t N>
  void write_table(uint64_t offset, const T (&values)[N]) {
    write_bytes(offset, values, sizeof values);
  }
  // Points slot `slot` of the vtable at `vtable_offset` at the registered
  // function at `function_offset`.
  void set_vtable_slot(uint64_t vtable_offset, int slot, uint64_t function_offset) {
    write<uint64_t>(vtable_offset + 8ull * slot, addr(function_offset));
  }

 private:
  uint8_t* block_;
  uint64_t size_;
  GuestImage saved_;
};
