// Writes the eventdata fuzzer's seeds, event headers of the event builder,
// into the folder given: six little-endian block sizes, a story state byte,
// the header count, the 63-byte headers, then the command lines (a length
// byte and the line's bytes each).
#include <algorithm>
#include <cstring>
#include <string>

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
  // One line of every opcode, operands counting up from the opcode, as the
  // first lines of 20 parallel events that start at once; the commands
  // that change the field's mode for every event (a map change, the title,
  // the game's end, the forced sound wait) each in a seed of its own.
  std::vector<mapdata::Event> parallel;
  for (int16_t id = 1; id <= 20; ++id) parallel.push_back(EventBuilder::area(id, 0, 0).boot(5));
  auto line_of = [](int op) {
    L::Line l{static_cast<uint8_t>(op)};
    for (int k = 1; k < 24; ++k) l.push_back(static_cast<uint8_t>(op + k));
    return l;
  };
  const std::vector<int> leaving = {65, 84, 85, 119};
  std::vector<std::vector<L::Line>> groups(1);
  for (int op = 0; op < 172; ++op) {
    if (std::find(leaving.begin(), leaving.end(), op) != leaving.end()) continue;
    if (groups.back().size() == parallel.size()) groups.emplace_back();
    groups.back().push_back(line_of(op));
  }
  const SeedFiles seeds = {
      {"whole", input(sizes, 0x2b, all)},
      {"lines", input(sizes, 0x15, running, script)},
      {"short_lines", input(sizes, 0x3f, running, {{94}, {64, 3, 0}, {102}, {50}, {63, 0}, {100, 0x03}})},
      {"huge_sizes", input({0xffffffffu, 4, 8, 2, 2, 5}, 3, all)},
      {"past_header", input({4, 4, 37, 2, 30, 5}, 7, all)},
      {"zero_sizes", input({0, 0, 0, 0, 0, 0}, 1, all)},
  };
  SeedFiles all_seeds = seeds;
  for (size_t k = 0; k < groups.size(); ++k)
    all_seeds.push_back({"opcodes_" + std::to_string(k), input(sizes, 0x15, parallel, groups[k])});
  for (int op : leaving)
    all_seeds.push_back({"leaving_" + std::to_string(op), input(sizes, 0x15, parallel, {line_of(op)})});
  return write_seed_files(argc, argv, all_seeds);
}
