// The program's message boxes on X servers of their own (Xvfb, black root,
// no window manager), found through X11 and checked on screenshots: the
// first-run box fits the screen and SIGTERM ends the program while it is
// open; a game function that is not built yet shows the fatal error box,
// or with dialogs off only its lines, and ends the program with exit code 1.
// The screenshots stay beside the test (dialog_*.png) for a reviewer's eye.
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would hide.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb/stb_image_write.h>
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program or server with `env`, its standard error in `err`.
pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, const fs::path& err,
            const fs::path& cwd) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return child_spawn(args, entries, err, "/dev/null", cwd);
}

// Windows come and go while the test looks at them: a request about one
// that is gone fails, and the test reads it as not there.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

struct Box {
  Window window = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

class DialogEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::strlen(TRX_STANDIN_GAME) == 0) GTEST_SKIP() << "built without the AArch64 cross compiler";
    dir_ = child_run_folder("trx-dialog-e2e");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // An X server of its own with a screen of w x h; false when none starts.
  bool start_server(int w, int h) {
    XSetErrorHandler(ignore_x_errors);
    // Display numbers apart from those of xvfb-run's other test programs.
    for (int attempt = 0; attempt < 20 && display_ == nullptr; ++attempt) {
      const int number = 1300 + (getpid() * 7 + attempt * 31) % 600;
      display_name_ = ":" + std::to_string(number);
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
      server_ = spawn({"Xvfb", display_name_, "-screen", "0", std::to_string(w) + "x" + std::to_string(h) + "x24",
                       "-br", "-nolisten", "tcp", "-noreset"},
                      {}, dir_ / "xvfb.txt", dir_);
      if (server_ <= 0) return false;
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (display_ == nullptr && Clock::now() < deadline && waitpid(server_, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display_ = XOpenDisplay(display_name_.c_str());
      }
      if (display_ == nullptr) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        server_ = -1;
      }
    }
    screen_w_ = w;
    screen_h_ = h;
    return display_ != nullptr;
  }

  // The program on the test's server with dialogs on; its standard error
  // goes to log.txt.
  void start(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = child_environment();
    env.erase("TRX_NO_DIALOGS");
    env.erase("TRX_NO_ERROR_BOX");
    env["DISPLAY"] = display_name_;
    env["HOME"] = dir_.string();
    env["TRX_DATA_DIR"] = (dir_ / "data").string();
    env["TRX_GPU"] = "gles";
    for (const auto& [name, value] : extra) env[name] = value;
    std::vector<std::string> argv{TRX_FIXTURE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(argv, env, dir_ / "log.txt", dir_);
    ASSERT_GT(pid_, 0);
  }

  // The exit code, or -1 when the program did not end within `ms` (it is
  // then killed) or ended by a signal.
  int wait_exit(int ms) {
    const int code = child_wait_exit(pid_, std::chrono::milliseconds(ms));
    pid_ = -1;
    return code;
  }

  std::string log() const { return read_file(dir_ / "log.txt"); }

  // A window's title: its _NET_WM_NAME (UTF-8, as SDL sets it), else WM_NAME.
  std::string name_of(Window window) const {
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1024, False, AnyPropertyType,
                             &type, &format, &items, &left, &value) == Success &&
          value != nullptr) {
        std::string name(reinterpret_cast<const char*>(value), format == 8 ? items : 0);
        XFree(value);
        if (!name.empty()) return name;
      }
    }
    return "";
  }

  // The mapped top-level window whose name begins with `title`.
  std::optional<Box> find_box(const std::string& title) const {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Box> found;
    if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes a{};
      if (name_of(children[i]).rfind(title, 0) == 0 && XGetWindowAttributes(display_, children[i], &a) != 0 &&
          a.map_state == IsViewable)
        found = Box{children[i], a.x, a.y, a.width, a.height};
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  std::optional<Box> wait_box(const std::string& title, int ms) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (std::optional<Box> box = find_box(title)) {
        // Drawn once it has been mapped for a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return find_box(title);
      }
      if (Clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // The whole screen, also written to `name` in the working folder.
  Shot screenshot(const std::string& name) const {
    Shot shot;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, screen_w_, screen_h_, AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.w = screen_w_;
    shot.h = screen_h_;
    shot.rgb.resize(static_cast<size_t>(shot.w) * shot.h * 3);
    for (int y = 0; y < shot.h; ++y)
      for (int x = 0; x < shot.w; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        unsigned char* out = &shot.rgb[(static_cast<size_t>(y) * shot.w + x) * 3];
        out[0] = static_cast<unsigned char>((p >> 16) & 0xff);
        out[1] = static_cast<unsigned char>((p >> 8) & 0xff);
        out[2] = static_cast<unsigned char>(p & 0xff);
      }
    XDestroyImage(image);
    stbi_write_png(name.c_str(), shot.w, shot.h, 3, shot.rgb.data(), shot.w * 3);
    return shot;
  }

  // The box on the screenshot: every pixel that is not the black root lies
  // inside the box's rectangle, which lies inside the screen with none of
  // its edges cut, and the box shows text (pixels of the light text colour
  // on at least `lines` rows of text).
  void expect_box_on_screen(const Box& box, const Shot& shot, int lines) const {
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.w, shot.w);
    EXPECT_LE(box.y + box.h, shot.h);
    int x0 = shot.w, y0 = shot.h, x1 = -1, y1 = -1;
    for (int y = 0; y < shot.h; ++y)
      for (int x = 0; x < shot.w; ++x) {
        const unsigned char* p = shot.at(x, y);
        if (p[0] < 8 && p[1] < 8 && p[2] < 8) continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    ASSERT_GE(x1, 0) << "nothing on the screen";
    EXPECT_GE(x0, box.x);
    EXPECT_GE(y0, box.y);
    EXPECT_LT(x1, box.x + box.w);
    EXPECT_LT(y1, box.y + box.h);
    EXPECT_GT(x0, 0) << "the box touches the screen's left edge";
    EXPECT_LT(x1, shot.w - 1) << "the box touches the screen's right edge";
    EXPECT_GT(y0, 0);
    EXPECT_LT(y1, shot.h - 1);
    // Rows of text: runs of rows holding light pixels, separated by rows
    // without them.
    int runs = 0;
    bool in_run = false;
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, shot.h); ++y) {
      bool light = false;
      for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, shot.w) && !light; ++x)
        light = shot.at(x, y)[0] > 150 && shot.at(x, y)[1] > 150;
      if (light && !in_run) ++runs;
      in_run = light;
    }
    EXPECT_GE(runs, lines);
  }

  // Return pressed on the box (its default button), as X events sent to it.
  void press_return(const Box& box) const {
    XSetInputFocus(display_, box.window, RevertToParent, CurrentTime);
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = display_;
    e.xkey.window = box.window;
    e.xkey.root = DefaultRootWindow(display_);
    e.xkey.keycode = XKeysymToKeycode(display_, XK_Return);
    e.xkey.same_screen = True;
    XSendEvent(display_, box.window, True, KeyPressMask, &e);
    e.xkey.type = KeyRelease;
    XSendEvent(display_, box.window, True, KeyReleaseMask, &e);
    XFlush(display_);
  }

  // Whether the window named `title` is gone within 2 s.
  bool gone(const std::string& title) const {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (find_box(title) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !find_box(title).has_value();
  }

  fs::path dir_;
  pid_t pid_ = -1;
  pid_t server_ = -1;
  Display* display_ = nullptr;
  std::string display_name_;
  int screen_w_ = 0, screen_h_ = 0;
};

