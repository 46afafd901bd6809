// The chara, map and view commands of the event scripts: the charas of the
// events (look, speed, position, flags, offsets, animation, scripted
// actions), the map's cells, scroll and settings, and the view.
//
// Safe forms (scripts are the player's data): CHARA_POSITION and
// EVENT_ANIME_CHANGE with an id that no chara has do nothing, and so does
// EVENT_ANIME_CHANGE whose source names no member, party slot or chara;
// a chara without an image slot reads image -1, palette 0; CHARA_ACTION
// stores at most the chara's 32 commands; MAP_SCROLL changes only a layer
// the map has; MAP_WRITE skips cells outside the map and layers without
// cells or attribute bytes.
#include "game/field/script_charas.h"

#include <algorithm>
#include <initializer_list>

#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_anime.guest.h"
#include "game/field/chara_commands.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_party.guest.h"
#include "game/field/field_save.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_records.h"
#include "game/field/script_interpreter.guest.h"
#include "game/field/view_modes.guest.h"
#include "game/field/view_modes.h"
#include "runtime/arith.h"
#include "runtime/image.h"

using engine::call_args;

namespace {

constexpr int32_t kPlayerIdByte = 11, kLowestSpeedByte = 50, kSpeedBoundByte = 52, kAnimeSpeedByte = 286;
constexpr int32_t kCellPixels = 32;
constexpr int32_t kCharaCommandSlots = 32;
constexpr int32_t kAnimeCommand = 144;
constexpr uint32_t kShownFlag = 0x400, kSolidFlag = 0x40;
constexpr int32_t kAttributeLayers = 3;

uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

uint64_t call(ScriptCommand& c, GuestFn fn, std::initializer_list<uint64_t> args) {
  return call_args(c.frame, c.ctx, fn, args);
}
bool yes(ScriptCommand& c, GuestFn fn, std::initializer_list<uint64_t> args) { return (call(c, fn, args) & 0xff) != 0; }

int32_t indirect(const ScriptCommand& c, bool on, int32_t v) {
  if (!on) return v;
  return v >= 0 && v < 32 ? c.f()->vars_v2[v] : 0;
}

uint64_t chara_of_id(ScriptCommand& c, int32_t id) {
  return call(c, FieldClass_GetCharaOfEventID, {c.field(), word(id)});
}
FieldChara* chara(uint64_t at) { return guest_ptr<FieldChara>(at); }

// The chara of the id, or the diagnostic with the id and 0.
uint64_t chara_or_diagnose(ScriptCommand& c, int32_t id, uint64_t format) {
  const uint64_t at = chara_of_id(c, id);
  if (at == 0) call(c, GameClass_sprintf, {game_address(), guest_image_addr(format), word(id)});
  return at;
}

// Image and palette of a chara image record; none for a slot outside the table.
struct ImageInfo {
  int32_t image, palette;
};
ImageInfo image_info(ScriptCommand& c, int32_t slot) {
  if (slot < 0 || slot >= 64) return {-1, 0};
  const uint64_t at = call(c, FieldClass_GetCharaImageInfo, {c.field(), word(slot)});
  return {guest_read<int32_t>(at), guest_read<int32_t>(at + 4)};
}

}  // namespace

void script_map_name(ScriptCommand& c) {
  if (c.line.b(1) != 0) c.f()->map_no = c.line.w(2);
  c.f()->map_name_flag = 1;
}

void script_look_chara_change(ScriptCommand& c) {
  int32_t* p = guest_ptr<int32_t>(call(c, FieldClass_GetScriptWorkParams, {c.field()}));
  p[0] = indirect(c, (c.line.b(1) & 1) != 0, c.line.b(2));
  const uint64_t at = chara_of_id(c, p[0]);
  if (at != 0) call(c, FieldClass_SetLookChara, {c.field(), at});
}

