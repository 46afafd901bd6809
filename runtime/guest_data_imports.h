// Host data that answers the library's data imports: the C library's
// standard streams (__sF) and the OpenSL ES interface ids.
#pragma once

#include <cstdint>

// guest_stdio_area, the three standard FILE records (__sF), is declared
// with the stream shims and defined here.
#include "runtime/libc_shims.h"

// The address of the pointer variable that holds the interface id record of
// SL_IID_ENGINE, SL_IID_PLAY, SL_IID_VOLUME, SL_IID_BUFFERQUEUE or
// SL_IID_ANDROIDSIMPLEBUFFERQUEUE; null for any other name.
const void* sl_iid_data(const char* name);
