// SpriteClass: the 2D draw-command registry of the game object. The add
// operations fill the next record of a fixed table; Draw threads the records
// into twelve layer lists and replays them through the game object's drawing
// functions, then empties the table.
#include "game/core/ctrl/sprite_ctrl.h"

#include <algorithm>
#include <cstring>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/scene_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

SpriteClass* sprite_of(uint64_t self) { return guest_ptr<SpriteClass>(self); }

}  // namespace

// Every record cleared, the registry empty.
GUEST_NAMED(SpriteClass_Init, "SpriteClass::Init()") {
  SpriteClass* s = sprite_of(guest_pointer(ctx, 0));
  std::memset(s->records, 0, sizeof s->records);
  s->last = -1;
}

GUEST_NAMED(SpriteClass_GetRegistry, "SpriteClass::GetRegistry()") {
  guest_return_int(ctx, sprite_of(guest_pointer(ctx, 0))->last);
}

// The strings the registry owns freed; the registry empty. Other fields stay.
GUEST_NAMED(SpriteClass_Reset, "SpriteClass::Reset()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < kSpriteRecords; ++i) {
    const uint64_t text = sprite_of(self)->records[i].text;
    if (text == 0) continue;
    call_game_free(frame, ctx, text);
    sprite_of(self)->records[i].text = 0;
  }
  sprite_of(self)->last = -1;
}

// ---- Adding commands ----

namespace {

// The next record, when the table has room (`last` at most 254): `last`
// moves on to it. Null when full; nothing changes then.
SpriteRecord* take(uint64_t self) {
  SpriteClass* s = sprite_of(self);
  if (s->last > kSpriteRecords - 2) return nullptr;
  s->last = s->last + 1;
  return &s->records[s->last];
}

float as_float(int32_t v) { return static_cast<float>(v); }

// An image command (type 2 or 3): texture, position, layer, flags and alpha.
SpriteRecord* add_image(uint64_t self, int32_t type, int32_t texture, int32_t x, int32_t y, int32_t layer,
                        int32_t flags, int32_t alpha) {
  SpriteRecord* r = take(self);
  if (r == nullptr) return nullptr;
  r->type = type;
  r->x = as_float(x);
  r->y = as_float(y);
  r->layer = layer;
  r->texture_index = texture;
  r->option = flags;
  r->alpha = alpha;
  return r;
}

// ImgUVSet: w1..w7 texture, x, y, u, v, width, height; the caller gives the
// layer, flags and alpha.
void add_image_part(GuestContext* ctx, int32_t layer, int32_t flags, int32_t alpha) {
  const int32_t width = guest_int(ctx, 6), height = guest_int(ctx, 7);
  if (width < 1 || height < 1) return;
  SpriteRecord* r = add_image(guest_pointer(ctx, 0), kSpriteCmdImagePart, guest_int(ctx, 1), guest_int(ctx, 2),
                              guest_int(ctx, 3), layer, flags, alpha);
  if (r == nullptr) return;
  r->u = as_float(guest_int(ctx, 4));
  r->v = as_float(guest_int(ctx, 5));
  r->width = as_float(width);
  r->height = as_float(height);
}

// BoxSet and BoxFSet: w1..w6 x, y, width, height, layer, colour; the size
// stored is the one given less `shrink`.
void add_box(GuestContext* ctx, int32_t type, int32_t shrink) {
  const int32_t width = guest_int(ctx, 3), height = guest_int(ctx, 4);
  if (width < 1 || height < 1) return;
  SpriteRecord* r = take(guest_pointer(ctx, 0));
  if (r == nullptr) return;
  r->type = type;
  r->x = as_float(guest_int(ctx, 1));
  r->y = as_float(guest_int(ctx, 2));
  r->width = as_float(arm::sub(width, shrink));
  r->height = as_float(arm::sub(height, shrink));
  r->layer = guest_int(ctx, 5);
  r->color = guest_uint(ctx, 6);
}

// StrSet and StrBreakSet: x1 the text, w2..w5 x, y, layer, colour.
SpriteRecord* add_string(GuestContext* ctx, int32_t type, int32_t align) {
  SpriteRecord* r = take(guest_pointer(ctx, 0));
  if (r == nullptr) return nullptr;
  r->type = type;
  r->x = as_float(guest_int(ctx, 2));
  r->y = as_float(guest_int(ctx, 3));
  r->layer = guest_int(ctx, 4);
  r->color = guest_uint(ctx, 5);
  r->option = align;
  return r;
}

// A copy of the text made in memory-list type 1.
void add_string_copy(GuestContext* ctx, GuestCaller caller, int32_t align) {
  const uint64_t text = guest_pointer(ctx, 1);
  SpriteRecord* r = add_string(ctx, kSpriteCmdString, align);
  if (r == nullptr) return;
  GuestFrame frame(ctx, caller, 16);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kSpriteTextMemoryType});
  const uint64_t copy = call_game_strdup(frame, ctx, text);
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  r->text = copy;
}

