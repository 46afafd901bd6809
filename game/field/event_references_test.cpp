// The event script's references, family by family, on builder state: the
// map, its events and charas, the party and members, the bag, the clock,
// keys and the battle settings; out-of-range sub-kinds and parameters.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "game/core/state/abilities.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_status.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/event_conditions.guest.h"
#include "game/field/field_images.guest.h"
#include "game/field/member_data.guest.h"
#include "game/field/reference_fixture.h"
#include "runtime/guest_hooks.h"
#include "support/rand_script.h"

namespace {

using field_test::ReferenceTest;

// Reference kinds of the image's table (support/field_image.h).
enum Kind {
  // The values run on without a gap, so the order is what ties each name to the image's table:
  // kBad lands on 12 and kLiteral on 16. DiagnosticTexts writes that 16 as a raw byte, so a name
  // put in the middle would break it too.
  kConstant = 0,
  kFlag,
  kBool,
  kChara,
  kParty,
  kEtc,
  kCell,
  kRandom,
  kVariable,
  kEvent,
  kItem,
  kBattle,
  kBad,
  kPosition,
  kMap,
  kEncounter,
  kLiteral,
};

// One reference and its answer. The three parameters mean something else for each kind: for kFlag,
// p2 is the flag kind and p3 the index, while for kPosition they are layer, x and y.
struct Row {
  const char* what;
  int32_t kind, p1, p2, p3, want;
};

class EventReferenceTest : public ReferenceTest {
 protected:
  // All rows read the same state, so a test has to finish its setup before this call. EXPECT lets
  // the remaining rows run after a mismatch, and the row's text tells which one failed.
  void expect_rows(const std::vector<Row>& rows) {
    for (const Row& r : rows)
      EXPECT_EQ(ref(r.kind, r.p1, r.p2, r.p3), r.want) << r.what << " (" << r.p1 << ", " << r.p2 << ", " << r.p3 << ")";
  }
  // A live reference into the game state: writes through it are what the guest functions read
  // next.
  MEMBER_STATUS& member(int id) { return game().members[id]; }
  // The guest address of the record itself, so that a test can fill it byte by byte instead of by
  // field.
  uint64_t item_at(int id) { return guest_addr(&game().items[id]); }
};

TEST_F(EventReferenceTest, LiteralsConstantsPositionsAndVariables) {
  // Constants are 4 bytes each, so index 1023 is the last one the image holds. The value written
  // here proves that it is really read, while index 1024 must answer 0.
  image().write<uint32_t>(fieldimage::kConstantsAt + 4 * 1023, 0xabcd);
  field().vars_v1[5] = -44;
  field().vars_v2[3] = 71;
  // The position row shows the packing: layer 1 shifted by 20, y 3 shifted by 8 and x 2 give
  // 0x100302. For variables, p2 chooses the area (0 for V1, 1 for V2) and p3 the index.
  std::vector<Row> rows = {
      {"the literal", kLiteral, 9, 8, -7, -7},
      {"a bool of 0", kBool, 1, 1, 0, 0},
      {"a bool of -3", kBool, 1, 1, -3, 1},
      {"constant 5", kConstant, 0, 0, 5, static_cast<int32_t>(fieldimage::ReferenceImage::constant(5))},
      {"the last constant inside the image", kConstant, 0, 0, 1023, 0xabcd},
      {"a constant past the image", kConstant, 0, 0, 1024, 0},
      {"a constant before the image", kConstant, 0, 0, INT_MIN, 0},
      {"packed layer 1, x 2, y 3", kPosition, 1, 2, 3, 0x100302},
      {"a shared variable", kVariable, 0, 0, 5, -44},
      {"V2", kVariable, 0, 1, 3, 71},
      {"a variable past its kind", kVariable, 0, 1, 32, 0},
      {"a kind the table marks bad", kBad, 1, 2, 3, 0},
      {"a kind above 18", 19, 1, 2, 3, 0},
      {"a negative kind", -1, 1, 2, 3, 0},
  };
  expect_rows(rows);
}

// An index splits into word index / 32 and bit index % 32: 35 is word 1 bit 3, and 69 is word 2
// bit 5. The kinds kept per scenario add the slot as a first index.
TEST_F(EventReferenceTest, FlagsOfEveryKind) {
  field().scenario_slot = 2;
  // Bit 31 of word 0 is what index -1 would hit if it were only masked with 31, so the row for the
  // negative index fails unless the sign is checked.
  field().flags_f1[0] = 1u << 31;
  field().flags_f1[1] = 1u << 3;
  field().flags_f2[0] = 1u << 8;  // lies where word 4 of F1 would be
  field().flags_f3[2][2] = 1u << 5;
  // The same word in slot 0 is kept clear, so the F3 row can answer 1 only by using scenario slot
  // 2.
  field().flags_f3[0][2] = 0;
  // The top bit must come back as 1, not as a negative number.
  field().flags_f4[2][0] = 1u << 31;
  field().flags_f5[2] = 1;
  // Kind 5 has a single word, so only the low five bits of the index count: 39 & 31 is 7, the bit
  // set here.
  game().flags_kind5 = 1u << 7;
  std::vector<Row> rows = {
      {"F1 word 1 bit 3", kFlag, 0, 0, 35, 1},
      {"F1 word 1 bit 4", kFlag, 0, 0, 36, 0},
      {"F1 past its four words", kFlag, 0, 0, 136, 0},
      {"a negative index", kFlag, 0, 0, -1, 0},
      {"F2 bit 8", kFlag, 0, 1, 8, 1},
      {"F3 of slot 2", kFlag, 0, 2, 69, 1},
      {"F4 bit 31", kFlag, 0, 3, 31, 1},
      {"F5 of slot 2", kFlag, 0, 4, 0, 1},
      {"kind 5 bit 7, any word", kFlag, 0, 5, 39, 1},
      {"kind 5 bit 6", kFlag, 0, 5, 6, 0},
      {"kind 6", kFlag, 0, 6, 35, 0},
  };
  expect_rows(rows);
  // Slot 6 lies outside the per-slot arrays. F3 must answer 0 there, while F1 does not depend on
  // the slot and keeps its answer.
  field().scenario_slot = 6;
  EXPECT_EQ(ref(kFlag, 0, 2, 69), 0) << "a per-slot flag outside the slots";
  EXPECT_EQ(ref(kFlag, 0, 0, 35), 1) << "a shared flag outside the slots";
  // The function of its own with its table.
  field().scenario_slot = 2;
  // The leading 9 is p1, which has no influence on a flag: the answers match those asked through
  // ref with p1 0.
  EXPECT_EQ(ask(FieldClass_GetReferenceFlag, {9, 2, 69}), 1);
  EXPECT_EQ(ask(FieldClass_GetReferenceFlag, {9, 5, 7}), 1);
  EXPECT_EQ(ask(FieldClass_GetReferenceFlag, {9, 7, 7}), 0);
}

// Random references from the guest's draws: p2 + Rand(10 (p3 - p2)) / 10.
TEST_F(EventReferenceTest, RandomReferences) {
  // The draw is the raw number handed to the guest's generator, before it is reduced to the range.
  struct Case {
    int32_t low, high;
    uint32_t draw;
    int32_t want;
  };
  // Traced for 10 to 13: the range is 30, so draw 29 gives 29 / 10 = 2 and the answer 12, while
  // draw 30 wraps to 0 and gives 10. The upper bound itself is not reached. For 5 down to 3 the
  // range is -20, and 7 % -20 stays 7, which adds 0.
  const Case cases[] = {
      {10, 10, 29, 10},  // Rand(0) draws nothing
      {10, 13, 0, 10},  {10, 13, 9, 10},  {10, 13, 10, 11},
      {10, 13, 29, 12}, {10, 13, 30, 10}, {10, 13, 0x80000000u + 25, 12},  // the draw's top bit is masked
      {3, 5, 19, 4},    {5, 3, 7, 5},  // a falling range: the remainder keeps the draw's sign
  };
  for (const Case& c : cases) {
    next_draws({c.draw});
    EXPECT_EQ(ref(kRandom, 0, c.low, c.high), c.want) << c.low << ".." << c.high << " draw " << c.draw;
  }
  // The equal bounds must leave the 13 in the queue. The next reference then takes it: 13 / 10 = 1
  // on top of 0.
  next_draws({13});
  EXPECT_EQ(ref(kRandom, 0, 4, 4), 4);
  EXPECT_EQ(ref(kRandom, 0, 0, 3), 1) << "the draw left by Rand(0) serves the next reference";
  // With bounds 3 and 5 the range is 20, so draw 14 adds 1 and draw 5 below adds 0.
  next_draws({14});
  EXPECT_EQ(ask(FieldClass_GetReferenceRandom, {0, 3, 5}), 4);
  next_draws({5});
  EXPECT_EQ(ask(FieldClass_GetReferenceRandom, {0, 3, 5}), 3);
  // Rand's range: ten times the span (last: the script replaces the queue).
  RandScript script;
  // Each pair is the range the code must ask for and the number it gets back, in the order of the
  // three references below. The last shows the effect of a falling range: 19 / 10 = 1 is added to
  // 5, although the other bound is 3.
  script.draw(30, 29).draw(20, 9).draw(-20, 19);
  EXPECT_EQ(ref(kRandom, 0, 10, 13), 12);
  EXPECT_EQ(ask(FieldClass_GetReferenceRandom, {0, 3, 5}), 3);
  EXPECT_EQ(ref(kRandom, 0, 5, 3), 6) << "a falling range draws above p2";
}

TEST_F(EventReferenceTest, EncounterWords) {
  // Two records of six words. Each value is its flat index plus 1, so record 1 word 1 is index 7
  // and reads 8.
  std::array<int32_t, 12> zones{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The field keeps only the guest address, so the array has to live until the last reference of
  // the test.
  field().encounter_zones = guest_addr(zones.data());
  field().encounter_count = 2;
  // Record 0 word 6 and record 1 word -1 both fall inside the array when flattened (indexes 6 and
  // 5), yet must answer 0. The word therefore needs a bound of its own besides the record's.
  std::vector<Row> rows = {
      {"record 0 word 0", kEncounter, 0, 0, 0, 1},  {"record 1 word 1", kEncounter, 1, 1, 0, 8},
      {"record 1 word 5", kEncounter, 1, 5, 0, 12}, {"record 2", kEncounter, 2, 0, 0, 0},
      {"word 6", kEncounter, 0, 6, 0, 0},           {"a negative record", kEncounter, -1, 5, 0, 0},
      {"a negative word", kEncounter, 1, -1, 0, 0},
  };
  expect_rows(rows);
  EXPECT_EQ(ask(FieldClass_GetReferenceEncountZone, {1, 2, 0}), 9);
  EXPECT_EQ(ask(FieldClass_GetReferenceEncountZone, {2, 2, 0}), 0);
}

TEST_F(EventReferenceTest, MemberData) {
  MEMBER_STATUS& m = member(4);
  // Negative values in the id, the job level and equipment slot 4 show that these fields are read
  // with their sign.
  m.id = -3;
  // The level row expects 42 for this stored 41: the reference answers one more than the field
  // holds. The job level below comes back unchanged.
  m.level = 41;
  m.max_hp = 900;
  m.max_mp = 90;
  m.hp = 800;
  m.mp = 80;
  m.attack_total = 55;
  // The job is also the index for the job rows, so the level and points must be set in entry 2 to
  // be found.
  m.job = 2;
  m.job_level[2] = -2;
  m.job_ap[2] = 300;
  m.stat[0] = 21;
  m.stat[4] = 25;
  m.condition = 0x80000001u;
  m.equip[0] = 11;
  m.equip[4] = -5;
  m.battle_mark = 1;
  // Bits 1, 2 and 4 are set, so the equip rows get 0 for bit 0 and 1 for bits 1 and 4.
  m.equip_lock = 0b10110;
  m.slot[3] = 77;
  // The party slot is found by searching for the member's id: member 4 sits in slot 2, so the row
  // expects 2.
  game().party_ids[0][2] = 4;
  std::vector<Row> rows = {
      {"the id byte", kChara, 4, 0, 0, -3},
      {"code 1", kChara, 4, 0, 1, 0},
      {"job level", kChara, 4, 1, 0, -2},
      {"job", kChara, 4, 1, 1, 2},
      {"job points", kChara, 4, 1, 2, 300},
      {"level", kChara, 4, 2, 0, 42},
      {"maximum HP", kChara, 4, 2, 1, 900},
      {"MP", kChara, 4, 2, 4, 80},
      {"weapon attack", kChara, 4, 2, 5, 55},
      {"strength", kChara, 4, 2, 11, 21},
      {"stat +520", kChara, 4, 2, 13, 25},
      {"condition", kChara, 4, 2, 16, static_cast<int32_t>(0x80000001u)},
      {"ability slot 3", kChara, 4, 3, 3, 77},
      {"a slot past the record", kChara, 4, 3, 224, 0},
      {"a negative slot", kChara, 4, 3, -1, 0},
      {"equipment slot 0", kChara, 4, 4, 0, 11},
      {"equipment slot 4", kChara, 4, 4, 4, -5},
      {"party slot", kChara, 4, 6, 0, 2},
      {"row", kChara, 4, 6, 1, 1},
      {"equip bit 0", kChara, 4, 7, 0, 0},
      {"equip bit 1", kChara, 4, 7, 1, 1},
      {"equip bit 4", kChara, 4, 7, 4, 1},
      {"sub-kind 8", kChara, 4, 8, 0, 0},
      {"code 0 with p 2", kChara, 4, 0, 2, 0},
      {"levels with p 17", kChara, 4, 2, 17, 0},
      {"equipment p 5", kChara, 4, 4, 5, 0},
      {"member 24", kChara, 24, 2, 0, 0},
      {"member -1", kChara, -1, 2, 0, 0},
  };
  expect_rows(rows);
  // The expected value comes from the game's own function, masked to bit 0 because a guest bool
  // fills only the low part of the returned register.
  EXPECT_EQ(ref(kChara, 4, 5, 3), call(GameClass_IsAbilityLearn, {game_addr(), 4, 3}) & 1) << "an ability";
}

TEST_F(EventReferenceTest, PartyAndPlayer) {
  // With slot 0 empty, the leader must be the first member found, 6 in slot 1. The count of 2
  // comes from slots 1 and 4, so empty slots are skipped and not taken as the end of the party.
  game().party_ids[0][0] = -1;
  game().party_ids[0][1] = 6;
  game().party_ids[0][4] = 9;
  game().teleport[2] = 314;
  game().money[0] = 12345;
  game().item_bag = 0;
  field().current_map = 88;
  // Chara 0 is the player: x 5, y 2, layer 1, direction 3. The packed row is therefore 0x100205.
  place(0, 5, 2, field_test::kSolidShownActive, 1, 3);
  std::vector<Row> rows = {
      {"p1 itself", kParty, 17, 0, 0, 17},
      {"p1 with p 1", kParty, 17, 0, 1, 0},
      {"slot 1", kParty, 0, 1, 1, 6},
      {"slot 0 empty", kParty, 0, 1, 0, -1},
      {"slot 4", kParty, 0, 1, 4, 9},
      {"the leader", kParty, 0, 1, 5, 6},
      {"the member count", kParty, 0, 1, 6, 2},
      {"selector 7", kParty, 0, 1, 7, 0},
      {"teleport word 2", kParty, 0, 2, 2, 314},
      {"teleport word 4", kParty, 0, 2, 4, 0},
      {"player position", kParty, 0, 3, 0, 0x100205},
      {"player x", kParty, 0, 3, 1, 5},
      {"player y", kParty, 0, 3, 2, 2},
      {"player layer", kParty, 0, 3, 3, 1},
      {"player direction", kParty, 0, 3, 4, 3},
      {"the map", kParty, 0, 3, 5, 88},
      {"player p 6", kParty, 0, 3, 6, 0},
      {"money", kParty, 0, 4, 0, 12345},
      {"sub-kind 8", kParty, 0, 8, 0, 0},
  };
  expect_rows(rows);
  // Learned jobs, magic and memories are compared with the game's functions. The first two are
  // bools and keep one bit; the memory is a number and is compared whole.
  for (int32_t p : {0, 3}) {
    EXPECT_EQ(ref(kParty, 0, 5, p), call(GameClass_IsLearnJob, {game_addr(), uint32_t(p)}) & 1) << "job " << p;
    EXPECT_EQ(ref(kParty, 0, 6, p), call(GameClass_IsLearnMagicGlobal, {game_addr(), uint32_t(p)}) & 1)
        << "magic " << p;
    EXPECT_EQ(ref(kParty, 0, 7, p), int32_t(call(GameClass_GetMemory, {game_addr(), uint32_t(p)}))) << "memory " << p;
  }
}

TEST_F(EventReferenceTest, ClockKeysAndScene) {
  // The timer runs at 15 counts a second: 2000 / 15 is 133 whole seconds, which the rows expect as
  // 2 minutes and 13 seconds.
  field().timer_count = 2000;
  game().story_no = 6;
  // The key references answer the key word shifted left by 8: 0x5 becomes 0x500, and the repeat
  // word 0x12 becomes 0x1200.
  game().key_state = 0x5;
  game().key_trigger = 0x80;
  game().key_repeat = 0x12;
  struct Case {
    int64_t ms;
    int32_t p, want;
  };
  // For 7384500 ms the whole hours take 7200000; the remaining 184500 ms are 3 minutes and 4.5
  // seconds, so p 3 to 5 give 2, 3 and 4. At 7199999 ms the hour is still 1, as nothing is rounded
  // up.
  const Case clock[] = {
      {0, 0, 2000},    {0, 1, 2},       {0, 2, 13},       // the timer: value, minutes, seconds
      {7200000, 3, 2}, {7200000, 4, 0}, {7200000, 5, 0},  // play time in milliseconds
      {7384500, 3, 2}, {7384500, 4, 3}, {7384500, 5, 4}, {7199999, 3, 1}, {0, 6, 0}, {0, -1, 0},
  };
  for (const Case& c : clock) {
    game().play_time_ms = c.ms;
    EXPECT_EQ(ref(kEtc, 0, 0, c.p), c.want) << "clock " << c.p << " at " << c.ms << " ms";
  }
  game().save_scene_result_code = 3;
  // Word 16 holds the widget's kind and word 17 its parameter. The array must outlive the
  // references, since the field holds its address.
  std::array<int32_t, 20> widget{};
  widget[16] = 1;
  widget[17] = 0x10007;
  field().widget = guest_addr(widget.data());
  std::vector<Row> rows = {
      {"the story part", kEtc, 0, 1, 0, 6},
      {"keys held", kEtc, 0, 2, 0, 0x100 | 0x400},
      {"keys triggered", kEtc, 0, 2, 1, 0x8000},
      {"keys repeated", kEtc, 0, 2, 2, 0x200 | 0x1000},
      {"the save scene's result", kEtc, 0, 2, 3, 3},
      {"the script button", kEtc, 0, 2, 5, 7},
      {"input p 6", kEtc, 0, 2, 6, 0},
      {"table entry 0", kEtc, 0, 3, 0, 500},
      {"table entry 9", kEtc, 0, 3, 9, 563},
      {"table entry 10", kEtc, 0, 3, 10, 0},
      {"sub-kind 4", kEtc, 0, 4, 0, 0},
      {"sub-kind 5", kEtc, 0, 5, 0, 0},
  };
  expect_rows(rows);
  struct Button {
    int32_t kind;
    uint32_t param;
    int32_t want;
  };
  // A button number is given only for kind 1 with bit 16 of the parameter set; the answer is then
  // the low 16 bits. 0x1ffff gives 0xffff and not -1, which stands for no button.
  for (const Button& b :
       {Button{1, 0x10007, 7}, Button{1, 7, -1}, Button{2, 0x10007, -1}, Button{1, 0x1ffff, 0xffff}}) {
    widget[16] = b.kind;
    widget[17] = static_cast<int32_t>(b.param);
    EXPECT_EQ(ask(FieldClass_GetReferenceScriptButton), b.want) << b.kind << " " << b.param;
  }
}

TEST_F(EventReferenceTest, MapCells) {
  install_events({events::EventBuilder::area(42, 3, 2, 1, 1, 0)});
  // Packed cells: 0x000203 is layer 0, y 2, x 3, the cell where event 42 is installed; 0x000101 is
  // x 1, y 1 on the same layer.
  const int32_t wall = 0x000203, open = 0x000101;
  std::vector<Row> rows = {
      {"the wall's chip", kCell, 0, 0, wall, 2},
      {"an open chip", kCell, 0, 0, open, 1},
      {"the event on the wall", kCell, 0, 1, wall, 42},
      {"no event", kCell, 0, 1, open, -1},
      {"the wall's floor", kCell, 0, 3, wall, static_cast<int32_t>(field_test::kBlock)},
      {"sub-kind 7", kCell, 0, 7, wall, 0},
  };
  expect_rows(rows);
  // The function takes layer, x and y, the reverse of how y and x lie in the packed cell. Reading
  // the expected words from the attribute row keeps the test independent of the chip data.
  const uint64_t row = on_field(FieldClass_GetChipAttributeInfoOfPosition, {0, 3, 2});
  const int32_t* words = guest_ptr<int32_t>(row);
  EXPECT_EQ(ref(kCell, 0, 2, wall), words[1]);
  EXPECT_EQ(ref(kCell, 0, 4, wall), words[7]);
  EXPECT_EQ(ref(kCell, 0, 5, wall), words[8]);
  EXPECT_EQ(ref(kCell, 0, 6, wall), words[9]);
}

TEST_F(EventReferenceTest, EventsCharasAndThePlayer) {
  mapdata::Event fixed = events::EventBuilder::area(5, 2, 1, 2, 3, 1);
  fixed.header[6] = 0x3;  // option
  fixed.header[7] = 4;    // kind
  fixed.header[47] = 9;
  fixed.header[8] = 3;  // boot condition
  // Event indexes follow this order: 0 is event 5, 1 is event 106, and the common event 300 comes
  // after them as 2. The records set below use these indexes, while the rows use ids.
  install_events({fixed, events::EventBuilder::chara(106)}, {events::EventBuilder::area(300, 0, 0)});
  // Chara 6 is the one that event 106 reads: x 4, y 0, layer 1, direction 2. Its place on the top
  // row makes the cell above it wrap to y 3.
  FieldChara& c = place(6, 4, 0, field_test::kSolidShownActive, 1, 2);
  c.anime_set = 12;
  c.anime_id = 13;
  // The image goes through this slot: entry 3 of the field's table gives image 21 and palette 22.
  c.image_slot = 3;
  field().chara_images[3] = FieldCharaImage{21, 22, 0};
  place(0, 1, 3, field_test::kSolidShownActive, 0, 1);
  set_depth(0, 2);
  set_record(0, 0, 2, 4);
  set_record(0, 1, 1, 9);
  const int32_t option_flags = ask(FieldClass_EventOptionToCharaFlags, {3});
  std::vector<Row> rows = {
      {"width", kEvent, 5, 0, 0, 2},
      {"height", kEvent, 5, 0, 1, 3},
      {"the current line", kEvent, 5, 0, 2, 9},
      {"there", kEvent, 5, 0, 3, 1},
      {"running another event's record", kEvent, 106, 0, 3, 4},
      {"the previous record's event", kEvent, 5, 0, 4, 300},
      {"the previous line", kEvent, 5, 0, 5, 4},
      {"the root record's event", kEvent, 5, 0, 6, 300},
      {"the root line", kEvent, 5, 0, 7, 4},
      {"a fixed event's option flags", kEvent, 5, 0, 8, option_flags},
      {"the boot condition", kEvent, 5, 0, 9, 3},
      {"the player's boot condition", kEvent, kPlayer, 0, 9, 0},
      {"the id", kEvent, 5, 0, 10, 5},
      {"byte 47", kEvent, 5, 0, 11, 9},
      {"a chara event's flags", kEvent, 106, 0, 8, static_cast<int32_t>(c.flags)},
      {"the player's id", kEvent, kPlayer, 0, 10, kPlayer},
      {"the player's byte 47", kEvent, kPlayer, 0, 11, 1},
      {"the player's header", kEvent, kPlayer, 0, 0, 0},
      {"header p 12", kEvent, 5, 0, 12, 0},
      {"a fixed event's x", kEvent, 5, 1, 0, 2},
      {"its y", kEvent, 5, 1, 1, 1},
      {"its layer", kEvent, 5, 1, 2, 1},
      {"its direction", kEvent, 5, 1, 3, 0},
      {"its cell", kEvent, 5, 1, 4, 0x100102},
      {"the chara's cell", kEvent, 106, 1, 4, 0x100004},
      {"left of the chara", kEvent, 106, 1, 5, 0x100003},
      {"above the chara wraps on the looping layer", kEvent, 106, 1, 6, 0x100304},
      {"right of the chara", kEvent, 106, 1, 7, 0x100005},
      {"below the chara", kEvent, 106, 1, 8, 0x100104},
      {"the cell in direction 1", kEvent, 106, 1, 10, 0x100005},
      {"the cell in direction 0 wraps", kEvent, 106, 1, 9, 0x100304},
      {"x after x step 3", kEvent, 106, 1, 16, 3},
      {"y after y step 0", kEvent, 106, 1, 17, 3},
      {"the chara's layer is not 0", kEvent, 106, 1, 21, 0},
      {"the player's layer is 0", kEvent, kPlayer, 1, 21, 1},
      {"direction xor 1", kEvent, 106, 1, 22, 3},
      {"the player's direction", kEvent, kPlayer, 1, 3, 1},
      {"position p 23", kEvent, 106, 1, 23, 0},
      {"the fixed event's kind", kEvent, 5, 2, 0, 4},
      {"the player's kind", kEvent, kPlayer, 2, 0, 0},
      {"the chara's animation set", kEvent, 106, 3, 0, 12},
      {"its image", kEvent, 106, 3, 1, 21},
      {"its palette", kEvent, 106, 3, 2, 22},
      {"its animation type", kEvent, 106, 3, 3, 13},
      {"chara p 4", kEvent, 106, 3, 4, 0},
      {"a chara query of a fixed event without a chara", kEvent, 5, 3, 0, 0},
      {"sub-kind 5", kEvent, 5, 5, 0, 0},
      {"an id no event has", kEvent, 1234, 2, 0, 0},
  };
  expect_rows(rows);
}

// Passability from the chara's cell (2, 1) next to the wall at (3, 2).
TEST_F(EventReferenceTest, Passability) {
  install_events({events::EventBuilder::chara(106)});
  FieldChara& c = place(6, 3, 1, field_test::kSolidShownActive, 0, 2);
  struct Case {
    int32_t p;
    int32_t layer, x, y;
  };
  // From the chara at (3, 1), p 3 to 6 look up, right, down and left on its own layer 0. In p 2, 7
  // and 10 the layer is 1 instead.
  const Case cases[] = {
      {0, 0, 3, 1}, {1, 0, 3, 1}, {2, 1, 3, 1}, {3, 0, 3, 0},  {4, 0, 4, 1},
      {5, 0, 3, 2}, {6, 0, 2, 1}, {7, 1, 3, 0}, {10, 1, 2, 1}, {11, 0, 3, 1},
  };
  for (const Case& k : cases) {
    const uint32_t f = static_cast<uint32_t>(
        on_field(FieldClass_GetPassFlags, {guest_addr(&c), arg(k.layer), arg(k.x), arg(k.y), 15}));
    // The low four bits name what may pass, and the same bit four places higher cancels it: flags
    // 0x3f leave 15 & ~3 = 12.
    EXPECT_EQ(ref(kEvent, 106, 4, k.p), static_cast<int32_t>(f & ~(f >> 4) & 15)) << "p " << k.p;
  }
  EXPECT_EQ(ref(kEvent, 107, 4, 0), 0) << "no such event";
}

TEST_F(EventReferenceTest, Items) {
  uint8_t bytes[96];
  // As 5 is odd, the 96 bytes all differ, so a read at a wrong offset shows. Byte 49 is 246, which
  // also proves that single bytes are read without sign.
  for (int k = 0; k < 96; ++k) bytes[k] = static_cast<uint8_t>(k * 5 + 1);
  std::memcpy(guest_ptr<uint8_t>(item_at(3)), bytes, sizeof bytes);
  auto s16 = [&](int at) { return static_cast<int32_t>(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8)); };
  // Word 92 ends in byte 95, which is 220, so its top bit is set and the expected answer is
  // negative.
  auto u32 = [&](int at) {
    uint32_t v;
    std::memcpy(&v, bytes + at, 4);
    return static_cast<int32_t>(v);
  };
  // A count is answered only for an item in the order list. Item 4 has a count of 5 but no entry
  // there, so its row expects 0.
  order_[3] = 0;
  counts_[3] = 7;
  counts_[4] = 5;  // not listed
  std::vector<Row> rows = {
      {"the id", kItem, 3, 0, 0, 3},
      {"p 1", kItem, 3, 0, 1, 0},
      {"byte 16", kItem, 3, 1, 0, bytes[16]},
      {"byte 24", kItem, 3, 2, 0, bytes[24]},
      {"word 20", kItem, 3, 2, 1, u32(20)},
      {"byte 49", kItem, 3, 2, 2, bytes[49]},
      {"held", kItem, 3, 3, 0, 7},
      {"not listed", kItem, 4, 3, 0, 0},
      {"byte 41", kItem, 3, 4, 1, bytes[41]},
      {"byte 43", kItem, 3, 4, 3, bytes[43]},
      {"value 0", kItem, 3, 5, 0, s16(56)},
      {"value 8", kItem, 3, 5, 8, s16(72)},
      {"value 3", kItem, 3, 5, 3, s16(62)},
      {"word 92", kItem, 3, 6, 0, u32(92)},
      {"p 3 of sub-kind 2", kItem, 3, 2, 3, 0},
      {"value 9", kItem, 3, 5, 9, 0},
      {"sub-kind 7", kItem, 3, 7, 0, 0},
      {"an item without a record", kItem, 640, 1, 0, 0},
      {"its count", kItem, 640, 3, 0, 0},
      {"a negative item", kItem, -2, 6, 0, 0},
  };
  expect_rows(rows);
}

TEST_F(EventReferenceTest, BattleSettings) {
  // Two steps lead to each value: system byte 46 holds 16, and V1[16] holds 116. Bytes 41, 42 and
  // 43 lead to x 111, y 112 and layer 113 in the same way.
  for (uint8_t k = 41; k <= 46; ++k) system()[k] = static_cast<uint8_t>(k - 30);  // V1 11-16
  for (int k = 11; k <= 16; ++k) field().vars_v1[k] = 100 + k;
  std::vector<Row> rows = {
      {"V1[s46]", kBattle, 0, 0, 0, 116},
      {"V1[s45]", kBattle, 0, 0, 1, 115},
      {"V1[s44]", kBattle, 0, 0, 2, 114},
      {"p 3", kBattle, 0, 0, 3, 0},
      {"sub-kind 1", kBattle, 0, 1, 9, 114},
      {"the packed place", kBattle, 0, 2, 0, static_cast<int32_t>(113u << 20 | 112u << 8 | 111u)},
      {"x", kBattle, 0, 2, 1, 111},
      {"y", kBattle, 0, 2, 2, 112},
      {"layer", kBattle, 0, 2, 3, 113},
      {"sub-kind 4", kBattle, 0, 4, 0, 0},
  };
  expect_rows(rows);
  system()[44] = 200;
  EXPECT_EQ(ref(kBattle, 0, 1, 0), 0) << "a V1 number past the area";
  struct State {
    uint32_t bits;
    int32_t want;
  };
  // Bit 0x400 outranks 0x200: both together still give 2. Only 0x200 alone gives 0, and neither
  // bit gives 1.
  for (const State& s : {State{0, 1}, State{0x200, 0}, State{0x400, 2}, State{0x600, 2}}) {
    game().battle.state_flags = s.bits;
    EXPECT_EQ(ref(kBattle, 0, 3, 0), s.want) << std::hex << s.bits;
    EXPECT_EQ(ask(FieldClass_GetReferenceBattleState), s.want) << std::hex << s.bits;
  }
}

int32_t g_map_answer = 0;
// Returning 0 lets the function go on as usual, and 1 means that the result is already set. Adding
// argument 3, the reference's p3, proves that the arguments are still readable here: 1000 + 4 is
// 1004.
int map_hook(GuestContext* ctx, uint64_t site) {
  if (site != 0x3cf588 || g_map_answer == 0) return 0;
  guest_return_int(ctx, g_map_answer + guest_int(ctx, 3));  // the arguments in place
  return 1;
}

TEST_F(EventReferenceTest, MapProperties) {
  // Word 1 of the two records is 5 and 7; p 6 expects their sum, 12, and 0 once the record count
  // is 0.
  std::array<int32_t, 12> zones{0, 5, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0};
  field().encounter_zones = guest_addr(zones.data());
  field().encounter_count = 2;
  field().map_param7[0] = 30;
  field().map_param7[1] = 31;
  field().map_param3 = 33;
  field().map_param4 = 34;
  field().map_param5 = 35;
  field().map_param6 = 36;
  field().map_param1[0] = 40;
  field().map_param1[1] = 41;
  field().map_param2[0] = 50;
  field().map_param2[1] = 51;
  field().teleport_allowed = 1;
  field().item_block = 2;
  field().minimap_flag = 3;
  field().current_map = 60;
  // Mostly distinct numbers let a mixed-up parameter show. The 2 at p 1 is the encounter record
  // count.
  const int32_t by_p[12] = {30, 2, 33, 34, 40, 50, 12, 35, 36, 31, 41, 51};
  for (int32_t p = 0; p < 12; ++p) EXPECT_EQ(ref(kMap, 0, 0, p), by_p[p]) << "p " << p;
  std::vector<Row> rows = {
      {"teleport", kMap, 0, 1, 1, 1},       {"item block", kMap, 0, 1, 0, 2}, {"p 12", kMap, 0, 0, 12, 0},
      {"sub-kind 1 p 2", kMap, 0, 1, 2, 0}, {"sub-kind 2", kMap, 0, 2, 0, 0},
  };
  expect_rows(rows);
  // The same properties in a different order, with the map number, item block, teleport and
  // minimap flag added, so the two tables cannot share indexes.
  const int32_t info[16] = {60, 30, 2, 33, 34, 35, 36, 40, 50, 12, 2, 1, 3, 31, 41, 51};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(ask(FieldClass_GetMapInfoValue, {arg(i)}), info[i]) << "info " << i;
  EXPECT_EQ(ask(FieldClass_GetMapInfoValue, {16}), 0);
  field().encounter_count = 0;
  EXPECT_EQ(ref(kMap, 0, 0, 6), 0) << "no encounter records";

  // The hook slots are global to the process. The former hook is kept and stored back at the end,
  // or later tests would run with map_hook.
  const GuestHookFn before = guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].load();
  guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].store(map_hook);
  g_map_answer = 1000;
  EXPECT_EQ(ref(kMap, 0, 0, 4), 1004) << "the hook's answer replaces the value";
  g_map_answer = 0;
  EXPECT_EQ(ref(kMap, 0, 0, 4), 40) << "a zero answer goes on";
  guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].store(before);
}

