// The Java side's state that both engines share: the game language code,
// the game's text box (createEditText, isEditTextExec, getEditText) and the
// names of the methods answered without a host version. Each engine links
// its own copy; the host's fonts, text entry and pad UI read it.
#pragma once

// The game language code (0 ja, 1 en, 2 fr, 5 es, 6 zh-Hans, 7 zh-Hant,
// 8 ko) that getLanguage answers and the text entry and pad UI read. The
// store takes the value as given: the TRX_LANG override is the engine's.
int java_language();
void java_language_store(int language);
// The code the fonts' fallback order follows (read once, at their set-up).
int java_font_language();
void java_font_language_store(int language);

// The host's text entry, installed by the program entry.
using JavaEditTextOpener = void (*)(const char* default_text, int max_length);
void java_edit_text_opener_set(JavaEditTextOpener opener);

// The game's createEditText: keeps the text (null: none; cut to 255 bytes).
// Unless TRX_NAME is set, an installed opener opens the host's text entry
// and the box runs until java_text_box_result; otherwise the result is at
// once TRX_NAME's value, or the game's text.
void java_create_edit_text(const char* text, int max_length);
// The result of the host's text entry while the box runs: the text, or for
// null (cancelled) the game's own; the box stops running.
void java_text_box_result(const char* text);
bool java_text_box_open();
const char* java_text_box_default();
// What getEditText answers.
const char* java_text_box_result_text();
void java_text_box_set_default(const char* default_text);
void java_text_box_mark_open();
void java_text_box_set_result(const char* text);

// True the first time a method name without a host version is met, while
// fewer than 64 are listed; names compare by their first 47 bytes.
bool java_note_missing(const char* name);

// Forgets the language, the text box and the listed names (tests).
void java_state_reset_for_tests();
