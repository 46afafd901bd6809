// The battle's sound heard at the OpenSL mixer, over any battle fixture: the
// game's pack replaced by one of the given sound files, the sound manager
// (3 tracks) and sound-data manager made as the boot makes them, and each
// frame's requests taking effect as the game's update ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_manager.h"
#include "runtime/jni.h"
#include "runtime/opensl.h"
#include "runtime/opensl_kernel.h"
#include "support/pack_builder.h"
#include "support/sound_files.h"
#include "support/test_files.h"

template <class Base>
class BattleMixerOn : public Base {
 protected:
  // sound/sndKK_NNN: a mono WAV of a second at a constant level.
  static PackFile sound(int kind, int id) {
    char name[32];
    std::snprintf(name, sizeof name, "sound/snd%02d_%03d", kind, id);
    return {name, sound_files::wav(std::vector<int16_t>(48000, 2000), 1, 48000)};
  }

  void start_sound(const std::vector<PackFile>& files) {
    const Pack p = pack_build(files, false, 3);
    write_file(this->root_ / "main.obb", std::string(p.bytes.begin(), p.bytes.end()));
    java_data_file_set((this->root_ / "main.obb").c_str());
    ASSERT_EQ(
        this->call(KelFileManager_SetFileInfo_ModeOnePack, {this->call(GetFileManager), this->text("main.obb"), 0, 0}) &
            0xff,
        1u);
    GameClass& g = this->game();
    this->call(KelSoundDataManager_Initialize, {this->at(g.sound_data_manager)});
    ASSERT_EQ(this->call(KelSoundDataManager_Create, {this->at(g.sound_data_manager), 8}) & 0xff, 1u);
    ASSERT_EQ(this->call(KelSoundManager_Initialize, {this->at(g.sound_manager), 3, 6}) & 0xff, 1u);
    g.engine_ready = 1;
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      GameClass& g = this->game();
      this->call(KelSoundManager_Release, {this->at(g.sound_manager)});
      this->call(KelSoundDataManager_Release, {this->at(g.sound_data_manager)});
      this->call(SoundCtrlClass_FreeResourceSound, {this->at(g.sound_ctrl)});
    }
    Base::TearDown();
  }

  // The end of a game frame: the posted requests take effect at the mixer.
  void sound_frame() { this->call(SoundCtrlClass_SyncUpdate, {this->at(this->game().sound_ctrl)}); }
  // What track t's player does: "snd02_010 playing", "... stopped", "-" for none.
  std::string track(int t) {
    const KelSoundSource& s = guest_ptr<KelSoundSource>(this->game().sound_manager.sources)[t];
    if (s.player == 0 || s.list == 0) return "-";
    const KelSoundBuffer* b = guest_ptr<KelSoundBuffer>(guest_read<uint64_t>(s.list));
    std::string name = b->name != 0 ? guest_ptr<const char>(b->name) : "?";
    name = name.substr(name.find('/') + 1);
    const uint32_t state = guest_ptr<OpenSlObject>(s.player)->play_state;
    return name + (state == kSlPlayPlaying ? " playing" : state == kSlPlayPaused ? " paused" : " stopped");
  }

  bool started_ = false;
};
