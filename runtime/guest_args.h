// Guest variadic arguments and the printf formatter over them.
//
// A GuestArgSource reads the variadic arguments of a guest call in order,
// either from the registers and stack of the current call (x[n].., v[n]..,
// then 8-byte slots from sp) or from a guest AArch64 va_list. The guest's own
// va_list is copied, never advanced or written.
//
// Reads never leave the guest's argument areas; an argument beyond them reads
// as 0 (a null pointer, a 0.0 double):
// * register save areas of a va_list: only the slots at __gr_offs in
//   [-64, 0) and __vr_offs in [-128, 0) (the AArch64 save-area sizes);
// * the stack area: when it starts inside the context's guest stack, slots up
//   to that stack's end; otherwise (a stack the runtime does not know) each
//   slot is read only when the memory query reports it readable.
#pragma once

#include <cstdint>

struct GuestContext;

// The guest's va_list record (AArch64 procedure call standard).
struct GuestVaList {
  uint64_t stack;   // __stack: next stack argument
  uint64_t gr_top;  // __gr_top: end of the general-register save area
  uint64_t vr_top;  // __vr_top: end of the vector-register save area
  int32_t gr_offs;  // __gr_offs: negative offset of the next saved x register
  int32_t vr_offs;  // __vr_offs: negative offset of the next saved v register
};
static_assert(sizeof(GuestVaList) == 32);

enum : uint32_t { kGuestArgsRegisters = 0, kGuestArgsVaList = 1 };

struct GuestArgSource {
  GuestContext* context;  // registers (register mode) and the guest stack bounds
  uint32_t mode;          // kGuestArgsRegisters or kGuestArgsVaList
  int32_t next_x;         // register mode: next integer register (0-7)
  int32_t next_v;         // register mode: next vector register (0-7)
  uint64_t stack;         // next stack slot (sp, or __stack)
  uint64_t gr_top;
  uint64_t vr_top;
  int32_t gr_offs;
  int32_t vr_offs;
  // End of the guest stack that holds `stack` (slots at or past it read 0);
  // 0 when `stack` lies in no known guest stack.
  uint64_t stack_limit;
};

// Register mode: x[first_x].. x7, v[first_v].. v7, then the stack at sp.
void guest_args_from_registers(GuestArgSource* source, GuestContext* context, int first_x, int first_v);
// va_list mode over the guest va_list at `va_list_address` (a null or
// unreadable record gives a source of zeros).
void guest_args_from_va_list(GuestArgSource* source, GuestContext* context, uint64_t va_list_address);

// The next integer (pointer, character, star width) argument, 64 bits.
uint64_t guest_arg_next_int(GuestArgSource* source);
// The next double argument.
double guest_arg_next_double(GuestArgSource* source);

// Formats the guest format string with arguments from `source` into `out`
// (size bytes, always terminated when size > 0). Returns the length of the
// whole formatted text, whether or not it fitted.
int guest_printf_core(char* out, uint64_t size, const char* format, GuestArgSource* source);

// Whether the guest memory at `address` can be read (committed, readable).
bool guest_memory_readable(uint64_t address, uint64_t size);
