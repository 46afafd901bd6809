// The 16 slots of the save file: the format check at start (a file whose
// byte 5 is not 3 has all its slots emptied), the slot summaries with a
// preview of each slot's party, whether a save or a suspend record exists,
// swapping and deleting slots, the converted copy of slots 0-14, a new
// game, and the save text encoding.
//
// Safe forms (a save is outside input): a summary shows party ids outside
// 0-23, and members whose job is outside the job table, as empty places,
// and money 0 for an item bag outside 0-2. Before the format check empties
// the slots of a file that holds records, a copy of the file is kept aside
// (named as the host's rescue copies) and the log says so. Slots outside
// 0-15 are refused.
#include <cstddef>
#include <fstream>
#include <string>

#include "game/core/save/member_record.guest.h"
#include "game/core/save/save_io.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/system_block.guest.h"
#include "game/core/state/new_game.guest.h"
#include "game/core/state/start_data.guest.h"
#include "game/engine/platform/platform_state.h"
#include "host/save_checks.h"
#include "runtime/log.h"

using namespace engine;
using namespace save_io;
namespace s = save_slot;

namespace {

// Links the records in the save file with the summaries and party previews the save scene reads.
// LoadSaveInfo runs at start: it either loads all slots or, for an unmarked file, empties them and
// sets the mark. Loading a slot reads its record into a temporary buffer and passes it to
// LoadSaveSlotInfo_record, which fills the summary and the preview. The functions that change
// slots write the file first and bring the summaries up to date afterwards, so IsSaveEnable and
// IsSuspendData can answer from memory. They depend on LoadSaveInfo having run.
constexpr int32_t kPartySlots = 8;

// Clears four fields and leaves the others, such as play_time and money, at their old values. A
// reader has to look at used before trusting the rest.
void clear_summary(SaveSlotSummary& m) { m.used = m.chapter = m.state_word = m.story_word = 0; }

// The story part to show for story bytes a and b (the slot rule).
int32_t chapter_of(const GameClass* g, int32_t a, int32_t b) {
  // The larger of the two bytes is capped at the last story part, then the search goes down to the
  // nearest part whose first table byte has bit 0x10. With 10 parts and bytes 3 and 12 it starts
  // at 9; if 9 and 8 lack the bit and 7 has it, the result is 7.
  const int32_t high = a > b ? a : b;
  const int32_t t = high < g->story_count - 1 ? high : g->story_count - 1;
  for (int32_t d = g->story_count - 1; d >= 0; --d)
    if (d <= t && (guest_read<uint8_t>(g->story_table + 4 * static_cast<uint64_t>(d)) & 0x10) != 0) return d;
  // With no marked part at or below t, t itself is returned. It can be negative when both bytes
  // are, or when there are no story parts.
  return t;
}

// The file on disk holds at least one record that is not empty.
bool holds_records(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Only the first byte of each record is read, the same byte that emptying a slot sets to 0. A
  // file that cannot be opened, or that ends before a record, stops the loop and counts as holding
  // nothing more.
  for (int r = 0; in && r < kSaveRecordCount; ++r) {
    in.seekg(static_cast<std::streamoff>(slot_offset(r)));
    const int c = in.get();
    if (c != EOF && c != 0) return true;
  }
  return false;
}

// Must run before the first slot is emptied, as the copy is made from the file on disk. A file
// without records is not copied.
void keep_before_emptying() {
  const std::string path = std::string(platform_state().save_directory) + "/" + guest_ptr<const char>(file_name());
  if (!holds_records(path)) return;
  log_printf("[save] %s is not marked initialised: the game empties its slots; a copy is kept first\n", path.c_str());
  save_keep_aside(path.c_str());
}

}  // namespace

