// Builds the data sets the game code reads, for the game code's tests: the
// message files and the layout file (below) and the master data file, a little-endian header of section offsets (64
// bytes) followed by its big-endian sections, one function per table. Each table's records carry their texts and their
// fixed part as bytes (field values are put at their file places by the callers, or patterned by the record makers
// below so that every byte differs). The places of the header words, the sections, the counts and every record are kept
// so that a test can break one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gamedata {

// Big-endian values and length-byte texts appended to a byte vector.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& be16(uint32_t v) { return u8(v >> 8).u8(v); }
  Bytes& be32(uint32_t v) { return be16(v >> 16).be16(v); }
  Bytes& text(const std::string& s) {
    u8(static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  size_t size() const { return b.size(); }
};

// Fixed-part sizes of the tables' records.
constexpr size_t kItemFixed = 54, kMagicFixed = 54, kJobFixed = 126, kCommandFixed = 25, kPassiveFixed = 24,
                 kFusionFixed = 9, kEnemyFixed = 64, kStoryValues = 18, kStartBlock = 46;

// One record: its texts (each a length byte and the bytes) and its fixed
// part. An enemy record marked absent is the single byte 0xFF.
struct Record {
  std::vector<std::string> texts;
  std::vector<uint8_t> fixed;
  bool absent = false;
};

// n bytes that differ from each other and from those of other seeds, high
// bits set and clear: byte k of seed s.
inline std::vector<uint8_t> patterned(int seed, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(0x91 + seed * 97 + static_cast<int>(k) * 29);
  return out;
}
inline Record patterned_record(int seed, int texts, size_t fixed) {
  Record r;
  for (int t = 0; t < texts; ++t)
    r.texts.push_back(std::string(static_cast<size_t>(1 + (seed * 7 + t * 3) % 20), static_cast<char>('a' + t)));
  r.fixed = patterned(seed, fixed);
  return r;
}
inline Record item_record(int seed) { return patterned_record(seed, 2, kItemFixed); }
// An item record with the fields the item bags and their sort read (kind,
// use type, use flags, the first two power bytes), every other byte 0.
inline Record item_fields(uint8_t kind, uint8_t use_type = 0, uint16_t use_flags = 0, uint8_t power0 = 0,
                          uint8_t power1 = 0) {
  Record r;
  r.texts = {"item", "help"};
  r.fixed.assign(kItemFixed, 0);
  r.fixed[0] = kind;
  r.fixed[5] = use_type;
  r.fixed[13] = static_cast<uint8_t>(use_flags >> 8);
  r.fixed[14] = static_cast<uint8_t>(use_flags);
  r.fixed[32] = power0;
  r.fixed[33] = power1;
  return r;
}
// An equipment record with the fields the equipment rules and the candidate
// order read (kind, equip flags, the four power bytes, the 24-bit job mask),
// every other byte 0.
inline Record equipment_fields(uint8_t kind, uint16_t equip_flags = 0, std::array<uint8_t, 4> power = {},
                               uint32_t job_mask = 0) {
  Record r = item_fields(kind);
  r.fixed[19] = static_cast<uint8_t>(equip_flags >> 8);
  r.fixed[20] = static_cast<uint8_t>(equip_flags);
  for (size_t k = 0; k < power.size(); ++k) r.fixed[32 + k] = power[k];
  r.fixed[51] = static_cast<uint8_t>(job_mask >> 8);  // a 16-bit low part, then bits 16-23
  r.fixed[52] = static_cast<uint8_t>(job_mask);
  r.fixed[53] = static_cast<uint8_t>(job_mask >> 16);
  return r;
}
inline Record magic_record(int seed) { return patterned_record(seed, 2, kMagicFixed); }
// An item table with these records at their ids, kind-0 items between.
inline std::vector<Record> item_table(const std::map<int, Record>& records) {
  std::vector<Record> table;
  const int n = records.empty() ? 0 : records.rbegin()->first + 1;
  for (int i = 0; i < n; ++i) {
    const auto it = records.find(i);
    table.push_back(it != records.end() ? it->second : item_fields(0));
  }
  return table;
}
// An item that is used from the menu: the fields the item rules read (kind,
// use type, field event number, released magic, use flags, the second flag
// word at +38 and the first parameter), every other byte 0.
struct ItemUseFields {
  uint8_t kind = 0, use_type = 0;
  uint16_t event = 0, magic = 0, use_flags = 0, flags = 0;
  uint8_t param = 0;
};
inline Record item_use_fields(const ItemUseFields& f) {
  Record r = item_fields(f.kind, f.use_type, f.use_flags, f.param);
  r.fixed[7] = static_cast<uint8_t>(f.event >> 8);
  r.fixed[8] = static_cast<uint8_t>(f.event);
  r.fixed[9] = static_cast<uint8_t>(f.magic >> 8);
  r.fixed[10] = static_cast<uint8_t>(f.magic);
  r.fixed[19] = static_cast<uint8_t>(f.flags >> 8);
  r.fixed[20] = static_cast<uint8_t>(f.flags);
  return r;
}
// A magic record with the fields its use outside battle reads, in the
// loader's file places (one byte each but the status mask and the flag
// word), every other byte 0.
struct MagicFields {
  uint8_t school = 1, level = 1, cost = 0;
  uint8_t restored = 0;      // 1 HP, 2 MP
  uint8_t effect_class = 0;  // 2: the amount rules
  uint8_t values_of = 0;     // 2: the target's values
  uint8_t formula = 0, power = 0, multiplier = 0;
  uint8_t full_restore = 0;   // 1 HP, 2 MP, 3 both
  uint8_t status_action = 0;  // 1 add and toggle, 2 cure
  uint16_t status_mask = 0;
  uint8_t flags = 0;  // 0x20 no variance
  uint8_t cost_kind = 0;
  uint8_t use_flags = 0;     // 0x10 the field event closes the menu
  uint8_t target_flags = 0;  // 0x02 may switch to all targets
  uint8_t event = 0;         // a field event n + 1
};
inline Record magic_fields(const MagicFields& m) {
  Record r;
  r.texts = {"magic", "help"};
  r.fixed.assign(kMagicFixed, 0);
  r.fixed[0] = m.school;
  r.fixed[1] = m.level;
  r.fixed[6] = m.cost_kind;
  r.fixed[7] = m.cost;
  r.fixed[13] = m.use_flags;
  r.fixed[14] = m.target_flags;
  r.fixed[30] = m.event;
  r.fixed[15] = m.restored;
  r.fixed[16] = m.effect_class;
  r.fixed[17] = m.values_of;
  r.fixed[18] = m.formula;
  r.fixed[19] = m.power;
  r.fixed[20] = m.multiplier;
  r.fixed[27] = m.full_restore;
  r.fixed[32] = m.status_action;
  r.fixed[33] = static_cast<uint8_t>(m.status_mask >> 8);
  r.fixed[34] = static_cast<uint8_t>(m.status_mask);
  r.fixed[36] = m.flags;  // the low byte of the flag word as the game holds it
  return r;
}
inline Record job_record(int seed) { return patterned_record(seed, 2, kJobFixed); }
inline Record command_record(int seed) { return patterned_record(seed, 2, kCommandFixed); }
inline Record passive_record(int seed) { return patterned_record(seed, 2, kPassiveFixed); }
// A job record with the fields the member rules read, every other byte 0.
struct JobLevel {
  int16_t ap = 0;
  uint8_t reward_kind = 0;
  int16_t reward_value = 0;
};
struct JobFields {
  uint8_t member_mask = 0;
  uint32_t equip_kinds = 0;
  uint8_t hp_rate = 100, mp_rate = 100;
  std::array<uint8_t, 5> stat_rate{100, 100, 100, 100, 100};
  uint8_t slots = 0;
  std::array<uint8_t, 6> innate{};
  std::array<JobLevel, 20> levels{};
  uint8_t flags = 0;  // bit 0: job levels
};
inline Record job_fields(const JobFields& j) {
  Bytes f;
  f.u8(j.member_mask).u8(0).u8(0).u8(0).u8(0).be32(j.equip_kinds).u8(j.hp_rate).u8(j.mp_rate);
  for (uint8_t r : j.stat_rate) f.u8(r);
  f.u8(0).u8(j.slots);
  for (uint8_t a : j.innate) f.u8(a);
  for (const JobLevel& l : j.levels)
    f.be16(static_cast<uint16_t>(l.ap)).u8(l.reward_kind).be16(static_cast<uint16_t>(l.reward_value));
  f.u8(0).u8(j.flags);
  return Record{{"job", "help"}, f.b};
}
// A passive ability record with its fields in file order.
struct PassiveFields {
  uint8_t slot_size = 1, stat_mask = 0, stat_add = 0, stat_rate = 0, group = 0, rank = 0, command = 0;
  uint16_t magic_level = 0;
  uint32_t equip_kinds = 0;
  int16_t guard = 0, rule = 0;
  uint8_t attr = 0;
  std::array<uint8_t, 2> effect{}, effect_value{};
  uint8_t menu_order = 0, menu_kind = 0;
};
inline Record passive_fields(const PassiveFields& p) {
  Bytes f;
  f.u8(p.slot_size).u8(p.stat_mask).u8(p.stat_add).u8(p.stat_rate).u8(p.group).u8(p.rank).u8(p.command);
  f.be16(p.magic_level).be32(p.equip_kinds).be16(static_cast<uint16_t>(p.guard)).be16(static_cast<uint16_t>(p.rule));
  f.u8(p.attr).u8(p.effect[0]).u8(p.effect_value[0]).u8(p.effect[1]).u8(p.effect_value[1]);
  f.u8(p.menu_order).u8(p.menu_kind);
  return Record{{"ability", "help"}, f.b};
}
// A command ability record with its fields in file order (the turn's
// fields: charge percent and flags, wait percent, pose, weapon kinds,
// target flags, list flags, item list, command flags, command kind and
// battle script number).
struct CommandFields {
  std::string name = "command";
  int16_t charge = 0;
  uint8_t charge_flags = 0;
  int16_t wait = 0;
  uint8_t pose = 0;
  uint16_t value = 0;
  int16_t weapon_kinds = 0;
  uint8_t target_flags = 0;
  uint16_t list_flags = 0;
  int32_t item_list = 0;
  uint16_t command_flags = 0;
  uint8_t kind = 0;
  int16_t script = 0;
  uint8_t member_mask = 0, order = 0, flags = 0;
};
inline Record command_fields(const CommandFields& c) {
  Bytes f;
  f.be16(static_cast<uint16_t>(c.charge)).u8(c.charge_flags).be16(static_cast<uint16_t>(c.wait)).u8(c.pose);
  f.be16(c.value).be16(static_cast<uint16_t>(c.weapon_kinds)).u8(c.target_flags).be16(c.list_flags);
  f.be32(static_cast<uint32_t>(c.item_list)).be16(c.command_flags).u8(c.kind).be16(static_cast<uint16_t>(c.script));
  f.u8(c.member_mask).u8(c.order).u8(c.flags);
  return Record{{c.name, "help"}, f.b};
}
inline Record fusion_record(int seed) { return patterned_record(seed, 0, kFusionFixed); }
inline Record enemy_record(int seed) { return patterned_record(seed, 1, kEnemyFixed); }
inline Record absent_enemy() { return Record{{}, {}, true}; }
// An enemy record with the fields a battle's set-up reads at their places
// in the fixed part (level, HP, money, the seven battle parameters, the
// speed range, the flag byte whose bits 1 and 2 end the first-strike roll,
// the model, its variant and animation), every other byte 0.
struct EnemyFields {
  uint8_t level = 1;
  int32_t hp = 100, money = 0, exp = 0;
  uint8_t ap = 0;
  std::array<uint8_t, 7> params{};  // attack, parameter, hit, four defences
  // The physical and magic damage the enemy takes, in percent.
  uint8_t physic_damage_percent = 100, magic_damage_percent = 100;
  uint8_t speed_low = 0, speed_high = 0, flags = 0;
  int16_t model = 0;
  uint8_t variant = 0, anime = 0;
};
inline Record enemy_fields(const EnemyFields& e) {
  Record r;
  r.texts = {"enemy"};
  r.fixed.assign(kEnemyFixed, 0);
  auto be32_at = [&r](size_t at, uint32_t v) {
    for (size_t k = 0; k < 4; ++k) r.fixed[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
  };
  r.fixed[0] = e.level;
  be32_at(2, static_cast<uint32_t>(e.hp));
  be32_at(6, static_cast<uint32_t>(e.exp));
  be32_at(10, static_cast<uint32_t>(e.money));
  r.fixed[14] = e.ap;
  for (size_t k = 0; k < e.params.size(); ++k) r.fixed[15 + k] = e.params[k];
  r.fixed[22] = e.physic_damage_percent;
  r.fixed[23] = e.magic_damage_percent;
  r.fixed[24] = e.speed_low;
  r.fixed[25] = e.speed_high;
  r.fixed[27] = e.flags;
  r.fixed[56] = static_cast<uint8_t>(static_cast<uint16_t>(e.model) >> 8);
  r.fixed[57] = static_cast<uint8_t>(e.model);
  r.fixed[58] = e.variant;
  r.fixed[59] = e.anime;
  return r;
}
// A fusion of magic m from parts (kind, id) x2 at the given rate.
inline Record fusion(int16_t magic, uint8_t rate, uint8_t kind0, int16_t id0, uint8_t kind1, int16_t id1) {
  Bytes f;
  f.be16(static_cast<uint16_t>(magic)).u8(rate).u8(kind0).be16(static_cast<uint16_t>(id0));
  f.u8(kind1).be16(static_cast<uint16_t>(id1));
  return Record{{}, f.b};
}

// A table section: the signed 16-bit count (the records' number unless
// given) and the records; the place of each record's first byte (its texts)
// and of its fixed part, from the section's start.
struct Section {
  std::vector<uint8_t> bytes;
  std::vector<size_t> record_at, fixed_at;
};
inline Section table_section(const std::vector<Record>& records, int count = -1) {
  Section s;
  Bytes b;
  b.be16(static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(records.size())));
  for (const Record& r : records) {
    s.record_at.push_back(b.size());
    if (r.absent) {
      b.u8(0xff);
      s.fixed_at.push_back(b.size());
      continue;
    }
    for (const std::string& t : r.texts) b.text(t);
    s.fixed_at.push_back(b.size());
    b.raw(r.fixed);
  }
  s.bytes = b.b;
  return s;
}

// One story part: four texts, the per-part values and the 46-byte start block.
struct StoryPart {
  std::array<std::string, 4> texts{"label", "title", "sub", ""};
  int16_t value_a = 0, value_b = 0, value_c = 0;
  uint8_t flags = 0, slot = 0, order = 0;
  uint32_t long_a = 0, long_b = 0;
  uint8_t byte_c = 0;
  std::array<uint8_t, kStartBlock> start{};
};
inline StoryPart story_part(int seed) {
  StoryPart p;
  const std::vector<uint8_t> v = patterned(seed, 64);
  p.value_a = static_cast<int16_t>(v[0] << 8 | v[1]);
  p.value_b = static_cast<int16_t>(v[2] << 8 | v[3]);
  p.value_c = static_cast<int16_t>(v[4] << 8 | v[5]);
  p.slot = static_cast<uint8_t>(seed % 6);
  p.order = static_cast<uint8_t>(v[8]);
  p.long_a = uint32_t{v[9]} << 24 | uint32_t{v[10]} << 16 | uint32_t{v[11]} << 8 | v[12];
  p.long_b = uint32_t{v[13]} << 24 | uint32_t{v[14]} << 16 | uint32_t{v[15]} << 8 | v[16];
  p.byte_c = v[17];
  for (size_t k = 0; k < kStartBlock; ++k) p.start[k] = v[18 + k];
  return p;
}
inline Section story_section(const std::vector<StoryPart>& parts, int count = -1) {
  Section s;
  Bytes b;
  b.be16(static_cast<uint16_t>(count >= 0 ? count : static_cast<int>(parts.size())));
  for (const StoryPart& p : parts) {
    s.record_at.push_back(b.size());
    for (const std::string& t : p.texts) b.text(t);
    s.fixed_at.push_back(b.size());
    b.be16(static_cast<uint16_t>(p.value_a))
        .be16(static_cast<uint16_t>(p.value_b))
        .be16(static_cast<uint16_t>(p.value_c));
    b.u8(p.flags).u8(p.slot).u8(p.order).be32(p.long_a).be32(p.long_b).u8(p.byte_c);
    b.raw(std::vector<uint8_t>(p.start.begin(), p.start.end()));
  }
  s.bytes = b.b;
  return s;
}

// The level table: a 16-bit count and 9-byte entries {hp, mp, stat, exp}.
struct Level {
  int16_t hp, mp;
  uint8_t stat;
  uint32_t exp;
};
inline Section level_section(const std::vector<Level>& levels) {
  Section s;
  Bytes b;
  b.be16(static_cast<uint16_t>(levels.size()));
  for (const Level& l : levels) {
    s.record_at.push_back(b.size());
    s.fixed_at.push_back(b.size());
    b.be16(static_cast<uint16_t>(l.hp)).be16(static_cast<uint16_t>(l.mp)).u8(l.stat).be32(l.exp);
  }
  s.bytes = b.b;
  return s;
}

// Header bytes of the master data file.
enum : int {
  kStoryWord = 4,
  kMagicWord = 8,
  kPassiveWord = 12,
  kCommandWord = 16,
  kItemWord = 20,
  kJobWord = 24,
  kFusionWord = 28,
  kLevelWord = 32,
  kEnemyWord = 36,
  kMagicLinkWord = 40,
  kWeaponAnimeWord = 48,
  kFieldTableWord = 56,
  kHeaderBytes = 64,
};

// The assembled file and where its pieces are.
struct MasterData {
  std::vector<uint8_t> bytes;
  std::map<int, size_t> section_at;  // by header word: where its section begins
  std::map<int, Section> sections;

  void put_le32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Header word `word` set to `offset` (to break a section's place).
  void set_offset(int word, int32_t offset) { put_le32(static_cast<size_t>(word), static_cast<uint32_t>(offset)); }
  // The count of the section of `word` overwritten.
  void set_count(int word, int16_t count) {
    const size_t at = section_at.at(word);
    bytes[at] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
    bytes[at + 1] = static_cast<uint8_t>(count);
  }
  // Absolute place of record r's fixed part in the section of `word`.
  size_t fixed_at(int word, size_t r) const { return section_at.at(word) + sections.at(word).fixed_at.at(r); }
  // The end of the section of `word` (where the next one begins, or the file's end).
  size_t section_end(int word) const {
    const size_t at = section_at.at(word);
    size_t end = bytes.size();
    for (const auto& [w, a] : section_at) {
      if (a > at && a < end) end = a;
    }
    return end;
  }
};

// Sections by header word; a raw section (levels, magic links, weapon
// animations, field table) also gets its end in the following word. Every
// word without a section points at the end of the file.
class MasterDataBuilder {
 public:
  MasterDataBuilder& section(int word, Section s) {
    sections_[word] = std::move(s);
    return *this;
  }
  MasterDataBuilder& raw(int word, std::vector<uint8_t> bytes) {
    Section s;
    s.bytes = std::move(bytes);
    return section(word, std::move(s));
  }
  MasterData build() const {
    MasterData m;
    m.bytes.assign(kHeaderBytes, 0);
    for (const auto& [word, s] : sections_) {
      m.section_at[word] = m.bytes.size();
      m.put_le32(static_cast<size_t>(word), static_cast<uint32_t>(m.bytes.size()));
      m.bytes.insert(m.bytes.end(), s.bytes.begin(), s.bytes.end());
      const bool raw =
          word == kLevelWord || word == kMagicLinkWord || word == kWeaponAnimeWord || word == kFieldTableWord;
      if (raw && word != kLevelWord) m.put_le32(static_cast<size_t>(word + 4), static_cast<uint32_t>(m.bytes.size()));
      m.sections[word] = s;
    }
    for (int word = 4; word < kHeaderBytes; word += 4) {
      const bool end_word = word == kMagicLinkWord + 4 || word == kWeaponAnimeWord + 4 || word == kFieldTableWord + 4;
      if (sections_.count(word) == 0 && !(end_word && sections_.count(word - 4) != 0))
        m.put_le32(static_cast<size_t>(word), static_cast<uint32_t>(m.bytes.size()));
    }
    return m;
  }

 private:
  std::map<int, Section> sections_;
};

// A small whole master data set: two or three records per table, every byte
// of a fixed part patterned, the second enemy absent, three story parts.
inline MasterDataBuilder small_master_data() {
  MasterDataBuilder b;
  b.section(kItemWord, table_section({item_record(0), item_record(1), item_record(2)}));
  b.section(kMagicWord, table_section({magic_record(3), magic_record(4), magic_record(5)}));
  b.section(kJobWord, table_section({job_record(6), job_record(7)}));
  b.section(kCommandWord, table_section({command_record(8), command_record(9), command_record(10)}));
  b.section(kPassiveWord, table_section({passive_record(11), passive_record(12)}));
  b.section(kFusionWord, table_section({fusion_record(13), fusion_record(14), fusion_record(15)}));
  b.section(kEnemyWord, table_section({enemy_record(16), absent_enemy(), enemy_record(17)}));
  b.section(kStoryWord, story_section({story_part(18), story_part(19), story_part(20)}));
  b.section(kLevelWord, level_section({{30, 5, 10, 0}, {42, 8, 11, 20}}));
  b.raw(kMagicLinkWord, Bytes{}.be16(1).be16(3).be16(4).b);
  b.raw(kWeaponAnimeWord, {1, 2, 3, 4});
  b.raw(kFieldTableWord, {5, 6, 7, 8});
  return b;
}

// ---- Message files ---------------------------------------------------------------------------
// A string table section: a signed 16-bit big-endian count, then per entry
// six language blocks of `per` strings, each string a 16-bit big-endian
// length, its bytes and one terminating byte. The help index: a count, then
// the first and last help line of each topic.

constexpr int kMessageLanguages = 6;

// The text of entry i, language l, string s: "e<i>l<l>s<s>".
inline std::string message_text(int i, int l, int s) {
  return "e" + std::to_string(i) + "l" + std::to_string(l) + "s" + std::to_string(s);
}
inline Bytes& message_string(Bytes& b, const std::string& s) {
  b.be16(static_cast<uint32_t>(s.size()));
  b.b.insert(b.b.end(), s.begin(), s.end());
  return b.u8(0);
}
// `entries` entries of `per` strings (text(i, l, s)); the count stored is
// `count` (the number of entries when -1).
inline std::vector<uint8_t> message_section(int entries, int per,
                                            const std::function<std::string(int, int, int)>& text = message_text,
                                            int count = -1) {
  Bytes b;
  b.be16(static_cast<uint16_t>(count < 0 ? entries : count));
  for (int i = 0; i < entries; ++i)
    for (int l = 0; l < kMessageLanguages; ++l)
      for (int s = 0; s < per; ++s) message_string(b, text(i, l, s));
  return b.b;
}
// Every language the same texts: string s of entry i is texts[i][s].
inline std::vector<uint8_t> message_section(const std::vector<std::vector<std::string>>& texts) {
  const int per = texts.empty() ? 1 : static_cast<int>(texts[0].size());
  return message_section(static_cast<int>(texts.size()), per, [&](int i, int, int s) {
    return texts.at(static_cast<size_t>(i)).at(static_cast<size_t>(s));
  });
}
inline std::vector<uint8_t> help_index_section(const std::vector<std::pair<int16_t, int16_t>>& topics) {
  Bytes b;
  b.be16(static_cast<uint16_t>(topics.size()));
  for (const auto& [first, last] : topics) b.be16(static_cast<uint16_t>(first)).be16(static_cast<uint16_t>(last));
  return b.b;
}

// The fixture game's help: columns of a title and their lines, in the order
// the help lines section keeps them (help_index_section gives each column's
// first and last line); column 2 runs over three pages of 17 lines.
inline std::vector<std::vector<std::string>> help_texts() {
  std::vector<std::vector<std::string>> columns = {
      {"Moving", "Drag anywhere to walk.", "Tap a person to talk."},
      {"The menu", "Tap the corner button to open the menu."},
      {"Battles", "Choose a command for each member."},
      {"Jobs", "A job sets what a member can equip."},
      {"Saving", "Save at a save point or on the world map."},
  };
  for (int l = 0; l < 40; ++l) columns[2].push_back("Battle line " + std::to_string(l + 1));
  return columns;
}

// Header words of the message file.
enum : int {
  kSystemMessageWord = 4,
  kHelpLineWord = 12,
  kBattleMessageWord = 16,
  kMemberNameWord = 20,
  kCommandTextWord = 24,
  kItemTextWord = 28,
  kJobTextWord = 32,
  kMagicTextWord = 36,
  kPassiveTextWord = 40,
  kMapNameWord = 44,
  kStoryTextWord = 48,
  kEnemyNameWord = 52,
  kHelpIndexWord = 56,
  kMessageHeaderBytes = 64,
};

// The message file: a 64-byte little-endian header of section offsets, the
// sections after it in word order; a word without a section points at the
// file's end.
class MessageFileBuilder {
 public:
  MessageFileBuilder& section(int word, std::vector<uint8_t> bytes) {
    sections_[word] = std::move(bytes);
    return *this;
  }
  std::vector<uint8_t> build() const {
    std::vector<uint8_t> out(kMessageHeaderBytes, 0);
    auto put = [&](int word, size_t v) {
      for (int k = 0; k < 4; ++k) out[static_cast<size_t>(word + k)] = static_cast<uint8_t>(v >> (8 * k));
    };
    for (const auto& [word, bytes] : sections_) {
      put(word, out.size());
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (int word = 0; word < kMessageHeaderBytes; word += 4)
      if (sections_.count(word) == 0) put(word, out.size());
    return out;
  }

 private:
  std::map<int, std::vector<uint8_t>> sections_;
};

// A story part's message file: its section at offset 0, a text and a
// speaker per message.
inline std::vector<uint8_t> story_message_file(const std::vector<std::vector<std::string>>& messages) {
  return message_section(messages);
}

// ---- The layout file -----------------------------------------------------------------------
// A big-endian count, then 14-byte entries: type, param (s16), x (16 bits),
// y (s16), u, v, w (16 bits), h (s16), flags.
struct LayoutEntry {
  uint8_t type = 0;
  int16_t param = 0;
  uint16_t x = 0;
  int16_t y = 0;
  uint8_t u = 0, v = 0;
  uint16_t w = 0;
  int16_t h = 0;
  uint8_t flags = 0;
};
// The entries; the count stored is `count` (the number of entries when -1).
inline std::vector<uint8_t> layout_file(const std::vector<LayoutEntry>& entries, int count = -1) {
  Bytes b;
  b.be16(static_cast<uint16_t>(count < 0 ? static_cast<int>(entries.size()) : count));
  for (const LayoutEntry& e : entries) {
    b.u8(e.type).be16(static_cast<uint16_t>(e.param)).be16(e.x).be16(static_cast<uint16_t>(e.y)).u8(e.u).u8(e.v);
    b.be16(e.w).be16(static_cast<uint16_t>(e.h)).u8(e.flags);
  }
  return b.b;
}

// The save scene's layout (entries 0-401): the list area 284 (rows of 88
// from y 26, four visible), its buttons 401 and 390, the slot page's
// buttons 322 and 323, the member list window 42 and the place rectangle
// 330; the texts of the pages and rows as substitution texts, the row's
// leader fields as member fields, its figure, play time and the page's
// values. Every entry's rectangle differs, so that a draw shows which.
enum LayoutType : uint8_t {
  kLayoutMessage = 1,
  kLayoutWindow = 2,
  kLayoutMemberField = 3,
  kLayoutUserText = 8,
  kLayoutAnimation = 9,
  kLayoutPlayTime = 10,
  kLayoutNumber = 11,
  kLayoutItem = 13,
};
inline std::vector<LayoutEntry> save_scene_layout() {
  std::vector<LayoutEntry> e(402);
  auto at = [&](int id, uint8_t type, int16_t param, uint16_t x, int16_t y, uint16_t w, int16_t h) {
    e[static_cast<size_t>(id)] = LayoutEntry{type, param, x, y, 0, 0, w, h, 0};
  };
  at(284, kLayoutWindow, 0, 16, 24, 608, 356);
  at(285, kLayoutMessage, 3, 16, 4, 100, 16);
  at(286, kLayoutUserText, 0, 130, 4, 200, 16);
  at(287, kLayoutUserText, 1, 340, 4, 150, 16);
  at(401, 0, 401, 500, 2, 60, 20);
  at(390, 0, 390, 570, 2, 60, 20);
  at(288, kLayoutUserText, 2, 30, 32, 80, 16);
  at(290, kLayoutMessage, 4, 140, 60, 120, 16);
  at(291, kLayoutUserText, 0, 140, 32, 120, 16);
  for (int id = 294; id <= 306; ++id) at(id, kLayoutMemberField, static_cast<int16_t>(id - 294), 0, 0, 0, 0);
  at(294, kLayoutMemberField, 0, 280, 32, 80, 16);
  at(301, kLayoutMemberField, 7, 280, 52, 40, 16);
  at(307, kLayoutMessage, 5, 380, 52, 30, 16);
  at(308, kLayoutMessage, 6, 420, 52, 30, 16);
  at(309, kLayoutMessage, 7, 380, 52, 70, 16);
  at(310, kLayoutAnimation, 0, 40, 80, 32, 32);
  at(311, kLayoutUserText, 0, 460, 32, 140, 16);
  at(312, kLayoutPlayTime, 0, 460, 60, 80, 16);
  at(42, kLayoutWindow, 0, 16, 40, 300, 326);
  for (int id = 313; id <= 317; ++id)
    at(id, kLayoutMessage, static_cast<int16_t>(id - 305), 330, static_cast<int16_t>(40 + 20 * (id - 313)), 120, 16);
  at(319, kLayoutUserText, 0, 330, 4, 200, 16);
  at(321, kLayoutUserText, 0, 330, 300, 200, 16);
  at(322, 0, 322, 340, 330, 120, 40);
  at(323, 0, 323, 480, 330, 120, 40);
  at(330, 0, 0, 340, 150, 200, 20);
  at(331, kLayoutNumber, 0, 500, 180, 80, 16);
  at(332, kLayoutMessage, 8, 340, 180, 80, 16);
  at(333, kLayoutPlayTime, 1, 500, 200, 80, 16);
  at(334, kLayoutMessage, 9, 340, 200, 80, 16);
  return e;
}
// The save scene's layout with the field menu's main menu: the map name
// (36), money (37-39), play time (41), the headers (43-48), the member
// prompt (49), the ten entries (51-60, captions 60-69) stacked right of the
// party list (42), the formation's message box (62) and the picture toggle
// (391).
inline std::vector<LayoutEntry> field_menu_layout() {
  std::vector<LayoutEntry> e = save_scene_layout();
  auto at = [&](int id, uint8_t type, int16_t param, uint16_t x, int16_t y, uint16_t w, int16_t h) {
    e[static_cast<size_t>(id)] = LayoutEntry{type, param, x, y, 0, 0, w, h, 0};
  };
  at(36, 0, 0, 330, 300, 150, 20);
  at(37, kLayoutWindow, 0, 320, 260, 300, 36);
  at(38, kLayoutMessage, 70, 330, 270, 80, 16);
  at(39, kLayoutNumber, 0, 450, 270, 120, 16);
  at(41, kLayoutPlayTime, 0, 450, 330, 120, 16);
  at(43, kLayoutWindow, 0, 320, 4, 300, 32);
  at(44, kLayoutMessage, 71, 330, 12, 200, 16);
  at(45, kLayoutWindow, 0, 320, 40, 150, 220);
  at(46, kLayoutMessage, 72, 330, 12, 200, 16);
  at(47, kLayoutWindow, 0, 320, 4, 300, 32);
  at(48, kLayoutMessage, 73, 520, 40, 100, 240);
  at(49, kLayoutUserText, 0, 330, 340, 200, 16);
  for (int k = 0; k < 10; ++k)
    at(51 + k, kLayoutMessage, static_cast<int16_t>(60 + k), 340, static_cast<int16_t>(44 + 21 * k), 120, 20);
  at(62, 0, 0, 330, 280, 280, 60);
  at(391, 0, 391, 430, 2, 60, 20);
  return e;
}
// The field menu's layout with the shop's entries: the title band (335),
// the tab row (337), the money (338), the buy list (339), the member strip
// (340), the windows 341 and 342 (the description), the sell grid (343),
// the sale price (344), the detail (395) and main-menu (396) buttons and
// the quantity's plus, minus and OK (403-405).
inline std::vector<LayoutEntry> field_shop_layout() {
  std::vector<LayoutEntry> e = field_menu_layout();
  if (e.size() < 406) e.resize(406);
  auto at = [&](int id, uint8_t type, uint16_t x, int16_t y, uint16_t w, int16_t h) {
    e[static_cast<size_t>(id)] = LayoutEntry{type, 0, x, y, 0, 0, w, h, 0};
  };
  at(335, 0, 0, 0, 640, 8);
  at(337, kLayoutWindow, 20, 8, 466, 40);
  at(338, kLayoutWindow, 490, 8, 140, 40);
  at(339, kLayoutWindow, 20, 52, 496, 268);
  at(340, kLayoutWindow, 520, 52, 110, 200);
  at(341, kLayoutWindow, 520, 256, 110, 64);
  at(342, kLayoutWindow, 20, 324, 600, 56);
  at(343, kLayoutWindow, 20, 52, 592, 268);
  at(344, kLayoutWindow, 480, 8, 150, 40);
  at(395, 0, 520, 330, 50, 40);
  at(396, 0, 460, 330, 50, 40);
  at(403, 0, 300, 200, 40, 40);
  at(404, 0, 250, 200, 40, 40);
  at(405, 0, 360, 250, 60, 40);
  return e;
}
// The field menu's layout with the member screens' entries, each window at
// a rectangle of its own: the magic screen's title bar (153), member window
// (154), grid (155), help window (156), command list (157), target panel
// (159) and target list area (144); the equipment screen's member window
// (164), title (165), slots (162), candidates (163), slot names (170-174),
// the slot's item (190) and help line (205); the status screen's member
// window (208), page title (210), member panel (211, its animation 212),
// page 0's values window (213) with the name (214), the job's name as a
// label (220), HP and maximum HP (233, 234), page 1's slot labels
// (271-275), the slot's item (276), equipment (277) and command (278)
// areas; the item screen's list window (142, cells of 294 x 40 from
// (22, 86)), its tabs use, sort and discard (147-149) and help window (152);
// and the buttons: change of order (394), optimum (168), take off all (169),
// the status pages (400 on page 0, 392 on page 1).
inline std::vector<LayoutEntry> field_member_screens_layout() {
  std::vector<LayoutEntry> e = field_menu_layout();
  if (e.size() < 406) e.resize(406);
  auto at = [&](int id, uint8_t type, int16_t param, uint16_t x, int16_t y, uint16_t w, int16_t h) {
    e[static_cast<size_t>(id)] = LayoutEntry{type, param, x, y, 0, 0, w, h, 0};
  };
  at(153, kLayoutWindow, 0, 20, 4, 400, 32);
  at(154, kLayoutWindow, 0, 20, 40, 600, 64);
  at(155, kLayoutWindow, 0, 20, 108, 600, 184);
  at(156, kLayoutWindow, 0, 20, 296, 600, 84);
  at(157, kLayoutWindow, 0, 20, 108, 240, 184);
  at(159, kLayoutWindow, 0, 20, 108, 600, 272);
  at(144, 0, 0, 0, 110, 640, 264);
  at(164, kLayoutWindow, 0, 20, 4, 300, 50);
  at(165, kLayoutWindow, 0, 330, 4, 230, 50);
  at(162, kLayoutWindow, 0, 20, 60, 320, 230);
  at(163, kLayoutWindow, 0, 340, 60, 280, 230);
  for (int k = 0; k < 5; ++k) at(170 + k, kLayoutUserText, 0, 30, static_cast<int16_t>(76 + 44 * k), 70, 16);
  at(190, kLayoutItem, 0, 140, 76, 180, 16);
  at(205, kLayoutUserText, 0, 30, 300, 580, 16);
  at(394, 0, 394, 20, 330, 100, 40);
  at(168, 0, 168, 130, 330, 100, 40);
  at(169, 0, 169, 240, 330, 100, 40);
  at(208, kLayoutWindow, 0, 20, 4, 540, 50);
  at(210, kLayoutUserText, 0, 30, 20, 200, 16);
  at(211, kLayoutWindow, 0, 20, 60, 200, 76);
  at(212, kLayoutAnimation, 0, 28, 64, 32, 32);
  at(213, kLayoutWindow, 0, 230, 60, 390, 200);
  at(214, kLayoutMemberField, 0, 240, 70, 200, 16);
  at(220, kLayoutMemberField, 1, 240, 130, 200, 16);
  at(233, kLayoutMemberField, 3, 240, 100, 60, 16);
  at(234, kLayoutMemberField, 5, 320, 100, 60, 16);
  for (int k = 0; k < 5; ++k) at(271 + k, kLayoutUserText, 0, 240, static_cast<int16_t>(64 + 20 * k), 100, 16);
  at(276, kLayoutItem, 0, 350, 64, 200, 16);
  at(277, kLayoutWindow, 0, 230, 60, 390, 110);
  at(278, kLayoutWindow, 0, 20, 140, 200, 240);
  at(400, 0, 400, 470, 330, 70, 40);
  at(392, 0, 392, 390, 330, 70, 40);
  at(142, kLayoutWindow, 0, 20, 84, 600, 244);
  at(147, 0, 147, 20, 30, 100, 40);
  at(148, 0, 148, 130, 30, 100, 40);
  at(149, 0, 149, 240, 30, 100, 40);
  at(152, kLayoutWindow, 0, 20, 332, 600, 40);
  return e;
}
// System messages 0-499 as "m<n>", the ones the save scene shows named by
// what they say.
inline std::vector<std::string> save_scene_messages() {
  std::vector<std::string> m;
  for (int n = 0; n < 500; ++n) m.push_back("m" + std::to_string(n));
  m[1] = "Yes", m[2] = "No";
  m[54] = "Saved", m[55] = "Save failed", m[57] = "Loaded", m[182] = "File";
  m[419] = "Save after <usm0>?", m[420] = "Really not save?", m[421] = "Load failed";
  m[475] = "Delete?", m[476] = "Deleted";
  return m;
}

// ---- Start data ------------------------------------------------------------------------------
// A little-endian header of two section offsets (bytes 4 and 8), then the
// member section (a 16-bit count and 41-byte records after a text) and the
// learning section (a byte B and per member an ability list and a magic
// list, each a count byte and 16-bit ids), all big-endian.

struct StartMember {
  std::string text;
  uint8_t chara = 0, job_mask = 0, job = 0, level = 1, hp_up2 = 0, mp_up2 = 0;
  std::array<uint8_t, 5> stat_up{};
  uint8_t main_hand = 0;
  std::array<uint16_t, 5> equip{};
  uint8_t equip_lock = 0;
  std::array<int16_t, 6> abilities{};
  uint8_t summary_index = 0, summary_byte = 0, start_byte = 0, default_pose = 0, model_extra = 0, job_flags = 0;
};
struct StartLearning {
  std::vector<int16_t> abilities, magic;
};
constexpr size_t kStartHeader = 12, kStartRecordFixed = 41;

// The file; `count` overrides the member count, and the lists follow B.
inline std::vector<uint8_t> start_data_file(const std::vector<StartMember>& members, uint8_t lists_byte,
                                            const std::vector<StartLearning>& lists, int count = -1) {
  Bytes b;
  b.raw(std::vector<uint8_t>(kStartHeader, 0));
  b.be16(static_cast<uint16_t>(count < 0 ? static_cast<int>(members.size()) : count));
  for (const StartMember& m : members) {
    b.text(m.text).u8(m.chara).u8(m.job_mask).u8(m.job).u8(m.level).u8(m.hp_up2).u8(m.mp_up2);
    for (uint8_t v : m.stat_up) b.u8(v);
    b.u8(m.main_hand);
    for (uint16_t v : m.equip) b.be16(v);
    b.u8(m.equip_lock);
    for (int16_t v : m.abilities) b.be16(static_cast<uint16_t>(v));
    b.u8(m.summary_index).u8(m.summary_byte).u8(m.start_byte).u8(m.default_pose).u8(m.model_extra).u8(m.job_flags);
  }
  const size_t learn_at = b.size();
  b.u8(lists_byte);
  for (const StartLearning& l : lists) {
    b.u8(static_cast<uint32_t>(l.abilities.size()));
    for (int16_t v : l.abilities) b.be16(static_cast<uint16_t>(v));
    b.u8(static_cast<uint32_t>(l.magic.size()));
    for (int16_t v : l.magic) b.be16(static_cast<uint16_t>(v));
  }
  for (int i = 0; i < 4; ++i) {
    b.b[4 + i] = static_cast<uint8_t>(kStartHeader >> (8 * i));
    b.b[8 + i] = static_cast<uint8_t>(learn_at >> (8 * i));
  }
  return b.b;
}
// ---- The preset party ------------------------------------------------------------------------
// A big-endian 16-bit member count, then per member record: the job byte,
// 18 bytes of job-level limits, 18 job levels and six 16-bit ability ids.

struct PresetMember {
  uint8_t job = 0;
  std::array<uint8_t, 18> job_level_max{}, job_level{};
  std::array<uint16_t, 6> abilities{};
};
constexpr size_t kPresetRecordSize = 49;

// The file; `count` overrides the stored member count.
inline std::vector<uint8_t> preset_party_file(const std::vector<PresetMember>& members, int count = -1) {
  Bytes b;
  b.be16(static_cast<uint16_t>(count < 0 ? static_cast<int>(members.size()) : count));
  for (const PresetMember& m : members) {
    b.u8(m.job);
    for (uint8_t v : m.job_level_max) b.u8(v);
    for (uint8_t v : m.job_level) b.u8(v);
    for (uint16_t v : m.abilities) b.be16(v);
  }
  return b.b;
}
// ---- Story data and data packs -------------------------------------------------------------
// A value of a map index by its width code: 1, 2 or 4 bytes big-endian, none
// for any other code.
inline Bytes& by_width(Bytes& b, int code, uint32_t v) {
  if (code == 1) b.u8(v);
  if (code == 2) b.be16(v);
  if (code == 4) b.be32(v);
  return b;
}
struct MapIndexEntry {
  uint32_t id;
  uint32_t size;
};
// A map data index: 4 unread bytes, the three width codes, the group count
// and each group's count and entries (id, size). A story data file is one
// index at byte 0.
inline std::vector<uint8_t> map_index(int count_width, int id_width, int size_width,
                                      const std::vector<std::vector<MapIndexEntry>>& groups) {
  Bytes b;
  b.be32(0).u8(count_width).u8(id_width).u8(size_width).u8(static_cast<uint32_t>(groups.size()));
  for (const auto& g : groups) {
    by_width(b, count_width, static_cast<uint32_t>(g.size()));
    for (const MapIndexEntry& e : g) by_width(by_width(b, id_width, e.id), size_width, e.size);
  }
  return b.b;
}
// A data pack: the maps' bytes one after another, map i filled with the
// byte seed + i.
inline std::vector<uint8_t> map_pack(const std::vector<uint32_t>& sizes, int seed) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < sizes.size(); ++i) out.insert(out.end(), sizes[i], static_cast<uint8_t>(seed + i));
  return out;
}

}  // namespace gamedata
