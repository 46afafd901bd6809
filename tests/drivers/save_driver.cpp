// The save layer as the program runs it, for the kill tests (a child that is
// ended with SIGKILL, as a power cut or a killed program would end it):
//
//   --rewrite PATH N   rewrites PATH N times (0: until killed) through
//                      save_fopen / save_fclose, as the game writes its save:
//                      version v is 260,000 bytes of the 32-bit word v,
//                      written in 4 KiB pieces, v = 1, 2, ...; "ready" on
//                      standard output when the first rewrite begins
//   --startup [--kill-at NAME]
//                      datadir_init with the save steps installed; NAME is
//                      a point of the staged import where SIGKILL ends it
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/datadir_saves.h"
#include "host/save_write.h"

namespace {

std::string g_kill_at;

#if TRX_TEST_HOOKS
void kill_at(const char* name) {
  if (g_kill_at == name) raise(SIGKILL);
}
#endif

int rewrite(const char* path, long count) {
  constexpr size_t kSize = 260000, kPiece = 4096;
  std::vector<uint32_t> words(kSize / 4);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (long v = 1; count == 0 || v <= count; ++v) {
    for (uint32_t& w : words) w = static_cast<uint32_t>(v);
    FILE* f = save_fopen(path, "wb");
    if (f == nullptr) return 3;
    const char* bytes = reinterpret_cast<const char*>(words.data());
    for (size_t at = 0; at < kSize; at += kPiece) {
      const size_t n = kSize - at < kPiece ? kSize - at : kPiece;
      if (std::fwrite(bytes + at, 1, n, f) != n) return 4;
      std::fflush(f);
    }
    int result = 0;
    if (save_fclose(f, &result) == 0) result = std::fclose(f);  // written in place
    if (result != 0) return 5;
  }
  return 0;
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s --rewrite PATH N | --startup [--kill-at NAME]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--rewrite") == 0) return rewrite(argv[2], std::atol(argv[3]));
  if (argc < 2 || std::strcmp(argv[1], "--startup") != 0) return usage(argv[0]);
  if (argc == 4 && std::strcmp(argv[2], "--kill-at") == 0)
    g_kill_at = argv[3];
  else if (argc != 2)
    return usage(argv[0]);
#if TRX_TEST_HOOKS
  static const DatadirSavesTestHooks hooks{kill_at};
  datadir_saves_test_hooks_set(&hooks);
#endif
  datadir_save_steps_install();
  return datadir_init() == 0 ? 0 : 1;
}
