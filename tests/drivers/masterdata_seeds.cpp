// Writes the masterdata fuzzer's seeds, master data files of the game code's
// data set builder, into the folder given.
#include "support/game_data_builder.h"
#include "support/seed_files.h"

using namespace gamedata;

int main(int argc, char** argv) {
  SeedFiles seeds;
  seeds.emplace_back("small", small_master_data().build().bytes);
  std::vector<StoryPart> parts;
  for (int i = 0; i < 34; ++i) parts.push_back(story_part(i));
  parts[33].flags = 0x88;
  MasterDataBuilder many = small_master_data();
  many.section(kStoryWord, story_section(parts));
  std::vector<Record> items;
  for (int i = 0; i < 645; ++i) items.push_back(item_record(i));
  many.section(kItemWord, table_section(items));
  seeds.emplace_back("many", many.build().bytes);
  MasterData counted = small_master_data().build();
  counted.set_count(kMagicWord, 0x7fff);
  seeds.emplace_back("count_max", counted.bytes);
  MasterData cut = small_master_data().build();
  cut.bytes.resize(cut.section_end(kJobWord) - 3);
  seeds.emplace_back("cut", cut.bytes);
  return write_seed_files(argc, argv, seeds);
}
