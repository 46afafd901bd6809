// The title scene: the logo animation on black with its blinking prompt
// until the player taps or presses a key, the logo's slide while the screen
// brightens, then the title menu (resume, load, new game and the further
// choices) with the corner button of the activity's data exchange. Load and
// resume go through the save scene; a new game and the preset-party start
// hand over to the field.
//
// Safe forms (the preset-party file is the player's): its member count is
// taken within the game's member records and the records the file holds; a
// record whose job lies outside the job table is read and skipped, the
// member keeping its start state; ability ids outside the ability table are
// not placed. Choice ids outside the action table do nothing.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/battle/effect_play.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/data/table_reader.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/title_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/text/font.h"
#include "game/field/field_map_change.guest.h"
#include "game/menu/help_screen.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/guest_named.h"

using engine::call_args;
using engine::call_args_float;

namespace {

GameClass* game_of(uint64_t self) { return game_at(self); }
// Goes through uint32_t so a negative value leaves the upper half of the register clear: -1 is
// passed as 0x00000000ffffffff, not as a sign-extended 64-bit value.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

// Steps of the scene.
enum : int32_t {
  // TitleScene moves music to logo on the first update, logo to slide on a press, and slide to
  // menu. From the menu, kStepToSave darkens the screen and opens the save scene, kStepFromSave
  // brightens it and returns to the menu, and kStepExchange waits for the Java side. The numeric
  // order matters: TitleSceneDraw brightens the background for every step from kStepSlide up, so a
  // new step must be numbered on the right side of it.
  kStepMusic = 0,
  kStepLogo = 1,
  kStepSlide = 2,
  kStepMenu = 3,
  kStepToSave = 10,
  kStepFromSave = 11,
  kStepExchange = 1500,
};
// One id serves as the temp list entry, the button's id and the index into both the caption and
// the action table. kChoiceNone is a button result that neither selects nor runs anything.
constexpr int32_t kChoiceResume = 2, kChoiceLoad = 1, kChoiceNewGame = 0, kChoiceHelp = 6, kChoiceNone = 5;
// This slot alone decides whether resume is offered; the slots below it, 0 to 14, decide whether
// load is.
constexpr int32_t kSuspendSlot = 15;
constexpr int32_t kTitleMusic = 0, kMenuMusic = 1, kDecideSound = 1;
// Bits masked out of key_trigger in the logo step, so that they alone do not end the logo.
constexpr uint32_t kIgnoredKeys = 0x600000;
// The logo moves 4 units left an update and rests at 20 * -4 = -80.
constexpr int32_t kSlideSteps = 20, kSlideUnit = -4;
constexpr int32_t kFadeSteps = 20, kPlateSteps = 30, kDarkSteps = 7, kBrightSteps = 6;
constexpr int32_t kLoadMode = 1, kResumeMode = 3;
constexpr int32_t kEffectWorkBase = 35, kLogoGroup = 7, kLogoJapanese = 71, kLogoOther = 75;
constexpr int32_t kCornerSlot = 4;
constexpr float kCornerLeft = 572.0f, kCornerSize = 64.0f, kCornerTop = 4.0f;
// The tap area is wider than the drawn button: the image covers x 572 to 636 and y 4 to 68, while
// taps count up to x 640 and from the top of the screen.
constexpr float kScreenRight = 640.0f, kCornerBottom = 68.0f, kCornerTapDrift = 6.0f;
constexpr int32_t kScreenW = 640, kScreenH = 384;
constexpr int32_t kHelpMode = 11;

// Buttons of the menu.
constexpr int32_t kButtonKind = 4, kButtonX = 448, kButtonW = 144, kButtonH = 40;
constexpr int32_t kMenuBottom = 336, kSpacingBase = 28, kSpacingSpread = 20;
constexpr uint32_t kButtonText = 0x404040ff;

// The caption plate and the prompt.
constexpr int32_t kPlateMessage = 37, kPromptMessage = 38;
constexpr int32_t kPlateCell = 168, kCursorCell = 0;
constexpr int32_t kPlateTop = 358, kPlateMiddle = 370, kPlateHalf = 12;
constexpr uint32_t kClearWhite = 0xFFFFFF00u;
constexpr int32_t kPromptY = 332, kBlinkPeriod = 30, kBlinkShown = 19;

// The preset party.
constexpr int32_t kPresetJobBytes = 18, kPresetAbilities = 6;
// One job byte, two runs of 18 level bytes and six 16-bit ability ids: 1 + 36 + 12 = 49 bytes.
// preset_count divides by this, so it must match what read_preset_member consumes.
constexpr int32_t kPresetRecord = 1 + 2 * kPresetJobBytes + 2 * kPresetAbilities;
constexpr int16_t kPresetHpBonus = 500, kPresetMpBonus = 100;
constexpr int32_t kPresetExtraMember = 9;
constexpr uint8_t kPresetJobsLow = 0xfc, kPresetJobsHigh = 0x01;
constexpr uint64_t kPresetLocals = 64;  // the file's bytearray, then the job bytes of a record

// Hook sites.
constexpr uint64_t kButtonSite = 0x3e0ba8, kButtonDoneSite = 0x3e0bbc;
constexpr uint64_t kCornerTestSite = 0x3daf30;
constexpr uint64_t kFillSite = 0x3db9c4, kPromptSite = 0x3dbd20, kWidgetSite = 0x3dbd4c;
constexpr uint64_t kCornerSite = 0x3dbe7c, kDrawEndSite = 0x3dc000;

uint64_t battle_of(uint64_t self) { return game_field(self, &GameClass::battle); }
uint64_t sound_of(uint64_t self) { return game_field(self, &GameClass::sound_ctrl); }
uint64_t field_of(uint64_t self) { return game_field(self, &GameClass::field); }
uint64_t menu_of(uint64_t self) { return game_field(self, &GameClass::menu); }
KelEfcCtrl* effect_of(uint64_t self) { return guest_ptr<KelEfcCtrl>(game_of(self)->title_effect); }
// Cleared by TitleSceneInit and set only by start_preset_party, so it tells later code which kind
// of start was made.
uint8_t& preset_start() { return *guest_ptr<uint8_t>(top_role(TopRole::kPresetStart)); }
const int32_t* role_words(TopRole r) { return guest_ptr<const int32_t>(top_role(r)); }

void set_step(uint64_t self, int32_t step) { game_of(self)->title_state = step; }

// The logo control drawn at the title's offset with its parameter.
void place_effect(uint64_t self) {
  // The slide only changes title_logo, so the control has to be given the offset again before each
  // draw; TitleSceneDraw does that.
  KelEfcCtrl* e = effect_of(self);
  if (e == nullptr) return;
  e->position.x = game_of(self)->title_logo[0];
  e->position.y = game_of(self)->title_logo[1];
  e->flip = game_of(self)->title_logo_param;
}

// A missing control counts as ended, so the prompt still appears when no logo effect could be
// started.
bool effect_at_end(uint64_t self) {
  const KelEfcCtrl* e = effect_of(self);
  return e == nullptr || !(e->time < static_cast<float>(e->efc_data.effect_length));
}

// Tears down in the reverse of the order in TitleSceneInit: contents, object, memory. A field of 0
// is left alone and the field is cleared at the end, so a second call for the same widget does
// nothing.
void release_widget(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t GameClass::*field) {
  const uint64_t w = game_of(self)->*field;
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_Finalize, {w});
  call_args(frame, ctx, MenuWidget_dtor, {w});
  engine::call_delete(frame, ctx, w);
  game_of(self)->*field = 0;
}

