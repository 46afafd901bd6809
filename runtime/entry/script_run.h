// Scripted runs: command-line options that schedule taps, drags, key
// presses, screenshots, scene changes and memory edits at loop frames (the
// frame loop's l) or at offsets from named points of the game ("script
// tags"); scripted key names, the virtual gamepad, the goto walker and the
// override of the game's random numbers; the sound capture, the GameClass
// dumps and the test overlays. Main thread only, except the rand override,
// which runs on the thread that calls rand.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct GuestContext;

constexpr int kScriptMaxEvents = 16384;  // further events are dropped silently
constexpr int kScriptMaxTags = 64;
constexpr int kScriptMaxAutoTaps = 8;
constexpr int kScriptMaxDumps = 8;
constexpr int kScriptTagNameMax = 31;  // characters of a tag or reported name

enum ScriptEventType : int32_t {
  kScriptShot = 0,
  kScriptTouch = 1,
  kScriptBack = 2,
  kScriptKey = 3,
  kScriptGoto = 4,
  kScriptFieldMode = 5,
  kScriptNameEntry = 6,
  kScriptBattle = 7,
  kScriptMap = 8,
  kScriptFlagOrVar = 9,
  kScriptResize = 10,
  kScriptFieldPoke = 11,
  kScriptBattleWin = 12,
  kScriptBattlePoke = 13,
};

// One scheduled event, in the order the options were given.
struct ScriptEvent {
  int32_t frame;  // the loop frame, or the offset from the tag
  int32_t type;   // ScriptEventType
  int32_t value;  // touch action, key down, mode, member, formation, map id, value ...
  int32_t tag;    // index of the tag the frame is relative to, -1 for an absolute frame
  float x, y;     // positions (touch, goto, map)
  // Two further integers of the type, exact (a float would lose offsets
  // above 2^24): offset and size (pokes), type and index (flag or variable),
  // width and height (resize).
  int32_t n1, n2;
  // A file or key name; for a map byte 0 is the direction and byte 1 the
  // scenario + 1 (0 none); for flag or variable byte 0 is 1 for a variable.
  char text[256];
};

struct ScriptTag {
  char name[kScriptTagNameMax + 1];  // a reported name, optionally "#K": its K-th report
  // When it fired: the loop frame after the one it fired in (0 until then),
  // and the game frame count + 1 at that moment.
  int32_t fired;
  int32_t fired_game;
};

struct AutoTap {
  int32_t start, period, end;  // end: the last frame a press may start (INT32_MAX with an end tag)
  int32_t start_tag, end_tag;  // -1 none
  bool pressed;
  float x, y;
};

// ---- The options and the schedule -------------------------------------------

// A scripted-run option the run cannot take: a malformed value (exit code 2,
// the message the option's usage text or what is wrong) or a file the run
// cannot write (exit code 1).
struct ScriptOptionError {
  int exit_code;
  std::string message;
};

// Called by the option reader for every "--" argument it does not know; true
// when it is a scripted-run option (its value, null when there is none, is
// then consumed). Throws ScriptOptionError for a malformed value, for a
// "--shot" or "--glyph-sheet" file the run cannot write, and when "--wav"
// cannot open its file.
bool script_option(const char* option, const char* value);

// The scripted-run options, in the order of the help.
struct ScriptOptionInfo {
  const char* name;
  bool timed;  // the value begins with a time, N or tag+N
  const char* usage;
  const char* help;  // what it does
};
std::span<const ScriptOptionInfo> script_options();

// "N" (absolute: the current tag becomes none, the value comes back whole)
// or "tag+N" (the tag becomes the current one, defined when new; the rest
// after "+" comes back). Throws ScriptOptionError "<option>: script time %s:
// use N or tag+N" and "too many script tags (up to 64)".
const char* script_time_parse(const char* value);
// The tag the last script_time_parse named, -1 for none.
int script_current_tag();

// Once per loop frame l, game and menu frames alike, before the game's frame:
// the goto walker, the autotaps, then every event whose time is now.
void script_step(int l);
// Once per game or menu frame, after the host overlays: the GameClass dumps,
// the glyph sheet and the overlay test's squares.
void script_overlays();
// The last frame of a script without tags (events or autotaps present), or -1.
int script_end_frame();

// The reporter installed into the hooks once a tag is defined: counts the
// name's reports and fires the tags that wait for this one.
void script_tag_report(const char* name);

// What was scheduled (tests and the loop's end).
int script_event_count();
const ScriptEvent* script_events();
int script_tag_count();
const ScriptTag* script_tags();
int script_autotap_count();
const AutoTap* script_autotaps();
int script_keys_until_tag();

// ---- Scripted keys ------------------------------------------------------------

// Presses (down non-zero) or releases a scripted key name, tried in order:
// the host's handler, "stick2-up/down/left/right", "gp-" and an action name,
// an action name, "ff", "run", "back" (press only).
void script_key_press(const char* name, int down);
// Whether a name is valid for "--key" (the host's handler is asked with down = -1).
bool script_key_known(const char* name);
// The pad action of a name (up 0, down 1, left 2, right 3, a or confirm 4,
// b 5, x 6, l 7, r 8, start 9, y 10), -1 when none.
int script_action_index(const char* name);

// The host's handler of scripted key names (true when it took the name):
// "f12", "f11", "f1", the menu's pad names while it is open, "sc-N", "scs-N",
// "pad-N", "size-WxH", "click-X-Y" and the virtual pad's names. With down = -1
// it only answers whether it knows the name.
bool script_key_host(const char* name, int down);
using ScriptKeyHostFn = bool (*)(const char* name, int down);
// The slot the scripted keys ask first (null: none).
void script_key_handler_set(ScriptKeyHostFn handler);

// TRX_VIRTUAL_PAD: attaches and opens the virtual gamepad "TRX virtual pad".
void virtual_pad_attach();
// A virtual pad name pressed or released (down = -1: only whether it is
// one); fatal "script key %s needs TRX_VIRTUAL_PAD=1" without the pad.
bool script_virtual_pad_key(const char* name, int down);
// Detaches the virtual pad (tests).
void virtual_pad_detach();
#if TRX_TEST_HOOKS
// The version the next attach gives SDL's description (0: the right one),
// so that a test can see SDL refuse it.
void virtual_pad_desc_version_set_for_tests(int version);
#endif

// ---- The goto walker -----------------------------------------------------------

// Starts the walker at loop frame l towards the field cell (x, y).
void script_goto_start(int x, int y, int l);
// Ends it: releases its key, logs the reason and reports the tag "goto".
void script_goto_end(const char* reason, int l);
// One step (script_step calls it while the walker is active).
void script_goto_step(int l);
bool script_goto_active();

// ---- Random numbers --------------------------------------------------------------

// The override of the rand shim (libc_set_rand_hook): only GameClass::Rand's
// calls are touched; true replaces rand's result with *out.
bool script_rand_override(GuestContext* ctx, uint32_t* out, int32_t* state);
// The fixed mode (TRX_RAND_FIXED), turned on by guest_init.
void script_rand_fixed_enable();

// Everything back to the program-start state (the virtual pad aside).
void script_run_reset_for_tests();
