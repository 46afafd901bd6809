// Full-screen sentences: up to 16 story texts placed in rectangles of the
// screen, each appearing, staying and leaving on its own timing by a colour
// fade, a scroll through its rectangle or line by line.
#include <algorithm>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/script_line.h"
#include "game/field/sentences.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// Read as one byte per state by DrawSentence, which picks its drawing case from it; a byte of 0
// skips the slot.
constexpr uint64_t kStateTable = 0x31901f;  // u8 per state 0-3
constexpr uint32_t kConfirmKeys = 0x1f03fe;
constexpr int32_t kTriggerSentences = 10;
constexpr int32_t kSlots = 16, kLineHeight = 20;
// Bits of a slot's flags. MoveSentence tests the second to choose between player input and
// show_time, and the third to choose between state 3 and ending directly.
constexpr uint32_t kFlagWaits = 1, kFlagUntilConfirmed = 2, kFlagDisappears = 4;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
// Passes a signed value as a zero-extended 32-bit argument: -1 becomes 0xffffffff, with the upper
// half of the register clear.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t graphics_font() { return guest_ptr<KelGraphics3D>(game_object()->graphics)->font; }

// The one story part and map whose sentences use the small font.
bool small_font(uint64_t self) {
  const GameClass* g = game_object();
  return (g->language == 1 || g->language == 2) && g->story_no == 14 && field_of(self)->current_map == 1405 &&
         graphics_font() != 0;
}

// The slot's line strings and table freed, the table pointer cleared.
void free_lines(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t i) {
  // The address of the slot's own pointer is kept, as well as its value, because the last free
  // goes through it.
  const uint64_t at = self + offsetof(FieldClass, sentence_lines) + 8 * static_cast<uint64_t>(i);
  const uint64_t table = guest_read<uint64_t>(at);
  // An empty slot has no table, so releasing a slot twice does nothing the second time.
  if (table == 0) return;
  // The strings go first, since their addresses are stored in the table; line_count must still be
  // the count the table was built with.
  for (int32_t j = 0; j < field_of(self)->sentences[i].line_count; ++j)
    engine::call_game_free_at(frame, ctx, table + 8 * static_cast<uint64_t>(j));
  engine::call_game_free_at(frame, ctx, at);
}

// One channel of colour `from` moved toward `to` by num / den (0 for a zero den).
int32_t channel(uint32_t from, uint32_t to, int shift, int32_t num, int32_t den) {
  // Works in signed values, so a channel can fall as well as rise: from 240 to 40 at 1/4 gives 240
  // + (-200 * 1) / 4 = 190.
  const int32_t a = static_cast<int32_t>((from >> shift) & 0xff), b = static_cast<int32_t>((to >> shift) & 0xff);
  return arm::add(a, arm::div(arm::mul(arm::sub(b, a), num), den));
}
struct Rgb {
  int32_t r, g, b;
};
Rgb blend(uint32_t from, uint32_t to, int32_t num, int32_t den) {
  return {channel(from, to, 16, num, den), channel(from, to, 8, num, den), channel(from, to, 0, num, den)};
}

}  // namespace

