// The headless run end to end: libtrx113.so loaded by the driver as the
// launcher loads it, trx113_proto_main on the stand-in for the 1.1.3
// library, each run a child process in a temporary folder with its own
// TRX113_DATA. The stand-in's init makes GameClass and a guest thread that
// counts in it; its render draws one quad coloured by the frame number and
// the last touch; its placed game functions copy their arguments into
// GameClass memory, which --gcdump writes out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "gamecore113_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace lib = gamecore113::main_library;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status;
  std::string log;
};

class Proto113 : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/trx_proto_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    data_ = dir_ + "/data";
    raw_ = dir_ + "/raw";
    mkdir(raw_.c_str(), 0755);
    std::ofstream(dir_ + "/main.113.obb") << "obb";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // The driver with the library, the three paths (unless `paths` is false)
  // and the arguments, in the folder, with the environment given ("NAME=value",
  // or "NAME" alone to remove it).
  Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, bool paths = true,
              const std::string& library = lib::kPath) {
    std::string command = "cd '" + dir_ + "' && env";
    for (const std::string& e : env)
      if (e.find('=') == std::string::npos) command += " -u '" + e + "'";
    command += " TRX_NO_PACE=1 TRX113_DATA='" + data_ + "'";
    for (const std::string& e : env)
      if (e.find('=') != std::string::npos) command += " '" + e + "'";
    command += std::string(" '") + TRX113_PROTO_DRIVER + "' '" + TRX113_LIBRARY_FILE + "'";
    if (paths) command += " '" + library + "' '" + dir_ + "/main.113.obb' '" + raw_ + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>&1";
    Outcome r{0, ""};
    FILE* p = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.log.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  // The pixel at the centre of a PNG, as 0xRRGGBB.
  uint32_t centre(const std::string& file) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load((dir_ + "/" + file).c_str(), &w, &h, &channels, 3);
    if (data == nullptr) return 0xFFFFFFFFu;
    const unsigned char* p = data + 3 * (static_cast<size_t>(h / 2) * w + w / 2);
    const uint32_t rgb = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    stbi_image_free(data);
    return rgb;
  }
  // The GameClass address from a dump line.
  static uint32_t game_class(const std::string& log) {
    const size_t at = log.find("GameClass ");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(log.c_str() + at + 10, nullptr, 16));
  }
  // The call records the stand-in copied into GameClass memory: {id, args...}.
  static std::vector<std::vector<uint32_t>> calls(const std::string& dump) {
    std::vector<std::vector<uint32_t>> out;
    constexpr uint32_t kRecord = gamecore113::kCallRecordBytes;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t words[kRecord / 4];
      if (0x1000 + kRecord * (i + 1) > dump.size()) break;
      std::memcpy(words, dump.data() + 0x1000 + kRecord * i, sizeof words);
      if (words[0] == 0) continue;
      std::vector<uint32_t> call{words[0]};
      for (uint32_t a = 0; a < words[1] && a < gamecore113::kCallArgs; ++a) call.push_back(words[2 + a]);
      out.push_back(call);
    }
    return out;
  }
  // The touches among them: {frame (the render calls before it), action,
  // x, y}.
  struct Touch {
    int frame, action;
    float x, y;
    bool operator==(const Touch& o) const { return frame == o.frame && action == o.action && x == o.x && y == o.y; }
    friend std::ostream& operator<<(std::ostream& os, const Touch& t) {
      return os << "{frame " << t.frame << ", action " << t.action << ", " << t.x << ", " << t.y << "}";
    }
  };
  static std::vector<Touch> touches(const std::string& dump) {
    std::vector<Touch> out;
    int frame = 0;
    for (const auto& call : calls(dump)) {
      if (call[0] == 3) ++frame;
      if (call[0] != 4) continue;
      Touch t{frame, static_cast<int>(call[3]), 0, 0};
      std::memcpy(&t.x, &call[5], 4);
      std::memcpy(&t.y, &call[6], 4);
      out.push_back(t);
    }
    return out;
  }
  static uint32_t word(const std::string& dump, uint32_t offset) {
    uint32_t v = 0;
    if (offset + 4 <= dump.size()) std::memcpy(&v, dump.data() + offset, 4);
    return v;
  }

  std::string dir_, data_, raw_;
};

