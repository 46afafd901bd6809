// The event benchmarks' game object: g_App leading to a zeroed GameClass in
// host memory over a synthetic image holding the field's event tables and
// the flag and variable sizes.
#pragma once

#include <cstring>
#include <memory>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "support/field_image.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

class FieldEventBench {
 public:
  FieldEventBench() : ctx_(ScopedGuestContext::kCurrent), game_(std::make_unique<GameClass>()) {
    std::memset(static_cast<void*>(game_.get()), 0, sizeof(GameClass));
    app_.game = guest_addr(game_.get());
    game_->app = guest_addr(&app_);
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    tables_.install(image_);
    image_.write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    image_.write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    for (FieldChara& c : game_->field.charas) c.event_id = -1;
  }
  uint64_t field_addr() { return guest_addr(&game_->field); }

 protected:
  SyntheticImage image_;
  ScopedGuestContext ctx_;
  App app_{};
  std::unique_ptr<GameClass> game_;
  fieldimage::FieldImage tables_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};
