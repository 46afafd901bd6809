// The item rules: which bag items may be selected for use, the discard,
// what selecting an item starts and what an item does to a member, on the
// builder's items and magic, the field's save check and item event, and
// the real sound control.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>

#include "game/core/top/dialog.guest.h"
#include "game/menu/item_screen.guest.h"
#include "game/menu/item_use.guest.h"
#include "game/menu/item_use_fixture.h"

namespace {

using gamedata::ItemUseFields;

// Use flags and the second flag word.
constexpr uint16_t kField = 1, kLock = 2, kSave = 8, kUsedUp = 0x10, kEventAll = 0x20;
// This bit is tested in the item's second flag word (equip_flags), so it does not clash with
// kSave, which has the same value 8 in use_flags.
constexpr uint16_t kNoDiscard = 8;
constexpr uint32_t kSaveEntry = 0x400;
// SetUp writes this base into the system record, so item event n is expected to set flag 40 + n.
constexpr int32_t kItemEventFlags = 40;  // the system record's first item-use flag

// Loads one item per rule branch and stocks one of each, so a test can name an item by its id and
// reach its bag slot through slot_of.
class ItemRulesTest : public ItemUseTest {
 protected:
  // Ids start at 1 because id 0 marks an empty bag slot. They must stay consecutive up to kIds, as
  // the stocking loop and slot_of both count on it.
  enum Id : int32_t {
    kSavePoint = 1,
    kFieldLocked,
    kEquipment,
    kEquipmentLocked,
    kPlain,
    kHpRaise,
    kMpRaise,
    kPotion,  // releases the heal
    kNoMagic,
    kWholeParty,
    kEventClosing,
    kEventClosingKept,
    kKept,  // may not be discarded
    kTypeNine,
    kTypeSixteen,
    kTypeEighteen,
    kEventTarget,  // an event, then the target panel
    kBadMagic,     // releases a magic outside the magic table
    kIds,
  };
  void SetUp() override {
    ItemUseTest::SetUp();
    // Magic 0 is a blank record and magic 1 heals 50 x 1 HP. Items that release magic name it by
    // this index, so kPotion's 1 is the heal and kBadMagic's 300 lies past the two records.
    load_magic({gamedata::magic_fields({}), gamedata::magic_fields(heal_magic(50))});
    // The fields run in the order kind, use type (param1), event number plus one (param2), magic
    // (param3), use flags, second flag word, first power value. kHpRaise, for instance, is use
    // type 7 with a raise of 25.
    const auto item = [](ItemUseFields f) { return gamedata::item_use_fields(f); };
    load_items({
        {kSavePoint, item({0, 0, 0, 0, kSave})},
        {kFieldLocked, item({0, 0, 0, 0, kField | kLock})},
        {kEquipment, item({3})},
        {kEquipmentLocked, item({17, 0, 0, 0, kLock})},
        {kPlain, item({0})},
        {kHpRaise, item({0, 7, 0, 0, kField | kUsedUp, 0, 25})},
        {kMpRaise, item({0, 8, 0, 0, kField | kUsedUp, 0, 6})},
        {kPotion, item({0, 0, 0, 1, kField | kUsedUp})},
        {kNoMagic, item({0, 0, 0, 0, kField | kUsedUp})},
        {kWholeParty, item({0, 4, 0, 1, kField | kUsedUp})},
        {kEventClosing, item({0, 13, 3, 0, kField | kEventAll | kUsedUp})},
        {kEventClosingKept, item({0, 13, 5, 0, kField | kEventAll})},
        {kKept, item({0, 0, 0, 0, kField, kNoDiscard})},
        {kTypeNine, item({0, 9, 0, 0, kField})},
        {kTypeSixteen, item({0, 16, 0, 0, kField})},
        {kTypeEighteen, item({0, 18, 0, 0, kField})},
        {kEventTarget, item({0, 2, 4, 1, kField | kUsedUp})},
        {kBadMagic, item({0, 0, 0, 300, kField | kUsedUp})},
    });
    guest_write<uint8_t>(gc()->field.system_data + 37, kItemEventFlags);
    // One of each in ascending order puts ids 1 to 18 in slots 0 to 17; the tests use higher slots
    // such as 30, 31 and 40 as empty ones.
    for (int32_t id = 1; id < kIds; ++id) {
      stock(id, 1);
    }
  }
  // The bag's slot of an item (stocked in id order from slot 0).
  static int32_t slot_of(int32_t id) { return id - 1; }
  // Only the low byte of the returned register carries the bool, so the rest is masked off here
  // and in the other helpers.
  bool selectable(int32_t slot) { return (on_menu(MenuClass_IsItemSelect, {w(slot)}) & 0xff) != 0; }
  // ItemEffect checks the party slot it is given but does not pass it on to UseMagic, so the same
  // slot is also put in the menu's target_slot, from where the released magic takes its target.
  bool effect(int32_t id, int32_t slot) {
    menu().target_slot = slot;
    return (on_menu(MenuClass_ItemEffect, {item_addr(id), w(slot), w(id)}) & 0xff) != 0;
  }
  // UseItem ignores its argument and reads the item from the cursor, so the cursor is what selects
  // the item. The result tells whether the menu is to close.
  bool use_item(int32_t id) {
    menu().item_cursor = slot_of(id);
    return (on_menu(MenuClass_UseItem, {0}) & 0xff) != 0;
  }
  uint64_t item_addr(int32_t id) { return guest_addr(&gc()->items[id]); }
  // Flags are packed 32 to a word: event 2 is flag 42, which is bit 10 of word 1.
  bool item_event_flag(int32_t n) {
    const int32_t f = kItemEventFlags + n;
    return (gc()->field.flags_f1[f / 32] >> (f % 32) & 1) != 0;
  }
};

// Save-point items with the main menu's save entry and the field's save
// check; the lock byte; the field flag; equipment.
TEST_F(ItemRulesTest, WhichItemsMayBeSelected) {
  // A save-point item here carries no field-use flag, so when either save condition fails it falls
  // through to the ordinary test and is refused.
  const struct {
    const char* what;
    int32_t slot;
    uint32_t enable;
    bool save_allowed;
    uint8_t lock;
    bool selectable;
  } cases[] = {
      {"a save-point item with the save entry and saving allowed", slot_of(kSavePoint), kSaveEntry, true, 0, true},
      {"... without saving allowed", slot_of(kSavePoint), kSaveEntry, false, 0, false},
      {"... without the save entry", slot_of(kSavePoint), 0, true, 0, false},
      {"flags 1 and 2 without the lock", slot_of(kFieldLocked), 0, false, 0, true},
      {"flags 1 and 2 with the lock", slot_of(kFieldLocked), 0, false, 1, false},
      {"equipment", slot_of(kEquipment), 0, false, 0, true},
      {"equipment under the lock without flag 2", slot_of(kEquipment), 0, false, 1, true},
      {"equipment with flag 2 under the lock", slot_of(kEquipmentLocked), 0, false, 1, false},
      {"no flags, no equipment", slot_of(kPlain), 0, false, 0, false},
      {"an empty slot", 30, 0, false, 0, false},
      {"a slot before the list", -1, 0, false, 0, false},
      {"a slot past the bag", 640, 0, false, 0, false},
      {"a slot far past the bag", INT_MAX, 0, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All three inputs are set for each case, so no case depends on the one before it.
    menu().menu_enable = c.enable;
    save_check(c.save_allowed);
    gc()->field.item_block = c.lock;
    EXPECT_EQ(selectable(c.slot), c.selectable);
  }
  // The id is written straight into the order list, because 700 is past the 640 item records and
  // could not be stocked. The lookup then gives no record, and the item is refused like an empty
  // slot.
  bag_slot(31) = 700;
  EXPECT_FALSE(selectable(31)) << "an id without a record";
}

// Maximum raises below and at the host's limits, on a standing or a fallen
// member; released magic with and without effect; the item consumed only
// after an effect.
TEST_F(ItemRulesTest, WhatAnItemDoesToAMember) {
  // The member's values are listed as HP, maximum HP, MP, maximum MP, level, two stats and
  // condition. Conditions 0x40 and 0x80 are both above 63, the highest value at which a maximum
  // raise is accepted.
  struct Case {
    const char* what;
    int32_t id;
    int32_t slot;
    Stats member;
    int32_t hp_limit;
    bool effect;
    int32_t se;
    int32_t count;  // left in the bag
    // The limit decides whether a raise is allowed but does not trim the recorded amount: at 9998
    // of 9999 the full 25 is still added.
    int16_t max_hp_up, max_mp_up;
    // Compared only for items that release magic; the potion takes 10 HP to 60.
    int32_t hp;
  };
  const Case cases[] = {
      {"maximum HP at the limit - 1", kHpRaise, 1, {100, 9998, 0, 50}, 9999, true, 2, 0, 25, 0, 100},
      {"maximum HP at the limit", kHpRaise, 1, {100, 9999, 0, 50}, 9999, false, 0, 1, 0, 0, 100},
      {"maximum HP 9999 under the raised limit", kHpRaise, 1, {100, 9999, 0, 50}, 32767, true, 2, 0, 25, 0, 100},
      {"a fallen member", kHpRaise, 1, {0, 100, 0, 50, 1, 10, 10, 0x80}, 9999, false, 0, 1, 0, 0, 0},
      {"a stoned member", kHpRaise, 1, {10, 100, 0, 50, 1, 10, 10, 0x40}, 9999, false, 0, 1, 0, 0, 10},
      {"maximum MP at the limit - 1", kMpRaise, 1, {100, 100, 0, 998}, 9999, true, 2, 0, 0, 6, 100},
      {"maximum MP at the limit", kMpRaise, 1, {100, 100, 0, 999}, 9999, false, 0, 1, 0, 0, 100},
      {"released magic with an effect", kPotion, 1, {10, 100, 0, 50}, 9999, true, 2, 0, 0, 0, 60},
      {"released magic without effect", kPotion, 1, {100, 100, 0, 50}, 9999, false, 0, 1, 0, 0, 100},
      {"a magic outside the table", kBadMagic, 1, {10, 100, 0, 50}, 9999, false, 0, 1, 0, 0, 10},
      {"an item without magic", kNoMagic, 1, {10, 100, 0, 50}, 9999, false, 0, 1, 0, 0, 10},
      {"an empty party slot", kPotion, 3, {10, 100, 0, 50}, 9999, false, 0, 1, 0, 0, 10},
      {"a slot outside the party", kPotion, 8, {10, 100, 0, 50}, 9999, false, 0, 1, 0, 0, 10},
      {"a negative slot", kPotion, -1, {10, 100, 0, 50}, 9999, false, 0, 1, 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stats(1, c.member);
    // stats() leaves the recorded raises alone, so they are cleared here; otherwise a raise from
    // an earlier case would add to this one's.
    member(1).max_hp_up = member(1).max_mp_up = 0;
    limits(c.hp_limit, 999);
    // An earlier case may have used the item up. Starting from exactly one makes a count of 0 mean
    // consumed and 1 mean kept.
    if (count(c.id) == 0) stock(c.id, 1);
    menu().target_all = 0;
    // Drops a request left by the previous case, so that the sound checked below can only come
    // from this effect.
    heard(1);
    EXPECT_EQ(effect(c.id, c.slot), c.effect);
    EXPECT_EQ(heard(1), c.se);
    EXPECT_EQ(count(c.id), c.count);
    EXPECT_EQ(member(1).max_hp_up, c.max_hp_up);
    EXPECT_EQ(member(1).max_mp_up, c.max_mp_up);
    if (c.id != kHpRaise && c.id != kMpRaise) {
      EXPECT_EQ(member(1).hp, c.hp);
    }
  }
  // Member records end at 23, so an occupied slot holding id 30 must be refused before its member
  // data is looked up.
  gc()->party_ids[0][3] = 30;
  EXPECT_FALSE(effect(kPotion, 3)) << "a slot naming no member record";
  EXPECT_FALSE((on_menu(MenuClass_ItemEffect, {0, 1, w(kPotion)}) & 0xff) != 0) << "no record";
}

// A whole-party item heals every member through the magic's target rule.
TEST_F(ItemRulesTest, AWholePartyItemReachesEveryMember) {
  for (int id = 0; id < 3; ++id) stats(id, {10, 100, 0, 50});
  // With target_all set the magic goes to the whole party. Slot 0 then serves only to pass
  // ItemEffect's own check for a valid member, and the one item is consumed once, not once per
  // member healed.
  menu().target_all = 1;
  EXPECT_TRUE(effect(kWholeParty, 0));
  for (int id = 0; id < 3; ++id) EXPECT_EQ(member(id).hp, 60) << id;
  EXPECT_EQ(count(kWholeParty), 0);
}

// What selecting the item under the cursor starts.
TEST_F(ItemRulesTest, UsingTheItemUnderTheCursor) {
  // Expected values of 9 for sub_state and 7 for target_all mean untouched, as the loop plants
  // them beforehand and UseItem writes neither.
  struct Case {
    const char* what;
    int32_t id;
    bool closes;
    int32_t sub_state;
    int32_t count;
    // An item stores its event number plus one, with 0 for none: kEventClosing holds 3 and so
    // calls event 2.
    int32_t event;  // the item event's number, -1 none
    uint8_t target_all;
  };
  const Case cases[] = {
      {"equipment opens its detail", kEquipment, false, 4, 1, -1, 7},
      {"an event with 0x20 and 0x10 closes, used up", kEventClosing, true, 9, 0, 2, 7},
      {"an event with 0x20 without 0x10 closes, kept", kEventClosingKept, true, 9, 1, 4, 7},
      {"an event, then the target panel", kEventTarget, false, 5, 1, 3, 0},
      {"use type 0: the target panel", kPotion, false, 5, 1, -1, 0},
      {"use type 4: the whole party", kWholeParty, false, 5, 1, -1, 1},
      {"use type 9 does nothing", kTypeNine, false, 9, 1, -1, 7},
      {"use type 16 does nothing", kTypeSixteen, false, 9, 1, -1, 7},
      {"use type 18 does nothing", kTypeEighteen, false, 9, 1, -1, 7},
  };
  // Slot 0 is left empty so that the target panel has to start on slot 1, which tells a real
  // search for a member from a plain reset to 0.
  party({-1, 1, 2});
  menu().mode = kMenuItem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    menu().sub_state = 9;
    menu().item_target_all = 7;
    menu().target_slot = 6;
    for (int s = 0; s < 3; ++s) menu().member_model_key[s] = -1;
    // Word 1 holds flags 32 to 63, which covers the eight item event flags 40 to 47 checked below.
    gc()->field.flags_f1[1] = 0;
    menu().touch_id = 77;  // cleared by the widget rebuild
    EXPECT_EQ(use_item(c.id), c.closes);
    EXPECT_EQ(menu().sub_state, c.sub_state);
    // Opening the target panel uses nothing up; that is left to ItemEffect. Only an item whose
    // event does everything is consumed on selection, and only if it has the used-up flag.
    EXPECT_EQ(count(c.id), c.count);
    // Eight flags are looked at, not just the expected one, so an event called under a wrong
    // number fails too.
    for (int n = 0; n < 8; ++n) EXPECT_EQ(item_event_flag(n), n == c.event) << n;
    EXPECT_EQ(menu().item_target_all, c.target_all);
    const bool panel = c.sub_state == 5;
    EXPECT_EQ(menu().target_slot, panel ? 1 : 6) << "the first occupied slot";
    EXPECT_EQ(menu().member_model_key[1] & 0xffff, panel ? 31 : 0xffff) << "pictures for the panel";
    EXPECT_EQ(menu().member_model_key[0], -1) << "the empty slot";
    // The widgets are rebuilt only when a new sub-state was entered. Closing the menu and refusing
    // a use type both return before that step, leaving the planted 77.
    EXPECT_EQ(menu().touch_id, c.sub_state != 9 && !c.closes ? 0 : 77) << "the widgets rebuilt";
  }
  bag_slot(40) = 700;
  menu().item_cursor = 40;
  menu().sub_state = 9;
  EXPECT_FALSE((on_menu(MenuClass_UseItem, {0}) & 0xff) != 0) << "an id without a record";
  EXPECT_EQ(menu().sub_state, 9);
  // A slot past the bag reads as id 0. UseItem tests for a missing record, not for id 0, so it
  // carries on with record 0, whose kind and use type are 0, and opens the target panel.
  menu().item_cursor = 640;
  EXPECT_FALSE((on_menu(MenuClass_UseItem, {0}) & 0xff) != 0) << "a cursor past the bag: item 0";
  EXPECT_EQ(menu().sub_state, 5) << "item 0's record, use type 0";
}

// The discard: asked in the dialog (the id as user value 15), or at once.
TEST_F(ItemRulesTest, Discarding) {
  heard(1);
  EXPECT_TRUE((on_menu(MenuClass_IsItemDelete, {w(slot_of(kPlain)), 1}) & 0xff) != 0);
  EXPECT_EQ(heard(1), 1);
  EXPECT_EQ(gc()->user_value[15], kPlain);
  EXPECT_EQ(gc()->dialog_open, 1);
  EXPECT_EQ(count(kPlain), 1) << "the dialog's answer discards";
  // The dialog must be closed here, because the refusals below expect dialog_open to be 0.
  call(GameClass_CloseDialog, {game()});

  // Without the question the item is removed at once and no sound is requested.
  EXPECT_TRUE((on_menu(MenuClass_IsItemDelete, {w(slot_of(kPlain)), 0}) & 0xff) != 0);
  EXPECT_EQ(heard(1), 0);
  EXPECT_EQ(count(kPlain), 0);
  EXPECT_EQ(bag_slot(slot_of(kPlain)), 0) << "a count of 1 leaves its slot empty";

  // The empty-slot case reuses kPlain's slot, which is empty only because the discard above has
  // already run.
  const struct {
    const char* what;
    int32_t slot;
  } refused[] = {{"may not be discarded", slot_of(kKept)}, {"an empty slot", slot_of(kPlain)}, {"past the bag", 640}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    // A refusal is decided before the ask argument matters, so both values give sound 3 and open
    // no dialog.
    for (const uint64_t ask : {0u, 1u}) {
      EXPECT_FALSE((on_menu(MenuClass_IsItemDelete, {w(r.slot), ask}) & 0xff) != 0);
      EXPECT_EQ(heard(1), 3);
      EXPECT_EQ(gc()->dialog_open, 0);
    }
  }
  EXPECT_EQ(count(kKept), 1);
}

}  // namespace
