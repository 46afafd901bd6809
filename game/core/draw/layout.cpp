// The layout table: numbered 14-byte entries of the screen-layout file, each
// a box and one of thirteen drawings, read by the screens and drawn here.
//
// Types 1-13 select, in order: system message, window, member field, status
// icons, comparison value, interface picture, texture picture, substitution
// text, animation, play time, number, cursor, item. Cursor kinds 0-4: the
// hand, then the marks of cells 10 (the up arrow), 4 (the down arrow), 8
// and 6, each blinking with its next cell.
//
// Bad input (the layout file is the player's): entries past the file's end
// are absent; a substitution slot outside 0-15, an item of 640 or more, a
// negative comparison index, a rectangle, texture, system message or item
// kind outside its table draw nothing.
#include "game/core/data/message_tags.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/draw/draw_fields.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/math/math_types.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

namespace {

using engine::call_args;
using engine::call_args_float;

constexpr uint64_t kNumberFormat = 0x7001e;  // the game's number format in the image
constexpr int32_t kEntryBytes = 14;
constexpr int32_t kFields = 9;
constexpr int32_t kSlots = 16;
constexpr int32_t kItemRecords = 640;
constexpr int32_t kItemKindNoIcon = 25;
constexpr int32_t kInterfaceRects = 64;
// The text drawings' hook sites: before each draw, and the site after it.
constexpr uint64_t kEntryReadSite = 0x94;
constexpr uint64_t kMessageTextSite = 0x260;
constexpr uint64_t kMemberTextSite = 0x360;
constexpr uint64_t kOtherTextSite = 0x488;

enum Type : int32_t {
  kSystemMessage = 1,
  kWindow,
  kMemberField,
  kStatusIcons,
  kComparison,
  kInterfacePicture,
  kTexturePicture,
  kUserText,
  kAnimation,
  kPlayTime,
  kNumber,
  kCursor,
  kItem,
};

GameClass* game_of(uint64_t gc) { return guest_ptr<GameClass>(gc); }
uint32_t word(int32_t v) { return static_cast<uint32_t>(v); }
int32_t be16(uint64_t p) { return static_cast<int16_t>(guest_read<uint8_t>(p) << 8 | guest_read<uint8_t>(p + 1)); }

// Entry n's bytes, or 0 when the table has no such entry (n outside its
// count, a negative count, or an entry past the file's known end).
uint64_t entry_at(const GameClass* g, int32_t n) {
  const uint64_t table = g->layout_table;
  if (table == 0) return 0;
  uint64_t begin = 0, end = 0;
  const bool known = data_extent_of(table, &begin, &end);
  if (known && end - table < 2) return 0;
  const int32_t count = be16(table);
  if (n < 0 || n >= count) return 0;
  const uint64_t at = table + 2 + static_cast<uint64_t>(n) * kEntryBytes;
  if (known && at + kEntryBytes > end) return 0;
  return at;
}

// Field p of an entry, signed 16-bit fields sign-extended.
int32_t entry_field(uint64_t e, int32_t p) {
  switch (p) {
    case 0:
      return guest_read<uint8_t>(e);
    case 1:
      return be16(e + 1);
    case 2:
      return be16(e + 3);
    case 3:
      return be16(e + 5);
    case 4:
      return guest_read<uint8_t>(e + 7);
    case 5:
      return guest_read<uint8_t>(e + 8);
    case 6:
      return be16(e + 9);
    case 7:
      return be16(e + 11);
    default:
      return guest_read<uint8_t>(e + 13);
  }
}

// Interface rectangle n, or null outside the table.
const int32_t* interface_rect(int32_t n) {
  if (n < 0 || n >= kInterfaceRects) return nullptr;
  return guest_ptr<const int32_t>(state_role(StateRole::kInterfaceRects) + 16 * static_cast<uint64_t>(n));
}

// A picture of texture `tex` drawn unscaled at (x, y) on the game's graphics.
void draw_picture(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t tex, int32_t x, int32_t y, int32_t u,
                  int32_t v, int32_t w, int32_t h) {
  call_args_float(frame, ctx, KelGraphics3D_DrawImage, {game_of(gc)->graphics, tex, 0, 255},
                  {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                   static_cast<float>(u), static_cast<float>(v), static_cast<float>(w), static_cast<float>(h)});
}

// Texture-manager entry n, or 0.
uint64_t texture_entry(const GameClass* g, int32_t n) {
  if (g->texture_manager.textures == 0 || n < 0 || n >= g->texture_manager.texture_count) return 0;
  return g->texture_manager.textures + static_cast<uint64_t>(n) * sizeof(KelTexture);
}

void draw_interface_picture(GuestFrame& frame, GuestContext* ctx, uint64_t gc, int32_t n, int32_t x, int32_t y) {
  const int32_t* r = interface_rect(n);
  const uint64_t tex = texture_entry(game_of(gc), 1);
  if (r == nullptr || tex == 0) return;
  draw_picture(frame, ctx, gc, tex, x, y, r[0], r[1], r[2], r[3]);
}

// UV cell `cell` of the interface image set at (x, y) on g: mode 9, no flip, white.
void draw_cell(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, int32_t cell, int32_t x, int32_t y,
               uint64_t position) {
  guest_write<vector3>(position, {static_cast<float>(x), static_cast<float>(y), 0.0f});
  call_args(frame, ctx, KelAnmData_DrawUVData,
            {draw::ui_anm_data(gc), g, draw::ui_textures(gc), word(cell), position, 9, 0, 0xFFFFFFFFu});
}

// One entry's drawing: the game object in x19, g in x20.
struct EntryDraw {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t site_base;
  int32_t type, param, x, y, w, h, flags;
  uint64_t position;  // a vector3 local

