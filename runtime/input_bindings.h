// Action bindings: which gamepad button and which keys drive each of the
// fourteen input actions, with their names for the settings file, the
// settings menu and the on-screen prompts, and the controls section of
// settings.ini.
#pragma once

#include <cstdio>

constexpr int kInputActionCount = 14;  // up down left right a b x l r start y menu ff run
constexpr int kInputButtonLeftTrigger = 100;
constexpr int kInputButtonRightTrigger = 101;

// Key-name callbacks of the window layer (SDL's key names).
using InputKeyNameFn = const char* (*)(int scancode);
using InputKeyCodeFn = int (*)(const char* name);

void input_bindings_reset();
int input_action_for_key(int scancode);
int input_action_for_button(int button);
int input_default_action_for_button(int button);
void input_bind_pad_button(int action, int button);
void input_bind_key(int action, int slot, int scancode);
const char* input_action_display_name(int action);
const char* input_action_settings_name(int action);  // "up" ... "run", "" above 13
const char* input_button_name(int button);
void input_key_name_callbacks_set(InputKeyNameFn name_of, InputKeyCodeFn code_of);
const char* input_key_name(int scancode);
int input_row_button_glyph(int row);
int input_button_glyph(int button);
const char* input_row_key_name(int row);
int input_controls_read(const char* key, const char* value);
void input_controls_write(FILE* file);

// The bound button (-1 none) and keys (0 none) of an action; -1 / 0 above 13.
int input_binding_button(int action);
int input_binding_key(int action, int slot);

// The stick dead zone of the settings file: percent, 10..50 in steps of 5.
int input_stick_deadzone_percent();
void input_stick_deadzone_percent_set(int percent);
