// PaletteCtrlClass: the colouring of the game's 512 numbered images. Image
// loads and disposal, colour changes stepped once a game step by
// PaletteSync, colour events blended by PaletteExec, colour sets and fades.
// Colours reach the screen through the texture's envMode, color and
// addColor, which the drawing object applies when it binds the texture.
//
// Safe form: slot numbers come from the event scripts; every operation on a
// slot outside 0..511 does nothing (queries answer false, 0 or null), and so
// does SetPaletteColor with a colour set outside 0..2.
#include "game/core/ctrl/palette_ctrl.h"

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "render/gl_enums.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

// A colour set's starting colours: GL_MODULATE, white, the default add colour.
void palette_start_colors(PaletteColorSet& set) {
  set.env_mode = static_cast<int32_t>(gl::MODULATE);
  set.color = {1.0f, 1.0f, 1.0f, 1.0f};
  set.add_color = guest_read<color4f>(resource_role(ResourceRole::kTextureDefaultAddColor));
}

// Slot n idle with all three sets at their starting colours.
void palette_reset_slot(uint64_t self, int32_t n) {
  if (n < 0 || n >= kPaletteSlots) return;
  PaletteWork& w = guest_ptr<PaletteCtrlClass>(self)->slot[n];
  w.flags = 0;
  w.event_kind = 0;
  w.counter = 0;
  w.length = 0;
  w.repeat = 0;
  w.phase = 0;
  w.delay = 0;
  palette_start_colors(w.spare_colors);
  palette_start_colors(w.start_colors);
  palette_start_colors(w.target_colors);
}

// Texture n released when it exists with a GL name; slot n reset.
GUEST_NAMED(PaletteCtrlClass_DisposeImage, "PaletteCtrlClass::DisposeImage(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const uint64_t texture = call_args(frame, ctx, GetTexture, {static_cast<uint64_t>(static_cast<uint32_t>(n))});
  if (texture != 0 && guest_ptr<KelTexture>(texture)->texture_name != 0)
    call_args(frame, ctx, KelTexture_Release, {texture});
  palette_reset_slot(self, n);
}

