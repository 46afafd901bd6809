// Writes the masterdata fuzzer's seeds, master data files of the game code's
// data set builder, into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include "support/game_data_builder.h"

using namespace gamedata;

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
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
  for (const auto& [name, bytes] : seeds) {
    if (!write(folder + "/" + name, bytes)) {
      std::perror((folder + "/" + name).c_str());
      return 1;
    }
  }
  return 0;
}
