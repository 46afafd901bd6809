// The world-map screen, menu mode 16: the map the party is on as an image in
// the 384 x 384 area at the left with a marker for every listed place, the
// vehicles and the player; two tabs of place kinds, the place list with its
// scroll bar and the back button at the right. A list choice eases the map
// towards its place; a marker tap selects the place's row; one finger drags
// the map, two zoom it (1 to 3.5 times).
//
// The host's controller look reads world_map_kind, world_map_zoom and
// world_map_target while the mode is current. After each enhancement site
// of the step the touch point is read again from s0 and s1; the drawing's
// sites see the scissor's arguments (x1, x2), the graphics object in x19
// and the list frame's x in x2.
//
// Bad input (the map's events and size and the image are the player's
// data): an image side of 36 pixels or less or a map without cells gives
// no map, no markers and no map touches (the list still works); more than
// 256 places of one kind list the first 256 by index; a list report of a
// row outside the list moves nothing; the player marker needs a player
// chara and the markers' colours a system data record.
#include "game/menu/world_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/battle/list_entry_message.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_messages.guest.h"
#include "game/field/field_position.guest.h"
#include "game/math/guest_math.h"
#include "game/math/rect.guest.h"
#include "game/math/vectors.guest.h"
#include "game/menu/menu_class.h"
#include "game/menu/world_map.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/scroll_bar.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_args_float;
using engine::call_args_stack;
using world_map::Geometry;

// The game library's data read at each use.
constexpr uint64_t kListRect = 0x6fa40;       // the place list's rectangle (four floats)
constexpr uint64_t kListValues = 0x6f940;     // its cell size and text offsets (four floats)
constexpr uint64_t kImageFormat = 0x72a16;    // the map image's file name format
constexpr uint64_t kVehicleIcons = 0x31a0a0;  // s32 icon per vehicle, by vehicle number

// Enhancement sites of the step: the start point of touch 0 (marker tap),
// its current point (held touch), its previous point (pan), the previous
// points of touches 0 and 1 and their current points (pinch).
constexpr uint64_t kTapSite = 0x4021bc, kHeldSite = 0x402314, kPanSite = 0x402340;
constexpr uint64_t kPinchBefore0 = 0x402518, kPinchBefore1 = 0x402528;
constexpr uint64_t kPinchNow0 = 0x402554, kPinchNow1 = 0x402564;
// Enhancement sites of the drawing and the list frame's return address.
constexpr uint64_t kScissorSite = 0x40f6f0, kMatrixSite = 0x40f6f8, kResetSite = 0x40fc54, kFrameSite = 0x40fc64;
constexpr uint64_t kFrameReturn = 0x40fc7c;

constexpr int32_t kMapImage = 11;
// This bounds both the index table in the list builder's frame, 4 x 256 bytes, and the number of
// sort keys written.
constexpr int kMaxListed = 256;
constexpr int32_t kTabMessages[2] = {490, 491};
constexpr int32_t kBackMessage = 440;
constexpr int32_t kTabButtonKind = 5, kBackButtonKind = 3;
// The back button and the first tab can share id 1 because they sit in different containers. The
// list's id 2 has to differ from the back button's, since both report through the list container.
constexpr int32_t kTabsId = 1, kListId = 2, kBackId = 1;
constexpr uint32_t kCancelKeys = 0x400000;
constexpr float kTapDistance = 5.0f;
// The margin is in screen units and does not grow with the zoom. At zoom 1 a marker 2 units wide
// is hit over 22 units, from x - 10 to x + 12.
constexpr float kHitMargin = 10.0f;
constexpr int32_t kPlayerIcon = 165, kIconMode = 34, kSelectAnime = 1, kSelectParam = 9;
constexpr uint32_t kIconColour = 0xFFFFFF00u;
// Byte numbers in the system data record. A kind's colour takes three bytes from 191 + 3 x kind,
// so kind 2 reads 197 to 199 and kind 3 reads 200 to 202. The vehicles' shown bytes start one past
// 296, at 297 for vehicle 1.
constexpr int32_t kKindColours = 191, kVehicleFlag = 294, kVehicleEvent = 295, kVehicleShown = 296;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
// The value is zero-extended, so -1 reaches a guest call as 0xFFFFFFFF and the upper half of the
// register stays clear.
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t field_address() { return game_address() + offsetof(GameClass, field); }
uint64_t sound_address() { return game_address() + offsetof(GameClass, sound_ctrl); }
// There is no range check here: the caller must keep j from 0 up to the size of the array. The
// array's address is read from the menu at each call.
WorldMapPlace* place_at(uint64_t self, int32_t j) {
  return guest_ptr<WorldMapPlace>(menu_of(self)->world_map_places + sizeof(WorldMapPlace) * static_cast<uint32_t>(j));
}
float minf(float a, float b) { return a < b ? a : b; }
float maxf(float a, float b) { return a > b ? a : b; }
// The upper bound is applied first, so low wins if the bounds ever cross. A NaN fails the
// comparison in minf and comes out as high.
float clampf(float v, float low, float high) { return maxf(minf(v, high), low); }
// The position limit of an axis: 384 - 384 x zoom.
float limit(float zoom) { return gmath::fused(-world_map::kArea, zoom, world_map::kArea); }
// The listed kind of a tab.
int32_t listed_kind(int32_t tab) { return tab == 0 ? 2 : tab == 1 ? 3 : -1; }

// Byte k of the system data record; 0 without one.
uint8_t system_byte(int32_t k) {
  const uint64_t data = game_object()->field.system_data;
  // Without the record the three colour bytes read as 0, and the vehicles' shown bytes too, so the
  // vehicles are not drawn.
  return data != 0 ? guest_read<uint8_t>(data + static_cast<uint32_t>(k)) : 0;
}

