// LoadMap on maps the map builder makes, served as the story's data pack
// with its index, the chip attribute file in the storage folder and the
// chara animation table in a tracked block: the story range, the index, the
// start position, resume, chip tables, map and common events, broken
// entries and repeated loads.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/data/story_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/field/chara_anime.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/map_fixture.h"
#include "game/field/map_load.guest.h"
#include "support/anm_blob.h"

namespace {

using namespace mapdata;
using gamedata::MapIndexEntry;

// Tests that need several maps number them upward from this id, so the index built by serve holds
// 12, 13, 14 and so on.
constexpr int32_t kMapId = 12;

class MapLoadTest : public MapTest {
 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    MapTest::SetUp();
    prepare_loads();
  }
  // The common events, read as LoadCommonEvent reads them.
  void common_events(const std::vector<Event>& events) {
    // The events are put into an otherwise default map only to get their encoded bytes; the rest
    // of the built entry is not used. Header blocks and the two tables must exist before
    // LoadEventData runs, because it is handed their addresses.
    Map m;
    m.events = events;
    const Entry e = build(m);
    const int32_t n = static_cast<int32_t>(events.size());
    field().common_event_count = n;
    // A table of 8-byte header pointers. Each header is a block of its own because
    // ReleaseCommonEvent gives them back one by one, which ReleasesFreeWhatTheyTake counts.
    field().common_headers = call(MALLOC_, {8u * n});  // one 64-byte header allocation each
    for (int32_t i = 0; i < n; ++i) guest_write<uint64_t>(field().common_headers + 8u * i, call(MALLOC_, {64}));
    field().common_lines = call(MALLOC_, {8u * n});
    field().common_line_counts = call(MALLOC_, {4u * n});
    // The event count is the byte at e.events + 4, the one the "events overstated" case changes,
    // so + 5 is the first event record. The count itself travels as the last argument.
    on_field(FieldClass_LoadEventData, {load(e.bytes), arg(static_cast<int32_t>(e.events + 5)), field().common_headers,
                                        field().common_lines, field().common_line_counts, arg(n)});
  }
  // The defaults, layer -1 and no resume, ask for the start position stored in the map; a layer of
  // 0 or more makes x, y and dir count instead. Only the low byte of the result is tested, since a
  // bool return leaves the upper register bits undefined.
  bool load_map(int32_t map, int32_t layer = -1, int32_t x = 0, int32_t y = 0, int32_t dir = 0, bool resume = false) {
    return (on_field(FieldClass_LoadMap, {arg(map), arg(layer), arg(x), arg(y), arg(dir), resume ? 1u : 0u}) & 0xFF) !=
           0;
  }
  // A 6 x 5 map with two layers. As a chip id, 0x100 is chip 0 of image slot 1 (0x100 >> 8 = 1),
  // so the second layer needs the second chip table. The start values differ from each other and
  // from 0, so swapped or unset fields show up in the checks.
  static Map small_map() {
    Map m;
    m.width = 6;
    m.height = 5;
    m.layers = {cell_layer(6, 5), cell_layer(6, 5, 0x100)};
    m.start_layer = 1;
    m.start_x = 4;
    m.start_y = 3;
    m.start_dir = 2;
    m.chip_id[0] = 2;
    m.chip_id[1] = 3;
    return m;
  }
  // Looked up through player_chara at each call, so it stays right if a load changes that address.
  const FieldChara& player() { return *guest_ptr<FieldChara>(field().player_chara); }
  // The address held in the event table, not the header's contents. Comparing addresses is how the
  // tests tell a shared header from a copy.
  uint64_t header(int32_t i) { return guest_read<uint64_t>(field().event_headers + 8u * i); }
};

TEST_F(MapLoadTest, StoryRangeAndIndex) {
  serve({{kMapId, build(small_map()).bytes}});
  set_map_range(10, 20);
  // A marker outside the range 10 to 20: if a refused load touched current_map, the 7 would be
  // gone.
  field().current_map = 7;
  EXPECT_FALSE(load_map(9));
  EXPECT_FALSE(load_map(21));
  EXPECT_EQ(field().current_map, 7) << "outside the story's range nothing changes";
  EXPECT_EQ(field().layers, 0u);
  // 13 is inside the range but has no entry. Unlike the range check, this failure comes after
  // current_map is set, so a false result does not mean that current_map kept its value.
  EXPECT_FALSE(load_map(13)) << "not in the index";
  EXPECT_EQ(field().current_map, 13);
  EXPECT_EQ(field().layers, 0u);
  EXPECT_TRUE(load_map(kMapId));
  EXPECT_EQ(field().current_map, kMapId);
  EXPECT_EQ(field().layer_count, 2);
}

