// Field effects on the battle's real effect player, pools and battler
// records, effects from a builder pack: the flag rules and the placing of
// the ends, the slot and record limits, kind-7 ids through the language
// table, the state pass with its trigger, removal, observe ids, the list for
// the map drawing, and the ends following a walking chara bit for bit
// against the AArch64 reference.
#include "game/field/field_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/battle_pools.guest.h"
#include "game/core/state/btlact.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.h"
#include "game/field/chara_move_fixture.h"
#include "game/field/field_effects.guest.h"
#include "game/field/field_image.h"
#include "game/field/field_states.guest.h"
#include "game/field/script_interpreter.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/aarch64_reference.h"
#include "support/battle_fixture.h"
#include "support/battle_pack.h"
#include "support/field_image.h"

#ifndef TRX_FIELD_EFFECTS_REF
#define TRX_FIELD_EFFECTS_REF nullptr
#endif

namespace {

using namespace field_effects;
using battle_test::effect;
using battle_test::resource;
using field_test::CharaMoveTest;

constexpr int16_t kNoResource = 6, kAnimeLayer = 2;
constexpr int32_t kEffectEndTrigger = 16;

// The test pack: group 0 the field's own effects, group 7 the language
// variants (entry i lasts 40 + i steps, so that the entry played shows).
enum : int32_t { kLong = 0, kShort = 1, kHolding = 2, kOneStep = 3 };
constexpr int32_t kLongSteps = 30, kShortSteps = 2;
constexpr int32_t kLanguageGroup = 7, kLanguageEntries = 30;

// The anchor size constant and the language table the image holds here.
constexpr float kAnchorW = 48.0f, kAnchorH = 64.0f;
constexpr int32_t kLanguage = 3;

class FieldEffectsTest : public CharaMoveTest {
 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    CharaMoveTest::SetUp();
    BattleEffectTest::write_library_data(image());
    image().write(field_image::effects::kAnchorSize, std::array<float, 2>{kAnchorW, kAnchorH});
    std::array<int32_t, 13 * 6> languages{};
    for (int32_t r = 0; r < 13; ++r)
      for (int32_t c = 0; c < 6; ++c) languages[r * 6 + c] = r == 2 ? 20 + c : r == 5 ? 100 + c : -1;
    image().write(field_image::effects::kLanguageIds, languages);
    game().language = kLanguage;

    // Layer 0 of 16 x 12 cells does not loop, layer 1 loops.
    const std::vector<std::string> rows(12, std::string(16, '.'));
    build_map({rows, rows}, {false, true});
    scrolls_.assign(2, FieldScrollInfo{});
    field().scroll_infos = guest_addr(scrolls_.data());
    field().view_scale = {1, 1, 1};

    std::vector<efc_test::Effect> own{effect({resource(kNoResource, 0, 0)}, kLongSteps),
                                      effect({resource(kNoResource, 0, 0)}, kShortSteps),
                                      effect({resource(kAnimeLayer, BattleEffectTest::kSource, 0)}, kLongSteps),
                                      effect({resource(kNoResource, 0, 0)}, 1)};
    std::vector<efc_test::Effect> variants;
    for (int32_t i = 0; i < kLanguageEntries; ++i)
      variants.push_back(effect({resource(kNoResource, 0, 0)}, static_cast<uint32_t>(40 + i)));
    std::vector<std::vector<efc_test::Effect>> groups(kLanguageGroup + 1);
    groups[0] = own;
    groups[kLanguageGroup] = variants;
    game().battle_effect_pack = load(battle_test::effect_pack(groups).bytes);
    on_field(FieldClass_InitEffect);
  }
  void TearDown() override {
    field().scroll_infos = 0;
    CharaMoveTest::TearDown();
  }

  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }
  uint64_t battle_addr() { return game_addr() + offsetof(GameClass, battle); }
  BTLACT& record(uint32_t i) { return game().battle.act[i]; }
  FieldEffectSlot& slot(int n) { return field().effect_slots[n]; }
  uint64_t slot_addr(int n) { return guest_addr(&field().effect_slots[n]); }
  int slot_number(uint64_t s) { return s == 0 ? -1 : static_cast<int>((s - slot_addr(0)) / sizeof(FieldEffectSlot)); }
  KelEfcCtrl* control(int n) { return guest_ptr<KelEfcCtrl>(field().effect_objects[n]); }
  KelObjCtrl* anchor(uint32_t i) { return guest_ptr<KelObjCtrl>(record(i).object); }

  // The full form; the slot's number, -1 for null.
  int add(int32_t kind, int32_t id, uint32_t flags, int32_t p1, int32_t p2, int32_t chara_a, int32_t chara_b,
          int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t observe) {
    return slot_number(call_stack(FieldClass_AddEffect,
                                  {field_addr(), w(kind), w(id), flags, w(p1), w(p2), w(chara_a), w(chara_b)},
                                  {w(xa), w(ya), w(xb), w(yb), w(observe)}));
  }
  // A fixed effect of the test pack between two view positions.
  int add_fixed(int32_t id, uint32_t flags = kViewA | kCharaA, int32_t observe = 0) {
    return add(0, id, flags, -1, -1, -1, -1, 10, 20, 30, 40, observe);
  }
  void step() { on_field(FieldClass_MoveEffect); }

  // The queued triggers as (type, value).
  std::vector<std::pair<int32_t, int32_t>> triggers() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 0; k < field().trigger_count; ++k)
      out.emplace_back(field().triggers[k].type, field().triggers[k].value);
    return out;
  }
  std::vector<uint64_t> active(GuestFn accessor) {
    std::vector<uint64_t> out;
    for (uint64_t c = guest_ptr<KelObjectAllocater>(call(accessor))->head; c != 0; c = guest_ptr<PooledHeader>(c)->next)
      out.push_back(c);
    return out;
  }
  bool is_active(GuestFn accessor, uint64_t c) {
    for (uint64_t a : active(accessor))
      if (a == c) return true;
    return false;
  }
  int free_records() {
    int n = 0;
    for (const BTLACT& b : game().battle.act) n += b.in_use == 0;
    return n;
  }

  std::vector<FieldScrollInfo> scrolls_;
};

