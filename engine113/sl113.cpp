/*
 * Serves the OpenSL ES calls of 32-bit guest code with host functions and mixes the queued sound
 * into the output stream. slCreateEngine builds the guest tables of stub addresses once and then
 * makes an engine; a method finds its host record by stepping back from the interface pointer in
 * r0 to the object's self block. Enqueue copies guest samples to host memory, and sl_mix_113
 * consumes the copies of playing players. g_lock guards records, slots and the player list between
 * guest threads and the audio thread, while table addresses, ids and the mute are atomics. Calls
 * on a destroyed player end at g_dummy, which no method writes.
 */
#include "engine113/sl113.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/threads113.h"
#include "runtime/host_layer.h"
#include "runtime/opensl_kernel.h"

namespace {

// Engines and output mixes never give their slot back, so each one made uses up a slot for the
// run; object_new is fatal once all are taken.
constexpr uint32_t kObjectSlots = 4096;
// The slot word of a destroyed player's self block: above every slot.
constexpr uint32_t kStaleSlot = 0xFFFFFFFFu;
constexpr uint32_t kSelfBlockBytes = 24;
constexpr uint32_t kSlotWord = 20;  // offset of the slot word in the self block
constexpr int32_t kKindDummy = -1;
constexpr uint32_t kStateRealized = 2;

// The host record of an engine, output mix or player. It starts zeroed, so an engine or mix keeps
// capacity 0 and 0 channels and its queue refuses every buffer. The queue is a ring whose oldest
// buffer is at head, with queued counting from there.
struct SlObject113 {
  uint32_t self;  // guest address of the self block
  int32_t kind;   // kSlKind*, or -1 in the dummy
  int32_t number;
  uint32_t play_state;
  uint32_t channels;
  uint32_t rate;
  uint32_t capacity;
  SlBuffer queue[kSlQueueSlots];
  int32_t head;
  uint32_t queued;
  uint32_t played;
  double position;
  int16_t last_frame[2];  // the last frame consumed: left, right
  int16_t level;          // millibels
  uint32_t muted;
  float gain;
  SlObject113* next;  // the next player in the player list
};

// ---- State (under g_lock unless atomic) ----------------------------------------------
RecursiveMutex g_lock;
SlObject113* g_objects[kObjectSlots];
SlObject113* g_players = nullptr;
// Reads through a dead handle find zeros here: play state 0, level 0, not muted, nothing queued.
// Setters compare with its address before they write, so one dead handle leaves nothing behind for
// another to read.
SlObject113 g_dummy = {0, kKindDummy, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0.0, {0, 0}, 0, 0, 0.0f, nullptr};
int32_t g_objects_made = 0;
// Only the last pointer is kept: calls on a, a, b log two lines, calls on a, b, a log three.
uint32_t g_last_stale_logged = 0;

// The five interface tables' guest addresses (object, engine, play, volume,
// buffer queue): 0 until the first slCreateEngine.
std::atomic<uint32_t> g_tables[5];
std::once_flag g_tables_built;
std::atomic<int> g_audio_log{-1};
std::atomic<int64_t> g_live_buffers{0};

bool audio_log() { return g_audio_log.load(std::memory_order_relaxed) == 1; }
// Being set is enough: TRX_AUDIO_LOG=0 turns the log on as well. Until the first read the flag is
// -1, which audio_log() takes as off.
void read_audio_log() { g_audio_log.store(std::getenv("TRX_AUDIO_LOG") != nullptr ? 1 : 0, std::memory_order_relaxed); }

// ---- Interface ids ---------------------------------------------------------------------
enum Iid : int { kIidEngine, kIidPlay, kIidVolume, kIidBufferQueue, kIidAndroidSimpleBufferQueue, kIidCount };
const char* const kIidNames[kIidCount] = {"SL_IID_ENGINE", "SL_IID_PLAY", "SL_IID_VOLUME", "SL_IID_BUFFERQUEUE",
                                          "SL_IID_ANDROIDSIMPLEBUFFERQUEUE"};
std::mutex g_iid_lock;
std::atomic<uint32_t> g_iid_block[kIidCount];
std::atomic<uint32_t> g_iid_variable[kIidCount];

// Runs under g_iid_lock, so two first requests can't make two variables for one id. The guest
// loads the variable to get the block's address, and that address, not the block's contents, is
// what is_iid compares.
uint32_t iid_variable(int index) {
  std::lock_guard<std::mutex> hold(g_iid_lock);
  uint32_t variable = g_iid_variable[index].load(std::memory_order_relaxed);
  if (variable != 0) return variable;
  const uint32_t block = guest_host_data_alloc(16, 4);
  guest_store_113<uint32_t>(block, static_cast<uint32_t>(index) + 1, "sl_iid");
  variable = guest_host_data_alloc(4, 4);
  guest_store_113<uint32_t>(variable, block, "sl_iid");
  g_iid_block[index].store(block, std::memory_order_release);
  g_iid_variable[index].store(variable, std::memory_order_release);
  return variable;
}

// Whether an id argument is the block of one of the ids (made ones only).
bool is_iid(uint32_t id, int index) {
  const uint32_t block = g_iid_block[index].load(std::memory_order_acquire);
  // A block of 0 means the id was never made; without this test an id argument of 0 would match
  // every such id.
  return block != 0 && id == block;
}

// ---- Guest words -------------------------------------------------------------------------
uint32_t load_word(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, guest_memory_base() + address, 4);
  return value;
}

