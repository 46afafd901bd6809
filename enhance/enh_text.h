// The wide-text hooks: enh_text_hook widens the field's and the battle's
// message windows and reflows their texts, shifts the battle's enemies and
// scripted moves with the enemy shift, moves touches, scroll limits, menu
// widgets and the world map into the wider picture; enh_title_hook takes the
// title screen's corner button away. Both are dispatchers
// (enhance/hook_dispatchers.h). Main thread.
#pragma once

#include <cstdint>

constexpr int32_t kFieldTextBuffer = 4096, kBattleTextBuffer = 2048, kDrawTextBuffer = 1024;
constexpr int32_t kMessageMarks = 64, kMessageLinesMax = 255;

struct EnhTextState {
  // The x margin of the current field and battle message; -1 for none.
  int32_t field_shift = -1;
  int32_t battle_shift = -1;
  // The paragraph marks of the current field message.
  uint8_t marks[kMessageMarks] = {};
  int32_t mark_count = 0;
  // The page layout being built and the old lines it keeps.
  int32_t page_starts[kMessageLinesMax] = {};
  uint8_t kept[256] = {};
  // The reflowed texts handed to the game, and the zeroed buffer of the
  // field's typed line.
  char field_text[kFieldTextBuffer] = {};
  char battle_text[kBattleTextBuffer] = {};
  char draw_text[kDrawTextBuffer] = {};
  bool draw_text_handed = false;
  // The battle draw's frame widening limited to 16:9.
  bool limited_widening = false;
  // The card game's touch x offset.
  float card_offset = 0.0f;
  // The world map's matrix pushed for its draw.
  bool world_map_matrix = false;
};

extern EnhTextState g_enh_text;

// Back to the program-start state (tests).
void enh_text_reset_for_tests();
