// The values of the game's data that the game code reads by their role and not by
// their place in the image: constants, texts and virtual tables. Each engine
// subsystem has one provider that holds them (game/engine/*/..._provider.cpp).
//
// A role has a chosen value. Where a Part names the library's symbol for it
// (a global, a table, a class's virtual table) and the loaded library exports
// that symbol, the value is the library's, at its address in the image; the
// chosen value serves otherwise (tests on a synthetic image, and roles the
// library gives no symbol for). A provider binds its roles at its first use
// after every change of the image and logs once which roles it could not
// bind.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/guest.h"
#include "runtime/image.h"

// One constant or text.
struct EngineRole {
  const char* role;    // what it is
  const char* users;   // where it is read
  const char* symbol;  // the library's symbol for it, or null when the library has none
  const void* chosen;  // the chosen value
  uint32_t size;       // bytes
};

// A text role: the chosen text with its terminator.
template <uint32_t N>
constexpr EngineRole engine_text(const char* role, const char* users, const char (&text)[N]) {
  return {role, users, nullptr, text, N};
}
// A value role of any trivially copyable type, stored as its bytes.
template <typename T>
constexpr EngineRole engine_value(const char* role, const char* users, const T& value) {
  return {role, users, nullptr, &value, sizeof(T)};
}

// One slot of a virtual table: a registered function. Its guest address is
// its entry in the image when it is registered at an offset, else its
// address by name (guest_named_address).
struct EngineSlot {
  GuestFn fn;
  constexpr EngineSlot(GuestFn function) : fn(function) {}  // NOLINT
  uint64_t address() const;
};

// A class's virtual table, in the game's slot order. The provider's own is
// built in guest memory as the compiler lays one out (offset to top, type
// information, then the slots: the guest addresses of the registered
// functions, thunks for those the library does not place); with the
// library's _ZTV symbol exported, the library's table serves. Objects store
// the address point, the first slot.
struct EngineVtable {
  const char* klass;
  const char* users;
  const char* symbol;  // _ZTV<mangled class name>
  std::vector<EngineSlot> slots;
};

class EngineProvider {
 public:
  EngineProvider(const char* name, const EngineRole* roles, int role_count, std::vector<EngineVtable> vtables = {});
  EngineProvider(const EngineProvider&) = delete;
  EngineProvider& operator=(const EngineProvider&) = delete;

  // The guest address of role n's value.
  uint64_t role(int n) {
    if (generation_ != guest_image_generation || !bound_) [[unlikely]]
      bind();
    return role_addresses_[n];
  }
  // The address point of virtual table n (what a constructor stores).
  uint64_t vtable(int n) {
    if (generation_ != guest_image_generation || !bound_) [[unlikely]]
      bind();
    return vtable_addresses_[n];
  }

  const char* name() const { return name_; }
  int role_count() const { return role_count_; }
  const EngineRole& role_record(int n) const { return roles_[n]; }
  const std::vector<EngineVtable>& vtables() const { return vtables_; }
  // Whether role n (or virtual table n) is the library's.
  bool role_bound(int n);
  bool vtable_bound(int n);

 private:
  void bind();

  const char* name_;
  const EngineRole* roles_;
  int role_count_;
  std::vector<EngineVtable> vtables_;
  bool bound_ = false;
  uint64_t generation_ = 0;
  // The chosen values, and the provider's own virtual tables, in memory that
  // stays where it is (guest addresses are handed out).
  std::vector<uint64_t> storage_;
  std::vector<std::vector<uint64_t>> tables_;
  std::vector<uint64_t> role_addresses_, vtable_addresses_;
  std::vector<bool> role_from_library_, vtable_from_library_;
};
