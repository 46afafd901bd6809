// Battler models and positions: a party member's look loaded into its texture
// slot (id + 14) with its animation from the battle character animation pack,
// an enemy's image file or character model in its slot (9 + 2 id + k), the
// party's base x by layout mode, and the small record helpers around them
// (side number, free record, the list of enemies to appear, defeat, release).
//
// Safe forms: the character animation pack's table and entries are checked
// against its extent (model_file.cpp); a look index outside 0-2 takes no job
// look (chara_model.cpp); a battler
// without an object control gets no model (nothing is written through a null
// control); the list of enemies to appear takes an entry only while its count
// is 0 to 7.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_loads.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/chara_model.h"
#include "game/core/draw/model_file.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using namespace engine;
using namespace battle;
using namespace battlers;

namespace {

constexpr uint64_t kModelSizeConstant = 0x6f450;  // 8 bytes: a model's two floats
constexpr uint64_t kEnemyImageFormat = 0x730ca;   // two ints: model, variant
// Model numbers from 512 on name character models, the rest image files. Number 515, for instance,
// is character model 3.
constexpr int32_t kCharaModelBase = 512;
constexpr uint64_t kSetPlayerBasePosSite = 0x39b700;

// Animated-control fields the model code writes (KelAnmCtrl offsets).
constexpr uint64_t kAnmMark = 24, kAnmShown = 30, kAnmStill = 52, kAnmRect = 56, kAnmSize = 64, kAnmState = 96,
                   kAnmScale = 120, kAnmSide = 152;
// Object fields (KelObjCtrl offsets).
constexpr uint64_t kObjSize = 100, kObjAnime = 112, kObjShown = 142, kObjAnimeSize = 176, kObjAnimeState = 208,
                   kObjSide = 352;

// A model's scale pair: the App's screen-ratio adjustment, as every other
// model set-up takes it (GameClass +392 lies inside the palette control's
// slot 0, whose counter and length would scale the model to nothing).
void set_model_scale(uint64_t anm) {
  const App* app = app_object();
  guest_write<float>(anm + kAnmScale, app->screen_ratio_adjust[0]);
  guest_write<float>(anm + kAnmScale + 4, app->screen_ratio_adjust[1]);
}

// Gives the guest address of the texture in slot n. It may be 0, so a caller that reads fields of
// it has to check first.
uint64_t texture(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(n)});
}

// Goes through the guest function, so both operands are guest addresses and not host pointers.
int32_t side_number(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b) {
  return static_cast<int32_t>(call_args(frame, ctx, BattleClass_GetBtlSideNo, {self, b}));
}

}  // namespace

// Party ids count up from 2, so id 0 gives 2 and id 3 gives 5. An enemy gets 1, and so does a
// party record whose id is outside the party's slots.
GUEST_FUNCTION(BattleClass_GetBtlSideNo, 0x39a53c, "BattleClass::GetBtlSideNo(BTLACT&)") {
  const BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const bool party = b->side == 0 && b->id >= 0 && b->id < party_slots();
  guest_return_int(ctx, party ? arm::add(b->id, 2) : 1);
}

GUEST_FUNCTION(BattleClass_LoadBtlCharaImage, 0x39a56c, "BattleClass::LoadBtlCharaImage(int, int, int, bool)") {
  GuestFrame frame(ctx, kOffset, 16);
  // Only the object argument is replaced, by the game's address. The others are still in their
  // registers and are passed on as they came, so nothing may overwrite them before the call.
  guest_set_pointer(ctx, 0, game_address());
  frame.call(GameClass_LoadCharaImage);
}

// Side 0 searches the party's slots, any other value the enemies'. The record is not marked here:
// until the caller sets in_use, the next call returns the same one. With none free the result is
// 0.
GUEST_FUNCTION(BattleClass_GetFreeBtlAct, 0x39b114, "BattleClass::GetFreeBtlAct(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const bool party = guest_int(ctx, 1) == 0;
  const int32_t first = party ? 0 : kFirstEnemy, end = party ? party_slots() : kBattlers;
  for (int32_t i = first; i < end; ++i)
    if (guest_ptr<BTLACT>(battler_addr(self, i))->in_use == 0) {
      guest_return_pointer(ctx, battler_addr(self, i));
      return;
    }
  guest_return_pointer(ctx, 0);
}

