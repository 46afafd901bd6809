/* What the freestanding flat image needs beside the snippets: the import
   table and the memory functions the compiler calls. */
#include <stddef.h>
#include <stdint.h>

#include "libc_snippets.h"
#include "snippets.h"

struct snippet_imports snippet_imports;
struct libc_imports libc_imports;

void* memcpy(void* to, const void* from, size_t n);
int raise(int signal);
void* memmove(void* to, const void* from, size_t n);
void* memset(void* to, int c, size_t n);

void* memcpy(void* to, const void* from, size_t n) {
  uint8_t* d = to;
  const uint8_t* s = from;
  while (n--) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  uint8_t* d = to;
  const uint8_t* s = from;
  if (d < s) {
    while (n--) *d++ = *s++;
  } else {
    while (n--) d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int c, size_t n) {
  uint8_t* d = to;
  while (n--) *d++ = (uint8_t)c;
  return to;
}

/* libgcc's division by zero raises SIGFPE; there is nothing to raise here. */
int raise(int signal) { return signal; }