namespace {

constexpr int32_t kModulate = static_cast<int32_t>(gl::MODULATE);
constexpr int32_t kBlend = static_cast<int32_t>(gl::BLEND);
// flags: bit 0 a change runs, bit 2 it is paused.
constexpr uint32_t kChangeRuns = 1, kChangePaused = 4;
// The treatments' table covers kinds -1 .. 7.
constexpr int32_t kChangeKinds = 9;
// Image pixels and names are allocated in memory list 11.
constexpr uint64_t kImageMemoryList = 11;

PaletteCtrlClass* palette(uint64_t self) { return guest_ptr<PaletteCtrlClass>(self); }

// Slot n, or null for a number outside the table: slot numbers come from the
// event scripts.
PaletteWork* slot_of(uint64_t self, int32_t n) {
  if (static_cast<uint32_t>(n) >= static_cast<uint32_t>(kPaletteSlots)) return nullptr;
  return &palette(self)->slot[n];
}

KelTexture* tex(uint64_t t) { return guest_ptr<KelTexture>(t); }

// Texture n when it exists with a GL name, else 0.
uint64_t named_texture(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(GetTexture);
  const uint64_t t = guest_pointer(ctx, 0);
  return t != 0 && tex(t)->texture_name != 0 ? t : 0;
}

// Texture n of a slot inside the table, when it exists with a GL name; else 0.
uint64_t slot_texture(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t n) {
  return slot_of(self, n) != nullptr ? named_texture(frame, ctx, n) : 0;
}

color4f default_add_color() { return guest_read<color4f>(resource_role(ResourceRole::kTextureDefaultAddColor)); }
PaletteColorSet starting_colors() {
  PaletteColorSet s;
  palette_start_colors(s);
  return s;
}

PaletteColorSet* color_set(PaletteWork* w, int32_t set) {
  switch (set) {
    case 0:
      return &w->start_colors;
    case 1:
      return &w->target_colors;
    case 2:
      return &w->spare_colors;
    default:
      return nullptr;
  }
}

void put_colors(uint64_t t, int32_t env_mode, const color4f& color, const color4f& add) {
  tex(t)->env_mode = env_mode;
  tex(t)->color = color;
  tex(t)->add_color = add;
}
void put_set(uint64_t t, const PaletteColorSet& s) { put_colors(t, s.env_mode, s.color, s.add_color); }

// color4f::FromRGBA into a local of the frame.
color4f from_rgba(GuestFrame& frame, GuestContext* ctx, uint32_t rgba) {
  const uint64_t c = frame.local(0);
  call_args(frame, ctx, color4f_FromRGBA, {c, rgba});
  return guest_read<color4f>(c);
}
// An intensity 0 .. 255 as a factor.
float factor(int32_t intensity) { return static_cast<float>(intensity) / 255.0f; }
// Red, green and blue scaled; alpha as converted.
color4f scaled(const color4f& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// The fused blend of one colour: from + (to - from) x u.
color4f blend(const color4f& from, const color4f& to, float u) {
  return {gmath::fused(to.r - from.r, u, from.r), gmath::fused(to.g - from.g, u, from.g),
          gmath::fused(to.b - from.b, u, from.b), gmath::fused(to.a - from.a, u, from.a)};
}

void end_event(PaletteWork* w) {
  w->event_kind = 0;
  w->counter = 0;
  w->length = 0;
  w->phase = 0;
  w->delay = 0;
}

// The frame of the operations that convert a colour: one color4f local.
constexpr uint64_t kColourFrame = 32;

// An event's start: the target colours' mode, the kind and the timing.
void start_event(PaletteWork* w, int32_t kind, int32_t length, bool reverse, int32_t delay) {
  w->target_colors.env_mode = kBlend;
  w->event_kind = kind;
  w->counter = 0;
  w->length = length;
  w->phase = reverse ? 1 : 0;
  w->delay = delay;
}

// CreatePaletteFade and SetPaletteFadeColor: the texture's colour moved
// toward a colour by amount / 255 at once.
void fade(GuestContext* ctx, GuestCaller caller) {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const uint32_t rgba = guest_uint(ctx, 3);
  const int32_t amount = guest_int(ctx, 4);
  GuestFrame frame(ctx, caller, kColourFrame);
  const uint64_t t = slot_texture(frame, ctx, self, n);
  if (t == 0) return;
  const color4f c = from_rgba(frame, ctx, rgba);
  const float f = 1.0f - factor(amount);
  tex(t)->env_mode = kBlend;
  tex(t)->color = {c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, c.a + (1.0f - c.a) * f};
}

// SetOriginalPalette (the starting colours, then the slot reset) and
// ApplyTargetColors (the slot's target colours) on texture n.
void colour_texture(GuestContext* ctx, GuestCaller caller, bool original) {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  GuestFrame frame(ctx, caller, 16);
  const uint64_t t = slot_texture(frame, ctx, self, n);
  if (t == 0) return;
  put_set(t, original ? starting_colors() : palette(self)->slot[n].target_colors);
  if (original) palette_reset_slot(self, n);
}

// The image loads: the old image disposed, then the file into texture n
// under memory-list type 11.
void read_image(GuestContext* ctx, GuestCaller caller, bool png) {
  const uint64_t self = guest_pointer(ctx, 0), name = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  GuestFrame frame(ctx, caller, 16);
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {self, static_cast<uint32_t>(n)});
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(GetTexture);
  const uint64_t t = guest_pointer(ctx, 0);
  if (t == 0) return;
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kImageMemoryList});
  frame.call(GetFileManager);
  const uint64_t files = guest_pointer(ctx, 0);
  call_args(frame, ctx, png ? KelTexture_LoadTextureFromPNGFile : KelTexture_LoadTextureFromICPFile, {t, name, files});
  if (!png) call_args(frame, ctx, GameClass_SetDbgTextureFilter, {game_address(), t});
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

}  // namespace

GUEST_NAMED(PaletteCtrlClass_ReadResourceImageForPNG, "PaletteCtrlClass::ReadResourceImageForPNG(char const*, int)") {
  read_image(ctx, kPlace, true);
}

