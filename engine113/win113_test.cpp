// The windowed 1.1.3 game's parts that need no window: the command line,
// the audio pull, the F12 names, the version removal and the scripted key
// names. The loop itself runs in engine113/win113_wintest.cpp.
#include "engine113/win113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine113/script113.h"

namespace {

using ::testing::HasSubstr;

// The strings sit behind a shared_ptr so that a copied or moved Parsed keeps the same strings at
// the same addresses. The pointers in options stay usable as long as one copy lives.
struct Parsed {
  int result;
  std::string err;
  Win113Options options;
  std::shared_ptr<std::vector<std::string>> words;  // what the paths point into
};

// Runs the parser on the words as a shell would pass them. What it writes to stderr lands in err,
// so tests can compare the complete text.
Parsed parse(std::vector<std::string> given) {
  Parsed p;
  p.words = std::make_shared<std::vector<std::string>>(std::move(given));
  std::vector<std::string>& words = *p.words;
  // The program name goes in before any data() pointer is taken. Inserting shifts the strings, and
  // a short string keeps its characters inside the object, so earlier pointers would go stale.
  words.insert(words.begin(), "trx");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Scripted events outlive a single parse. FullListsAreBounded expects exactly one dropped --tap,
  // which holds only if the lists start empty, although earlier parses in this process have
  // already given a --tap.
  script_test_reset_113();
  ::testing::internal::CaptureStderr();
  p.result = win113_parse_args(static_cast<int>(words.size()), argv.data(), &p.options);
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

// Compared for equality, line end included, so any change to the program's usage text has to be
// made here too.
constexpr const char* kUsage =
    "usage: trx <libgamecore.so> <main.113.obb> <res/raw dir> [--size WxH] [--frames N] [--shot N:file.png] [--mute] "
    "[--key N:name:len]\n";

// Options stand between the paths on purpose: a value such as 800x600 belongs to its option and
// must not be taken for a path.
TEST(Win113CommandLine, PathsAndOptions) {
  const Parsed p =
      parse({"lib.so", "--size", "800x600", "data.obb", "--frames", "3", "--mute", "raw", "fourth", "--shot", "5"});
  // -1 is the result of a good command line; the refused ones below give 2.
  ASSERT_EQ(p.result, -1) << p.err;
  const Win113Options& o = p.options;
  ASSERT_EQ(o.path_count, 3);
  EXPECT_STREQ(o.paths[0], "lib.so");
  EXPECT_STREQ(o.paths[1], "data.obb");
  EXPECT_STREQ(o.paths[2], "raw");  // "fourth" is ignored
  EXPECT_TRUE(o.size_given);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.frames, 3);
  EXPECT_TRUE(o.mute);
  ASSERT_EQ(o.shots.size(), 1u);
  // --shot with a bare frame number and no file part gets the name shot.png.
  EXPECT_EQ(o.shots[0].frame, 5);
  EXPECT_EQ(o.shots[0].file, "shot.png");
}

// err is compared whole, so a bad --key must print its own line and nothing more, without the
// usage after it.
TEST(Win113CommandLine, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string line;
  };
  // The last two cases sit just past a limit. 32 characters is one more than the longest name
  // KeysArePressAndRelease accepts, and 2147483647 + 1, the frame of the release, no longer fits
  // an int.
  const Case cases[] = {
      {"no arguments", {}, kUsage},
      {"two paths", {"a", "b"}, kUsage},
      {"key of length 0", {"a", "b", "c", "--key", "3:up:0"}, "--key N:name:len\n"},
      {"key without length", {"a", "b", "c", "--key", "3:up"}, "--key N:name:len\n"},
      {"key name beyond 31 characters",
       {"a", "b", "c", "--key", "3:" + std::string(32, 'k') + ":1"},
       "--key N:name:len\n"},
      {"key release beyond the last frame", {"a", "b", "c", "--key", "2147483647:up:1"}, "--key N:name:len\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.result, 2);
    EXPECT_EQ(p.err, c.line);
  }
}

// A word beginning "--" that no option takes is never a path: the run stops
// with its line and the usage, wherever the word stands.
TEST(Win113CommandLine, UnknownOptionsAreRefused) {
  struct Case {
    std::vector<std::string> words;
    std::string first_line;
  };
  // The wording depends on what follows. A word with another one after it gives "unknown option";
  // the last word, as with --frames, gives the line that also names a missing value. --MUTE shows
  // that case counts.
  const Case cases[] = {
      {{"a", "b", "c", "--frame", "30"}, "unknown option --frame\n"},
      {{"--frame", "30", "a", "b", "c"}, "unknown option --frame\n"},
      {{"a", "b", "--fixed-clock", "c"}, "unknown option --fixed-clock\n"},  // the 1.2.0 program's own
      {{"a", "b", "c", "--lang", "fr"}, "unknown option --lang\n"},
      {{"a", "b", "c", "--MUTE"}, "--MUTE: unknown option, or its value is missing\n"},
      {{"a", "b", "c", "--frames"}, "--frames: unknown option, or its value is missing\n"},
      {{"a", "b", "--tap"}, "--tap: unknown option, or its value is missing\n"},
      {{"a", "b", "c", "--", "d"}, "unknown option --\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.result, 2);
    EXPECT_EQ(p.err, c.first_line + kUsage);
  }
  // Words without "--" stay paths, and the fourth is ignored.
  const Parsed p = parse({"-", "-x", "c", "d", "--tap", "1:2:3", "--script-size", "640x480"});
  EXPECT_EQ(p.result, -1) << p.err;
  EXPECT_STREQ(p.options.paths[0], "-");
  EXPECT_STREQ(p.options.paths[1], "-x");
  EXPECT_STREQ(p.options.paths[2], "c");
}

// One --key becomes two entries, the press at N and the release at N + len: 30:f12:1 gives 30 and
// 31, and 10:...:5 gives 10 and 15. Entries keep the order of the command line, so frame 30 stands
// before frame 10.
TEST(Win113CommandLine, KeysArePressAndRelease) {
  const Parsed p = parse({"a", "b", "c", "--key", "30:f12:1", "--key", "10:" + std::string(31, 'n') + ":5"});
  ASSERT_EQ(p.result, -1) << p.err;
  const auto& k = p.options.keys;
  ASSERT_EQ(k.size(), 4u);
  EXPECT_EQ(k[0].frame, 30);
  EXPECT_STREQ(k[0].name, "f12");
  EXPECT_TRUE(k[0].down);
  EXPECT_EQ(k[1].frame, 31);
  EXPECT_FALSE(k[1].down);
  EXPECT_EQ(k[2].frame, 10);
  EXPECT_EQ(std::strlen(k[2].name), 31u);
  EXPECT_EQ(k[3].frame, 15);
}

TEST(Win113CommandLine, KeyBeforeTheFirstFrameIsWellFormed) {
  // Only a bad value, a length below 1 or a full list end the run: a press
  // before frame 0 never fires, its release still does.
  const Parsed p = parse({"a", "b", "c", "--key", "-5:up:10"});
  ASSERT_EQ(p.result, -1) << p.err;
  ASSERT_EQ(p.options.keys.size(), 2u);
  EXPECT_EQ(p.options.keys[0].frame, -5);
  EXPECT_TRUE(p.options.keys[0].down);
  EXPECT_EQ(p.options.keys[1].frame, 5);
  EXPECT_FALSE(p.options.keys[1].down);
}

// The two lists treat an overflow differently: a shot too many is dropped with a line and the run
// goes on, while a key too many ends it with 2.
TEST(Win113CommandLine, FullListsAreBounded) {
  std::vector<std::string> words = {"a", "b", "c"};
  // Shots 0 to 256 make 257, so the last one, 256:s256, is the one dropped.
  for (int i = 0; i < 257; ++i) words.insert(words.end(), {"--shot", std::to_string(i) + ":s" + std::to_string(i)});
  Parsed p = parse(words);
  ASSERT_EQ(p.result, -1);
  EXPECT_EQ(p.options.shots.size(), 256u);
  EXPECT_EQ(p.err, "--shot 256:s256 dropped: at most 256 shots\n");

  words = {"a", "b", "c"};
  // 512 keys of two entries each fill the 1024 places exactly, so the single key added afterwards
  // has no room.
  for (int i = 0; i < 512; ++i) words.insert(words.end(), {"--key", std::to_string(i) + ":up:1"});
  p = parse(words);
  ASSERT_EQ(p.result, -1);
  EXPECT_EQ(p.options.keys.size(), 1024u);
  words.insert(words.end(), {"--key", "1:up:1"});
  p = parse(words);
  EXPECT_EQ(p.result, 2);
  EXPECT_EQ(p.err, "--key N:name:len\n");

  // A scripted option beyond its full list is still known: dropped with a line.
  for (const char* option : {"--tap", "--gcdump"}) {
    SCOPED_TRACE(option);
    const int limit = std::strcmp(option, "--tap") == 0 ? 16 : 8;
    words = {"a", "b", "c"};
    // The loop includes the limit itself and so gives one event more than fits; for --tap that is
    // number 16, whose word 16:1:1 must appear in the line.
    for (int i = 0; i <= limit; ++i) words.insert(words.end(), {option, std::to_string(i) + ":1:1"});
    p = parse(words);
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.err, std::string(option) + " " + std::to_string(limit) + ":1:1 dropped: at most " +
                         std::to_string(limit) + "\n");
  }
}

TEST(Win113CommandLine, ScriptedEventsGoToTheirParsers) {
  const Parsed p = parse({"a", "--tap", "3:10:20", "b", "--map", "1:5", "c"});
  ASSERT_EQ(p.result, -1) << p.err;
  EXPECT_EQ(p.options.path_count, 3);
  EXPECT_STREQ(p.options.paths[1], "b");
}

// A bad scripted value ends the process from inside the parser instead of returning 2, hence the
// exit test. Under parse() the stderr capture would swallow the line that EXPECT_EXIT has to
// match.
TEST(Win113CommandLineDeathTest, BadScriptedEventEndsWithTwo) {
  char* bad[] = {const_cast<char*>("trx"),
                 const_cast<char*>("a"),
                 const_cast<char*>("b"),
                 const_cast<char*>("c"),
                 const_cast<char*>("--map"),
                 const_cast<char*>("x"),
                 nullptr};
  Win113Options o;
  EXPECT_EXIT(win113_parse_args(6, bad, &o), ::testing::ExitedWithCode(2), "--map N:id");
}

// ---- The audio pull --------------------------------------------------------------------

std::vector<int> g_pieces;
int16_t g_level = 0;
// Writes interleaved stereo, two samples a frame, with the right channel the negative of the left,
// so swapped or shifted channels show up as a wrong sign.
void record_mix(int16_t* out, int frames) {
  g_pieces.push_back(frames);
  for (int k = 0; k < 2 * frames; ++k) out[k] = k % 2 == 0 ? g_level : static_cast<int16_t>(-g_level);
}

// Mixer and gain are global to the process. Each test starts with the recording mixer at gain 1
// and leaves no mixer behind for later tests.
class Win113AudioPull : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pieces.clear();
    win113_audio_mixer_set(record_mix);
    win113_audio_gain_set(1.0f);
  }
  void TearDown() override {
    win113_audio_mixer_set(nullptr);
    win113_audio_gain_set(1.0f);
  }
};

