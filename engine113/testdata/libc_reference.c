/* The C-library snippets as a static ARM program for qemu-arm, with glibc's
   functions behind the import table: the reference texts.

     libc_ref <name>:<case> ...   per call a line "<name>:<case> <length>",
                                  then that many bytes of text and a newline
*/
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "libc_snippets.h"

#define DECLARE(name, count)                      \
  uint32_t arm_##name(char* out, uint32_t which); \
  uint32_t thumb_##name(char* out, uint32_t which);
LIBC_CASES(DECLARE)

struct libc_imports libc_imports = {
    sprintf, vsprintf, qsort, lrand48, srand48, sin,   cos,   tan,   acos, atan, atan2, exp,  log,  pow,
    floor,   ceil,     sqrt,  rint,    ldexp,   ceilf, rintf, sqrtf, NULL, NULL, NULL,  NULL, NULL, NULL,
};

struct entry {
  const char* name;
  uint32_t (*fn)(char*, uint32_t);
};
#define ENTRY(name, count) {"arm_" #name, arm_##name}, {"thumb_" #name, thumb_##name},
static const struct entry kEntries[] = {LIBC_CASES(ENTRY)};

static char g_out[1 << 16];

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* colon = strchr(argv[i], ':');
    if (colon == NULL) return 2;
    const struct entry* e = NULL;
    for (size_t k = 0; k < sizeof kEntries / sizeof kEntries[0]; ++k)
      if (strlen(kEntries[k].name) == (size_t)(colon - argv[i]) &&
          memcmp(kEntries[k].name, argv[i], strlen(kEntries[k].name)) == 0)
        e = &kEntries[k];
    if (e == NULL) return 2;
    const uint32_t n = e->fn(g_out, (uint32_t)strtoul(colon + 1, NULL, 0));
    printf("%s %u\n", argv[i], n);
    fwrite(g_out, 1, n, stdout);
    printf("\n");
  }
  return 0;
}
