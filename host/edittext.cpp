// The text entry's state and input: typing, backspace, the pad's cursor,
// the keys, the kana marks, clicks and closing.
#include "host/edittext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "enhance/ctrlui_input.h"
#include "runtime/java_state.h"

// Closing only clears the open flag, so the text and the rectangles keep their last values until
// the next opening or drawing.
TextEntryState g_text_entry;

// The order matters: edittext_pages hands out the Latin pages as the tail that starts at index 2.
const KeyboardPage kKeyboardPages[5] = {
    {"かな",
     5,
     {"あかさたなはまやらわ", "いきしちにひみゆりを", "うくすつぬふむよるん", "えけせてねへめーれ\x01",
      "おこそとのほも・ろ\x02"}},
    {"カナ",
     5,
     {"アカサタナハマヤラワ", "イキシチニヒミユリヲ", "ウクスツヌフムヨルン", "エケセテネヘメーレ\x01",
      "オコソトノホモ・ロ\x02"}},
    {"ABC", 3, {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ.,-'"}},
    {"abc", 3, {"abcdefghij", "klmnopqrst", "uvwxyz.,-'"}},
    {"123", 3, {"1234567890", "!?&#%+*/=:", "()<>\"~_@;$"}},
};

namespace {

// Indexed by edittext_strings, not by the language code itself. In the help lines two blanks
// separate the parts, and the word before a part's first single blank is what the drawing looks up
// as a button glyph, so both spacings have to survive a translation.
constexpr TextEntryStrings kStrings[6] = {
    {"A 入力  X 削除  L/R ページ  Start 決定  B キャンセル", "", "スペース", "削除", "キャンセル", "決定"},
    {"A type  X delete  L/R page  Start OK  B cancel", "", "Space", "Del", "Cancel", "OK"},
    {"A saisir  X effacer  L/R page  Start OK  B annuler", "", "Espace", "Suppr.", "Annuler", "OK"},
    {"A 输入  X 删除  L/R 翻页  Start 确定  B 取消", "", "空格", "删除", "取消", "确定"},
    {"A 輸入  X 刪除  L/R 翻頁  Start 確定  B 取消", "", "空格", "刪除", "取消", "確定"},
    {"A 입력  X 삭제  L/R 페이지  Start 확인  B 취소", "", "스페이스", "삭제", "취소", "확인"},
};

bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 character at s (at most n bytes
// readable), with its code point; 0 when the bytes there are no character:
// a stray continuation byte, a lead byte without its continuation bytes, an
// overlong form, a surrogate or a value beyond U+10FFFF.
int well_formed(const unsigned char* s, size_t n, uint32_t* code) {
  // Checked before s[0] is read.
  if (n == 0) return 0;
  const unsigned c = s[0];
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  int len;
  unsigned lo = 0x80, hi = 0xbf;  // the range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3;
    if (c == 0xe0) lo = 0xa0;  // overlong below U+0800
    if (c == 0xed) hi = 0x9f;  // surrogates U+D800..U+DFFF
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4;
    if (c == 0xf0) lo = 0x90;  // overlong below U+10000
    if (c == 0xf4) hi = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;  // a continuation byte, C0, C1 or F5..FF
  }
  if (n < static_cast<size_t>(len) || s[1] < lo || s[1] > hi) return 0;
  for (int i = 2; i < len; ++i)
    if (!continuation(s[i])) return 0;
  // The mask keeps the lead byte's payload: 0x1f for two bytes, 0x0f for three, 0x07 for four. E3
  // 81 82 gives 3, then 0xC1, then 0x3042.
  uint32_t v = c & (0x7fu >> len);
  for (int i = 1; i < len; ++i) v = v << 6 | (s[i] & 0x3fu);
  *code = v;
  return len;
}

// The same measure as UTF-16 code units, where a character beyond U+FFFF takes a surrogate pair.
int char_units(int bytes) { return bytes == 4 ? 2 : 1; }

// Appends the well-formed, non-control characters of input that fit the
// unit limit and the buffer, each on its own; every other byte is dropped.
void append(TextEntryState& e, const char* input, int limit) {
  const auto* s = reinterpret_cast<const unsigned char*>(input);
  const size_t n = std::strlen(input);
  size_t used = std::strlen(e.text);
  int units = edittext_units(e.text);
  for (size_t i = 0; i < n;) {
    uint32_t code = 0;
    const int len = well_formed(s + i, n - i, &code);
    if (len == 0 || code < 0x20) {
      // One byte at a time, so that a good character right after a broken lead byte is still
      // found.
      i += 1;
      continue;
    }
    // A character that does not fit is skipped and the loop goes on, so a narrower one behind it
    // can still enter: with 5 of 6 units used, a 4-byte character is left out and a following "a"
    // is taken. The byte bound leaves the buffer's last byte for the terminator.
    if (units + char_units(len) <= limit && used + static_cast<size_t>(len) <= kTextEntryTextBytes) {
      std::memcpy(e.text + used, s + i, static_cast<size_t>(len));
      used += static_cast<size_t>(len);
      e.text[used] = '\0';
      units += char_units(len);
    }
    i += static_cast<size_t>(len);
  }
}

// A selected text goes as a whole; otherwise one character goes, its continuation bytes first and
// then its lead byte. The limit plays no part, so a game text longer than the limit can be
// shortened too.
void backspace(TextEntryState& e) {
  if (e.selected) {
    e.text[0] = '\0';
    e.selected = false;
    return;
  }
  size_t n = std::strlen(e.text);
  if (n == 0) return;
  int steps = 0;  // the text is well formed: at most three continuation bytes
  while (n > 0 && steps < 3 && continuation(static_cast<unsigned char>(e.text[n - 1]))) --n, ++steps;
  if (n > 0) --n;
  e.text[n] = '\0';
}

// The common end of accept and cancel; a null result means cancelled. The pad handler is cleared
// only if it is still this entry's, so that one installed by someone else survives.
void close_entry(const char* result) {
  TextEntryState& e = g_text_entry;
  e.open = false;
  if (pad_modal_handler == edittext_pad) pad_modal_handler = nullptr;
  java_text_box_result(result);
}

void accept() { close_entry(g_text_entry.text); }
void cancel() { close_entry(nullptr); }

// Steps through the pages in both directions and keeps the cursor on a row that exists. From a
// page of 5 rows to one of 3, the special row 5 becomes 3 and character row 4 becomes 2.
void change_page(int step) {
  TextEntryState& e = g_text_entry;
  int count = 0;
  edittext_pages(e.language, &count);
  // Read before the page changes, as it tells whether the cursor was on the special row.
  const int old_rows = edittext_page().rows;
  // The second modulo lifts a negative remainder: page 0, step -1 of 5 gives -1, then 4.
  e.page = ((e.page + step) % count + count) % count;
  const int rows = edittext_page().rows;
  if (e.row == old_rows)
    e.row = rows;
  else if (e.row >= rows)
    e.row = rows - 1;
  e.keys_current = false;  // the recorded keys show the old page until the next drawing
}

// The character of a row at a column: its bytes, or null past the row's end.
const char* row_char(const char* row, int column, int* len) {
  // Columns count characters, not bytes, so the row is walked from its start. A negative column
  // never matches and ends in null as well.
  const size_t n = std::strlen(row);
  size_t i = 0;
  for (int k = 0; i < n; ++k) {
    int l = 1;
    const unsigned char c = static_cast<unsigned char>(row[i]);
    if (c >= 0xc0) {
      l = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    }
    if (i + static_cast<size_t>(l) > n) return nullptr;
    if (k == column) {
      *len = l;
      return row + i;
    }
    i += static_cast<size_t>(l);
  }
  return nullptr;
}

bool in_set(uint32_t c, const uint32_t* set, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (set[i] == c) return true;
  return false;
}

// Right and bottom edges are outside, so touching rectangles never share a pixel, and an
// unrecorded rectangle of zero size holds no point. The sums are made in 64 bits so that they
// cannot overflow.
bool inside(const TextEntryRect& r, float x, float y) {
  return r.w > 0 && r.h > 0 && x >= static_cast<float>(r.x) && y >= static_cast<float>(r.y) &&
         x < static_cast<float>(int64_t{r.x} + r.w) && y < static_cast<float>(int64_t{r.y} + r.h);
}

}  // namespace

const KeyboardPage* edittext_pages(int language, int* count) {
  if (language == 0) {
    *count = 5;
    return kKeyboardPages;
  }
  *count = 3;
  // Page numbers are relative to the returned pointer: page 0 is "ABC" here but "かな" for language
  // 0.
  return kKeyboardPages + 2;
}

const KeyboardPage& edittext_page() {
  int count = 0;
  const KeyboardPage* pages = edittext_pages(g_text_entry.language, &count);
  const int p = g_text_entry.page;
  // A page number out of range falls back to the first page.
  return pages[p >= 0 && p < count ? p : 0];
}

const TextEntryStrings& edittext_strings(int language) {
  switch (language) {
    case 0:
      return kStrings[0];
    case 2:
      return kStrings[2];
    case 6:
      return kStrings[3];
    case 7:
      return kStrings[4];
    case 8:
      return kStrings[5];
    // Codes 1, 3, 4 and 5 land here along with unknown ones.
    default:
      return kStrings[1];
  }
}

// Counts each character at its lead byte, a 4-byte one twice: "aあ" is 2 units, F0 9F 98 80 alone
// is also 2.
int edittext_units(const char* text) {
  int units = 0;
  for (const auto* s = reinterpret_cast<const unsigned char*>(text); *s != 0; ++s) {
    if (!continuation(*s)) units += 1;
    if (*s >= 0xf0) units += 1;
  }
  return units;
}

void edittext_open(const char* text, int limit) {
  TextEntryState& e = g_text_entry;
  e.text[0] = '\0';
  e.limit = limit <= 0 ? 6 : limit;
  if (text != nullptr) {
    // The game's text, its whole characters within 255 bytes; it may be
    // longer than the limit, which binds only what the player types.
    char copy[kTextEntryTextBytes + 1];
    size_t n = std::strlen(text);
    // The cut may split a character; append then drops the partial bytes.
    if (n > kTextEntryTextBytes) n = kTextEntryTextBytes;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    append(e, copy, INT32_MAX);
  }
  e.open = true;
  // Judged by what append kept: a text without one usable character leaves nothing to select.
  e.selected = e.text[0] != '\0';
  e.language = java_language();
  e.page = e.row = e.column = e.special_column = 0;
  // Clicks are ignored until this opening has been drawn, since the rectangles may still be those
  // of an earlier one.
  e.drawn = e.keys_current = false;
  pad_modal_handler = edittext_pad;
}

bool edittext_is_open() { return g_text_entry.open; }

void edittext_type(const char* utf8) {
  TextEntryState& e = g_text_entry;
  if (!e.open || utf8 == nullptr) return;
  // Cleared before appending, so the new text has the whole limit to itself. An empty string
  // leaves the selection alone.
  if (e.selected && utf8[0] != '\0') {
    e.text[0] = '\0';
    e.selected = false;
  }
  append(e, utf8, e.limit);
}

void edittext_key(int kind) {
  if (!g_text_entry.open) return;
  switch (kind) {
    case 1:
      backspace(g_text_entry);
      break;
    case 2:
      accept();
      break;
    case 3:
      cancel();
      break;
    default:
      break;
  }
}

void edittext_pad(int action) {
  TextEntryState& e = g_text_entry;
  if (!e.open) return;
  const int rows = edittext_page().rows;
  const bool special = e.row == rows;
  switch (action) {
    case 0:  // up
    case 1:  // down
      // The rows form a ring of rows + 1 places with the special row last: on a page of 3 rows, up
      // from row 0 gives 3 and down from 3 gives 0.
      e.row = action == 0 ? (e.row + rows) % (rows + 1) : (e.row + 1) % (rows + 1);
      // A special key spans two character columns, so columns convert by halving and doubling:
      // column 7 goes to special key 3 and comes back as column 6. "special" still describes the
      // row before the move.
      if (special) e.column = 2 * e.special_column;
      if (e.row == rows) e.special_column = e.column / 2;
      break;
    case 2:  // left
    case 3:  // right
      if (special)
        e.special_column = (e.special_column + (action == 2 ? kTextEntrySpecialKeys - 1 : 1)) % kTextEntrySpecialKeys;
      else
        e.column = (e.column + (action == 2 ? kTextEntryColumns - 1 : 1)) % kTextEntryColumns;
      break;
    case 4:
      edittext_press_key(e.row, special ? e.special_column : e.column);
      break;
    case 5:
      cancel();
      break;
    case 6:
      backspace(e);
      break;
    case 7:
      change_page(-1);
      break;
    case 8:
      change_page(1);
      break;
    case 9:
      accept();
      break;
    default:
      break;  // Y and anything else
  }
}

// Shared by the pad and the mouse. Characters and the space key pass through edittext_type, so
// they replace a selected text and obey the limit.
void edittext_press_key(int row, int column) {
  TextEntryState& e = g_text_entry;
  if (!e.open) return;
  const KeyboardPage& page = edittext_page();
  if (row == page.rows) {
    switch (column) {
      case 0:
        change_page(1);
        break;
      case 1:
        edittext_type(" ");
        break;
      case 2:
        backspace(e);
        break;
      case 3:
        cancel();
        break;
      case 4:
        accept();
        break;
      default:
        break;
    }
    return;
  }
  // The special row has returned above, so only a row that does not exist is left to reject.
  if (row < 0 || row > page.rows) return;
  int len = 0;
  const char* c = row_char(page.row[row], column, &len);
  if (c == nullptr) return;
  if (len == 1 && *c == kKeyVoicing) {
    edittext_kana_mark(0);
  } else if (len == 1 && *c == kKeySmallKana) {
    edittext_kana_mark(1);
  } else {
    // Room for a 4-byte character and its terminator.
    char one[5] = {};
    std::memcpy(one, c, static_cast<size_t>(len));
    edittext_type(one);
  }
}

// Toggles the last character in place. Voicing runs は, ば, ぱ and back to は, while pairs such as か
// and が just swap. A selected text is left alone.
void edittext_kana_mark(int kind) {
  static constexpr uint32_t kSmall[] = {0x3042, 0x3044, 0x3046, 0x3048, 0x304a, 0x3064, 0x3084, 0x3086, 0x3088, 0x308f};
  static constexpr uint32_t kUnvoiced[] = {0x304b, 0x304d, 0x304f, 0x3051, 0x3053, 0x3055, 0x3057, 0x3059,
                                           0x305b, 0x305d, 0x305f, 0x3061, 0x3064, 0x3066, 0x3068};
  static constexpr uint32_t kHa[] = {0x306f, 0x3072, 0x3075, 0x3078, 0x307b};
  static constexpr uint32_t kPa[] = {0x3071, 0x3074, 0x3077, 0x307a, 0x307d};
  TextEntryState& e = g_text_entry;
  if (!e.open || e.selected) return;
  const size_t n = std::strlen(e.text);
  if (n < 3) return;
  auto* last = reinterpret_cast<unsigned char*>(e.text + n - 3);
  uint32_t c = 0;
  // After "あa" the last three bytes are 81 82 61, which is no character, so nothing happens.
  if (well_formed(last, 3, &c) != 3) return;  // the last character is no 3-byte sequence
  const bool katakana = c >= 0x30a1 && c <= 0x30f6;
  // Katakana lie 0x60 above their hiragana, so one set of tables serves both: カ U+30AB is looked
  // up as か U+304B and shifted back at the end.
  if (katakana) c -= 0x60;
  if (c < 0x3041 || c > 0x3096) return;
  uint32_t to = c;
  if (kind == 1) {
    if (in_set(c, kSmall, std::size(kSmall)))
      to = c - 1;
    else if (in_set(c + 1, kSmall, std::size(kSmall)))
      to = c + 1;
  } else {
    if (in_set(c, kUnvoiced, std::size(kUnvoiced)) || in_set(c, kHa, std::size(kHa)))
      to = c + 1;
    else if (in_set(c - 1, kUnvoiced, std::size(kUnvoiced)))
      to = c - 1;
    else if (in_set(c - 1, kHa, std::size(kHa)))
      to = c + 1;
    else if (in_set(c, kPa, std::size(kPa)))
      to = c - 2;
    else if (c == 0x3046)
      to = 0x3094;
    else if (c == 0x3094)
      to = 0x3046;
  }
  if (to == c) return;
  if (katakana) to += 0x60;
  // Every result lies in U+3041..U+30F6, whose lead byte is E3, so the length and the unit count
  // stay the same. が U+304C becomes E3 81 8C.
  last[0] = 0xe3;
  last[1] = static_cast<unsigned char>(0x80 + ((to >> 6) & 0x3f));
  last[2] = static_cast<unsigned char>(0x80 + (to & 0x3f));
}

void edittext_mouse(float x, float y) {
  TextEntryState& e = g_text_entry;
  if (!e.open || !e.drawn) return;
  // After a page change the recorded keys are skipped until the next drawing, but the panel test
  // below still applies.
  if (e.keys_current) {
    const int rows = edittext_page().rows;
    for (int i = 0; i <= rows; ++i) {
      const int keys = i == rows ? kTextEntrySpecialKeys : kTextEntryColumns;
      for (int j = 0; j < keys; ++j) {
        if (!inside(e.keys[i][j], x, y)) continue;
        // The cursor moves before the press, because change_page decides by the cursor's row
        // whether to stay on the special row.
        e.row = i;
        if (i == rows)
          e.special_column = j;
        else
          e.column = j;
        edittext_press_key(i, j);
        return;
      }
    }
  }
  if (!inside(e.panel, x, y)) cancel();
}

void edittext_reset_for_tests() {
  if (pad_modal_handler == edittext_pad) pad_modal_handler = nullptr;
  g_text_entry = TextEntryState{};
}
