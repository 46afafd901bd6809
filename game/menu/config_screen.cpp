// The configuration screen, menu mode 8: two volume bars and eight option
// groups over three pages of the configuration container (container 2),
// page tabs, the help row and the row that leaves for the title through a
// confirmation dialog, and the back button. A choice takes effect at once.
//
// Bad input: a volume from a save is shown within 0-100 and is stored again
// only once the player moves its bar.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/config_options.h"
#include "game/menu/config_screen.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_provider.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;
using menu::ConfigOption;

// The bar ids start where the last option group ends (465, exclusive), so group_of never takes a
// bar for a choice.
constexpr int32_t kMusicBar = 465, kEffectBar = 466;
// These must stay equal to the first ids of their rows in kConfigOptionTable: choose compares them
// with the group's first id to pick the extra work for that group.
constexpr int32_t kFixScreenFirst = 461, kMusicTypeFirst = 463;
// Both ends are inclusive here, unlike the half-open ranges of the option groups.
constexpr int32_t kFirstLabel = 423, kLastLabel = 434;
constexpr int32_t kLeaveMessage = 52;
constexpr int32_t kResultYes = 100, kResultNo = 101, kResultCancelled = 103;
constexpr int32_t kTitleScene = 1;
constexpr uint32_t kCancelKeys = 0x400000;
constexpr int32_t kBack = 390;
constexpr int32_t kDescription = 417, kBackgroundFirst = 410, kBackgroundLast = 411, kPageLayout = 412;
constexpr uint32_t kChosen = 0xffffffffu, kNotChosen = 0x808080ffu;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
// Going through uint32_t zero-extends the value: -1 is passed as 0x00000000ffffffff, not as 64 set
// bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
// The reference points into the live game object, so assigning through it changes the setting at
// once.
int32_t& value_of(const ConfigOption& o) { return *guest_ptr<int32_t>(game_address() + o.value); }

// The option group of a choice id, null for none.
const ConfigOption* group_of(int32_t id) {
  // The end is exclusive: 441 belongs to the group 441-442, not to 439-440. Ids 457-460 lie in no
  // group and give null.
  for (const ConfigOption& o : menu::kConfigOptionTable)
    if (id >= o.first && id < o.end) return &o;
  return nullptr;
}

// The result is 0 for an id the current page does not hold, such as 436 on page 2, so callers test
// it before use.
uint64_t item_of(GuestFrame& frame, GuestContext* ctx, uint64_t w, int32_t id) {
  return call_args(frame, ctx, MenuWidget_GetItem, {w, word(id)});
}

// A bar's value stored and applied when the player moved it.
void follow_bar(GuestFrame& frame, GuestContext* ctx, uint64_t w, int32_t id, int k, GuestFn apply) {
  const uint64_t bar = item_of(frame, ctx, w, id);
  if (bar == 0) return;
  const int32_t v = ui::slider(bar)->value;
  int32_t& stored = game_object()->config[k];
  // The bar is compared with the clamped value, not the stored one. A stored 150 shows as 100, so
  // an untouched bar at 100 returns here and 150 stays; a comparison with 150 itself would store
  // 100 on the first step.
  if (v == menu::bar_volume(stored)) return;
  stored = v;
  call_args(frame, ctx, apply, {sound(), word(v)});
}

// The music type: a change plays the current (or the pending) music again.
void music_type(GuestFrame& frame, GuestContext* ctx, const ConfigOption& o, int32_t f) {
  const int32_t e = arm::sub(f, kMusicTypeFirst);
  // Tapping the type already chosen must not restart the music.
  if (e == value_of(o)) return;
  value_of(o) = e;
  const uint64_t s = sound();
  // A pending track takes precedence over the current one. With 7 playing and 12 reserved, 12 is
  // requested again; requesting 7 would drop the change of music that was under way.
  int32_t id = game_object()->sound_ctrl.current_bgm;
  if ((call_args(frame, ctx, SoundCtrlClass_IsReserveTrack, {s, 0}) & 0xff) != 0)
    id = static_cast<int32_t>(call_args(frame, ctx, SoundCtrlClass_GetReserveSoundID, {s, 0}));
  call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {s, word(id), 1});
}

