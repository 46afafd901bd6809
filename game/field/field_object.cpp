// The field object's life cycle: its one-time reset at boot with the shared
// resources and common events it loads, the scene start that builds the
// on-screen controls and screen primitives, and the scene end that takes
// them, the map, the events and the textures down again.
//
// Outside input: the animation and effect resources and the common events'
// map entry are the player's files. Where a buffer's extent is known (a
// noted file or a live tracked block) its count, offsets and lengths are
// checked against it in 64 bits: a count is cut to the offset words that lie
// inside, and an entry whose data would start or end outside stays empty.
#include <cstring>

#include "game/battle/effect_work.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/encount_effect.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_draw.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_position.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_scene.guest.h"
#include "game/field/field_scene.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_load.guest.h"
#include "game/field/map_release.guest.h"
#include "game/field/map_scroll.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/slide_pad.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

// Numbers of the app's memory lists. The shared resources and shadow controls are set up under
// list 1 and the screen primitives under list 8. ReleaseProcess releases list 4 as a whole, so
// nothing that must outlive a map belongs on it.
constexpr int32_t kSharedMemoryList = 1;
constexpr int32_t kMapMemoryList = 4;
constexpr int32_t kPrimitiveMemoryList = 8;
constexpr int32_t kPrimitives = 8;
// Bounds the chara records, their command lists, the chara animation controls and the shadow
// controls alike, which are all indexed by chara slot.
constexpr int32_t kCharas = 64;
constexpr float kCameraDistance = 386.0f;

// Turns a guest address into a usable pointer. The methods below mostly keep the address and take
// the pointer anew after guest calls.
FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
uint64_t app() { return app_address(); }
uint64_t game() { return game_address(); }

// Reads one unsigned byte, so a result is 0 to 255 and needs no test for negative values. It
// depends on system_data, which Initialize sets before its first use.
uint8_t system_byte(uint64_t self, int n) {
  return guest_read<uint8_t>(field_of(self)->system_data + static_cast<uint64_t>(n));
}

// The guest reader leaves its result in x0, so it must be taken before another guest call replaces
// it.
int32_t buff_word(GuestFrame& frame, GuestContext* ctx, uint64_t data, int32_t at) {
  call_args(frame, ctx, GetBuffToWord, {data, static_cast<uint32_t>(at)});
  return guest_int(ctx, 0);
}

// Selects the memory list for the work that follows. Each use is paired with reset_list once that
// work is done.
void set_list(GuestFrame& frame, GuestContext* ctx, int32_t type) {
  call_args(frame, ctx, App_setMemoryListType, {app(), static_cast<uint32_t>(type)});
}
void reset_list(GuestFrame& frame, GuestContext* ctx) { call_args(frame, ctx, App_resetMemoryListType, {app()}); }

// Does not check k; the caller keeps it within 0 to 63.
uint64_t anime_of(uint64_t self, int k) { return guest_addr(&field_of(self)->chara_anime[k]); }

// KelAnmCtrl::Release on the 64 chara animation controls in slot order.
// The message window reset: all 64 bytes 0, its flags 6.
void reset_message(FieldClass* f) {
  // Overwrites the line and name pointers without freeing them. A caller must release or save them
  // first: InitInit runs ReleaseProcess before this, InitMessageInfo frees the name and puts the
  // lines back.
  f->message = FieldMessageInfo{};
  f->message.flags = 6;
}

// The resource buffer's table: its count cut to the offset words inside a
// known extent. end 0: not known.
struct ResourceTable {
  // Offsets in the table count from data, and end is the address just past the block. With end 0
  // the count is taken as stored and can be zero or negative, so users test for count > 0.
  uint64_t data, end;
  int32_t count;
};

// The buffer starts with a 32-bit count followed by 32-bit offsets. A null buffer gives an empty
// table, which lets LoadResource go through the same path with nothing to load.
ResourceTable resource_table(uint64_t data) {
  ResourceTable t{data, 0, 0};
  if (data == 0) return t;
  uint64_t begin = 0;
  if (!data_extent_of(data, &begin, &t.end)) t.end = 0;
  // Fewer than 4 bytes cannot hold even the count word, so the count stays 0 and nothing is read.
  if (t.end != 0 && (t.end < data || t.end - data < 4)) return t;
  t.count = guest_read<int32_t>(data);
  if (t.end != 0 && t.count > 0) {
    const uint64_t words = (t.end - data) / 4;  // the count word and the offsets inside
    // Entry i needs offsets i and i + 1, so n entries take n + 1 offset words plus the count word.
    // A block of 24 bytes has 6 words and room for 4 entries: a stored count of 10 becomes 4, and
    // the last entry reads words 4 and 5 of the block.
    const uint64_t fit = words >= 2 ? words - 2 : 0;
    if (static_cast<uint64_t>(t.count) > fit) t.count = static_cast<int32_t>(fit);
  }
  return t;
}

