// Loads arbitrary bytes as the game library: the loader must reject or load
// them without reading or writing outside the file and the image.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "runtime/image.h"
#include "runtime/loader.h"
#include "runtime/log.h"

// The loader's lines would only fill the run's log: this build's log is silent.
int log_vprintf(const char*, va_list) { return 0; }
int log_printf(const char*, ...) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  guest_load_elf_bytes(data, size, "fuzz");
  if (guest_image.base != nullptr) {
    guest_symbol_lookup("Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init");
    guest_symbol_lookup("fixture_counter");
    guest_image_release();
  }
  return 0;
}
