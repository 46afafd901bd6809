#include "game/core/ctrl/sound_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl_fixture.h"

namespace {

using namespace sound_ctrl_fixture;

// Frame by frame: a BGM asked for again while it plays posts nothing, a
// forced one restarts; a jingle forgets the BGM, so asking for it again
// plays it; a stop while the music plays runs once more in the next frame;
// of two effects in one frame the last plays; while suspended nothing
// starts and the queues are not serviced.
TEST_F(SoundCtrlTest, TheRequestsOfAFrameTakeEffectAtItsSync) {
  serve_game(basic_pack());
  run_steps({
      {[&] { reserve_bgm(5); }, "f1 posted 1-- pending --- bgm 5 | snd00_005 playing since f1 | - | -"},
      {[&] { reserve_bgm(5); }, "f2 posted --- pending --- bgm 5 | snd00_005 playing since f1 | - | -"},
      {[&] { reserve_bgm(5, true); }, "f3 posted 1-- pending --- bgm 5 | snd00_005 playing since f3 | - | -"},
      {[&] { reserve_jingle(3); }, "f4 posted 1-- pending --- bgm 0 | snd01_003 playing since f4 | - | -"},
      {[&] { reserve_bgm(5); }, "f5 posted 1-- pending --- bgm 5 | snd00_005 playing since f5 | - | -"},
      {[&] { stop(0, true); }, "f6 posted 1-- pending 1-- bgm 0 | snd00_005 stopped | - | -"},
      {nullptr, "f7 posted 1-- pending --- bgm 0 | snd00_005 stopped | - | -"},
      {nullptr, "f8 posted --- pending --- bgm 0 | snd00_005 stopped | - | -"},
      {[&] {
         reserve_se(9);
         reserve_se(10);
       },
       "f9 posted -1- pending --- bgm 0 | snd00_005 stopped | snd02_010 playing since f9 | -"},
      {[&] { reserve_se2(11); },
       "f10 posted --1 pending --- bgm 0 | snd00_005 stopped | snd02_010 playing since f9 | snd02_011 playing since "
       "f10"},
      {[&] { reserve_bgm(6); },
       "f11 posted 1-- pending --- bgm 6 | snd00_006 playing since f11 | snd02_010 playing since f9 | snd02_011 "
       "playing since f10"},
      {[&] {
         ctrl().suspended = 1;
         reserve_se(9);
       },
       "f12 posted -1- pending --- bgm 6 | snd00_006 playing since f11 | snd02_010 playing since f9 | snd02_011 "
       "playing since f10"},
  });
  // Suspended: the batch waits, and the effect that has run out (mixed
  // away) is not ended, as its queue is not serviced.
  EXPECT_EQ(ctrl().batch_ready, 1);
  for (int k = 0; k < 12; ++k) frame(true);
  EXPECT_EQ(track_state(2), "snd02_011 playing since f10");
  EXPECT_EQ(ctrl().batch_ready, 1);
  EXPECT_EQ(ctrl().in_update, 0);
  ctrl().suspended = 0;
  reserve_se2(10);  // not taken: the waiting batch runs first
  frame();
  EXPECT_EQ(line("-"),
            "f25 posted - pending --1 bgm 6 | snd00_006 playing since f11 | snd02_009 playing since f25 | "
            "snd02_011 stopped");
  // What the starts left: the last ids, the played flags, the music's start time.
  EXPECT_EQ(ctrl().last_id[0], 6);
  EXPECT_EQ(ctrl().last_id[1], 9);
  EXPECT_EQ(ctrl().last_id[2], 11);
  EXPECT_EQ(flags(ctrl().played), "111");
  EXPECT_EQ(ctrl().music_start_time, kEpochMs + (kFirstFrame + 11) * 1000 / 60);
}

// The level KelSoundSource::SetVolume gives the volume interface for v.
int32_t level_of(float v) {
  const double x = std::min(1.0, std::max(0.01, static_cast<double>(v)));
  const double level = -1000.0 * (std::log(2.0) / std::log(1.0 / (1.0 - x)));
  return static_cast<int32_t>(std::max(-32767.0, std::min(32766.0, std::trunc(level))));
}

// BGMFadeSet(mode, 30) after SetBGMVolume(80): the music volume at the
// source and the level at the OpenSL ES volume interface, frame by frame.
// A fade out falls to 80 / 30 / 100 in 29 steps; mode 0 then posts a stop
// that the next frame runs, mode 2 keeps playing at that level; a fade in
// ends one step short of 0.8. Length -1 keeps the last length.
TEST_F(SoundCtrlTest, AMusicFadeStepsTheVolumeOncePerFrame) {
  serve_game(basic_pack());
  call(SoundCtrlClass_SetBGMVolume, {ctrl_addr(), 80});
  for (int mode : {0, 2, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    reserve_bgm(5, true);
    frame();
    ASSERT_EQ(track_state(0).substr(0, 17), "snd00_005 playing");
    EXPECT_FLOAT_EQ(source(0).volume, 0.8f);
    fade_set(mode, mode == 1 ? -1 : 30);
    EXPECT_EQ(ctrl().fade_length, 30);
    EXPECT_EQ(ctrl().fade_count, 0);
    for (int c = 1; c <= 29; ++c) {
      frame();
      const double part = mode == 1 ? c : 30 - c;
      EXPECT_FLOAT_EQ(source(0).volume, static_cast<float>(part / 30.0 * 0.8)) << "step " << c;
      EXPECT_EQ(player(0)->volume_level, level_of(source(0).volume)) << "step " << c;
      EXPECT_EQ(ctrl().fade_mode, mode);
    }
    const float last = source(0).volume;
    frame();  // the 30th step ends the fade without a volume of its own
    EXPECT_EQ(source(0).volume, last);
    EXPECT_EQ(ctrl().fade_mode, -1);
    EXPECT_EQ(ctrl().request[0], mode == 0 ? 1 : 0);
    frame();
    frame();
    EXPECT_EQ(track_state(0).substr(0, 17), mode == 0 ? "snd00_005 stopped" : "snd00_005 playing");
    EXPECT_EQ(ctrl().current_bgm, mode == 0 ? 0 : 5);
    EXPECT_EQ(source(0).volume, last) << "the fade's level stays";
  }
  // A new BGM cancels a running fade and plays at the track volume.
  fade_set(0, 30);
  frame();
  reserve_bgm(6);
  frame();
  EXPECT_EQ(ctrl().fade_mode, -1);
  EXPECT_FLOAT_EQ(source(0).volume, 0.8f);
  EXPECT_EQ(player(0)->volume_level, level_of(0.8f));
}

// The volume setters: each stores the track volumes and gives volume / 100
// to the sources concerned; a pending music volume is applied by Update.
TEST_F(SoundCtrlTest, VolumesGoToTheirTracksAndSources) {
  auto expect_volumes = [&](const char* what, const int32_t(&volumes)[3]) {
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(ctrl().volume[t], volumes[t]) << what << ", track " << t;
      EXPECT_FLOAT_EQ(source(t).volume, static_cast<float>(volumes[t]) / 100.0f) << what << ", track " << t;
    }
  };
  const struct Case {
    const char* what;
    GuestFn fn;
    uint32_t volume, track;
    int32_t volumes[3];
  } cases[] = {
      {"SetBGMVolume(50)", SoundCtrlClass_SetBGMVolume, 50, 0, {50, 100, 100}},
      {"SetSEVolume(30)", SoundCtrlClass_SetSEVolume, 30, 0, {50, 30, 30}},
      {"SetVolume(70)", SoundCtrlClass_SetVolume, 70, 0, {70, 70, 70}},
      {"SetTrackVolume(20, 2)", SoundCtrlClass_SetTrackVolume, 20, 2, {70, 70, 20}},
      {"SetTrackVolume(10, 3)", SoundCtrlClass_SetTrackVolume, 10, 3, {70, 70, 20}},
      {"SetTrackVolume(10, -1)", SoundCtrlClass_SetTrackVolume, 10, 0xffffffffu, {70, 70, 20}},
  };
  for (const Case& c : cases) {
    call(c.fn, {ctrl_addr(), c.volume, c.track});
    expect_volumes(c.what, c.volumes);
  }
  ctrl().pending_music_volume = 40;
  frame();
  expect_volumes("pending music volume 40", {40, 70, 20});
  EXPECT_EQ(ctrl().pending_music_volume, -1);
}

// The queries: a track is busy while requested, batched or starting, then
// while its source plays.
TEST_F(SoundCtrlTest, TheQueriesFollowTheRequestsAndTheSources) {
  serve_game(basic_pack());
  auto is_play_bgm = [&] { return (call(SoundCtrlClass_IsPlayBGM, {ctrl_addr()}) & 0xff) != 0; };
  auto is_play = [&](int t) {
    return (call(SoundCtrlClass_IsPlayTrack, {ctrl_addr(), static_cast<uint32_t>(t)}) & 0xff) != 0;
  };
  auto reserved = [&](int t) {
    return (call(SoundCtrlClass_IsReserveTrack, {ctrl_addr(), static_cast<uint32_t>(t)}) & 0xff) != 0;
  };
  auto reserved_id = [&](int t) {
    call(SoundCtrlClass_GetReserveSoundID, {ctrl_addr(), static_cast<uint32_t>(t)});
    return w0();
  };
  EXPECT_FALSE(is_play_bgm());
  EXPECT_FALSE(is_play(2));
  EXPECT_EQ(reserved_id(0), -1);
  reserve_se2(11);
  EXPECT_TRUE(reserved(2));
  EXPECT_EQ(reserved_id(2), 11);
  EXPECT_TRUE(is_play(2)) << "requested";
  EXPECT_FALSE(is_play(1));
  reserve_bgm(5);
  EXPECT_TRUE(is_play_bgm()) << "requested";
  frame();
  EXPECT_FALSE(reserved(0));
  EXPECT_EQ(reserved_id(0), 5) << "the pending id stays";
  EXPECT_TRUE(is_play_bgm());
  ctrl().batch_request[0] = 0;
  EXPECT_TRUE(is_play_bgm()) << "its source plays";
  stop(0, false);
  frame();
  frame();
  ctrl().batch_request[0] = 0;
  EXPECT_FALSE(is_play_bgm());
  EXPECT_EQ(ctrl().current_bgm, 0) << "a stop played forgets it too";
  ctrl().starting[1] = 1;
  EXPECT_TRUE(is_play(1)) << "starting";
  ctrl().starting[1] = 0;
  EXPECT_FALSE(is_play(3));
  EXPECT_FALSE(reserved(-1));
}

const std::vector<PackFile> with_loop_files(const std::string* bgm, const std::string* se) {
  std::vector<PackFile> files = {
      {sound_file(0, 1), wav_of(0.1, 100)}, {sound_file(0, 2), wav_of(0.1, 100)}, {sound_file(0, 3), wav_of(0.1, 100)},
      {sound_file(0, 5), wav_of(0.1, 100)}, {sound_file(2, 0), wav_of(0.1, 100)}, {sound_file(2, 1), wav_of(0.1, 100)},
      {sound_file(2, 2), wav_of(0.1, 100)}, {sound_file(2, 9), wav_of(0.1, 100)},
  };
  if (bgm != nullptr) files.push_back({"sound/bgm_loop.dat", *bgm});
  if (se != nullptr) files.push_back({"sound/se_loop.dat", *se});
  return files;
}

// The loop tables from the pack's two files, and whether each sound then
// loops: without tables every BGM loops and no effect does; ids beyond a
// table use those defaults; entries the file is too short for (and a count
// it is too short for) read as 0.
TEST_F(SoundCtrlTest, LoopTablesFromThePack) {
  const std::string bgm_full = loop_file(4, std::string("\x01\x00\x01\x00", 4));
  const std::string se_full = loop_file(3, std::string("\x00\x01\x05", 3));
  const std::string bgm_short = loop_file(10, "\x01\x01\x01");
  const std::string se_short = loop_file(300, "");
  const std::string one_byte_zero("\x00", 1), one_byte("\x01", 1), negative = loop_file(0xffff, "\x01\x01\x01\x01");
  struct Case {
    const char* what;
    const std::string *bgm, *se;
    int32_t bgm_count, se_count;
    const char* loops;  // BGM 1, 2, 3, 5, then SE 0, 1, 2, 9
  } cases[] = {
      {"missing files", nullptr, nullptr, 0, 0, "1111 0000"},
      {"tables", &bgm_full, &se_full, 4, 3, "0101 0110"},
      {"short files", &bgm_short, &se_short, 10, 300, "1100 0000"},
      {"counts cut short", &one_byte_zero, &one_byte, 0, 256, "1111 0000"},
      {"negative count", &negative, nullptr, -1, 0, "1111 0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call(SoundCtrlClass_FreeResourceSound, {ctrl_addr()});
    call(FREE_, {ctrl().bgm_loop_table});
    ctrl().bgm_loop_table = 0;
    ctrl().bgm_loop_count = ctrl().se_loop_count = 0;
    serve_game(with_loop_files(c.bgm, c.se));
    EXPECT_TRUE(read_resource_sound());
    EXPECT_EQ(ctrl().bgm_loop_count, c.bgm_count);
    EXPECT_EQ(ctrl().se_loop_count, c.se_count);
    EXPECT_EQ(ctrl().bgm_loop_table != 0, c.bgm != nullptr);
    EXPECT_EQ(ctrl().se_loop_table != 0, c.se != nullptr);
    for (uint64_t table : {ctrl().bgm_loop_table, ctrl().se_loop_table})
      if (table != 0) {
        EXPECT_EQ(guest_ptr<MemoryBlockHeader>(table - kMemoryBlockHeaderSize)->type, 1);
      }
    std::string loops;
    for (int id : {1, 2, 3, 5}) {
      EXPECT_EQ(call(SoundCtrlClass_Play, {ctrl_addr(), 0, 0, static_cast<uint32_t>(id), 0}) & 0xff, 1u) << id;
      loops += source(0).loop != 0 ? '1' : '0';
    }
    loops += ' ';
    for (int id : {0, 1, 2, 9}) {
      EXPECT_EQ(call(SoundCtrlClass_Play, {ctrl_addr(), 1, 2, static_cast<uint32_t>(id), 0}) & 0xff, 1u) << id;
      loops += source(1).loop != 0 ? '1' : '0';
    }
    EXPECT_EQ(loops, c.loops);
  }
}

// Reading the tables again frees both old ones (no block is left behind);
// a file that has gone missing leaves the BGM table as it was and the SE
// table empty.
TEST_F(SoundCtrlTest, ReadingTheLoopTablesAgainFreesTheOldOnes) {
  const std::string bgm = loop_file(4, std::string("\x01\x00\x01\x00", 4)), se = loop_file(3, "\x01\x01\x01");
  serve_game(with_loop_files(&bgm, &se));
  ASSERT_TRUE(read_resource_sound());
  const int32_t blocks = memory_lists().block_count;
  ASSERT_TRUE(read_resource_sound());
  EXPECT_EQ(memory_lists().block_count, blocks);
  const uint64_t bgm_table = ctrl().bgm_loop_table;
  serve_game(with_loop_files(nullptr, nullptr));
  ASSERT_TRUE(read_resource_sound());
  EXPECT_EQ(ctrl().bgm_loop_table, bgm_table);
  EXPECT_EQ(ctrl().bgm_loop_count, 4);
  EXPECT_EQ(ctrl().se_loop_table, 0u);
  EXPECT_EQ(memory_lists().block_count, blocks - 1);
}

// With the music-version setting 1, music (BGM and jingles) is played from
// its alternative file when the pack has one; effects never are.
TEST_F(SoundCtrlTest, TheMusicVersionSettingTriesTheAlternativeNameFirst) {
  serve_game({{sound_file(0, 5), wav_of(0.2, 100)},
              {sound_file(0, 5, "_alt"), wav_of(0.2, 200)},
              {sound_file(0, 6), wav_of(0.2, 300)},
              {sound_file(1, 3), wav_of(0.2, 400)},
              {sound_file(1, 3, "_alt"), wav_of(0.2, 500)},
              {sound_file(2, 9), wav_of(0.2, 600)},
              {sound_file(2, 9, "_alt"), wav_of(0.2, 700)}});
  struct Case {
    int32_t setting, track, kind, id;
    const char* played;
  } cases[] = {
      {1, 0, 0, 5, "snd00_005_alt playing"}, {1, 0, 0, 6, "snd00_006 playing"}, {1, 0, 1, 3, "snd01_003_alt playing"},
      {1, 1, 2, 9, "snd02_009 playing"},     {0, 0, 0, 5, "snd00_005 playing"}, {2, 0, 0, 5, "snd00_005 playing"},
      {0, 0, 1, 3, "snd01_003 playing"},
  };
  for (const Case& c : cases) {
    game().config[3] = c.setting;
    EXPECT_EQ(call(SoundCtrlClass_Play, {ctrl_addr(), static_cast<uint32_t>(c.track), static_cast<uint32_t>(c.kind),
                                         static_cast<uint32_t>(c.id), 0}) &
                  0xff,
              1u);
    EXPECT_EQ(track_state(c.track).substr(0, std::string(c.played).size()), c.played)
        << "setting " << c.setting << ", kind " << c.kind << ", id " << c.id;
  }
}

// A sound whose file is missing is asked for again every frame until the
// file is there; the failed load has released the music buffer and with it
// the player of what played.
TEST_F(SoundCtrlTest, AMissingFileIsRetriedEveryFrame) {
  std::vector<PackFile> files = basic_pack();
  serve_game(files);
  run_steps({
      {[&] { reserve_bgm(5); }, "f1 posted 1-- pending --- bgm 5 | snd00_005 playing since f1 | - | -"},
      {[&] {
         reserve_bgm(7);
         reserve_se(12);
       },
       "f2 posted 11- pending 11- bgm 5 | - | - | -"},
      {nullptr, "f3 posted 11- pending 11- bgm 5 | - | - | -"},
      {nullptr, "f4 posted 11- pending 11- bgm 5 | - | - | -"},
      {[&] {
         files.push_back({sound_file(0, 7), wav_of(0.5, 100)});
         files.push_back({sound_file(2, 12), wav_of(0.5, 100)});
         serve_game(files);
       },
       "f5 posted 11- pending --- bgm 7 | snd00_007 playing since f5 | snd02_012 playing since f5 | -"},
      {nullptr, "f6 posted --- pending --- bgm 7 | snd00_007 playing since f5 | snd02_012 playing since f5 | -"},
  });
}

// Suspend and Resume pause and restart the players only once the game's
// sound managers exist (engineReady); reached at their image entries as the
// host calls them; nothing without a game object.
TEST_F(SoundCtrlTest, SuspendAndResumeWaitForTheSoundManagers) {
  serve_game(basic_pack());
  reserve_bgm(5);
  reserve_se(9);
  frame();
  auto host_call = [&](uint64_t offset) { guest_call(ctx(), guest_image_addr(offset), 0, nullptr); };
  struct Case {
    uint8_t ready;
    bool game_object;
    std::function<void()> action;
    const char* state;  // tracks 0 and 1
    uint8_t suspended;
  } cases[] = {
      {0, true, [&] { call(SoundCtrlClass_Suspend); }, "playing playing", 0},
      {1, false, [&] { call(SoundCtrlClass_Suspend); }, "playing playing", 0},
      {1, true, [&] { call(SoundCtrlClass_Suspend); }, "paused paused", 1},
      {0, true, [&] { call(SoundCtrlClass_Resume); }, "paused paused", 1},
      {1, true, [&] { call(SoundCtrlClass_Resume); }, "playing playing", 0},
      {1, true, [&] { host_call(0x419f3c); }, "paused paused", 1},
      {1, true, [&] { host_call(0x419f7c); }, "playing playing", 0},
  };
  auto state_of = [&](int t) {
    const uint32_t s = player(t)->play_state;
    return std::string(s == kSlPlayPlaying ? "playing" : s == kSlPlayPaused ? "paused" : "stopped");
  };
  int row = 0;
  for (const Case& c : cases) {
    game().engine_ready = c.ready;
    image().write<uint64_t>(kGameClassPointer, c.game_object ? app_addr() : 0);
    c.action();
    image().write<uint64_t>(kGameClassPointer, app_addr());
    EXPECT_EQ(state_of(0) + " " + state_of(1), c.state) << "row " << row;
    EXPECT_EQ(game().sound_manager.suspended, c.suspended) << "row " << row;
    ++row;
  }
}

bool silent(const std::vector<int16_t>& v) {
  return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

// The host's pause (the game bridge's call of the Suspend entry) silences
// the playing music in the mix; its resume brings it back.
TEST_F(SoundCtrlTest, TheHostsPauseSilencesThePlayingMusic) {
  serve_game(basic_pack());
  reserve_bgm(5);
  frame();
  EXPECT_FALSE(silent(frame(true)));
  guest_call(ctx(), guest_image_addr(0x419f3c), 0, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(silent(frame(true))) << k;
  guest_call(ctx(), guest_image_addr(0x419f7c), 0, nullptr);
  EXPECT_FALSE(silent(frame(true)));
}

// The names are formatted within the 64-byte array: a format that would
// give 73 characters gives its first 63.
TEST_F(SoundCtrlTest, SoundNamesAreCutToTheirArray) {
  char* format = guest_ptr<char>(sound_role(SoundRole::kSoundFileFormat));
  const std::string kept = format;
  std::snprintf(format, kept.size() + 1, "%s", "%070d%03d");
  const std::string cut(63, '0');
  serve_game({{cut, wav_of(0.1, 100)}});
  EXPECT_EQ(call(SoundCtrlClass_Play, {ctrl_addr(), 1, 2, 9, 0}) & 0xff, 1u);
  EXPECT_EQ(track_state(1), cut + " playing since f0");
  std::snprintf(format, kept.size() + 1, "%s", kept.c_str());
}

// The Ogg read-ahead at the Update entry: it sees every frame's update and
// serves the reads of a streamed Ogg BGM ahead of time.
int g_update_sites = 0, g_reads = 0, g_game_reads = 0, g_read_depth = 0;
int counting_hook(GuestContext* ctx, uint64_t site) {
  if (site == kSoundCtrlUpdate) ++g_update_sites;
  if (site != kOggReaderRead) return enh_hook_game(ctx, site);
  ++(g_read_depth == 0 ? g_reads : g_game_reads);
  ++g_read_depth;
  const int r = enh_hook_game(ctx, site);
  --g_read_depth;
  return r;
}

TEST_F(SoundCtrlTest, TheOggReadAheadServesAStreamedBgm) {
  const std::vector<uint8_t> ogg = sf::ogg_encode(8 * kRate, 2, kRate, sf::tones(kRate));
  serve_game({{sound_file(0, 8), sf::as_string(ogg)}});
  guest_hook_install(GuestHook::kEnhGame, counting_hook);
  g_update_sites = g_reads = g_game_reads = 0;
  reserve_bgm(8);
  constexpr int kFrames = 360;
  std::vector<int16_t> heard;
  for (int k = 0; k < kFrames; ++k) {
    const std::vector<int16_t> part = frame(true);
    heard.insert(heard.end(), part.begin(), part.end());
  }
  EXPECT_EQ(guest_ptr<KelSoundBuffer>(game().sound_manager.buffers)[1].state, kBufferStreaming);
  EXPECT_EQ(g_update_sites, kFrames) << "every update";
  EXPECT_GT(g_reads, 5);
  EXPECT_GT(g_reads - g_game_reads, 0) << "served ahead";
  EXPECT_LT(g_game_reads, g_reads);
  EXPECT_FALSE(silent(heard));
}

// A nonzero answer at the Update entry returns at once: the batch waits.
int answer_update(GuestContext*, uint64_t site) { return site == kSoundCtrlUpdate ? 1 : 0; }

TEST_F(SoundCtrlTest, AnAnswerAtTheUpdateEntrySkipsTheUpdate) {
  serve_game(basic_pack());
  guest_hook_install(GuestHook::kEnhGame, answer_update);
  reserve_se(9);
  frame();
  EXPECT_EQ(track_state(1), "-");
  EXPECT_EQ(ctrl().batch_ready, 1);
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
  frame();
  EXPECT_EQ(track_state(1), "snd02_009 playing since f2");
  EXPECT_EQ(ctrl().batch_ready, 0);
}

}  // namespace
