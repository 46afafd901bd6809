// The menu's three containers of list controls: the party lists of the main
// menu and the formation (container 0: member-information rows and the name
// buttons linked to them), the member target panel of the item and magic
// screens (container 1), and the configuration page (container 2: option
// labels with their value boxes, the volume bars, information labels,
// choice buttons and page tabs). Built, reset, updated and drawn here, with
// the member picture loader beside them.
//
// Bad input: an active party count of 0 gives rows of height 0, and the
// content spans at most the 8 rows whatever the count; a page
// outside 0-2 shows only the page tabs; LoadMemberModel does nothing for an
// empty slot, a control outside 0-23 or a record set outside 0-2, and sets
// the picture index only for party slots 0-7.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/menu/config_options.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_globals.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_lists.guest.h"
#include "game/menu/menu_provider.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/scroll_bar.guest.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"

namespace {

using engine::call_args;
using engine::call_args_stack;
using menu::layout_rect;
using menu::Rect;

// Hook sites of the configuration page and the AddItem calls the layout hook
// knows by their return addresses.
constexpr uint64_t kLabelRowSite = 0x3f84e0;
constexpr uint64_t kLabelSite = 0x3f8538;
constexpr uint64_t kValueBoxSite = 0x3f8584;
constexpr uint64_t kChoicesSite = 0x3f876c;
constexpr uint64_t kChoiceSite = 0x3f8824;
constexpr uint64_t kAllButtonAddReturn = 0x3f82bc;
constexpr uint64_t kLabelAddReturn = 0x3f8480;

// Each list is built with this many rows whatever the active party count, so row k belongs to
// party slot k even when the slot is empty.
constexpr int32_t kRows = 8;
// The kind passed to the button constructor. Kind 7 serves the option labels, their value boxes
// and the target panel's extra button; kind 6 serves both the choices and the page tabs.
constexpr int32_t kLabelKind = 7, kChoiceKind = 6, kInfoKind = 8, kNameKind = 5;
constexpr int32_t kFontSize = 14;
constexpr uint32_t kChosen = 0xffffffffu, kNotChosen = 0x808080ffu;
// A value box starts 170 to the right of its label's x and is 468 minus that x wide, so its right
// edge is at 638 for any label: x 20 gives a box at 190, 448 wide.
constexpr int32_t kValueBoxGap = 170, kValueBoxEnd = 468;
// These numbers are the layout entries of the two bars and also the ids given to the bar items.
constexpr int32_t kMusicBar = 465, kEffectBar = 466;
constexpr int32_t kFirstTab = 397;

// Item-list fields the menu sets (the kit's record names the rest).
constexpr uint64_t kListMark = 187, kListTop = 224, kListLast = 236;
// Byte offset inside a button of an int followed by a float. Option labels set both; the
// information labels of page 1 set only the int, from layout column 8.
constexpr uint64_t kLabelValues = 128;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
// The cast through uint32_t clears the upper half of the register value: -1 is passed as
// 0xffffffff and not as 64 set bits.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
// The index is not checked here, so callers must have limited n to 0-2. The pointer can be null,
// and each entry point returns early in that case.
uint64_t container(uint64_t self, int n) {
  return guest_read<uint64_t>(self + offsetof(MenuClass, party_lists) + 8ull * n);
}

using ConfigEntry = menu::ConfigOption;
constexpr const ConfigEntry* kConfigEntries = menu::kConfigOptionTable;

// An AddItem whose return address is the given site of the image.
void add_item_returning(GuestContext* ctx, uint64_t w, uint64_t it, uint64_t site) {
  // The function is called directly, with the link register x30 set by hand, because the layout
  // hook identifies this call by its return address. An ordinary add_item would not show it the
  // expected site.
  guest_set_pointer(ctx, 0, w);
  guest_set_pointer(ctx, 1, it);
  ctx->x[30] = guest_image_addr(site);
  MenuWidget_AddItem(ctx, 0);
}
void add_item(GuestFrame& frame, GuestContext* ctx, uint64_t w, uint64_t it) {
  call_args(frame, ctx, MenuWidget_AddItem, {w, it});
}

// A new item list: MenuItem's constructor, the class's table, its own
// initialisation, then 8 rows.
uint64_t new_list(GuestFrame& frame, GuestContext* ctx) {
  // Memory from operator new is not initialised, so it is zeroed first; fields that no later step
  // sets then read as 0. The class's table is written after the base constructor, so that it is
  // the one that stays in place, and before the list's own functions run.
  const uint64_t l = call_args(frame, ctx, operator_new, {sizeof(JobsMenuItemListControl)});
  engine::call_memset(frame, ctx, l, 0, sizeof(JobsMenuItemListControl));
  call_args(frame, ctx, MenuItem_ctor, {l});
  ui::item(l)->vtable = ui_vtable(UiVtable::kJobsMenuItemListControl);
  call_args(frame, ctx, JobsMenuItemListControl_Initialize, {l});
  call_args(frame, ctx, JobsMenuItemListControl_Create, {l, kRows});
  return l;
}
// A new list at the rectangle, with its id; `single` makes a touch leave the
// list's active row alone (the party lists).
uint64_t placed_list(GuestFrame& frame, GuestContext* ctx, const Rect& r, int32_t id, bool single) {
  // The rectangle is passed on as given; callers apply their own insets from the layout entry
  // first. The id is what tells the lists inside one container apart.
  const uint64_t l = new_list(frame, ctx);
  call_args(frame, ctx, JobsMenuItemListControl_SetSize, {l, word(r.x), word(r.y), word(r.w), word(r.h)});
  ui::item(l)->id = id;
  if (single) guest_write<uint8_t>(l + offsetof(JobsMenuItemListControl, deactivate_on_touch), 1);
  return l;
}
bool slot_held(GuestFrame& frame, GuestContext* ctx, int32_t k) {
  // An empty slot is reported as -1. The narrowing to int32_t matters, since the 64-bit result may
  // hold 0xffffffff, which would not compare equal to -1.
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(k)})) != -1;
}
void set_row(uint64_t list, int32_t k, uint64_t item) {
  // Only the upper bound and a missing row array are checked, so k must not be negative; the
  // callers count from 0 to 7.
  const JobsMenuItemListControl* l = ui::item_list(list);
  if (k < l->item_count && l->items != 0) guest_write<uint64_t>(l->items + 8ull * static_cast<uint64_t>(k), item);
}
uint64_t row(uint64_t list, int32_t k) {
  // An index outside the list, or a list without a row array, gives 0, the same as an unset row,
  // so callers need a single null test.
  const JobsMenuItemListControl* l = ui::item_list(list);
  if (k < 0 || k >= l->item_count || l->items == 0) return 0;
  return guest_read<uint64_t>(l->items + 8ull * static_cast<uint64_t>(k));
}

