// End-to-end runs of the program with the stand-in game (trx_fixture) on a
// real X server (CTest runs this under xvfb-run, with TRX_GPU=gles): the
// whole start-up, frame loop, renderer and shut-down, driven by SDL events
// the stand-in pushes or by real X input from xdotool.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/end_to_end.h"
#include "support/own_xvfb.h"
#include "support/test_files.h"

namespace {

using namespace e2e;

// The X server goes away under a run, in play or behind the settings menu:
// the program says so and ends with 1, within 2 s.
TEST_F(EndToEndTest, ARunWhoseXServerIsKilledEndsWithItsLine) {
  for (const DisplayLossCase& c : display_loss_cases()) {
    OwnXvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb";
    std::vector<std::string> options = {"--size", "320x240"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    start(TRX_FIXTURE_PROGRAM, options, {{"DISPLAY", x.display()}});
    ASSERT_TRUE(wait_log("frame 2 ")) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.kill_now();
    const auto killed = Clock::now();
    EXPECT_EQ(wait_exit(10), 1) << c.what << ": " << log();
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(2)) << c.what;
    EXPECT_NE(log().find("display lost: the window or the X server went away\n"), std::string::npos)
        << c.what << ": " << log();
  }
}

// The stand-in pushes a click at (100, 60) and later F12 as SDL events.
TEST_F(EndToEndTest, DeveloperRunClicksTakesAShotAndEnds) {
  start(TRX_FIXTURE_PROGRAM, {"--size", "320x240", "--frames", "40", "--fixed-clock", "--done-file", "done.txt"},
        {{"TRX_FIXTURE_CLICK", "100,60"}});
  ASSERT_EQ(wait_exit(120), 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("touch(0, 0, 100, 60)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("touch(2, 0, 100, 60)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("F12: trx-shot-00020.png\n"), std::string::npos) << text;
  EXPECT_EQ(read_file(dir_ / "done.txt"), "done after 40 frames\n");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "trx-data" / "settings.ini"));
  const Image shot = load_png(dir_ / "trx-shot-00020.png");
  ASSERT_EQ(shot.w, 320) << text;
  ASSERT_EQ(shot.h, 240);
  EXPECT_TRUE(is_black(shot.at(5, 5)));  // the clear colour
  EXPECT_TRUE(is_black(shot.at(300, 200)));
  EXPECT_TRUE(is_marker(shot.at(100, 60)));  // the marker at the clicked point
  EXPECT_TRUE(is_marker(shot.at(94, 54)));
  EXPECT_TRUE(is_black(shot.at(112, 60)));  // and only there (16 x 16)
  EXPECT_TRUE(is_black(shot.at(100, 72)));
}

// Without TRX_GPU (CTest sets it to gles) the start-up passes over Dawn's
// Vulkan, which has no driver here, to OpenGL ES and draws the stand-in's
// marker; with every back end refused, or without a display, the run ends
// with 1 and says why.
TEST_F(EndToEndTest, PictureOrAClearNoWithoutTrxGpu) {
  const std::string no_display =
      "no display found (DISPLAY and WAYLAND_DISPLAY are not set): the game needs an X11 or Wayland display.\n"
      "To import the game files without one: trx --rl-import FOLDER [FOLDER-113]\n";
  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> env;
    int exit_code;
    std::string line;
  };
  const Case cases[] = {
      {"unset", {{"TRX_GPU", std::nullopt}}, 0, "[gl1] vulkan back end: no adapter ("},
      {"refused",
       {{"TRX_GPU", std::nullopt}, {"TRX_GPU_REFUSE", "1"}},
       1,
       "no WebGPU device: vulkan: refused (TRX_GPU_REFUSE); gles: refused (TRX_GPU_REFUSE)\n"},
      {"no display",
       {{"TRX_GPU", std::nullopt},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"SDL_VIDEODRIVER", std::nullopt}},
       1,
       no_display},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "shot.png");
    start(TRX_FIXTURE_PROGRAM,
          {"--size", "320x240", "--frames", "12", "--fixed-clock", "--tap", "2:100:60", "--shot", "10:shot.png"},
          c.env);
    ASSERT_EQ(wait_exit(120), c.exit_code) << log();
    const std::string text = log();
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(text.find("), backend 1\n"), std::string::npos) << "the Null adapter: " << text;
    if (c.exit_code != 0) {
      EXPECT_EQ(text.find("WebGPU ready"), std::string::npos) << text;
      EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
      continue;
    }
    EXPECT_NE(text.find("), backend 8\n"), std::string::npos) << text;
    const Image shot = load_png(dir_ / "shot.png");
    ASSERT_EQ(shot.w, 320) << text;
    EXPECT_TRUE(is_marker(shot.at(100, 60))) << text;
    EXPECT_TRUE(is_black(shot.at(5, 5)));
  }
  // Only the display's words, nothing of SDL's or the import's.
  EXPECT_EQ(log(), no_display);
}

