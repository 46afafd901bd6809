// Guest contexts, calls between host and translated game code, and dispatch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// One SIMD and floating-point register. A float lives in the low 4 bytes
// (s view), a double in the low 8 bytes (d view).
union GuestVReg {
  uint8_t b[16];
  uint32_t w[4];
  uint64_t d[2];
  float f[4];
  double df[2];
};
static_assert(sizeof(GuestVReg) == 16 && alignof(GuestVReg) == 8);

struct GuestThreadBlock;

// The register record of one guest thread (AArch64).
struct GuestContext {
  uint64_t x[31];  // x29 frame pointer, x30 link register
  uint64_t reserved0;
  uint64_t sp;
  GuestVReg v[32];
  GuestThreadBlock* thread_block;  // what the game reads as TPIDR_EL0
  uint8_t* stack_base;
  uint8_t* stack_end;
  uint64_t reserved1;
};
static_assert(sizeof(GuestContext) == 808);
static_assert(offsetof(GuestContext, x) == 0);
static_assert(offsetof(GuestContext, x[29]) == 232);
static_assert(offsetof(GuestContext, x[30]) == 240);
static_assert(offsetof(GuestContext, reserved0) == 248);
static_assert(offsetof(GuestContext, sp) == 256);
static_assert(offsetof(GuestContext, v) == 264);
static_assert(offsetof(GuestContext, v[31]) == 760);
static_assert(offsetof(GuestContext, thread_block) == 776);
static_assert(offsetof(GuestContext, stack_base) == 784);
static_assert(offsetof(GuestContext, stack_end) == 792);
static_assert(offsetof(GuestContext, reserved1) == 800);

// The game's thread-pointer block: 256 bytes, the stack guard at byte 40.
struct GuestThreadBlock {
  uint8_t head[40];
  uint64_t guest_stack_guard;
  uint8_t tail[208];
};
static_assert(sizeof(GuestThreadBlock) == 256);
static_assert(offsetof(GuestThreadBlock, guest_stack_guard) == 40);

constexpr uint64_t kGuestStackSize = 0x800000;  // 8 MiB
// No-access pages right below every guest stack: a write past its bottom
// faults there and stops the program with "guest stack overflow".
constexpr uint64_t kGuestStackGuardSize = 0x10000;  // 64 KiB

// Every translated function and every shim. The second argument is the
// guest address the dispatcher was called with; nothing relies on it.
using GuestFn = void (*)(GuestContext* ctx, uint64_t guest_target);

struct GuestFunctionEntry {
  uint64_t offset;  // image offset of the function start
  GuestFn fn;
};
static_assert(sizeof(GuestFunctionEntry) == 16);

struct GuestImportEntry {
  uint64_t offset;  // image offset of the import stub
  GuestFn fn;
  const char* name;  // dynamic symbol name as the ELF spells it
};
static_assert(sizeof(GuestImportEntry) == 24);

struct GuestShimEntry {
  const char* name;
  GuestFn fn;
};

// Where a function registered by its game name alone is reached: its guest
// address, 0 until it is first asked for (guest_named_place_address) or the
// loaded library places it. One per GUEST_NAMED or GUEST_NAMED_PENDING.
struct GuestNamedPlace {
  GuestFn fn;
  const char* name;
  std::atomic<uint64_t> address{0};
};

// A function registered by its game name alone (GUEST_NAMED,
// GUEST_NAMED_PENDING), with the dynamic-symbol names it has in the game
// library (the Itanium C++ mangling of its game name; a constructor or a
// destructor has two), by which the loader places it.
struct GuestNamedEntry {
  const char* name;
  GuestFn fn;
  const char* const* symbols;  // ended by a null
  GuestNamedPlace* place;
  bool pending;  // registered as not built yet
};

// Generated tables (sorted by offset / by name), each followed by its count.
extern "C++" {
extern const GuestFunctionEntry guest_function_map[];
extern const uint64_t guest_function_map_count;
extern const GuestImportEntry guest_import_map[];
extern const uint64_t guest_import_map_count;
extern const char* const guest_function_names[];       // parallel to guest_function_map
extern const GuestNamedEntry guest_named_functions[];  // by name; not in the function map
extern const uint64_t guest_named_function_count;
extern const char* const guest_named_symbols[];  // the rows' symbol lists, one after the other
extern const GuestShimEntry libc_shim_table[];
extern const uint64_t libc_shim_table_count;
extern const GuestShimEntry gles_shim_table[];
extern const uint64_t gles_shim_table_count;
extern const GuestShimEntry sl_shim_table[];
extern const uint64_t sl_shim_table_count;
// Functions registered as not built yet, by game name.
extern const char* const guest_pending_names[];
extern const uint64_t guest_pending_offsets[];
extern const uint64_t guest_pending_count;
}