uint64_t new_widget(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t w = engine::call_new(frame, ctx, sizeof(MenuWidget));
  call_args(frame, ctx, MenuWidget_ctor, {w});
  return w;
}
uint64_t system_message(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), word(n)});
}
// A JobsMenuButton (kind, id, value, caption, x, y, w, h), the height on the stack.
uint64_t new_button(GuestFrame& frame, GuestContext* ctx, int32_t kind, int32_t id, int32_t value, uint64_t caption,
                    int32_t x, int32_t y, int32_t w, int32_t h) {
  // Eight integer arguments fill x0 to x7, which leaves the height as the ninth and puts it on the
  // stack.
  const uint64_t b = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
  call_args_stack(frame, ctx, JobsMenuButton_ctor,
                  {b, word(kind), word(id), word(value), caption, word(x), word(y), word(w)}, {word(h)});
  return b;
}
void add_item(GuestFrame& frame, GuestContext* ctx, uint64_t w, uint64_t item) {
  call_args(frame, ctx, MenuWidget_AddItem, {w, item});
}
// Destroy and delete a container with its items; its slot cleared.
void delete_widget(GuestFrame& frame, GuestContext* ctx, uint64_t slot) {
  // The slot is the address of the field that holds the container, not the container itself. An
  // empty slot is left alone, and because the slot is cleared at the end a second call on it does
  // nothing.
  const uint64_t w = guest_read<uint64_t>(slot);
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_dtor, {w});
  engine::call_delete(frame, ctx, w);
  guest_write<uint64_t>(slot, 0);
}

// The map image's geometry now, or false when there is none to show.
bool current_geometry(GuestFrame& frame, GuestContext* ctx, uint64_t self, Geometry* g) {
  // The texture is looked up at each call, so the answer follows the image as it is loaded. On
  // false nothing has been written to g.
  const uint64_t tex = call_args(frame, ctx, GetTexture, {word(kMapImage)});
  if (tex == 0) return false;
  const KelTexture* t = guest_ptr<KelTexture>(tex);
  const MenuClass* m = menu_of(self);
  return world_map::geometry(t->image_width, t->image_height, m->world_map_cells[0], m->world_map_cells[1],
                             m->world_map_zoom.x, m->world_map_zoom.y, m->world_map_pos.x, m->world_map_pos.y, g);
}

// A vector2 result (s0, s1) after the enhancement site, which may move it.
vector2 point_after(GuestContext* ctx, uint64_t site) {
  // The hook has to run before the two registers are read, otherwise a point it moved would be
  // lost.
  HOOK_OBSERVE(ctx, enh_text_hook, site);
  return {guest_float(ctx, 0), guest_float(ctx, 1)};
}
vector2 touch_point(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t panel, int32_t n, uint64_t site) {
  call_args(frame, ctx, fn, {panel, word(n)});
  return point_after(ctx, site);
}
// vector2::Length of a - b, through the local at `at`.
float distance(GuestFrame& frame, GuestContext* ctx, uint64_t at, vector2 a, vector2 b) {
  // vector2_Length takes its vector by address, so the difference has to lie in guest memory. The
  // local can be used again as soon as this returns.
  guest_write<vector2>(at, vector2{a.x - b.x, a.y - b.y});
  guest_set_pointer(ctx, 0, at);
  frame.call(vector2_Length);
  return guest_float(ctx, 0);
}

// ---- The step ---------------------------------------------------------------------------

// A marker tap at the start point of touch 0: the first place of the listed
// kind under it has its row selected and scrolled into view.
void marker_tap(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t panel, const Geometry& g) {
  const vector2 s = touch_point(frame, ctx, KelTouchPanel_GetStartPosition, panel, 0, kTapSite);
  const int32_t t = listed_kind(menu_of(self)->world_map_kind);
  const vector2 zoom = menu_of(self)->world_map_zoom;
  // The lowest place index wins where the hit areas of two markers overlap, not the marker nearest
  // to the touch.
  for (int32_t j = 0; j < menu_of(self)->world_map_place_count; ++j) {
    const WorldMapPlace* p = place_at(self, j);
    if (p->in_use == 0 || p->kind != t) continue;
    // x and y are the marker's top left corner. With zoom 2 and x = 100 the marker spans 100 to
    // 104, and touches from 90 to 114 hit it.
    const float x = world_map::screen_x(g, p->cell_x), y = world_map::screen_y(g, p->cell_y);
    if (!(x - kHitMargin <= s.x && s.x <= gmath::fused(2.0f, zoom.x, x) + kHitMargin)) continue;
    if (!(y - kHitMargin <= s.y && s.y <= gmath::fused(2.0f, zoom.y, y) + kHitMargin)) continue;
    const uint64_t list = menu_of(self)->world_map_list;
    const JobsMenuListControl* l = guest_ptr<JobsMenuListControl>(list);
    // Rows are sorted by order, so row number and place index differ. The row is found through
    // user_value, which holds the place index.
    for (int32_t r = 0; r < l->item_count; ++r) {
      if (guest_ptr<JobsMenuListItem>(l->items + sizeof(JobsMenuListItem) * static_cast<uint32_t>(r))->user_value != j)
        continue;
      // This sets the row and leaves world_map_target as it is, so the tap itself does not start
      // the map moving as centre_row does.
      guest_ptr<JobsMenuListControl>(list)->selected_index = r;
      call_args(frame, ctx, JobsMenuListControl_SetViewEnableItemID, {list, word(r)});
      call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound_address(), 1});
      break;
    }
    // The search ends at the first marker hit, even when no row carries its index because the list
    // was already full.
    return;
  }
}

