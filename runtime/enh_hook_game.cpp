#include "runtime/enh_hook_game.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/jni.h"
#include "runtime/oggahead.h"

namespace {

const EnhHookGameSeams* g_seams = nullptr;
// The translated block of the last message load (one at a time).
char* g_kept_block = nullptr;
// Set while the game's own loadSaveFile runs under the hook: the game loads
// its save on the main thread.
bool g_save_reentry = false;

void free_kept_block() {
  std::free(g_kept_block);
  g_kept_block = nullptr;
}

// The readable bytes from `p`, at most `limit`: doubling probes, then a
// bisection, each probe over the bytes not yet known readable.
uint64_t readable_extent(uint64_t p, uint64_t limit) {
  limit = std::min(limit, UINT64_MAX - p);
  if (limit == 0 || !guest_memory_readable(p, 1)) return 0;
  uint64_t good = 1, bad = 0;
  while (good < limit) {
    const uint64_t next = std::min(limit, 2 * good);
    if (!guest_memory_readable(p + good, next - good)) {
      bad = next;
      break;
    }
    good = next;
  }
  if (bad == 0) return good;
  while (bad - good > 1) {
    const uint64_t mid = good + (bad - good) / 2;
    if (guest_memory_readable(p + good, mid - good))
      good = mid;
    else
      bad = mid;
  }
  return good;
}

// How much of the block at `block` (in the message data at `data`) the pack
// may read: up to the end of the data's file or allocation, else as far as
// memory is readable; never more than kMessageBlockLimit.
uint64_t block_limit(uint64_t data, uint64_t block) {
  const uint64_t end = g_seams->message_data_end != nullptr ? g_seams->message_data_end(data) : 0;
  if (end == 0) return readable_extent(block, kMessageBlockLimit);
  if (block < data || block > end) return 0;
  return std::min(kMessageBlockLimit, end - block);
}

int message_load(GuestContext* ctx) {
  free_kept_block();
  const uint64_t data = guest_pointer(ctx, 1);
  if (g_seams == nullptr || g_seams->langpack_active == nullptr || g_seams->langpack_translate_block == nullptr ||
      !g_seams->langpack_active() || data == 0)
    return 0;
  const uint64_t block = data + static_cast<int64_t>(guest_int(ctx, 2));
  int size = 0;
  char* translated = g_seams->langpack_translate_block(guest_ptr<const char>(block), block_limit(data, block),
                                                       guest_int(ctx, 4), guest_int(ctx, 5), guest_int(ctx, 3), &size);
  if (translated != nullptr) {
    g_kept_block = translated;
    guest_set_pointer(ctx, 1, guest_addr(translated));
    guest_set_word(ctx, 2, 0);
  }
  return 0;
}

int checked_save_load(GuestContext* ctx, uint64_t site) {
  if (g_save_reentry) return 0;
  if (g_seams == nullptr || g_seams->save_read_check == nullptr || g_seams->save_check_slots == nullptr)
    guest_fatal("loadSaveFile: the save checks are not installed");
  // The name is copied: the game's call below replaces x0. The path is not
  // cut to a buffer: a cut path would check another file.
  const std::string name = guest_ptr<const char>(guest_pointer(ctx, 0));
  const std::string path = std::string(java_files_path()) + "/" + name;
  g_seams->save_read_check(path.c_str());

  // The game's load may throw (an int, to the game's catching caller): the
  // re-entry flag and x30 are put back on the way out either way.
  struct Reentry {
    GuestContext* ctx;
    uint64_t return_address;
    ~Reentry() {
      ctx->x[30] = return_address;
      g_save_reentry = false;
    }
  };
  {
    g_save_reentry = true;
    Reentry reentry{ctx, ctx->x[30]};
    guest_call_indirect(ctx, guest_image_addr(site));
  }

  g_seams->save_check_slots(name.c_str(), path.c_str(), guest_ptr<uint8_t>(guest_pointer(ctx, 0)), guest_int(ctx, 1));
  return 1;
}

}  // namespace

void enh_hook_game_seams_set(const EnhHookGameSeams* seams) { g_seams = seams; }

int enh_hook_game(GuestContext* ctx, uint64_t site) {
  if (site == kSiteLoadMessageData) return message_load(ctx);
  if (g_seams != nullptr && g_seams->tweak_is_rules_site != nullptr && g_seams->tweak_is_rules_site(site))
    return g_seams->tweak_rules_hook != nullptr ? g_seams->tweak_rules_hook(ctx, site) : 0;
  if (site == kSiteLoadSaveFile) return checked_save_load(ctx, site);
  return oggahead_hook(ctx, site);
}

const char* enh_hook_game_kept_block() { return g_kept_block; }

void enh_hook_game_reset_for_tests() {
  free_kept_block();
  g_save_reentry = false;
}
