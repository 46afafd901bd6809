// The OpenSL ES function the 32-bit game imports ("slCreateEngine"), by
// name.
#pragma once

#include "engine113/jit.h"

// The shim of an OpenSL ES function import (exact name); null for any other
// name.
GuestShim113 sl_shim_113(const char* name);
