/*
 * Tests the language pack from its text form up to the game's own message load. PackBuilder text
 * is parsed into a LangPack whose entries, lookups and translated blocks are checked directly;
 * later tests go through the process-wide langpack_ functions, and the last ones through the game
 * hook. Those functions share one parsed pack and one on flag, so the fixtures that use them reset
 * both after each test. Source blocks come from gamedata::message_section, results are read back
 * with langpack::block_strings, and log lines are compared by capturing standard error.
 */
#include "enhance/langpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "enhance/langpack_data_end.h"
#include "enhance/tweak_rules.h"
#include "game/core/data/data_test_fixture.h"
#include "game/core/data/message_tables.guest.h"
#include "host/save_checks.h"
#include "runtime/enh_hook_game.h"
#include "runtime/guest_hooks.h"
#include "support/game_data_builder.h"
#include "support/langpack_builder.h"

namespace {

using langpack::PackBuilder;

// Skipped lines do not make a parse fail, so a pack without one usable line passes here too;
// callers look at size() to tell. A failed parse is recorded as a test failure, but the pack is
// still returned.
LangPack parsed(const std::string& text) {
  LangPack pack;
  EXPECT_TRUE(pack.parse(text.data(), text.size()));
  return pack;
}

// Translated blocks are released with free, so the default delete of unique_ptr would not match
// their allocation.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using Block = std::unique_ptr<char, FreeDeleter>;

// ---- The pack's lines ------------------------------------------------------------------

TEST(LangPackParse, EachLineIsAnEntryOrSkipped) {
  // Key for "Yes" at entry 3, slot 1. Lines that contain it have known key fields, which the loop
  // checks as well.
  const std::string yes = langpack::key("Yes", 3, 1);
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> text;  // none: the line is skipped
    // Set for lines that start with "=", whose entry must have keyed at 1.
    bool keyed = false;
  };
  const std::vector<Case> cases = {
      {"an entry", yes + " S\xc3\xad", "S\xc3\xad"},
      {"an \"=\" entry", "=" + yes + " S\xc3\xad", "S\xc3\xad", true},
      {"no text part: an empty translation", yes, ""},
      {"a blank and no text", yes + " ", ""},
      {"blanks kept in the text", yes + "  a b ", " a b "},
      {"tabs as blanks", "1\t3\t1\tx", "x"},
      {"escapes", yes + " a\\nb\\tc\\rd\\qe\\\\f", "a\nb\tc\rdqe\\f"},
      {"a backslash at the end stays", yes + " end\\", "end\\"},
      {"upper-case digits", "ABCDEF12 3 1 x", "x"},
      {"the largest entry number", "1 2147483647 1 x", "x"},
      {"a comment", "# " + yes + " x", std::nullopt},
      {"an empty line", "", std::nullopt},
      {"a leading blank", " " + yes + " x", std::nullopt},
      {"a leading -", "-1 3 1 x", std::nullopt},
      {"= and a blank", "= " + yes + " x", std::nullopt},
      {"= and -", "=-1 3 1 x", std::nullopt},
      {"only =", "=", std::nullopt},
      {"nine digits", "123456789 3 1 x", std::nullopt},
      {"not hexadecimal", "xyz 3 1 x", std::nullopt},
      {"no blank after the CRC", "1x 3 1 x", std::nullopt},
      {"two blanks after the CRC", "1  3 1 x", std::nullopt},
      {"a negative entry", "1 -3 1 x", std::nullopt},
      {"an entry past 32 bits", "1 2147483648 1 x", std::nullopt},
      {"no slot", "1 3", std::nullopt},
      {"text without its blank", "1 3 1x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LangPack pack = parsed(PackBuilder{}.line(c.line).text());
    // A skipped line must leave no entry at all, not an empty one; an empty translation is a
    // different result, with size 1 and length 0.
    if (!c.text) {
      EXPECT_EQ(pack.size(), 0u);
      continue;
    }
    // Asserted because entry(0) is read next; a failure leaves the whole test, not only this case.
    ASSERT_EQ(pack.size(), 1u);
    const LangPackEntry& e = pack.entry(0);
    // Compared by length first, so the terminator checked on the next line plays no part in this
    // result.
    EXPECT_EQ(std::string(e.text, e.length), *c.text);
    EXPECT_EQ(e.text[e.length], '\0');
    EXPECT_EQ(e.keyed, c.keyed ? 1 : 0);
    // The remaining lines spell out other numbers, so their key fields cannot be compared with
    // those of "Yes".
    if (c.line.find(yes) != std::string::npos) {
      EXPECT_EQ(e.crc, langpack::crc("Yes"));
      EXPECT_EQ(e.entry, 3);
      EXPECT_EQ(e.slot, 1);
    }
  }
  // The loop only showed that such a line is kept. Here the largest entry number must also arrive
  // unchanged, next to a slot other than 1.
  const LangPack largest = parsed(PackBuilder{}.line("1 2147483647 7 x").text());
  ASSERT_EQ(largest.size(), 1u);
  EXPECT_EQ(largest.entry(0).entry, 2147483647);
  EXPECT_EQ(largest.entry(0).slot, 7);
  EXPECT_EQ(parsed(PackBuilder{}.line("ABCDEF12 3 1 x").text()).entry(0).crc, 0xabcdef12u);
}

// The text buffer comes from the pack's own size: texts up to 65,520 bytes
// (after unescaping) are kept, longer ones skip their line; the lines around
// them and a last line without LF still count.
TEST(LangPackParse, LongTextsAndTheBufferFitAnyPack) {
  // Exactly the longest text kept; adding one byte to it makes the line too long.
  const std::string at_limit(kLangPackMaxText, 'a');
  // Each escape takes two bytes in the pack and one in the result, so this text is 131,040 bytes
  // long as written and 65,520 once unescaped. A limit applied to the written length would drop
  // it.
  const std::string escaped_at_limit = [] {
    std::string s;
    for (uint32_t k = 0; k < kLangPackMaxText; ++k) s += "\\n";
    return s;
  }();
  const std::string text = PackBuilder{}
                               .line("1 0 0 " + at_limit)
                               .line("2 0 0 " + at_limit + "b")
                               .line("3 0 0 " + escaped_at_limit)
                               .line("4 0 0 " + escaped_at_limit + "c")
                               .text() +
                           "5 0 0 last";
  const LangPack pack = parsed(text);
  ASSERT_EQ(pack.size(), 3u);
  EXPECT_EQ(pack.entry(0).crc, 1u);
  EXPECT_EQ(pack.entry(0).length, kLangPackMaxText);
  EXPECT_EQ(pack.entry(1).crc, 3u);
  EXPECT_EQ(std::string(pack.entry(1).text, pack.entry(1).length), std::string(kLangPackMaxText, '\n'));
  EXPECT_EQ(pack.entry(2).crc, 5u);
  EXPECT_STREQ(pack.entry(2).text, "last");
  // A NUL ends the pack.
  const std::string cut = PackBuilder{}.line("1 0 0 a").text() + std::string(1, '\0') + "2 0 0 b\n";
  // The NUL stands between two valid lines and the size passed to parse reaches past it, so one
  // entry means that parsing stopped there.
  EXPECT_EQ(parsed(cut).size(), 1u);
}

// ---- The tables ------------------------------------------------------------------------

TEST(LangPackTables, KeysFirstThenUniqueTexts) {
  // Each English text has its own situation: "Yes" has a plain line and a "=" line, "Only" just a
  // "=" line, "No" two different translations, "Back" the same translation twice, and the empty
  // string is an English text like the others.
  const LangPack pack = parsed(PackBuilder{}
                                   .entry("Yes", 0, 0, "S\xc3\xad")
                                   .keyed("Yes", 5, 0, "Vale")
                                   .keyed("Only", 5, 0, "Solo")
                                   .entry("No", 1, 0, "No")
                                   .entry("No", 2, 0, "Nada")
                                   .entry("No", 3, 0, "No")
                                   .entry("Back", 3, 0, "Atr\xc3\xa1s")
                                   .entry("Back", 4, 0, "Atr\xc3\xa1s")
                                   .entry("", 6, 1, "Vac\xc3\xado")
                                   .text());
  // All nine lines are stored; repeated translations are not merged.
  EXPECT_EQ(pack.size(), 9u);
  // Counts English texts, not lines, so the three "No" lines add one. "Yes" also has two
  // translations, but one is on a "=" line, which takes no part in lookups by text.
  EXPECT_EQ(pack.ambiguous(), 1) << "\"No\"; \"Back\" twice with one text is not";
  struct Case {
    const char* english;
    int entry, slot;
    const char* translation;  // null: none
    bool by_text;
  };
  // An exact key is tried first, then the text alone. "Yes" at entry 5, slot 0 gives "Vale" by its
  // key, while at entry 7, slot 1 no key matches and the plain line's translation is used. "No" at
  // entry 9 finds no key and has no single translation, so it gives none.
  const Case cases[] = {
      {"Yes", 0, 0, "S\xc3\xad", false},    {"Yes", 7, 1, "S\xc3\xad", true},
      {"Yes", 5, 0, "Vale", false},                                          // the "=" entry for its key
      {"Only", 5, 0, "Solo", false},        {"Only", 6, 0, nullptr, false},  // never by its text
      {"No", 2, 0, "Nada", false},                                           // keys still hold
      {"No", 9, 0, nullptr, false},                                          // ambiguous
      {"Back", 9, 0, "Atr\xc3\xa1s", true}, {"", 8, 0, "Vac\xc3\xado", true},
      {"Unknown", 0, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.english << " " << c.entry << " " << c.slot);
    // Starts true so that a match by key has to clear it; a find that left it alone would fail the
    // check below.
    bool by_text = true;
    const LangPackEntry* e = pack.find(langpack::crc(c.english), c.entry, c.slot, &by_text);
    // When nothing is found, only the null result is checked, not by_text.
    if (c.translation == nullptr) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->text, c.translation);
    EXPECT_EQ(by_text, c.by_text);
  }
  // Many entries whose CRCs share their low bits probe past each other.
  PackBuilder crowded;
  // Multiples of 1024 have their low ten bits at zero: k = 1 gives the key 400 and k = 63 gives
  // fc00. A table that picks its place from those bits starts all 64 at the same one.
  for (int k = 0; k < 64; ++k) {
    char key[16];
    std::snprintf(key, sizeof key, "%x", k * 1024);
    crowded.line(std::string(key) + " 0 0 t" + std::to_string(k));
  }
  const LangPack many = parsed(crowded.text());
  bool by_text = false;
  for (int k = 0; k < 64; ++k) {
    // No line has entry 9, slot 9, so each lookup has to go through the text table, where it must
    // pass the other CRCs and stop at its own.
    const LangPackEntry* e = many.find(static_cast<uint32_t>(k * 1024), 9, 9, &by_text);
    ASSERT_NE(e, nullptr) << k;
    EXPECT_EQ(std::string(e->text), "t" + std::to_string(k));
  }
}

