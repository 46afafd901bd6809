// Writes the eventdata fuzzer's seeds, event headers of the event builder,
// into the folder given: six little-endian block sizes, a story state byte,
// then the 63-byte headers.
#include <cstring>

#include "support/event_builder.h"
#include "support/seed_files.h"

namespace {

std::vector<uint8_t> input(std::array<uint32_t, 6> sizes, uint8_t state, const std::vector<mapdata::Event>& list) {
  std::vector<uint8_t> out(24);
  std::memcpy(out.data(), sizes.data(), 24);
  out.push_back(state);
  for (const mapdata::Event& e : list) out.insert(out.end(), e.header.begin(), e.header.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using events::EventBuilder;
  const std::array<uint32_t, 6> sizes = {4, 4, 8, 2, 2, 5};
  const std::vector<mapdata::Event> all = {
      EventBuilder::area(1, 2, 2, 3, 2).flag(0, 5, 3, true).timer(5, 0),
      EventBuilder::chara(2, 4, 4).flag(1, 0, 40, false).variable(0, 3, 0, 1),
      EventBuilder::chara(3, 4, 5).item(12).member(3).boot(1),
      EventBuilder::area(4, 0, 0, 16, 16, 1).variable(5, 2, 1, 9),
      EventBuilder::chara(5, 1, 1).timer(0, 5).flag(0, 7, 0, false),
  };
  const SeedFiles seeds = {
      {"whole", input(sizes, 0x2b, all)},
      {"huge_sizes", input({0xffffffffu, 4, 8, 2, 2, 5}, 3, all)},
      {"past_header", input({4, 4, 37, 2, 30, 5}, 7, all)},
      {"zero_sizes", input({0, 0, 0, 0, 0, 0}, 1, all)},
  };
  return write_seed_files(argc, argv, seeds);
}