uint64_t member_of(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), word(slot)});
}
uint64_t picture_of(uint64_t self, int32_t slot) {
  // The slot goes through an index table to one of the 24 picture controls. An index outside 0-23
  // gives a null picture instead of a read past the array. The slot itself is not checked and must
  // be a valid index of that table.
  const int32_t i = menu_of(self)->member_anm_index[slot];
  return i >= 0 && i < 24 ? menu_of(self)->anm_ctrl[i] : 0;
}

// The rows the content spans before the held slots are counted: the active
// party, within the list's 8 rows.
int32_t content_rows(int32_t count) { return std::clamp(count, 0, kRows); }

// A member row of the party: its record (null for an empty slot), its picture.
uint64_t member_row(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t k, int32_t x, int32_t y, int32_t w,
                    int32_t h) {
  // The row is built for an empty slot too, with a null member, which keeps row numbers equal to
  // slot numbers.
  const uint64_t r = call_args(frame, ctx, operator_new, {sizeof(JobsMenuMemberInfoItem)});
  const uint64_t member = member_of(frame, ctx, k);
  call_args(frame, ctx, JobsMenuMemberInfoItem_ctor,
            {r, member, picture_of(self, k), word(x), word(y), word(w), word(h)});
  return r;
}

// A button: (kind, id, value, caption, x, y, w, h) with the height on the
// stack, the 9-argument form with one more stack word.
uint64_t new_button(GuestFrame& frame, GuestContext* ctx) {
  // This only allocates. Construction is a separate step so that a hook can run between filling
  // the argument registers and calling the constructor.
  return call_args(frame, ctx, operator_new, {sizeof(JobsMenuButton)});
}
void set_button_args(GuestContext* ctx, uint64_t b, int32_t kind, int32_t id, int32_t value, uint64_t caption,
                     int32_t x, int32_t y, int32_t w) {
  // The first eight arguments travel in x0 to x7. Call this after the caption lookup and the
  // allocation, because those calls use the same registers; nothing but a hook should run before
  // the constructor.
  guest_set_pointer(ctx, 0, b);
  guest_set_word(ctx, 1, static_cast<uint32_t>(kind));
  guest_set_word(ctx, 2, static_cast<uint32_t>(id));
  guest_set_word(ctx, 3, static_cast<uint32_t>(value));
  guest_set_pointer(ctx, 4, caption);
  guest_set_word(ctx, 5, static_cast<uint32_t>(x));
  guest_set_word(ctx, 6, static_cast<uint32_t>(y));
  guest_set_word(ctx, 7, static_cast<uint32_t>(w));
}
// The constructor with the registers as they are and the height at sp.
void construct_button(GuestFrame& frame, GuestContext* ctx, int32_t h) {
  // The stack pointer must stay 16-byte aligned on this platform, so 16 bytes are taken for one
  // 8-byte word. The same amount is given back after the call.
  ctx->sp -= 16;
  guest_write<uint64_t>(ctx->sp, static_cast<uint32_t>(h));
  frame.call(JobsMenuButton_ctor);
  ctx->sp += 16;
}
uint64_t button(GuestFrame& frame, GuestContext* ctx, int32_t kind, int32_t id, uint64_t caption, const Rect& r) {
  // The caption is already resolved when it arrives here, so the allocation cannot disturb it. The
  // value argument is fixed at -1.
  const uint64_t b = new_button(frame, ctx);
  set_button_args(ctx, b, kind, id, -1, caption, r.x, r.y, r.w);
  construct_button(frame, ctx, r.h);
  return b;
}

