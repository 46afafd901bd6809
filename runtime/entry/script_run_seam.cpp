// Stand-ins for the scripted runs and the scripted input until they are
// built: no option is taken, nothing is scheduled, drawn or attached. Delete
// this file when they land.
#include "runtime/entry/script_run.h"

bool script_option(const char*, const char*) { return false; }
void script_step(int) {}
void script_overlays() {}
int script_end_frame() { return -1; }
bool script_key_host(const char*, int) { return false; }
void script_key_handler_set(ScriptKeyHostFn) {}
void virtual_pad_attach() {}
