// A prompt source of six entries with host texts outside battle (A, B, X,
// L without text, R, Y highlighted), for the prompt bar's frame and
// benchmark without a game.
#pragma once

#include "enhance/padui_prompt.h"

namespace prompt_bar_source {

inline int six_entries(PromptEntry* e, int capacity) {
  static const PromptEntry kSix[6] = {
      {kPromptA, 0, 0, 0, "Confirm"}, {kPromptB, 0, 0, 0, "Back"},   {kPromptX, 0, 0, 0, "Sort"},
      {kPromptL, 0, 0, 0, nullptr},   {kPromptR, 0, 0, 0, "Switch"}, {kPromptY, 0, 1, 0, "Details"},
  };
  const int n = capacity < 6 ? capacity : 6;
  for (int i = 0; i < n; ++i) e[i] = kSix[i];
  return n;
}
inline bool no() { return false; }
inline int window_right(int w, int) { return w; }
inline int no_inset() { return 0; }

inline constexpr PadUiPromptSource kSixEntries = {six_entries, nullptr, nullptr,      no,
                                                  no,          nullptr, window_right, no_inset};

}  // namespace prompt_bar_source
