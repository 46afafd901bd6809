// The boot scene: its initialisation loads the interface images, the
// interface animation set and the message tables; its steps play the notice
// (language 0) and the two logos on a white screen, load the master data
// while the first logo shows and end with the boot wipe. A tap or a decide
// key shortens the sequence; a master data that cannot be loaded switches to
// the error scene. Also the frame capture and the release of the logos.
//
// Safe forms (the identification and interface animation files are the
// player's): the identification file is compared within its size; the
// animation file's count and offsets are checked in 64 bits against the
// file, a count whose offsets the file does not hold is cut to those it
// holds (and to what one allocation of controls can hold), a negative count
// is none, and an animation whose offset lies outside the file binds
// nothing; the control and data arrays always hold at least the four sets
// the game indexes, missing ones bound to empty data.
#include "game/core/top/boot_scene.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/boot_data.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/boot_scene.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/anm_data.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

GameClass* game_of(uint64_t self) { return guest_ptr<GameClass>(self); }

// The test against this mask is for non-zero, so either of its two bits is enough to skip.
constexpr uint32_t kSkipKeys = 0x100020;
constexpr int32_t kLastStep = 12;
constexpr int32_t kFadeSteps = 15;
constexpr int32_t kNoticeSteps = 60;
constexpr int32_t kLogoSteps = 30;
// Tied to kFadeSteps: 15 steps of 17 give 255, the full value of an 8-bit fade. Changing one of
// the two without the other leaves the fade short of full or takes it past 255.
constexpr int32_t kFadeUnit = 17;
constexpr int32_t kLogo1 = 11, kLogo2 = 13;
constexpr int32_t kScreenW = 640, kScreenH = 384;
constexpr uint32_t kNameBuffer = 64;
// Runs parallel to the PNG name table: entry i is the texture slot of name i. The last two are the
// logo slots kLogo1 and kLogo2, and slot 12 is left out.
constexpr int32_t kBootPngSlots[6] = {7, 8, 9, 10, 11, 13};
constexpr uint64_t kPngNameSize = 32;
constexpr int32_t kWipeBlockWords = 6;
// The image word that holds the address of BtlPlayerNum.
constexpr uint64_t kBtlPlayerNumWord = 0x45ca60;
constexpr int32_t kSiblingPlayers = 4;

// Leaves scene_fade as it was, which the holding steps rely on: step 3 starts with counter 0 while
// the notice stays at the fade of 255 that step 2 reached.
void set_step(GameClass* g, int32_t step, int32_t counter) {
  g->title_state = step;
  g->scene_counter = counter;
}

// counter + d and the fade that follows it.
int32_t fade_by(GameClass* g, int32_t d) {
  // The fade is derived from the new counter and never stepped by itself, so the two cannot drift
  // apart: counter 14 gives 238, counter 0 gives 0. Callers compare the returned counter with
  // their limit.
  g->scene_counter = arm::add(g->scene_counter, d);
  g->scene_fade = arm::mul(kFadeUnit, g->scene_counter);
  return g->scene_counter;
}

void start_boot_wipe(GameClass* g) {
  g->wipe_active = 1;
  // Copies six words over wipe_phase and the fields behind it, so those fields must stay
  // contiguous and in the order of the source block.
  std::memcpy(&g->wipe_phase, guest_ptr<int32_t>(top_role(TopRole::kBootWipe)), kWipeBlockWords * sizeof(int32_t));
}

// The master data load of step 6 (and of a skip in step 5).
void load_boot_data(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool skip) {
  // Only the low byte of the result carries the bool; the upper bits of the register are masked
  // off before the test.
  const bool ok = (call_args(frame, ctx, GameClass_LoadBootData, {self, 0}) & 0xff) != 0;
  GameClass* g = game_of(self);
  if (!ok) {
    // All three scene fields get the error scene, so neither the next scene nor the wipe's scene
    // still names another target. title_state is left at 5 or 6.
    g->scene = kSceneError;
    g->next_scene = kSceneError;
    g->wipe_scene = kSceneError;
    g->error_message = top_role(TopRole::kBootErrorMessage);
    return;
  }
  // The message data is set up only once the master data has loaded; the error path above returns
  // before it.
  call_args(frame, ctx, GameClass_SettingMessageData, {self});
  g = game_of(self);
  if (skip) {
    // A skip jumps over both logos to the last step and starts the wipe in the same run. Without a
    // skip, step 7 holds the first logo from counter 0.
    set_step(g, kLastStep, g->scene_counter);
    start_boot_wipe(g);
  } else {
    set_step(g, 7, 0);
  }
}

// Texture-manager entry n (null outside the table).
uint64_t texture_slot(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t n) {
  return call_args(frame, ctx, KelTextureManager_Get,
                   {self + offsetof(GameClass, texture_manager), static_cast<uint32_t>(n)});
}