// The first-run box (a normal run on an empty data folder) on screens
// narrower than its longest line, then SIGTERM while it is open.
TEST_F(DialogEndToEndTest, FirstRunBoxFitsTheScreenAndEndsOnSigterm) {
  const std::pair<int, int> kScreens[] = {{1024, 768}, {1280, 800}};
  for (const auto& [w, h] : kScreens) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    if (display_ != nullptr) {
      XCloseDisplay(display_);
      display_ = nullptr;
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      server_ = -1;
    }
    ASSERT_TRUE(start_server(w, h)) << read_file(dir_ / "xvfb.txt");
    start({});
    const std::optional<Box> box = wait_box("Tessera Realms (recomp)", 30000);
    ASSERT_TRUE(box.has_value()) << log();
    const Shot shot = screenshot("dialog_first_run_" + size + ".png");
    // Its text: five paragraphs, the longest 202 characters, wrapped.
    expect_box_on_screen(*box, shot, 10);
    EXPECT_LT(box->w, w - 40);

    const auto sent = Clock::now();
    kill(pid_, SIGTERM);
    EXPECT_EQ(wait_exit(2000), 1) << log();
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2));
    EXPECT_NE(log().find("dialog: SIGTERM while a dialog was open; quitting\n"), std::string::npos) << log();
    // The box, shown by a process of SDL's own, ends with the program.
    EXPECT_TRUE(gone("Tessera Realms (recomp)"));
  }
}

