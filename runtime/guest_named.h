// Placing the functions registered by game name alone in the loaded library:
// each one whose symbol the library exports (as a defined function) is added
// to the dispatch at the address the library's dynamic symbols give, and that
// address becomes its guest address. The loader does this after every load
// and undoes it at release.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

struct GuestNamedPlacement {
  uint64_t placed = 0;    // rows with at least one symbol placed
  uint64_t unplaced = 0;  // rows the library does not place
  uint64_t missing = 0;   // of those, rows none of whose symbols the library exports
};

// Places the rows in the current image (after forgetting an earlier
// placement). Not placed: a name the library does not export (counted in the
// summary line; listed one line each when TRX_LOG_NAMED is set), and a
// symbol at an offset that is no code address of the image or where the
// function map already has a function (always logged, once each).
GuestNamedPlacement guest_named_place(const GuestNamedEntry* rows, uint64_t count);
// Forgets the placement: the rows' addresses go back to their thunks.
void guest_named_unplace(const GuestNamedEntry* rows, uint64_t count);

// The image offset of the point `distance` bytes into a function registered
// by name, for a hook site given as entry + distance: the placed entry's
// offset + distance, 0 while the loaded library has not placed the entry.
uint64_t guest_named_site(GuestNamedPlace* place, uint64_t distance);

// The dispatcher's table of placed functions, sorted by offset, distinct
// offsets (runtime/guest.cpp): consulted after the function map and before
// the import stubs. The generated maps' index is rebuilt with it; maps a test
// installed keep their own. The entries must stay valid while set.
void guest_dispatch_placed_set(const GuestFunctionEntry* placed, uint64_t count);