// Callers switch the shadow off around their own text and must switch it on again, because the
// setting stays on the font. Without a font nothing is changed.
void font_shadow(uint64_t g, uint8_t on) {
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  if (font != 0) guest_ptr<KelFont>(font)->shadow = on;
}

uint64_t touch_panel(GuestFrame& frame, GuestContext* ctx) { return call_args(frame, ctx, GetTouchInfo, {}); }

// Looks at the press edge of the first touch slot only; without a touch panel it reports no press.
bool first_slot_pressed(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t t = touch_panel(frame, ctx);
  return t != 0 && guest_ptr<KelTouchPanel>(t)->trigger[0];
}

// A JNI boolean is 8 bits wide and the rest of the result register is unspecified, so only the low
// byte is tested.
bool exchange_busy(GuestFrame& frame, GuestContext* ctx) {
  return (engine::jni_call_static(frame, ctx, top_role(TopRole::kTitleExchangeBusy),
                                  top_role(TopRole::kBooleanGetterSignature), engine::kJniCallStaticBooleanMethod) &
          0xff) != 0;
}

// ---- The preset party ----

// One record of the file into `m` (x19 the game object, x20 the file, x21
// the record's guest buffer); the record is read whole before its job is
// checked.
void read_preset_member(GuestFrame& frame, GuestContext* ctx, TableReader& r, uint64_t buffer, int32_t i) {
  // Read as an unsigned byte, so the job is 0 to 255 and the check against job_count below needs
  // no lower bound.
  const int32_t job = static_cast<int32_t>(r.ubyte());
  // The first run of 18 bytes goes to the start of the buffer and becomes job_level_max, the
  // second goes 18 bytes further on and becomes job_level.
  for (uint64_t part = 0; part < 2; ++part) {
    guest_set_pointer(ctx, 0, r.game());
    guest_set_pointer(ctx, 1, buffer + part * kPresetJobBytes);
    guest_set_word(ctx, 2, 0);
    guest_set_word(ctx, 3, kPresetJobBytes);
    frame.call(GameClass_RomRead);
  }
  int32_t abilities[kPresetAbilities];
  for (int32_t& a : abilities) a = static_cast<int32_t>(r.short_big() & 0xffff);
  GameClass* g = r.g();
  // All 49 bytes of the record are consumed by now, so leaving here still has the reader at the
  // start of the next record.
  if (job >= g->job_count) return;
  MEMBER_STATUS& m = g->members[i];
  // The member is filled in before the job change and the status call, because those get only its
  // address, the job and a flag and can use only what is already stored in it.
  std::fill(std::begin(m.equip), std::end(m.equip), int16_t{0});
  m.max_hp_up = kPresetHpBonus;
  m.max_mp_up = kPresetMpBonus;
  std::memcpy(m.job_level_max, guest_ptr<int8_t>(buffer), kPresetJobBytes);
  std::memcpy(m.job_level, guest_ptr<int8_t>(buffer + kPresetJobBytes), kPresetJobBytes);
  const uint64_t member = guest_addr(&m);
  call_args(frame, ctx, GameClass_ChangeJob_unequip, {r.game(), member, word(job), 1});
  call_args(frame, ctx, GameClass_SetJobStatus, {r.game(), member, 1});
  for (int32_t k = 0; k < kPresetAbilities; ++k) {
    // An id of 0 is an empty place. The index k still advances, so the other abilities keep their
    // slots: ids 12, 0, 7 fill slots 0 and 2 and leave slot 1 alone.
    if (abilities[k] < 1) continue;
    call_args(frame, ctx, GameClass_SetMemberSlotAbility, {r.game(), member, word(k), word(abilities[k])});
  }
}

