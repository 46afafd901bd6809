// The guarded field access, the site maps and the game calls of the 1.1.3
// controller UI.
#include "engine113/cui113.h"

#include <bit>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "engine113/cui_sites113.h"
#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/wide113.h"

namespace {

// Process-wide, so one refused access silences the log line for every later one.
bool g_unknown_logged = false;
// Counts the logged unknown invoke kinds; cui_hook_invoke stops logging at eight.
int g_invoke_unknown = 0;
CtrlUiSiteMaps g_maps{};

// Callers pass positions in this table, so the order must stay. Bit 0 is set in each address,
// which selects Thumb state for the call.
constexpr uint32_t kGuestFns[10] = {0x100c7e89, 0x100d0995, 0x100eeef9, 0x1009ecd5, 0x10072449,
                                    0x100c2c11, 0x100d4f81, 0x100c2205, 0x100e69b1, 0x100c71dd};
struct InvokeKind {
  uint32_t address;
  int argc;
};
// The largest argc here is 9, the size of the word array in cui_hook_invoke; a larger one needs
// that array to grow.
constexpr InvokeKind kInvokeKinds[10] = {{0x1010012d, 1}, {0x1010106d, 9}, {0x1010108d, 2}, {0x10104a6d, 9},
                                         {0x1008262d, 2}, {0x10102ddd, 1}, {0x100c2c11, 7}, {0x1010628d, 7},
                                         {0x1008bd49, 1}, {0x1008e6a5, 2}};
constexpr uint32_t kStringWidth = 0x10102dfd;

// Falls back to the main context when there is no current one. The result can still be null, which
// cui_guest_fn tests before it calls.
GuestContext113* current() {
  GuestContext113* ctx = guest_current_context_113();
  return ctx != nullptr ? ctx : guest_main_context_113();
}

// A location of the register map: r0..r15, a stack word, a scratch word.
uint32_t* reg_location(GuestContext113* ctx, int code) {
  // Codes 16 to 95 give null here. The callers take 32 to 95 as stack words before they ask, so 16
  // to 31 have no location at all.
  if (code >= 0 && code <= 15) return &ctx->r[code];
  if (code >= 96 && code <= 99) return &g_maps.scratch[code - 96];
  return nullptr;
}
// Adds in 64 bits, so an sp near the top of the space gives a sum past 32 bits that the guard
// refuses, instead of wrapping to a low address.
uint64_t stack_word(GuestContext113* ctx, int index) { return uint64_t{ctx->r[13]} + 4 * uint64_t(index); }

}  // namespace

uint8_t* cui_unknown_offset(uint64_t address) {
  static std::vector<uint8_t> scratch(64 * 1024, 0);
  if (!g_unknown_logged) {
    g_unknown_logged = true;
    log_printf_113("cui: access to an unknown 1.1.3 offset (addr %#llx), reads 0, writes dropped (logged once)\n",
                   static_cast<unsigned long long>(address));
  }
  return scratch.data();
}

uint8_t* cui_at(uint64_t address, uint64_t n) {
  // Without guest memory the access fails silently and leaves the one log line unused.
  uint8_t* base = guest_memory_base();
  if (base == nullptr) return nullptr;
  // The first test makes the later cast to 32 bits lossless. The end may equal 2^32: four bytes at
  // 0xfffffffc pass, four at 0xfffffffe do not.
  if (address > 0xffffffffull || address + n > (uint64_t{1} << 32) ||
      !guest_range_ok_113(static_cast<uint32_t>(address), n)) {
    cui_unknown_offset(address);
    return nullptr;
  }
  return base + address;
}

#if TRX_TEST_HOOKS
bool cui_unknown_logged_113() { return g_unknown_logged; }
void cui_unknown_reset_for_tests() { g_unknown_logged = false; }
#endif

uint32_t cui_app_object_113() {
  if (guest_memory_base() == nullptr) return 0;
  return cui_load<uint32_t>(kCuiAppWord113);
}

