// The save scene's drawing: the slot list with its rows and the slot page,
// both mostly layout entries whose texts, values, member and figure the code
// supplies, and the fade over them.
//
// Bad input (the summaries come from the save): a chapter outside the story
// table draws an empty chapter label; a place outside the map names an
// empty place.
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/save/save_scene.h"
#include "game/core/save/save_scene_draw.guest.h"
#include "game/core/save/save_slot_images.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/anm_data.h"
#include "game/menu/job_master.guest.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

using namespace save_scene;

namespace {

constexpr uint64_t kRowHeightSite = 0x3eebb0;
constexpr uint64_t kEdgeSite = 0x3eec5c;
constexpr uint64_t kMemberListBefore = 0x184, kMemberListAfter = 0x188;  // from DrawSaveSlotInfo's entry
constexpr uint32_t kEdgeColour = 0x182038ff, kMiddleColour = 0x505c9cff;
constexpr uint32_t kHpOut = 0xff0000ff, kHpLow = 0xf26522ff, kPromptColour = 0xffcc00ff;
constexpr uint32_t kUsedWord = 2;  // a summary's story word: chapter 0 is named as chapter 1

// Locals of the frame: 0 an empty text or a rectangle (16 bytes), 16 a vector3.
struct Draw {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t self;
  uint64_t g;  // KelGraphics3D*

  GameClass* gm() const { return game_of(self); }
  // Integers go through word() at the call sites, so a negative int32_t reaches the callee as its
  // 32-bit pattern, zero-extended to the register's 64 bits.
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) const { return call_args(frame, ctx, fn, args); }
  void layout(int32_t id, int32_t x = 0, int32_t y = 0) const {
    call(GameClass_DrawLayoutData, {self, g, word(id), word(x), word(y)});
  }
  void colour(uint32_t c) const { call(GameClass_SetColor_int, {self, c}); }
  void text(int32_t slot, uint64_t t) const { call(GameClass_SetUserMessage, {self, word(slot), t}); }
  void value(int32_t slot, int32_t v) const { call(GameClass_SetUserValue, {self, word(slot), word(v)}); }
  // Hands on what STRDUP_TMP_ returns instead of local 0 itself, because slot_page reuses local 0
  // for a rectangle while it still holds the place's text.
  uint64_t empty() const {
    guest_write<uint8_t>(frame.local(0), 0);
    return call(STRDUP_TMP_, {frame.local(0)});
  }
  uint64_t expanded(int32_t message) const { return call(GameClass_GetSystemMessage, {self, word(message)}); }
  // Numbers shown to the player start at 1: slot 6 is labelled 7.
  uint64_t slot_label(int32_t slot) const {
    const uint64_t name = expanded(182);
    return call(GameClass_sprintf, {self, top_role(TopRole::kSaveSlotLabelFormat), name, word(arm::add(slot, 1))});
  }
  // The map name of a place on one line; empty outside the names.
  uint64_t place_name(int32_t place) const {
    // Index 0 counts as no place although the table has an entry there. With a count of 3, places
    // 1 and 2 are named and 0, 3 or a negative value give the empty text.
    if (place < 1 || place >= gm()->map_names.count) return empty();
    const uint64_t name = call(GameClass_GetMapName, {self, word(place)});
    return call(GameClass_SplitStringJoin, {self, name, top_role(TopRole::kSaveSlotPlaceSeparator)});
  }
  // The list's background: edges to the middle and back.
  void background() const {
    // The two halves mirror each other, so the colours meet at x 320. The fourth corner colour
    // goes on the stack because the eight argument registers are already taken.
    call_args_stack(frame, ctx, KelGraphics3D_FillRect_colours,
                    {g, 0, 0, 320, 384, kEdgeColour, kMiddleColour, kEdgeColour}, {kMiddleColour});
    call_args_stack(frame, ctx, KelGraphics3D_FillRect_colours,
                    {g, 320, 0, 320, 384, kMiddleColour, kEdgeColour, kMiddleColour}, {kEdgeColour});
  }
  void fill_screen(uint32_t c) const {
    call(GameClass_SetColor, {self, g, c});
    call(KelGraphics3D_FillRect, {g, 0, 0, 640, 384});
  }
  // Marks a row, at the same y offset as the row's layout entries. Bit 3 of the frame counter
  // swaps between two cells every 8 frames, while the brightness falls by 8 a frame from 255 to
  // 135 and then starts again. At counter 10 the cell is cells[1] and the level 255 - 80 = 175.
  void marker(int32_t y) const {
    const int32_t* cells = role_ints(TopRole::kSaveSlotMarker);
    const uint32_t f = static_cast<uint32_t>(gm()->frame_counter);
    const int32_t cell = (f & 8) != 0 ? cells[1] : cells[0];
    const uint32_t level = 255 - 8 * (f & 15);
    const int32_t x0 = static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {self, 288, 2}));
    const int32_t y0 = static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {self, 288, 3}));
    const uint64_t at = frame.local(16);
    // cells[2] and cells[3] are offsets from the position of layout entry 288, the entry that
    // row() draws just before the marker.
    guest_write<vector3>(at, {static_cast<float>(arm::add(x0, cells[2])),
                              static_cast<float>(arm::add(arm::add(y0, y), cells[3])), 0.0f});
    const GameClass* gc = gm();
    const uint64_t data = gc->ui_anm_data;
    const uint64_t list = guest_ptr<const KelAnmCtrl>(gc->ui_anm_ctrl)->image_list;
    // The level fills the three upper colour bytes alike and the lowest byte stays 0xff, so the
    // pulse darkens the cell without fading it out.
    call(KelAnmData_DrawUVData, {data, g, list, word(cell), at, 9, 0, level << 24 | level << 16 | level << 8 | 0xff});
  }
  bool row(int32_t slot, bool load) const;
  void list() const;
  void slot_page(int32_t slot, uint64_t entry) const;
};

