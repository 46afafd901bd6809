// The Spanish language pack as the game's message loads see it. Main thread.
#pragma once

void langpack_set_active(bool on);
bool langpack_active();
// A translated copy of the message block at `block` (at most `limit` bytes
// of it are read), allocated with malloc and freed by the caller with free;
// its size in *out_size. Null keeps the game's own block.
char* langpack_translate_block(const char* block, int limit, int a, int b, int c, int* out_size);
