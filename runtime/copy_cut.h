// A C string copied into a fixed buffer, cut to fit; shared by the Java
// state of both engines, the JNI environments and the host's fixed-size
// records.
#pragma once

#include <cstddef>
#include <cstring>

// Copies `src` (null: the empty text) into `dst` of `size` bytes (at least
// 1), cut to size - 1 bytes and always terminated.
inline void copy_cut(char* dst, size_t size, const char* src) {
  if (src == nullptr) src = "";
  size_t n = std::strlen(src);
  if (n > size - 1) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}
