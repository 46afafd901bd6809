// Builds event headers with their appear-condition blocks and line lists,
// for the map builder (mapdata::Event) or installed in the field's event
// tables as LoadMap leaves them (64-byte header rows, one pointer each).
// Block places follow the sizes 4, 4, 8, 2, 2, 5 of support/field_image.h:
// enable bytes at header offsets 9, 14, 19, 28, 31 and 34.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/map_builder.h"

namespace events {

constexpr size_t kFlagBlock[2] = {9, 14};
constexpr size_t kVariableBlock = 19, kItemBlock = 28, kMemberBlock = 31, kTimerBlock = 34;

inline void put16(mapdata::Event& e, size_t at, int32_t v) {
  e.header[at] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  e.header[at + 1] = static_cast<uint8_t>(v);
}
inline void put32(mapdata::Event& e, size_t at, int32_t v) {
  for (size_t k = 0; k < 4; ++k) e.header[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * k));
}

// An event header under construction: start from a chara or fixed event and
// enable blocks.
struct EventBuilder {
  mapdata::Event e;

  static EventBuilder chara(int16_t id, uint8_t x = 0, uint8_t y = 0) { return {mapdata::chara_event(id, x, y)}; }
  static EventBuilder area(int16_t id, uint8_t x, uint8_t y, uint8_t w = 1, uint8_t h = 1, uint8_t layer = 0) {
    EventBuilder b{mapdata::fixed_event(id, x, y)};
    b.e.header[4] = w;
    b.e.header[5] = h;
    b.e.header[46] = layer;
    return b;
  }

  EventBuilder& boot(uint8_t condition) {
    e.header[8] = condition;
    return *this;
  }
  // Flag block 0 or 1: the flag of the kind must be on (or off).
  EventBuilder& flag(int block, uint8_t kind, int16_t index, bool on) {
    const size_t at = kFlagBlock[block];
    e.header[at] = 1;
    e.header[at + 1] = kind;
    put16(e, at + 2, index);
    e.header[at + 4] = on ? 1 : 0;
    return *this;
  }
  EventBuilder& variable(uint8_t kind, int16_t index, int32_t operand, uint8_t op) {
    e.header[kVariableBlock] = 1;
    e.header[kVariableBlock + 1] = kind;
    put16(e, kVariableBlock + 2, index);
    put32(e, kVariableBlock + 4, operand);
    e.header[kVariableBlock + 8] = op;
    return *this;
  }
  EventBuilder& item(int16_t id) {
    e.header[kItemBlock] = 1;
    put16(e, kItemBlock + 1, id);
    return *this;
  }
  EventBuilder& member(int16_t id) {
    e.header[kMemberBlock] = 1;
    put16(e, kMemberBlock + 1, id);
    return *this;
  }
  EventBuilder& timer(int32_t operand, uint8_t op) {
    e.header[kTimerBlock] = 1;
    put32(e, kTimerBlock + 1, operand);
    e.header[kTimerBlock + 5] = op;
    return *this;
  }
  EventBuilder& line(std::vector<uint8_t> bytes) {
    e.lines.push_back(std::move(bytes));
    return *this;
  }
  mapdata::Event build() const { return e; }
  operator mapdata::Event() const { return e; }
};

// The headers installed as the field's event table: rows of 64 bytes and
// the pointer array; the object keeps both alive.
struct EventTable {
  std::vector<std::array<uint8_t, 64>> rows;
  std::vector<uint64_t> pointers;

  void set(const std::vector<mapdata::Event>& list) {
    rows.assign(list.size(), {});
    pointers.assign(list.size(), 0);
    for (size_t i = 0; i < list.size(); ++i) {
      std::copy(list[i].header.begin(), list[i].header.end(), rows[i].begin());
      pointers[i] = reinterpret_cast<uint64_t>(rows[i].data());
    }
  }
  uint64_t table() const { return reinterpret_cast<uint64_t>(pointers.data()); }
};

// ---- Command lines of the event scripts: opcode first, big-endian operands.
namespace lines {

using Line = std::vector<uint8_t>;

inline void be16(Line& l, int32_t v) {
  l.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8));
  l.push_back(static_cast<uint8_t>(v));
}
inline void be32(Line& l, int32_t v) {
  for (int k = 0; k < 4; ++k) l.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * k)));
}
// An opcode, a mask byte and 16-bit operands.
inline Line masked(uint8_t op, uint8_t mask, std::initializer_list<int32_t> operands) {
  Line l{op, mask};
  for (int32_t v : operands) be16(l, v);
  return l;
}
inline Line words(uint8_t op, std::initializer_list<int32_t> operands) {
  Line l{op};
  for (int32_t v : operands) be16(l, v);
  return l;
}