// Entry i's start when its data lies inside: o1 > 0, o2 > o1, o2 within a
// known extent; 0 otherwise.
int32_t resource_entry(const ResourceTable& t, int32_t i) {
  // Skips the count word. The entry's own offset is its start and the next entry's offset is its
  // end.
  const uint64_t words = t.data + 4;
  const int32_t o1 = guest_read<int32_t>(words + 4 * static_cast<uint64_t>(i));
  const int32_t o2 = guest_read<int32_t>(words + 4 * static_cast<uint64_t>(i) + 4);
  // Offset 0 is where the count word lies, so it can never be an entry's data and is free to mean
  // "no entry". Equal offsets, such as 40 and 40, are an empty entry and give 0 too.
  if (o1 <= 0 || o2 <= o1) return 0;
  // The end offset is exclusive and may equal the block's size: in a block of 100 bytes the
  // offsets 40 and 100 give 40, while 40 and 104 give 0.
  if (t.end != 0 && static_cast<uint64_t>(o2) > t.end - t.data) return 0;
  return o1;
}

// The 3D view's start values, then the minimap, far background, layer
// animations, scroll and filter reset. The boot reset clears the zoom state
// after its factor by one word, the re-entry reset all of it first.
void reset_view(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool whole_zoom) {
  // Shared by Initialize and InitInit. It reads several system bytes, so system_data must already
  // be set.
  FieldClass* f = field_of(self);
  f->camera_distance = kCameraDistance;
  f->camera_distance2 = kCameraDistance;
  f->follow_height = 0;
  guest_write<int32_t>(guest_addr(&f->follow_height) + 4, 0);  // the int after it
  // The fog colour is built from system bytes 165 to 167 with 255 as the last component; the
  // result is picked up from x0 right after the call.
  call_args(frame, ctx, GameClass_GetColor,
            {game(), system_byte(self, 165), system_byte(self, 166), system_byte(self, 167), 255});
  f = field_of(self);
  f->fog_colour = guest_uint(ctx, 0);
  // Clears the 64 bytes that follow the fog_colour word by position, not by member name. Moving,
  // adding or resizing members after fog_colour changes what is cleared here.
  std::memset(guest_ptr<uint8_t>(self + offsetof(FieldClass, fog_colour) + 4), 0, 64);
  // Has to come before the zoom value is read from the system data below, or the clear would wipe
  // that value again.
  if (whole_zoom) f->map_zoom = FieldViewTransition{};
  f->oblique.value = system_byte(self, 156);
  f->map_zoom.value = buff_word(frame, ctx, field_of(self)->system_data, 163);
  if (!whole_zoom) field_of(self)->map_zoom.start = 0;
  call_args(frame, ctx, FieldClass_InitMiniMap, {self});
  call_args(frame, ctx, FieldClass_InitFar, {self});
  call_args(frame, ctx, FieldClass_InitBGLayerAnime, {self});
  call_args(frame, ctx, FieldClass_InitScrollInfo, {self});
  call_args(frame, ctx, FieldClass_InitScreenFilter, {self});
}

// Positions in the system data, not image or resource numbers: the byte found at each position
// gives the number to use.
constexpr int kShadowImage = 7, kExtraShadowImage = 8, kShadowResource = 9;
constexpr uint32_t kCharaShadowAnime = 1, kExtraShadowAnime = 2;
// Resource slot 3, for example, is texture 114.
constexpr int32_t kResourceTexture = 111;  // resource slot k is texture 111 + k

// The animation data of the shadow resource; 0 when the field holds none.
uint64_t shadow_data(uint64_t self) {
  // The resource number comes from a byte and cannot be negative, so only the upper bound is
  // tested: with 4 shared animations, 3 is the last number accepted. The result is the address of
  // the anm_data member inside that control, not of the control itself.
  const FieldClass* f = field_of(self);
  const int32_t n = system_byte(self, kShadowResource);
  if (f->shared_anime == 0 || n >= f->shared_anime_count) return 0;
  return f->shared_anime + sizeof(KelAnmCtrl) * static_cast<uint64_t>(n) + offsetof(KelAnmCtrl, anm_data);
}

// The texture of the shadow image named by system byte `at`; 0 when it got
// no resource slot.
uint64_t shadow_texture(GuestFrame& frame, GuestContext* ctx, uint64_t self, int at) {
  // The slot number is read as a signed value so that a failed load shows up as negative. Without
  // the test below, -1 would become texture 110, which belongs to no resource slot.
  const int32_t r =
      static_cast<int32_t>(call_args(frame, ctx, FieldClass_LoadResourceImage, {self, system_byte(self, at), 0}));
  if (r < 0) return 0;
  return call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(r + kResourceTexture)});
}

