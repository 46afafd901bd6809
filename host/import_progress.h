// The import's progress and cancel flag as the zip reader and the copying
// loops see them.
#pragma once

#include <cstdint>

// Adds bytes to the current phase's count and shows the progress.
void import_progress_add(uint64_t bytes);
// True when the player asked to stop the running import.
bool import_cancel_requested();
// Counts files that an import deleted, replaced or put in place.
void import_note_replaced(int files);
