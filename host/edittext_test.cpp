/*
 * Checks the text entry's input handling without a window or GPU. The main test opens the entry
 * through the Java side, replays a list of inputs and compares the field, the cursor and the
 * answer handed back; the others open it directly to check byte filtering, the buffer bound,
 * reopening and the page and string tables. The last test makes the calls through the JNI function
 * table, as the game does. The entry, the pad handler and the Java text box are global state, so
 * the fixture resets them around each test.
 */
#include "host/edittext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "runtime/guest.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"

namespace {

// The position in the list is the action number edittext_pad receives, so kUp is 0, kStart is 9
// and kY is 10. Inserting or reordering a name changes what the sequences below press.
enum Pad { kUp, kDown, kLeft, kRight, kA, kB, kX, kL, kR, kStart, kY };

// The entry as the game reaches it: createEditText through the Java side,
// whose opener opens the entry.
void open_through_java(const char* text, int limit) {
  JniObject* s = jni_string_from(text);
  // Ends in edittext_open only because SetUp has installed test_opener as the opener.
  java_create_edit_text(s, limit);
}

// Calls edittext_open and not edittext_start, which would also start SDL's text input.
void test_opener(const char* text, int limit) { edittext_open(text, limit); }

class TextEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values set in the shell that runs the tests would otherwise stay visible to the code under
    // test.
    unsetenv("TRX_NAME");
    unsetenv("TRX_LANG");
    unsetenv("TRX_CTRLUI_LOG");
    jni_reset_for_tests();
    ctrlui_reset_for_tests();
    edittext_reset_for_tests();
    // Installed after the resets, so none of them can undo it.
    java_edit_text_opener_set(test_opener);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the opener goes first, then the entry, the controller look and the
    // Java side.
    java_edit_text_opener_set(nullptr);
    edittext_reset_for_tests();
    ctrlui_reset_for_tests();
    jni_reset_for_tests();
  }
};

// Whether text is well-formed UTF-8 without control characters.
bool well_formed(const std::string& text) {
  // No step in the loop header: i moves on by the length of each character, at the end of the
  // body.
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; 0 marks a byte that cannot start a character. That covers
    // continuation bytes (0x80 to 0xbf), 0xc0 and 0xc1, which could only begin overlong forms, and
    // everything above 0xf4.
    int len = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    // The length is compared with the end of the text before the loop below reads the continuation
    // bytes. The control characters refused are those below 0x20; 0x7f passes.
    if (len == 0 || c < 0x20 || i + len > text.size()) return false;
    // The shift leaves the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. For か (e3 81 8b) v starts as 3, becomes 0xc1 and ends as 0x304b.
    uint32_t v = len == 1 ? c : c & (0x7fu >> len);
    for (int k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      v = v << 6 | (d & 0x3f);
    }
    // The smallest value that needs each length, indexed by len. The bytes e0 80 af decode to
    // 0x2f, which is below 0x800, so that overlong form is refused.
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The upper bound is still needed after the lead byte check: f4 90 80 80 has an accepted lead
    // byte but decodes to 0x110000.
    if (v < least[len] || (v >= 0xd800 && v <= 0xdfff) || v > 0x10ffff) return false;
    i += len;
  }
  return true;
}

// Uses EXPECT and not ASSERT, so a failure is reported with its moment and the rest of the
// sequence still runs.
void expect_sound(const char* when) {
  const std::string text = g_text_entry.text;
  EXPECT_TRUE(well_formed(text)) << when;
  EXPECT_LE(text.size(), 255u) << when;
  // Only the game's own text, still selected, may be longer than the limit.
  if (!g_text_entry.selected) {
    // The limit counts units, not bytes or characters: a kana is one unit and an emoji two.
    EXPECT_LE(edittext_units(g_text_entry.text), g_text_entry.limit) << when;
  }
}