GUEST_NAMED(PaletteCtrlClass_ReadResourceImageForICP, "PaletteCtrlClass::ReadResourceImageForICP(char const*, int)") {
  read_image(ctx, kPlace, false);
}

// ---- colour changes ----

GUEST_NAMED(PaletteCtrlClass_SetPaletteChange, "PaletteCtrlClass::SetPaletteChange(int, int, int, int, int, bool)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1), kind = guest_int(ctx, 2);
  const uint32_t rgba = guest_uint(ctx, 3);
  const int32_t period = guest_int(ctx, 4), repeat = guest_int(ctx, 5);
  bool start_phase0 = (guest_uint(ctx, 6) & 0xff) != 0;
  PaletteWork* w = slot_of(self, n);
  if (w == nullptr) return;
  GuestFrame frame(ctx, kPlace, kColourFrame);
  const uint64_t t = named_texture(frame, ctx, n);
  if (t == 0) return;
  const int32_t entry = arm::add(kind, 1);
  if (static_cast<uint32_t>(entry) < static_cast<uint32_t>(kChangeKinds)) {
    switch (guest_read<uint8_t>(scene_role(SceneRole::kPaletteChangeTable) + static_cast<uint32_t>(entry))) {
      case kPaletteBlendWithAdd: {
        const color4f c = from_rgba(frame, ctx, rgba);
        w->target_colors = {kBlend, c, c};
        break;
      }
      case kPaletteBlend:
        w->target_colors = {kBlend, from_rgba(frame, ctx, rgba), default_add_color()};
        break;
      case kPaletteStart:
        w->target_colors = starting_colors();
        start_phase0 = true;
        break;
      default:
        break;
    }
  }
  if (period < 1) {
    put_set(t, w->target_colors);
    return;
  }
  w->counter = 0;
  w->length = period;
  w->repeat = repeat;
  w->flags |= kChangeRuns;
  w->phase = start_phase0 ? 0 : 1;
}

GUEST_NAMED(PaletteCtrlClass_IsPaletteChange, "PaletteCtrlClass::IsPaletteChange(int)") {
  const PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1));
  guest_return_bool(ctx, w != nullptr && (w->flags & (kChangeRuns | kChangePaused)) == kChangeRuns);
}

GUEST_NAMED(PaletteCtrlClass_PausePaletteChange, "PaletteCtrlClass::PausePaletteChange(int)") {
  if (PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1))) w->flags |= kChangePaused;
}

GUEST_NAMED(PaletteCtrlClass_RestartPaletteChange, "PaletteCtrlClass::RestartPaletteChange(int)") {
  if (PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1))) w->flags &= ~kChangePaused;
}

// The next PaletteSync ends the change.
GUEST_NAMED(PaletteCtrlClass_ResetPaletteChange, "PaletteCtrlClass::ResetPaletteChange(int)") {
  PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1));
  if (w == nullptr || (w->flags & kChangeRuns) == 0) return;
  w->flags &= ~kChangePaused;
  w->repeat = 1;
  w->counter = arm::sub(w->length, 1);
}

GUEST_NAMED(PaletteCtrlClass_GetPaletteChangeCount, "PaletteCtrlClass::GetPaletteChangeCount(int)") {
  const PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1));
  int32_t count = 0;
  if (w != nullptr && (w->flags & kChangeRuns) != 0 && w->repeat != 0)
    count = arm::add(arm::mul(w->repeat, w->length), arm::sub(w->length, w->counter));
  guest_return_word(ctx, static_cast<uint32_t>(count));
}

