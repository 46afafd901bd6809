/*
 * Decodes Ogg audio before the game asks for it, so that a read can be answered from a buffer. A
 * reader's first read runs the game's own code and creates an entry; record() then notes after
 * each read what predict() needs to guess the next one. At the sound update site, decode_ahead()
 * arms the guessed parts and does one step of seeking or decoding per entry. A matching read is
 * copied out, any other drops the parts and goes to the game. The entries have no lock, so the
 * work stays on the first thread that arrives.
 */
#include "runtime/oggahead.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/guest.h"
#include "runtime/host_layer.h"
#include "runtime/image.h"
#include "runtime/log.h"

namespace {

using F = OggReaderFields;

// TRX_NO_OGG_AHEAD and TRX_AUDIO_LOG: 0 not read yet, 1 on, -1 off.
std::atomic<int> g_env{0};
std::atomic<bool> g_verbose{false};
// The thread that plays the game's frames (the first to reach a site), and
// the switch-off when another one does.
std::atomic<uint32_t> g_owner{0};
std::atomic<bool> g_off_by_thread{false};
// Set while the game's own read runs under the hook (owner thread only).
bool g_reentry = false;

// A reader of 0 marks a free entry. Its buffers may still be allocated; they are freed when the
// entry is taken again.
OggAheadEntry g_entries[kOggAheadEntries];

bool read_environment() {
  int env = g_env.load(std::memory_order_acquire);
  if (env == 0) {
    const char* no = std::getenv("TRX_NO_OGG_AHEAD");
    // An empty value or "0" leaves the read-ahead on.
    const bool off = no != nullptr && no[0] != '\0' && std::strcmp(no, "0") != 0;
    // Stored before g_env is published, so a thread that sees g_env set also sees this flag.
    g_verbose.store(std::getenv("TRX_AUDIO_LOG") != nullptr, std::memory_order_relaxed);
    int expected = 0;
    // When two threads get here together, one exchange succeeds and that thread alone logs. Both
    // then load the value that won.
    if (g_env.compare_exchange_strong(expected, off ? -1 : 1, std::memory_order_acq_rel) && off)
      log_printf("oggahead: off\n");
    env = g_env.load(std::memory_order_acquire);
  }
  return env == 1;
}

// False, and the read-ahead off for good, on any thread but the first.
bool on_owner_thread() {
  const uint32_t self = host_thread_id();
  uint32_t owner = g_owner.load(std::memory_order_acquire);
  // A failed exchange puts the actual owner into `owner`, so the next comparison is made against
  // the thread that won.
  if (owner == 0 && g_owner.compare_exchange_strong(owner, self, std::memory_order_acq_rel)) return true;
  if (owner == self) return true;
  if (!g_off_by_thread.exchange(true, std::memory_order_acq_rel))
    log_printf("oggahead: the game's Ogg reader ran on a second thread; read-ahead off\n");
  return false;
}

bool verbose() { return g_verbose.load(std::memory_order_relaxed); }

// Fields of the reader record.
int32_t reader_i32(uint64_t reader, uint64_t field) { return guest_read<int32_t>(reader + field); }
bool stream_open(uint64_t reader) { return guest_read<uint64_t>(reader + F::kDecoder) != 0; }
bool ready(uint64_t reader) { return guest_read<uint8_t>(reader + F::kReady) != 0; }
// The frames a read may deliver at `position`: none when it is not below the end.
int64_t deliverable(uint64_t reader, int64_t position, int64_t asked) {
  // With end 1000 and extra 20, asking for 100 frames at 990 gives min(100, 30) = 30, and at 1000
  // gives 0. The sums are 64-bit so that they cannot overflow.
  const int64_t end = reader_i32(reader, F::kEnd);
  if (position >= end) return 0;
  return std::min(asked, end + reader_i32(reader, F::kExtra) - position);
}

// The game's decoder functions.
int64_t ov_read(GuestContext* ctx, uint64_t reader, uint8_t* buffer, uint64_t length) {
  // The length is capped to the int range, and the low 32 bits of the result are sign-extended, so
  // an error code comes back negative. Callers loop, since one call may deliver less than asked.
  const uint64_t n = std::min<uint64_t>(length, INT_MAX);
  const uint64_t args[7] = {reader + F::kVorbisFile, guest_addr(buffer), n, 0, 2, 1, 0};
  return static_cast<int32_t>(guest_call(ctx, guest_image_addr(kOvRead), 7, args));
}
int32_t ov_pcm_seek(GuestContext* ctx, uint64_t reader, int64_t frame) {
  const uint64_t args[2] = {reader + F::kVorbisFile, static_cast<uint64_t>(frame)};
  return static_cast<int32_t>(guest_call(ctx, guest_image_addr(kOvPcmSeek), 2, args));
}

OggAheadEntry* find_entry(uint64_t reader) {
  for (OggAheadEntry& e : g_entries)
    if (e.reader == reader) return &e;
  return nullptr;
}

// Keeps buffer and capacity, so the next part can reuse the allocation.
void clear_part(OggAheadPart& p) {
  p.armed = p.started = p.finished = 0;
  p.position = p.frames = 0;
  p.decoded = p.wanted = 0;
}

void clear_parts(OggAheadEntry& e) {
  clear_part(e.part[0]);
  clear_part(e.part[1]);
  e.current_part = 0;
  e.decoding_part = -1;
}

void release(uint64_t reader) {
  OggAheadEntry* e = find_entry(reader);
  if (e == nullptr) return;
  clear_parts(*e);  // the buffers stay with the entry
  e->reader = 0;
  e->largest_read = 0;
  e->next_position = -1;
  e->wraps = 0;
  e->remainder = 0;
}

// The first free entry, taken for `reader`; it starts without buffers.
OggAheadEntry* take_entry(uint64_t reader) {
  for (OggAheadEntry& e : g_entries) {
    if (e.reader != 0) continue;
    // The assignment below overwrites the pointers, so the buffers must be freed first.
    for (OggAheadPart& p : e.part) std::free(p.buffer);
    e = OggAheadEntry{};
    e.reader = reader;
    e.next_position = -1;
    e.decoding_part = -1;
    return &e;
  }
  return nullptr;
}

// The game's own read, with the registers as the game passed them.
void game_read(GuestContext* ctx) {
  // The call goes to the hooked read itself. If it enters the hook again, this flag makes the hook
  // return 0 instead of serving the read a second time.
  g_reentry = true;
  const uint64_t return_address = ctx->x[30];
  guest_call_indirect(ctx, guest_image_addr(kOggReaderRead));
  // x30 is the link register; the call changes it, and the game's caller needs the old value to be
  // returned to.
  ctx->x[30] = return_address;
  g_reentry = false;
}

// p and n are the position and the frame count from before the read. Say end is 1000 and a read of
// 200 at 900 stops at 1000: wraps becomes 1 and remainder 200 + 900 - 1000 = 100. If the next read
// starts at 50, next_position becomes 50, the loop point. That test uses the old wraps, so it must
// come before the update.
void record(OggAheadEntry& e, uint64_t reader, int32_t p, int32_t n) {
  const int32_t q = reader_i32(reader, F::kPosition);
  const int32_t end = reader_i32(reader, F::kEnd);
  if (e.wraps && p < end) e.next_position = p;
  if (n > e.largest_read) e.largest_read = n;
  e.wraps = (int64_t{q} - p < e.largest_read && q >= end) ? 1 : 0;
  e.remainder = static_cast<int32_t>(int64_t{e.largest_read} + p - q);
}

void log_read(uint64_t reader, int32_t p, int32_t n, bool hit, const OggAheadEntry* e) {
  if (!verbose()) return;
  const OggAheadPart* part = e != nullptr ? &e->part[e->current_part] : nullptr;
  log_printf("oggahead: Read %p pos %d frames %d: %s (part %d, ahead %zu of %zu bytes)\n",
             reinterpret_cast<void*>(reader), p, n, hit ? "hit" : "game", e != nullptr ? e->current_part : 0,
             static_cast<size_t>(part != nullptr ? part->decoded : 0),
             static_cast<size_t>(part != nullptr ? part->wanted : 0));
}

// Returns 1 on both paths, because the read has been carried out either way.
int serve_read(GuestContext* ctx) {
  const uint64_t reader = guest_pointer(ctx, 0);
  const int32_t p = reader_i32(reader, F::kPosition);
  const int32_t n = guest_int(ctx, 3);

  OggAheadEntry* e = find_entry(reader);
  if (e == nullptr) {
    log_read(reader, p, n, false, nullptr);
    game_read(ctx);
    if (OggAheadEntry* fresh = take_entry(reader)) record(*fresh, reader, p, n);
    return 1;
  }

  OggAheadPart& part = e->part[e->current_part];
  const int32_t bpf = reader_i32(reader, F::kBytesPerFrame);
  const int64_t c = n > 0 ? deliverable(reader, p, n) : 0;
  // Position and frame count must match the prediction exactly. A part that is not fully decoded
  // still counts while the decoder stands in it, because the rest can be decoded on the spot.
  const bool hit = part.started && part.buffer != nullptr && bpf > 0 && stream_open(reader) && n > 0 && ready(reader) &&
                   c > 0 && c == part.frames && p == part.position &&
                   (part.decoded >= part.wanted || part.finished || e->decoding_part == e->current_part);
  log_read(reader, p, n, hit, e);

  if (hit) {
    const uint64_t want = static_cast<uint64_t>(c) * static_cast<uint64_t>(bpf);
    uint8_t* out = guest_ptr<uint8_t>(guest_pointer(ctx, 1) + static_cast<int64_t>(guest_int(ctx, 2)));
    uint64_t done = std::min(part.decoded, want);
    std::memcpy(out, part.buffer, done);
    // The decoder stands right after the buffered bytes, so the missing ones go straight into the
    // game's buffer. A finished part has no more to give and yields a short read.
    if (done < want && !part.finished) {
      while (done < want) {
        const int64_t r = ov_read(ctx, reader, out + done, want - done);
        if (r < 1) break;
        done += static_cast<uint64_t>(r);
      }
    }
    const int32_t frames = static_cast<int32_t>(done / static_cast<uint64_t>(bpf));
    // The game's read does not run on a hit, so its position has to be advanced here.
    guest_write<int32_t>(reader + F::kPosition, part.position + frames);
    guest_return_int(ctx, frames);
    // Part 1 is the continuation from the loop point and serves the next read. Otherwise both
    // parts are cleared, which lets predict() arm new ones.
    if (e->current_part == 0 && e->part[1].armed)
      e->current_part = 1;
    else
      clear_parts(*e);
  } else {
    clear_parts(*e);
    game_read(ctx);
  }
  record(*e, reader, p, n);
  return 1;
}

void arm(OggAheadPart& part, int32_t position, int32_t frames) {
  clear_part(part);
  part.armed = 1;
  part.position = position;
  part.frames = frames;
}

void predict(OggAheadEntry& e) {
  // While part 0 is armed the current guess stands. Without a recorded read there is no size to
  // guess from.
  if (e.part[0].armed || e.largest_read <= 0) return;
  const uint64_t reader = e.reader;
  // After a read cut short at the end, the next is expected at the loop point for the missing
  // frames; otherwise it continues from the current position at the largest size seen.
  const int32_t position = e.wraps ? e.next_position : reader_i32(reader, F::kPosition);
  const int32_t size = e.wraps ? e.remainder : e.largest_read;
  const int32_t end = reader_i32(reader, F::kEnd);
  if (position < 0 || !stream_open(reader) || size <= 0 || !ready(reader) || position >= end) return;
  const int64_t count = deliverable(reader, position, size);
  if (count <= 0) return;
  // With end 1000, no extra frames and a guess of 200 at 900, part 0 gets 100 frames and part 1
  // the other 100 from the loop point.
  arm(e.part[0], position, static_cast<int32_t>(count));
  // A read that will stop at the end: its rest comes from the loop point.
  if (size > count && position + count >= end && e.next_position >= 0 && e.next_position < end) {
    const int64_t rest = deliverable(reader, e.next_position, size - count);
    if (rest > 0) arm(e.part[1], e.next_position, static_cast<int32_t>(rest));
  }
}

// One step of work on the entry: a seek, or a twentieth of a part.
void work(OggAheadEntry& e, GuestContext* ctx, int32_t bpf) {
  // Part 1 is reached once part 0 is finished or fully decoded, since both share one decoder and
  // seeking earlier would lose its place.
  for (int k = e.current_part; k <= 1; ++k) {
    OggAheadPart& part = e.part[k];
    if (!part.armed || part.finished) continue;
    if (!part.started) {
      const uint64_t wanted = static_cast<uint64_t>(part.frames) * static_cast<uint64_t>(bpf);
      if (part.capacity < wanted) {
        // The old contents are not needed, so a new allocation avoids the copy realloc might make.
        std::free(part.buffer);
        part.buffer = static_cast<uint8_t*>(std::malloc(wanted));
        part.capacity = part.buffer != nullptr ? wanted : 0;
        if (part.buffer == nullptr) return;  // tried again on a later frame
      }
      part.wanted = wanted;
      part.decoded = 0;
      const uint64_t t0 = host_monotonic_ns();
      const int32_t result = ov_pcm_seek(ctx, e.reader, part.position);
      if (verbose())
        log_printf("oggahead: seek %d took %.2f ms\n", part.position,
                   static_cast<double>(host_monotonic_ns() - t0) / 1e6);
      // A failed seek leaves the decoder elsewhere: what it decoded would not
      // be this part. The part stays unstarted and is tried again.
      if (result != 0) return;
      part.started = 1;
      e.decoding_part = k;
      return;
    }
    if (part.decoded < part.wanted) {
      e.decoding_part = k;
      // Rounded up so that a short part still advances: 1000 frames give 50 per step, 30 give 2,
      // and 1 gives 1.
      const uint64_t slice = static_cast<uint64_t>((int64_t{part.frames} + 19) / 20) * static_cast<uint64_t>(bpf);
      const uint64_t target = std::min(part.decoded + slice, part.wanted);
      while (part.decoded < target) {
        const int64_t r = ov_read(ctx, e.reader, part.buffer + part.decoded, target - part.decoded);
        // End of data or an error: the part keeps what it has, and a matching read gets that much.
        if (r < 1) {
          part.finished = 1;
          break;
        }
        part.decoded += static_cast<uint64_t>(r);
      }
      return;
    }
  }
}

void decode_ahead(GuestContext* ctx) {
  // The decoder calls run guest code on this context in the middle of the game's update, so the
  // registers are put back afterwards.
  const GuestContext saved = *ctx;
  for (OggAheadEntry& e : g_entries) {
    if (e.reader == 0) continue;
    const int32_t bpf = reader_i32(e.reader, F::kBytesPerFrame);
    // Sizes in bytes are computed from this value, so a reader without a positive one is passed
    // over.
    if (bpf < 1) continue;
    predict(e);
    work(e, ctx, bpf);
  }
  *ctx = saved;
}

bool release_site(uint64_t site) {
  return site == kOggReaderDestroy || site == kOggReaderInitialize || site == kOggReaderRelease ||
         site == kOggReaderOpenSource || site == kOggReaderOpenName || site == kOggReaderClose;
}

}  // namespace

