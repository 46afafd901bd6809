// The loader of the 1.1.3 game library: the player's 32-bit ARM shared
// library (lib/armeabi/libgamecore.so), loaded into guest memory at
// 0x10000000 plus each segment's address. It applies the library's dynamic
// relocations, binds every import to a host shim (through a supervisor-call
// stub) or to host data, keeps the dynamic symbol table for lookups, knows
// which guest ranges hold the library's code, runs its initialisers and gives
// the SHA-256 of the file.
//
// The file is outside input: it is checked whole, in 64-bit arithmetic,
// before anything is written (headers, segments, tables, names, every
// relocation's word and symbol, the init array), so that a malformed file
// gives "<path>: malformed ELF: <what>" and -1 with guest memory, stubs and
// code ranges untouched. One library per process, loaded on the main thread
// after the guest space and the main guest context exist; it stays loaded
// until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuestContext113;

// The largest library file accepted.
constexpr uint64_t kGuestLibraryMaxFile113 = uint64_t{256} << 20;
// The executable segments recorded as the library's code ranges.
constexpr uint32_t kGuestLibraryCodeRanges113 = 4;

// Loads, relocates and binds the library at `path`: 0, or -1 with the reason
// logged. Refuses what is no regular file, a file above 256 MiB and a second
// library. An unsupported relocation type is fatal.
int guest_load_elf_113(const char* path);
// The same for file bytes already in memory (copied); `name` stands for the
// path in the log lines.
int guest_load_elf_bytes_113(const uint8_t* data, size_t size, const char* name);

// Guest address of the first defined dynamic symbol of that name, searched
// from index 1 in table order (0x10000000 + st_value: bit 0 set for a Thumb
// function); 0 when none, or when no library is loaded.
uint32_t guest_library_symbol(const char* name);

// Runs the library's initialisers on the context, in array order; entries 0
// and 0xFFFFFFFF are skipped, the others logged as "init_array[i] = <offset>"
// under TRX_LOG_LOADER.
void guest_run_init_array_113(GuestContext113* ctx);

// Whether the address lies in one of the recorded code ranges: the first
// four executable segments (later ones are executable for the recompiler as
// well, but not recorded).
bool guest_library_code_contains(uint32_t address);

// The SHA-256 of the library file as 64 lower-case hex digits, computed on
// the first call and kept; "" when no library is loaded.
const char* guest_library_sha256();

// The value bound to the dynamic symbol of an index, bound on first use and
// then kept (a value of 0 is looked up again): 0 for index 0 and past the
// table; 0x10000000 + st_value for a defined symbol; host data for an
// imported object ("no host data for %s" and 0 without); for an imported
// function a stub of the C library, OpenGL ES or OpenSL ES shim of that name,
// or ("no shim for import %s") one that stops the program when it is called.
uint32_t elf_resolve_symbol_113(uint32_t index);
// Applies the relocation table at file offset `offset` of `size` bytes
// (R_ARM_ABS32, GLOB_DAT, JUMP_SLOT and RELATIVE; any other type is fatal),
// after checking it whole: -1 with "malformed ELF: <label> ..." and nothing
// applied when it leaves the file, a word leaves the loaded segments or a
// symbol leaves the table.
int elf_apply_relocs_113(uint32_t offset, uint32_t size, const char* label);

#if TRX_TEST_HOOKS
// Test builds: forgets the library so that another can be loaded. The
// segments it wrote become zero again, its code ranges go and the calling
// thread's translated code of them is dropped; its stubs go too when no
// stub was registered after them (else they stay, and so do the names they
// point to).
void guest_library_test_reset_113();
#endif
