// The battle's images: pack and weapon images cached in the reference-work
// textures by key, battle and character images into a given texture, the
// battle background, and the reference-work lookups of the battle's pools.
#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_loads.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_text.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/tracked_block.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battle;

namespace {

constexpr uint64_t kPackImageFormat = 0x70748;    // three ints: a, b, c
constexpr uint64_t kBattleImageFormat = 0x730ca;  // two ints: image, variant
constexpr int32_t kCharaImageBase = 512;
constexpr int32_t kBackgroundSlot = 12;

}  // namespace

// The texture number of the image keyed by a, b and c, loaded by its first
// user only; -1 when the reference-work range is full.
GUEST_NAMED(BattleClass_ReadPackBufferImage, "BattleClass::ReadPackBufferImage(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + kNameSize);
  const int32_t a = guest_int(ctx, 1), b = guest_int(ctx, 2), c = guest_int(ctx, 3);
  const int32_t key = static_cast<int32_t>((static_cast<uint32_t>(arm::add(a, 1)) << 24) |
                                           (static_cast<uint32_t>(c) << 16) | static_cast<uint32_t>(b));
  const uint64_t t = reference_work(frame, ctx, key);
  if (t == 0) {
    guest_return_int(ctx, -1);
    return;
  }
  const int32_t n = guest_ptr<KelTexture>(t)->index;
  if (guest_ptr<KelTexture>(t)->reference_count <= 1)
    load_named(frame, ctx, frame.local(0), guest_image_addr(kPackImageFormat), {a, b, c}, n);
  guest_return_int(ctx, n);
}

GUEST_NAMED(BattleClass_ReadWeaponImage, "BattleClass::ReadWeaponImage(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t a = guest_uint(ctx, 1), b = guest_uint(ctx, 2);
  guest_return_int(ctx, static_cast<int32_t>(call_args(frame, ctx, BattleClass_ReadPackBufferImage, {self, 0, a, b})));
}

// Whether entry n of the weapon-animation table lists weapon kind k. Safe
// form: without a table, or in a table that is a tracked allocation for an
// entry not wholly inside it, false.
GUEST_NAMED(BattleClass_IsWeaponAnimeSetOK, "BattleClass::IsWeaponAnimeSetOK(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 1), k = guest_int(ctx, 2);
  const uint64_t table = game_object()->weapon_anime_table;
  if (n < 0 || table == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t end = tracked_block_end(table);
  if (end != 0 && end - table < 2) {
    guest_return_bool(ctx, false);
    return;
  }
  const int32_t count = static_cast<int16_t>(call_args(frame, ctx, GetBuffToWord, {table, 0}));
  const uint64_t entry = table + 2 + 16 * static_cast<uint64_t>(n);
  if (n >= count || (end != 0 && (entry > end || end - entry < 16))) {
    guest_return_bool(ctx, false);
    return;
  }
  for (uint64_t j = 0; j < 16; ++j) {
    const int32_t v = guest_read<uint8_t>(entry + j);
    if (v == 0) break;
    if (v == arm::add(k, 1)) {
      guest_return_bool(ctx, true);
      return;
    }
  }
  guest_return_bool(ctx, false);
}

// A character image (512 and above) or a named battle image into texture n.
GUEST_FUNCTION(BattleClass_ReadBattleImage, 0x3990a0, "BattleClass::ReadBattleImage(int, int, int)") {
  GuestFrame frame(ctx, kOffset, 16 + kNameSize);
  const int32_t n = guest_int(ctx, 1), image = guest_int(ctx, 2), variant = guest_int(ctx, 3);
  if (image >= kCharaImageBase)
    call_args(frame, ctx, GameClass_LoadCharaImage,
              {game_address(), static_cast<uint32_t>(n), static_cast<uint32_t>(image - kCharaImageBase),
               static_cast<uint32_t>(variant), 0});
  else
    load_named(frame, ctx, frame.local(0), guest_image_addr(kBattleImageFormat), {image, variant}, n);
  guest_return_bool(ctx, true);
}

// Texture n into every image slot of the control's animation.
GUEST_FUNCTION(BattleClass_SetAnmCtrlImage, 0x399368, "BattleClass::SetAnmCtrlImage(KelAnmCtrl*, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t anm = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  if (anm == 0 || n < 0) return;
  for (int32_t j = 0; j < guest_ptr<KelAnmCtrl>(anm)->anm_data.texture_count; ++j) {
    const uint64_t t = call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(n)});
    call_args(frame, ctx, KelAnmCtrl_SetImageList, {anm, static_cast<uint32_t>(j), t});
  }
}

// ---- reference-work textures of the pools ----

GUEST_NAMED(BattleClass_IsImgWorkSet, "BattleClass::IsImgWorkSet(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t t = call_args(frame, ctx, GetTexture, {guest_uint(ctx, 1)});
  guest_return_bool(ctx, t != 0 && static_cast<int32_t>(guest_ptr<KelTexture>(t)->texture_name) > 1);
}

GUEST_NAMED(BattleClass_GetImgWorkState, "BattleClass::GetImgWorkState(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t t = call_args(frame, ctx, GetTexture, {guest_uint(ctx, 1)});
  guest_return_int(ctx, t != 0 ? static_cast<int32_t>(guest_ptr<KelTexture>(t)->texture_name) : 0);
}

// The texture number of the reference-work texture for id, found or newly
// taken; -1 when the range is full.
GUEST_NAMED(BattleClass_GetImgWork, "BattleClass::GetImgWork(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t t = reference_work(frame, ctx, guest_int(ctx, 1));
  guest_return_int(ctx, t != 0 ? guest_ptr<KelTexture>(t)->index : -1);
}

GUEST_NAMED(BattleClass_FreeImgWork, "BattleClass::FreeImgWork(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t t = call_args(frame, ctx, GetTexture, {guest_uint(ctx, 1)});
  call_args(frame, ctx, KelTextureManager_FreeReferenceWork, {texture_manager(frame, ctx), t});
}

// The background image a, b into texture 12; the field element effect ends.
GUEST_NAMED(BattleClass_ReadBtlBgImage, "BattleClass::ReadBtlBgImage(int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + kNameSize);
  const uint64_t self = guest_pointer(ctx, 0);
  load_named(frame, ctx, frame.local(0), battle_role(BattleRole::kBackgroundName),
             {guest_int(ctx, 1), guest_int(ctx, 2)}, kBackgroundSlot);
  BattleClass* b = guest_ptr<BattleClass>(self);
  for (int32_t& w : b->field_element) w = 0;
  guest_return_bool(ctx, true);
}

// The battle image a, b, c into texture `slot`.
GUEST_NAMED(BattleClass_ReadBattleICPImage, "BattleClass::ReadBattleICPImage(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + kNameSize);
  const int32_t a = guest_int(ctx, 1), b = guest_int(ctx, 2), c = guest_int(ctx, 3), slot = guest_int(ctx, 4);
  load_named(frame, ctx, frame.local(0), battle_role(BattleRole::kBattleIcpName), {a, b, c}, slot);
  guest_return_bool(ctx, true);
}
