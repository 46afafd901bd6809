// The 1.2.0 game's prompt entries, battle target box and title prompt
// anchor, and their source for the prompt bar. Main thread.
#pragma once

#include "enhance/padui_prompt.h"

// The entries of the current screen (up to capacity); 0 when the capacity is
// at most 5.
int padui_prompt_entries(PromptEntry* entries, int capacity);
// While the game is up and the look active: {L} and {R, 448} after count.
void padui_prompt_add_lr(PromptEntry* entries, int* count, int capacity);
// On the battle target screen with a choice or a side to name: the target
// area's origin in window pixels with them.
bool padui_target_prompt_state(PadUiTargetPrompt* out);
// The title prompt's one-shot anchor in game units, and its taking in
// window pixels (x, y, w, h), which clears it.
void padui_prompt_anchor_set(float x, float y, float w, float h);
bool padui_prompt_anchor_take(int width, int height, int rect[4]);
// Hands these to the prompt bar.
void padui_prompts_install();
// The same with another engine's entries function (which binds its release
// before it reads).
void padui_prompts_install_with(int (*entries)(PromptEntry* entries, int capacity));
