// The status screen, menu mode 6: one party member on two pages, its values
// (page 0) and its equipment, abilities and commands (page 1). The member
// changes as on the other member screens; two keys and the page button
// turn the page.
//
// Bad input (members come from the save): an empty party slot draws the
// frame of the screen without a member; the level in the member's job is
// read only for a job below 20 (else none); a job outside the job table has
// no record (no job levels, value 0); an equipped id outside 1-639 draws as
// an empty slot; the command count is used within 0 and the 64 ids the
// record holds; stored messages are read within their table.
#include <algorithm>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/state/member_status.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/menu/ability_windows.guest.h"
#include "game/menu/equip_rules.h"
#include "game/menu/member_screen.h"
#include "game/menu/member_select.guest.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/status_screen.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"

namespace {

using engine::call_args;
using engine::call_args_stack;
using namespace member_screen;

// Updates and draws a two-page member screen through guest calls. The update entry point lets
// member selection run, then flips the page and rebuilds the widgets; the draw entry point paints
// the shared parts, then hands the member to page 0 or page 1. Both keep the menu's address in
// x19, and the page helpers read the slide offset through that register, so it must be set before
// they run. Colour, value and message are set ahead of the layout call that shows them, so their
// order matters.
constexpr uint64_t kSlotFrameSite = 0x40ecb4, kCommandFrameSite = 0x40ef58;
constexpr uint32_t kForwardKeys = 0x10010, kBackKeys = 0x40040;
constexpr int32_t kPageButton0 = 400, kPageButton1 = 392;
constexpr uint32_t kYellow = 0xffff00ffu, kGreen = 0x00ff00ffu, kRed = 0xff0000ffu, kOrange = 0xf26522ffu;
constexpr int32_t kMemberWindow = 208, kTitle = 210, kPanel = 211, kPicture = 212;
constexpr int32_t kFirstValue = 213, kLastValue = 262, kJobBlock = 222, kAfterJobBlock = 227;
constexpr int32_t kJobLevelEntry = 232, kMastered = 263;
constexpr int32_t kSlotLabels = 271, kSlotItem = 276, kEquipArea = 277, kCommandArea = 278;
constexpr int32_t kTitleMessage = 151, kJobLevelMessage = 91, kBothHands = 73, kSlotNames = 74, kCommands = 90;
constexpr int32_t kCommandFrames = 11, kMaxLevel = 20, kMemberCommands = 64;
constexpr int32_t kAnimeKnockedOut = 9, kAnimeWeak = 3;
constexpr uint32_t kKnockedOut = 0x80;
constexpr uint8_t kJobHasLevels = 1;

// What draws with the member: the job's record (null outside the table)
// and the member's level in it (0 for a job outside the 20 levels).
struct JobView {
  const JOB_DATA* job;
  int32_t level;
  // The null test comes first because a job outside the table has no flags to read; such a job
  // counts as one without levels.
  bool has_levels() const { return job != nullptr && (job->flags & kJobHasLevels) != 0; }
};
JobView job_view(GuestFrame& frame, GuestContext* ctx, const MEMBER_STATUS& m) {
  const uint64_t r = call_args(frame, ctx, GameClass_GetJobData, {game_address(), m.job});
  // The level array is indexed only after the bound check. Job 30, for example, gives level 0,
  // which later hides the level entries.
  return {r != 0 ? guest_ptr<const JOB_DATA>(r) : nullptr, m.job < kMemberJobs ? m.job_level[m.job] : 0};
}
// The division drops the remainder: with a maximum of 403 the limit is 50, so 50 HP is weak and 51
// is not. Zero HP also passes, so callers test for it first.
bool weak(const MEMBER_STATUS& m) { return m.hp <= arm::div(m.max_hp, 8); }

// One of the entries 220-262 by its kind.
void page0_entry(GuestFrame& frame, GuestContext* ctx, uint64_t member, int32_t e, const JobView& j) {
  const MEMBER_STATUS& m = *guest_ptr<const MEMBER_STATUS>(member);
  // The kind table starts at the first kind entry, so the caller must not pass a smaller e; the
  // unsigned offset would wrap to an address outside the table.
  const auto kind = static_cast<StatusEntryKind>(
      guest_read<uint8_t>(menu_role(MenuRole::kStatusEntryKinds) + static_cast<uint64_t>(e - kStatusFirstKindEntry)));
  switch (kind) {
    case kStatusLabel:
      colour(frame, ctx, kLightBlue);
      break;
    case kStatusHp:
      colour(frame, ctx, m.hp == 0 ? kRed : weak(m) ? kOrange : kWhite);
      break;
    case kStatusStat: {
      // Two neighbouring entries share one stat, as the mask drops the low bits and wraps 512 to
      // 0. Entries 242 and 243 give 512 and 514, both offset 0; entry 244 gives 516, offset 4.
      const uint64_t o = static_cast<uint32_t>(arm::add(arm::mul(2, e), 28)) & 0x1fc;
      // The two values lie 28 bytes apart, seven 32-bit words, and the same offset moves both. A
      // current value of 30 against 20 turns green, 10 against 20 red, and equal values stay
      // white.
      const int32_t now = guest_read<int32_t>(member + 504 + o), base = guest_read<int32_t>(member + 476 + o);
      colour(frame, ctx, now > base ? kGreen : now < base ? kRed : kWhite);
      break;
    }
    case kStatusJobValue:
      user_value(frame, ctx, j.job != nullptr ? static_cast<int32_t>(j.job->equip_kinds) : 0);
      break;
    case kStatusJobLevel:
      // Returning here skips the layout call at the end, so the entry is left out altogether
      // instead of showing a zero.
      if (!j.has_levels() || j.level < 1) return;
      // Other entries of this kind only appear or vanish with the level; this one also needs its
      // number and message set before it is drawn.
      if (e == kJobLevelEntry) {
        user_value(frame, ctx, j.level);
        user_message(frame, ctx, call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), kJobLevelMessage}));
      }
      break;
    // Draws entry 222 and then one of three variants, and returns because the common layout call
    // below would draw 222 a second time.
    case kStatusJobBlock: {
      const int32_t dx = menu_of(ctx->x[19])->slide_offset;
      layout(frame, ctx, e, dx, 0);
      // Level 20 alone is not enough: either the member's flag bit or a job with levels must
      // confirm it. Without both, a level of 20 falls to entry 226.
      if (j.level >= kMaxLevel && ((m.job_flags & 1) != 0 || j.has_levels())) {
        colour(frame, ctx, kYellow);
        layout(frame, ctx, kMastered, dx, 0);
      } else if (!j.has_levels()) {
        layout(frame, ctx, 226, dx, 0);
      } else {
        layout(frame, ctx, 223, dx, 0);
        layout(frame, ctx, 224, dx, 0);
        // The cap is read as an unsigned byte and compared with 20. At level 5, a cap of 20 draws
        // entry 225 grey and a cap of 10 draws it light blue.
        const int32_t cap = m.job < kMemberJobs ? static_cast<uint8_t>(m.job_level_max[m.job]) : 0;
        colour(frame, ctx, cap == kMaxLevel ? kGrey : kLightBlue);
        layout(frame, ctx, 225, menu_of(ctx->x[19])->slide_offset, 0);
      }
      return;
    }
    default:
      break;
  }
  layout(frame, ctx, e, menu_of(ctx->x[19])->slide_offset, 0);
}

