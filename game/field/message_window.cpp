// The field's message window and its choice window: a text opened as split
// lines, typed out page by page, the page scroll, the hold after the last
// page, the choice list over the message, and their drawing.
//
// Safe forms: lines per page of 0 count as 1 and scroll steps of 0 end the
// scroll at its first step, so that pages always end; the typed part of a
// line is copied at most (buffer size - 1) bytes into its zeroed buffer, so
// it stays terminated; SetDivergeParam stores only entries 0-5 and the
// choice window takes at most six choices, a yes/no question at most its
// two texts.
#include <algorithm>
#include <cstring>

#include "game/battle/list_entry_message.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/system_menu.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

// The game library's data.
constexpr uint64_t kStateTable = 0x31900c;      // u16 per state 1-5
// Each byte is a case label of the switch in type_page, not a speed in itself. Speeds outside 0-4
// have no entry and must not index the table.
constexpr uint64_t kSpeedTable = 0x319016;      // u8 per typing speed 0-4
constexpr uint64_t kEmptyText = 0x72d67;        // the empty speaker name and padding line
constexpr uint64_t kListCellWords = 0x6f418;    // 8 bytes: the choice list's cell height and text x
constexpr uint64_t kListVtableWord = 0x45ca70;  // the JobsMenuListControl table, less 16

// SystemData bytes.
constexpr uint64_t kBlinkMask = 107, kPageDelay = 108, kScrollSteps = 109, kInstantSpeed = 110, kLinesPerPage = 112;

// Hook sites.
constexpr uint64_t kWidthSite = 0x3c46a4, kNameSite = 0x3c46f0, kSplitSite = 0x3c4718, kLinesSite = 0x3c471c;
constexpr uint64_t kChoiceSite = 0x3c4abc, kPageIconSite = 0x3c527c;
constexpr uint64_t kPlateSite = 0x3c535c, kNameTextSite = 0x3c5398;
constexpr uint64_t kWindowSite = 0x3c5434, kScissorSite = 0x3c548c, kAlignSite = 0x3c556c, kLineSite = 0x3c5590;
constexpr uint64_t kTypedAlignSite = 0x3c5614, kTypedXSite = 0x3c563c, kCopySite = 0x3c5680, kTypedSite = 0x3c568c;
constexpr uint64_t kIconOnlySite = 0x3c57d4, kWindowOnlySite = 0x3c5818, kSelectSite = 0x3c5854;
// Return addresses of the window draws that the layout hook tells apart.
constexpr uint64_t kPlateReturn = 0x3c5360, kWindowReturn = 0x3c5438, kWindowOnlyReturn = 0x3c581c;

constexpr uint32_t kConfirmKeys = 0x1f03fe;
constexpr uint32_t kInputTaken = 0x800000;
constexpr int32_t kTriggerMessage = 9;
// Bits of message.flags, read mostly in full_page. A yes/no question opens with 6 and gains 8, so
// 14: wait for input, close at the end, and go to the choice once the last page is full.
constexpr uint32_t kFlagAutoPage = 1, kFlagClose = 2, kFlagWaitInput = 4, kFlagChoice = 8;
// Bits of message.layout_flags. Centre wins over right and middle over bottom when both are set.
// The yes/no layout 17 (0x11) has none of these four bits, so its text starts at the left and at
// the top.
constexpr uint32_t kLayoutCentre = 2, kLayoutRight = 4, kLayoutMiddle = 0x20, kLayoutBottom = 0x40;
constexpr int32_t kTextX = 122, kAlignWidth = 396, kLineHeight = 24, kBlockHeight = 68;
constexpr int32_t kTypedBufferSize = 128;
constexpr int32_t kChoiceCapacity = 6;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
// The cast through uint32_t zero-extends, so -1 is passed as 0xffffffff and not as 64 set bits.
// Negative coordinates and indices reach the callee as plain 32-bit arguments.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint8_t system_byte(uint64_t self, uint64_t n) { return guest_read<uint8_t>(field_of(self)->system_data + n); }
int32_t lines_per_page(uint64_t self) { return std::max<int32_t>(system_byte(self, kLinesPerPage), 1); }
int32_t scroll_steps(uint64_t self) { return system_byte(self, kScrollSteps); }
int32_t instant_speed(uint64_t self) { return system_byte(self, kInstantSpeed); }
uint64_t line_at(uint64_t self, int32_t i) {
  // The index is not checked here, so callers must keep it in 0 to line_count - 1.
  return guest_read<uint64_t>(field_of(self)->message.lines + 8 * static_cast<uint64_t>(i));
}
// Six at most; a yes/no question has its two texts.
int32_t choice_count(const FieldClass* f) {
  // A negative count becomes 0. A question (source 0) stored with count 5 gives 2, while a list of
  // messages with count 5 keeps 5.
  return std::clamp(f->select.count, 0, f->select.source == 0 ? 2 : kChoiceCapacity);
}

void set_font_size(GuestFrame& frame, GuestContext* ctx, uint64_t font, int32_t size) {
  call_args(frame, ctx, KelFont_SetSize, {font, word(size), 0});
}
int32_t string_width(GuestFrame& frame, GuestContext* ctx, uint64_t text) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetStringWidth, {game_address(), text}));
}
int32_t text_length(GuestFrame& frame, GuestContext* ctx, uint64_t text) {
  return static_cast<int32_t>(engine::call_strlen(frame, ctx, text));
}
// Only records the wish. MoveMessage compares it with the current state at the start of its next
// call, so the page change, the step reset and the triggers happen there and not here.
void request(uint64_t self, int32_t state) { field_of(self)->message.requested_state = state; }
void message_trigger(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, FieldClass_AddTrigger, {self, kTriggerMessage, 0});
}
// The line x of a line of width w under the layout flags.
int32_t aligned_x(uint32_t layout, int32_t align_width, int32_t w) {
  const int32_t d = arm::sub(align_width, w);
  if ((layout & kLayoutCentre) != 0) return arm::add(kTextX, arm::div(d, 2));
  if ((layout & kLayoutRight) != 0) return arm::add(kTextX, d);
  return kTextX;
}
// A direct call whose return address is the given site of the image.
void call_returning(GuestContext* ctx, GuestFn fn, uint64_t site) {
  // x30 is the ARM64 link register, so the callee finds the image's own return address there. Code
  // that looks at the return address can then tell one caller from another.
  ctx->x[30] = guest_image_addr(site);
  fn(ctx, 0);
}