// Two fingers: the zoom follows the change of their distance, keeping the
// image point under their midpoint.
void pinch(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t panel, const Geometry& g) {
  // The four points are fetched before any menu field is read or changed, one enhancement site
  // after each.
  const vector2 b0 = touch_point(frame, ctx, KelTouchPanel_GetBeforePosition, panel, 0, kPinchBefore0);
  const vector2 b1 = touch_point(frame, ctx, KelTouchPanel_GetBeforePosition, panel, 1, kPinchBefore1);
  const vector2 c0 = touch_point(frame, ctx, KelTouchPanel_GetPosition, panel, 0, kPinchNow0);
  const vector2 c1 = touch_point(frame, ctx, KelTouchPanel_GetPosition, panel, 1, kPinchNow1);
  const float d0 = distance(frame, ctx, frame.local(0), b1, b0);
  const float d1 = distance(frame, ctx, frame.local(0), c1, c0);
  // Each unit of change in the finger distance is 0.01 of zoom: fingers that move apart from 100
  // to 150 units add 0.5. Moving together gives a negative value and zooms out.
  const float dz = (d1 - d0) * 0.01f;
  MenuClass* m = menu_of(self);
  // With the distance unchanged the map stays where it is, and setting the target to the position
  // ends any easing still under way.
  if (dz == 0.0f) {
    m->world_map_target = m->world_map_pos;
    return;
  }
  const vector2 mid{(c0.x + c1.x) * 0.5f, (c0.y + c1.y) * 0.5f};
  float* pos[2] = {&m->world_map_pos.x, &m->world_map_pos.y};
  float* zoom[2] = {&m->world_map_zoom.x, &m->world_map_zoom.y};
  const float image[2] = {g.image_w, g.image_h};
  const float at[2] = {mid.x, mid.y};
  // Each axis is solved alone with the same zoom step. With an image 768 wide, zoom 1, position 0
  // and midpoint 192 the scale is 0.5, so image pixel 384 lies under the fingers. At zoom 2 the
  // scale is 1 and the position becomes 192 - 384 = -192, which keeps that pixel at 192.
  for (int k = 0; k < 2; ++k) {
    const float c = clampf(at[k], 0.0f, world_map::kArea);
    // The image pixel must be worked out with the old zoom and position, because the lines below
    // overwrite both through these pointers.
    const float a = (c - *pos[k]) / (*zoom[k] * world_map::kArea / image[k]);
    *zoom[k] = clampf(*zoom[k] + dz, world_map::kZoomMin, world_map::kZoomMax);
    *pos[k] = gmath::fused(-a, *zoom[k] * world_map::kArea / image[k], at[k]);
  }
  // With target and position equal, settle has nothing to ease and just applies the limits, so the
  // map follows the fingers directly.
  m->world_map_target = m->world_map_pos;
}

// The touch on the map: a marker tap, a pinch or a drag.
void map_touch(GuestFrame& frame, GuestContext* ctx, uint64_t self, const Geometry& g) {
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  if (panel == 0) return;
  const uint8_t* p = guest_ptr<uint8_t>(panel);
  const int32_t down = guest_read<int32_t>(panel);
  const bool pressed0 = p[4] != 0, pressed1 = p[5] != 0, held0 = p[6] != 0;
  // A tap is looked for when the first word of the panel is 0, that is, with no finger down any
  // more. The two flag bytes must be set as well before the move length is asked for.
  bool tap = down == 0 && p[16] != 0 && p[20] != 0;
  if (tap) {
    call_args(frame, ctx, KelTouchPanel_CalcMoveLength, {panel, 0});
    // The length comes back in s0. A finger that wandered 5 units or less still counts as a tap;
    // beyond that the release does nothing.
    tap = guest_float(ctx, 0) <= kTapDistance;
  }
  // In the step of the press, or with touch 0 not held, there is no drag. A tap is handled here
  // too, and needs the list because it ends in choosing a row.
  if (pressed0 || !held0) {
    if (tap && menu_of(self)->world_map_list != 0) marker_tap(frame, ctx, self, panel, g);
    return;
  }
  // The point is fetched ahead of the pinch test, so this enhancement site runs for two fingers as
  // well, although pinch reads its own points.
  const vector2 now = touch_point(frame, ctx, KelTouchPanel_GetPosition, panel, 0, kHeldSite);
  // In the step where the second touch has just been pressed the map still pans with touch 0; the
  // pinch starts in a later step, once pressed1 is clear.
  if (down >= 2 && !pressed1) {
    pinch(frame, ctx, self, panel, g);
    return;
  }
  const vector2 before = touch_point(frame, ctx, KelTouchPanel_GetBeforePosition, panel, 0, kPanSite);
  MenuClass* m = menu_of(self);
  // The map moves by the same distance as the finger, with no regard to its edges. settle runs
  // after this in the same step and brings the position back within the limits.
  m->world_map_pos.x = m->world_map_pos.x + (now.x - before.x);
  m->world_map_pos.y = m->world_map_pos.y + (now.y - before.y);
  m->world_map_target = m->world_map_pos;
}

