// Stand-in for the checks of a save the game has read until they exist: the
// game sees the file as it is. Weak, so the real definition replaces it;
// delete this file when it lands.
#include "host/save_checks.h"

__attribute__((weak)) void save_check_slots(const char*, const char*, uint8_t*, int) {}