// Another story part is made current first; the highest story number never
// decreases.
TEST_F(MapLoadTest, AnotherStoryPart) {
  serve({{kMapId, build(small_map()).bytes}});
  struct Case {
    int32_t scenario, reached_before, story, reached;
  };
  // Read in order: scenario 2 with 5 reached makes story 2 current and leaves 5; scenario 6 with 5
  // reached raises it to 6; scenario 0 leaves both numbers as they were.
  const Case cases[] = {{2, 5, 2, 5}, {6, 5, 6, 6}, {0, 3, 0, 3}};
  for (const Case& c : cases) {
    // Both numbers go back to 0 in each round, otherwise the story part left by the round before
    // would decide whether a switch is due.
    game().story_no = 0;
    game().story_loaded_no = 0;
    game().story_reached = c.reached_before;
    field().scenario_no = c.scenario;
    load_map(kMapId);
    EXPECT_EQ(game().story_no, c.story) << c.scenario;
    EXPECT_EQ(game().story_reached, c.reached) << c.scenario;
  }
}

TEST_F(MapLoadTest, StartPositionAndResume) {
  Map m = small_map();
  // One event with a chara at cell (2, 1) and one without, so the load has to tell the two kinds
  // apart.
  m.events = {chara_event(30, 2, 1), fixed_event(31, 3, 3)};
  m.events[0].header[46] = 1;    // layer
  m.events[0].header[55] = 0x4;  // always shown
  m.events[0].header[54] = 3;    // facing right
  m.name_flag = true;
  serve({{kMapId, build(m).bytes}});
  ASSERT_TRUE(load_map(kMapId));
  EXPECT_EQ(player().layer, 1);
  EXPECT_EQ(player().cell_x, 4);
  EXPECT_EQ(player().cell_y, 3);
  EXPECT_EQ(field().look_index, player().slot);
  EXPECT_EQ(field().map_name_flag, 1) << "the current flag takes its default";
  EXPECT_EQ(field().map_param7[0], 7);
  // The chara event: in the first free record, hidden until its boot shows it.
  const FieldChara* ev = nullptr;
  // The record is searched by event id rather than assumed. The pointer found goes into the
  // field's own chara array, so it can still be read after the two later loads, which are expected
  // to use the same record for event 30.
  for (const FieldChara& c : field().charas)
    if (c.event_id == 30) ev = &c;
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->event_index, 0);
  EXPECT_EQ(ev->layer, 1);
  EXPECT_EQ(ev->cell_x, 2);
  // The middle of cell row 1: 1 * 32 + 16 = 48.
  EXPECT_EQ(ev->pixel_y, 48);
  EXPECT_EQ(ev->face_dir, 3);
  EXPECT_EQ(ev->state, 5) << "hidden with command 145";
  // Masked, so other flag bits may be set: 0x4 comes from the event header and 0x0C00 from the
  // load.
  EXPECT_EQ(ev->flags & 0x0C04u, 0x0C04u) << "always shown: 0x0C00 added";
  for (const FieldChara& c : field().charas) EXPECT_NE(c.event_id, 31) << "a fixed event has no chara";

  // Position (2, 2) differs from the map's own start (4, 3). It is also the position that the
  // resume below has to keep.
  ASSERT_TRUE(load_map(kMapId, 0, 2, 2, 1));
  EXPECT_EQ(player().layer, 0) << "a given layer: the given position";
  EXPECT_EQ(player().cell_x, 2);
  EXPECT_EQ(player().cell_y, 2);

  FieldClass& f = field();
  // Values that a plain load would replace, as the first load showed with 1 and 7. They survive
  // only if resume skips that step.
  f.map_name_flag = 0;
  f.map_param7[0] = 99;
  const int32_t image_before = ev->image_slot;
  // Stands for a restored chara that has no image yet; a resume has to fetch one without making
  // the chara again.
  const_cast<FieldChara*>(ev)->image_slot = -1;
  // The arguments would mean the map's start (4, 3) through layer -1, or cell (0, 0) if x and y
  // were taken. Finding the player at 2 rules out both.
  ASSERT_TRUE(load_map(kMapId, -1, 0, 0, 0, true));
  EXPECT_EQ(player().cell_x, 2) << "resume keeps the restored position";
  EXPECT_EQ(f.map_param7[0], 99);
  EXPECT_EQ(f.map_name_flag, 0);
  int32_t event_charas = 0;
  // Counted instead of searched, so a second record for the same event would be noticed.
  for (const FieldChara& c : f.charas) event_charas += c.event_id == 30;
  EXPECT_EQ(event_charas, 1) << "no chara re-created";
  EXPECT_NE(ev->image_slot, -1) << "the event chara gets its image back";
  (void)image_before;
}

