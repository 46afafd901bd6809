// The loader of the game library: reads the AArch64 ELF shared object into
// the process's one guest image, applies its dynamic relocations and binds
// its imports to host shims and host data.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuestContext;

// The largest image the loader accepts; a library needing more is rejected.
constexpr uint64_t kGuestImageMaxSize = 256ull << 20;

// Loads, relocates and binds the library at `path` and places the functions
// registered by name that it exports (runtime/guest_named.h): 0 when every
// import was resolved, -1 otherwise. An image loaded before is released first. A file
// that cannot be read, is no 64-bit little-endian AArch64 ELF or whose headers
// or tables lie outside the file or the image leaves no image; otherwise the
// image stays loaded either way.
int guest_load_elf(const char* path);
// The same for a file already in memory; `name` is used in the log lines.
int guest_load_elf_bytes(const uint8_t* data, size_t size, const char* name);

// Guest address of the first defined dynamic symbol named `name`, or 0.
uint64_t guest_symbol_lookup(const char* name);

// Calls the library's initialisers on ctx, in order, skipping 0 and -1.
void guest_run_init_array(GuestContext* ctx);

// The host address bound to an imported symbol: a thunk for a function (the
// stopping one when no shim has the name), host data for an object, or 0.
uint64_t guest_import_resolve(const char* name, bool is_object);

// The host function behind the thunk of every import without a shim.
void guest_missing_import(GuestContext* ctx, uint64_t guest_target);

// Unmaps the image the loader loaded and forgets it (the next load does this
// itself). Only tests and fuzzers load more than one library in a process.
void guest_image_release();