// The caller's own game allocation, which the registry frees from now on.
void add_string_owned(GuestContext* ctx, int32_t align) {
  const uint64_t text = guest_pointer(ctx, 1);
  SpriteRecord* r = add_string(ctx, kSpriteCmdStringBreak, align);
  if (r != nullptr) r->text = text;
}

}  // namespace

// The line height the registry's users lay their strings out with.
GUEST_NAMED(SpriteClass_GetFontH, "SpriteClass::GetFontH()") { guest_return_int(ctx, kSpriteFontHeight); }

// A record with only its layer set, for the caller to fill; null when full.
GUEST_NAMED(SpriteClass_EntrySet, "SpriteClass::EntrySet(int)") {
  const int32_t layer = guest_int(ctx, 1);
  SpriteRecord* r = take(guest_pointer(ctx, 0));
  if (r != nullptr) r->layer = layer;
  guest_return_pointer(ctx, r != nullptr ? guest_addr(r) : 0);
}

GUEST_NAMED(SpriteClass_StrSet, "SpriteClass::StrSet(char const*, int, int, int, int, int)") {
  add_string_copy(ctx, kPlace, guest_int(ctx, 6));
}
GUEST_NAMED(SpriteClass_StrSet_topleft, "SpriteClass::StrSet(char const*, int, int, int, int)") {
  add_string_copy(ctx, kPlace, kSpriteTopLeft);
}
GUEST_NAMED(SpriteClass_StrBreakSet, "SpriteClass::StrBreakSet(char const*, int, int, int, int, int)") {
  add_string_owned(ctx, guest_int(ctx, 6));
}
GUEST_NAMED(SpriteClass_StrBreakSet_topleft, "SpriteClass::StrBreakSet(char const*, int, int, int, int)") {
  add_string_owned(ctx, kSpriteTopLeft);
}

GUEST_NAMED(SpriteClass_ImgSet, "SpriteClass::ImgSet(int, int, int, int, int, int)") {
  add_image(guest_pointer(ctx, 0), kSpriteCmdImage, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
            guest_int(ctx, 4), guest_int(ctx, 5), guest_int(ctx, 6));
}
GUEST_NAMED(SpriteClass_ImgSet_opaque, "SpriteClass::ImgSet(int, int, int, int)") {
  add_image(guest_pointer(ctx, 0), kSpriteCmdImage, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
            guest_int(ctx, 4), 0, kSpriteOpaque);
}

// Layer, flags and alpha in the stack's 8-byte slots.
GUEST_NAMED(SpriteClass_ImgUVSet, "SpriteClass::ImgUVSet(int, int, int, int, int, int, int, int, int, int)") {
  add_image_part(ctx, guest_read<int32_t>(ctx->sp), guest_read<int32_t>(ctx->sp + 8),
                 guest_read<int32_t>(ctx->sp + 16));
}
GUEST_NAMED(SpriteClass_ImgUVSet_opaque, "SpriteClass::ImgUVSet(int, int, int, int, int, int, int, int)") {
  add_image_part(ctx, guest_read<int32_t>(ctx->sp), 0, kSpriteOpaque);
}

// One unit smaller each way: drawRect's outline covers width + 1 columns.
GUEST_NAMED(SpriteClass_BoxSet, "SpriteClass::BoxSet(int, int, int, int, int, int)") { add_box(ctx, kSpriteCmdBox, 1); }

// The layout hook may move x (w1) and widen the box (w3) first; nonzero adds
// nothing.
GUEST_FUNCTION(SpriteClass_BoxFSet, 0x41b244, "SpriteClass::BoxFSet(int, int, int, int, int, int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  add_box(ctx, kSpriteCmdFilledBox, 0);
}

// The control's sort priority is the layer.
GUEST_NAMED(SpriteClass_AnmSet, "SpriteClass::AnmSet(KelAnmCtrl*)") {
  const uint64_t anime = guest_pointer(ctx, 1);
  SpriteRecord* r = take(guest_pointer(ctx, 0));
  if (r == nullptr) return;
  r->type = kSpriteCmdAnime;
  r->layer = guest_ptr<KelAnmCtrl>(anime)->priority;
  r->anime = anime;
}

GUEST_NAMED(SpriteClass_LayoutSet, "SpriteClass::LayoutSet(int, int, int, int)") {
  SpriteRecord* r = take(guest_pointer(ctx, 0));
  if (r == nullptr) return;
  r->type = kSpriteCmdLayout;
  r->layout_id = guest_int(ctx, 1);
  r->x = as_float(guest_int(ctx, 2));
  r->y = as_float(guest_int(ctx, 3));
  r->layer = guest_int(ctx, 4);
}

