// The OpenSL ES interface ids the 32-bit game imports as data.
#pragma once

#include <cstdint>

// The guest address of the id variable of an OpenSL ES interface id name
// ("SL_IID_ENGINE" ...), made on first request; 0 for any other name.
uint32_t sl_iid_lookup_113(const char* name);
