// Runs datadir_init as the program does: with TRX_TEST_MOVE_TO set it moves
// the data folder and ends the process with the move's exit code. The
// data-folder tests run it as a child process; "--kill-at NAME[:N]" ends it
// with SIGKILL at that point of the move (the points of
// DatadirMoveTestHooks), as a power cut or a killed program would.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/datadir.h"
#include "host/datadir_move.h"

namespace {

std::string g_kill_name;
int g_kill_index = 0;

void kill_at(const char* name, int index) {
  if (g_kill_name == name && (g_kill_index == 0 || g_kill_index == index)) raise(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kill-at") == 0 && i + 1 < argc) {
      std::string at = argv[++i];
      const size_t colon = at.find(':');
      g_kill_name = at.substr(0, colon);
      if (colon != std::string::npos) g_kill_index = std::atoi(at.c_str() + colon + 1);
    } else {
      std::fprintf(stderr, "usage: %s [--kill-at NAME[:N]]\n", argv[0]);
      return 2;
    }
  }
#if TRX_TEST_HOOKS
  DatadirMoveTestHooks hooks;
  hooks.point = kill_at;
  datadir_move_test_hooks_set(&hooks);
#endif
  return datadir_init() == 0 ? 0 : 1;
}