// A start direction byte beyond CharaDirTable starts the player facing its
// entry 0; a table direction is kept.
TEST_F(MapLoadTest, StartDirectionStaysInTheTable) {
  Map wild = small_map(), right = small_map();
  // 200 fits the byte in the map but not the table. The second map's 3 shows that the fallback to
  // 0 does not swallow valid directions.
  wild.start_dir = 200;
  right.start_dir = 3;
  serve({{kMapId, build(wild).bytes}, {kMapId + 1, build(right).bytes}});
  ASSERT_TRUE(load_map(kMapId));
  EXPECT_EQ(player().move_dir, 0);
  EXPECT_EQ(player().face_dir, 0);
  ASSERT_TRUE(load_map(kMapId + 1));
  EXPECT_EQ(player().face_dir, 3);
}

TEST_F(MapLoadTest, ChipTablesPerSlot) {
  struct Case {
    int8_t id0, id1;
    bool table0, table1;
    int32_t pass1;  // the pass bits of slot 1's chip 0
  };
  // An id of -1 leaves the slot without a table. The order matters: the map without tables follows
  // one that had both, so a table left over from the earlier map would be caught. Chip 0's pass
  // bits are 0x21 for id 2 and 0x31 for id 3, which tells the two tables apart.
  const Case cases[] = {
      {2, 3, true, true, 0x31},
      {-1, -1, false, false, 0},
      {-1, 3, false, true, 0x31},  // slot 1 alone: its own table from id 3
      {2, -1, true, false, 0},
  };
  std::vector<std::pair<int, std::vector<uint8_t>>> maps;
  for (const Case& c : cases) {
    Map m = small_map();
    m.chip_id[0] = c.id0;
    m.chip_id[1] = c.id1;
    // maps.size() is read before the push, so the cases get ids 12 to 15 in order, matching kMapId
    // + i in the loop below.
    maps.push_back({kMapId + static_cast<int>(maps.size()), build(m).bytes});
  }
  serve(maps);  // one pack: the map buffer keeps it across the loads
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The casts matter: an int8_t would be streamed as a character, not as a number.
    SCOPED_TRACE(testing::Message() << int(c.id0) << " " << int(c.id1));
    ASSERT_TRUE(load_map(kMapId + static_cast<int32_t>(i)));
    EXPECT_EQ(on_field(FieldClass_GetChipAttributeTable, {0}) != 0, c.table0);
    EXPECT_EQ(on_field(FieldClass_GetChipAttributeTable, {1}) != 0, c.table1);
    EXPECT_EQ(row(1, 0)[1], c.pass1);
    EXPECT_EQ(row(0, 0)[1], c.table0 ? 0x21 : 0);
  }
}

