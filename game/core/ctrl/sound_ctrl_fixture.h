// The game sound control's tests on the game object: its file manager over a
// pack the test serves, its sound manager and sound-data manager made as the
// last boot step makes them, the fixed clock and the OpenSL mixer; each frame
// the requests take effect. Shared by every test that listens to the game.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_provider.h"
#include "runtime/fixed_clock.h"
#include "runtime/game_object.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/opensl.h"
#include "runtime/opensl_kernel.h"
#include "support/game_object_fixture.h"
#include "support/opensl_game.h"
#include "support/sound_fixture.h"

namespace sound_ctrl_fixture {

namespace sf = sound_files;

inline constexpr int kRate = 48000;
inline constexpr int kFrameSamples = kRate / 60;  // mixed frames per game frame
inline constexpr uint64_t kEpochMs = 1700000000000ull;
inline constexpr uint64_t kFirstFrame = 600;

// A short mono WAV of a constant level.
inline std::string wav_of(double seconds, int16_t level) {
  return sf::wav(std::vector<int16_t>(static_cast<size_t>(seconds * kRate), level), 1, kRate);
}
inline std::string sound_file(int kind, int id, const char* suffix = "") {
  char name[64];
  std::snprintf(name, sizeof name, "sound/snd%02d_%03d%s", kind, id, suffix);
  return name;
}
// A loop-table file: the big-endian count, then the given bytes.
inline std::string loop_file(int count, const std::string& entries) {
  std::string s;
  s.push_back(static_cast<char>((count >> 8) & 0xff));
  s.push_back(static_cast<char>(count & 0xff));
  return s + entries;
}

// The game object's sound: its file manager over a pack the test serves,
// its sound manager (3 sources, 6 buffers) and sound-data manager (8
// slots) made as the last boot step makes them, engineReady set, the sound
// controller initialised; the fixed clock at frame 600.
class SoundCtrlTest : public SoundTestOn<GameObjectTest> {
 protected:
  void SetUp() override {
    SoundTestOn<GameObjectTest>::SetUp();
    libc_fixed_clock_enable();
    libc_fixed_clock_set_frame(frame_);
    call(KelFileManager_Initialize, {game_files()});
    call(SoundCtrlClass_Init, {ctrl_addr()});
    call(KelSoundDataManager_Initialize, {at(game().sound_data_manager)});
    ASSERT_EQ(call(KelSoundDataManager_Create, {at(game().sound_data_manager), 8}) & 0xff, 1u);
    ASSERT_EQ(call(KelSoundManager_Initialize, {sound_manager_addr(), 3, 6}) & 0xff, 1u);
    game().engine_ready = 1;
  }
  void TearDown() override {
    call(KelSoundManager_Release, {sound_manager_addr()});
    call(KelSoundDataManager_Release, {at(game().sound_data_manager)});
    call(SoundCtrlClass_FreeResourceSound, {ctrl_addr()});
    call(FREE_, {ctrl().bgm_loop_table});
    call(KelFileManager_Release, {game_files()});
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    SoundTestOn<GameObjectTest>::TearDown();
  }

  uint64_t ctrl_addr() { return guest_addr(&game().sound_ctrl); }
  SoundCtrlClass& ctrl() { return game().sound_ctrl; }
  uint64_t game_files() { return guest_addr(&game().file_manager); }
  uint64_t sound_manager_addr() { return guest_addr(&game().sound_manager); }
  KelSoundSource& source(int t) { return guest_ptr<KelSoundSource>(game().sound_manager.sources)[t]; }
  OpenSlObject* player(int t) { return source(t).player != 0 ? guest_ptr<OpenSlObject>(source(t).player) : nullptr; }
  void serve_game(const std::vector<PackFile>& files) { serve(files, game_files()); }

