// SoundCtrlClass, the game's sound front end: three tracks (0 music, 1 and 2
// sound effects), the requests posted during a frame, the batch that
// SyncUpdate takes from them, the volumes, the music fade and the two loop
// tables. One instance lives in the game object.
#pragma once

#include <cstddef>
#include <cstdint>

// Sound kinds of a request.
enum : int32_t { kSoundStop = -1, kSoundBgm = 0, kSoundJingle = 1, kSoundSe = 2 };
constexpr int kSoundTracks = 3;
// Fade modes (any other value fades out without a stop).
enum : int32_t { kFadeNone = -1, kFadeOutStop = 0, kFadeIn = 1 };

struct SoundCtrlClass {
  uint8_t request[3];  // a request is pending on the track
  uint8_t pad0;
  int32_t kind[3];
  int32_t id[3];
  uint8_t flag[3];  // cleared by every Reserve; carried into the batch
  uint8_t batch_request[3];
  uint8_t pad1[2];
  int32_t batch_kind[3];
  int32_t batch_id[3];
  uint8_t batch_flag[3];
  uint8_t starting[3];  // set while Update starts the track's sound
  uint8_t pad2[2];
  int32_t volume[3];             // 0 to 100
  int32_t pending_music_volume;  // -1 for none
  int32_t current_bgm;           // BGM playing on track 0; 0 after silence, a jingle or a forgetting stop
  int32_t reserved0;             // cleared by Init, not used
  uint32_t pad3;
  uint64_t music_start_time;  // GetCurrentTimeMillis() of the last start on track 0
  int32_t fade_mode;
  int32_t fade_count;   // frames of the fade done
  int32_t fade_length;  // frames of the whole fade
  uint8_t played[3];    // a sound was started on the track
  uint8_t pad4;
  int32_t last_id[3];  // last sound started by Update
  uint8_t batch_ready;
  uint8_t pad5[3];
  int32_t se_loop_count;
  uint64_t se_loop_table;  // u8 per sound-effect id: nonzero loops
  int32_t bgm_loop_count;
  uint32_t pad6;
  uint64_t bgm_loop_table;  // u8 per BGM id
  uint8_t reserved1;        // the three reserved fields are cleared by Init, not used
  uint8_t pad7[7];
  uint64_t reserved2;
  uint64_t reserved3;
  uint8_t suspended;  // while set, Update does nothing
  uint8_t in_update;
  uint8_t pad8[6];
};
static_assert(offsetof(SoundCtrlClass, kind) == 4);
static_assert(offsetof(SoundCtrlClass, id) == 16);
static_assert(offsetof(SoundCtrlClass, flag) == 28);
static_assert(offsetof(SoundCtrlClass, batch_request) == 31);
static_assert(offsetof(SoundCtrlClass, batch_kind) == 36);
static_assert(offsetof(SoundCtrlClass, batch_id) == 48);
static_assert(offsetof(SoundCtrlClass, batch_flag) == 60);
static_assert(offsetof(SoundCtrlClass, starting) == 63);
static_assert(offsetof(SoundCtrlClass, volume) == 68);
static_assert(offsetof(SoundCtrlClass, pending_music_volume) == 80);
static_assert(offsetof(SoundCtrlClass, current_bgm) == 84);
static_assert(offsetof(SoundCtrlClass, music_start_time) == 96);
static_assert(offsetof(SoundCtrlClass, fade_mode) == 104);
static_assert(offsetof(SoundCtrlClass, played) == 116);
static_assert(offsetof(SoundCtrlClass, last_id) == 120);
static_assert(offsetof(SoundCtrlClass, batch_ready) == 132);
static_assert(offsetof(SoundCtrlClass, se_loop_count) == 136);
static_assert(offsetof(SoundCtrlClass, se_loop_table) == 144);
static_assert(offsetof(SoundCtrlClass, bgm_loop_count) == 152);
static_assert(offsetof(SoundCtrlClass, bgm_loop_table) == 160);
static_assert(offsetof(SoundCtrlClass, reserved1) == 168);
static_assert(offsetof(SoundCtrlClass, suspended) == 192);
static_assert(offsetof(SoundCtrlClass, in_update) == 193);
static_assert(sizeof(SoundCtrlClass) == 200);
