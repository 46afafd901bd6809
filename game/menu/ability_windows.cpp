// A member's abilities as two stacked windows of rows: its command
// abilities, then its ability slots (a multi-slot ability one tall row),
// and one ability as a row text (mark icon, slot-size icon, name). The
// ability screen draws its slot column with them and the status screen its
// compact ability panel.
//
// Bad input (the member's counts and slots come from the save, the ability
// records from the data file): the command and slot counts are used within
// 0-6, the size of their arrays; a slot or command id without a record
// draws as an empty slot of one row; an ability that claims fewer than one
// slot takes one, so that the walk over the slots always ends; messages are
// read within their table.
#include <algorithm>
#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/menu/ability_windows.guest.h"
#include "game/menu/member_screen.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;

constexpr uint64_t kCommandRowSite = 0x4103e0;
constexpr uint64_t kSlotRowSite = 0x4105a8;

constexpr int32_t kMaxEntries = 6;  // the command and slot arrays of a member record
constexpr int32_t kWindowWidth = 344, kRowX = 116, kRowWidth = 226, kTextX = 128, kLabelX = 61;
constexpr int32_t kCompactRow = 20, kCommandRows = 72, kSlotRow = 42;
constexpr int32_t kCommandLabel = 466, kSlotLabel = 24, kEmptySlot = 9;
constexpr int32_t kMarkIcon = 134, kSizeIcons = 149;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kCommandColour = 0xFFCC00FFu, kIconColour = 0xFFFFFF00u;
constexpr int32_t kLabelAlign = 10, kRowAlign = 17;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t stored_message(int32_t n) { return table_string(game_object()->system_messages, n); }
int32_t count_at(uint64_t member, size_t offset) {
  return std::min<int32_t>(guest_read<int16_t>(member + offset), kMaxEntries);
}

using member_screen::font_size;

// A window's white label, centred on its left part, at 12 units (16 again
// after it unless compact).
void label(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t message, int32_t x, int32_t y, int32_t height,
           bool compact) {
  call_args(frame, ctx, GameClass_SetColor_int, {game_address(), kWhite});
  font_size(frame, ctx, g, 12);
  call_args(frame, ctx, GameClass_DrawString,
            {game_address(), g, stored_message(message), word(arm::add(x, kLabelX)),
             word(arm::sub(arm::add(y, arm::div(height, 2)), 7)), word(kLabelAlign)});
  if (!compact) font_size(frame, ctx, g, 16);
}

// One row's bordered window; the hook before it may change its arguments.
void row_window(GuestFrame& frame, GuestContext* ctx, uint64_t site, uint64_t g, int32_t x, int32_t top, int32_t height,
                bool compact) {
  member_screen::hooked_border_window(frame, ctx, g, arm::add(x, kRowX), top, kRowWidth, height, compact ? 1 : 0, site);
}

uint64_t ability_record(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  return call_args(frame, ctx, GameClass_GetPassiveAbilityData, {game_address(), word(id)});
}
void ability_row(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, uint64_t record, int32_t x, int32_t y,
                 uint32_t colour) {
  call_args(frame, ctx, MenuClass_DrawAbilityData,
            {self, g, record, word(arm::add(x, kTextX)), word(y), colour, word(kRowAlign)});
}

struct Window {
  uint64_t self, g, member;
  int32_t x, selected;
  bool frame, contents, compact;
};

// The command window at y; its height (0 without commands).
int32_t command_window(GuestFrame& frame, GuestContext* ctx, const Window& w, int32_t y, int32_t* result) {
  const int32_t c = count_at(w.member, offsetof(MEMBER_STATUS, innate_count));
  if (c < 1) return 0;
  const int32_t h = w.compact ? kCompactRow : arm::div(kCommandRows, c);
  const int32_t height = arm::add(arm::mul(c, h), 4);
  if (w.frame)
    call_args(frame, ctx, GameClass_DrawWindow_graphics,
              {game_address(), word(w.x), word(y), word(kWindowWidth), word(height)});
  if (!w.contents) return height;
  label(frame, ctx, w.g, kCommandLabel, w.x, y, height, w.compact);
  for (int32_t i = 0; i < c; ++i) {
    const int32_t top = arm::add(arm::add(y, 2), arm::mul(i, h));
    row_window(frame, ctx, kCommandRowSite, w.g, w.x, top, h, w.compact);
    const int16_t id =
        guest_read<int16_t>(w.member + offsetof(MEMBER_STATUS, innate) + 2ull * static_cast<uint32_t>(i));
    const int32_t centre = arm::add(top, arm::div(h, 2));
    ability_row(frame, ctx, w.self, w.g, ability_record(frame, ctx, id), w.x, centre, kCommandColour);
    if (w.selected == i) *result = centre;
  }
  return height;
}