// ---- Steps of the states --------------------------------------------------------------------

// State 1. x19 the field.
void type_page(GuestFrame& frame, GuestContext* ctx) {
  // page_lines counts the lines of this page that are complete, shown_bytes how far the next one
  // is typed. A line that reaches its length joins page_lines and shown_bytes starts again at 0.
  const uint64_t self = ctx->x[19];
  const int32_t k = lines_per_page(self);
  FieldMessageInfo* m = &field_of(self)->message;
  const int32_t first = arm::mul(k, m->page);
  // This also keeps line_at inside the table. With 3 lines per page, page 1, one complete line and
  // 4 lines in all, 3 + 1 reaches 4 and the page counts as full.
  if (m->page_lines >= k || arm::add(first, m->page_lines) >= m->line_count) {
    request(self, 3);
    return;
  }
  const int32_t length = text_length(frame, ctx, line_at(self, arm::add(first, m->page_lines)));
  m = &field_of(self)->message;
  // A speed outside 0-4 leaves shown_bytes as it is. Such a line is then finished by the confirm
  // input or the instant speed check below.
  if (m->speed >= 0 && m->speed <= 4) {
    const uint8_t rule = guest_read<uint8_t>(guest_image_addr(kSpeedTable) + static_cast<uint32_t>(m->speed));
    switch (rule) {
      case 0:
        // The whole page appears at once. On the second page of 4 lines, min(3, 4 - 3) gives 1, so
        // page_lines does not run past the last line.
        m->page_lines = std::min(k, arm::sub(m->line_count, first));
        request(self, 3);
        return;
      case 93:
        m->shown_bytes = length;
        break;
      case 98:
        // The cap matters because completion is tested with ==. A line of 5 bytes goes 2, 4, 5;
        // without the cap it would step to 6 and miss its end.
        m->shown_bytes = std::min(arm::add(m->shown_bytes, 2), length);
        break;
      case 108:
        // MoveMessage raises step before it calls this, so the first call in the state sees step 1
        // and adds nothing; bytes are added at steps 2, 4, 6 and so on.
        if ((m->step & 1) == 0) m->shown_bytes = arm::add(m->shown_bytes, 1);
        break;
      case 112:
        m->shown_bytes = arm::add(m->shown_bytes, 1);
        break;
      default:
        guest_fatal_jump_table(ctx, kSpeedTable + static_cast<uint32_t>(m->speed), rule);
    }
  }
  const bool key = (call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kConfirmKeys}) & 0xff) != 0;
  const KelTouchPanel* touch = guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
  m = &field_of(self)->message;
  // Completes the current line only. Where the speed's rule is not 0, an instant page of three
  // lines therefore takes three calls, one line each.
  if (key || touch->release[0] || m->speed == instant_speed(self)) m->shown_bytes = length;
  if (m->shown_bytes == length) {
    m->page_lines = arm::add(m->page_lines, 1);
    // Asks for state 3 in the same call that completes the last line, whether the page is full or
    // the text has run out: two lines on a page of three end at 0 + 2 >= 2.
    if (m->page_lines == k || arm::add(first, m->page_lines) >= m->line_count) request(self, 3);
    m->shown_bytes = 0;
  }
}

// State 3. x19 the field.
void full_page(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t self = ctx->x[19];
  FieldMessageInfo* m = &field_of(self)->message;
  // True while lines remain after this page. With 4 lines and 3 per page, page 0 gives 3 < 4 and
  // page 1 gives 6 < 4, which is false.
  const bool more = arm::mul(lines_per_page(self), arm::add(m->page, 1)) < m->line_count;
  // The last page of a message with a choice moves on at once, before the page delay and without
  // any input. Earlier pages are turned by the rules below.
  if ((m->flags & kFlagChoice) != 0 && !more) {
    request(self, 4);
    return;
  }
  // The delay holds back all pages but those of an auto-page message with more lines, which turn
  // without waiting for it.
  if (m->step < system_byte(self, kPageDelay)) {
    if ((m->flags & kFlagAutoPage) == 0 || !more) return;
  } else {
    bool go_on = (call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kConfirmKeys}) & 0xff) != 0;
    if (!go_on) {
      const KelTouchPanel* touch = guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
      // A touch counts only with both the trigger and the latch set. The latch is cleared below
      // when the page is left.
      go_on = touch->trigger[0] && touch->latched[0];
    }
    m = &field_of(self)->message;
    // Without the wait flag the end of the delay is enough to go on.
    go_on = go_on || (m->flags & kFlagWaitInput) == 0;
    // Auto-page forces the turn only while more lines follow; its last page obeys the same input
    // rule as the others.
    const bool leave = (m->flags & kFlagAutoPage) != 0 ? more || go_on : go_on;
    if (!leave) return;
  }
  m = &field_of(self)->message;
  // Order of the choice: remaining text first, then the hold, then the close flag. Flags 6 with
  // hold 0 ask for state 0; with hold 3 they ask for state 5, which counts down before it closes.
  if (more)
    request(self, 2);
  else if (m->hold != 0)
    request(self, 5);
  else
    request(self, (m->flags & kFlagClose) != 0 ? 0 : 4);
  // Reached on every exit that turns or ends the page here, also one without input. The latch is
  // dropped and the taken bit set, so the test above needs a new latch before a touch counts
  // again. The exit to the choice at the top returns before this and leaves both as they were.
  guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}))->latched[0] = false;
  app_object()->key_trigger_extra |= kInputTaken;
}

// ---- Drawing --------------------------------------------------------------------------------

