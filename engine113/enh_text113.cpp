// The wide field message box and wide battle messages: the box and its
// texts widened by the message margin, hard line breaks joined, characters
// that may not start a line moved across the breaks, and pages padded with
// empty lines in the game's own heap (all or nothing).
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/enh_field113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/textfit113.h"
#include "engine113/wide113.h"
#include "enhance/textfit_rules.h"
#include "runtime/arith.h"
#include "runtime/log.h"

using namespace enh113;

namespace {

constexpr int kMaxLines = 255;
constexpr uint32_t kFieldTextSize = 4096, kScratchSize = 1024, kBattleTextSize = 2048;
// BattleClass: the battle message's line array and count.
constexpr uint32_t kBattleLines = 0x732c, kBattleLineCount = 0x7330;

EnhField113& st() { return g_enh_field113; }

bool widetext_active() {
  log_test_hook_ignored("TRX_NO_WIDETEXT");
  return enh_margin_x_113() > 0;
}

// Makes the block on first use and keeps its address in *at for later calls. The size counts only
// that first time, so each caller must pass the same size for the same slot.
uint32_t buffer(uint32_t* at, uint32_t size) {
  if (*at == 0) *at = guest_host_data_alloc(size, 4);
  return *at;
}

// Lines and arrays that the message will own come from the game's own allocator, because game_free
// hands replaced ones back to that same heap.
uint32_t game_malloc(GuestContext113* ctx, uint32_t size) {
  return static_cast<uint32_t>(guest_call_113(ctx, kGameMalloc113, {size}));
}
void game_free(GuestContext113* ctx, uint32_t block) { guest_call_113(ctx, kGameFree113, {block}); }

char* host_of(uint32_t address) {
  return address != 0 ? reinterpret_cast<char*>(guest_memory_base() + address) : nullptr;
}
uint32_t guest_of(const char* host) {
  return host != nullptr ? static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(host) - guest_memory_base()) : 0;
}

// The text at a guest address as a host string, when it ends where the
// guard lets the host read.
const char* text_of(uint32_t text) {
  uint32_t n = 0;
  return textfit_text_span_113(text, &n) ? host_of(text) : nullptr;
}

// A message's lines, read through the guard: every line a text that ends
// in readable memory (or 0).
struct Lines {
  uint32_t array = 0;
  int32_t count = 0;
  char* host[kMaxLines] = {};

  bool read(uint32_t at, int32_t n) {
    if (at == 0 || n < 2 || n > kMaxLines) return false;
    const uint8_t* words = cui_at(at, 4 * static_cast<uint64_t>(n));
    if (words == nullptr) return false;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t line;
      std::memcpy(&line, words + 4 * i, 4);
      if (line != 0 && text_of(line) == nullptr) return false;
      host[i] = host_of(line);
    }
    // The array and count are set only once every line has passed. After a failure host[] may
    // already hold some new entries, so the caller must stop there.
    array = at;
    count = n;
    return true;
  }
  // Worked out from the host pointer and not from the stored array, so it names the replacement
  // block once the line fix has swapped one in.
  uint32_t line(int32_t i) const { return guest_of(host[i]); }
  // Must follow the line-start fix: resize_line frees old blocks, and until this runs the game's
  // array can still point at them.
  void write_back() const {
    for (int32_t i = 0; i < count; ++i) cui_store<uint32_t>(uint64_t{array} + 4 * static_cast<uint32_t>(i), line(i));
  }
};

// The line callback of the line-start fix: the line moved into a new game
// block of `size` bytes, the old one freed; null when the game refuses it.
char* resize_line(void* context, char* line, int32_t size) {
  auto* ctx = static_cast<GuestContext113*>(context);
  if (size <= 0) return nullptr;
  const uint32_t block = game_malloc(ctx, static_cast<uint32_t>(size));
  uint8_t* to = block != 0 ? cui_at(block, static_cast<uint32_t>(size)) : nullptr;
  if (to == nullptr) return nullptr;
  // Copies at most `size` bytes, then forces a zero into the last copied one: "abcdef" into 4
  // bytes copies "abcd" and ends as "abc". A null line becomes an empty text.
  const size_t n = line != nullptr ? std::min(std::strlen(line) + 1, static_cast<size_t>(size)) : 0;
  if (n > 0) std::memcpy(to, line, n);
  to[n > 0 ? n - 1 : 0] = 0;
  // Freed only after the copy. On the null returns above, the old line is untouched and still
  // belongs to the array.
  if (line != nullptr) game_free(ctx, guest_of(line));
  return reinterpret_cast<char*>(to);
}