  // The requests, as the game's code posts them.
  void reserve_bgm(int id, bool force = false) {
    call(SoundCtrlClass_ReserveBGM, {ctrl_addr(), static_cast<uint32_t>(id), force});
  }
  void reserve_jingle(int id) { call(SoundCtrlClass_ReserveJINGLE, {ctrl_addr(), static_cast<uint32_t>(id)}); }
  void reserve_se(int id) { call(SoundCtrlClass_ReserveSE, {ctrl_addr(), static_cast<uint32_t>(id)}); }
  void reserve_se2(int id) { call(SoundCtrlClass_ReserveSE2, {ctrl_addr(), static_cast<uint32_t>(id)}); }
  void stop(int track, bool forget) { call(SoundCtrlClass_Stop, {ctrl_addr(), static_cast<uint32_t>(track), forget}); }
  void fade_set(int mode, int length) {
    call(SoundCtrlClass_BGMFadeSet, {ctrl_addr(), static_cast<uint32_t>(mode), static_cast<uint32_t>(length)});
  }
  bool read_resource_sound() { return (call(SoundCtrlClass_ReadResourceSound, {ctrl_addr()}) & 0xff) != 0; }

  // The next game frame: the clock moves on by a frame, the sound of the
  // last one is mixed (when asked), and the frame's requests take effect.
  std::vector<int16_t> frame(bool mixing = false) {
    std::vector<int16_t> heard;
    if (mixing) heard = sltest::mix(kFrameSamples);
    ++frame_;
    libc_fixed_clock_set_frame(frame_);
    call(SoundCtrlClass_SyncUpdate, {ctrl_addr()});
    return heard;
  }
  int frame_number() const { return static_cast<int>(frame_ - kFirstFrame); }

  static std::string flags(const uint8_t (&f)[3]) {
    std::string s;
    for (uint8_t b : f) s += b != 0 ? '1' : '-';
    return s;
  }
  // What track t's source plays: its sound, since which frame, its player's state.
  std::string track_state(int t) {
    const OpenSlObject* p = player(t);
    if (p == nullptr || source(t).list == 0) return "-";
    const KelSoundBuffer* b = guest_ptr<KelSoundBuffer>(guest_read<uint64_t>(source(t).list));
    std::string name = b->name != 0 ? guest_ptr<const char>(b->name) : "?";
    name = name.substr(name.find('/') + 1);
    const char* state = p->play_state == kSlPlayPlaying  ? "playing"
                        : p->play_state == kSlPlayPaused ? "paused"
                                                         : "stopped";
    std::string since;
    for (uint64_t f = kFirstFrame; f <= frame_ && source(t).start_time != 0; ++f)
      if (kEpochMs + f * 1000 / 60 == source(t).start_time) since = " since f" + std::to_string(f - kFirstFrame);
    return name + " " + state + since;
  }
  // One frame's line: what was posted, the current BGM, what each track plays.
  std::string line(const std::string& posted) {
    std::string s = "f" + std::to_string(frame_number()) + " posted " + posted + " pending " + flags(ctrl().request) +
                    " bgm " + std::to_string(ctrl().current_bgm);
    for (int t = 0; t < 3; ++t) s += " | " + track_state(t);
    return s;
  }

  struct Step {
    std::function<void()> actions;
    std::string expected;
  };
  // Runs the frames, one line each; a mismatch names its frame.
  void run_steps(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.actions) s.actions();
      const std::string posted = flags(ctrl().request);
      frame();
      EXPECT_EQ(line(posted), s.expected);
    }
  }

  uint64_t frame_ = kFirstFrame;
};

inline const std::vector<PackFile>& basic_pack() {
  static const std::vector<PackFile> files = {
      {sound_file(0, 5), wav_of(2.0, 1000)},  {sound_file(0, 6), wav_of(2.0, 1500)},
      {sound_file(1, 3), wav_of(0.05, 2000)}, {sound_file(2, 9), wav_of(1.0, 3000)},
      {sound_file(2, 10), wav_of(1.0, 3500)}, {sound_file(2, 11), wav_of(0.05, 4000)},
  };
  return files;
}

}  // namespace sound_ctrl_fixture
