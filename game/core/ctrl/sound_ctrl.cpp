// SoundCtrlClass: the game's three sound tracks. Requests only mark the
// pending fields; once per frame SyncUpdate takes them as one batch and
// Update starts what the batch asks for, services the three sources, applies
// a pending music volume and steps the music fade. All sound work runs on
// the game thread inside SyncUpdate; the update-thread calls start nothing.
//
// Safe forms: the loop-table files are the player's: entries (and bytes of
// the count) that a file is too short for read as 0, and a table that is
// read again replaces and frees the old one (the BGM table too, which a
// missing file leaves as it was). Names are formatted within their 64-byte
// array (cut, never past it). A track outside 0-2 is ignored by the track
// calls, and a source the sound manager does not have is left alone (no
// volume, never playing, a start fails). Suspend and Resume do nothing
// before the game object exists.
#include "game/core/ctrl/sound_ctrl.h"

#include <cstring>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_manager.h"
#include "game/engine/sound/sound_provider.h"
#include "runtime/arith.h"
#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/printf_shims.guest.h"

using namespace engine;

namespace {

constexpr int kConfigMusicVersion = 3;  // config[3]: 1 plays the alternative music files
constexpr int32_t kNameSize = 64;
constexpr int32_t kMusicBufferType = 3;
constexpr int32_t kMusicVersionAlt = 1;
constexpr int32_t kLoopTableMemoryType = 1;

SoundCtrlClass* ctrl_of(uint64_t self) { return guest_ptr<SoundCtrlClass>(self); }
SoundCtrlClass* sound_of(GuestContext* ctx) { return ctrl_of(guest_pointer(ctx, 0)); }
bool valid_track(int32_t t) { return t >= 0 && t < kSoundTracks; }

// The game object's managers, through their global accessors.
uint64_t manager(GuestFrame& frame, GuestContext* ctx, GuestFn accessor) {
  frame.call(accessor);
  return guest_pointer(ctx, 0);
}
uint64_t sound_manager(GuestFrame& frame, GuestContext* ctx) { return manager(frame, ctx, GetSoundManager); }
uint64_t sound_data_manager(GuestFrame& frame, GuestContext* ctx) { return manager(frame, ctx, GetSoundDataManager); }
uint64_t file_manager(GuestFrame& frame, GuestContext* ctx) { return manager(frame, ctx, GetFileManager); }
// The music-version setting of the game object.
int32_t music_version() { return game_object()->config[kConfigMusicVersion]; }

// The sound manager's source `track`, 0 when it has none there.
uint64_t source_of_track(GuestFrame& frame, GuestContext* ctx, int32_t track) {
  const uint64_t m = sound_manager(frame, ctx);
  const KelSoundManager* sm = guest_ptr<KelSoundManager>(m);
  if (track < 0 || track >= sm->source_count || sm->sources == 0) return 0;
  return sm->sources + sizeof(KelSoundSource) * static_cast<uint64_t>(track);
}

bool call_bool(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

// KelSoundSource::SetVolume(v) on the track's source; with a track volume
// 0-100, v = volume / 100.
void set_source_volume(GuestFrame& frame, GuestContext* ctx, int32_t track, float v) {
  const uint64_t s = source_of_track(frame, ctx, track);
  if (s == 0) return;
  guest_set_pointer(ctx, 0, s);
  guest_set_float(ctx, 0, v);
  frame.call(KelSoundSource_SetVolume);
}
void apply_volume(GuestFrame& frame, GuestContext* ctx, int32_t track, int32_t volume) {
  set_source_volume(frame, ctx, track, static_cast<float>(volume) / 100.0f);
}

bool track_busy(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t t) {
  const SoundCtrlClass* c = ctrl_of(self);
  if (c->request[t] != 0 || c->batch_request[t] != 0 || c->starting[t] != 0) return true;
  const uint64_t s = source_of_track(frame, ctx, t);
  return s != 0 && call_bool(frame, ctx, KelSoundSource_IsPlay, {s});
}

// The name formatted with (kind, id) into the 64-byte local `out`.
void format_name(GuestFrame& frame, GuestContext* ctx, uint64_t list_area, uint64_t out, uint64_t format, int32_t kind,
                 int32_t id) {
  const uint64_t save = list_area + sizeof(GuestVaList);
  guest_write<int64_t>(save, kind);
  guest_write<int64_t>(save + 8, id);
  guest_write<GuestVaList>(list_area, GuestVaList{save + 16, save + 16, 0, -16, 0});
  call_args(frame, ctx, libc_vsprintf_chk, {out, 0, kNameSize, format, list_area});
}

}  // namespace

// ---- Requests ----------------------------------------------------------------------------

GUEST_NAMED(SoundCtrlClass_ReserveBGM, "SoundCtrlClass::ReserveBGM(int, bool)") {
  SoundCtrlClass* c = sound_of(ctx);
  const int32_t id = guest_int(ctx, 1);
  const bool force = (guest_uint(ctx, 2) & 0xff) != 0;
  c->kind[0] = kSoundBgm;
  c->id[0] = id;
  c->flag[0] = 0;
  c->request[0] = (force || id != c->current_bgm) ? 1 : 0;
}

GUEST_NAMED(SoundCtrlClass_ReserveJINGLE, "SoundCtrlClass::ReserveJINGLE(int)") {
  SoundCtrlClass* c = sound_of(ctx);
  c->kind[0] = kSoundJingle;
  c->id[0] = guest_int(ctx, 1);
  c->flag[0] = 0;
  c->request[0] = 1;
}

namespace {
void reserve_se(GuestContext* ctx, int32_t track) {
  SoundCtrlClass* c = sound_of(ctx);
  c->kind[track] = kSoundSe;
  c->id[track] = guest_int(ctx, 1);
  c->flag[track] = 0;
  c->request[track] = 1;
}
}  // namespace

GUEST_FUNCTION(SoundCtrlClass_ReserveSE, 0x41a888, "SoundCtrlClass::ReserveSE(int)") { reserve_se(ctx, 1); }

GUEST_NAMED(SoundCtrlClass_ReserveSE2, "SoundCtrlClass::ReserveSE2(int)") { reserve_se(ctx, 2); }

// A track outside 0-2 is ignored.
GUEST_NAMED(SoundCtrlClass_Stop, "SoundCtrlClass::Stop(int, bool)") {
  SoundCtrlClass* c = sound_of(ctx);
  const int32_t t = guest_int(ctx, 1);
  if (!valid_track(t)) return;
  c->request[t] = 1;
  c->kind[t] = kSoundStop;
  c->id[t] = 0;
  if (t == 0 && (guest_uint(ctx, 2) & 0xff) != 0) c->current_bgm = 0;
}

GUEST_NAMED(SoundCtrlClass_BGMFadeSet, "SoundCtrlClass::BGMFadeSet(int, int)") {
  SoundCtrlClass* c = sound_of(ctx);
  const int32_t length = guest_int(ctx, 2);
  c->fade_mode = guest_int(ctx, 1);
  c->fade_count = 0;
  if (length != -1) c->fade_length = length;
}

// ---- Queries -----------------------------------------------------------------------------

GUEST_NAMED(SoundCtrlClass_IsReserveTrack, "SoundCtrlClass::IsReserveTrack(int)") {
  const int32_t t = guest_int(ctx, 1);
  guest_return_bool(ctx, valid_track(t) && sound_of(ctx)->request[t] != 0);
}

GUEST_NAMED(SoundCtrlClass_GetReserveSoundID, "SoundCtrlClass::GetReserveSoundID(int)") {
  const int32_t t = guest_int(ctx, 1);
  guest_return_word(ctx, static_cast<uint32_t>(valid_track(t) ? sound_of(ctx)->id[t] : 0));
}

GUEST_NAMED(SoundCtrlClass_IsPlayBGM, "SoundCtrlClass::IsPlayBGM()") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx, track_busy(frame, ctx, guest_pointer(ctx, 0), 0));
}

