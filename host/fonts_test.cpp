// The font lookup's faces: which missing face is worth a log line for the
// game language, and the CJK collection standing in for the fallback files.
#include "host/fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/java_state.h"
#include "support/stand_in_fonts.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKanji = "\xe6\x97\xa5";       // U+65E5
constexpr const char* kHangul = "\xed\x95\x9c";      // U+D55C
constexpr const char* kHanzi = "\xe4\xb8\xad";       // U+4E2D
constexpr const char* kNoFace = "\xf4\x8f\xbf\xbd";  // U+10FFFD: no face has it

class FontsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("trx-fonts-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    stand_in_fonts_make(dir_);
  }
  void TearDown() override {
    stand_in_fonts_drop();
    java_font_language_store(0);
    fs::remove_all(dir_);
  }
  static std::vector<uint32_t> cell(const char* utf8) {
    std::vector<uint32_t> out(24 * 24 + 2);
    EXPECT_EQ(font_draw_text(utf8, 4, 20.0f, 0, out.data(), static_cast<int64_t>(out.size())), 24);
    return out;
  }
  static int covered(const std::vector<uint32_t>& c) {
    int n = 0;
    for (size_t i = 2; i < c.size(); ++i) n += c[i] != 0;
    return n;
  }
  // What the set-up and the lookups of every script, twice, log.
  static std::string log_of_lookups() {
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round)
      for (const char* s : {"A", kKanji, kHangul, kHanzi, kNoFace}) cell(s);
    return testing::internal::GetCapturedStderr();
  }
  fs::path dir_;
};

TEST_F(FontsTest, AMissingFaceIsLoggedOnceAndOnlyWhenTheLanguageNeedsIt) {
  const std::string main_line = "[font] cannot load " + dir_.string() + "/NotoSans-Regular.ttf: text will be blank\n";
  auto fallback_line = [&](const char* file, const char* face) {
    return "[font] cannot load " + dir_.string() + "/" + file + " (nor Noto Sans CJK " + face +
           " of NotoSansCJK-Regular.ttc): text will be blank\n";
  };
  const struct {
    int language;
    bool main_face;
    std::string log;
  } kCases[] = {
      {1, true, ""},  // English: the other scripts' faces are not its own
      {5, true, ""},
      {0, true, fallback_line("NotoSansJP-Regular.otf", "JP")},
      {6, true, fallback_line("NotoSansSC-Regular.otf", "SC")},
      {7, true, fallback_line("NotoSansTC-Regular.otf", "TC")},
      {8, true, fallback_line("NotoSansKR-Regular.otf", "KR")},
      {2, false, main_line},
      {8, false, main_line + fallback_line("NotoSansKR-Regular.otf", "KR")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("language " + std::to_string(c.language) + (c.main_face ? "" : ", no main face"));
    if (!c.main_face) fs::remove(dir_ / "NotoSans-Regular.ttf");
    java_font_language_store(c.language);
    font_reset_for_tests();
    EXPECT_EQ(log_of_lookups(), c.log);
    EXPECT_EQ(covered(cell("A")) > 20, c.main_face);
    stand_in_fonts_make(dir_);
  }
}

TEST_F(FontsTest, TheCjkCollectionServesTheFallbackFaces) {
  if (!stand_in_fonts_add_cjk(dir_)) GTEST_SKIP() << "no Noto Sans CJK (fonts-noto-cjk)";
  java_font_language_store(0);
  font_reset_for_tests();
  EXPECT_EQ(log_of_lookups(), "");
  const std::vector<uint32_t> missing = cell(kNoFace);  // the main face's missing-glyph box
  EXPECT_GT(covered(missing), 0);
  for (const char* s : {kKanji, kHangul, kHanzi}) {
    SCOPED_TRACE(s);
    const std::vector<uint32_t> c = cell(s);
    EXPECT_GT(covered(c), 20);
    EXPECT_NE(c, missing);
    EXPECT_GT(c[0], 15u);  // a full-width advance at size 20
  }
  EXPECT_NE(cell(kKanji), cell(kHanzi));

  // Not a collection under the collection's name: the faces stay missing.
  fs::remove(dir_ / "NotoSansCJK-Regular.ttc");
  fs::create_symlink(kStandInFace, dir_ / "NotoSansCJK-Regular.ttc");
  font_reset_for_tests();
  EXPECT_NE(log_of_lookups(), "");
  EXPECT_EQ(cell(kKanji), missing);
}

}  // namespace