// One row of the list at the scroll offset; whether it loaded an image.
bool Draw::row(int32_t slot, bool load) const {
  // The row height is put in x10 for the hook and read back from there, so the spacing of the rows
  // follows whatever x10 holds after the hook has run.
  ctx->x[10] = kRowHeight;
  HOOK_OBSERVE(ctx, ctrlui_hook, kRowHeightSite);
  const int32_t height = guest_int(ctx, 10);
  const MenuClass* m = menu_ptr(self);
  // y is relative to the top of the list area. With a scroll position of 470, slot 5 gives 440 -
  // 470 = -30 and is drawn partly cut off, while slot 4 gives -118 and is skipped. The test comes
  // before the drawing and loading, so a row out of view costs neither.
  const int32_t y = arm::sub(arm::mul(height, slot), m->scroll_pos);
  if (y < -kRowHeight || y >= m->scroll_height) return false;
  const int32_t x = static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {self, kListArea, 2}));
  const int32_t y0 = static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {self, kListArea, 3}));
  const uint64_t edge[6] = {menu_of(self), word(arm::add(x, 2)), word(arm::add(arm::add(y, y0), 2)),
                            592,           kRowHeight,           0};
  // The arguments are placed in x0 to x5 by hand so that the hook sees them, and frame.call then
  // passes on the registers as they stand. Another call between here and DrawEdge would overwrite
  // them.
  for (int n = 0; n < 6; ++n) guest_set_pointer(ctx, n, edge[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kEdgeSite);
  frame.call(MenuClass_DrawEdge);
  text(2, slot_label(slot));
  colour(kWhite);
  layout(288, 0, y);
  // In state 5 the row being swapped from is marked as well as the cursor's row, so two rows can
  // carry the marker.
  if (slot == gm()->save_scene_cursor || (gm()->save_scene_state == 5 && slot == gm()->save_scene_swap_from)) marker(y);
  // An unused slot still gets its frame, label and marker above; it adds entry 290 and stops
  // before any member data is read.
  const SaveSlotSummary summary = gm()->save_slot_summary[slot];
  if (summary.used == 0) {
    layout(290, 0, y);
    return false;
  }
  bool loaded = false;
  // A place with a member but a model key of 0 has no figure yet. The first one found is enough to
  // ask for the slot's images, so a row makes this request at most once; `load` is passed on to
  // tell the callee whether it may load now.
  for (int32_t k = 0; k < kPlaces; ++k) {
    if (gm()->member_blocks[slot][k].id != -1 && gm()->save_slot_model_key[place_of(slot, k)] == 0) {
      loaded = (call(GameClass_ReadSaveSceneSlotImage, {self, word(slot), 0, 1, load ? 1u : 0u}) & 0xff) != 0;
      break;
    }
  }
  uint64_t leader = 0;
  const int32_t rows = rows_per_page();
  // The leader is the first filled place among those shown, not always place 0. With 4 rows per
  // page, a slot whose members all sit in places 4 to 7 has no leader, and the code below must
  // cope with 0.
  for (int32_t k = 0; k < rows && k < kPlaces; ++k) {
    MEMBER_STATUS& member = gm()->member_blocks[slot][k];
    if (member.id == -1) continue;
    if (leader == 0) {
      leader = guest_addr(&member);
      call(GameClass_SetUserMember, {self, leader});
    }
    const int32_t p = place_of(slot, k);
    // This check comes after the leader is chosen, so a member without an image can still lead;
    // just the figure is left out.
    if (gm()->save_slot_image_index[p] < 0) continue;
    // The figures of all slots lie in one array, 8 to a slot: place 2 of slot 6 is element 6 * 8 +
    // 2 = 50.
    const uint64_t figure = self + offsetof(GameClass, save_slot_anm) + sizeof(KelAnmCtrl) * p;
    call(KelAnmCtrl_SetAnimeID, {figure, 0});
    call(GameClass_SetUserAnimation, {self, 0, figure});
    // The offset follows the place and not the number of figures drawn, so an empty place leaves a
    // 48-wide gap.
    layout(310, arm::mul(48, k), y);
  }
  colour(kWhite);
  int32_t chapter = summary.chapter;
  if (chapter == 0 && (summary.story_word & kUsedWord) != 0) chapter = 1;
  const GameClass* gc = gm();
  // The chapter comes from the save, so it is checked against the table before it indexes the
  // 8-byte string addresses; chapter 1 is read at offset 8.
  const bool known = chapter >= 0 && chapter < gc->story_count && gc->story_text0 != 0;
  text(0, known ? guest_read<uint64_t>(gc->story_text0 + 8ull * static_cast<uint64_t>(chapter)) : empty());
  layout(291, gc->language == 1 ? -24 : gc->language == 2 ? -12 : 0, y);
  for (int32_t id = 294; id <= 300; ++id) layout(id, 0, y);
  uint32_t hp_colour = kWhite;
  if (leader != 0) {
    const MEMBER_STATUS& l = *guest_ptr<const MEMBER_STATUS>(leader);
    // The eighth is an integer division: with a maximum of 400, 50 points are shown as low and 51
    // stay white. Zero is tested first, since it would also pass the second test.
    if (l.hp == 0)
      hp_colour = kHpOut;
    else if (l.hp <= arm::div(l.max_hp, 8))
      hp_colour = kHpLow;
  }
  colour(hp_colour);
  layout(301, 0, y);
  colour(kWhite);
  for (int32_t id = 302; id <= 306; ++id) layout(id, 0, y);
  // The leader is tested first so that its job is not read through a null address. The result is
  // masked because a bool is returned in the low byte and the bits above it may hold anything.
  const bool master =
      leader != 0 &&
      (call(MenuClass_check_jobMaster, {menu_of(self), leader, guest_ptr<const MEMBER_STATUS>(leader)->job}) & 0xff) !=
          0;
  if (master) {
    layout(309, 0, y);
  } else {
    layout(307, 0, y);
    layout(308, 0, y);
  }
  // Text 0 held the chapter for the entries above and is replaced here, so the place must not be
  // set before entry 291 is drawn.
  text(0, place_name(summary.place));
  layout(311, 0, y);
  value(0, summary.play_time);
  layout(312, 0, y);
  return loaded;
}