  uint64_t gc() const { return ctx->x[19]; }
  uint64_t g() const { return ctx->x[20]; }
  const GameClass* game() const { return game_of(gc()); }
  bool slot() const { return param >= 0 && param < kSlots; }

  // The text drawing of s with the text hooks before and after; the text,
  // x and flags as the hook before leaves them in x2, w3 and w5.
  void text(uint64_t s, uint64_t site) {
    const bool wrap = (flags & 0x40) != 0;
    call_setup(s);
    HOOK_OBSERVE(ctx, enh_text_hook, site_base + site);
    const int32_t hooked_flags = guest_int(ctx, 5);
    guest_set_pointer(ctx, 0, gc());
    guest_set_pointer(ctx, 1, g());
    guest_set_word(ctx, 4, word(y));
    guest_set_word(ctx, 5, word(hooked_flags & 0x3f));
    guest_set_word(ctx, 6, word(w));
    frame.call(wrap ? GameClass_DrawStringMultiLine : GameClass_DrawString);
    HOOK_OBSERVE(ctx, enh_text_hook, site_base + site + 4);
  }
  // The registers of the draw: this, g, text, x, y, alignment, width.
  void call_setup(uint64_t s) {
    guest_set_pointer(ctx, 0, gc());
    guest_set_pointer(ctx, 1, g());
    guest_set_pointer(ctx, 2, s);
    guest_set_word(ctx, 3, word(x));
    guest_set_word(ctx, 4, word(y));
    guest_set_word(ctx, 5, word(flags & 0x3f));
    guest_set_word(ctx, 6, word(w));
  }
  uint64_t number_text(int32_t v) {
    return call_args(frame, ctx, GameClass_sprintf, {gc(), guest_image_addr(kNumberFormat), word(v)});
  }

