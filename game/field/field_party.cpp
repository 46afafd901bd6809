// The party on the field: where a member stands in the current party set,
// placing members, and the player chara showing the leader.
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_party.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/member_changes.guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {
constexpr int32_t kPartySlots = 8;
}  // namespace

// The first slot 0-7 holding the member; -1 for none and for the empty id.
GUEST_NAMED(FieldClass_GetMemberPosition, "FieldClass::GetMemberPosition(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_uint(ctx, 1);
  if (static_cast<int32_t>(ctx->x[19]) == -1) return guest_return_int(ctx, -1);
  for (ctx->x[20] = 0; ctx->x[20] < kPartySlots; ++ctx->x[20]) {
    call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), ctx->x[20]});
    if (guest_int(ctx, 0) == static_cast<int32_t>(ctx->x[19])) return guest_return_int(ctx, int32_t(ctx->x[20]));
  }
  guest_return_int(ctx, -1);
}

namespace {

constexpr int32_t kPlayerTexture = 44;      // chara image slot n is texture 44 + n
constexpr int32_t kAnimeSpeedBase = 74;     // system data byte of animation speed code 0
constexpr float kAnimeSpeedUnit = 0.0625f;  // a sixteenth per step

GameClass* game_of_field() { return game_object(); }

// The party option of the slot's member, 0 for an empty slot.
int32_t slot_option(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), static_cast<uint32_t>(slot)});
  return m != 0 ? guest_ptr<MEMBER_STATUS>(m)->battle_mark : 0;
}

}  // namespace

// Member id into slot 0-7 unless already in the party; its party option set;
// the player chara follows the leader when the change reached it.
GUEST_NAMED(FieldClass_SetPartyMember_option, "FieldClass::SetPartyMember(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (slot < 0 || slot >= kPartySlots) return;
  call_args(frame, ctx, FieldClass_GetMemberPosition, {ctx->x[19], ctx->x[21]});
  if (guest_int(ctx, 0) != -1) return;
  call_args(frame, ctx, GameClass_SetPartyMemberID, {game_address(), ctx->x[20], ctx->x[21]});
  if (static_cast<int32_t>(ctx->x[21]) != -1) {
    const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), ctx->x[20]});
    if (m != 0) guest_ptr<MEMBER_STATUS>(m)->battle_mark = static_cast<int32_t>(ctx->x[22]);
  }
  const int32_t leader = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetControlMemberPos, {game_address()}));
  if (leader >= static_cast<int32_t>(ctx->x[20]))
    call_args(frame, ctx, FieldClass_SetControlMember, {ctx->x[19], static_cast<uint32_t>(leader)});
}

// The same, the slot's previous member's party option passed on.
GUEST_NAMED(FieldClass_SetPartyMember, "FieldClass::SetPartyMember(int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  const int32_t option = slot >= 0 && slot < kPartySlots ? slot_option(frame, ctx, slot) : 0;
  call_args(frame, ctx, FieldClass_SetPartyMember_option,
            {ctx->x[19], ctx->x[20], ctx->x[21], static_cast<uint32_t>(option)});
}

namespace {

// Step 1 of the leader binding: the slot's member can be shown by the
// player chara (one to show, a player chara, the chara animation file, a
// player image not waiting for its reload).
bool leader_bindable(uint64_t self, uint64_t member) {
  const uint64_t player = guest_ptr<FieldClass>(self)->player_chara;
  return member != 0 && player != 0 && game_of_field()->chara_anime_table != 0 &&
         (guest_ptr<FieldChara>(player)->flags & kCharaFlagImageDirty) == 0;
}

}  // namespace

