/*
 * Gives the process's one guest image and its generation their storage.
 */
#include "runtime/image.h"

GuestImage guest_image;
uint64_t guest_image_generation = 0;
