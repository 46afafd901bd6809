// Character images by job and variant in palette image slots, a member's
// job model chosen by its rules and loaded into an animation control, and
// the icons and animations of the interface animation set.
//
// Bad input (the member records come from the save, the model file from the
// player's game files): a character index outside 0-2 takes no job-record
// model; the model file is read as model_file.cpp checks it.
#include "game/core/draw/chara_model.h"

#include <cstring>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/draw_fields.h"
#include "game/core/draw/model_file.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/app.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

using namespace draw;

namespace {

constexpr int32_t kCharaEntries = 3;  // per-character entries of a job record
constexpr uint8_t kStandPose = 9;

}  // namespace

namespace draw {

// A member's figure: the flag rules, its override set, its job's model,
// else its default set; the stand pose replaces the pose but in the flag
// rules.
ModelChoice choose_model(GuestFrame& frame, GuestContext* ctx, uint64_t gc, const MEMBER_STATUS& m, bool keep_member,
                         bool use_job_record, int32_t flags, bool stand_pose) {
  if ((flags & 0x20) != 0) return {2, m.model_extra, 3};
  if ((flags & 0x10) != 0) return {4, m.model_extra, 0};
  ModelChoice c{static_cast<int16_t>(m.summary_index), m.summary_byte, m.default_pose};
  if (m.model_override != 0) {
    c = {m.model_job, m.model_variant, m.model_pose};
  } else if (use_job_record && !((flags & 0x80) != 0 && keep_member) && m.chara < kCharaEntries) {
    const uint8_t chara = m.chara;
    const uint64_t record = call_args(frame, ctx, GameClass_GetJobData, {gc, m.job});
    if (record != 0 && guest_ptr<const JOB_DATA>(record)->model_job[chara] != 0) {
      const JOB_DATA& j = *guest_ptr<const JOB_DATA>(record);
      c = {j.model_job[chara], m.model_extra, j.model_pose[chara]};
    }
  }
  if (stand_pose) c.pose = kStandPose;
  return c;
}

uint32_t model_key(const ModelChoice& c) {
  return static_cast<uint32_t>(c.pose & 0xFF) << 24 | static_cast<uint32_t>(c.variant & 0xFF) << 16 |
         static_cast<uint32_t>(c.job & 0xFFFF);
}

}  // namespace draw

namespace {

constexpr int32_t kNameSize = 64;

uint64_t slot_texture(GuestFrame& frame, GuestContext* ctx, uint64_t gc, int32_t slot) {
  return call_args(frame, ctx, KelTextureManager_Get, {texture_manager_of(gc), word(slot)});
}

bool holds_image(uint64_t texture) { return texture != 0 && guest_ptr<const KelTexture>(texture)->format != 0; }

// Formats `fmt` with (a, b) into the name buffer.
void format_name(GuestFrame& frame, GuestContext* ctx, uint64_t name, StateRole fmt, int32_t a, int32_t b) {
  call_args(frame, ctx, FormatToBuffer, {name, word(kNameSize), state_role(fmt), word(a), word(b)});
}

bool file_exists(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t name) {
  return (call_args(frame, ctx, GameClass_isFileExist, {gc, name}) & 0xFF) != 0;
}

// The named image into palette slot `slot`; whether the slot's texture then
// holds an image.
bool read_image(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t name, int32_t slot) {
  call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForICP,
            {gc + offsetof(GameClass, palette_ctrl), name, word(slot)});
  return holds_image(slot_texture(frame, ctx, gc, slot));
}

bool load_chara_image(GuestContext* ctx, GuestCaller caller, uint64_t gc, int32_t slot, int32_t job, int32_t variant,
                      bool pose_name) {
  GuestFrame frame(ctx, caller, 16 + kNameSize);
  const uint64_t name = frame.local(0);
  if (pose_name) {
    format_name(frame, ctx, name, StateRole::kCharaPoseName, job, variant);
  } else {
    format_name(frame, ctx, name, StateRole::kCharaJobName, job, variant);
    if (!file_exists(frame, ctx, gc, name)) format_name(frame, ctx, name, StateRole::kCharaJobBaseName, job, 0);
  }
  return read_image(frame, ctx, gc, name, slot);
}

