// The message tables: the message file's string-table sections read for the
// game's language, the names and help texts linked into the data records,
// the help table, the story part's messages and the system messages.
//
// Bad input (the message files are the player's): a count or a string that
// reaches past the file's end, or a string length with its top bit set, ends
// the section there (the entries not read are empty strings); a missing
// message file leaves every table empty; a header word past the file's end
// reads as a missing section. Linking, the story messages and the system
// messages take an entry only below its table's count, else the empty text.
// Help ranges are clamped to the help lines; a range outside them, or one
// whose last line is below its first line minus one, is an empty topic.
#include "game/core/data/message_tables.h"

#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/field/field_messages.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

namespace {

using engine::call_args;
using engine::call_game_free;
using engine::call_game_malloc;
using engine::call_reset_memory_type;
using engine::call_set_memory_type;

constexpr int32_t kMessageLanguages = 6;
constexpr int32_t kHelpPageLines = 17;
constexpr int32_t kMessageListType = 3;
constexpr int32_t kStoryListType = 1;
constexpr int32_t kStoryNameSize = 64;
constexpr int32_t kHelpIndexWord = 56;
constexpr int32_t kItemRecords = 640;

GameClass* game_of(uint64_t game) { return guest_ptr<GameClass>(game); }
uint64_t field_addr(uint64_t game, size_t offset) { return game + offset; }

// The cursor's calls on the game object in x19.
struct Cursor {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t game() const { return ctx->x[19]; }
  int32_t point() const { return game_of(game())->rom_reader.rom_point; }
  uint64_t at() const {
    const GameRomReader& r = game_of(game())->rom_reader;
    return r.rom_buffer + static_cast<uint64_t>(static_cast<int64_t>(r.rom_point));
  }
  void set(uint64_t data, int32_t offset) {
    call_args(frame, ctx, GameClass_SetRomRead, {game(), data, uint32_t(offset)});
  }
  void close() { call_args(frame, ctx, GameClass_CloseRomRead, {game()}); }
  // A 16-bit big-endian value; false when it lies past the buffer's end.
  bool short_big(int32_t* v) {
    const int32_t before = point();
    *v = static_cast<int16_t>(call_args(frame, ctx, GameClass_RomReadShortBig, {game()}));
    return point() != before;
  }
  bool ubyte(int32_t* v) {
    const int32_t before = point();
    *v = static_cast<int32_t>(call_args(frame, ctx, GameClass_RomReadUByte, {game()}) & 0xff);
    return point() != before;
  }
  // Sets the cursor at data + offset and reads a section's count: 0 for null
  // data, a count past the end or one with its top bit set.
  int32_t open_section(uint64_t data, int32_t offset) {
    set(data, offset);
    int32_t count = 0;
    if (data != 0 && (!short_big(&count) || count < 0)) count = 0;
    return count;
  }
  // Skips n >= 1 bytes; false when they reach past the buffer's end.
  bool skip(int32_t n) {
    const int32_t before = point();
    call_args(frame, ctx, GameClass_RomReadSkip, {game(), uint32_t(n)});
    return point() != before;
  }
};

// A string table section into the array at x21: the cursor at data +
// offset, each entry's strings of `language` selected.
void read_section(GuestFrame& frame, GuestContext* ctx, uint64_t data, int32_t offset, int32_t language,
                  int32_t per_entry, int32_t languages) {
  const uint64_t out = ctx->x[21];
  call_args(frame, ctx, MyLocalStringArray_ctor, {out});
  Cursor c{frame, ctx};
  int32_t count = c.open_section(data, offset);
  const int64_t strings = per_entry > 0 ? int64_t{count} * per_entry : 0;
  call_args(frame, ctx, MyLocalStringArray_new_array, {out, uint32_t(strings > INT32_MAX ? 0 : strings)});
  if (guest_ptr<MyLocalStringArray>(out)->entries == 0) count = 0;
  int32_t next = 0;
  bool whole = true;
  for (int32_t i = 0; whole && i < count; ++i) {
    for (int32_t l = 0; whole && l < languages; ++l) {
      for (int32_t s = 0; whole && s < per_entry; ++s) {
        const uint64_t at = c.at();
        int32_t length = 0;
        whole = c.short_big(&length) && length >= 0 && c.skip(arm::add(length, 1));
        if (whole && l == language) call_args(frame, ctx, MyLocalStringArray_set, {out, uint32_t(next++), at});
      }
    }
  }
  call_args(frame, ctx, MyLocalStringArray_create, {out});
  c.close();
}

// The single-language sections: a count, then strings of a one-byte length
// (length_bytes 1) or a signed 16-bit length (2) and their text, packed by
// `pack` into the StringArray at x21.
void read_single(GuestFrame& frame, GuestContext* ctx, uint64_t data, int32_t offset, int length_bytes, GuestFn pack) {
  const uint64_t out = ctx->x[21];
  call_args(frame, ctx, MyLocalStringArray_ctor, {out});
  Cursor c{frame, ctx};
  int32_t count = c.open_section(data, offset);
  call_args(frame, ctx, StringArray_new_array, {out, uint32_t(count)});
  if (guest_ptr<StringArray>(out)->entries == 0) count = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t at = c.at();
    int32_t length = 0;
    const bool read = length_bytes == 1 ? c.ubyte(&length) : c.short_big(&length);
    if (!read || length < 0 || (length > 0 && !c.skip(length))) break;
    call_args(frame, ctx, StringArray_set, {out, uint32_t(i), at});
  }
  call_args(frame, ctx, pack, {out});
  c.close();
}