// The slot window at y; row indices continue after the c commands.
void slot_window(GuestFrame& frame, GuestContext* ctx, const Window& w, int32_t y, int32_t c, int32_t* result) {
  const int32_t s_count = count_at(w.member, offsetof(MEMBER_STATUS, slot_count));
  if (s_count < 1) return;
  const int32_t hs = w.compact ? kCompactRow : kSlotRow;
  const int32_t height = arm::add(arm::mul(hs, s_count), 4);
  if (w.frame)
    call_args(frame, ctx, GameClass_DrawWindow_graphics,
              {game_address(), word(w.x), word(y), word(kWindowWidth), word(height)});
  if (!w.contents) return;
  label(frame, ctx, w.g, kSlotLabel, w.x, y, height, w.compact);
  for (int32_t s = 0; s < s_count;) {
    const int16_t v = guest_read<int16_t>(w.member + offsetof(MEMBER_STATUS, slot) + 2ull * static_cast<uint32_t>(s));
    const uint64_t record = v >= 1 ? ability_record(frame, ctx, v) : 0;
    const int32_t n = record != 0 ? std::max<int32_t>(guest_ptr<PASSIVEABILITY_DATA>(record)->slot_size, 1) : 1;
    const int32_t top = arm::add(arm::add(y, 2), arm::mul(s, hs));
    const int32_t tall = arm::mul(n, hs);
    row_window(frame, ctx, kSlotRowSite, w.g, w.x, top, tall, w.compact);
    const int32_t centre = arm::add(top, arm::div(tall, 2));
    ability_row(frame, ctx, w.self, w.g, record, w.x, centre, kWhite);
    if (w.selected == arm::add(c, s)) *result = centre;
    s = arm::add(s, n);
  }
}

}  // namespace

// w3 x, w4 y, w5 the selected row, w6 frame, w7 contents, compact on the
// stack: the centre of the selected row, -1 when no drawn row has it.
GUEST_NAMED(MenuClass_DrawAbilityWindow,
            "MenuClass::DrawAbilityWindow(KelGraphics3D*, MEMBER_STATUS*, int, int, int, bool, bool, bool)") {
  const Window w{guest_pointer(ctx, 0),
                 guest_pointer(ctx, 1),
                 guest_pointer(ctx, 2),
                 guest_int(ctx, 3),
                 guest_int(ctx, 5),
                 (guest_uint(ctx, 6) & 0xff) != 0,
                 (guest_uint(ctx, 7) & 0xff) != 0,
                 (guest_read<uint8_t>(ctx->sp)) != 0};
  const int32_t y = guest_int(ctx, 4);
  GuestFrame frame(ctx, kPlace, 16);
  int32_t result = -1;
  const int32_t height = command_window(frame, ctx, w, y, &result);
  const int32_t c = std::max(count_at(w.member, offsetof(MEMBER_STATUS, innate_count)), 0);
  slot_window(frame, ctx, w, arm::add(y, height), c, &result);
  guest_return_int(ctx, result);
}

// x2 the record (null: the empty slot), w3 x, w4 y, w5 the colour, w6 the
// alignment. Icons and texts go to the game's graphics object.
GUEST_NAMED(MenuClass_DrawAbilityData,
            "MenuClass::DrawAbilityData(KelGraphics3D*, PASSIVEABILITY_DATA*, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t record = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  const uint32_t colour = guest_uint(ctx, 5), align = guest_uint(ctx, 6);
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_SetColor_int, {gc, colour});
  const uint64_t text_x = word(arm::add(x, 24));
  if (record == 0) {
    call_args(frame, ctx, GameClass_DrawString_graphics, {gc, stored_message(kEmptySlot), text_x, word(y), align});
    return;
  }
  const PASSIVEABILITY_DATA* a = guest_ptr<PASSIVEABILITY_DATA>(record);
  if ((a->menu_kind & 1) != 0)
    call_args_float(frame, ctx, GameClass_DrawIcon,
                    {gc, game_object()->graphics, word(kMarkIcon), align, 0, 255, kIconColour},
                    {static_cast<float>(x), static_cast<float>(y)});
  a = guest_ptr<PASSIVEABILITY_DATA>(record);
  if ((a->attr & 2) == 0)
    call_args_float(frame, ctx, GameClass_DrawIcon,
                    {gc, game_object()->graphics, word(arm::add(kSizeIcons, static_cast<int32_t>(a->slot_size))), align,
                     0, 255, kIconColour},
                    {static_cast<float>(arm::add(x, 6)), static_cast<float>(y)});
  a = guest_ptr<PASSIVEABILITY_DATA>(record);
  call_args(frame, ctx, GameClass_DrawString_graphics, {gc, a->name, text_x, word(y), align});
}