// The zoom and the target within their limits, the position eased towards
// the target and kept within the limits.
void settle(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  MenuClass* m = menu_of(self);
  float* zoom[2] = {&m->world_map_zoom.x, &m->world_map_zoom.y};
  float* pos[2] = {&m->world_map_pos.x, &m->world_map_pos.y};
  float* target[2] = {&m->world_map_target.x, &m->world_map_target.y};
  // The zoom has to be limited first because the position limits are computed from it.
  for (int k = 0; k < 2; ++k) *zoom[k] = clampf(*zoom[k], world_map::kZoomMin, world_map::kZoomMax);
  // The position is where the map's left or top edge lies, so 0 is its highest value. At zoom 2 it
  // may go down to -384; at zoom 1 both limits are 0 and the map is fixed.
  for (int k = 0; k < 2; ++k) *target[k] = minf(maxf(*target[k], limit(*zoom[k])), 0.0f);
  for (int k = 0; k < 2; ++k) {
    if (*pos[k] == *target[k]) continue;
    const float d = std::fabs(*target[k] - *pos[k]);
    // The step is a quarter of the remaining distance, kept between 8 and 32, times the zoom. With
    // 100 units left at zoom 2 it is 25 x 2 = 50; with 10 units left it is 8 x 2 = 16.
    const float speed = maxf(minf(d * 0.25f, 32.0f), 8.0f) * *zoom[k];
    call_args_float(frame, ctx, MoveValue, {}, {*pos[k], *target[k], speed});
    m = menu_of(self);
    *(k == 0 ? &m->world_map_pos.x : &m->world_map_pos.y) = guest_float(ctx, 0);
  }
  // Limiting the target is not enough when the zoom has just shrunk. Going from zoom 3 to 2 at
  // -768, one eased step reaches -704, where the 768 wide map would end at 64 and leave the rest
  // of the area bare. The limit puts it at -384 at once.
  m = menu_of(self);
  m->world_map_pos.x = minf(maxf(m->world_map_pos.x, limit(m->world_map_zoom.x)), 0.0f);
  m->world_map_pos.y = minf(maxf(m->world_map_pos.y, limit(m->world_map_zoom.y)), 0.0f);
}

// A row of the place list chosen: the map eases so that its place is centred.
void centre_row(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t row) {
  Geometry g;
  if (!current_geometry(frame, ctx, self, &g)) return;
  const JobsMenuListControl* l = guest_ptr<JobsMenuListControl>(menu_of(self)->world_map_list);
  // The row comes from the list's report, so it is checked before it is used as an index into the
  // items.
  if (l == nullptr || row < 0 || row >= l->item_count) return;
  const int32_t j =
      guest_ptr<JobsMenuListItem>(l->items + sizeof(JobsMenuListItem) * static_cast<uint32_t>(row))->user_value;
  // The same holds for the place index stored in the row, which must lie within the current place
  // array.
  if (j < 0 || j >= menu_of(self)->world_map_place_count) return;
  const WorldMapPlace* p = place_at(self, j);
  MenuClass* m = menu_of(self);
  const float x = world_map::screen_x(g, p->cell_x), y = world_map::screen_y(g, p->cell_y);
  // x already contains the current position, so adding 192 - x to that position gives the one that
  // puts the marker in the middle. From position -100 with x = 300 the target is -208. Near an
  // edge the limits win: position 0 and x = 40 would give 152 and becomes 0. At zoom 1 the target
  // is always 0.
  m->world_map_target.x = minf(maxf(m->world_map_pos.x + 192.0f - x, limit(m->world_map_zoom.x)), 0.0f);
  m->world_map_target.y = minf(maxf(m->world_map_pos.y + 192.0f - y, limit(m->world_map_zoom.y)), 0.0f);
}

// ---- The drawing --------------------------------------------------------------------------

void set_kind_colour(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t kind) {
  const int32_t at = arm::add(kKindColours, arm::mul(3, kind));
  const uint32_t c = static_cast<uint32_t>(
      call_args(frame, ctx, GameClass_GetColor,
                {game_address(), system_byte(at), system_byte(arm::add(at, 1)), system_byte(arm::add(at, 2)), 255}));
  // The colour stays on the graphics object, so it must be set before the fill that is to use it.
  guest_ptr<KelGraphics3D>(g)->color = c;
}
void fill(GuestFrame& frame, GuestContext* ctx, uint64_t g, float x, float y, float w, float h) {
  call_args(frame, ctx, KelGraphics3D_FillRect,
            {g, word(arm::f2i(x)), word(arm::f2i(y)), word(arm::f2i(w)), word(arm::f2i(h))});
}
void icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t n, float x, float y) {
  call_args_float(frame, ctx, GameClass_DrawIcon, {game_address(), g, word(n), word(kIconMode), 0, 255, kIconColour},
                  {x, y});
}
// The icon at a chara's cell.
void chara_icon(GuestFrame& frame, GuestContext* ctx, uint64_t g, const Geometry& geo, int32_t n, uint64_t chara) {
  // The cell is read from the chara at the time of drawing, so the icon follows a vehicle or
  // player that has moved.
  const FieldChara* c = guest_ptr<FieldChara>(chara);
  icon(frame, ctx, g, n, world_map::screen_x(geo, c->cell_x), world_map::screen_y(geo, c->cell_y));
}

