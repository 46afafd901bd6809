/*
 * Runs the field object's guest functions on the record inside the game object and compares the
 * fields, pointers and block counts they leave with values worked out from the input. Guest calls
 * go through call, or through on_field, which puts the record's guest address before the
 * arguments; results are then read from that same memory. The fixture's system data, resource
 * files and common events' entry must be in place first, since Initialize reads them. Tests that
 * need other input replace the resource pointers or the entry just before the load they examine.
 * Releases are judged by the tracked memory blocks.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_object_fixture.h"
#include "game/field/field_position.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_records.h"
#include "game/field/map_release.guest.h"
#include "support/efc_blob.h"

namespace {

using mapdata::Event;

// Initialize on a record of 0xA5 (the controls it releases and the arrays
// it frees set up as a field holds them): each field it writes, before and
// after. Words it does not name keep 0xA5.
TEST_F(FieldObjectTest, InitializeWritesEachOfItsFields) {
  std::memset(&field(), 0xA5, sizeof(FieldClass));
  // Left at 0xA5 these two would pass for live pointers when Initialize releases the old controls;
  // null says that nothing was loaded.
  field().shared_anime = field().shared_effects = 0;
  for (KelAnmCtrl& c : field().chara_anime) call(KelAnmCtrl_Initialize, {guest_addr(&c)});
  on_field(FieldClass_Initialize);
  const FieldClass& f = field();
  // Reads by byte offset reach places that have no member name, such as bytes 1456 to 1458 or the
  // int after follow_height, and show the raw bits of those that have one.
  auto word = [&](size_t at) { return guest_read<uint32_t>(field_addr() + at); };
  auto byte = [&](size_t at) { return uint32_t{guest_read<uint8_t>(field_addr() + at)}; };
  auto ptr = [&](size_t at) { return guest_read<uint64_t>(field_addr() + at); };
  struct Case {
    const char* what;
    // Both sides are 64 bits wide, so signed fields pass through uint32_t first: a -1 then
    // compares as 0xFFFFFFFF and is not sign-extended to 64 bits.
    uint64_t got, want;
  };
  // The got values are read while this table is built, so it has to come after the call to
  // Initialize. Rows that want 0xA5 bytes prove that a neighbour was left alone. Expected numbers
  // come from the fixture: system bytes 165 to 167 hold 0x11, 0x22 and 0x33 and give the colour
  // 0x112233FF with a low byte of 0xFF, bytes 163 and 164 form the big-endian word 0x1234, and the
  // minimap's 70 and 12 are the two ints written at kMiniMapStart.
  const Case cases[] = {
      {"battle-return map", word(offsetof(FieldClass, battle_map)), 0xFFFFFFFF},
      {"map change map", word(offsetof(FieldClass, map_change.map)), 0},
      {"map change resume", word(offsetof(FieldClass, map_change.resume)), 0},
      {"system data", f.system_data, system_},
      {"image-kind table", f.image_kind_table, game().field_table},
      {"mode", f.mode, 0},
      {"previous mode", f.prev_mode, 0},
      {"requested mode", f.next_mode, 0},
      {"steps in Main", uint32_t(f.main_steps), 0},
      {"effect slot state", f.effect_slots[12].state, 0},
      {"effect object", f.effect_objects[12], 0},
      {"encounter kind", uint32_t(f.encount_kind), 0},
      {"encounter length", uint32_t(f.encount_length), 15},
      {"encounter second length", uint32_t(f.encount_flags), 8},
      {"encounter effect", f.encount_effect, 0},
      {"timer flags", f.state_byte, 0},
      {"timer", uint32_t(f.timer_count), 0},
      {"fade", uint32_t(f.fade.flash_countdown), 0},
      {"shake envelope", uint32_t(f.shake.envelope), 0xFFFFFFFF},
      {"shake targets", f.shake.targets[2], 0},
      {"shadow control", uint32_t(f.shadow_anime[63].anime_id), 0},
      {"resource slot 15 number", uint32_t(f.resource_slots[15].slot), 15},
      {"resource slot 15 count", uint32_t(f.resource_slots[15].loaded), 0},
      {"shared animations", uint32_t(f.shared_anime_count), 0},
      {"event count", uint32_t(f.event_count), 0},
      {"command record script", uint32_t(f.registry.script), 0xFFFFFFFF},
      {"command record force", uint32_t(f.registry.force), 0},
      {"observe word", f.observe_word, 0},
      {"trigger count", uint32_t(f.trigger_count), 0},
      {"trigger 31", uint32_t(f.triggers[31].value), 0},
      {"common events (an empty entry)", uint32_t(f.common_event_count), 0},
      {"layers", f.layers, 0},
      {"byte before the map-name flag", byte(1456), 0},
      {"map-name flag", byte(1457), 0},
      {"default map-name flag", byte(1458), 0xA5},
      {"encounter zones", f.encounter_zones, 0},
      {"map parameter 7 default", uint32_t(f.map_param7[1]), 0},
      {"map parameter 2 default", uint32_t(f.map_param2[1]), 0},
      {"view mode", uint32_t(f.view_mode), 0},
      {"requested view mode", uint32_t(f.requested_view_mode), 0},
      {"chip image 1", uint32_t(f.chip_images[1].image), 0xFFFFFFFF},
      {"chip image 1 words", uint32_t(f.chip_images[1].words[2]), 0},
      {"chip attribute headers", word(offsetof(FieldClass, chip_attr_headers) + 28), 0},
      {"chip table", f.chip_table, 0},
      {"map flags", f.map_flags, 0},
      {"current map", uint32_t(f.current_map), 0},
      {"map colour", uint32_t(f.map_colour), 0},
      {"map name", uint32_t(f.map_no), 0},
      {"zone count", uint32_t(f.encounter_count), 0},
      {"layer count", uint32_t(f.layer_count), 0},
      {"map parameter 1 default", uint32_t(f.map_param1[1]), 0},
      {"camera distance", std::bit_cast<uint32_t>(f.camera_distance), std::bit_cast<uint32_t>(386.0f)},
      {"second distance", std::bit_cast<uint32_t>(f.camera_distance2), std::bit_cast<uint32_t>(386.0f)},
      {"followed-chara height", uint32_t(f.follow_height), 0},
      {"the int after it", word(offsetof(FieldClass, follow_height) + 4), 0},
      {"colour word (bytes 165-167)", f.fog_colour, 0x112233FF},
      {"the 64 bytes after it, first", word(offsetof(FieldClass, fog_colour) + 4), 0},
      {"the 64 bytes after it, last", word(offsetof(FieldClass, fog_colour) + 64), 0},
      {"oblique angle (byte 156)", uint32_t(f.oblique.value), 30},
      {"zoom factor (word 163)", uint32_t(f.map_zoom.value), 0x1234},
      {"the word after it", uint32_t(f.map_zoom.start), 0},
      {"after that, untouched", uint32_t(f.map_zoom.target), 0xA5A5A5A5},
      {"minimap texture", uint32_t(f.minimap_texture), 0},
      {"minimap opacity", uint32_t(f.minimap_opacity), 70},
      {"minimap left", uint32_t(f.minimap_window[0]), 12},
      {"minimap top, kept", uint32_t(f.minimap_window[1]), 0xA5A5A5A5},
      {"far layer 2", f.far_layers[2] != 0, 1},
      {"far offsets", uint32_t(f.far_offset_y[2]), 0},
      {"far present, kept", byte(offsetof(FieldClass, far_present)), 0xA5},
      {"layer animation", f.bg_control != 0, 1},
      {"layer animation offsets", uint32_t(f.bg_offset_y), 0},
      {"screen filter", uint32_t(f.filter_kind), 0},
      {"screen filter colour, kept", f.filter_colour, 0xA5A5A5A5},
      {"player", f.player_chara, guest_addr(&f.charas[0])},
      {"player control", f.player_anime, guest_addr(&f.chara_anime[0])},
      {"player state", uint32_t(f.charas[0].state), 3},
      {"player event id (byte 11)", uint32_t(f.charas[0].event_id), 9},
      {"message state", uint32_t(f.message.state), 0},
      {"message line table", ptr(offsetof(FieldClass, message.lines)), 0},
      {"message flags", f.message.flags, 6},
      {"choice", uint32_t(f.select.choices[5][1]), 0},
      {"sentence mode", f.sentence_mode, 0},
      {"sentence slot 15", uint32_t(f.sentences[15].index), 15},
      {"sentence lines", f.sentence_lines[15], 0},
      {"script button 7 id", uint32_t(f.script_ids[7]), 0xFFFFFFFF},
      {"script button 7", f.script_buttons[7], 0},
      {"suspend-saved flag", f.suspend_saved, 0},
      {"countdown flag", f.countdown_on, 0},
      {"countdown", uint32_t(f.countdown_total), 0},
      {"spare mode word", uint32_t(f.mode_spare), 0},
      {"view width", std::bit_cast<uint32_t>(f.view_width), std::bit_cast<uint32_t>(640.0f)},
      {"view height", std::bit_cast<uint32_t>(f.view_height), std::bit_cast<uint32_t>(384.0f)},
      {"controls, kept", f.widget, 0xA5A5A5A5A5A5A5A5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Record 0 is left out because Initialize turns it into the player, with state 3 and the event
  // id from system byte 11; the others keep the plain creation defaults.
  for (int k = 1; k < 64; ++k) {
    const FieldChara& c = f.charas[k];
    EXPECT_EQ(c.event_id, -1) << k;
    EXPECT_EQ(c.slot, k);
    // The values 3 to 7 stand in system bytes 53, 65, 73, 81 and 89. They all differ, so a default
    // read from the wrong one of these bytes shows up here.
    EXPECT_EQ(c.speed_code, 3);
    EXPECT_EQ(c.frequency_code, 4);
    EXPECT_EQ(c.anime_speed_code, 5);
    EXPECT_EQ(c.spare_param, 6);
    EXPECT_EQ(c.alpha_level, 7);
    EXPECT_EQ(c.flags, 0x443u);
    EXPECT_EQ(c.face_dir, 1);
    EXPECT_EQ(c.pixel_x, 16);
  }
}

// Every record back to its creation defaults; the command list cleared is
// the one the record's old Slot named, or the record's own for a Slot
// outside 0-63 (a suspend record's words).
TEST_F(FieldObjectTest, InitCharaResetsEveryRecordAndTheListItsSlotNamed) {
  // Gives the records values that differ from the defaults and fills the command lists with 7, so
  // a list that was not cleared can be told from one that was.
  for (int k = 0; k < 64; ++k) {
    field().charas[k].slot = k;
    field().charas[k].flags = 0x100;  // a fixed direction does not survive the reset
    field().charas[k].face_dir = 3;
    field().charas[k].event_id = 40 + k;
    for (int32_t& w : field().chara_commands[k]) w = 7;
  }
  // Records 0 and 3 both name list 5, so their own lists have no record left that names them.
  // Slots 99 and -2 lie outside the table and test both ends of the range check.
  field().charas[0].slot = 5;
  field().charas[1].slot = 99;
  field().charas[3].slot = 5;
  field().charas[4].slot = -2;
  on_field(FieldClass_InitChara);
  struct Case {
    int list;
    bool cleared;
  };
  // Follows from the slots above: records 0, 3 and 5 clear list 5, records 1 and 4 fall back to
  // their own lists, and record 2 names its own. Nothing reaches lists 0 and 3, which keep their
  // 7s.
  const Case lists[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}, {5, true}, {63, true}};
  for (const Case& c : lists)
    for (int32_t w : field().chara_commands[c.list]) EXPECT_EQ(w, c.cleared ? 0 : 7) << "list " << c.list;
  for (int k = 0; k < 64; ++k) {
    const FieldChara& c = field().charas[k];
    EXPECT_EQ(c.event_id, -1) << k;
    EXPECT_EQ(c.image_slot, -1);
    EXPECT_EQ(c.event_index, -1);
    EXPECT_EQ(c.event_action_id, -1);
    // The old slot is needed to choose the list to clear, so it can be replaced by the record's
    // own number only after that choice.
    EXPECT_EQ(c.slot, k);
    EXPECT_EQ(c.anime_type, 1);
    EXPECT_EQ(c.default_speed_code, 3);
    EXPECT_EQ(c.base_speed_code, 3);
    EXPECT_EQ(c.default_frequency_code, 4);
    EXPECT_EQ(c.flags, 0x443u);
    EXPECT_EQ(c.pixel_x, 16);
    EXPECT_EQ(c.pixel_y, 16);
    EXPECT_EQ(c.position, 0);
    EXPECT_EQ(c.move_dir, 1);
    EXPECT_EQ(c.mapped_dir, 1);
    EXPECT_EQ(c.face_dir, 1);
    // The shown direction starts at 0, unlike the move, mapped and face directions, which start at
    // 1.
    EXPECT_EQ(c.shown_dir, 0);
    EXPECT_EQ(c.state, 0);
  }
  // The player pointers are guest addresses into the field's own arrays, so they need no block of
  // their own and are set again by the reset.
  EXPECT_EQ(field().player_chara, guest_addr(&field().charas[0]));
  EXPECT_EQ(field().player_anime, guest_addr(&field().chara_anime[0]));
}

// The shared animation and effect controls: one per entry, bound only where
// the entry's offsets rise inside the file; the count cut to the offset
// words the file holds.
TEST_F(FieldObjectTest, LoadResourceBindsTheEntriesThatLieInside) {
  const std::vector<uint8_t> blob = anime_blob();
  efc_test::Effect e;
  const std::vector<uint8_t> effect = efc_test::build(e).bytes;
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> blobs;
    void (*change)(Resource& r);  // breaks the file
    // A 0 beside a non-empty blob list is a marker, not the expected count: the number then
    // depends on the file's size and is worked out by expected below.
    int32_t count;                // the shared count after the load
    std::vector<bool> bound;
  };
  auto nothing = [](Resource&) {};
  // An entry is bound when its own offset and the next one enclose bytes after the offset words
  // and within the file. A bad entry does not lower the shared count; it leaves its control
  // unbound. Moving the end word past the file therefore spoils entry 1 alone, while a first
  // offset of 0 points at the count word and spoils entry 0.
  const Case cases[] = {
      {"count 0", {}, nothing, 0, {}},
      {"two entries", {blob, blob}, nothing, 2, {true, true}},
      {"decreasing offsets",
       {blob, blob},
       [](Resource& r) {
         // With two blobs the data starts at 4 + 4 * 3 = 16, so this word becomes 12. Entry 0
         // would then run from 16 back to 12, and entry 1 would start inside the offset words, so
         // neither is bound.
         set32(r.bytes, 8, r.at[0] - 4);  // entry 1 starts before entry 0
       },
       2,
       {false, false}},
      {"an offset past the end",
       {blob, blob},
       [](Resource& r) { set32(r.bytes, 12, static_cast<uint32_t>(r.bytes.size() + 4)); },
       2,
       {true, false}},
      {"a first offset of 0", {blob}, [](Resource& r) { set32(r.bytes, 4, 0); }, 1, {false}},
      {"a count beyond the offset words", {blob}, [](Resource& r) { set32(r.bytes, 0, 0x7fffffff); }, 0, {true}},
      {"a negative count", {blob}, [](Resource& r) { set32(r.bytes, 0, 0xffffffff); }, -1, {}},
  };
  for (const Case& c : cases) {
    // The same file layout and break for both resources, each with its own blobs.
    auto file = [&](const std::vector<uint8_t>& each) {
      // The blob count comes from the case and the content from the caller, so one case describes
      // both the animation and the effect file although their blobs differ in size.
      Resource r = resource(std::vector<std::vector<uint8_t>>(c.blobs.size(), each));
      c.change(r);
      return r;
    };
    const Resource anime = file(blob), effects = file(effect);
    game().field_resource1 = load(anime.bytes);
    game().field_resource2 = load(effects.bytes);
    // Starts from null pointers, so the check for counts of 0 and below shows that this load
    // allocated nothing.
    field().shared_anime = field().shared_effects = 0;
    on_field(FieldClass_LoadResource);
    // A count beyond the file: the offset words it holds, less the end word.
    auto expected = [&](const Resource& r) {
      // Of the file's words one is the count and one the end offset, and the rest can each start
      // an entry. A 40-byte file has 10 words and gives 10 - 2 = 8, however large the stored count
      // is.
      return c.count == 0 && !c.blobs.empty() ? static_cast<int32_t>(r.bytes.size() / 4 - 2) : c.count;
    };
    EXPECT_EQ(field().shared_anime_count, expected(anime)) << c.what;
    EXPECT_EQ(field().shared_effect_count, expected(effects)) << c.what;
    // A stored count of -1 is kept as it is and not raised to 0, so code that loops over the
    // controls has to accept a negative count. With no controls made there is nothing to release
    // either.
    if (expected(anime) <= 0) {
      EXPECT_EQ(field().shared_anime, 0u) << c.what << ": nothing allocated";
      EXPECT_EQ(field().shared_effects, 0u) << c.what;
      continue;
    }
    for (size_t i = 0; i < static_cast<size_t>(expected(anime)); ++i) {
      // Entries past the listed ones exist only when the count was cut to the file's size. Their
      // offsets are really blob bytes, and they are expected to stay unbound.
      const bool bound = i < c.bound.size() && c.bound[i];
      const KelAnmCtrl& a = guest_ptr<KelAnmCtrl>(field().shared_anime)[i];
      // The control points into the loaded file at the entry's offset and holds no copy, so the
      // resource has to stay in memory as long as its controls are used.
      EXPECT_EQ(a.anm_data.data, bound ? game().field_resource1 + anime.at[i] : 0) << c.what << ": animation " << i;
    }
    for (size_t i = 0; i < static_cast<size_t>(expected(effects)); ++i) {
      const bool bound = i < c.bound.size() && c.bound[i];
      // Effects are stored differently from animations: shared_effects is a table of 8-byte
      // pointers to controls, while shared_anime is one array of the controls themselves.
      const KelEfcCtrl* ef = guest_ptr<KelEfcCtrl>(guest_read<uint64_t>(field().shared_effects + 8 * i));
      EXPECT_EQ(ef->efc_data.data != 0, bound) << c.what << ": effect " << i;
    }
    EXPECT_EQ(tracked_type(field().shared_anime), 1) << "memory list 1";
    // Releases what this case loaded and returns the pointers to null before the next case.
    on_field(FieldClass_InitResourceInfo);
    EXPECT_EQ(field().shared_anime, 0u);
    EXPECT_EQ(field().shared_effects, 0u);
    EXPECT_EQ(field().shared_anime_count, 0);
  }
}

// The common events from the system data's map entry: each event's 63
// header bytes in a 64-byte row, its lines as zero-terminated copies, its
// line count; a cut entry ends the table at the event that does not fit.
TEST_F(FieldObjectTest, LoadCommonEventReadsTheBuilderEntry) {
  mapdata::Map m;
  Event a = mapdata::fixed_event(300, 2, 3);
  // Three lines of different lengths, the last one empty, so a line that consists of its
  // terminator alone is covered as well.
  a.lines = {{0x10, 1, 2}, {0x20}, {}};
  Event b = mapdata::fixed_event(301);
  Event c = mapdata::fixed_event(302);
  c.lines = {{0x30, 0x31}};
  m.events = {a, b, c};
  const mapdata::Entry whole = mapdata::build(m);
  struct Case {
    const char* what;
    size_t cut;  // bytes kept, 0: all
    int32_t readable;
  };
  // The first cut drops one byte from the end of the events, which spoils the third event only.
  // The second leaves 10 of the second header's 63 bytes, and the third event is lost with it
  // because reading stops there.
  const Case cases[] = {
      {"whole", 0, 3},
      {"cut inside the third event's line", whole.end - 1, 2},
      {"cut inside the second header", whole.event_at[1] + 10, 1},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes = whole.bytes;
    if (k.cut != 0) bytes.resize(k.cut);
    // Rewrites the stored entry and also the map index, which holds the entry's length; the two
    // have to agree for the cut to be what the loader sees.
    common_events(bytes);
    on_field(FieldClass_LoadCommonEvent);
    const FieldClass& f = field();
    // The count stays 3 even for a cut entry, so the table has a row for events that could not be
    // read. The loop below relies on those three rows, hence the assert.
    ASSERT_EQ(f.common_event_count, 3) << k.what;
    EXPECT_EQ(call(FieldClass_GetCommonEventCount, {field_addr()}), 3u);
    const std::vector<std::vector<std::vector<uint8_t>>> lines = {a.lines, b.lines, c.lines};
    const Event* events[] = {&a, &b, &c};
    // The headers, line counts and line tables are parallel arrays with one index: 8-byte pointers
    // for the first and last, 4-byte ints for the counts.
    for (int i = 0; i < 3; ++i) {
      const uint64_t row = guest_read<uint64_t>(f.common_headers + 8u * i);
      const int32_t count = guest_read<int32_t>(f.common_line_counts + 4u * i);
      const uint64_t table = guest_read<uint64_t>(f.common_lines + 8u * i);
      // An event that did not fit still has a header row to read, but with a zero first byte, no
      // lines and a null line table. Users of the table have to check the count before they follow
      // the pointer.
      if (i >= k.readable) {
        EXPECT_EQ(count, 0) << k.what << ": event " << i << " stays empty";
        EXPECT_EQ(table, 0u) << k.what;
        EXPECT_EQ(guest_read<uint8_t>(row), 0) << k.what;
        continue;
      }
      EXPECT_EQ(std::memcmp(guest_ptr<uint8_t>(row), events[i]->header.data(), 63), 0) << k.what << " " << i;
      // The 64th byte of the row lies past the 63 copied ones and is expected to be zero.
      EXPECT_EQ(guest_read<uint8_t>(row + 63), 0);
      // Stops here on a wrong count, because the count bounds the pointer reads that follow.
      ASSERT_EQ(count, static_cast<int32_t>(lines[i].size())) << k.what << " " << i;
      ASSERT_NE(table, 0u) << "an empty table for 0 lines too";
      for (int j = 0; j < count; ++j) {
        const uint8_t* line = guest_ptr<uint8_t>(guest_read<uint64_t>(table + 8u * j));
        EXPECT_EQ(std::vector<uint8_t>(line, line + lines[i][j].size()), lines[i][j]) << i << " " << j;
        EXPECT_EQ(line[lines[i][j].size()], 0) << "terminated";
      }
    }
  }
  common_events({});
  // The index is emptied after common_events, which would fill it again. Map 7 then has no index
  // entry at all, which is a different case from an entry of length 0.
  game().map_data_index = MapDataIndex{};
  on_field(FieldClass_LoadCommonEvent);
  EXPECT_EQ(field().common_event_count, 0) << "no entry: no common events";
}

// FieldPosition: x, y, height, layer and turns at their bits, nothing masked.
TEST_F(FieldObjectTest, PackedPositionsAndTheirReaders) {
  struct Case {
    uint32_t layer, x, y, z, turn, packed;
  };
  // From the low bits up: x takes 8 bits, y 8, height 4, layer 4 and turns 4. For the second case
  // that is 3 + (4 << 8) + (5 << 16) + (1 << 20) + (6 << 24) = 0x6150403. The third case fills the
  // fields to their limits.
  const Case cases[] = {{2, 10, 20, 0, 0, 0x20140a}, {1, 3, 4, 5, 6, 0x6150403}, {15, 255, 255, 15, 15, 0xfffffff}};
  for (const Case& c : cases) {
    EXPECT_EQ(call(FieldClass_CompressPosition_turns, {field_addr(), c.layer, c.x, c.y, c.z, c.turn}), c.packed);
    // This form takes no height and leaves its four bits zero, so 0x6150403 becomes 0x6100403.
    EXPECT_EQ(call(FieldClass_CompressPositionWithTurn, {field_addr(), c.layer, c.x, c.y, c.turn}),
              c.packed & ~0xf0000u);
    // Without height and turns only layer, y and x remain: 0x6150403 becomes 0x100403.
    EXPECT_EQ(call(FieldClass_CompressPosition, {field_addr(), c.layer, c.x, c.y}), c.packed & 0xf0ffffu);
    EXPECT_EQ(call(FieldClass_CompressToCellX, {field_addr(), c.packed}), c.x);
    EXPECT_EQ(call(FieldClass_CompressToCellY, {field_addr(), c.packed}), c.y);
    EXPECT_EQ(call(FieldClass_CompressToCellZ, {field_addr(), c.packed}), c.z);
    EXPECT_EQ(call(FieldClass_CompressToLayer, {field_addr(), c.packed}), c.layer);
    EXPECT_EQ(call(FieldClass_CompressToTurnCount, {field_addr(), c.packed}), c.turn);
  }
  // The ninth bit of x lands in the lowest bit of y, so 0x1ff at row 0 reads back as x 255, y 1.
  // Callers have to keep the values in range before packing.
  EXPECT_EQ(call(FieldClass_CompressPosition, {field_addr(), 0, 0x1ff, 0}), 0x1ffu) << "x is not masked";
}

// The release of a scene's process state: map arrays, event tables,
// animation controls, far background and layer animation, the message's
// buffers and the sentences, and memory list 4 as a whole.
TEST_F(FieldObjectTest, ReleaseProcessFreesWhatTheMapAndTheScriptsHeld) {
  // Gives the record valid empty state and creates the far layers and the layer animation, whose
  // four blocks are part of the total counted at the end.
  on_field(FieldClass_Initialize);
  FieldClass& f = field();
  // Only the block made between these two calls belongs to memory list 4. No field points to it,
  // so it can go only when the list is released as a whole.
  call(setMemoryListType, {4});
  const uint64_t map_block = call(MALLOC_, {64});
  call(resetMemoryListType);
  auto block = [&](uint32_t n) { return call(MALLOC_, {n}); };
  // The map: two layers with cells and attributes, the chip tables, zones.
  f.layer_count = 2;
  f.layers = block(2 * sizeof(FieldMapLayer));
  // Layers own two further blocks each. Those have to be freed before the layer array, which holds
  // the only pointers to them.
  for (int i = 0; i < 2; ++i) {
    FieldMapLayer& l = guest_ptr<FieldMapLayer>(f.layers)[i];
    l.cells = block(8);
    l.floors = block(4);
  }
  f.chip_images[0].image = 3;
  f.chip_table = block(16);
  guest_write<uint64_t>(f.chip_table, block(32));
  f.encounter_zones = block(24);
  f.encounter_count = 1;
  f.map_no = 12;
  f.view_mode = f.requested_view_mode = 1;
  // The map's events: one map event after the common ones.
  f.event_count = 1;
  f.event_headers = block(8);
  f.event_line_counts = block(4);
  f.event_lines = block(8);
  guest_write<uint64_t>(f.event_lines, block(8));
  f.wait_records = block(12);
  f.event_stacks = block(8);
  guest_write<uint64_t>(f.event_stacks, block(80));
  f.stack_depths = block(4);
  // The message's lines and name, a sentence with two lines.
  f.message.line_count = 2;
  f.message.lines = block(16);
  guest_write<uint64_t>(f.message.lines, block(5));
  guest_write<uint64_t>(f.message.lines + 8, block(5));
  f.message.name = block(4);
  f.message.state = 3;
  f.sentences[4].line_count = 2;
  f.sentence_lines[4] = block(16);
  guest_write<uint64_t>(f.sentence_lines[4], block(6));
  f.sentence_mode = 1;
  // Counted after the last allocation, so the difference below is purely what the release freed.
  const int32_t before = memory_lists().block_count;
  on_field(FieldClass_ReleaseProcess);
  EXPECT_FALSE(memory_block_tracked(map_block)) << "memory list 4 released";
  EXPECT_EQ(f.layers, 0u);
  EXPECT_EQ(f.layer_count, 0);
  EXPECT_EQ(f.chip_table, 0u);
  EXPECT_EQ(f.encounter_zones, 0u);
  EXPECT_EQ(f.encounter_count, 1) << "the zone count stays";
  EXPECT_EQ(f.map_no, 0);
  EXPECT_EQ(f.view_mode, 0);
  EXPECT_EQ(f.event_count, 0);
  // The OR of the pointers is zero only if all six are null.
  EXPECT_EQ(f.event_headers | f.event_lines | f.event_line_counts | f.wait_records | f.event_stacks | f.stack_depths,
            0u);
  EXPECT_EQ(f.far_layers[0] | f.far_layers[1] | f.far_layers[2] | f.bg_control, 0u);
  EXPECT_EQ(f.message.lines | f.message.name, 0u);
  EXPECT_EQ(f.message.state, 0);
  // The message flags and the sentence numbers return to their starting values, 6 and the slot's
  // own number, and not to zero.
  EXPECT_EQ(f.message.flags, 6u);
  EXPECT_EQ(f.sentence_lines[4], 0u);
  EXPECT_EQ(f.sentence_mode, 0);
  EXPECT_EQ(f.sentences[4].index, 4);
  // The sum is 1 block in list 4, 5 for the layers, 2 for the chip tables, 1 for the zones, 8 for
  // the event tables, 4 for the message, 2 for the sentence and 4 for the far layers and layer
  // animation. A new allocation in this setup or in Initialize that the release frees changes the
  // number.
  EXPECT_EQ(before - memory_lists().block_count, 27) << "every block the map, events and scripts held";
  // The second pass depends on the first having cleared the pointers; one left behind would name a
  // block that is already gone.
  on_field(FieldClass_ReleaseProcess);
  EXPECT_EQ(before - memory_lists().block_count, 27) << "twice is harmless";
}

// The small operations: a chara's record by number, the 3D view test, the
// message reset that frees the name and keeps the line table, the event
// block's reset, and a negative line count read as none.
TEST_F(FieldObjectTest, SmallOperations) {
  for (int32_t n : {0, 5, 63})
    EXPECT_EQ(call(FieldClass_GetChara, {field_addr(), static_cast<uint32_t>(n)}), guest_addr(&field().charas[n]));
  for (int32_t mode : {0, 1, 2}) {
    // Only the low byte is compared, since a bool result says nothing about the upper bits of the
    // register.
    field().view_mode = mode;
    EXPECT_EQ(call(FieldClass_IsViewMode3D, {field_addr()}) & 0xff, mode == 1 ? 1u : 0u) << mode;
  }

  // InitMessageInfo clears the line count but neither frees nor clears the table, so code that
  // still has to free the lines must do so while the count is known.
  const uint64_t lines = call(MALLOC_, {16});
  field().message.lines = lines;
  field().message.name = call(MALLOC_, {8});
  field().message.state = 4;
  field().message.line_count = 2;
  field().message.flags = 1;
  const int32_t blocks = memory_lists().block_count;
  on_field(FieldClass_InitMessageInfo);
  EXPECT_EQ(memory_lists().block_count, blocks - 1) << "the name freed";
  EXPECT_EQ(field().message.name, 0u);
  EXPECT_EQ(field().message.lines, lines) << "the line table is not part of the reset";
  EXPECT_EQ(field().message.state | field().message.line_count, 0);
  EXPECT_EQ(field().message.flags, 6u);

  // Fills the event block up to ref_value_c with values that name no real memory. InitEvent is
  // expected to overwrite them, so the tables an event block owns have to be released before this
  // reset.
  std::memset(&field().event_count, 0x5A, offsetof(FieldClass, ref_value_c) - offsetof(FieldClass, event_count));
  on_field(FieldClass_InitEvent);
  EXPECT_EQ(field().event_count | field().common_event_count, 0);
  EXPECT_EQ(field().event_headers | field().common_lines | field().event_stacks | field().stack_depths, 0u);
  EXPECT_EQ(field().registry.script, -1);
  EXPECT_EQ(field().registry.owner, -1);
  EXPECT_EQ(field().registry.mode | field().script_params[9], 0);
  EXPECT_EQ(field().observe_word, 0u);

  mapdata::Map m;
  Event e = mapdata::fixed_event(77);
  e.lines = {{1, 2}};
  m.events = {e};
  mapdata::Entry entry = mapdata::build(m);
  // The line count is a big-endian signed 16-bit word right after the 63 header bytes.
  entry.set_be16(entry.event_at[0] + 63, 0xFFFD);  // -3
  const uint64_t data = load(entry.bytes);
  const uint64_t headers = call(MALLOC_, {8}), tables = call(MALLOC_, {8}), counts = call(MALLOC_, {4});
  // The header row has to exist before the call, because LoadEventData copies into the row the
  // table points to; the line table's pointer it fills in itself.
  guest_write<uint64_t>(headers, call(MALLOC_, {64}));
  // A start value of 9 makes the 0 expected below proof of a write.
  guest_write<int32_t>(counts, 9);
  on_field(FieldClass_LoadEventData, {data, static_cast<uint32_t>(entry.events + 5), headers, tables, counts, 1});
  EXPECT_EQ(guest_read<int32_t>(counts), 0) << "a negative line count reads as none";
  EXPECT_NE(guest_read<uint64_t>(tables), 0u);
  // The event's number 77 in header byte 1 shows that the header is still copied when the line
  // count is not usable.
  EXPECT_EQ(guest_read<uint8_t>(guest_read<uint64_t>(headers) + 1), 77);
}

}  // namespace