using Triggers = std::vector<std::pair<int32_t, int32_t>>;

// Without a chara bit the flag word becomes 1 (the effect is never
// released), and the ends are converted from map pixels; a chara bit keeps
// the word and 0x1000 / 0x2000 keep an end as given.
TEST_F(FieldEffectsTest, FlagsAndPlacing) {
  scrolls_[0].x = 7;
  scrolls_[0].y = -5;
  field().view_centre[0] = 13.7f;
  field().view_centre[1] = -8.2f;
  struct Case {
    const char* what;
    uint32_t flags, stored;
    int32_t xa, ya, xb, yb;  // before conversion, (3, 4) and (5, 6) given
    bool a_view, b_view;
  };
  const Case cases[] = {
      {"flags 0", 0, kPlain, 3, 4, 5, 6, false, false},
      {"0x1002: no chara bit", 0x1002, kPlain, 3, 4, 5, 6, false, false},
      {"cell A without a chara bit: pixel (3, 4)", kCellA | kCellB, kPlain, 3, 4, 5, 6, false, false},
      {"cell A with chara bit 0x4: the cell's centre", kCharaA | kCellA, kCharaA | kCellA, 112, 144, 5, 6, false,
       false},
      {"cell B with chara bit 0x8", kCharaB | kCellB, kCharaB | kCellB, 3, 4, 176, 208, false, false},
      {"view ends kept", kCharaA | kViewA | kViewB | kReleaseOnEnd, kCharaA | kViewA | kViewB | kReleaseOnEnd, 3, 4, 5,
       6, true, true},
      {"end B's view bit alone", kCharaB | kViewB, kCharaB | kViewB, 3, 4, 5, 6, false, true},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEffect);
    ASSERT_EQ(add(0, kLong, c.flags, -1, -1, -1, -1, 3, 4, 5, 6, 9), 0) << c.what;
    const FieldEffectSlot& s = slot(0);
    EXPECT_EQ(s.flags, c.stored) << c.what;
    EXPECT_EQ(s.state, kStarted) << c.what;
    EXPECT_EQ(s.index, 0) << c.what;
    EXPECT_EQ(s.observe_id, (c.stored & kReleaseOnEnd) != 0 ? 0 : 9) << c.what;
    // ToScreenX / ToScreenY on layer 0: minus the scroll and the origin truncated.
    EXPECT_EQ(s.a_x, c.a_view ? c.xa : c.xa - 7 - 13) << c.what;
    EXPECT_EQ(s.a_y, c.a_view ? c.ya : c.ya + 5 + 8) << c.what;
    EXPECT_EQ(s.b_x, c.b_view ? c.xb : c.xb - 7 - 13) << c.what;
    EXPECT_EQ(s.b_y, c.b_view ? c.yb : c.yb + 5 + 8) << c.what;
    // The anchors stand at the converted ends, sized by the image's constant.
    for (uint32_t r : {s.battler_a, s.battler_b}) {
      const bool a = r == s.battler_a;
      EXPECT_EQ(record(r).in_use, 1) << c.what;
      ASSERT_NE(record(r).object, 0u) << c.what;
      const KelObjCtrl* o = anchor(r);
      EXPECT_EQ(o->in_use, 0) << c.what << ": the battle's give-back leaves it alone";
      EXPECT_EQ(o->position.x, static_cast<float>(a ? s.a_x : s.b_x)) << c.what;
      EXPECT_EQ(o->position.y, static_cast<float>(a ? s.a_y : s.b_y)) << c.what;
      EXPECT_EQ(o->base_position.x, o->position.x) << c.what;
      EXPECT_EQ(o->base_position.y, o->position.y) << c.what;
      EXPECT_EQ(o->position.z, 0.0f) << c.what;
      EXPECT_EQ(o->anchor_width, kAnchorW) << c.what;
      EXPECT_EQ(o->anchor_height, kAnchorH) << c.what;
    }
    ASSERT_NE(control(0), nullptr) << c.what;
    EXPECT_EQ(control(0)->in_use, (c.stored & kReleaseOnEnd) != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(control(0)->base_obj, record(s.battler_a).object) << c.what;
    EXPECT_EQ(control(0)->target_obj, record(s.battler_b).object) << c.what;
  }
}

