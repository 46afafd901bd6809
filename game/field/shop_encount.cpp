// The shop and encounter set-ups of the event scripts: SHOP fills the game
// object's shop record, ENCOUNT the battle object's encounter fields and its
// enemies to appear.
//
// Safe forms: the operands are read inside the command line's copy (bytes
// past it read 0); at most 64 goods are kept; the formation number goes to
// LoadFormation, whose reader stays inside the formation file.
#include <cstddef>

#include "game/battle/battle_commands.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/battle/formation.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_references.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_image.h"
#include "game/field/script_interpreter.guest.h"
#include "game/field/script_line.h"
#include "game/field/shop_encount.guest.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

constexpr int32_t kShopGoods = 64;
constexpr int32_t kEncountOperands = 7;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

// x1 the command line: type, words A and B, byte C and n goods.
GUEST_NAMED(FieldClass_ScriptShop, "FieldClass::ScriptShop(char*)") {
  const FieldClass* f = guest_ptr<FieldClass>(guest_pointer(ctx, 0));
  const ScriptLine line = ScriptLine::of_command(f, guest_pointer(ctx, 1));
  GameClass* g = game_object();
  g->shop_type = line.b(1);
  const int32_t a = line.w(2), b = line.w(6);
  g->shop_count = line.b(9);
  g->shop_word_a = a;
  g->shop_word_b = b;
  g->shop_byte_c = line.b(8);
  for (int32_t i = 0; i < kShopGoods; ++i) g->shop_goods[i] = i < g->shop_count ? line.w(10 + 2 * i) : 0;
}

// x1 the command line: seven operands of a flag byte and a 16-bit value,
// the value or the script variable it names.
GUEST_NAMED(FieldClass_ScriptEncount, "FieldClass::ScriptEncount(char*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t battle = game_address() + offsetof(GameClass, battle);
  call_args(frame, ctx, BattleClass_InitDropData, {battle});
  BattleClass* bt = &game_object()->battle;
  bt->end_flags = 0;
  bt->battle_flags = 0;
  ctx->x[21] = call_args(frame, ctx, FieldClass_GetScriptWorkParams, {ctx->x[19]});
  for (int32_t k = 0; k < kEncountOperands; ++k) {
    const ScriptLine line = ScriptLine::of_command(guest_ptr<FieldClass>(ctx->x[19]), ctx->x[20]);
    const uint32_t indirect = line.b(1 + 3 * k) != 0 ? 1 : 0;
    const int32_t v = static_cast<int32_t>(
        call_args(frame, ctx, FieldClass_GetReferenceIndex, {ctx->x[19], indirect, word(line.w(2 + 3 * k))}));
    guest_write<int32_t>(ctx->x[21] + 4 * static_cast<uint64_t>(k), v);
  }
  const int32_t* w = guest_ptr<int32_t>(ctx->x[21]);
  bt = &game_object()->battle;
  bt->background[0] = w[1];
  bt->background[1] = w[2];
  bt->music = w[4];
  if ((w[6] & 1) == 0) bt->battle_flags |= 0x10;
  if ((w[6] & 2) != 0) bt->end_flags |= 0x2;
  if (w[5] == w[4]) bt->end_flags |= 0x4;
  if (static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetReferenceBattle, {ctx->x[19], 0, 0, 2})) == 1) {
    bt = &game_object()->battle;
    bt->battle_flags |= 0x8;
    bt->end_flags |= 0x8;
  }
  bt = &game_object()->battle;
  w = guest_ptr<int32_t>(ctx->x[21]);
  bt->encounter_words[0] = 0;
  bt->encounter_words[1] = 0;
  bt->formation = w[0];
  if (w[3] >= 1 && w[3] <= field_image::kEncountTypes)
    bt->battle_flags |=
        guest_read<uint32_t>(guest_image_addr(field_image::kEncountTypeFlags) + 4 * static_cast<uint64_t>(w[3] - 1));
  call_args(frame, ctx, BattleClass_InitAppearEnemy, {battle});
  call_args(frame, ctx, BattleClass_LoadFormation, {battle, word(game_object()->battle.formation)});
}