// The page icon at x, bobbing with the blink mask; the hook at `site` sees
// DrawIcon's arguments. x19 the field, x20 g.
void page_icon(GuestFrame& frame, GuestContext* ctx, int32_t y, float x, uint64_t site) {
  const FieldClass* f = field_of(ctx->x[19]);
  // The icon has two heights, 2 units apart: with y 292 it is at 380 when the masked step is 0 and
  // at 378 otherwise. A mask of 0 keeps it at the lower one.
  const bool low = (static_cast<uint32_t>(f->message.step) & system_byte(ctx->x[19], kBlinkMask)) == 0;
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, 149);
  // Floating-point arguments have their own registers in the ARM64 convention, so x and y go to
  // float registers 0 and 1 and the integer arguments continue at 3 without a gap.
  guest_set_float(ctx, 0, x);
  guest_set_float(ctx, 1, static_cast<float>(arm::add(y, low ? 88 : 86)));
  guest_set_word(ctx, 3, 36);
  guest_set_word(ctx, 4, 0);
  guest_set_word(ctx, 5, 200);
  guest_set_word(ctx, 6, 0xffffff00u);
  HOOK_OBSERVE(ctx, enh_text_hook, site);
  frame.call(GameClass_DrawIcon);
}

// The window frame at (x + 80, y), 480 x 92; the hook at `site` sees
// DrawWindow's arguments. x20 g.
void message_frame(GuestContext* ctx, int32_t x, int32_t y, uint64_t site, uint64_t return_site) {
  // The registers are filled by hand, not through call_args, so that the hook runs between the
  // set-up and the draw and whatever it writes into them is what is drawn.
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, word(arm::add(x, 80)));
  guest_set_word(ctx, 3, word(y));
  guest_set_word(ctx, 4, 480);
  guest_set_word(ctx, 5, 92);
  guest_set_word(ctx, 6, 200);
  HOOK_OBSERVE(ctx, enh_text_hook, site);
  call_returning(ctx, GameClass_DrawWindow, return_site);
}

// The list's virtual table: the game library's, through its offset-table word.
uint64_t list_vtable() { return guest_read<uint64_t>(guest_image_addr(kListVtableWord)) + 16; }

}  // namespace

// ---- Opening a window -----------------------------------------------------------------------

