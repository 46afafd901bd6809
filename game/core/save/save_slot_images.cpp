// The save scene's member figures: a cache of 120 character images in
// palette slots 392-511 shared by key between the slots' member places, one
// animation control per place, the slot page's member list, and the
// chapter title lines.
//
// Bad input (the slot members come from the save): a slot outside 0-15
// brings no figures up to date and builds an empty member list; a member id
// outside the member records takes nothing from them; a chapter outside the
// story table gives an empty title.
#include <cstring>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/draw/model_file.h"
#include "game/core/save/save_scene.h"
#include "game/core/save/save_slot_images.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/ui/item_list_control.guest.h"
#include "game/ui/member_items.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"

using namespace save_scene;

namespace {

// Keeps the save scene's figures in step with the members of the slot being shown. For every place
// of the slot, Images::read works out a key and compares it with the key that place already shows.
// On a change it gives the old image back, then shares a cached image or loads one and sets up the
// place's animation control. The bookkeeping lives in GameClass: key and user count per cache
// entry, entry index and key per place. info_widget builds rows that point at those members and
// controls. The title functions stand apart and only read the story tables.
constexpr int32_t kNameSize = 64;
constexpr int32_t kTitleSize = 256;
// These bits are part of every figure key, so a key is never 0 and a 0 in save_slot_model_key can
// mean that the place shows nothing.
constexpr uint32_t kSlotPose = 0x9000000;

// A short-lived view of the game object, made for one guest call. It owns nothing, and its methods
// can be const because what they change lives in GameClass. load and info_widget put their name
// and rectangle in the frame's locals, so the function that makes the frame must reserve that
// room.
struct Images {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t self;

  GameClass* g() const { return game_of(self); }
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) const { return call_args(frame, ctx, fn, args); }
  // Cache entries count from 0 while the texture manager takes palette slots: entry 5 is slot 392
  // + 5 = 397.
  uint64_t texture(int32_t entry) const {
    return call(KelTextureManager_Get, {self + offsetof(GameClass, texture_manager), word(kFirstPalette + entry)});
  }
  // A texture object may exist without an image; format 0 counts as none, which is how load
  // notices that a read brought nothing.
  bool holds_image(int32_t entry) const {
    const uint64_t t = texture(entry);
    return t != 0 && guest_ptr<const KelTexture>(t)->format != 0;
  }
  uint64_t anm(int32_t place) const { return self + offsetof(GameClass, save_slot_anm) + sizeof(KelAnmCtrl) * place; }
  void dispose(int32_t entry) const {
    call(PaletteCtrlClass_DisposeImage, {self + offsetof(GameClass, palette_ctrl), word(kFirstPalette + entry)});
  }

