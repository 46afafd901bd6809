// Scripted input and events of unattended 1.1.3 runs, from the command line:
// taps, repeated taps, holds, memory dumps of the GameClass object, and game
// events (map change, battle, flag and variable writes, field mode, battle
// memory writes) carried out at their frames on the main guest context.
#pragma once

#include <cstdint>

// Takes "--tap", "--tapevery", "--hold", "--gcdump" and "--script-size";
// false for any other option. A value beyond a full list (16 entries, 8
// dumps) is dropped with a line, one that does not parse silently.
bool script_input_option(const char* option, const char* value);
// The frame's taps and holds, scaled to the drawable by the script size.
void script_input_frame(int frame, int width, int height);
// The frame's memory dumps.
void script_dump_frame(int frame);
// Takes "--map", "--battle", "--force-back", "--flag", "--var", "--bpoke"
// and "--mode"; a malformed value or a 33rd event ends the process with
// exit code 2.
bool script_event_option(const char* option, const char* value);
// The frame's events.
void script_event_frame(int frame);
// The "--force-back" value (default -1).
int script_force_back();

#if TRX_TEST_HOOKS
// Test builds: forgets every list.
void script_test_reset_113();
#endif