// w1 kind, w2 index, w3 position, w4 hold, w5 speed, w6 layout, w7 flags;
// on the stack defaultSpeed and keepPage.
GUEST_FUNCTION(FieldClass_SetMessage, 0x3c45bc,
               "FieldClass::SetMessage(int, int, int, int, int, int, int, bool, bool)") {
  // The eight integer arguments fill registers 0-7, so the two flags lie on the caller's stack,
  // one per 8 bytes. They are read before the frame below takes its own stack space.
  const bool default_speed = guest_read<uint8_t>(ctx->sp) != 0, keep = guest_read<uint8_t>(ctx->sp + 8) != 0;
  GuestFrame frame(ctx, kOffset, 160, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26, 27, 28));
  // Locals: kind, index, position, hold, speed, layout, previous table,
  // previous count, previous first line.
  const uint64_t args = frame.local(0);
  // Registers 1-6 go to offsets 0-20, four bytes each, so the speed in w5 is at 16. They are saved
  // because the calls below reuse these registers.
  for (int r = 1; r <= 6; ++r) guest_write<int32_t>(args + 4 * (r - 1), guest_int(ctx, r));
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[25] = guest_uint(ctx, 7);
  const uint64_t self = ctx->x[20];
  const int32_t k = lines_per_page(self);
  {
    const FieldMessageInfo& m = field_of(self)->message;
    // The old table, its count and the first line of its current page are kept, because the
    // message fields are overwritten long before the old lines are carried over and freed. On page
    // 1 with 3 lines per page the first line is 3.
    guest_write<uint64_t>(args + 24, m.lines);
    guest_write<int32_t>(args + 32, m.line_count);
    guest_write<int32_t>(args + 36, arm::mul(k, m.page));
  }
  call_args(frame, ctx, FieldClass_InitMessageInfo, {self});
  const int32_t kind = guest_read<int32_t>(args), index = guest_read<int32_t>(args + 4);
  engine::call_set_memory_type(frame, ctx, 0);
  const uint64_t text = call_args(frame, ctx, FieldClass_GetMessageData_table, {self, word(kind), word(index)});
  ctx->x[19] = text;
  engine::call_reset_memory_type(frame, ctx);
  // This setting holds until the reset at the end of the function, so a return added in between
  // would leave it in force.
  engine::call_set_memory_type(frame, ctx, 1);
  // The text is measured and split at size 20, the size in which DrawMessageText draws it; another
  // size here would break lines at the wrong width. The end of the function goes back to 16.
  call_args(frame, ctx, KelFont_SetSize, {app_object()->font, 20, 0});
  const int32_t language = game_object()->language;
  guest_set_pointer(ctx, 2, ctx->x[19]);
  // 0xffffffff as the width means no wrapping, so in languages 0 and 5 only the text's own line
  // breaks split it.
  ctx->x[22] = language == 0 || language == 5 ? 0xffffffffu : static_cast<uint32_t>(kAlignWidth);
  HOOK_OBSERVE(ctx, enh_text_hook, kWidthSite);
  // Text and width are taken back from the registers after the hook, and the same pair is used to
  // count the lines and later to split them. The table is sized from the count, so the two calls
  // must agree.
  ctx->x[19] = guest_pointer(ctx, 2);
  ctx->x[21] =
      static_cast<uint32_t>(call_args(frame, ctx, GameClass_CalcStrLineCount,
                                      {game_address(), app_object()->font, ctx->x[19], ctx->x[22] & 0xffffffffu}));
  // A kept page takes k entries in front of the new text: 2 new lines and 3 per page make 5
  // entries.
  ctx->x[28] = static_cast<uint32_t>(arm::add(static_cast<int32_t>(ctx->x[21]), keep ? k : 0));
  ctx->x[24] = call_args(frame, ctx, FieldClass_GetMessageNameData, {self, word(kind), word(index)});
  field_of(self)->message.name = ctx->x[24];
  HOOK_OBSERVE(ctx, enh_text_hook, kNameSite);
  // Stored a second time because the hook may have put another name in x24; the first store lets
  // it see the field already filled.
  field_of(self)->message.name = ctx->x[24];
  const int32_t total = static_cast<int32_t>(ctx->x[28]);
  field_of(self)->message.lines = engine::call_game_malloc(frame, ctx, arm::mul(total, 8));
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, app_object()->font);
  guest_set_pointer(ctx, 2, ctx->x[19]);
  guest_set_word(ctx, 3, static_cast<uint32_t>(ctx->x[22]));
  guest_set_pointer(ctx, 4, field_of(self)->message.lines);
  HOOK_OBSERVE(ctx, enh_text_hook, kSplitSite);
  frame.call(GameClass_CreateStrParseMessage);
  HOOK_OBSERVE(ctx, enh_text_hook, kLinesSite);
  // Both counts are read only now, after the last hook, so a changed x21 or x28 takes effect from
  // here on.
  const int32_t n = static_cast<int32_t>(ctx->x[21]);
  const int32_t count = static_cast<int32_t>(ctx->x[28]);
  const uint64_t table = field_of(self)->message.lines;
  const uint64_t prev = guest_read<uint64_t>(args + 24);
  const int32_t prev_count = guest_read<int32_t>(args + 32), prev_first = guest_read<int32_t>(args + 36);
  int32_t carried = 0;  // lines of the previous page now in the new table
  if (keep) {
    // Normally this is n: 5 entries less 3 kept leave 2 lines to move. The clamp keeps a count
    // that was changed from giving a negative number or more lines than were split.
    const int32_t moved = std::clamp(arm::sub(count, k), 0, std::max(n, 0));
    for (int32_t i = moved - 1; i >= 0; --i)
      guest_write<uint64_t>(table + 8 * static_cast<uint64_t>(k + i), guest_read<uint64_t>(table + 8ull * i));
    for (int32_t j = 0; j < std::min(k, count); ++j) {
      uint64_t line;
      if (prev != 0 && arm::sub(prev_count, prev_first) > j) {
        // The pointer itself moves to the new table, so that table now owns the line and the loop
        // below must not free it.
        line = guest_read<uint64_t>(prev + 8 * static_cast<uint64_t>(prev_first + j));
        carried = j + 1;
      } else {
        // The padding is a heap copy of its own, so the next window can free it like any other
        // line.
        line = engine::call_game_strdup(frame, ctx, guest_image_addr(kEmptyText));
      }
      guest_write<uint64_t>(table + 8 * static_cast<uint64_t>(j), line);
    }
  }
  if (prev != 0) {
    for (int32_t i = 0; i < prev_count; ++i) {
      // Skips exactly the lines that changed owner. Without keep, carried is 0 and the whole old
      // text is freed.
      if (i >= prev_first && i < prev_first + carried) continue;
      const uint64_t p = guest_read<uint64_t>(prev + 8 * static_cast<uint64_t>(i));
      if (p != 0) engine::call_game_free(frame, ctx, p);
    }
    engine::call_game_free(frame, ctx, prev);
  }
  FieldMessageInfo* m = &field_of(self)->message;
  int32_t state;
  if (keep) {
    // The window opens scrolling, with the carried lines as a full page 0. When the scroll ends
    // MoveMessage goes to page 1, which begins at entry k, the first new line; this is why the old
    // page must fill exactly k entries.
    state = 2;
    m->page_lines = k;
  } else if (instant_speed(self) == 0) {
    state = 3;
    m->page_lines = std::min(k, count);
  } else {
    state = 1;
    m->page_lines = 0;
  }
  m->state = state;
  // Set equal to the state so that the next MoveMessage sees no change and does not run its code
  // for leaving or entering a state.
  m->requested_state = state;
  m->speed = default_speed ? instant_speed(self) : guest_read<int32_t>(args + 16);
  m->layout_flags = guest_read<uint32_t>(args + 20);
  m->page = 0;
  m->step = 0;
  m->hold = guest_read<int32_t>(args + 12);
  m->line_count = count;
  m->flags = static_cast<uint32_t>(ctx->x[25]);
  m->position = guest_read<int32_t>(args + 8);
  call_args(frame, ctx, KelFont_SetSize, {app_object()->font, 16, 0});
  engine::call_reset_memory_type(frame, ctx);
}

GUEST_NAMED(FieldClass_SetMessageYesNo, "FieldClass::SetMessageYesNo(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t instant = instant_speed(ctx->x[19]);
  engine::call_args_stack(frame, ctx, FieldClass_SetMessage,
                          {ctx->x[19], guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), 0, instant, 17, 6},
                          {1, 0});
  // Has to follow SetMessage, which overwrites the flags. Passing defaultSpeed as 1 there makes
  // the message use the instant speed.
  field_of(ctx->x[19])->message.flags |= kFlagChoice;
}

// Opens no text: it moves the window already set up and adds the choice flag to those the message
// has.
GUEST_NAMED(FieldClass_SetMessageDiverge, "FieldClass::SetMessageDiverge(int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->message.position = guest_int(ctx, 1);
  f->message.flags |= kFlagChoice;
}

GUEST_NAMED(FieldClass_SetDivergeInfo, "FieldClass::SetDivergeInfo(int, int, int, int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->select.source = guest_int(ctx, 1);
  f->select.selected = guest_int(ctx, 2);
  // Only the upper end is limited here, so 9 is stored as 6. A negative count is stored as it is
  // and becomes 0 in choice_count.
  f->select.count = std::min(guest_int(ctx, 3), kChoiceCapacity);
  f->select.cancel = guest_int(ctx, 4);
}

GUEST_NAMED(FieldClass_SetDivergeParam, "FieldClass::SetDivergeParam(int, int, int)") {
  const int32_t i = guest_int(ctx, 1);
  if (i < 0 || i >= kChoiceCapacity) return;
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The first value is the message index that StartMessageSelect looks up for the entry's text.
  f->select.choices[i][0] = guest_int(ctx, 2);
  f->select.choices[i][1] = guest_int(ctx, 3);
}

