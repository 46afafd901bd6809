// script_trace_hook (declared in runtime/guest_hooks.h): the observing hook
// at six field and widget functions. It reports script tags ("map%d",
// "name", "op%02x") to the scripted runs, keeps the player position and the
// map-change count for the goto walker, and writes the TRX_HOOKS traces
// ("[hook] f<frame> ..."). It runs behind the script switch. Main thread.
#pragma once

#include <cstdint>

// Image offsets of its sites.
constexpr uint64_t kSiteSetMapChange = 0x3afde4;      // FieldClass::SetMapChange
constexpr uint64_t kSiteLoadMap = 0x3b1bd4;           // FieldClass::LoadMap
constexpr uint64_t kSiteMoveCharaControl = 0x3b780c;  // FieldClass::MoveCharaControl
constexpr uint64_t kSiteSetMenuNameInput = 0x3be0d0;  // FieldClass::SetMenuNameInput
constexpr uint64_t kSiteMoveEventScript = 0x3d2608;   // FieldClass::MoveEventScript
constexpr uint64_t kSiteSlidePadCalcDir = 0x419010;   // JobsMenuSlidePad::CalcDir

// Field-object fields of the event tables.
struct FieldEventFields {
  static constexpr uint64_t kFirstCommonEvent = 0xf3d8;  // i32
  static constexpr uint64_t kHeaders = 0xf3e0;           // -> header pointers (u16 BE id at 0, boot at 8)
  static constexpr uint64_t kLineCounts = 0xf3e8;        // -> i32 per event
  static constexpr uint64_t kLines = 0xf3f0;             // -> per event a table of line pointers
};

// The traces, from TRX_HOOKS as read at game start (null: unset): set turns
// the traces on, "pad" or "all" also the position and slide-pad traces,
// "all" every event line. Does not touch the script switch.
void script_trace_configure(const char* hooks);
bool script_trace_on();

// The scripted runs' tag reporter (null: none).
using ScriptTagReporter = void (*)(const char* name);
void script_trace_set_tag_reporter(ScriptTagReporter reporter);
// Hands a name to the installed reporter (nothing without one).
void script_trace_report(const char* name);

// The player position of the last FieldClass::MoveCharaControl (x below 0
// before the first), and the number of map loads so far.
struct ScriptPlayerPosition {
  int32_t layer, x, y;
};
ScriptPlayerPosition script_trace_player();
int32_t script_trace_map_changes();

// The name the event trace shows for an opcode ("?" for none).
const char* script_event_opcode_name(uint8_t opcode);

// Everything back to the program-start state (tests).
void script_trace_reset_for_tests();
