// Input state: the eleven pad actions (up, down, left, right, a, b, x, l, r,
// start, y) as held by each input source, with fresh-press counts for the
// pad UI; the left stick as a d-pad; the right stick; up to four gamepads'
// sticks and analogue triggers; the walk direction from the d-pad keys or
// the left stick; the settings menu's stick keys; and the small helpers of
// the event loop. The event loop and scripted runs write it, the pad UI and
// the controller look read it. Main thread.
#pragma once

#include <cstdint>

constexpr int kPadActionCount = 11;  // actions 0..10 of the bindings
constexpr int kPadSourceCount = 4;   // 0 keyboard, 1 gamepad, 2 script, 3 left stick
constexpr int kPadSlotCount = 4;

struct PadState {
  uint32_t held[kPadSourceCount];        // per source, a bit per action that is held
  int32_t presses[kPadActionCount];      // fresh presses not yet taken by the pad UI
  int32_t hold_frames[kPadActionCount];  // frames since the last fresh press (pad UI)
  int32_t last_source[kPadActionCount];  // source of the last fresh press
  float right_stick[2];                  // x, y, each at least -1
  uint32_t right_stick_keys[4];          // I, K, J, L held as up, down, left, right
  int32_t stick_direction;               // action 0..3 the left stick holds, -1 none
};

// The one pad state; the pad UI takes the press counts and counts the hold
// frames here.
PadState& input_pad_state();

// Sets (down) or clears an action's bit of a source (0..3, action 0..10;
// others are ignored). A press tells the controller look first and is fresh
// when no source held the action. The d-pad actions of sources 0..2 also
// drive the walk keys, except that no press feeds them while the legend
// handler is installed (runtime/input_seams.h).
void input_pad_button_set(int source, int action, int down);
// The left stick (-1..1, y down) as a d-pad of source 3: a direction
// engages at 0.5 and holds down to 0.35. Also the walk's stick.
void input_stick_dpad_set(float x, float y);
void input_right_stick_set(float x, float y);
// Slot 0 I (up), 1 K (down), 2 J (left), 3 L (right); other slots are ignored.
void input_right_stick_key_set(int slot, int held);
// Releases everything held (the game is suspended).
void input_reset();

// ---- Gamepads ------------------------------------------------------------------

// Stores one left-stick axis (0 x, 1 y) of a pad and writes the longest stick
// of all active pads to the outs (unchanged when none is active). A
// negative pad id or another axis is ignored.
void input_pad_stick_axis(int32_t pad_id, int axis, float value, float* out_x, float* out_y);
// A trigger (0 left, 1 right) of a pad at a raw value 0..32767: 1 when some
// pad now holds it and none did, 0 when no pad holds it any more, -1 when
// that did not change.
int input_pad_trigger(int32_t pad_id, int trigger, int32_t raw);
// The pad is gone: bit value 1 when the left trigger was held and no pad
// holds it now, 2 likewise for the right.
int input_pad_removed(int32_t pad_id);

// Scripted runs: only virtual pads may be opened.
void input_set_virtual_pads_only(bool on);
// Whether a newly added pad may be opened: with virtual pads only, a real
// pad is refused, logged the first time its id is seen. pad_id is the
// joystick instance id, name may be null. The host asks with SDL's device
// index (input_gamepad_allowed, runtime/input_router.h).
int input_gamepad_allowed_pad(int32_t pad_id, bool is_virtual, const char* name);

// ---- Helpers of the event loop ---------------------------------------------------

// 1 for a call within 2,000 ms of the remembered first one (which is then
// forgotten); otherwise remembers now and gives 0. With skip set, 0 and no change.
int input_second_press_2s(uint64_t now_ms, int skip);

// The settings menu's stick keys: the left stick as up (-y), down (y), left
// (-x) and right (x) keys with their state in keys[4]; each change is
// reported as changed(key 0..3, pressed, user).
using InputStickKeyFn = void (*)(int key, int pressed, void* user);
void input_stick_menu_keys(float x, float y, int keys[4], InputStickKeyFn changed, void* user);

// The stick dead zone, clamped to 0.05..0.55; returns the value stored.
float input_stick_deadzone_set(float fraction);
float input_stick_deadzone();

// ---- Walk ------------------------------------------------------------------------

// The game's direction key bit of the walk (0x80000 down, 0x40000 right,
// 0x20000 up, 0x10000 left), 0 when not walking.
uint32_t input_walk_key_bit();
// 1 when walking, with the slide pad's direction (1 up, 2 down, 4 left,
// 8 right), corner (10 down-right, 9 up-right, 5 up-left, 6 down-left, 0 none)
// and magnitude (outs may be null); logs each new direction and corner.
int input_walk_calc_dir(int32_t frame, int32_t* out_direction, int32_t* out_corner, float* out_magnitude);

// The walk as it stands: its vector (unit length, y down), magnitude and
// angle (0 down, 90 right, 180 up, 270 left).
struct InputWalkVector {
  bool walking;
  float x, y, magnitude;
  int32_t angle;
};
InputWalkVector input_walk_vector();

struct InputWalkState {
  uint32_t keys[3];  // per source 0..2: 1 up, 2 down, 4 left, 8 right
  int32_t order[4];  // per direction, the sequence number of its last fresh press
  int32_t sequence;
  float stick[2];     // the left stick's last x, y
  uint32_t active;    // a walk key is held or the stick is outside the dead zone
  int32_t logged[2];  // direction and corner last logged, -1 none
  float dead_zone;
};
const InputWalkState& input_walk_state();

// Everything here back to its program-start state.
void input_state_reset_for_tests();