// An effect played to its end: kept while not released (its slot stays until
// the script removes it), removed on the step it is freed when released.
TEST_F(FieldEffectsTest, AnEffectAtItsEnd) {
  for (uint32_t flags : std::initializer_list<uint32_t>{kCharaA, kCharaA | kReleaseOnEnd}) {
    on_field(FieldClass_InitEffect);
    field().trigger_count = 0;
    ASSERT_EQ(add_fixed(kLong, flags | kViewA | kViewB), 0);
    const uint64_t c = field().effect_objects[0];
    for (int t = 1; t < kLongSteps; ++t) step();
    EXPECT_EQ(slot(0).state, static_cast<uint32_t>(kPlaying)) << flags;
    EXPECT_EQ(ask(FieldClass_GetEffectState, {slot_addr(0)}), kPlaying) << flags;
    step();
    const bool released = (flags & kReleaseOnEnd) != 0;
    EXPECT_EQ(is_active(GetEfcManager, c), !released) << flags;
    EXPECT_EQ(slot(0).state, released ? kFree : static_cast<uint32_t>(kPlaying)) << flags;
    EXPECT_EQ(ask(FieldClass_GetEffectState, {slot_addr(0)}), released ? kGone : kEnded) << flags;
    EXPECT_EQ(free_records(), released ? 13 : 11) << flags;
    EXPECT_EQ(triggers(), (Triggers{{kEffectEndTrigger, 0}})) << flags;
  }
}

// Slots and battler records: the first free slot, the first free record and
// the next free one above it; no room leaves everything as it was.
TEST_F(FieldEffectsTest, SlotAndRecordLimits) {
  struct Case {
    const char* what;
    std::vector<uint32_t> records_in_use;
    std::vector<int> slots_in_use;
    int slot;
    uint32_t a, b;
  };
  const Case cases[] = {
      {"all free", {}, {}, 0, 0, 1},
      {"records 0 and 2 taken, slot 0 taken", {0, 2}, {0}, 1, 1, 3},
      {"only record 12 free", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, -1, 0, 0},
      {"only records 11 and 12 free", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, 0, 11, 12},
      {"no free slot", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEffect);
    for (uint32_t r : c.records_in_use) record(r).in_use = 1;
    for (int n : c.slots_in_use) slot(n).state = 2;
    const std::vector<uint64_t> objects = active(GetObjManager);
    int32_t first_free = 0;
    while (first_free < 13 && record(static_cast<uint32_t>(first_free)).in_use != 0) ++first_free;
    EXPECT_EQ(ask(FieldClass_GetFreeBtlAct), first_free) << c.what;
    EXPECT_EQ(add_fixed(kLong), c.slot) << c.what;
    if (c.slot < 0) {
      EXPECT_EQ(active(GetObjManager), objects) << c.what << ": no object control taken";
      EXPECT_EQ(free_records(), 13 - static_cast<int>(c.records_in_use.size())) << c.what;
      for (int n = 0; n < 13; ++n) {
        if (std::find(c.slots_in_use.begin(), c.slots_in_use.end(), n) == c.slots_in_use.end()) {
          EXPECT_EQ(slot(n).state, kFree) << c.what;
        }
      }
      continue;
    }
    EXPECT_EQ(slot(c.slot).battler_a, c.a) << c.what;
    EXPECT_EQ(slot(c.slot).battler_b, c.b) << c.what;
    EXPECT_EQ(slot(c.slot).index, c.slot) << c.what;
  }
}

TEST_F(FieldEffectsTest, FreeRecordQueries) {
  for (uint32_t r : {0u, 1u, 4u, 12u}) record(r).in_use = 1;
  struct Case {
    int32_t first, expected;
  };
  for (const Case& c : std::vector<Case>{{0, 2}, {2, 2}, {4, 5}, {11, 11}, {12, -1}, {13, -1}, {-5, 2}})
    EXPECT_EQ(ask(FieldClass_GetFreeBtlAct_from, {w(c.first)}), c.expected) << c.first;
  EXPECT_EQ(ask(FieldClass_GetFreeBtlAct), 2);
  for (BTLACT& b : game().battle.act) b.in_use = 1;
  EXPECT_EQ(ask(FieldClass_GetFreeBtlAct), -1);
}