// One step of every running change; a change's last period ending in phase
// 0 puts the target colours on its texture.
GUEST_NAMED(PaletteCtrlClass_PaletteSync, "PaletteCtrlClass::PaletteSync()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  for (int32_t n = 0; n < kPaletteSlots; ++n) {
    PaletteWork* w = &palette(self)->slot[n];
    if ((w->flags & (kChangeRuns | kChangePaused)) != kChangeRuns) continue;
    const uint64_t t = named_texture(frame, ctx, n);
    if (t == 0) continue;
    w->counter = arm::add(w->counter, 1);
    if (w->counter < w->length) continue;
    if (w->repeat == 1) {
      w->flags &= ~kChangeRuns;
      if (w->phase == 0) put_set(t, w->target_colors);
      continue;
    }
    w->counter = 0;
    w->phase = arm::sub(1, w->phase);
    if (w->repeat != 0) w->repeat = arm::sub(w->repeat, 1);
  }
}

// ---- colour events ----

GUEST_NAMED(PaletteCtrlClass_SetPaletteEvent, "PaletteCtrlClass::SetPaletteEvent(int, int, int, int, int, bool, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1), kind = guest_int(ctx, 2);
  const uint32_t rgba = guest_uint(ctx, 3);
  const int32_t intensity = guest_int(ctx, 4), length = guest_int(ctx, 5);
  const bool reverse = (guest_uint(ctx, 6) & 0xff) != 0;
  const int32_t delay = guest_int(ctx, 7);
  PaletteWork* w = slot_of(self, n);
  if (w == nullptr) return;
  GuestFrame frame(ctx, kPlace, kColourFrame);
  const color4f c = from_rgba(frame, ctx, rgba);
  const float f = factor(intensity);
  auto half_lift = [f](float v) {
    const float x = (v * f + 1.0f) * 0.5f;
    return x < 1.0f ? x : 1.0f;
  };
  start_event(w, kind, length, reverse, delay);
  w->target_colors.color = {half_lift(c.r), half_lift(c.g), half_lift(c.b), c.a};
  w->target_colors.add_color = {0.4f * c.r, 0.4f * c.g, 0.4f * c.b, 1.0f};
}

// clang-format off
GUEST_NAMED(PaletteCtrlClass_SetPaletteEventAll,
            "PaletteCtrlClass::SetPaletteEventAll(int, int, int, int, int, int, int, bool, int)") {
  // clang-format on
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1), kind = guest_int(ctx, 2);
  const uint32_t rgba = guest_uint(ctx, 3), add_rgba = guest_uint(ctx, 5);
  const int32_t intensity = guest_int(ctx, 4), add_intensity = guest_int(ctx, 6), length = guest_int(ctx, 7);
  // The ninth and tenth arguments, in the caller's 8-byte stack slots.
  const bool reverse = guest_read<uint8_t>(ctx->sp) != 0;
  const int32_t delay = guest_read<int32_t>(ctx->sp + 8);
  PaletteWork* w = slot_of(self, n);
  if (w == nullptr) return;
  GuestFrame frame(ctx, kPlace, kColourFrame);
  const color4f color = scaled(from_rgba(frame, ctx, rgba), factor(intensity));
  const color4f add = scaled(from_rgba(frame, ctx, add_rgba), factor(add_intensity));
  start_event(w, kind, length, reverse, delay);
  w->target_colors.color = color;
  w->target_colors.add_color = add;
}

GUEST_NAMED(PaletteCtrlClass_ResetPaletteEvent, "PaletteCtrlClass::ResetPaletteEvent(int)") {
  if (PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1))) end_event(w);
}

GUEST_NAMED(PaletteCtrlClass_IsPaletteEvent, "PaletteCtrlClass::IsPaletteEvent(int)") {
  const PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 1));
  guest_return_bool(ctx, w != nullptr && w->event_kind != 0);
}