// ---- Translating a message block ---------------------------------------------------------

// A block of the game's six groups, two strings an entry: group 1 the
// English texts of `english`, every other group "g<group>" but group 0,
// which holds the English texts too.
std::vector<uint8_t> english_block(const std::vector<std::vector<std::string>>& english) {
  // Two strings an entry is fixed here, so each inner list must hold at least two. With the
  // English in group 0 as well, a translation written to the wrong group shows up in the
  // comparison.
  return gamedata::message_section(static_cast<int>(english.size()), 2, [&](int i, int l, int s) {
    return l <= 1 ? english[static_cast<size_t>(i)][static_cast<size_t>(s)] : "g" + std::to_string(l);
  });
}

// Each entry comes back as one flat list, group after group. With two slots, index 2 is group 1's
// first string and index 3 its second.
std::vector<std::vector<std::string>> strings_of(const char* block, int size) {
  return langpack::block_strings(block, static_cast<size_t>(size), gamedata::kMessageLanguages, 2);
}

// Covers a match by plain key, by "=" key and by text alone in one block, and checks the untouched
// groups, the byte size and the log line.
TEST(LangPackTranslate, Group1TakesItsTranslationsAndTheRestIsCopied) {
  const LangPack pack = parsed(PackBuilder{}
                                   .entry("Yes", 0, 0, "S\xc3\xad")
                                   .entry("Take the key", 1, 1, "Coge\nla llave")
                                   .keyed("No", 1, 0, "No, gracias")
                                   .entry("Back", 7, 0, "Atr\xc3\xa1s")
                                   .text());
  // "Back" stands at entry 0, slot 1 but its line is for entry 7, and the second "Yes" is at entry
  // 2, slot 1 but its line is for entry 0; both are found by text alone. The other three
  // translations match by key. The empty string has no line and stays empty.
  const std::vector<uint8_t> block = english_block({{"Yes", "Back"}, {"No", "Take the key"}, {"", "Yes"}});
  int size = -1;
  testing::internal::CaptureStderr();
  const Block out(pack.translate(reinterpret_cast<const char*>(block.data()), block.size(), 2, 6, 1, &size));
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_NE(out, nullptr);
  const std::vector<std::vector<std::string>> strings = strings_of(out.get(), size);
  ASSERT_EQ(strings.size(), 3u);
  // Builds the twelve strings expected of one entry: two for group 0, two for group 1, then "g2"
  // to "g5" twice each.
  const auto groups = [](std::vector<std::string> g0, std::vector<std::string> g1) {
    std::vector<std::string> all = g0;
    all.insert(all.end(), g1.begin(), g1.end());
    for (int l = 2; l < 6; ++l) all.insert(all.end(), 2, "g" + std::to_string(l));
    return all;
  };
  EXPECT_EQ(strings[0], groups({"Yes", "Back"}, {"S\xc3\xad", "Atr\xc3\xa1s"}));
  EXPECT_EQ(strings[1], groups({"No", "Take the key"}, {"No, gracias", "Coge\nla llave"}));
  EXPECT_EQ(strings[2], groups({"", "Yes"}, {"", "S\xc3\xad"}));
  // The strings' own bytes: lengths, texts and NULs, and nothing after.
  size_t expected = 2;
  // A string takes two bytes of length, its text and a NUL, after the block's two-byte entry
  // count. "S\xc3\xad" is three bytes of UTF-8 and so takes six.
  for (const auto& entry : strings)
    for (const std::string& s : entry) expected += 3 + s.size();
  EXPECT_EQ(static_cast<size_t>(size), expected);
  // Five strings were replaced: three by key and the two found by text. The empty string is not
  // counted.
  EXPECT_EQ(log, "langpack: table of 3 entries (6 x 2): 5 strings in Spanish (2 by text alone)\n");
}

