// The job screen, menu mode 1: one member at a time (the member machinery's
// member window 65), two tabs (change the job, raise a job's level cap for
// one JP), a grid of the jobs the member may take with their models, and a
// preview of the cursor's job that compares the seven job stats or lists
// the rewards of its twenty levels. A confirmed change takes off all
// equipment and asks for the ability screen, whose set-up changes the job.
//
// The preview is a trial: the member's equipment is emptied, the job changed
// there and back, and equipment, slots, HP and MP restored, so that neither
// the member nor the bag changes.
//
// Bad input (the job table and the members' levels, caps and JP come from
// the game's data and the save): jobs past the member's twenty are not
// listed; the list keeps the grid's 13 places (it has 14 model controls and
// 20 words); a current job that is not in the list leaves control 22
// without a model; a reward id outside its table shows message 111; a level
// page row before the first level is not drawn; an empty party slot only
// leaves by back.
#include <algorithm>
#include <cstddef>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/math/math_helpers.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/menu/job_master.guest.h"
#include "game/menu/job_screen.guest.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
using menu::layout_rect;
using menu::Rect;

// The two tab windows have separate site values: draw_tabs pairs the first with tab 69 and the
// second with tab 70, so a hook can tell which of the two is about to be drawn.
constexpr uint64_t kFirstTabSite = 0x40b640, kSecondTabSite = 0x40b6d0;

// The page mask is the right and left masks together (0x40040 | 0x10010 = 0x50050), so either
// direction switches the tab or the preview page. A change to one mask has to be carried into the
// other.
constexpr uint32_t kConfirmKeys = 0x100020, kBackKeys = 0x400000, kPageKeys = 0x50050;
constexpr uint32_t kRightKeys = 0x40040, kLeftKeys = 0x10010, kUpKeys = 0x20004, kDownKeys = 0x80100;
// The tab and button numbers are compared with release_id, and the tabs' numbers are layout
// entries as well, so one number ties the drawn rectangle to the tap on it.
constexpr int32_t kMemberWindow = 65, kFirstTab = 69, kBack = 390, kPageButton = 392, kConfirmButton = 393;
// A tap on grid cell i arrives as release_id 20000 + i; subtracting this gives the list index.
constexpr int32_t kFirstCell = 20000;
// Controls 8 to 21 hold the list's models and 22 the current job's. A fifteenth list control would
// be number 22 and collide with it.
constexpr int kListControls = 14, kFirstListControl = 8, kCurrentControl = 22;
// List entry i uses picture 19 + i, so create_list disposes of pictures 19 to 32 before it loads
// new models.
constexpr int32_t kFirstListPicture = 19;
constexpr int32_t kGridPlaces = 13;
constexpr int32_t kMastered = 20;
constexpr int32_t kWalkAnime = 14;
constexpr uint32_t kWhite = 0xffffffffu, kYellow = 0xffff00ffu, kGrey = 0x808080ffu, kBlue = 0x00e9ffffu;
constexpr uint32_t kBetter = 0x4aff4affu, kWorse = 0xfe423affu, kIconTint = 0xffffff00u;

// The value lives in sub_state: JobFunc picks the input step by it and DrawJob the parts to draw.
// Tabs lead to the grid, and the grid to the preview or the cap dialog; both of those return to
// the grid.
enum State : int32_t { kTabs = 0, kGrid = 1, kPreview = 2, kCapDialog = 10 };

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
MEMBER_STATUS* member_of(uint64_t m) { return guest_ptr<MEMBER_STATUS>(m); }
// Going through uint32_t clears the upper half of the register: -1 is passed as 0x00000000ffffffff
// and not sign-extended to 64 bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t gc() { return game_address(); }
uint64_t sound() { return gc() + offsetof(GameClass, sound_ctrl); }
uint64_t palette() { return gc() + offsetof(GameClass, palette_ctrl); }

void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
// Only the low byte of the result is tested, since the called function returns a bool.
bool key(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint32_t mask) {
  return (call_args(frame, ctx, fn, {gc(), mask}) & 0xff) != 0;
}
// Bit 0 of job_flags gates the whole screen: without it the list stays empty, the grid cannot be
// entered and no job counts as mastered. A null record gives false, so callers may pass an empty
// slot.
bool progress(uint64_t m) { return m != 0 && (member_of(m)->job_flags & 1) != 0; }
// The bound for job_level, job_level_max and job_ap; test it before indexing one of them with a
// job number that comes from data.
bool own_job(int32_t j) { return j >= 0 && j < kMemberJobs; }
int32_t level(uint64_t m, int32_t j) { return own_job(j) ? member_of(m)->job_level[j] : 0; }
uint64_t job_data(GuestFrame& frame, GuestContext* ctx, int32_t j) {
  return call_args(frame, ctx, GameClass_GetJobData, {gc(), word(j)});
}
const JOB_DATA* job_record(uint64_t a) { return guest_ptr<const JOB_DATA>(a); }
bool has_levels(GuestFrame& frame, GuestContext* ctx, int32_t j) {
  const uint64_t a = job_data(frame, ctx, j);
  return a != 0 && (job_record(a)->flags & 1) != 0;
}
// The menu argument is 0 because check_jobMaster reads only the member and the job.
bool mastered(GuestFrame& frame, GuestContext* ctx, uint64_t m, int32_t j) {
  return (call_args(frame, ctx, MenuClass_check_jobMaster, {0, m, word(j)}) & 0xff) != 0;
}
// Reads current_member at the time of the call, so after SelectMember it gives the newly chosen
// member, while a record fetched earlier still belongs to the old one.
uint64_t current_record(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {gc(), word(menu_of(self)->current_member)});
}
// The list entry under the cursor, 0 outside the list.
int32_t cursor_job(uint64_t self) {
  const MenuClass* mc = menu_of(self);
  const int32_t c = mc->job_cursor;
  // The list is filled from job 1 on, so 0 can stand for no entry without being mistaken for a
  // listed job.
  return c >= 0 && c < mc->job_list_count && c < kGridPlaces ? mc->job_list[c] : 0;
}
// An index out of range, such as the -1 for a current job that is not listed, gives 0, which
// anime() skips.
uint64_t list_control(uint64_t self, int32_t i) {
  return i >= 0 && i < kListControls ? menu_of(self)->anm_ctrl[kFirstListControl + i] : 0;
}
void anime(GuestFrame& frame, GuestContext* ctx, uint64_t anm, int32_t id) {
  if (anm != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {anm, word(id)});
}
void reset_widgets(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}
// The state is written first, so the widgets are reset with the new state already in place.
void set_state(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s) {
  menu_of(self)->sub_state = s;
  reset_widgets(frame, ctx, self);
}
// The call may change current_member. Callers that care compare it afterwards with the slot
// JobFunc noted at the start of the step.
bool select_member(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  return (call_args(frame, ctx, MenuClass_SelectMember, {self, 1, kMemberWindow}) & 0xff) != 0;
}
uint64_t message(int32_t n) { return table_string(game_object()->system_messages, n); }
uint64_t expanded(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GameClass_GetSystemMessage, {gc(), word(n)});
}
void dialog(GuestFrame& frame, GuestContext* ctx, int32_t type, uint64_t title, uint64_t text, int32_t a, int32_t b) {
  call_args(frame, ctx, GameClass_StartDialog, {gc(), word(type), title, text, word(a), word(b), 1});
}