// The records the file holds, within the member records of the game.
int32_t preset_count(const GameClass* g, int32_t stored, int32_t size) {
  // The first two bytes of the file are the stored count. A file of 100 bytes holds (100 - 2) / 49
  // = 2 whole records, so a stored count of 4 is cut to 2. A file under two bytes, or a member
  // count of 0 or less, gives 0.
  const int32_t members = std::clamp(g->member_count, 0, kMemberRecords);
  const int32_t held = size >= 2 ? (size - 2) / kPresetRecord : 0;
  return std::min({stored, members, held});
}

// The plain start state is laid down first and the file's members are written over it, so the
// order of the two must stay. When the file cannot be loaded the game still starts, with the plain
// state and the extra member's bonuses.
void start_preset_party(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, SoundCtrlClass_Stop, {sound_of(self), 0, 0});
  call_args(frame, ctx, GameClass_InitGameData, {self});
  call_args(frame, ctx, GameClass_ReadStartData, {self});
  call_args(frame, ctx, KelFileManager_LoadFile,
            {game_field(self, &GameClass::file_manager), top_role(TopRole::kTitlePresetFile)});
  const bytearray file = guest_bytearray_result(ctx);
  const uint64_t local = frame.local(0), buffer = frame.local(sizeof(bytearray));
  // Kept in guest memory because bytearray_free takes the structure's address; the job buffer
  // follows it in the same frame.
  guest_write<bytearray>(local, file);
  if (file.data != 0) {
    // Or-ed in, so bits already set by the start data stay: bits 2 to 7 of the first byte and bit
    // 0 of the second are added.
    uint8_t* jobs = reinterpret_cast<uint8_t*>(&game_of(self)->job_bits);
    jobs[0] |= kPresetJobsLow;
    jobs[1] |= kPresetJobsHigh;
    data_extent_note(file.data, file.size);
    // TableReader is given only the frame and the context, so the game object and the file's
    // address are put into x0 and x1 before it is built.
    guest_set_pointer(ctx, 0, self);
    guest_set_pointer(ctx, 1, file.data);
    TableReader r(frame, ctx);
    call_args(frame, ctx, GameClass_SetRomRead, {self, file.data, 0});
    const int32_t stored = static_cast<int32_t>(r.short_big() & 0xffff);
    const int32_t n = preset_count(r.g(), stored, file.size);
    for (int32_t i = 0; i < n; ++i) read_preset_member(frame, ctx, r, buffer, i);
    // The game's read position and the noted extent both refer to the file's memory, so both are
    // dropped before bytearray_free releases it.
    call_args(frame, ctx, GameClass_SetRomRead, {self, 0, word(-1)});
    data_extent_forget(file.data);
    guest_set_pointer(ctx, 0, local);
    frame.call(bytearray_free);
  }
  // Outside the file check on purpose of effect: this member gets the bonuses with or without a
  // file, and after the loop, so a record for the same index cannot undo them.
  MEMBER_STATUS& extra = game_of(self)->members[kPresetExtraMember];
  extra.max_hp_up = kPresetHpBonus;
  extra.max_mp_up = kPresetMpBonus;
  preset_start() = 1;
  game_of(self)->field.scenario_no = 1;
  call_args(frame, ctx, FieldClass_FieldMapStart, {field_of(self), word(game_of(self)->start_param1), 1});
}

// ---- The menu ----

void run_action(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id) {
  if (id < 0 || id >= kTitleChoiceIds) return;
  switch (role_words(TopRole::kTitleActions)[id]) {
    case kTitleLoad:
      if ((call_args(frame, ctx, GameClass_IsSaveEnable, {self}) & 0xff) != 0) set_step(self, kStepToSave);
      break;
    case kTitleResume:
      set_step(self, kStepToSave);
      break;
    case kTitleNewGame:
      // Only the story and scenario fields are reset here, since TitleSceneInit has already run
      // InitGameData and ReadStartData.
      call_args(frame, ctx, SoundCtrlClass_Stop, {sound_of(self), 0, 0});
      game_of(self)->story_reached = 0;
      game_of(self)->field.scenario_no = 0;
      call_args(frame, ctx, FieldClass_FieldMapStart, {field_of(self), word(game_of(self)->start_param1), 1});
      break;
    case kTitlePresetParty:
      start_preset_party(frame, ctx, self);
      break;
    case kTitleHelp:
      call_args(frame, ctx, MenuClass_SetHelpDialog, {menu_of(self)});
      call_args(frame, ctx, MenuClass_MenuInit, {menu_of(self), kHelpMode, 1});
      break;
    default:
      break;
  }
}

