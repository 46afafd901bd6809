// Writes the fieldres fuzzer's seeds into the folder given: animation and
// effect resources of a few entries, one with falling offsets, and an event
// section of events with lines.
#include <cstdint>
#include <vector>

#include "support/anm_blob.h"
#include "support/efc_blob.h"
#include "support/map_builder.h"
#include "support/seed_files.h"

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// A resource file: the count, count + 1 offsets, then the blobs.
std::vector<uint8_t> resource(const std::vector<std::vector<uint8_t>>& blobs) {
  std::vector<uint8_t> b;
  put32(b, static_cast<uint32_t>(blobs.size()));
  uint32_t at = static_cast<uint32_t>(4 + 4 * (blobs.size() + 1));
  for (const auto& x : blobs) {
    put32(b, at);
    at += static_cast<uint32_t>(x.size());
  }
  put32(b, at);
  for (const auto& x : blobs) b.insert(b.end(), x.begin(), x.end());
  return b;
}

std::vector<uint8_t> input(const std::vector<uint8_t>& anime, const std::vector<uint8_t>& effects) {
  std::vector<uint8_t> b;
  put32(b, static_cast<uint32_t>(anime.size()));
  b.insert(b.end(), anime.begin(), anime.end());
  b.insert(b.end(), effects.begin(), effects.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  anm_test::Anime a;
  a.frames.push_back({4, {{0, 1, 2}}});
  const std::vector<uint8_t> blob = anm_test::build({0}, {{0, 0, 0, 8, 8}}, {a}).bytes;
  const std::vector<uint8_t> effect = efc_test::build(efc_test::Effect{}).bytes;
  std::vector<uint8_t> falling = resource({blob, blob});
  falling[8] = 4;  // entry 1 starts inside the offsets
  mapdata::Map m;
  mapdata::Event e = mapdata::fixed_event(300, 2, 3);
  e.lines = {{0x10, 1, 2}, {0x20}, {}};
  m.events = {e, mapdata::fixed_event(301)};
  const mapdata::Entry events = mapdata::build(m);
  const std::vector<uint8_t> section(events.bytes.begin() + static_cast<long>(events.events), events.bytes.end());
  const SeedFiles seeds = {
      {"whole", input(resource({blob, blob}), resource({effect}))},
      {"falling", input(falling, resource({effect, effect}))},
      {"events", section},
      {"empty", input({}, {})},
  };
  return write_seed_files(argc, argv, seeds);
}
