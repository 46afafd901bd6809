/*
 * Decides for each role and virtual table which guest address serves, and keeps that answer until
 * the image generation changes. The constructor copies the chosen bytes and sizes the tables once;
 * bind only rewrites their contents, so addresses handed out earlier do not move.
 */
#include "game/engine/provider.h"

#include <cstring>
#include <string>

#include "runtime/image.h"
#include "runtime/loader.h"
#include "runtime/log.h"

uint64_t EngineSlot::address() const {
  for (uint64_t i = 0; i < guest_function_map_count; ++i)
    if (guest_function_map[i].fn == fn) return guest_image_addr(guest_function_map[i].offset);
  return guest_named_address(fn);
}

// The role array is kept by pointer and read again at every bind, so it must outlive the provider.
EngineProvider::EngineProvider(const char* name, const EngineRole* roles, int role_count,
                               std::vector<EngineVtable> vtables)
    : name_(name), roles_(roles), role_count_(role_count), vtables_(std::move(vtables)) {
  uint64_t words = 0;
  // Each role starts on an 8-byte word: a 4-byte value takes (4 + 7) / 8 = 1 word, a 9-byte text
  // 2.
  for (int i = 0; i < role_count_; ++i) words += (roles_[i].size + 7) / 8;
  storage_.assign(words, 0);
  uint64_t at = 0;
  for (int i = 0; i < role_count_; ++i) {
    std::memcpy(storage_.data() + at, roles_[i].chosen, roles_[i].size);
    at += (roles_[i].size + 7) / 8;
  }
  tables_.resize(vtables_.size());
  for (size_t i = 0; i < vtables_.size(); ++i) tables_[i].assign(2 + vtables_[i].slots.size(), 0);
  role_addresses_.assign(role_count_, 0);
  vtable_addresses_.assign(vtables_.size(), 0);
  role_from_library_.assign(role_count_, false);
  vtable_from_library_.assign(vtables_.size(), false);
}

bool EngineProvider::role_bound(int n) {
  // Called for its side effect: it binds again if the image changed, so the flag read next is
  // current.
  role(n);
  return role_from_library_[n];
}

bool EngineProvider::vtable_bound(int n) {
  vtable(n);
  return vtable_from_library_[n];
}

void EngineProvider::bind() {
  const bool library = guest_image.dynsym != nullptr;
  std::string unbound;
  int unbound_count = 0;
  auto note = [&](const char* what) {
    unbound += unbound.empty() ? "" : ", ";
    unbound += what;
    ++unbound_count;
  };
  uint64_t at = 0;
  for (int i = 0; i < role_count_; ++i) {
    const uint64_t in_library = library && roles_[i].symbol != nullptr ? guest_symbol_lookup(roles_[i].symbol) : 0;
    role_from_library_[i] = in_library != 0;
    role_addresses_[i] = in_library != 0 ? in_library : guest_addr(storage_.data() + at);
    if (in_library == 0) note(roles_[i].role);
    // Advances for library roles too, since the constructor gave every role its space.
    at += (roles_[i].size + 7) / 8;
  }
  for (size_t i = 0; i < vtables_.size(); ++i) {
    const uint64_t in_library = library ? guest_symbol_lookup(vtables_[i].symbol) : 0;
    vtable_from_library_[i] = in_library != 0;
    if (in_library != 0) {
      vtable_addresses_[i] = in_library + 16;
      continue;
    }
    std::vector<uint64_t>& t = tables_[i];
    t[0] = 0;  // offset to top
    t[1] = 0;  // no type information
    // Slot addresses depend on the loaded image, so they are filled in again at each bind.
    for (size_t k = 0; k < vtables_[i].slots.size(); ++k) t[2 + k] = vtables_[i].slots[k].address();
    vtable_addresses_[i] = guest_addr(t.data() + 2);
    note(vtables_[i].symbol);
  }
  generation_ = guest_image_generation;
  // Needed beside the generation, whose initial 0 could equal the image's.
  bound_ = true;
  if (library && unbound_count > 0)
    log_printf("%s provider: %d of its values not in the library, the chosen ones serve: %s\n", name_, unbound_count,
               unbound.c_str());
}