void choose(GuestFrame& frame, GuestContext* ctx, uint64_t w, int32_t f) {
  const ConfigOption* o = group_of(f);
  if (o == nullptr) return;
  if (o->first == kMusicTypeFirst) {
    music_type(frame, ctx, *o, f);
  } else {
    // The stored value is the position in the group: id 449 in the group starting at 445 stores 4.
    value_of(*o) = arm::sub(f, o->first);
    if (o->first == kFixScreenFirst) call_args(frame, ctx, SetFixScreen, {f != kFixScreenFirst ? 1u : 0u});
  }
  // The whole group is rewritten, which clears the previous choice without having to know it.
  // Members missing from the page are skipped.
  for (int32_t z = o->first; z < o->end; ++z) {
    const uint64_t b = item_of(frame, ctx, w, z);
    if (b == 0) continue;
    ui::item(b)->toggled = z == f ? 1 : 0;
    ui::item(b)->text_color = static_cast<int32_t>(z == f ? kChosen : kNotChosen);
  }
}

// k is not checked here; callers keep it within 0 to kConfigDescriptionCount - 1.
ConfigDescription description(int k) {
  return guest_read<ConfigDescription>(menu_role(MenuRole::kConfigDescriptions) + sizeof(ConfigDescription) * k);
}

constexpr GuestSaves kSaves = GuestSaves{}.x(19, 20, 21, 22);

}  // namespace

GUEST_FUNCTION(MenuClass_ConfigFunc, 0x4013d0, "MenuClass::ConfigFunc()") {
  GuestFrame frame(ctx, kOffset, 48, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t gc = ctx->x[20] = game_address();
  call_args(frame, ctx, GameClass_ReserveSoft, {gc, 0, 1});
  const uint64_t w = ctx->x[21] = menu_of(self)->config_widget;
  if (w == 0) return;
  // While sub_state is 1 a step only polls the dialog and returns, so neither the container nor
  // the back key is handled behind it. A result other than the three tested, such as 102, keeps it
  // waiting.
  if (menu_of(self)->sub_state == 1) {
    const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetDialogResult, {gc}));
    if (r == kResultYes) {
      // sub_state is left at 1 on this path, so the screen takes no further input once leaving is
      // confirmed.
      call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {sound(), 0, 0});
      call_args(frame, ctx, GameClass_SetWipe, {gc, kTitleScene, 0, 0});
    } else if (r == kResultNo || r == kResultCancelled) {
      menu_of(self)->sub_state = 0;
      call_args(frame, ctx, GameClass_SetRemainDialog, {gc, 0});
    }
    return;
  }
  // The update comes first because the bar values and the result read below are what it leaves in
  // the container.
  call_args(frame, ctx, MenuWidget_Update, {w});
  follow_bar(frame, ctx, w, kMusicBar, 0, SoundCtrlClass_SetBGMVolume);
  follow_bar(frame, ctx, w, kEffectBar, 1, SoundCtrlClass_SetSEVolume);
  const MenuWidget* c = guest_ptr<MenuWidget>(w);
  if (c->result_kind == 1) {
    const int32_t f = c->result_id;
    // The id becomes an index into a byte table of actions. An id outside the table reads nothing
    // and counts as action 0.
    const int32_t at = arm::sub(f, kConfigFirstAction);
    const uint8_t action =
        at >= 0 && at < kConfigActionCount ? guest_read<uint8_t>(menu_role(MenuRole::kConfigActions) + at) : 0;
    switch (action) {
      case kConfigTab:
        // The index doubles as the page number, so the tabs must be the table's first entries: id
        // 399 gives page 2. The page is set before the reset, which rebuilds the container for it.
        menu_of(self)->config_page = at;
        call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
        break;
      case kConfigChoice:
        choose(frame, ctx, w, f);
        break;
      case kConfigHelp:
        menu_of(self)->next_mode = kMenuHelp;
        // Returning here keeps a cancel key pressed in the same step from replacing the help mode
        // with the main menu.
        return;
      case kConfigConfirm: {
        const uint64_t text = table_string(game_object()->system_messages, kLeaveMessage);
        call_args(frame, ctx, GameClass_StartDialog, {gc, 1, 0, text, 101, 2, 1});
        call_args(frame, ctx, GameClass_SetRemainDialog, {gc, 1});
        menu_of(self)->sub_state = 1;
        return;
      }
      case kConfigSound:
        call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), 1});
        break;
      default:
        break;
    }
  }
  if (menu_of(self)->sub_state != 0) return;
  // The back button arrives through the menu's own release_id, not through the container's result.
  const bool back = (call_args(frame, ctx, GameClass_KeyTrigger, {gc, kCancelKeys}) & 0xff) != 0 ||
                    menu_of(self)->release_id == kBack;
  if (!back) return;
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), 1});
  menu_of(self)->next_mode = kMenuMain;
}