// Stores an out value; false (nothing written) when the pointer is 0 or
// outside guest memory.
template <class T>
bool store_out(uint32_t address, T value) {
  if (address == 0 || !guest_range_ok_113(address, sizeof(T))) return false;
  std::memcpy(guest_memory_base() + address, &value, sizeof(T));
  return true;
}

uint32_t result_of_store(bool stored) { return stored ? kSlResultSuccess : kSlResultParameterInvalid; }

// ---- Objects -----------------------------------------------------------------------------
void free_buffer(int16_t* samples) {
  std::free(samples);
  // Pairs with the fetch_add in sl_bq_enqueue, so every copy has to be released through here, by
  // the mixer and drop_queue too, or sl_live_buffers_113 drifts.
  g_live_buffers.fetch_sub(1, std::memory_order_relaxed);
}

// The object an interface pointer belongs to (the audio lock held): the dummy
// for a destroyed one, with its line unless the same pointer was the last
// logged; fatal for a pointer that belongs to no object.
SlObject113* object_of(uint32_t p) {
  int word = -1;
  if (guest_range_ok_113(p, 4)) {
    // Finds which of the five words p addresses. A pointer 8 bytes into a self block finds the
    // play table there, so word is 2 and the block starts at p - 8. A zero table word is skipped
    // because tables not built yet are 0 too and would match.
    const uint32_t table = load_word(p);
    for (int k = 0; k < 5 && table != 0; ++k)
      if (table == g_tables[k].load(std::memory_order_acquire)) word = k;
  }
  const uint32_t block = p - 4u * static_cast<uint32_t>(word);
  if (word < 0 || !guest_range_ok_113(block, kSelfBlockBytes)) guest_fatal_113("[sl] unknown object handle %#x", p);
  const uint32_t slot = load_word(block + kSlotWord);
  // The slot word lies in guest memory and proves nothing alone: it must be in range, its entry
  // taken, and the record must name this same block.
  if (slot < kObjectSlots && g_objects[slot] != nullptr && g_objects[slot]->self == block) return g_objects[slot];
  if (g_last_stale_logged != p) {
    g_last_stale_logged = p;
    log_printf_113("[sl] call on destroyed object %#x: ignored\n", p);
  }
  return &g_dummy;
}

SlObject113* self(GuestContext113* ctx) { return object_of(ctx->r[0]); }

// A new object of a kind with its self block (the audio lock held).
SlObject113* object_new(int32_t kind) {
  auto* o = static_cast<SlObject113*>(std::calloc(1, sizeof(SlObject113)));
  if (o == nullptr) guest_fatal_113("[sl] out of memory for an object");
  o->kind = kind;
  o->number = g_objects_made++;
  // Takes the lowest free slot, so a destroyed player's slot goes to the next object made,
  // whatever its kind.
  uint32_t slot = 0;
  while (slot < kObjectSlots && g_objects[slot] != nullptr) ++slot;
  if (slot == kObjectSlots) guest_fatal_113("[sl] too many objects");
  o->self = guest_heap_alloc(kSelfBlockBytes);
  uint32_t words[6];
  // The tables must exist by now, as their addresses are copied into the block. slCreateEngine
  // builds them before it makes an engine, and the other kinds are made through an engine's
  // interface.
  for (int k = 0; k < 5; ++k) words[k] = g_tables[k].load(std::memory_order_acquire);
  words[5] = slot;
  std::memcpy(guest_span_113(o->self, sizeof words, "sl_object"), words, sizeof words);
  o->play_state = kSlPlayStopped;
  o->gain = 1.0f;
  g_objects[slot] = o;
  return o;
}

