// The battle's effect player: an effect of the effect pack taken from the
// effect pool, bound to its data, anchored to a source and a target object,
// and given every resource its layers name (pack images, copies of the
// source's or target's animation, weapon animations, animations with
// reference images, nested effects); the battler forms and the wrappers that
// fix a group; the checks and set-up around them; the pools' steps.
//
// Safe forms: the packs' counts and offsets are checked against their extent
// (battle_packs.h), and an entry whose effect data the binding refuses gives
// its control back (null). Nested effects stop at a depth of 16, since a
// self-nesting effect would otherwise drain the effect pool. A nested control
// taken off the active list loses its links, so that giving it back later
// leaves the list whole.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_loads.h"
#include "game/battle/battle_packs.h"
#include "game/battle/battle_provider.h"
#include "game/battle/effect_play.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_pool.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battle;

namespace {

// The switch of animation sub-kinds 0-5: one byte per sub-kind, the handler's
// entry value.
constexpr uint64_t kSubKindTable = 0x3184c9;
enum : uint8_t { kSourceCopy = 0, kWeapon = 60, kTargetCopy = 74, kReference = 88, kGeneral = 102 };
constexpr int32_t kLastSubKind = 5;
constexpr int32_t kWeaponSection = 2, kReferenceSection = 5;
constexpr int32_t kReferenceKey = 0x5000000;
constexpr int32_t kCharaImageBase = 512;
constexpr int kMaxNesting = 16;

int nesting = 0;  // EffectPlay calls under way (game thread only)

struct Layer {
  uint16_t mark;
  int16_t kind, a, b;
};
Layer layer_at(const KelEfcCtrl* c, uint32_t i) {
  const uint64_t at = c->efc_data.layer_table + 16ull * i;
  return {guest_read<uint16_t>(at), guest_read<int16_t>(at + 2), guest_read<int16_t>(at + 4),
          guest_read<int16_t>(at + 6)};
}

uint64_t manager(GuestFrame& frame, GuestContext* ctx, GuestFn accessor) {
  frame.call(accessor);
  return guest_pointer(ctx, 0);
}

// An animation control from the pool; 0 when the pool is empty.
uint64_t take_anime(GuestFrame& frame, GuestContext* ctx) {
  return call_args(frame, ctx, KelObjectAllocater_KelAnmCtrl_Alloc, {manager(frame, ctx, GetAnmManager)});
}

// After its binding: driven by its effect, not stepped by its manager.
void hand_to_effect(GuestFrame& frame, GuestContext* ctx, uint64_t anm) {
  const uint64_t m = manager(frame, ctx, GetAnmManager);
  guest_ptr<KelAnmCtrl>(anm)->managed = 0;
  guest_ptr<KelAnmCtrl>(anm)->pool = m;
}

// A control from the pool bound to entry b of section `section` of the
// battle animation pack and handed to the effect; 0 when the pool is empty.
uint64_t battle_anime(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t section, int32_t b) {
  const uint64_t anm = take_anime(frame, ctx);
  if (anm == 0) return 0;
  call_args(frame, ctx, BattleClass_SetBtlAnimeData,
            {self, anm, static_cast<uint32_t>(section), static_cast<uint32_t>(b)});
  hand_to_effect(frame, ctx, anm);
  return anm;
}

void set_slot(GuestFrame& frame, GuestContext* ctx, GuestFn setter, uint64_t c, uint32_t i, uint64_t value) {
  call_args(frame, ctx, setter, {c, i, value});
}

uint64_t texture(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(n)});
}

// The image records {p, q} of a bound animation.
struct ImageRecord {
  int16_t p, q;
};
ImageRecord image_record(uint64_t anm, int32_t j) {
  const uint64_t at = guest_ptr<KelAnmCtrl>(anm)->anm_data.texture_table + 4ull * static_cast<uint32_t>(j);
  return {guest_read<int16_t>(at), guest_read<int16_t>(at + 2)};
}
int32_t image_count(uint64_t anm) {
  const KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(anm);
  return a->anm_data.data != 0 ? a->anm_data.texture_count : 0;
}