TEST_F(Win113AudioPull, MixesInPiecesWithinTheBuffer) {
  struct Case {
    int bytes;
    std::vector<int> pieces;
  };
  // A frame is 4 bytes and one mixer call gets at most 4096 of them: 40002 bytes are 10000 frames,
  // asked for as 4096, 4096 and 1808, with 2 bytes left over.
  const Case cases[] = {
      {0, {}}, {3, {}}, {4, {1}}, {7, {1}}, {4096 * 4, {4096}}, {10000 * 4 + 2, {4096, 4096, 1808}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    g_pieces.clear();
    g_level = 1000;
    // The 16 extra bytes of 0xAB stand guard behind the buffer; a write past c.bytes changes them.
    std::vector<uint8_t> buffer(static_cast<size_t>(c.bytes) + 16, 0xAB);
    trx113_audio_pull(nullptr, buffer.data(), c.bytes);
    EXPECT_EQ(g_pieces, c.pieces);
    const int whole = c.bytes >= 4 ? c.bytes / 4 * 4 : 0;
    for (int i = 0; i < whole; i += 4) {
      int16_t left, right;
      std::memcpy(&left, &buffer[i], 2);
      std::memcpy(&right, &buffer[i + 2], 2);
      ASSERT_EQ(left, 1000) << i;
      ASSERT_EQ(right, -1000) << i;
    }
    // The remainder is silence; below 4 bytes nothing is touched.
    for (int i = whole; i < c.bytes; ++i) EXPECT_EQ(buffer[i], c.bytes >= 4 ? 0 : 0xAB) << i;
    for (size_t i = static_cast<size_t>(c.bytes); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << "past the end";
  }
}

TEST_F(Win113AudioPull, GainScalesAndSaturates) {
  struct Case {
    float gain;
    int16_t level, left, right;
  };
  // Results beyond 16 bits stick at the ends of the range instead of wrapping: 20000 x 2 = 40000
  // becomes 32767, and -40000 becomes -32768.
  const Case cases[] = {
      {0.5f, 8000, 4000, -4000},
      {0.0f, 8000, 0, 0},
      {2.0f, 20000, 32767, -32768},
      {1.5f, 32767, 32767, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    win113_audio_gain_set(c.gain);
    g_level = c.level;
    uint8_t buffer[8];
    trx113_audio_pull(nullptr, buffer, sizeof buffer);
    int16_t samples[4];
    std::memcpy(samples, buffer, sizeof samples);
    EXPECT_EQ(samples[0], c.left);
    EXPECT_EQ(samples[1], c.right);
    EXPECT_EQ(samples[2], c.left);
  }
}

// ---- Screenshots, versions, key names ----------------------------------------------------

TEST(Win113Screenshot, NamesAndFolder) {
  char folder[] = "/tmp/trx_win113_shot_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  char path[1400];
  // With a folder the name carries date, time and frame number, and the call creates the
  // screenshots folder itself.
  ASSERT_TRUE(win113_screenshot_path(folder, 42, path, sizeof path));
  const std::string prefix = std::string(folder) + "/screenshots/";
  EXPECT_EQ(std::string(path).rfind(prefix, 0), 0u) << path;
  EXPECT_TRUE(std::regex_match(std::string(path).substr(prefix.size()), std::regex(R"(trx113-\d{8}-\d{6}-00042\.png)")))
      << path;
  struct stat st;
  EXPECT_EQ(stat((std::string(folder) + "/screenshots").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // Null and an empty folder both give a bare name without a date. The frame is padded to five
  // digits, and a longer number such as 123456 is not cut.
  ASSERT_TRUE(win113_screenshot_path(nullptr, 7, path, sizeof path));
  EXPECT_STREQ(path, "trx113-shot-00007.png");
  ASSERT_TRUE(win113_screenshot_path("", 123456, path, sizeof path));
  EXPECT_STREQ(path, "trx113-shot-123456.png");
  EXPECT_FALSE(win113_screenshot_path(nullptr, 7, path, 10)) << "a name that does not fit";
  // 1390 characters and the 13 of "/screenshots/" already exceed the 1400 bytes of path, before
  // any file name.
  const std::string deep(1390, 'd');
  EXPECT_FALSE(win113_screenshot_path(deep.c_str(), 7, path, sizeof path));
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

// 1 is the number a launcher run of this program reports as its playing version.
TEST(Win113Menu, RemovingThePlayingVersionFails) { EXPECT_EQ(trx113_remove_version(1), -1); }

// Names match whole and by case, so "A" and "upx" give -1. Two names may share an index, as a and
// confirm do, and null is answered with -1 as well.
TEST(Win113Keys, ScriptKeyNames) {
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {{"up", 0}, {"right", 3}, {"a", 4},  {"confirm", 4}, {"start", 9},
                        {"y", 10}, {"f1", -1},   {"A", -1}, {"", -1},       {"upx", -1}};
  for (const Case& c : cases) EXPECT_EQ(input_script_key_index(c.name), c.index) << c.name;
  EXPECT_EQ(input_script_key_index(nullptr), -1);
}

}  // namespace