// The corner button: a tap released inside it that barely moved. The
// enhancement hook may move the area's left edge in s2.
bool corner_tapped(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t t = touch_panel(frame, ctx);
  if (t == 0 || !guest_ptr<KelTouchPanel>(t)->release[0]) return false;
  // The length comes back in s0, not x0, so it is read from the context straight after the call
  // and before another call can overwrite it.
  const float moved = (call_args(frame, ctx, KelTouchPanel_CalcMoveLength, {t, 0}), guest_float(ctx, 0));
  if (moved > kCornerTapDrift) return false;
  call_args(frame, ctx, KelTouchPanel_GetPosition, {t, 0});
  // y is taken before the hook, x and the left edge after it. The position's x is still in s0 from
  // GetPosition while the hook runs, so nothing that changes s0 may come between.
  const float y = guest_float(ctx, 1);
  guest_set_pointer(ctx, 0, self);
  guest_set_float(ctx, 2, kCornerLeft);
  HOOK_OBSERVE(ctx, enh_title_hook, kCornerTestSite);
  const float x = guest_float(ctx, 0), left = guest_float(ctx, 2);
  // All bounds are exclusive: with the default edge a tap at (600, 30) counts, one at x 572 or y
  // 68 does not.
  return x > left && x < kScreenRight && y > 0.0f && y < kCornerBottom;
}

void menu_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t* pair = role_words(TopRole::kTitleSoftButtons);
  call_args(frame, ctx, GameClass_ReserveSoft, {self, word(pair[0]), word(pair[1])});
  const uint64_t w = game_of(self)->title_items;
  call_args(frame, ctx, MenuWidget_Update, {w});
  const MenuWidget* mw = guest_ptr<MenuWidget>(w);
  // The first tap on a choice only moves the cursor to it and a second tap on the same choice runs
  // it. With title_selected at -1 from TitleSceneInit, tapping new game (id 0) sets it to 0, and
  // the next tap on it reaches run_action.
  if (mw->result_kind == 1) {
    const int32_t id = mw->result_id;
    GameClass* g = game_of(self);
    if (id == kChoiceNone) {
    } else if (id != g->title_selected) {
      g->title_selected = id;
    } else {
      // Stored before run_action, because kStepToSave counts its darkening from title_wait and
      // picks the save scene's mode from title_choice.
      g->title_choice = id;
      g->title_wait = 0;
      run_action(frame, ctx, self, id);
    }
    call_args(frame, ctx, MenuWidget_ResetSelectState, {game_of(self)->title_items});
    // A widget result ends the update here, so one tap cannot both use the menu and start the data
    // exchange.
    return;
  }
  if (!corner_tapped(frame, ctx, self)) return;
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound_of(self), kDecideSound});
  engine::jni_call_static(frame, ctx, top_role(TopRole::kTitleExchangeStart), top_role(TopRole::kVoidSignature),
                          engine::kJniCallStaticVoidMethod);
  set_step(self, kStepExchange);
}

// ---- Drawing ----

// Interface cell n at (x, y) with the given mode.
void draw_cell(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, int32_t n, float x, float y,
               uint32_t mode) {
  // The callee takes the position by address, so it is written to guest memory. It uses the first
  // 12 bytes of the caller's frame locals; draw_plate keeps its own from byte 16 on.
  const uint64_t at = frame.local(0);
  guest_write<vector3>(at, {x, y, 0.0f});
  call_args(frame, ctx, KelAnmData_DrawUVData,
            {game_of(self)->ui_anm_data, g, guest_ptr<KelAnmCtrl>(game_of(self)->ui_anm_ctrl)->image_list, word(n), at,
             mode, 0, word(-1)});
}

int32_t string_width(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t text) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_stringWidth, {self, text}));
}

int32_t font_size(GuestFrame& frame, GuestContext* ctx, uint64_t g) {
  return static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetFontSize, {g}));
}

// The low byte of the colour is its opacity, so a value of 0 to 255 alone gives black of that
// strength. The colour stays set on the drawing object afterwards.
void fill_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  guest_ptr<KelGraphics3D>(g)->color = colour;
  call_args(frame, ctx, KelGraphics3D_FillRect, {g, 0, 0, kScreenW, kScreenH});
}

