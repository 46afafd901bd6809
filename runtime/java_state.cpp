/*
 * Keeps the language codes, the text box and the list of unanswered method names in one static
 * record. createEditText stores the game's text and either opens the host's text entry, whose
 * later java_text_box_result closes the box, or fills in the result at once.
 */
#include "runtime/java_state.h"

#include <cstdlib>
#include <cstring>

#include "runtime/copy_cut.h"
#include "runtime/log.h"

namespace {

constexpr int kMissingNames = 64;
constexpr size_t kMissingNameBytes = 48;  // 47 characters and the terminator

struct JavaState {
  int language = 0;
  int font_language = 0;
  JavaEditTextOpener opener = nullptr;
  bool text_box_open = false;
  char text_default[256] = "";
  char text_result[256] = "";
  // Entries from missing_count upwards hold no name and aren't read.
  char missing[kMissingNames][kMissingNameBytes];
  int missing_count = 0;
};

JavaState& J() {
  static JavaState state;
  return state;
}

}  // namespace

int java_language() { return J().language; }
void java_language_store(int language) { J().language = language; }
int java_font_language() { return J().font_language; }
void java_font_language_store(int language) { J().font_language = language; }

void java_edit_text_opener_set(JavaEditTextOpener opener) { J().opener = opener; }

void java_create_edit_text(const char* text, int max_length) {
  JavaState& j = J();
  java_text_box_set_default(text);
  const char* name = std::getenv("TRX_NAME");
  if (name == nullptr && j.opener != nullptr) {
    // Set before the opener runs, because java_text_box_result ignores a result while the box is
    // closed and the opener may deliver one at once.
    j.text_box_open = true;
    log_printf("[java] createEditText(\"%s\", %d): text box open\n", j.text_default, max_length);
    j.opener(j.text_default, max_length);
    return;
  }
  java_text_box_set_result(name != nullptr ? name : j.text_default);
  log_printf("[java] createEditText(\"%s\", %d) -> \"%s\"\n", j.text_default, max_length, j.text_result);
}

void java_text_box_result(const char* text) {
  JavaState& j = J();
  // A second or late result is dropped, so the first one stands.
  if (!j.text_box_open) return;
  copy_cut(j.text_result, sizeof j.text_result, text != nullptr ? text : j.text_default);
  j.text_box_open = false;
  log_printf("[java] text box %s -> \"%s\"\n", text != nullptr ? "OK" : "cancelled", j.text_result);
}

bool java_text_box_open() { return J().text_box_open; }
const char* java_text_box_default() { return J().text_default; }
const char* java_text_box_result_text() { return J().text_result; }
void java_text_box_set_default(const char* default_text) {
  copy_cut(J().text_default, sizeof J().text_default, default_text);
}
void java_text_box_mark_open() { J().text_box_open = true; }
void java_text_box_set_result(const char* text) { copy_cut(J().text_result, sizeof J().text_result, text); }

bool java_note_missing(const char* name) {
  JavaState& j = J();
  // Stored names are cut to 47 bytes, so comparing 47 matches a longer name with its own cut copy.
  for (int i = 0; i < j.missing_count; ++i)
    if (std::strncmp(j.missing[i], name, kMissingNameBytes - 1) == 0) return false;
  if (j.missing_count == kMissingNames) return false;  // no longer logged once the list is full
  copy_cut(j.missing[j.missing_count++], kMissingNameBytes, name);
  return true;
}

void java_state_reset_for_tests() {
  // The opener comes from the program entry, not from a test's state, so it is carried over the
  // reset.
  JavaEditTextOpener opener = J().opener;
  J() = JavaState{};
  J().opener = opener;
}