// x1 the SENTENCE command line: its operands read inside the line (bytes
// past its end as 0); the slot it took, null when all 16 are in use.
GUEST_NAMED(FieldClass_ScriptSentence, "FieldClass::ScriptSentence(char*)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19];
  const ScriptLine line = ScriptLine::of_command(field_of(self), ctx->x[20]);
  // Set before the slot search, so it stays 1 even when no slot is free. MoveSentence does nothing
  // while it is 0.
  field_of(self)->sentence_mode = 1;
  // The lowest slot in state 0 is taken, so a slot whose sentence has ended is reused before
  // higher ones.
  int32_t i = 0;
  while (i < kSlots && field_of(self)->sentences[i].state != 0) ++i;
  if (i == kSlots) {
    guest_return_pointer(ctx, 0);
    return;
  }
  ctx->x[21] = static_cast<uint32_t>(i);
  const bool small = small_font(self);
  // The size is changed only after the early return above and put back to 16 at the end, so the
  // text is counted and split at 14 and no path leaves the font small.
  if (small) call_args(frame, ctx, KelFont_SetSize, {graphics_font(), 14, 0});
  const int32_t index = script_line_word(frame, ctx, line, 1);
  // Filled as a copy and stored back whole further down; fields not set here, such as the slot's
  // index, keep their values.
  FieldSentenceSlot s = field_of(self)->sentences[i];
  s.appear_time = script_line_word(frame, ctx, line, 3);
  s.show_time = script_line_word(frame, ctx, line, 5);
  s.mode = line.b(7);
  s.alignment = line.b(8);
  s.spacing = line.b(9);
  s.x = script_line_word(frame, ctx, line, 10);
  s.y = script_line_word(frame, ctx, line, 12);
  s.width = script_line_word(frame, ctx, line, 14);
  s.height = script_line_word(frame, ctx, line, 16);
  // Packs three operand bytes with red highest: 200, 100, 40 become 0xc86428, the layout blend()
  // takes apart.
  auto colour = [&](int64_t at) {
    return (uint32_t{line.b(at)} << 16) | (uint32_t{line.b(at + 1)} << 8) | line.b(at + 2);
  };
  s.colour1 = colour(19);
  s.colour2 = colour(22);
  engine::call_set_memory_type(frame, ctx, 0);
  ctx->x[22] = call_args(frame, ctx, FieldClass_GetMessageData, {self, word(index)});
  engine::call_reset_memory_type(frame, ctx);
  s.line_count = static_cast<int32_t>(call_args(frame, ctx, GameClass_CalcStrLineCount,
                                                {game_address(), app_object()->font, ctx->x[22], word(s.width)}));
  // In mode 2 the lines appear in turn but leave together, in one line's share of the time: 8
  // steps over 4 lines give 2. With fewer steps than lines the share is 0 and the sentence ends
  // without a disappear state.
  s.disappear_time = s.mode == 2 ? arm::div(s.appear_time, s.line_count) : s.appear_time;
  // Without an appear time the sentence starts in state 2, already fully shown.
  const int32_t start = s.appear_time > 0 ? 1 : 2;
  s.flags = (line.b(18) != 0 ? kFlagWaits : 0) | (s.show_time == 0 ? kFlagUntilConfirmed : 0) |
            (s.disappear_time > 0 ? kFlagDisappears : 0);
  s.step = 0;
  // Both state fields get the same value, so the first MoveSentence sees no change of state and
  // counts step 0 up to 1.
  s.state = start;
  s.requested_state = start;
  field_of(self)->sentences[i] = s;
  engine::call_set_memory_type(frame, ctx, 1);
  // One 8-byte string pointer per line. The count above and the split below must use the same text
  // and width, or the table would not fit the lines.
  ctx->x[23] = engine::call_game_malloc(frame, ctx, arm::mul(s.line_count, 8));
  field_of(self)->sentence_lines[i] = ctx->x[23];
  call_args(frame, ctx, GameClass_CreateStrParseMessage,
            {game_address(), app_object()->font, ctx->x[22], word(s.width), ctx->x[23]});
  engine::call_reset_memory_type(frame, ctx);
  if (small_font(self)) call_args(frame, ctx, KelFont_SetSize, {graphics_font(), 16, 0});
  guest_return_pointer(ctx, self + offsetof(FieldClass, sentences) + sizeof(FieldSentenceSlot) * ctx->x[21]);
}

// True only when all 16 slots are in use; a single slot in state 0 makes it false.
GUEST_NAMED(FieldClass_IsSentenceActive, "FieldClass::IsSentenceActive()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  guest_return_bool(ctx, std::all_of(std::begin(f->sentences), std::end(f->sentences),
                                     [](const FieldSentenceSlot& s) { return s.state != 0; }));
}

// The slot of the index word of the record given.
GUEST_FUNCTION(FieldClass_ReleaseSentenceLines, 0x3c635c, "FieldClass::ReleaseSentenceLines(int*)") {
  GuestFrame frame(ctx, kOffset, 16);
  const int32_t i = guest_read<int32_t>(guest_pointer(ctx, 1));
  // An index outside 0-15 is ignored. Only the lines are released here; the slot's state is left
  // alone.
  if (i < 0 || i >= kSlots) return;
  free_lines(frame, ctx, guest_pointer(ctx, 0), i);
}

