// The end-to-end harness: the program started as a child process in a
// temporary folder (by default trx_fixture on the stand-in library, the data
// file and raw folder given relative to the folder), its log, exit code and
// screenshots, and real X input through xdotool. The end-to-end executables
// are built with TRX_FIXTURE_PROGRAM, TRX_PROGRAM, TRX_STANDIN_GAME,
// TRX_GAME_LIBRARY and TRX_XDOTOOL.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/test_files.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

inline Image load_png(const fs::path& path) {
  Image image;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &image.w, &image.h, &channels, 3);
  if (data == nullptr) return image;
  image.rgb.assign(data, data + static_cast<size_t>(image.w) * image.h * 3);
  stbi_image_free(data);
  return image;
}

inline bool is_black(const unsigned char* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }
// The stand-in's marker: red with the render number as green (small here).
inline bool is_marker(const unsigned char* p) { return p[0] > 240 && p[1] < 80 && p[2] < 8; }

class EndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::strlen(library_) == 0) GTEST_SKIP() << "built without the AArch64 cross compiler";
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server (CTest runs these under xvfb-run)";
    dir_ = child_run_folder("trx-e2e");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts the program in the test's folder on library_ (the data file and
  // raw folder given relative to it); its standard error goes to log.txt. A
  // variable of extra_env without a value is removed.
  void start(const char* program, const std::vector<std::string>& options,
             const std::map<std::string, std::optional<std::string>>& extra_env = {}) {
    std::map<std::string, std::string> env = child_environment();
    env["TRX_NO_DIALOGS"] = "1";
    for (const auto& [name, value] : extra_env) {
      if (value)
        env[name] = *value;
      else
        env.erase(name);
    }
    std::vector<std::string> env_text;
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    std::vector<std::string> args{program, library_, "main.obb", "raw"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = spawn(args, env_text, dir_ / "log.txt", "/dev/null", dir_);
    ASSERT_GT(pid_, 0);
  }

  static pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, const fs::path& err,
                     const fs::path& out = "/dev/null", const fs::path& cwd = {}) {
    return child_spawn(std::move(args), std::move(env), err, out, cwd);
  }

  // The exit code, or -1 when the program did not end in time (it is then
  // killed) or ended by a signal.
  int wait_exit(int seconds) {
    const int code = child_wait_exit(pid_, std::chrono::seconds(seconds));
    pid_ = -1;
    return code;
  }

  std::string log() const { return read_file(dir_ / "log.txt"); }

  // Waits until the log holds `text`; false after `seconds`.
  bool wait_log(const std::string& text, int seconds = 60) const {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (log().find(text) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // xdotool with the arguments; its standard output.
  std::string xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{TRX_XDOTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    const fs::path out = dir_ / "xdotool.txt";
    const pid_t pid = spawn(argv, env, dir_ / "xdotool-err.txt", out);
    if (pid <= 0) return "";
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "xdotool " << testing::PrintToString(args) << ": " << read_file(dir_ / "xdotool-err.txt");
    return read_file(out);
  }

  fs::path dir_;
  pid_t pid_ = -1;
  const char* library_ = TRX_STANDIN_GAME;  // the game library a run loads
};

}  // namespace e2e