// ---- The list ----

void create_list(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // Cleared before the progress test, so a member without progress ends up with an empty list and
  // not with the previous member's.
  menu_of(self)->job_list_count = 0;
  if (!progress(m)) return;
  const int32_t count = std::min(game_object()->job_count, kMemberJobs);
  for (int32_t j = 1; j < count && menu_of(self)->job_list_count < kGridPlaces; ++j) {
    // This test takes no member; what makes the list differ between members is the mask test that
    // follows.
    if ((call_args(frame, ctx, GameClass_IsLearnJob, {gc(), word(j)}) & 0xff) == 0) continue;
    const uint64_t a = job_data(frame, ctx, j);
    if (a == 0 || (job_record(a)->member_mask & member_of(m)->job_mask) == 0) continue;
    MenuClass* mc = menu_of(self);
    mc->job_list[mc->job_list_count++] = j;
  }
  // Exchanges whenever a later key is smaller: equal keys keep their order
  // only as far as the exchanges leave it.
  const int32_t n = menu_of(self)->job_list_count;
  for (int32_t i = 0; i + 1 < n; ++i)
    for (int32_t k = i; k < n; ++k) {
      const uint64_t a = job_data(frame, ctx, menu_of(self)->job_list[i]);
      const uint64_t b = job_data(frame, ctx, menu_of(self)->job_list[k]);
      // Both records are read without a null test because an entry joins the list only after its
      // record was found. With keys 2a, 2b, 1 the first pass exchanges 2a and 1, leaving 1, 2b,
      // 2a: the equal pair has changed order.
      if (job_record(b)->param1 < job_record(a)->param1)
        std::swap(menu_of(self)->job_list[i], menu_of(self)->job_list[k]);
    }
  // Clears all fourteen controls and not just the n about to be used, since the previous list may
  // have been longer. The key of -1 goes with the disposed picture and is what the load below is
  // given.
  for (int32_t i = 0; i < kListControls; ++i) {
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {palette(), word(kFirstListPicture + i)});
    menu_of(self)->member_model_key[kFirstListControl + i] = -1;
    const uint64_t anm = list_control(self, i);
    if (anm != 0) call_args(frame, ctx, KelAnmCtrl_Release, {anm});
  }
  menu_of(self)->job_current_index = 0;
  const uint8_t job = member_of(m)->job;
  // Two values on purpose: job_current_index falls back to 0 and so is never negative, while
  // current stays -1 when the job is not listed, so that control 22 gets no parent.
  int32_t current = -1;
  for (int32_t i = 0; i < n; ++i) {
    // Compares with the saved job, because the member's own field is overwritten further down in
    // this loop.
    if (menu_of(self)->job_list[i] == job) {
      current = i;
      menu_of(self)->job_current_index = i;
    }
    const uint64_t anm = list_control(self, i);
    if (anm == 0) continue;
    // The model loader is given the member record and no job number, so the listed job is written
    // into the record for the load. The real job goes back after the loop; an early exit between
    // the two would leave the member in the wrong job.
    member_of(m)->job = static_cast<uint8_t>(menu_of(self)->job_list[i]);
    const int32_t k = kFirstListControl + i;
    call_args_stack(frame, ctx, GameClass_ReadPlayerJobModel,
                    {gc(), m, anm, word(kFirstListPicture + i), word(menu_of(self)->member_model_key[k]), 0, 1, 0},
                    {1});
    // The result is still in register 0 here and has to be taken before the next call overwrites
    // it.
    menu_of(self)->member_model_key[k] = guest_int(ctx, 0);
    anime(frame, ctx, anm, 0);
  }
  member_of(m)->job = job;
  const uint64_t shown = menu_of(self)->anm_ctrl[kCurrentControl];
  // Done after the loop, when the list control that control 22 refers to has had its model loaded.
  if (shown != 0) call_args(frame, ctx, KelAnmCtrl_SetParentData, {shown, list_control(self, current)});
}

// ---- The preview ----

void store(uint64_t self, uint64_t m, bool after) {
  // Row 0 holds the stats before the trial change and row 1 those after it; draw_comparison reads
  // them in this order.
  for (int k = 0; k < 7; ++k) menu_of(self)->compare_values[after ? 1 : 0][k] = member_of(m)->job_stat[k];
}

