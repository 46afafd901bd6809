// An X server of a test's own: Xvfb on a display number it picks itself
// (-displayfd), for a test that kills the server under a running program.
// Header only (the 1.1.3 window tests use it too).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class OwnXvfb {
 public:
  OwnXvfb() = default;
  OwnXvfb(const OwnXvfb&) = delete;
  OwnXvfb& operator=(const OwnXvfb&) = delete;
  ~OwnXvfb() { kill_now(); }

  // Starts the server with a screen of that size; false when Xvfb is
  // missing or gives no display within 10 s.
  bool start(const char* screen = "800x600x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                                      "0",    screen};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      kill_now();
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }
  // Ends the server at once (SIGKILL) and reaps it.
  void kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The runs whose X server a test kills: in play, and behind the settings
// menu (F1 scripted at frame 5), as options both programs take.
struct DisplayLossCase {
  const char* what;
  std::vector<std::string> options;
};
inline const std::vector<DisplayLossCase>& display_loss_cases() {
  static const std::vector<DisplayLossCase> cases = {
      {"in play", {}},
      {"behind the settings menu", {"--key", "5:f1:1000000"}},
  };
  return cases;
}