TEST(LangPackTranslate, BadBlocksAndArgumentsGiveNone) {
  const LangPack pack = parsed(PackBuilder{}.entry("Yes", 0, 0, "S\xc3\xad").text());
  const std::vector<uint8_t> block = english_block({{"Yes", "No"}, {"Back", "Yes"}});
  const char* b = reinterpret_cast<const char*>(block.data());
  // Well formed, but neither of its English strings is in the pack, so only the lack of a match
  // can refuse it.
  std::vector<uint8_t> untranslated = english_block({{"Back", "No"}});
  struct Case {
    const char* name;
    const char* block;
    uint64_t limit;
    int slots, groups, encoding;
    bool translated;
  };
  // The first case is the control: the same block and arguments do translate, so each refusal up
  // to "French" comes from its one changed value. A limit of 5 covers the count, the first length
  // and the "Y" of "Yes"; a limit of 1 does not even cover the count. The last two cases change
  // the block instead.
  const Case cases[] = {
      {"the whole block", b, block.size(), 2, 6, 1, true},
      {"its last NUL past the limit", b, block.size() - 1, 2, 6, 1, false},
      {"cut in the first string", b, 5, 2, 6, 1, false},
      {"a limit of 1", b, 1, 2, 6, 1, false},
      {"no groups", b, block.size(), 2, 0, 1, false},
      {"17 groups", b, block.size(), 2, 17, 1, false},
      {"no slots", b, block.size(), 0, 6, 1, false},
      {"9 slots", b, block.size(), 9, 6, 1, false},
      {"Japanese", b, block.size(), 2, 6, 0, false},
      {"French", b, block.size(), 2, 6, 2, false},
      {"no string found", reinterpret_cast<const char*>(untranslated.data()), untranslated.size(), 2, 6, 1, false},
      {"no entries", "\0\0", 2, 2, 6, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no result has, so the 0 expected after a refusal must have been written by
    // the call.
    int size = -1;
    testing::internal::CaptureStderr();
    const Block out(pack.translate(c.block, c.limit, c.slots, c.groups, c.encoding, &size));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out != nullptr, c.translated);
    // A refusal is silent as well: the caller gets a null block, a size of 0 and no log line.
    if (!c.translated) {
      EXPECT_EQ(size, 0);
      EXPECT_EQ(log, "");
    }
  }
  // Two groups of the game's six: group 1 is still the English one, and
  // what follows the strings walked is not copied.
  const std::vector<uint8_t> wide =
      gamedata::message_section(1, 1, [](int, int l, int) { return l == 1 ? "Yes" : "x"; });
  int size = 0;
  testing::internal::CaptureStderr();
  // Told of two groups, the walk stops after group 1 although four more follow in the input.
  const Block two(pack.translate(reinterpret_cast<const char*>(wide.data()), wide.size(), 1, 2, 1, &size));
  testing::internal::GetCapturedStderr();
  ASSERT_NE(two, nullptr);
  // The result is the count, "x" and the translation: 2 + 4 + 6 = 12 bytes.
  EXPECT_EQ(langpack::block_strings(two.get(), static_cast<size_t>(size), 2, 1),
            (std::vector<std::vector<std::string>>{{"x", "S\xc3\xad"}}));
}

