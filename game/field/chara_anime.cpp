// A chara's animation control bound to its animation set, image and
// animation number.
//
// Safe forms (the set and speed code come from event headers): a set
// outside the animation table takes set 1, a speed code whose byte lies
// outside the system record takes code 0.
#include "game/core/data/rom_reader.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/chara_anime.guest.h"
#include "game/field/field_class.h"
#include "runtime/guest_frame.h"

namespace {

constexpr int32_t kCharaTexture = 44;
constexpr int32_t kAnimeSpeedBase = 74;     // system record byte of animation speed code 0
constexpr float kAnimeSpeedUnit = 0.0625f;  // a sixteenth per step

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

uint8_t speed_byte(uint64_t system, int32_t code) {
  uint64_t begin = 0, end = 0;
  const bool bounded = data_extent_of(system, &begin, &end);
  int64_t at = int64_t{kAnimeSpeedBase} + code;
  if (code < 0 || (bounded && system + static_cast<uint64_t>(at) >= end)) at = kAnimeSpeedBase;
  return guest_read<uint8_t>(system + static_cast<uint64_t>(at));
}

}  // namespace

GUEST_NAMED(FieldClass_SetCharaAnimeControl, "FieldClass::SetCharaAnimeControl(int*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  auto c = [&] { return guest_ptr<FieldChara>(ctx->x[20]); };
  ctx->x[21] = guest_addr(&field_of(ctx->x[19])->chara_anime[c()->slot & 63]);
  guest_set_pointer(ctx, 0, app_address());
  guest_set_word(ctx, 1, 1);
  frame.call(App_setMemoryListType);
  const uint64_t table = game_object()->chara_anime_table;
  const int32_t count = guest_read<int32_t>(table);
  const int32_t set = c()->anime_set >= 0 && c()->anime_set < count ? c()->anime_set : 1;
  guest_set_pointer(ctx, 0, ctx->x[21]);
  guest_set_pointer(ctx, 1, table);
  guest_set_word(ctx, 2, guest_read<uint32_t>(table + 4 * static_cast<uint64_t>(1 + set)));
  frame.call(KelAnmCtrl_SetAnimeData);
  guest_set_word(ctx, 0, static_cast<uint32_t>(c()->image_slot + kCharaTexture));
  frame.call(GetTexture);
  guest_set_pointer(ctx, 2, guest_pointer(ctx, 0));
  guest_set_pointer(ctx, 0, ctx->x[21]);
  guest_set_word(ctx, 1, 0);
  frame.call(KelAnmCtrl_SetImageList);
  guest_set_pointer(ctx, 0, ctx->x[21]);
  guest_set_word(ctx, 1, static_cast<uint32_t>(c()->anime_id));
  frame.call(KelAnmCtrl_SetAnimeID);
  const uint8_t speed = speed_byte(field_of(ctx->x[19])->system_data, c()->anime_speed_code);
  guest_ptr<KelAnmCtrl>(ctx->x[21])->speed = static_cast<float>(speed) * kAnimeSpeedUnit;
  guest_set_pointer(ctx, 0, app_address());
  frame.call(App_resetMemoryListType);
}
