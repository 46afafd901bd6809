// The game's save file (save.bin) built for tests: 260,000 bytes, byte 5 the
// initialised mark (3), byte 13 the slot used last, 16 records of 15,196
// bytes from byte 128 (record 15 the suspend record); in a record byte 0 is
// 3 when used, bytes 3..6 the play time in seconds (big-endian), the last
// byte the low 8 bits of the sum of the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SaveBuilder {
 public:
  static constexpr size_t kSize = 260000;
  static constexpr size_t kRecordsAt = 128;
  static constexpr size_t kRecordSize = 15196;
  static constexpr int kSuspend = 15;

  // An initialised save with every record empty.
  SaveBuilder() : bytes_(kSize, '\0') { bytes_[5] = 3; }

  // Record `r` in use with the play time, its own content and a right check
  // byte (`wrong_check`: off by one).
  SaveBuilder& used(int r, uint32_t play_time, bool wrong_check = false) {
    const size_t at = record_at(r);
    bytes_[at] = 3;
    put_be32(at + 3, play_time);
    for (size_t i = 7; i + 1 < kRecordSize; ++i)
      bytes_[at + i] = static_cast<char>((i * 7 + r * 31 + play_time) & 0xff);
    seal(r);
    if (wrong_check) bytes_[at + kRecordSize - 1] = static_cast<char>(bytes_[at + kRecordSize - 1] + 1);
    return *this;
  }
  SaveBuilder& damaged(int r, uint32_t play_time) { return used(r, play_time, true); }
  // Byte 0 of a record, the rest left as it is (0xFE: hidden, 0: empty).
  SaveBuilder& mark(int r, uint8_t byte0) {
    bytes_[record_at(r)] = static_cast<char>(byte0);
    return *this;
  }
  // Writes the record's right check byte for its current content.
  SaveBuilder& seal(int r) {
    const size_t at = record_at(r);
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < kRecordSize; ++i) sum += static_cast<uint8_t>(bytes_[at + i]);
    bytes_[at + kRecordSize - 1] = static_cast<char>(sum & 0xff);
    return *this;
  }
  SaveBuilder& initialised(uint8_t byte5) {
    bytes_[5] = static_cast<char>(byte5);
    return *this;
  }
  SaveBuilder& last_slot(uint8_t byte13) {
    bytes_[13] = static_cast<char>(byte13);
    return *this;
  }
  SaveBuilder& length(size_t n) {
    bytes_.resize(n, '\0');
    return *this;
  }
  // A byte anywhere (for saves that differ in one place).
  SaveBuilder& byte(size_t at, uint8_t value) {
    bytes_[at] = static_cast<char>(value);
    return *this;
  }

  const std::string& str() const { return bytes_; }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes_.data()); }
  size_t size() const { return bytes_.size(); }
  static size_t record_at(int r) { return kRecordsAt + static_cast<size_t>(r) * kRecordSize; }

 private:
  void put_be32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(v >> (24 - 8 * i));
  }
  std::string bytes_;
};
