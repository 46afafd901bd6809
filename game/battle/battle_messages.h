// The battle's two message windows as records inside BattleClass: the top
// banner (+31852) and the bottom text window (+32120), with the offsets of
// the three screen-effect records (game/battle/screen_effect.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/screen_effect.h"
#include "runtime/guest.h"

struct TopMessageWork {
  uint8_t active;
  char text[256];
  uint8_t pad0[3];
  // > 0 steps left; 0 open; -1 no limit; -2 closes at the next release of
  // touch 0; -3 or less counts up to -2.
  int32_t timer;
  int32_t icon;  // UI icon before the text; 0 or less none
};
static_assert(offsetof(TopMessageWork, text) == 1);
static_assert(offsetof(TopMessageWork, timer) == 260);
static_assert(offsetof(TopMessageWork, icon) == 264);
static_assert(sizeof(TopMessageWork) == 268);

struct BottomMessageWork {
  uint8_t active;
  uint8_t finished;  // every line paged through
  uint8_t pad0[6];
  uint64_t lines;  // char*[line_count], memory-list type 5
  int32_t line_count;
  int32_t first_line;  // top line shown; paging adds 4
  uint8_t frame[8];
  int32_t style;
  int32_t blink;  // steps; bit 3 moves the arrow
  int32_t spare;
  int32_t wait;  // steps before the arrow shows and paging is accepted
  uint8_t more_always;
  uint8_t pad1[3];
  int32_t result;
};
static_assert(offsetof(BottomMessageWork, lines) == 8);
static_assert(offsetof(BottomMessageWork, line_count) == 16);
static_assert(offsetof(BottomMessageWork, first_line) == 20);
static_assert(offsetof(BottomMessageWork, frame) == 24);
static_assert(offsetof(BottomMessageWork, style) == 32);
static_assert(offsetof(BottomMessageWork, blink) == 36);
static_assert(offsetof(BottomMessageWork, wait) == 44);
static_assert(offsetof(BottomMessageWork, more_always) == 48);
static_assert(offsetof(BottomMessageWork, result) == 52);
static_assert(sizeof(BottomMessageWork) == 56);

inline constexpr uint64_t kTopMessageAt = 31852, kBottomMessageAt = 32120;
inline constexpr uint64_t kScreenEffectBgAt = 80, kScreenEffectBackAt = 124, kScreenEffectFrontAt = 168;

// The records over BattleClass's named fields.
static_assert(offsetof(BattleClass, top_message_shown) == kTopMessageAt);
static_assert(offsetof(BattleClass, top_message) == kTopMessageAt + offsetof(TopMessageWork, text));
static_assert(offsetof(BattleClass, top_message_timer) == kTopMessageAt + offsetof(TopMessageWork, timer));
static_assert(offsetof(BattleClass, top_message_word) == kTopMessageAt + offsetof(TopMessageWork, icon));
static_assert(offsetof(BattleClass, bottom_active) == kBottomMessageAt);
static_assert(offsetof(BattleClass, bottom_paged) == kBottomMessageAt + offsetof(BottomMessageWork, finished));
static_assert(offsetof(BattleClass, bottom_lines) == kBottomMessageAt + offsetof(BottomMessageWork, lines));
static_assert(offsetof(BattleClass, bottom_line_count) == kBottomMessageAt + offsetof(BottomMessageWork, line_count));
static_assert(offsetof(BattleClass, bottom_first) == kBottomMessageAt + offsetof(BottomMessageWork, first_line));
static_assert(offsetof(BattleClass, bottom_steps) == kBottomMessageAt + offsetof(BottomMessageWork, blink));
static_assert(offsetof(BattleClass, bottom_wait) == kBottomMessageAt + offsetof(BottomMessageWork, wait));
static_assert(offsetof(BattleClass, action_flags) == kBottomMessageAt + sizeof(BottomMessageWork));
static_assert(offsetof(BattleClass, screen_effect) == kScreenEffectBgAt);
static_assert(kScreenEffectBackAt == kScreenEffectBgAt + sizeof(ScreenEffectWork));
static_assert(kScreenEffectFrontAt == kScreenEffectBackAt + sizeof(ScreenEffectWork));
static_assert(offsetof(BattleClass, tint) == kScreenEffectFrontAt + sizeof(ScreenEffectWork));

inline TopMessageWork* top_message_of(uint64_t battle) { return guest_ptr<TopMessageWork>(battle + kTopMessageAt); }
inline BottomMessageWork* bottom_message_of(uint64_t battle) {
  return guest_ptr<BottomMessageWork>(battle + kBottomMessageAt);
}