GUEST_FUNCTION(FieldClass_SetDivergeOption, 0x3c4530, "FieldClass::SetDivergeOption(int, int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  f->select.option[0] = guest_int(ctx, 1);
  f->select.option[1] = guest_int(ctx, 2);
}

// ---- The choice window ----------------------------------------------------------------------

GUEST_FUNCTION(FieldClass_StartMessageSelect, 0x3c490c, "FieldClass::StartMessageSelect()") {
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  ctx->x[19] = guest_pointer(ctx, 0);
  if ((field_of(ctx->x[19])->message.flags & kFlagChoice) == 0) return;
  // The previous list is released before the widget that holds it is cleared, while its address is
  // still good.
  if (field_of(ctx->x[19])->list_control != 0) {
    call_args(frame, ctx, JobsMenuListControl_Release, {field_of(ctx->x[19])->list_control});
  }
  call_args(frame, ctx, FieldClass_ResetSystemMenuButtonState, {ctx->x[19], 0, 1});
  call_args(frame, ctx, MenuWidget_Clear, {field_of(ctx->x[19])->choice_widget});
  call_args(frame, ctx, MenuWidget_Initialize, {field_of(ctx->x[19])->choice_widget});
  // x21 the texts, x25 their count.
  ctx->x[25] = static_cast<uint32_t>(choice_count(field_of(ctx->x[19])));
  const int32_t count = static_cast<int32_t>(ctx->x[25]);
  const bool yes_no = field_of(ctx->x[19])->select.source == 0;
  engine::call_set_memory_type(frame, ctx, 0);
  // The two extra entries leave room for both texts of a question, which are fetched even with a
  // count of 0 or 1.
  ctx->x[21] = engine::call_game_malloc(frame, ctx, 8 * 2 + 8 * count);
  if (!yes_no) {
    for (ctx->x[20] = 0; static_cast<int32_t>(ctx->x[20]) < count; ++ctx->x[20]) {
      const int32_t message = field_of(ctx->x[19])->select.choices[ctx->x[20]][0];
      guest_write<uint64_t>(ctx->x[21] + 8 * ctx->x[20],
                            call_args(frame, ctx, FieldClass_GetMessageData, {ctx->x[19], word(message)}));
    }
  } else {
    for (ctx->x[20] = 0; ctx->x[20] < 2; ++ctx->x[20])  // both, whatever the count
      guest_write<uint64_t>(ctx->x[21] + 8 * ctx->x[20],
                            call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), ctx->x[20] + 1}));
  }
  engine::call_reset_memory_type(frame, ctx);
  // x22 the width, x23 x, x24 the height basis.
  int32_t wd = 80;
  for (int32_t i = 0; i < count; ++i) {
    // Each text gets 60 units of room around it, and the widest one decides, with 80 as the least.
    // With no choices the width stays 80.
    const int32_t w = arm::add(string_width(frame, ctx, guest_read<uint64_t>(ctx->x[21] + 8ull * i)), 60);
    wd = std::max(wd, w);
  }
  ctx->x[22] = word(wd);
  // The list is drawn 4 wider than wd, so its right edge is 604: a width of 200 gives x 400 and
  // 400 + 204. Very wide texts stop at x 8 and push the right edge out instead.
  ctx->x[23] = word(std::max(8, arm::sub(600, wd)));
  // 48 per row and 4 over: 3 choices give 148, 6 give 292, which the limit below cuts to 288. The
  // hook sees the value before that cut.
  ctx->x[24] = word(arm::add(arm::mul(48, count), 4));
  HOOK_OBSERVE(ctx, enh_text_hook, kChoiceSite);
  wd = static_cast<int32_t>(ctx->x[22]);
  const int32_t x = static_cast<int32_t>(ctx->x[23]);
  const int32_t h = std::min(static_cast<int32_t>(ctx->x[24]), 288);
  const int32_t position = field_of(ctx->x[19])->message.position;
  // For a message at the bottom the list ends at 292, where the message window starts: 3 choices
  // give 292 - 148 = 144. For one at the top it starts at 92, the height of that window.
  const int32_t y = position == 0 ? 92 : position == 1 ? arm::sub(292, h) : 0;
  ctx->x[20] = engine::call_new(frame, ctx, sizeof(JobsMenuListControl));
  engine::call_memset(frame, ctx, ctx->x[20], 0, sizeof(JobsMenuListControl));
  call_args(frame, ctx, MenuItem_ctor, {ctx->x[20]});
  // The list's table replaces the one of the plain item after its constructor has run, and before
  // the virtual call below, which must find the list's own Initialize.
  ui::item(ctx->x[20])->vtable = list_vtable();
  ui::call_slot(frame, ctx, ctx->x[20], kSlotInitialize);
  field_of(ctx->x[19])->list_control = ctx->x[20];
  call_args(frame, ctx, JobsMenuListControl_Create, {ctx->x[20], word(count)});
  MenuItem* item = ui::item(ctx->x[20]);
  JobsMenuListControl* list = guest_ptr<JobsMenuListControl>(ctx->x[20]);
  // MoveMessageSelect accepts a result only from id 1, so the two must stay the same.
  item->id = 1;
  item->select_mode = 2;
  item->x = static_cast<float>(x);
  item->y = static_cast<float>(y);
  item->w = static_cast<float>(arm::add(wd, 4));
  item->h = static_cast<float>(h);
  list->row_count = count;
  list->column_count = 1;
  list->show_cursor = 1;
  list->cell_width = static_cast<float>(wd);
  // One copy of 8 bytes fills cell_height and the float after it, text_offset_x, so the two fields
  // must stay next to each other in the struct.
  std::memcpy(&list->cell_height, guest_ptr<uint8_t>(guest_image_addr(kListCellWords)), 8);
  list->text_offset_y = 24.0f;
  guest_write<uint16_t>(ctx->x[20] + offsetof(JobsMenuListControl, text_align), 17);
  list->highlight_selected = 0;
  for (ctx->x[22] = 0; static_cast<int32_t>(ctx->x[22]) < count; ++ctx->x[22]) {
    // Entries are 24 bytes apart; the stride has to match the list item's size.
    const uint64_t entry = guest_ptr<JobsMenuListControl>(ctx->x[20])->items + 24 * ctx->x[22];
    guest_write<uint8_t>(entry, 1);
    call_args(frame, ctx, JobsMenuListItem_SetMessage, {entry, guest_read<uint64_t>(ctx->x[21] + 8 * ctx->x[22])});
  }
  guest_ptr<JobsMenuListControl>(ctx->x[20])->selected_index = 0;
  call_args(frame, ctx, MenuWidget_AddItem, {field_of(ctx->x[19])->choice_widget, ctx->x[20]});
}

