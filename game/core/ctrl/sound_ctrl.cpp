// SoundCtrlClass: the game's three sound tracks. All sound work runs on the
// game thread inside SyncUpdate; the update-thread calls start nothing.
#include "game/core/ctrl/sound_ctrl.h"

#include <cstring>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "runtime/guest.h"

namespace {

SoundCtrlClass* sound_of(GuestContext* ctx) { return guest_ptr<SoundCtrlClass>(guest_pointer(ctx, 0)); }

}  // namespace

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