// There is one set of kept values, so each keep needs its back before the next keep. A second keep
// in a row would store the emptied equipment over the real one.
void keep(uint64_t self, uint64_t m) {
  MenuClass* mc = menu_of(self);
  MEMBER_STATUS* s = member_of(m);
  for (int k = 0; k < 5; ++k) {
    // Equipment is copied and emptied, while the slots, HP and MP below are only copied, so the
    // job change runs on a member who wears nothing.
    mc->kept_equip[k] = s->equip[k];
    s->equip[k] = 0;
  }
  for (int k = 0; k < 6; ++k) mc->kept_slots[k] = s->slot[k];
  mc->kept_hp = s->hp;
  mc->kept_mp = s->mp;
}

// The equipment goes back first and the status call comes last, so that it works on a record with
// its equipment, slots, HP and MP already restored.
void back(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  for (int k = 0; k < 5; ++k) member_of(m)->equip[k] = static_cast<int16_t>(menu_of(self)->kept_equip[k]);
  for (int32_t k = 0; k < 6; ++k) {
    const int32_t v = menu_of(self)->kept_slots[k];
    // A kept slot of 0 held no ability and is not set again.
    if (v != 0) call_args(frame, ctx, GameClass_SetMemberSlotAbility, {gc(), m, word(k), word(v)});
  }
  member_of(m)->hp = menu_of(self)->kept_hp;
  member_of(m)->mp = menu_of(self)->kept_mp;
  call_args(frame, ctx, GameClass_SetMemberEquipStatus_member, {gc(), m});
}

// The stats of job j beside the member's own, by a trial change there and
// back.
void preview(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m, int32_t j) {
  call_args(frame, ctx, MenuClass_store_jobStatus, {self, m, 0});
  // Separate from the HP and MP that keep stores: these are written after back has run its status
  // call, so whatever the trial and that call did to the two values does not last.
  const int32_t hp = member_of(m)->hp, mp = member_of(m)->mp;
  call_args(frame, ctx, MenuClass_keep_jobStatus, {self, m});
  // Must be read before the first change, which replaces the field; the second change needs it to
  // return to the old job.
  const int32_t o = member_of(m)->job;
  call_args(frame, ctx, GameClass_ChangeJob, {gc(), m, word(j)});
  call_args(frame, ctx, MenuClass_store_jobStatus, {self, m, 1});
  call_args(frame, ctx, GameClass_ChangeJob, {gc(), m, word(o)});
  call_args(frame, ctx, MenuClass_back_jobStatus, {self, m});
  // Limits the old value to the present maximum: 120 HP stays 120 under a maximum of 150 and
  // becomes 100 under one of 100.
  member_of(m)->hp = static_cast<int32_t>(call_args(frame, ctx, MATH_MIN, {word(hp), word(member_of(m)->max_hp)}));
  member_of(m)->mp = static_cast<int32_t>(call_args(frame, ctx, MATH_MIN, {word(mp), word(member_of(m)->max_mp)}));
  // The member is back in the old job by now, so this compares j with the real one: the current
  // job's model keeps animation 0 and another job's gets the walk.
  anime(frame, ctx, list_control(self, menu_of(self)->job_cursor), j == member_of(m)->job ? 0 : kWalkAnime);
}

// ---- The step ----

void tabs(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m, int32_t slot0) {
  const int32_t release = menu_of(self)->release_id;
  // A tap on the tab already under the cursor counts as confirm, and a tap on the other one only
  // moves there: at cursor 0, release 69 enters the grid and release 70 sets the cursor to 1.
  if (key(frame, ctx, GameClass_KeyTrigger, kConfirmKeys) || release == kFirstTab + menu_of(self)->cursor_index) {
    if (progress(m)) {
      se(frame, ctx, 1);
      set_state(frame, ctx, self, kGrid);
    } else {
      se(frame, ctx, 3);
    }
    return;
  }
  if (release == kFirstTab || release == kFirstTab + 1) {
    se(frame, ctx, 1);
    menu_of(self)->cursor_index = release - kFirstTab;
    return;
  }
  select_member(frame, ctx, self);
  // slot0 was read before the step began, so a difference means SelectMember has just switched
  // members. The record is fetched anew because m still points to the old member; an empty slot
  // gives null and with it an empty list.
  if (menu_of(self)->current_member != slot0) {
    call_args(frame, ctx, MenuClass_CreateJobList, {self, current_record(frame, ctx, self)});
    menu_of(self)->job_cursor = 0;
  } else if (key(frame, ctx, GameClass_KeyRepeat, kPageKeys)) {
    se(frame, ctx, 1);
    // Adding 1 modulo 2 flips between the two tabs, whichever direction was pressed.
    menu_of(self)->cursor_index = arm::rem(arm::add(menu_of(self)->cursor_index, 1), 2);
  }
}

// The grid's cursor rules: four columns, rows of 4, 4 and 5; up and down
// wrap between the first and the last row and treat entry 12 as 11.
int32_t grid_up(int32_t c, int32_t n) {
  if (c <= 3) {
    // Prefers the last row, then the middle one: from 2 with 13 entries it goes to 10; with 10
    // entries there is no 10, so it goes to 6. From 3 with 6 entries the target 7 is missing and
    // the cursor stays.
    const int32_t t = n > 8 && c + 8 < n ? c + 8 : (n >= 5 ? c + 4 : c);
    return t < n ? t : c;
  }
  if (c <= 7) return c - 4;
  // Entry 12 has no column above it, so it goes where 11 goes, to 7; entry 8 goes to 4.
  return std::min(c, 11) - 4;
}
int32_t grid_down(int32_t c, int32_t n) {
  if (c <= 3) return c + 4 < n ? c + 4 : c;
  // Without an entry below, the middle row wraps to the top: from 5 with 9 entries the target 9
  // does not exist, so the cursor goes to 1.
  if (c <= 7) return c + 4 < n ? c + 4 : c - 4;
  // From the last row back to the first: 9 goes to 1, and 11 and 12 both go to 3. Entry 12 is
  // reached by left, right or a tap, never by up or down.
  return std::min(c, 11) - 8;
}