// The player chara shows the slot's member: its image, animation set and
// speed. Nothing for an empty slot, no player chara, no chara animation file
// or a player image not reloaded yet.
GUEST_NAMED(FieldClass_SetControlMember, "FieldClass::SetControlMember(int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), guest_uint(ctx, 1)});
  ctx->x[20] = m;
  if (!leader_bindable(ctx->x[19], m)) return;
  const MEMBER_STATUS* member = guest_ptr<MEMBER_STATUS>(m);
  call_args(
      frame, ctx, FieldClass_LoadCharaImage,
      {ctx->x[19], guest_ptr<FieldClass>(ctx->x[19])->player_chara,
       static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(member->summary_index))), member->summary_byte});
  FieldChara* p = guest_ptr<FieldChara>(guest_ptr<FieldClass>(ctx->x[19])->player_chara);
  const int32_t set = guest_ptr<MEMBER_STATUS>(ctx->x[20])->start_byte;
  p->anime_set = set;
  const int32_t count = guest_read<int32_t>(game_of_field()->chara_anime_table);
  const int32_t entry = set < count ? set : 1;
  const int32_t offset = guest_read<int32_t>(game_of_field()->chara_anime_table + 4 + 4 * static_cast<uint64_t>(entry));
  ctx->x[21] = guest_addr(&guest_ptr<FieldClass>(ctx->x[19])->chara_anime[p->slot]);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), 1});
  call_args(frame, ctx, KelAnmCtrl_SetAnimeData,
            {ctx->x[21], game_of_field()->chara_anime_table, static_cast<uint32_t>(offset)});
  p = guest_ptr<FieldChara>(guest_ptr<FieldClass>(ctx->x[19])->player_chara);
  const uint64_t texture = call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(kPlayerTexture + p->image_slot)});
  call_args(frame, ctx, KelAnmCtrl_SetImageList, {ctx->x[21], 0, texture});
  p = guest_ptr<FieldChara>(guest_ptr<FieldClass>(ctx->x[19])->player_chara);
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {ctx->x[21], static_cast<uint32_t>(p->anime_id)});
  p = guest_ptr<FieldChara>(guest_ptr<FieldClass>(ctx->x[19])->player_chara);
  const uint64_t system = guest_ptr<FieldClass>(ctx->x[19])->system_data;
  const uint8_t code = guest_read<uint8_t>(system + static_cast<uint64_t>(kAnimeSpeedBase + p->anime_speed_code));
  guest_ptr<KelAnmCtrl>(ctx->x[21])->speed = static_cast<float>(code) * kAnimeSpeedUnit;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

// The slot emptied; the leader rebinds when it was the leader's.
GUEST_NAMED(FieldClass_RemovePartyMember, "FieldClass::RemovePartyMember(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_SetPartyMember_option, {guest_pointer(ctx, 0), guest_uint(ctx, 1), 0xFFFFFFFFu, 0});
}

GUEST_NAMED(FieldClass_IsMemberExist, "FieldClass::IsMemberExist(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_GetMemberPosition, {guest_pointer(ctx, 0), guest_uint(ctx, 1)});
  guest_return_bool(ctx, guest_int(ctx, 0) != -1);
}

// The first empty slot 0-7; -1 when the party is full.
GUEST_NAMED(FieldClass_GetPartyEmptyPosition, "FieldClass::GetPartyEmptyPosition()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  for (ctx->x[19] = 0; ctx->x[19] < kPartySlots; ++ctx->x[19]) {
    call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), ctx->x[19]});
    if (guest_int(ctx, 0) == -1) return guest_return_int(ctx, int32_t(ctx->x[19]));
  }
  guest_return_int(ctx, -1);
}

GUEST_NAMED(FieldClass_InitEntryPartyMember, "FieldClass::InitEntryPartyMember()") {
  for (uint8_t& b : game_object()->party_entry) b = 0;
}

// Bit n of the entry mask for members 0-23; any other n only a debug text.
GUEST_NAMED(FieldClass_AddEntryPartyMember, "FieldClass::AddEntryPartyMember(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 1);
  if (n < 0 || n > 23) {
    call_args(frame, ctx, GameClass_sprintf,
              {game_address(), field_role(FieldRole::kEntryMemberText), static_cast<uint32_t>(n)});
    return;
  }
  game_object()->party_entry[n / 8] = static_cast<uint8_t>(game_object()->party_entry[n / 8] | (1u << (n % 8)));
}

// When any member of the party is away (conditions 0xC0), every member
// comes back: the conditions cleared, slots 0-7 in order.
GUEST_NAMED(FieldClass_PartyMemberAway, "FieldClass::PartyMemberAway()") {
  constexpr uint32_t kAway = 0xC0;
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = 0;
  for (ctx->x[20] = 0; ctx->x[20] < kPartySlots && ctx->x[21] == 0; ++ctx->x[20]) {
    const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), ctx->x[20]});
    if (m == 0) continue;
    if ((call_args(frame, ctx, FieldClass_IsMemberCondition, {ctx->x[19], m, kAway}) & 0xFF) != 0) ctx->x[21] = 1;
  }
  if (ctx->x[21] == 0) return;
  for (ctx->x[20] = 0; ctx->x[20] < kPartySlots; ++ctx->x[20]) {
    const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), ctx->x[20]});
    if (m != 0) call_args(frame, ctx, FieldClass_SetMemberCondition, {ctx->x[19], m, kAway, 0});
  }
}

// The player chara shows the leader.
GUEST_NAMED(FieldClass_InitControlMember, "FieldClass::InitControlMember()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t leader = call_args(frame, ctx, GameClass_GetControlMemberPos, {game_address()});
  call_args(frame, ctx, FieldClass_SetControlMember, {ctx->x[19], static_cast<uint32_t>(leader)});
}

// The player chara shows the leader, when it can.
GUEST_NAMED(FieldClass_UpdateControlMember, "FieldClass::UpdateControlMember()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t leader = call_args(frame, ctx, GameClass_GetControlMemberPos, {game_address()});
  call_args(frame, ctx, FieldClass_SetControlMember, {ctx->x[19], static_cast<uint32_t>(leader)});
}

