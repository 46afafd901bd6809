// Drives the text entry with arbitrary typed bytes, keys, pad actions, key
// presses and kana marks, and checks after every step that the text is
// well-formed UTF-8 within 255 bytes and the unit limit (the game's own text
// only while it is untouched), that the cursor is on a key of the page, and
// that a result handed to the game is as sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "enhance/ctrlui_input.h"
#include "host/edittext.h"
#include "runtime/guest_hooks.h"
#include "runtime/jni.h"

namespace {

int g_language = 1;
int g_results = 0;
std::string g_opened;  // the text as the entry opened with it

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "edittext_fuzz: %s\n", what);
    std::abort();
  }
}

// Well-formed UTF-8 without control characters, and its units.
bool sound(const char* text, int* units) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t n = std::strlen(text);
  *units = 0;
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    const int len = c < 0x80                 ? 1
                    : c >= 0xc2 && c <= 0xdf ? 2
                    : c >= 0xe0 && c <= 0xef ? 3
                    : c >= 0xf0 && c <= 0xf4 ? 4
                                             : 0;
    if (len == 0 || c < 0x20 || i + static_cast<size_t>(len) > n) return false;
    uint32_t v = len == 1 ? c : c & (0x7fu >> len);
    for (int k = 1; k < len; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) return false;
      v = v << 6 | (s[i + k] & 0x3fu);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kLeast[len] || (v >= 0xd800 && v <= 0xdfff) || v > 0x10ffff) return false;
    *units += len == 4 ? 2 : 1;
    i += static_cast<size_t>(len);
  }
  return n <= 255;
}

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string chunk() {
    size_t n = byte() % 24;
    if (n > size - at) n = size - at;
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
};

void check_state() {
  const TextEntryState& e = g_text_entry;
  int units = 0;
  check(sound(e.text, &units), "text not well formed or over 255 bytes");
  check(units <= e.limit || (e.selected && g_opened == e.text), "text over the limit");
  if (!e.open) return;
  int count = 0;
  edittext_pages(e.language, &count);
  check(e.page >= 0 && e.page < count, "page out of range");
  const int rows = edittext_page().rows;
  check(e.row >= 0 && e.row <= rows, "row out of range");
  check(e.column >= 0 && e.column < kTextEntryColumns, "column out of range");
  check(e.special_column >= 0 && e.special_column < kTextEntrySpecialKeys, "special column out of range");
  check(pad_modal_handler == edittext_pad, "open without its pad handler");
}

}  // namespace

// The runtime's part: the controller look's hook switch, and the Java side
// as the game sees it.
void guest_hook_switch_set(uint32_t, bool) {}
int java_language() { return g_language; }
void java_text_box_result(const char* text) {
  ++g_results;
  if (text == nullptr) return;
  int units = 0;
  check(sound(text, &units), "result not well formed");
  check(units <= g_text_entry.limit || g_opened == text, "result over the limit");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  edittext_reset_for_tests();
  g_language = in.byte() % 2 == 0 ? 0 : 1;
  int limit = static_cast<int8_t>(in.byte());
  std::string initial = in.chunk();
  edittext_open(initial.c_str(), limit);
  g_opened = g_text_entry.text;
  check_state();
  while (in.more()) {
    const int op = in.byte() % 7;
    const int results = g_results;
    switch (op) {
      case 0:
        edittext_type(in.chunk().c_str());
        break;
      case 1:
        edittext_key(in.byte() % 5);
        break;
      case 2:
        edittext_pad(in.byte() % 12);
        break;
      case 3: {
        const int row = in.byte() % 8;
        edittext_press_key(row, in.byte() % 12);
        break;
      }
      case 4:
        edittext_kana_mark(in.byte() % 2);
        break;
      case 5:
        edittext_type(in.byte() % 2 == 0 ? "\xe3\x81\xaf" : "\xe3\x82\xa6");
        break;  // は, ウ
      default:
        if (!edittext_is_open()) {
          limit = static_cast<int8_t>(in.byte());
          initial = in.chunk();
          edittext_open(initial.c_str(), limit);
          g_opened = g_text_entry.text;
        }
        break;
    }
    check(g_results == results || !edittext_is_open(), "a result while still open");
    check_state();
  }
  edittext_reset_for_tests();
  return 0;
}
