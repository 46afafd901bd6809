/* A stand-in for the game's library: the JNI entry points the loaders look
   for and a little code and data. ENTRY_POINTS selects how many are defined
   (4: the 1.2.0 set, 6: the 1.1.3 set, 3: one missing). */
#ifndef ENTRY_POINTS
#define ENTRY_POINTS 4
#endif

int game_counter = 3;
static int game_scale(int v) { return v * game_counter; }

int Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init(void* env, void* activity) { return game_scale(1); }
void Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_render(void* env, void* activity) { ++game_counter; }
void Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_sizeChange(void* env, void* activity, int w, int h) {
  game_counter = w + h;
}
#if ENTRY_POINTS >= 4
void Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch(void* env, void* activity, int action,
                                                                    int pointer) {
  game_counter += action + pointer;
}
#endif
#if ENTRY_POINTS >= 6
void Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_pause(void* env, void* activity) { game_counter = 0; }
void Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_resume(void* env, void* activity) { game_counter = 1; }
#endif