// The image, the place markers, the vehicles, the player and the selected
// place, clipped to the map area; x19 the graphics object.
void draw_map(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t tex, const Geometry& geo) {
  // The registers are loaded by hand so that the hook sees them before the call, and the call then
  // takes whatever the hook left in them.
  const uint64_t regs[5] = {ctx->x[19], 0, 0, 384, 384};
  for (int k = 0; k < 5; ++k) guest_set_pointer(ctx, k, regs[k]);
  HOOK_OBSERVE(ctx, enh_text_hook, kScissorSite);
  frame.call(KelGraphics3D_SetScissor);
  HOOK_OBSERVE(ctx, enh_text_hook, kMatrixSite);
  // The matrix applies to the image alone. screen_x and screen_y already contain zoom and
  // position, so the markers must be drawn after the pop or both would be applied twice.
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {ctx->x[19]});
  const MenuClass* m = menu_of(self);
  call_args_float(frame, ctx, KelGraphics3D_Translate, {ctx->x[19]}, {m->world_map_pos.x, m->world_map_pos.y, 0.0f});
  call_args_float(frame, ctx, KelGraphics3D_Scale, {ctx->x[19]}, {geo.scale_x, geo.scale_y, 0.0f, 1.0f});
  // The image is drawn at its own pixel size and the matrix brings it to 384 x zoom: a 768 wide
  // image at zoom 1 is scaled by 0.5 to 384.
  call_args_float(frame, ctx, KelGraphics3D_DrawImage, {ctx->x[19], tex, 0, 255},
                  {0.0f, 0.0f, geo.image_w, geo.image_h, 0.0f, 0.0f, geo.image_w, geo.image_h});
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {ctx->x[19]});

  m = menu_of(self);
  // sel is a place index taken from the selected row, not a row number; -1 means that no row is
  // selected.
  int32_t sel = -1;
  if (m->world_map_list != 0) {
    const JobsMenuListControl* l = guest_ptr<JobsMenuListControl>(m->world_map_list);
    const int32_t row = l->selected_index;
    if (row >= 0 && row < l->item_count)
      sel = guest_ptr<JobsMenuListItem>(l->items + sizeof(JobsMenuListItem) * static_cast<uint32_t>(row))->user_value;
  }
  const int32_t t = listed_kind(m->world_map_kind);
  bool sel_listed = false;
  for (int32_t j = 0; j < menu_of(self)->world_map_place_count; ++j) {
    const WorldMapPlace* p = place_at(self, j);
    if (p->in_use == 0 || p->kind != t) continue;
    set_kind_colour(frame, ctx, ctx->x[19], p->kind);
    // The selected place is left out here and drawn last, so that neither the other markers nor
    // the icons cover it.
    if (j == sel) {
      sel_listed = true;
      continue;
    }
    const vector2 zoom = menu_of(self)->world_map_zoom;
    fill(frame, ctx, ctx->x[19], world_map::screen_x(geo, p->cell_x), world_map::screen_y(geo, p->cell_y),
         2.0f * zoom.x, 2.0f * zoom.y);
  }

  const int32_t clock = game_object()->frame_counter;
  // The phase changes every 6 counts of the frame counter and repeats after 24. The vehicles show
  // in phases 0 and 1, half of the time, and the player in 0 to 2, three quarters of it.
  const int32_t phase6 = arm::rem(arm::div(clock, 6), 4);
  const uint64_t field = field_address();
  if (phase6 == 0 || phase6 == 1) {
    for (int32_t v = 1; v <= 2; ++v) {
      // A vehicle needs its shown byte, its flag, a chara for its event and that chara being
      // shown; if one of these fails it is passed over. The tests run in this order because the
      // later ones need the chara.
      if (system_byte(kVehicleShown + v) == 0) continue;
      const int32_t flag = system_byte(kVehicleFlag) + v;
      // A bool result is defined in the low byte of the register only, so the rest is masked off
      // before the test.
      if ((call_args(frame, ctx, FieldClass_IsFlagEnabled, {field, 0, word(flag)}) & 0xff) == 0) continue;
      const int32_t id = system_byte(kVehicleEvent) + v;
      const uint64_t chara = call_args(frame, ctx, FieldClass_GetCharaOfEventID, {field, word(id)});
      if (chara == 0) continue;
      if ((call_args(frame, ctx, FieldClass_IsCharaShow, {field, chara}) & 0xff) == 0) continue;
      // The table is indexed by the vehicle number itself, which starts at 1, so entry 0 is not
      // read.
      const int32_t n = guest_read<int32_t>(guest_image_addr(kVehicleIcons) + 4ull * static_cast<uint32_t>(v));
      chara_icon(frame, ctx, ctx->x[19], geo, n, chara);
    }
  }
  const uint64_t player = guest_ptr<FieldClass>(field)->player_chara;
  // The player is drawn after the vehicles and lies on top when they share a cell.
  if (phase6 >= 0 && phase6 <= 2 && player != 0) chara_icon(frame, ctx, ctx->x[19], geo, kPlayerIcon, player);

  // The loop above sets sel_listed when the selected place is in use and of the tab's kind, so sel
  // is known to be a valid index here.
  if (sel >= 0 && sel_listed) {
    const WorldMapPlace* p = place_at(self, sel);
    set_kind_colour(frame, ctx, ctx->x[19], p->kind);
    p = place_at(self, sel);
    const float x = world_map::screen_x(geo, p->cell_x), y = world_map::screen_y(geo, p->cell_y);
    const vector2 zoom = menu_of(self)->world_map_zoom;
    // The frame around the selected place has a slower rhythm: 8 counts to a phase, shown for 24
    // of every 32.
    const int32_t phase8 = arm::rem(arm::div(clock, 8), 4);
    // The rectangle is 2 units larger on each side than a plain marker. At zoom 1.5 it starts at x
    // - 2 and is 3 + 4 = 7 units wide.
    if (phase8 >= 0 && phase8 <= 2)
      fill(frame, ctx, ctx->x[19], x - 2.0f, y - 2.0f, gmath::fused(2.0f, zoom.x, 4.0f),
           gmath::fused(2.0f, zoom.y, 4.0f));
    // The animated icon has no phase test and is drawn even while the rectangle is hidden; the
    // frame counter drives its animation.
    call_args_float(
        frame, ctx, GameClass_DrawIconAnime,
        {game_address(), ctx->x[19], word(kSelectAnime), word(clock), word(kSelectParam), 0, 255, kIconColour}, {x, y});
  }
  // The clip area ends at 384 and the list frame starts at 388, so the frame and the widgets would
  // be cut away if the scissor were still set.
  guest_set_pointer(ctx, 0, ctx->x[19]);
  HOOK_OBSERVE(ctx, enh_text_hook, kResetSite);
  frame.call(KelGraphics3D_ResetScissor);
}

}  // namespace

