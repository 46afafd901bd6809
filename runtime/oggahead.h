// The Ogg read-ahead: spreads the decoding of the game's streamed music over
// frames. During each SoundCtrlClass::Update it predicts each reader's next
// read (the same position and size as the last one, or the two pieces of a
// read that wraps at the loop point), positions the game's decoder in one
// frame and decodes the prediction in twentieths, one step per reader per
// frame. A read that matches is served from those bytes without the game's
// decoder ("hit"); any other runs the game's own read ("game").
//
// It runs on the thread that plays the game's frames, without a lock. A site
// reached on a second thread turns the read-ahead off for good (one log
// line). TRX_NO_OGG_AHEAD set to anything but "" or "0" keeps it off;
// TRX_AUDIO_LOG adds a line per read and per seek.
#pragma once

#include <cstdint>

struct GuestContext;

// Image offsets of the game functions it uses or hooks.
constexpr uint64_t kOggReaderDestroy = 0x375a98;
constexpr uint64_t kOggReaderInitialize = 0x375b38;
constexpr uint64_t kOggReaderRelease = 0x375b98;
constexpr uint64_t kOggReaderOpenSource = 0x375bcc;
constexpr uint64_t kOggReaderOpenName = 0x375dd0;
constexpr uint64_t kOggReaderRead = 0x375e6c;
constexpr uint64_t kOggReaderClose = 0x375f88;
constexpr uint64_t kSoundCtrlUpdate = 0x41a190;
constexpr uint64_t kOvRead = 0x361938;
constexpr uint64_t kOvPcmSeek = 0x35f878;

// The game's Ogg reader record: the fields read here.
struct OggReaderFields {
  static constexpr uint64_t kEnd = 8;             // i32 end frame
  static constexpr uint64_t kBytesPerFrame = 28;  // i32
  static constexpr uint64_t kPosition = 32;       // i32 current frame, written by the read
  static constexpr uint64_t kExtra = 36;          // i32 frames readable beyond the end
  static constexpr uint64_t kDecoder = 48;        // u64, nonzero while a stream is open
  static constexpr uint64_t kVorbisFile = 56;     // the embedded vorbisfile state
  static constexpr uint64_t kReady = 1040;        // u8
};

// The hook at the reader's sites and at SoundCtrlClass::Update, reached
// through enh_hook_game: 1 when the read was served or passed on (the game
// function returns at once), else 0.
int oggahead_hook(GuestContext* ctx, uint64_t site);

// One read-ahead entry as it stands (tests and diagnostics).
struct OggAheadPart {
  int32_t armed, started, finished;
  int32_t position, frames;
  uint8_t* buffer;
  uint64_t capacity, decoded, wanted;
};
struct OggAheadEntry {
  uint64_t reader;  // 0: free
  int32_t largest_read;
  int32_t next_position;  // the loop point, -1 none
  int32_t wraps;
  int32_t remainder;
  OggAheadPart part[2];
  int32_t current_part;
  int32_t decoding_part;  // -1 none
};
constexpr int kOggAheadEntries = 8;
const OggAheadEntry& oggahead_entry(int i);
// Whether it is on (neither switched off by TRX_NO_OGG_AHEAD nor by a second thread).
bool oggahead_on();

// Frees every buffer, forgets the entries, the thread and the switch-off,
// and reads TRX_NO_OGG_AHEAD and TRX_AUDIO_LOG again at the next site (tests).
void oggahead_reset_for_tests();
