// The OpenGL ES 1 shims the 32-bit game imports, by name.
#pragma once

#include "engine113/jit.h"

// The shim of an OpenGL ES 1 import (exact name); null when the table has
// none.
GuestShim113 gles_shim_113(const char* name);
