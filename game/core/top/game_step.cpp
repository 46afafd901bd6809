// The game's update: the boot steps of GameClass::Initialize, then one logic
// step per update (key words, the screen wipe, the overlays or the scene, the
// palette sync, the scene change, play time), the rebuild after a resume,
// and the scene machine's requests.
//
// Safe forms: the resume work and the boot's font calls leave the font alone
// while the App has none; the save magic step copies only the bytes the
// loaded file has into a buffer that exists.

#include <cstring>

#include "game/battle/battle_buffers.guest.h"
#include "game/battle/battle_phases.guest.h"
#include "game/battle/battle_scene.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/save/system_block.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/boot_scene.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/download_scene.guest.h"
#include "game/core/top/frame_draw.h"
#include "game/core/top/game_object.guest.h"
#include "game/core/top/game_object.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/core/top/title_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_object.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// The functions below carry the guest address, because guest calls take it, and turn it into a
// host pointer where a field is needed.
GameClass* game_of(uint64_t self) { return game_at(self); }
// The back pointer is followed without a check, so GameClass::app must be set before any step
// runs.
App* app_of(uint64_t self) { return guest_ptr<App>(game_of(self)->app); }

constexpr int32_t kSlice = 30;  // ms of one logic step
constexpr uint32_t kSaveFileSize = 260000;
constexpr uint32_t kSystemBlockSize = 64;       // the system block's recorded size
constexpr int64_t kPlayTimeLimit = 3599940999;  // 999:59:59.999
constexpr int64_t kPlayTimeCap = 3599940000;    // 999:59:00

// The result sits in guest register 0, so it has to be read before another guest call replaces it.
int64_t now_ms(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetCurrentTimeMillis);
  return guest_int64(ctx, 0);
}

uint64_t touch_info(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetTouchInfo);
  return guest_pointer(ctx, 0);
}

uint64_t save_name() { return top_role(TopRole::kSaveFileName); }

// The key words of one step from the App's.
void update_keys(uint64_t self) {
  GameClass* g = game_of(self);
  App* a = app_of(self);
  g->key_repeat = 0;
  const uint32_t held = a->key_state | a->key_state_extra;
  const uint32_t pressed = a->key_trigger | a->key_trigger_extra;
  // The extra bits are folded into the App's own held word, so they still count as held in later
  // steps until that word is written again.
  a->key_state = held;
  g->key_state = held;
  g->key_trigger = pressed;
  // Triggers are used up by the step that reads them: when one update runs several steps, a press
  // is new only in the first.
  a->key_trigger = 0;
  if (pressed != 0) {
    g->key_repeat = pressed;
    // The base is the newly pressed keys alone, and repeating needs held to equal it. With key 1
    // held and key 2 then pressed, base is 2 and held is 3, so nothing repeats until key 1 is
    // released.
    g->key_repeat_base = pressed;
    // A press reports at once, then the wait counts 3, 2, 1, 0, so the first repeat comes four
    // steps later. There it is set to 1, which reaches 0 on the next step, so the keys then repeat
    // at every step.
    g->key_repeat_wait = 4;
  } else if (held != 0 && held == g->key_repeat_base) {
    g->key_repeat_wait = g->key_repeat_wait - 1 > 0 ? g->key_repeat_wait - 1 : 0;
    if (g->key_repeat_wait == 0) {
      g->key_repeat = held;
      g->key_repeat_wait = 1;
    }
  }
  a->key_state_extra = 0;
  a->key_trigger_extra = 0;
}

// The init function of scene 0-4; nothing for other numbers.
void scene_init(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t scene) {
  switch (scene) {
    case kSceneBoot:
      call_args(frame, ctx, GameClass_BootSceneInit, {self});
      break;
    case kSceneTitle:
      call_args(frame, ctx, GameClass_TitleSceneInit, {self});
      break;
    case kSceneField:
      // Field and battle functions take the address of their own object inside the game object,
      // while boot and title take the game object itself.
      call_args(frame, ctx, FieldClass_FieldSceneInit, {game_field(self, &GameClass::field)});
      break;
    case kSceneBattle:
      call_args(frame, ctx, BattleClass_BattleSceneInit, {game_field(self, &GameClass::battle)});
      break;
    default:
      break;
  }
}

void font_sync(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (const uint64_t font = app_of(self)->font) call_args(frame, ctx, KelFont_Sync, {font, 1});
}