// The description shown is that of the label highlighted last: the page's
// first when it is built, then the one of the group the player touches.
GUEST_NAMED(MenuClass_DrawConfig, "MenuClass::DrawConfig(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = ctx->x[21] = game_address();
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc, g});
  call_args(frame, ctx, GameClass_DrawLayoutDataList, {gc, kBackgroundFirst, kBackgroundLast, 0, 0});
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
  call_args(frame, ctx, GameClass_SetColor_int, {gc, word(-1)});
  // Each page has its own layout entry: page 2 draws 412 + 2 = 414.
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics,
            {gc, word(arm::add(kPageLayout, menu_of(self)->config_page)), 0, 0});
  const uint64_t w = ctx->x[22] = menu_of(self)->config_widget;
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_Draw, {w, g});
  int32_t current = -1, message = -1;
  // The highlight lives in the label buttons themselves, so it carries over from one drawing to
  // the next. Without a break, the last highlighted label in table order wins.
  for (int k = 0; k < kConfigDescriptionCount; ++k) {
    const ConfigDescription d = description(k);
    const uint64_t label = item_of(frame, ctx, w, d.label);
    if (label != 0 && ui::button(label)->show_cursor != 0) {
      current = d.label;
      message = d.message;
    }
  }
  const uint64_t selected = guest_ptr<MenuWidget>(w)->selected_item;
  if (selected != 0) {
    const int32_t s = ui::item(selected)->id;
    for (int k = 0; k < kConfigDescriptionCount; ++k) {
      const ConfigDescription d = description(k);
      // An item matches through its group's range, inclusive at both ends, or by being the label
      // itself. Selecting choice 439 leads to label 426.
      if (!((d.first <= s && s <= d.last) || s == d.label)) continue;
      const uint64_t label = item_of(frame, ctx, w, d.label);
      // A label already highlighted has its message from the loop above, and one absent from this
      // page cannot be lit.
      if (label == 0 || d.label == current) continue;
      // All labels are cleared before one is set, so a single highlight remains for the next
      // drawing to find.
      for (int32_t id = kFirstLabel; id <= kLastLabel; ++id) {
        const uint64_t other = item_of(frame, ctx, w, id);
        if (other != 0) ui::button(other)->show_cursor = 0;
      }
      ui::button(label)->show_cursor = 1;
      message = d.message;
    }
  }
  // With no label highlighted or matched there is no description to draw.
  if (message < 0) return;
  call_args(frame, ctx, GameClass_SetColor_int, {gc, word(-1)});
  const uint64_t text = call_args(frame, ctx, GameClass_GetSystemMessage, {gc, word(message)});
  call_args(frame, ctx, GameClass_SetUserMessage, {gc, 0, text});
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kDescription, 0, 0});
}