void Draw::list() const {
  background();
  layout(284);
  layout(285);
  call(MenuClass_DrawWidget, {menu_of(self), g});
  const int32_t mode = gm()->save_scene_mode;
  // Here 0 means no title: modes 0, 1 and 5 have one, and other modes set the empty text so that
  // an earlier text 0 is not shown.
  const int32_t title = mode == 0 ? 177 : mode == 1 ? 178 : mode == 5 ? 248 : 0;
  text(0, title != 0 ? expanded(title) : empty());
  // The table is indexed by modes 0 to 5; a mode outside them takes the empty line instead of
  // reading past it.
  const int32_t help = mode >= 0 && mode < 6 ? role_ints(TopRole::kSaveSceneHelpLines)[mode] : kHelpEmpty;
  uint64_t line = 0;
  if (help == kHelpMessage485 || help == kHelpMessage486) {
    line = table_string(gm()->system_messages, help == kHelpMessage485 ? 485 : 486);
  } else if (help == kHelpJoined) {
    const uint64_t a = expanded(177);
    const uint64_t b = expanded(180);
    line = call(GameClass_sprintf, {self, top_role(TopRole::kSaveSceneHelpJoin), a, b});
  } else {
    line = empty();
  }
  text(1, line);
  colour(kWhite);
  layout(286);
  layout(287);
  // In state 0 the header and help line are drawn but no rows.
  if (gm()->save_scene_state == 0) return;
  const MenuClass* m = menu_ptr(self);
  // Rows at the top and bottom edges may be partly scrolled out, and the scissor cuts them to the
  // list area. It has to be reset after the loop or later drawing would be cut as well.
  call(KelGraphics3D_SetScissor, {g, 0, word(m->scroll_top), 640, word(m->scroll_height)});
  bool loaded = false;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    // Once a row reports a loaded image, the rows after it are told not to load. This spreads the
    // loading over several frames, with the upper visible rows served first.
    const bool r = (call(GameClass_DrawSaveSlot, {self, word(slot), loaded ? 0u : 1u}) & 0xff) != 0;
    loaded = loaded || r;
  }
  call(KelGraphics3D_ResetScissor, {g});
}

