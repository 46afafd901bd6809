// A message file as the player's game files give it: loaded as the message
// file and as a story part's message file into a zero-filled game object,
// linked into the records, its help table built and read, and its system
// messages and help lines run through the tag expander. Tags of the kinds
// whose values come from the field and the battle (not part of this set)
// are renamed in the copies that are expanded.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "support/engine_fuzz.h"

namespace {

std::string without_outside_kinds(std::string s) {
  for (const char* kind : {"tmp", "bsv", "blv"}) {
    for (size_t at = s.find(kind); at != std::string::npos; at = s.find(kind, at + 1)) s[at] = '#';
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = new FuzzEngine;
  static auto* game = new GameClass{};
  if (size > (1u << 18)) return 0;
  engine->begin();
  engine->call(MALLOC_, {1});
  std::memset(static_cast<void*>(game), 0, sizeof(GameClass));
  game->language = static_cast<int32_t>(size % 7);
  const uint64_t g = guest_addr(game);
  engine->write(engine->storage + "/message.bin", data, size);
  char story[64];
  std::snprintf(story, sizeof story, guest_ptr<const char>(state_role(StateRole::kStoryMessageFormat)), 0);
  std::filesystem::create_directories(std::filesystem::path(engine->storage + "/" + story).parent_path());
  engine->write(engine->storage + "/" + story, data, size);
  engine->call(GameClass_LoadMessageData, {g});
  engine->call(GameClass_SettingMessageData, {g});
  engine->call(GameClass_ReadStoryMessageData, {g});
  engine->call(setMemoryListType, {0});
  for (int32_t i = 0; i < game->system_messages.count && i < 64; ++i) {
    const std::string text =
        without_outside_kinds(guest_ptr<const char>(guest_read<uint64_t>(game->system_messages.entries + 8ull * i)));
    engine->call(GameClass_StrParseMessageOneLine, {g, guest_addr(text.c_str())});
  }
  const int32_t topics = static_cast<int32_t>(engine->call(GameClass_GetHelpColumnCount, {g}));
  for (int32_t t = 0; t < topics && t < 16; ++t) {
    const int32_t pages = static_cast<int32_t>(engine->call(GameClass_GetHelpPageCount, {g, uint32_t(t)}));
    engine->call(GameClass_GetHelpMessageColumn, {g, uint32_t(t)});
    for (int32_t p = 0; p <= pages && p < 4; ++p)
      for (int32_t l = 0; l < 17; ++l) {
        const uint64_t line = engine->call(GameClass_GetHelpMessageLine, {g, uint32_t(t), uint32_t(p), uint32_t(l)});
        if (line == 0) continue;
        const std::string text = without_outside_kinds(guest_ptr<const char>(line));
        engine->call(GameClass_StrParseLine, {g, guest_addr(text.c_str()), 0});
      }
  }
  engine->call(resetMemoryListType);
  data_failures_clear();
  engine->end();
  return 0;
}