void move_cursor(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t n = menu_of(self)->job_list_count, c = menu_of(self)->job_cursor;
  // With one entry or none there is nowhere to go. This also keeps the remainder below from
  // dividing by zero.
  if (n < 2) return;
  const auto moved = [&](int32_t to) {
    // An up or down that ends on the same entry makes no sound.
    if (to == c) return;
    se(frame, ctx, 1);
    menu_of(self)->job_cursor = to;
  };
  if (key(frame, ctx, GameClass_KeyRepeat, kRightKeys)) {
    se(frame, ctx, 1);
    menu_of(self)->job_cursor = arm::rem(arm::add(c, 1), n);
  } else if (key(frame, ctx, GameClass_KeyRepeat, kLeftKeys)) {
    se(frame, ctx, 1);
    menu_of(self)->job_cursor = c <= 0 ? n - 1 : c - 1;
  } else if (key(frame, ctx, GameClass_KeyRepeat, kUpKeys)) {
    moved(grid_up(c, n));
  } else if (key(frame, ctx, GameClass_KeyRepeat, kDownKeys)) {
    moved(grid_down(c, n));
  } else {
    // grid() has already taken a tap on the cursor's own cell as confirm, so a cell found here is
    // a different one. Other widgets fall outside the range: the back button's 390 gives -19610.
    const int32_t i = menu_of(self)->release_id - kFirstCell;
    if (i >= 0 && i < n) {
      se(frame, ctx, 1);
      menu_of(self)->job_cursor = i;
    }
  }
}

// Every counted job mastered and job 1 not yet reached: job 1 is given at
// its last level, once, with its notice.
bool all_master_bonus(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // Job 1's level is both the condition and the mark that the bonus was given: once it is nonzero,
  // this returns false and the grid works as usual.
  if ((call_args(frame, ctx, GameClass_IsJobAllMaster, {gc(), m}) & 0xff) == 0 || member_of(m)->job_level[1] != 0)
    return false;
  // While slide_state is nonzero the bonus waits. SelectMember still runs its step, and returning
  // true keeps the grid from handling other input meanwhile.
  if (menu_of(self)->slide_state != 0) {
    select_member(frame, ctx, self);
    return true;
  }
  member_of(m)->job_level[1] = kMastered;
  const uint64_t title = expanded(frame, ctx, 482);
  // The title is held in x21 over the call that fetches the second message; JobFunc's frame saves
  // that register for its caller.
  ctx->x[21] = title;
  const uint64_t text = expanded(frame, ctx, 483);
  dialog(frame, ctx, 0, ctx->x[21], text, 101, 0);
  se(frame, ctx, 2);
  // Follows the level change, so the status is set from a record that already has job 1 at level
  // 20.
  call_args(frame, ctx, GameClass_SetJobStatus, {gc(), m, 0});
  return true;
}

void raise_cap(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m, int32_t j) {
  const MEMBER_STATUS* s = member_of(m);
  // own_job has to come before the array read. A cap of 19 can still be raised to 20, and a cap of
  // 20 is refused.
  if (s->jp < 1 || !own_job(j) || !has_levels(frame, ctx, j) || member_of(m)->job_level_max[j] > 19) {
    se(frame, ctx, 3);
    return;
  }
  // Set before the message is fetched, because the message call itself is given only a number and
  // not the job it concerns.
  call_args(frame, ctx, GameClass_SetUserValue, {gc(), 0, word(j)});
  se(frame, ctx, 1);
  dialog(frame, ctx, 1, 0, expanded(frame, ctx, 110), 100, 2);
  call_args(frame, ctx, GameClass_SetDialogSelectSE, {gc(), 2});
  // Nothing has been spent yet: the JP and the cap change in cap_answer, once the dialog is
  // confirmed.
  set_state(frame, ctx, self, kCapDialog);
}

void grid(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m, int32_t slot0) {
  if (all_master_bonus(frame, ctx, self, m)) return;
  // Back is tested before SelectMember runs, so a step that leaves the grid cannot also switch the
  // member.
  if (key(frame, ctx, GameClass_KeyTrigger, kBackKeys) || menu_of(self)->release_id == kBack) {
    se(frame, ctx, 1);
    set_state(frame, ctx, self, kTabs);
    return;
  }
  const bool confirm = select_member(frame, ctx, self);
  if (confirm || menu_of(self)->release_id == kFirstCell + menu_of(self)->job_cursor) {
    const int32_t j = cursor_job(self);
    // cursor_index still holds the tab chosen before the grid was entered: 0 goes on to the
    // preview, 1 to raising the cap.
    if (menu_of(self)->cursor_index != 0) {
      raise_cap(frame, ctx, self, m, j);
      return;
    }
    if (!progress(m)) {
      se(frame, ctx, 3);
      return;
    }
    se(frame, ctx, 1);
    MenuClass* mc = menu_of(self);
    mc->sub_state = kPreview;
    // Starts on the comparison page, with sub_cursor 0, whichever page was open when the preview
    // was last left.
    mc->sub_cursor = mc->selected_member = 0;
    mc->scroll_pos = 0;
    preview(frame, ctx, self, m, j);
    reset_widgets(frame, ctx, self);
    return;
  }
  if (menu_of(self)->current_member != slot0) {
    const uint64_t now = current_record(frame, ctx, self);
    // An empty slot counts as no progress too. The list is not rebuilt in that case, but the tabs'
    // confirm and the grid's drawing both test progress before they use it.
    if (progress(now)) {
      call_args(frame, ctx, MenuClass_CreateJobList, {self, now});
      menu_of(self)->job_cursor = 0;
    } else {
      set_state(frame, ctx, self, kTabs);
    }
    return;
  }
  move_cursor(frame, ctx, self);
}