TEST_F(Proto113, RunsTheFramesAndReports) {
  const Outcome r = run({});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_THAT(r.log, HasSubstr("load + init_array: "));
  EXPECT_THAT(r.log, HasSubstr("init() = 1 ("));
  const std::string line = "[stats] render frames     0-  119: median ";
  const size_t first = r.log.find(line);
  ASSERT_NE(first, std::string::npos) << r.log;
  EXPECT_NE(r.log.find(line, first + 1), std::string::npos) << "the window and the whole run";
  EXPECT_THAT(r.log, HasSubstr("ran 120 frames"));
  EXPECT_THAT(r.log, HasSubstr("guest instructions translated in all"));
  for (int n : {0, 1, 2, 60}) EXPECT_THAT(r.log, HasSubstr("frame " + std::to_string(n) + ": render "));
  for (int n : {3, 59, 61}) EXPECT_THAT(r.log, Not(HasSubstr("frame " + std::to_string(n) + ": render ")));

  const Outcome ten = run({"10"});
  ASSERT_EQ(ten.status, 0) << ten.log;
  EXPECT_THAT(ten.log, HasSubstr("ran 10 frames: render avg "));
  EXPECT_THAT(ten.log, HasSubstr("worst (after frame 10) 0.00 ms"));

  const Outcome windows = run({"--stats", "50"});
  ASSERT_EQ(windows.status, 0) << windows.log;
  for (const char* range : {"    0-   49", "   50-   99", "  100-  119", "    0-  119"})
    EXPECT_THAT(windows.log, HasSubstr(std::string("[stats] render frames ") + range + ": median "));
}

TEST_F(Proto113, TheEntryPointsGetTheEnvironmentAndTheSize) {
  const Outcome r = run({"3", "--size", "800x600", "--gcdump", "1"});
  ASSERT_EQ(r.status, 0) << r.log;
  const std::vector<std::vector<uint32_t>> all = calls(read_file(dir_ + "/gc.bin"));
  ASSERT_GE(all.size(), 4u) << r.log;
  const uint32_t env = all[0][1], activity = all[0][2];
  EXPECT_NE(env, 0u);
  EXPECT_NE(activity, 0u);
  // sizeChange, init, then one render per frame up to the dump's.
  const std::vector<std::vector<uint32_t>> want = {
      {1, env, activity, 800, 600}, {2, env, activity}, {3, env, activity}, {3, env, activity}};
  EXPECT_EQ(all, want);
}