  void draw() {
    const GameClass* gm = game();
    switch (type) {
      case kSystemMessage: {
        const MyLocalStringArray& a = gm->system_messages;
        if (param >= 0 && param < a.count && a.entries != 0)
          text(guest_read<uint64_t>(a.entries + 8 * static_cast<uint64_t>(param)), kMessageTextSite);
        break;
      }
      case kWindow:
        call_args(frame, ctx, GameClass_DrawWindow, {gc(), g(), word(x), word(y), word(w), word(h), 255});
        break;
      case kMemberField:
        text(call_args(frame, ctx, GameClass_GetUserMemberString, {gc(), word(param)}), kMemberTextSite);
        break;
      case kStatusIcons:
        if (slot())
          call_args(frame, ctx, GameClass_DrawFlagIcons, {gc(), g(), word(gm->user_value[param]), word(x), word(y)});
        break;
      case kComparison:
        if (param >= 0) {
          const int32_t row = param >= 13 ? 1 : 0;
          const int32_t v = gm->menu.compare_values[row][row == 1 ? arm::rem(param, 13) : param];
          text(number_text(v), kOtherTextSite);
        }
        break;
      case kInterfacePicture:
        draw_interface_picture(frame, ctx, gc(), param, x, y);
        break;
      case kTexturePicture: {
        const uint64_t tex = texture_entry(gm, param);
        if (tex != 0) draw_picture(frame, ctx, gc(), tex, x, y, u_, v_, w, h);
        break;
      }
      case kUserText:
        if (slot() && gm->user_message[param] != 0) text(gm->user_message[param], kOtherTextSite);
        break;
      case kAnimation:
        if (slot() && gm->user_animation[param] != 0) {
          const uint64_t anim = gm->user_animation[param];
          guest_ptr<KelAnmCtrl>(anim)->position.x = static_cast<float>(x);
          guest_ptr<KelAnmCtrl>(anim)->position.y = static_cast<float>(y);
          call_args(frame, ctx, KelAnmCtrl_Draw, {anim, g()});
        }
        break;
      case kPlayTime:
        if (slot())
          call_args(frame, ctx, GameClass_DrawPlayTime,
                    {gc(), g(), word(gm->user_value[param]), word(x), word(y), (flags & 0x80) == 0 ? 1u : 0u});
        break;
      case kNumber:
        if (slot()) {
          const uint64_t s = number_text(gm->user_value[param]);
          call_args(frame, ctx, GameClass_DrawString, {gc(), g(), s, word(x), word(y), word(flags & 0x3f)});
        }
        break;
      case kCursor:
        call_args(frame, ctx, GameClass_DrawLayoutCursor, {gc(), g(), word(param), word(x), word(y)});
        break;
      case kItem:
        if (slot()) draw_item(gm->user_value[param]);
        break;
      default:
        break;
    }
  }

  void draw_item(int32_t v) {
    if (v < 1 || v >= kItemRecords) return;
    const int32_t kind = game()->items[v].kind;
    if (kind != kItemKindNoIcon && kind < kItemKindIconCount) {
      const int32_t cell = guest_read<int32_t>(state_role(StateRole::kItemKindIcons) + 4 * static_cast<uint64_t>(kind));
      draw_cell(frame, ctx, gc(), g(), cell, x, y, position);
    }
    const uint64_t name = game()->items[v].name;
    if (name == 0) return;
    const int32_t f = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetFontSize, {game()->graphics}));
    call_args(frame, ctx, GameClass_drawString,
              {gc(), name, word(arm::add(x, 24)), word(arm::sub(arm::add(y, 8), arm::div(f, 2)))});
  }

  int32_t u_ = 0, v_ = 0;
};

constexpr GuestSaves kDrawSaves = GuestSaves{}.x(19, 20, 21, 22);

}  // namespace

// ---- Reading entries ---------------------------------------------------------------------

GUEST_NAMED(GameClass_GetLayoutDataParam, "GameClass::GetLayoutDataParam(int, int)") {
  const uint64_t e = entry_at(game_of(guest_pointer(ctx, 0)), guest_int(ctx, 1));
  const uint32_t p = guest_uint(ctx, 2);
  guest_return_int(ctx, e != 0 && p < kFields ? entry_field(e, static_cast<int32_t>(p)) : -1);
}