// Real X input: xdotool focuses the window, clicks, presses F12 and then
// Shift+Esc twice, which ends the run.
TEST_F(EndToEndTest, RealXInputClickScreenshotAndShiftEscTwice) {
  if (std::strlen(TRX_XDOTOOL) == 0) GTEST_SKIP() << "xdotool not installed (scripts/setup.sh installs it)";
  start(TRX_FIXTURE_PROGRAM, {"--size", "320x240", "--frames", "200000", "--fixed-clock", "--done-file", "done.txt"});
  ASSERT_TRUE(wait_log("init() = ")) << log();
  std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Tessera Realms \\(recomp\\)"});
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  xdotool({"windowfocus", "--sync", window});
  xdotool({"mousemove", "--window", window, "150", "90"});
  xdotool({"click", "1"});
  ASSERT_TRUE(wait_log("touch(2, 0, 150, 90)\n")) << log();
  xdotool({"key", "F12"});
  ASSERT_TRUE(wait_log("[gl1] screenshot trx-shot-")) << log();
  xdotool({"key", "shift+Escape"});
  ASSERT_TRUE(wait_log("Shift+Esc: press again within 2 s to quit\n")) << log();
  xdotool({"key", "shift+Escape"});
  ASSERT_EQ(wait_exit(60), 0) << log();

  const std::string text = log();
  EXPECT_NE(text.find("touch(0, 0, 150, 90)\n"), std::string::npos) << text;
  const size_t named = text.find("F12: trx-shot-");
  ASSERT_NE(named, std::string::npos) << text;
  const std::string name = text.substr(named + 5, text.find('\n', named) - named - 5);
  EXPECT_EQ(name.size(), std::string("trx-shot-00000.png").size()) << name;
  const Image shot = load_png(dir_ / name);
  ASSERT_EQ(shot.w, 320) << text;
  EXPECT_TRUE(is_marker(shot.at(150, 90)));
  EXPECT_TRUE(is_black(shot.at(5, 5)));
  const std::string done = read_file(dir_ / "done.txt");
  int frames = -1;
  EXPECT_EQ(std::sscanf(done.c_str(), "done after %d frames\n", &frames), 1) << done;
  EXPECT_GT(frames, 0) << done;
  EXPECT_EQ(text.find("Shift+Esc: press again"), text.rfind("Shift+Esc: press again"));
}