void weapon_record(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t c, uint32_t i, int32_t b,
                   int32_t item) {
  int32_t kind = -1, image = 0;
  if (item >= 1) {
    const uint64_t rec = call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(item)});
    if (rec != 0) {
      const int32_t* fields = guest_ptr<int32_t>(battle_role(BattleRole::kItemWeaponFields));
      kind = guest_read<int16_t>(rec + static_cast<uint32_t>(fields[0]));
      image = guest_read<int16_t>(rec + static_cast<uint32_t>(fields[1]));
    }
  }
  const uint64_t anm = battle_anime(frame, ctx, self, kWeaponSection, b);
  if (anm == 0) return;
  if (kind >= 0 && (call_args(frame, ctx, BattleClass_IsWeaponAnimeSetOK,
                              {self, static_cast<uint32_t>(b), static_cast<uint32_t>(kind)}) &
                    0xff) != 0) {
    const int32_t slot = static_cast<int32_t>(call_args(
        frame, ctx, BattleClass_ReadWeaponImage, {self, static_cast<uint32_t>(kind), static_cast<uint32_t>(image)}));
    if (slot >= 0)
      for (int32_t j = 0; j < image_count(anm); ++j)
        set_slot(frame, ctx, KelAnmCtrl_SetImageList, anm, static_cast<uint32_t>(j), texture(frame, ctx, slot));
  }
  set_slot(frame, ctx, KelEfcCtrl_SetAnmCtrl, c, i, anm);
}

void reference_record(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t c, uint32_t i, int32_t b,
                      uint64_t name) {
  const uint64_t anm = battle_anime(frame, ctx, self, kReferenceSection, b);
  if (anm == 0) return;
  for (int32_t j = 0; j < image_count(anm); ++j) {
    const int32_t q = image_record(anm, j).q;
    if (q < 0) continue;
    const uint64_t t = reference_work(frame, ctx, kReferenceKey + q);
    if (t == 0) continue;
    const int32_t slot = guest_ptr<KelTexture>(t)->index;
    if (slot < 0) continue;
    if (q >= kCharaImageBase)
      call_args(frame, ctx, GameClass_LoadCharaImage,
                {game_address(), static_cast<uint32_t>(slot), static_cast<uint32_t>(q - kCharaImageBase), 0, 0});
    else
      load_named(frame, ctx, name, battle_role(BattleRole::kReferenceImageName), {q}, slot);
    set_slot(frame, ctx, KelAnmCtrl_SetImageList, anm, static_cast<uint32_t>(j), texture(frame, ctx, slot));
  }
  set_slot(frame, ctx, KelEfcCtrl_SetAnmCtrl, c, i, anm);
}

void general_record(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t c, uint32_t i, int32_t a, int32_t b) {
  const uint64_t anm = battle_anime(frame, ctx, self, a, b);
  if (anm == 0) return;
  if (a != 6 || b != 0)
    for (int32_t j = 0; j < image_count(anm); ++j) {
      const ImageRecord r = image_record(anm, j);
      const int32_t slot = static_cast<int32_t>(call_args(frame, ctx, BattleClass_ReadPackBufferImage,
                                                          {self, static_cast<uint32_t>(static_cast<int32_t>(r.p)),
                                                           static_cast<uint32_t>(static_cast<int32_t>(r.q)), 0}));
      if (slot >= 0)
        set_slot(frame, ctx, KelAnmCtrl_SetImageList, anm, static_cast<uint32_t>(j), texture(frame, ctx, slot));
    }
  set_slot(frame, ctx, KelEfcCtrl_SetAnmCtrl, c, i, anm);
}

// The object itself for its first record of the effect, a copy of its own
// animation for each later one.
void object_record(GuestFrame& frame, GuestContext* ctx, uint64_t c, uint32_t i, uint64_t object, bool* used) {
  if (!*used) {
    *used = true;
    set_slot(frame, ctx, KelEfcCtrl_SetObjCtrl, c, i, object);
    return;
  }
  if (object == 0) return;
  const uint64_t anm = take_anime(frame, ctx);
  if (anm == 0) return;
  call_args(frame, ctx, KelAnmCtrl_SetParentData, {anm, object + offsetof(KelObjCtrl, anime)});
  hand_to_effect(frame, ctx, anm);
  guest_ptr<KelAnmCtrl>(anm)->release_images = false;  // the images stay the object's
  set_slot(frame, ctx, KelEfcCtrl_SetAnmCtrl, c, i, anm);
}

// The child off the manager's active list, driven by its parent from now on.
void adopt(uint64_t efc_manager, uint64_t child) {
  KelObjectAllocater* p = guest_ptr<KelObjectAllocater>(efc_manager);
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(child);
  const uint64_t next = e->next, prev = e->prev;
  if (p->head == child) p->head = next;
  if (p->tail == child) p->tail = prev;
  if (prev != 0) guest_ptr<KelEfcCtrl>(prev)->next = next;
  if (next != 0) guest_ptr<KelEfcCtrl>(next)->prev = prev;
  e->next = e->prev = 0;
  e->managed = 0;
  e->no_anchor = true;  // the child byte: placed by its parent
  e->base_obj = e->target_obj = 0;
  e->screen_width = e->screen_height = 0;
  e->pool = efc_manager;
}

}  // namespace