// A shadow control on the data in x21 with the texture in x22.
void bind_shadow(GuestFrame& frame, GuestContext* ctx, uint64_t c, uint32_t anime) {
  // Takes its data and texture from x21 and x22, so LoadShadow must fill both before calling.
  // Texture 0 skips the image step, while the data is passed on even when it is 0.
  call_args(frame, ctx, KelAnmCtrl_SetAnimeData_data, {c, ctx->x[21]});
  if (ctx->x[22] != 0) call_args(frame, ctx, KelAnmCtrl_SetImageList, {c, 0, ctx->x[22]});
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {c, anime});
}

}  // namespace

// Passes no arguments of its own: x0 still holds the field object when Initialize is called. The
// result is true whatever was loaded.
GUEST_NAMED(FieldClass_FieldSceneBoot, "FieldClass::FieldSceneBoot()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(FieldClass_Initialize);
  guest_return_bool(ctx, true);
}

// Brings every part of the field to its start state. The order matters in several places:
// system_data before whatever reads it, InitResourceInfo before LoadResource, and InitChara before
// InitPlayer.
GUEST_NAMED(FieldClass_Initialize, "FieldClass::Initialize()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  FieldClass* f = field_of(self);
  f->battle_map = -1;
  f->map_change = FieldMapChangeRecord{};
  // Set this early because LoadCommonEvent, reset_view and InitChara below all read the system
  // data through this pointer.
  f->system_data = game_object()->system_data_source;
  f->image_kind_table = game_object()->field_table;
  f->mode = f->prev_mode = f->next_mode = 0;
  f->mode_steps = f->mode_param = f->next_mode_param = 0;
  f->init_steps = f->main_steps = 0;
  call_args(frame, ctx, FieldClass_InitFlags, {self});
  call_args(frame, ctx, FieldClass_InitVariables, {self});
  call_args(frame, ctx, FieldClass_InitEffectInfos, {self});
  f = field_of(self);
  f->encount_kind = f->encount_step = f->encount_flash = f->encount_flags = f->encount_spare = 0;
  f->encount_effect = 0;
  std::memset(f->reserved4, 0, sizeof f->reserved4);
  // The length and flags get their defaults only after the block above has zeroed the encounter
  // fields; the other way round the flags would end up 0.
  f->encount_length = kEncountDefaultLength;
  f->encount_flags = kEncountDefaultFlags;
  call_args(frame, ctx, FieldClass_InitTimerInfo, {self});
  call_args(frame, ctx, FieldClass_InitFadeInfo, {self});
  call_args(frame, ctx, FieldClass_InitShakeInfo, {self});
  // The 64 chara shadow controls and the extra one are only initialised here. Their animation data
  // and images are bound later by LoadShadow, on each entry into mode Init.
  set_list(frame, ctx, kSharedMemoryList);
  for (int k = 0; k < kCharas; ++k)
    call_args(frame, ctx, KelAnmCtrl_Initialize, {guest_addr(&field_of(self)->shadow_anime[k])});
  call_args(frame, ctx, KelAnmCtrl_Initialize, {guest_addr(&field_of(self)->shadow_extra)});
  reset_list(frame, ctx);
  // Frees the old resource tables and empties the slots, so it must run before LoadResource;
  // afterwards it would free the tables just loaded.
  call_args(frame, ctx, FieldClass_InitResourceInfo, {self});
  call_args(frame, ctx, FieldClass_LoadResource, {self});
  call_args(frame, ctx, FieldClass_InitEvent, {self});
  f = field_of(self);
  f->trigger_count = 0;
  for (FieldTrigger& t : f->triggers) t = FieldTrigger{};
  call_args(frame, ctx, FieldClass_LoadCommonEvent, {self});
  f = field_of(self);
  f->layers = 0;
  f->money_window_shown = f->map_name_flag = 0;
  f->encounter_zones = 0;
  f->map_param7[0] = f->map_param7[1] = 0;
  f->map_param3 = f->map_param5 = f->map_param4 = f->map_param6 = 0;
  f->map_param2[0] = f->map_param2[1] = 0;
  f->view_mode = f->requested_view_mode = 0;
  f->chip_images[0] = FieldChipImage{-1, {0, 0, 0}};
  f->chip_images[1] = FieldChipImage{-1, {0, 0, 0}};
  std::memset(f->chip_attr_headers, 0, sizeof f->chip_attr_headers);
  f->chip_table = 0;
  f->map_flags = 0;
  f->current_map = 0;
  f->battle_map = -1;
  f->map_width = f->map_height = f->outside_chip = f->map_colour = 0;
  f->map_no = 0;
  f->encounter_count = 0;
  f->layer_count = 0;
  f->map_param1[0] = f->map_param1[1] = 0;
  // The boot form of the view reset: the zoom is not cleared as a whole before its value is set.
  reset_view(frame, ctx, self, false);
  set_list(frame, ctx, kSharedMemoryList);
  call_args(frame, ctx, FieldClass_ReleaseCharaAnime, {self});
  reset_list(frame, ctx);
  call_args(frame, ctx, FieldClass_InitChara, {self});
  call_args(frame, ctx, FieldClass_InitPlayer, {self, 0, 0, 0, 0});
  reset_message(field_of(self));
  call_args(frame, ctx, FieldClass_InitSelectInfo, {self});
  call_args(frame, ctx, FieldClass_InitSentence, {self});
  call_args(frame, ctx, FieldClass_InitSentenceInfo, {self});
  call_args(frame, ctx, FieldClass_InitScriptButton, {self});
  f = field_of(self);
  f->suspend_saved = 0;
  f->countdown_on = 0;
  f->countdown = f->countdown_total = 0;
  f->mode_spare = 0;
  // Two consecutive floats, the width first and the height 4 bytes after it.
  const uint64_t view = field_role(FieldRole::kViewSize);
  f->view_width = guest_read<float>(view);
  f->view_height = guest_read<float>(view + 4);
}

