// Prints the registered guest functions, those registered by name alone and
// the entries still pending (by offset and by name).
//   trx_registry_report            counts, the named and the pending lists
//   trx_registry_report --check    also verifies the tables are sorted and unique
#include <cstdio>
#include <cstring>

#include "runtime/guest.h"

// Prints the report in either mode; only the first argument is looked at. With --check it then
// walks the tables without stopping at the first problem, so one run lists them all, and the exit
// status is 1 if there was any.
int main(int argc, char** argv) {
  bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  std::printf("registered functions: %llu\n", static_cast<unsigned long long>(guest_function_map_count));
  uint64_t named_pending = 0;
  // The flag adds 0 or 1. The total is needed before the lists, for the two headings that print
  // it.
  for (uint64_t i = 0; i < guest_named_function_count; ++i) named_pending += guest_named_functions[i].pending;
  std::printf("named functions: %llu (pending %llu)\n", static_cast<unsigned long long>(guest_named_function_count),
              static_cast<unsigned long long>(named_pending));
  for (uint64_t i = 0; i < guest_named_function_count; ++i)
    if (!guest_named_functions[i].pending) std::printf("  named %s\n", guest_named_functions[i].name);
  // Both kinds together: 3 pending by offset and 1 by name print 4, and the two loops below then
  // list those four.
  std::printf("pending functions: %llu\n", static_cast<unsigned long long>(guest_pending_count + named_pending));
  for (uint64_t i = 0; i < guest_pending_count; ++i)
    std::printf("  pending +%#llx %s\n", static_cast<unsigned long long>(guest_pending_offsets[i]),
                guest_pending_names[i]);
  for (uint64_t i = 0; i < guest_named_function_count; ++i)
    if (guest_named_functions[i].pending) std::printf("  pending (named) %s\n", guest_named_functions[i].name);
  std::printf("import stubs: %llu\n", static_cast<unsigned long long>(guest_import_map_count));
  std::printf("shims: libc %llu, gles %llu, sl %llu\n", static_cast<unsigned long long>(libc_shim_table_count),
              static_cast<unsigned long long>(gles_shim_table_count),
              static_cast<unsigned long long>(sl_shim_table_count));
  if (!check) return 0;
  int bad = 0;
  // Starting at 1 gives each entry a predecessor and passes an empty table. Using >= catches
  // duplicates as well as wrong order: offsets 0x10, 0x20, 0x20 are reported at index 2.
  for (uint64_t i = 1; i < guest_function_map_count; ++i)
    if (guest_function_map[i - 1].offset >= guest_function_map[i].offset) {
      std::printf("function map out of order at %llu\n", static_cast<unsigned long long>(i));
      ++bad;
    }
  for (uint64_t i = 1; i < guest_import_map_count; ++i)
    if (guest_import_map[i - 1].offset >= guest_import_map[i].offset) {
      std::printf("import map out of order at %llu\n", static_cast<unsigned long long>(i));
      ++bad;
    }
  // Names must rise strictly in strcmp's byte order. The three tests are independent, so one entry
  // can count up to three times.
  for (uint64_t i = 0; i < guest_named_function_count; ++i) {
    if (i > 0 && std::strcmp(guest_named_functions[i - 1].name, guest_named_functions[i].name) >= 0) {
      std::printf("named functions out of order at %llu\n", static_cast<unsigned long long>(i));
      ++bad;
    }
    if (guest_named_functions[i].fn == nullptr) {
      std::printf("named function %s has no host function\n", guest_named_functions[i].name);
      ++bad;
    }
    // The order of the tests matters: each pointer is checked for null before it is read through.
    // The symbols end with a null, so a null first element means an empty list.
    if (guest_named_functions[i].symbols == nullptr || guest_named_functions[i].symbols[0] == nullptr ||
        guest_named_functions[i].place == nullptr ||
        guest_named_functions[i].place->fn != guest_named_functions[i].fn) {
      std::printf("named function %s has no symbol or no place\n", guest_named_functions[i].name);
      ++bad;
    }
  }
  // A loop of its own from 0, since the order check above starts at 1 and looks at offsets only.
  for (uint64_t i = 0; i < guest_function_map_count; ++i)
    if (guest_function_map[i].fn == nullptr) {
      std::printf("function map entry %llu has no host function\n", static_cast<unsigned long long>(i));
      ++bad;
    }
  return bad == 0 ? 0 : 1;
}
