// Writes the eventdata fuzzer's seeds, event headers of the event builder,
// into the folder given: six little-endian block sizes, a story state byte,
// the header count, the 63-byte headers, then the command lines (a length
// byte and the line's bytes each).
#include <cstring>

#include "support/event_builder.h"
#include "support/seed_files.h"

namespace {

std::vector<uint8_t> input(std::array<uint32_t, 6> sizes, uint8_t state, const std::vector<mapdata::Event>& list,
                           const std::vector<events::lines::Line>& lines = {}) {
  std::vector<uint8_t> out(24);
  std::memcpy(out.data(), sizes.data(), 24);
  out.push_back(state);
  out.push_back(static_cast<uint8_t>(list.size()));
  for (const mapdata::Event& e : list) out.insert(out.end(), e.header.begin(), e.header.end());
  for (const events::lines::Line& l : lines) {
    out.push_back(static_cast<uint8_t>(l.size()));
    out.insert(out.end(), l.begin(), l.end());
  }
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
  namespace L = events::lines;
  // Dealt to the five events in turn; boot 3 starts event 4 at once.
  std::vector<mapdata::Event> running = all;
  running[3] = EventBuilder::area(4, 0, 0).boot(3);
  running[4] = EventBuilder::area(5, 0, 0).boot(5);
  const std::vector<L::Line> script = {
      L::comment(),
      L::comment(),
      L::comment(),
      L::wait(2),
      L::go_to(0),
      L::call(4, 1),
      L::goto_random(2, {0, 1}),
      L::menu_flags(3, 3),
      L::map_flags(0x3ff, 0x2001),
      L::teleport(1, {2, 3, 4, 5}),
      L::key_input(0x01000001),
      L::sound_wait(1),
      L::exit(),
      L::party_edit(),
      L::go_to(-4),
      {94, 0x0f},
      {64, 200},
      {102, 0, 3, 0},
      {65},
      {172, 9, 9},
  };
  const SeedFiles seeds = {
      {"whole", input(sizes, 0x2b, all)},
      {"lines", input(sizes, 0x15, running, script)},
      {"short_lines", input(sizes, 0x3f, running, {{94}, {64, 3, 0}, {102}, {50}, {63, 0}, {100, 0x03}})},
      {"huge_sizes", input({0xffffffffu, 4, 8, 2, 2, 5}, 3, all)},
      {"past_header", input({4, 4, 37, 2, 30, 5}, 7, all)},
      {"zero_sizes", input({0, 0, 0, 0, 0, 0}, 1, all)},
  };
  return write_seed_files(argc, argv, seeds);
}