// Kind 7 takes the id of the current language from the first row holding
// it; an id found nowhere, or another kind, plays the id given.
TEST_F(FieldEffectsTest, KindSevenIdsThroughTheLanguageTable) {
  struct Case {
    const char* what;
    int32_t kind, id, language;
    uint32_t length;  // 40 + the entry played, 0 when none started
  };
  const Case cases[] = {
      {"row 2, column 0", kLanguageGroup, 20, kLanguage, 40 + 23},
      {"row 2, column 5", kLanguageGroup, 25, kLanguage, 40 + 23},
      {"row 2, language 0", kLanguageGroup, 24, 0, 40 + 20},
      {"found nowhere", kLanguageGroup, 7, kLanguage, 40 + 7},
      {"row 5: outside the pack", kLanguageGroup, 101, kLanguage, 0},
      {"another kind", 0, kLong, kLanguage, kLongSteps},
      {"language outside 0-5: the id stays", kLanguageGroup, 21, 6, 40 + 21},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEffect);
    game().language = c.language;
    ASSERT_EQ(add(c.kind, c.id, kCharaA | kViewA | kViewB, -1, -1, -1, -1, 0, 0, 0, 0, 0), 0) << c.what;
    if (c.length == 0) {
      EXPECT_EQ(control(0), nullptr) << c.what;
      continue;
    }
    ASSERT_NE(control(0), nullptr) << c.what;
    EXPECT_EQ(control(0)->efc_data.effect_length, c.length) << c.what;
  }
}

// The first update after AddEffect raises the effect trigger with the slot
// number; an effect that never started raises it and is removed; a one-step
// effect has ended by the first pass and raises none.
TEST_F(FieldEffectsTest, TheFirstUpdate) {
  struct Case {
    const char* what;
    int32_t id;
    bool trigger;
    uint32_t state;
  };
  const Case cases[] = {
      {"playing", kLong, true, static_cast<uint32_t>(kPlaying)},
      {"never started: not in the pack", 40, true, kFree},
      {"ended at once", kOneStep, false, kStarted},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEffect);
    field().trigger_count = 0;
    slot(0).state = 2;  // slot 1 is the one taken
    ASSERT_EQ(add_fixed(c.id), 1) << c.what;
    slot(0).state = kFree;
    const std::vector<uint64_t> objects_before = active(GetObjManager);
    step();
    const Triggers expected = c.trigger ? Triggers{{kEffectEndTrigger, 1}} : Triggers{};
    EXPECT_EQ(triggers(), expected) << c.what;
    EXPECT_EQ(slot(1).state, c.state) << c.what;
    if (c.state == kFree) {
      EXPECT_EQ(free_records(), 13) << c.what;
      EXPECT_EQ(active(GetObjManager).size(), objects_before.size() - 2) << c.what;
    }
    step();
    EXPECT_EQ(field().trigger_count, c.trigger ? 1 : 0) << c.what << ": raised once";
  }
}

// The active effect controls in list order for the map drawing.
TEST_F(FieldEffectsTest, TheDrawnList) {
  step();
  EXPECT_EQ(field().effect_count, 0);
  ASSERT_EQ(add_fixed(kLong), 0);
  ASSERT_EQ(add_fixed(kShort), 1);
  step();
  const std::vector<uint64_t> list = active(GetEfcManager);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(field().effect_count, 2);
  EXPECT_EQ(std::vector<uint64_t>(field().effect_list, field().effect_list + 2), list);
}

// Observe ids: the lowest slot in use whose id matches, never one released
// at its end.
TEST_F(FieldEffectsTest, ObserveIds) {
  ASSERT_EQ(add_fixed(kLong, kCharaA | kViewA | kViewB, 5), 0);
  ASSERT_EQ(add_fixed(kLong, kCharaA | kViewA | kViewB | kReleaseOnEnd, 6), 1);
  ASSERT_EQ(add_fixed(kLong, kCharaA | kViewA | kViewB, 6), 2);
  ASSERT_EQ(add_fixed(kLong, kCharaA | kViewA | kViewB, 5), 3);
  struct Case {
    int32_t id;
    int slot;
  };
  for (const Case& c : std::vector<Case>{{5, 0}, {6, 2}, {7, -1}, {0, -1}})
    EXPECT_EQ(slot_number(on_field(FieldClass_GetEffectInfoOfObserveID, {w(c.id)})), c.slot) << c.id;
  EXPECT_EQ(slot(1).observe_id, 0);
  on_field(FieldClass_RemoveEffect, {slot_addr(0)});
  EXPECT_EQ(slot_number(on_field(FieldClass_GetEffectInfoOfObserveID, {5})), 3);
}

// Removal: both records free again, the effect told to end on the next step,
// an object control the effect holds left to the effect manager.
TEST_F(FieldEffectsTest, Removal) {
  for (int32_t id : {kLong, kHolding}) {
    on_field(FieldClass_InitEffect);
    ASSERT_EQ(add_fixed(id), 0);
    const uint64_t c = field().effect_objects[0];
    const uint64_t a = record(0).object, b = record(1).object;
    const bool holds = id == kHolding;
    EXPECT_EQ(ask(FieldClass_IsEffectObjCtrl, {c, a}) & 0xFF, holds ? 1 : 0) << id;
    EXPECT_EQ(ask(FieldClass_IsEffectObjCtrl, {c, b}) & 0xFF, 0) << id;
    EXPECT_EQ(ask(FieldClass_IsEffectObjCtrl, {0, a}) & 0xFF, 0) << id;
    on_field(FieldClass_RemoveEffect, {slot_addr(0)});
    EXPECT_EQ(slot(0).state, kFree) << id;
    EXPECT_EQ(field().effect_objects[0], 0u) << id;
    EXPECT_EQ(free_records(), 13) << id;
    EXPECT_EQ(record(0).object, 0u) << id;
    EXPECT_EQ(is_active(GetObjManager, a), holds) << id;
    EXPECT_FALSE(is_active(GetObjManager, b)) << id;
    const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
    EXPECT_EQ(e->in_use, 1) << id;
    EXPECT_EQ(e->time, static_cast<float>(kLongSteps + 1)) << id;
    EXPECT_TRUE(is_active(GetEfcManager, c)) << id;
    step();
    EXPECT_FALSE(is_active(GetEfcManager, c)) << id << ": freed by the manager";
    EXPECT_EQ(field().effect_count, 0) << id;
  }
  // A slot without an effect control or records.
  slot(4).state = 2;
  slot(4).index = 4;
  slot(4).battler_a = slot(4).battler_b = 13;
  on_field(FieldClass_RemoveEffect, {slot_addr(4)});
  EXPECT_EQ(slot(4).state, kFree);
}