uint64_t system_message(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), word(n)});
}

// The nine columns of a layout entry, through the indirect result at `at`.
struct Params {
  // As used here, column 1 is a message number, columns 2, 3, 6 and 7 are x, y, width and height,
  // and column 8 is an int for the information labels.
  int32_t p[9];
};
Params layout_params(GuestFrame& frame, GuestContext* ctx, uint64_t at, int32_t id) {
  // The platform returns a large structure through the address in x8, so it is set just before the
  // call. The guest memory at `at` must hold nine ints; the result is copied out, so the same
  // buffer serves the next call.
  ctx->x[8] = at;
  call_args(frame, ctx, GameClass_GetLayoutParam, {game_address(), word(id)});
  return guest_read<Params>(at);
}

// ---- Container 0: the party lists --------------------------------------------------------

void party_lists(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t w) {
  // The active count sets the row height, while the held slots can only lengthen the content. With
  // a layout height of 306 and a count of 3, a is 300 / 3 = 100, so the rows start at 0, 100, 200
  // and on to 700.
  const int32_t count = menu::active_party_count();
  const Rect r = layout_rect(frame, ctx, 42);
  const uint64_t info =
      placed_list(frame, ctx, {arm::add(r.x, 3), arm::add(r.y, 3), arm::sub(r.w, 6), arm::sub(r.h, 6)}, 0, true);
  const int32_t a = arm::div(arm::sub(r.h, 6), count);
  int32_t c = content_rows(count);
  for (int32_t k = 0; k < kRows; ++k) {
    const uint64_t it = member_row(frame, ctx, self, k, 0, arm::mul(k, a), arm::sub(r.w, 6), a);
    set_row(info, k, it);
    const bool held = slot_held(frame, ctx, k);
    // c ends as the larger of the active count and the last held slot plus one, so empty slots in
    // between still take space. With a count of 3 and slots 0 and 5 held, c becomes 6 and the
    // content is 6 rows high.
    if (held && k + 1 >= c) c = k + 1;
  }
  ui::item(info)->content_size = {static_cast<float>(arm::sub(r.w, 6)), static_cast<float>(arm::mul(a, c))};
  // The information list must be added first and the names second: the select reset fetches them
  // as items 0 and 1, and drawing fetches item 0.
  add_item(frame, ctx, w, info);

  const Rect n = layout_rect(frame, ctx, 48);
  const uint64_t names =
      placed_list(frame, ctx, {arm::add(n.x, 2), arm::add(n.y, 2), arm::sub(n.w, 4), arm::sub(n.h, 4)}, 1, true);
  // The name rows get a height from their own layout entry, but c is reused from the loop above,
  // so both linked lists span the same number of rows.
  const int32_t b = arm::div(arm::sub(n.h, 4), count);
  for (int32_t k = 0; k < kRows; ++k) {
    const uint64_t member = member_of(frame, ctx, k);
    // The record's own address is passed as the caption. An empty slot gets the empty-name text,
    // so the button does not receive a null pointer.
    const uint64_t caption = member != 0 ? member : menu_role(MenuRole::kEmptyName);
    const uint64_t it = new_button(frame, ctx);
    set_button_args(ctx, it, kNameKind, k, -1, caption, 0, arm::mul(k, b), arm::sub(n.w, 4));
    // This constructor takes two stack words, the height at sp and -1 at sp + 8, which fill the 16
    // aligned bytes exactly.
    ctx->sp -= 16;
    guest_write<uint64_t>(ctx->sp, static_cast<uint32_t>(b));
    guest_write<uint64_t>(ctx->sp + 8, static_cast<uint32_t>(-1));
    frame.call(JobsMenuButton_ctor_sound);
    ctx->sp += 16;
    ui::button(it)->window_alpha = 255;
    set_row(names, k, it);
  }
  ui::item(names)->content_size = {static_cast<float>(arm::sub(n.w, 4)), static_cast<float>(arm::mul(b, c))};
  add_item(frame, ctx, w, names);
  // The link is set in both directions once both lists exist, so each can reach the other.
  ui::item_list(info)->linked_item = names;
  ui::item_list(names)->linked_item = info;
}