GUEST_NAMED(SoundCtrlClass_IsPlayTrack, "SoundCtrlClass::IsPlayTrack(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t t = guest_int(ctx, 1);
  guest_return_bool(ctx, valid_track(t) && track_busy(frame, ctx, guest_pointer(ctx, 0), t));
}

// ---- Volumes -----------------------------------------------------------------------------

GUEST_NAMED(SoundCtrlClass_SetBGMVolume, "SoundCtrlClass::SetBGMVolume(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t v = guest_int(ctx, 1);
  ctrl_of(self)->volume[0] = v;
  apply_volume(frame, ctx, 0, v);
}

GUEST_NAMED(SoundCtrlClass_SetSEVolume, "SoundCtrlClass::SetSEVolume(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t v = guest_int(ctx, 1);
  ctrl_of(self)->volume[1] = v;
  ctrl_of(self)->volume[2] = v;
  apply_volume(frame, ctx, 1, v);
  apply_volume(frame, ctx, 2, v);
}

GUEST_NAMED(SoundCtrlClass_SetVolume, "SoundCtrlClass::SetVolume(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t v = guest_int(ctx, 1);
  for (int32_t t = 0; t < kSoundTracks; ++t) {
    ctrl_of(self)->volume[t] = v;
    apply_volume(frame, ctx, t, v);
  }
}