// Nine s32 through x8.
GUEST_NAMED(GameClass_GetLayoutParam, "GameClass::GetLayoutParam(int)") {
  const uint64_t out = ctx->x[8];
  const uint64_t e = entry_at(game_of(guest_pointer(ctx, 0)), guest_int(ctx, 1));
  for (int32_t p = 0; p < kFields; ++p)
    guest_write<int32_t>(out + 4 * static_cast<uint64_t>(p), e != 0 ? entry_field(e, p) : 0);
}

// ---- Drawing entries ---------------------------------------------------------------------

// x and w unsigned, y and h signed; the hook after the read may move x (x15).
GUEST_FUNCTION(GameClass_DrawLayoutData, 0x3e82a0, "GameClass::DrawLayoutData(KelGraphics3D*, int, int, int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48 + 16, kDrawSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2), ox = guest_int(ctx, 3), oy = guest_int(ctx, 4);
  const uint64_t e = entry_at(game_of(ctx->x[19]), n);
  if (e == 0) return;
  const int32_t raw_x = static_cast<uint16_t>(be16(e + 3));
  EntryDraw d{frame, ctx, kOffset, guest_read<uint8_t>(e), be16(e + 1), 0, 0, 0, 0, 0, frame.local(0)};
  d.w = static_cast<uint16_t>(be16(e + 9));
  d.h = be16(e + 11);
  d.flags = guest_read<uint8_t>(e + 13);
  d.u_ = guest_read<uint8_t>(e + 7);
  d.v_ = guest_read<uint8_t>(e + 8);
  ctx->x[2] = static_cast<uint32_t>(n);
  ctx->x[15] = static_cast<uint32_t>(raw_x);
  HOOK_OBSERVE(ctx, enh_text_hook, kOffset + kEntryReadSite);
  d.x = arm::add(guest_int(ctx, 15), ox);
  d.y = arm::add(be16(e + 5), oy);
  if ((d.flags & 7) == 4) d.x = arm::add(d.x, d.w);
  if ((d.flags & 7) == 2) d.x = arm::add(d.x, d.w >> 1);
  if ((d.flags & 0x38) == 0x20) d.y = arm::add(d.y, d.h);
  if ((d.flags & 0x38) == 0x10) d.y = arm::add(d.y, arm::div(d.h, 2));
  if (d.type < kSystemMessage || d.type > kItem) return;
  d.draw();
}

GUEST_NAMED(GameClass_DrawLayoutData_graphics, "GameClass::DrawLayoutData(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t gc = guest_pointer(ctx, 0);
  call_args(frame, ctx, GameClass_DrawLayoutData,
            {gc, game_of(gc)->graphics, guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3)});
}

GUEST_NAMED(GameClass_DrawLayoutDataList, "GameClass::DrawLayoutDataList(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, kDrawSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t first = guest_int(ctx, 1), last = guest_int(ctx, 2), ox = guest_int(ctx, 3), oy = guest_int(ctx, 4);
  for (int64_t i = first; i <= last; ++i)
    call_args(frame, ctx, GameClass_DrawLayoutData,
              {ctx->x[19], game_of(ctx->x[19])->graphics, word(static_cast<int32_t>(i)), word(ox), word(oy)});
}

GUEST_FUNCTION(GameClass_DrawLayoutCursor, 0x3e8064, "GameClass::DrawLayoutCursor(KelGraphics3D*, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const uint32_t kind = guest_uint(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  if (kind > 4) return;
  GuestFrame frame(ctx, kOffset, 32 + 16);
  const int32_t n = game_of(gc)->frame_counter;
  const int32_t blink = n >> 3 & 1;
  constexpr int32_t kMarks[] = {10, 4, 8, 6};
  if (kind == 0) {
    draw_cell(frame, ctx, gc, game_of(gc)->graphics, 0, arm::add(x, 3 - ((n & 15) >> 2)), y, frame.local(0));
  } else {
    draw_cell(frame, ctx, gc, g, kMarks[kind - 1] + blink, x, y, frame.local(0));
  }
}

// g is not used.
GUEST_NAMED(GameClass_DrawLayoutImage, "GameClass::DrawLayoutImage(KelGraphics3D*, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  draw_interface_picture(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4));
}