// ---- Container 1: the member target panel ------------------------------------------------

void target_panel(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t w, uint64_t at) {
  // The list's height is a whole multiple of a, so the remainder of the division is dropped: a
  // layout height of 204 with a count of 3 gives a = 66 and a list 198 high.
  const int32_t g = menu::active_party_count();
  const Rect r = layout_rect(frame, ctx, 144);
  const int32_t a = arm::div(arm::sub(r.h, 4), g);
  const uint64_t list = placed_list(frame, ctx, {arm::add(r.x, 144), arm::add(r.y, 2), 494, arm::mul(a, g)}, 0, false);
  ui::item(list)->select_mode = 0;
  int32_t c = content_rows(g);
  bool top = false;
  for (int32_t k = 0; k < kRows; ++k) {
    const uint64_t it = member_row(frame, ctx, self, k, 0, 50 * k, 494, 50);
    JobsMenuMemberInfoItem* mi = ui::member_item(it);
    mi->highlight_on_press = 1;
    mi->panel_kind = 2;
    set_row(list, k, it);
    const bool held = slot_held(frame, ctx, k);
    // An empty slot keeps its row but cannot be touched, so it cannot be picked as a target and
    // the later rows keep their slot numbers.
    if (!held) ui::item(it)->touchable = 0;
    // Only the first held slot is recorded: with slot 0 empty and slots 1 and 2 held, row 1 is
    // stored. With no slot held, the field stays as the list's creation left it.
    if (held && !top) {
      guest_write<uint64_t>(list + kListTop, it);
      top = true;
    }
    if (held && k + 1 >= c) c = k + 1;
  }
  guest_write<int32_t>(list + kListLast, 0);
  ui::item(list)->content_size = {494.0f, static_cast<float>(arm::mul(a, c))};
  call_args(frame, ctx, JobsMenuItemListControl_SetActiveItem, {list, 0});
  add_item(frame, ctx, w, list);
  // Without use_on_all the panel is the list alone. Otherwise one more button, with id 1, follows
  // it in the container.
  if (menu_of(self)->use_on_all == 0) return;
  const Params p = layout_params(frame, ctx, at, 402);
  const uint64_t caption = table_string(game_object()->system_messages, p.p[1]);
  const uint64_t b = button(frame, ctx, kLabelKind, 1, caption, {p.p[2], p.p[3], p.p[6], p.p[7]});
  add_item_returning(ctx, w, b, kAllButtonAddReturn);
}

