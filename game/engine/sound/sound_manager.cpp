// KelSoundManager, KelSoundSource and KelSoundBuffer over the OpenSL ES
// interfaces of the host's shim. The queues are kept filled by polling
// (UpdateSource), never from the queue callback, which does nothing.
//
// Safe forms: the ring slots of a source are sized by the largest chunk of
// the list's streaming buffers (not by the first buffer's) and a block is
// filled at most to its slot, so that an introduction and a loop of
// different formats cannot write past the ring; a ring that does not fit an
// int, or cannot be allocated, is left out and its source streams nothing;
// sizes, seconds and frame positions are computed in 64 bits; a whole load
// whose data cannot be allocated fails (std::bad_alloc stays here) and so
// does one of a negative size. Loop points from the container header are
// clamped into the trimmed sound. The manager's Release leaves it with no
// sources and no buffers instead of counts over freed arrays; names are
// copied into the 256-byte local cut to 255 bytes. A source's Release clears
// the source pointer of the buffers it lists that still point at it: the
// game releases the sound manager (and frees its sources) before the
// sound-effect cache, whose buffers would otherwise reach the freed sources.
//
// Choices made here (the values are the sound
// provider's): the volume level is -1000 x (ln 2 / ln(1 / (1 - x))) in double
// precision, the ratio first, so that halving the volume gives exactly
// -1000 mB; the load mode table maps 0 to automatic, 1 to
// whole, 2 and 3 to streamed.
#include "game/engine/sound/sound_manager.h"

#include <algorithm>
#include <climits>
#include <new>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/sound/sound_calls.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_provider.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.guest.h"
#include "runtime/math_shims.guest.h"
#include "runtime/opensl.guest.h"
#include "runtime/opensl.h"

using namespace engine;

namespace {

// One set of engine objects for the whole process: the manager's Initialize fills it, build_player
// takes the engine interface and the output mix from it, and the manager's Release destroys and
// clears it.
SoundEngineObjects g_objects;

// The player's descriptors are written word by word below, so these must equal the constants of
// the OpenSL ES headers.
constexpr uint32_t kLocatorAndroidSimpleBufferQueue = 0x800007bd;
constexpr uint32_t kLocatorOutputMix = 4;
constexpr uint32_t kDataFormatPcm = 2;
constexpr uint32_t kByteOrderLittleEndian = 2;
// Bounds of the number of blocks that refill keeps queued.
constexpr int32_t kBlockTargetMin = 3, kBlockTargetMax = 6;
constexpr int32_t kPrimeBlocks = 3;
constexpr int kPlayAttempts = 5;
constexpr double kLn2 = 0.69314718055994530942;

KelSoundManager* manager_of(uint64_t self) { return guest_ptr<KelSoundManager>(self); }
KelSoundSource* source_of(uint64_t s) { return guest_ptr<KelSoundSource>(s); }
KelSoundBuffer* buffer_of(uint64_t b) { return guest_ptr<KelSoundBuffer>(b); }

// The index is not checked here; entry points that receive a source index test it with
// valid_source first.
uint64_t source_at(uint64_t manager, int32_t i) {
  return manager_of(manager)->sources + sizeof(KelSoundSource) * static_cast<uint64_t>(i);
}
uint64_t buffer_at(uint64_t manager, int32_t i) {
  return manager_of(manager)->buffers + sizeof(KelSoundBuffer) * static_cast<uint64_t>(i);
}
bool valid_source(uint64_t manager, int32_t i) { return i >= 0 && i < manager_of(manager)->source_count; }

// The list is an array of 8-byte guest addresses owned by the source. The buffers behind them
// belong to others and must outlive their place in the list.
uint64_t listed(uint64_t s, int32_t i) {
  return guest_read<uint64_t>(source_of(s)->list + 8 * static_cast<uint64_t>(i));
}
// The length comes from the embedded reader, also for a whole buffer whose reader LoadData has
// closed, so closing must leave the reader's frame count in place.
int32_t frames_of(uint64_t b) { return buffer_of(b)->reader.frames; }

// The interface id the game reads through its data import.
uint64_t sl_iid(const char* name) { return guest_read<uint64_t>(guest_addr(sl_iid_data(name))); }
// The same choice serves the list of required interfaces and the later GetInterface in
// build_player. Both must name the same queue, or the player would be asked for an interface it
// was not created with.
uint64_t queue_iid() {
  return sl_iid(guest_read<uint32_t>(sound_role(SoundRole::kBufferQueueInterface)) == 1
                    ? "SL_IID_BUFFERQUEUE"
                    : "SL_IID_ANDROIDSIMPLEBUFFERQUEUE");
}

uint64_t now_millis(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetCurrentTimeMillis);
  return guest_pointer(ctx, 0);
}

// GetPlayState into the local `out`: the SLresult.
int32_t play_state(GuestFrame& frame, GuestContext* ctx, uint64_t play, uint64_t out) {
  guest_write<uint32_t>(out, 0);
  return sl_method(frame, ctx, play, kSlPlayGetPlayState, {out});
}

// A guest bool is just the low byte of x0, so the upper bits are masked off before the test.
bool call_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