GUEST_FUNCTION(BattleClass_AddAppearEnemy, 0x39b168, "BattleClass::AddAppearEnemy(int, int, int, int)") {
  BattleClass* b = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  const int32_t n = b->appear_count;
  // A ninth enemy is dropped without a sign to the caller, and the count stays at 8.
  if (n < 0 || n > 7) return;
  for (int k = 0; k < 4; ++k) b->appear[n][k] = guest_int(ctx, 1 + k);
  b->appear_count = n + 1;
}

GUEST_FUNCTION(BattleClass_SetEnemyDefeated, 0x39b57c, "BattleClass::SetEnemyDefeated(BTLACT&)") {
  GuestFrame frame(ctx, kOffset, 16);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (b->side != 1) return;
  // The defeat is marked before the object is looked at, so an enemy without an object is marked
  // as well.
  status1(b) |= bit(7);
  if (b->object == 0) return;
  // A character model plays animation 9, while an enemy drawn from an image file is simply hidden
  // at once.
  if (b->flags[0] != 0)
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {b->object + kObjAnime, 9});
  else
    guest_write<uint8_t>(b->object + kObjShown, 0);
}

GUEST_FUNCTION(BattleClass_ReleaseBtlEnemy, 0x39b5b4, "BattleClass::ReleaseBtlEnemy()") {
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (int32_t i = kFirstEnemy; i < kBattlers; ++i) {
    // The record's address is kept in x20, which the calls below preserve, as they do the x19 that
    // holds the battle object.
    ctx->x[20] = battler_addr(ctx->x[19], i);
    BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
    if (b->in_use == 0) continue;
    if (b->object != 0) {
      guest_write<uint16_t>(b->object + 24, 1);
      call_args(frame, ctx, BattleClass_FreeObjCtrl, {ctx->x[19], b->object});
    }
    // The record is cleared last, because the object to be freed is read from it.
    call_args(frame, ctx, BTLACT_Init, {ctx->x[20]});
  }
}

// Chooses the look, packs it into a key and reloads only if that differs from the key passed in.
// The new key is the result, and the caller compares it to learn whether anything changed. It is
// returned even if the image did not load; the animation and scale are then left alone, but the
// image list is still set.
GUEST_NAMED(BattleClass_ReadBtlPlayerModel,
            "BattleClass::ReadBtlPlayerModel(MEMBER_STATUS, KelAnmCtrl&, int, int, bool, bool, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24));
  ctx->x[19] = guest_pointer(ctx, 1);  // the member's copy
  ctx->x[20] = guest_pointer(ctx, 2);  // the animation control
  ctx->x[21] = guest_uint(ctx, 3);     // the slot
  const int32_t old_key = guest_int(ctx, 4);
  const bool load_anime = (guest_uint(ctx, 5) & 0xff) != 0, job_look = (guest_uint(ctx, 6) & 0xff) != 0;
  const uint32_t st1 = guest_uint(ctx, 7);
  const draw::ModelChoice c = draw::choose_model(frame, ctx, game_address(), *guest_ptr<MEMBER_STATUS>(ctx->x[19]),
                                                 load_anime, job_look, static_cast<int32_t>(st1), false);
  const int32_t look = c.pose, model = c.job, colour = c.variant;
  const int32_t key = static_cast<int32_t>(draw::model_key(c));
  // With the same key the slot, its palette events and the running animation are left untouched.
  if (key == old_key) {
    guest_return_int(ctx, key);
    return;
  }
  // The key and the look are needed again after the guest calls that follow, so they are kept in
  // preserved registers.
  ctx->x[22] = static_cast<uint32_t>(key);
  ctx->x[23] = static_cast<uint32_t>(look);
  // The slot's palette events and old image go before the load, since the new image is put into
  // the same slot.
  call_args(frame, ctx, PaletteCtrlClass_ResetPaletteEvent, {palette(), ctx->x[21]});
  call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {palette(), ctx->x[21]});
  const bool loaded =
      (call_args(frame, ctx, GameClass_LoadCharaImage,
                 {game_address(), ctx->x[21], static_cast<uint32_t>(model), static_cast<uint32_t>(colour), 0}) &
       0xff) != 0;
  if (loaded) {
    model_anime_bind(frame, ctx, game_address(), ctx->x[20], 0, static_cast<int32_t>(ctx->x[23]));
    guest_write<uint8_t>(ctx->x[20] + kAnmMark, 0);
    set_model_scale(ctx->x[20]);
  }
  // The texture is looked up only after the load, so that the control gets what the slot holds
  // now.
  const uint64_t t = texture(frame, ctx, static_cast<int32_t>(ctx->x[21]));
  call_args(frame, ctx, KelAnmCtrl_SetImageList, {ctx->x[20], 0, t});
  guest_return_int(ctx, static_cast<int32_t>(ctx->x[22]));
}