GUEST_NAMED(GameClass_LoadSaveInfo, "GameClass::LoadSaveInfo()") {
  constexpr uint64_t kZero = 0;
  // The game object and the loop counter sit in x19 and x20, which the AArch64 calling convention
  // preserves across calls. A function that uses them must restore the caller's values, hence the
  // GuestSaves list here and below.
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Has to come first: the mark is read from the system block just below. A null block counts as
  // not formatted.
  frame.call(GameClass_InitSystemSaveBuffer);
  const uint64_t block = game_of(ctx->x[19])->system_save;
  const bool formatted = block != 0 && guest_read<uint8_t>(block + kSaveInitialisedByte) == kSaveInitialisedMark;
  if (formatted) {
    for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kSaveRecordCount); ++ctx->x[20])
      call_args(frame, ctx, GameClass_LoadSaveSlotInfo, {ctx->x[19], ctx->x[20]});
    return guest_return_bool(ctx, true);
  }
  keep_before_emptying();
  guest_write<uint8_t>(frame.local(kZero), 0);
  // One zero byte per record is enough to empty it; the rest of the record stays in the file.
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kSaveRecordCount); ++ctx->x[20]) {
    clear_summary(game_of(ctx->x[19])->save_slot_summary[ctx->x[20]]);
    write_range(frame, ctx, ctx->x[19], slot_offset(static_cast<int32_t>(ctx->x[20])), frame.local(kZero), 1);
  }
  // The mark is set after the last slot has been emptied. If the run stops earlier, the mark is
  // still missing and the next start goes through the emptying again.
  call_args(frame, ctx, GameClass_Save, {ctx->x[19], kSaveInitialisedByte, kSaveInitialisedMark});
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_LoadSaveSlotInfo, "GameClass::LoadSaveSlotInfo(int)") {
  constexpr uint64_t kBuffer = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (!slot_ok(slot)) return guest_return_bool(ctx, false);
  // The suspend record has a size of its own, so it cannot be read with the size of the normal
  // slots.
  const int32_t size = slot == kSaveSuspendRecord ? static_cast<int32_t>(kSaveSuspendSize) : kRecordSize;
  // On a failed read the old summary stays as it was, since it is cleared only in the record
  // function.
  if (read_new(frame, ctx, frame.local(kBuffer), frame.local(kFile), slot_offset(slot), size) == 0)
    return guest_return_bool(ctx, false);
  // The result waits in x21 while the buffer is freed; the mask keeps the low byte, which is all a
  // bool result defines.
  ctx->x[21] = call_args(frame, ctx, GameClass_LoadSaveSlotInfo_record,
                         {ctx->x[19], ctx->x[20], guest_read<bytearray>(frame.local(kBuffer)).data}) &
               0xff;
  free_bytes(frame, ctx, frame.local(kBuffer));
  guest_return_bool(ctx, ctx->x[21] != 0);
}

