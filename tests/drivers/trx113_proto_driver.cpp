// Loads libtrx113.so as the launcher does (dlopen of the library, dlsym of
// its export) and runs its headless entry: trx113_proto_driver <library>
// <arguments of trx113_proto_main...>. Exit code: the entry's, or 1 when
// the library or the export is missing.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <libtrx113.so> [arguments]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(dlsym(library, "trx113_proto_main"));
  if (entry == nullptr) {
    std::fprintf(stderr, "no trx113_proto_main\n");
    return 1;
  }
  // argv[1] stands in for the program's name.
  return entry(argc - 1, argv + 1);
}