// The textures, font and sound rebuilt after a resume, a frame at a time;
// false while textures are still missing.
bool resume_work(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, bool booting) {
  // Done on every frame of the rebuild, so touches made while textures are still missing do not
  // reach the first step after it.
  call_args(frame, ctx, KelTouchPanel_Clear, {touch_info(frame, ctx)});
  // ReCreate takes the progress so far and returns the new one. With 10 textures and a return of
  // 4, this function answers false and the next frame goes on from 4; only a return equal to
  // texture_count lets the rest run.
  const int32_t progress = static_cast<int32_t>(call_args(
      frame, ctx, KelTextureManager_ReCreate,
      {game_field(self, &GameClass::texture_manager), static_cast<uint32_t>(game_of(self)->resume_progress)}));
  game_of(self)->resume_progress = progress;
  if (progress != game_of(self)->texture_manager.texture_count) return false;
  // 2D texturing is off by default in a new GL context, so it has to be switched on again.
  call_args(frame, ctx, glEnable, {gl::TEXTURE_2D});
  const bool has_font = app_of(self)->font != 0;
  if (has_font) call_args(frame, ctx, KelFont_Resume, {app_of(self)->font});
  // During the boot a missing font is not made here, since the language step creates it. After the
  // boot App_initFont runs whether or not there was a font.
  if (has_font || !booting) call_args(frame, ctx, App_initFont, {game_of(self)->app, g});
  call_args(frame, ctx, SoundCtrlClass_Resume, {game_field(self, &GameClass::sound_ctrl)});
  // Matches the check in GameClass::Suspend: the battle is resumed only when it is the current
  // scene.
  if (!booting && game_of(self)->scene == kSceneBattle)
    call_args(frame, ctx, BattleClass_Resume, {game_field(self, &GameClass::battle)});
  // Cleared at the very end, so the early return above leaves the request standing and the next
  // update comes back here.
  game_of(self)->resume_pending = 0;
  game_of(self)->resume_progress = 0;
  return true;
}

// One logic step.
void step_body(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The keys come first so that MainFunc sees this step's words. The scene change comes after
  // MainFunc, so a scene requested during a step is started at its end and first runs in the next
  // one.
  update_keys(self);
  call_args(frame, ctx, GameClass_MainFunc, {self});
  call_args(frame, ctx, PaletteCtrlClass_PaletteSync, {game_field(self, &GameClass::palette_ctrl)});
  call_args(frame, ctx, GameClass_ChangeMainFunc, {self});
  const int64_t now = now_ms(frame, ctx);
  GameClass* g = game_of(self);
  const int64_t d = now - g->play_time_clock;
  // The clock moves on even in scenes whose time is not counted; otherwise the time spent there
  // would turn up as one large gap later.
  g->play_time_clock = now;
  const int32_t scene = g->scene;
  // Uses the scene as it is after the change above. A gap of 33 ms adds 33, while a pause of 5000
  // ms or a clock set backwards adds nothing.
  if (scene != kSceneBoot && scene != kSceneTitle && scene != kSceneError && d >= 1 && d <= 999) {
    g->play_time_ms += d;
    // 3599940000 is 999 hours and 59 minutes, and the limit lies 999 ms above it. A total of
    // 3599940990 plus 33 passes the limit and falls back to 3599940000, so the clock stays within
    // that last second.
    if (g->play_time_ms > kPlayTimeLimit) g->play_time_ms = kPlayTimeCap;
  }
  // The counter goes from 0x7ffffffe back to 0, so it does not overflow into negative numbers.
  g->frame_counter = g->frame_counter >= 0x7ffffffe ? 0 : g->frame_counter + 1;
}

// ---- The boot steps ---------------------------------------------------------------

void boot_language(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  GameClass* game = game_of(self);
  game->frame_counter = 0;
  game->line_width_limit = 640;
  game->reserve_soft[0] = game->reserve_soft[1] = 0;
  call_args(frame, ctx, App_initFont, {game->app, g});
  frame.call(GetLanguageType);
  game_apply_language(frame, ctx, self, guest_int(ctx, 0));
}