// Drops every queued buffer from the head, keeping the last frame of each as
// the previous frame; then position and previous frame start over.
void drop_queue(SlObject113* p) {
  while (p->queued > 0) sl_queue_pop_head(p, free_buffer);
  // Comes after the pops because they store last frames; left alone, the next buffer would be
  // interpolated from a sample of the dropped sound.
  p->position = 0.0;
  p->last_frame[0] = p->last_frame[1] = 0;
}

// Level and mute are stored apart and combined here, so unmuting brings back the level's gain.
// Both setters have to call this for a change to be heard.
void update_gain(SlObject113* o) { o->gain = sl_volume_gain(o->level, o->muted != 0); }

// ---- Methods -------------------------------------------------------------------------------
using Lock = std::lock_guard<RecursiveMutex>;

void sl_ok(GuestContext113* ctx) { guest_return_113(ctx, kSlResultSuccess); }

void sl_get_state(GuestContext113* ctx) {
  Lock hold(g_lock);
  // Called for its checks alone: a destroyed object gets its log line and an unknown pointer is
  // fatal, though the stored state is the same for every object.
  self(ctx);
  guest_return_113(ctx, result_of_store(store_out<uint32_t>(ctx->r[1], kStateRealized)));
}

// Any made id is answered for any object, since every self block carries all five words: the play
// id on an output mix stores self + 8. Offset 0 can mean an unknown id because none of the ids
// leads to word 0, the object interface.
void sl_get_interface(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  const uint32_t id = ctx->r[1], out = ctx->r[2];
  uint32_t offset = 0;
  if (is_iid(id, kIidEngine))
    offset = 4;
  else if (is_iid(id, kIidPlay))
    offset = 8;
  else if (is_iid(id, kIidVolume))
    offset = 12;
  else if (is_iid(id, kIidBufferQueue) || is_iid(id, kIidAndroidSimpleBufferQueue))
    offset = 16;
  if (o == &g_dummy || offset == 0) return guest_return_113(ctx, kSlResultFeatureUnsupported);
  guest_return_113(ctx, result_of_store(store_out<uint32_t>(out, o->self + offset)));
}

// Engines and output mixes live for the run; a player leaves the list and
// the table, its queue is dropped and its record freed. Its self block stays
// allocated with a stale slot word, so that its interface pointers reach the
// dummy from now on, whatever later takes its slot or heap block.
void sl_destroy(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  guest_return_113(ctx, kSlResultSuccess);
  if (o->kind != static_cast<int32_t>(kSlKindPlayer)) return;
  if (audio_log())
    log_printf_113("[sl] destroy player %d frame %llu\n", o->number,
                   static_cast<unsigned long long>(guest_frame_counter_113()));
  // Walks the addresses of the links, so removing the first player changes g_players itself
  // without a special case. The record must leave the list before it is freed, or the mixer would
  // follow it.
  for (SlObject113** link = &g_players; *link != nullptr; link = &(*link)->next)
    if (*link == o) {
      *link = o->next;
      break;
    }
  drop_queue(o);
  // Read before the stale value overwrites it, as the block is the only place that holds the slot.
  const uint32_t slot = load_word(o->self + kSlotWord);
  g_objects[slot] = nullptr;
  guest_store_113<uint32_t>(o->self + kSlotWord, kStaleSlot, "sl_destroy");
  std::free(o);
}