void preview_step(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  const int32_t release = menu_of(self)->release_id;
  if (key(frame, ctx, GameClass_KeyTrigger, kConfirmKeys) || release == kConfirmButton) {
    // Changing to the job the member already has is refused before the equipment is touched.
    if (cursor_job(self) == member_of(m)->job) {
      se(frame, ctx, 3);
    } else if ((call_args(frame, ctx, MenuClass_EquipTakeOffAll, {self, word(menu_of(self)->current_member)}) & 0xff) !=
               0) {
      se(frame, ctx, 3);
      dialog(frame, ctx, 0, 0, message(50), 101, 2);
    } else {
      se(frame, ctx, 1);
      menu_of(self)->next_mode = kMenuAbility;
      menu_of(self)->next_sub_state = 2;
    }
    return;
  }
  if (key(frame, ctx, GameClass_KeyTrigger, kPageKeys) || release == kPageButton) {
    // Only jobs from 2 on have a level page; for job 1 or an empty list the key does nothing and
    // makes no sound.
    if (menu_of(self)->job_list_count < 1 || cursor_job(self) < 2) return;
    const int32_t top = call_args(frame, ctx, MenuClass_GetMemberJobLvMax, {self, word(cursor_job(self))});
    MenuClass* mc = menu_of(self);
    // The highest level in the party and not this member's own: reward_text uses it to decide
    // which rewards are shown.
    mc->job_lv_max = top;
    mc->scroll_pos = menu_role_int(MenuRole::kJobLevelPage, 0);
    mc->scroll_rows = menu_role_int(MenuRole::kJobLevelPage, 1);
    se(frame, ctx, 1);
    // Flips between comparison (0) and levels (1). The scroll position above is set on both ways,
    // so the level page opens at its start each time.
    menu_of(self)->sub_cursor ^= 1;
    return;
  }
  if (key(frame, ctx, GameClass_KeyTrigger, kBackKeys) || release == kBack) {
    se(frame, ctx, 1);
    set_state(frame, ctx, self, kGrid);
    // Stops the walk that preview() started. The cursor does not move during the preview, so this
    // is still the same control.
    anime(frame, ctx, list_control(self, menu_of(self)->job_cursor), 0);
  }
}

void cap_answer(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetDialogResult, {gc()}));
  // raise_cap checked the JP and the cap before it opened the dialog, and the cursor has not moved
  // since. A cap of 19 therefore ends at 20, and JP does not fall below 0.
  if (r == 100) {
    const int32_t j = cursor_job(self);
    if (own_job(j)) member_of(m)->job_level_max[j] = static_cast<int8_t>(member_of(m)->job_level_max[j] + 1);
    menu_of(self)->sub_state = kGrid;
    member_of(m)->jp = arm::sub(member_of(m)->jp, 1);
    reset_widgets(frame, ctx, self);
  } else if (r == 101 || r == 103) {
    set_state(frame, ctx, self, kGrid);
  }
}

// ---- Drawing ----

struct Draw {
  // References to DrawJob's frame and context, so a Draw must not outlive the call that made it.
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t self, g;

  void colour(uint32_t c) const { call_args(frame, ctx, GameClass_SetColor_int, {gc(), c}); }
  void entry(int32_t id, int32_t x = 0, int32_t y = 0) const {
    call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc(), word(id), word(x), word(y)});
  }
  void entries(int32_t first, int32_t last, int32_t x = 0, int32_t y = 0) const {
    call_args(frame, ctx, GameClass_DrawLayoutDataList, {gc(), word(first), word(last), word(x), word(y)});
  }
  // The numbered values and texts are filled just before the entry that shows them, and the same
  // few slots are used again and again. Keep each setting together with its entry when moving
  // lines.
  void value(int32_t n, int32_t v) const { call_args(frame, ctx, GameClass_SetUserValue, {gc(), word(n), word(v)}); }
  void text(int32_t n, uint64_t t) const { call_args(frame, ctx, GameClass_SetUserMessage, {gc(), word(n), t}); }
  void animation(int32_t n, uint64_t anm) const {
    call_args(frame, ctx, GameClass_SetUserAnimation, {gc(), word(n), anm});
  }
  void icon(int32_t n, int32_t x, int32_t y, int32_t align) const {
    call_args_float(frame, ctx, GameClass_DrawIcon, {gc(), g, word(n), word(align), 0, 255, kIconTint},
                    {static_cast<float>(x), static_cast<float>(y)});
  }
  void string(uint64_t t, int32_t x, int32_t y, int32_t align) const {
    call_args(frame, ctx, GameClass_DrawString, {gc(), g, t, word(x), word(y), word(align)});
  }
  void number(int32_t v, int32_t x, int32_t y, int32_t align) const {
    call_args(frame, ctx, GameClass_DrawValueString, {gc(), word(v), word(x), word(y), word(align)});
  }
  void border(int32_t x, int32_t y, int32_t w, int32_t h) const {
    call_args_stack(frame, ctx, GameClass_DrawBorderWindow, {gc(), g, word(x), word(y), word(w), word(h), 255, 0},
                    {0, 0});
  }
  void cursor(int32_t x, int32_t y) const {
    call_args(frame, ctx, GameClass_DrawCursor_sway, {gc(), word(x), word(y), 0, 255, 1});
  }
  uint64_t job(int32_t j) const { return job_data(frame, ctx, j); }
  // The field is an offset into the job record that holds a string address. The default 0 reads
  // the name at the record's start, and draw_selected passes the offset of help.
  uint64_t job_name(int32_t j, size_t field = 0) const {
    const uint64_t a = job(j);
    return a != 0 ? guest_read<uint64_t>(a + field) : 0;
  }
  int32_t job_value(int32_t j) const {
    const uint64_t a = job(j);
    return a != 0 ? guest_read<int32_t>(a + offsetof(JOB_DATA, equip_kinds)) : 0;
  }
};