// "QV00" at the start of the save file, written through the system block
// when the file does not begin with it; the download work area cleared.
void boot_save_magic(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Both bytearrays live in the guest frame, 16 bytes apart, because guest functions need their
  // addresses. buffer is the 4-byte copy to compare, loaded the file itself.
  const uint64_t buffer = frame.local(0), loaded = frame.local(16);
  call_args(frame, ctx, bytearray_new_byte, {buffer, 4});
  call_args(frame, ctx, loadSaveFile, {save_name()});
  guest_write<bytearray>(loaded, guest_bytearray_result(ctx));
  const bytearray have = guest_read<bytearray>(buffer), file = guest_read<bytearray>(loaded);
  if (have.data != 0 && file.data != 0)
    std::memcpy(guest_ptr<uint8_t>(have.data), guest_ptr<uint8_t>(file.data), file.size < 4 ? file.size : 4);
  call_args(frame, ctx, bytearray_free, {loaded});
  const uint8_t* magic = guest_ptr<uint8_t>(top_role(TopRole::kSaveMagic));
  const bytearray now = guest_read<bytearray>(buffer);
  // A missing or short buffer counts as a mismatch, so the header is written in that case too.
  if (now.data == 0 || now.size < 4 || std::memcmp(guest_ptr<uint8_t>(now.data), magic, 4) != 0) {
    if (now.data != 0) std::memcpy(guest_ptr<uint8_t>(now.data), magic, 4);
    // The bytes go to offsets 0 to 3 of the system block one at a time, and a single flush follows
    // them.
    for (uint32_t i = 0; i < 4; ++i)
      call_args(frame, ctx, GameClass_Save, {self, i, guest_ptr<uint8_t>(top_role(TopRole::kSaveMagic))[i]});
    call_args(frame, ctx, GameClass_FlushSystemSave, {self});
  }
  GameClass* g = game_of(self);
  // Clears by layout: everything from download_state up to, but not including, title_widget2.
  // Adding or moving a field between those two changes what is wiped.
  const size_t start = offsetof(GameClass, download_state);
  std::memset(reinterpret_cast<uint8_t*>(g) + start, 0, offsetof(GameClass, title_widget2) - start);
}

// One of the six steps of any order; true when it is done.
bool boot_step(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, int32_t step) {
  switch (step) {
    case kBootLanguage:
      boot_language(frame, ctx, self, g);
      return true;
    case kBootUuidFile:
      // A false answer leaves boot_step where it is, so a failed creation is tried again on the
      // next update; the save file step works the same way.
      return (call_args(frame, ctx, CreateUUIDFile, {}) & 0xff) != 0;
    case kBootSaveFile:
      return (call_args(frame, ctx, GameClass_makeSaveFile, {self, save_name(), kSaveFileSize}) & 0xff) != 0;
    case kBootSystemBlock:
      call_args(frame, ctx, GameClass_InitSystemSaveBuffer, {self});
      return true;
    case kBootSaveMagic:
      boot_save_magic(frame, ctx, self);
      return true;
    default:
      // An unknown kind in the order table counts as done, so it cannot hold up the boot.
      return true;
  }
}

// The pack archive, the window primitive and sound, then scene 0.
void boot_engine_start(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // The number comes from a static Java method through JNI and is needed by SetPackFile, so this
  // call has to come first.
  const uint32_t key = static_cast<uint32_t>(jni_call_static(
      frame, ctx, top_role(TopRole::kFileCodeMethod), top_role(TopRole::kIntGetterSignature), kJniCallStaticIntMethod));
  call_args(frame, ctx, GameClass_SetPackFile, {self, key});
  const uint64_t data_manager = game_field(self, &GameClass::sound_data_manager);
  call_args(frame, ctx, KelSoundDataManager_Initialize, {data_manager});
  call_args(frame, ctx, KelSoundDataManager_Create, {data_manager, 8});
  call_args(frame, ctx, KelSoundManager_Initialize, {game_field(self, &GameClass::sound_manager), 3, 6});
  call_args(frame, ctx, SoundCtrlClass_BGMFadeInit, {game_field(self, &GameClass::sound_ctrl)});
  // The thread starts after the sound managers and the fade state are set up, so it does not run
  // beside their initialisation.
  call_args(frame, ctx, SoundCtrlClass_StartUpdateThread, {game_field(self, &GameClass::sound_ctrl)});
  GameClass* g = game_of(self);
  g->engine_ready = 1;
  g->next_scene = kSceneBoot;
  g->scene_fade = 0;
  // scene is -1 while next_scene is 0, so the two differ and ChangeMainFunc does not return early
  // but runs the init of the boot scene.
  g->scene = g->previous_scene = -1;
  call_args(frame, ctx, GameClass_ChangeMainFunc, {self});
}

}  // namespace