// An object control that cannot be had removes the effect at once: the end
// that got one gives it back.
TEST_F(FieldEffectsTest, NoObjectControlLeft) {
  std::vector<uint64_t> taken;
  for (uint64_t o; (o = call(BattleClass_AllocObjCtrl, {battle_addr()})) != 0;) taken.push_back(o);
  ASSERT_FALSE(taken.empty());
  call(BattleClass_FreeObjCtrl, {battle_addr(), taken.back()});
  EXPECT_EQ(add_fixed(kLong), 0) << "the slot is returned all the same";
  EXPECT_EQ(slot(0).state, kFree);
  EXPECT_EQ(free_records(), 13);
  EXPECT_EQ(field().effect_objects[0], 0u);
  EXPECT_TRUE(active(GetEfcManager).empty()) << "no effect started";
  EXPECT_EQ(call(BattleClass_AllocObjCtrl, {battle_addr()}), taken.back()) << "the first end's control given back";
}

// The state of one record and of a slot: the smaller of its two ends.
TEST_F(FieldEffectsTest, StatesOfRecords) {
  ASSERT_EQ(add_fixed(kShort), 0);
  auto of_record = [&](uint64_t r) { return ask(FieldClass_GetEffectStateOfBtlAct, {r}); };
  const uint64_t a = guest_addr(&record(0)), b = guest_addr(&record(1)), other = guest_addr(&record(5));
  EXPECT_EQ(of_record(a), kPlaying);
  EXPECT_EQ(of_record(b), kPlaying);
  EXPECT_EQ(of_record(0), kGone);
  record(5).object = call(BattleClass_AllocObjCtrl, {battle_addr()});
  EXPECT_EQ(of_record(other), kGone);
  control(0)->time = std::bit_cast<float>(0x7fc00000u);
  EXPECT_EQ(of_record(a), kPlaying) << "a time that is not a number";
  control(0)->time = static_cast<float>(kShortSteps);
  EXPECT_EQ(of_record(a), kEnded);
  EXPECT_EQ(ask(FieldClass_GetEffectState, {slot_addr(0)}), kEnded);
  struct Case {
    const char* what;
    uint32_t a, b;
    int32_t expected;
  };
  const Case cases[] = {
      {"both ends anchored", 0, 1, kEnded},
      {"end B's record not anchored", 0, 5, kEnded},
      {"end A's record not anchored", 5, 1, kEnded},
      {"neither", 5, 6, kGone},
      {"a record above 12 counts as none", 0, 13, kEnded},
      {"no records", 13, 40, kGone},
  };
  for (const Case& c : cases) {
    slot(0).battler_a = c.a;
    slot(0).battler_b = c.b;
    EXPECT_EQ(ask(FieldClass_GetEffectState, {slot_addr(0)}), c.expected) << c.what;
  }
  slot(0).battler_a = 0;
  slot(0).battler_b = 1;
  control(0)->time = 0;
  EXPECT_EQ(ask(FieldClass_GetEffectState, {slot_addr(0)}), kPlaying);
}

// The state pass alone: the trigger and the new state, no moves and no
// manager step.
TEST_F(FieldEffectsTest, TheStatePassAlone) {
  ASSERT_EQ(add_fixed(kLong), 0);
  ASSERT_EQ(add_fixed(40), 1);  // not in the pack
  const float time = control(0)->time;
  on_field(FieldClass_UpdateEffectState);
  EXPECT_EQ(control(0)->time, time);
  EXPECT_EQ(triggers(), (Triggers{{kEffectEndTrigger, 0}, {kEffectEndTrigger, 1}}));
  EXPECT_EQ(slot(0).state, static_cast<uint32_t>(kPlaying));
  EXPECT_EQ(slot(1).state, kFree);
}