// Also: "--size" with a zero side keeps the settings' size, and Spanish is
// played as English (with the Spanish pack).
TEST_F(EndToEndTest, ZeroFramesStartsTheGameAndStopsCleanly) {
  start(TRX_FIXTURE_PROGRAM,
        {"--frames", "0", "--fixed-clock", "--done-file", "done.txt", "--size", "0x600", "--lang", "ES"});
  ASSERT_EQ(wait_exit(120), 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("init() = 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("window 1280x720 pixels\n"), std::string::npos) << text;
  EXPECT_NE(text.find("language 1 (getLanguage)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("frame 0 ("), std::string::npos) << text;
  EXPECT_EQ(read_file(dir_ / "done.txt"), "done after 0 frames\n");
}

// A scripted run under the fixed clock without "--frames": a tap, a key, a
// shot and the sound capture; the run ends by itself after loop frame E + 3
// (E = 596, the key's release: 600 frames), with the virtual pad and the
// fixed rand override of the environment. The stand-in plays its tone
// through the OpenSL ES shim, and the capture holds 800 frames of it per
// game frame.
TEST_F(EndToEndTest, ScriptedRunEndsByItselfWithItsShotAndCapture) {
  start(TRX_FIXTURE_PROGRAM,
        {"--size", "320x240", "--fixed-clock", "--tap", "100:160:120", "--shot", "300:shot.png", "--key", "590:a:6",
         "--key", "200:pad-a:3", "--wav", "out.wav", "--done-file", "done.txt"},
        {{"TRX_FIXTURE_TONE", "1"}, {"TRX_VIRTUAL_PAD", "1"}, {"TRX_RAND_FIXED", "1"}, {"TRX_LOG_PAD", "1"}});
  ASSERT_EQ(wait_exit(180), 0) << log();
  const std::string text = log();
  EXPECT_EQ(read_file(dir_ / "done.txt"), "done after 600 frames\n");
  EXPECT_NE(text.find("script: touch(0, 0, 160, 120) at frame 100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("script: touch(2, 0, 160, 120) at frame 104\n"), std::string::npos) << text;
  EXPECT_NE(text.find("script: key a down at frame 590\n"), std::string::npos) << text;
  EXPECT_NE(text.find("script: key a up at frame 596\n"), std::string::npos) << text;
  EXPECT_NE(text.find("wav: 480000 frames (10.00 s)\n"), std::string::npos) << text;
  // The program's own wiring: the virtual pad, opened by the loop and pressed
  // by the script, and the fixed rand override.
  EXPECT_NE(text.find("virtual pad attached (joystick "), std::string::npos) << text;
  EXPECT_NE(text.find("gamepad: opened TRX virtual pad"), std::string::npos) << text;
  const size_t pressed = text.find("script: key pad-a down at frame 200\n");
  ASSERT_NE(pressed, std::string::npos) << text;
  EXPECT_NE(text.find("gamepad: button 0 down\n", pressed), std::string::npos) << text;
  EXPECT_NE(text.find("rand-fixed: on (GameClass::Rand = fixed LCG)\n"), std::string::npos) << text;

  // The shot shows the tap's marker, and only there.
  const Image shot = load_png(dir_ / "shot.png");
  ASSERT_EQ(shot.w, 320) << text;
  ASSERT_EQ(shot.h, 240);
  EXPECT_TRUE(is_marker(shot.at(160, 120)));
  EXPECT_TRUE(is_marker(shot.at(154, 114)));
  EXPECT_TRUE(is_black(shot.at(172, 120)));
  EXPECT_TRUE(is_black(shot.at(5, 5)));

  // The capture: the header for 480,000 frames, then the tone sample for sample.
  const std::string wav = read_file(dir_ / "out.wav");
  const uint32_t frames = 480000;
  ASSERT_EQ(wav.size(), 44u + 4u * frames);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, wav.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, wav.data() + at, 2);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), 36 + 4 * frames);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 2);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 192000u);
  EXPECT_EQ(u16(32), 4);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 4 * frames);
  size_t wrong = 0, first_wrong = 0;
  for (uint32_t k = 0; k < frames; ++k)
    for (int c = 0; c < 2; ++c) {
      int16_t v;
      std::memcpy(&v, wav.data() + 44 + 4 * static_cast<size_t>(k) + 2 * c, 2);
      // The stand-in's tone: 1 kHz, +-6000 left, half that right.
      const int16_t left = k % 48 < 24 ? 6000 : -6000;
      if (v != (c == 0 ? left : left / 2) && wrong++ == 0) first_wrong = k;
    }
  EXPECT_EQ(wrong, 0u) << "first at frame " << first_wrong;
}

// Without TRX_FONTS the fixture finds the built font folder beside itself,
// as the program does: the settings menu of a Japanese run finds the main
// face and the Japanese one.
TEST_F(EndToEndTest, TheFixtureFindsTheBuiltFonts) {
  unsetenv("TRX_FONTS");
  start(TRX_FIXTURE_PROGRAM, {"--size", "640x360", "--frames", "20", "--fixed-clock", "--lang", "ja", "--key", "5:f1:2",
                              "--done-file", "done.txt"});
  ASSERT_EQ(wait_exit(120), 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("settings: menu open\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[font] cannot load"), std::string::npos) << text;
}

// The pad UI on a zone menu the stand-in keeps (config mode, zones at game
// (40, 100) and (240, 100), 80 x 40): the virtual pad's right moves the
// focus from the top-left zone to the other, its A taps that zone's centre,
// and the stand-in draws its quad there: game (280, 120) is window
// (140, 84) in a 320 x 240 window (scale 0.5, 24 pixels of margin above).
// The quad is drawn over the whole surface, which the controller look's
// picture shift leaves in place; the focus frame, which would cross it, is
// off.
TEST_F(EndToEndTest, ThePadTapsTheSecondZoneOfAZoneMenu) {
  start(
      TRX_FIXTURE_PROGRAM,
      {"--size", "320x240", "--fixed-clock", "--key", "30:pad-right:2", "--key", "50:pad-a:2", "--shot", "70:shot.png"},
      {{"TRX_VIRTUAL_PAD", "1"},
       {"TRX_CONTROLLER_UI", "on"},
       {"TRX_PADUI_NOFRAME", "1"},
       {"TRX_FIXTURE_ZONE_MENU", "1"}});
  ASSERT_EQ(wait_exit(180), 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("settings: TRX_CONTROLLER_UI=on\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ctrlui: active 1, "), std::string::npos) << text;
  EXPECT_NE(text.find("padui: 2 targets [MenuClass mode 8]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("padui: focus zone 102 (240,100 80x40)"), std::string::npos) << text;
  EXPECT_NE(text.find("padui: A = tap (140, 84) on zone 102"), std::string::npos) << text;
  const Image shot = load_png(dir_ / "shot.png");
  ASSERT_EQ(shot.w, 320) << text;
  EXPECT_TRUE(is_marker(shot.at(140, 84)));
  EXPECT_TRUE(is_black(shot.at(40, 84))) << "nothing at the first zone";
}

// The PlayStation symbol colours of host/canvas_glyphs.cpp (cross, circle)
// and its face fill, as RGB.
constexpr uint32_t kCross = 0x6ea8ff, kCircle = 0xff5a5a, kPlayStationFace = 0x1c1d21;

bool near_colour(const unsigned char* p, uint32_t rgb) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - int((rgb >> (16 - 8 * c)) & 0xff)) > 12) return false;
  return true;
}
bool is_white(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// The pixels of [x0, x1) x [y0, y1) that `pick` takes: their count and bounds.
struct Found {
  int n = 0, x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
};
template <typename Pick>
Found find_pixels(const Image& im, int x0, int y0, int x1, int y1, Pick pick) {
  Found f;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pick(im.at(x, y))) {
        ++f.n;
        f.x0 = std::min(f.x0, x);
        f.y0 = std::min(f.y0, y);
        f.x1 = std::max(f.x1, x);
        f.y1 = std::max(f.y1, y);
      }
  return f;
}