void draw_comparison(const Draw& d, uint64_t m, int32_t current, int32_t j) {
  d.colour(kWhite);
  d.text(0, d.job_name(current));
  d.entry(101);
  d.text(1, d.job_name(j));
  d.entry(105);
  // A mastered job gets one yellow entry in place of its two level entries; the new job is treated
  // alike below.
  if (mastered(d.frame, d.ctx, m, current)) {
    d.colour(kYellow);
    d.entry(104);
  } else {
    d.colour(kWhite);
    d.entries(102, 103);
  }
  if (mastered(d.frame, d.ctx, m, j)) {
    d.colour(kYellow);
    d.entry(108);
  } else {
    d.colour(kWhite);
    d.value(0, j);
    d.entries(106, 107);
  }
  d.colour(kWhite);
  d.entries(109, 115);
  const int32_t icon_x = menu::layout_param(d.frame, d.ctx, 117, 2);
  // Kept in x22 over the calls in the loop; DrawJob's frame saves that register.
  d.ctx->x[22] = word(icon_x);
  for (int32_t k = 0; k < 7; ++k) {
    // Entries 116 and 118 are shared by the seven rows and moved to the height of the row's own
    // entry: row 3 takes its y from entry 112.
    const int32_t y = menu::layout_param(d.frame, d.ctx, 109 + k, 3);
    const int32_t before = menu_of(d.self)->compare_values[0][k], after = menu_of(d.self)->compare_values[1][k];
    d.value(0, before);
    d.value(1, after);
    d.colour(kWhite);
    d.entry(116, 0, y);
    // Equal values keep icon 131 and white. A change from 30 to 35 gives icon 132 and the better
    // colour, one from 30 to 25 icon 133 and the worse colour; entry 118 is then drawn in that
    // colour.
    int32_t icon = 131;
    if (before < after) {
      icon = 132;
      d.colour(kBetter);
    } else if (before > after) {
      icon = 133;
      d.colour(kWorse);
    }
    d.icon(icon, static_cast<int32_t>(d.ctx->x[22]), y, 10);
    d.entry(118, 0, y);
  }
}

void draw_selected(const Draw& d, uint64_t m, int32_t j) {
  if (menu_of(d.self)->sub_state == kTabs) {
    const int32_t t = menu_of(d.self)->cursor_index;
    // The texts follow the tab: the first uses messages 106 and 108, the second 107 and 109.
    d.text(0, message(arm::add(106, t)));
    d.text(1, message(arm::add(108, t)));
    d.entry(408);
    return;
  }
  d.text(0, d.job_name(j));
  d.text(1, d.job_name(j, offsetof(JOB_DATA, help)));
  d.entries(91, 92);
  d.value(0, j);
  if (mastered(d.frame, d.ctx, m, j)) {
    d.colour(kYellow);
    d.entry(99);
  } else {
    d.colour(kWhite);
    d.entries(93, 98);
  }
  d.colour(kWhite);
  d.entry(90);
  d.value(0, d.job_value(j));
  d.entry(100);
}

void draw_grid(const Draw& d, uint64_t m) {
  call_args(d.frame, d.ctx, MenuClass_DrawLR, {d.self, kMemberWindow, 0});
  if (!progress(m)) {
    d.colour(kWhite);
    d.entry(123);
    return;
  }
  const int32_t n = std::min(menu_of(d.self)->job_list_count, kGridPlaces);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t row = i < 4 ? 0 : (i < 8 ? 1 : 2);
    // The last row takes five cells: entry 12 is in row 2 at column 4, so it stands 508 to the
    // right of that row's start.
    const int32_t x = arm::add(menu_role_int(MenuRole::kJobGridRows, 2 * row), arm::mul(127, i - 4 * row));
    const int32_t y = menu_role_int(MenuRole::kJobGridRows, 2 * row + 1);
    d.border(x, y, 127, 57);
    const uint64_t anm = list_control(d.self, i);
    if (anm != 0) {
      guest_ptr<KelAnmCtrl>(anm)->position = {static_cast<float>(x + 30), static_cast<float>(y + 28), 0.0f};
      call_args(d.frame, d.ctx, GameClass_DrawAnime, {gc(), anm});
    }
    const int32_t e = menu_of(d.self)->job_list[i];
    // Three cases: a mastered job has an icon, a job without levels a fixed text, and the others
    // their level and cap.
    if (mastered(d.frame, d.ctx, m, e)) {
      d.icon(135, x + 80, y + 28, 18);
    } else if (!has_levels(d.frame, d.ctx, e)) {
      d.string(menu_role(MenuRole::kJobNoLevelText), x + 83, y + 28, 18);
    } else {
      const int32_t lv = level(m, e), cap = own_job(e) ? member_of(m)->job_level_max[e] : 0;
      // The level turns grey when it has reached its cap, and the cap is blue while it can still
      // be raised. Level 12 with cap 12 shows a grey 12 and a blue 12.
      d.colour(lv >= cap ? kGrey : kWhite);
      d.number(lv, x + 76, y + 28, 20);
      d.colour(kWhite);
      d.string(menu_role(MenuRole::kJobLevelDivider), x + 80, y + 28, 17);
      d.colour(cap < kMastered ? kBlue : kGrey);
      d.number(cap, x + 112, y + 28, 20);
    }
    if (menu_of(d.self)->sub_state == kGrid && i == menu_of(d.self)->job_cursor) d.cursor(x - 8, y + 12);
  }
}