// ---- The embedded pack and the on flag -------------------------------------------------

class LangPackStateTest : public testing::Test {
 protected:
  // The parsed pack and the on flag outlive a test. Without the reset the next one could start
  // switched on, or with this one's pack in place of the embedded one.
  void TearDown() override { langpack_reset_for_tests(); }
};

TEST_F(LangPackStateTest, OffTranslatesNothingAndTheShippedPackKeepsTheGameEnglish) {
  const std::vector<uint8_t> block = english_block({{"Yes", "No"}});
  const char* b = reinterpret_cast<const char*>(block.data());
  int size = -1;
  // While off the call gives no block, but still writes the size, which was -1.
  EXPECT_EQ(langpack_translate_block(b, block.size(), 2, 6, 1, &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(langpack_active());

  // The shipped pack: its header line, no entries.
  EXPECT_EQ(std::string(kLangPackText, kLangPackTextSize).rfind("# trx-langpack 1 es:", 0), 0u);
  langpack_set_active(true);
  EXPECT_TRUE(langpack_active());
  // Capturing starts after the pack is switched on, so the parse line below has to come from the
  // first translate call while on. The second call adds no line, and an empty pack logs no table
  // line.
  testing::internal::CaptureStderr();
  EXPECT_EQ(langpack_translate_block(b, block.size(), 2, 6, 1, &size), nullptr);
  EXPECT_EQ(langpack_translate_block(b, block.size(), 2, 6, 1, &size), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "langpack: es, 0 strings (0 English strings with more than one translation)\n")
      << "parsed once";
}

TEST_F(LangPackStateTest, APackParsedOnceTranslatesWhileOn) {
  // "No" has two plain translations, so it can be found only by its keys, entry 0 slot 0 and entry
  // 1 slot 0.
  const std::string text =
      PackBuilder{}.entry("No", 0, 0, "Nada").entry("No", 1, 0, "Nunca").entry("Yes", 0, 0, "S\xc3\xad").text();
  testing::internal::CaptureStderr();
  // Parses and logs while the pack is still off; having a pack does not switch translation on.
  langpack_parse_for_tests(text.data(), text.size());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "langpack: es, 3 strings (1 English strings with more than one translation)\n");
  // "No" is placed at entry 0, slot 1, where neither of its keys applies.
  const std::vector<uint8_t> block = english_block({{"Yes", "No"}});
  int size = 0;
  EXPECT_EQ(langpack_translate_block(reinterpret_cast<const char*>(block.data()), block.size(), 2, 6, 1, &size),
            nullptr)
      << "off";
  langpack_set_active(true);
  testing::internal::CaptureStderr();
  const Block out(langpack_translate_block(reinterpret_cast<const char*>(block.data()), block.size(), 2, 6, 1, &size));
  // Only the table line is logged, so the pack given above is in use and the embedded one was not
  // parsed over it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "langpack: table of 1 entries (6 x 2): 1 strings in Spanish (0 by text alone)\n");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(strings_of(out.get(), size)[0][2], "S\xc3\xad");
  EXPECT_EQ(strings_of(out.get(), size)[0][3], "No") << "entry 0 slot 1 has no key and its text is ambiguous";
}

// ---- Through the game's message load -------------------------------------------------------

const EnhHookGameSeams kPackSeams{langpack_active, langpack_translate_block, tweak_is_rules_site,      tweak_rules_hook,
                                  save_read_check, save_check_slots,         langpack_message_data_end};

// Connects the hook to the language pack's own functions and a two-line pack, then loads messages
// through the game's function. TearDown undoes this in reverse order: the hook's state first, then
// its seams, then the pack.
class LangPackLoadTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // The hook is handed an address, so the table has to live as long as it is set; kPackSeams is
    // at namespace scope for that.
    enh_hook_game_seams_set(&kPackSeams);
    const std::string text =
        PackBuilder{}.entry("Yes", 0, 0, "S\xc3\xad").entry("Take the key", 1, 1, "Coge\nla llave").text();
    // Swallows the parse's log line, which would otherwise end up in the test's output.
    testing::internal::CaptureStderr();
    langpack_parse_for_tests(text.data(), text.size());
    langpack_set_active(true);
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    enh_hook_game_reset_for_tests();
    enh_hook_game_seams_set(nullptr);
    langpack_reset_for_tests();
    DataTest::TearDown();
  }
  // LoadMessageData_UTF8 on the game object in English, two strings an
  // entry: the table's strings.
  std::vector<std::string> read(uint64_t data, int32_t offset) {
    // The game function returns this structure by value, and on AArch64 the caller passes the
    // address for such a result in x8. It must be set before the call.
    MyLocalStringArray out{};
    ctx()->x[8] = guest_addr(&out);
    testing::internal::CaptureStderr();
    // After the data and the offset come the encoding (1, English), two slots and six groups. The
    // cast keeps the offset to 32 bits, without sign extension.
    method(GameClass_LoadMessageData_UTF8, {data, uint32_t(offset), 1, 2, 6});
    log_ = testing::internal::GetCapturedStderr();
    std::vector<std::string> strings;
    // The entries are 8-byte guest pointers to NUL-terminated strings, so string i is found
    // through the pointer at entries + 8 * i.
    for (int32_t i = 0; i < out.count; ++i)
      strings.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(out.entries + 8ull * i)));
    return strings;
  }
  std::string log_;
};