GUEST_NAMED(GameClass_LoadSaveSlotInfo_record, "GameClass::LoadSaveSlotInfo(int, char*)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (!slot_ok(slot)) return guest_return_bool(ctx, false);
  GameClass* g = game_of(ctx->x[19]);
  SaveSlotSummary& m = g->save_slot_summary[slot];
  // Clearing comes before the checks, so a null record or an unknown version leaves the slot shown
  // as unused.
  clear_summary(m);
  if (ctx->x[21] == 0) return guest_return_bool(ctx, false);
  const Bytes r{ctx->x[21]};
  // Version 0 is an empty slot and counts as success; any other version but the used one is a
  // failure.
  if (r.u8(s::kVersion) == 0) return guest_return_bool(ctx, true);
  if (r.u8(s::kVersion) != kSaveRecordUsed) return guest_return_bool(ctx, false);
  m.used = 1;
  m.chapter = r.s8(s::kStoryNo);
  m.story_byte = r.s8(s::kStoryReached);
  m.chapter = chapter_of(g, r.s8(s::kStoryNo), r.s8(s::kStoryReached));
  m.state_word = r.s16(s::kSaveFlags);
  m.chapter_bits = r.s16(s::kStoryBits);
  m.story_word = r.s16(s::kGlobalFlags);
  m.play_time = static_cast<int32_t>(r.u32(s::kPlayTime));
  // The record holds one 32-bit amount per bag: bag 1 is read 4 bytes after kMoney.
  const int32_t bag = r.s8(s::kItemBag);
  m.money = bag >= 0 && bag < 3 ? static_cast<int32_t>(r.u32(s::kMoney + 4 * static_cast<uint32_t>(bag))) : 0;
  m.place = r.s16(s::kMapName);

  const int32_t set = r.s8(s::kPartySet);
  for (ctx->x[22] = 0; ctx->x[22] < static_cast<uint64_t>(kPartySlots); ++ctx->x[22]) {
    GameClass* h = game_of(ctx->x[19]);
    const Bytes rec{ctx->x[21]};
    // Party sets lie one after another, eight ids each: set 1, position 2 is the id at offset 1 *
    // 8 + 2 = 10.
    int32_t id = rec.s8(s::kPartyIds + static_cast<size_t>(kPartySlots * set) + ctx->x[22]);
    // An id of -1 already means an empty place. The id is known to be in range before it is used
    // to find the member's job byte in the record.
    if (id < -1 || id >= kMemberRecords ||
        (id >= 0 && static_cast<int32_t>(rec.u8(s::kMembers + s::kMemberSize * static_cast<uint32_t>(id) +
                                                save_member::kJob)) >= h->job_count))
      id = -1;
    h->save_slot_party_id[slot][ctx->x[22]] = id;
    MEMBER_STATUS& preview = h->member_blocks[slot][ctx->x[22]];
    preview.id = static_cast<int8_t>(id);
    // For an empty place only the id is written; the remaining preview fields keep what an earlier
    // load left there.
    if (id == -1) continue;
    // These values come from the running game's member, not from the slot's record, and are in
    // place before ReadMemberData gets the preview.
    const MEMBER_STATUS& live = h->members[id];
    preview.max_hp_up2 = live.max_hp_up2;
    preview.max_mp_up2 = live.max_mp_up2;
    for (int k = 0; k < 5; ++k) preview.stat_up[k] = live.stat_up[k];
    preview.job_flags = live.job_flags;
    call_args(frame, ctx, GameClass_ReadMemberData,
              {ctx->x[19], guest_addr(&preview), ctx->x[21], s::kMemberSize * static_cast<uint32_t>(id)});
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_IsSaveEnable, "GameClass::IsSaveEnable()") {
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  bool any = false;
  // The suspend record is left out here and has its own query below, so a file with nothing but a
  // suspend record gives false.
  for (int32_t n = 0; n < kSaveSuspendRecord; ++n) any = any || g->save_slot_summary[n].used != 0;
  guest_return_bool(ctx, any);
}

GUEST_NAMED(GameClass_IsSuspendData, "GameClass::IsSuspendData()") {
  guest_return_bool(ctx, game_of(guest_pointer(ctx, 0))->save_slot_summary[kSaveSuspendRecord].used != 0);
}

GUEST_NAMED(GameClass_SwapSaveData, "GameClass::SwapSaveData(int, int)") {
  constexpr uint64_t kA = 0, kB = 16, kFile = 32;
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t a = static_cast<int32_t>(ctx->x[20]), b = static_cast<int32_t>(ctx->x[21]);
  if (!slot_ok(a) || !slot_ok(b)) return guest_return_bool(ctx, false);
  // Both records are read before either is written. If the second read fails, the first buffer is
  // freed and the file is untouched. Swapping a slot with itself writes the same bytes back.
  const uint64_t da = read_new(frame, ctx, frame.local(kA), frame.local(kFile), slot_offset(a), kRecordSize);
  if (da == 0) return guest_return_bool(ctx, false);
  const uint64_t db = read_new(frame, ctx, frame.local(kB), frame.local(kFile), slot_offset(b), kRecordSize);
  if (db == 0) {
    free_bytes(frame, ctx, frame.local(kA));
    return guest_return_bool(ctx, false);
  }
  write_range(frame, ctx, ctx->x[19], slot_offset(a), db, kRecordSize);
  write_range(frame, ctx, ctx->x[19], slot_offset(b), da, kRecordSize);
  // The summaries are read again from the file and not exchanged in memory, which brings the party
  // previews along as well.
  call_args(frame, ctx, GameClass_LoadSaveSlotInfo, {ctx->x[19], ctx->x[20]});
  call_args(frame, ctx, GameClass_LoadSaveSlotInfo, {ctx->x[19], ctx->x[21]});
  free_bytes(frame, ctx, frame.local(kA));
  free_bytes(frame, ctx, frame.local(kB));
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_DeleteSaveData, "GameClass::DeleteSaveData(int)") {
  constexpr uint64_t kZero = 0;
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const int32_t slot = static_cast<int32_t>(ctx->x[20]);
  if (!slot_ok(slot)) return guest_return_bool(ctx, false);
  guest_write<uint8_t>(frame.local(kZero), 0);
  // Only the first byte is overwritten. A 0 there is what the load functions take for an empty
  // slot, while the other bytes remain in the file.
  write_range(frame, ctx, ctx->x[19], slot_offset(slot), frame.local(kZero), 1);
  clear_summary(game_of(ctx->x[19])->save_slot_summary[slot]);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_ConvertSaveSlots, "GameClass::ConvertSaveSlots()") {
  constexpr uint64_t kOut = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 48);
  // The slots are read as one block and changed in memory only; the save file is not written. If
  // the read fails, the loop is skipped.
  const uint64_t data =
      read_new(frame, ctx, frame.local(kOut), frame.local(kFile), kSaveRecordsAt, static_cast<int32_t>(kSaveSlotsSize));
  for (int32_t n = 0; data != 0 && n < kSaveSuspendRecord; ++n) {
    const uint64_t record = data + kSaveRecordSize * static_cast<uint32_t>(n);
    // The flag in bit 0 of byte 2 must be set before the check byte is worked out, since that is
    // computed from the changed record.
    guest_write<uint8_t>(record + 2, guest_read<uint8_t>(record + 2) | 1);
    guest_write<uint8_t>(record + kSaveCheckByte, save_record_check_byte(guest_ptr<const uint8_t>(record)));
  }
  // The buffer is not freed here, because it is handed to the caller as the result.
  const bytearray out = guest_read<bytearray>(frame.local(kOut));
  guest_return_bytearray(ctx, out.data, out.size, out.loaded);
}

