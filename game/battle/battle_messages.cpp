// The battle's message windows and screen-effect records: the top banner
// (opened for a number of steps, optionally led by an icon), the bottom
// window (the text split into lines, shown four at a time with a bobbing
// "more" arrow), and the full-screen colour layers (a fade between two
// colours or a fixed tint) with their setters and their drawing.
//
// Safe forms: a top text is copied at most 255 bytes with its terminator (a
// null text counts as empty); the bottom window draws only lines inside its
// array and frees only an array it holds.
#include "game/battle/battle_messages.h"

#include <algorithm>
#include <cstring>

#include "game/battle/battle_draw_calls.h"
#include "game/battle/battle_messages.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/font.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

// The game library's data: the bottom window's frame pair, the screen
// effect's initial flags and start colour.
constexpr uint64_t kBottomFrame = 0x6f3b8, kScreenEffectStart = 0x6f650;

// Hook sites.
constexpr uint64_t kTopWindowSite = 0x3873b0;
constexpr uint64_t kLineSites[4] = {0x38757c, 0x3875b4, 0x3875ec, 0x387624};
constexpr uint64_t kArrowSite = 0x3876b8;
constexpr uint64_t kCountSite = 0x397d24, kSplitSite = 0x397d50, kLinesSite = 0x397d54;

constexpr int32_t kBottomMemoryType = 5;
constexpr int32_t kArrowIcon = 149, kArrowAnchor = 36;
constexpr int32_t kLeftMiddle = 17, kCentred = 18, kLeftTop = 9;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kTintAlpha = 192;

enum : int32_t {
  kInUse = 0x01,
  kFade = 0x02,
  kKept = 0x04,
  kBackwards = 0x08,
  kTintFlash = 0x10,
  kTint = 0x20,
};

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

uint64_t font_of(uint64_t g) { return guest_ptr<KelGraphics3D>(g)->font; }
void font_size(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t size) {
  const uint64_t font = font_of(g);
  if (font != 0) call_args(frame, ctx, KelFont_SetSize, {font, word(size), 0});
}
void white(GuestFrame& frame, GuestContext* ctx, uint64_t g) {
  call_args(frame, ctx, GameClass_SetColor, {game_address(), g, kWhite});
}

void icon_args(GuestContext* ctx, uint64_t g, int32_t cell, float x, float y, int32_t anchor) {
  icon_registers(ctx, g, cell, x, y, anchor, 255);
}

ScreenEffectWork* record(GuestContext* ctx) { return guest_ptr<ScreenEffectWork>(guest_pointer(ctx, 1)); }

// r, g, b of a colour packed r in the top byte.
int32_t channel(int32_t packed, int k) {
  return static_cast<int32_t>((static_cast<uint32_t>(packed) >> (24 - 8 * k)) & 0xff);
}

}  // namespace

// ---- The top window ----------------------------------------------------------------------

GUEST_NAMED(BattleClass_StartTopMessage, "BattleClass::StartTopMessage(char const*, int)") {
  TopMessageWork* m = top_message_of(guest_pointer(ctx, 0));
  const uint64_t text = guest_pointer(ctx, 1);
  const int32_t frames = guest_int(ctx, 2);
  m->active = 1;
  const char* t = text != 0 ? guest_ptr<const char>(text) : "";
  const size_t n = strnlen(t, sizeof m->text - 1);
  std::memmove(m->text, t, n);
  m->text[n] = '\0';
  m->timer = frames;
  m->icon = -1;
  if (frames > 0) {
    const int32_t speed = guest_ptr<BattleClass>(guest_pointer(ctx, 0))->message_time_unit;
    m->timer = std::max(1, arm::div(arm::mul(frames, speed), 16));
  }
}

// The banner across the top: the text centred, or led by its icon with the
// pair centred together.
GUEST_NAMED(BattleClass_TopMessageDraw, "BattleClass::TopMessageDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, 0);
  guest_set_word(ctx, 3, 0);
  guest_set_word(ctx, 4, 640);
  guest_set_word(ctx, 5, 32);
  guest_set_word(ctx, 6, 160);
  HOOK_OBSERVE(ctx, ctrlui_hook, kTopWindowSite);
  frame.call(GameClass_DrawWindow);
  white(frame, ctx, ctx->x[20]);
  const uint64_t text = ctx->x[19] + kTopMessageAt + offsetof(TopMessageWork, text);
  const int32_t icon = top_message_of(ctx->x[19])->icon;
  if (icon <= 0) {
    call_args(frame, ctx, GameClass_DrawString, {game_address(), ctx->x[20], text, 320, 16, kCentred});
    return;
  }
  const uint64_t size = frame.local(0);
  guest_write<int32_t>(size, 0);
  guest_write<int32_t>(size + 4, 0);
  call_args(frame, ctx, GameClass_GetIconSize, {game_address(), word(icon), size, size + 4});
  const int32_t w = guest_read<int32_t>(size);
  const int32_t t = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetStringWidth, {game_address(), text}));
  const int32_t x0 = arm::div(arm::sub(arm::sub(638, w), t), 2);
  icon_args(ctx, ctx->x[20], top_message_of(ctx->x[19])->icon, static_cast<float>(x0), 16.0f, kLeftMiddle);
  frame.call(GameClass_DrawIcon);
  call_args(frame, ctx, GameClass_DrawString,
            {game_address(), ctx->x[20], text, word(arm::add(arm::add(x0, w), 2)), 16, kLeftMiddle});
}