// A new line array from `from` (a line index, or -1 for a new empty line);
// 0 when an allocation fails, with everything it made freed.
uint32_t build_lines(GuestContext113* ctx, const Lines& lines, const int32_t* from, int32_t n) {
  const uint32_t array = game_malloc(ctx, 4 * static_cast<uint32_t>(n));
  if (array == 0 || cui_at(array, 4 * static_cast<uint64_t>(n)) == nullptr) return 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t line = 0;
    const bool old = from[i] >= 0 && from[i] < lines.count;
    if (old) {
      // Old lines are shared, not copied: the new array holds the same block addresses, so the
      // caller must then free the old array without freeing these lines.
      line = lines.line(from[i]);
    } else {
      line = game_malloc(ctx, 1);
      if (line == 0 || cui_at(line, 1) == nullptr) {
        // Undoes only the empty lines made here. Entries taken from the old array still belong to
        // it and must survive the failure.
        for (int32_t j = 0; j < i; ++j)
          if (!(from[j] >= 0 && from[j] < lines.count))
            game_free(ctx, cui_load<uint32_t>(uint64_t{array} + 4 * static_cast<uint32_t>(j)));
        game_free(ctx, array);
        return 0;
      }
      cui_store<uint8_t>(line, 0);
    }
    cui_store<uint32_t>(uint64_t{array} + 4 * static_cast<uint32_t>(i), line);
  }
  return array;
}

// ---- Field message ---------------------------------------------------------------------------------

void field_message_open(GuestContext113* ctx) {
  EnhField113& s = st();
  log_test_hook_ignored("TRX_TEST_FMSG_FILE");
  if (std::getenv("TRX_TEST_FIELD_NARROW") != nullptr)
    log_printf_113("TRX_TEST_FIELD_NARROW ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n");
  s.mark_count = 0;
  if (!widetext_active()) {
    // A margin of -1 makes the hook skip its later sites for this message.
    s.field_margin = -1;
    return;
  }
  s.field_margin = enh_margin_x_113();
  if (ctx->r[2] == 0) return;
  // With a margin of 100 the width is 756. It goes into both r3 and the stack word, and site
  // 0xaebf2 uses the same sum.
  const int32_t width = 2 * s.field_margin + 556;
  set_reg_int(ctx, 3, width);
  set_stack_int(ctx, 16, width);
  const char* text = text_of(ctx->r[2]);
  if (text == nullptr) return;
  // The marks are taken from the text before its line breaks are joined; afterwards those breaks
  // could no longer be found.
  s.mark_count = textfit_paragraph_marks(text, s.lines_per_page, s.marks, kFieldMarks113);
  const uint32_t joined = buffer(&s.field_text, kFieldTextSize);
  // When the join fails, r2 and the stack word keep the game's own text, while the wider box stays
  // in force.
  if (textfit_join_lines(text, host_of(joined), kFieldTextSize)) {
    ctx->r[2] = joined;
    set_stack_int(ctx, 56, static_cast<int32_t>(joined));
  }
}

