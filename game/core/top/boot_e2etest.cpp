// The game code's first runs end to end: trx itself as a developer run on
// the game-library fixture (the translated game code at its exports), a pack
// of the game-data builder's set and a raw folder, on a real X server (CTest
// runs these under xvfb-run with TRX_GPU=gles). The boot runs through the
// scene machine into the boot scene: its white screen with the pillar bars,
// the notice, the first logo, and the error scene when the master data
// cannot be loaded. With the complete data set the master data loads whole
// and the run reaches the title scene and its menu.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/anm_blob.h"
#include "support/battle_pack.h"
#include "support/efc_blob.h"
#include "support/end_to_end.h"
#include "support/formation_builder.h"
#include "support/game_data_builder.h"
#include "support/image_files.h"
#include "support/map_builder.h"
#include "support/pack_builder.h"
#include "support/save_builder.h"
#include "support/sound_files.h"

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
    // Time for a slow sanitizer build on a loaded machine: 8 frames a second.
    const int code = wait_exit(60 + frames / 8);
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

// The game's own picture between its side art: widescreen off (at the
// default, fit, the 1280 x 720 window widens the fills over the bars).
const std::map<std::string, std::optional<std::string>> kUnwidened = {{"TRX_WIDESCREEN", "off"}};

#define SKIP_AT_PENDING()                            \
  do {                                               \
    if (!pending_.empty()) GTEST_SKIP() << pending_; \
  } while (0)