// The white pill under system message 37, faded in over 30 steps and moved
// with the logo.
void draw_plate(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  // Opacity of the caption, 0 to 255: at count 15 it is 15 * 255 / 30 = 127, and from 30 on it
  // stays 255. The count restarts when the music step ends.
  const int32_t a = arm::div(arm::mul(std::min(game_of(self)->title_counter, kPlateSteps), 255), kPlateSteps);
  const uint64_t text = table_string(game_of(self)->system_messages, kPlateMessage);
  const int32_t w = string_width(frame, ctx, self, text);
  const uint64_t size = frame.local(16);
  // Zeroed first, so the width below adds nothing if the call leaves this value unwritten.
  guest_write<int32_t>(size + 8, 0);
  call_args(frame, ctx, KelAnmData_GetUVDataSize,
            {game_of(self)->ui_anm_data, word(kPlateCell), size, size + 4, size + 8, size + 12});
  const int32_t c = guest_read<int32_t>(size + 8);
  const int32_t width = arm::add(w, c);
  // Centres caption and cell together: a text of 200 with a c of 18 gives width 218 and x0 = (638
  // - 218) / 2 = 210, and the finished slide moves it to 130.
  const int32_t x0 = arm::div(arm::sub(638, width), 2);
  const int32_t xs = arm::add(x0, arm::f2i(game_of(self)->title_logo[0]));
  // The glow peaks at 240 rather than 255: a = 127 gives 127 * 240 / 255 = 119.
  const uint32_t glow = kClearWhite | static_cast<uint32_t>(arm::div(arm::mul(a, 240), 255) & 0xff);
  const int32_t left = arm::add(xs, 8), span = arm::sub(width, 14);
  // Two bands meet at y 370, the upper running from clear to glow and the lower back to clear. The
  // first eight arguments fill the registers, so the ninth, the last corner colour, goes on the
  // stack.
  engine::call_args_stack(
      frame, ctx, KelGraphics3D_FillRect_colours,
      {g, word(left), word(kPlateTop), word(span), word(kPlateHalf), kClearWhite, kClearWhite, glow}, {glow});
  engine::call_args_stack(frame, ctx, KelGraphics3D_FillRect_colours,
                          {g, word(left), word(kPlateMiddle), word(span), word(kPlateHalf), glow, glow, kClearWhite},
                          {kClearWhite});
  // The half ellipses close the bands at both ends. The right centre, xs + width - 6, equals left
  // + span, so it has to change together with the 8 and 14 used above.
  const int32_t ends[2][3] = {{left, 90, 270}, {arm::sub(arm::add(xs, width), 6), 270, 450}};
  for (const auto& e : ends) {
    // Set again for each arc, because the previous call may have changed s0.
    guest_set_float(ctx, 0, 24.0f);
    engine::call_args_stack(
        frame, ctx, KelGraphics3D_FillEllipse_arc,
        {g, word(e[0]), word(kPlateMiddle), word(kPlateHalf), word(e[1]), word(e[2]), glow, kClearWhite}, {8});
  }
  draw_cell(frame, ctx, self, g, kPlateCell, static_cast<float>(xs),
            static_cast<float>(guest_read<int32_t>(top_role(TopRole::kTitlePlateY))), 17);
  font_shadow(g, 0);
  call_args(frame, ctx, GameClass_setColor, {self, static_cast<uint32_t>(a & 0xff)});
  // Centres the text on the plate's middle line: a font size of 20 gives y = 370 - 10 = 360.
  const int32_t y = arm::sub(kPlateMiddle, arm::div(font_size(frame, ctx, g), 2));
  call_args(
      frame, ctx, GameClass_drawString,
      {self, table_string(game_of(self)->system_messages, kPlateMessage), word(arm::add(arm::add(xs, c), 2)), word(y)});
  font_shadow(g, 1);
}

// System message 38 in white, centred, 20 of every 30 frame counts.
void draw_prompt(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  if (arm::rem(game_of(self)->frame_counter, kBlinkPeriod) > kBlinkShown) return;
  const uint64_t text = table_string(game_of(self)->system_messages, kPromptMessage);
  const int32_t w = string_width(frame, ctx, self, text);
  const int32_t y = arm::sub(kPromptY, arm::div(font_size(frame, ctx, g), 2));
  call_args(frame, ctx, GameClass_setColor, {self, 0xFFFFFFFFu});
  // The arguments are placed in the registers before the hook runs, and the call then uses
  // whatever the registers hold, so a change made by the hook reaches the drawing. Using call_args
  // here would overwrite it.
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, table_string(game_of(self)->system_messages, kPromptMessage));
  guest_set_word(ctx, 2, word(arm::sub(320, arm::div(w, 2))));
  guest_set_word(ctx, 3, word(y));
  HOOK_OBSERVE(ctx, ctrlui_hook, kPromptSite);
  frame.call(GameClass_drawString);
}

