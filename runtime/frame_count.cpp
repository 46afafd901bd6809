/*
 * Gives the counter its single definition, shared by the header's includers.
 */
#include "runtime/frame_count.h"

int32_t guest_frame_count = 0;
