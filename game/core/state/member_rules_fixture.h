// The member rules' tests: the game object with its data tables held in test
// vectors (passive and command abilities, jobs, magic), item bag 0 in use,
// and member record 3 under test.
#pragma once

#include <initializer_list>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/state/items.guest.h"

class MemberRulesTest : public DataTest {
 protected:
  static constexpr int32_t kMember = 3;

  void SetUp() override {
    DataTest::SetUp();
    passive_.resize(140);
    command_.resize(8);
    job_.resize(3);
    magic_.resize(16);
    bind_tables();
    method(GameClass_SetUseItemBagNo, {0});
    member().id = kMember;
  }
  // The vectors as the game object's tables (again after a resize).
  void bind_tables() {
    game().passive_ability_data = guest_addr(passive_.data());
    game().passive_ability_count = static_cast<int32_t>(passive_.size());
    game().command_ability_data = guest_addr(command_.data());
    game().command_ability_count = static_cast<int32_t>(command_.size());
    game().job_table = guest_addr(job_.data());
    game().job_count = static_cast<int32_t>(job_.size());
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
  }
  MEMBER_STATUS& member() { return game().members[kMember]; }
  uint64_t member_addr() { return guest_addr(&member()); }
  // A method taking the member record first.
  uint64_t on_member(GuestFn fn, std::initializer_list<uint64_t> args) {
    std::vector<uint64_t> x{game_addr(), member_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  static uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

  std::vector<PASSIVEABILITY_DATA> passive_;
  std::vector<COMMANDABILITY_DATA> command_;
  std::vector<JOB_DATA> job_;
  std::vector<MGC_DATA> magic_;
};