// `entry`: the function's entry offset, which its two hook sites follow.
void Draw::slot_page(int32_t slot, uint64_t entry) const {
  background();
  layout(kMemberWindow);
  for (int32_t id = 313; id <= 317; ++id) layout(id);
  const uint64_t members = gm()->save_scene_widget[1];
  // x0 and x1 are set for the hook to see. Both hook sites run even when there is no member list
  // widget, and the draw call itself uses the local copies.
  guest_set_pointer(ctx, 0, members);
  guest_set_pointer(ctx, 1, g);
  HOOK_OBSERVE(ctx, saveinfo_hook, entry + kMemberListBefore);
  if (members != 0) call(MenuWidget_Draw, {members, g});
  HOOK_OBSERVE(ctx, saveinfo_hook, entry + kMemberListAfter);
  call(MenuClass_DrawWidget, {menu_of(self), g});
  const int32_t mode = gm()->save_scene_mode, state = gm()->save_scene_state;
  uint64_t title = 0;
  if (mode == 0 || mode == 1 || mode == 5)
    title = slot_label(slot);
  else if (mode == 2 || mode == 3)
    title = expanded(250);
  else
    title = empty();
  colour(kWhite);
  text(0, title);
  layout(319);
  if (state != 21) {
    colour(kPromptColour);
    // States 2 and 3 override the mode's own prompt with message 474. A negative number, from the
    // table or from a mode outside 0 to 5, means an empty prompt.
    const int32_t prompt = state == 2 || state == 3 ? 474
                           : mode >= 0 && mode < 6  ? role_ints(TopRole::kSaveScenePrompts)[mode]
                                                    : -1;
    text(0, prompt >= 0 ? expanded(prompt) : empty());
    layout(321);
  }
  // Slot 15, the suspend record, is accepted here although the list stops at 14. For a slot
  // outside 0 to 15 a default summary is used, so the array is not read out of bounds.
  const bool in_file = slot_in_file(slot);
  const SaveSlotSummary summary = in_file ? gm()->save_slot_summary[slot] : SaveSlotSummary{};
  const uint64_t place = place_name(summary.place);
  const uint64_t rect = frame.local(0);
  // The rectangle is written to local 0, which empty() also writes, so place_name has to run
  // before this call. Its x, y and width are read at offsets 0, 4 and 8.
  call(MenuClass_set_windowListData, {menu_of(self), rect, 330});
  const int32_t rx = guest_read<int32_t>(rect), ry = guest_read<int32_t>(rect + 4);
  const int32_t rw = guest_read<int32_t>(rect + 8);
  colour(kWhite);
  const int32_t width = static_cast<int32_t>(call(KelGraphics3D_GetStringWidth, {g, place}));
  // A name narrower than the window is drawn at its middle: with x 40 and width 200 that is 140.
  // One that fills the window or is wider is drawn from the left edge.
  if (width < rw)
    call(KelGraphics3D_DrawString, {g, place, word(arm::add(rx, arm::div(rw, 2))), word(ry), 10});
  else
    call(KelGraphics3D_DrawString, {g, place, word(rx), word(ry), 9});
  colour(kWhite);
  value(0, summary.money);
  value(1, summary.play_time);
  for (int32_t id = 331; id <= 334; ++id) layout(id);
}

}  // namespace

