// The addresses the library's data imports are bound to: the C library's
// stream area here, the OpenSL ES interface ids with the OpenSL ES shim
// (runtime/opensl.cpp). The stream shims and the OpenSL ES shim own what
// they mean.
#include "runtime/guest_data_imports.h"

alignas(16) uint8_t guest_stdio_area[kGuestStdioSize];