// The menu, the cursor beside the highlighted choice and the corner button.
void draw_menu(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  guest_set_pointer(ctx, 0, game_of(self)->title_items);
  guest_set_pointer(ctx, 1, g);
  HOOK_OBSERVE(ctx, ctrlui_hook, kWidgetSite);
  font_shadow(g, 0);
  call_args(frame, ctx, MenuWidget_Draw, {game_of(self)->title_items, g});
  const uint64_t item =
      call_args(frame, ctx, MenuWidget_GetItem, {game_of(self)->title_items, word(game_of(self)->title_selected)});
  if (item != 0) {
    const MenuItem* m = guest_ptr<MenuItem>(item);
    // The cursor steps left one unit every four frames and jumps back after 16: for an item at x
    // 448 it goes from 435 to 432.
    const int32_t sway = arm::div(arm::rem(game_of(self)->frame_counter, 16), 4);
    const int32_t x = arm::sub(arm::add(arm::f2i(m->x - 16.0f), 3), sway);
    draw_cell(frame, ctx, self, g, kCursorCell, static_cast<float>(x), static_cast<float>(arm::f2i(m->y)), 9);
  }
  font_shadow(g, 1);
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, g);
  // Starts from the same left edge as the test in corner_tapped. x is read only after both hooks,
  // so the button is drawn where they leave it; a hook that moves it must move the tap area at the
  // other site as well.
  guest_set_float(ctx, 0, kCornerLeft);
  HOOK_OBSERVE(ctx, enh_title_hook, kCornerSite);
  HOOK_OBSERVE(ctx, ctrlui_hook, kCornerSite);
  const float x = guest_float(ctx, 0);
  const uint64_t tex =
      call_args(frame, ctx, KelTextureManager_Get, {game_field(self, &GameClass::texture_manager), word(kCornerSlot)});
  // Without a texture in the corner slot, which TitleSceneInit fills, the image is left out.
  if (tex == 0) return;
  call_args_float(frame, ctx, KelGraphics3D_DrawImage, {g, tex, 0, 255},
                  {x, kCornerTop, kCornerSize, kCornerSize, 0.0f, 0.0f, kCornerSize, kCornerSize});
}

}  // namespace

// Builds what the other entries rely on. The widget has to exist before SetTitleSceneSelectMode,
// which empties and refills it, and the effect work has to be set up before the logo effect is
// played from it. The scene starts at the music step with all counters at 0.
GUEST_NAMED(GameClass_TitleSceneInit, "GameClass::TitleSceneInit()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {sound_of(self), kTitleMusic, 0});
  const uint64_t w = engine::call_new(frame, ctx, sizeof(MenuWidget));
  call_args(frame, ctx, MenuWidget_ctor, {w});
  call_args(frame, ctx, MenuWidget_Initialize, {w});
  game_of(self)->title_items = w;
  // Set to 0 so that TitleSceneEnd has nothing to release for it.
  game_of(self)->title_widget2 = 0;
  call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForPNG,
            {game_field(self, &GameClass::palette_ctrl), top_role(TopRole::kTitleCornerImage), kCornerSlot});
  call_args(frame, ctx, BattleClass_InitEffectWork, {battle_of(self), kEffectWorkBase});
  GameClass* g = game_of(self);
  g->title_logo[0] = g->title_logo[1] = 0.0f;
  g->title_logo_param = 0;
  g->title_slide = 0;
  g->title_bg_counter = 0;
  // Matches no choice id, so the first tap on any choice selects it instead of running it.
  g->title_selected = -1;
  g->title_counter = 0;
  const int32_t logo = g->language == 0 ? kLogoJapanese : kLogoOther;
  g->title_effect =
      call_args(frame, ctx, BattleClass_EffectPlay_act, {battle_of(self), kLogoGroup, word(logo), 0, 0, 0});
  if (KelEfcCtrl* e = effect_of(self); e != nullptr) {
    // The title drives the control itself: off the manager's own stepping.
    e->in_use = 0;
    // From here on TitleScene steps the control with Exec and TitleSceneDraw draws it.
    e->managed = 0;
    place_effect(self);
  }
  call_args(frame, ctx, GameClass_SetTitleSceneSelectMode, {self});
  set_step(self, kStepMusic);
  call_args(frame, ctx, GameClass_InitGameData, {self});
  call_args(frame, ctx, GameClass_ReadStartData, {self});
  preset_start() = 0;
}

