// Loads arbitrary bytes as the 1.1.3 game library: the loader must refuse or
// load them without reading outside the file or writing outside the
// library's area. The guest space is reset between inputs.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine113/guest_memory.h"
#include "engine113/loader113.h"
#include "engine113/log113.h"

namespace {

// A fatal stop (an unsupported relocation type) ends the input, not the run:
// the program would end with its line there.
struct FatalStop {};

// Below the stubs and from the heap on, the guest space is closed while the
// fuzzer runs: a write the loader lets out of the library's area most likely
// lands there and faults.
void close_the_rest() {
  static bool closed = false;
  if (closed || guest_memory_init() != 0) return;
  uint8_t* base = guest_memory_base();
  mprotect(base + kGuestLowEnd, kGuestStubBase - kGuestLowEnd, PROT_NONE);
  mprotect(base + kGuestHeapBase, kGuestSpaceSize - kGuestHeapBase, PROT_NONE);
  closed = true;
}

// And the 64 KiB below the library's area (the host data area's end) stay
// zero.
bool neighbours_untouched() {
  static const uint8_t zero[0x10000] = {};
  const uint8_t* base = guest_memory_base();
  return base == nullptr || std::memcmp(base + kGuestLibraryBase - sizeof zero, zero, sizeof zero) == 0;
}

}  // namespace

// The loader's lines would only fill the run's log.
void guest_fatal_113(const char*, ...) { throw FatalStop{}; }
void log_printf_113(const char*, ...) {}
bool log_loader_113() { return true; }  // the verbose paths too

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  close_the_rest();
  try {
    if (guest_load_elf_bytes_113(data, size, "fuzz") == 0) {
      guest_library_symbol("Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init");
      guest_library_symbol("fixture_calls");
      guest_library_code_contains(0x10000000);
      guest_library_sha256();
    }
  } catch (const FatalStop&) {
  }
  if (!neighbours_untouched()) __builtin_trap();
  guest_library_test_reset_113();
  return 0;
}