// The short forms: a chara's number and its pixel 24 above it, a position
// end with no chara; AddEffectAt's fixed arguments.
TEST_F(FieldEffectsTest, TheShortForms) {
  FieldChara& c1 = place(7, 2, 3);
  FieldChara& c2 = place(9, 5, 1);
  const uint64_t r1 = chara_addr(7), r2 = chara_addr(9);
  const uint32_t flags = kCharaA | kCharaB | kViewA | kViewB;
  struct Case {
    const char* what;
    std::function<uint64_t()> add;
    int32_t chara_a, chara_b, xa, ya, xb, yb;
  };
  const Case cases[] = {
      {"charas",
       [&] {
         return call_stack(FieldClass_AddEffect_charas, {field_addr(), 0, kLong, flags, 1, 2, r1, r2}, {4});
       },
       7, 9, c1.pixel_x, c1.pixel_y - 24, c2.pixel_x, c2.pixel_y - 24},
      {"chara, position",
       [&] {
         return call_stack(FieldClass_AddEffect_chara_position, {field_addr(), 0, kLong, flags, 1, 2, r1, 300},
                           {200, 4});
       },
       7, -1, c1.pixel_x, c1.pixel_y - 24, 300, 200},
      {"position, chara",
       [&] {
         return call_stack(FieldClass_AddEffect_position_chara, {field_addr(), 0, kLong, flags, 1, 2, 11, 12}, {r2, 4});
       },
       -1, 9, 11, 12, c2.pixel_x, c2.pixel_y - 24},
      {"positions",
       [&] {
         return call_stack(FieldClass_AddEffect_positions, {field_addr(), 0, kLong, flags, 1, 2, 11, 12}, {13, 14, 4});
       },
       -1, -1, 11, 12, 13, 14},
  };
  for (const Case& c : cases) {
    on_field(FieldClass_InitEffect);
    ASSERT_EQ(slot_number(c.add()), 0) << c.what;
    const FieldEffectSlot& s = slot(0);
    EXPECT_EQ(s.chara_a, c.chara_a) << c.what;
    EXPECT_EQ(s.chara_b, c.chara_b) << c.what;
    EXPECT_EQ(s.a_x, c.xa) << c.what;
    EXPECT_EQ(s.a_y, c.ya) << c.what;
    EXPECT_EQ(s.b_x, c.xb) << c.what;
    EXPECT_EQ(s.b_y, c.yb) << c.what;
    EXPECT_EQ(s.observe_id, 4) << c.what;
    EXPECT_EQ(s.flags, flags) << c.what;
    ASSERT_NE(control(0), nullptr) << c.what;
    EXPECT_EQ(control(0)->priority, 2) << c.what << ": parameter 2";
  }
  // Safe form: a null chara record starts nothing.
  on_field(FieldClass_InitEffect);
  EXPECT_EQ(call_stack(FieldClass_AddEffect_charas, {field_addr(), 0, kLong, flags, 1, 2, r1, 0}, {4}), 0u);
  EXPECT_EQ(call_stack(FieldClass_AddEffect_chara_position, {field_addr(), 0, kLong, flags, 1, 2, 0, 3}, {4, 4}), 0u);
  EXPECT_EQ(call_stack(FieldClass_AddEffect_position_chara, {field_addr(), 0, kLong, flags, 1, 2, 3, 4}, {0, 4}), 0u);
  EXPECT_EQ(slot(0).state, kFree);
  EXPECT_EQ(free_records(), 13);

  // AddEffectAt: flags 1, parameters -1, charas 0, end B at (0, 0), converted.
  scrolls_[0].x = 3;
  EXPECT_EQ(slot_number(on_field(FieldClass_AddEffectAt, {0, kLong, 50, 60, 8})), 0);
  EXPECT_EQ(slot(0).flags, kPlain);
  EXPECT_EQ(slot(0).chara_a, 0);
  EXPECT_EQ(slot(0).chara_b, 0);
  EXPECT_EQ(slot(0).a_x, 47);
  EXPECT_EQ(slot(0).a_y, 60);
  EXPECT_EQ(slot(0).b_x, -3);
  EXPECT_EQ(slot(0).b_y, 0);
  EXPECT_EQ(slot(0).observe_id, 8);
  EXPECT_EQ(control(0)->priority, -1);
}

// Safe form: a slot names only charas 0-63; an end with another number is
// no chara and stays where it was placed even with its follow bits.
TEST_F(FieldEffectsTest, CharaNumbersOutsideTheField) {
  const uint32_t flags = kCharaA | kCharaB | kFollowA | kFollowB | kViewA | kViewB;
  ASSERT_EQ(add(0, kLong, flags, -1, -1, 64, -1, 10, 20, 30, 40, 0), 0);
  EXPECT_EQ(slot(0).chara_a, -1);
  EXPECT_EQ(slot(0).chara_b, -1);
  slot(0).chara_b = 1000;  // written by anything
  field().view_scale = {2, 3, 1};
  step();
  EXPECT_EQ(anchor(slot(0).battler_a)->position.x, 20.0f);
  EXPECT_EQ(anchor(slot(0).battler_a)->position.y, 60.0f);
  EXPECT_EQ(anchor(slot(0).battler_b)->position.x, 60.0f);
  EXPECT_EQ(anchor(slot(0).battler_b)->position.y, 120.0f);
}

// The object controls' draws, seen at their entry hook (which draws
// nothing in their place): (object, graphics).
constexpr uint64_t kObjectDraw = 0x376a58;
std::vector<std::pair<uint64_t, uint64_t>> object_draws;
int record_object_draws(GuestContext* c, uint64_t site) {
  if (site != kObjectDraw) return 0;
  object_draws.emplace_back(c->x[0], c->x[1]);
  return 1;
}

