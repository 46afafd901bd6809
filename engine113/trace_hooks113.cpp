/*
 * Logs the calls of chosen guest functions, and can supply the results of the guest's random
 * function, through hooks on fixed guest addresses. script_install_trace_hooks picks the hooks
 * from environment variables and the script's force-back frame; after that the handlers run on the
 * guest's calls and get its registers in ctx. The pre handlers at most read and log, while the
 * replace handlers choose by their result whether the original still runs. The handlers share
 * g_trace, which carries the generator, the forced results given and the last logged position from
 * call to call.
 */
#include "engine113/trace_hooks113.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/libc113.h"
#include "engine113/log113.h"
#include "engine113/script113.h"
#include "engine113/threads113.h"

namespace {

constexpr uint32_t kRand = 0x100CA628;
constexpr uint32_t kLoadSaveFile = 0x1007CF4C;
constexpr uint32_t kMoveCharaControl = 0x100A5AB8, kBattleMenuMain = 0x1008BF90;
constexpr uint32_t kGetStringWidth = 0x100750C8, kDrawImageEx = 0x1007451C;
constexpr uint64_t kBattleMenuQuiet = 120;  // frames without a call before the next is logged

struct TraceState {
  uint32_t state = 1;  // the fixed generator
  uint32_t logged = 0;
  int forced = 0;  // force-back results given (0..2)
  // The last position logged; a first position of (-1, -1) would count as unchanged and not be
  // logged.
  int32_t x = -1, y = -1;
  bool menu_seen = false;
  uint64_t menu_frame = 0;
};
TraceState g_trace;

unsigned long long frame() { return static_cast<unsigned long long>(guest_frame_counter_113()); }

struct Probe {
  uint32_t address;
  // Counts `this` as well: 9 logs a1 to a8.
  uint32_t args;
  const char* name;
};
constexpr Probe kProbes[] = {
    {0x100A0CD0, 9, "FieldClass::SetMapChange"},     {0x100A1E62, 6, "FieldClass::SetMapChangeLoad"},
    {0x1007DE2C, 1, "BattleClass::InitAppearEnemy"}, {0x100A1EE6, 2, "FieldClass::SetNextMode"},
    {0x100A1F64, 6, "FieldClass::LoadMap"},          {0x1009D4E8, 2, "BattleClass::LoadFormation"},
};

// Builds the whole line first and logs it in one call. The hook's value is the probe's args count,
// and the offset from the game object shows as 0 while there is no such object.
void probe(GuestContext113* ctx, uint32_t address, uint64_t value) {
  const uint32_t game = guest_game_class_113();
  std::string line;
  char part[160];
  std::snprintf(part, sizeof part, "[hook] %s frame %llu: this %#x (GameClass+%#x)", jit_hook_name(address), frame(),
                ctx->r[0], game != 0 ? ctx->r[0] - game : 0);
  line += part;
  for (uint32_t n = 1; n < value; ++n) {
    std::snprintf(part, sizeof part, " a%u %d", n, static_cast<int32_t>(guest_arg_113(ctx, n)));
    line += part;
  }
  std::snprintf(part, sizeof part, " lrand48 %llu\n", static_cast<unsigned long long>(libc_lrand48_state_113()));
  line += part;
  log_printf_113("%s", line.c_str());
}

void nothing(GuestContext113*, uint32_t, uint64_t) {}
// Leaves the registers alone and lets the original run, so only the cost of the hook's decision is
// added.
int return_at_once(GuestContext113*, uint32_t, uint64_t) { return kJitHookRunOriginal; }

// The text at a guest address when it is printable ASCII up to its zero (or
// its first 64 bytes); else "?".
std::string shown(uint32_t address) {
  // Registers may hold plain numbers instead of pointers. The upper bound also keeps address + i
  // from wrapping.
  if (address < 0x10000000u || address > 0xEFFFFFFFu) return "?";
  std::string text;
  for (uint32_t i = 0; i < 64; ++i) {
    // Checked per byte, since a short text may end just before unreadable memory.
    if (!guest_range_ok_113(address + i, 1)) return "?";
    const uint8_t c = guest_load_113<uint8_t>(address + i, "loadSaveFile(probe)");
    if (c == 0) break;
    if (c < 32 || c > 126) return "?";
    text += static_cast<char>(c);
  }
  return text;
}

int save_probe(GuestContext113* ctx, uint32_t, uint64_t) {
  log_printf_113("[hook] loadSaveFile frame %llu: r0 %#x '%s' r1 %#x '%s' r2 %#x lr %#x\n", frame(), ctx->r[0],
                 shown(ctx->r[0]).c_str(), ctx->r[1], shown(ctx->r[1]).c_str(), ctx->r[2], ctx->r[14]);
  return kJitHookRunOriginal;
}

bool has(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

}  // namespace

// Answers Rand(n) without the original. From state 1 the first step gives 1103527590, whose bits
// 16 to 30 are 16838, so Rand(100) is 38. For n of 0 or 1 the result is 0 and the state does not
// advance, which also avoids a division by zero.
int trace_rand_fixed_113(GuestContext113* ctx, uint32_t, uint64_t) {
  const uint32_t n = ctx->r[1];
  uint32_t result = 0;
  if (n >= 2) {
    g_trace.state = g_trace.state * 1103515245u + 12345u;
    result = ((g_trace.state >> 16) & 0x7FFFu) % n;
  }
  // The number counts logged calls only, as it is raised inside the log call.
  if (std::getenv("TRX_RAND_LOG") != nullptr)
    log_printf_113("rand-fixed %u: Rand(%u) -> %u frame %llu lr %08x\n", ++g_trace.logged, n, result, frame(),
                   ctx->r[14]);
  ctx->r[0] = result;
  ctx->r[1] = 0;
  return kJitHookReturn;
}

int trace_force_back_113(GuestContext113* ctx, uint32_t, uint64_t) {
  const int from = script_force_back();
  // A negative frame means off and must be tested before the cast, which would turn it into a huge
  // frame number. Only calls with 256 use up one of the two forced results.
  if (g_trace.forced >= 2 || from < 0 || guest_frame_counter_113() < static_cast<uint64_t>(from) || ctx->r[1] != 256)
    return kJitHookRunOriginal;
  ++g_trace.forced;
  ctx->r[0] = 255;
  ctx->r[1] = 0;
  log_printf_113("force-back: Rand(256) -> 255 (%d of 2) at frame %llu\n", g_trace.forced, frame());
  return kJitHookReturn;
}

void trace_position_113(GuestContext113* ctx, uint32_t, uint64_t) {
  const uint32_t chara = ctx->r[1];
  if (chara == 0) return;
  const int32_t x = guest_load_113<int32_t>(chara + 0x0C, "pos"), y = guest_load_113<int32_t>(chara + 0x10, "pos");
  if (x == g_trace.x && y == g_trace.y) return;
  g_trace.x = x;
  g_trace.y = y;
  log_printf_113("[pos] frame %llu player (%d, %d)\n", frame(), x, y);
}

void trace_battle_menu_113(GuestContext113*, uint32_t, uint64_t) {
  const uint64_t now = guest_frame_counter_113();
  // menu_seen lets the first call through even in an early frame. Every call renews menu_frame, so
  // a menu called each frame is logged once: after a call in frame 100, one in 220 is silent and
  // one in 221 is logged.
  if (!g_trace.menu_seen || now - g_trace.menu_frame > kBattleMenuQuiet)
    log_printf_113("[pos] frame %llu BattleMenuMain\n", static_cast<unsigned long long>(now));
  g_trace.menu_seen = true;
  g_trace.menu_frame = now;
}

// The fixed generator wins over force-back, as both replace the same function. Neither depends on
// TRX113_HOOKS, whose words are found as substrings: "decidehot" also matches "decide" and "hot",
// hence the exclusion in the last test.
void script_install_trace_hooks() {
  const char* fixed = std::getenv("TRX113_RAND_FIXED");
  if (fixed != nullptr && fixed[0] == '1') {
    jit_hook_replace(kRand, trace_rand_fixed_113, 0, "GameClass::Rand(fixed)");
    log_printf_113("rand-fixed: on (GameClass::Rand = fixed LCG)\n");
  } else if (script_force_back() >= 0) {
    jit_hook_replace(kRand, trace_force_back_113, 0, "GameClass::Rand(force-back)");
  }
  const char* words = std::getenv("TRX113_HOOKS");
  if (words == nullptr) return;
  if (has(words, "probe")) {
    for (const Probe& p : kProbes) jit_hook_pre(p.address, probe, p.args, p.name);
    jit_hook_pre(kRand, nothing, 0, "GameClass::Rand");
  }
  if (has(words, "pos")) {
    jit_hook_pre(kMoveCharaControl, trace_position_113, 0, "FieldClass::MoveCharaControl");
    jit_hook_pre(kBattleMenuMain, trace_battle_menu_113, 0, "BattleClass::BattleMenuMain");
  }
  if (has(words, "saveprobe")) jit_hook_replace(kLoadSaveFile, save_probe, 0, "loadSaveFile(probe)");
  if (has(words, "decide")) {
    jit_hook_replace(kRand, return_at_once, 0, "GameClass::Rand(decide)");
    jit_hook_replace(kGetStringWidth, return_at_once, 0, "KelGraphics3D::GetStringWidth(decide)");
    if (has(words, "decidehot"))
      jit_hook_replace(kDrawImageEx, return_at_once, 0, "KelGraphics3D::DrawImageEx(decide)");
  }
  if (has(words, "hot") && !has(words, "decidehot")) {
    jit_hook_pre(kDrawImageEx, nothing, 0, "KelGraphics3D::DrawImageEx");
    jit_hook_pre(kGetStringWidth, nothing, 0, "KelGraphics3D::GetStringWidth");
  }
}

#if TRX_TEST_HOOKS
// Restarts the random sequence and allows two forced results again; installed hooks stay.
void trace_hooks_reset_for_tests_113() { g_trace = TraceState{}; }
#endif