bool world_map::geometry(int32_t w, int32_t h, int32_t cells_w, int32_t cells_h, float zx, float zy, float px, float py,
                         Geometry* out) {
  // The test comes before any write, so out keeps its contents on false. It also rules out the
  // divisions by zero below and a cell size of zero or less.
  if (w <= 2 * kBorder || h <= 2 * kBorder || cells_w <= 0 || cells_h <= 0) return false;
  out->image_w = static_cast<float>(w);
  out->image_h = static_cast<float>(h);
  // The border on both sides is taken off before the division. An image 436 pixels wide with a
  // total border of 36 and 100 cells has cells 4 pixels wide.
  out->cell_w = static_cast<float>(w - 2 * kBorder) / static_cast<float>(cells_w);
  out->cell_h = static_cast<float>(h - 2 * kBorder) / static_cast<float>(cells_h);
  out->scale_x = zx * (kArea / out->image_w);
  out->scale_y = zy * (kArea / out->image_h);
  out->pos_x = px;
  out->pos_y = py;
  return true;
}
// The cell is first turned into an image pixel, then into a screen position. With a border of 18,
// cells 4 pixels wide, scale 2 and position -20, cell 10 is image pixel 10 x 4 + 18 = 58 and lands
// at 58 x 2 - 20 = 96.
float world_map::screen_x(const Geometry& g, int32_t cx) {
  const float p = gmath::fused(static_cast<float>(cx), g.cell_w, static_cast<float>(kBorder));
  return gmath::fused(p, g.scale_x, g.pos_x);
}
float world_map::screen_y(const Geometry& g, int32_t cy) {
  const float p = gmath::fused(static_cast<float>(cy), g.cell_h, static_cast<float>(kBorder));
  return gmath::fused(p, g.scale_y, g.pos_y);
}

// This builds the screen's data in an order the later steps rely on: the place array and its
// count, the map size, the tabs, then the list made from the places, and last the request for the
// image.
GUEST_FUNCTION(MenuClass_SetWorldMapParam, 0x3fa330, "MenuClass::SetWorldMapParam()") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t field = field_address();
  const int32_t n = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetEventCount, {field}));
  // The array has room for one place per event, the most that could be listed. A negative count is
  // taken as 0 so that it does not turn into a huge unsigned size.
  const uint64_t places =
      engine::call_new_array(frame, ctx, sizeof(WorldMapPlace) * static_cast<uint64_t>(std::max(n, 0)));
  for (int32_t j = 0; j < n; ++j)
    guest_ptr<WorldMapPlace>(places + sizeof(WorldMapPlace) * static_cast<uint32_t>(j))->in_use = 0;
  // The address must be stored before the loop below, because place_at finds the array through the
  // menu.
  menu_of(self)->world_map_places = places;
  // Places are packed without gaps, so a place index is not an event index.
  int32_t filled = 0;
  for (ctx->x[20] = 0;; ++ctx->x[20]) {
    const int32_t i = static_cast<int32_t>(ctx->x[20]);
    // The count is asked for again on each pass, while the array keeps the size from the first
    // call. The test of filled against n below keeps the writes inside it.
    if (i >= static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetEventCount, {field}))) break;
    ctx->x[21] = call_args(frame, ctx, FieldClass_GetEventData, {field, word(i)});
    const bool appears = (call_args(frame, ctx, FieldClass_CheckEventAppear_index, {field, word(i)}) & 0xff) != 0;
    const uint64_t header = ctx->x[21];
    // Byte 47 of the event's header is the place kind, and 0 keeps the event off the map. Kinds
    // other than 2 and 3 are stored too, but neither tab lists them.
    const uint8_t kind = guest_read<uint8_t>(header + 47);
    if (!appears || kind == 0 || filled >= n) continue;
    WorldMapPlace r{};
    r.in_use = 1;
    r.kind = kind;
    r.name = static_cast<int32_t>(call_args(frame, ctx, GetBuffToWord, {header, 48}));
    const uint32_t at = static_cast<uint32_t>(call_args(frame, ctx, FieldClass_GetEventPosition, {field, header}));
    r.cell_x = static_cast<int32_t>(call_args(frame, ctx, FieldClass_CompressToCellX, {field, at}));
    r.cell_y = static_cast<int32_t>(call_args(frame, ctx, FieldClass_CompressToCellY, {field, at}));
    // The size bytes 4 and 5 are used when byte 7 is set; otherwise the place counts as one cell
    // by one.
    const bool fixed = guest_read<uint8_t>(header + 7) != 0;
    r.width = fixed ? guest_read<uint8_t>(header + 4) : 1;
    r.height = fixed ? guest_read<uint8_t>(header + 5) : 1;
    // The sort order is two bytes with the high one first: bytes 1 and 2 give 258.
    r.order = guest_read<uint8_t>(header + 50) << 8 | guest_read<uint8_t>(header + 51);
    *place_at(self, filled++) = r;
  }
  MenuClass* m = menu_of(self);
  m->world_map_place_count = filled;
  const FieldClass* f = guest_ptr<FieldClass>(field);
  m->world_map_cells[0] = f->map_width;
  m->world_map_cells[1] = f->map_height;

  ctx->x[20] = new_widget(frame, ctx);
  menu_of(self)->world_map_tabs = ctx->x[20];
  // Ids 1 and 2 are what ExecWorldMap turns back into tabs 0 and 1. The buttons start at 388 and
  // 514 and together are as wide as the list frame, 252.
  for (int32_t k = 0; k < 2; ++k) {
    const uint64_t caption = system_message(frame, ctx, kTabMessages[k]);
    const uint64_t b = new_button(frame, ctx, kTabButtonKind, k + 1, -1, caption, 388 + 126 * k, 2, 126, 40);
    guest_ptr<JobsMenuButton>(b)->highlight_selected = 1;
    add_item(frame, ctx, ctx->x[20], b);
  }
  // The first tab is marked as selected to agree with the list for tab 0 that is built next.
  guest_ptr<MenuWidget>(ctx->x[20])->selected_item =
      call_args(frame, ctx, MenuWidget_GetItem, {ctx->x[20], word(kTabsId)});
  call_args(frame, ctx, MenuClass_CreateWorldMapPlaceList, {self, 0});

  const uint64_t name =
      call_args(frame, ctx, GameClass_sprintf, {game_address(), guest_image_addr(kImageFormat), 0, 0});
  call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForICP,
            {game_address() + offsetof(GameClass, palette_ctrl), name, word(kMapImage)});
}

