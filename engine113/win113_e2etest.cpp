// The windowed 1.1.3 game through the real launcher: copies of trx and
// libtrx113.so in a folder of their own, a data folder with the stand-in
// for the 1.1.3 library imported as version 1.1.3, SDL's disk audio driver,
// under the test's own X server.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gamecore113_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
namespace lib = gamecore113::main_library;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The output of a command line (through the shell: the test's own fixed
// words only).
std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

class Win113Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("trx-win113-" + std::to_string(getpid()));
    fs::remove_all(root_);
    bin_ = root_ / "bin";
    data_ = root_ / "data";
    fs::create_directories(bin_);
    fs::copy_file(TRX_PROGRAM_FILE, bin_ / "trx");
    fs::copy_file(TRX113_LIBRARY_FILE, bin_ / "libtrx113.so");
    const fs::path game = data_ / "v113" / "game";
    fs::create_directories(game / "lib" / "armeabi");
    fs::create_directories(game / "assets");
    fs::create_directories(game / "raw");
    fs::copy_file(lib::kPath, game / "lib" / "armeabi" / "libgamecore.so");
    write_file(game / "assets" / "main.113.com.orvane.android_googleplay.tsl_gp.obb", "obb");
    write_file(data_ / "config.txt", "import=trx-1.1.3\n");
    write_file(data_ / "settings.ini", "volume=50\nvsync=1\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Starts bin/trx with the arguments in the root folder; the log goes to
  // log.txt. `changes` adds variables ("NAME=value") or removes them ("NAME").
  pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& changes = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "TRX", 3) != 0 && std::strncmp(*e, "SDL_", 4) != 0) env.emplace_back(*e);
    env.push_back("TRX_DATA_DIR=" + data_.string());
    env.push_back("TRX_NO_DIALOGS=1");
    env.push_back("TRX_GPU=gles");
    env.push_back("SDL_AUDIODRIVER=disk");
    env.push_back("SDL_DISKAUDIOFILE=" + (root_ / "audio.raw").string());
    // The windowed program ends with its guest and audio threads still
    // running, and a sanitizer build's leak check at exit stops them to scan
    // their stacks: that scan faults now and then ("Tracer caught signal
    // 11"), ending a run that did everything it should. The run's leaks are
    // the unit tests' to find.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::erase_if(env, [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
    for (const std::string& change : changes) {
      const std::string name = change.substr(0, change.find('='));
      std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
      if (change.find('=') != std::string::npos) env.push_back(change);
    }
    std::vector<std::string> words = {(bin_ / "trx").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
  }
  static int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A screenshot's pixels as 0xRRGGBB (none when it does not load).
  struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
  };
  static Shot load_shot(const fs::path& file) {
    Shot shot;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &shot.w, &shot.h, &channels, 3);
    if (data == nullptr) return Shot{};
    shot.rgb.resize(static_cast<size_t>(shot.w) * shot.h);
    for (size_t i = 0; i < shot.rgb.size(); ++i)
      shot.rgb[i] = uint32_t{data[3 * i]} << 16 | uint32_t{data[3 * i + 1]} << 8 | data[3 * i + 2];
    stbi_image_free(data);
    return shot;
  }
  static uint32_t centre(const fs::path& file) {
    const Shot shot = load_shot(file);
    return shot.rgb.empty() ? 0xFFFFFFFFu : shot.at(shot.w / 2, shot.h / 2);
  }

  fs::path root_, bin_, data_;
};

