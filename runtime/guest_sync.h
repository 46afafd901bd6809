// The guest's POSIX synchronisation objects (mutexes, condition variables,
// read-write locks) live in guest memory the host never interprets; each is
// mapped by its guest address to a host object in one table of 16,384
// entries (Fibonacci hash, linear probing, one lock). An entry knows the kind
// of its object; a destroy releases the entry.
#pragma once

#include <cstdint>

enum class GuestSyncKind : uint8_t { kMutex = 0, kCond = 1, kRwlock = 2 };

constexpr int kGuestSyncTableSize = 16384;

// The start index of a guest address in the table (14 bits).
inline uint32_t guest_sync_home(uint64_t address) {
  return static_cast<uint32_t>((address * 0x9E3779B97F4A7C15ull) >> 50);
}

// Inspection, for diagnostics and tests.
int guest_sync_live_count();
// -1 when the address has no entry, else the kind's number.
int guest_sync_kind_at(uint64_t address);
// True when every live entry is found from its start index without crossing a
// free entry, no address appears twice and the live count matches.
bool guest_sync_table_consistent();
// How many times an address was used as a different kind than its entry.
uint64_t guest_sync_kind_mismatches();
// Drops every entry whose object is not in use (tests start from a clean table).
void guest_sync_release_idle();