// The list is rebuilt from nothing for each tab, yet both tabs keep their row and scroll position.
// The new list carries those of the tab just left in owner_value and owner_point. Leaving tab 0 at
// row 4 stores 4 in tab 1's list; going back selects row 4 again and stores tab 1's row in its
// place.
GUEST_FUNCTION(MenuClass_CreateWorldMapPlaceList, 0x411810, "MenuClass::CreateWorldMapPlaceList(int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  constexpr uint64_t kTable = 0;
  GuestFrame frame(ctx, kOffset, 16 + 32 + 4 * kMaxListed + 16, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t kind = guest_int(ctx, 1);
  int32_t other_row = -1, shown_row = -1;
  vector2 other_scroll{0.0f, 0.0f}, shown_scroll{0.0f, 0.0f};
  // The old list's state must be read before the container is deleted, because the list goes with
  // it.
  if (menu_of(self)->world_map_list_widget != 0) {
    const uint64_t list = menu_of(self)->world_map_list;
    if (list != 0) {
      const JobsMenuListControl* l = guest_ptr<JobsMenuListControl>(list);
      other_row = l->owner_value;
      shown_row = l->selected_index;
      other_scroll = l->owner_point;
      shown_scroll = guest_ptr<MenuItem>(list)->scroll_offset;
    }
    delete_widget(frame, ctx, self + offsetof(MenuClass, world_map_list_widget));
  }
  MenuClass* m = menu_of(self);
  // Deleting the container clears its own slot but not world_map_list, which would go on pointing
  // at the deleted list.
  m->world_map_list_widget = m->world_map_list = 0;
  m->world_map_kind = kind;
  const int32_t t = listed_kind(kind);

  // The table lies in the guest frame because the guest's sort routine works on it.
  const uint64_t table = frame.local(kTable);
  GameClass* gc = game_object();
  int32_t count = 0;
  for (int32_t j = 0; j < m->world_map_place_count && count < kMaxListed; ++j) {
    const WorldMapPlace* p = place_at(self, j);
    if (p->in_use == 0 || p->kind != t) continue;
    guest_write<int32_t>(table + 4ull * static_cast<uint32_t>(count), j);
    // The order decides first and the place index settles ties: order 3 with index 5 gives 773,
    // ahead of index 6 with 774. Key and table entry with the same number belong to the same
    // place.
    gc->sort_keys[count] = static_cast<int64_t>(p->order) * 256 + j;
    ++count;
  }
  ctx->x[22] = word(count);
  // The last argument is the index of the last entry, not the count, so an empty list must skip
  // the call or it would pass -1.
  if (count > 0) call_args(frame, ctx, GameClass_QuickSort, {game_address(), table, 0, word(count - 1)});

  ctx->x[20] = new_widget(frame, ctx);
  menu_of(self)->world_map_list_widget = ctx->x[20];
  ctx->x[21] = engine::call_new(frame, ctx, sizeof(JobsMenuListControl));
  // The order of the construction matters: clearing the memory after the base constructor would
  // undo its work, and the list's own vtable must be in place before a slot is called through it.
  engine::call_memset(frame, ctx, ctx->x[21], 0, sizeof(JobsMenuListControl));
  call_args(frame, ctx, MenuItem_ctor, {ctx->x[21]});
  ui::item(ctx->x[21])->vtable = ui_vtable(UiVtable::kJobsMenuListControl);
  ui::call_slot(frame, ctx, ctx->x[21], kSlotInitialize);
  menu_of(self)->world_map_list = ctx->x[21];
  call_args(frame, ctx, JobsMenuListControl_Create, {ctx->x[21], ctx->x[22]});
  MenuItem* it = ui::item(ctx->x[21]);
  JobsMenuListControl* l = guest_ptr<JobsMenuListControl>(ctx->x[21]);
  it->id = kListId;
  l->row_count = count;
  // Four floats are copied in one go, so x and the three fields after it must stay next to each
  // other. The same goes for the four from cell_width below.
  guest_write<vector4>(guest_addr(&it->x), guest_read<vector4>(guest_image_addr(kListRect)));
  guest_write<vector4>(guest_addr(&l->cell_width), guest_read<vector4>(guest_image_addr(kListValues)));
  l->column_count = 1;
  l->frame_type = 2;
  it->select_mode = 1;
  l->text_align = 18;
  l->show_scroll_arrows = 0;
  l->text_size = 14;
  for (int32_t r = 0; r < count; ++r) {
    const int32_t j = guest_read<int32_t>(table + 4ull * static_cast<uint32_t>(r));
    const uint64_t e =
        guest_ptr<JobsMenuListControl>(ctx->x[21])->items + sizeof(JobsMenuListItem) * static_cast<uint32_t>(r);
    guest_ptr<JobsMenuListItem>(e)->enabled = 1;
    // The place index in the row is what links list and map: the marker tap, the centring and the
    // selected marker go through it.
    guest_ptr<JobsMenuListItem>(e)->user_value = j;
    const uint64_t text =
        call_args(frame, ctx, FieldClass_GetMessageData_table, {field_address(), 0, word(place_at(self, j)->name)});
    call_args(frame, ctx, JobsMenuListItem_SetMessage, {e, text});
  }
  // Row -1 means the tab has not been shown yet or had no selection. The scroll position is
  // written after the row is selected, so the remembered value is the one that stays.
  if (other_row >= 0) {
    call_args(frame, ctx, JobsMenuListControl_SetFirstSelectID, {ctx->x[21], word(other_row)});
    ui::item(ctx->x[21])->scroll_offset = other_scroll;
  } else {
    guest_ptr<JobsMenuListControl>(ctx->x[21])->selected_index = -1;
  }
  l = guest_ptr<JobsMenuListControl>(ctx->x[21]);
  l->owner_value = shown_row;
  l->owner_point = shown_scroll;
  add_item(frame, ctx, ctx->x[20], ctx->x[21]);

  const float row_h = guest_ptr<JobsMenuListControl>(ctx->x[21])->cell_height;
  // The content height is that of the rows plus 4: ten rows of 24 would give 244.
  const int32_t content = std::max(0, arm::f2i(static_cast<float>(count) * row_h + 4.0f));
  const int32_t view = arm::f2i(292.0f / row_h * row_h);
  const uint64_t bar = engine::call_new(frame, ctx, sizeof(JobsMenuScrollBar));
  // The bar is tied to the list it scrolls. It ends at 608 + 24 = 632, inside the frame's right
  // edge at 640.
  call_args(frame, ctx, JobsMenuScrollBar_ctor, {bar, ctx->x[21], word(content), word(view), 608, 52, 24, 276});
  ui::item(bar)->selectable = 0;
  add_item(frame, ctx, ctx->x[20], bar);
  ui::call_slot(frame, ctx, bar, kSlotUpdate);

  const uint64_t caption = system_message(frame, ctx, kBackMessage);
  const uint64_t back = new_button(frame, ctx, kBackButtonKind, kBackId, 1, caption, 512, 344, 128, 40);
  // The back button belongs to the list's container, so it is deleted and made anew with each
  // change of tab.
  add_item(frame, ctx, menu_of(self)->world_map_list_widget, back);
}

// One step of the screen. Tabs come first, then the list container, the cancel key, a touch on a
// widget and last the map, and the first that applies ends the step. The result is 1 for the back
// button, the cancel key and a screen without tabs or image, and 0 otherwise.
GUEST_FUNCTION(MenuClass_ExecWorldMap, 0x401f10, "MenuClass::ExecWorldMap()") {
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const auto done = [&](int32_t r) { guest_return_int(ctx, r); };
  if (menu_of(self)->world_map_tabs == 0 || call_args(frame, ctx, GetTexture, {word(kMapImage)}) == 0) return done(1);
  // The containers are updated first because the result and touched fields tested below are read
  // from them.
  call_args(frame, ctx, MenuWidget_Update, {menu_of(self)->world_map_tabs});
  if (menu_of(self)->world_map_list_widget != 0)
    call_args(frame, ctx, MenuWidget_Update, {menu_of(self)->world_map_list_widget});

  const MenuWidget* tabs = guest_ptr<MenuWidget>(menu_of(self)->world_map_tabs);
  if (tabs->result_kind == 1) {
    const int32_t want = tabs->result_id == 1 ? 0 : tabs->result_id == 2 ? 1 : -1;
    // Choosing the tab already shown keeps the list as it is. Rebuilding it would swap the
    // remembered state of the two tabs.
    if (want >= 0 && menu_of(self)->world_map_kind != want)
      call_args(frame, ctx, MenuClass_CreateWorldMapPlaceList, {self, word(want)});
    return done(0);
  }
  const uint64_t lw = menu_of(self)->world_map_list_widget;
  if (lw != 0 && guest_ptr<MenuWidget>(lw)->result_kind == 1) {
    const MenuWidget* w = guest_ptr<MenuWidget>(lw);
    if (w->result_id == kBackId) return done(1);
    // centre_row sets the target and the step ends here, so the map starts to move in a later
    // step, when settle is reached.
    if (w->result_id == kListId) centre_row(frame, ctx, self, w->result_value);
    return done(0);
  }
  if ((call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kCancelKeys}) & 0xff) != 0) {
    call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound_address(), 1});
    return done(1);
  }
  const bool touched = guest_ptr<MenuWidget>(menu_of(self)->world_map_tabs)->touched != 0 ||
                       (lw != 0 && guest_ptr<MenuWidget>(lw)->touched != 0);
  // A touch on the tabs or the list must not drag the map as well. It also stops an easing under
  // way, by making the current position the target.
  if (touched) {
    menu_of(self)->world_map_target = menu_of(self)->world_map_pos;
    return done(0);
  }
  Geometry g;
  if (current_geometry(frame, ctx, self, &g)) map_touch(frame, ctx, self, g);
  // settle runs without a map image too, so zoom and position stay within their limits even then.
  settle(frame, ctx, self);
  done(0);
}

