// The printf engine behind the 32-bit game's sprintf and vsprintf, and the
// sources of its arguments.
//
// Arguments come in the ARM order: from the registers of the call (the next
// of r0..r3, then the stack words sp, sp + 4 ...; a 64-bit value first moves
// to an even position and takes two words, low first), or from an ARM
// argument list (a va_list: words in turn from its address, a 64-bit value
// first aligned to 8 bytes). Words past the end of the guest stack that
// holds the arguments read 0; elsewhere every read is checked.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

struct GuestArgs113 {
  GuestContext113* ctx;  // the call's registers (register source)
  uint32_t from_list;    // 1: an argument list; 0: the call's registers and stack
  uint32_t position;     // register source: the next position (0..3 registers, 4.. stack words)
  uint64_t address;      // argument list: the next word
  uint32_t sp;           // register source: the stack at the call
  uint64_t stack_top;    // the top of the guest stack the words lie in; 0 when they lie in none
};

// The call's arguments from position `first` on (sprintf: 2).
void guest_args_registers_113(GuestArgs113* args, GuestContext113* ctx, uint32_t first);
// The argument list at a guest address.
void guest_args_list_113(GuestArgs113* args, uint32_t address);
uint32_t guest_arg_word_113(GuestArgs113* args);
uint64_t guest_arg_dword_113(GuestArgs113* args);

// Formats `format` (a host copy of the guest format) with the arguments into
// `destination`, at most size - 1 characters and always terminated (size >
// 0); answers the number of characters stored.
//
// Conversions: "%" then any of the flags ' ', '#', '+', '-', '0', a width
// (digits, or '*' taking an int), a precision ('.' and digits, or ".*"),
// length letters of "hlLqjzt" ("ll", "L", "j", "q" make an integer 64-bit;
// "h" and "hh" narrow it as C does), and the conversion: d i u o x X (int),
// e E f F g G a A (double), c, s (a guest string; 0 prints "(null)"; never
// cut, whatever its width and precision), p ("0x%x", flags and width
// ignored), n (takes its argument, writes nothing). Any other conversion
// character copies the conversion's text unchanged; "%%" is "%". A number is
// at most 511 characters; a width or precision of more than 10 digits prints
// nothing.
uint32_t guest_vformat(char* destination, uint32_t size, const char* format, GuestArgs113* args);

// Formatted text of a thread: at most 65,535 characters.
constexpr uint32_t kFormatBuffer113 = 65536;