// "Choose folder..." opens the folder picker (zenity); Ctrl+C (SIGINT) while
// it is open ends the program and the picker.
TEST_F(DialogEndToEndTest, InterruptWhileTheFolderPickerIsOpenEndsBoth) {
  if (std::system("command -v zenity >/dev/null 2>&1") != 0) GTEST_SKIP() << "zenity not installed";
  ASSERT_TRUE(start_server(1280, 800)) << read_file(dir_ / "xvfb.txt");
  start({});
  const std::optional<Box> box = wait_box("Tessera Realms (recomp)", 30000);
  ASSERT_TRUE(box.has_value()) << log();
  const std::string picker = "Choose the folder with your game files";
  std::optional<Box> open;
  for (int attempt = 0; attempt < 3 && !open; ++attempt) {
    press_return(*box);
    open = wait_box(picker, 20000);
  }
  ASSERT_TRUE(open.has_value()) << log();
  const auto sent = Clock::now();
  kill(pid_, SIGINT);
  EXPECT_EQ(wait_exit(2000), 1) << log();
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2));
  EXPECT_NE(log().find("dialog: interrupted (SIGINT) while a dialog was open; quitting\n"), std::string::npos) << log();
  EXPECT_TRUE(gone(picker));
}

// A game function that is not built yet, reached through the dispatcher in
// the stand-in game's 3rd frame: the reason on standard error, the fatal
// error box, exit code 1 once it is closed.
TEST_F(DialogEndToEndTest, FunctionNotBuiltYetShowsTheFatalErrorBox) {
  ASSERT_TRUE(start_server(1280, 800)) << read_file(dir_ / "xvfb.txt");
  start({TRX_STANDIN_GAME, "main.obb", "raw", "--size", "320x240", "--frames", "100", "--fixed-clock"},
        {{"TRX_FIXTURE_FATAL", "pending"}});
  const std::optional<Box> box = wait_box("Tessera Realms: fatal error", 60000);
  ASSERT_TRUE(box.has_value()) << log();
  const std::string text = log();
  EXPECT_NE(text.find("FATAL: Fixture::NotBuiltYet() (+0x419f00) is not built yet\n"), std::string::npos) << text;
  EXPECT_NE(text.find("error box shown\n"), std::string::npos) << text;
  const Shot shot = screenshot("dialog_fatal_error.png");
  // The game's window stays below the box: only the box's own pixels count.
  const Shot box_only = [&] {
    Shot s = shot;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x)
        if (x < box->x || x >= box->x + box->w || y < box->y || y >= box->y + box->h)
          std::memset(&s.rgb[(static_cast<size_t>(y) * s.w + x) * 3], 0, 3);
    return s;
  }();
  // "The game stopped: ...", then the log file's name.
  expect_box_on_screen(*box, box_only, 2);
  EXPECT_GT(box->x, 0);
  EXPECT_LT(box->x + box->w, 1280);
  // The box's OK button takes Return.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    press_return(*box);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!closed && Clock::now() < deadline) {
      closed = log().find("error box closed\n") != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!closed) kill(pid_, SIGTERM);  // ends it all the same, with exit code 1
  EXPECT_EQ(wait_exit(5000), 1) << log();
  EXPECT_TRUE(closed) << "the box did not take Return: " << log();
}

// With dialogs off: the reason on standard error, no box, exit code 1 at once.
TEST_F(DialogEndToEndTest, FatalStopsWithDialogsOffShowNoBox) {
  ASSERT_TRUE(start_server(1280, 800)) << read_file(dir_ / "xvfb.txt");
  struct Case {
    const char* fatal;
    const char* reason;
  };
  const Case kCases[] = {
      {"pending", "FATAL: Fixture::NotBuiltYet() (+0x419f00) is not built yet\n"},
      {"nothing", "(image +0x419f04): not a function start\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fatal);
    start({TRX_STANDIN_GAME, "main.obb", "raw", "--size", "320x240", "--frames", "100", "--fixed-clock"},
          {{"TRX_FIXTURE_FATAL", c.fatal}, {"TRX_NO_DIALOGS", "1"}});
    EXPECT_EQ(wait_exit(60000), 1) << log();
    const std::string text = log();
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(text.find("error box"), std::string::npos) << text;
    EXPECT_FALSE(find_box("Tessera Realms: fatal error").has_value());
  }
}

}  // namespace