void field_message_pages(GuestContext113* ctx) {
  EnhField113& s = st();
  const uint32_t holder = static_cast<uint32_t>(stack_int(ctx, 0x44));
  const int32_t count = stack_int(ctx, 0x48);
  static Lines lines;
  if (holder == 0 || !lines.read(cui_load<uint32_t>(holder), count)) return;
  textfit_fix_line_starts(lines.host, count, resize_line, ctx);
  lines.write_back();
  if (stack_int(ctx, 0x14) != 0) return;
  int32_t out[kMaxLines];
  const int32_t n = textfit_page_starts(lines.host, count, s.lines_per_page, s.marks, s.mark_count, out, kMaxLines);
  if (n < 1) return;
  bool same = n == count;
  for (int32_t i = 0; same && i < n; ++i) same = out[i] == i;
  if (same) return;
  // Built before anything is freed, so a failed allocation leaves the message with its old,
  // already fixed lines.
  const uint32_t fresh = build_lines(ctx, lines, out, n);
  if (fresh == 0) return;
  // Lines carried over now belong to the new array; only those that no entry names are freed, and
  // then the old array itself.
  bool used[kMaxLines] = {};
  for (int32_t i = 0; i < n; ++i)
    if (out[i] >= 0 && out[i] < count) used[out[i]] = true;
  for (int32_t i = 0; i < count; ++i)
    if (!used[i] && lines.host[i] != nullptr) game_free(ctx, lines.line(i));
  game_free(ctx, lines.array);
  cui_store<uint32_t>(holder, fresh);
  set_stack_int(ctx, 0x48, n);
  set_stack_int(ctx, 0x3c, n);
  if (log_on())
    log_printf_113("widetext: field message %d -> %d lines (blank page pads, %d per page)\n", count, n,
                   s.lines_per_page);
}

void frame_no_widen(bool set) {
  EnhField113& s = st();
  if (set) {
    // The flag is taken only when it is clear, and no_widen_set records that. The release then
    // leaves alone a flag that something else had set.
    if (enh_full_margin_x_113() > enh_margin_x_113() && ctrlui_no_widen_113 == 0) {
      ctrlui_no_widen_113 = 1;
      s.no_widen_set = true;
    }
  } else if (s.no_widen_set) {
    ctrlui_no_widen_113 = 0;
    s.no_widen_set = false;
  }
}

// ---- Battle message ---------------------------------------------------------------------------------

void battle_message_pages(GuestContext113* ctx) {
  const uint64_t battle = ctx->r[4];
  const uint32_t at = cui_load<uint32_t>(battle + kBattleLines);
  const int32_t count = cui_load<int32_t>(battle + kBattleLineCount);
  static Lines lines;
  if (!lines.read(at, count)) return;
  const int f = textfit_fix_line_starts(lines.host, count, resize_line, ctx);
  lines.write_back();
  int32_t pads[256] = {};
  const int32_t n = textfit_page_padding(lines.host, count, 4, pads);
  if (count < n && n < 256) {
    int32_t from[256];
    int32_t k = 0;
    for (int32_t i = 0; i < count && k < n; ++i) {
      // pads[i] empty lines go in before line i: pads {0, 0, 2} gives from = {0, 1, -1, -1, 2}.
      // The old lines pass to the new array, so only the old array is freed afterwards.
      for (int32_t p = 0; p < pads[i] && k < n; ++p) from[k++] = -1;
      if (k < n) from[k++] = i;
    }
    const uint32_t fresh = k == n ? build_lines(ctx, lines, from, n) : 0;
    if (fresh != 0) {
      game_free(ctx, lines.array);
      cui_store<uint32_t>(battle + kBattleLines, fresh);
      cui_store<int32_t>(battle + kBattleLineCount, n);
    }
  }
  if ((count < n || f > 0) && log_on())
    log_printf_113("widetext: %d lines (%d with page starts), %d line-start fix(es)\n", count, n, f);
}

}  // namespace