// The effect `effect`, variant `variant` of the effect pack started from
// `source` toward `target`; the control, or null when it did not start.
GUEST_NAMED(BattleClass_EffectPlay, "BattleClass::EffectPlay(int, int, KelObjCtrl*, KelObjCtrl*, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + kNameSize);
  const uint64_t self = guest_pointer(ctx, 0), source = guest_pointer(ctx, 3), target = guest_pointer(ctx, 4);
  const int32_t effect = guest_int(ctx, 1), variant = guest_int(ctx, 2), start = guest_int(ctx, 5);
  const int32_t layer = guest_int(ctx, 6), item = guest_int(ctx, 7);
  const uint64_t pack = game_object()->battle_effect_pack;
  const PackEntry entry = pack_entry(pack, effect, variant, Counts::kTested);
  guest_return_pointer(ctx, 0);
  if (!entry.found || nesting > kMaxNesting) return;
  const uint64_t efc_manager = manager(frame, ctx, GetEfcManager);
  const uint64_t c = call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Alloc, {efc_manager});
  if (c == 0) return;
  uint64_t buffer = 0;
  int32_t offset = 0;
  binding_of(pack, entry, &buffer, &offset);
  call_args(frame, ctx, KelEfcCtrl_SetEffectData, {c, buffer, static_cast<uint32_t>(offset)});
  if (guest_ptr<KelEfcCtrl>(c)->efc_data.data == 0) {
    call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Free, {efc_manager, c});
    guest_return_pointer(ctx, 0);
    return;
  }
  call_args(frame, ctx, KelEfcCtrl_SetBaseObj, {c, source});
  call_args(frame, ctx, KelEfcCtrl_SetTargetObj, {c, target});
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
  e->priority = layer;
  const int32_t* pair = guest_ptr<int32_t>(battle_role(BattleRole::kEffectStartPair));
  e->screen_width = pair[0];
  e->screen_height = pair[1];
  if (start >= 1 && start <= e->efc_data.env_preset_count) e->env_index = start - 1;

  bool source_used = false, target_used = false;
  ++nesting;
  for (uint32_t i = 0; i < guest_ptr<KelEfcCtrl>(c)->efc_data.layer_count; ++i) {
    const Layer l = layer_at(guest_ptr<KelEfcCtrl>(c), i);
    if (l.mark != 0 || l.a < 0 || l.b < 0) continue;
    switch (l.kind) {
      case efc_blob::kImage: {
        const int32_t slot = static_cast<int32_t>(call_args(frame, ctx, BattleClass_ReadPackBufferImage,
                                                            {self, static_cast<uint32_t>(static_cast<int32_t>(l.a)),
                                                             static_cast<uint32_t>(static_cast<int32_t>(l.b)), 0}));
        if (slot >= 0) set_slot(frame, ctx, KelEfcCtrl_SetImage, c, i, texture(frame, ctx, slot));
        break;
      }
      case efc_blob::kEffect: {
        const uint64_t child = nesting > kMaxNesting
                                   ? 0
                                   : call_args(frame, ctx, BattleClass_EffectPlay,
                                               {self, static_cast<uint32_t>(static_cast<int32_t>(l.a)),
                                                static_cast<uint32_t>(static_cast<int32_t>(l.b)), source, target, 0,
                                                static_cast<uint32_t>(layer), static_cast<uint32_t>(item)});
        if (child == 0) break;
        adopt(efc_manager, child);
        set_slot(frame, ctx, KelEfcCtrl_SetEfcCtrl, c, i, child);
        break;
      }
      case efc_blob::kAnime:
      case efc_blob::kObject: {
        uint8_t sub = kGeneral;
        if (l.a <= kLastSubKind) {
          sub = guest_read<uint8_t>(guest_image_addr(kSubKindTable + static_cast<uint32_t>(l.a)));
          if (sub != kSourceCopy && sub != kTargetCopy && sub != kWeapon && sub != kReference && sub != kGeneral) {
            --nesting;
            guest_fatal_jump_table(ctx, kSubKindTable + static_cast<uint32_t>(l.a), sub);
          }
        }
        switch (sub) {
          case kSourceCopy:
            object_record(frame, ctx, c, i, source, &source_used);
            break;
          case kTargetCopy:
            object_record(frame, ctx, c, i, target, &target_used);
            break;
          case kWeapon:
            weapon_record(frame, ctx, self, c, i, l.b, item);
            break;
          case kReference:
            reference_record(frame, ctx, self, c, i, l.b, frame.local(0));
            break;
          default:
            general_record(frame, ctx, self, c, i, l.a, l.b);
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  --nesting;
  e = guest_ptr<KelEfcCtrl>(c);
  e->pool = efc_manager;
  if (source != 0 && guest_ptr<KelObjCtrl>(source)->mirrored != 0) e->flip = 1;
  guest_return_pointer(ctx, c);
}

// Entry `entry` of section `section` of the battle animation pack bound to
// the control; nothing bound for an entry outside a pack of known extent.
GUEST_NAMED(BattleClass_SetBtlAnimeData, "BattleClass::SetBtlAnimeData(KelAnmCtrl*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t anm = guest_pointer(ctx, 1);
  const int32_t section = guest_int(ctx, 2), index = guest_int(ctx, 3);
  const uint64_t pack = game_object()->battle_anime_pack;
  const PackEntry entry = pack_entry(pack, section, index, Counts::kTestedWhenBounded);
  if (!entry.found) return;
  uint64_t buffer = 0;
  int32_t offset = 0;
  binding_of(pack, entry, &buffer, &offset);
  call_args(frame, ctx, KelAnmCtrl_SetAnimeData, {anm, buffer, static_cast<uint32_t>(offset)});
}

GUEST_FUNCTION(BattleClass_IsEffectDataExist, 0x398e30, "BattleClass::IsEffectDataExist(int, int)") {
  const PackEntry entry =
      pack_entry(game_object()->battle_effect_pack, guest_int(ctx, 1), guest_int(ctx, 2), Counts::kTested);
  guest_return_bool(ctx, entry.found);
}

GUEST_FUNCTION(BattleClass_SetEfcCtrlData, 0x398e80, "BattleClass::SetEfcCtrlData(KelEfcCtrl*, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t c = guest_pointer(ctx, 1);
  const uint64_t pack = game_object()->battle_effect_pack;
  const PackEntry entry = pack_entry(pack, guest_int(ctx, 2), guest_int(ctx, 3), Counts::kUntested);
  if (!entry.found) return;
  uint64_t buffer = 0;
  int32_t offset = 0;
  binding_of(pack, entry, &buffer, &offset);
  call_args(frame, ctx, KelEfcCtrl_SetEffectData, {c, buffer, static_cast<uint32_t>(offset)});
}

GUEST_FUNCTION(BattleClass_SetEfcCtrlParam, 0x398ec0, "BattleClass::SetEfcCtrlParam(KelEfcCtrl*, int)") {
  const uint64_t c = guest_pointer(ctx, 1);
  const int32_t v = guest_int(ctx, 2);
  if (c == 0) return;
  guest_write<int32_t>(c + 352, v);
  guest_write<int32_t>(c + 264, v);
  std::memset(guest_ptr<uint8_t>(c + 168), 0, 16);
  guest_write<uint8_t>(c + 142, 1);
}

// ---- the battler forms and the wrappers ----

namespace {

uint64_t object_of(uint64_t act) { return act != 0 ? guest_ptr<BTLACT>(act)->object : 0; }

// The effect player from the actor's object to the target's, the actor's
// item; the control mirrored for an actor whose effects are.
uint64_t play(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t group, int32_t index, uint64_t actor,
              uint64_t target_object, int32_t start, int32_t p) {
  const int32_t item = actor != 0 ? guest_ptr<BTLACT>(actor)->effect_id : -1;
  const uint64_t c =
      call_args(frame, ctx, BattleClass_EffectPlay,
                {self, static_cast<uint32_t>(group), static_cast<uint32_t>(index), object_of(actor), target_object,
                 static_cast<uint32_t>(start), static_cast<uint32_t>(p), static_cast<uint32_t>(item)});
  if (c != 0 && actor != 0 && guest_ptr<BTLACT>(actor)->effect_flag != 0) guest_ptr<KelEfcCtrl>(c)->flip = 1;
  return c;
}

// The battler a battler is acting on.
constexpr uint64_t kCurrentTarget = 1096;

}  // namespace

GUEST_NAMED(BattleClass_EffectPlay_act, "BattleClass::EffectPlay(int, int, BTLACT*, BTLACT*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_pointer(ctx, play(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2),
                                 guest_pointer(ctx, 3), object_of(guest_pointer(ctx, 4)), -1, guest_int(ctx, 5)));
}

GUEST_NAMED(BattleClass_EffectPlay_act_frame, "BattleClass::EffectPlay(int, int, BTLACT*, BTLACT*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_pointer(
      ctx, play(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_pointer(ctx, 3),
                object_of(guest_pointer(ctx, 4)), guest_int(ctx, 5), guest_int(ctx, 6)));
}