TEST_F(Win113Launcher, PlaysTheImportedVersion) {
  const pid_t pid = start({"--frames", "90", "--shot", "60:a.png", "--key", "30:f12:1"});
  ASSERT_GT(pid, 0);
  // The window's title, while it runs.
  std::string title;
  if (std::strlen(TRX_XDOTOOL) > 0) {
    for (int i = 0; i < 200 && title.empty(); ++i) {
      const std::string ids = output_of(std::string(TRX_XDOTOOL) + " search --name 'Tessera Realms' 2>/dev/null");
      if (!ids.empty()) {
        const std::string id = ids.substr(0, ids.find('\n'));
        title = output_of(std::string(TRX_XDOTOOL) + " getwindowname " + id + " 2>/dev/null");
      }
      if (title.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  const int status = wait_for(pid);
  const std::string log = read_file(root_ / "log.txt");
  ASSERT_EQ(status, 0) << log;
  EXPECT_THAT(log, HasSubstr("launcher: playing 1.1.3 from " + (data_ / "v113").string() + "\n"));
  if (std::strlen(TRX_XDOTOOL) > 0) {
    EXPECT_EQ(title, "Tessera Realms 1.1.3 (recomp)\n");
  }
  EXPECT_THAT(read_file(data_ / "config.txt"), HasSubstr("last_version=1.1.3\n"));

  // Frame 60 is the stand-in's 61st render call: red 61 x 8 (mod 256).
  EXPECT_EQ(centre(root_ / "a.png"), 0xE80000u) << log;
  // F12 at frame 30, into the data folder's screenshots.
  std::vector<std::string> shots;
  for (const auto& e : fs::directory_iterator(data_ / "screenshots")) shots.push_back(e.path().filename().string());
  ASSERT_EQ(shots.size(), 1u) << log;
  EXPECT_TRUE(std::regex_match(shots[0], std::regex(R"(trx113-\d{8}-\d{6}-00030\.png)"))) << shots[0];
  EXPECT_THAT(log, HasSubstr("F12: " + (data_ / "screenshots" / shots[0]).string() + "\n"));
  EXPECT_EQ(centre(data_ / "screenshots" / shots[0]), 0xF80000u) << "the picture of frame 30";

  // The stand-in's 1 kHz square wave of 8000 at the settings' volume of 50.
  const std::string audio = read_file(root_ / "audio.raw");
  ASSERT_GE(audio.size(), 48000u) << log;
  std::vector<int16_t> samples(audio.size() / 2);
  std::memcpy(samples.data(), audio.data(), samples.size() * 2);
  int peak = 0, at_level = 0;
  for (int16_t s : samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (std::abs(std::abs(static_cast<int>(s)) - 4000) <= 2) ++at_level;
  }
  EXPECT_NEAR(peak, 4000, 2);
  EXPECT_GT(at_level, static_cast<int>(samples.size() / 4)) << "the tone fills the stream";
}

// The fill variant of the stand-in ends each frame with FillRect at 0x7387c
// over the game area (0, 0, 640, 384): its colour covers the picture.
TEST_F(Win113Launcher, TheFillVariantFillsTheGameAreaLastEachFrame) {
  fs::copy_file(gamecore113::kFillFramePath, data_ / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so",
                fs::copy_options::overwrite_existing);
  const pid_t pid = start({"--frames", "6", "--shot", "2:a.png", "--shot", "4:b.png"});
  ASSERT_GT(pid, 0);
  const int status = wait_for(pid);
  const std::string log = read_file(root_ / "log.txt");
  ASSERT_EQ(status, 0) << log;
  for (const char* shot : {"a.png", "b.png"}) {
    SCOPED_TRACE(shot);
    const Shot s = load_shot(root_ / shot);
    ASSERT_FALSE(s.rgb.empty()) << log;
    const int w = s.w, h = s.h;
    const uint32_t centre = s.at(w / 2, h / 2), left = s.at(2, h / 2), right = s.at(w - 3, h / 2), top = s.at(w / 2, 2);
    EXPECT_EQ(centre, gamecore113::kFillRgb) << log;
    EXPECT_EQ(left, gamecore113::kFillRgb);
    EXPECT_EQ(right, gamecore113::kFillRgb);
    EXPECT_EQ(top, gamecore113::kFillRgb);
  }
}

// The fill variant's full-screen fill through the game's FillRect in a
// 1920 x 1080 window (the CTest entry's screen is larger): widened to both
// edges with widescreen 16:9, the game's own 640 x 384 between side bars
// with widescreen off.
TEST_F(Win113Launcher, TheFullScreenFillReachesBothEdgesOnlyWithWidescreen) {
  fs::copy_file(gamecore113::kFillFramePath, data_ / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so",
                fs::copy_options::overwrite_existing);
  for (const char* widescreen : {"16:9", "off"}) {
    SCOPED_TRACE(widescreen);
    write_file(data_ / "settings.ini",
               std::string("settings_version=2\nvolume=50\nvsync=1\nwidescreen=") + widescreen + "\n");
    fs::remove(root_ / "f.png");
    const pid_t pid = start({"--size", "1920x1080", "--frames", "4", "--shot", "3:f.png"});
    ASSERT_GT(pid, 0);
    const int status = wait_for(pid);
    const std::string log = read_file(root_ / "log.txt");
    ASSERT_EQ(status, 0) << log;
    const Shot s = load_shot(root_ / "f.png");
    ASSERT_FALSE(s.rgb.empty()) << log;
    ASSERT_EQ(s.w, 1920) << log;
    const uint32_t centre = s.at(s.w / 2, s.h / 2), left = s.at(2, s.h / 2), right = s.at(s.w - 3, s.h / 2);
    EXPECT_EQ(centre, gamecore113::kFillRgb) << log;
    if (std::string(widescreen) == "off") {
      EXPECT_NE(left, gamecore113::kFillRgb) << log;
      EXPECT_NE(right, gamecore113::kFillRgb);
    } else {
      EXPECT_EQ(left, gamecore113::kFillRgb) << log;
      EXPECT_EQ(right, gamecore113::kFillRgb);
    }
  }
}

// The window variant of the stand-in draws a window body each frame through
// GameClass::DrawWindow, whose FillRect takes its colour words at the
// window-colour point 0xc2cbc: pure red with the controller look on and
// window_color=31,0,0, the game's own 0x3050A0 with the look off.
TEST_F(Win113Launcher, TheControllerLookColoursTheWindowBodyThroughTheColourPoint) {
  fs::copy_file(gamecore113::kWindowBodyPath, data_ / "v113" / "game" / "lib" / "armeabi" / "libgamecore.so",
                fs::copy_options::overwrite_existing);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    write_file(data_ / "settings.ini",
               std::string("volume=50\nvsync=1\nwindow_color=31,0,0\ncontroller_ui=") + (on ? "on" : "off") + "\n");
    fs::remove(root_ / "w.png");
    const pid_t pid = start({"--frames", "12", "--shot", "10:w.png"});
    ASSERT_GT(pid, 0);
    const int status = wait_for(pid);
    const std::string log = read_file(root_ / "log.txt");
    ASSERT_EQ(status, 0) << log;
    const Shot s = load_shot(root_ / "w.png");
    ASSERT_FALSE(s.rgb.empty()) << log;
    // Inside the body (the picture's top-left eighth) and outside it.
    const uint32_t body = s.at(s.w / 8, s.h / 8), outside = s.at(s.w / 2, s.h / 2);
    EXPECT_EQ(body, on ? 0xFF0000u : 0x3050A0u) << log;
    EXPECT_EQ(outside, 0x580000u) << "the picture of frame 10";
  }
}

// "--v113" with the game's files given: its save and settings in trx-data
// and F12's screenshots in the working folder, the data folder untouched; an
// unknown option stops it.
TEST_F(Win113Launcher, AHandOverKeepsItsFilesInTheWorkingFolder) {
  const fs::path game = data_ / "v113" / "game";
  const std::vector<std::string> files = {
      (game / "lib" / "armeabi" / "libgamecore.so").string(),
      (game / "assets" / "main.113.com.orvane.android_googleplay.tsl_gp.obb").string(), (game / "raw").string()};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), files.begin(), files.end());
    args.insert(args.begin(), "--v113");
    return args;
  };
  const int status = wait_for(start(with({"--frames", "3", "--key", "1:f12:1"})));
  std::string log = read_file(root_ / "log.txt");
  ASSERT_EQ(status, 0) << log;
  EXPECT_TRUE(fs::is_directory(root_ / "trx-data" / "files")) << log;
  EXPECT_FALSE(fs::exists(root_ / "build"));
  EXPECT_TRUE(fs::exists(root_ / "trx113-shot-00001.png")) << log;
  EXPECT_FALSE(fs::exists(data_ / "screenshots"));
  EXPECT_FALSE(fs::exists(data_ / "saves"));

  EXPECT_EQ(wait_for(start(with({"--frame", "30"}))), 2);
  log = read_file(root_ / "log.txt");
  EXPECT_EQ(log.substr(0, log.find('\n') + 1), "unknown option --frame\n") << log;
  EXPECT_THAT(log, HasSubstr("usage: "));
}