// Looks the job up once and passes the result to each kind entry, so they all show the same record
// and level.
void page0(GuestFrame& frame, GuestContext* ctx, uint64_t member) {
  const JobView j = job_view(frame, ctx, *guest_ptr<const MEMBER_STATUS>(member));
  for (int32_t e = kFirstValue; e <= kLastValue; ++e) {
    // White is set again for each entry, so a kind that picks no colour, such as the job value,
    // does not take over the one before it.
    colour(frame, ctx, kWhite);
    if (e < kStatusFirstKindEntry) {
      layout(frame, ctx, e, menu_of(ctx->x[19])->slide_offset, 0);
      continue;
    }
    page0_entry(frame, ctx, member, e, j);
    // The block has already dealt with 223-226. Setting e to 226 lets the loop's increment go on
    // at 227; without it those entries would be drawn again, including variants the block left
    // out.
    if (e == kJobBlock) e = kAfterJobBlock - 1;
  }
}

// The five slots: frames, labels in grey where nothing may go, the items.
void equipment(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t member) {
  const menu::Rect area = menu::layout_rect(frame, ctx, kEquipArea);
  for (int32_t k = 0; k < equip::kSlots; ++k) {
    const int32_t dx = menu_of(ctx->x[19])->slide_offset;
    // Rows are 20 apart from 2 below the top of the area. With the area at x 20, y 80 and no
    // slide, slot 2 is framed at x 136, y 122.
    hooked_border_window(frame, ctx, g, arm::add(arm::add(area.x, 116), dx), arm::add(arm::add(area.y, 2), 20 * k), 226,
                         20, 1, kSlotFrameSite);
    const GameClass* gc = game_object();
    const MEMBER_STATUS& m = *guest_ptr<const MEMBER_STATUS>(member);
    const int32_t id = m.equip[k];
    bool grey = equip::locked(m, k);
    // 1 - k is the opposite hand, which works because the hands are slots 0 and 1. A two-handed
    // weapon in slot 0 greys the label of slot 1, not its own.
    if (equip::is_hand(k) && equip::two_handed(gc, m, m.equip[1 - k])) grey = true;
    colour(frame, ctx, grey ? kGrey : kWhite);
    // This looks at the slot's own item, unlike the grey test: the slot holding the two-handed
    // weapon gets message 73 in place of its slot name, 74 + k.
    const bool both = equip::is_hand(k) && equip::two_handed(game_object(), m, id);
    user_message(frame, ctx, stored_message(both ? kBothHands : kSlotNames + k));
    layout(frame, ctx, kSlotLabels + k, menu_of(ctx->x[19])->slide_offset, 0);
    // The frame and label are already drawn by now, so an empty slot loses only its item line.
    if (!equip::is_item(id)) continue;
    user_value(frame, ctx, id);
    // One layout entry serves all five slots; the vertical offset moves it to the row, for example
    // 40 for slot 2.
    layout(frame, ctx, kSlotItem, menu_of(ctx->x[19])->slide_offset, 20 * k);
  }
}