// The hook hands the game the translated block (x1, x2 0) and lets the game
// function run; the block it kept is freed at the next load.
TEST_F(LangPackLoadTest, TheGameReadsTheTranslatedBlock) {
  // Five filler bytes put the block at offset 5. If the offset were ignored, the count would be
  // read as 0xeeee, or 61,166 entries, and the block refused.
  std::vector<uint8_t> file(5, 0xee);
  const std::vector<uint8_t> section = english_block({{"Yes", "No"}, {"Back", "Take the key"}});
  file.insert(file.end(), section.begin(), section.end());
  const uint64_t data = load(file);

  GuestContext* c = ctx();
  c->x[0] = game_addr();
  c->x[1] = data;
  // The offset is a 32-bit argument, so the upper half of x2 carries no meaning. It is filled here
  // to show that the hook takes only the low half, 5.
  c->x[2] = 0xffffffff00000005ull;
  c->x[3] = 1;
  c->x[4] = 2;
  c->x[5] = 6;
  testing::internal::CaptureStderr();
  EXPECT_EQ(enh_hook_game(c, 0x3dd804), 0);
  testing::internal::GetCapturedStderr();
  const char* first = enh_hook_game_kept_block();
  ASSERT_NE(first, nullptr);
  // The game adds x2 to x1. The new block starts at its own first byte, so x2 must become 0 along
  // with the new x1; a leftover 5 would point into the middle of it.
  EXPECT_EQ(c->x[1], guest_addr(first));
  EXPECT_EQ(c->x[2], 0u);
  // Well-formed: read up to its own end.
  EXPECT_EQ(strings_of(first, 1 << 16)[1][3], "Coge\nla llave");

  // The game's own function, as the game calls it: the next load frees the
  // kept block (AddressSanitizer would report a leak or a second free).
  EXPECT_EQ(read(data, 5), (std::vector<std::string>{"S\xc3\xad", "No", "Back", "Coge\nla llave"}));
  EXPECT_NE(enh_hook_game_kept_block(), nullptr);
  EXPECT_EQ(log_, "langpack: table of 2 entries (6 x 2): 2 strings in Spanish (0 by text alone)\n");
  // Off: the game's own English.
  langpack_set_active(false);
  EXPECT_EQ(read(data, 5), (std::vector<std::string>{"Yes", "No", "Back", "Take the key"}));
  EXPECT_EQ(enh_hook_game_kept_block(), nullptr);
  EXPECT_EQ(log_, "");
}

