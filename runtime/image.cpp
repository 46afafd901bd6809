#include "runtime/image.h"

GuestImage guest_image;