// Each count is set to 0 before its table is freed, so a count never speaks for a table that is
// already gone.
GUEST_NAMED(FieldClass_InitResourceInfo, "FieldClass::InitResourceInfo()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldClass* f = field_of(ctx->x[19]);
  f->shared_anime_count = 0;
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, shared_anime));
  field_of(ctx->x[19])->shared_effect_count = 0;
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, shared_effects));
  f = field_of(ctx->x[19]);
  // Each slot carries its own number and is otherwise empty.
  for (int32_t k = 0; k < 16; ++k) f->resource_slots[k] = FieldResourceSlot{k, {0, 0}, 0};
}

// Both resources share one table layout but are stored differently: the animation controls lie
// side by side in one array, whereas shared_effects is an array of pointers to effect controls
// allocated one by one.
GUEST_NAMED(FieldClass_LoadResource, "FieldClass::LoadResource()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  set_list(frame, ctx, kSharedMemoryList);
  const ResourceTable a = resource_table(game_object()->field_resource1);
  field_of(ctx->x[19])->shared_anime_count = a.count;
  if (a.count > 0) {
    // The allocator takes a 32-bit size, so the product is formed in 64 bits and anything above
    // INT32_MAX counts as a failed allocation instead of wrapping to a small or negative size.
    const int64_t bytes = int64_t{a.count} * static_cast<int64_t>(sizeof(KelAnmCtrl));
    ctx->x[20] = bytes > INT32_MAX ? 0 : engine::call_game_malloc(frame, ctx, static_cast<int32_t>(bytes));
    field_of(ctx->x[19])->shared_anime = ctx->x[20];
    // Without a table the count goes back to 0, so a reader that trusts the count does not index a
    // null pointer. The loop below is skipped as well.
    if (ctx->x[20] == 0) field_of(ctx->x[19])->shared_anime_count = 0;
    for (int32_t i = 0; ctx->x[20] != 0 && i < a.count; ++i) {
      const uint64_t c = ctx->x[20] + static_cast<uint64_t>(i) * sizeof(KelAnmCtrl);
      call_args(frame, ctx, KelAnmCtrl_Initialize, {c});
      // An entry without usable data keeps its initialised control, so the numbers of the entries
      // after it do not shift. The setter is given the buffer's start and the offset into it.
      const int32_t o1 = resource_entry(a, i);
      if (o1 != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeData, {c, a.data, static_cast<uint32_t>(o1)});
    }
  }
  const ResourceTable e = resource_table(game_object()->field_resource2);
  field_of(ctx->x[19])->shared_effect_count = e.count;
  if (e.count > 0) {
    // The table holds 8-byte pointers: 268435455 entries still fit the 32-bit size, one more gives
    // 2147483648 and is refused.
    const int64_t bytes = int64_t{e.count} * 8;
    ctx->x[20] = bytes > INT32_MAX ? 0 : engine::call_game_malloc(frame, ctx, static_cast<int32_t>(bytes));
    field_of(ctx->x[19])->shared_effects = ctx->x[20];
    if (ctx->x[20] == 0) field_of(ctx->x[19])->shared_effect_count = 0;
    for (int32_t i = 0; ctx->x[20] != 0 && i < e.count; ++i) {
      ctx->x[21] = engine::call_game_malloc(frame, ctx, static_cast<int32_t>(sizeof(KelEfcCtrl)));
      call_args(frame, ctx, KelEfcCtrl_Initialize, {ctx->x[21]});
      const int32_t o1 = resource_entry(e, i);
      if (o1 != 0) call_args(frame, ctx, KelEfcCtrl_SetEffectData, {ctx->x[21], e.data, static_cast<uint32_t>(o1)});
      // The pointer is stored even when the entry had no data, so position i in the table always
      // stands for entry i of the resource.
      guest_write<uint64_t>(ctx->x[20] + 8 * static_cast<uint64_t>(i), ctx->x[21]);
    }
  }
  reset_list(frame, ctx);
}