// The width the stand-in logs for one of its texts, -1 when absent.
int logged_width(const std::string& log, const std::string& text) {
  const size_t at = log.find("fixture: " + text + " ");
  int w = -1;
  if (at == std::string::npos || std::sscanf(log.c_str() + at + 10 + text.size(), "%d wide", &w) != 1) return -1;
  return w;
}

// The controller look's overlays on the same zone menu at 1280 x 720 with
// PlayStation glyphs: the prompt bar at the bottom right, the focus frame
// around the first zone and, after pad-right, around the second, both moved
// down by the menu's 45-pixel picture shift, as the game picture is (zone
// 101 at game (40, 100) is window (115, 187.5) + 45; zone 102 at
// (490, 232.5)).
TEST_F(EndToEndTest, ControllerLookBarAndFocusFrameOverAZoneMenu) {
  start(TRX_FIXTURE_PROGRAM,
        {"--size", "1280x720", "--fixed-clock", "--pad-style", "playstation", "--shot", "20:first.png", "--key",
         "30:pad-right:2", "--shot", "50:second.png", "--frames", "60"},
        {{"TRX_VIRTUAL_PAD", "1"}, {"TRX_CONTROLLER_UI", "on"}, {"TRX_FIXTURE_ZONE_MENU", "drawn"}});
  ASSERT_EQ(wait_exit(180), 0) << log();
  const std::string text = log();
  EXPECT_NE(text.find("promptbar: A=Confirm B=Back L=- R=Page left=- (frame"), std::string::npos) << text;
  const Image first = load_png(dir_ / "first.png"), second = load_png(dir_ / "second.png");
  ASSERT_EQ(first.w, 1280) << text;
  ASSERT_EQ(second.w, 1280) << text;
  // The frame's light rings, 1 and 2 pixels inside its edge at x0 - 3.
  auto ring = [](const Image& im, int x, int y) { return im.at(x, y)[0] > 180 && im.at(x, y)[1] > 180; };
  EXPECT_TRUE(ring(first, 113, 250)) << "frame around zone 101";
  EXPECT_FALSE(ring(first, 488, 250));
  EXPECT_TRUE(ring(second, 488, 250)) << "frame around zone 102";
  EXPECT_FALSE(ring(second, 113, 250));
  // Without the shift the ring's top would be at 187 - 2.
  EXPECT_TRUE(ring(first, 150, 230));
  EXPECT_FALSE(ring(first, 150, 185));
  // The game picture moved down by the same 45 pixels: the stand-in's
  // zones, filled in it, cover window y 232.5 to 307.5 in place of 187.5 to
  // 262.5, inside their frames.
  auto zone = [](const Image& im, int x, int y) { return near_colour(im.at(x, y), 0x408040); };
  for (const Image* im : {&first, &second})
    for (int x : {120, 190, 260, 495, 565, 635}) {
      SCOPED_TRACE(x);
      EXPECT_FALSE(zone(*im, x, 200));
      EXPECT_FALSE(zone(*im, x, 231));
      EXPECT_TRUE(zone(*im, x, 234));
      EXPECT_TRUE(zone(*im, x, 306));
      EXPECT_FALSE(zone(*im, x, 309));
    }
  EXPECT_FALSE(zone(first, 113, 250));
  EXPECT_TRUE(zone(first, 116, 250));
  // The bar: glyphs drawn in the bottom right band, nothing above it.
  int lit = 0;
  for (int y = 687; y < 715; ++y)
    for (int x = 1000; x < 1268; ++x) lit += !is_black(first.at(x, y));
  EXPECT_GT(lit, 100) << text;
  EXPECT_TRUE(is_black(first.at(1100, 660)));

  // The bar's entries: A as the cross with "Confirm", B as the circle with
  // "Back", then L, R with "Page" and left. The bar is 28 high from y 687,
  // its glyphs 21 from y 690, each followed by a 9-pixel gap and its text,
  // the next entry 28 further. The symbols are centred on pixel 10 of their
  // glyphs both ways (the cross's arms reach pixels 5 to 15, the circle's
  // ring 6 to 14).
  constexpr int kTop = 687, kBar = 28, kGlyph = 21, kGap = 9, kRight = 1280 - 12;
  const int confirm = logged_width(text, "text 441 \"Confirm\""), back = logged_width(text, "text 440 \"Back\"");
  ASSERT_GT(confirm, 0) << text;
  ASSERT_GT(back, 0) << text;
  const Found cross = find_pixels(first, 640, kTop, 1280, kTop + kBar, [](auto p) { return near_colour(p, kCross); });
  const Found circle = find_pixels(first, 640, kTop, 1280, kTop + kBar, [](auto p) { return near_colour(p, kCircle); });
  ASSERT_GT(cross.n, 8) << "no cross in the bar";
  ASSERT_GT(circle.n, 8) << "no circle in the bar";
  const int a = (cross.x0 + cross.x1) / 2 - 10, b = (circle.x0 + circle.x1) / 2 - 10;
  EXPECT_EQ((cross.y0 + cross.y1) / 2, 690 + 10);
  EXPECT_EQ((circle.y0 + circle.y1) / 2, 690 + 10);
  EXPECT_LE(cross.x1 - cross.x0, 12);
  EXPECT_LE(circle.x1 - circle.x0, 12);
  EXPECT_TRUE(near_colour(first.at(a + 10, 700), kCross)) << "the cross's middle";
  EXPECT_TRUE(near_colour(first.at(b + 10, 700), kPlayStationFace)) << "the circle's hollow middle";
  EXPECT_TRUE(near_colour(first.at(b + 6, 700), kCircle)) << "the circle's ring";
  EXPECT_TRUE(near_colour(first.at(b + 14, 700), kCircle));
  EXPECT_TRUE(near_colour(first.at(b + 10, 696), kCircle));
  EXPECT_NEAR(b, a + kGlyph + kGap + confirm + kBar, 1) << "the circle after \"Confirm\"";
  // The cross opens the bar (14 pixels inside its left end); the bar ends
  // with left's d-pad, 14 pixels inside the right end 12 pixels from the
  // window's edge.
  auto lit_pixel = [](auto p) { return !is_black(p); };
  EXPECT_EQ(find_pixels(first, 600, kTop, a - 1, kTop + kBar, lit_pixel).n, 0);
  EXPECT_FALSE(is_black(first.at(kRight - 14 - kGlyph / 2, 700)));
  EXPECT_EQ(find_pixels(first, kRight - 12, kTop, 1280, kTop + kBar, lit_pixel).n, 0);
  // Each text: white over the first and the last quarter of its measured
  // width, nothing between it (with its 2-pixel outline) and the glyph
  // before it or the entry after it.
  for (const auto& [glyph, width] : {std::pair{a, confirm}, std::pair{b, back}}) {
    const int x = glyph + kGlyph + kGap;
    SCOPED_TRACE(x);
    EXPECT_GT(find_pixels(first, x, kTop, x + width / 4, kTop + kBar, is_white).n, 0);
    EXPECT_GT(find_pixels(first, x + 3 * width / 4, kTop, x + width, kTop + kBar, is_white).n, 0);
    EXPECT_EQ(find_pixels(first, glyph + kGlyph + 1, kTop, x - 2, kTop + kBar, lit_pixel).n, 0);
    EXPECT_EQ(find_pixels(first, x + width + 3, kTop, x + width + kBar - 2, kTop + kBar, lit_pixel).n, 0);
  }
}