// Draws animation `anime` at `frame_no` of interface set `set` with its
// control's texture list at (x, y, 0).
void draw_set_anime(GuestContext* ctx, GuestCaller caller, uint64_t gc, uint64_t g, int32_t set, int32_t anime,
                    int32_t frame_no, float x, float y, int32_t param, uint32_t colour) {
  GuestFrame frame(ctx, caller, 16 + 16);
  const uint64_t position = frame.local(0);
  guest_write<vector3>(position, {x, y, 0.0f});
  call_args(
      frame, ctx, KelAnmData_Draw,
      {ui_anm_data(gc, set), g, ui_textures(gc, set), word(anime), word(frame_no), position, word(param), colour});
}

}  // namespace

GUEST_NAMED(GameClass_LoadCharaImage, "GameClass::LoadCharaImage(int, int, int, bool)") {
  guest_return_bool(ctx, load_chara_image(ctx, kPlace, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2),
                                          guest_int(ctx, 3), (guest_uint(ctx, 4) & 0xFF) != 0));
}

GUEST_NAMED(GameClass_LoadCharaImageCheck, "GameClass::LoadCharaImageCheck(int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(GameClass_LoadCharaImage);
  guest_return_bool(ctx, (guest_uint(ctx, 0) & 0xFF) != 0);
}

// Format D with (a, b), else format E with (a).
GUEST_NAMED(GameClass_LoadCharaImageAlt, "GameClass::LoadCharaImageAlt(int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0);
  const int32_t slot = guest_int(ctx, 1), a = guest_int(ctx, 2), b = guest_int(ctx, 3);
  GuestFrame frame(ctx, kPlace, 16 + kNameSize);
  const uint64_t name = frame.local(0);
  format_name(frame, ctx, name, StateRole::kCharaAltName, a, b);
  if (!file_exists(frame, ctx, gc, name)) format_name(frame, ctx, name, StateRole::kCharaAltBaseName, a, 0);
  guest_return_bool(ctx, read_image(frame, ctx, gc, name, slot));
}

// x1 member, x2 control, w3 slot, w4 key, w5 keepMember, w6 useJobRecord,
// w7 flags, standPose in the first stack slot. The new key; an unchanged
// key loads nothing.
GUEST_NAMED(GameClass_ReadPlayerJobModel,
            "GameClass::ReadPlayerJobModel(MEMBER_STATUS&, KelAnmCtrl&, int, int, bool, bool, int, bool)") {
  const bool stand_pose = (guest_read<uint8_t>(ctx->sp) & 0xFF) != 0;
  const uint64_t gc = guest_pointer(ctx, 0), member = guest_pointer(ctx, 1), anm = guest_pointer(ctx, 2);
  const int32_t slot = guest_int(ctx, 3);
  const uint32_t key = guest_uint(ctx, 4);
  const bool keep_member = (guest_uint(ctx, 5) & 0xFF) != 0, use_job_record = (guest_uint(ctx, 6) & 0xFF) != 0;
  const int32_t flags = guest_int(ctx, 7);
  GuestFrame frame(ctx, kPlace, 16);
  const ModelChoice c = choose_model(frame, ctx, gc, *guest_ptr<const MEMBER_STATUS>(member), keep_member,
                                     use_job_record, flags, stand_pose);
  const uint32_t new_key = model_key(c);
  if (new_key == key) {
    guest_return_word(ctx, key);
    return;
  }
  const uint64_t palette = gc + offsetof(GameClass, palette_ctrl);
  call_args(frame, ctx, PaletteCtrlClass_ResetPaletteEvent, {palette, word(slot)});
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {palette, word(slot)});
  load_chara_image(ctx, kPlace, gc, slot, c.job, c.variant, stand_pose);
  const uint64_t texture = slot_texture(frame, ctx, gc, slot);
  if (holds_image(texture)) {
    model_anime_bind(frame, ctx, gc, anm, 0, c.pose);
    const App& app = *guest_ptr<const App>(game(gc)->app);
    KelAnmCtrl& control = *guest_ptr<KelAnmCtrl>(anm);
    control.scale.x = app.screen_ratio_adjust[0];
    control.scale.y = app.screen_ratio_adjust[1];
  }
  call_args(frame, ctx, KelAnmCtrl_SetImageList, {anm, 0, texture});
  guest_return_word(ctx, new_key);
}