GUEST_NAMED(SoundCtrlClass_SetTrackVolume, "SoundCtrlClass::SetTrackVolume(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t v = guest_int(ctx, 1);
  const int32_t t = guest_int(ctx, 2);
  if (!valid_track(t)) return;
  ctrl_of(self)->volume[t] = v;
  apply_volume(frame, ctx, t, v);
}

// ---- Loop tables -------------------------------------------------------------------------

GUEST_NAMED(SoundCtrlClass_FreeResourceSound, "SoundCtrlClass::FreeResourceSound()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_game_free(frame, ctx, ctrl_of(self)->se_loop_table);
  ctrl_of(self)->se_loop_table = 0;
}

namespace {

constexpr uint64_t kSeTable = offsetof(SoundCtrlClass, se_loop_table);
constexpr uint64_t kSeCount = offsetof(SoundCtrlClass, se_loop_count);
constexpr uint64_t kBgmTable = offsetof(SoundCtrlClass, bgm_loop_table);
constexpr uint64_t kBgmCount = offsetof(SoundCtrlClass, bgm_loop_count);

// The loop table of file `name` into the count and table fields at
// `count_at` and `table_at`: the file's signed big-endian count, then a flag
// byte per id. Bytes the file does not have (of the count or of the
// entries) read as 0. A missing file leaves the fields; a table that is
// replaced is freed.
void read_loop_table(GuestFrame& frame, GuestContext* ctx, uint64_t name, uint64_t count_at, uint64_t table_at,
                     uint64_t local) {
  const uint64_t file = local;       // a bytearray
  const uint64_t head = local + 16;  // the count's two bytes
  call_args(frame, ctx, GameClass_CreateDataBuffer, {game_address(), name});
  const bytearray b = guest_bytearray_result(ctx);
  guest_write<bytearray>(file, b);
  if (b.data == 0) return;
  const int32_t size = b.size;
  guest_write<uint8_t>(head, size > 0 ? guest_read<uint8_t>(b.data) : 0);
  guest_write<uint8_t>(head + 1, size > 1 ? guest_read<uint8_t>(b.data + 1) : 0);
  const int32_t count = static_cast<int32_t>(call_args(frame, ctx, GetBuffToWord, {head, 0}));
  call_game_free(frame, ctx, guest_read<uint64_t>(table_at));
  const uint64_t table = call_game_malloc(frame, ctx, count);
  guest_write<int32_t>(count_at, count);
  guest_write<uint64_t>(table_at, table);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = int64_t{i} + 2;
    const uint8_t flag = at < size ? guest_read<uint8_t>(b.data + static_cast<uint64_t>(at)) : 0;
    guest_write<uint8_t>(table + static_cast<uint64_t>(i), flag != 0 ? 1 : 0);
  }
  call_args(frame, ctx, bytearray_free, {file});
}

}  // namespace