GUEST_NAMED(FieldClass_IsMessageActive, "FieldClass::IsMessageActive()") {
  // Masking out 4 makes states 0 and 4 inactive, while 5 still counts as active because 5 & ~4 is
  // 1. A window that has reached state 4 is therefore reported as done although it is still drawn.
  guest_return_bool(ctx, (field_of(guest_pointer(ctx, 0))->message.state & ~4) != 0);
}

GUEST_NAMED(FieldClass_IsSelectReturnEnabled, "FieldClass::IsSelectReturnEnabled()") {
  guest_return_bool(ctx, (field_of(guest_pointer(ctx, 0))->select.cancel & 1) != 0);
}

GUEST_FUNCTION(FieldClass_MoveMessageSelect, 0x3c5834, "FieldClass::MoveMessageSelect()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = field_of(ctx->x[19])->choice_widget;
  call_args(frame, ctx, MenuWidget_Update, {ctx->x[20]});
  // Placed between the update and the reading of the result, so a result the hook writes into the
  // widget is handled just like one from the player.
  HOOK_OBSERVE(ctx, ctrlui_hook, kSelectSite);
  const MenuWidget* w = guest_ptr<MenuWidget>(ctx->x[20]);
  // The stored count is tested, so a list with a single entry never decides and the function keeps
  // returning true.
  if (w->result_kind == 1 && w->result_id == 1 && field_of(ctx->x[19])->select.count >= 2) {
    // The choice is stored first, then reported with the trigger, and then the message is asked to
    // go to state 0. The window itself closes in the next MoveMessage.
    field_of(ctx->x[19])->select.selected = w->result_value;
    call_args(frame, ctx, FieldClass_SetTriggerSelectEnd, {ctx->x[19], word(field_of(ctx->x[19])->select.selected)});
    call_args(frame, ctx, FieldClass_SetMessageNextMode, {ctx->x[19], 0});
    call_args(frame, ctx, FieldClass_ResetSystemMenuState, {ctx->x[19]});
    guest_return_bool(ctx, false);
    return;
  }
  guest_return_bool(ctx, true);
}

// ---- The window's step ----------------------------------------------------------------------

GUEST_NAMED(FieldClass_MoveMessage, "FieldClass::MoveMessage()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  FieldMessageInfo* m = &field_of(self)->message;
  // A request made during one call is carried out at the start of a later one. m->state is still
  // the old state until it is assigned below, which is how the end of a scroll is recognised.
  if (m->requested_state != m->state) {
    if (m->state == 2) {
      const int32_t k = lines_per_page(self);
      // The new page starts with no complete line and is typed from its beginning, unless the
      // speed is the instant one: then its lines are counted as complete at once, 1 for the second
      // page of 4 lines.
      m->page_lines = 0;
      m->page = arm::add(m->page, 1);
      if (m->speed == instant_speed(self)) {
        m->page_lines = std::min(k, arm::sub(m->line_count, arm::mul(k, m->page)));
        m->shown_bytes = 0;
      }
    }
    m->state = m->requested_state;
    // With the increment further down, a handler sees step 1 in its first call after a change of
    // state.
    m->step = 0;
    // Entering state 4 and entering state 0 each raise the trigger, so a message that waits in 4
    // and then closes raises it twice. Closing also drops the choice flag, which stops
    // StartMessageSelect and DrawMessageSelect.
    if (m->state == 4) {
      message_trigger(frame, ctx, self);
    } else if (m->state == 0) {
      message_trigger(frame, ctx, self);
      field_of(self)->message.flags &= ~kFlagChoice;
    }
  }
  m = &field_of(self)->message;
  if (m->state == 0) return;
  m->step = arm::add(m->step, 1);
  if (m->state < 1 || m->state > 5) return;
  const uint64_t entry = kStateTable + 2 * static_cast<uint32_t>(m->state - 1);
  const uint16_t handler = guest_read<uint16_t>(guest_image_addr(entry));
  switch (handler) {
    case 0:
      type_page(frame, ctx);
      break;
    case 46:
      // The test for equality works because step starts at 1 and rises by one per call: 8 scroll
      // steps make the request in the eighth call, and the page changes in the ninth.
      if (m->step == std::max(scroll_steps(self), 1)) request(self, m->speed == instant_speed(self) ? 3 : 1);
      break;
    case 63:
      full_page(frame, ctx);
      break;
    case 81: {
      // The value before the decrement is tested, so a hold of 3 lasts three calls and makes its
      // request in the third.
      const int32_t before = m->hold;
      m->hold = arm::sub(before, 1);
      if (before == 1) request(self, (m->flags & kFlagClose) != 0 ? 0 : 4);
      break;
    }
    case 262:
      break;
    default:
      guest_fatal_jump_table(ctx, entry, handler);
  }
}

// ---- Drawing --------------------------------------------------------------------------------

GUEST_FUNCTION(FieldClass_GetMessageWindowY, 0x3c5168, "FieldClass::GetMessageWindowY()") {
  // Position 1 is the bottom of the screen; all others, 2 included, put the window at 0.
  guest_return_int(ctx, field_of(guest_pointer(ctx, 0))->message.position == 1 ? 292 : 0);
}