// One input: typed text, a keyboard key, a pad action, a key of the current
// page, or a kana mark.
struct Op {
  // The kind decides what a and b mean: for kPress they are row and column, for kKey, kPad and
  // kMark only a is read, and for kType neither is. Mark kind 0 is voicing, as the rows that turn
  // か into が show.
  enum Kind { kType, kKey, kPad, kPress, kMark } kind;
  const char* text = "";
  int a = 0, b = 0;
};
Op T(const char* text) { return {Op::kType, text}; }
Op K(int kind) { return {Op::kKey, "", kind}; }
Op P(int action) { return {Op::kPad, "", action}; }
// A row equal to the page's number of character rows is the special row. Kana pages have five, so
// Press(5, 2) hits the special row's delete key.
Op Press(int row, int column) { return {Op::kPress, "", row, column}; }
Op Mark(int kind) { return {Op::kMark, "", kind}; }
// The voicing and small-kana keys of the kana pages.
Op Voicing() { return Press(3, 9); }
// Row 4 of the kana page ends in the byte \x02 as its tenth character, so column 9 is the
// small-kana key.
Op Small() { return Press(4, 9); }

// Passes the input on without asking whether the entry is open; the sequence that types after
// Escape relies on this to show that late input is ignored.
void run(const Op& op) {
  switch (op.kind) {
    case Op::kType:
      edittext_type(op.text);
      break;
    case Op::kKey:
      edittext_key(op.a);
      break;
    case Op::kPad:
      edittext_pad(op.a);
      break;
    case Op::kPress:
      edittext_press_key(op.a, op.b);
      break;
    case Op::kMark:
      edittext_kana_mark(op.a);
      break;
  }
}

// The cursor keeps two columns, one for the character rows and one for the special row. Going up
// from column 2 gives {0, 3, 2, 1} on a three-row page: row 3 is the special row, column stays 2
// and special is 2 / 2 = 1. Going down from special key 4 sets column 8.
struct Cursor {
  int page, row, column, special;
};

struct Sequence {
  const char* name;
  int language;
  const char* initial;
  // In units; zero or a negative value makes the entry use 6.
  int limit;
  std::vector<Op> ops;
  const char* text;  // the field afterwards
  Cursor cursor;
  const char* result;  // what getEditText answers once closed; null: still open
};