// ---- Container 2: the configuration page -------------------------------------------------

// x19 the menu, x20 the container, x21 the id counter, x22 the page, x23 the
// entry counter, x24 the page's vertical offset, x26 the menu (as the hooks
// read it).
void config_page(GuestFrame& frame, GuestContext* ctx, uint64_t at) {
  // The arguments come in registers, so the caller must have loaded x19, x20 and x22. The loop
  // counters live in x21 and x23 and are read back from there, because the hooks look at them;
  // moving them into plain locals would hide the progress from the hooks.
  const uint64_t self = ctx->x[19], w = ctx->x[20];
  ctx->x[26] = self;
  const int32_t page = guest_int(ctx, 22);
  const bool known = page >= 0 && page <= 2;
  ConfigPage cp{};
  if (known)
    cp = guest_read<ConfigPage>(menu_role(MenuRole::kConfigPages) + sizeof(ConfigPage) * static_cast<uint64_t>(page));
  int32_t values[8];
  // The current settings are read once, before any widget is made, and later decide which choice
  // of each entry appears chosen.
  for (int i = 0; i < 8; ++i) values[i] = guest_read<int32_t>(game_address() + kConfigEntries[i].value);
  ctx->x[24] = word(cp.offset);
  if (known) {
    // The exclusive end of the label ids is 427, 431 or 435 for pages 0, 1 and 2. Ids 433 and 434,
    // treated as actions below, can therefore come up only on page 2.
    const int32_t end_label = arm::add(427, arm::mul(4, page));
    for (ctx->x[21] = word(cp.first_label); guest_int(ctx, 21) < end_label;
         ctx->x[21] = word(arm::add(guest_int(ctx, 21), 1))) {
      const int32_t id = guest_int(ctx, 21);
      const int32_t offset = guest_int(ctx, 24);
      const Params p = layout_params(frame, ctx, at, id);
      const uint64_t caption = system_message(frame, ctx, p.p[1]);
      const uint64_t label = new_button(frame, ctx);
      set_button_args(ctx, label, kLabelKind, id, -1, caption, p.p[2], arm::add(p.p[3], offset), p.p[6]);
      // x26 is set again before each hook, so that the hook finds the menu there whatever ran
      // since the last one.
      ctx->x[26] = self;
      HOOK_OBSERVE(ctx, ctrlui_hook, kLabelSite);
      // The button is taken from x0 after the hook, not from `label`, so it is the same object
      // that the constructor is about to receive. x25 keeps it across the calls that follow.
      ctx->x[25] = guest_pointer(ctx, 0);
      construct_button(frame, ctx, p.p[7]);
      // Action rows have no value to show, so they get no value box, only a different select mode.
      const bool action = id == 433 || id == 434;
      if (action) {
        ui::item(ctx->x[25])->select_mode = 2;
      } else {
        const uint64_t box = new_button(frame, ctx);
        set_button_args(ctx, box, kLabelKind, -1, -1, 0, arm::add(p.p[2], kValueBoxGap), arm::add(p.p[3], offset),
                        arm::sub(kValueBoxEnd, p.p[2]));
        ctx->x[26] = self;
        HOOK_OBSERVE(ctx, ctrlui_hook, kValueBoxSite);
        const uint64_t made = guest_pointer(ctx, 0);
        construct_button(frame, ctx, p.p[7]);
        // The box is only a background for the value: it has no caption, has id -1 and takes no
        // input, which leaves selection to the label. It also enters the container before its
        // label.
        ui::item(made)->enabled = ui::item(made)->touchable = 0;
        add_item(frame, ctx, w, made);
        ui::button(ctx->x[25])->highlight_active = 0;
      }
      const uint64_t l = ctx->x[25];
      guest_write<int32_t>(l + kLabelValues, 17);
      guest_write<float>(l + kLabelValues + 4, 24.0f);
      ui::item(l)->font_size = kFontSize;
      // The cursor starts on the page's first label; the other labels are left without it here.
      if (id == cp.first_label) ui::button(l)->show_cursor = 1;
      add_item_returning(ctx, w, l, kLabelAddReturn);
      ctx->x[26] = self;
      // This hook runs once per label after the whole row is in the container, while x21 still
      // holds the label's id.
      HOOK_OBSERVE(ctx, ctrlui_hook, kLabelRowSite);
    }
  }
  if (known && page == 0) {
    // The bars exist only on page 0. One touch margin is read for both, and each starts at its
    // stored volume: config[0] for the music bar and config[1] for the effect bar, converted to
    // the bar's scale.
    const uint64_t margin = menu_role(MenuRole::kBarTouchMargin);
    for (int32_t id : {kMusicBar, kEffectBar}) {
      const Rect r = layout_rect(frame, ctx, id);
      const uint64_t bar = call_args(frame, ctx, operator_new, {sizeof(JobsMenuHolizontalBar)});
      call_args(frame, ctx, JobsMenuHolizontalBar_ctor, {bar, 100, 24, word(r.x), word(r.y), word(r.w), word(r.h)});
      ui::item(bar)->id = id;
      ui::item(bar)->touch_margin = guest_read<vector2>(margin);
      ui::slider(bar)->value = menu::bar_volume(game_object()->config[id == kMusicBar ? 0 : 1]);
      add_item(frame, ctx, w, bar);
    }
  }
  if (known && page == 1)
    for (int32_t id = 457; id <= 460; ++id) {
      const Params p = layout_params(frame, ctx, at, id);
      const uint64_t info =
          button(frame, ctx, kInfoKind, id, system_message(frame, ctx, p.p[1]), {p.p[2], p.p[3], p.p[6], p.p[7]});
      // Information labels only show text, so they are disabled and cannot be touched.
      ui::item(info)->enabled = ui::item(info)->touchable = 0;
      guest_write<int32_t>(info + kLabelValues, p.p[8]);
      ui::item(info)->font_size = kFontSize;
      add_item(frame, ctx, w, info);
    }
  if (known && cp.first_entry < cp.end_entry) {
    // The first entry goes through x8 because the hook below is placed before the loop starts; the
    // loop then takes its start from x8, as the hook left it.
    ctx->x[8] = word(cp.first_entry);
    ctx->x[26] = self;
    HOOK_OBSERVE(ctx, ctrlui_hook, kChoicesSite);
    for (ctx->x[23] = guest_uint(ctx, 8); guest_int(ctx, 23) < cp.end_entry;
         ctx->x[23] = word(arm::add(guest_int(ctx, 23), 1))) {
      const int32_t e = guest_int(ctx, 23);
      // Both the option table and values[] are indexed by e, and values[] has 8 elements. An entry
      // outside 0-7 is skipped and the loop goes on with the next one.
      if (e < 0 || e >= 8) continue;
      const ConfigEntry& entry = kConfigEntries[e];
      // Each number from first up to, but not including, end is a choice: it is the layout entry
      // to read and also the id of the button.
      for (ctx->x[21] = word(entry.first); guest_int(ctx, 21) < entry.end;
           ctx->x[21] = word(arm::add(guest_int(ctx, 21), 1))) {
        const int32_t j = guest_int(ctx, 21);
        const Params p = layout_params(frame, ctx, at, j);
        const uint64_t caption = system_message(frame, ctx, p.p[1]);
        const uint64_t b = new_button(frame, ctx);
        set_button_args(ctx, b, kChoiceKind, j, -1, caption, p.p[2], arm::add(p.p[3], guest_int(ctx, 24)), p.p[6]);
        ctx->x[26] = self;
        HOOK_OBSERVE(ctx, ctrlui_hook, kChoiceSite);
        const uint64_t made = guest_pointer(ctx, 0);
        construct_button(frame, ctx, p.p[7]);
        // A choice is chosen when its distance from the entry's first id equals the stored
        // setting. If first were 440 and the setting 2, button 442 would be chosen. A setting
        // outside the range leaves every choice of the entry unchosen.
        const bool chosen = arm::sub(guest_int(ctx, 21), entry.first) == values[e];
        MenuItem* it = ui::item(made);
        it->toggles = 1;
        it->font_size = kFontSize;
        it->toggled = chosen ? 1 : 0;
        it->text_color = static_cast<int32_t>(chosen ? kChosen : kNotChosen);
        add_item(frame, ctx, w, made);
      }
    }
  }
  for (int32_t k = 0; k < 3; ++k) {
    // The tabs use layout entries and ids 397 to 399, so tab k stands for page k. They do not take
    // the page's vertical offset, unlike the labels and choices.
    const Params p = layout_params(frame, ctx, at, kFirstTab + k);
    const uint64_t tab = button(frame, ctx, kChoiceKind, kFirstTab + k, system_message(frame, ctx, p.p[1]),
                                {p.p[2], p.p[3], p.p[6], p.p[7]});
    ui::item(tab)->toggled = page == k ? 1 : 0;
    ui::item(tab)->text_color = static_cast<int32_t>(page == k ? kChosen : kNotChosen);
    add_item(frame, ctx, w, tab);
  }
}

