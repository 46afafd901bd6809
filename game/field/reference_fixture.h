// The references' and conditions' tests: a two-layer map whose layer 1
// loops, the flag store's and the references' tables in the image, the
// player chara on record 0, the party and the current item bag, the events
// installed with running-record stacks, and the guest's rand draws answered
// from a queue.
#pragma once

#include <array>
#include <vector>

#include "game/field/chara_move_fixture.h"
#include "game/field/event_references.guest.h"
#include "game/field/field_flags_fixture.h"
#include "support/event_builder.h"
#include "support/field_image.h"

namespace field_test {

class ReferenceTest : public CharaMoveTest {
 protected:
  static constexpr int32_t kPlayer = SystemBytes::kPlayerEventId;
  static constexpr int32_t kStackRecords = 10;

  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{"........", "........", "...#....", "........"}, {"........", "........", "........", "........"}},
              {false, true});
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    tables_.install(image());
    for (size_t k = 0; k < 8; ++k) tables_.key_bits[k] = 0x100u << k;  // result bits apart from the masks
    refs_.install(image());
    field().player_chara = chara_addr(0);
    for (auto& set : game().party_ids) std::fill(std::begin(set), std::end(set), -1);
    game().party_set = 0;
    counts_.fill(0);
    order_.fill(-1);
    game().bag_counts = guest_addr(counts_.data());
    game().bag_order = guest_addr(order_.data());
  }

  int32_t ref(int32_t kind, int32_t p1, int32_t p2, int32_t p3) {
    return ask(FieldClass_GetReference, {arg(kind), arg(p1), arg(p2), arg(p3)});
  }

  // The map events then the common events, each with an empty stack of
  // running records.
  void install_events(const std::vector<mapdata::Event>& map, const std::vector<mapdata::Event>& common = {}) {
    std::vector<mapdata::Event> all = map;
    all.insert(all.end(), common.begin(), common.end());
    events_.set(all);
    field().event_headers = events_.table();
    field().event_count = static_cast<int32_t>(map.size());
    field().common_event_count = static_cast<int32_t>(common.size());
    records_.assign(all.size() * kStackRecords, {});
    stacks_.assign(all.size() * kStackRecords, 0);
    stack_table_.assign(all.size(), 0);
    depths_.assign(all.size(), 0);
    for (size_t e = 0; e < all.size(); ++e) {
      for (size_t r = 0; r < kStackRecords; ++r)
        stacks_[e * kStackRecords + r] = guest_addr(records_[e * kStackRecords + r].data());
      stack_table_[e] = guest_addr(&stacks_[e * kStackRecords]);
    }
    field().event_stacks = guest_addr(stack_table_.data());
    field().stack_depths = guest_addr(depths_.data());
    field().registry.script = -1;
    field().registry.owner = -1;
  }
  // Running record `depth` of event `e` runs the script of event `script`
  // at `line`.
  void set_record(int e, int depth, int32_t script, int32_t line) {
    auto& r = records_[static_cast<size_t>(e) * kStackRecords + static_cast<size_t>(depth)];
    r[0] = 1;
    r[5] = script;
    r[6] = line;
  }
  void set_depth(int e, int32_t n) { depths_[static_cast<size_t>(e)] = n; }

  fieldimage::FieldImage tables_;
  fieldimage::ReferenceImage refs_;
  std::array<int32_t, 640> counts_{}, order_{};
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};

 private:
  events::EventTable events_;
  std::vector<std::array<int32_t, 7>> records_;
  std::vector<uint64_t> stacks_, stack_table_;
  std::vector<int32_t> depths_;
};

}  // namespace field_test
