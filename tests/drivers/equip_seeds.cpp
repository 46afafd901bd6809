// Writes the equip fuzzer's seeds into the folder given: the kind rules,
// items, members, party and bag of game/menu/equip_fuzz.cpp's input, then
// operations that run every equipment operation.
#include <array>
#include <cstdint>
#include <vector>

#include "support/seed_files.h"

namespace {

// Eight bytes in the input, in this order. The job bytes default to zero, so most rows can leave
// them out.
struct Item {
  uint8_t kind, flags;
  std::array<int8_t, 4> power;
  uint8_t jobs_low = 0, jobs_high = 0;
};
// Twenty bytes in the input. The default kinds value has its low 23 bits set, as many as there are
// kinds in the rule table that input writes.
struct Member {
  std::array<int16_t, 5> slots{};
  uint8_t lock = 0, first_hand = 0, job = 0, innate = 0;
  uint32_t kinds = 0x7fffff;
  int8_t id = 0;
  uint8_t rules = 0;
};
// Six bytes in the input, since a takes two.
struct Op {
  uint8_t which;
  int16_t a;
  int8_t b, c;
  uint8_t d;
};

// Low byte first: 0x1234 becomes 34 12 in hexadecimal.
void u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Everything before the operations has a fixed size: 25 bytes of rules, 256 of items, 60 of
// members, 8 of party and 144 of bag. The first operation therefore starts at byte 493, and the
// list needs no count because it runs to the end.
std::vector<uint8_t> input(const std::vector<Item>& items, const std::array<Member, 3>& members,
                           const std::array<int8_t, 8>& party, const std::vector<std::pair<uint16_t, int8_t>>& bag,
                           const std::vector<Op>& ops) {
  std::vector<uint8_t> out;
  // Selectors of 0, 71, 109, 112, 148, 170: weapons 1-14, none for 15, a
  // shield 16, 17 slot 2, 18-20 slot 3, 21-23 slot 4.
  for (int k = 1; k <= 23; ++k) out.push_back(k <= 14 ? 1 : k == 15 ? 0 : k == 16 ? 4 : k == 17 ? 2 : k <= 20 ? 3 : 5);
  out.push_back(0);
  out.push_back(1);
  // Missing items are written as zeros and items past the 32nd are left out, so the members after
  // them keep their place.
  for (size_t i = 0; i < 32; ++i) {
    const Item it = i < items.size() ? items[i] : Item{0, 0, {}};
    out.push_back(it.kind);
    out.push_back(it.flags);
    for (int8_t p : it.power) out.push_back(static_cast<uint8_t>(p));
    out.push_back(it.jobs_low);
    out.push_back(it.jobs_high);
  }
  for (const Member& m : members) {
    for (int16_t s : m.slots) u16(out, static_cast<uint16_t>(s));
    out.insert(out.end(), {m.lock, m.first_hand, m.job, m.innate});
    // Low half first, which makes the four bytes little-endian: 0x7fffff is written as ff ff 7f
    // 00.
    u16(out, static_cast<uint16_t>(m.kinds));
    u16(out, static_cast<uint16_t>(m.kinds >> 16));
    out.push_back(static_cast<uint8_t>(m.id));
    out.push_back(m.rules);
  }
  for (int8_t p : party) out.push_back(static_cast<uint8_t>(p));
  // Padded and cut to 48 slots in the same way as the items.
  for (size_t k = 0; k < 48; ++k) {
    const auto slot = k < bag.size() ? bag[k] : std::pair<uint16_t, int8_t>{0, 0};
    u16(out, slot.first);
    out.push_back(static_cast<uint8_t>(slot.second));
  }
  for (const Op& op : ops) {
    out.push_back(op.which);
    u16(out, static_cast<uint16_t>(op.a));
    out.push_back(static_cast<uint8_t>(op.b));
    out.push_back(static_cast<uint8_t>(op.c));
    out.push_back(op.d);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Items 1-12: weapons (one two-handed, one two-handed by rule, one that
  // may join another), a shield, a helmet, armour, a ring, kind 15, kind 25,
  // a weapon of job 0 only, mail of job 1 only.
  const std::vector<Item> items = {
      {1, 0, {10, 0, 0, 0}},    {2, 1, {40, 0, 0, 0}}, {3, 2, {20, 0, 1, 0}},    {4, 4, {8, 3, 0, 0}},
      {16, 0, {6, 2, 0, 0}},    {17, 0, {3, 0, 0, 0}}, {18, 0, {9, 0, 2, 2}},    {21, 0, {0, 1, 0, 0}},
      {15, 0, {1, 0, 0, 0}},    {25, 0, {5, 0, 0, 0}}, {5, 0, {15, 0, 0, 0}, 2}, {19, 0, {4, 0, 0, 0}, 0x20},
      {14, 0, {-100, 0, 0, 0}}, {1, 0, {30, 5, 0, 0}}, {1, 4, {24, 0, 0, 0}},
  };
  Member plain, dual, odd;
  // Item numbers count from 1, so 5 is items[4], the shield of kind 16.
  plain.slots = {1, 5, 6, 7, 8};
  plain.id = 0;
  dual.slots = {2, 0, 0, 0, 10};
  dual.innate = 3;  // the ability with rule bit 2
  dual.first_hand = 1;
  dual.lock = 1u << 4;
  dual.id = 1;
  // 700 and -3 lie outside the 32 items of the input.
  odd.slots = {700, -3, 9, 0, 0};
  odd.job = 7;
  odd.id = 5;  // not its record's index
  odd.rules = 6;
  // 30 is far past the three member records, and -1 is below them.
  const std::array<int8_t, 8> party = {0, 1, 2, -1, 30, -1, -1, -1};
  // Item 14 is listed twice and 900 is no item of the table. These 13 pairs leave 35 slots of
  // zeros.
  const std::vector<std::pair<uint16_t, int8_t>> bag = {{1, 3},  {2, 1}, {3, 1},  {4, 2},  {13, 1},  {14, 1}, {15, 1},
                                                        {6, 99}, {7, 1}, {11, 1}, {12, 1}, {900, 4}, {14, 1}};
  // The first number runs through 0 to 10, each used at least once. Several later rows repeat an
  // operation with arguments out of range, such as item 900 or a value of 30.
  const std::vector<Op> every = {
      {0, 0, 1, 0, 0},  {1, 0, 0, 1, 0},   {2, 2, 0, 0, 1},  {2, 12, 3, 1, 0}, {3, 14, 1, 1, 0}, {3, 2, 0, 0, 0},
      {4, 0, 2, 0, 0},  {5, 0, 1, 0, 0},   {6, 0, 0, 0, 0},  {7, 2, 0, 0, 0},  {8, 0, 0, 0, 0},  {9, 1, 0, 0, 1},
      {9, 5, 3, 1, 0},  {10, 0, 1, 0, 0},  {10, 0, 0, 0, 0}, {10, 0, 2, 0, 0}, {5, 0, 4, 0, 0},  {3, -1, 5, 24, 0},
      {4, 0, -1, 1, 0}, {7, 900, 1, 1, 0}, {9, 0, 0, -1, 1}, {0, 0, -2, 2, 0}, {1, 0, 2, 30, 0},
  };
  std::array<Member, 3> full = {plain, dual, odd};
  // The seeds after the first vary one part each. dual_optimum swaps the first two members, so
  // their ids no longer match their record positions; empty_bag consists of padding alone;
  // one_id_everywhere fills all 48 slots with the same pair.
  const SeedFiles seeds = {
      {"whole", input(items, full, party, bag, every)},
      {"dual_optimum", input(items, {dual, plain, odd}, party, bag, {{10, 0, 0, 0, 0}, {10, 0, 1, 0, 0}})},
      {"empty_bag", input(items, full, party, {}, {{9, 0, 3, 0, 1}, {10, 0, 0, 0, 0}, {5, 0, 0, 0, 0}})},
      {"full_bag", input(items, full, party, {{1, 99}, {5, 99}, {6, 98}}, {{5, 0, 0, 0, 0}, {10, 0, 0, 0, 0}})},
      {"one_id_everywhere", input(items, full, party, std::vector<std::pair<uint16_t, int8_t>>(48, {7, 5}),
                                  {{9, 0, 3, 0, 1}, {10, 0, 0, 0, 0}})},
  };
  return write_seed_files(argc, argv, seeds);
}