void read_identification(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, KelFileManager_LoadFile,
            {self + offsetof(GameClass, file_manager), top_role(TopRole::kBootIdentFile)});
  const bytearray file = guest_bytearray_result(ctx);
  // Set before the null test, so a file that did not load leaves variant 0.
  game_of(self)->game_variant = 0;
  if (file.data == 0) return;
  if (file.size >= 3 && std::memcmp(guest_ptr<char>(file.data), "TQE", 3) == 0) {
    game_of(self)->game_variant = 1;
    // The image word holds an address, not the number itself, so it is read first and the player
    // count is written through it. A null address skips the write, while the variant stays 1.
    const uint64_t players = guest_read<uint64_t>(guest_image_addr(kBtlPlayerNumWord));
    if (players != 0) guest_write<int32_t>(players, kSiblingPlayers);
  }
  // Reached with or without a match: nothing keeps the identification buffer, unlike the animation
  // file, whose address stays in the game object.
  call_game_free(frame, ctx, file.data);
}

void read_images(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t name) {
  // Slot 0 gets a 64 by 64 texture created here instead of an image from a file, so the numbered
  // images start at slot 1.
  const uint64_t slot0 = texture_slot(frame, ctx, self, 0);
  if (slot0 != 0) call_args(frame, ctx, KelTexture_CreateTexture_size, {slot0, 64, 64});
  for (int32_t k = 1; k <= 4; ++k) {
    // File numbers run from 0 and slots from 1: k = 1 formats number 0 and loads it into slot 1, k
    // = 4 formats number 3. The same name buffer is overwritten on each pass.
    call_args(frame, ctx, FormatToBuffer,
              {name, kNameBuffer, top_role(TopRole::kBootIcpPattern), static_cast<uint32_t>(k - 1)});
    call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForICP,
              {self + offsetof(GameClass, palette_ctrl), name, static_cast<uint32_t>(k)});
  }
  for (size_t i = 0; i < std::size(kBootPngSlots); ++i)
    call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForPNG,
              {self + offsetof(GameClass, palette_ctrl), top_role(TopRole::kBootPngNames) + kPngNameSize * i,
               static_cast<uint32_t>(kBootPngSlots[i])});
}

}  // namespace

int32_t boot_animation_count(uint64_t data, int32_t size) {
  if (data == 0 || size < 4) return 0;
  const int64_t n = guest_read<int32_t>(data);
  if (n < 0) return 0;
  // Whole offset words behind the count word. With size 14 and a stored count of 5, held is 10 / 4
  // = 2, so the result is 2. The size test above keeps this from going negative.
  const int64_t held = (static_cast<int64_t>(size) - 4) / 4;
  return static_cast<int32_t>(std::min(n, held));
}

int64_t boot_animation_offset(uint64_t data, int32_t size, int32_t i) {
  const int32_t n = boot_animation_count(data, size);
  if (i < 0 || i >= n) return -1;
  const int64_t offset = guest_read<int32_t>(data + 4 + 4 * static_cast<uint64_t>(i));
  // The first byte that animation data may use, taken from the cut count. With two animations in a
  // file of 100 bytes the table ends at 12, so offsets 12 to 99 are accepted, while 8, 100 and
  // negative values give -1.
  const int64_t table_end = 4 + 4 * static_cast<int64_t>(n);
  if (offset < table_end || offset >= size) return -1;
  return offset;
}

