// The game's save file (save.bin) built for tests: 260,000 bytes, byte 5 the
// initialised mark (3), byte 13 the slot used last, 16 records of 15,196
// bytes from byte 128 (record 15 the suspend record); in a record byte 0 is
// 3 when used, bytes 3..6 the play time in seconds (big-endian), the last
// byte the low 8 bits of the sum of the others.
//
// SlotRecordBuilder, MemberRecordBuilder and SuspendRecordBuilder build the
// records the game keeps there, field by field at the layout's places
// (host/save_file.h), every other byte zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/save_file.h"

// Big-endian fields of a record held as bytes.
class RecordBytes {
 public:
  explicit RecordBytes(size_t size) : bytes_(size, '\0') {}
  RecordBytes& u8(size_t at, uint32_t v) {
    bytes_.at(at) = static_cast<char>(v);
    return *this;
  }
  RecordBytes& u16(size_t at, uint32_t v) { return u8(at, v >> 8).u8(at + 1, v); }
  RecordBytes& u32(size_t at, uint32_t v) { return u16(at, v >> 16).u16(at + 2, v); }
  RecordBytes& bytes(size_t at, const std::string& b) {
    bytes_.replace(at, b.size(), b);
    return *this;
  }
  uint8_t at(size_t i) const { return static_cast<uint8_t>(bytes_.at(i)); }
  const std::string& str() const { return bytes_; }
  std::string& str() { return bytes_; }

 protected:
  std::string bytes_;
};

// A member record written into a slot record's bytes.
class MemberRecordBuilder {
 public:
  MemberRecordBuilder(RecordBytes& r, int id) : r_(r), at_(save_slot::kMembers + save_slot::kMemberSize * id) {}
  MemberRecordBuilder& name(const std::string& n) {
    r_.u8(at_ + save_member::kNameLength, static_cast<uint32_t>(n.size()));
    r_.bytes(at_ + 1, n);
    return *this;
  }
  MemberRecordBuilder& name_length(uint8_t n) { return set(save_member::kNameLength, n); }
  MemberRecordBuilder& job(uint8_t j) { return set(save_member::kJob, j); }
  MemberRecordBuilder& battle_mark(uint8_t b) { return set(save_member::kBattleMark, b); }
  MemberRecordBuilder& exp(uint32_t e) {
    r_.u32(at_ + save_member::kExp, e);
    return *this;
  }
  MemberRecordBuilder& hp_mp(uint16_t hp, uint16_t mp) {
    r_.u16(at_ + save_member::kHp, hp).u16(at_ + save_member::kMp, mp);
    return *this;
  }
  MemberRecordBuilder& max_up(int16_t hp, int16_t mp) {
    r_.u16(at_ + save_member::kMaxHpUp, static_cast<uint16_t>(hp))
        .u16(at_ + save_member::kMaxMpUp, static_cast<uint16_t>(mp));
    return *this;
  }
  MemberRecordBuilder& condition(uint8_t c) { return set(save_member::kCondition, c); }
  MemberRecordBuilder& equip(int e, int16_t id) {
    r_.u16(at_ + save_member::kEquip + 2 * e, static_cast<uint16_t>(id));
    return *this;
  }
  MemberRecordBuilder& equip_lock(uint8_t l) { return set(save_member::kEquipLock, l); }
  MemberRecordBuilder& slot(int k, uint8_t id) { return set(save_member::kSlots + k, id); }
  MemberRecordBuilder& learn_magic(int i, uint8_t v) { return set(save_member::kLearnMagic + i, v); }
  MemberRecordBuilder& learn_ability(int i, uint8_t v) { return set(save_member::kLearnAbility + i, v); }
  MemberRecordBuilder& jp(uint8_t v) { return set(save_member::kJp, v); }
  MemberRecordBuilder& job_level(int j, uint8_t level, uint8_t cap) {
    return set(save_member::kJobLevel + j, level).set(save_member::kJobLevelMax + j, cap);
  }
  MemberRecordBuilder& job_ap(int j, uint16_t ap) {
    r_.u16(at_ + save_member::kJobAp + 2 * j, ap);
    return *this;
  }
  MemberRecordBuilder& set(size_t at, uint32_t v) {
    r_.u8(at_ + at, v);
    return *this;
  }

