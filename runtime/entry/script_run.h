// Scripted runs and scripted input as the program entry and the frame loop
// use them: the options, the per-frame step, the overlays, the end of a
// script, the host's key handler and the virtual pad. Stand-ins
// (runtime/entry/script_run_seam.cpp) serve until they are built: no option
// is a scripted one and nothing is scheduled. Main thread only.
#pragma once

// True when the option is a scripted-run option (its value, which may be
// null, is then consumed).
bool script_option(const char* option, const char* value);
// Once per loop frame l (game and menu frames), before the game's frame.
void script_step(int l);
// Once per game or menu frame, after the host overlays.
void script_overlays();
// The last frame of a script without tags, or -1.
int script_end_frame();

// The host's handler of scripted key names (true when it took the name), and
// the slot the scripted keys ask first.
bool script_key_host(const char* name, int down);
using ScriptKeyHostFn = bool (*)(const char* name, int down);
void script_key_handler_set(ScriptKeyHostFn handler);

// TRX_VIRTUAL_PAD: attaches the scripted virtual gamepad.
void virtual_pad_attach();
