// The field's rules over events read as LoadMap reads them and the party's
// members: the save and walking-poison checks answered by common events,
// the walking damage and its sound requests, the player's freedom to move,
// the save and menu-switch entries and the teleport rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/data/story_data.guest.h"
#include "game/field/event_runtime_fixture.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_rules.guest.h"
#include "game/field/field_step.guest.h"
#include "game/field/map_records.h"
#include "support/game_data_builder.h"

namespace {

using events::EventBuilder;
using field_test::RanCommand;
namespace L = events::lines;

constexpr uint8_t kComment = 86;
// Check events: base id 0x100 | byte 29 (save) or byte 33 (walking poison).
constexpr int16_t kSaveEvent = 0x110, kPoisonEvent = 0x120;
constexpr int kStepVariable = 7;

mapdata::Event common(int16_t id) { return EventBuilder::area(id, 0, 0).line(L::comment()); }

class FieldRulesTest : public field_test::EventRuntimeTest {
 protected:
  void SetUp() override {
    EventRuntimeTest::SetUp();
    system()[12] = 0x01;
    system()[13] = 0x00;
    system()[29] = kSaveEvent & 0xff;
    system()[33] = kPoisonEvent & 0xff;
    system()[47] = kStepVariable;
    system()[131] = 10;
    system()[132] = 10;
    system()[133] = 5;
    // Map event 0, then the two check events (indexes 1 and 2).
    events({EventBuilder::area(1, 0, 0).line(L::comment())}, {common(kSaveEvent), common(kPoisonEvent)});
    before = [this](const RanCommand& c) {
      if (c.opcode == kComment && c.script == 1) field().vars_v2[0] = save_answer;
      if (c.opcode == kComment && c.script == 2) field().vars_v2[0] = poison_answer;
    };
    for (int32_t& id : game().party_ids[game().party_set]) id = -1;
    field().player_chara = chara_addr(0);
    place(0, 1, 1);
  }

  int32_t* party() { return game().party_ids[game().party_set]; }
  // Member `id` in party slot `slot`.
  MEMBER_STATUS& member(int slot, int id, int32_t hp, int32_t max_hp, uint32_t condition) {
    party()[slot] = id;
    MEMBER_STATUS& m = game().members[id];
    m.hp = hp;
    m.max_hp = max_hp;
    m.condition = condition;
    return m;
  }
  bool yes(GuestFn fn) { return (on_field(fn) & 0xff) != 0; }
  void set_floor(uint32_t bits) {
    const uint64_t row = on_field(FieldClass_GetChipAttributeInfo_slot, {0, 1});
    guest_write<int32_t>(row + 4 * kChipFloor, static_cast<int32_t>(bits));
  }
  SoundCtrlClass& sound() { return game().sound_ctrl; }
  void clear_sound() { sound() = SoundCtrlClass{}; }

  int32_t save_answer = 1, poison_answer = 1;
};

// Only 1 in the result variable says yes; 2 is no though non-zero. A check
// event that no event answers says no and runs nothing, whatever the
// variable holds.
TEST_F(FieldRulesTest, TheChecksAskTheirCommonEvents) {
  struct Case {
    int32_t answer;
    bool yes;
  };
  for (const Case c : {Case{1, true}, Case{2, false}, Case{0, false}, Case{-1, false}}) {
    save_answer = poison_answer = c.answer;
    field().vars_v2[0] = 1;
    EXPECT_EQ(yes(FieldClass_IsSaveEnabled), c.yes) << c.answer;
    EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{1, 0, kComment}})) << "the save check ran at once";
    EXPECT_EQ(yes(FieldClass_IsDiseaseDamageEnabled), c.yes) << c.answer;
    EXPECT_EQ(take_ran(), (std::vector<RanCommand>{{2, 0, kComment}})) << "the poison check ran at once";
    EXPECT_EQ(ask(FieldClass_IsResultCommonEvent, {kSaveEvent}) & 0xff, c.yes ? 1 : 0);
    EXPECT_EQ(take_ran().size(), 1u);
    EXPECT_EQ(depth(1) + depth(2), 0) << "the checks ran to their end";
  }
  field().vars_v2[0] = 1;
  system()[29] = 0x11;
  EXPECT_FALSE(yes(FieldClass_IsSaveEnabled)) << "no event 0x111";
  EXPECT_FALSE(yes(FieldClass_IsSaveMenuEnabled));
  EXPECT_FALSE(ask(FieldClass_IsResultCommonEvent, {0x7fff}) & 0xff);
  EXPECT_TRUE(take_ran().empty());
  EXPECT_EQ(field().vars_v2[0], 1);
  // The base id is a signed big-endian word ORed with the byte.
  system()[12] = 0x80;
  system()[13] = 0x00;
  system()[29] = kSaveEvent & 0xff;
  EXPECT_FALSE(yes(FieldClass_IsSaveEnabled)) << "id -32752";
  EXPECT_TRUE(take_ran().empty());
}

