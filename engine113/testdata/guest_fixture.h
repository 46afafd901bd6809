// The guest-code fixture of the engine's tests and benchmarks
// (fixtures.cmake): the flat image loaded at kFlatImageBase, its code range
// registered, its imports bound to stubs of the shims below, and the
// reference program under qemu-arm.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"

namespace guest_fixture {

// Where flat.ld links the image: inside the library's area, clear of the game
// libraries the loader's tests load at 0x10000000 in the same process.
constexpr uint32_t kFlatImageBase = 0x18000000;

#ifdef TRX113_FIXTURE_DIR
constexpr bool kAvailable = true;
inline std::string path(const char* name) { return std::string(TRX113_FIXTURE_DIR) + "/" + name; }
#else
constexpr bool kAvailable = false;
inline std::string path(const char* name) { return name; }
#endif

// The shims behind the snippets' imports (the reference program's C
// functions do the same).
inline void shim_add3(GuestContext113* ctx) { guest_return_113(ctx, ctx->r[0] + ctx->r[1] + ctx->r[2]); }
inline void shim_mul_wide(GuestContext113* ctx) { guest_return64_113(ctx, uint64_t{ctx->r[0]} * ctx->r[1] + 1); }
inline void shim_note(GuestContext113* ctx) { guest_return_113(ctx, ctx->r[0] ^ 0x5a5a5a5au); }
// An insertion sort that calls the guest's comparison for every step.
inline void shim_qsort(GuestContext113* ctx) {
  const uint32_t base = ctx->r[0], count = ctx->r[1], size = ctx->r[2], compare = ctx->r[3];
  auto* bytes = static_cast<uint8_t*>(guest_span_113(base, uint64_t{count} * size, "qsort"));
  std::vector<uint8_t> swap(size);
  for (uint32_t i = 1; i < count; ++i) {
    for (uint32_t j = i; j > 0; --j) {
      const auto order = static_cast<int32_t>(guest_call_113(ctx, compare, {base + (j - 1) * size, base + j * size}));
      if (order <= 0) break;
      std::memcpy(swap.data(), bytes + (j - 1) * size, size);
      std::memcpy(bytes + (j - 1) * size, bytes + j * size, size);
      std::memcpy(bytes + j * size, swap.data(), size);
    }
  }
}

struct Image {
  std::map<std::string, uint32_t> symbols;
  uint32_t code_start = 0, code_end = 0;

  // A symbol's address; 0 when the image has none of that name.
  uint32_t at(const std::string& name) const {
    auto found = symbols.find(name);
    return found == symbols.end() ? 0 : found->second;
  }
  // A function's address to call: bit 0 set for Thumb ("thumb_" names).
  uint32_t fn(const std::string& name) const {
    const uint32_t a = at(name);
    return a == 0 ? 0 : a | (name.rfind("thumb_", 0) == 0 ? 1u : 0u);
  }
};

// Loads the image once per process.
inline const Image& image() {
  static const Image loaded = [] {
    Image img;
    if (guest_memory_init() != 0) std::abort();
    std::ifstream syms(path("fixture.syms"));
    std::string line;
    while (std::getline(syms, line)) {
      std::istringstream in(line);
      std::string value, kind, name;
      if (in >> value >> kind >> name) img.symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    }
    std::ifstream bin(path("fixture.bin"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    if (bytes.empty() || img.at("__code_start") != kFlatImageBase) std::abort();
    std::memcpy(guest_memory_base() + kFlatImageBase, bytes.data(), bytes.size());
    img.code_start = img.at("__code_start");
    img.code_end = img.at("__code_end");
    jit_code_range_add(img.code_start, img.code_end, true);  // .text, as a library's read-only code segment
    const uint32_t imports[4] = {jit_stub_register(shim_add3, "add3"), jit_stub_register(shim_mul_wide, "mul_wide"),
                                 jit_stub_register(shim_qsort, "qsort"), jit_stub_register(shim_note, "note")};
    std::memcpy(guest_memory_base() + img.at("snippet_imports"), imports, sizeof imports);
    return img;
  }();
  return loaded;
}

// Code written at run time (test snippet ranges): the words at a fresh
// address of a registered code range in the host data area.
inline uint32_t snippet(std::initializer_list<uint32_t> words) {
  static uint32_t next = 0, end = 0;
  const uint32_t size = static_cast<uint32_t>(words.size() * 4);
  if (next + size > end) {
    next = guest_host_data_alloc(0x1000, 0x1000);
    end = next + 0x1000;
    jit_code_range_add(next, end);
  }
  const uint32_t at = next;
  std::memcpy(guest_memory_base() + at, words.begin(), size);
  next += (size + 15) & ~15u;
  return at;
}

// The calling thread's context (1 MiB stack), made on first use.
inline GuestContext113* context() {
  GuestContext113* ctx = guest_current_context_113();
  return ctx != nullptr ? ctx : guest_context_new_113(1u << 20);
}

// Runs a program and answers its standard output; exit status in *status.
inline std::string run(const std::vector<std::string>& argv, int* status) {
  std::string command;
  for (const std::string& a : argv) command += "'" + a + "' ";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

#ifdef TRX_QEMU_ARM
inline const char* qemu() { return TRX_QEMU_ARM; }
#else
inline const char* qemu() { return "qemu-arm"; }
#endif

}  // namespace guest_fixture
