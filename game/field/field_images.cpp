// The field's images and the charas of map events: a chara event's header
// made into a field chara, the reference-counted chara image table (one
// texture 44 + k per distinct image and palette in use), the 16 resource
// image slots (textures 111-126), the palette change of the field's images
// and a few small operations.
//
// Safe forms (event headers are the player's): a direction byte outside
// CharaDirTable maps through its entry 0.
#include <algorithm>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_position.guest.h"
#include "game/field/field_provider.h"
#include "game/field/map_files.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr int32_t kCharaTexture = 44;      // chara image record k is image 44 + k
constexpr int32_t kResourceTexture = 111;  // resource slot k is image 111 + k
constexpr int32_t kCharas = 64;
constexpr int32_t kResourceSlots = 16;
constexpr int32_t kPaletteFirst = 44, kPaletteLast = 511;
constexpr uint32_t kFixedDir = 0x100;
constexpr uint32_t kAlwaysShown = 0x4, kShownActive = 0x0C00;
constexpr int32_t kStateHidden = 5, kStateEvent = 4;
constexpr int32_t kHideCommand = 145;
constexpr int32_t kNameSize = 64;
constexpr uint64_t kResourcePattern = 0x73351;  // the resource image name pattern in the image

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
// Whether texture slot `slot` (44-511) is in the palette-change target set.
bool palette_target(const FieldClass* f, int32_t slot) {
  const uint32_t bit = static_cast<uint32_t>(slot - kPaletteFirst);
  return (f->palette_targets[bit / 32] & (1u << (bit % 32))) != 0;
}
int16_t be16_at(uint64_t p) { return static_cast<int16_t>(guest_read<uint8_t>(p) << 8 | guest_read<uint8_t>(p + 1)); }

int32_t find_image(const FieldClass* f, int32_t image, int32_t palette) {
  for (int32_t k = 0; k < kCharas; ++k)
    if (f->chara_images[k].image == image && f->chara_images[k].palette == palette) return k;
  return -1;
}
int32_t free_image(const FieldClass* f) {
  for (int32_t k = 0; k < kCharas; ++k)
    if (f->chara_images[k].image == -1) return k;
  return -1;
}

// Release of chara image record s: the image is disposed with its last
// reference.
void release_record(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s) {
  if (s < 0 || s >= kCharas) return;
  FieldCharaImage& r = field_of(self)->chara_images[s];
  r.count -= 1;
  if (r.count != 0) return;
  r.image = -1;
  r.palette = 0;
  guest_set_pointer(ctx, 0, game_address() + offsetof(GameClass, palette_ctrl));
  guest_set_word(ctx, 1, static_cast<uint32_t>(kCharaTexture + s));
  frame.call(PaletteCtrlClass_DisposeImage);
}

}  // namespace

// printf-style into a 64-byte buffer; the second argument is not read.
GUEST_NAMED(FormatName64, "FormatName64(char*, int, char const*, ...)") {
  GuestArgSource args;
  guest_args_from_registers(&args, ctx, 3, 0);
  guest_return_int(ctx, guest_printf_core(guest_ptr<char>(guest_pointer(ctx, 0)), kNameSize,
                                          guest_ptr<const char>(guest_pointer(ctx, 2)), &args));
}

GUEST_NAMED(FieldClass_EventOptionToCharaFlags, "FieldClass::EventOptionToCharaFlags(int)") {
  guest_return_int(ctx, static_cast<int32_t>((guest_uint(ctx, 1) << 6) & 0xFF));
}

GUEST_NAMED(FieldClass_SetLookChara, "FieldClass::SetLookChara(int*)") {
  field_of(guest_pointer(ctx, 0))->look_index = guest_read<FieldChara>(guest_pointer(ctx, 1)).slot;
}

GUEST_NAMED(FieldClass_GetShadowAnimeControl, "FieldClass::GetShadowAnimeControl(int*)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t slot = guest_read<FieldChara>(guest_pointer(ctx, 1)).slot;
  guest_return_pointer(ctx,
                       guest_addr(&f->shadow_anime[0]) + sizeof(KelAnmCtrl) * static_cast<uint64_t>(int64_t{slot}));
}