// The slot's member would reach the player chara.
GUEST_NAMED(FieldClass_IsControlMemberUpdatable, "FieldClass::IsControlMemberUpdatable(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), guest_uint(ctx, 1)});
  guest_return_bool(ctx, leader_bindable(ctx->x[19], m));
}

// Bit n of the entry mask set or cleared for members 0-23; any other n only
// a debug text.
GUEST_NAMED(FieldClass_SetEntryPartyMember, "FieldClass::SetEntryPartyMember(int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t n = guest_int(ctx, 1);
  const bool on = (guest_uint(ctx, 2) & 0xFF) != 0;
  if (n < 0 || n > 23) {
    call_args(frame, ctx, GameClass_sprintf,
              {game_address(), field_role(FieldRole::kEntryMemberText), static_cast<uint32_t>(n)});
    return;
  }
  uint8_t& b = game_object()->party_entry[n / 8];
  const uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
  b = static_cast<uint8_t>(on ? (b | bit) : (b & ~bit));
}

// The two slots exchange their members, both with party option 0.
GUEST_NAMED(FieldClass_SwapPartyMember, "FieldClass::SwapPartyMember(int, int)") {
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t a = static_cast<int32_t>(ctx->x[20]), b = static_cast<int32_t>(ctx->x[21]);
  if (a < 0 || a >= kPartySlots || b < 0 || b >= kPartySlots) return;
  ctx->x[22] = call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), ctx->x[20]}) & 0xffffffff;
  ctx->x[23] = call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), ctx->x[21]}) & 0xffffffff;
  call_args(frame, ctx, FieldClass_SetPartyMember_option, {ctx->x[19], ctx->x[20], 0xFFFFFFFFu, 0});
  call_args(frame, ctx, FieldClass_SetPartyMember_option, {ctx->x[19], ctx->x[21], 0xFFFFFFFFu, 0});
  call_args(frame, ctx, FieldClass_SetPartyMember, {ctx->x[19], ctx->x[20], ctx->x[23]});
  call_args(frame, ctx, FieldClass_SetPartyMember, {ctx->x[19], ctx->x[21], ctx->x[22]});
}

GUEST_NAMED(FieldClass_GetPartyMemberOption, "FieldClass::GetPartyMemberOption(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_int(ctx, slot_option(frame, ctx, guest_int(ctx, 1)));
}

// The chara's image is out of date when the one it should show (the
// leader's for the player chara, its event's for the others) is not the one
// of its image slot. A chara whose event no event has, or a player chara
// without a leader, keeps its mark; an image slot outside the table is out
// of date.
GUEST_NAMED(FieldClass_UpdateCharaAnimeChanged, "FieldClass::UpdateCharaAnimeChanged(int*)") {
  constexpr uint64_t kHeaderImage = 43, kHeaderPalette = 45;
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  int32_t image = 0, palette = 0;
  if (ctx->x[20] == guest_ptr<FieldClass>(ctx->x[19])->player_chara) {
    const uint64_t leader = call_args(frame, ctx, GameClass_GetControlMemberPos, {game_address()});
    const uint64_t m = call_args(frame, ctx, GameClass_GetPartyMemberData, {game_address(), leader & 0xffffffff});
    if (m == 0) return;
    image = static_cast<int16_t>(guest_ptr<MEMBER_STATUS>(m)->summary_index);
    palette = guest_ptr<MEMBER_STATUS>(m)->summary_byte;
  } else {
    const int32_t index = static_cast<int32_t>(
        call_args(frame, ctx, FieldClass_EventIDToIndex,
                  {ctx->x[19], static_cast<uint32_t>(guest_ptr<FieldChara>(ctx->x[20])->event_id)}));
    if (index == -1) return;
    const uint64_t h = call_args(frame, ctx, FieldClass_GetEventData, {ctx->x[19], static_cast<uint32_t>(index)});
    if (h == 0) return;
    image =
        static_cast<int16_t>(guest_read<uint8_t>(h + kHeaderImage) << 8 | guest_read<uint8_t>(h + kHeaderImage + 1));
    palette = guest_read<uint8_t>(h + kHeaderPalette);
  }
  FieldChara* c = guest_ptr<FieldChara>(ctx->x[20]);
  const int32_t slot = c->image_slot;
  const FieldClass* f = guest_ptr<FieldClass>(ctx->x[19]);
  const bool current = slot >= 0 && slot < kFieldCharas && f->chara_images[slot].image == image &&
                       f->chara_images[slot].palette == palette;
  c->flags = current ? (c->flags & ~kCharaFlagImageDirty) : (c->flags | kCharaFlagImageDirty);
}