// ---- Replaying them ----

namespace {

SpriteRecord* record(uint64_t at) { return guest_ptr<SpriteRecord>(at); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t whole(float v) { return word(arm::f2i(v)); }

// The texture an image command draws: 0 for an index outside the game's
// texture table and for a texture without a GL name.
uint64_t drawn_texture(uint64_t textures, int32_t count, int32_t index) {
  if (textures == 0 || index < 0 || index >= count) return 0;
  const uint64_t t = textures + static_cast<uint64_t>(index) * sizeof(KelTexture);
  return guest_ptr<KelTexture>(t)->texture_name != 0 ? t : 0;
}

}  // namespace

// Twelve layer lists threaded through the records' links, each in the order
// its records were added (a record whose layer lies outside 0..11 joins
// none and is not drawn), replayed from layer 0 up; then every string is
// freed and the registry emptied (Reset). The texture table is the texture
// manager's, whose count bounds an image's index.
GUEST_NAMED(SpriteClass_Draw, "SpriteClass::Draw(KelGraphics3D*, KelTexture*)") {
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), textures = guest_pointer(ctx, 2);
  SpriteClass* s = sprite_of(self);
  uint64_t first[kSpriteLayers] = {};
  for (int32_t i = std::min(s->last, kSpriteRecords - 1); i >= 0; --i) {
    SpriteRecord& r = s->records[i];
    if (r.layer < 0 || r.layer >= kSpriteLayers) continue;
    r.link = first[r.layer];
    first[r.layer] = guest_addr(&r);
  }
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t game = game_address();
  const int32_t texture_count = game_object()->texture_manager.texture_count;
  const uint64_t types = scene_role(SceneRole::kSpriteDrawTypes);
  const int32_t window = guest_read<int32_t>(types), line = guest_read<int32_t>(types + 4);
  const auto set_color = [&](const SpriteRecord* r) { call_args(frame, ctx, GameClass_SetColor, {game, g, r->color}); };
  for (int32_t layer = 0; layer < kSpriteLayers; ++layer)
    for (uint64_t at = first[layer]; at != 0; at = record(at)->link) {
      const SpriteRecord* r = record(at);
      const uint64_t x = whole(r->x), y = whole(r->y);
      switch (r->type) {
        case kSpriteCmdImage: {
          const uint64_t t = drawn_texture(textures, texture_count, r->texture_index);
          if (t == 0) break;
          const float w = as_float(guest_ptr<KelTexture>(t)->image_width);
          const float h = as_float(guest_ptr<KelTexture>(t)->image_height);
          call_args_float(frame, ctx, KelGraphics3D_DrawImage, {g, t, word(r->option), word(r->alpha)},
                          {r->x, r->y, w, h, 0, 0, w, h});
          break;
        }
        case kSpriteCmdImagePart: {
          const uint64_t t = drawn_texture(textures, texture_count, r->texture_index);
          if (t == 0) break;
          call_args_float(frame, ctx, KelGraphics3D_DrawImage, {g, t, word(r->option), word(r->alpha)},
                          {r->x, r->y, r->width, r->height, r->u, r->v, r->width, r->height});
          break;
        }
        case kSpriteCmdBox:
          set_color(r);
          call_args(frame, ctx, GameClass_drawRect, {game, x, y, whole(r->width), whole(r->height)});
          break;
        case kSpriteCmdFilledBox:
          set_color(r);
          call_args(frame, ctx, GameClass_fillRect, {game, x, y, whole(r->width), whole(r->height)});
          break;
        case kSpriteCmdString:
          set_color(r);
          call_args(frame, ctx, GameClass_DrawString_graphics, {game, r->text, x, y, word(r->option)});
          break;
        case kSpriteCmdAnime:
          call_args(frame, ctx, KelAnmCtrl_Draw, {r->anime, g});
          break;
        case kSpriteCmdLayout:
          call_args(frame, ctx, GameClass_DrawLayoutData, {game, g, word(r->layout_id), x, y});
          break;
        case kSpriteCmdStringBreak:
          set_color(r);
          call_args(frame, ctx, GameClass_DrawStringMultiLine_graphics,
                    {game, r->text, x, y, word(r->option), word(kSpriteUnboundWidth)});
          break;
        default:
          if (r->type == window) {
            call_args(frame, ctx, GameClass_DrawWindow,
                      {game, g, x, y, whole(r->width), whole(r->height), kSpriteWindowAlpha});
          } else if (r->type == line) {
            set_color(r);
            call_args(frame, ctx, GameClass_drawLine, {game, x, y, whole(r->u), whole(r->v)});
          }
          break;
      }
    }
  call_args(frame, ctx, SpriteClass_Reset, {self});
}