TEST_F(EventReferenceTest, IndexesNamesAndSmallForms) {
  field().vars_v2[0] = 5;
  field().vars_v2[31] = -6;
  struct Case {
    uint32_t indirect;
    int32_t value, want;
  };
  // Only the low byte of the first argument decides: 0x100 counts as direct, so 31 stays 31. With
  // 1, the value is an index into V2, and one outside its 32 variables gives 0.
  for (const Case& c :
       {Case{0, 40, 40}, Case{1, 0, 5}, Case{1, 31, -6}, Case{1, 32, 0}, Case{1, -1, 0}, Case{0x100, 31, 31}})
    EXPECT_EQ(ask(FieldClass_GetReferenceIndex, {c.indirect, arg(c.value)}), c.want) << c.indirect << " " << c.value;
  // The names are R0 to R18, so 18 is the last valid kind; 19 and -1 must take the fallback text.
  fieldimage::write_name_table(image(), fieldimage::kReferenceNames, "R", 19, 0x5fe000);
  image().write_bytes(fieldimage::kNameFallback, "?", 2);
  for (int32_t k : {0, 18, 19, -1}) {
    const char* name = guest_ptr<const char>(on_field(FieldClass_GetReferenceName, {arg(k)}));
    EXPECT_STREQ(name, k >= 0 && k < 19 ? ("R" + std::to_string(k)).c_str() : "?") << k;
  }
  EXPECT_EQ(ask(FieldClass_GetReferenceConstant, {1, 2, 3}),
            static_cast<int32_t>(fieldimage::ReferenceImage::constant(3)));
  for (int32_t v : {0, 1, -9}) {
    EXPECT_EQ(ask(FieldClass_GetReferenceBool, {1, 2, arg(v)}), v != 0 ? 1 : 0);
    EXPECT_EQ(ask(FieldClass_GetReferenceValue, {1, 2, arg(v)}), v);
    EXPECT_EQ(ask(FieldClass_GetReferenceParam, {1, 2, arg(v)}), v);
  }
  // The arguments are layer 2, x 10 and y 7: 2 << 20, 7 << 8 and 10 give 0x20070a.
  EXPECT_EQ(ask(FieldClass_GetReferencePosition, {2, 10, 7}), 0x20070a);
}

}  // namespace