// The reward of level idx + 1 of job j, as stored.
uint64_t reward_text(const Draw& d, int32_t j, int32_t idx) {
  // idx counts from 0: with a party maximum of 5, the rewards at idx 0 to 4 are shown and message
  // 104 stands for the rest.
  if (menu_of(d.self)->job_lv_max <= idx) return message(104);
  const uint64_t a = d.job(j);
  if (a == 0) return message(111);
  const int32_t kind = job_record(a)->reward_kind[idx], id = job_record(a)->reward_value[idx];
  uint64_t record = 0;
  if (kind == 1)
    record = call_args(d.frame, d.ctx, GameClass_GetPassiveAbilityData, {gc(), word(id)});
  else if (kind == 2)
    record = call_args(d.frame, d.ctx, GameClass_GetMgcData, {gc(), word(id)});
  else if (kind == 3 && id == 1)
    return message(18);
  // Both kinds of record begin with the address of their name, so one read serves both. A kind not
  // handled above leaves record at 0 and shows message 111.
  return record != 0 ? guest_read<uint64_t>(record) : message(111);
}

void draw_levels(const Draw& d, uint64_t m, int32_t j, int32_t lv) {
  const MenuClass* mc = menu_of(d.self);
  // Rows at the top and bottom may be partly scrolled out, so drawing is clipped to the scroll
  // area until the reset after the loop.
  call_args(d.frame, d.ctx, KelGraphics3D_SetScissor, {d.g, 0, word(mc->scroll_top), 640, word(mc->scroll_height)});
  const int32_t top = arm::div(menu_of(d.self)->scroll_pos, menu_of(d.self)->scroll_row_height);
  for (int32_t r = 1; r <= 6; ++r) {
    const int32_t idx = arm::sub(arm::add(top, r), 1);
    if (idx > 19) break;
    if (idx < 0) continue;
    mc = menu_of(d.self);
    // Shifts the rows by the part of a row already scrolled past. With a row height of 32 and a
    // position of 40, top is 1, and the first row drawn is idx 1 at y -8, the next at 24.
    const int32_t y = arm::add(arm::sub(arm::mul(mc->scroll_row_height, top), mc->scroll_pos), 32 * (r - 1));
    const uint64_t t = reward_text(d, j, idx);
    d.value(0, idx + 1);
    d.text(0, t);
    // The levels reached and the one being worked on are white. At level 5, idx 0 to 4 also get
    // the yellow entry 130, idx 5 shows its AP, and idx 6 onwards is grey.
    d.colour(lv >= idx ? kWhite : kGrey);
    d.entries(124, 125, 0, y);
    d.entry(126, 0, y);
    if (lv > idx) {
      d.colour(kYellow);
      d.entry(130, 0, y);
    } else {
      const uint64_t a = d.job(j);
      // The member's AP counts toward the next level only, so the later rows show 0 against their
      // own requirement.
      d.value(0, idx == lv && own_job(j) ? member_of(m)->job_ap[j] : 0);
      d.value(1, a != 0 ? job_record(a)->ap_table[idx] : 0);
      d.entries(127, 129, 0, y);
    }
  }
  // Has to come before the scroll cursor, which would otherwise be clipped to the rows' area.
  call_args(d.frame, d.ctx, KelGraphics3D_ResetScissor, {d.g});
  call_args(d.frame, d.ctx, MenuClass_DrawScrollCursor, {d.self, d.g});
}

// The tab under `id`'s rectangle, its bordered window moved by the hook at
// `site` (x2 its x).
void draw_tab(const Draw& d, int32_t id, uint64_t site) {
  const Rect r = layout_rect(d.frame, d.ctx, id);
  const uint64_t args[8] = {gc(), d.g, word(r.x), word(r.y), word(r.w), word(r.h), 255, 0};
  // The arguments are put into x0 to x7 before the hook, and the call below reads them back from
  // there. Passing args directly would lose a change the hook made to x2.
  for (int n = 0; n < 8; ++n) guest_set_pointer(d.ctx, n, args[n]);
  HOOK_OBSERVE(d.ctx, ctrlui_hook, site);
  call_args_stack(
      d.frame, d.ctx, GameClass_DrawBorderWindow,
      {d.ctx->x[0], d.ctx->x[1], d.ctx->x[2], d.ctx->x[3], d.ctx->x[4], d.ctx->x[5], d.ctx->x[6], d.ctx->x[7]}, {0, 0});
}

void draw_tabs(const Draw& d, uint64_t m) {
  const uint32_t dim = static_cast<uint32_t>(call_args(d.frame, d.ctx, GameClass_GetColor, {gc(), 0, 0, 0, 128}));
  d.colour(dim);
  const Rect f = layout_rect(d.frame, d.ctx, 68);
  call_args(d.frame, d.ctx, GameClass_FillRect, {gc(), word(f.x), word(f.y), word(f.w), word(f.h)});
  d.entry(67);
  // DrawJob has drawn the widgets once already, but the dimming rectangle was filled over them
  // since, so they are drawn again on top.
  call_args(d.frame, d.ctx, MenuClass_DrawWidget, {d.self, d.g});
  draw_tab(d, kFirstTab, kFirstTabSite);
  draw_tab(d, kFirstTab + 1, kSecondTabSite);
  // Grey when the member has no progress, the same test by which tabs() refuses to enter the grid.
  d.colour(progress(m) ? kWhite : kGrey);
  d.entries(kFirstTab, kFirstTab + 1);
  const Rect t = layout_rect(d.frame, d.ctx, arm::add(kFirstTab, menu_of(d.self)->cursor_index));
  // Centres the cursor on the tab's height: a tab at y 100 with height 40 puts it at 100 + 20 - 16
  // = 104.
  d.cursor(t.x, arm::sub(arm::add(t.y, arm::div(t.h, 2)), 16));
}