// The command area: eleven frames, the heading and the command names.
void commands(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t member) {
  const menu::Rect area = menu::layout_rect(frame, ctx, kCommandArea);
  for (int32_t j = 0; j < kCommandFrames; ++j)
    hooked_border_window(frame, ctx, g, arm::add(arm::add(area.x, 2), menu_of(ctx->x[19])->slide_offset),
                         arm::add(arm::add(area.y, 18), 20 * j), arm::sub(area.w, 4), 20, 1, kCommandFrameSite);
  colour(frame, ctx, kWhite);
  font_size(frame, ctx, g, 12);
  const int32_t cx = arm::add(arm::add(area.x, arm::div(area.w, 2)), menu_of(ctx->x[19])->slide_offset);
  call_args(frame, ctx, GameClass_DrawString,
            {game_address(), g, stored_message(kCommands), word(cx), word(arm::add(area.y, 10)), 18});
  const MEMBER_STATUS* m = guest_ptr<const MEMBER_STATUS>(member);
  // The count is taken as signed 16-bit before clamping, so 0xffff becomes -1 and then 0, and the
  // loop cannot read past the command array.
  const int32_t n = std::clamp<int32_t>(static_cast<int16_t>(m->command_count), 0, kMemberCommands);
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t record = call_args(frame, ctx, GameClass_GetCommandAbilityData,
                                      {game_address(), guest_ptr<const MEMBER_STATUS>(member)->command[i]});
    // A skipped command still uses up its row, because the text position comes from i and not from
    // the number of names drawn.
    if (record == 0) continue;
    call_args(frame, ctx, GameClass_DrawString,
              {game_address(), g, guest_ptr<const COMMANDABILITY_DATA>(record)->name, word(cx),
               word(arm::add(arm::add(area.y, 28), 20 * i)), 18});
  }
  // Puts back size 16, which page 1 also sets before the ability window, so the small size does
  // not carry over into later drawing.
  font_size(frame, ctx, g, 16);
}