// Loads the events shared by all maps from one map's buffer, whose number is the word at 141 in
// the system data. The buffer's first long, s, is an offset: the event count is the byte at s + 4
// and the event data starts at s + 5. With s = 100 these are 104 and 105.
GUEST_NAMED(FieldClass_LoadCommonEvent, "FieldClass::LoadCommonEvent()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t m = buff_word(frame, ctx, field_of(ctx->x[19])->system_data, 141);
  ctx->x[20] = call_args(frame, ctx, GameClass_ReadBuffPackAndHeaderMap, {game(), static_cast<uint32_t>(m)});
  // Both stay 0 when the map could not be read, which leaves no common events and skips the
  // parsing below.
  int32_t n = 0, s = 0;
  if (ctx->x[20] != 0) {
    call_args(frame, ctx, GetBuffToLong, {ctx->x[20], 0});
    s = guest_int(ctx, 0);
    uint64_t begin = 0, end = 0;
    const bool bounded = data_extent_of(ctx->x[20], &begin, &end);
    // Widened to 64 bits before adding, so an offset close to INT32_MAX does not wrap. In a buffer
    // of known extent, a position before its start or past its end leaves the count at 0.
    const int64_t at = int64_t{s} + 4;
    if (!bounded || (at >= 0 && static_cast<uint64_t>(at) < end - ctx->x[20]))
      n = guest_read<uint8_t>(ctx->x[20] + static_cast<uint64_t>(at));
  }
  field_of(ctx->x[19])->common_event_count = n;
  // The count comes from a single byte, so n is at most 255 and the sizes here cannot overflow.
  // The three tables run in parallel: for event i one holds its lines, one its line count and one
  // the pointer to its 64-byte header row.
  const uint64_t lines = engine::call_game_malloc(frame, ctx, 8 * n);
  field_of(ctx->x[19])->common_lines = lines;
  const uint64_t counts = engine::call_game_malloc(frame, ctx, 4 * n);
  field_of(ctx->x[19])->common_line_counts = counts;
  ctx->x[21] = engine::call_game_malloc(frame, ctx, 8 * n);
  field_of(ctx->x[19])->common_headers = ctx->x[21];
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t row = engine::call_game_malloc(frame, ctx, 64);
    guest_write<uint64_t>(ctx->x[21] + 8 * static_cast<uint64_t>(i), row);
  }
  if (ctx->x[20] != 0) {
    const FieldClass* f = field_of(ctx->x[19]);
    call_args(frame, ctx, FieldClass_LoadEventData,
              {ctx->x[19], ctx->x[20], static_cast<uint32_t>(arm::add(s, 5)), f->common_headers, f->common_lines,
               f->common_line_counts, static_cast<uint32_t>(n)});
    // This method owns the map buffer and gives it back once LoadEventData has filled the tables;
    // nothing may use the buffer after this point.
    engine::call_game_free(frame, ctx, ctx->x[20]);
  }
}

// Resets all 64 records to a standing start state taken from the system data, then makes record 0
// the player. Only records and command lists are reset; Initialize releases the chara animations
// before calling it.
GUEST_NAMED(FieldClass_InitChara, "FieldClass::InitChara()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] < kCharas; ++ctx->x[20]) {
    const uint64_t self = ctx->x[19];
    const int32_t k = static_cast<int32_t>(ctx->x[20]);
    FieldClass* f = field_of(self);
    // The old slot number must be read before the record is cleared, because it decides which
    // command list is emptied. Record 5 with slot 9 empties list 9; with slot -1 or 70 it empties
    // its own list 5.
    const int32_t old_slot = f->charas[k].slot;
    // A slot restored from outside indexes the command lists by the record's own number.
    const int32_t list = old_slot >= 0 && old_slot < kCharas ? old_slot : k;
    std::memset(f->chara_commands[list], 0, sizeof f->chara_commands[list]);
    FieldChara& c = f->charas[k];
    c = FieldChara{};
    c.event_index = -1;
    c.slot = k;
    c.event_action_id = -1;
    c.anime_type = 1;
    c.event_id = -1;
    c.image_slot = -1;
    // The current, default and base speed all start from the same system byte, so a later return
    // to the default changes nothing until a script sets another speed.
    c.speed_code = c.default_speed_code = c.base_speed_code = system_byte(self, 53);
    c.frequency_code = c.default_frequency_code = system_byte(self, 65);
    c.alpha_level = system_byte(self, 89);
    c.anime_speed_code = system_byte(self, 73);
    c.spare_param = system_byte(self, 81);
    c.flags = 0x443;
    c.pixel_x = c.pixel_y = 16;
    c.layer = c.cell_x = c.cell_y = c.pixel_z = 0;
    // Packs the zero cell position into one word, returned in x0. It is stored below through a
    // pointer taken after the call.
    call_args(frame, ctx, FieldClass_CompressPosition_turns, {self, 0, 0, 0, 0, 0});
    FieldChara& d = field_of(self)->charas[k];
    d.position = guest_int(ctx, 0);
    d.move_dir = 1;
    d.mapped_dir = 1;
    if ((d.flags & kCharaFlagFixedDir) == 0) {
      // Copies the facing before it is set to 1, so shown_dir keeps the cleared record's value and
      // differs from face_dir until it is next updated. Swapping the two lines would make them
      // equal.
      d.shown_dir = d.face_dir;
      d.face_dir = 1;
    }
  }
  FieldClass* f = field_of(ctx->x[19]);
  f->player_chara = guest_addr(&f->charas[0]);
  // The loop has just set slot 0 for record 0, so the player normally gets animation control 0;
  // the range test keeps the index inside the 64 controls.
  const int32_t slot = f->charas[0].slot;
  f->player_anime = anime_of(ctx->x[19], slot >= 0 && slot < kCharas ? slot : 0);
}