// 0xFF the party's walking speed, 0x80-0xFE a fixed speed as written, below
// that a speed code inside the system's range; the player chara's animation
// speed follows.
void script_chara_speed(ScriptCommand& c) {
  const int32_t id = c.line.b(1), s = c.line.b(2);
  const uint64_t at = chara_or_diagnose(c, id, field_image::kSpeedCharaFormat);
  if (at == 0) return;
  const FieldClass* f = c.f();
  const bool player = id == view_modes::system_byte(f, kPlayerIdByte);
  if (s == 0xFF) {
    chara(at)->speed_code = -1;
    if (!player) return;
    game_object()->player_anime_speed = view_modes::system_byte(f, kAnimeSpeedByte);
    game_object()->player_anime_speed =
        static_cast<int32_t>(call(c, FieldClass_CalcCharaAnimeSpeed, {c.field(), word(-1)}));
    return;
  }
  chara(at)->speed_code = s >= 0x80 ? s
                                    : std::min(std::max(s, view_modes::system_byte(f, kLowestSpeedByte)),
                                               arm::sub(view_modes::system_byte(f, kSpeedBoundByte), 1));
  if (player)
    game_object()->player_anime_speed =
        static_cast<int32_t>(call(c, FieldClass_CalcCharaAnimeSpeed, {c.field(), word(chara(at)->speed_code)}));
}

// Operands id, layer, x, y, direction and height (P0-P5); the given set
// says which of the last five replace the chara's own.
void script_chara_position(ScriptCommand& c) {
  int32_t* p = guest_ptr<int32_t>(call(c, FieldClass_GetScriptWorkParams, {c.field()}));
  const uint32_t mask = c.line.b(2);
  for (int32_t i = 0; i < 6; ++i) p[i] = indirect(c, ((mask >> i) & 1) != 0, c.line.b(3 + i));
  const uint64_t at = chara_of_id(c, p[0]);
  if (at == 0) return;
  const uint32_t given = c.line.b(1);
  const FieldChara* ch = chara(at);
  int32_t layer = p[1], x = p[2], y = p[3], dir = p[4], height = p[5];
  if ((given & 0x01) == 0) layer = ch->layer;
  if ((given & 0x02) == 0) x = ch->cell_x;
  if ((given & 0x04) == 0) y = ch->cell_y;
  if ((given & 0x08) == 0) dir = ch->move_dir;
  if ((given & 0x10) == 0) height = arm::div(ch->pixel_z, kCellPixels);
  const FieldClass* f = c.f();
  x = std::min(std::max(x, 0), arm::sub(static_cast<int32_t>(f->map_width), 1));
  y = std::min(std::max(y, 0), arm::sub(static_cast<int32_t>(f->map_height), 1));
  call(c, FieldClass_SetCharaPosition_z, {c.field(), at, word(layer), word(x), word(y), word(dir), word(height)});
}

// CHARA_VISIBLE and CHARA_HIT: one chara flag on or off.
void script_chara_flag(ScriptCommand& c) {
  const bool visible = c.opcode == 33;
  const uint64_t at =
      chara_or_diagnose(c, c.line.b(1), visible ? field_image::kVisibleCharaFormat : field_image::kHitCharaFormat);
  if (at == 0) return;
  call(c, FieldClass_SetCharaFlags, {c.field(), at, visible ? kShownFlag : kSolidFlag, c.line.b(2) != 0 ? 1u : 0u});
}

void script_chara_offset(ScriptCommand& c) {
  const uint64_t at = chara_or_diagnose(c, c.line.b(1), field_image::kOffsetCharaFormat);
  if (at == 0) return;
  if (c.opcode == 34) {
    chara(at)->draw_offset_x = c.line.w(2);
  } else {
    chara(at)->draw_offset_y = c.line.w(2);
  }
}

// Bits 8-18 of the selection word choose chara flags 0x1-0x400, bits 19-29
// their values; each set bit of its low byte takes one byte from offset 7.
void script_chara_param_change(ScriptCommand& c) {
  const int32_t id = indirect(c, (c.line.b(1) & 1) != 0, c.line.b(2));
  const uint64_t at = chara_or_diagnose(c, id, field_image::kParamCharaFormat);
  if (at == 0) return;
  const uint32_t f = static_cast<uint32_t>(c.line.d(3));
  for (uint32_t n = 0; n <= 10; ++n) {
    if (((f >> 8 >> n) & 1) == 0) continue;
    call(c, FieldClass_SetCharaFlags, {c.field(), at, 1u << n, (f >> 19 >> n) & 1});
  }
  int64_t k = 7;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    if (((f >> bit) & 1) == 0) continue;
    const int32_t v = c.line.b(k++);
    FieldChara* ch = chara(at);
    switch (bit) {
      case 0:
        ch->move_type = v;
        break;
      case 1:
        ch->speed_code = v;
        break;
      case 2:
        ch->frequency_code = v;
        break;
      case 3:
        call(c, FieldClass_SetCharaLookDir, {c.field(), at, word(v), (f >> 16) & 1});
        break;
      case 4:
        ch->anime_speed_code = v;
        break;
      case 5:
        ch->spare_param = v;
        break;
      case 6:
        ch->image_kind = v;
        break;
      default:
        ch->alpha_level = v;
        break;
    }
  }
}