GUEST_NAMED(SoundCtrlClass_ReadResourceSound, "SoundCtrlClass::ReadResourceSound()") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19));
  const uint64_t self = guest_pointer(ctx, 0);
  ctx->x[19] = self;
  frame.call(SoundCtrlClass_FreeResourceSound);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kLoopTableMemoryType});
  read_loop_table(frame, ctx, sound_role(SoundRole::kBgmLoopFile), ctx->x[19] + kBgmCount, ctx->x[19] + kBgmTable,
                  frame.local(0));
  read_loop_table(frame, ctx, sound_role(SoundRole::kSeLoopFile), ctx->x[19] + kSeCount, ctx->x[19] + kSeTable,
                  frame.local(0));
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  guest_return_bool(ctx, true);
}

// ---- Frame -------------------------------------------------------------------------------

namespace {

// The file name of (kind, id) into the 64-byte local `name`: music tries the
// alternative form first with the music-version setting 1.
void sound_name(GuestFrame& frame, GuestContext* ctx, uint64_t name, uint64_t list_area, int32_t kind, int32_t id) {
  if (kind != kSoundSe && music_version() == kMusicVersionAlt) {
    format_name(frame, ctx, list_area, name, sound_role(SoundRole::kMusicFileFormatAlt), kind, id);
    if (call_bool(frame, ctx, KelFileManager_IsFileExist, {file_manager(frame, ctx), name})) return;
  }
  format_name(frame, ctx, list_area, name, sound_role(SoundRole::kSoundFileFormat), kind, id);
}

bool loops(const SoundCtrlClass* c, int32_t kind, int32_t id) {
  if (kind == kSoundBgm) {
    if (c->bgm_loop_table == 0 || id < 1 || id >= c->bgm_loop_count) return true;
    return guest_read<uint8_t>(c->bgm_loop_table + static_cast<uint64_t>(id)) != 0;
  }
  if (kind == kSoundSe) {
    if (c->se_loop_table == 0 || id < 0 || id >= c->se_loop_count) return false;
    return guest_read<uint8_t>(c->se_loop_table + static_cast<uint64_t>(id)) != 0;
  }
  return false;
}

}  // namespace

GUEST_NAMED(SoundCtrlClass_Play, "SoundCtrlClass::Play(int, int, int, bool)") {
  constexpr uint64_t kName = 0, kList = kNameSize;  // locals: the name, a va_list and its save area
  GuestFrame frame(ctx, kPlace, 16 + 32 + kNameSize + sizeof(GuestVaList) + 16 + 16, GuestSaves{}.x(19, 20, 21, 22),
                   true);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t track = guest_int(ctx, 1);
  const int32_t kind = guest_int(ctx, 2);
  const int32_t id = guest_int(ctx, 3);
  ctx->x[19] = self;
  ctx->x[20] = static_cast<uint32_t>(track);
  ctx->x[21] = static_cast<uint32_t>(kind);
  ctx->x[22] = static_cast<uint32_t>(id);
  auto fail = [&] { guest_return_bool(ctx, false); };
  if (!valid_track(track)) return fail();
  const uint64_t source = source_of_track(frame, ctx, track);
  if (source == 0 || !call_bool(frame, ctx, KelSoundSource_Stop, {source, 0})) return fail();
  if (id == 0) {
    if (track == 0) ctrl_of(self)->current_bgm = 0;
    guest_return_bool(ctx, true);
    return;
  }
  const bool loop = loops(ctrl_of(self), kind, id);
  if (track == 0) ctrl_of(self)->fade_mode = kFadeNone;
  const uint64_t name = frame.local(kName);
  sound_name(frame, ctx, name, frame.local(kList), kind, id);
  apply_volume(frame, ctx, track, ctrl_of(self)->volume[track]);
  const uint32_t param = guest_read<uint32_t>(sound_role(SoundRole::kSoundParameter));
  const uint64_t sounds = sound_manager(frame, ctx);
  if (kind == kSoundSe) {
    const uint64_t data = sound_data_manager(frame, ctx);
    if (!call_bool(frame, ctx, KelSoundDataManager_LoadSoundData,
                   {data, name, static_cast<uint32_t>(id), param, sounds, file_manager(frame, ctx)}))
      return fail();
    const uint64_t buffer = call_args(frame, ctx, KelSoundDataManager_GetSoundData, {data, static_cast<uint32_t>(id)});
    if (buffer != 0 &&
        !call_bool(frame, ctx, KelSoundManager_Play_buffer, {sounds, static_cast<uint32_t>(track), buffer, loop, 0}))
      return fail();
  } else {
    const uint32_t buffer = static_cast<uint32_t>(arm::add(arm::mul(2, track), 1));
    if (!call_bool(frame, ctx, KelSoundManager_LoadSoundData_type,
                   {sounds, name, buffer, kMusicBufferType, param, file_manager(frame, ctx)}))
      return fail();
    if (!call_bool(frame, ctx, KelSoundManager_Play, {sounds, static_cast<uint32_t>(track), buffer, loop, 0xffffffffu}))
      return fail();
  }
  SoundCtrlClass* c = ctrl_of(self);
  c->played[track] = 1;
  if (track == 0) c->current_bgm = kind == kSoundBgm ? id : 0;
  guest_return_bool(ctx, true);
}