// One step of every event: a waiting one counts its delay down; kinds 1 and
// 2 put the blend of the start and target colours on the texture; a blend
// that has reached its end turns (kind 2) or ends.
GUEST_NAMED(PaletteCtrlClass_PaletteExec, "PaletteCtrlClass::PaletteExec()") {
  const uint64_t self = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  for (int32_t n = 0; n < kPaletteSlots; ++n) {
    PaletteWork* w = &palette(self)->slot[n];
    if (w->event_kind == 0) continue;
    if (w->delay >= 1) {
      w->delay = arm::sub(w->delay, 1);
      continue;
    }
    int32_t amount = 255;
    if (w->length >= 1) {
      amount = arm::div(arm::mul(w->counter, 255), w->length);
      if (w->phase == 1) amount = arm::sub(255, amount);
    }
    if (w->event_kind == 1 || w->event_kind == 2) {
      const uint64_t t = named_texture(frame, ctx, n);
      if (t != 0) {
        const float u = static_cast<float>(amount) / 255.0f;
        put_colors(t, kBlend, blend(w->start_colors.color, w->target_colors.color, u),
                   blend(w->start_colors.add_color, w->target_colors.add_color, u));
      }
    }
    if (w->length < 1) continue;
    const int32_t before = w->counter;
    w->counter = arm::add(before, 1);
    if (before < w->length) continue;
    if (w->event_kind == 2) {
      w->counter = 0;
      w->phase = arm::sub(1, w->phase);
    } else {
      end_event(w);
    }
  }
}

// ---- colour sets ----

// Set 0, 1 or 2 from two colours and their intensities, put on the texture;
// another set number does nothing.
GUEST_NAMED(PaletteCtrlClass_SetPaletteColor, "PaletteCtrlClass::SetPaletteColor(int, int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1), set = guest_int(ctx, 2);
  const uint32_t rgba = guest_uint(ctx, 3), add_rgba = guest_uint(ctx, 5);
  const int32_t intensity = guest_int(ctx, 4), add_intensity = guest_int(ctx, 6);
  PaletteWork* w = slot_of(self, n);
  PaletteColorSet* picked = w != nullptr ? color_set(w, set) : nullptr;
  if (picked == nullptr) return;
  GuestFrame frame(ctx, kPlace, kColourFrame);
  const uint64_t t = named_texture(frame, ctx, n);
  if (t == 0) return;
  w->target_colors.env_mode = kBlend;
  picked->color = scaled(from_rgba(frame, ctx, rgba), factor(intensity));
  picked->add_color = scaled(from_rgba(frame, ctx, add_rgba), factor(add_intensity));
  put_colors(t, kBlend, picked->color, picked->add_color);
}

GUEST_NAMED(PaletteCtrlClass_CreatePaletteFade, "PaletteCtrlClass::CreatePaletteFade(int, int, int, int)") {
  fade(ctx, kPlace);
}

GUEST_NAMED(PaletteCtrlClass_SetPaletteFadeColor, "PaletteCtrlClass::SetPaletteFadeColor(int, int, int, int)") {
  fade(ctx, kPlace);
}

// The texture's starting colours back, and the slot reset.
GUEST_NAMED(PaletteCtrlClass_SetOriginalPalette, "PaletteCtrlClass::SetOriginalPalette(int)") {
  colour_texture(ctx, kPlace, true);
}

GUEST_NAMED(PaletteCtrlClass_ApplyTargetColors, "PaletteCtrlClass::ApplyTargetColors(int)") {
  colour_texture(ctx, kPlace, false);
}

GUEST_NAMED(PaletteCtrlClass_InitPaletteWork, "PaletteCtrlClass::InitPaletteWork(int)") {
  palette_reset_slot(guest_pointer(ctx, 0), guest_int(ctx, 1));
}

GUEST_NAMED(PaletteCtrlClass_GetPaletteColorSet, "PaletteCtrlClass::GetPaletteColorSet(int, int)") {
  PaletteWork* w = slot_of(guest_pointer(ctx, 0), guest_int(ctx, 2));
  const PaletteColorSet* s = w != nullptr ? color_set(w, guest_int(ctx, 1)) : nullptr;
  guest_return_pointer(ctx, s != nullptr ? guest_addr(s) : 0);
}

GUEST_NAMED(PaletteCtrlClass_GetPaletteTexture, "PaletteCtrlClass::GetPaletteTexture(int)") {
  const int32_t n = guest_int(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(GetTexture);
}

GUEST_NAMED(PaletteCtrlClass_ChangeOriginalPalette, "PaletteCtrlClass::ChangeOriginalPalette(int)") {}
GUEST_NAMED(PaletteCtrlClass_FlushPalette, "PaletteCtrlClass::FlushPalette(int)") {}