// The help screen's legend: pad-up gives the help box's legend line the
// focus, pad-a opens the legend centred, pad-b closes it again.
TEST_F(EndToEndTest, ControllerLookLegendOpensFromTheHelpScreen) {
  start(TRX_FIXTURE_PROGRAM,
        {"--size", "1280x720", "--fixed-clock", "--pad-style", "playstation", "--key", "10:pad-up:2", "--key",
         "20:pad-a:2", "--shot", "30:open.png", "--key", "40:pad-b:2", "--shot", "50:closed.png", "--frames", "60"},
        {{"TRX_VIRTUAL_PAD", "1"}, {"TRX_CONTROLLER_UI", "on"}, {"TRX_FIXTURE_ZONE_MENU", "help"}});
  ASSERT_EQ(wait_exit(180), 0) << log();
  const std::string text = log();
  const Image open = load_png(dir_ / "open.png"), closed = load_png(dir_ / "closed.png");
  ASSERT_EQ(open.w, 1280) << text;
  ASSERT_EQ(closed.w, 1280) << text;
  // The legend's panel (0xff100c08) around the window's centre, gone once closed.
  auto panel = [](const Image& im, int x, int y) {
    const unsigned char* p = im.at(x, y);
    return p[0] == 0x10 && p[1] == 0x0c && p[2] == 0x08;
  };
  EXPECT_TRUE(panel(open, 640, 540)) << text;
  EXPECT_TRUE(panel(open, 440, 360)) << text;
  EXPECT_FALSE(panel(closed, 440, 360)) << text;
  EXPECT_FALSE(panel(closed, 640, 540)) << text;
  // Centred: the panel's fill reaches as far left as right across the
  // middle row, as far up as down the middle column.
  auto fill = [](auto p) { return p[0] == 0x10 && p[1] == 0x0c && p[2] == 0x08; };
  const Found across = find_pixels(open, 0, 360, 1280, 361, fill), down = find_pixels(open, 640, 0, 641, 720, fill);
  ASSERT_GT(across.n, 0);
  ASSERT_GT(down.n, 0);
  EXPECT_NEAR(across.x0 + across.x1, 1280 - 1, 1) << across.x0 << ".." << across.x1;
  EXPECT_NEAR(down.y0 + down.y1, 720 - 1, 1) << down.y0 << ".." << down.y1;
  EXPECT_LT(across.x0, 440);
  EXPECT_GT(down.y1, 540);
}