// A command line built operand by operand: the opcode, then bytes and
// big-endian words, longs and floats.
struct Bytes {
  Line b;
  explicit Bytes(int op) { b.push_back(static_cast<uint8_t>(op)); }
  Bytes& u8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& w(int v) { return u8(v >> 8).u8(v); }
  Bytes& d(int v) { return w(v >> 16).w(v); }
  Bytes& f(float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    return d(static_cast<int>(u));
  }
};

inline Line go_to(int32_t line) { return words(63, {line}); }
inline Line goto_random(uint8_t n, std::initializer_list<int32_t> targets) {
  Line l{64, n};
  for (int32_t v : targets) be16(l, v);
  return l;
}
inline Line call(int32_t id, int32_t line, uint8_t mask = 0) {
  Line l{102, 0, mask};
  be16(l, id);
  be16(l, line);
  return l;
}
inline Line exit() { return {87}; }
inline Line wait(int32_t steps) { return words(50, {steps}); }
inline Line key_input(int32_t word) {
  Line l{103};
  be32(l, word);
  return l;
}
inline Line chara_action_wait() { return {105}; }
inline Line sound_wait(uint8_t b) { return {119, b}; }
inline Line message_wait(uint8_t b) { return {120, b}; }
inline Line map_change(uint8_t mask, std::initializer_list<int32_t> p) { return masked(65, mask, p); }
inline Line teleport(uint8_t mask, std::initializer_list<int32_t> p) { return masked(94, mask, p); }
inline Line game_clear(uint8_t mask, std::initializer_list<int32_t> p) { return masked(85, mask, p); }
inline Line map_flags(int32_t change, int32_t values) { return words(100, {change, values}); }
inline Line menu_flags(int32_t values, int32_t change) { return words(112, {values, change}); }
inline Line party_edit() { return {22}; }
inline Line save() { return {81}; }
inline Line world_map() { return {170}; }
inline Line quit_title() { return {84}; }
inline Line web_connect(const char* text) {
  Line l{82, static_cast<uint8_t>(std::char_traits<char>::length(text))};
  for (const char* c = text; *c != 0; ++c) l.push_back(static_cast<uint8_t>(*c));
  return l;
}
inline Line comment() { return {86}; }
// SHOP: the kind (0 items, 1 magic), the title's story message, the two
// words and the byte the menu does not read, the wares' count and ids.
inline Line shop(uint8_t kind, int32_t title, std::initializer_list<int32_t> wares, int32_t b = 0, uint8_t c = 0) {
  Line l{79, kind};
  be16(l, title);
  be16(l, 0);
  be16(l, b);
  l.push_back(c);
  l.push_back(static_cast<uint8_t>(wares.size()));
  for (int32_t v : wares) be16(l, v);
  return l;
}
inline Line label() { return {106}; }

}  // namespace lines

}  // namespace events

// ---- Condition lines: IF with its two references and the jump line.
namespace events::lines {

struct Reference {
  uint8_t tag, kind;
  int16_t p1, p2;
  int32_t p3;
};
// The literal reference of support/field_image.h's kind table.
inline Reference literal(int32_t v) { return {0, 16, 0, 0, v}; }

inline Line if_line(uint8_t bits, Reference a, Reference b, int16_t op, int16_t jump) {
  Line l{61, bits};
  for (const Reference& r : {a, b}) {
    l.push_back(r.tag);
    l.push_back(r.kind);
    be16(l, r.p1);
    be16(l, r.p2);
    be32(l, r.p3);
  }
  be16(l, op);
  be16(l, jump);
  return l;
}

}  // namespace events::lines

// ---- SHAKE lines: the shake's operands after the opcode.
namespace events::lines {

struct Shake {
  uint8_t envelope = 1, form = 0;
  int16_t duration = 0;
  uint8_t amplitude_x = 0;
  int16_t period_x = 0;
  uint8_t amplitude_y = 0;
  int16_t period_y = 0;
  uint8_t wait = 0, what = 0;
  std::vector<uint8_t> ids;
};

inline Line shake(const Shake& s) {
  Line l{44, s.envelope, s.form};
  be16(l, s.duration);
  l.push_back(s.amplitude_x);
  be16(l, s.period_x);
  l.push_back(s.amplitude_y);
  be16(l, s.period_y);
  l.push_back(s.wait);
  l.push_back(s.what);
  l.push_back(static_cast<uint8_t>(s.ids.size()));
  l.insert(l.end(), s.ids.begin(), s.ids.end());
  return l;
}

}  // namespace events::lines