GUEST_FUNCTION(FieldClass_DrawMessage, 0x3c5184, "FieldClass::DrawMessage(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  // Only state 0 hides the window. In state 4 the text is still drawn, so a question stays
  // readable beside its choices.
  if (field_of(ctx->x[19])->message.state == 0) return;
  ctx->x[21] = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetMessageWindowY, {ctx->x[19]}));
  const int32_t y = static_cast<int32_t>(ctx->x[21]);
  if (field_of(ctx->x[19])->money_window_shown == 0)
    call_args(frame, ctx, FieldClass_DrawMessageName, {ctx->x[19], ctx->x[20], 0, word(y)});
  call_args(frame, ctx, FieldClass_DrawMessageText, {ctx->x[19], ctx->x[20], 0, word(y)});
  if (field_of(ctx->x[19])->message.state == 3) page_icon(frame, ctx, y, 544.0f, kPageIconSite);
}

GUEST_FUNCTION(FieldClass_DrawMessageName, 0x3c52ac, "FieldClass::DrawMessageName(KelGraphics3D*, int, int)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const uint64_t name = field_of(ctx->x[19])->message.name;
  // A message without a speaker has an empty name and gets no plate.
  if (name == 0 || guest_read<uint8_t>(name) == 0) return;
  auto font = [&] { return guest_ptr<KelGraphics3D>(ctx->x[20])->font; };
  if (font() != 0) set_font_size(frame, ctx, font(), 20);
  const int32_t x = static_cast<int32_t>(ctx->x[21]), y = static_cast<int32_t>(ctx->x[22]);
  // A name 100 wide gives 148, which is raised to 160; one 130 wide gives 178.
  const int32_t w = std::max(arm::add(string_width(frame, ctx, field_of(ctx->x[19])->message.name), 48), 160);
  const int32_t position = field_of(ctx->x[19])->message.position;
  // At the bottom the plate, 36 high, rests on the window's upper edge: 292 - 36 = 256.
  const int32_t plate_y = position == 0 ? arm::sub(y, 92) : position == 1 ? arm::sub(y, 36) : y;
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, word(arm::add(x, 80)));
  guest_set_word(ctx, 3, word(plate_y));
  guest_set_word(ctx, 4, word(w));
  guest_set_word(ctx, 5, 36);
  guest_set_word(ctx, 6, 200);
  HOOK_OBSERVE(ctx, enh_text_hook, kPlateSite);
  call_returning(ctx, GameClass_DrawWindow, kPlateReturn);
  call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[20], 0xffffffffu});
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_pointer(ctx, 2, field_of(ctx->x[19])->message.name);
  // The middle of the plate, with 18 as half its height. It is worked out from x and w and not
  // from the registers, so a hook that moves the plate leaves the name where it was.
  guest_set_word(ctx, 3, word(arm::add(arm::add(x, 80), arm::div(w, 2))));
  guest_set_word(ctx, 4, word(arm::add(plate_y, 18)));
  guest_set_word(ctx, 5, 18);
  HOOK_OBSERVE(ctx, enh_text_hook, kNameTextSite);
  frame.call(GameClass_DrawString);
  if (font() != 0) set_font_size(frame, ctx, font(), 16);
}