  // The entry holding the key with its count raised, or -1.
  int32_t find(int32_t key) const {
    // This is more than a lookup: a hit adds a user, so each hit needs a matching release_key. A
    // key left in an entry whose count is 0 or less does not match.
    for (int32_t i = 0; i < kImageEntries; ++i) {
      GameClass* gm = g();
      if (gm->save_slot_image_ref[i] > 0 && gm->save_slot_image_key[i] == key) {
        gm->save_slot_image_ref[i] = arm::add(gm->save_slot_image_ref[i], 1);
        return i;
      }
    }
    return -1;
  }
  // Every entry holding the key loses one user; the last one frees it.
  void release_key(int32_t key) const {
    // With two users the first release leaves a count of 1 and the image stays; the second
    // disposes of it and marks the entry free. A key that no used entry holds changes nothing.
    for (int32_t i = 0; i < kImageEntries; ++i) {
      GameClass* gm = g();
      if (gm->save_slot_image_ref[i] <= 0 || gm->save_slot_image_key[i] != key) continue;
      const int32_t before = gm->save_slot_image_ref[i];
      gm->save_slot_image_ref[i] = arm::sub(before, 1);
      if (before > 1) continue;
      dispose(i);
      g()->save_slot_image_key[i] = -1;
      g()->save_slot_image_ref[i] = 0;
    }
  }
  // The place shows nothing any more.
  void clear_place(int32_t place) const {
    // The key must be read through the index before the index is reset, because release_key works
    // by key. A place without an entry skips the release but still has its control released and
    // its own key set to 0.
    const int32_t entry = g()->save_slot_image_index[place];
    if (entry >= 0 && entry < kImageEntries) release_key(g()->save_slot_image_key[entry]);
    call(KelAnmCtrl_Release, {anm(place)});
    g()->save_slot_image_index[place] = -1;
    g()->save_slot_model_key[place] = 0;
  }
  int32_t load(int32_t key, int32_t job, int32_t variant) const {
    const int32_t found = find(key);
    if (found >= 0) return found;
    int32_t entry = -1;
    // The lowest entry without users is taken. With all 120 in use the result is -1 and nothing is
    // read.
    for (int32_t i = 0; i < kImageEntries && entry < 0; ++i)
      if (g()->save_slot_image_ref[i] <= 0) entry = i;
    if (entry < 0) return -1;
    const uint64_t name = frame.local(0);
    call(FormatToBuffer, {name, kNameSize, top_role(TopRole::kSaveSlotImageName), word(job), word(variant)});
    call(PaletteCtrlClass_ReadResourceImageForICP,
         {self + offsetof(GameClass, palette_ctrl), name, word(kFirstPalette + entry)});
    // Key and count are recorded only once the image is really there. After a failed read the
    // entry number is still returned, but its count is not raised, so the entry stays free for
    // another load.
    if (holds_image(entry)) {
      g()->save_slot_image_key[entry] = key;
      g()->save_slot_image_ref[entry] = 1;
    }
    return entry;
  }
  // The figure of a place from cache entry `entry` (-1: none).
  void set_up(int32_t place, int32_t entry) const {
    // With entry -1, as after a full cache, no model is bound and the control gets a null image;
    // scale, animation number and Exec are still applied.
    const uint64_t control = anm(place);
    uint64_t image = 0;
    if (entry >= 0) {
      image = texture(entry);
      if (holds_image(entry)) model_anime_bind(frame, ctx, self, control, 0, 9);
    }
    call(KelAnmCtrl_SetImageList, {control, 0, image});
    const App& app = *guest_ptr<const App>(g()->app);
    KelAnmCtrl& c = *guest_ptr<KelAnmCtrl>(control);
    c.scale.x = app.screen_ratio_adjust[0];
    c.scale.y = app.screen_ratio_adjust[1];
    call(KelAnmCtrl_SetAnimeID, {control, 0});
    call(KelAnmCtrl_Exec, {control});
  }
  bool read(int32_t slot, bool one_at_a_time, bool may_load) const;
  void info_widget(int32_t slot) const;
};