GUEST_NAMED(GameClass_NewGameData, "GameClass::NewGameData()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(GameClass_InitGameData);
  // The first call may have changed x0, so the game object is put back before the second call
  // takes it as its argument.
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(GameClass_ReadStartData);
}

GUEST_NAMED(GameClass_IsSaveDataValid, "GameClass::IsSaveDataValid(char*, int)") {
  // The offset is widened with its sign, so a negative one points before the given address.
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  guest_return_bool(ctx, guest_read<uint8_t>(at) == kSaveRecordUsed);
}

GUEST_NAMED(GameClass_EncodeSaveText, "GameClass::EncodeSaveText(unsigned char*, int, char*)") {
  const uint64_t src = guest_pointer(ctx, 1), table = top_role(TopRole::kSaveTextTable);
  const int32_t length = guest_int(ctx, 2);
  uint64_t out = guest_pointer(ctx, 3);
  auto put = [&out](uint8_t c) { guest_write<uint8_t>(out++, c); };
  auto code = [table](uint32_t i) { return guest_read<uint8_t>(table + (i & 0x3F)); };
  // Three bytes become four characters of 6 bits each: 0x4D 0x61 0x6E give the table indexes 19,
  // 22, 5 and 46. A last group with one or two bytes is filled up with dots, so 4 bytes take 8
  // characters, and the output buffer needs one byte more for the terminator.
  for (int32_t i = 0; i < length; i += 3) {
    const uint32_t b0 = guest_read<uint8_t>(src + static_cast<uint32_t>(i));
    const bool has1 = i + 1 < length, has2 = i + 2 < length;
    const uint32_t b1 = has1 ? guest_read<uint8_t>(src + static_cast<uint32_t>(i) + 1) : 0;
    const uint32_t b2 = has2 ? guest_read<uint8_t>(src + static_cast<uint32_t>(i) + 2) : 0;
    put(code(b0 >> 2));
    put(code(((b0 << 4) & 0x30) | (b1 >> 4)));
    put(has1 ? code(((b1 << 2) & 0x3C) | (b2 >> 6)) : '.');
    put(has2 ? code(b2 & 0x3F) : '.');
  }
  put(0);
  // out has moved along with each character, so the result is the address just after the
  // terminating 0, not the start of the text.
  guest_return_pointer(ctx, out);
}