TEST_F(MapLoadTest, MapAndCommonEvents) {
  Event line_less = fixed_event(50);
  Event with_lines = chara_event(51, 1, 1);
  with_lines.lines = {{0x10, 1, 2}, {0x20}};
  // Event 50 exists both here and in the map. With two map events in front, the combined indices
  // are 0 for 50, 1 for 51, 2 for 90 and 3 for the common 50.
  common_events({fixed_event(90), fixed_event(50)});
  Map m = small_map();
  m.events = {line_less, with_lines};
  serve({{kMapId, build(m).bytes}, {kMapId + 1, build(small_map()).bytes}});
  ASSERT_TRUE(load_map(kMapId));
  EXPECT_EQ(field().event_count, 2);
  EXPECT_EQ(ask(FieldClass_GetTotalEventCount), 4);
  EXPECT_EQ(guest_read<int32_t>(field().event_line_counts), 0) << "0 lines";
  EXPECT_EQ(guest_read<int32_t>(field().event_line_counts + 4), 2);
  // Index 2 is the first one after the two map events, so it must hold the very address of the
  // first common header.
  EXPECT_EQ(header(2), guest_read<uint64_t>(field().common_headers)) << "shared, not copied";
  EXPECT_EQ(ask(FieldClass_EventIDToIndex, {50}), 0) << "the map event first";
  EXPECT_EQ(ask(FieldClass_EventIDToIndex, {90}), 2);
  EXPECT_EQ(ask(FieldClass_EventIDToIndex, {77}), -1);
  EXPECT_EQ(ask(FieldClass_GetEventID_index, {1}), 51);
  EXPECT_EQ(ask(FieldClass_GetEventCount), 2);
  // The wait records and stack depths cover map and common events together, four here. Each record
  // begins with its own index and each depth starts at 0.
  for (int32_t i = 0; i < 4; ++i) {
    const uint64_t wait = guest_read<uint64_t>(field().wait_records + 8u * i);
    EXPECT_EQ(guest_read<int32_t>(wait), i);
    EXPECT_EQ(guest_read<int32_t>(field().stack_depths + 4u * i), 0);
  }
  // A map without events moves the common ones down to indices 0 and 1, so event 50 is now found
  // at 1. An event index is therefore good for one loaded map only.
  ASSERT_TRUE(load_map(kMapId + 1));
  EXPECT_EQ(field().event_count, 0);
  EXPECT_EQ(ask(FieldClass_GetTotalEventCount), 2) << "0 map events: the common ones";
  EXPECT_EQ(header(0), guest_read<uint64_t>(field().common_headers));
  EXPECT_EQ(ask(FieldClass_EventIDToIndex, {50}), 1);
}

// The observe word gathers the enabled appear blocks of every event.
TEST_F(MapLoadTest, ObserveTargets) {
  Event a = fixed_event(1), b = fixed_event(2);
  a.header[9] = 1;   // block 0
  b.header[28] = 1;  // block 3
  b.header[34] = 1;  // block 5
  Map m = small_map();
  m.events = {a, b};
  serve({{kMapId, build(m).bytes}});
  field().observe_word = 0;
  ASSERT_TRUE(load_map(kMapId));
  // One bit per block number: 1 << 0 | 1 << 3 | 1 << 5 = 0x29. The first bit comes from one event
  // and the other two from the next, so the word must be gathered by OR and not overwritten.
  EXPECT_EQ(field().observe_word, 0x29u);
}

// Each piece of the entry cut or overstated: false, and the map fields keep
// what they held.
TEST_F(MapLoadTest, BrokenEntriesChangeNothing) {
  // The map has layers, a zone and an event with a line, so each case below has a real piece to
  // damage.
  Map m = small_map();
  Event e = chara_event(4, 1, 1);
  e.lines = {{1, 2, 3}};
  m.events = {e};
  m.zones = {{1, 2, 0, 0, 1, 1}};
  const Entry whole = build(m);
  struct Case {
    const char* name;
    std::function<void(Entry&)> change;
  };
  // Each case breaks one size or offset: the data ends 10 bytes into the second layer, a height of
  // 5 becomes 400, 1 zone becomes 90, 1 event becomes 9 and 1 line becomes 300.
  const Case cases[] = {
      {"event offset past the end", [](Entry& x) { x.set_be32(0, 0x7FFFFFF0); }},
      {"layer data cut", [](Entry& x) { x.bytes.resize(x.layer_data[1] + 10); }},
      {"height overstated", [](Entry& x) { x.set_be16(x.info + 6, 400); }},
      {"zones overstated", [](Entry& x) { x.bytes[x.zone_count] = 90; }},
      {"events overstated", [](Entry& x) { x.bytes[x.events + 4] = 9; }},
      {"lines overstated", [](Entry& x) { x.set_be16(x.event_at[0] + 63, 300); }},
  };
  std::vector<std::pair<int, std::vector<uint8_t>>> maps;
  for (const Case& c : cases) {
    // A fresh copy for each case, so the damages do not add up and the failing check is known.
    Entry x = whole;
    c.change(x);
    maps.push_back({kMapId + static_cast<int>(maps.size()), x.bytes});
  }
  serve(maps);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int32_t id = kMapId + static_cast<int32_t>(i);
    // Cleared by hand so that the zeros checked after the load prove that nothing was stored,
    // whatever the round before left.
    field().layers = 0;
    field().layer_count = 0;
    field().event_headers = 0;
    data_failures_clear();
    EXPECT_FALSE(load_map(id));
    // The whole list is compared, so exactly one message is expected, with the right map id; a
    // second report for the same entry would fail too.
    EXPECT_EQ(data_failures(),
              std::vector<std::string>{"map " + std::to_string(id) + ": its entry does not fit its data, not entered"});
    EXPECT_EQ(field().layers, 0u);
    EXPECT_EQ(field().layer_count, 0);
    EXPECT_EQ(field().event_headers, 0u);
  }
}