GUEST_NAMED(BattleClass_SetBtlPlayerModel, "BattleClass::SetBtlPlayerModel(BTLACT&)") {
  // The frame has room for a copy of the member, rounded up to 16 bytes to keep the stack aligned:
  // a size of 100 would take 112.
  GuestFrame frame(ctx, kPlace, 96 + ((sizeof(MEMBER_STATUS) + 15) & ~size_t{15}), GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  if (b->side != 0) return;
  // Marks the battler as drawn by a character model, even when it has no object yet.
  // BattleClass_SetBtlEnemyModel and BattleClass_SetEnemyDefeated choose their path by the same
  // flag.
  b->flags[0] = 1;
  if (b->object == 0) return;
  // The callee takes the member by value, which for a structure this large means the address of a
  // copy. The copy therefore lives in this frame until the call returns.
  const uint64_t copy = frame.local(0);
  std::memcpy(guest_ptr<uint8_t>(copy),
              guest_ptr<uint8_t>(game_address() + offsetof(GameClass, members) +
                                 static_cast<uint64_t>(static_cast<int64_t>(b->unit_no)) * sizeof(MEMBER_STATUS)),
              sizeof(MEMBER_STATUS));
  // The look goes into the top byte, the variant into the next and the model into the low 16 bits:
  // look 1, model 37, variant 2 give 0x01020025. The layout has to match draw::model_key, or the
  // comparison would reload the model on each call.
  const int32_t old_key =
      static_cast<int32_t>((static_cast<uint32_t>(b->model[0]) << 24) | (static_cast<uint32_t>(b->model[2]) << 16) |
                           static_cast<uint32_t>(b->model[1]));
  ctx->x[21] = static_cast<uint32_t>(old_key);
  const int32_t key = static_cast<int32_t>(
      call_args(frame, ctx, BattleClass_ReadBtlPlayerModel,
                {ctx->x[19], copy, b->object + kObjAnime, static_cast<uint32_t>(arm::add(b->id, 14)),
                 static_cast<uint32_t>(old_key), 1, 1, status1(b)}));
  if (key == static_cast<int32_t>(ctx->x[21])) return;
  // The host pointer is taken again from the address in x20 after a guest call, here and below,
  // instead of being kept across it.
  b = guest_ptr<BTLACT>(ctx->x[20]);
  const uint64_t size = guest_read<uint64_t>(guest_image_addr(kModelSizeConstant));
  // One 8-byte copy moves both floats, the width and the height. The first target is the size
  // field of the animation control inside the object, 112 + 64 = 176.
  guest_write<uint64_t>(b->object + kObjAnimeSize, size);
  guest_write<uint64_t>(b->object + kObjSize, size);
  const int32_t side = side_number(frame, ctx, ctx->x[19], ctx->x[20]);
  b = guest_ptr<BTLACT>(ctx->x[20]);
  guest_write<int32_t>(b->object + kObjSide, side);
  guest_write<int32_t>(b->object + kObjAnime + kAnmSide, side);
  // Undoes the packing above. The shift keeps the sign, so a look of -1, stored as 0xff in the top
  // byte, comes back as -1.
  b->model[0] = key >> 24;
  b->model[1] = key & 0xffff;
  b->model[2] = (key >> 16) & 0xff;
}

// An enemy record has two animation controls with a texture slot each, and the low bit of
// transform_kind tells which is current. With the last argument set, the other one is prepared, so
// that the enemy's present look is not overwritten while the new one loads.
GUEST_NAMED(BattleClass_SetBtlEnemyModel, "BattleClass::SetBtlEnemyModel(BTLACT&, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 96 + kNameSize, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t model = guest_int(ctx, 2), variant = guest_int(ctx, 3);
  const bool other = (guest_uint(ctx, 4) & 0xff) != 0;
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  int32_t k = b->transform_kind & 1;
  if (other) k = (k + 1) & 1;
  ctx->x[21] = ctx->x[20] + offsetof(BTLACT, anim) + static_cast<uint64_t>(k) * sizeof(KelAnmCtrl);
  // For id 6 the two slots are 9 + 12 + 0 = 21 and 22.
  ctx->x[22] = static_cast<uint32_t>(arm::add(arm::add(9, arm::mul(2, b->id)), k));
  const int32_t slot = static_cast<int32_t>(ctx->x[22]);
  if (model < kCharaModelBase)
    load_named(frame, ctx, frame.local(0), guest_image_addr(kEnemyImageFormat), {model, variant}, slot);
  else
    call_args(frame, ctx, GameClass_LoadCharaImage,
              {game_address(), ctx->x[22], static_cast<uint32_t>(model - kCharaModelBase),
               static_cast<uint32_t>(variant), 0});
  b = guest_ptr<BTLACT>(ctx->x[20]);
  b->model[1] = model;
  b->model[2] = variant;
  // The control is initialized before its fields are filled in below; keep this order.
  call_args(frame, ctx, KelAnmCtrl_Initialize, {ctx->x[21]});
  b = guest_ptr<BTLACT>(ctx->x[20]);
  // These sizes hold for a character model, and for an image whose texture is not there or has no
  // name.
  float w = 32.0f, h = 48.0f;
  if (b->flags[0] != 0) {
    model_anime_bind(frame, ctx, game_address(), ctx->x[21], 0, guest_ptr<BTLACT>(ctx->x[20])->model[0]);
    b = guest_ptr<BTLACT>(ctx->x[20]);
    b->shown = 0;
    // A character model's control takes its size from the image constant, while the object further
    // down gets 32 by 48.
    guest_write<uint64_t>(ctx->x[21] + kAnmSize, guest_read<uint64_t>(guest_image_addr(kModelSizeConstant)));
    b->shown_param = -1;
    set_model_scale(ctx->x[21]);
  } else {
    const uint64_t t = texture(frame, ctx, slot);
    if (t != 0 && guest_ptr<KelTexture>(t)->texture_name != 0) {
      w = static_cast<float>(guest_ptr<KelTexture>(t)->image_width);
      h = static_cast<float>(guest_ptr<KelTexture>(t)->image_height);
    }
    b = guest_ptr<BTLACT>(ctx->x[20]);
    b->shown = 0;
    // An image file has no animation: the control is marked as still, and its size is that of the
    // whole texture.
    guest_write<uint8_t>(ctx->x[21] + kAnmStill, 1);
    guest_write<uint64_t>(ctx->x[21] + kAnmRect, 0);
    guest_write<float>(ctx->x[21] + kAnmSize, w);
    guest_write<float>(ctx->x[21] + kAnmSize + 4, h);
    b->shown_param = -1;
  }
  guest_write<uint8_t>(ctx->x[21] + kAnmMark, 0);
  if (b->object != 0) {
    guest_write<float>(b->object + kObjSize, w);
    guest_write<float>(b->object + kObjSize + 4, h);
  }
  call_args(frame, ctx, KelAnmCtrl_SetImageList, {ctx->x[21], 0, texture(frame, ctx, slot)});
  const int32_t side = side_number(frame, ctx, ctx->x[19], ctx->x[20]);
  b = guest_ptr<BTLACT>(ctx->x[20]);
  // The side number goes to the control in the record in any case, but to the object only if there
  // is one.
  if (b->object != 0) guest_write<int32_t>(b->object + kObjSide, side);
  guest_write<int32_t>(ctx->x[21] + kAnmSide, side);
  // The prepared control takes over the shown flag and the state of the object's current
  // animation, so that a later switch to it goes on from the same state. The offsets are the same
  // fields seen from the object: 112 + 30 = 142 and 112 + 96 = 208.
  if (other && b->object != 0) {
    guest_write<uint8_t>(ctx->x[21] + kAnmShown, guest_read<uint8_t>(b->object + kObjShown));
    guest_write<int32_t>(ctx->x[21] + kAnmState, guest_read<int32_t>(b->object + kObjAnimeState));
  }
}

GUEST_NAMED(BattleClass_SetPlayerBasePos, "BattleClass::SetPlayerBasePos(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if (b->side == 1) return;
  int32_t x = 0;
  // If there is no base position for this id and row, the battler keeps the base_x it had.
  if (!party_base_x(b->id, b->row, &x)) return;
  // The value passes through x8, where the hook can see it. What x8 holds after the hook is what
  // gets stored, so a change made there takes effect.
  ctx->x[8] = static_cast<uint32_t>(x);
  HOOK_OBSERVE(ctx, ctrlui_hook, kSetPlayerBasePosSite);
  guest_ptr<BTLACT>(guest_pointer(ctx, 1))->base_x = static_cast<int32_t>(ctx->x[8]);
}
