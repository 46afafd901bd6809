// Host data that answers the library's data imports: the C library's
// standard streams (__sF) and the OpenSL ES interface ids.
#pragma once

#include <cstdint>

// guest_stdio_area, the three standard FILE records (__sF), is declared
// with the stream shims and defined here.
#include "runtime/libc_shims.h"
// sl_iid_data: the interface-id records of SL_IID_ENGINE, SL_IID_PLAY,
// SL_IID_VOLUME, SL_IID_BUFFERQUEUE and SL_IID_ANDROIDSIMPLEBUFFERQUEUE.
#include "runtime/opensl.h"