// Without TRX_GPU the 1.1.3 window draws through OpenGL ES past Dawn's
// Vulkan, which has no driver here; with every back end refused, or without
// a display, the run ends with 1 and says why.
TEST_F(Win113Launcher, PictureOrAClearNoWithoutTrxGpu) {
  struct Case {
    std::vector<std::string> changes;
    int status;
    const char* line;
  };
  const Case cases[] = {
      {{"TRX_GPU"}, 0, "[gl1] vulkan back end: no adapter ("},
      {{"TRX_GPU", "TRX_GPU_REFUSE=1"},
       1,
       "no WebGPU device: vulkan: refused (TRX_GPU_REFUSE); gles: refused (TRX_GPU_REFUSE)\n"},
      {{"TRX_GPU", "DISPLAY", "WAYLAND_DISPLAY"},
       1,
       "no display found (DISPLAY and WAYLAND_DISPLAY are not set): the game needs an X11 or Wayland display.\n"
       "To import the game files without one: trx --rl-import FOLDER [FOLDER-113]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.changes));
    fs::remove(root_ / "a.png");
    const pid_t pid = start({"--frames", "8", "--shot", "5:a.png"}, c.changes);
    ASSERT_GT(pid, 0);
    const int status = wait_for(pid);
    const std::string log = read_file(root_ / "log.txt");
    EXPECT_EQ(status, c.status) << log;
    EXPECT_THAT(log, HasSubstr("launcher: playing 1.1.3 from "));
    EXPECT_THAT(log, HasSubstr(c.line));
    EXPECT_THAT(log, Not(HasSubstr("), backend 1\n")));
    if (c.status == 0) {
      EXPECT_THAT(log, HasSubstr("), backend 8\n"));
      // Frame 5 is the stand-in's 6th render call: red 6 x 8.
      EXPECT_EQ(centre(root_ / "a.png"), 0x300000u) << log;
    } else {
      EXPECT_THAT(log, Not(HasSubstr("WebGPU ready")));
      EXPECT_FALSE(fs::exists(root_ / "a.png"));
    }
  }
}

}  // namespace