// Walking poison strikes at every interval-th step counter value (interval
// 0: only at 0), for a member poisoned without 0x40 and 0x80; the first
// such member in slot order answers, empty slots skipped.
TEST_F(FieldRulesTest, WalkingPoisonStrikesAtTheInterval) {
  member(3, 4, 100, 400, 0x01);
  struct Case {
    uint8_t interval;
    int32_t counter;
    bool strikes;
  };
  const Case cases[] = {{5, 5, true},  {5, 10, true},  {5, 15, true}, {5, 0, false}, {5, 3, false},
                        {5, 7, false}, {5, -5, false}, {0, 0, true},  {0, 5, false}, {1, 7, true}};
  for (const Case c : cases) {
    system()[133] = c.interval;
    field().vars_v1[kStepVariable] = c.counter;
    EXPECT_EQ(yes(FieldClass_IsDamagedPoison), c.strikes) << int{c.interval} << " " << c.counter;
  }
  system()[133] = 5;
  field().vars_v1[kStepVariable] = 10;
  struct Condition {
    uint32_t bits;
    bool hurt;
  };
  for (const Condition c : {Condition{0x41, false}, Condition{0x81, false}, Condition{0x01, true},
                            Condition{0x00, false}, Condition{0x2001, true}}) {
    game().members[4].condition = c.bits;
    game().members[4].hp = 100;
    EXPECT_EQ(yes(FieldClass_IsDamagedPoison), c.hurt) << std::hex << c.bits;
    on_field(FieldClass_DamagedPoison);
    EXPECT_EQ(game().members[4].hp, c.hurt ? 60 : 100) << std::hex << c.bits;
  }
  // Another member, poisoned, answers when the first is not.
  game().members[4].condition = 0x41;
  member(6, 9, 50, 50, 0x01);
  EXPECT_TRUE(yes(FieldClass_IsDamagedPoison));
}

// Poison takes maximum HP / byte 131, a floor current HP / byte 132, each at
// least 1; HP stays at least 1; each requests sound effect 12 on its track.
TEST_F(FieldRulesTest, WalkingDamageTakesItsShare) {
  struct Case {
    const char* what;
    GuestFn damage;
    int32_t hp, max_hp;
    uint8_t divisor;
    int32_t want;
    int track;
  };
  const Case cases[] = {
      {"floor: 100 / 10", FieldClass_DamagedFloor, 100, 400, 10, 90, 2},
      {"poison: 400 / 10", FieldClass_DamagedPoison, 100, 400, 10, 60, 1},
      {"poison: 1 HP stays 1", FieldClass_DamagedPoison, 1, 400, 10, 1, 1},
      {"floor: divisor 0 takes 1", FieldClass_DamagedFloor, 100, 400, 0, 99, 2},
      {"poison: divisor 0 takes 1", FieldClass_DamagedPoison, 100, 400, 0, 99, 1},
      {"floor: a share below 1 takes 1", FieldClass_DamagedFloor, 5, 400, 10, 4, 2},
      {"poison: a share above HP", FieldClass_DamagedPoison, 30, 400, 10, 1, 1},
  };
  for (const Case& c : cases) {
    member(0, 2, c.hp, c.max_hp, 0x01);
    system()[131] = system()[132] = c.divisor;
    clear_sound();
    on_field(c.damage);
    EXPECT_EQ(game().members[2].hp, c.want) << c.what;
    EXPECT_EQ(sound().request[c.track], 1) << c.what;
    EXPECT_EQ(sound().id[c.track], 12) << c.what;
    EXPECT_EQ(sound().request[3 - c.track], 0) << c.what << ": the other track";
  }
  // Nobody hurt: no sound.
  system()[131] = system()[132] = 10;
  member(0, 2, 100, 400, 0x2080);
  clear_sound();
  on_field(FieldClass_DamagedPoison);
  on_field(FieldClass_DamagedFloor);
  EXPECT_EQ(sound().request[1] | sound().request[2], 0);
  EXPECT_EQ(game().members[2].hp, 100);
  // Every member hurt, in slot order; the down condition is skipped by both.
  member(1, 5, 200, 200, 0x00);
  member(4, 7, 40, 80, 0x40);
  member(5, 8, 0, 80, 0x80);
  on_field(FieldClass_DamagedFloor);
  EXPECT_EQ(game().members[5].hp, 180);
  EXPECT_EQ(game().members[7].hp, 40);
  EXPECT_EQ(game().members[8].hp, 0);
  EXPECT_EQ(game().members[2].hp, 100) << "0x2000 and 0x80 protect";
}