// The boot's white screen, then the notice held in dark text around the
// centre of the 1200 x 720 picture, the bars in textures 7 and 8's colours
// on both sides once the boot scene has loaded them.
TEST_F(BootRunTest, BootFramesAndTheNotice) {
  write_pack(true);
  const int code = run(100, {"--shot", "6:white.png", "--shot", "80:notice.png"}, kUnwidened);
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
  const int code = run(230, {"--shot", "226:logo.png"}, kUnwidened);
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
  const int code = run(260, {"--shot", "256:error.png"}, kUnwidened);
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

// A scripted map change (--map) during the boot, before the field's data
// is loaded (this data set has none: the boot load of its resource files
// fails): the change waits for the data rather than start the field
// without it, and the run goes on to its end.
TEST_F(BootRunTest, AScriptedMapChangeWaitsForTheFieldsData) {
  write_pack(true);
  const int code = run(120, {"--map", "40:5:3:4:2"}, {{"TRX_HOOKS", "1"}});
  const std::string text = log();
  EXPECT_NE(text.find("script: map change of frame 40 waits for the field's data\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(" SetMapChange("), std::string::npos) << text;
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  EXPECT_EQ(read_file(dir_ / "done.txt"), "done after 120 frames\n") << text;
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

namespace {

using namespace e2e;

constexpr uint8_t kCorner[3] = {240, 120, 20};

// The complete data set: the master data with the files its load reads,
// the start data and the first story part, the message file with the
// title's texts, the logo (effect 71 of group 7: a white square of 64
// units) and BGM 1.
class TitleRunTest : public BootRunTest {
 protected:
  void write_title_pack() { write_files(title_files()); }
  // The system messages of the title and the field (at least `count` of
  // them, the others empty).
  static std::vector<std::vector<std::string>> title_messages(size_t count = 444) {
    std::vector<std::vector<std::string>> system(std::max<size_t>(count, 444), std::vector<std::string>{""});
    system[30] = {"New Game"};
    system[31] = {"Load"};
    system[32] = {"Resume"};
    system[36] = {"Help"};
    system[37] = {"TESSERA"};
    system[38] = {"TOUCH"};
    system[1] = {"Yes"};  // the yes/no list's captions
    system[2] = {"No"};
    system[443] = {"Menu"};  // the field's menu button
    return system;
  }
  std::vector<PackFile> title_files() {
    std::vector<PackFile> files = {
        {"core/ident.bin", "TSL"},
        {"core/ui.anm", std::string(4, '\0')},
        {"message.bin", bytes_of(gamedata::MessageFileBuilder{}
                                     .section(gamedata::kSystemMessageWord, gamedata::message_section(title_messages()))
                                     .build())},
        {"core/master.bin", bytes_of(gamedata::small_master_data().build().bytes)},
        {"core/story00.bin", bytes_of(gamedata::map_index(1, 1, 1, {{{1, 4}}}))},
        {"core/smes00.bin", bytes_of(gamedata::story_message_file({{"hello", "ann"}}))},
        {"core/start.bin",
         bytes_of(gamedata::start_data_file({gamedata::StartMember{}, gamedata::StartMember{}}, 0, {}))},
        {"core/corner.png", solid_png(64, 64, kCorner)},
        {"sound/snd00_001", bytes_of(bgm_)},
    };
    const char* resources[] = {"core/layout.bin",    "core/fielddata.bin", "core/charaanime.bin",
                               "core/fieldres1.bin", "core/fieldres2.bin", "core/model.bin"};
    for (size_t i = 0; i < std::size(resources); ++i) files.push_back({resources[i], std::string(300, char(i + 1))});
    files.push_back({"core/effect.bin", bytes_of(battle_test::effect_pack(effect_groups()).bytes)});
    for (const char* n :
         {"core/pic7.png", "core/pic8.png", "core/pic9.png", "core/pic10.png", "core/pic11.png", "core/pic13.png"})
      files.push_back({n, solid_png(8, 8, kBar7)});
    for (int k = 0; k < 4; ++k)
      files.push_back(
          {"core/ui" + std::to_string(k) + ".icp", icp_file(1, 8, 4, 8, 4, icp_png(palette_and_indices(8, 4)))});
    return files;
  }
  // The pack of the files; a later file of a name replaces an earlier one.
  void write_files(const std::vector<PackFile>& files) {
    std::vector<PackFile> kept;
    for (const PackFile& f : files) {
      auto same = [&f](const PackFile& k) { return k.name == f.name; };
      kept.erase(std::remove_if(kept.begin(), kept.end(), same), kept.end());
      kept.push_back(f);
    }
    const Pack p = pack_build(kept, true, 3);
    const std::vector<uint8_t> bytes = p.scrambled(kPackKey);
    std::ofstream(dir_ / "main.obb", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static constexpr uint32_t kLogoFrames = 40;
  // The effect file's groups: group 7 the title's logos.
  static std::vector<std::vector<efc_test::Effect>> effect_groups() {
    std::vector<std::vector<efc_test::Effect>> groups(8);
    groups[7].assign(76, efc_test::solid_square(0, 0, 64, {1, 1, 1, 1}, kLogoFrames));
    return groups;
  }
  std::vector<uint8_t> bgm_ = sound_files::ogg_encode(48000, 2, 48000, sound_files::tones(48000));
  // The run's WAV (out.wav, stereo at 48000, 800 frames a loop frame): the
  // first sound frame at or after `from` (frames() when none), and the
  // count of the `count` sound frames from `onset` whose samples differ
  // from the Ogg's first ones by more than 1.
  struct Wav {
    std::string bytes;
    size_t frames() const { return bytes.size() > 44 ? (bytes.size() - 44) / 4 : 0; }
    int16_t sample(size_t frame, int c) const {
      int16_t v;
      std::memcpy(&v, bytes.data() + 44 + 4 * frame + 2 * static_cast<size_t>(c), 2);
      return v;
    }
    size_t onset(size_t from) const {
      while (from < frames() && sample(from, 0) == 0 && sample(from, 1) == 0) ++from;
      return std::min(from, frames());
    }
    int differ(const std::vector<uint8_t>& ogg, size_t onset, size_t count) const {
      const std::vector<uint8_t> pcm = sound_files::ogg_decode(ogg);
      int n = 0;
      for (size_t k = 0; k < count; ++k)
        for (int c = 0; c < 2; ++c) {
          if (4 * k + 4 > pcm.size() || onset + k >= frames()) {
            ++n;
            continue;
          }
          int16_t want;
          std::memcpy(&want, pcm.data() + 4 * k + 2 * static_cast<size_t>(c), 2);
          n += std::abs(sample(onset + k, c) - want) > 1 ? 1 : 0;
        }
      return n;
    }
  };
  Wav wav() { return Wav{read_file(dir_ / "out.wav")}; }
};

// Logical units (640 x 384) to the picture's pixels: the 1.875 fit of
// 1280 x 720, centred (40 pixels of bars on each side).
int px(double x) { return static_cast<int>(40 + x * 1.875); }
int py(double y) { return static_cast<int>(y * 1.875); }

// Pixels of the rectangle (logical units) that satisfy `test`.
template <typename F>
int count_in(const Image& image, double x0, double y0, double x1, double y1, F test) {
  int n = 0;
  for (int y = py(y0); y < py(y1); ++y)
    for (int x = px(x0); x < px(x1); ++x) n += test(image.at(x, y)) ? 1 : 0;
  return n;
}
bool lit(const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool caption_grey(const unsigned char* p) { return p[0] < 0xa0 && p[0] == p[1] && p[1] == p[2] && p[0] >= 0x40 - 2; }

// The first run of the game code to its title: the logo on black with the
// effect's square, the caption plate faded in, the prompt blinking with the
// frame counter once the logo is done, the background greying after a tap,
// then the white menu with its two choices and the corner picture; the
// music of step 0 in the WAV, silence before it.
TEST_F(TitleRunTest, FromBootToTheTitleMenu) {
  write_title_pack();
  // Thirty logic steps (two frames each) of the prompt's blinking.
  std::vector<std::string> options;
  for (int k = 0; k < 30; ++k)
    options.insert(options.end(), {"--shot", std::to_string(700 + 2 * k) + ":p" + std::to_string(k) + ".png"});
  options.insert(options.end(),
                 {"--tap", "780:640:360", "--shot", "790:grey.png", "--shot", "880:menu.png", "--wav", "out.wav"});
  const int code = run(900, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  expect_run_files(900);

  // Step 1: black around the square, the plate's white pill (y 358-382)
  // under its black text, and the prompt at y 332 in 20 of the 30 steps.
  int shown = 0;
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    const Image p = shot("p" + std::to_string(k) + ".png");
    ASSERT_FALSE(p.rgb.empty()) << log();
    EXPECT_EQ(count_in(p, 0, 0, 640, 140, [](const unsigned char* c) { return !is_black(c); }), 0) << "black above";
    EXPECT_GT(count_in(p, 280, 152, 360, 232, [](const unsigned char* c) { return !is_black(c); }), 5000)
        << "the effect's square";
    EXPECT_GT(count_in(p, 200, 358, 440, 382, lit), 200) << "the plate";
    EXPECT_GT(count_in(p, 200, 358, 440, 382, is_black), 20) << "its text";
    const int prompt = count_in(p, 200, 322, 440, 342, lit);
    shown += prompt > 20 ? 1 : 0;
    EXPECT_TRUE(prompt == 0 || prompt > 20) << prompt;
  }
  EXPECT_EQ(shown, 20) << "frameCounter mod 30 up to 19";

  // After the tap: a grey between black and white.
  const Image grey = shot("grey.png");
  const unsigned char* g = grey.at(px(40), py(40));
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1], g[2]);
  EXPECT_GT(g[0], 0);
  EXPECT_LT(g[0], 255);

  // The menu: white, choices 0 and 6 at (448, 240) and (448, 288), 144 x 40,
  // captioned in 0x404040; the corner picture at (572, 4) is drawn off
  // screen (the title hook), so its place stays white.
  const Image menu = shot("menu.png");
  EXPECT_TRUE(is_white(menu.at(px(40), py(40))));
  EXPECT_GT(count_in(menu, 448, 240, 592, 280, caption_grey), 50) << "choice 0";
  EXPECT_GT(count_in(menu, 448, 288, 592, 328, caption_grey), 50) << "choice 6";
  EXPECT_EQ(count_in(menu, 448, 184, 592, 232, caption_grey), 0) << "no choices above";
  EXPECT_EQ(count_in(menu, 573, 5, 635, 67, [](const unsigned char* c) { return !is_white(c); }), 0);
  EXPECT_TRUE(is_white(menu.at(px(570), py(36))));

  // The WAV: silence, then the Ogg's samples from the music's first frame.
  const Wav out = wav();
  ASSERT_GT(out.frames(), 0u);
  const size_t onset = out.onset(0);
  ASSERT_LT(onset, out.frames()) << "the music is heard";
  EXPECT_GT(onset, 48000u) << "not before the title";
  EXPECT_EQ(out.differ(bgm_, onset, 4800), 0);
}

// With a save holding slot 3 and the suspend record the menu offers all
// four choices, at y 184, 222, 260 and 298.
TEST_F(TitleRunTest, ASaveWithASlotAndASuspendGivesFourChoices) {
  write_title_pack();
  {
    std::ofstream out(dir_ / "in-save.bin", std::ios::binary);
    SaveBuilder builder;
    builder.used(3, 100).used(SaveBuilder::kSuspend, 200);
    const std::string save = builder.str();
    out.write(save.data(), static_cast<std::streamsize>(save.size()));
  }
  const int code = run(900, {"--save", "in-save.bin", "--tap", "780:640:360", "--shot", "880:menu.png"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  const Image menu = shot("menu.png");
  for (int y : {184, 222, 260, 298}) EXPECT_GT(count_in(menu, 448, y, 592, y + 34, caption_grey), 50) << y;
}

}  // namespace

namespace {

using namespace e2e;

// The title's data set with the fixture field: the system record, the
// chara animation table, story part 0 starting on map 1 with member 0 as
// the leader, the map pack (maps 1 and 2, the common events), the chip
// sheets and their attribute file, the charas' images.
class FieldRunTest : public TitleRunTest {
 protected:
  // The master data with story part 0 starting on map 1.
  static gamedata::MasterDataBuilder field_master() {
    gamedata::StoryPart part = gamedata::story_part(18);
    part.start.fill(0);
    part.start[1] = static_cast<uint8_t>(mapdata::fixture::kMap1);
    gamedata::MasterDataBuilder master = gamedata::small_master_data();
    master.section(gamedata::kStoryWord, gamedata::story_section({part, gamedata::story_part(19)}));
    return master;
  }
  std::vector<PackFile> field_files() {
    namespace fx = mapdata::fixture;
    std::vector<PackFile> files = title_files();
    const gamedata::MasterDataBuilder master = field_master();
    gamedata::StartMember leader;
    leader.summary_index = static_cast<uint8_t>(fx::kLeaderImage);
    files.insert(files.end(),
                 {
                     {"core/master.bin", bytes_of(master.build().bytes)},
                     {"core/start.bin", bytes_of(gamedata::start_data_file({leader, gamedata::StartMember{}}, 0, {}))},
                     {"core/fielddata.bin", bytes_of(fx::system_record())},
                     {"core/charaanime.bin", bytes_of(mapdata::chara_anime_table())},
                     {"map/chipattr.bin", bytes_of(fx::attribute_file().bytes)},
                     {"core/fieldres1.bin", bytes_of(fx::resource_file({fx::shadow_anime()}))},
                     {"core/fieldres2.bin", bytes_of(fx::resource_file({}))},
                     {"core/layout.bin", bytes_of(gamedata::layout_file(gamedata::field_menu_layout()))},
                     {"res/r00_00", icp_file(1, 32, 32, 32, 32, icp_png(fx::chara_stream(fx::kShadowColour)))},
                     {"core/ui.anm", bytes_of(fx::interface_animation_file())},
                     {"core/ui0.icp", icp_file(1, 32, 32, 32, 32, icp_png(fx::chara_stream(fx::kPageIconColour)))},
                     {"core/ui1.icp", icp_file(1, fx::kDigitImageW, fx::kDigitImageH, fx::kDigitImageW,
                                               fx::kDigitImageH, icp_png(fx::digit_stream()))},
                     {"core/ui2.icp", icp_file(1, fx::kPadSize, 256, fx::kPadSize, 256, icp_png(fx::pad_stream()))},
                     {"message.bin", bytes_of(field_messages(title_messages()).build())},
                 });
    const std::pair<int, std::array<uint8_t, 3>> charas[] = {{fx::kLeaderImage, fx::kLeaderColour},
                                                             {fx::kWalkerImage, fx::kWalkerColour},
                                                             {fx::kStanderImage, fx::kStanderColour},
                                                             {fx::kThankerImage, fx::kThankerColour}};
    for (const auto& [image, colour] : charas)
      files.push_back({"chr/job00" + std::to_string(image) + "_00",
                       icp_file(1, 32, 32, 32, 32, icp_png(fx::chara_stream(colour)))});
    for (int sheet = 0; sheet < 2; ++sheet)
      files.push_back({"map/chip00" + std::to_string(sheet) + "_00",
                       icp_file(1, 512, 512, 512, 512, icp_png(fx::sheet_stream(sheet)))});
    const std::vector<PackFile> maps = map_files(field_maps());
    files.insert(files.end(), maps.begin(), maps.end());
    // The sound effects the field plays: the menu button's click, the
    // asker's SE_PLAY, the save scene's after a load (the continue) and the
    // encounter's as the battle pause begins.
    for (int id : {kClickSound, fx::kAskSound, kLoadSound, kEncounterSound}) {
      char name[32];
      std::snprintf(name, sizeof name, "sound/snd02_%03d", id);
      files.push_back({name, sound_files::wav(se_pcm(id), 2, 48000)});
    }
    return files;
  }
  // The message file of the field: the system messages and the maps' names
  // (map 1 "Plains", map 2 "Cave", map 3 "Hill").
  static gamedata::MessageFileBuilder field_messages(const std::vector<std::vector<std::string>>& system) {
    return gamedata::MessageFileBuilder{}
        .section(gamedata::kSystemMessageWord, gamedata::message_section(system))
        .section(gamedata::kMapNameWord, gamedata::message_section({{""}, {"Plains"}, {"Cave"}, {"Hill"}}));
  }
  // A sound effect's samples: a quarter second of stereo noise at a quarter
  // of full scale, one sequence per id.
  static std::vector<int16_t> se_pcm(int id) {
    std::vector<int16_t> pcm = sound_files::samples(12000, 2, id);
    for (int16_t& v : pcm) v = static_cast<int16_t>(v / 4);
    return pcm;
  }
  static constexpr int kClickSound = 1, kLoadSound = 2, kEncounterSound = 8;
  // The fixture field's maps (1 and 2, the common events) by id.
  static std::vector<std::pair<int, std::vector<uint8_t>>> field_maps() {
    namespace fx = mapdata::fixture;
    return {
        {fx::kMap1, mapdata::build(fx::map1()).bytes},
        {fx::kMap2, mapdata::build(fx::map2()).bytes},
        {fx::kCommonMap, mapdata::build(fx::fixture_common_events()).bytes},
    };
  }
  // Story part 0's map data index and data pack of the maps.
  static std::vector<PackFile> map_files(const std::vector<std::pair<int, std::vector<uint8_t>>>& maps) {
    std::vector<gamedata::MapIndexEntry> entries;
    std::string pack;
    for (const auto& [id, bytes] : maps) {
      entries.push_back({static_cast<uint32_t>(id), static_cast<uint32_t>(bytes.size())});
      pack += bytes_of(bytes);
    }
    return {{"core/story00.bin", bytes_of(gamedata::map_index(1, 1, 4, {entries}))}, {"core/map00_00.bin", pack}};
  }
  // The run's WAV (out.wav), silent from frame `quiet` on until sound
  // effect `id` starts within four frames of `frame` (800 samples a frame),
  // its samples as the data set holds them.
  void expect_sound_effect(int id, size_t quiet, size_t frame) {
    const std::string file = read_file(dir_ / "out.wav");
    std::vector<int16_t> wav((file.size() > 44 ? file.size() - 44 : 0) / 2);
    if (!wav.empty()) std::memcpy(wav.data(), file.data() + 44, 2 * wav.size());
    size_t onset = 2 * 800 * quiet;
    while (onset < wav.size() && wav[onset] == 0) ++onset;
    onset /= 2;
    ASSERT_LT(2 * onset, wav.size()) << "sound effect " << id << " is heard";
    EXPECT_GE(onset, 800 * frame) << "not before frame " << frame;
    EXPECT_LT(onset, 800 * (frame + 4));
    const std::vector<int16_t> se = se_pcm(id);
    int differ = 0;
    for (size_t k = 0; k < se.size() && 2 * onset + k < wav.size(); ++k)
      differ += std::abs(wav[2 * onset + k] - se[k]) > 1 ? 1 : 0;
    EXPECT_EQ(differ, 0);
  }
  // A run of `frames` with the player trace that taps through the prompt,
  // then New Game on the title menu (a tap selects it, a second one runs
  // it) from frame 900; its log, with the exit code in `code`.
  std::string new_game(int frames, int* code, const std::vector<std::string>& extra = {},
                       std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> options = {"--tap", "780:640:360", "--tap", "900:1015:487", "--tap", "920:1015:487"};
    options.insert(options.end(), extra.begin(), extra.end());
    env["TRX_HOOKS"] = "pad";
    env["TRX_RAND_FIXED"] = "1";
    *code = run(frames, options, env);
    return log();
  }
  // A run of `frames` on the save that continues from the title: Resume
  // (above New Game), the slot page's confirm button at (340, 330), a tap
  // that closes the dialog; its log, with the exit code in `code`.
  std::string continue_run(const std::string& save, int frames, int* code, const std::vector<std::string>& extra) {
    std::ofstream(dir_ / "in-save.bin", std::ios::binary).write(save.data(), static_cast<std::streamsize>(save.size()));
    fs::remove_all(dir_ / "trx-data");
    std::vector<std::string> options = {"--save", "in-save.bin",  "--tap", "780:640:360",  "--tap", "900:1015:397",
                                        "--tap",  "920:1015:397", "--tap", "1000:790:656", "--tap", "1040:640:360"};
    options.insert(options.end(), extra.begin(), extra.end());
    *code = run(frames, options, {{"TRX_HOOKS", "pad"}, {"TRX_RAND_FIXED", "1"}});
    return log();
  }
  // The picture's pixel at the centre of map 1's cell (x, y) while the view
  // follows the player on its start cell (drawn at the picture's centre,
  // 60 pixels a cell).
  static const unsigned char* cell(const Image& image, int x, int y) {
    return image.at(640 + (x - mapdata::fixture::kStartX) * 60, 360 + (y - mapdata::fixture::kStartY) * 60);
  }
  static bool is(const unsigned char* p, const std::array<uint8_t, 3>& c) {
    return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
  }
  // A chara image of `colour` drawn over the chara's cell centred on
  // picture pixel (x, y): its 32 x 32 pixels (60 x 60 in the picture), the
  // upper half in the colour, the lower half in the image's second colour.
  static bool sprite_at(const Image& image, int x, int y, const std::array<uint8_t, 3>& colour) {
    const std::array<uint8_t, 3> lower = mapdata::fixture::chara_lower(colour);
    return is(image.at(x - 25, y - 25), colour) && is(image.at(x + 25, y - 5), colour) &&
           is(image.at(x - 25, y + 5), lower) && is(image.at(x + 25, y + 25), lower);
  }
  // The run's save.bin; its suspend record used, with its check byte.
  std::string suspended_save() {
    const std::string save = read_file(dir_ / "trx-data" / "files" / "save.bin");
    EXPECT_EQ(save.size(), kSaveSize);
    if (save.size() != kSaveSize) return save;
    const auto byte = [&save](size_t i) { return static_cast<uint8_t>(save[kSaveSuspendAt + i]); };
    EXPECT_EQ(byte(0), kSaveRecordUsed);
    uint8_t sum = 0;
    for (size_t i = 1; i < kSaveSuspendCheckByte; ++i) sum = static_cast<uint8_t>(sum + byte(i));
    EXPECT_EQ(byte(kSaveSuspendCheckByte), sum);
    return save;
  }
  // The game object's field (+0x350d0) in a --gcdump: its banner flag byte
  // (+1457) and its 64 charas of 200 bytes (+0xc68), the event id, cell x,
  // cell y and mapped direction words at 0, 12, 16 and 24.
  static constexpr size_t kDumpField = 0x350d0, kBannerFlag = kDumpField + 1457;
  static constexpr size_t kDumpCharas = kDumpField + 0xc68, kDumpChara = 200, kDumpSize = kDumpCharas + 64 * kDumpChara;
  static constexpr int32_t kPlayerEventId = 77;  // the player's chara
  // The first byte of the field menu object: set while the menu is open.
  static constexpr size_t kMenuOpen = 0x34460;
  static int32_t dump_word(const std::string& dump, size_t at) {
    int32_t v = 0;
    if (at + sizeof v <= dump.size()) std::memcpy(&v, dump.data() + at, sizeof v);
    return v;
  }
  // The dumped chara of the event: cell x, cell y, mapped direction; all -1
  // when no chara holds it.
  static std::array<int32_t, 3> dumped_chara(const std::string& dump, int32_t id) {
    for (size_t c = 0; c < 64; ++c) {
      const size_t at = kDumpCharas + kDumpChara * c;
      if (dump_word(dump, at) == id)
        return {dump_word(dump, at + 12), dump_word(dump, at + 16), dump_word(dump, at + 24)};
    }
    return {-1, -1, -1};
  }
};

// New Game on the title menu: the field's start on story part 0's map 1 at
// the map's own start, the player on its cell facing right; the picture
// with the view following the player: the chips' colours at their cells,
// the walls' tops of layer 1 over the walls, the roof row, the map's
// background colour outside it, the water chip at two of its frames.
TEST_F(FieldRunTest, ANewGameEntersMap1) {
  namespace fx = mapdata::fixture;
  write_files(field_files());
  int code = 0;
  const std::string text =
      new_game(1100, &code, {"--shot", "1090:map.png", "--shot", "1060:water1.png", "--shot", "1068:water2.png"});
  EXPECT_NE(text.find("] f924 SetMapChange(0, 1, -1, 0, 0, 0, 0, 1)\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" LoadMap(1, -1, 0, 0, 0, 0) rand 0\n"), std::string::npos) << text;
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1100);
  EXPECT_NE(text.find(" player layer 0 at (6, 12) facing 3\n"), std::string::npos) << text;
  const Image map = shot("map.png");
  ASSERT_FALSE(map.rgb.empty()) << text;
  EXPECT_TRUE(is(cell(map, 8, 12), fx::sheet_colour(0, fx::kFloor)));
  EXPECT_TRUE(is(cell(map, 3, 9), fx::sheet_colour(0, fx::kFloor)));
  EXPECT_TRUE(is(cell(map, fx::kWallX, 12), fx::sheet_colour(0, fx::kWallTop)));
  EXPECT_TRUE(is(cell(map, 0, 14), fx::sheet_colour(0, fx::kWallTop))) << "the map's edge";
  EXPECT_TRUE(is(cell(map, fx::kRoofLeft + 2, fx::kRoofY), fx::sheet_colour(0, fx::kRoof)));
  EXPECT_TRUE(sprite_at(map, 640, 360, fx::kLeaderColour)) << "the player at the picture's centre";
  EXPECT_TRUE(is(cell(map, fx::kStartX, fx::kStartY - 1), fx::sheet_colour(0, fx::kFloor))) << "nothing above it";
  const std::array<uint8_t, 3> background{0x10, 0x20, 0x30};
  EXPECT_TRUE(is(cell(map, -2, 12), background)) << "outside the map";
  // The water chip's animation: a frame of its four in each shot, another
  // one eight steps on.
  const auto water_frame = [&](const char* name) {
    const Image image = shot(name);
    for (int k = 0; k < 4; ++k)
      if (!image.rgb.empty() && is(cell(image, fx::kWaterX, fx::kWaterY), fx::sheet_colour(0, fx::kWater + k)))
        return k;
    return -1;
  };
  const int first = water_frame("water1.png"), second = water_frame("water2.png");
  EXPECT_GE(first, 0);
  EXPECT_GE(second, 0);
  EXPECT_NE(first, second);
}

// A goto down to the roof row: the player on the cell below the roof in the
// trace and in the dumped chara at the walk's end, facing down; the view
// has followed it and the roof (layer 1) covers its sprite, the floor
// shows above it and a cell to its right lies under the roof too. The menu
// button has faded in at the top right (absent while the banner held it
// back); a tap on it clicks (sound effect 1 at the release, silence since
// the title's music stopped) and the pause darkens the field to black by
// its 8th step, where the menu opens: its open byte clear before the tap,
// set in the dump after the 8th step.
TEST_F(FieldRunTest, TheRoofCoversThePlayerBeneathIt) {
  namespace fx = mapdata::fixture;
  write_files(field_files());
  int code = 0;
  std::vector<std::string> options = {"--goto",   "1000:6:16",     "--shot", "990:start.png", "--shot", "1090:roof.png",
                                      "--gcdump", "1090:roof.bin", "--tap",  "1092:1142:49",  "--wav",  "out.wav"};
  for (int k = 0; k < 4; ++k)
    for (const std::string& o :
         {std::string("--shot"), std::to_string(1100 + 4 * k) + ":dark" + std::to_string(k) + ".png"})
      options.push_back(o);
  for (const char* o : {"--gcdump", "1118:menu.bin"}) options.push_back(o);
  // The scripted walk's keys would turn the controller look on, which hides
  // the touch-only menu button this run looks at; the game's own picture
  // between its side art, unwidened.
  const std::string text = new_game(1120, &code, options, {{"TRX_CONTROLLER_UI", "off"}, {"TRX_WIDESCREEN", "off"}});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1120);
  EXPECT_NE(text.find("script: goto (6, 16) reached at (6, 16), frame "), std::string::npos) << text;
  EXPECT_NE(text.find(" player layer 0 at (6, 16) facing 1\n"), std::string::npos) << text;
  const std::string dump = read_file(dir_ / "roof.bin");
  ASSERT_GE(dump.size(), kDumpSize) << text;
  const std::array<int32_t, 3> player = dumped_chara(dump, kPlayerEventId);
  EXPECT_EQ(player, (std::array<int32_t, 3>{fx::kStartX, fx::kRoofY, 1}));
  const Image start = shot("start.png");
  ASSERT_FALSE(start.rgb.empty()) << text;
  EXPECT_TRUE(sprite_at(start, 640, 360, fx::kLeaderColour)) << "the player before the walk";
  const Image roof = shot("roof.png");
  ASSERT_FALSE(roof.rgb.empty()) << text;
  EXPECT_FALSE(sprite_at(roof, 640, 360, fx::kLeaderColour));
  int covered = 0;
  for (int dy = -28; dy <= 28; dy += 4)
    for (int dx = -28; dx <= 28; dx += 4) covered += is(roof.at(640 + dx, 360 + dy), fx::sheet_colour(0, fx::kRoof));
  EXPECT_EQ(covered, 15 * 15) << "the roof over all of the player's cell";
  EXPECT_TRUE(is(roof.at(640, 360 - 60), fx::sheet_colour(0, fx::kFloor))) << "above the roof";
  EXPECT_TRUE(is(roof.at(640 + 60, 360), fx::sheet_colour(0, fx::kRoof)));

  // The menu button (540, 6), 96 x 40 units: its caption in white and its
  // frame (the border pieces' green) at 1090, neither at 990.
  const auto green = [](const unsigned char* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
  EXPECT_GT(count_in(roof, 540, 6, 636, 46, lit), 50) << "the caption";
  EXPECT_GT(count_in(roof, 540, 6, 636, 46, green), 1000) << "the frame";
  EXPECT_EQ(count_in(roof, 0, 0, 640, 384, green), count_in(roof, 540, 6, 636, 46, green));
  EXPECT_EQ(count_in(start, 540, 6, 636, 46, lit), 0);
  EXPECT_EQ(count_in(start, 540, 6, 636, 46, green), 0);

  // The pause's darkening: the floor's colour dimmer at each shot, black
  // at the 8th step.
  int last = 1000;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Image dark = shot("dark" + std::to_string(k) + ".png");
    ASSERT_FALSE(dark.rgb.empty()) << text;
    const unsigned char* p = dark.at(640, 200);
    const int sum = p[0] + p[1] + p[2];
    EXPECT_LT(sum, last);
    last = sum;
  }
  EXPECT_EQ(last, 0) << "black";
  // The menu object's open byte (GameClass + 0x34460).
  const std::string menu = read_file(dir_ / "menu.bin");
  ASSERT_GE(menu.size(), kDumpSize) << text;
  EXPECT_EQ(dump[kMenuOpen], 0) << "before the tap";
  EXPECT_EQ(menu[kMenuOpen], 1) << "after the pause's 8th step";

  // The WAV: silence from the field's start, then the click's samples from
  // the tap's release (frame 1096, 800 samples a frame).
  const size_t release = 1096;
  EXPECT_NE(text.find("script: touch(2, 0, 1142, 49) at frame " + std::to_string(release) + "\n"), std::string::npos)
      << text;
  expect_sound_effect(kClickSound, 1000, release);
}

// The random walker on the fixed random sequence: the run's GameClass::Rand
// calls (TRX_RAND_LOG) are the sequence's values in order, and the walker's
// cells in the dumps are where its picks put it: each pick Rand(n) with n
// its free directions inside its 6 x 4 rectangle, the r-th of them (up,
// down, left, right) a step (the walker is not solid: no chara or wall
// stops it). The goto takes the player round the wall to (16, 16), from
// where the view shows the walker's rectangle: the walker's and the
// player's sprites at their cells in the last shot.
// The field menu: the menu button opens the main menu at the pause's 8th
// step (frame 1114), its fade at veil 153 (count 2) and after it the entries,
// the money and map 1's name with the hand cursor on entry 2; a tap on the formation entry,
// taps on the party list's rows 0 and 1 swap the slots; back, the suspend
// entry, yes, and a tap on the success message: the wipe to the title, the
// suspend record in save.bin.
TEST_F(FieldRunTest, TheFieldMenuFormationAndSuspend) {
  write_files(field_files());
  int code = 0;
  const std::vector<std::string> options = {
      "--goto",   "1000:6:16",        "--tap",    "1092:1142:49",   "--tap",    "1132:790:337",
      "--tap",    "1150:350:140",     "--tap",    "1160:350:260",   "--tap",    "1180:1160:22",
      "--tap",    "1200:790:416",     "--tap",    "1225:437:420",   "--tap",    "1255:640:360",
      "--gcdump", "1118:fade.bin",    "--gcdump", "1130:open.bin",  "--gcdump", "1156:first.bin",
      "--gcdump", "1170:swapped.bin", "--gcdump", "1190:back.bin",  "--gcdump", "1210:asking.bin",
      "--gcdump", "1235:written.bin", "--gcdump", "1340:title.bin", "--shot",   "1118:fade.png",
      "--shot",   "1130:open.png"};
  const std::string text = new_game(1360, &code, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1360);
  // The menu object (GameClass +214112): open byte, state, its count, mode,
  // sub-state; the main cursor, the formation's cursor and first choice;
  // the party's first two slots.
  struct Menu {
    int32_t open, state, count, mode, sub, cursor, slot, first, party0, party1, scene;
  };
  const auto menu_at = [&](const char* name) {
    const std::string d = read_file(dir_ / name);
    Menu m{};
    if (d.size() < 214112 + 72) return m;
    int32_t v[18];
    std::memcpy(v, d.data() + 214112, sizeof v);
    int32_t p[3];
    std::memcpy(p, d.data() + 136228, sizeof p);
    int32_t scene = 0;
    std::memcpy(&scene, d.data() + 95736, 4);
    return Menu{v[0] & 0xff, v[1], v[2], v[4], v[16], v[8], v[9], v[10], p[1], p[2], scene};
  };
  const Menu fade = menu_at("fade.bin"), open = menu_at("open.bin");
  EXPECT_EQ((std::array<int32_t, 4>{fade.open, fade.state, fade.count, fade.mode}),
            (std::array<int32_t, 4>{1, 0, 2, 0}));
  EXPECT_EQ((std::array<int32_t, 4>{open.state, open.mode, open.sub, open.cursor}),
            (std::array<int32_t, 4>{1, 0, 0, 2}));
  const Menu first = menu_at("first.bin"), swapped = menu_at("swapped.bin");
  EXPECT_EQ((std::array<int32_t, 4>{first.mode, first.sub, first.first, first.party0}),
            (std::array<int32_t, 4>{7, 1, 0, 0}));
  EXPECT_EQ((std::array<int32_t, 4>{swapped.sub, swapped.first, swapped.party0, swapped.party1}),
            (std::array<int32_t, 4>{0, -1, -1, 0}))
      << "slots 0 and 1 swapped";
  EXPECT_EQ(menu_at("back.bin").mode, 0);
  const Menu asking = menu_at("asking.bin"), written = menu_at("written.bin"), title = menu_at("title.bin");
  EXPECT_EQ((std::array<int32_t, 3>{asking.mode, asking.sub, asking.cursor}), (std::array<int32_t, 3>{9, 1, 8}));
  EXPECT_EQ(written.sub, 2);
  EXPECT_EQ(title.open, 0);
  EXPECT_EQ(title.scene, 1) << "the title";
  // The shots: the ten entries' column and the money's digit dimmed to 2/5
  // in the fade.
  const Image dim = shot("fade.png"), lit_menu = shot("open.png");
  ASSERT_FALSE(dim.rgb.empty()) << text;
  ASSERT_FALSE(lit_menu.rgb.empty()) << text;
  const auto sum = [](const Image& image, double x0, double y0, double x1, double y1) {
    int64_t n = 0;
    for (int y = py(y0); y < py(y1); ++y)
      for (int x = px(x0); x < px(x1); ++x) n += image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2];
    return static_cast<double>(n);
  };
  const double ratio = sum(dim, 340, 44, 460, 254) / sum(lit_menu, 340, 44, 460, 254);
  EXPECT_GT(ratio, 0.35);
  EXPECT_LT(ratio, 0.45);
  const auto green = [](const unsigned char* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
  for (int k = 0; k < 10; ++k) EXPECT_GT(count_in(lit_menu, 340, 44 + 21 * k, 460, 64 + 21 * k, green), 100) << k;
  EXPECT_GT(count_in(lit_menu, 450, 270, 570, 286, lit), 10) << "the money";
  EXPECT_EQ(count_in(dim, 450, 270, 570, 286, lit), 0);
  // Map 1's name at layout 36 (330, 300), from its left edge.
  EXPECT_GT(count_in(lit_menu, 330, 300, 400, 320, lit), 30) << "Plains";
  EXPECT_EQ(count_in(lit_menu, 400, 300, 480, 320, lit), 0) << "a short name";
  EXPECT_EQ(count_in(dim, 330, 300, 480, 320, lit), 0);
  // The hand cursor (interface image 1's hand, 16 x 16 units) left of entry
  // 2 (layout 53: y 86, 20 high), nowhere else.
  const auto hand = [](const unsigned char* p) { return is(p, mapdata::fixture::kHandColour); };
  const int at_entry = count_in(lit_menu, 326, 76, 356, 100, hand);
  EXPECT_GT(at_entry, 700) << "the hand at entry 2";
  EXPECT_EQ(count_in(lit_menu, 0, 0, 640, 384, hand), at_entry);
  suspended_save();
}

TEST_F(FieldRunTest, TheRandomWalkerFollowsTheFixedSequence) {
  namespace fx = mapdata::fixture;
  write_files(field_files());
  // The walker picks every 48 frames from frame 972: a dump 28 frames after
  // each of seven picks, the last one with the shot.
  const std::vector<int> dumps = {1000, 1048, 1096, 1144, 1192, 1240, 1288, 1528};
  std::vector<std::string> options = {"--goto", "1000:16:16", "--shot", "1528:walker.png"};
  for (int frame : dumps)
    for (const std::string& o :
         {std::string("--gcdump"), std::to_string(frame) + ":w" + std::to_string(frame) + ".bin"})
      options.push_back(o);
  int code = 0;
  const std::string text = new_game(1530, &code, options, {{"TRX_RAND_LOG", "1"}});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1530);
  EXPECT_NE(text.find("script: goto (16, 16) reached at (16, 16), frame "), std::string::npos) << text;

  // Every call: the LCG's next value (seed x 1103515245 + 12345 from 1),
  // bits 16-30, modulo n (0 below n = 2).
  struct Call {
    uint32_t n, out;
    int frame;
  };
  std::vector<Call> calls;
  uint32_t seed = 1;
  for (size_t at = text.find("rand-fixed 1: "); at != std::string::npos; at = text.find("\nrand-fixed ", at + 1)) {
    unsigned count = 0, n = 0, out = 0;
    int frame = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + (text[at] == '\n'), "rand-fixed %u: Rand(%u) -> %u frame %d", &count, &n,
                          &out, &frame),
              4);
    ASSERT_EQ(count, calls.size() + 1) << "no call left out of the log";
    seed = seed * 1103515245u + 12345u;
    EXPECT_EQ(out, n < 2 ? 0 : ((seed >> 16) & 0x7fffu) % n) << "call " << count;
    calls.push_back({n, out, frame});
  }
  ASSERT_FALSE(calls.empty()) << text;

  // The walker's picks: its calls after its appearance (the field's first
  // two calls after the load, the two charas' first waits) with n of 2 to 4;
  // the player's steps draw Rand(1).
  const size_t load = text.find(" LoadMap(1, -1, 0, 0, 0, 0) rand ");
  ASSERT_NE(load, std::string::npos) << text;
  int load_frame = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + text.rfind("] f", load) + 3, "%d", &load_frame), 1);
  const auto step_of = [](int d) {
    return std::array<int, 2>{d == 2 ? -1 : d == 3 ? 1 : 0, d == 0 ? -1 : d == 1 ? 1 : 0};
  };
  const auto inside = [](int x, int y) {
    return x >= fx::kWalkerX && x < fx::kWalkerX + 6 && y >= fx::kWalkerY && y < fx::kWalkerY + 4;
  };
  struct Pick {
    int frame, x, y;  // the cell it walks to
  };
  std::vector<Pick> picks;
  int x = fx::kWalkerX, y = fx::kWalkerY, waits = 0;
  for (const Call& c : calls) {
    if (c.frame < load_frame) continue;
    if (waits < 2) {
      ++waits;
      continue;
    }
    if (c.n < 2) continue;
    std::vector<int> free;
    for (int d = 0; d < 4; ++d)
      if (inside(x + step_of(d)[0], y + step_of(d)[1])) free.push_back(d);
    ASSERT_EQ(c.n, free.size()) << "the walker's directions on (" << x << ", " << y << ") at frame " << c.frame;
    x += step_of(free[c.out])[0];
    y += step_of(free[c.out])[1];
    picks.push_back({c.frame, x, y});
  }
  std::string pick_text;
  for (const Pick& p : picks)
    pick_text += " f" + std::to_string(p.frame) + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  ASSERT_GE(picks.size(), 4u) << pick_text;
  // Each dump: the cell of the last pick (a step walked for 20 frames at
  // most), none in the frames before it.
  for (int frame : dumps) {
    SCOPED_TRACE(frame);
    const std::string dump = read_file(dir_ / ("w" + std::to_string(frame) + ".bin"));
    ASSERT_GE(dump.size(), kDumpSize) << text;
    std::array<int32_t, 3> want{fx::kWalkerX, fx::kWalkerY, 0};
    for (const Pick& p : picks) {
      if (p.frame > frame) break;
      ASSERT_LT(p.frame, frame - 20) << "a dump during a step:" << pick_text;
      want = {p.x, p.y, 0};
    }
    const std::array<int32_t, 3> got = dumped_chara(dump, fx::kWalkerId);
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]);
  }
  // The last shot: the view on the player at the picture's centre, the
  // walker's two-tone image on its cell.
  const std::string last = read_file(dir_ / "w1528.bin");
  const std::array<int32_t, 3> walker = dumped_chara(last, fx::kWalkerId);
  const std::array<int32_t, 3> player = dumped_chara(last, kPlayerEventId);
  ASSERT_EQ(player[0], 16);
  ASSERT_EQ(player[1], 16);
  const Image image = shot("walker.png");
  ASSERT_FALSE(image.rgb.empty()) << text;
  EXPECT_TRUE(sprite_at(image, 640, 360, fx::kLeaderColour)) << "the player";
  EXPECT_TRUE(sprite_at(image, 640 + 60 * (walker[0] - 16), 360 + 60 * (walker[1] - 16), fx::kWalkerColour))
      << "the walker on (" << walker[0] << ", " << walker[1] << ")";
}

// A drag on the slide pad: pressed left of the player, slid 120 pixels to
// the right and held there 40 frames; the pad steers the player right cell
// after cell until the wall stops it, and it stays there after the release.
// While held, the pad is drawn on its centre at its image set's size: the
// 128-unit base, its right highlight, the knob pushed right to its reach
// (half the base less 18 units), all at alpha 160.
TEST_F(FieldRunTest, TheSlidePadWalksThePlayerToTheWall) {
  namespace fx = mapdata::fixture;
  write_files(field_files());
  int code = 0;
  const std::string text = new_game(
      1120, &code, {"--drag", "1000:400:500:520:500:10:40", "--gcdump", "1118:pad.bin", "--shot", "1030:held.png"},
      kUnwidened);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1120);
  const size_t press = text.find("script: touch(0, 0, 400, 500) at frame 1000\n");
  ASSERT_NE(press, std::string::npos) << text;
  EXPECT_NE(text.find(" slidepad pressed 1 shown 1 tracking 1 ", press), std::string::npos) << text;
  size_t at = press;
  for (int x = fx::kStartX + 1; x < fx::kWallX; ++x) {
    at = text.find(" player layer 0 at (" + std::to_string(x) + ", 12) facing 3\n", at);
    EXPECT_NE(at, std::string::npos) << x << "\n" << text;
  }
  EXPECT_EQ(text.find("at (10, 12)"), std::string::npos) << "into the wall";
  EXPECT_EQ(text.find(" player layer 0 at (", press), text.find(" player layer 0 at (7, 12) facing 3\n", press))
      << "the first step to the right";
  const std::string dump = read_file(dir_ / "pad.bin");
  ASSERT_GE(dump.size(), kDumpSize) << text;
  EXPECT_EQ(dumped_chara(dump, kPlayerEventId), (std::array<int32_t, 3>{fx::kWallX - 1, fx::kStartY, 3}));

  // The pad's centre in the trace: the press's point in logical units.
  const size_t last = text.rfind(" slidepad pressed 1 shown 1 tracking 1 ", text.find("] f1030 "));
  ASSERT_NE(last, std::string::npos) << text;
  int fx0 = 0, fy0 = 0, cx = 0, cy = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + last, " slidepad pressed 1 shown 1 tracking 1 finger (%d, %d) centre (%d, %d)",
                        &fx0, &fy0, &cx, &cy),
            4);
  EXPECT_EQ((std::array<int, 4>{fx0, fy0, cx, cy}), (std::array<int, 4>{256, 267, 192, 267}));
  // A pixel of the colours (the topmost first) each drawn at alpha 160
  // over any opaque one.
  const auto drawn = [](const unsigned char* p, std::initializer_list<std::array<uint8_t, 3>> colours) {
    const double a = 160.0 / 255.0;
    for (size_t k = 0; k < 3; ++k) {
      double low = 0, rest = 1;
      for (const std::array<uint8_t, 3>& c : colours) {
        low += rest * a * c[k];
        rest *= 1 - a;
      }
      if (p[k] < low - 2 || p[k] > low + rest * 255 + 2) return false;
    }
    return true;
  };
  const Image held = shot("held.png");
  ASSERT_FALSE(held.rgb.empty()) << text;
  const auto pixel = [&](int dx, int dy) { return held.at(px(cx + dx), py(cy + dy)); };
  // Probes in units from the centre: outside the base, on it, on the knob
  // over it, and on the knob over the right highlight (x 32-64).
  enum Layers { kOutside, kBase, kKnob, kKnobOnHighlight };
  struct Probe {
    int dx, dy;
    Layers layers;
  };
  const Probe probes[] = {
      {-60, -40, kBase},
      {60, -60, kBase},
      {-60, 60, kBase},
      {0, 0, kBase},
      {22, 0, kBase},
      {30, 24, kBase},
      {0, -60, kBase},
      {-68, -40, kOutside},
      {0, -68, kOutside},
      {0, 68, kOutside},
      {70, 0, kOutside},
      {28, 0, kKnob},
      {40, -18, kKnob},
      {62, 0, kKnobOnHighlight},
      {48, 10, kKnobOnHighlight},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "(" << p.dx << ", " << p.dy << ")");
    const unsigned char* c = pixel(p.dx, p.dy);
    const std::string rgb = std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
    EXPECT_EQ(drawn(c, {fx::kPadBaseColour}), p.layers == kBase) << rgb;
    EXPECT_EQ(drawn(c, {fx::kPadKnobColour, fx::kPadBaseColour}), p.layers == kKnob) << rgb;
    EXPECT_EQ(drawn(c, {fx::kPadKnobColour, fx::kPadHighlightColour, fx::kPadBaseColour}), p.layers == kKnobOnHighlight)
        << rgb;
  }
}