// A new zero-terminated copy of the length-prefixed string at data + pos.
GUEST_NAMED(FieldClass_ReadString, "FieldClass::ReadString(char*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 1) + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  ctx->x[20] = guest_read<uint8_t>(ctx->x[19]);
  const uint64_t copy = call_game_malloc(frame, ctx, static_cast<int32_t>(ctx->x[20]) + 1);
  if (ctx->x[20] != 0) call_memcpy(frame, ctx, copy, ctx->x[19] + 1, ctx->x[20]);
  guest_write<uint8_t>(copy + ctx->x[20], 0);
  guest_return_pointer(ctx, copy);
}

GUEST_NAMED(FieldClass_InitWaitInfo, "FieldClass::InitWaitInfo()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (field_of(ctx->x[19])->event_headers == 0) return;
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    guest_set_pointer(ctx, 0, ctx->x[19]);
    frame.call(FieldClass_GetTotalEventCount);
    if (static_cast<int64_t>(ctx->x[20]) >= guest_int(ctx, 0)) break;
    const uint64_t row = guest_read<uint64_t>(field_of(ctx->x[19])->wait_records + 8 * ctx->x[20]);
    guest_write<int32_t>(row, static_cast<int32_t>(ctx->x[20]));
    guest_write<int32_t>(row + 4, 0);
    guest_write<int32_t>(row + 8, 0);
  }
}

GUEST_NAMED(FieldClass_GetCharaImageIndex, "FieldClass::GetCharaImageIndex(int, int)") {
  guest_return_int(ctx, find_image(field_of(guest_pointer(ctx, 0)), guest_int(ctx, 1), guest_int(ctx, 2)));
}
GUEST_NAMED(FieldClass_GetEmptyCharaImageIndex, "FieldClass::GetEmptyCharaImageIndex()") {
  guest_return_int(ctx, free_image(field_of(guest_pointer(ctx, 0))));
}
GUEST_NAMED(FieldClass_AddCharaImage, "FieldClass::AddCharaImage(int, int)") {
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  const int32_t image = guest_int(ctx, 1), palette = guest_int(ctx, 2);
  int32_t k = find_image(f, image, palette);
  if (k >= 0) {
    f->chara_images[k].count += 1;
  } else if ((k = free_image(f)) >= 0) {
    f->chara_images[k] = FieldCharaImage{image, palette, 1};
  }
  guest_return_int(ctx, k);
}
GUEST_NAMED(FieldClass_ReleaseCharaImage, "FieldClass::ReleaseCharaImage(int*)") {
  GuestFrame frame(ctx, kPlace, 16);
  release_record(frame, ctx, guest_pointer(ctx, 0), guest_read<FieldChara>(guest_pointer(ctx, 1)).image_slot);
}

// Image and palette into chara image record k's texture, nearest filtering
// for an image whose file asks for it.
GUEST_NAMED(FieldClass_LoadCharaImage_slot, "FieldClass::LoadCharaImage(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_word(ctx, 1, static_cast<uint32_t>(kCharaTexture + static_cast<int32_t>(ctx->x[19])));
  guest_set_word(ctx, 2, guest_uint(ctx, 2));
  guest_set_word(ctx, 3, guest_uint(ctx, 3));
  guest_set_word(ctx, 4, 0);
  frame.call(GameClass_LoadCharaImage);
  guest_set_word(ctx, 0, static_cast<uint32_t>(kCharaTexture + static_cast<int32_t>(ctx->x[19])));
  frame.call(GetTexture);
  ctx->x[20] = guest_pointer(ctx, 0);
  auto exists = [&] { return ctx->x[20] != 0 && guest_ptr<KelTexture>(ctx->x[20])->texture_name != 0; };
  // The game object's switch that selects nearest filtering for every chara
  // image has no place in the game object yet: only the image's own flag
  // selects it.
  if (exists() && (guest_ptr<KelTexture>(ctx->x[20])->nearest_flag & 1) != 0)
    field_nearest_filter(frame, ctx, ctx->x[20]);
}