constexpr GuestSaves kSectionSaves = GuestSaves{}.x(19, 20, 21, 22);

// The section readers' frame: the game object in x19, the result (x8) in x21.
void section_reader(GuestContext* ctx, GuestCaller caller) {
  GuestFrame frame(ctx, caller, 64, kSectionSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = ctx->x[8];
  read_section(frame, ctx, guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
               guest_int(ctx, 5));
}

// The named file through the game object's file manager: data (0 when
// missing) and size.
bytearray load_file(GuestFrame& frame, GuestContext* ctx, uint64_t game, uint64_t name) {
  call_args(frame, ctx, KelFileManager_LoadFile, {game + offsetof(GameClass, file_manager), name});
  return guest_bytearray_result(ctx);
}

// A file's section at offset 0 read by `read` into the array at x8, the file
// freed after.
template <typename Read>
void file_section(GuestContext* ctx, GuestCaller caller, Read read) {
  GuestFrame frame(ctx, caller, 64, kSectionSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = ctx->x[8];
  const bytearray file = load_file(frame, ctx, ctx->x[19], guest_pointer(ctx, 1));
  ctx->x[20] = file.data;
  read(frame, ctx, file.data);
  if (ctx->x[20] != 0) call_game_free(frame, ctx, ctx->x[20]);
}

// The section reader with the hook, called with its result in x8.
void read_table(GuestFrame& frame, GuestContext* ctx, uint64_t game, uint64_t data, int32_t offset, int32_t language,
                int32_t per_entry, uint64_t out) {
  ctx->x[8] = out;
  call_args(frame, ctx, GameClass_LoadMessageData_UTF8,
            {game, data, uint32_t(offset), uint32_t(language), uint32_t(per_entry), uint32_t(kMessageLanguages)});
}

// The message file's sections in their reading order: header word, strings
// per entry, table.
struct SectionOf {
  int32_t word;
  int32_t per_entry;
  size_t field;
};
constexpr SectionOf kSections[] = {
    {4, 1, offsetof(GameClass, system_messages)},
    {16, 1, offsetof(GameClass, battle) + offsetof(BattleClass, battle_messages)},
    {20, 1, offsetof(GameClass, default_names)},
    {28, 2, offsetof(GameClass, item_texts)},
    {36, 2, offsetof(GameClass, magic_texts)},
    {32, 2, offsetof(GameClass, job_texts)},
    {24, 2, offsetof(GameClass, command_texts)},
    {40, 2, offsetof(GameClass, passive_texts)},
    {52, 1, offsetof(GameClass, enemy_names)},
    {48, 3, offsetof(GameClass, story_texts)},
    {44, 1, offsetof(GameClass, map_names)},
    {12, 1, offsetof(GameClass, help_lines)},
};

// Header word `word` of the file (x20, x22 bytes): the data and the offset
// of its section, the data 0 when the word lies past the file's end.
uint64_t section_data(GuestContext* ctx, int32_t word, int32_t* offset) {
  *offset = 0;
  if (ctx->x[20] == 0 || int64_t{word} + 4 > static_cast<int64_t>(ctx->x[22])) return 0;
  *offset = guest_read<int32_t>(ctx->x[20] + static_cast<uint64_t>(word));
  return ctx->x[20];
}

// The help index: count, then first and last help line of every topic.
void read_help_index(GuestFrame& frame, GuestContext* ctx) {
  int32_t offset = 0;
  const uint64_t data = section_data(ctx, kHelpIndexWord, &offset);
  Cursor c{frame, ctx};
  int32_t count = c.open_section(data, offset);
  GameClass* g = game_of(ctx->x[19]);
  g->help_index_count = count;
  g->help_index_last = arm::sub(count, 1);
  const uint64_t index = call_game_malloc(frame, ctx, arm::mul(count, 4));
  game_of(ctx->x[19])->help_index = index;
  if (index == 0) game_of(ctx->x[19])->help_index_count = 0;
  for (int32_t k = 0; index != 0 && k < 2 * count; ++k) {
    int32_t v = 0;
    if (!c.short_big(&v)) break;
    guest_write<uint16_t>(index + 2 * static_cast<uint64_t>(k), static_cast<uint16_t>(v));
  }
  c.close();
}

// One topic of the help table: the kept lines first..kept last, then a new
// empty string.
void build_topic(GuestFrame& frame, GuestContext* ctx, int32_t topic) {
  const GameClass* g = game_of(ctx->x[19]);
  const int32_t lines = g->help_lines.count;
  const int32_t first = guest_read<int16_t>(g->help_index + 4 * static_cast<uint64_t>(topic));
  int32_t last = guest_read<int16_t>(g->help_index + 4 * static_cast<uint64_t>(topic) + 2);
  auto line = [&](int32_t n) { return table_string(game_of(ctx->x[19])->help_lines, n); };
  int32_t kept = 0;
  if (first >= 0 && first < lines && last >= first - 1) {
    if (last > lines - 1) last = lines - 1;
    int32_t kept_last = last;
    while (kept_last >= first && guest_read<uint8_t>(line(kept_last)) == 0) --kept_last;
    kept = kept_last - first + 1;
  }
  guest_write<int32_t>(g->help_row_counts + 4 * static_cast<uint64_t>(topic), kept + 1);
  const uint64_t rows = call_game_malloc(frame, ctx, 8 * (kept + 1));
  guest_write<uint64_t>(game_of(ctx->x[19])->help_pages + 8 * static_cast<uint64_t>(topic), rows);
  if (rows == 0) return;
  for (int32_t k = 0; k < kept; ++k) guest_write<uint64_t>(rows + 8 * static_cast<uint64_t>(k), line(first + k));
  const uint64_t empty = call_game_malloc(frame, ctx, 1);
  guest_write<uint64_t>(rows + 8 * static_cast<uint64_t>(kept), empty != 0 ? empty : state_role(StateRole::kEmptyText));
}

// Topic t of the help table, or null outside it.
bool help_topic(const GameClass* g, int32_t topic) {
  return topic >= 0 && topic < g->help_column_count && g->help_row_counts != 0 && g->help_pages != 0;
}
int32_t help_rows(const GameClass* g, int32_t topic) {
  return guest_read<int32_t>(g->help_row_counts + 4 * static_cast<uint64_t>(topic));
}
uint64_t help_row(const GameClass* g, int32_t topic, int32_t row) {
  const uint64_t rows = guest_read<uint64_t>(g->help_pages + 8 * static_cast<uint64_t>(topic));
  return rows != 0 ? guest_read<uint64_t>(rows + 8 * static_cast<uint64_t>(row)) : 0;
}

// Links string 2j and 2j + 1 of `texts` into the name and help of `count`
// records of `size` bytes at `records`.
void link_names(const MyLocalStringArray& texts, uint64_t records, int32_t count, uint64_t size) {
  for (int32_t j = 0; records != 0 && j < count; ++j) {
    const uint64_t rec = records + static_cast<uint64_t>(j) * size;
    guest_write<uint64_t>(rec, table_string(texts, 2 * int64_t{j}));
    guest_write<uint64_t>(rec + 8, table_string(texts, 2 * int64_t{j} + 1));
  }
}

}  // namespace

uint64_t table_string(const MyLocalStringArray& a, int64_t i) {
  if (i < 0 || i >= a.count || a.entries == 0) return state_role(StateRole::kEmptyText);
  return guest_read<uint64_t>(a.entries + 8 * static_cast<uint64_t>(i));
}

// ---- Sections --------------------------------------------------------------------------

GUEST_FUNCTION(GameClass_LoadMessageData_UTF8, 0x3dd804, "GameClass::LoadMessageData_UTF8(char*, int, int, int, int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  section_reader(ctx, kOffset);  // the data and offset as the hook left them in x1, w2
}

GUEST_NAMED(GameClass_LoadMessageData_UTF8_Original,
            "GameClass::LoadMessageData_UTF8_Original(char*, int, int, int, int)") {
  section_reader(ctx, kPlace);
}

GUEST_NAMED(GameClass_LoadMessageFile_UTF8, "GameClass::LoadMessageFile_UTF8(char const*, int, int, int)") {
  const int32_t language = guest_int(ctx, 2), per_entry = guest_int(ctx, 3), languages = guest_int(ctx, 4);
  file_section(ctx, kPlace, [=](GuestFrame& frame, GuestContext* c, uint64_t data) {
    const uint64_t out = c->x[21];
    c->x[8] = out;
    call_args(frame, c, GameClass_LoadMessageData_UTF8,
              {c->x[19], data, 0, uint32_t(language), uint32_t(per_entry), uint32_t(languages)});
  });
}

GUEST_NAMED(GameClass_LoadMessageData_single, "GameClass::LoadMessageData(char*, int)") {
  GuestFrame frame(ctx, kPlace, 64, kSectionSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = ctx->x[8];
  read_single(frame, ctx, guest_pointer(ctx, 1), guest_int(ctx, 2), 1, StringArray_create);
}

GUEST_NAMED(GameClass_LoadMessageData2, "GameClass::LoadMessageData2(char*, int)") {
  GuestFrame frame(ctx, kPlace, 64, kSectionSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[21] = ctx->x[8];
  read_single(frame, ctx, guest_pointer(ctx, 1), guest_int(ctx, 2), 2, StringArray_create_len2byte);
}

GUEST_NAMED(GameClass_LoadMessageFile, "GameClass::LoadMessageFile(char const*)") {
  file_section(ctx, kPlace, [](GuestFrame& frame, GuestContext* c, uint64_t data) {
    read_single(frame, c, data, 0, 1, StringArray_create);
  });
}

GUEST_NAMED(GameClass_LoadMessageFile2, "GameClass::LoadMessageFile2(char const*)") {
  file_section(ctx, kPlace, [](GuestFrame& frame, GuestContext* c, uint64_t data) {
    read_single(frame, c, data, 0, 2, StringArray_create_len2byte);
  });
}

GUEST_NAMED(GameClass_RomReadPointer, "GameClass::RomReadPointer()") {
  const GameRomReader& r = game_of(guest_pointer(ctx, 0))->rom_reader;
  guest_return_pointer(ctx, r.rom_buffer + static_cast<uint64_t>(static_cast<int64_t>(r.rom_point)));
}

// The length byte and the text after it, bounded as the cursor's reads.
GUEST_NAMED(GameClass_RomSkipString, "GameClass::RomSkipString()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  Cursor c{frame, ctx};
  int32_t length = 0;
  if (c.ubyte(&length) && length > 0) c.skip(length);
}

// ---- The message file ------------------------------------------------------------------

GUEST_NAMED(GameClass_LoadMessageData, "GameClass::LoadMessageData()") {
  GuestFrame frame(ctx, kPlace, 64, kSectionSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, releaseMemoryList, {uint32_t(kMessageListType)});
  call_set_memory_type(frame, ctx, kMessageListType);
  const bytearray file = load_file(frame, ctx, ctx->x[19], state_role(StateRole::kMessageFileName));
  ctx->x[20] = file.data;
  ctx->x[22] = file.data != 0 && file.size > 0 ? static_cast<uint64_t>(file.size) : 0;
  for (const SectionOf& s : kSections) {
    int32_t offset = 0;
    const uint64_t data = section_data(ctx, s.word, &offset);
    read_table(frame, ctx, ctx->x[19], data, offset, game_of(ctx->x[19])->language, s.per_entry,
               field_addr(ctx->x[19], s.field));
  }
  read_help_index(frame, ctx);
  if (ctx->x[20] != 0) call_game_free(frame, ctx, ctx->x[20]);
  call_reset_memory_type(frame, ctx);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_SettingMessageData, "GameClass::SettingMessageData()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(ctx->x[19]);
  link_names(g->item_texts, guest_addr(g->items), kItemRecords, sizeof(ITEM_DATA));
  link_names(g->magic_texts, g->mgc_table, g->magic_count, sizeof(MGC_DATA));
  link_names(g->job_texts, g->job_table, g->job_count, sizeof(JOB_DATA));
  link_names(g->command_texts, g->command_ability_data, g->command_ability_count, sizeof(COMMANDABILITY_DATA));
  link_names(g->passive_texts, g->passive_ability_data, g->passive_ability_count, sizeof(PASSIVEABILITY_DATA));
  for (int32_t j = 0; g->enemy_data != 0 && j < g->enemy_count; ++j)
    guest_write<uint64_t>(g->enemy_data + static_cast<uint64_t>(j) * sizeof(ENEMY_DATA),
                          table_string(g->enemy_names, j));
  for (int32_t j = 0; j < g->story_count; ++j) {
    const uint64_t at = 8 * static_cast<uint64_t>(j);
    const int64_t base = 3 * int64_t{j};
    if (g->story_text1 != 0) guest_write<uint64_t>(g->story_text1 + at, table_string(g->story_texts, base + 1));
    if (g->story_text2 != 0) guest_write<uint64_t>(g->story_text2 + at, table_string(g->story_texts, base + 2));
    if (g->story_text0 != 0) guest_write<uint64_t>(g->story_text0 + at, table_string(g->story_texts, base));
  }
  call_args(frame, ctx, GameClass_LoadHelp, {ctx->x[19]});
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_ReadStoryMessageData, "GameClass::ReadStoryMessageData()") {
  constexpr uint64_t kName = 0;
  GuestFrame frame(ctx, kPlace, 48 + kStoryNameSize, kSectionSaves);
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t name = frame.local(kName);
  call_args(frame, ctx, FormatToBuffer,
            {name, uint32_t(kStoryNameSize), state_role(StateRole::kStoryMessageFormat),
             uint32_t(game_of(ctx->x[19])->story_no)});
  const bytearray file = load_file(frame, ctx, ctx->x[19], name);
  if (file.data == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  ctx->x[20] = file.data;
  int32_t count = file.size >= 2
                      ? static_cast<int16_t>(guest_read<uint8_t>(file.data) << 8 | guest_read<uint8_t>(file.data + 1))
                      : 0;
  if (count < 0) count = 0;
  call_args(frame, ctx, MyLocalStringArray_free, {ctx->x[19] + offsetof(GameClass, story_messages)});
  for (uint64_t GameClass::*list : {&GameClass::story_message_text, &GameClass::story_message_name}) {
    const uint64_t old = game_of(ctx->x[19])->*list;
    if (old != 0) call_game_free(frame, ctx, old);
    game_of(ctx->x[19])->*list = 0;
  }
  call_set_memory_type(frame, ctx, kStoryListType);
  game_of(ctx->x[19])->story_message_text = call_game_malloc(frame, ctx, 8 * count);
  game_of(ctx->x[19])->story_message_name = call_game_malloc(frame, ctx, 8 * count);
  read_table(frame, ctx, ctx->x[19], ctx->x[20], 0, game_of(ctx->x[19])->language, 2,
             ctx->x[19] + offsetof(GameClass, story_messages));
  GameClass* g = game_of(ctx->x[19]);
  for (int32_t j = 0; j < count; ++j) {
    const uint64_t at = 8 * static_cast<uint64_t>(j);
    if (g->story_message_text != 0)
      guest_write<uint64_t>(g->story_message_text + at, table_string(g->story_messages, 2 * int64_t{j}));
    if (g->story_message_name != 0)
      guest_write<uint64_t>(g->story_message_name + at, table_string(g->story_messages, 2 * int64_t{j} + 1));
  }
  call_args(frame, ctx, FieldClass_SetMessageList,
            {ctx->x[19] + offsetof(GameClass, field), g->story_message_text, g->story_message_name});
  call_reset_memory_type(frame, ctx);
  call_game_free(frame, ctx, ctx->x[20]);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_GetSystemMessage, "GameClass::GetSystemMessage(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t game = guest_pointer(ctx, 0);
  const uint64_t text = table_string(game_of(game)->system_messages, guest_int(ctx, 1));
  call_args(frame, ctx, GameClass_StrParseMessageOneLine, {game, text});
}

// ---- The help table ----------------------------------------------------------------------

GUEST_NAMED(GameClass_LoadHelp, "GameClass::LoadHelp()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(ctx->x[19]);
  g->help_column_count = 0;
  g->help_row_counts = 0;
  g->help_pages = 0;
  call_set_memory_type(frame, ctx, kMessageListType);
  const int32_t count = g->help_index != 0 && g->help_index_count > 0 ? g->help_index_count : 0;
  const uint64_t rows = call_game_malloc(frame, ctx, arm::mul(count, 4));
  const uint64_t pages = call_game_malloc(frame, ctx, arm::mul(count, 8));
  g = game_of(ctx->x[19]);
  g->help_row_counts = rows;
  g->help_pages = pages;
  if (rows != 0 && pages != 0) {
    g->help_column_count = count;
    for (int32_t i = 0; i < count; ++i) build_topic(frame, ctx, i);
  }
  call_reset_memory_type(frame, ctx);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_InitHelp, "GameClass::InitHelp()") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  g->help_column_count = 0;
  g->help_row_counts = 0;
  g->help_pages = 0;
}

GUEST_NAMED(GameClass_GetHelpColumnCount, "GameClass::GetHelpColumnCount()") {
  guest_return_int(ctx, game_of(guest_pointer(ctx, 0))->help_column_count);
}

// The accessors answer 0 (or null) for a topic outside the table.
GUEST_NAMED(GameClass_GetHelpPageCount, "GameClass::GetHelpPageCount(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t topic = guest_int(ctx, 1);
  guest_return_int(ctx, help_topic(g, topic) ? arm::div(arm::add(help_rows(g, topic), 15), kHelpPageLines) : 0);
}

GUEST_NAMED(GameClass_GetHelpTotalLineCount, "GameClass::GetHelpTotalLineCount(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t topic = guest_int(ctx, 1);
  guest_return_int(ctx, help_topic(g, topic) ? arm::sub(help_rows(g, topic), 1) : 0);
}

GUEST_NAMED(GameClass_GetHelpPageLineCount, "GameClass::GetHelpPageLineCount(int, int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t topic = guest_int(ctx, 1);
  if (!help_topic(g, topic)) {
    guest_return_int(ctx, 0);
    return;
  }
  int32_t n = arm::sub(arm::sub(help_rows(g, topic), 1), arm::mul(kHelpPageLines, guest_int(ctx, 2)));
  n = n < 1 ? 1 : n > kHelpPageLines ? kHelpPageLines : n;
  guest_return_int(ctx, n);
}

GUEST_NAMED(GameClass_GetHelpMessageColumn, "GameClass::GetHelpMessageColumn(int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t topic = guest_int(ctx, 1);
  guest_return_pointer(ctx, help_topic(g, topic) ? help_row(g, topic, 0) : 0);
}

GUEST_NAMED(GameClass_GetHelpMessageLine, "GameClass::GetHelpMessageLine(int, int, int)") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  const int32_t topic = guest_int(ctx, 1);
  const int64_t i = int64_t{kHelpPageLines} * guest_int(ctx, 2) + guest_int(ctx, 3);
  const bool inside = help_topic(g, topic) && i >= 0 && i < help_rows(g, topic) - 1;
  guest_return_pointer(ctx, inside ? help_row(g, topic, static_cast<int32_t>(i) + 1) : 0);
}

// ---- The party -----------------------------------------------------------------------------

GUEST_NAMED(GameClass_GetControlMemberPos, "GameClass::GetControlMemberPos()") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  int32_t pos = 0;
  if (g->party_set >= 0 && g->party_set < 3) {
    for (int32_t i = 0; i < 8; ++i) {
      if (g->party_ids[g->party_set][i] != -1) {
        pos = i;
        break;
      }
    }
  }
  guest_return_int(ctx, pos);
}
