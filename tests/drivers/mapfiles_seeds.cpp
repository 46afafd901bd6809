// Writes the mapfiles fuzzer's seeds, map pack entries and chip attribute
// files of the map builder, into the folder given: a mode byte, the entry's
// 16-bit little-endian length and its bytes, then the attribute file.
#include "support/map_builder.h"
#include "support/seed_files.h"

using namespace mapdata;

namespace {

std::vector<uint8_t> input(uint8_t mode, const std::vector<uint8_t>& entry, const std::vector<uint8_t>& attributes) {
  std::vector<uint8_t> out = {mode, static_cast<uint8_t>(entry.size()), static_cast<uint8_t>(entry.size() >> 8)};
  out.insert(out.end(), entry.begin(), entry.end());
  out.insert(out.end(), attributes.begin(), attributes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Map m;
  m.width = 6;
  m.height = 4;
  Layer ground = cell_layer(6, 4);
  ground.attributes = true;
  ground.floors = {1, 2, 3, 4, 5, 6, 200, 0};
  ground.loop_x = true;
  Layer top = cell_layer(6, 4, 0x100);
  top.byte_map = true;
  top.rate_x = 8;
  m.layers = {ground, top};
  m.chip_id[0] = 1;
  m.chip_id[1] = 2;
  m.outside = 3;
  m.zones = {{1, 20, 0, 0, 3, 3}, {2, 5, 250, 1, 20, 9}};
  Event chara = chara_event(10, 2, 1);
  chara.header[55] = 0x4;
  chara.lines = {{0x10, 1}, {}, {0x20, 2, 3}};
  m.events = {chara, fixed_event(11, 4, 2)};
  ChipBlock one, two;
  for (int i = 0; i < 8; ++i)
    one.rows.push_back({chip_word(0x0F, i & 1, i % 3, i, i % 8), static_cast<uint32_t>(i << 20)});
  two.rows = {{chip_word(0x03, 1, 1, 4, 2), 0x800001}};
  const std::vector<uint8_t> attributes = attribute_file({{1, one}, {2, two}}).bytes;
  Map wide = m;
  wide.layers = {ground, top, cell_layer(6, 4), cell_layer(6, 4, 0x101), cell_layer(6, 4)};  // five layers
  Map bare;
  bare.width = 0;
  const SeedFiles seeds = {
      {"whole", input(0, build(m).bytes, attributes)},
      {"resume_given", input(0x27, build(m).bytes, attributes)},
      {"five_layers", input(2, build(wide).bytes, attributes)},
      {"no_layers", input(0, build(bare).bytes, {})},
  };
  return write_seed_files(argc, argv, seeds);
}