int oggahead_hook(GuestContext* ctx, uint64_t site) {
  const bool read = site == kOggReaderRead, update = site == kSoundCtrlUpdate, stream = release_site(site);
  if (!read && !update && !stream) return 0;
  if (!read_environment() || g_off_by_thread.load(std::memory_order_acquire)) return 0;
  // The thread check comes first because g_reentry is a plain bool that belongs to the owner
  // thread.
  if (!on_owner_thread() || g_reentry) return 0;
  if (stream) {
    release(guest_pointer(ctx, 0));
    return 0;
  }
  if (read) return serve_read(ctx);
  decode_ahead(ctx);
  return 0;
}

// An index outside the table gives the nearest entry, so -1 returns the first.
const OggAheadEntry& oggahead_entry(int i) { return g_entries[std::clamp(i, 0, kOggAheadEntries - 1)]; }

// Does not claim ownership, so asking from another thread does not switch the read-ahead off.
bool oggahead_on() { return read_environment() && !g_off_by_thread.load(std::memory_order_acquire); }

// Afterwards the next hook call reads the environment again, and the first thread to reach a site
// becomes the new owner.
void oggahead_reset_for_tests() {
  for (OggAheadEntry& e : g_entries) {
    for (OggAheadPart& p : e.part) std::free(p.buffer);
    e = OggAheadEntry{};
  }
  g_env.store(0, std::memory_order_release);
  g_verbose.store(false, std::memory_order_relaxed);
  g_owner.store(0, std::memory_order_release);
  g_off_by_thread.store(false, std::memory_order_release);
  g_reentry = false;
}
