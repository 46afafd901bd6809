// The 1.1.3 game inside trx113: its start (guest memory, the main guest
// context, the Java environment, the library with its hooks and
// initialisers, the six JNI entry points), the operations the frame loops
// call for each game event, the clocks of the shared code, the play-time
// counter and the settings start-up. Everything runs on the main thread with
// the main guest context.
#pragma once

#include <cstdint>

// GameClass (1.1.3 layout): the object behind the pointer held at the
// address in kGame113AppObjectWord.
constexpr uint32_t kGameClassPlayTime113 = 0x191B8;  // u64
constexpr uint32_t kGameClassField113 = 0x32C08;
constexpr uint32_t kGameClassScenario113 = 0x3EF54;
constexpr uint32_t kGameClassBattle113 = 0x40518;

// 0 started, 1 failed. An unusable save folder and a missing entry point
// end the program.
int guest_game_start_113(const char* library_path, const char* data_path, const char* raw_folder, int width,
                         int height);
void guest_size_change_113(int width, int height);
void guest_suspend_113();
void guest_resume_113();
// One game frame: the render entry point once, or twice under 3x and 4x
// fast-forward (the first run's drawing dropped).
void guest_frame_113();
// The lockstep tick under the fixed clock, else the frame counter + 1.
void guest_frame_end_113();
// action 0 down, 1 move, 2 up; drawable pixels.
void guest_touch_113(int action, float x, float y);
// The point the game should get for a touch at (x, y) on a drawable of that
// size: moved from the whole-number scale to the fit scale when the picture
// is drawn at a whole-number scale of at least 2.
void guest_touch_map_113(int width, int height, float* x, float* y);

// The GameClass object; 0 before the game made it.
uint32_t guest_game_class_113();

// The main guest thread's context; guest_call_113 on it.
struct GuestContext113;
GuestContext113* guest_main_context_113();
uint64_t guest_call_main(uint32_t address, uint32_t count, const uint32_t* args);

// The settings start-up of trx113 (once).
void settings_start_113();
// The save folder: TRX113_DATA, else "trx-data" in the working folder (as
// the 1.2.0 program's developer run).
const char* guest_data_folder_113();

double clock_ms_113();
int64_t tweak_clock_ns_113();
bool tweak_play_time_read_113(uint64_t* out);
void tweak_play_time_write_113(uint64_t value);
void enh_widescreen_forward_113(float aspect);