// ---- The update ----------------------------------------------------------------

GUEST_NAMED(GameClass_run, "GameClass::run(KelGraphics3D*)") {
  // x19 and x20 are callee-saved in the AArch64 convention, so the frame has to save them before
  // the next two lines overwrite them.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // Until the boot is complete, a call does at most one boot step and returns false. The call that
  // completes it sets boot_done and goes straight on to a normal update.
  if (game_of(self)->boot_done == 0) {
    if (game_of(self)->resume_pending != 0 && !resume_work(frame, ctx, self, g, true)) {
      guest_return_bool(ctx, false);
      return;
    }
    // Cleared whether or not a rebuild ran, so the call that completes the boot takes the else
    // branch below and not a second rebuild.
    game_of(self)->resume_pending = 0;
    game_of(self)->resume_progress = 0;
    // Restarted on every boot call, so the first step measures its gap from the last of them and
    // not from an old or unset clock.
    game_of(self)->play_time_clock = now_ms(frame, ctx);
    if ((call_args(frame, ctx, GameClass_Initialize, {self, g}) & 0xff) == 0) {
      font_sync(frame, ctx, self);
      guest_return_bool(ctx, false);
      return;
    }
    game_of(self)->boot_done = 1;
  }
  if (game_of(self)->resume_pending != 0) {
    if (!resume_work(frame, ctx, self, g, false)) {
      guest_return_bool(ctx, false);
      return;
    }
  } else {
    call_args(frame, ctx, KelTextureManager_ReCreateCheck, {game_field(self, &GameClass::texture_manager)});
    const uint64_t font = app_of(self)->font;
    if (font != 0) {
      const uint32_t name = guest_ptr<KelFont>(font)->atlas.texture_name;
      // Name 0 means the atlas has no texture yet. A non-zero name that GL does not know is a
      // texture lost without a resume request, so the font is rebuilt on the spot.
      if (name != 0 && (call_args(frame, ctx, glIsTexture, {name}) & 0xff) == 0)
        call_args(frame, ctx, KelFont_Resume, {font});
    }
  }
  call_args(frame, ctx, App_checkFont, {game_of(self)->app, g});
  // Taken and put back to 1 before the steps run, so a value set during a step applies to the next
  // update and not to this one.
  const int32_t repeat = game_of(self)->step_repeat;
  game_of(self)->step_repeat = 1;
  game_of(self)->draw_request = 0;
  bool first = true;
  // step_time is a budget in ms. With 75 in it the loop runs at 75 and 45 and leaves 15 for later
  // updates; with less than 30 no step runs, but the sync and sound calls below still do. A repeat
  // of 2 runs two steps for each slice.
  while (game_of(self)->step_time >= kSlice) {
    game_of(self)->step_time -= kSlice;
    for (int32_t i = 0; i < repeat; ++i) {
      // The first step uses the touch state found on entry; a further step moves the panel on
      // first, so it does not see the same moment twice.
      if (!first) call_args(frame, ctx, KelTouchPanel_Update, {touch_info(frame, ctx)});
      first = false;
      step_body(frame, ctx, self);
    }
    // A draw request ends the catch-up early, but only after the slice's repeats are finished. The
    // unused time stays in step_time.
    if (game_of(self)->step_time < kSlice || game_of(self)->draw_request != 0) break;
  }
  // Runs once after the last step, so it covers the glyphs that any of the steps asked for.
  font_sync(frame, ctx, self);
  call_args(frame, ctx, SoundCtrlClass_SyncUpdate, {game_field(self, &GameClass::sound_ctrl)});
  call_args(frame, ctx, GameClass_FlushSystemSave, {self});
  // Added after the loop, as the budget of the next update. An addition of 30 gives one slice per
  // update, and 15 would give one every second update.
  game_of(self)->step_time += game_of(self)->step_time_add;
  guest_return_bool(ctx, true);
}

