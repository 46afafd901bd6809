// KelHttpConnection, the engine's request object: the URL and the request
// body are handed to the Java side, which is then polled until the request
// has ended.
#pragma once

#include <cstddef>
#include <cstdint>

// The URL buffer StartConnect formats into.
constexpr uint32_t kHttpUrlSize = 256;
// Request methods that reach the Java side; other values send nothing.
enum : int32_t { kHttpRequestData = 1, kHttpRequestDataC = 2 };

struct KelHttpConnection {
  uint64_t host;  // char*, a copy (memory-list type 1), or 0
  uint64_t path;  // char*, the same
  int32_t request_length;
  uint32_t pad0;
  uint64_t request_data;  // char*, request_length bytes and a 0, or 0
  int32_t request_method;
  int32_t response_length;  // 0 when none
  uint64_t response_data;   // char*, response_length bytes and a 0, or 0
  bool connecting;
  bool error;
  uint8_t pad1[6];
};
static_assert(offsetof(KelHttpConnection, path) == 8);
static_assert(offsetof(KelHttpConnection, request_length) == 16);
static_assert(offsetof(KelHttpConnection, request_data) == 24);
static_assert(offsetof(KelHttpConnection, request_method) == 32);
static_assert(offsetof(KelHttpConnection, response_length) == 36);
static_assert(offsetof(KelHttpConnection, response_data) == 40);
static_assert(offsetof(KelHttpConnection, connecting) == 48);
static_assert(offsetof(KelHttpConnection, error) == 49);
static_assert(sizeof(KelHttpConnection) == 56);