// The start step of one track: the batch's request played; a failed one is
// posted again for the next batch.
GUEST_NAMED(SoundCtrlClass_PlayTrack, "SoundCtrlClass::PlayTrack(int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t t = guest_int(ctx, 1);
  const bool run = (guest_uint(ctx, 2) & 0xff) != 0;
  if (!run || !valid_track(t) || ctrl_of(self)->batch_request[t] == 0) {
    guest_return_bool(ctx, true);
    return;
  }
  ctx->x[19] = self;
  ctx->x[20] = static_cast<uint32_t>(t);
  ctrl_of(self)->starting[t] = 1;
  const SoundCtrlClass* c = ctrl_of(self);
  const bool ok = call_bool(frame, ctx, SoundCtrlClass_Play,
                            {self, static_cast<uint32_t>(t), static_cast<uint32_t>(c->batch_kind[t]),
                             static_cast<uint32_t>(c->batch_id[t]), 0});
  if (ok) {
    ctrl_of(self)->last_id[t] = ctrl_of(self)->batch_id[t];
    if (t == 0) {
      frame.call(GetCurrentTimeMillis);
      ctrl_of(self)->music_start_time = guest_pointer(ctx, 0);
    }
  } else {
    ctrl_of(self)->request[t] = 1;
  }
  ctrl_of(self)->starting[t] = 0;
  guest_return_bool(ctx, ok);
}

// One step of the music fade; true when it ended in this step.
GUEST_NAMED(SoundCtrlClass_BGMFadeUpdate, "SoundCtrlClass::BGMFadeUpdate()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  SoundCtrlClass* c = ctrl_of(self);
  if (c->fade_mode == kFadeNone) {
    guest_return_bool(ctx, false);
    return;
  }
  c->fade_count = arm::add(c->fade_count, 1);
  const int32_t count = c->fade_count, length = c->fade_length;
  if (count < length) {
    const float part =
        c->fade_mode == kFadeIn ? static_cast<float>(count) : static_cast<float>(arm::sub(length, count));
    set_source_volume(frame, ctx, 0, part / static_cast<float>(length) * static_cast<float>(c->volume[0]) / 100.0f);
    guest_return_bool(ctx, false);
    return;
  }
  if (c->fade_mode == kFadeOutStop) {
    c->request[0] = 1;
    c->kind[0] = kSoundStop;
    c->id[0] = 0;
  }
  c->fade_mode = kFadeNone;
  guest_return_bool(ctx, true);
}

GUEST_FUNCTION(SoundCtrlClass_Update, 0x41a190, "SoundCtrlClass::Update()") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0);
  if (ctrl_of(self)->suspended != 0) return;
  ctx->x[19] = self;
  ctrl_of(self)->in_update = 1;
  for (int32_t t = 0; t < kSoundTracks; ++t) {
    ctx->x[20] = static_cast<uint32_t>(t);
    call_args(frame, ctx, SoundCtrlClass_PlayTrack, {self, static_cast<uint32_t>(t), ctrl_of(self)->batch_ready});
    call_args(frame, ctx, KelSoundManager_UpdateSource, {sound_manager(frame, ctx), static_cast<uint32_t>(t), 1});
  }
  SoundCtrlClass* c = ctrl_of(self);
  c->batch_ready = 0;
  if (c->pending_music_volume != -1) {
    const int32_t v = c->pending_music_volume;
    c->volume[0] = v;
    apply_volume(frame, ctx, 0, v);
    ctrl_of(self)->pending_music_volume = -1;
  }
  call_args(frame, ctx, SoundCtrlClass_BGMFadeUpdate, {self});
  ctrl_of(self)->in_update = 0;
}

