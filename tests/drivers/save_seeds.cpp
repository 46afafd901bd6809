// Writes the save fuzzer's seeds into the folder given: whole save files
// of the game code's save builders (slots and a suspend record the fuzzer's
// master data can apply), a file not marked initialised, damaged and cut
// files.
#include "support/save_builder.h"
#include "support/seed_files.h"

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

SlotRecordBuilder slot(uint8_t story) {
  SlotRecordBuilder r;
  r.u32(save_slot::kPlayTime, 3600).u8(save_slot::kStoryNo, story).u8(save_slot::kItemBag, 1);
  r.u8(save_slot::kPartySet, 0);
  for (int k = 0; k < 8; ++k) r.party(0, k, static_cast<int8_t>(k < 3 ? k : -1));
  for (int i = 1; i < 20; ++i) r.count(0, i, static_cast<uint8_t>(i)).list(0, i - 1, static_cast<int16_t>(i));
  for (int m = 0; m < 24; ++m) r.member(m).name("member").exp(100u * m).hp_mp(50, 5).slot(0, 1);
  r.settings(80, 70, 1, 0, 1);
  r.seal();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  SuspendRecordBuilder suspend;
  suspend.str().replace(0, kSaveRecordSize, slot(2).str());
  for (int i = 0; i < 64; ++i) suspend.resume(static_cast<size_t>(70 * i + 20), std::string(1, static_cast<char>(i)));
  suspend.seal();
  const SaveBuilder whole = SaveBuilder().record(0, slot(0)).record(4, slot(1)).record(15, suspend).last_slot(4);
  SaveBuilder damaged = whole;
  damaged.byte(SaveBuilder::record_at(4) + 5793, 7).seal(4);
  const SaveBuilder fresh = SaveBuilder(whole).initialised(0);
  const SeedFiles seeds = {
      {"whole", bytes(whole.str())},
      {"fresh", bytes(fresh.str())},
      {"damaged", bytes(damaged.str())},
      {"cut", bytes(whole.str().substr(0, SaveBuilder::record_at(4) + 100))},
      {"empty", {}},
  };
  return write_seed_files(argc, argv, seeds);
}