GUEST_FUNCTION(BattleClass_PlayEffectGroup4, 0x399608,
               "BattleClass::PlayEffectGroup4(int, BTLACT*, BTLACT*, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  guest_return_pointer(ctx, play(frame, ctx, guest_pointer(ctx, 0), 4, guest_int(ctx, 1), guest_pointer(ctx, 2),
                                 object_of(guest_pointer(ctx, 3)), guest_int(ctx, 4), guest_int(ctx, 5)));
}

GUEST_FUNCTION(BattleClass_PlayEffectGroup4By, 0x39968c,
               "BattleClass::PlayEffectGroup4By(BTLACT*, BTLACT*, int, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  guest_return_pointer(ctx, play(frame, ctx, guest_pointer(ctx, 0), 4, guest_int(ctx, 3), guest_pointer(ctx, 1),
                                 object_of(guest_pointer(ctx, 2)), guest_int(ctx, 4), guest_int(ctx, 5)));
}

GUEST_FUNCTION(BattleClass_PlayEffectGroup2, 0x399714,
               "BattleClass::PlayEffectGroup2(int, BTLACT*, BTLACT*, int, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  guest_return_pointer(ctx, play(frame, ctx, guest_pointer(ctx, 0), 2, guest_int(ctx, 1), guest_pointer(ctx, 2),
                                 object_of(guest_pointer(ctx, 3)), guest_int(ctx, 4), guest_int(ctx, 5)));
}

