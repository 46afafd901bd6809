// Small members of the menu that the game library reaches only through
// addresses in its data: the help state's reset, a command's name, one
// animation control's animation, the reload of every member record's model
// and the magic bit test of a member.
//
// Bad input: a command ability or magic id outside its table names the
// library's constant text, as another kind does; a member record without
// an animation control (the menu closed) is skipped by the model reload.
#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_members.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;
using engine::call_args_stack;

constexpr uint64_t kOtherCommandName = 0x72d67;  // the library's constant text
constexpr int32_t kCommandAbility = 1, kMagic = 2;
constexpr int32_t kMemberRecords = 24, kPartySlots = 8;
constexpr int32_t kPictureSlotBase = 11;
constexpr int32_t kReloadAnime = 16;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

GUEST_NAMED(MenuClass_ClearHelpState, "MenuClass::ClearHelpState()") {
  MenuClass* m = menu_of(guest_pointer(ctx, 0));
  m->help_mode = m->help_mode_next = m->help_column = m->help_page = 0;
  m->help_return_mode = m->help_list_top = 0;
  m->help_from_list = 1;
}

// w1 the kind, w2 the id: the record's name text.
GUEST_NAMED(MenuClass_GetCommandName, "MenuClass::GetCommandName(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t kind = guest_int(ctx, 1);
  const uint32_t id = guest_uint(ctx, 2);
  uint64_t record = 0;
  if (kind == kCommandAbility) record = call_args(frame, ctx, GameClass_GetCommandAbilityData, {game_address(), id});
  if (kind == kMagic) record = call_args(frame, ctx, GameClass_GetMgcData, {game_address(), id});
  guest_return_pointer(ctx, record != 0 ? guest_read<uint64_t>(record) : guest_image_addr(kOtherCommandName));
}

GUEST_NAMED(MenuClass_SetAnmCtrlAnime, "MenuClass::SetAnmCtrlAnime(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t i = guest_int(ctx, 1);
  const uint64_t anm = i >= 0 && i < kMemberRecords ? menu_of(guest_pointer(ctx, 0))->anm_ctrl[i] : 0;
  if (anm != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {anm, guest_uint(ctx, 2)});
}

// x19 the menu, w20 the record index.
GUEST_NAMED(MenuClass_ReloadMemberModels, "MenuClass::ReloadMemberModels()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; guest_int(ctx, 20) < kMemberRecords; ctx->x[20] = word(arm::add(guest_int(ctx, 20), 1))) {
    const int32_t a = guest_int(ctx, 20);
    const uint64_t anm = menu_of(ctx->x[19])->anm_ctrl[a];
    if (anm == 0) continue;
    const uint64_t member = guest_addr(&game_object()->members[a]);
    call_args_stack(frame, ctx, GameClass_ReadPlayerJobModel,
                    {game_address(), member, anm, word(arm::add(a, kPictureSlotBase)),
                     word(menu_of(ctx->x[19])->member_model_key[a]), 1, 0, 0},
                    {1});
    const int32_t key = guest_int(ctx, 0);
    MenuClass* m = menu_of(ctx->x[19]);
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {m->anm_ctrl[a], word(kReloadAnime)});
    m = menu_of(ctx->x[19]);
    m->member_model_key[a] = key;
    if (a < kPartySlots) m->member_anm_index[a] = a;
    call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {m->anm_ctrl[a], 0});
  }
}

// x1 a member record, x2 a magic record: bit (level - 1) of the member's
// word for the magic's school, the count taken modulo 32 as the shift does.
GUEST_NAMED(MenuClass_TestRecordBit, "MenuClass::TestRecordBit(void const*, void const*)") {
  const uint64_t a = guest_pointer(ctx, 1), b = guest_pointer(ctx, 2);
  const uint8_t school = guest_read<uint8_t>(b + 16), level = guest_read<uint8_t>(b + 17);
  const int32_t bits = guest_read<int16_t>(a + offsetof(MEMBER_STATUS, magic_level_mask) + 2ull * school);
  const uint32_t count = static_cast<uint32_t>(arm::sub(static_cast<int32_t>(level), 1));
  guest_return_bool(ctx, (arm::shr(bits, count) & 1) != 0);
}