uint32_t cui_game_class_113() {
  const uint32_t app = cui_app_object_113();
  // A zero app word is answered here, so polling before the game is up does not load through
  // address 0.
  return app == 0 ? 0 : cui_load<uint32_t>(app);
}

CtrlUiSiteMaps& cui_maps() { return g_maps; }
// Zero entries put each register and slot back at its default location. The scratch words keep
// their values.
void cui_maps_clear() {
  std::memset(g_maps.reg, 0, sizeof g_maps.reg);
  std::memset(g_maps.arg, 0, sizeof g_maps.arg);
}

uint32_t cui_arg_read(GuestContext113* ctx, int n) {
  // Map entries hold the location plus 1, so 0 can mean unmapped. An entry of 38 gives code 37,
  // which is r5; an unmapped slot 5 gives code 5, the second stack word.
  const int code = n >= 0 && n < 16 && g_maps.arg[n] > 0 ? g_maps.arg[n] - 1 : n;
  if (code >= 0 && code <= 3) return ctx->r[code];
  if (code >= 4 && code <= 31) return cui_load<uint32_t>(stack_word(ctx, code - 4));
  if (code >= 32 && code <= 47) return ctx->r[code - 32];
  return 0;
}

void cui_arg_write(GuestContext113* ctx, int n, uint32_t value) {
  // Must decode exactly as cui_arg_read does, or a value written to a slot would not be read back
  // from it. A code outside the three ranges drops the write.
  const int code = n >= 0 && n < 16 && g_maps.arg[n] > 0 ? g_maps.arg[n] - 1 : n;
  if (code >= 0 && code <= 3)
    ctx->r[code] = value;
  else if (code >= 4 && code <= 31)
    cui_store<uint32_t>(stack_word(ctx, code - 4), value);
  else if (code >= 32 && code <= 47)
    ctx->r[code - 32] = value;
}

void cui_arg_write_float(GuestContext113* ctx, int n, float value) {
  cui_arg_write(ctx, n, std::bit_cast<uint32_t>(value));
}

uint32_t cui_reg_read(GuestContext113* ctx, int n) {
  if (n < 0 || n >= 32) return 0;
  const int code = g_maps.reg[n] > 0 ? g_maps.reg[n] - 1 : n;
  // Register codes differ from argument codes: here 32 to 95 are stack words, while in the
  // argument map 32 to 47 are registers. Code 53 is word 21, at sp + 0x54.
  if (code >= 32 && code <= 95) return cui_load<uint32_t>(stack_word(ctx, code - 32));
  const uint32_t* at = reg_location(ctx, code);
  return at != nullptr ? *at : 0;
}

void cui_reg_write(GuestContext113* ctx, int n, uint32_t value) {
  if (n < 0 || n >= 32) return;
  // An unmapped register above 15 has no 32-bit counterpart, so a read of it gives 0 and a write
  // is dropped.
  const int code = g_maps.reg[n] > 0 ? g_maps.reg[n] - 1 : n;
  if (code >= 32 && code <= 95) {
    cui_store<uint32_t>(stack_word(ctx, code - 32), value);
    return;
  }
  if (uint32_t* at = reg_location(ctx, code)) *at = value;
}

int cui_string_width(GuestContext113* ctx, uint32_t text) {
  const uint32_t game = cui_game_class_113();
  if (game == 0 || text == 0 || ctx == nullptr) return 0;
  const uint32_t graphics = cui_load<uint32_t>(uint64_t{game} + kCuiGraphics113);
  if (graphics == 0) return 0;
  const auto width = static_cast<int32_t>(guest_call_113(ctx, kStringWidth, {graphics, text}));
  // A width outside the range counts as unknown, so callers get 0 for a negative or very large
  // answer.
  return width >= 1 && width <= 399 ? width : 0;
}

uint32_t cui_guest_fn_address(int index) {
  return index >= 0 && index < int(std::size(kGuestFns)) ? kGuestFns[index] : 0;
}