GUEST_NAMED(SoundCtrlClass_SyncUpdate, "SoundCtrlClass::SyncUpdate()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = guest_pointer(ctx, 0);
  ctx->x[19] = self;
  SoundCtrlClass* c = ctrl_of(self);
  if (c->batch_ready == 0) {
    if (c->kind[0] == kSoundBgm && c->id[0] != c->current_bgm) c->request[0] = 1;
    for (int32_t t = 0; t < kSoundTracks; ++t) {
      c->batch_request[t] = c->request[t];
      c->batch_kind[t] = c->kind[t];
      c->batch_id[t] = c->id[t];
      c->batch_flag[t] = c->flag[t];
      c->request[t] = 0;
      if (t == 0 && c->batch_id[0] == 0) {
        const uint64_t s = source_of_track(frame, ctx, 0);
        if (s != 0 && call_bool(frame, ctx, KelSoundSource_IsPlay, {s})) ctrl_of(self)->request[0] = 1;
        c = ctrl_of(self);
      }
    }
    c->batch_ready = 1;
  }
  guest_set_pointer(ctx, 0, self);
  frame.call(SoundCtrlClass_Update);
}

// ---- Suspend and resume ------------------------------------------------------------------

namespace {
// KelSoundManager::Suspend or ::Resume on the game's sound manager, once
// the sound managers exist; nothing without a game object.
void pause_or_resume(GuestFrame& frame, GuestContext* ctx, GuestFn fn) {
  if (app_address() == 0 || game_address() == 0 || game_object()->engine_ready == 0) return;
  call_args(frame, ctx, fn, {sound_manager(frame, ctx)});
}
}  // namespace

GUEST_FUNCTION(SoundCtrlClass_Suspend, 0x419f3c, "SoundCtrlClass::Suspend()") {
  GuestFrame frame(ctx, kOffset, 16);
  pause_or_resume(frame, ctx, KelSoundManager_Suspend);
}

GUEST_FUNCTION(SoundCtrlClass_Resume, 0x419f7c, "SoundCtrlClass::Resume()") {
  GuestFrame frame(ctx, kOffset, 16);
  pause_or_resume(frame, ctx, KelSoundManager_Resume);
}

// ---- Life cycle --------------------------------------------------------------------------

// The idle state; the loop tables and the music start time are left alone.
GUEST_NAMED(SoundCtrlClass_Init, "SoundCtrlClass::Init()") {
  SoundCtrlClass* s = sound_of(ctx);
  for (int t = 0; t < kSoundTracks; ++t) {
    s->request[t] = 0;
    s->flag[t] = 0;
    s->batch_request[t] = 0;
    s->batch_flag[t] = 0;
    s->starting[t] = 0;
    s->played[t] = 0;
    s->kind[t] = -1;
    s->id[t] = -1;
    s->batch_kind[t] = -1;
    s->batch_id[t] = -1;
    s->volume[t] = 100;
    s->last_id[t] = 0;
  }
  s->batch_ready = 0;
  s->suspended = 0;
  s->in_update = 0;
  s->pending_music_volume = -1;
  s->current_bgm = 0;
  s->fade_mode = kFadeNone;
  s->fade_count = 0;
  s->fade_length = 0;
  s->reserved0 = 0;
  s->reserved1 = 0;
  s->reserved2 = 0;
  s->reserved3 = 0;
}

GUEST_NAMED(SoundCtrlClass_BGMFadeInit, "SoundCtrlClass::BGMFadeInit()") { sound_of(ctx)->fade_mode = kFadeNone; }

GUEST_NAMED(SoundCtrlClass_StartUpdateThread, "SoundCtrlClass::StartUpdateThread()") { guest_return_bool(ctx, true); }

GUEST_NAMED(SoundCtrlClass_EndUpdateThread, "SoundCtrlClass::EndUpdateThread()") {}
