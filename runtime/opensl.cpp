// The OpenSL ES shim: slCreateEngine, the shared interface tables and the
// methods behind them.
#include "runtime/opensl.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/guest.h"
#include "runtime/log.h"
#include "runtime/opensl.guest.h"

// Guards the player list and what changes in an object after its creation: queue, play state,
// volume and mute.
RecursiveMutex g_sl_audio_mutex;
// Head of a list linked through next, with the newest player first. A player is linked in by
// CreateAudioPlayer and unlinked by Destroy.
OpenSlObject* g_sl_players = nullptr;

namespace {

// ---- Interface tables -------------------------------------------------------------
uint64_t g_object_table[kSlObjectSlots];
uint64_t g_engine_table[kSlEngineSlots];
uint64_t g_play_table[kSlPlaySlots];
uint64_t g_volume_table[kSlVolumeSlots];
uint64_t g_buffer_queue_table[kSlBufferQueueSlots];
// Lets the first slCreateEngine fill the tables, and makes a second caller wait until they are
// complete.
std::once_flag g_tables_built;

// The order must match the order of the interface words at the start of OpenSlObject: sl_object_of
// turns the index of the matching table into a byte offset of 8 * k.
const uint64_t* const kTables[5] = {g_object_table, g_engine_table, g_play_table, g_volume_table, g_buffer_queue_table};

// One sequence for all kinds of object: with an engine and an output mix created first, the first
// player gets number 3 in the log and in the dump names.
std::atomic<uint32_t> g_next_id{1};
// The engine and output-mix objects, which live for the process (under the
// audio mutex).
OpenSlObject* g_fixed_objects = nullptr;
// Raised by buffer_alloc and lowered by sl_buffer_free. Relaxed order is enough because no other
// data is published through it.
std::atomic<int64_t> g_live_buffers{0};

// ---- Configuration ----------------------------------------------------------------
std::atomic<int> g_verbose{-1};  // -1 not read yet

// Guards the three dump settings below. Enqueue takes it while holding the audio mutex, so code
// that holds this one must not take the audio mutex, or the two orders could deadlock.
std::mutex g_dump_mutex;
bool g_dump_read = false;
std::string g_dump_folder;  // empty: no dumps
bool g_dump_failed = false;

// The caller holds g_dump_mutex. The variable is read once; reading it again after a reload also
// clears the failure, so dumping gets a new chance.
void read_dump_folder_locked() {
  if (g_dump_read) return;
  const char* v = std::getenv("TRX_AUDIO_DUMP");
  g_dump_folder = v != nullptr ? v : "";
  g_dump_failed = false;
  g_dump_read = true;
}

// The answer may be out of date once the lock is released, so dump_samples tests the same
// conditions again.
bool dump_enabled() {
  std::lock_guard<std::mutex> lock(g_dump_mutex);
  read_dump_folder_locked();
  return !g_dump_folder.empty() && !g_dump_failed;
}

// Appends the samples to the player's raw file. The name is made from the
// folder and numbers only; a folder that cannot be written is reported once
// and dumping stops.
void dump_samples(const OpenSlObject* p, const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> lock(g_dump_mutex);
  read_dump_folder_locked();
  if (g_dump_folder.empty() || g_dump_failed) return;
  // Player 3 at 44100 Hz in stereo writes to player3-44100-2.raw. Rate and channels are in the
  // name because the file has no header to hold them.
  std::string path = g_dump_folder + "/player" + std::to_string(p->id) + "-" + std::to_string(p->rate) + "-" +
                     std::to_string(p->channels) + ".raw";
  // Opened for appending and closed again per buffer, so successive buffers of a player follow one
  // another in the file and no handle stays open.
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    log_printf("[sl] TRX_AUDIO_DUMP: cannot write %s (%s); no more dumps\n", path.c_str(), std::strerror(errno));
    g_dump_failed = true;
    return;
  }
  std::fwrite(samples, sizeof(int16_t), count, f);
  std::fclose(f);
}

