// The equipment rules' tests: the member rules' game object (jobs and
// abilities in test vectors, bag 0 in use, member record 3) with the menu
// object inside it, closed; the kind rules, the per-hand sort flags and the
// list header in the synthetic image; items loaded from the game data by
// the game's loader; member 3 in party slot 2.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/member_rules_fixture.h"
#include "game/menu/equip_candidates.guest.h"
#include "game/menu/equip_rules.guest.h"
#include "game/menu/menu_class.h"
#include "support/game_data_builder.h"

class EquipTest : public MemberRulesTest {
 protected:
  static constexpr uint64_t kKindRules = 0x319ee7, kHandSortFlags = 0x45cbb0, kListHeader = 0x6fc00;
  static constexpr int32_t kPartySlot = 2;
  static constexpr int32_t kRuleAbility = 10;  // the innate ability that carries the equipment-rule bits
  static constexpr uint32_t kAllKinds = 0x7fffff;
  // The slot rule of each kind 1-23: weapons 1-14, nothing for 15, 16 the
  // shield beside which no hand item goes, 17 slot 2, 18-20 slot 3, 21-23
  // slot 4.
  static constexpr std::array<uint8_t, 23> kRules = {71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                                     71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170};

  void SetUp() override {
    MemberRulesTest::SetUp();
    image().write(kKindRules, kRules);
    image().write(kHandSortFlags, guest_addr(hand_flags_.data()));
    image().write(kListHeader, std::array<int32_t, 4>{7, 8, 9, 10});
    // Job 0 wears every kind and has bit number 0; job 1 wears weapons
    // only, bit number 4; job 2 wears nothing, bit number 6.
    job_[0].equip_kinds = kAllKinds;
    job_[1].equip_kinds = 0x3fff;
    job_[1].equip_group = 4;
    job_[2].equip_group = 6;
    MEMBER_STATUS& m = member();
    m.innate_count = 1;
    m.innate[0] = kRuleAbility;
    m.job_stat[0] = 100;
    m.job_stat[1] = 20;
    m.level = 7;
    for (int k = 2; k < 7; ++k) m.job_stat[k] = 10;
    for (int32_t& id : game().party_ids[game().party_set]) id = -1;
    game().party_ids[game().party_set][kPartySlot] = kMember;
  }

  // ---- The data ----

  // The member's equipment-rule bits, through its innate ability.
  void rule_bits(int16_t bits) {
    passive_[kRuleAbility].rule = bits;
    rebuild();
  }
  void rebuild() { method(GameClass_SetMemberEquipStatus_member, {member_addr()}); }
  // n more of the item in the bag, through the bag's own AddItem.
  void stock(int32_t id, int32_t n) { method(GameClass_AddItem, {w(id), w(n)}); }
  int32_t count(int32_t id) { return game().item_count[0][id]; }
  void wear(std::array<int16_t, 5> slots) {
    for (int s = 0; s < 5; ++s) member().equip[s] = slots[s];
  }
  std::array<int16_t, 5> slots() {
    std::array<int16_t, 5> out{};
    for (int s = 0; s < 5; ++s) out[s] = member().equip[s];
    return out;
  }

  // ---- The menu object ----

  MenuClass& menu() { return game().menu; }
  uint64_t menu_addr() { return guest_addr(&game().menu); }
  uint64_t on_menu(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{menu_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  bool yes(GuestFn fn, std::initializer_list<uint64_t> args) { return (on_menu(fn, args) & 0xff) != 0; }
  bool is_equip(int32_t id, int32_t part, bool strict = false, int32_t member = kMember) {
    return yes(MenuClass_IsEquip, {w(id), w(part), w(member), strict ? 1u : 0u});
  }
  bool equip(int32_t id, int32_t part, int32_t member = kMember) {
    return yes(MenuClass_Equip, {w(id), w(part), w(member)});
  }
  // The sound effect requested on the effect track since the last look, 0 for none.
  int32_t sound() {
    SoundCtrlClass& s = game().sound_ctrl;
    const int32_t id = s.request[1] != 0 ? s.id[1] : 0;
    s.request[1] = 0;
    s.id[1] = 0;
    return id;
  }

  // ---- The temporary list ----

  std::vector<int32_t> entries() {
    const GameClass& g = game();
    return std::vector<int32_t>(g.temp_entries, g.temp_entries + g.temp_count);
  }
  bool selectable(int32_t i) { return (game().temp_select_bits[i >> 5] >> (i & 31) & 1) != 0; }

  std::array<int32_t, 2> hand_flags_{};
};