// The member's appearance from the game's own record of that member, then
// its figure brought up to date.
bool Images::read(int32_t slot, bool one_at_a_time, bool may_load) const {
  // True means that a one-at-a-time pass stopped after loading an image, so a caller can repeat
  // the call, one load each time, until it returns false.
  if (!slot_in_file(slot)) return false;
  for (int32_t k = 0; k < kPlaces; ++k) {
    // Slots 0-14 have eight places each, so slot 4 starts at place 32. The suspend record, slot
    // 15, uses slot 0's places, and reading one of the two replaces the figures of the other.
    const int32_t p = place_of(slot, k);
    MEMBER_STATUS& m = g()->member_blocks[slot][k];
    if (m.id == -1) {
      if (g()->save_slot_image_index[p] >= 0) clear_place(p);
      continue;
    }
    if (m.id >= 0 && m.id < kMemberRecords) {
      const MEMBER_STATUS& current = g()->members[m.id];
      m.summary_index = current.summary_index;
      m.summary_byte = current.summary_byte;
      m.chara = current.chara;
      m.model_extra = current.model_extra;
    }
    const int32_t job = m.model_override != 0 ? m.model_job : m.summary_index;
    const int32_t variant = m.model_override != 0 ? m.model_variant : m.summary_byte;
    // Job 5 with variant 1 packs to 0x9010005. The masks keep a negative or large value from
    // spilling into the neighbouring bits.
    const int32_t key = static_cast<int32_t>(kSlotPose | static_cast<uint32_t>(variant & 0xff) << 16 |
                                             static_cast<uint32_t>(job & 0xffff));
    const int32_t shown = g()->save_slot_model_key[p];
    // An equal key also covers a place whose image was missing or found no free entry, so that
    // load is not tried again on every call.
    if (shown != 0 && shown == key) continue;
    // The old image is given up before the new one is looked for, so its entry can be taken again
    // at once if this was the last user.
    if (shown != 0) clear_place(p);
    bool loaded = false;
    int32_t entry = find(key);
    if (entry < 0) {
      // The place's key is 0 at this point, so a later call that may load comes back to it.
      if (!may_load) continue;
      // The guest function opens its own frame with room for the file name. The frame of
      // ReadSaveSceneSlotImage has no such room, so load() must not be called directly here.
      entry = static_cast<int32_t>(call(GameClass_LoadSaveSceneSlotImage, {self, word(key), word(job), word(variant)}));
      // A count of 1 marks an image loaded just now. A missing image leaves the count below that
      // and does not end a one-at-a-time pass.
      loaded = entry >= 0 && g()->save_slot_image_ref[entry] == 1;
    }
    set_up(p, entry);
    g()->save_slot_model_key[p] = key;
    g()->save_slot_image_index[p] = entry;
    if (one_at_a_time && loaded) return true;
  }
  return false;
}

void Images::info_widget(int32_t slot) const {
  const uint64_t widget = g()->save_scene_widget[1];
  if (widget == 0) return;
  // Finalize and Initialize empty the widget first, so a second call replaces the list instead of
  // adding another.
  call(MenuWidget_Finalize, {widget});
  call(MenuWidget_Initialize, {widget});
  if (!slot_in_file(slot)) return;
  const uint64_t rect = frame.local(0);
  call(MenuClass_set_windowListData, {menu_of(self), rect, kMemberWindow});
  // The list sits 3 inside the window on each side. A window at (16, 40) of 300 x 326 gives a list
  // at (19, 43) of 294 x 320, and 4 rows per page make each row 80 high.
  const int32_t x = guest_read<int32_t>(rect), y = guest_read<int32_t>(rect + 4);
  const int32_t w = guest_read<int32_t>(rect + 8), h = guest_read<int32_t>(rect + 12);
  const uint64_t list = engine::call_new(frame, ctx, sizeof(JobsMenuItemListControl));
  ui::construct_item(frame, ctx, list, UiVtable::kJobsMenuItemListControl);
  guest_set_pointer(ctx, 0, list);  // its own Initialize, through its virtual table
  frame.call_indirect(guest_read<uint64_t>(guest_ptr<MenuItem>(list)->vtable + 8 * kSlotInitialize));
  // Create has to run before the loop below, which stores the rows straight into the control's
  // items array.
  call(JobsMenuItemListControl_Create, {list, kPlaces});
  guest_ptr<MenuItem>(list)->id = 0;
  guest_ptr<JobsMenuItemListControl>(list)->show_scroll_arrows = 0;
  const int32_t rows = rows_per_page();
  const int32_t row_height = rows != 0 ? arm::div(arm::sub(h, 6), rows) : 0;
  call(JobsMenuItemListControl_SetSize,
       {list, word(arm::add(x, 3)), word(arm::add(y, 3)), word(arm::sub(w, 6)), word(arm::sub(h, 6))});
  // The content is at least one page high and reaches the last filled place: with 4 rows per page
  // and members in places 0 and 6 it is 7 rows, or 560 high.
  int32_t shown_rows = rows;
  for (int32_t k = 0; k < kPlaces; ++k) {
    MEMBER_STATUS& m = g()->member_blocks[slot][k];
    const bool present = m.id != -1;
    if (present && k + 1 > shown_rows) shown_rows = k + 1;
    const uint64_t item = engine::call_new(frame, ctx, sizeof(JobsMenuMemberInfoItem));
    // An empty place still gets a row, with a null member and control. A filled row points into
    // member_blocks and save_slot_anm, not at copies, so the game object must outlive the list.
    call(JobsMenuMemberInfoItem_ctor, {item, present ? guest_addr(&m) : 0, present ? anm(place_of(slot, k)) : 0, 0,
                                       word(arm::mul(k, row_height)), word(arm::sub(w, 6)), word(row_height)});
    MenuItem* it = guest_ptr<MenuItem>(item);
    it->active = 0;
    it->touchable = it->selectable = 0;
    if (k >= rows) it->visible = 0;
    guest_write<uint64_t>(guest_ptr<JobsMenuItemListControl>(list)->items + 8ull * static_cast<uint64_t>(k), item);
  }
  guest_ptr<MenuItem>(list)->content_size = {static_cast<float>(arm::sub(w, 6)),
                                             static_cast<float>(arm::mul(shown_rows, row_height))};
  call(MenuWidget_AddItem, {widget, list});
}

