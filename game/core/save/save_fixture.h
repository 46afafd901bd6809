// The save code's tests: the game object over the engine fixture with the
// save folder set and the game allocator running as during the game, a
// save.bin written from a SaveBuilder, and the file read back.
// SaveStateTest adds the member rules' tables (three jobs with rates and
// slots, a level table, passive abilities 10-13 of slot sizes 2, 3, 1, 0)
// and the field's flag store at its areas' capacities, so that whole slot
// records can be written and applied.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/state/member_rules_fixture.h"
#include "game/engine/platform/files.guest.h"
#include "game/field/field_flags_fixture.h"
#include "host/save_file.h"
#include "runtime/fixed_clock.h"
#include "support/game_data_builder.h"
#include "support/game_object_fixture.h"
#include "support/save_builder.h"
#include "support/test_files.h"

template <typename Base>
class SaveOver : public Base {
 protected:
  void write_save(const SaveBuilder& save) { write_file(this->save_path("save.bin"), save.str()); }
  void write_save(const std::string& bytes) { write_file(this->save_path("save.bin"), bytes); }
  std::string saved() const { return read_file(this->save_path("save.bin")); }
  uint8_t saved_byte(size_t at) const { return static_cast<uint8_t>(saved().at(at)); }
  std::string saved_record(int r) const { return saved().substr(SaveBuilder::record_at(r), kSaveRecordSize); }
  // The cached system block's byte n.
  uint8_t block(size_t n) { return guest_read<uint8_t>(this->game().system_save + n); }
};

class SaveFileTest : public SaveOver<GameObjectTest> {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetSaveDirectory);
    start_memory_lists();
  }
};

class SaveStateTest : public SaveOver<MemberRulesTest> {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    call(SetSaveDirectory);
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    game().level_table = load(level_table());
    const uint8_t slots[3] = {6, 3, 4};
    for (int j = 0; j < 3; ++j) {
      job_[j].hp_rate = static_cast<uint8_t>(100 + 20 * j);
      job_[j].mp_rate = 100;
      for (uint8_t& r : job_[j].stat_rate) r = 100;
      job_[j].slots = slots[j];
    }
    const uint8_t sizes[4] = {2, 3, 1, 0};
    for (int a = 0; a < 4; ++a) passive_[10 + a].slot_size = sizes[a];
    libc_fixed_clock_enable();
    libc_fixed_clock_set_frame(0);
  }
  void TearDown() override {
    g_fixed_clock.on.store(0);  // the other tests read the host clocks
    g_fixed_clock.ns.store(0);
    MemberRulesTest::TearDown();
  }
  // Levels 1-5: HP 100-500 (x 256 x rate / 100 / 256 at the job's rate).
  static std::vector<uint8_t> level_table();

  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};

inline std::vector<uint8_t> SaveStateTest::level_table() {
  return gamedata::level_section(
             {{100, 10, 50, 0}, {200, 20, 60, 100}, {300, 30, 70, 250}, {400, 40, 80, 500}, {500, 50, 90, 1000}})
      .bytes;
}