// A hundred loads, each into a freshly released map list: nothing stays
// behind (the ASan build's leak check).
TEST_F(MapLoadTest, RepeatedLoadsReleaseEverything) {
  Map m = small_map();
  m.events = {chara_event(8, 1, 1), fixed_event(9)};
  serve({{kMapId, build(m).bytes}});
  for (int i = 0; i < 100; ++i) {
    // Release, select list 4, load, go back to the usual list: the blocks a load takes while list
    // 4 is selected are given back at the start of the next round.
    call(releaseMemoryList, {4});
    call(setMemoryListType, {4});
    ASSERT_TRUE(load_map(kMapId)) << i;
    call(resetMemoryListType);
  }
  // The last round's blocks are still held, so the list is released once more. The animation
  // controls are then released one at a time, skipping records whose event id is -1.
  call(releaseMemoryList, {4});
  call(KelAnmCtrl_Release, {guest_addr(&field().chara_anime[0])});
  for (FieldChara& c : field().charas)
    if (c.event_id != -1) call(KelAnmCtrl_Release, {guest_addr(&field().chara_anime[c.slot])});
}

}  // namespace

namespace {

// The releases give back the blocks they own (counted by the allocator) and
// clear their pointers and counts; the lines' string blocks stay with their
// memory list.
TEST_F(MapLoadTest, ReleasesFreeWhatTheyTake) {
  common_events({fixed_event(1), fixed_event(2)});
  // Blocks now in use. Only differences are compared, so blocks held elsewhere do not matter.
  auto blocks = [&] { return static_cast<int64_t>(call(getMemoryBlockCount)); };
  FieldClass& f = field();
  // Three line entries, of which the first and the third (byte 16) get a block; the release is
  // expected to free two lines, not three.
  f.message.line_count = 3;
  f.message.lines = call(MALLOC_, {24});
  guest_write<uint64_t>(f.message.lines, call(MALLOC_, {8}));
  guest_write<uint64_t>(f.message.lines + 16, call(MALLOC_, {8}));
  f.message.name = call(MALLOC_, {8});
  f.message.state = 2;
  f.shared_anime_count = 2;
  // The controls lie side by side in one block, while the effects below are an array of pointers
  // to separate blocks. That is why the release gives back one block for the former and two for
  // the latter.
  f.shared_anime = call(MALLOC_, {2 * sizeof(KelAnmCtrl)});
  for (int i = 0; i < 2; ++i) call(KelAnmCtrl_Initialize, {f.shared_anime + i * sizeof(KelAnmCtrl)});
  f.shared_effect_count = 2;
  f.shared_effects = call(MALLOC_, {16});
  const uint64_t effect = call(MALLOC_, {sizeof(KelEfcCtrl)});
  call(KelEfcCtrl_Initialize, {effect});
  guest_write<uint64_t>(f.shared_effects + 8, effect);

  int64_t before = blocks();
  on_field(FieldClass_ReleaseCommonEvent);
  // 2 headers + 2 line tables + 3 tables = 7. Events without lines still own a line table.
  EXPECT_EQ(blocks(), before - 7) << "two headers, two line tables and the three tables";
  EXPECT_EQ(f.common_event_count, 0);
  // Joined by OR, so the result is 0 only if all three pointers are.
  EXPECT_EQ(f.common_headers | f.common_lines | f.common_line_counts, 0u);
  before = blocks();
  on_field(FieldClass_ReleaseMessageInfo);
  EXPECT_EQ(blocks(), before - 4) << "two lines, their list and the name";
  EXPECT_EQ(f.message.lines | f.message.name, 0u);
  EXPECT_EQ(f.message.state, 0);
  EXPECT_EQ(f.message.flags, 6u) << "reset as InitMessageInfo does";
  before = blocks();
  on_field(FieldClass_ReleaseResource);
  EXPECT_EQ(blocks(), before - 3) << "the controls' array, the pointer array and the effect";
  EXPECT_EQ(f.shared_anime | f.shared_effects, 0u);
  EXPECT_EQ(f.shared_anime_count + f.shared_effect_count, 0);
}

TEST_F(MapLoadTest, CharaImagesReleasedWhole) {
  FieldClass& f = field();
  for (int k = 0; k < 3; ++k) {
    f.chara_images[k] = FieldCharaImage{10 + k, 0, 1};
    f.charas[k].image_slot = k;
    // A second flag goes along with the dirty one to show that the release clears one bit and not
    // the whole word.
    f.charas[k].flags = kCharaFlagImageDirty | 0x400;
  }
  f.resource_slots[4].loaded = 2;
  // Slot 5 counts as free, so its key of 9 must survive; slot 4 is loaded and must end at 0.
  f.resource_slots[5].loaded = 0;
  f.resource_slots[5].key[0] = 9;
  on_field(FieldClass_ReleaseCharaImages);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f.chara_images[k].image, -1) << k;
    EXPECT_EQ(f.charas[k].image_slot, -1) << k;
    EXPECT_EQ(f.charas[k].flags, 0x400u) << "the dirty flag cleared, the others kept";
  }
  EXPECT_EQ(f.resource_slots[4].loaded, 0);
  EXPECT_EQ(f.resource_slots[5].key[0], 9) << "a free slot is left alone";
  // A marker speed. The check reads the last control, index 63, so a loop that stops short would
  // be caught.
  for (KelAnmCtrl& a : f.shadow_anime) a.speed = 5.0f;
  f.shadow_extra.speed = 5.0f;
  on_field(FieldClass_InitShadowAnime);
  EXPECT_NE(f.shadow_anime[63].speed, 5.0f) << "reset";
  EXPECT_NE(f.shadow_extra.speed, 5.0f) << "the extra control too";
}

}  // namespace

