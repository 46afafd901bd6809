// The game code's first runs end to end: trx itself as a developer run on
// the game-library fixture (the translated game code at its exports), a pack
// of the game-data builder's set and a raw folder, on a real X server (CTest
// runs these under xvfb-run with TRX_GPU=gles). The boot runs through the
// scene machine into the boot scene: its white screen with the pillar bars,
// the notice, the first logo, and the error scene when the master data
// cannot be loaded. The field's boot is not built yet, so no run loads the
// master data whole: each ends before, or takes the error path.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/end_to_end.h"
#include "support/game_data_builder.h"
#include "support/image_files.h"
#include "support/pack_builder.h"

namespace {

using namespace e2e;

constexpr uint8_t kPackKey = 20;  // GetFileCode's answer
// The pictures' colours: the bars' textures 7 and 8, the first logo.
constexpr uint8_t kBar7[3] = {200, 40, 30}, kBar8[3] = {30, 60, 210}, kLogo[3] = {20, 150, 70};
constexpr int kLogoW = 96, kLogoH = 48;

std::string solid_png(int w, int h, const uint8_t (&c)[3]) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
  return png_of(w, h, rgba);
}

std::string bytes_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class BootRunTest : public EndToEndTest {
 protected:
  void SetUp() override {
    library_ = TRX_GAME_LIBRARY;
    EndToEndTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(dir_ / "raw");
  }
  // The pack of the game's files; without the master data when `master` is
  // false.
  void write_pack(bool master) {
    const std::string grey = solid_png(8, 8, kLogo);
    std::vector<PackFile> files = {
        {"core/ident.bin", "TSL"},
        {"core/pic7.png", solid_png(16, 16, kBar7)},
        {"core/pic8.png", solid_png(16, 16, kBar8)},
        {"core/pic9.png", grey},
        {"core/pic10.png", grey},
        {"core/pic11.png", solid_png(kLogoW, kLogoH, kLogo)},
        {"core/pic13.png", solid_png(32, 32, kBar8)},
        {"core/ui.anm", std::string(4, '\0')},
        {"message.bin", bytes_of(gamedata::MessageFileBuilder{}
                                     .section(gamedata::kSystemMessageWord, gamedata::message_section(4, 1))
                                     .build())},
    };
    for (int k = 0; k < 4; ++k)
      files.push_back(
          {"core/ui" + std::to_string(k) + ".icp", icp_file(1, 8, 4, 8, 4, icp_png(palette_and_indices(8, 4)))});
    if (master) files.push_back({"core/master.bin", bytes_of(gamedata::small_master_data().build().bytes)});
    const Pack p = pack_build(files, true, 3);
    const std::vector<uint8_t> bytes = p.scrambled(kPackKey);
    std::ofstream(dir_ / "main.obb", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A run of `frames` frames at 1280 x 720 on the fixed clock, in Japanese,
  // with the extra options; its exit code. A run that stops at a game
  // function not built yet skips the test, naming the function.
  int run(int frames, const std::vector<std::string>& extra,
          std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> options = {
        "--fixed-clock",        "--lang",      "ja",       "--size", "1280x720", "--frames",
        std::to_string(frames), "--done-file", "done.txt", "--mute"};
    options.insert(options.end(), extra.begin(), extra.end());
    // The game's objects live until the process ends (nothing calls its
    // finalize export) and the providers' storage holding the scene's
    // pointer is destroyed before a sanitizer build's leak check at exit:
    // the run's leaks are the unit tests' to find.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    start(TRX_PROGRAM, options, env);
    const int code = wait_exit(120);
    const std::string text = log();
    const size_t pending = text.find(" is not built yet");
    if (code == 1 && pending != std::string::npos) {
      const size_t from = text.rfind("FATAL: ", pending);
      pending_ = text.substr(from, pending - from) + " is not built yet";
    }
    return code;
  }
  // What every run leaves: the done file, the save file from its magic, the
  // identity file.
  void expect_run_files(int frames) {
    EXPECT_EQ(read_file(dir_ / "done.txt"), "done after " + std::to_string(frames) + " frames\n") << log();
    const fs::path save = dir_ / "trx-data" / "files" / "save.bin";
    ASSERT_TRUE(fs::exists(save)) << log();
    EXPECT_EQ(fs::file_size(save), 260000u);
    EXPECT_EQ(read_file(save).substr(0, 4), "QV00");
    const fs::path uuid = dir_ / "trx-data" / "files" / "uuid.dat";
    ASSERT_TRUE(fs::exists(uuid)) << log();
    EXPECT_EQ(fs::file_size(uuid), 256u);
  }
  Image shot(const std::string& name) {
    Image image = load_png(dir_ / name);
    EXPECT_EQ(image.w, 1280) << name;
    EXPECT_EQ(image.h, 720) << name;
    return image;
  }
  static bool is(const unsigned char* p, const uint8_t (&c)[3]) { return p[0] == c[0] && p[1] == c[1] && p[2] == c[2]; }
  static bool is_white(const unsigned char* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
  // The bars of the 1200 x 720 picture: texture 7's colour left of x 40,
  // texture 8's right of x 1240.
  static void expect_bars(const Image& image) {
    int wrong = 0;
    for (int y = 0; y < 720; y += 9)
      for (int x : {0, 20, 39, 1240, 1260, 1279}) wrong += !is(image.at(x, y), x < 40 ? kBar7 : kBar8);
    EXPECT_EQ(wrong, 0);
  }
  // The darkest grey inside the rectangle (x0, y0) - (x1, y1) and how many
  // pixels are not white.
  static std::pair<int, int> darkest(const Image& image, int x0, int y0, int x1, int y1) {
    int low = 255, marked = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = image.at(x, y);
        low = std::min<int>(low, std::min({p[0], p[1], p[2]}));
        marked += !is_white(p);
      }
    return {low, marked};
  }

  std::string pending_;
};

#define SKIP_AT_PENDING()                            \
  do {                                               \
    if (!pending_.empty()) GTEST_SKIP() << pending_; \
  } while (0)

// The boot's white screen, then the notice held in dark text around the
// centre of the 1200 x 720 picture, the bars in textures 7 and 8's colours
// on both sides once the boot scene has loaded them.
TEST_F(BootRunTest, BootFramesAndTheNotice) {
  write_pack(true);
  const int code = run(100, {"--shot", "6:white.png", "--shot", "80:notice.png"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  expect_run_files(100);
  const Image white = shot("white.png");
  const Image notice = shot("notice.png");
  ASSERT_FALSE(white.rgb.empty() || notice.rgb.empty()) << log();
  expect_bars(notice);
  EXPECT_EQ(darkest(white, 40, 0, 1240, 720).second, 0) << "all white inside the picture";
  // The notice's three lines around (640, 360); white above and below them.
  const auto [low, marked] = darkest(notice, 400, 300, 880, 420);
  EXPECT_LT(low, 40);
  EXPECT_GT(marked, 2000);
  EXPECT_EQ(darkest(notice, 40, 0, 1240, 280).second, 0);
  EXPECT_EQ(darkest(notice, 40, 440, 1240, 720).second, 0);
}

// The first logo, fully faded in: its colour exactly over its centred
// rectangle (96 x 48 units at (272, 168), 180 x 90 pixels at (550, 315)),
// white around it.
TEST_F(BootRunTest, FirstLogoAtFullAlpha) {
  write_pack(true);
  const int code = run(230, {"--shot", "226:logo.png"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  expect_run_files(230);
  const Image logo = shot("logo.png");
  ASSERT_FALSE(logo.rgb.empty()) << log();
  expect_bars(logo);
  int inside = 0, outside = 0;
  for (int y = 318; y < 402; y += 3)
    for (int x = 553; x < 727; x += 3) inside += !is(logo.at(x, y), kLogo);
  EXPECT_EQ(inside, 0);
  for (int x : {548, 640, 732})
    for (int y : {312, 360, 408}) outside += !(x == 640 && y == 360) && !is_white(logo.at(x, y));
  EXPECT_EQ(outside, 0);
}

// Without the master data the boot scene's load fails and the error scene
// shows its message in white from (228, 288) on black.
TEST_F(BootRunTest, WithoutTheMasterDataTheErrorSceneShows) {
  write_pack(false);
  const int code = run(260, {"--shot", "256:error.png"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  expect_run_files(260);
  const Image error = shot("error.png");
  ASSERT_FALSE(error.rgb.empty()) << log();
  expect_bars(error);
  int lit_above = 0, text = 0;
  for (int y = 0; y < 720; y += 2)
    for (int x = 40; x < 1240; x += 2) {
      const unsigned char* p = error.at(x, y);
      if (is_black(p)) continue;
      if (y < 536 || x < 466)
        ++lit_above;
      else if (p[0] > 200 && p[1] > 200 && p[2] > 200)
        ++text;
    }
  EXPECT_EQ(lit_above, 0) << "black outside the message";
  EXPECT_GT(text, 200) << "the message in white";
}

// A tap while the notice is held starts its fade-out: ten frames later the
// text is lighter than the held notice of a run without the tap.
TEST_F(BootRunTest, ATapDuringTheNoticeFadesItOut) {
  write_pack(true);
  const int code = run(100, {"--tap", "80:640:360", "--shot", "96:fading.png"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  expect_run_files(100);
  const Image fading = shot("fading.png");
  ASSERT_FALSE(fading.rgb.empty()) << log();
  const auto [low, marked] = darkest(fading, 400, 300, 880, 420);
  EXPECT_GT(marked, 0) << "the notice still shows";
  EXPECT_GT(low, 60) << "lighter than the held notice";
  EXPECT_LT(low, 255);
}

// A scripted map change (--map) during the boot: the field's request runs
// at its offset with the eight arguments the trace line shows (TRX_HOOKS),
// and the game leaves the boot scene for the field.
TEST_F(BootRunTest, AScriptedMapChangeAndItsTraceLine) {
  write_pack(true);
  const int code = run(60, {"--map", "40:5:3:4:2"}, {{"TRX_HOOKS", "1"}});
  const std::string text = log();
  EXPECT_NE(text.find("script: SetMapChange(map 5, 3, 4, dir 2) at frame 40\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" SetMapChange(0, 5, -1, 3, 4, 2, 0, 0)\n"), std::string::npos) << text;
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
}

// A scripted name entry reaches the field's name-input set-up: its trace
// line with the four arguments, and the "name" tag that it reports fires
// the shot after it.
TEST_F(BootRunTest, AScriptedNameEntryReportsItsTag) {
  write_pack(true);
  const int code = run(60, {"--name-entry", "40:2", "--shot", "name+2:name.png"}, {{"TRX_HOOKS", "1"}});
  const std::string text = log();
  EXPECT_NE(text.find(" SetMenuNameInput(title 60, default 20, member 2, flag 0)\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(dir_ / "name.png")) << text;
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
}

}  // namespace
