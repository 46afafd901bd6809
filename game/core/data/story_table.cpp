// The story-part table of the master data: the per-part values of every
// part, and the start block of the current part (part 0 while it loads).
//
// Bad input (the master data is the player's): a section outside the file,
// arrays that cannot be allocated, parts that run past the file (the table
// stops at the last whole part) and an empty table are recorded as data
// failures; without a part no slot word is read.
#include "game/core/data/story_table.guest.h"
#include "game/core/data/table_reader.h"
#include "game/core/state/state_provider.h"

namespace {

constexpr int32_t kStartBlockSize = 46;

// One s32 (or pointer) array per part, in the order they are allocated.
struct StoryArray {
  uint64_t GameClass::*field;
  uint64_t entry_size;
};
constexpr StoryArray kStoryArrays[] = {
    {&GameClass::story_text1, 8},   {&GameClass::story_text2, 8},   {&GameClass::story_text0, 8},
    {&GameClass::story_slot, 4},    {&GameClass::story_order, 4},   {&GameClass::story_value_a, 4},
    {&GameClass::story_value_b, 4}, {&GameClass::story_value_c, 4}, {&GameClass::story_long_a, 4},
    {&GameClass::story_long_b, 4},  {&GameClass::story_byte_c, 4},  {&GameClass::story_table, 4},
};

void set_entry(uint64_t array, int32_t i, int32_t value) {
  guest_write<int32_t>(array + 4 * static_cast<uint64_t>(i), value);
}

// The start values of the current part; the index bytes select entries of
// the game's start parameter table.
void unpack_start(TableReader& r) {
  const uint64_t table = state_role(StateRole::kStartParamTable);
  auto selected = [table](uint32_t index) { return guest_read<int32_t>(table + 4 * uint64_t{index}); };
  const int32_t p1 = static_cast<int16_t>(r.short_big());
  const int32_t p2 = static_cast<int16_t>(r.short_big());
  const int32_t p3 = static_cast<int32_t>(r.ubyte());
  const int32_t member0 = static_cast<int32_t>(r.ubyte());
  const int32_t member1 = static_cast<int32_t>(r.ubyte());
  const int32_t party_set = static_cast<int32_t>(r.ubyte());
  const int32_t item_bag = static_cast<int32_t>(r.ubyte());
  const int32_t level_cap = static_cast<int32_t>(r.ubyte());
  const int32_t p4 = static_cast<int32_t>(r.ubyte());
  const int32_t p5 = static_cast<int32_t>(r.int_big());
  const int32_t job_level_max = static_cast<int32_t>(r.ubyte());
  const int32_t p6 = static_cast<int32_t>(r.ubyte());
  const int32_t p7 = static_cast<int16_t>(r.short_big());
  int32_t p8[8];
  for (int32_t& v : p8) v = static_cast<int32_t>(r.ubyte());
  const int32_t p9 = static_cast<int32_t>(r.int_big());
  const int32_t p10 = static_cast<int32_t>(r.int_big());
  int32_t p11[2];
  for (int32_t& v : p11) v = selected(r.ubyte());
  int32_t p12[3], p13[3][2];
  for (int k = 0; k < 3; ++k) {
    p12[k] = r.sbyte();
    p13[k][0] = static_cast<int32_t>(r.ubyte());
    p13[k][1] = static_cast<int32_t>(r.ubyte());
  }
  GameClass* g = r.g();
  g->start_param1 = p1;
  g->start_param2 = p2;
  g->start_param3 = p3;
  g->start_member0 = member0;
  g->start_member1 = member1;
  g->start_party_set = party_set;
  g->start_item_bag = item_bag;
  g->start_level_cap = level_cap;
  g->start_param4 = p4;
  g->start_param5 = p5;
  g->start_job_level_max = job_level_max;
  g->start_param6 = p6;
  g->start_param7 = p7;
  for (int k = 0; k < 8; ++k) g->start_param8[k] = p8[k];
  g->start_param9 = p9;
  g->start_param10 = p10;
  for (int k = 0; k < 2; ++k) g->start_param11[k] = p11[k];
  for (int k = 0; k < 3; ++k) {
    g->start_param12[k] = p12[k];
    g->start_param13[k][0] = p13[k][0];
    g->start_param13[k][1] = p13[k][1];
  }
}

// Part i's record after its texts.
void read_part(TableReader& r, int32_t i) {
  const int32_t a = static_cast<int16_t>(r.short_big());
  const int32_t b = static_cast<int16_t>(r.short_big());
  const int32_t c = static_cast<int16_t>(r.short_big());
  const uint32_t flags = r.ubyte();
  const int32_t slot = static_cast<int32_t>(r.ubyte());
  const int32_t order = static_cast<int32_t>(r.ubyte());
  const int32_t long_a = static_cast<int32_t>(r.int_big());
  const int32_t long_b = static_cast<int32_t>(r.int_big());
  const int32_t byte_c = static_cast<int32_t>(r.ubyte());
  GameClass* g = r.g();
  set_entry(g->story_value_a, i, a);
  set_entry(g->story_value_b, i, b);
  set_entry(g->story_value_c, i, c);
  set_entry(g->story_table, i, static_cast<int32_t>(flags));
  const uint32_t bit = 1u << (static_cast<uint32_t>(i) & 31);
  if ((flags & 0x80) != 0) g->story_mask_high |= bit;
  if ((flags & 0x08) != 0) g->story_mask_low |= bit;
  set_entry(g->story_slot, i, slot);
  set_entry(g->story_order, i, order);
  set_entry(g->story_long_a, i, long_a);
  set_entry(g->story_long_b, i, long_b);
  set_entry(g->story_byte_c, i, byte_c);
  if (i == g->story_no) {
    g->story_flags = static_cast<int32_t>(flags);
    unpack_start(r);
  } else {
    r.skip(kStartBlockSize);
  }
}

}  // namespace

GUEST_NAMED(GameClass_LoadScenarioData, "GameClass::LoadScenarioData(char*)") {
  GuestFrame frame(ctx, kPlace, 48, kLoaderSaves);
  DataFailureScope scope("story table");
  TableReader r(frame, ctx);
  GameClass* g = r.g();
  g->story_no = 0;
  g->story_loaded_no = 0;
  g->story_mask_high = 0;
  g->story_mask_low = 0;
  int32_t count = 0;
  const bool opened = r.open(kMasterStory, &count);
  r.g()->story_count = count;
  if (opened) {
    bool allocated = true;
    for (const StoryArray& a : kStoryArrays) {
      const uint64_t array = r.allocate(count, a.entry_size);
      r.g()->*a.field = array;
      allocated = allocated && array != 0;
    }
    int32_t i = 0;
    for (; allocated && i < count; ++i) {
      // A part cut short by the file's end leaves no mask bit behind.
      const uint32_t high = r.g()->story_mask_high, low = r.g()->story_mask_low;
      r.skip_texts(4);
      read_part(r, i);
      if (r.overrun()) {
        r.g()->story_mask_high = high;
        r.g()->story_mask_low = low;
        break;
      }
    }
    if (i < count) r.g()->story_count = i;
    r.close();
  }
  g = r.g();
  if (g->story_count <= 0) {
    data_failure_record("no story part");
  } else {
    const int32_t slot = guest_read<int32_t>(g->story_slot + 4 * static_cast<uint64_t>(g->story_no));
    g->field.base_slot = slot;
    g->field.scenario_slot = slot;
  }
  guest_return_bool(ctx, true);
}