namespace {

// A chara's control bound to its set of the animation table (set 1 for a
// set outside it), its image, its animation and the speed of its code (code
// 0's for a code whose byte lies outside the system record).
TEST_F(MapLoadTest, CharaAnimationControls) {
  // The first set has one animation and the second has two, so anime_count alone tells which set a
  // control was bound to.
  const anm_test::Blob one = anm_test::build({0}, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
  const anm_test::Blob two = anm_test::build(
      {0}, {{0, 0, 0, 4, 4}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}, anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
  gamedata::Bytes t;
  // The table's head, written low byte first: 2 sets, then their offsets. The head is three 4-byte
  // words, so the first set starts at 12 and the second right after the first set's bytes.
  for (uint32_t w : {2u, 12u, 12u + static_cast<uint32_t>(one.bytes.size())})
    for (int k = 0; k < 4; ++k) t.u8(w >> (8 * k));
  t.raw(one.bytes).raw(two.bytes);
  game().chara_anime_table = load(t.b);
  // Code 0 reads byte 74 and code 3 reads byte 77. With 16 as normal speed, 16 gives 1.0 and 8
  // gives 0.5.
  system()[74] = 16;
  system()[77] = 8;
  struct Case {
    int32_t set, code, image, id, animations;
    float speed;
  };
  // Set 9 does not exist and falls back to set 1 with its 2 animations. Code 300 would read byte
  // 374, outside the record, and takes code 0's speed of 1.0. Animation id 5 is kept although the
  // first set has only one animation.
  const Case cases[] = {
      {0, 3, 2, 5, 1, 0.5f},
      {1, 0, 4, 0, 2, 1.0f},
      {9, 3, 1, 2, 2, 0.5f},
      {0, 300, 0, 1, 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << " " << c.code);
    FieldChara& ch = field().charas[6];
    ch.slot = 6;
    ch.anime_set = c.set;
    ch.anime_speed_code = c.code;
    ch.image_slot = c.image;
    ch.anime_id = c.id;
    on_field(FieldClass_SetCharaAnimeControl, {guest_addr(&ch)});
    KelAnmCtrl& a = field().chara_anime[6];
    EXPECT_EQ(a.anm_data.anime_count, c.animations);
    EXPECT_EQ(a.anime_id, c.id);
    EXPECT_FLOAT_EQ(a.speed, c.speed);
    // Asserted, not just expected, because the next check reads the first entry of the image list.
    ASSERT_GE(a.image_count, 1);
    EXPECT_EQ(guest_read<uint64_t>(a.image_list), call(GetTexture, {arg(44 + c.image)}));
    // Released before the next case binds the same control again, so that no case's blocks are
    // left behind.
    call(KelAnmCtrl_Release, {guest_addr(&a)});
  }
}

}  // namespace