GUEST_FUNCTION(MenuClass_DrawWorldMap, 0x40f640, "MenuClass::DrawWorldMap(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[19] = guest_pointer(ctx, 1);
  const uint64_t tex = call_args(frame, ctx, GetTexture, {word(kMapImage)});
  Geometry geo;
  if (tex != 0 && current_geometry(frame, ctx, self, &geo)) draw_map(frame, ctx, self, tex, geo);
  const uint64_t regs[7] = {game_address(), ctx->x[19], 388, 44, 252, 292, 255};
  for (int k = 0; k < 7; ++k) guest_set_pointer(ctx, k, regs[k]);
  HOOK_OBSERVE(ctx, enh_text_hook, kFrameSite);
  // The frame is drawn by a direct call that does not go through the frame helper, so the return
  // address is put into x30 by hand.
  ctx->x[30] = guest_image_addr(kFrameReturn);
  GameClass_DrawWindow(ctx, 0);
  // The widgets are drawn after the frame so that they lie on top of it, and they are drawn even
  // when there is no map to show.
  const uint64_t tabs = menu_of(ctx->x[20])->world_map_tabs, list = menu_of(ctx->x[20])->world_map_list_widget;
  if (tabs != 0) call_args(frame, ctx, MenuWidget_Draw, {tabs, ctx->x[19]});
  if (list != 0) call_args(frame, ctx, MenuWidget_Draw, {list, ctx->x[19]});
}
