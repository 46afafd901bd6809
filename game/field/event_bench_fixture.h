// The event benchmarks' game object: g_App leading to a zeroed GameClass in
// host memory over a synthetic image holding the field's event tables and
// the flag and variable sizes.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "support/event_builder.h"
#include "support/field_image.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

// Map and common events as LoadMap leaves them, every event running the
// same script: its lines (each closed by a zero byte), wait row, stack of 10
// records and depth.
class BenchEventTables {
 public:
  // Builds the event data in this object's own vectors and stores their addresses in f, so this
  // object has to outlive the use of f. The list holds the map events first and the common events
  // after them: 5 events with map_events 3 give event_count 3 and common_event_count 2.
  void install(FieldClass& f, const std::vector<mapdata::Event>& list, int map_events,
               const std::vector<events::lines::Line>& script) {
    const size_t total = list.size();
    // The outer vectors get their full size before an address is taken, because a later growth
    // would move elements that f already points to.
    lines_.assign(total, {});
    pointers_.assign(total, {});
    tables_of_.assign(total, 0);
    wait_rows_.assign(total, 0);
    stacks_.assign(total, 0);
    counts_.assign(total, 0);
    depths_.assign(total, 0);
    waits_.assign(total, {});
    records_.assign(total, {});
    stack_.assign(total, {});
    for (size_t i = 0; i < total; ++i) {
      for (const events::lines::Line& l : script) {
        std::vector<uint8_t> copy = l;
        copy.push_back(0);
        lines_[i].push_back(copy);
      }
      for (const auto& l : lines_[i]) pointers_[i].push_back(guest_addr(l.data()));
      // Taken after the last push_back, since a growing pointer row may move to another block.
      tables_of_[i] = guest_addr(pointers_[i].data());
      counts_[i] = static_cast<int32_t>(script.size());
      waits_[i] = {static_cast<int32_t>(i), 0, 0};
      wait_rows_[i] = guest_addr(waits_[i].data());
      // The stack holds pointers to the ten records, not the records themselves.
      for (int r = 0; r < 10; ++r) stack_[i][static_cast<size_t>(r)] = guest_addr(&records_[i][static_cast<size_t>(r)]);
      stacks_[i] = guest_addr(stack_[i].data());
    }
    table_.set(list);
    const uint64_t m = static_cast<uint64_t>(map_events);
    f.event_headers = table_.table();
    f.event_count = map_events;
    f.common_event_count = static_cast<int32_t>(total) - map_events;
    // Common events continue the same arrays, past entries of 8 bytes for headers and lines and 4
    // for counts. With 3 map events that is 24 and 12 bytes on.
    f.common_headers = f.event_headers + 8 * m;
    f.event_lines = guest_addr(tables_of_.data());
    f.event_line_counts = guest_addr(counts_.data());
    f.common_lines = f.event_lines + 8 * m;
    f.common_line_counts = f.event_line_counts + 4 * m;
    f.wait_records = guest_addr(wait_rows_.data());
    f.event_stacks = guest_addr(stacks_.data());
    f.stack_depths = guest_addr(depths_.data());
    f.registry.script = f.registry.owner = -1;
  }
  int32_t depth(int i) const { return depths_[static_cast<size_t>(i)]; }

 private:
  events::EventTable table_;
  std::vector<std::vector<std::vector<uint8_t>>> lines_;
  std::vector<std::vector<uint64_t>> pointers_;
  std::vector<uint64_t> tables_of_, wait_rows_, stacks_;
  std::vector<int32_t> counts_, depths_;
  std::vector<std::array<int32_t, 3>> waits_;
  std::vector<std::array<FieldEventInfo, 10>> records_;
  std::vector<std::array<uint64_t, 10>> stack_;
};

class FieldEventBench {
 public:
  FieldEventBench() : ctx_(ScopedGuestContext::kCurrent), game_(std::make_unique<GameClass>()) {
    // Has to come before the links below are written, or it would wipe game_->app.
    std::memset(static_cast<void*>(game_.get()), 0, sizeof(GameClass));
    app_.game = guest_addr(game_.get());
    game_->app = guest_addr(&app_);
    image_.write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    tables_.install(image_);
    // The image word receives the array's address, not the sizes, so the array must stay in place
    // while the image is read.
    image_.write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    image_.write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    // Zeroing left 0 here, which is also the index of the first event.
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