// The chara's image by reference count: a record holding the image and
// palette is shared, else a free record loads it.
GUEST_NAMED(FieldClass_LoadCharaImage, "FieldClass::LoadCharaImage(int*, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const int32_t image = static_cast<int32_t>(ctx->x[21]), palette = static_cast<int32_t>(ctx->x[22]);
  FieldChara* c = guest_ptr<FieldChara>(ctx->x[20]);
  const int32_t k = find_image(field_of(ctx->x[19]), image, palette);
  if (k >= 0) {
    if (c->image_slot == k) return;
    field_of(ctx->x[19])->chara_images[k].count += 1;
    if (c->image_slot != -1) release_record(frame, ctx, ctx->x[19], c->image_slot);
    guest_ptr<FieldChara>(ctx->x[20])->image_slot = k;
    return;
  }
  if (c->image_slot != -1) {
    release_record(frame, ctx, ctx->x[19], c->image_slot);
    guest_ptr<FieldChara>(ctx->x[20])->image_slot = -1;
  }
  const int32_t s = free_image(field_of(ctx->x[19]));
  if (s < 0) return;  // never with one reference a chara
  guest_ptr<FieldChara>(ctx->x[20])->image_slot = s;
  field_of(ctx->x[19])->chara_images[s] = FieldCharaImage{image, palette, 1};
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(s));
  guest_set_word(ctx, 2, static_cast<uint32_t>(image));
  guest_set_word(ctx, 3, static_cast<uint32_t>(palette));
  frame.call(FieldClass_LoadCharaImage_slot);
}

// The image of the chara whose event id is the header's, reloaded.
GUEST_NAMED(FieldClass_LoadCharaImageOfEvent, "FieldClass::LoadCharaImageOfEvent(char*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), h = guest_pointer(ctx, 1);
  const int32_t id = be16_at(h);
  FieldClass* f = field_of(self);
  for (int32_t k = 0; k < kCharas; ++k) {
    if (f->charas[k].event_id != id) continue;
    guest_set_pointer(ctx, 0, self);
    guest_set_pointer(ctx, 1, guest_addr(&f->charas[k]));
    guest_set_word(ctx, 2, static_cast<uint32_t>(static_cast<int32_t>(be16_at(h + 43))));
    guest_set_word(ctx, 3, guest_read<uint8_t>(h + 45));
    frame.call(FieldClass_LoadCharaImage);
    return;
  }
}