// ---- The bottom window -------------------------------------------------------------------

// The text split into lines in memory-list type 5, the previous lines freed
// first. x20 the battle, x19 the text.
GUEST_FUNCTION(BattleClass_StartBottomMessage, 0x397c48, "BattleClass::StartBottomMessage(char const*)") {
  HOOK_OBSERVE(ctx, enh_text_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[19] = guest_pointer(ctx, 1);
  BottomMessageWork* m = bottom_message_of(ctx->x[20]);
  m->active = 0;
  m->finished = 1;
  if (m->lines != 0) {
    for (ctx->x[21] = 0; static_cast<int32_t>(ctx->x[21]) < bottom_message_of(ctx->x[20])->line_count; ++ctx->x[21]) {
      const uint64_t line = guest_read<uint64_t>(bottom_message_of(ctx->x[20])->lines + 8 * ctx->x[21]);
      if (line != 0) engine::call_game_free(frame, ctx, line);
    }
    engine::call_game_free_at(frame, ctx, ctx->x[20] + kBottomMessageAt + offsetof(BottomMessageWork, lines));
  }
  m = bottom_message_of(ctx->x[20]);
  m->lines = 0;
  m->line_count = 0;
  m->active = 1;
  m->finished = 0;
  m->style = 12;
  m->blink = m->spare = m->wait = 0;
  m->more_always = 0;
  m->result = -1;
  std::memcpy(m->frame, guest_ptr<uint8_t>(guest_image_addr(kBottomFrame)), sizeof m->frame);
  engine::call_set_memory_type(frame, ctx, kBottomMemoryType);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, app_object()->font);
  guest_set_pointer(ctx, 2, ctx->x[19]);
  guest_set_word(ctx, 3, word(-1));
  HOOK_OBSERVE(ctx, enh_text_hook, kCountSite);
  frame.call(GameClass_CalcStrLineCount);
  const int32_t count = std::max(guest_int(ctx, 0), 0);
  bottom_message_of(ctx->x[20])->line_count = count;
  bottom_message_of(ctx->x[20])->lines = engine::call_game_malloc(frame, ctx, arm::mul(count, 8));
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, app_object()->font);
  guest_set_pointer(ctx, 2, ctx->x[19]);
  guest_set_word(ctx, 3, word(-1));
  guest_set_pointer(ctx, 4, bottom_message_of(ctx->x[20])->lines);
  HOOK_OBSERVE(ctx, enh_text_hook, kSplitSite);
  frame.call(GameClass_CreateStrParseMessage);
  HOOK_OBSERVE(ctx, enh_text_hook, kLinesSite);
  engine::call_reset_memory_type(frame, ctx);
  m = bottom_message_of(ctx->x[20]);
  m->first_line = 0;
  m->wait = 10;
}

// The window, four lines from the first shown, and the "more" arrow once
// the wait is over while lines remain. x19 the battle, x20 g, x21 the row.
GUEST_FUNCTION(BattleClass_BottomMsgDraw, 0x3874cc, "BattleClass::BottomMsgDraw(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  call_args(frame, ctx, GameClass_DrawWindow, {game_address(), ctx->x[20], 0, 275, 640, 109, 255});
  font_size(frame, ctx, ctx->x[20], 20);
  white(frame, ctx, ctx->x[20]);
  for (ctx->x[21] = 0; ctx->x[21] < 4; ++ctx->x[21]) {
    const BottomMessageWork* m = bottom_message_of(ctx->x[19]);
    const int32_t row = static_cast<int32_t>(ctx->x[21]);
    const int32_t i = arm::add(m->first_line, row);
    if (m->lines == 0 || i >= m->line_count) break;
    if (i < 0) continue;
    guest_set_pointer(ctx, 0, game_address());
    guest_set_pointer(ctx, 1, ctx->x[20]);
    guest_set_pointer(ctx, 2, guest_read<uint64_t>(m->lines + 8 * static_cast<uint64_t>(i)));
    guest_set_word(ctx, 3, 120);
    guest_set_word(ctx, 4, word(287 + 22 * row));
    guest_set_word(ctx, 5, kLeftTop);
    HOOK_OBSERVE(ctx, enh_text_hook, kLineSites[row]);
    frame.call(GameClass_DrawString);
  }
  font_size(frame, ctx, ctx->x[20], 16);
  const BottomMessageWork* m = bottom_message_of(ctx->x[19]);
  const bool more = m->more_always != 0 || (m->lines != 0 && m->first_line < m->line_count);
  if (m->finished != 0 || m->wait > 0 || !more) return;
  icon_args(ctx, ctx->x[20], kArrowIcon, 580.0f, (m->blink & 8) == 0 ? 380.0f : 378.0f, kArrowAnchor);
  HOOK_OBSERVE(ctx, enh_text_hook, kArrowSite);
  frame.call(GameClass_DrawIcon);
}

