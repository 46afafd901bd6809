// The C-library side of the guest-code fixture: the snippets' import table
// bound to stubs of the engine's shims, found by name in the shim table as
// the loader finds them; direct calls of an import's stub; and the glibc
// reference program (libc_ref) under qemu-arm.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/libc113.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/libc_snippets.h"

namespace libc_fixture {

// The stub of an import, registered on first use (one per name and process).
inline uint32_t stub(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, uint32_t>* stubs = new std::map<std::string, uint32_t>;
  std::lock_guard<std::mutex> hold(lock);
  auto found = stubs->find(name);
  if (found != stubs->end()) return found->second;
  GuestShim113 fn = libc_shim_113(name.c_str());
  if (fn == nullptr) std::abort();
  // The stub keeps the name by pointer: the table's own name lives forever.
  const char* kept = nullptr;
  for (const LibcShim113& row : kLibcShims113)
    if (name == row.name) kept = row.name;
  const uint32_t address = jit_stub_register(fn, kept);
  (*stubs)[name] = address;
  return address;
}

// The fixture image with the snippets' import table filled.
inline const guest_fixture::Image& image() {
  static const bool filled = [] {
    const guest_fixture::Image& loaded = guest_fixture::image();
    static const char* const kNames[] = {LIBC_IMPORT_NAMES};
    static_assert(sizeof kNames / sizeof kNames[0] == sizeof(struct libc_imports) / sizeof(void*));
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
      const uint32_t address = stub(kNames[i]);
      std::memcpy(guest_memory_base() + loaded.at("libc_imports") + 4 * i, &address, 4);
    }
    return true;
  }();
  (void)filled;
  return guest_fixture::image();
}

// Calls an import's stub with the arguments (5 on on the stack).
inline uint64_t call(GuestContext113* ctx, const std::string& name, std::initializer_list<uint32_t> args) {
  return guest_call_113(ctx, stub(name), args);
}

// A zero-terminated copy of a host string in the guest heap (freed by the
// caller with guest_heap_free).
inline uint32_t guest_text(const std::string& text) {
  const uint32_t at = guest_heap_alloc(static_cast<uint32_t>(text.size() + 1));
  std::memcpy(guest_memory_base() + at, text.c_str(), text.size() + 1);
  return at;
}

inline std::string host_text(uint32_t address) { return reinterpret_cast<const char*>(guest_memory_base() + address); }

// The reference texts of "<name>:<case>" calls, in order.
inline std::vector<std::string> reference(const std::vector<std::string>& calls, int* status) {
  std::vector<std::string> argv = {guest_fixture::qemu(), guest_fixture::path("libc_ref")};
  argv.insert(argv.end(), calls.begin(), calls.end());
  const std::string out = guest_fixture::run(argv, status);
  std::vector<std::string> texts;
  size_t at = 0;
  for (const std::string& call : calls) {
    const size_t line_end = out.find('\n', at);
    if (line_end == std::string::npos) break;
    std::istringstream line(out.substr(at, line_end - at));
    std::string name;
    size_t length = 0;
    if (!(line >> name >> length) || name != call || line_end + 1 + length > out.size()) break;
    texts.push_back(out.substr(line_end + 1, length));
    at = line_end + 1 + length + 1;
  }
  return texts;
}

}  // namespace libc_fixture