// DrawEffect draws the battle's object controls (the anchors, in the
// order they were taken) with the field's graphics object.
TEST_F(FieldEffectsTest, DrawEffectDrawsTheObjectControls) {
  ASSERT_EQ(add_fixed(kLong), 0);
  ASSERT_EQ(add_fixed(kShort), 1);
  const uint64_t g = guest_addr(&make_graphics(640, 384));
  guest_hook_install(GuestHook::kEnhLayout, record_object_draws);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  object_draws.clear();
  on_field(FieldClass_DrawEffect, {g});
  const std::vector<std::pair<uint64_t, uint64_t>> expected{
      {record(0).object, g}, {record(1).object, g}, {record(2).object, g}, {record(3).object, g}};
  EXPECT_EQ(object_draws, expected);
  on_field(FieldClass_RemoveEffect, {slot_addr(0)});
  object_draws.clear();
  on_field(FieldClass_DrawEffect, {g});
  EXPECT_EQ(object_draws, (std::vector<std::pair<uint64_t, uint64_t>>{{record(2).object, g}, {record(3).object, g}}));
}

// The field's Init mode: the battle's effect work taken anew, the records
// free and the slots and table cleared.
TEST_F(FieldEffectsTest, InitEffect) {
  ASSERT_EQ(add_fixed(kLong), 0);
  ASSERT_FALSE(active(GetEfcManager).empty());
  on_field(FieldClass_InitEffect);
  EXPECT_TRUE(active(GetEfcManager).empty());
  EXPECT_TRUE(active(GetObjManager).empty());
  EXPECT_EQ(free_records(), 13);
  EXPECT_EQ(slot(0).state, kFree);
  EXPECT_EQ(field().effect_objects[0], 0u);
}

