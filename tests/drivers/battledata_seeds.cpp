// Writes the battledata fuzzer's seeds into the folder given: formation
// files of two stories with empty entries, signed values, a record of more
// than eight enemies and party entries, and one cut inside a record; and
// battle-script files of two kinds with missing scripts and entries, whole
// and cut inside a script header.
#include "support/bscript_builder.h"
#include "support/formation_builder.h"
#include "support/seed_files.h"

using formation_test::Enemy;
using formation_test::Record;
using formation_test::Story;

int main(int argc, char** argv) {
  std::vector<Enemy> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back(
        {static_cast<int16_t>(i), static_cast<int16_t>(-8 * i), static_cast<int16_t>(40 * i), static_cast<uint8_t>(i)});
  const Record plain{0, 3, {{5, 40, 60, 2}}, {{1, 2, 0x1234}}};
  const Record signs{1, -2, {{-3, -100, -1, 0xC8}}, {}};
  const Record many{0, 0, ten, {{0, 1, 2}, {3, 4, 5}}};
  const formation_test::File whole =
      formation_test::build({Story{{nullptr, &plain, &signs}}, Story{{&many, nullptr, &plain}}});
  std::vector<uint8_t> cut = whole.bytes;
  cut.resize(whole.records[1][0] + 20);
  bscript::Script start, turn;
  const int16_t start_words[4] = {2, -1, 0, -32768}, turn_words[4] = {-4, 6, -1, 0};
  for (int i = 0; i < 4; ++i) {
    start.raw_words[i] = start_words[i];
    turn.raw_words[i] = turn_words[i];
  }
  start.body = {0x00, 0x01, 0x7F};
  turn.body = {0xFF, 0xFF};
  const bscript::File script = bscript::build({{&start, &turn, &start}, {&turn}});
  const std::vector<uint8_t> script_whole = script.bytes;
  std::vector<uint8_t> script_cut = script_whole;
  script_cut.resize(script.scripts[0][1] + 3);
  bscript::Script full, partial;
  full.body = {1, 2, 3, 0, 7, 8, 0};
  for (int i = 0; i < 4; ++i) full.entries[i] = static_cast<uint32_t>(i);
  partial.body = {0, 9, 0};
  partial.entries[0] = 0;
  partial.raw_words[3] = 0;
  const bscript::File scripts = bscript::build({{nullptr, &full, &partial}, {&partial, nullptr, &full}});
  std::vector<uint8_t> scripts_cut = scripts.bytes;
  scripts_cut.resize(scripts.scripts[0][2] + 5);
  const SeedFiles seeds = {
      {"whole", whole.bytes},
      {"cut", cut},
      {"empty", {}},
      {"script", script_whole},
      {"script-cut", script_cut},
      {"scripts", scripts.bytes},
      {"scripts_cut", scripts_cut},
  };
  return write_seed_files(argc, argv, seeds);
}