// The list's total frames, chunk count sum, and the largest chunk of its
// streaming buffers (the ring slot size, 0 without one).
int64_t total_frames(uint64_t s) {
  int64_t total = 0;
  for (int32_t i = 0; i < source_of(s)->count; ++i) total += frames_of(listed(s, i));
  return total;
}
// A whole buffer counts 1 and a streaming one its length in seconds, rounded up: a whole
// introduction and a 40 second loop give 41.
int64_t chunk_sum(uint64_t s) {
  int64_t sum = 0;
  for (int32_t i = 0; i < source_of(s)->count; ++i) sum += buffer_of(listed(s, i))->chunk_count;
  return sum;
}
// A chunk is one second of sound, so 44100 Hz with 4 bytes per frame needs 176400 bytes.
// SetBufferList sizes the ring with this value and refill_stream finds its slots with it, so both
// must get the same answer: a listed buffer's format may not change while the ring is in use.
int64_t ring_slot_bytes(uint64_t s) {
  int64_t largest = 0;
  for (int32_t i = 0; i < source_of(s)->count; ++i) {
    const KelSoundBuffer* b = buffer_of(listed(s, i));
    if (b->state == kBufferStreaming)
      largest = std::max(largest, int64_t{std::max(0, b->chunk_frames)} * std::max(0, b->bytes_per_frame));
  }
  return largest;
}
// The position, counted over the whole list, at which buffer `index` starts. Subtracting it from
// the cursor gives the frame inside that buffer.
int64_t frames_before(uint64_t s, int32_t index) {
  int64_t at = 0;
  for (int32_t i = 0; i < index; ++i) at += frames_of(listed(s, i));
  return at;
}
// Cursors are summed in 64 bits but stored and passed as int32; a value out of range sticks at the
// limit instead of changing sign.
int32_t clamp_int(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The loop wrap: a cursor past the end goes back into the last buffer's
// loop region [total - L, total), L its frames after its loop start.
int64_t wrap(uint64_t s, int64_t cursor, int64_t total) {
  // With buffers of 100 and 400 frames and a loop start of 100 in the second, total is 500, length
  // 300 and start 200. Cursor 500 goes to 200 and cursor 650 to 350. The list must not be empty.
  const uint64_t last = listed(s, source_of(s)->count - 1);
  const int64_t length = int64_t{frames_of(last)} - buffer_of(last)->loop_start;
  // A loop start at the very end leaves no region to repeat. The cursor stays past the end, and
  // the division by zero below is avoided.
  if (length == 0) return cursor;
  const int64_t start = total - length;
  return cursor - length * ((cursor - start) / length);
}

int32_t buffer_index(GuestFrame& frame, GuestContext* ctx, uint64_t manager, uint64_t s, int64_t cursor) {
  return static_cast<int32_t>(call_args(frame, ctx, KelSoundManager_GetSourceBufferIndex,
                                        {manager, s, static_cast<uint32_t>(clamp_int(cursor))}));
}

// One streaming block into the source's next ring slot, from buffer i on.
void refill_stream(GuestFrame& frame, GuestContext* ctx, uint64_t manager, uint64_t s, int32_t i, int64_t total) {
  const int64_t slot_bytes = ring_slot_bytes(s);
  // Without a ring nothing is queued and the cursor does not move, so the source stays silent
  // instead of failing.
  if (source_of(s)->ring == 0 || slot_bytes <= 0) return;
  const int32_t k = source_of(s)->ring_slot;
  const uint64_t slot = source_of(s)->ring + static_cast<uint64_t>(slot_bytes) * static_cast<uint64_t>(k);
  // One block may run on into the next buffer of the list, but only while that buffer has the same
  // state as the one the block began in.
  const int32_t first_state = buffer_of(listed(s, i))->state;
  int64_t cursor = source_of(s)->write_cursor;
  int64_t filled = 0, filled_bytes = 0;
  for (;;) {
    const uint64_t b = listed(s, i);
    const int32_t bpf = buffer_of(b)->bytes_per_frame;
    if (bpf <= 0) break;
    // The block ends at a chunk's worth of frames or at the end of the slot, whichever comes
    // first. With 44100 frames to a chunk, 14100 already filled and 4 bytes per frame in a slot of
    // 176400 bytes, both limits give 30000.
    const int64_t remaining =
        std::min<int64_t>(int64_t{buffer_of(b)->chunk_frames} - filled, (slot_bytes - filled_bytes) / bpf);
    if (remaining <= 0) break;
    if (source_of(s)->loop == 0 && cursor >= total) break;
    // With buffers of 100 and 400 frames, cursor 250 is frame 150 of the second buffer.
    const int64_t offset = cursor - frames_before(s, i);
    const uint64_t reader = b + offsetof(KelSoundBuffer, reader);
    // Seeking before every read means that the reader's own position carries no meaning between
    // blocks; the source's write cursor alone says where the stream continues.
    call_args(frame, ctx, KelSoundDataReader_Seek, {reader, static_cast<uint32_t>(clamp_int(offset))});
    const int32_t got = static_cast<int32_t>(
        call_args(frame, ctx, KelSoundDataReader_Read,
                  {reader, slot, static_cast<uint32_t>(filled_bytes), static_cast<uint32_t>(remaining)}));
    // An error or an early end stops the block, but the frames already read are still queued
    // below.
    if (got <= 0) break;
    cursor += got;
    filled += got;
    filled_bytes += int64_t{got} * bpf;
    // Stored after every piece, so that whichever break ends the loop, the next block starts right
    // behind the last frame read.
    source_of(s)->write_cursor = clamp_int(cursor);
    const int32_t j = buffer_index(frame, ctx, manager, s, cursor);
    // Still inside the same buffer: either the read was short and the next turn asks for the rest,
    // or the block is complete and the next turn finds nothing remaining.
    if (j == i) continue;
    if (j < source_of(s)->count) {
      // A buffer in another state is left to the next refill, which queues a whole buffer straight
      // from its own data instead of through the ring.
      if (buffer_of(listed(s, j))->state != first_state) break;
      i = j;
      continue;
    }
    // The cursor has passed the last buffer. A one-shot sound ends with a short block; a looping
    // one wraps and goes on filling the same block, so the seam falls inside a block. i stays as
    // it is, since the loop region lies in the last buffer.
    if (source_of(s)->loop == 0) break;
    cursor = wrap(s, cursor, total);
    source_of(s)->write_cursor = clamp_int(cursor);
  }
  // Nothing was read, so nothing is queued and the ring slot is kept for the next attempt.
  if (filled < 1) return;
  const int64_t bytes = std::min(filled * buffer_of(listed(s, 0))->bytes_per_frame, slot_bytes);
  sl_method(frame, ctx, source_of(s)->queue, kSlBufferQueueEnqueue, {slot, static_cast<uint32_t>(bytes)});
  // The queue refers to the slot's memory instead of copying it, so the next block must go to
  // another slot while this one waits to be played.
  source_of(s)->ring_slot = (k + 1) % kRingSlots;
}

// kDone means the queue needs nothing now or the source has just been stopped, kNoBuffer that the
// cursor lies past the list, kRefilled that a buffer was found for the cursor, even if no frames
// came out of it. UpdateSource treats the last two alike.
enum class Refill { kDone, kNoBuffer, kRefilled };

// UpdateSource's steps 3 to 8 on a source with a player and a list.
Refill refill(GuestFrame& frame, GuestContext* ctx, uint64_t manager, uint64_t s) {
  const int64_t total = total_frames(s);
  // A looping cursor is brought back before anything else looks at it. If the loop region is empty
  // it stays past the end, and the source ends up at kNoBuffer below.
  if (source_of(s)->loop != 0 && source_of(s)->write_cursor >= total)
    source_of(s)->write_cursor = clamp_int(wrap(s, source_of(s)->write_cursor, total));
  const int32_t queued = static_cast<int32_t>(call_args(frame, ctx, KelSoundSource_GetQueueCount, {s}));
  // An OpenSL ES player stays in the playing state when its queue runs dry, so the end of a
  // one-shot sound must be noticed here: everything was queued, nothing is left, and the player
  // still reports playing.
  if (queued <= 0 && source_of(s)->loop == 0 && source_of(s)->write_cursor >= total &&
      call_bool(frame, ctx, KelSoundSource_IsPlay, {s})) {
    call_args(frame, ctx, KelSoundSource_Stop, {s, 0});
    return Refill::kDone;
  }
  // The chunk count held between the two bounds: one whole effect gives 3, a list of 5 chunks
  // gives 5, one of 41 gives 6.
  const int32_t sum = clamp_int(chunk_sum(s));
  const int32_t target =
      gmath::call_min(frame, ctx, gmath::call_max(frame, ctx, sum, kBlockTargetMin), kBlockTargetMax);
  // A failed queue query reports -1, which is below any target, so the refill still goes ahead in
  // that case.
  if (queued >= target) return Refill::kDone;
  if (source_of(s)->write_cursor >= total && source_of(s)->loop == 0) return Refill::kDone;
  const int32_t i = buffer_index(frame, ctx, manager, s, source_of(s)->write_cursor);
  if (i >= source_of(s)->count) return Refill::kNoBuffer;
  const uint64_t b = listed(s, i);
  // A whole buffer is queued in place as a single block, without the ring. Its data must therefore
  // live as long as the queue may read it, which is why releasing a buffer also releases the
  // source that lists it.
  if (buffer_of(b)->state == kBufferWhole && buffer_of(b)->data != 0) {
    sl_method(frame, ctx, source_of(s)->queue, kSlBufferQueueEnqueue,
              {buffer_of(b)->data, static_cast<uint32_t>(buffer_of(b)->data_bytes)});
    source_of(s)->write_cursor = clamp_int(int64_t{source_of(s)->write_cursor} + frames_of(b));
  } else if (buffer_of(b)->state == kBufferStreaming) {
    refill_stream(frame, ctx, manager, s, i, total);
  }
  // UpdateSource compares this stamp with the clock to limit how often it refills.
  source_of(s)->last_refill = now_millis(frame, ctx);
  return Refill::kRefilled;
}

// Destroys a player and clears the source's four interfaces.
void drop_player(GuestFrame& frame, GuestContext* ctx, uint64_t s) {
  // The play, queue and volume interfaces belong to the player object and end with it, so all four
  // pointers are cleared together. With no player this merely clears them, and a repeated call
  // does nothing more.
  if (source_of(s)->player != 0) sl_method(frame, ctx, source_of(s)->player, kSlObjectDestroy);
  KelSoundSource* src = source_of(s);
  src->player = 0;
  src->play = 0;
  src->queue = 0;
  src->volume_itf = 0;
}

// Locals of SetBufferList's player build.
struct PlayerLocals {
  // This block lies in the guest stack frame because its descriptors refer to each other by guest
  // address, and the created objects are written back into its last fields.
  uint32_t locator[2];  // SLDataLocator_AndroidSimpleBufferQueue
  uint32_t format[7];   // SLDataFormat_PCM
  uint32_t pad0;
  uint64_t source[2];        // SLDataSource
  uint32_t sink_locator[2];  // SLDataLocator_OutputMix: type, then the mix
  uint64_t sink_mix;
  uint64_t sink[2];  // SLDataSink
  uint64_t ids[3];
  uint64_t player, play, volume, queue;
};
static_assert(sizeof(PlayerLocals) % 8 == 0);

// SetBufferList's steps 5 to 7: false when a step fails.
bool build_player(GuestFrame& frame, GuestContext* ctx, uint64_t s, uint64_t at) {
  // The player has a single format, and it comes from the first buffer of the list.
  const KelSoundBuffer* first = buffer_of(listed(s, 0));
  PlayerLocals* l = guest_ptr<PlayerLocals>(at);
  *l = PlayerLocals{};
  l->locator[0] = kLocatorAndroidSimpleBufferQueue;
  l->locator[1] = guest_read<uint32_t>(sound_role(SoundRole::kQueueBufferCount));
  l->format[0] = kDataFormatPcm;
  l->format[1] = static_cast<uint32_t>(first->channels);
  // OpenSL ES states the sample rate in millihertz and the sample size in bits: 44100 Hz becomes
  // 44100000, and 2 bytes per sample become 16.
  l->format[2] = static_cast<uint32_t>(first->sample_rate) * 1000u;
  l->format[3] = static_cast<uint32_t>(first->bytes_per_sample) * 8u;
  l->format[4] = guest_read<uint32_t>(sound_role(SoundRole::kPcmContainerSize));
  l->format[5] = guest_read<uint32_t>(sound_role(SoundRole::kPcmChannelMask));
  l->format[6] = kByteOrderLittleEndian;
  l->source[0] = at + offsetof(PlayerLocals, locator);
  l->source[1] = at + offsetof(PlayerLocals, format);
  l->sink_locator[0] = kLocatorOutputMix;
  l->sink_mix = g_objects.output_mix;
  l->sink[0] = at + offsetof(PlayerLocals, sink_locator);
  // An output mix sink has no data format of its own, so the pointer is null.
  l->sink[1] = 0;
  // The order matters: the flags at kPlayerRequired are matched to these three ids by position,
  // and the count of 3 passed below covers both arrays.
  l->ids[0] = queue_iid();
  l->ids[1] = sl_iid("SL_IID_PLAY");
  l->ids[2] = sl_iid("SL_IID_VOLUME");
  if (sl_method(
          frame, ctx, g_objects.engine_itf, kSlEngineCreateAudioPlayer,
          {at + offsetof(PlayerLocals, player), at + offsetof(PlayerLocals, source), at + offsetof(PlayerLocals, sink),
           3, at + offsetof(PlayerLocals, ids), sound_role(SoundRole::kPlayerRequired)}) != kSlResultSuccess)
    return false;
  l = guest_ptr<PlayerLocals>(at);
  // Stored at once, before the steps that can still fail, so that SetBufferList's drop_player
  // finds the player and destroys it.
  source_of(s)->player = l->player;
  const uint64_t player = l->player;
  // The 0 asks for a synchronous Realize. Interfaces can be fetched only from a realized object,
  // so this must precede the three GetInterface calls.
  if (sl_method(frame, ctx, player, kSlObjectRealize, {0}) != kSlResultSuccess) return false;
  if (sl_method(frame, ctx, player, kSlObjectGetInterface,
                {sl_iid("SL_IID_PLAY"), at + offsetof(PlayerLocals, play)}) != kSlResultSuccess)
    return false;
  if (sl_method(frame, ctx, player, kSlObjectGetInterface,
                {sl_iid("SL_IID_VOLUME"), at + offsetof(PlayerLocals, volume)}) != kSlResultSuccess)
    return false;
  if (sl_method(frame, ctx, player, kSlObjectGetInterface, {queue_iid(), at + offsetof(PlayerLocals, queue)}) !=
      kSlResultSuccess)
    return false;
  l = guest_ptr<PlayerLocals>(at);
  // OpenSL ES accepts a queue callback only while the player is stopped, as a new one is, so this
  // comes before anything starts it.
  if (sl_method(frame, ctx, l->queue, kSlBufferQueueRegisterCallback, {guest_named_address(BufferQueueCallback), s}) !=
      kSlResultSuccess)
    return false;
  l = guest_ptr<PlayerLocals>(at);
  // The interfaces reach the source only when every step has succeeded; after a failure the fields
  // stay zero, as Release left them.
  KelSoundSource* src = source_of(s);
  src->play = l->play;
  src->volume_itf = l->volume;
  src->queue = l->queue;
  return true;
}

// operator new[] of n bytes, or 0 when the allocation fails.
uint64_t try_new_array(GuestFrame& frame, GuestContext* ctx, uint64_t n) {
  // Turns the exception into a null that both callers test: one goes on without a ring, the other
  // fails the load.
  try {
    return call_new_array(frame, ctx, n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// C++ division cuts toward zero, so one is added only when there is a remainder and both signs
// agree: 7 / 2 gives 4, -7 / 2 gives -3, 6 / 2 stays 3. The divisor must not be zero.
int64_t ceil_div(int64_t a, int64_t d) {
  int64_t q = a / d;
  if (a % d != 0 && ((a > 0) == (d > 0))) ++q;
  return q;
}

}  // namespace

SoundEngineObjects& sound_engine_objects() { return g_objects; }

// The queue callback registered on every player: nothing.
GUEST_NAMED(BufferQueueCallback, "BufferQueueCallback(SLAndroidSimpleBufferQueueItf_ const* const*, void*)") {}

// ---- KelSoundSource ----------------------------------------------------------------------

GUEST_NAMED(KelSoundSource_Initialize, "KelSoundSource::Initialize()") {
  // Overwrites the whole struct without freeing, so it is for new memory or a source already
  // released. Volume is set apart because a zeroed one would start the source at the lowest level.
  KelSoundSource* s = source_of(guest_pointer(ctx, 0));
  *s = KelSoundSource{};
  s->volume = 1.0f;
}

GUEST_NAMED(KelSoundSource_Release, "KelSoundSource::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t s = guest_pointer(ctx, 0);
  // The player goes first, because its queue may still refer to the ring and to the buffers' data.
  // Volume, loop flag, paused flag and write cursor are not reset by this method.
  drop_player(frame, ctx, s);
  // The listed buffers are read here, so their memory must still exist. A buffer that has since
  // been listed by another source keeps its pointer to that one.
  for (int32_t i = 0; i < source_of(s)->count; ++i)
    if (buffer_of(listed(s, i))->source == s) buffer_of(listed(s, i))->source = 0;
  if (source_of(s)->list != 0) call_delete_array(frame, ctx, source_of(s)->list);
  source_of(s)->list = 0;
  source_of(s)->count = 0;
  source_of(s)->started = 0;
  if (source_of(s)->ring != 0) call_delete_array(frame, ctx, source_of(s)->ring);
  source_of(s)->ring = 0;
}

GUEST_NAMED(KelSoundSource_SetBufferList, "KelSoundSource::SetBufferList(KelSoundBuffer**, int, bool)") {
  // The frame size is rounded up to a multiple of 16, the stack alignment that AArch64 requires.
  GuestFrame frame(ctx, kPlace, (16 + sizeof(PlayerLocals) + 15) & ~uint64_t{15});
  const uint64_t s = guest_pointer(ctx, 0);
  const uint64_t list = guest_pointer(ctx, 1);
  const int32_t count = guest_int(ctx, 2);
  // The old player, list and ring go before the new list is read, so `list` must not be the
  // source's own array: that one is freed here. A null or empty list therefore amounts to a plain
  // release.
  guest_set_pointer(ctx, 0, s);
  frame.call(KelSoundSource_Release);
  if (list == 0 || count <= 0) return;
  // The source keeps its own copy, since callers such as SetBuffer and Play pass an array in their
  // stack frame.
  const uint64_t copy = call_new_array(frame, ctx, 8 * static_cast<uint64_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t b = guest_read<uint64_t>(list + 8 * static_cast<uint64_t>(i));
    guest_write<uint64_t>(copy + 8 * static_cast<uint64_t>(i), b);
    // The latest source to list a buffer takes over this pointer. IsPlaying and the buffer's
    // Release look at that source alone.
    buffer_of(b)->source = s;
  }
  source_of(s)->list = copy;
  source_of(s)->count = count;
  // Without a streaming buffer the size is 0 and no ring is made; whole buffers are queued from
  // their own data.
  const int64_t slot_bytes = ring_slot_bytes(s);
  if (slot_bytes > 0 && slot_bytes * kRingSlots <= INT32_MAX)
    source_of(s)->ring = try_new_array(frame, ctx, static_cast<uint64_t>(slot_bytes * kRingSlots));

  // After a failure the list stays but there is no player, so Play and PlaySource return false
  // until another list is set.
  if (!build_player(frame, ctx, s, frame.local(0))) {
    drop_player(frame, ctx, s);
    return;
  }
  source_of(s)->write_cursor = 0;
  source_of(s)->ring_slot = 0;
  // The leading whole buffers are queued at once, and the first streaming one ends the run. With a
  // whole introduction of 100 frames before a streamed loop, the cursor ends at 100, and the first
  // refill starts at frame 0 of the loop.
  for (int32_t i = 0; i < source_of(s)->count; ++i) {
    const uint64_t b = listed(s, i);
    if (buffer_of(b)->state != kBufferWhole) break;
    sl_method(frame, ctx, source_of(s)->queue, kSlBufferQueueEnqueue,
              {buffer_of(b)->data, static_cast<uint32_t>(buffer_of(b)->data_bytes)});
    source_of(s)->write_cursor = clamp_int(int64_t{source_of(s)->write_cursor} + frames_of(b));
  }
}

GUEST_NAMED(KelSoundSource_SetBuffer, "KelSoundSource::SetBuffer(KelSoundBuffer*, bool)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  const uint64_t b = guest_pointer(ctx, 1);
  // Setting a null buffer is the way to take the player away from a source; the sound-effect cache
  // uses it before it replaces a buffer.
  if (b == 0) {
    call_args(frame, ctx, KelSoundSource_Release, {s});
    return;
  }
  const uint64_t list = frame.local(0);
  guest_write<uint64_t>(list, b);
  call_args(frame, ctx, KelSoundSource_SetBufferList, {s, list, 1, 0});
}

GUEST_NAMED(KelSoundSource_IsSetBuffer, "KelSoundSource::IsSetBuffer(KelSoundBuffer const*)") {
  const uint64_t s = guest_pointer(ctx, 0);
  const uint64_t b = guest_pointer(ctx, 1);
  bool found = false;
  // Compares addresses, not contents, and a released source, whose count is 0, lists nothing.
  for (int32_t i = 0; i < source_of(s)->count && !found; ++i) found = listed(s, i) == b;
  guest_return_bool(ctx, found);
}

GUEST_NAMED(KelSoundSource_Play, "KelSoundSource::Play()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t s = guest_pointer(ctx, 0);
  // Without a player there is nothing to start; this is also where a source whose player could not
  // be built ends up.
  if (source_of(s)->player == 0 || source_of(s)->list == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // Up to five attempts follow one another without a wait. The stored volume is applied before
  // each, because a newly built player does not know the level the source was given earlier.
  for (int attempt = 0; attempt < kPlayAttempts; ++attempt) {
    guest_set_pointer(ctx, 0, s);
    guest_set_float(ctx, 0, source_of(s)->volume);
    frame.call(KelSoundSource_SetVolume);
    if (sl_method(frame, ctx, source_of(s)->play, kSlPlaySetPlayState, {kSlPlayPlaying}) == kSlResultSuccess) {
      // UpdateSource serves only sources with this flag set, so a streamed sound would run dry
      // without it.
      source_of(s)->started = 1;
      const uint64_t now = now_millis(frame, ctx);
      source_of(s)->start_time = now;
      guest_return_bool(ctx, true);
      return;
    }
  }
  guest_return_bool(ctx, false);
}

GUEST_NAMED(KelSoundSource_Stop, "KelSoundSource::Stop(bool)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  // A source without a player counts as stopped, hence true. The bool argument of this method is
  // not read.
  if (source_of(s)->player == 0 || source_of(s)->list == 0) {
    guest_return_bool(ctx, true);
    return;
  }
  const uint64_t state = frame.local(0);
  if (play_state(frame, ctx, source_of(s)->play, state) != kSlResultSuccess) {
    guest_return_bool(ctx, false);
    return;
  }
  // A player that has already stopped needs no call, but the flags below are cleared in that case
  // too. The queue and the write cursor are left as they are.
  if (guest_read<uint32_t>(state) != kSlPlayStopped &&
      sl_method(frame, ctx, source_of(s)->play, kSlPlaySetPlayState, {kSlPlayStopped}) != kSlResultSuccess) {
    guest_return_bool(ctx, false);
    return;
  }
  source_of(s)->started = 0;
  source_of(s)->start_time = 0;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelSoundSource_Pause, "KelSoundSource::Pause()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  const uint64_t state = frame.local(0);
  if (source_of(s)->player == 0 || source_of(s)->play == 0 || source_of(s)->list == 0) return;
  // Only a source that is really playing gets the paused flag, so after a suspend Resume starts
  // exactly those again, and a stopped sound stays stopped.
  if (play_state(frame, ctx, source_of(s)->play, state) != kSlResultSuccess ||
      guest_read<uint32_t>(state) != kSlPlayPlaying)
    return;
  play_state(frame, ctx, source_of(s)->play, state);
  if (sl_method(frame, ctx, source_of(s)->play, kSlPlaySetPlayState, {kSlPlayPaused}) == kSlResultSuccess)
    source_of(s)->paused = 1;
}

GUEST_NAMED(KelSoundSource_Resume, "KelSoundSource::Resume()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  // The flag is cleared even without a player, since UpdateSource skips any source that still
  // carries it.
  if (source_of(s)->player == 0 || source_of(s)->paused == 0) {
    source_of(s)->paused = 0;
    return;
  }
  play_state(frame, ctx, source_of(s)->play, frame.local(0));
  // If the player refuses, the flag stays set and a later Resume tries again.
  if (sl_method(frame, ctx, source_of(s)->play, kSlPlaySetPlayState, {kSlPlayPlaying}) == kSlResultSuccess)
    source_of(s)->paused = 0;
}

GUEST_NAMED(KelSoundSource_IsPlay, "KelSoundSource::IsPlay()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  const uint64_t state = frame.local(0);
  const KelSoundSource* src = source_of(s);
  // The order of the tests matters: the play interface is called only after the pointers before it
  // were found to be set.
  guest_return_bool(ctx, src->player != 0 && src->play != 0 && src->list != 0 &&
                             play_state(frame, ctx, src->play, state) == kSlResultSuccess &&
                             guest_read<uint32_t>(state) == kSlPlayPlaying);
}

// The level in millibels: 0 at full volume, -1000 at half, the most negative
// (-32767) below 0.01.
GUEST_NAMED(KelSoundSource_SetVolume, "KelSoundSource::SetVolume(float)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t s = guest_pointer(ctx, 0);
  const float v = guest_float(ctx, 0);
  // Stored before the check for a player, so a volume set early is kept and Play applies it once a
  // player exists.
  source_of(s)->volume = v;
  if (source_of(s)->player == 0 || source_of(s)->volume_itf == 0) return;
  const float x = gmath::call_minf(frame, ctx, 1.0f, gmath::call_maxf(frame, ctx, 0.01f, v));
  // A volume of 0.5 gives 2, whose logarithm is ln 2, hence level -1000; 0.75 gives 4 and -500. At
  // 1.0 the quotient is infinite, so is its logarithm, and the level becomes 0. A volume of 0.02
  // gives about -34310, which the clamp below raises to -32767.
  guest_set_double(ctx, 0, 1.0 / (1.0 - static_cast<double>(x)));
  frame.call(libc_log);
  const int32_t level = arm::d2i(-1000.0 * (kLn2 / guest_double(ctx, 0)));
  const int32_t clamped = gmath::call_min(frame, ctx, gmath::call_max(frame, ctx, -32767, level), 32766);
  sl_method(frame, ctx, source_of(s)->volume_itf, kSlVolumeSetVolumeLevel, {static_cast<uint32_t>(clamped)});
  // Mute is switched off on every call, so even volume 0 is expressed through the level alone.
  sl_method(frame, ctx, source_of(s)->volume_itf, kSlVolumeSetMute, {0});
}

GUEST_NAMED(KelSoundSource_SetLoop, "KelSoundSource::SetLoop(bool)") {
  const bool loop = (guest_uint(ctx, 1) & 0xff) != 0;
  source_of(guest_pointer(ctx, 0))->loop = loop ? 1 : 0;
  guest_return_bool(ctx, loop);
}

GUEST_NAMED(KelSoundSource_GetQueueCount, "KelSoundSource::GetQueueCount()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  const uint64_t state = frame.local(0);
  // The state structure is two 32-bit words, the number of queued buffers first, so 8 bytes are
  // cleared and the first word is returned. A source without a queue answers -1, not 0.
  guest_write<uint64_t>(state, 0);
  if (source_of(s)->queue == 0 ||
      sl_method(frame, ctx, source_of(s)->queue, kSlBufferQueueGetState, {state}) != kSlResultSuccess) {
    guest_return_word(ctx, static_cast<uint32_t>(-1));
    return;
  }
  guest_return_word(ctx, guest_read<uint32_t>(state));
}

GUEST_NAMED(KelSoundSource_IsCreated, "KelSoundSource::IsCreated()") {
  guest_return_bool(ctx, source_of(guest_pointer(ctx, 0))->player != 0);
}

GUEST_NAMED(KelSoundSource_IsValid, "KelSoundSource::IsValid()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  if (source_of(s)->player == 0 || source_of(s)->list == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // Asking the player for its play interface serves as a probe: the result code is the answer and
  // the fetched pointer is dropped.
  guest_return_bool(ctx, sl_method(frame, ctx, source_of(s)->player, kSlObjectGetInterface,
                                   {sl_iid("SL_IID_PLAY"), frame.local(0)}) == kSlResultSuccess);
}

// ---- KelSoundBuffer ----------------------------------------------------------------------

GUEST_NAMED(KelSoundBuffer_Initialize, "KelSoundBuffer::Initialize()") {
  GuestFrame frame(ctx, kPlace, 16);
  // Zeroing the buffer also wipes the embedded reader, so the reader's own Initialize has to
  // follow it. Nothing is freed here; a loaded buffer goes through Release instead.
  const uint64_t b = guest_pointer(ctx, 0);
  *buffer_of(b) = KelSoundBuffer{};
  call_args(frame, ctx, KelSoundDataReader_Initialize, {b + offsetof(KelSoundBuffer, reader)});
}

GUEST_NAMED(KelSoundBuffer_Release, "KelSoundBuffer::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t b = guest_pointer(ctx, 0);
  call_args(frame, ctx, KelSoundDataReader_Release, {b + offsetof(KelSoundBuffer, reader)});
  if (buffer_of(b)->data != 0) call_delete_array(frame, ctx, buffer_of(b)->data);
  buffer_of(b)->data = 0;
  const uint64_t s = buffer_of(b)->source;
  // The whole source is released, even if it lists other buffers too: releasing a loop part also
  // ends the introduction before it. The test first confirms that the source still lists this
  // buffer.
  if (s != 0 && call_bool(frame, ctx, KelSoundSource_IsSetBuffer, {s, b}))
    call_args(frame, ctx, KelSoundSource_Release, {s});
  if (buffer_of(b)->name != 0) call_delete_array(frame, ctx, buffer_of(b)->name);
  buffer_of(b)->name = 0;
  // Ending with Initialize leaves an empty buffer that can be loaded again or released a second
  // time.
  call_args(frame, ctx, KelSoundBuffer_Initialize, {b});
}

GUEST_NAMED(KelSoundBuffer_LoadData,
            "KelSoundBuffer::LoadData(char const*, KelSoundBuffer::SoundBufferType, int, KelFileManager*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t b = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const int32_t type = guest_int(ctx, 2);
  const uint32_t param = guest_uint(ctx, 3);
  const uint64_t files = guest_pointer(ctx, 4);
  const uint64_t reader = b + offsetof(KelSoundBuffer, reader);
  // Only the reader is reset here. Data and name from an earlier load would be overwritten without
  // being freed, so the buffer has to be released before it is loaded anew.
  call_args(frame, ctx, KelSoundDataReader_Release, {reader});
  call_args(frame, ctx, KelSoundDataReader_Initialize, {reader});
  if (!call_bool(frame, ctx, KelSoundDataReader_Open, {reader, name, param, files, type == 3 ? 1u : 0u})) {
    guest_return_bool(ctx, false);
    return;
  }
  // Everything behind the loop end is trimmed away, so that the loop end is the end of the sound,
  // which is what wrap relies on. With 1000 frames and a loop end of 900, the end trim is 100.
  if (buffer_of(b)->reader.loop_end > 0) {
    const KelSoundDataReader& r = buffer_of(b)->reader;
    call_args(frame, ctx, KelSoundDataReader_SetAdjustCount,
              {reader, 0, static_cast<uint32_t>(arm::sub(r.frames, r.loop_end))});
  }
  KelSoundBuffer* buf = buffer_of(b);
  const KelSoundDataReader& r = buf->reader;
  // Taken after the trim, so the loop points are clamped to the shortened sound. The lower limit
  // of 0 also keeps the clamp's bounds in order if the reader reports a negative count.
  const int32_t frames = std::max(0, r.frames);
  buf->data_bytes = r.data_bytes;
  buf->sample_rate = r.sample_rate;
  buf->bytes_per_sample = r.bytes_per_sample;
  buf->channels = r.channels;
  buf->bytes_per_frame = r.bytes_per_frame;
  buf->loop_start = std::clamp(r.loop_start, 0, frames);
  buf->loop_end = std::clamp(r.loop_end, 0, frames);
  // One chunk is one second of sound, which fixes the size of a streaming block and of a ring
  // slot.
  buf->chunk_frames = r.sample_rate;
  // The load mode table is indexed by type, so the type is checked first. The state is not set yet
  // at this point, so a refused type does not mark the buffer as loaded.
  if (type < 0 || type > 3) {
    guest_return_bool(ctx, false);
    return;
  }
  const int32_t mode = guest_read<int32_t>(sound_role(SoundRole::kLoadModeTable) + 4 * static_cast<uint64_t>(type));
  // Bytes per second. At 44100 Hz and 4 bytes per frame that is 176400: 529200 bytes make 3
  // seconds and load whole in automatic mode, one byte more rounds up to 4 and is streamed. A zero
  // divisor counts as 0 seconds.
  const int64_t divisor = int64_t{buf->sample_rate} * buf->bytes_per_frame;
  const int64_t seconds = divisor != 0 ? ceil_div(buf->data_bytes, divisor) : 0;
  const bool whole = mode == kLoadWhole || (mode != kLoadStream && seconds <= 3);
  bool ok = true;
  if (whole) {
    buf->chunk_count = 1;
    const int32_t bytes = buf->data_bytes;
    const int32_t bpf = buf->bytes_per_frame;
    const int32_t want = bpf > 0 ? bytes / bpf : 0;
    const uint64_t data = bytes >= 0 ? try_new_array(frame, ctx, static_cast<uint64_t>(bytes)) : 0;
    if (data != 0) {
      const int32_t got = static_cast<int32_t>(
          call_args(frame, ctx, KelSoundDataReader_Read, {reader, data, 0, static_cast<uint32_t>(want)}));
      // A short read fails the load and gives the memory back, so a whole buffer holds every frame
      // it announces.
      if (got == want) {
        buffer_of(b)->data = data;
        buffer_of(b)->state = kBufferWhole;
      } else {
        call_delete_array(frame, ctx, data);
      }
    }
    // The data is in memory now, so the reader can be closed. A streaming buffer keeps its reader
    // open, because refill_stream seeks and reads through it for as long as it plays.
    call_args(frame, ctx, KelSoundDataReader_Close, {reader});
    ok = buffer_of(b)->state == kBufferWhole;
  } else {
    buf->chunk_count = clamp_int(seconds);
    buf->state = kBufferStreaming;
  }
  // The name is copied only after success. The checks for an already loaded name rely on this: a
  // stored name belongs to a buffer that really holds that file.
  if (ok) {
    const uint64_t length = call_strlen(frame, ctx, name);
    const uint64_t copy = call_new_array(frame, ctx, length + 1);
    call_strcpy(frame, ctx, copy, name);
    buffer_of(b)->name = copy;
  }
  guest_return_bool(ctx, ok);
}

GUEST_NAMED(KelSoundBuffer_IsPlaying, "KelSoundBuffer::IsPlaying()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t b = guest_pointer(ctx, 0);
  const uint64_t s = buffer_of(b)->source;
  // The answer is about the source, not about the part being heard: while an introduction sounds,
  // the loop listed behind it counts as playing too. Only the last source to list the buffer is
  // asked.
  bool playing = buffer_of(b)->state != kBufferEmpty && s != 0 &&
                 call_bool(frame, ctx, KelSoundSource_IsSetBuffer, {s, b}) && source_of(s)->player != 0 &&
                 source_of(s)->play != 0;
  if (playing) {
    const uint64_t state = frame.local(0);
    playing = play_state(frame, ctx, source_of(s)->play, state) == kSlResultSuccess &&
              guest_read<uint32_t>(state) == kSlPlayPlaying;
  }
  guest_return_bool(ctx, playing);
}

GUEST_NAMED(KelSoundBuffer_GetLength, "KelSoundBuffer::GetLength()") {
  const KelSoundBuffer* b = buffer_of(guest_pointer(ctx, 0));
  // Without data the length is 0 and the divisions are skipped. Otherwise 352800 bytes at 44100
  // Hz, 2 bytes per sample and 2 channels give 2.0 seconds.
  if (b->data_bytes == 0) {
    guest_return_float(ctx, 0.0f);
    return;
  }
  guest_return_float(ctx, static_cast<float>(b->data_bytes) / static_cast<float>(b->sample_rate) /
                              static_cast<float>(b->bytes_per_sample) / static_cast<float>(b->channels));
}

// ---- KelSoundManager ---------------------------------------------------------------------

GUEST_NAMED(KelSoundManager_Initialize, "KelSoundManager::Initialize(int, int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t sources = guest_int(ctx, 1);
  const int32_t buffers = guest_int(ctx, 2);
  const uint64_t out = frame.local(0);
  KelSoundManager* m = manager_of(self);
  // Cleared before the first step that can fail, so that a Release after a failed Initialize walks
  // no arrays; it still destroys the engine objects created up to then.
  m->source_count = 0;
  m->sources = 0;
  m->buffer_count = 0;
  m->buffers = 0;
  auto fail = [&] { guest_return_bool(ctx, false); };
  guest_write<uint64_t>(out, 0);
  if (call_args(frame, ctx, slCreateEngine, {out, 2, sound_role(SoundRole::kEngineOptions), 0, 0, 0}) !=
      kSlResultSuccess)
    return fail();
  g_objects.engine = guest_read<uint64_t>(out);
  // The order is fixed by OpenSL ES: the engine must be realized before its interface can be
  // fetched, and the output mix is created through that interface.
  if (sl_method(frame, ctx, g_objects.engine, kSlObjectRealize, {0}) != kSlResultSuccess) return fail();
  guest_write<uint64_t>(out, 0);
  if (sl_method(frame, ctx, g_objects.engine, kSlObjectGetInterface, {sl_iid("SL_IID_ENGINE"), out}) !=
      kSlResultSuccess)
    return fail();
  g_objects.engine_itf = guest_read<uint64_t>(out);
  guest_write<uint64_t>(out, 0);
  if (sl_method(frame, ctx, g_objects.engine_itf, kSlEngineCreateOutputMix, {out, 0, 0, 0}) != kSlResultSuccess)
    return fail();
  g_objects.output_mix = guest_read<uint64_t>(out);
  if (sl_method(frame, ctx, g_objects.output_mix, kSlObjectRealize, {0}) != kSlResultSuccess) return fail();

  const uint64_t source_array = call_new_array(frame, ctx, sizeof(KelSoundSource) * static_cast<uint64_t>(sources));
  // The count is stored after the allocation has succeeded, so it does not describe an array that
  // was not made.
  manager_of(self)->source_count = sources;
  manager_of(self)->sources = source_array;
  for (int32_t i = 0; i < sources; ++i) call_args(frame, ctx, KelSoundSource_Initialize, {source_at(self, i)});
  const uint64_t buffer_array = call_new_array(frame, ctx, sizeof(KelSoundBuffer) * static_cast<uint64_t>(buffers));
  manager_of(self)->buffer_count = buffers;
  manager_of(self)->buffers = buffer_array;
  for (int32_t i = 0; i < buffers; ++i) call_args(frame, ctx, KelSoundBuffer_Initialize, {buffer_at(self, i)});
  manager_of(self)->active = 1;
  manager_of(self)->suspended = 0;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelSoundManager_Release, "KelSoundManager::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Both arrays must stay until both loops are done: releasing a buffer can release its source,
  // and releasing a source reads the buffers it lists.
  for (int32_t i = 0; i < manager_of(self)->buffer_count; ++i)
    call_args(frame, ctx, KelSoundBuffer_Release, {buffer_at(self, i)});
  for (int32_t i = 0; i < manager_of(self)->source_count; ++i)
    call_args(frame, ctx, KelSoundSource_Release, {source_at(self, i)});
  if (manager_of(self)->sources != 0) call_delete_array(frame, ctx, manager_of(self)->sources);
  if (manager_of(self)->buffers != 0) call_delete_array(frame, ctx, manager_of(self)->buffers);
  KelSoundManager* m = manager_of(self);
  m->sources = 0;
  m->source_count = 0;
  m->buffers = 0;
  m->buffer_count = 0;
  m->active = 0;
  // The players are gone by now, so the output mix can follow, and the engine that created them
  // all goes last. Clearing the objects afterwards lets a second Release pass without a call.
  if (g_objects.output_mix != 0) sl_method(frame, ctx, g_objects.output_mix, kSlObjectDestroy);
  if (g_objects.engine != 0) sl_method(frame, ctx, g_objects.engine, kSlObjectDestroy);
  g_objects = SoundEngineObjects{};
}

GUEST_NAMED(KelSoundManager_Suspend, "KelSoundManager::Suspend()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < manager_of(self)->source_count; ++i)
    call_args(frame, ctx, KelSoundSource_Pause, {source_at(self, i)});
  manager_of(self)->active = 0;
  manager_of(self)->suspended = 1;
}

GUEST_NAMED(KelSoundManager_Resume, "KelSoundManager::Resume()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < manager_of(self)->source_count; ++i)
    call_args(frame, ctx, KelSoundSource_Resume, {source_at(self, i)});
  manager_of(self)->active = 1;
  manager_of(self)->suspended = 0;
}

// A buffer that already holds the name is not loaded again.
GUEST_NAMED(KelSoundManager_LoadSoundData_type,
            "KelSoundManager::LoadSoundData(char const*, int, KelSoundBuffer::SoundBufferType, int, KelFileManager*)") {
  GuestFrame frame(ctx, kPlace, 16 + kReaderPathSize);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const int32_t index = guest_int(ctx, 2);
  const uint32_t type = guest_uint(ctx, 3);
  const uint32_t param = guest_uint(ctx, 4);
  const uint64_t files = guest_pointer(ctx, 5);
  const uint64_t b = buffer_at(self, index);
  if (buffer_of(b)->state != kBufferEmpty && buffer_of(b)->name != 0) {
    guest_set_pointer(ctx, 0, buffer_of(b)->name);
    guest_set_pointer(ctx, 1, name);
    frame.call(libc_strcmp);
    if (guest_int(ctx, 0) == 0) {
      guest_return_bool(ctx, true);
      return;
    }
  }
  // Also takes the player away from a source that still lists the old sound, and leaves the buffer
  // empty as LoadData needs it.
  call_args(frame, ctx, KelSoundBuffer_Release, {b});
  const uint64_t copy = frame.local(0);
  copy_sound_name(copy, name);
  // LoadData's answer stays in x0 and becomes the result of this method. Other methods here that
  // end in a guest call return their answer in the same way.
  call_args(frame, ctx, KelSoundBuffer_LoadData, {b, copy, type, param, files});
}

GUEST_NAMED(KelSoundManager_LoadSoundData, "KelSoundManager::LoadSoundData(char const*, int, int, KelFileManager*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const uint32_t index = guest_uint(ctx, 2);
  const uint32_t param = guest_uint(ctx, 3);
  const uint64_t files = guest_pointer(ctx, 4);
  call_args(frame, ctx, KelSoundManager_LoadSoundData_type, {self, name, index, 0, param, files});
}

GUEST_NAMED(KelSoundManager_LoadSoundDataList,
            "KelSoundManager::LoadSoundDataList(char const**, int, int, KelFileManager*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t names = guest_pointer(ctx, 1);
  const int32_t first = guest_int(ctx, 2);
  const int32_t count = guest_int(ctx, 3);
  const uint64_t files = guest_pointer(ctx, 4);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = arm::add(first, i);
    call_args(frame, ctx, KelSoundBuffer_Initialize, {buffer_at(self, index)});
    call_args(frame, ctx, KelSoundManager_LoadSoundData_type,
              {self, guest_read<uint64_t>(names + 8 * static_cast<uint64_t>(i)), static_cast<uint32_t>(index), 0,
               0xffffffffu, files});
  }
  // The single results are not collected: a file that fails to load leaves its buffer empty, the
  // others are still loaded, and the answer is true.
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelSoundManager_ReleaseSoundData, "KelSoundManager::ReleaseSoundData(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, KelSoundBuffer_Release, {buffer_at(self, guest_int(ctx, 1))});
}

GUEST_NAMED(KelSoundManager_Play_buffer, "KelSoundManager::Play(int, KelSoundBuffer*, bool, KelSoundBuffer*)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t index = guest_int(ctx, 1);
  const uint64_t buffer = guest_pointer(ctx, 2);
  const uint32_t loop = guest_uint(ctx, 3) & 0xff;
  const uint64_t next = guest_pointer(ctx, 4);
  if (!valid_source(self, index) || buffer == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t s = source_at(self, index);
  const float volume = source_of(s)->volume;
  if (source_of(s)->player != 0 && source_of(s)->list != 0) call_args(frame, ctx, KelSoundSource_Stop, {s, 0});
  call_args(frame, ctx, KelSoundSource_Release, {s});
  const uint64_t list = frame.local(0);
  guest_write<uint64_t>(list, buffer);
  guest_write<uint64_t>(list + 8, next);
  // With a second buffer the list is an introduction and its continuation, and a loop then repeats
  // inside the second one only, because wrap works on the last buffer.
  call_args(frame, ctx, KelSoundSource_SetBufferList, {s, list, next != 0 ? 2u : 1u, 0});
  guest_set_pointer(ctx, 0, s);
  guest_set_float(ctx, 0, volume);
  frame.call(KelSoundSource_SetVolume);
  // Set before PlaySource, whose priming refills already read the flag: a short looping effect
  // gets its repeat queued, while a one-shot gets nothing past its end.
  source_of(s)->loop = loop != 0 ? 1 : 0;
  call_args(frame, ctx, KelSoundManager_PlaySource, {self, static_cast<uint32_t>(index)});
}

GUEST_NAMED(KelSoundManager_Play, "KelSoundManager::Play(int, int, bool, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t index = guest_int(ctx, 1);
  const int32_t buffer = guest_int(ctx, 2);
  const uint32_t loop = guest_uint(ctx, 3) & 0xff;
  const int32_t next = guest_int(ctx, 4);
  const int32_t buffers = manager_of(self)->buffer_count;
  if (!valid_source(self, index) || buffer < 0 || buffer >= buffers) {
    guest_return_bool(ctx, false);
    return;
  }
  // Any index outside the manager's buffers, such as -1, means that there is no second buffer.
  const uint64_t second = next >= 0 && next < buffers ? buffer_at(self, next) : 0;
  call_args(frame, ctx, KelSoundManager_Play_buffer,
            {self, static_cast<uint32_t>(index), buffer_at(self, buffer), loop, second});
}

// Primes the queue with up to three blocks and starts the source.
GUEST_NAMED(KelSoundManager_PlaySource, "KelSoundManager::PlaySource(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t index = guest_int(ctx, 1);
  if (!valid_source(self, index) || source_of(source_at(self, index))->player == 0 ||
      source_of(source_at(self, index))->list == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t s = source_at(self, index);
  const int32_t blocks = gmath::call_min(frame, ctx, clamp_int(chunk_sum(s)), kPrimeBlocks);
  // Queued while the player is still stopped, so playback does not begin with an empty queue. A
  // single whole effect has one chunk and gets one call, a long stream gets three.
  for (int32_t k = 0; k < blocks; ++k) {
    source_of(s)->last_refill = 0;
    refill(frame, ctx, self, s);
  }
  call_args(frame, ctx, KelSoundSource_Play, {s});
}

GUEST_NAMED(KelSoundManager_RestartSource, "KelSoundManager::RestartSource(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t index = guest_int(ctx, 1);
  if (!valid_source(self, index)) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, KelSoundSource_Stop, {source_at(self, index), 0});
  call_args(frame, ctx, KelSoundManager_PlaySource, {self, static_cast<uint32_t>(index)});
}

GUEST_NAMED(KelSoundManager_StopAll, "KelSoundManager::StopAll()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < manager_of(self)->source_count; ++i) {
    const uint64_t s = source_at(self, i);
    if (source_of(s)->player != 0 && source_of(s)->list != 0) call_args(frame, ctx, KelSoundSource_Stop, {s, 0});
  }
}

// The per-frame service of a source: at most one block per 100 ms step of
// the clock, the queue kept at 3 to 6 blocks, the loop wrap and the end of a
// one-shot sound.
GUEST_NAMED(KelSoundManager_UpdateSource, "KelSoundManager::UpdateSource(int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t index = guest_int(ctx, 1);
  const bool auto_play = (guest_uint(ctx, 2) & 0xff) != 0;
  if (!valid_source(self, index)) return;
  const uint64_t s = source_at(self, index);
  const KelSoundSource* src = source_of(s);
  // A one-shot sound that refill has stopped drops out here, since Stop clears the started flag.
  if (src->player == 0 || src->started == 0 || src->list == 0 || src->paused != 0) return;
  const uint64_t now = now_millis(frame, ctx);
  // Steps of the clock are compared, not the time elapsed: with a last refill at 1190, a call at
  // 1199 is skipped, but one at 1200 is served.
  if (now / 100 == source_of(s)->last_refill / 100) return;
  if (refill(frame, ctx, self, s) == Refill::kDone) return;
  // A source marked as started whose player is not playing is started again now that the queue has
  // been looked after.
  if (auto_play && source_of(s)->paused == 0 && !call_bool(frame, ctx, KelSoundSource_IsPlay, {s}))
    call_args(frame, ctx, KelSoundSource_Play, {s});
}

GUEST_NAMED(KelSoundManager_UpdateAll, "KelSoundManager::UpdateAll()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < manager_of(self)->source_count; ++i)
    call_args(frame, ctx, KelSoundManager_UpdateSource, {self, static_cast<uint32_t>(i), 1});
}

// The list buffer that holds the frame position (counted over the list), the
// buffer count past the end.
GUEST_NAMED(KelSoundManager_GetSourceBufferIndex, "KelSoundManager::GetSourceBufferIndex(KelSoundSource const*, int)") {
  const uint64_t s = guest_pointer(ctx, 1);
  const int64_t at = guest_int(ctx, 2);
  int64_t end = 0;
  int32_t i = 0;
  // With buffers of 100 and 400 frames, position 99 gives 0, 100 and 499 give 1, and 500 gives 2,
  // the count. A buffer without frames is passed over.
  for (; i < source_of(s)->count; ++i) {
    end += frames_of(listed(s, i));
    if (at < end) break;
  }
  guest_return_word(ctx, static_cast<uint32_t>(i));
}
