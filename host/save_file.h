// What the host reads of the game's save file (save.bin, shared by both game
// versions): 16 records of 15,196 bytes from byte 128 (slots 0 to 14, then
// the suspend record); in each record byte 0 is 3 when it holds a save,
// bytes 3..6 the play time in seconds (big-endian), and the last byte the low
// 8 bits of the sum of the record's other bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSaveSize = 260000;
constexpr size_t kSaveRecordsAt = 128;
constexpr size_t kSaveRecordSize = 15196;
constexpr int kSaveRecordCount = 16;
constexpr int kSaveSuspendRecord = 15;
constexpr size_t kSaveInitialisedByte = 5;  // 3 once the game has set the file up
constexpr size_t kSaveLastSlotByte = 13;    // the record used last (0..15)
constexpr uint8_t kSaveRecordUsed = 3;

// The system block (bytes 0..63): the magic "QV00" in bytes 0..3 (read as a
// big-endian word), byte 5 the initialised mark, byte 13 the slot used last;
// bytes 64..127 are not used.
constexpr size_t kSaveSystemBlockSize = 64;
constexpr uint32_t kSaveMagic = 0x51563030;  // "QV00"
constexpr uint8_t kSaveInitialisedMark = 3;
// The suspend record: a whole slot record, then the field's resume block up
// to byte 23,195 and a check byte over bytes 1..23,195; the rest of the file
// after it is not used.
constexpr size_t kSaveSuspendAt = kSaveRecordsAt + kSaveSuspendRecord * kSaveRecordSize;
constexpr size_t kSaveSuspendSize = 23197;
constexpr size_t kSaveSuspendCheckByte = kSaveSuspendSize - 1;
static_assert(kSaveSuspendAt == 228068);
static_assert(kSaveSuspendAt + kSaveSuspendSize == 251265);
// The 15 slot records (slots 0..14) side by side.
constexpr size_t kSaveSlotsSize = kSaveSuspendRecord * kSaveRecordSize;
static_assert(kSaveSlotsSize == 227940);
// The check byte of a record: its last byte.
constexpr size_t kSaveCheckByte = kSaveRecordSize - 1;

// Where a slot record keeps the game's state (byte offsets in the record;
// multi-byte values big-endian). Ranges not named here are not written.
namespace save_slot {
constexpr size_t kVersion = 0;
constexpr size_t kSaveFlags = 1;  // s16
constexpr size_t kPlayTime = 3;   // u32 seconds
constexpr size_t kMoney = 7;      // u32 x 3, by item bag
constexpr size_t kStoryNo = 19;   // signed
constexpr size_t kStoryReached = 20;
constexpr size_t kStoryBits = 21;    // s16
constexpr size_t kGlobalFlags = 23;  // s16
constexpr size_t kConfigHigh = 25;   // settings 5..9, signed
constexpr size_t kRefValueA = 30;    // signed
constexpr size_t kRefValueB = 31;    // signed
constexpr size_t kItemBag = 32;      // signed
constexpr size_t kBags = 33;         // per bag (kBagSize): 640 counts, then 640 s16 ids
constexpr size_t kBagSize = 1920;
constexpr size_t kBagListAt = 640;
constexpr size_t kPartySet = 5793;  // signed
constexpr size_t kPartyIds = 5794;  // 8 signed ids per party set, 0xFF empty
constexpr size_t kPartyEntry = 5824;
constexpr size_t kMemory = 5827;
constexpr size_t kLearnMagic = 5832;    // 32 per bag
constexpr size_t kLearnAbility = 5928;  // 16 per bag
constexpr size_t kLearnJob = 5976;      // 3 bytes
constexpr size_t kMembers = 5985;       // kMemberSize per member id 0..23
constexpr size_t kMemberSize = 209;
constexpr size_t kMapName = 11001;  // s16
constexpr size_t kMapNo = 11258;    // s16
constexpr size_t kPosX = 11274;
constexpr size_t kPosY = 11282;
constexpr size_t kPosDir = 11290;
constexpr size_t kPosParam = 11298;
constexpr size_t kFieldBlock = 11306;  // the field's flags, variables and timer
constexpr size_t kFieldBlockEnd = 15060;
constexpr size_t kDungeon0 = 15060;  // s16; then entries 3, 1, 2 as bytes
constexpr size_t kDungeon3 = 15062;
constexpr size_t kDungeon1 = 15063;
constexpr size_t kDungeon2 = 15064;
constexpr size_t kRefValueC = 15065;
constexpr size_t kSettingsMark = 15066;  // 1: the five settings follow
constexpr size_t kSettings = 15067;      // entries 0, 1, 2, 4, 3
constexpr size_t kDate = 15072;          // UTC: years since 1900, month 0-11, day, hour, minute, second
static_assert(kBags + 3 * kBagSize == kPartySet);
static_assert(kMembers + 24 * kMemberSize == kMapName);
}  // namespace save_slot

// A member record (kMemberSize bytes in the slot record).
namespace save_member {
constexpr size_t kNameLength = 0;  // 0..47, then the name's bytes
constexpr size_t kNameMax = 47;
constexpr size_t kJob = 48;
constexpr size_t kBattleMark = 49;
constexpr size_t kExp = 50;        // u32
constexpr size_t kHp = 54;         // u16
constexpr size_t kMp = 56;         // u16
constexpr size_t kMaxHpUp = 58;    // s16
constexpr size_t kMaxMpUp = 60;    // s16
constexpr size_t kCondition = 62;  // low byte, bit 13 folded into bit 1
constexpr size_t kEquip = 63;      // s16 x 5
constexpr size_t kEquipLock = 73;
constexpr size_t kSlots = 74;  // 6 ability ids
constexpr size_t kLearnMagic = 80;
constexpr size_t kLearnAbility = 112;
constexpr size_t kJp = 128;  // the job block (bytes 128..208), members 0-7 only
constexpr size_t kJobLevel = 129;
constexpr size_t kJobLevelMax = 149;
constexpr size_t kJobAp = 169;  // u16 x 20
static_assert(kJobAp + 40 == 209);
}  // namespace save_member

// The record's bytes in a whole save (data of kSaveSize bytes).
inline const uint8_t* save_record(const uint8_t* save, int record) {
  return save + kSaveRecordsAt + static_cast<size_t>(record) * kSaveRecordSize;
}
inline uint8_t* save_record(uint8_t* save, int record) {
  return save + kSaveRecordsAt + static_cast<size_t>(record) * kSaveRecordSize;
}

// The low 8 bits of the sum of a record's first 15,195 bytes.
uint8_t save_record_check_byte(const uint8_t* record);
// The suspend record's check byte: the low 8 bits of the sum of its bytes
// 1..23,195.
uint8_t save_suspend_check_byte(const uint8_t* suspend);
// Byte 0 is 3 and the check byte matches.
bool save_record_valid(const uint8_t* record);
// The number of valid records of a save; 0 unless `length` is kSaveSize.
int save_valid_slot_count(const uint8_t* data, size_t length);
// The play time of a record (seconds, signed 32-bit).
int32_t save_record_play_time(const uint8_t* record);
// The play time a save shows in the backup list: -1 unless `length` is
// kSaveSize; the time of the record named by byte 13 when that record is
// used, else the largest time among the used records, else -1 (check bytes
// are not tested).
int32_t save_play_time(const uint8_t* data, size_t length);
