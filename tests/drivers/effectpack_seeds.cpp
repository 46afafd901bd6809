// Writes the effectpack fuzzer's seeds into the folder given: effect packs
// whose layers name every resource kind and a nested effect, with their
// animation packs and weapon tables.
#include "support/battle_pack.h"
#include "support/seed_files.h"

using battle_test::effect;
using battle_test::resource;

int main(int argc, char** argv) {
  const anm_test::Blob two = battle_test::anime_with_images({{0, 0}, {0, 0}});
  const anm_test::Blob refs = battle_test::anime_with_images({{0, 3}, {0, 515}, {0, -1}});
  const anm_test::Blob general = battle_test::anime_with_images({{2, 7}, {3, 8}});
  // Counted from zero, entries 2 and 4 hold two blobs and entry 3 holds none, so the pack mixes
  // single, double and empty entries.
  const battle_test::Pack animes =
      battle_test::anime_pack({{two}, {two}, {two, two}, {}, {two, general}, {refs}, {two}});
  // The first effect repeats (2, 1, 0), and gives (1, 4, 9) again with a fourth argument, so equal
  // resources meet within one effect. It also has an index of -1 and a kind of 7, beyond the 1 to
  // 4 used elsewhere.
  const battle_test::Pack whole = battle_test::effect_pack(
      {{effect({resource(1, 4, 9), resource(2, 0, 0), resource(3, 0, 0), resource(2, 1, 0), resource(2, 1, 0),
                resource(2, 2, 1), resource(2, 3, 0), resource(2, 4, 1), resource(2, 6, 0), resource(4, 1, 0),
                resource(1, 4, 9, 2), resource(1, -1, 3), resource(7, 4, 9)})},
       {effect({resource(1, 5, 5)}), effect({resource(4, 1, 0)})},
       {effect({resource(4, 2, 0)})}});
  // The rows have no, two and four values.
  const battle_test::Bytes weapons = battle_test::weapon_table({{}, {4, 0}, {3, 5, 2, 0}});
  battle_test::Pack nesting = battle_test::effect_pack({{effect({resource(4, 0, 0), resource(4, 0, 0)})}});
  battle_test::Pack broken = whole;
  // Changed in a copy, so this seed differs from the whole one in a single 32-bit word.
  broken.put<int32_t>(broken.entry_word(1, 1), -4);
  const SeedFiles seeds = {
      {"whole", battle_test::fuzz_input(whole.bytes, animes.bytes, weapons)},
      {"nesting", battle_test::fuzz_input(nesting.bytes, animes.bytes, weapons)},
      {"broken", battle_test::fuzz_input(broken.bytes, animes.bytes, weapons)},
      {"empty", battle_test::fuzz_input({}, {}, {})},
  };
  return write_seed_files(argc, argv, seeds);
}