// A scripted map change on the title menu loads map 2; the script passes
// layer -1, so the map is entered at its own start.
TEST_F(FieldRunTest, AScriptedMapChangeEntersMap2) {
  write_files(field_files());
  const int code = run(1000, {"--tap", "780:640:360", "--map", "880:2:3:4:2"}, {{"TRX_HOOKS", "1"}});
  const std::string text = log();
  EXPECT_NE(text.find("] f880 SetMapChange(0, 2, -1, 3, 4, 2, 0, 0)\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" LoadMap(2, -1, 3, 4, 2, 0) rand 0\n"), std::string::npos) << text;
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1000);
}

// Map 2's event script, entered by a scripted map change: the sound effect
// and the story message at the bottom with its speaker's plate and text; a
// tap closes it and the yes/no list opens; a tap on yes sets flag F1[10]
// (in the game object's field) and the thanker's chara appears. The data
// set leaves out the title's music, so that the WAV holds the sound effect
// alone.
TEST_F(FieldRunTest, Map2sEventAsksAndIsAnsweredYes) {
  namespace fx = mapdata::fixture;
  std::vector<PackFile> files = field_files();
  files.erase(std::remove_if(files.begin(), files.end(), [](const PackFile& f) { return f.name == "sound/snd00_001"; }),
              files.end());
  write_files(files);
  const int code = run(1100, {"--tap",          "780:640:360",   "--map",        "880:2:3:4:2",  "--shot",
                              "940:window.png", "--tap",         "950:640:600",  "--shot",       "1010:list.png",
                              "--tap",          "1030:1094:200", "--shot",       "1090:yes.png", "--gcdump",
                              "1010:list.bin",  "--gcdump",      "1090:yes.bin", "--wav",        "out.wav"},
                       {{"TRX_HOOKS", "1"}});
  const std::string text = log();
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1100);
  const size_t message = text.find(" boot 3 line 1/5 op 00 MESSAGE: ");
  ASSERT_NE(message, std::string::npos) << text;
  EXPECT_LT(text.find(" boot 3 line 0/5 op 36 SE_PLAY: "), message);
  const size_t tap = text.find("script: touch(0, 0, 640, 600) at frame 950\n");
  ASSERT_NE(tap, std::string::npos) << text;
  EXPECT_NE(text.find(" boot 3 line 2/5 op 3b YES_NO: ", tap), std::string::npos) << "once the window closed";
  const size_t yes = text.find("script: touch(0, 0, 1094, 200) at frame 1030\n");
  ASSERT_NE(yes, std::string::npos) << text;
  EXPECT_NE(text.find(" boot 3 line 3/5 op 04 FLAG: ", yes), std::string::npos) << "the yes answer's line";

  // Pixels of the picture's rectangle (its part inside the picture) that
  // pass `test`.
  const auto pixels = [](const Image& image, int x0, int y0, int x1, int y1, auto test) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, image.w); ++x) n += test(image.at(x, y)) ? 1 : 0;
    return n;
  };
  // The 16:9 picture widens the windows by 22 units on each side: the
  // window at the bottom (picture rows 549-717) across the whole picture,
  // its text from x 20 to 620, under the speaker's plate at the left edge
  // (rows 482-546, x -22 to 138), both with their white text.
  const Image window = shot("window.png");
  ASSERT_FALSE(window.rgb.empty()) << text;
  EXPECT_GT(pixels(window, 0, 482, px(138), 546, lit), 50) << "the plate's name";
  EXPECT_GT(pixels(window, px(20), 549, px(620), 717, lit), 50) << "the text";
  EXPECT_EQ(pixels(window, 0, 0, 1280, 170, lit), 0) << "nothing at the top";
  // The page icon (interface part 149, 16 x 16 units) centred on (646, 380)
  // or two units higher as it bobs: pixels of its colour, green over the
  // window's blue (its right part lies over the window's frame), there and
  // nowhere else.
  const auto icon = [](const unsigned char* p) { return p[1] > p[0] + 50 && p[1] > p[2] + 40; };
  EXPECT_GT(pixels(window, px(630), py(362), px(662), py(396), icon), 400) << "the page icon";
  EXPECT_EQ(pixels(window, 0, 0, 1280, 720, icon), pixels(window, px(630), py(362), px(662), py(396), icon));
  // The question at the top, the list at the right (22 units further
  // right), the bottom window gone.
  const Image list = shot("list.png");
  ASSERT_FALSE(list.rgb.empty()) << text;
  EXPECT_GT(pixels(list, px(20), 0, px(620), 170, lit), 50) << "the question";
  EXPECT_EQ(pixels(list, 0, 549, 1280, 717, lit), 0) << "the bottom window closed";
  EXPECT_NE(list.at(1135, 266)[2], window.at(1135, 266)[2]) << "the list over the map";
  // Its captions (system messages 1 and 2) in white on its two rows, no
  // page icon while it asks.
  EXPECT_GT(pixels(list, 1052, 190, 1212, 250, lit), 50) << "yes";
  EXPECT_GT(pixels(list, 1052, 280, 1212, 340, lit), 50) << "no";
  EXPECT_EQ(pixels(window, 1052, 174, 1212, 358, lit), 0) << "no list with the window";
  // (The list's frames come from the same interface image: its colour
  // there only.)
  EXPECT_EQ(pixels(list, 0, 0, 1280, 720, icon), pixels(list, 1049, 170, 1217, 362, icon));
  EXPECT_EQ(pixels(list, px(630), py(362), px(662), py(396), icon), 0);
  // Yes: the list and the question gone, the thanker drawn on its cell
  // beside the player. Map 2 (12 x 10 cells) is drawn from picture pixel
  // (430, 150), the view held at its edges.
  const Image answered = shot("yes.png");
  ASSERT_FALSE(answered.rgb.empty()) << text;
  EXPECT_EQ(pixels(answered, 192, 0, 1088, 170, lit), 0) << "the question closed";
  const auto map2_cell = [](int x, int y) { return std::pair<int, int>{430 + 60 * x + 30, 150 + 60 * y + 30}; };
  const auto [thanker_x, thanker_y] = map2_cell(fx::kThankerX, fx::kThankerY);
  const auto [player_x, player_y] = map2_cell(3, 3);
  EXPECT_TRUE(sprite_at(answered, thanker_x, thanker_y, fx::kThankerColour)) << "the new chara";
  EXPECT_TRUE(sprite_at(answered, player_x, player_y, fx::kLeaderColour)) << "the player";
  EXPECT_TRUE(sprite_at(list, player_x, player_y, fx::kLeaderColour)) << "the player before the answer";
  EXPECT_TRUE(is(list.at(thanker_x, thanker_y), fx::sheet_colour(1, fx::kGrass & 0xFF))) << "no thanker yet";
  // Flag F1[10]: bit 10 of the field's first shared flag word (+58488).
  const std::string dump = read_file(dir_ / "yes.bin");
  ASSERT_GE(dump.size(), kDumpSize) << text;
  EXPECT_NE(dump_word(dump, kDumpField + 58488) & (1 << fx::kAskFlag), 0);
  // The thanker's chara appeared (flag 0x4000 of its flags word, +72) once
  // the flag was set, not before.
  const auto appeared = [](const std::string& d) {
    for (size_t c = 0; c < 64; ++c) {
      const size_t at = kDumpCharas + kDumpChara * c;
      if (dump_word(d, at) == fx::kThankerId) return (dump_word(d, at + 72) & 0x4000) != 0;
    }
    ADD_FAILURE() << "no chara holds the thanker";
    return false;
  };
  const std::string before = read_file(dir_ / "list.bin");
  ASSERT_GE(before.size(), kDumpSize) << text;
  EXPECT_EQ(dump_word(before, kDumpField + 58488) & (1 << fx::kAskFlag), 0);
  EXPECT_FALSE(appeared(before));
  EXPECT_TRUE(appeared(dump));

  // The WAV: silence after the title tap's click (sound effect 1 at frame
  // 780, a quarter second), then the sound effect's samples from the frame
  // of its SE_PLAY line (884: 800 samples a frame).
  const size_t se_frame = 884;
  EXPECT_NE(text.find("] f" + std::to_string(se_frame) + " event 0 id 3 boot 3 line 0/5 op 36 SE_PLAY: "),
            std::string::npos)
      << text;
  expect_sound_effect(fx::kAskSound, 820, se_frame);
}