// The chara of a chara event in the first free record; it starts hidden.
GUEST_NAMED(FieldClass_InitEventDataOfChara, "FieldClass::InitEventDataOfChara(char*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t h = ctx->x[20];
  FieldClass* f = field_of(ctx->x[19]);
  int32_t k = 0;
  while (k < kCharas && f->charas[k].event_id != -1) ++k;
  if (k == kCharas) return;  // no free record: the event gets no figure
  ctx->x[21] = guest_addr(&f->charas[k]);
  auto c = [&] { return guest_ptr<FieldChara>(ctx->x[21]); };
  auto byte = [&](int at) { return static_cast<int32_t>(guest_read<uint8_t>(ctx->x[20] + static_cast<uint64_t>(at))); };
  c()->event_id = be16_at(h);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(c()->event_id));
  frame.call(FieldClass_EventIDToIndex);
  c()->event_index = guest_int(ctx, 0);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[21]);
  guest_set_word(ctx, 2, static_cast<uint32_t>(static_cast<int32_t>(be16_at(ctx->x[20] + 43))));
  guest_set_word(ctx, 3, static_cast<uint32_t>(byte(45)));
  frame.call(FieldClass_LoadCharaImage);
  c()->layer = byte(46);
  c()->cell_x = byte(2) + byte(57);
  c()->cell_y = byte(3) + byte(58);
  c()->pixel_z = 0;
  c()->pixel_x = c()->cell_x * 32 + 16;
  c()->pixel_y = c()->cell_y * 32 + 16;
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(c()->layer));
  guest_set_word(ctx, 2, static_cast<uint32_t>(c()->cell_x));
  guest_set_word(ctx, 3, static_cast<uint32_t>(c()->cell_y));
  guest_set_word(ctx, 4, 0);
  guest_set_word(ctx, 5, 0);
  frame.call(FieldClass_CompressPosition_turns);
  c()->position = guest_int(ctx, 0);
  const int32_t dir = byte(54);
  c()->move_dir = dir;
  const int32_t entry = dir < kCharaDirEntries ? dir : 0;
  c()->mapped_dir = guest_read<int32_t>(field_role(FieldRole::kCharaDirTable) + 4 * static_cast<uint64_t>(entry));
  if ((c()->flags & kFixedDir) == 0) {
    c()->shown_dir = c()->face_dir;
    c()->face_dir = c()->mapped_dir;
  }
  c()->anime_set = byte(40);
  c()->anime_type = byte(41);
  c()->anime_type2 = byte(42);
  c()->anime_id = byte(41) - c()->face_dir;
  c()->speed_code = c()->default_speed_code = c()->base_speed_code = byte(56);
  c()->move_type = byte(53);
  c()->frequency_code = c()->default_frequency_code = byte(59);
  c()->anime_speed_code = byte(52);
  c()->spare_param = byte(51);
  c()->action_frame = 0;
  c()->image_kind = byte(60);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(byte(6)));
  frame.call(FieldClass_EventOptionToCharaFlags);
  uint32_t flags = static_cast<uint32_t>(byte(55)) | guest_uint(ctx, 0);
  if ((byte(55) & kAlwaysShown) != 0) flags |= kShownActive;
  c()->flags = flags;
  if (c()->state == kStateHidden) return;
  if (c()->state == kStateEvent) {
    c()->event_action_id = -1;
    c()->command_cursor = 0;
    c()->command_count = 0;
  }
  c()->state = kStateHidden;
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[21]);
  guest_set_word(ctx, 2, kHideCommand);
  guest_set_word(ctx, 3, 0);
  frame.call(FieldClass_SetCharaCommand);
}

GUEST_NAMED(FieldClass_InitEventCharaOfHeader, "FieldClass::InitEventCharaOfHeader(char*)") {
  if (guest_read<uint8_t>(guest_pointer(ctx, 1) + 7) != 0) return;
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(FieldClass_InitEventDataOfChara);
}

GUEST_NAMED(FieldClass_ResumeEventCharaOfHeader, "FieldClass::ResumeEventCharaOfHeader(char*)") {
  if (guest_read<uint8_t>(guest_pointer(ctx, 1) + 7) != 0) return;
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(FieldClass_LoadCharaImageOfEvent);
}

// The chara of map event `index`: created, or with resume its image back.
GUEST_NAMED(FieldClass_InitEventData, "FieldClass::InitEventData(int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 2) & 0xFF;
  guest_set_word(ctx, 1, guest_uint(ctx, 1));
  frame.call(FieldClass_GetEventData);
  const uint64_t h = guest_pointer(ctx, 0);
  if (guest_read<uint8_t>(h + 7) != 0) return;
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, h);
  frame.call(ctx->x[20] != 0 ? FieldClass_LoadCharaImageOfEvent : FieldClass_InitEventDataOfChara);
}

namespace {

// Resource image (first, second) read into texture 111 + slot, its name
// formatted into the 64 bytes at `name`.
void read_resource_image(GuestFrame& frame, GuestContext* ctx, uint64_t name, int32_t first, int32_t second,
                         int32_t slot) {
  call_args(frame, ctx, FormatName64,
            {name, kNameSize, guest_image_addr(kResourcePattern), static_cast<uint32_t>(first),
             static_cast<uint32_t>(second)});
  call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForICP,
            {game_address() + offsetof(GameClass, palette_ctrl), name, static_cast<uint32_t>(slot + kResourceTexture)});
}

}  // namespace