// The ends as a chara walks: the follow end through ToScreenX / ToScreenY of
// the chara's layer, its y offset, height and the view, bit for bit against
// the AArch64 reference; the other end fixed; an end with its chara bit but
// not its follow bit stays put.
TEST_F(FieldEffectsTest, EndsFollowingAWalkingCharaAgainstTheReference) {
  Aarch64Reference ref(TRX_FIELD_EFFECTS_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  struct View {
    float cx, cy, sx, sy;
    int32_t scroll_x, scroll_y;
  };
  const View views[] = {
      {0, 0, 1, 1, 0, 0}, {13.7f, -8.2f, 1.37f, 0.8125f, 70, -33}, {-250.5f, 99.9f, 0.3f, 2.7f, -9, 400}};
  for (const View& v : views)
    for (int32_t layer : {0, 1})
      for (int32_t view_3d : {0, 1})
        for (int32_t shaking : {0, 1}) {
          on_field(FieldClass_InitEffect);
          // Off the right edge where the layer loops.
          FieldChara& c = place(5, layer == 1 ? 15 : 13, 3, field_test::kSolidShownActive, layer);
          const int32_t start_x = c.pixel_x;
          c.speed_code = 3;
          c.draw_offset_x = 3;
          c.draw_offset_y = -7;
          c.pixel_z = 12;
          field().view_mode = view_3d;
          field().view_centre[0] = v.cx;
          field().view_centre[1] = v.cy;
          field().view_scale = {v.sx, v.sy, 1};
          scrolls_[layer].x = v.scroll_x;
          scrolls_[layer].y = v.scroll_y;
          field().shake.target_kind = shaking != 0 ? 2 : 0;
          field().shake.offset_x = 5;
          field().shake.offset_y = -4;
          const int s = add(0, kLong, kCharaA | kFollowA | kCharaB | kViewB, -1, -1, 5, 6, 0, 0, 77, -31, 0);
          ASSERT_EQ(s, 0);
          command(5, 3);  // a walk to the right, 12 frames
          for (int frame = 0; frame < 13; ++frame) {
            on_chara(FieldClass_MoveCharaAction, 5);
            step();
            const std::vector<uint32_t> in{u(c.pixel_x),
                                           u(c.draw_offset_x),
                                           u(c.pixel_y),
                                           u(c.draw_offset_y),
                                           u(c.pixel_z),
                                           u(shaking),
                                           5u,
                                           u(-4),
                                           u(v.scroll_x),
                                           u(v.scroll_y),
                                           u(layer),
                                           16u,
                                           12u,
                                           f(v.cx),
                                           f(v.cy),
                                           f(v.sx),
                                           f(v.sy),
                                           u(view_3d)};
            const KelObjCtrl* oa = anchor(slot(0).battler_a);
            const KelObjCtrl* ob = anchor(slot(0).battler_b);
            EXPECT_EQ(f(oa->base_position.x), f(oa->position.x));
            EXPECT_EQ(f(oa->base_position.y), f(oa->position.y));
            EXPECT_EQ(f(oa->base_position.z), f(oa->position.z));
            const std::vector<uint32_t> follow{f(oa->position.x), f(oa->position.y), f(oa->position.z)};
            const std::vector<uint32_t> fixed{f(ob->position.x), f(ob->position.y)};
            ref.add_ints(Aarch64Reference::line("follow", in), [follow] { return follow; });
            ref.add_ints(Aarch64Reference::line("fixed", {77u, u(-31), f(v.cx), f(v.cy), f(v.sx), f(v.sy)}),
                         [fixed] { return fixed; });
          }
          EXPECT_NE(c.pixel_x, start_x) << "the chara walked";
        }
  ref.check();
}

// The EFFECT command lines: the flag word from the two end kinds and the
// flag byte, chara ends by event id, position ends moved into the view in
// single precision and truncated, the wait for an effect whose slot says
// so; EFFECT_STOP by observe id.
TEST_F(FieldEffectsTest, EffectCommandLines) {
  fieldimage::FieldImage::install_command_tables(reinterpret_cast<uint8_t*>(image().base()));
  place(7, 2, 3);
  place(9, 5, 1);
  field().view_width = 801.0f;   // x + 80.5
  field().view_height = 385.0f;  // y + 0.5
  struct Case {
    const char* what;
    uint8_t end_a, end_b, flag_byte;
    int16_t a1, a2, b1, b2;
    int slot;  // -1 none
    uint32_t flags;
    int32_t chara_a, chara_b, xa, ya, xb, yb;
    bool waits;
  };
  const Case cases[] = {
      {"two charas", 0, 0, 0x0C, 107, 0, 109, 0, 0, 0x3C, 7, 9, 0, 0, 0, 0, false},
      {"two view positions", 2, 2, 0x04, 10, -20, -100, 30, 0, 0x3004, -1, -1, 90, -19, -19, 30, false},
      {"a cell and a view position", 1, 2, 0x0C, 3, 2, 40, 7, 0, 0x210C, -1, -1, (3 + 80) * 32 + 16, 2 * 32 + 16, 120,
       7, false},
      {"chara and position", 0, 2, 0x04, 109, 0, 5, 6, 0, 0x2014, 9, -1, 0, 0, 85, 6, false},
      {"position and chara", 2, 0, 0x08, 5, 6, 107, 0, 0, 0x1028, -1, 7, 85, 6, 0, 0, false},
      {"plain positions wait", 2, 2, 0x00, 10, 20, 30, 40, 0, kPlain, -1, -1, 0, 0, 0, 0, true},
      {"a chara end no chara has", 0, 2, 0x04, 55, 0, 5, 6, -1, 0, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    on_field(FieldClass_InitEffect);
    std::vector<uint8_t> line{37, 0, kLong, 6, 2, 1, c.end_a};
    auto be = [&](int16_t v) {
      line.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
      line.push_back(static_cast<uint8_t>(v));
    };
    be(c.a1), be(c.a2);
    line.push_back(c.end_b);
    be(c.b1), be(c.b2);
    line.push_back(c.flag_byte);
    line.push_back(0);
    FieldEventRegistry& r = field().registry;
    r = FieldEventRegistry{};
    r.action = 3;
    on_field(FieldClass_MoveScript, {guest_addr(line.data()), guest_addr(&r)});
    EXPECT_EQ(r.wait, c.waits ? 1 : 0);
    if (c.slot < 0) {
      EXPECT_EQ(slot(0).state, kFree);
      continue;
    }
    const FieldEffectSlot& s = slot(c.slot);
    ASSERT_EQ(s.state, kStarted);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.observe_id, 6);
    ASSERT_NE(control(c.slot), nullptr);
    EXPECT_EQ(control(c.slot)->priority, 2) << "b[4] is the second parameter";
    if (c.waits) {
      EXPECT_EQ(r.wait_kind, fieldimage::kEffectWaitKind);
      EXPECT_EQ(r.wait_param, c.slot);
      continue;
    }
    EXPECT_EQ(s.chara_a, c.chara_a);
    EXPECT_EQ(s.chara_b, c.chara_b);
    if (c.chara_a < 0) {
      EXPECT_EQ(s.a_x, c.xa);
      EXPECT_EQ(s.a_y, c.ya);
    }
    if (c.chara_b < 0) {
      EXPECT_EQ(s.b_x, c.xb);
      EXPECT_EQ(s.b_y, c.yb);
    }
  }
  // EFFECT_STOP of observe id 6 removes it; of another id nothing.
  ASSERT_EQ(slot(0).state, kFree);
  std::vector<uint8_t> start{37, 0, kLong, 6, 2, 1, 2, 0, 1, 0, 2, 2, 0, 3, 0, 4, 0x04, 0};
  FieldEventRegistry& r = field().registry;
  on_field(FieldClass_MoveScript, {guest_addr(start.data()), guest_addr(&r)});
  ASSERT_EQ(slot(0).state, kStarted);
  std::vector<uint8_t> other{38, 5, 0}, stop{38, 6, 0};
  on_field(FieldClass_MoveScript, {guest_addr(other.data()), guest_addr(&r)});
  EXPECT_EQ(slot(0).observe_id, 6);
  EXPECT_EQ(free_records(), 11);
  on_field(FieldClass_MoveScript, {guest_addr(stop.data()), guest_addr(&r)});
  EXPECT_EQ(free_records(), 13) << "removed";
}

}  // namespace