// The builders overwrite these registers, which a function on this platform must hand back
// unchanged, so the frame has to save all of them. A builder that uses another such register needs
// it added here.
constexpr GuestSaves kBuildSaves = GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26);

}  // namespace

// The entry hook (behind either switch) may build the container itself.
GUEST_FUNCTION(MenuClass_InitMenuItemCtrl, 0x3f7c84, "MenuClass::InitMenuItemCtrl(int)") {
  HOOK_ENTRY_WHEN(ctx, enh_layout_hook, kHookSwitchEnhance | kHookSwitchCtrlUi, kOffset);
  constexpr uint64_t kParams = 0;
  GuestFrame frame(ctx, kOffset, 128, kBuildSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  // A bad container number returns before anything is finalised, so the existing widgets stay as
  // they were.
  if (n < 0 || n > 2) return;
  const uint64_t w = ctx->x[20] = container(self, n);
  if (w == 0) return;
  // The container is torn down and set up again before anything is added, so that repeated calls
  // rebuild the widgets and do not add a second set. Item pointers obtained before this call
  // should not be used after it.
  call_args(frame, ctx, MenuWidget_Finalize, {w});
  call_args(frame, ctx, MenuWidget_Initialize, {w});
  if (n == 0) {
    party_lists(frame, ctx, self, w);
  } else if (n == 1) {
    target_panel(frame, ctx, self, w, frame.local(kParams));
  } else {
    // config_page reads the page from x22, so this must come before the call.
    ctx->x[22] = word(menu_of(self)->config_page);
    config_page(frame, ctx, frame.local(kParams));
  }
}

// Clears selection state without rebuilding any widget. Containers 1 and 2 only lose their active
// item; container 0 also has the marks on its member and name rows cleared and its scrolling
// reset.
GUEST_NAMED(MenuClass_InitMenuItemCtrlSelectParam, "MenuClass::InitMenuItemCtrlSelectParam(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  if (n < 0 || n > 2) return;
  const uint64_t w = ctx->x[20] = container(self, n);
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_ResetActiveItem, {w});
  if (n != 0) return;
  const uint64_t info = call_args(frame, ctx, MenuWidget_GetItem, {ctx->x[20], 0});
  const uint64_t names = call_args(frame, ctx, MenuWidget_GetItem, {ctx->x[20], 1});
  // Both lists are needed below. If the container has not been built, there is nothing more to
  // reset.
  if (info == 0 || names == 0) return;
  const int32_t count = menu::active_party_count();
  for (int32_t k = 0; k < kRows; ++k) {
    const uint64_t mr = row(info, k);
    if (mr != 0) {
      JobsMenuMemberInfoItem* mi = ui::member_item(mr);
      ui::item(mr)->active = 0;
      mi->show_hand = mi->show_blink_hand = 0;
      // Only rows from the active count onwards are changed: with a count of 3, rows 3 to 7 have
      // the flag cleared and rows 0 to 2 keep theirs. A count of 0 clears it on all 8.
      if (k >= count) mi->no_background = 0;
    }
    const uint64_t nr = row(names, k);
    if (nr != 0) {
      ui::item(nr)->active = 0;
      ui::button(nr)->show_cursor = 0;
    }
  }
  // The names list goes back to the top before the scroll sync is called on the information list,
  // which is linked to it; the sync should see the reset offset.
  ui::item(names)->scroll_offset = {0.0f, 0.0f};
  ui::item_list(info)->drag_decides = ui::item_list(names)->drag_decides = 0;
  call_args(frame, ctx, JobsMenuItemListControl_SyncScroll, {info});
}