// x19 the game object, x20 the widget, x21 the choice, x22 the new button,
// x23 the count, x24 the spacing.
GUEST_FUNCTION(GameClass_SetTitleSceneSelectMode, 0x3e098c, "GameClass::SetTitleSceneSelectMode()") {
  GuestFrame frame(ctx, kOffset, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // Empties the list that offer appends to, and the slot summaries are loaded next, because the
  // choices depend on them.
  call_args(frame, ctx, GameClass_InitTempList, {self});
  call_args(frame, ctx, GameClass_LoadSaveInfo, {self});
  GameClass* g = game_of(self);
  auto offer = [g](int32_t id) { g->temp_entries[g->temp_count++] = id; };
  // The order of the offers is the order on screen, top to bottom. Resume and load appear only
  // with a used slot behind them; new game and help are always there, so the menu has two to four
  // buttons.
  if (g->save_slot_summary[kSuspendSlot].used != 0) offer(kChoiceResume);
  bool saved = false;
  for (int32_t n = 0; n < kSuspendSlot; ++n) saved = saved || g->save_slot_summary[n].used != 0;
  if (saved) offer(kChoiceLoad);
  offer(kChoiceNewGame);
  offer(kChoiceHelp);
  ctx->x[23] = word(g->temp_count);
  const int32_t n = g->temp_count;
  // Fewer buttons stand further apart: two or three give 28 + 20 / 1 = 48, four give 28 + 20 / 2 =
  // 38. The lower limit of 1 keeps the divisor from being 0.
  const int32_t h = std::max(arm::div(n, 2), 1);
  ctx->x[24] = word(arm::add(kSpacingBase, arm::div(kSpacingSpread, h)));
  ctx->x[20] = g->title_items;
  // The menu is rebuilt after a data exchange too, so the old buttons are removed before new ones
  // are added.
  call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
  // Loop index, count, spacing and widget live in the context's registers, where the two hooks in
  // the body can see them, and are read again from there on each pass.
  for (ctx->x[21] = 0; guest_int(ctx, 21) < guest_int(ctx, 23); ctx->x[21] = word(arm::add(guest_int(ctx, 21), 1))) {
    const int32_t i = guest_int(ctx, 21), s = guest_int(ctx, 24), count = guest_int(ctx, 23);
    const int32_t id = game_of(self)->temp_entries[i];
    // An id outside the table takes the nearest caption instead of reading past its ends.
    const int32_t caption_id = role_words(TopRole::kTitleCaptions)[std::clamp(id, 0, kTitleChoiceIds - 1)];
    const uint64_t caption = call_args(frame, ctx, GameClass_StrParseMessageOneLine,
                                       {self, table_string(game_of(self)->system_messages, caption_id)});
    // Kept in the frame so that the free at the end of the pass gets the parsed text's own
    // address, whatever happens to the registers in between.
    guest_write<uint64_t>(frame.local(0), caption);
    const uint64_t b = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
    // Stacks the buttons upward from 336: four with spacing 38 start at 336 - 152 = 184 and the
    // last is at 298, one spacing above the bottom line.
    const int32_t y = arm::add(arm::sub(kMenuBottom, arm::mul(s, count)), arm::mul(s, i));
    // The ninth argument, the height, must lie at the stack pointer when the constructor is
    // entered. The step is 16 bytes because AArch64 keeps the stack pointer 16-byte aligned, and
    // it is undone right after the call.
    ctx->sp -= 16;
    guest_write<uint64_t>(ctx->sp, word(kButtonH));
    const uint64_t regs[8] = {b, kButtonKind, word(id), word(-1), caption, kButtonX, word(y), kButtonW};
    for (int k = 0; k < 8; ++k) guest_set_pointer(ctx, k, regs[k]);
    HOOK_OBSERVE(ctx, ctrlui_hook, kButtonSite);
    // Puts the new button back into x0 after the hook; the other arguments go to the constructor
    // as the hook left them.
    guest_set_pointer(ctx, 0, b);
    frame.call(JobsMenuButton_ctor);
    ctx->sp += 16;
    ctx->x[22] = b;
    guest_ptr<MenuItem>(b)->text_color = static_cast<int32_t>(kButtonText);
    guest_ptr<MenuItem>(b)->marked = 1;
    HOOK_OBSERVE(ctx, ctrlui_hook, kButtonDoneSite);
    call_args(frame, ctx, MenuWidget_AddItem, {ctx->x[20], ctx->x[22]});
    engine::call_game_free(frame, ctx, guest_read<uint64_t>(frame.local(0)));
  }
}

// x19 the game object; x20..x22 the preset-party file's reader.
GUEST_FUNCTION(GameClass_TitleScene, 0x3daaf0, "GameClass::TitleScene()") {
  // The additional locals belong to start_preset_party, which is reached through the menu step and
  // keeps its file structure and job buffer in this frame.
  GuestFrame frame(ctx, kOffset, 48 + kPresetLocals, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(self);
  g->title_counter = arm::add(g->title_counter, 1);
  // The logo moves on before the step is handled, so a skip in the logo step below has the last
  // word on its time in this update.
  if (g->title_state >= 0 && g->title_effect != 0) call_args(frame, ctx, KelEfcCtrl_Exec, {g->title_effect});
  g = game_of(self);
  g->title_bg_counter = arm::add(g->title_bg_counter, 1);
  switch (g->title_state) {
    case kStepMusic:
      call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {sound_of(self), kMenuMusic, 0});
      game_of(self)->title_counter = 0;
      set_step(self, kStepLogo);
      break;
    case kStepLogo: {
      call_args(frame, ctx, GameClass_ReserveSoft, {self, 0, 0});
      const bool key = (game_of(self)->key_trigger & ~kIgnoredKeys) != 0;
      if (!key && !first_slot_pressed(frame, ctx)) break;
      call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound_of(self), kDecideSound});
      if (KelEfcCtrl* e = effect_of(self); e != nullptr) {
        // A press during the animation jumps to its end so that the slide moves the finished logo;
        // a time already at or past the end is not set back.
        const float last = static_cast<float>(e->efc_data.effect_length);
        if (e->time < last) e->time = last;
        e->playing = false;
      }
      game_of(self)->title_slide = 0;
      // Restarts the brightening, which TitleSceneDraw takes from this count, at black for the
      // slide's first picture.
      game_of(self)->title_bg_counter = 0;
      set_step(self, kStepSlide);
      break;
    }
    case kStepSlide: {
      const int32_t before = g->title_slide;
      g->title_slide = arm::add(before, 1);
      // The slide ends on its 20th update or on a press. Setting the full count first makes the
      // offset below land at -80 in the same update, so a skipped slide ends in the same place as
      // a full one.
      if (before >= kSlideSteps - 1 || first_slot_pressed(frame, ctx)) {
        game_of(self)->title_slide = kSlideSteps;
        set_step(self, kStepMenu);
      }
      g = game_of(self);
      g->title_logo[0] = static_cast<float>(arm::mul(kSlideUnit, std::min(g->title_slide, kSlideSteps)));
      g->title_logo[1] = 0.0f;
      break;
    }
    case kStepMenu:
      menu_step(frame, ctx, self);
      break;
    case kStepToSave: {
      const int32_t before = g->title_wait;
      g->title_wait = arm::add(before, 1);
      // The first seven updates only darken; the drawing is fully black at a wait of 7, and the
      // eighth update opens the save scene behind it.
      if (before < kDarkSteps) break;
      if (g->title_choice == kChoiceLoad)
        call_args(frame, ctx, GameClass_StartSaveScene, {self, kLoadMode});
      else if (g->title_choice == kChoiceResume)
        call_args(frame, ctx, GameClass_StartSaveScene, {self, kResumeMode});
      // The same counter times the way back, so it must start again at 0 for the screen to come up
      // from black.
      game_of(self)->title_wait = 0;
      set_step(self, kStepFromSave);
      break;
    }
    case kStepFromSave: {
      const int32_t before = g->title_wait;
      g->title_wait = arm::add(before, 1);
      // The seventh update returns to the menu, just when the remaining darkness reaches 0.
      if (before >= kBrightSteps) set_step(self, kStepMenu);
      break;
    }
    case kStepExchange:
      if (exchange_busy(frame, ctx)) break;
      // The exchange may have changed the saves, so the summaries are loaded and the menu rebuilt
      // before it can be used again.
      call_args(frame, ctx, GameClass_LoadSaveInfo, {self});
      call_args(frame, ctx, GameClass_SetTitleSceneSelectMode, {self});
      set_step(self, kStepMenu);
      break;
    default:
      break;
  }
}