 private:
  RecordBytes& r_;
  size_t at_;
};

// A slot record: version 3, the fields set, the check byte by seal().
class SlotRecordBuilder : public RecordBytes {
 public:
  SlotRecordBuilder() : RecordBytes(kSaveRecordSize) { u8(save_slot::kVersion, kSaveRecordUsed); }
  explicit SlotRecordBuilder(size_t size) : RecordBytes(size) { u8(save_slot::kVersion, kSaveRecordUsed); }

  MemberRecordBuilder member(int id) { return MemberRecordBuilder(*this, id); }
  SlotRecordBuilder& count(int bag, int item, uint8_t n) {
    u8(save_slot::kBags + save_slot::kBagSize * bag + item, n);
    return *this;
  }
  SlotRecordBuilder& list(int bag, int pos, int16_t id) {
    u16(save_slot::kBags + save_slot::kBagSize * bag + save_slot::kBagListAt + 2 * pos, static_cast<uint16_t>(id));
    return *this;
  }
  SlotRecordBuilder& money(int bag, uint32_t v) {
    u32(save_slot::kMoney + 4 * bag, v);
    return *this;
  }
  // The field's map: its number and the map-name index.
  SlotRecordBuilder& map(int16_t number, int16_t name) {
    u16(save_slot::kMapNo, static_cast<uint16_t>(number)).u16(save_slot::kMapName, static_cast<uint16_t>(name));
    return *this;
  }
  SlotRecordBuilder& party(int set, int k, int8_t id) {
    u8(save_slot::kPartyIds + 8 * set + k, static_cast<uint8_t>(id));
    return *this;
  }
  // The settings marker and settings 0-4 at their places (4 before 3).
  SlotRecordBuilder& settings(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3, uint8_t s4) {
    u8(save_slot::kSettingsMark, 1).u8(save_slot::kSettings, s0).u8(save_slot::kSettings + 1, s1);
    u8(save_slot::kSettings + 2, s2).u8(save_slot::kSettings + 3, s4).u8(save_slot::kSettings + 4, s3);
    return *this;
  }
  SlotRecordBuilder& position(uint8_t x, uint8_t y, uint8_t dir, uint8_t param) {
    u8(save_slot::kPosX, x).u8(save_slot::kPosY, y).u8(save_slot::kPosDir, dir).u8(save_slot::kPosParam, param);
    return *this;
  }
  SlotRecordBuilder& dungeon(int16_t d0, uint8_t d1, uint8_t d2, uint8_t d3) {
    u16(save_slot::kDungeon0, static_cast<uint16_t>(d0)).u8(save_slot::kDungeon1, d1).u8(save_slot::kDungeon2, d2);
    u8(save_slot::kDungeon3, d3);
    return *this;
  }
  // The check byte over bytes 0..15,194.
  SlotRecordBuilder& seal() {
    unsigned sum = 0;
    for (size_t i = 0; i < kSaveCheckByte; ++i) sum += at(i);
    u8(kSaveCheckByte, sum);
    return *this;
  }
};

// A suspend record: a slot record, the field's resume bytes from 15,196 and
// the suspend check byte by seal() (which seals the slot part first).
class SuspendRecordBuilder : public SlotRecordBuilder {
 public:
  SuspendRecordBuilder() : SlotRecordBuilder(kSaveSuspendSize) {}
  SuspendRecordBuilder& resume(size_t at, const std::string& b) {
    bytes(kSaveRecordSize + at, b);
    return *this;
  }
  SuspendRecordBuilder& seal() {
    SlotRecordBuilder::seal();
    unsigned sum = 0;
    for (size_t i = 1; i < kSaveSuspendCheckByte; ++i) sum += at(i);
    u8(kSaveSuspendCheckByte, sum);
    return *this;
  }
};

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
  // A whole record at slot r (a suspend record at slot 15 runs past 15,196
  // bytes).
  SaveBuilder& record(int r, const RecordBytes& rec) {
    bytes_.replace(record_at(r), rec.str().size(), rec.str());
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