// Only records the request. The next MoveSentence applies it, restarts the step count and, for
// state 0, frees the lines.
GUEST_FUNCTION(FieldClass_SetSentenceNextState, 0x3c6624, "FieldClass::SetSentenceNextState(int*, int)") {
  guest_ptr<FieldSentenceSlot>(guest_pointer(ctx, 1))->requested_state = guest_int(ctx, 2);
}

// Advances every slot in use by one step. A state that has run its time only requests the next
// one, which takes effect on the following call: an appear time of 2 gives steps 1 and 2 in state
// 1, then step 1 in state 2.
GUEST_NAMED(FieldClass_MoveSentence, "FieldClass::MoveSentence()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  if (field_of(self)->sentence_mode == 0) return;
  bool any = false;
  for (ctx->x[20] = 0; ctx->x[20] < kSlots; ++ctx->x[20]) {
    const int32_t i = static_cast<int32_t>(ctx->x[20]);
    FieldSentenceSlot* s = &field_of(self)->sentences[i];
    if (s->state == 0) continue;
    any = true;
    if (s->requested_state != s->state) {
      // Lines are freed as the slot falls to state 0, the point from which ScriptSentence may take
      // it again.
      if (s->requested_state == 0) free_lines(frame, ctx, self, i);
      s = &field_of(self)->sentences[i];
      s->state = s->requested_state;
      // The new state's first step is 1 and is tested below in this same call, so a time of 1
      // lasts exactly one step.
      s->step = 1;
    } else {
      s->step = arm::add(s->step, 1);
    }
    switch (s->state) {
      case 1:
        if (s->step == s->appear_time) s->requested_state = 2;
        break;
      case 2: {
        bool done;
        // A show time of 0 needs this separate wait: the step is already at least 1 here, so the
        // comparison with show_time would not match.
        if ((s->flags & kFlagUntilConfirmed) != 0) {
          done = (call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kConfirmKeys}) & 0xff) != 0 ||
                 guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}))->release[0];
          s = &field_of(self)->sentences[i];
        } else {
          done = s->step == s->show_time;
        }
        // Goes straight to 0 without a disappear time, because state 3 would wait for a step equal
        // to that time.
        if (done) s->requested_state = (s->flags & kFlagDisappears) != 0 ? 3 : 0;
        break;
      }
      case 3:
        if (s->step == s->disappear_time) s->requested_state = 0;
        break;
      default:
        break;
    }
  }
  // A slot that ended in this very call still counts, so the reset and the trigger come one step
  // after the last sentence ends.
  if (any) return;
  call_args(frame, ctx, FieldClass_InitSentenceInfo, {self});
  call_args(frame, ctx, FieldClass_AddTrigger, {self, kTriggerSentences, 0});
}