// The chara's animation set, image, palette and type from one of four
// sources, the change set keeping the chara's own where its bit is clear.
void script_event_anime_change(ScriptCommand& c) {
  int32_t* p = guest_ptr<int32_t>(call(c, FieldClass_GetScriptWorkParams, {c.field()}));
  const uint32_t mask = c.line.b(3);
  for (int32_t i = 0; i < 5; ++i) p[i] = indirect(c, ((mask >> i) & 1) != 0, c.line.b(4 + i));
  const int32_t v1 = p[1], v2 = p[2], v3 = p[3], v4 = p[4];
  const uint64_t at = chara_of_id(c, p[0]);
  if (at == 0) return;
  int32_t set = 0, image = 0, palette = 0, type = 0;
  const uint32_t source = c.line.b(1);
  if (source < field_image::kAnimeSourceCount) {
    const uint64_t entry = field_image::kAnimeSources + 2 * uint64_t{source};
    const uint16_t handler = guest_read<uint16_t>(guest_image_addr(entry));
    auto from_member = [&](uint64_t record) {
      const MEMBER_STATUS* m = guest_ptr<MEMBER_STATUS>(record);
      set = m->start_byte;
      image = static_cast<int16_t>(m->summary_index);
      palette = m->summary_byte;
      type = chara(at)->anime_id;
    };
    switch (handler) {
      case field_image::kAnimeGiven:
        set = v1, image = v2, palette = v3, type = v4;
        break;
      case field_image::kAnimeMember:
        if (v1 < 0 || v1 >= kMemberRecords) return;
        from_member(guest_addr(&game_object()->members[v1]));
        break;
      case field_image::kAnimeParty: {
        const uint64_t m = call(c, GameClass_GetPartyMemberData, {game_address(), word(v1)});
        if (m == 0) return;
        from_member(m);
        break;
      }
      case field_image::kAnimeChara: {
        const uint64_t other = chara_of_id(c, v1);
        if (other == 0) return;
        const ImageInfo info = image_info(c, chara(other)->image_slot);
        image = info.image;
        palette = info.palette;
        set = chara(other)->anime_set;
        type = chara(other)->anime_id;
        break;
      }
      default:
        guest_fatal_jump_table(c.ctx, entry, handler);
    }
  }
  const uint32_t change = c.line.b(2);
  const ImageInfo own = image_info(c, chara(at)->image_slot);
  if ((change & 1) == 0) set = chara(at)->anime_set;
  if ((change & 2) == 0) image = own.image;
  if ((change & 4) == 0) palette = own.palette;
  if ((change & 8) == 0) type = chara(at)->anime_id;
  call(c, FieldClass_LoadCharaImage, {c.field(), at, word(image), word(palette)});
  call(c, FieldClass_SetCharaCommand, {c.field(), at, word(kAnimeCommand), 0});
  chara(at)->anime_set = set;
  chara(at)->anime_id = type;
  chara(at)->anime_base = static_cast<int32_t>(call(c, FieldClass_CharaAnimeTypeToTop, {c.field(), word(type)}));
  const int32_t dir = static_cast<int32_t>(call(c, FieldClass_CharaAnimeTypeToDir, {c.field(), word(type)}));
  chara(at)->face_dir = dir;
  chara(at)->shown_dir = dir;
  call(c, FieldClass_SetCharaAnimeControl, {c.field(), at});
  call(c, FieldClass_UpdateCharaAnimeChanged, {c.field(), at});
}

