// Host data that answers the library's data imports: the C library's
// standard streams (__sF) and the OpenSL ES interface ids.
#pragma once

#include <cstdint>

// Three standard FILE records of 152 bytes each, all zero, never read or written.
constexpr int kGuestStdioRecordSize = 152;
extern uint8_t guest_stdio_area[3 * kGuestStdioRecordSize];

// The address of the pointer variable that holds the interface id record of
// SL_IID_ENGINE, SL_IID_PLAY, SL_IID_VOLUME, SL_IID_BUFFERQUEUE or
// SL_IID_ANDROIDSIMPLEBUFFERQUEUE; null for any other name.
const void* sl_iid_data(const char* name);
