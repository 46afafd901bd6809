// trx: plays Tessera Realms from the player's own copy of the game's files.
#include <cstdio>
#include <cstring>

#include "host/runtime_seams.h"
#include "runtime/log.h"

namespace {

void print_usage(FILE* out) {
  std::fputs(
      "usage: trx [options] [game-library obb-file resource-folder]\n"
      "\n"
      "  --size WxH        window size\n"
      "  --frames N        stop after N frames\n"
      "  --volume V        master volume (0-100)\n"
      "  --lang            language\n"
      "  --mute            no sound\n"
      "  --run-unfocused   keep running while the window is unfocused\n"
      "  --fixed-clock     every clock advances 1/60 s per frame\n"
      "  --done-file PATH  write PATH when the run ends\n"
      "  --v113            play version 1.1.3\n"
      "  --help            this text\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  host_runtime_seams_install();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(stdout);
      return kExitSuccess;
    }
  }
  print_usage(stderr);
  std::fputs("trx: the game itself is not built yet\n", stderr);
  return argc > 1 ? kExitUsage : kExitSuccess;
}