namespace {

// The diagnostic texts of bad arguments, formatted into the game object's
// text buffer with the arguments the references pass.
TEST_F(EventReferenceTest, DiagnosticTexts) {
  struct Format {
    uint64_t at;
    const char* text;
  };
  for (const Format& f :
       {Format{0x70e83, "params %d %d %d"}, Format{0x71157, "event %d %d %d"}, Format{0x70be4, "member %d %d"},
        Format{0x724f6, "calc %d %s %d"}, Format{0x72971, "if %d %s %d"}, Format{0x7004b, "chara %d %d"}})
    image().write_bytes(f.at, f.text, std::strlen(f.text) + 1);
  image().write_bytes(fieldimage::kNameFallback, "?", 2);
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* text;
  };
  // A comparison line with two operands: their kinds are at bytes 3 and 13, and bytes 11 and 21
  // give both the value 7.
  std::vector<uint8_t> line(26, 0);
  line[0] = 61;
  line[3] = line[13] = 16;  // literals
  line[11] = line[21] = 7;
  line[23] = 10;  // operator 10, past the operator names
  // The lambdas hold references to locals such as line, so they must run within this test.
  const Case cases[] = {
      {"a bad reference kind", [&] { ref(19, 1, 2, 3); }, "params 1 2 3"},
      {"an unknown event", [&] { ref(kEvent, 1234, 2, 0); }, "event 1234 2 0"},
      {"member 24",
       [&] {
         ask(FieldClass_GetCharaData, {24, 2, 0});
       },
       "member 24 2"},
      {"a chara parameter out of range", [&] { ref(kChara, 3, 0, 5); }, "chara 5 3"},
      {"a bad calculation operator",
       [&] {
         field().vars_v1[2] = 40;
         // Variable 2 is the target, 12 the operator and a literal 1 the operand. The text shows
         // the variable's present value, 40, then the fallback name for the operator.
         on_field(FieldClass_SetReferenceVariable, {0, 2, 12, kLiteral, 0, 0, 1});  // past the names
       },
       "calc 40 ? 1"},
      {"a bad comparison operator",
       [&] {
         on_field(FieldClass_ScriptIf, {guest_addr(line.data()), field_addr() + offsetof(FieldClass, registry)});
       },
       "if 7 ? 7"},
  };
  for (const Case& c : cases) {
    // Clearing the buffer before each case keeps an earlier text from passing for a message that
    // was not written.
    std::fill(std::begin(game().text_buffer), std::end(game().text_buffer), 0);
    c.run();
    EXPECT_STREQ(reinterpret_cast<const char*>(game().text_buffer), c.text) << c.what;
  }
}

}  // namespace