// The chara runs the listed commands as an action of this event.
void script_chara_action(ScriptCommand& c) {
  const uint32_t flags = c.line.b(3);
  const int32_t id = indirect(c, (flags & 4) != 0, c.line.b(1));
  const uint64_t at = chara_of_id(c, id);
  if (at == 0) return;
  call(c, FieldClass_InitCharaCommands, {c.field(), at});
  const int32_t n = std::min<int32_t>(c.line.b(4), kCharaCommandSlots);
  const uint64_t list = call(c, FieldClass_GetCharaCommands, {c.field(), at});
  for (int32_t k = 0; k < n; ++k) guest_write<int32_t>(list + 4 * static_cast<uint64_t>(k), c.line.b(5 + k));
  call(c, FieldClass_SetCharaEventActionStart,
       {c.field(), at, word(c.r()->id), c.line.b(2), (flags & 3) << 12, word(n)});
}

// The layer's drift speeds in 1/4096 pixel a step: a signed whole part and
// a fraction byte.
void script_map_scroll(ScriptCommand& c) {
  const int32_t layer = c.line.b(1);
  const FieldClass* f = c.f();
  if (f->scroll_infos == 0 || layer >= f->layer_count) return;
  FieldScrollInfo* s = guest_ptr<FieldScrollInfo>(f->scroll_infos) + layer;
  s->speed_x = arm::shl(c.line.s8(2), 12) | (int32_t{c.line.b(3)} << 4);
  s->speed_y = arm::shl(c.line.s8(4), 12) | (int32_t{c.line.b(5)} << 4);
}

// A rectangle of cells of one layer: chip numbers on layers below 3,
// attribute bytes of layer (layer mod 3) from 3 on.
void script_map_write(ScriptCommand& c) {
  const int32_t w = c.line.b(1), h = c.line.b(2);
  const int32_t* p = script_operands(c, 4, 4);
  const int32_t layer = p[0], x = p[1], y = p[2], value = p[3];
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t k = 0; k < w; ++k) {
      const FieldClass* f = c.f();
      const int64_t cx = int64_t{x} + k, cy = int64_t{y} + r;
      if (cx < 0 || cy < 0 || cx >= int64_t{f->map_width} || cy >= int64_t{f->map_height}) continue;
      const uint64_t i = static_cast<uint64_t>(cy * f->map_width + cx);
      if (layer < kAttributeLayers) {
        if (!yes(c, FieldClass_IsLayerEnable, {c.field(), word(layer)})) continue;
        if (layer < 0 || layer >= c.f()->layer_count) continue;
        const FieldMapLayer* l = guest_ptr<FieldMapLayer>(c.f()->layers) + layer;
        if (l->cells != 0) guest_write<uint16_t>(l->cells + 2 * i, static_cast<uint16_t>(value));
      } else {
        const int32_t a = arm::rem(layer, kAttributeLayers);
        if (!yes(c, FieldClass_IsLayerAttributeEnable, {c.field(), word(a)})) continue;
        if (a >= c.f()->layer_count) continue;
        const FieldMapLayer* l = guest_ptr<FieldMapLayer>(c.f()->layers) + a;
        if (l->floors != 0) guest_write<uint8_t>(l->floors + i, static_cast<uint8_t>(value));
      }
    }
  }
}

void script_encount_bgm_change(ScriptCommand& c) { c.f()->map_param2[0] = c.line.b(1); }
void script_encount_ratio_change(ScriptCommand& c) { c.f()->map_param7[0] = c.line.b(1); }
void script_fog_control(ScriptCommand& c) { c.f()->fog_colour = static_cast<uint32_t>(c.line.d(1)); }

void script_view_mode_change(ScriptCommand& c) { call(c, FieldClass_ChangeViewMode, {c.field()}); }

void script_oblique(ScriptCommand& c) {
  call(c, FieldClass_SetOblique, {c.field(), c.line.b(1), word(c.line.w(2))});
  if (c.line.b(4) != 0 && yes(c, FieldClass_IsObliqueActive, {c.field()}))
    script_preset_request(c, field_image::kObliquePreset, field_image::kNoMode);
}

void script_map_zoom(ScriptCommand& c) {
  call(c, FieldClass_SetMapZoom, {c.field(), word(16 * int32_t{c.line.b(1)} + 2048), word(c.line.w(2))});
  if (c.line.b(4) != 0 && yes(c, FieldClass_IsMapZoomActive, {c.field()}))
    script_preset_request(c, field_image::kZoomPreset, field_image::kNoMode);
}