// ---- Objects ------------------------------------------------------------------------
int16_t* buffer_alloc(size_t samples) {
  // The size counts single samples over all channels, not frames. A failed allocation is left to
  // the caller and is not counted.
  auto* p = static_cast<int16_t*>(std::malloc(samples * sizeof(int16_t)));
  if (p != nullptr) g_live_buffers.fetch_add(1, std::memory_order_relaxed);
  return p;
}

OpenSlObject* object_new(uint32_t kind) {
  // The zeroed memory is the valid initial state for the rest: empty queue, head 0, level 0, not
  // muted, no next object.
  auto* o = static_cast<OpenSlObject*>(std::calloc(1, sizeof(OpenSlObject)));
  if (o == nullptr) guest_fatal("[sl] out of memory for an object");
  // Every object carries all five words whatever its kind, so GetInterface needs no check of the
  // kind.
  o->object_itf = g_object_table;
  o->engine_itf = g_engine_table;
  o->play_itf = g_play_table;
  o->volume_itf = g_volume_table;
  o->buffer_queue_itf = g_buffer_queue_table;
  o->kind = kind;
  o->id = g_next_id.fetch_add(1, std::memory_order_relaxed);
  o->play_state = kSlPlayStopped;
  o->gain = 1.0f;
  return o;
}

// An engine or output mix: kept for the process.
OpenSlObject* fixed_object_new(uint32_t kind) {
  OpenSlObject* o = object_new(kind);
  std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
  // Keeps the object reachable; Destroy leaves these kinds alone, so they are never unlinked.
  o->next = g_fixed_objects;
  g_fixed_objects = o;
  return o;
}

// The object interface is the word at offset 0, so the handle is the address of the object itself.
uint64_t handle_of(OpenSlObject* o) { return guest_addr(&o->object_itf); }

// Visits every slot, not only the queued ones, and skips those without samples, so it does not
// depend on head. The caller holds the audio mutex.
void free_queue(OpenSlObject* p) {
  for (OpenSlBuffer& b : p->queue) {
    if (b.samples != nullptr) sl_buffer_free(b.samples);
    b = OpenSlBuffer{};
  }
  p->queued = 0;
}

// The gain is derived from level and mute, so each change to either must be followed by this call
// under the same lock.
void update_gain(OpenSlObject* o) { o->gain = sl_volume_gain(o->volume_level, o->mute != 0); }

// The object of the interface pointer in x0.
OpenSlObject* self(GuestContext* ctx) { return sl_object_of(guest_pointer(ctx, 0)); }

// Stores a 32-bit word at an out pointer; false for a null one.
bool store_word(uint64_t out, uint32_t value) {
  if (out == 0) return false;
  guest_write<uint32_t>(out, value);
  return true;
}

// ---- Methods ------------------------------------------------------------------------
void sl_ok(GuestContext* ctx, uint64_t) { guest_return_int(ctx, kSlResultSuccess); }