// The floor hurts with the player's floor flag, a damaging floor and a
// member without 0x2000, 0x80 or 0x40.
TEST_F(FieldRulesTest, ADamagingFloorNeedsTheFlagTheFloorAndAMember) {
  member(0, 1, 100, 100, 0x2000);
  member(2, 3, 100, 100, 0x2001);
  struct Case {
    const char* what;
    uint32_t chara_flags, floor;
    bool hurts;
  };
  const uint32_t flags = field_test::kSolidShownActive;
  const Case cases[] = {
      {"a party all with 0x2000", flags | 0x40, 0x10, false},
      {"no floor flag", flags, 0x10, false},
      {"no damage bit", flags | 0x40, 0x02, false},
  };
  for (const Case& c : cases) {
    chara(0).flags = c.chara_flags;
    set_floor(c.floor);
    EXPECT_EQ(yes(FieldClass_IsDamagedFloor), c.hurts) << c.what;
  }
  chara(0).flags = flags | 0x40;
  set_floor(0x12);
  on_field(FieldClass_DamagedFloor);
  EXPECT_EQ(game().members[1].hp, 100) << "no floor damage";
  EXPECT_EQ(game().members[3].hp, 100);
  for (uint32_t bits : {0x40u, 0x80u, 0x20u}) {
    game().members[3].condition = bits;
    EXPECT_EQ(yes(FieldClass_IsDamagedFloor), bits == 0x20u) << std::hex << bits;
  }
  game().members[3].condition = 0x10000;  // above the low 16 bits
  EXPECT_TRUE(yes(FieldClass_IsDamagedFloor));
}

// The player moves unless its chara acts or is in the event state, an event
// holds it (a parallel bottom record does not), or a mode change is pending.
TEST_F(FieldRulesTest, WhenThePlayerMayMove) {
  struct Case {
    const char* what;
    std::function<void()> set;
    bool moves, held;
  };
  const Case cases[] = {
      {"nothing going on", [] {}, true, false},
      {"the chara's action runs", [&] { chara(0).action_length = 4; }, false, false},
      {"the action has ended",
       [&] {
         chara(0).action_length = 4;
         chara(0).action_frame = 4;
       },
       true, false},
      {"the event state", [&] { chara(0).state = 4; }, false, false},
      {"an event holds the player", [&] { push(0, 3, 0, 0, 2); }, false, true},
      {"a common event holds the player", [&] { push(2, 0, 0, 2, 0); }, false, true},
      {"a parallel bottom record", [&] { push(0, 3, 1, 0, 2); }, true, false},
      {"a parallel record over a holding one",
       [&] {
         push(1, 3, 0, 1, 0);
         push(1, 3, 1, 1, 0);
       },
       false, true},
      {"a mode change is pending", [&] { field().next_mode = 0x30000; }, false, false},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEventInfo);
    chara(0).action_length = chara(0).action_frame = 0;
    chara(0).state = 0;
    field().next_mode = field().mode;
    c.set();
    EXPECT_EQ(yes(FieldClass_IsMovePlayerActive), c.moves) << c.what;
    EXPECT_EQ(yes(FieldClass_CheckSyncEventActive), c.held) << c.what;
    clear_triggers();
    EXPECT_FALSE(yes(FieldClass_IsMovePlayerActiveOfTrigger)) << c.what << ": no move end";
    queue(19, 0);
    EXPECT_TRUE(yes(FieldClass_IsPlayerMoveEnd));
    EXPECT_EQ(yes(FieldClass_IsMovePlayerActiveOfTrigger), c.moves) << c.what;
  }
  clear_triggers();
  queue(19, 3);
  EXPECT_FALSE(yes(FieldClass_IsPlayerMoveEnd)) << "the move-end trigger of value 0 only";
}

