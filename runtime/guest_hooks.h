// Hooks: how the host's features reach fixed points of translated game
// functions without changing the game's code. At such a point (a site) the
// translated code calls a dispatcher with its context and the site's image
// offset, behind the switch of the dispatcher's module.
//
// Two kinds of site:
// * entry site, result tested (HOOK_ENTRY): before a function's first
//   instruction; a nonzero result makes the function return at once with
//   x0 (x1, v0) as the hook left them, and the hook then leaves sp and the
//   preserved registers as they were. A zero result lets the function run,
//   with any argument register the hook changed.
// * observing site, result ignored (HOOK_OBSERVE): anywhere, entries
//   included.
// After either, the translated code reads every register from the context
// again.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/hook_switches.h"

struct GuestContext;

// A dispatcher. `site` is the image offset of the hooked point; only the
// int result (32 bits) is tested, and only at entry sites.
using GuestHookFn = int (*)(GuestContext* ctx, uint64_t site);

// ---- Dispatchers ---------------------------------------------------------------
// Every dispatcher has a slot; translated code calls through it. The two of
// this runtime (enh_hook_game, script_trace_hook) fill theirs themselves; the
// controller UI and enhancements install theirs at start-up. An empty slot
// answers 0.
enum class GuestHook : int {
  kEnhGame,
  kScriptTrace,
  kEnhLayout,
  kEnhText,
  kCtrlUi,
  kCtrlUiDraw,
  kInterp,
  kPadUiSlidePad,
  kTweakLevel,
  kSaveInfo,
  kPadUiMenuWidgetUpdate,
  kEnhTitle,
  kCount,
};
constexpr int kGuestHookCount = static_cast<int>(GuestHook::kCount);

extern std::atomic<GuestHookFn> guest_hook_slots[kGuestHookCount];
// Fills a slot (null empties it). Start-up, main thread.
void guest_hook_install(GuestHook hook, GuestHookFn fn);
// The dispatcher's name as the game-code conventions spell it ("enh_hook_game").
const char* guest_hook_name(GuestHook hook);

// A dispatcher as sites name it: its slot and its module's switch.
struct GuestHookSite {
  GuestHook hook;
  uint32_t switches;
};

namespace guest_hook_site {
inline constexpr GuestHookSite enh_hook_game{GuestHook::kEnhGame, kHookAlways};
inline constexpr GuestHookSite script_trace_hook{GuestHook::kScriptTrace, kHookSwitchScript};
inline constexpr GuestHookSite enh_layout_hook{GuestHook::kEnhLayout, kHookSwitchEnhance};
inline constexpr GuestHookSite enh_text_hook{GuestHook::kEnhText, kHookSwitchEnhance};
inline constexpr GuestHookSite ctrlui_hook{GuestHook::kCtrlUi, kHookSwitchCtrlUi};
inline constexpr GuestHookSite ctrlui_draw_hook{GuestHook::kCtrlUiDraw, kHookSwitchCtrlUi};
inline constexpr GuestHookSite interp_hook{GuestHook::kInterp, kHookSwitchInterp};
inline constexpr GuestHookSite padui_slidepad_hook{GuestHook::kPadUiSlidePad, kHookSwitchSlidePad};
inline constexpr GuestHookSite tweak_level_hook{GuestHook::kTweakLevel, kHookAlways};
inline constexpr GuestHookSite saveinfo_hook{GuestHook::kSaveInfo, kHookAlways};
inline constexpr GuestHookSite padui_menuwidget_update_hook{GuestHook::kPadUiMenuWidgetUpdate, kHookAlways};
inline constexpr GuestHookSite enh_title_hook{GuestHook::kEnhTitle, kHookAlways};
}  // namespace guest_hook_site

// Calls the dispatcher of a site when its switches allow: its result, 0 when
// switched off or not installed.
inline int guest_hook_call(GuestContext* ctx, GuestHook hook, uint32_t switches, uint64_t site) {
  if (!guest_hook_switch_on(switches)) return 0;
  GuestHookFn fn = guest_hook_slots[static_cast<int>(hook)].load(std::memory_order_relaxed);
  return fn != nullptr ? fn(ctx, site) : 0;
}

// ---- Placing sites in translated code ----------------------------------------------
// At a function's entry, result tested: the function returns at once when the
// dispatcher answers nonzero.
//   HOOK_ENTRY(ctx, enh_hook_game, kOffset);
#define HOOK_ENTRY(ctx, dispatcher, site) HOOK_ENTRY_WHEN(ctx, dispatcher, guest_hook_site::dispatcher.switches, site)
// The same behind other switches than the dispatcher's own (a mask of
// GuestHookSwitch bits, kHookAlways for none).
#define HOOK_ENTRY_WHEN(ctx, dispatcher, switches, site)                                           \
  do {                                                                                             \
    if (guest_hook_call((ctx), guest_hook_site::dispatcher.hook, (switches), (site)) != 0) return; \
  } while (0)
// Observing: anywhere, the result ignored.
//   HOOK_OBSERVE(ctx, script_trace_hook, kOffset);
#define HOOK_OBSERVE(ctx, dispatcher, site) \
  HOOK_OBSERVE_WHEN(ctx, dispatcher, guest_hook_site::dispatcher.switches, site)
#define HOOK_OBSERVE_WHEN(ctx, dispatcher, switches, site) \
  static_cast<void>(guest_hook_call((ctx), guest_hook_site::dispatcher.hook, (switches), (site)))

// ---- The dispatchers of this runtime ------------------------------------------------
// The entry hook of 27 game functions: the language pack's text swap, the
// rule sites, the checked save load and the Ogg read-ahead.
int enh_hook_game(GuestContext* ctx, uint64_t site);
// The observing hook of 6 game functions: script tags, the player position
// and the TRX_HOOKS traces. Always 0.
int script_trace_hook(GuestContext* ctx, uint64_t site);

// Every slot and switch back to the program-start state (tests).
void guest_hooks_reset_for_tests();
