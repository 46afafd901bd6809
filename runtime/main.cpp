// trx: plays Tessera Realms from the player's own copy of the game's files.
#include <cstdio>
#include <cstring>

#include "host/runtime_seams.h"
#include "runtime/entry/launcher.h"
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

// Whether the command line holds a path of the developer run: an argument
// that is neither an option nor an option's value (every option but the
// three switches takes the next argument unless that is an option too).
bool has_positional_path(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0) return true;
    bool takes_value = std::strcmp(argv[i], "--mute") != 0 && std::strcmp(argv[i], "--run-unfocused") != 0 &&
                       std::strcmp(argv[i], "--fixed-clock") != 0;
    if (takes_value && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) ++i;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int handed_over = launcher_handover(argc, argv);
  if (handed_over >= 0) return handed_over;
  host_runtime_seams_install();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(stdout);
      return kExitSuccess;
    }
  }
  // A normal run plays version 1.1.3 when that is the chosen version.
  if (!has_positional_path(argc, argv)) {
    int played = launcher_run_v113(argc, argv);
    if (played >= 0) return played;
  }
  print_usage(stderr);
  std::fputs("trx: the game itself is not built yet\n", stderr);
  return argc > 1 ? kExitUsage : kExitSuccess;
}