// One boot step; true once the boot is complete.
GUEST_NAMED(GameClass_Initialize, "GameClass::Initialize(KelGraphics3D&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  GameClass* game = game_of(self);
  // Set on every boot call, so the first normal update starts with exactly one slice, however long
  // the boot took.
  game->step_time_add = kSlice;
  game->step_time = kSlice;
  // Steps 0 to 5 go through the order table, 6 is the download and 7 starts the engine. The
  // unsigned cast turns a negative step into a large number, so it cannot index before the table.
  const uint32_t step = static_cast<uint32_t>(game->boot_step);
  bool done;
  if (step >= 8) {
    done = true;
  } else if (step < 6) {
    // step is the place in the order and kind the work to do there. Entries are 32-bit, hence 4
    // bytes per step.
    const int32_t kind = guest_read<int32_t>(top_role(TopRole::kBootStepOrder) + 4ull * step);
    done = boot_step(frame, ctx, self, g, kind);
  } else if (step == 6) {
    // A non-zero answer means the download is still going on, so the same step runs again on the
    // next update.
    done = (call_args(frame, ctx, GameClass_ResourceDownloadExec, {self, g}) & 0xff) == 0;
  } else {
    boot_engine_start(frame, ctx, self);
    // The only path that returns true. boot_step stays at 7, and boot_done in GameClass::run keeps
    // this from being entered again.
    guest_return_bool(ctx, true);
    return;
  }
  if (done) game_of(self)->boot_step += 1;
  guest_return_bool(ctx, false);
}

// The same update that step_body begins with. Calling it in addition to a step uses up that step's
// triggers and moves the repeat countdown on once more.
GUEST_NAMED(GameClass_UpdateKeyState, "GameClass::UpdateKeyState()") { update_keys(guest_pointer(ctx, 0)); }

// The wipe, then the first open overlay, else the current scene's step.
GUEST_NAMED(GameClass_MainFunc, "GameClass::MainFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // While the wipe step answers true, everything below stands still, main_func_count included.
  // When it answers false, the logic goes on in this same step.
  if (game_of(self)->wipe_active != 0 && game_wipe_step(self)) return;
  game_of(self)->main_func_count += 1;
  const uint64_t menu = game_field(self, &GameClass::menu);
  // The order of these checks is the overlays' priority: a dialog holds up the save scene, the
  // menu and the scene beneath it.
  if (game_of(self)->dialog_open != 0) {
    call_args(frame, ctx, GameClass_DialogExec, {self});
    return;
  }
  if (game_of(self)->save_scene_open != 0) {
    call_args(frame, ctx, GameClass_SaveSceneExec, {self});
    const GameClass* g = game_of(self);
    // When the save scene has closed during this step and the menu under it is still open, the
    // menu runs at once, so no step passes without either.
    if (g->save_scene_open == 0 && g->menu.is_open != 0 && g->menu.is_closed == 0)
      call_args(frame, ctx, MenuClass_MenuFunc, {menu});
    return;
  }
  if (game_of(self)->menu.is_open != 0) {
    if (game_of(self)->menu.is_closed == 0) {
      call_args(frame, ctx, MenuClass_MenuFunc, {menu});
      return;
    }
    // The menu is marked closed but has not been ended: it is ended here, and the scene below runs
    // in the same step.
    call_args(frame, ctx, MenuClass_MenuEnd, {menu});
  }
  switch (game_of(self)->scene) {
    case kSceneBoot:
      call_args(frame, ctx, GameClass_BootScene, {self});
      break;
    case kSceneTitle:
      call_args(frame, ctx, GameClass_TitleScene, {self});
      // Asks for a draw after each title step, which ends the catch-up loop in GameClass::run once
      // the current slice is finished.
      game_of(self)->draw_request = 1;
      break;
    case kSceneField:
      call_args(frame, ctx, FieldClass_FieldScene, {game_field(self, &GameClass::field)});
      break;
    case kSceneBattle:
      call_args(frame, ctx, BattleClass_BattleScene, {game_field(self, &GameClass::battle)});
      break;
    case kSceneError:
      call_args(frame, ctx, GameClass_ErrorScene, {self});
      break;
    default:
      break;
  }
}