// ---- Screen effects ----------------------------------------------------------------------

// One record over (x, y, w, h): the fixed tint while its wait is 0, else the
// fade's colour at its progress.
GUEST_NAMED(BattleClass_ScreenEffectDraw, "BattleClass::ScreenEffectDraw(KelGraphics3D*, int*, int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_pointer(ctx, 2);
  ctx->x[21] = guest_uint(ctx, 3);
  ctx->x[22] = guest_uint(ctx, 4);
  ctx->x[23] = guest_uint(ctx, 5);
  ctx->x[24] = guest_uint(ctx, 6);
  const ScreenEffectWork* r = guest_ptr<ScreenEffectWork>(ctx->x[20]);
  int32_t c[4];
  if ((r->flags & kTint) != 0 && r->tint_wait == 0) {
    for (int k = 0; k < 3; ++k) c[k] = channel(r->tint_colour, k);
    c[3] = kTintAlpha;
  } else if ((r->flags & kFade) == 0) {
    return;
  } else {
    const int32_t e = std::max(r->remaining, 0), f = r->duration;
    const int32_t m = (r->flags & kBackwards) != 0 ? e : arm::sub(f, e);
    for (int k = 0; k < 3; ++k) {
      const int32_t from = channel(r->colour_from, k), to = channel(r->colour_to, k);
      c[k] = f > 0 ? arm::add(from, arm::div(arm::mul(arm::sub(to, from), m), f)) : from;
    }
    c[3] =
        f > 0 ? arm::add(r->alpha_from, arm::div(arm::mul(m, arm::sub(r->alpha_to, r->alpha_from)), f)) : r->alpha_from;
  }
  const uint64_t colour =
      call_args(frame, ctx, GameClass_GetColor, {game_address(), word(c[0]), word(c[1]), word(c[2]), word(c[3])});
  call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[19], colour & 0xffffffffu});
  call_args(frame, ctx, GameClass_FillRect, {game_address(), ctx->x[21], ctx->x[22], ctx->x[23], ctx->x[24]});
}

GUEST_NAMED(BattleClass_InitScreenEffect, "BattleClass::InitScreenEffect(int*, int, int, int)") {
  ScreenEffectWork* r = record(ctx);
  std::memcpy(r, guest_ptr<uint8_t>(guest_image_addr(kScreenEffectStart)), 8);
  r->colour_to = 0;
  r->alpha_from = guest_int(ctx, 2);
  r->alpha_to = guest_int(ctx, 3);
  r->duration = guest_int(ctx, 4);
  r->remaining = 0;
}

GUEST_NAMED(BattleClass_StartScreenFade,
            "BattleClass::StartScreenFade(int*, unsigned int, unsigned int, int, int, int, bool)") {
  ScreenEffectWork* r = record(ctx);
  r->colour_from = guest_int(ctx, 2);
  r->colour_to = guest_int(ctx, 3);
  r->alpha_from = guest_int(ctx, 4);
  r->alpha_to = guest_int(ctx, 5);
  r->duration = r->remaining = guest_int(ctx, 6);
  const bool keep = (guest_uint(ctx, 7) & 0xff) != 0;
  r->flags = keep ? (r->flags & ~0x07) + (kInUse | kFade | kKept) : (r->flags & ~0x0f) + (kInUse | kFade);
}

GUEST_NAMED(BattleClass_SetScreenTint, "BattleClass::SetScreenTint(int*, int, int, int)") {
  ScreenEffectWork* r = record(ctx);
  r->tint_colour = guest_int(ctx, 2);
  r->tint_wait = r->tint_wait_start = guest_int(ctx, 3);
  r->tint_param = guest_int(ctx, 4);
  r->flags |= kTintFlash | kTint;
}

// The tint and the in-use bit off; a running fade turns into a fade out
// from the brighter of its two alphas.
GUEST_NAMED(BattleClass_ReleaseScreenEffect, "BattleClass::ReleaseScreenEffect(int*)") {
  ScreenEffectWork* r = record(ctx);
  const bool fading = (r->flags & kFade) != 0;
  r->flags &= ~(kInUse | kTintFlash | kTint);
  if (!fading) return;
  r->flags = (r->flags & ~0x3f) + (kInUse | kFade);
  r->alpha_from = std::max(r->alpha_from, r->alpha_to);
  r->alpha_to = 0;
  r->remaining = r->duration;
}

GUEST_NAMED(BattleClass_StopScreenEffect, "BattleClass::StopScreenEffect(int*)") {
  record(ctx)->flags &= ~(kInUse | kFade | kTintFlash | kTint);
}
GUEST_NAMED(BattleClass_StopScreenTint, "BattleClass::StopScreenTint(int*)") {
  record(ctx)->flags &= ~(kTintFlash | kTint);
}
GUEST_NAMED(BattleClass_ClearScreenEffect, "BattleClass::ClearScreenEffect(int*)") { record(ctx)->flags &= ~0x3f; }