void draw_member(const Draw& d, uint64_t m) {
  const int32_t sx = menu_of(d.self)->slide_offset;
  const bool flag = progress(m);
  const int32_t current = member_of(m)->job;
  // level() gives 0 for a job outside the member's twenty, so such a job is drawn with the normal
  // entries.
  if (flag && level(m, current) >= kMastered) {
    d.colour(kYellow);
    d.entry(83, sx);
  } else {
    d.colour(kWhite);
    d.entries(79, 82, sx);
    d.colour(kWhite);
    d.entries(84, 87, sx);
  }
  const int32_t slot = menu_of(d.self)->current_member;
  // Both the slot and the control index read from it are checked. If either is out of range,
  // animation 0 is set to none, so that one set earlier does not show here.
  const int32_t k = slot >= 0 && slot < 8 ? menu_of(d.self)->member_anm_index[slot] : -1;
  d.animation(0, k >= 0 && k < 24 ? menu_of(d.self)->anm_ctrl[k] : 0);
  d.entry(88, sx);
  d.value(0, d.job_value(current));
  d.entry(89, sx);
  if (flag) {
    d.colour(kBlue);
    d.entries(76, 77, sx);
  }
}

// The step and draw code keep values in x19 to x22, so both large methods must save these four for
// their caller.
constexpr GuestSaves kSaves = GuestSaves{}.x(19, 20, 21, 22);

// A method of the menu on a member record: the menu in x19, the record in
// x20 for the body.
void on_member_record(GuestContext* ctx, GuestCaller place,
                      void (*body)(GuestFrame&, GuestContext*, uint64_t, uint64_t)) {
  GuestFrame frame(ctx, place, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t m = ctx->x[20] = guest_pointer(ctx, 1);
  body(frame, ctx, self, m);
}

}  // namespace

GUEST_NAMED(MenuClass_JobFunc, "MenuClass::JobFunc()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t m = ctx->x[20] = current_record(frame, ctx, self);
  // Read before a step can call SelectMember; the steps find out by it whether the member was
  // switched.
  const int32_t slot0 = menu_of(self)->current_member;
  call_args(frame, ctx, GameClass_ReserveSoft, {gc(), 0, 1});
  if (m == 0) {
    select_member(frame, ctx, self);
  } else {
    switch (menu_of(self)->sub_state) {
      case kTabs:
        tabs(frame, ctx, self, m, slot0);
        break;
      case kGrid:
        grid(frame, ctx, self, m, slot0);
        break;
      case kPreview:
        preview_step(frame, ctx, self, m);
        break;
      case kCapDialog:
        cap_answer(frame, ctx, self, m);
        break;
      default:
        break;
    }
  }
  guest_return_int(ctx, 0);
}

GUEST_NAMED(MenuClass_CreateJobList, "MenuClass::CreateJobList(MEMBER_STATUS*)") {
  on_member_record(ctx, kPlace, create_list);
}

GUEST_NAMED(MenuClass_store_jobStatus, "MenuClass::store_jobStatus(MEMBER_STATUS*, bool)") {
  store(guest_pointer(ctx, 0), guest_pointer(ctx, 1), (guest_uint(ctx, 2) & 0xff) != 0);
}

// Keeping and storing only copy fields and call nothing, so these two methods need no frame,
// unlike back_jobStatus.
GUEST_NAMED(MenuClass_keep_jobStatus, "MenuClass::keep_jobStatus(MEMBER_STATUS*)") {
  keep(guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

GUEST_NAMED(MenuClass_back_jobStatus, "MenuClass::back_jobStatus(MEMBER_STATUS*)") {
  on_member_record(ctx, kPlace, back);
}

GUEST_NAMED(MenuClass_DrawJob, "MenuClass::DrawJob(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const Draw d{frame, ctx, self, g};
  const uint64_t m = ctx->x[21] = current_record(frame, ctx, self);
  const int32_t sx = menu_of(self)->slide_offset;
  const int32_t state = menu_of(self)->sub_state;
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc(), g});
  if (m == 0) {
    call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
    call_args(frame, ctx, MenuClass_DrawPlayerIconList, {self, g});
    return;
  }
  d.entry(kMemberWindow, sx);
  d.entry(66);
  if (state == kPreview)
    d.entries(406, 407);
  else
    d.entry(68);
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  // Set before the entries that follow, which are given no member of their own.
  call_args(frame, ctx, GameClass_SetUserMember, {gc(), m});
  d.colour(kWhite);
  d.entry(71);
  d.entries(72, 73, sx);
  d.entry(78, sx);
  draw_member(d, m);
  const int32_t current = member_of(m)->job;
  const int32_t sub = menu_of(self)->sub_cursor;
  if (state == kPreview && sub == 0) draw_comparison(d, m, current, cursor_job(self));
  // A member without progress has no list to point into, so the current job is described instead.
  const int32_t j = progress(m) ? cursor_job(self) : current;
  const int32_t lv = has_levels(frame, ctx, j) ? level(m, j) : 0;
  draw_selected(d, m, j);
  // The grid is drawn under the tabs and the cap dialog too, but it shows its cursor only in the
  // grid state.
  if (state == kTabs || state == kGrid || state == kCapDialog) draw_grid(d, m);
  if (state == kPreview && sub == 0) {
    d.animation(0, menu_of(self)->anm_ctrl[kCurrentControl]);
    d.animation(1, list_control(self, menu_of(self)->job_cursor));
    d.entries(119, 120);
  }
  if (state == kPreview && sub == 1) draw_levels(d, m, j, lv);
  // Must follow draw_grid, because the tabs dim what has been drawn so far.
  if (state == kTabs) draw_tabs(d, m);
  call_args(frame, ctx, MenuClass_DrawPlayerIconList, {self, g});
}
