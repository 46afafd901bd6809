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
