/*
 * Runs zenity as a child process and turns its printed path into one callback. The request becomes
 * an argument list, the child is spawned with its output on a pipe, and a loop reads that pipe to
 * its end before it waits for the exit. Quit events taken off the queue in the loop are remembered
 * and queued again as one. Failure to make the pipe or start the program takes the same route as a
 * cancel: the callback gets null.
 */
#include "host/file_dialogs.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/dialogs.h"
#include "runtime/log.h"

extern char** environ;

namespace {

// In bytes, counted with the newline zenity prints after the path.
constexpr size_t kLongestAnswer = 1 << 16;
constexpr int kPollMs = 30;

const char* kind_name(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kFolder:
      return "folder";
    case FileDialogKind::kOpenFile:
      return "open-file";
    case FileDialogKind::kSaveFile:
      return "save-file";
  }
  return "file";
}

// "bin;zip" -> "*.bin *.zip"; "*" stays.
std::string zenity_patterns(const char* pattern) {
  std::string out;
  std::string p = pattern != nullptr ? pattern : "*";
  size_t pos = 0;
  // With "bin;" the second pass starts at pos 4, the string's size, where substr still gives an
  // empty piece; empty pieces are skipped. A null pattern, or one with no extension at all, ends
  // as "*".
  while (pos <= p.size()) {
    size_t end = p.find(';', pos);
    std::string one = p.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!one.empty()) {
      if (!out.empty()) out += ' ';
      out += one == "*" ? one : "*." + one;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out.empty() ? "*" : out;
}

std::vector<std::string> zenity_arguments(FileDialogKind kind, const char* title, const FileDialogFilter* filters,
                                          int filter_count, const char* location) {
  std::vector<std::string> args = {"zenity", "--file-selection"};
  if (title != nullptr && *title != '\0') args.push_back(std::string("--title=") + title);
  if (kind == FileDialogKind::kFolder) args.push_back("--directory");
  if (kind == FileDialogKind::kSaveFile) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  if (location != nullptr && *location != '\0') {
    std::string where = location;
    // A folder to start in is given with its trailing slash.
    if (kind != FileDialogKind::kSaveFile && where.back() != '/') where += '/';
    args.push_back("--filename=" + where);
  }
  if (kind != FileDialogKind::kFolder) {
    for (int i = 0; i < filter_count; ++i)
      args.push_back(std::string("--file-filter=") + filters[i].name + " | " + zenity_patterns(filters[i].pattern));
  }
  return args;
}

// Takes the quit requests off the queue; true when there was one.
bool take_quit_events() {
  bool quit = false;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) quit = true;
  return quit;
}

}  // namespace

void file_dialog_show(FileDialogKind kind, const char* title, const FileDialogFilter* filters, int filter_count,
                      const char* location, FileDialogCallback callback, void* user) {
  std::vector<std::string> args = zenity_arguments(kind, title, filters, filter_count, location);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of zenity; the copy that dup2 makes as its standard
  // output stays open.
  if (pipe2(out, O_CLOEXEC) != 0) {
    log_printf("dialog: cannot start the %s dialog (%s); cancelled\n", kind_name(kind), std::strerror(errno));
    callback(user, nullptr);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end left open, read would not report the end of the output and the
  // loop would not finish.
  close(out[1]);
  // posix_spawnp returns the error number itself, hence rc and not errno in the message.
  if (rc != 0) {
    close(out[0]);
    log_printf("dialog: the %s dialog needs zenity, which cannot be started (%s); cancelled\n", kind_name(kind),
               std::strerror(rc));
    callback(user, nullptr);
    return;
  }

  // A signal ends the program, and zenity with it.
  DialogSignalScope scope;
  dialog_signal_child(pid);
  std::string answer;
  bool open = true, quit = false, too_long = false;
  int status = 0;
  for (;;) {
    dialog_pump_events();
    if (take_quit_events()) quit = true;
    if (open) {
      struct pollfd p = {out[0], POLLIN, 0};
      if (poll(&p, 1, kPollMs) > 0) {
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) {
          // An answer over the limit is still read to its end, since zenity could otherwise block
          // on a full pipe and not exit.
          if (answer.size() + static_cast<size_t>(n) > kLongestAnswer)
            too_long = true;
          else
            answer.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          open = false;
        }
      }
      continue;
    }
    // WNOHANG returns 0 while zenity still runs, so events are pumped during this wait too.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    SDL_Delay(kPollMs);
  }
  dialog_signal_child(0);
  close(out[0]);
  if (quit) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  // One newline goes, so a name that itself ends in a newline keeps its own.
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  const bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty() && !too_long &&
                      answer.find('\0') == std::string::npos;
  if (too_long) log_printf("dialog: the %s dialog's answer is too long; cancelled\n", kind_name(kind));
  // The path lives in a local string: the callback must copy what it wants to keep.
  callback(user, chosen ? answer.c_str() : nullptr);
}