GUEST_NAMED(GameClass_SaveSceneDraw, "GameClass::SaveSceneDraw(KelGraphics3D*)") {
  // The frame is set up before x19 and x20 are assigned, because those registers belong to the
  // caller and their old values are saved first.
  GuestFrame frame(ctx, kPlace, 16 + 16 + 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const Draw d{frame, ctx, self, g};
  const int32_t state = game_of(self)->save_scene_state;
  // The page table covers states 0 to 100. A state outside it counts as having no page, which
  // fills the screen with white.
  const int32_t page = state >= 0 && state <= 100 ? role_ints(TopRole::kSaveScenePages)[state] : kPageNone;
  if (page == kPageList)
    d.call(GameClass_DrawSaveSlotList, {self});
  else if (page == kPageSlot)
    d.call(GameClass_DrawSaveSlotInfo, {self, g, word(game_of(self)->save_scene_cursor)});
  else
    d.fill_screen(kWhite);
  const GameClass* gm = game_of(self);
  // v is the strength of the fade in sevenths. Phase 0 goes from 7 down to 0, phase 2 from 0 up to
  // 7, where it stays, and other phases have none. In phase 0 at frame 3, v is 4 and the colour 4
  // * 255 / 7 = 145, which sets just the lowest byte, the opacity of a black fill. It is drawn
  // last so that it covers the page.
  int32_t v = 0;
  if (gm->save_scene_phase == 0) v = gm->save_scene_frame < 7 ? 7 - gm->save_scene_frame : 0;
  if (gm->save_scene_phase == 2) v = gm->save_scene_frame < 7 ? gm->save_scene_frame : 7;
  if (v > 0) d.fill_screen(static_cast<uint32_t>(arm::div(v * 255, 7)));
}

GUEST_NAMED(GameClass_DrawSaveSlotList, "GameClass::DrawSaveSlotList()") {
  GuestFrame frame(ctx, kPlace, 16 + 16 + 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  Draw{frame, ctx, self, game_of(self)->graphics}.list();
}

GUEST_NAMED(GameClass_DrawSaveSlot, "GameClass::DrawSaveSlot(int, bool)") {
  GuestFrame frame(ctx, kPlace, 16 + 16 + 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t slot = guest_int(ctx, 1);
  const bool load = (guest_uint(ctx, 2) & 0xff) != 0;
  // The range check comes first, so the suspend record in slot 15 is never drawn as a row and
  // reports false. True means that an image was loaded, not that the row was drawn.
  guest_return_bool(ctx, slot >= 0 && slot < kSlots && Draw{frame, ctx, self, game_of(self)->graphics}.row(slot, load));
}

GUEST_FUNCTION(GameClass_DrawSaveSlotInfo, 0x3ee738, "GameClass::DrawSaveSlotInfo(KelGraphics3D*, int)") {
  GuestFrame frame(ctx, kOffset, 16 + 16 + 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  // The entry offset is passed along because slot_page gives its hook sites relative to it.
  Draw{frame, ctx, self, g}.slot_page(guest_int(ctx, 2), kOffset);
}