bool cui_invoke_kind(int kind, uint32_t* address, int* argc) {
  if (kind < 0 || kind >= int(std::size(kInvokeKinds))) return false;
  *address = kInvokeKinds[kind].address;
  *argc = kInvokeKinds[kind].argc;
  return true;
}

uint64_t cui_guest_fn(GuestContext113* ctx, int index, int argc, const uint64_t* args) {
  const uint32_t address = cui_guest_fn_address(index);
  // Tested before the context, so an unknown index is logged even when no context exists.
  if (address == 0) {
    log_printf_113("cui: guest fn %d not known on 1.1.3 (a2b-2)\n", index);
    return 0;
  }
  if (ctx == nullptr) return 0;
  if (index == 2 && argc >= 2 && std::getenv("TRX_PADUI_LOG") != nullptr)
    log_printf_113("cui: ReserveSE(this %#llx, id %d)\n", static_cast<unsigned long long>(args[0]),
                   static_cast<int32_t>(static_cast<uint32_t>(args[1])));
  uint32_t words[8] = {};
  // The clamp keeps the copy inside words; a zero or negative argc calls with no arguments. Each
  // argument loses its high half: 0x100000011 becomes 0x11.
  const int n = argc < 1 ? 0 : (argc > 8 ? 8 : argc);
  for (int i = 0; i < n; ++i) words[i] = static_cast<uint32_t>(args[i]);
  return guest_call_113(ctx, address, static_cast<uint32_t>(n), words);
}

uint64_t cui_guest_fn(int index, int argc, const uint64_t* args) { return cui_guest_fn(current(), index, argc, args); }

void cui_hook_invoke(GuestContext113* ctx, int kind) {
  uint32_t address = 0;
  int argc = 0;
  if (!cui_invoke_kind(kind, &address, &argc)) {
    if (g_invoke_unknown < 8) {
      ++g_invoke_unknown;
      log_printf_113("cui: %s not implemented on 1.1.3 yet (a later Lb step)\n", "cui_hook_invoke");
    }
    return;
  }
  uint32_t words[9] = {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3]};
  // Words 0 to 3 are r0 to r3 and words 4 to 8 come from sp to sp + 16, the order in which a
  // 32-bit ARM call passes its arguments.
  for (int i = 0; i < 5; ++i) words[4 + i] = cui_load<uint32_t>(stack_word(ctx, i));
  // Kind 3 takes its ninth word from sp + 12, so it equals the eighth, and the word at sp + 16 is
  // not passed.
  if (kind == 3) words[8] = cui_load<uint32_t>(stack_word(ctx, 3));
  const uint64_t result = guest_call_113(ctx, address, static_cast<uint32_t>(argc), words);
  // The other kinds drop their result, so r0 stays as the hooked code left it.
  if (kind == 0) ctx->r[0] = static_cast<uint32_t>(result);
}

void cui_call_orig(GuestContext113* ctx, uint64_t address120) {
  const CtrlUiDrawSite* site = ctrlui_draw_site_113(address120);
  if (site == nullptr) {
    log_printf_113("cui: call_orig %#llx not known on 1.1.3\n", static_cast<unsigned long long>(address120));
    return;
  }
  uint32_t words[8] = {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3]};
  // Eight words are passed whatever the function takes: r0 to r3, then four from the stack.
  for (int i = 0; i < 4; ++i) words[4 + i] = cui_load<uint32_t>(stack_word(ctx, i));
  // The table holds an offset into the library; setting bit 0 makes the call enter in Thumb state.
  guest_call_113(ctx, kGuestLibraryBase + (site->site_113 | 1u), 8, words);
}

void cui_matrix_113(GuestContext113* ctx, uint32_t graphics, int flag) {
  if (flag == 0)
    enh_push_matrix_113(ctx, graphics);
  else
    enh_pop_matrix_113(ctx, graphics);
}

void cui_translate_113(GuestContext113* ctx, uint32_t graphics, float x, float y) {
  enh_translate_113(ctx, graphics, x, y, 0.0f);
}

uint64_t cui_return_address_113(int) { return 0; }
