// Stands in for "trx --rl-import [folder-1.2.0 [folder-1.1.3]]" until the
// program's entry has that mode: the import tests run it as a child process.
#include <cstdio>
#include <cstring>

#include "host/import.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--rl-import") != 0) {
    std::fprintf(stderr, "usage: %s --rl-import [folder-1.2.0 [folder-1.1.3]]\n", argv[0]);
    return 2;
  }
  return import_rl_main(argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr);
}
