// The game bridge: plays the part of the game's Java activity. It prepares
// the folders the game expects, loads the game library, builds the JNI
// environment and the main guest thread, runs the library's initialisers,
// finds the four JNI entry points and from then on calls them: sizeChange
// when the drawable size changes, init once, render every host frame (more
// than once under fast-forward) and touch for every touch event. It also
// pauses and resumes the game's sound. Main thread, main guest context.
#pragma once

#include <cstdint>

struct GuestContext;

// The entry points' exact dynamic-symbol names.
constexpr const char* kGameSizeChangeSymbol = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_sizeChange";
constexpr const char* kGameInitSymbol = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init";
constexpr const char* kGameRenderSymbol = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_render";
constexpr const char* kGameTouchSymbol = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch";

// Image offsets of the game's sound pause and resume (static functions).
constexpr uint64_t kSoundCtrlSuspend = 0x419f3c;
constexpr uint64_t kSoundCtrlResume = 0x419f7c;

// The size a save copied into place by "--save" should have.
constexpr uint64_t kSaveFileSize = 260000;

struct GameBridge {
  GuestContext* main_context;                            // current on the main thread
  uint64_t env;                                          // the JNIEnv the game receives first
  uint64_t activity;                                     // the MainActivity object handle it receives second
  uint64_t size_change, init, render, touch;             // guest addresses of the entry points
  void (*touch_callback)(int action, float x, float y);  // guest_touch_callback, for the pad UI
};
const GameBridge& guest_bridge();

// 0 when the game is ready to be called; 1 when the library could not be
// loaded or has unresolved imports (the caller ends the program with exit
// code 1). A save folder that cannot be used ends the program with its error
// (exit code 1); every other failure is fatal.
int guest_game_start(const char* library, const char* data_file, const char* raw_folder);

// The scripted-run option "--save": a save file copied to "<files>/save.bin"
// by the next game start (null or empty: none).
void guest_save_file_set(const char* path);

// The fixed rand override of the scripted input, turned on by guest_init
// when TRX_RAND_FIXED begins with "1". Empty: nothing is turned on.
void guest_rand_fixed_set(void (*enable)());

// Tells the pad UI the drawable size, then calls sizeChange(env, activity, w, h).
void guest_size_change(int width, int height);
// Calls init(env, activity); the game's x0.
uint64_t guest_init();
// One game frame: the render call (more than once under fast-forward, only
// the last one's drawing kept) with the per-frame steps around it, then the
// frame count, the JNI clean-up and statistics.
void guest_frame();
// One touch in window pixels (action 0 press, 1 move, 2 release), remapped
// for whole-number scaling; the game's x0.
uint64_t guest_touch(int action, int pointer, float x, float y);
// guest_touch with pointer 0: the pad UI's tap function.
void guest_touch_callback(int action, float x, float y);
// SoundCtrlClass::Suspend / ::Resume on the main context.
void guest_suspend();
void guest_resume();
// The Java activity's back key. Nothing calls it in this build.
void guest_back_key();

// The bridge's context, JNI pair and entry points as given, without loading a
// library: tests that drive the game's own entry points on a synthetic image.
void guest_bridge_set_for_tests(const GameBridge& bridge);
// Frees the main context and forgets the entry points, the "--save" file and
// the rand slot (tests).
void guest_bridge_reset_for_tests();
