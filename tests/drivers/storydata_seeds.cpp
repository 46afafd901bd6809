// Writes the storydata fuzzer's seeds, story data files, data packs and
// start data files of the game code's data set builder, into the folder
// given: a selector byte (story number + 1), a mode byte, then the story
// file, the two packs and the start data, each a 16-bit little-endian length
// and its bytes.
#include "support/game_data_builder.h"
#include "support/seed_files.h"

using namespace gamedata;

namespace {

std::vector<uint8_t> input(int story, uint8_t mode, const std::vector<std::vector<uint8_t>>& files) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(story + 1), mode};
  for (const std::vector<uint8_t>& f : files) {
    out.push_back(static_cast<uint8_t>(f.size()));
    out.push_back(static_cast<uint8_t>(f.size() >> 8));
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  StartMember a, b;
  a.text = "first";
  a.level = 3;
  a.equip = {1, 2, 700, 0, 0};
  a.abilities = {127, 128, -1, 0, 0, 0};
  b.job = 1;
  b.level = 50;
  const std::vector<uint8_t> start = start_data_file({a, b}, 4, {{{3, 4, 5}, {255, 256}}, {{}, {}}});
  const std::vector<uint8_t> index = map_index(1, 2, 2, {{{5, 100}, {6, 50}}, {{7, 70}}});
  const std::vector<uint8_t> pack0 = map_pack({100, 50}, 0x10), pack1 = map_pack({70}, 0x20);
  // The start data without its last five bytes.
  const std::vector<uint8_t> cut_start(start.begin(), start.end() - 5);
  const SeedFiles seeds = {
      {"whole", input(1, 3, {index, pack0, pack1, start})},
      {"index_only", input(0, 0, {index, pack0, pack1, start})},
      {"wide", input(2, 3,
                     {map_index(4, 4, 4, {{{1, 3}, {2, 0x80000000u}}, {{0xFFFF, 2}}}), map_pack({3}, 1),
                      map_pack({2}, 2), start})},
      {"size_code_3", input(1, 1, {map_index(1, 1, 3, {{{1, 0}, {2, 0}}}), {}, {}, start})},
      {"damaged", input(1, 3, {std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 1, 9, 1}, pack0, pack1, cut_start})},
      {"story_past_table", input(3, 3, {index, pack0, pack1, start_data_file({b}, 0, {}, 30)})},
  };
  return write_seed_files(argc, argv, seeds);
}