void sl_realize(GuestContext* ctx, uint64_t) {
  // Called only for its check: a pointer that belongs to no object ends in guest_fatal. An object
  // is usable from its creation, so there is nothing else to do.
  self(ctx);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_get_state(GuestContext* ctx, uint64_t) {
  self(ctx);
  // Reported for every object, whether or not Realize was called.
  constexpr uint32_t kRealized = 2;
  guest_return_int(ctx, store_word(guest_pointer(ctx, 1), kRealized) ? kSlResultSuccess : kSlResultParameterInvalid);
}

void sl_get_interface(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  const uint64_t iid = guest_pointer(ctx, 1);
  const uint64_t out = guest_pointer(ctx, 2);
  const uint64_t* const* word = nullptr;
  // Interface ids are compared by address, not by content. Both buffer queue ids lead to the same
  // word and so to the same methods.
  if (iid == sl_iid_address(kSlIidEngine))
    word = &o->engine_itf;
  else if (iid == sl_iid_address(kSlIidPlay))
    word = &o->play_itf;
  else if (iid == sl_iid_address(kSlIidVolume))
    word = &o->volume_itf;
  else if (iid == sl_iid_address(kSlIidBufferQueue) || iid == sl_iid_address(kSlIidAndroidSimpleBufferQueue))
    word = &o->buffer_queue_itf;
  if (word == nullptr) return guest_return_int(ctx, kSlResultFeatureUnsupported);
  if (out == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  // The game receives the address of the word inside the object. Reading it gives the method
  // table, and the address itself later leads back to the object.
  guest_write<uint64_t>(out, guest_addr(word));
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_destroy(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  // Engines and output mixes report success as well, but stay allocated.
  guest_return_int(ctx, kSlResultSuccess);
  if (o->kind != kSlKindPlayer) return;
  std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
  if (sl_verbose()) log_printf("[sl] player %d destroy (%d buffers left)\n", o->id, o->queued);
  // Walking the links rather than the objects lets the head and a later player be removed in the
  // same way.
  for (OpenSlObject** link = &g_sl_players; *link != nullptr; link = &(*link)->next) {
    if (*link == o) {
      *link = o->next;
      break;
    }
  }
  // The player is already off the list, so whoever walks the list under the mutex cannot reach it
  // any more. Its interface pointers are invalid from here on.
  free_queue(o);
  std::free(o);
}

void sl_create_audio_player(GuestContext* ctx, uint64_t) {
  self(ctx);
  const uint64_t out = guest_pointer(ctx, 1);
  const uint64_t source = guest_pointer(ctx, 2);
  if (out == 0 || source == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  // The data source is two pointers, the locator at offset 0 and the format at offset 8. The data
  // sink and the interface lists among the arguments are not read.
  const uint64_t locator = guest_read<uint64_t>(source);
  const uint64_t format = guest_read<uint64_t>(source + 8);
  if (locator == 0 || format == 0) return guest_return_int(ctx, kSlResultParameterInvalid);

  // SLDataFormat_PCM: format type, channels, samples per second, bits per sample, ...
  const uint32_t type = guest_read<uint32_t>(format);
  const uint32_t channels = guest_read<uint32_t>(format + 4);
  uint32_t rate = guest_read<uint32_t>(format + 8);
  const uint32_t bits = guest_read<uint32_t>(format + 12);
  // A value of 44100000 becomes 44100, while a plain 44100 stays as it is.
  if (rate > 1000000) rate /= 1000;  // millihertz
  constexpr uint32_t kFormatPcm = 2;
  // These limits also keep later divisions valid: enqueue divides by the bytes per frame and by
  // the rate, and neither can be zero for a player.
  if (type != kFormatPcm || bits != 16 || (channels != 1 && channels != 2) || rate < 1000) {
    log_printf("[sl] CreateAudioPlayer: unsupported format type %u, %u ch, %u Hz, %u bits\n", type, channels, rate,
               bits);
    return guest_return_int(ctx, kSlResultParameterInvalid);
  }

  // The locator: type and buffer count.
  const uint32_t locator_type = guest_read<uint32_t>(locator);
  const uint32_t count = guest_read<uint32_t>(locator + 4);
  OpenSlObject* p = object_new(kSlKindPlayer);
  p->channels = channels;
  p->rate = rate;
  // A count of 0 or one above the slot count gets the full queue. Capacity must never exceed
  // kSlQueueSlots, or an enqueue would overwrite a buffer still waiting.
  p->capacity = count >= 1 && count <= kSlQueueSlots ? count : kSlQueueSlots;
  {
    // Linked only after the format and capacity are set, so a walker of the list never meets a
    // half-filled player.
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    p->next = g_sl_players;
    g_sl_players = p;
  }
  guest_write<uint64_t>(out, handle_of(p));
  if (sl_verbose())
    log_printf("[sl] player %d: locator %#x, %d buffers, %u ch, %u Hz\n", p->id, locator_type, p->capacity, channels,
               rate);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_create_output_mix(GuestContext* ctx, uint64_t) {
  self(ctx);
  const uint64_t out = guest_pointer(ctx, 1);
  if (out == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  guest_write<uint64_t>(out, handle_of(fixed_object_new(kSlKindOutputMix)));
  log_printf("[sl] CreateOutputMix\n");
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_set_play_state(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  const uint32_t state = guest_uint(ctx, 1);
  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    if (state != o->play_state && sl_verbose())
      log_printf("[sl] player %d state %u -> %u (%d queued)\n", o->id, o->play_state, state, o->queued);
    // Stopping resets the position but keeps the queued buffers; any other state leaves both as
    // they are.
    if (state == kSlPlayStopped) o->position = 0.0;
    o->play_state = state;
  }
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_get_play_state(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  uint32_t state;
  {
    // Copied under the lock and written to the game's memory after it, which keeps the lock short.
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    state = o->play_state;
  }
  guest_return_int(ctx, store_word(guest_pointer(ctx, 1), state) ? kSlResultSuccess : kSlResultParameterInvalid);
}

void sl_set_volume_level(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
  // The level is a signed 16-bit number of millibels taken from the low half of the argument:
  // 0xFFFFFC18 becomes -1000, which is -10 dB.
  o->volume_level = static_cast<int16_t>(guest_uint(ctx, 1));
  update_gain(o);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_get_volume_level(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  const uint64_t out = guest_pointer(ctx, 1);
  if (out == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  int16_t level;
  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    level = o->volume_level;
  }
  guest_write<int16_t>(out, level);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_get_max_volume(GuestContext* ctx, uint64_t) {
  self(ctx);
  const uint64_t out = guest_pointer(ctx, 1);
  if (out == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  // The maximum is 0 millibels, meaning no amplification above the original samples.
  guest_write<int16_t>(out, 0);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_set_mute(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
  // Any nonzero argument counts as mute. The level is kept, so unmuting brings the former gain
  // back.
  o->mute = guest_uint(ctx, 1) != 0 ? 1 : 0;
  update_gain(o);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_get_mute(GuestContext* ctx, uint64_t) {
  OpenSlObject* o = self(ctx);
  uint32_t mute;
  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    mute = o->mute;
  }
  guest_return_int(ctx, store_word(guest_pointer(ctx, 1), mute) ? kSlResultSuccess : kSlResultParameterInvalid);
}

// The samples are copied before the lock is taken, so the game may reuse its
// buffer at once; the count is tested and the copy stored under one taking,
// so enqueues from several threads never overfill the queue.
void sl_bq_enqueue(GuestContext* ctx, uint64_t) {
  OpenSlObject* p = self(ctx);
  const uint64_t buffer = guest_pointer(ctx, 1);
  const uint32_t size = guest_uint(ctx, 2);
  // The engine and the output mix have a queue of capacity 0.
  if (p->kind != kSlKindPlayer) return guest_return_int(ctx, kSlResultBufferInsufficient);
  const uint32_t frame_bytes = 2 * p->channels;
  // At least one whole frame is required, so an empty buffer never enters the queue.
  if (buffer == 0 || size < frame_bytes) return guest_return_int(ctx, kSlResultParameterInvalid);
  // An incomplete frame at the end is dropped: 4098 bytes in stereo give 1024 frames, and the last
  // 2 bytes are ignored.
  const uint32_t frames = size / frame_bytes;
  const size_t samples = static_cast<size_t>(frames) * p->channels;
  int16_t* copy = buffer_alloc(samples);
  if (copy == nullptr) return guest_return_int(ctx, kSlResultBufferInsufficient);
  std::memcpy(copy, guest_ptr<const void>(buffer), samples * sizeof(int16_t));

  // Asked before the audio lock, so with dumping off the dump mutex is never taken inside it.
  const bool dump = dump_enabled();
  uint32_t queued;
  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    if (p->queued >= p->capacity) {
      // The queue did not take the copy, so it is still owned here and has to be freed.
      sl_buffer_free(copy);
      return guest_return_int(ctx, kSlResultBufferInsufficient);
    }
    // Dumped before the mixer can see (and free) the copy.
    if (dump) dump_samples(p, copy, samples);
    // The queue is a ring over all slots, while capacity only limits the count. In a ring of 8
    // slots with head 6 and 3 queued, the new buffer would go to slot 1. From here on the queue
    // owns the copy.
    p->queue[(p->head + p->queued) % kSlQueueSlots] = OpenSlBuffer{copy, frames};
    // The count is kept for the log line, which is written after the lock is released.
    queued = ++p->queued;
  }
  if (sl_verbose())
    log_printf("[sl] player %d enqueue %u frames (%.2f s), %d queued\n", p->id, frames,
               static_cast<double>(frames) / p->rate, queued);
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_bq_clear(GuestContext* ctx, uint64_t) {
  OpenSlObject* p = self(ctx);
  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    // Dropped buffers count as played, so the index reported by GetState moves on by the number
    // cleared. The head advances with each one and ends at the slot where the next buffer will be
    // stored.
    while (p->queued > 0) {
      OpenSlBuffer& b = p->queue[p->head];
      if (b.samples != nullptr) sl_buffer_free(b.samples);
      b = OpenSlBuffer{};
      p->head = (p->head + 1) % kSlQueueSlots;
      --p->queued;
      ++p->played;
    }
    // Clears what was carried over from the dropped sound, so that the next buffer starts from its
    // beginning.
    p->position = 0.0;
    p->last_frame[0] = p->last_frame[1] = 0;
  }
  guest_return_int(ctx, kSlResultSuccess);
}

void sl_bq_get_state(GuestContext* ctx, uint64_t) {
  OpenSlObject* p = self(ctx);
  const uint64_t out = guest_pointer(ctx, 1);
  if (out == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  uint32_t count, index;
  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    // Both numbers are taken under one lock, so a buffer is not seen as queued and played at once.
    count = p->queued;
    index = p->played;
  }
  guest_write<uint32_t>(out, count);
  guest_write<uint32_t>(out + 4, index);
  guest_return_int(ctx, kSlResultSuccess);
}

// Accepted; the callback is never called.
void sl_bq_register(GuestContext* ctx, uint64_t) {
  self(ctx);
  guest_return_int(ctx, kSlResultSuccess);
}

void build_tables() {
  // Every slot first gets sl_ok, so a method without an implementation reports success and writes
  // nothing. The specific entries must come after the loops, which would otherwise overwrite them.
  const uint64_t ok = guest_thunk_for(sl_ok, "sl_ok");
  for (uint64_t& s : g_object_table) s = ok;
  for (uint64_t& s : g_engine_table) s = ok;
  for (uint64_t& s : g_play_table) s = ok;
  for (uint64_t& s : g_volume_table) s = ok;
  for (uint64_t& s : g_buffer_queue_table) s = ok;
  g_object_table[kSlObjectRealize] = guest_thunk_for(sl_realize, "sl_realize");
  g_object_table[kSlObjectGetState] = guest_thunk_for(sl_get_state, "sl_get_state");
  g_object_table[kSlObjectGetInterface] = guest_thunk_for(sl_get_interface, "sl_get_interface");
  g_object_table[kSlObjectDestroy] = guest_thunk_for(sl_destroy, "sl_destroy");
  g_engine_table[kSlEngineCreateAudioPlayer] = guest_thunk_for(sl_create_audio_player, "sl_create_audio_player");
  g_engine_table[kSlEngineCreateOutputMix] = guest_thunk_for(sl_create_output_mix, "sl_create_output_mix");
  g_play_table[kSlPlaySetPlayState] = guest_thunk_for(sl_set_play_state, "sl_set_play_state");
  g_play_table[kSlPlayGetPlayState] = guest_thunk_for(sl_get_play_state, "sl_get_play_state");
  g_volume_table[kSlVolumeSetVolumeLevel] = guest_thunk_for(sl_set_volume_level, "sl_set_volume_level");
  g_volume_table[kSlVolumeGetVolumeLevel] = guest_thunk_for(sl_get_volume_level, "sl_get_volume_level");
  g_volume_table[kSlVolumeGetMaxVolumeLevel] = guest_thunk_for(sl_get_max_volume, "sl_get_max_volume");
  g_volume_table[kSlVolumeSetMute] = guest_thunk_for(sl_set_mute, "sl_set_mute");
  g_volume_table[kSlVolumeGetMute] = guest_thunk_for(sl_get_mute, "sl_get_mute");
  g_buffer_queue_table[kSlBufferQueueEnqueue] = guest_thunk_for(sl_bq_enqueue, "sl_bq_enqueue");
  g_buffer_queue_table[kSlBufferQueueClear] = guest_thunk_for(sl_bq_clear, "sl_bq_clear");
  g_buffer_queue_table[kSlBufferQueueGetState] = guest_thunk_for(sl_bq_get_state, "sl_bq_get_state");
  g_buffer_queue_table[kSlBufferQueueRegisterCallback] = guest_thunk_for(sl_bq_register, "sl_bq_register");
}

}  // namespace

// Finds the object from any of its interface pointers: the word there names the table, and its
// index gives the distance to the start. A play interface has index 2, so the object begins 16
// bytes before it. Null is caught before the read and, like an unknown word, ends in guest_fatal.
OpenSlObject* sl_object_of(uint64_t interface_pointer) {
  if (interface_pointer != 0) {
    const uint64_t word = guest_read<uint64_t>(interface_pointer);
    for (int k = 0; k < 5; ++k)
      if (word == guest_addr(kTables[k])) return guest_ptr<OpenSlObject>(interface_pointer - 8ull * k);
  }
  guest_fatal("[sl] unknown object handle %#llx", static_cast<unsigned long long>(interface_pointer));
}

bool sl_verbose() {
  int v = g_verbose.load(std::memory_order_relaxed);
  if (v < 0) {
    // Being set is what counts, so an empty value or "0" also turns the log on. Two threads may
    // both get here, but they store the same result.
    v = std::getenv("TRX_AUDIO_LOG") != nullptr ? 1 : 0;
    g_verbose.store(v, std::memory_order_relaxed);
  }
  return v != 0;
}

void sl_config_reload() {
  g_verbose.store(-1, std::memory_order_relaxed);
  sl_verbose();
  std::lock_guard<std::mutex> lock(g_dump_mutex);
  // The folder is read again at once, under the same lock, so no enqueue sees the settings half
  // updated.
  g_dump_read = false;
  read_dump_folder_locked();
}

int64_t sl_live_buffers() { return g_live_buffers.load(std::memory_order_relaxed); }

// Only for a non-null pointer from buffer_alloc: freeing null would do nothing, yet the count
// would still drop.
void sl_buffer_free(int16_t* samples) {
  std::free(samples);
  g_live_buffers.fetch_sub(1, std::memory_order_relaxed);
}

GUEST_SHIM(sl, slCreateEngine, "slCreateEngine") {
  // Must come before the first object is handed out, since the game calls through the tables as
  // soon as it has a handle.
  std::call_once(g_tables_built, build_tables);
  sl_verbose();
  const uint64_t out = guest_pointer(ctx, 0);
  if (out == 0) return guest_return_int(ctx, kSlResultParameterInvalid);
  guest_write<uint64_t>(out, handle_of(fixed_object_new(kSlKindEngine)));
  log_printf("[sl] slCreateEngine\n");
  guest_return_int(ctx, kSlResultSuccess);
}