GUEST_FUNCTION(FieldClass_DrawMessageText, 0x3c53d4, "FieldClass::DrawMessageText(KelGraphics3D*, int, int)") {
  GuestFrame frame(ctx, kOffset, 96 + kTypedBufferSize, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25, 26));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[25] = guest_uint(ctx, 2);
  ctx->x[26] = guest_uint(ctx, 3);
  const uint64_t self = ctx->x[19];
  const int32_t x = static_cast<int32_t>(ctx->x[25]), y = static_cast<int32_t>(ctx->x[26]);
  // Drawn before the scissor is set, or the frame's border would be cut to the text area.
  message_frame(ctx, x, y, kWindowSite, kWindowReturn);
  int32_t margin = 12;
  {
    const FieldMessageInfo& m = field_of(self)->message;
    const int32_t steps = scroll_steps(self);
    // Moves the text up by 80 over the whole scroll. With 8 steps, step 4 gives 12 - 40 = -28 and
    // step 8 gives -68. The check for 0 steps avoids a division by zero.
    if (m.state == 2 && steps != 0) margin = arm::sub(12, arm::div(arm::mul(80, m.step), steps));
  }
  guest_set_pointer(ctx, 0, ctx->x[20]);
  // The clip lies 2 units inside the 480 wide frame on either side and cuts off lines that scroll
  // out. It lasts until the reset at the end, so no path may return before that.
  guest_set_word(ctx, 1, word(arm::add(x, 82)));
  guest_set_word(ctx, 2, word(arm::add(y, 8)));
  guest_set_word(ctx, 3, 476);
  guest_set_word(ctx, 4, 77);
  HOOK_OBSERVE(ctx, enh_text_hook, kScissorSite);
  frame.call(KelGraphics3D_SetScissor);
  auto font = [&] { return guest_ptr<KelGraphics3D>(ctx->x[20])->font; };
  if (font() != 0) set_font_size(frame, ctx, font(), 20);
  const int32_t k = lines_per_page(self);
  const FieldMessageInfo& m0 = field_of(self)->message;
  const int32_t first = arm::mul(k, m0.page);
  // Limited to the lines that exist: with first 3, page_lines 3 and 4 lines in all, end is 4 and
  // one line is drawn.
  const int32_t end = std::min(arm::add(first, m0.page_lines), m0.line_count);
  const int32_t n = arm::sub(end, first);
  const uint32_t layout = m0.layout_flags;
  int32_t offset = 0;
  if ((layout & (kLayoutMiddle | kLayoutBottom)) != 0) {
    // One line leaves 68 - 24 = 44 free, so it moves down 22 in the middle or 44 at the bottom.
    // Three lines need 72, which is capped at 68 and leaves 0.
    const int32_t free = arm::sub(kBlockHeight, std::min(arm::mul(kLineHeight, n), kBlockHeight));
    offset = (layout & kLayoutMiddle) != 0 ? arm::div(free, 2) : free;
  }
  // x24 the next line's y.
  ctx->x[24] = word(arm::add(arm::add(y, margin), offset));
  call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[20], 0xffffffffu});
  if (n > 0) {
    ctx->x[23] = word(kAlignWidth);
    ctx->x[22] = word(kAlignWidth + 1);
    HOOK_OBSERVE(ctx, enh_text_hook, kAlignSite);
    // x21 the line index, x23 the alignment width.
    for (ctx->x[21] = static_cast<uint32_t>(first); static_cast<int32_t>(ctx->x[21]) < end; ++ctx->x[21]) {
      const uint64_t line = line_at(self, static_cast<int32_t>(ctx->x[21]));
      const int32_t w = string_width(frame, ctx, line);
      const int32_t lx = aligned_x(field_of(self)->message.layout_flags, static_cast<int32_t>(ctx->x[23]), w);
      guest_set_pointer(ctx, 0, game_address());
      guest_set_pointer(ctx, 1, ctx->x[20]);
      guest_set_pointer(ctx, 2, line);
      guest_set_word(ctx, 3, word(lx));
      guest_set_word(ctx, 4, static_cast<uint32_t>(ctx->x[24]));
      guest_set_word(ctx, 5, 9);
      HOOK_OBSERVE(ctx, enh_text_hook, kLineSite);
      frame.call(GameClass_DrawString);
      // After the loop x24 is the y of the line being typed, which is drawn below even if no line
      // is complete yet.
      ctx->x[24] = word(arm::add(static_cast<int32_t>(ctx->x[24]), kLineHeight));
    }
  }
  const FieldMessageInfo& m = field_of(self)->message;
  if (m.state == 1 && end < m.line_count) {
    ctx->x[21] = line_at(self, end);
    const int32_t length = text_length(frame, ctx, ctx->x[21]);
    const int32_t w = string_width(frame, ctx, ctx->x[21]);
    ctx->x[8] = word(kAlignWidth);
    ctx->x[9] = word(kAlignWidth + 1);
    HOOK_OBSERVE(ctx, enh_text_hook, kTypedAlignSite);
    // w is the width of the full line, so a centred or right-aligned line keeps its start while
    // its letters appear.
    ctx->x[22] = word(aligned_x(field_of(self)->message.layout_flags, static_cast<int32_t>(ctx->x[8]), w));
    HOOK_OBSERVE(ctx, enh_text_hook, kTypedXSite);
    const int32_t shown = field_of(self)->message.shown_bytes;
    if (shown >= length) {
      call_args(frame, ctx, GameClass_DrawString_graphics,
                {game_address(), ctx->x[21], ctx->x[22] & 0xffffffffu, ctx->x[24] & 0xffffffffu, 9});
    } else {
      const uint64_t buffer = frame.local(0);
      // The zeros end the copied part as a string, since the copy itself brings no terminator.
      engine::call_memset(frame, ctx, buffer, 0, kTypedBufferSize);
      guest_set_pointer(ctx, 0, buffer);
      guest_set_pointer(ctx, 1, ctx->x[21]);
      // One byte more than shown_bytes is drawn, so the first one is visible as soon as the line
      // starts: with 0 shown, "ef" appears as "e".
      guest_set_int64(ctx, 2, arm::add(shown, 1));
      guest_set_int64(ctx, 3, kTypedBufferSize);
      HOOK_OBSERVE(ctx, enh_text_hook, kCopySite);
      // At most size - 1 bytes: the buffer's last byte stays 0.
      const int64_t size = static_cast<int64_t>(ctx->x[3]);
      // With 200 bytes shown the count 201 is cut to 127. Both count and size are read back after
      // the hook, and a size of 0 copies nothing.
      ctx->x[2] = static_cast<uint64_t>(
          std::clamp<int64_t>(static_cast<int64_t>(ctx->x[2]), 0, std::max<int64_t>(size - 1, 0)));
      // The buffer's address is kept in x23, which a call preserves, because the argument
      // registers may be lost in the copy.
      ctx->x[23] = ctx->x[0];
      frame.call(libc_memcpy_chk);
      guest_set_pointer(ctx, 0, game_address());
      guest_set_pointer(ctx, 1, ctx->x[20]);
      guest_set_pointer(ctx, 2, ctx->x[23]);
      guest_set_word(ctx, 3, static_cast<uint32_t>(ctx->x[22]));
      guest_set_word(ctx, 4, static_cast<uint32_t>(ctx->x[24]));
      guest_set_word(ctx, 5, 9);
      HOOK_OBSERVE(ctx, enh_text_hook, kTypedSite);
      frame.call(GameClass_DrawString);
    }
  }
  if (font() != 0) set_font_size(frame, ctx, font(), 16);
  call_args(frame, ctx, KelGraphics3D_ResetScissor, {ctx->x[20]});
}

GUEST_FUNCTION(FieldClass_DrawMessagePageIcon, 0x3c5724, "FieldClass::DrawMessagePageIcon(KelGraphics3D*, int, int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  if (field_of(ctx->x[19])->message.state != 3) return;
  // The same offset of 544 as in DrawMessage, here added to the caller's x, so x 0 gives the icon
  // the same place.
  page_icon(frame, ctx, y, static_cast<float>(arm::add(x, 544)), kIconOnlySite);
}

GUEST_FUNCTION(FieldClass_DrawMessageWindow, 0x3c5804, "FieldClass::DrawMessageWindow(KelGraphics3D*, int, int)") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  // Only the graphics object is needed, as message_frame reads nothing from the field; the frame
  // is therefore drawn whatever the message's state.
  ctx->x[20] = guest_pointer(ctx, 1);
  message_frame(ctx, guest_int(ctx, 2), guest_int(ctx, 3), kWindowOnlySite, kWindowOnlyReturn);
}

GUEST_NAMED(FieldClass_DrawMessageSelect, "FieldClass::DrawMessageSelect(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  // The flag is dropped when the message enters state 0, so the list disappears with its window.
  if ((f->message.flags & kFlagChoice) == 0) return;
  call_args(frame, ctx, MenuWidget_Draw, {f->choice_widget, guest_pointer(ctx, 1)});
}