// A requested scene change: the old scene ended, the new one started, except
// around the error scene (entered without an end, left without an init
// unless the title follows or the change is forced).
GUEST_NAMED(GameClass_ChangeMainFunc, "GameClass::ChangeMainFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // Both numbers are read before any end or init code runs. A request made by that code does not
  // alter this change but stays in next_scene for the following call.
  const int32_t cur = game_of(self)->scene, next = game_of(self)->next_scene;
  const bool force = game_of(self)->scene_force != 0;
  if (cur == next && !force) {
    game_of(self)->scene_force = 0;
    return;
  }
  if (next < kSceneError || force) {
    call_args(frame, ctx, SoundCtrlClass_ReserveSE, {game_field(self, &GameClass::sound_ctrl), 0});
    call_args(frame, ctx, SoundCtrlClass_ReserveSE2, {game_field(self, &GameClass::sound_ctrl), 0});
    call_args(frame, ctx, GameClass_EndScene, {self, static_cast<uint32_t>(cur)});
  }
  // From scene 6 to the field without force, 6 > 5 holds and the init is skipped; from 6 to the
  // title, or with force, it runs. The scene number changes in each case.
  if (!(cur > 5 && next != kSceneTitle && !force)) scene_init(frame, ctx, self, next);
  // Written after the end and init calls, so that code still finds the old scene in
  // GameClass::scene.
  GameClass* g = game_of(self);
  g->previous_scene = cur;
  g->scene = next;
  g->scene_force = 0;
}

// Runs the init alone and does not record the scene; ChangeMainFunc is what sets scene and
// previous_scene.
GUEST_NAMED(GameClass_SceneInit, "GameClass::SceneInit(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  scene_init(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1));
}

// Only records the request, which ChangeMainFunc carries out at the end of the step. A later
// request in the same step replaces an earlier one and drops its force flag.
GUEST_NAMED(GameClass_ModeChange, "GameClass::ModeChange(int)") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  g->next_scene = guest_int(ctx, 1);
  g->scene_force = 0;
}

// With the flag set, naming the current scene restarts it: ChangeMainFunc ends it and runs its
// init again instead of returning early.
GUEST_NAMED(GameClass_ModeChange_force, "GameClass::ModeChange(int, bool)") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  g->next_scene = guest_int(ctx, 1);
  g->scene_force = (guest_uint(ctx, 2) & 0xff) != 0 ? 1 : 0;
}

// Compares with the scene now running, so a change that is requested but not yet carried out does
// not show.
GUEST_NAMED(GameClass_ModeCheck, "GameClass::ModeCheck(int)") {
  guest_return_bool(ctx, game_of(guest_pointer(ctx, 0))->scene == guest_int(ctx, 1));
}

// Scene 6 at once, without end or init calls.
GUEST_NAMED(GameClass_SetErrorScene, "GameClass::SetErrorScene(char const*)") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  // Keeps the address and not a copy, so the text must stay in place as long as the error scene
  // uses it.
  g->error_message = guest_pointer(ctx, 1);
  // With scene equal to next_scene, ChangeMainFunc sees no ordinary change to make, and a wipe
  // under way loses its old target.
  g->scene = g->next_scene = g->wipe_scene = kSceneError;
}

GUEST_NAMED(GameClass_ClearBGM, "GameClass::ClearBGM()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {game_field(self, &GameClass::sound_ctrl), 0, 0});
}

// Pauses sound and a running battle. Textures are left to SuspendRelease, and the rebuild request
// to Resume.
GUEST_NAMED(GameClass_Suspend, "GameClass::Suspend()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, SoundCtrlClass_Suspend, {game_field(self, &GameClass::sound_ctrl)});
  if (game_of(self)->scene == kSceneBattle)
    call_args(frame, ctx, BattleClass_Suspend, {game_field(self, &GameClass::battle)});
}

// The GL textures are gone: the manager's and the font atlas's names.
GUEST_NAMED(GameClass_SuspendRelease, "GameClass::SuspendRelease()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, KelTextureManager_SuspendRelease, {game_field(self, &GameClass::texture_manager)});
  const uint64_t font = app_of(self)->font;
  if (font == 0) return;
  const uint32_t name = guest_ptr<KelFont>(font)->atlas.texture_name;
  if (name == 0) return;
  // glDeleteTextures reads names from an array, so the single name is put in guest memory and its
  // address passed. The font's own field is not changed here, so GameClass::run can still test
  // that name with glIsTexture.
  guest_write<uint32_t>(frame.local(0), name);
  call_args(frame, ctx, glDeleteTextures, {1, frame.local(0)});
}

// Only marks the rebuild; the GL work is done by later calls of GameClass::run. A second Resume
// during a rebuild starts the textures again from 0.
GUEST_NAMED(GameClass_Resume, "GameClass::Resume()") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  g->resume_pending = 1;
  g->resume_progress = 0;
}