int enh_wide_box_hook_113(GuestContext113* ctx, uint32_t, uint64_t site) {
  EnhField113& s = st();
  // This site is handled before the margin test, because the page size is used when the message
  // opens. A value outside 1 to 8 falls back to 3.
  if (site == 0xade92) {
    const int32_t r4 = reg_int(ctx, 4);
    s.lines_per_page = r4 >= 1 && r4 <= 8 ? r4 : 3;
    return kJitHookRunOriginal;
  }
  if (site == 0xadf12) {
    field_message_open(ctx);
    return kJitHookRunOriginal;
  }
  const int32_t dm = s.field_margin;
  if (dm < 0) return kJitHookRunOriginal;
  switch (site) {
    case 0xadf70:
      field_message_pages(ctx);
      break;
    case 0xae27c:
      set_reg_int(ctx, 0, reg_int(ctx, 0) + dm);
      break;
    case 0xae950:
    case 0xaea54:
    case 0xaed12:
    case 0xaee30:
      set_reg_int(ctx, 2, reg_int(ctx, 2) - (dm + 80));
      break;
    case 0xaea94:
    case 0xaee60:
      set_stack_int(ctx, 0, 2 * dm + 640);
      frame_no_widen(true);
      break;
    case 0xae9f8:
      frame_no_widen(true);
      break;
    case 0xaeae8:
      set_reg_int(ctx, 3, 2 * dm + 636);
      break;
    case 0xaebf2:
    case 0xaec92:
      set_reg_int(ctx, 1, 2 * dm + 556);
      break;
    case 0xaec32:
      set_reg_int(ctx, 3, reg_int(ctx, 3) - (dm + 80));
      break;
    // Points the copy at a zeroed scratch buffer, which site 0xaecf6 then passes on in r2. With
    // the length capped at 1023, the last byte stays zero and ends the text.
    case 0xaecd6: {
      const uint32_t scratch = buffer(&s.scratch, kScratchSize);
      std::memset(host_of(scratch), 0, kScratchSize);
      ctx->r[0] = scratch;
      // The length as the copy takes it (unsigned): never past the buffer.
      ctx->r[2] = std::min<uint32_t>(ctx->r[2], kScratchSize - 1);
      break;
    }
    case 0xaecf6:
      if (s.scratch != 0) ctx->r[2] = s.scratch;
      set_reg_int(ctx, 3, reg_int(ctx, 3) - (dm + 80));
      break;
    case 0xaed74:
      set_reg_int(ctx, 2, reg_int(ctx, 2) + dm + 80);
      break;
    default:  // 0xadf3e
      break;
  }
  return kJitHookRunOriginal;
}

void enh_wide_box_frame_113(GuestContext113*, uint32_t, uint64_t) { frame_no_widen(false); }

int enh_battle_text_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  // Clears the low bit of the address, which marks Thumb code, and makes it an offset into the
  // library like the site constants.
  const uint32_t site = (address & ~1u) - kGuestLibraryBase;
  if (site == 0x8f18a) {
    log_test_hook_ignored("TRX_TEST_BMSG_FILE");
    s.battle_margin = -1;
    if (!widetext_active() || ctx->r[1] == 0) return kJitHookRunOriginal;
    s.battle_margin = enh_margin_x_113();
    const char* text = text_of(ctx->r[1]);
    const uint32_t joined = buffer(&s.battle_text, kBattleTextSize);
    if (text != nullptr && textfit_join_lines(text, host_of(joined), kBattleTextSize)) {
      ctx->r[1] = joined;
      if (log_on()) log_printf_113("widetext: battle message reflowed, dx %d\n", s.battle_margin);
    }
    return kJitHookRunOriginal;
  }
  const int32_t db = s.battle_margin;
  if (db < 0) return kJitHookRunOriginal;
  switch (site) {
    case 0x8f1e0:
    case 0x8f204:
      // Only a width of all ones is replaced. With margin 100 and size 20 it becomes about 715
      // (730 x 0.98); size 40 doubles that.
      if (ctx->r[3] == 0xffffffffu) {
        float size = ctx->r[1] != 0 ? cui_load<float>(uint64_t{ctx->r[1]} + 0x10) : 20.0f;
        // Written as a negated test so that a NaN size also falls back to 20.
        if (!(size > 4.0f && size < 80.0f)) size = 20.0f;
        set_reg_int(ctx, 3, arm::f2i(static_cast<float>(2 * db + 530) * size / 20.0f * 0.98f));
      }
      break;
    case 0x8f208:
      battle_message_pages(ctx);
      break;
    case 0x81696:
      if (ctx->r[3] == 120) set_reg_int(ctx, 3, 40 - enh_margin_x_113());
      break;
    case 0x8174a:
      // The register holds the raw bits of a float, so the test compares bit patterns; with margin
      // 100 the value 580 becomes 680.
      if (ctx->r[3] == std::bit_cast<uint32_t>(580.0f))
        set_reg_float(ctx, 3, static_cast<float>(enh_margin_x_113() + 580));
      break;
    default:
      break;
  }
  return kJitHookRunOriginal;
}