GUEST_NAMED(FieldClass_InitMessageInfo, "FieldClass::InitMessageInfo()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, message.name));
  FieldClass* f = field_of(ctx->x[19]);
  // Read after the free on purpose: the name put back below is whatever the free left in the
  // member. Saving it earlier would restore the pointer that was just freed.
  const uint64_t lines = f->message.lines, name = f->message.name;
  reset_message(f);
  f->message.lines = lines;  // the line table pointer is not part of the cleared block
  f->message.name = name;
}

// Builds what lives as long as the field scene: the main widget with the slide pad and two
// buttons, an empty choice widget and the screen primitives. FieldSceneEnd is its counterpart and
// takes down both widgets and the primitives.
GUEST_FUNCTION(FieldClass_FieldSceneInit, 0x3af8e4, "FieldClass::FieldSceneInit()") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = engine::call_new(frame, ctx, sizeof(MenuWidget));
  call_args(frame, ctx, MenuWidget_ctor, {ctx->x[20]});
  field_of(ctx->x[19])->widget = ctx->x[20];
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});
  ctx->x[21] = engine::call_new(frame, ctx, sizeof(JobsMenuSlidePad));
  call_args(frame, ctx, JobsMenuSlidePad_ctor, {ctx->x[21], 0, 0, 640, 384});
  field_of(ctx->x[19])->slide_pad = ctx->x[21];
  guest_ptr<MenuItem>(ctx->x[21])->id = 1;
  guest_ptr<MenuItem>(ctx->x[21])->catch_all_touches = 1;
  // The pad and the buttons are reached through this widget as well as through their own field
  // members. FieldSceneEnd finalizes and deletes the widget and does not delete these items one by
  // one.
  call_args(frame, ctx, MenuWidget_AddItem, {field_of(ctx->x[19])->widget, ctx->x[21]});

  // The save button ends at x 532 however wide its caption is.
  ctx->x[21] = call_args(frame, ctx, GameClass_GetSystemMessage, {game(), 32});
  const int32_t f = static_cast<int32_t>(
      call_args(frame, ctx, KelGraphics3D_GetStringWidth, {game_object()->graphics, ctx->x[21]}) & 0xffffffffu);
  // Captions up to 84 wide share a fixed button of 96 at x 436. Wider ones get 16 of padding and
  // grow to the left: a caption of 100 gives width 116 at x 416, and both forms end at 532.
  const int32_t width = f <= 84 ? 96 : arm::add(f, 16);
  const int32_t x = f <= 84 ? 436 : arm::sub(516, f);
  ctx->x[20] = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
  // The first eight arguments go in registers x0 to x7 and the ninth, 40, goes on the stack, hence
  // the separate list.
  engine::call_args_stack(frame, ctx, JobsMenuButton_ctor,
                          {ctx->x[20], 3, 3, static_cast<uint32_t>(-1), ctx->x[21], static_cast<uint32_t>(x), 6,
                           static_cast<uint32_t>(width)},
                          {40});
  field_of(ctx->x[19])->pad_buttons[1] = ctx->x[20];
  // Both buttons are created disabled and invisible, so neither shows up until other code turns it
  // on.
  guest_ptr<MenuItem>(ctx->x[20])->enabled = 0;
  guest_ptr<MenuItem>(ctx->x[20])->visible = 0;
  guest_ptr<JobsMenuButton>(ctx->x[20])->window_alpha = 200;
  call_args(frame, ctx, MenuWidget_AddItem, {field_of(ctx->x[19])->widget, ctx->x[20]});

  ctx->x[21] = call_args(frame, ctx, GameClass_GetSystemMessage, {game(), 443});
  ctx->x[20] = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
  // This button has a fixed place whatever its caption: x 540 to 636, 8 to the right of the save
  // button's end. It is created second but stored as pad_buttons[0].
  engine::call_args_stack(frame, ctx, JobsMenuButton_ctor,
                          {ctx->x[20], 3, 2, static_cast<uint32_t>(-1), ctx->x[21], 540, 6, 96}, {40});
  field_of(ctx->x[19])->pad_buttons[0] = ctx->x[20];
  guest_ptr<MenuItem>(ctx->x[20])->enabled = 0;
  guest_ptr<MenuItem>(ctx->x[20])->visible = 0;
  guest_ptr<JobsMenuButton>(ctx->x[20])->window_alpha = 200;
  call_args(frame, ctx, MenuWidget_AddItem, {field_of(ctx->x[19])->widget, ctx->x[20]});

  field_of(ctx->x[19])->button_delay = 5;
  field_of(ctx->x[19])->touch_handled = 1;
  ctx->x[20] = engine::call_new(frame, ctx, sizeof(MenuWidget));
  call_args(frame, ctx, MenuWidget_ctor, {ctx->x[20]});
  field_of(ctx->x[19])->choice_widget = ctx->x[20];
  call_args(frame, ctx, MenuWidget_Initialize, {ctx->x[20]});

  set_list(frame, ctx, kPrimitiveMemoryList);
  // All eight primitives share one block, so ReleaseOfEnd must release each of them and then free
  // the block once.
  ctx->x[20] = engine::call_game_malloc(frame, ctx, kPrimitives * static_cast<int32_t>(sizeof(KelPrimitive)));
  field_of(ctx->x[19])->primitives = ctx->x[20];
  for (int k = 0; k < kPrimitives; ++k)
    call_args(frame, ctx, KelPrimitive_Init, {ctx->x[20] + k * sizeof(KelPrimitive), 4, 1, 0xCCC});
  FieldClass* fc = field_of(ctx->x[19]);
  fc->drawn_fade = FieldFadeInfo{};
  fc->control_steps = 0;
  reset_list(frame, ctx);
}