void boot_bind_animations(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, KelFileManager_LoadFile,
            {self + offsetof(GameClass, file_manager), top_role(TopRole::kBootAnimationFile)});
  const bytearray file = guest_bytearray_result(ctx);
  GameClass* g = game_of(self);
  // The buffer is not freed here. The game object takes its address, size and ownership flag, and
  // the data objects below are set up from the same address.
  g->ui_anm_file = file.data;
  g->ui_anm_file_size = file.size;
  g->ui_anm_file_owned = file.loaded;
  // At most as many sets as one allocation of controls can hold.
  constexpr int32_t kMaxSets = INT32_MAX / static_cast<int32_t>(sizeof(KelAnmCtrl));
  const int32_t n = std::min(boot_animation_count(file.data, file.size), kMaxSets);
  // A file with two animations still gets four sets. For sets 2 and 3 boot_animation_offset
  // returns -1, so they are bound to zeroed data.
  const int32_t sets = std::max(n, kBootAnimationSets);
  const uint64_t ctrls = call_game_malloc(frame, ctx, arm::mul(sets, static_cast<int32_t>(sizeof(KelAnmCtrl))));
  const uint64_t datas = call_game_malloc(frame, ctx, arm::mul(sets, static_cast<int32_t>(sizeof(KelAnmData))));
  g = game_of(self);
  // Stored before the null test, so a failed allocation shows as 0 in the game object. Nothing is
  // bound in that case.
  g->ui_anm_ctrl = ctrls;
  g->ui_anm_data = datas;
  if (ctrls == 0 || datas == 0) return;
  // The clearing matters for sets without a valid offset: SetData is not called for them, and the
  // loop recognises them by the zero in their data field.
  std::memset(guest_ptr<uint8_t>(ctrls), 0, sizeof(KelAnmCtrl) * static_cast<size_t>(sets));
  std::memset(guest_ptr<uint8_t>(datas), 0, sizeof(KelAnmData) * static_cast<size_t>(sets));
  for (int32_t i = 0; i < sets; ++i) {
    const uint64_t ctrl = ctrls + sizeof(KelAnmCtrl) * static_cast<uint64_t>(i);
    const uint64_t data = datas + sizeof(KelAnmData) * static_cast<uint64_t>(i);
    const int64_t offset = boot_animation_offset(file.data, file.size, i);
    if (offset >= 0) call_args(frame, ctx, KelAnmData_SetData, {data, file.data, static_cast<uint32_t>(offset)});
    // Called for empty sets too, so that their control also has a data object. Only the image
    // binding below is skipped for them.
    call_args(frame, ctx, KelAnmCtrl_SetAnimeData_data, {ctrl, data});
    const KelAnmData* d = guest_ptr<KelAnmData>(data);
    if (d->data == 0) continue;
    for (int32_t j = 0; j < d->texture_count; ++j) {
      // The number is the signed 16-bit value at byte 2 of the texture reference; a negative one
      // means no image for entry j. Number 0 maps to slot 1, because slot 0 is the texture made in
      // read_images. A number past the table passes a null texture on.
      const int16_t number = guest_read<int16_t>(guest_ptr<KelAnmData>(data)->texture_table +
                                                 anm_blob::kTextureRefSize * static_cast<uint64_t>(j) + 2);
      if (number < 0) continue;
      const uint64_t texture = texture_slot(frame, ctx, self, number + 1);
      call_args(frame, ctx, KelAnmCtrl_SetImageList, {ctrl, static_cast<uint32_t>(j), texture});
    }
  }
}