// Fast-forward held by the script for 60 frames: the game clock runs at
// twice the speed and the stand-in's tone is muted at the mixer (its 20 ms
// ramp, 1.2 frames, aside) until the key is released; the run ends by
// itself 4 frames after the release.
TEST_F(EndToEndTest, ScriptedFastForwardMutesTheToneWhileItHolds) {
  start(TRX_FIXTURE_PROGRAM,
        {"--size", "320x240", "--fixed-clock", "--key", "100:ff:60", "--wav", "out.wav", "--done-file", "done.txt"},
        {{"TRX_FIXTURE_TONE", "1"}});
  ASSERT_EQ(wait_exit(180), 0) << log();
  const std::string text = log();
  EXPECT_EQ(read_file(dir_ / "done.txt"), "done after 164 frames\n");
  const size_t on = text.find("fast-forward on (x2, clock x2.00), play time ");
  ASSERT_NE(on, std::string::npos) << text;
  EXPECT_NE(text.find("fast-forward off (x1, clock x1.00), play time ", on), std::string::npos) << text;

  const std::string wav = read_file(dir_ / "out.wav");
  constexpr size_t kFrames = 164 * 800;
  ASSERT_EQ(wav.size(), 44 + 4 * kFrames);
  auto sample = [&](size_t k, int c) {
    int16_t v;
    std::memcpy(&v, wav.data() + 44 + 4 * k + 2 * static_cast<size_t>(c), 2);
    return v;
  };
  auto tone = [](size_t k, int c) -> int16_t {
    const int16_t left = k % 48 < 24 ? 6000 : -6000;
    return c == 0 ? left : static_cast<int16_t>(left / 2);
  };
  size_t toned = 0, silent = 0;
  for (size_t k = 0; k < kFrames; ++k)
    for (int c = 0; c < 2; ++c) {
      if ((k < 100 * 800 || k >= 163 * 800) && sample(k, c) == tone(k, c)) ++toned;
      if (k >= 102 * 800 && k < 160 * 800 && sample(k, c) == 0) ++silent;
    }
  EXPECT_EQ(toned, 2 * (100 + 1) * 800u) << "the tone before the key and after the ramp back";
  EXPECT_EQ(silent, 2 * 58 * 800u) << "silence while fast-forward holds";
}

}  // namespace
