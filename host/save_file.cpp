/*
 * Works on a save image already in memory: it computes check bytes, counts the records that pass,
 * and decodes play times. The whole-save functions test pointer and length first; the record
 * functions trust their caller to pass a full record.
 */
#include "host/save_file.h"

uint8_t save_record_check_byte(const uint8_t* record) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < kSaveRecordSize; ++i) sum += record[i];
  return static_cast<uint8_t>(sum);
}

uint8_t save_suspend_check_byte(const uint8_t* suspend) {
  uint32_t sum = 0;
  // Byte 0 is left out here but counted in the record's own check byte, so changing the used mark
  // affects only that one.
  for (size_t i = 1; i < kSaveSuspendCheckByte; ++i) sum += suspend[i];
  return static_cast<uint8_t>(sum);
}

bool save_record_valid(const uint8_t* record) {
  return record[0] == kSaveRecordUsed && save_record_check_byte(record) == record[kSaveRecordSize - 1];
}

int save_valid_slot_count(const uint8_t* data, size_t length) {
  if (data == nullptr || length != kSaveSize) return 0;
  int count = 0;
  for (int r = 0; r < kSaveRecordCount; ++r)
    if (save_record_valid(save_record(data, r))) ++count;
  return count;
}

int32_t save_record_play_time(const uint8_t* record) {
  // Bytes 0, 0, 1, 44 give 256 + 44 = 300 seconds.
  const uint32_t t = static_cast<uint32_t>(record[3]) << 24 | static_cast<uint32_t>(record[4]) << 16 |
                     static_cast<uint32_t>(record[5]) << 8 | record[6];
  return static_cast<int32_t>(t);
}

int32_t save_play_time(const uint8_t* data, size_t length) {
  if (data == nullptr || length != kSaveSize) return -1;
  const int last = data[kSaveLastSlotByte];
  if (last < kSaveRecordCount && save_record(data, last)[0] == kSaveRecordUsed)
    return save_record_play_time(save_record(data, last));
  int32_t best = -1;
  bool any = false;
  for (int r = 0; r < kSaveRecordCount; ++r) {
    const uint8_t* rec = save_record(data, r);
    if (rec[0] != kSaveRecordUsed) continue;
    const int32_t t = save_record_play_time(rec);
    // The flag, not the value of best, tells whether a used record was seen, so a lone stored time
    // of -5 is returned as -5.
    if (!any || t > best) best = t;
    any = true;
  }
  return any ? best : -1;
}