GUEST_NAMED(FieldClass_DrawSentence, "FieldClass::DrawSentence(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19];
  const bool small = small_font(self);
  if (small) call_args(frame, ctx, KelFont_SetSize, {graphics_font(), 14, 0});
  for (ctx->x[21] = 0; ctx->x[21] < kSlots; ++ctx->x[21]) {
    const FieldSentenceSlot s = field_of(self)->sentences[ctx->x[21]];
    // A state outside 0-3 has no table byte; it is drawn as a plainly shown sentence, with its
    // mode taken as 0.
    const bool known = s.state >= 0 && s.state <= 3;
    const uint8_t kind =
        known ? guest_read<uint8_t>(guest_image_addr(kStateTable) + static_cast<uint32_t>(s.state)) : 39;
    if (kind == 0) continue;
    const int32_t t = s.step, gap = arm::add(kLineHeight, s.spacing);
    // The spacing after the last line is not counted: 4 lines with spacing 4 need 4 * 24 - 4 = 92.
    // A text shorter than the rectangle counts as the full height, so that its scroll ends with
    // the first line at y.
    const int32_t needed = std::max(arm::sub(arm::mul(s.line_count, gap), s.spacing), s.height);
    const int32_t bottom = arm::add(s.y, s.height);
    const int32_t mode = known ? s.mode : 0;
    // Blending colour1 with itself just unpacks it, giving the full colour for cases that do not
    // fade.
    Rgb colour = blend(s.colour1, s.colour1, 0, 1);
    int32_t y1 = s.y;
    switch (kind) {
      case 26:
        // Appearing: mode 1 scrolls up from the bottom edge, so y 60, height 100 and step 1 of 4
        // give 160 - 25 = 135. Mode 2 is left to the line loop, which fades each line separately;
        // other modes fade the whole text.
        if (mode == 1)
          y1 = arm::sub(bottom, arm::div(arm::mul(needed, t), s.appear_time));
        else if (mode != 2)
          colour = blend(s.colour2, s.colour1, t, s.appear_time);
        break;
      case 39:
        if (mode == 1) y1 = arm::sub(bottom, needed);
        // Drawn before the scissor is set, so the window is not cut to the sentence's rectangle;
        // its top lies 8 above the text's y.
        if (game_object()->story_no == 15 && field_of(self)->current_map == 200)
          call_args(frame, ctx, GameClass_DrawWindow,
                    {game_address(), ctx->x[20], 0, word(arm::sub(s.y, 8)), 128, 56, 160});
        break;
      case 77:
        // Leaving starts where the scroll in stopped and moves up by the rectangle's height: with
        // y 60, height 100 and step 1 of 8, the text is at 60 - 12 = 48.
        if (mode == 1)
          y1 = arm::sub(arm::sub(bottom, needed), arm::div(arm::mul(s.height, t), s.disappear_time));
        else
          colour = blend(s.colour1, s.colour2, t, s.disappear_time);
        break;
      default:
        guest_fatal_jump_table(ctx, kStateTable + static_cast<uint32_t>(s.state), kind);
    }
    call_args(frame, ctx, KelGraphics3D_SetScissor, {ctx->x[20], word(s.x), word(s.y), word(s.width), word(s.height)});
    const bool by_line = kind == 26 && mode == 2;
    for (ctx->x[22] = 0; static_cast<int32_t>(ctx->x[22]) < s.line_count; ++ctx->x[22]) {
      const int32_t j = static_cast<int32_t>(ctx->x[22]);
      const int32_t line_y = arm::add(y1, arm::mul(j, gap));
      if (by_line) {
        const int32_t n = arm::div(s.appear_time, s.line_count);
        const int32_t k = arm::div(arm::mul(s.appear_time, j), s.line_count);
        const int32_t u = std::min(arm::sub(t, k), n);
        if (u < 0) continue;
        colour = blend(s.colour2, s.colour1, arm::mul(u, s.line_count), s.appear_time);
      }
      // Lines wholly above the rectangle are passed over, as later ones may be inside; the first
      // at or below the bottom ends the loop, since the rest lie lower still.
      if (arm::add(line_y, kLineHeight) < s.y) continue;
      if (line_y >= bottom) break;
      const uint64_t c = call_args(frame, ctx, GameClass_GetColor,
                                   {game_address(), word(colour.r), word(colour.g), word(colour.b), 255});
      call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[20], c & 0xffffffffu});
      int32_t lx, anchor;
      // The x given is the centre, left or right edge of the rectangle, and the anchor must match
      // it. Another alignment draws no text, while MoveSentence still times the sentence as usual.
      switch (s.alignment) {
        case 0:
          lx = arm::add(s.x, arm::div(s.width, 2)), anchor = 10;
          break;
        case 1:
          lx = s.x, anchor = 9;
          break;
        case 2:
          lx = arm::add(s.x, s.width), anchor = 12;
          break;
        default:
          continue;
      }
      const uint64_t line = guest_read<uint64_t>(field_of(self)->sentence_lines[ctx->x[21]] + 8 * ctx->x[22]);
      call_args(frame, ctx, GameClass_DrawString,
                {game_address(), ctx->x[20], line, word(lx), word(line_y), word(anchor)});
    }
    call_args(frame, ctx, KelGraphics3D_ResetScissor, {ctx->x[20]});
  }
  if (small) call_args(frame, ctx, KelFont_SetSize, {graphics_font(), 16, 0});
}