// The slot of the resource image with the two keys, loaded into a free slot
// when none holds it; -1 with all 16 in use.
GUEST_NAMED(FieldClass_LoadResourceImage, "FieldClass::LoadResourceImage(int, int)") {
  constexpr uint64_t kName = 0;
  GuestFrame frame(ctx, kPlace, 32 + kNameSize, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t first = guest_int(ctx, 1), second = guest_int(ctx, 2);
  FieldClass* f = field_of(ctx->x[19]);
  for (const FieldResourceSlot& s : f->resource_slots)
    if (s.loaded > 0 && s.key[0] == first && s.key[1] == second) {
      const int32_t k = static_cast<int32_t>(&s - f->resource_slots);
      f->resource_slots[k].loaded += 1;
      return guest_return_int(ctx, f->resource_slots[k].slot);
    }
  int32_t k = 0;
  while (k < kResourceSlots && f->resource_slots[k].loaded != 0) ++k;
  if (k == kResourceSlots) return guest_return_int(ctx, -1);
  f->resource_slots[k].loaded = 1;
  f->resource_slots[k].key[0] = first;
  f->resource_slots[k].key[1] = second;
  ctx->x[20] = static_cast<uint32_t>(f->resource_slots[k].slot);
  read_resource_image(frame, ctx, frame.local(kName), first, second, static_cast<int32_t>(ctx->x[20]));
  guest_return_int(ctx, static_cast<int32_t>(ctx->x[20]));
}

// ---- The resource image records by key and by address ----------------------------------

namespace {

// The record with a reference and the two keys, or null.
FieldResourceSlot* resource_with_keys(uint64_t field, int32_t first, int32_t second) {
  for (FieldResourceSlot& s : field_of(field)->resource_slots)
    if (s.loaded != 0 && s.key[0] == first && s.key[1] == second) return &s;
  return nullptr;
}

// One reference less; the texture released with the last.
void release_resource(GuestFrame& frame, GuestContext* ctx, FieldResourceSlot* s) {
  if (s == nullptr || s->loaded <= 0) return;
  s->loaded -= 1;
  if (s->loaded != 0) return;
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage,
            {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(s->slot + kResourceTexture)});
}

}  // namespace

GUEST_FUNCTION(FieldClass_IsResourceImage, 0x3bde30, "FieldClass::IsResourceImage(int, int)") {
  guest_return_bool(ctx, resource_with_keys(guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2)) != nullptr);
}

GUEST_FUNCTION(FieldClass_GetResourceImage, 0x3bde7c, "FieldClass::GetResourceImage(int, int)") {
  FieldResourceSlot* s = resource_with_keys(guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2));
  guest_return_pointer(ctx, s != nullptr ? guest_addr(s) : 0);
}

// The first record without a reference; null with all 16 in use.
GUEST_FUNCTION(FieldClass_GetFreeResourceImage, 0x3bdec8, "FieldClass::GetFreeResourceImage()") {
  for (FieldResourceSlot& s : field_of(guest_pointer(ctx, 0))->resource_slots)
    if (s.loaded == 0) return guest_return_pointer(ctx, guest_addr(&s));
  guest_return_pointer(ctx, 0);
}

// The record's image loaded into its texture slot; its count untouched.
GUEST_FUNCTION(FieldClass_LoadResourceImageOfInfo, 0x3bdfd8, "FieldClass::LoadResourceImageOfInfo(int*)") {
  constexpr uint64_t kName = 0;
  GuestFrame frame(ctx, kOffset, 16 + kNameSize);
  const uint64_t record = guest_pointer(ctx, 1);
  if (record == 0) return;
  const FieldResourceSlot s = guest_read<FieldResourceSlot>(record);
  read_resource_image(frame, ctx, frame.local(kName), s.key[0], s.key[1], s.slot);
}

// Record k, 0-15 (any other k: nothing).
GUEST_FUNCTION(FieldClass_ReleaseResourceImage, 0x3be054, "FieldClass::ReleaseResourceImage(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint32_t k = guest_uint(ctx, 1);
  if (k >= static_cast<uint32_t>(kResourceSlots)) return;
  release_resource(frame, ctx, &field_of(guest_pointer(ctx, 0))->resource_slots[k]);
}