// Takes down the script buttons and the list control while both widgets still exist, then the
// widgets, then everything in ReleaseOfEnd. Pointers are tested first and zeroed after, so a
// control that was never made, or is already gone, is skipped.
GUEST_NAMED(FieldClass_FieldSceneEnd, "FieldClass::FieldSceneEnd()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, FieldClass_ReleaseScriptButton, {ctx->x[19]});
  if (field_of(ctx->x[19])->list_control != 0) {
    call_args(frame, ctx, JobsMenuListControl_Release, {field_of(ctx->x[19])->list_control});
    field_of(ctx->x[19])->list_control = 0;
  }
  ctx->x[20] = field_of(ctx->x[19])->choice_widget;
  if (ctx->x[20] != 0) {
    call_args(frame, ctx, MenuWidget_Clear, {ctx->x[20]});
    call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
    // Mirrors the creation, where memory and constructor were separate calls: the destructor runs
    // first and the delete then returns the memory.
    call_args(frame, ctx, MenuWidget_dtor, {ctx->x[20]});
    engine::call_delete(frame, ctx, ctx->x[20]);
    field_of(ctx->x[19])->choice_widget = 0;
  }
  ctx->x[20] = field_of(ctx->x[19])->widget;
  if (ctx->x[20] != 0) {
    call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
    call_args(frame, ctx, MenuWidget_dtor, {ctx->x[20]});
    engine::call_delete(frame, ctx, ctx->x[20]);
    field_of(ctx->x[19])->widget = 0;
  }
  call_args(frame, ctx, FieldClass_ReleaseOfEnd, {ctx->x[19]});
}

GUEST_NAMED(FieldClass_ReleaseOfEnd, "FieldClass::ReleaseOfEnd()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = field_of(ctx->x[19])->primitives;
  // Zero when the scene was never started or has already been taken down; the rest of the release
  // still runs.
  if (ctx->x[20] != 0) {
    for (int k = 0; k < kPrimitives; ++k)
      call_args(frame, ctx, KelPrimitive_Release, {ctx->x[20] + k * sizeof(KelPrimitive)});
    engine::call_game_free(frame, ctx, ctx->x[20]);
    field_of(ctx->x[19])->primitives = 0;
  }
  call_args(frame, ctx, FieldClass_ReleaseProcess, {ctx->x[19]});
  call_args(frame, ctx, FieldClass_ReleaseEffect, {ctx->x[19]});
  call_args(frame, ctx, FieldClass_FieldImageDispose, {ctx->x[19]});
}

// Runs at the end of the scene and also at every entry into mode Init, so each release called here
// has to cope with having nothing to release. The script buttons, for one, are already released
// when FieldSceneEnd gets here.
GUEST_NAMED(FieldClass_ReleaseProcess, "FieldClass::ReleaseProcess()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  call_args(frame, ctx, FieldClass_ReleaseScriptButton, {self});
  call_args(frame, ctx, FieldClass_ReleaseMap, {self});
  call_args(frame, ctx, FieldClass_ReleaseEvent, {self});
  call_args(frame, ctx, FieldClass_ReleaseCharaAnime, {self});
  call_args(frame, ctx, FieldClass_ReleaseFar, {self});
  call_args(frame, ctx, FieldClass_ReleaseBGLayerAnime, {self});
  call_args(frame, ctx, FieldClass_ReleaseScreenFilter, {self});
  call_args(frame, ctx, FieldClass_ReleaseMessageInfo, {self});
  call_args(frame, ctx, FieldClass_ReleaseSentence, {self});
  // Last on purpose: the releases above may still work on blocks of this list, which are gone once
  // the whole list is released.
  call_args(frame, ctx, App_releaseMemoryList, {app(), kMapMemoryList});
}

