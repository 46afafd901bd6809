// The provider of the engine's sound: the constants and texts of
// the game's data that the game code reads by role, not by place, and the virtual tables of the
// sound decoders (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class SoundRole : int {
  kEngineOptions,         // 4 uint32: two (feature, value) pairs of slCreateEngine
  kQueueBufferCount,      // uint32: the buffer queue locator's count
  kPcmContainerSize,      // uint32
  kPcmChannelMask,        // uint32
  kPlayerRequired,        // 3 uint32: CreateAudioPlayer's required flags
  kBufferQueueInterface,  // uint32: 0 SL_IID_ANDROIDSIMPLEBUFFERQUEUE, 1 SL_IID_BUFFERQUEUE
  kLoadModeTable,         // 4 int32: SoundBufferType -> load mode (kLoad*)
  kDecoderInitial,        // 8 int32: a decoder's six format fields, position and start trim
  kBgmLoopFile,
  kSeLoopFile,
  kSoundFileFormat,     // printf, (kind, id)
  kMusicFileFormatAlt,  // printf, (kind, id): tried first with the music-version setting 1
  kSoundParameter,      // int32, passed to the decoders, which do not use it
  kCount,
};

// Load modes of KelSoundManager::LoadSoundData.
enum : int32_t { kLoadAutomatic, kLoadWhole, kLoadStream };

enum class SoundVtable : int { kWavFileReader, kOggFileReader, kCount };

EngineProvider& sound_provider();
inline uint64_t sound_role(SoundRole r) { return sound_provider().role(static_cast<int>(r)); }
inline uint64_t sound_vtable(SoundVtable v) { return sound_provider().vtable(static_cast<int>(v)); }