// Every check comes before object_new, so a refused call makes no object and leaves the out word
// alone.
void sl_create_audio_player(GuestContext113* ctx) {
  Lock hold(g_lock);
  if (self(ctx) == &g_dummy) return guest_return_113(ctx, kSlResultSuccess);
  const uint32_t out = ctx->r[1], source = ctx->r[2];
  // The data source {locator, format}; the format {type, channels, rate,
  // bits, ...}; the locator {type, buffers}.
  if (source == 0 || !guest_range_ok_113(source, 8)) return guest_return_113(ctx, kSlResultParameterInvalid);
  const uint32_t locator = load_word(source), format = load_word(source + 4);
  if (format == 0 || !guest_range_ok_113(format, 16) || locator == 0 || !guest_range_ok_113(locator, 8))
    return guest_return_113(ctx, kSlResultParameterInvalid);
  const uint32_t type = load_word(format), channels = load_word(format + 4), bits = load_word(format + 12);
  uint32_t rate = load_word(format + 8);
  // Rates above 1,000,000 are taken as thousandths: 44,100,000 becomes 44,100 and 1,000,001
  // becomes 1,000, while 1,000,000 stays. The lower bound of 1,000 is tested on the result.
  if (rate > 1000000) rate /= 1000;  // millihertz
  constexpr uint32_t kFormatPcm = 2;
  if (type != kFormatPcm || bits != 16 || (channels != 1 && channels != 2) || rate < 1000) {
    log_printf_113("[sl] CreateAudioPlayer: unsupported format %u, %u ch, %u Hz, %u bits\n", type, channels, rate,
                   bits);
    return guest_return_113(ctx, kSlResultParameterInvalid);
  }
  if (out == 0 || !guest_range_ok_113(out, 4)) return guest_return_113(ctx, kSlResultParameterInvalid);
  const uint32_t buffers = load_word(locator + 4);
  SlObject113* p = object_new(kSlKindPlayer);
  p->channels = channels;
  p->rate = rate;
  // A count of 0 or above the ring's size gets the whole ring. Capacity never exceeds
  // kSlQueueSlots, which keeps Enqueue from writing over queued entries.
  p->capacity = buffers >= 1 && buffers <= kSlQueueSlots ? buffers : kSlQueueSlots;
  p->next = g_players;
  g_players = p;
  store_out<uint32_t>(out, p->self);
  if (audio_log())
    log_printf_113("[sl] player %d: %d buffers, %u ch, %u Hz\n", p->number, static_cast<int>(p->capacity), channels,
                   rate);
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_create_output_mix(GuestContext113* ctx) {
  Lock hold(g_lock);
  if (self(ctx) == &g_dummy) return guest_return_113(ctx, kSlResultSuccess);
  const uint32_t out = ctx->r[1];
  // Tested before object_new, since a mix made for a bad pointer would hold its slot for the run.
  if (out == 0 || !guest_range_ok_113(out, 4)) return guest_return_113(ctx, kSlResultParameterInvalid);
  store_out<uint32_t>(out, object_new(kSlKindOutputMix)->self);
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_set_play_state(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  if (o != &g_dummy) {
    const uint32_t state = ctx->r[1];
    // Stopping rewinds the position but keeps the queue; pausing changes the state alone. Unknown
    // values are stored as well, and the mixer skips every state but kSlPlayPlaying.
    if (state == kSlPlayStopped) o->position = 0.0;
    o->play_state = state;
  }
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_get_play_state(GuestContext113* ctx) {
  Lock hold(g_lock);
  guest_return_113(ctx, result_of_store(store_out<uint32_t>(ctx->r[1], self(ctx)->play_state)));
}

void sl_set_volume_level(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  if (o != &g_dummy) {
    // The level is the low half of r1, read as signed: 0xF830 is -2,000 millibels.
    o->level = static_cast<int16_t>(ctx->r[1] & 0xFFFF);
    update_gain(o);
  }
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_get_volume_level(GuestContext113* ctx) {
  Lock hold(g_lock);
  guest_return_113(ctx, result_of_store(store_out<int16_t>(ctx->r[1], self(ctx)->level)));
}

void sl_get_max_volume(GuestContext113* ctx) {
  Lock hold(g_lock);
  self(ctx);
  guest_return_113(ctx, result_of_store(store_out<int16_t>(ctx->r[1], 0)));
}

void sl_set_mute(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  if (o != &g_dummy) {
    o->muted = ctx->r[1] != 0 ? 1 : 0;
    update_gain(o);
  }
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_get_mute(GuestContext113* ctx) {
  Lock hold(g_lock);
  guest_return_113(ctx, result_of_store(store_out<uint32_t>(ctx->r[1], self(ctx)->muted)));
}

// The samples are copied outside the lock; the insertion looks the object up
// again and tests the count once more, so a player destroyed meanwhile takes
// nothing and enqueues from several threads never overfill the queue.
void sl_bq_enqueue(GuestContext113* ctx) {
  const uint32_t p = ctx->r[0], buffer = ctx->r[1], size = ctx->r[2];
  SlObject113* o;
  uint32_t channels, frames;
  {
    Lock hold(g_lock);
    o = object_of(p);
    if (o == &g_dummy) return guest_return_113(ctx, kSlResultSuccess);
    // Must come before the division below: an engine or mix has 0 channels, which would make
    // frame_bytes 0, but its capacity of 0 ends the call here.
    if (o->queued >= o->capacity) return guest_return_113(ctx, kSlResultBufferInsufficient);
    channels = o->channels;
    const uint32_t frame_bytes = 2 * channels;
    frames = size / frame_bytes;
    if (buffer == 0 || size < frame_bytes) return guest_return_113(ctx, kSlResultParameterInvalid);
  }
  const uint64_t bytes = uint64_t{frames} * channels * 2;
  if (!guest_range_ok_113(buffer, bytes)) return guest_return_113(ctx, kSlResultParameterInvalid);
  auto* copy = static_cast<int16_t*>(std::malloc(bytes));
  if (copy == nullptr) return guest_return_113(ctx, kSlResultBufferInsufficient);
  g_live_buffers.fetch_add(1, std::memory_order_relaxed);
  std::memcpy(copy, guest_memory_base() + buffer, bytes);
  int32_t number;
  {
    Lock hold(g_lock);
    // A player destroyed during the copy yields the dummy, which is never o, so o is not read
    // until this test passes. The queue hasn't taken the copy yet, so it is freed here.
    if (object_of(p) != o) {
      free_buffer(copy);
      return guest_return_113(ctx, kSlResultSuccess);
    }
    if (o->queued >= o->capacity) {
      free_buffer(copy);
      return guest_return_113(ctx, kSlResultBufferInsufficient);
    }
    // The divisor is the ring's size even when the capacity is smaller: in a ring of 16 with head
    // 14 and 3 queued, the buffer goes to entry 1. From here the queue owns the copy.
    o->queue[(o->head + o->queued) % kSlQueueSlots] = SlBuffer{copy, frames};
    ++o->queued;
    // Taken under the lock because another thread may free the record once it is released.
    number = o->number;
  }
  if (audio_log())
    log_printf_113("[sl] enqueue player %d frame %llu: %u frames\n", number,
                   static_cast<unsigned long long>(guest_frame_counter_113()), frames);
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_bq_clear(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  if (o != &g_dummy) drop_queue(o);
  guest_return_113(ctx, kSlResultSuccess);
}

void sl_bq_get_state(GuestContext113* ctx) {
  Lock hold(g_lock);
  SlObject113* o = self(ctx);
  const uint32_t out = ctx->r[1];
  // Both words are checked together, so a pointer with room for only one gets nothing written.
  if (out == 0 || !guest_range_ok_113(out, 8)) return guest_return_113(ctx, kSlResultParameterInvalid);
  store_out<uint32_t>(out, o->queued);
  store_out<uint32_t>(out + 4, o->played);
  guest_return_113(ctx, kSlResultSuccess);
}

// ---- Tables ----------------------------------------------------------------------------------
uint32_t table_new(uint32_t slots, uint32_t ok) {
  const uint32_t table = guest_host_data_alloc(4 * slots, 4);
  // Every slot starts as sl_ok, so a method that build_tables doesn't set still lands on a working
  // stub.
  for (uint32_t k = 0; k < slots; ++k) guest_store_113<uint32_t>(table + 4 * k, ok, "sl_tables");
  return table;
}

void set_slot(uint32_t table, int slot, GuestShim113 fn, const char* name) {
  guest_store_113<uint32_t>(table + 4 * static_cast<uint32_t>(slot), jit_stub_register(fn, name), "sl_tables");
}

void build_tables() {
  read_audio_log();
  const uint32_t ok = jit_stub_register(sl_ok, "sl_ok");
  const uint32_t object = table_new(kSlObjectSlots, ok), engine = table_new(kSlEngineSlots, ok);
  const uint32_t play = table_new(kSlPlaySlots, ok), volume = table_new(kSlVolumeSlots, ok);
  const uint32_t queue = table_new(kSlBufferQueueSlots, ok);
  set_slot(object, kSlObjectGetState, sl_get_state, "sl_get_state");
  set_slot(object, kSlObjectGetInterface, sl_get_interface, "sl_get_interface");
  set_slot(object, kSlObjectDestroy, sl_destroy, "sl_destroy");
  set_slot(engine, kSlEngineCreateAudioPlayer, sl_create_audio_player, "sl_create_audio_player");
  set_slot(engine, kSlEngineCreateOutputMix, sl_create_output_mix, "sl_create_output_mix");
  set_slot(play, kSlPlaySetPlayState, sl_set_play_state, "sl_set_play_state");
  set_slot(play, kSlPlayGetPlayState, sl_get_play_state, "sl_get_play_state");
  set_slot(volume, kSlVolumeSetVolumeLevel, sl_set_volume_level, "sl_set_volume_level");
  set_slot(volume, kSlVolumeGetVolumeLevel, sl_get_volume_level, "sl_get_volume_level");
  set_slot(volume, kSlVolumeGetMaxVolumeLevel, sl_get_max_volume, "sl_get_max_volume");
  set_slot(volume, kSlVolumeSetMute, sl_set_mute, "sl_set_mute");
  set_slot(volume, kSlVolumeGetMute, sl_get_mute, "sl_get_mute");
  set_slot(queue, kSlBufferQueueEnqueue, sl_bq_enqueue, "sl_bq_enqueue");
  set_slot(queue, kSlBufferQueueClear, sl_bq_clear, "sl_bq_clear");
  set_slot(queue, kSlBufferQueueGetState, sl_bq_get_state, "sl_bq_get_state");
  const uint32_t tables[5] = {object, engine, play, volume, queue};
  // Published after the slots are filled, so a thread that reads an address here finds a complete
  // table.
  for (int k = 0; k < 5; ++k) g_tables[k].store(tables[k], std::memory_order_release);
}

// r0 = where to store the engine's object interface; the options and
// interface lists are ignored.
void slCreateEngine(GuestContext113* ctx) {
  // Has to run before object_new copies the table addresses into the self block.
  std::call_once(g_tables_built, build_tables);
  const uint32_t out = ctx->r[0];
  if (out == 0 || !guest_range_ok_113(out, 4)) return guest_return_113(ctx, kSlResultParameterInvalid);
  uint32_t engine;
  {
    Lock hold(g_lock);
    engine = object_new(kSlKindEngine)->self;
  }
  store_out<uint32_t>(out, engine);
  log_printf_113("[sl] slCreateEngine\n");
  guest_return_113(ctx, kSlResultSuccess);
}

// ---- Mixer state (the audio thread) -------------------------------------------------------
std::vector<float> g_scratch;  // left, right per output frame
// Carries the ramp's progress from one call to the next. It needs no lock because only sl_mix_113
// touches it.
float g_master_gain = 1.0f;
std::atomic<uint32_t> g_master_mute{0};

}  // namespace

GuestShim113 sl_shim_113(const char* name) {
  return name != nullptr && std::strcmp(name, "slCreateEngine") == 0 ? slCreateEngine : nullptr;
}

uint32_t sl_iid_lookup_113(const char* name) {
  if (name == nullptr) return 0;
  for (int k = 0; k < kIidCount; ++k)
    if (std::strcmp(name, kIidNames[k]) == 0) return iid_variable(k);
  return 0;
}

void sl_mix_113(int16_t* out, int frames) {
  if (frames < 1) return;
  const size_t n = static_cast<size_t>(frames) * 2;
  // Grows and never shrinks, so a call no longer than an earlier one allocates nothing.
  if (g_scratch.size() < n) g_scratch.resize(n);
  float* acc = g_scratch.data();
  std::fill(acc, acc + n, 0.0f);
  {
    // Held for the whole pass, so no player is freed or refilled while the list is walked. The
    // ramp and the conversion use only the scratch buffer and run without it.
    Lock hold(g_lock);
    for (SlObject113* p = g_players; p != nullptr; p = p->next)
      if (p->play_state == kSlPlayPlaying) sl_mix_player(p, acc, frames, free_buffer, [](SlObject113*) {});
  }
  sl_master_ramp(acc, frames, g_master_mute.load(std::memory_order_relaxed) != 0, &g_master_gain);
  sl_convert_s16(acc, out, n);
}

void sl_mute_set_113(int on) { g_master_mute.store(on != 0 ? 1 : 0, std::memory_order_relaxed); }

int64_t sl_live_buffers_113() { return g_live_buffers.load(std::memory_order_relaxed); }

#if TRX_TEST_HOOKS
void sl_audio_log_reload_113() { read_audio_log(); }
#endif