void page1(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t member) {
  layout_list(frame, ctx, kEquipArea, kCommandArea, menu_of(ctx->x[19])->slide_offset);
  font_size(frame, ctx, g, 12);
  equipment(frame, ctx, g, member);
  font_size(frame, ctx, g, 16);
  const menu::Rect area = menu::layout_rect(frame, ctx, kEquipArea);
  // The window starts 16 below the equipment area: y 80 and height 110 put it at 206. The first
  // eight arguments fill the registers and the last list holds the one passed on the stack.
  call_args_stack(frame, ctx, MenuClass_DrawAbilityWindow,
                  {ctx->x[19], g, member, word(arm::add(area.x, menu_of(ctx->x[19])->slide_offset)),
                   word(arm::add(arm::add(area.y, area.h), 16)), word(-1), 1, 1},
                  {1});
  commands(frame, ctx, g, member);
}

}  // namespace

GUEST_NAMED(MenuClass_StatusFunc, "MenuClass::StatusFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 1});
  // The soft reservation above is made in every sub-state, while member selection and page turning
  // run only in sub-state 0.
  if (menu_of(self)->sub_state != 0) return;
  call_args(frame, ctx, MenuClass_SelectMember, {self, 1, kMemberWindow});
  int32_t d = 0;
  if (trigger(frame, ctx, kForwardKeys)) {
    d = 1;
  } else if (trigger(frame, ctx, kBackKeys) || menu_of(self)->release_id == kPageButton0 ||
             menu_of(self)->release_id == kPageButton1) {
    // Adding 3 is a step back modulo 2 without a negative remainder. With two pages both
    // directions flip the page: 0 + 3 gives 1, and 1 + 3 gives 0.
    d = 3;
  } else {
    return;
  }
  se(frame, ctx, 1);
  menu_of(self)->status_page = arm::rem(arm::add(menu_of(self)->status_page, d), 2);
  // Must follow the page change, since the widget set depends on the page: button 400 belongs to
  // page 0 and 392 to page 1.
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}

GUEST_NAMED(MenuClass_DrawStatus, "MenuClass::DrawStatus(KelGraphics3D*, MEMBER_STATUS*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t member = ctx->x[21] = guest_pointer(ctx, 2);
  const int32_t slot = guest_int(ctx, 3);
  // A slot outside 0-23 yields no animation control, and both animation calls below are then
  // skipped while the rest is still drawn.
  const uint64_t anm = slot >= 0 && slot < 24 ? menu_of(self)->anm_ctrl[slot] : 0;
  ctx->x[22] = anm;
  const uint64_t gc = game_address();
  if (member != 0) call_args(frame, ctx, GameClass_SetUserMember, {gc, member});
  if (anm != 0) call_args(frame, ctx, GameClass_SetUserAnimation, {gc, 0, anm});
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc, g});
  layout(frame, ctx, kMemberWindow, menu_of(self)->slide_offset, 0);
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  colour(frame, ctx, kWhite);
  user_message(frame, ctx,
               call_args(frame, ctx, GameClass_GetSystemMessage,
                         {gc, word(arm::add(kTitleMessage, menu_of(self)->status_page))}));
  // The title gets offset 0 and stays in place while the other entries slide. Its message is 151
  // plus the page, so page 1 shows 152.
  layout(frame, ctx, kTitle, 0, 0);
  if (member != 0) {
    layout(frame, ctx, kPanel, menu_of(self)->slide_offset, 0);
    const MEMBER_STATUS& m = *guest_ptr<const MEMBER_STATUS>(member);
    // The condition bit wins over HP, so a knocked-out member with full HP gets animation 9
    // although page 0 shows its HP in white. Zero HP is tested before weak, which would match it
    // too.
    const int32_t anime = m.hp == 0 || (m.condition & kKnockedOut) != 0 ? kAnimeKnockedOut : weak(m) ? kAnimeWeak : 0;
    // The animation is chosen before the picture entry is drawn, so the picture matches the HP and
    // condition of this same draw.
    if (anm != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {anm, word(anime)});
    layout(frame, ctx, kPicture, menu_of(self)->slide_offset, 0);
    if (menu_of(self)->status_page == 0)
      page0(frame, ctx, member);
    else
      page1(frame, ctx, g, member);
  }
  call_args(frame, ctx, MenuClass_DrawPlayerIconList, {self, g});
}