GUEST_NAMED(MenuClass_UpdateMenuItemCtrl, "MenuClass::UpdateMenuItemCtrl(int)") {
  // No registers are saved because nothing is needed after the single call. A null container is
  // skipped.
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 1);
  if (n < 0 || n > 2) return;
  const uint64_t w = container(guest_pointer(ctx, 0), n);
  if (w != 0) call_args(frame, ctx, MenuWidget_Update, {w});
}

// The member rows take the party's current records and pictures first, so
// that they follow swaps made since they were built.
GUEST_NAMED(MenuClass_DrawMenuItemCtrl, "MenuClass::DrawMenuItemCtrl(KelGraphics3D*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  if (n < 0 || n > 2) return;
  const uint64_t w = ctx->x[21] = container(self, n);
  if (w == 0) return;
  if (n == 0) {
    const uint64_t info = ctx->x[22] = call_args(frame, ctx, MenuWidget_GetItem, {w, 0});
    // Only the refresh depends on the list being there; the container is drawn either way.
    if (info != 0)
      for (int32_t k = 0; k < kRows; ++k) {
        const uint64_t member = member_of(frame, ctx, k);
        const uint64_t r = row(ctx->x[22], k);
        if (r == 0) continue;
        // The member may be null here, when a slot has become empty since the build, and it is
        // stored all the same so that the row does not keep pointing at the old record.
        ui::member_item(r)->member = member;
        ui::member_item(r)->anm_ctrl = picture_of(self, k);
      }
  }
  call_args(frame, ctx, MenuWidget_Draw, {ctx->x[21], ctx->x[20]});
}