// Map 1's entry cut inside its event section: the load is refused, the run
// goes on.
TEST_F(FieldRunTest, AMapCutInItsEventSectionIsRefused) {
  std::vector<PackFile> files = field_files();
  mapdata::Entry map1 = mapdata::build(mapdata::fixture::map1());
  map1.bytes.resize(map1.event_at.at(1) + 10);
  std::vector<gamedata::MapIndexEntry> entries = {{1, static_cast<uint32_t>(map1.bytes.size())}};
  files.push_back({"core/story00.bin", bytes_of(gamedata::map_index(1, 1, 4, {entries}))});
  files.push_back({"core/map00_00.bin", bytes_of(map1.bytes)});
  write_files(files);
  int code = 0;
  const std::string text = new_game(1100, &code);
  EXPECT_NE(text.find(" LoadMap(1, -1, 0, 0, 0, 0) rand 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("game data: map 1: its entry does not fit its data, not entered\n"), std::string::npos) << text;
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1100);
}

// The key walk to the right stops at the wall (the player on the cells
// before it, facing right), the goto walks round the wall's foot to the
// cell beyond it, the virtual pad's stick walks it up; the suspend record
// written once the control is free holds the player's words.
TEST_F(FieldRunTest, TheFieldIsWalkedSuspendedAndContinued) {
  namespace fx = mapdata::fixture;
  write_files(field_files());
  int code = 0;
  const std::string text = new_game(1300, &code,
                                    {"--key", "1000:right:60", "--goto", "1060:12:16", "--key", "1250:stick-up:20",
                                     "--gcdump", "954:entered.bin", "--shot", "1055:wall.png"},
                                    {{"TRX_VIRTUAL_PAD", "1"}});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1300);
  size_t at = 0;
  for (int x = fx::kStartX + 1; x < fx::kWallX; ++x) {
    at = text.find(" player layer 0 at (" + std::to_string(x) + ", 12) facing 3\n", at);
    EXPECT_NE(at, std::string::npos) << x << "\n" << text;
  }
  EXPECT_EQ(text.find("at (10, 12)"), std::string::npos) << "into the wall";
  EXPECT_NE(text.find("script: goto (12, 16) from (9, 12) at frame 1060\n"), std::string::npos) << text;
  EXPECT_NE(text.find("script: goto (12, 16) reached at (12, 16), frame "), std::string::npos) << text;
  EXPECT_NE(text.find(" player layer 0 at (9, 16) facing 1\n"), std::string::npos) << "down the wall's side";
  // Stopped before the wall, the view has followed the player: the cell
  // right of the picture's centre is the wall's top, four cells on (where the
  // wall stood from the start cell) the floor.
  const Image wall = shot("wall.png");
  ASSERT_FALSE(wall.rgb.empty()) << text;
  EXPECT_TRUE(is(wall.at(640 + 60, 360), fx::sheet_colour(0, fx::kWallTop)));
  EXPECT_TRUE(is(wall.at(640 - 60, 360), fx::sheet_colour(0, fx::kFloor)));
  EXPECT_TRUE(is(wall.at(640 + 4 * 60, 360), fx::sheet_colour(0, fx::kFloor)));
  EXPECT_TRUE(is(wall.at(640 + 60, 360 + 3 * 60), fx::sheet_colour(0, fx::kFloor))) << "below the wall's foot";
  // The virtual pad's stick held up: the player turns up and walks north.
  const size_t stick = text.find("script: key stick-up down at frame 1250\n");
  ASSERT_NE(stick, std::string::npos) << text;
  EXPECT_NE(text.find(" player layer 0 at (12, 15) facing 0\n", stick), std::string::npos) << text;
  const size_t up = text.find(" facing 0\n");
  ASSERT_GT(up, 8u);
  EXPECT_EQ(text.substr(up - 8, 8), "(12, 16)") << "turned on its cell first";

  // The stick walk's last cell.
  EXPECT_NE(text.find(" player layer 0 at (12, 14) facing 0\n"), std::string::npos) << text;

  // The suspend record: used, its check byte, the player's chara (record
  // 0): event id 77, on layer 0 at the start cell, facing right.
  const std::string save = suspended_save();
  ASSERT_EQ(save.size(), kSaveSize);
  const auto byte = [&save](size_t i) { return static_cast<uint8_t>(save[kSaveSuspendAt + i]); };
  constexpr size_t kPlayer = 15196;  // the resume block: chara 0's words
  const auto half = [&](size_t i) { return byte(kPlayer + i) << 8 | byte(kPlayer + i + 1); };
  EXPECT_EQ(half(0), 77) << "event id";
  EXPECT_EQ(byte(kPlayer + 3), 0) << "layer";
  EXPECT_EQ(half(4), fx::kStartX);
  EXPECT_EQ(half(6), fx::kStartY);
  EXPECT_EQ(byte(kPlayer + 10), fx::kStartDir);

  // A second run on that save continues from the title. The field's map
  // change resumes map 1 with the player on the
  // saved cell and facing, the event charas on their saved cells (dumped two
  // frames after the field's first step, before the walker's first wait has
  // run out) and no map name banner.
  // Shots of the menu button's place in the field's first steps and after.
  const int early[] = {1104, 1112, 1120, 1128};
  std::vector<std::string> options = {"--gcdump", "1104:resumed.bin", "--shot", "1196:menu.png"};
  for (int f : early)
    for (const std::string& o : {std::string("--shot"), std::to_string(f) + ":early" + std::to_string(f) + ".png"})
      options.push_back(o);
  const std::string resumed = continue_run(save, 1200, &code, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << resumed;
  expect_run_files(1200);
  EXPECT_EQ(resumed.find("outside the data file"), std::string::npos) << "a file the data set lacks\n" << resumed;
  const size_t change = resumed.find(" SetMapChange(2, 1, 0, 6, 12, 3, 1, 1)\n");
  ASSERT_NE(change, std::string::npos) << resumed;
  EXPECT_NE(resumed.find(" player layer 0 at (6, 12) facing 3\n", change), std::string::npos) << resumed;
  const std::string dump = read_file(dir_ / "resumed.bin");
  ASSERT_GE(dump.size(), kDumpSize) << resumed;
  EXPECT_EQ(dump[kBannerFlag], 0) << "no banner";
  // No banner holds the menu button back here: it is absent while the
  // field's step counter is below 16 (shots within 29 frames of the load,
  // 16 steps of 30 ms), then fades in.
  const size_t load = resumed.find(" LoadMap(1, 0, 6, 12, 3, 1) rand ", change);
  ASSERT_NE(load, std::string::npos) << resumed;
  int load_frame = 0;
  ASSERT_EQ(std::sscanf(resumed.c_str() + resumed.rfind("] f", load) + 3, "%d", &load_frame), 1);
  const auto green = [](const unsigned char* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
  for (int f : early) {
    SCOPED_TRACE(f);
    ASSERT_GE(f, load_frame);
    ASSERT_LT(f, load_frame + 29);
    const Image image = shot("early" + std::to_string(f) + ".png");
    ASSERT_FALSE(image.rgb.empty()) << resumed;
    EXPECT_EQ(count_in(image, 540, 6, 636, 46, lit), 0);
    EXPECT_EQ(count_in(image, 540, 6, 636, 46, green), 0);
  }
  const Image menu = shot("menu.png");
  ASSERT_FALSE(menu.rgb.empty()) << resumed;
  EXPECT_GT(count_in(menu, 540, 6, 636, 46, lit), 50) << "the caption";
  EXPECT_GT(count_in(menu, 540, 6, 636, 46, green), 1000) << "the frame";
  const std::string entered = read_file(dir_ / "entered.bin");
  ASSERT_GT(entered.size(), kBannerFlag);
  EXPECT_EQ(entered[kBannerFlag], 1) << "the new game's entry two frames in: the banner is due";
  constexpr size_t kRecord = 70;  // a chara's words in the resume block
  for (int16_t id : {fx::kWalkerId, fx::kStanderId}) {
    SCOPED_TRACE(id);
    const size_t r = kRecord * static_cast<size_t>(id);  // from the player's record
    ASSERT_EQ(half(r), id) << "the map's event order";
    const std::array<int32_t, 3> c = dumped_chara(dump, id);
    EXPECT_EQ(c[0], half(r + 4));
    EXPECT_EQ(c[1], half(r + 6));
  }

  // The walker's record damaged (Slot 200, ImageSlot 90, command count 99)
  // under a right check byte: the continue resumes inside the bounds and the
  // field goes on (the player steps right).
  std::string bad = save;
  const size_t walker = kSaveSuspendAt + kPlayer + kRecord * fx::kWalkerId;
  bad[walker + 2] = static_cast<char>(90);    // ImageSlot
  bad[walker + 33] = static_cast<char>(200);  // Slot
  bad[walker + 51] = static_cast<char>(99);   // CommandCount
  uint8_t sum = 0;
  for (size_t i = 1; i < kSaveSuspendCheckByte; ++i) sum = static_cast<uint8_t>(sum + bad[kSaveSuspendAt + i]);
  bad[kSaveSuspendAt + kSaveSuspendCheckByte] = static_cast<char>(sum);
  const std::string damaged = continue_run(bad, 1170, &code, {"--key", "1140:right:12"});
  ASSERT_EQ(code, 0) << damaged;
  expect_run_files(1170);
  EXPECT_NE(damaged.find(" player layer 0 at (7, 12) facing 3\n"), std::string::npos) << damaged;
}

}  // namespace

namespace {

using namespace e2e;

// The field's data set with a first battle: the formation file (story 0's
// formation 1, two enemies), the enemies' records (flag byte 2: no
// first-strike roll) and names, the background and the enemies' images, the
// system messages of the battle's widgets.
class BattleRunTest : public FieldRunTest {
 protected:
  static constexpr int kFormation = 1;
  static constexpr std::array<uint8_t, 3> kBackground{40, 90, 160}, kEnemyA{230, 120, 30}, kEnemyB{90, 200, 60};
  // The formation's enemies: ids 0 and 2, at their logical places.
  static constexpr int kEnemyAX = 100, kEnemyAY = 110, kEnemyBX = 180, kEnemyBY = 190;
  // The encounter effect: kind 2 plays field effect 44 (group 6), a square
  // of 15 steps, the length of the plain transition.
  // Member 0's place in layout mode 0: base x 400, y 80.
  static constexpr int kMemberX = 400, kMemberY = 80;
  static constexpr uint8_t kEncountKind = 2;
  static constexpr size_t kFieldEffects = 6, kEncountEffect = 44;
  static constexpr uint32_t kEncountLength = 15;
  static constexpr float kEffectX = -192, kEffectY = -96, kEffectSize = 64;

  // The field's master data with jobs without a battle look of their own
  // (the members show their own) and passive abilities that guard against
  // nothing (a member's guard bits are the timed statuses it carries into a
  // battle).
  static gamedata::MasterDataBuilder battle_master() {
    gamedata::MasterDataBuilder master = field_master();
    master.section(gamedata::kJobWord, gamedata::table_section({gamedata::job_fields({}), gamedata::job_fields({})}));
    master.section(gamedata::kPassiveWord,
                   gamedata::table_section({gamedata::passive_fields({}), gamedata::passive_fields({})}));
    return master;
  }
  std::vector<PackFile> battle_files() {
    std::vector<PackFile> files = field_files();
    gamedata::MasterDataBuilder master = battle_master();
    gamedata::EnemyFields a;
    a.level = 3;
    a.hp = 120;
    a.money = 10;
    a.flags = 2;
    a.model = 0;
    gamedata::EnemyFields b = a;
    b.hp = 80;
    b.model = 1;
    master.section(gamedata::kEnemyWord, gamedata::table_section({gamedata::enemy_fields(a), gamedata::absent_enemy(),
                                                                  gamedata::enemy_fields(b)}));
    formation_test::Record first;
    first.enemies = {{0, kEnemyAX, kEnemyAY, 0}, {2, kEnemyBX, kEnemyBY, 0}};
    std::vector<const formation_test::Record*> story0(kFormation + 1, nullptr);
    story0[kFormation] = &first;
    const std::vector<std::vector<std::string>> system = battle_messages();
    // Map 3's event starts the music and chooses encounter effect kind 2
    // (ENCOUNT_EFFECT): the fixture library's kind tables keep the player
    // out of the zoomed map and fill white from step 6, and the field
    // effect 44 it plays (a square over the map) sets the length.
    mapdata::Map map3 = mapdata::fixture::map3();
    map3.events[0].lines.insert(map3.events[0].lines.end() - 1, std::vector<uint8_t>{116, kEncountKind, 0, 0});
    std::vector<std::pair<int, std::vector<uint8_t>>> maps = field_maps();
    maps.emplace_back(mapdata::fixture::kMap3, mapdata::build(map3).bytes);
    const std::vector<PackFile> map_pack = map_files(maps);
    std::vector<std::vector<efc_test::Effect>> effects = effect_groups();
    effects[kFieldEffects].resize(kEncountEffect + 1);
    effects[kFieldEffects][kEncountEffect] =
        efc_test::solid_square(kEffectX, kEffectY, kEffectSize, {1, 0, 1, 1}, kEncountLength);
    // Effect 0 (variant 0), the numbers over a hit battler: five image
    // layers of the model file's animation 6/0, each showing a digit cell,
    // placed from the battler's object (anchor value 1, centred).
    efc_test::Effect digits = battle_test::display_effect(kDigitLayers, kDigitsLength, kAnimeContent);
    digits.anchors = {{1, 1, 1, 1}};
    for (efc_test::Layer& l : digits.layers)
      if (l.kind == 0) l.tracks[1] = efc_test::Track{{{0, 0, 0}}};
    effects[0] = {digits};
    files.push_back({"core/effect.bin", bytes_of(battle_test::effect_pack(effects).bytes)});
    files.insert(files.end(), map_pack.begin(), map_pack.end());
    files.insert(
        files.end(),
        {
            {"core/master.bin", bytes_of(master.build().bytes)},
            {"core/battle0.bin", formation_test::build({{story0}}).str()},
            {"message.bin",
             bytes_of(gamedata::MessageFileBuilder{}
                          .section(gamedata::kSystemMessageWord, gamedata::message_section(system))
                          .section(gamedata::kMemberNameWord, gamedata::message_section({{"Ann"}, {"Bob"}}))
                          .section(gamedata::kEnemyNameWord, gamedata::message_section({{"Slime"}, {""}, {"Bat"}}))
                          .build())},
            {"core/model.bin", bytes_of(member_models().bytes)},
            {"btl/bg00_00", solid_icp(kBackground, kBackgroundW, kBackgroundH, 512, 256)},
            {"btl/enemy000_00", solid_icp(kEnemyA, 32, 32, 32, 32)},
            {"btl/enemy001_00", solid_icp(kEnemyB, 32, 32, 32, 32)},
        });
    return files;
  }
  // The system messages of the title, the field and the battle's widgets.
  static std::vector<std::vector<std::string>> battle_messages() {
    std::vector<std::vector<std::string>> system = title_messages(503);
    system[19] = {"PAUSE"};
    system[469] = {"Pause"};
    system[470] = {"Escape"};
    system[471] = {"Auto"};
    system[502] = {"Cancel"};
    return system;
  }
  // The members' model file: section 0, entry 0 (the look's pose) an
  // animation blob whose animations 0-13 each show the member's 32 x 32
  // image (image list entry 0) standing on the control's point.
  // Section 6, entry 0: the number effect's animation, one part whose
  // image the number display sets.
  static battle_test::Pack member_models() {
    const anm_test::Anime still{{{1, {{0, -16, -32}}}}, {}};
    const std::vector<anm_test::Anime> animes(14, still);
    std::vector<std::vector<anm_test::Blob>> sections(kNumberSection + 1);
    sections[0] = {anm_test::build({0}, {{0, 0, 0, 32, 32}}, animes)};
    sections[kNumberSection] = {battle_test::anime_with_images({{-1, -1}})};
    return battle_test::anime_pack(sections);
  }
  static constexpr int kDigitLayers = 5, kNumberSection = 6;
  static constexpr int16_t kAnimeContent = 2;
  // The numbers' length: the battle waits for them before it commits a hit.
  static constexpr uint32_t kDigitsLength = 40;
  // An ICP image of w x h pixels of one colour in a tw x th texture.
  static std::string solid_icp(const std::array<uint8_t, 3>& colour, int w, int h, int tw, int th) {
    std::vector<uint8_t> stream;
    for (int k = 0; k < 256; ++k) {
      for (uint8_t c : colour) stream.push_back(c);
      stream.push_back(255);
    }
    stream.resize(stream.size() + static_cast<size_t>(tw) * th, 0);
    return icp_file(1, w, h, tw, th, icp_png(stream));
  }
  // The background: drawn 4 wider than its image, centred (at full size
  // over (160, 96) - (480, 288)).
  static constexpr int kBackgroundW = 316, kBackgroundH = 192;
  // The battle object's words the run pokes: the wait flags and count, the
  // HP of battler 0 (the 13 battler records from +424, 2,112 bytes each, HP
  // at +48), the mode the battle ends into, the phase request.
  static constexpr int kWaitFlags = 32244, kWaitCount = 32248, kBattlerHp = 424 + 48, kEndMode = 35760,
                       kPhaseRequest = 28140;
  // A --gcdump's scene number and members (member 0's HP at +280, its
  // maximum at +496).
  static constexpr size_t kDumpScene = 0x175f8, kDumpMembers = 106880, kMemberHp = 280, kMemberMaxHp = 496;
  // A --gcdump's member EXP (+0x38 of the member) and the money of item bag 0.
  static constexpr size_t kMemberExp = 0x38, kDumpMoney = 136328;
  // The battle's battleFlags2 word and its front screen effect (flags, steps
  // left at +20, length at +24); the escape's sound effect.
  static constexpr int kStateFlags = 32236, kFrontEffect = 168, kEscapeSound = 11;
  // The acting table's first entry and the command queue's head; the
  // first enemy's (battler 5) HP and hit record's HP change.
  static constexpr int kActing = 33080, kQueueHead = 32856, kEnemyHp = 424 + 5 * 2112 + 48,
                       kEnemyHitHp = 424 + 5 * 2112 + 200;
  // The number display's cell of `digit` beside the Slime: its colour of
  // texture 2 in a cell of at least 13 x 13 units right of the Slime, and
  // no other digit's colour there.
  static void expect_digit_cell(const Image& image, int digit) {
    namespace fx = mapdata::fixture;
    const auto colour = [](int d) {
      return [d](const unsigned char* p) { return is(p, fx::kDigitColours[static_cast<size_t>(d)]); };
    };
    const double x0 = kEnemyAX, y0 = kEnemyAY - 40, x1 = kEnemyAX + 120, y1 = kEnemyAY + 60;
    EXPECT_GT(count_in(image, x0, y0, x1, y1, colour(digit)), 13 * 1.875 * 13 * 1.875) << "digit " << digit;
    for (int d = 0; d < 10; ++d) {
      if (d != digit) {
        EXPECT_EQ(count_in(image, x0, y0, x1, y1, colour(d)), 0) << "digit " << d;
      }
    }
  }
  // The battle data set with formation 2, the Slime alone (12 HP, 100 EXP,
  // 10 money, 5 AP), and the party's command: the leader's job has one
  // ability slot and the start data puts command ability 1, "Attack" (the
  // physical attack, kind 1, on one enemy), in it.
  static constexpr int kCommandFormation = 2;
  std::vector<PackFile> command_files() {
    std::vector<PackFile> files = battle_files();
    gamedata::MasterDataBuilder master = battle_master();
    gamedata::EnemyFields slime;
    slime.hp = 12;
    slime.money = 10;
    slime.exp = 100;
    slime.ap = 5;
    slime.flags = 2;
    master.section(gamedata::kEnemyWord, gamedata::table_section({gamedata::enemy_fields(slime)}));
    // Level 2 lies beyond the Slime's EXP, so that the member keeps all of
    // it (the EXP stops at the last level's).
    master.section(gamedata::kLevelWord, gamedata::level_section({{30, 5, 10, 0}, {42, 8, 11, 200}}));
    gamedata::JobFields job;
    job.slots = 1;
    master.section(gamedata::kJobWord, gamedata::table_section({gamedata::job_fields(job), gamedata::job_fields(job)}));
    gamedata::CommandFields attack;
    attack.name = "Attack";
    attack.target_flags = 0x04;
    attack.kind = 1;
    attack.wait = 100;
    master.section(gamedata::kCommandWord,
                   gamedata::table_section({gamedata::command_fields({}), gamedata::command_fields(attack)}));
    formation_test::Record alone;
    alone.enemies = {{0, kEnemyAX, kEnemyAY, 0}};
    std::vector<const formation_test::Record*> story0(kCommandFormation + 1, nullptr);
    story0[kCommandFormation] = &alone;
    gamedata::StartMember leader;
    leader.summary_index = static_cast<uint8_t>(mapdata::fixture::kLeaderImage);
    leader.abilities[0] = 1;
    files.insert(
        files.end(),
        {{"core/master.bin", bytes_of(master.build().bytes)},
         {"core/battle0.bin", formation_test::build({{story0}}).str()},
         {"core/start.bin", bytes_of(gamedata::start_data_file({leader, gamedata::StartMember{}}, 0, {}))},
         {"message.bin",
          bytes_of(gamedata::MessageFileBuilder{}
                       .section(gamedata::kSystemMessageWord, gamedata::message_section(battle_messages()))
                       .section(gamedata::kMemberNameWord, gamedata::message_section({{"Ann"}, {"Bob"}}))
                       .section(gamedata::kEnemyNameWord, gamedata::message_section({{"Slime"}}))
                       .section(gamedata::kCommandTextWord, gamedata::message_section({{"", ""}, {"Attack", "Strike"}}))
                       .build())}});
    return files;
  }
  // The value the run's --bpeek logged for the battle object's offset at
  // the frame (the word as a signed value); kNotPeeked when it logged none.
  static constexpr int64_t kNotPeeked = INT64_MIN;
  static int64_t peeked(const std::string& text, int offset, int frame) {
    char head[64];
    std::snprintf(head, sizeof head, "script: battle+%#x = ", offset);
    const std::string tail = " at frame " + std::to_string(frame) + "\n";
    for (size_t p = text.find(head); p != std::string::npos; p = text.find(head, p + 1)) {
      const size_t end = text.find('\n', p);
      if (end == std::string::npos) break;
      const std::string line = text.substr(p, end + 1 - p);
      if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        return static_cast<int32_t>(static_cast<uint32_t>(std::stoull(line.substr(std::strlen(head)), nullptr, 0)));
    }
    return kNotPeeked;
  }
  // Sound effect 10 (the pause): a tenth of a second of the test tones.
  std::vector<uint8_t> pause_se_ = sound_files::ogg_encode(4800, 2, 48000, sound_files::tones(48000));
  // BGM 37 (the victory music): two seconds of a tone of its own on each
  // channel.
  std::vector<uint8_t> victory_bgm_ = sound_files::ogg_encode(96000, 2, 48000, [](int channel, int frame) {
    return static_cast<float>(0.3 * std::sin(2 * M_PI * (channel == 0 ? 330 : 495) * frame / 48000.0));
  });
};

// A first battle from the field: on map 3 with its music and encounter
// effect kind 2, the scripted battle of formation 1; the encounter
// transition zooms the map under its effect with the player on top and
// fills white, the battle's set-up frame is white, the entry flash fades
// out over the zoomed background (1.25 at step 0, drawn from step 1 on)
// while the enemies brighten, then the main phase: the party walks in to
// its place, the enemy and party windows. The schedule is held by
// wait bit 1 and its count (the turn flow is not reached); a tap on the tab
// slides the side list out, a tap on its pause button pauses the battle
// under the veil and its window, a tap resumes it. A poke of the leader's
// HP and the end phase requested: the HP is the member's back on the
// field. The WAV: the field music up to the battle's start, silence in the
// battle, the pause's sound effect.
TEST_F(BattleRunTest, AFirstBattleFromTheField) {
  std::vector<PackFile> files = battle_files();
  files.push_back({"sound/snd02_010", bytes_of(pause_se_)});
  write_files(files);
  // Frames: the battle asked for at 1000, its set-up step drawn at 1037,
  // entry step c (1-10) drawn at 1036 + 2c and the frame after it, the main
  // phase from 1058. The battle object's pokes: the wait flags and count,
  // member 0's battler's HP, the mode the battle ends into (the field, 3;
  // nothing in the game sets it for a scripted battle), the phase request.
  const std::string hp = std::to_string(kBattlerHp), end_mode = std::to_string(kEndMode),
                    request = std::to_string(kPhaseRequest);
  int code = 0;
  const std::string text =
      new_game(1320, &code, {"--map",    "960:3",
                             "--battle", "1000:1",
                             "--wav",    "out.wav",
                             "--shot",   "999:field.png",
                             "--shot",   "1005:encount1.png",
                             "--shot",   "1011:encount2.png",
                             "--shot",   "1017:encount3.png",
                             "--shot",   "1037:setup.png",
                             "--shot",   "1038:flash.png",
                             "--shot",   "1046:step4.png",
                             "--shot",   "1052:step7.png",
                             "--shot",   "1056:step10.png",
                             "--bpoke",  "1045:" + std::to_string(kWaitFlags) + ":4:2",
                             "--bpoke",  "1045:" + std::to_string(kWaitCount) + ":4:100000",
                             "--shot",   "1066:walking.png",
                             "--shot",   "1080:windows.png",
                             "--gcdump", "1080:battle.bin",
                             "--tap",    "1090:1184:619",  // the tab, (610, 330)
                             "--shot",   "1105:list.png",
                             "--tap",    "1110:1139:619",  // the slid list's pause button, (586, 330)
                             "--shot",   "1125:paused.png",
                             "--tap",    "1140:640:360",
                             "--shot",   "1160:resumed.png",
                             "--bpeek",  "1165:" + std::to_string(kWaitFlags),
                             "--bpeek",  "1165:28136",
                             "--bpoke",  "1170:" + hp + ":4:17",
                             "--bpoke",  "1170:" + end_mode + ":4:3",
                             "--bpoke",  "1180:" + request + ":4:4",
                             "--gcdump", "1300:field.bin"},
               kUnwidened);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1320);
  EXPECT_NE(text.find("script: battle formation 1 (FieldClass::SetNextMode(0x40000)) at frame 1000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("script: battle+0x7df4 = 0x2 at frame 1165\n"), std::string::npos) << "the schedule held";
  EXPECT_NE(text.find("script: battle+0x6de8 = 0x2 at frame 1165\n"), std::string::npos) << "the main phase";
  const size_t ended = text.find("script: battle+0x6dec (4) = 0x4 at frame 1180\n");
  ASSERT_NE(ended, std::string::npos) << text;
  EXPECT_NE(text.find(" SetMapChange(3, 3, -1, 0, 0, 0, 1, 0)\n", ended), std::string::npos) << "the field's return";

  // The encounter transition of kind 2: the map zooms in (its left edge on
  // row 320 moves left) under the effect's square, the player stays on top
  // at its size at the centre, the white fill begins after step 6; then
  // the white set-up frame.
  const Image field = shot("field.png"), encount1 = shot("encount1.png"), encount2 = shot("encount2.png"),
              encount3 = shot("encount3.png"), setup = shot("setup.png");
  ASSERT_FALSE(field.rgb.empty() || encount1.rgb.empty() || encount2.rgb.empty() || encount3.rgb.empty()) << text;
  const unsigned char* map_colour = field.at(px(500), py(320));
  const auto map_left = [map_colour](const Image& image) {
    for (int x = px(0); x < px(640); ++x)
      if (std::equal(map_colour, map_colour + 3, image.at(x, py(320)))) return x;
    return -1;
  };
  const int left0 = map_left(field), left1 = map_left(encount1), left2 = map_left(encount2);
  EXPECT_GT(left0, px(100));
  EXPECT_LT(left1, left0) << "zoomed";
  EXPECT_LT(left2, left1 - 20) << "zooming";
  const auto square = [](const unsigned char* c) { return c[0] == 255 && c[1] == 0 && c[2] == 255; };
  // The square centred on the effect's point (from the picture's centre).
  const double sx = 320 + kEffectX - kEffectSize / 2, sy = 192 + kEffectY - kEffectSize / 2;
  EXPECT_EQ(count_in(field, sx, sy, sx + kEffectSize, sy + kEffectSize, square), 0);
  for (const Image* image : {&encount1, &encount2}) {
    EXPECT_GT(count_in(*image, sx + 2, sy + 2, sx + kEffectSize - 2, sy + kEffectSize - 2, square),
              (kEffectSize - 4) * 1.875 * (kEffectSize - 4) * 1.875 * 0.95)
        << "the effect";
    EXPECT_FALSE(square(image->at(px(sx - 2), py(sy + 32))));
    // The player: the field's pixels around the centre, unchanged.
    int moved = 0;
    for (int y = py(170); y < py(214); y += 2)
      for (int x = px(296); x < px(344); x += 2)
        moved += !std::equal(field.at(x, y), field.at(x, y) + 3, image->at(x, y));
    EXPECT_EQ(moved, 0) << "the player at its size";
  }
  const unsigned char *far0 = field.at(px(20), py(300)), *far2 = encount2.at(px(20), py(300)),
                      *far3 = encount3.at(px(20), py(300));
  EXPECT_TRUE(std::equal(far0, far0 + 3, far2)) << "no white yet";
  for (int c = 0; c < 3; ++c) {
    EXPECT_GT(far3[c], far0[c] + 10) << "the white fill";
    EXPECT_LT(far3[c], 250);
  }
  EXPECT_EQ(count_in(setup, 0, 0, 640, 384, [](const unsigned char* c) { return !is_white(c); }), 0);

  // The background's left, top and right edges (its bottom lies under the
  // windows): inside them the picture differs from its value at (20, 20),
  // outside it does not.
  const auto expect_background = [](const Image& image, int x0, int y0, int x1) {
    const unsigned char* far = image.at(px(20), py(20));
    const auto same = [far](const unsigned char* c) { return c[0] == far[0] && c[1] == far[1] && c[2] == far[2]; };
    EXPECT_FALSE(same(image.at(px(x0 + 2), py(y0 + 2))));
    EXPECT_FALSE(same(image.at(px(x1 - 2), py(y0 + 2))));
    EXPECT_TRUE(same(image.at(px(x0 - 2), py(y0 + 10))));
    EXPECT_TRUE(same(image.at(px(x1 + 2), py(y0 + 10))));
    EXPECT_TRUE(same(image.at(px(x0 + 10), py(y0 - 2))));
  };
  // Step 1: zoom 1.225 of the 320 x 192 drawing, from (124, 74) to x 516.
  const Image flash = shot("flash.png");
  ASSERT_FALSE(flash.rgb.empty()) << text;
  expect_background(flash, 124, 74, 516);
  EXPECT_GT(flash.at(px(20), py(20))[0], 200) << "the flash";
  // Step 10 and the main phase: full size from (160, 96) to x 480, the flash
  // gone.
  const Image entered = shot("step10.png"), windows = shot("windows.png");
  expect_background(entered, 160, 96, 480);
  expect_background(windows, 160, 96, 480);
  EXPECT_TRUE(is_black(windows.at(px(20), py(20))));
  EXPECT_TRUE(is(windows.at(px(320), py(150)), kBackground));

  // The enemies at their places, brightening through the entry, every
  // channel alike: each shot's pixel with the flash (the picture's value
  // over black) taken out, as a share of the enemy's colour.
  const auto share = [](const Image& image, int x, int y, const std::array<uint8_t, 3>& colour, int c) {
    const double flash_level = image.at(px(20), py(20))[0] / 255.0;
    return (image.at(px(x), py(y))[c] - 255.0 * flash_level) / (1.0 - flash_level) / colour[c];
  };
  EXPECT_TRUE(is(windows.at(px(kEnemyAX + 16), py(kEnemyAY + 16)), kEnemyA));
  EXPECT_TRUE(is(windows.at(px(kEnemyBX + 16), py(kEnemyBY + 16)), kEnemyB));
  const Image step4 = shot("step4.png"), step7 = shot("step7.png");
  struct Enemy {
    int x, y;
    std::array<uint8_t, 3> colour;
  };
  for (const Enemy& e : {Enemy{kEnemyAX + 16, kEnemyAY + 16, kEnemyA}, Enemy{kEnemyBX + 16, kEnemyBY + 16, kEnemyB}}) {
    const double red4 = share(step4, e.x, e.y, e.colour, 0), red7 = share(step7, e.x, e.y, e.colour, 0);
    EXPECT_LT(red4, red7 - 0.15) << e.x;
    EXPECT_LT(red7, 0.9) << e.x;
    for (int c = 1; c < 3; ++c) {
      EXPECT_NEAR(share(step4, e.x, e.y, e.colour, c), red4, 0.06) << e.x << " channel " << c;
      EXPECT_NEAR(share(step7, e.x, e.y, e.colour, c), red7, 0.06) << e.x << " channel " << c;
    }
  }

  // The party walking in from the right edge to member 0's place (base x
  // 400, its image 32 wide standing on the point): the leader's look, the
  // field's player image, in both shots; none of it before the main phase.
  const Image walking = shot("walking.png");
  const unsigned char* look = field.at(px(320), py(184));
  const auto member_left = [look](const Image& image) {
    for (int x = px(0); x < px(640); ++x)
      if (std::equal(look, look + 3, image.at(x, py(56)))) return x;
    return -1;
  };
  EXPECT_EQ(member_left(entered), -1);
  EXPECT_GT(member_left(walking), px(500));
  EXPECT_LT(member_left(walking), px(600));
  EXPECT_NEAR(member_left(windows), px(kMemberX - 16), 2);
  EXPECT_TRUE(std::equal(look, look + 3, windows.at(px(kMemberX + 12), py(kMemberY - 28))));
  EXPECT_TRUE(std::equal(field.at(px(320), py(200)), field.at(px(320), py(200)) + 3,
                         windows.at(px(kMemberX + 12), py(kMemberY - 8))));
  EXPECT_TRUE(is_black(windows.at(px(kMemberX + 20), py(kMemberY - 16))));

  // The windows: the enemies' names on the left, the member's name and HP
  // in the party window; the side list's captions only once it slid out.
  EXPECT_GT(count_in(windows, 4, 280, 100, 298, lit), 30) << "Slime";
  EXPECT_GT(count_in(windows, 4, 300, 100, 318, lit), 30) << "Bat";
  EXPECT_GT(count_in(windows, 176, 280, 250, 298, lit), 30) << "Ann";
  EXPECT_GT(count_in(windows, 300, 280, 420, 298, lit), 30) << "HP";
  EXPECT_EQ(count_in(windows, 176, 300, 560, 380, lit), 0) << "one member";
  const Image list = shot("list.png");
  EXPECT_EQ(count_in(windows, 540, 280, 636, 380, lit), 0);
  EXPECT_GT(count_in(list, 540, 312, 636, 347, lit), 30) << "the pause button";

  // Paused: the veil darkens the battle, the window (240, 168, 160, 48)
  // holds system message 19; resumed, the veil is gone.
  const Image paused = shot("paused.png"), resumed = shot("resumed.png");
  ASSERT_FALSE(paused.rgb.empty()) << text;
  for (int c = 0; c < 3; ++c) EXPECT_LT(paused.at(px(kEnemyAX + 16), py(kEnemyAY + 16))[c], kEnemyA[c] / 2 + 1) << c;
  EXPECT_GT(count_in(paused, 240, 168, 400, 216, lit), 30) << "PAUSE";
  EXPECT_TRUE(is(resumed.at(px(kEnemyAX + 16), py(kEnemyAY + 16)), kEnemyA));
  EXPECT_EQ(count_in(resumed, 240, 168, 400, 216, lit), 0);

  // The leader's HP: 30 in the battle, the poked 17 back on the field.
  const std::string in_battle = read_file(dir_ / "battle.bin"), after = read_file(dir_ / "field.bin");
  ASSERT_GE(after.size(), kDumpMembers + kMemberMaxHp + 4) << text;
  ASSERT_GE(in_battle.size(), after.size()) << text;
  EXPECT_EQ(dump_word(in_battle, kDumpScene), 4);
  EXPECT_EQ(dump_word(in_battle, kDumpMembers + kMemberHp), 30);
  EXPECT_EQ(dump_word(after, kDumpScene), 3);
  EXPECT_EQ(dump_word(after, kDumpMembers + kMemberHp), 17);
  EXPECT_EQ(dump_word(after, kDumpMembers + kMemberMaxHp), 30);

  // The WAV (48000 frames a second, 800 a loop frame): the field music up
  // to the battle, silence in it until the tab's click (sound effect 1, at
  // the tap's release), the pause's sound effect.
  const std::string wav = read_file(dir_ / "out.wav");
  ASSERT_GT(wav.size(), 44u + 4u * 800 * 1200) << text;
  const auto heard = [&wav](int from, int to) {
    for (size_t k = 44 + 4u * 800 * static_cast<size_t>(from); k < 44 + 4u * 800 * static_cast<size_t>(to); ++k)
      if (wav[k] != 0) return true;
    return false;
  };
  EXPECT_TRUE(heard(970, 1030)) << "the field music";
  EXPECT_FALSE(heard(1040, 1090)) << "stopped by the battle";
  EXPECT_TRUE(heard(1090, 1100)) << "the tab's click";
  EXPECT_TRUE(heard(1112, 1124)) << "sound effect 10 at the pause";
}

// The event script's name input reached through --name-entry on the field:
// the name screen (mode 15) with its caption and the line under the name
// field; a tap opens the host's on-screen entry (Japanese, the game's
// language here), on which --key clicks on the first two keys of the kana
// page type "あか" and Enter accepts; OK stores it as member 0's name and
// closes the menu. The entry's keys at 1280 x 720: 78 x 56 pixels from
// (220, 228), 84 apart.
TEST_F(FieldRunTest, TheNameEntryStoresATypedName) {
  std::vector<PackFile> files = field_files();
  std::vector<std::vector<std::string>> story(61, std::vector<std::string>{"", ""});
  story[0] = {"hello", "ann"};
  story[20] = {"<cha0>", ""};
  story[60] = {"Name the hero", ""};
  std::vector<gamedata::LayoutEntry> layout = gamedata::field_menu_layout();
  const auto at = [&layout](int id, uint8_t type, int16_t param, uint16_t x, int16_t y, uint16_t w, int16_t h) {
    if (layout.size() <= static_cast<size_t>(id)) layout.resize(static_cast<size_t>(id) + 1);
    layout[static_cast<size_t>(id)] = gamedata::LayoutEntry{type, param, x, y, 0, 0, w, h, 0};
  };
  at(347, gamedata::kLayoutWindow, 0, 40, 40, 560, 300);
  at(349, gamedata::kLayoutWindow, 0, 60, 56, 520, 40);
  at(350, gamedata::kLayoutUserText, 0, 70, 68, 500, 16);
  at(353, gamedata::kLayoutWindow, 0, 60, 110, 120, 140);
  at(351, gamedata::kLayoutAnimation, 0, 80, 130, 80, 100);
  at(352, 0, 0, 220, 150, 240, 32);
  at(354, 0, 354, 200, 280, 120, 40);
  at(355, 0, 355, 360, 280, 120, 40);
  files.push_back({"core/smes00.bin", bytes_of(gamedata::story_message_file(story))});
  files.push_back({"core/layout.bin", bytes_of(gamedata::layout_file(layout))});
  write_files(files);
  int code = 0;
  const std::string text =
      new_game(1300, &code,
               {"--name-entry", "1100:0", "--shot", "1150:name.png", "--tap", "1160:640:120", "--key",
                "1180:click-259-256:3", "--key", "1190:click-343-256:3", "--key", "1200:sc-40:3", "--gcdump",
                "1225:typed.bin", "--tap", "1230:790:562", "--gcdump", "1260:stored.bin"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1300);
  const Image name = shot("name.png");
  ASSERT_FALSE(name.rgb.empty()) << text;
  EXPECT_GT(count_in(name, 70, 68, 570, 84, lit), 30) << "the caption";
  EXPECT_GT(count_in(name, 220, 182, 460, 183, lit), 300) << "the line under the name field";
  EXPECT_EQ(count_in(name, 220, 190, 460, 200, lit), 0);
  // The menu object (GameClass +214112): mode, sub-state and the edited
  // text (+1456); member 0's name (GameClass +106880).
  const auto menu_text = [](const std::string& d) {
    return d.size() > 214112 + 1456 + 37 ? std::string(d.data() + 214112 + 1456) : std::string("<short dump>");
  };
  const auto member_name = [](const std::string& d) {
    return d.size() > 106880 + 48 ? std::string(d.data() + 106880) : std::string("<short dump>");
  };
  const std::string typed = read_file(dir_ / "typed.bin"), stored = read_file(dir_ / "stored.bin");
  EXPECT_EQ(dump_word(typed, 214112 + 16), 15) << "the name screen";
  EXPECT_EQ(dump_word(typed, 214112 + 64), 0) << "the entry ended";
  EXPECT_EQ(menu_text(typed), "\xE3\x81\x82\xE3\x81\x8B") << text;
  EXPECT_NE(member_name(typed), menu_text(typed)) << "not stored before OK";
  EXPECT_EQ(member_name(stored), "\xE3\x81\x82\xE3\x81\x8B") << text;
  EXPECT_EQ(dump_word(stored, 214112) & 0xff, 0) << "the menu closed";
}

}  // namespace

namespace {

// The world-map pause (the field's mode 0x30007) on map 1 with three places
// of kind 2 (a fixed event at the map's middle, order 0, the stander, order
// 1, and one at cell (2, 2), order 2): menu mode 16 with the map image, the
// corner place's marker in the kind's colour and the list, then the first row
// chosen by two taps, the map easing until its position is the target that
// centres the place at zoom 2 (the fixture library's default).
TEST_F(FieldRunTest, TheWorldMapCentresAChosenPlace) {
  namespace fx = mapdata::fixture;
  constexpr int kPlaceX = fx::kMapW / 2, kPlaceY = fx::kMapH / 2;
  constexpr int kImageW = 420, kImageH = 216;
  mapdata::Map map1 = fx::map1();
  mapdata::Event place = mapdata::fixed_event(60, kPlaceX, kPlaceY);
  place.header[47] = 2;  // named by story message 0, as the stander
  map1.events.push_back(place);
  mapdata::Event corner = mapdata::fixed_event(61, 2, 2);
  corner.header[47] = 2;
  corner.header[51] = 2;
  map1.events.push_back(corner);
  for (mapdata::Event& e : map1.events)
    if ((e.header[0] << 8 | e.header[1]) == fx::kStanderId) {
      e.header[47] = 2;
      e.header[51] = 1;
    }
  std::vector<PackFile> files = field_files();
  std::erase_if(files, [](const PackFile& f) {
    return f.name == "message.bin" || f.name == "core/story00.bin" || f.name == "core/map00_00.bin" ||
           f.name == "core/fielddata.bin";
  });
  std::vector<uint8_t> system = fx::system_record();
  system[197] = 255, system[198] = 0, system[199] = 255;  // place kind 2 in magenta
  files.push_back({"core/fielddata.bin", bytes_of(system)});
  files.push_back({"message.bin",
                   bytes_of(gamedata::MessageFileBuilder{}
                                .section(gamedata::kSystemMessageWord, gamedata::message_section(title_messages(503)))
                                .build())});
  const std::vector<PackFile> maps = map_files({{fx::kMap1, mapdata::build(map1).bytes},
                                                {fx::kMap2, mapdata::build(fx::map2()).bytes},
                                                {fx::kCommonMap, mapdata::build(fx::fixture_common_events()).bytes}});
  files.insert(files.end(), maps.begin(), maps.end());
  files.push_back({"wmap0000", icp_file(1, kImageW, kImageH, 32, 32, icp_png(fx::chara_stream({200, 180, 40})))});
  write_files(files);
  const std::string row = std::to_string(40 + 492 * 1.875) + ":" + std::to_string(74 * 1.875);
  int code = 0;
  const std::string text =
      new_game(1300, &code,
               {"--field-mode", "1100:196615", "--shot", "1140:map.png", "--gcdump", "1140:open.bin", "--tap",
                "1150:" + row, "--tap", "1170:" + row, "--gcdump", "1280:eased.bin"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  const std::string open = read_file(dir_ / "open.bin"), eased = read_file(dir_ / "eased.bin");
  const auto f32 = [](const std::string& d, size_t at) {
    float v = 0;
    if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
    return v;
  };
  EXPECT_EQ(dump_word(open, kMenuOpen) & 0xff, 1);
  EXPECT_EQ(dump_word(open, kMenuOpen + 16), 16) << "mode 16";
  EXPECT_EQ(dump_word(open, kMenuOpen + 3148), 3) << "three places";
  EXPECT_EQ(f32(open, kMenuOpen + 3168), 2.0f);
  // Centred: 192 - the place's screen point at zoom 2, within -384 .. 0.
  const double x = (18.0 + kPlaceX * (kImageW - 36.0) / fx::kMapW) * 2.0 * 384.0 / kImageW;
  const double y = (18.0 + kPlaceY * (kImageH - 36.0) / fx::kMapH) * 2.0 * 384.0 / kImageH;
  const float tx = f32(eased, kMenuOpen + 3176), ty = f32(eased, kMenuOpen + 3180);
  EXPECT_NEAR(tx, std::clamp(192.0 - x, -384.0, 0.0), 1e-3);
  EXPECT_NEAR(ty, std::clamp(192.0 - y, -384.0, 0.0), 1e-3);
  EXPECT_EQ(f32(eased, kMenuOpen + 3160), tx) << "the position eased to the target";
  EXPECT_EQ(f32(eased, kMenuOpen + 3164), ty);
  // The shot: the map image in its area, the list's rows and the tabs lit.
  const Image shot_image = shot("map.png");
  ASSERT_FALSE(shot_image.rgb.empty()) << text;
  const auto coloured = [](const unsigned char* p) { return p[0] + p[1] + p[2] > 90; };
  EXPECT_GT(count_in(shot_image, 10, 10, 374, 374, coloured), 10000) << "the map image";
  EXPECT_GT(count_in(shot_image, 396, 56, 600, 140, lit), 10) << "the rows' names";
  EXPECT_GT(count_in(shot_image, 388, 2, 640, 42, coloured), 100) << "the tabs";
  // The corner place's marker: 4 x 4 units at its screen point (79.7, 128),
  // the map drawn 22 units further left on the 16:9 picture.
  const auto magenta = [](const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; };
  EXPECT_GT(count_in(shot_image, 54, 124, 66, 136, magenta), 20) << "the marker";
  EXPECT_EQ(count_in(shot_image, 100, 150, 300, 350, magenta), 0);
}

using namespace e2e;

// An escape: a tap on the tab slides the side list out, a tap on its
// Escape switch; the escape's schedule state sets battleFlags2 0x400, the
// party runs off with sound effect 11, the front fade darkens the battle in
// 15 steps, and the battle ends into the field (the end mode poked to 3, as
// for the first battle): the field's return, the field scene in the dump.
TEST_F(BattleRunTest, AnEscapeEndsTheBattleOnTheField) {
  std::vector<PackFile> files = battle_files();
  files.push_back({"sound/snd02_011", sound_files::wav(se_pcm(kEscapeSound), 2, 48000)});
  write_files(files);
  const std::string flags2 = std::to_string(kStateFlags), front = std::to_string(kFrontEffect);
  std::vector<std::string> options = {"--map",          "960:3",          "--battle",
                                      "1000:1",         "--wav",          "out.wav",
                                      "--tap",          "1090:1184:619",  // the tab, (610, 330)
                                      "--tap",          "1110:1139:683",  // the Escape switch, (586, 364)
                                      "--bpeek",        "1160:" + flags2, "--bpeek",
                                      "1175:" + flags2, "--bpoke",        "1175:" + std::to_string(kEndMode) + ":4:3",
                                      "--gcdump",       "1300:field.bin"};
  // The front fade's flags, steps left and length while it runs.
  for (int f = 1208; f <= 1236; f += 4)
    for (int k = 0; k < 3; ++k) {
      options.push_back("--bpeek");
      options.push_back(std::to_string(f) + ":" + std::to_string(kFrontEffect + (k == 0 ? 0 : k == 1 ? 20 : 24)));
    }
  for (const char* shot : {"1160:running.png", "1212:fading.png", "1236:faded.png"}) {
    options.push_back("--shot");
    options.push_back(shot);
  }
  int code = 0;
  const std::string text = new_game(1320, &code, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1320);
  EXPECT_EQ(peeked(text, kStateFlags, 1160), 0x1) << "escaping";
  EXPECT_EQ(peeked(text, kStateFlags, 1175), 0x401) << "escaped";
  // The front fade: in use and fading (3), 15 steps, the steps left falling
  // to 0, then fading alone (2): the battle no longer waits for it.
  std::vector<int64_t> left;
  for (int f = 1208; f <= 1236; f += 4) {
    SCOPED_TRACE(f);
    EXPECT_EQ(peeked(text, kFrontEffect + 24, f), 15) << "the fade's length";
    left.push_back(peeked(text, kFrontEffect + 20, f));
  }
  EXPECT_EQ(peeked(text, kFrontEffect, 1208), 3);
  EXPECT_EQ(left.back(), 0);
  EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend())) << "steps left fall";
  EXPECT_GT(left[1], left[4]);
  // The picture darkens: the background dimmer while fading, near black
  // once faded.
  const Image running = shot("running.png"), fading = shot("fading.png"), faded = shot("faded.png");
  ASSERT_FALSE(running.rgb.empty() || fading.rgb.empty() || faded.rgb.empty()) << text;
  const auto level = [](const Image& image) {
    const unsigned char* p = image.at(px(320), py(150));
    return p[0] + p[1] + p[2];
  };
  EXPECT_LT(level(fading), level(running));
  EXPECT_LT(level(faded), level(fading));
  EXPECT_LT(level(faded), 30);
  // Back on the field.
  EXPECT_NE(text.find(" SetMapChange(3, 3, -1, 0, 0, 0, 1, 0)\n"), std::string::npos) << "the field's return";
  const std::string after = read_file(dir_ / "field.bin");
  ASSERT_GE(after.size(), kDumpScene + 4) << text;
  EXPECT_EQ(dump_word(after, kDumpScene), 3);
  // The WAV: the taps' clicks end by frame 1130; the escape's sound effect
  // as the party starts to run (the schedule's first escape step).
  expect_sound_effect(kEscapeSound, 1130, 1162);
}

}  // namespace

// A shop opened by an event's SHOP command: on map 4, entered after a new
// game, the event adds 1,000 to the money and opens the item shop of items
// 1 and 2; a tap on the first ware (under the cursor) buys it, a tap on the
// quantity's plus makes two and a tap on OK pays for both. The picture
// shows the shop over the field; the game object holds the money and the
// bag's count after the purchase.
TEST_F(FieldRunTest, AnEventsShopSellsTwoItems) {
  namespace fx = mapdata::fixture;
  constexpr int32_t kPrice = 30;
  std::vector<PackFile> files = field_files();
  gamedata::MasterDataBuilder master = field_master();
  std::vector<gamedata::Record> items;
  for (uint32_t price : {5u, static_cast<uint32_t>(kPrice), 70u}) {
    gamedata::Record r = gamedata::item_fields(24);
    for (int k = 0; k < 4; ++k) r.fixed[1 + k] = static_cast<uint8_t>(price >> (24 - 8 * k));
    items.push_back(r);
  }
  master.section(gamedata::kItemWord, gamedata::table_section(items));
  std::vector<std::pair<int, std::vector<uint8_t>>> maps = field_maps();
  maps.emplace_back(fx::kMap4, mapdata::build(fx::map4()).bytes);
  const std::vector<PackFile> map_pack = map_files(maps);
  files.insert(files.end(), map_pack.begin(), map_pack.end());
  files.push_back({"core/master.bin", bytes_of(master.build().bytes)});
  files.push_back({"core/layout.bin", bytes_of(gamedata::layout_file(gamedata::field_shop_layout()))});
  write_files(files);
  // The first ware's row (layout 339: rows from (22, 54), 44 high), the
  // plus (403) and OK (405) buttons, in the picture's pixels.
  const std::string row = std::to_string(px(268)) + ":" + std::to_string(py(76));
  const std::string plus = std::to_string(px(320)) + ":" + std::to_string(py(220));
  const std::string ok = std::to_string(px(390)) + ":" + std::to_string(py(270));
  int code = 0;
  const std::string text = new_game(
      1240, &code,
      {"--map", "960:4", "--shot", "1030:shop.png", "--tap", "1040:" + row, "--gcdump", "1070:quantity.bin", "--tap",
       "1080:" + plus, "--tap", "1120:" + ok, "--shot", "1200:bought.png", "--gcdump", "1200:bought.bin"});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  // The game object: the menu open in the shop (mode 13, +16), the money of
  // bag 0 (+136328) and its count of item 1 (+137012 + 4).
  constexpr size_t kMenuMode = kMenuOpen + 16, kSubState = kMenuOpen + 64, kMoney = 136328, kCounts = 137012;
  const std::string quantity = read_file(dir_ / "quantity.bin");
  ASSERT_GE(quantity.size(), kDumpSize) << text;
  EXPECT_EQ(quantity[kMenuOpen], 1) << text;
  EXPECT_EQ(dump_word(quantity, kMenuMode), 13);
  EXPECT_EQ(dump_word(quantity, kSubState), 2) << "the quantity after the tap on the ware";
  EXPECT_EQ(dump_word(quantity, kMoney), fx::kShopMoney);
  const std::string bought = read_file(dir_ / "bought.bin");
  ASSERT_GE(bought.size(), kDumpSize) << text;
  EXPECT_EQ(dump_word(bought, kMenuMode), 13);
  EXPECT_EQ(dump_word(bought, kSubState), 0) << "back at the ware list";
  EXPECT_EQ(dump_word(bought, kMoney), fx::kShopMoney - 2 * kPrice);
  EXPECT_EQ(dump_word(bought, kCounts + 4), 2);
  // The shop's background covers the field once it is open.
  const Image shop = shot("shop.png"), after = shot("bought.png");
  ASSERT_FALSE(shop.rgb.empty()) << text;
  ASSERT_FALSE(after.rgb.empty()) << text;
  const auto grass = fx::sheet_colour(1, fx::kGrass & 0xFF);
  int field = 0;
  for (int y = 40; y < 700; y += 40)
    for (int x = 80; x < 1200; x += 40) field += is(shop.at(x, y), grass) ? 1 : 0;
  EXPECT_EQ(field, 0) << "the field is covered";
  // After the purchase: the first ware's price right-aligned at (484, 68)
  // and the money at the right of its window.
  const auto lit_in = [](const Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = py(y0); y < py(y1); ++y)
      for (int x = px(x0); x < px(x1); ++x) n += lit(image.at(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(lit_in(after, 440, 58, 490, 80), 20) << "the first ware's price";
  EXPECT_GT(lit_in(after, 580, 16, 640, 40), 20) << "the money";
}

namespace {

using namespace e2e;

// The command menu of a battle without scripts: once the leader's gauge is
// full the menu shows its one command, "Attack", in the command list's
// first row (4, 56, 136 x 36); a tap on it opens the target choice, the
// Slime in the target list's first row; a tap on that commits the command:
// the menu closes, the leader's turn takes the acting table and the queue,
// its bare-handed blow hits the Slime for 8 (the fixed draws: the hit roll
// 7419, the spread 84), the digit 8's cell shows beside the Slime while
// the numbers hold the battle, the Slime's HP falls from 12 to 4 when they
// end; then the Slime's turn (it has no script to run) passes and the
// battle goes on to the next turn.
TEST_F(BattleRunTest, TheCommandMenuTakesAttackOnTheEnemy) {
  write_files(command_files());
  const std::string acting = std::to_string(kActing), head = std::to_string(kQueueHead), hp = std::to_string(kEnemyHp),
                    hit = std::to_string(kEnemyHitHp);
  std::vector<std::string> options = {
      "--map",  "960:3",           "--battle", "1000:" + std::to_string(kCommandFormation),
      "--shot", "1066:before.png", "--shot",   "1200:commands.png",
      "--tap",  "1210:175:139",    "--shot",   "1230:targets.png",
      "--tap",  "1240:175:150",    "--shot",   "1290:chosen.png"};
  for (int f : {1236, 1250, 1254, 1290, 1345, 1420})
    for (const std::string& o : {acting, head, hp, hit}) {
      options.push_back("--bpeek");
      options.push_back(std::to_string(f) + ":" + o);
    }
  int code = 0;
  const std::string text = new_game(1430, &code, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1430);
  const Image before = shot("before.png"), commands = shot("commands.png"), targets = shot("targets.png"),
              chosen = shot("chosen.png");
  ASSERT_FALSE(before.rgb.empty() || commands.rgb.empty() || targets.rgb.empty() || chosen.rgb.empty()) << text;
  // The first row's caption: "Attack" in the command list, "Slime" in the
  // target list; the name button (500, 8) with the leader's name.
  EXPECT_EQ(count_in(before, 4, 56, 140, 92, lit), 0) << "no menu yet";
  EXPECT_GT(count_in(commands, 4, 56, 140, 92, lit), 30) << "Attack";
  EXPECT_GT(count_in(commands, 500, 8, 636, 48, lit), 30) << "Ann";
  EXPECT_GT(count_in(targets, 4, 56, 140, 92, lit), 30) << "Slime";
  EXPECT_EQ(count_in(targets, 500, 8, 636, 48, lit), 0) << "the back button in the name button's place";
  EXPECT_EQ(count_in(chosen, 4, 56, 140, 92, lit), 0) << "the menu closed";
  EXPECT_TRUE(is(chosen.at(px(kEnemyAX + 16), py(kEnemyAY + 16)), kEnemyA)) << "the Slime, no window over it";
  expect_digit_cell(chosen, 8);
  // The acting table's first entry and the command queue's head: free
  // before, the leader (battler 0) acting after the command, free again
  // once its turn ended; the Slime's turn taken from the queue next.
  EXPECT_EQ(peeked(text, kActing, 1236), -1);
  EXPECT_EQ(peeked(text, kQueueHead, 1236), 0);
  EXPECT_EQ(peeked(text, kActing, 1250), 0) << "the leader's turn";
  EXPECT_EQ(peeked(text, kQueueHead, 1250), 1);
  // The blow: the hit record, then the HP once the numbers have played.
  EXPECT_EQ(peeked(text, kEnemyHp, 1250), 12);
  EXPECT_EQ(peeked(text, kEnemyHitHp, 1254), -8) << "the hit";
  EXPECT_EQ(peeked(text, kEnemyHp, 1290), 12) << "not committed while the numbers play";
  EXPECT_EQ(peeked(text, kActing, 1290), 0);
  EXPECT_EQ(peeked(text, kEnemyHp, 1345), 4) << "committed";
  EXPECT_EQ(peeked(text, kEnemyHitHp, 1345), 0);
  EXPECT_EQ(peeked(text, kActing, 1345), -1);
  EXPECT_EQ(peeked(text, kQueueHead, 1420), 2) << "the Slime's turn passed";
}

}  // namespace

namespace {

using namespace e2e;

// The battle played to the win by the party's attacks alone: Attack on the
// Slime at each of the leader's turns, its gauge filling again after each
// turn (the Slime's one turn passes, it has no script), (the fixed draws: 8 at the first
// blow, a miss at the second, 7 at the third), the digits of each hit
// beside the Slime, its HP 12, 4, then 0; battleFlags2 0x100 once it is
// beaten; the result window with the money (10) and the EXP (100); taps
// through its waits, then the field again (the end mode poked to 3, as for
// the first battle), the member's EXP and the party's money in the dump.
// The WAV: the click of the first tap on Attack (sound effect 1), then the
// victory music (BGM 37) from the win on.
TEST_F(BattleRunTest, TheAttacksWinTheBattle) {
  std::vector<PackFile> files = command_files();
  files.push_back({"sound/snd00_037", bytes_of(victory_bgm_)});
  write_files(files);
  const std::string hp = std::to_string(kEnemyHp), hit = std::to_string(kEnemyHitHp),
                    flags2 = std::to_string(kStateFlags);
  std::vector<std::string> options = {"--map",     "960:3",
                                      "--battle",  "1000:" + std::to_string(kCommandFormation),
                                      "--wav",     "out.wav",
                                      "--bpoke",   "1100:" + std::to_string(kEndMode) + ":4:3",
                                      "--shot",    "1290:first.png",
                                      "--shot",    "1600:before.png",
                                      "--shot",    "1620:third.png",
                                      "--shot",    "1700:result.png",
                                      "--autotap", "1700:10:640:360:2200",
                                      "--gcdump",  "2350:field.bin"};
  for (int f : {1210, 1420, 1540}) {
    for (const std::string& t : {std::to_string(f) + ":175:139", std::to_string(f + 30) + ":175:150"}) {
      options.push_back("--tap");
      options.push_back(t);
    }
  }
  for (int f : {1345, 1480, 1585, 1600, 1675})
    for (const std::string& o : {hp, hit, flags2}) {
      options.push_back("--bpeek");
      options.push_back(std::to_string(f) + ":" + o);
    }
  int code = 0;
  const std::string text = new_game(2400, &code, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(2400);
  EXPECT_EQ(peeked(text, kEnemyHp, 1345), 4) << "the first blow";
  EXPECT_EQ(peeked(text, kEnemyHp, 1480), 4) << "the second blow missed";
  EXPECT_EQ(peeked(text, kEnemyHitHp, 1585), -7) << "the third blow";
  EXPECT_EQ(peeked(text, kEnemyHp, 1600), 4) << "not committed while the numbers play";
  EXPECT_EQ(peeked(text, kStateFlags, 1600) & 0x100, 0);
  EXPECT_EQ(peeked(text, kEnemyHp, 1675), 0) << "beaten";
  EXPECT_EQ(peeked(text, kStateFlags, 1675) & 0x100, 0x100) << "the win";
  const Image first = shot("first.png"), before = shot("before.png"), third = shot("third.png"),
              result = shot("result.png");
  ASSERT_FALSE(first.rgb.empty() || before.rgb.empty() || third.rgb.empty() || result.rgb.empty()) << text;
  expect_digit_cell(first, 8);
  expect_digit_cell(third, 7);
  // The result window's money and EXP rows (right-aligned at x 376).
  EXPECT_EQ(count_in(before, 300, 50, 380, 95, lit), 0) << "no result window yet";
  EXPECT_GT(count_in(result, 300, 50, 380, 70, lit), 30) << "the money";
  EXPECT_GT(count_in(result, 300, 75, 380, 95, lit), 30) << "the EXP";
  // Back on the field: the member's EXP and the party's money.
  const std::string after = read_file(dir_ / "field.bin");
  ASSERT_GE(after.size(), kDumpMoney + 4) << text;
  EXPECT_EQ(dump_word(after, kDumpScene), 3);
  // The leader started with no EXP and is the one party battler: all 100.
  EXPECT_EQ(dump_word(after, kDumpMembers + kMemberExp), 100);
  EXPECT_EQ(dump_word(after, kDumpMoney), 10);
  // The WAV: silent in the battle until the first tap on Attack clicks;
  // after the last attack's click, silence until the victory music starts
  // with the win, its samples as the Ogg holds them up to the first tap of
  // the victory (frame 1700).
  expect_sound_effect(kClickSound, 1130, 1210);
  const Wav out = wav();
  const size_t onset = out.onset(800 * 1600);
  EXPECT_GT(onset, 800u * 1640) << "not before the win";
  ASSERT_LT(onset, 800u * 1690) << "the victory music is heard";
  EXPECT_EQ(out.differ(victory_bgm_, onset, 800 * 1700 - onset), 0);
}

}  // namespace

namespace {

using namespace e2e;

// The field menu walked page by page on a loaded slot: the data set's
// member screens' layout and tables, three members, a potion, two weapons,
// a memory item and a healing magic.
class MenuWalkRunTest : public FieldRunTest {
 protected:
  enum Item : int { kPotion = 1, kSword, kDagger, kMemoryItem, kItems };
  enum Magic : int { kHeal = 1, kCure, kMagic };
  static constexpr int kMagicCommand = 1;
  static constexpr int kHealAmount = 15, kHealCost = 4, kCureAmount = 8;
  // The level table's first level (EXP 0): HP 40, MP 12.
  static constexpr int kMaxHp = 40, kMaxMp = 12;
  static constexpr int kHurtHp = 10, kHurtMp = 6;
  // The caster pays for one heal only.
  static constexpr int kCasterMp = kHealCost + 1;

  std::vector<PackFile> walk_files() {
    std::vector<PackFile> files = field_files();
    gamedata::MasterDataBuilder master = field_master();
    const auto named = [](gamedata::Record r, const std::string& name, const std::string& help) {
      r.texts = {name, help};
      return r;
    };
    constexpr uint16_t kField = 1, kUsedUp = 0x10;
    std::map<int, gamedata::Record> items = {
        {kPotion, named(gamedata::item_use_fields({0, 0, 0, kCure, kField | kUsedUp}), "Potion", "Heals a little")},
        {kSword, named(gamedata::equipment_fields(1, 0, {12, 0, 0, 0}), "Sword", "A sharp blade")},
        {kDagger, named(gamedata::equipment_fields(1, 0, {5, 0, 0, 0}), "Dagger", "A short blade")},
        {kMemoryItem, named(gamedata::item_use_fields({0, 17, 0, 0, kField, 0, 3}), "Memento", "A memory")},
    };
    master.section(gamedata::kItemWord, gamedata::table_section(gamedata::item_table(items)));
    gamedata::MagicFields none;
    none.school = 0;
    none.level = 0;
    gamedata::MagicFields heal = none;
    heal.school = 1;
    heal.cost = kHealCost;
    heal.restored = 1;
    heal.effect_class = 2;
    heal.formula = 6;  // multiplier x power, no variance
    heal.power = 1;
    heal.multiplier = kHealAmount;
    heal.use_flags = 1;  // usable from the menu
    gamedata::MagicFields cure = heal;
    cure.school = 0;
    cure.cost = 0;
    cure.multiplier = kCureAmount;
    cure.use_flags = 0;
    master.section(gamedata::kMagicWord,
                   gamedata::table_section({named(gamedata::magic_fields(none), "-", "-"),
                                            named(gamedata::magic_fields(heal), "Heal", "Restores HP"),
                                            named(gamedata::magic_fields(cure), "Cure", "The potion's")}));
    gamedata::CommandFields fight;
    fight.name = "Fight";
    gamedata::CommandFields white;
    white.name = "White";
    white.item_list = 1 << 1;  // the magic of school 1
    white.flags = 1 | 4;       // listed while the member knows such magic
    master.section(gamedata::kCommandWord,
                   gamedata::table_section({gamedata::command_fields(fight), gamedata::command_fields(white)}));
    gamedata::JobFields job;
    job.equip_kinds = 0x7fffff;
    master.section(gamedata::kJobWord, gamedata::table_section({gamedata::job_fields(job), gamedata::job_fields(job)}));
    master.section(gamedata::kLevelWord, gamedata::level_section({{kMaxHp, kMaxMp, 10, 0}, {50, 14, 11, 20}}));
    // Saving allowed: the save check's common event beside the direction
    // event, named by the system record.
    namespace fx = mapdata::fixture;
    std::vector<std::pair<int, std::vector<uint8_t>>> maps = field_maps();
    for (auto& [id, bytes] : maps)
      if (id == fx::kCommonMap)
        bytes = mapdata::build(fx::common_events({fx::direction_event(), fx::save_check_event()})).bytes;
    const std::vector<PackFile> map_pack = map_files(maps);
    files.insert(files.end(), map_pack.begin(), map_pack.end());
    std::vector<uint8_t> system = fx::system_record();
    system[fx::kSaveCheckByte] = static_cast<uint8_t>(fx::kSaveCheckEventId);
    files.push_back({"core/fielddata.bin", bytes_of(system)});
    master.section(gamedata::kPassiveWord,
                   gamedata::table_section({gamedata::passive_fields({}), gamedata::passive_fields({})}));
    files.push_back({"core/master.bin", bytes_of(master.build().bytes)});
    files.push_back({"core/layout.bin", bytes_of(gamedata::layout_file(gamedata::field_member_screens_layout()))});
    std::vector<std::vector<std::string>> item_texts(kItems, std::vector<std::string>{"", ""});
    for (const auto& [id, r] : items) item_texts[static_cast<size_t>(id)] = r.texts;
    files.push_back(
        {"message.bin",
         bytes_of(field_messages(walk_messages())
                      .section(gamedata::kItemTextWord, gamedata::message_section(item_texts))
                      .section(gamedata::kMagicTextWord,
                               gamedata::message_section({{"", ""}, {"Heal", "Restores HP"}, {"Cure", "The potion's"}}))
                      .section(gamedata::kCommandTextWord,
                               gamedata::message_section({{"Fight", "Strike"}, {"White", "Healing magic"}}))
                      .build())});
    return files;
  }
  // The field's system messages with the captions and labels of the
  // walked pages.
  static std::vector<std::vector<std::string>> walk_messages() {
    std::vector<std::vector<std::string>> m = title_messages();
    const char* entries[10] = {"Jobs",   "Abilities", "Items",  "Magic",   "Equip",
                               "Status", "Formation", "Config", "Suspend", "Save"};
    for (int k = 0; k < 10; ++k) m[static_cast<size_t>(60 + k)] = {entries[k]};
    const std::pair<int, const char*> texts[] = {
        {26, "Magic"},      {50, "The bag is full"}, {54, "Saved"},  {57, "Loaded"}, {73, "Both hands"},
        {74, "Right hand"}, {75, "Left hand"},       {76, "Head"},   {77, "Body"},   {78, "Accessory"},
        {90, "Commands"},   {113, "Remove"},         {136, "White"}, {139, "MP"},    {151, "Status"},
        {152, "Equipment"}};
    for (const auto& [n, t] : texts) m[static_cast<size_t>(n)] = {t};
    return m;
  }
  // Slot 0 on map 1 at its start: members 0-2 in the party, member 0 with
  // the dagger in hand and the heal learned, member 1 hurt; the bag holds
  // three potions, the sword and the memory item.
  static std::string walk_save() {
    namespace fx = mapdata::fixture;
    SlotRecordBuilder slot;
    slot.money(0, 500).map(fx::kMap1, fx::kMap1).position(fx::kStartX, fx::kStartY, fx::kStartDir, 0);
    for (int set = 0; set < 3; ++set)
      for (int k = 0; k < 8; ++k) slot.party(set, k, static_cast<int8_t>(set == 0 && k < 3 ? k : -1));
    const std::pair<int, uint8_t> bag[] = {{kPotion, 3}, {kSword, 1}, {kMemoryItem, 1}};
    for (size_t k = 0; k < std::size(bag); ++k)
      slot.count(0, bag[k].first, bag[k].second).list(0, static_cast<int>(k), static_cast<int16_t>(bag[k].first));
    slot.member(0).name("Ann").hp_mp(kMaxHp, kCasterMp).equip(0, kDagger).learn_magic(0, 1 << kHeal);
    slot.member(1).name("Ben").hp_mp(kHurtHp, kHurtMp);
    slot.member(2).name("Cid").hp_mp(kMaxHp, kMaxMp);
    SaveBuilder save;
    save.record(0, slot.seal());
    return save.str();
  }
  // A run of `frames` on the save that loads slot 0 from the title: Load
  // (the first of three choices), slot 0's row, the slot page's confirm
  // button, a tap that closes the dialog; its log, with the exit code in
  // `code`.
  std::string load_run(int frames, int* code, const std::vector<std::string>& extra) {
    const std::string save = walk_save();
    std::ofstream(dir_ / "in-save.bin", std::ios::binary).write(save.data(), static_cast<std::streamsize>(save.size()));
    std::vector<std::string> options = {"--save",       "in-save.bin",  "--tap",        "780:640:360", "--tap",
                                        "900:1015:397", "--tap",        "920:1015:397", "--tap",       "1000:629:131",
                                        "--tap",        "1040:790:656", "--tap",        "1080:640:360"};
    options.insert(options.end(), extra.begin(), extra.end());
    *code = run(frames, options, {{"TRX_HOOKS", "pad"}, {"TRX_RAND_FIXED", "1"}});
    return log();
  }
};

// The field menu walked on a loaded slot: the equipment (the sword into
// member 0's right hand, the dagger back into the bag), the magic (the
// heal cast by member 0 on member 1, who cannot pay for a second one), the
// status (both pages) and the save (slot 1), then closed; opened again for
// the items (a potion on member 1). Each page's
// shot at its layout rectangles; the game object after each page.
TEST_F(MenuWalkRunTest, TheFieldMenuIsWalkedPageByPage) {
  write_files(walk_files());
  std::vector<std::string> options;
  // Logical units to the picture's pixels.
  const auto tap = [&](int f, double x, double y) {
    options.insert(options.end(),
                   {"--tap", std::to_string(f) + ":" + std::to_string(px(x)) + ":" + std::to_string(py(y))});
  };
  const auto back = [&](int f) { options.insert(options.end(), {"--key", std::to_string(f) + ":back:3"}); };
  const auto dump = [&](int f, const std::string& name) {
    options.insert(options.end(), {"--gcdump", std::to_string(f) + ":" + name + ".bin"});
  };
  const auto picture = [&](int f, const std::string& name) {
    options.insert(options.end(), {"--shot", std::to_string(f) + ":" + name + ".png"});
  };
  // The main menu's entry k (layout 51 + k: 120 x 20 at (340, 44 + 21 k))
  // and the party list's first row (member 0).
  const auto entry = [&](int f, int k) { tap(f, 400, 54 + 21 * k); };
  const auto member0 = [&](int f) { tap(f, 165, 75); };
  dump(1480, "loaded");
  tap(1440, 320, 192);  // the field's first touch after the load: the slide pad's
  tap(1500, 588, 26);   // the menu button
  entry(1550, 4);       // equipment
  member0(1580);
  tap(1630, 200, 84);   // slot 0 (zone 10000 at (110, 62))
  tap(1680, 480, 129);  // candidate row 1 (163's rows of 45 from y 62): the sword
  picture(1700, "equip");
  dump(1720, "equip");
  back(1730);
  entry(1780, 3);  // magic
  member0(1810);
  tap(1860, 120, 128);  // command row 0 (157's rows of 36 from y 110)
  tap(1910, 169, 128);  // grid cell 0: the heal
  tap(1960, 391, 187);  // target row 1 (rows of 50 from (144, 112)): marked
  tap(1990, 391, 187);  // and cast
  picture(2010, "magic");
  dump(2030, "magic");
  back(2040);
  back(2070);
  entry(2150, 5);  // status
  member0(2180);
  picture(2220, "status0");
  tap(2230, 505, 350);  // the page button 400
  picture(2260, "status1");
  dump(2270, "status");
  back(2280);
  entry(2320, 9);       // save
  tap(2370, 314, 158);  // slot 1's row (rows of 88 from y 26): chosen
  tap(2400, 314, 158);  // and saved
  picture(2430, "save");
  dump(2430, "save");
  tap(2450, 320, 5);   // the dialog closed
  tap(2490, 600, 12);  // the save scene's back button
  back(2540);          // the menu closed
  dump(2600, "closed");
  tap(2620, 588, 26);   // the menu again
  entry(2670, 2);       // items
  tap(2710, 463, 106);  // cell 1, the sword: the cursor
  tap(2740, 169, 106);  // cell 0, the potion: the cursor
  picture(2760, "items");
  tap(2770, 169, 106);  // and used: the target panel
  tap(2810, 391, 187);  // target row 1: marked
  tap(2840, 391, 187);  // and the potion used on member 1
  picture(2860, "target");
  dump(2870, "items");
  constexpr int kFrames = 2880;
  int code = 0;
  const std::string text = load_run(kFrames, &code, options);
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(kFrames);

  // The game object: the menu (+214112) with its open byte, mode (+16),
  // sub-state (+64), current member (+56) and status page (+1004); the
  // members' records (+106880, 1,220 bytes: HP +280, MP +284, maximum HP
  // +496, maximum MP +500, the five equipment ids +78); bag 0's counts
  // (+137012); the temporary list's count and cursor (+95828, +95832); the
  // save scene's mode, state and cursor (+319696, +319724, +319728).
  constexpr size_t kMenu = kMenuOpen, kMembers = 106880, kMember = 1220, kCounts = 137012;
  struct Walked {
    int32_t open, mode, sub, member, page;
    std::array<std::array<int32_t, 4>, 3> hp_mp;
    std::array<int16_t, 3> hand;
    std::array<int32_t, kItems> counts;
    int32_t list_count, list_cursor, save_mode, save_state, save_cursor;
  };
  const auto walked = [&](const std::string& name) {
    const std::string d = read_file(dir_ / (name + ".bin"));
    Walked w{};
    EXPECT_GE(d.size(), 319732u) << name;
    if (d.size() < 319732u) return w;
    w.open = d[kMenu];
    w.mode = dump_word(d, kMenu + 16);
    w.sub = dump_word(d, kMenu + 64);
    w.member = dump_word(d, kMenu + 56);
    w.page = dump_word(d, kMenu + 1004);
    for (size_t m = 0; m < 3; ++m) {
      const size_t at = kMembers + kMember * m;
      w.hp_mp[m] = {dump_word(d, at + 280), dump_word(d, at + 284), dump_word(d, at + 496), dump_word(d, at + 500)};
      std::memcpy(&w.hand[m], d.data() + at + 78, 2);
    }
    for (size_t i = 0; i < kItems; ++i) w.counts[i] = dump_word(d, kCounts + 4 * i);
    w.list_count = dump_word(d, 95828);
    w.list_cursor = dump_word(d, 95832);
    w.save_mode = dump_word(d, 319696);
    w.save_state = dump_word(d, 319724);
    w.save_cursor = dump_word(d, 319728);
    return w;
  };
  using Values = std::array<int32_t, 4>;
  // Loaded: the saved HP and MP under the level table's maxima, the dagger
  // in member 0's hand, the bag as saved.
  const Walked loaded = walked("loaded");
  EXPECT_EQ(loaded.open, 0);
  EXPECT_EQ(loaded.hp_mp[0], (Values{kMaxHp, kCasterMp, kMaxHp, kMaxMp}));
  EXPECT_EQ(loaded.hp_mp[1], (Values{kHurtHp, kHurtMp, kMaxHp, kMaxMp}));
  EXPECT_EQ(loaded.hand[0], kDagger);
  EXPECT_EQ(loaded.counts, (std::array<int32_t, kItems>{0, 3, 1, 0, 1}));
  // The equipment: back at the slots (state 1) with the sword in hand, the
  // dagger in the bag in its place.
  const Walked equip = walked("equip");
  EXPECT_EQ((std::array<int32_t, 4>{equip.open, equip.mode, equip.sub, equip.member}),
            (std::array<int32_t, 4>{1, 5, 1, 0}));
  EXPECT_EQ(equip.hand[0], kSword);
  EXPECT_EQ(equip.counts, (std::array<int32_t, kItems>{0, 3, 0, 1, 1}));
  EXPECT_EQ(equip.hp_mp, loaded.hp_mp);
  // The magic: the heal's amount on member 1, its cost from member 0, whose
  // MP is then below it: back at the grid (sub-state 1), the cursor kept on
  // the heal, the list of one row of two cells.
  const Walked magic = walked("magic");
  EXPECT_EQ((std::array<int32_t, 3>{magic.mode, magic.sub, magic.member}), (std::array<int32_t, 3>{4, 1, 0}));
  EXPECT_EQ(magic.hp_mp[0], (Values{kMaxHp, kCasterMp - kHealCost, kMaxHp, kMaxMp}));
  EXPECT_EQ(magic.hp_mp[1], (Values{kHurtHp + kHealAmount, kHurtMp, kMaxHp, kMaxMp}));
  EXPECT_EQ(magic.hp_mp[2], loaded.hp_mp[2]);
  EXPECT_EQ((std::array<int32_t, 2>{magic.list_count, magic.list_cursor}), (std::array<int32_t, 2>{2, 0}));
  // The status: page 1 of member 0.
  const Walked status = walked("status");
  EXPECT_EQ((std::array<int32_t, 4>{status.mode, status.sub, status.member, status.page}),
            (std::array<int32_t, 4>{6, 0, 0, 1}));
  // The save: the save scene over the menu (mode 10) in its save mode, at
  // its list (state 1) with slot 1 chosen, the dialog of the save over it.
  const Walked save = walked("save");
  EXPECT_EQ((std::array<int32_t, 2>{save.open, save.mode}), (std::array<int32_t, 2>{1, 10}));
  EXPECT_EQ((std::array<int32_t, 3>{save.save_mode, save.save_state, save.save_cursor}),
            (std::array<int32_t, 3>{0, 1, 1}));
  EXPECT_EQ(walked("closed").open, 0) << "the menu closed";
  // The items, opened again: the potion used on member 1 (its cure on top
  // of the heal), one potion fewer, the target panel still up (sub-state 5).
  const Walked items = walked("items");
  EXPECT_EQ((std::array<int32_t, 3>{items.open, items.mode, items.sub}), (std::array<int32_t, 3>{1, 3, 5}));
  EXPECT_EQ(items.hp_mp[1], (Values{kHurtHp + kHealAmount + kCureAmount, kHurtMp, kMaxHp, kMaxMp}));
  EXPECT_EQ(items.hp_mp[0], magic.hp_mp[0]);
  EXPECT_EQ(items.counts, (std::array<int32_t, kItems>{0, 2, 0, 1, 1}));

  // save.bin: slot 0 as the save held it, slot 1 the walked state with its
  // check byte: member 1's HP after the heal, the sword in member 0's hand,
  // the dagger in the bag.
  const std::string in = walk_save(), out = read_file(dir_ / "trx-data" / "files" / "save.bin");
  ASSERT_EQ(out.size(), kSaveSize);
  const auto record = [](const std::string& f, int r) { return f.substr(SaveBuilder::record_at(r), kSaveRecordSize); };
  EXPECT_EQ(record(out, 0), record(in, 0));
  const std::string slot1 = record(out, 1);
  const auto byte = [&slot1](size_t i) { return static_cast<uint8_t>(slot1[i]); };
  EXPECT_EQ(byte(save_slot::kVersion), kSaveRecordUsed);
  uint8_t sum = 0;
  for (size_t i = 0; i < kSaveCheckByte; ++i) sum = static_cast<uint8_t>(sum + byte(i));
  EXPECT_EQ(byte(kSaveCheckByte), sum);
  const auto member_u16 = [&byte](int m, size_t at) {
    const size_t i = save_slot::kMembers + save_slot::kMemberSize * static_cast<size_t>(m) + at;
    return byte(i) << 8 | byte(i + 1);
  };
  EXPECT_EQ(member_u16(1, save_member::kHp), kHurtHp + kHealAmount);
  EXPECT_EQ(member_u16(0, save_member::kMp), kCasterMp - kHealCost);
  EXPECT_EQ(member_u16(0, save_member::kEquip), kSword);
  EXPECT_EQ(byte(save_slot::kBags + kDagger), 1);
  EXPECT_EQ(byte(save_slot::kBags + kSword), 0);
  EXPECT_EQ(record(out, 2)[0], 0) << "slot 2 untouched";

  // The shots, in logical units: the border windows' green edges at their
  // rectangles, the hand cursor (kHandColour) and nowhere else, white text
  // and the grey of what is not available.
  const auto green = [](const unsigned char* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
  const auto hand = [](const unsigned char* p) { return is(p, mapdata::fixture::kHandColour); };
  const auto grey = [](const unsigned char* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 16 && p[0] > 96 && p[0] < 176;
  };
  const auto hand_only_at = [&](const Image& image, double x0, double y0, double x1, double y1) {
    const int at = count_in(image, x0, y0, x1, y1, hand);
    EXPECT_GT(at, 400) << "the hand at (" << x0 << ", " << y0 << ")";
    EXPECT_EQ(count_in(image, 0, 0, 640, 384, hand), at) << "one hand";
  };
  const Image equip_shot = shot("equip.png"), magic_shot = shot("magic.png"), status0 = shot("status0.png"),
              status1 = shot("status1.png"), save_shot = shot("save.png");
  ASSERT_FALSE(equip_shot.rgb.empty() || magic_shot.rgb.empty() || status0.rgb.empty() || status1.rgb.empty() ||
               save_shot.rgb.empty())
      << text;
  // The equipment in state 1: the five slot windows at (110, 62 + 44 s), 220
  // x 44; the swaying hand at slot 0 (190's x - 32, its y - 8); the sword's
  // name in white in slot 0 (190 at x 140, its text 24 on); the candidate
  // list inactive: its names dimmed to grey, nothing white in it.
  for (int k = 0; k < 5; ++k)
    EXPECT_GT(count_in(equip_shot, 110, 68 + 44 * k, 114, 100 + 44 * k, green), 100) << "slot " << k;
  hand_only_at(equip_shot, 106, 66, 130, 88);
  EXPECT_GT(count_in(equip_shot, 160, 74, 240, 94, lit), 40) << "Sword";
  EXPECT_GT(count_in(equip_shot, 390, 117, 470, 137, grey), 40) << "Dagger dimmed";
  EXPECT_EQ(count_in(equip_shot, 342, 62, 618, 287, lit), 0) << "the list inactive";
  // The magic grid after the cast: its cells at (22 + 294 k, 110 + 36 r),
  // 294 x 36; the hand at cell 0 (x -1, its line's y - 16); the heal's name
  // in grey (the caster's MP below its cost) at x 55 of its line (126); the
  // command's name as the title (153 at (20, 4)) and the heal's help (156 at
  // (20, 296)) in white.
  for (int r = 0; r < 5; ++r)
    for (int k = 0; k < 2; ++k)
      EXPECT_GT(count_in(magic_shot, 22 + 294 * k, 116 + 36 * r, 26 + 294 * k, 140 + 36 * r, green), 50)
          << "cell " << r << ", " << k;
  hand_only_at(magic_shot, 0, 106, 24, 130);
  EXPECT_GT(count_in(magic_shot, 55, 118, 110, 136, grey), 30) << "Heal greyed";
  EXPECT_EQ(count_in(magic_shot, 55, 118, 110, 136, lit), 0);
  EXPECT_GT(count_in(magic_shot, 30, 12, 80, 30, lit), 30) << "White";
  EXPECT_GT(count_in(magic_shot, 30, 298, 80, 318, lit), 30) << "Heal";
  // The status, page 0: its title (system message 151 at 210), the name
  // (214) and HP (233, white while above an eighth of the maximum) in the
  // values window 213 (230, 60, 390 x 200); page 1: the longer title (152),
  // the five slot labels (271-275), the sword (276) and the command area's
  // heading (system message 90, centred on 278's x + 100 at its y + 10).
  EXPECT_GT(count_in(status0, 30, 14, 70, 30, lit), 30) << "Status";
  EXPECT_EQ(count_in(status0, 75, 14, 100, 30, lit), 0);
  EXPECT_GT(count_in(status0, 240, 68, 290, 88, lit), 30) << "Ann";
  EXPECT_GT(count_in(status0, 240, 98, 270, 118, lit), 20) << "HP";
  EXPECT_GT(count_in(status1, 75, 14, 100, 30, lit), 20) << "Equipment";
  for (int k = 0; k < 5; ++k) EXPECT_GT(count_in(status1, 240, 62 + 20 * k, 300, 80 + 20 * k, lit), 20) << k;
  EXPECT_GT(count_in(status1, 370, 62, 430, 80, lit), 30) << "Sword";
  EXPECT_GT(count_in(status1, 80, 142, 160, 160, lit), 30) << "Commands";
  EXPECT_EQ(count_in(status0, 80, 142, 160, 160, lit), 0);
  // The save scene's list behind the dialog: the four rows' windows from
  // (18, 26), 88 high; slot 0's place (311 at (460, 32) in its row) dimmed
  // to grey; the dialog's "Saved" in white at the screen's centre.
  for (int k = 0; k < 4; ++k)
    EXPECT_GT(count_in(save_shot, 18, 34 + 88 * k, 22, 100 + 88 * k, green), 100) << "row " << k;
  EXPECT_GT(count_in(save_shot, 460, 30, 520, 50, grey), 30) << "Plains dimmed";
  EXPECT_EQ(count_in(save_shot, 460, 30, 520, 50, lit), 0);
  EXPECT_GT(count_in(save_shot, 290, 166, 350, 186, lit), 30) << "Saved";
  // The item list (142 at (20, 84)): its cells at (22 + 294 k, 86 + 40 r),
  // 294 x 40; the hand at cell 0; the dagger's name in white; the potion's
  // dimmed (an item whose first parameter is 0 is not drawn usable). The
  // target panel: its rows of 50 from (144, 112), the hand at row 1.
  const Image items_shot = shot("items.png"), target_shot = shot("target.png");
  ASSERT_FALSE(items_shot.rgb.empty() || target_shot.rgb.empty()) << text;
  for (int r = 0; r < 6; ++r)
    for (int k = 0; k < 2; ++k)
      EXPECT_GT(count_in(items_shot, 22 + 294 * k, 92 + 40 * r, 26 + 294 * k, 120 + 40 * r, green), 50)
          << "cell " << r << ", " << k;
  hand_only_at(items_shot, 14, 86, 38, 110);
  EXPECT_GT(count_in(items_shot, 368, 98, 418, 113, lit), 30) << "Dagger";
  EXPECT_GT(count_in(items_shot, 75, 98, 137, 113, grey), 30) << "Potion dimmed";
  EXPECT_EQ(count_in(items_shot, 75, 98, 137, 113, lit), 0);
  for (int r = 0; r < 4; ++r)
    EXPECT_GT(count_in(target_shot, 144, 120 + 50 * r, 148, 150 + 50 * r, green), 50) << "row " << r;
  hand_only_at(target_shot, 142, 166, 168, 192);
}

// Motion smoothing on a repeatable walk to the right: with smoothing on,
// the draws half-way between the game's steps blend the walking player;
// with it off nothing is blended. Either way the game keeps its own
// positions: the player's real values logged at each main draw are the same
// in both runs. Its own suite (two runs), so that it runs beside the
// field's.
class SmoothingRunTest : public FieldRunTest {};

TEST_F(SmoothingRunTest, BlendsTheWalkAndLeavesTheGameAlone) {
  write_files(field_files());
  struct Walk {
    std::map<int, std::string> real;  // frame -> the player's logged values
    int halfway = 0, blended = 0;     // walk draws at a = 0.5, and those blending
    std::string text;
  };
  const auto walk = [&](const char* smooth) {
    Walk w;
    int code = 0;
    w.text =
        new_game(1060, &code, {"--key", "1000:right:40"}, {{"TRX_INTERP_LOG", "1"}, {"TRX_MOTION_SMOOTH", smooth}});
    EXPECT_EQ(code, 0) << w.text;
    std::istringstream lines(w.text);
    int frame = -1;
    for (std::string line; std::getline(lines, line);) {
      int r = 0, f = 0, steps = 0, stepped = 0, blended = 0;
      char rest[160] = {};
      float a = 0;
      if (std::sscanf(line.c_str(), "interp: r%d f%d steps %d chara %159[^\n]", &r, &f, &steps, rest) == 4) {
        frame = f;
        w.real[f] = rest;
      } else if (std::sscanf(line.c_str(), "interp: r%d step %d a %f blended %d", &r, &stepped, &a, &blended) == 4 &&
                 frame > 1000 && frame < 1040 && a == 0.5f) {
        ++w.halfway;
        w.blended += blended > 0 ? 1 : 0;
      }
    }
    return w;
  };
  const Walk on = walk("1");
  SKIP_AT_PENDING();
  const Walk off = walk("0");
  EXPECT_NE(on.text.find("motion smoothing: on (TRX_MOTION_SMOOTH)\n"), std::string::npos) << on.text;
  EXPECT_NE(off.text.find("motion smoothing: off (TRX_MOTION_SMOOTH)\n"), std::string::npos) << off.text;
  // Two host frames a game step: every second draw lies half-way.
  EXPECT_GE(on.halfway, 18) << on.text;
  EXPECT_EQ(on.blended, on.halfway) << on.text;
  EXPECT_GE(off.halfway, 18) << off.text;
  EXPECT_EQ(off.blended, 0) << off.text;
  // The player walks (its pixel x grows by 4 a step) and both runs log the
  // same real values frame by frame.
  ASSERT_TRUE(on.real.count(1000) && on.real.count(1030)) << on.text;
  EXPECT_NE(on.real.at(1000), on.real.at(1030));
  for (int f = 990; f < 1060; ++f) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(on.real.count(f) && off.real.count(f));
    EXPECT_EQ(on.real.at(f), off.real.at(f));
  }
}

// The controller look on (controller_ui=2) at the title: the game's touch
// prompt gives way to "PRESS", the A button's glyph in the gap the
// dispatcher leaves (the prompt bar draws it there) and "TO START". Font
// 16, the words 45 and 71 units wide, the glyph 16: the line runs from
// x 249, the gap from 297 to 313, the second word from 320, at y 324.
TEST_F(TitleRunTest, TheControllerLooksTitlePrompt) {
  write_title_pack();
  std::vector<std::string> options;
  for (int k = 0; k < 6; ++k)
    options.insert(options.end(), {"--shot", std::to_string(700 + 2 * k) + ":p" + std::to_string(k) + ".png"});
  const int code = run(720, options, {{"TRX_CONTROLLER_UI", "on"}});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  EXPECT_NE(log().find("title prompt: original \"TOUCH\", font 16, \"PRESS\" 45, \"TO START\" 71, glyph 16.0 "
                       "(game units)\n"),
            std::string::npos)
      << log();
  const auto green = [](const unsigned char* c) { return c[1] > c[0] + 60 && c[1] > c[2] + 30; };
  int shown = 0;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const Image p = shot("p" + std::to_string(k) + ".png");
    ASSERT_FALSE(p.rgb.empty()) << log();
    const int press = count_in(p, 247, 320, 296, 344, lit);
    if (press == 0) {
      EXPECT_EQ(count_in(p, 296, 320, 316, 344, green), 0) << "no glyph while the prompt blinks off";
      continue;
    }
    ++shown;
    EXPECT_GT(press, 50) << "PRESS";
    EXPECT_GT(count_in(p, 297, 322, 313, 342, green), 60) << "the A glyph in the gap";
    EXPECT_GT(count_in(p, 318, 320, 394, 344, lit), 80) << "TO START";
    EXPECT_EQ(count_in(p, 200, 320, 296, 344, green) + count_in(p, 316, 320, 440, 344, green), 0);
    EXPECT_EQ(count_in(p, 100, 320, 245, 344, lit) + count_in(p, 396, 320, 540, 344, lit), 0) << "nothing else";
  }
  EXPECT_GT(shown, 0);
}

// The controller look on in battle: the band's windows along the bottom
// from y 255 (the game's own stand at 275) down to 364. The window fit of
// 1280 x 720 gives a wide margin of 21: the enemy window from x 111 (132 -
// m), 138 wide (2m - Wb + 492), the member's window beyond it with "Ann",
// the name of the first enemy 20 units higher than the game's 280.
TEST_F(BattleRunTest, TheControllerLooksBandInBattle) {
  write_files(battle_files());
  int code = 0;
  const std::string text =
      new_game(1082, &code,
               {"--map", "960:3", "--battle", "1000:1", "--bpoke", "1045:" + std::to_string(kWaitFlags) + ":4:2",
                "--bpoke", "1045:" + std::to_string(kWaitCount) + ":4:100000", "--shot", "1080:band.png"},
               {{"TRX_CONTROLLER_UI", "on"}});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << text;
  expect_run_files(1082);
  const Image band = shot("band.png");
  ASSERT_FALSE(band.rgb.empty()) << text;
  // The windows' bright top (blue above 180), not the battle background
  // (40, 90, 160) that the widened picture draws behind and above them.
  const auto body = [](const unsigned char* c) { return c[2] > 180 && c[2] > c[0] + 100; };
  // The enemy window at x 120 and 140, the member's window at 490..600.
  for (int x : {120, 140, 490, 560, 600}) {
    SCOPED_TRACE(x);
    EXPECT_FALSE(body(band.at(px(x), py(252)))) << "above the band";
    EXPECT_TRUE(body(band.at(px(x), py(259)))) << "the band's windows from 255";
    EXPECT_FALSE(body(band.at(px(x), py(368)))) << "109 high";
  }
  EXPECT_TRUE(is_black(band.at(px(105), py(300)))) << "the enemy window starts at 111";
  EXPECT_GT(count_in(band, 114, 258, 180, 276, lit), 30) << "Slime at y 260";
  EXPECT_GT(count_in(band, 256, 258, 330, 276, lit), 30) << "Ann";
  EXPECT_EQ(count_in(band, 114, 300, 180, 318, lit), 0) << "no enemy name at the game's 300";
}

}  // namespace

namespace {

using namespace e2e;

// At 16:9 the boot's white screen and the title menu's white reach both
// edges of the 1280 x 720 window: the game's fills widen into the bars and
// the side art that would cover them is not drawn.
TEST_F(TitleRunTest, WidescreenFillsReachBothEdges) {
  write_title_pack();
  const int code = run(900, {"--shot", "6:white.png", "--tap", "780:640:360", "--shot", "880:menu.png"},
                       {{"TRX_WIDESCREEN", "16:9"}});
  SKIP_AT_PENDING();
  ASSERT_EQ(code, 0) << log();
  EXPECT_NE(log().find("widescreen: on\n"), std::string::npos) << log();
  for (const char* name : {"white.png", "menu.png"}) {
    SCOPED_TRACE(name);
    const Image image = shot(name);
    ASSERT_FALSE(image.rgb.empty()) << log();
    int wrong = 0;
    for (int y = 0; y < 720; y += 9)
      for (int x : {0, 20, 39, 1240, 1260, 1279}) wrong += !is_white(image.at(x, y));
    EXPECT_EQ(wrong, 0) << "white to both edges";
  }
}

}  // namespace