// A chapter's text of one kind (1 title, 2 subtitle), empty outside the table.
uint64_t story_text(const GameClass* g, uint64_t table, int32_t chapter) {
  if (table == 0 || chapter < 0 || chapter >= g->story_count) return 0;
  return guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(chapter));
}

// The text copied into a 256-byte buffer when present and not empty.
void copy_text(uint64_t buffer, uint64_t text) {
  guest_write<uint8_t>(buffer, 0);
  if (text == 0) return;
  const char* t = guest_ptr<const char>(text);
  // At most 255 characters are taken so that the terminator fits; a text of 300 is cut to 255.
  const size_t n = strnlen(t, kTitleSize - 1);
  std::memcpy(guest_ptr<char>(buffer), t, n);
  guest_write<uint8_t>(buffer + n, 0);
}

bool subtitle_bit(int32_t chapter) {
  // The bits are stored in 32-bit words: chapter 37 is bit 5 of word 1.
  if (chapter < 0 || chapter >= 256) return false;
  const uint32_t bits = guest_ptr<const uint32_t>(top_role(TopRole::kStorySubtitleBits))[chapter / 32];
  return ((bits >> (chapter % 32)) & 1) != 0;
}

uint64_t empty_title(GuestFrame& frame, GuestContext* ctx) {
  // The buffer belongs to the caller's frame and ends with it, so the pointer handed out is the
  // one from STRDUP_TMP_, not the buffer's address.
  const uint64_t empty = frame.local(0);
  guest_write<uint8_t>(empty, 0);
  return call_args(frame, ctx, STRDUP_TMP_, {empty});
}

// The one-text title line of a chapter.
uint64_t title_line(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t chapter) {
  const GameClass* g = game_of(self);
  if (chapter < 0 || chapter >= g->story_count) return empty_title(frame, ctx);
  const uint64_t title = frame.local(0);
  copy_text(title, story_text(g, g->story_text1, chapter));
  return call_args(frame, ctx, GameClass_sprintf, {self, top_role(TopRole::kStoryTitleOne), title});
}

}  // namespace

// x3 oneAtATime, x4 load; the second argument is not used.
GUEST_NAMED(GameClass_ReadSaveSceneSlotImage, "GameClass::ReadSaveSceneSlotImage(int, bool, bool, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const Images s{frame, ctx, guest_pointer(ctx, 0)};
  guest_return_bool(ctx, s.read(guest_int(ctx, 1), (guest_uint(ctx, 3) & 0xff) != 0, (guest_uint(ctx, 4) & 0xff) != 0));
}

GUEST_NAMED(GameClass_LoadSaveSceneSlotImage, "GameClass::LoadSaveSceneSlotImage(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + kNameSize);
  const Images s{frame, ctx, guest_pointer(ctx, 0)};
  guest_return_int(ctx, s.load(guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3)));
}

// A hit counts as a new user here too, so a caller that only wants to know whether a key is cached
// has to release it again.
GUEST_NAMED(GameClass_FindSaveSceneSlotImage, "GameClass::FindSaveSceneSlotImage(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_int(ctx, Images{frame, ctx, guest_pointer(ctx, 0)}.find(guest_int(ctx, 1)));
}