TEST_F(TextEntryTest, SequencesGiveTheirTextCursorAndResult) {
  // Two rows worth tracing. "A😀😀😀B" with limit 6: A and two emoji make 5 units, the third emoji
  // would make 7 and is dropped, and B fills the sixth. The wrap row: left from column 0 gives 9,
  // up gives special key 9 / 2 = 4, and six rights pass 0, 1, 2, 3, 4 and end on 0, while column
  // stays 9.
  const Sequence kSequences[] = {
      {"limit 0 is 6; a selected name is replaced by the first letter",
       1,
       "Bart",
       0,
       {T("L"), T("ightning")},
       "Lightn",
       {0, 0, 0, 0},
       nullptr},
      {"OK hands the replaced name over", 1, "Bart", 0, {T("F"), P(kStart)}, "F", {0, 0, 0, 0}, "F"},
      {"eight Latin letters keep six", 1, "", 6, {T("ABCDEFGH")}, "ABCDEF", {0, 0, 0, 0}, nullptr},
      {"an emoji counts 2: three fit", 1, "", 6, {T("😀😀😀😀")}, "😀😀😀", {0, 0, 0, 0}, nullptr},
      {"an emoji that does not fit is dropped, the next letter still fits",
       1,
       "",
       6,
       {T("A😀😀😀B")},
       "A😀😀B",
       {0, 0, 0, 0},
       nullptr},
      {"backspace after ka and ga leaves ka", 0, "", 6, {T("かが"), K(1)}, "か", {0, 0, 0, 0}, nullptr},
      {"pad X and the delete key remove whole characters",
       0,
       "",
       6,
       {T("😀aか"), P(kX), Press(5, 2), T("b")},
       "😀b",
       {0, 0, 0, 0},
       nullptr},
      {"backspace on the selected name clears it", 1, "Bart", 6, {K(1), T("C")}, "C", {0, 0, 0, 0}, nullptr},
      {"voicing cycles ha, ba, pa, ha", 0, "", 6, {T("は"), Voicing()}, "ば", {0, 0, 0, 0}, nullptr},
      {"voicing twice gives pa", 0, "", 6, {T("は"), Voicing(), Voicing()}, "ぱ", {0, 0, 0, 0}, nullptr},
      {"voicing three times is ha again",
       0,
       "",
       6,
       {T("は"), Voicing(), Voicing(), Voicing()},
       "は",
       {0, 0, 0, 0},
       nullptr},
      {"voicing ka, ga, ka and katakana u to vu",
       0,
       "",
       6,
       {T("か"), Mark(0), T("カ"), Mark(0), Mark(0), T("ウ"), Mark(0)},
       "がカヴ",
       {0, 0, 0, 0},
       nullptr},
      {"vu back to u", 0, "", 6, {T("ゔ"), Mark(0), T("ヴ"), Mark(0)}, "うウ", {0, 0, 0, 0}, nullptr},
      {"no mark after a Latin letter, a long mark or on the selected text",
       0,
       "う",
       6,
       {Mark(0), Mark(1), T("A"), Mark(0), Mark(1), T("ー"), Mark(0), Mark(1)},
       "Aー",
       {0, 0, 0, 0},
       nullptr},
      {"no mark on the selected text: OK hands it back as it was",
       0,
       "う",
       6,
       {Mark(0), Mark(1), P(kStart)},
       "う",
       {0, 0, 0, 0},
       "う"},
      {"empty typed input keeps the selected text", 1, "Bart", 6, {T(""), P(kStart)}, "Bart", {0, 0, 0, 0}, "Bart"},
      {"small tsu and back", 0, "", 6, {T("つ"), Small()}, "っ", {0, 0, 0, 0}, nullptr},
      {"small tsu twice is tsu", 0, "", 6, {T("つ"), Small(), Small()}, "つ", {0, 0, 0, 0}, nullptr},
      {"small kana on katakana, nothing on ka",
       0,
       "",
       6,
       {T("ヤ"), Small(), T("か"), Small(), T("ぁ"), Small()},
       "ャかあ",
       {0, 0, 0, 0},
       nullptr},
      {"up from row 0 of a Latin page reaches the special row",
       1,
       "",
       6,
       {P(kRight), P(kRight), P(kUp)},
       "",
       {0, 3, 2, 1},
       nullptr},
      {"down from the special row reaches row 0 at twice the special column",
       1,
       "",
       6,
       {P(kUp), P(kLeft), P(kDown)},
       "",
       {0, 0, 8, 4},
       nullptr},
      {"left and right wrap on both kinds of row",
       1,
       "",
       6,
       {P(kLeft), P(kUp), P(kRight), P(kRight), P(kRight), P(kRight), P(kRight), P(kRight)},
       "",
       {0, 3, 9, 0},
       nullptr},
      {"R on the last page wraps to the first", 1, "", 6, {P(kR), P(kR), P(kR)}, "", {0, 0, 0, 0}, nullptr},
      {"L on the first page wraps to the last", 1, "", 6, {P(kL)}, "", {2, 0, 0, 0}, nullptr},
      {"Japanese: L/R cycle all five pages", 0, "", 6, {P(kR), P(kR), P(kR), P(kR)}, "", {4, 0, 0, 0}, nullptr},
      {"Japanese: the fifth R is the first page again",
       0,
       "",
       6,
       {P(kR), P(kR), P(kR), P(kR), P(kR)},
       "",
       {0, 0, 0, 0},
       nullptr},
      {"the special row stays the special row over a page change",
       0,
       "",
       6,
       {P(kUp), P(kR), P(kR)},
       "",
       {2, 3, 0, 0},
       nullptr},
      {"a kana row beyond a Latin page moves to its last row",
       0,
       "",
       6,
       {P(kUp), P(kUp), P(kL)},
       "",
       {4, 2, 0, 0},
       nullptr},
      {"kana row 3 on a Latin page is its last row, not the special row",
       0,
       "",
       6,
       {P(kUp), P(kUp), P(kUp), P(kL)},
       "",
       {4, 2, 0, 0},
       nullptr},
      {"the page key keeps the cursor on the special row",
       0,
       "",
       6,
       {P(kUp), P(kL), P(kA), P(kA)},
       "",
       {1, 5, 0, 0},
       nullptr},
      {"A types the cursor's character, space and Y",
       1,
       "",
       6,
       {P(kDown), P(kRight), P(kA), P(kY), P(kUp), P(kUp), P(kRight), P(kA), P(kR), P(kDown), P(kA)},
       "L c",
       {1, 0, 2, 1},
       nullptr},
      {"invalid UTF-8 typed is dropped",
       1,
       "",
       6,
       {T("A\xe3\x81"), T("\xe3\x41\x80\xbf"), T("\xc0\xaf\xed\xa0\x80"), T("\xf4\x90\x80\x80\xf8\xff"),
        T("\x01\tB\n")},
       "AAB",
       {0, 0, 0, 0},
       nullptr},
      {"the game's text is taken whole, also beyond the limit; OK hands it back unchanged",
       1,
       "Bar\xff\xe3\x81"
       "tholomew",
       4,
       {P(kStart)},
       "Bartholomew",
       {0, 0, 0, 0},
       "Bartholomew"},
      {"typing replaces a game's text beyond the limit, and the limit holds",
       1,
       "Bartholomew",
       4,
       {T("Galuf")},
       "Galu",
       {0, 0, 0, 0},
       nullptr},
      {"B cancels: the game's own text", 1, "Bart", 6, {T("Zed"), P(kB)}, "Zed", {0, 0, 0, 0}, "Bart"},
      {"Escape cancels, input after closing is ignored",
       1,
       "Bart",
       6,
       {T("Zed"), K(3), T("X"), P(kX)},
       "Zed",
       {0, 0, 0, 0},
       "Bart"},
      {"Enter is OK", 1, "", 6, {T("Ann"), K(2)}, "Ann", {0, 0, 0, 0}, "Ann"},
      {"the special row's cancel key",
       1,
       "Bart",
       6,
       {T("Q"), P(kUp), P(kRight), P(kRight), P(kRight), P(kA)},
       "Q",
       {0, 3, 0, 3},
       "Bart"},
      {"the special row's OK key", 1, "Bart", 6, {T("Q"), P(kUp), P(kLeft), P(kA)}, "Q", {0, 3, 0, 4}, "Q"},
      {"OK with the untouched name", 1, "Bart", 6, {P(kStart)}, "Bart", {0, 0, 0, 0}, "Bart"},
  };
  // The fixture does not reset between rows, so each row also depends on opening to start the
  // entry afresh.
  for (const Sequence& seq : kSequences) {
    SCOPED_TRACE(seq.name);
    // Set before opening, because the entry takes its pages from the language at that moment.
    java_language_set(seq.language);
    // Keeps the Java side's log lines out of the test output. Google Test allows one stderr
    // capture at a time, so the row must end this one before the next row begins.
    testing::internal::CaptureStderr();
    open_through_java(seq.initial, seq.limit);
    ASSERT_TRUE(edittext_is_open());
    // While the entry is open, pad input is routed to it through this handler; closing must clear
    // it again, which is checked below.
    EXPECT_EQ(pad_modal_handler, edittext_pad);
    expect_sound("opened");
    // Checked after every input, so a state that is broken only in the middle of a sequence is
    // caught too.
    for (const Op& op : seq.ops) {
      run(op);
      expect_sound("after an input");
    }
    EXPECT_STREQ(g_text_entry.text, seq.text);
    EXPECT_EQ(g_text_entry.page, seq.cursor.page);
    EXPECT_EQ(g_text_entry.row, seq.cursor.row);
    EXPECT_EQ(g_text_entry.column, seq.cursor.column);
    EXPECT_EQ(g_text_entry.special_column, seq.cursor.special);
    // A null result in the table means the sequence leaves the entry open; the entry and the Java
    // text box must agree on it.
    EXPECT_EQ(edittext_is_open(), seq.result == nullptr);
    EXPECT_EQ(java_text_box_open(), seq.result == nullptr);
    if (seq.result != nullptr) {
      EXPECT_STREQ(java_text_box_result_text(), seq.result);
      EXPECT_EQ(pad_modal_handler, nullptr);
    }
    // Cancels an entry that the sequence left open, so that the next row starts with the entry and
    // the Java text box closed.
    if (edittext_is_open()) edittext_key(3);
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(TextEntryTest, TypedBytesAreTakenOnlyAsWholeCharacters) {
  // Some literals are split because a hex escape takes every hex digit that follows: "\x41B" would
  // be one escape, not A and B. In that case the lone lead byte e3 is dropped and 0x41 is read
  // afresh as A, which gives "AB".
  const struct {
    const char* input;
    const char* kept;
  } kCases[] = {
      {"A\xe3\x81", "A"},  // cut short by the end of the input
      {"\xe3\x41"
       "B",
       "AB"},  // a lead byte without its continuation bytes
      {"\x80\xbf"
       "C",
       "C"},                                     // stray continuation bytes
      {"\xc0\xaf\xc1\xbf", ""},                  // overlong two-byte forms
      {"\xe0\x80\xaf\xe0\x9f\xbf", ""},          // overlong three-byte forms
      {"\xf0\x80\x80\xaf\xf0\x8f\xbf\xbf", ""},  // overlong four-byte forms
      {"\xed\xa0\x80\xed\xbf\xbf", ""},          // surrogates
      {"\xf4\x90\x80\x80\xf5\x80\x80\x80", ""},  // beyond U+10FFFF
      {"\xf8\xfe\xff", ""},
      {"\t\r\n\x1f"
       "D",
       "D"},  // control characters
      {"\xc2\xa0\xc3\xa9\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       "\xc2\xa0\xc3\xa9\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},  // edges that are whole
  };
  java_language_set(1);
  for (const auto& c : kCases) {
    // Printed through std::string so that the trace shows unprintable bytes as escapes.
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    // Opens with no text and with room to spare: the longest case needs 9 of the 20 units, so only
    // the byte filter can remove anything.
    edittext_open("", 20);
    edittext_type(c.input);
    EXPECT_STREQ(g_text_entry.text, c.kept);
    expect_sound("typed");
  }
}

TEST_F(TextEntryTest, TheBufferHoldsAtMost255Bytes) {
  java_language_set(1);
  // A limit of 1000 units keeps the unit limit out of the way, so that the byte bound is what
  // stops the text.
  edittext_open("", 1000);
  std::string many;
  // Three bytes each, 300 in all, of which 85 characters fill the 255 bytes exactly.
  for (int i = 0; i < 100; ++i) many += "あ";
  edittext_type(many.c_str());
  EXPECT_EQ(std::strlen(g_text_entry.text), 255u);  // 85 whole characters
  edittext_type("b");                               // no room for one more byte
  EXPECT_EQ(std::strlen(g_text_entry.text), 255u);
  // Removes one whole あ, leaving 252 bytes; the letters typed next therefore start at offset 252.
  edittext_key(1);
  edittext_type("bcde");  // three bytes free: three letters
  EXPECT_EQ(std::string(g_text_entry.text).substr(252), "bcd");
  expect_sound("full");

  // A game text of more than 255 bytes keeps its whole characters below the cut.
  std::string name(254, 'n');
  // Makes 257 bytes. The cut keeps only the lead byte of ü, and that half is dropped as well, so
  // 254 bytes remain.
  name += "ü!";  // the cut at 255 bytes splits the two-byte character
  edittext_open(name.c_str(), 1000);
  EXPECT_EQ(std::string(g_text_entry.text), std::string(254, 'n'));
  EXPECT_TRUE(g_text_entry.selected);
  edittext_open("\x01\xff", 6);  // nothing whole: not selected
  EXPECT_STREQ(g_text_entry.text, "");
  EXPECT_FALSE(g_text_entry.selected);
}

TEST_F(TextEntryTest, OpeningAgainStartsOver) {
  java_language_set(0);
  edittext_open("", 6);
  edittext_pad(kR);
  edittext_pad(kUp);
  edittext_type("ab");
  // Opens over an entry that is still open, on another page, on the special row and with typed
  // text; none of that may carry over.
  edittext_open("Cid", -3);
  EXPECT_STREQ(g_text_entry.text, "Cid");
  EXPECT_TRUE(g_text_entry.selected);
  EXPECT_EQ(g_text_entry.limit, 6);
  EXPECT_EQ(g_text_entry.page, 0);
  EXPECT_EQ(g_text_entry.row, 0);
  EXPECT_FALSE(g_text_entry.drawn);
  // The language is taken at opening: a later change does not change the pages.
  java_language_set(1);
  // Left from page 0 wraps to the last page. Index 4 shows that the five Japanese pages are still
  // in use; the Latin set would give 2.
  edittext_pad(kL);
  EXPECT_EQ(g_text_entry.page, 4);
  EXPECT_STREQ(edittext_page().name, "123");
}

TEST_F(TextEntryTest, PagesAndStringsByLanguage) {
  int count = 0;
  const KeyboardPage* pages = edittext_pages(0, &count);
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(pages[0].name, "かな");
  EXPECT_STREQ(pages[1].name, "カナ");
  EXPECT_EQ(pages[1].rows, 5);
  EXPECT_STREQ(pages[1].row[4], "オコソトノホモ・ロ\x02");
  // Every language tried here other than 0 gets the Latin set, the out-of-range -1 included.
  for (int language : {1, 2, 5, 6, 8, 9, -1}) {
    pages = edittext_pages(language, &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(pages[0].name, "ABC");
    EXPECT_STREQ(pages[2].row[2], "()<>\"~_@;$");
  }
  // Every character row has ten keys.
  for (const KeyboardPage& page : kKeyboardPages)
    for (int r = 0; r < page.rows; ++r) {
      int chars = 0;
      // Counts the bytes that are not continuation bytes, which is one per character. The control
      // bytes that stand for mark keys count as keys too. The cursor wraps between columns 0 and
      // 9, so a shorter row would leave it on a column without a key.
      for (const char* p = page.row[r]; *p != '\0'; ++p) chars += (static_cast<unsigned char>(*p) & 0xc0) != 0x80;
      EXPECT_EQ(chars, 10) << page.name << " row " << r;
    }

  // Languages 3, 5 and 9 are expected to get the English strings.
  const struct {
    int language;
    const char* help;
    const char* del;
    const char* ok;
  } kStrings[] = {
      {0, "A 入力  X 削除  L/R ページ  Start 決定  B キャンセル", "削除", "決定"},
      {1, "A type  X delete  L/R page  Start OK  B cancel", "Del", "OK"},
      {2, "A saisir  X effacer  L/R page  Start OK  B annuler", "Suppr.", "OK"},
      {3, "A type  X delete  L/R page  Start OK  B cancel", "Del", "OK"},
      {5, "A type  X delete  L/R page  Start OK  B cancel", "Del", "OK"},
      {6, "A 输入  X 删除  L/R 翻页  Start 确定  B 取消", "删除", "确定"},
      {7, "A 輸入  X 刪除  L/R 翻頁  Start 確定  B 取消", "刪除", "確定"},
      {8, "A 입력  X 삭제  L/R 페이지  Start 확인  B 취소", "삭제", "확인"},
      {9, "A type  X delete  L/R page  Start OK  B cancel", "Del", "OK"},
  };
  for (const auto& c : kStrings) {
    const TextEntryStrings& s = edittext_strings(c.language);
    EXPECT_STREQ(s.help, c.help) << c.language;
    EXPECT_STREQ(s.del, c.del) << c.language;
    EXPECT_STREQ(s.ok, c.ok) << c.language;
    EXPECT_STREQ(s.caption, "");
  }
  EXPECT_STREQ(edittext_strings(0).space, "スペース");
  EXPECT_STREQ(edittext_strings(2).cancel, "Annuler");
  EXPECT_STREQ(edittext_strings(8).space, "스페이스");
}

// The game's calls through its JNI function table: createEditText,
// isEditTextExec and getEditText on the activity.
class JavaSide {
 public:
  JavaSide() {
    // Made once and shared by every JavaSide, so constructing another one does not allocate a
    // second context.
    static GuestContext* const ctx = guest_context_new();
    ctx_ = ctx;
    guest_set_current_context(ctx_);
    jni_env_build();
  }
  // Detaches the shared context, so that it does not stay current after the test.
  ~JavaSide() { guest_set_current_context(nullptr); }
  void create_edit_text(const char* text, int n) {
    // NewStringUTF runs while the argument list is being built, before static_call loads its
    // registers, so the two calls do not overwrite each other's arguments.
    static_call(kCallStaticVoidMethod, "createEditText", "(Ljava/lang/String;I)V",
                {call(kNewStringUTF, {guest_addr(text)}), static_cast<uint64_t>(n)});
  }
  bool edit_text_exec() { return static_call(kCallStaticIntMethod, "isEditTextExec", "()I", {}) == 1; }
  std::string edit_text() {
    const auto* s = reinterpret_cast<const JniObject*>(
        static_call(kCallStaticObjectMethod, "getEditText", "()Ljava/lang/String;", {}));
    // A missing string becomes "(null)", so the comparison fails with readable text instead of
    // reading a null pointer.
    return s != nullptr && s->text != nullptr ? s->text : "(null)";
  }

 private:
  // Indexes into the JNI function table, fixed by the JNI specification. They must not be
  // renumbered.
  enum Slot {
    kGetStaticMethodID = 113,
    kCallStaticObjectMethod = 114,
    kCallStaticIntMethod = 129,
    kCallStaticVoidMethod = 141,
    kNewStringUTF = 167
  };
  // Calls one table entry with the guest's register convention: the environment in x0, the
  // arguments from x1 up and the result back in x0.
  uint64_t call(int slot, std::initializer_list<uint64_t> args) {
    ctx_->x[0] = jni_env();
    int i = 1;
    for (uint64_t a : args) ctx_->x[i++] = a;
    // The first word of the environment points to the table, whose entries are 8 bytes each;
    // NewStringUTF is thus read at offset 167 * 8 = 1336.
    const uint64_t table = guest_read<uint64_t>(jni_env());
    guest_call_indirect(ctx_, guest_read<uint64_t>(table + 8ull * static_cast<uint64_t>(slot)));
    return ctx_->x[0];
  }
  // Makes two calls, as native code does: it looks up the method id by name and signature, then
  // calls through the given slot with that id.
  uint64_t static_call(int slot, const char* name, const char* sig, std::initializer_list<uint64_t> args) {
    const uint64_t activity = guest_addr(jni_activity());
    const uint64_t id = call(kGetStaticMethodID, {activity, guest_addr(name), guest_addr(sig)});
    // Loaded only after the lookup, which uses the same registers and leaves its result in x0. The
    // method's own arguments follow from x3.
    ctx_->x[0] = jni_env();
    ctx_->x[1] = activity;
    ctx_->x[2] = id;
    int i = 3;
    for (uint64_t a : args) ctx_->x[i++] = a;
    const uint64_t table = guest_read<uint64_t>(jni_env());
    guest_call_indirect(ctx_, guest_read<uint64_t>(table + 8ull * static_cast<uint64_t>(slot)));
    return ctx_->x[0];
  }
  GuestContext* ctx_;
};

TEST_F(TextEntryTest, ThroughTheJavaSideWithItsLogLines) {
  JavaSide java;
  java_language_set(1);
  const struct {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers. In the Enter case
    // the backspace clears the whole selected "Hero" before ü is typed.
    void (*finish)();
    const char* log_tail;
    const char* answer;
  } kCases[] = {
      {"OK", [] { edittext_type("Zed"), edittext_pad(kStart); }, "[java] text box OK -> \"Zed\"\n", "Zed"},
      {"Enter", [] { edittext_key(1), edittext_type("ü"), edittext_key(2); }, "[java] text box OK -> \"ü\"\n", "ü"},
      {"cancel", [] { edittext_type("Zed"), edittext_pad(kB); }, "[java] text box cancelled -> \"Hero\"\n", "Hero"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Started before the entry opens, because the first expected log line is written by
    // createEditText itself.
    testing::internal::CaptureStderr();
    java.create_edit_text("Hero", 6);
    EXPECT_TRUE(edittext_is_open());
    EXPECT_STREQ(g_text_entry.text, "Hero");
    EXPECT_TRUE(java.edit_text_exec());
    c.finish();
    // The game polls this call, so it must read as finished before the answer is fetched.
    EXPECT_FALSE(java.edit_text_exec());
    EXPECT_EQ(java.edit_text(), c.answer);
    const std::string err = testing::internal::GetCapturedStderr();
    // The two lines are searched as one string, so they must follow each other directly; other
    // output may come before or after them.
    EXPECT_NE(err.find(std::string("[java] createEditText(\"Hero\", 6): text box open\n") + c.log_tail),
              std::string::npos)
        << err;
  }
}

}  // namespace