// A block is read only within the game allocation that holds it: a count
// that promises more than the allocation holds leaves the block to the
// game (whose reader stops at the same end).
TEST_F(LangPackLoadTest, ABlockOverrunningItsAllocationIsLeftAlone) {
  std::vector<uint8_t> section = english_block({{"Yes", "No"}, {"Back", "Take the key"}});
  // The count is big-endian, so byte 1 is its low half and turns 2 entries into 3 while the bytes
  // that follow stay the same.
  section[1] = 3;  // three entries, two present
  const uint64_t data = load(section);
  // The bound is the exact end of the section, which is why the walk runs out of data at the third
  // entry.
  EXPECT_EQ(langpack_message_data_end(data), data + section.size());
  const std::vector<std::string> strings = read(data, 0);
  EXPECT_EQ(enh_hook_game_kept_block(), nullptr);
  EXPECT_EQ(log_.find("langpack: table"), std::string::npos) << log_;
  // Only the first string is compared; the test does not fix what the game makes of the entry that
  // is not there.
  ASSERT_GE(strings.size(), 2u);
  EXPECT_EQ(strings[0], "Yes");

  // A loaded file noted with its size, and memory the game did not load.
  std::vector<uint8_t> file(64, 0);
  // The vector holds 64 bytes but is noted as 40, so the expected end can only come from the note.
  data_extent_note(guest_addr(file.data()), 40);
  EXPECT_EQ(langpack_message_data_end(guest_addr(file.data())), guest_addr(file.data()) + 40);
  data_extent_forget(guest_addr(file.data()));
  // With the note gone the address belongs to nothing known and gives 0, although the memory still
  // exists.
  EXPECT_EQ(langpack_message_data_end(guest_addr(file.data())), 0u);
  EXPECT_EQ(langpack_message_data_end(0), 0u);
}

}  // namespace