GUEST_NAMED(GameClass_BootSceneInit, "GameClass::BootSceneInit()") {
  constexpr uint64_t kName = 0;
  // The 64 bytes on top of the frame are the name buffer at local offset 0, which read_images
  // formats into. x19 is saved because it holds the game's address across the calls.
  GuestFrame frame(ctx, kPlace, 32 + kNameBuffer, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  call_args(frame, ctx, GameClass_ReserveSoft, {self, 0, 0});
  // The files, images, animation arrays and message tables below are loaded under memory list type
  // 1. The reset must come after the last of them, or later allocations would run under this type
  // too.
  call_args(frame, ctx, App_setMemoryListType, {game_of(self)->app, 1});
  read_identification(frame, ctx, self);
  read_images(frame, ctx, self, frame.local(kName));
  boot_bind_animations(frame, ctx, self);
  call_args(frame, ctx, GameClass_LoadMessageData, {self});
  call_args(frame, ctx, App_resetMemoryListType, {game_of(self)->app});
  // Only the step and counter are set here; scene_fade is cleared by steps 0 and 1.
  set_step(game_of(self), 0, 0);
}

// Advances the sequence by one logic step. Without input, language 0 passes through steps 0 to 12
// in order and other languages go from 1 to 5. From counter 0, another language takes 123 runs to
// reach step 12, and language 0 takes 90 more for the notice.
GUEST_NAMED(GameClass_BootScene, "GameClass::BootScene()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  const uint64_t touch = call_args(frame, ctx, GetTouchInfo, {});
  GameClass* g = game_of(self);
  const bool skip = (g->key_trigger & kSkipKeys) != 0 || (touch != 0 && guest_ptr<KelTouchPanel>(touch)->trigger[0]);
  // Step 7 is reached only after the master data has loaded, so from there a skip can start the
  // wipe at once. Earlier skips must go through the load first. The switch below still runs, so
  // the logo sequence moves on under the wipe.
  if (skip && g->title_state >= 7) start_boot_wipe(g);
  switch (g->title_state) {
    case 0:
      set_step(g, 1, g->scene_counter);
      g->scene_fade = 0;
      break;
    case 1:
      set_step(g, g->language == 0 ? 2 : 5, g->scene_counter);
      g->scene_fade = 0;
      break;
    case 2:
      // A skip goes straight to the fade-out, which counts from 15 however far the fade-in had
      // come: after a skip at counter 6, the next run sets the fade to 14 * 17 = 238.
      if (fade_by(g, 1) >= kFadeSteps || skip) set_step(g, skip ? 4 : 3, skip ? kFadeSteps : 0);
      break;
    case 3:
      g->scene_counter = arm::add(g->scene_counter, 1);
      if (skip || g->scene_counter >= kNoticeSteps) set_step(g, 4, kFadeSteps);
      break;
    case 4:
      // Only the step changes: the counter is 0 here, which is where the fade-in of step 5 has to
      // begin.
      if (fade_by(g, -1) <= 0) g->title_state = 5;
      break;
    case 5:
      // Counts before the skip test, so a skip enters the load with the advanced counter. Without
      // one, the fifteenth run reaches fade 255, and step 6 loads with the logo fully shown.
      fade_by(g, 1);
      if (skip)
        load_boot_data(frame, ctx, self, true);
      else if (g->scene_counter >= kFadeSteps)
        g->title_state = 6;
      break;
    case 6:
      load_boot_data(frame, ctx, self, skip);
      break;
    case 7:
      g->scene_counter = arm::add(g->scene_counter, 1);
      if (g->scene_counter >= kLogoSteps) set_step(g, 8, kFadeSteps);
      break;
    case 8:
      if (fade_by(g, -1) <= 0) g->title_state = 9;
      break;
    case 9:
      if (fade_by(g, 1) >= kFadeSteps) set_step(g, 10, 0);
      break;
    case 10:
      g->scene_counter = arm::add(g->scene_counter, 1);
      if (g->scene_counter >= kLogoSteps) set_step(g, 11, kFadeSteps);
      break;
    case 11:
      if (fade_by(g, -1) <= 0) g->title_state = kLastStep;
      break;
    case kLastStep:
      // No case leaves this step: while it runs, it sets the wipe's starting block again.
      start_boot_wipe(g);
      break;
    default:
      break;
  }
}

GUEST_NAMED(GameClass_BootSceneDraw, "GameClass::BootSceneDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], g = ctx->x[20];
  guest_ptr<KelGraphics3D>(g)->color = 0xFFFFFFFFu;
  // Drawn in all steps and before anything else, so the notice and the logos fade over white.
  // Steps 0, 1 and 12 show nothing more.
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, 0, 0, kScreenW, kScreenH});
  const int32_t step = game_of(self)->title_state;
  if (step >= 2 && step <= 4) {
    // The text takes its fade from the colour set here, whereas the logos below get it as an
    // argument of the draw call. The text position 320, 192 is the centre of the 640 by 384
    // screen.
    call_args(frame, ctx, GameClass_setColor, {self, static_cast<uint32_t>(game_of(self)->scene_fade)});
    call_args(frame, ctx, GameClass_DrawStringMultiLine,
              {self, g, top_role(TopRole::kBootNotice), 320, 192, 18, static_cast<uint32_t>(-1)});
  } else if (step >= 5 && step <= 11) {
    // The first logo covers steps 5 to 8 and the second 9 to 11. The change falls between steps 8
    // and 9, when the fade is 0, so the swap is not seen.
    const uint64_t tex = texture_slot(frame, ctx, self, step < 9 ? kLogo1 : kLogo2);
    if (tex == 0) return;
    const KelTexture* t = guest_ptr<KelTexture>(tex);
    const int32_t w = t->image_width, h = t->image_height;
    // Centres the image at its own size: 200 by 100 pixels lands at 220, 142. An image wider than
    // the screen gets a negative x and overhangs on both sides.
    const float x = static_cast<float>(arm::div(arm::sub(kScreenW, w), 2));
    const float y = static_cast<float>(arm::div(arm::sub(kScreenH, h), 2));
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    call_args_float(frame, ctx, KelGraphics3D_DrawImage, {g, tex, 0, static_cast<uint32_t>(game_of(self)->scene_fade)},
                    {x, y, fw, fh, 0, 0, fw, fh});
  }
}

GUEST_NAMED(GameClass_CaptureScreen, "GameClass::CaptureScreen(KelGraphics3D*)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  if (g == 0) return;
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, KelGraphics3D_ReadPixels, {g, self + offsetof(GameClass, capture_texture)});
  // Comes after the read, so that the flush covers the pixels just captured.
  call_args(frame, ctx, KelTexture_Flush, {self + offsetof(GameClass, capture_texture)});
}

GUEST_NAMED(GameClass_ReleaseBootImages, "GameClass::ReleaseBootImages()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  // Frees only the two logo slots; the other boot images stay loaded. BootSceneDraw asks for these
  // slots in steps 5 to 11, so the release belongs after them.
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {self + offsetof(GameClass, palette_ctrl), kLogo1});
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {self + offsetof(GameClass, palette_ctrl), kLogo2});
}