// Group 1: with a target only, from no source; with an actor, toward the
// target or else toward the actor's current target.
GUEST_NAMED(BattleClass_PlayActionEffect, "BattleClass::PlayActionEffect(int, BTLACT*, BTLACT*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), actor = guest_pointer(ctx, 2), target = guest_pointer(ctx, 3);
  const int32_t index = guest_int(ctx, 1), p = guest_int(ctx, 4);
  uint64_t target_object = object_of(target);
  if (target == 0 && actor != 0) target_object = object_of(guest_read<uint64_t>(actor + kCurrentTarget));
  guest_return_pointer(ctx, play(frame, ctx, self, 1, index, actor, target_object, -1, p));
}

// Group 0: the actor's mirroring undone by a facing object, a back attack
// mirroring it in the end.
GUEST_FUNCTION(BattleClass_PlayEffectGroup0, 0x3994b4, "BattleClass::PlayEffectGroup0(int, BTLACT*, BTLACT*, int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0), actor = guest_pointer(ctx, 2), target = guest_pointer(ctx, 3);
  const uint64_t c = play(frame, ctx, self, 0, guest_int(ctx, 1), actor, object_of(target), -1, guest_int(ctx, 4));
  if (c != 0) {
    KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
    if (actor != 0 && object_of(actor) != 0 && guest_ptr<KelObjCtrl>(object_of(actor))->mirrored != 0) e->flip &= ~1;
    if ((guest_ptr<BattleClass>(self)->battle_flags & 4u) != 0) e->flip |= 1;
  }
  guest_return_pointer(ctx, c);
}

// ---- the managers' steps ----

GUEST_NAMED(BattleClass_ObjCtrlWorkExec, "BattleClass::ObjCtrlWorkExec()") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, KelObjManager_Exec, {manager(frame, ctx, GetObjManager)});
}

GUEST_NAMED(BattleClass_EfcCtrlWorkExec, "BattleClass::EfcCtrlWorkExec(KelEfcEventCtrl*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t events = guest_pointer(ctx, 1);
  if (events != 0) call_args(frame, ctx, KelEfcEventCtrl_Initialize, {events});
  call_args(frame, ctx, KelEfcManager_Exec, {manager(frame, ctx, GetEfcManager), events});
}

GUEST_FUNCTION(BattleClass_ParticleWorkExec, 0x386b4c, "BattleClass::ParticleWorkExec()") {
  GuestFrame frame(ctx, kOffset, 16);
  call_args(frame, ctx, KelParticleManager_Exec, {manager(frame, ctx, GetParticleManager)});
}

GUEST_FUNCTION(BattleClass_ParticleWorkDraw, 0x386f18, "BattleClass::ParticleWorkDraw(KelGraphics3D&)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t g = guest_pointer(ctx, 1);
  call_args(frame, ctx, KelParticleManager_Draw, {manager(frame, ctx, GetParticleManager), g});
}