// The save entry goes only when the switch and the map both remove it;
// otherwise the save check decides, and its visibility also asks for the
// player's chara to wait.
TEST_F(FieldRulesTest, TheSaveEntry) {
  struct Case {
    uint8_t save_switch, map;
    int32_t answer;
    bool enabled;
  };
  const Case cases[] = {{0, 0, 1, true},  {1, 0, 1, true},  {0, 1, 1, true},  {1, 1, 1, false},
                        {0, 0, 2, false}, {1, 0, 2, false}, {0, 1, 2, false}, {1, 1, 2, false}};
  for (const Case& c : cases) {
    field().save_menu_enabled = c.save_switch;
    field().item_block = c.map;
    save_answer = c.answer;
    const std::string what =
        std::to_string(c.save_switch) + std::to_string(c.map) + " answer " + std::to_string(c.answer);
    EXPECT_EQ(yes(FieldClass_IsSaveMenuEnabled), c.enabled) << what;
    EXPECT_EQ(take_ran().size(), c.save_switch != 0 && c.map != 0 ? 0u : 1u) << what;
    chara(0).action_type = 1;
    EXPECT_EQ(yes(FieldClass_IsSaveMenuVisible), c.enabled) << what;
    chara(0).action_type = 2;
    EXPECT_FALSE(yes(FieldClass_IsSaveMenuVisible)) << what << ": the chara does not wait";
    take_ran();
  }
}

// The field's soft keys in free movement: the save key (0x11) while the save
// check says yes, the entry is not removed and the player's chara waits; the
// menu key (4) while the menu switch is allowed. Other Main words report no
// save key whatever the save check says.
TEST_F(FieldRulesTest, TheSaveSoftKey) {
  struct Case {
    const char* what;
    uint32_t mode;
    int32_t answer;
    uint8_t save_switch, map;
    int32_t action;
    uint32_t menu_flags;
    int32_t a, b;
  };
  const Case cases[] = {
      {"save and menu", 0x20000, 1, 0, 0, 1, 1, 0x11, 4},  {"save alone", 0x20000, 1, 0, 0, 1, 0, 0x11, 0},
      {"the check says no", 0x20000, 2, 0, 0, 1, 1, 0, 4}, {"the entry removed", 0x20000, 1, 1, 1, 1, 1, 0, 4},
      {"the chara walks", 0x20000, 1, 0, 0, 2, 1, 0, 4},   {"an event wait", 0x20102, 1, 0, 0, 1, 1, 0, 1},
      {"a choice", 0x20101, 1, 0, 0, 1, 1, 0, 0},
  };
  game().scene = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field().mode = field().next_mode = c.mode;
    field().main_steps = 1;
    save_answer = c.answer;
    field().save_menu_enabled = c.save_switch;
    field().item_block = c.map;
    chara(0).action_type = c.action;
    game().menu.menu_change_flags = c.menu_flags;
    game().reserve_soft[0] = game().reserve_soft[1] = -1;
    on_field(FieldClass_UpdateSoftkey);
    EXPECT_EQ(game().reserve_soft[0], c.a);
    EXPECT_EQ(game().reserve_soft[1], c.b);
    take_ran();
  }
}

// The menu switch: bit 0 of the menu's flag word; shown also only while the
// player's chara is not in the event state and no event holds the player.
TEST_F(FieldRulesTest, TheMenuSwitch) {
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t state;
    bool held, enabled, visible;
  };
  const Case cases[] = {
      {"allowed", 0x1, 0, false, true, true},
      {"other bits only", 0xFFFE, 0, false, false, false},
      {"the event state", 0x1, 4, false, true, false},
      {"an event holds the player", 0x1, 0, true, true, false},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEventInfo);
    game().menu.menu_change_flags = c.flags;
    chara(0).state = c.state;
    if (c.held) push(0, 3, 0, 0, 0);
    EXPECT_EQ(yes(FieldClass_IsMenuChangeEnabled), c.enabled) << c.what;
    EXPECT_EQ(yes(FieldClass_IsMenuChangeVisible), c.visible) << c.what;
  }
}

// Teleport: the map allows it and the destination map is in the map data
// index.
TEST_F(FieldRulesTest, TeleportNeedsTheMapAndTheIndex) {
  method(GameClass_InitMapDataInfo, {load(gamedata::map_index(1, 2, 2, {{{5, 100}, {6, 50}}, {{9, 70}}})), 0});
  struct Case {
    uint8_t allowed;
    int32_t map;
    bool enabled;
  };
  for (const Case c : {Case{1, 5, true}, Case{1, 9, true}, Case{1, 7, false}, Case{0, 5, false}}) {
    field().teleport_allowed = c.allowed;
    game().teleport[0] = c.map;
    EXPECT_EQ(yes(FieldClass_IsTeleportEnabled), c.enabled) << int{c.allowed} << " " << c.map;
  }
  method(GameClass_ReleaseMapDataInfo);
  field().teleport_allowed = 1;
  game().teleport[0] = 5;
  EXPECT_FALSE(yes(FieldClass_IsTeleportEnabled)) << "no index";
}

}  // namespace

