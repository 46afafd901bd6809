// Steps of the field on a game object fixture: its system record with the
// variable bytes the mode machine reads, the mode machine's step, a request
// from Main, the trigger queue's entries and the variables.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_mode.guest.h"

namespace field_test {

constexpr uint8_t kReturnFlag = 12, kStartKindVariable = 20, kPauseStepVariable = 21;

// Steps of the field on the game object: the mode machine's step, the
// queue's entries.
template <typename Base>
class FieldStepsOver : public Base {
 protected:
  void prepare_field() {
    system_.assign(320, 0);
    system_[36] = kReturnFlag;
    system_[39] = kStartKindVariable;
    system_[40] = kPauseStepVariable;
    this->game().field.system_data = guest_addr(system_.data());
    this->game().field.player_chara = guest_addr(&this->game().field.charas[0]);
  }
  FieldClass& field() { return this->game().field; }
  uint64_t field_addr() { return guest_addr(&this->game().field); }
  void step() { this->call(FieldClass_SceneMain, {field_addr()}); }
  // The field in Main with no request pending, then the request.
  void enter(uint32_t word) {
    field().mode = field().next_mode = 0x20000;
    field().trigger_count = 0;
    this->call(FieldClass_SetNextMode, {field_addr(), word});
  }
  std::vector<std::pair<int32_t, int32_t>> triggers() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < field().trigger_count; ++i)
      out.emplace_back(field().triggers[i].type, field().triggers[i].value);
    return out;
  }
  int32_t variable(uint32_t kind, uint32_t index) {
    return static_cast<int32_t>(this->call(FieldClass_GetVariable, {field_addr(), kind, index}));
  }

  std::vector<uint8_t> system_;
};

}  // namespace field_test
