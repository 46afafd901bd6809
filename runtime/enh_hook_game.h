// enh_hook_game (declared in runtime/guest_hooks.h): the entry hook of the
// game functions whose calls the host checks or changes. What it needs of
// the layers above the runtime (the language pack, the rule tweaks, the save
// layer's checks) is installed at start-up (host_runtime_seams_install).
#pragma once

#include <cstdint>

struct GuestContext;

// Image offsets of its sites.
constexpr uint64_t kSiteLoadMessageData = 0x3dd804;  // GameClass::LoadMessageData_UTF8
constexpr uint64_t kSiteLoadSaveFile = 0x38123c;     // loadSaveFile

struct EnhHookGameSeams {
  // The Spanish language pack: whether it is on, and a translated copy of a
  // message block of at most `limit` bytes (malloc'd; freed with free at the
  // next message load), or null to keep the game's block.
  bool (*langpack_active)();
  char* (*langpack_translate_block)(const char* block, uint64_t limit, int slots, int groups, int encoding,
                                    int* out_size);
  // The rule tweaks: whether a site is one of theirs, and their hook.
  bool (*tweak_is_rules_site)(uint64_t site);
  int (*tweak_rules_hook)(GuestContext* ctx, uint64_t site);
  // The save layer: ends the program when the file cannot be read whole;
  // the checks of what the game read (may change `data`).
  void (*save_read_check)(const char* path);
  void (*save_check_slots)(const char* name, const char* path, uint8_t* data, int size);
  // The end of the loaded file or live game allocation that holds the
  // message data at `data`, 0 when none is known: the block is read up to
  // there, else only as far as memory is readable.
  uint64_t (*message_data_end)(uint64_t data);
};

// The most of a message block the language pack reads.
constexpr uint64_t kMessageBlockLimit = 0x4000000;

// Installs them (the record must outlive its use). Without them the language
// pack is off, no site is a rule site, and a save load stops the program
// (its checks are missing).
void enh_hook_game_seams_set(const EnhHookGameSeams* seams);

// The translated message block kept from the last message load, or null.
const char* enh_hook_game_kept_block();
// Frees the kept block and clears the re-entry flag (tests).
void enh_hook_game_reset_for_tests();