// ---- Registration ----------------------------------------------------------
// tools/gen_registry.py reads these forms from the sources and builds the
// tables above and, for each source file x.cpp, the header "x.guest.h"
// declaring the functions it registers. Each x.cpp that registers functions
// includes its own x.guest.h (a definition without a declaration does not
// compile), and callers include the x.guest.h of what they call. Offsets are
// literal numbers and names plain string literals; the generator refuses
// anything else, and duplicates, with the file and line.
//
// A translated function of the game library, registered under its image
// offset and its game name:
//   GUEST_FUNCTION(vector3_Normalize, 0x342af0, "vector3::Normalize") { ... }
// The body sees its own entry offset as kOffset and its game name as kName.
#define GUEST_FUNCTION(cname, offset, gamename)                                                   \
  namespace {                                                                                     \
  struct cname##_self {                                                                           \
    static constexpr uint64_t kOffset = (offset);                                                 \
    static constexpr const char* kName = gamename;                                                \
    static void body(GuestContext* ctx, uint64_t guest_target);                                   \
  };                                                                                              \
  }                                                                                               \
  void cname(GuestContext* ctx, uint64_t guest_target) { cname##_self::body(ctx, guest_target); } \
  void cname##_self::body(GuestContext* ctx, [[maybe_unused]] uint64_t guest_target)

// A function of the game whose entry offset is not known, registered by its
// game name alone (never under an invented offset). The game name is the
// demangled signature, parameter types included ("bytearray::new_byte(int)";
// a C function: its plain name), from which the generator derives the
// library's symbol. It is called directly like any other and kept out of the
// function map. Its guest address (guest_named_address) is its entry in the
// library when the loaded library exports its symbol (the loader then adds
// it to the dispatch, so that the library's own data reaches it), else a
// thunk made on first use. The body sees kName, and kPlace for its GuestFrame.
//   GUEST_NAMED(MenuClass_Draw, "MenuClass::Draw(KelGraphics3D&)") { ... }
#define GUEST_NAMED(cname, gamename)                                                              \
  GuestNamedPlace cname##_place{cname, gamename};                                                 \
  namespace {                                                                                     \
  struct cname##_self {                                                                           \
    static constexpr const char* kName = gamename;                                                \
    static constexpr GuestNamedPlace* kPlace = &cname##_place;                                    \
    static void body(GuestContext* ctx, uint64_t guest_target);                                   \
  };                                                                                              \
  }                                                                                               \
  void cname(GuestContext* ctx, uint64_t guest_target) { cname##_self::body(ctx, guest_target); } \
  void cname##_self::body(GuestContext* ctx, [[maybe_unused]] uint64_t guest_target)

// A function registered by name alone that is not built yet: calling it
// stops the program. Placed, addressed and listed like a GUEST_NAMED one.
#define GUEST_NAMED_PENDING(cname, gamename)                              \
  void cname(GuestContext* ctx, [[maybe_unused]] uint64_t guest_target) { \
    guest_fatal("%s is not built yet", gamename);                         \
  }                                                                       \
  GuestNamedPlace cname##_place { cname, gamename }

// The guest address of a function registered by name: where the loaded
// library placed it, else its thunk (named by its game name, made on first
// use, the same address every time). Fatal for a function that is not
// registered by name.
uint64_t guest_named_address(GuestFn fn);
// The same from its place (cname_place, or a body's kPlace).
uint64_t guest_named_place_address(GuestNamedPlace* place);

// A second entry point that runs another registered function.
#define GUEST_ALIAS(cname, offset, gamename, target)                                  \
  void cname(GuestContext* ctx, uint64_t guest_target) { target(ctx, guest_target); } \
  static_assert(true)

// A function that is registered but not built yet: calling it stops the program.
#define GUEST_PENDING(cname, offset, gamename)                                           \
  void cname(GuestContext* ctx, [[maybe_unused]] uint64_t guest_target) {                \
    guest_fatal("%s (+%#llx) is not built yet", gamename, (unsigned long long)(offset)); \
  }                                                                                      \
  static_assert(true)

// An import stub of the library bound to a host function (a shim or the
// library's own translated function).
#define GUEST_IMPORT(offset, symbol, host_fn) static_assert(true)

// A shim in one of the import tables (libc, gles, sl), found by name at load.
#define GUEST_SHIM(table, cname, symbol) void cname(GuestContext* ctx, [[maybe_unused]] uint64_t guest_target)

// ---- Contexts ----------------------------------------------------------------
// A zero-filled context with its own stack (guard below it) and thread block.
// The calling thread, which is to run the context, gets an alternate signal
// stack when it has none.
GuestContext* guest_context_new();
// Frees a context, its stack and its thread block; null is ignored. A context
// that is current on the calling thread stops being current.
void guest_context_free(GuestContext* ctx);
GuestContext* guest_current_context();
void guest_set_current_context(GuestContext* ctx);

// For a fault handler: when `fault_address` lies in the guard of a guest
// stack, stops the program with the "guest stack overflow" report (and does
// not return); otherwise returns false. Contexts install a SIGSEGV/SIGBUS
// handler that calls it first and hands every other fault to the handler
// that was installed before it.
bool guest_stack_overflow_check(const void* fault_address);
// The same report for a frame of `frame_size` bytes that does not fit above
// the stack base (GuestFrame).
[[noreturn]] void guest_stack_overflow(const GuestContext* ctx, uint64_t frame_size);

// ---- Calls and dispatch ----------------------------------------------------

// Dispatches to the host function of a guest code address.
void guest_call_indirect(GuestContext* ctx, uint64_t target);
// Host-to-game call with up to eight integer arguments; returns x0.
uint64_t guest_call(GuestContext* ctx, uint64_t address, int argc, const uint64_t args[]);

// A guest-callable address that names a host function.
uint64_t guest_thunk_for(GuestFn fn, const char* name);
const char* guest_thunk_name(uint64_t address);
constexpr uint64_t kGuestThunkRegionSize = 0x20000;
constexpr int kGuestThunkSlots = 8192;

// The host function a guest code address dispatches to, or null.
GuestFn guest_lookup_function(uint64_t target);

// The host function of image offset `off`: a lower-bound binary search of the
// function map, then a scan of the import map for the stub. Null when neither
// has a record (or the record has no host function). What the dispatcher's
// index (runtime/guest_dispatch.h) answers without searching.
GuestFn guest_find_function(const GuestFunctionEntry* functions, uint64_t function_count,
                            const GuestImportEntry* imports, uint64_t import_count, uint64_t off);
// The same with the functions the library placed by name (sorted by offset)
// searched between the function map and the stubs.
GuestFn guest_find_function(const GuestFunctionEntry* functions, uint64_t function_count,
                            const GuestFunctionEntry* placed, uint64_t placed_count, const GuestImportEntry* imports,
                            uint64_t import_count, uint64_t off);

// The maps the dispatcher looks up: the generated ones (indexed at the first
// dispatch, and again with the functions the loaded library placed by name,
// runtime/guest_named.h), unless a test or a benchmark installs others, which
// are indexed here (null puts the generated ones back). The maps must stay
// valid while installed; not to be called while another thread dispatches.
struct GuestDispatchMaps {
  const GuestFunctionEntry* functions;
  uint64_t function_count;
  const GuestImportEntry* imports;
  uint64_t import_count;
};
void guest_set_dispatch_maps(const GuestDispatchMaps* maps);

// The fatal stop of game-facing faults: "FATAL: " and the message, then the
// current context's registers, on standard error; then the installed report
// (the host's fatal error box) with the message, and the process ends with
// exit code 1 without clean-up. Only the first call of the process reports;
// a later one on another thread prints its lines and waits for the end.
[[noreturn]] void guest_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// What guest_fatal shows the player (null: nothing); any thread.
using GuestFatalReport = void (*)(const char* reason);
void guest_fatal_report_set(GuestFatalReport report);
[[noreturn]] void guest_fatal_jump_table(GuestContext* ctx, uint64_t site_offset, uint64_t value);
[[noreturn]] void guest_fatal_trap(GuestContext* ctx, uint64_t site_offset);
[[noreturn]] void guest_fatal_unimplemented(GuestContext* ctx, uint64_t site_offset);

// Whether "[call] name" lines are logged for thunk calls (TRX_TRACE_IMPORTS).
void guest_set_trace_imports(bool on);

// ---- Register access -------------------------------------------------------
// Arguments, results and guest memory: runtime/guest_access.h.
#include "runtime/guest_access.h"  // IWYU pragma: export