GUEST_FUNCTION(FieldClass_ReleaseResourceImageOfInfo, 0x3be098, "FieldClass::ReleaseResourceImageOfInfo(int*)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t record = guest_pointer(ctx, 1);
  release_resource(frame, ctx, record != 0 ? guest_ptr<FieldResourceSlot>(record) : nullptr);
}

// A palette change on every image of the target set; the first image
// number, -1 for an empty set.
GUEST_NAMED(FieldClass_SetPaletteChange, "FieldClass::SetPaletteChange(int, int, int, int, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 4);
  guest_set_word(ctx, 1, guest_uint(ctx, 5));
  guest_set_word(ctx, 2, guest_uint(ctx, 6));
  frame.call(FieldClass_SetPaletteChangeTarget);
  ctx->x[25] = static_cast<uint32_t>(-1);
  for (ctx->x[24] = kPaletteFirst; ctx->x[24] <= kPaletteLast; ++ctx->x[24]) {
    if (!palette_target(field_of(ctx->x[19]), static_cast<int32_t>(ctx->x[24]))) continue;
    if (static_cast<int32_t>(ctx->x[25]) == -1) ctx->x[25] = ctx->x[24];
    guest_set_pointer(ctx, 0, game_address() + offsetof(GameClass, palette_ctrl));
    guest_set_word(ctx, 1, static_cast<uint32_t>(ctx->x[24]));
    guest_set_word(ctx, 2, static_cast<uint32_t>(ctx->x[20]));
    guest_set_word(ctx, 3, static_cast<uint32_t>(ctx->x[21]));
    guest_set_word(ctx, 4, static_cast<uint32_t>(ctx->x[22]));
    guest_set_word(ctx, 5, static_cast<uint32_t>(ctx->x[23]));
    guest_set_word(ctx, 6, 1);
    frame.call(PaletteCtrlClass_SetPaletteChange);
  }
  guest_return_int(ctx, static_cast<int32_t>(ctx->x[25]));
}

// The target set again, then op on each marked image: 0 pauses a running
// change and resumes a paused one, 1 restores the original colours, 2 ends
// the change; any other op touches nothing.
GUEST_NAMED(FieldClass_UpdatePaletteChange, "FieldClass::UpdatePaletteChange(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  guest_set_word(ctx, 1, guest_uint(ctx, 2));
  guest_set_word(ctx, 2, guest_uint(ctx, 3));
  frame.call(FieldClass_SetPaletteChangeTarget);
  const uint64_t palette = game_address() + offsetof(GameClass, palette_ctrl);
  for (ctx->x[21] = kPaletteFirst; ctx->x[21] <= kPaletteLast; ++ctx->x[21]) {
    const int32_t slot = static_cast<int32_t>(ctx->x[21]);
    if (!palette_target(field_of(ctx->x[19]), slot)) continue;
    GuestFn op = nullptr;
    switch (static_cast<int32_t>(ctx->x[20])) {
      case 0:
        op = call_args(frame, ctx, PaletteCtrlClass_IsPaletteChange, {palette, static_cast<uint32_t>(slot)}) & 0xff
                 ? PaletteCtrlClass_PausePaletteChange
                 : PaletteCtrlClass_RestartPaletteChange;
        break;
      case 1:
        op = PaletteCtrlClass_ChangeOriginalPalette;
        break;
      case 2:
        op = PaletteCtrlClass_ResetPaletteChange;
        break;
      default:
        break;
    }
    if (op != nullptr) call_args(frame, ctx, op, {palette, static_cast<uint32_t>(slot)});
  }
}

GUEST_NAMED(FieldClass_ResetPaletteChangeAll, "FieldClass::ResetPaletteChangeAll()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t args[] = {static_cast<uint32_t>(-1), 255, 0, 1, 0, 7, 0};
  for (int i = 0; i < 7; ++i) guest_set_word(ctx, i + 1, args[i]);
  frame.call(FieldClass_SetPaletteChange);
}