// The fill variant ends each frame with FillRect (0, 0, 640, 384) at
// 0x7387c, which reaches the game through the enhancement hooks: widened by
// the full x margin on a 1920 x 1080 drawable with widescreen 16:9, as the
// game gave it with widescreen off.
TEST_F(Proto113, TheGamesFullScreenFillIsWidenedWithWidescreen) {
  struct Case {
    const char* setting;
    std::vector<int32_t> fill;  // x, y, w, h
  } cases[] = {{"16:9", {-22, 0, 684, 384}}, {"off", {0, 0, 640, 384}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::ofstream(dir_ + "/wide.ini") << "settings_version=3\nwidescreen=" << c.setting << "\n";
    const Outcome r = run({"4", "--size", "1920x1080", "--gcdump", "3"}, {"TRX_SETTINGS=wide.ini", "TRX113_WIDESCREEN"},
                          true, gamecore113::kFillFramePath);
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::vector<int32_t>> fills;
    for (const auto& call : calls(read_file(dir_ + "/gc.bin")))
      if (call[0] == 0x45 && call.size() == 6)
        fills.push_back({static_cast<int32_t>(call[2]), static_cast<int32_t>(call[3]), static_cast<int32_t>(call[4]),
                         static_cast<int32_t>(call[5])});
    ASSERT_FALSE(fills.empty()) << r.log;
    for (const auto& f : fills) EXPECT_EQ(f, c.fill) << r.log;
  }
}

TEST_F(Proto113, ShotsShowTheFramesColours) {
  // A tap at frame 3 (down) and 5 (up) at x = 320: green 0xC0 (up), blue 80.
  const Outcome r = run({"60", "--shot", "1:a.png", "--shot", "5:b.png", "--shotevery", "30", "--tap", "3:320:200"});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_THAT(r.log, HasSubstr("frame 3: touch down at 320,200"));
  EXPECT_THAT(r.log, HasSubstr("frame 5: touch up at 320,200"));
  // Red: 8 per render call (frame n is the n + 1-th).
  EXPECT_EQ(centre("a.png"), 0x100000u);
  EXPECT_EQ(centre("b.png"), 0x30C050u);
  EXPECT_EQ(centre("shot00029.png"), 0xF0C050u);
  EXPECT_EQ(centre("shot00059.png"), 0xE0C050u);  // 60 x 8 wraps round
  struct stat st;
  EXPECT_NE(stat((dir_ + "/shot00030.png").c_str(), &st), 0);
}

// Without TRX_GPU (CTest sets it to gles) the renderer passes over Dawn's
// Vulkan, which has no driver here, to OpenGL ES and the shot holds the
// frame's colour; with every back end refused, or without the display the
// offscreen OpenGL ES needs, the run ends with 1 and names each back end.
TEST_F(Proto113, PictureOrAClearNoWithoutTrxGpu) {
  struct Case {
    std::vector<std::string> env;
    int status;
    const char* line;
  };
  const Case cases[] = {
      {{"TRX_GPU"}, 0, "[gl1] vulkan back end: no adapter ("},
      {{"TRX_GPU", "TRX_GPU_REFUSE=1"},
       1,
       "no WebGPU device: vulkan: refused (TRX_GPU_REFUSE); gles: refused (TRX_GPU_REFUSE)\n"},
      {{"TRX_GPU", "DISPLAY", "WAYLAND_DISPLAY"}, 1, "no WebGPU device: vulkan: no adapter ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    std::remove((dir_ + "/a.png").c_str());
    const Outcome r = run({"3", "--shot", "1:a.png"}, c.env);
    EXPECT_EQ(r.status, c.status) << r.log;
    EXPECT_THAT(r.log, HasSubstr(c.line));
    EXPECT_THAT(r.log, Not(HasSubstr("), backend 1\n")));
    if (c.status == 0) {
      EXPECT_THAT(r.log, HasSubstr("), backend 8\n"));
      EXPECT_EQ(centre("a.png"), 0x100000u) << r.log;
    } else {
      EXPECT_THAT(r.log, HasSubstr("; gles: "));
      EXPECT_EQ(centre("a.png"), 0xFFFFFFFFu) << "no shot";
    }
  }
}

TEST_F(Proto113, TapsReachTheGameScaledAndMapped) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    float x, y;  // what touch gets
  };
  const Case cases[] = {
      {"as given", {"--tap", "1:320:200"}, {}, 320, 200},
      {"script size", {"--tap", "1:320:200", "--script-size", "640x360"}, {}, 640, 400},
      {"pixel canvas, centre", {"--size", "1920x1080", "--tap", "1:960:540"}, {"TRX_CANVAS=pixel"}, 960, 540},
      {"pixel canvas, picture's left edge",
       {"--size", "1920x1080", "--tap", "1:320:540"},
       {"TRX_CANVAS=pixel"},
       60,
       540},
      {"pixel scaling setting", {"--size", "1920x1080", "--tap", "1:320:540"}, {"TRX_SETTINGS=pixel.ini"}, 60, 540},
      {"pixel canvas from a pad-UI frame not reached",
       {"--size", "1920x1080", "--tap", "1:320:540"},
       {"TRX_CANVAS=pixel@1000"},
       320,
       540},
      {"pixel canvas, a drawable below twice the picture",
       {"--size", "1200x700", "--tap", "1:320:200"},
       {"TRX_CANVAS=pixel"},
       320,
       200},
  };
  std::ofstream(dir_ + "/pixel.ini") << "scaling=pixel\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "6");
    args.insert(args.end(), {"--gcdump", "4"});
    const Outcome r = run(args, c.env);
    ASSERT_EQ(r.status, 0) << r.log;
    const std::string dump = read_file(dir_ + "/gc.bin");
    std::vector<std::vector<uint32_t>> touches;
    for (const auto& call : calls(dump))
      if (call[0] == 4) touches.push_back(call);
    ASSERT_EQ(touches.size(), 2u) << r.log;
    float x, y;
    EXPECT_EQ(touches[0][3], 0u);  // down
    EXPECT_EQ(touches[1][3], 2u);  // up, two frames later
    std::memcpy(&x, &touches[0][5], 4);
    std::memcpy(&y, &touches[0][6], 4);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST_F(Proto113, HoldsAndRepeatedTapsReachTheGame) {
  std::vector<std::string> seventeen;
  std::vector<Touch> sixteen;
  for (int i = 0; i < 17; ++i) {
    seventeen.insert(seventeen.end(), {"--tap", std::to_string(i) + ":" + std::to_string(10 * i + 10) + ":5"});
    if (i < 16) sixteen.insert(sixteen.end(), {{i, 0, 10.0f * i + 10, 5}, {i + 2, 2, 10.0f * i + 10, 5}});
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<Touch> want;
  };
  const Case cases[] = {
      {"hold without offset",
       {"--hold", "1:4:100:50"},
       {{1, 0, 100, 50}, {2, 1, 100, 50}, {3, 1, 100, 50}, {4, 2, 100, 50}}},
      {"hold with offset: moves and up at the moved point",
       {"--hold", "1:3:100:50:10:-20"},
       {{1, 0, 100, 50}, {2, 1, 110, 30}, {3, 2, 110, 30}}},
      {"hold scaled by the script size",
       {"--hold", "2:3:100:50", "--script-size", "640x360"},
       {{2, 0, 200, 100}, {3, 2, 200, 100}}},
      {"repeated taps: down every period up to the last frame, up two frames later",
       {"--tapevery", "1:7:3:100:50"},
       {{1, 0, 100, 50}, {3, 2, 100, 50}, {4, 0, 100, 50}, {6, 2, 100, 50}, {7, 0, 100, 50}, {9, 2, 100, 50}}},
      {"repeated taps with period 0: dropped", {"--tapevery", "1:7:0:100:50"}, {}},
      {"tap short of a field: dropped", {"--tap", "1:100"}, {}},
      {"hold short of a field: dropped", {"--hold", "1:4:100"}, {}},
      {"a 17th tap is not taken", seventeen, sixteen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "21");
    args.insert(args.end(), {"--gcdump", "20"});
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<Touch> got = touches(read_file(dir_ + "/gc.bin"));
    // Within a frame the taps come before the holds and repeated taps; the
    // order inside a frame does not matter here.
    auto by_frame = [](const Touch& a, const Touch& b) {
      return a.frame != b.frame ? a.frame < b.frame : a.action != b.action ? a.action < b.action : a.x < b.x;
    };
    std::vector<Touch> want = c.want;
    std::sort(got.begin(), got.end(), by_frame);
    std::sort(want.begin(), want.end(), by_frame);
    EXPECT_EQ(got, want);
  }
}

TEST_F(Proto113, EventsReachTheGameFunctions) {
  const Outcome first = run({"2", "--gcdump", "1"});
  const uint32_t gc = game_class(first.log);
  ASSERT_NE(gc, 0u) << first.log;
  const uint32_t field = gc + 0x32C08, battle = gc + 0x40518;
  // An offset that wraps round to guest address 0x100: not written.
  const std::string low = "2:" + std::to_string(static_cast<int32_t>(0x100u - battle)) + ":4:1";
  const Outcome r = run({"5", "--map", "1:5", "--map", "1:6:3:4:2:7", "--battle", "2:9", "--bpoke", "2:0x10:1:0xff",
                         "--bpoke", low, "--flag", "2:1:2:3", "--var", "2:4:5:6", "--mode", "2:0x20", "--gcdump", "3"});
  ASSERT_EQ(r.status, 0) << r.log;
  ASSERT_EQ(game_class(r.log), gc) << r.log;
  EXPECT_THAT(r.log, HasSubstr("script: SetMapChange(map 5, 0, 0, dir 0) at frame 1"));
  EXPECT_THAT(r.log, HasSubstr("script: scenario 7, SetMapChangeLoad(map 6, 3, 4, dir 2) at frame 1"));
  EXPECT_THAT(r.log, HasSubstr("script: battle formation 9 (SetNextMode(0x40000)) at frame 2"));
  EXPECT_THAT(r.log, HasSubstr("script: battle+0x10 (1) = 0xff at frame 2"));
  EXPECT_THAT(r.log, HasSubstr("outside guest memory, skipped"));
  EXPECT_THAT(r.log, HasSubstr("script: flag[1][2] = 3 at frame 2"));
  EXPECT_THAT(r.log, HasSubstr("script: var[4][5] = 6 at frame 2"));
  EXPECT_THAT(r.log, HasSubstr("script: SetNextMode(0x20) at frame 2"));
  const std::string dump = read_file(dir_ + "/gc.bin");
  ASSERT_EQ(dump.size(), 0x80000u);
  std::vector<std::vector<uint32_t>> events;
  for (const auto& call : calls(dump))
    if (call[0] >= 0x11) events.push_back(call);
  const std::vector<std::vector<uint32_t>> want = {
      {0x14, field, 0, 5, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
      {0x15, field, 6, 0xFFFFFFFFu, 3, 4, 2},
      {0x12, battle},
      {0x11, battle},
      {0x13, battle, 9},
      {0x16, field, 0x40000},
      {0x17, field, 1, 2, 3},
      {0x18, field, 4, 5, 6},
      {0x16, field, 0x20},
  };
  EXPECT_EQ(events, want);
  EXPECT_EQ(word(dump, 0x3EF54), 7u);
  EXPECT_EQ(static_cast<uint8_t>(dump[0x40518 + 0x10]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(dump[0x40518 + 0x11]), 0);
}

TEST_F(Proto113, EventsBeforeGameClassAreSkipped) {
  // The variant makes GameClass in the render call of frame k: events
  // (before the frame's render) up to frame k and dumps (after it) up to
  // frame k - 1 find none.
  const int k = gamecore113::kLateGameClassFrame;
  const std::string before = std::to_string(k), after = std::to_string(k + 1), dump = std::to_string(k - 1);
  const Outcome r = run({std::to_string(k + 3), "--map", "1:5", "--flag", before + ":1:2:3", "--gcdump",
                         dump + ":early.bin", "--map", after + ":6", "--gcdump", after},
                        {}, true, gamecore113::kLateGameClassPath);
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_THAT(r.log, HasSubstr("script: frame 1: no GameClass yet, event skipped\n"));
  EXPECT_THAT(r.log, HasSubstr("script: frame " + before + ": no GameClass yet, event skipped\n"));
  EXPECT_THAT(r.log, HasSubstr("--gcdump frame " + dump + ": GameClass 0 -> FAILED\n"));
  EXPECT_THAT(r.log, Not(HasSubstr("map 5")));
  EXPECT_THAT(r.log, Not(HasSubstr("flag[")));
  EXPECT_THAT(r.log, HasSubstr("script: SetMapChange(map 6, 0, 0, dir 0) at frame " + after));
  struct stat st;
  EXPECT_NE(stat((dir_ + "/early.bin").c_str(), &st), 0);
  const uint32_t gc = game_class(r.log.substr(r.log.find("--gcdump frame " + after)));
  ASSERT_NE(gc, 0u) << r.log;
  std::vector<std::vector<uint32_t>> events;
  for (const auto& call : calls(read_file(dir_ + "/gc.bin")))
    if (call[0] >= 0x11) events.push_back(call);
  const std::vector<std::vector<uint32_t>> want = {{0x14, gc + 0x32C08, 0, 6, 0xFFFFFFFFu, 0, 0, 0, 0, 0}};
  EXPECT_EQ(events, want);
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The instructions translated during frame n's game frame, from its slow line.
long long frame_xlat(const std::string& log, int n) {
  const std::string line = "slow: frame " + std::to_string(n) + " ";
  const size_t at = log.find(line);
  if (at == std::string::npos) return -1;
  const size_t x = log.find("xlat ", at);
  return x == std::string::npos ? -1 : std::atoll(log.c_str() + x + 5);
}

TEST_F(Proto113, ThePerUserWarmListIsRecordedReloadedAndRebuilt) {
  // The slow line of every frame shows what its game frame translated; the
  // stand-in's render takes a new path at frame 10. Under the fixed clock the
  // guest thread translates only between game frames.
  const std::vector<std::string> env = {"TRX113_JITUSER=1", "TRX113_SLOW=0.000001", "TRX113_FIXED_CLOCK=1"};
  const std::string list = data_ + "/jit-warm.blocks";
  const std::string header = "trx113-jit-warm 1 " + std::string(lib::kSha256) + "\n";

  const Outcome first = run({"12"}, env);
  ASSERT_EQ(first.status, 0) << first.log;
  EXPECT_THAT(first.log, HasSubstr("jit: per-user warm list " + list + ": 0 blocks (cap 150000)\n"));
  const size_t saved_at = first.log.find("jit: per-user warm list saved, ");
  ASSERT_NE(saved_at, std::string::npos) << first.log;
  const long blocks = std::atol(first.log.c_str() + saved_at + 31);
  ASSERT_GT(blocks, 0);
  const std::string bytes = read_file(list);
  EXPECT_EQ(bytes.size(), header.size() + 17 * static_cast<size_t>(blocks));
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_GT(frame_xlat(first.log, 10), 0) << first.log;

  struct stat before;
  ASSERT_EQ(stat(list.c_str(), &before), 0);
  const Outcome second = run({"12"}, env);
  ASSERT_EQ(second.status, 0) << second.log;
  EXPECT_THAT(second.log, HasSubstr("jit: per-user warm list " + list + ": " + std::to_string(blocks) + " blocks"));
  EXPECT_THAT(second.log, HasSubstr("slow: warm frame 0 "));
  // Warmed after frame 0: the new path of frame 10 is translated already.
  EXPECT_EQ(frame_xlat(second.log, 0), frame_xlat(first.log, 0));
  EXPECT_EQ(frame_xlat(second.log, 10), 0) << second.log;
  // Nothing new: the list is not written again.
  EXPECT_THAT(second.log, Not(HasSubstr("warm list saved")));
  struct stat after;
  ASSERT_EQ(stat(list.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_file(list), bytes);

  // A budget of 0: the list is read, no warm step runs.
  std::vector<std::string> no_budget = env;
  no_budget.push_back("TRX113_JITWARM_MS=0");
  const Outcome cold = run({"12"}, no_budget);
  ASSERT_EQ(cold.status, 0) << cold.log;
  EXPECT_THAT(cold.log, HasSubstr("jit: per-user warm list " + list + ": " + std::to_string(blocks) + " blocks"));
  EXPECT_THAT(cold.log, Not(HasSubstr("slow: warm frame")));
  EXPECT_EQ(frame_xlat(cold.log, 10), frame_xlat(first.log, 10)) << cold.log;

  // A list made for another library, in the folder TRX113_JITDIR names: deleted
  // with its reason and rebuilt from the run.
  const std::string jit_dir = dir_ + "/jit";
  mkdir(jit_dir.c_str(), 0755);
  std::string other = bytes;
  other[18] = other[18] == '0' ? '1' : '0';
  std::ofstream(jit_dir + "/jit-warm.blocks", std::ios::binary) << other;
  std::vector<std::string> jit_env = env;
  jit_env.push_back("TRX113_JITDIR=" + jit_dir);
  const Outcome third = run({"12"}, jit_env);
  ASSERT_EQ(third.status, 0) << third.log;
  EXPECT_THAT(third.log, HasSubstr("jit: per-user warm list " + jit_dir +
                                   "/jit-warm.blocks ignored and deleted (made for another library)\n"));
  EXPECT_THAT(third.log, HasSubstr("jit: per-user warm list saved, " + std::to_string(blocks) + " blocks"));
  EXPECT_EQ(sorted_lines(read_file(jit_dir + "/jit-warm.blocks")), sorted_lines(bytes));
  EXPECT_EQ(read_file(list), bytes);  // the data folder's list is left alone
}

TEST_F(Proto113, BadEventsEndWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 33; ++i) many.insert(many.end(), {"--mode", "1:1"});
  const Case cases[] = {
      {{"--map", "5"}, "--map N:id[:x:y:dir[:scenario]]\n"},
      {{"--battle", "x"}, "--battle N:formation\n"},
      {{"--flag", "1:2:3"}, "--flag N:type:index:value\n"},
      {{"--var", "1"}, "--var N:type:index:value\n"},
      {{"--bpoke", "1:2:3"}, "--bpoke N:offset:size:value\n"},
      {{"--mode", "1"}, "--mode N:mode\n"},
      {many, "too many script events\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.log, HasSubstr(c.line));
  }
}

TEST_F(Proto113, DumpsAreWholeAndRepeatUnderTheFixedClock) {
  std::string dumps[2];
  for (std::string& dump : dumps) {
    const Outcome r = run({"20", "--gcdump", "10"}, {"TRX113_FIXED_CLOCK=1"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_THAT(r.log, HasSubstr("--gcdump frame 10: GameClass 0x"));
    EXPECT_THAT(r.log, HasSubstr("-> gc.bin"));
    EXPECT_THAT(r.log, HasSubstr("[stats] threads frames "));
    dump = read_file(dir_ + "/gc.bin");
    EXPECT_EQ(dump.size(), 0x80000u);
  }
  EXPECT_TRUE(dumps[0] == dumps[1]);
  EXPECT_GT(word(dumps[0], 0x100), 0u) << "the guest thread counts in GameClass memory";
}

TEST_F(Proto113, StartFailures) {
  const Outcome usage = run({dir_ + "/a", dir_ + "/b"}, {}, false);
  EXPECT_EQ(usage.status, 2);
  EXPECT_THAT(usage.log, HasSubstr("usage: "));
  EXPECT_THAT(usage.log, HasSubstr(" <libgamecore.so> <main.113.obb> <res/raw dir> [frames]"));

  const Outcome missing = run({}, {}, true, dir_ + "/no-such.so");
  EXPECT_EQ(missing.status, 1) << missing.log;

  const Outcome no_resume = run({}, {}, true, gamecore113::kNoResumePath);
  EXPECT_NE(no_resume.status, 0);
  EXPECT_THAT(no_resume.log,
              HasSubstr("symbol Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_resume not found"));
  EXPECT_THAT(no_resume.log, HasSubstr("load + init_array: "));
  EXPECT_THAT(no_resume.log, Not(HasSubstr("init() =")));

  std::ofstream(dir_ + "/file") << "x";
  const Outcome bad_folder = run({}, {"TRX113_DATA=" + dir_ + "/file"});
  EXPECT_EQ(bad_folder.status, 1);
  EXPECT_THAT(bad_folder.log,
              HasSubstr("The game keeps its saves there. Check that the folder exists and that you can write to it"));
}

// TRX113_RAND_FIXED makes GameClass::Rand reproducible: two runs of one
// script draw the same numbers at the same frames (the stand-in draws a
// Rand(10) per render call).
TEST_F(Proto113, FixedRandomNumbersRepeatRunForRun) {
  auto rand_lines = [](const std::string& log) {
    std::string lines;
    size_t at = 0;
    while ((at = log.find("rand-fixed", at)) != std::string::npos) {
      const size_t end = log.find('\n', at);
      lines += log.substr(at, end - at + 1);
      at = end;
    }
    return lines;
  };
  const std::vector<std::string> args = {"30", "--tap", "5:100:100", "--tapevery", "10:30:4:50:50"};
  const std::vector<std::string> env = {"TRX113_RAND_FIXED=1", "TRX_RAND_LOG=1", "TRX113_FIXED_CLOCK=1"};
  const Outcome first = run(args, env);
  const Outcome second = run(args, env);
  ASSERT_EQ(first.status, 0) << first.log;
  ASSERT_EQ(second.status, 0) << second.log;
  EXPECT_THAT(first.log, HasSubstr("rand-fixed: on (GameClass::Rand = fixed LCG)\n"));
  EXPECT_THAT(first.log, HasSubstr("rand-fixed 1: Rand(10) -> 8 frame "));
  EXPECT_THAT(first.log, HasSubstr("rand-fixed 30: Rand(10) -> "));
  EXPECT_EQ(rand_lines(first.log), rand_lines(second.log));
}

}  // namespace
