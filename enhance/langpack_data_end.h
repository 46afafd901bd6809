// Where the 1.2.0 game's message data ends, for enh_hook_game's bound on the
// blocks the language pack reads.
#pragma once

#include <cstdint>

// The end of the loaded file or live game allocation that holds `data`; 0
// when neither is known.
uint64_t langpack_message_data_end(uint64_t data);