// The player's step: floor damage before walking poison at a move end (90
// then 50 of 100 HP; the other order would leave 54), both asking for a full
// redraw; nothing without the move end.
TEST_F(FieldRulesTest, ThePlayerStepHurtsFloorThenPoison) {
  struct Case {
    const char* what;
    bool move_end;
    int32_t want_hp;
    uint8_t redraw;
  };
  const Case cases[] = {{"a move end", true, 50, 1}, {"no move end", false, 100, 0}};
  for (const Case& c : cases) {
    member(0, 2, 100, 400, 0x01);
    system()[131] = system()[132] = 10;
    system()[133] = 5;
    field().vars_v1[kStepVariable] = 10;
    chara(0).flags = field_test::kSolidShownActive | 0x40;
    chara(0).action_type = 2;
    set_floor(0x10);
    clear_triggers();
    if (c.move_end) queue(19, 0);
    game().draw_request = 0;
    on_field(FieldClass_MovePlayer);
    EXPECT_EQ(game().members[2].hp, c.want_hp) << c.what;
    EXPECT_EQ(game().draw_request, c.redraw) << c.what;
  }
}

// Save and menu keys act only while the player stands and their entries are
// open; the save key is tested before the menu key and at most one acts.
TEST_F(FieldRulesTest, ThePlayerKeysRequestThePauses) {
  struct Case {
    const char* what;
    uint32_t keys;
    int32_t action_type;
    uint32_t menu_flags;
    int32_t save_answer;
    uint32_t want;
  };
  constexpr uint32_t kMain = 0x20000;
  const Case cases[] = {
      {"the save key", 0x200000, 1, 1, 1, 0x30005},
      {"the menu key", 0x400000, 1, 1, 1, 0x30000},
      {"both keys: the save key first", 0x600000, 1, 1, 1, 0x30005},
      {"both keys, no save: the menu key", 0x600000, 1, 1, 2, 0x30000},
      {"the save key, no save", 0x200000, 1, 1, 2, kMain},
      {"the menu key, no menu change", 0x400000, 1, 0, 1, kMain},
      {"walking", 0x600000, 2, 1, 1, kMain},
      {"no key", 0, 1, 1, 1, kMain},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEventInfo);
    field().mode = field().next_mode = kMain;
    chara(0).state = 0;
    chara(0).action_length = chara(0).action_frame = 0;
    chara(0).action_type = c.action_type;
    clear_triggers();
    game().menu.menu_change_flags = c.menu_flags;
    save_answer = c.save_answer;
    game().key_trigger = c.keys;
    on_field(FieldClass_MovePlayer);
    EXPECT_EQ(field().next_mode, c.want) << c.what;
  }
  game().key_trigger = 0x200000;
  chara(0).action_type = 1;
  field().next_mode = 0x60000;
  on_field(FieldClass_MovePlayer);
  EXPECT_EQ(field().next_mode, 0x60000u) << "a pending change keeps the player still";
}

// One chara step by state: states 0 and 6 and a chara without the active
// flag are left alone; a waiting chara at its action's length goes on to the
// automatic state (the player to player control) in the same step.
TEST_F(FieldRulesTest, TheCharaStepByState) {
  struct Case {
    const char* what;
    int slot;
    int32_t state, frame, length;
    bool active;
    int32_t want_state;
    bool untouched;
  };
  const Case cases[] = {
      {"state 0", 1, 0, 4, 4, true, 0, true},
      {"state 6", 1, 6, 4, 4, true, 6, true},
      {"state 9", 1, 9, 4, 4, true, 9, true},
      {"inactive in wait", 1, 1, 4, 4, false, 1, true},
      {"waiting at its length", 1, 1, 4, 4, true, 2, false},
      {"waiting past its length", 1, 1, 5, 4, true, 2, false},
      {"the player at its length", 0, 1, 4, 4, true, 3, false},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 64; ++k) chara(k).flags &= ~0x0800u;
    chara(c.slot) = chara(0);
    FieldChara& ch = chara(c.slot);
    ch.slot = c.slot;
    ch.state = c.state;
    ch.action_type = 1;
    ch.action_frame = c.frame;
    ch.action_length = c.length;
    ch.flags = c.active ? (ch.flags | 0x0800u) : (ch.flags & ~0x0800u);
    const FieldChara before = ch;
    on_field(FieldClass_MoveChara);
    EXPECT_EQ(ch.state, c.want_state) << c.what;
    if (c.untouched)
      EXPECT_EQ(std::memcmp(&before, &ch, sizeof ch), 0) << c.what;
    else
      EXPECT_NE(std::memcmp(&before, &ch, sizeof ch), 0) << c.what;
  }
}