// x1 key, w2 control, w3 from the party, w4 the record set, w5 and w6 the
// model flags.
GUEST_NAMED(MenuClass_LoadMemberModel, "MenuClass::LoadMemberModel(int, int, bool, int, bool, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t key = guest_int(ctx, 1), k = guest_int(ctx, 2), set = guest_int(ctx, 4);
  const bool from_party = (guest_uint(ctx, 3) & 0xff) != 0;
  const uint32_t b1 = guest_uint(ctx, 5) & 0xff, b2 = guest_uint(ctx, 6) & 0xff;
  // The key is only compared with -1, which means there is nothing to load. The key handed to the
  // loader further down is the one stored for the control.
  if (key == -1 || k < 0 || k >= 24) return;
  ctx->x[20] = static_cast<uint32_t>(k);
  uint64_t record = 0;
  GameClass* g = game_object();
  if (from_party) {
    const int32_t id =
        static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(k)}));
    // The slot gives a member id, and the id indexes the members array. The range test also covers
    // the -1 of an empty slot.
    if (id < 0 || id >= 24) return;
    record = guest_addr(&g->members[id]);
  } else {
    if (set < 0 || set > 2) return;
    // The 24 controls map onto blocks of 8 records, so only the remainder counts: control 17 with
    // set 1 reads record 1 of block 1.
    record = guest_addr(&g->member_blocks[set][arm::rem(k, 8)]);
  }
  const uint64_t anm = menu_of(self)->anm_ctrl[k];
  if (anm == 0) return;
  // The bit is passed on as 0 or 0x80, not reduced to 0 or 1.
  const uint32_t ko = guest_ptr<MEMBER_STATUS>(record)->condition & 0x80;
  // Eight arguments go in registers and the final 1 on the stack. The fourth is the control number
  // plus 11, so control 3 passes 14.
  call_args_stack(
      frame, ctx, GameClass_ReadPlayerJobModel,
      {game_address(), record, anm, word(arm::add(k, 11)), word(menu_of(self)->member_model_key[k]), b1, b2, ko}, {1});
  // The loader's result becomes the control's stored key and is passed back in on the next load.
  // It has to be taken from x0 before the next call overwrites that register.
  menu_of(self)->member_model_key[k] = guest_int(ctx, 0);
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {menu_of(self)->anm_ctrl[k], 0});
  // With the index set to k, picture_of finds this control for the slot, and the next draw of the
  // party lists shows it. Controls 8 to 23 are loaded without affecting the party rows.
  if (k < 8) menu_of(self)->member_anm_index[k] = k;
}