// The choice alone: kind (the pose), job and variant stored.
GUEST_NAMED(GameClass_GetPlayerJobModelParam,
            "GameClass::GetPlayerJobModelParam(MEMBER_STATUS*, int*, int*, int*, bool, bool, int, bool)") {
  const bool stand_pose = (guest_read<uint8_t>(ctx->sp) & 0xFF) != 0;
  const uint64_t gc = guest_pointer(ctx, 0), member = guest_pointer(ctx, 1);
  const uint64_t kind = guest_pointer(ctx, 2), job = guest_pointer(ctx, 3), variant = guest_pointer(ctx, 4);
  const bool keep_member = (guest_uint(ctx, 5) & 0xFF) != 0, use_job_record = (guest_uint(ctx, 6) & 0xFF) != 0;
  const int32_t flags = guest_int(ctx, 7);
  GuestFrame frame(ctx, kPlace, 16);
  const ModelChoice c = choose_model(frame, ctx, gc, *guest_ptr<const MEMBER_STATUS>(member), keep_member,
                                     use_job_record, flags, stand_pose);
  guest_write<int32_t>(kind, c.pose);
  guest_write<int32_t>(job, c.job);
  guest_write<int32_t>(variant, c.variant);
}

GUEST_NAMED(GameClass_GetIconRect, "GameClass::GetIconRect(int, int&, int&, int&, int&)") {
  const uint64_t gc = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, KelAnmData_GetUVDataSize,
            {ui_anm_data(gc), word(guest_int(ctx, 1)), guest_pointer(ctx, 2), guest_pointer(ctx, 3),
             guest_pointer(ctx, 4), guest_pointer(ctx, 5)});
}

// x1 g, w2 cell, s0 x, s1 y, w3..w6 a-d, w7 alpha, colour in the first
// stack slot: cell n of set 0 at the whole-number position.
GUEST_NAMED(GameClass_DrawIconEx,
            "GameClass::DrawIconEx(KelGraphics3D*, int, float, float, int, int, int, int, int, int)") {
  const uint32_t colour = (guest_read<uint32_t>(ctx->sp) & 0xFFFFFF00u) | guest_uint(ctx, 7);
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  const int32_t x = arm::f2i(guest_float(ctx, 0)), y = arm::f2i(guest_float(ctx, 1));
  const int32_t a = guest_int(ctx, 3), b = guest_int(ctx, 4), c = guest_int(ctx, 5), d = guest_int(ctx, 6);
  GuestFrame frame(ctx, kPlace, 16);
  call_args_stack(frame, ctx, KelAnmData_DrawUVDataEx,
                  {ui_anm_data(gc), g, ui_textures(gc), word(n), word(x), word(y), word(a), word(b)},
                  {word(c), word(d), colour});
}

// x1 g, w2 anime, w3 frame, s0 x, s1 y, w4 unused, w5 param, w6 alpha, w7
// colour.
GUEST_NAMED(GameClass_DrawIconAnime,
            "GameClass::DrawIconAnime(KelGraphics3D*, int, int, float, float, int, int, int, int)") {
  const uint32_t colour = (guest_uint(ctx, 7) & 0xFFFFFF00u) | guest_uint(ctx, 6);
  draw_set_anime(ctx, kPlace, guest_pointer(ctx, 0), guest_pointer(ctx, 1), 0, guest_int(ctx, 2), guest_int(ctx, 3),
                 guest_float(ctx, 0), guest_float(ctx, 1), guest_int(ctx, 5), colour);
}

// x1 g, w2 anime, w3 frame, s0 x, s1 y, w4 param, w5 alpha; the layout and
// controller-look hooks first, a nonzero answer drawing nothing more.
GUEST_FUNCTION(GameClass_DrawBtlIconAnime, 0x3f3a04,
               "GameClass::DrawBtlIconAnime(KelGraphics3D&, int, int, float, float, int, int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  draw_set_anime(ctx, kOffset, guest_pointer(ctx, 0), guest_pointer(ctx, 1), 1, guest_int(ctx, 2), guest_int(ctx, 3),
                 guest_float(ctx, 0), guest_float(ctx, 1), guest_int(ctx, 4), 0xFFFFFF00u | guest_uint(ctx, 5));
}

GUEST_NAMED(GameClass_DrawBtlStatusAnime,
            "GameClass::DrawBtlStatusAnime(KelGraphics3D&, int, int, float, float, int, int)") {
  draw_set_anime(ctx, kPlace, guest_pointer(ctx, 0), guest_pointer(ctx, 1), 3, guest_int(ctx, 2), guest_int(ctx, 3),
                 guest_float(ctx, 0), guest_float(ctx, 1), guest_int(ctx, 4), 0xFFFFFF00u | guest_uint(ctx, 5));
}