// x19 the game object, x20 g.
GUEST_FUNCTION(GameClass_TitleSceneDraw, 0x3db8f4, "GameClass::TitleSceneDraw(KelGraphics3D*)") {
  // Runs before the frame is made, so the hook sees the caller's registers with the game object in
  // x0 and the drawing object in x1.
  HOOK_OBSERVE(ctx, ctrlui_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t step = game_of(self)->title_state;
  uint32_t background = 0x000000FFu;
  if (step >= kStepSlide) {
    // Rises from black to white in 20 updates and then stays: at count 10 it is 127, giving the
    // colour 0x7f7f7fff.
    const uint32_t grey = static_cast<uint32_t>(
        arm::div(arm::mul(std::min(game_of(self)->title_bg_counter, kFadeSteps), 255), kFadeSteps) & 0xff);
    background = grey << 24 | grey << 16 | grey << 8 | 0xFFu;
  }
  guest_ptr<KelGraphics3D>(g)->color = background;
  const uint64_t fill[5] = {g, 0, 0, kScreenW, kScreenH};
  for (int k = 0; k < 5; ++k) guest_set_pointer(ctx, k, fill[k]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kFillSite);
  frame.call(KelGraphics3D_FillRect);
  if (game_of(self)->title_effect != 0) {
    place_effect(self);
    call_args(frame, ctx, KelEfcCtrl_Draw, {game_of(self)->title_effect, ctx->x[20], 0});
  }
  draw_plate(frame, ctx, self, ctx->x[20]);
  const int32_t now = game_of(self)->title_state;
  if (now == kStepLogo && effect_at_end(self)) draw_prompt(frame, ctx, self, ctx->x[20]);
  // The menu stays visible under the darkening and brightening around the save scene, but is not
  // drawn while the data exchange runs.
  if (now == kStepMenu || now == kStepToSave || now == kStepFromSave) draw_menu(frame, ctx, self, ctx->x[20]);
  const int32_t wait = game_of(self)->title_wait;
  int32_t dark = 0;
  // Opposite ramps over the same wait: at 3 the way out gives 3 * 255 / 7 = 109 and the way back
  // (7 - 3) * 255 / 7 = 145. The fill comes after the plate and menu so that it covers them.
  if (now == kStepToSave) dark = arm::div(arm::mul(std::min(wait, kDarkSteps), 255), kDarkSteps);
  if (now == kStepFromSave) dark = arm::div(arm::mul(std::max(arm::sub(kDarkSteps, wait), 0), 255), kDarkSteps);
  if (dark != 0) fill_screen(frame, ctx, ctx->x[20], static_cast<uint32_t>(dark & 0xff));
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kDrawEndSite);
}

// Releases the effect work and then both widgets; a widget that was not made is skipped.
GUEST_NAMED(GameClass_TitleSceneEnd, "GameClass::TitleSceneEnd()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, BattleClass_ReleaseEffectWork, {battle_of(self)});
  release_widget(frame, ctx, self, &GameClass::title_items);
  release_widget(frame, ctx, self, &GameClass::title_widget2);
}