// Computes the address without checking the index, so the caller must keep it within 0 to 63. The
// records lie inside the field object, so the result is never a separate allocation to free.
GUEST_NAMED(FieldClass_GetChara, "FieldClass::GetChara(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int64_t n = guest_int(ctx, 1);
  guest_return_pointer(ctx, self + offsetof(FieldClass, charas) + static_cast<uint64_t>(n) * sizeof(FieldChara));
}

// Only view mode 1 counts as 3D; every other value, including numbers above 1, is treated as flat.
GUEST_NAMED(FieldClass_IsViewMode3D, "FieldClass::IsViewMode3D()") {
  guest_return_bool(ctx, field_of(guest_pointer(ctx, 0))->view_mode == 1);
}

namespace field_draw {

// Nearest needs both conditions: the same flagged texture is drawn linear as soon as the view mode
// is not 1. The texture is read at once, so it must not be null.
uint32_t texture_filter(uint64_t texture, int32_t view_mode) {
  return guest_ptr<KelTexture>(texture)->nearest_flag != 0 && view_mode == 1 ? kGlNearest : kGlLinear;
}

}  // namespace field_draw

// The filter follows the game's field: nearest for a texture that asks for it in the 3D view.
GUEST_NAMED(BindFieldTexture, "BindFieldTexture(KelGraphics3D*, KelTexture*)") {
  const uint64_t g = guest_pointer(ctx, 0), t = guest_pointer(ctx, 1);
  // A null texture or one without an image returns before the bind, which leaves the previously
  // bound texture in place.
  if (t == 0 || guest_ptr<KelTexture>(t)->image_width == 0) return;
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = t;
  call_args(frame, ctx, KelGraphics3D_BindTexture, {g, t});
  // The view mode is read from the game's own field because the caller passes only the graphics
  // and the texture. One filter is used for both filter arguments.
  const uint32_t filter = field_draw::texture_filter(ctx->x[19], game_object()->field.view_mode);
  call_args(frame, ctx, KelTexture_SetInterpolateFilter, {ctx->x[19], filter, filter});
}

// Sets the filter without binding the texture and without the null test of BindFieldTexture, so it
// needs a valid texture.
GUEST_NAMED(SetFieldTextureFilter, "SetFieldTextureFilter(KelTexture*)") {
  const uint64_t t = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t filter = field_draw::texture_filter(t, game_object()->field.view_mode);
  call_args(frame, ctx, KelTexture_SetInterpolateFilter, {t, filter, filter});
}

// The reset on every entry into mode Init: the per-map images, views,
// windows, effects and shake start clean, and the shadows are bound again.
GUEST_NAMED(FieldClass_InitInit, "FieldClass::InitInit()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  // Comes first because the resets below overwrite state instead of freeing it: reset_message, for
  // one, would lose the message's pointers if ReleaseMessageInfo had not run before it.
  call_args(frame, ctx, FieldClass_ReleaseProcess, {self});
  field_scene::dispose_chara_images(frame, ctx);
  // The re-entry form of the view reset, which clears the whole zoom state so that no zoom in
  // progress carries over into the next map.
  reset_view(frame, ctx, self, true);
  field_of(self)->money_window_shown = 0;
  reset_message(field_of(self));
  call_args(frame, ctx, FieldClass_InitSelectInfo, {self});
  call_args(frame, ctx, FieldClass_InitSentence, {self});
  call_args(frame, ctx, FieldClass_InitSentenceInfo, {self});
  call_args(frame, ctx, FieldClass_InitEffect, {self});
  call_args(frame, ctx, FieldClass_InitShakeInfo, {self});
  call_args(frame, ctx, FieldClass_LoadShadow, {self});
}

// The 64 chara shadows (animation 1) and the extra one (animation 2) on the
// shadow animation resource with the two shadow images. Outside input (the
// system data): a resource number the field does not hold binds no
// animation, and an image that found no free resource slot binds none.
GUEST_NAMED(FieldClass_LoadShadow, "FieldClass::LoadShadow()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  // Kept in x21 for all 65 controls, since the chara shadows and the extra shadow use the same
  // animation data and differ in image and animation number.
  ctx->x[21] = shadow_data(self);
  ctx->x[22] = shadow_texture(frame, ctx, self, kShadowImage);
  for (ctx->x[20] = 0; ctx->x[20] < kCharas; ++ctx->x[20])
    bind_shadow(frame, ctx, guest_addr(&field_of(self)->shadow_anime[ctx->x[20]]), kCharaShadowAnime);
  // Replaces the texture only after the loop is done: bind_shadow reads x22 on each call, so
  // loading this image earlier would give it to the chara shadows too.
  ctx->x[22] = shadow_texture(frame, ctx, self, kExtraShadowImage);
  bind_shadow(frame, ctx, guest_addr(&field_of(self)->shadow_extra), kExtraShadowAnime);
}
