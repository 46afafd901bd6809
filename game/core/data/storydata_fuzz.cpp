// A story part's files as the player's game files give them: a story data
// file, two data packs and a start data file, on top of a fixed master data
// set of the game code's data set builder in a zero-filled game object. The
// story file is loaded through the map data index (as a whole story load or
// the map index alone, then once more), every map of the index is read out
// of its pack, and the start data is read into the members.
//
// g_App in the zeroed image leads to the game object.
//
// The input: a selector byte (the story number, -1 to 3, of a table of
// three parts), a mode byte (bit 0: the whole story load, bit 1: the part's
// message file present), then the four files in turn, each a 16-bit
// little-endian length and its bytes; a file the input ends before is
// missing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/data/story_table.guest.h"
#include "game/core/state/start_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "support/engine_fuzz.h"
#include "support/game_data_builder.h"
#include "support/game_fuzz.h"

namespace {

constexpr int kPacks = 2;
constexpr int kMapReads = 64;

// The flag and variable sizes of the five kinds that the kind tables give
// (the image's switch tables are zero: every kind uses the first area).
uint32_t flag_sizes[5] = {4, 4, 4, 4, 1};
uint32_t variable_sizes[5] = {16, 16, 16, 16, 8};

const char* const kNames[] = {"Alpha", "Beta", "Gamma", "Delta", "a default name longer than the forty-seven bytes"};

struct Files {
  std::vector<uint8_t> story_messages;
  std::vector<uint64_t> names;
};

const Files& files() {
  static const Files* f = [] {
    auto* out = new Files;
    out->story_messages = gamedata::story_message_file({{"hi <cha0>", "ann"}});
    for (const char* n : kNames) out->names.push_back(guest_addr(n));
    return out;
  }();
  return *f;
}

std::string name_of(StateRole role, int a = 0, int b = 0) {
  char name[64];
  std::snprintf(name, sizeof name, guest_ptr<const char>(state_role(role)), a, b);
  return name;
}

// The next file of the input; false when the input ends before it.
bool next_file(const uint8_t*& data, size_t& size, std::vector<uint8_t>* out) {
  if (size < 2) return false;
  size_t n = data[0] | size_t{data[1]} << 8;
  data += 2;
  size -= 2;
  if (n > size) n = size;
  out->assign(data, data + n);
  data += n;
  size -= n;
  return true;
}

void put(FuzzEngine* engine, const std::string& name, const std::vector<uint8_t>* bytes) {
  const std::string path = engine->storage + "/" + name;
  if (bytes != nullptr)
    engine->write(path, bytes->data(), bytes->size());
  else
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = [] {
    auto* e = new FuzzEngine;
    FuzzEngine::map_colour_image();
    GameFuzz::flag_sizes(flag_sizes, variable_sizes);
    return e;
  }();
  static auto* fuzz = [] {
    auto* f = new GameFuzz(engine);
    f->make_core_folder();
    return f;
  }();
  GameClass* game = fuzz->game;
  if (size < 2 || size > (1u << 18)) return 0;
  const int32_t story_no = data[0] % 5 - 1;
  const uint8_t mode = data[1];
  data += 2;
  size -= 2;
  std::vector<uint8_t> story, packs[kPacks], start;
  const bool has_story = next_file(data, size, &story);
  bool has_pack[kPacks];
  for (int p = 0; p < kPacks; ++p) has_pack[p] = next_file(data, size, &packs[p]);
  const bool has_start = next_file(data, size, &start);

  const uint64_t g = fuzz->begin();
  const Files& f = files();
  fuzz->load_master_data({GameClass_LoadItemData, GameClass_LoadMagicData, GameClass_LoadJobData,
                          GameClass_LoadCommandAbility, GameClass_LoadPassiveAbility, GameClass_LoadFusionData,
                          GameClass_LoadScenarioData, GameClass_LoadMonsterData});
  game->start_level_cap = 4;
  engine->call(resetMemoryListType);
  game->default_names.entries = guest_addr(f.names.data());
  game->default_names.count = static_cast<int32_t>(f.names.size());
  game->story_no = story_no;

  const int32_t part = story_no < 0 ? 0 : story_no;
  put(engine, name_of(StateRole::kStoryFileFormat, part), has_story ? &story : nullptr);
  for (int p = 0; p < kPacks; ++p)
    put(engine, name_of(StateRole::kMapPackFormat, part, p), has_pack[p] ? &packs[p] : nullptr);
  put(engine, name_of(StateRole::kStoryMessageFormat, part), (mode & 2) != 0 ? &f.story_messages : nullptr);
  put(engine, name_of(StateRole::kStartDataFileName), has_start ? &start : nullptr);

  for (int round = 0; round < 2; ++round) {
    engine->call((mode & 1) != 0 ? GameClass_LoadStoryGameData : GameClass_LoadStoryMapData, {g});
    const MapDataIndex ix = game->map_data_index;
    int reads = 0;
    for (int32_t grp = 0; grp < ix.groupCount && ix.groups != 0 && ix.entryCount != 0; ++grp) {
      const int32_t n = guest_read<int32_t>(ix.entryCount + 4ull * grp);
      const uint64_t rows = guest_read<uint64_t>(ix.groups + 8ull * grp);
      for (int32_t i = 0; rows != 0 && i < n && reads < kMapReads; ++i, ++reads) {
        const MapDataEntry e = guest_read<MapDataEntry>(guest_read<uint64_t>(rows + 8ull * i));
        const uint64_t copy = engine->call(GameClass_ReadBuffPackAndHeaderMap, {g, uint32_t(e.mapId)});
        if (copy == 0) continue;
        // A copy is the bytes of the first entry with the id, inside its pack.
        const uint64_t first = engine->call(GameClass_GetMapDataInfo, {g, uint32_t(e.mapId)});
        const MapDataEntry at = guest_read<MapDataEntry>(first);
        if (at.pack < 0 || at.pack >= kPacks || !has_pack[at.pack] || at.offset < 0 || at.size < 0 ||
            int64_t{at.offset} + at.size > int64_t(packs[at.pack].size()) ||
            (at.size > 0 &&
             std::memcmp(guest_ptr<uint8_t>(copy), packs[at.pack].data() + at.offset, size_t(at.size)) != 0))
          std::abort();
      }
    }
    engine->call(GameClass_ReadBuffPackAndHeaderMap, {g, uint32_t(-1)});
  }
  engine->call(GameClass_ReadStartData, {g});
  data_failures_clear();
  engine->end();
  return 0;
}