GUEST_NAMED(GameClass_ReleaseSaveSceneSlotImage, "GameClass::ReleaseSaveSceneSlotImage(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  Images{frame, ctx, guest_pointer(ctx, 0)}.release_key(guest_int(ctx, 1));
}

// Empties the cache whatever the user counts say. One loop serves entries and controls alike,
// since 15 slots of 8 places come to the same 120.
GUEST_NAMED(GameClass_ReleaseSaveSceneSlotImageAll, "GameClass::ReleaseSaveSceneSlotImageAll()") {
  GuestFrame frame(ctx, kPlace, 16);
  const Images s{frame, ctx, guest_pointer(ctx, 0)};
  for (int32_t i = 0; i < kImageEntries; ++i) {
    s.dispose(i);
    s.g()->save_slot_image_key[i] = -1;
    s.g()->save_slot_image_ref[i] = 0;
    s.call(KelAnmCtrl_Release, {s.anm(i)});
  }
}

GUEST_NAMED(GameClass_GetSaveMemberOffset, "GameClass::GetSaveMemberOffset(int)") {
  // Member 5 starts at 5 * 209 = 1045.
  guest_return_int(ctx, arm::mul(guest_int(ctx, 1), 209));
}

GUEST_NAMED(GameClass_UpdateSaveInfoWidget, "GameClass::UpdateSaveInfoWidget(int)") {
  GuestFrame frame(ctx, kPlace, 16 + 16);
  Images{frame, ctx, guest_pointer(ctx, 0)}.info_widget(guest_int(ctx, 1));
}

// The title, or with the chapter's subtitle bit the subtitle alone or both.
GUEST_NAMED(GameClass_CreateStoryTitleAll, "GameClass::CreateStoryTitleAll(int)") {
  GuestFrame frame(ctx, kPlace, 16 + 2 * kTitleSize);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t chapter = guest_int(ctx, 1);
  const GameClass* g = game_of(self);
  if (chapter < 0 || chapter >= g->story_count) {
    guest_return_pointer(ctx, empty_title(frame, ctx));
    return;
  }
  const uint64_t title = frame.local(0), sub = frame.local(kTitleSize);
  copy_text(title, story_text(g, g->story_text1, chapter));
  copy_text(sub, story_text(g, g->story_text2, chapter));
  uint64_t out = 0;
  // With the bit set, Dusk and Night give "Dusk Night", while a subtitle equal to the title is
  // printed once.
  if (subtitle_bit(chapter) && guest_read<uint8_t>(sub) != 0) {
    if (std::strcmp(guest_ptr<const char>(title), guest_ptr<const char>(sub)) != 0)
      out = call_args(frame, ctx, GameClass_sprintf, {self, top_role(TopRole::kStoryTitleTwo), title, sub});
    else
      out = call_args(frame, ctx, GameClass_sprintf, {self, top_role(TopRole::kStoryTitleOne), sub});
  } else {
    out = call_args(frame, ctx, GameClass_sprintf, {self, top_role(TopRole::kStoryTitleOne), title});
  }
  guest_return_pointer(ctx, out);
}

GUEST_NAMED(GameClass_GetStoryTitle, "GameClass::GetStoryTitle(int)") {
  GuestFrame frame(ctx, kPlace, 16 + kTitleSize);
  guest_return_pointer(ctx, title_line(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1)));
}

// The chapter at position n of the chapter order table.
GUEST_NAMED(GameClass_GetStoryTitleIndexed, "GameClass::GetStoryTitleIndexed(int)") {
  GuestFrame frame(ctx, kPlace, 16 + kTitleSize);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const GameClass* g = game_of(self);
  // With the order 2, 0, 1, position 0 leads to chapter 2. A bad position or a null table becomes
  // -1, which title_line answers with the empty title.
  const int32_t chapter =
      n >= 0 && n < g->story_count && g->story_order != 0 ? guest_read<int32_t>(g->story_order + 4ull * n) : -1;
  guest_return_pointer(ctx, title_line(frame, ctx, self, chapter));
}
